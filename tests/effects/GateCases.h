// Notes, tempos and rates that give the gate no meaningful cycle (the gate then passes its input
// through unchanged), shared by the timing tests and the tests through the built .so.
#pragma once

#include <limits>

namespace effects_test {

struct MeaninglessCycle {
    const char* label;
    int note;
    float tempo;
    float rate;
};

inline const MeaninglessCycle kMeaninglessCycles[] = {
    {"note 36: period 0", 36, 145.0f, 44100.0f},
    {"note 0: period 0", 0, 145.0f, 44100.0f},
    {"tempo 0", 60, 0.0f, 44100.0f},
    {"negative tempo", 60, -145.0f, 44100.0f},
    {"NaN tempo", 60, std::numeric_limits<float>::quiet_NaN(), 44100.0f},
    {"infinite tempo", 60, std::numeric_limits<float>::infinity(), 44100.0f},
    {"ramp beyond 32 bits", 60, 1e9f, 44100.0f},
    {"period beyond 32 bits", 84, 145.0f, 800000.0f},
    {"NaN rate", 60, 145.0f, std::numeric_limits<float>::quiet_NaN()},
    {"negative rate", 60, 145.0f, -44100.0f},
};

}  // namespace effects_test
