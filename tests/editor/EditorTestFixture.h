// Shared set-up of the editor tests: the test module loaded through the test host, its probe
// functions resolved, and a check after every test that nothing raised an X error.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/editor/EditorTestProbe.h"
#include "tests/host/x11/ModuleEditorFixture.h"

namespace editor_test {

inline host_test::x11::Rgb toRgb(Colour c)
{
    return {c.r, c.g, c.b};
}

// Derived fixtures call this SetUp first and stop if it failed, and release their instances before
// calling this TearDown, because instances and probe pointers refer to code in the loaded library.
class EditorTest : public host_test::x11::ModuleEditorTest {
protected:
    void SetUp() override
    {
        loadModule(host_test::testPluginPath("KivoEditorTest"), false);
        // A fatal failure inside a helper leaves only that helper, so it has to be checked here
        // before library is used.
        if (HasFatalFailure())
            return;
        resolve(logProc, "kivoEditorTestLog");
        resolve(clearLogProc, "kivoEditorTestClearLog");
        resolve(setHasEditorProc, "kivoEditorTestSetHasEditor");
        resolve(stateProc, "kivoEditorTestState");
        resolve(resizeProc, "kivoEditorTestResize");
        resolve(setColourProc, "kivoEditorTestSetColour");
        resolve(setKnobValueProc, "kivoEditorTestSetKnobValue");
        resolve(staleCallbacksProc, "kivoEditorTestStaleCallbacks");
        if (HasFatalFailure())
            return;
        clearLogProc();
        // The module reads this switch when it constructs an instance, so a test that wants no
        // editor must pass 0 before instantiate().
        setHasEditorProc(1);
        host_test::x11::HostDisplay::resetErrors();
    }

    void TearDown() override
    {
        ModuleEditorTest::TearDown();
        // The pointer is still null when SetUp stopped before the lookups.
        if (staleCallbacksProc != nullptr && library != nullptr) {
            // Clearing the log does not reset this count.
            EXPECT_EQ(staleCallbacksProc(), 0) << "a timer or async update ran for a deleted editor";
        }
    }

    std::unique_ptr<host_test::PluginInstance> instantiate()
    {
        auto instance = library->instantiate();
        // ASSERT_NE cannot be used in a function that returns a value, so callers must check for
        // null themselves.
        EXPECT_NE(instance, nullptr);
        return instance;
    }

    // The module's event log as lines.
    std::vector<std::string> log() const
    {
        // The null call only measures. For "plugin-created 1\n" it answers 17, so the buffer gets
        // 18 bytes, the last for the NUL.
        std::vector<char> buffer(static_cast<size_t>(logProc(nullptr, 0)) + 1);
        logProc(buffer.data(), static_cast<int>(buffer.size()));
        std::vector<std::string> lines;
        std::istringstream in(buffer.data());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    KivoEditorTestState state(vst2::AEffect* effect) const
    {
        // Zeroed so that a refused call yields defined values.
        KivoEditorTestState s{};
        EXPECT_EQ(stateProc(effect, &s), 1);
        return s;
    }

    KivoEditorTestLogProc logProc = nullptr;
    KivoEditorTestClearLogProc clearLogProc = nullptr;
    KivoEditorTestSetHasEditorProc setHasEditorProc = nullptr;
    KivoEditorTestStateProc stateProc = nullptr;
    KivoEditorTestResizeProc resizeProc = nullptr;
    KivoEditorTestSetColourProc setColourProc = nullptr;
    KivoEditorTestSetKnobValueProc setKnobValueProc = nullptr;
    KivoEditorTestStaleCallbacksProc staleCallbacksProc = nullptr;

private:
    template <typename Proc>
    void resolve(Proc& proc, const char* name)
    {
        proc = reinterpret_cast<Proc>(library->symbol(name));
        // Returns from resolve alone, so SetUp goes on and reports every missing export.
        ASSERT_NE(proc, nullptr) << name << " is not exported";
    }
};

}  // namespace editor_test
