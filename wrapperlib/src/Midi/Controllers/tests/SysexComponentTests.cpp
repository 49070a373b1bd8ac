// The screen-tree node: the 66 ms display throttle on a driven clock,
// visibility and its signals, the slots, and event dispatch.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SysexTestSupport.h"
#include "basictools/CException.h"

using namespace Korvane::WrapperLib;
using namespace Korvane::WrapperLib::Testing;

namespace {

// root (plain, never built) -> parent -> child, all built but the root.
struct Tree
{
    // Adding through the parent's returned pointer puts the child one level deeper than the
    // parent. childDisplays belongs to the parent alone: with false it keeps a Display(true) to
    // itself instead of passing it to the child.
    Tree(bool childDisplays = true)
    {
        parent = static_cast<CountingComponent*>(
            root.AddChild(std::make_unique<CountingComponent>("parent", childDisplays)));
        child = static_cast<CountingComponent*>(parent->AddChild(std::make_unique<CountingComponent>("child")));
        child->MarkBuilt();
        parent->MarkBuilt();
    }
    // The clock jumps in one step and the due timers run from the root afterwards, so a timer that
    // falls due inside the jump is served at its end. Advancing the clock alone would send
    // nothing.
    void Tick(int64_t ms)
    {
        clock.AdvanceMs(ms);
        root.RunDueTimersRecursive();
    }
    // Declared ahead of root, so it exists before the first node is made and is destroyed after
    // the last one.
    DrivenClock clock;
    SysexComponent root{"Tastrel mk3"};
    // Neither pointer owns its node: AddChild took over both, and they live as long as root does.
    CountingComponent* parent = nullptr;
    CountingComponent* child = nullptr;
};

// On the steady clock the node's own toolkit timer ends the window: the
// request folded into it is served on the message thread, and the one-shot
// timer 0 is stopped afterwards.
TEST(SysexComponentThrottle, TheToolkitsTimerServesTheFoldedRequest)
{
    // Makes this thread JUCE's message thread before a timer is started; the toolkit's timer
    // callbacks are delivered through it.
    juce::MessageManager::getInstance();
    SysexComponent root{"Tastrel mk3"};
    auto* node = static_cast<CountingComponent*>(root.AddChild(std::make_unique<CountingComponent>("node")));
    node->MarkBuilt();
    // The first request goes out at once and opens the window; the second falls inside it and
    // waits, which leaves the count at 1 with the timer running.
    node->Display(false);
    node->Display(false);
    EXPECT_EQ(node->outputs, 1);
    EXPECT_TRUE(node->isTimerRunning(SysexComponent::kRefreshTimer));
    // Real time passes here, so the wait has a deadline: a timer that never fires fails the test
    // after ten seconds instead of hanging it. The loop pumps messages in 5 ms slices and normally
    // ends as soon as the second output arrives.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (node->outputs < 2 && std::chrono::steady_clock::now() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    EXPECT_EQ(node->outputs, 2);
    // The lower-case call asks the toolkit's timer and the capitalised one is the node's own
    // query; both have to report the one-shot as ended.
    EXPECT_FALSE(node->isTimerRunning(SysexComponent::kRefreshTimer));
    EXPECT_FALSE(node->IsTimerRunning(SysexComponent::kRefreshTimer));
}

TEST(SysexComponentThrottle, TenRequestsInTenMsGiveOneOutputAtOnceAndOneAtTheEndOfTheWindow)
{
    Tree t;
    // The requests fall at 0, 1, ... 9 ms. The one at 0 is served directly, the other nine fold
    // into one pending refresh, and the clock stands at 10 ms when the loop ends.
    for (int i = 0; i < 10; ++i) {
        t.parent->Display(false);
        t.Tick(1);
    }
    EXPECT_EQ(t.parent->outputs, 1);
    EXPECT_TRUE(t.parent->IsRefreshPending());
    t.Tick(54);  // 64 ms after the first request
    EXPECT_EQ(t.parent->outputs, 1);
    // 10 + 54 + 2 brings the clock to exactly 66 ms, counted from the first request and not from
    // the last one, so the folded requests must come out now.
    t.Tick(2);
    EXPECT_EQ(t.parent->outputs, 2);
    EXPECT_FALSE(t.parent->IsTimerRunning(SysexComponent::kRefreshTimer));
    // A long quiet spell shows that serving the folded request did not arm the timer again.
    t.Tick(500);
    EXPECT_EQ(t.parent->outputs, 2);
    // the next request opens a new window and is served at once
    t.parent->Display(false);
    EXPECT_EQ(t.parent->outputs, 3);
    EXPECT_EQ(t.child->outputs, 0) << "Display(false) asks the node alone";
}

TEST(SysexComponentThrottle, HidingDropsThePendingOutput)
{
    Tree t;
    t.parent->Display(false);
    t.parent->Display(false);
    ASSERT_TRUE(t.parent->IsRefreshPending());
    // A non-zero argument hides the node. That stops the timer as well, so the 200 ms that follow
    // are well past the window and still bring no second output.
    CallSlot<void(int)>(*t.parent, "HideComponent", 1);
    EXPECT_FALSE(t.parent->IsTimerRunning(SysexComponent::kRefreshTimer));
    t.Tick(200);
    EXPECT_EQ(t.parent->outputs, 1);
}

TEST(SysexComponentThrottle, UnbuiltOrHiddenNodesSendNothingButStillAskTheirChildren)
{
    struct Case
    {
        const char* what;
        bool built;
        bool visible;
    };
    // Each row switches off just one of the two conditions, so a node that checked only the other
    // one would send here and fail.
    for (const Case& c : {Case{"unbuilt", false, true}, Case{"hidden", true, false}}) {
        SCOPED_TRACE(c.what);
        DrivenClock clock;
        SysexComponent root("root");
        auto* node = static_cast<CountingComponent*>(root.AddChild(std::make_unique<CountingComponent>("node")));
        // a child of a hidden node is not visible, one of an unbuilt node is
        auto* kid = static_cast<CountingComponent*>(node->AddChild(std::make_unique<CountingComponent>("kid")));
        // The kid is built in both rows, which leaves visibility as the only thing that can hold
        // back its output.
        kid->MarkBuilt();
        if (c.built)
            node->MarkBuilt();
        node->SetVisibleFlag(c.visible);
        node->Display(true);
        EXPECT_EQ(node->outputs, 0);
        EXPECT_FALSE(node->IsTimerRunning(SysexComponent::kRefreshTimer));
        // The request reaches the kid either way. Under the unbuilt node it sends once; under the
        // hidden node it counts as invisible itself and stays at 0.
        EXPECT_EQ(kid->outputs, c.visible ? 1 : 0);
    }
}

TEST(SysexComponentThrottle, ANodeThatDoesNotDisplayChildrenKeepsDisplayToItself)
{
    Tree t(false);
    t.parent->Display(true);
    EXPECT_EQ(t.parent->outputs, 1);
    EXPECT_EQ(t.child->outputs, 0);
    // the plain root passes Display on without an output of its own
    Tree u;
    u.root.Display(true);
    EXPECT_EQ(u.parent->outputs, 1);
    EXPECT_EQ(u.child->outputs, 1);
}

TEST(SysexComponentThrottle, OnRequestModeSendsOnlyWhenAskedAndStartsNoTimer)
{
    Tree t;
    t.parent->SetRefreshOnRequestOnly(true);
    t.parent->Display(true);
    EXPECT_EQ(t.parent->outputs, 0);
    EXPECT_EQ(t.child->outputs, 0) << "without a request the children are not asked either";
    // One request pays for one output: the first Display uses it up and the second finds none, so
    // parent and child both end at 1.
    t.parent->SetUpdateRequested(true);
    t.parent->Display(true);
    t.parent->Display(true);
    EXPECT_EQ(t.parent->outputs, 1);
    EXPECT_FALSE(t.parent->IsTimerRunning(SysexComponent::kRefreshTimer));
    EXPECT_EQ(t.child->outputs, 1);
}

TEST(SysexComponentVisibility, SignalsFollowTheShownStateOfTheSubtree)
{
    Tree t;
    SignalRecorder rec;
    for (SysexComponent* c : {static_cast<SysexComponent*>(t.parent), static_cast<SysexComponent*>(t.child)}) {
        // Signals without an argument are recorded as the label alone, those with an int as label,
        // colon and value, as in "parent visibility:0".
        rec.Listen(*c, "Shown", "Void", c->GetName() + " shown");
        rec.Listen(*c, "Hidden", "Void", c->GetName() + " hidden");
        rec.Listen(*c, "VisibilityChanged", "Int", c->GetName() + " visibility");
    }
    CallSlot<void(int)>(*t.parent, "ShowComponent", 5);  // already visible
    CallSlot<void(int)>(*t.parent, "HideComponent", 0);  // 0 means show
    EXPECT_TRUE(rec.events.empty());

    // The order is part of the check: a node reports the new value first, then Hidden, and only
    // then is its child told, whose own flag never changed.
    CallSlot<void(int)>(*t.parent, "HideComponent", 1);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"parent visibility:0", "parent hidden", "child visibility:0",
                                                     "child hidden"}));
    rec.events.clear();
    // the child's own flag changes under a hidden parent without a signal
    CallSlot<void(int)>(*t.child, "HideComponent", 1);
    CallSlot<void(int)>(*t.child, "ShowComponent", 1);
    EXPECT_TRUE(rec.events.empty());
    // The flag is the node's own setting, while IsVisible also depends on the parent, so the two
    // may differ.
    EXPECT_TRUE(t.child->GetVisibleFlag());
    EXPECT_FALSE(t.child->IsVisible());
}

