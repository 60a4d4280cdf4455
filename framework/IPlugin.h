// The contract between the framework and the one plug-in class of a deliverable.
//
// Names: everything the framework declares lives in VANTORE, but SharedMessageThread (global by
// design), the exported entry points VSTPluginMain and main, and the VST 2 records and opcodes
// (in vst2, vst2.h).
//
// Threads: the audio thread calls process, noteOn, noteOff, pitchBend and setTempo (one thread,
// never concurrently with itself); the host's other threads call everything else, in parallel
// with the audio thread. The framework takes no lock around a plug-in call, except that
// createEditor runs under JUCE's message-manager lock. A plug-in guards its own state.
//
// The virtual-table order below is part of the contract: do not reorder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace juce {
class Component;
}

namespace VANTORE {

class IHost;

class IPlugin {
public:
    virtual ~IPlugin() {}

    // [host thread] Dispatcher opcode 10, the host's float argument as given.
    virtual void setSampleRate(float sampleRate) = 0;
    // [audio thread] Two input and two output pointers already advanced to the stretch start;
    // sampleFrames >= 1. What the plug-in writes replaces the output samples.
    virtual void process(float** inputs, float** outputs, long sampleFrames) = 0;
    // [audio thread] Host tempo before a block whenever it changed (145 when the host gives none);
    // also [host thread] through the private dispatcher opcode 65536.
    virtual void setTempo(float bpm) = 0;
    // [audio thread] Note-on with velocity 1..127; channel 0..15, note 0..127.
    virtual void noteOn(int channel, int note, int velocity) = 0;
    // [audio thread] Note-off with its release velocity, or a note-on with velocity 0.
    virtual void noteOff(int channel, int note, int velocity) = 0;
    // [audio thread] lsb: first data byte; value -1.0 .. 8191/8192, 0 at the centre.
    virtual void pitchBend(int channel, int lsb, float value)
    {
        (void)channel;
        (void)lsb;
        (void)value;
    }

    // [host thread] true: the state chunk is the plug-in's own (getChunk/setChunk); false: the
    // framework writes its generic parameter chunk.
    virtual bool usesOwnChunk() { return false; }
    virtual std::vector<uint8_t> getChunk() { return {}; }
    // May throw (for instance when it sends MIDI); the framework catches at its boundary.
    virtual void setChunk(const std::vector<uint8_t>& chunk) { (void)chunk; }

    virtual std::string getProductName() = 0;
    // Never passed to the host.
    virtual std::string getVendorName() = 0;

    // [host GUI thread] Editor size in pixels for opcode 13.
    virtual void getEditorSize(int* width, int* height)
    {
        *width = 1;
        *height = 1;
    }
    // [host GUI thread, message-manager lock held] A new component created with new; the
    // framework owns it. Null: no editor.
    virtual juce::Component* createEditor() { return nullptr; }

    virtual bool isSynth() { return false; }
    virtual bool hasEditor() { return false; }
    // Writes the four bytes of the AEffect uniqueID in memory order.
    virtual void getUniqueId(char id[4]) = 0;

    // Must answer the same count for the life of the instance. Per-parameter calls below are made
    // only with 0 <= index < getNumParameters().
    virtual int getNumParameters() { return 0; }
    virtual std::string getParameterName(int index)
    {
        (void)index;
        return "NoName";
    }
    // Normalised 0..1.
    virtual float getParameter(int index)
    {
        (void)index;
        return 0.0f;
    }
    virtual std::string getParameterText(int index)
    {
        (void)index;
        return "NoText";
    }
    virtual void setParameter(int index, float value)
    {
        (void)index;
        (void)value;
    }
};

// Given the host interface, returns a new plug-in created with new; the caller owns it.
typedef IPlugin* (*PluginFactory)(IHost* host);

// Stores the factory, replacing any earlier one; answers true. Safe to call from a static
// initialiser that runs before the framework's own globals are constructed.
bool registerPluginFactory(PluginFactory factory);

}  // namespace VANTORE
