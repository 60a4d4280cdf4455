// What tests that dlopen the test-only librarian module (KivoVirusMem.so) may ask of a plug-in
// instance besides the VST 2 ABI: the operations its window uses, reached here without the window
// (VirusEditor has tests of its own in tests/virus_librarian_gui), a stand-in window that records
// its refreshes, and the alert recorder.
// Exported as kivoLibrarianTestApi; virtual functions and std types only, as MemoryMidiBus.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/vst2.h"

namespace virus_librarian_test {

struct PatchCopy {
    std::string name;
    int number = -1;
    std::vector<uint8_t> sysex;
};

class LibrarianTestApi {
public:
    // [module's message thread] Receives each alert text instead of an alert window (null: show
    // windows again).
    using AlertRecorder = void (*)(const char* text, void* user);
    virtual void setAlertRecorder(AlertRecorder recorder, void* user) = 0;

    // The window's operations on the plug-in behind `effect`.
    virtual bool download(vst2::AEffect* effect, int slot) = 0;
    virtual bool upload(vst2::AEffect* effect, int slot) = 0;
    virtual void send(vst2::AEffect* effect, const std::vector<uint8_t>& bytes) = 0;
    virtual PatchCopy getPatch(vst2::AEffect* effect, int slot) = 0;
    virtual void setPatch(vst2::AEffect* effect, int slot, const PatchCopy& patch) = 0;
    virtual bool isInputPortOpen(vst2::AEffect* effect) = 0;
    virtual bool isOutputPortOpen(vst2::AEffect* effect) = 0;
    virtual std::string getInputPortName(vst2::AEffect* effect) = 0;
    virtual std::string getOutputPortName(vst2::AEffect* effect) = 0;
    virtual void setInputPortName(vst2::AEffect* effect, const std::string& name) = 0;
    virtual void setOutputPortName(vst2::AEffect* effect, const std::string& name) = 0;

    // A stand-in window registered with the plug-in; `onRefresh` runs where refresh() runs.
    using RefreshCallback = void (*)(void* user);
    virtual void* openWindow(vst2::AEffect* effect, RefreshCallback onRefresh, void* user) = 0;
    // Unregisters and deletes it, as the window's destructor would.
    virtual void closeWindow(vst2::AEffect* effect, void* window) = 0;

protected:
    ~LibrarianTestApi() {}
};

using TestApiFunction = LibrarianTestApi* (*)();
inline constexpr const char* kTestApiSymbol = "kivoLibrarianTestApi";

}  // namespace virus_librarian_test
