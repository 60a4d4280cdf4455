// The fixture of the remote editor's component tests: a real KivoVirusTi on the in-memory MIDI
// bus (the test plays the ALSA sequencer and the synthesizer) with a recording host, the editor
// over it with a scripted file chooser, the alert recorder the test-only module also uses, and
// the message loop of the test's own thread (which is JUCE's message thread here; no display).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/IHost.h"
#include "framework/KnobComponent.h"
#include "framework/juce/JuceHeader.h"
#include "plugins/virus_remote_editor/KivoVirusTi.h"
#include "plugins/virus_remote_editor/gui/KivoVirusTiEditor.h"
#include "tests/support/MemoryMidiBus.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/VirusTestData.h"
#include "tests/virus_remote_editor/TestAlertLog.h"

namespace virus_remote_editor_gui_test {

using Bytes = std::vector<uint8_t>;
using Message = std::vector<unsigned char>;

using support_test::kInName;
using support_test::kOutName;

// F0 00 20 33 01 10 10 00 <part> ... F7 of `size` bytes; from 524 bytes on `name` sits at 249.
Bytes makeDump(uint8_t part, size_t size = 524, const std::string& name = "");
using support_test::sequencerMode;

Bytes readFile(const std::string& path);
void writeFile(const std::string& path, const Bytes& bytes);
bool fileExists(const std::string& path);

// Runs the message loop until `done` holds or `limitMs` passed; answers `done`.
bool runLoopUntil(const std::function<bool()>& done, int limitMs = 3000);
// Runs every message posted so far, and what those post in turn (a few rounds).
void drainMessages();
// Runs the loop for `ms` (timer ticks).
void runLoopFor(int ms);

class RecordingHost : public VANTORE::IHost {
public:
    void sendMidi(const uint8_t*, size_t) override {}
    void automate(int index, float value) override;
    std::vector<std::pair<int, float>> automations();
    void clear();

private:
    std::mutex mutex;
    std::vector<std::pair<int, float>> calls;
};

// The editor's controls as a user finds them: by kind and text, in child order.
struct EditorControls {
    explicit EditorControls(KivoVirusTiEditor& editor);
    juce::TextButton* button(const juce::String& text) const;

    juce::TextEditor* nameField = nullptr;
    std::vector<juce::TextButton*> buttons;
    std::vector<juce::ComboBox*> boxes;  // input port, output port, part
    std::vector<juce::DrawableText*> labels;
    juce::TabbedComponent* tabs = nullptr;
    juce::ComboBox* inputBox() const { return boxes.at(0); }
    juce::ComboBox* outputBox() const { return boxes.at(1); }
    juce::ComboBox* partBox() const { return boxes.at(2); }
};

// Knob i of the editor (page i / 64, knob i % 64 of that page), or null.
VANTORE::KnobComponent* knobOf(KivoVirusTiEditor& editor, int index);

// Synthetic mouse events for one component, as JUCE's peer would deliver them.
class MouseScript {
public:
    explicit MouseScript(juce::Component& c) : c(c) {}
    void press(juce::Point<float> at);
    void dragTo(juce::Point<float> at);
    void release(juce::Point<float> at);

private:
    juce::MouseEvent event(juce::Point<float> at, bool dragged);
    juce::Component& c;
    juce::Point<float> downAt;
    juce::Time downTime;
};

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Points the plug-in at the bus's ports through its setters (each reopens the ports and sends
    // sequencer mode), then forgets what was sent and the host's records.
    void openPorts(bool input = true, bool output = true);
    void makeEditor();
    EditorControls controls() { return EditorControls(*editor); }
    // What the plug-in wrote to the output port since the last clearSent.
    std::vector<Message> sent();
    void clearSent();
    std::vector<std::string> alertTexts();

    // A fresh scratch folder for this test's files.
    std::string scratchPath(const std::string& name) const;

    support_test::MemoryMidiBus* bus = nullptr;
    int inPort = -1;
    int outPort = -1;
    RecordingHost host;
    std::unique_ptr<KivoVirusTi> plugin;
    std::unique_ptr<KivoVirusTiEditor> editor;
    virus_remote_editor_test::TestAlertLog* alerts = nullptr;

    // The scripted chooser: each call records itself and answers `chooserAnswer` ("" = cancel).
    int chooserCalls = 0;
    std::function<std::string()> chooserAnswer;
    std::string scratch;
};

}  // namespace virus_remote_editor_gui_test
