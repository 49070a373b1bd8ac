#pragma once
// Raw protocol: parameter values as a raw record of kind 3. Carries neither
// message id nor priority. Only the set request and the (empty) setting get
// are served.
#include "cobwire/protocol/IProtocol.h"

namespace Korvane::Cobwire {

class ProtocolRaw : public IProtocol
{
public:
    // Ids of 16 or 32 bits; values: signed 16-bit, 32-bit float, or text of at
    // most 32 bytes. At most 12 parameters. Every offending parameter is
    // logged and the request fails with kInvalidParameter; nothing is written.
    Result EncodeParameterSet(Buffer& buffer, std::span<const DataParameter> parameters, uint32_t messageId,
                              uint8_t priority) override;
    Result Noop() override;
    Result EncodeSettingGet(Buffer& buffer, std::span<const DataParameterId> ids, uint32_t messageId,
                            uint8_t priority) override;
    Result EncodeParameterGet(Buffer& buffer, std::span<const DataParameterId> ids, uint32_t messageId,
                              uint8_t priority) override;
    Result EncodeParameterReset(Buffer& buffer, std::span<const DataParameterId> ids, uint32_t messageId,
                                uint8_t priority) override;
    Result EncodeParameterSubscribe(Buffer& buffer, std::span<const DataParameterId> ids, uint32_t messageId,
                                    uint8_t priority) override;
    Result EncodeParameterUnsubscribe(Buffer& buffer, std::span<const DataParameterId> ids, uint32_t messageId,
                                      uint8_t priority) override;
};

} // namespace Korvane::Cobwire
