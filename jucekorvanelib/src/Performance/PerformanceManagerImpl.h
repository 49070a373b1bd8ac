#pragma once
// The performance recorder of one plug-in instance. The audio and rendering
// threads push into two wait-free single-producer rings; the process-wide
// "PerformanceManagers" thread drains them every millisecond into rolling
// histories (about one second of audio blocks, 100 frames), recordings between
// a start and a stop, and their minimum, maximum and mean. A dump writes all of
// it, with the named values and the peak memory, as one JSON document.
#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/circular_buffer.hpp>

#include "jucekorvanelib/debug/PerformanceManager.h"

namespace Korvane::JuceKorvaneLib::Performance {

// A wait-free ring for one producer and one consumer: kSlots slots, one of
// which always stays empty.
template <typename T, std::size_t kSlots>
class SpscRing
{
public:
    bool Push(const T& item)
    {
        const std::size_t write = mWrite.value.load(std::memory_order_relaxed);
        const std::size_t next = write + 1 == kSlots ? 0 : write + 1;
        if (next == mRead.value.load(std::memory_order_acquire))
            return false;
        mItems[write] = item;
        mWrite.value.store(next, std::memory_order_release);
        return true;
    }
    // Hands every waiting item, in order, to `take`, then frees their slots.
    template <typename F>
    std::size_t Drain(F&& take)
    {
        std::size_t read = mRead.value.load(std::memory_order_relaxed);
        const std::size_t write = mWrite.value.load(std::memory_order_acquire);
        std::size_t count = 0;
        while (read != write)
        {
            take(mItems[read]);
            read = read + 1 == kSlots ? 0 : read + 1;
            ++count;
        }
        mRead.value.store(read, std::memory_order_release);
        return count;
    }

private:
    struct alignas(64) Index
    {
        std::atomic<std::size_t> value{0};
    };
    Index mWrite;
    Index mRead;
    std::array<T, kSlots> mItems{};
};

class PerformanceManagerImpl final : public IPerformanceManager
{
public:
    static constexpr std::size_t kQueueSlots = 4097; // 4,096 usable
    static constexpr std::size_t kInitialAudioHistory = 100;
    static constexpr std::size_t kRenderHistory = 100;
    static constexpr std::size_t kRecordingReserve = 1048576;

    // `suiteName` names the dump's test suite (the product's display name).
    explicit PerformanceManagerImpl(std::string suiteName = "Quirvel V");
    ~PerformanceManagerImpl() override;
    PerformanceManagerImpl(const PerformanceManagerImpl&) = delete;
    PerformanceManagerImpl& operator=(const PerformanceManagerImpl&) = delete;

    void SetStatisticsEnabled(bool enabled) override;
    bool IsCollecting() override;
    bool PushAudioMeasure(const AudioMeasure& measure) override;
    void GetAudioStatistics(MeasureStatistics& out) override;
    std::size_t GetAudioHistoryCapacity() override;
    std::size_t CopyAudioHistory(AudioMeasure* destination, std::size_t maxCount) override;
    bool IsThreadRunning() override;
    bool PushRenderStatistics(const RenderStatistics& frame) override;
    void GetRenderStatistics(MeasureStatistics& out) override;
    std::size_t CopyRenderHistory(RenderStatistics* destination) override;
    void SetNamedValue(const std::string& name, const std::string& unit, float value) override;
    bool GetNamedValue(const std::string& name, const char** unit, float* value) override;
    void ClearNamedValues() override;
    bool GetMemoryUsage(MemoryUsage& out) override;
    void StartRecording(const std::string& name) override;
    void StopRecording() override;
    void DumpStatistics(const std::string& path, const DumpOptions& options) override;
    void ProcessQueues() override;
    void ComputeStatistics() override;

    // The dump as text, with the options of DumpStatistics (for the log and
    // for callers that want the document itself).
    std::string DumpToString(const DumpOptions& options);

private:
    std::string BuildDocument(const DumpOptions& options);

    std::recursive_mutex mLock;
    std::atomic<bool> mStatisticsEnabled{false};
    std::atomic<bool> mFirstPaint{true};
    std::string mRecordingName;
    std::string mLastRecordingName;
    std::string mSuiteName;

    SpscRing<AudioMeasure, kQueueSlots> mAudioQueue;
    boost::circular_buffer<AudioMeasure> mAudioHistory{kInitialAudioHistory};
    MeasureStatistics mAudioStatistics;
    std::vector<AudioMeasure> mAudioRecording;

    SpscRing<RenderStatistics, kQueueSlots> mRenderQueue;
    boost::circular_buffer<RenderStatistics> mRenderHistory{kRenderHistory};
    MeasureStatistics mRenderStatistics;
    std::vector<RenderStatistics> mRenderRecording;

    std::unordered_map<std::string, NamedValue> mNamedValues;
};

// Seconds since the plug-in module was loaded (steady clock).
double SecondsSinceModuleLoad();

} // namespace Korvane::JuceKorvaneLib::Performance
