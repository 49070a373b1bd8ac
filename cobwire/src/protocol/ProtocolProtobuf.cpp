/*
 * Encodes data requests as protobuf messages in a caller's buffer. Each encoder fills its part of
 * the one envelope mTop, after clearing the list an earlier call left there, and then calls
 * Finish, which adds message ID and priority and serializes the result. The requests that carry
 * just IDs share EncodeIdList and differ in the field they select. Because mTop is reused without
 * a lock, one object must not encode on two threads at once.
 */
#include "cobwire/protocol/ProtocolProtobuf.h"

namespace Korvane::Cobwire {

namespace {
constexpr const char* kProtocolProtobufCategory = "cobwire.protocol";

// Writes a library value into the wire value; false for the kinds a set
// request does not carry (64-bit integers, empty).
struct SetValue : boost::static_visitor<bool>
{
    Protobuf::DataParameterValue& out;
    explicit SetValue(Protobuf::DataParameterValue& o) : out(o) {}

    // The overloads match on the exact type: an int16_t of -5 goes into i16 instead of being
    // widened into i32. A false result leaves out untouched, and the caller must then discard the
    // entry.
    bool operator()(const boost::blank&) const { return false; }
    bool operator()(uint64_t) const { return false; }
    bool operator()(int64_t) const { return false; }
    bool operator()(uint32_t v) const { out.set_u32(v); return true; }
    bool operator()(int32_t v) const { out.set_i32(v); return true; }
    bool operator()(uint16_t v) const { out.set_u16(v); return true; }
    bool operator()(int16_t v) const { out.set_i16(v); return true; }
    bool operator()(uint8_t v) const { out.set_u8(v); return true; }
    bool operator()(int8_t v) const { out.set_i8(v); return true; }
    bool operator()(const std::string& v) const { out.set_str(v); return true; }
    bool operator()(float v) const { out.set_f32(v); return true; }
};

// Kind 1 becomes single, every other kind mask; a 16-bit number is widened.
bool SetId(const DataParameterId& id, Protobuf::DataParameterId& out)
{
    uint32_t number = 0;
    if (!id.GetNumber(number))
        return false;
    if (id.type == DataParameterId::SINGLE)
        out.set_single(number);
    else
        out.set_mask(number);
    return true;
}
} // namespace

ProtocolProtobuf::ProtocolProtobuf() { RouteProtobufLogs(); }

// The mutable accessors create the data and request parts on first use and return the existing
// ones later, so content from the previous call may still be there and each encoder clears its own
// list.
Protobuf::DataRequest& ProtocolProtobuf::PrepareRequest()
{
    return *mTop.mutable_data()->mutable_request();
}

Result ProtocolProtobuf::EncodeParameterSet(Buffer& buffer, std::span<const DataParameter> parameters,
                                            uint32_t messageId, uint8_t priority)
{
    Protobuf::DataParameterSetRequest* set = PrepareRequest().mutable_parameter_set();
    set->Clear();
    // The loop goes on after a bad parameter so that each unsupported ID or value gets its own log
    // line; a single one is enough to reject the whole set.
    bool failed = false;
    for (const DataParameter& parameter : parameters)
    {
        Protobuf::DataParameter* out = set->add_parameters();
        if (!SetId(parameter.id, *out->mutable_id()))
        {
            COBWIRE_LOG(kProtocolProtobufCategory, 4, "Unsupported id type!");
            failed = true;
        }
        if (!boost::apply_visitor(SetValue(*out->mutable_value()), parameter.value))
        {
            COBWIRE_LOG(kProtocolProtobufCategory, 4, "Unsupported value type!");
            failed = true;
        }
    }
    if (failed)
    {
        // Drops the partly filled entries; the buffer has not been touched at this point.
        set->Clear();
        return Result(Result::kInvalidParameter);
    }
    return Finish(buffer, messageId, priority);
}

Result ProtocolProtobuf::Noop() { return Result(); }

// The getter picks the repeated field to fill, which is all that differs between the five callers.
// Stops at the first bad ID, unlike EncodeParameterSet. An empty list is accepted and encoded as a
// request with no IDs.
Result ProtocolProtobuf::EncodeIdList(Buffer& buffer, std::span<const DataParameterId> ids, uint32_t messageId,
                                      uint8_t priority, IdListGetter list)
{
    auto* out = list(PrepareRequest());
    out->Clear();
    for (const DataParameterId& id : ids)
    {
        if (!SetId(id, *out->Add()))
        {
            out->Clear();
            COBWIRE_LOG(kProtocolProtobufCategory, 4, "Unsupported id type!");
            return Result(Result::kInvalidParameter);
        }
    }
    return Finish(buffer, messageId, priority);
}

Result ProtocolProtobuf::EncodeSettingGet(Buffer& buffer, std::span<const DataParameterId> ids, uint32_t messageId,
                                          uint8_t priority)
{
    return EncodeIdList(buffer, ids, messageId, priority,
                        [](Protobuf::DataRequest& r) { return r.mutable_setting_get()->mutable_ids(); });
}

Result ProtocolProtobuf::EncodeParameterGet(Buffer& buffer, std::span<const DataParameterId> ids,
                                            uint32_t messageId, uint8_t priority)
{
    return EncodeIdList(buffer, ids, messageId, priority,
                        [](Protobuf::DataRequest& r) { return r.mutable_parameter_get()->mutable_ids(); });
}

Result ProtocolProtobuf::EncodeParameterReset(Buffer& buffer, std::span<const DataParameterId> ids,
                                              uint32_t messageId, uint8_t priority)
{
    return EncodeIdList(buffer, ids, messageId, priority,
                        [](Protobuf::DataRequest& r) { return r.mutable_parameter_reset()->mutable_ids(); });
}

Result ProtocolProtobuf::EncodeParameterSubscribe(Buffer& buffer, std::span<const DataParameterId> ids,
                                                  uint32_t messageId, uint8_t priority)
{
    return EncodeIdList(buffer, ids, messageId, priority,
                        [](Protobuf::DataRequest& r) { return r.mutable_parameter_subscribe()->mutable_ids(); });
}

Result ProtocolProtobuf::EncodeParameterUnsubscribe(Buffer& buffer, std::span<const DataParameterId> ids,
                                                    uint32_t messageId, uint8_t priority)
{
    return EncodeIdList(buffer, ids, messageId, priority,
                        [](Protobuf::DataRequest& r) { return r.mutable_parameter_unsubscribe()->mutable_ids(); });
}

Result ProtocolProtobuf::Finish(Buffer& buffer, uint32_t messageId, uint8_t priority)
{
    mTop.set_message_id(messageId);
    // Zero stands for no priority and is not put into the envelope. Any other value goes both into
    // the envelope and onto the buffer.
    if (priority != 0)
    {
        mTop.set_priority(priority);
        buffer.SetPriority(priority);
        COBWIRE_LOG(kProtocolProtobufCategory, 0, "Message ID #", messageId, " will be sent with priority ",
                    static_cast<unsigned>(priority));
    }
    else
    {
        // The envelope is reused: a request without priority must not carry
        // the priority of an earlier one.
        mTop.clear_priority();
    }
    if (!Serialize(mTop, buffer).IsOk())
        return COBWIRE_RESULT(kProtocolProtobufCategory, Result::kCodecError, "serialization failed");
    return Result();
}

Result ProtocolProtobuf::Serialize(const Protobuf::Top& top, Buffer& buffer)
{
    // ByteSizeLong also caches the sizes of nested messages, which SerializeWithCachedSizesToArray
    // then relies on, so top must not change between the two calls.
    const size_t size = top.ByteSizeLong();
    // The writer below does no bounds check of its own, so this comparison is what keeps it inside
    // the payload. A message of exactly the maximum size still fits.
    if (size > buffer.GetMaxPayloadSize())
        return Result(Result::kCodecError);
    top.SerializeWithCachedSizesToArray(buffer.Payload());
    buffer.SetSize(static_cast<uint32_t>(size));
    return Result();
}

} // namespace Korvane::Cobwire
