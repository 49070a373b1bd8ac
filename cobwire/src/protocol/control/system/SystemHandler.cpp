#include <mutex>

#include "cobwire/Buffer.h"
#include "cobwire/protocol/Handlers.h"
#include "cobwire/protocol/ProtocolProtobuf.h"
#include "cobwire/protocol/ServiceSend.h"
#include "cobwire/protocol/control/system/SystemService.h"

namespace Korvane::Cobwire {

namespace {
constexpr const char* kSystemHandlerCategory = "cobwire.protocol.system";
constexpr const char* kProcess = "cobwire.process";
constexpr int kSystemHandlerNotImplemented = Protobuf::SYSTEM_RESULT_NOT_IMPLEMENTED;

// Serialises every command status request of the process while the
// implementation is asked and the output is streamed.
std::mutex gStatusRequestLock;

std::string Text(const std::string& bytes) { return bytes; }
std::vector<uint8_t> Bytes(const std::string& bytes) { return {bytes.begin(), bytes.end()}; }
} // namespace

// ---------------- implementation defaults ----------------

int ISystemHandlerImplementation::EventRequestVersion(const Protobuf::SystemVersionInfo&,
                                                      std::vector<Protobuf::SystemVersionValue>&)
{
    return kSystemHandlerNotImplemented;
}
int ISystemHandlerImplementation::EventResponseVersion(uint32_t, int, const std::vector<Protobuf::SystemVersionValue>&)
{
    return kSystemHandlerNotImplemented;
}
int ISystemHandlerImplementation::EventRequestRestart(Channel&, const Channel::Options&, uint32_t, uint32_t, uint32_t)
{
    return kSystemHandlerNotImplemented;
}
int ISystemHandlerImplementation::EventResponseRestart(uint32_t, int) { return kSystemHandlerNotImplemented; }
int ISystemHandlerImplementation::EventRequestShutdown(Channel&, const Channel::Options&, uint32_t, uint32_t, uint32_t)
{
    return kSystemHandlerNotImplemented;
}
int ISystemHandlerImplementation::EventResponseShutdown(uint32_t, int) { return kSystemHandlerNotImplemented; }
int ISystemHandlerImplementation::EventRequestCommandExecute(Channel&, const Channel::Options&, uint32_t, int,
                                                             const std::string&, uint32_t,
                                                             const std::vector<std::string>&, uint32_t&)
{
    return kSystemHandlerNotImplemented;
}
int ISystemHandlerImplementation::EventResponseCommandExecute(uint32_t, int, uint32_t) { return kSystemHandlerNotImplemented; }
int ISystemHandlerImplementation::EventRequestCommandTerminate(uint32_t) { return kSystemHandlerNotImplemented; }
int ISystemHandlerImplementation::EventResponseCommandTerminate(uint32_t, int) { return kSystemHandlerNotImplemented; }
int ISystemHandlerImplementation::EventRequestCommandStatus(uint32_t, int&, int32_t&, std::string&, std::string&, int)
{
    return kSystemHandlerNotImplemented;
}
int ISystemHandlerImplementation::EventNotificationCommandOutput(uint32_t, int, uint32_t, int, int32_t, std::string,
                                                                 std::string)
{
    return kSystemHandlerNotImplemented;
}
int ISystemHandlerImplementation::EventRequestStatusStorage(uint32_t, uint32_t, uint64_t&, uint64_t&)
{
    return kSystemHandlerNotImplemented;
}
int ISystemHandlerImplementation::EventResponseStatusStorage(uint32_t, int, uint32_t, uint32_t, uint64_t, uint64_t)
{
    return kSystemHandlerNotImplemented;
}
int ISystemHandlerImplementation::EventRequestStatusProcessor(uint32_t, uint32_t, float&, float&, float&)
{
    return kSystemHandlerNotImplemented;
}
int ISystemHandlerImplementation::EventResponseStatusProcessor(uint32_t, int, uint32_t, uint32_t, float, float, float)
{
    return kSystemHandlerNotImplemented;
}
int ISystemHandlerImplementation::EventRequestStatusMemory(uint32_t, uint32_t, uint64_t&, uint64_t&)
{
    return kSystemHandlerNotImplemented;
}
int ISystemHandlerImplementation::EventResponseStatusMemory(uint32_t, int, uint32_t, uint32_t, uint64_t, uint64_t)
{
    return kSystemHandlerNotImplemented;
}

// ---------------- sending ----------------

Result SendSystemResponse(Channel& channel, const Channel::Options& options, uint32_t messageId,
                          const Protobuf::SystemResponse& response)
{
    Protobuf::Top top;
    *top.mutable_control()->mutable_system()->mutable_response() = response;
    return SendAnswer(channel, options, messageId, top, kSystemHandlerCategory);
}

Result System::SendRequest(Channel& channel, const Channel::Options& options, uint32_t messageId,
                           const Protobuf::SystemRequest& request)
{
    *mTop.mutable_control()->mutable_system()->mutable_request() = request;
    mTop.set_message_id(messageId);
    EnvelopeSendOptions how;
    how.category = kSystemHandlerCategory;
    how.logRefusedSend = true;
    how.timeoutMs = mTimeout;
    return SendEnvelope(channel, options, mTop, how);
}

Result System::CommandExecute(Channel& channel, const Channel::Options& options, uint32_t messageId,
                              const std::string& command, const std::vector<std::string>& arguments,
                              uint32_t timeoutMs, int encryption)
{
    Protobuf::SystemRequest request;
    auto* execute = request.mutable_command_execute();
    execute->set_encryption(static_cast<Protobuf::SystemProcessEncryption>(encryption));
    execute->set_timeout_ms(timeoutMs);
    std::vector<uint8_t> commandBytes;
    std::vector<std::vector<uint8_t>> argumentBytes;
    if (!Encrypt(encryption, command, arguments, commandBytes, argumentBytes).IsOk())
        return COBWIRE_RESULT(kSystemHandlerCategory, Result::kEncryptionError, "encryption failed");
    execute->set_command(std::string(commandBytes.begin(), commandBytes.end()));
    for (const auto& argument : argumentBytes)
        execute->add_arguments(std::string(argument.begin(), argument.end()));
    Result result = SendRequest(channel, options, messageId, request);
    if (!result.IsOk())
        COBWIRE_LOG(kSystemHandlerCategory, 4, "Request/response failed!");
    return result;
}

Result System::CommandStatus(Channel& channel, const Channel::Options& options, uint32_t messageId,
                             uint32_t processId, int encryption)
{
    Protobuf::SystemRequest request;
    auto* status = request.mutable_command_status();
    status->set_process_id(processId);
    status->set_encryption(static_cast<Protobuf::SystemProcessEncryption>(encryption));
    status->set_output_clear(Protobuf::SYSTEM_PROCESS_OUTPUT_CLEAR_ALL);
    Result result = SendRequest(channel, options, messageId, request);
    if (!result.IsOk())
        COBWIRE_LOG(kSystemHandlerCategory, 4, "Request/response failed!");
    return result;
}

// ---------------- output stream ----------------

namespace {
std::once_flag gChunkOnce;
uint32_t gChunkSize = 0;
// The largest payload of the link the chunk size was computed for.
uint32_t gChunkPayload = 0;

// Plain bytes of output that fit one message on a link of this maximum
// payload: the payload less the largest per-message overhead and 32 bytes
// for the cipher's marker and longer length fields; at least 1.
uint32_t ChunkSizeFor(uint32_t maxPayload, uint32_t messageId, uint8_t priority)
{
    Protobuf::Top top;
    top.set_message_id(messageId);
    if (priority != 0)
        top.set_priority(priority);
    auto* output = top.mutable_control()->mutable_system()->mutable_notification()->mutable_command_output();
    output->set_encryption(Protobuf::SYSTEM_PROCESS_ENCRYPTION_CHACHA20);
    output->set_exit_code(-1);
    output->set_process_id(0xFFFFFFFFu);
    output->set_status(Protobuf::SYSTEM_PROCESS_STATUS_INTERNAL_ERROR);
    output->set_std_out(std::string(maxPayload, '0'));
    const int64_t overhead = static_cast<int64_t>(top.ByteSizeLong()) - maxPayload;
    const int64_t chunk = static_cast<int64_t>(maxPayload) - overhead - 32;
    return chunk < 1 ? 1u : static_cast<uint32_t>(chunk);
}

struct StreamContext
{
    Channel& channel;
    const Channel::Options& options;
    uint32_t messageId;
    int encryption;
    int status;
    int32_t exitCode;
    uint32_t processId;
    Buffer& buffer;
};

Result SendCommandOutputMessage(StreamContext& context, const std::string& stdOut, const std::string& stdErr,
                                int status)
{
    Protobuf::Top top;
    top.set_message_id(context.messageId);
    if (context.options.priority != 0)
        top.set_priority(context.options.priority);
    auto* output = top.mutable_control()->mutable_system()->mutable_notification()->mutable_command_output();
    output->set_process_id(context.processId);
    output->set_status(static_cast<Protobuf::SystemProcessStatus>(status));
    output->set_exit_code(context.status == Protobuf::SYSTEM_PROCESS_STATUS_RUNNING ? 0 : context.exitCode);
    if (!stdOut.empty())
        output->set_std_out(stdOut);
    if (!stdErr.empty())
        output->set_std_err(stdErr);
    output->set_encryption(static_cast<Protobuf::SystemProcessEncryption>(context.encryption));
    if (!ProtocolProtobuf::Serialize(top, context.buffer).IsOk())
        return COBWIRE_RESULT(kSystemHandlerCategory, Result::kCodecError, "serialization failed");
    context.buffer.SetPacketType(0);
    context.buffer.SetPriority(context.options.priority);
    return context.channel.Send(context.buffer, context.options);
}

Result StreamPieces(StreamContext& context, const std::string& text, uint32_t chunkSize, bool isStdOut)
{
    for (size_t offset = 0; offset < text.size(); offset += chunkSize)
    {
        std::vector<uint8_t> bytes;
        std::vector<std::vector<uint8_t>> none;
        if (!Encrypt(context.encryption, text.substr(offset, chunkSize), {}, bytes, none).IsOk())
            return COBWIRE_RESULT(kSystemHandlerCategory, Result::kEncryptionError,
                                  isStdOut ? "stdout encryption failed" : "stderr encryption failed");
        const std::string piece(bytes.begin(), bytes.end());
        Result result = SendCommandOutputMessage(context, isStdOut ? piece : std::string(),
                                                 isStdOut ? std::string() : piece,
                                                 Protobuf::SYSTEM_PROCESS_STATUS_RUNNING);
        if (!result.IsOk())
            return result;
    }
    return Result();
}
} // namespace

uint32_t CommandOutputChunkSize() { return gChunkSize; }

Result SendCommandOutput(Channel& channel, const Channel::Options& options, uint32_t messageId, int encryption,
                         uint32_t processId, const std::string& stdOut, const std::string& stdErr, int status,
                         int32_t exitCode)
{
    uint32_t headerSize = 0;
    uint32_t maxPayload = 0;
    if (Result sizes = QueryChannelSizes(channel, options, headerSize, maxPayload); !sizes.IsOk())
        return sizes;
    std::call_once(gChunkOnce, [&] {
        gChunkSize = ChunkSizeFor(maxPayload, messageId, options.priority);
        gChunkPayload = maxPayload;
    });
    // The process-wide size comes from the first link and costs no further
    // measure; only a link with a smaller payload measures its own, smaller
    // chunks, so that its messages still fit.
    const uint32_t chunkSize = maxPayload < gChunkPayload
                                   ? std::min(gChunkSize, ChunkSizeFor(maxPayload, messageId, options.priority))
                                   : gChunkSize;

    Buffer buffer(headerSize, maxPayload);
    StreamContext context{channel, options, messageId, encryption, status, exitCode, processId, buffer};
    Result result = StreamPieces(context, stdOut, chunkSize, true);
    if (result.IsOk())
        result = StreamPieces(context, stdErr, chunkSize, false);
    if (result.IsOk())
        result = SendCommandOutputMessage(context, {}, {}, status);
    return result;
}

// ---------------- handler ----------------

Result SystemHandler::HandleRequest(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                    const Protobuf::SystemRequest& request, bool& handled)
{
    using Q = Protobuf::SystemRequest;
    switch (request.content_case())
    {
    case Q::kVersion:
        return RequestVersion(channel, options, messageId, request.version(), handled);
    case Q::kRestart:
        return RequestRestart(channel, options, messageId, request.restart(), handled);
    case Q::kShutdown:
        return RequestShutdown(channel, options, messageId, request.shutdown(), handled);
    case Q::kCommandExecute:
        return RequestCommandExecute(channel, options, messageId, request.command_execute(), handled);
    case Q::kCommandTerminate:
        return RequestCommandTerminate(channel, options, messageId, request.command_terminate(), handled);
    case Q::kCommandStatus:
        return RequestCommandStatus(channel, options, messageId, request.command_status(), handled);
    case Q::kStatusStorage:
        return RequestStatusStorage(channel, options, messageId, request.status_storage(), handled);
    case Q::kStatusProcessor:
        return RequestStatusProcessor(channel, options, messageId, request.status_processor(), handled);
    case Q::kStatusMemory:
        return RequestStatusMemory(channel, options, messageId, request.status_memory(), handled);
    default:
        return COBWIRE_RESULT(kSystemHandlerCategory, Result::kNotFound, "unknown system request");
    }
}

Result SystemHandler::HandleResponse(uint32_t messageId, const Protobuf::SystemResponse& response, bool& handled)
{
    using P = Protobuf::SystemResponse;
    const auto result = response.result();
    switch (response.content_case())
    {
    case P::kVersion:
        return ResponseVersion(messageId, result, response.version(), handled);
    case P::kRestart:
        return ResponseRestart(messageId, result, response.restart(), handled);
    case P::kShutdown:
        return ResponseShutdown(messageId, result, response.shutdown(), handled);
    case P::kCommandExecute:
        return ResponseCommandExecute(messageId, result, response.command_execute(), handled);
    case P::kCommandTerminate:
        return ResponseCommandTerminate(messageId, result, response.command_terminate(), handled);
    case P::kStatusStorage:
        return ResponseStatusStorage(messageId, result, response.status_storage(), handled);
    case P::kStatusProcessor:
        return ResponseStatusProcessor(messageId, result, response.status_processor(), handled);
    case P::kStatusMemory:
        return ResponseStatusMemory(messageId, result, response.status_memory(), handled);
    default:
        return COBWIRE_RESULT(kSystemHandlerCategory, Result::kNotFound, "unknown system response");
    }
}

Result SystemHandler::HandleNotification(uint32_t messageId, const Protobuf::SystemNotification& notification,
                                         bool& handled)
{
    handled = false;
    if (notification.content_case() != Protobuf::SystemNotification::kCommandOutput)
        return Result();
    return NotificationCommandOutput(messageId, notification.command_output(), handled);
}

namespace {
// The common path of the plain request slots: ask the implementation, answer
// unless it declined.
template <typename Ask, typename Fill>
Result AnswerPlain(ISystemHandlerImplementation* implementation, Channel& channel, const Channel::Options& options,
                   uint32_t messageId, bool& handled, Ask&& ask, Fill&& fill)
{
    if (implementation == nullptr)
        return Result();
    const int answer = ask(*implementation);
    if (answer == kSystemHandlerNotImplemented)
        return Result();
    Protobuf::SystemResponse response;
    response.set_result(static_cast<Protobuf::SystemResult>(answer));
    fill(response);
    handled = true;
    if (!SendSystemResponse(channel, options, messageId, response).IsOk())
        return COBWIRE_RESULT(kSystemHandlerCategory, Result::kError, "failed to send response");
    return Result();
}

template <typename Call>
Result AnswerResponse(ISystemHandlerImplementation* implementation, bool& handled, Call&& call)
{
    if (implementation == nullptr)
    {
        COBWIRE_LOG(kSystemHandlerCategory, 0, "No implementation");
        return Result();
    }
    handled = call(*implementation) != kSystemHandlerNotImplemented;
    return Result();
}
} // namespace

Result SystemHandler::RequestVersion(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                     const Protobuf::SystemVersionRequest& request, bool& handled)
{
    std::vector<Protobuf::SystemVersionValue> values;
    return AnswerPlain(
        implementation, channel, options, messageId, handled,
        [&](ISystemHandlerImplementation& impl) { return impl.EventRequestVersion(request.info(), values); },
        [&](Protobuf::SystemResponse& response) {
            auto* version = response.mutable_version();
            for (const auto& value : values)
                *version->add_values() = value;
        });
}

Result SystemHandler::RequestRestart(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                     const Protobuf::SystemRestartRequest& request, bool& handled)
{
    return AnswerPlain(
        implementation, channel, options, messageId, handled,
        [&](ISystemHandlerImplementation& impl) {
            return impl.EventRequestRestart(channel, options, messageId, request.system_id(), request.sub_system_id());
        },
        [](Protobuf::SystemResponse& response) { response.mutable_restart(); });
}

Result SystemHandler::RequestShutdown(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                      const Protobuf::SystemShutdownRequest& request, bool& handled)
{
    return AnswerPlain(
        implementation, channel, options, messageId, handled,
        [&](ISystemHandlerImplementation& impl) {
            return impl.EventRequestShutdown(channel, options, messageId, request.system_id(),
                                             request.sub_system_id());
        },
        [](Protobuf::SystemResponse& response) { response.mutable_shutdown(); });
}

Result SystemHandler::RequestStatusStorage(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                           const Protobuf::SystemStatusStorageRequest& request, bool& handled)
{
    uint64_t total = 0;
    uint64_t free = 0;
    return AnswerPlain(
        implementation, channel, options, messageId, handled,
        [&](ISystemHandlerImplementation& impl) {
            return impl.EventRequestStatusStorage(request.system_id(), request.sub_system_id(), total, free);
        },
        [&](Protobuf::SystemResponse& response) {
            auto* out = response.mutable_status_storage();
            out->set_system_id(request.system_id());
            out->set_sub_system_id(request.sub_system_id());
            out->set_total(total);
            out->set_free(free);
        });
}

Result SystemHandler::RequestStatusProcessor(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                             const Protobuf::SystemStatusProcessorRequest& request, bool& handled)
{
    float usage = 0;
    float shortTerm = 0;
    float longTerm = 0;
    return AnswerPlain(
        implementation, channel, options, messageId, handled,
        [&](ISystemHandlerImplementation& impl) {
            return impl.EventRequestStatusProcessor(request.system_id(), request.sub_system_id(), usage, shortTerm,
                                                    longTerm);
        },
        [&](Protobuf::SystemResponse& response) {
            auto* out = response.mutable_status_processor();
            out->set_system_id(request.system_id());
            out->set_sub_system_id(request.sub_system_id());
            out->set_usage(usage);
            out->set_usage_short_term(shortTerm);
            out->set_usage_long_term(longTerm);
        });
}

Result SystemHandler::RequestStatusMemory(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                          const Protobuf::SystemStatusMemoryRequest& request, bool& handled)
{
    uint64_t total = 0;
    uint64_t free = 0;
    return AnswerPlain(
        implementation, channel, options, messageId, handled,
        [&](ISystemHandlerImplementation& impl) {
            return impl.EventRequestStatusMemory(request.system_id(), request.sub_system_id(), total, free);
        },
        [&](Protobuf::SystemResponse& response) {
            auto* out = response.mutable_status_memory();
            out->set_system_id(request.system_id());
            out->set_sub_system_id(request.sub_system_id());
            out->set_total(total);
            out->set_free(free);
        });
}

Result SystemHandler::ResponseVersion(uint32_t messageId, Protobuf::SystemResult result,
                                      const Protobuf::SystemVersionResponse& response, bool& handled)
{
    const std::vector<Protobuf::SystemVersionValue> values(response.values().begin(), response.values().end());
    return AnswerResponse(implementation, handled, [&](ISystemHandlerImplementation& impl) {
        return impl.EventResponseVersion(messageId, result, values);
    });
}
Result SystemHandler::ResponseRestart(uint32_t messageId, Protobuf::SystemResult result,
                                      const Protobuf::SystemRestartResponse&, bool& handled)
{
    return AnswerResponse(implementation, handled, [&](ISystemHandlerImplementation& impl) {
        return impl.EventResponseRestart(messageId, result);
    });
}
Result SystemHandler::ResponseShutdown(uint32_t messageId, Protobuf::SystemResult result,
                                       const Protobuf::SystemShutdownResponse&, bool& handled)
{
    return AnswerResponse(implementation, handled, [&](ISystemHandlerImplementation& impl) {
        return impl.EventResponseShutdown(messageId, result);
    });
}
Result SystemHandler::ResponseCommandExecute(uint32_t messageId, Protobuf::SystemResult result,
                                             const Protobuf::SystemCommandExecuteResponse& response, bool& handled)
{
    return AnswerResponse(implementation, handled, [&](ISystemHandlerImplementation& impl) {
        return impl.EventResponseCommandExecute(messageId, result, response.process_id());
    });
}
Result SystemHandler::ResponseCommandTerminate(uint32_t messageId, Protobuf::SystemResult result,
                                               const Protobuf::SystemCommandTerminateResponse&, bool& handled)
{
    return AnswerResponse(implementation, handled, [&](ISystemHandlerImplementation& impl) {
        return impl.EventResponseCommandTerminate(messageId, result);
    });
}
Result SystemHandler::ResponseStatusStorage(uint32_t messageId, Protobuf::SystemResult result,
                                            const Protobuf::SystemStatusStorageResponse& r, bool& handled)
{
    return AnswerResponse(implementation, handled, [&](ISystemHandlerImplementation& impl) {
        return impl.EventResponseStatusStorage(messageId, result, r.system_id(), r.sub_system_id(), r.total(),
                                               r.free());
    });
}
Result SystemHandler::ResponseStatusProcessor(uint32_t messageId, Protobuf::SystemResult result,
                                              const Protobuf::SystemStatusProcessorResponse& r, bool& handled)
{
    return AnswerResponse(implementation, handled, [&](ISystemHandlerImplementation& impl) {
        return impl.EventResponseStatusProcessor(messageId, result, r.system_id(), r.sub_system_id(), r.usage(),
                                                 r.usage_short_term(), r.usage_long_term());
    });
}
Result SystemHandler::ResponseStatusMemory(uint32_t messageId, Protobuf::SystemResult result,
                                           const Protobuf::SystemStatusMemoryResponse& r, bool& handled)
{
    return AnswerResponse(implementation, handled, [&](ISystemHandlerImplementation& impl) {
        return impl.EventResponseStatusMemory(messageId, result, r.system_id(), r.sub_system_id(), r.total(),
                                              r.free());
    });
}

Result SystemHandler::RequestCommandExecute(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                            const Protobuf::SystemCommandExecuteRequest& request, bool& handled)
{
    if (implementation == nullptr)
        return Result();
    std::vector<std::vector<uint8_t>> arguments;
    for (const auto& argument : request.arguments())
        arguments.push_back(Bytes(argument));
    std::string command;
    std::vector<std::string> argumentTexts;
    uint32_t processId = 0;
    int answer = Protobuf::SYSTEM_RESULT_EXECUTION_ERROR;
    if (Decrypt(request.encryption(), Bytes(request.command()), arguments, command, argumentTexts,
                kDecryptApplyExceptionRule)
            .IsOk())
    {
        COBWIRE_LOG(kProcess, 0, "Requesting execution of command ", command, ", process is #", processId);
        for (const auto& argument : argumentTexts)
            COBWIRE_LOG(kProcess, 0, "    Argument: ", argument);
        answer = implementation->EventRequestCommandExecute(channel, options, messageId, request.encryption(),
                                                            command, request.has_timeout_ms() ? request.timeout_ms() : 0,
                                                            argumentTexts, processId);
    }
    else
    {
        COBWIRE_LOG(kProcess, 4, "Error executing command: ", Text(request.command()));
    }
    if (answer == kSystemHandlerNotImplemented)
        return Result();
    Protobuf::SystemResponse response;
    response.set_result(static_cast<Protobuf::SystemResult>(answer));
    auto* content = response.mutable_command_execute();
    content->set_process_id(processId);
    if (answer == Protobuf::SYSTEM_RESULT_SUCCESS)
    {
        COBWIRE_LOG(kProcess, 0, "Running command whose process is #", processId);
        content->set_status(Protobuf::SYSTEM_PROCESS_STATUS_RUNNING);
    }
    else
    {
        COBWIRE_LOG(kProcess, 4, "Error executing command whose process is #", processId);
        content->set_status(Protobuf::SYSTEM_PROCESS_STATUS_INTERNAL_ERROR);
    }
    handled = true;
    if (!SendSystemResponse(channel, options, messageId, response).IsOk())
        return COBWIRE_RESULT(kProcess, Result::kError, "failed to send response");
    return Result();
}

Result SystemHandler::NotificationCommandOutput(uint32_t messageId, const Protobuf::SystemCommandExecuteOutput& output,
                                                bool& handled)
{
    if (implementation == nullptr)
    {
        COBWIRE_LOG(kSystemHandlerCategory, 0, "No implementation");
        return Result();
    }
    std::string stdOut;
    std::string stdErr;
    std::vector<std::string> none;
    bool failed = false;
    if (!output.std_out().empty() &&
        !Decrypt(output.encryption(), Bytes(output.std_out()), {}, stdOut, none, kDecryptAcceptClearText).IsOk())
    {
        COBWIRE_LOG(kSystemHandlerCategory, 3, "Cannot decrypt std_out");
        failed = true;
    }
    if (!output.std_err().empty() &&
        !Decrypt(output.encryption(), Bytes(output.std_err()), {}, stdErr, none, kDecryptAcceptClearText).IsOk())
    {
        COBWIRE_LOG(kSystemHandlerCategory, 3, "Cannot decrypt stderr");
        failed = true;
    }
    if (failed)
        return Result();
    handled = implementation->EventNotificationCommandOutput(messageId, output.result(), output.process_id(),
                                                             output.status(),
                                                             output.has_exit_code() ? output.exit_code() : 0,
                                                             std::move(stdOut), std::move(stdErr)) != kSystemHandlerNotImplemented;
    return Result();
}

Result SystemHandler::RequestCommandTerminate(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                              const Protobuf::SystemCommandTerminateRequest& request, bool& handled)
{
    COBWIRE_LOG(kProcess, 0, "Requesting termination of command whose process is #", request.process_id());
    if (implementation == nullptr)
        return Result();
    const int answer = implementation->EventRequestCommandTerminate(request.process_id());
    if (answer == kSystemHandlerNotImplemented)
        return Result();
    Protobuf::SystemResponse response;
    response.set_result(static_cast<Protobuf::SystemResult>(answer));
    response.mutable_command_terminate();
    handled = true;
    if (!SendSystemResponse(channel, options, messageId, response).IsOk())
        return COBWIRE_RESULT(kProcess, Result::kError, "failed to send response");
    return Result();
}

Result SystemHandler::RequestCommandStatus(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                           const Protobuf::SystemCommandStatusRequest& request, bool& handled)
{
    std::unique_lock<std::mutex> lock(gStatusRequestLock, std::defer_lock);
    if (implementation != nullptr)
        lock.lock();
    COBWIRE_LOG(kProcess, 1, "Command status requested for command whose process is #", request.process_id(),
                ", message #", messageId);
    if (implementation == nullptr)
        return Result();
    int status = Protobuf::SYSTEM_PROCESS_STATUS_RUNNING;
    int32_t exitCode = 0;
    std::string stdOut;
    std::string stdErr;
    const int answer = implementation->EventRequestCommandStatus(
        request.process_id(), status, exitCode, stdOut, stdErr,
        request.has_output_clear() ? request.output_clear() : Protobuf::SYSTEM_PROCESS_OUTPUT_DONT_CLEAR);
    if (answer == kSystemHandlerNotImplemented)
        return Result();
    const uint32_t pid = request.process_id();
    COBWIRE_LOG(kProcess, 0, "Output (stdout) for command whose process is #", pid, " is ", stdOut.size(), " bytes");
    COBWIRE_LOG(kProcess, 0, "Output (stderr) for command whose process is #", pid, " is ", stdErr.size(), " bytes");
    COBWIRE_LOG(kProcess, 0, "Exit code for command whose process is #", pid, ": ", exitCode);
    COBWIRE_LOG(kProcess, 0, "Status for command whose process is #", pid, ": ", status);
    handled = true;
    if (!SendCommandOutput(channel, options, messageId, request.encryption(), pid, stdOut, stdErr, status, exitCode)
             .IsOk())
        return COBWIRE_RESULT(kSystemHandlerCategory, Result::kError, "failed to send notification");
    return Result();
}

} // namespace Korvane::Cobwire
