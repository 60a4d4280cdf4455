// The names of the MIDI ports the system offers now, for the editors' port choosers, in the
// backend's port order. Each call makes a temporary client through virus::midiBackend() (output:
// "RtMidi Output Client"; input: "RtMidi Input Client" with queue limit 100) and destroys it
// before returning. Nothing is caught: when no client can be made the backend's RtMidiError
// reaches the caller. Any thread; never from the audio path (each call opens a sequencer client).
//
// The JUCE side of choosing a port (PortComboBox, and selectComboItemByText in ComboSelect.h) is
// in virus/tools (target kivo_virus_tools), so that this part of the library stays free of JUCE.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> listMidiOutputPorts();
std::vector<std::string> listMidiInputPorts();
