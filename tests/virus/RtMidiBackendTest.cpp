// The production backend on a machine without an ALSA sequencer: making a client throws
// RtMidiError, and the port lists pass it on.
#include "virus/MidiPort.h"
#include "virus/PortList.h"

#include <RtMidi.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace virus_test {
namespace {

// Looks for the ALSA sequencer device and, where it is absent, checks that making either kind of
// client throws a driver error and that the port lists let the exception through. Both tests skip
// where the device exists, as making a client could then succeed.
bool haveSequencer()
{
    struct stat info;
    return stat("/dev/snd/seq", &info) == 0;
}

TEST(VirusRtMidiBackend, ClientsCannotBeMadeWithoutASequencer)
{
    if (haveSequencer())
        GTEST_SKIP() << "this machine has an ALSA sequencer";
    for (bool input : {true, false}) {
        try {
            if (input)
                virus::midiBackend().createInput(virus::kInputClientName, virus::kInputQueueSizeLimit);
            else
                virus::midiBackend().createOutput(virus::kOutputClientName);
            // Reached only if no exception came. One of another type is not caught here and fails
            // the test by itself.
            ADD_FAILURE() << (input ? "input" : "output") << " client made without a sequencer";
        } catch (const RtMidiError& e) {
            EXPECT_EQ(e.getType(), RtMidiError::DRIVER_ERROR);
            EXPECT_NE(std::string(e.what()).find("error creating ALSA sequencer client object"), std::string::npos)
                << e.what();
        }
    }
}

TEST(VirusRtMidiBackend, PortListsPassTheErrorOn)
{
    if (haveSequencer())
        GTEST_SKIP() << "this machine has an ALSA sequencer";
    EXPECT_THROW(listMidiOutputPorts(), RtMidiError);
    // Wider than the line above: RtMidiError derives from std::exception.
    EXPECT_THROW(listMidiInputPorts(), std::exception);
}

}  // namespace
}  // namespace virus_test
