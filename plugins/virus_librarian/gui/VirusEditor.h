// VirusEditor: the window of the patch librarian KivoVirus, 400 x 500 pixels. One row per slot
// (the slot's patch name, Recv, Send, Export, Import), a chooser each for the MIDI input and
// output port with their labels, and the title. The window keeps no copy of the plug-in's
// state: every refresh (each paint, each handler, and each received dump) reads the slots, the
// port names and the ports' open state from the plug-in anew.
//
// Ownership: made by KivoVirus::createEditor, owned by the framework's editor wrapper, which
// deletes it before the plug-in; the window owns all its child components. It is registered
// with the plug-in from the end of its constructor to the start of its destructor.
//
// Threads: the shared message thread paints it and runs its handlers and dialogs. The
// constructor and destructor run on the host's GUI thread under JUCE's message-manager lock.
// The refresh after a received dump is posted to the message thread by the plug-in and reaches
// only windows still registered. The window takes no lock of its own: the plug-in's operations
// take the plug-in's.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/juce/JuceHeader.h"
#include "plugins/virus_librarian/LibrarianWindow.h"
#include "virus/tools/PortComboBox.h"
#include "virus/tools/ToolFileDialog.h"

class KivoVirus;

class VirusEditor : public juce::Component,
                    public juce::Button::Listener,
                    public juce::ComboBox::Listener,
                    public librarian::LibrarianWindow {
public:
    static constexpr int kNumRows = 16;
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 500;
    static constexpr juce::uint32 kBackground = 0xff303040;

    // Command ids; row i adds i.
    static constexpr int kSendId = 1101;
    static constexpr int kRecvId = 1201;
    static constexpr int kExportId = 1301;
    static constexpr int kImportId = 1401;
    // The bank export of all sixteen slots into one Standard MIDI File. No button carries it.
    static constexpr int kBankExportId = 1018;

    // Indices into controls(): 0..15 the name fields, then the two port choosers.
    static constexpr int kInputSelector = 16;
    static constexpr int kOutputSelector = 17;

    // The file dialog of every file command (export, import and bank export alike): titled "Export
    // patch" with the instructions "Choose a file name for your patch.", the overwrite warning on,
    // a light grey background and the light look, at JUCE's default location.
    static virus::FileDialogStyle slotDialogStyle();
    static constexpr juce::uint32 kDialogBackground = 0xffb8b8b8;

    // [host GUI thread, message-manager lock held] Builds the window and registers it with the
    // plug-in. Lists the MIDI ports once: when the port layer cannot make its temporary client
    // that throws, and then everything made so far is released and nothing is registered.
    // `chooser` null: the dialog of slotDialogStyle (tests pass a script). Errors go to the
    // shared error alert (virus/tools/ErrorAlert.h).
    explicit VirusEditor(KivoVirus* plugin, std::shared_ptr<virus::FileChooser> chooser = nullptr);
    // [host GUI thread, message-manager lock held] Unregisters, then deletes the children.
    ~VirusEditor() override;

    VirusEditor(const VirusEditor&) = delete;
    VirusEditor& operator=(const VirusEditor&) = delete;

    // [message thread] Shows the plug-in's present state. A refresh that finds the window already
    // showing it changes nothing and asks for no repaint, so the refresh in paint never leads to
    // another paint.
    void refresh() override;

    void paint(juce::Graphics& g) override;
    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* box) override;

    // [message thread] The commands of the buttons (and the bank export); unknown ids do nothing.
    void handleCommand(int id);
    void receiveSlot(int row);
    void sendSlot(int row);
    void exportSlot(int row);
    void importSlot(int row);

    // [message thread] The file dialog: the chosen file's full path, or "" when cancelled or
    // when this window was deleted while the dialog ran. *isMidiFile tells whether the name
    // ends in ".mid" exactly (letter case counts); it is not written when "" is answered.
    std::string chooseSlotFile(const juce::String& pattern, bool saveMode, bool* isMidiFile);

    // For tests and the layout: the 18 controls (name fields, then the two selectors) and the
    // button of a command id (null for none).
    juce::Component* control(int index) const { return controls[index]; }
    juce::Button* buttonFor(int id) const;
    int commandOf(juce::Button* button) const;

private:
    void addButton(juce::Button* button, int id);
    juce::TextEditor* nameField(int row) const;
    virus::PortComboBox* selector(int index) const;
    void exportBank();
    // Makes a child owned by this window: released with it, also when the constructor throws.
    template <typename T, typename... Args>
    T* own(Args&&... args);

    bool received[kNumRows];
    KivoVirus* plugin;
    std::map<juce::Button*, int> buttonIds;
    std::map<int, juce::Button*> buttonsById;
    juce::Component* controls[kNumRows + 2] = {};

    std::shared_ptr<virus::FileChooser> dialogs;
    // JUCE 7's default look is dark; the window keeps the light look of the JUCE generation it
    // was drawn for (white name fields, grey buttons). Outlives the children that use it.
    juce::LookAndFeel_V2 look;
    // Declared last, so they are released first (before the maps that point to them); the
    // children are deleted after the destructor's body has unregistered the window.
    std::vector<std::unique_ptr<juce::Component>> children;
};
