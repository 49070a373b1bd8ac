// The panels over the editor built from GUI descriptions through the real UI
// builder: the overlay, the keys, the focus hand-over, the placement and the
// window's close button; the painted fixtures are left under
// artefacts/widgets/.
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

#include "BuilderTestSupport.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/DeclarativeUI/IAccessibilityLayers.h"
#include "jucekorvanelib/DeclarativeUI/TooltipManager.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/panels/ATopLevelComponent.h"
#include "jucekorvanelib/widgets/panels/StatusBars.h"
#include "testsupport/Artefacts.h"

namespace BuilderTest {
namespace {

// Tests here open a panel with OpenComponent and check the resulting tree. A test that needs real
// keyboard focus first calls ShowRoot; TearDown takes the root off the desktop again, also when
// the test returned early through a failed ASSERT or a skip.
class TopLevelTest : public BuilderFixture
{
protected:
    // The windows' close glyph comes from the product's icon font.
    void SetUp() override
    {
        BuilderFixture::SetUp();
        // SetUp runs before each test, so the path is added again each time. The slash is appended
        // here, so the macro names the directory without one.
        Korvane::Resources::GetInstance().AddNewResourcesPath(std::string(QV_TEST_RESOURCES_DIR) + "/");
    }
    // Null when the name belongs to a component of another type, because the cast fails quietly;
    // check the result before using it where the element's type is part of what is tested.
    ATopLevelComponent* Top(const std::string& name) { return dynamic_cast<ATopLevelComponent*>(Comp(name)); }
    // The root on the desktop, so that components can take the focus.
    void ShowRoot()
    {
        // The order matters: a component can take the keyboard focus only while it is showing in a
        // desktop window, so the root gets its window first, then becomes visible, and then comes
        // to the front asking for the focus.
        root->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        root->setVisible(true);
        root->toFront(true);
    }
    void TearDown() override
    {
        // The root may be null here, when a test failed before it had built anything, and it is on
        // the desktop only in tests that called ShowRoot.
        if (root != nullptr && root->isOnDesktop())
            root->removeFromDesktop();
        BuilderFixture::TearDown();
    }
};

// A layer whose focus order starts with `first`.
struct OneLayer : IAccessibilityLayer
{
    bool HandleKey(SmartComponent*, const juce::KeyPress&) override { return false; }
    // Answers for the front end of the order alone; asked for the last component it returns null.
    SmartComponent* GetFocusOrderEnd(bool isFirst) const override { return isFirst ? first : nullptr; }
    // Not owned. The test points it at a component of the built tree, which has to outlive the use
    // of the layer.
    SmartComponent* first = nullptr;
};

// The popup measures 200 x 100 and its parent 1000 x 600 in these tests, the numbers behind the
// expected positions. The %s marks where Popup puts further attributes of the toplevel element; it
// is no printf format.
const char* const kPopup = R"(<rootnode><components>
    <smartcomponent title="under" x="0" y="0" w="1000" h="600"/>
    <smartcomponent title="opener" x="10" y="10" w="50" h="20"/>
    <toplevel title="pop" x="0" y="0" w="200" h="100" darkening-parent="1" %s/>
  </components></rootnode>)";

std::string Popup(const std::string& extra)
{
    std::string text = kPopup;
    // Replaces the two characters of the placeholder. Without a %s in the text, find would give
    // npos and replace would throw std::out_of_range, so the placeholder has to stay in kPopup.
    text.replace(text.find("%s"), 2, extra);
    return text;
}

}  // namespace

TEST_F(TopLevelTest, APlainParentFailsAtChildrenLoading)
{
    juce::Component plain;
    ATopLevelComponent top("Lost", ATopLevelComponent::kCenterOnOpening);
    // The parent does not own the panel. The panel is declared after it and so is destroyed first,
    // which takes it out of the parent while that still exists.
    plain.addChildComponent(top);
    // The parent's type is checked in this step, not in the constructor or when the panel is
    // added, so both of those run outside the lambda that catches the error.
    const std::string error = ErrorOf([&] { top.UpdateAfterChildrenLoading(); });
    EXPECT_NE(error.find("The parent component of toplevel Lost should be a smartcomponent"), std::string::npos)
        << error;
}

TEST_F(TopLevelTest, OpeningLaysTheDarkenedPanelOverTheParentAndCentres)
{
    ASSERT_TRUE(Build(Popup(""))) << Error();
    // getComponentAt finds nothing in an invisible component, so the root has to be visible for
    // the hit checks below.
    root->setVisible(true);
    ATopLevelComponent* pop = Top("pop");
    ASSERT_NE(pop, nullptr);
    pop->OpenComponent();
    SmartComponent& panel = pop->GetTransparentPanel();
    // The panel becomes a child of the popup's parent, not of the popup; that is how it can cover
    // the whole parent while the popup stays small.
    EXPECT_EQ(panel.getParentComponent(), root.get());
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.getBounds(), root->getLocalBounds());
    // Black with alpha 0x80, 128 of 255, so the parent shows through at about half its brightness.
    EXPECT_EQ(panel.GetBackground().GetColour(), juce::Colour(0x80000000));
    // Centred in the parent: (1000 - 200) / 2 = 400 and (600 - 100) / 2 = 250.
    EXPECT_EQ(pop->getPosition(), juce::Point<int>(400, 250));
    // The panel catches what lies outside the popup; the popup lies over it.
    EXPECT_EQ(root->getComponentAt(20, 20), &panel);
    // The point lies inside the popup, which covers x 400 to 600 and y 250 to 350. The darkened
    // panel covers it too, so this checks the stacking order.
    EXPECT_EQ(root->getComponentAt(500, 300), pop);
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*root, "widgets/toplevel_open.png");
    pop->CloseComponent();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(pop->isVisible());
}

