// The crusher's five parameters: descriptor table and the texts shown to the host.
#pragma once

#include <cstdint>
#include <string>

namespace effects {

constexpr int kCrusherParameterCount = 5;

enum CrusherParameterIndex : int32_t {
    kCrusherClip = 0,
    kCrusherQuant = 1,
    kCrusherRate = 2,
    kCrusherPostFilt = 3,
    kCrusherNonLin = 4,
};

}  // namespace effects

// One parameter: its host-facing name, its range in real units and how its real value is shown.
struct CrusherParameter {
    int32_t id;
    const char* name;
    float min;
    float max;
    std::string (*display)(float realValue);
};

// Up to four significant digits (exponent form for very small or large values), always followed
// by a line feed: hosts have shown these texts with that trailing line feed for years, and stored
// projects are compared against them, so it stays.
std::string formatParameterValue(float value);
// The clip level in decibels, (1 - v) x -30: "-30" at 0 and "-0" (a negative zero) at 1.
std::string formatClipLevel(float value);

namespace effects {

extern const CrusherParameter crusherParameters[kCrusherParameterCount];
// Values in real units that a new crusher starts with, in descriptor order.
extern const float crusherDefaultValues[kCrusherParameterCount];

}  // namespace effects
