// The base component: child table and layout, visibility with listener veto,
// event and signal order, text fitting, slots, listener lifetimes and the
// guarded toolkit entry points.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include <unistd.h>

#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "SliderTestSupport.h"
#include "WidgetTestSupport.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"

namespace WidgetTest {

namespace {

class SmartComponentTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureToolkit(); }

    // A parent of the given size with one table child at `bounds`.
    SmartComponent* AddChild(SmartComponent& parent, juce::Rectangle<int> bounds, int mode)
    {
        // The table that AddSmartChild fills owns the child and deletes it, so tests use the
        // returned pointer but never delete it. Bounds and mode are in place before the child
        // enters the table, since later layouts start from them.
        auto* child = new SmartComponent("child");
        child->setBounds(bounds);
        child->SetScaleMode(mode);
        parent.addAndMakeVisible(child);
        parent.AddSmartChild(child);
        return child;
    }
};

// Asked through its drawable part, a component answers the outline of the
// drawable it shows (here the disabled one, inset by its own border offset),
// and a render context given there reaches its other drawables too.
TEST_F(SmartComponentTest, TheDrawablePartAnswersForTheDrawableShown)
{
    SmartComponent comp("btn");
    comp.setSize(40, 20);
    comp.SetAttribute("disable-border-offset", AttributeValue(3.0));
    // Calls through this reference take the road of code that knows only the drawable part.
    const ADrawable& drawable = comp;
    EXPECT_EQ(drawable.GetOutline().rect, juce::Rectangle<float>(0, 0, 40, 20));
    comp.setEnabled(false);
    // The offset of 3 comes off all four sides: 40 - 6 = 34 wide and 20 - 6 = 14 high.
    EXPECT_EQ(drawable.GetOutline().rect, juce::Rectangle<float>(3, 3, 34, 14));
    EXPECT_EQ(drawable.GetInnerOutline().rect, comp.GetCurrentDrawable().GetInnerOutline().rect);

    RootRenderContext context;
    // The context is given while the disabled drawable is shown. After enabling, the other
    // drawable must know it too, without a second call.
    static_cast<ADrawable&>(comp).SetRootContext(&context);
    EXPECT_EQ(comp.GetCurrentDrawable().GetRootContext(), &context) << "the disabled drawable";
    comp.setEnabled(true);
    EXPECT_EQ(comp.GetCurrentDrawable().GetRootContext(), &context);
    // The context is declared after the component and is destroyed first, so the component must
    // let go of it here.
    static_cast<ADrawable&>(comp).SetRootContext(nullptr);
}

TEST_F(SmartComponentTest, ChildrenFollowTheParentByScaleMode)
{
    struct Case
    {
        int mode;
        float uiScale;
        float displayScale;
        juce::Rectangle<int> expected;
    };
    // The child sits at (50, 25, 100, 50) in a 200 x 100 parent that becomes 400 x 200.
    const std::vector<Case> cases{
        {1, 1.0f, 1.0f, {100, 50, 200, 100}},  // proportional
        {0, 1.0f, 1.0f, {50, 25, 100, 50}},    // not managed
        {2, 1.5f, 1.0f, {75, 38, 150, 75}},    // unscaled x 1.5, rounded half up
        {3, 1.0f, 2.0f, {50, 25, 100, 50}},    // trunc((2u + 1) / 2)
    };
    // In mode 2 the y of 25 becomes 37.5 and rounds up to 38, while the height of 50 becomes
    // exactly 75. In mode 3 a y of 25 gives (50 + 1) / 2 = 25.5, cut to 25, so the child stays
    // where it was.
    for (const auto& c : cases)
    {
        RootRenderContext context;
        context.mUIScale = c.uiScale;
        context.mDisplayScale = c.displayScale;
        SmartComponent parent("parent");
        // The scales must be known before the child is added and the parent resized, as the layout
        // reads them from this context. The context is declared before the parent and so outlives
        // it.
        parent.SetRootRenderContext(&context);
        parent.setSize(200, 100);
        SmartComponent* child = AddChild(parent, {50, 25, 100, 50}, c.mode);
        parent.setSize(400, 200);
        EXPECT_EQ(child->getBounds(), c.expected) << "mode " << c.mode;
    }
}

TEST_F(SmartComponentTest, PlaceChildRecordsNewPositionForLaterLayouts)
{
    SmartComponent parent("parent");
    parent.setSize(200, 100);
    SmartComponent* child = AddChild(parent, {0, 0, 10, 10}, 1);
    child->setBounds(20, 10, 40, 20);
    // Makes the moved bounds the new base for layouts. Halving the parent then turns (20, 10, 40,
    // 20) into (10, 5, 20, 10); from the bounds the child was added with it would be (0, 0, 5, 5).
    child->UpdateFromParentBounds();
    parent.setSize(100, 50);
    EXPECT_EQ(child->getBounds(), juce::Rectangle<int>(10, 5, 20, 10));
}

