// The sound-design tips built by the real builder over data parameters: the
// names a container finds, the knob's default region through the edit
// button, unreadable regions, the border method, hover-only tips, the
// overlay's holes (painted into images, kept as artefacts), and the tips
// menu with its confirmation.
#include <cmath>
#include <cstring>
#include <limits>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"
#include "jucekorvanelib/widgets/highlight/HighlightContainer.h"
#include "jucekorvanelib/widgets/highlight/HighlightMenu.h"
#include "testsupport/Artefacts.h"

namespace HighlightTest {
namespace {

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;

// BuildTips registers these ids under the names that the XML refers to, such as "Knob" for kKnob.
enum Id : int
{
    kOn = 1,
    kEdit = 2,
    kHover = 3,
    kKnobRegion = 4,
    kKnob = 5,
    kButtonRegion = 6,
};

// Packs a region as its parameter stores it: the start in bytes 0 to 3, the end in bytes 4 to 7,
// in the machine's byte order. RegionBytes(-1, -1) gives the block for no region.
std::string RegionBytes(float from, float to)
{
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &from, 4);
    std::memcpy(bytes.data() + 4, &to, 4);
    return bytes;
}

// The title is the name HighlightMenu looks up, so it must stay "MessagePopup". The menu uses the
// first two buttons, Ok and Cancel, and leaves the third alone.
std::string PopupXml()
{
    return R"(<message-popup title="MessagePopup" x="50" y="50" w="300" h="200">
        <smartcomponent title="MessagePopup Title" x="10" y="5" w="280" h="30"/>
        <smartcomponent title="MessagePopup Message" x="10" y="50" w="280" h="50"/>
        <ibutton title="MessagePopup Buttons 1" x="20" y="150" w="80" h="30"/>
        <ibutton title="MessagePopup Buttons 2" x="110" y="150" w="80" h="30"/>
        <ibutton title="MessagePopup Buttons 3" x="200" y="150" w="80" h="30"/>
      </message-popup>)";
}

// Binds the three shared roles. It is spliced into both containers and the menu; the region is
// bound separately because each container has its own.
const char* kRoles = R"(<multiple_params param="On" title="highlight-on"/>
      <multiple_params param="Edit" title="highlight-edit"/>
      <multiple_params param="Hover" title="highlight-hover"/>)";

