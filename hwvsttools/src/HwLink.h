#pragma once
// The hardware link of one plug-in instance, without the plug-in frame: the
// instance state, synchronisation with a unit (transport, protocol stack,
// authentication, ping, version check), keepalive, the two parameter
// threads and their queues, and the release of the link. The controller
// derives from it and supplies the plug-in side (parameters, message thread,
// timers, product hooks).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CommandExecutor.h"
#include "FwParamTable.h"
#include "IPresetHwVstConverter.h"
#include "ParamConverter.h"
#include "ParamQueue.h"
#include "PinPrompt.h"
#include "ResourceTransferer.h"
#include "SyncNames.h"
#include "cobwire/Semaphore.h"
#include "korvaneusblib/connection/ConnectionManager.h"

namespace Korvane::Brindle {
class IUpdateController;
class FirmwareUpdateController;
} // namespace Korvane::Brindle

namespace Korvane::HwVstTools {

// Per-model settings of the product: keepalive and parameter sync on or
// off, network discovery.
struct ModelRecord
{
    uint16_t productId = 0;
    uint8_t keepalive = 0;
    uint8_t paramSync = 0;
    uint16_t networkDiscovery = 0;
};

enum SyncStatus : int32_t
{
    kSyncSuccess = 0,
    kSyncUpdateInProgress = 1,
    kSyncPreviousConnectionNotClosed = 2,
    kSyncInvalidConnection = 3,
    kSyncOpenFailed = 4,
    kSyncDeviceInBootloader = 5,
    kSyncTransfererFailed = 6,
    kSyncPinFailed = 7,
    kSyncAuthenticationFailed = 8,
    kSyncRemoteUnreachable = 9,
    kSyncVersionIncompatible = 10,
    kSyncConnectionExpired = 11,
    kSyncSpecificActionFailed = 12,
    kSyncFailed = 13,
};
std::string SyncStatusText(int32_t status);

// Parameter change sources.
enum ParamSource : int32_t
{
    kSourceHostAutomation = 0,
    kSourceHostState = 1,
    kSourceInternal = 2,
    kSourceInternalAudioEngine = 3,
    kSourcePresetLoading = 4,
    kSourceMidiCC = 5,
    kSourceHardwareValue = 6,
    kSourceSlavedParam = 7,
    kSourceUpdateAndNotify = 8,
    kSourceMappableDontForward = 9,
    kSourceHardwareNotification = 10,
    kSourceFirstAvailable = 11,
    kSourceMidiRpn = 12,
    kSourcePredefinedCount = 13,
};

// A plug-in parameter value on the link: a normalised float or bytes.
struct HwParamValue
{
    bool isData = false;
    float number = 0.f;
    std::string data;
};

class IStateListener
{
public:
    virtual ~IStateListener() = default;
    virtual void OnStateChanged(int32_t instanceState) = 0;
};

using ConnectionTable = std::map<Pansync::ConnectionId, std::shared_ptr<Pansync::Connection>,
                                 bool (*)(const Pansync::ConnectionId&, const Pansync::ConnectionId&)>;
bool ConnectionIdLess(const Pansync::ConnectionId& a, const Pansync::ConnectionId& b);
// Reads and writes a connection's state atomically; a gone connection reads 4.
int32_t LoadConnectionState(const std::weak_ptr<Pansync::Connection>& connection);
void StoreConnectionState(const std::shared_ptr<Pansync::Connection>& connection, int32_t state);

class HwLink : public ResourceTransferer::IResourceXferListener,
               public ITransfererOwner,
               public ICommandDispatcher,
               public ICommandExecutor
{
public:
    static constexpr const char* kInterfaceVersion = SyncNames::kInterfaceVersion;
    static constexpr uint32_t kPinWaitLimitMs = 120000;
    static constexpr int kPingAttempts = 99;
    // Values of a send request the transport did not take go out with the
    // next change, or after this wait when nothing else changes.
    static constexpr uint32_t kUnsentRetryMs = 10;

    explicit HwLink(std::vector<ModelRecord> models);
    // The derived class calls ShutdownLink() in its own destructor.
    ~HwLink() override;

    // --- synchronisation ---
    bool OnSync(std::weak_ptr<Pansync::Connection> connection);
    int32_t Synchronize(std::weak_ptr<Pansync::Connection> connection);
    virtual bool Ping();
    void SetRemoteAppRunning(bool running);
    bool IsRemoteAppRunning() const { return mRemoteAppRunning.load(); }
    bool IsSyncAttemptBusy() const { return mSyncAttemptBusy.load(); }
    void CheckRemoteVersion();
    int32_t GetVersionStatus() const { return mVersionStatus.load(); }
    void StopParamIO();
    void StopTransferer();
    // Keeps the unit as the current one and hands it to the update
    // controller (its versions are read again and its view cleared).
    void SetCurrentConnection(const Pansync::ConnectionId& id);
    Pansync::ConnectionId GetCurrentConnectionId() const;
    // Asks the manager for the unit; once it is granted (synchronised and
    // bound), it is the current one.
    bool ConnectTo(const Pansync::ConnectionId& id);
    // The instance's firmware update controller (null: none).
    virtual Brindle::FirmwareUpdateController* GetFirmwareUpdateController() const { return nullptr; }
    Brindle::IUpdateController* GetUpdateController() const;
    // The update controller's mode: 0 no update, 1 this instance updates,
    // 2 another instance does (0 without an update controller).
    int32_t GetUpdateMode() const;
    // Runs a firmware update of the linked unit from a package file; the
    // result code, or none when the link has no update controller.
    virtual std::optional<int32_t> RunFileUpdate(const std::string&) { return std::nullopt; }
    // Follows the update controller's mode: an update of this instance
    // releases the link and keeps the other instances and their selectors
    // away from the unit until it ends.
    void OnUpdateStateChanged(int32_t mode);
    // Shows in the instance's device selector (when it has one) whether the
    // unit is being updated by some instance.
    virtual void MarkConnectionUpdating(const Pansync::ConnectionId&, bool) {}
    std::weak_ptr<Pansync::Connection> GetCurrentConnection() const;
    bool HasLinkThreads() const;

    // PIN entry of a network unit: the entered PIN ends the wait; a cancel
    // ends it with status 7.
    void SubmitPin(const std::string& pin);
    void CancelPin();
    // How the PIN prompt is made (none: RequestPin shows nothing).
    void SetPinPromptFactory(PinPromptFactory factory);
    // Takes an open PIN prompt away; the link calls it when the wait ends.
    void ClosePinPrompt();

    // --- instance state, release, keepalive ---
    void SetInstanceState(int32_t state, bool force);
    // Writes "Instance State" again from the instance state (a restored
    // value is what a project asked for, not what the link is).
    void MirrorInstanceState();
    int32_t GetInstanceState() const { return mInstanceState.load(); }
    virtual bool CanChangeInstanceState(int32_t state, bool force);
    virtual void OnInstanceStateChanged(int32_t state);
    void Unsynchronize();
    // Sets the current connection's state to 3 and starts the unsync timer
    // unless it already runs.
    void ReleaseLink();
    void Settle();
    void OnConnectionsChanged(const ConnectionTable& table);
    void StopKeepAlive();
    int32_t GetKeepAliveMissingCount() const { return mKeepAliveMissing.load(); }
    void AddStateListener(IStateListener* listener);
    // Once it returns, the listener is not called any more (a notification
    // in progress on another thread has ended).
    void RemoveStateListener(IStateListener* listener);
    int32_t GetSyncMode() const { return mSyncMode.load(); }
    void SetSyncMode(int32_t mode) { mSyncMode = mode; }
    int32_t GetSettleResult() const { return mSettleResult.load(); }
    virtual bool IsStandaloneHost() const { return false; }

    // --- parameters ---
    Cobwire::Result SendParam(uint32_t localId, const HwParamValue& value);
    Cobwire::Result RequestParam(uint32_t localId);
    void ParamReceived(uint32_t hardwareId, const Cobwire::DataValue& value) override;
    void OnConnectionStatus(bool connected) override;
    bool IsInputOverflowed() const { return mInputOverflow.load(); }
    bool IsOutputOverflowed() const { return mOutputOverflow.load(); }
    // How many passes the input thread has made (each takes at most one
    // value from the unit).
    uint64_t GetInputPasses() const { return mInputPasses.load(); }
    // How many parameter send requests failed.
    uint64_t GetRefusedParamRequests() const { return mRefusedParamRequests.load(); }
    // How many values wait in the output queue (a snapshot).
    size_t GetOutputValuesQueued() const { return mOutputQueue.read_available(); }
    // How many values from the unit entered the input queue.
    uint64_t GetInputValuesQueued() const { return mInputValuesQueued.load(); }
    // How many values from the unit wait in the input queue (a snapshot).
    size_t GetInputValuesWaiting() const { return mInputQueue.read_available(); }
    // Test hook: while held, both parameter threads leave queued values where
    // they are (they still end on a stop).
    void HoldParamInput(bool held);

    // Enters "[sync].VersionRequest" into the command table: the unit asks
    // for this side's interface version.
    void RegisterVersionCommand();

    // --- transfers ---
    Cobwire::Result DownloadFile(const std::string& remoteName, const std::string& localPath);
    Cobwire::Result UploadFile(const std::string& localPath, const std::string& remoteName);
    // Hardware presets by slot index (-1: the unit's edit buffer) through the
    // preset converter; false without a link or when the transfer fails.
    bool StorePreset(uint16_t index, const JuceKorvaneLib::PresetData& preset);
    bool RetrievePreset(int32_t index, JuceKorvaneLib::PresetData& preset);
    // The slot's metadata record alone (name, pack and the like).
    bool RetrievePresetMetadata(uint16_t index, JuceKorvaneLib::PresetData& preset);
    // The transferer of the synchronised link, held: it stays alive while the
    // caller holds it, even when the link is released meanwhile (its calls
    // then fail). Null without a synchronised link.
    std::shared_ptr<ResourceTransferer> HoldTransferer() const;
    // The product gives its converter; the link starts with one that changes nothing.
    void SetPresetConverter(std::unique_ptr<IPresetHwVstConverter> converter);
    IPresetHwVstConverter* GetPresetConverter() const { return mConverter.get(); }

    // --- product hooks (base behaviour) ---
    virtual int32_t ConvertLocalToRemoteId(uint32_t localId, uint32_t& remoteId);
    virtual int32_t ConvertRemoteToLocalId(uint32_t remoteId, uint32_t& localId);
    virtual int32_t GetNormalizationType(uint32_t) { return kOffset; }
    // Opens the PIN prompt (when a prompt factory is set) on the message
    // thread; its answer ends the wait as SubmitPin or CancelPin do.
    virtual void RequestPin();
    // After each attempt, on the message thread: a unit refused for its
    // version clears the firmware panel.
    virtual void OnSyncStatus(int32_t status);
    virtual void SpecificActionOnParamReceived(uint32_t, float, uint32_t, const Cobwire::DataValue&) {}
    virtual bool CheckRemoteProductVersion() { return true; }
    virtual bool ShouldSendParamToHardware(int32_t source, uint32_t, const HwParamValue&) { return source > 10; }
    virtual bool NeedToTransmitParamToProcessor(uint32_t) { return true; }
    virtual bool RunSpecificActionsOnSync() { return true; }
    // The plug-in's sound to the unit, and the unit's sound into the plug-in;
    // each product says how (the settle timer and state restores call them).
    virtual void PushStateToHardware() = 0;
    virtual void PullStateFromHardware() = 0;
    virtual int32_t GetPresetDataSize() { return 0; }
    virtual int32_t GetPresetMetadataSize() { return 0; }
    // A size constant of the product; nothing reads it.
    virtual int32_t GetProductSizeConstant() { return 0; }
    virtual int32_t GetChunksPerAck() { return 200; }
    float GetFloatParamValue(uint32_t id) override = 0;

    // --- ITransfererOwner ---
    const ICommandDispatcher& GetCommandDispatcher() const override { return *this; }
    SecurityResult CheckAuthentication(const std::string& userId) override;
    SecurityResult CheckAuthenticationWithPin(const std::string& userId, const std::string& pin) override;
    const Pansync::DeviceDescription& GetLinkDeviceDescription() const override;
    void OnParameterAnswer(uint32_t hardwareId, const Cobwire::DataValue& value) override;
    // The console that hears get answers (null: none); clearing it waits for
    // a delivery in progress.
    void SetRemoteConsole(ResourceTransferer::IResourceXferListener* console);

    // The text that names this installation to a network unit: a random
    // identifier kept in the data folder (never the machine's or user's name).
    std::string GetHostIdentity();
    // Where the link keeps its files: the product's data folder.
    void SetDataFolder(const std::string& folder) { mDataFolder = folder; }
    const std::string& GetDataFolder() const { return mDataFolder; }

    // The instance's entry in the instances' manager: the instance itself and
    // whether the manager has registered it (its Register sets the flag, the
    // instance clears it when it leaves).
    struct Registration
    {
        HwLink* instance = nullptr;
        bool registered = false;
    };
    Registration& GetRegistration() { return mRegistration; }
    bool IsRegistered() const { return mRegistration.registered; }

    // The maps between local and hardware parameter ids.
    FwToSwMap fwToSwParamIds;
    SwToFwMap swToFwParamIds;

protected:
    // --- supplied by the plug-in side ---
    virtual ParamRange GetParamRange(uint32_t localId) = 0;
    virtual std::string GetParamName(uint32_t localId) = 0;
    // Applies a value from the unit: source 10 posted to the message thread,
    // source 5 at once on the calling thread.
    virtual void ApplyParamFromHardware(int32_t source, uint32_t localId, const HwParamValue& value) = 0;
    virtual void PostToMessageThread(std::function<void()> function) = 0;
    virtual void WriteInstanceStateParam(int32_t state) = 0;
    virtual void WriteSyncAttemptParam(int32_t index) = 0;
    virtual void StartSettleTimer() = 0;
    virtual void StartUnsyncTimer() = 0;
    virtual bool IsUnsyncTimerRunning() const = 0;
    virtual bool IsTerminating() const { return false; }
    virtual bool HasLoadedPreset() const { return false; }
    // Hands the instance's binding back to the manager.
    virtual void ReleaseBinding() {}
    // Asks the manager for the first USB connection of the table, else the first.
    virtual void RequestFirstConnection() {}
    virtual void OnConnectionTableShown(const ConnectionTable&) {}
    virtual void SetMidiForwarding(bool) {}
    // Sends one batch of the output queue in one request.
    virtual Cobwire::Result SendParameterBatch(const std::vector<ParamEntry>& batch);
    // Runs work that may wait on the network or the USB bus: on the message
    // thread the controller moves it to a thread of its own.
    virtual void RunOffMessageThread(std::function<void()> job) { job(); }

    // Stops every thread of the link and forgets the unit; derived
    // destructors call it first. It also waits for a synchronisation attempt
    // running on another thread (a host may delete the instance while the
    // attempt waits for the PIN) to leave the link.
    void ShutdownLink();
    void StartKeepAlive();
    void SetKeepAlivePeriod(uint64_t ms) { mKeepAlivePeriodMs = ms; }
    const std::vector<ModelRecord>& GetModels() const { return mModels; }
    bool TryLockState() { return mStateLock.try_lock(); }
    void UnlockState() { mStateLock.unlock(); }

private:
    void RunKeepAlive();
    bool RunPingLoop();
    int32_t Authenticate();
    void ParamInputReceiveLoop();
    void ApplyInputEntry(const ParamEntry& entry);
    void ParamOutputSendLoop();
    // The wait that starts each pass of a parameter thread, with the param
    // I/O lock held: 1 ms, or less when the stop comes; true when the pass
    // may take values (not stopped, not held).
    bool WaitParamPass(std::unique_lock<std::mutex>& lock);
    const ModelRecord& FindModel(uint16_t productId) const;
    void ClearPin();
    void HandUnitToUpdateController(const Pansync::ConnectionId& id);
    // The id of the unit a connection reaches: the current one when it names it.
    Pansync::ConnectionId IdOfConnection(const Pansync::Connection& connection) const;

    Registration mRegistration{this, false};
    std::vector<ModelRecord> mModels;
    std::atomic<int32_t> mInstanceState{2};
    std::unique_ptr<IPresetHwVstConverter> mConverter;
    std::shared_ptr<ResourceTransferer> mTransferer; // replaced and read under mTransfererPointerLock
    mutable std::mutex mTransfererPointerLock;
    std::mutex mSyncLock;
    std::mutex mStateLock;
    std::mutex mTransferLock;
    std::atomic<bool> mRemoteAppRunning{false};
    std::atomic<bool> mSyncAttemptBusy{false};
    std::atomic<int32_t> mKeepAliveMissing{0};
    uint8_t mKeepAliveMissLimit = 5;
    uint64_t mKeepAlivePeriodMs = 1000;
    std::thread mKeepAliveThread;
    std::atomic<bool> mKeepAliveStop{false};
    std::condition_variable mKeepAliveCondition;
    std::mutex mKeepAliveMutex;

    mutable std::mutex mConnectionLock; // the current id and connection
    Pansync::ConnectionId mCurrentConnectionId;
    std::weak_ptr<Pansync::Connection> mCurrentConnection;
    bool mStateTaken = false;
    std::mutex mStateListenersLock;
    std::set<IStateListener*> mStateListeners;
    // Held while listeners are notified; recursive, as a listener may
    // remove itself from inside its notification.
    std::recursive_mutex mStateDeliveryLock;
    std::atomic<int32_t> mSyncMode{0};

    ParamQueue mInputQueue;
    std::atomic<bool> mInputOverflow{false};
    std::atomic<uint64_t> mInputPasses{0};
    std::atomic<uint64_t> mRefusedParamRequests{0};
    std::atomic<uint64_t> mInputValuesQueued{0};
    std::atomic<bool> mInputHeld{false};
    std::thread mInputThread;
    ParamQueue mOutputQueue;
    std::atomic<bool> mOutputOverflow{false};
    std::thread mOutputThread;
    std::mutex mSendLock; // producers of the output queue
    // Shared by the two parameter threads: each holds the lock while it
    // waits and while it handles what it took, so they alternate; the
    // condition is signalled by the stop alone, else each wakes every 1 ms.
    std::atomic<bool> mParamIOStop{false};
    std::condition_variable mParamIOCondition;
    std::mutex mParamIOLock;

protected:
    AntiLoopbackParamEventsMap mAntiLoopback;
    std::atomic<int32_t> mSettleResult{0};
    bool mMidiForwarding = true;
    std::atomic<bool> mSendGuard{false};

private:
    bool mKeepAliveEnabled = true;
    bool mParamSyncEnabled = true;
    std::atomic<int32_t> mVersionStatus{0};
    Cobwire::Semaphore mPinSemaphore;
    std::mutex mPinLock;
    std::string mPin;
    std::atomic<bool> mPinCancelled{false};
    std::mutex mPinPromptLock; // the factory and the open prompt
    PinPromptFactory mPinPromptFactory;
    std::unique_ptr<IPinPrompt> mPinPrompt;
    std::atomic<bool> mShuttingDown{false};
    // Synchronisation attempts inside OnSync, waited for by ShutdownLink.
    std::mutex mSyncCallsLock;
    std::condition_variable mSyncCallsDone;
    int mSyncCalls = 0;
    std::string mDataFolder;
    // Serialises what the link tells the update controller about its unit.
    std::mutex mUpdateTargetLock;
    std::mutex mConsoleLock;
    ResourceTransferer::IResourceXferListener* mConsole = nullptr;
};

} // namespace Korvane::HwVstTools