TEST_F(SmartComponentTest, TableOwnsChildrenAndFindsThemByName)
{
    std::vector<std::string> journal;
    // Declared outside the block, so the journal and the listener outlive the components and can
    // still record the deletion.
    RecordingListener listener(journal);
    {
        SmartComponent root("root");
        root.setSize(100, 100);
        auto* a = new SmartComponent("a");
        root.AddSmartChild(a);
        auto* b = new SmartComponent("b");
        a->AddSmartChild(b);
        b->AddListener(&listener);
        // b is a grandchild of root, so only the search with true, which goes down the tree, finds
        // it.
        EXPECT_EQ(root.GetChild("b", false), nullptr);
        EXPECT_EQ(root.GetChild("b", true), b);
        EXPECT_EQ(root.GetLastChildName(), "a");
        EXPECT_EQ(ErrorOf([&] { root.GetRequiredChild("zz", true); }), "[SmartComponent] Mandatory child zz not found");
        // Detaching takes b out of the table that holds it, here the one of a, and hands ownership
        // to the caller.
        std::unique_ptr<SmartComponent> detached = root.DetachChildByName("b", true);
        EXPECT_EQ(detached.get(), b);
        EXPECT_EQ(a->GetChildCount(), 0u);
        // release gives ownership back to a table. Keeping it in the unique_ptr as well would
        // delete b twice.
        a->AddSmartChild(detached.release());
    }
    // The table deleted b, which told its listener first.
    EXPECT_EQ(journal, std::vector<std::string>{"rec:deleted"});
    // The deleted component has also left the listener's own list, so the listener keeps no
    // pointer to it.
    EXPECT_EQ(listener.GetWatchedCount(), 0u);
}

TEST_F(SmartComponentTest, DestroyedListenerLeavesEveryComponent)
{
    // Both components outlive the listener, which goes at the end of the block below.
    SmartComponent a("a"), b("b");
    std::vector<std::string> journal;
    {
        RecordingListener listener(journal);
        a.AddListener(&listener);
        b.AddListener(&listener);
        a.AddListener(&listener);  // held once
        // Counts components, not calls: adding the listener to a twice still leaves two watched
        // components.
        EXPECT_EQ(listener.GetWatchedCount(), 2u);
    }
    EXPECT_FALSE(a.HasListener(nullptr));
    // The listener is gone by now, so this press would run into a dead pointer if its destructor
    // had not taken it off both components.
    a.mouseDown(MouseAt(a, 1, 1));  // nobody left to tell
    EXPECT_TRUE(journal.empty());
}

TEST_F(SmartComponentTest, VetoedVisibilityStillFiresTheSignals)
{
    struct Case
    {
        bool startVisible;
        bool request;
        bool allow;
        bool endVisible;
        std::vector<std::string> signals;
    };
    // A refused hide leaves the component visible and holds back only IsShown; the other signals
    // still report the requested state. IsShown carries 0 in all its cases, also when the
    // component is being shown. Asking a visible component to show again fires no SwitchToVisible,
    // because nothing switched.
    const std::vector<Case> cases{
        {true, false, false, true, {"VisibilityChanged(0)", "IsNotVisible", "SwitchToNotVisible"}},
        {true, false, true, false, {"IsShown(0)", "VisibilityChanged(0)", "IsNotVisible", "SwitchToNotVisible"}},
        {false, true, true, true, {"IsShown(0)", "VisibilityChanged(1)", "IsVisible", "SwitchToVisible"}},
        {true, true, true, true, {"IsShown(0)", "VisibilityChanged(1)", "IsVisible"}},
    };
    for (const auto& c : cases)
    {
        SmartComponent comp("comp");
        // Sets the starting state through the toolkit's own method, which passes by the listeners
        // and signals under test.
        comp.juce::Component::setVisible(c.startVisible);
        std::vector<std::string> journal, listenerJournal;
        RecordingListener refusing(listenerJournal, "a");
        RecordingListener other(listenerJournal, "b");
        // Only the first listener refuses, so one veto is enough to keep the state.
        refusing.allowVisibility = c.allow;
        comp.AddListener(&refusing);
        comp.AddListener(&other);
        for (const char* s : {"IsShown", "VisibilityChanged", "IsVisible", "IsNotVisible", "SwitchToVisible",
                              "SwitchToNotVisible"})
            Watch(comp, s, journal);
        comp.setVisible(c.request);
        EXPECT_EQ(comp.isVisible(), c.endVisible);
        EXPECT_EQ(journal, c.signals) << c.startVisible << c.request << c.allow;
        // Both listeners are asked, even after a refusal.
        EXPECT_EQ(std::count_if(listenerJournal.begin(), listenerJournal.end(),
                                [](const std::string& s) { return s.find("visible?") != std::string::npos; }),
                  2);
    }
}

