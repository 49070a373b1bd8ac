#include "cobwire/protocol/control/system/SystemHandlerSync.h"

#include <chrono>
#include <vector>

#include "basictools/SystemTools.h"
#include "cobwire/protocol/control/system/SystemService.h"

namespace Korvane::Cobwire {

namespace {
constexpr const char* kSystemHandlerSyncCategory = "cobwire.protocol.system";
std::atomic<uint32_t> gProcessIds{0};

int64_t SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Result NotServed() { return Result(Result::kNotImplemented); }

// The command that runs on this thread, for its streamed output.
struct RunningCommand
{
    SystemHandlerSync::CommandRunParameters* record = nullptr;
    uint32_t processId = 0;
};
thread_local RunningCommand tRunning;
} // namespace

bool StreamCommandOutput(const std::string& stdOut)
{
    SystemHandlerSync::CommandRunParameters* record = tRunning.record;
    if (record == nullptr || record->mChannelInvalid.load() || record->mChannel == nullptr)
        return false;
    // Message id 0: output the peer did not ask for, kept after the answers
    // to its own requests.
    return SendCommandOutput(*record->mChannel, record->mOptions, 0, record->mEncryption, tRunning.processId, stdOut,
                             {}, Protobuf::SYSTEM_PROCESS_STATUS_RUNNING, 0)
        .IsOk();
}

uint32_t NextProcessId() { return gProcessIds.fetch_add(1); }

SystemHandlerSync::CommandRunParameters::~CommandRunParameters()
{
    if (mThread.joinable())
        mThread.join();
}

SystemHandlerSync::SystemHandlerSync(ICommandExecution* commandExecution)
    : SystemHandlerSync(commandExecution, Limits{}, Clock{})
{
}

SystemHandlerSync::SystemHandlerSync(ICommandExecution* commandExecution, Limits limits, Clock clock)
    : mCommandExecution(commandExecution), mLimits(limits), mClock(clock ? std::move(clock) : Clock(SteadyNs))
{
    if (mCommandExecution == nullptr)
        throw std::invalid_argument("SystemHandlerSync needs a command execution");
}

SystemHandlerSync::~SystemHandlerSync()
{
    std::map<uint32_t, std::unique_ptr<CommandRunParameters>> records;
    std::map<Channel*, std::weak_ptr<IComm>> comms;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        records.swap(mCommands);
        comms.swap(mComms);
    }
    for (auto& [channel, weak] : comms)
        if (auto comm = weak.lock())
            comm->RemoveListener(this);
    records.clear(); // joins the run threads
}

void SystemHandlerSync::AttachComm(Channel& channel, const std::shared_ptr<IComm>& comm)
{
    if (!comm)
        return;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mComms[&channel] = comm;
    comm->AddListener(this);
}

IComm* SystemHandlerSync::CommOf(Channel* channel) const
{
    auto it = mComms.find(channel);
    if (it == mComms.end())
        return nullptr;
    auto comm = it->second.lock();
    return comm.get();
}

size_t SystemHandlerSync::RecordCount() const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mCommands.size();
}

size_t SystemHandlerSync::RunningCount() const { return mRunning.load(); }

Result SystemHandlerSync::RequestCommandExecute(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                                const Protobuf::SystemCommandExecuteRequest& request, bool& handled)
{
    std::vector<uint8_t> command(request.command().begin(), request.command().end());
    std::vector<std::vector<uint8_t>> arguments;
    for (const auto& argument : request.arguments())
        arguments.emplace_back(argument.begin(), argument.end());

    std::lock_guard<std::recursive_mutex> lock(mMutex);
    std::string commandText;
    std::vector<std::string> argumentTexts;
    auto result = Protobuf::SYSTEM_RESULT_SUCCESS;
    uint32_t processId = 0;
    auto status = Protobuf::SYSTEM_PROCESS_STATUS_UNKNOWN;
    std::unique_ptr<CommandRunParameters> record;
    if (!Decrypt(request.encryption(), command, arguments, commandText, argumentTexts, kDecryptApplyExceptionRule)
             .IsOk())
    {
        COBWIRE_LOG(kSystemHandlerSyncCategory, 3, "Command (sync) execution request failed (cannot decrypt)");
        result = Protobuf::SYSTEM_RESULT_EXECUTION_ERROR;
    }
    else if (mRunning.load() >= mLimits.maxRunning || mCommands.size() >= mLimits.maxRecords)
    {
        COBWIRE_LOG(kSystemHandlerSyncCategory, 3, "Command (sync) execution request refused: ", mRunning.load(), " running, ",
                    mCommands.size(), " kept");
        result = Protobuf::SYSTEM_RESULT_EXECUTION_ERROR;
    }
    else
    {
        COBWIRE_LOG(kSystemHandlerSyncCategory, 1, "Command (sync) execution requested (command: '", commandText, "')");
        processId = NextProcessId();
        status = Protobuf::SYSTEM_PROCESS_STATUS_RUNNING;
        record = std::make_unique<CommandRunParameters>();
        record->mChannel = &channel;
        record->mOptions = options;
        record->mMessageId = messageId;
        record->mCommandExecution = mCommandExecution;
        record->mCommand = std::move(commandText);
        record->mArguments = std::move(argumentTexts);
        record->mEncryption = request.encryption();
    }

    Protobuf::SystemResponse response;
    response.set_result(result);
    response.mutable_command_execute()->set_process_id(processId);
    response.mutable_command_execute()->set_status(status);
    Result outcome;
    if (!SendSystemResponse(channel, options, messageId, response).IsOk())
        outcome = COBWIRE_RESULT(kSystemHandlerSyncCategory, Result::kError, "failed to send response");

    if (record)
    {
        // Its transport's disconnection must reach this record, also after
        // an earlier command's cleanup stopped listening to it.
        if (auto comm = channel.GetComm().lock())
        {
            mComms[&channel] = comm;
            comm->AddListener(this);
        }
        CommandRunParameters* raw = record.get();
        mCommands.emplace(processId, std::move(record));
        ++mRunning;
        try
        {
            raw->mThread = std::thread([this, processId, raw] { Run(processId, raw); });
        }
        catch (...)
        {
            --mRunning;
            mCommands.erase(processId);
            throw;
        }
    }
    handled = true;
    return outcome;
}

