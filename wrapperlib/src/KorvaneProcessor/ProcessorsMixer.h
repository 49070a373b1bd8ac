#pragma once
// Runs one host block through the engine processors of the instrument's
// processor slots and leaves the result in the host's output buffers: builds
// each run's engine record through the process-data manager, runs the
// engines, takes the records apart, applies the fades, measures the block's
// load (reported to slot 0's parameter output queue twice a second) and asks
// for the engine-listener refresh every 30 ms of audio.
//
// Slot 0 holds the main processor; slots 1 and 2 hold the two parts of a
// multi, whose outputs (part buffers) reach slot 0's processor as its audio
// inputs. Four runs per block: run 0 is slot 0's current processor, runs 1
// and 2 the parts (or the two processors of one part in a transition), run 3
// slot 0's outgoing processor. With parallel parts, run 2 goes to a worker
// thread while the audio thread waits for it.
//
// During a smooth preset transition a slot's outgoing processor runs beside
// the current one: while the incoming processor loads, the outgoing one
// plays with the block's events (its note-ons held back for the incoming one
// once a transition waits for the first note) and the incoming one takes
// parameters only; once both run, the outgoing one takes only note-offs and
// its output, faded, is added to the current one's.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "wrapperlib/KorvaneProcessor/ProcessDataWithBuffers.h"
#include "wrapperlib/KorvaneProcessor/SlotTransitionState.h"
#include "wrapperlib/KorvaneProcessor/SpscRing.h"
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
    // Audio thread: hands a block's parameter changes, without audio, to the
    // ready engine of every slot. A slot the controller holds or wants is
    // skipped for this block, never waited for.
    void FlushParameterChanges(Steinberg::Vst::IParameterChanges* changes);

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

    // A background load of an engine that the audio thread saw end: its
    // duration, the name of its handler and the handler's performance
    // manager (may be null).
    struct AsyncLoadReport
    {
        int64_t ms = -1;
        std::array<char, 64> name{};
        JuceKorvaneLib::Performance::IPerformanceManager* performance = nullptr;
    };
    // Message thread: the oldest load end not yet handed over, once; none
    // otherwise.
    std::optional<AsyncLoadReport> TakeFinishedAsyncLoad()
    {
        AsyncLoadReport r;
        return mFinishedLoads.Pop(r) ? std::optional<AsyncLoadReport>(r) : std::nullopt;
    }
    // Message thread: logs "<handler name>: async load duration: <d> ms."
    // for each load end and records the duration with the handler's
    // performance manager.
    void ReportFinishedAsyncLoads();

    // Inspection: the output of part buffer `index` (0 to 2), one channel;
    // whether the worker of run 2 runs.
    const float* GetPartBuffer(size_t index, size_t channel) const { return mPartBuffers[index][channel].data(); }
    bool IsWorkerRunning() const { return mWorkers[1].joinable(); }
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
    static constexpr uint32_t kRunCount = 4;
    static constexpr uint32_t kOutgoingMainRun = 3;

    struct SlotRun
    {
        int32_t slot = 0;
        // The run uses the slot's outgoing entry instead of its current processor.
        bool outgoing = false;
        // The worker hand-off: 1 idle or finished, 0 work requested; the
        // spin lock guards it against lost wake-ups.
        std::atomic<int32_t> done{1};
        std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
        std::condition_variable wake;
        std::atomic<int32_t> spin{0};
        bool active = false;
        // The record was filled for this block.
        bool prepared = false;
        ProcessDataWithBuffers record;
        ProcessorHandler* handler = nullptr;
        int64_t cost = 0;
        // Processing time of the last worker run over the block's duration.
        float load = 0.0f;
        std::array<float*, 2> outputs{};
        std::array<float*, 4> inputs{};
        std::array<float*, 2> sideChain{};
    };
    using PartBuffer = std::array<std::array<float, kMaxFrames>, 2>;

    bool RunSlots(Steinberg::Vst::ProcessData& data, SlotTransitionState& state);
    bool AcquireProcessorRun(uint32_t slot, SlotRun& run, SlotTransitionState& state);
    bool AcquireOutgoingRun(uint32_t slot, SlotRun& run);
    // Audio thread: asks the handler whether its engine loads in the
    // background; a load that has just ended is queued for the message thread.
    bool PollAsyncLoad(ProcessorHandler& handler);
    void PushParamsToIdleSlot(uint32_t slot, Steinberg::Vst::ProcessData& data, SlotTransitionState& state);
    int32_t SetUpPartRun(uint32_t k, Steinberg::Vst::ProcessData& data, SlotTransitionState& state);
    int32_t PrepareRun(uint32_t k, Steinberg::Vst::ProcessData& data, SlotTransitionState& state);
    void RouteSlotInputs(uint32_t k, const SlotTransitionState& state);
    void RouteEvents(SlotRun& run, int32_t code, Steinberg::Vst::ProcessData& data, SlotTransitionState& state);
    void SumTransitionPair(const SlotTransitionState& state, int32_t frames);
    // Returns whether the engine produced the block; `micros` its time.
    bool RunProcessor(SlotRun& run, int64_t* micros = nullptr);
    void FinishRun(SlotRun& run, Steinberg::Vst::ProcessData& data, const SlotTransitionState& state);
    void ReleaseRuns();
    // Run 2's worker: wake it for one run (or for its stop) and wait.
    static void Wake(SlotRun& run);
    void HandToWorker(SlotRun& run);
    void WorkerLoop(uint32_t index);
    static void StartFastFade(SlotTransitionState& state, uint32_t slot);

    ProcessorsManager& mManager;
    ProcessDataManager& mData;
    // Written on the audio thread and the worker only, without locks; the
    // performance logger's report thread reads the other half.
    std::unique_ptr<PerfMeasures> mPerf;
    ProcessDataWithBuffers mScratch;
    // Part buffers 0 and 1 take runs 1 and 2; part buffer 2 takes slot 0's
    // outgoing processor while both of slot 0's processors run (added into
    // the host's outputs after the current processor has written them).
    std::array<PartBuffer, 3> mPartBuffers{};
    // Zero, and never written.
    PartBuffer mSilence{};
    std::array<SlotRun, kRunCount> mRuns;
    SlotRun& mRun = mRuns[0];
    SlotRun& mOutgoingRun = mRuns[kOutgoingMainRun];
    // The transition code each slot's run was set up with this block.
    std::array<int32_t, 3> mSlotCodes{};
    float mSampleRate = 44100.0f;
    float mSmoothedLoad = 0.0f;
    SpscRing<AsyncLoadReport> mFinishedLoads{8};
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
    // The workers of runs 1 and 2; only run 2's is started.
    std::array<std::atomic<bool>, 2> mStop{};
    std::array<std::thread, 2> mWorkers;
};

} // namespace Korvane::WrapperLib