TEST_F(SmartComponentTest, MouseEventsReachSignalsListenersAndLogInOrder)
{
    struct Case
    {
        bool enabled;
        bool clickOnDown;
        std::vector<std::string> expected;
    };
    // MouseClick carries 1 for the press and 0 for the release. Clicking on mouse down moves
    // "rec:clicked" from the release to the press, where it comes before "rec:down"; the signals
    // keep their order.
    const std::vector<Case> cases{
        {true, false, {"MouseDown(btn)", "MouseDownVoid", "MouseClick(1)", "rec:down", "MouseUpVoid", "MouseClick(0)",
                       "rec:clicked", "rec:up"}},
        {true, true, {"MouseDown(btn)", "MouseDownVoid", "MouseClick(1)", "rec:clicked", "rec:down", "MouseUpVoid",
                      "MouseClick(0)", "rec:up"}},
        // Disabled: the signals and the log only.
        {false, false, {"MouseDown(btn)", "MouseDownVoid", "MouseClick(1)", "MouseUpVoid", "MouseClick(0)"}},
    };
    for (const auto& c : cases)
    {
        // A new capture for each case, so the log checks below cannot be met by lines from the
        // case before.
        LogCapture log;
        SmartComponent comp("btn");
        comp.setSize(20, 20);
        comp.setEnabled(c.enabled);
        comp.SetClickOnMouseDown(c.clickOnDown);
        std::vector<std::string> journal;
        RecordingListener listener(journal);
        comp.AddListener(&listener);
        for (const char* s : {"MouseDown", "MouseDownVoid", "MouseClick", "MouseUpVoid"})
            Watch(comp, s, journal);
        comp.mouseDown(MouseAt(comp, 3, 4));
        comp.mouseUp(MouseAt(comp, 3, 4));
        EXPECT_EQ(journal, c.expected) << c.enabled << c.clickOnDown;
        EXPECT_TRUE(log.Contains("Down Component btn (x:3,y:4)(w:20,h:20) on component btn"));
        EXPECT_TRUE(log.Contains("Up Component btn"));
    }
}

