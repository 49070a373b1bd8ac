#pragma once
// The simulated unit's device-protocol services: the frames the unit
// receives go through a dispatcher to the same data, security and system
// handlers the plug-in side uses, with unit-side implementations behind
// them:
//  - a parameter store (subscribe, get and set in protobuf and raw form;
//    changes made through the control socket notify the subscribers);
//  - authentication that succeeds, asks for a code (and checks it), refuses
//    or stays silent;
//  - a table of named commands ("[sync].Ping", "[sync].VersionRequest", ...)
//    run for the plug-in side, with chunked output in clear or enciphered
//    mode;
//  - scripted requests towards the plug-in side: commands for it to run and
//    data requests.
//
// Control commands (see RegisterCommands): param-set, param-get, auth-mode,
// version-set, unit-exec, unit-data-get, data-seen, protocol-stats, ping-mode,
// sync-log, param-push.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cobwire/Channel.h"
#include "cobwire/protocol/MessageHandler.h"
#include "cobwire/protocol/control/system/SystemHandlerSync.h"
#include "cobwire/protocol/data/DataService.h"
#include "cobwire/protocol/security/SecurityService.h"
#include "cobwire/utils/CobwireCommandManager.h"
#include "unitsim/UnitSimulator.h"

namespace Korvane::UnitSim {

class LinkComm;

class UnitProtocolService : public IUnitService
{
public:
    explicit UnitProtocolService(uint32_t maxPayload);
    ~UnitProtocolService() override;
    UnitProtocolService(const UnitProtocolService&) = delete;
    UnitProtocolService& operator=(const UnitProtocolService&) = delete;

    bool OnFrame(const Cobwire::Buffer& frame, IUnitLink& link) override;
    // Where the services send before the host has sent anything.
    void AttachLink(IUnitLink& link);

    // Adds the control commands of the services to the unit.
    void RegisterCommands(UnitSimulator& unit);

    // The link to the host and the dispatcher, for further services of the unit.
    Cobwire::Channel& GetChannel() { return *mChannel; }
    Cobwire::MessageHandler& GetDispatcher() { return *mDispatcher; }

    // One control line of the services (also used by tests in process).
    std::vector<std::string> Control(const std::string& name, const std::vector<std::string>& args);

    // More named commands the host may run (a product's own commands): the
    // handler runs every command whose name begins with prefix. Add them
    // before the host links.
    using CommandHandler =
        std::function<Cobwire::Result(const std::string& command, const std::vector<std::string>& arguments,
                                      std::string& stdOut, std::string& stdErr, int32_t& exitCode)>;
    void AddCommandHandler(const std::string& prefix, CommandHandler handler);

    // For a product the unit plays: more parameter ids (first ... last, each
    // with the value), and observers of the host's parameter sets and gets,
    // called on the dispatch thread after the store answered (they must not
    // block). Set them before the host links.
    using ParameterObserver = std::function<void(uint32_t id, const Cobwire::DataValue& value)>;
    void AddParameters(uint32_t first, uint32_t last, const Cobwire::DataValue& value);
    void SetParameterObservers(ParameterObserver onSet, ParameterObserver onGet);
    // Stores a value and notifies the host when it subscribed to the id; the
    // number of notifications sent (0 or 1).
    size_t Notify(uint32_t id, const Cobwire::DataValue& value);

private:
    class Parameters;
    class Authentication;
    class Commands;
    class SyncLog;

    void ReceptionLoop();
    std::vector<std::string> ExecuteOnHost(const std::vector<std::string>& args);
    std::vector<std::string> PushParameters(const std::vector<std::string>& args);

    std::shared_ptr<LinkComm> mComm;
    Cobwire::CodecNull mCodec;
    std::shared_ptr<Cobwire::Channel> mChannel;
    std::unique_ptr<Parameters> mParameters;
    std::unique_ptr<Authentication> mAuthentication;
    std::unique_ptr<Commands> mCommands;
    Cobwire::Data mData;
    std::unique_ptr<SyncLog> mSyncLog;
    std::unique_ptr<Cobwire::DataHandler> mDataHandler;
    std::unique_ptr<Cobwire::SecurityHandler> mSecurityHandler;
    Cobwire::CobwireCommandManager mManager;
    Cobwire::SystemHandler mSystemHandler;
    std::unique_ptr<Cobwire::SystemHandlerSync> mSyncHandler;
    std::unique_ptr<Cobwire::MessageHandler> mDispatcher;
    std::mutex mClientLock; // one data client request at a time
    Cobwire::Data mRequests;
    std::atomic<bool> mRunning{true};
    std::thread mReception;
};

// Makes the services, registers them and their control commands with the
// unit, and hands them back (the caller keeps them alive).
std::shared_ptr<UnitProtocolService> RegisterProtocolServices(UnitSimulator& unit, uint32_t maxPayload);

} // namespace Korvane::UnitSim
