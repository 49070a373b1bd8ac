/*
 * Moves timing measures from lock-free queues into rolling histories, statistics and a JSON dump,
 * with one process-wide thread doing the moving. ProcessQueues empties both rings into the
 * histories and, while a recording has a name, into the recordings too; ComputeStatistics then
 * condenses the histories. mLock guards everything behind the rings and is recursive because a
 * method holding it may call another that takes it. The thread locks its recorder list first and a
 * recorder's mLock second, so Register and Unregister must not be called with mLock held.
 */
#include "jucekorvanelib/Performance/PerformanceManagerImpl.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <limits>
#include <sstream>

#include "basictools/Log.h"
#include "jucekorvanelib/Performance/PerformanceManagersThread.h"
#include "platform/WorkingSet.h"

namespace Korvane::JuceKorvaneLib::Performance {

namespace {

// Taken when the module's static data is initialised.
const auto gModuleLoadTime = std::chrono::steady_clock::now();

constexpr const char* kCategory = "performance";

// Minimum, maximum and running mean of the values that `value(entry, i)`
// gives for positions 0 to count - 1.
template <typename History, typename Value>
void Summarise(const History& history, std::size_t count, Value value, MeasureStatistics& out)
{
    // An empty history leaves `out` untouched, so the last results stay readable.
    if (history.empty())
        return;
    for (std::size_t i = 0; i < count; ++i)
    {
        float minimum = std::numeric_limits<float>::max();
        // min() would be the smallest positive float and hide a maximum below zero, hence the
        // negated max().
        float maximum = -std::numeric_limits<float>::max();
        float mean = 0.0f;
        float k = 0.0f;
        for (const auto& entry : history)
        {
            const float x = value(entry, i);
            minimum = std::min(minimum, x);
            maximum = std::max(maximum, x);
            // k counts the values already in the mean: 1, 3, 2 gives 1, then (1*1+3)/2 = 2, then
            // (2*2+2)/3 = 2.
            mean = (k * mean + x) / (k + 1.0f);
            k += 1.0f;
        }
        out.minimum[i] = minimum;
        out.maximum[i] = maximum;
        out.mean[i] = mean;
    }
}

// The case numbers are the positions in MeasureStatistics. ComputeStatistics asks for 0 to 4 only,
// so the later audio positions are never written.
float AudioValue(const AudioMeasure& m, std::size_t i)
{
    switch (i)
    {
    case 0: return m.totalMs;
    case 1: return m.mainSlotUsPerSample;
    case 2: return m.slotAUsPerSample;
    case 3: return m.slotBUsPerSample;
    default: return m.fourthSlotUsPerSample;
    }
}

// `i` must stay below 7; nothing here checks it, and the count passed by ComputeStatistics has to
// match this array.
float RenderValue(const RenderStatistics& r, std::size_t i)
{
    const float values[7] = {r.first, r.renderFrame, r.messageManagerLock, r.repaint,
                             r.renderOpenGL, r.swapBuffers, r.gpu};
    return values[i];
}

// One data point: the name, the unit and the values, in the document's
// indentation; `first` tells whether a comma line must open it.
class DataPointWriter
{
public:
    explicit DataPointWriter(std::ostream& out) : mOut(out) {}

    template <typename Values>
    void Write(const std::string& name, const std::string& unit, const Values& values)
    {
        // The separator opens a point instead of closing the previous one, because a writer cannot
        // know whether another point follows.
        mOut << (mFirst ? "            {\n" : ",            {\n");
        mFirst = false;
        mOut << "              \"name\": \"" << name << "\",\n";
        mOut << "              \"unit\": \"" << unit << "\",\n";
        mOut << "              \"values\":[";
        bool firstValue = true;
        for (const auto& v : values)
        {
            if (!firstValue)
                mOut << ',';
            firstValue = false;
            // Default stream format with six significant digits: 12.5 stays 12.5, while 1234567
            // becomes 1.23457e+06.
            mOut << v;
        }
        mOut << "]\n";
        mOut << "            }\n";
    }

private:
    std::ostream& mOut;
    bool mFirst = true;
};

template <typename Source, typename Field>
std::vector<float> Column(const Source& source, Field field)
{
    std::vector<float> values;
    values.reserve(source.size());
    for (const auto& entry : source)
        values.push_back(field(entry));
    return values;
}

// Fixed width of 15 characters, such as 20240131-094500. localtime_r fills a local buffer, so no
// static one is shared between threads.
std::string LocalTimeStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::ostringstream text;
    text << std::put_time(&local, "%Y%m%d-%H%M%S");
    return text.str();
}

} // namespace

