/*
 * Loads VST 2 modules, drives the AEffect they return and logs what they call back.
 * PluginLibrary::instantiate runs the entry point with creatingInstance set, then attach enters
 * the AEffect* in a registry that hostCallback searches; a match goes to the instance's
 * onHostCallback, the rest to the unattributed log. Calls into the plug-in go through the
 * instance's fx pointer, which closeRaw clears, so dispatch then answers 0. Where both locks are
 * needed, registryLock is taken before recordLock. Instances must be closed before their library,
 * because effClose runs code inside the loaded module.
 */
#include "tests/host/TestHost.h"

#include "tests/host/ForkedChildren.h"

#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace host_test {

namespace {

constexpr intptr_t kHostVersion = 2400;

// AEffect* -> instance. Guarded by registryLock; the callback looks up here on every call.
std::mutex registryLock;
// One instance may own several keys: findInstanceLocked adds the pointers passed during creation,
// attach the one returned. The local static is built at first use, so static initialisation order
// does not matter.
std::map<vst2::AEffect*, PluginInstance*>& registry()
{
    static std::map<vst2::AEffect*, PluginInstance*> map;
    return map;
}

// Taken by hostCallback only after registryLock is released, so the two are never held together.
std::mutex unattributedLock;
std::vector<HostCall>& unattributed()
{
    static std::vector<HostCall> calls;
    return calls;
}

// The instance whose entry point is running on this thread: the plug-in may call back before
// it has handed us its AEffect*.
thread_local PluginInstance* creatingInstance = nullptr;

// [registryLock held]
PluginInstance* findInstanceLocked(vst2::AEffect* effect)
{
    auto& map = registry();
    // Asked before creatingInstance, so that a call for an already registered AEffect* reaches its
    // own instance even while another one is being created on this thread.
    auto it = map.find(effect);
    if (it != map.end())
        return it->second;
    if (creatingInstance != nullptr) {
        // Remembering the pointer lets the plug-in's other threads, where creatingInstance is
        // null, be matched before the entry point returns. Null is not stored: as a key it would
        // claim later calls that pass no effect.
        if (effect != nullptr)
            map[effect] = creatingInstance;
        return creatingInstance;
    }
    return nullptr;
}

std::string joinPath(const char* dir, const std::string& name)
{
    return std::string(dir) + "/" + name + ".so";
}

}  // namespace

#ifndef KIVO_PLUGIN_DIR
// Without the compile definition, paths are relative to the working directory:
// deliverablePath("KivoGate") gives ./KivoGate.so.
#define KIVO_PLUGIN_DIR "."
#endif
#ifndef KIVO_TEST_PLUGIN_DIR
#define KIVO_TEST_PLUGIN_DIR "."
#endif

std::string deliverablePath(const std::string& name)
{
    return joinPath(KIVO_PLUGIN_DIR, name);
}
std::string testPluginPath(const std::string& name)
{
    return joinPath(KIVO_TEST_PLUGIN_DIR, name);
}

// --- events -----------------------------------------------------------------------------------

vst2::VstMidiEvent midiEvent(int32_t deltaFrames, uint8_t b0, uint8_t b1, uint8_t b2)
{
    vst2::VstMidiEvent e{};
    e.type = vst2::kVstMidiType;
    e.byteSize = sizeof(vst2::VstMidiEvent);
    e.deltaFrames = deltaFrames;
    e.midiData[0] = static_cast<char>(b0);
    e.midiData[1] = static_cast<char>(b1);
    e.midiData[2] = static_cast<char>(b2);
    return e;
}

vst2::VstMidiEvent noteOn(int32_t deltaFrames, int channel, int note, int velocity)
{
    // The status byte is the message type in the high four bits and the channel in the low four:
    // channel 2 gives 0x92, channel 16 wraps to 0x90. The data bytes are narrowed to 8 bits, not
    // masked to 7, so a note of 200 goes out as 0xC8.
    return midiEvent(deltaFrames, static_cast<uint8_t>(0x90 | (channel & 15)), static_cast<uint8_t>(note),
                     static_cast<uint8_t>(velocity));
}

