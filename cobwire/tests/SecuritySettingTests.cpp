// The security and setting services over the in-memory link.
#include <gtest/gtest.h>

#include "ServiceLink.h"
#include "TestHelpers.h"
#include "cobwire/protocol/security/SecurityService.h"
#include "cobwire/protocol/setting/SettingService.h"

using namespace ServiceTest;
using namespace Korvane::Cobwire;

namespace {
using SR = Protobuf::SecurityResult;

// Answers every authentication slot with a fixed result and notes which
// slot it was, with the user id and code it saw.
class SlotRecorder : public ISecurityHandlerImplementation
{
public:
    SR answer = Protobuf::SECURITY_RESULT_SUCCESS;
    int slot = 0;
    std::string seen;

    SR EventRequestAuthentication(const std::string& u) override { return Note(1, u); }
    SR EventRequestAuthentication(uint32_t u) override { return Note(2, std::to_string(u)); }
    SR EventRequestAuthentication(const std::string& u, const std::string& c) override { return Note(3, u + "/" + c); }
    SR EventRequestAuthentication(uint32_t u, const std::string& c) override
    {
        return Note(4, std::to_string(u) + "/" + c);
    }
    SR EventRequestAuthentication(const std::string& u, uint64_t c) override
    {
        return Note(5, u + "/" + std::to_string(c));
    }
    SR EventRequestAuthentication(uint32_t u, uint64_t c) override
    {
        return Note(6, std::to_string(u) + "/" + std::to_string(c));
    }
    SR EventRequestAuthentication(const std::string& u, uint32_t c) override
    {
        return Note(7, u + "/" + std::to_string(c));
    }
    SR EventRequestAuthentication(uint32_t u, uint32_t c) override
    {
        return Note(8, std::to_string(u) + "/" + std::to_string(c));
    }

private:
    SR Note(int s, std::string text)
    {
        slot = s;
        seen = std::move(text);
        return answer;
    }
};

class Services : public ServiceLink
{
};
} // namespace

TEST_F(Services, AuthenticationRequestsReachTheirSlot)
{
    SlotRecorder app;
    SecurityHandler handler(&app);
    using A = Protobuf::SecurityAuthenticationRequest;
    struct Case
    {
        std::function<void(A&)> fill;
        int slot;
        std::string seen;
    };
    const std::vector<Case> cases = {
        {[](A&) {}, 1, ""},
        {[](A& r) { r.set_uid_string("me"); }, 1, "me"},
        {[](A& r) { r.set_uid_32(9); }, 2, "9"},
        {[](A& r) { r.set_uid_string("me"); r.set_pin_string("77"); }, 3, "me/77"},
        {[](A& r) { r.set_uid_32(9); r.set_pin_string("77"); }, 4, "9/77"},
        {[](A& r) { r.set_uid_string("me"); r.set_pin_u64(1ull << 40); }, 5, "me/1099511627776"},
        {[](A& r) { r.set_uid_32(9); r.set_pin_u64(5); }, 6, "9/5"},
        {[](A& r) { r.set_pin(3); }, 7, "/3"},
        {[](A& r) { r.set_uid_32(9); r.set_pin(3); }, 8, "9/3"},
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        Protobuf::SecurityRequest request;
        cases[i].fill(*request.mutable_authentication());
        bool handled = false;
        EXPECT_TRUE(handler.HandleRequest(*b.channel, {}, static_cast<uint32_t>(i), request, handled).IsOk());
        EXPECT_TRUE(handled);
        EXPECT_EQ(app.slot, cases[i].slot) << i;
        EXPECT_EQ(app.seen, cases[i].seen) << i;
        auto answer = a.Next();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->message_id(), i);
    }
}

TEST_F(Services, AuthenticationAnswersFollowTheApplication)
{
    SlotRecorder app;
    SecurityHandler handler(&app);
    Protobuf::SecurityRequest request;
    request.mutable_authentication()->set_uid_string("me");
    bool handled = false;

    app.answer = Protobuf::SECURITY_RESULT_NOT_IMPLEMENTED;
    EXPECT_TRUE(handler.HandleRequest(*b.channel, {}, 1, request, handled).IsOk());
    EXPECT_FALSE(handled);
    EXPECT_FALSE(a.Next(200).has_value());

    app.answer = Protobuf::SECURITY_RESULT_NEED_CODE;
    handler.HandleRequest(*b.channel, {}, 2, request, handled);
    auto answer = a.Next();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->security().response().result(), Protobuf::SECURITY_RESULT_NEED_CODE);

    handled = false;
    const Result empty = handler.HandleRequest(*b.channel, {}, 3, Protobuf::SecurityRequest{}, handled);
    EXPECT_EQ(empty.GetCode(), Result::kNotFound);
    EXPECT_EQ(empty.GetMessage(), "unknown security request");

    SecurityHandler without(nullptr);
    handled = false;
    Protobuf::SecurityResponse response;
    response.mutable_authentication();
    EXPECT_TRUE(without.HandleResponse(1, response, handled).IsOk());
    EXPECT_FALSE(handled);
}

