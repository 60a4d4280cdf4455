/*
 * Loads a built plug-in by name, starts it as a host would and feeds it stereo test signals block
 * by block, gathering what it puts out. A failed load or a missing instance throws, so a test
 * never renders without a plug-in. The instance lives on between renders, so each one continues
 * from the state the last left behind.
 */
#include "tests/effects/EffectHost.h"

#include <algorithm>
#include <random>
#include <stdexcept>

namespace effects_test {

EffectHost::EffectHost(const std::string& name, float sampleRate, double tempo)
{
    std::string error;
    library = host_test::PluginLibrary::open(host_test::deliverablePath(name), &error);
    if (!library)
        throw std::runtime_error("cannot load " + name + ": " + error);
    instance = library->instantiate();
    if (!instance)
        throw std::runtime_error(name + " answered no instance");
    instance->setTempo(tempo);
    instance->startLikeHost(sampleRate, 512);
}

// The left channel sets the length, so the right one must be at least as long, and block must be
// positive or the loop never advances. Events at or past the end are not sent.
Signal EffectHost::render(const Signal& input, const std::vector<TimedEvent>& events, int block,
                          const std::function<void(long)>& beforeBlock)
{
    const long total = static_cast<long>(input[0].size());
    Signal output;
    output[0].reserve(input[0].size());
    output[1].reserve(input[0].size());
    instance->ensureBuffers(block);
    for (long pos = 0; pos < total; pos += block) {
        const int n = static_cast<int>(std::min<long>(block, total - pos));
        // Runs ahead of the block's events and audio, so a change made here comes before the frame
        // at pos.
        if (beforeBlock)
            beforeBlock(pos);
        std::vector<vst2::VstMidiEvent> due;
        for (const TimedEvent& e : events) {
            if (e.frame >= pos && e.frame < pos + n) {
                vst2::VstMidiEvent ev = e.event;
                // Offsets count from the block's start: with blocks of 512, frame 700 goes into
                // the second one at 188.
                ev.deltaFrames = static_cast<int32_t>(e.frame - pos);
                due.push_back(ev);
            }
        }
        if (!due.empty())
            instance->sendEvents(due);
        for (int c = 0; c < 2; ++c)
            std::copy(input[c].begin() + pos, input[c].begin() + pos + n, instance->input(c).begin());
        instance->process(n);
        for (int c = 0; c < 2; ++c)
            output[c].insert(output[c].end(), instance->output(c).begin(), instance->output(c).begin() + n);
    }
    return output;
}

Signal constantSignal(long frames, float left, float right)
{
    return {std::vector<float>(static_cast<size_t>(frames), left),
            std::vector<float>(static_cast<size_t>(frames), right)};
}

// Each sample tells its own frame and, by its sign, its channel; floats hold these whole numbers
// exactly up to 16777216.
Signal rampSignal(long frames)
{
    Signal s{std::vector<float>(static_cast<size_t>(frames)), std::vector<float>(static_cast<size_t>(frames))};
    for (long i = 0; i < frames; ++i) {
        s[0][static_cast<size_t>(i)] = static_cast<float>(i);
        s[1][static_cast<size_t>(i)] = -static_cast<float>(i);
    }
    return s;
}

// Both channels draw in turn from one generator, so they differ, yet the same seed repeats the
// signal.
Signal noiseSignal(long frames, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    Signal s{std::vector<float>(static_cast<size_t>(frames)), std::vector<float>(static_cast<size_t>(frames))};
    for (long i = 0; i < frames; ++i) {
        s[0][static_cast<size_t>(i)] = dist(rng);
        s[1][static_cast<size_t>(i)] = dist(rng);
    }
    return s;
}

}  // namespace effects_test
