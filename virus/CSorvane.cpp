#include "virus/CSorvane.h"

#include "virus/IMidiSink.h"
#include "virus/IMidiSource.h"
#include "virus/VirusMessages.h"
#include "virus/VirusPatch.h"

namespace {
// A control change carries exactly two data bytes after its status byte.
constexpr size_t kControlChangeDataBytes = 2;
// requestSingleDumpAndWait skips answers this short: no single dump is.
constexpr size_t kShortestAwaitedDump = 101;
}  // namespace

CSorvane::CSorvane(IMidiSink* sink_) : sink(sink_) {}

CSorvane::~CSorvane() {}

void CSorvane::sendMessage(const std::vector<uint8_t>& message)
{
    sink->send(message.data(), static_cast<int>(message.size()));
}

void CSorvane::connect(IMidiSource* source_, IMidiSink* sink_)
{
    source = source_;
    sink = sink_;
    sendMessage(sequencerModeMessage());
}

void CSorvane::sendSequencerMode()
{
    sendMessage(sequencerModeMessage());
}

void CSorvane::requestSingleDump(int part)
{
    sendMessage(singleDumpRequest(part));
}

bool CSorvane::sendPatch(int part, const VirusPatch& patch)
{
    const std::vector<uint8_t> copy = virus::singleDumpForPart(patch.sysex, part);
    if (copy.empty())
        return false;
    sendMessage(copy);
    return true;
}

void CSorvane::sendRaw(const void* data, int length)
{
    sink->send(data, length);
}

// Polls the source for the answer. The tools' sources never deliver (dumps reach them through
// patchReceived), so with them this returns false at once; kept for sources that do poll.
bool CSorvane::requestSingleDumpAndWait(int part, VirusPatch& patch)
{
    requestSingleDump(part);
    if (!source)
        return false;
    source->prepare();
    std::vector<uint8_t> message;
    while (source->read(message)) {
        if (message.size() >= kShortestAwaitedDump) {
            patch.setSysex(message.data(), static_cast<unsigned>(message.size()));
            return true;
        }
    }
    return false;
}

void CSorvane::parseMidi(const uint8_t* data, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        const uint8_t b = data[i];
        switch (parserState) {
        case Idle:
            sysexBuffer.clear();
            controllerBuffer.clear();
            if (b == virus::kSysexStart) {
                sysexBuffer.push_back(b);
                parserState = InSysex;
            } else if ((b & 0xF0) == 0xB0) {
                controllerChannel = b & 0x0F;
                parserState = InControlChange;
            }
            // Everything else is dropped: data bytes without a status we follow, F7, real-time
            // bytes and the status bytes of all other messages, whose data bytes then fall here too.
            break;

        case InSysex:
            // Inside System Exclusive every byte is data until F7, even real-time bytes and a
            // second F0: the synthesizer never interleaves, and ALSA hands us whole messages.
            if (sysexBuffer.size() >= kMaxSysexLength) {
                // No Virus message comes near this: drop what was collected rather than grow
                // without bound or later glue unrelated bytes into one message.
                sysexBuffer.clear();
                sysexBuffer.shrink_to_fit();
                parserState = Idle;
                break;
            }
            sysexBuffer.push_back(b);
            if (b == virus::kSysexEnd) {
                // Idle before the report, so a sink that throws leaves the parser clean.
                parserState = Idle;
                std::vector<uint8_t> message;
                message.swap(sysexBuffer);
                handleSysex(message);
            }
            break;

        case InControlChange:
            controllerBuffer.push_back(b);
            if (controllerBuffer.size() == kControlChangeDataBytes) {
                parserState = Idle;
                sink->parameterReceived(controllerChannel, controllerBuffer[0], controllerBuffer[1]);
            }
            break;
        }
    }
}

void CSorvane::handleSysex(const std::vector<uint8_t>& message)
{
    const uint8_t* bytes = message.data();
    const size_t length = message.size();
    if (!virus::isVirusSysex(bytes, length))
        return;

    if (virus::isSingleDump(bytes, length)) {
        VirusPatch patch;
        patch.setSysex(bytes, static_cast<unsigned>(length));
        sink->patchReceived(bytes[virus::kDumpPartPosition], patch);
        return;
    }
    virus::VirusParameterChange change;
    if (virus::parseParameterChange(bytes, length, change))
        sink->parameterReceived(change.part, change.number, change.value);
}
