#include "fwupdate/CommunicationHelper.h"

#include <exception>

#include "basictools/Log.h"
#include "korvaneusblib/CommUsb.h"

namespace Korvane::Updater {

namespace {
constexpr const char* kLinkCategory = "usb.update";
constexpr uint64_t kTxQueuePackets = 8;
constexpr int32_t kFirstReadTimeoutMs = 2000;
constexpr int32_t kReadTimeoutMs = 10000;
constexpr int kTransferLifetimeMs = 1000;
constexpr int kResourceRequestTimeoutMs = 500;
constexpr uint32_t kTerminateWaitMs = 1000;

[[noreturn]] void Fail(const std::string& line)
{
    CLog::Log(kLinkCategory, kLogError, line);
    throw std::exception();
}
} // namespace

Cobwire::Channel::Options CommunicationHelper::RequestOptions(uint32_t timeoutMs)
{
    // The packed header word 0x01000106: source 6 and priority 0, both given.
    Cobwire::Channel::Options options;
    options.sourceId = 6;
    options.priority = 0;
    options.timeoutMs = timeoutMs;
    return options;
}

CommunicationHelper::CommunicationHelper(const USB::UniqueDeviceIdentifier& unit, USB::IDeviceManager* deviceManager,
                                         uint32_t maxPacketSize)
    : mDeviceManager(deviceManager), mUnit(unit), mMaxPacketSize(maxPacketSize)
{
    if (mDeviceManager == nullptr)
        Fail("Failed to get LibusbDeviceManager.");
    try
    {
        mDeviceManager->AddListener(this);
        mManagerListening = true;

        std::weak_ptr<USB::BulkInterface> bulk = mDeviceManager->GetBulkInterface(mUnit);
        if (bulk.expired())
            Fail("Failed to get usb interface for device " + mUnit.ToString());

        mTransport = std::make_shared<Cobwire::CommUsb>(mUnit.mProductId, bulk, mMaxPacketSize, kTxQueuePackets,
                                                        kFirstReadTimeoutMs);
        mTransport->mRxTimeoutMs = kReadTimeoutMs;
        const Cobwire::Result opened = mTransport->Open(Cobwire::IComm::kRoleClient, true, kOpenTimeoutMs);
        if (opened.GetCode() > 1 || opened.GetCode() < 0)
            Fail("Error: cannot open USB communication: " + opened.ToString());

        mMessageHandler = std::make_unique<Cobwire::MessageHandler>();
        mChannel = std::make_shared<Cobwire::Channel>(mTransport, &mCodec);
        mCommandManager.SetChannel(mChannel);

        mStop = false;
        mDispatching = true;
        mDispatchThread = std::thread([this] { DispatchLoop(kReceiveTimeoutMs); });

        mResourceControl =
            std::make_unique<Cobwire::ResourceControl>(this, kTransferLifetimeMs, kResourceRequestTimeoutMs);
        mResourceHandler = std::make_unique<Cobwire::ResourceHandler>(mResourceControl.get());
        if (const Cobwire::Result r = mMessageHandler->AddResourceHandler(mResourceHandler.get()); !r.IsOk())
            Fail("Error: cannot register resource handler! " + r.ToString());

        mSystemHandler = std::make_unique<Cobwire::SystemHandler>();
        mSystemHandler->implementation = &mCommandManager;
        if (const Cobwire::Result r = mMessageHandler->AddSystemHandler(mSystemHandler.get()); !r.IsOk())
            Fail("Error: cannot register system handler! " + r.ToString());

        mTransport->AddListener(this);
        mTransportListening = true;
    }
    catch (...)
    {
        // A link built part way is taken down before the exception leaves:
        // the device manager never calls it afterwards and no thread of it
        // runs on.
        Close();
        throw std::exception();
    }
}

CommunicationHelper::~CommunicationHelper() { Close(); }

void CommunicationHelper::Close()
{
    if (mManagerListening)
    {
        mDeviceManager->RemoveListener(this);
        mManagerListening = false;
    }
    if (mTransport)
    {
        if (mTransportListening)
        {
            mTransport->RemoveListener(this);
            mTransportListening = false;
        }
        mTransport->Pause(Cobwire::Semaphore::kInfinite);
    }
    if (mDispatchThread.joinable())
    {
        mStop = true;
        mLoopEnded.Wait(Cobwire::Semaphore::kInfinite);
        mDispatchThread.join();
    }
    // The dispatcher goes first: its own thread hands queued messages to the
    // handlers until it is joined.
    mMessageHandler.reset();
    mCommandManager.SetOutputCallback({});
    mCommandManager.TerminateAll(kTerminateWaitMs);
    mSystemHandler.reset();
    // The control joins its fast-download threads, whose senders call into
    // the resource handler: the handler goes after it.
    mResourceControl.reset();
    mResourceHandler.reset();
    mChannel.reset();
    mTransport.reset();
}

void CommunicationHelper::DispatchLoop(uint32_t timeoutMs)
{
    while (!mStop.load())
    {
        // The transport is released only after this thread was joined.
        const Cobwire::Result r = mMessageHandler->Receive(*mChannel, timeoutMs);
        if (r.GetCode() == Cobwire::Result::kIncompatibleVersion)
        {
            CLog::Log(kLinkCategory, kLogError, "Error: incompatible protocol version!");
            break;
        }
    }
    mDispatching = false;
    mLoopEnded.Signal();
}

Cobwire::Result CommunicationHelper::RunCommand(const std::shared_ptr<Cobwire::CobwireCommand>& command,
                                                const Cobwire::Channel::Options& options, int32_t pollMs)
{
    return mCommandManager.Execute(command, options, Cobwire::CobwireCommandManager::kModeWaitForEnd,
                                   static_cast<uint32_t>(pollMs < 0 ? 0 : pollMs));
}

Cobwire::Result CommunicationHelper::StartCommand(const std::shared_ptr<Cobwire::CobwireCommand>& command,
                                                  const Cobwire::Channel::Options& options, int32_t pollMs)
{
    return mCommandManager.Execute(command, options, Cobwire::CobwireCommandManager::kModeAcknowledge,
                                   static_cast<uint32_t>(pollMs < 0 ? 0 : pollMs));
}

void CommunicationHelper::SetCommandOutputCallback(Cobwire::CobwireCommandManager::OutputCallback callback)
{
    mCommandManager.SetOutputCallback(std::move(callback));
}

void CommunicationHelper::OnEvent(const Cobwire::EventComm& event)
{
    if (event.mKind != Cobwire::EventComm::kDisconnected)
        return;
    CLog::Log(kLinkCategory, kLogNotice, "Device disconnected (1)!");
    mCommandManager.TerminateAll(kTerminateWaitMs);
}

void CommunicationHelper::OnUsbDeviceEvent(USB::IDeviceManager*, const USB::UniqueDeviceIdentifier& identifier,
                                           bool arrived)
{
    if (arrived || !identifier.IsSameDevice(mUnit))
        return;
    CLog::Log(kLinkCategory, kLogNotice, "Device disconnected (2)!");
    mCommandManager.TerminateAll(kTerminateWaitMs);
}

namespace {
FwUpdate::Result OneShot(const USB::UniqueDeviceIdentifier& unit, USB::IDeviceManager* deviceManager,
                         uint32_t maxPacketSize, const std::string& name, const std::vector<std::string>& arguments,
                         uint32_t timeoutMs, int32_t pollMs, bool wait)
{
    try
    {
        CommunicationHelper link(unit, deviceManager, maxPacketSize);
        auto command = std::make_shared<Cobwire::CobwireCommand>(name, arguments, 0);
        const Cobwire::Channel::Options options = CommunicationHelper::RequestOptions(timeoutMs);
        const Cobwire::Result r =
            wait ? link.RunCommand(command, options, pollMs) : link.StartCommand(command, options, pollMs);
        return r.GetCode() == 0 || r.GetCode() == 1 ? FwUpdate::kSuccess : FwUpdate::kUpdateError;
    }
    catch (const std::exception&)
    {
        return FwUpdate::kUpdateError;
    }
}
} // namespace

FwUpdate::Result RunRemoteCommand(const USB::UniqueDeviceIdentifier& unit, USB::IDeviceManager* deviceManager,
                                  uint32_t maxPacketSize, const std::string& command,
                                  const std::vector<std::string>& arguments, uint32_t timeoutMs, int32_t pollMs)
{
    return OneShot(unit, deviceManager, maxPacketSize, command, arguments, timeoutMs, pollMs, true);
}

FwUpdate::Result StartRemoteCommand(const USB::UniqueDeviceIdentifier& unit, USB::IDeviceManager* deviceManager,
                                    uint32_t maxPacketSize, const std::string& command,
                                    const std::vector<std::string>& arguments, uint32_t timeoutMs, int32_t pollMs)
{
    return OneShot(unit, deviceManager, maxPacketSize, command, arguments, timeoutMs, pollMs, false);
}

} // namespace Korvane::Updater
