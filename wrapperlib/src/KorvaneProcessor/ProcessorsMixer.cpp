#include "wrapperlib/KorvaneProcessor/ProcessorsMixer.h"

#include <algorithm>
#include <cmath>

#include "wrapperlib/KorvaneProcessor/AudioThreadReport.h"
#include "wrapperlib/KorvaneProcessor/ProcessDataManager.h"
#include "wrapperlib/KorvaneProcessor/ProcessorHandler.h"
#include "wrapperlib/KorvaneProcessor/ProcessorsManager.h"
#include "basictools/Log.h"
#include "basictools/PerfLogger.h"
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

} // namespace

ProcessorsMixer::ProcessorsMixer(ProcessorsManager& manager, ProcessDataManager& data)
    : mManager(manager), mData(data),
      mPerf(PerfLogger::CreateMeasures({"process", "slot0", "slot1", "slot2", "slot0'", "slot1'", "slot2'",
                                        "audio wait", "callback", "slot1 wait", "slot2 wait", "slot1 sleep",
                                        "slot2 sleep"}))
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
    // One feedback stream for each feedback output the engine declares, made
    // here, off the audio thread (the caller holds the slot against it).
    for (uint32_t slot = 0; slot < mManager.GetSlotCount(); ++slot)
        if (ProcessorHandler* handler = mManager.GetCurrentHandler(slot))
            mData.ResizeFeedbackStreams(slot, static_cast<uint32_t>(handler->GetFeedbackBuffers().size()),
                                        sampleRate);
    mServicePeriod = static_cast<int32_t>(sampleRate * 0.030000001f);
    mServiceCounter = 0;
}

void ProcessorsMixer::SetActive(bool active)
{
    // After an activation an offline block starts a render again.
    mOffline = false;
    if (!active && mActive)
    {
        mRun.active = false;
        mRun.record.audio.numFrames = 0;
        mPerf->Stop(kPerfCallback);
    }
    mActive = active;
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
    // Slot 0 is ready only once this block reaches its engine (below).
    state.mReady[0] = false;
    state.mLoading[0] = false;
    if (n > kMaxFrames)
    {
        AudioThreadReport::Instance().Count(AudioThreadReport::kBlockTooLong);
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
    const bool ok = RunMainSlot(data, state);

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
        measure.sampleCount = static_cast<uint16_t>(std::clamp(n, 0, 65535));
        measure.secondCount = static_cast<uint16_t>(std::clamp(data.numInputs, 0, 65535));
        measure.sampleRate = mSampleRate;
        if (!mStatisticsSink->PushAudioMeasure(measure))
            AudioThreadReport::Instance().Count(AudioThreadReport::kStatisticsQueueFull);
    }
    return ok;
}

bool ProcessorsMixer::RunMainSlot(Vst::ProcessData& data, SlotTransitionState& state)
{
    SlotRun& run = mRun;
    run.active = false;
    // A slot the controller holds, or one without an engine, stays not ready.
    if (mManager.GetSlotCount() == 0 || !mManager.TryLockSlotForAudio(0))
        return false;
    ProcessorHandler* handler = mManager.GetCurrentHandler(0);
    if (handler == nullptr || !handler->IsInitialised())
    {
        mManager.UnlockSlotForAudio(0);
        return false;
    }
    state.mReady[0] = true;
    // In the first stage of an engine swap the new engine may still load in
    // the background (samples, wavetables); with the engine cache's wait
    // setting the swap is not ready until that load is over. The engine is
    // asked only during a swap.
    if (state.mArmed[0] == 1)
    {
        int64_t finishedMs = -1;
        const bool busy = handler->UpdateAsyncLoadState(finishedMs);
        if (finishedMs >= 0)
            mFinishedAsyncLoadMs.store(finishedMs, std::memory_order_relaxed);
        state.mLoading[0] = busy;
        state.mReady[0] = !(state.mWaitForAsyncLoad && busy);
    }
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
    run.handler = handler;
    run.slot = 0;
    run.active = true;
    PrepareRun(run, data);

    bool produced = false;
    if (mData.SetUpKorvaneProcessData(data, run.record, 0, handler, true))
    {
        int32_t gate = 0;
        mData.SetUpMidi(data, run.record, 0, handler, gate);
        const size_t column = kPerfSlot0 + static_cast<size_t>(run.slot);
        mPerf->Start(column);
        try
        {
            produced = handler->Process(run.record);
        }
        catch (...)
        {
            AudioThreadReport::Instance().Count(AudioThreadReport::kEngineException);
            produced = false;
        }
        const int64_t elapsed = mPerf->Stop(column);
        const uint32_t calls = handler->GetRebufferizer().GetBlocksRun();
        const int64_t block = std::max<int64_t>(handler->GetInfo().mBlockSize, 1);
        run.cost = calls != 0 ? elapsed / (block * calls) : 0;
        mData.TearDownKorvaneProcessData(run.record, data, 0, handler, true);
        if (produced)
            ApplyFade(run, state, data.numSamples);
    }

    if (mServiceDue[0] && mManager.ReadEngineListenerValues(0))
        mServiceDue[0] = false;
    mManager.UnlockSlotForAudio(0);
    return produced;
}

bool ProcessorsMixer::AllSlotsReady(const SlotTransitionState& state) const
{
    if (state.mTransitionMode == 0)
        return true;
    return std::all_of(state.mReady.begin(), state.mReady.end(), [](bool ready) { return ready; });
}

void ProcessorsMixer::PrepareRun(SlotRun& run, Vst::ProcessData& data)
{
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
}

void ProcessorsMixer::ApplyFade(SlotRun& run, const SlotTransitionState& state, int32_t frames)
{
    // Without a transition every run follows its slot's fade.
    const uint32_t slot = static_cast<uint32_t>(run.slot);
    const int32_t mode = state.mFadeMode[slot];
    if (mode == 0 || run.record.audio.outputs == nullptr)
        return;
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
