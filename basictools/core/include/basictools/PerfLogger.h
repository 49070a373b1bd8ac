#pragma once
// Performance logger: named measurements on real-time threads, reported every
// period as statistics lines and an optional text histogram. Off unless the
// setting PERF_LOGGER is "1" (environment first, then "log.conf").
#include <array>
#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "basictools/Singleton.h"

namespace Korvane {

struct PerfHistoSettings
{
    int32_t bars = 10;       // 1 .. kMaxBars
    int32_t height = 4;      // >= 1
    int64_t minDuration = 0; // ns
    int64_t maxDuration = 1000000;
    float minRatio = 0.0f;   // fraction of the budget
    float maxRatio = 100.0f;
    int32_t charset = 0;     // 0 FillBlock, 1 Shaded, 2 Ascii

    static constexpr int32_t kMaxBars = 20;
};

struct PerfLoggerConf
{
    bool enabled = false;
    bool colour = true;
    std::string histoColumn;
    PerfHistoSettings histo;
};

class PerfMeasures;

class PerfLogger : public CRefCountedSingleton<PerfLogger>, public PerfLoggerConf
{
public:
    using Settings = std::map<std::string, std::string>;

    PerfLogger();
    ~PerfLogger() override;

    static std::unique_ptr<PerfMeasures> CreateMeasures(std::vector<std::string> names, std::string name = {});

    void StartReportThread();
    void ReportLoop();
    // One report cycle without the sleeps: flip buffers and print every set.
    void ReportOnce(std::ostream& os);

    static void ReadConfFile(std::istream& in, Settings& settings);
    // Sets the fields from the settings (the environment takes precedence).
    void ApplySettings(const Settings& settings);
    static bool ParseDuration(double x, const std::string& unit, int64_t& ns);

    void SetReportPeriodMs(int64_t ms) { mPeriodMs = ms; }
    std::atomic<int32_t>& BufferIndex() { return mBufferIndex; }
    void Unregister(PerfMeasures* set);

private:
    void FlipBuffers();

    int64_t mPeriodMs = 2000;
    std::thread mThread;
    std::atomic<bool> mStop{false};
    std::atomic<int32_t> mBufferIndex{0};
    std::mutex mLock;
    std::vector<PerfMeasures*> mSets;
};

class PerfMeasures
{
public:
    static constexpr int kBins = 22;
    static constexpr int kBinAbove = 20;
    static constexpr int kBinBelow = 21;

    struct Column
    {
        std::string name;
        int64_t startTick = 0;
        int64_t accumulated = 0;
        int64_t budget = 0;
    };

    struct Stats
    {
        bool ratio = false;
        int64_t minNs = 0, maxNs = 0, sumNs = 0;
        double minR = 0, maxR = 0, sumR = 0;
        uint32_t count1 = 0;
        uint32_t count2 = 0;
        void Reset(bool ratioMode);
    };

    PerfMeasures(std::vector<std::string> names, bool enabled, std::atomic<int32_t>* bufferIndex);
    ~PerfMeasures();
    PerfMeasures(const PerfMeasures&) = delete;
    PerfMeasures& operator=(const PerfMeasures&) = delete;

    void Start(size_t column);
    int64_t Stop(size_t column);
    void AddMeasure(size_t column, int64_t ns);
    void SetBudget(size_t column, int64_t ns);
    void EnableHistogram(int32_t column, const PerfHistoSettings& settings);
    // The set's name; renaming takes the set's lock (the report thread reads it).
    void Rename(std::string name);
    std::string GetName();

    // Report of the buffer that is not current.
    bool Print(bool colour, size_t nameWidth, std::ostream& os);
    bool PrintHistogram(const std::array<int32_t, kBins>& bins, const Column& column, bool ratio,
                        std::ostream& os);
    std::string GetUnitName() const;

    // Report-thread side.
    void ResetOtherBuffer(int32_t otherIndex);
    size_t LongestName();

    // Inspection (tests, reports).
    const std::vector<Column>& Columns() const { return mColumns; }
    const Stats& GetStats(int buffer, size_t column) const { return mStats[buffer][column]; }
    const std::array<int32_t, kBins>& GetBins(int buffer) const { return mBins[buffer]; }
    bool HistogramOn() const { return mHistoOn; }
    const PerfHistoSettings& HistogramSettings() const { return mHisto; }
    bool IsEnabled() const { return mEnabled; }

private:
    uint8_t mDisplayUnit = 1;
    std::atomic<int32_t>* mBufferIndex;
    std::vector<Stats> mStats[2];
    std::vector<Column> mColumns;
    std::string mName;
    std::mutex mLock;
    double mMicrosPerTick = 0.001;
    bool mEnabled;
    std::array<int32_t, kBins> mBins[2] = {};
    int32_t mHistoColumn = -1;
    bool mHistoOn = false;
    PerfHistoSettings mHisto;
    CRefCountedSingleton<PerfLogger>::Ref mLoggerRef;
};

} // namespace Korvane
