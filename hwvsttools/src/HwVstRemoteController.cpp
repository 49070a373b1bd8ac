#include "HwVstRemoteController.h"

#include <juce_events/juce_events.h>

#include <sstream>
#include <stdexcept>

#include "HwVstController.h"
#include "MultiInstanceManagerImpl.h"
#include "RunBlockingJob.h"
#include "wrapperlib/VST3/BaseController.h"
#include "basictools/Log.h"
#include "basictools/StandardNumbers.h"

namespace Korvane::HwVstTools {

using Cobwire::Result;

namespace {

constexpr const char* kCategory = "hwvst.rc";

} // namespace

HwVstRemoteController::HwVstRemoteController(WrapperLib::BaseController* controller)
    : RemoteController(*controller, kServerName), mLink(dynamic_cast<HwVstController&>(*controller))
{
    AddHardwareCommands();
}

HwVstRemoteController::HwVstRemoteController(std::unique_ptr<WrapperLib::IConsoleHost> host, HwLink& link,
                                             const std::string& serverName)
    : RemoteController(std::move(host), serverName), mLink(link)
{
    AddHardwareCommands();
}

HwVstRemoteController::~HwVstRemoteController()
{
    // A posted update not started yet never starts; one that runs ends
    // before the link it works on can go. On the message thread its loop
    // goes on meanwhile, as the update itself lets it.
    {
        std::unique_lock<std::mutex> lock(mUpdates->lock);
        mUpdates->alive = false;
        auto* manager = juce::MessageManager::getInstanceWithoutCreating();
        if (manager != nullptr && manager->isThisTheMessageThread())
        {
            while (mUpdates->running > 0)
            {
                lock.unlock();
                manager->runDispatchLoopUntil(50);
                lock.lock();
            }
        }
        else
        {
            mUpdates->ended.wait(lock, [this] { return mUpdates->running == 0; });
        }
    }
    // No get answer reaches this console any more; a reader still waiting
    // gets a broken promise.
    mLink.SetRemoteConsole(nullptr);
    std::lock_guard<std::mutex> lock(mPromiseLock);
    mParamPromise = {};
}

void HwVstRemoteController::AddHardwareCommands()
{
    // The table is changed while no line can be served.
    GetServer().Stop();
    mLink.SetRemoteConsole(this);
    using T = const Tokens&;
    AddCommand("ld", {"ld : ", "List the available devices", "", [this](T t) { return ListDevices(t); }, {}});
    AddCommand("link", {"link  <connection-id>: ", "Link with the given connection.", "",
                        [this](T t) { return Link(t); }, {}});
    AddCommand("unlink", {"unlink : ", "Unlink the current connection.", "", [this](T t) { return Unlink(t); }, {}});
    AddCommand("setparam", {"setparam <id> <value> : ", "Set remote param value.",
                            "The id should be an integer and the value should be a float between 0 and 1 (format 0.00)",
                            [this](T t) { return SetRemoteParam(t); }, {}});
    AddCommand("getparam", {"getparam <id> : ", "Get remote param value.", "The id should be an integer.",
                            [this](T t) { return GetRemoteParam(t); }, {}});
    AddCommand("dl", {"dl <remote-path> <local-path> : ", "Download a file from remote path.", "",
                      [this](T t) { return Download(t); }, {}});
    AddCommand("ul", {"ul <local-path> <remote-path> : ", "Upload a file to remote path.", "",
                      [this](T t) { return Upload(t); }, {}});
    AddCommand("app-cmd",
               {"app-cmd <command> <args...> : ",
                "Execute the given command on the remote target, it will be executed by the application.", "",
                [this](T t) { return RemoteCommand(t, 1); }, {}});
    AddCommand("internal-cmd",
               {"internal-cmd <command> <args...> : ",
                "Execute the given command on the remote target, it will be executed by the daemon.", "",
                [this](T t) { return RemoteCommand(t, 0); }, {}});
    AddCommand("update", {"update <filepath> : ", "Update the currently selected device from the given file.", "",
                          [this](T t) { return Update(t); }, {}});
    GetServer().Start([this](const std::shared_ptr<IPC::IMessageServer::Session>& session, const std::string& text,
                             bool replyExpected) { OnMessage(session, text, replyExpected); });
}

void HwVstRemoteController::ParamReceived(uint32_t, const Cobwire::DataValue& value)
{
    std::lock_guard<std::mutex> lock(mPromiseLock);
    try
    {
        mParamPromise.set_value(value);
    }
    catch (const std::future_error& error)
    {
        KLOG(kCategory, kLogError, error.what());
    }
}

std::string HwVstRemoteController::ListDevices(const Tokens&)
{
    std::ostringstream os;
    for (const auto& [id, connection] : MultiInstanceManagerImpl::GetInstance().GetConnections())
    {
        os << "ConnectionKey: " << id.productId << "-" << id.serialNumber << "-" << MultiInstanceManagerImpl::ConnectionTypeText(id.type)
           << " {" << '\n';
        os << "\tproduct: " << (connection ? connection->name : std::string()) << '\n';
        os << "\tid: " << (connection ? connection->addressKey : std::string()) << '\n';
        os << "\tserial: " << (connection ? connection->serialNumber : std::string()) << '\n';
        os << "}" << '\n';
    }
    return os.str();
}

std::string HwVstRemoteController::Link(const Tokens& tokens)
{
    const std::string& key = tokens[1];
    // product id - serial - type; a serial may hold dashes of its own.
    const auto first = key.find('-');
    const auto last = key.rfind('-');
    if (first == std::string::npos || last == first)
        return "Bad input: " + key;
    const std::string typeName = key.substr(last + 1);
    Pansync::ConnectionId id;
    id.productId = static_cast<uint16_t>(StandardStoi(key.substr(0, first)) & 0xFFFF);
    id.serialNumber = key.substr(first + 1, last - first - 1);
    id.type = MultiInstanceManagerImpl::ConnectionTypeFromText(typeName);
    bool linked = false;
    RunBlockingJob([&] { linked = mLink.ConnectTo(id); });
    return "Link with connection: " + key + " Status: " + (linked ? "OK" : "KO") + "\n";
}

std::string HwVstRemoteController::Unlink(const Tokens&)
{
    const Pansync::ConnectionId id = mLink.GetCurrentConnectionId();
    const std::string reply = "Unklink with connection: " + id.serialNumber + "-" + MultiInstanceManagerImpl::ConnectionTypeText(id.type);
    mLink.ReleaseLink();
    return reply;
}

std::string HwVstRemoteController::SetRemoteParam(const Tokens& tokens)
{
    std::string reply = "Set param " + tokens[1] + " with value " + tokens[2] + "\n";
    const float value = StandardStof(tokens[2]);
    const int id = StandardStoi(tokens[1]);
    const Result result = mLink.SendParam(static_cast<uint32_t>(id), HwParamValue{false, value, {}});
    return reply + "Result: " + result.ToString() + "\n";
}

std::string HwVstRemoteController::GetRemoteParam(const Tokens& tokens)
{
    std::future<Cobwire::DataValue> future;
    {
        std::lock_guard<std::mutex> lock(mPromiseLock);
        mParamPromise = {};
        future = mParamPromise.get_future();
    }
    const int id = StandardStoi(tokens[1]);
    const Result result = mLink.RequestParam(static_cast<uint32_t>(id));
    std::string value;
    if (result.IsOk())
    {
        // The wait holds the message thread: it is bounded.
        if (future.wait_for(kGetParamWait) != std::future_status::ready)
            throw std::runtime_error("no answer from the unit within " + std::to_string(kGetParamWait.count()) +
                                     " ms (Result: " + result.ToString() + ")");
        value = ResourceTransferer::ValueText(future.get());
    }
    return "Get param " + tokens[1] + " with value " + value + "\n" + "Result: " + result.ToString() + "\n";
}

std::string HwVstRemoteController::Download(const Tokens& tokens)
{
    std::string reply = "Download: " + tokens[1] + " --> " + tokens[2] + "\n";
    Result result;
    RunBlockingJob([&] { result = mLink.DownloadFile(tokens[1], tokens[2]); });
    return reply + "Result: " + result.ToString() + "\n";
}

std::string HwVstRemoteController::Upload(const Tokens& tokens)
{
    std::string reply = "Upload: " + tokens[1] + " --> " + tokens[2] + "\n";
    Result result;
    RunBlockingJob([&] { result = mLink.UploadFile(tokens[1], tokens[2]); });
    return reply + "Result: " + result.ToString() + "\n";
}

std::string HwVstRemoteController::RemoteCommand(const Tokens& tokens, uint8_t destination)
{
    const std::string& command = tokens[1];
    std::vector<std::string> arguments;
    for (size_t i = 2; i < tokens.size(); ++i)
        arguments.push_back(tokens[i]);
    std::string reply = "Cmd exec: " + command;
    for (const auto& argument : arguments)
        reply += " " + argument;
    reply += "\n";
    std::string out;
    std::string err;
    Result result(Result::kError);
    if (const auto transferer = mLink.HoldTransferer())
        result = transferer->ExecuteRemoteCommand(command, arguments, out, err, destination, 100, 5000, 0);
    return reply + "Result: " + result.ToString() + "\n" + "Out: \n" + out + "\n" + "Err: \n" + err + "\n";
}

std::string HwVstRemoteController::Update(const Tokens& tokens)
{
    // The update runs on the message thread's watch, the message loop going
    // on meanwhile; the reply does not wait for it.
    HwLink* link = &mLink;
    const std::string file = tokens[1];
    std::shared_ptr<UpdateWatch> watch = mUpdates;
    juce::MessageManager::callAsync([link, file, watch] {
        {
            std::lock_guard<std::mutex> lock(watch->lock);
            if (!watch->alive)
                return;
            ++watch->running;
        }
        RunBlockingJob([link, file] { link->RunFileUpdate(file); });
        {
            std::lock_guard<std::mutex> lock(watch->lock);
            --watch->running;
        }
        watch->ended.notify_all();
    });
    return "Update device from file: " + tokens[1] + "\n";
}

} // namespace Korvane::HwVstTools
