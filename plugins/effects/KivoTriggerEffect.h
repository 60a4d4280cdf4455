// KivoTrigger: while a MIDI note is held, records a short piece of the input on each channel and
// repeats it; the length follows the note and the host tempo. No parameters, no editor.
#pragma once

#include <atomic>
#include <string>

#include "framework/IPlugin.h"
#include "plugins/effects/dsp/TriggerLoop.h"

class KivoTriggerEffect : public VANTORE::IPlugin {
public:
    // [host dispatcher thread] Used by the next note-on.
    void setSampleRate(float sampleRate) override { rate.store(sampleRate, std::memory_order_relaxed); }
    // [audio thread; or host thread through the private tempo opcode] Used by the next note-on;
    // a running loop keeps its length.
    void setTempo(float bpm) override { tempo.store(bpm, std::memory_order_relaxed); }
    // [audio thread] Starts both loops on this sample; channel and velocity are not used.
    void noteOn(int channel, int note, int velocity) override;
    // [audio thread] Any note stops both loops at once.
    void noteOff(int channel, int note, int velocity) override;
    // [audio thread] Left then right loop for each frame. Allocates nothing.
    void process(float** inputs, float** outputs, long sampleFrames) override;

    std::string getProductName() override { return "KivoTrigger"; }
    std::string getVendorName() override { return "Kivo"; }
    void getUniqueId(char id[4]) override;

private:
    TriggerLoop loops[2];
    // Written by the host's dispatcher thread (rate, private tempo opcode) while the audio thread
    // reads them at note-on: relaxed atomics, since each is one independent value.
    std::atomic<float> tempo{120.0f};
    std::atomic<float> rate{44100.0f};
};
