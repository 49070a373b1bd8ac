#include "cobwire/protocol/security/SecurityService.h"

#include "cobwire/protocol/Handlers.h"
#include "cobwire/protocol/MessagePriorityRegistry.h"
#include "cobwire/protocol/ServiceSend.h"

namespace Korvane::Cobwire {

namespace {
constexpr const char* kSecurityCategory = "cobwire.protocol.security";
using SecurityResultCode = Protobuf::SecurityResult;
constexpr SecurityResultCode kNotImplemented = Protobuf::SECURITY_RESULT_NOT_IMPLEMENTED;
} // namespace

SecurityResultCode ISecurityHandlerImplementation::EventRequestAuthentication(const std::string&) { return kNotImplemented; }
SecurityResultCode ISecurityHandlerImplementation::EventRequestAuthentication(uint32_t) { return kNotImplemented; }
SecurityResultCode ISecurityHandlerImplementation::EventRequestAuthentication(const std::string&, const std::string&)
{
    return kNotImplemented;
}
SecurityResultCode ISecurityHandlerImplementation::EventRequestAuthentication(uint32_t, const std::string&) { return kNotImplemented; }
SecurityResultCode ISecurityHandlerImplementation::EventRequestAuthentication(const std::string&, uint64_t) { return kNotImplemented; }
SecurityResultCode ISecurityHandlerImplementation::EventRequestAuthentication(uint32_t, uint64_t) { return kNotImplemented; }
SecurityResultCode ISecurityHandlerImplementation::EventRequestAuthentication(const std::string&, uint32_t) { return kNotImplemented; }
SecurityResultCode ISecurityHandlerImplementation::EventRequestAuthentication(uint32_t, uint32_t) { return kNotImplemented; }
SecurityResultCode ISecurityHandlerImplementation::EventResponseAuthentication(uint32_t, SecurityResultCode) { return kNotImplemented; }

Result Security::RequestAuthentication(Channel& channel, const Channel::Options& options, const std::string& userId,
                                       uint32_t& messageId)
{
    Protobuf::SecurityRequest request;
    request.mutable_authentication()->set_uid_string(userId);
    Result result = SendRequest(channel, options, request, messageId);
    if (!result.IsOk())
        COBWIRE_LOG(kSecurityCategory, 4, "Request failed!");
    return result;
}

Result Security::RequestAuthenticationWithPin(Channel& channel, const Channel::Options& options,
                                              const std::string& userId, const std::string& code,
                                              uint32_t& messageId)
{
    Protobuf::SecurityRequest request;
    request.mutable_authentication()->set_uid_string(userId);
    request.mutable_authentication()->set_pin_string(code);
    Result result = SendRequest(channel, options, request, messageId);
    if (!result.IsOk())
        COBWIRE_LOG(kSecurityCategory, 4, "Authentication request failed (string)!");
    return result;
}

Result Security::SendRequest(Channel& channel, const Channel::Options& options,
                             const Protobuf::SecurityRequest& request, uint32_t& messageId)
{
    Protobuf::Top top;
    *top.mutable_security()->mutable_request() = request;
    messageId = NextMessageId();
    top.set_message_id(messageId);
    EnvelopeSendOptions how;
    how.category = kSecurityCategory;
    how.logRefusedSend = true;
    return SendEnvelope(channel, options, top, how);
}

Result SecurityHandler::SendResponse(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                     const Protobuf::SecurityResponse& response)
{
    Protobuf::Top top;
    *top.mutable_security()->mutable_response() = response;
    return SendAnswer(channel, options, messageId, top, kSecurityCategory);
}

Result SecurityHandler::HandleRequest(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                      const Protobuf::SecurityRequest& request, bool& handled)
{
    if (request.content_case() != Protobuf::SecurityRequest::kAuthentication)
        return COBWIRE_RESULT(kSecurityCategory, Result::kNotFound, "unknown security request");
    return HandleAuthenticationRequest(channel, options, messageId, request.authentication(), handled);
}

Result SecurityHandler::HandleAuthenticationRequest(Channel& channel, const Channel::Options& options,
                                                    uint32_t messageId,
                                                    const Protobuf::SecurityAuthenticationRequest& request,
                                                    bool& handled)
{
    if (mImplementation == nullptr)
        return Result();
    using A = Protobuf::SecurityAuthenticationRequest;
    const bool numericUid = request.uid_case() == A::kUid32;
    const std::string uidText = request.uid_case() == A::kUidString ? request.uid_string() : std::string();
    ISecurityHandlerImplementation& impl = *mImplementation;
    SecurityResultCode answer = kNotImplemented;
    switch (request.code_case())
    {
    case A::kPin:
        answer = numericUid ? impl.EventRequestAuthentication(request.uid_32(), uint32_t{request.pin()})
                            : impl.EventRequestAuthentication(uidText, uint32_t{request.pin()});
        break;
    case A::kPinU64:
        answer = numericUid ? impl.EventRequestAuthentication(request.uid_32(), uint64_t{request.pin_u64()})
                            : impl.EventRequestAuthentication(uidText, uint64_t{request.pin_u64()});
        break;
    case A::kPinString:
        answer = numericUid ? impl.EventRequestAuthentication(request.uid_32(), request.pin_string())
                            : impl.EventRequestAuthentication(uidText, request.pin_string());
        break;
    default:
        answer = numericUid ? impl.EventRequestAuthentication(request.uid_32()) : impl.EventRequestAuthentication(uidText);
        break;
    }
    if (answer == kNotImplemented)
        return Result();
    Protobuf::SecurityResponse response;
    response.set_result(answer);
    response.mutable_authentication();
    Result result;
    if (!SendResponse(channel, options, messageId, response).IsOk())
        result = COBWIRE_RESULT(kSecurityCategory, Result::kError, "failed to send response");
    handled = true;
    return result;
}

Result SecurityHandler::HandleResponse(uint32_t messageId, const Protobuf::SecurityResponse& response, bool& handled)
{
    if (response.content_case() != Protobuf::SecurityResponse::kAuthentication)
        return COBWIRE_RESULT(kSecurityCategory, Result::kNotFound, "unknown security response");
    if (mImplementation == nullptr)
    {
        COBWIRE_LOG(kSecurityCategory, 0, "No implementation");
        return Result();
    }
    handled = mImplementation->EventResponseAuthentication(messageId, response.result()) != kNotImplemented;
    return Result();
}

} // namespace Korvane::Cobwire
