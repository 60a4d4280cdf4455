// A small VST 2 host for tests: loads a plug-in .so the way a Linux host does (dlopen with
// RTLD_NOW | RTLD_LOCAL, VSTPluginMain or else main), drives the AEffect through its dispatcher,
// parameter and processing functions, and records every host callback the plug-in makes.
//
// Model: one PluginLibrary per dlopen handle; any number of PluginInstance objects per library.
// The single host callback finds the PluginInstance from the AEffect* it is given (hosts tell
// instances apart by it). A plug-in may call back during VSTPluginMain, before its AEffect* is
// known to us: calls on the creating thread are then credited to the instance being created.
// Calls that match no instance (for example from a plug-in thread during creation) go to a
// process-wide "unattributed" log.
//
// Threads: recording is thread-safe (plug-ins call automate from their message thread and MIDI
// threads). Driving one instance (dispatch, process, events) is meant for one test thread at a
// time, as a real host's audio thread would, except where a test deliberately does otherwise.
//
// Host answers: 0 automate (recorded, answers 0), 1 version (2400), 6 want-midi (recorded, 1),
// 7 get-time (a VstTimeInfo with the tempo the test set, or null), 8 process-events (events
// copied during the call, answers 1), 16/17 sample rate / block size (what the host set up);
// everything else is recorded and answered 0.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/vst2.h"

namespace host_test {

// ---------------------------------------------------------------------------------------------
// Paths of built modules (the test binary gets KIVO_PLUGIN_DIR / KIVO_TEST_PLUGIN_DIR as
// compile definitions through kivo_testhost).

// <KIVO_PLUGIN_DIR>/<name>.so, e.g. deliverablePath("KivoGate").
std::string deliverablePath(const std::string& name);
// <KIVO_TEST_PLUGIN_DIR>/<name>.so, e.g. testPluginPath("KivoTestRecorder").
std::string testPluginPath(const std::string& name);

// ---------------------------------------------------------------------------------------------
// Records

struct HostCall {
    int32_t opcode = 0;
    int32_t index = 0;
    intptr_t value = 0;
    void* ptr = nullptr;
    float opt = 0.0f;
    std::thread::id thread;
    vst2::AEffect* effect = nullptr;  // as the plug-in passed it
};

struct AutomateCall {
    int32_t index = 0;
    float value = 0.0f;
    std::thread::id thread;
};

struct TimeInfoCall {
    int32_t index = 0;
    intptr_t value = 0;  // the request flags, e.g. kVstTempoValid
    bool answeredNull = false;
};

// One audioMasterProcessEvents call: copies of its MIDI events (non-MIDI events keep their
// type and header; midi fields stay as the bytes that were there), made during the call.
struct ProcessEventsCall {
    int32_t numEvents = 0;
    std::vector<vst2::VstMidiEvent> events;
};

// ---------------------------------------------------------------------------------------------
// MIDI event lists

vst2::VstMidiEvent midiEvent(int32_t deltaFrames, uint8_t b0, uint8_t b1, uint8_t b2);
vst2::VstMidiEvent noteOn(int32_t deltaFrames, int channel, int note, int velocity);
vst2::VstMidiEvent noteOff(int32_t deltaFrames, int channel, int note, int velocity);
// lsb and msb are the two 7-bit data bytes (E0 lsb msb); 8192 = lsb 0, msb 64 is the centre.
vst2::VstMidiEvent pitchBend(int32_t deltaFrames, int channel, int lsb, int msb);
vst2::VstMidiEvent controller(int32_t deltaFrames, int channel, int number, int value);

// An owned, correctly sized VstEvents list (the record is variable length: room for numEvents
// pointers). The pointers stay valid while the list lives and is not changed.
class EventList {
public:
    EventList() = default;
    explicit EventList(std::vector<vst2::VstMidiEvent> events);
    // Adds a non-MIDI event (e.g. kVstSysExType) so tests can check it is skipped.
    void addRaw(const vst2::VstEvent& event);
    void add(const vst2::VstMidiEvent& event);
    vst2::VstEvents* get();
    int size() const { return static_cast<int>(slots.size()); }

private:
    // Every event occupies 32 bytes; MIDI and raw events are stored alike.
    std::vector<std::array<unsigned char, 32>> slots;
    std::vector<unsigned char> listBytes;  // header + pointer array, rebuilt by get()
};

// ---------------------------------------------------------------------------------------------
// Answers of the text opcodes

constexpr size_t kTextBufferSize = 64;
constexpr uint8_t kTextFill = 0xA5;  // default pre-fill pattern

struct TextAnswer {
    intptr_t answer = 0;
    std::array<uint8_t, kTextBufferSize> bytes{};
    // The text up to the first NUL (at most the whole buffer).
    std::string text() const;
};

// ---------------------------------------------------------------------------------------------

class PluginLibrary;

class PluginInstance {
public:
    ~PluginInstance();  // closes the instance if the test did not
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    vst2::AEffect* effect() const { return fx; }
    bool isOpen() const { return fx != nullptr; }

