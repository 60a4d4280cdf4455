// The listener of one knob on the remote editor's knob pages: turns every drag of the knob into a
// change of one plug-in parameter, sent to the synthesizer and reported to the host.
#pragma once

#include "framework/KnobComponent.h"

class KivoVirusTi;

// Owned by the editor (KivoVirusTiEditor::mappers) and deleted only after the knobs that point to
// it are gone; never deleted through KnobListener.
class KnobParamMapper final : public VANTORE::KnobListener {
public:
    KnobParamMapper(int index, KivoVirusTi* plugin) : index(index), plugin(plugin) {}

    // [message thread] On every drag event, also one that left the value as it was:
    // setParameterInternal(index, send to the synthesizer, automate the host, the knob's value).
    // The plug-in sends only when the 7-bit value changed; the host is told in any case.
    void knobValueChanged(VANTORE::KnobComponent* knob) override;

    int getIndex() const { return index; }

private:
    int index;            // the parameter index, 0 .. parameter count - 1
    KivoVirusTi* plugin;  // not owned; outlives the editor
};