TEST(SysexComponentVisibility, AThrowingReceiverIsContainedAndTheChangeGoesOn)
{
    Tree t;
    struct Thrower : Korvane::JuceKorvaneLib::DeclarativeUI::Slots
    {
        Thrower()
        {
            // One throwing slot for each signature, since Hidden carries no argument and
            // VisibilityChanged carries an int.
            RegisterSlot<void()>("Boom", [] { throw std::runtime_error("receiver failed"); });
            RegisterSlot<void(int)>("BoomInt", [](int) { throw std::runtime_error("receiver failed"); });
        }
    } thrower;
    Korvane::JuceKorvaneLib::DeclarativeUI::SignalConnector(t.parent, &thrower).Connect("Hidden", "Boom");
    Korvane::JuceKorvaneLib::DeclarativeUI::SignalConnector(t.parent, &thrower).Connect("VisibilityChanged",
                                                                                     "BoomInt");
    SignalRecorder rec;
    rec.Listen(*t.child, "Hidden", "Void", "child hidden");
    ControllersLog log;
    EXPECT_NO_THROW(CallSlot<void(int)>(*t.parent, "HideComponent", 1));
    EXPECT_EQ(rec.events, std::vector<std::string>{"child hidden"});
    EXPECT_FALSE(t.parent->GetVisibleFlag());
    // Two entries mean that the exceptions were caught one by one: the failure in
    // VisibilityChanged did not keep Hidden from being sent, nor the child from being told.
    EXPECT_EQ(log.Count("receiver failed"), 2);
}

