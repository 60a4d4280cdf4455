// The registry of a librarian's open windows, and the refresh that follows a received dump.
//
// Why not refresh on the MIDI input thread under JUCE's message-manager lock: reopening the ports
// closes the input port, which joins RtMidi's input thread; a callback waiting for the
// message-manager lock while the message thread waits for the plug-in's lock (a window handler)
// would never return, and the join would never end. So the input thread only posts a refresh to
// the message thread and goes on.
//
// The set is shared (std::shared_ptr) between the plug-in and the posted refresh, so a refresh
// that runs after the plug-in is gone finds the set detached and does nothing; detach() waits
// for a refresh that is running, so none is left inside the plug-in when its destructor goes on.
// Windows are added and removed by their own constructor and destructor (under JUCE's
// message-manager lock or on the message thread), so a refresh never reaches a deleted window.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <set>

namespace librarian {

class LibrarianWindow;

class LibrarianEditorSet : public std::enable_shared_from_this<LibrarianEditorSet> {
public:
    // [message thread, or message-manager lock held] Removing one that is not there does nothing.
    void add(LibrarianWindow* window);
    void remove(LibrarianWindow* window);
    bool contains(LibrarianWindow* window);

    // [any thread] Posts one refresh of every registered window to the message thread, unless one
    // is already waiting there (that one will show the newest state anyway). Never waits.
    void refreshLater();

    // [owner's destructor] No refresh reaches a window or the owner after this returns.
    void detach();

private:
    void runPostedRefresh();

    std::mutex mutex;  // windows, attached; held while a refresh runs
    std::set<LibrarianWindow*> windows;
    bool attached = true;
    std::atomic<bool> refreshPosted{false};
};

}  // namespace librarian
