#include "cobwire/protocol/Handlers.h"
#include "cobwire/protocol/ServiceSend.h"
#include "cobwire/protocol/setting/SettingService.h"

namespace Korvane::Cobwire {

namespace {
constexpr const char* kSettingHandlerCategory = "cobwire.protocol.setting";
using SettingResultCode = Protobuf::SettingResult;
constexpr SettingResultCode kSettingNotImplemented = Protobuf::SETTING_RESULT_NOT_IMPLEMENTED;
} // namespace

SettingResultCode ISettingHandlerImplementation::EventRequestDiscover(const Protobuf::SettingDiscoverRequest&,
                                                                      Protobuf::SettingDiscoverResponse&)
{
    return kSettingNotImplemented;
}
SettingResultCode ISettingHandlerImplementation::EventResponseDiscover(uint32_t, SettingResultCode, const Protobuf::SettingDiscoverResponse&)
{
    return kSettingNotImplemented;
}
SettingResultCode ISettingHandlerImplementation::EventRequestProposal(const Protobuf::SettingProposalRequest&,
                                                                      Protobuf::SettingProposalResponse&)
{
    return kSettingNotImplemented;
}
SettingResultCode ISettingHandlerImplementation::EventResponseProposal(uint32_t, SettingResultCode, const Protobuf::SettingProposalResponse&)
{
    return kSettingNotImplemented;
}
SettingResultCode ISettingHandlerImplementation::EventRequestConfirmation(const Protobuf::SettingConfirmationRequest&,
                                                                          Protobuf::SettingConfirmationResponse&)
{
    return kSettingNotImplemented;
}
SettingResultCode ISettingHandlerImplementation::EventResponseConfirmation(uint32_t, SettingResultCode,
                                                                           const Protobuf::SettingConfirmationResponse&)
{
    return kSettingNotImplemented;
}

Result SettingHandler::SendResponse(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                    const Protobuf::SettingResponse& response)
{
    Protobuf::Top top;
    *top.mutable_setting()->mutable_response() = response;
    return SendAnswer(channel, options, messageId, top, kSettingHandlerCategory);
}

Result SettingHandler::HandleRequest(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                     const Protobuf::SettingRequest& request, bool& handled)
{
    using Q = Protobuf::SettingRequest;
    switch (request.content_case())
    {
    case Q::kDiscover:
        return HandleDiscoverRequest(channel, options, messageId, request.discover(), handled);
    case Q::kProposal:
        return HandleProposalRequest(channel, options, messageId, request.proposal(), handled);
    case Q::kConfirmation:
        return HandleConfirmationRequest(channel, options, messageId, request.confirmation(), handled);
    default:
        return COBWIRE_RESULT(kSettingHandlerCategory, Result::kNotFound, "unknown setting request");
    }
}

Result SettingHandler::HandleDiscoverRequest(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                             const Protobuf::SettingDiscoverRequest& request, bool& handled)
{
    Protobuf::SettingResponse response;
    auto* content = response.mutable_discover();
    if (mImplementation == nullptr)
        return AnswerRequest(channel, options, messageId, response, kSettingNotImplemented, handled);
    return AnswerRequest(channel, options, messageId, response, mImplementation->EventRequestDiscover(request, *content),
                         handled);
}

Result SettingHandler::HandleProposalRequest(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                             const Protobuf::SettingProposalRequest& request, bool& handled)
{
    Protobuf::SettingResponse response;
    auto* content = response.mutable_proposal();
    if (mImplementation == nullptr)
        return AnswerRequest(channel, options, messageId, response, kSettingNotImplemented, handled);
    return AnswerRequest(channel, options, messageId, response, mImplementation->EventRequestProposal(request, *content),
                         handled);
}

Result SettingHandler::HandleConfirmationRequest(Channel& channel, const Channel::Options& options,
                                                 uint32_t messageId,
                                                 const Protobuf::SettingConfirmationRequest& request, bool& handled)
{
    Protobuf::SettingResponse response;
    auto* content = response.mutable_confirmation();
    if (mImplementation == nullptr)
        return AnswerRequest(channel, options, messageId, response, kSettingNotImplemented, handled);
    return AnswerRequest(channel, options, messageId, response,
                         mImplementation->EventRequestConfirmation(request, *content), handled);
}

Result SettingHandler::AnswerRequest(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                     Protobuf::SettingResponse& response, Protobuf::SettingResult answer,
                                     bool& handled)
{
    // Not implemented: the implementation does not take the request, so
    // nothing is sent and another handler may.
    response.set_result(answer);
    if (answer == kSettingNotImplemented)
        return Result();
    Result result;
    if (!SendResponse(channel, options, messageId, response).IsOk())
        result = COBWIRE_RESULT(kSettingHandlerCategory, Result::kError, "failed to send response");
    handled = true;
    return result;
}

Result SettingHandler::HandleResponse(uint32_t messageId, const Protobuf::SettingResponse& response, bool& handled)
{
    using P = Protobuf::SettingResponse;
    if (response.content_case() == P::CONTENT_NOT_SET)
        return COBWIRE_RESULT(kSettingHandlerCategory, Result::kNotFound, "unknown setting response");
    if (mImplementation == nullptr)
    {
        COBWIRE_LOG(kSettingHandlerCategory, 0, "No implementation");
        return Result();
    }
    SettingResultCode answer = kSettingNotImplemented;
    switch (response.content_case())
    {
    case P::kDiscover:
        answer = mImplementation->EventResponseDiscover(messageId, response.result(), response.discover());
        break;
    case P::kProposal:
        answer = mImplementation->EventResponseProposal(messageId, response.result(), response.proposal());
        break;
    default:
        answer = mImplementation->EventResponseConfirmation(messageId, response.result(), response.confirmation());
        break;
    }
    handled = answer != kSettingNotImplemented;
    return Result();
}

} // namespace Korvane::Cobwire
