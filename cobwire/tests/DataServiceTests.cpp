// The data service over the in-memory link: the subscription store, the data
// handler's requests, responses and notifications, and the data client.
#include <gtest/gtest.h>

#include <cstring>

#include "ServiceLink.h"
#include "TestHelpers.h"
#include "cobwire/protocol/MessagePriorityRegistry.h"
#include "cobwire/protocol/RawRecord.h"
#include "cobwire/protocol/data/DataService.h"

using namespace ServiceTest;
using namespace Korvane::Cobwire;

namespace {

Protobuf::DataParameterId Single(uint32_t id)
{
    Protobuf::DataParameterId out;
    out.set_single(id);
    return out;
}

// An application that records what reaches it and answers from a table.
class RecordingApplication : public IDataHandlerImplementation
{
public:
    std::mutex mutex;
    std::vector<std::string> calls;
    std::vector<DataParameter> lastSet;
    std::vector<DataParameterNotification> lastNotification;
    std::vector<DataParameterGetResponse> lastGetResponse;
    std::vector<DataParameterSubscribeResponse> lastSubscribeResponse;
    uint8_t lastResult = 255;
    uint32_t lastMessageId = 0;
    std::vector<uint8_t> lastApplicationBytes;
    uint8_t answer = 0;
    bool answerNarrowIds = false; // get answers name their ids in the 16-bit form

    void Record(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(call);
    }
    size_t Count(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
    }

    uint8_t EventRequestParameterGet(const std::vector<DataParameterId>& ids,
                                     std::vector<DataParameterGetResponse>& answers) override
    {
        Record("get");
        for (const auto& id : ids)
        {
            DataParameterGetResponse entry;
            entry.id = id;
            uint32_t number = 0;
            if (answerNarrowIds && id.GetNumber(number))
                entry.id = DataParameterId(id.type, static_cast<uint16_t>(number));
            entry.value = int32_t{42};
            entry.status = 1;
            answers.push_back(entry);
        }
        return answer;
    }
    uint8_t EventRequestParameterSet(const std::vector<DataParameter>& parameters,
                                     std::vector<DataParameterSetResponse>&) override
    {
        Record("set");
        lastSet = parameters;
        return answer;
    }
    uint8_t EventRequestApplicationSubscribe(Channel&) override
    {
        Record("app subscribe");
        return 0;
    }
    uint8_t EventNotificationParameter(uint32_t messageId, const std::vector<DataParameterNotification>& p) override
    {
        Record("notification");
        lastMessageId = messageId;
        lastNotification = p;
        return 0;
    }
    uint8_t EventResponseParameterGet(uint32_t, uint8_t result, const std::vector<DataParameterGetResponse>& e) override
    {
        Record("get response");
        lastResult = result;
        lastGetResponse = e;
        return 0;
    }
    uint8_t EventResponseParameterSubscribe(uint32_t, uint8_t result,
                                            const std::vector<DataParameterSubscribeResponse>& e) override
    {
        Record("subscribe response");
        lastResult = result;
        lastSubscribeResponse = e;
        return 0;
    }
    uint8_t EventResponseParameterSet(uint32_t, uint8_t result, const std::vector<DataParameterSetResponse>&) override
    {
        Record("set response");
        lastResult = result;
        return 0;
    }
    uint8_t EventNotificationApplication(uint32_t, const std::vector<uint8_t>& data) override
    {
        Record("app notification");
        lastApplicationBytes = data;
        return 0;
    }
};

class DataService : public ServiceLink
{
protected:
    Protobuf::DataResponse Answer(const Protobuf::Top& request, const Channel::Options& options = {})
    {
        a.Send(request, options);
        auto top = a.Next();
        EXPECT_TRUE(top.has_value());
        if (!top)
            return {};
        lastAnswer = *top;
        return top->data().response();
    }
    static Protobuf::Top Request(uint32_t id)
    {
        Protobuf::Top top;
        top.set_message_id(id);
        top.mutable_data()->mutable_request();
        return top;
    }
    Protobuf::Top lastAnswer;
};
} // namespace

