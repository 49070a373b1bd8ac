// The signal connector: connection registry, disconnection, refusals and the
// life of connections whose receiving table goes away.
#include <optional>

#include "SignalTestSupport.h"

using namespace sigtest;

namespace {

class ConnectorTest : public SignalLogCapture
{
};

bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

TEST_F(ConnectorTest, SecondConnectionOfAPairIsRefused)
{
    FakeOwner sender, receiver;
    SignalConnector connector(&sender, &receiver);
    ASSERT_TRUE(connector.Connect("Sig1", "Slot1"));
    EXPECT_FALSE(connector.Connect("Sig1", "Slot1"));
    ASSERT_EQ(mLines.size(), 1u);
    EXPECT_EQ(mLines[0].category, "internal");
    EXPECT_EQ(mLines[0].level, "error");
    EXPECT_EQ(mLines[0].message, "[SignalConnector::Connect] connection already exists Sig1");
    // keyed by the slot's name: an adapter to the same slot is the same connection
    EXPECT_FALSE(connector.Connect("Sig1", "Slot1(2)"));
    sender.Emit(1);
    EXPECT_EQ(receiver.calls, std::vector<std::string>{"Slot1(i:101)"});
    EXPECT_EQ(sender.GetConnections().size(), 1u);
}

TEST_F(ConnectorTest, DisconnectIgnoresTheArgumentList)
{
    FakeOwner sender, receiver;
    {
        SignalConnector connector(&sender, &receiver);
        ASSERT_TRUE(connector.Connect("Sig1", "Slot1($1)"));
    }  // the connector goes, the connection stays
    sender.Emit(1);
    EXPECT_EQ(receiver.calls.size(), 1u);

    SignalConnector connector(&sender, &receiver);
    EXPECT_TRUE(connector.IsConnected("Sig1", "Slot1(9)"));
    EXPECT_TRUE(connector.Disconnect("Sig1", "Slot1(7)"));
    EXPECT_FALSE(connector.IsConnected("Sig1", "Slot1"));
    sender.Emit(1);
    EXPECT_EQ(receiver.calls.size(), 1u);
    EXPECT_TRUE(connector.Connect("Sig1", "Slot1"));

    Clear();
    EXPECT_FALSE(connector.Disconnect("Sig2", "Slot2"));
    ASSERT_EQ(mLines.size(), 1u);
    EXPECT_EQ(mLines[0].message, "[SignalConnector::Disconnect] connection does not exist Sig2");

    // RemoveConnection through a copied key
    const ConnectionKey key = sender.GetConnections().begin()->first;
    EXPECT_TRUE(sender.RemoveConnection(key));
    EXPECT_TRUE(sender.GetConnections().empty());
    EXPECT_FALSE(receiver.RemoveConnection(key));
}

TEST_F(ConnectorTest, MissingEndsAndWrongTypes)
{
    FakeOwner sender, receiver;
    SignalConnector connector(&sender, &receiver);
    EXPECT_FALSE(connector.Connect("Nope", "Slot1"));
    ASSERT_EQ(mLines.size(), 2u);  // lookup warning, then the connector's error; slot not looked up
    EXPECT_EQ(mLines[0].category, "internal");
    EXPECT_EQ(mLines[0].level, "warning");
    EXPECT_EQ(mLines[1].category, "description");
    EXPECT_TRUE(EndsWith(mLines[1].message, "[CheckConnection] The signal Nope does not exist in this component"));

    Clear();
    EXPECT_FALSE(connector.Connect("Sig1", "Slot5"));
    ASSERT_EQ(mLines.size(), 1u);
    EXPECT_TRUE(EndsWith(mLines[0].message,
                         "The signal type e_void_int is not compatible with the slot type e_void_string"));

    Clear();
    EXPECT_FALSE(connector.Connect("Nope", "Slot1($1)"));
    ASSERT_EQ(mLines.size(), 2u);
    EXPECT_TRUE(EndsWith(mLines[1].message, "[ConnectWithAdapter] The signal Nope does not exist in this component"));
    EXPECT_TRUE(sender.GetConnections().empty());
}

// A connection made to a table that is destroyed is never called again; its
// record stays in the sender's registry, also through connections made to
// other tables, and a new table at the same address replaces it.
TEST_F(ConnectorTest, DestroyedReceivingTable)
{
    FakeOwner sender;
    std::optional<FakeOwner> receiver;
    receiver.emplace();
    FakeOwner* const address = &*receiver;
    ASSERT_TRUE(SignalConnector(&sender, &*receiver).Connect("Sig5", "Slot5"));
    ASSERT_TRUE(SignalConnector(&sender, &*receiver).Connect("Sig1", "Slot7('x', $1)"));

    receiver.reset();
    sender.Emit(5);
    sender.Emit(1);  // nothing reaches the destroyed receiver
    {
        FakeOwner other;
        ASSERT_TRUE(SignalConnector(&sender, &other).Connect("Sig5", "Slot5"));
        EXPECT_EQ(sender.GetConnections().size(), 3u);
        EXPECT_TRUE(SignalConnector(&sender, &other).Disconnect("Sig5", "Slot5"));
    }
    EXPECT_EQ(sender.GetConnections().size(), 2u);

    receiver.emplace();
    ASSERT_EQ(&*receiver, address);
    SignalConnector connector(&sender, &*receiver);
    EXPECT_FALSE(connector.IsConnected("Sig5", "Slot5"));
    Clear();
    EXPECT_TRUE(connector.Connect("Sig5", "Slot5"));
    EXPECT_TRUE(connector.Connect("Sig1", "Slot7('y', $1)"));
    EXPECT_TRUE(mLines.empty());
    EXPECT_EQ(sender.GetConnections().size(), 2u);
    sender.Emit(5);
    sender.Emit(1);
    EXPECT_EQ(receiver->calls, (std::vector<std::string>{"Slot5(s:sig1)", "Slot7(s:y,i:101)"}));
}

// A slot registered with an empty function is refused on both roads instead
// of throwing at every emission.
TEST_F(ConnectorTest, EmptySlotFunctionIsRefused)
{
    FakeOwner sender;
    Slots receiver;
    receiver.RegisterSlot<void(int)>("Empty", std::function<void(int)>());
    SignalConnector connector(&sender, &receiver);
    for (const char* text : {"Empty", "Empty($1)", "Empty(4)"}) {
        Clear();
        EXPECT_FALSE(connector.Connect("Sig1", text)) << text;
        ASSERT_EQ(mLines.size(), 1u) << text;
        EXPECT_EQ(mLines[0].category, "internal");
        EXPECT_EQ(mLines[0].message, "[SignalConnector::Connect] any_cast<boost::signals2::slot<??? *> failed ");
    }
    EXPECT_TRUE(sender.GetConnections().empty());
    EXPECT_NO_THROW(sender.Emit(1));
}

TEST_F(ConnectorTest, SlotsAreCalledInConnectionOrder)
{
    FakeOwner sender, a, b;
    ASSERT_TRUE(SignalConnector(&sender, &b).Connect("Sig2", "Slot2($2, $1)"));
    ASSERT_TRUE(SignalConnector(&sender, &a).Connect("Sig2", "Slot2"));
    std::vector<std::string> order;
    sender.Signal<2>().connect([&](int, int) { order.push_back("last"); });
    sender.Emit(2);
    EXPECT_EQ(b.calls, std::vector<std::string>{"Slot2(i:102,i:101)"});
    EXPECT_EQ(a.calls, std::vector<std::string>{"Slot2(i:101,i:102)"});
    EXPECT_EQ(order.size(), 1u);
}