class HighlightFixture : public BuilderTest::BuilderFixture
{
protected:
    // Builds one overlay, one indicator and two containers. The slider inside "Cutoff bg" binds
    // that region, whereas "Env" binds its region on the container itself. The arguments add
    // elements at the end, add attributes to "Cutoff bg" or rename the overlay.
    bool BuildTips(const std::string& extra = {}, const std::string& containerAttributes = {},
                   const std::string& overlayName = HighlightContainer::kOverlayName)
    {
        NewBuilder();
        // Has to come before Build, so that the context is already on the root while the
        // components are created.
        if (context != nullptr)
            root->SetRenderContext(context);
        builder->AddParam(kOn, "On", {}, 1.0f);
        builder->AddParam(kEdit, "Edit", {}, 0.0f);
        builder->AddParam(kHover, "Hover", {}, 0.0f);
        builder->AddParam(kKnob, "Knob", {}, 0.5f);
        // Region parameters hold data, not a number: 8 bytes that start as (-1, -1), so neither
        // container is highlighted after a build.
        for (int id : {kKnobRegion, kButtonRegion}) {
            builder->AddParam(id, id == kKnobRegion ? "KnobRegion" : "ButtonRegion", {}, 0.0f);
            builder->params[id].dataSize = 8;
            builder->params[id].bytes = RegionBytes(-1.0f, -1.0f);
        }
        // The overlay test samples pixels at places taken from these bounds and expects the alpha
        // c0 of bg-color, so changes here must be matched there.
        return Build(std::string(R"(<rootnode><components>
          <highlight_overlay title=")") + overlayName +
                     R"(" x="0" y="0" w="400" h="200" bg-color="c0000000" leds="led"/>
          <smartcomponent title="led" x="360" y="10" w="20" h="20"/>
          <highlightcontainer title="Cutoff bg" x="10" y="10" w="100" h="100" )" +
                     containerAttributes + ">" + kRoles + R"(
            <slider title="Cutoff" param="Knob" type="highlight" x="20" y="20" w="60" h="60">
              <multiple_params param="KnobRegion" title="highlighted-region"/>
              <multiple_params param="Edit" title="highlight-edit"/>
            </slider>
          </highlightcontainer>
          <smartcomponent title="Cutoff Text" x="10" y="120" w="100" h="20" text="Cutoff" text-color="ffa0a0a0"/>
          <highlightcontainer title="Env" comp="EnvButton" label="" highlight-method="border"
                              x="150" y="10" w="100" h="100">)" +
                     kRoles + R"(<multiple_params param="ButtonRegion" title="highlighted-region"/>
            <smartcomponent title="EnvButton" x="10" y="10" w="80" h="80"/>
          </highlightcontainer>)" +
                     extra + "</components></rootnode>");
    }
    // The editor's render context of the next build, when set.
    RootRenderContext* context = nullptr;
    // Yields null for an unknown name as well as for a component of another type.
    HighlightContainer* Container(const std::string& name) { return dynamic_cast<HighlightContainer*>(Comp(name)); }
    HighlightOverlay* Overlay() { return dynamic_cast<HighlightOverlay*>(Comp(HighlightContainer::kOverlayName)); }
    // Writes a parameter as the model would and tells every tips widget.
    void SetValue(int id, float value)
    {
        // The value is stored directly, so the containers learn of it only through the Notify that
        // follows.
        builder->params[id].value = value;
        Notify(id);
    }
    void SetRegion(int id, const std::string& bytes)
    {
        builder->params[id].bytes = bytes;
        Notify(id);
    }
    void Notify(int id)
    {
        // Calls the two containers by hand and skips one that was not built. The overlay and the
        // menu are not told.
        for (const char* name : {"Cutoff bg", "Env"})
            if (HighlightContainer* c = Container(name))
                c->UpdateViewFromModel(id);
    }
    // A press and release on the component, as the mouse makes them.
    static void Click(SmartComponent& c)
    {
        c.mouseDown(WidgetTest::MouseAt(c, 5, 5));
        c.mouseUp(WidgetTest::MouseAt(c, 5, 5));
    }
    HighlightRegion Region(int id)
    {
        // Decodes the parameter's stored bytes, so a test sees what a widget wrote and not what
        // the widget believes.
        const std::string& b = builder->params[id].bytes;
        return DecodeHighlightRegion(reinterpret_cast<const uint8_t*>(b.data()), static_cast<int32_t>(b.size()));
    }
};

TEST_F(HighlightFixture, AContainerNamedWithBgFindsItsControlAndLabel)
{
    ASSERT_TRUE(BuildTips()) << Error();
    HighlightContainer* cutoff = Container("Cutoff bg");
    ASSERT_NE(cutoff, nullptr);
    // The control's name is the title without " bg", and the label's is that name with " Text"
    // added.
    EXPECT_EQ(cutoff->GetComponentName(), "Cutoff");
    EXPECT_EQ(cutoff->GetLabelName(), "Cutoff Text");
    EXPECT_EQ(cutoff->GetHighlightedComponent(), Comp("Cutoff"));
    EXPECT_EQ(cutoff->GetLabel(), Comp("Cutoff Text"));
    // Both containers must have added themselves to the overlay, even though neither has a region
    // yet.
    EXPECT_EQ(Overlay()->GetContainers().size(), 2u);
    // The edit button's default place and glyph.
    EXPECT_EQ(cutoff->GetEditButton().getBounds(), juce::Rectangle<int>(6, 6, 24, 34));
    EXPECT_EQ(cutoff->GetEditButton().GetText(), HighlightContainer::kEditGlyph);
    // Its glyph is 1.2 x 34 points high, not pixels.
    const juce::Font glyph = cutoff->GetEditButton().GetTextDrawable().GetBaseFont();
    // 1.2 x 34 is 40.8 points; the height in the font's own units must come out above 41.3, which
    // tells the two measures apart.
    EXPECT_NEAR(glyph.getHeightInPoints(), 1.2f * 34.0f, 0.01f);
    EXPECT_GT(glyph.getHeight(), 1.2f * 34.0f + 0.5f);
}