TEST(SysexComponentSlots, ColourSlots)
{
    struct Case
    {
        const char* slot;
        // Null selects the slot that takes no argument, whereas an empty text is passed on as a
        // real argument and clears the colour.
        const char* argument;
        bool hasColour;
        uint32_t colour;
        int outputs;  // after the one of the first SetColor
    };
    const Case cases[] = {
        {"SetColor", "#ff00ff00", true, 0xFF00FF00u, 1},
        {"SetColor", "red", true, 0xFFFF0000u, 1},
        {"SetColor", "", false, 0u, 0},
        {"SetColor", "not a colour", true, 0xFF123456u, 0},  // thrown, the node keeps its colour
        {"ResetColor", nullptr, false, 0u, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.slot) + " " + (c.argument ? c.argument : ""));
        Tree t;
        // Starting from a known colour tells a kept colour from a cleared or replaced one.
        CallSlot<void(const std::string&)>(*t.parent, "SetColor", std::string("0xff123456"));
        // Lets the window opened by this first colour run out. Otherwise the output of the row
        // under test would be folded and the difference counted below would be 0.
        t.Tick(100);
        const int before = t.parent->outputs;
        if (std::string(c.argument ? c.argument : "") == "not a colour") {
            try {
                CallSlot<void(const std::string&)>(*t.parent, c.slot, std::string(c.argument));
                ADD_FAILURE() << "a text that is no colour must throw";
            } catch (const Korvane::CException& e) {
                // rfind with position 0 matches only at the start, so the message may go on after
                // this prefix.
                EXPECT_EQ(std::string(e.what()).rfind("Attribute color malformed not a colour", 0), 0u) << e.what();
            }
        } else if (c.argument) {
            EXPECT_NO_THROW(CallSlot<void(const std::string&)>(*t.parent, c.slot, std::string(c.argument)));
        } else {
            CallSlot<void()>(*t.parent, c.slot);
        }
        EXPECT_EQ(t.parent->HasColour(), c.hasColour);
        if (c.hasColour) {
            EXPECT_EQ(t.parent->GetColour(), c.colour);
        }
        EXPECT_EQ(t.parent->outputs - before, c.outputs);
    }
}

