#pragma once
// The library's own parameter records, used by the protocols, the value
// conversion and the data handlers (the wire forms are the generated
// Protobuf::DataParameterId and Protobuf::DataParameter).
#include <boost/variant.hpp>
#include <cstdint>
#include <string>

namespace Korvane::Cobwire {

struct DataParameterId
{
    static constexpr uint8_t NONE = 0;
    static constexpr uint8_t SINGLE = 1;
    static constexpr uint8_t MASK = 2;

    // Alternatives: empty, unsigned 16-bit, unsigned 32-bit.
    using Number = boost::variant<boost::blank, uint16_t, uint32_t>;

    uint8_t type = NONE;
    Number id;

    DataParameterId() = default;
    DataParameterId(uint8_t kind, Number number) : type(kind), id(number) {}
    // A copy of an identifier whose type is none of the three throws
    // std::invalid_argument("invalid ID type").
    DataParameterId(const DataParameterId& other);
    DataParameterId& operator=(const DataParameterId& other);
    virtual ~DataParameterId() = default;

    // The number widened to 32 bits; false when it is empty.
    bool GetNumber(uint32_t& out) const;
};

// Alternatives, in this order: empty, u64, i64, u32, i32, u16, i16, u8, i8,
// text, 32-bit float.
using DataValue = boost::variant<boost::blank, uint64_t, int64_t, uint32_t, int32_t, uint16_t, int16_t,
                                          uint8_t, int8_t, std::string, float>;

// An identifier and a value; the entries of answers below add their status.
struct DataParameter
{
    DataParameterId id;
    DataValue value;

    DataParameter() = default;
    DataParameter(const DataParameter&) = default;
    DataParameter(DataParameter&&) = default;
    DataParameter& operator=(const DataParameter&) = default;
    DataParameter& operator=(DataParameter&&) = default;
    virtual ~DataParameter() = default;
};

// One parameter of a received notification: no status.
struct DataParameterNotification : DataParameter
{
};
// One entry of a parameter answer, with its status numbered as the wire
// enumeration DataParameterStatus.
struct DataParameterSubscribeResponse : DataParameter
{
    uint8_t status = 0;
};
struct DataParameterUnsubscribeResponse : DataParameter
{
    uint8_t status = 0;
};
struct DataParameterGetResponse : DataParameter
{
    uint8_t status = 0;
};
struct DataParameterSetResponse : DataParameter
{
    uint8_t status = 0;
};
struct DataParameterResetResponse : DataParameter
{
    uint8_t status = 0;
};

// Data result and parameter status as handed to the data handlers, numbered
// as the wire enumerations DataResult and DataParameterStatus. Any value of
// 0-255 can occur; TextForms.h gives the names of 0-6.
enum class DataResult : uint8_t
{
};
enum class DataParameterStatus : uint8_t
{
};

} // namespace Korvane::Cobwire