TEST_F(HighlightFixture, TheEditButtonDrawsAtTheEditorsScale)
{
    // The editor's context at that zoom, for the whole build.
    static RootRenderContext zoomed;
    zoomed.mUIScale = 2.0f;
    context = &zoomed;
    ASSERT_TRUE(BuildTips()) << Error();
    HighlightContainer* cutoff = Container("Cutoff bg");
    ASSERT_EQ(cutoff->GetRenderContext(), &zoomed);
    // The edit button is a member of the container and not an element of the description, so its
    // context is checked separately.
    EXPECT_EQ(cutoff->GetEditButton().GetRenderContext(), &zoomed);
    EXPECT_FLOAT_EQ(cutoff->GetEditButton().GetScaleFactor(), 2.0f);
}

TEST_F(HighlightFixture, TheEditButtonGivesTheKnobsDefaultRegionThenClearsIt)
{
    ASSERT_TRUE(BuildTips()) << Error();
    HighlightContainer* cutoff = Container("Cutoff bg");
    Button& edit = cutoff->GetEditButton();
    // Edit mode off: no button; on, with the mouse over the container: shown.
    EXPECT_FALSE(edit.isVisible());
    // The tips are on from the build and there is no region yet, so edit mode alone is not enough:
    // the hover below is what brings the button up.
    SetValue(kEdit, 1.0f);
    cutoff->SetHovered(true);
    EXPECT_TRUE(edit.isVisible());

    Click(edit);
    // The knob stands at 0.5, and the region expected for it runs from there to 0.75.
    const HighlightRegion region = Region(kKnobRegion);
    EXPECT_FLOAT_EQ(region.from, 0.5f);
    EXPECT_FLOAT_EQ(region.to, 0.75f);
    // The click has changed the parameter; this passes the change on to the container before its
    // label is checked.
    Notify(kKnobRegion);
    EXPECT_TRUE(cutoff->HasRegion());
    Korvane::TestSupport::PaintAndSave(*cutoff, "widgets/highlight-edit-button.png");
    // The label takes the highlight colour.
    EXPECT_EQ(Comp("Cutoff Text")->GetTextDrawable().GetTextColour().getARGB(),
              HighlightContainer::kDefaultHighlightColour);

    Click(edit);
    EXPECT_FALSE(Region(kKnobRegion).Exists());
    Notify(kKnobRegion);
    EXPECT_FALSE(cutoff->HasRegion());
    // The label is back at the text-color of its XML, so the container has to remember that colour
    // while the highlight replaces it.
    EXPECT_EQ(Comp("Cutoff Text")->GetTextDrawable().GetTextColour().getARGB(), 0xffa0a0a0u);
}

TEST_F(HighlightFixture, ARegionWithANanOrInfiniteEndIsNoRegion)
{
    ASSERT_TRUE(BuildTips()) << Error();
    HighlightContainer* env = Container("Env");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        std::string bytes;
        bool region;
    };
    // Four bytes are too short for two floats and give no region, while (0, 1), the full range, is
    // a valid one. A single bad end, NaN or infinite, is enough to void the block.
    const Case cases[] = {
        {RegionBytes(0.2f, 0.4f), true}, {RegionBytes(nan, 0.4f), false}, {RegionBytes(0.2f, inf), false},
        {RegionBytes(-1.0f, -1.0f), false}, {std::string(4, '\0'), false}, {RegionBytes(0.0f, 1.0f), true},
    };
    for (const Case& c : cases) {
        SetRegion(kButtonRegion, c.bytes);
        EXPECT_EQ(env->HasRegion(), c.region);
    }
}

TEST_F(HighlightFixture, TheBorderMethodGivesAnInvisibleBorderThatLightsUp)
{
    ASSERT_TRUE(BuildTips()) << Error();
    SmartComponent* button = Comp("EnvButton");
    EXPECT_TRUE(button->GetBorderEnabled());
    EXPECT_FLOAT_EQ(button->GetBorder().GetScaledThickness(), 2.0f);
    // The border exists from the build with its thickness of 2 and no colour, so highlighting only
    // has to change the colour.
    EXPECT_EQ(button->GetBorder().GetColour().getARGB(), SmartComponent::kNoColour);
    SetRegion(kButtonRegion, RegionBytes(0.0f, 1.0f));
    EXPECT_EQ(button->GetBorder().GetColour().getARGB(), HighlightContainer::kDefaultHighlightColour);
    // The region is still set here; turning the tips off must be enough to take the colour away.
    SetValue(kOn, 0.0f);
    EXPECT_EQ(button->GetBorder().GetColour().getARGB(), SmartComponent::kNoColour);
}

