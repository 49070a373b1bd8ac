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
    if (request.content_case() == Q::CONTENT_NOT_SET)
        return COBWIRE_RESULT(kSettingHandlerCategory, Result::kNotFound, "unknown setting request");
    if (mImplementation == nullptr)
        return Result();
    Protobuf::SettingResponse response;
    SettingResultCode answer = kSettingNotImplemented;
    switch (request.content_case())
    {
    case Q::kDiscover:
        answer = mImplementation->EventRequestDiscover(request.discover(), *response.mutable_discover());
        break;
    case Q::kProposal:
        answer = mImplementation->EventRequestProposal(request.proposal(), *response.mutable_proposal());
        break;
    default:
        answer = mImplementation->EventRequestConfirmation(request.confirmation(), *response.mutable_confirmation());
        break;
    }
    if (answer == kSettingNotImplemented)
        return Result();
    response.set_result(answer);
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
