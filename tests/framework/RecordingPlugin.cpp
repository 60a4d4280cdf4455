// The recording test plug-in: an IPlugin that answers what the test configured through the
// exported control block and logs every call the framework makes, with its arguments and the
// calling thread. Built as real VST 2 modules (see CMakeLists.txt) so the framework is tested
// through the ABI a host sees.
//
// Its processing writes out0 = 2 * in0 and out1 = 3 * in1 over the stretch it is given, so a
// test can tell from the output that the channel pointers were advanced and that the output was
// replaced, not mixed.
#include <array>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <stdexcept>

#include "framework/IHost.h"
#include "framework/IPlugin.h"
#include "framework/juce/JuceHeader.h"
#include "tests/framework/RecorderControl.h"

namespace framework_test {
namespace {

using framework_test::Call;
using framework_test::Op;

// Answers plug-in calls from values a test configured in one shared block and appends each call to
// that block's log. kivoTestControl hands out the block and installs the hooks; createPlugin then
// builds an instance, which copies its names, values, flags and id, while own-chunk data and the
// throw mask are read at each call. A map from number to live instance lets the hooks find the
// IHost to call. The control lock and liveLock are not held together, so their order cannot
// deadlock.
framework_test::Control& control()
{
    // Built on first use, so it is ready even if something asks for it while the library's other
    // statics are still being initialised.
    static framework_test::Control block;
    return block;
}

class RecordingPlugin;

// Live instances by number, for the hooks. Guarded by its own lock (the control lock is taken
// inside the plug-in's calls).
std::mutex liveLock;
std::map<int, RecordingPlugin*>& live()
{
    static std::map<int, RecordingPlugin*> map;
    return map;
}

// Tests one bit of throwOn: with bit(Op::Process), which is 1 << 3 = 8, Process gives (8 >> 3) & 1
// = 1 and throws. The control lock is already released when the exception leaves.
void maybeThrow(Op op)
{
    if (control().throws(op))
        throw std::runtime_error(std::string("recorder: configured to throw in ") + framework_test::opName(op));
}

class RecordingPlugin : public VANTORE::IPlugin {
public:
    RecordingPlugin(VANTORE::IHost* hostInterface, int number) : host(hostInterface), id(number)
    {
        auto& c = control();
        std::lock_guard<std::mutex> guard(c.lock);
        names = c.parameterNames;
        texts = c.parameterTexts;
        values = c.initialValues;
        // Makes values as long as names: three names with {0.5} give {0.5, 0, 0}, and surplus
        // values are dropped.
        values.resize(names.size(), 0.0f);
        hasEditorFlag = c.hasEditor;
        isSynthFlag = c.isSynth;
        uniqueId = c.uniqueId;
        productName = c.productName;
        throwInGetUniqueId = c.factoryMode == framework_test::FactoryMode::ThrowsInGetUniqueId;
    }

    ~RecordingPlugin() override
    {
        {
            std::lock_guard<std::mutex> guard(liveLock);
            // Unregistered first, so a hook that looks the number up from here on finds nothing.
            live().erase(id);
        }
        log(Op::Destroy);
        auto& c = control();
        // Taken after log(), which locks the same mutex itself.
        std::lock_guard<std::mutex> guard(c.lock);
        --c.instancesAlive;
    }

    VANTORE::IHost* getHost() const { return host; }

    void setSampleRate(float sampleRate) override
    {
        Call call = make(Op::SetSampleRate);
        call.value = sampleRate;
        record(std::move(call));
    }

    void process(float** inputs, float** outputs, long sampleFrames) override
    {
        Call call = make(Op::Process);
        call.frames = sampleFrames;
        // Read before the loop, since a host may pass the same buffer for input and output. The
        // stretch must hold at least one frame.
        call.in0 = inputs[0][0];
        call.in1 = inputs[1][0];
        // If Process is set to throw, it does so here and the outputs stay unwritten.
        record(std::move(call));
        for (long i = 0; i < sampleFrames; ++i) {
            // The two factors differ so that swapped channels show: 0.5 on both inputs gives 1.0
            // and 1.5.
            outputs[0][i] = 2.0f * inputs[0][i];
            outputs[1][i] = 3.0f * inputs[1][i];
        }
    }

    void setTempo(float bpm) override
    {
        Call call = make(Op::SetTempo);
        call.value = bpm;
        record(std::move(call));
    }

