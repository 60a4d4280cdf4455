/*
 * Connects the host's calls to the synthesizer engine: parameters go into shared settings, notes
 * go to voices, and process renders audio from both. A setting takes effect only when
 * updateControls next reads it, at the start of a control block, whereas a note reaches its voice
 * at once. Rendering is cut at control block boundaries, and within each slice the voices' state
 * is loaded into shared banks, advanced there together and stored back. The held-note stack
 * decides where glides start and which note mono mode returns to, while noteToVoice tells noteOff
 * which voice to release.
 */
#include "plugins/synth/FelmarPlugin.h"

#include <algorithm>
#include <cmath>

#include "framework/ParameterValue.h"
#include "plugins/synth/FelmarControl.h"
#include "plugins/synth/dsp/DenormalGuard.h"

using felmar::kParameters;
using S = SynthSettings;

namespace {

bool validIndex(int index)
{
    // One comparison covers both ends, since a negative index becomes a huge unsigned number: -1
    // turns into the largest unsigned value and fails.
    return static_cast<unsigned>(index) < static_cast<unsigned>(felmar::kNumParameters);
}

bool validNote(int note)
{
    return note >= 0 && note < 128;
}

}  // namespace

FelmarPlugin::FelmarPlugin(VANTORE::IHost* hostIn) : host(hostIn)
{
    // -1 means that the note has no voice, which noteOff tests before it indexes voices.
    std::fill(noteToVoice, noteToVoice + 128, -1);
    for (const ParameterDescriptor& d : kParameters)
        S::write(settings.*d.field, d.min);
    for (const ParameterDescriptor& d : kParameters) {
        const float k = d.defaultNormalised;
        // Osc2.Detune, with default 0.55 on -1..1, starts at -1 + 2 x 0.55 = 0.1.
        const float value = k == 0.0f ? d.min : k == 1.0f ? d.max : d.min + (d.max - d.min) * k;
        S::write(settings.*d.field, value);
    }
    // Filled once here so that starting a voice needs a lookup and no pow call.
    for (int n = 0; n < 128; ++n)
        noteFrequencies[n] = felmar::noteFrequency(n);
}

void FelmarPlugin::getEditorSize(int* width, int* height)
{
    *width = 515;
    *height = 480;
}

void FelmarPlugin::getUniqueId(char id[4])
{
    // Exactly four bytes are written, with no terminating zero, so the result cannot be read as a
    // C string.
    id[0] = '@';
    id[1] = '#';
    id[2] = 'r';
    id[3] = '!';
}

std::string FelmarPlugin::getParameterName(int index)
{
    return validIndex(index) ? kParameters[index].name : "";
}

float FelmarPlugin::getRealValue(int index) const
{
    return validIndex(index) ? S::read(settings.*kParameters[index].field) : 0.0f;
}

float FelmarPlugin::getParameter(int index)
{
    if (!validIndex(index))
        return 0.0f;
    const ParameterDescriptor& d = kParameters[index];
    // Both mappings run in double and round once to float: in single precision a saved value
    // came back one step off, so every save and restore of a project moved it a little further.
    return static_cast<float>((double(S::read(settings.*d.field)) - d.min) / (double(d.max) - d.min));
}

std::string FelmarPlugin::getParameterText(int index)
{
    if (!validIndex(index))
        return "";
    const ParameterDescriptor& d = kParameters[index];
    return d.display(S::read(settings.*d.field));
}

void FelmarPlugin::setParameter(int index, float value)
{
    // The host, the editor's knobs and the chunk all come here: a value outside 0..1 stored as
    // it came would be answered as it came but saved clamped, and the reloaded project would
    // sound different from the one the user heard.
    float taken = 0.0f;
    if (!validIndex(index) || !VANTORE::takeNormalised(value, taken))
        return;
    const ParameterDescriptor& d = kParameters[index];
    // The inverse of getParameter: 0.75 for Osc1.Pitch, range -24..24, stores 0.75 x 48 - 24 = 12.
    // The two must change together, or a value read back would differ from the one set.
    S::write(settings.*d.field, static_cast<float>(double(taken) * (double(d.max) - d.min) + d.min));
}

