#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/AccessibilityClients.h"
#include "platform/Console.h"
#include "platform/FileVersion.h"
#include "platform/KnownFolders.h"
#include "platform/ModulePath.h"
#include "platform/PathConversion.h"
#include "platform/Registry.h"
#include "platform/SharedLibraryLoader.h"
#include "platform/ThreadNames.h"
#include "platform/ThreadTimers.h"

#include <sys/resource.h>
#include "testsupport/ScopedEnv.h"

using namespace Korvane::Platform;

using Korvane::TestSupport::ScopedEnv;

TEST(PathConversionTest, Table)
{
    // Only the separators change: "C:\x" keeps its drive letter as "C:/x", and "a\..\b" keeps its
    // ".." instead of being folded to "b".
    const std::pair<const char*, const char*> cases[] = {
        {"\\work\\a\\b.txt", "/work/a/b.txt"}, {"/abs/x", "/abs/x"}, {"rel\\x", "rel/x"},
        {"C:\\x", "C:/x"}, {"a\\..\\b", "a/../b"}, {"", ""},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(ToNativePath(in), out);
    // Either kind of separator and a trailing slash are accepted, while an empty path counts as
    // not existing.
    EXPECT_TRUE(PathExists("\\tmp"));
    EXPECT_TRUE(PathExists("/tmp/"));
    EXPECT_FALSE(PathExists(""));
    EXPECT_FALSE(PathExists("/no/such/path/here"));
}

TEST(KnownFoldersTest, DefaultsAndOverrides)
{
    // The slash at the end of HOME is deliberate input: the expected folders below come back
    // without it, and without a doubled slash before "Desktop".
    ScopedEnv home("HOME", "/home/tester/");
    ScopedEnv desk("XDG_DESKTOP_DIR", nullptr);
    ScopedEnv down("XDG_DOWNLOAD_DIR", "/data/dl");
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    ScopedEnv pd("KORVANE_PROGRAMDATA", nullptr);
    struct Case { KnownFolder id; const char* expected; };
    // Downloads shows a variable winning over the default, and the other rows show what is built
    // from HOME alone.
    const Case cases[] = {
        {KnownFolder::Profile, "/home/tester"},
        {KnownFolder::Desktop, "/home/tester/Desktop"},
        {KnownFolder::Downloads, "/data/dl"},
        {KnownFolder::ProgramData, "/home/tester/.local/share"},
    };
    for (const auto& c : cases)
    {
        std::string out;
        ASSERT_TRUE(GetKnownFolder(c.id, out));
        EXPECT_EQ(out, c.expected);
    }
    {
        // This block tests the order of precedence for ProgramData: XDG_DATA_HOME beats the
        // default under HOME, and KORVANE_PROGRAMDATA beats XDG_DATA_HOME while both are set. The
        // two values end with the block.
        ScopedEnv xdg("XDG_DATA_HOME", "/xdg/data");
        std::string out;
        ASSERT_TRUE(GetKnownFolder(KnownFolder::ProgramData, out));
        EXPECT_EQ(out, "/xdg/data");
        ScopedEnv over("KORVANE_PROGRAMDATA", "/opt/korvane-data/");
        ASSERT_TRUE(GetKnownFolder(KnownFolder::ProgramData, out));
        EXPECT_EQ(out, "/opt/korvane-data");
    }
    // A relative value is not taken: the result falls back to the Desktop folder under HOME, as if
    // the variable gave nothing.
    ScopedEnv relative("XDG_DESKTOP_DIR", "relative/desk");
    std::string out;
    ASSERT_TRUE(GetKnownFolder(KnownFolder::Desktop, out));
    EXPECT_EQ(out, "/home/tester/Desktop");
}

TEST(ModulePathTest, ExecutableAndAddress)
{
    std::string exe, mod;
    ASSERT_TRUE(GetExecutablePath(exe));
    EXPECT_EQ(exe.front(), '/');
    EXPECT_NE(exe.find("qv_platform_tests"), std::string::npos);
    // GetExecutablePath is linked into the test program itself, so the module that holds its
    // address must be the executable.
    ASSERT_TRUE(GetModulePathFromAddress(reinterpret_cast<const void*>(&GetExecutablePath), mod));
    EXPECT_EQ(mod, exe);
    // still right after the working folder changed
    auto old = std::filesystem::current_path();
    // From "/" a path kept relative to the start folder would resolve to another place, so an
    // equal result shows that the path does not depend on the current folder.
    std::filesystem::current_path("/");
    std::string again;
    ASSERT_TRUE(GetModulePathFromAddress(reinterpret_cast<const void*>(&GetExecutablePath), again));
    std::filesystem::current_path(old);
    EXPECT_EQ(again, exe);
    std::string libc;
    // The address of a C library function must lead to that library's file and not to the
    // executable.
    ASSERT_TRUE(GetModulePathFromAddress(reinterpret_cast<const void*>(&::getpid), libc));
    EXPECT_NE(libc.find("libc"), std::string::npos);
    int err = 0;
    std::string none = "keep";
    // A failed lookup returns false and leaves the caller's string as it was.
    EXPECT_FALSE(GetModulePathFromAddress(nullptr, none, &err));
    EXPECT_EQ(none, "keep");
}

TEST(SharedLibraryLoaderTest, NameMapping)
{
    // A few names map to a fixed versioned library, with or without ".dll". The others lose
    // ".dll", get "lib" in front unless they have it, and end in ".so": "WebView2Loader.dll"
    // becomes "libWebView2Loader.so" and "libfoo" becomes "libfoo.so".
    const std::pair<const char*, const char*> cases[] = {
        {"sqlite", "libsqlite3.so.0"}, {"sqlite3.dll", "libsqlite3.so.0"}, {"libsndfile-2", "libsndfile.so.1"},
        {"libsndfile-2.dll", "libsndfile.so.1"}, {"libusb", "libusb-1.0.so.0"}, {"libusb-1.0.dll", "libusb-1.0.so.0"},
        {"unomidiout", "libunomidiout.so"}, {"libfoo", "libfoo.so"}, {"WebView2Loader.dll", "libWebView2Loader.so"},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(LibraryFileName(in), out) << in;
}

TEST(SharedLibraryLoaderTest, OpenAndErrors)
{
    std::string error;
    LibraryHandle h = OpenLibrary("libm.so.6", error);
    ASSERT_NE(h, nullptr) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_NE(FindSymbol(h, "sin"), nullptr);
    EXPECT_EQ(FindSymbol(h, "no_such_symbol_here"), nullptr);
    CloseLibrary(h);

    // Windows-style names reach the Debian libraries through the system loader
    LibraryHandle sq = OpenLibrary("sqlite3.dll", error);
    // The library may not be installed on the machine, so a failed open is no test failure here;
    // the symbol is looked up only when the open worked.
    if (sq != nullptr)
    {
        EXPECT_NE(FindSymbol(sq, "sqlite3_libversion"), nullptr);
        CloseLibrary(sq);
    }

    // Drive and folder are dropped from a Windows path before the name is mapped, so the message
    // must speak of libmissing.so. It also ends with a newline.
    LibraryHandle missing = OpenLibrary("C:\\nowhere\\missing.dll", error);
    EXPECT_EQ(missing, nullptr);
    ASSERT_FALSE(error.empty());
    EXPECT_EQ(error.back(), '\n');
    EXPECT_NE(error.find("libmissing.so"), std::string::npos) << error;
    // An empty name is an error with a message of its own, and closing a null handle has to return
    // without harm.
    EXPECT_EQ(OpenLibrary("", error), nullptr);
    EXPECT_FALSE(error.empty());
    CloseLibrary(nullptr);
}

TEST(ThreadNamesTest, NamesAndIds)
{
    struct Case { std::string in; std::string seen; bool ok; };
    // Linux keeps 15 bytes of a thread name. The third name is 14 letters plus a two-byte
    // character, 16 bytes in all; a cut at 15 would split that character, so 14 bytes stay. The
    // last input is half a character, which leaves nothing to set, and the call fails.
    const Case cases[] = {
        {"PerfLogger", "PerfLogger", true},
        {"thread.monitoring", "thread.monitori", true}, // cut to 15 bytes
        {"abcdefghijklmn\xc3\xa9", "abcdefghijklmn", true}, // never inside a character
        {"\xc3", "", false},
    };
    for (const auto& c : cases)
    {
        std::string seen;
        bool ok = false;
        uint64_t id = 0;
        // Each case gets a fresh thread, so the name of the test's own thread is not touched. The
        // locals written inside are read only after the join, which is why they need no lock.
        std::thread t([&] {
            ok = SetCurrentThreadName(c.in);
            seen = GetCurrentThreadName();
            id = CurrentThreadId();
        });
        t.join();
        EXPECT_EQ(ok, c.ok) << c.in;
        // After a refused name the thread still has whatever name it started with, so there is
        // nothing fixed to compare.
        if (c.ok) {
            EXPECT_EQ(seen, c.seen);
        }
        EXPECT_NE(id, 0u);
        EXPECT_NE(id, CurrentThreadId());
    }
    // On Linux the first thread of a process has the process id as its thread id; this line relies
    // on the test body running on that thread.
    EXPECT_EQ(CurrentThreadId(), static_cast<uint64_t>(::getpid()));
}

// A thread below normal priority is raised as far as the highest normal
// level, within what the process may do; a thread is never lowered.
TEST(ThreadNamesTest, WorkersRiseToTheHighestNormalPriority)
{
    // What an unprivileged thread may reach: nice 20 - RLIMIT_NICE.
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NICE, &limit), 0);
    // A privileged process may raise any thread.
    bool privileged = false;
    // Linux keeps the nice value per thread, so trying -5 on a thread that ends at once leaves the
    // test's own priority alone.
    std::thread probe([&] {
        privileged = ::setpriority(PRIO_PROCESS, static_cast<id_t>(CurrentThreadId()), -5) == 0;
    });
    probe.join();
    // A limit of 25, for example, allows nice values down to 20 - 25 = -5. An unlimited value
    // can't go through that subtraction and is left to the probe.
    const bool reachable = privileged || (limit.rlim_cur != RLIM_INFINITY &&
                                          20 - static_cast<int>(limit.rlim_cur) <= kHighestNormalNice);
    // The three starts lie below, at and above the target level; a smaller nice value means a
    // higher priority.
    for (const int start : {5, kHighestNormalNice, -5})
    {
        int before = 0, after = 0;
        bool raised = false;
        std::thread t([&] {
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(CurrentThreadId()), start);
            // Setting the start value may be refused, above all for -5, so the checks rest on the
            // value read back and not on the one asked for.
            before = GetCurrentThreadNice();
            raised = RaiseCurrentThreadToHighestNormalPriority();
            after = GetCurrentThreadNice();
        });
        t.join();
        EXPECT_LE(after, before) << start;
        // The return value tells whether the thread ends at the target or above it, which is also
        // true when nothing had to be changed.
        EXPECT_EQ(raised, after <= kHighestNormalNice) << start;
        if (before <= kHighestNormalNice)
        {
            EXPECT_EQ(after, before) << start;  // already there or above: untouched
        }
        else if (reachable)
        {
            EXPECT_EQ(after, kHighestNormalNice) << start;
        }
    }
}