vst2::VstMidiEvent noteOff(int32_t deltaFrames, int channel, int note, int velocity)
{
    return midiEvent(deltaFrames, static_cast<uint8_t>(0x80 | (channel & 15)), static_cast<uint8_t>(note),
                     static_cast<uint8_t>(velocity));
}

vst2::VstMidiEvent pitchBend(int32_t deltaFrames, int channel, int lsb, int msb)
{
    // To send a 14-bit value v, pass v & 127 as lsb and v >> 7 as msb: 10000 is lsb 16, msb 78.
    return midiEvent(deltaFrames, static_cast<uint8_t>(0xE0 | (channel & 15)), static_cast<uint8_t>(lsb),
                     static_cast<uint8_t>(msb));
}

vst2::VstMidiEvent controller(int32_t deltaFrames, int channel, int number, int value)
{
    return midiEvent(deltaFrames, static_cast<uint8_t>(0xB0 | (channel & 15)), static_cast<uint8_t>(number),
                     static_cast<uint8_t>(value));
}

EventList::EventList(std::vector<vst2::VstMidiEvent> events)
{
    for (const auto& e : events)
        add(e);
}

void EventList::add(const vst2::VstMidiEvent& event)
{
    // The event must fit the 32-byte slot; bytes beyond its size stay zero.
    std::array<unsigned char, 32> slot{};
    std::memcpy(slot.data(), &event, sizeof(event));
    slots.push_back(slot);
}

void EventList::addRaw(const vst2::VstEvent& event)
{
    std::array<unsigned char, 32> slot{};
    std::memcpy(slot.data(), &event, sizeof(event));
    slots.push_back(slot);
}

vst2::VstEvents* EventList::get()
{
    const size_t count = slots.size();
    // Room for at least two pointers, even with no event or one; unused ones stay null from the
    // zero fill. Three events take 24 bytes after the header where pointers are 8 bytes.
    const size_t bytes = offsetof(vst2::VstEvents, events) + sizeof(vst2::VstEvent*) * (count < 2 ? 2 : count);
    listBytes.assign(bytes, 0);
    auto* list = reinterpret_cast<vst2::VstEvents*>(listBytes.data());
    list->numEvents = static_cast<int32_t>(count);
    list->reserved = 0;
    auto** pointers = reinterpret_cast<vst2::VstEvent**>(listBytes.data() + offsetof(vst2::VstEvents, events));
    // The pointers lead into slots, whose storage may move when an event is added, so get() has to
    // be called again after every add.
    for (size_t i = 0; i < count; ++i)
        pointers[i] = reinterpret_cast<vst2::VstEvent*>(slots[i].data());
    return list;
}

