// Conversion between the wire's data messages and the library's parameter
// records, and the text forms of ids, data results and parameter statuses.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "TestHelpers.h"
#include "cobwire/Conversion.h"
#include "cobwire/TextForms.h"

using namespace Korvane::Cobwire;
using CobwireTest::Bytes;

TEST(CobwireConversion, WireValuesKeepTheirLowBits)
{
    struct Case
    {
        const char* name;
        std::function<void(Protobuf::DataParameterValue&)> set;
        DataValue expected;
    };
    const Case cases[] = {
        {"u8 300", [](auto& v) { v.set_u8(300); }, uint8_t{44}},
        {"i8 200", [](auto& v) { v.set_i8(200); }, int8_t{-56}},
        {"i16 70000", [](auto& v) { v.set_i16(70000); }, int16_t{4464}},
        {"u16 70000", [](auto& v) { v.set_u16(70000); }, uint16_t{4464}},
        {"u32", [](auto& v) { v.set_u32(4000000000u); }, uint32_t{4000000000u}},
        {"i32", [](auto& v) { v.set_i32(-5); }, int32_t{-5}},
        {"u64", [](auto& v) { v.set_u64(1ull << 40); }, uint64_t{1ull << 40}},
        {"i64", [](auto& v) { v.set_i64(-(1ll << 40)); }, int64_t{-(1ll << 40)}},
        {"f32", [](auto& v) { v.set_f32(0.5f); }, 0.5f},
        {"str", [](auto& v) { v.set_str("abc"); }, std::string("abc")},
        {"blob", [](auto& v) { v.set_blob(Bytes("61 62 63")); }, std::string("abc")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Protobuf::DataParameter wire;
        wire.mutable_id()->set_single(9);
        c.set(*wire.mutable_value());
        DataParameter out;
        out.value = 1.0f; // another kind: the conversion changes it
        ASSERT_TRUE(Conversion::ToDataParameter(wire, out));
        EXPECT_EQ(out.value, c.expected);
        EXPECT_EQ(out.id.type, DataParameterId::SINGLE);
        EXPECT_EQ(boost::get<uint32_t>(out.id.id), 9u);
    }
}

TEST(CobwireConversion, MissingIdOrValue)
{
    CobwireTest::LogCapture capture;
    DataParameter out;
    out.value = int16_t{3};

    Protobuf::DataParameter noId;
    noId.mutable_value()->set_u32(1);
    EXPECT_FALSE(Conversion::ToDataParameter(noId, out));
    EXPECT_EQ(capture.Count("Unable to convert (no ID or value)!"), 1u);

    Protobuf::DataParameter emptyId;
    emptyId.mutable_id();
    emptyId.mutable_value()->set_u32(1);
    EXPECT_FALSE(Conversion::ToDataParameter(emptyId, out));
    EXPECT_EQ(capture.Count("Unable to convert ID!"), 1u);

    EXPECT_EQ(out.id.type, DataParameterId::NONE);

    // No value at all, or a value that holds no member: the id converts, the
    // value stays as it was, and the parameter is taken.
    Protobuf::DataParameter noValue;
    noValue.mutable_id()->set_mask(7);
    EXPECT_TRUE(Conversion::ToDataParameter(noValue, out));
    EXPECT_EQ(capture.Count("Unable to convert!"), 1u);
    EXPECT_EQ(out.id.type, DataParameterId::MASK);
    EXPECT_EQ(out.value, DataValue(int16_t{3}));

    Protobuf::DataParameter emptyValue;
    emptyValue.mutable_id()->set_single(9);
    emptyValue.mutable_value();
    EXPECT_TRUE(Conversion::ToDataParameter(emptyValue, out));
    EXPECT_EQ(capture.Count("Unable to convert!"), 2u);
    EXPECT_EQ(out.id.type, DataParameterId::SINGLE);
    EXPECT_EQ(out.value, DataValue(int16_t{3}));
    EXPECT_EQ(capture.Count("Unable to convert (no ID or value)!"), 1u);
}

TEST(CobwireConversion, AnIdOfNoKnownTypeIsNotCopied)
{
    DataParameter parameter;
    parameter.id = DataParameterId(DataParameterId::MASK, uint32_t{7});
    const DataParameter copy = parameter;
    EXPECT_EQ(copy.id.type, DataParameterId::MASK);
    EXPECT_EQ(boost::get<uint32_t>(copy.id.id), 7u);

    parameter.id.type = 3;
    try
    {
        const std::vector<DataParameter> list{parameter};
        ADD_FAILURE() << "copied";
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ(error.what(), "invalid ID type");
    }
    DataParameterId target;
    EXPECT_THROW(target = parameter.id, std::invalid_argument);
    EXPECT_EQ(target.type, DataParameterId::NONE);
}

TEST(CobwireConversion, TowardsTheWire)
{
    struct Case
    {
        const char* name;
        DataValue value;
        const char* hex; // serialised DataParameterValue
    };
    const Case cases[] = {
        {"i8 -1", int8_t{-1}, "30 FF FF FF FF FF FF FF FF FF 01"},
        {"u8 255", uint8_t{255}, "28 FF 01"},
        {"u16", uint16_t{65535}, "18 FF FF 03"},
        {"i16", int16_t{100}, "20 64"},
        {"u64", uint64_t{1}, "50 01"},
        {"i64", int64_t{-2}, "58 FE FF FF FF FF FF FF FF FF 01"},
        {"text", std::string("abc"), "42 03 61 62 63"},
        {"float", 0.5f, "3D 00 00 00 3F"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DataParameterGetResponse in;
        in.id = DataParameterId(DataParameterId::SINGLE, uint32_t{5});
        in.value = c.value;
        in.status = 1;
        Protobuf::DataParameter wire;
        ASSERT_TRUE(Conversion::ToProtobufParameter(in, wire));
        EXPECT_EQ(CobwireTest::Hex(wire.value().SerializeAsString()), CobwireTest::Hex(Bytes(c.hex)));
        EXPECT_EQ(wire.id().single(), 5u);
        EXPECT_EQ(wire.status(), Protobuf::DATA_PARAMETER_STATUS_VALID);
    }

    CobwireTest::LogCapture capture;
    DataParameterSetResponse noKind;
    noKind.id = DataParameterId(0, uint32_t{5});
    noKind.value = uint32_t{1};
    Protobuf::DataParameter wire;
    ASSERT_TRUE(Conversion::ToProtobufParameter(noKind, wire));
    EXPECT_FALSE(wire.has_id());
    EXPECT_TRUE(wire.has_status());
    EXPECT_EQ(wire.value().u32(), 1u);

    DataParameterResetResponse blank;
    blank.id = DataParameterId(2, uint32_t{1});
    blank.status = 0;
    Protobuf::DataParameter blankWire;
    ASSERT_TRUE(Conversion::ToProtobufParameter(blank, blankWire));
    EXPECT_FALSE(blankWire.has_value());
    EXPECT_TRUE(blankWire.has_status());
    EXPECT_EQ(blankWire.id().mask(), 1u);
    EXPECT_EQ(capture.Count("Unable to convert (blank)!"), 1u);
}

TEST(CobwireConversion, AnAnswerIdWithoutItsFullWidthIsNotWritten)
{
    struct Case
    {
        const char* name;
        DataParameterId id;
    };
    const Case cases[] = {
        {"single u16", DataParameterId(DataParameterId::SINGLE, uint16_t{5})},
        {"mask u16", DataParameterId(DataParameterId::MASK, uint16_t{0xFF})},
        {"single empty", DataParameterId(DataParameterId::SINGLE, boost::blank())},
        {"mask empty", DataParameterId(DataParameterId::MASK, boost::blank())},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DataParameterGetResponse answer;
        answer.id = c.id;
        answer.value = int16_t{1};
        Protobuf::DataParameter wire;
        EXPECT_FALSE(Conversion::ToProtobufParameter(answer, wire));
        EXPECT_FALSE(wire.has_id());
    }
}

TEST(CobwireTextForms, IdsResultsAndStatuses)
{
    struct IdCase
    {
        DataParameterId id;
        const char* text;
    };
    const IdCase ids[] = {
        {DataParameterId(1, uint32_t{4097}), "Id: [single] [u32] 4097"},
        {DataParameterId(2, uint16_t{65535}), "Id: [mask] [u16] 65535"},
        {DataParameterId(2, uint32_t{65535}), "Id: [mask] [u32] 65535"},
        {DataParameterId(1, uint32_t{0}), "Id: [single] [u32] 0"},
    };
    for (const IdCase& c : ids)
    {
        std::ostringstream os;
        os << c.id;
        EXPECT_EQ(os.str(), c.text);
    }

    struct ErrorCase
    {
        DataParameterId id;
        const char* error;
        const char* left;
    };
    const ErrorCase errors[] = {
        {DataParameterId(0, boost::blank()), "invalid ID type", "Id: "},
        {DataParameterId(3, uint32_t{1}), "invalid ID type", "Id: "},
        {DataParameterId(1, boost::blank()), "invalid value type", "Id: [single] "},
    };
    for (const ErrorCase& c : errors)
    {
        std::ostringstream os;
        try
        {
            os << c.id;
            ADD_FAILURE() << "expected an exception";
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ(e.what(), c.error);
        }
        EXPECT_EQ(os.str(), c.left);
    }

    const char* results[] = {"success", "error", "not found", "not implemented",
                             "memory error", "already subscribed", "not subscribed"};
    const char* statuses[] = {"unknown", "valid", "wrong type", "not found", "not implemented", "memory error", "error"};
    for (uint8_t v = 0; v < 7; ++v)
    {
        std::ostringstream r, s;
        r << DataResult{v};
        s << DataParameterStatus{v};
        EXPECT_EQ(r.str(), results[v]);
        EXPECT_EQ(s.str(), statuses[v]);
    }
    for (uint8_t bad : {uint8_t{7}, uint8_t{255}})
    {
        std::ostringstream os;
        EXPECT_THROW(os << DataResult{bad}, std::invalid_argument);
        EXPECT_THROW(os << DataParameterStatus{bad}, std::invalid_argument);
        EXPECT_EQ(os.str(), "");
    }

    std::ostringstream chain;
    chain << "param " << DataParameterId(1, uint16_t{3}) << " status " << DataParameterStatus{2};
    EXPECT_EQ(chain.str(), "param Id: [single] [u16] 3 status wrong type");
}
