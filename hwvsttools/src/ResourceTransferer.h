#pragma once
// The device-protocol endpoint of one hardware link: channel, dispatcher and
// service handlers over the unit's transport, the resource-transfer client,
// the remote-command manager and the reception thread. Offers transfers,
// remote commands and parameter requests to the link; hands what the unit
// sends (parameter values, authentication answers, commands for the
// plug-in) to its owner and listeners.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CommandExecutor.h"
#include "ParamQueue.h"
#include "cobwire/Channel.h"
#include "cobwire/EventSource.h"
#include "cobwire/IComm.h"
#include "cobwire/Semaphore.h"
#include "cobwire/protocol/Handlers.h"
#include "cobwire/protocol/MessageHandler.h"
#include "cobwire/protocol/control/resource/ResourceControl.h"
#include "cobwire/protocol/control/system/SystemHandlerSync.h"
#include "cobwire/protocol/data/DataService.h"
#include "cobwire/protocol/security/SecurityService.h"
#include "cobwire/utils/CobwireCommandManager.h"
#include "korvaneusblib/connection/DeviceDescriptions.h"

namespace Korvane::JuceKorvaneLib {
class PresetData;
}

namespace Korvane::HwVstTools {

class IPresetHwVstConverter;

// What the transferer needs of the link that owns it.
class ITransfererOwner
{
public:
    using SecurityResult = Cobwire::Protobuf::SecurityResult;
    virtual ~ITransfererOwner() = default;
    virtual const ICommandDispatcher& GetCommandDispatcher() const = 0;
    virtual SecurityResult CheckAuthentication(const std::string& userId) = 0;
    virtual SecurityResult CheckAuthenticationWithPin(const std::string& userId, const std::string& pin) = 0;
    virtual float GetFloatParamValue(uint32_t id) = 0;
    // Destination endpoint of transfers (1, the unit's application).
    virtual int32_t GetRemoteEndpoint() const { return 1; }
    // Device description of the linked unit (encodings of parameter requests).
    virtual const Pansync::DeviceDescription& GetLinkDeviceDescription() const = 0;
    // Runs a function on the message thread and waits for it.
    virtual void RunOnMessageThreadAndWait(const std::function<void()>& function) = 0;
    // Every parameter of a get answer, after the listeners: the owner's
    // remote console waits for these.
    virtual void OnParameterAnswer(uint32_t, const Cobwire::DataValue&) {}
};

class ResourceTransferer : public Cobwire::ResourceControlHandler,
                           public Cobwire::IDataHandlerImplementation,
                           public Cobwire::ISecurityHandlerImplementation
{
public:
    class IResourceXferListener : public IEventListener<Cobwire::EventComm>
    {
    public:
        // Connected on a connect event; a disconnect, or a frame of another
        // header version (a stream the link can no longer trust, also where
        // the transport stays up), is a lost link. A frame's signal flag
        // carries no connection status: the frame itself still arrives.
        void OnEvent(const Cobwire::EventComm& event) override
        {
            if (event.mKind == Cobwire::EventComm::kConnected)
                OnConnectionStatus(true);
            else if (event.mKind == Cobwire::EventComm::kDisconnected || event.mKind == Cobwire::EventComm::kBadVersion)
                OnConnectionStatus(false);
        }
        virtual void ParamReceived(uint32_t hardwareId, const Cobwire::DataValue& value) = 0;
        virtual void OnConnectionStatus(bool connected) = 0;
    };

    class CommandExecution : public Cobwire::ICommandExecution
    {
    public:
        explicit CommandExecution(ITransfererOwner* owner) : mOwner(owner) {}
        Cobwire::Result Execute(const std::string& command, const std::vector<std::string>& arguments,
                                std::string& stdOut, std::string& stdErr, int32_t& exitCode) override;

    private:
        ITransfererOwner* mOwner;
    };

    static constexpr uint32_t kReceiveTimeoutMs = 200;
    static constexpr uint32_t kTransferTimeoutMs = 120000;
    // Parameter sets, gets and the ping wait at most this long for room in
    // the transport's transmit queue.
    static constexpr uint32_t kParamRequestTimeoutMs = 5;
    // Bytes of an answer to a resource request beside the resource's own
    // bytes (message id, result, offset, sizes, field tags).
    static constexpr int32_t kRetrieveAnswerEnvelope =
        static_cast<int32_t>(Cobwire::ResourceControl::kRetrieveAnswerEnvelope);

    // rootFolder: where the unit's own file requests may read and write
    // (empty: nowhere). requireAuthentication: control and data messages are
    // accepted only after the unit accepted our authentication.
    ResourceTransferer(ITransfererOwner* owner, std::weak_ptr<Cobwire::IComm> comm, int32_t chunkSize,
                       int32_t presetSize, int32_t metadataSize, int32_t chunksPerAck,
                       const std::string& rootFolder = {}, bool requireAuthentication = false);
    ~ResourceTransferer() override;
    ResourceTransferer(const ResourceTransferer&) = delete;
    ResourceTransferer& operator=(const ResourceTransferer&) = delete;

    bool HasChannel() const { return mChannel != nullptr; }
    const std::shared_ptr<Cobwire::Channel>& GetChannel() const { return mChannel; }

    // Also listens to the transport's events through the listener.
    void AddListener(IResourceXferListener* listener);
    void RemoveListener(IResourceXferListener* listener);

    Cobwire::Result Download(const std::string& remotePath, const std::string& localPath);
    Cobwire::Result UploadFile(const std::string& localPath, const std::string& remoteName);
    static std::string MakePresetResourceName(uint16_t index);
    // A parameter value as the standard stream writes it (8-bit values as characters).
    static std::string ValueText(const Cobwire::DataValue& value);
    // One hardware preset through the product's converter. A retrieval
    // whose transfer failed or whose record does not have the expected size
    // fails (-1 or the transfer's result) without touching the preset.
    Cobwire::Result RetrievePreset(const std::string& remoteName, JuceKorvaneLib::PresetData& preset,
                                   IPresetHwVstConverter* converter);
    Cobwire::Result RetrieveMetadata(const std::string& remoteName, JuceKorvaneLib::PresetData& preset,
                                     IPresetHwVstConverter* converter);
    Cobwire::Result StorePreset(const std::string& remoteName, const JuceKorvaneLib::PresetData& preset,
                                IPresetHwVstConverter* converter);

    Cobwire::Result ExecuteRemoteCommand(const std::string& command, const std::vector<std::string>& arguments,
                                         std::string& stdOut, std::string& stdErr, uint8_t destination,
                                         uint8_t priority, uint32_t timeoutMs, uint32_t pollPeriodMs = 0);
    Cobwire::Result SendPing(const Cobwire::DataValue& value);
    Cobwire::Result SendParameters(const std::vector<ParamEntry>& batch);
    Cobwire::Result RequestParameter(uint32_t hardwareId);
    Cobwire::Result SubscribeAll();
    Cobwire::Result RequestAuthentication(const std::string& host);
    Cobwire::Result RequestAuthenticationWithPin(const std::string& host, const std::string& pin);

    // Tear-down driven by the owner, every wait bounded: stops transfers,
    // terminates remote commands, stops and joins the reception thread.
    void Stop(uint32_t transferStopTimeoutMs);

    std::atomic<int32_t>& AuthenticationStatus() { return mAuthenticationStatus; }
    Cobwire::Semaphore& AuthenticationSemaphore() { return mAuthenticationSemaphore; }

    // ResourceControlHandler
    void OnUploadDone(const Cobwire::Result& result, std::string remoteName, std::string localPath, int location,
                      uint32_t bytesSent) override;
    void OnDownloadDone(uint32_t contextId, const Cobwire::Result& result, std::string remoteName,
                        std::string localPath, int location, uint32_t bytesReceived) override;

    // IDataHandlerImplementation
    uint8_t EventResponseParameterSubscribe(uint32_t messageId, uint8_t result,
                                            const std::vector<Cobwire::DataParameterSubscribeResponse>& entries) override;
    uint8_t EventNotificationParameter(uint32_t messageId,
                                       const std::vector<Cobwire::DataParameterNotification>& parameters) override;
    uint8_t EventRequestParameterGet(const std::vector<Cobwire::DataParameterId>& ids,
                                     std::vector<Cobwire::DataParameterGetResponse>& answers) override;
    uint8_t EventResponseParameterGet(uint32_t messageId, uint8_t result,
                                      const std::vector<Cobwire::DataParameterGetResponse>& entries) override;
    uint8_t EventRequestParameterSet(const std::vector<Cobwire::DataParameter>& parameters,
                                     std::vector<Cobwire::DataParameterSetResponse>& answers) override;
    uint8_t EventResponseParameterSet(uint32_t messageId, uint8_t result,
                                      const std::vector<Cobwire::DataParameterSetResponse>& entries) override;

    // ISecurityHandlerImplementation
    using Cobwire::ISecurityHandlerImplementation::EventRequestAuthentication;
    SecurityResult EventRequestAuthentication(const std::string& userId) override;
    SecurityResult EventRequestAuthentication(const std::string& userId, const std::string& code) override;
    SecurityResult EventResponseAuthentication(uint32_t messageId, SecurityResult result) override;

private:
    Cobwire::Channel::Options Options(uint8_t destination, uint32_t timeoutMs, uint8_t priority) const;
    void ReceptionLoop();
    void Deliver(uint32_t id, const Cobwire::DataValue& value);
    // Reads one resource of the given size into memory; the transfer's result.
    // The size of the pieces a record of recordSize bytes is asked in.
    uint32_t RetrieveChunk(int32_t recordSize) const;
    Cobwire::Result RetrieveRecord(const std::string& remoteName, int location, int32_t size, uint32_t chunkSize,
                                   std::vector<uint8_t>& record);

    ITransfererOwner* mOwner;
    std::weak_ptr<Cobwire::IComm> mComm;
    std::shared_ptr<Cobwire::Channel> mChannel;
    Cobwire::CodecNull mCodec;
    std::unique_ptr<Cobwire::MessageHandler> mMessageHandler;
    std::thread mReceptionThread;
    std::atomic<bool> mReceptionStop{false};
    Cobwire::Semaphore mReceptionEnded;
    std::unique_ptr<Cobwire::ResourceControl> mResourceControl;
    std::unique_ptr<Cobwire::ResourceHandler> mResourceHandler;
    std::unique_ptr<Cobwire::SecurityHandler> mSecurityHandler;
    Cobwire::Semaphore mAuthenticationSemaphore;
    std::atomic<int32_t> mAuthenticationStatus{1};
    std::unique_ptr<Cobwire::DataHandler> mDataHandler;
    Cobwire::Data mData{0xFFFFFFFFu};
    int32_t mChunkSize;
    int32_t mPresetSize;
    int32_t mMetadataSize;
    Cobwire::Semaphore mTransferDone;
    Cobwire::Result mLastTransferResult;
    CommandExecution mCommandExecution;
    Cobwire::CobwireCommandManager mCommandManager;
    std::unique_ptr<Cobwire::SystemHandler> mSystemHandler;
    std::unique_ptr<Cobwire::SystemHandlerSync> mSystemHandlerSync;
    std::mutex mRequestLock; // one data or security request at a time on the channel
    std::mutex mListenersLock;
    std::vector<IResourceXferListener*> mListeners;
    std::atomic<bool> mStopped{false};
};

} // namespace Korvane::HwVstTools
