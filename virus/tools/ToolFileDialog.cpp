#include "virus/tools/ToolFileDialog.h"

namespace virus {

namespace {

int browserFlags(const FileRequest& request)
{
    return (request.saveMode ? juce::FileBrowserComponent::saveMode : juce::FileBrowserComponent::openMode) |
           juce::FileBrowserComponent::canSelectFiles;
}

}  // namespace

ToolFileDialog::ToolFileDialog(const FileDialogStyle& style, const FileRequest& request, juce::Component* parent)
    // Directory pattern "*": JUCE's WildcardFileFilter matches directories against their own
    // pattern list, and an empty list would hide every folder from the browser (no way to leave
    // the start folder).
    : filter(request.pattern, "*", juce::String()), browser(browserFlags(request), style.start, &filter, nullptr),
      dialog(style.title, style.instructions, browser, style.warnAboutOverwriting,
             style.background.isTransparent() ? browser.findColour(juce::AlertWindow::backgroundColourId)
                                              : style.background,
             parent)
{
    if (style.lightLook)
        dialog.setLookAndFeel(&look);
}

namespace {

class DialogChooser final : public FileChooser {
public:
    explicit DialogChooser(const FileDialogStyle& style) : style(style) {}

    bool chooseFile(const FileRequest& request, juce::File& chosen) override
    {
        // Owned here, not by the window: the window may be gone when the modal loop returns.
        ToolFileDialog box(style, request);
        openDialog = &box.dialog;
        const bool confirmed = box.dialog.show();  // modal, at JUCE's default size
        openDialog = nullptr;
        if (!confirmed)
            return false;
        chosen = box.browser.getSelectedFile(0);
        return chosen != juce::File();
    }

    void cancelOpenDialog() override
    {
        // Off the message thread JUCE posts the exit to the modal loop, which then returns 0.
        if (openDialog != nullptr)
            openDialog->exitModalState(0);
    }

private:
    const FileDialogStyle style;
    // Set while chooseFile's modal loop runs. Read by cancelOpenDialog under the message-manager
    // lock, when the message thread is between two messages of that loop.
    juce::Component::SafePointer<juce::FileChooserDialogBox> openDialog;
};

}  // namespace

std::shared_ptr<FileChooser> makeFileDialogChooser(const FileDialogStyle& style)
{
    return std::make_shared<DialogChooser>(style);
}

}  // namespace virus
