// One of the synthesizer's 16 voices: two oscillators, each scaled by its level and summed, fed
// through two low-pass filters, crossfaded between the filter outputs by the balance and scaled
// by an amplitude taken from the two envelopes. The pitch of both oscillators follows the note,
// a per-oscillator offset, the glide (portamento), the pitch bend, the LFO and both envelopes.
//
// A voice renders a slice in steps, with the plug-in running all voices through each step before
// the next, and the work that chains from sample to sample running for all voices side by side:
// the plug-in's OscillatorBank integrates the saws and pulses of all voices (readOscillators,
// finishOscillators), its EnvelopeBank ticks their envelopes (loadEnvelopes, storeEnvelopes);
// its VoiceLanes runs the voices' mixes and filter targets into the slice's arrays (writeAmounts,
// setFilterArguments; column `index` is voice index's own); its LowpassBank runs the per-sample
// half of both filters of all voices at once; VoiceLanes crossfades the filter outputs and adds
// them to the output channel.
//
// Everything runs on the audio thread (note events, control updates every 32 samples, render),
// except setSampleRate, which runs on the thread of the host's sample-rate call.
#pragma once

#include "plugins/synth/dsp/Envelope.h"
#include "plugins/synth/dsp/EnvelopeBank.h"
#include "plugins/synth/dsp/Lowpass.h"
#include "plugins/synth/dsp/LowpassBank.h"
#include "plugins/synth/dsp/Osc.h"
#include "plugins/synth/dsp/OscillatorBank.h"

namespace felmar {

// What the voices hand on for one slice of at most 32 samples: their oscillators' and
// envelopes' outputs, the filter bank's inputs and outputs, and the amounts the voices' own
// per-sample steps read, one entry per voice (or per filter).
struct VoiceSlice : LaneLayout {
    alignas(32) float oscillators[kMaxSlice][2 * kVoices];
    alignas(32) float envelopes[kMaxSlice][2 * kVoices];
    LowpassBank::Slice filters;
    alignas(32) float contributions[kMaxSlice][kVoices];

    struct Amounts {
        alignas(32) int32_t active[kVoices];  // -1 for a sounding voice
        alignas(32) float envToFilter1[kVoices];
        alignas(32) float envToFilter2[kVoices];
        alignas(32) float cutoff[2 * kVoices];     // per filter
        alignas(32) float resonance[2 * kVoices];  // per filter
        // The arguments each filter's target last saw; NaN makes the next sample ask it.
        alignas(32) float lastCut[2 * kVoices];
        alignas(32) float lastResonance[2 * kVoices];
        alignas(32) float level1[kVoices];
        alignas(32) float level2[kVoices];
        alignas(32) float fade[kVoices];  // share of filter 2, from the balance
        alignas(32) float envToVolume1[kVoices];
        alignas(32) float envToVolume2[kVoices];
    } amounts;
};

}  // namespace felmar

class Voice {
public:
    Voice();
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    void setSampleRate(float rate);
    bool isActive() const { return active; }
    // Starts or restarts the voice. fromOffset: semitones, measured from the new note, from
    // which a voice that was not active glides; an active voice glides on from where it is.
    void start(float frequency, int fromOffset);
    // Closes both gates; the envelopes run their release once they reach sustain.
    void release();
    // value >= 0.95 counts as a full bend up, <= -0.95 as a full bend down (two semitones).
    void setPitchBend(float value);
    // The control-rate step: oscillator frequencies, glide decay, end of life. lfoPitch in
    // semitones.
    void updateControl(float lfoPitch);
    // Oscillator 1 and 2, lanes index and 16 + index: a saw's or pulse's impulses and integrator
    // into the bank; after it integrated, the integrator's state back, and a sine's samples into
    // the slice.
    void readOscillators(int index, long count, felmar::OscillatorBank& bank);
    void finishOscillators(int index, long count, const felmar::OscillatorBank& bank, felmar::VoiceSlice& slice);
    // Envelope 1 and 2 into lanes index and 16 + index of the bank, and back after it ticked.
    void loadEnvelopes(int index, felmar::EnvelopeBank& bank);
    void storeEnvelopes(int index, const felmar::EnvelopeBank& bank);
    // What VoiceLanes reads of this voice for a slice, into entry `index` of each amount (lanes
    // index and 16 + index for the per-filter ones).
    void writeAmounts(int index, felmar::VoiceSlice::Amounts& amounts) const;
    // The filter target's answer to one sample's arguments (a slice's first answer also reports
    // the constructor's priming), and the targets then in force, into the slice.
    void setFilterArguments(int index, int which, int sample, float cut, float res, felmar::VoiceSlice& slice);

    void setEnvelope(int which, float attack, float decay, float sustain, float releaseTime)
    {
        env[which].setTimes(attack, decay, sustain, releaseTime);
    }
    void setWaveform(int which, int waveform) { osc[which].selectWaveform(waveform); }
    void setPulseWidth(int which, float width) { osc[which].setPulseWidth(width); }
    void setPitchOffset(int which, float semitones) { pitchOffset[which] = semitones; }
    void setOscLevel(int which, float level) { oscLevel[which] = level; }
    void setEnvToFilter(int which, float amount) { envToFilter[which] = amount; }
    void setEnvToPitch(int which, float amount) { envToPitch[which] = amount; }
    void setEnvToVolume(int which, float amount) { envToVolume[which] = amount; }
    void setFilterBalance(float balance) { filterBalance = balance; }
    void setFilter(int which, float cut, float res)
    {
        cutoff[which] = cut;
        resonance[which] = res;
    }
    void setPortamento(float coefficient) { portamento = coefficient; }

    float getGlide() const { return glide; }
    float getBend() const { return bend; }

private:
    bool active = false;
    Envelope env[2];
    Osc osc[2];
    float pitchOffset[2] = {0.0f, 0.0f};
    float oscLevel[2] = {0.0f, 0.0f};
    // The control half of filter 1 and filter 2; their per-sample half lives in the plug-in's
    // LowpassBank, in lanes index and 16 + index.
    felmar::LowpassTarget filter[2];
    // The first rendered sample reports the targets that the constructor's priming accepted.
    bool primed[2] = {true, true};
    float envToFilter[2] = {0.0f, 0.0f};
    float envToPitch[2] = {0.0f, 0.0f};
    float envToVolume[2] = {0.0f, 0.0f};
    float filterBalance = 0.0f;
    float cutoff[2] = {0.0f, 0.0f};
    float resonance[2] = {0.0f, 0.0f};
    float logFrequency = 0.0f;
    // An oscillator's frequency, the note's times 2^(semitones / 12), kept with the pitch it was
    // computed from (NaN: none yet).
    struct OscPitch {
        float frequency(float semitones, float logBase);
        float lastSemitones = __builtin_nanf("");
        float lastLogBase = __builtin_nanf("");
        float lastFrequency = 0.0f;
    };
    OscPitch pitch[2];
    float bend = 0.0f;
    float portamento = 0.0f;
    float glide = 0.0f;
};
