#include "plugins/virus_remote_editor/gui/PatchFileDialog.h"

#include "plugins/virus_remote_editor/gui/EditorText.h"

#include <vector>

namespace remote_editor_gui {

namespace {

// The dialogs choosePatchFile is showing, with the editors they were opened for. Touched only on
// the message thread or under the message-manager lock, so one at a time.
struct ShownDialog {
    const void* owner;
    juce::Component::SafePointer<juce::FileChooserDialogBox> dialog;
};
std::vector<ShownDialog> shownDialogs;
const void* currentOwner = nullptr;

}  // namespace

PatchDialogOwnerScope::PatchDialogOwnerScope(const void* owner) : previous(currentOwner)
{
    currentOwner = owner;
}

PatchDialogOwnerScope::~PatchDialogOwnerScope()
{
    currentOwner = previous;
}

void cancelPatchDialogOf(const void* owner)
{
    for (auto& shown : shownDialogs) {
        // Off the message thread JUCE posts the exit to the modal loop, which then returns 0.
        if (shown.owner == owner && shown.dialog != nullptr)
            shown.dialog->exitModalState(0);
    }
}

PatchFileDialog::PatchFileDialog()
    // Every directory passes, so the user can walk between folders.
    : filter(kPatchFilePattern, "*", "Virus patches"),
      browser(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
              juce::File::getSpecialLocation(juce::File::userHomeDirectory), &filter, nullptr),
      // No instructions, no overwrite warning (open mode), JUCE's own dialog background, as
      // juce::FileChooser's non-native dialog makes it; no parent: a top-level window.
      dialog(kPatchDialogTitle, juce::String(), browser, false,
             browser.findColour(juce::AlertWindow::backgroundColourId), nullptr)
{
}

std::string choosePatchFile()
{
    // Owned here, not by the editor: the editor may be gone when the modal loop returns.
    PatchFileDialog box;
    const void* owner = currentOwner;
    shownDialogs.push_back({owner, &box.dialog});
    const bool confirmed = box.dialog.show();
    for (auto it = shownDialogs.begin(); it != shownDialogs.end(); ++it) {
        if (it->owner == owner && it->dialog == &box.dialog) {
            shownDialogs.erase(it);
            break;
        }
    }
    if (!confirmed)
        return {};
    const juce::File chosen = box.browser.getSelectedFile(0);
    if (chosen == juce::File())
        return {};
    return toExternalText(chosen.getFullPathName());
}

}  // namespace remote_editor_gui
