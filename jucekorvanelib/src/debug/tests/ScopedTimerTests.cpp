/*
 * Runs real ScopedTimer objects and checks the two places a finished timing goes. When its scope
 * ends, a timer reports a named value to its manager, if it has one, and writes a line in the
 * "timing" category if the level lets it through. Recorder and Sink catch these two outputs. CLog
 * is one shared instance, so the fixture points it at the sink before a test and detaches it
 * afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basictools/Log.h"
#include "jucekorvanelib/debug/ScopedTimer.h"
#include "jucekorvanelib/debug/tests/NullPerformanceManager.h"

using Korvane::JuceKorvaneLib::Performance::Testing::NullPerformanceManager;
using Korvane::JuceKorvaneLib::Performance::ScopedTimer;

namespace {

struct Recorder : NullPerformanceManager
{
    struct Entry
    {
        std::string name;
        std::string unit;
        float value;
    };
    std::vector<Entry> entries;
    void SetNamedValue(const std::string& name, const std::string& unit, float value) override
    {
        entries.push_back({name, unit, value});
    }
};

struct Sink : CLog::Output
{
    std::vector<std::string> lines;
    void OnNewLine(const std::string& line) override { lines.push_back(line); }
};

class ScopedTimerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLog& log = CLog::GetInstance();
        log.SetLogInRelease(true);
        log.SetLogOutputColors(false);
        log.SetOutput(&sink);
    }
    void TearDown() override
    {
        // The sink is a member of the fixture, so the log must let go of it before it is
        // destroyed. The category level is not reset here, so a test that checks lines sets it
        // first.
        CLog::GetInstance().SetOutput(nullptr);
        CLog::GetInstance().SetLogInRelease(false);
    }
    Sink sink;
    Recorder manager;
};

TEST_F(ScopedTimerTest, ReportsToManagerThenLogsSameValue)
{
    CLog::GetInstance().SetCategoryLevel("timing", kLogInfo);
    {
        // The inner block ends the timer, and so makes it report, before the checks below.
        ScopedTimer timer("Reload params Quirvel", &manager, kLogInfo);
        EXPECT_EQ(timer.GetUnit(), "ms");
    }
    ASSERT_EQ(manager.entries.size(), 1u);
    EXPECT_EQ(manager.entries[0].name, "Reload params Quirvel");
    EXPECT_EQ(manager.entries[0].unit, "ms");
    // A quick scope is below one millisecond: reported and logged as 0.
    EXPECT_EQ(manager.entries[0].value, 0.0f);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_NE(sink.lines[0].find("timing"), std::string::npos);
    EXPECT_NE(sink.lines[0].find("Reload params Quirvel : 0 ms"), std::string::npos) << sink.lines[0];
}

TEST_F(ScopedTimerTest, DisabledCategoryStillReportsToManager)
{
    // The error level drops the timer's info line, but the manager must still get the value.
    CLog::GetInstance().SetCategoryLevel("timing", kLogError);
    {
        ScopedTimer timer("Build GUI", &manager, kLogInfo);
    }
    EXPECT_TRUE(sink.lines.empty());
    ASSERT_EQ(manager.entries.size(), 1u);
    EXPECT_EQ(manager.entries[0].name, "Build GUI");
}

TEST_F(ScopedTimerTest, WithoutManagerOnlyLogs)
{
    CLog::GetInstance().SetCategoryLevel("timing", kLogDebug);
    {
        ScopedTimer timer("Load preset", nullptr, kLogNotice);
    }
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_NE(sink.lines[0].find("Load preset : 0 ms"), std::string::npos);
    EXPECT_NE(sink.lines[0].find("notice"), std::string::npos) << sink.lines[0];
}

TEST_F(ScopedTimerTest, ElapsedIsFrozenByFirstRead)
{
    ScopedTimer timer("frozen", nullptr);
    const int64_t first = timer.GetElapsed();
    // Volatile keeps the loop from being optimised away, so time passes between the two reads. The
    // name hides the fixture's sink here.
    volatile double sink = 0.0;
    for (int i = 0; i < 2000000; ++i)
        sink = sink + i;
    EXPECT_EQ(timer.GetElapsed(), first);
}

} // namespace
