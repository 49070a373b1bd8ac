/*
 * Checks that a description file is parsed once in the process however many loaders ask for it,
 * and that later or simultaneous askers get the stored status. The helper loaders override Parse,
 * and the static Load takes a loader and a path and decides whether that loader's Parse runs at
 * all. The statuses seen here are 0 for a file nobody loaded, 1 for the helpers' success and 2 for
 * a parse that threw.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "TestHelpers.h"
#include "basictools/MultiThreadLoader.h"

using Korvane::MultiThreadLoader;

namespace {
// Several loaders can share one counter, so its value tells how many of them really parsed. The
// counter is not owned and must outlive each Load that uses it.
struct CountingLoader : MultiThreadLoader
{
    std::atomic<int>* parses;
    int32_t result;
    // Stays empty in a loader whose Parse was not run.
    std::string seenPath;
    CountingLoader(std::atomic<int>* p, int32_t r) : parses(p), result(r) {}
    int32_t Parse() override
    {
        ++*parses;
        seenPath = mPath;
        // Keeps the parse open long enough for a second thread to ask for the same file while it
        // is still running.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return result;
    }
};

// Covers both kinds of throw: a standard exception that carries a text, and a plain int that has
// none to log.
struct ThrowingLoader : MultiThreadLoader
{
    bool standard;
    explicit ThrowingLoader(bool s) : standard(s) {}
    int32_t Parse() override
    {
        if (standard)
            throw std::runtime_error("bad tag");
        throw 42;
    }
};

// The loader remembers each file's outcome for the whole process: a test
// that runs again in the same process (a repeated run) asks for other files.
std::string FreshFolder(const std::string& root)
{
    // One counter serves all roots, so the number goes on from test to test: "/race/0" may be
    // followed by "/nested/1".
    static std::atomic<int> run{0};
    return root + "/" + std::to_string(run++);
}
} // namespace

TEST(MultiThreadLoaderTest, TwoThreadsParseOnce)
{
    const std::string folder = FreshFolder("/race");
    std::atomic<int> parses{0};
    CountingLoader a(&parses, 1), b(&parses, 1);
    int32_t sa = -1, sb = -1;
    std::thread ta([&] { sa = MultiThreadLoader::Load(a, folder + "/desc.xml"); });
    // The same file in another spelling: once the backslashes are turned and "sub\.." is
    // cancelled, both threads ask for one key.
    std::thread tb([&] { sb = MultiThreadLoader::Load(b, folder + "\\sub\\..\\desc.xml"); });
    ta.join();
    tb.join();
    EXPECT_EQ(parses, 1);
    EXPECT_EQ(sa, 1);
    EXPECT_EQ(sb, 1);
    EXPECT_EQ(MultiThreadLoader::GetStatus(folder + "/./desc.xml"), 1);
    // Either thread may win, so the two paths are joined: the loser adds nothing, and two parses
    // would give the path twice. It also shows that Parse sees the normalised path.
    EXPECT_EQ(a.seenPath + b.seenPath, folder + "/desc.xml");
}

// A description whose parse loads a second file (an included one) while
// another thread waits for the first.
struct IncludingLoader : MultiThreadLoader
{
    std::string included;
    std::atomic<bool> started{false};
    // Must be set before Load, because Parse reads through it.
    std::atomic<bool>* waiterAsked = nullptr;
    int32_t includedStatus = -1;
    int32_t Parse() override
    {
        started = true;
        while (!*waiterAsked)
            std::this_thread::yield();
        // let the waiting thread reach the file's lock
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::atomic<int> parses{0};
        CountingLoader inner(&parses, 1);
        // Runs on a thread that is still inside the Load of the outer file. If the waiter held a
        // lock that this call needs too, neither thread could go on.
        includedStatus = MultiThreadLoader::Load(inner, included);
        return includedStatus;
    }
};

TEST(MultiThreadLoaderTest, AParseThatLoadsAnotherFileWhileAThreadWaitsForTheFirstEnds)
{
    const std::string folder = FreshFolder("/nested");
    std::atomic<bool> waiterAsked{false};
    IncludingLoader outer;
    outer.included = folder + "/included.xml";
    outer.waiterAsked = &waiterAsked;
    std::atomic<int> parses{0};
    CountingLoader waiter(&parses, 1);
    std::atomic<int> finished{0};
    int32_t outerStatus = -1, waiterStatus = -1;
    std::thread ta([&] {
        outerStatus = MultiThreadLoader::Load(outer, folder + "/main.xml");
        ++finished;
    });
    // The second thread may start only once the outer parse is running; otherwise it could become
    // the parser itself and the count of 0 below would not hold.
    while (!outer.started)
        std::this_thread::yield();
    std::thread tb([&] {
        // Set before Load, which blocks: the outer parse does not go on until it sees this flag.
        waiterAsked = true;
        waiterStatus = MultiThreadLoader::Load(waiter, folder + "/main.xml");
        ++finished;
    });
    // A time limit turns a deadlock into a failed test instead of a run that hangs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (finished < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (finished < 2)
    {
        // deadlocked: the threads can never be joined
        ta.detach();
        tb.detach();
        FAIL() << "the loads did not end";
    }
    ta.join();
    tb.join();
    EXPECT_EQ(outer.includedStatus, 1);
    EXPECT_EQ(outerStatus, 1);
    EXPECT_EQ(waiterStatus, 1);
    EXPECT_EQ(parses, 0); // the waiter found main.xml parsed
    EXPECT_EQ(MultiThreadLoader::GetStatus(folder + "/included.xml"), 1);
}

TEST(MultiThreadLoaderTest, Keys)
{
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\a\\b\\..\\c.xml", "C:/a/c.xml"},
        {"/x/./y//z.xml", "/x/y/z.xml"},
        {"rel\\p.xml", "rel/p.xml"},
    };
    for (auto [in, key] : cases)
        EXPECT_EQ(MultiThreadLoader::MakeKey(in), key) << in;
    EXPECT_EQ(MultiThreadLoader::GetStatus("/never/asked.xml"), 0);
}

TEST(MultiThreadLoaderTest, ThrowingParseIsStoredAsFailed)
{
    CLog::Destroy();
    bt_test::SinkCollector sink;
    CLog::GetInstance().SetOutput(&sink);
    CLog::GetInstance().SetLogInRelease(true);
    bt_test::CoutCapture cap;

    const std::string folder = FreshFolder("/t");
    ThrowingLoader std1(true), other(false);
    EXPECT_EQ(MultiThreadLoader::Load(std1, folder + "/std.xml"), 2);
    EXPECT_EQ(MultiThreadLoader::Load(other, folder + "/other.xml"), 2);
    std::atomic<int> parses{0};
    CountingLoader again(&parses, 1);
    // A failure is final: the second loader gets the stored 2 and its Parse is not called,
    // although it would have returned 1.
    EXPECT_EQ(MultiThreadLoader::Load(again, folder + "/std.xml"), 2);
    EXPECT_EQ(parses, 0);
    EXPECT_NE(sink.text.find("| description | error   | [XML] Error on parse file " + folder + "/std.xml : bad tag\n"),
              std::string::npos)
        << sink.text;
    // With no exception text the line ends right after the path, without the " : " part.
    EXPECT_NE(sink.text.find("| error   | [XML] Error on parse file " + folder + "/other.xml\n"), std::string::npos);
    // The log must let go of the sink before this local object is destroyed.
    CLog::GetInstance().SetOutput(nullptr);
    CLog::Destroy();
}