TEST_F(SmartComponentTest, LinkOpensThroughTheViewOnMouseDownBeforeTheListeners)
{
    struct Case
    {
        std::string link;
        bool enabled;
        bool mouseWhenDisabled;
        std::vector<std::string> expected;
    };
    const std::string url = "https://example.invalid/manual";
    // The second case shows that reacting while disabled brings back both the link and the
    // listener calls. In the last case an empty link changes nothing else: the click and the other
    // notifications still arrive.
    const std::vector<Case> cases{
        {url, true, false, {"link:" + url, "rec:clicked", "rec:down", "rec:up"}},
        {url, false, true, {"link:" + url, "rec:clicked", "rec:down", "rec:up"}},
        // A disabled component opens nothing; neither does one without a link.
        {url, false, false, {}},
        {"", true, false, {"rec:clicked", "rec:down", "rec:up"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.link + (c.enabled ? " enabled" : " disabled") + (c.mouseWhenDisabled ? " reacting" : ""));
        std::vector<std::string> journal;
        // The opener is shared by all views and refers to this round's journal, so it has to be
        // taken out before the journal goes.
        ViewComp::SetLinkOpener([&](const std::string& link) { journal.push_back("link:" + link); });
        RecordingListener listener(journal);
        {
            // The linked component sits two levels below the view.
            ViewComp view("view");
            view.setSize(100, 100);
            auto* panel = new SmartComponent("panel");
            panel->setBounds(0, 0, 50, 50);
            view.addAndMakeVisible(panel);
            auto* linked = new SmartComponent("linked");
            linked->setBounds(0, 0, 20, 20);
            panel->addAndMakeVisible(linked);
            linked->SetUrl(c.link);
            linked->setEnabled(c.enabled);
            linked->SetReactToMouseWhenDisabled(c.mouseWhenDisabled);
            // The click belongs to the press here, so the journal shows the link opening ahead of
            // the click as well as of "rec:down".
            linked->SetClickOnMouseDown(true);
            linked->AddListener(&listener);
            linked->mouseDown(MouseAt(*linked, 2, 2));
            linked->mouseUp(MouseAt(*linked, 2, 2));
            EXPECT_EQ(journal, c.expected);
            linked->RemoveListener(&listener);
        }
        // Puts back the state without an opener; otherwise a later link would write into a journal
        // that no longer exists.
        ViewComp::SetLinkOpener(nullptr);
    }
}

TEST_F(SmartComponentTest, ReturnKeyClicksAndOtherKeysAskTheListeners)
{
    SmartComponent comp("btn");
    comp.setSize(10, 10);
    std::vector<std::string> journal;
    RecordingListener listener(journal);
    // The listener will claim the Escape key, and keyPressed hands that answer on to the toolkit.
    listener.escapeAnswer = true;
    comp.AddListener(&listener);
    EXPECT_TRUE(comp.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    // One key press runs the whole sequence of press, click and release before keyPressed returns.
    EXPECT_EQ(journal, (std::vector<std::string>{"rec:down", "rec:clicked", "rec:up"}));
    // The pressed state must not stay on after the release, or the component would go on looking
    // held down.
    EXPECT_FALSE(comp.IsPressedByKey());

    journal.clear();
    // With key clicks off, Return is treated like Escape: the listener is asked and its answer is
    // returned. The letter 'a' is refused without a question, so it leaves no entry in the
    // journal.
    comp.SetReturnKeyClicks(false);
    EXPECT_FALSE(comp.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_TRUE(comp.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(comp.keyPressed(juce::KeyPress('a')));
    EXPECT_EQ(journal, (std::vector<std::string>{"rec:return", "rec:escape"}));
}

// Notes whether its component looks hovered at each press notification.
class HoverProbe : public ISmartComponentListener
{
public:
    // The name passed to the base class tells this listener apart; the state itself is read later,
    // at each notification.
    HoverProbe() : ISmartComponentListener("hover probe") {}
    void onSmartComponentMouseDown(SmartComponent* c, const juce::MouseEvent&) override { Note("down", c); }
    void onSmartComponentClicked(SmartComponent* c, const juce::MouseEvent&) override { Note("clicked", c); }
    void onSmartComponentMouseUp(SmartComponent* c, const juce::MouseEvent&) override { Note("up", c); }
    std::vector<std::string> seen;

private:
    void Note(const char* what, SmartComponent* c)
    {
        seen.push_back(std::string(what) + (c->IsHovered() ? ":hovered" : ":plain"));
    }
};

TEST_F(SmartComponentTest, AKeyClickShowsTheHoverLookFromThePressToTheRelease)
{
    // The Return key and the slot press first, then take the hover look until
    // the release; the pointer is elsewhere.
    const std::vector<std::pair<std::string, std::function<void(SmartComponent&)>>> roads{
        {"Return key", [](SmartComponent& c) { EXPECT_TRUE(c.keyPressed(juce::KeyPress(juce::KeyPress::returnKey))); }},
        {"SimulateMouseClick", [](SmartComponent& c) { c.Invoke<void()>("SimulateMouseClick"); }},
    };
    // Both roads must give the same sequence, so they share one check; the trace names the one
    // that failed.
    for (const auto& [name, press] : roads)
    {
        SCOPED_TRACE(name);
        SmartComponent comp("btn");
        comp.setSize(10, 10);
        HoverProbe probe;
        comp.AddListener(&probe);
        press(comp);
        // The press is told before the hover look is taken, which is why "down" is still plain.
        // The look is dropped after the release has been told, so "up" still sees it.
        EXPECT_EQ(probe.seen, (std::vector<std::string>{"down:plain", "clicked:hovered", "up:hovered"}));
        EXPECT_FALSE(comp.IsHovered());
        comp.RemoveListener(&probe);
    }
}

// A listener whose mouse-down notification fails.
class ThrowingListener : public ISmartComponentListener
{
public:
    void onSmartComponentMouseDown(SmartComponent*, const juce::MouseEvent&) override
    {
        throw std::runtime_error("listener broke");
    }
};

TEST_F(SmartComponentTest, ToolkitEntryPointsLogWhatIsThrownAndCarryOn)
{
    LogCapture log;
    SmartComponent comp("btn");
    comp.setSize(10, 10);
    ThrowingListener listener;
    comp.AddListener(&listener);
    // An exception that left mouseDown would go into the toolkit's event code, so it is caught at
    // the entry point and written to the log.
    EXPECT_NO_THROW(comp.mouseDown(MouseAt(comp, 1, 1)));
    EXPECT_TRUE(log.Contains("mouseDown failed : listener broke"));
    // The next event is handled normally.
    std::vector<std::string> journal;
    RecordingListener recorder(journal);
    comp.AddListener(&recorder);
    EXPECT_NO_THROW(comp.mouseUp(MouseAt(comp, 1, 1)));
    // The recorder joined after the failed press, so it has no "rec:down". The click still arrives
    // on release, although the press was broken off by the exception.
    EXPECT_EQ(journal, (std::vector<std::string>{"rec:clicked", "rec:up"}));
}

TEST_F(SmartComponentTest, FitHeightToTextUsesTheMarginAndUpdatesTheParentsTable)
{
    SmartComponent parent("parent");
    parent.setSize(200, 200);
    SmartComponent* child = AddChild(parent, {0, 0, 120, 10}, 1);
    // The margin counts twice, above and below the text: 13 + 2 x 4 = 21.
    child->SetTextMargin(4);
    child->GetTextDrawable().SetScaledFontSize(12.3f);
    // An empty text is as high as the font: 12.3 rounds up to 13, plus twice the margin.
    child->FitHeightToText("", 0);
    EXPECT_EQ(child->getHeight(), 21);
    // The parent lays the child out with the fitted height from now on.
    parent.setSize(200, 200);
    EXPECT_EQ(child->getHeight(), 21);
    // The second argument is added to the fitted height: 13 + 8 + 5 = 26.
    child->FitHeightToText("", 5);
    EXPECT_EQ(child->getHeight(), 26);
}

TEST_F(SmartComponentTest, SetTextFitsMultiLineTextsOnly)
{
    SmartComponent parent("parent");
    parent.setSize(200, 200);
    SmartComponent* child = AddChild(parent, {0, 0, 120, 10}, 1);
    // This switch alone does nothing. The height follows the text only when the layout mode is
    // multi-line too, which the test sets further down.
    child->SetFitHeightToText(true);
    child->SetText("one line");
    EXPECT_EQ(child->getHeight(), 10);  // not multi-line: untouched
    child->GetTextDrawable().SetLayoutMode(1);
    child->SetText("one");
    // The height of a line depends on the font, so the test compares two heights and expects no
    // fixed number.
    const int oneLine = child->getHeight();
    child->SetText("one\ntwo");
    EXPECT_GT(child->getHeight(), oneLine);
    // The same text again changes nothing and fires nothing.
    std::vector<std::string> journal;
    // Connected only after the text was set, so an entry could come only from setting it again.
    Watch(*child, "TextChanged", journal);
    child->SetText("one\ntwo");
    EXPECT_TRUE(journal.empty());
}

// Any class's table can declare a named image of its component: the
// component's image text under that name, set through the table.
TEST_F(SmartComponentTest, AnyTableDeclaresNamedImagesOfItsComponent)
{
    // The map belongs to no component; its entries are used by hand below, with the component
    // passed to getter and setter.
    AttributeDescriptionMap table("mine");
    table.AddImageAttribute<SmartComponent>("knob-image");
    const AttributeDescription& entry = table.descriptions.at("knob-image");
    EXPECT_EQ(entry.type, AttributeType::String);
    EXPECT_EQ(entry.flags, AttributeDescription::NamedImage);
    SmartComponent c("c");
    // An image that was never set reads as an empty text and is no error.
    EXPECT_EQ(static_cast<std::string>(entry.getter(c)), "");
    SliderTest::TempImages images;
    const std::string path = images.Write("knob.png", juce::Colours::red);
    entry.setter(c, AttributeValue(path));
    // The path is read back in two ways, which shows that the setter stores it in the component
    // under the attribute's name and not in the table.
    EXPECT_EQ(c.GetImagePath("knob-image"), path);
    EXPECT_EQ(static_cast<std::string>(entry.getter(c)), path);
    // The component's own three are declared the same way.
    for (const char* name : {"bg-image", "bg-image-hover", "disable-bg-image"})
        EXPECT_EQ(c.GetAttributeDescriptions().descriptions.at(name).flags, AttributeDescription::NamedImage) << name;
}

TEST_F(SmartComponentTest, SlotNamesBecomeAttributeNames)
{
    // A run of capitals counts as one word, but its last capital starts the next word when a small
    // letter follows: "URLText" splits into "url" and "text", while "ABC" stays whole. A digit
    // does not split, so "Fx1Color" becomes "fx1-color". An empty name stays empty.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"BgColor", "bg-color"},   {"TextDisableColor", "text-disable-color"}, {"URLText", "url-text"},
        {"ABC", "abc"},            {"Fx1Color", "fx1-color"},                  {"", ""}};
    for (const auto& [slot, attribute] : cases)
        EXPECT_EQ(SmartComponent::SlotNameToAttributeName(slot), attribute) << slot;
}

TEST_F(SmartComponentTest, AttributeSlotsSetColoursAndKeepAlphaInTheRgbVariant)
{
    SmartComponent comp("comp");
    ASSERT_TRUE(comp.Invoke<void(const std::string&)>("SetBgColor", std::string("ff102030")));
    EXPECT_EQ(comp.GetBackground().GetColour().getARGB(), 0xff102030u);
    // Gives the colour an alpha of 80 first, so that the RGB variant has something to keep: with
    // 102030 the result is 80102030.
    comp.Invoke<void(const std::string&)>("SetBgColor", std::string("80000000"));
    ASSERT_TRUE(comp.Invoke<void(const std::string&)>("SetBgColorRGB", std::string("102030")));
    EXPECT_EQ(comp.GetBackground().GetColour().getARGB(), 0x80102030u);
    ASSERT_TRUE(comp.Invoke<void(int)>("SetAlpha", 128));
    // The slot takes 0 to 255 and the toolkit keeps a fraction: 128 / 255 is about 0.50196. The
    // tolerance allows for the toolkit's own rounding.
    EXPECT_NEAR(comp.getAlpha(), 0.50196f, 1e-4);
    ASSERT_TRUE(comp.Invoke<void(const std::string&)>("SetTitle", std::string("renamed")));
    // The title has to reach both the toolkit's name and the component's own, as the two are read
    // through different methods.
    EXPECT_EQ(comp.getName(), "renamed");
    EXPECT_EQ(comp.GetName(), "renamed");
}

TEST_F(SmartComponentTest, UnknownAttributeSlotsAreRefusedAndLogged)
{
    LogCapture log;
    SmartComponent comp("comp");
    SignalSlotEntry entry;
    EXPECT_FALSE(comp.GetSlot("SetNoSuchThing", entry));
    // The message shows the derived attribute name, so the slot name was converted first and then
    // looked up.
    EXPECT_TRUE(log.Contains("Slot SetNoSuchThing: attribute 'no-such-thing' not found in component 'comp'"));
    // "Set" leaves no attribute name behind the prefix, and "setBgColor" lacks the prefix, since
    // case counts.
    EXPECT_FALSE(comp.GetSlot("Set", entry));
    EXPECT_FALSE(comp.GetSlot("setBgColor", entry));
}

TEST_F(SmartComponentTest, AttributeSlotWithUnconvertibleValueKeepsTheAttribute)
{
    LogCapture log;
    SmartComponent comp("comp");
    // Gives x a value other than 0, so that a failed conversion that wrote 0 would be noticed.
    comp.setBounds(5, 6, 10, 10);
    // "x" is an integer; a text that is not a number cannot become one.
    EXPECT_NO_THROW(
        comp.Invoke<void(const std::string&, const std::string&)>("SetAttributeStr", std::string("x"), std::string("abc")));
    EXPECT_EQ(comp.getX(), 5);
    EXPECT_TRUE(log.Contains("Slot SetAttributeStr: attribute 'x' of component comp not set"));
    // The same attribute accepts a real integer, so the refusal above was about the value and not
    // about the name.
    comp.Invoke<void(const std::string&, int)>("SetAttributeInt", std::string("x"), 7);
    EXPECT_EQ(comp.getX(), 7);
}

TEST_F(SmartComponentTest, TransparentWhiteUnsetsTheHoverColour)
{
    SmartComponent comp("comp");
    // A background colour of its own makes the fallback visible: without a hover colour the
    // attribute answers this red.
    comp.SetBackgroundColour(juce::Colours::red);
    comp.SetAttribute("hover-color", AttributeValue(juce::Colours::blue));
    EXPECT_EQ(comp.GetAttribute("hover-color").ToColour(), juce::Colours::blue);
    EXPECT_TRUE(comp.IsRepaintingOnMouseActivity());
    // White with alpha 0 stands for "no hover colour". The getter falls back to the background,
    // and as the hover look is gone the component stops repainting when the mouse moves over it.
    comp.SetAttribute("hover-color", AttributeValue(juce::Colour(0x00FFFFFFu)));
    EXPECT_EQ(comp.GetAttribute("hover-color").ToColour(), juce::Colours::red);
    EXPECT_FALSE(comp.IsRepaintingOnMouseActivity());
}

TEST_F(SmartComponentTest, MemberAttributesRepaintOnlyWhenTheirValueChanges)
{
    // Each value has to differ from the attribute's starting value, or the first call would change
    // nothing and the count would stay at 0.
    const std::vector<std::pair<const char*, AttributeValue>> cases{
        {"bg-image-margin-x", AttributeValue(2.0)},
        {"bg-image-margin-y", AttributeValue(3.0)},
        {"bg-image-corners", AttributeValue(true)},
        {"disable-color", AttributeValue(juce::Colour(0xFF102030u))},
        {"react-to-mouse-when-disabled", AttributeValue(true)},
        {"tooltip", AttributeValue("a tip")},
        {"tooltip-delay-ms", AttributeValue(500)},
        {"check-bounds", AttributeValue(false)},
        {"alpha-hit-test-threshold", AttributeValue(0.5)},
        {"padding-for-fit-to-text", AttributeValue(4)},
    };
    for (const auto& [name, value] : cases)
    {
        SCOPED_TRACE(name);
        SmartComponent comp("comp");
        comp.setSize(10, 10);
        // The toolkit drops repaints of a component that is invisible or has no area, so both the
        // size and the visibility are needed for the counter to see anything.
        comp.juce::Component::setVisible(true);
        int repaints = 0;
        // The component takes ownership of the counter, which is told of repaints in place of a
        // cached image.
        comp.setCachedComponentImage(new RepaintCounter(repaints));
        // Installing the counter causes a repaint itself, so the count starts again from 0 here.
        repaints = 0;
        comp.SetAttribute(name, value);
        EXPECT_TRUE(comp.GetAttribute(name) == value);
        EXPECT_EQ(repaints, 1);
        // The value is already stored, so the count stays at 1.
        comp.SetAttribute(name, value);
        EXPECT_EQ(repaints, 1);
    }
}

TEST_F(SmartComponentTest, VisibilitySlots)
{
    SmartComponent comp("comp");
    // Starts from a known visible state, since the first two calls only flip whatever state they
    // find.
    comp.juce::Component::setVisible(true);
    comp.Invoke<void()>("OpenOrCloseVoid");
    EXPECT_FALSE(comp.isVisible());
    comp.Invoke<void()>("OpenOrCloseVoid");
    EXPECT_TRUE(comp.isVisible());
    comp.Invoke<void(int)>("OpenOrClose", 0);
    EXPECT_FALSE(comp.isVisible());
    // The two slots read their argument in opposite ways: 0 hides through "OpenOrClose" and shows
    // through "CloseOrOpen".
    comp.Invoke<void(int)>("CloseOrOpen", 0);
    EXPECT_TRUE(comp.isVisible());
    comp.Invoke<void(int)>("SetDisabled", 1);
    EXPECT_FALSE(comp.isEnabled());
}

// The background slots bind through the image manager: "SetBackgroundImage"
// reports a missing file as a warning, the state images bind the hover look
// only over a bound background, and an empty path removes the images.
TEST_F(SmartComponentTest, BackgroundImageSlotsBindKeepAndRemoveTheImages)
{
    // The process number in the name keeps test processes that run side by side out of each
    // other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("qv_bgslots_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        // The inner block destroys the stream at its end, which writes out and closes the file
        // before the image is looked up by name.
        juce::Image image(juce::Image::ARGB, 4, 3, true);
        image.clear(image.getBounds(), juce::Colours::red);
        juce::FileOutputStream out(juce::File((folder / "bg_slot.png").string()));
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    }
    // From here on a bare file name such as "bg_slot.png" is found in this folder.
    Korvane::Resources::GetInstance().AddNewResourcesPath(folder.string() + "/");
    LogCapture log({"description"});
    // Warnings must pass the category's level, or the check for "File not found" would see
    // nothing.
    CLog::GetInstance().SetCategoryLevel("description", kLogWarning);
    using Text = void(const std::string&);
    SmartComponent comp("comp");

    ASSERT_TRUE(comp.Invoke<Text>("SetBackgroundImage", std::string("bg_slot.png")));
    EXPECT_EQ(comp.GetImage("bg-image").getPixelAt(1, 1), juce::Colours::red);
    EXPECT_FALSE(comp.HasImage("bg-image-hover"));
    // Kept as the resolved path, to compare the later bindings with.
    const std::string bound = comp.GetImagePath("bg-image");
    comp.Invoke<Text>("SetBackgroundImage", std::string("bg_slot_missing.png"));
    EXPECT_EQ(comp.GetImagePath("bg-image"), bound) << "a missing file leaves the binding";
    EXPECT_TRUE(log.Contains("File not found")) << "missing background images are warned about";
    comp.Invoke<Text>("SetBackgroundImage", std::string());
    EXPECT_FALSE(comp.HasImage("bg-image"));

    // This slot binds the hover image by itself, even though no background is bound at this point.
    comp.Invoke<Text>("SetBackgroundImageHover", std::string("bg_slot.png"));
    EXPECT_TRUE(comp.HasImage("bg-image-hover"));
    EXPECT_FALSE(comp.HasImage("bg-image"));

    // Removes the warning about the missing file from above, which would otherwise break the check
    // that the state images stay quiet.
    log.lines.clear();
    ASSERT_TRUE(comp.Invoke<Text>("SetBackgroundAndHoverImages", std::string("bg_slot.png")));
    EXPECT_EQ(comp.GetImagePath("bg-image"), bound);
    // The folder holds no separate hover picture, and the hover look ends up with the same file as
    // the background.
    EXPECT_EQ(comp.GetImagePath("bg-image-hover"), bound);
    comp.Invoke<Text>("SetBackgroundAndHoverImages", std::string());
    EXPECT_FALSE(comp.HasImage("bg-image"));
    EXPECT_FALSE(comp.HasImage("bg-image-hover"));
    comp.Invoke<Text>("SetBackgroundAndHoverImages", std::string("bg_slot_missing.png"));
    EXPECT_FALSE(comp.HasImage("bg-image"));
    EXPECT_FALSE(comp.HasImage("bg-image-hover"));
    EXPECT_FALSE(log.Contains("File not found")) << "the state images look files up quietly";
    // The direct call tells through its result what the slot does not log: false when the
    // background file is missing, true when it was bound.
    EXPECT_FALSE(comp.SetStateImages("bg_slot_missing.png"));
    EXPECT_TRUE(comp.SetStateImages("bg_slot.png"));

    std::filesystem::remove_all(folder);
}

// The selected state goes to the listeners first, then down the visible
// children of the table that the component holds, and only then out of the
// component's own "IsSelected" signal.
TEST_F(SmartComponentTest, SelectionReachesListenersThenVisibleChildrenThenTheSignal)
{
    SmartComponent parent("parent");
    parent.setSize(200, 100);
    SmartComponent* shown = AddChild(parent, {0, 0, 50, 50}, 1);
    shown->setName("shown");
    SmartComponent* hidden = AddChild(parent, {50, 0, 50, 50}, 1);
    hidden->setName("hidden");
    // Hidden through the toolkit, so the table still holds this child and only its visibility
    // keeps the selection away.
    hidden->juce::Component::setVisible(false);
    SmartComponent* grandchild = AddChild(*shown, {0, 0, 10, 10}, 1);
    grandchild->setName("grandchild");
    // In the table but held by another component: not this one's to pass on.
    SmartComponent* moved = AddChild(parent, {100, 0, 50, 50}, 1);
    moved->setName("moved");
    SmartComponent holder("holder");
    // The toolkit moves the child to its new holder, while the parent's table goes on owning it.
    // The holder is destroyed first and does not delete it, so it is deleted once, by the table.
    holder.addAndMakeVisible(moved);

    std::vector<std::string> journal;
    RecordingListener listener(journal);
    // One listener on all five components gives a single journal, which shows the order across
    // components. An entry from the hidden or the moved child would break the comparison.
    for (SmartComponent* c : {&parent, shown, hidden, grandchild, moved})
        c->AddListener(&listener);
    Watch(parent, "IsSelected", journal);
    // Watching the parent's signal creates it on the parent alone; the child has none yet.
    EXPECT_FALSE(shown->HasBuiltInSignal("IsSelected"));

    for (const bool state : {true, false})
    {
        SCOPED_TRACE(state);
        journal.clear();
        parent.SetSelected(state);
        const std::string word = state ? " selected" : " deselected";
        // The walk goes depth first: the grandchild follows its own parent, and the signal comes
        // last, when all reached components have their new state.
        EXPECT_EQ(journal, (std::vector<std::string>{"rec:parent" + word, "rec:shown" + word,
                                                     "rec:grandchild" + word,
                                                     std::string("IsSelected(") + (state ? "1" : "0") + ")"}));
        EXPECT_EQ(parent.GetSelectedState(), state);
        EXPECT_EQ(grandchild->GetSelectedState(), state);
        // Passing the state on is tied to visibility at that moment, so the hidden child keeps its
        // old state in both rounds.
        EXPECT_FALSE(hidden->GetSelectedState());
        EXPECT_FALSE(moved->GetSelectedState());
    }
    // Only a connection creates the signal; setting the state does not.
    EXPECT_FALSE(shown->HasBuiltInSignal("IsSelected"));
}

// A widget that binds the slot name "SetText" through its registrar too.
class Registrar : public IRegisterSignalSlotListener
{
public:
    bool RegisterSignalImpl(SmartComponent*, const std::string&) override { return false; }
    bool RegisterSlotImpl(SmartComponent* c, const std::string& name) override
    {
        // Notes each name that gets here, accepted or not, so a test can see which lookups the
        // component did not settle itself.
        asked.push_back(name);
        if (name != "Custom")
            return false;
        // Registers the slot on the asking component, while the call count stays in this object.
        c->RegisterSlot<void()>(name, std::function<void()>([this] { ++calls; }));
        return true;
    }
    std::vector<std::string> asked;
    int calls = 0;
};

TEST_F(SmartComponentTest, ThePopupPositionTakesTwoPlainIntegers)
{
    struct Case
    {
        const char* text;
        bool accepted;
    };
    // A sign is allowed, also a plus. A fraction, a unit, a leading blank, a sign without digits
    // and a number too large for an int are refused, so no text is accepted in part.
    for (const Case c : {Case{"12,40", true}, Case{"-3,+7", true}, Case{"4.2,1", false}, Case{"12px,3", false},
                         Case{" 4,5", false}, Case{"+,2", false}, Case{"99999999999,1", false}})
    {
        SmartComponent component("popup owner");
        const std::string error = ErrorOf([&] { component.SetPopupPosition(c.text, "owner"); });
        // The message has to appear exactly when the text is refused, so one comparison covers
        // both outcomes.
        EXPECT_EQ(error.find("must be integers for component owner") != std::string::npos, !c.accepted) << c.text;
        if (c.accepted)
        {
            EXPECT_NE(component.GetPopupPosition().x, INT_MAX) << c.text;
        }
    }
}

TEST_F(SmartComponentTest, FixedSlotsWinOverTheRegistrar)
{
    SmartComponent comp("comp");
    Registrar registrar;
    comp.SetSignalSlotRegistrar(&registrar);
    comp.Invoke<void(const std::string&)>("SetText", std::string("hello"));
    EXPECT_EQ(comp.GetText(), "hello");
    EXPECT_TRUE(comp.Invoke<void()>("Custom"));
    EXPECT_EQ(registrar.calls, 1);
    // "SetText" is missing from the list: a built-in slot is found first and the registrar is not
    // asked about it.
    EXPECT_EQ(registrar.asked, std::vector<std::string>{"Custom"});
}

}  // namespace

}  // namespace WidgetTest

