#pragma once
// Protobuf protocol: each request becomes a DataRequest inside the reused
// envelope Top, serialised straight into the frame buffer behind its header.
// Not thread-safe: one encoder per thread.
#include "cobwire/cobwire.pb.h"
#include "cobwire/protocol/IProtocol.h"

namespace Korvane::Cobwire {

class ProtocolProtobuf : public IProtocol
{
public:
    ProtocolProtobuf();

    // Values of kinds u32, i32, u16, i16, u8, i8, f32 and text; any other
    // kind fails the whole request with kInvalidParameter ("Unsupported value
    // type!" logged) and nothing is written.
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

    // Serialises an envelope into the buffer's payload area within its
    // maximum payload; kCodecError when it does not fit, without a message or
    // log line: each caller reports the failure in its own category.
    static Result Serialize(const Protobuf::Top& top, Buffer& buffer);

    // The envelope of the last encoding.
    const Protobuf::Top& GetTop() const { return mTop; }

private:
    using IdListGetter = google::protobuf::RepeatedPtrField<Protobuf::DataParameterId>* (*)(Protobuf::DataRequest&);
    Result EncodeIdList(Buffer& buffer, std::span<const DataParameterId> ids, uint32_t messageId,
                        uint8_t priority, IdListGetter list);
    Protobuf::DataRequest& PrepareRequest();
    Result Finish(Buffer& buffer, uint32_t messageId, uint8_t priority);

    Protobuf::Top mTop;
};

} // namespace Korvane::Cobwire
