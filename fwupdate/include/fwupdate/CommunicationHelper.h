#pragma once
// The device-protocol link the updaters open to a unit over its USB bulk
// interface for the length of an update, apart from the plug-in's own
// hardware link: a USB transport, a channel with the pass-through codec, a
// dispatcher with a resource and a system handler, the upload client and the
// remote-command manager, and a thread that receives and dispatches the
// unit's messages. The unit leaving (told by the transport or by the device
// manager) ends every running command.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cobwire/Channel.h"
#include "cobwire/IComm.h"
#include "cobwire/Semaphore.h"
#include "cobwire/protocol/Handlers.h"
#include "cobwire/protocol/MessageHandler.h"
#include "cobwire/protocol/control/resource/ResourceControl.h"
#include "cobwire/utils/CobwireCommandManager.h"
#include "fwupdate/Result.h"
#include "korvaneusblib/DeviceIdentifier.h"
#include "korvaneusblib/DeviceManager.h"

namespace Korvane::Cobwire {
class CommUsb;
}

namespace Korvane::Updater {

class CommunicationHelper : public Korvane::IEventListener<Cobwire::EventComm>,
                            public Cobwire::ResourceControlHandler,
                            public USB::IDeviceManager::ManagerListener
{
public:
    static constexpr uint32_t kReceiveTimeoutMs = 1000;
    static constexpr uint32_t kOpenTimeoutMs = 5000;

    // Opens the link; throws a plain std::exception (the log line says what
    // failed), leaving nothing registered and no thread running.
    CommunicationHelper(const USB::UniqueDeviceIdentifier& unit, USB::IDeviceManager* deviceManager,
                        uint32_t maxPacketSize);
    ~CommunicationHelper() override;
    CommunicationHelper(const CommunicationHelper&) = delete;
    CommunicationHelper& operator=(const CommunicationHelper&) = delete;

    // The options every update command is sent with; only the timeout varies.
    static Cobwire::Channel::Options RequestOptions(uint32_t timeoutMs);

    // Runs the command until it ends (status requests every pollMs; 0 waits
    // on the options' timeout instead).
    Cobwire::Result RunCommand(const std::shared_ptr<Cobwire::CobwireCommand>& command,
                               const Cobwire::Channel::Options& options, int32_t pollMs);
    // Returns once the unit accepted the command.
    Cobwire::Result StartCommand(const std::shared_ptr<Cobwire::CobwireCommand>& command,
                                 const Cobwire::Channel::Options& options, int32_t pollMs);
    void SetCommandOutputCallback(Cobwire::CobwireCommandManager::OutputCallback callback);

    Cobwire::ResourceControl& GetResourceControl() { return *mResourceControl; }
    std::shared_ptr<Cobwire::Channel> GetChannel() const { return mChannel; }
    Cobwire::CobwireCommandManager& GetCommandManager() { return mCommandManager; }
    const USB::UniqueDeviceIdentifier& GetUnit() const { return mUnit; }
    uint32_t GetMaxPacketSize() const { return mMaxPacketSize; }
    // False once the dispatch thread left its loop on its own (a unit of
    // another protocol version).
    bool IsDispatching() const { return mDispatching.load(); }

    void OnEvent(const Cobwire::EventComm& event) override;
    void OnUsbDeviceEvent(USB::IDeviceManager* manager, const USB::UniqueDeviceIdentifier& identifier,
                          bool arrived) override;

private:
    void DispatchLoop(uint32_t timeoutMs);
    // Undoes whatever the constructor built, in reverse order; also for a
    // link whose construction failed part way.
    void Close();

    USB::IDeviceManager* mDeviceManager;
    USB::UniqueDeviceIdentifier mUnit;
    std::shared_ptr<Cobwire::CommUsb> mTransport;
    std::shared_ptr<Cobwire::Channel> mChannel;
    Cobwire::CodecNull mCodec;
    std::unique_ptr<Cobwire::MessageHandler> mMessageHandler;
    uint32_t mMaxPacketSize;
    std::thread mDispatchThread;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mDispatching{false};
    Cobwire::Semaphore mLoopEnded;
    std::unique_ptr<Cobwire::ResourceControl> mResourceControl;
    std::unique_ptr<Cobwire::ResourceHandler> mResourceHandler;
    Cobwire::CobwireCommandManager mCommandManager;
    std::unique_ptr<Cobwire::SystemHandler> mSystemHandler;
    bool mManagerListening = false;
    bool mTransportListening = false;
};

// One command over a link opened for it alone, waiting for the command's end
// or only for the unit to accept it; the link is closed before they return.
// Code 0 when the command's result is a success, 23 otherwise (a link that
// cannot be opened too).
FwUpdate::Result RunRemoteCommand(const USB::UniqueDeviceIdentifier& unit, USB::IDeviceManager* deviceManager,
                                  uint32_t maxPacketSize, const std::string& command,
                                  const std::vector<std::string>& arguments, uint32_t timeoutMs, int32_t pollMs);
FwUpdate::Result StartRemoteCommand(const USB::UniqueDeviceIdentifier& unit, USB::IDeviceManager* deviceManager,
                                    uint32_t maxPacketSize, const std::string& command,
                                    const std::vector<std::string>& arguments, uint32_t timeoutMs, int32_t pollMs);

} // namespace Korvane::Updater
