// The file dialog of both Virus tools' windows: JUCE's own FileChooserDialogBox around a
// FileBrowserComponent (never juce::FileChooser, which on Linux starts the desktop's zenity or
// kdialog: a separate process outside the host's window and outside the tests' reach). Each
// tool passes its own title, instructions and colours; the dialog ends with the window that
// opened it.
#pragma once

#include <memory>

#include "framework/juce/JuceHeader.h"

namespace virus {

// How one tool's dialog looks and where it starts.
struct FileDialogStyle {
    juce::String title;
    juce::String instructions;  // empty: none
    // The dialog's background; unset (transparent black): JUCE's alert-window background, as
    // juce::FileChooser's own dialog has it.
    juce::Colour background;
    // The light look of JUCE 1.x (JUCE 7's default is dark) for the dialog's controls.
    bool lightLook = false;
    // Where the browser starts; juce::File() is JUCE's default location.
    juce::File start;
    // Asks before an existing file is chosen for saving.
    bool warnAboutOverwriting = false;
};

// One question to the user: files matching `pattern` ("*.viruspatch", "*.mid"; every directory
// passes, so the user can move between folders), one existing file to open or a name to save.
struct FileRequest {
    juce::String pattern;
    bool saveMode = false;
};

// What a window asks for files through. Tests put a script in its place (a modal loop cannot be
// driven from a component test).
class FileChooser {
public:
    virtual ~FileChooser() = default;

    // [message thread] Shows the dialog modally. Its modal loop keeps dispatching JUCE's
    // messages, so the window that asked, or its whole plug-in, may be deleted before this
    // returns: the caller checks (a juce::Component::SafePointer), and an implementation touches
    // no window. True with the file in `chosen` when the user confirmed, false when cancelled.
    virtual bool chooseFile(const FileRequest& request, juce::File& chosen) = 0;

    // [the window's destructor: host GUI thread under JUCE's message-manager lock, or the message
    // thread] The window that asked is going: an open dialog ends as if cancelled. Otherwise the
    // message thread would stay inside the dialog's modal loop after the editor is closed, and a
    // plug-in teardown that ends the message thread would wait for a user who sees no window.
    virtual void cancelOpenDialog() = 0;
};

// The real dialog, one per window.
std::shared_ptr<FileChooser> makeFileDialogChooser(const FileDialogStyle& style);

// The pieces of one dialog as the real chooser shows it, for tests that look at it. Members are
// declared in the order they must be made: the dialog refers to the browser, the browser to the
// filter, both to the look.
struct ToolFileDialog {
    ToolFileDialog(const FileDialogStyle& style, const FileRequest& request, juce::Component* parent = nullptr);

    juce::LookAndFeel_V2 look;
    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browser;
    juce::FileChooserDialogBox dialog;
};

}  // namespace virus
