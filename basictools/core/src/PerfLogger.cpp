/*
 * Times named columns of code and collects the figures for a periodic report. The logger takes
 * PERF_ settings from log.conf and the environment and keeps a list of plain pointers to the
 * measure sets, which enter it on creation and leave it in their destructor. Each set has two
 * statistics buffers: measuring code adds to the one chosen by the logger's shared index, while
 * the report thread clears the other, switches the index, pauses and prints the buffer just left.
 * That thread starts with the first registered set, and only if logging is enabled.
 */
#include "basictools/PerfLogger.h"

#include <chrono>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>

#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "basictools/StringTools.h"
#include "basictools/SystemTools.h"
#include "platform/Console.h"
#include "platform/PathConversion.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace Korvane {

namespace {

// The unit depends on the platform: processor counter ticks on x86, nanoseconds elsewhere. Only a
// difference of two readings, scaled by mMicrosPerTick, is a duration.
int64_t ReadTicks()
{
#if defined(__x86_64__) || defined(__i386__)
    return static_cast<int64_t>(__rdtsc());
#else
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
#endif
}

int64_t NowMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Wakes the report thread early when the logger goes away.
std::mutex gWakeLock;
std::condition_variable gWake;

bool ValidBars(int32_t bars)
{
    return bars >= 1 && bars <= PerfHistoSettings::kMaxBars;
}

// A settings record that can be used without writing outside the bins or
// dividing by zero: out-of-range values fall back to the defaults.
PerfHistoSettings Sanitised(const PerfHistoSettings& in)
{
    PerfHistoSettings s = in;
    PerfHistoSettings defaults;
    if (!ValidBars(s.bars))
        s.bars = defaults.bars;
    if (s.height < 1)
        s.height = defaults.height;
    if (s.charset < 0 || s.charset > 2)
        s.charset = 0;
    // A NaN would slip through the order checks in EnableHistogram, where every comparison with it
    // is false, and end up in the bin division. Both limits are replaced together so that they
    // still fit each other.
    if (!std::isfinite(s.minRatio) || !std::isfinite(s.maxRatio))
    {
        s.minRatio = 0.0f;
        s.maxRatio = 1.0f;
    }
    return s;
}

} // namespace

// ------------------------------------------------------------------ logger

PerfLogger::PerfLogger()
{
    Settings settings;
    std::string text;
    {
        // The places are tried in turn and the first file that opens is the only one read: the
        // resource search, the folder of this module, then the folder that two further
        // GetDirectory calls give.
        Resources& resources = Resources::GetInstance();
        std::string folder;
        std::ifstream in;
        if (resources.FindFile("log.conf", folder, false))
            in.open(Platform::ToNativePath(folder + "log.conf"));
        if (!in.is_open())
        {
            std::string moduleFolder = GetDirectory(GetDyLibFullPath());
            if (!moduleFolder.empty())
            {
                in.open(Platform::ToNativePath(moduleFolder + "/" + "log.conf"));
                if (!in.is_open())
                {
                    std::string up = GetDirectory(GetDirectory(moduleFolder));
                    if (!up.empty())
                        in.open(Platform::ToNativePath(up + "/" + "log.conf"));
                }
            }
        }
        if (in.is_open())
            ReadConfFile(in, settings);
    }
    // Runs even when no file was found, because the environment alone can supply the settings.
    ApplySettings(settings);
}

PerfLogger::~PerfLogger()
{
    {
        // The flag must change under gWakeLock. Otherwise the change and the notify could fall
        // between the report thread's test of mStop and its sleep, and the join would wait for a
        // whole period.
        std::lock_guard<std::mutex> wake(gWakeLock);
        mStop.store(true);
    }
    gWake.notify_all();
    if (mThread.joinable())
        mThread.join();
}

void PerfLogger::ReadConfFile(std::istream& in, Settings& settings)
{
    std::string word;
    while (in >> word)
    {
        if (word[0] != '#' && word[0] != '/' && word.size() > 4 && word.compare(0, 5, "PERF_") == 0)
        {
            // Reading the rest of the line, not the next word, keeps a key without a value from
            // taking its value from the following line; it is stored as empty.
            std::string rest;
            std::getline(in, rest);
            size_t start = rest.find_first_not_of(" \t");
            rest = start == std::string::npos ? std::string() : rest.substr(start);
            std::string value;
            // Quotes allow blanks, '#' and '/' in a value: "Load time" in quotes stays whole.
            // Unquoted, 1#on gives 1. A missing closing quote takes the rest of the line.
            if (!rest.empty() && rest[0] == '"')
            {
                size_t close = rest.find('"', 1);
                value = rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            }
            else
            {
                size_t end = rest.find_first_of(" \t#/\r");
                value = rest.substr(0, end);
            }
            // A repeated key takes its last line.
            settings[word] = value;
        }
        else
        {
            std::string skip;
            std::getline(in, skip);
        }
    }
}

