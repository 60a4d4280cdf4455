#include "framework/PluginWrapper.h"

#include <cmath>
#include <cstring>

#include "framework/FrameworkGlobals.h"
#include "framework/SharedMessageThread.h"

namespace VANTORE {

namespace {

constexpr double kDefaultTempo = 145.0;  // when the host gives no time information

// The record's callbacks: find the wrapper and forward. This is the one place where nothing may
// pass into the host: every exception stops here.
intptr_t dispatcherCallback(vst2::AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    try {
        if (auto* wrapper = PluginWrapper::fromEffect(effect))
            return wrapper->dispatch(opcode, index, value, ptr, opt);
    } catch (...) {
    }
    return 0;
}

// A throw from the plug-in ends the block early: stretches already rendered stay in the output,
// the rest keeps what the host's buffers held.
void processReplacingCallback(vst2::AEffect* effect, float** inputs, float** outputs, int32_t frames)
{
    try {
        if (auto* wrapper = PluginWrapper::fromEffect(effect))
            wrapper->processBlock(inputs, outputs, frames);
    } catch (...) {
    }
}

// The old accumulating entry behaves exactly as processReplacing: the output is replaced.
void processCallback(vst2::AEffect* effect, float** inputs, float** outputs, int32_t frames)
{
    processReplacingCallback(effect, inputs, outputs, frames);
}

void setParameterCallback(vst2::AEffect* effect, int32_t index, float value)
{
    try {
        if (auto* wrapper = PluginWrapper::fromEffect(effect))
            wrapper->setParameter(index, value);
    } catch (...) {
    }
}

float getParameterCallback(vst2::AEffect* effect, int32_t index)
{
    try {
        if (auto* wrapper = PluginWrapper::fromEffect(effect))
            return wrapper->getParameter(index);
    } catch (...) {
    }
    return 0.0f;
}

// Little-endian value of a normalised parameter times 2^32 (ParameterChunk).
uint32_t encodeParameter(float x)
{
    // NaN needs its own test because it fails every comparison and would otherwise reach the
    // integer cast, which is undefined for it. It is stored as full scale, like 1.0 and above.
    if (std::isnan(x) || x >= 1.0f)
        return 0xFFFFFFFFu;
    if (x <= 0.0f)
        return 0;
    const float scaled = x * 4294967296.0f;  // exact: only the exponent moves
    if (scaled >= 4294967295.0f)
        return 0xFFFFFFFFu;
    // For example 0.5 gives 2147483648 (0x80000000). The largest float below 1 gives 4294967040,
    // which still fits in 32 bits.
    return static_cast<uint32_t>(scaled);
}

}  // namespace

// The plug-in pointer stays null until initEffect, and dispatch, processBlock and parameter access
// use it unchecked, so none of them may run before that.
PluginWrapper::PluginWrapper(vst2::audioMasterCallback hostCallback) : host(hostCallback)
{
    pendingEvents.reserve(kReservedEvents);
}

PluginWrapper::~PluginWrapper()
{
    // An editor component never outlives its plug-in.
    if (editor != nullptr)
        closeEditor();
    // The plug-in goes while host and the record are still intact, so it can still use its IHost
    // from its own destructor. Null, after a failed creation, is harmless.
    delete plugin;
    plugin = nullptr;

    // When creation fails, createEffectInstance destroys the wrapper while already holding this
    // lock. That works because juce::CriticalSection is re-entrant.
    const juce::ScopedLock lock(messageThreadLock);
    // A wrapper whose making failed was never live; it must not stop the message thread that
    // later instances will use.
    if (liveWrappers.erase(this) > 0 && liveWrappers.empty() && messageThreadInstance != nullptr) {
        SharedMessageThread* thread = messageThreadInstance;
        // The lock stays held through the delete, so an instance being created at the same time
        // waits until the old thread is gone, then finds a null pointer and starts a new one.
        messageThreadInstance = nullptr;
        delete thread;
    }
}

PluginWrapper* PluginWrapper::fromEffect(vst2::AEffect* effect)
{
    // `object` is the plug-in's field; `user`, resvd1 and resvd2 are the host's to write at any
    // time (MusE keeps its own pointer in `user` from before effOpen on).
    return effect != nullptr ? static_cast<PluginWrapper*>(effect->object) : nullptr;
}

void PluginWrapper::initEffect(IPlugin* newPlugin)
{
    plugin = newPlugin;
    std::memset(&effect, 0, sizeof(effect));
    effect.magic = vst2::kEffectMagic;
    effect.dispatcher = dispatcherCallback;
    effect.process = processCallback;
    effect.setParameter = setParameterCallback;
    effect.getParameter = getParameterCallback;
    effect.processReplacing = processReplacingCallback;
    effect.numPrograms = 1;
    effect.numInputs = 2;
    effect.numOutputs = 2;
    effect.flags = vst2::effFlagsCanReplacing | vst2::effFlagsProgramChunks;

    effect.numParams = plugin->getNumParameters();
    char id[4] = {0, 0, 0, 0};
    plugin->getUniqueId(id);
    std::memcpy(&effect.uniqueID, id, sizeof(id));
    if (plugin->hasEditor())
        effect.flags |= vst2::effFlagsHasEditor;
    if (plugin->isSynth())
        effect.flags |= vst2::effFlagsIsSynth;

    effect.object = this;
    // Also in `user`, where older hosts may look for it; nothing of ours reads it back.
    effect.user = this;
    effect.ioRatio = 1.0f;
    editor = nullptr;
    liveWrappers.insert(this);  // the caller holds messageThreadLock
}

intptr_t PluginWrapper::callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    return host != nullptr ? host(&effect, opcode, index, value, ptr, opt) : 0;
}

