// The plug-in glue KivoGate and KivoTrigger share: an effect without parameters or editor whose
// two channels each run one Channel (GateState, TriggerLoop), started together on the sample of a
// note-on with what the note, the host tempo and the sample rate give, and stopped together by
// any note-off. The derived class says who it is (product name, unique id, first tempo) and what
// a note starts (noteOn).
//
// Channel: start (what a note gives), stop (), and float tick (float in), all on the audio thread.
#pragma once

#include <atomic>
#include <string>

#include "framework/IPlugin.h"

namespace effects {

template <class Channel>
class StereoNoteEffect : public VANTORE::IPlugin {
public:
    // [host dispatcher thread] Used by the next note-on.
    void setSampleRate(float sampleRate) override { rate.store(sampleRate, std::memory_order_relaxed); }
    // [audio thread; or host thread through the private tempo opcode] Used by the next note-on; a
    // running channel keeps what its note gave it.
    void setTempo(float bpm) override { tempo.store(bpm, std::memory_order_relaxed); }
    // [audio thread] Any note stops both channels at once; channel, note and velocity are not used.
    void noteOff(int, int, int) override
    {
        channels[0].stop();
        channels[1].stop();
    }
    // [audio thread] Left then right channel for each frame. Allocates nothing.
    void process(float** inputs, float** outputs, long sampleFrames) override
    {
        const float* in0 = inputs[0];
        const float* in1 = inputs[1];
        float* out0 = outputs[0];
        float* out1 = outputs[1];
        for (long i = 0; i < sampleFrames; ++i) {
            out0[i] = channels[0].tick(in0[i]);
            out1[i] = channels[1].tick(in1[i]);
        }
    }

    std::string getProductName() override { return productName; }
    std::string getVendorName() override { return "Kivo"; }
    void getUniqueId(char id[4]) override
    {
        for (int i = 0; i < 4; ++i)
            id[i] = uniqueId[i];
    }

protected:
    // `productName` and `uniqueId` are static text of the derived class; `initialTempo` in beats
    // per minute holds until the host tells its own.
    StereoNoteEffect(const char* productName_, const char (&uniqueId_)[4], float initialTempo)
        : productName(productName_), uniqueId(uniqueId_), tempo(initialTempo)
    {
    }

    // [audio thread] Starts both channels on this sample with what the note gave.
    template <class Start>
    void startBoth(const Start& start)
    {
        channels[0].start(start);
        channels[1].start(start);
    }
    // [audio thread] The tempo and sample rate a note-on starts from.
    float currentTempo() const { return tempo.load(std::memory_order_relaxed); }
    float currentRate() const { return rate.load(std::memory_order_relaxed); }

private:
    const char* productName;
    const char (&uniqueId)[4];
    Channel channels[2];  // left, right
    // Written by the host's dispatcher thread (rate, private tempo opcode) while the audio thread
    // reads them at note-on: relaxed atomics, since each is one independent value.
    std::atomic<float> tempo;
    std::atomic<float> rate{44100.0f};
};

}  // namespace effects
