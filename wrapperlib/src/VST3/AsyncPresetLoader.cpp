/*
 * Loads presets on two roads: a request for set 0 runs on the caller's thread, one for another set
 * goes through a ring to a worker thread. Before loading, the direct road cancels the worker and
 * waits until it confirms, so the two do not load side by side. The atomic flags for stop, cancel
 * and running carry this exchange, and long steps check them again before they go on.
 */
#include "wrapperlib/VST3/AsyncPresetLoader.h"

#include <chrono>
#include <string>
#include <thread>

#include <juce_events/juce_events.h>

#include "wrapperlib/Params/ISlot.h"
#include "jucekorvanelib/Preset/IPresetParamWrapper.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "wrapperlib/KorvaneProcessor/ProcessorsManager.h"
#include "jucekorvanelib/debug/ScopedTimer.h"
#include "wrapperlib/VST3/BaseController.h"
#include "jucekorvanelib/Preset/SlotParamNames.h"
#include "basictools/Log.h"
#include "basictools/Timing.h"

namespace Korvane::WrapperLib {

using JuceKorvaneLib::PresetData;
using JuceKorvaneLib::PresetLoadRequest;

namespace {
// Set only while Execute runs, so IsWorkerThread is false even on the worker's own thread between
// two wake-ups.
thread_local bool tWorkerMark = false;
}

bool AsyncPresetLoader::IsWorkerThread()
{
    return tWorkerMark;
}

AsyncPresetLoader::AsyncPresetLoader(JuceKorvaneLib::IPresetManager* manager, BaseController* controller)
    : PresetLoader(manager), WorkerThread("AsyncPresetLoader"), mController(controller)
{
    Start();
    mRunning.exchange(true);
}

AsyncPresetLoader::~AsyncPresetLoader()
{
    StopWorker();
}

void AsyncPresetLoader::StopWorker()
{
    // Raised before Stop, so that an Execute in the middle of a batch leaves its loops. Clearing
    // mRunning afterwards also releases a RequestLoad that is still waiting.
    mStopped.exchange(true);
    Stop();
    mRunning.exchange(false);
}

void AsyncPresetLoader::RequestLoad(const PresetLoadRequest& request)
{
    if (request.setIndex != 0)
    {
        if (mRing.Push(request))
            Wake();
        return;
    }
    if (mRunning.load())
    {
        // The worker clears the flag at the end of Execute, which is the sign to go on. The
        // wake-up is needed because an idle worker would not run Execute, and the loop would keep
        // waiting.
        mCancel.exchange(true);
        Wake();
        while (mRunning.load() && mCancel.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    PresetData preset;
    if (InitPresetToLoad(request, preset, true) == kLoadReady)
        LoadFromRequest(GetCurrentRequest(), preset);
}

void AsyncPresetLoader::Execute()
{
    tWorkerMark = true;
    // Makes this thread count as the loader for SlotSets, so the choice of the current set can
    // differ here from other threads.
    SlotSets::ScopedLoaderThread loaderThread;
    while (!mStopped.load() && !mCancel.load())
    {
        if (mRing.IsEmpty())
            break;
        const PresetRequestRing::Batch batch = mRing.TakeBatch();
        for (const auto& entry : batch)
        {
            if (mStopped.load() || mCancel.load())
                break;
            if (!entry)
                continue;
            mLoading.exchange(true);
            mFillingSet.store(entry->setIndex == 1 ? 1 : 0);
            // Caught per entry: a failed preset is logged, mLoading is still reset, and the rest
            // of the batch goes on.
            try
            {
                PresetData preset;
                int32_t code = InitPresetToLoad(*entry, preset, false);
                if (code == kLoadReady && !LoadFromRequest(*entry, preset))
                    code = kLoadUnreadable;
                ReportResult(code);
            }
            catch (const std::exception& e)
            {
                CLog::Log("preset", kLogError, "preset load failed: ", e.what());
            }
            mLoading.exchange(false);
        }
    }
    if (mCancel.load())
    {
        // The ring is emptied before the flag drops, because the waiting RequestLoad goes on as
        // soon as it sees false. A worker woken while idle skips the loop and comes straight here.
        mRing.Clear();
        mCancel.exchange(false);
    }
    tWorkerMark = false;
}

void AsyncPresetLoader::ReportResult(int32_t code)
{
    JuceKorvaneLib::IPresetManager* manager = mManager;
    // Captures the manager and not `this`, since the posted call may run after the loader is gone.
    auto report = [manager, code] {
        if (JuceKorvaneLib::PresetBrowserController* browser = manager->FindPresetBrowserController())
            if (JuceKorvaneLib::IPresetLoadResultView* toolbar = browser->GetPresetToolbar())
                toolbar->ShowPresetLoadResult(code);
    };
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    // Without a message manager, or already on its thread, the report runs at once.
    if (mm != nullptr && !mm->isThisTheMessageThread())
        juce::MessageManager::callAsync(report);
    else
        report();
}

bool AsyncPresetLoader::Superseded(const PresetLoadRequest& request) const
{
    const auto oldest = mRing.PeekOldest();
    // Slot 0 covers the whole preset. While slot 2 loads, a waiting request for slot 0 or 2
    // overtakes it, one for slot 1 does not. Only the oldest request is looked at.
    return oldest && (oldest->slot == 0 || oldest->slot == request.slot);
}

int32_t AsyncPresetLoader::RunLoadStep1(PresetData& preset, const PresetLoadRequest& request,
                                        JuceKorvaneLib::IPresetParamWrapper* wrapper)
{
    if (mController == nullptr || wrapper == nullptr || mStopped.load() || mCancel.load() || Superseded(request))
        return kLoadUnreadable;
    const std::string timerName =
        "Load '" + preset.mId.mName + "' Step 1 " + (request.setIndex != 0 ? "Async" : "Sync");
    JuceKorvaneLib::Performance::ScopedTimer timing(timerName.c_str(), mController->GetPerformanceManager(),
                                                    kLogNotice);
    // A multi preset gives the slots of its parts their instruments first
    // (and, on the swap road, the main slot the product's own).
    if (JuceKorvaneLib::IsHostProduct(preset.mId.mInstrumentId))
    {
        const bool cacheMode = mController->HasEngineCache() && mController->IsEngineSwapEnabled();
        bool cancel = false;
        // The parts' slots: this instrument has none, so their instruments
        // are refused; the parts' values still load into the preset's part
        // records, as they always have, rather than the load being dropped.
        if (request.slot != 0)
        {
            mController->SetSlotInstrument(static_cast<uint32_t>(request.slot),
                                           preset.GetSlotInstrumentId(static_cast<unsigned>(request.slot)));
        }
        else
        {
            if (cacheMode && !mController->SetSlotInstrument(0, ProcessorsManager::kInstrumentId))
                cancel = true;
            // At most two parts: children 0 and 1 go to slots 1 and 2. Starting at 1 keeps `i - 1`
            // from wrapping around.
            for (uint32_t i = 1; i - 1 < preset.mChildren.size() && i <= 2; ++i)
                mController->SetSlotInstrument(i, preset.mChildren[i - 1].mInstrumentId);
        }
        if (cancel)
            mCancel.exchange(true);
        if (mStopped.load() || mCancel.load() || Superseded(request))
            return kLoadUnreadable;
    }
    const bool ok = LoadPreset(preset, request.slot, *wrapper, mManager->IsControllerFlagA(), request.setIndex);
    // Checked again because a stop, a cancel or a newer request can arrive during the load; its
    // result then no longer counts, even if it succeeded.
    if (mStopped.load() || mCancel.load() || Superseded(request))
        return kLoadUnreadable;
    return ok ? kLoadReady : kLoadFileMissing;
}

} // namespace Korvane::WrapperLib
