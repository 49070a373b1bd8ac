#pragma once
// The remote console of an instance with a hardware link: the plug-in's
// console plus ten commands that list the visible units, link and unlink
// one, set and read a parameter on the unit, move files, run commands on the
// unit and start a firmware update. A developer and test tool: each command
// answers a short text report.
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include "HwLink.h"
#include "wrapperlib/Remote/RemoteController.h"

namespace Korvane::WrapperLib {
class BaseController;
}

namespace Korvane::HwVstTools {

class HwVstRemoteController : public WrapperLib::RemoteController, public ResourceTransferer::IResourceXferListener
{
public:
    // How long getparam waits for the unit's answer.
    static constexpr std::chrono::milliseconds kGetParamWait{1000};

    // The console that the controller base asks its link controller for:
    // the controller must be a link controller (HwVstController).
    explicit HwVstRemoteController(WrapperLib::BaseController* controller);
    // A console over any host (tests) driving the given link.
    HwVstRemoteController(std::unique_ptr<WrapperLib::IConsoleHost> host, HwLink& link, const std::string& serverName);
    ~HwVstRemoteController() override;

    // IResourceXferListener: a get answer fulfils the pending getparam.
    void ParamReceived(uint32_t hardwareId, const Cobwire::DataValue& value) override;
    void OnConnectionStatus(bool) override {}

private:
    void AddHardwareCommands();
    std::string ListDevices(const Tokens& tokens);
    std::string Link(const Tokens& tokens);
    std::string Unlink(const Tokens& tokens);
    std::string SetRemoteParam(const Tokens& tokens);
    std::string GetRemoteParam(const Tokens& tokens);
    std::string Download(const Tokens& tokens);
    std::string Upload(const Tokens& tokens);
    std::string RemoteCommand(const Tokens& tokens, uint8_t destination);
    std::string Update(const Tokens& tokens);

    HwLink& mLink;
    std::mutex mPromiseLock;
    std::promise<Cobwire::DataValue> mParamPromise;
    // An update posted by the console: one not started yet does not run once
    // the console goes, and the console does not go (nor its link) while
    // one runs.
    struct UpdateWatch
    {
        std::mutex lock;
        std::condition_variable ended;
        bool alive = true;
        int running = 0;
    };
    std::shared_ptr<UpdateWatch> mUpdates = std::make_shared<UpdateWatch>();
};

} // namespace Korvane::HwVstTools
