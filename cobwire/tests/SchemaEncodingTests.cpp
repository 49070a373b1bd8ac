// Byte-exact encodings of the device-protocol messages, both directions, and
// the proto3 behaviours the peers rely on (presence, oneofs, open enums,
// unknown fields, UTF-8 checks of text fields).
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <google/protobuf/util/message_differencer.h>

#include "TestHelpers.h"
#include "cobwire/cobwire.pb.h"

// The generated classes' names are used unqualified in this file only: the
// names of the library beside them (DataParameter, ...) are the same.
namespace SchemaEncodingTest {

using namespace Korvane::Cobwire::Protobuf;
using CobwireTest::Bytes;
using CobwireTest::Hex;
using google::protobuf::Message;

namespace {

struct EncodingCase
{
    const char* name;
    std::function<std::unique_ptr<Message>()> build;
    const char* hex;
};

template <typename M>
std::unique_ptr<Message> Make(const std::function<void(M&)>& fill)
{
    auto m = std::make_unique<M>();
    fill(*m);
    return m;
}

#define CASE(NAME, TYPE, BODY, HEX) \
    EncodingCase { NAME, [] { return Make<TYPE>([](TYPE& m) { BODY; }); }, HEX }

const std::string kFF9 = "FF FF FF FF FF FF FF FF FF 01";

std::vector<EncodingCase> Cases()
{
    static const std::string i16m1 = "20 " + kFF9;
    static const std::string i64m2 = "58 FE FF FF FF FF FF FF FF FF 01";
    static const std::string i8m1 = "30 " + kFF9;
    static const std::string i64m1 = "50 " + kFF9;
    static const std::string exitm1 = "20 " + kFF9;
    return {
        // System messages
        CASE("system response restart", SystemResponse, m.mutable_restart(), "5A 00"),
        CASE("system response not found memory", SystemResponse,
             m.set_result(SYSTEM_RESULT_NOT_FOUND); m.mutable_status_memory(), "08 02 82 02 00"),
        CASE("command status clear all", System,
             auto* s = m.mutable_request()->mutable_command_status(); s->set_process_id(7);
             s->set_encryption(SYSTEM_PROCESS_ENCRYPTION_NONE); s->set_output_clear(SYSTEM_PROCESS_OUTPUT_CLEAR_ALL),
             "0A 07 B2 01 04 08 07 18 03"),
        CASE("command status dont clear", System,
             auto* s = m.mutable_request()->mutable_command_status(); s->set_process_id(7);
             s->set_output_clear(SYSTEM_PROCESS_OUTPUT_DONT_CLEAR), "0A 07 B2 01 04 08 07 18 00"),
        CASE("command status no clear", System, m.mutable_request()->mutable_command_status()->set_process_id(7),
             "0A 05 B2 01 02 08 07"),
        CASE("empty command output", SystemNotification, m.mutable_command_output(), "B2 01 00"),
        CASE("command execute tag", SystemRequest, m.mutable_command_execute(), "A2 01 00"),
        CASE("version info zero sub system", SystemVersionInfo, m.set_sub_system_id(0), "10 00"),
        CASE("restart request all zero", SystemRestartRequest, m.set_system_id(0), ""),
        CASE("command output running", SystemCommandExecuteOutput,
             m.set_process_id(3); m.set_status(SYSTEM_PROCESS_STATUS_RUNNING); m.set_exit_code(0);
             m.set_std_out("ok"), "10 03 18 01 20 00 2A 02 6F 6B"),
        CASE("exit code minus one", SystemCommandExecuteOutput, m.set_exit_code(-1), exitm1.c_str()),
        // Resource messages
        CASE("retrieve preset 300", ResourceRetrieveRequest,
             m.set_name(Bytes("2C 01")); m.set_location(RESOURCE_LOCATION_PRESET); m.set_size(1000);
             m.set_options(RESOURCE_OPTION_FAST), "0A 02 2C 01 10 03 20 E8 07 28 01"),
        CASE("retrieve in request", ResourceRequest,
             auto* r = m.mutable_retrieve(); r->set_name(Bytes("2C 01")); r->set_location(RESOURCE_LOCATION_PRESET);
             r->set_size(1000); r->set_options(RESOURCE_OPTION_FAST), "62 0B 0A 02 2C 01 10 03 20 E8 07 28 01"),
        CASE("retrieve in resource", Resource,
             auto* r = m.mutable_request()->mutable_retrieve(); r->set_name(Bytes("2C 01"));
             r->set_location(RESOURCE_LOCATION_PRESET); r->set_size(1000); r->set_options(RESOURCE_OPTION_FAST),
             "0A 0D 62 0B 0A 02 2C 01 10 03 20 E8 07 28 01"),
        CASE("location filesystem present", ResourceListRequest, m.set_location(RESOURCE_LOCATION_FILESYSTEM),
             "10 00"),
        CASE("options none present", ResourceRetrieveRequest, m.set_options(RESOURCE_OPTION_NONE), "28 00"),
        CASE("start of resource false", ResourceStoreRequest, m.set_is_start_of_resource(false), "18 00"),
        CASE("store answered", ResourceResponse, m.mutable_store(), "5A 00"),
        CASE("remove not found", ResourceResponse, m.set_result(RESOURCE_RESULT_NOT_FOUND); m.mutable_remove(),
             "08 03 6A 00"),
        CASE("empty list in request", ResourceRequest, m.mutable_list(), "52 00"),
        CASE("preset slot 0 name", ResourceListRequest, m.set_name(Bytes("00 00")), "0A 02 00 00"),
        // Data messages
        CASE("id single 5", DataParameterId, m.set_single(5), "08 05"),
        CASE("id single 0", DataParameterId, m.set_single(0), "08 00"),
        CASE("id mask all", DataParameterId, m.set_mask(4294967295u), "10 FF FF FF FF 0F"),
        CASE("value u32 0", DataParameterValue, m.set_u32(0), "08 00"),
        CASE("value u16 65535", DataParameterValue, m.set_u16(65535), "18 FF FF 03"),
        CASE("value i16 -1", DataParameterValue, m.set_i16(-1), i16m1.c_str()),
        CASE("value f32 0.5", DataParameterValue, m.set_f32(0.5f), "3D 00 00 00 3F"),
        CASE("value str abc", DataParameterValue, m.set_str("abc"), "42 03 61 62 63"),
        CASE("value blob", DataParameterValue, m.set_blob(Bytes("00 FF")), "4A 02 00 FF"),
        CASE("value u64 1", DataParameterValue, m.set_u64(1), "50 01"),
        CASE("value i64 -2", DataParameterValue, m.set_i64(-2), i64m2.c_str()),
        CASE("parameter i16", DataParameter, m.mutable_id()->set_single(5); m.mutable_value()->set_i16(100),
             "0A 02 08 05 1A 02 20 64"),
        CASE("parameter valid f32", DataParameter,
             m.mutable_id()->set_single(5); m.set_status(DATA_PARAMETER_STATUS_VALID); m.mutable_value()->set_f32(0.5f),
             "0A 02 08 05 10 01 1A 05 3D 00 00 00 3F"),
        CASE("parameter unknown status", DataParameter,
             m.mutable_id()->set_single(5); m.set_status(DATA_PARAMETER_STATUS_UNKNOWN), "0A 02 08 05 10 00"),
        CASE("subscribe all", DataRequest, m.mutable_parameter_subscribe()->add_ids()->set_mask(4294967295u),
             "52 08 0A 06 10 FF FF FF FF 0F"),
        CASE("subscribe all in data", Data,
             m.mutable_request()->mutable_parameter_subscribe()->add_ids()->set_mask(4294967295u),
             "0A 0A 52 08 0A 06 10 FF FF FF FF 0F"),
        CASE("subscribe all in envelope", Top,
             m.mutable_data()->mutable_request()->mutable_parameter_subscribe()->add_ids()->set_mask(4294967295u),
             "22 0C 0A 0A 52 08 0A 06 10 FF FF FF FF 0F"),
        CASE("set two parameters", DataRequest,
             auto* set = m.mutable_parameter_set(); auto* a = set->add_parameters(); a->mutable_id()->set_single(5);
             a->mutable_value()->set_i16(100); auto* b = set->add_parameters(); b->mutable_id()->set_single(6);
             b->mutable_value()->set_f32(0.5f),
             "6A 17 0A 08 0A 02 08 05 1A 02 20 64 0A 0B 0A 02 08 06 1A 05 3D 00 00 00 3F"),
        CASE("subscribe answered", DataResponse, m.mutable_parameter_subscribe(), "52 00"),
        CASE("already subscribed", DataResponse,
             m.set_result(DATA_RESULT_ALREADY_SUSBCRIBED); m.mutable_parameter_subscribe(), "08 05 52 00"),
        CASE("application subscribe", DataRequest, m.mutable_application_subscribe(), "A2 01 00"),
        CASE("application unsubscribe", DataRequest, m.mutable_application_unsubscribe(), "AA 01 00"),
        CASE("application notify", DataNotification, m.mutable_application()->set_data(Bytes("01 02")),
             "12 04 0A 02 01 02"),
        // Setting messages
        CASE("setting u32 0", SettingValue, m.set_u32(0), "08 00"),
        CASE("setting u32 300", SettingValue, m.set_u32(300), "08 AC 02"),
        CASE("setting bool", SettingValue, m.set_b(true), "48 01"),
        CASE("setting f32 1", SettingValue, m.set_f32(1.0f), "3D 00 00 80 3F"),
        CASE("setting str", SettingValue, m.set_str("abc"), "42 03 61 62 63"),
        CASE("setting u64 1", SettingValue, m.set_u64(1), "58 01"),
        CASE("setting i8 -1", SettingValue, m.set_i8(-1), i8m1.c_str()),
        CASE("setting i64 -1", SettingValue, m.set_i64(-1), i64m1.c_str()),
        CASE("empty setting value", SettingValue, (void)m, ""),
        CASE("setting empty value", Setting, m.set_id(1); m.mutable_value(), "08 01 12 00"),
        CASE("setting u8 2", Setting, m.set_id(1); m.mutable_value()->set_u8(2), "08 01 12 02 28 02"),
        CASE("proposal accepted", SettingProposal, m.set_id(5), "08 05"),
        CASE("proposal zero reason", SettingProposal, m.set_id(5); m.set_reason(SETTING_REASON_INCOMPATIBLE_VALUE),
             "08 05 20 00"),
        CASE("proposal counter", SettingProposal,
             m.set_id(5); m.set_status(SETTING_STATUS_COUNTER_PROPOSED); m.mutable_alternative()->set_u32(7),
             "08 05 10 01 1A 02 08 07"),
        CASE("setting discover answered", SettingResponse, m.mutable_discover(), "12 00"),
        CASE("setting not implemented", SettingResponse,
             m.set_result(SETTING_RESULT_NOT_IMPLEMENTED); m.mutable_discover(), "08 04 12 00"),
        CASE("setting discover request", CobwireSetting, m.mutable_request()->mutable_discover(), "0A 02 0A 00"),
        CASE("is last", SettingDiscoverRequest, m.set_is_last(true), "10 01"),
        // Security messages
        CASE("code before identifier", SecurityAuthenticationRequest, m.set_uid_string("u"); m.set_pin_string("p"),
             "2A 01 70 32 01 75"),
        CASE("empty authentication", SecurityAuthenticationRequest, (void)m, ""),
        CASE("authentication in request", SecurityRequest, m.mutable_authentication(), "0A 00"),
        CASE("need code", SecurityResponse, m.set_result(SECURITY_RESULT_NEED_CODE); m.mutable_authentication(),
             "08 02 12 00"),
        CASE("security success", SecurityResponse, m.mutable_authentication(), "12 00"),
        CASE("empty uid string", SecurityAuthenticationRequest, m.set_uid_string(""), "32 00"),
        // Envelope
        CASE("empty envelope", Top, (void)m, ""),
        CASE("parameter get", Top, m.set_message_id(1); m.mutable_data()->mutable_request()->mutable_parameter_get(),
             "08 01 22 04 0A 02 62 00"),
        CASE("control system", Top, m.set_message_id(300); m.mutable_control()->mutable_system(),
             "08 AC 02 1A 02 0A 00"),
        CASE("priority before setting", Top,
             m.set_message_id(7); m.set_priority(5); m.mutable_setting()->mutable_request()->mutable_discover(),
             "08 07 38 05 42 04 0A 02 0A 00"),
        CASE("ack none", Top, m.set_message_id(1); m.set_ack_type(ACK_NONE), "08 01 10 01"),
        CASE("priority zero present", Top, m.set_priority(0), "38 00"),
        CASE("largest message id", Top, m.set_message_id(4294967295u), "08 FF FF FF FF 0F"),
    };
}

} // namespace

TEST(CobwireSchemaEncoding, EncodesAndDecodesByteForByte)
{
    for (const EncodingCase& c : Cases())
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Message> built = c.build();
        std::string wire;
        ASSERT_TRUE(built->SerializeToString(&wire));
        EXPECT_EQ(Hex(wire), Hex(Bytes(c.hex)));

        std::unique_ptr<Message> parsed(built->New());
        ASSERT_TRUE(parsed->ParseFromString(Bytes(c.hex)));
        EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(*built, *parsed));
        std::string again;
        ASSERT_TRUE(parsed->SerializeToString(&again));
        EXPECT_EQ(Hex(again), Hex(Bytes(c.hex)));
    }
}