std::string TextAnswer::text() const
{
    size_t n = 0;
    // The bound is tested first: if the plug-in filled all 64 bytes without a NUL, the text is 64
    // characters long and nothing past the array is read.
    while (n < bytes.size() && bytes[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(bytes.data()), n);
}

// --- host callback ----------------------------------------------------------------------------

intptr_t hostCallback(vst2::AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    {
        // Held across the call so an instance closed on another thread cannot vanish while a
        // plug-in thread (message thread, MIDI thread) is calling back into it. No plug-in code
        // ever runs under this lock.
        std::lock_guard<std::mutex> lock(registryLock);
        // onHostCallback runs under registryLock, which is not recursive, so it must not reach
        // attach, detach or hostCallback: that would deadlock.
        if (PluginInstance* instance = findInstanceLocked(effect))
            return instance->onHostCallback(effect, opcode, index, value, ptr, opt);
    }
    {
        std::lock_guard<std::mutex> lock(unattributedLock);
        unattributed().push_back(HostCall{opcode, index, value, ptr, opt, std::this_thread::get_id(), effect});
    }
    // The version is answered without an instance too, so a plug-in thread that asks during
    // creation gets the same number as a matched call.
    if (opcode == 1)
        return kHostVersion;
    return 0;
}

std::vector<HostCall> unattributedCalls()
{
    std::lock_guard<std::mutex> lock(unattributedLock);
    return unattributed();
}

void clearUnattributedCalls()
{
    std::lock_guard<std::mutex> lock(unattributedLock);
    unattributed().clear();
}

intptr_t PluginInstance::onHostCallback(vst2::AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                        float opt)
{
    std::lock_guard<std::mutex> lock(recordLock);
    // Every opcode lands in this log, also those with a log of their own. Only the address in ptr
    // is kept, and its target may be gone after the callback, which is why process-events copies
    // its events below.
    if (recording)
        calls.push_back(HostCall{opcode, index, value, ptr, opt, std::this_thread::get_id(), effect});
    switch (opcode) {
    case vst2::audioMasterAutomate:
        if (recording)
            automations.push_back(AutomateCall{index, opt, std::this_thread::get_id()});
        return 0;
    case 1:  // audioMasterVersion
        return kHostVersion;
    // Counted even with recording off, unlike the entries in the logs.
    case vst2::audioMasterWantMidi: ++wantMidi; return 1;
    case vst2::audioMasterGetTime:
        if (recording)
            timeCalls.push_back(TimeInfoCall{index, value, !giveTimeInfo});
        if (!giveTimeInfo)
            return 0;
        // Copied at each request, because adoptSetUp changes only the sampleRate member.
        timeInfo.sampleRate = sampleRate;
        // The address of the member itself: it lasts as long as the instance, and a plug-in that
        // keeps it sees later changes by setTempo and process.
        return reinterpret_cast<intptr_t>(&timeInfo);
    case vst2::audioMasterProcessEvents: {
        if (!recording)
            return 1;
        ProcessEventsCall call;
        if (auto* list = static_cast<const vst2::VstEvents*>(ptr)) {
            call.numEvents = list->numEvents;
            // The array is variable in length, so it is indexed from its offset and not through
            // its declared size.
            auto* const* pointers = reinterpret_cast<vst2::VstEvent* const*>(
                reinterpret_cast<const unsigned char*>(list) + offsetof(vst2::VstEvents, events));
            for (int32_t i = 0; i < list->numEvents; ++i) {
                // A null pointer in the list becomes an all-zero event, so that later events keep
                // their position.
                vst2::VstMidiEvent copy{};
                if (pointers[i] != nullptr)
                    std::memcpy(&copy, pointers[i], sizeof(copy));
                call.events.push_back(copy);
            }
        }
        // A call with a null list is logged as well, with numEvents 0.
        eventCalls.push_back(std::move(call));
        return 1;
    }
    case 16:  // audioMasterGetSampleRate
        // The answer is an integer, so a fraction is cut: 22050.5 is answered as 22050.
        return static_cast<intptr_t>(sampleRate);
    case 17:  // audioMasterGetBlockSize
        return blockSize;
    default: return 0;
    }
}

// --- instance ---------------------------------------------------------------------------------

void PluginInstance::attach(vst2::AEffect* effect)
{
    std::lock_guard<std::mutex> lock(registryLock);
    fx = effect;
    // Assignment, not insert, so that an entry left under the same address is replaced by this
    // instance.
    registry()[effect] = this;
}

void PluginInstance::detach()
{
    std::lock_guard<std::mutex> lock(registryLock);
    auto& map = registry();
    // Searches by instance and not by fx, since creation may have registered other pointers, or
    // registered one before the entry point answered null. Any entry left behind would point to a
    // destroyed object.
    for (auto it = map.begin(); it != map.end();) {
        if (it->second == this)
            it = map.erase(it);
        else
            ++it;
    }
    fx = nullptr;
}

PluginInstance::~PluginInstance()
{
    // Sends effClose without suspending first; a test that wants effMainsChanged(0) has to call
    // close() itself. After an earlier close, both lines find nothing to do.
    closeRaw();
    detach();
}

void PluginInstance::adoptSetUp(float rate, int block)
{
    sampleRate = rate;
    blockSize = block;
    ensureBuffers(block);
    started = true;
}

void PluginInstance::startLikeHost(float rate, int block)
{
    // Comes before effOpen, so that a plug-in asking for rate or block size while it opens gets
    // the new values and not the defaults.
    adoptSetUp(rate, block);
    dispatch(vst2::effOpen);
    // The rate travels in opt, the block size in value.
    dispatch(vst2::effSetSampleRate, 0, 0, nullptr, rate);
    dispatch(vst2::effSetBlockSize, 0, block);
    dispatch(vst2::effMainsChanged, 0, 1);
}

void PluginInstance::close()
{
    if (fx == nullptr)
        return;
    // An instance that was never set up through adoptSetUp gets effClose alone.
    if (started)
        dispatch(vst2::effMainsChanged, 0, 0);
    closeRaw();
}

intptr_t PluginInstance::closeRaw()
{
    if (fx == nullptr)
        return 0;
    // The instance stays registered until effClose returns, so callbacks made during it are still
    // credited here. registryLock is not held: callbacks need it, and a plug-in waiting for a
    // thread that is calling back would never finish.
    const intptr_t answer = fx->dispatcher(fx, vst2::effClose, 0, 0, nullptr, 0.0f);
    detach();
    started = false;
    return answer;
}

intptr_t PluginInstance::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    if (fx == nullptr)
        return 0;
    // An effClose sent by hand must also clear fx and the registry, so it takes the same path; its
    // other arguments are dropped.
    if (opcode == vst2::effClose)
        return closeRaw();
    return fx->dispatcher(fx, opcode, index, value, ptr, opt);
}