bool PerfLogger::ParseDuration(double x, const std::string& unit, int64_t& ns)
{
    const double limit = 9223372036854775808.0; // 2^63
    // Written as a negated comparison so that NaN is rejected too.
    if (!(x <= limit) || x < -limit)
    {
        CLog::ModuleOut() << "PerfLogger error: " << x << unit << " is too big for a measure duration." << "\n";
        return false;
    }
    int64_t factor = 0;
    if (unit == "ns")
        factor = 1;
    else if (unit == "us")
        factor = 1000;
    else if (unit == "ms")
        factor = 1000000;
    else if (unit == "s")
        factor = 1000000000;
    else
    {
        CLog::ModuleOut() << "PerfLogger error: PERF_HISTO_MIN and PERF_HISTO_MAX must have one of these units: %, ns, us, "
                     "ms, s."
                  << "\n";
        return false;
    }
    // Only x equal to 2^63 is caught here. It passed the first test, but the largest int64_t is
    // one less, so the cast below would be undefined.
    if (x >= limit)
    {
        CLog::ModuleOut() << "PerfLogger error: " << x << unit << " is too big for a measure duration." << "\n";
        return false;
    }
    const int64_t n = static_cast<int64_t>(x);
    const int64_t max = std::numeric_limits<int64_t>::max();
    // Tests by division because the product itself could overflow. For "ms" the largest accepted n
    // is 9223372036854. On failure ns is not written, and the caller supplies its own default.
    if (max / factor < n || -(max / factor) > n)
    {
        CLog::ModuleOut() << "PerfLogger error: " << x << unit << " is too big for a measure duration." << "\n";
        return false;
    }
    ns = n * factor;
    return true;
}

void PerfLogger::ApplySettings(const Settings& settings)
{
    // The environment wins over the file, even with a variable that is set but empty: an empty
    // PERF_HISTO switches off a histogram that the file asks for.
    auto value = [&](const char* key) -> std::string {
        if (const char* env = std::getenv(key))
            return env;
        auto it = settings.find(key);
        return it == settings.end() ? std::string() : it->second;
    };

    // The two switches have opposite defaults: logging needs exactly "1", while colour stays on
    // unless the value is exactly "0".
    enabled = value("PERF_LOGGER") == "1";
    colour = value("PERF_LOGGER_COLOR") != "0";
    histoColumn = value("PERF_HISTO");
    if (histoColumn.empty())
        return;

    const std::string height = value("PERF_HISTO_HEIGHT");
    histo.height = 4;
    if (!height.empty())
    {
        // Text that is not a number gives 0, so it fails the range test and the default of 4
        // stays.
        long h = std::strtol(height.c_str(), nullptr, 10);
        if (h >= 1 && h <= 1000)
            histo.height = static_cast<int32_t>(h);
        else
            CLog::ModuleOut() << "PerfLogger error: PERF_HISTO_HEIGHT must be between 1 and 1000." << "\n";
    }
    const std::string bars = value("PERF_HISTO_NB_BARS");
    histo.bars = 10;
    if (!bars.empty())
    {
        long b = std::strtol(bars.c_str(), nullptr, 10);
        if (b >= 1 && b <= PerfHistoSettings::kMaxBars)
            histo.bars = static_cast<int32_t>(b);
        else
            CLog::ModuleOut() << "PerfLogger error: PERF_HISTO_NB_BARS must be between 1 and 20." << "\n";
    }

    const std::string charset = value("PERF_HISTO_CHARSET");
    if (charset.empty() || charset == "FillBlock")
        histo.charset = 0;
    else if (charset == "Shaded")
        histo.charset = 1;
    else if (charset == "Ascii")
        histo.charset = 2;
    else
    {
        CLog::ModuleOut() << "PerfLogger error: unknown PERF_HISTO_CHARSET : " << charset << "\n";
        histo.charset = 0;
    }

    const std::string minText = value("PERF_HISTO_MIN");
    const std::string maxText = value("PERF_HISTO_MAX");
    if (minText.empty() || maxText.empty())
    {
        CLog::ModuleOut() << "PerfLogger error: PERF_HISTO_MIN and PERF_HISTO_MAX are required if PERF_HISTO is not empty."
                  << "\n";
        histo.minRatio = 0.0f;
        histo.maxRatio = 1.0f;
        histo.minDuration = 0;
        histo.maxDuration = 1000000;
        return;
    }
    char* endMin = nullptr;
    char* endMax = nullptr;
    // strtod stops at the unit and leaves the end pointer there: "25%" gives 25 and "%", "10us"
    // gives 10 and "us".
    double lo = std::strtod(minText.c_str(), &endMin);
    double hi = std::strtod(maxText.c_str(), &endMax);
    std::string unitMin = endMin;
    std::string unitMax = endMax;

    // The unit of the minimum decides which pair is set. Percent fills the ratios, used for
    // columns with a budget; a time unit fills the durations, used for columns without one. The
    // other pair keeps its values.
    if (unitMin == "%")
    {
        if (unitMax != "%")
        {
            CLog::ModuleOut() << "PerfLogger error: PERF_HISTO_MIN and PERF_HISTO_MAX must have the same unit." << "\n";
            hi = 100.0;
        }
        float loR = static_cast<float>(lo * 0.01);
        float hiR = static_cast<float>(hi * 0.01);
        // Tested after the conversion because a finite double can become infinite as a float.
        if (!std::isfinite(loR) || !std::isfinite(hiR))
        {
            CLog::ModuleOut() << "PerfLogger error: PERF_HISTO_MIN and PERF_HISTO_MAX must be finite numbers." << "\n";
            loR = 0.0f;
            hiR = 1.0f;
        }
        histo.minRatio = loR;
        histo.maxRatio = hiR;
        return;
    }
    int64_t ns = 0;
    // Each limit falls back on its own, to 0 or to 1000000 ns. The order of the two is not checked
    // here; EnableHistogram swaps them if needed.
    histo.minDuration = ParseDuration(lo, unitMin, ns) ? ns : 0;
    histo.maxDuration = ParseDuration(hi, unitMax, ns) ? ns : 1000000;
}