TEST(DataSubscriptionStore, AddRemoveAndChannelEvents)
{
    Channel* A = reinterpret_cast<Channel*>(0x10);
    Channel* B = reinterpret_cast<Channel*>(0x20);
    DataParameterSubscription store;
    EXPECT_EQ(store.Single().Add(5, A).GetCode(), 0);
    EXPECT_EQ(store.Single().Add(5, B).GetCode(), 0);
    EXPECT_EQ(store.Single().Add(5, A).GetCode(), -7);
    EXPECT_EQ(store.Single().Get(5), (std::vector<Channel*>{A, B}));
    EXPECT_EQ(store.Single().Remove(7, A).GetCode(), Result::kNotFound);
    EXPECT_EQ(store.Single().Remove(5, A).GetCode(), 0);
    EXPECT_EQ(store.Single().Get(5), (std::vector<Channel*>{B}));
    EXPECT_EQ(store.Single().Remove(5, B).GetCode(), 0);
    EXPECT_TRUE(store.Single().Entries().empty());

    store.Single().Add(1, A);
    store.Single().Add(2, A);
    store.Single().Add(2, B);
    store.Masks().Add({0xFF}, A);
    store.Single().Add(255, B);
    EXPECT_EQ(store.Masks().Get({255}), (std::vector<Channel*>{A})); // mask 255 and single 255 differ
    store.OnEvent(EventChannel{A});
    EXPECT_EQ(store.Single().Entries().size(), 2u); // keys 2 and 255 keep B
    EXPECT_TRUE(store.Masks().Entries().empty());
    EXPECT_EQ(store.SubscribersOf(2), (std::vector<Channel*>{B}));
}

TEST(DataSubscriptionStore, ResultsNameTheStoreAndLogNothing)
{
    CobwireTest::LogCapture capture;
    CLog::GetInstance().SetCategoryLevel(Dictionnary<uint32_t, Channel*>::kStoreCategory, 0);
    Channel* A = reinterpret_cast<Channel*>(0x10);
    Dictionnary<uint32_t, Channel*> table;
    const Result results[] = {table.Add(5, A), table.Add(5, A), table.Remove(7, A), table.Remove(5, A),
                              table.RemoveValue(A)};
    for (const Result& r : results)
    {
        SCOPED_TRACE(r.GetCode());
        EXPECT_EQ(r.GetFile(), "DataService.h");
        EXPECT_GT(r.GetLine(), 0u);
        EXPECT_TRUE(r.GetMessage().empty());
    }
    EXPECT_EQ(results[1].GetCode(), -7);
    EXPECT_EQ(results[2].GetCode(), Result::kNotFound);
    EXPECT_TRUE(capture.Lines().empty());
}

TEST(DataSubscriptionStore, OneChannelCannotGrowTheTableWithoutEnd)
{
    Channel* A = reinterpret_cast<Channel*>(0x10);
    Channel* B = reinterpret_cast<Channel*>(0x20);
    Dictionnary<uint32_t, Channel*> table;
    for (uint32_t i = 0; i < Dictionnary<uint32_t, Channel*>::kMaxKeysPerChannel; ++i)
        ASSERT_TRUE(table.Add(i, A).IsOk());
    EXPECT_EQ(table.Add(999999, A).GetCode(), Result::kResourceError);
    EXPECT_TRUE(table.Add(999999, B).IsOk()); // other channels are not affected
    table.Remove(0, A);
    EXPECT_TRUE(table.Add(999998, A).IsOk()); // room again after an unsubscribe
}

