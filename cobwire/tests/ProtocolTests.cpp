// The protobuf and raw protocols: what each request puts into the frame
// buffer, byte for byte, and how each refuses what it cannot carry.
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "cobwire/protocol/ProtocolProtobuf.h"
#include "cobwire/protocol/ProtocolRaw.h"
#include "cobwire/protocol/RawRecord.h"

using namespace Korvane::Cobwire;
using CobwireTest::Bytes;
using CobwireTest::Hex;

namespace {
DataParameter Param(uint8_t kind, DataParameterId::Number number, DataValue value)
{
    DataParameter p;
    p.id = DataParameterId(kind, number);
    p.value = std::move(value);
    return p;
}

std::string PayloadHex(const Buffer& b) { return Hex(b.Payload(), b.GetSize()); }

Protobuf::Top Parse(const Buffer& b)
{
    Protobuf::Top top;
    EXPECT_TRUE(top.ParseFromArray(b.Payload(), static_cast<int>(b.GetSize())));
    return top;
}
} // namespace

TEST(CobwireProtocolProtobuf, SetRequestBytes)
{
    ProtocolProtobuf protocol;
    Buffer b(5, 1000);
    const std::vector<DataParameter> params = {Param(1, uint32_t{5}, int16_t{100}), Param(1, uint32_t{6}, 0.5f)};
    ASSERT_TRUE(protocol.EncodeParameterSet(b, params, 1, 0).IsOk());
    EXPECT_EQ(PayloadHex(b), "08 01 22 1B 0A 19 6A 17 0A 08 0A 02 08 05 1A 02 20 64 0A 0B 0A 02 08 06 1A 05 3D 00 00 00 3F");
    EXPECT_EQ(b.GetPriority(), 100);

    ASSERT_TRUE(protocol.EncodeParameterSet(b, {}, 9, 0).IsOk());
    EXPECT_EQ(PayloadHex(b), "08 09 22 04 0A 02 6A 00");
}

TEST(CobwireProtocolProtobuf, EveryValueKindAndIdKind)
{
    ProtocolProtobuf protocol;
    Buffer b(5, 1000);
    const std::vector<DataParameter> params = {
        Param(1, uint32_t{1}, uint32_t{7}),      Param(2, uint32_t{2}, int32_t{-7}),
        Param(0, uint32_t{3}, uint16_t{65535}),  Param(1, uint16_t{0x1234}, int16_t{-1}),
        Param(1, uint32_t{5}, uint8_t{255}),     Param(1, uint32_t{6}, int8_t{-1}),
        Param(1, uint32_t{7}, 0.25f),            Param(1, uint32_t{8}, std::string("abc")),
    };
    ASSERT_TRUE(protocol.EncodeParameterSet(b, params, 3, 0).IsOk());
    const Protobuf::Top top = Parse(b);
    const auto& set = top.data().request().parameter_set();
    ASSERT_EQ(set.parameters_size(), 8);
    EXPECT_EQ(set.parameters(0).id().single(), 1u);
    EXPECT_EQ(set.parameters(1).id().mask(), 2u);
    EXPECT_EQ(set.parameters(2).id().mask(), 3u);
    EXPECT_EQ(set.parameters(3).id().single(), 0x1234u);
    EXPECT_EQ(set.parameters(0).value().u32(), 7u);
    EXPECT_EQ(set.parameters(1).value().i32(), -7);
    EXPECT_EQ(set.parameters(2).value().u16(), 65535u);
    EXPECT_EQ(set.parameters(3).value().i16(), -1);
    EXPECT_EQ(set.parameters(4).value().u8(), 255u);
    EXPECT_EQ(set.parameters(5).value().i8(), -1);
    EXPECT_EQ(set.parameters(6).value().f32(), 0.25f);
    EXPECT_EQ(set.parameters(7).value().str(), "abc");
    for (const auto& p : set.parameters())
        EXPECT_FALSE(p.has_status());
}

TEST(CobwireProtocolProtobuf, UnsupportedValueFailsWholeRequest)
{
    ProtocolProtobuf protocol;
    for (const DataValue& bad : {DataValue(uint64_t{1}), DataValue(int64_t{1}),
                                          DataValue(boost::blank())})
    {
        for (size_t position = 0; position < 3; ++position)
        {
            std::vector<DataParameter> params(3, Param(1, uint32_t{1}, int16_t{1}));
            params[position].value = bad;
            Buffer b(5, 1000);
            b.SetSize(7);
            EXPECT_EQ(protocol.EncodeParameterSet(b, params, 1, 0).GetCode(), Result::kInvalidParameter);
            EXPECT_EQ(b.GetSize(), 7u);
        }
    }
}

