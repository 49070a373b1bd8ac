#pragma once
// Translation between the wire's data messages and the library's parameter
// records, one parameter at a time. Answers a success flag and logs what it
// cannot convert (category "cobwire").
#include "cobwire/DataTypes.h"
#include "cobwire/cobwire_message_data_parameter.pb.h"

namespace Korvane::Cobwire::Conversion {

// single -> kind 1, mask -> kind 2, number always as 32 bits; false (id
// unchanged) when neither is set.
bool ToDataParameterId(const Protobuf::DataParameterId& in, DataParameterId& out);

// Id and value from the wire; the status is not copied. False, with out
// unchanged, without an id or a value, or with an id of neither kind.
// Narrow kinds keep the low bits of the wire value; str and blob both
// become text. A value with no member leaves out's value unchanged (logged)
// and still answers true.
bool ToDataParameter(const Protobuf::DataParameter& in, DataParameter& out);

// Writes the parameter's value member by the library value's kind (8- and
// 16-bit kinds widened). An empty value writes nothing (logged).
bool ToProtobufValue(const DataValue& in, Protobuf::DataParameter& out);

// An answer entry towards the wire: status, id (single or mask; none for an
// id of no kind) and value. False when a single or mask id does not hold the
// 32-bit number.
bool ToProtobufParameter(const DataParameterGetResponse& in, Protobuf::DataParameter& out);
bool ToProtobufParameter(const DataParameterSetResponse& in, Protobuf::DataParameter& out);
bool ToProtobufParameter(const DataParameterResetResponse& in, Protobuf::DataParameter& out);

} // namespace Korvane::Cobwire::Conversion
