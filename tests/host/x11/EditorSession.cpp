/*
 * Wraps the editor opcodes in dispatcher calls and ties one open and close pair to the life of a
 * host window. The window is made before effEditOpen, and the destructor sends effEditClose while
 * that window still exists.
 */
#include "tests/host/x11/EditorSession.h"

#include <gtest/gtest.h>

namespace host_test::x11 {

std::optional<vst2::ERect> editorRect(vst2::AEffect* effect, intptr_t* answer)
{
    vst2::ERect* rect = nullptr;
    const intptr_t a = effect->dispatcher(effect, vst2::effEditGetRect, 0, 0, &rect, 0.0f);
    if (answer != nullptr)
        *answer = a;
    if (a == 0 || rect == nullptr)
        return std::nullopt;
    // Copied out, because the rectangle itself lives in the plug-in's memory.
    return *rect;
}

intptr_t openEditor(vst2::AEffect* effect, const HostWindow& window)
{
    return effect->dispatcher(effect, vst2::effEditOpen, 0, 0, window.handle(), 0.0f);
}

intptr_t openEditorWithoutWindow(vst2::AEffect* effect)
{
    return effect->dispatcher(effect, vst2::effEditOpen, 0, 0, nullptr, 0.0f);
}

intptr_t closeEditor(vst2::AEffect* effect)
{
    return effect->dispatcher(effect, vst2::effEditClose, 0, 0, nullptr, 0.0f);
}

EditorSession::EditorSession(vst2::AEffect* effect) : fx(effect)
{
    const auto rect = editorRect(effect);
    if (!rect) {
        ADD_FAILURE() << "effEditGetRect answered no rectangle";
        host = std::make_unique<HostWindow>(1, 1);
        return;
    }
    openIn(rect->right - rect->left, rect->bottom - rect->top);
}

EditorSession::EditorSession(vst2::AEffect* effect, int width, int height) : fx(effect)
{
    openIn(width, height);
}

void EditorSession::openIn(int width, int height)
{
    host = std::make_unique<HostWindow>(width, height);
    if (host->id() == 0)
        return;
    answer = openEditor(fx, *host);
    // Set whatever the plug-in answered, so effEditClose follows even an answer of 0.
    open = true;
}

intptr_t EditorSession::close()
{
    if (!open)
        return 0;
    // Cleared first, so the destructor sends no second effEditClose after an explicit close.
    open = false;
    return closeEditor(fx);
}

EditorSession::~EditorSession()
{
    close();
}

}  // namespace host_test::x11
