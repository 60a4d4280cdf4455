#include "plugins/synth/dsp/Delay.h"

#include <algorithm>
#include <cmath>

#include "plugins/synth/dsp/FloatGuards.h"

void Delay::reset()
{
    std::fill(buffer, buffer + kCapacity, 0.0f);
    position = 0;
    feedback = 60.0f;
    length = kCapacity;
}

float Delay::process(float x)
{
    const float d = buffer[position];
    float out = x + d;
    out = std::min(out, 1.0f);
    out = std::max(out, -1.0f);
    float stored = d * feedback + x;
    // With a feedback above 1 (a host value beyond the range) the line grows to infinity and
    // then to NaN, which would then circulate for ever: a non-finite cell is stored as 0.
    if (!std::isfinite(stored))
        stored = 0.0f;
    buffer[position] = stored;
    if (length > 0)
        position = (position + 1) % length;
    return out;
}

void Delay::setTimeAndFeedback(float timePercent, float feedbackPercent)
{
    feedback = static_cast<float>(static_cast<double>(feedbackPercent) * 0.01);
    const double cells = static_cast<double>(timePercent * 441000.0f) * 0.01;
    length = static_cast<int32_t>(felmar::truncateClamped(cells, 0, kCapacity, 0));
}

void Delay::setLength(int samples)
{
    length = std::max(0, std::min(samples, static_cast<int>(kCapacity)));
}
