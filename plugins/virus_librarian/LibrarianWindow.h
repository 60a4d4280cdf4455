// What the librarian asks of one of its open windows. The window class (VirusEditor) implements
// it and registers itself with KivoVirus::registerEditor from its constructor, and unregisters
// in its destructor.
#pragma once

namespace librarian {

class LibrarianWindow {
public:
    // [message thread] Shows the plug-in's present slots and ports. Called after a received dump
    // (asynchronously, see LibrarianEditorSet) while the window is registered.
    virtual void refresh() = 0;

protected:
    // Windows are owned by the framework's editor wrapper, never deleted through this interface.
    ~LibrarianWindow() {}
};

}  // namespace librarian
