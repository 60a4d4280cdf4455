// The plug-in behind the event-path fuzzer: checks, inside every call the framework makes, what
// the framework promises a plug-in (channels 0-15, notes and velocities 0-127, note-ons with a
// velocity of at least 1, bend values from -1 to 8191/8192, stretches of at least one frame that
// follow each other inside the block) and writes exactly the frames it is given.
#include "fuzz/EventRecorderPlugin.h"

#include <cstdio>
#include <cstdlib>

#include "tests/support/StubPlugin.h"

namespace fuzz {

BlockCheck block;

namespace {

[[noreturn]] void fail(const char* what, long a, long b)
{
    std::fprintf(stderr, "fuzz event path: %s (%ld, %ld)\n", what, a, b);
    std::abort();
}

void checkChannelAndData(int channel, int a, int b)
{
    if (channel < 0 || channel > 15 || a < 0 || a > 127 || b < 0 || b > 127)
        fail("channel or data byte out of range", channel, a * 1000 + b);
}

class EventRecorder : public support_test::StubPlugin {
public:
    EventRecorder() : StubPlugin("EventFuzz", "EvFz") {}
    void process(float** inputs, float** outputs, long frames) override
    {
        if (frames < 1)
            fail("a stretch of less than one frame", frames, 0);
        if (inputs[0] != block.in[0] + block.rendered || inputs[1] != block.in[1] + block.rendered ||
            outputs[0] != block.out[0] + block.rendered || outputs[1] != block.out[1] + block.rendered)
            fail("a stretch that does not follow the previous one", block.rendered, frames);
        if (block.rendered + frames > block.frames)
            fail("stretches beyond the block", block.rendered + frames, block.frames);
        for (long i = 0; i < frames; ++i) {
            outputs[0][i] = inputs[0][i];
            outputs[1][i] = inputs[1][i];
        }
        block.rendered += frames;
        ++block.stretches;
    }
    void noteOn(int channel, int note, int velocity) override
    {
        checkChannelAndData(channel, note, velocity);
        if (velocity < 1)
            fail("note-on with velocity 0", note, velocity);
        ++block.delivered;
    }
    void noteOff(int channel, int note, int velocity) override
    {
        checkChannelAndData(channel, note, velocity);
        ++block.delivered;
    }
    void pitchBend(int channel, int lsb, float value) override
    {
        checkChannelAndData(channel, lsb, 0);
        if (!(value >= -1.0f && value <= 8191.0f / 8192.0f))
            fail("bend value out of range", static_cast<long>(value * 8192.0f), 0);
        ++block.delivered;
    }
};

const bool registered = support_test::registerStubFactory<EventRecorder>();

}  // namespace
}  // namespace fuzz
