// KivoGate: while a MIDI note is held, chops the input rhythmically on each channel at a rate that
// follows the note and the host tempo. No parameters, no editor.
#pragma once

#include <atomic>
#include <string>

#include "framework/IPlugin.h"
#include "plugins/effects/dsp/GateState.h"

class KivoGateEffect : public VANTORE::IPlugin {
public:
    // [host dispatcher thread] Used by the next note-on.
    void setSampleRate(float sampleRate) override { rate.store(sampleRate, std::memory_order_relaxed); }
    // [audio thread; or host thread through the private tempo opcode] Used by the next note-on.
    void setTempo(float bpm) override { tempo.store(bpm, std::memory_order_relaxed); }
    // [audio thread] Starts both gates' cycle on this sample; channel and velocity are not used.
    void noteOn(int channel, int note, int velocity) override;
    // [audio thread] Any note opens both gates at once, without a fade.
    void noteOff(int channel, int note, int velocity) override;
    // [audio thread] Left then right gate for each frame. Allocates nothing.
    void process(float** inputs, float** outputs, long sampleFrames) override;

    std::string getProductName() override { return "KivoGate"; }
    std::string getVendorName() override { return "Kivo"; }
    void getUniqueId(char id[4]) override;

private:
    GateState gates[2];
    // Written by the host's dispatcher thread while the audio thread reads them at note-on.
    std::atomic<float> tempo{145.0f};
    std::atomic<float> rate{44100.0f};
};
