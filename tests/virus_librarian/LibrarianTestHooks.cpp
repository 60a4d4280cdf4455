// Linked only into KivoVirusMem.so, the test-only twin of the deliverable: the exported
// kivoLibrarianTestApi (LibrarianTestApi.h) lets a test that dlopens the module reach what the
// window would: the plug-in's window operations, registration, and the alerts (its tests have
// no display, so a recorder takes the place of the alert window on the message thread).
#include "tests/virus_librarian/LibrarianTestApi.h"

#include "framework/PluginWrapper.h"
#include "plugins/virus_librarian/KivoVirus.h"
#include "plugins/virus_librarian/LibrarianWindow.h"
#include "virus/tools/ErrorAlert.h"

namespace virus_librarian_test {
namespace {

// The plug-in is looked up again from the effect on each call, so Api keeps no state per instance.
// Casting to a reference means a plug-in of another type ends in std::bad_cast, not in a null
// result.
KivoVirus& pluginOf(vst2::AEffect* effect)
{
    return dynamic_cast<KivoVirus&>(*VANTORE::PluginWrapper::fromEffect(effect)->getPlugin());
}

class StandInWindow final : public librarian::LibrarianWindow {
public:
    StandInWindow(virus_librarian_test::LibrarianTestApi::RefreshCallback callback_, void* user_)
        : callback(callback_), user(user_)
    {
    }
    void refresh() override { callback(user); }

private:
    virus_librarian_test::LibrarianTestApi::RefreshCallback callback;
    void* user;
};

class Api : public virus_librarian_test::LibrarianTestApi {
public:
    void setAlertRecorder(AlertRecorder recorder, void* user) override { virus::setAlertPresenter(recorder, user); }
    bool download(vst2::AEffect* e, int slot) override { return pluginOf(e).download(slot); }
    bool upload(vst2::AEffect* e, int slot) override { return pluginOf(e).upload(slot); }
    void send(vst2::AEffect* e, const std::vector<uint8_t>& bytes) override
    {
        pluginOf(e).send(bytes.data(), static_cast<int>(bytes.size()));
    }
    virus_librarian_test::PatchCopy getPatch(vst2::AEffect* e, int slot) override
    {
        const VirusPatch patch = pluginOf(e).getPatch(slot);
        virus_librarian_test::PatchCopy copy;
        copy.name = patch.name;
        copy.number = patch.number;
        copy.sysex = patch.sysex;
        return copy;
    }
    void setPatch(vst2::AEffect* e, int slot, const virus_librarian_test::PatchCopy& copy) override
    {
        VirusPatch patch;
        patch.name = copy.name;
        patch.number = copy.number;
        patch.sysex = copy.sysex;
        pluginOf(e).setPatch(slot, patch);
    }
    bool isInputPortOpen(vst2::AEffect* e) override { return pluginOf(e).isInputPortOpen(); }
    bool isOutputPortOpen(vst2::AEffect* e) override { return pluginOf(e).isOutputPortOpen(); }
    std::string getInputPortName(vst2::AEffect* e) override { return pluginOf(e).getInputPortName(); }
    std::string getOutputPortName(vst2::AEffect* e) override { return pluginOf(e).getOutputPortName(); }
    void setInputPortName(vst2::AEffect* e, const std::string& name) override { pluginOf(e).setInputPortName(name); }
    void setOutputPortName(vst2::AEffect* e, const std::string& name) override { pluginOf(e).setOutputPortName(name); }

    void* openWindow(vst2::AEffect* e, RefreshCallback onRefresh, void* user) override
    {
        // The caller gets the window as an opaque handle and must give it back to closeWindow,
        // which holds the only delete.
        auto* window = new StandInWindow(onRefresh, user);
        pluginOf(e).registerEditor(window);
        return window;
    }
    void closeWindow(vst2::AEffect* e, void* window) override
    {
        // The handle was made from a StandInWindow pointer, so it must be cast back to exactly
        // that type before it is converted to the base class.
        auto* w = static_cast<StandInWindow*>(window);
        // Unregistering comes before the delete so that the plug-in is not left registered with a
        // destroyed window.
        pluginOf(e).unregisterEditor(w);
        delete w;
    }
};

}  // namespace

// C linkage: exported under this name whatever namespace holds it.
extern "C" __attribute__((visibility("default"))) virus_librarian_test::LibrarianTestApi* kivoLibrarianTestApi()
{
    static Api api;
    return &api;
}

}  // namespace virus_librarian_test
