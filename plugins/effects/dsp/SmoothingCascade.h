// The crusher's smoothing: two cascades of four one-pole low-pass sections, run over a block.
//
// Per frame, with p the pole, g the gain and each line using the new value of the line before:
//   s1 = g*held + p*s1;  s2 = p*s2 + s1;  s3 = p*s3 + s2;  s4 = p*s4 + s3;
//   s6 = g*s4 + p*s6;    s7 = p*s7 + s6;  s8 = p*s8 + s7;  s9 = p*s9 + s8;   out = s9
// in single precision. Written frame by frame, each frame waits for the one before (a multiply
// and an add per frame on s1 alone), and that chain, not the arithmetic, sets the pace.
//
// So a block is cut into four equal stretches that run side by side, one per SSE lane, each from
// the cascade's state at the start of the block. The sections are linear, so what a later stretch
// lacks is exactly the response to the difference between the state it should have started from
// and that one, which decays on its own; that response is added afterwards from CascadeResponse's
// tables, and the true state at the end of each stretch gives the next one's difference. The
// first stretch, a stretch whose true start equals the block's (steady sound, silence) and the
// frames of a block too short to cut come out exactly as frame by frame; the others differ from
// that by float rounding only.
#pragma once

#include "plugins/effects/dsp/CascadeResponse.h"

namespace effects {

// state[1..4] and state[6..9] are the two cascades (state[0] and state[5] are not touched).
// gainHeld[i] is g x held sample for frame i. out0[i] and out1[i] both receive s9 of frame i;
// they may be the same buffer, but neither may overlap gainHeld. `response` must have been
// prepared for this pole and gain.
void runSmoothingCascade(float (&state)[10], const float* gainHeld, float* out0, float* out1, int frames, float pole,
                         float gain, const CascadeResponse& response);

}  // namespace effects