TextAnswer PluginInstance::text(int32_t opcode, int32_t index, uint8_t fill)
{
    TextAnswer answer;
    // Bytes that still hold the pattern afterwards show where the plug-in did not write. On a
    // closed instance the whole buffer keeps it, with answer 0.
    answer.bytes.fill(fill);
    answer.answer = dispatch(opcode, index, 0, answer.bytes.data());
    return answer;
}

intptr_t PluginInstance::canDo(const std::string& what)
{
    // A copy, because ptr is not const and the plug-in gets writable memory.
    std::vector<char> buffer(what.begin(), what.end());
    buffer.push_back('\0');
    return dispatch(vst2::effCanDo, 0, 0, buffer.data());
}

float PluginInstance::getParameter(int32_t index)
{
    return fx ? fx->getParameter(fx, index) : 0.0f;
}

void PluginInstance::setParameter(int32_t index, float value)
{
    if (fx)
        fx->setParameter(fx, index, value);
}

// data must not be null. *data is cleared first, so that null afterwards means nothing was stored,
// also when the instance is closed.
intptr_t PluginInstance::getChunkRaw(void** data, int32_t index)
{
    *data = nullptr;
    return dispatch(vst2::effGetChunk, index, 0, data);
}

std::vector<uint8_t> PluginInstance::getChunk(int32_t index)
{
    void* data = nullptr;
    const intptr_t size = getChunkRaw(&data, index);
    if (size <= 0 || data == nullptr)
        return {};
    // Copied at once, because the memory belongs to the plug-in, which may reuse or free it later.
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

intptr_t PluginInstance::setChunk(const std::vector<uint8_t>& bytes, int32_t index, size_t zeroPadding)
{
    std::vector<uint8_t> copy = bytes;
    // Ten bytes with zeroPadding 1 make a buffer of eleven, but the size passed on is ten. Empty
    // input is sent as a null pointer and size 0, whatever the padding.
    copy.resize(bytes.size() + zeroPadding, 0);
    return setChunkRaw(bytes.empty() ? nullptr : copy.data(), static_cast<intptr_t>(bytes.size()), index);
}

intptr_t PluginInstance::setChunkRaw(void* data, intptr_t size, int32_t index)
{
    return dispatch(vst2::effSetChunk, index, size, data);
}

intptr_t PluginInstance::sendEvents(EventList& list)
{
    return dispatch(vst2::effProcessEvents, 0, 0, list.get());
}

intptr_t PluginInstance::sendEvents(const std::vector<vst2::VstMidiEvent>& events)
{
    // Lives until the call returns; the event pointers are not valid after that.
    EventList list(events);
    return sendEvents(list);
}

void PluginInstance::ensureBuffers(int frames)
{
    // At least one frame, so that the channel pointers are not null when frames is 0 or negative.
    const size_t n = frames > 0 ? static_cast<size_t>(frames) : 1;
    size_t channels = 2;
    if (fx != nullptr) {
        // Negative counts are raised to 0 before the cast, which would otherwise make them huge.
        // Inputs and outputs share the larger count: 4 in and 2 out give 4 buffers each.
        channels = std::max(channels, static_cast<size_t>(std::max(0, fx->numInputs)));
        channels = std::max(channels, static_cast<size_t>(std::max(0, fx->numOutputs)));
    }
    if (in.size() < channels) {
        in.resize(channels);
        out.resize(channels);
        inPtr.resize(channels);
        outPtr.resize(channels);
    }
    for (size_t c = 0; c < in.size(); ++c) {
        if (in[c].size() < n)
            in[c].resize(n, 0.0f);
        if (out[c].size() < n)
            out[c].resize(n, 0.0f);
        // Renewed on every call, since a resize may have moved the samples. Buffers never shrink
        // here.
        inPtr[c] = in[c].data();
        outPtr[c] = out[c].data();
    }
}

void PluginInstance::fillInput(float value)
{
    // Only makes sure that there is something to fill; the fill covers each channel's full length.
    ensureBuffers(1);
    for (auto& channel : in)
        std::fill(channel.begin(), channel.end(), value);
}

void PluginInstance::fillOutput(float value)
{
    ensureBuffers(1);
    for (auto& channel : out)
        std::fill(channel.begin(), channel.end(), value);
}

void PluginInstance::process(int frames)
{
    ensureBuffers(frames);
    if (fx && fx->processReplacing)
        fx->processReplacing(fx, inPtr.data(), outPtr.data(), frames);
    // Advanced after the call, so during a block samplePos is the position of its first frame: 0,
    // then 512 with blocks of 512.
    if (frames > 0) {
        std::lock_guard<std::mutex> lock(recordLock);
        timeInfo.samplePos += frames;
    }
}

void PluginInstance::processAccumulating(int frames)
{
    ensureBuffers(frames);
    // By VST convention this entry adds to the output, so what the buffers held before stays in
    // the result. samplePos does not move.
    if (fx && fx->process)
        fx->process(fx, inPtr.data(), outPtr.data(), frames);
}

std::array<std::vector<float>, 2> PluginInstance::processFrames(int total, int block,
                                                                const std::array<std::vector<float>, 2>* source)
{
    std::array<std::vector<float>, 2> result;
    // A block of 0 would never advance the loop below.
    if (block <= 0 || total <= 0)
        return result;
    ensureBuffers(block);
    result[0].reserve(static_cast<size_t>(total));
    result[1].reserve(static_cast<size_t>(total));
    for (int pos = 0; pos < total; pos += block) {
        // 1000 frames in blocks of 512 are processed as 512 and 488.
        const int n = std::min(block, total - pos);
        for (size_t c = 0; c < in.size(); ++c) {
            for (int i = 0; i < n; ++i)
                in[c][static_cast<size_t>(i)] = source ? (*source)[c & 1][static_cast<size_t>(pos + i)] : 0.0f;
        }
        process(n);
        // Only the first n frames are taken. The output is not cleared between blocks, so a
        // channel the plug-in leaves unwritten repeats older samples.
        for (size_t c = 0; c < 2; ++c)
            result[c].insert(result[c].end(), out[c].begin(), out[c].begin() + n);
    }
    return result;
}

void PluginInstance::setTempo(double bpm)
{
    std::lock_guard<std::mutex> lock(recordLock);
    // Also undoes an earlier setNoTimeInfo. Until the first setTempo, get-time answers a record
    // without the tempo flag.
    giveTimeInfo = true;
    timeInfo.tempo = bpm;
    timeInfo.flags |= static_cast<int32_t>(vst2::kVstTempoValid);
    timeInfo.timeSigNumerator = 4;
    timeInfo.timeSigDenominator = 4;
}

void PluginInstance::setNoTimeInfo()
{
    std::lock_guard<std::mutex> lock(recordLock);
    giveTimeInfo = false;
}

std::vector<HostCall> PluginInstance::hostCalls() const
{
    // The copy is made before the lock is released, so a test can walk it while plug-in threads go
    // on recording.
    std::lock_guard<std::mutex> lock(recordLock);
    return calls;
}

std::vector<AutomateCall> PluginInstance::automateCalls() const
{
    std::lock_guard<std::mutex> lock(recordLock);
    return automations;
}

std::vector<TimeInfoCall> PluginInstance::timeInfoCalls() const
{
    std::lock_guard<std::mutex> lock(recordLock);
    return timeCalls;
}

std::vector<ProcessEventsCall> PluginInstance::processEventsCalls() const
{
    std::lock_guard<std::mutex> lock(recordLock);
    return eventCalls;
}

int PluginInstance::wantMidiCalls() const
{
    std::lock_guard<std::mutex> lock(recordLock);
    return wantMidi;
}

int PluginInstance::hostCallCount(int32_t opcode) const
{
    std::lock_guard<std::mutex> lock(recordLock);
    int n = 0;
    // Counts logged calls only: those made with recording off or before clearRecords are not
    // included.
    for (const auto& c : calls)
        n += c.opcode == opcode ? 1 : 0;
    return n;
}

void PluginInstance::setRecording(bool on)
{
    std::lock_guard<std::mutex> lock(recordLock);
    recording = on;
}

void PluginInstance::clearRecords()
{
    // Only the records go; tempo, sample position and the recording switch stay as they are.
    std::lock_guard<std::mutex> lock(recordLock);
    calls.clear();
    automations.clear();
    timeCalls.clear();
    eventCalls.clear();
    wantMidi = 0;
}

// --- library ----------------------------------------------------------------------------------

std::unique_ptr<PluginLibrary> PluginLibrary::open(const std::string& path, std::string* error)
{
    makeForkedChildrenDieWithTheirParent();
    // RTLD_NOW makes an unresolved function fail here and not at its first call; RTLD_LOCAL keeps
    // the module's symbols from resolving those of modules loaded later.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        if (error) {
            const char* text = dlerror();
            *error = text ? text : "dlopen failed";
        }
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot be used.
    std::unique_ptr<PluginLibrary> lib(new PluginLibrary());
    lib->handle = handle;
    lib->libPath = path;
    lib->vstMain = reinterpret_cast<EntryProc>(dlsym(handle, "VSTPluginMain"));
    lib->legacyMain = reinterpret_cast<EntryProc>(dlsym(handle, "main"));
    if (lib->vstMain == nullptr && lib->legacyMain == nullptr) {
        if (error)
            *error = "neither VSTPluginMain nor main is exported by " + path;
        return nullptr;  // the destructor closes the handle
    }
    return lib;
}

