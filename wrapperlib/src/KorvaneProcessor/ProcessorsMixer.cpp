#include "wrapperlib/KorvaneProcessor/ProcessorsMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <system_error>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#include <immintrin.h>
#endif

#include "wrapperlib/KorvaneProcessor/AudioThreadReport.h"
#include "wrapperlib/KorvaneProcessor/ProcessDataManager.h"
#include "wrapperlib/KorvaneProcessor/ProcessorHandler.h"
#include "wrapperlib/KorvaneProcessor/ProcessorsManager.h"
#include "basictools/Log.h"
#include "basictools/PerfLogger.h"
#include "platform/ThreadNames.h"
#include "jucekorvanelib/debug/PerformanceManager.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

namespace Korvane::WrapperLib {

using namespace Steinberg;

namespace {

// Whether the host's block starts a note.
bool StartsANote(Vst::ProcessData& data)
{
    if (data.inputEvents == nullptr)
        return false;
    const int32 n = data.inputEvents->getEventCount();
    for (int32 i = 0; i < n; ++i)
    {
        Vst::Event e{};
        if (data.inputEvents->getEvent(i, e) == kResultOk && e.type == Vst::Event::kNoteOnEvent)
            return true;
    }
    return false;
}

// One turn of a busy wait.
inline void CpuPause()
{
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

} // namespace

ProcessorsMixer::ProcessorsMixer(ProcessorsManager& manager, ProcessDataManager& data)
    : mManager(manager), mData(data),
      mPerf(PerfLogger::CreateMeasures({"process", "slot0", "slot1", "slot2", "slot0'", "slot1'", "slot2'",
                                        "audio wait", "callback", "slot1 wait", "slot2 wait", "slot1 sleep",
                                        "slot2 sleep"},
                                       "process"))
{
}

ProcessorsMixer::~ProcessorsMixer()
{
    SetActive(false);
}

void ProcessorsMixer::SetSampleRate(float sampleRate, std::optional<uint32_t> blockSize)
{
    CLog::Log("init", kLogNotice, "ProcessorsMixer : set sample rate to ", std::to_string(sampleRate));
    mSampleRate = sampleRate;
    mManager.SetUpProcessing(sampleRate, blockSize);
    // A new set-up starts every engine's blocks afresh, also at an unchanged
    // rate and block size.
    mManager.ResetRebufferizers();
    // One feedback stream for each feedback output the engine declares, made
    // here, off the audio thread (the caller holds the slot against it).
    for (uint32_t slot = 0; slot < mManager.GetSlotCount(); ++slot)
        if (ProcessorHandler* handler = mManager.GetCurrentHandler(slot))
            mData.ResizeFeedbackStreams(slot, static_cast<uint32_t>(handler->GetFeedbackBuffers().size()),
                                        sampleRate);
    mPerf->Rename("process@" + std::to_string(static_cast<int64_t>(sampleRate)));
    mServicePeriod = static_cast<int32_t>(sampleRate * 0.030000001f);
    mServiceCounter = 0;
}

void ProcessorsMixer::SetActive(bool active)
{
    // After an activation an offline block starts a render again.
    mOffline = false;
    if (!active && mActive)
    {
        if (mRun.active)
            mManager.ReleaseAudioHolds(static_cast<uint32_t>(mRun.slot), false);
        mRun.active = false;
        mOutgoingRun.active = false;
        mRun.record.audio.numFrames = 0;
        mPerf->Stop(kPerfCallback);
    }
    const uint32_t slots = mManager.GetSlotCount();
    if (active && !mActive && slots > 1 && !mWorkers[1].joinable())
    {
        SlotRun& run = mRuns[2];
        mStop[1].store(false, std::memory_order_release);
        run.done.store(0, std::memory_order_release);
        Wake(run);
        // A thread that cannot be made raises std::system_error.
        mWorkers[1] = std::thread([this] { WorkerLoop(2); });
        while (run.done.load(std::memory_order_acquire) != 1)
            CpuPause();
    }
    else if (!active && mActive)
    {
        if (mWorkers[1].joinable())
        {
            mStop[1].store(true, std::memory_order_release);
            mRuns[2].done.store(0, std::memory_order_release);
            Wake(mRuns[2]);
            mWorkers[1].join();
        }
        for (uint32_t slot = 1; slot < std::min<uint32_t>(slots, 3); ++slot)
            mManager.ReleaseAudioHolds(slot, false);
        for (uint32_t slot = 0; slot < std::min<uint32_t>(slots, 3); ++slot)
            mManager.ReleaseAudioHolds(slot, true);
        for (SlotRun& run : mRuns)
            run.active = false;
    }
    mActive = active;
}

void ProcessorsMixer::Wake(SlotRun& run)
{
    while (run.spin.exchange(1, std::memory_order_acquire) != 0)
        CpuPause();
    {
        std::lock_guard<std::mutex> lock(*run.mutex);
        run.wake.notify_one();
    }
    run.spin.store(0, std::memory_order_release);
}

void ProcessorsMixer::HandToWorker(SlotRun& run)
{
    run.done.store(0, std::memory_order_release);
    Wake(run);
    mPerf->Start(kPerfAudioWait);
    while (run.done.load(std::memory_order_acquire) != 1)
        CpuPause();
    mPerf->Stop(kPerfAudioWait);
}

void ProcessorsMixer::WorkerLoop(uint32_t index)
{
    Platform::RaiseCurrentThreadToHighestNormalPriority();
    Platform::SetCurrentThreadName(index == 1 ? "Slot A" : "Slot B");
    SlotRun& run = mRuns[index];
    std::atomic<bool>& stop = mStop[index - 1];
    for (;;)
    {
        run.done.store(1, std::memory_order_release);
        if (stop.load(std::memory_order_acquire))
            return;
        while (run.spin.exchange(1, std::memory_order_acquire) != 0)
            CpuPause();
        while (run.done.load(std::memory_order_acquire) != 0)
        {
            std::unique_lock<std::mutex> lock(*run.mutex);
            run.spin.store(0, std::memory_order_release);
            run.wake.wait(lock);
            lock.unlock();
            while (run.spin.exchange(1, std::memory_order_acquire) != 0)
                CpuPause();
        }
        run.spin.store(0, std::memory_order_release);
        if (stop.load(std::memory_order_acquire))
            return;
        if (run.active && run.prepared)
        {
            int64_t micros = 0;
            RunProcessor(run, &micros);
            const float frames = static_cast<float>(run.record.audio.numFrames);
            const float rate = run.record.transport.sampleRate > 0.0f ? run.record.transport.sampleRate : mSampleRate;
            run.load = frames > 0.0f ? static_cast<float>(micros) * rate / (frames * 1000000.0f) : 0.0f;
        }
        run.done.store(1, std::memory_order_release);
        if (stop.load(std::memory_order_acquire))
            return;
    }
}

float ProcessorsMixer::BlockLoad(int64_t nanoseconds, float sampleRate, int32_t frames)
{
    if (frames <= 0)
        return 0.0f;
    return static_cast<float>(static_cast<double>(nanoseconds) * 1e-9 * sampleRate / frames);
}

float ProcessorsMixer::SmoothLoad(float smoothed, float blockLoad, float workerLoad)
{
    return 0.1f * std::max(blockLoad, workerLoad) + 0.9f * smoothed;
}

bool ProcessorsMixer::Process(Vst::ProcessData& data, SlotTransitionState& state)
{
    const int32_t n = data.numSamples;
    // Each part of the block is measured against the block's duration (in
    // whole microseconds).
    if (static_cast<int64_t>(n) != static_cast<int64_t>(mRun.record.audio.numFrames) && mSampleRate > 0.0f)
    {
        const int64_t budget =
            static_cast<int64_t>(static_cast<double>(n) * 1000000.0 / static_cast<double>(mSampleRate)) * 1000;
        for (size_t c = 0; c < kPerfBudgetColumns; ++c)
            mPerf->SetBudget(c, budget);
    }
    // "callback" spans from the previous block's start to this one's.
    mPerf->Stop(kPerfCallback);
    mPerf->Start(kPerfCallback);
    mPerf->Start(kPerfProcess);
    if (n > kMaxFrames)
    {
        state.mReady[0] = false;
        state.mLoading[0] = false;
        AudioThreadReport::Instance().CountWith(AudioThreadReport::kBlockTooLong, n);
        return false;
    }
    mData.MarkProcessing();
    // A host renders offline from the first offline block on, after any
    // number of live blocks (as many as ran until the user asked for it).
    const bool offline = data.processMode == Vst::kOffline;
    if (offline && !mOffline)
        mRenderStartPending = true;
    mOffline = offline;

    if (!(data.processMode == Vst::kOffline && state.mHostKind != 4))
    {
        mServiceCounter += n;
        if (mServiceCounter > mServicePeriod)
        {
            mServiceDue.fill(true);
            while (mServiceCounter > mServicePeriod && mServicePeriod > 0)
                mServiceCounter -= mServicePeriod;
        }
    }

    mWorkerLoad = 0.0f;
    const bool ok = RunSlots(data, state);

    const int64_t elapsed = mPerf->Stop(kPerfProcess);
    mSmoothedLoad = SmoothLoad(mSmoothedLoad, BlockLoad(elapsed, mSampleRate, n), mWorkerLoad);
    mReportCounter += static_cast<float>(std::max(n, 0));
    if (mReportCounter >= 0.5f * mSampleRate)
    {
        mReportCounter = 0.0f;
        mLoadPacket.value = mSmoothedLoad;
        mData.AddParameterPacketOnOutputQueue(ProcessDataManager::OutputPacket{mLoadPacket.id, 0, mLoadPacket.value}, 0);
    }
    if (mStatisticsSink != nullptr && mStatisticsSink->IsCollecting())
    {
        JuceKorvaneLib::Performance::AudioMeasure measure;
        measure.totalMs = static_cast<float>(static_cast<double>(elapsed) * 1e-6);
        measure.mainSlotUsPerSample = mRun.active ? static_cast<float>(static_cast<double>(mRun.cost) * 0.001) : 0.0f;
        measure.slotAUsPerSample =
            mRuns[1].active ? static_cast<float>(static_cast<double>(mRuns[1].cost) * 0.001) : 0.0f;
        measure.slotBUsPerSample =
            mRuns[2].active ? static_cast<float>(static_cast<double>(mRuns[2].cost) * 0.001) : 0.0f;
        measure.fourthSlotUsPerSample =
            mOutgoingRun.active ? static_cast<float>(static_cast<double>(mOutgoingRun.cost) * 0.001) : 0.0f;
        measure.sampleCount = static_cast<uint16_t>(std::clamp(n, 0, 65535));
        measure.secondCount = static_cast<uint16_t>(std::clamp(data.numInputs, 0, 65535));
        measure.sampleRate = mSampleRate;
        if (!mStatisticsSink->PushAudioMeasure(measure))
            AudioThreadReport::Instance().Count(AudioThreadReport::kStatisticsQueueFull);
    }
    return ok;
}

void ProcessorsMixer::StartFastFade(SlotTransitionState& state, uint32_t slot)
{
    state.mTrigger = 0;
    if (state.mFadeMode[slot] == 0)
    {
        state.mGain[slot] = 1.0f;
        state.mFadeMode[slot] = 1;
    }
    else if (state.mFadeMode[slot] == 2)
    {
        state.mFadeMode[slot] = 1;
    }
}

bool ProcessorsMixer::AcquireProcessorRun(uint32_t slot, SlotRun& run, SlotTransitionState& state)
{
    run.active = false;
    run.handler = nullptr;
    state.mLoading[slot] = false;
    if (!mManager.TryLockSlotForAudio(slot))
    {
        state.mReady[slot] = false;
        return false;
    }
    if (slot >= mManager.GetSlotCount())
    {
        AudioThreadReport::Instance().Count(AudioThreadReport::kInvalidProcessorSlot);
        state.mReady[slot] = false;
        mManager.UnlockSlotForAudio(slot);
        return false;
    }
    state.mReady[slot] = true;
    ProcessorHandler* handler = mManager.GetCurrentHandler(slot);
    if (handler == nullptr || !handler->IsInitialised())
    {
        // Nothing to run: a slot without an engine is not ready either.
        state.mReady[slot] = false;
        mManager.UnlockSlotForAudio(slot);
        return false;
    }
    run.slot = static_cast<int32_t>(slot);
    run.outgoing = false;
    run.handler = handler;
    run.active = true;
    // Whether the engine still loads in the background (samples,
    // wavetables): read by the transitions and by the controller's loading
    // state.
    state.mLoading[slot] = PollAsyncLoad(*handler);
    return true;
}

bool ProcessorsMixer::PollAsyncLoad(ProcessorHandler& handler)
{
    int64_t finishedMs = -1;
    const bool loading = handler.UpdateAsyncLoadState(finishedMs);
    if (finishedMs >= 0)
    {
        AsyncLoadReport r;
        r.ms = finishedMs;
        const std::string& name = handler.GetName();
        std::memcpy(r.name.data(), name.data(), std::min(name.size(), r.name.size() - 1));
        r.performance = handler.GetPerformanceManager();
        mFinishedLoads.Push(r);  // a full queue drops the report
    }
    return loading;
}

void ProcessorsMixer::ReportFinishedAsyncLoads()
{
    AsyncLoadReport r;
    while (mFinishedLoads.Pop(r))
    {
        const std::string name(r.name.data());
        CLog::Log("timing", kLogNotice, name, ": async load duration: ", r.ms, " ms.");
        if (r.performance != nullptr)
            r.performance->SetNamedValue(name + ": async load duration", "ms", static_cast<float>(r.ms));
    }
}

bool ProcessorsMixer::AcquireOutgoingRun(uint32_t slot, SlotRun& run)
{
    run.active = false;
    run.handler = nullptr;
    bool own = false;
    if (!mManager.TryLockOutgoingForAudio(slot, own))
        return false;
    if (slot >= mManager.GetSlotCount() || slot >= mManager.Outgoing().size())
    {
        if (slot >= mManager.GetSlotCount())
            AudioThreadReport::Instance().Count(AudioThreadReport::kInvalidProcessorSlot);
        if (!own)
            mManager.UnlockOutgoingForAudio(slot);
        return false;
    }
    ProcessorHandler* handler = mManager.Outgoing()[slot].mHandler.get();
    if (handler == nullptr || !handler->IsInitialised())
    {
        if (!own)
            mManager.UnlockOutgoingForAudio(slot);
        return false;
    }
    run.slot = static_cast<int32_t>(slot);
    run.outgoing = true;
    run.handler = handler;
    run.active = true;
    return true;
}

void ProcessorsMixer::PushParamsToIdleSlot(uint32_t slot, Vst::ProcessData& data, SlotTransitionState& state)
{
    if (!mManager.TryLockSlotForAudio(slot))
    {
        state.mReady[slot] = false;
        state.mLoading[slot] = false;
        return;
    }
    bool busy = false;
    ProcessorHandler* handler = mManager.GetCurrentHandler(slot);
    if (slot >= mManager.GetSlotCount())
        AudioThreadReport::Instance().Count(AudioThreadReport::kInvalidProcessorSlot);
    else if (handler != nullptr && handler->IsInitialised())
    {
        // The values queued by the controller reach the engine with or
        // without host changes in the block.
        const int32_t r = PushParamsOnly(data.inputParameterChanges, slot, handler);
        state.mTrigger = state.mTrigger == 1 ? 1 : r;
        busy = PollAsyncLoad(*handler);
        // An engine that loads in the background while it runs no audio gets
        // its turn to go on with the load once per block.
        if (busy && handler->GetInfo().mVersion >= 7 && handler->GetProcessor() != nullptr)
            static_cast<Processor::IProcessor_V7*>(handler->GetProcessor())->ReservedV7();
    }
    state.mLoading[slot] = busy;
    state.mReady[slot] = !(state.mWaitForAsyncLoad && busy);
    mManager.UnlockSlotForAudio(slot);
}

void ProcessorsMixer::ReleaseRuns()
{
    // The runs' flags stay until the next block: they tell whether slot 0
    // ran and what the block's statistics count.
    for (uint32_t k : {1u, 2u, kOutgoingMainRun, 0u})
    {
        const SlotRun& run = mRuns[k];
        if (!run.active)
            continue;
        if (run.outgoing)
            mManager.UnlockOutgoingForAudio(static_cast<uint32_t>(run.slot));
        else
            mManager.UnlockSlotForAudio(static_cast<uint32_t>(run.slot));
    }
}

bool ProcessorsMixer::RunSlots(Vst::ProcessData& data, SlotTransitionState& state)
{
    const uint32_t slots = mManager.GetSlotCount();
    if (slots == 0)
    {
        for (SlotRun& run : mRuns)
            run.active = false;
        state.mReady[0] = false;
        return false;
    }
    const int32_t n = data.numSamples;
    const uint32_t parts = std::min<uint32_t>(slots, 3) - 1;
    // The parts' outputs are summed into their buffers from silence.
    for (uint32_t b = 0; b < parts; ++b)
        for (auto& channel : mPartBuffers[b])
            std::fill(channel.begin(), channel.begin() + n, 0.0f);

    const int32_t slotState = state.mSlotState[0];
    const bool ranBefore = mRun.active;
    for (SlotRun& run : mRuns)
        run.active = false;
    // While the incoming processor loads it takes the block's parameters
    // only; the outgoing one plays.
    if (slotState == 1 || !ranBefore)
        PushParamsToIdleSlot(0, data, state);
    else
        state.mReady[0] = true;
    for (uint32_t i = 1; i <= parts; ++i)
    {
        state.mReady[i] = true;
        if (state.mSlotState[i] == 1)
            PushParamsToIdleSlot(i, data, state);
    }

    if (slotState != 1 && AcquireProcessorRun(0, mRun, state))
    {
        ProcessorHandler* handler = mRun.handler;
        // In a transition the new engine may still load in the background
        // (samples, wavetables); with the engine cache's wait setting the
        // transition is not ready until that load is over.
        if (slotState != 0)
            state.mReady[0] = !(state.mWaitForAsyncLoad && state.mLoading[0]);
        if (mRenderStartPending)
        {
            mRenderStartPending = false;
            try
            {
                handler->StartRender();
            }
            catch (...)
            {
                AudioThreadReport::Instance().Count(AudioThreadReport::kEngineException);
            }
        }
        // An engine given its values since its last block settles first when
        // this block brings notes (a block without any takes the reset itself).
        handler->SettleIfDue(StartsANote(data));
        const int32_t code = PrepareRun(0, data, state);
        RouteEvents(mRun, code, data, state);
    }
    if (slotState != 0)
    {
        if (AcquireOutgoingRun(0, mOutgoingRun))
        {
            const int32_t code = PrepareRun(kOutgoingMainRun, data, state);
            RouteEvents(mOutgoingRun, code, data, state);
        }
        else
        {
            // The outgoing sound cannot be reached: it goes quickly.
            StartFastFade(state, 0);
        }
    }
    if (!mRun.active && !mOutgoingRun.active)
    {
        ReleaseRuns();
        return false;
    }

    if (parts >= 1)
    {
        // The parts: both processors of a part in transition, else each part.
        SlotRun& a = mRuns[1];
        SlotRun& b = mRuns[2];
        std::array<uint32_t, 2> order{1, 2};
        if (state.mSlotState[1] == 2)
        {
            a.slot = 1;
            a.outgoing = true;
            b.slot = 1;
            b.outgoing = false;
            order = {2, 1};
        }
        else if (parts >= 2 && state.mSlotState[2] == 2)
        {
            a.slot = 2;
            a.outgoing = false;
            b.slot = 2;
            b.outgoing = true;
        }
        else
        {
            a.slot = 1;
            a.outgoing = state.mSlotState[1] != 0;
            b.slot = 2;
            b.outgoing = state.mSlotState[2] != 0;
        }
        for (uint32_t k : order)
        {
            // A part the instrument does not have is not run.
            if (static_cast<uint32_t>(mRuns[k].slot) > parts)
                continue;
            mSlotCodes[static_cast<size_t>(mRuns[k].slot)] = SetUpPartRun(k, data, state);
        }
        const bool parallel = state.mMultiCore && a.active && b.active && mWorkers[1].joinable();
        for (uint32_t k = 1; k <= 2; ++k)
        {
            SlotRun& run = mRuns[k];
            if (!run.active)
                continue;
            RouteEvents(run, mSlotCodes[static_cast<size_t>(run.slot)], data, state);
            if (!run.prepared)
                continue;
            if (k == 2 && parallel)
            {
                HandToWorker(run);
                FinishRun(run, data, state);
                mWorkerLoad = std::max(mWorkerLoad, run.load);
            }
            else
            {
                RunProcessor(run);
                FinishRun(run, data, state);
            }
        }
        SumTransitionPair(state, n);
    }

    bool produced = false;
    if (mRun.active && mRun.prepared && RunProcessor(mRun))
    {
        produced = true;
        FinishRun(mRun, data, state);
    }
    else if (mRun.active && mRun.prepared)
    {
        mData.TearDownKorvaneProcessData(mRun.record, data, 0, mRun.handler, true);
    }
    if (mOutgoingRun.active && mOutgoingRun.prepared)
    {
        const bool ran = RunProcessor(mOutgoingRun);
        FinishRun(mOutgoingRun, data, state);
        if (ran && slotState == 2 && data.numOutputs >= 1 && data.outputs != nullptr &&
            data.outputs[0].channelBuffers32 != nullptr)
        {
            const uint32_t channels = std::min<uint32_t>(
                mOutgoingRun.record.audio.numOutputs, static_cast<uint32_t>(std::max(data.outputs[0].numChannels, 0)));
            for (uint32_t c = 0; c < channels && c < 2; ++c)
            {
                float* out = data.outputs[0].channelBuffers32[c];
                if (out == nullptr)
                    continue;
                // Where the current processor wrote nothing, its part is silence.
                if (!produced)
                    std::fill(out, out + n, 0.0f);
                const float* from = mPartBuffers[2][c].data();
                for (int32_t i = 0; i < n; ++i)
                    out[i] += from[i];
            }
        }
        produced = produced || ran;
    }

    for (const SlotRun& run : mRuns)
    {
        const auto slot = static_cast<uint32_t>(run.slot);
        if (run.active && !run.outgoing && slot < mServiceDue.size() && mServiceDue[slot] &&
            mManager.ReadEngineListenerValues(slot))
            mServiceDue[slot] = false;
    }
    if (state.mPromote)
    {
        for (int32_t& s : state.mSlotState)
            if (s == 1)
                s = 2;
        state.mPromote = false;
    }
    if (state.mTrigger == 1 && AllSlotsReady(state))
    {
        if (state.mSlotState[0] != 0)
            StartFastFade(state, 0);
        else
            for (uint32_t i = 1; i <= parts; ++i)
                if (state.mSlotState[i] != 0)
                    StartFastFade(state, i);
    }
    ReleaseRuns();
    return produced;
}

int32_t ProcessorsMixer::SetUpPartRun(uint32_t k, Vst::ProcessData& data, SlotTransitionState& state)
{
    SlotRun& run = mRuns[k];
    const auto slot = static_cast<uint32_t>(run.slot);
    if (!run.outgoing)
    {
        if (!AcquireProcessorRun(slot, run, state))
            return 0;
        return PrepareRun(k, data, state);
    }
    if (AcquireOutgoingRun(slot, run))
        return PrepareRun(k, data, state);
    if (AllSlotsReady(state))
    {
        // The outgoing part cannot be reached: it counts as faded out.
        state.mFadeMode[slot] = 1;
        state.mGain[slot] = 0.0f;
    }
    return 0;
}

void ProcessorsMixer::RouteSlotInputs(uint32_t k, const SlotTransitionState& state)
{
    SlotRun& run = mRuns[k];
    KorvaneProcessData& r = run.record;
    const uint32_t parts = std::min<uint32_t>(mManager.GetSlotCount(), 3) - 1;
    PartBuffer* p0 = &mPartBuffers[0];
    PartBuffer* p1 = &mPartBuffers[1];
    PartBuffer* z = &mSilence;
    std::array<PartBuffer*, 2> pairs{p0, p1};
    const int32_t s0 = state.mSlotState[0], s1 = state.mSlotState[1], s2 = state.mSlotState[2];
    const bool current = k == 0;
    if (state.mTransitionKind != 0 && (s0 == 2 || s1 == 2 || s2 == 2))
    {
        if (s0 == 2)
        {
            if (s1 == 2)
                pairs = current ? std::array{p1, z} : std::array{p0, z};
            else if (s2 == 2)
                pairs = current ? std::array{z, p0} : std::array{z, p1};
            else if (s1 == 1)
                pairs = current ? std::array{z, p1} : std::array{p0, z};
            else
                pairs = current ? std::array{p0, z} : std::array{z, p1};
        }
        else if (s1 == 2)
        {
            pairs = {p0, z};
        }
        else
        {
            pairs = {z, p1};
        }
    }
    for (uint32_t j = 0; j < parts; ++j)
    {
        run.inputs[2 * j] = (*pairs[j])[0].data();
        run.inputs[2 * j + 1] = (*pairs[j])[1].data();
    }
    r.audio.inputs = run.inputs.data();
    // An engine declared with fewer inputs takes the first of them (more
    // would make it refuse the block).
    r.audio.numInputs = std::min<uint32_t>(2 * parts, static_cast<uint32_t>(std::max(run.handler->GetInfo().mInputNumber, 0)));
}

void ProcessorsMixer::SumTransitionPair(const SlotTransitionState& state, int32_t frames)
{
    if (state.mSlotState[0] == 2)
        return;
    const auto add = [frames](const PartBuffer& from, PartBuffer& into) {
        for (size_t c = 0; c < 2; ++c)
            for (int32_t i = 0; i < frames; ++i)
                into[c][static_cast<size_t>(i)] += from[c][static_cast<size_t>(i)];
    };
    if (state.mSlotState[1] == 2)
        add(mPartBuffers[1], mPartBuffers[0]);
    else if (state.mSlotState[2] == 2)
        add(mPartBuffers[0], mPartBuffers[1]);
}

bool ProcessorsMixer::AllSlotsReady(const SlotTransitionState& state) const
{
    if (state.mTransitionKind == 0)
        return true;
    const uint32_t slots = std::min<uint32_t>(mManager.GetSlotCount(), 3);
    for (uint32_t i = 0; i < std::max<uint32_t>(slots, 1); ++i)
        if (!state.mReady[i])
            return false;
    if (mManager.GetSlotCount() == 0)
    {
        AudioThreadReport::Instance().Count(AudioThreadReport::kInvalidProcessorSlot);
        return false;
    }
    return mManager.GetCurrentHandler(0) != nullptr;
}

int32_t ProcessorsMixer::PrepareRun(uint32_t k, Vst::ProcessData& data, SlotTransitionState& state)
{
    SlotRun& run = mRuns[k];
    run.prepared = false;
    if (!run.active)
        return 3;
    KorvaneProcessData& r = run.record;
    const Processor::InfoData& info = run.handler->GetInfo();
    r.audio.outputs = run.outputs.data();
    r.audio.numOutputs = 2;
    r.audio.inputs = run.inputs.data();
    r.audio.numInputs = static_cast<uint32_t>(std::clamp(info.mInputNumber, 0, 4));
    if (info.mVersion >= 4)
    {
        r.auxInput.channels = run.sideChain.data();
        r.auxInput.count = static_cast<uint32_t>(std::clamp(info.mAuxInputNumber, 0, 2));
    }
    else
    {
        r.auxInput.channels = nullptr;
        r.auxInput.count = 0;
    }
    // The engine's MIDI output buses; the record holds at most four.
    uint32_t buses = info.mVersion >= 5 ? static_cast<uint32_t>(std::max(info.mMidiOutputBusNumber, 0)) : 0u;
    if (buses > ProcessDataWithBuffers::kMaxMidiBuses)
    {
        AudioThreadReport::Instance().CountWith(AudioThreadReport::kTooManyMidiBuses, buses);
        buses = ProcessDataWithBuffers::kMaxMidiBuses;
    }
    r.midiOutputBuses.count = buses;
    r.audio.numFrames = static_cast<uint32_t>(std::max<int32>(data.numSamples, 0));

    Processor::TransportInfo& t = info.mVersion >= 3 ? r.transportV3.transport : r.transport;
    if (const Vst::ProcessContext* ctx = data.processContext)
    {
        if (ctx->sampleRate > 0.0 && std::isfinite(ctx->sampleRate))
            t.sampleRate = static_cast<float>(ctx->sampleRate);
        const bool tempoValid = (ctx->state & Vst::ProcessContext::kTempoValid) != 0 && std::isfinite(ctx->tempo) &&
                                ctx->tempo > 0.0;
        t.tempo = tempoValid ? static_cast<float>(ctx->tempo) : 120.0f;
        t.playing = (ctx->state & Vst::ProcessContext::kPlaying) != 0 ? 1 : 0;
        if (info.mVersion >= 3)
        {
            const bool musicValid = (ctx->state & Vst::ProcessContext::kProjectTimeMusicValid) != 0 &&
                                    std::isfinite(ctx->projectTimeMusic);
            float position = musicValid ? static_cast<float>(ctx->projectTimeMusic) : 0.0f;
            if (t.playing != 0 && !(tempoValid && musicValid) && t.sampleRate > 0.0f)
                position = 0.016666668f / t.sampleRate *
                           (static_cast<float>(ctx->projectTimeSamples) * t.tempo);
            r.transportV3.songPosition = position;
        }
    }
    t.offline = data.processMode == Vst::kOffline ? 1u : 0u;
    if (info.mVersion >= 3)
        r.transport = r.transportV3.transport;

    // The MIDI gate of the run: 0 lets every event through; 1 holds the
    // first note-on back (and everything after it) for the incoming
    // processor; 2 holds everything back.
    const uint32_t slot = static_cast<uint32_t>(run.slot);
    const int32_t slotState = state.mSlotState[slot];
    int32_t code = 0;
    if (state.mTransitionKind != 0 && run.outgoing && !(slotState == 1 && !AllSlotsReady(state)))
    {
        if (state.mTransitionKind == 1)
            code = AllSlotsReady(state) ? (state.mFadeMode[0] == 0 && state.mFadeMode[slot] == 0 ? 1 : 2) : 0;
        else
            code = slotState == 1 ? 1 : 3;
    }

    if (run.outgoing && slotState == 2)
    {
        // Both run: the outgoing processor gets audio, and no new events or
        // parameters (its note-offs are routed to it below).
        r.midiInput.count = 0;
        r.midiOutput.count = 0;
        r.parameterInput.count = 0;
        r.parameterOutput.count = 0;
        r.dataInput.count = 0;
        r.dataOutput.count = 0;
        mData.SetUpAudio(data, run.record, run.handler);
        run.record.ResetMidiOutputBuses();
        run.prepared = true;
        r.midiInput.count = 0;
        r.midiOutput.count = 0;
    }
    else
    {
        // The values the controller queues belong to the slot's current
        // processor: the outgoing one keeps its preset's.
        run.prepared = mData.SetUpKorvaneProcessData(data, run.record, slot, run.handler, !run.outgoing);
    }
    // The parts write their own buffers, and so does slot 0's outgoing
    // processor while both of slot 0's run.
    if (k == 1 || k == 2 || (k == kOutgoingMainRun && state.mSlotState[0] == 2))
    {
        for (uint32_t c = 0; c < 2; ++c)
            run.outputs[c] = mPartBuffers[k - 1][c].data();
        r.audio.outputs = run.outputs.data();
        r.audio.numOutputs = k == kOutgoingMainRun
                                 ? std::min<uint32_t>(std::max<uint32_t>(r.audio.numOutputs, 1), 2)
                                 : static_cast<uint32_t>(std::clamp(info.mOutputNumber, 1, 2));
    }
    if (slot == 0 && mManager.GetSlotCount() > 1)
        RouteSlotInputs(k, state);
    return code;
}

void ProcessorsMixer::RouteEvents(SlotRun& run, int32_t code, Vst::ProcessData& data, SlotTransitionState& state)
{
    const uint32_t slot = static_cast<uint32_t>(run.slot);
    const int32_t c0 = code;
    const bool crossfading = run.outgoing && state.mSlotState[slot] == 2;
    auto release = [&state](const KorvaneMIDIPacket& p) {
        const size_t note = p.data1 & 0x7F;
        if (state.mHeldNotes.test(note))
        {
            state.mHeldNotes.reset(note);
            --state.mHeldNoteCount;
        }
    };
    auto isNoteOff = [](const KorvaneMIDIPacket& p) {
        const int kind = p.status & 0xF0;
        return kind == 0x80 || (kind == 0x90 && (p.data2 & 0x7F) == 0);
    };
    if (crossfading)
    {
        // Slot 0's outgoing processor ends the notes it holds: it gets every
        // note-off that reached the current processor. An outgoing part gets
        // no events.
        Processor::ProcessMidiInput& to = run.record.midiInput;
        const Processor::ProcessMidiInput& from = mRun.record.midiInput;
        to.count = 0;
        if (mRun.active && slot == 0)
            for (uint32_t i = 0; i < from.count && to.count < ProcessDataWithBuffers::kMaxMidiEvents; ++i)
                if (isNoteOff(from.events[i]))
                {
                    to.events[to.count++] = from.events[i];
                    release(from.events[i]);
                }
    }
    else
    {
        mData.SetUpMidi(data, run.record, slot, run.handler, code);
        // A note the outgoing processor releases before the crossfade no
        // longer holds it open.
        if (run.outgoing)
            for (uint32_t i = 0; i < run.record.midiInput.count; ++i)
                if (isNoteOff(run.record.midiInput.events[i]))
                    release(run.record.midiInput.events[i]);
    }
    if (c0 == 1 && code == 2)
    {
        // The first note is held back for the incoming processor.
        if (state.mTransitionKind == 1)
        {
            if (crossfading || slot == 0 || state.mSlotState[slot] != 0)
                StartFastFade(state, state.mSlotState[0] != 0 ? 0 : slot);
        }
        else if (state.mTransitionKind == 2)
        {
            state.mPromote = true;
        }
    }
    else if (state.mTransitionKind == 2 && (c0 == 3 || c0 == 4))
    {
        const bool sounding = crossfading ? state.mHeldNoteCount > 0 : mData.GetHeldNoteCount(slot) > 0;
        // While slot 0 crossfades, its fade is the one that counts.
        if (!sounding && !(slot != 0 && state.mSlotState[0] == 2))
        {
            // The old sound holds no note any more: it fades out slowly.
            state.mTrigger = 0;
            if (state.mFadeMode[slot] == 0)
            {
                state.mGain[slot] = 1.0f;
                state.mFadeMode[slot] = 2;
            }
        }
    }
}

bool ProcessorsMixer::RunProcessor(SlotRun& run, int64_t* micros)
{
    const size_t column = (run.outgoing ? kPerfOutgoingSlot0 : kPerfSlot0) + static_cast<size_t>(run.slot);
    mPerf->Start(column);
    bool produced = false;
    try
    {
        produced = run.handler->Process(run.record);
    }
    catch (...)
    {
        AudioThreadReport::Instance().Count(AudioThreadReport::kEngineException);
        produced = false;
    }
    const int64_t elapsed = mPerf->Stop(column);
    const uint32_t calls = run.handler->GetRebufferizer().GetBlocksRun();
    const int64_t block = std::max<int64_t>(run.handler->GetInfo().mBlockSize, 1);
    run.cost = calls != 0 ? elapsed / (block * calls) : 0;
    if (micros != nullptr)
        *micros = elapsed / 1000;
    return produced;
}

void ProcessorsMixer::FinishRun(SlotRun& run, Vst::ProcessData& data, const SlotTransitionState& state)
{
    if (run.handler == nullptr)
        return;
    const uint32_t slot = static_cast<uint32_t>(run.slot);
    mData.TearDownKorvaneProcessData(run.record, data, slot, run.handler, !run.outgoing);
    // A transition fades its outgoing processor; a slot that is in none
    // follows its own fade (a preset loaded on the fade road).
    if (run.outgoing ? state.mTransitionKind == 0 : state.mSlotState[slot] != 0)
        return;
    const int32_t mode = state.mFadeMode[slot];
    if (mode == 0 || run.record.audio.outputs == nullptr)
        return;
    const int32_t frames = data.numSamples;
    const float step = mode == 1 ? state.mFastFadeStep : state.mSlowFadeStep;
    const float gain = state.mGain[slot];
    for (uint32_t c = 0; c < run.record.audio.numOutputs; ++c)
    {
        float* channel = run.record.audio.outputs[c];
        if (channel == nullptr)
            continue;
        if (gain <= 0.0f)
        {
            std::fill(channel, channel + frames, 0.0f);
            continue;
        }
        for (int32_t i = 0; i < frames; ++i)
            channel[i] *= std::clamp(gain - static_cast<float>(i) * step, 0.0f, 1.0f);
    }
}

void ProcessorsMixer::FlushParameterChanges(Vst::IParameterChanges* changes)
{
    for (uint32_t slot = 0; slot < mManager.GetSlotCount(); ++slot)
    {
        if (!mManager.TryLockSlotForAudio(slot))
            continue;
        // The list may have shrunk before the lock was taken.
        if (slot >= mManager.GetSlotCount())
            AudioThreadReport::Instance().Count(AudioThreadReport::kInvalidProcessorSlot);
        else if (ProcessorHandler* handler = mManager.GetCurrentHandler(slot);
                 handler != nullptr && handler->IsInitialised())
            PushParamsOnly(changes, slot, handler);
        mManager.UnlockSlotForAudio(slot);
    }
}

int32_t ProcessorsMixer::PushParamsOnly(Vst::IParameterChanges* changes, uint32_t slot, ProcessorHandler* handler)
{
    if (handler == nullptr)
        return 0;
    ProcessDataWithBuffers& r = slot == 0 ? mRun.record : mScratch;
    r.midiInput.count = 0;
    r.parameterInput.count = 0;
    r.dataInput.count = 0;
    r.parameterOutput.count = 0;
    r.dataOutput.count = 0;
    mData.SetUpParams(changes, r, slot, handler);
    int32_t result = 0;
    for (uint32_t i = 0; i < r.parameterInput.count; ++i)
    {
        const ParameterPacket& p = r.parameterInput.packets[i];
        // True when the packet's parameter triggers a transition.
        if (handler->SendParameterPacket(p))
            result = 1;
    }
    r.parameterInput.count = 0;
    for (uint32_t i = 0; i < r.dataInput.count; ++i)
    {
        const DataPacket& p = r.dataInput.packets[i];
        uint32_t size = static_cast<uint32_t>(p.size);
        if (p.id >= 0)
            handler->SetParameterData(static_cast<uint32_t>(p.id), p.data, &size);
    }
    // The blocks go back to the message thread to be freed.
    Vst::ProcessData none{};
    r.parameterOutput.count = 0;
    mData.TearDownKorvaneProcessData(r, none, slot, handler, false);
    return result;
}

} // namespace Korvane::WrapperLib
