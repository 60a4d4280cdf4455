/*
 * Turns a voice's note, glide, bend, LFO and envelope values into oscillator frequencies, and
 * moves its state between the voice's own objects and the banks that work on all voices together.
 * Starting and releasing only set up pitch and gates; the control update then recomputes both
 * frequencies and ends the voice's life. Within a slice, each read or load call comes before its
 * bank runs and the matching finish or store call after it, so that the voice's objects hold the
 * state the next slice begins from.
 */
#include "plugins/synth/dsp/Voice.h"

#include <cmath>

namespace {

constexpr double kLn2Over12 = 0.057762265046662105;
constexpr double k12OverLn2 = 17.31234049066756;

}  // namespace

Voice::Voice()
{
    for (felmar::LowpassTarget& f : filter) {
        f.reset();
        f.set(50.0f, 0.0f);
    }
}

// NaN differs from everything, so the first call computes. Adding logarithms multiplies
// frequencies: 12 semitones on a logBase of ln 220 give exp(ln 2 + ln 220) = 440.
float Voice::OscPitch::frequency(float semitones, float logBase)
{
    // Without pitch modulation the pitch is the same at every control update.
    if (semitones != lastSemitones || logBase != lastLogBase) {
        lastSemitones = semitones;
        lastLogBase = logBase;
        lastFrequency = static_cast<float>(std::exp(semitones * kLn2Over12 + logBase));
    }
    return lastFrequency;
}

void Voice::setSampleRate(float rate)
{
    osc[0].setSampleRate(rate);
    osc[1].setSampleRate(rate);
}

void Voice::start(float frequency, int fromOffset)
{
    // Both old values are needed to find the pitch a running voice has reached. From 220 to 440
    // with no glide left, (ln 220 - ln 440) times 17.31 gives -12: the voice sets out an octave
    // below the new note.
    const float oldLogFrequency = logFrequency;
    const float oldGlide = glide;
    logFrequency = std::log(frequency);
    if (active) {
        // Glide on from the pitch reached on the way to the previous note, measured from the
        // new note (offsets, bend and modulation not counted).
        glide = static_cast<float>((static_cast<double>(oldGlide) * kLn2Over12 + oldLogFrequency - logFrequency) *
                                   k12OverLn2);
    } else {
        glide = static_cast<float>(fromOffset);
    }
    for (Osc& o : osc) {
        o.setFrequency(frequency);
        o.reset();
    }
    env[0].gateOn();
    env[1].gateOn();
    active = true;
}

// The voice stays active here; updateControl clears the flag once both envelopes have finished.
void Voice::release()
{
    env[0].gateOff();
    env[1].gateOff();
}

void Voice::setPitchBend(float value)
{
    const double v = value;
    if (v >= 0.95)
        bend = 1.0f;
    else if (v <= -0.95)
        bend = -1.0f;
    else
        bend = value;
}

void Voice::updateControl(float lfoPitch)
{
    if (!active)
        return;
    if (env[0].isFinished() && env[1].isFinished()) {
        active = false;
        return;
    }
    const float e1 = env[0].getValue();
    const float e2 = env[1].getValue();
    const float s1 = pitchOffset[0] + glide + 2.0f * bend + lfoPitch + e1 * envToPitch[0] + e2 * envToPitch[1];
    const float s2 = glide + pitchOffset[1] + 2.0f * bend + lfoPitch + e1 * envToPitch[0] + e2 * envToPitch[1];
    // The frequencies use the glide before this update's decay, so the first update after start
    // still has the full distance. Each update then multiplies it by exp(-portamento): 0.6931
    // halves it, 12 semitones to 6 to 3, and 0 leaves it as it is.
    osc[0].setFrequency(pitch[0].frequency(s1, logFrequency));
    osc[1].setFrequency(pitch[1].frequency(s2, logFrequency));
    // Once the glide has decayed to 0 it stays there (0 times any factor, or NaN, which the
    // guard below turns into 0).
    if (glide != 0.0f)
        glide = static_cast<float>(std::exp(-static_cast<double>(portamento)) * glide);
    // A NaN portamento (from a NaN "Porta") would keep the glide NaN for the voice's whole life.
    if (!std::isfinite(glide))
        glide = 0.0f;
}