PluginLibrary::~PluginLibrary()
{
    close();
}

int PluginLibrary::close()
{
    if (handle == nullptr)
        return 0;
    const int result = dlclose(handle);
    handle = nullptr;
    // Both point into the module, so they are cleared with the handle; instantiate then answers
    // null.
    vstMain = legacyMain = nullptr;
    return result;
}

void* PluginLibrary::symbol(const char* name) const
{
    return handle ? dlsym(handle, name) : nullptr;
}

const char* PluginLibrary::preferredEntryName() const
{
    return vstMain ? "VSTPluginMain" : "main";
}

std::unique_ptr<PluginInstance> PluginLibrary::instantiate(Entry entry)
{
    EntryProc proc = nullptr;
    // Only Preferred falls back to the other entry; a named one that is absent gives null.
    switch (entry) {
    case Entry::Preferred: proc = vstMain ? vstMain : legacyMain; break;
    case Entry::VSTPluginMain: proc = vstMain; break;
    case Entry::Main: proc = legacyMain; break;
    }
    if (proc == nullptr)
        return nullptr;
    std::unique_ptr<PluginInstance> instance(new PluginInstance());
    // Saved and restored, so that an entry point which itself instantiates through this host on
    // the same thread does not lose its own attribution.
    PluginInstance* const previous = creatingInstance;
    creatingInstance = instance.get();
    vst2::AEffect* effect = nullptr;
    try {
        effect = proc(&hostCallback);
    } catch (...) {
        effect = nullptr;  // a plug-in must never throw into its host; treat it as no instance
    }
    // Reached after an exception too. Left set, it would credit later unmatched calls on this
    // thread to an instance that may be gone.
    creatingInstance = previous;
    if (effect == nullptr) {
        instance->detach();
        return nullptr;
    }
    instance->attach(effect);
    // Has to follow attach, because the channel count is read through fx.
    instance->ensureBuffers(instance->blockSize);
    return instance;
}