TEST(SysexComponentSlots, SetTextStoresAndDisplays)
{
    Tree t;
    CallSlot<void(const std::string&)>(*t.parent, "SetText", std::string("Pads"));
    EXPECT_EQ(t.parent->GetText(), "Pads");
    EXPECT_EQ(t.parent->outputs, 1);
    // The text belongs to the parent alone, yet the child is sent too: the slot displays the
    // subtree and not just its node.
    EXPECT_EQ(t.child->outputs, 1);
}

TEST(SysexComponentEvents, DispatchGoesDepthFirstToTheFirstVisibleBuiltTaker)
{
    Tree t;
    auto* sibling =
        static_cast<CountingComponent*>(t.root.AddChild(std::make_unique<CountingComponent>("sibling")));
    sibling->MarkBuilt();
    // Both nodes would take the push, so only the order of the walk decides which one gets it.
    t.child->takes = SysexEvent::kEncoderPush;
    sibling->takes = SysexEvent::kEncoderPush;

    EXPECT_TRUE(t.root.DispatchEvent(SysexEvent::EncoderPush(true)));
    // The parent is offered the event before its child and declines it; seen records what was
    // offered, not what was taken.
    EXPECT_EQ(t.parent->seen, std::vector<int32_t>{SysexEvent::kEncoderPush});
    EXPECT_EQ(t.child->seen.size(), 1u);
    EXPECT_TRUE(sibling->seen.empty()) << "the child took it first";

    // No node takes this one, so it visits the whole tree and the call returns false. It raises
    // the parent and the child to 2 seen events and the sibling to 1.
    EXPECT_FALSE(t.root.DispatchEvent(SysexEvent::BackButton(true)));
    EXPECT_EQ(sibling->seen.size(), 1u);

    // a hidden subtree never sees events
    t.parent->SetVisibleFlag(false);
    EXPECT_TRUE(t.root.DispatchEvent(SysexEvent::EncoderPush(false)));
    EXPECT_EQ(t.parent->seen.size(), 2u);
    // Still 2 from the earlier events: hiding the parent shut out the child too, and the push went
    // on to the sibling.
    EXPECT_EQ(t.child->seen.size(), 2u);
    EXPECT_EQ(sibling->seen.size(), 2u);
}

TEST(SysexComponentMessages, MessagesTravelUpAndAreDroppedAtAPlainRoot)
{
    struct Sink : SysexComponent
    {
        Sink() : SysexComponent("sink") {}
        // Overriding this at the top ends the climb: the leaf and mid nodes keep the inherited
        // method, which hands the bytes to the parent.
        void SendMessage(const Message& bytes) override { received.push_back(bytes); }
        std::vector<Message> received;
    } sink;
    auto* mid = sink.AddChild(std::make_unique<SysexComponent>("mid"));
    auto* leaf = mid->AddChild(std::make_unique<SysexComponent>("leaf"));
    leaf->SendMessage({0x01, 0x02});
    EXPECT_EQ(sink.received, (std::vector<SysexComponent::Message>{{0x01, 0x02}}));
    SysexComponent lone("lone");
    EXPECT_NO_THROW(lone.SendMessage({0x03}));
}

}  // namespace