    void noteOn(int channel, int note, int velocity) override { recordNote(Op::NoteOn, channel, note, velocity); }
    void noteOff(int channel, int note, int velocity) override { recordNote(Op::NoteOff, channel, note, velocity); }

    void pitchBend(int channel, int lsb, float value) override
    {
        Call call = make(Op::PitchBend);
        call.a = channel;
        call.b = lsb;
        call.value = value;
        record(std::move(call));
    }

    bool usesOwnChunk() override
    {
        // Logged before the guard below, because record() takes the same non-recursive lock. The
        // flag is read afresh, so a test can switch it on a running instance.
        log(Op::UsesOwnChunk);
        auto& c = control();
        std::lock_guard<std::mutex> guard(c.lock);
        return c.usesOwnChunk;
    }

    std::vector<uint8_t> getChunk() override
    {
        log(Op::GetChunk);
        auto& c = control();
        std::lock_guard<std::mutex> guard(c.lock);
        return c.ownChunk;
    }

    void setChunk(const std::vector<uint8_t>& chunk) override
    {
        Call call = make(Op::SetChunk);
        // The bytes go into the log and nowhere else; getChunk keeps answering the configured
        // ownChunk.
        call.bytes = chunk;
        record(std::move(call));
    }

    std::string getProductName() override
    {
        log(Op::GetProductName);
        return productName;
    }

    std::string getVendorName() override
    {
        log(Op::GetVendorName);
        return "Kivo";
    }

    void getEditorSize(int* width, int* height) override
    {
        log(Op::GetEditorSize);
        *width = 320;
        *height = 200;
    }

    juce::Component* createEditor() override
    {
        // No component is built, even when hasEditor answers true.
        log(Op::CreateEditor);
        return nullptr;
    }

    bool isSynth() override
    {
        log(Op::IsSynth);
        return isSynthFlag;
    }

    bool hasEditor() override
    {
        log(Op::HasEditor);
        return hasEditorFlag;
    }

    void getUniqueId(char out[4]) override
    {
        log(Op::GetUniqueId);
        // The call is already in the log when this throws. The flag was copied at construction, so
        // a later resetConfig does not clear it.
        if (throwInGetUniqueId)
            throw std::runtime_error("recorder: getUniqueId throws");
        // Exactly four bytes are written, with no terminating zero.
        for (int i = 0; i < 4; ++i)
            out[i] = uniqueId[static_cast<size_t>(i)];
    }

    int getNumParameters() override
    {
        log(Op::GetNumParameters);
        return static_cast<int>(names.size());
    }

    std::string getParameterName(int index) override
    {
        indexed(Op::GetParameterName, index);
        return at(names, index, std::string("?"));
    }

    float getParameter(int index) override
    {
        indexed(Op::GetParameter, index);
        return at(values, index, 0.0f);
    }

    std::string getParameterText(int index) override
    {
        indexed(Op::GetParameterText, index);
        // texts is not padded like values, so with two texts configured index 2 answers "text2".
        return at(texts, index, "text" + std::to_string(index));
    }

    void setParameter(int index, float value) override
    {
        Call call = make(Op::SetParameter);
        call.a = index;
        call.value = value;
        record(std::move(call));
        // Out-of-range calls are logged but not stored. If SetParameter is set to throw, record()
        // leaves first and the old value stays.
        if (index >= 0 && static_cast<size_t>(index) < values.size())
            values[static_cast<size_t>(index)] = value;
    }

private:
    Call make(Op op) const
    {
        Call call;
        call.op = op;
        call.instance = id;
        return call;
    }
    // Logs first and throws second, so a call that fails on request still appears in the log. The
    // thread id is filled in by Control::record.
    void record(Call call)
    {
        const Op op = call.op;
        control().record(std::move(call));
        maybeThrow(op);
    }
    void log(Op op) { record(make(op)); }
    void indexed(Op op, int index)
    {
        Call call = make(op);
        call.a = index;
        record(std::move(call));
    }
    void recordNote(Op op, int channel, int note, int velocity)
    {
        Call call = make(op);
        call.a = channel;
        call.b = note;
        call.c = velocity;
        record(std::move(call));
    }
    template <typename T>
    static T at(const std::vector<T>& list, int index, T fallback)
    {
        // An out-of-range index is logged above so the test sees it; answering from outside the
        // table would be undefined behaviour.
        return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)] : fallback;
    }

    // Borrowed from the framework; the destructor does not delete it.
    VANTORE::IHost* host;
    const int id;
    std::vector<std::string> names, texts;
    std::vector<float> values;
    bool hasEditorFlag = false, isSynthFlag = false, throwInGetUniqueId = false;
    std::array<char, 4> uniqueId{};
    std::string productName;
};

