#include "plugins/virus_remote_editor/KivoVirusTi.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <locale>
#include <sstream>

#include "framework/IHost.h"
#include "framework/ParameterValue.h"
#include "plugins/virus_remote_editor/RemoteEditorChunk.h"
#include "virus/Trace.h"
#include "virus/tools/ErrorAlert.h"

namespace {

// A received 7-bit value r is stored as r x (1/127); toSevenBit gives r back.
constexpr float kReceivedValueScale = 1.0f / 127.0f;
// Enough for every short message (notes, parameter changes, requests) so that sending one from the
// audio thread allocates nothing; dumps grow it once.
constexpr size_t kReservedMessageBytes = 1024;

const char* const kInputOpenFailed = "KivoVirusTi: Could not open MIDI input device. Patch receiving will be disabled.";
const char* const kOutputOpenFailed =
    "KivoVirusTi: Could not open MIDI output device. All communication with the Virus will be disabled.";
const char* const kSequencerModeFailed = "KivoVirusTi: Error while setting the synth into sequencer mode.";

// "Write MIDI: 90 3C 64 " and the like; only built when tracing is on (see virus::traceEnabled).
template <typename Emit>
void withHexTrace(const char* prefix, const uint8_t* data, size_t length, Emit emit)
{
    char small[256];
    const size_t prefixLength = std::strlen(prefix);
    const size_t needed = prefixLength + 3 * length + 1;
    std::string large;
    char* text = small;
    if (needed > sizeof(small)) {
        large.resize(needed);
        text = &large[0];
    }
    std::memcpy(text, prefix, prefixLength);
    char* out = text + prefixLength;
    for (size_t i = 0; i < length; ++i, out += 3)
        std::snprintf(out, 4, "%.2X ", static_cast<unsigned>(data[i]));
    *out = 0;
    emit(text);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and destruction

KivoVirusTi::KivoVirusTi(VANTORE::IHost* host, EditorMaker makeEditor)
    : host(host), makeEditor(makeEditor), midi(this), ports(lock, *this)
{
    for (auto& p : params)
        p.store(0.0f, std::memory_order_relaxed);
    outgoing.reserve(kReservedMessageBytes);

    reopenPlan.inputName = &inputPortName;
    reopenPlan.outputName = &outputPortName;
    reopenPlan.inputFailed = kInputOpenFailed;
    reopenPlan.outputFailed = kOutputOpenFailed;
    reopenPlan.sequencerModeFailed = kSequencerModeFailed;
    reopenPlan.traceOpening = true;
    // The same message CSorvane::connect sends, but without connect's rewrite of the link's sink
    // pointer (always this object): the input thread reads that pointer while it parses, without
    // `lock`, so rewriting it here would be a data race.
    reopenPlan.enterSequencerMode = [this] { midi.sendSequencerMode(); };
    // Under `lock`, which the pair holds from the output step on; handed over without waiting.
    reopenPlan.stepsFailed = [](const std::string& errors) {
        traceLog("Error: %s", errors.c_str());
        virus::postErrorAlert(errors);
    };
}

KivoVirusTi::~KivoVirusTi()
{
    // Not under `lock`: closing the input joins its thread, which may be waiting for `lock` in a
    // report; both must be able to finish.
    ports.stopInput();
}

// ---------------------------------------------------------------------------------------------
// Framework answers

void KivoVirusTi::setSampleRate(float) {}

void KivoVirusTi::process(float**, float**, long) {}

void KivoVirusTi::setTempo(float) {}

void KivoVirusTi::getEditorSize(int* width, int* height)
{
    *width = 430;
    *height = 590;
}

juce::Component* KivoVirusTi::createEditor()
{
    // Owned by the framework's editor wrapper from here; deleted before this plug-in.
    return makeEditor != nullptr ? makeEditor(*this) : nullptr;
}

void KivoVirusTi::getUniqueId(char id[4])
{
    id[0] = 0x40;
    id[1] = 0x24;
    id[2] = 0x7B;
    id[3] = 0x5D;
}

std::string KivoVirusTi::getParameterName(int index)
{
    return virusParameters[index].name;
}

float KivoVirusTi::getParameter(int index)
{
    return params[index].load(std::memory_order_relaxed);
}

std::string KivoVirusTi::getParameterText(int index)
{
    // Default stream format: six significant digits, e.g. "0", "0.5", "0.503937". The classic
    // locale keeps the decimal point whatever global locale the host has set.
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << params[index].load(std::memory_order_relaxed);
    return text.str();
}

void KivoVirusTi::setParameter(int index, float value)
{
    setParameterInternal(index, true, false, value);
}

bool KivoVirusTi::read(std::vector<uint8_t>&)
{
    return false;
}

// ---------------------------------------------------------------------------------------------
// Parameters

int KivoVirusTi::toSevenBit(float value)
{
    const float x = value * 127.0f + 0.5f;
    if (!(x >= 1.0f))  // below 1 (0 after rounding down), negative or NaN
        return 0;
    if (x >= 127.0f)
        return 127;
    return static_cast<int>(x);  // positive: truncation is rounding down
}

void KivoVirusTi::setParameterInternal(int index, bool sendToSynth, bool automateHost, float offered)
{
    // Taken as the other plug-ins take values: the synthesizer only ever gets the 7-bit form,
    // clamped to 0..127 (and 0 for a NaN), so a value stored outside 0..1 would be answered to
    // the host as something the synthesizer does not hold. A value above 127 from the
    // synthesizer is taken as 1.
    float value = 0.0f;
    if (index < 0 || index >= remote_editor::kVirusParameterCount || !VANTORE::takeNormalised(offered, value))
        return;
    const juce::ScopedLock held(lock);
    const float old = params[index].load(std::memory_order_relaxed);
    params[index].store(value, std::memory_order_relaxed);

    if (sendToSynth) {
        const int before = toSevenBit(old);
        const int val = toSevenBit(value);
        if (before != val) {
            const VirusParameter& row = virusParameters[index];
            const uint8_t p = static_cast<uint8_t>(part.load(std::memory_order_relaxed) & 0x0F);
            const uint8_t o = static_cast<uint8_t>(row.offset & 0x7F);
            const uint8_t v = static_cast<uint8_t>(val);
            if (row.page == 'A') {
                const uint8_t message[3] = {static_cast<uint8_t>(0xB0 | p), o, v};
                send(message, 3);
            } else {
                const uint8_t command = row.page == 'B' ? 0x71 : 0x6E;
                const uint8_t message[11] = {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, command, p, o, v, 0xF7};
                send(message, 11);
            }
        }
    }
    if (automateHost)
        host->automate(index, params[index].load(std::memory_order_relaxed));
}

void KivoVirusTi::parameterReceived(int part, int number, int value)
{
    const auto found = virusParameterMap.find(number);
    if (found == virusParameterMap.end()) {
        traceLog("[Part %d] Virus sets unknown parameter (%d) to %d\n", part, number, value);
        return;
    }
    const int row = found->second;
    traceLog("[Part %d] Virus says %s = %d\n", part, virusParameters[row].name, value);
    setParameterInternal(row, false, true, static_cast<float>(value) * kReceivedValueScale);
}

void KivoVirusTi::patchReceived(int part, const VirusPatch& patch)
{
    if (part != this->part.load(std::memory_order_relaxed))
        return;
    {
        const juce::ScopedLock held(lock);
        currentPatch.name = patch.name;
        currentPatch.number = patch.number;
        currentPatch.sysex = patch.sysex;
    }
    // The received record, not currentPatch, is read, row by row without holding `lock` between
    // rows: every value reaches the host in table order and none goes back to the synthesizer.
    const size_t size = patch.sysex.size();
    for (int i = 0; i < remote_editor::kVirusParameterCount; ++i) {
        const VirusParameter& row = virusParameters[i];
        const size_t pos = static_cast<size_t>(row.dumpPosition());
        if (pos < size) {
            const uint8_t b = patch.sysex[pos];
            traceLog("In this patch: %s=%.3f(%d)(@%.2X)\n", row.name, b / 127.0, b, static_cast<unsigned>(pos));
            setParameterInternal(i, false, true, static_cast<float>(b) * kReceivedValueScale);
        } else {
            traceLog("Skipping absent parameter value for %s\n", row.name);
        }
    }
    traceLog("[Part %d] Received patch : %s\n", part, patch.name.c_str());
}

// ---------------------------------------------------------------------------------------------
// Notes, pitch bend and patches

void KivoVirusTi::noteOn(int, int note, int velocity)
{
    const uint8_t message[3] = {static_cast<uint8_t>(0x90 | (part.load(std::memory_order_relaxed) & 0x0F)),
                                static_cast<uint8_t>(note & 0x7F), static_cast<uint8_t>(velocity & 0x7F)};
    send(message, 3);
}

void KivoVirusTi::noteOff(int, int note, int)
{
    // The release velocity is always sent as 0.
    const uint8_t message[3] = {static_cast<uint8_t>(0x80 | (part.load(std::memory_order_relaxed) & 0x0F)),
                                static_cast<uint8_t>(note & 0x7F), 0};
    send(message, 3);
}

void KivoVirusTi::pitchBend(int, int, float value)
{
    // (value + 1) x 8192 cut towards zero, clamped to the 14-bit range; NaN counts as the bottom.
    const float scaled = (value + 1.0f) * 8192.0f;
    int v = 0;
    if (scaled >= 16383.0f)
        v = 16383;
    else if (scaled >= 0.0f)
        v = static_cast<int>(scaled);
    const uint8_t message[3] = {static_cast<uint8_t>(0xE0 | (part.load(std::memory_order_relaxed) & 0x0F)),
                                static_cast<uint8_t>(v & 0x7F), static_cast<uint8_t>(v >> 7)};
    send(message, 3);
}

bool KivoVirusTi::requestPatch()
{
    midi.requestSingleDump(part.load(std::memory_order_relaxed));
    return true;
}

bool KivoVirusTi::sendPatch()
{
    const juce::ScopedLock held(lock);
    return midi.sendPatch(part.load(std::memory_order_relaxed), currentPatch);
}

// ---------------------------------------------------------------------------------------------
// MIDI ports

bool KivoVirusTi::isInputPortOpen() const
{
    return ports.isInputPortOpen();
}

bool KivoVirusTi::isOutputPortOpen() const
{
    return ports.isOutputPortOpen();
}

int KivoVirusTi::findPort(bool input)
{
    return input ? ports.findInputPort(getInputPortName()) : ports.findOutputPort(getOutputPortName());
}

KivoVirusTi::PortSelection KivoVirusTi::getPortSelection() const
{
    const juce::ScopedLock held(lock);
    return {inputPortName, outputPortName, part.load(std::memory_order_relaxed)};
}

std::string KivoVirusTi::getInputPortName() const
{
    const juce::ScopedLock held(lock);
    return inputPortName;
}

std::string KivoVirusTi::getOutputPortName() const
{
    const juce::ScopedLock held(lock);
    return outputPortName;
}

VirusPatch KivoVirusTi::getCurrentPatch() const
{
    const juce::ScopedLock held(lock);
    return currentPatch;
}

void KivoVirusTi::setCurrentPatch(const VirusPatch& patch)
{
    const juce::ScopedLock held(lock);
    currentPatch = patch;
}

void KivoVirusTi::setPart(int newPart)
{
    if (newPart < 0 || newPart > 15)
        return;
    const juce::ScopedLock held(lock);
    part.store(newPart, std::memory_order_relaxed);
}

void KivoVirusTi::reopenPorts()
{
    ports.reopen(reopenPlan);
}

void KivoVirusTi::setInputPortName(const std::string& name)
{
    const juce::ScopedLock reopening(ports.reopenLock());
    {
        const juce::ScopedLock held(lock);
        if (name == inputPortName)
            return;
        inputPortName = name;
    }
    reopenPorts();
}

void KivoVirusTi::setOutputPortName(const std::string& name)
{
    const juce::ScopedLock reopening(ports.reopenLock());
    {
        const juce::ScopedLock held(lock);
        if (name == outputPortName)
            return;
        outputPortName = name;
    }
    reopenPorts();
}

void KivoVirusTi::send(const void* data, int length)
{
    if (length <= 0)
        return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Notes pass here on the audio thread: nothing is formatted for a trace that prints nothing.
    if (virus::traceEnabled())
        withHexTrace("Write MIDI: ", bytes, static_cast<size_t>(length),
                     [](const char* text) { traceLog("%s\n", text); });

    std::string failure;
    {
        const juce::ScopedLock held(lock);
        if (!ports.isOutputPortOpen())
            return;
        try {
            outgoing.assign(bytes, bytes + length);
            ports.sendMessage(outgoing);
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }
    // Traced after `lock` is released; the caller never learns of the failure.
    if (!failure.empty())
        traceLog("Write MIDI failed : %s\n", failure.c_str());
}

void KivoVirusTi::handleMidiInput(const std::vector<uint8_t>& message)
{
    if (virus::traceEnabled())
        traceReceived(message);
    midi.parseMidi(message.data(), message.size());
}

void KivoVirusTi::traceReceived(const std::vector<uint8_t>& message)
{
    // "Received MIDI (17 bytes): " then 16 bytes per line, each line led by its position.
    std::string text = "Received MIDI (" + std::to_string(message.size()) + " bytes): ";
    char piece[16];
    for (size_t i = 0; i < message.size(); ++i) {
        if (i % 16 == 0) {
            std::snprintf(piece, sizeof(piece), "\n%.8X: ", static_cast<unsigned>(i));
            text += piece;
        }
        std::snprintf(piece, sizeof(piece), "%.2X ", static_cast<unsigned>(message[i]));
        text += piece;
    }
    traceLog("%s\n", text.c_str());
}

// ---------------------------------------------------------------------------------------------
// State chunk

// Applies each field of a restored chunk the moment the reader completes it.
class KivoVirusTi::ChunkApplier final : public RemoteEditorChunk::FieldSink {
public:
    explicit ChunkApplier(KivoVirusTi& plugin) : plugin(plugin) {}

    void inputPortNameRead(const std::string& name) override { plugin.inputPortName = name; }
    void outputPortNameRead(const std::string& name) override { plugin.outputPortName = name; }
    void partRead(int32_t value) override { plugin.part.store(value & 0x0F, std::memory_order_relaxed); }
    void dumpRead(const uint8_t* data, size_t length) override
    {
        plugin.currentPatch.setSysex(data, static_cast<unsigned>(length));
    }
    void endMarkerRead(bool valid) override
    {
        if (!valid)
            traceLog("Invalid input stream\n");
    }

private:
    KivoVirusTi& plugin;
};

std::vector<uint8_t> KivoVirusTi::getChunk()
{
    const juce::ScopedLock held(lock);
    return RemoteEditorChunk::write(inputPortName, outputPortName, part.load(std::memory_order_relaxed),
                                    currentPatch.sysex);
}

void KivoVirusTi::setChunk(const std::vector<uint8_t>& chunk)
{
    // The reopen lock for the whole restore, then `lock` for reading the chunk into the fields and
    // again for the patch: reopening closes the input port, which must not happen under `lock`.
    const juce::ScopedLock reopening(ports.reopenLock());
    {
        const juce::ScopedLock held(lock);
        ChunkApplier applier(*this);
        if (RemoteEditorChunk::read(chunk, applier) == RemoteEditorChunk::Result::Complete)
            traceLog("LoadState: patch='%s'\n", currentPatch.getName().c_str());
        else
            traceLog("Unexpected end of stream\n");
    }
    // Complete or not: the ports follow the stored names and the synthesizer gets the patch.
    try {
        reopenPorts();
        const juce::ScopedLock held(lock);
        midi.sendPatch(part.load(std::memory_order_relaxed), currentPatch);
    } catch (...) {
        // send traces its own failures; nothing else may reach the host.
    }
}
