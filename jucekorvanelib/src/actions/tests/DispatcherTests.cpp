// The signal dispatcher's modes against recording slot tables, its creation
// errors through the builder, and the mouse dispatcher.
#include <functional>

#include "ActionTestSupport.h"
#include "WidgetTestSupport.h"
#include "jucekorvanelib/actions/MouseDispatcher.h"
#include "jucekorvanelib/actions/SignalDispatcher.h"

namespace ActionTest {
namespace {

// Calls the dispatcher's slot of that name and signature.
template <class Sig, class... Args>
void Call(Slots& slots, const std::string& name, Args... args)
{
    // A slot that is not found fails the test with its name but does not stop it, so the later
    // calls of the row still run and the journal is still compared.
    EXPECT_TRUE(Invoke<Sig>(slots, name, args...)) << name;
}

// One row for Modes and RefusedModes alike. The refused rows leave calls null and expected empty,
// because Make throws before either would be read.
struct ModeCase
{
    const char* mode;
    // Passed on as the count of numbered slots to generate: 3 for Void_AddIdx gives the suffixes 0
    // to 2. Modes without numbered slots take 0, and DropInt refuses a count of 2.
    int nb;
    std::vector<std::string> arguments;
    // Target slots of A, a placeholder ("") and B, in order.
    std::vector<std::string> targets;
    // Modes calls this without a null check, so a row added there has to supply one.
    std::function<void(SignalDispatcher&)> calls;
    std::vector<std::string> expected;
};

class SignalDispatcherTest : public ::testing::Test
{
protected:
    void SetUp() override { WidgetTest::EnsureToolkit(); }
    // Builds the dispatcher as a description would: constructor, then targets, then SetupMode.
    // SetupMode comes last because it needs the full target list. Errors from any of these steps
    // reach the caller, which is what RefusedModes relies on.
    std::unique_ptr<SignalDispatcher> Make(const ModeCase& c)
    {
        auto d = std::make_unique<SignalDispatcher>("sd", c.mode, c.nb, c.arguments);
        // Counts the real targets, not the positions. With {"Void", "", "Void"} the first goes to
        // a, the empty one adds a default Target as placeholder, and the third goes to b although
        // its index is 2.
        int n = 0;
        for (const std::string& slot : c.targets) {
            SignalDispatcher::Target t;
            if (!slot.empty()) {
                t.slots = n == 0 ? &a : &b;
                t.title = n == 0 ? "A" : "B";
                t.slot = slot;
                ++n;
            }
            d->AddTarget(t);
        }
        d->SetupMode();
        return d;
    }
    // Both tables write into this one vector, so a row also checks the order of calls between A
    // and B. It is declared before them because they keep its address, and so it also outlives
    // them.
    std::vector<std::string> journal;
    RecordingSlots a{"A:", &journal};
    RecordingSlots b{"B:", &journal};
};

TEST_F(SignalDispatcherTest, Modes)
{
    using S = SignalDispatcher;
    const ModeCase cases[] = {
        {"TransfertVoidToChildren", 0, {}, {"Void", "", "Void"},
         [](S& d) {
             Call<void(int)>(d, "TransfertVoidToChildren", 1);  // the placeholder: nothing
             Call<void(int)>(d, "TransfertVoidToChildren", 2);
             Call<void(int)>(d, "TransfertVoidToChildren", 3);  // no such index: logged
         },
         {"B:Void()"}},
        {"TransfertIntToChildren", 0, {}, {"Int", "Int"},
         [](S& d) { Call<void(int, int)>(d, "TransfertIntToChildren", 7, 0); }, {"A:Int(7)"}},
        {"Void_AddIdx", 3, {}, {"Int"},
         [](S& d) {
             // The suffix in the slot name becomes the Int argument. Calling 2 before 0 shows that
             // the number comes from the name and not from the order of the calls.
             Call<void()>(d, "Void_AddIdx_2");
             Call<void()>(d, "Void_AddIdx_0");
         },
         {"A:Int(2)", "A:Int(0)"}},
        {"String_AddIdx", 1, {}, {"StringInt"}, [](S& d) { Call<void(const std::string&)>(d, "String_AddIdx_0", std::string("x")); },
         {"A:StringInt(x,0)"}},
        {"ReindexInt2", 0, {"5", "_", "7"}, {"IntInt"},
         [](S& d) {
             // The second value is an index into arguments and is replaced by the entry found
             // there, while the first passes through: (10, 0) becomes IntInt(10,5).
             Call<void(int, int)>(d, "ReindexInt2", 10, 0);
             Call<void(int, int)>(d, "ReindexInt2", 10, 1);  // "_": nothing
             Call<void(int, int)>(d, "ReindexInt2", 10, 3);  // out of range: logged
             Call<void(int, int)>(d, "ReindexInt2", 10, -1);
         },
         {"A:IntInt(10,5)"}},
        {"ReindexVoid", 0, {"4", "9"}, {"Int"}, [](S& d) { Call<void(int)>(d, "ReindexVoid", 1); }, {"A:Int(9)"}},
        {"Or", 2, {}, {"Int", "Int"},
         [](S& d) {
             // The result goes to both targets, and only when it differs from the last one sent.
             // OrNot inputs that were not called yet do not count as true, or this first result
             // would be 1 instead of 0.
             Call<void(int)>(d, "Or_0", 0);     // first evaluation: sends 0
             Call<void(int)>(d, "Or_1", 5);     // 1
             Call<void(int)>(d, "Or_1", 7);     // unchanged: nothing
             // The value is inverted, so 0 makes this input true. It changes nothing now, but it
             // is what keeps the result at 1 once Or_1 turns false on the next line.
             Call<void(int)>(d, "OrNot_0", 0);  // still 1: nothing
             Call<void(int)>(d, "Or_1", -3);    // negative counts as false; OrNot_0 holds it at 1
         },
         {"A:Int(0)", "B:Int(0)", "A:Int(1)", "B:Int(1)"}},
        {"AndVoid", 1, {}, {"Void"},
         [](S& d) {
             // The void variant reports a true result and has no way to report a false one.
             // Repeating 1 is no change, and AndNot_0 with 1 makes the result false, so three
             // calls leave a single A:Void().
             Call<void(int)>(d, "And_0", 1);
             Call<void(int)>(d, "And_0", 1);
             Call<void(int)>(d, "AndNot_0", 1);
         },
         {"A:Void()"}},
        {"DropStringInt", 0, {}, {"Void", "Void"},
         [](S& d) { Call<void(const std::string&, int)>(d, "DropStringInt", std::string("z"), 4); }, {"A:Void()"}},
        {"SignalAllInt", 0, {}, {"Int", "Int"},
         [](S& d) {
             Call<void()>(d, "Reemit");  // before any value: nothing
             Call<void(int)>(d, "Enable", 0);
             Call<void(int)>(d, "SignalAllInt", 3);  // silenced, but stored
             Call<void(int)>(d, "Enable", 1);
             // One Int(3) per target is expected. If Enable(1) sent the stored value too, the
             // journal would hold four entries and the row would fail.
             Call<void()>(d, "Reemit");
         },
         {"A:Int(3)", "B:Int(3)"}},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.mode);
        // The fixture lives for the whole test, so without this a row would also see the entries
        // of the rows before it. The dispatcher is new for every row, which resets stored values
        // such as the last Or result.
        journal.clear();
        auto d = Make(c);
        c.calls(*d);
        EXPECT_EQ(journal, c.expected);
    }
}

// Signal numbers skip placeholders while the index given to TransfertVoidToChildren counts them: B
// is reached with index 2 in Modes, yet there is no third signal here.
TEST_F(SignalDispatcherTest, TargetSignalsAreNumberedWithoutPlaceholders)
{
    auto d = Make({"TransfertVoidToChildren", 0, {}, {"Void", "", "Void"}, nullptr, {}});
    SignalSlotEntry entry;
    EXPECT_TRUE(d->GetSignal("__1", entry));
    EXPECT_TRUE(d->GetSignal("__2", entry));
    EXPECT_FALSE(d->GetSignal("__3", entry));
}

TEST_F(SignalDispatcherTest, RefusedModes)
{
    // Each row breaks one rule on arguments, number of targets, generated slots or slot signature.
    // In the TransfertIntToChildren row the names are valid, but a Void target cannot take the
    // Int, so connecting fails.
    const std::vector<std::pair<ModeCase, std::string>> cases = {
        {{"TransfertVoidToChildren", 0, {"1"}, {"Void"}, nullptr, {}},
         "SignalDispatcher sd: \"arguments\" are useless for slot TransfertVoidToChildren"},
        {{"Void_AddIdx", 1, {}, {"Int", "Int"}, nullptr, {}},
         "The SignalDispatcher sd cannot have more than one child for slot Void_AddIdx"},
        {{"Or", 0, {}, {"Int"}, nullptr, {}}, "SignalDispatcher sd: slot Or requires a 'nb-generated-slots' attribute"},
        {{"And", 2, {}, {}, nullptr, {}}, "The SignalDispatcher sd must have at least one child for slot And"},
        {{"ReindexVoid", 0, {}, {"Int"}, nullptr, {}},
         "SignalDispatcher sd: must have an \"arguments\" attribute for slot ReindexVoid"},
        {{"ReindexVoid", 0, {"1", "-2"}, {"Int"}, nullptr, {}},
         "SignalDispatcher sd: bad argument \"-2\"  for ReindexVoid. Expected integer or \"_\"."},
        {{"ReindexVoid", 0, {"1", "", "2"}, {"Int"}, nullptr, {}},
         "SignalDispatcher sd: bad argument \"\"  for ReindexVoid. Expected integer or \"_\"."},
        {{"DropInt", 0, {}, {"Void", "Void"}, nullptr, {}},
         "The SignalDispatcher sd must have exactly one child for slot DropInt"},
        {{"DropInt", 2, {}, {"Void"}, nullptr, {}},
         "SignalDispatcher sd: slot DropInt doesn't use 'nb-generated-slots' attribute."},
        {{"Shout", 0, {}, {}, nullptr, {}}, "The SignalDispatcher sd cannot handle slot Shout"},
        {{"TransfertIntToChildren", 0, {}, {"Void"}, nullptr, {}},
         "SignalDispatcher sd: failed to connect to children slots."},
        // A negative count would generate billions of slots.
        {{"Void_AddIdx", -1, {}, {"Int"}, nullptr, {}},
         "SignalDispatcher sd: 'nb-generated-slots' can't be negative (-1) for slot Void_AddIdx"},
        // Calls that would go to a first target that does not exist.
        {{"Double_AddIdx", 2, {}, {}, nullptr, {}},
         "The SignalDispatcher sd must have at least one child for slot Double_AddIdx"},
        {{"DropStringInt", 0, {}, {}, nullptr, {}},
         "The SignalDispatcher sd must have at least one child for slot DropStringInt"},
    };
    for (const auto& modeCase : cases) {
        // Plain names, not a structured binding: the lambda captures them.
        const ModeCase& c = modeCase.first;
        const std::string& expected = modeCase.second;
        SCOPED_TRACE(c.mode);
        // The whole text is compared, including the two spaces after a bad argument, so any change
        // of wording in the dispatcher has to be repeated in the table.
        EXPECT_EQ(WidgetTest::ErrorOf([&] { Make(c); }), expected);
    }
}

using DispatcherBuildTest = ActionFixture;

TEST_F(DispatcherBuildTest, SignalDispatcherFromADescription)
{
    const std::string components = R"(<label title="src" x="0" y="0" w="10" h="10"/><label title="t" x="0" y="0" w="10" h="10"/>)";
    // The signal carries no value, but the mode needs an index. The (0) after the slot name
    // supplies it, and GetMode below returns the name without that part.
    ASSERT_TRUE(BuildWith(components, R"XML(<signal_dispatcher title="sd" slot_transfered="TransfertVoidToChildren(0)"
                                            signal="MouseDownVoid" src="src">
                                            <target title="t" slot="CloseComponentVoid"/></signal_dispatcher>)XML"))
        << Error();
    auto* d = Action<SignalDispatcher>("sd");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetMode(), "TransfertVoidToChildren");
    // Made visible first, so that being hidden afterwards can only come from the simulated click
    // reaching CloseComponentVoid.
    Comp("t")->setVisible(true);
    Comp("src")->Invoke<void()>("SimulateMouseDown");  // through the adapter, index 0
    EXPECT_FALSE(Comp("t")->isVisible());

    struct Case
    {
        const char* actions;
        std::string expected;
    };
    // A target without a title is a placeholder and must have no other attribute. A titled one
    // needs an existing component and a slot. The count in the last row is an expression: "0 - 4"
    // arrives as -4 and gets the same refusal as in RefusedModes.
    const Case cases[] = {
        {R"(<signal_dispatcher title="sd" slot_transfered="SignalAllVoid"><box/></signal_dispatcher>)",
         "[SIGNAL DISPATCHER] Unknown node box"},
        {R"(<signal_dispatcher title="sd" slot_transfered="SignalAllVoid"><target slot="x"/></signal_dispatcher>)",
         "SignalDispatcher : a child with no title can't have any attributes"},
        {R"(<signal_dispatcher title="sd" slot_transfered="SignalAllVoid"><target title="ghost" slot="x"/></signal_dispatcher>)",
         "The SignalDispatcher target component \"ghost\" has not been found or has no slots."},
        {R"(<signal_dispatcher title="sd" slot_transfered="SignalAllVoid"><target title="t"/></signal_dispatcher>)",
         "Attribute (slot) required not defined"},
        {R"(<signal_dispatcher title="sd" slot_transfered="Void_AddIdx" nb-generated-slots="0 - 4"><target title="t" slot="SetHeight"/></signal_dispatcher>)",
         "SignalDispatcher sd: 'nb-generated-slots' can't be negative (-4) for slot Void_AddIdx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.actions);
        // The rows reuse the title sd, so each description gets its own builder.
        NewBuilder();
        EXPECT_FALSE(BuildWith(components, c.actions));
        EXPECT_EQ(Message(), c.expected);
    }
}

// Records the mouse calls a target receives.
class MouseTarget : public SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    // None of the three overrides calls the base class, so a recorded entry is the sole effect of
    // an event.
    void mouseDown(const juce::MouseEvent&) override { calls.push_back("down"); }
    void mouseUp(const juce::MouseEvent&) override { calls.push_back("up"); }
    void mouseDrag(const juce::MouseEvent&) override { calls.push_back("drag"); }
    std::vector<std::string> calls;
};

// Builds an event by hand at (1, 1) with a click count of 1 and no drag flag. The button in mods
// is what tells the test's events apart, since the kind of event is decided by the handler that is
// called.
juce::MouseEvent ButtonEvent(juce::Component& c, juce::ModifierKeys mods)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::Point<float> p(1.0f, 1.0f);
    return juce::MouseEvent(source, p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1, false);
}

