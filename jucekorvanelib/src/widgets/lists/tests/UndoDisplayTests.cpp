// The undo history display and its list built by the real builder over the
// real undo history, reached through the preset manager: buttons, tooltips
// and rows after edits, undo and redo by button and by row, tooltips cut at
// whole characters, the brightness of the rows, inert widgets, scrolling and
// painted fixtures.
#include <cstdint>
#include <string>

#include "ListTestSupport.h"
#include "SliderTestSupport.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/lists/UndoSystemDisplay.h"

namespace ListTest {
namespace {

using Korvane::JuceKorvaneLib::BasicPresetManager;
using Korvane::JuceKorvaneLib::CutTooltipText;
using Korvane::JuceKorvaneLib::ResultList;
using Korvane::JuceKorvaneLib::UndoSystemDisplay;
using Korvane::JuceKorvaneLib::UndoSystemDisplayList;

// Both values repeat bg-color and bg-active-color from kListLook. The painted test compares pixels
// with them, so a change on one side needs the same change on the other.
constexpr uint32_t kListBackground = 0xFF101418;
constexpr uint32_t kActiveRow = 0xFF2A5080;

const char* const kListLook =
    "title-color=\"0xFFFFFFFF\" header-color=\"0xFF202020\" bar-color=\"0xFF404040\" font=\"&lt;Sans-Serif&gt;\" "
    "fontsize-title=\"12\" fontsize=\"13\" scrollbar-width=\"6\" row-height=\"20\" bg-hover-color=\"0xFF303840\" "
    "bg-active-color=\"0xFF2A5080\" text-hover-color=\"0xFFFFFFFF\" text-active-color=\"0xFFFFFFFF\" "
    "text-color-grey=\"0xFF808080\" bg-color=\"0xFF101418\" text-color=\"0xFFE0E0E0\"";

// The buttons' look: while disabled a darker background and a dimmed text
// instead of the grey wash.
const std::string kButtonLook = "bg-color=\"0xFF3A3A3A\" text-color=\"0xFFE0E0E0\" disable-bg-color=\"0xFF1E1E1E\" "
                                "disable-text-color=\"0xFF707070\" disable-color=\"0x00FFFFFF\"";
// Has to stay below kButtonLook: both are strings built at start-up in the order of their
// definition. The three titles are what the display finds its buttons by, and it stays inactive
// when one is absent.
const std::string kButtons = "<button title=\"Undo\" w=\"60\" h=\"24\" text=\"Undo\" " + kButtonLook + "/>" +
                             "<button title=\"Redo\" x=\"70\" w=\"60\" h=\"24\" text=\"Redo\" " + kButtonLook + "/>" +
                             "<button title=\"ShowHistory\" x=\"140\" w=\"60\" h=\"24\" text=\"History\" " +
                             kButtonLook + "/>";

// "Cutoff" (700) and "Resonance" (701); each write is a transaction.
class UndoDisplayTest : public ListFixture
{
protected:
    // Some tests call this again by hand to start over in the middle, so it has to work when run
    // repeatedly on one fixture object.
    void SetUp() override
    {
        ListFixture::SetUp();
        store.Add(700, "Cutoff");
        store.Add(701, "Resonance");
    }
    // Puts the display and the list into one tree, so both follow the same history. The buttons
    // are a parameter so that a test can leave one out or replace it by another kind of widget.
    bool Build(const std::string& displayAttributes = {}, const std::string& buttons = kButtons)
    {
        return BuildStore("<undosystemdisplay title=\"UD\" w=\"200\" h=\"24\" " + displayAttributes + ">" + buttons +
                              "</undosystemdisplay><undosystemdisplaylist title=\"UL\" y=\"40\" w=\"300\" h=\"60\" " +
                              kListLook + "/>",
                          "");
    }
    UndoSystemDisplay* Display() const { return As<UndoSystemDisplay>("UD"); }
    UndoSystemDisplayList* List() const { return As<UndoSystemDisplayList>("UL"); }
    SmartComponent* Button(const char* name) const { return Comp(name); }
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (int i = 0; i < List()->ResultList::GetNumRows(); ++i)
            rows.push_back(List()->GetCellText(i, 0));
        return rows;
    }
    // Calls the handlers directly, past JUCE's own event dispatch, so no hit test is made and the
    // coordinates are those of the component itself, not of its parent.
    void Click(juce::Component& c, int x, int y)
    {
        c.mouseDown(SliderTest::Mouse(c, static_cast<float>(x), static_cast<float>(y)));
        c.mouseUp(SliderTest::Mouse(c, static_cast<float>(x), static_cast<float>(y)));
    }
    // Two parameter edits, each its own transaction.
    void TwoChanges()
    {
        // From an empty history this gives three rows, "Initial State", "Cutoff" and "Resonance",
        // with the current index at 2.
        store.Write(700, 0.5f, true);
        store.Write(701, 0.3f, true);
    }
};

TEST_F(UndoDisplayTest, AnEmptyHistoryOffersNothing)
{
    ASSERT_TRUE(Build()) << Error();
    ASSERT_TRUE(Display()->IsActive());
    EXPECT_FALSE(Button("Undo")->isEnabled());
    EXPECT_FALSE(Button("Redo")->isEnabled());
    EXPECT_EQ(Button("Undo")->GetTooltipText(), "Undo");
    EXPECT_EQ(Button("Redo")->GetTooltipText(), "Redo");
    // Row 0 stands for the state before any edit, so the list has one row more than there are
    // transactions, and a row number equals the history index it leads to.
    EXPECT_EQ(Rows(), std::vector<std::string>{"Initial State"});
    EXPECT_EQ(List()->GetSelection(), std::vector<int>{0});
}

TEST_F(UndoDisplayTest, TwoChangesAndOneUndo)
{
    ASSERT_TRUE(Build()) << Error();
    TwoChanges();
    undo.Undo();
    EXPECT_TRUE(Button("Undo")->isEnabled());
    EXPECT_TRUE(Button("Redo")->isEnabled());
    // After one undo the index is 1. Undo names the transaction that led to the current state,
    // Redo the one that follows it.
    EXPECT_EQ(Button("Undo")->GetTooltipText(), "Undo \"Cutoff\"");
    EXPECT_EQ(Button("Redo")->GetTooltipText(), "Redo \"Resonance\"");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Initial State", "Cutoff", "Resonance"}));
    EXPECT_EQ(List()->GetSelection(), std::vector<int>{1});
    // The list follows its rows: three rows of 20 pixels.
    EXPECT_EQ(List()->getHeight(), 60);

    // A button that shows only the parameter name keeps the plain text.
    ASSERT_TRUE(Button("Undo")->Invoke<void(int)>("TooltipDisplayOnlyParamName", 1));
    // The pointer enters the button between the slot call and the check, so what is tested is the
    // text shown on hover. The option belongs to one button: Redo keeps its parameter name.
    Button("Undo")->mouseEnter(SliderTest::Mouse(*Button("Undo"), 5, 5));
    EXPECT_EQ(Button("Undo")->GetTooltipText(), "Undo");
    EXPECT_EQ(Button("Redo")->GetTooltipText(), "Redo \"Resonance\"");
}

TEST_F(UndoDisplayTest, ButtonsAndRowsMoveTheHistory)
{
    ASSERT_TRUE(Build()) << Error();
    TwoChanges();
    auto* undoButton = dynamic_cast<Korvane::JuceKorvaneLib::Button*>(Button("Undo"));
    ASSERT_NE(undoButton, nullptr);
    Click(*Button("Undo"), 5, 5);
    EXPECT_EQ(undo.GetCurrentIndex(), 1);
    EXPECT_FLOAT_EQ(store[701].value, 0.0f);
    // The button acts as a plain push button here: a click that has run the undo must not leave it
    // toggled on.
    EXPECT_FALSE(undoButton->GetToggleState());
    Click(*Button("Redo"), 5, 5);
    EXPECT_EQ(undo.GetCurrentIndex(), 2);
    EXPECT_FLOAT_EQ(store[701].value, 0.3f);
    EXPECT_EQ(List()->GetSelection(), std::vector<int>{2});

    // The first row undoes everything, the last one redoes everything.
    Click(*List(), 10, 5);
    EXPECT_EQ(undo.GetCurrentIndex(), 0);
    EXPECT_FLOAT_EQ(store[700].value, 0.0f);
    EXPECT_EQ(List()->GetSelection(), std::vector<int>{0});
    EXPECT_FALSE(Button("Undo")->isEnabled());
    // Rows are 20 pixels high, so y = 45 falls into row 45 / 20 = 2, as y = 5 above fell into row
    // 0. A click on a row jumps over several transactions at once.
    Click(*List(), 10, 45);
    EXPECT_EQ(undo.GetCurrentIndex(), 2);
    EXPECT_FLOAT_EQ(store[700].value, 0.5f);
    EXPECT_FLOAT_EQ(store[701].value, 0.3f);
    EXPECT_EQ(List()->GetSelection(), std::vector<int>{2});
}

TEST_F(UndoDisplayTest, TooltipsAreCutAtWholeCharacters)
{
    // A text is cut once its size in bytes reaches max, so 10 bytes at 10 are cut and 9 are not.
    // The cut keeps at most kept bytes, fewer if the last character would be split, and then adds
    // three dots.
    struct Case
    {
        const char* label;
        std::string text;
        std::size_t max, kept;
        std::string expected;
    };
    const std::string ascii20 = "Undo \"Filter cutoff\"";
    // Traced for the 2-byte character: "Undo" with the space and the quote fills bytes 0 to 5, and
    // the accented letter takes 6 and 7. A cut at 7 would split it, so only 6 bytes stay. In the
    // 3-byte case the character starts at byte 5, so 5 stay; in the next one it ends exactly at 7
    // and is kept.
    const Case cases[] = {
        {"20 bytes at 10", ascii20, 10, 7, "Undo \"F..."},
        {"9 bytes at 10", "Undo \"ab\"", 10, 7, "Undo \"ab\""},
        {"10 bytes at 10", "Undo \"abc\"", 10, 7, "Undo \"a..."},
        {"a 2-byte character over the cut", "Undo \"\xC3\xA9" "clat du son\"", 10, 7, "Undo \"..."},
        {"a 3-byte character over the cut", "Undo \xE2\x82\xAC\"abcdefghij\"", 10, 7, "Undo ..."},
        {"a character ending at the cut", "Undo \xC3\xA9\"abcdefghijk\"", 10, 7, "Undo \xC3\xA9..."},
        {"a maximum of 0 keeps the whole text before the dots", "Undo", 0, SIZE_MAX - 2, "Undo..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CutTooltipText(c.text, c.max, c.kept), c.expected) << c.label;

    // The display's limits: the default, a small one, a negative one.
    struct Limit
    {
        const char* attribute;
        std::size_t max, kept;
    };
    // The default 150 keeps 147, leaving room for the dots, while the small limit 4 keeps 3. A
    // negative attribute counts as 0, and 0 - 3 wraps around in size_t to SIZE_MAX - 2, which is
    // longer than any text and so keeps all of it.
    for (const Limit& l : {Limit{"", 150, 147}, Limit{"tooltip-max-length=\"4\"", 4, 3},
                           Limit{"tooltip-max-length=\"-5\"", 0, SIZE_MAX - 2}}) {
        SetUp();
        ASSERT_TRUE(Build(l.attribute)) << Error();
        EXPECT_EQ(Display()->GetTooltipMaxLength(), l.max) << l.attribute;
        EXPECT_EQ(Display()->GetTooltipKeptLength(), l.kept) << l.attribute;
    }

    // A 20-byte tooltip of a named transaction at the limit 10.
    SetUp();
    ASSERT_TRUE(Build("tooltip-max-length=\"10\"")) << Error();
    // The literal is split because c is a hex digit: written in one piece, the escape before it
    // would swallow the letter. The write falls inside the open transaction, so the tooltip
    // carries the transaction's name and not "Cutoff".
    undo.BeginTransaction("\xC3\xA9" "clat du son", true);
    store.Write(700, 0.5f, true);
    undo.EndTransaction(false);
    ASSERT_EQ(std::string("Undo \"\xC3\xA9" "clat du son\"").size(), 20u);
    EXPECT_EQ(Button("Undo")->GetTooltipText(), "Undo \"...");
}

TEST_F(UndoDisplayTest, RowsBrightenTowardsTheLatestAndASingleRowIsFullyBright)
{
    ASSERT_TRUE(Build()) << Error();
    UndoSystemDisplayList* list = List();
    EXPECT_TRUE(list->HasTextGradient());
    EXPECT_FLOAT_EQ(list->RowBrightness(0), 1.0f);  // "Initial State" alone
    juce::Colour first(0xFFC0C0C0), others(0xFF808080);
    list->AdjustRowColours(first, others, 0);
    EXPECT_EQ(first.getARGB(), 0xFFC0C0C0u);

    TwoChanges();
    // The three values fit 0.6 + 0.4 * row / (rows - 1). With a single row that quotient would be
    // 0 / 0, which is why the lone row above is checked separately for 1.0.
    EXPECT_FLOAT_EQ(list->RowBrightness(0), 0.6f);
    EXPECT_FLOAT_EQ(list->RowBrightness(1), 0.8f);
    EXPECT_FLOAT_EQ(list->RowBrightness(2), 1.0f);
    list->AdjustRowColours(first, others, 0);
    // The colour is stored in 8-bit channels, so the scaled brightness may be off by rounding; the
    // tolerance is one step of 255.
    EXPECT_NEAR(first.getBrightness(), juce::Colour(0xFFC0C0C0).getBrightness() * 0.6f, 1.0f / 255.0f);
    list->SetTextGradient(false);
    juce::Colour unchanged(0xFFC0C0C0);
    list->AdjustRowColours(unchanged, others, 0);
    EXPECT_EQ(unchanged.getARGB(), 0xFFC0C0C0u);
}

TEST_F(UndoDisplayTest, WithoutTheHistoryOrAButtonTheWidgetsStayInert)
{
    // A preset manager without a controller hands out no history.
    BasicPresetManager bare;
    // Has to happen before Build, which passes the shared data on to the widgets. Only the address
    // is stored, so the manager must live as long as they may use it.
    builder->GetShared().mPresetManager = &bare;
    ASSERT_TRUE(Build()) << Error();
    EXPECT_FALSE(Display()->IsActive());
    // An active display would have disabled this button, as the history is empty. Enabled and
    // without a tooltip, it shows that the display never touched it.
    EXPECT_TRUE(Button("Undo")->isEnabled());
    EXPECT_EQ(Button("Undo")->GetTooltipText(), "");
    EXPECT_EQ(List()->ResultList::GetNumRows(), 0);
    Click(*Button("Undo"), 5, 5);
    Click(*List(), 10, 5);
    EXPECT_TRUE(undo.GetListeners().empty());

    // A display without "ShowHistory" leaves its buttons alone.
    SetUp();
    ASSERT_TRUE(Build({}, "<button title=\"Undo\" w=\"60\" h=\"24\"/><button title=\"Redo\" x=\"70\" w=\"60\" h=\"24\"/>"))
        << Error();
    EXPECT_FALSE(Display()->IsActive());
    TwoChanges();
    EXPECT_EQ(Button("Undo")->GetTooltipText(), "");
    Click(*Button("Undo"), 5, 5);
    // The index stays at 2 after the click: without an active display the button has no link to
    // the history.
    EXPECT_EQ(undo.GetCurrentIndex(), 2);
    EXPECT_EQ(undo.GetListeners().size(), 1u);  // the list's

    // Children of the right names that are no buttons leave it inert too.
    SetUp();
    ASSERT_TRUE(Build({}, "<ibutton title=\"Undo\" w=\"60\" h=\"24\"/><ibutton title=\"Redo\" x=\"70\" w=\"60\" "
                          "h=\"24\"/><smartcomponent title=\"ShowHistory\" x=\"140\" w=\"60\" h=\"24\"/>"))
        << Error();
    EXPECT_FALSE(Display()->IsActive());
    TwoChanges();
    const int current = undo.GetCurrentIndex();
    EXPECT_EQ(Button("Undo")->GetTooltipText(), "");
    Click(*Button("Undo"), 5, 5);
    EXPECT_EQ(undo.GetCurrentIndex(), current);

    // Both widgets leave the history when they go.
    builder.reset();
    // The history outlives the widgets here. A listener that stayed registered would be called
    // after its destruction at the next edit.
    root.reset();
    EXPECT_TRUE(undo.GetListeners().empty());
}

TEST_F(UndoDisplayTest, TheListScrollsSoThatTheCurrentStateIsTheThirdVisibleRow)
{
    WidgetTest::XmlNodes nodes;
    const XmlNode* node = nodes.Node(std::string("<undosystemdisplaylist ") + kListLook + "/>");
    // Built by hand rather than by the builder so that it can sit in a viewport of a known size.
    // The calls the builder would otherwise make, such as UpdateAfterChildrenLoading, are
    // therefore made here.
    UndoSystemDisplayList list("UL7", ResultList::GetResultListAttributes(node, "UL7", builder->GetShared()),
                               static_cast<IUndoSystemGetter*>(presets.GetUndoSystemGetter()));
    list.setBounds(0, 0, 300, 20);
    list.UpdateAfterChildrenLoading();
    juce::Viewport viewport;
    viewport.setSize(300, 60);
    // With false the viewport does not take ownership; the list is a local object and must not be
    // deleted by it.
    viewport.setViewedComponent(&list, false);
    // All six writes go to the same parameter and still give six transactions, so with the initial
    // state there are 7 rows, 140 pixels in a view of 60.
    for (int i = 0; i < 6; ++i)
        store.Write(700, 0.1f * static_cast<float>(i + 1), true);
    ASSERT_EQ(list.ResultList::GetNumRows(), 7);
    undo.GoTo(5);
    EXPECT_EQ(list.GetSelection(), std::vector<int>{5});
    // Row 5 becomes the third visible row when row 5 - 2 = 3 is at the top, at 60 pixels. For row
    // 1 the result would be -1, so the view stays at 0.
    EXPECT_EQ(viewport.getViewPositionY(), 3 * list.GetRowHeight());
    undo.GoTo(1);
    EXPECT_EQ(viewport.getViewPositionY(), 0);
}

TEST_F(UndoDisplayTest, PaintedDisplayAndList)
{
    ASSERT_TRUE(Build()) << Error();
    TwoChanges();
    undo.Undo();
    const juce::Image display = Paint(*Display(), "undosystemdisplay");
    // Both steps are possible: both buttons wear their enabled look; after
    // a full undo the Undo button wears its disabled one.
    EXPECT_EQ(WidgetTest::Pixel(display, 3, 3), 0xFF3A3A3Au);
    // Redo starts at x = 70, so x = 73 is as far inside it as x = 3 is inside Undo, close to the
    // corner and away from the text.
    EXPECT_EQ(WidgetTest::Pixel(display, 73, 3), 0xFF3A3A3Au);
    undo.Undo();
    const juce::Image allUndone = Paint(*Display(), "undosystemdisplay_undone");
    EXPECT_EQ(WidgetTest::Pixel(allUndone, 3, 3), 0xFF1E1E1Eu);
    EXPECT_EQ(WidgetTest::Pixel(allUndone, 73, 3), 0xFF3A3A3Au);

    undo.Redo();
    const juce::Image list = Paint(*List(), "undosystemdisplaylist");
    ASSERT_EQ(list.getHeight(), 60);
    // The current state (row 1) wears the active colour; the others the
    // list's background.
    EXPECT_EQ(WidgetTest::Pixel(list, 295, 30), kActiveRow);
    EXPECT_EQ(WidgetTest::Pixel(list, 295, 10), kListBackground);
    EXPECT_EQ(WidgetTest::Pixel(list, 295, 50), kListBackground);
}

}  // namespace
}  // namespace ListTest
