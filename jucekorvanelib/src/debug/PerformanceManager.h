#pragma once
// The receiver of one plug-in instance's timing measurements: one measure per
// audio block (from the audio thread), one per rendered frame of the editor's
// OpenGL view (from the rendering thread), and named one-off values (load and
// start-up durations). The controller owns one; the processors mixer, the
// editor, scope timers and the remote console feed and drive it.
#include <cstddef>
#include <cstdint>
#include <string>

namespace Korvane::JuceKorvaneLib::Performance {

// One processed audio block, filled by the processors mixer.
struct AudioMeasure
{
    float totalMs = 0.0f;           // whole block, in ms
    float mainSlotUsPerSample = 0.0f; // 0 when the slot is inactive
    float slotAUsPerSample = 0.0f;
    float slotBUsPerSample = 0.0f;
    float fourthSlotUsPerSample = 0.0f; // enters the statistics, not the dump
    uint16_t sampleCount = 0;
    uint16_t secondCount = 0;       // the host's input-bus count; not read here
    float sampleRate = 0.0f;        // Hz
};

// One frame of the editor's OpenGL view, all in ms.
struct RenderStatistics
{
    float first = 0.0f; // enters the statistics, not the dump
    float renderFrame = 0.0f;
    float messageManagerLock = 0.0f;
    float repaint = 0.0f;
    float renderOpenGL = 0.0f;
    float swapBuffers = 0.0f;
    float gpu = 0.0f;
};

// Minimum, maximum and mean per value position of a measure record (for an
// audio measure only its five time values; the rest stay 0).
struct MeasureStatistics
{
    float minimum[7] = {};
    float maximum[7] = {};
    float mean[7] = {};
};

struct NamedValue
{
    char unit[2] = {}; // not necessarily terminated
    uint16_t count = 0; // saturates at 65,535
    float value = 0.0f; // the last one set
};

struct MemoryUsage
{
    uint64_t workingSetBytes = 0;
    uint64_t peakWorkingSetBytes = 0;
};

struct DumpOptions
{
    bool audio = true;
    bool render = true;
    bool named = true; // with the peak memory
    bool useHistories = false; // even when a recording exists
    bool clearAfterDump = true; // the recordings and the recording name
};

class IPerformanceManager
{
public:
    virtual void SetStatisticsEnabled(bool enabled) = 0;
    // Producers ask this before they build a measure.
    virtual bool IsCollecting() = 0;
    // Audio thread; never blocks or allocates. False when the queue is full
    // (the measure is dropped).
    virtual bool PushAudioMeasure(const AudioMeasure& measure) = 0;
    virtual void GetAudioStatistics(MeasureStatistics& out) = 0;
    virtual std::size_t GetAudioHistoryCapacity() = 0;
    // The newest entries, at most `maxCount`, oldest first; gives the number
    // of entries in the history.
    virtual std::size_t CopyAudioHistory(AudioMeasure* destination, std::size_t maxCount) = 0;
    virtual bool IsThreadRunning() = 0;
    // Rendering thread; false when the queue is full.
    virtual bool PushRenderStatistics(const RenderStatistics& frame) = 0;
    virtual void GetRenderStatistics(MeasureStatistics& out) = 0;
    // All entries of the render history, oldest first (room for 100).
    virtual std::size_t CopyRenderHistory(RenderStatistics* destination) = 0;
    // Keeps at most two characters of the unit.
    virtual void SetNamedValue(const std::string& name, const std::string& unit, float value) = 0;
    // `unit` receives a pointer to the entry's two unit characters. False
    // without an entry; otherwise whether it was ever set.
    virtual bool GetNamedValue(const std::string& name, const char** unit, float* value) = 0;
    virtual void ClearNamedValues() = 0;
    virtual bool GetMemoryUsage(MemoryUsage& out) = 0;
    virtual void StartRecording(const std::string& name) = 0;
    virtual void StopRecording() = 0;
    virtual void DumpStatistics(const std::string& path, const DumpOptions& options) = 0;
    virtual ~IPerformanceManager() = default;
    // Called by the recorders' thread.
    virtual void ProcessQueues() = 0;
    virtual void ComputeStatistics() = 0;
};

} // namespace Korvane::JuceKorvaneLib::Performance