TEST_F(DataService, SubscribeAndUnsubscribeAnswerPerEntry)
{
    Data client(0xFFFFFFFFu);
    DataHandler handler(nullptr, &client);
    b.dispatcher->AddDataHandler(&handler);
    auto guard = Guard();
    b.StartReception();

    struct Case
    {
        const char* what;
        bool subscribe;
        std::vector<Protobuf::DataParameterId> ids;
        std::vector<int> statuses;
    };
    const std::vector<Case> cases = {
        {"single 1 and an id without kind", true, {Single(1), Protobuf::DataParameterId{}}, {1, 6}},
        {"single 1 again", true, {Single(1)}, {6}},
        {"no ids", true, {}, {}},
        {"unsubscribe unknown", false, {Single(77)}, {6}},
        {"unsubscribe 1", false, {Single(1)}, {1}},
    };
    uint32_t id = 100;
    for (const Case& c : cases)
    {
        Protobuf::Top top = Request(id);
        auto* ids = c.subscribe ? top.mutable_data()->mutable_request()->mutable_parameter_subscribe()->mutable_ids()
                                : top.mutable_data()->mutable_request()->mutable_parameter_unsubscribe()->mutable_ids();
        for (const auto& i : c.ids)
            *ids->Add() = i;
        const auto response = Answer(top);
        EXPECT_EQ(lastAnswer.message_id(), id) << c.what;
        EXPECT_EQ(response.result(), Protobuf::DATA_RESULT_SUCCESS) << c.what;
        const auto& entries =
            c.subscribe ? response.parameter_subscribe().parameters() : response.parameter_unsubscribe().parameters();
        ASSERT_EQ(entries.size(), static_cast<int>(c.statuses.size())) << c.what;
        for (int i = 0; i < entries.size(); ++i)
        {
            EXPECT_EQ(entries[i].status(), c.statuses[static_cast<size_t>(i)]) << c.what << " #" << i;
            EXPECT_EQ(entries[i].has_id(), c.statuses[static_cast<size_t>(i)] == 1) << c.what << " #" << i;
        }
        ++id;
    }
}

TEST_F(DataService, AnswersCarryTheRequestsPriorityAndId)
{
    Data client(0xFFFFFFFFu);
    DataHandler handler(nullptr, &client);
    b.dispatcher->AddDataHandler(&handler);
    auto guard = Guard();
    b.StartReception();

    Protobuf::Top top = Request(4321);
    top.set_priority(7);
    top.mutable_data()->mutable_request()->mutable_parameter_subscribe();
    Answer(top);
    EXPECT_EQ(lastAnswer.message_id(), 4321u);
    EXPECT_EQ(lastAnswer.priority(), 7u);

    Protobuf::Top plain = Request(987654);
    plain.mutable_data()->mutable_request()->mutable_parameter_subscribe();
    MessagePriorityRegistry::GetInstance().Clear();
    Answer(plain);
    EXPECT_EQ(lastAnswer.priority(), 100u); // the dispatcher's priority for a request without one
}

TEST_F(DataService, ApplicationRequests)
{
    Data client(0xFFFFFFFFu);
    RecordingApplication app;
    DataHandler handler(&app, &client);
    b.dispatcher->AddDataHandler(&handler);
    auto guard = Guard();
    b.StartReception();

    // get: answered from the application
    Protobuf::Top get = Request(1);
    *get.mutable_data()->mutable_request()->mutable_parameter_get()->add_ids() = Single(9);
    auto response = Answer(get);
    EXPECT_EQ(response.result(), Protobuf::DATA_RESULT_SUCCESS);
    ASSERT_EQ(response.parameter_get().parameters_size(), 1);
    EXPECT_EQ(response.parameter_get().parameters(0).id().single(), 9u);
    EXPECT_EQ(response.parameter_get().parameters(0).value().i32(), 42);

    // get refused by the application: no answers
    app.answer = DataResults::kNotImplemented;
    response = Answer(get);
    EXPECT_EQ(response.result(), Protobuf::DATA_RESULT_ERROR);
    EXPECT_EQ(response.parameter_get().parameters_size(), 0);
    app.answer = 0;

    // an answer whose id cannot go on the wire as it is: a conversion failure
    app.answerNarrowIds = true;
    response = Answer(get);
    EXPECT_EQ(response.result(), Protobuf::DATA_RESULT_ERROR);
    app.answerNarrowIds = false;

    // set whose second parameter has no value: a set needs its value, so the
    // application is not called and the response carries nothing
    Protobuf::Top set = Request(2);
    auto* p1 = set.mutable_data()->mutable_request()->mutable_parameter_set()->add_parameters();
    *p1->mutable_id() = Single(1);
    p1->mutable_value()->set_u8(300);
    auto* p2 = set.mutable_data()->mutable_request()->mutable_parameter_set()->add_parameters();
    *p2->mutable_id() = Single(2);
    response = Answer(set);
    EXPECT_EQ(response.result(), Protobuf::DATA_RESULT_ERROR);
    EXPECT_EQ(app.Count("set"), 0u);
    EXPECT_EQ(response.parameter_set().parameters_size(), 0);

    // with its value given, both reach the application
    p2->mutable_value()->set_u8(7);
    response = Answer(set);
    EXPECT_EQ(response.result(), Protobuf::DATA_RESULT_SUCCESS);
    EXPECT_EQ(app.Count("set"), 1u);
    ASSERT_EQ(app.lastSet.size(), 2u);
    EXPECT_EQ(boost::get<uint32_t>(app.lastSet[1].id.id), 2u);

    // application subscribe twice, unsubscribe of a stranger
    Protobuf::Top sub = Request(3);
    sub.mutable_data()->mutable_request()->mutable_application_subscribe();
    EXPECT_EQ(Answer(sub).result(), Protobuf::DATA_RESULT_SUCCESS);
    EXPECT_EQ(Answer(sub).result(), Protobuf::DATA_RESULT_ALREADY_SUSBCRIBED);
    EXPECT_EQ(app.Count("app subscribe"), 1u);
    Protobuf::Top unsub = Request(4);
    unsub.mutable_data()->mutable_request()->mutable_application_unsubscribe();
    EXPECT_EQ(Answer(unsub).result(), Protobuf::DATA_RESULT_SUCCESS);
    EXPECT_EQ(Answer(unsub).result(), Protobuf::DATA_RESULT_NOT_SUSBCRIBED);
}