// ---- notes ----------------------------------------------------------------------------------

void FelmarPlugin::noteOn(int, int note, int)
{
    if (!validNote(note))
        return;
    // Read before the push, while newest() is still the previous note. Its distance to the new
    // note becomes the glide's starting offset in semitones: with 60 held, playing 64 passes -4.
    // With nothing held the offset is 0 and there is no glide.
    const int from = heldNotes.empty() ? note : heldNotes.newest();
    heldNotes.push(note);
    int chosen = -1;
    if (felmar::isMono(S::read(settings.miscMono))) {
        // Mono restarts voice 0 even if it is sounding.
        chosen = 0;
    } else {
        for (int v = 0; v < kNumVoices; ++v) {
            if (!voices[v].isActive()) {
                chosen = v;
                break;
            }
        }
        // All voices sound: the note stays on the stack but gets no voice; nothing is stolen.
        if (chosen < 0)
            return;
    }
    noteToVoice[note] = chosen;
    voices[chosen].start(noteFrequencies[note], from - note);
}

void FelmarPlugin::noteOff(int, int note, int)
{
    if (!validNote(note))
        return;
    // Has to be worked out before removeAll takes the note off the stack. In mono mode, releasing
    // a note that is not the newest leaves voice 0 as it is.
    const bool wasNewest = !heldNotes.empty() && heldNotes.newest() == note;
    heldNotes.removeAll(note);
    if (felmar::isMono(S::read(settings.miscMono))) {
        if (wasNewest) {
            if (heldNotes.empty()) {
                voices[0].release();
            } else {
                // Back to the previous held note: envelopes restart, pitch glides there.
                const int p = heldNotes.newest();
                // With 60 and then 64 held, releasing 64 restarts the voice at 60 with offset +4,
                // so the pitch comes down from 64.
                voices[0].start(noteFrequencies[p], note - p);
            }
        }
        // Voices 1..15 only sound when they were started before the switch to mono.
        for (int v = 1; v < kNumVoices; ++v)
            voices[v].release();
    } else if (noteToVoice[note] >= 0) {
        // A note that found no free voice still has -1 here and releases nothing.
        voices[noteToVoice[note]].release();
    }
    noteToVoice[note] = -1;
}

void FelmarPlugin::pitchBend(int, int, float value)
{
    for (Voice& v : voices)
        v.setPitchBend(value);
}

// ---- rendering ------------------------------------------------------------------------------

void FelmarPlugin::setSampleRate(float rate)
{
    // Kept as well as passed on, because updateControls derives the glide coefficient and the
    // clocked delay length from it.
    sampleRate = rate;
    for (Voice& v : voices)
        v.setSampleRate(rate);
    delay.reset();
}

void FelmarPlugin::process(float** inputs, float** outputs, long sampleFrames)
{
    (void)inputs;
    if (sampleFrames <= 0)
        return;
    // Lives until process returns, so it covers every slice.
    felmar::DenormalGuard flushDenormals;
    float* left = outputs[0];
    float* right = outputs[1];
    long done = 0;
    while (done < sampleFrames) {
        bool control = false;
        // The countdown is a member and carries over between calls, so control updates keep their
        // spacing whatever block size the host uses. If a call ends halfway through a control
        // block, the next one renders the other half before updating again.
        if (samplesToControl == 0) {
            samplesToControl = kControlBlock;
            control = true;
        }
        // Neither operand can be 0 here, since the counter was just refilled if it had run out, so
        // each pass makes progress.
        const long n = std::min(static_cast<long>(samplesToControl), sampleFrames - done);
        renderSlice(left + done, right + done, n, control);
        samplesToControl -= static_cast<int>(n);
        done += n;
    }
}

