// Every deliverable through every row of the host-behaviour table (tests/host/x11/HostBehaviours.h):
// afterwards the instance holds the state of the project it was given, plays exactly what the
// instance that saved that project plays, and still does its job (expectStillWorks); scanners
// leave no thread behind and the module goes on making working instances. Runs in a private Xvfb
// (kivo_testhost_x11_main) for the editor rows.
#include <thread>

#include "tests/host/x11/HostBehaviours.h"
#include "tests/host/x11/HostWindow.h"
#include "tests/reliability/AbuseSupport.h"

namespace reliability_test {
namespace {

using host_test::x11::HostBehaviour;

// Not the test host's defaults, so that a set-up call that went missing shows in the samples.
constexpr float kRate = 48000.0f;
constexpr int kBlock = 256;
constexpr int kFrames = 8 * kBlock;

// The same notes and noise for every instance: a note that starts inside the first block and ends
// inside the fifth.
std::array<std::vector<float>, 2> play(host_test::PluginInstance& fx)
{
    static const std::array<std::vector<float>, 2> source = [] {
        std::array<std::vector<float>, 2> s;
        Random rng(5);
        std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
        for (auto& channel : s)
            for (int i = 0; i < kFrames; ++i)
                channel.push_back(noise(rng));
        return s;
    }();
    fx.setTempo(120.0);
    std::array<std::vector<float>, 2> out;
    for (int block = 0; block < kFrames / kBlock; ++block) {
        if (block == 0)
            fx.sendEvents({host_test::noteOn(17, 0, 64, 100)});
        if (block == 4)
            fx.sendEvents({host_test::noteOff(99, 0, 64, 0)});
        fx.ensureBuffers(kBlock);
        for (int c = 0; c < 2; ++c) {
            std::copy_n(source[size_t(c)].begin() + block * kBlock, kBlock, fx.input(c).begin());
            std::fill_n(fx.output(c).begin(), kBlock, 0.125f);
        }
        fx.process(kBlock);
        for (int c = 0; c < 2; ++c)
            out[size_t(c)].insert(out[size_t(c)].end(), fx.output(c).begin(), fx.output(c).begin() + kBlock);
    }
    return out;
}

// Index of the first frame where the two renderings differ on either channel, or -1.
long firstDifference(const std::array<std::vector<float>, 2>& a, const std::array<std::vector<float>, 2>& b)
{
    for (size_t c = 0; c < 2; ++c) {
        const long at = reliability_test::firstDifference(a[c], b[c]);
        if (at != -1)
            return at;
    }
    return -1;
}

using Case = std::tuple<Deliverable, HostBehaviour>;

class HostBehaviours : public ::testing::TestWithParam<Case> {};

TEST_P(HostBehaviours, LeaveAnInstanceThatPlaysAsThePoliteHostsDoes)
{
    const Deliverable& d = std::get<0>(GetParam());
    const HostBehaviour& row = std::get<1>(GetParam());
    SCOPED_TRACE(std::string(d.name) + ": a host that " + row.what);

    if (row.closesInstance()) {
        // The baseline: the module loaded (and the Virus twins' bus ports made), no instance yet.
        // The scanner's close must end every thread its instance started.
        bus(d);
        library(d);
        host_test::settleRuntimeThreads();
        const auto threadsBefore = host_test::processThreadIds();
        host_test::x11::HostBehaviourRun run = host_test::x11::runHostBehaviour(row, library(d), {}, kRate, kBlock);
        EXPECT_FALSE(run.instance);
        const auto left = host_test::threadsLeftSince(threadsBefore);
        EXPECT_TRUE(left.empty()) << "threads the scanner's instance left: " << host_test::describeThreads(left);
        // The module goes on making instances that work.
        auto next = startInstance(d, kRate, kBlock);
        ASSERT_TRUE(next);
        expectStillWorks(d, *next, row.name);
        return;
    }

    // The project a polite host saved: varied parameters, and for the Virus tools the bus ports
    // and patches. The instance that saved it stays, to play the reference.
    auto saver = startInstance(d, kRate, kBlock);
    ASSERT_TRUE(saver);
    giveVariedState(d, *saver, 21);
    host_test::x11::SavedProject project;
    project.chunk = saver->getChunk();
    for (int i = 0; i < saver->numParams(); ++i)
        project.parameters.push_back(saver->getParameter(i));

    host_test::x11::HostBehaviourRun run = host_test::x11::runHostBehaviour(row, library(d), project, kRate, kBlock);
    ASSERT_TRUE(run.instance) << "the entry point answered null";
    host_test::PluginInstance& fx = *run.instance;
    if (row.opensEditor() && d.hasEditor) {
        EXPECT_TRUE(run.editorPainted) << "the editor did not paint the host's window";
    }
    EXPECT_EQ(fx.getChunk(), project.chunk) << "holds another state than the project it was given";

    const auto expected = play(*saver);
    std::array<std::vector<float>, 2> played;
    if (row.processesOnAThreadOfItsOwn)
        std::thread([&] { played = play(fx); }).join();
    else
        played = play(fx);
    const long at = firstDifference(played, expected);
    EXPECT_EQ(at, -1) << "plays otherwise than the instance that saved the project, from frame " << at;
    if (row.writesHostFields()) {
        EXPECT_TRUE(host_test::x11::holdsTheHostsFields(fx.effect())) << "the plug-in wrote a field the host owns";
    }
    expectStillWorks(d, fx, row.name);
}

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Rows, HostBehaviours,
                         ::testing::Combine(::testing::ValuesIn(deliverables()),
                                            ::testing::ValuesIn(host_test::x11::hostBehaviours())),
                         caseName);

}  // namespace
}  // namespace reliability_test