void PluginWrapper::automate(int index, float value)
{
    callHost(vst2::audioMasterAutomate, index, 0, nullptr, value);
}

void PluginWrapper::sendMidi(const uint8_t* data, size_t length)
{
    // Zero initialisation sets deltaFrames to 0, the start of the block. The event and the list
    // are locals, so their addresses are valid only until callHost returns.
    vst2::VstMidiEvent event{};
    event.type = vst2::kVstMidiType;
    event.byteSize = 24;
    if (data != nullptr)
        std::memcpy(event.midiData, data, std::min<size_t>(length, 4));
    vst2::VstEvents list{};
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<vst2::VstEvent*>(&event);
    callHost(vst2::audioMasterProcessEvents, 0, 0, &list, 0.0f);
}

intptr_t PluginWrapper::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    const auto validIndex = [this](int32_t i) { return i >= 0 && i < plugin->getNumParameters(); };
    // Text answers need a buffer; a careless host's null pointer gets 0 and no write.
    const auto writeText = [ptr](const std::string& text) -> intptr_t {
        if (ptr == nullptr)
            return 0;
        copyTextToHost(text, ptr);
        return 1;
    };

    switch (opcode) {
    case vst2::effOpen: callHost(vst2::audioMasterWantMidi, 0, 1, nullptr, 0.0f); return 0;
    case vst2::effClose: delete this; return 1;
    case vst2::effGetProgramName: return writeText("- Init -");
    case vst2::effGetParamLabel: return writeText("unit");
    case vst2::effGetParamDisplay:
        return writeText(validIndex(index) ? plugin->getParameterText(index) : std::string());
    case vst2::effGetParamName: return writeText(validIndex(index) ? plugin->getParameterName(index) : std::string());
    case vst2::effSetSampleRate: plugin->setSampleRate(opt); return 1;
    case vst2::effEditGetRect: return getEditorRect(static_cast<vst2::ERect**>(ptr));
    case vst2::effEditOpen: openEditor(ptr); return 1;
    case vst2::effEditClose: closeEditor(); return 1;
    case vst2::effGetChunk: {
        if (ptr == nullptr)
            return 0;
        buildChunk();
        *static_cast<void**>(ptr) = chunk.data();
        return static_cast<intptr_t>(chunk.size());
    }
    case vst2::effSetChunk: {
        if (value < 0 || (value > 0 && ptr == nullptr))
            return 0;
        // The host may hand back the very buffer opcode 23 gave it: copy before replacing.
        const auto* bytes = static_cast<const uint8_t*>(ptr);
        std::vector<uint8_t> received(bytes, bytes + value);
        chunk.swap(received);
        restoreChunk();
        return 1;
    }
    case vst2::effProcessEvents: queueEvents(static_cast<const vst2::VstEvents*>(ptr)); return 1;
    case vst2::effCanBeAutomated: return 1;
    case vst2::effGetEffectName:
    case vst2::effGetProductString: return writeText(plugin->getProductName());
    case vst2::effCanDo: {
        if (ptr == nullptr)
            return 0;
        const char* text = static_cast<const char*>(ptr);
        // No plug-in sends MIDI to the host, and hosts believe a claim to: some then hand the
        // next plug-in in the chain what this one sent (nothing) instead of the track's notes.
        return std::strcmp(text, "receiveVstMidiEvent") == 0 ? 1 : 0;
    }
    case vst2::effGetNumMidiInputChannels: return 16;
    case vst2::effGetNumMidiOutputChannels: return 0;
    case vst2::effPrivateSetTempo: plugin->setTempo(opt); return 1;
    default: return 0;
    }
}

