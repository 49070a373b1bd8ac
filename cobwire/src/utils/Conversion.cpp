#include "cobwire/Conversion.h"

#include "cobwire/Log.h"

namespace Korvane::Cobwire::Conversion {

namespace {
constexpr const char* kConversionCategory = "cobwire";
using PbValue = Protobuf::DataParameterValue;

// Overwrites the library value with v (changing its kind when needed).
template <typename T>
void Assign(DataValue& value, T v)
{
    if (T* same = boost::get<T>(&value))
        *same = v;
    else
        value = v;
}

struct ToWire : boost::static_visitor<int>
{
    Protobuf::DataParameter& out;
    explicit ToWire(Protobuf::DataParameter& o) : out(o) {}
    PbValue& V() const { return *out.mutable_value(); }

    int operator()(const boost::blank&) const { return 1; }
    int operator()(uint64_t v) const { V().set_u64(v); return 0; }
    int operator()(int64_t v) const { V().set_i64(v); return 0; }
    int operator()(uint32_t v) const { V().set_u32(v); return 0; }
    int operator()(int32_t v) const { V().set_i32(v); return 0; }
    int operator()(uint16_t v) const { V().set_u16(v); return 0; }
    int operator()(int16_t v) const { V().set_i16(v); return 0; }
    int operator()(uint8_t v) const { V().set_u8(v); return 0; }
    int operator()(int8_t v) const { V().set_i8(v); return 0; }
    int operator()(const std::string& v) const { V().set_str(v); return 0; }
    int operator()(float v) const { V().set_f32(v); return 0; }
};
} // namespace

bool ToDataParameterId(const Protobuf::DataParameterId& in, DataParameterId& out)
{
    switch (in.type_case())
    {
    case Protobuf::DataParameterId::kMask:
        out.type = DataParameterId::MASK;
        out.id = uint32_t{in.mask()};
        return true;
    case Protobuf::DataParameterId::kSingle:
        out.type = DataParameterId::SINGLE;
        out.id = uint32_t{in.single()};
        return true;
    default:
        return false;
    }
}

bool ToDataParameter(const Protobuf::DataParameter& in, DataParameter& out)
{
    if (!in.has_id())
    {
        COBWIRE_LOG(kConversionCategory, 4, "Unable to convert (no ID or value)!");
        return false;
    }
    if (!ToDataParameterId(in.id(), out.id))
    {
        COBWIRE_LOG(kConversionCategory, 4, "Unable to convert ID!");
        return false;
    }
    // An absent value reads as one with no field set: the id converts, the
    // library value stays as it was.
    const PbValue& v = in.value();
    switch (v._Value_case())
    {
    case PbValue::kU32: Assign<uint32_t>(out.value, v.u32()); break;
    case PbValue::kI32: Assign<int32_t>(out.value, v.i32()); break;
    case PbValue::kU16: Assign<uint16_t>(out.value, static_cast<uint16_t>(v.u16())); break;
    case PbValue::kI16: Assign<int16_t>(out.value, static_cast<int16_t>(v.i16())); break;
    case PbValue::kU8: Assign<uint8_t>(out.value, static_cast<uint8_t>(v.u8())); break;
    case PbValue::kI8: Assign<int8_t>(out.value, static_cast<int8_t>(v.i8())); break;
    case PbValue::kF32: Assign<float>(out.value, v.f32()); break;
    case PbValue::kStr: Assign<std::string>(out.value, v.str()); break;
    case PbValue::kBlob: Assign<std::string>(out.value, v.blob()); break;
    case PbValue::kU64: Assign<uint64_t>(out.value, v.u64()); break;
    case PbValue::kI64: Assign<int64_t>(out.value, v.i64()); break;
    default:
        COBWIRE_LOG(kConversionCategory, 4, "Unable to convert!");
        break;
    }
    return true;
}

bool ToProtobufValue(const DataValue& in, Protobuf::DataParameter& out)
{
    if (boost::apply_visitor(ToWire(out), in) != 0)
        COBWIRE_LOG(kConversionCategory, 4, "Unable to convert (blank)!");
    return true;
}

namespace {
// The three answer kinds are written alike.
bool AnswerToWire(const DataParameter& in, uint8_t status, Protobuf::DataParameter& out)
{
    out.set_status(static_cast<Protobuf::DataParameterStatus>(status));
    if (in.id.type == DataParameterId::SINGLE || in.id.type == DataParameterId::MASK)
    {
        // Only the 32-bit form goes on the wire; a 16-bit or empty number is
        // not written under another width.
        const uint32_t* number = boost::get<uint32_t>(&in.id.id);
        if (number == nullptr)
            return false;
        if (in.id.type == DataParameterId::SINGLE)
            out.mutable_id()->set_single(*number);
        else
            out.mutable_id()->set_mask(*number);
    }
    return ToProtobufValue(in.value, out);
}
} // namespace

bool ToProtobufParameter(const DataParameterGetResponse& in, Protobuf::DataParameter& out)
{
    return AnswerToWire(in, in.status, out);
}

bool ToProtobufParameter(const DataParameterSetResponse& in, Protobuf::DataParameter& out)
{
    return AnswerToWire(in, in.status, out);
}

bool ToProtobufParameter(const DataParameterResetResponse& in, Protobuf::DataParameter& out)
{
    return AnswerToWire(in, in.status, out);
}

} // namespace Korvane::Cobwire::Conversion