TEST(RegistryAndVersionTest, NotFoundAndFormatting)
{
    std::string out = "keep";
    EXPECT_FALSE(ReadClassesRootDefaultValue("CLSID\\{1}\\InprocServer32", out));
    EXPECT_EQ(out, "keep");
    uint32_t type = 0;
    // The query reports a status number where the text read gives a bool: a missing key gives 2
    // here and a found one gives 0 below.
    EXPECT_EQ(QueryClassesRootDefaultValue("CLSID\\{1}\\InprocServer32", out, type), 2u);

    // A simulated value that is not a text is found with its type, and the
    // text read does not take it.
    SimulatedRegistry registry;
    registry.classesRootDefaults["CLSID\\{2}\\InprocServer32"] = "7";
    registry.classesRootDefaultTypes["CLSID\\{2}\\InprocServer32"] = kRegistryNumber;
    // This entry has no type set, and the text read accepts it; only the one marked
    // kRegistryNumber is turned down.
    registry.classesRootDefaults["CLSID\\{3}\\InprocServer32"] = "C:\\x.dll";
    SetSimulatedRegistry(&registry);
    EXPECT_EQ(QueryClassesRootDefaultValue("CLSID\\{2}\\InprocServer32", out, type), 0u);
    EXPECT_EQ(type, kRegistryNumber);
    EXPECT_FALSE(ReadClassesRootDefaultValue("CLSID\\{2}\\InprocServer32", out));
    EXPECT_TRUE(ReadClassesRootDefaultValue("CLSID\\{3}\\InprocServer32", out));
    EXPECT_EQ(out, "C:\\x.dll");
    // The registry is a local of this test, so its pointer must be taken out before the function
    // ends.
    SetSimulatedRegistry(nullptr);
    uint32_t ms = 7, ls = 9;
    EXPECT_FALSE(ReadFileVersionWords("/bin/sh", ms, ls));
    // Each argument packs two numbers of 16 bits, the first in the upper half: 1 and 2 in one, 3
    // and 4 in the other.
    EXPECT_EQ(FormatFileVersion((1u << 16) | 2u, (3u << 16) | 4u), "1.2.3.4");
    // The first number keeps only its low 8 bits, so 300 prints as 300 - 256 = 44, while the last
    // two keep the full 16 bits.
    EXPECT_EQ(FormatFileVersion((300u << 16) | 2u, (65535u << 16) | 65535u), "44.2.65535.65535");
    EXPECT_EQ(FormatFileVersion(0, 0), "0.0.0.0");
}