double SecondsSinceModuleLoad()
{
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - gModuleLoadTime).count();
    return static_cast<double>(ns) * 1e-9;
}

PerformanceManagerImpl::PerformanceManagerImpl(std::string suiteName) : mSuiteName(std::move(suiteName))
{
    // Last step of construction: from here the thread may call ProcessQueues, so every member has
    // to exist already.
    PerformanceManagersThread::Instance().Register(this);
}

PerformanceManagerImpl::~PerformanceManagerImpl()
{
    // Must come before any member goes away. The thread holds the list's mutex for a whole pass,
    // so once this returns no pass can still be using the recorder.
    PerformanceManagersThread::Instance().Unregister(this);
}

void PerformanceManagerImpl::SetStatisticsEnabled(bool enabled)
{
    // Relaxed is enough, as the flag publishes no other data. Switching off keeps the last
    // computed statistics.
    mStatisticsEnabled.store(enabled, std::memory_order_relaxed);
}

// Answers for the shared thread, not for this recorder: it is true while the loop runs for any of
// them.
bool PerformanceManagerImpl::IsCollecting()
{
    return PerformanceManagersThread::Instance().IsRunningLoop();
}

// Takes no lock. Returns false and drops the measure when 4,096 are waiting; only one thread at a
// time may push audio measures.
bool PerformanceManagerImpl::PushAudioMeasure(const AudioMeasure& measure)
{
    return mAudioQueue.Push(measure);
}

void PerformanceManagerImpl::GetAudioStatistics(MeasureStatistics& out)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    out = mAudioStatistics;
}

std::size_t PerformanceManagerImpl::GetAudioHistoryCapacity()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mAudioHistory.capacity();
}

// Copies the newest `maxCount` entries, oldest of them first, but returns the full history size,
// which can exceed the number copied. A null destination just asks for the size.
std::size_t PerformanceManagerImpl::CopyAudioHistory(AudioMeasure* destination, std::size_t maxCount)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const std::size_t size = mAudioHistory.size();
    const std::size_t count = std::min(size, maxCount);
    if (destination != nullptr)
        std::copy(mAudioHistory.end() - static_cast<std::ptrdiff_t>(count), mAudioHistory.end(), destination);
    return size;
}

bool PerformanceManagerImpl::IsThreadRunning()
{
    return PerformanceManagersThread::Instance().IsRunningLoop();
}

bool PerformanceManagerImpl::PushRenderStatistics(const RenderStatistics& frame)
{
    // Cheap test without the lock, so that after the first paint a push goes straight to the ring.
    if (frame.gpu != 0.0f && mFirstPaint.load(std::memory_order_relaxed))
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        // The exchange decides under the lock who records the paint, so the value is set once.
        // SetNamedValue locks mLock again, which the recursive mutex permits.
        if (mFirstPaint.exchange(false))
            SetNamedValue("First onscreen paint", "s", static_cast<float>(SecondsSinceModuleLoad()));
    }
    return mRenderQueue.Push(frame);
}

void PerformanceManagerImpl::GetRenderStatistics(MeasureStatistics& out)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    out = mRenderStatistics;
}

// There is no count parameter: the destination needs room for the whole history, up to
// kRenderHistory frames.
std::size_t PerformanceManagerImpl::CopyRenderHistory(RenderStatistics* destination)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (destination != nullptr)
        std::copy(mRenderHistory.begin(), mRenderHistory.end(), destination);
    return mRenderHistory.size();
}

