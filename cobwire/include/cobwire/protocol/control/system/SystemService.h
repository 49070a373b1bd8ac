#pragma once
// The system service: the application interface behind the system handler,
// the system client (remote command execution and status requests), the
// framing of command texts and outputs in clear or enciphered form, and the
// stream of command output notifications.
#include <cstdint>
#include <string>
#include <vector>

#include "cobwire/Channel.h"
#include "cobwire/Result.h"
#include "cobwire/cobwire.pb.h"
#include "cobwire/protocol/data/DataService.h"

namespace Korvane::Cobwire {

// Every default answers SYSTEM_RESULT_NOT_IMPLEMENTED (3): not taken.
class ISystemHandlerImplementation
{
public:
    virtual ~ISystemHandlerImplementation() = default;
    virtual int EventRequestVersion(const Protobuf::SystemVersionInfo& info,
                                    std::vector<Protobuf::SystemVersionValue>& values);
    virtual int EventResponseVersion(uint32_t messageId, int result,
                                     const std::vector<Protobuf::SystemVersionValue>& values);
    virtual int EventRequestRestart(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                    uint32_t systemId, uint32_t subSystemId);
    virtual int EventResponseRestart(uint32_t messageId, int result);
    virtual int EventRequestShutdown(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                     uint32_t systemId, uint32_t subSystemId);
    virtual int EventResponseShutdown(uint32_t messageId, int result);
    virtual int EventRequestCommandExecute(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                           int encryption, const std::string& command, uint32_t timeoutMs,
                                           const std::vector<std::string>& arguments, uint32_t& processId);
    virtual int EventResponseCommandExecute(uint32_t messageId, int result, uint32_t processId);
    virtual int EventRequestCommandTerminate(uint32_t processId);
    virtual int EventResponseCommandTerminate(uint32_t messageId, int result);
    virtual int EventRequestCommandStatus(uint32_t processId, int& status, int32_t& exitCode, std::string& stdOut,
                                          std::string& stdErr, int outputClear);
    virtual int EventNotificationCommandOutput(uint32_t messageId, int result, uint32_t processId, int status,
                                               int32_t exitCode, std::string stdOut, std::string stdErr);
    virtual int EventRequestStatusStorage(uint32_t systemId, uint32_t subSystemId, uint64_t& total, uint64_t& free);
    virtual int EventResponseStatusStorage(uint32_t messageId, int result, uint32_t systemId, uint32_t subSystemId,
                                           uint64_t total, uint64_t free);
    virtual int EventRequestStatusProcessor(uint32_t systemId, uint32_t subSystemId, float& usage,
                                            float& usageShortTerm, float& usageLongTerm);
    virtual int EventResponseStatusProcessor(uint32_t messageId, int result, uint32_t systemId, uint32_t subSystemId,
                                             float usage, float usageShortTerm, float usageLongTerm);
    virtual int EventRequestStatusMemory(uint32_t systemId, uint32_t subSystemId, uint64_t& total, uint64_t& free);
    virtual int EventResponseStatusMemory(uint32_t messageId, int result, uint32_t systemId, uint32_t subSystemId,
                                          uint64_t total, uint64_t free);
};

// Decrypt flags.
constexpr uint8_t kDecryptApplyExceptionRule = 1; // clear text only for "[tag]..." commands
constexpr uint8_t kDecryptAcceptClearText = 2;    // clear text always

// Command and arguments into the bytes that travel: enciphered one by one in
// mode SYSTEM_PROCESS_ENCRYPTION_CHACHA20, unchanged otherwise. Appends to
// the outputs. kCodecError "encryption failed" when a piece cannot be
// enciphered (that piece is left out).
Result Encrypt(int mode, const std::string& command, const std::vector<std::string>& arguments,
               std::vector<uint8_t>& commandOut, std::vector<std::vector<uint8_t>>& argumentsOut);

// Received bytes back into texts. Enciphered mode: kDecryptionError
// "decryption failed" for a command that fits no key; an argument that fits
// no key is left out (failure). Clear text: see the flags;
// kCommunicationError when the rule or the flags refuse it.
Result Decrypt(int mode, const std::vector<uint8_t>& command, const std::vector<std::vector<uint8_t>>& arguments,
               std::string& commandOut, std::vector<std::string>& argumentsOut, uint8_t flags);

// True when a clear-text command may run: it starts with a bracketed tag.
bool FollowsClearTextRule(const std::string& command);

// Streams a command's outputs as command output notifications with the
// request's message id: standard output in chunks, standard error in chunks,
// then one final message with the status. Returns the first failure.
Result SendCommandOutput(Channel& channel, const Channel::Options& options, uint32_t messageId, int encryption,
                         uint32_t processId, const std::string& stdOut, const std::string& stdErr, int status,
                         int32_t exitCode);
// Plain bytes per output chunk (fixed at the first stream of the process);
// 0 before the first stream.
uint32_t CommandOutputChunkSize();

// Sends a system response as the answer to messageId.
Result SendSystemResponse(Channel& channel, const Channel::Options& options, uint32_t messageId,
                          const Protobuf::SystemResponse& response);

// The system client: command execution and status requests. Sends with the
// client's time-out; never waits for answers. Not safe for concurrent use.
class System : public ClientBase
{
public:
    explicit System(uint32_t timeoutMs) : ClientBase(timeoutMs) {}

    Result CommandExecute(Channel& channel, const Channel::Options& options, uint32_t messageId,
                          const std::string& command, const std::vector<std::string>& arguments, uint32_t timeoutMs,
                          int encryption);
    Result CommandStatus(Channel& channel, const Channel::Options& options, uint32_t messageId, uint32_t processId,
                         int encryption);
    Result SendRequest(Channel& channel, const Channel::Options& options, uint32_t messageId,
                       const Protobuf::SystemRequest& request);

    const Protobuf::Top& GetTop() const { return mTop; }

private:
    Protobuf::Top mTop;
};

} // namespace Korvane::Cobwire
