#pragma once
// Serves a peer's command execution and command status requests on this
// side: each accepted command runs to its end on a thread of its own through
// the owner's ICommandExecution (a table of named commands; nothing a peer
// sends is ever started as a program or handed to a shell). When it ends,
// its outputs and status are streamed to the peer; a status request gets the
// same stream at any time. Records are forgotten a while after their command
// ended, or once the transport behind their channel went away.
//
// Bounded per link: at most Limits::maxRunning commands run at once and at
// most Limits::maxRecords records are kept; beyond either, a request gets
// SYSTEM_RESULT_EXECUTION_ERROR and nothing runs.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cobwire/IComm.h"
#include "cobwire/protocol/Handlers.h"

namespace Korvane::Cobwire {

class ICommandExecution
{
public:
    virtual ~ICommandExecution() = default;
    // Runs the command to its end on the calling thread; a successful result
    // means it ran.
    virtual Result Execute(const std::string& command, const std::vector<std::string>& arguments,
                           std::string& stdOut, std::string& stdErr, int32_t& exitCode) = 0;
};

// Called by a command while it runs (on its own run thread): sends text to
// the peer at once as running output of that command, before the command's
// end. The output given back at the end follows it. False outside a run or
// when the peer cannot be reached.
bool StreamCommandOutput(const std::string& stdOut);

class SystemHandlerSync : public SystemHandler, public IEventListener<EventComm>
{
public:
    // Steady time in nanoseconds.
    using Clock = std::function<int64_t()>;

    struct Limits
    {
        uint32_t maxRunning = 4;
        uint32_t maxRecords = 64;
    };

    struct CommandRunParameters
    {
        virtual ~CommandRunParameters();

        Channel* mChannel = nullptr;
        Channel::Options mOptions;
        uint32_t mMessageId = 0;
        ICommandExecution* mCommandExecution = nullptr;
        std::string mCommand;
        std::vector<std::string> mArguments;
        int mEncryption = 0;
        std::thread mThread;
        std::atomic<bool> mChannelInvalid{false};

        // Written by the run thread, read by status requests and cleanup.
        mutable std::mutex mResultLock;
        std::string mStdOut;
        std::string mStdErr;
        int32_t mExitCode = 0;
        int mStatus = Protobuf::SYSTEM_PROCESS_STATUS_RUNNING;
        int64_t mFinishTime = 0;
        bool mFinished = false;
    };

    // The command execution is not owned and must not be null.
    explicit SystemHandlerSync(ICommandExecution* commandExecution);
    SystemHandlerSync(ICommandExecution* commandExecution, Limits limits, Clock clock = {});
    ~SystemHandlerSync() override;

    // The transport behind a channel: the handler listens to it and marks the
    // records of the channel when it disconnects. The channel exposes no
    // transport of its own, so the owner names it.
    void AttachComm(Channel& channel, const std::shared_ptr<IComm>& comm);

    // Removes the records that are outdated (finished at least
    // mOutdatedDelayMs ago, or whose transport went away); always kOk.
    Result CleanOutdatedProcesses();
    void RemoveCommListener(uint32_t processId);
    void OnEvent(const EventComm& event) override;

    size_t RecordCount() const;
    size_t RunningCount() const;
    std::recursive_mutex& GetMutex() { return mMutex; }

protected:
    Result RequestVersion(Channel& channel, const Channel::Options& options, uint32_t messageId,
                          const Protobuf::SystemVersionRequest& request, bool& handled) override;
    Result ResponseVersion(uint32_t, Protobuf::SystemResult, const Protobuf::SystemVersionResponse&, bool&) override;
    Result RequestRestart(Channel&, const Channel::Options&, uint32_t, const Protobuf::SystemRestartRequest&,
                          bool&) override;
    Result ResponseRestart(uint32_t, Protobuf::SystemResult, const Protobuf::SystemRestartResponse&, bool&) override;
    Result RequestShutdown(Channel&, const Channel::Options&, uint32_t, const Protobuf::SystemShutdownRequest&,
                           bool&) override;
    Result ResponseShutdown(uint32_t, Protobuf::SystemResult, const Protobuf::SystemShutdownResponse&,
                            bool&) override;
    Result RequestCommandExecute(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                 const Protobuf::SystemCommandExecuteRequest& request, bool& handled) override;
    Result ResponseCommandExecute(uint32_t, Protobuf::SystemResult, const Protobuf::SystemCommandExecuteResponse&,
                                  bool&) override;
    Result NotificationCommandOutput(uint32_t, const Protobuf::SystemCommandExecuteOutput&, bool&) override;
    Result RequestCommandTerminate(Channel&, const Channel::Options&, uint32_t,
                                   const Protobuf::SystemCommandTerminateRequest&, bool&) override;
    Result ResponseCommandTerminate(uint32_t, Protobuf::SystemResult, const Protobuf::SystemCommandTerminateResponse&,
                                    bool&) override;
    Result RequestCommandStatus(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                const Protobuf::SystemCommandStatusRequest& request, bool& handled) override;
    Result RequestStatusStorage(Channel&, const Channel::Options&, uint32_t,
                                const Protobuf::SystemStatusStorageRequest&, bool&) override;
    Result ResponseStatusStorage(uint32_t, Protobuf::SystemResult, const Protobuf::SystemStatusStorageResponse&,
                                 bool&) override;
    Result RequestStatusProcessor(Channel&, const Channel::Options&, uint32_t,
                                  const Protobuf::SystemStatusProcessorRequest&, bool&) override;
    Result ResponseStatusProcessor(uint32_t, Protobuf::SystemResult, const Protobuf::SystemStatusProcessorResponse&,
                                   bool&) override;
    Result RequestStatusMemory(Channel&, const Channel::Options&, uint32_t, const Protobuf::SystemStatusMemoryRequest&,
                               bool&) override;
    Result ResponseStatusMemory(uint32_t, Protobuf::SystemResult, const Protobuf::SystemStatusMemoryResponse&,
                                bool&) override;

private:
    void Run(uint32_t processId, CommandRunParameters* record);
    IComm* CommOf(Channel* channel) const;

    ICommandExecution* mCommandExecution;
    Limits mLimits;
    Clock mClock;
    std::map<uint32_t, std::unique_ptr<CommandRunParameters>> mCommands;
    std::map<Channel*, std::weak_ptr<IComm>> mComms;
    mutable std::recursive_mutex mMutex;
    // How long the record of a finished command stays.
    uint32_t mOutdatedDelayMs = 60000;
    std::atomic<uint32_t> mRunning{0};
};

// Process-wide process ids of accepted commands: 0 first.
uint32_t NextProcessId();

} // namespace Korvane::Cobwire
