#include "tests/host/x11/HostBehaviours.h"

#include <array>
#include <thread>

namespace testhost::x11 {
namespace {

// What a host such as MusE keeps in the record's host-owned fields.
int hostsOwnObject = 0;
constexpr intptr_t kHostsResvd1 = 0x5A5A5A5A;
constexpr intptr_t kHostsResvd2 = -1;

void writeHostFields(vst2::AEffect* effect)
{
    effect->user = &hostsOwnObject;
    effect->resvd1 = kHostsResvd1;
    effect->resvd2 = kHostsResvd2;
}

void setUp(PluginInstance& fx, float rate, int block)
{
    fx.adoptSetUp(rate, block);
    fx.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, rate);
    fx.dispatch(vst2::effSetBlockSize, 0, block);
}

void resume(PluginInstance& fx, bool on)
{
    fx.dispatch(vst2::effMainsChanged, 0, on ? 1 : 0);
}

void restoreChunk(PluginInstance& fx, const SavedProject& project)
{
    if (!project.chunk.empty())
        fx.setChunk(project.chunk);
}

bool hasEditor(const PluginInstance& fx)
{
    return (fx.effect()->flags & vst2::effFlagsHasEditor) != 0;
}

// Opens the editor into a host window and waits for its first paint (none for a plug-in without
// an editor: painted then stays false and the caller does not ask).
std::unique_ptr<EditorSession> openEditorAndWait(PluginInstance& fx, bool* painted)
{
    *painted = false;
    if (!hasEditor(fx))
        return nullptr;
    auto editor = std::make_unique<EditorSession>(fx.effect());
    *painted = editor->isOpen() && editor->waitUntilDrawn();
    return editor;
}

// The questions a scanner asks: names, version, vendor, category, flags (read from the record)
// and canDo texts.
void askLikeAScanner(PluginInstance& fx)
{
    for (int32_t opcode : {int32_t(vst2::effGetEffectName), int32_t(vst2::effGetProductString), 47, 58, 35, 49}) {
        std::array<char, 256> buffer{};
        fx.dispatch(opcode, 0, 0, buffer.data());
    }
    volatile int32_t flags = fx.effect()->flags;
    (void)flags;
    for (const char* what : {"receiveVstMidiEvent", "sendVstMidiEvent", "receiveVstEvents", "receiveVstTimeInfo",
                             "offline", "bypass", "midiProgramNames", ""})
        fx.canDo(what);
}

HostBehaviourRun writesItsOwnFields(PluginLibrary& library, const SavedProject& project, float rate, int block)
{
    HostBehaviourRun run;
    run.instance = library.instantiate();
    if (!run.instance)
        return run;
    PluginInstance& fx = *run.instance;
    writeHostFields(fx.effect());
    fx.dispatch(vst2::effOpen);
    writeHostFields(fx.effect());
    setUp(fx, rate, block);
    resume(fx, true);
    restoreChunk(fx, project);
    return run;
}

HostBehaviourRun scansWithoutOpen(PluginLibrary& library, const SavedProject&, float, int)
{
    HostBehaviourRun run;
    auto fx = library.instantiate();
    if (!fx)
        return run;
    askLikeAScanner(*fx);
    fx->closeRaw();
    return run;
}

HostBehaviourRun scansOpenedButNeverResumed(PluginLibrary& library, const SavedProject&, float, int)
{
    HostBehaviourRun run;
    auto fx = library.instantiate();
    if (!fx)
        return run;
    fx->dispatch(vst2::effOpen);
    askLikeAScanner(*fx);
    // Ardour's scanner suspends what it never resumed.
    resume(*fx, false);
    fx->closeRaw();
    return run;
}

HostBehaviourRun restoresByChunkOnly(PluginLibrary& library, const SavedProject& project, float rate, int block)
{
    HostBehaviourRun run;
    run.instance = library.instantiate();
    if (!run.instance)
        return run;
    PluginInstance& fx = *run.instance;
    fx.dispatch(vst2::effOpen);
    setUp(fx, rate, block);
    restoreChunk(fx, project);
    resume(fx, true);
    return run;
}

HostBehaviourRun writesEveryParameterAfterTheChunk(PluginLibrary& library, const SavedProject& project, float rate,
                                                   int block)
{
    HostBehaviourRun run = restoresByChunkOnly(library, project, rate, block);
    if (run.instance)
        for (size_t i = 0; i < project.parameters.size(); ++i)
            run.instance->setParameter(static_cast<int32_t>(i), project.parameters[i]);
    return run;
}

// Made on the caller's thread, set up and restored on a second; the caller processes on a third.
HostBehaviourRun setsUpOnAnotherThread(PluginLibrary& library, const SavedProject& project, float rate, int block)
{
    HostBehaviourRun run;
    run.instance = library.instantiate();
    if (!run.instance)
        return run;
    PluginInstance& fx = *run.instance;
    fx.dispatch(vst2::effOpen);
    std::thread setUpThread([&] {
        setUp(fx, rate, block);
        restoreChunk(fx, project);
        resume(fx, true);
    });
    setUpThread.join();
    return run;
}

HostBehaviourRun opensTheEditorBeforeResumeAndClosesItAfterSuspend(PluginLibrary& library,
                                                                   const SavedProject& project, float rate,
                                                                   int block)
{
    HostBehaviourRun run;
    run.instance = library.instantiate();
    if (!run.instance)
        return run;
    PluginInstance& fx = *run.instance;
    fx.dispatch(vst2::effOpen);
    setUp(fx, rate, block);
    auto editor = openEditorAndWait(fx, &run.editorPainted);
    resume(fx, true);
    restoreChunk(fx, project);
    resume(fx, false);
    editor.reset();  // effEditClose while suspended
    resume(fx, true);
    return run;
}

HostBehaviourRun neverSendsEditIdle(PluginLibrary& library, const SavedProject& project, float rate, int block)
{
    HostBehaviourRun run;
    run.instance = library.instantiate();
    if (!run.instance)
        return run;
    PluginInstance& fx = *run.instance;
    fx.dispatch(vst2::effOpen);
    setUp(fx, rate, block);
    resume(fx, true);
    restoreChunk(fx, project);
    // The editor stays open while the host plays, and effEditIdle (19) never comes.
    run.editor = openEditorAndWait(fx, &run.editorPainted);
    return run;
}

}  // namespace