TEST(CobwireSchemaEncoding, ExplicitPresenceSurvivesZeroValues)
{
    Top top;
    ASSERT_TRUE(top.ParseFromString(Bytes("38 00")));
    EXPECT_TRUE(top.has_priority());
    EXPECT_EQ(top.priority(), 0u);

    Top empty;
    ASSERT_TRUE(empty.ParseFromString(""));
    EXPECT_FALSE(empty.has_priority());
    EXPECT_EQ(empty.content_case(), Top::CONTENT_NOT_SET);

    ResourceListRequest withLocation;
    ASSERT_TRUE(withLocation.ParseFromString(Bytes("10 00")));
    EXPECT_TRUE(withLocation.has_location());
    ResourceListRequest withoutLocation;
    EXPECT_FALSE(withoutLocation.has_location());
    EXPECT_EQ(withLocation.location(), withoutLocation.location());

    SecurityAuthenticationRequest uid;
    ASSERT_TRUE(uid.ParseFromString(Bytes("32 00")));
    EXPECT_EQ(uid.uid_case(), SecurityAuthenticationRequest::kUidString);
}

TEST(CobwireSchemaEncoding, LaterOneofMemberWins)
{
    struct ParseCase
    {
        const char* name;
        std::function<bool()> check;
    };
    const std::vector<ParseCase> cases = {
        {"envelope control then data",
         [] {
             Top t;
             return t.ParseFromString(Bytes("1A 00 22 00")) && t.content_case() == Top::kData;
         }},
        {"setting value u32 then str",
         [] {
             SettingValue v;
             return v.ParseFromString(Bytes("08 01 42 01 61")) && v._Value_case() == SettingValue::kStr &&
                    v.str() == "a";
         }},
        {"parameter id single then mask",
         [] {
             DataParameterId id;
             return id.ParseFromString(Bytes("08 05 10 06")) && id.type_case() == DataParameterId::kMask &&
                    id.mask() == 6u;
         }},
    };
    for (const ParseCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.check());
    }

    // Merging a response of another phase replaces the content.
    SettingResponse discover;
    discover.mutable_discover()->add_settings()->mutable_setting()->set_id(3);
    SettingResponse proposal;
    proposal.mutable_proposal();
    discover.MergeFrom(proposal);
    EXPECT_EQ(discover.content_case(), SettingResponse::kProposal);
}

