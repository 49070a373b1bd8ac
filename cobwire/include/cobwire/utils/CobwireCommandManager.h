#pragma once
// Runs a named command on the peer (the unit) and collects its standard
// output, standard error, exit code and final status: an execution request,
// then the output notifications, optionally polled with status requests,
// until the command finished, was aborted or ran out of time.
//
// A command that the peer refuses (non-zero result in the execute response)
// is not ended by the refusal: the result is logged and kept in the record,
// the process id is stored and the execution goes on. Acknowledge mode
// returns at once; waiting for the end lasts until an output notification
// ends the command or its time limit passes. The process id of a refused
// start (0) names no process of ours, so it is never polled: polling it
// could collect another command's output.
//
// The output kept for one command is capped (kMaxOutputBytes over both
// streams): a peer that sends more makes the command fail with
// kProcessExecutionError instead of growing memory without end.
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cobwire/Channel.h"
#include "cobwire/Semaphore.h"
#include "cobwire/protocol/control/system/SystemService.h"

namespace Korvane::Cobwire {

class CobwireCommand
{
public:
    static constexpr size_t kMaxOutputBytes = 4u << 20;

    CobwireCommand(std::string command, std::vector<std::string> arguments, int encryption = 0);

    // Appends the chunks under the message id's entries, keeps the exit code
    // and wakes the waiting Execute. False when the cap was passed (the
    // chunks are then dropped and the command marked overflowed).
    bool NotifyOutput(uint32_t messageId, const std::string& stdOut, const std::string& stdErr, int32_t exitCode);
    // The chunks joined in message-id order, id 0 last.
    std::string GetStdOut() const;
    std::string GetStdErr() const;

    int32_t GetProcessId() const { return mProcessId; }
    // The result of the execute response (0: the peer started the command).
    int GetExecuteResult() const { return mExecuteResult; }
    int32_t GetExitCode() const { return mExitCode; }
    int GetStatus() const { return mStatus; }
    bool IsFinished() const { return mFinished; }
    bool IsAborted() const { return mAborted; }
    bool IsOverflowed() const { return mOverflowed; }
    const std::string& GetDisplayText() const { return mDisplayText; }

    // Ascending ids, except that 0 sorts after every other id.
    struct IdOrder
    {
        bool operator()(uint32_t a, uint32_t b) const
        {
            if (a == 0 || b == 0)
                return a != 0 && b == 0;
            return a < b;
        }
    };

private:
    friend class CobwireCommandManager;

    std::string mCommand;
    std::vector<std::string> mArguments;
    std::string mDisplayText;
    int mEncryption;
    int32_t mProcessId = -1;
    int mExecuteResult = 0;
    uint32_t mExecuteMessageId = 0;
    std::vector<uint32_t> mMessageIds;
    uint32_t mTerminateMessageId = 0;
    std::atomic<bool> mFinished{false};
    std::atomic<bool> mAborted{false};
    std::atomic<bool> mOverflowed{false};
    int32_t mExitCode = 0;
    std::map<uint32_t, std::string, IdOrder> mStdOut;
    std::map<uint32_t, std::string, IdOrder> mStdErr;
    size_t mOutputBytes = 0;
    int mStatus = 0;
    Semaphore mResponse;
    Semaphore mOutput;
};

class CobwireCommandManager : public ISystemHandlerImplementation
{
public:
    static constexpr int kModeWaitForEnd = 0;
    static constexpr int kModeAcknowledge = 1;

    CobwireCommandManager();
    ~CobwireCommandManager() override;

    // Called by Execute, on its caller's thread and without a lock held,
    // with the standard output and error collected so far each time output
    // of the command it waits for has arrived.
    using OutputCallback = std::function<void(const std::string& stdOut, const std::string& stdErr)>;

    void SetChannel(const std::shared_ptr<Channel>& channel);
    void SetOutputCallback(OutputCallback callback);
    Result Execute(const std::shared_ptr<CobwireCommand>& command, const Channel::Options& options, int mode,
                   uint32_t pollPeriodMs);
    Result Terminate(const std::shared_ptr<CobwireCommand>& command, uint32_t timeoutMs);
    Result TerminateAll(uint32_t timeoutMs);

    int EventResponseCommandExecute(uint32_t messageId, int result, uint32_t processId) override;
    int EventResponseCommandTerminate(uint32_t messageId, int result) override;
    int EventNotificationCommandOutput(uint32_t messageId, int result, uint32_t processId, int status,
                                       int32_t exitCode, std::string stdOut, std::string stdErr) override;

    size_t CommandCount() const;

private:
    void Forget(const std::shared_ptr<CobwireCommand>& command);

    std::weak_ptr<Channel> mChannel;
    std::mutex mCallbackLock;
    OutputCallback mOutputCallback;
    std::list<std::shared_ptr<CobwireCommand>> mCommands;
    mutable std::recursive_mutex mCommandLock;
    std::mutex mSendLock;
    System mSystem;
};

} // namespace Korvane::Cobwire
