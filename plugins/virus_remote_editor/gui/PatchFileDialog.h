// The file dialog with which the remote editor's Export and Import choose a raw patch file.
//
// It is JUCE's own dialog (a FileChooserDialogBox around a FileBrowserComponent), never
// juce::FileChooser: on Linux that starts the desktop's zenity or kdialog when one is installed,
// a separate process outside the host's window and outside the tests' reach.
#pragma once

#include <functional>
#include <string>

#include "framework/juce/JuceHeader.h"

namespace remote_editor_gui {

inline constexpr const char* kPatchDialogTitle = "Choose your patch";
inline constexpr const char* kPatchFilePattern = "*.viruspatch";

// The pieces of the dialog as choosePatchFile shows it: a filter on the pattern, a browser in
// open mode (one existing file; Export also overwrites only a file that exists) starting in the
// user's home directory, and the dialog box around it. Members are declared in the order they
// must be made: the dialog refers to the browser, the browser to the filter.
struct PatchFileDialog {
    PatchFileDialog();

    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browser;
    juce::FileChooserDialogBox dialog;
};

// [message thread] Shows the dialog modally (its modal loop keeps dispatching JUCE's messages,
// so the editor that asked, or its whole plug-in, may be deleted before this returns: callers
// check). Answers the chosen file's full path as UTF-8, or "" when the user cancels.
std::string choosePatchFile();

// How the editor asks for a file: choosePatchFile in the deliverable; tests pass a script.
using PatchFileChooser = std::function<std::string()>;

// [message thread, or a host thread holding the message-manager lock] Names the editor on whose
// behalf choosePatchFile shows its dialog while this scope lives, so that the editor's deletion
// can end that dialog.
class PatchDialogOwnerScope {
public:
    explicit PatchDialogOwnerScope(const void* owner);
    ~PatchDialogOwnerScope();
    PatchDialogOwnerScope(const PatchDialogOwnerScope&) = delete;
    PatchDialogOwnerScope& operator=(const PatchDialogOwnerScope&) = delete;

private:
    const void* previous;
};

// Ends the dialog choosePatchFile shows for `owner` as if the user had cancelled it. Without
// this, a dialog outlives the editor that opened it, and closing the plug-in's last instance
// would wait, inside the host's close call, until the user dismisses it.
void cancelPatchDialogOf(const void* owner);

}  // namespace remote_editor_gui
