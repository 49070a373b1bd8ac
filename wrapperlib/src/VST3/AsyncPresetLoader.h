#pragma once
// The controller's preset loader: requests from the browser are queued (10
// pending at most) and loaded on a worker thread of the loader, newer
// requests superseding older ones; the part of a load that must run on the
// message thread is posted there by the preset manager. Synchronous requests
// (set 0) cancel what is queued and load on the caller's thread.
#include <atomic>
#include <cstdint>

#include "jucekorvanelib/Preset/PresetLoader.h"
#include "wrapperlib/VST3/PresetRequestRing.h"
#include "basictools/WorkerThread.h"

namespace Korvane::WrapperLib {

class BaseController;

class AsyncPresetLoader : public JuceKorvaneLib::PresetLoader, private WorkerThread
{
public:
    AsyncPresetLoader(JuceKorvaneLib::IPresetManager* manager, BaseController* controller);
    ~AsyncPresetLoader() override;

    void RequestLoad(const JuceKorvaneLib::PresetLoadRequest& request) override;
    int32_t RunLoadStep1(JuceKorvaneLib::PresetData& preset, const JuceKorvaneLib::PresetLoadRequest& request,
                         JuceKorvaneLib::IPresetParamWrapper* wrapper) override;
    void StopWorker() override;
    bool IsLoading() const override { return mLoading.load(); }

    bool IsCancelled() const { return mCancel.load(); }
    void Cancel() { mCancel.exchange(true); }
    const PresetRequestRing& GetRing() const { return mRing; }
    // True on the loader's worker thread while it processes.
    static bool IsWorkerThread();
    // The slot set that the worker fills with the request it loads (0 or 1).
    int32_t GetFillingSet() const { return mFillingSet.load(); }

protected:
    void Execute() override;

private:
    // A newer pending request makes this one pointless.
    bool Superseded(const JuceKorvaneLib::PresetLoadRequest& request) const;
    void ReportResult(int32_t code);

    BaseController* mController;
    PresetRequestRing mRing;
    std::atomic<bool> mLoading{false};
    std::atomic<bool> mCancel{false};
    std::atomic<bool> mStopped{false};
    std::atomic<bool> mRunning{false};
    std::atomic<int32_t> mFillingSet{0};
};

} // namespace Korvane::WrapperLib