void FelmarPlugin::renderSlice(float* left, float* right, long count, bool controlFirst)
{
    // Comes before any rendering so that the whole slice uses one set of control values.
    if (controlFirst)
        updateControls();
    std::fill(left, left + count, 0.0f);
    std::fill(right, right + count, 0.0f);
    // The LFO advances once per frame to keep time with the audio, although updateControls samples
    // its value only once per control block.
    for (long i = 0; i < count; ++i)
        lfos[0].process(1.0f);
    // The voices' work runs for all sounding voices side by side, step by step: oscillators and
    // envelopes; mixes and filter targets; both filters; then each voice's share of the output,
    // added in voice order.
    bool active[kNumVoices];
    alignas(32) int32_t activeEnvelopes[felmar::EnvelopeBank::kLanes];
    for (int v = 0; v < kNumVoices; ++v) {
        // Taken once so that the later steps agree on which voices belong to this slice, whatever
        // the envelope step does to a voice's state.
        active[v] = voices[v].isActive();
        // Each voice has two envelope lanes, v and kNumVoices + v. Active lanes are marked -1,
        // which has all bits set, and idle ones 0.
        activeEnvelopes[v] = activeEnvelopes[kNumVoices + v] = active[v] ? -1 : 0;
        if (active[v]) {
            voices[v].readOscillators(v, count, oscillators);
            voices[v].loadEnvelopes(v, envelopes);
        }
    }
    oscillators.integrate(slice.oscillators, static_cast<int>(count));
    envelopes.tick(slice.envelopes, static_cast<int>(count), activeEnvelopes);
    for (int v = 0; v < kNumVoices; ++v) {
        if (!active[v])
            continue;
        // Must follow integrate and tick: only now do the banks and the slice hold this slice's
        // results for the voice to take back.
        voices[v].finishOscillators(v, count, oscillators, slice);
        voices[v].storeEnvelopes(v, envelopes);
    }
    voiceLanes.renderFilterInputs(voices, static_cast<int>(count), slice);
    filters.process(slice.filters, static_cast<int>(count), active);
    voiceLanes.addOutputs(static_cast<int>(count), slice, left);
    // The delay is fed from the dry mix and its output added on top. Volume comes after it and so
    // scales the echoes too, and the clipper comes last to bound the final sum.
    for (long i = 0; i < count; ++i)
        left[i] = left[i] + delay.process(left[i] * controlDelaySend);
    for (long i = 0; i < count; ++i)
        left[i] = left[i] * controlVolume;
    for (long i = 0; i < count; ++i)
        left[i] = felmar::softClip(left[i]);
    // The engine is mono up to this point; both channels carry the same signal.
    std::copy(left, left + count, right);
}