    // --- set-up as a real host does it ----------------------------------------------------------
    // effOpen, effSetSampleRate, effSetBlockSize, effMainsChanged(1). Stores the rate and size
    // that the host callback answers to opcodes 16 and 17, and sizes the audio buffers.
    void startLikeHost(float sampleRate = 44100.0f, int blockSize = 512);
    // For tests that make the set-up calls themselves, in their own order or on other threads:
    // the rate and size the host callback answers, the buffer size, and that close() suspends.
    void adoptSetUp(float sampleRate, int blockSize);
    // effMainsChanged(0) then effClose; after it effect() is null. Records stay readable.
    void close();
    // effClose only (what our framework needs); safe to call twice.
    intptr_t closeRaw();

    // --- dispatcher ---------------------------------------------------------------------------
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);
    // A text opcode (5, 6, 7, 8, 45, 47, 48, ...) into a 64-byte buffer pre-filled with `fill`.
    TextAnswer text(int32_t opcode, int32_t index = 0, uint8_t fill = kTextFill);
    // effCanDo with the given NUL-terminated text.
    intptr_t canDo(const std::string& what);

    // --- parameters ---------------------------------------------------------------------------
    float getParameter(int32_t index);
    void setParameter(int32_t index, float value);
    int numParams() const { return fx ? fx->numParams : 0; }

    // --- state chunk --------------------------------------------------------------------------
    // effGetChunk: copies the bytes the plug-in handed out. index 0 = bank, 1 = program.
    std::vector<uint8_t> getChunk(int32_t index = 0);
    // effGetChunk without copying: the answer and the address the plug-in stored.
    intptr_t getChunkRaw(void** data, int32_t index = 0);
    // effSetChunk with a copy of `bytes` (owned by the host for the duration of the call).
    // zeroPadding: zero bytes placed after the data but not counted in the size (amsynth runs
    // strlen over the chunk it is given). Leave 0 for our modules, so an over-read shows.
    intptr_t setChunk(const std::vector<uint8_t>& bytes, int32_t index = 0, size_t zeroPadding = 0);
    // effSetChunk with any pointer and size (hardening tests: null pointer, negative size, or
    // the very buffer effGetChunk returned).
    intptr_t setChunkRaw(void* data, intptr_t size, int32_t index = 0);

    // --- MIDI events (effProcessEvents) ---------------------------------------------------------
    intptr_t sendEvents(EventList& list);
    intptr_t sendEvents(const std::vector<vst2::VstMidiEvent>& events);

    // --- audio ----------------------------------------------------------------------------------
    // Owned buffers, at least `frames` long, for 2 channels (or as many as the record declares,
    // if more: third-party plug-ins may have 4 inputs or 6 outputs); resized here, never inside
    // process(). Channels 0 and 1 are the ones tests look at.
    void ensureBuffers(int frames);
    std::vector<float>& input(int channel) { return in[static_cast<size_t>(channel)]; }
    std::vector<float>& output(int channel) { return out[static_cast<size_t>(channel)]; }
    void fillInput(float value);
    void fillOutput(float value);
    // One processReplacing call over `frames` frames of the owned buffers (frames may be 0 or
    // negative: passed on as is). Buffers are grown first when needed.
    void process(int frames);
    // The same through the record's old `process` entry.
    void processAccumulating(int frames);
    // `total` frames in blocks of `block` (the last may be shorter); input is `source` (each
    // channel at least `total` long; extra input channels of a wider plug-in get channel c % 2)
    // or silence; returns output channels 0 and 1 concatenated.
    std::array<std::vector<float>, 2> processFrames(int total, int block,
                                                    const std::array<std::vector<float>, 2>* source = nullptr);
    float** inputPointers() { return inPtr.data(); }
    float** outputPointers() { return outPtr.data(); }

    // --- host time ----------------------------------------------------------------------------
    // audioMasterGetTime answers a VstTimeInfo with this tempo (flags include kVstTempoValid)...
    void setTempo(double bpm);
    // ... or null.
    void setNoTimeInfo();

    // --- records (thread-safe copies) ---------------------------------------------------------
    std::vector<HostCall> hostCalls() const;
    std::vector<AutomateCall> automateCalls() const;
    std::vector<TimeInfoCall> timeInfoCalls() const;
    std::vector<ProcessEventsCall> processEventsCalls() const;
    int wantMidiCalls() const;
    int hostCallCount(int32_t opcode) const;
    void clearRecords();
    // Recording on (default) or off: benchmarks turn it off so the host's own bookkeeping
    // neither grows nor weighs in the figures. Answers are the same either way.
    void setRecording(bool on);

