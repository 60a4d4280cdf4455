// KivoTrigger: while a MIDI note is held, records a short piece of the input on each channel and
// repeats it; the length follows the note and the host tempo. A note-off stops both loops at
// once. No parameters, no editor.
#pragma once

#include <string>

#include "plugins/effects/StereoNoteEffect.h"
#include "plugins/effects/dsp/TriggerLoop.h"

class KivoTriggerEffect : public effects::StereoNoteEffect<TriggerLoop> {
public:
    KivoTriggerEffect() : StereoNoteEffect(120.0f) {}

    // [audio thread] Starts both loops on this sample; channel and velocity are not used.
    void noteOn(int channel, int note, int velocity) override;

    std::string getProductName() override { return "KivoTrigger"; }
    void getUniqueId(char id[4]) override;
};