TEST_F(Services, SecurityClientTakesFreshIdsAndOnlyNonZeroPriorities)
{
    Security client(0xFFFFFFFFu);
    uint32_t first = 0;
    uint32_t second = 0;
    Channel::Options five;
    five.priority = 5;
    ASSERT_TRUE(client.RequestAuthentication(*a.channel, five, "user", first).IsOk());
    ASSERT_TRUE(client.RequestAuthenticationWithPin(*a.channel, {}, "user", "1234", second).IsOk());
    EXPECT_NE(first, second);
    auto one = b.Next();
    auto two = b.Next();
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->priority(), 5u);
    EXPECT_FALSE(two->has_priority());
    EXPECT_EQ(two->security().request().authentication().pin_string(), "1234");
    EXPECT_EQ(two->message_id(), second);
}

TEST(SecurityClient, ARefusedSendIsLogged)
{
    CobwireTest::LogCapture log;
    CLog::GetInstance().SetCategoryLevel("cobwire.protocol.security", 0);
    auto comm = std::make_shared<Testing::MemoryComm>(Testing::MemoryComm::kDefaultMaxPayload, 4); // no peer
    CodecNull codec;
    Channel channel(comm, &codec);
    Security client(100);
    uint32_t messageId = 0;
    EXPECT_EQ(client.RequestAuthentication(channel, {}, "user", messageId).GetCode(), Result::kCommunicationError);
    EXPECT_EQ(log.Count("Failed to send in channel!"), 1u);
}

namespace {
class Negotiator : public ISettingHandlerImplementation
{
public:
    SettingResult discover = Protobuf::SETTING_RESULT_NOT_IMPLEMENTED;
    SettingResult EventRequestProposal(const Protobuf::SettingProposalRequest&,
                                       Protobuf::SettingProposalResponse& response) override
    {
        auto* proposal = response.add_proposals();
        proposal->set_id(3);
        proposal->set_status(Protobuf::SETTING_STATUS_COUNTER_PROPOSED);
        proposal->mutable_alternative()->set_u32(48000);
        response.set_is_last(true);
        return Protobuf::SETTING_RESULT_SUCCESS;
    }
    SettingResult EventRequestDiscover(const Protobuf::SettingDiscoverRequest&,
                                       Protobuf::SettingDiscoverResponse&) override
    {
        return discover;
    }
};
} // namespace

TEST_F(Services, SettingRequestsAreAnsweredByTheApplication)
{
    Negotiator app;
    SettingHandler handler(&app);
    bool handled = false;
    Protobuf::SettingRequest proposal;
    proposal.mutable_proposal();
    EXPECT_TRUE(handler.HandleRequest(*b.channel, {}, 31, proposal, handled).IsOk());
    EXPECT_TRUE(handled);
    auto answer = a.Next();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->message_id(), 31u);
    const auto& response = answer->setting().response();
    EXPECT_EQ(response.result(), Protobuf::SETTING_RESULT_SUCCESS);
    ASSERT_EQ(response.proposal().proposals_size(), 1);
    EXPECT_EQ(response.proposal().proposals(0).alternative().u32(), 48000u);

    handled = false;
    Protobuf::SettingRequest discover;
    discover.mutable_discover();
    handler.HandleRequest(*b.channel, {}, 32, discover, handled);
    EXPECT_FALSE(handled);
    EXPECT_FALSE(a.Next(200).has_value());

    EXPECT_EQ(handler.HandleRequest(*b.channel, {}, 33, Protobuf::SettingRequest{}, handled).GetMessage(),
              "unknown setting request");
    SettingHandler without(nullptr);
    Protobuf::SettingResponse discovered;
    discovered.mutable_discover();
    handled = false;
    EXPECT_TRUE(without.HandleResponse(1, discovered, handled).IsOk());
    EXPECT_FALSE(handled);
}