TEST_F(TopLevelTest, WithoutOverlayClicksOutsideReachTheComponentsUnderneath)
{
    ASSERT_TRUE(Build(Popup(R"(disable-transparent-overlay="1")"))) << Error();
    root->setVisible(true);
    ATopLevelComponent* pop = Top("pop");
    pop->OpenComponent();
    SmartComponent& panel = pop->GetTransparentPanel();
    // With the overlay disabled the panel object still exists but is not put into the tree, so it
    // can catch no clicks.
    EXPECT_EQ(panel.getParentComponent(), nullptr);
    // Still sized and coloured, and the popup is placed.
    EXPECT_EQ(panel.getBounds().getWidth(), 1000);
    EXPECT_EQ(panel.GetBackground().GetColour(), juce::Colour(0x80000000));
    EXPECT_EQ(pop->getPosition(), juce::Point<int>(400, 250));
    // The point lies in both "under" and "opener" (x 10 to 60, y 10 to 30). The opener comes later
    // in the description and lies on top, so it is the one found.
    EXPECT_EQ(root->getComponentAt(20, 20), Comp("opener"));
}

TEST_F(TopLevelTest, EscapeClosesOnlyWithoutModifiers)
{
    struct Case
    {
        const char* extra;
        juce::ModifierKeys mods;
        bool handled, stillOpen;
    };
    // Row by row: plain Escape closes; with Shift the key is neither used nor closes anything;
    // with capture-all-keys the same key is swallowed but the popup stays open; without either
    // attribute Escape passes through. Handled and closed are therefore separate results.
    const Case cases[] = {
        {R"(close-on-escape="1")", {}, true, false},
        {R"(close-on-escape="1")", juce::ModifierKeys::shiftModifier, false, true},
        {R"(close-on-escape="1" capture-all-keys="1")", juce::ModifierKeys::shiftModifier, true, true},
        {"", {}, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.extra) + " mods " + std::to_string(c.mods.getRawFlags()));
        // Each case needs a tree of its own, since the attributes are read while building and an
        // earlier case may have closed its popup.
        NewBuilder();
        ASSERT_TRUE(Build(Popup(c.extra))) << Error();
        ATopLevelComponent* pop = Top("pop");
        pop->OpenComponent();
        // The key goes straight to the popup's handler, so this test needs neither a desktop
        // window nor the keyboard focus.
        EXPECT_EQ(pop->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey, c.mods, 0)), c.handled);
        EXPECT_EQ(pop->isVisible(), c.stillOpen);
    }
}

TEST_F(TopLevelTest, ClosingGivesTheFocusBackToTheOpener)
{
    ASSERT_TRUE(Build(Popup(""))) << Error();
    ShowRoot();
    SmartComponent* opener = Comp("opener");
    // Has to come before the grab: a component that does not want the focus does not keep it when
    // grabKeyboardFocus is called.
    opener->setWantsKeyboardFocus(true);
    opener->grabKeyboardFocus();
    // Whether a window gets the focus is up to the display, so the test is skipped where it cannot
    // be had. The argument false leaves out child components: the opener itself must hold the
    // focus.
    if (!opener->hasKeyboardFocus(false))
        GTEST_SKIP() << "the display gives no keyboard focus to test windows";
    ATopLevelComponent* pop = Top("pop");
    pop->OpenComponent();
    // Opening notes who held the focus before the popup takes it; the grab above must therefore
    // come before OpenComponent.
    EXPECT_EQ(pop->GetPreviousFocusOwner(), opener);
    EXPECT_TRUE(pop->hasKeyboardFocus(false));
    pop->CloseComponent();
    EXPECT_TRUE(opener->hasKeyboardFocus(false));
    // The note is cleared by closing, so a later opening starts without an old owner.
    EXPECT_EQ(pop->GetPreviousFocusOwner(), nullptr);
}