TEST(CobwireProtocolProtobuf, PriorityIsWrittenOnlyWhenGivenAndNotCarriedOver)
{
    ProtocolProtobuf protocol;
    Buffer b(5, 1000);
    const std::vector<DataParameterId> ids = {DataParameterId(1, uint32_t{5})};
    ASSERT_TRUE(protocol.EncodeParameterGet(b, ids, 2, 5).IsOk());
    EXPECT_EQ(Parse(b).priority(), 5u);
    EXPECT_EQ(b.GetPriority(), 5);

    Buffer next(5, 1000);
    ASSERT_TRUE(protocol.EncodeParameterGet(next, ids, 3, 0).IsOk());
    EXPECT_FALSE(Parse(next).has_priority());
    EXPECT_EQ(next.GetPriority(), 100);
}

TEST(CobwireProtocolProtobuf, IdListRequests)
{
    using Encode = Result (ProtocolProtobuf::*)(Buffer&, std::span<const DataParameterId>, uint32_t, uint8_t);
    struct Case
    {
        const char* name;
        Encode encode;
        Protobuf::DataRequest::ContentCase content;
    };
    const Case cases[] = {
        {"subscribe", &ProtocolProtobuf::EncodeParameterSubscribe, Protobuf::DataRequest::kParameterSubscribe},
        {"unsubscribe", &ProtocolProtobuf::EncodeParameterUnsubscribe, Protobuf::DataRequest::kParameterUnsubscribe},
        {"get", &ProtocolProtobuf::EncodeParameterGet, Protobuf::DataRequest::kParameterGet},
        {"reset", &ProtocolProtobuf::EncodeParameterReset, Protobuf::DataRequest::kParameterReset},
        {"setting get", &ProtocolProtobuf::EncodeSettingGet, Protobuf::DataRequest::kSettingGet},
    };
    ProtocolProtobuf protocol;
    const std::vector<DataParameterId> ids = {DataParameterId(1, uint16_t{0x1234}), DataParameterId(2, uint32_t{9}),
                                              DataParameterId(0, uint32_t{3})};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Buffer b(5, 1000);
        ASSERT_TRUE((protocol.*c.encode)(b, ids, 42, 0).IsOk());
        const Protobuf::Top top = Parse(b);
        EXPECT_EQ(top.message_id(), 42u);
        ASSERT_EQ(top.data().request().content_case(), c.content);
        // Every id list message has the same shape: re-read it generically.
        const auto& request = top.data().request();
        const auto* reflection = request.GetReflection();
        const auto* field = request.GetDescriptor()->FindFieldByNumber(static_cast<int>(c.content));
        const auto& list = reflection->GetMessage(request, field);
        Protobuf::DataParameterGetRequest asGet;
        ASSERT_TRUE(asGet.ParseFromString(list.SerializeAsString()));
        ASSERT_EQ(asGet.ids_size(), 3);
        EXPECT_EQ(asGet.ids(0).single(), 0x1234u);
        EXPECT_EQ(asGet.ids(1).mask(), 9u);
        EXPECT_EQ(asGet.ids(2).mask(), 3u);
    }

    Buffer all(5, 1000);
    ASSERT_TRUE(protocol.EncodeParameterSubscribe(all, std::vector<DataParameterId>{DataParameterId(2, 0xFFFFFFFFu)}, 0, 0)
                    .IsOk());
    EXPECT_EQ(PayloadHex(all), "22 0C 0A 0A 52 08 0A 06 10 FF FF FF FF 0F");
}

TEST(CobwireProtocolProtobuf, EnvelopeTooLargeForTheBuffer)
{
    ProtocolProtobuf protocol;
    Buffer small(5, 8);
    small.SetSize(3);
    const std::vector<DataParameter> params = {Param(1, uint32_t{5}, int16_t{100})};
    Result r = protocol.EncodeParameterSet(small, params, 1, 0);
    EXPECT_EQ(r.GetCode(), Result::kCodecError);
    EXPECT_EQ(r.GetMessage(), "serialization failed");
    EXPECT_EQ(small.GetSize(), 3u);
}

TEST(CobwireProtocolRaw, RecordBytes)
{
    struct Case
    {
        const char* name;
        std::vector<DataParameter> params;
        const char* hex;
    };
    const std::string text32(32, 'x');
    const Case cases[] = {
        {"empty", {}, "00 00 03 00"},
        {"16-bit id, int16", {Param(1, uint16_t{0x0102}, int16_t{-2})}, "00 00 03 01 00 02 01 FE FF"},
        {"32-bit id, float", {Param(1, uint32_t{258}, 1.0f)}, "00 00 03 01 11 02 01 00 00 00 00 80 3F"},
        {"text", {Param(1, uint16_t{7}, std::string("abc"))}, "00 00 03 01 02 07 00 03 61 62 63"},
        {"text cut at zero byte", {Param(1, uint16_t{7}, std::string("ab\0c", 4))}, "00 00 03 01 02 07 00 02 61 62"},
    };
    ProtocolRaw protocol;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Buffer b(5, 1000);
        ASSERT_TRUE(protocol.EncodeParameterSet(b, c.params, 77, 5).IsOk());
        EXPECT_EQ(PayloadHex(b), Hex(Bytes(c.hex)));
        EXPECT_EQ(b.GetPriority(), 100);
    }
    Buffer b(5, 1000);
    EXPECT_TRUE(protocol.EncodeParameterSet(b, std::vector<DataParameter>{Param(1, uint16_t{1}, text32)}, 0, 0).IsOk());
    EXPECT_EQ(b.GetSize(), 4u + 1 + 2 + 1 + 32);
}

