/*
 * Checks that a timer logs one line when it is destroyed, under its own category and level, and
 * that its unit can be changed. The fixture makes a new logger for each test and points it at a
 * collector.
 */
#include <gtest/gtest.h>

#include <string>

#include "TestHelpers.h"
#include "basictools/Log.h"
#include "basictools/Timing.h"

namespace {

using bt_test::CoutCapture;
using bt_test::SinkCollector;

class TimingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLog::Destroy();
        CLog& log = CLog::GetInstance();
        log.SetLogInRelease(true);
        log.SetLogOutputColors(false);
        log.SetOutput(&sink);
    }
    void TearDown() override
    {
        CLog::GetInstance().SetOutput(nullptr);
        CLog::Destroy();
    }
    // Fixture members live until after TearDown, so the logger can be detached from the sink while
    // it still exists.
    CoutCapture cout;
    SinkCollector sink;
};

TEST_F(TimingTest, WritesInItsOwnCategoryAndLevel)
{
    CLog::GetInstance().SetCategoryLevel("slots", kLogWarning);
    {
        Korvane::CTiming quiet("below threshold", kLogInfo, "slots");
        Korvane::CTiming loud("at threshold", kLogWarning, "slots");
        EXPECT_EQ(loud.GetUnit(), "ms");
        EXPECT_EQ(loud.GetName(), "at threshold");
    }
    EXPECT_EQ(sink.lines, 1);
    EXPECT_NE(sink.text.find("| slots       | warning | at threshold : 0 ms\n"), std::string::npos) << sink.text;
}

// A timer whose unit flag is cleared logs microseconds.
struct MicroTiming : Korvane::CTiming
{
    // The flag is cleared after the base constructor has run, and still in time for the line
    // written at destruction.
    MicroTiming() : CTiming("micro", kLogInfo, "timing") { mMilliseconds = false; }
};

TEST_F(TimingTest, MicrosecondTimerNamesItsUnit)
{
    CLog::GetInstance().SetCategoryLevel("timing", kLogInfo);
    {
        MicroTiming t;
        EXPECT_EQ(t.GetUnit(), "micros");
    }
    EXPECT_EQ(sink.lines, 1);
    EXPECT_NE(sink.text.find(" micros\n"), std::string::npos) << sink.text;
}

// The unit name is a virtual operation of the timer: a derived timer can
// name its unit, and callers holding the base see that name.
struct TickTiming : Korvane::CTiming
{
    TickTiming() : CTiming("ticked", kLogInfo, "timing") {}
    std::string GetUnit() const override { return "ticks"; }
};

TEST_F(TimingTest, DerivedTimerNamesItsUnitThroughTheBase)
{
    TickTiming t;
    const Korvane::CTiming& base = t;
    EXPECT_EQ(base.GetUnit(), "ticks");
}

} // namespace
