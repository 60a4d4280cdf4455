// The framework's process-wide state: one set per loaded deliverable (nothing is exported, so
// two deliverables in one host never share it).
#pragma once

#include <set>

#include "framework/IPlugin.h"
#include "framework/juce/JuceHeader.h"

class SharedMessageThread;

namespace VANTORE {

class PluginWrapper;

// Written by registerPluginFactory, which may run from another file's static initialiser
// before this file's: a plain pointer, constant-initialised, needs no construction.
extern PluginFactory pluginFactory;

// The rest is read and changed only while messageThreadLock is held.
extern std::set<PluginWrapper*> liveWrappers;
extern juce::CriticalSection messageThreadLock;
extern SharedMessageThread* messageThreadInstance;
extern bool messageThreadStarting;

// [message thread, once JUCE's GUI support exists] Arranges that, at process exit, JUCE's
// message manager and the shared GUI objects are released when no instance is live any more
// (a message thread left running by a failed creation is stopped first). Called after the
// message manager is made, so this runs before JUCE's own leak counters are checked.
void releaseJuceAtExit();

}  // namespace VANTORE