std::vector<std::string> modulesIn(const std::string& dir)
{
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            // Takes names that end in .so with something before it: a.so counts, a.so.1 does not.
            if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0)
                out.push_back(dir + "/" + name);
        }
        closedir(d);
    }
    // readdir gives no fixed order.
    std::sort(out.begin(), out.end());
    return out;
}

// --- /proc helpers ----------------------------------------------------------------------------

std::vector<int> processThreadIds()
{
    std::vector<int> ids;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) {
            // Skips the "." and ".." entries.
            if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9')
                ids.push_back(std::atoi(entry->d_name));
        }
        closedir(dir);
    }
    return ids;
}

bool waitUntilThreadGone(int tid, int timeoutMs)
{
    const std::string path = "/proc/self/task/" + std::to_string(tid);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Looked up before the clock is read, so even a timeout of 0 gets one look.
    while (access(path.c_str(), F_OK) == 0) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::vector<int> threadsLeftSince(const std::vector<int>& baseline, int timeoutMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::vector<int> added;
        for (int tid : processThreadIds())
            if (std::find(baseline.begin(), baseline.end(), tid) == baseline.end())
                added.push_back(tid);
        // The list is built anew each round, so threads started during the wait count too. With
        // baseline {100, 101} and 105 still listed at the timeout, the answer is {105}.
        if (added.empty() || std::chrono::steady_clock::now() > until)
            return added;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string describeThreads(const std::vector<int>& tids)
{
    std::string out;
    for (int tid : tids) {
        std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/comm");
        // If the thread has ended meanwhile the name stays empty, as in "105 ()".
        std::string name;
        std::getline(file, name);
        out += (out.empty() ? "" : ", ") + std::to_string(tid) + " (" + name + ")";
    }
    return out;
}

void settleRuntimeThreads()
{
    std::atomic<int> tid{0};
    // The kernel's thread id is needed, since /proc lists that and not std::thread::id; join makes
    // sure it has been stored.
    std::thread([&tid] { tid = static_cast<int>(gettid()); }).join();
    waitUntilThreadGone(tid.load());
}

long long threadCpuTicks(int tid)
{
    std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    if (!std::getline(file, line))
        return -1;
    // The command name is in parentheses and may hold spaces: parse after the last ')'.
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    // Skips the parenthesis and the space after it: "12 (a b) S 1" leaves "S 1", so the first
    // field read is the state.
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    // Fields after the name: state(3) ... utime is field 14, stime 15 (1-based over the line).
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::atoll(field.c_str());
        if (i == 15)
            stime = std::atoll(field.c_str());
    }
    return utime + stime;
}

long long threadCpuNanoseconds(int tid)
{
    std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    long long runtime = -1;
    // Answers -1 outright, because a failed conversion may have set runtime to 0.
    if (!(file >> runtime))
        return -1;
    return runtime;
}

}  // namespace host_test