void SystemHandlerSync::Run(uint32_t processId, CommandRunParameters* record)
{
    try
    {
        Korvane::SetCurrentThreadName("cbw.sys.cmd");
    }
    catch (...)
    {
    }
    std::string stdOut;
    std::string stdErr;
    int32_t exitCode = 0;
    int status = Protobuf::SYSTEM_PROCESS_STATUS_FINISHED_OK;
    Result ran;
    tRunning = {record, processId};
    try
    {
        ran = record->mCommandExecution->Execute(record->mCommand, record->mArguments, stdOut, stdErr, exitCode);
    }
    catch (const std::exception& e)
    {
        ran = Result(Result::kProcessExecutionFailure);
        stdErr += e.what();
    }
    tRunning = {};
    if (ran.IsOk())
        COBWIRE_LOG(kSystemHandlerSyncCategory, 0, "Command was successfully run (", record->mCommand, ")!");
    else
    {
        COBWIRE_LOG(kSystemHandlerSyncCategory, 3, "Command failed to run (", record->mCommand, ")!");
        status = Protobuf::SYSTEM_PROCESS_STATUS_INTERNAL_ERROR;
    }
    {
        std::lock_guard<std::mutex> lock(record->mResultLock);
        record->mStdOut = stdOut;
        record->mStdErr = stdErr;
        record->mExitCode = exitCode;
        record->mStatus = status;
    }
    if (!record->mChannelInvalid.load())
    {
        if (!SendCommandOutput(*record->mChannel, record->mOptions, record->mMessageId, record->mEncryption, processId,
                               stdOut, stdErr, status, exitCode)
                 .IsOk())
            COBWIRE_LOG(kSystemHandlerSyncCategory, 3, "failed to send notification");
    }
    else
    {
        COBWIRE_LOG(kSystemHandlerSyncCategory, 0, "Not notifying because channel is invalid");
    }
    {
        std::lock_guard<std::mutex> lock(record->mResultLock);
        record->mFinishTime = mClock();
        record->mFinished = true;
    }
    --mRunning;
}

Result SystemHandlerSync::RequestCommandStatus(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                               const Protobuf::SystemCommandStatusRequest& request, bool& handled)
{
    COBWIRE_LOG(kSystemHandlerSyncCategory, 1, "Command (sync) status requested for command #", request.process_id());
    Result result;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    auto it = mCommands.find(request.process_id());
    if (it != mCommands.end())
    {
        std::string stdOut;
        std::string stdErr;
        int status = 0;
        int32_t exitCode = 0;
        {
            std::lock_guard<std::mutex> recordLock(it->second->mResultLock);
            stdOut = it->second->mStdOut;
            stdErr = it->second->mStdErr;
            status = it->second->mStatus;
            exitCode = it->second->mExitCode;
        }
        if (!SendCommandOutput(channel, options, messageId, request.encryption(), request.process_id(), stdOut, stdErr,
                               status, exitCode)
                 .IsOk())
            result = COBWIRE_RESULT(kSystemHandlerSyncCategory, Result::kError, "failed to send notification");
    }
    handled = true;
    return result;
}

Result SystemHandlerSync::CleanOutdatedProcesses()
{
    // A command whose channel went away may still be running: its thread is
    // joined after the records are unlocked, so that requests and other
    // commands do not wait for it.
    std::vector<std::unique_ptr<CommandRunParameters>> removed;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        const int64_t now = mClock();
        for (auto it = mCommands.begin(); it != mCommands.end();)
        {
            CommandRunParameters& record = *it->second;
            bool outdated = record.mChannelInvalid.load();
            {
                std::lock_guard<std::mutex> recordLock(record.mResultLock);
                outdated = outdated ||
                           (record.mFinished && now >= record.mFinishTime + int64_t{mOutdatedDelayMs} * 1000000);
            }
            if (!outdated)
            {
                ++it;
                continue;
            }
            COBWIRE_LOG(kSystemHandlerSyncCategory, 2, "Process #", it->first,
                        "'s data (status, output, ...) is outdated, it is now removed forever");
            RemoveCommListener(it->first);
            removed.push_back(std::move(it->second));
            it = mCommands.erase(it);
        }
    }
    for (auto& record : removed)
        if (record->mThread.joinable())
            record->mThread.join();
    return Result();
}

