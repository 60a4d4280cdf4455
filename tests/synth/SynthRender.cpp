#include "tests/synth/SynthRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace synth_test {

Timed on(int frame, int note, int channel, int velocity)
{
    return {frame, host_test::noteOn(0, channel, note, velocity)};
}

Timed off(int frame, int note, int channel)
{
    return {frame, host_test::noteOff(0, channel, note, 0)};
}

Timed bend(int frame, int lsb, int msb)
{
    return {frame, host_test::pitchBend(0, 0, lsb, msb)};
}

std::vector<float> render(host_test::PluginInstance& fx, const Score& score, int total, int block)
{
    std::vector<float> left;
    left.reserve(static_cast<size_t>(total));
    size_t next = 0;
    bool rightMatches = true;
    for (int start = 0; start < total; start += block) {
        const int n = std::min(block, total - start);
        std::vector<vst2::VstMidiEvent> events;
        // The score is sorted by frame; events of one block keep their order.
        while (next < score.size() && score[next].frame < start + n) {
            vst2::VstMidiEvent e = score[next].event;
            e.deltaFrames = score[next].frame - start;
            events.push_back(e);
            ++next;
        }
        if (!events.empty())
            fx.sendEvents(events);
        fx.process(n);
        const float* l = fx.output(0).data();
        const float* r = fx.output(1).data();
        rightMatches = rightMatches && std::memcmp(l, r, sizeof(float) * static_cast<size_t>(n)) == 0;
        left.insert(left.end(), l, l + n);
    }
    EXPECT_TRUE(rightMatches) << "the right channel must be a copy of the left";
    return left;
}

double zeroCrossingFrequency(const std::vector<float>& x, int from, int to, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (int i = from + 1; i < to; ++i) {
        const double a = x[static_cast<size_t>(i - 1)], b = x[static_cast<size_t>(i)];
        if (a < 0.0 && b >= 0.0) {
            // Places the crossing between the two samples on a straight line: -0.1 followed by 0.3
            // crosses a quarter of the way along.
            const double t = (i - 1) + (-a) / (b - a);
            if (crossings == 0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    // n crossings enclose n - 1 periods. Fewer than two enclose none, hence the 0 above.
    return (crossings - 1) * sampleRate / (last - first);
}

double toneAmplitude(const std::vector<float>& x, int from, int to, double frequency, double sampleRate)
{
    const double w = 2.0 * M_PI * frequency / sampleRate;
    // Hann window: a neighbouring tone leaks in at well under 1 %.
    const int n = to - from;
    double re = 0.0, im = 0.0;
    for (int i = from; i < to; ++i) {
        const double window = 0.5 - 0.5 * std::cos(2.0 * M_PI * (i - from) / n);
        re += window * x[static_cast<size_t>(i)] * std::cos(w * i);
        im += window * x[static_cast<size_t>(i)] * std::sin(w * i);
    }
    // The window averages 0.5 and a matching tone yields another 0.5, so the sums come to
    // amplitude x n / 4.
    return 4.0 * std::hypot(re, im) / n;
}

int lastNonZero(const std::vector<float>& x, int from, int to)
{
    for (int i = to - 1; i >= from; --i)
        if (x[static_cast<size_t>(i)] != 0.0f)
            return i;
    // One before the range means that it is silent; firstNonZero answers to in that case.
    return from - 1;
}

int firstNonZero(const std::vector<float>& x, int from, int to)
{
    for (int i = from; i < to; ++i)
        if (x[static_cast<size_t>(i)] != 0.0f)
            return i;
    return to;
}

double midiFrequency(double note)
{
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

host_test::PluginLibrary& felmarLibrary()
{
    static std::unique_ptr<host_test::PluginLibrary> library = [] {
        std::string error;
        auto lib = host_test::PluginLibrary::open(host_test::deliverablePath("KivoFelmar"), &error);
        if (!lib)
            ADD_FAILURE() << "KivoFelmar.so does not load: " << error;
        return lib;
    }();
    if (!library)
        std::abort();
    return *library;
}

std::unique_ptr<host_test::PluginInstance> newFelmar(float sampleRate, int blockSize)
{
    auto fx = felmarLibrary().instantiate();
    if (!fx)
        return fx;
    fx->setTempo(145.0);
    fx->startLikeHost(sampleRate, blockSize);
    return fx;
}

}  // namespace synth_test
