/*
 * Follows performance measuring from its settings to the printed report. Settings come from a text
 * or the environment, measures are added to the columns of a set, and the set prints them as
 * statistics lines or as a histogram drawn with characters. A column without a budget reports
 * durations, one with a budget reports each measure as a share of it. The sets share the fixture's
 * index through a pointer: the tests measure while it is 0 and move it to 1 before they print.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "TestHelpers.h"
#include "basictools/PerfLogger.h"
#include "platform/Console.h"

using bt_test::CoutCapture;
using bt_test::ScopedEnv;
using Korvane::PerfHistoSettings;
using Korvane::PerfLogger;
using Korvane::PerfMeasures;

namespace {
// Clears every PERF_ variable of the environment for the test's duration.
struct CleanPerfEnv
{
    // Needed because the environment wins over the map given to ApplySettings: a variable set on
    // the machine that runs the tests would change the expected results.
    ScopedEnv a{"PERF_LOGGER", nullptr}, b{"PERF_LOGGER_COLOR", nullptr}, c{"PERF_HISTO", nullptr},
        d{"PERF_HISTO_HEIGHT", nullptr}, e{"PERF_HISTO_NB_BARS", nullptr}, f{"PERF_HISTO_CHARSET", nullptr},
        g{"PERF_HISTO_MIN", nullptr}, h{"PERF_HISTO_MAX", nullptr};
};
} // namespace

// The order of the members matters: the environment is emptied before the logger is obtained, and
// restored only after the reference to it is released. The reference is held for the whole test,
// so the logger stays valid.
class PerfLoggerTest : public ::testing::Test
{
protected:
    CleanPerfEnv env;
    CLog* log = &CLog::GetInstance();
    CRefCountedSingleton<PerfLogger>::Ref ref;
    PerfLogger& logger = ref.Get();
    std::atomic<int32_t> index{0};
};

TEST_F(PerfLoggerTest, ReadConfFile)
{
    // Each line shows one rule: a line starting with '#' is skipped, leading blanks are allowed,
    // quotes keep the space in "slot 0", text after the value is dropped, a tab separates as well
    // as a space, and '/' ends a value. The last line has no line break and is still read.
    std::istringstream in("# PERF_LOGGER 0\n"
                          "  PERF_LOGGER 1 # on\n"
                          "\n"
                          "PERF_HISTO \"slot 0\" trailing\n"
                          "PERF_HISTO_MIN 10 %\n"
                          "PERF_HISTO_MAX\t50ms/comment\n"
                          "PERF_ 3\n"
                          "controller info\n"
                          "PERF_LOGGER_COLOR 1\n"
                          "PERF_LOGGER_COLOR 0\n"
                          "PERF_HISTO_CHARSET \"Ascii");
    PerfLogger::Settings s;
    PerfLogger::ReadConfFile(in, s);
    EXPECT_EQ(s.at("PERF_LOGGER"), "1");
    EXPECT_EQ(s.at("PERF_HISTO"), "slot 0");
    // A unit has to touch its number: "10 %" gives "10", and the percent sign is lost as trailing
    // text.
    EXPECT_EQ(s.at("PERF_HISTO_MIN"), "10");
    EXPECT_EQ(s.at("PERF_HISTO_MAX"), "50ms");
    // The key is given twice and the later line wins.
    EXPECT_EQ(s.at("PERF_LOGGER_COLOR"), "0");
    EXPECT_EQ(s.at("PERF_HISTO_CHARSET"), "Ascii");
    EXPECT_EQ(s.at("PERF_"), "3"); // five characters are enough for a key
    EXPECT_EQ(s.count("controller"), 0u);
}

TEST_F(PerfLoggerTest, ApplySettingsTable)
{
    // One row holds the settings and the whole state expected afterwards. An empty message also
    // demands that nothing was written to the standard output.
    struct Case
    {
        PerfLogger::Settings map;
        bool enabled;
        int64_t minNs, maxNs;
        // Percentages are stored as ratios, so 10% is expected as 0.1. The upper ratio stays at
        // 100 unless PERF_HISTO is set with a % limit or with no limits at all, where 1 is
        // expected.
        float minR, maxR;
        int bars, height, charset;
        std::string message;
    };
    const std::string required = "PerfLogger error: PERF_HISTO_MIN and PERF_HISTO_MAX are required if PERF_HISTO is not empty.\n";
    const std::string sameUnit = "PerfLogger error: PERF_HISTO_MIN and PERF_HISTO_MAX must have the same unit.\n";
    const std::string units = "PerfLogger error: PERF_HISTO_MIN and PERF_HISTO_MAX must have one of these units: %, ns, us, ms, s.\n";
    // Two durations may have different units, as in 200us to 2ms, but a duration and a percentage
    // may not be mixed. The number is cut to a whole one before it is scaled: 1.5ms becomes
    // 1000000 ns. A rejected setting does not undo the others, so the limits of 1ms and 2ms still
    // apply in the rows with a bad charset, bar count or height.
    const Case cases[] = {
        {{{"PERF_LOGGER", "true"}}, false, 0, 1000000, 0.0f, 100.0f, 10, 4, 0, ""},
        {{{"PERF_LOGGER", "1"}}, true, 0, 1000000, 0.0f, 100.0f, 10, 4, 0, ""},
        {{{"PERF_HISTO", "x"}}, false, 0, 1000000, 0.0f, 1.0f, 10, 4, 0, required},
        {{{"PERF_HISTO", "x"}, {"PERF_HISTO_MIN", "10%"}, {"PERF_HISTO_MAX", "50ms"}}, false, 0, 1000000, 0.1f, 1.0f, 10, 4, 0, sameUnit},
        {{{"PERF_HISTO", "x"}, {"PERF_HISTO_MIN", "200us"}, {"PERF_HISTO_MAX", "2ms"}}, false, 200000, 2000000, 0.0f, 100.0f, 10, 4, 0, ""},
        {{{"PERF_HISTO", "x"}, {"PERF_HISTO_MIN", "1.5ms"}, {"PERF_HISTO_MAX", "3s"}}, false, 1000000, 3000000000, 0.0f, 100.0f, 10, 4, 0, ""},
        {{{"PERF_HISTO", "x"}, {"PERF_HISTO_MIN", "10"}, {"PERF_HISTO_MAX", "2ms"}}, false, 0, 2000000, 0.0f, 100.0f, 10, 4, 0, units},
        {{{"PERF_HISTO", "x"}, {"PERF_HISTO_MIN", "1ms"}, {"PERF_HISTO_MAX", "2ms"}, {"PERF_HISTO_CHARSET", "Shaded"},
          {"PERF_HISTO_NB_BARS", "20"}, {"PERF_HISTO_HEIGHT", "7"}}, false, 1000000, 2000000, 0.0f, 100.0f, 20, 7, 1, ""},
        {{{"PERF_HISTO", "x"}, {"PERF_HISTO_MIN", "1ms"}, {"PERF_HISTO_MAX", "2ms"}, {"PERF_HISTO_CHARSET", "Dots"}},
         false, 1000000, 2000000, 0.0f, 100.0f, 10, 4, 0, "PerfLogger error: unknown PERF_HISTO_CHARSET : Dots\n"},
        // settings out of range are rejected and fall back to their defaults
        {{{"PERF_HISTO", "x"}, {"PERF_HISTO_MIN", "1ms"}, {"PERF_HISTO_MAX", "2ms"}, {"PERF_HISTO_NB_BARS", "21"}},
         false, 1000000, 2000000, 0.0f, 100.0f, 10, 4, 0, "PerfLogger error: PERF_HISTO_NB_BARS must be between 1 and 20.\n"},
        {{{"PERF_HISTO", "x"}, {"PERF_HISTO_MIN", "1ms"}, {"PERF_HISTO_MAX", "2ms"}, {"PERF_HISTO_NB_BARS", "-3"}},
         false, 1000000, 2000000, 0.0f, 100.0f, 10, 4, 0, "PerfLogger error: PERF_HISTO_NB_BARS must be between 1 and 20.\n"},
        {{{"PERF_HISTO", "x"}, {"PERF_HISTO_MIN", "1ms"}, {"PERF_HISTO_MAX", "2ms"}, {"PERF_HISTO_HEIGHT", "0"}},
         false, 1000000, 2000000, 0.0f, 100.0f, 10, 4, 0, "PerfLogger error: PERF_HISTO_HEIGHT must be between 1 and 1000.\n"},
        {{{"PERF_HISTO", "x"}, {"PERF_HISTO_MIN", "nan%"}, {"PERF_HISTO_MAX", "inf%"}},
         false, 0, 1000000, 0.0f, 1.0f, 10, 4, 0, "PerfLogger error: PERF_HISTO_MIN and PERF_HISTO_MAX must be finite numbers.\n"},
        {{{"PERF_HISTO", "x"}, {"PERF_HISTO_MIN", "nanms"}, {"PERF_HISTO_MAX", "1e300ms"}},
         false, 0, 1000000, 0.0f, 100.0f, 10, 4, 0, "PerfLogger error: nanms is too big for a measure duration.\nPerfLogger error: 1e+300ms is too big for a measure duration.\n"},
    };
    for (const auto& c : cases)
    {
        // All rows use the same logger, so only its configuration part is put back to the
        // defaults; otherwise a row would inherit what the row before it had set.
        static_cast<Korvane::PerfLoggerConf&>(logger) = Korvane::PerfLoggerConf{};
        // Made anew for each row, so that the text compared holds the messages of this row alone.
        CoutCapture cap;
        logger.ApplySettings(c.map);
        const std::string trace = c.map.begin()->second + " " + std::to_string(c.map.size());
        EXPECT_EQ(logger.enabled, c.enabled) << trace;
        EXPECT_EQ(logger.histo.minDuration, c.minNs) << trace;
        EXPECT_EQ(logger.histo.maxDuration, c.maxNs) << trace;
        EXPECT_FLOAT_EQ(logger.histo.minRatio, c.minR) << trace;
        EXPECT_FLOAT_EQ(logger.histo.maxRatio, c.maxR) << trace;
        EXPECT_EQ(logger.histo.bars, c.bars) << trace;
        EXPECT_EQ(logger.histo.height, c.height) << trace;
        EXPECT_EQ(logger.histo.charset, c.charset) << trace;
        EXPECT_EQ(cap.str(), c.message) << trace;
    }
}

TEST_F(PerfLoggerTest, EnvironmentTakesPrecedence)
{
    ScopedEnv off("PERF_LOGGER", "");
    logger.ApplySettings({{"PERF_LOGGER", "1"}});
    EXPECT_FALSE(logger.enabled);
    // The variable counts even when the map has no entry for it, as the empty map in the next call
    // shows.
    ScopedEnv colour("PERF_LOGGER_COLOR", "0");
    logger.ApplySettings({});
    EXPECT_FALSE(logger.colour);
}

TEST_F(PerfLoggerTest, ParseDuration)
{
    int64_t ns = -1;
    CoutCapture cap;
    EXPECT_TRUE(PerfLogger::ParseDuration(5, "s", ns));
    // Five seconds are already more nanoseconds than 32 bits can hold.
    EXPECT_EQ(ns, 5000000000);
    // 1e10 s are 1e19 ns, above the largest 64-bit value of about 9.22e18. The call refuses
    // instead of overflowing, and 1e19 ns given directly fails for the same reason.
    EXPECT_FALSE(PerfLogger::ParseDuration(1e10, "s", ns));
    EXPECT_FALSE(PerfLogger::ParseDuration(1e19, "ns", ns));
    EXPECT_FALSE(PerfLogger::ParseDuration(1, "min", ns));
    EXPECT_EQ(cap.str(), "PerfLogger error: 1e+10s is too big for a measure duration.\n"
                         "PerfLogger error: 1e+19ns is too big for a measure duration.\n"
                         "PerfLogger error: PERF_HISTO_MIN and PERF_HISTO_MAX must have one of these units: %, ns, us, ms, s.\n");
}

TEST_F(PerfLoggerTest, DurationBinsAndLimits)
{
    PerfMeasures m({"a", "b"}, true, &index);
    PerfHistoSettings s;
    // With the default 10 bars a bar is (2000000 - 200000) / 10 = 180000 ns wide. The lower limit
    // belongs to the first bar, the upper one to no bar: 1999999 is still in bar 9, while 2000000
    // is counted as above.
    s.minDuration = 200000;
    s.maxDuration = 2000000;
    m.EnableHistogram(0, s);
    m.AddMeasure(0, 2000000);  // at the upper limit
    m.AddMeasure(0, 199999);   // just below the lower limit
    m.AddMeasure(0, 200000);   // first bar
    m.AddMeasure(0, 1999999);  // last bar
    m.AddMeasure(1, 5);        // no histogram on column 1
    const auto& bins = m.GetBins(0);
    EXPECT_EQ(bins[PerfMeasures::kBinAbove], 1);
    EXPECT_EQ(bins[PerfMeasures::kBinBelow], 1);
    EXPECT_EQ(bins[0], 1);
    EXPECT_EQ(bins[9], 1);
    const auto& st = m.GetStats(0, 0);
    // The statistics take in all four measures of the column, also the two that lie outside the
    // histogram's limits.
    EXPECT_EQ(st.count1, 4u);
    EXPECT_EQ(st.minNs, 199999);
    EXPECT_EQ(st.maxNs, 2000000);

    PerfMeasures equal({"a"}, true, &index);
    // Equal limits would leave bars of no width, so the upper one is raised by 1 ns.
    s.minDuration = s.maxDuration = 5000000;
    equal.EnableHistogram(0, s);
    EXPECT_EQ(equal.HistogramSettings().maxDuration, 5000001);
    // Limits given the wrong way round are swapped, not refused.
    s.minDuration = 9;
    s.maxDuration = 3;
    equal.EnableHistogram(0, s);
    EXPECT_EQ(equal.HistogramSettings().minDuration, 3);
    EXPECT_EQ(equal.HistogramSettings().maxDuration, 9);
}

// The block characters need a UTF-8 console: a histogram of an enabled set
// switches it, unless it draws in Ascii.
TEST_F(PerfLoggerTest, HistogramSwitchesTheConsoleToUtf8)
{
    Korvane::Platform::SimulatedConsole console;
    Korvane::Platform::SetSimulatedConsole(&console);
    // Declared after the console and so destroyed before it: the platform code is rid of the
    // pointer while the console still exists, even if the test leaves early.
    struct Uninstall
    {
        ~Uninstall() { Korvane::Platform::SetSimulatedConsole(nullptr); }
    } uninstall;
    const struct
    {
        bool enabled;
        int32_t charset;
        // Charsets 0 and 1 draw with block characters and switch once; charset 2 is Ascii and does
        // not. A disabled set does not switch either.
        int switches;
    } cases[] = {{true, 0, 1}, {true, 1, 1}, {true, 2, 0}, {false, 0, 0}};
    for (const auto& c : cases)
    {
        console.utf8Switches = 0;
        PerfMeasures m({"a"}, c.enabled, &index);
        PerfHistoSettings s;
        s.charset = c.charset;
        m.EnableHistogram(0, s);
        EXPECT_EQ(console.utf8Switches, c.switches) << c.enabled << " " << c.charset;
    }
}

TEST_F(PerfLoggerTest, OutOfRangeHistogramSettingsAreNotUsed)
{
    PerfMeasures m({"a"}, true, &index);
    PerfHistoSettings s;
    // These values did not pass through ApplySettings, so the set has to check them itself: each
    // falls back to its default, and the equal ratios are spread by 1, from 0.5 to 1.5.
    s.bars = 500;
    s.height = 0;
    s.charset = 9;
    s.minRatio = s.maxRatio = 0.5f;
    m.EnableHistogram(0, s);
    EXPECT_EQ(m.HistogramSettings().bars, 10);
    EXPECT_EQ(m.HistogramSettings().height, 4);
    EXPECT_EQ(m.HistogramSettings().charset, 0);
    EXPECT_FLOAT_EQ(m.HistogramSettings().maxRatio, 1.5f);
    // The extremes must land in the bins for below and above the limits without an index outside
    // the array.
    for (int64_t v : {int64_t(0), int64_t(999999), int64_t(INT64_MAX), int64_t(INT64_MIN)})
        m.AddMeasure(0, v);
    // The budget turns the column from durations to ratios, yet the four measures already in the
    // bins stay there: 4 + 1 gives the total of 5.
    m.SetBudget(0, 10);
    m.AddMeasure(0, 10);
    int total = 0;
    for (int v : m.GetBins(0))
        total += v;
    EXPECT_EQ(total, 5);
    index = 1;
    std::ostringstream os;
    EXPECT_TRUE(m.Print(false, 1, os));
}

TEST_F(PerfLoggerTest, RatioBudgetCounting)
{
    PerfMeasures m({"slot0"}, true, &index);
    m.SetBudget(0, 1000);
    // Exactly 100% of the budget is not over it; 1010 of 1000 is. In a ratio column count1 holds
    // the measures over budget and count2 all of them, whereas in a duration column count1 is the
    // number of measures.
    m.AddMeasure(0, 1000);
    EXPECT_EQ(m.GetStats(0, 0).count1, 0u);
    m.AddMeasure(0, 1010);
    EXPECT_EQ(m.GetStats(0, 0).count1, 1u);
    EXPECT_EQ(m.GetStats(0, 0).count2, 2u);
    EXPECT_TRUE(m.GetStats(0, 0).ratio);
    // A budget of 0 makes it a duration column again and drops the counts, which would mean
    // something else there.
    m.SetBudget(0, 0);
    EXPECT_FALSE(m.GetStats(0, 0).ratio);
    EXPECT_EQ(m.GetStats(0, 0).count2, 0u);
}

TEST_F(PerfLoggerTest, DisabledSetOnlyClearsColumn)
{
    PerfMeasures m({"a"}, false, &index);
    m.Start(0);
    m.Stop(0);
    m.AddMeasure(0, 50);
    EXPECT_EQ(m.GetStats(0, 0).count1, 0u);
    EXPECT_EQ(m.Columns()[0].startTick, 0);
}

TEST_F(PerfLoggerTest, StatisticsLines)
{
    // The third column gets no measure and therefore no line in the output.
    PerfMeasures m({"slot0", "audio wait", "idle"}, true, &index);
    m.SetBudget(0, 1000);
    // Ratios: (50 + 482) / 2 = 266 of 1000, printed as 26.6%. Durations: (2000 + 410000 + 35000) /
    // 3 = 149000 ns, printed as 149us.
    m.AddMeasure(0, 50);
    m.AddMeasure(0, 482);
    m.AddMeasure(1, 2000);
    m.AddMeasure(1, 410000);
    m.AddMeasure(1, 35000);
    index = 1;
    std::ostringstream os;
    // The 11 is the width to which the names are padded, which puts the separators below each
    // other.
    EXPECT_TRUE(m.Print(false, 11, os));
    EXPECT_EQ(os.str(), "slot0      | Avg: 26.6%, Min:  5.0%, Max: 48.2%. >100%: 0, N: 2.\n"
                        "audio wait | Avg: 149us, Min: 2us, Max: 410us, N: 3.\n");
    // With the index back at 0 there is nothing to report: Print returns false and writes nothing.
    index = 0;
    std::ostringstream none;
    EXPECT_FALSE(m.Print(false, 11, none));
    EXPECT_EQ(none.str(), "");
}

TEST_F(PerfLoggerTest, RatioColours)
{
    struct Case { int64_t value; std::string colour; };
    // 100% of the budget is red, 99.9% yellow, 39.9% green, and 9.9% has no colour code. The reset
    // code follows the name in all four cases.
    const Case cases[] = {{1000, "\033[1;31m"}, {999, "\033[1;33m"}, {399, "\033[1;32m"}, {99, ""}};
    for (const auto& c : cases)
    {
        index = 0;
        PerfMeasures m({"s"}, true, &index);
        m.SetBudget(0, 1000);
        m.AddMeasure(0, c.value);
        index = 1;
        std::ostringstream os;
        m.Print(true, 2, os);
        // A search from the back that may only start at position 0 tests whether the text begins
        // with the expected part.
        EXPECT_EQ(os.str().rfind(c.colour + "s \033[0m| Avg: ", 0), 0u) << os.str();
    }
}

TEST_F(PerfLoggerTest, AsciiHistogramExample)
{
    PerfMeasures m({"slot0"}, true, &index);
    PerfHistoSettings s;
    s.charset = 2;
    // Four bars from 0 to 1 are 25% wide each. The measures give the bars 2, 9, 4 and 1, and the
    // one at 100% goes to the extra column on the right. The highest count of 9 over 3 rows makes
    // 3 a row: 4 is drawn as a full cell with a third above it, and 2 as two thirds of a cell.
    s.bars = 4;
    s.height = 3;
    s.minRatio = 0.0f;
    s.maxRatio = 1.0f;
    m.EnableHistogram(0, s);
    m.SetBudget(0, 1000);
    for (auto [v, n] : {std::pair{100, 2}, {300, 9}, {600, 4}, {800, 1}, {1000, 1}})
        for (int i = 0; i < n; ++i)
            m.AddMeasure(0, v);
    index = 1;
    std::ostringstream os;
    EXPECT_TRUE(m.Print(false, 5, os));
    const std::string expected = "slot0:\n"
                                 " 9|        |||            |\n"
                                 "  |        ||| ...        |\n"
                                 "  |    !!! ||| ||| ... ...|\n"
                                 "% |   0   25  50  75 100  |\n";
    // The statistics line comes before the histogram, so only the end of the output is compared.
    // The size is checked first because the unsigned difference below would wrap if the output
    // were shorter.
    const std::string out = os.str();
    ASSERT_GE(out.size(), expected.size());
    EXPECT_EQ(out.substr(out.size() - expected.size()), expected) << out;
}

TEST_F(PerfLoggerTest, HistogramMarginAndSmallCounts)
{
    PerfMeasures m({"c"}, true, &index);
    PerfHistoSettings s;
    s.charset = 2;
    s.bars = 2;
    s.height = 4;
    s.minDuration = 0;
    s.maxDuration = 2000;
    m.EnableHistogram(0, s);
    // The bins are filled by hand, which allows a high count without adding thousands of measures.
    std::array<int32_t, PerfMeasures::kBins> bins{};
    bins[0] = 12345;
    bins[1] = 1;
    std::ostringstream os;
    EXPECT_TRUE(m.PrintHistogram(bins, m.Columns()[0], false, os));
    std::istringstream lines(os.str());
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "c:");
    std::getline(lines, line);
    // The margin is as wide as the highest count plus the separator, here five digits and '|'. The
    // axis line is padded to the same width.
    EXPECT_EQ(line.substr(0, 6), "12345|"); // margin 6
    std::string last;
    std::string bottom;
    // Keeps the last two lines: at the end one is the axis and the other the lowest row of bars.
    while (std::getline(lines, line))
    {
        bottom = last;
        last = line;
    }
    EXPECT_EQ(last.substr(0, 6), "  us |");
    // a count below one row still shows the first visible symbol on the bottom row
    EXPECT_EQ(bottom, "     |  | _  |");
    // Bins without a count draw nothing, not even the name.
    std::array<int32_t, PerfMeasures::kBins> empty{};
    std::ostringstream none;
    EXPECT_FALSE(m.PrintHistogram(empty, m.Columns()[0], false, none));
    EXPECT_EQ(none.str(), "");

    PerfMeasures few({"f"}, true, &index);
    few.EnableHistogram(0, s);
    std::array<int32_t, PerfMeasures::kBins> two{};
    // The height is cut to the highest count: 2 measures need only 2 of the 4 rows that the
    // settings allow.
    two[0] = 2;
    std::ostringstream os2;
    few.PrintHistogram(two, few.Columns()[0], false, os2);
    int rows = 0;
    std::istringstream l2(os2.str());
    while (std::getline(l2, line))
        ++rows;
    EXPECT_EQ(rows, 1 + 2 + 1); // name, maxCount rows, axis
}
