// The plug-in class the suite's own test modules start from: each IPlugin operation a module does
// not observe does nothing (no sound is written, notes and tempo are dropped, the state is the
// framework's empty parameter chunk), and the names and id are the module's own. A module
// overrides only what it is built to watch.
#pragma once

#include <algorithm>
#include <string>

#include "framework/IPlugin.h"

namespace support_test {

class StubPlugin : public VANTORE::IPlugin {
public:
    // `uniqueId`: the record's four uniqueID bytes in memory order, e.g. "KvBn".
    StubPlugin(std::string productName_, const char (&uniqueId_)[5]) : productName(std::move(productName_))
    {
        std::copy(uniqueId_, uniqueId_ + 4, uniqueId);
    }

    void setSampleRate(float) override {}
    void process(float**, float**, long) override {}
    void setTempo(float) override {}
    void noteOn(int, int, int) override {}
    void noteOff(int, int, int) override {}
    std::string getProductName() override { return productName; }
    std::string getVendorName() override { return "Kivo"; }
    void getUniqueId(char id[4]) override { std::copy(uniqueId, uniqueId + 4, id); }

private:
    const std::string productName;
    char uniqueId[4];
};

// Registers, from a static initialiser as every deliverable does, a factory that makes a new
// `Plugin` (default-constructed) for each instance the host asks for.
template <class Plugin>
bool registerStubFactory()
{
    return VANTORE::registerPluginFactory([](VANTORE::IHost*) -> VANTORE::IPlugin* { return new Plugin; });
}

}  // namespace support_test
