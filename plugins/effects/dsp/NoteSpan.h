// How the trigger and the gate turn a MIDI note into a length: each semitone above note 36 adds a
// thirty-second of a beat, up to 48 thirty-seconds (one and a half beats) from note 84 on.
#pragma once

namespace effects {

// Thirty-seconds of a beat for `note`: 0 up to note 36, note - 36 for 37..83, 48 from 84 up.
constexpr int noteSpanInThirtySeconds(int note)
{
    if (note <= 36)
        return 0;
    if (note >= 84)
        return 48;
    return note - 36;
}

}  // namespace effects