void PerformanceManagerImpl::SetNamedValue(const std::string& name, const std::string& unit, float value)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // Creates the entry on first use; a later call with the same name overwrites unit and value.
    NamedValue& entry = mNamedValues[name];
    entry.unit[0] = '\0';
    entry.unit[1] = '\0';
    // Keeps at most two characters and adds no terminator, so "micros" becomes "mi"; the zeros
    // written before mark a shorter unit.
    unit.copy(entry.unit, 2);
    entry.value = value;
    // Stops at 65,535 instead of wrapping to 0, because GetNamedValue reads a count of 0 as not
    // set.
    if (entry.count != std::numeric_limits<uint16_t>::max())
        ++entry.count;
}

// `unit` receives a pointer into the map entry, not a copy. Further inserts do not move the entry,
// but ClearNamedValues destroys it. Read two characters at most; both outputs may be null.
bool PerformanceManagerImpl::GetNamedValue(const std::string& name, const char** unit, float* value)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const auto found = mNamedValues.find(name);
    if (found == mNamedValues.end())
        return false;
    if (unit != nullptr)
        *unit = found->second.unit;
    if (value != nullptr)
        *value = found->second.value;
    return found->second.count != 0;
}

void PerformanceManagerImpl::ClearNamedValues()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mNamedValues.clear();
}

bool PerformanceManagerImpl::GetMemoryUsage(MemoryUsage& out)
{
    out = MemoryUsage{};
    return Platform::GetProcessMemoryCounters(out.workingSetBytes, out.peakWorkingSetBytes);
}

// A non-empty mRecordingName is the recording state itself, so an empty name discards the old
// recording and starts nothing.
void PerformanceManagerImpl::StartRecording(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (!mRecordingName.empty())
        CLog::Log(kCategory, kLogWarning,
                  "Starting a new recording while another was active. Discarding previous with name:", mRecordingName);
    // clear() keeps the vectors' capacity, so a later recording reuses the memory.
    mAudioRecording.clear();
    mRenderRecording.clear();
    mLastRecordingName.clear();
    mRecordingName = name;
}

// Measures still waiting in the queues are not part of the recording: what counts is being drained
// while the name is set, not being pushed.
void PerformanceManagerImpl::StopRecording()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (mRecordingName.empty())
        CLog::Log(kCategory, kLogWarning, "Stopped recording, but no recording was started.");
    mLastRecordingName = mRecordingName;
    mRecordingName.clear();
}

void PerformanceManagerImpl::ProcessQueues()
{
    // Also keeps the rings at one consumer when a caller drains alongside the thread.
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const bool recording = !mRecordingName.empty();
    const auto drainInto = [recording](auto& queue, auto& history, auto& record) {
        const std::size_t drained = queue.Drain([&](const auto& entry) {
            if (recording)
            {
                // Reserved with the first entry, so a recorder that never records does not pay for
                // the memory.
                if (record.empty() && record.capacity() < kRecordingReserve)
                    record.reserve(kRecordingReserve);
                record.push_back(entry);
            }
            history.push_back(entry);
        });
        // Repeats on every drain that adds entries once the reserve is full; the entries are kept
        // all the same.
        if (recording && drained > 0 && record.size() >= kRecordingReserve)
            CLog::Log(kCategory, kLogWarning,
                      "Reserve size was reached for recording. Recording is too long and will cause a reallocation.");
        return drained;
    };

    if (drainInto(mAudioQueue, mAudioHistory, mAudioRecording) > 0)
    {
        // About one second of blocks. A measure without samples (or a rate
        // below one block) gives no capacity: the previous one stays.
        const AudioMeasure& newest = mAudioHistory.back();
        if (newest.sampleCount != 0)
        {
            // A negative rate is raised to 0 first, since converting it to an unsigned type would
            // be undefined.
            const auto rate = static_cast<uint32_t>(std::max(newest.sampleRate, 0.0f));
            // Whole blocks per second: 44100 / 64 gives 689. When the capacity shrinks,
            // rset_capacity drops the oldest entries.
            const std::size_t capacity = rate / newest.sampleCount;
            if (capacity != 0 && capacity != mAudioHistory.capacity())
                mAudioHistory.rset_capacity(capacity);
        }
    }
    drainInto(mRenderQueue, mRenderHistory, mRenderRecording);
}