TEST_F(HighlightFixture, HoverOnlyTipsShowWhileTheTipsButtonIsHovered)
{
    ASSERT_TRUE(BuildTips({}, R"(hover-only="true")")) << Error();
    HighlightContainer* cutoff = Container("Cutoff bg");
    // The on parameter stays at 1 throughout, so this shows that hover-only overrides it outside
    // edit mode.
    EXPECT_FALSE(cutoff->IsShown());
    SetValue(kHover, 1.0f);
    EXPECT_TRUE(cutoff->IsShown());
    SetValue(kHover, 0.0f);
    SetValue(kEdit, 1.0f);
    EXPECT_TRUE(cutoff->IsShown()) << "edit mode shows them as without hover-only";
}

TEST_F(HighlightFixture, TheOverlayLeavesHolesOverHighlightedContainersAndIndicators)
{
    ASSERT_TRUE(BuildTips()) << Error();
    SetRegion(kButtonRegion, RegionBytes(0.0f, 1.0f));
    // Only what is on screen makes a hole.
    root->addToDesktop(0);
    root->setVisible(true);
    HighlightOverlay* overlay = Overlay();
    overlay->Show();
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*overlay, "widgets/highlight-overlay.png");
    // The highlighted "Env" container and the indicator are holes...
    EXPECT_EQ(image.getPixelAt(200, 60).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(370, 20).getAlpha(), 0);
    // ... the container without a region and the rest are covered.
    EXPECT_EQ(image.getPixelAt(60, 60).getAlpha(), 0xc0);
    EXPECT_EQ(image.getPixelAt(300, 150).getAlpha(), 0xc0);
    EXPECT_TRUE(overlay->isAlwaysOnTop());
    overlay->Hide();
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_FALSE(overlay->isAlwaysOnTop());
    // The description opens and closes it through the component slots.
    ASSERT_TRUE(overlay->Invoke<void(const std::string&)>("OpenComponent", std::string()));
    EXPECT_TRUE(overlay->isVisible());
    // Checked again after the slot call, because opening through a slot must have the same effect
    // as Show and not just make the overlay visible.
    EXPECT_TRUE(overlay->isAlwaysOnTop());
    ASSERT_TRUE(overlay->Invoke<void()>("CloseComponentVoid"));
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_FALSE(overlay->isAlwaysOnTop());
    // Undoes addToDesktop, so that the root's window does not outlive the test.
    root->removeFromDesktop();
}

TEST_F(HighlightFixture, MisnamedOrMissingOverlaysAndUnknownMethodsStopTheBuild)
{
    // Each BuildTips call starts with a new builder, so one failed build leaves nothing behind for
    // the next.
    EXPECT_FALSE(BuildTips({}, {}, "Tips Overlay"));
    EXPECT_NE(Error().find("highlight_overlay: must be named Highlight Overlay"), std::string::npos) << Error();
    EXPECT_FALSE(BuildTips({}, R"(highlight-method="glow")"));
    EXPECT_NE(Error().find("Cutoff bg: highlight-method unknown: glow"), std::string::npos) << Error();
    // Built by hand because BuildTips always adds an overlay. The three shared parameters are
    // still supplied, so that the missing overlay is what stops the build.
    NewBuilder();
    builder->AddParam(kOn, "On", {}, 1.0f);
    builder->AddParam(kEdit, "Edit", {}, 0.0f);
    builder->AddParam(kHover, "Hover", {}, 0.0f);
    EXPECT_FALSE(Build(std::string(R"(<rootnode><components><highlightcontainer title="Lone" x="0" y="0" w="10" h="10">)") +
                       kRoles + R"(<smartcomponent title="Lone"/></highlightcontainer></components></rootnode>)"));
    EXPECT_NE(Error().find("highlightcontainer: can't find component \"Highlight Overlay\""), std::string::npos)
        << Error();
}

class HighlightMenuTest : public HighlightFixture
{
protected:
    // The tips button comes after the menu in the description; this works because the menu looks
    // it up only once the whole GUI is loaded.
    bool BuildMenu()
    {
        return BuildTips(PopupXml() + R"(<highlightmenu title="tips" button="tipsbutton" x="300" y="150" w="30" h="20">)" +
                         kRoles + R"(</highlightmenu><smartcomponent title="tipsbutton" x="340" y="150" w="30" h="20"/>)");
    }
};

