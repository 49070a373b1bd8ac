#pragma once
// One command run on the peer through CobwireCommandManager: what to run,
// the message ids under which its answers arrive, the output collected so
// far and the semaphores its execution waits on.
//
// The output kept for one command is capped (kMaxOutputBytes over both
// streams): a peer that sends more makes the command fail with
// kProcessExecutionError instead of growing memory without end.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cobwire/Semaphore.h"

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

} // namespace Korvane::Cobwire
