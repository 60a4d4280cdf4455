// The ways real hosts differ in driving an instance, as a table. The test host on its own drives
// plug-ins the way one polite host does; each row here is one difference that has crashed or
// broken plug-ins in some host (MusE keeps its own pointer in `user`; Ardour's and qtractor's
// scanners close instances they never opened or resumed; hosts that restore a project by chunk
// alone or write every parameter after it; set-up and audio on threads of their own; editors
// opened before resume and closed after suspend; hosts that never send effEditIdle).
//
// A row is the list of steps its host takes, from the entry point up to the point where it would
// start playing, restoring the saved project on the way where the host does; scanners close the
// instance again. runHostBehaviour takes an instance through them; the caller then checks the
// instance still does its job (and, where the row says so, processes on a thread of its own).
//
// Rows that open an editor need an X server (link kivo_testhost_x11_main); for a plug-in without
// an editor they open none.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/host/TestHost.h"
#include "tests/host/x11/EditorSession.h"

namespace host_test::x11 {

// What a host keeps of an instance in its project: the chunk and, for hosts that write them back
// after it, the parameter values.
struct SavedProject {
    std::vector<uint8_t> chunk;
    std::vector<float> parameters;
};

struct HostBehaviourRun {
    // Started and ready to play; null for the rows that close their instance (scanners).
    std::unique_ptr<PluginInstance> instance;
    // Rows that keep the editor open while the host plays; destroyed (closed) with the run.
    std::unique_ptr<EditorSession> editor;
    // Rows that open an editor: it painted every pixel of the host's window.
    bool editorPainted = false;
};

// One thing a host does to an instance, in the order a row lists them.
enum class HostStep {
    WriteHostFields,  // user, resvd1, resvd2 (see holdsTheHostsFields)
    Open,             // effOpen
    AskLikeAScanner,  // a scanner's questions (tests/support/ScannerQuestions.h)
    SetUp,            // effSetSampleRate, effSetBlockSize
    Resume,           // effMainsChanged(1)
    Suspend,          // effMainsChanged(0)
    RestoreChunk,     // effSetChunk with the saved project's chunk
    WriteParameters,  // every saved parameter value, in index order
    SetUpElsewhere,   // SetUp, RestoreChunk and Resume on a thread of the host's own
    OpenEditor,       // into a host window; waits for the first paint
    CloseEditor,      // effEditClose
    Close,            // effClose: the instance is gone (scanners)
};

struct HostBehaviour {
    const char* name;  // a test-name label
    const char* what;  // what the host does, for failure messages
    std::vector<HostStep> steps;
    // The host processes on a thread other than the ones that made and set up the instance.
    bool processesOnAThreadOfItsOwn = false;

    bool has(HostStep step) const;
    bool closesInstance() const { return has(HostStep::Close); }
    bool writesHostFields() const { return has(HostStep::WriteHostFields); }
    bool opensEditor() const { return has(HostStep::OpenEditor); }
};

// [test thread] Makes an instance from `library` and takes it through the row's steps. An editor
// still open after the last step stays open in the run (closed when the run goes).
HostBehaviourRun runHostBehaviour(const HostBehaviour& row, PluginLibrary& library, const SavedProject& project,
                                  float rate, int block);

const std::vector<HostBehaviour>& hostBehaviours();
// GoogleTest prints a row of a failing case with this.
inline void PrintTo(const HostBehaviour& row, std::ostream* os)
{
    *os << row.name;
}

// The record's host-owned fields still hold what the rows that write them wrote.
bool holdsTheHostsFields(const vst2::AEffect* effect);

}  // namespace host_test::x11