std::unique_ptr<PerfMeasures> PerfLogger::CreateMeasures(std::vector<std::string> names, std::string name)
{
    CRefCountedSingleton<PerfLogger>::Ref ref;
    PerfLogger& logger = ref.Get();
    // The column must be looked up before names is moved into the new set. With equal names the
    // first one gets the histogram.
    int32_t histoIndex = -1;
    if (!logger.histoColumn.empty())
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == logger.histoColumn)
            {
                histoIndex = static_cast<int32_t>(i);
                break;
            }
    // Built before mLock is taken, since the constructor sleeps for 10 ms and would hold up
    // reports and other sets.
    auto set = std::make_unique<PerfMeasures>(std::move(names), logger.enabled, &logger.mBufferIndex);
    set->Rename(std::move(name));
    std::lock_guard<std::mutex> lock(logger.mLock);
    logger.mSets.push_back(set.get());
    if (logger.mSets.size() == 1)
        logger.StartReportThread();
    // Still under mLock, so the report thread cannot flip or print this set before its histogram
    // is set up.
    if (histoIndex >= 0)
        set->EnableHistogram(histoIndex, logger.histo);
    return set;
}

void PerfLogger::Unregister(PerfMeasures* set)
{
    std::lock_guard<std::mutex> lock(mLock);
    for (auto it = mSets.begin(); it != mSets.end(); ++it)
        if (*it == set)
        {
            mSets.erase(it);
            break;
        }
}

// Called with mLock held. A running thread is kept; one that was told to stop must be joined
// first, because assigning to a joinable std::thread ends the program.
void PerfLogger::StartReportThread()
{
    if (mThread.joinable())
    {
        if (!mStop.load())
            return;
        mThread.join();
    }
    if (enabled && mPeriodMs != 0)
    {
        mStop.store(false);
        mThread = std::thread([this] { ReportLoop(); });
    }
}

void PerfLogger::FlipBuffers()
{
    std::lock_guard<std::mutex> lock(mLock);
    const int32_t current = mBufferIndex.load();
    const int32_t other = 1 - current;
    for (PerfMeasures* set : mSets)
        set->ResetOtherBuffer(other);
    // The switch comes after all resets, so measures that see the new index find a cleared buffer.
    // The acquire load in AddMeasure pairs with this store.
    mBufferIndex.store(other);
}

