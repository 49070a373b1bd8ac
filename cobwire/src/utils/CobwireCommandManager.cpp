#include "cobwire/utils/CobwireCommandManager.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "cobwire/protocol/MessagePriorityRegistry.h"

namespace Korvane::Cobwire {

namespace {
constexpr const char* kCobwireCommandManagerCategory = "cobwire.protocol.system";
constexpr uint32_t kClientTimeoutMs = 500;
constexpr size_t kDisplayLength = 64;

// Why the link of a channel can no longer carry a command, or null while it
// can: the transport is gone, or it is there but not connected.
const char* LinkLost(Channel& channel)
{
    uint32_t headerSize = 0;
    if (!channel.GetHeaderSize(headerSize).IsOk())
        return "): communication expired!";
    if (!channel.IsCommConnected())
        return "): communication disconnected!";
    return nullptr;
}

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

CobwireCommandManager::CobwireCommandManager() : mSystem(kClientTimeoutMs) {}

CobwireCommandManager::~CobwireCommandManager() { TerminateAll(0xFFFFFFFFu); }

void CobwireCommandManager::SetChannel(const std::shared_ptr<Channel>& channel)
{
    std::lock_guard<std::mutex> lock(mSendLock);
    mChannel = channel;
}

void CobwireCommandManager::SetOutputCallback(OutputCallback callback)
{
    std::lock_guard<std::mutex> lock(mCallbackLock);
    mOutputCallback = std::move(callback);
}

size_t CobwireCommandManager::CommandCount() const
{
    std::lock_guard<std::recursive_mutex> lock(mCommandLock);
    return mCommands.size();
}

void CobwireCommandManager::Forget(const std::shared_ptr<CobwireCommand>& command)
{
    if (command->mAborted)
        return;
    std::lock_guard<std::recursive_mutex> lock(mCommandLock);
    mCommands.remove(command);
}

Result CobwireCommandManager::Execute(const std::shared_ptr<CobwireCommand>& command, const Channel::Options& options,
                                      int mode, uint32_t pollPeriodMs)
{
    if (!command)
        return Result(Result::kInvalidParameter);
    {
        std::lock_guard<std::recursive_mutex> lock(mCommandLock);
        command->mResponse.Wait(0);
        command->mOutput.Wait(0);
        command->mProcessId = -1;
        command->mExecuteResult = 0;
        command->mExitCode = 0;
        command->mStatus = 0;
        command->mMessageIds.clear();
        mCommands.push_back(command);
    }
    const int64_t start = NowMs();
    COBWIRE_LOG(kCobwireCommandManagerCategory, 0, "Execute (type:", mode, ", priority:", static_cast<unsigned>(options.priority),
                "): ", command->mCommand);
    std::string display = command->mCommand;
    for (const auto& argument : command->mArguments)
    {
        COBWIRE_LOG(kCobwireCommandManagerCategory, 0, "    ", argument);
        display += " " + argument;
    }
    if (display.size() > kDisplayLength)
        display = display.substr(0, kDisplayLength) + "...";
    command->mDisplayText = display;

    struct Cleanup
    {
        CobwireCommandManager& manager;
        const std::shared_ptr<CobwireCommand>& command;
        ~Cleanup() { manager.Forget(command); }
    } cleanup{*this, command};

    std::shared_ptr<Channel> channel = mChannel.lock();
    if (!channel)
    {
        COBWIRE_LOG(kCobwireCommandManagerCategory, 3, "Execute: channel expired!");
        return Result(Result::kCommunicationError, "Execute: channel expired!");
    }
    Result sent;
    {
        std::lock_guard<std::recursive_mutex> lock(mCommandLock);
        std::lock_guard<std::mutex> send(mSendLock);
        const uint32_t id = NextMessageId();
        command->mExecuteMessageId = id;
        command->mMessageIds.push_back(id);
        command->mMessageIds.push_back(0);
        sent = mSystem.CommandExecute(*channel, options, id, command->mCommand, command->mArguments, options.timeoutMs,
                                      command->mEncryption);
    }
    if (!sent.IsOk())
        return Result(Result::kCommunicationError, "Execute (" + display + "): command execution request failed!");
    if (!command->mFinished && !command->mAborted && !command->mResponse.Wait(options.timeoutMs))
        return Result(Result::kCommunicationError, "Execute (" + display + "): command execution request timed out!");
    // A refusal in the execute response is only logged (by the response
    // handler): the execution goes on and its end comes from the unit's
    // output notifications or the time limit. The process id of a refused
    // start names no process of this command (peers answer refusals with
    // id 0, which may be another command's), so it is never polled.
    const bool refused = command->mExecuteResult != 0;
    if (mode == kModeAcknowledge)
        return Result();

    while (true)
    {
        if (NowMs() - start >= int64_t{options.timeoutMs} + 1000)
            return Result(Result::kProcessExecutionTimeout, "Execute (" + display + "): timeout!");
        // A transport that is gone has expired; one that is still there but
        // down is disconnected.
        if (const char* lost = LinkLost(*channel))
            return Result(Result::kCommunicationError, "Execute (" + display + lost);
        bool signalled = false;
        if (pollPeriodMs != 0 && !refused)
        {
            {
                std::lock_guard<std::recursive_mutex> lock(mCommandLock);
                std::lock_guard<std::mutex> send(mSendLock);
                const uint32_t id = NextMessageId();
                command->mMessageIds.push_back(id);
                COBWIRE_LOG(kCobwireCommandManagerCategory, 0, "CommandStatusRequest: PID=", command->mProcessId, ", MID=", id);
                if (!mSystem.CommandStatus(*channel, options, id, static_cast<uint32_t>(command->mProcessId),
                                           command->mEncryption)
                         .IsOk())
                {
                    // A link lost since the check above fails the request:
                    // that is what the caller is told.
                    const char* lost = LinkLost(*channel);
                    return Result(Result::kCommunicationError,
                                  "Execute (" + display + (lost != nullptr ? lost : "): command status request failed!"));
                }
            }
            signalled = command->mOutput.Wait(pollPeriodMs);
        }
        else
        {
            // A refused start is not polled, but its wait keeps the poll
            // period, so that it ends at the time limit like any other.
            signalled = command->mOutput.Wait(pollPeriodMs != 0 ? pollPeriodMs : options.timeoutMs);
        }
        if (command->mOverflowed)
            return Result(Result::kProcessExecutionError, "Execute (" + display + "): output exceeds the limit!");
        if (signalled)
        {
            OutputCallback callback;
            {
                std::lock_guard<std::mutex> lock(mCallbackLock);
                callback = mOutputCallback;
            }
            if (callback)
            {
                std::string out;
                std::string err;
                {
                    // The dispatch thread appends under this lock.
                    std::lock_guard<std::recursive_mutex> lock(mCommandLock);
                    out = command->GetStdOut();
                    err = command->GetStdErr();
                }
                callback(out, err);
            }
        }
        if (command->mFinished)
            return Result();
        if (command->mAborted)
            return Result(Result::kProcessExecutionAborted);
        if (signalled && pollPeriodMs != 0 && !refused)
            std::this_thread::sleep_for(std::chrono::milliseconds(pollPeriodMs));
    }
}

Result CobwireCommandManager::Terminate(const std::shared_ptr<CobwireCommand>& command, uint32_t timeoutMs)
{
    if (!command)
        return Result(Result::kInvalidParameter);
    command->mAborted = true;
    command->mResponse.Signal();
    command->mOutput.Signal();
    const int64_t start = NowMs();
    while (!mSendLock.try_lock())
    {
        if (NowMs() - start >= int64_t{timeoutMs})
            return Result(Result::kProcessExecutionTimeout);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    mSendLock.unlock();
    return Result();
}

Result CobwireCommandManager::TerminateAll(uint32_t timeoutMs)
{
    std::unique_lock<std::recursive_mutex> lock(mCommandLock);
    for (auto it = mCommands.begin(); it != mCommands.end();)
    {
        Terminate(*it, timeoutMs);
        it = mCommands.erase(it);
    }
    return Result();
}

int CobwireCommandManager::EventResponseCommandExecute(uint32_t messageId, int result, uint32_t processId)
{
    COBWIRE_LOG(kCobwireCommandManagerCategory, 0, "EventResponseCommandExecute - PID: ", processId, ", MID: ", messageId);
    std::lock_guard<std::recursive_mutex> lock(mCommandLock);
    for (auto& command : mCommands)
    {
        if (command->mExecuteMessageId != messageId)
            continue;
        if (result != 0)
            COBWIRE_LOG(kCobwireCommandManagerCategory, 4, "EventResponseCommandExecute (", command->mDisplayText,
                        "): remote returned an error (", result, ")");
        else
            COBWIRE_LOG(kCobwireCommandManagerCategory, 0, "EventResponseCommandExecute (", command->mDisplayText,
                        "): remote returned a success");
        command->mProcessId = static_cast<int32_t>(processId);
        command->mExecuteResult = result;
        command->mResponse.Signal();
        break;
    }
    return 0;
}

int CobwireCommandManager::EventResponseCommandTerminate(uint32_t messageId, int result)
{
    std::lock_guard<std::recursive_mutex> lock(mCommandLock);
    for (auto& command : mCommands)
    {
        if (command->mTerminateMessageId != messageId)
            continue;
        if (result != 0)
            COBWIRE_LOG(kCobwireCommandManagerCategory, 4, "EventResponseCommandTerminate (", command->mDisplayText,
                        "): remote returned an error (", result, ")");
        else
            COBWIRE_LOG(kCobwireCommandManagerCategory, 0, "EventResponseCommandTerminate (", command->mDisplayText, ") - Process ID: ",
                        command->mProcessId);
        command->mFinished = true;
        command->mResponse.Signal();
        break;
    }
    return 0;
}

namespace {
// Whether a command output notification ends the command, with its log lines.
bool Evaluate(int result, int status, int32_t exitCode)
{
    const char* prefix = "EventNotificationCommandOutput - ";
    auto exitLine = [&] { COBWIRE_LOG(kCobwireCommandManagerCategory, 0, prefix, "Command exit code: ", exitCode); };
    switch (result)
    {
    case Protobuf::SYSTEM_RESULT_SUCCESS:
        break;
    case Protobuf::SYSTEM_RESULT_ERROR:
        COBWIRE_LOG(kCobwireCommandManagerCategory, 0, prefix, "remote returned an error (generic error)");
        return true;
    case Protobuf::SYSTEM_RESULT_NOT_FOUND:
        COBWIRE_LOG(kCobwireCommandManagerCategory, 0, prefix, "remote returned an error (not found)");
        return true;
    case Protobuf::SYSTEM_RESULT_NOT_IMPLEMENTED:
        COBWIRE_LOG(kCobwireCommandManagerCategory, 0, prefix, "remote returned an error (not implemented)");
        return true;
    case Protobuf::SYSTEM_RESULT_EXECUTION_ERROR:
        COBWIRE_LOG(kCobwireCommandManagerCategory, 0, prefix, "remote returned an error (execution error)");
        return true;
    default:
        COBWIRE_LOG(kCobwireCommandManagerCategory, 3, prefix, "remote returned an error (unknown)");
        return true;
    }
    switch (status)
    {
    case Protobuf::SYSTEM_PROCESS_STATUS_UNKNOWN:
        COBWIRE_LOG(kCobwireCommandManagerCategory, 0, prefix, "Command status: unknown");
        return false;
    case Protobuf::SYSTEM_PROCESS_STATUS_RUNNING:
        COBWIRE_LOG(kCobwireCommandManagerCategory, 0, prefix, "Command status: running");
        return false;
    case Protobuf::SYSTEM_PROCESS_STATUS_TIMEOUT_KILLED:
        exitLine();
        COBWIRE_LOG(kCobwireCommandManagerCategory, 0, prefix, "Command status: timeout, killed");
        return true;
    case Protobuf::SYSTEM_PROCESS_STATUS_TERMINATED:
        exitLine();
        COBWIRE_LOG(kCobwireCommandManagerCategory, 0, prefix, "Command status: terminated");
        return true;
    case Protobuf::SYSTEM_PROCESS_STATUS_FINISHED_OK:
        exitLine();
        COBWIRE_LOG(kCobwireCommandManagerCategory, 0, prefix, "Command status: finished with success");
        return true;
    case Protobuf::SYSTEM_PROCESS_STATUS_FINISHED_ERROR:
        COBWIRE_LOG(kCobwireCommandManagerCategory, 0, prefix, "Command status: finished with error");
        exitLine();
        return true;
    case Protobuf::SYSTEM_PROCESS_STATUS_INTERNAL_ERROR:
        COBWIRE_LOG(kCobwireCommandManagerCategory, 3, prefix, "Command status: internal error");
        return true;
    default:
        COBWIRE_LOG(kCobwireCommandManagerCategory, 3, prefix, "Command status: invalid");
        return true;
    }
}
} // namespace

int CobwireCommandManager::EventNotificationCommandOutput(uint32_t messageId, int result, uint32_t processId,
                                                          int status, int32_t exitCode, std::string stdOut,
                                                          std::string stdErr)
{
    COBWIRE_LOG(kCobwireCommandManagerCategory, 0, "EventNotificationCommandOutput - PID: ", processId, ", MID: ", messageId,
                ", Status: ", status);
    std::lock_guard<std::recursive_mutex> lock(mCommandLock);
    for (auto& command : mCommands)
    {
        if (command->mProcessId != static_cast<int32_t>(processId))
            continue;
        if (std::find(command->mMessageIds.begin(), command->mMessageIds.end(), messageId) ==
            command->mMessageIds.end())
            continue;
        if (status != Protobuf::SYSTEM_PROCESS_STATUS_RUNNING)
            COBWIRE_LOG(kCobwireCommandManagerCategory, 0, "CommandExecuteSync (", command->mDisplayText, "): Status = ", status,
                        ", ExitCode = ", exitCode);
        if (!stdOut.empty())
            COBWIRE_LOG(kCobwireCommandManagerCategory, 0, "                    StdOut: ", stdOut);
        if (!stdErr.empty())
            COBWIRE_LOG(kCobwireCommandManagerCategory, 0, "                    StdErr: ", stdErr);
        if (Evaluate(result, status, exitCode))
            command->mFinished = true;
        if (command->mFinished)
            command->mStatus = status;
        command->NotifyOutput(messageId, stdOut, stdErr, exitCode);
    }
    return 0;
}

} // namespace Korvane::Cobwire
