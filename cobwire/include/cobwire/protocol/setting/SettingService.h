#pragma once
// The setting service's application interface: it fills the response of each
// request (discover, proposal, confirmation) and receives the peer's
// responses. SETTING_RESULT_NOT_IMPLEMENTED means "not taken".
#include <cstdint>

#include "cobwire/cobwire.pb.h"

namespace Korvane::Cobwire {

class ISettingHandlerImplementation
{
public:
    using SettingResult = Protobuf::SettingResult;
    virtual ~ISettingHandlerImplementation() = default;
    virtual SettingResult EventRequestDiscover(const Protobuf::SettingDiscoverRequest& request,
                                               Protobuf::SettingDiscoverResponse& response);
    virtual SettingResult EventResponseDiscover(uint32_t messageId, SettingResult result,
                                                const Protobuf::SettingDiscoverResponse& response);
    virtual SettingResult EventRequestProposal(const Protobuf::SettingProposalRequest& request,
                                               Protobuf::SettingProposalResponse& response);
    virtual SettingResult EventResponseProposal(uint32_t messageId, SettingResult result,
                                                const Protobuf::SettingProposalResponse& response);
    virtual SettingResult EventRequestConfirmation(const Protobuf::SettingConfirmationRequest& request,
                                                   Protobuf::SettingConfirmationResponse& response);
    virtual SettingResult EventResponseConfirmation(uint32_t messageId, SettingResult result,
                                                    const Protobuf::SettingConfirmationResponse& response);
};

} // namespace Korvane::Cobwire
