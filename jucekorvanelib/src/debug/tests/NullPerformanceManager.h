/*
 * Supplies an inert IPerformanceManager whose calls keep no state, so a test can derive from it
 * and record just the calls it checks.
 */
#pragma once
// A performance manager for tests that only watch what is reported to it:
// every operation does nothing; a test overrides the ones it records.
#include "jucekorvanelib/debug/PerformanceManager.h"

namespace Korvane::JuceKorvaneLib::Performance::Testing {

// The bool queries answer false and the counts 0, so code under test sees a manager that collects
// nothing and has no thread running.
struct NullPerformanceManager : IPerformanceManager
{
    void SetStatisticsEnabled(bool) override {}
    bool IsCollecting() override { return false; }
    bool PushAudioMeasure(const AudioMeasure&) override { return false; }
    // Like the other calls with out parameters, this leaves them as the caller passed them: fill
    // them in before the call if they are read afterwards.
    void GetAudioStatistics(MeasureStatistics&) override {}
    std::size_t GetAudioHistoryCapacity() override { return 0; }
    std::size_t CopyAudioHistory(AudioMeasure*, std::size_t) override { return 0; }
    bool IsThreadRunning() override { return false; }
    bool PushRenderStatistics(const RenderStatistics&) override { return false; }
    void GetRenderStatistics(MeasureStatistics&) override {}
    std::size_t CopyRenderHistory(RenderStatistics*) override { return 0; }
    void SetNamedValue(const std::string&, const std::string&, float) override {}
    bool GetNamedValue(const std::string&, const char**, float*) override { return false; }
    void ClearNamedValues() override {}
    bool GetMemoryUsage(MemoryUsage&) override { return false; }
    void StartRecording(const std::string&) override {}
    void StopRecording() override {}
    void DumpStatistics(const std::string&, const DumpOptions&) override {}
    void ProcessQueues() override {}
    void ComputeStatistics() override {}
};

} // namespace Korvane::JuceKorvaneLib::Performance::Testing
