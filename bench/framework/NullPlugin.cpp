// A plug-in that does nothing: what remains of a processing call through it is the framework's
// own cost (tempo query, event queue, stretch loop, MIDI decoding).
#include "framework/IPlugin.h"

namespace framework_bench {
namespace {

class NullPlugin : public VANTORE::IPlugin {
public:
    void setSampleRate(float) override {}
    void process(float**, float**, long) override {}
    void setTempo(float) override {}
    void noteOn(int, int, int) override {}
    void noteOff(int, int, int) override {}
    std::string getProductName() override { return "BenchNull"; }
    std::string getVendorName() override { return "Kivo"; }
    void getUniqueId(char id[4]) override
    {
        id[0] = 'K';
        id[1] = 'v';
        id[2] = 'B';
        id[3] = 'n';
    }
};

VANTORE::IPlugin* createPlugin(VANTORE::IHost*)
{
    return new NullPlugin();
}

[[maybe_unused]] const bool registered = VANTORE::registerPluginFactory(createPlugin);

}  // namespace
}  // namespace framework_bench
