#pragma once
// A protocol turns the data client's parameter requests into the payload of
// one frame: the protobuf protocol wraps them in an envelope, the raw
// protocol writes the compact record for parameter values. Every encoding
// writes the payload area of the buffer and sets its payload length.
#include <cstdint>
#include <span>

#include "cobwire/Buffer.h"
#include "cobwire/DataTypes.h"
#include "cobwire/Result.h"

namespace Korvane::Cobwire {

class IProtocol
{
public:
    virtual ~IProtocol() = default;

    virtual Result EncodeParameterSet(Buffer& buffer, std::span<const DataParameter> parameters,
                                      uint32_t messageId, uint8_t priority) = 0;
    virtual Result Noop() = 0;
    virtual Result EncodeSettingGet(Buffer& buffer, std::span<const DataParameterId> ids, uint32_t messageId,
                                    uint8_t priority) = 0;
    virtual Result EncodeParameterGet(Buffer& buffer, std::span<const DataParameterId> ids, uint32_t messageId,
                                      uint8_t priority) = 0;
    virtual Result EncodeParameterReset(Buffer& buffer, std::span<const DataParameterId> ids, uint32_t messageId,
                                        uint8_t priority) = 0;
    virtual Result EncodeParameterSubscribe(Buffer& buffer, std::span<const DataParameterId> ids,
                                            uint32_t messageId, uint8_t priority) = 0;
    virtual Result EncodeParameterUnsubscribe(Buffer& buffer, std::span<const DataParameterId> ids,
                                              uint32_t messageId, uint8_t priority) = 0;
};

} // namespace Korvane::Cobwire
