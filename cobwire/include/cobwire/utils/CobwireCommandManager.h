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
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "cobwire/Channel.h"
#include "cobwire/Result.h"
#include "cobwire/protocol/control/system/SystemService.h"
#include "cobwire/utils/CobwireCommand.h"

namespace Korvane::Cobwire {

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
