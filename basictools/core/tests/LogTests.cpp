#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <regex>
#include <thread>
#include <vector>

#include "TestHelpers.h"
#include "basictools/Log.h"
#include "basictools/Timing.h"
#include "testsupport/AllocationCounter.h"

using bt_test::CoutCapture;
using bt_test::SinkCollector;

namespace {
struct Probe
{
    int* calls;
};
std::ostream& operator<<(std::ostream& os, const Probe& p)
{
    ++*p.calls;
    return os << "probe";
}
} // namespace

class LogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLog::Destroy();
        log = &CLog::GetInstance();
        log->SetOutput(&sink);
    }
    void TearDown() override
    {
        CLog::GetInstance().SetOutput(nullptr);
        CLog::Destroy();
    }
    CLog* log = nullptr;
    SinkCollector sink;
};

TEST_F(LogTest, OffByDefaultAndAddsNothing)
{
    for (int level = 0; level <= 6; ++level)
        EXPECT_FALSE(log->IsEnabled("xyz", level));
    EXPECT_FALSE(log->HasCategory("xyz"));
    CLog::Log("xyz", kLogError, "nothing");
    EXPECT_EQ(sink.lines, 0);
}

// A statement of any form, while the logger is retired or was never made,
// answers 'off' without making one: no lock, no allocation, nothing built.
TEST_F(LogTest, StatementsWithoutALoggerMakeNoneAndAllocateNothing)
{
    log->SetOutput(nullptr);
    CLog::Destroy();
    int calls = 0;
    Korvane::TestSupport::CountAllocationsOnThisThread(true);
    const long before = Korvane::TestSupport::CountedAllocations();
    CLog::Log("audio", kLogError, "lost ", 3, Probe{&calls});
    KLOG("audio", kLogError, "lost ", Probe{&calls});
    KLOG_LOC("audio", kLogError, "lost ", Probe{&calls});
    KLOG_DEBUG_TRACE("audio");
    KLOG_ENTRY("audio", kLogError);
    KLOG_EXIT("audio", kLogError);
    KLOG_ASSERT("audio", calls < 0, "never ", Probe{&calls});
    KLOG_CONDITION("audio", calls < 0);
    Korvane::LogError("audio", "lost");
    const long after = Korvane::TestSupport::CountedAllocations();
    Korvane::TestSupport::CountAllocationsOnThisThread(false);
    EXPECT_EQ(after - before, 0);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(CLog::Exists());
    EXPECT_EQ(CLog::GetExisting(), nullptr);
    // A logger made afterwards is the one the statements find.
    log = &CLog::GetInstance();
    EXPECT_EQ(CLog::GetExisting(), log);
    log->SetOutput(&sink);
    CoutCapture cap;
    log->SetLogInRelease(true);
    KLOG("audio", kLogError, "found");
    EXPECT_EQ(sink.lines, 1);
}

TEST_F(LogTest, UnknownCategoryGetsWarningThreshold)
{
    CoutCapture cap;
    log->SetLogInRelease(true);
    Korvane::LogWarning("xyz", "first");
    EXPECT_EQ(log->GetCategoryLevel("xyz"), kLogWarning);
    Korvane::LogInfo("xyz", "second");
    EXPECT_EQ(sink.lines, 1);
    log->SetDebugAllFlag(true);
    Korvane::LogInfo("abc", "third");
    EXPECT_EQ(log->GetCategoryLevel("abc"), kLogDebug);
    EXPECT_EQ(sink.lines, 2);
}

TEST_F(LogTest, DisabledStatementBuildsNothing)
{
    int calls = 0;
    CLog::Log("cat", kLogInfo, Probe{&calls});
    EXPECT_EQ(calls, 0);
    CoutCapture cap;
    log->SetLogInRelease(true);
    CLog::Log("cat", kLogInfo, Probe{&calls}); // below threshold 3
    EXPECT_EQ(calls, 0);
    CLog::Log("cat", kLogError, Probe{&calls});
    EXPECT_EQ(calls, 1);
}

