// Every built module exports only its entry points: a deliverable exactly VSTPluginMain and
// main; a test module those two plus its own C test hooks, never a C++ symbol (a mangled name
// would mean JUCE, the framework or the standard library leaked, and two modules in one host
// could bind to each other's copy).
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tests/host/TestHost.h"

namespace framework_test {
namespace {

// Names of the defined dynamic symbols, from `nm -D --defined-only`; false if nm failed.
bool definedDynamicSymbols(const std::string& path, std::set<std::string>& names)
{
    const std::string command = "nm -D --defined-only '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return false;
    char line[4096];
    while (fgets(line, sizeof(line), pipe) != nullptr) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // "<address> <type> <name>"; the name is the last field.
        const size_t space = text.rfind(' ');
        if (space == std::string::npos)
            continue;
        names.insert(text.substr(space + 1));
    }
    return pclose(pipe) == 0;
}

std::string dirOf(const std::string& samplePath)
{
    return samplePath.substr(0, samplePath.rfind('/'));
}

TEST(ExportedSymbols, DeliverablesExportExactlyTheTwoEntryPoints)
{
    const auto modules = host_test::modulesIn(dirOf(host_test::deliverablePath("x")));
    if (modules.empty())
        GTEST_SKIP() << "no deliverable built yet in " << dirOf(host_test::deliverablePath("x"));
    const std::set<std::string> expected = {"VSTPluginMain", "main"};
    for (const auto& path : modules) {
        std::set<std::string> names;
        ASSERT_TRUE(definedDynamicSymbols(path, names)) << "nm failed on " << path;
        EXPECT_EQ(names, expected) << path;
    }
}

TEST(ExportedSymbols, TestModulesExportTheEntryPointsAndOnlyCHooks)
{
    const auto modules = host_test::modulesIn(dirOf(host_test::testPluginPath("x")));
    ASSERT_FALSE(modules.empty()) << "the recording test modules are always built";
    bool sawRecorder = false;
    for (const auto& path : modules) {
        std::set<std::string> names;
        ASSERT_TRUE(definedDynamicSymbols(path, names)) << "nm failed on " << path;
        EXPECT_EQ(names.count("VSTPluginMain"), 1u) << path;
        EXPECT_EQ(names.count("main"), 1u) << path;
        for (const auto& name : names)
            EXPECT_NE(name.rfind("_Z", 0), 0u) << path << " exports the C++ symbol " << name;
        if (path.find("/KivoTestRecorder.so") != std::string::npos) {
            sawRecorder = true;
            EXPECT_EQ(names, (std::set<std::string>{"VSTPluginMain", "main", "kivoTestControl"}));
        }
    }
    EXPECT_TRUE(sawRecorder);
}

}  // namespace
}  // namespace framework_test
