/*
 * Runs the plug-in's link to one hardware unit, from opening its transport to releasing it. OnSync
 * wraps Synchronize, which opens the transport, authenticates a network unit, starts the keepalive
 * and parameter threads, pings the remote application and checks its version. Parameter values
 * then pass through an input and an output queue, each emptied by its own thread under one shared
 * lock. A failed attempt, a lost connection or too many missed pings goes to ReleaseLink, while
 * Unsynchronize and StopParamIO do the tear-down. The transferer can be taken away at any time, so
 * callers work on their own reference.
 */
#include "HwLink.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <iomanip>
#include <sstream>

#include "MultiInstanceManagerImpl.h"
#include "RunBlockingJob.h"
#include "basictools/Log.h"
#include "basictools/StringTools.h"
#include "basictools/SystemTools.h"
#include "fwupdate/FirmwareUpdateController.h"
#include "fwupdate/FirmwareVersion.h"
#include "korvaneusblib/CommUsb.h"
#include "platform/KnownFolders.h"

namespace Korvane::HwVstTools {

using Cobwire::DataValue;
using Cobwire::Result;

namespace {
constexpr const char* kSync = "hwvst.comm.sync";
constexpr const char* kComm = "hwvst.comm";

std::string Lower(std::string s)
{
    // tolower is defined only for unsigned char values and EOF, so the parameter type keeps
    // characters above 127 from arriving as negative numbers.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The unit's serial number as a folder name: letters, digits, '-' and '_'.
std::string SanitisedSerial(const std::string& serial)
{
    std::string out;
    for (const char c : serial)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')
            out.push_back(c);
    // "QV/00.01" becomes "QV0001", so the result is always a single folder name of at most 64
    // characters. Serials with nothing usable in them all share the folder "unknown".
    return out.empty() ? std::string("unknown") : out.substr(0, 64);
}

} // namespace

std::string SyncStatusText(int32_t status)
{
    // A text's position is its status number, so a new status goes at the end and the bound of 13
    // below has to move with it.
    static const char* const kTexts[] = {"Success (0)",
                                         "Update in progress (1)",
                                         "Previous connection not closed (2)",
                                         "Invalid connection (3)",
                                         "Failed to open connection (4)",
                                         "Device is in bootloader (5)",
                                         "Failed to init resource transferer (6)",
                                         "TCP authentication with PIN failed (7)",
                                         "TCP authentication failed (8)",
                                         "Failed to reach remote application (9)",
                                         "Remote version is not compatible (10)",
                                         "Connection expired (11)",
                                         "Specific action on sync failed (12)",
                                         "Failed (13)"};
    if (status < 0 || status > 13)
        return "Unknown status";
    return kTexts[status];
}

// Orders by product, then serial number without regard to case, then type. "qv0001" and "QV0001"
// of the same product and type are equivalent here, so an ordered container using this treats them
// as one unit.
bool ConnectionIdLess(const Pansync::ConnectionId& a, const Pansync::ConnectionId& b)
{
    if (a.productId != b.productId)
        return a.productId < b.productId;
    const std::string la = Lower(a.serialNumber);
    const std::string lb = Lower(b.serialNumber);
    if (la != lb)
        return la < lb;
    return static_cast<int>(a.type) < static_cast<int>(b.type);
}

// Answers 4 for a connection that is gone. This file itself stores 0 for released, 1 for an
// attempt in progress, 2 for linked and 3 for a requested release. The field is a plain int, so
// every access that may run at the same time as another has to go through atomic_ref.
int32_t LoadConnectionState(const std::weak_ptr<Pansync::Connection>& connection)
{
    const auto strong = connection.lock();
    if (!strong)
        return 4;
    return std::atomic_ref<int>(strong->connectionState).load();
}

// Null is ignored, so callers can pass the result of lock() on an expired connection without a
// check of their own.
void StoreConnectionState(const std::shared_ptr<Pansync::Connection>& connection, int32_t state)
{
    if (connection)
        std::atomic_ref<int>(connection->connectionState).store(state);
}

HwLink::HwLink(std::vector<ModelRecord> models)
    : ICommandExecutor(this), mModels(std::move(models)), mConverter(std::make_unique<NullPresetHwVstConverter>())
{
    std::string root;
    // If the platform names no folder, mDataFolder stays empty, and Synchronize then gives the
    // transferer an empty root.
    if (Platform::GetKnownFolder(Platform::KnownFolder::ProgramData, root))
        mDataFolder = root + "/Korvane/Quirvel V";
}

HwLink::~HwLink() { ShutdownLink(); }

namespace {
// The link whose OnSync runs on this thread: its own shutdown, called from
// inside the attempt, does not wait for itself.
thread_local const HwLink* tSyncingLink = nullptr;
} // namespace

void HwLink::ShutdownLink()
{
    // Only the first call tears the link down, but each call goes on to the wait below, so a
    // second caller also returns only once no attempt is running.
    if (!mShuttingDown.exchange(true))
    {
        CancelPin();
        Unsynchronize();
        // Unsynchronize gives up when mSyncLock is taken, so the threads are stopped here directly
        // as well. After a complete Unsynchronize this finds no thread left to join.
        StopParamIO();
    }
    // Every step of an attempt ends on the shutdown flag or its own bound.
    if (tSyncingLink == this)
        return;
    std::unique_lock<std::mutex> lock(mSyncCallsLock);
    mSyncCallsDone.wait(lock, [this] { return mSyncCalls == 0; });
}

// ------------------------------------------------------------ synchronisation

bool HwLink::OnSync(std::weak_ptr<Pansync::Connection> connection)
{
    // Counted for ShutdownLink, which waits until the attempt has left.
    struct Attempt
    {
        // Keeps the former value of the thread's marker, so an attempt nested in that of another
        // link restores the outer one when it ends.
        explicit Attempt(HwLink& l) : link(l), previous(tSyncingLink)
        {
            std::lock_guard<std::mutex> lock(link.mSyncCallsLock);
            ++link.mSyncCalls;
            tSyncingLink = &link;
        }
        ~Attempt()
        {
            tSyncingLink = previous;
            std::lock_guard<std::mutex> lock(link.mSyncCallsLock);
            --link.mSyncCalls;
            // Notified with the lock still held: the waiter may go on to destroy the link, and it
            // cannot leave its wait before this thread has finished with the condition variable.
            link.mSyncCallsDone.notify_all();
        }
        HwLink& link;
        const HwLink* previous;
    } attempt(*this);
    // Checked only after the attempt is counted. The other way round, ShutdownLink could see a
    // count of zero and return while an attempt that had just passed this check went on using the
    // link.
    if (mShuttingDown.load())
        return false;
    KLOG(kSync, kLogDebug, "Synchronize: start sync attempt");
    // The parameter reads 1 while the attempt runs, changes to 2 on a failure and goes back to 0
    // at the end in both cases.
    WriteSyncAttemptParam(1);
    StoreConnectionState(connection.lock(), 1);
    const int32_t status = Synchronize(connection);
    StoreConnectionState(connection.lock(), status == kSyncSuccess ? 2 : 0);
    KLOG(kSync, kLogInfo, "[OnSync] Synchronization status: ", SyncStatusText(status));
    if (status != kSyncSuccess)
    {
        // RunPingLoop leaves this flag set when a ping fails. Left that way,
        // CanChangeInstanceState would refuse every change that is not forced.
        mSyncAttemptBusy = false;
        WriteSyncAttemptParam(2);
        ReleaseLink();
    }
    PostToMessageThread([this, status] { OnSyncStatus(status); });
    WriteSyncAttemptParam(0);
    return status == kSyncSuccess;
}

// Runs the steps in order and returns the status of the first one that fails, without undoing the
// earlier ones: threads may already be running and the transport may be open. The clean-up is up
// to OnSync, which calls ReleaseLink for any status but success.
int32_t HwLink::Synchronize(std::weak_ptr<Pansync::Connection> connection)
{
    // While an update runs the unit is the update's; only its return after
    // the restart may be synchronised.
    if (const auto* update = GetFirmwareUpdateController();
        update != nullptr && update->GetMode() != Brindle::Idle &&
        update->GetStep() != static_cast<int32_t>(Brindle::UpdateStep::WaitForRestart))
        return kSyncUpdateInProgress;
    {
        // Stored before the checks, since GetLinkDeviceDescription, ReleaseLink and StopParamIO
        // all find the connection through this member.
        std::lock_guard<std::mutex> lock(mConnectionLock);
        mCurrentConnection = connection;
    }
    // Assigning to a std::thread that is still joinable ends the program, so no attempt may go on
    // before the old threads have been joined.
    if (HasLinkThreads())
        return kSyncPreviousConnectionNotClosed;
    const auto strong = connection.lock();
    if (!strong)
        return kSyncFailed;
    if (!strong->transport)
        return kSyncInvalidConnection;
    // A transferer left from before goes first: its end closes its transport,
    // which may be the one opened here.
    StopTransferer();
    const Result open = strong->transport->Open(Cobwire::IComm::kRoleClient, false, 5000);
    if (!open.IsOk())
    {
        KLOG(kSync, kLogError, "Failed to open IComm: ", open.ToString());
        return kSyncOpenFailed;
    }
    const auto& description = GetLinkDeviceDescription();
    const ModelRecord& model = FindModel(description.productId);
    mKeepAliveEnabled = model.keepalive != 0;
    mParamSyncEnabled = model.paramSync != 0;
    if (strong->type == Pansync::ConnectionType::USB)
        if (auto* update = GetFirmwareUpdateController();
            update != nullptr && MultiInstanceManagerImpl::Exists() &&
            MultiInstanceManagerImpl::GetInstance().GetConnectionManager() != nullptr)
        {
            bool inLoader = false;
            {
                // The unit is set and asked about under one lock. The jobs that hand over, select
                // or reset the controller's target take the same lock, so the answer belongs to
                // the unit of this connection.
                std::lock_guard<std::mutex> lock(mUpdateTargetLock);
                update->SetConnection(IdOfConnection(*strong));
                inLoader = update->IsDeviceInUpdateMode();
            }
            if (inLoader)
            {
                KLOG(kSync, kLogError, "Failed to init updater: ", open.ToString());
                return kSyncDeviceInBootloader;
            }
        }
    if (strong->transport->IsExpired())
        return kSyncConnectionExpired;
    // A USB unit polls its send queue no slower than its model allows.
    if (strong->type == Pansync::ConnectionType::USB && description.usbPollCeilingMs > 0)
        if (auto* usb = dynamic_cast<Cobwire::CommUsb*>(strong->transport.get()))
            usb->mTxWaitMaxMs = description.usbPollCeilingMs;

    const bool network = strong->type == Pansync::ConnectionType::Wifi;
    std::string root;
    if (!mDataFolder.empty())
        root = mDataFolder + "/Units/" + SanitisedSerial(strong->serialNumber);
    // Gets the transport as a weak pointer, so it does not keep it alive. It is published before
    // its channel is checked, because Authenticate and StopTransferer reach it only through the
    // member.
    const auto transferer = std::make_shared<ResourceTransferer>(
        this, std::weak_ptr<Cobwire::IComm>(strong->transport), static_cast<int32_t>(description.transferChunkSize),
        GetPresetDataSize(), GetPresetMetadataSize(), GetChunksPerAck(), root, network);
    {
        std::lock_guard<std::mutex> lock(mTransfererPointerLock);
        mTransferer = transferer;
    }
    if (!transferer->HasChannel())
        return kSyncTransfererFailed;
    if (network)
    {
        const int32_t status = Authenticate();
        if (status != kSyncSuccess)
            return status;
    }
    transferer->AddListener(this);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    if (mKeepAliveEnabled && (!mKeepAliveThread.joinable() || mKeepAliveStop.load()))
        StartKeepAlive();

    if (mParamSyncEnabled)
    {
        // A failed subscription is only logged and the attempt goes on.
        const Result subscribed = transferer->SubscribeAll();
        if (!subscribed.IsOk())
            KLOG("hwvst.comm.request", kLogError, "ParameterSubscribe: command failed (", subscribed.ToString(), ")");
        KLOG(kSync, kLogDebug, "Synchronize: start param I/O threads");
        // Cleared before the threads start: the flag is still set from the last StopParamIO, and
        // the loops would end at once.
        mParamIOStop = false;
        mInputThread = std::thread([this] { ParamInputReceiveLoop(); });
        mOutputThread = std::thread([this] { ParamOutputSendLoop(); });
    }

    KLOG(kSync, kLogDebug, "Synchronize: try to ping and wait until remote app has started");
    bool reached = false;
    RunBlockingJob([&] { reached = RunPingLoop(); });
    if (!reached || !mRemoteAppRunning.load())
        return kSyncRemoteUnreachable;

    CheckRemoteVersion();
    // Both 0, no usable answer, and 2, an incompatible unit, end the attempt here with the same
    // status.
    if (mVersionStatus.load() != 1)
        return kSyncVersionIncompatible;
    if (mMidiForwarding)
    {
        KLOG(kSync, kLogDebug, "Synchronize: enable midi forwarding");
        SetMidiForwarding(true);
    }
    KLOG(kSync, kLogDebug, "Synchronize: hwvst sync is done");
    KLOG(kSync, kLogDebug, "Synchronize: run product specific actions hook on sync");
    return RunSpecificActionsOnSync() ? kSyncSuccess : kSyncSpecificActionFailed;
}

// Takes up to two rounds. The first sends only the host identity; if the unit answers that it
// needs a code, the user is asked and the second round sends the PIN. Each answer may take 2 s. A
// failure in the first round gives kSyncAuthenticationFailed, one from the PIN on gives
// kSyncPinFailed. The reference held here keeps the transferer alive even if StopTransferer takes
// it out of the member meanwhile.
int32_t HwLink::Authenticate()
{
    const auto held = HoldTransferer();
    if (!held)
        return kSyncAuthenticationFailed;
    auto& transferer = *held;
    const std::string host = GetHostIdentity();
    // Status and semaphore are reset before the request goes out, so an answer to an earlier
    // request is not taken for this one.
    transferer.AuthenticationStatus() = 1;
    transferer.AuthenticationSemaphore().Wait(0); // forget an old signal
    if (!transferer.RequestAuthentication(host).IsOk() || !transferer.AuthenticationSemaphore().Wait(2000))
        return kSyncAuthenticationFailed;
    const int32_t state = transferer.AuthenticationStatus().load();
    if (state == Cobwire::Protobuf::SECURITY_RESULT_SUCCESS)
        return kSyncSuccess;
    if (state != Cobwire::Protobuf::SECURITY_RESULT_NEED_CODE)
        return kSyncAuthenticationFailed;

    // The unit wants a PIN: ask the user and wait, bounded; a cancel, an
    // unsync or the controller's end stop the wait.
    mPinCancelled = false;
    mPinSemaphore.Wait(0);
    PostToMessageThread([this] { RequestPin(); });
    const bool entered = mPinSemaphore.Wait(kPinWaitLimitMs);
    // However the wait ended, an open prompt has nothing left to ask.
    bool promptOpen = false;
    {
        std::lock_guard<std::mutex> lock(mPinPromptLock);
        promptOpen = mPinPrompt != nullptr;
    }
    if (promptOpen && !mShuttingDown.load())
        PostToMessageThread([this] { ClosePinPrompt(); });
    std::string pin;
    {
        // Swapping moves the PIN out and leaves the member empty in one step, so the lock is not
        // held while the unit is asked.
        std::lock_guard<std::mutex> lock(mPinLock);
        pin.swap(mPin);
    }
    ClearPin();
    if (!entered || mPinCancelled.load() || mShuttingDown.load())
    {
        std::fill(pin.begin(), pin.end(), '\0');
        return kSyncPinFailed;
    }
    transferer.AuthenticationStatus() = 1;
    const bool sent = transferer.RequestAuthenticationWithPin(host, pin).IsOk();
    std::fill(pin.begin(), pin.end(), '\0');
    pin.clear();
    if (!sent || !transferer.AuthenticationSemaphore().Wait(2000) ||
        transferer.AuthenticationStatus().load() != Cobwire::Protobuf::SECURITY_RESULT_SUCCESS)
        return kSyncPinFailed;
    return kSyncSuccess;
}

// The PIN has to be in place before the signal, because Authenticate reads it as soon as its wait
// ends.
void HwLink::SubmitPin(const std::string& pin)
{
    {
        std::lock_guard<std::mutex> lock(mPinLock);
        std::fill(mPin.begin(), mPin.end(), '\0');
        mPin = pin;
    }
    mPinSemaphore.Signal();
}

// Posted by Authenticate, which waits meanwhile. Without a factory, or during a shutdown, no
// prompt opens and the waiting side goes on until it gets a PIN, a cancel or its time limit.
void HwLink::RequestPin()
{
    std::string unitName;
    if (const auto connection = GetCurrentConnection().lock())
        unitName = connection->name;
    std::lock_guard<std::mutex> lock(mPinPromptLock);
    if (!mPinPromptFactory || mShuttingDown.load())
        return;
    mPinPrompt = mPinPromptFactory();
    // Open runs with mPinPromptLock held. Its two callbacks take only mPinLock, so a prompt may
    // call them from within Open, but it must not cause ClosePinPrompt to run there.
    if (mPinPrompt)
        mPinPrompt->Open(
            unitName, [this](const std::string& pin) { SubmitPin(pin); }, [this] { CancelPin(); });
}

void HwLink::SetPinPromptFactory(PinPromptFactory factory)
{
    std::lock_guard<std::mutex> lock(mPinPromptLock);
    mPinPromptFactory = std::move(factory);
}

// The prompt is taken out under the lock and closed after it is released, so Close may cause calls
// that need that lock. A second call finds nothing and does nothing.
void HwLink::ClosePinPrompt()
{
    std::unique_ptr<IPinPrompt> prompt;
    {
        std::lock_guard<std::mutex> lock(mPinPromptLock);
        prompt.swap(mPinPrompt);
    }
    if (prompt)
        prompt->Close();
}

// A cancel wakes the same semaphore as an entered PIN, so the wait succeeds in both cases. The
// flag, set before the signal, is what tells Authenticate which one it was.
void HwLink::CancelPin()
{
    mPinCancelled = true;
    ClearPin();
    mPinSemaphore.Signal();
}

void HwLink::ClearPin()
{
    std::lock_guard<std::mutex> lock(mPinLock);
    // Overwritten first, as clear() only resets the length and leaves the characters in the
    // buffer.
    std::fill(mPin.begin(), mPin.end(), '\0');
    mPin.clear();
}

bool HwLink::RunPingLoop()
{
    // While this is set, SetInstanceState refuses changes that are not forced, and a stand-alone
    // host keeps its unit when the connection table changes.
    mSyncAttemptBusy = true;
    for (int i = 0; i < kPingAttempts && !mRemoteAppRunning.load() && !mShuttingDown.load(); ++i)
    {
        if (!Ping())
        {
            KLOG(kSync, kLogError, "Failed to send ping request to remote app.");
            return false;
        }
        KLOG(kSync, kLogDebug, "Send ping request to remote app.");
        if (!mRemoteAppRunning.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    mSyncAttemptBusy = false;
    return mRemoteAppRunning.load();
}

// Counts only an exact pong with an empty error text as an answer. Both the attempt and the
// keepalive use it, and the first answer marks the remote application as running, which SendParam
// requires. Without a transferer it fails, so the keepalive counts that as a miss.
bool HwLink::Ping()
{
    const auto transferer = HoldTransferer();
    if (!transferer)
        return false;
    std::string out;
    std::string err;
    const Result result = transferer->ExecuteRemoteCommand(SyncNames::kPing, {}, out, err, 1, 10, 1000);
    if (result.IsOk() && err.empty() && out == SyncNames::kPong)
    {
        if (!mRemoteAppRunning.load())
            SetRemoteAppRunning(true);
        return true;
    }
    return false;
}

void HwLink::SetRemoteAppRunning(bool running)
{
    KLOG(kSync, kLogDebug, "SetRemoteAppRunning: ", running ? 1 : 0);
    mRemoteAppRunning = running;
}

// Leaves one of three verdicts in mVersionStatus: 0 unknown, 1 compatible, 2 incompatible. A
// verdict once reached is kept and not asked for again until SetCurrentConnection or a starting
// update puts it back to 0. Products that do not check the interface version go straight to the
// product version check.
void HwLink::CheckRemoteVersion()
{
    if (mVersionStatus.load() != 0)
        return;
    const auto& description = GetLinkDeviceDescription();
    bool compatible = true;
    if (description.checksApiVersion)
    {
        const auto transferer = HoldTransferer();
        if (!transferer)
        {
            mVersionStatus = 0;
            return;
        }
        std::string out;
        std::string err;
        const Result result =
            transferer->ExecuteRemoteCommand(SyncNames::kVersionRequest, {kInterfaceVersion}, out, err, 1, 1, 1000);
        // The answer is split at white space into the response word and the version. With fewer
        // than two words the verdict stays 0.
        std::vector<std::string> words;
        std::istringstream is(out);
        for (std::string w; is >> w;)
            words.push_back(w);
        if (!result.IsOk() || words.size() < 2)
        {
            KLOG(kSync, kLogInfo, "CheckRemoteVersion: unknown remote hwvst api version. ",
                 result.IsOk() ? std::string("no version in the answer") : result.ToString());
            return;
        }
        // A text that is no version reads as 0.0.0 (with the parser's warning).
        const Brindle::FirmwareVersion remote = Brindle::ParseVersion(words[1]);
        const Brindle::FirmwareVersion local = Brindle::ParseVersion(kInterfaceVersion);
        if (remote == Brindle::FirmwareVersion{})
        {
            KLOG(kSync, kLogInfo, "CheckRemoteVersion: unknown remote hwvst api version. ", words[1]);
            return;
        }
        // Only the major number has to agree: 1.2.0 here works with a remote 1.9.3 but not with
        // 2.0.0.
        compatible = err.empty() && words[0] == SyncNames::kVersionResponse && remote.major == local.major;
    }
    if (!compatible)
    {
        KLOG(kSync, kLogWarning, "CheckRemoteVersion: remote hwvst api version is not compatible.");
        mVersionStatus = 2;
        return;
    }
    KLOG(kSync, kLogInfo, "CheckRemoteVersion: remote hwvst api version is compatible.");
    if (CheckRemoteProductVersion())
    {
        KLOG(kSync, kLogInfo, "CheckRemoteVersion: remote product version is compatible.");
        mVersionStatus = 1;
    }
    else
    {
        KLOG(kSync, kLogWarning, "CheckRemoteVersion: remote product version is not compatible.");
        mVersionStatus = 2;
    }
}

// A thread whose loop has ended still counts until it is joined, so this is true until the
// tear-down has run.
bool HwLink::HasLinkThreads() const
{
    return mInputThread.joinable() || mOutputThread.joinable() || mKeepAliveThread.joinable();
}

// Tears the link down in a fixed order: listener, transport, parameter threads, transferer,
// keepalive, current connection. The connection is locked first because the member is reset
// further down, while the closing state still has to be written to it. It joins the parameter
// threads, so it must not be called from one of them.
void HwLink::StopParamIO()
{
    const auto connection = GetCurrentConnection().lock();
    // Our own close must not come back as a lost link.
    if (const auto transferer = HoldTransferer())
        transferer->RemoveListener(this);
    if (connection && connection->transport)
        connection->transport->Close();
    KLOG(kSync, kLogDebug, "[StopParamIO] Schedule param input/output threads stop");
    {
        // Taking the lock waits for a pass in progress, and the notification cannot fall between a
        // thread's check of the flag and its wait.
        std::lock_guard<std::mutex> lock(mParamIOLock);
        mParamIOStop = true;
    }
    mParamIOCondition.notify_all();
    if (mInputThread.joinable())
        mInputThread.join();
    if (mOutputThread.joinable())
        mOutputThread.join();
    KLOG(kSync, kLogDebug, "[StopParamIO] Param input/output threads stopped");
    StopTransferer();
    StopKeepAlive();
    {
        std::lock_guard<std::mutex> lock(mConnectionLock);
        mCurrentConnection.reset();
    }
    if (mMidiForwarding)
        SetMidiForwarding(false);
    // The connection's state 0 comes last: it tells the manager the release
    // is over, and a synchronisation waiting for it may start at once and set
    // a current connection and MIDI forwarding of its own.
    StoreConnectionState(connection, 0);
}

// The returned reference keeps the transferer alive for the caller's whole call, even when
// StopTransferer empties the member in between. Null means there is no link, and callers have to
// check for it.
std::shared_ptr<ResourceTransferer> HwLink::HoldTransferer() const
{
    std::lock_guard<std::mutex> lock(mTransfererPointerLock);
    return mTransferer;
}

// Takes mTransfererPointerLock and then mTransferLock, neither of which can be locked twice by one
// thread, so the caller must hold neither.
void HwLink::StopTransferer()
{
    // New callers find no transferer from here on.
    std::shared_ptr<ResourceTransferer> transferer;
    {
        std::lock_guard<std::mutex> lock(mTransfererPointerLock);
        transferer.swap(mTransferer);
    }
    if (!transferer)
        return;
    // Every wait of the tear-down is bounded: transfers get 2 s to stop and
    // the reception thread blocks at most one receive time-out. The stop
    // ends running transfers, so the transfer lock is free soon after.
    transferer->Stop(2000);
    transferer->RemoveListener(this);
    std::lock_guard<std::mutex> lock(mTransferLock);
    // Destroyed here, or by the last caller still holding it.
    transferer.reset();
}

// Putting the verdict back to 0 makes the next attempt ask the newly chosen unit for its version.
// The job gets its own copy of the id, so a later change of the member does not reach it.
void HwLink::SetCurrentConnection(const Pansync::ConnectionId& id)
{
    {
        std::lock_guard<std::mutex> lock(mConnectionLock);
        mCurrentConnectionId = id;
        mVersionStatus = 0;
    }
    if (GetFirmwareUpdateController() != nullptr)
        RunOffMessageThread([this, id] { HandUnitToUpdateController(id); });
}

void HwLink::HandUnitToUpdateController(const Pansync::ConnectionId& id)
{
    Brindle::FirmwareUpdateController* update = GetFirmwareUpdateController();
    if (update == nullptr)
        return;
    std::lock_guard<std::mutex> lock(mUpdateTargetLock);
    // Set before the two refreshes, so that both ask about the new unit. The lock is held over all
    // of it, so a job for another unit cannot change the target halfway.
    update->SetConnection(id);
    update->RefreshLatestVersion();
    update->RefreshDeviceVersion();
    if (auto* view = update->GetView())
        view->Refresh();
}

// An expired pointer from the manager means the request was refused, and the chosen id then stays
// as it was. The request is made without mConnectionLock, which is taken only to store the id.
bool HwLink::ConnectTo(const Pansync::ConnectionId& id)
{
    if (!MultiInstanceManagerImpl::Exists() || MultiInstanceManagerImpl::GetInstance().RequestConnection(this, id).expired())
        return false;
    std::lock_guard<std::mutex> lock(mConnectionLock);
    mCurrentConnectionId = id;
    return true;
}

Brindle::IUpdateController* HwLink::GetUpdateController() const { return GetFirmwareUpdateController(); }

int32_t HwLink::GetUpdateMode() const
{
    const auto* update = GetFirmwareUpdateController();
    return update != nullptr ? update->GetMode() : Brindle::Idle;
}

// Prefers the chosen id when type and serial number agree, the serial without regard to case.
// Otherwise the product id is looked up by the connection's name.
Pansync::ConnectionId HwLink::IdOfConnection(const Pansync::Connection& connection) const
{
    const Pansync::ConnectionId current = GetCurrentConnectionId();
    if (current.type == connection.type && Lower(current.serialNumber) == Lower(connection.serialNumber))
        return current;
    return {Pansync::FindDeviceDescriptionByName(connection.name).productId, connection.serialNumber, connection.type};
}

void HwLink::OnSyncStatus(int32_t status)
{
    if (status != kSyncVersionIncompatible)
        return;
    PostToMessageThread([this] {
        if (const auto* update = GetFirmwareUpdateController())
            if (auto* view = update->GetView())
                view->Refresh();
    });
}

// A starting update gives up the link and forgets the version verdict, as the firmware is about to
// change. Any other mode except Locked, which is ignored, asks for the unit again if the instance
// was in state 1. The manager is told last in both cases.
void HwLink::OnUpdateStateChanged(int32_t mode)
{
    if (mode == Brindle::Locked)
        return;
    const bool updating = mode == Brindle::Updating;
    if (updating)
    {
        ReleaseLink();
        mVersionStatus = 0;
    }
    else if (mInstanceState.load() == 1)
        ConnectTo(GetCurrentConnectionId());
    if (!MultiInstanceManagerImpl::Exists())
        return;
    auto& manager = MultiInstanceManagerImpl::GetInstance();
    manager.SetConnectionUpdating(this, updating);
    manager.SetUpdatingInstance(this, updating);
}

Pansync::ConnectionId HwLink::GetCurrentConnectionId() const
{
    std::lock_guard<std::mutex> lock(mConnectionLock);
    return mCurrentConnectionId;
}

std::weak_ptr<Pansync::Connection> HwLink::GetCurrentConnection() const
{
    std::lock_guard<std::mutex> lock(mConnectionLock);
    return mCurrentConnection;
}

// An unknown product gets a static default record, so the reference is valid for any id and
// callers need no check.
const ModelRecord& HwLink::FindModel(uint16_t productId) const
{
    static const ModelRecord kNone{};
    for (const auto& model : mModels)
        if (model.productId == productId)
            return model;
    return kNone;
}

// Looks the product up by the chosen id first; product id 0 stands for not found. Only then, and
// only with a living connection, the name decides.
const Pansync::DeviceDescription& HwLink::GetLinkDeviceDescription() const
{
    const auto connection = GetCurrentConnection().lock();
    const auto& byId = Pansync::FindDeviceDescriptionById(GetCurrentConnectionId().productId);
    if (byId.productId != 0 || !connection)
        return byId;
    return Pansync::FindDeviceDescriptionByName(connection->name);
}

std::string HwLink::GetHostIdentity()
{
    // A random identifier made once per installation and kept in the data
    // folder; nothing about the machine or the user travels.
    const std::filesystem::path file = std::filesystem::path(mDataFolder) / "HardwareLinkHostId.txt";
    std::string id;
    {
        std::ifstream in(file);
        std::getline(in, id);
    }
    // Anything but exactly 32 hexadecimal digits, an absent or cut file included, is treated as no
    // identifier and replaced by a new one.
    const bool valid = id.size() == 32 && std::all_of(id.begin(), id.end(), [](unsigned char c) {
                           return std::isxdigit(c) != 0;
                       });
    if (valid)
        return "QuirvelV-" + id;
    std::random_device random;
    std::ostringstream os;
    // Four numbers of eight digits make the 32 the check above asks for. The width applies to one
    // output only and is set each time; without the padding 0x1F would come out as "1f" and the
    // stored text would be too short.
    for (int i = 0; i < 4; ++i)
        os << std::hex << std::setw(8) << std::setfill('0') << random();
    id = os.str();
    std::error_code ec;
    // The overload with an error code does not throw. If the file cannot be written, the new
    // identifier is still returned, but the next call makes another and the unit sees an unknown
    // host.
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream(file) << id << "\n";
    return "QuirvelV-" + id;
}

ITransfererOwner::SecurityResult HwLink::CheckAuthentication(const std::string&)
{
    KLOG("hwvst.comm.event", kLogDebug, "CheckAuthentication: not implemented");
    return Cobwire::Protobuf::SECURITY_RESULT_NOT_IMPLEMENTED;
}

ITransfererOwner::SecurityResult HwLink::CheckAuthenticationWithPin(const std::string&, const std::string&)
{
    KLOG("hwvst.comm.event", kLogDebug, "CheckAuthenticationWithPin: not implemented");
    return Cobwire::Protobuf::SECURITY_RESULT_NOT_IMPLEMENTED;
}

// ------------------------------------------------------------ instance state

bool HwLink::CanChangeInstanceState(int32_t state, bool force)
{
    // Without force a change is refused when the state is already set or while the ping loop of an
    // attempt runs.
    return force || (state != mInstanceState.load() && !mSyncAttemptBusy.load());
}

// Everything from the lock on runs under mStateLock, including OnInstanceStateChanged. Nothing
// called from there may come back to SetInstanceState or MirrorInstanceState on the same thread,
// as the lock cannot be taken twice.
void HwLink::SetInstanceState(int32_t state, bool force)
{
    if (!CanChangeInstanceState(state, force))
        return;
    std::lock_guard<std::mutex> lock(mStateLock);
    StartSettleTimer();
    mInstanceState = state;
    WriteInstanceStateParam(state);
    OnInstanceStateChanged(state);
}

void HwLink::MirrorInstanceState()
{
    std::lock_guard<std::mutex> lock(mStateLock);
    WriteInstanceStateParam(mInstanceState.load());
}

// State 0 follows the choice of a unit, and state 2 an empty connection table. Only these two have
// work to do here; any other state returns without effect.
void HwLink::OnInstanceStateChanged(int32_t state)
{
    Brindle::FirmwareUpdateController* update = GetFirmwareUpdateController();
    if (state == 0)
    {
        // The panel learns the chosen unit; a running update keeps its own.
        const Pansync::ConnectionId id = GetCurrentConnectionId();
        if (update != nullptr && update->GetView() != nullptr && !IsTerminating() &&
            update->GetMode() != Brindle::Updating && id.type != Pansync::ConnectionType::None)
            RunOffMessageThread([this, update, id] {
                std::lock_guard<std::mutex> lock(mUpdateTargetLock);
                update->SelectDeviceByProductId(id);
            });
        return;
    }
    if (state != 2)
        return;
    // Must not wait: this runs under mStateLock, while Unsynchronize holds mSyncLock and asks for
    // mStateLock through SetInstanceState, so both would block for good. If the lock is taken, the
    // running release stops the threads itself.
    if (mSyncLock.try_lock())
    {
        StopParamIO();
        mSyncLock.unlock();
    }
    if (!IsTerminating())
        ReleaseBinding();
    if (update != nullptr && update->GetMode() == Brindle::Idle)
        RunOffMessageThread([this, update] {
            std::lock_guard<std::mutex> lock(mUpdateTargetLock);
            update->ResetTarget();
        });
}

void HwLink::Unsynchronize()
{
    // A second caller returns at once, because the release in progress does the same work. A
    // return from here therefore does not prove that the link is already down.
    if (!mSyncLock.try_lock())
        return;
    // The instance's own side is released first: the connection's state 0,
    // which StopParamIO writes last, tells the manager that the release is
    // over, and a synchronisation waiting for it (this instance asking again
    // for the unit it held) may start at once. Nothing of this release may
    // then touch the new link's state, flag or binding.
    SetRemoteAppRunning(false);
    SetInstanceState(0, false);
    ReleaseBinding();
    StopParamIO();
    mSyncLock.unlock();
}

// Only marks the connection with 3 and starts the timer; it joins nothing. That is why the
// keepalive thread can call it, although the tear-down joins that thread. A timer already running
// means a release has been asked for, so repeated calls change nothing.
void HwLink::ReleaseLink()
{
    if (IsUnsyncTimerRunning())
        return;
    StoreConnectionState(GetCurrentConnection().lock(), 3);
    StartUnsyncTimer();
}

void HwLink::OnConnectionStatus(bool connected)
{
    if (!connected)
        ReleaseLink();
}

// Decides which side's settings win, then tells the listeners. The result is 1 when the state was
// pulled from the hardware and 2 when it was pushed there. A stand-alone host pulls; a plug-in
// pushes if a preset is loaded or the state was taken before, and otherwise pulls once.
void HwLink::Settle()
{
    if (mInstanceState.load() == 1 && GetUpdateMode() == Brindle::Idle && HoldTransferer())
    {
        // A lock that is taken means a state change is under way on another thread. Instead of
        // waiting for it, the own state is pushed.
        if (!mStateLock.try_lock())
        {
            PushStateToHardware();
            mSettleResult = 2;
        }
        else if (mInstanceState.load() == 1 && mRemoteAppRunning.load())
        {
            // Released before the state is moved, so SetInstanceState is not held up for the
            // length of the exchange.
            mStateLock.unlock();
            if (IsStandaloneHost())
            {
                PullStateFromHardware();
                mSettleResult = 1;
            }
            else if (HasLoadedPreset() || mStateTaken)
            {
                PushStateToHardware();
                mSettleResult = 2;
            }
            else
            {
                mStateTaken = true;
                PullStateFromHardware();
                mSettleResult = 1;
            }
        }
        else
        {
            mStateLock.unlock();
            PushStateToHardware();
            mSettleResult = 2;
        }
    }
    // Held for the whole round, so RemoveStateListener can wait for its end. The mutex is
    // recursive, so a listener may remove itself or another one from inside its own notification.
    std::lock_guard<std::recursive_mutex> delivery(mStateDeliveryLock);
    std::vector<IStateListener*> listeners;
    {
        std::lock_guard<std::mutex> lock(mStateListenersLock);
        listeners.assign(mStateListeners.begin(), mStateListeners.end());
    }
    for (auto* listener : listeners)
    {
        {
            // One removed by an earlier listener of this round is skipped.
            std::lock_guard<std::mutex> lock(mStateListenersLock);
            if (mStateListeners.count(listener) == 0)
                continue;
        }
        // Called without mStateListenersLock, so a listener may add or remove others; the copied
        // list is not disturbed by that.
        listener->OnStateChanged(mInstanceState.load());
    }
}

// An empty table forces state 2. Otherwise a USB unit is preferred, and the first entry is taken
// if there is none. A stand-alone host takes a unit only in state 2 and with no attempt busy,
// while a plug-in chooses anew on each change. The change is forced, so it takes effect even when
// the state is 0 already.
void HwLink::OnConnectionsChanged(const ConnectionTable& table)
{
    // While an update runs its unit leaves and comes back: the instance
    // keeps its unit and state meanwhile.
    const bool updateRuns = GetUpdateMode() != Brindle::Idle;
    if (!updateRuns && table.empty())
        SetInstanceState(2, true);
    else if (!updateRuns && !(IsStandaloneHost() && (mInstanceState.load() != 2 || mSyncAttemptBusy.load())))
    {
        auto chosen = table.begin();
        for (auto it = table.begin(); it != table.end(); ++it)
            if (it->first.type == Pansync::ConnectionType::USB)
            {
                chosen = it;
                break;
            }
        SetCurrentConnection(chosen->first);
        SetInstanceState(0, true);
    }
    OnConnectionTableShown(table);
}

void HwLink::AddStateListener(IStateListener* listener)
{
    std::lock_guard<std::mutex> lock(mStateListenersLock);
    mStateListeners.insert(listener);
}

// Erasing comes first, so a round in progress skips the listener if its turn has not come; the
// lock below then waits for a call that has begun.
void HwLink::RemoveStateListener(IStateListener* listener)
{
    {
        std::lock_guard<std::mutex> lock(mStateListenersLock);
        mStateListeners.erase(listener);
    }
    // Waits for a notification in progress on another thread.
    std::lock_guard<std::recursive_mutex> delivery(mStateDeliveryLock);
}

// ------------------------------------------------------------ keepalive

void HwLink::StartKeepAlive()
{
    // An old thread has to be joined before a new one is assigned, as replacing a joinable
    // std::thread ends the program.
    StopKeepAlive();
    KLOG(kSync, kLogDebug, "[KA] Start keepalive");
    mKeepAliveStop = false;
    mKeepAliveMissing = 0;
    mKeepAliveThread = std::thread([this] { RunKeepAlive(); });
}

void HwLink::RunKeepAlive()
{
    SetCurrentThreadName("HwVstTools.RunKeepAlive");
    while (!mKeepAliveStop.load())
    {
        // Held for the whole turn, the ping included, so StopKeepAlive waits for a running ping
        // before it can set the flag.
        std::unique_lock<std::mutex> lock(mKeepAliveMutex);
        mKeepAliveCondition.wait_for(lock, std::chrono::milliseconds(mKeepAlivePeriodMs),
                                     [this] { return mKeepAliveStop.load(); });
        if (mKeepAliveStop.load())
            break;
        if (Ping())
        {
            KLOG(kComm, kLogDebug, "[KA] Reset keepalive missing counter");
            mKeepAliveMissing = 0;
        }
        else
        {
            // Misses have to follow one another, since one answer puts the count back to 0. With a
            // limit of 3, the third failed ping in a row releases the link and the count starts
            // over.
            const int32_t missing = ++mKeepAliveMissing;
            KLOG(kComm, kLogDebug, "[KA] Increment keepalive missing counter: ", missing);
        }
        if (mKeepAliveMissing.load() >= mKeepAliveMissLimit)
        {
            KLOG(kComm, kLogWarning, "Too many time elapsed since the keepalive. Remote is unreachable!");
            KLOG(kComm, kLogDebug, "[KA] Reset keepalive missing counter");
            mKeepAliveMissing = 0;
            ReleaseLink();
        }
    }
}

void HwLink::StopKeepAlive()
{
    if (!mKeepAliveThread.joinable())
        return;
    KLOG(kSync, kLogDebug, "[KA] Schedule keepalive stop");
    {
        // Set under the mutex, so the notification cannot fall between the loop's check and its
        // wait and leave the stop waiting for a full period.
        std::lock_guard<std::mutex> lock(mKeepAliveMutex);
        mKeepAliveStop = true;
    }
    mKeepAliveCondition.notify_all();
    if (mKeepAliveThread.get_id() == std::this_thread::get_id())
        mKeepAliveThread.detach();
    else
        mKeepAliveThread.join();
    KLOG(kSync, kLogDebug, "[KA] Keepalive stopped");
}

// ------------------------------------------------------------ parameters

namespace {
// 0 with the mapped id, or 1 with the id itself when the map lacks it.
int32_t MapId(const std::unordered_map<uint32_t, uint32_t>& map, uint32_t in, uint32_t& out)
{
    const auto it = map.find(in);
    out = it == map.end() ? in : it->second;
    return it == map.end() ? 1 : 0;
}
} // namespace

int32_t HwLink::ConvertLocalToRemoteId(uint32_t localId, uint32_t& remoteId)
{
    return MapId(swToFwParamIds, localId, remoteId);
}

int32_t HwLink::ConvertRemoteToLocalId(uint32_t remoteId, uint32_t& localId)
{
    return MapId(fwToSwParamIds, remoteId, localId);
}

// Only stamps the value and queues it under its hardware id; scaling and applying are left to
// ApplyInputEntry on the input thread, so the caller is not held up.
void HwLink::ParamReceived(uint32_t hardwareId, const DataValue& value)
{
    uint32_t localId = 0;
    if (ConvertRemoteToLocalId(hardwareId, localId) == 2)
    {
        KLOG("hwvst.comm.param.in", kLogError, "[ParamReceived] Parameter not found for hw id ", hardwareId);
        return;
    }
    if (CLog::GetInstance().IsEnabled("hwvst.comm.param.in.details", kLogInfo))
        KLOG("hwvst.comm.param.in.details", kLogInfo, "[Push] [Remote->Local] ", GetParamName(localId),
             " (local_id=", localId, ";remote_id=", hardwareId, ")");
    // Once a push has failed, new values are dropped without a further log line until the input
    // thread has applied one and cleared the flag.
    if (mInputOverflow.load())
        return;
    if (!mInputQueue.push(ParamEntry{SteadyNowNs(), value, hardwareId}))
    {
        CLog::LogWithLocation(__FILE__, __LINE__, __func__, "hwvst.comm.param.in", kLogError,
                              "No more space available in the cobwire parameter input queue");
        mInputOverflow = true;
    }
    else
        ++mInputValuesQueued;
}

void HwLink::HoldParamInput(bool held)
{
    // Taken under the param I/O lock: once this returns, no pass of either
    // thread is past its check of the flag.
    std::lock_guard<std::mutex> lock(mParamIOLock);
    mInputHeld = held;
}

bool HwLink::WaitParamPass(std::unique_lock<std::mutex>& lock)
{
    // Only the stop signals the condition; otherwise the pass starts once the
    // millisecond is over.
    mParamIOCondition.wait_for(lock, std::chrono::milliseconds(1), [this] { return mParamIOStop.load(); });
    // False tells the caller to move nothing in this pass, either because of the stop or because
    // the input is held. While it is held, both loops keep turning and the queues keep their
    // contents.
    return !mParamIOStop.load() && !mInputHeld.load();
}

void HwLink::ParamInputReceiveLoop()
{
    SetCurrentThreadName("HwVstTools.ParamInputReceiveLoop");
    for (;;)
    {
        if (mParamIOStop.load())
        {
            // Values left over belong to the link that is ending and must not be applied once the
            // next one starts.
            mInputQueue.consume_all([](const ParamEntry&) {});
            return;
        }
        // One value a pass, the lock held while it is applied: the output
        // thread's passes come in between.
        std::unique_lock<std::mutex> lock(mParamIOLock);
        const bool go = WaitParamPass(lock);
        ++mInputPasses;
        ParamEntry entry;
        // The order of the two conditions matters: without permission nothing is popped, so held
        // values stay in the queue.
        if (go && mInputQueue.pop(entry))
        {
            ApplyInputEntry(entry);
            mInputOverflow = false;
        }
    }
}

void HwLink::ApplyInputEntry(const ParamEntry& entry)
{
    uint32_t localId = 0;
    if (ConvertRemoteToLocalId(entry.hardwareId, localId) == 2)
    {
        KLOG("hwvst.comm.param.in", kLogError, "[ParamReceived] Parameter not found for hw id ", entry.hardwareId);
        return;
    }
    DataValue value = entry.value;
    // Only raw 16-bit values need scaling; floats and texts are used as they came. If the
    // conversion throws, this one value is dropped and the loop goes on.
    if (const auto* raw = boost::get<int16_t>(&value))
    {
        try
        {
            value = ParamConverter::HardwareToNormalized(*raw, GetNormalizationType(entry.hardwareId),
                                                         GetParamRange(localId));
        }
        catch (const std::exception&)
        {
            KLOG("hwvst.comm.param.in", kLogError,
                 "[ParamReceived] Couldn't retrieve param value, drop it (param id: ", entry.hardwareId, ")");
            return;
        }
    }
    if (CLog::GetInstance().IsEnabled("hwvst.comm.param.in", kLogInfo))
        KLOG("hwvst.comm.param.in", kLogInfo, "[Pop] [Remote->Local] ", GetParamName(localId), " (local_id=", localId,
             ";remote_id=", entry.hardwareId, ") --> ", ResourceTransferer::ValueText(value));
    // Recorded before the value is applied: if the change makes the plug-in send the same
    // parameter, SendParam finds the id recent and does not echo it to the unit.
    mAntiLoopback.Record(localId, SteadyNowNs());
    HwParamValue out;
    if (const auto* number = boost::get<float>(&value))
    {
        out.number = *number;
        SpecificActionOnParamReceived(localId, *number, entry.hardwareId, entry.value);
    }
    else if (const auto* text = boost::get<std::string>(&value))
    {
        out.isData = true;
        out.data = *text;
    }
    if (NeedToTransmitParamToProcessor(localId))
        ApplyParamFromHardware(kSourceHardwareNotification, localId, out);
    else
        ApplyParamFromHardware(kSourceMidiCC, localId, out);
    const int64_t now = SteadyNowNs();
    KLOG("hwvst.comm.perf", kLogInfo, "[ReceiveLoop] Pushed: ", entry.pushTimeNs / 1000,
         " ; Elapsed time between param push and pop: ", (now - entry.pushTimeNs) / 1000, "µs");
}

// Converts and queues one change; the output thread sends it later, so success means queued and
// not delivered. It is refused while the remote application is not running, after an overflow, or
// when the same parameter has just come from the unit.
Result HwLink::SendParam(uint32_t localId, const HwParamValue& value)
{
    if (!mRemoteAppRunning.load() || mOutputOverflow.load())
        return Result(Result::kError);
    uint32_t hardwareId = 0;
    if (ConvertLocalToRemoteId(localId, hardwareId) == 2 || mAntiLoopback.IsRecent(localId, SteadyNowNs()) ||
        !mRemoteAppRunning.load())
        return Result(Result::kError);
    ParamEntry entry;
    entry.pushTimeNs = SteadyNowNs();
    entry.hardwareId = hardwareId;
    const int32_t type = GetNormalizationType(hardwareId);
    if (value.isData)
        entry.value = value.data;
    else if (type == kFloat)
        entry.value = value.number;
    else
    {
        try
        {
            // Keeps the low 16 bits as they are and only reads them as signed: 40000 is 0x9C40 and
            // travels as -25536.
            entry.value = static_cast<int16_t>(static_cast<uint16_t>(
                static_cast<uint32_t>(ParamConverter::NormalizedToHardware(value.number, type, GetParamRange(localId))) &
                0xFFFFu));
        }
        catch (const std::exception&)
        {
            return Result(Result::kError);
        }
    }
    if (CLog::GetInstance().IsEnabled("hwvst.comm.param.out", kLogInfo))
        KLOG("hwvst.comm.param.out", kLogInfo, "[Push] [Local->Remote] ", GetParamName(localId),
             " (local_id=", localId, ";remote_id=", hardwareId, ") --> ",
             ResourceTransferer::ValueText(entry.value));
    {
        // Lets one sender at a time push; the output thread pops without this lock.
        std::lock_guard<std::mutex> lock(mSendLock);
        if (!mOutputQueue.push(entry))
        {
            CLog::LogWithLocation(__FILE__, __LINE__, __func__, "hwvst.comm.param.out", kLogError,
                                  "No more space available in the cobwire parameter output queue");
            mOutputOverflow = true;
        }
    }
    return mOutputOverflow.load() ? Result(Result::kError) : Result();
}

namespace {

// The refused values a newer change of their parameter replaces are dropped;
// the others fill what room the fresh entries leave, ahead of them.
void MergeUnsent(std::vector<ParamEntry>& batch, std::vector<ParamEntry>& unsent, size_t limit)
{
    for (const ParamEntry& fresh : batch)
        std::erase_if(unsent, [&](const ParamEntry& old) { return old.hardwareId == fresh.hardwareId; });
    // The comparison keeps the unsigned subtraction from wrapping when the batch is already full.
    // With a limit of 12, ten fresh values and four unsent ones, two of the unsent go in front and
    // two wait for the next request.
    const size_t take = std::min(unsent.size(), limit > batch.size() ? limit - batch.size() : 0);
    batch.insert(batch.begin(), std::make_move_iterator(unsent.begin()),
                 std::make_move_iterator(unsent.begin() + static_cast<std::ptrdiff_t>(take)));
    unsent.erase(unsent.begin(), unsent.begin() + static_cast<std::ptrdiff_t>(take));
}

// A refused request's values stay the newest unsent value of their parameter
// (the later of two for one parameter wins).
void KeepUnsent(const std::vector<ParamEntry>& batch, std::vector<ParamEntry>& unsent)
{
    for (const ParamEntry& entry : batch)
    {
        // Replacing instead of appending keeps at most one entry per parameter, so repeated
        // refusals cannot make the list grow without bound.
        const auto same = std::find_if(unsent.begin(), unsent.end(),
                                       [&](const ParamEntry& old) { return old.hardwareId == entry.hardwareId; });
        if (same != unsent.end())
            *same = entry;
        else
            unsent.push_back(entry);
    }
}

} // namespace

void HwLink::ParamOutputSendLoop()
{
    SetCurrentThreadName("HwVstTools.ParamOutputSendLoop");
    constexpr size_t kBatchLimit = 12;
    std::vector<ParamEntry> batch;
    batch.reserve(kBatchLimit);
    // Only a parameter's newest value matters to the unit: the values of a
    // request the transport did not take (its transmit queue stayed full for
    // the request's time-out) are not dropped but go out with the next
    // request, unless a newer change of the same parameter replaced them
    // meanwhile.
    std::vector<ParamEntry> unsent;
    // Unsent values alone are offered again at most every kUnsentRetryMs:
    // each refused request kept the lock for the transport's time-out.
    int64_t lastRefusalNs = 0;
    while (!mParamIOStop.load())
    {
        std::unique_lock<std::mutex> lock(mParamIOLock);
        if (!WaitParamPass(lock))
            continue;
        ParamEntry entry;
        // The limit is tested before the pop, so a thirteenth value stays in the queue for the
        // next pass instead of being lost.
        while (batch.size() < kBatchLimit && mOutputQueue.pop(entry))
        {
            const int64_t now = SteadyNowNs();
            KLOG("hwvst.comm.perf", kLogInfo, "[SendLoop] Pushed: ", entry.pushTimeNs / 1000,
                 " ; Elapsed time between param push and pop: ", (now - entry.pushTimeNs) / 1000, "µs");
            mOutputOverflow = false;
            batch.push_back(std::move(entry));
        }
        // The pause applies only when there is nothing new to send. A fresh value starts a request
        // at once and takes unsent ones along. The cast comes before the multiplication because
        // milliseconds turned into nanoseconds soon exceed 32 bits.
        if (batch.empty() && !unsent.empty() &&
            SteadyNowNs() - lastRefusalNs < static_cast<int64_t>(kUnsentRetryMs) * 1000000)
            continue;
        MergeUnsent(batch, unsent, kBatchLimit);
        if (batch.empty())
            continue;
        const int64_t start = SteadyNowNs();
        // Sent with the parameter lock held, so the input thread applies nothing meanwhile, and
        // HoldParamInput and StopParamIO wait for the request to end.
        const Result result = SendParameterBatch(batch);
        if (result.IsOk())
        {
            KLOG("hwvst.comm.param.out.details", kLogInfo, "[ParamOutputSendLoop] ", batch.size(), " param sent.");
        }
        else
        {
            KLOG("hwvst.comm.param.out", kLogError, "[ParamOutputSendLoop] Parameter send request failed: ",
                 result.ToString());
            // Kept only when the transport could not take the request; one
            // the encoder refuses would be refused again with every batch.
            if (result.Is(Result::kCommunicationError))
            {
                KeepUnsent(batch, unsent);
                lastRefusalNs = SteadyNowNs();
            }
            ++mRefusedParamRequests;
        }
        batch.clear();
        KLOG("hwvst.comm.perf", kLogInfo, "[SendLoop] SendParameterRequest duration: ", (SteadyNowNs() - start) / 1000,
             "µs");
    }
    // Queued changes are dropped with the link, and the unsent ones go with this function's
    // locals, so a new link starts without old values.
    mOutputQueue.consume_all([](const ParamEntry&) {});
}

// Without a transferer the result is kError and not kCommunicationError, so the send loop drops
// the batch instead of keeping it for another try.
Result HwLink::SendParameterBatch(const std::vector<ParamEntry>& batch)
{
    const auto transferer = HoldTransferer();
    return transferer ? transferer->SendParameters(batch) : Result(Result::kError);
}

// Answers the unit's own version request with the response word, a space and the version, the same
// form CheckRemoteVersion expects from the other side.
void HwLink::RegisterVersionCommand()
{
    RegisterCommand(
        SyncNames::kVersionRequest,
        [](const std::vector<std::string>& args, std::string& out, std::string& err) {
            if (args.empty())
            {
                // Nothing to compare with: the command fails, the plug-in goes on.
                err = "missing version argument";
                return false;
            }
            KLOG(kComm, kLogInfo, "Received version request from remote version ", args[0]);
            out = std::string(SyncNames::kVersionResponse) + " " + kInterfaceVersion;
            return true;
        },
        HwCommand::kCallingThread);
}

Result HwLink::RequestParam(uint32_t localId)
{
    uint32_t hardwareId = 0;
    const auto transferer = HoldTransferer();
    if (!transferer || ConvertLocalToRemoteId(localId, hardwareId) == 2)
        return Result(Result::kError);
    return transferer->RequestParameter(hardwareId);
}

// ------------------------------------------------------------ transfers

Result HwLink::DownloadFile(const std::string& remoteName, const std::string& localPath)
{
    // Taken before the transferer is fetched. StopTransferer empties the pointer before it asks
    // for this lock, so a transfer that gets its turn after that finds null and fails instead of
    // using a stopped transferer. The other transfers keep the same order.
    std::lock_guard<std::mutex> lock(mTransferLock);
    const auto transferer = HoldTransferer();
    if (!transferer)
        return Result(Result::kError);
    return transferer->Download(remoteName, localPath);
}

void HwLink::OnParameterAnswer(uint32_t hardwareId, const DataValue& value)
{
    std::lock_guard<std::mutex> lock(mConsoleLock);
    if (mConsole != nullptr)
        mConsole->ParamReceived(hardwareId, value);
}

// OnParameterAnswer calls the console under this lock, so once null has been set here no call into
// the old console is still running. The console must not call this from its own ParamReceived.
void HwLink::SetRemoteConsole(ResourceTransferer::IResourceXferListener* console)
{
    std::lock_guard<std::mutex> lock(mConsoleLock);
    mConsole = console;
}

bool HwLink::StorePreset(uint16_t index, const JuceKorvaneLib::PresetData& preset)
{
    std::lock_guard<std::mutex> lock(mTransferLock);
    const auto transferer = HoldTransferer();
    if (!transferer)
        return false;
    return transferer->StorePreset(ResourceTransferer::MakePresetResourceName(index), preset, mConverter.get())
        .IsOk();
}

bool HwLink::RetrievePreset(int32_t index, JuceKorvaneLib::PresetData& preset)
{
    std::lock_guard<std::mutex> lock(mTransferLock);
    const auto transferer = HoldTransferer();
    if (!transferer)
        return false;
    return transferer
        ->RetrievePreset(ResourceTransferer::MakePresetResourceName(static_cast<uint16_t>(index)), preset,
                         mConverter.get())
        .IsOk();
}

bool HwLink::RetrievePresetMetadata(uint16_t index, JuceKorvaneLib::PresetData& preset)
{
    std::lock_guard<std::mutex> lock(mTransferLock);
    const auto transferer = HoldTransferer();
    if (!transferer)
        return false;
    return transferer->RetrieveMetadata(ResourceTransferer::MakePresetResourceName(index), preset, mConverter.get())
        .IsOk();
}

void HwLink::SetPresetConverter(std::unique_ptr<IPresetHwVstConverter> converter)
{
    // Transfers use the converter under the same lock, so it is never replaced in the middle of
    // one. Null selects the null converter, which keeps mConverter from ever being empty.
    std::lock_guard<std::mutex> lock(mTransferLock);
    mConverter = converter ? std::move(converter) : std::make_unique<NullPresetHwVstConverter>();
}

Result HwLink::UploadFile(const std::string& localPath, const std::string& remoteName)
{
    std::lock_guard<std::mutex> lock(mTransferLock);
    const auto transferer = HoldTransferer();
    if (!transferer || !transferer->HasChannel())
        return Result(Result::kError);
    return transferer->UploadFile(localPath, remoteName);
}

} // namespace Korvane::HwVstTools
