#pragma once
// The hardware-link layer of the plug-in controller, between the multi-slot
// controller and the product controller: one link per plug-in instance, its
// control parameters ("Instance State", "Sync Instance", "FW Update State",
// "SyncAttemptInProgress", "Sync Mode"), the settle and unsync timers, and
// the road of parameter changes to and from the unit.
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "HwLink.h"
#include "fwupdate/FirmwareUpdateController.h"
#include "wrapperlib/Params/IParamListener.h"
#include "wrapperlib/VST3/MultiSlotController.h"

namespace Korvane::HwVstTools {

// It hears its firmware update controller: "FW Update State" mirrors the
// update controller's mode, and while this instance updates, the other
// instances are locked.
class HwVstController : public WrapperLib::MultiSlotController,
                        public HwLink,
                        public Brindle::UpdateStateListener,
                        public juce::MultiTimer
{
public:
    static constexpr int kSettleTimer = 0;
    static constexpr int kUnsyncTimer = 1;
    static constexpr int kSettleIntervalMs = 500;
    static constexpr int kUnsyncIntervalMs = 10;
    static constexpr const char* kStandaloneHostName = "Standalone Korvane";

    explicit HwVstController(std::vector<ModelRecord> models = {});
    ~HwVstController() override;

    tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    tresult PLUGIN_API terminate() override;
    // The link follows a restored state (pushes it to a linked unit, asks
    // for a connection when the project was saved synchronised) once the
    // state is in place.
    tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    void HostStateApplied(uint64_t count) override;
    bool SetParamValue(int32_t source, uint32_t id, WrapperLib::ParamValue& value) override;
    void timerCallback(int timerId) override;
    void OnUpdateStateChanged(const Brindle::UpdateState& state) override;
    using HwLink::OnUpdateStateChanged;

    // Fills fwToSwParamIds and swToFwParamIds; called by initialize.
    virtual void InitSwFwParamIds() = 0;

    float GetFloatParamValue(uint32_t id) override { return BaseController::GetFloatParamValue(id); }
    void RunOnMessageThreadAndWait(const std::function<void()>& function) override;

    int32_t GetControlParamId(int index) const { return mControlIds[static_cast<size_t>(index)]; }
    // Index of a list value written as index / (count - 1).
    int32_t DecodeListIndex(uint32_t id, float value) const;

    // The instance's firmware update controller (from construction to terminate).
    Brindle::FirmwareUpdateController* GetFirmwareUpdateController() const override { return mUpdateController.get(); }
    std::optional<int32_t> RunFileUpdate(const std::string& path) override;

protected:
    ParamRange GetParamRange(uint32_t localId) override;
    std::string GetParamName(uint32_t localId) override;
    void ApplyParamFromHardware(int32_t source, uint32_t localId, const HwParamValue& value) override;
    void PostToMessageThread(std::function<void()> function) override;
    void WriteInstanceStateParam(int32_t state) override;
    void WriteSyncAttemptParam(int32_t index) override;
    void StartSettleTimer() override;
    void StartUnsyncTimer() override;
    bool IsUnsyncTimerRunning() const override;
    bool IsTerminating() const override { return mTerminating.load(); }
    bool IsStandaloneHost() const override { return GetHostName() == kStandaloneHostName; }
    void ReleaseBinding() override;
    void RequestFirstConnection() override;
    // Whether the instance has a sound of its own to keep at its first
    // synchronisation: a preset loaded since initialise, one being loaded, or
    // a host state restored (a reopened project).
    bool HasLoadedPreset() const override;
    // The link's MIDI forwarding: the notes the host plays reach the current
    // MIDI controller while the unit is synchronised.
    void SetMidiForwarding(bool on) override { SetMidiOutputHardwareLinked(on); }

    void FollowRestoredState();
    // Follows the state waiting for it when it is among the `applied` first.
    void FollowAppliedState(uint64_t applied);
    // A unit is linked or known to the instances' manager.
    bool UnitAround();
    void WriteListParam(int32_t id, int32_t index);
    void WriteFloatParam(int32_t id, float value);
    std::unique_ptr<WrapperLib::RemoteController> CreateRemoteController() override;
    void OnControlParamChanged(uint32_t id, const WrapperLib::ParamValue& value, int32_t source);
    // Waits for a release of the link (or other work of the link) running in
    // the background and keeps later ones from starting; called first by
    // the destructors.
    void EndBackgroundUnsync();
    void RunOffMessageThread(std::function<void()> job) override;

private:
    // Runs the job on a thread of its own, unless the link is ending.
    void LaunchBackground(std::function<void()> job);
    // The update controller, for the manager's connection manager.
    void CreateUpdateController();
    void DropUpdateController();

private:
    // The host state (by its count) that the link follows once it is applied.
    std::atomic<uint64_t> mFollowUpTo{0};
    std::atomic<bool> mHostStateRestored{false};
    enum ControlParam
    {
        kInstanceState = 0,
        kSyncInstance,
        kSyncAttemptInProgress,
        kFwUpdateState,
        kSyncMode,
        kControlCount
    };
    class ControlListener : public WrapperLib::IParamListener
    {
    public:
        explicit ControlListener(HwVstController& owner) : mOwner(owner) {}
        // Leaves the notifiers while this part still stands.
        ~ControlListener() override { StopListening(); }
        void ParamChangedNotification(uint32_t id, const WrapperLib::ParamValue& value, int32_t source) override
        {
            mOwner.OnControlParamChanged(id, value, source);
        }

    private:
        HwVstController& mOwner;
    };

    // The control parameters' ids; internal parameters carry the top bit, so
    // a found id may read negative here: only -1 means "not found".
    static constexpr int32_t kNoControlId = -1;
    std::array<int32_t, kControlCount> mControlIds{kNoControlId, kNoControlId, kNoControlId, kNoControlId, kNoControlId};
    ControlListener mControlListener{*this};

    std::unique_ptr<Brindle::FirmwareUpdateController> mUpdateController;
    // The manager whose connection manager the update controller hears.
    uint64_t mUpdateControllerManager = 0;
    // Cleared first in the destructor: posted calls check it before touching us.
    std::shared_ptr<std::atomic<bool>> mAlive = std::make_shared<std::atomic<bool>>(true);
    // The background releases of the link (unsync timer): counted, so that
    // destruction waits for a running one instead of racing it.
    struct BackgroundUnsync
    {
        std::mutex mutex;
        std::condition_variable done;
        int running = 0;
        bool closed = false;
    };
    std::shared_ptr<BackgroundUnsync> mBackgroundUnsync = std::make_shared<BackgroundUnsync>();
};

} // namespace Korvane::HwVstTools