void PluginWrapper::setParameter(int32_t index, float value)
{
    if (index >= 0 && index < plugin->getNumParameters())
        plugin->setParameter(index, value);
}

float PluginWrapper::getParameter(int32_t index)
{
    if (index >= 0 && index < plugin->getNumParameters())
        return plugin->getParameter(index);
    return 0.0f;
}

// lastTempo starts at 0, so a host without time information causes one setTempo(145) in the first
// block and none after that while nothing changes.
void PluginWrapper::updateTempo()
{
    const intptr_t answer = callHost(vst2::audioMasterGetTime, 0, vst2::kVstTempoValid, nullptr, 0.0f);
    const auto* timeInfo = reinterpret_cast<const vst2::VstTimeInfo*>(answer);
    const double tempo = timeInfo != nullptr ? timeInfo->tempo : kDefaultTempo;
    // A NaN on either side counts as no change.
    if (!std::isnan(tempo) && !std::isnan(lastTempo) && tempo != lastTempo) {
        plugin->setTempo(static_cast<float>(tempo));
        // Stored only after setTempo returns, so if the plug-in throws, the same tempo is offered
        // again in the next block.
        lastTempo = tempo;
    }
}

void PluginWrapper::processBlock(float** inputs, float** outputs, int sampleFrames)
{
    // The queue is emptied on every way out but one, also when a plug-in call throws: a stale
    // queue would replay its notes in every later block and grow while a plug-in keeps failing.
    // The one exception is a block of no frames, which hosts send to hand over events or
    // parameter changes: a note-off thrown away there would leave its note sounding.
    struct QueueClearer {
        PluginWrapper& wrapper;
        bool keep = false;
        ~QueueClearer()
        {
            if (keep)
                return;
            wrapper.pendingEvents.clear();  // keeps the storage
            wrapper.keptEvents = 0;
        }
    } clearer{*this};
    updateTempo();
    if (sampleFrames <= 0) {
        keptEvents = pendingEvents.size();
        clearer.keep = true;
        return;
    }
    if (inputs == nullptr || outputs == nullptr) {
        // Time passed but there is nothing to render into: the notes still count, or a
        // note-off handed over for this block would be lost.
        for (size_t i = 0; i < pendingEvents.size(); ++i)
            dispatchMidiEvent(pendingEvents[i]);
        return;
    }
    float* in0 = inputs[0];
    float* in1 = inputs[1];
    float* out0 = outputs[0];
    float* out1 = outputs[1];
    const long frames = sampleFrames;
    size_t i = 0;
    // Their deltaFrames counted in a block that had no samples: due before this one's first.
    for (; i < keptEvents; ++i)
        dispatchMidiEvent(pendingEvents[i]);
    long pos = 0;
    while (pos < frames) {
        const vst2::VstMidiEvent* event = nullptr;
        long next = frames;
        if (i < pendingEvents.size()) {
            event = &pendingEvents[i++];
            next = std::min<long>(event->deltaFrames, frames);
        }
        if (next > pos) {
            float* ins[2] = {in0 + pos, in1 + pos};
            float* outs[2] = {out0 + pos, out1 + pos};
            plugin->process(ins, outs, next - pos);
            pos = next;
        }
        if (event != nullptr)
            dispatchMidiEvent(*event);
    }
    // Whatever is left lies at or beyond the end: after the last sample, none dropped (a
    // note-on at 600 and its note-off at 601 in a 512-frame block must both arrive).
    for (; i < pendingEvents.size(); ++i)
        dispatchMidiEvent(pendingEvents[i]);
}