TEST_F(TopLevelTest, AnOpenerDeletedMeanwhileLeavesTheFocusToTheLayersFirstComponent)
{
    ASSERT_TRUE(Build(Popup(""))) << Error();
    ShowRoot();
    SmartComponent* opener = Comp("opener");
    opener->setWantsKeyboardFocus(true);
    opener->grabKeyboardFocus();
    if (!opener->hasKeyboardFocus(false))
        GTEST_SKIP() << "the display gives no keyboard focus to test windows";
    ATopLevelComponent* pop = Top("pop");
    SmartComponent* under = Comp("under");
    under->setWantsKeyboardFocus(true);
    OneLayer layer;
    layer.first = under;
    // Set before closing, because the layer is what CloseComponent falls back on when the noted
    // opener is gone: it asks for the first end of the focus order, which is "under" here.
    pop->SetAccessibilityLayer(&layer);
    pop->OpenComponent();
    ASSERT_EQ(pop->GetPreviousFocusOwner(), opener);
    // Destroys the opener while the popup is open. The noted owner must turn null by itself,
    // otherwise closing would give the focus to a deleted component.
    root->DeleteChild(opener);
    EXPECT_EQ(pop->GetPreviousFocusOwner(), nullptr);
    pop->CloseComponent();
    EXPECT_TRUE(under->hasKeyboardFocus(false));
    // The layer lives on this test's stack, while the popup lives on until the fixture is torn
    // down, so the pointer is taken back before the layer goes.
    pop->SetAccessibilityLayer(nullptr);
}

TEST_F(TopLevelTest, ACentredPanelLargerThanItsParentGetsNegativeCoordinates)
{
    ASSERT_TRUE(Build(R"(<rootnode><components>
        <toplevel title="big" x="0" y="0" w="200" h="100"/></components></rootnode>)"))
        << Error();
    // The size is changed before opening because opening works out the position: (1000 - 1200) / 2
    // = -100 and (600 - 700) / 2 = -50. The result is not clamped to the parent, so the panel
    // sticks out equally on opposite sides.
    Top("big")->setSize(1200, 700);
    Top("big")->OpenComponent();
    EXPECT_EQ(Top("big")->getPosition(), juce::Point<int>(-100, -50));
}

// Opening places the panel next to its reference even where it no longer
// fits in the parent; a reference name that names no reference component is
// logged and leaves the panel where it is.
TEST_F(TopLevelTest, TheReferencePlacesThePanelAtOpeningEvenPastTheParentsEdge)
{
    ASSERT_TRUE(Build(R"(<rootnode><components>
        <smartcomponent title="anchor" x="750" y="450" w="50" h="20"/>
        <smartcomponent title="other" x="100" y="300" w="50" h="20"/>
        <toplevel title="pop" x="0" y="0" w="50" h="150" rf-container-ref="anchor"/></components></rootnode>)"))
        << Error();
    root->setVisible(true);
    ATopLevelComponent* pop = Top("pop");
    ASSERT_NE(pop, nullptr);
    pop->OpenComponent();
    // The panel stands on top of its reference with the left edges aligned: x = 750, and y = 450 -
    // 150 = 300, the anchor's top less the panel's height.
    EXPECT_EQ(pop->getPosition(), juce::Point<int>(750, 300));
    // Closed and opened again because the place is worked out at opening, so moving the anchor or
    // resizing the panel shows its effect at the next OpenComponent.
    pop->CloseComponent();
    // The reference moves and the panel grows past the right edge.
    Comp("anchor")->setTopLeftPosition(500, 300);
    pop->setSize(600, 150);
    pop->OpenComponent();
    // Above the moved anchor again: y = 300 - 150 = 150. The panel now runs from x 500 to 1100,
    // past the parent's width of 1000, and is not pushed back.
    EXPECT_EQ(pop->getPosition(), juce::Point<int>(500, 150));

    WidgetTest::LogCapture log({"[ATopLevelComponent]"});
    // Invoke gives true although the slot refuses the reference, so its result says nothing about
    // the placement; the log entry and the unchanged position do.
    EXPECT_TRUE(pop->Invoke<void(const std::string&)>("SetReferencePosition", std::string("other")));
    EXPECT_TRUE(log.Contains("Can not set the reference position: ")) << "other is no container";
    EXPECT_EQ(pop->getPosition(), juce::Point<int>(500, 150));
    pop->CloseComponent();
}

TEST_F(TopLevelTest, TheWindowsCloseButtonStandsSevenPixelsOutAndCloses)
{
    ASSERT_TRUE(Build(R"(<rootnode><components>
        <smartcomponent title="under" x="0" y="0" w="1000" h="600" bg-color="ff202020"/>
        <window title="win" window-title="Effects" x="0" y="0" w="300" h="200" text-fontsize="14"
                title-bg-color="ff3a3a48" title-text-color="ffe0e0e0" title-separator-color="ff808080">
          <label title="win_text" x="20" y="60" w="200" h="20" text="Window content" text-color="ffffffff"/>
        </window></components></rootnode>)"))
        << Error();
    auto* win = dynamic_cast<AWindow*>(Comp("win"));
    ASSERT_NE(win, nullptr);
    Button* close = win->GetCloseButton();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->GetComponentName(), "win_Close");
    // The 40 x 40 button sticks out by seven pixels at the top and at the right: x = 300 + 7 - 40
    // = 267 and y = -7. It is still a child of the window.
    EXPECT_EQ(close->getBounds(), juce::Rectangle<int>(267, -7, 40, 40));
    EXPECT_EQ(close->getParentComponent(), win);
    EXPECT_EQ(close->GetText(), "\xEE\xA4\x85");
    // The title bar takes 26 of the window's 200 pixels of height, stored as a share of the
    // height. The pixel checks below rely on it: rows 0 to 25 are title, row 26 is the separator.
    EXPECT_FLOAT_EQ(win->GetTitleRatio(), 26.0f / 200.0f);
    win->OpenComponent();
    EXPECT_EQ(win->getPosition(), juce::Point<int>(350, 200));
    Korvane::TestSupport::PaintAndSave(*root, "widgets/window_open.png");
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*win, "widgets/window.png");
    // The title bar and the separator line under it.
    EXPECT_EQ(image.getPixelAt(150, 5), juce::Colour(0xff3a3a48));
    EXPECT_EQ(image.getPixelAt(150, 26), juce::Colour(0xff808080));
    // Calls the window's click handler with its own close button instead of sending a mouse event,
    // so the test covers how the window reacts, not the button's mouse handling.
    win->onSmartComponentClicked(close);
    EXPECT_FALSE(win->isVisible());
}

}  // namespace BuilderTest