TEST_F(DispatcherBuildTest, MouseDispatcherByButton)
{
    SmartComponent parent("parent");
    auto* mask = new SmartComponent("mask");
    auto* right = new MouseTarget("right");
    auto* left = new MouseTarget("left");
    // The mask is added last and so lies in front of both targets, at index 2 after right and
    // left. The casts give the braced list a single element type, without which the loop would not
    // compile.
    for (SmartComponent* c : {static_cast<SmartComponent*>(right), static_cast<SmartComponent*>(left), mask}) {
        parent.addAndMakeVisible(c);
        parent.AddSmartChild(c);
    }
    MouseDispatcher dispatcher("md", mask);
    WidgetTest::XmlNodes nodes;
    SShared shared;
    // The targets are looked up here by title, so this has to be filled before
    // GetDispatcherTargets runs.
    shared.mComponents = {{"right", right}, {"left", left}};
    // The event type is case-sensitive: "Right_Click" is not taken as right_click, and that target
    // gets the left button instead.
    dispatcher.GetDispatcherTargets(nodes.Node(R"(<mouse_dispatcher>
        <smartcomponent title="right" event_type="right_click"/>
        <smartcomponent title="left" event_type="Right_Click"/></mouse_dispatcher>)"),
                                    shared);
    const juce::ModifierKeys leftButton(juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys rightButton(juce::ModifierKeys::rightButtonModifier);
    // No mouseDown was sent to the mask, yet the target sees a down before the up: the mask hands
    // over a complete click when the button is released. A drag, below, is passed on without a
    // down.
    mask->mouseUp(ButtonEvent(*mask, leftButton));
    EXPECT_EQ(left->calls, (std::vector<std::string>{"down", "up"}));
    EXPECT_TRUE(right->calls.empty());
    mask->mouseDrag(ButtonEvent(*mask, rightButton));
    EXPECT_EQ(right->calls, (std::vector<std::string>{"drag"}));
    // The mask is back in front of the target it handed the drag to.
    EXPECT_GT(parent.getIndexOfChildComponent(mask), parent.getIndexOfChildComponent(right));
    // After the mask is gone nobody receives anything.
    parent.DeleteChild(mask);
    EXPECT_TRUE(dispatcher.GetTargets().empty());
}

}  // namespace
}  // namespace ActionTest
