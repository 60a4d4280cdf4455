// A plug-in that does nothing: what remains of a processing call through it is the framework's
// own cost (tempo query, event queue, stretch loop, MIDI decoding).
#include "tests/support/StubPlugin.h"

namespace framework_bench {
namespace {

class NullPlugin : public support_test::StubPlugin {
public:
    NullPlugin() : StubPlugin("BenchNull", "KvBn") {}
};

[[maybe_unused]] const bool registered = support_test::registerStubFactory<NullPlugin>();

}  // namespace
}  // namespace framework_bench
