#include "plugins/virus_librarian/gui/SlotFileDialog.h"

#include "plugins/virus_librarian/LibrarianAlerts.h"
#include "plugins/virus_librarian/gui/ExternalText.h"

namespace librarian_gui {

SlotFileDialog::SlotFileDialog(const juce::String& pattern, bool saveMode, juce::Component* parent)
    // Directory pattern "*": JUCE's WildcardFileFilter matches directories against their own
    // pattern list, and an empty list would hide every folder from the browser (no way to leave
    // the start folder). Every directory passes.
    : filter(pattern, "*", juce::String()),
      browser((saveMode ? juce::FileBrowserComponent::saveMode : juce::FileBrowserComponent::openMode)
                  | juce::FileBrowserComponent::canSelectFiles,
              juce::File(), &filter, nullptr),
      dialog(kDialogTitle, kDialogInstructions, browser, true, juce::Colour(kDialogBackground), parent)
{
    dialog.setLookAndFeel(&look);
}

namespace {

class JuceDialogs final : public VirusEditorDialogs {
public:
    bool chooseFile(const juce::String& pattern, bool saveMode, juce::File& chosen) override
    {
        // Owned here, not by the window: the window may be gone when the modal loop returns.
        SlotFileDialog box(pattern, saveMode);
        openDialog = &box.dialog;
        const bool confirmed = box.dialog.show();  // modal, at JUCE's default size
        openDialog = nullptr;
        if (!confirmed)
            return false;
        chosen = box.browser.getSelectedFile(0);
        return true;
    }

    void cancelOpenDialog() override
    {
        // Off the message thread JUCE posts the exit to the modal loop (which then returns 0).
        if (openDialog != nullptr)
            openDialog->exitModalState(0);
    }

    void showError(const juce::String& message) override
    {
        // The same alert the plug-in raises for MIDI errors (and the same test recorder).
        librarian::postErrorAlert(toExternalText(message));
    }

private:
    // Set while chooseFile's modal loop runs. Read by cancelOpenDialog under the message-manager
    // lock, when the message thread is between two messages of that loop.
    juce::Component::SafePointer<juce::FileChooserDialogBox> openDialog;
};

}  // namespace

std::shared_ptr<VirusEditorDialogs> makeJuceDialogs()
{
    return std::make_shared<JuceDialogs>();
}

}  // namespace librarian_gui