bool holdsTheHostsFields(const vst2::AEffect* effect)
{
    return effect->user == &hostsOwnObject && effect->resvd1 == kHostsResvd1 && effect->resvd2 == kHostsResvd2;
}

const std::vector<HostBehaviour>& hostBehaviours()
{
    static const std::vector<HostBehaviour> rows = {
        {"WritesUserAndReservedFields", "writes user, resvd1 and resvd2 after the entry point and after effOpen",
         false, true, false, false, writesItsOwnFields},
        {"ScannerClosesWithoutOpen", "asks names, flags and canDo texts, then closes without effOpen", true, false,
         false, false, scansWithoutOpen},
        {"ScannerOpensButNeverResumes", "opens, asks, suspends what it never resumed and closes", true, false, false,
         false, scansOpenedButNeverResumed},
        {"RestoresByChunkOnly", "restores the project by chunk and writes no parameter after it", false, false, false,
         false, restoresByChunkOnly},
        {"WritesEveryParameterAfterTheChunk", "restores the chunk, then writes every parameter it saved", false,
         false, false, false, writesEveryParameterAfterTheChunk},
        {"SetUpAndAudioOnOtherThreads",
         "makes the instance on one thread, sets it up and resumes it on a second, processes on a third", false,
         false, false, true, setsUpOnAnotherThread},
        {"EditorBeforeResumeClosedAfterSuspend",
         "opens the editor before effMainsChanged(1) and closes it after effMainsChanged(0)", false, false, true,
         false, opensTheEditorBeforeResumeAndClosesItAfterSuspend},
        {"NeverSendsEditIdle", "keeps the editor open while playing and never sends effEditIdle", false, false, true,
         false, neverSendsEditIdle},
    };
    return rows;
}

}  // namespace testhost::x11
