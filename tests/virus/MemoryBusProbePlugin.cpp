// A test-only plug-in that shows the in-memory MIDI bus working across a module boundary: it
// holds its ports the way the Virus tools do, feeds what arrives to a CSorvane and answers
// through it (a parameter change is echoed as a control change, a dump is sent back to the next
// part). Built with the in-memory backend and the bus export map; never shipped.
#include "framework/IHost.h"
#include "tests/support/StubPlugin.h"
#include "virus/CSorvane.h"
#include "virus/IMidiSink.h"
#include "virus/IMidiSource.h"
#include "virus/MidiPort.h"
#include "virus/VirusMessages.h"
#include "virus/VirusPatch.h"

#include <mutex>

namespace virus_test {
namespace {

class BusProbe : public support_test::StubPlugin, public IMidiSink, public IMidiSource {
public:
    BusProbe()
        : StubPlugin("KivoBusProbe", "Kbus"),
          midiIn(virus::midiBackend().createInput(virus::kInputClientName, virus::kInputQueueSizeLimit)),
          midiOut(virus::midiBackend().createOutput(virus::kOutputClientName)), link(this)
    {
        midiIn->setCallback(&BusProbe::midiInputCallback, this);
        if (midiIn->getPortCount() > 0) {
            midiIn->ignoreTypes(false, true, true);
            midiIn->openPort(0, virus::kInputPortName);
        }
        if (midiOut->getPortCount() > 0) {
            midiOut->openPort(0, virus::kOutputPortName);
            link.connect(this, this);
        }
    }

    ~BusProbe() override
    {
        // Input first: closing joins the input thread, so no callback runs during teardown.
        midiIn->closePort();
    }

    // IMidiSink
    void send(const void* data, int length) override
    {
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        const std::vector<unsigned char> message(bytes, bytes + length);
        std::lock_guard<std::mutex> lock(outputLock);
        midiOut->sendMessage(&message);
    }
    void patchReceived(int part, const VirusPatch& patch) override { link.sendPatch(part + 1, patch); }
    void parameterReceived(int part, int number, int value) override
    {
        const std::vector<uint8_t> echo = controlChangeMessage(part, number, value);
        send(echo.data(), static_cast<int>(echo.size()));
    }

    // IMidiSource: never delivers.
    void prepare() override {}
    bool read(std::vector<uint8_t>&) override { return false; }

private:
    static void midiInputCallback(double, std::vector<unsigned char>* message, void* userData)
    {
        static_cast<BusProbe*>(userData)->link.parseMidi(message->data(), message->size());
    }

    std::unique_ptr<virus::MidiInputPort> midiIn;
    std::unique_ptr<virus::MidiOutputPort> midiOut;
    std::mutex outputLock;
    CSorvane link;
};

const bool registered = support_test::registerStubFactory<BusProbe>();

}  // namespace
}  // namespace virus_test
