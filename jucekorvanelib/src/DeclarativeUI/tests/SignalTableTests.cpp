// Named signal and slot tables: registration, lookups and on-demand creation.
#include "SignalTestSupport.h"

#include "basictools/CException.h"

using namespace sigtest;

namespace {

class TableTest : public SignalLogCapture
{
};

// Creates "Clicked" (int) and "Reset" () on demand; for "Liar" registers a
// different name and still answers true.
class LazyOwner : public Signals, public Slots
{
public:
    // The table calls this hook when a name is missing. The counter lets a test prove that a name
    // found in the table does not get here again.
    bool RegisterSignalImpl(const std::string& name) override
    {
        ++signalHookCalls;
        if (name == "Clicked") {
            RegisterSignal(name, &clicked);
            return true;
        }
        if (name == "Liar") {
            // The requested name is still missing after this, so the lookup has to search the
            // table again and not rely on the answer true.
            RegisterSignal("Other", &clicked);
            return true;
        }
        return false;
    }
    bool RegisterSlotImpl(const std::string& name) override
    {
        ++slotHookCalls;
        if (name == "Reset") {
            // The slot captures this, so it may be called only while this owner exists.
            RegisterSlot<void()>(name, [this] { ++resets; });
            return true;
        }
        return false;
    }

    // The table stores the address of this signal, not a copy, so connections made through the
    // table and direct calls such as owner.clicked(3) reach the same object.
    boost::signals2::signal<void(int)> clicked;
    int signalHookCalls = 0;
    int slotHookCalls = 0;
    int resets = 0;
};

}  // namespace

TEST_F(TableTest, SecondRegistrationKeepsTheFirst)
{
    Signals signals;
    Slots slots;
    boost::signals2::signal<void()> first, second;
    signals.RegisterSignal("MouseDown", &first);
    signals.RegisterSignal("MouseDown", &second);
    // Tells which of the two functions the table kept: calling the stored one sets it to 1 or 2.
    int which = 0;
    slots.RegisterSlot<void()>("Go", [&] { which = 1; });
    slots.RegisterSlot<void()>("Go", [&] { which = 2; });

    ASSERT_EQ(mLines.size(), 2u);
    EXPECT_EQ(mLines[0].category, "internal");
    EXPECT_EQ(mLines[0].level, "warning");
    EXPECT_EQ(mLines[0].message, "[RegisterSignal] signal is registered for the second time : MouseDown");
    EXPECT_EQ(mLines[1].message, "[RegisterSlot] slot is registered for the second time : Go");

    SignalSlotEntry entry;
    ASSERT_TRUE(signals.GetSignal("MouseDown", entry));
    // The entry holds a pointer to the signal, so comparing addresses shows that the first
    // registration stayed.
    EXPECT_EQ(boost::any_cast<boost::signals2::signal<void()>*>(entry.mValue), &first);
    EXPECT_EQ(entry.mType, e_void_void);
    ASSERT_TRUE(slots.GetSlot("Go", entry));
    boost::any_cast<std::function<void()>>(entry.mValue)();
    EXPECT_EQ(which, 1);
}

TEST_F(TableTest, LookupsAreExactAndTablesIndependent)
{
    FakeOwner owner;
    struct Case
    {
        std::string name;
        bool signal;
        bool slot;
    };
    // Case and blanks count, and a signal's name is unknown to the slot table.
    const std::vector<Case> cases = {
        {"Sig4", true, false}, {"Slot4", false, true}, {"sig4", false, false},
        {" Sig4", false, false}, {"Sig4 ", false, false}, {"", false, false},
    };
    for (const Case& c : cases) {
        Clear();
        SignalSlotEntry entry;
        // A marker that shows whether a failed lookup writes to the caller's entry.
        entry.mName = "untouched";
        EXPECT_EQ(owner.GetSignal(c.name, entry), c.signal) << c.name;
        EXPECT_EQ(owner.GetSlot(c.name, entry), c.slot) << c.name;
        // One hit is enough to fill the entry, so the marker can be checked only when both lookups
        // fail.
        if (!c.signal && !c.slot)
        {
            EXPECT_EQ(entry.mName, "untouched");
        }
        // Each failed lookup writes one line: "Sig4" gives one, from the slot table, and "sig4"
        // gives two.
        EXPECT_EQ(mLines.size(), (c.signal ? 0u : 1u) + (c.slot ? 0u : 1u)) << c.name;
    }
    EXPECT_EQ(owner.GetSignalType("Sig4"), e_void_int_float);
    EXPECT_EQ(owner.GetSlotType("Slot12"), e_void_string_double);
    EXPECT_STREQ(SignatureTypeName(e_void_string_int_int), "e_void_string_int_int");
}

TEST_F(TableTest, OnDemandCreation)
{
    LazyOwner owner;
    SignalSlotEntry entry;
    ASSERT_TRUE(owner.GetSignal("Clicked", entry));
    EXPECT_EQ(entry.mName, "Clicked");
    EXPECT_EQ(entry.mType, e_void_int);
    // The second lookup finds the registered entry, so the hook count stays at 1.
    ASSERT_TRUE(owner.GetSignal("Clicked", entry));
    EXPECT_EQ(owner.signalHookCalls, 1);
    EXPECT_TRUE(mLines.empty());

    EXPECT_FALSE(owner.GetSignal("Unknown", entry));
    ASSERT_EQ(mLines.size(), 1u);
    EXPECT_EQ(mLines[0].level, "warning");
    // The message has more text in front of this part, so it is searched for and not compared as a
    // whole.
    EXPECT_NE(mLines[0].message.find(" [GetSignal] this signal has not been created: Unknown"), std::string::npos);

    Clear();
    EXPECT_FALSE(owner.GetSignal("Liar", entry));
    ASSERT_EQ(mLines.size(), 1u);
    EXPECT_EQ(mLines[0].level, "error");
    EXPECT_NE(mLines[0].message.find("SHOULD NEVER HAPPEN - this signal is not registered: Liar"), std::string::npos);
    // The hook did register this name while it was asked for "Liar", so the lookup succeeds.
    EXPECT_TRUE(owner.GetSignal("Other", entry));

    Clear();
    EXPECT_FALSE(owner.GetSlot("Missing", entry));
    // at(0) throws when no line was logged, where an index would read past the end.
    EXPECT_NE(mLines.at(0).message.find(" [GetSlot] this slot has not been created: Missing"), std::string::npos);
    EXPECT_TRUE(owner.GetSlot("Reset", entry));

    Clear();
    // The type lookup has no false to return: for an unknown name it throws, and one line is
    // logged as well.
    EXPECT_THROW(owner.GetSlotType("Missing"), Korvane::CException);
    EXPECT_EQ(mLines.size(), 1u);
    try {
        owner.GetSignalType("Nope");
        FAIL();
    } catch (const Korvane::CException& e) {
        // rfind with position 0 tests for a prefix, so the text after the bracket stays open.
        EXPECT_EQ(std::string(e.what()).rfind("this signal is not registered: Nope(", 0), 0u);
    }

    // the connector creates both ends on demand
    LazyOwner receiver;
    // The owner creates "Clicked" and the receiver creates "Reset" when the connector asks for
    // them. The empty brackets make an adapter that drops the signal's argument, so the 3 emitted
    // below is lost and Reset runs once.
    SignalConnector connector(&owner, &receiver);
    EXPECT_FALSE(connector.Connect("Clicked", "Reset"));  // (int) to (): needs an adapter
    EXPECT_TRUE(connector.Connect("Clicked", "Reset()"));
    owner.clicked(3);
    EXPECT_EQ(receiver.resets, 1);
}