TEST(CobwireSchemaEncoding, SettingOneofMembersClearEachOther)
{
    SecurityAuthenticationRequest r;
    r.set_uid_32(4);
    r.set_pin(1);
    r.set_pin_string("x");
    r.set_uid_string("id");
    EXPECT_FALSE(r.has_uid_32());
    EXPECT_EQ(r.code_case(), SecurityAuthenticationRequest::kPinString);
    r.set_pin_u64(9);
    EXPECT_FALSE(r.has_pin());
    EXPECT_FALSE(r.has_pin_string());
    EXPECT_EQ(r.uid_case(), SecurityAuthenticationRequest::kUidString);

    ResourceRequest request;
    request.mutable_list();
    request.mutable_store();
    EXPECT_FALSE(request.has_list());

    SystemRequest system;
    system.mutable_command_execute()->set_command("x");
    system.mutable_command_status();
    EXPECT_FALSE(system.has_command_execute());
}

TEST(CobwireSchemaEncoding, UnknownFieldsAndEnumValuesRoundTrip)
{
    const std::vector<std::pair<const char*, std::function<Message*()>>> cases = {
        {"08 01 28 09", [] { return new Top; }},           // undeclared field 5 of the envelope
        {"08 07", [] { return new ResourceResponse; }},    // result 7 is not listed
        {"18 09", [] { return new SystemCommandExecuteOutput; }}, // status 9 is not listed
        {"08 05 10 01 78 05", [] { return new SettingProposal; }}, // undeclared field 15
        {"10 03", [] { return new SystemVersionInfo; }},   // a combination of version bits
    };
    for (const auto& [hex, make] : cases)
    {
        SCOPED_TRACE(hex);
        std::unique_ptr<Message> m(make());
        ASSERT_TRUE(m->ParseFromString(Bytes(hex)));
        std::string again;
        ASSERT_TRUE(m->SerializeToString(&again));
        EXPECT_EQ(Hex(again), Hex(Bytes(hex)));
    }
    ResourceResponse response;
    ASSERT_TRUE(response.ParseFromString(Bytes("08 07")));
    EXPECT_EQ(static_cast<int>(response.result()), 7);
}

