// The exported entry points, factory registration and the making of an instance.
#include <memory>

#include "framework/FrameworkGlobals.h"
#include "framework/PluginWrapper.h"
#include "framework/SharedMessageThread.h"

namespace VANTORE {

PluginFactory pluginFactory = nullptr;
std::set<PluginWrapper*> liveWrappers;
juce::CriticalSection messageThreadLock;
SharedMessageThread* messageThreadInstance = nullptr;
bool messageThreadStarting = false;

void releaseJuceAtExit()
{
    // The library stays mapped (-z nodelete), so static destruction at process exit is also its
    // unload. A function-local static made after the message manager is destroyed before the
    // statics JUCE made earlier, its leak counters among them.
    struct Releaser {
        ~Releaser()
        {
            const juce::ScopedLock lock(messageThreadLock);
            if (!liveWrappers.empty())
                return;                    // the host left instances open: leave JUCE alone
            delete messageThreadInstance;  // clears messageThreadInstance
            juce::DeletedAtShutdown::deleteAll();
            juce::MessageManager::deleteInstance();
        }
    };
    static Releaser releaser;
}

bool registerPluginFactory(PluginFactory factory)
{
    // Runs from a plug-in file's static initialiser, possibly before the other globals of this
    // file are constructed: touch nothing but the constant-initialised pointer.
    pluginFactory = factory;
    return true;
}

namespace {

// [messageThreadLock held] Starts the shared message thread when no instance and no thread
// exist. A thread that was started but never reports up is kept (it may still come up), and
// the caller goes on without waiting longer: audio and state do not need it.
void ensureMessageThread()
{
    if (!liveWrappers.empty() || messageThreadInstance != nullptr || messageThreadStarting)
        return;
    messageThreadStarting = true;
    std::unique_ptr<SharedMessageThread> thread;
    try {
        thread = std::make_unique<SharedMessageThread>();
        if (!thread->startThread(juce::Thread::Priority::high)) {
            // Never ran: leave no thread behind, so the next instance tries again.
            messageThreadStarting = false;
            return;
        }
        for (int waited = 0; !thread->isInitialised() && waited < SharedMessageThread::kStartTimeoutMs; ++waited)
            juce::Thread::sleep(1);
    } catch (...) {
        messageThreadStarting = false;
        throw;  // the partly made thread is destroyed by the unique_ptr
    }
    messageThreadStarting = false;
    messageThreadInstance = thread.release();
}

}  // namespace

vst2::AEffect* createEffectInstance(vst2::audioMasterCallback host)
{
    try {
        const juce::ScopedLock lock(messageThreadLock);
        ensureMessageThread();
        if (pluginFactory == nullptr)
            return nullptr;
        auto wrapper = std::make_unique<PluginWrapper>(host);
        IPlugin* plugin = pluginFactory(wrapper.get());
        if (plugin == nullptr)
            return nullptr;
        // From here the wrapper owns the plug-in; a throw in initEffect deletes both, and the
        // wrapper was never entered in liveWrappers.
        wrapper->initEffect(plugin);
        return wrapper.release()->getEffect();
    } catch (...) {
        return nullptr;
    }
}

}  // namespace VANTORE

// [host thread] Any number of instances, from any threads. Answers null when no instance was
// made; no exception reaches the host.
extern "C" __attribute__((visibility("default"))) vst2::AEffect* VSTPluginMain(vst2::audioMasterCallback host)
{
    return VANTORE::createEffectInstance(host);
}

// The older entry name. g++ refuses an extern "C" function called main, so the symbol gets its
// name from an asm label.
__attribute__((visibility("default"))) vst2::AEffect* vstLegacyMain(vst2::audioMasterCallback host) __asm__("main");
vst2::AEffect* vstLegacyMain(vst2::audioMasterCallback host)
{
    return VSTPluginMain(host);
}
