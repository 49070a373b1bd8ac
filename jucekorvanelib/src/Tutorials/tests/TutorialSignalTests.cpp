// A screen's signals delivered to a component with slots of every
// signature: the arguments read from the value, the refusals with their
// messages, and no connection left behind.
#include "TutorialTestSupport.h"

namespace TutorialTest {
namespace {

class SignalTest : public TutorialFixture
{
protected:
    void SetUp() override
    {
        TutorialFixture::SetUp();
        document = Korvane::ParseXmlString(R"(<tuto_action title="Tutorial"/>)", false);
        action.reset(TutorialAction::Create(document->mRoot, "Tutorial", &host, builder->GetShared(), TutoFolder()));
        builder->GetShared().mComponents["target"] = &target;
    }
    void TearDown() override
    {
        builder->GetShared().mComponents.erase("target");
        action.reset();
        TutorialFixture::TearDown();
    }
    std::unique_ptr<Korvane::XmlDocument> document;
    std::unique_ptr<TutorialAction> action;
    SlotTarget target;
};

TEST_F(SignalTest, APreSignalIsNamedByThePrefixAndOneSignatureWord)
{
    for (std::size_t i = 0; i < PreActionSignatureWords.size(); ++i) {
        const std::string name = std::string(PreActionSignalPrefix) + PreActionSignatureWords[i];
        SCOPED_TRACE(name);
        ASSERT_TRUE(action->RegisterSignalImpl(name));
        const void* first = action->GetPreSignal(i);
        EXPECT_NE(first, nullptr);
        // asked for again, the name gets a fresh signal
        ASSERT_TRUE(action->RegisterSignalImpl(name));
        EXPECT_NE(action->GetPreSignal(i), first);
    }
    // the prefix alone, an unknown word, another case or a separator
    for (const char* name : {"__Internal_PreAction", "__Internal_PreActionfloat", "__Internal_PreActionVoid",
                             "__Internal_PreAction_int", "__internal_PreActionvoid", "void"})
        EXPECT_FALSE(action->RegisterSignalImpl(name)) << name;
}

TEST_F(SignalTest, EverySignatureGetsItsArgumentsOrIsRefused)
{
    struct Case
    {
        const char* slot;
        const char* value;
        bool sent;
        std::string call;     // what reached the slot; empty: nothing
        std::string message;  // a log line the delivery wrote; empty: none
    };
    const Case cases[] = {
        {"Void", "anything", true, "Void()", ""},
        {"Int", "3|4", true, "Int(3)", ""},
        {"Int", " 7x", true, "Int(7)", ""},
        {"Int", "", false, "", "Couldn't send signal totarget"},
        {"IntInt", "3", false, "", "Couldn't send signal totarget"},
        {"IntInt", "3|4", true, "IntInt(3,4)", ""},
        {"IntFloat", "2|0.5", true, "IntFloat(2,0.5)", ""},
        {"String", "a|b", true, "String(a|b)", ""},
        {"StringString", "a||b", true, "StringString(a,b)", ""},
        {"StringInt", "a|9", true, "StringInt(a,9)", ""},
        {"StringIntInt", "a|1|2", true, "StringIntInt(a,1,2)", ""},
        {"StringIntInt", "a|1", false, "", "Couldn't send signal totarget"},
        {"Double", "x", false, "", "Slot destination doesn't exist stod"},
        {"Double", "", false, "", "Couldn't send signal totarget"},
        {"Double", "1.25|9", true, "Double(1.25)", ""},
        {"DoubleDouble", "1.5|2.5", true, "DoubleDouble(1.5,2.5)", ""},
        {"DoubleInt", "1.5|2", true, "DoubleInt(1.5,2)", ""},
        {"Int", "99999999999", false, "", "Slot destination doesn't exist stoi"},
        // No pre-signal of these signatures: nothing arrives, the screen goes on.
        {"IntIntInt", "1|2|3", true, "", ""},
        {"StringDouble", "a|1", true, "", ""},
        {"Missing", "1", false, "", "slot doesn't exist : Missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.slot) + " <- '" + c.value + "'");
        target.calls.clear();
        LogCapture log;
        EXPECT_EQ(action->SendPreSignal({"target", c.slot, c.value}), c.sent);
        if (c.call.empty())
            EXPECT_TRUE(target.calls.empty());
        else
            EXPECT_EQ(target.calls, (std::vector<std::string>{c.call}));
        if (!c.message.empty()) {
            EXPECT_EQ(log.Count("Tutorials - [SendPreSignal] " + c.message), 1)
                << (log.lines.empty() ? "no line" : log.lines.back());
        }
        // The pre-signal was connected for this call only.
        EXPECT_TRUE(action->GetConnections().empty());
    }
}

TEST_F(SignalTest, UnknownDestinationAndFailuresStopTheScreen)
{
    LogCapture log;
    EXPECT_FALSE(action->SendPreSignal({"nobody", "Void", ""}));
    EXPECT_EQ(log.Count("Tutorials - [SendPreSignal] Slot destination doesn't exist "), 1);

    // The screen's signals in order; the failing one ends the screen.
    TutoScreen screen;
    screen.signals = {{"target", "Int", "1"}, {"target", "IntInt", "2"}, {"target", "Int", "3"}};
    EXPECT_FALSE(action->ExecuteAction(screen));
    EXPECT_EQ(target.calls, (std::vector<std::string>{"Int(1)"}));
    EXPECT_TRUE(action->GetConnections().empty());
    // A void(int) slot reached twice through the same pre-signal.
    target.calls.clear();
    screen.signals = {{"target", "Int", "4"}, {"target", "Int", "5"}};
    EXPECT_TRUE(action->ExecuteAction(screen));
    EXPECT_EQ(target.calls, (std::vector<std::string>{"Int(4)", "Int(5)"}));
}

}  // namespace
}  // namespace TutorialTest