void FelmarPlugin::updateControls()
{
    const SynthSettings& s = settings;
    // Pitch settings count in whole semitones, rounded down: 3.7 becomes 3 and -0.5 becomes -1.
    // The fractional part of the offset comes from the detune settings added below.
    const float p1 = std::floor(S::read(s.osc1Pitch));
    const float p2 = std::floor(S::read(s.osc2Pitch));
    const float lfo = lfos[0].getValue();

    // Settings are read once, ahead of the voice loop, so that all voices get the same values even
    // if one is changed meanwhile.
    const float eg1[4] = {S::read(s.eg1Attack), S::read(s.eg1Decay), S::read(s.eg1Sustain), S::read(s.eg1Release)};
    const float eg2[4] = {S::read(s.eg2Attack), S::read(s.eg2Decay), S::read(s.eg2Sustain), S::read(s.eg2Release)};
    const float balance = S::read(s.fltBalance);
    const float lfoToFilter = S::read(s.lfo1ToFilter);
    // Cutoff 0.6, LFO value 0.5 and Lfo1.ToFilter 20 give 0.5 x 20 + 100 x 0.6 = 70. The sum is
    // not limited here.
    const float cut1 = lfo * lfoToFilter + 100.0f * S::read(s.flt1Cut);
    const float res1 = 100.0f * S::read(s.flt1Res);
    const float cut2 = lfo * lfoToFilter + 100.0f * S::read(s.flt2Cut);
    const float res2 = 100.0f * S::read(s.flt2Res);
    const float envToFilter[2] = {S::read(s.eg1ToFlt), S::read(s.eg2ToFlt)};
    const float oscLevel[2] = {S::read(s.osc1Vol), S::read(s.osc2Vol)};
    const float envToVolume[2] = {S::read(s.eg1ToVol), S::read(s.eg2ToVol)};
    const float envToPitch[2] = {S::read(s.eg1ToPitch), S::read(s.eg2ToPitch)};
    const int waveform[2] = {felmar::oscShapeIndex(S::read(s.osc1Shape)), felmar::oscShapeIndex(S::read(s.osc2Shape))};
    const float pitchOffset[2] = {p1 + S::read(s.osc1Detune), p2 + S::read(s.osc2Detune)};
    const float pulseWidth[2] = {S::read(s.osc1PWidth), S::read(s.osc2PWidth)};
    const float portamento = felmar::portamentoCoefficient(S::read(s.porta), sampleRate);

    for (Voice& v : voices) {
        v.setEnvelope(0, eg1[0], eg1[1], eg1[2], eg1[3]);
        v.setEnvelope(1, eg2[0], eg2[1], eg2[2], eg2[3]);
        v.setFilterBalance(balance);
        v.setFilter(0, cut1, res1);
        v.setFilter(1, cut2, res2);
        for (int w = 0; w < 2; ++w) {
            v.setEnvToFilter(w, envToFilter[w]);
            v.setOscLevel(w, oscLevel[w]);
            v.setEnvToVolume(w, envToVolume[w]);
            v.setEnvToPitch(w, envToPitch[w]);
        }
        // Out-of-range shapes (-1) leave the oscillator's waveform as it was.
        v.setWaveform(0, waveform[0]);
        v.setWaveform(1, waveform[1]);
        v.setPitchOffset(0, pitchOffset[0]);
        v.setPitchOffset(1, pitchOffset[1]);
        v.setPulseWidth(0, pulseWidth[0]);
        v.setPulseWidth(1, pulseWidth[1]);
        v.setPortamento(portamento);
    }

    Lfo& lfo0 = lfos[0];
    lfo0.shape = felmar::lfoShapeIndex(S::read(s.lfo1Shape));
    lfo0.rate = felmar::lfoRate(tempo, S::read(s.lfo1Clock), S::read(s.lfo1Rate));

    const float feedback = S::read(s.delayFeedback);
    const NoteDivision& d = noteDivisions[clockDivisionIndex(S::read(s.delayClock))];
    // A clocked delay is set by length in samples and ignores Delay.Time; entry 0 falls through to
    // the free time.
    if (d.numerator > 0) {
        delay.setLength(felmar::clockedDelayLength(sampleRate, tempo, d));
        delay.setFeedback(feedback);
    } else {
        // NaN keeps its place as the shortest time: std::clamp would pass it through.
        float t = S::read(s.delayTime);
        t = std::isnan(t) ? 0.0f : std::max(0.0f, std::min(t, 100.0f));
        delay.setTimeAndFeedback(t, feedback);
    }

    // Copied so that renderSlice applies one fixed value per slice.
    controlVolume = S::read(s.volume);
    controlDelaySend = S::read(s.delaySend);

    // Asks the LFO again, now with the shape and rate set above, whereas the cutoffs used the
    // value from before.
    const float lfoPitch = lfo0.getValue() * S::read(s.lfo1ToPitch);
    // Runs last, when each voice already has its new settings.
    for (Voice& v : voices)
        v.updateControl(lfoPitch);
}
