#include "cobwire/protocol/Handlers.h"
#include "cobwire/protocol/ServiceSend.h"
#include "cobwire/protocol/setting/SettingService.h"

namespace Korvane::Cobwire {

namespace {
constexpr const char* kCategory = "cobwire.protocol.setting";
using SR = Protobuf::SettingResult;
constexpr SR kNotImplemented = Protobuf::SETTING_RESULT_NOT_IMPLEMENTED;
} // namespace

SR ISettingHandlerImplementation::EventRequestDiscover(const Protobuf::SettingDiscoverRequest&,
                                                       Protobuf::SettingDiscoverResponse&)
{
    return kNotImplemented;
}
SR ISettingHandlerImplementation::EventResponseDiscover(uint32_t, SR, const Protobuf::SettingDiscoverResponse&)
{
    return kNotImplemented;
}
SR ISettingHandlerImplementation::EventRequestProposal(const Protobuf::SettingProposalRequest&,
                                                       Protobuf::SettingProposalResponse&)
{
    return kNotImplemented;
}
SR ISettingHandlerImplementation::EventResponseProposal(uint32_t, SR, const Protobuf::SettingProposalResponse&)
{
    return kNotImplemented;
}
SR ISettingHandlerImplementation::EventRequestConfirmation(const Protobuf::SettingConfirmationRequest&,
                                                           Protobuf::SettingConfirmationResponse&)
{
    return kNotImplemented;
}
SR ISettingHandlerImplementation::EventResponseConfirmation(uint32_t, SR,
                                                            const Protobuf::SettingConfirmationResponse&)
{
    return kNotImplemented;
}

Result SettingHandler::SendResponse(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                    const Protobuf::SettingResponse& response)
{
    Protobuf::Top top;
    *top.mutable_setting()->mutable_response() = response;
    return SendAnswer(channel, options, messageId, top, kCategory);
}

Result SettingHandler::HandleRequest(Channel& channel, const Channel::Options& options, uint32_t messageId,
                                     const Protobuf::SettingRequest& request, bool& handled)
{
    using Q = Protobuf::SettingRequest;
    if (request.content_case() == Q::CONTENT_NOT_SET)
        return COBWIRE_RESULT(kCategory, Result::kNotFound, "unknown setting request");
    if (mImplementation == nullptr)
        return Result();
    Protobuf::SettingResponse response;
    SR answer = kNotImplemented;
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
    if (answer == kNotImplemented)
        return Result();
    response.set_result(answer);
    Result result;
    if (!SendResponse(channel, options, messageId, response).IsOk())
        result = COBWIRE_RESULT(kCategory, Result::kError, "failed to send response");
    handled = true;
    return result;
}

Result SettingHandler::HandleResponse(uint32_t messageId, const Protobuf::SettingResponse& response, bool& handled)
{
    using P = Protobuf::SettingResponse;
    if (response.content_case() == P::CONTENT_NOT_SET)
        return COBWIRE_RESULT(kCategory, Result::kNotFound, "unknown setting response");
    if (mImplementation == nullptr)
    {
        COBWIRE_LOG(kCategory, 0, "No implementation");
        return Result();
    }
    SR answer = kNotImplemented;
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
    handled = answer != kNotImplemented;
    return Result();
}

} // namespace Korvane::Cobwire
