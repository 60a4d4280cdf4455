// How the crusher's eight smoothing sections respond to their own state when no input arrives:
// the tables that let the smoothing run several stretches of a block side by side (see
// SmoothingCascade.h). A stretch started from silence is later corrected by the response to the
// state it should have started from; these tables hold that response for each unit state.
//
// The sections are numbered 0..7 here: 0..3 the first cascade (state elements 1..4), 4..7 the
// second (elements 6..9).
#pragma once

namespace effects {

class CascadeResponse {
public:
    static constexpr int kSections = 8;
    // Longest stretch the tables cover, in frames.
    static constexpr int kMaxFrames = 64;

    // [audio thread] Recomputes the tables for this pole and gain; does nothing when both equal
    // those of the last call. No allocation.
    void prepare(float pole, float gain);

    // Section j's value after `frames` silent frames (1..kMaxFrames) when section k alone held 1.
    const float* transition(int frames, int k) const { return transitions[frames - 1][k]; }
    // The last section's value on silent frame t (0-based) when section k alone held 1;
    // contiguous in t.
    const float* output(int k) const { return outputs[k]; }
    // Frames after which every output entry is 0 (a multiple of 4, at most kMaxFrames): a
    // correction never needs to run further.
    int outputLength() const { return length; }

    // Entries smaller than this are stored as 0. States stay within the clip level (at most 1),
    // so what is dropped lies far below a float's rounding of any audible output, and the
    // correction never multiplies denormal numbers, which would cost a hundred cycles each.
    static constexpr double kNegligible = 0x1p-40;

private:
    bool ready = false;
    float pole = 0.0f;
    float gain = 0.0f;
    int length = 0;
    alignas(16) float transitions[kMaxFrames][kSections][kSections] = {};
    alignas(16) float outputs[kSections][kMaxFrames] = {};
};

}  // namespace effects
