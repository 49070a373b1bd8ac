// Text report of the performance logger: statistics lines and histogram.
#include <algorithm>
#include <cmath>
#include <iomanip>
#include <ostream>

#include "basictools/PerfLogger.h"

namespace Korvane {

namespace {

// Each table runs from empty to full, as the index is the fill level of a cell. A symbol can be
// several bytes long but takes one place on the screen.
const char* const kFillBlock[] = {" ", "\u2581", "\u2582", "\u2583", "\u2584", "\u2585", "\u2586", "\u2587", "\u2588"};
const char* const kShaded[] = {" ", "\u2591", "\u2592", "\u2593", "\u2588"};
const char* const kAscii[] = {" ", "_", ".", ":", "!", "|"};

struct Charset
{
    // count must match the length of the table, since count - 1 is used as the index of the full
    // symbol.
    const char* const* symbols;
    int count;
};

Charset GetCharset(int32_t id)
{
    switch (id)
    {
    case 1: return {kShaded, 5};
    case 2: return {kAscii, 6};
    default: return {kFillBlock, 9};
    }
}

std::string Centered(const std::string& text, size_t width)
{
    if (text.size() >= width)
        return text;
    size_t pad = width - text.size();
    // An odd space goes to the left: "7" in width 4 gets two before and one after.
    return std::string(pad - pad / 2, ' ') + text + std::string(pad / 2, ' ');
}

std::string RightAligned(const std::string& text, size_t width)
{
    if (text.size() >= width)
        return text;
    return std::string(width - text.size(), ' ') + text;
}

std::string Repeat(const char* symbol, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += symbol;
    return out;
}

} // namespace

std::string PerfMeasures::GetUnitName() const
{
    switch (mDisplayUnit)
    {
    case 0: return "ns";
    case 1: return "us";
    case 2: return "ms";
    default: return "";
    }
}

bool PerfMeasures::Print(bool colour, size_t nameWidth, std::ostream& os)
{
    std::lock_guard<std::mutex> lock(mLock);
    // The buffer that measures are not being added to; ReportOnce has switched the index just
    // before.
    const int b = 1 - (mBufferIndex->load() & 1);
    const char* red = colour ? "\033[1;31m" : "";
    const char* yellow = colour ? "\033[1;33m" : "";
    const char* green = colour ? "\033[1;32m" : "";
    const char* reset = colour ? "\033[0m" : "";
    int64_t divisor = 1;
    // One factor of 1000 per unit step, in line with GetUnitName: unit 1 divides nanoseconds by
    // 1000 and is labelled "us".
    for (int i = 0; i < mDisplayUnit; ++i)
        divisor *= 1000;
    const std::string unit = GetUnitName();

    bool wrote = false;
    const std::ios::fmtflags savedFlags = os.flags();
    const std::streamsize savedPrecision = os.precision();
    const char savedFill = os.fill();
    for (size_t c = 0; c < mColumns.size(); ++c)
    {
        const Stats& e = mStats[b][c];
        const std::string& name = mColumns[c].name;
        if (e.ratio)
        {
            const uint32_t n = e.count2;
            // Columns without a measure since the last flip print no line, and the division by n
            // below relies on that.
            if (n == 0)
                continue;
            const double maxPct = e.maxR * 100.0;
            // The worst measure sets the colour, not the average: red from 100%, yellow from 40%,
            // green from 10% of the budget.
            const char* lineColour = maxPct >= 100.0 ? red : maxPct >= 40.0 ? yellow : maxPct >= 10.0 ? green : "";
            const double avg = e.sumR / n;
            os << std::fixed << std::setprecision(1) << std::setfill(' ');
            os << lineColour << std::left << std::setw(static_cast<int>(nameWidth)) << name << reset << std::right
               << "| Avg: " << std::setw(4) << avg * 100.0 << "%, Min: " << std::setw(4) << e.minR * 100.0
               << "%, Max: " << lineColour << std::setw(4) << maxPct << reset << "%. >100%: " << e.count1
               << ", N: " << n << ".\n";
            wrote = true;
        }
        else
        {
            const uint32_t n = e.count1;
            if (n == 0)
                continue;
            // Integer division throughout, so fractions are cut: an average of 1999 ns shows as
            // 1us.
            const int64_t avg = e.sumNs / static_cast<int64_t>(n);
            os << std::setfill(' ') << std::left << std::setw(static_cast<int>(nameWidth)) << name << std::right
               << "| Avg: " << avg / divisor << unit << ", Min: " << e.minNs / divisor << unit
               << ", Max: " << e.maxNs / divisor << unit << ", N: " << n << ".\n";
            wrote = true;
        }
    }
    // The stream is shared with the rest of the log, so the changed alignment, precision and fill
    // character must not outlive this report.
    os.flags(savedFlags);
    os.precision(savedPrecision);
    os.fill(savedFill);
    if (mHistoOn && mHistoColumn >= 0 && static_cast<size_t>(mHistoColumn) < mColumns.size())
    {
        if (PrintHistogram(mBins[b], mColumns[mHistoColumn], mStats[b][mHistoColumn].ratio, os))
            wrote = true;
    }
    return wrote;
}

bool PerfMeasures::PrintHistogram(const std::array<int32_t, kBins>& bins, const Column& column, bool ratio,
                                  std::ostream& os)
{
    const Charset cs = GetCharset(mHisto.charset);
    const int n = cs.count;
    const int bars = std::clamp(mHisto.bars, 1, PerfHistoSettings::kMaxBars);
    const int height = std::max(1, mHisto.height);

    int32_t maxCount = 0;
    // The two outer bins count as well, so many values outside the limits flatten the bars between
    // them.
    for (int32_t v : bins)
        maxCount = std::max(maxCount, v);
    if (maxCount <= 0)
        return false;
    if (!column.name.empty())
        os << column.name << ":\n";

    const std::string countText = std::to_string(maxCount);
    // Never more rows than the highest count, so perRow is at least 1 and can be a divisor. A
    // highest count of 9 and height 4 give 4 rows of 2.
    const int rows = std::min(maxCount, height);
    const int perRow = maxCount / rows;

    int64_t divisor = 1;
    for (int i = 0; i < mDisplayUnit; ++i)
        divisor *= 1000;
    std::string hiText, loText, unitText;
    if (ratio)
    {
        hiText = std::to_string(std::lround(static_cast<double>(mHisto.maxRatio) * 100.0));
        loText = std::to_string(std::lround(static_cast<double>(mHisto.minRatio) * 100.0));
        unitText = "%";
    }
    else
    {
        hiText = std::to_string(mHisto.maxDuration / divisor);
        loText = std::to_string(mHisto.minDuration / divisor);
        unitText = GetUnitName();
    }
    // Width of every bar, taken from the longer of the two limit labels so that the labels fit
    // below.
    const size_t a = std::max(hiText.size(), loText.size());
    const size_t margin = std::max(countText.size() + 1, unitText.size() + 2);

    auto cell = [&](int32_t count, int r) {
        // What is left of the count above the rows below r. With perRow 2, a count of 7 fills rows
        // 0 to 2 and leaves 1 for row 3, which with 9 symbols gives 9 * 1 / 2 = level 4.
        const int64_t d = static_cast<int64_t>(count) - static_cast<int64_t>(r) * perRow;
        int k;
        if (d <= 0)
            k = 0;
        else if (d >= perRow)
            k = n - 1;
        else
        {
            k = static_cast<int>(n * d / perRow);
            // A small count that is not zero still shows in the bottom row: 5 with perRow 100
            // would round down to a blank.
            if (r == 0 && k == 0)
                k = 1;
        }
        return Repeat(cs.symbols[k], a);
    };

    for (int r = rows - 1; r >= 0; --r)
    {
        std::string line = RightAligned(r == rows - 1 ? countText + "|" : std::string("|"), margin);
        line += cell(bins[kBinBelow], r);
        for (int j = 0; j < bars; ++j)
        {
            line += ' ';
            line += cell(bins[j], r);
        }
        line += ' ';
        line += cell(bins[kBinAbove], r);
        line += "|\n";
        os << line;
    }

    std::string axis = RightAligned(unitText + " |", margin);
    // Together with the padding at the end this makes the axis as wide as the rows, and centres
    // each label under the gap to the left of its bar, since it names that bar's lower limit.
    axis += std::string((a + 1) / 2 + (a % 2 == 0 ? 1 : 0), ' ');
    for (int j = 0; j < bars; ++j)
    {
        std::string label;
        if (ratio)
        {
            const float v = ((mHisto.maxRatio - mHisto.minRatio) * static_cast<float>(j) / static_cast<float>(bars) +
                             mHisto.minRatio) *
                            100.0f;
            label = std::to_string(std::lround(v));
        }
        else
        {
            // 128 bits keep span * j from overflowing. From 0 to 1000000 ns with 10 bars, bar 3
            // starts at 300000 ns and is labelled 300 in microseconds.
            const __int128 span = static_cast<__int128>(mHisto.maxDuration) - mHisto.minDuration;
            const int64_t v = static_cast<int64_t>(mHisto.minDuration + span * j / bars);
            label = std::to_string(v / divisor);
        }
        axis += Centered(label, a);
        axis += ' ';
    }
    axis += Centered(hiText, a);
    axis += std::string((a + 1) / 2, ' ');
    axis += "|\n";
    os << axis;
    return true;
}

} // namespace Korvane