// ---------------------------------------------------------------- bars

namespace BuilderTest {
namespace {

// The bars here run without a desktop window: a test sets a value, then reads the bar's state or
// paints it into an image.
class BarTest : public BuilderFixture
{
protected:
    template <class T>
    T* As(const std::string& name)
    {
        auto* c = dynamic_cast<T*>(Comp(name));
        // EXPECT rather than ASSERT, since ASSERT can only be used in functions that return void.
        // A wrong type is reported here, yet the null still reaches the caller.
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
};

}  // namespace

TEST_F(BarTest, TheProgressBarShowsRoundedPercentagesAndTheStatus)
{
    ASSERT_TRUE(Build(R"(<rootnode><components>
        <progressbar title="bar" x="10" y="10" w="200" h="20" bg-color="ff202020" text-color="ff40a0ff"/>
        <progressbar title="loading" x="10" y="40" w="200" h="20" concatenate-percent-and-status="1"/>
      </components></rootnode>)"))
        << Error();
    auto* bar = As<ProgressBar>("bar");
    struct Case
    {
        double value;
        const char* text;
    };
    // 0.125 is 12.5 percent and rounds up to 13. Both ends of the range count as inside it; 1.2
    // and -0.1 lie outside and give no text, though the bar keeps running.
    const Case cases[] = {{0.5, "50%"}, {0.125, "13%"}, {0.0, "0%"}, {1.0, "100%"}, {1.2, ""}, {-0.1, ""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        bar->SetProgress(c.value, true);
        EXPECT_EQ(bar->GetText(), c.text);
        EXPECT_TRUE(bar->IsRunning());
    }
    // Out of range the bar sweeps: the span moves with the time.
    EXPECT_NE(ProgressBar::Span(1.2, 200.0f, 500'000'000), ProgressBar::Span(1.2, 200.0f, 900'000'000));
    // Inside the range the span starts at 0 and ends at value times width, 0.25 * 200 = 50,
    // whatever the time.
    EXPECT_EQ(ProgressBar::Span(0.25, 200.0f, 0), std::make_pair(0.0f, 50.0f));

    auto* loading = As<ProgressBar>("loading");
    loading->Refresh(0.25, true, "Loading");
    EXPECT_EQ(loading->GetText(), "Loading: 25%");

    // The loop left the bar at -0.1, where it sweeps and its picture depends on the time. A value
    // of 0.5 gives a steady fill of 100 of the 200 pixels, which the pixel checks need.
    bar->SetProgress(0.5, true);
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*bar, "widgets/progressbar_half.png");
    EXPECT_EQ(image.getPixelAt(20, 3), juce::Colour(0xff40a0ff));
    EXPECT_EQ(image.getPixelAt(180, 3), juce::Colour(0xff202020));
    // "50%" sits across the end of the fill, which has the text's colour: its
    // part over the fill shows in the background's colour, the rest in the
    // text's colour.
    const auto countNear = [&](juce::Rectangle<int> area, juce::Colour colour) {
        // Counts the pixels whose red, green and blue differences to the colour add up to less
        // than 40, so that glyph edges that are slightly blended still count.
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (const juce::Colour p = image.getPixelAt(x, y);
                    std::abs(p.getRed() - colour.getRed()) + std::abs(p.getGreen() - colour.getGreen()) +
                        std::abs(p.getBlue() - colour.getBlue()) < 40)
                    ++n;
        return n;
    };
    // The last 20 pixels of the fill must hold some pixels in the background's colour, and the
    // first 20 after it some in the text's colour. The third check guards the method: far left of
    // the text the fill has no background pixels, so the first count can only come from the
    // glyphs.
    EXPECT_GT(countNear({80, 2, 20, 16}, juce::Colour(0xff202020)), 4);
    EXPECT_GT(countNear({100, 2, 20, 16}, juce::Colour(0xff40a0ff)), 4);
    EXPECT_EQ(countNear({0, 0, 60, 20}, juce::Colour(0xff202020)), 0);
    bar->Stop();
    EXPECT_FALSE(bar->IsRunning());
}

TEST_F(BarTest, TheCircularBarDrawsAQuarterArcFromTwelveToThree)
{
    ASSERT_TRUE(Build(R"(<rootnode><components>
        <circularstatusbar title="ring" x="0" y="0" w="100" h="100" radius="40" thickness="8"
                           bg-color="ff101010" text-color="ffffc000"/>
      </components></rootnode>)"))
        << Error();
    auto* ring = As<CircularStatusBar>("ring");
    // A quarter of the full turn, 90 degrees clockwise from twelve o'clock.
    ring->SetProgress(0.25, true);
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*ring, "widgets/circularstatusbar_quarter.png");
    const juce::Colour arc(0xffffc000), background(0xff101010);
    // On the ring: 1:30 lies inside the quarter, 6 and 9 o'clock do not.
    EXPECT_EQ(image.getPixelAt(50 + 28, 50 - 28), arc);
    // The centre is (50, 50) and the radius 40. This point and the next lie two pixels inside the
    // ends of the arc, so the blended edge at twelve and three o'clock is not hit. The offset of
    // 28 used for the diagonals is 40 * sin 45°, rounded down.
    EXPECT_EQ(image.getPixelAt(52, 10), arc);
    EXPECT_EQ(image.getPixelAt(90, 48), arc);
    EXPECT_EQ(image.getPixelAt(50, 90), background);
    EXPECT_EQ(image.getPixelAt(10, 50), background);
    EXPECT_EQ(image.getPixelAt(50 - 28, 50 - 28), background);
}

// A bar bound to a parameter joins the parameter tooltips and takes the
// tooltip name its element gives; a bar without one stays out.
TEST_F(BarTest, AParameterBoundBarJoinsTheParameterTooltips)
{
    // Added before the build, because the elements refer to the parameter by its name.
    builder->AddParam(7, "Progress", {}, 0.0f);
    ASSERT_TRUE(Build(R"(<rootnode><sharedcomponents><messagemanager/></sharedcomponents><components>
        <statusbar title="status" x="0" y="0" w="120" h="16" param="Progress" param-tooltip-name="Load"/>
        <progressbar title="bar" x="0" y="20" w="120" h="16" param="Progress" param-tooltip-name="Load"/>
        <circularstatusbar title="ring" x="0" y="40" w="60" h="60" radius="20" thickness="4" param="Progress"
          param-tooltip-name="Load"/>
        <progressbar title="plain" x="0" y="110" w="120" h="16"/>
      </components></rootnode>)"))
        << Error();
    const auto* tips = builder->GetParamTooltipManager();
    ASSERT_NE(tips, nullptr);
    for (const char* name : {"status", "bar", "ring"}) {
        SCOPED_TRACE(name);
        // IViewControlled is a separate base beside the component class, so this casts across the
        // object. It gives null for a bar that was built without a parameter.
        auto* view = dynamic_cast<IViewControlled*>(Comp(name));
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(tips->IsRegistered(Comp(name)));
        EXPECT_EQ(view->mTooltipName, "Load");
    }
    EXPECT_FALSE(tips->IsRegistered(Comp("plain")));
}

// A bar bound to parameters takes "time-to-hide" and "close-on-hide" from
// its element; a predefined style that names them changes nothing.
TEST_F(BarTest, TheHidingAttributesAreTheElementsOwn)
{
    builder->AddParam(7, "Progress", {}, 0.0f);
    // The ring has no radius or thickness of its own and leaves them to the style, while the two
    // hiding attributes in the same style must have no effect.
    ASSERT_TRUE(Build(R"(<rootnode><predefined-styles>
        <predefined-style title="bars" time-to-hide="5" close-on-hide="1" radius="20" thickness="4"/>
      </predefined-styles><components>
        <statusbar title="status" x="0" y="0" w="120" h="16" param="Progress" predefined-style="bars"/>
        <progressbar title="bar" x="0" y="20" w="120" h="16" param="Progress" predefined-style="bars"/>
        <circularstatusbar title="ring" x="0" y="40" w="60" h="60" param="Progress" predefined-style="bars"/>
        <progressbar title="own" x="0" y="110" w="120" h="16" param="Progress" predefined-style="bars"
          time-to-hide="250" close-on-hide="1"/>
      </components></rootnode>)"))
        << Error();
    // StatusBarControlled is a template, and its instances share no base that has GetTimeToHide,
    // so each bound type is tried in turn.
    const auto timeToHide = [this](const char* name) {
        juce::Component* c = Comp(name);
        if (auto* status = dynamic_cast<StatusBarControlled<StatusBar>*>(c))
            return status->GetTimeToHide();
        if (auto* bar = dynamic_cast<StatusBarControlled<ProgressBar>*>(c))
            return bar->GetTimeToHide();
        if (auto* ring = dynamic_cast<StatusBarControlled<CircularStatusBar>*>(c))
            return ring->GetTimeToHide();
        // No case expects -1, so a component that is not one of the bound types fails the
        // comparison.
        return -1;
    };
    struct Case
    {
        const char* name;
        int timeToHide;
        bool closeOnHide;
    };
    // The first three keep the defaults of the classes, 1000 and false, rather than the style's 5
    // and 1. "own" writes both attributes itself and gets them.
    const Case cases[] = {{"status", 1000, false}, {"bar", 1000, false}, {"ring", 1000, false}, {"own", 250, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* bar = As<IStatusBar>(c.name);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->IsCloseOnHide(), c.closeOnHide);
        EXPECT_EQ(timeToHide(c.name), c.timeToHide);
    }
}

TEST_F(BarTest, TheStatusBarIsTheToolkitBarOverTheProgress)
{
    ASSERT_TRUE(Build(R"(<rootnode><components>
        <statusbar title="status" x="0" y="0" w="120" h="16" text-color="ff30c030"/>
      </components></rootnode>)"))
        << Error();
    auto* status = As<StatusBar>("status");
    // Building the element starts nothing: the toolkit bar is created by the first start, and its
    // existence is what IsRunning reports.
    EXPECT_FALSE(status->IsRunning());
    status->Refresh(0.4, false, "Installing");
    ASSERT_NE(status->GetProgressBar(), nullptr);
    // The widget measures 120 x 16; the toolkit bar leaves one pixel free at the top, the bottom
    // and the right.
    EXPECT_EQ(status->GetProgressBar()->getBounds(), juce::Rectangle<int>(0, 1, 119, 14));
    EXPECT_EQ(status->GetShownText(), "Installing");
    EXPECT_EQ(status->GetProgressBar()->findColour(juce::ProgressBar::foregroundColourId), juce::Colour(0xff30c030));
    status->Stop();
    // Stop destroys the toolkit bar, so a pointer from GetProgressBar must not be kept across it.
    EXPECT_EQ(status->GetProgressBar(), nullptr);
}

// The toolkit bar repaints on a timer of its own while it is visible: it is
// visible only while the widget and the components it lies in are, and
// comes back with the progress when they are shown again.
TEST_F(BarTest, TheStatusBarHidesTheToolkitBarWhileItCannotBeSeen)
{
    ASSERT_TRUE(Build(R"(<rootnode><components>
        <label title="popup" x="0" y="0" w="200" h="40">
          <statusbar title="status" x="0" y="0" w="120" h="16"/>
        </label>
      </components></rootnode>)"))
        << Error();
    auto* popup = Comp("popup");
    auto* status = As<StatusBar>("status");
    ASSERT_NE(popup, nullptr);
    // The toolkit bar is shown only if every component above it is visible, so the topmost one has
    // to be made visible as well, not just the popup.
    juce::Component* top = popup;
    while (top->getParentComponent() != nullptr)
        top = top->getParentComponent();
    top->setVisible(true);
    status->SetProgress(0.0, true);
    ASSERT_NE(status->GetProgressBar(), nullptr);
    EXPECT_TRUE(status->IsBarShown());

    popup->setVisible(false);
    EXPECT_FALSE(status->IsBarShown()) << "a closed popup keeps no bar visible";
    // Hidden is not stopped: the toolkit bar still exists, which is why the display can come back
    // without a new start.
    EXPECT_TRUE(status->IsRunning());
    // A start behind the closed popup must not make the toolkit bar visible, but its value has to
    // be kept for the time when the popup is shown again.
    status->SetProgress(0.3, false);
    EXPECT_FALSE(status->IsBarShown()) << "a progress behind a closed popup";
    popup->setVisible(true);
    ASSERT_TRUE(status->IsBarShown());
    EXPECT_DOUBLE_EQ(status->GetShownValue(), 0.3);

    // The same rule for the widget itself, where before one of its parents was hidden.
    status->setVisible(false);
    EXPECT_FALSE(status->IsBarShown());
    status->setVisible(true);
    EXPECT_TRUE(status->IsBarShown());
    status->Stop();
    // Here the widget is still visible; the answer is false because there is no toolkit bar left.
    EXPECT_FALSE(status->IsBarShown());
}

}  // namespace BuilderTest

// ---------------------------------------------------------------- OpenGL base

namespace BuilderTest {

// Without a GL context the texture is installed as the context's arrival
// installs it; a repaint then adds to its invalid record, and a frame painted
// where the frame buffer cannot be drawn (off the OpenGL thread: a snapshot)
// shows the component as it paints itself.
TEST(OpenGLRenderedTest, ARepaintIsRecordedAndScaledToEnclosingDevicePixels)
{
    WidgetTest::EnsureToolkit();
    SmartComponent parent("parent");
    parent.setSize(100, 100);
    parent.setVisible(true);
    // The test never deletes this object; it is handed to the parent below, both as a toolkit
    // child and as a smart child.
    auto* gl = new OpenGLRenderedSmartComponent("gl");
    gl->setBounds(10, 10, 60, 40);
    gl->SetBackgroundColour(juce::Colours::red);
    parent.addAndMakeVisible(gl);
    parent.AddSmartChild(gl);
    EXPECT_TRUE(gl->IsOpenGLRendered());
    // Rendering is asked for only once there is a texture; the component being of the OpenGL kind
    // is not enough.
    EXPECT_FALSE(gl->NeedsOpenGLRender());

    gl->OpenGLContextCreated();
    auto* texture = gl->GetCachedTexture();
    ASSERT_NE(texture, nullptr);
    // Installing repaints the whole component.
    EXPECT_EQ(texture->GetInvalidRegion().getBounds(), juce::Rectangle<int>(0, 0, 60, 40));
    // Records the whole component, so the small repaint that follows must leave the bounds of the
    // record as they are.
    texture->invalidateAll();
    gl->repaint(juce::Rectangle<int>(2, 2, 10, 10));
    // The repaint lies inside the whole area already recorded.
    EXPECT_EQ(texture->GetInvalidRegion().getBounds(), juce::Rectangle<int>(0, 0, 60, 40));

    struct Case
    {
        juce::Rectangle<int> area;
        float scale;
        juce::Rectangle<int> pixels;
    };
    // Edges are scaled and then rounded outwards, so no touched pixel is lost. In the second row 2
    // and 12 become 3 and 18, a width of 15; in the third 1 and 11 become 1.5 and 16.5, which
    // widen to 1 and 17, a width of 16.
    const Case cases[] = {
        {{0, 0, 10, 10}, 1.5f, {0, 0, 15, 15}},
        {{2, 2, 10, 10}, 1.5f, {3, 3, 15, 15}},
        {{1, 1, 10, 10}, 1.5f, {1, 1, 16, 16}},  // 1.5 .. 16.5
        {{3, 0, 10, 10}, 1.0f, {3, 0, 10, 10}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.area.toString().toStdString() + " at " + std::to_string(c.scale));
        const juce::RectangleList<int> pixels =
            OpenGLRenderedSmartComponent::CachedTexture::ToDevicePixels(juce::RectangleList<int>(c.area), c.scale);
        ASSERT_EQ(pixels.getNumRectangles(), 1);
        EXPECT_EQ(pixels.getRectangle(0), c.pixels);
    }
    // A component of no size records nothing.
    gl->setSize(0, 40);
    // The component now has no width, and the record must come out empty: nothing noted at the old
    // size may remain.
    texture->invalidateAll();
    EXPECT_TRUE(texture->GetInvalidRegion().isEmpty());
    // Back to the full size, so that the component covers x 10 to 70 and y 10 to 50 in the picture
    // painted next.
    gl->setSize(60, 40);

    // A frame painted off the OpenGL thread shows the component itself.
    juce::Image image(juce::Image::ARGB, 100, 100, true);
    {
        // The inner block ends the Graphics object before the pixels are read, so that the drawing
        // is complete.
        juce::Graphics g(image);
        parent.paintEntireComponent(g, false);
    }
    EXPECT_EQ(image.getPixelAt(30, 30).getARGB(), juce::Colours::red.getARGB());
    // This point lies in the parent but outside the child. The parent has no background, so the
    // cleared image stays transparent there.
    EXPECT_EQ(image.getPixelAt(5, 5).getAlpha(), 0);

    // Removes the texture, so the pointer taken above must not be used from here on. Without a
    // cached image the component is painted the ordinary way again.
    gl->OpenGLContextClosing();
    EXPECT_EQ(gl->GetCachedTexture(), nullptr);
    EXPECT_EQ(gl->getCachedComponentImage(), nullptr);
}

}  // namespace BuilderTest

// ---------------------------------------------------------------- OpenGL base on Mesa

namespace BuilderTest {
namespace {

// Paints one colour that changes without asking for a repaint, so that the
// test chooses what is invalid.
class PlainGLComponent : public OpenGLRenderedSmartComponent
{
public:
    PlainGLComponent() : OpenGLRenderedSmartComponent("gl") {}
    void PaintContent(juce::Graphics& g) override { g.fillAll(colour); }
    // Read on the OpenGL thread while painting and written by the test, without a lock. The test
    // therefore changes it only between frames, when the reader is not armed.
    juce::Colour colour = juce::Colours::red;
};

// On the OpenGL thread: the component's texture painted at 1.5 in each frame
// the test arms (the message thread leaves the component alone meanwhile),
// the painted areas and the frame buffer's pixels kept for the test.
class TextureReader : public juce::OpenGLRenderer
{
public:
    // Keeps a reference, so the component must outlive the reader.
    explicit TextureReader(PlainGLComponent& c) : mComponent(c) {}
    void newOpenGLContextCreated() override {}
    void openGLContextClosing() override
    {
        // Runs while the context is still active, which OpenGL needs for freeing the frame buffer.
        // The texture must still be installed at this point; the test therefore detaches the
        // context before it calls OpenGLContextClosing.
        if (auto* texture = mComponent.GetCachedTexture())
            texture->releaseResources();
    }
    void renderOpenGL() override
    {
        // Passes the test did not ask for leave the component and the results alone.
        if (!armed.load())
            return;
        auto* texture = mComponent.GetCachedTexture();
        // Returning here keeps the reader armed, so a pass with nothing invalid or a failed
        // Render, which gives a negative value, is simply tried again in the next one.
        if (texture == nullptr || texture->GetInvalidRegion().isEmpty() || texture->Render(1.5f) < 0)
            return;
        juce::OpenGLFrameBuffer* buffer = texture->GetFrameBuffer();
        juce::Image image(juce::Image::ARGB, buffer->getWidth(), buffer->getHeight(), true);
        {
            juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
            buffer->readPixels(reinterpret_cast<juce::PixelARGB*>(data.data), image.getBounds());
        }
        // Copying a juce::Image shares its pixels instead of duplicating them; the local image is
        // not written to afterwards.
        pixels = image;
        painted = texture->GetLastPaintedRegion();
        // Disarming and storing the results come before the count. The test waits for the count,
        // so once it sees it the results are complete and the reader is idle. With the two lines
        // swapped, the late disarming could cancel the next frame the test arms.
        armed = false;
        ++frames;
    }
    PlainGLComponent& mComponent;
    juce::Image pixels;
    juce::RectangleList<int> painted;
    std::atomic<bool> armed{false};
    std::atomic<int> frames{0};
};

// The bounds of the pixels of that colour (premultiplied, opaque).
juce::Rectangle<int> BoundsOf(const juce::Image& image, juce::Colour colour)
{
    juce::Rectangle<int> r;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const juce::Colour p = image.getPixelAt(x, y);
            // Allows a total difference of 30 over the three channels, for rounding in the frame
            // buffer. The result is the enclosing rectangle, which may also hold pixels of other
            // colours, and is empty when none match.
            if (std::abs(p.getRed() - colour.getRed()) + std::abs(p.getGreen() - colour.getGreen()) +
                    std::abs(p.getBlue() - colour.getBlue()) < 30)
                r = r.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1) : r.getUnion({x, y, 1, 1});
        }
    return r;
}

}  // namespace

TEST(OpenGLRenderedTest, InTheOpenGLPassARepaintAtOneAndAHalfPaintsItsDevicePixelsOnly)
{
    WidgetTest::EnsureToolkit();
    juce::Component host;
    host.setBounds(0, 0, 100, 100);
    // The context needs a component with a native window to attach to.
    host.addToDesktop(0);
    host.setVisible(true);
    PlainGLComponent component;
    component.setBounds(0, 0, 60, 40);
    host.addAndMakeVisible(component);
    // Called by hand, as the component itself has no link to the context: the reader alone works
    // with its texture.
    component.OpenGLContextCreated();
    ASSERT_NE(component.GetCachedTexture(), nullptr);

    TextureReader reader(component);
    juce::OpenGLContext context;
    // The renderer has to be set before the context is attached. Without component painting the
    // context does not draw the host's children itself, and without continuous repainting a frame
    // comes when it is triggered, so the reader's Render call is what paints the component.
    context.setRenderer(&reader);
    context.setComponentPaintingEnabled(false);
    context.setContinuousRepainting(false);
    context.attachTo(host);
    // Arms the reader and runs the message loop until that many frames have been kept in total,
    // not that many more; the calls therefore pass 1 and then 2. The repaint is triggered anew on
    // each turn, as an armed pass may have kept nothing.
    const auto frame = [&](int count) {
        reader.armed = true;
        return WidgetTest::PumpUntil([&] {
            if (reader.frames.load() < count)
                context.triggerRepaint();
            return reader.frames.load() >= count;
        });
    };
    if (!frame(1))
    {
        // Detach first, so that the OpenGL thread is done with the texture before the component
        // drops it. The same order ends the test.
        context.detach();
        component.OpenGLContextClosing();
        GTEST_SKIP() << "no OpenGL context";
    }
    // First frame: all of the component, 90 x 60 device pixels.
    EXPECT_EQ(reader.pixels.getBounds(), juce::Rectangle<int>(0, 0, 90, 60));
    // 60 * 1.5 = 90 and 40 * 1.5 = 60.
    EXPECT_EQ(reader.painted.getBounds(), juce::Rectangle<int>(0, 0, 90, 60));
    EXPECT_EQ(BoundsOf(reader.pixels, juce::Colours::red), juce::Rectangle<int>(0, 0, 90, 60));

    component.colour = juce::Colour(0xff00ff00);
    // The new colour applies to the whole component, but only this corner is reported as invalid.
    // If more than 10 * 1.5 = 15 pixels each way turned green, too much was painted.
    component.repaint(0, 0, 10, 10);
    ASSERT_TRUE(frame(2));
    EXPECT_EQ(reader.painted.getBounds(), juce::Rectangle<int>(0, 0, 15, 15));
    // Only those pixels took the new colour; the frame buffer's rows may run
    // from the bottom.
    const juce::Rectangle<int> green = BoundsOf(reader.pixels, juce::Colour(0xff00ff00));
    EXPECT_EQ(green.getWidth(), 15);
    EXPECT_EQ(green.getHeight(), 15);
    EXPECT_EQ(green.getX(), 0);
    // With rows counted from the bottom, the 15 rows at the top of the component start at 60 - 15
    // = 45.
    EXPECT_TRUE(green.getY() == 0 || green.getY() == 45) << green.toString();
    // The green square takes just one corner, so the remaining red still reaches all four edges
    // and its bounds stay those of the full buffer.
    EXPECT_EQ(BoundsOf(reader.pixels, juce::Colours::red), juce::Rectangle<int>(0, 0, 90, 60));

    context.detach();
    component.OpenGLContextClosing();
}

}  // namespace BuilderTest