void PerfLogger::ReportOnce(std::ostream& os)
{
    FlipBuffers();
    // A thread that read the old index just before the switch may still be adding to that buffer;
    // the pause gives it time to finish before printing.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::lock_guard<std::mutex> lock(mLock);
    size_t width = 0;
    for (PerfMeasures* set : mSets)
        width = std::max(width, set->LongestName());
    bool any = false;
    for (PerfMeasures* set : mSets)
        any = set->Print(colour, width, os) || any;
    if (any)
        os << "\n";
    os.flush();
}

void PerfLogger::ReportLoop()
{
    SetCurrentThreadName("PerfLogger");
    while (!mStop.load())
    {
        ReportOnce(CLog::ModuleOut());
        std::unique_lock<std::mutex> wake(gWakeLock);
        // The first report comes at once and the wait follows it. The predicate also covers a stop
        // that was requested before the wait began.
        gWake.wait_for(wake, std::chrono::milliseconds(mPeriodMs), [this] { return mStop.load(); });
    }
}

// ------------------------------------------------------------------ measures

void PerfMeasures::Stats::Reset(bool ratioMode)
{
    ratio = ratioMode;
    // Starts at the largest value so that the first measure replaces it.
    minNs = std::numeric_limits<int64_t>::max();
    maxNs = 0;
    sumNs = 0;
    minR = ratioMode ? std::numeric_limits<double>::max() : 0.0;
    maxR = 0.0;
    sumR = 0.0;
    // The meaning depends on the mode. Without a budget count1 is the number of measures; with one
    // it counts those over budget, and count2 is the number of measures.
    count1 = 0;
    count2 = 0;
}

PerfMeasures::PerfMeasures(std::vector<std::string> names, bool enabled, std::atomic<int32_t>* bufferIndex)
    : mBufferIndex(bufferIndex), mEnabled(enabled)
{
    // Length of one counter tick, measured against the steady clock.
    int64_t t0 = ReadTicks();
    int64_t u0 = NowMicros();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    int64_t t1 = ReadTicks();
    int64_t u1 = NowMicros();
    // If 30000000 ticks pass in 10000 us, a tick is about 0.00033 us. Without progress of the
    // counter the division is skipped and mMicrosPerTick keeps its initial value.
    if (t1 > t0)
        mMicrosPerTick = static_cast<double>(u1 - u0) / static_cast<double>(t1 - t0);

    for (auto& n : names)
        mColumns.push_back(Column{std::move(n), 0, 0, 0});
    for (auto& buffer : mStats)
    {
        buffer.resize(mColumns.size());
        for (auto& e : buffer)
            e.Reset(false);
    }
}

PerfMeasures::~PerfMeasures()
{
    // Waits while a report holds the logger's lock, so the set's members are not destroyed in the
    // middle of printing.
    mLoggerRef.Get().Unregister(this);
}

void PerfMeasures::Start(size_t c)
{
    if (c < mColumns.size())
        mColumns[c].startTick = ReadTicks();
}

// Returns nanoseconds, even when recording is disabled: ticks times microseconds per tick times
// 1000, plus what the column had accumulated.
int64_t PerfMeasures::Stop(size_t c)
{
    if (c >= mColumns.size())
        return 0;
    Column& col = mColumns[c];
    int64_t elapsed = col.accumulated;
    // A startTick of 0 means not started. Stop without Start and with nothing accumulated records
    // no measure, whereas a started interval of length 0 does count.
    const bool started = col.startTick != 0;
    if (started)
        elapsed = col.accumulated +
                  static_cast<int64_t>(static_cast<double>(ReadTicks() - col.startTick) * mMicrosPerTick * 1000.0);
    if (elapsed != 0 || started)
        AddMeasure(c, elapsed);
    return elapsed;
}