TEST_F(HighlightMenuTest, TheMenuTogglesTheTipsAndEditModeAndConfirmsTheRemoval)
{
    ASSERT_TRUE(BuildMenu()) << Error();
    auto* menu = dynamic_cast<HighlightMenu*>(Comp("tips"));
    auto* popup = dynamic_cast<MessagePopup*>(Comp("MessagePopup"));
    ASSERT_TRUE(menu != nullptr && popup != nullptr);
    EXPECT_EQ(menu->GetTipsButton(), Comp("tipsbutton"));

    // The items as shown: the header, two ticked or not, a separator, "Remove All".
    std::vector<std::string> shown;
    // Stands in for the user: it records the items of the menu it is given and returns "Edit Tips"
    // as the choice, so the results can be checked right after mouseDown.
    ScopedMenuRunner runner([&](const juce::PopupMenu& m, const juce::PopupMenu::Options&) {
        for (juce::PopupMenu::MenuItemIterator it(m); it.next();) {
            const auto& item = it.getItem();
            shown.push_back(item.isSeparator ? "-" : item.text.toStdString() + (item.isTicked ? " *" : ""));
        }
        return static_cast<int>(HighlightMenu::kEditTips);
    });
    // The build starts with the tips on. Switching them off first leaves both items unticked and
    // makes it visible that edit mode turns them on.
    builder->params[kOn].value = 0.0f;
    menu->mouseDown(WidgetTest::MouseAt(*menu, 5, 5));
    // No item carries " *", since the menu was built before the choice changed any parameter.
    EXPECT_EQ(shown, (std::vector<std::string>{"Sound Design Tips", "Show Tips", "(Advanced) Edit Tips", "-",
                                               "Remove All"}));
    // Editing shows the tips too; choosing it again only leaves edit mode.
    EXPECT_EQ(builder->params[kEdit].value, 1.0f);
    EXPECT_EQ(builder->params[kOn].value, 1.0f);
    menu->HandleChoice(HighlightMenu::kEditTips);
    EXPECT_EQ(builder->params[kEdit].value, 0.0f);
    EXPECT_EQ(builder->params[kOn].value, 1.0f);
    menu->HandleChoice(HighlightMenu::kShowTips);
    EXPECT_EQ(builder->params[kOn].value, 0.0f);

    int removed = 0;
    SignalSlotEntry entry;
    ASSERT_TRUE(menu->GetSignal("RemoveAll", entry));
    // The cast must name the exact pointer type stored in the entry, or any_cast throws. The
    // scoped connection ends before the counter it refers to goes out of scope.
    boost::signals2::scoped_connection c =
        boost::any_cast<boost::signals2::signal<void()>*>(entry.mValue)->connect([&] { ++removed; });
    menu->HandleChoice(HighlightMenu::kRemoveAll);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->mMessage->GetText(), HighlightMenu::kRemoveMessage);
    // ClickPopupButton counts from 1, so 2 is Cancel, set up as mButtons[1], and 1 is Ok. Only Ok
    // may emit the signal.
    popup->ClickPopupButton(2);
    EXPECT_EQ(removed, 0);
    menu->HandleChoice(HighlightMenu::kRemoveAll);
    popup->ClickPopupButton(1);
    EXPECT_EQ(removed, 1);
}

TEST_F(HighlightMenuTest, HoveringTheTipsButtonPreviewsTheTips)
{
    ASSERT_TRUE(BuildMenu()) << Error();
    SmartComponent* tips = Comp("tipsbutton");
    // The event goes to the tips button itself; the menu hears of it as a listener and writes the
    // hover parameter.
    tips->mouseEnter(WidgetTest::MouseAt(*tips, 5, 5));
    EXPECT_EQ(builder->params[kHover].value, 1.0f);
    // (50, 50) lies outside the 30 x 20 button, as it would when the mouse has left it.
    tips->mouseExit(WidgetTest::MouseAt(*tips, 50, 50));
    EXPECT_EQ(builder->params[kHover].value, 0.0f);
}

}  // namespace
}  // namespace HighlightTest