// A response larger than the link's frames is not sent: the serialisation
// and the handler each report it once.
TEST_F(DataService, AResponseThatDoesNotFitIsReportedOnceByEachLayer)
{
    CobwireTest::LogCapture log;
    RecordingApplication app;
    DataHandler handler(&app, nullptr);
    uint32_t maxPayload = 0;
    ASSERT_TRUE(b.channel->GetMaxPayloadSize(maxPayload, {}).IsOk());
    Protobuf::DataRequest request;
    for (uint32_t i = 0; i < maxPayload / 2; ++i)
        *request.mutable_parameter_get()->add_ids() = Single(i);
    bool handled = false;
    const Result r = handler.HandleRequest(*b.channel, {}, 77, request, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(r.GetCode(), Result::kError);
    EXPECT_EQ(r.GetMessage(), "failed to send response");
    EXPECT_EQ(log.Count("serialization failed"), 1u);
    EXPECT_EQ(log.Count("failed to send response"), 1u);
    EXPECT_FALSE(a.Next(100).has_value());
}

TEST_F(DataService, WithoutApplicationAGetIsLeftToOthers)
{
    CobwireTest::LogCapture log;
    Data client(0xFFFFFFFFu);
    DataHandler handler(nullptr, &client);
    b.dispatcher->AddDataHandler(&handler);
    auto guard = Guard();
    b.StartReception();
    Protobuf::Top get = Request(5);
    get.mutable_data()->mutable_request()->mutable_parameter_get();
    a.Send(get);
    EXPECT_FALSE(a.Next(300).has_value());
    EXPECT_TRUE(WaitFor([&] { return log.Count("Data request message has no handler!") == 1; }));
}

TEST_F(DataService, RawSetRecordsStopAtTheFirstBadEntry)
{
    RecordingApplication app;
    DataHandler handler(&app, nullptr);
    RawParameterList list;
    list.count = 3;
    list.entries[0].idKind = RawEntry::kIdKind16;
    list.entries[0].id = 0x1234;
    list.entries[0].valueKind = RawEntry::kValueInt16;
    list.entries[0].int16Value = -5;
    list.entries[1].valueKind = 3;
    list.entries[2].idKind = RawEntry::kIdKind32;
    list.entries[2].id = 70000;
    bool handled = false;
    const Result r = handler.HandleRawSetRequest(list, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(r.GetMessage(), "unknown value type");
    ASSERT_EQ(app.lastSet.size(), 1u);
    EXPECT_EQ(app.lastSet[0].id.type, DataParameterId::SINGLE);
    EXPECT_EQ(boost::get<uint16_t>(app.lastSet[0].id.id), 4660);
    EXPECT_EQ(boost::get<int16_t>(app.lastSet[0].value), -5);
}

TEST_F(DataService, RawNotificationsDeliverEveryEntry)
{
    RecordingApplication app;
    DataHandler handler(&app, nullptr);
    RawParameterList list;
    bool handled = false;
    EXPECT_TRUE(handler.HandleRawNotification(9, list, handled).IsOk());
    EXPECT_TRUE(handled);
    EXPECT_EQ(app.lastMessageId, 9u);
    EXPECT_TRUE(app.lastNotification.empty()); // called with an empty list

    list.count = 2;
    list.entries[0].idKind = RawEntry::kIdKind32;
    list.entries[0].id = 70000;
    list.entries[0].valueKind = RawEntry::kValueBytes4;
    const float half = 0.5f;
    std::memcpy(list.entries[0].bytes4.data(), &half, 4);
    list.entries[1].idKind = 7;
    list.entries[1].valueKind = RawEntry::kValueInt16;
    list.entries[1].int16Value = -3;
    handled = false;
    const Result r = handler.HandleRawNotification(3, list, handled);
    EXPECT_EQ(r.GetMessage(), "invalid ID type");
    ASSERT_EQ(app.lastNotification.size(), 2u);
    EXPECT_EQ(boost::get<uint32_t>(app.lastNotification[0].id.id), 70000u);
    EXPECT_FLOAT_EQ(boost::get<float>(app.lastNotification[0].value), 0.5f);
    // An unknown identifier kind empties the identifier only: the value is kept.
    EXPECT_EQ(app.lastNotification[1].id.id.which(), 0);
    ASSERT_NE(boost::get<int16_t>(&app.lastNotification[1].value), nullptr);
    EXPECT_EQ(boost::get<int16_t>(app.lastNotification[1].value), -3);

    // A text ends at its first zero byte, whatever its length byte says.
    const struct
    {
        std::string bytes;
        std::string text;
    } texts[] = {{"Bass", "Bass"}, {std::string("Ba\0ss", 5), "Ba"}, {std::string("\0x", 2), ""},
                 {std::string(31, 'a'), std::string(31, 'a')}};
    for (const auto& t : texts)
    {
        RawParameterList one;
        one.count = 1;
        one.entries[0].valueKind = RawEntry::kValueText;
        one.entries[0].textLength = static_cast<uint8_t>(t.bytes.size());
        std::memcpy(one.entries[0].text.data(), t.bytes.data(), t.bytes.size());
        ASSERT_TRUE(handler.HandleRawNotification(3, one, handled).IsOk());
        ASSERT_EQ(app.lastNotification.size(), 1u);
        EXPECT_EQ(boost::get<std::string>(app.lastNotification[0].value), t.text);
    }
}

TEST_F(DataService, ResponsesAndNotificationsReachTheApplication)
{
    RecordingApplication app;
    DataHandler handler(&app, nullptr);
    bool handled = false;

    // get response whose second parameter carries only its id and a status
    // (the unit knows no such parameter): both entries reach the application
    Protobuf::DataResponse get;
    auto* g1 = get.mutable_parameter_get()->add_parameters();
    *g1->mutable_id() = Single(1);
    g1->mutable_value()->set_u32(1);
    auto* g2 = get.mutable_parameter_get()->add_parameters();
    *g2->mutable_id() = Single(2);
    g2->set_status(Protobuf::DATA_PARAMETER_STATUS_NOT_FOUND);
    EXPECT_TRUE(handler.HandleResponse(1, get, handled).IsOk());
    EXPECT_TRUE(handled);
    EXPECT_EQ(app.Count("get response"), 1u);
    ASSERT_EQ(app.lastGetResponse.size(), 2u);
    EXPECT_EQ(app.lastGetResponse[1].value, DataValue());
    EXPECT_EQ(app.lastGetResponse[1].status, static_cast<uint8_t>(Protobuf::DATA_PARAMETER_STATUS_NOT_FOUND));
    handled = false;

    // a subscribe entry whose id has no kind: no call, handled all the same
    Protobuf::DataResponse sub;
    sub.mutable_parameter_subscribe()->add_parameters()->mutable_id();
    handled = false;
    handler.HandleResponse(1, sub, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(app.Count("subscribe response"), 0u);

    // subscription answers carry no values, refused entries no id
    Protobuf::DataResponse answered;
    auto* valid = answered.mutable_parameter_subscribe()->add_parameters();
    *valid->mutable_id() = Single(8);
    valid->set_status(Protobuf::DATA_PARAMETER_STATUS_VALID);
    answered.mutable_parameter_subscribe()->add_parameters()->set_status(Protobuf::DATA_PARAMETER_STATUS_ERROR);
    handler.HandleResponse(1, answered, handled);
    ASSERT_EQ(app.lastSubscribeResponse.size(), 2u);
    EXPECT_EQ(app.lastSubscribeResponse[0].status, 1);
    EXPECT_EQ(app.lastSubscribeResponse[1].id.type, DataParameterId::NONE);
    EXPECT_EQ(app.lastSubscribeResponse[1].status, 6);

    // subscribe response NOT_FOUND with one entry of status NOT_FOUND
    Protobuf::DataResponse notFound;
    notFound.set_result(Protobuf::DATA_RESULT_NOT_FOUND);
    auto* n1 = notFound.mutable_parameter_subscribe()->add_parameters();
    *n1->mutable_id() = Single(3);
    n1->mutable_value();
    n1->set_status(Protobuf::DATA_PARAMETER_STATUS_NOT_FOUND);
    handled = false;
    handler.HandleResponse(2, notFound, handled);
    EXPECT_EQ(app.lastResult, 2);
    ASSERT_EQ(app.lastSubscribeResponse.size(), 1u);
    EXPECT_EQ(app.lastSubscribeResponse[0].status, 3);

    // a result outside 0..6: no call
    Protobuf::DataResponse wild;
    wild.set_result(static_cast<Protobuf::DataResult>(9));
    wild.mutable_parameter_get();
    handled = false;
    EXPECT_FALSE(handler.HandleResponse(3, wild, handled).IsOk());
    EXPECT_FALSE(handled);

    // set response with result 3: called, yet not handled
    Protobuf::DataResponse set;
    set.set_result(Protobuf::DATA_RESULT_NOT_IMPLEMENTED);
    set.mutable_parameter_set();
    handled = true;
    handled = false;
    handler.HandleResponse(4, set, handled);
    EXPECT_EQ(app.Count("set response"), 1u);
    EXPECT_FALSE(handled);

    // a notification whose middle parameter has no id: two delivered
    Protobuf::DataNotification notification;
    for (uint32_t i : {1u, 0u, 3u})
    {
        auto* p = notification.mutable_parameter()->add_parameters();
        if (i != 0)
            *p->mutable_id() = Single(i);
        p->mutable_value()->set_i16(65535);
    }
    handled = false;
    handler.HandleNotification(5, notification, handled);
    EXPECT_TRUE(handled);
    ASSERT_EQ(app.lastNotification.size(), 2u);
    EXPECT_EQ(boost::get<int16_t>(app.lastNotification[0].value), -1);

    Protobuf::DataNotification bytes;
    bytes.mutable_application()->set_data(std::string("\x01\x02\xFF", 3));
    handler.HandleNotification(6, bytes, handled);
    EXPECT_EQ(app.lastApplicationBytes, (std::vector<uint8_t>{1, 2, 255}));
}

TEST_F(DataService, ClientSharesTheIdCounterAndChoosesTheEncoder)
{
    Data protobuf(0xFFFFFFFFu);
    Data raw(0xFFFFFFFFu, ClientBase::kProtocolRaw);
    uint32_t first = 0;
    uint32_t second = 0;
    Channel::Options options;
    options.priority = 7;
    DataParameter value;
    value.id = DataParameterId(DataParameterId::SINGLE, uint32_t{12});
    value.value = int16_t{3};
    ASSERT_TRUE(protobuf.ParameterGet(*a.channel, options, {value.id}, first).IsOk());
    ASSERT_TRUE(raw.ParameterSet(*a.channel, {}, {value}, second).IsOk());
    EXPECT_EQ(second, first + 1);

    auto top = b.Next();
    ASSERT_TRUE(top);
    EXPECT_EQ(top->message_id(), first);
    EXPECT_EQ(top->priority(), 7u);
    EXPECT_EQ(top->data().request().parameter_get().ids(0).single(), 12u);
    auto frame = b.NextBuffer();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetPacketType(), 1);

    uint32_t third = 0;
    EXPECT_EQ(raw.ParameterGet(*a.channel, {}, {value.id}, third).GetCode(), Result::kNotImplemented);
    EXPECT_EQ(third, second + 1);
    a.comm.reset();
    a.channel = std::make_shared<Channel>(std::weak_ptr<IComm>(), &codec);
    EXPECT_EQ(protobuf.ParameterGet(*a.channel, {}, {}, third).GetCode(), Result::kCommunicationError);
}