void SystemHandlerSync::RemoveCommListener(uint32_t processId)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    auto it = mCommands.find(processId);
    if (it == mCommands.end())
        return;
    auto comm = mComms.find(it->second->mChannel);
    if (comm == mComms.end())
        return;
    // One listener per transport: keep listening while another record still
    // uses it.
    for (const auto& [id, record] : mCommands)
        if (id != processId && record->mChannel == it->second->mChannel && !record->mChannelInvalid.load())
            return;
    if (auto locked = comm->second.lock())
        locked->RemoveListener(this);
}

void SystemHandlerSync::OnEvent(const EventComm& event)
{
    if (event.mKind != EventComm::kDisconnected)
        return;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    for (auto& [id, record] : mCommands)
    {
        auto comm = mComms.find(record->mChannel);
        if (comm == mComms.end())
            continue;
        auto locked = comm->second.lock();
        if (locked && locked.get() != event.mSource)
            continue;
        if (!locked)
            continue;
        COBWIRE_LOG(kSystemHandlerSyncCategory, 0, "Comm disconnected, impacted command: #", id, " -> ", record->mCommand);
        record->mChannelInvalid.store(true);
    }
}

Result SystemHandlerSync::RequestVersion(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                         const Protobuf::SystemVersionRequest& request, bool& handled)
{
    return SystemHandler::RequestVersion(channel, options, messageId, request, handled);
}
Result SystemHandlerSync::ResponseVersion(uint32_t, Protobuf::SystemResult, const Protobuf::SystemVersionResponse&,
                                          bool&)
{
    return NotServed();
}
Result SystemHandlerSync::RequestRestart(Channel&, const Channel::Options&, uint32_t,
                                         const Protobuf::SystemRestartRequest&, bool&)
{
    return NotServed();
}
Result SystemHandlerSync::ResponseRestart(uint32_t, Protobuf::SystemResult, const Protobuf::SystemRestartResponse&,
                                          bool&)
{
    return NotServed();
}
Result SystemHandlerSync::RequestShutdown(Channel&, const Channel::Options&, uint32_t,
                                          const Protobuf::SystemShutdownRequest&, bool&)
{
    return NotServed();
}
Result SystemHandlerSync::ResponseShutdown(uint32_t, Protobuf::SystemResult, const Protobuf::SystemShutdownResponse&,
                                           bool&)
{
    return NotServed();
}
Result SystemHandlerSync::ResponseCommandExecute(uint32_t, Protobuf::SystemResult,
                                                 const Protobuf::SystemCommandExecuteResponse&, bool&)
{
    return NotServed();
}
Result SystemHandlerSync::NotificationCommandOutput(uint32_t, const Protobuf::SystemCommandExecuteOutput&, bool&)
{
    return Result();
}
Result SystemHandlerSync::RequestCommandTerminate(Channel&, const Channel::Options&, uint32_t,
                                                  const Protobuf::SystemCommandTerminateRequest&, bool&)
{
    return NotServed();
}
Result SystemHandlerSync::ResponseCommandTerminate(uint32_t, Protobuf::SystemResult,
                                                   const Protobuf::SystemCommandTerminateResponse&, bool&)
{
    return NotServed();
}
Result SystemHandlerSync::RequestStatusStorage(Channel&, const Channel::Options&, uint32_t,
                                               const Protobuf::SystemStatusStorageRequest&, bool&)
{
    return NotServed();
}
Result SystemHandlerSync::ResponseStatusStorage(uint32_t, Protobuf::SystemResult,
                                                const Protobuf::SystemStatusStorageResponse&, bool&)
{
    return NotServed();
}
Result SystemHandlerSync::RequestStatusProcessor(Channel&, const Channel::Options&, uint32_t,
                                                 const Protobuf::SystemStatusProcessorRequest&, bool&)
{
    return NotServed();
}
Result SystemHandlerSync::ResponseStatusProcessor(uint32_t, Protobuf::SystemResult,
                                                  const Protobuf::SystemStatusProcessorResponse&, bool&)
{
    return NotServed();
}
Result SystemHandlerSync::RequestStatusMemory(Channel&, const Channel::Options&, uint32_t,
                                              const Protobuf::SystemStatusMemoryRequest&, bool&)
{
    return NotServed();
}
Result SystemHandlerSync::ResponseStatusMemory(uint32_t, Protobuf::SystemResult,
                                               const Protobuf::SystemStatusMemoryResponse&, bool&)
{
    return NotServed();
}

} // namespace Korvane::Cobwire