TEST(CobwireProtocolRaw, RefusalsWriteNothing)
{
    struct Case
    {
        const char* name;
        std::vector<DataParameter> params;
        const char* message;
    };
    const Case cases[] = {
        {"text of 33 bytes", {Param(1, uint16_t{1}, std::string(33, 'x'))}, "String value size exceeds the limit"},
        {"unsigned 32-bit value",
         {Param(1, uint16_t{1}, int16_t{1}), Param(1, uint16_t{2}, uint32_t{1})},
         "Unsupported id/value type(s)"},
        {"64-bit value", {Param(1, uint16_t{1}, int64_t{1})}, "Unsupported id/value type(s)"},
        {"empty id", {Param(1, boost::blank(), int16_t{1})}, "Unsupported id/value type(s)"},
        {"thirteen parameters",
         std::vector<DataParameter>(13, Param(1, uint16_t{1}, int16_t{1})),
         "Too many parameters for one raw record"},
    };
    ProtocolRaw protocol;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Buffer b(5, 1000);
        b.Payload()[0] = 0x5A;
        b.SetSize(1);
        Result r = protocol.EncodeParameterSet(b, c.params, 0, 0);
        EXPECT_EQ(r.GetCode(), Result::kInvalidParameter);
        EXPECT_EQ(r.GetMessage(), c.message);
        EXPECT_EQ(b.GetSize(), 1u);
        EXPECT_EQ(b.Payload()[0], 0x5A);
    }
}

TEST(CobwireProtocolRaw, LargestRecordNeedsItsRoom)
{
    // Twelve 32-bit ids with 32-byte texts: 460 bytes.
    const std::vector<DataParameter> params(12, Param(1, uint32_t{1}, std::string(32, 'y')));
    ProtocolRaw protocol;
    Buffer small(5, 459);
    Result refused = protocol.EncodeParameterSet(small, params, 0, 0);
    EXPECT_EQ(refused.GetCode(), Result::kInvalidParameter);
    EXPECT_EQ(small.GetSize(), 0u);
    Buffer exact(5, 460);
    ASSERT_TRUE(protocol.EncodeParameterSet(exact, params, 0, 0).IsOk());
    EXPECT_EQ(exact.GetSize(), 460u);
}

TEST(CobwireProtocolRaw, OnlyValuesAndSettingGetAreServed)
{
    ProtocolRaw protocol;
    Buffer b(5, 100);
    b.SetSize(2);
    const std::vector<DataParameterId> ids = {DataParameterId(1, uint16_t{1})};
    EXPECT_EQ(protocol.EncodeParameterGet(b, ids, 0, 0).GetCode(), Result::kNotImplemented);
    EXPECT_EQ(protocol.EncodeParameterReset(b, ids, 0, 0).GetCode(), Result::kNotImplemented);
    EXPECT_EQ(protocol.EncodeParameterSubscribe(b, ids, 0, 0).GetCode(), Result::kNotImplemented);
    EXPECT_EQ(protocol.EncodeParameterUnsubscribe(b, ids, 0, 0).GetCode(), Result::kNotImplemented);
    EXPECT_TRUE(protocol.EncodeSettingGet(b, ids, 0, 0).IsOk());
    EXPECT_TRUE(protocol.Noop().IsOk());
    EXPECT_EQ(b.GetSize(), 2u);
}

TEST(CobwireRawRecord, DecodesWhatTheEncoderWrites)
{
    ProtocolRaw protocol;
    Buffer b(5, 1000);
    const std::vector<DataParameter> params = {Param(1, uint16_t{0x0102}, int16_t{-2}), Param(1, uint32_t{258}, 1.0f),
                                               Param(1, uint16_t{7}, std::string("abc"))};
    ASSERT_TRUE(protocol.EncodeParameterSet(b, params, 0, 0).IsOk());
    RawRecord record;
    ASSERT_TRUE(ReadRawRecord(b.Payload(), b.GetSize(), record));
    EXPECT_EQ(record.kind, RawRecord::kKindValues);
    ASSERT_EQ(record.list.count, 3);
    EXPECT_EQ(record.list.entries[0].id, 0x0102u);
    EXPECT_EQ(record.list.entries[0].int16Value, -2);
    EXPECT_EQ(record.list.entries[1].idKind, RawEntry::kIdKind32);
    EXPECT_EQ(record.list.entries[1].id, 258u);
    float f = 0;
    std::memcpy(&f, record.list.entries[1].bytes4.data(), 4);
    EXPECT_EQ(f, 1.0f);
    EXPECT_STREQ(record.list.entries[2].text.data(), "abc");
}