[[maybe_unused]] VANTORE::IPlugin* createPlugin(VANTORE::IHost* host)
{
    auto& c = control();
    int number = 0;
    {
        std::lock_guard<std::mutex> guard(c.lock);
        // Both failing modes leave before the counters change, so they add no live instance and no
        // Construct entry. ThrowsInGetUniqueId takes the default path and acts later, in
        // getUniqueId.
        switch (c.factoryMode) {
        case framework_test::FactoryMode::Throws: throw std::runtime_error("recorder: factory throws");
        case framework_test::FactoryMode::ReturnsNull: return nullptr;
        default: break;
        }
        // Incremented before use, so numbering starts at 1 and 0 stays free to mean "any instance"
        // in callsOf.
        number = ++c.instancesMade;
        ++c.instancesAlive;
    }
    // Runs outside the block above because the constructor takes the control lock.
    auto* plugin = new RecordingPlugin(host, number);
    {
        std::lock_guard<std::mutex> guard(liveLock);
        live()[number] = plugin;
    }
    Call call;
    call.op = Op::Construct;
    call.instance = number;
    // Recorded directly on the block, so throwOn has no effect on Construct. The map entry already
    // exists, so a test that sees this call can use the hooks.
    c.record(std::move(call));
    return plugin;
}

// Null for a number that was never made or is already destroyed. The lock covers the lookup alone,
// so the host is called without it.
VANTORE::IHost* hostOf(int instance)
{
    std::lock_guard<std::mutex> guard(liveLock);
    auto it = live().find(instance);
    return it != live().end() ? it->second->getHost() : nullptr;
}

bool automateHook(int instance, int index, float value)
{
    VANTORE::IHost* host = hostOf(instance);
    if (host == nullptr)
        return false;
    host->automate(index, value);
    return true;
}

bool sendMidiHook(int instance, const uint8_t* data, size_t length)
{
    VANTORE::IHost* host = hostOf(instance);
    if (host == nullptr)
        return false;
    host->sendMidi(data, length);
    return true;
}

// Runs `work` on JUCE's message thread and waits for it. The state is shared so a message that
// runs after the wait gave up touches nothing freed.
template <typename Work>
long runOnMessageThreadAndWait(Work work, int timeoutMs)
{
    // Looks without creating, since a manager made here would hide that the framework had not
    // started one.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return 0;
    struct State {
        std::mutex m;
        std::condition_variable cv;
        long tid = 0;
    };
    auto state = std::make_shared<State>();
    const bool posted = juce::MessageManager::callAsync([state, work] {
        // Runs before tid is set, so a non-zero answer means the work has finished.
        work();
        std::lock_guard<std::mutex> guard(state->m);
        state->tid = framework_test::currentTid();
        state->cv.notify_all();
    });
    if (!posted)
        return 0;
    std::unique_lock<std::mutex> guard(state->m);
    // The predicate covers a message that ran before the wait began. Called on the message thread
    // itself, this blocks the loop that should run the message and times out with 0.
    state->cv.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return state->tid != 0; });
    return state->tid;
}

long runOnMessageThreadHook(int timeoutMs)
{
    return runOnMessageThreadAndWait([] {}, timeoutMs);
}

long automateOnMessageThreadHook(int instance, int index, float value, int timeoutMs)
{
    // Captured by value because the message may run after this function returned. The result of
    // automateHook is dropped, so a thread id says the message ran, not that the instance was
    // found.
    return runOnMessageThreadAndWait([=] { automateHook(instance, index, value); }, timeoutMs);
}

#ifndef KIVO_RECORDER_NO_FACTORY
// Registered when the library is loaded, as every deliverable does.
[[maybe_unused]] const bool registered = VANTORE::registerPluginFactory(createPlugin);
#endif

}  // namespace

// C linkage: exported under this name whatever namespace holds it.
extern "C" __attribute__((visibility("default"))) framework_test::Control* kivoTestControl()
{
    // Repeated calls set the same hooks again and return the same static block, which the caller
    // must not free.
    auto& c = control();
    std::lock_guard<std::mutex> guard(c.lock);
    c.automate = automateHook;
    c.sendMidi = sendMidiHook;
    c.runOnMessageThread = runOnMessageThreadHook;
    c.automateOnMessageThread = automateOnMessageThreadHook;
    return &c;
}

}  // namespace framework_test
