// A plug-in editor opened the way a host opens it: ask the rectangle (effEditGetRect), make a
// host window of that size, then effEditOpen with the window; effEditClose at the end.
//
//   host_test::x11::EditorSession editor(instance->effect());
//   ASSERT_TRUE(editor.isOpen());
//   ASSERT_TRUE(editor.window().waitForEditor());
//   editor.window().saveScreenshot("KivoFelmar");
//   editor.window().drag(100, 200, 0, -50);
//
// Works on any vst2::AEffect*, whichever loader made it (host_test::PluginInstance::effect()).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "framework/vst2.h"
#include "tests/host/x11/HostWindow.h"

namespace host_test::x11 {

// Opcode 13. The rectangle the plug-in stored, or nothing when it answered 0 or stored null.
std::optional<vst2::ERect> editorRect(vst2::AEffect* effect, intptr_t* answer = nullptr);
// Opcode 14 with `window` (or a null window), answering the dispatcher's answer.
intptr_t openEditor(vst2::AEffect* effect, const HostWindow& window);
intptr_t openEditorWithoutWindow(vst2::AEffect* effect);
// Opcode 15.
intptr_t closeEditor(vst2::AEffect* effect);

class EditorSession {
public:
    // Window of the size opcode 13 answers (a failure is reported, and no editor opened, when
    // it answers none).
    explicit EditorSession(vst2::AEffect* effect);
    // Window of the given size, whatever opcode 13 says.
    EditorSession(vst2::AEffect* effect, int width, int height);
    // Closes the editor if still open, then destroys the window.
    ~EditorSession();
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    bool isOpen() const { return open; }
    intptr_t openAnswer() const { return answer; }
    HostWindow& window() { return *host; }
    const HostWindow& window() const { return *host; }
    // The editor is inside the window and has painted every pixel of it.
    bool waitUntilDrawn(int timeoutMs = 5000) const { return host->waitForEditor(timeoutMs); }
    // Opcode 15 now (the window stays); answers its answer.
    intptr_t close();

private:
    void openIn(int width, int height);

    vst2::AEffect* fx = nullptr;
    std::unique_ptr<HostWindow> host;
    intptr_t answer = 0;
    bool open = false;
};

}  // namespace host_test::x11
