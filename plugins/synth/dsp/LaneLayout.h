// How the synthesizer lays its 16 voices out in the banks that run their per-sample work side by
// side: lane v holds the first oscillator, envelope or filter of voice v, lane 16 + v the second;
// a bank runs a slice of at most 32 samples (a control block) at a time.
#pragma once

namespace felmar {

struct LaneLayout {
    static constexpr int kVoices = 16;
    static constexpr int kLanes = 2 * kVoices;
    static constexpr int kMaxSlice = 32;
};

}  // namespace felmar
