// What the editor test module (KivoEditorTest.so) exports besides its entry points, so tests
// can look inside it: the order in which editors and plug-ins were made and deleted, the state
// of an open editor and its knob, and a few ways to make the editor change.
//
// Every function that touches a component takes the module's JUCE message-manager lock, so a
// test thread may call them while the editor runs on the module's message thread.
#pragma once

#include <cstdint>

#include "framework/vst2.h"

namespace editor_test {

extern "C" {

struct KivoEditorTestState {
    int instanceId;        // 1, 2, ... in the order the module made instances
    int editorOpen;        // the instance has a live editor component
    int editorX, editorY;  // the editor component's position within its parent
    int editorWidth, editorHeight;
    float knobValue;
    int knobDragging;
    int knobDragEvents;     // mouseDrag calls the knob received
    int knobListenerCalls;  // knobValueChanged calls
    int knobPaints;         // paint calls of the knob, whatever caused them
    int knobRepaints;       // paints of the editor clipped to the knob: the knob's own repaints
    int timerTicks;         // the editor's juce::Timer
    int asyncUpdates;       // the editor's juce::AsyncUpdater
};

// The lines "plugin-created N", "editor-created N", "editor-deleted N", "plugin-deleted N" in
// the order they happened, joined by '\n'. Copies at most size-1 bytes and a NUL; answers the
// full length.
typedef int (*KivoEditorTestLogProc)(char* buffer, int size);
typedef void (*KivoEditorTestClearLogProc)();
// Instances made after this call have an editor (1) or none (0). Starts at 1.
typedef void (*KivoEditorTestSetHasEditorProc)(int hasEditor);
// Answers 0 when `effect` is not an instance of this module.
typedef int (*KivoEditorTestStateProc)(vst2::AEffect* effect, KivoEditorTestState* state);
// The open editor resizes itself; answers 0 when no editor is open.
typedef int (*KivoEditorTestResizeProc)(vst2::AEffect* effect, int width, int height);
// The open editor takes a new colour and repaints; answers 0 when no editor is open.
typedef int (*KivoEditorTestSetColourProc)(vst2::AEffect* effect, int r, int g, int b);
// KnobComponent::setValue on the open editor's knob; answers 0 when no editor is open.
typedef int (*KivoEditorTestSetKnobValueProc)(vst2::AEffect* effect, float value);
// Timer or async-update callbacks that arrived for an editor already deleted (must stay 0).
typedef int (*KivoEditorTestStaleCallbacksProc)();
}

// The test editor's layout (what the pixel checks look at).
constexpr int kEditorWidth = 240;
constexpr int kEditorHeight = 160;
// The position the plug-in gives its editor component; the framework must still show it at
// (0, 0) of the host window.
constexpr int kEditorX = 7;
constexpr int kEditorY = 9;
constexpr int kKnobX = 40;
constexpr int kKnobY = 100;

// Editor colour of instance n (1-based); cycles through the table.
struct Colour {
    uint8_t r, g, b;
};
constexpr Colour kInstanceColours[] = {{200, 40, 40}, {40, 170, 60}, {230, 200, 30}, {150, 60, 200}};
constexpr Colour instanceColour(int instanceId)
{
    return kInstanceColours[(instanceId - 1) % 4];
}

}  // namespace editor_test