namespace WidgetTest {

TEST(MenuRunner, AnInstalledRunnerAnswersBothWaysAndTheToolkitComesBack)
{
    EnsureToolkit();
    juce::PopupMenu menu;
    menu.addItem(1, "One");
    menu.addItem(2, "Two");
    // Filled by the runner on each call, so it also shows how often the runner was used.
    std::vector<int> seenItems;
    {
        // Takes the place of the toolkit's menu until the end of the block. It reads the items it
        // is given and answers 2, as if the second one had been chosen.
        ScopedMenuRunner runner([&](const juce::PopupMenu& m, const juce::PopupMenu::Options&) {
            for (juce::PopupMenu::MenuItemIterator it(m); it.next();)
                seenItems.push_back(it.getItem().itemID);
            return 2;
        });
        EXPECT_EQ(RunPopupMenu(menu), 2);
        int asyncResult = -1;
        ShowPopupMenuAsync(menu, {}, [&](int r) { asyncResult = r; });
        // The answer is already there although no message loop has run, so an installed runner
        // calls back before ShowPopupMenuAsync returns.
        EXPECT_EQ(asyncResult, 2);
    }
    // Two rounds of 1 and 2: one from the blocking call and one from the asynchronous call.
    EXPECT_EQ(seenItems, (std::vector<int>{1, 2, 1, 2}));
    // Without a runner the toolkit shows the menu; dismissed, it answers 0.
    int result = -1;
    ShowPopupMenuAsync(menu, {}, [&](int r) { result = r; });
    juce::PopupMenu::dismissAllActiveMenus();
    // Here the toolkit delivers the answer through its message queue, so the loop has to run for a
    // moment before the callback can set the result.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(result, 0);
}

}  // namespace WidgetTest
