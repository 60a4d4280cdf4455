// The editor window of KivoVirusTi, 430 x 590 pixels: the current patch's name, Recv / Send /
// Export / Import, the MIDI input and output port choices, the part choice, the title, and below
// them four tabbed pages with one knob per parameter.
//
// It holds no state of its own beyond its controls: what it shows is read from the plug-in
// (ports and part by updateControls, the patch name and knob positions by a 100 ms timer), and
// what the user does goes straight to the plug-in. It reaches the plug-in only through its public
// operations: the plug-in's accessors copy or store the current patch, port names and part under
// the plug-in's lock, held just for that; files and alerts run with no lock held.
//
// Threads: made and deleted by the host's GUI thread inside effEditOpen / effEditClose, which
// hold JUCE's message-manager lock (no timer or listener runs meanwhile); everything else (timer,
// listeners, the file dialog's modal loop, knob drags) runs on the shared message thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/KnobComponent.h"
#include "framework/juce/JuceHeader.h"
#include "plugins/virus_remote_editor/gui/KnobParamMapper.h"
#include "virus/tools/PortComboBox.h"
#include "virus/tools/ToolFileDialog.h"

class KivoVirusTi;

class KivoVirusTiEditor : public juce::Component,
                          public juce::Button::Listener,
                          public juce::ComboBox::Listener,
                          public juce::Timer {
public:
    static constexpr int kWidth = 430;
    static constexpr int kHeight = 590;
    static constexpr juce::uint32 kBackground = 0xff101010;
    static constexpr int kTimerIntervalMs = 100;

    // The patch file dialog: JUCE's own open dialog for one existing "*.viruspatch" file, from the
    // user's home folder (Export, too, overwrites only a file that exists).
    static virus::FileDialogStyle patchDialogStyle();
    static constexpr const char* kPatchFilePattern = "*.viruspatch";

    // [host GUI thread, message-manager lock held] Builds the window; `plugin` is not owned and
    // outlives the editor. `chooser` asks the user for a patch file (null: the dialog of
    // patchDialogStyle; tests pass a script). Listing the MIDI ports may throw the port layer's
    // RtMidiError: the children made so far are then released and the exception goes on to the
    // framework.
    explicit KivoVirusTiEditor(KivoVirusTi* plugin, std::shared_ptr<virus::FileChooser> chooser = nullptr);
    // [host GUI thread, message-manager lock held] Children first (the pages take the knobs and
    // labels with them), then the mappers the knobs pointed to, then the timer.
    ~KivoVirusTiEditor() override;

    KivoVirusTiEditor(const KivoVirusTiEditor&) = delete;
    KivoVirusTiEditor& operator=(const KivoVirusTiEditor&) = delete;

    void paint(juce::Graphics& g) override;
    // [message thread] Recv: request the patch, then updateControls. Send: send the current
    // patch. Export, Import: the file actions.
    void buttonClicked(juce::Button* button) override;
    // [message thread] A port box passes its port name to the plug-in (which reopens the ports
    // only when the name changed); the part box stores the part. Then updateControls.
    void comboBoxChanged(juce::ComboBox* box) override;
    // [message thread, every 100 ms] The patch name, and every knob not being dragged.
    void timerCallback() override;

    // [message thread, or the constructor] Recv and Send enabled as the open ports allow; the
    // three boxes select what the plug-in holds. A selection that changes makes JUCE call
    // comboBoxChanged once more, later, which then finds nothing to change.
    void updateControls();
    // [message thread] Asks for a file; writes the current patch's bytes to it ("Failed saving
    // file." when it cannot be written).
    void exportPatch();
    // [message thread] Asks for a file; reads it into the current patch ("Failed importing file."
    // when it cannot be read). Sends nothing and changes no parameter.
    void importPatch();

private:
    // [message thread] The chosen file's full path, or "" when cancelled. The editor may be gone
    // when this returns (deleting it ends the dialog).
    std::string askForPatchFile();
    // The knob area (KnobPages.cpp): four pages of up to 64 knobs with their names.
    void buildKnobPages();
    void buildControls();
    void addLabel(const juce::String& text, juce::Point<float> topLeft, juce::Point<float> topRight,
                  juce::Point<float> bottomLeft, float fontHeight, juce::Component& parent);

    KivoVirusTi* plugin;  // not owned
    // The children below are owned through the component tree: the destructor (or a constructor
    // that throws) deletes them all.
    juce::TextButton* recvButton = nullptr;
    juce::TextButton* sendButton = nullptr;
    juce::TextButton* exportButton = nullptr;
    juce::TextButton* importButton = nullptr;
    juce::TextEditor* patchNameEditor = nullptr;
    virus::PortComboBox* inputPortBox = nullptr;
    virus::PortComboBox* outputPortBox = nullptr;
    juce::ComboBox* partBox = nullptr;
    // One per parameter, in parameter order; mapper i has index i and listens to knob i.
    std::vector<std::unique_ptr<KnobParamMapper>> mappers;
    std::vector<VANTORE::KnobComponent*> knobs;  // owned by the pages

    std::shared_ptr<virus::FileChooser> chooser;
    // JUCE 1.x's light look (JUCE 7's default is dark) for every control; colours the window
    // sets itself (background, tabs, labels) are explicit. Detached before it goes.
    juce::LookAndFeel_V2 look;
};