    // Called by the host callback; public so the callback can reach it.
    intptr_t onHostCallback(vst2::AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

private:
    friend class PluginLibrary;
    PluginInstance() = default;
    void attach(vst2::AEffect* effect);
    void detach();

    vst2::AEffect* fx = nullptr;
    float sampleRate = 44100.0f;
    int blockSize = 512;
    bool started = false;

    std::vector<std::vector<float>> in = std::vector<std::vector<float>>(2);
    std::vector<std::vector<float>> out = std::vector<std::vector<float>>(2);
    std::vector<float*> inPtr = std::vector<float*>(2, nullptr);
    std::vector<float*> outPtr = std::vector<float*>(2, nullptr);

    mutable std::mutex recordLock;
    std::vector<HostCall> calls;
    std::vector<AutomateCall> automations;
    std::vector<TimeInfoCall> timeCalls;
    std::vector<ProcessEventsCall> eventCalls;
    int wantMidi = 0;
    bool giveTimeInfo = true;
    bool recording = true;
    vst2::VstTimeInfo timeInfo{};
};

class PluginLibrary {
public:
    // dlopen(path, RTLD_NOW | RTLD_LOCAL) and resolves VSTPluginMain or else main. Null (with
    // dlerror's text in *error) when the file does not load or has neither entry. From the first
    // call on, the children the process forks die with their parent (ForkedChildren.h): the
    // modules' JUCE forks helpers of its own.
    static std::unique_ptr<PluginLibrary> open(const std::string& path, std::string* error = nullptr);
    ~PluginLibrary();  // dlclose (instances must be closed first)
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    enum class Entry { Preferred, VSTPluginMain, Main };
    // Calls the entry point with the test host's callback. Null when the plug-in answers null
    // (or when the requested entry is not exported).
    std::unique_ptr<PluginInstance> instantiate(Entry entry = Entry::Preferred);

    void* symbol(const char* name) const;
    const std::string& path() const { return libPath; }
    // "VSTPluginMain" or "main": the entry a host would use.
    const char* preferredEntryName() const;
    bool hasVSTPluginMain() const { return vstMain != nullptr; }
    bool hasMain() const { return legacyMain != nullptr; }
    // dlclose now; answers dlclose's result (0 on success). Later calls do nothing.
    int close();

private:
    PluginLibrary() = default;
    using EntryProc = vst2::AEffect* (*)(vst2::audioMasterCallback);
    void* handle = nullptr;
    std::string libPath;
    EntryProc vstMain = nullptr;
    EntryProc legacyMain = nullptr;
};

// Host callbacks that matched no instance (unknown AEffect*, or null outside an entry call).
std::vector<HostCall> unattributedCalls();
void clearUnattributedCalls();

// The host callback itself, for tests that call an entry point by hand.
intptr_t hostCallback(vst2::AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

// The shared libraries (*.so) in `dir`, as full paths in name order; empty if it cannot be read.
std::vector<std::string> modulesIn(const std::string& dir);

// Thread ids (TIDs) of this process.
std::vector<int> processThreadIds();
// How long the thread waits below wait at most: a thread that ended (its function returned,
// its join returned) stays listed in /proc/self/task until the kernel has released it, which on
// a loaded machine can take a while. Only a thread that never goes waits this long.
constexpr int kThreadGoneMs = 10000;
// Waits until /proc/self/task no longer lists the thread `tid` (at most timeoutMs); true when it
// went.
bool waitUntilThreadGone(int tid, int timeoutMs = kThreadGoneMs);
// Waits until every thread that /proc/self/task lists now and `baseline` (a processThreadIds()
// answer) does not has gone (at most timeoutMs); answers the ones still listed then, empty when
// none is left. Threads of the baseline may end meanwhile: only new ones count, so a thread that
// was still on its way out when the baseline was taken cannot make the count come out short.
std::vector<int> threadsLeftSince(const std::vector<int>& baseline, int timeoutMs = kThreadGoneMs);
// "tid (name), ..." for a failure message.
std::string describeThreads(const std::vector<int>& tids);
// Starts and joins one thread and waits until it is gone from /proc/self/task, so that helper
// threads a runtime starts along with a process's first thread (ThreadSanitizer's background
// thread) already exist, and the joined one no longer does, when a test takes its thread
// baseline. Call it before counting.
void settleRuntimeThreads();
// utime + stime of one thread of this process in clock ticks (/proc/self/task/<tid>/stat);
// -1 if the thread is gone.
long long threadCpuTicks(int tid);
// CPU time of one thread in nanoseconds (/proc/self/task/<tid>/schedstat, first field; finer
// than the clock ticks above); -1 if the thread is gone or the kernel keeps no schedstat.
long long threadCpuNanoseconds(int tid);

}  // namespace host_test
