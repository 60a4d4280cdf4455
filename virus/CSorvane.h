// The link between a Virus tool and the synthesizer: builds the outgoing Virus messages and hands
// each one whole to IMidiSink::send, and parses the bytes that come back, reporting patches and
// parameter changes through the same sink. Knows nothing of ports, threads or locks.
//
// Global by design in virus/ and virus/tools/: the classes CSorvane, IMidiSink, IMidiSource and
// VirusPatch; the message builders, VirusSysexHeader, sysexNumber and dumpPosition (VirusMessages.h),
// saveMidiBank, listMidiInputPorts, listMidiOutputPorts, traceLog and selectComboItemByText.
// Everything else these folders declare lives in namespace virus.
//
// Threads: parseMidi (and with it the sink's report operations) runs on the one thread that
// delivers received MIDI and must never be entered by two threads at once; the sending operations
// run on their callers' threads and read only the sink pointer. Exceptions thrown by the sink
// pass through unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class IMidiSink;
class IMidiSource;
class VirusPatch;

class CSorvane {
public:
    enum ParserState { Idle = 0, InSysex = 1, InControlChange = 2 };

    // Longest System Exclusive message the parser collects (far above any Virus message). When an
    // F0 is followed by more bytes than this without an F7, the collected bytes are dropped and
    // the parser returns to Idle, so a peer cannot grow our memory or glue unrelated bytes into
    // a fake dump.
    static constexpr size_t kMaxSysexLength = 65536;

    // Sends nothing; the parser starts Idle.
    explicit CSorvane(IMidiSink* sink);
    virtual ~CSorvane();
    CSorvane(const CSorvane&) = delete;
    CSorvane& operator=(const CSorvane&) = delete;

    // Stores both, then sends SequencerModeMessage (11 bytes, one send call) through `sink`.
    void connect(IMidiSource* source, IMidiSink* sink);
    // Sends SingleDumpRequest for the low 8 bits of `part` (10 bytes, one send call).
    void requestSingleDump(int part);
    // Sends a copy of the patch's bytes with byte 8 := low 8 bits of `part`; false, sending
    // nothing, when the patch holds fewer than 9 bytes.
    bool sendPatch(int part, const VirusPatch& patch);

    // Feeds received bytes through the parser; the state survives between calls, so a message
    // split over several calls is reassembled. Control changes need exactly two data bytes (no
    // running status); inside System Exclusive every byte, real-time and status bytes included,
    // is data until F7.
    void parseMidi(const uint8_t* data, size_t length);

    // Sends SequencerModeMessage through the current sink without storing a source or sink, as
    // connect does: KivoVirusTi puts the synthesizer into sequencer mode with it on every
    // reopening, since its input thread reads the sink pointer while it parses (without a lock).
    void sendSequencerMode();
    // Not used by the tools: passes bytes on unchanged; requests a dump and polls the source (see
    // CSorvane.cpp).
    void sendRaw(const void* data, int length);
    bool requestSingleDumpAndWait(int part, VirusPatch& patch);

    ParserState getParserState() const { return parserState; }

private:
    void handleSysex(const std::vector<uint8_t>& message);
    void sendMessage(const std::vector<uint8_t>& message);

    IMidiSink* sink;
    IMidiSource* source = nullptr;
    ParserState parserState = Idle;
    int controllerChannel = 0;
    std::vector<uint8_t> sysexBuffer;
    std::vector<uint8_t> controllerBuffer;
};