TEST(ConsoleTest, NothingToDo)
{
    // There is no console to attach to, and the three calls after it pass simply by returning.
    EXPECT_FALSE(AttachConsole());
    ReleaseConsole();
    DebugOutput("InitLog");
    SetUtf8Output();
}

// No client can connect on this system; a simulated one answers the query
// as the test sets it and keeps what is posted while it is selected.
TEST(AccessibilityClientsTest, ASimulatedClientAnswersAndKeepsWhatIsPosted)
{
    EXPECT_FALSE(IsAccessibilityClientActive());
    PostAccessibilityAnnouncement("nobody listens");
    SimulatedAccessibilityClient client;
    SetSimulatedAccessibilityClient(&client);
    // Selecting a client does not make it active. The announcement posted next is kept all the
    // same, since posting does not depend on the active flag.
    EXPECT_FALSE(IsAccessibilityClientActive());
    PostAccessibilityAnnouncement("while inactive");
    client.active = true;
    EXPECT_TRUE(IsAccessibilityClientActive());
    PostAccessibilityAnnouncement("Warm Pad");
    SetSimulatedAccessibilityClient(nullptr);
    EXPECT_FALSE(IsAccessibilityClientActive());
    PostAccessibilityAnnouncement("gone");
    // The first and last announcements are missing from the list because no client was selected
    // when they were posted.
    EXPECT_EQ(client.posted, (std::vector<std::string>{"while inactive", "Warm Pad"}));
}

