// Loads a recording test module through the test host and reaches its control block.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/framework/RecorderControl.h"
#include "tests/host/TestHost.h"

namespace framework_test {

struct LoadedRecorder {
    std::unique_ptr<host_test::PluginLibrary> library;
    Control* control = nullptr;
};

// Opens <KIVO_TEST_PLUGIN_DIR>/<module>.so and resolves kivoTestControl. Fails the test (fatal
// for the caller via ASSERT on the result) when either is missing.
inline LoadedRecorder loadRecorder(const std::string& module = "KivoTestRecorder")
{
    LoadedRecorder loaded;
    std::string error;
    loaded.library = host_test::PluginLibrary::open(host_test::testPluginPath(module), &error);
    EXPECT_TRUE(loaded.library) << error;
    if (!loaded.library)
        return loaded;
    auto fn = reinterpret_cast<ControlFunction>(loaded.library->symbol(kControlSymbol));
    EXPECT_NE(fn, nullptr) << module << " exports no " << kControlSymbol;
    if (fn != nullptr)
        loaded.control = fn();
    return loaded;
}

// Calls of one operation (optionally of one instance).
inline std::vector<Call> callsOf(const std::vector<Call>& log, Op op, int instance = 0)
{
    std::vector<Call> out;
    for (const auto& c : log)
        if (c.op == op && (instance == 0 || c.instance == instance))
            out.push_back(c);
    return out;
}

// The log without the calls a framework makes for its own bookkeeping (bound checks asking
// getNumParameters, usesOwnChunk queries): what reaches the plug-in's behaviour.
inline std::vector<Call> withoutQueries(const std::vector<Call>& log)
{
    std::vector<Call> out;
    std::copy_if(log.begin(), log.end(), std::back_inserter(out),
                 [](const Call& c) { return c.op != Op::GetNumParameters && c.op != Op::UsesOwnChunk; });
    return out;
}

// A fixture with one freshly configured recorder module per test. The control block outlives
// dlclose (modules are linked -z nodelete), so it is reset at the start of each test.
class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loaded = loadRecorder();
        ASSERT_NE(loaded.control, nullptr);
        control = loaded.control;
        control->resetConfig();
    }
    void TearDown() override
    {
        for (auto& instance : instances)
            if (instance)
                instance->close();
        instances.clear();
        numbers.clear();
        if (control)
            control->resetConfig();
    }

    // Configures n parameters named p0.. with the given initial values.
    void withParameters(int n, std::vector<float> values = {})
    {
        std::lock_guard<std::mutex> guard(control->lock);
        control->parameterNames.clear();
        for (int i = 0; i < n; ++i)
            control->parameterNames.push_back("p" + std::to_string(i));
        control->initialValues = std::move(values);
    }

    // A new instance made through VSTPluginMain; null when the entry answered null.
    host_test::PluginInstance* make(host_test::PluginLibrary::Entry entry = host_test::PluginLibrary::Entry::Preferred)
    {
        instances.push_back(loaded.library->instantiate(entry));
        numbers.push_back(instances.back() ? lastConstructed() : 0);
        return instances.back().get();
    }

    // The plug-in's number (Call::instance) of the most recently constructed object.
    int lastConstructed()
    {
        const auto made = callsOf(control->snapshot(), Op::Construct);
        return made.empty() ? 0 : made.back().instance;
    }

    LoadedRecorder loaded;
    Control* control = nullptr;
    std::vector<std::unique_ptr<host_test::PluginInstance>> instances;
    std::vector<int> numbers;  // plug-in number of instances[i]
};

}  // namespace framework_test