void Voice::readOscillators(int index, long count, felmar::OscillatorBank& bank)
{
    for (int k = 0; k < 2; ++k) {
        if (WaveForm* w = osc[k].integratingWaveform()) {
            const int lane = k * felmar::OscillatorBank::kVoices + index;
            w->readImpulses(bank.impulsesOf(lane), felmar::OscillatorBank::kLanes, static_cast<int>(count));
            bank.load(lane, w->integrator());
        }
    }
}

void Voice::finishOscillators(int index, long count, const felmar::OscillatorBank& bank, felmar::VoiceSlice& slice)
{
    for (int k = 0; k < 2; ++k) {
        const int lane = k * felmar::OscillatorBank::kVoices + index;
        if (WaveForm* w = osc[k].integratingWaveform()) {
            w->setIntegratorOutput(bank.outputOf(lane));
        } else {
            // render fills consecutive floats, while a lane's samples lie a whole row apart in the
            // slice, hence the detour. count must not exceed kMaxSlice.
            float sine[felmar::OscillatorBank::kMaxSlice];
            osc[k].render(sine, static_cast<int>(count));
            for (long i = 0; i < count; ++i)
                slice.oscillators[i][lane] = sine[i];
        }
    }
}

void Voice::loadEnvelopes(int index, felmar::EnvelopeBank& bank)
{
    bank.load(index, env[0].tickState());
    bank.load(felmar::EnvelopeBank::kVoices + index, env[1].tickState());
}

void Voice::storeEnvelopes(int index, const felmar::EnvelopeBank& bank)
{
    bank.store(index, env[0].tickState());
    bank.store(felmar::EnvelopeBank::kVoices + index, env[1].tickState());
}

void Voice::writeAmounts(int index, felmar::VoiceSlice::Amounts& a) const
{
    a.active[index] = active ? -1 : 0;
    a.envToFilter1[index] = envToFilter[0];
    a.envToFilter2[index] = envToFilter[1];
    a.level1[index] = oscLevel[0];
    a.level2[index] = oscLevel[1];
    // A balance of -1 gives 0, filter 1 alone; 0 gives 0.5, an even mix; +1 gives 1, filter 2
    // alone.
    a.fade[index] = (1.0f + filterBalance) * 0.5f;
    a.envToVolume1[index] = envToVolume[0];
    a.envToVolume2[index] = envToVolume[1];
    for (int k = 0; k < 2; ++k) {
        const int lane = k * felmar::VoiceSlice::kVoices + index;
        a.cutoff[lane] = cutoff[k];
        a.resonance[lane] = resonance[k];
        // A primed filter must be asked on its first sample, whatever the arguments.
        a.lastCut[lane] = primed[k] ? __builtin_nanf("") : filter[k].getLastArgumentCut();
        a.lastResonance[lane] = filter[k].getLastArgumentResonance();
    }
}

void Voice::setFilterArguments(int index, int which, int sample, float cut, float res, felmar::VoiceSlice& slice)
{
    const int lane = which * felmar::VoiceSlice::kVoices + index;
    // set stands left of the || so that it runs even while primed; the other way round, the first
    // sample's arguments would never reach the target.
    const bool accepted = filter[which].set(cut, res) || primed[which];
    primed[which] = false;
    felmar::LowpassBank::Slice& f = slice.filters;
    f.accepted[sample][lane] = accepted ? -1 : 0;
    if (accepted) {
        f.targetCutoff[sample][lane] = filter[which].getTargetCutoff();
        f.targetQ[sample][lane] = filter[which].getTargetQ();
    }
}