// A thread's timer runs only when its own thread dispatches, once per due
// period, and never after it was stopped.
TEST(ThreadTimersTest, RunOnlyOnTheirOwnThreadWhenDue)
{
    using namespace Korvane::Platform;
    int calls = 0;
    const ThreadTimerId id = StartThreadTimer(20, [&] { ++calls; });
    ASSERT_NE(id, 0u);
    // A zero period or an empty callback starts no timer and gives the id 0.
    EXPECT_EQ(StartThreadTimer(0, [&] { ++calls; }), 0u);
    EXPECT_EQ(StartThreadTimer(20, {}), 0u);
    EXPECT_EQ(DispatchThreadTimers(), 0) << "due before its first period";
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(25);
    // Waiting past the 20 ms period without dispatching makes the timer due, so the zero from the
    // other thread below comes from the thread and not from the time.
    while (std::chrono::steady_clock::now() < due)
        std::this_thread::yield();
    int elsewhere = -1;
    std::thread([&] { elsewhere = DispatchThreadTimers(); }).join();
    EXPECT_EQ(elsewhere, 0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(DispatchThreadTimers(), 1);
    EXPECT_EQ(DispatchThreadTimers(), 0) << "ran twice in one period";
    EXPECT_EQ(calls, 1);
    // The callback refers to a local of this test, so the timer must end with it; the count also
    // has to stay at 1 through the dispatches below.
    StopThreadTimer(id);
    // A callback that stops its own timer is not called again.
    ThreadTimerId self = 0;
    int selfCalls = 0;
    // The id exists only once StartThreadTimer has returned, so the callback takes it by
    // reference. It is set in time because callbacks run only inside a dispatch.
    self = StartThreadTimer(1, [&] {
        ++selfCalls;
        StopThreadTimer(self);
    });
    // The deadline only keeps a timer that never fires from hanging the test; normally the loop
    // ends after the first call.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (selfCalls == 0 && std::chrono::steady_clock::now() < deadline)
        DispatchThreadTimers();
    // With a period of 1 ms, 25 ms of dispatching would give a timer that is still alive many
    // chances to run again.
    const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(25);
    while (std::chrono::steady_clock::now() < later)
        DispatchThreadTimers();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(selfCalls, 1);
}
