// What the event-path fuzzer and its checking plug-in share: the block being processed.
#pragma once

namespace fuzz {

struct BlockCheck {
    float* in[2] = {nullptr, nullptr};
    float* out[2] = {nullptr, nullptr};
    long frames = 0;     // the block's length as the host passed it
    long rendered = 0;   // frames the plug-in was asked to render so far
    long stretches = 0;  // process calls in this block
    long delivered = 0;  // note-on, note-off and pitch-bend calls in this block
};

extern BlockCheck block;

}  // namespace fuzz
