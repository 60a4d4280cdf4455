// The crusher shares its values, its sample rate and its recompute flag with the audio thread;
// label "concurrency", so the ThreadSanitizer stage shows the sharing is free of data races.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "plugins/effects/dsp/Crusher.h"

namespace effects_test {
namespace {

// A host thread writing parameters while the audio thread renders: the last write wins even when
// it lands while coefficients are being computed (run under ThreadSanitizer this also shows the
// sharing is free of data races).
TEST(Crusher, ParameterWrittenDuringProcessingIsNotLost)
{
    auto owned = std::make_unique<effects::Crusher>();
    effects::Crusher& crusher = *owned;
    std::atomic<bool> writing{true};
    std::thread host([&] {
        for (int i = 0; i < 20000; ++i)
            crusher.setValue(effects::kCrusherRate, (i % 2) ? 0.235f : 0.5f);
        crusher.setValue(effects::kCrusherRate, 0.235f);
        writing.store(false);
    });
    std::vector<float> in(16, 0.1f), out0(16), out1(16);
    while (writing.load())
        crusher.process(in.data(), in.data(), out0.data(), out1.data(), 16);
    host.join();
    crusher.process(in.data(), in.data(), out0.data(), out1.data(), 16);
    EXPECT_EQ(crusher.coefficients().holdLength, 117);
}

}  // namespace
}  // namespace effects_test
