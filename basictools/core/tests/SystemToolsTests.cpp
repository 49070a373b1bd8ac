/*
 * Checks the helpers that deal with the running process and the system: module paths, file
 * versions, shared libraries and thread names. Version resources come from a simulated table held
 * behind a global pointer, which a scope guard clears. Libraries and threads are real ones.
 */
#include <gtest/gtest.h>

#include <thread>

#include "basictools/StringTools.h"
#include "basictools/SystemTools.h"
#include "platform/FileVersion.h"
#include "platform/ThreadNames.h"

using namespace Korvane;

TEST(SystemToolsTest, ModuleAndHostPaths)
{
    const std::string module = GetDyLibFullPath();
    const std::string host = GetHostFullPath();
    ASSERT_FALSE(module.empty());
    EXPECT_EQ(module, host); // statically linked into the test executable
    EXPECT_EQ(module.front(), '/');
    EXPECT_NE(module.find("basictools_tests"), std::string::npos);
    EXPECT_FALSE(IsRunningInJuceKorvaneLibTests());
    EXPECT_FALSE(IsRunningInWrapperLibTests());
}

TEST(SystemToolsTest, FileVersionIsUnavailable)
{
    std::string out = "keep";
    EXPECT_FALSE(GetFileVersion(GetHostFullPath(), out));
    // A failed lookup must leave the caller's text untouched.
    EXPECT_EQ(out, "keep");
}

// A file with a version resource (simulated: this system's files have none)
// gives its four numbers; the first two are taken modulo 256.
TEST(SystemToolsTest, FileVersionTextFromTheVersionResource)
{
    Platform::SimulatedFileVersions table;
    // Each word packs two numbers, the high 16 bits first, so these two give 1.2.3.4. In the next
    // row 300 and 258 shrink to 44 and 2, while 65535 and 7 in the second word stay whole.
    table.words["C:\\Drivers\\unit.dll"] = {(1u << 16) | 2u, (3u << 16) | 4u};
    table.words["C:\\Drivers\\wide.dll"] = {(300u << 16) | 258u, (65535u << 16) | 7u};
    Platform::SetSimulatedFileVersions(&table);
    struct Uninstall
    {
        ~Uninstall() { Platform::SetSimulatedFileVersions(nullptr); }
    } uninstall;

    const struct
    {
        const char* path;
        bool found;
        const char* text;
    } cases[] = {
        {"C:\\Drivers\\unit.dll", true, "1.2.3.4"},
        {"C:\\Drivers\\wide.dll", true, "44.2.65535.7"},
        {"C:\\Drivers\\none.dll", false, "keep"},
    };
    for (const auto& c : cases)
    {
        std::string out = "keep";
        EXPECT_EQ(GetFileVersion(c.path, out), c.found) << c.path;
        EXPECT_EQ(out, c.text) << c.path;
    }
}

TEST(SystemToolsTest, SharedLibraryLoadsAndReportsErrors)
{
    SharedLibrary missing;
    EXPECT_FALSE(missing.LoadLib("/nonexistent/folder/nothing.dll"));
    EXPECT_FALSE(missing.IsLoaded());
    ASSERT_FALSE(missing.GetLastError().empty());
    EXPECT_EQ(missing.GetLastError().back(), '\n');

    SharedLibrary libm;
    ASSERT_TRUE(libm.LoadLib("libm.so.6")) << libm.GetLastError();
    EXPECT_TRUE(libm.GetLastError().empty());
    EXPECT_NE(libm.GetSymbol("cos"), nullptr);
    libm.FreeLib();
    EXPECT_FALSE(libm.IsLoaded());
    // Freeing again with nothing loaded must be harmless.
    libm.FreeLib();
}

TEST(SystemToolsTest, ThreadNames)
{
    std::string name;
    // A separate thread keeps the runner's own name unchanged, and the join makes the result ready
    // to read.
    std::thread t([&name] {
        SetCurrentThreadName("PerfLogger");
        name = Platform::GetCurrentThreadName();
    });
    t.join();
    EXPECT_EQ(name, "PerfLogger");
    // The exception has to be caught inside the thread; escaping from it would end the process.
    std::thread bad([] { EXPECT_THROW(SetCurrentThreadName("\xff\xfe"), std::range_error); });
    bad.join();
}