void PerformanceManagerImpl::ComputeStatistics()
{
    // Checked before locking, so a pass with statistics off does not contend for mLock here.
    if (!mStatisticsEnabled.load(std::memory_order_relaxed))
        return;
    std::lock_guard<std::recursive_mutex> lock(mLock);
    Summarise(mAudioHistory, 5, AudioValue, mAudioStatistics);
    Summarise(mRenderHistory, 7, RenderValue, mRenderStatistics);
}

// Takes no lock itself: the caller must hold mLock for the whole call.
std::string PerformanceManagerImpl::BuildDocument(const DumpOptions& options)
{
    const std::string testName = mLastRecordingName.empty() ? "Unnamed" : mLastRecordingName;
    // One choice for both kinds: if only audio was recorded, the render points come out empty
    // rather than from the history.
    const bool useRecordings =
        !options.useHistories && (!mAudioRecording.empty() || !mRenderRecording.empty());

    std::vector<AudioMeasure> audio;
    std::vector<RenderStatistics> render;
    if (useRecordings)
    {
        audio = mAudioRecording;
        render = mRenderRecording;
    }
    else
    {
        audio.assign(mAudioHistory.begin(), mAudioHistory.end());
        render.assign(mRenderHistory.begin(), mRenderHistory.end());
    }

    std::ostringstream out;
    out << "{\n"
        << "  \"testSuites\": [\n"
        << "    {\n"
        << "      \"name\": \"" << mSuiteName << "\",\n"
        << "      \"date\": \"" << LocalTimeStamp() << "\",\n"
        << "      \"tests\": [\n"
        << "        {\n"
        << "          \"name\": \"" << testName << "\",\n"
        << "          \"dataPoints\": [\n";

    DataPointWriter points(out);
    if (options.named)
    {
        for (const auto& [name, entry] : mNamedValues)
        {
            // The stored unit may lack a terminator, so its length is worked out: 0, 1 for "s", 2
            // for "ms".
            const std::string unit(entry.unit, entry.unit[0] == '\0' ? 0 : entry.unit[1] == '\0' ? 1 : 2);
            points.Write(name, unit, std::vector<float>{entry.value});
        }
        MemoryUsage memory;
        if (GetMemoryUsage(memory))
            points.Write("Peak memory", "MB",
                         std::vector<float>{static_cast<float>(memory.peakWorkingSetBytes) / 1048576.0f});
    }
    if (options.audio && !audio.empty())
    {
        points.Write("AudioProcessing:total time", "ms", Column(audio, [](const AudioMeasure& m) { return m.totalMs; }));
        std::vector<unsigned> counts;
        // Equal block sizes shrink to a single value: three blocks of 512 give [512], while 256,
        // 512, 512 is written in full.
        const bool same = std::all_of(audio.begin(), audio.end(),
                                      [&](const AudioMeasure& m) { return m.sampleCount == audio.front().sampleCount; });
        if (same)
            counts.push_back(audio.front().sampleCount);
        else
            for (const AudioMeasure& m : audio)
                counts.push_back(m.sampleCount);
        points.Write("AudioProcessing:NumSamples", "count", counts);
        points.Write("AudioProcessing:MainSlot", "us/sample",
                     Column(audio, [](const AudioMeasure& m) { return m.mainSlotUsPerSample; }));
        points.Write("AudioProcessing:SlotA", "us/sample",
                     Column(audio, [](const AudioMeasure& m) { return m.slotAUsPerSample; }));
        points.Write("AudioProcessing:SlotB", "us/sample",
                     Column(audio, [](const AudioMeasure& m) { return m.slotBUsPerSample; }));
    }
    // Unlike audio, the six render points are written even without frames, with empty value lists.
    if (options.render)
    {
        points.Write("RenderFrame", "ms", Column(render, [](const RenderStatistics& r) { return r.renderFrame; }));
        points.Write("RenderFrame::MessageManagerLock", "ms",
                     Column(render, [](const RenderStatistics& r) { return r.messageManagerLock; }));
        points.Write("RenderFrame::Repaint", "ms", Column(render, [](const RenderStatistics& r) { return r.repaint; }));
        points.Write("RenderFrame::RenderOpenGL", "ms",
                     Column(render, [](const RenderStatistics& r) { return r.renderOpenGL; }));
        points.Write("RenderFrame::SwapBuffers", "ms",
                     Column(render, [](const RenderStatistics& r) { return r.swapBuffers; }));
        points.Write("GPU", "ms", Column(render, [](const RenderStatistics& r) { return r.gpu; }));
    }

    out << "          ]\n"
        << "        }\n"
        << "      ]\n"
        << "    }\n"
        << "  ]\n"
        << "}\n";
    return out.str();
}