TEST_F(LogTest, PlainLineFormat)
{
    const std::regex re(R"(\| (\d+) +\| T(\d+) +\| controller  \| info    \| Message text\n)");
    std::string line = log->FormatLine("controller", kLogInfo, "Message text");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, re)) << line;
    // columns are padded to 9 and 5 characters
    EXPECT_EQ(line.find(" | T"), 2u + std::max<size_t>(9, m[1].length()));
    // a 14-character category widens its own line only
    std::string wide = log->FormatLine("fourteen_chars", kLogError, "m");
    EXPECT_NE(wide.find("| fourteen_chars | error   | m\n"), std::string::npos) << wide;
    std::string narrow = log->FormatLine("a", kLogAssert, "");
    EXPECT_NE(narrow.find("| a           | assert  | \n"), std::string::npos) << narrow;
}

TEST_F(LogTest, CsvLineDoublesQuotes)
{
    std::string line = log->FormatCsvLine("cat", kLogWarning, "say \"hi\", \"\"");
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(\d+,\d+,cat,warning,"say ""hi"", """""\n)"))) << line;
    CoutCapture cap;
    log->SetLogInRelease(true);
    log->SetCsvFormat(true);
    Korvane::LogError("cat", "x");
    EXPECT_TRUE(std::regex_match(sink.text, std::regex(R"(\d+,\d+,cat,error,"x"\n)"))) << sink.text;
}

TEST_F(LogTest, ConsoleColours)
{
    struct Case { int level; std::string before; };
    const Case cases[] = {{kLogWarning, "\033[1;33m"}, {kLogError, "\033[1;31m"}, {kLogNotice, ""}, {kLogExcept, ""}};
    log->SetLogInRelease(true);
    log->SetCategoryLevel("c", kLogDebug);
    for (const auto& c : cases)
    {
        CoutCapture cap;
        sink.text.clear();
        CLog::Log("c", c.level, "msg");
        std::string out = cap.str();
        EXPECT_EQ(out, c.before + sink.text + "\033[0m") << c.level;
        EXPECT_EQ(sink.text.find('\033'), std::string::npos);
    }
    log->SetLogOutputColors(false);
    CoutCapture cap;
    sink.text.clear();
    Korvane::LogError("c", "plain");
    EXPECT_EQ(cap.str(), sink.text);
}

TEST_F(LogTest, GetLevelFromName)
{
    const std::pair<const char*, int> cases[] = {
        {"debug", 0}, {"info", 1}, {"notice", 2}, {"warning", 3}, {"error", 4}, {"except", 5}, {"assert", 6},
    };
    for (auto [n, v] : cases)
        EXPECT_EQ(CLog::GetLevelFromName(n), v);
    CoutCapture cap;
    EXPECT_EQ(CLog::GetLevelFromName("Warning"), kLogError);
    EXPECT_EQ(cap.str(), "Log level Warning not existing.\n");
}

TEST_F(LogTest, SetCategoryLevelEchoes)
{
    CoutCapture cap;
    log->SetCategoryLevel("midi", kLogNotice);
    EXPECT_EQ(cap.str(), "[LOG] Setting category midi to level notice\n");
    EXPECT_EQ(log->GetCategoryLevel("midi"), kLogNotice);
}

TEST_F(LogTest, StatementForms)
{
    CoutCapture cap;
    log->SetLogInRelease(true);
    log->SetCategoryLevel("t", kLogDebug);
    sink.text.clear();
    KLOG_LOC("t", kLogInfo, "value ", 42);
    EXPECT_TRUE(std::regex_search(sink.text, std::regex(R"(\| LogTests\.cpp:\d+ \[TestBody\] value 42\n)"))) << sink.text;
    sink.text.clear();
    KLOG_ENTRY("t", kLogInfo);
    KLOG_EXIT("t", kLogInfo);
    KLOG_DEBUG_TRACE("t");
    EXPECT_TRUE(std::regex_search(sink.text, std::regex(R"(info    \| In : LogTests\.cpp:\d+ \[TestBody\] \n)"))) << sink.text;
    EXPECT_TRUE(std::regex_search(sink.text, std::regex(R"(info    \| Out : LogTests\.cpp:\d+ \[TestBody\] \n)")));
    EXPECT_TRUE(std::regex_search(sink.text, std::regex(R"(debug   \| LogTests\.cpp:\d+ \[TestBody\] \n)")));
    sink.text.clear();
    KLOG_CONDITION("t", 1 == 2);
    KLOG_CONDITION("t", 1 == 1);
    EXPECT_TRUE(std::regex_search(sink.text, std::regex(R"(error   \| Condition failed  => 1 == 2\nin file : LogTests\.cpp:\d+\n\n)")))
        << sink.text;
    EXPECT_STREQ(CLog::ShortName("a/b\\c.cpp", "/\\"), "c.cpp");
    EXPECT_STREQ(CLog::ShortName("Ns::Cls::method", ":"), "method");
    EXPECT_STREQ(CLog::ShortName("plain", ":"), "plain");
}

TEST_F(LogTest, AssertionDependsOnThreshold)
{
    auto fails = [] { KLOG_ASSERT("internal", 2 < 1, "detail"); };
    EXPECT_NO_THROW(fails()); // logging off: nothing
    EXPECT_EQ(sink.lines, 0);

    CoutCapture cap;
    log->SetLogInRelease(true);
    struct Case { int threshold; bool reports; bool throws; };
    const Case cases[] = {{3, true, true}, {4, true, true}, {5, false, true}, {6, false, false}};
    for (const auto& c : cases)
    {
        log->SetCategoryLevel("internal", c.threshold);
        sink.text.clear();
        bool threw = false;
        try
        {
            fails();
        }
        catch (const std::logic_error& e)
        {
            threw = true;
            EXPECT_STREQ(e.what(), "2 < 1");
        }
        EXPECT_EQ(threw, c.throws) << c.threshold;
        EXPECT_EQ(sink.text.find("assert fail  => 2 < 1\nat file : LogTests.cpp:") != std::string::npos, c.reports)
            << c.threshold << sink.text;
        if (c.reports) {
            EXPECT_NE(sink.text.find("\ndetail\n"), std::string::npos);
        }
    }
}

TEST_F(LogTest, TimingReportsFrozenElapsed)
{
    CoutCapture cap;
    log->SetLogInRelease(true);
    log->SetCategoryLevel("timing", kLogInfo);
    {
        Korvane::CTiming t("Load preset");
        EXPECT_EQ(t.GetUnit(), "ms");
        EXPECT_EQ(t.GetElapsed(), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_NE(sink.text.find("| timing      | info    | Load preset : 0 ms\n"), std::string::npos) << sink.text;
}

TEST_F(LogTest, CategoryTableIsSafeUnderConcurrentUse)
{
    CoutCapture cap;
    log->SetLogInRelease(true);
    log->SetLogOutputColors(false);
    log->SetOutput(nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, this] {
            for (int i = 0; i < 300; ++i)
            {
                std::string cat = "cat" + std::to_string((i * 7 + t) % 97);
                log->IsEnabled(cat, kLogWarning);
                if (i % 50 == 0)
                    log->SetCategoryLevel(cat, kLogError);
            }
        });
    for (auto& th : threads)
        th.join();
    for (int i = 0; i < 97; ++i)
        EXPECT_TRUE(log->HasCategory("cat" + std::to_string(i)));
}

namespace {
// A line output that keeps the logging thread inside its call until let go.
struct HoldingSink : CLog::Output
{
    void OnNewLine(const std::string&) override
    {
        inside = true;
        while (!release)
            std::this_thread::yield();
        inside = false;
    }
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
};
}  // namespace

// An output being called on another thread is still in use: replacing it
// returns only after that call has left it, so it may then be destroyed.
// A line output that replaces the output from inside its own call goes on.
TEST_F(LogTest, ReplacingTheOutputWaitsForTheCallsOfTheOldOne)
{
    CoutCapture cap;
    log->SetLogInRelease(true);
    log->SetLogOutputColors(false);
    auto held = std::make_unique<HoldingSink>();
    log->SetOutput(held.get());
    std::thread worker([this] { log->Write("cat", kLogError, std::string_view("held")); });
    while (!held->inside)
        std::this_thread::yield();
    std::atomic<bool> replaced{false};
    std::thread replacer([&] {
        log->SetOutput(&sink);
        replaced = true;
    });
    // The replacer cannot return while the worker is inside the old output.
    for (int i = 0; i < 1000; ++i)
        std::this_thread::yield();
    EXPECT_FALSE(replaced.load());
    held->release = true;
    replacer.join();
    EXPECT_FALSE(held->inside.load());
    worker.join();
    held.reset();
    log->Write("cat", kLogError, std::string_view("after"));
    EXPECT_NE(sink.text.find("after"), std::string::npos);

    struct Replacing : CLog::Output
    {
        void OnNewLine(const std::string&) override { CLog::GetInstance().SetOutput(nullptr); }
    } replacing;
    log->SetOutput(&replacing);
    log->Write("cat", kLogError, std::string_view("replaces"));
    EXPECT_EQ(log->GetOutput(), nullptr);
}
