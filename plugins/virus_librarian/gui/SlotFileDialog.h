// What the librarian window asks of the user outside its own components: a file name for an
// export or an import, and an error message. The window reaches both through VirusEditorDialogs,
// so that tests can put a scripted chooser and an alert recorder in place of the modal dialog
// and the alert window (a modal loop cannot be driven from a component test).
#pragma once

#include <memory>

#include "framework/juce/JuceHeader.h"

namespace librarian_gui {

class VirusEditorDialogs {
public:
    virtual ~VirusEditorDialogs() = default;

    // [message thread] Lets the user pick one file matching `pattern` ("*.viruspatch", "*.mid"),
    // for writing (saveMode) or reading. True with the file in `chosen` when confirmed, false
    // when cancelled. May run a modal loop: the window that asked may be deleted before this
    // returns (the caller checks), so an implementation touches no window.
    virtual bool chooseFile(const juce::String& pattern, bool saveMode, juce::File& chosen) = 0;

    // [message thread] An alert titled "Error" with a warning icon and one button, not modal:
    // returns at once.
    virtual void showError(const juce::String& message) = 0;

    // [the window's destructor: host GUI thread under JUCE's message-manager lock, or the message
    // thread] The window that asked is going: an open dialog ends as if cancelled. Otherwise the
    // message thread would stay inside the dialog's modal loop after the editor is closed, and a
    // plug-in teardown that ends the message thread would wait for a user who sees no window.
    virtual void cancelOpenDialog() = 0;
};

// The dialogs of the real window: JUCE's own FileChooserDialogBox (never the desktop's zenity or
// kdialog, which JUCE's FileChooser would start on Linux) and the librarian's error alert.
std::shared_ptr<VirusEditorDialogs> makeJuceDialogs();

// The pieces of one file dialog, built as the window shows it: a wildcard filter with `pattern`
// (every directory passes, so the user can move between folders), a browser for single files in save or open mode at JUCE's default
// location, and the dialog box around it titled "Export patch" (for every use: export, import
// and bank export alike) with the instructions "Choose a file name for your patch.", the
// overwrite warning on and a light grey background. Members are declared in the order they must
// be made; the dialog refers to the browser, the browser to the filter, both to the look.
struct SlotFileDialog {
    SlotFileDialog(const juce::String& pattern, bool saveMode, juce::Component* parent = nullptr);

    // The light look of the window (JUCE 7's default is dark), also for this top-level dialog.
    juce::LookAndFeel_V2 look;
    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browser;
    juce::FileChooserDialogBox dialog;
};

inline constexpr juce::uint32 kDialogBackground = 0xffb8b8b8;
inline constexpr const char* kDialogTitle = "Export patch";
inline constexpr const char* kDialogInstructions = "Choose a file name for your patch.";

}  // namespace librarian_gui
