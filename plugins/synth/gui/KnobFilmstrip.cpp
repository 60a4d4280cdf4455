#include "plugins/synth/gui/KnobFilmstrip.h"

namespace felmar {

juce::Image knobFilmstripImage()
{
    return juce::ImageCache::getFromMemory(knobFilmstrip, knobFilmstripSize);
}

int knobFrameForValue(double value)
{
    // Compare before converting: a NaN or huge value must never reach the int conversion.
    const double scaled = value * kKnobFrames;
    if (!(scaled > 0.0))
        return 0;
    if (scaled >= kKnobFrames - 1)
        return kKnobFrames - 1;
    return static_cast<int>(scaled);
}

}  // namespace felmar