void PerfMeasures::AddMeasure(size_t c, int64_t v)
{
    if (c >= mColumns.size())
        return;
    Column& col = mColumns[c];
    if (mEnabled)
    {
        // The index is read once, so statistics and histogram bin of one measure land in the same
        // buffer even if a flip comes in between.
        const int buf = mBufferIndex->load(std::memory_order_acquire) & 1;
        Stats& e = mStats[buf][c];
        const int64_t b = col.budget;
        int bin = -1;
        const bool histo = mHistoOn && static_cast<size_t>(mHistoColumn) == c;
        if (b <= 0)
        {
            e.minNs = std::min(e.minNs, v);
            e.maxNs = std::max(e.maxNs, v);
            e.sumNs += v;
            e.count1 += 1;
            if (histo)
            {
                if (v < mHisto.minDuration)
                    bin = kBinBelow;
                else if (v >= mHisto.maxDuration)
                    bin = kBinAbove;
                else
                {
                    // 128 bits, since the product can exceed 64. With limits 0 and 1000000 and 10
                    // bars, v = 250000 gives 2500000 / 1000000, which is bin 2.
                    __int128 num = static_cast<__int128>(v - mHisto.minDuration) * mHisto.bars;
                    bin = static_cast<int>(num / (static_cast<__int128>(mHisto.maxDuration) - mHisto.minDuration));
                }
            }
        }
        else
        {
            // A measure that exactly meets its budget is not counted as over it.
            if (v > b)
                e.count1 += 1;
            const double r = static_cast<double>(v) / static_cast<double>(b);
            e.sumR += r;
            if (r < e.minR)
                e.minR = r;
            if (r > e.maxR)
                e.maxR = r;
            e.count2 += 1;
            if (histo)
            {
                if (r < mHisto.minRatio)
                    bin = kBinBelow;
                else if (r >= mHisto.maxRatio)
                    bin = kBinAbove;
                else
                    bin = static_cast<int>((r - mHisto.minRatio) * mHisto.bars / (mHisto.maxRatio - mHisto.minRatio));
            }
        }
        if (bin >= 0)
        {
            // Rounding can put a ratio just below the maximum into bin "bars", one past the last
            // bar. The two outer bins have indices of their own and must not be clamped.
            if (bin != kBinAbove && bin != kBinBelow)
                bin = std::clamp(bin, 0, mHisto.bars - 1);
            mBins[buf][bin] += 1;
        }
    }
    // Done even when recording is disabled, so the next Stop does not count this interval again.
    col.startTick = 0;
    col.accumulated = 0;
}

void PerfMeasures::SetBudget(size_t c, int64_t b)
{
    if (c >= mColumns.size())
        return;
    Column& col = mColumns[c];
    Stats& e = mStats[mBufferIndex->load(std::memory_order_acquire) & 1][c];
    // Crossing between budget and no budget changes what the Stats fields mean, so the old figures
    // cannot be kept. A change from 100 to 200 stays in the same mode and keeps them.
    if (col.budget > 0 && b <= 0)
        e.Reset(false);
    else if (col.budget <= 0 && b > 0)
        e.Reset(true);
    col.budget = b;
}

void PerfMeasures::EnableHistogram(int32_t c, const PerfHistoSettings& settings)
{
    if (c < 0 || static_cast<size_t>(c) >= mColumns.size())
        return;
    mHistoColumn = c;
    // From here on each minimum has to lie below its maximum, because AddMeasure divides by the
    // difference; swapped limits are put in order and equal ones are widened.
    mHisto = Sanitised(settings);
    if (mHisto.minRatio > mHisto.maxRatio)
        std::swap(mHisto.minRatio, mHisto.maxRatio);
    else if (mHisto.minRatio == mHisto.maxRatio)
        mHisto.maxRatio = mHisto.minRatio + 1.0f;
    if (mHisto.maxDuration < mHisto.minDuration)
        std::swap(mHisto.minDuration, mHisto.maxDuration);
    else if (mHisto.maxDuration == mHisto.minDuration)
        mHisto.maxDuration = mHisto.minDuration + 1;
    mBins[mBufferIndex->load() & 1].fill(0);
    mHistoOn = true;
    // Charset 2 is plain ASCII; the others print block characters that need a UTF-8 console.
    if (mEnabled && mHisto.charset != 2)
        Platform::SetUtf8Output();
}

void PerfMeasures::ResetOtherBuffer(int32_t other)
{
    other &= 1;
    // The mode is taken from the current budget, so a buffer that comes into use matches what
    // AddMeasure will write to it.
    for (size_t c = 0; c < mColumns.size(); ++c)
        mStats[other][c].Reset(mColumns[c].budget >= 1);
    mBins[other].fill(0);
}

void PerfMeasures::Rename(std::string name)
{
    std::lock_guard<std::mutex> lock(mLock);
    mName = std::move(name);
}

std::string PerfMeasures::GetName()
{
    std::lock_guard<std::mutex> lock(mLock);
    return mName;
}

size_t PerfMeasures::LongestName()
{
    // This is the set's own lock. ReportOnce takes the logger's lock first and then this one, so
    // code that holds this one must not call into the logger.
    std::lock_guard<std::mutex> lock(mLock);
    size_t width = 0;
    for (const auto& c : mColumns)
        width = std::max(width, c.name.size());
    return width;
}

} // namespace Korvane
