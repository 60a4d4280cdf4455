// The fixture of the window's component tests: a real KivoVirus on the in-memory MIDI bus (the
// test plays the ALSA sequencer and the synthesizer), the window over it with a scripted file
// chooser and alert sink, and the message loop of the test's own thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/juce/JuceHeader.h"
#include "plugins/virus_librarian/KivoVirus.h"
#include "plugins/virus_librarian/gui/VirusEditor.h"
#include "tests/support/MemoryMidiBus.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/VirusTestData.h"

namespace virus_librarian_gui_test {

using Bytes = std::vector<uint8_t>;

using support_test::kInName;
using support_test::kOutName;

// F0 00 20 33 01 10 10 00 <part> ... F7 of `size` bytes; from 524 bytes on `name` sits at 249.
Bytes makeDump(uint8_t part, size_t size = 524, const std::string& name = "", uint8_t fill = 0x11);
using support_test::dumpRequest;
using support_test::sequencerMode;

Bytes readFile(const juce::File& file);
void writeFile(const juce::File& file, const Bytes& bytes);

// Stands in for the modal file dialog (the alerts are recorded by the fixture's presenter).
using ScriptedDialogs = support_test::ScriptedFileChooser;

// Runs the message loop until `done` holds or `limitMs` passed; answers `done`.
bool runLoopUntil(const std::function<bool()>& done, int limitMs = 3000);
// Runs every message posted so far (and what they post before the fence comes up).
void drainMessages();

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds the two usual ports to the bus (the plug-in is not pointed at them).
    void addPorts();
    // Points the plug-in at both ports through its setters and forgets what was sent.
    void openPluginPorts();
    void makeWindow();
    // Paints the window as JUCE does on screen (which refreshes it), into an image.
    juce::Image paintWindow();

    juce::TextEditor& nameField(int row) { return *static_cast<juce::TextEditor*>(window->control(row)); }
    juce::ComboBox& selector(int index) { return *static_cast<juce::ComboBox*>(window->control(index)); }
    juce::Button& button(int id) { return *window->buttonFor(id); }
    std::vector<std::vector<unsigned char>> sent() { return bus.sentMessages(outPort); }
    // The synthesizer sends `bytes`; waits until the plug-in has filed it and the posted
    // refresh has run.
    void receiveFromSynth(const Bytes& bytes);
    // Every alert shown so far in this test (the plug-in's and the window's file errors, which
    // share one alert), after the posted ones have run.
    std::vector<std::string> pluginAlerts();

    support_test::MemoryMidiBus& bus = support_test::memoryMidiBus();
    int inPort = -1;
    int outPort = -1;
    std::unique_ptr<KivoVirus> plugin;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::unique_ptr<VirusEditor> window;
    juce::File folder;  // a fresh temporary folder per test

private:
    static void recordAlert(const char* text, void* self);
    std::vector<std::string> alerts;
};

}  // namespace virus_librarian_gui_test