TEST(CobwireSchemaEncoding, InvalidUtf8FailsTextFieldsOnly)
{
    const std::string bad = Bytes("C3 28");
    struct Utf8Case
    {
        const char* name;
        std::function<Message*()> make;
        std::string bytes;
        bool parses;
    };
    const std::vector<Utf8Case> cases = {
        {"version value", [] { return new SystemVersionValue; }, Bytes("12 02") + bad, false},
        {"command bytes", [] { return new SystemCommandExecuteRequest; }, Bytes("0A 02") + bad, true},
        {"parameter str", [] { return new DataParameterValue; }, Bytes("42 02") + bad, false},
        {"parameter blob", [] { return new DataParameterValue; }, Bytes("4A 02") + bad, true},
        {"setting mnemonic", [] { return new SettingConfig; }, Bytes("0A 02") + bad, false},
        {"resource name", [] { return new ResourceListRequest; }, Bytes("0A 02") + bad, true},
        {"envelope with bad uid", [] { return new Top; }, Bytes("32 08 0A 06 0A 04 32 02") + bad, false},
    };
    for (const Utf8Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Message> m(c.make());
        EXPECT_EQ(m->ParseFromString(c.bytes), c.parses);
    }
}

TEST(CobwireSchemaEncoding, TruncatedSubMessageFailsWholeEnvelope)
{
    Top top;
    EXPECT_FALSE(top.ParseFromString(Bytes("08 01 22 04 0A 02 62")));
    EXPECT_FALSE(top.ParseFromString(Bytes("08")));
}

TEST(CobwireSchemaEncoding, RuntimeErrorsGoToTheLoggerNotStandardError)
{
    Korvane::Cobwire::RouteProtobufLogs();
    CobwireTest::LogCapture capture;
    Top top;
    testing::internal::CaptureStderr();
    const bool parsed = top.ParseFromString(Bytes("32 08 0A 06 0A 04 32 02 C3 28"));
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(parsed);
    EXPECT_EQ(stderrText, "");
    EXPECT_EQ(capture.Count("Korvane.Cobwire.Protobuf.SecurityAuthenticationRequest.uid_string"), 1u);
    EXPECT_EQ(capture.Count("| cobwire "), 1u);
}

} // namespace SchemaEncodingTest
