// The LED and the component list, built from GUI descriptions through the
// real UI builder and driven by synthesised clicks and keys; the painted
// fixtures are checked at points and left under artefacts/widgets/.
#include <string>
#include <vector>

#include "BuilderTestSupport.h"
#include "SliderTestSupport.h"
#include "jucekorvanelib/widgets/displays/Led.h"
#include "jucekorvanelib/widgets/displays/SCList.h"
#include "testsupport/Artefacts.h"

namespace BuilderTest {
namespace {

// The body is empty, so the cases below run on the state and set-up of CutParamFixture alone; the
// class only gives them a suite name of their own.
class DisplayTest : public CutParamFixture
{
};

// A press and a release on the component, with the modifier keys held.
void Click(SmartComponent& c, juce::ModifierKeys mods = {})
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    // One point serves as both the current and the press position, and one time as both event
    // times, so the event describes a still, single click with no drag distance.
    const juce::Point<float> p(2.0f, 2.0f);
    const juce::MouseEvent e(source, p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1, false);
    // The handlers are called directly, so hit testing, stacking order and the message loop play
    // no part: a component covered by another still gets the click.
    c.mouseDown(e);
    c.mouseUp(e);
}

const juce::ModifierKeys kCtrl(juce::ModifierKeys::ctrlModifier);
const juce::ModifierKeys kShift(juce::ModifierKeys::shiftModifier);

// ------------------------------------------------------------------ LED

TEST(LedAlpha, FollowsTheValueRounded)
{
    // The scale is 255 with rounding: 0.002 gives 0.51 and so 1, where truncation would give 0;
    // 0.5 gives 127.5 and so 128. The values below 0 and above 1 pin the clamping at both ends.
    const std::pair<float, int> cases[] = {{-0.5f, 0}, {0.0f, 0},    {0.002f, 1},  {0.5f, 128},
                                           {0.999f, 255}, {1.0f, 255}, {1.7f, 255}};
    for (const auto& [value, alpha] : cases)
        EXPECT_EQ(Led::AlphaFor(value), alpha) << value;
}

TEST_F(DisplayTest, LedLightsInsetInItsFrame)
{
    NewBuilder();
    // The parameters take the ids 10 to 13 in this order. They have to be in the builder before
    // Build, because the LED elements refer to them by name.
    const std::pair<const char*, float> params[] = {{"Off", 0.0f}, {"Half", 0.5f}, {"Full", 1.0f}, {"Tall", 0.75f}};
    for (int i = 0; i < 4; ++i)
        builder->AddParam(10 + i, params[i].first, {"a", "b"}, params[i].second);
    ASSERT_TRUE(Build(R"(<rootnode><components><smartcomponent title="panel" w="150" h="90" bg-color="ff303030">
      <led title="off" x="0" y="0" w="40" h="40" param="Off" bg-color="ff000000" fg-color="ff00ff00"/>
      <led title="half" x="50" y="0" w="40" h="40" param="Half" bg-color="ff000000" fg-color="ff00ff00"/>
      <led title="full" x="100" y="0" w="40" h="40" param="Full" bg-color="ff000000" fg-color="ff00ff00"/>
      <led title="tall" x="0" y="50" w="20" h="40" param="Tall" bg-color="ff000000" fg-color="ffffa000"/>
    </smartcomponent></components></rootnode>)"))
        << Error();
    auto* half = As<Led>("half");
    ASSERT_NE(half, nullptr);
    // Before the first update only the component's own drawing shows: its
    // foreground layer all over, no light inset in the frame.
    EXPECT_FALSE(half->HasValue());
    // Column 3 lies inside the 6-pixel inset, where a lit LED shows its black frame, so green here
    // proves that the light has not been drawn yet.
    EXPECT_EQ(WidgetTest::Pixel(WidgetTest::Render(*half), 3, 20), 0xff00ff00u);

    std::vector<double> heard;
    SignalSlotEntry entry;
    ASSERT_TRUE(half->GetSignal("ParameterValueChanged", entry));
    // The cast has to name the exact signal type, or boost::any_cast throws. The connection is
    // made before the updates below, otherwise the value would go unheard.
    boost::any_cast<boost::signals2::signal<void(double)>*>(entry.mValue)->connect([&](double v) {
        heard.push_back(v);
    });
    // The id -1 names no parameter, yet each LED takes its value from this call. Only the "half"
    // signal is connected, hence a single 0.5 in the list.
    for (const char* name : {"off", "half", "full", "tall"})
        As<Led>(name)->UpdateViewFromModel(-1);
    EXPECT_EQ(heard, (std::vector<double>{0.5}));

    const juce::Image image = Korvane::TestSupport::PaintAndSave(*Comp("panel"), "widgets/leds.png");
    // Off: only the frame colour; half: green at alpha 128 over black; full:
    // green.
    EXPECT_EQ(WidgetTest::Pixel(image, 20, 20), 0xff000000u);
    // The second LED starts at x = 50, so its centre is at 70 in the panel. Blending at alpha 128
    // may round either way, which the tolerance of 2 allows for.
    const juce::Colour centre = image.getPixelAt(70, 20);
    EXPECT_NEAR(centre.getGreen(), 128, 2);
    EXPECT_EQ(centre.getRed(), 0);
    EXPECT_EQ(WidgetTest::Pixel(image, 120, 20), 0xff00ff00u);
    // The light is inset by 15 % of the width: 6 pixels of a 40-pixel LED.
    EXPECT_EQ(WidgetTest::Pixel(image, 105, 20), 0xff000000u);
    EXPECT_EQ(WidgetTest::Pixel(image, 120, 4), 0xff000000u);
    EXPECT_EQ(WidgetTest::Pixel(image, 107, 20), 0xff00ff00u);
    // In a 40-pixel LED the light covers rows 6 to 33, so 33 is its last row and 35 already lies
    // in the lower frame.
    EXPECT_EQ(WidgetTest::Pixel(image, 120, 33), 0xff00ff00u);
    EXPECT_EQ(WidgetTest::Pixel(image, 120, 35), 0xff000000u);
    // A tall narrow one keeps the width's inset (3 pixels) at its top and
    // bottom.
    EXPECT_EQ(WidgetTest::Pixel(image, 10, 51), 0xff000000u);
    // This LED starts at y = 50, and 15 % of its width of 20 is 3, so the light runs from 53 to
    // 86. An inset taken from the height would be 6 and would leave rows 54 and 86 black.
    EXPECT_NE(WidgetTest::Pixel(image, 10, 54), 0xff000000u);
    EXPECT_NE(WidgetTest::Pixel(image, 10, 86), 0xff000000u);
    EXPECT_EQ(WidgetTest::Pixel(image, 10, 88), 0xff000000u);
}

TEST_F(DisplayTest, LedImageTakesTheValueAsOpacity)
{
    // The image holder stays in scope to the end of the test, so the file written next is there
    // while the LED is built and drawn.
    SliderTest::TempImages images;
    const std::string white = images.Write("white.png", juce::Colours::white, 8, 8);
    ASSERT_TRUE(BuildWith(R"(<led title="led" w="20" h="20" param="Cut" bg-color="ff000000" image=")" + white +
                          "\"/>"))
        << Error();
    auto* led = As<Led>("led");
    ASSERT_NE(led, nullptr);
    // A value beyond the range has to give full opacity and not wrap round, so the white image
    // hides the black background completely.
    SetCut(1.5f, *led);
    EXPECT_EQ(WidgetTest::Pixel(WidgetTest::Render(*led), 10, 10), 0xffffffffu);  // fully opaque above 1
    SetCut(0.5f, *led);
    // White at alpha 128 over black leaves each channel at about 128.
    EXPECT_NEAR(WidgetTest::Render(*led).getPixelAt(10, 10).getRed(), 128, 2);

    // A missing image has to fail the whole build, with an error that names both the file and the
    // LED's title.
    EXPECT_FALSE(BuildWith(R"(<led title="led" w="20" h="20" param="Cut" image="missing.png"/>)"));
    EXPECT_NE(Error().find("Can't find image missing.png for Led led"), std::string::npos) << Error();
}

// ------------------------------------------------------------------ component list

// Items 1 to count of the list "list", 20 pixels high, stacked.
std::string Items(int count)
{
    std::string xml;
    // Item n starts at (n - 1) * 20, so item 3 covers rows 40 to 59 and the items touch without
    // gaps. The titles only suit a list titled "list", since items are found by that prefix.
    for (int n = 1; n <= count; ++n) {
        const std::string number = std::to_string(n);
        xml += "<smartcomponent title=\"list_Item_" + number + "\" x=\"0\" y=\"" + std::to_string((n - 1) * 20) +
               "\" w=\"100\" h=\"20\" bg-color=\"ff000080\" text=\"Item " + number + "\" text-color=\"ffffffff\"/>";
    }
    return xml;
}

TEST_F(DisplayTest, ListItemsAreFoundByNumberUntilTheFirstGap)
{
    ASSERT_TRUE(BuildWith(R"(<sclist title="list" w="100" h="100">
        <smartcomponent title="list_Item_1" w="100" h="20"/><smartcomponent title="list_Item_2" w="100" h="20"/>
        <smartcomponent title="list_Item_4" w="100" h="20"/></sclist>)"))
        << Error();
    auto* list = As<SCList>("list");
    ASSERT_NE(list, nullptr);
    // The size is asserted before the elements are read. Items are numbered from 1 in their titles
    // but from 0 in the list.
    ASSERT_EQ(list->GetItems().size(), 2u);
    EXPECT_EQ(list->GetItems()[0].component, Comp("list_Item_1"));
    EXPECT_EQ(list->GetItems()[1].component, Comp("list_Item_2"));
    // Item 4 is not a list item: clicking it selects nothing.
    Click(*Comp("list_Item_4"));
    EXPECT_EQ(list->GetLastActive(), -1);
}

TEST_F(DisplayTest, ListKeysMoveTheSelection)
{
    // The start and the expected result are indexes from 0, so the last of 5 items is 4.
    struct Case
    {
        int items;
        int start;  // -1: nothing selected
        int key;
        int selected;
    };
    // A page is a tenth of the items, rounded up: 12 items give 1.2 and so 2, which takes 5 to 7.
    // Moves stop at the ends, as 11 staying at 11 and 1 going to 0 show. With nothing selected,
    // Down picks the first item.
    const Case cases[] = {
        {5, 0, juce::KeyPress::upKey, 0},        {5, 4, juce::KeyPress::downKey, 4},
        {5, 2, juce::KeyPress::upKey, 1},        {5, 2, juce::KeyPress::downKey, 3},
        {5, 2, juce::KeyPress::pageUpKey, 1},    {5, 3, juce::KeyPress::pageDownKey, 4},  // 10 %, rounded up: 1
        {12, 5, juce::KeyPress::pageDownKey, 7}, {12, 11, juce::KeyPress::pageDownKey, 11},
        {12, 1, juce::KeyPress::pageUpKey, 0},   {5, -1, juce::KeyPress::downKey, 0},
    };
    for (const Case& c : cases) {
        // Each case builds its own list, so no selection carries over from the case before.
        ASSERT_TRUE(BuildWith("<sclist title=\"list\" w=\"100\" h=\"300\">" + Items(c.items) + "</sclist>"))
            << Error();
        auto* list = As<SCList>("list");
        if (c.start >= 0)
            list->Select(c.start, false);
        // The capture starts after Select, so that the line looked for below comes from the key
        // press.
        LogCapture log;
        // The key counts as handled even when the selection is already at the end and stays put.
        EXPECT_TRUE(list->keyPressed(juce::KeyPress(c.key)));
        EXPECT_EQ(list->GetLastActive(), c.selected) << c.items << " items from " << c.start;
        EXPECT_EQ(list->GetSelection(), (std::vector<int32_t>{c.selected}));
        EXPECT_TRUE(log.Contains("pressed on SCList list, current idx = " + std::to_string(c.selected)));
    }
    // JUCE offers a key to the parent component when this returns false, so a key the list has no
    // use for must not be swallowed.
    EXPECT_FALSE(As<SCList>("list")->keyPressed(juce::KeyPress('a')));
}

TEST_F(DisplayTest, ListClicksWithCtrlAndShift)
{
    ASSERT_TRUE(BuildWith(R"(<sclist title="list" w="100" h="100" active-color="ffff0000">)" + Items(5) +
                          "</sclist>"))
        << Error();
    auto* list = As<SCList>("list");
    ASSERT_NE(list, nullptr);
    std::vector<std::pair<std::string, int>> heard;
    SignalSlotEntry entry;
    ASSERT_TRUE(list->GetSignal("SCList_LastActive", entry));
    boost::any_cast<boost::signals2::signal<void(const std::string&, int)>*>(entry.mValue)
        ->connect([&](const std::string& name, int index) { heard.emplace_back(name, index); });
    // Takes the number used in the title; the matching list index is one lower.
    auto item = [&](int n) { return Comp("list_Item_" + std::to_string(n)); };

    Click(*item(2));
    EXPECT_EQ(list->GetSelection(), (std::vector<int32_t>{1}));
    // A shift click from item 2 to item 5 selects 2 to 5; item 2 stays last
    // active.
    Click(*item(5), kShift);
    EXPECT_EQ(list->GetLastActive(), 1);
    // The selection is sorted first because only its content matters here, not the order in which
    // the list holds it.
    std::vector<int32_t> selection = list->GetSelection();
    std::sort(selection.begin(), selection.end());
    EXPECT_EQ(selection, (std::vector<int32_t>{1, 2, 3, 4}));
    // Only the latest emission is compared, so the number of emissions is left open.
    EXPECT_EQ(heard.back(), (std::pair<std::string, int>{"list", 1}));
    // Selected items wear the active colour, the others keep theirs.
    EXPECT_EQ(item(1)->GetBackground().GetColour().getARGB(), 0xff000080u);
    for (int n = 2; n <= 5; ++n)
        EXPECT_EQ(item(n)->GetBackground().GetColour().getARGB(), 0xffff0000u) << n;
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*list, "widgets/sclist.png");
    // Row 10 falls in item 1, which is not selected, and row 70 in item 4, which covers rows 60 to
    // 79 and is.
    EXPECT_EQ(WidgetTest::Pixel(image, 3, 10), 0xff000080u);
    EXPECT_EQ(WidgetTest::Pixel(image, 3, 70), 0xffff0000u);

    // A Ctrl click takes an item out, or adds one.
    Click(*item(3), kCtrl);
    // Item 3 has index 2, so that is the number which must be gone from the selection.
    selection = list->GetSelection();
    EXPECT_EQ(std::count(selection.begin(), selection.end(), 2), 0);
    EXPECT_EQ(item(3)->GetBackground().GetColour().getARGB(), 0xff000080u);
    Click(*item(1), kCtrl);
    // Unlike the Shift click, a Ctrl click that adds an item also makes it the last active one.
    EXPECT_EQ(list->GetLastActive(), 0);
    // A plain click starts again.
    Click(*item(4));
    EXPECT_EQ(list->GetSelection(), (std::vector<int32_t>{3}));
    // Item 2 was still selected before the plain click, so this checks that dropping an item
    // restores its own colour.
    EXPECT_EQ(item(2)->GetBackground().GetColour().getARGB(), 0xff000080u);
}

TEST_F(DisplayTest, ListCtrlClickOnTheOnlySelectedItem)
{
    // The same two clicks run under both settings: the Ctrl click empties the selection only if
    // the list allows that, and otherwise changes nothing.
    for (const bool allowEmpty : {false, true}) {
        ASSERT_TRUE(BuildWith(std::string(R"(<sclist title="list" w="100" h="100" allow-empty-selection=")") +
                              (allowEmpty ? "1" : "0") + "\">" + Items(3) + "</sclist>"))
            << Error();
        auto* list = As<SCList>("list");
        Click(*Comp("list_Item_2"));
        Click(*Comp("list_Item_2"), kCtrl);
        if (allowEmpty) {
            EXPECT_TRUE(list->GetSelection().empty());
            EXPECT_EQ(list->GetLastActive(), -1);
        } else {
            EXPECT_EQ(list->GetSelection(), (std::vector<int32_t>{1}));
            EXPECT_EQ(list->GetLastActive(), 1);
        }
    }
}

TEST_F(DisplayTest, ListCleanButtonsAndTheSlot)
{
    ASSERT_TRUE(BuildWith(R"(<sclist title="list" w="100" h="100">
        <smartcomponent title="list_Item_1" w="100" h="20"/>
        <smartcomponent title="list_Item_2" y="20" w="100" h="20">
          <smartcomponent title="list_Item_2_Clean" x="80" w="20" h="20"/>
        </smartcomponent></sclist>)"))
        << Error();
    auto* list = As<SCList>("list");
    ASSERT_NE(list, nullptr);
    std::vector<std::pair<std::string, int>> cleaned;
    SignalSlotEntry entry;
    ASSERT_TRUE(list->GetSignal("SCList_CleanItem", entry));
    boost::any_cast<boost::signals2::signal<void(const std::string&, int)>*>(entry.mValue)
        ->connect([&](const std::string& name, int index) { cleaned.emplace_back(name, index); });
    Click(*Comp("list_Item_2_Clean"));
    // The press and the release together give one emission, with the index of the item that holds
    // the button.
    EXPECT_EQ(cleaned, (std::vector<std::pair<std::string, int>>{{"list", 1}}));

    list->Select(0, false);
    // The slot takes an index from 0, and the new item replaces the one selected before instead of
    // joining it.
    EXPECT_TRUE(list->Invoke<void(int)>("SCList_UpdateLastActive", 1));
    EXPECT_EQ(list->GetSelection(), (std::vector<int32_t>{1}));
    EXPECT_EQ(list->GetLastActive(), 1);
}

TEST_F(DisplayTest, ListFollowsTheSizesOfItsItems)
{
    ASSERT_TRUE(BuildWith(R"(<sclist title="list" w="100" h="80" fit-on-child-resize="1">)" + Items(4) +
                          "</sclist>"))
        << Error();
    auto* list = As<SCList>("list");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetVisibleItemCount(), 4u);
    // The list announces its new height to what follows it.
    std::vector<int> heights;
    SignalSlotEntry entry;
    ASSERT_TRUE(list->GetSignal("HeightChanged", entry));
    boost::any_cast<boost::signals2::signal<void(int)>*>(entry.mValue)->connect([&](int h) { heights.push_back(h); });
    SmartComponent* third = Comp("list_Item_3");
    // Item 3 grows from 20 to 30 pixels and keeps its top at 40; item 4 moves to 70, and the list
    // ends at 90.
    third->setSize(third->getWidth(), 30);
    EXPECT_EQ(Comp("list_Item_3")->getY(), 40);
    EXPECT_EQ(Comp("list_Item_4")->getY(), 70);
    EXPECT_EQ(list->getHeight(), 90);
    ASSERT_FALSE(heights.empty());
    EXPECT_EQ(heights.back(), 90);
    // A hidden item leaves its place to the next one once the list is
    // stacked again from the top.
    Comp("list_Item_2")->setVisible(false);
    // Resizing the first item triggers the stacking: item 3 follows at 25, item 4 at 25 + 30 = 55,
    // and the list ends at 55 + 20 = 75.
    Comp("list_Item_1")->setSize(100, 25);
    EXPECT_EQ(list->GetVisibleItemCount(), 3u);
    EXPECT_EQ(Comp("list_Item_3")->getY(), 25);
    EXPECT_EQ(Comp("list_Item_4")->getY(), 55);
    EXPECT_EQ(list->getHeight(), 75);
    // The list's width is the items' width.
    list->setSize(140, list->getHeight());
    EXPECT_EQ(Comp("list_Item_4")->getWidth(), 140);
}

}  // namespace
}  // namespace BuilderTest
