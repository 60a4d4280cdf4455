/*
 * Sizes a loop from note, tempo and sample rate, and rewinds it for recording; both places clamp
 * to the buffer's limits.
 */
#include "plugins/effects/dsp/TriggerLoop.h"

#include <cmath>

#include "plugins/effects/dsp/NoteSpan.h"

void TriggerLoop::start(int32_t newLength)
{
    if (newLength < kMinLength)
        newLength = kMinLength;
    if (newLength > kCapacity)
        newLength = kCapacity;
    length = newLength;
    // With both positions at 0, tick writes each slot before reading it, so the first pass returns
    // the input.
    recordPos = 0;
    playPos = 0;
    active = true;
}

namespace effects {

int32_t triggerLoopLength(int note, float tempo, float sampleRate)
{
    const float span = static_cast<float>(noteSpanInThirtySeconds(note));
    // At tempo 120 and 48000 Hz a span of 1 gives 750 samples.
    const double samples =
        (1.875 / static_cast<double>(tempo)) * static_cast<double>(sampleRate) * static_cast<double>(span);
    const double length = std::trunc(samples) + 2.0;
    if (!(length >= TriggerLoop::kMinLength))
        return TriggerLoop::kMinLength;  // NaN too
    if (length > TriggerLoop::kCapacity)
        return TriggerLoop::kCapacity;
    return static_cast<int32_t>(length);
}

}  // namespace effects
