// Where CSorvane sends the bytes it builds and reports what it parsed. Both Virus plug-in classes
// implement it (the plug-in object is its own sink).
#pragma once

class VirusPatch;

class IMidiSink {
public:
    // Passes `length` bytes to the synthesizer as one MIDI message. Runs on the thread of the
    // CSorvane operation that sends; may throw (RtMidiError), which reaches that operation's caller.
    virtual void send(const void* data, int length) = 0;

    // [MIDI input thread] A SingleDumpMessage arrived; `part` is its byte 8 (0..255). The record is
    // a temporary, valid only during the call: a receiver that keeps it copies it.
    virtual void patchReceived(int part, const VirusPatch& patch)
    {
        (void)part;
        (void)patch;
    }

    // [MIDI input thread] A parameter change (Virus System Exclusive, or any control change) arrived.
    // `number` is the parameter's sysexNumber (page A 0..127, B 128..255, C 256..383 in a well-formed
    // message); `value` is the last data byte as received, 0..255, not clamped.
    virtual void parameterReceived(int part, int number, int value)
    {
        (void)part;
        (void)number;
        (void)value;
    }

protected:
    // Only ever a base of the plug-in classes; never deleted through this interface.
    ~IMidiSink() {}
};
