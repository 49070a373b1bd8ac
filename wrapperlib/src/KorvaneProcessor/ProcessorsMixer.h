#pragma once
// Runs one host block through the engine processor of the instrument's slot
// and leaves the result in the host's output buffers: builds the slot's
// engine record through the process-data manager, runs the engine, takes the
// record apart, applies the slot's fade, measures the block's load (reported
// to slot 0's parameter output queue twice a second) and asks for the
// engine-listener refresh every 30 ms of audio.
//
// During a smooth preset transition the slot's outgoing processor runs
// beside the current one: while the incoming processor loads, the outgoing
// one plays with the block's events (its note-ons held back for the incoming
// one once a transition waits for the first note) and the incoming one takes
// parameters only; once both run, the outgoing one takes only note-offs and
// its output, faded, is added to the current one's.
//
// This instrument has one processor slot: multi parts, their part buffers
// and the worker thread are not run.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "wrapperlib/KorvaneProcessor/ProcessDataWithBuffers.h"
#include "wrapperlib/KorvaneProcessor/SlotTransitionState.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

namespace Steinberg::Vst {
class IParameterChanges;
}

namespace Korvane {
class PerfMeasures;
}

namespace Korvane::JuceKorvaneLib::Performance {
class IPerformanceManager;
}

namespace Korvane::WrapperLib {

class ProcessorsManager;
class ProcessDataManager;
class ProcessorHandler;

class ProcessorsMixer
{
public:
    static constexpr int32_t kMaxFrames = 4096;
    static constexpr int32_t kInitialServicePeriod = 1320;

    // The columns of the mixer's performance measures: the whole block, each
    // slot's processor (current, then outgoing), the wait for the worker and
    // the time from one block's start to the next. The first eight are
    // measured against the block's duration.
    enum PerfColumn : size_t
    {
        kPerfProcess = 0,
        kPerfSlot0 = 1,
        kPerfOutgoingSlot0 = 4,
        kPerfAudioWait = 7,
        kPerfCallback = 8,
        kPerfColumnCount = 13,
    };
    static constexpr size_t kPerfBudgetColumns = 8;

    ProcessorsMixer(ProcessorsManager& manager, ProcessDataManager& data);
    ~ProcessorsMixer();
    ProcessorsMixer(const ProcessorsMixer&) = delete;
    ProcessorsMixer& operator=(const ProcessorsMixer&) = delete;

    // Set-up thread, processing stopped.
    void SetSampleRate(float sampleRate, std::optional<uint32_t> blockSize);
    void SetUpProcessing(float sampleRate, std::optional<uint32_t> blockSize) { SetSampleRate(sampleRate, blockSize); }
    void SetActive(bool active);
    float GetSampleRate() const { return mSampleRate; }

    // Audio thread. True when the outputs hold the engine's audio; false when
    // nothing ran or the block is longer than kMaxFrames.
    bool Process(Steinberg::Vst::ProcessData& data, SlotTransitionState& state);
    // Audio thread: the host's parameter changes of a block without audio;
    // 1 when one of them is a transition trigger.
    int32_t PushParamsOnly(Steinberg::Vst::IParameterChanges* changes, uint32_t slot, ProcessorHandler* handler);

    // The id of the controller's CPU-load parameter (-1: the load packet is
    // still queued but reaches no parameter).
    void SetLoadParamId(int32_t id) { mLoadPacket.id = id; }

    // The recorder that receives one measure per block while it collects
    // (not owned; null: none). Set while processing is stopped.
    void SetStatisticsSink(JuceKorvaneLib::Performance::IPerformanceManager* sink) { mStatisticsSink = sink; }

    // Audio thread, after Process: whether a transition may go on. True
    // without a transition; otherwise every slot must be ready (slot 0 is
    // ready when the block reached its engine and no awaited background load
    // holds it).
    bool AllSlotsReady(const SlotTransitionState& state) const;

    // Message thread: the duration in milliseconds of the engine's last
    // background load that the audio thread saw end, once; none otherwise.
    std::optional<int64_t> TakeFinishedAsyncLoad()
    {
        const int64_t ms = mFinishedAsyncLoadMs.exchange(-1, std::memory_order_relaxed);
        return ms >= 0 ? std::optional<int64_t>(ms) : std::nullopt;
    }

    float GetSmoothedLoad() const { return mSmoothedLoad; }
    // The performance measures (reports are the performance logger's).
    PerfMeasures& GetPerfMeasures() { return *mPerf; }
    int32_t GetServicePeriod() const { return mServicePeriod; }

    // The load arithmetic: a block's load is its processing time over its
    // duration; the smoothed load follows the larger of the block's and the
    // worker's load with a 0.1 weight.
    static float BlockLoad(int64_t nanoseconds, float sampleRate, int32_t frames);
    static float SmoothLoad(float smoothed, float blockLoad, float workerLoad);

private:
    struct SlotRun
    {
        int32_t slot = 0;
        // The run uses the slot's outgoing entry instead of its current processor.
        bool outgoing = false;
        bool active = false;
        // The record was filled for this block.
        bool prepared = false;
        ProcessDataWithBuffers record;
        ProcessorHandler* handler = nullptr;
        int64_t cost = 0;
        std::array<float*, 2> outputs{};
        std::array<float*, 4> inputs{};
        std::array<float*, 2> sideChain{};
    };

    bool RunSlots(Steinberg::Vst::ProcessData& data, SlotTransitionState& state);
    bool AcquireProcessorRun(uint32_t slot, SlotRun& run, SlotTransitionState& state);
    bool AcquireOutgoingRun(uint32_t slot, SlotRun& run);
    void PushParamsToIdleSlot(uint32_t slot, Steinberg::Vst::ProcessData& data, SlotTransitionState& state);
    int32_t PrepareRun(SlotRun& run, Steinberg::Vst::ProcessData& data, SlotTransitionState& state);
    void RouteEvents(SlotRun& run, int32_t code, Steinberg::Vst::ProcessData& data, SlotTransitionState& state);
    bool RunProcessor(SlotRun& run);
    void FinishRun(SlotRun& run, Steinberg::Vst::ProcessData& data, const SlotTransitionState& state);
    void ReleaseRuns();
    static void StartFastFade(SlotTransitionState& state, uint32_t slot);

    ProcessorsManager& mManager;
    ProcessDataManager& mData;
    // Written on the audio thread only, without locks; the performance
    // logger's report thread reads the other half.
    std::unique_ptr<PerfMeasures> mPerf;
    ProcessDataWithBuffers mScratch;
    // Slot 0's current processor, and its outgoing processor during a
    // transition.
    SlotRun mRun;
    SlotRun mOutgoingRun;
    // Where the outgoing processor writes while both run: added into the
    // host's outputs after the current processor has written them.
    std::array<std::array<float, kMaxFrames>, 2> mOutgoingBuffer{};
    float mSampleRate = 44100.0f;
    float mSmoothedLoad = 0.0f;
    std::atomic<int64_t> mFinishedAsyncLoadMs{-1};
    float mReportCounter = 0.0f;
    float mWorkerLoad = 0.0f;
    ParameterPacket mLoadPacket{-1, 0, 0.0f};
    JuceKorvaneLib::Performance::IPerformanceManager* mStatisticsSink = nullptr;
    int32_t mServicePeriod = kInitialServicePeriod;
    int32_t mServiceCounter = 0;
    std::array<bool, 3> mServiceDue{};
    bool mActive = false;
    // The last block was offline; a render start waits for the main slot's
    // next run.
    bool mOffline = false;
    bool mRenderStartPending = false;
};

} // namespace Korvane::WrapperLib
