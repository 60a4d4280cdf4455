#include "plugins/effects/dsp/CascadeResponse.h"

#include <cmath>

namespace effects {

void CascadeResponse::prepare(float newPole, float newGain)
{
    if (ready && newPole == pole && newGain == gain)
        return;
    ready = true;
    pole = newPole;
    gain = newGain;

    // Each unit state run through silent frames in double precision, with the sections' own
    // update order (each line uses the new value of the line before), so the tables hold the
    // exact response rounded once to float.
    const double p = newPole, g = newGain;
    int last = -1;
    for (int k = 0; k < kSections; ++k) {
        double s[kSections] = {};
        s[k] = 1.0;
        for (int t = 0; t < kMaxFrames; ++t) {
            s[0] = p * s[0];
            for (int j = 1; j < 4; ++j)
                s[j] = p * s[j] + s[j - 1];
            s[4] = g * s[3] + p * s[4];
            for (int j = 5; j < kSections; ++j)
                s[j] = p * s[j] + s[j - 1];
            for (int j = 0; j < kSections; ++j)
                transitions[t][k][j] = std::fabs(s[j]) < kNegligible ? 0.0f : static_cast<float>(s[j]);
            outputs[k][t] = transitions[t][k][kSections - 1];
            if (outputs[k][t] != 0.0f && t > last)
                last = t;
        }
    }
    length = (last + 1 + 3) / 4 * 4;
}

}  // namespace effects
