// KivoGate: while a MIDI note is held, chops the input rhythmically on each channel at a rate that
// follows the note and the host tempo; a note-off opens both gates at once, without a fade. No
// parameters, no editor.
#pragma once

#include "plugins/effects/StereoNoteEffect.h"
#include "plugins/effects/dsp/GateState.h"

class KivoGateEffect : public effects::StereoNoteEffect<GateState> {
public:
    KivoGateEffect() : StereoNoteEffect("KivoGate", kUniqueId, 145.0f) {}

    // [audio thread] Starts both gates' cycle on this sample; channel and velocity are not used.
    void noteOn(int channel, int note, int velocity) override;

private:
    static constexpr char kUniqueId[4] = {0x40, 0x62, 0x38, 0x5E};  // '@', 'b', '8', '^'
};
