// KivoTrigger: while a MIDI note is held, records a short piece of the input on each channel and
// repeats it; the length follows the note and the host tempo. A note-off stops both loops at
// once. No parameters, no editor.
#pragma once

#include "plugins/effects/StereoNoteEffect.h"
#include "plugins/effects/dsp/TriggerLoop.h"

class KivoTriggerEffect : public effects::StereoNoteEffect<TriggerLoop> {
public:
    KivoTriggerEffect() : StereoNoteEffect("KivoTrigger", kUniqueId, 120.0f) {}

    // [audio thread] Starts both loops on this sample; channel and velocity are not used.
    void noteOn(int channel, int note, int velocity) override;

private:
    static constexpr char kUniqueId[4] = {0x40, 0x2D, 0x46, 0x24};  // '@', '-', 'F', '$'
};
