#include "plugins/virus_remote_editor/gui/PatchFileDialog.h"

#include "plugins/virus_remote_editor/gui/EditorText.h"

namespace remote_editor_gui {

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
    if (!box.dialog.show())
        return {};
    const juce::File chosen = box.browser.getSelectedFile(0);
    if (chosen == juce::File())
        return {};
    return toExternalText(chosen.getFullPathName());
}

}  // namespace remote_editor_gui
