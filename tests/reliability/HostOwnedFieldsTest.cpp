// The record's `user` field (and resvd1/resvd2) belong to the host: hosts such as MusE keep their
// own pointer there, written before effOpen. This is the shortest host that does so, run in a
// child process so that a plug-in which takes the host's pointer for its own dies there with a
// signal and the test reports it, instead of taking the test binary down.
#include <dlfcn.h>

#include "tests/reliability/AbuseSupport.h"

namespace reliability_test {
namespace {

intptr_t silentHost(vst2::AEffect*, int32_t, int32_t, intptr_t, void*, float)
{
    return 0;
}

// Exits 0 when every call returned; a plug-in that reads the host's fields as its own crashes.
[[noreturn]] void runHostThatOwnsUser(const std::string& path)
{
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        std::_Exit(2);
    auto entry = reinterpret_cast<vst2::AEffect* (*)(vst2::audioMasterCallback)>(dlsym(module, "VSTPluginMain"));
    vst2::AEffect* effect = entry != nullptr ? entry(silentHost) : nullptr;
    if (effect == nullptr)
        std::_Exit(3);
    static int hostsOwnObject = 0;
    effect->user = &hostsOwnObject;
    effect->resvd1 = 0x5A5A5A5A;
    effect->resvd2 = -1;
    effect->dispatcher(effect, vst2::effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, vst2::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    effect->dispatcher(effect, vst2::effSetBlockSize, 0, 512, nullptr, 0.0f);
    effect->dispatcher(effect, vst2::effMainsChanged, 0, 1, nullptr, 0.0f);
    effect->dispatcher(effect, vst2::effClose, 0, 0, nullptr, 0.0f);
    std::_Exit(0);
}

class HostOwnedFields : public ::testing::TestWithParam<Deliverable> {};

TEST_P(HostOwnedFields, AHostPointerInUserBeforeOpenIsLeftAlone)
{
    const Deliverable& d = GetParam();
    // Fork-and-exec: the child starts from a fresh process, without this one's threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runHostThatOwnsUser(modulePath(d)), ::testing::ExitedWithCode(0), "") << d.loadedFile;
}

INSTANTIATE_TEST_SUITE_P(Deliverables, HostOwnedFields, ::testing::ValuesIn(deliverables()), deliverableName);

}  // namespace
}  // namespace reliability_test
