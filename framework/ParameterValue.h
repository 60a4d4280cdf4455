// How a plug-in takes a normalised parameter value from the host, an editor knob or a stored
// project. Below 0 counts as 0 and above 1 as 1, so what a plug-in stores, answers and saves
// lies in 0..1 and a project reloaded from its chunk sounds as the one that saved it. A NaN
// carries no value: the parameter keeps the one it has.
#pragma once

#include <cmath>

namespace VANTORE {

// Any thread. False for a NaN (leave the parameter as it is); otherwise true with the value in
// 0..1 in `taken` (-0.0 taken as +0.0).
inline bool takeNormalised(float value, float& taken)
{
    if (std::isnan(value))
        return false;
    taken = value <= 0.0f ? 0.0f : (value >= 1.0f ? 1.0f : value);
    return true;
}

}  // namespace VANTORE
