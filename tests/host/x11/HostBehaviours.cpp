/*
 * Plays the call orders of different hosts against a plug-in: each table row is a list of steps,
 * and runHostBehaviour carries them out in order on a new instance. Chunk and parameter steps take
 * their data from the saved project, set-up steps from the rate and block arguments. The instance
 * and any editor still open are handed back in the run, so the caller goes on from the state the
 * row left.
 */
#include "tests/host/x11/HostBehaviours.h"

#include <algorithm>
#include <thread>

#include "tests/support/ScannerQuestions.h"

namespace host_test::x11 {
namespace {

// What a host such as MusE keeps in the record's host-owned fields.
int hostsOwnObject = 0;
// Both values are non-zero and differ from each other, so a plug-in that clears or swaps the two
// fields is noticed.
constexpr intptr_t kHostsResvd1 = 0x5A5A5A5A;
constexpr intptr_t kHostsResvd2 = -1;

void writeHostFields(vst2::AEffect* effect)
{
    effect->user = &hostsOwnObject;
    effect->resvd1 = kHostsResvd1;
    effect->resvd2 = kHostsResvd2;
}

// The rate travels in the dispatcher's float argument and the block size in its value argument.
// SetUp and SetUpElsewhere share this, so they differ only in the thread used.
void setUp(PluginInstance& fx, float rate, int block)
{
    fx.adoptSetUp(rate, block);
    fx.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, rate);
    fx.dispatch(vst2::effSetBlockSize, 0, block);
}

void restoreChunk(PluginInstance& fx, const SavedProject& project)
{
    // A project without a chunk skips the restore, and the row's remaining steps still run.
    if (!project.chunk.empty())
        fx.setChunk(project.chunk);
}

using S = HostStep;

}  // namespace

bool HostBehaviour::has(HostStep step) const
{
    return std::find(steps.begin(), steps.end(), step) != steps.end();
}

// Can hold only after a WriteHostFields step. The user field is checked by address, and that one
// address serves all instances, so this cannot tell two instances apart.
bool holdsTheHostsFields(const vst2::AEffect* effect)
{
    return effect->user == &hostsOwnObject && effect->resvd1 == kHostsResvd1 && effect->resvd2 == kHostsResvd2;
}

HostBehaviourRun runHostBehaviour(const HostBehaviour& row, PluginLibrary& library, const SavedProject& project,
                                  float rate, int block)
{
    HostBehaviourRun run;
    run.instance = library.instantiate();
    // A null instance here means the entry point gave none, and no step was run.
    if (!run.instance)
        return run;
    PluginInstance& fx = *run.instance;
    const bool withEditor = (fx.effect()->flags & vst2::effFlagsHasEditor) != 0;
    for (HostStep step : row.steps) {
        switch (step) {
        case S::WriteHostFields: writeHostFields(fx.effect()); break;
        case S::Open: fx.dispatch(vst2::effOpen); break;
        case S::AskLikeAScanner: support_test::askLikeAScanner(fx); break;
        case S::SetUp: setUp(fx, rate, block); break;
        case S::Resume: fx.dispatch(vst2::effMainsChanged, 0, 1); break;
        case S::Suspend: fx.dispatch(vst2::effMainsChanged, 0, 0); break;
        case S::RestoreChunk: restoreChunk(fx, project); break;
        case S::WriteParameters:
            for (size_t i = 0; i < project.parameters.size(); ++i)
                fx.setParameter(static_cast<int32_t>(i), project.parameters[i]);
            break;
        case S::SetUpElsewhere:
            // Joined at once, so the next step starts only when this thread is done: the steps
            // change threads but never overlap, and the captured references stay valid.
            std::thread([&] {
                setUp(fx, rate, block);
                restoreChunk(fx, project);
                fx.dispatch(vst2::effMainsChanged, 0, 1);
            }).join();
            break;
        case S::OpenEditor:
            // A plug-in without an editor gets none: editorPainted stays false, and nobody asks.
            if (withEditor) {
                run.editor = std::make_unique<EditorSession>(fx.effect());
                // isOpen() is asked first, so a session that failed to open does not sit through
                // the drawing timeout.
                run.editorPainted = run.editor->isOpen() && run.editor->waitUntilDrawn();
            }
            break;
        // Destroying the session sends effEditClose and then removes the window; without an editor
        // this does nothing.
        case S::CloseEditor: run.editor.reset(); break;
        case S::Close:
            // The reset destroys the object fx refers to, so the function must return here, and
            // steps listed after Close would not run. The caller sees a null instance.
            fx.closeRaw();
            run.instance.reset();
            return run;
        }
    }
    return run;
}

const std::vector<HostBehaviour>& hostBehaviours()
{
    // Built once, on the first call. Each row that does not end in Close leaves the instance
    // resumed and ready to process, which is why the row that suspends to close its editor resumes
    // again at the end. The trailing true, given only in the row about threads, is not read by
    // runHostBehaviour.
    static const std::vector<HostBehaviour> rows = {
        {"WritesUserAndReservedFields",
         "writes user, resvd1 and resvd2 after the entry point and after effOpen",
         {S::WriteHostFields, S::Open, S::WriteHostFields, S::SetUp, S::Resume, S::RestoreChunk}},
        {"ScannerClosesWithoutOpen",
         "asks names, flags and canDo texts, then closes without effOpen",
         {S::AskLikeAScanner, S::Close}},
        // Ardour's scanner suspends what it never resumed.
        {"ScannerOpensButNeverResumes",
         "opens, asks, suspends what it never resumed and closes",
         {S::Open, S::AskLikeAScanner, S::Suspend, S::Close}},
        {"RestoresByChunkOnly",
         "restores the project by chunk and writes no parameter after it",
         {S::Open, S::SetUp, S::RestoreChunk, S::Resume}},
        {"WritesEveryParameterAfterTheChunk",
         "restores the chunk, then writes every parameter it saved",
         {S::Open, S::SetUp, S::RestoreChunk, S::Resume, S::WriteParameters}},
        {"SetUpAndAudioOnOtherThreads",
         "makes the instance on one thread, sets it up and resumes it on a second, processes on a third",
         {S::Open, S::SetUpElsewhere},
         true},
        {"EditorBeforeResumeClosedAfterSuspend",
         "opens the editor before effMainsChanged(1) and closes it after effMainsChanged(0)",
         {S::Open, S::SetUp, S::OpenEditor, S::Resume, S::RestoreChunk, S::Suspend, S::CloseEditor, S::Resume}},
        // The editor stays open while the host plays, and effEditIdle (19) never comes.
        {"NeverSendsEditIdle",
         "keeps the editor open while playing and never sends effEditIdle",
         {S::Open, S::SetUp, S::Resume, S::RestoreChunk, S::OpenEditor}},
    };
    return rows;
}

}  // namespace host_test::x11
