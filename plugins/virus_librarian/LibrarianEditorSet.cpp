/*
 * Keeps a mutex-guarded set of window pointers and merges refresh requests: refreshLater raises an
 * atomic flag and posts runPostedRefresh, which lowers the flag, then refreshes the registered
 * windows with the mutex held.
 */
#include "plugins/virus_librarian/LibrarianEditorSet.h"

#include "framework/juce/JuceHeader.h"
#include "plugins/virus_librarian/LibrarianWindow.h"

namespace librarian {

void LibrarianEditorSet::add(LibrarianWindow* window)
{
    const std::lock_guard<std::mutex> guard(mutex);
    windows.insert(window);
}

void LibrarianEditorSet::remove(LibrarianWindow* window)
{
    const std::lock_guard<std::mutex> guard(mutex);
    windows.erase(window);
}

bool LibrarianEditorSet::contains(LibrarianWindow* window)
{
    const std::lock_guard<std::mutex> guard(mutex);
    return windows.count(window) != 0;
}

void LibrarianEditorSet::refreshLater()
{
    if (refreshPosted.exchange(true, std::memory_order_acq_rel))
        return;
    // The captured pointer keeps the set alive until the message has run; shared_from_this needs a
    // shared_ptr to own the set already.
    std::shared_ptr<LibrarianEditorSet> self = shared_from_this();
    if (!juce::MessageManager::callAsync([self] { self->runPostedRefresh(); }))
        refreshPosted.store(false, std::memory_order_release);  // no message loop: nothing to show on
}

void LibrarianEditorSet::runPostedRefresh()
{
    // Cleared first: a dump filed while the windows refresh posts a new refresh.
    refreshPosted.store(false, std::memory_order_release);
    // This mutex is not recursive, so a window's refresh() must not call add, remove, contains or
    // detach.
    const std::lock_guard<std::mutex> guard(mutex);
    if (!attached)
        return;
    for (LibrarianWindow* window : windows)
        window->refresh();
}

void LibrarianEditorSet::detach()
{
    const std::lock_guard<std::mutex> guard(mutex);
    attached = false;
    windows.clear();
}

}  // namespace librarian
