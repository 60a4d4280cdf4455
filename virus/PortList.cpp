#include "virus/PortList.h"

#include "virus/MidiPort.h"

namespace {

// The temporary client is destroyed (unique_ptr) before the list is returned, or when a name
// query throws; nothing is caught.
template <typename Port>
std::vector<std::string> portNames(Port& port)
{
    std::vector<std::string> names;
    const unsigned int count = port.getPortCount();
    for (unsigned int i = 0; i < count; ++i)
        names.push_back(port.getPortName(i));
    return names;
}

}  // namespace

std::vector<std::string> listMidiOutputPorts()
{
    auto port = virus::midiBackend().createOutput(virus::kOutputClientName);
    return portNames(*port);
}

std::vector<std::string> listMidiInputPorts()
{
    auto port = virus::midiBackend().createInput(virus::kInputClientName, virus::kInputQueueSizeLimit);
    return portNames(*port);
}