std::string PerformanceManagerImpl::DumpToString(const DumpOptions& options)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return BuildDocument(options);
}

void PerformanceManagerImpl::DumpStatistics(const std::string& path, const DumpOptions& options)
{
    // Held from building to clearing, so no entry can arrive in between and be cleared without
    // having been dumped.
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const std::string document = BuildDocument(options);
    if (!path.empty())
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (!file)
            CLog::Log(kCategory, kLogError, "Failed to open file for write:", path);
        else
            file << document;
    }
    else
    {
        CLog::Log(kCategory, kLogNotice, "Stats dump:\n", document);
    }
    // Happens even if the file could not be opened. Histories and named values stay, so the next
    // dump falls back to the histories.
    if (options.clearAfterDump)
    {
        mAudioRecording.clear();
        mRenderRecording.clear();
        mLastRecordingName.clear();
    }
}

// The thread.

PerformanceManagersThread& PerformanceManagersThread::Instance()
{
    static PerformanceManagersThread thread;
    return thread;
}

PerformanceManagersThread::PerformanceManagersThread() : juce::Thread("PerformanceManagers") {}

PerformanceManagersThread::~PerformanceManagersThread()
{
    // -1 waits without a time limit, so the thread has left run() before the object goes.
    stopThread(-1);
}

void PerformanceManagersThread::Register(IPerformanceManager* manager)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mManagers.push_back(manager);
    // Size 1 means the list was empty before, so the thread is started again after an earlier stop
    // as well.
    if (mManagers.size() == 1)
        startThread();
}

// Stops the thread while holding the mutex, which works only because run() never blocks on it.
void PerformanceManagersThread::Unregister(IPerformanceManager* manager)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mManagers.erase(std::remove(mManagers.begin(), mManagers.end(), manager), mManagers.end());
    if (mManagers.empty())
        stopThread(-1);
}

void PerformanceManagersThread::run()
{
    // Set by the loop itself, so a recorder can already be registered while IsRunningLoop() is
    // still false.
    mRunning.store(true, std::memory_order_release);
    while (!threadShouldExit())
    {
        // A blocking lock would deadlock with Unregister, which waits for this thread with the
        // mutex held. A missed pass only leaves the measures in their rings until the next one.
        if (mMutex.try_lock())
        {
            for (IPerformanceManager* manager : mManagers)
            {
                // Drain first, so the statistics include what has just arrived.
                manager->ProcessQueues();
                manager->ComputeStatistics();
            }
            mMutex.unlock();
        }
        // Sleeps without the mutex, which gives Register, Unregister and HoldDrains their chance
        // to take it.
        sleep(1);
    }
    // Cleared before run() returns, so the flag is already false when stopThread comes back.
    mRunning.store(false, std::memory_order_release);
}

} // namespace Korvane::JuceKorvaneLib::Performance
