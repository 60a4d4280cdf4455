// The control block of the recording test plug-in (KivoTestRecorder*.so), shared by the
// plug-in and the tests that load it. The plug-in exports one extra C function,
// `kivoTestControl`, that answers the address of its block; a test finds it with dlsym and
// then configures what the next instance answers and reads the log of every IPlugin call.
//
// Both sides are built by the same compiler against the same libstdc++, so the std types below
// have one layout on both sides. Every member is reached under `lock`: the plug-in records from
// the host's threads, the audio thread and the message thread.
#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace framework_test {

// One entry per IPlugin operation (plus the plug-in's construction).
enum class Op : int {
    Construct,
    Destroy,
    SetSampleRate,
    Process,
    SetTempo,
    NoteOn,
    NoteOff,
    PitchBend,
    UsesOwnChunk,
    GetChunk,
    SetChunk,
    GetProductName,
    GetVendorName,
    GetEditorSize,
    CreateEditor,
    IsSynth,
    HasEditor,
    GetUniqueId,
    GetNumParameters,
    GetParameterName,
    GetParameter,
    GetParameterText,
    SetParameter,
    Count
};

inline const char* opName(Op op)
{
    static const char* const names[] = {
        "Construct",        "Destroy",          "SetSampleRate", "Process",          "SetTempo",    "NoteOn",
        "NoteOff",          "PitchBend",        "UsesOwnChunk",  "GetChunk",         "SetChunk",    "GetProductName",
        "GetVendorName",    "GetEditorSize",    "CreateEditor",  "IsSynth",          "HasEditor",   "GetUniqueId",
        "GetNumParameters", "GetParameterName", "GetParameter",  "GetParameterText", "SetParameter"};
    const int i = static_cast<int>(op);
    return i >= 0 && i < static_cast<int>(Op::Count) ? names[i] : "?";
}

struct Call {
    Op op = Op::Construct;
    int instance = 0;              // 1, 2, ... in order of construction within the loaded module
    int a = 0, b = 0, c = 0;       // channel/note/velocity, index, lsb ...
    float value = 0.0f;            // sample rate, tempo, parameter value, bend value
    long frames = 0;               // Process: sampleFrames
    float in0 = 0.0f, in1 = 0.0f;  // Process: first sample of each input stretch
    std::vector<uint8_t> bytes;    // SetChunk: what the plug-in received
    long tid = 0;                  // kernel thread id of the caller
};

enum class FactoryMode : int { Normal, Throws, ReturnsNull, ThrowsInGetUniqueId };

inline long currentTid()
{
    return static_cast<long>(syscall(SYS_gettid));
}

struct Control {
    std::mutex lock;

    // --- what the next instance is made with (read when the factory runs) ---------------------
    FactoryMode factoryMode = FactoryMode::Normal;
    bool hasEditor = false;
    bool isSynth = false;
    std::array<char, 4> uniqueId{{'K', 'v', 'T', 'r'}};
    std::string productName = "Recorder";
    std::vector<std::string> parameterNames;  // count = size
    std::vector<float> initialValues;         // missing values start at 0
    std::vector<std::string> parameterTexts;  // missing texts answer "text<i>"

    // --- own-chunk mode (read at each call) -----------------------------------------------------
    bool usesOwnChunk = false;
    std::vector<uint8_t> ownChunk;  // what getChunk returns

    // Operations that throw std::runtime_error when called (bit = 1 << Op), to show that no
    // exception passes into the host.
    uint64_t throwOn = 0;

    // --- log ------------------------------------------------------------------------------------
    std::vector<Call> calls;
    int instancesMade = 0;
    int instancesAlive = 0;

    // --- hooks into the plug-in (set by the plug-in) ---------------------------------------------
    // Calls IHost::automate of a live instance on the calling thread; false if no such instance.
    bool (*automate)(int instance, int index, float value) = nullptr;
    // Calls IHost::sendMidi of a live instance on the calling thread.
    bool (*sendMidi)(int instance, const uint8_t* data, size_t length) = nullptr;
    // Posts a message to JUCE's message loop and waits up to timeoutMs for it to run. Answers the
    // thread id it ran on, or 0 if it did not run (no message manager, or the loop is dead).
    long (*runOnMessageThread)(int timeoutMs) = nullptr;
    // Posts a message that calls IHost::automate(index, value) of `instance` on the message
    // thread, and waits up to timeoutMs; answers the thread id or 0.
    long (*automateOnMessageThread)(int instance, int index, float value, int timeoutMs) = nullptr;

    // --- helpers used by both sides ---------------------------------------------------------------
    void record(Call call)
    {
        call.tid = currentTid();
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back(std::move(call));
    }
    std::vector<Call> snapshot()
    {
        std::lock_guard<std::mutex> guard(lock);
        return calls;
    }
    void clearLog()
    {
        std::lock_guard<std::mutex> guard(lock);
        calls.clear();
    }
    // Back to the defaults above (keeps the hooks and the instance counters).
    void resetConfig()
    {
        std::lock_guard<std::mutex> guard(lock);
        factoryMode = FactoryMode::Normal;
        hasEditor = false;
        isSynth = false;
        uniqueId = {{'K', 'v', 'T', 'r'}};
        productName = "Recorder";
        parameterNames.clear();
        initialValues.clear();
        parameterTexts.clear();
        usesOwnChunk = false;
        ownChunk.clear();
        throwOn = 0;
        calls.clear();
    }
    bool throws(Op op)
    {
        std::lock_guard<std::mutex> guard(lock);
        return (throwOn >> static_cast<int>(op)) & 1u;
    }
    int alive()
    {
        std::lock_guard<std::mutex> guard(lock);
        return instancesAlive;
    }
};

inline uint64_t bit(Op op)
{
    return uint64_t(1) << static_cast<int>(op);
}

using ControlFunction = Control* (*)();
constexpr const char* kControlSymbol = "kivoTestControl";

}  // namespace framework_test
