// Shared pieces of the host-abuse suite: the six deliverables as the suite loads them, a
// deterministic random source, and the checks every abuse test ends with (the instance still
// answers, renders finite samples and hands out its state).
//
// Which file stands for a deliverable: the built deliverable itself, except for the two Virus
// tools, whose deliverables cannot make an instance on a machine without an ALSA sequencer (their
// entry point answers null there). For them the suite loads their test twins (KivoVirusTiMem.so,
// KivoVirusMem.so): the same objects on the in-memory MIDI bus, with two ports on that bus the
// tools can open. The deliverables themselves are still loaded and unloaded by LoadUnloadTest.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/host/TestHost.h"
#include "tests/support/MemoryMidiBus.h"

namespace reliability_test {

using Bytes = std::vector<uint8_t>;

struct Deliverable {
    const char* name;        // product (deliverable file name without .so)
    const char* loadedFile;  // what the suite loads for it (a test twin for the Virus tools)
    bool renders;            // writes audio (the Virus tools leave the outputs alone)
    bool hasEditor;
    bool virusTool;
};

const std::vector<Deliverable>& deliverables();
// GoogleTest prints the parameter of a failing case with this.
inline void PrintTo(const Deliverable& d, std::ostream* os)
{
    *os << d.name;
}
std::string deliverableName(const ::testing::TestParamInfo<Deliverable>& info);
// The rows of deliverables() with these names, in that table's order.
std::vector<Deliverable> deliverablesNamed(const std::vector<std::string>& names);

// The file the suite loads for a deliverable (see above).
std::string modulePath(const Deliverable& d);
// The library of a deliverable, opened once per test binary and kept open (the modules stay
// mapped after dlclose anyway). Fails the test when it does not load.
host_test::PluginLibrary& library(const Deliverable& d);
// A new instance started as a host starts it (open, rate, block size, resume), tempo 120.
// Null (test failed) when the entry point answers null.
std::unique_ptr<host_test::PluginInstance> startInstance(const Deliverable& d, float rate = 44100.0f, int block = 512);

// For the Virus twins: the module's bus, with the two ports "Reliability In" / "Reliability Out"
// added once per module; a chunk naming them opens them.
support_test::MemoryMidiBus* bus(const Deliverable& d);
// Their ids on that bus (-1 for the other deliverables).
int busInPort(const Deliverable& d);
int busOutPort(const Deliverable& d);
extern const char* const kInPortName;
extern const char* const kOutPortName;

// Deterministic: a failing case reproduces from its seed, which the tests print.
using Random = std::mt19937;
// Values a careless host or a corrupt project sends as parameters.
float nastyFloat(Random& rng);
// Any byte pattern as a float, NaNs with payloads and denormals included.
float anyFloat(Random& rng);

// Fills the inputs with a fixed noise pattern in -1..1 (effects need signal to show faults).
void fillNoise(host_test::PluginInstance& fx, int frames, uint32_t seed = 7);
// Index of the first sample of output channels 0 and 1 (first `frames` frames) that is not
// finite, or -1.
long firstNonFinite(host_test::PluginInstance& fx, int frames);
// Index of the first sample where two renderings differ (a NaN differs from everything; where
// one is shorter, the index where it ends), or -1 when they are the same sample for sample.
long firstDifference(const std::vector<float>& a, const std::vector<float>& b);

// The instance still does its job after an abuse or an odd host (StillWorks.cpp):
// - in the state the abuse left, a note and a few blocks render finite samples, its text answers
//   are terminated and its chunk comes back byte for byte from a fresh instance;
// - given a sane state again, it does what the deliverable is for: the synthesizer sounds a note;
//   the crusher turns a constant input into its known output; trigger and gate pass their input
//   unchanged with no note held and loop or gate it while one is; the remote editor forwards a
//   note to the synthesizer's port; the librarian sets the synthesizer into sequencer mode when
//   its chunk names the ports and files a dump the synthesizer sends.
void expectStillWorks(const Deliverable& d, host_test::PluginInstance& fx, const std::string& after);

// A state chunk worth saving: parameters set to varied values, and for the Virus tools a chunk
// that names the bus ports and carries 524-byte dumps (whole patches with names).
void giveVariedState(const Deliverable& d, host_test::PluginInstance& fx, uint32_t seed);

// Virus dumps: the header, command 10, byte 8 = part, a ten-letter name at 249, F7 last.
Bytes virusDump(size_t size, int part, const std::string& name = "Reliable01");
// KivoVirusTi's chunk: in NUL out NUL part(le32) length(le32) dump marker(le32).
Bytes remoteEditorChunk(const std::string& in, const std::string& out, int32_t part, const Bytes& dump);
// KivoVirus's chunk, version 2: magic, version, 16 x (length(be32) dump), in and out names.
Bytes librarianChunk(const std::vector<Bytes>& slots, const std::string& in, const std::string& out);

}  // namespace reliability_test
