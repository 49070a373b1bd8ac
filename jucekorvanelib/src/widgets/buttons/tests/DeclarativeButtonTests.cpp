// The declarative button built from XML: its click rules, slots and
// signals, state texts and images, per-state effects, the icon layout and
// the switch knob.
#include <algorithm>
#include <functional>

#include "ButtonTestSupport.h"
#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ComponentEffects.h"

namespace ButtonTest {
namespace {

using DeclarativeButton = ButtonFixture;

// The press alone must not change the state, so it is read between the two halves of the click.
// The listener journal pins the order of the notifications as well: the click is reported before
// the button reports going up.
TEST_F(DeclarativeButton, WithoutAttributesItTogglesOnAReleaseOverIt)
{
    auto b = Make<Button>(R"(<button/>)");
    std::vector<std::string> journal;
    WidgetTest::RecordingListener listener(journal);
    b->AddListener(&listener);
    Press(*b);
    EXPECT_FALSE(b->GetToggleState());
    Release(*b);
    EXPECT_TRUE(b->GetToggleState());
    EXPECT_EQ(journal, (std::vector<std::string>{"rec:down", "rec:clicked", "rec:up"}));
    // A release away from the button switches nothing and is no click.
    journal.clear();
    // The first click left the button on, so the expected true here means unchanged. The journal
    // ends with the press entry: a release outside sends neither the click nor the up
    // notification.
    Press(*b);
    Release(*b, 500, 5);
    EXPECT_TRUE(b->GetToggleState());
    EXPECT_EQ(journal, (std::vector<std::string>{"rec:down"}));
    // The listener is declared after the button and is therefore destroyed first. Removing it
    // keeps the button from holding a pointer to a dead object.
    b->RemoveListener(&listener);
}

// Each mode is taken through two complete clicks, because toggling modes repeat only after two:
// one click cannot show whether the second edge switches the state off again. A new button per row
// keeps the rows independent.
TEST_F(DeclarativeButton, PressAndReleaseEdgesOfTheModes)
{
    struct Case
    {
        const char* label;
        const char* attributes;
        // The toggle state right after each of the four mouse events, in the order in which they
        // are sent.
        bool afterPress, afterRelease;
        bool afterSecondPress, afterSecondRelease;
    };
    // The press-edge row reads true, true, false, false: the state flips on each press and the
    // release leaves it alone. The plain toggle has the same sequence shifted by one event. A
    // monostable button follows the mouse instead and is off after both releases.
    const Case cases[] = {
        {"toggle", "", false, true, true, false},
        {"istrigonmousedown", R"(istrigonmousedown="1")", true, true, false, false},
        {"monostable: on while pressed", R"(monostable="1")", true, false, true, false},
        {"monostable on the release edge never lights", R"(monostable="1" istrigonmousedown="0")", false, false,
         false, false},
    };
    for (const Case& c : cases) {
        auto b = Make<Button>(std::string("<button ") + c.attributes + "/>");
        Press(*b);
        EXPECT_EQ(b->GetToggleState(), c.afterPress) << c.label;
        Release(*b);
        EXPECT_EQ(b->GetToggleState(), c.afterRelease) << c.label;
        Press(*b);
        EXPECT_EQ(b->GetToggleState(), c.afterSecondPress) << c.label;
        Release(*b);
        EXPECT_EQ(b->GetToggleState(), c.afterSecondRelease) << c.label;
    }
}

TEST_F(DeclarativeButton, ClickSideFlags)
{
    const auto right = juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier);
    const auto left = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    struct Case
    {
        const char* attributes;
        bool leftSwitches, rightSwitches;
    };
    // The last row repeats the right-click rule with switching moved to the press, so the side
    // filter is covered on both edges.
    const Case cases[] = {
        {"", true, true},
        {R"(right-click-only="1")", false, true},
        {R"(left-click-only="1")", true, false},
        {R"(right-click-only="1" istrigonmousedown="1")", false, true},
    };
    for (const Case& c : cases) {
        // Each side gets its own button. On a shared one, the second click would switch off what
        // the first had switched on, and the expected values would depend on the order.
        for (const bool useRight : {false, true}) {
            auto b = Make<Button>(std::string("<button ") + c.attributes + "/>");
            Click(*b, useRight ? right : left);
            EXPECT_EQ(b->GetToggleState(), useRight ? c.rightSwitches : c.leftSwitches)
                << c.attributes << (useRight ? " right" : " left");
        }
    }
    // One flag is written as "1" and the other as "true", so this also shows that both spellings
    // count as set. The refusal comes while the button is built, before any click.
    EXPECT_EQ(WidgetTest::ErrorOf([&] { Make<Button>(R"(<button right-click-only="1" left-click-only="true"/>)"); }),
              "Does not support both left-click-only and right-click-only used together.");
}

TEST_F(DeclarativeButton, SlotsSetTheStateAndTheSignalsReportIt)
{
    auto b = Make<Button>(R"(<button/>)");
    std::vector<std::string> heard;
    // The watches are attached before the load step below, or its initial report would be missed.
    // The strings land in "heard" in the order of emission, not in the order of this list.
    for (const char* name :
         {"ToggleStateChanged", "ToggleStateChangedInverted", "ToggleStatus", "ToggleOn", "ToggleOff"})
        WidgetTest::Watch(*b, name, heard);
    // Once after the whole GUI is loaded.
    b->InitAfterAllGUILoaded();
    // Loading reports the current state and nothing else: the four signals about a change stay
    // silent, since nothing has switched yet.
    EXPECT_EQ(heard, (std::vector<std::string>{"ToggleStatus(0)"}));

    // The steps run one after another on the same button, so "changes" compares a row with the
    // state the row above left behind. Moving or inserting a row can alter the expectation of the
    // next one.
    struct Step
    {
        const char* slot;
        double value;  // for the slots with an argument
        bool on;
        bool changes;
    };
    // The middle rule is strict: 0.5 gives off and 0.51 gives on. The integer slot takes -3 as on,
    // so it tests for non-zero and not for positive. The reversed slot turns 1 into off, and
    // SwitchOff on a button that is already off changes nothing.
    const Step steps[] = {
        {"SwitchOn", 0, true, true},
        {"SwitchOn", 0, true, false},
        {"ChangeToggleStateBasedOnMiddle", 0.5, false, true},
        {"ChangeToggleStateBasedOnMiddle", 0.51, true, true},
        {"ChangeToggleStateReversed", 1, false, true},
        {"ChangeToggleState", -3, true, true},
        {"InverseToggleState", 0, false, true},
        {"SwitchOff", 0, false, false},
    };
    for (const Step& s : steps) {
        heard.clear();
        // SwitchOn comes twice in the table, so its slot is registered a second time on the same
        // button, and that must succeed too.
        ASSERT_TRUE(b->RegisterSlotImpl(s.slot)) << s.slot;
        const std::string name = s.slot;
        // The template argument of Invoke spells out the signature of the slot, hence one branch
        // each for a double, an int and no argument. The cast to int loses nothing, because the
        // integer rows hold 1 and -3.
        if (name == "ChangeToggleStateBasedOnMiddle")
            ASSERT_TRUE(b->Invoke<void(double)>(name, s.value));
        else if (name == "ChangeToggleState" || name == "ChangeToggleStateReversed")
            ASSERT_TRUE(b->Invoke<void(int)>(name, static_cast<int>(s.value)));
        else
            ASSERT_TRUE(b->Invoke<void()>(name));
        EXPECT_EQ(b->GetToggleState(), s.on) << s.slot << " " << s.value;
        std::vector<std::string> expected;
        // The order matters as much as the content. SwitchOn from off must give
        // ToggleStateChanged(1), ToggleStateChangedInverted(0), ToggleOn and then ToggleStatus(1);
        // a repeated SwitchOn gives just the last of these.
        if (s.changes) {
            expected = {std::string("ToggleStateChanged(") + (s.on ? "1)" : "0)"),
                        std::string("ToggleStateChangedInverted(") + (s.on ? "0)" : "1)"), s.on ? "ToggleOn" : "ToggleOff"};
        }
        // Reported on every call, changed or not.
        expected.push_back(std::string("ToggleStatus(") + (s.on ? "1)" : "0)"));
        EXPECT_EQ(heard, expected) << s.slot << " " << s.value;
    }
}

TEST_F(DeclarativeButton, StateTextsAndTheHoverText)
{
    auto b = Make<Button>(R"(<button text="Play" text-active="Stop" hover-text="Click"/>)");
    EXPECT_EQ(b->GetText(), "Play");
    b->SetToggleState(true);
    EXPECT_EQ(b->GetText(), "Stop");
    b->SetToggleState(false);
    EXPECT_EQ(b->GetText(), "Play");
    // The hover text shows under the mouse; the state's text comes back after.
    b->mouseEnter(Mouse(*b, 5, 5));
    EXPECT_EQ(b->GetText(), "Click");
    b->mouseExit(Mouse(*b, 500, 5));
    EXPECT_EQ(b->GetText(), "Play");
    // Before any switch too, and a switch under the mouse keeps the label.
    auto fresh = Make<Button>(R"(<button text="Play" text-active="Stop" hover-text="Click"/>)");
    // This button has never been switched when the mouse enters, so the label to restore must come
    // from its description. The two switches under the mouse end in off; had the hover text been
    // stored as the label of a state, the exit would show "Click".
    fresh->mouseEnter(Mouse(*fresh, 5, 5));
    fresh->SetToggleState(true);
    fresh->SetToggleState(false);
    fresh->mouseExit(Mouse(*fresh, 500, 5));
    EXPECT_EQ(fresh->GetText(), "Play");
    // The slots change the texts of the states.
    ASSERT_TRUE(b->RegisterSlotImpl("SetTextInactive"));
    // The button is off at this point, so changing the inactive text must show at once, without
    // waiting for the next switch.
    ASSERT_TRUE(b->Invoke<void(const std::string&)>("SetTextInactive", std::string("Go")));
    EXPECT_EQ(b->GetText(), "Go");
}

TEST_F(DeclarativeButton, StateImagesFromAPathAndTheImageOfEachState)
{
    TempImages images;
    // The four files share the stem "pad" and one folder, and differ in the suffix that img-path
    // adds for each state.
    const std::string on = images.Write("padOn.png", juce::Colours::red);
    images.Write("padOff.png", juce::Colours::blue);
    images.Write("padHoverOn.png", juce::Colours::green);
    images.Write("padHoverOff.png", juce::Colours::yellow);
    // Cuts the six characters of "On.png" off the full path, which leaves ".../pad". The button
    // adds the suffixes itself, so the attribute must hold the bare stem.
    const std::string path = on.substr(0, on.size() - std::string("On.png").size());
    struct Case
    {
        const char* noHover;
        const char* hoverOn;  // the file of the hover-on image
    };
    // With no-hover-img set to 1, the hover entry for the on state falls back to the ordinary on
    // image, although a file with the hover name exists.
    for (const Case& c : {Case{"0", "padHoverOn.png"}, Case{"1", "padOn.png"}}) {
        auto b = Make<Button>("<button img-path=\"" + path + "\" no-hover-img=\"" + c.noHover + "\"/>");
        // The stored paths contain the temporary folder, which differs from run to run, so the
        // checks look for the file name inside them.
        EXPECT_NE(b->GetImagePath("img-on").find("padOn.png"), std::string::npos);
        EXPECT_NE(b->GetImagePath("img-off").find("padOff.png"), std::string::npos);
        EXPECT_NE(b->GetImagePath("img-hover-on").find(c.hoverOn), std::string::npos) << c.noHover;
        EXPECT_EQ(b->GetImageKeyForState(true), "img-on");
        // From here on the hover state takes part in choosing the key. It does so with
        // no-hover-img as well: the key stays a hover key, and the setting shows in the path
        // stored under it.
        b->SetHoverState(true);
        EXPECT_EQ(b->GetImageKeyForState(false), "img-hover-off");
    }
    // The check is that some refusal comes; its wording is left open here.
    EXPECT_NE(WidgetTest::ErrorOf([&] { Make<Button>(R"(<button img-on="missing.png"/>)"); }), "no error");
}

// Transparent white marks a colour attribute as not set. Written out in the description it could
// not be told from a missing attribute, so the build refuses it.
TEST_F(DeclarativeButton, TransparentWhiteIsRefusedForTheStateColours)
{
    EXPECT_EQ(WidgetTest::ErrorOf([&] { Make<Button>(R"(<button bg-active-color="00FFFFFF"/>)"); }),
              "Cannot use transparentwhite colour for attribute bg-active-color on component buttonas it is the "
              "default value");
}

// The location a build refusal ends with: "(" source ":" line ")".
std::string LocationOfDeclarativeButtonError(const std::function<void()>& f)
{
    // Just the library's own exception is turned into text. An exception of another type passes
    // through and makes the calling test fail with its own message.
    try {
        f();
    } catch (const Korvane::CException& e) {
        const std::string text = e.what();
        // The search runs from the end because the message itself may contain parentheses, as the
        // range errors with "(max ...)" do. For "text (source:1000)" the result is
        // "(source:1000)". Without a parenthesis the whole text comes back, so a failed comparison
        // shows what was thrown.
        const auto at = text.rfind('(');
        return at == std::string::npos ? text : text.substr(at);
    }
    return "no error";
}

// The source name and number at the end of a refusal are part of the expected result. They are
// fixed values, so moving code around in the button's source must not change them.
TEST_F(DeclarativeButton, BuildRefusalsCarryTheirFixedLocations)
{
    struct Case
    {
        const char* xml;
        // The number after the colon in the location text. The source name in front of it is the
        // same for all rows, including those built from an icon-button element.
        int line;
    };
    const Case cases[] = {
        {R"(<button right-click-only="1" left-click-only="1"/>)", 1000},
        {R"(<button text-color-active="00FFFFFF"/>)", 1025},
        {R"(<button text-color-hover="00FFFFFF"/>)", 1036},
        {R"(<button text-color-hover-active="00FFFFFF"/>)", 1047},
        {R"(<button bg-active-color="00FFFFFF"/>)", 1060},
        {R"(<button border-active-color="00FFFFFF"/>)", 1072},
        {R"(<button border-hover-color="00FFFFFF"/>)", 1083},
        {R"(<button border-hover-active-color="00FFFFFF"/>)", 1094},
        {R"(<button hover-active-color="00FFFFFF"/>)", 1105},
        {R"(<button img-on="missing.png"/>)", 867},
        {R"(<icon-button icon-x="2" vertical-icon="1"/>)", 1166},
        {R"(<icon-button icon-margin="2" icon-margin-after="3"/>)", 1179},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocationOfDeclarativeButtonError([&] { Make<Button>(c.xml); }),
                  "(jucekorvanelib/src/widgets/buttons/Button:" + std::to_string(c.line) + ")")
            << c.xml;
}

// "fx1-on" sets whether the effect runs at all, and "fx1-on-state-on" replaces that choice while
// the button is on. With "0" and "1" the effect is off, then on; with the second flag alone at "0"
// it is on, then off.
TEST_F(DeclarativeButton, EffectsFollowTheirStateFlags)
{
    struct Case
    {
        const char* label;
        const char* flags;
        bool off, on;
    };
    const Case cases[] = {
        {"on by default", "", true, true},
        {"off, no state flags: off in both states", R"(fx1-on="0")", false, false},
        {"off but on while on", R"(fx1-on="0" fx1-on-state-on="1")", false, true},
        {"on but off while on", R"(fx1-on-state-on="0")", true, false},
    };
    for (const Case& c : cases) {
        const std::string xml = std::string(R"(<button fx1="drop-shadow" )") + c.flags + "/>";
        auto b = Make<Button>(xml);
        // The effect stack is created from the same XML string as the button, so both read the
        // same flags. It has to be in place before the first switch, as the switches are what
        // turns the effect on and off here.
        b->SetEffectsStack(ComponentFXStack::CreateFromXML(*b, nodes.Node(xml), nullptr, shared));
        // Stops the test when no effect state was built, before the first effect is fetched and
        // used.
        ASSERT_EQ(b->GetEffectStates().size(), 1u) << c.label;
        IComponentFX* effect = b->GetEffectsStack()->Get(0);
        // The button starts off, so going on first makes both calls real changes. Starting with
        // off would ask for the state it already has.
        b->SetToggleState(true);
        EXPECT_EQ(effect->IsOn(), c.on) << c.label;
        b->SetToggleState(false);
        EXPECT_EQ(effect->IsOn(), c.off) << c.label;
    }
}

// The font size at which the glyph "M" of the icon font is `width` pixels wide.
float SizeForGlyphWidth(const juce::Font& font, float width)
{
    // Works on a copy, since setting the height would otherwise alter the caller's font.
    juce::Font f = font;
    f.setHeight(100.0f);
    // Relies on the glyph width growing in proportion to the font height. If "M" is 50 px wide at
    // height 100, a wanted width of 19.6 gives 19.6 * 100 / 50 = 39.2. The font must have a
    // visible "M": a width of zero would divide by zero.
    return width * 100.0f / f.getStringWidthFloat("M");
}

TEST_F(DeclarativeButton, HorizontalIconWithTheDefaultMargins)
{
    // A 19.6 px glyph takes 20 whole pixels; the automatic margins are 8 px.
    auto probe = Make<Button>(R"(<icon-button icon-text="M"/>)");
    // The probe button exists just to supply the icon font. A width of 19.6 is far enough from a
    // rounding edge that the six decimals of std::to_string cannot change the resulting 20 pixels.
    const float size = SizeForGlyphWidth(probe->GetIcon().font, 19.6f);
    auto b = Make<Button>("<icon-button text=\"Cut\" icon-text=\"M\" icon-fontsize=\"" + std::to_string(size) + "\"/>",
                          100, 30);
    // The icon box starts at the edge and includes the leading margin: 8 + 20 = 28. Another 8 px
    // puts the label at 36, and it takes the rest of the 100 px, which is 64.
    EXPECT_NEAR(b->GetIconBox().getX(), 0.0f, 1e-3f);
    EXPECT_NEAR(b->GetIconBox().getWidth(), 28.0f, 1e-3f);
    EXPECT_NEAR(b->GetLabelBox().getX(), 36.0f, 1e-3f);
    EXPECT_NEAR(b->GetLabelBox().getWidth(), 64.0f, 1e-3f);
    // The label first: the glyph at the right, 8 px from the edge.
    auto after = Make<Button>("<icon-button text=\"Cut\" icon-text=\"M\" text-before-icon=\"1\" icon-fontsize=\"" +
                                  std::to_string(size) + "\"/>",
                              100, 30);
    // Mirrored, the icon box holds the glyph without its margin: 100 - 8 - 20 = 72. The label runs
    // from 0 to 72 - 8 = 64, the same width as in the other order.
    EXPECT_NEAR(after->GetIconBox().getX(), 72.0f, 1e-3f);
    EXPECT_NEAR(after->GetIconBox().getWidth(), 20.0f, 1e-3f);
    EXPECT_NEAR(after->GetLabelBox().getWidth(), 64.0f, 1e-3f);
}

// Switching the icon back on through the description lays the label out
// around the glyph at once, here the wider one set while the icon was off.
TEST_F(DeclarativeButton, IsIconThroughTheDescriptionReLaysOutTheLabel)
{
    auto probe = Make<Button>(R"(<icon-button icon-text="M"/>)");
    const std::string size = std::to_string(SizeForGlyphWidth(probe->GetIcon().font, 19.6f));
    auto b = Make<Button>("<icon-button text=\"Cut\" icon-text=\"M\" icon-fontsize=\"" + size + "\"/>", 100, 30);
    // This button has the wider glyphs from the start and serves as the reference: the first
    // button must reach the same layout through attribute changes alone.
    auto wide = Make<Button>("<icon-button text=\"Cut\" icon-text=\"MM\" icon-fontsize=\"" + size + "\"/>", 100, 30);
    const float before = b->GetLabelBox().getX();
    // Makes sure the two layouts differ clearly. If they were nearly equal, the comparisons at the
    // end would pass even when no new layout had happened.
    ASSERT_GT(wide->GetLabelBox().getX(), before + 10.0f);
    b->SetAttribute("is-icon", AttributeValue(false));
    EXPECT_FALSE(b->GetAttribute("is-icon").ToBool());
    b->SetAttribute("icon-text", AttributeValue(std::string("MM")));  // no layout without the icon
    // The new icon text is stored but the label has not moved. The layout is caught up when the
    // icon is switched on again below.
    EXPECT_NEAR(b->GetLabelBox().getX(), before, 1e-3f);
    b->SetAttribute("is-icon", AttributeValue(true));
    EXPECT_NEAR(b->GetLabelBox().getX(), wide->GetLabelBox().getX(), 1e-3f);
    EXPECT_NEAR(b->GetIconBox().getWidth(), wide->GetIconBox().getWidth(), 1e-3f);
}

TEST_F(DeclarativeButton, IconWithoutLabelIsCentredOrAtItsMargin)
{
    auto probe = Make<Button>(R"(<icon-button icon-text="M"/>)");
    const std::string size = std::to_string(SizeForGlyphWidth(probe->GetIcon().font, 19.6f));
    auto centred = Make<Button>("<icon-button icon-text=\"M\" icon-fontsize=\"" + size + "\"/>", 100, 30);
    // Without a label the glyph is centred by its own width: (100 - 20) / 2 = 40. The automatic
    // margins play no part in this.
    EXPECT_NEAR(centred->GetIconBox().getX(), 40.0f, 1e-3f);
    EXPECT_NEAR(centred->GetIconBox().getWidth(), 20.0f, 1e-3f);
    auto placed =
        Make<Button>("<icon-button icon-text=\"M\" icon-margin-before=\"5\" icon-fontsize=\"" + size + "\"/>", 100, 30);
    // An explicit margin before the icon ends the centring, and the glyph starts exactly there.
    EXPECT_NEAR(placed->GetIconBox().getX(), 5.0f, 1e-3f);
    // "text-margin-after" next to "icon-margin" is not read.
    auto margins = Make<Button>("<icon-button text=\"Cut\" icon-text=\"M\" icon-margin=\"8\" text-margin-after=\"10\" "
                                "icon-fontsize=\"" +
                                    size + "\"/>",
                                100, 30);
    // Had the text margin of 10 been applied, the label would end at 90 instead of at the right
    // edge.
    EXPECT_NEAR(margins->GetLabelBox().getRight(), 100.0f, 1e-3f);
}

TEST_F(DeclarativeButton, IconAttributeErrors)
{
    struct Case
    {
        const char* xml;
        const char* message;
    };
    const Case cases[] = {
        {R"(<icon-button icon-x="2" vertical-icon="1"/>)",
         "icon-button: icon-[x/y/w/h] incompatible with icon-margin, vertical-icon and text-before-icon."},
        {R"(<icon-button icon-margin="2" icon-margin-after="3"/>)",
         "icon-button: Can't set icon-margin if icon-margin-before or icon-margin-after is set."},
        {R"(<icon-button icon-rotation="361"/>)", "attribute icon-rotation too big: 361.000000 (max 360.000000)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WidgetTest::ErrorOf([&] { Make<Button>(c.xml); }), c.message) << c.xml;
    // The upper limit belongs to the allowed range: 360 builds, while 361 in the table above is
    // refused.
    EXPECT_EQ(WidgetTest::ErrorOf([&] { Make<Button>(R"(<icon-button icon-rotation="360"/>)"); }), "no error");
}

// The margin follows from the sizes: the spare halves are (60 - 20) / 2 = 20 and (20 - 10) / 2 =
// 5, and the smaller one, 5, is used on both axes. On the right side the knob starts at 60 - 5 -
// 20 = 35.
TEST_F(DeclarativeButton, SwitchKnobSlidesBetweenItsSides)
{
    struct Case
    {
        const char* label;
        const char* attributes;
        juce::Rectangle<float> off, on;
    };
    // A 20 x 10 knob in a 60 x 20 button: 5 px from the edges.
    const Case cases[] = {
        {"left to right", "", {5, 5, 20, 10}, {35, 5, 20, 10}},
        {"top to right", R"(switch-position="t" switch-active="r")", {5, 5, 20, 10}, {35, 5, 20, 10}},
        // A position of two sides, or of all four, names no single side:
        // the knob sits in the corner, without a margin.
        {"top to bottom-right", R"(switch-position="t" switch-active="br")", {5, 5, 20, 10}, {0, 0, 20, 10}},
        {"all sides to left", R"(switch-position="a" switch-active="l")", {0, 0, 20, 10}, {5, 5, 20, 10}},
    };
    for (const Case& c : cases) {
        auto b = Make<Button>(std::string(R"(<button switch="1" switch-w="20" switch-h="10" switch-color="FFFF0000" )") +
                                  c.attributes + "/>",
                              60, 20);
        EXPECT_TRUE(b->GetSwitch().enabled);
        // The bounds are compared exactly, which works because these small whole numbers have
        // exact float values.
        EXPECT_EQ(b->GetSwitchKnobBounds(), c.off) << c.label;
        b->SetToggleState(true);
        EXPECT_EQ(b->GetSwitchKnobBounds(), c.on) << c.label;
    }
    // Margin: the smaller of the two spare halves. A taller button shows the
    // bottom side apart from the top one.
    auto tall = Make<Button>(R"(<button switch="1" switch-w="20" switch-h="10" switch-position="b"/>)", 40, 60);
    // The spare halves are 10 and 25, so the margin is 10 and the knob's top lies at 60 - 10 - 10
    // = 40. Along the other axis it sits at the margin too; here that is also the centre, but in
    // the 60 px wide button above it is not.
    EXPECT_EQ(tall->GetSwitchKnobBounds(), juce::Rectangle<float>(10, 40, 20, 10));
    auto corner = Make<Button>(R"(<button switch="1" switch-w="20" switch-h="10" switch-position="lb"/>)", 40, 60);
    // Left and bottom together do not mean the lower left corner: the knob goes to the origin, as
    // with the other combined positions.
    EXPECT_EQ(corner->GetSwitchKnobBounds(), juce::Rectangle<float>(0, 0, 20, 10));
    // Without "switch-inactive-color" the knob keeps its colour when off.
    auto plain = Make<Button>(R"(<button switch="1" switch-w="20" switch-h="10" switch-color="FF00FF00"/>)", 60, 20);
    EXPECT_FALSE(plain->GetSwitch().hasInactiveColour);
    EXPECT_EQ(plain->GetSwitch().colour, 0xFF00FF00u);
}

TEST_F(DeclarativeButton, HitTestByImageAlphaOrBackground)
{
    // The last argument clears the image, so the half that is not painted stays fully transparent.
    juce::Image half(juce::Image::ARGB, 10, 10, true);
    half.clear({0, 0, 5, 10}, juce::Colours::white);  // opaque left half
    // createTempFile hands out an unused name and creates nothing, so the folder has to be made
    // before the image can be written into it.
    const juce::File folder = juce::File::createTempFile("buttonhit");
    folder.createDirectory();
    const juce::File file = folder.getChildFile("halfalpha.png");
    {
        // The inner scope closes the stream, which puts the whole PNG on disk before a button
        // tries to load it.
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(half, out);
    }
    const std::string left = file.getFullPathName().toStdString();
    struct Case
    {
        const char* label;
        std::string attributes;
        bool leftHit, rightHit;
    };
    // A background that was never set counts as a hit, but one given with alpha 00 does not,
    // unless the alpha test is switched off. With an image and no background, the alpha of the
    // image decides.
    const Case cases[] = {
        {"no background set", "", true, true},
        {"opaque background", R"(bg-color="FF102030")", true, true},
        {"transparent background", R"(bg-color="00102030")", false, false},
        {"transparent, alpha test off", R"(bg-color="00102030" alpha-hit-test="0")", true, true},
        {"the off image's alpha", "img-off=\"" + left + "\"", true, false},
    };
    for (const Case& c : cases) {
        auto b = Make<Button>("<button " + c.attributes + "/>", 100, 20);
        // The image is 10 px wide and the button 100, so x = 10 falls in the opaque left half of
        // the stretched image and x = 90 in the transparent right half.
        EXPECT_EQ(b->hitTest(10, 10), c.leftHit) << c.label;
        EXPECT_EQ(b->hitTest(90, 10), c.rightHit) << c.label;
    }
    // The expectations in the loop do not leave the function when they fail, so the folder is
    // removed after a failed check as well.
    folder.deleteRecursively();
}

}  // namespace
}  // namespace ButtonTest