void PluginWrapper::dispatchMidiEvent(const vst2::VstMidiEvent& event)
{
    const auto b0 = static_cast<uint8_t>(event.midiData[0]);
    const auto b1 = static_cast<uint8_t>(event.midiData[1]);
    const auto b2 = static_cast<uint8_t>(event.midiData[2]);
    const int kind = (b0 >> 4) & 7;  // bit 7 is not tested
    const int channel = b0 & 0x0F;
    const int d1 = b1 & 0x7F;
    const int d2 = b2 & 0x7F;
    switch (kind) {
    case 1:
        if (d2 > 0)
            plugin->noteOn(channel, d1, d2);
        else
            plugin->noteOff(channel, d1, 0);
        break;
    case 0: plugin->noteOff(channel, d1, d2); break;
    case 6: {
        const int bend = (d2 << 7) + d1;
        plugin->pitchBend(channel, d1, static_cast<float>(bend - 8192) / 8192.0f);
        break;
    }
    default: break;  // pressure, controllers, program changes and system messages are dropped
    }
}

void PluginWrapper::queueEvents(const vst2::VstEvents* events)
{
    if (events == nullptr)
        return;
    // The list is variable length but declared with two entries: index through a plain pointer,
    // since indexing the declared array past its second entry is undefined behaviour.
    const vst2::VstEvent* const* list = events->events;
    for (int32_t n = 0; n < events->numEvents; ++n) {
        const vst2::VstEvent* event = list[n];
        if (event != nullptr && event->type == vst2::kVstMidiType && pendingEvents.size() < kMaxPendingEvents)
            pendingEvents.push_back(*reinterpret_cast<const vst2::VstMidiEvent*>(event));
    }
}

void PluginWrapper::buildChunk()
{
    if (plugin->usesOwnChunk()) {
        chunk = plugin->getChunk();
        return;
    }
    chunk.clear();
    const int n = plugin->getNumParameters();
    for (int i = 0; i < n; ++i) {
        const uint32_t u = encodeParameter(plugin->getParameter(i));
        // Writes the low byte first whatever the machine's byte order: 0x12345678 is stored as 78
        // 56 34 12. The generic chunk is therefore four bytes per parameter, in index order, with
        // no header.
        for (int b = 0; b < 4; ++b)
            chunk.push_back(static_cast<uint8_t>(u >> (8 * b)));
    }
}

void PluginWrapper::restoreChunk()
{
    if (plugin->usesOwnChunk()) {
        plugin->setChunk(chunk);
        return;
    }
    const int n = plugin->getNumParameters();
    if (n <= 0 || chunk.size() < 4)
        return;
    // Stops at the last complete group of four: with three parameters, a 10-byte chunk restores
    // two and leaves the third as it was. Bytes beyond the last parameter are ignored.
    for (int i = 0; i < n && static_cast<size_t>(4 * i + 4) <= chunk.size(); ++i) {
        const uint8_t* p = &chunk[static_cast<size_t>(4 * i)];
        // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 128 or
        // more would shift into the sign bit.
        const uint32_t u = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
        // 0xFFFFFFFF rounds up to 2^32 as a float, so a saved full-scale parameter comes back as
        // exactly 1.0, and 0x80000000 as 0.5.
        plugin->setParameter(i, static_cast<float>(u) * (1.0f / 4294967296.0f));
    }
}

}  // namespace VANTORE
