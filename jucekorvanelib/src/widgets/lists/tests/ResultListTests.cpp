// The result list and its header built by the real builder from small GUI
// descriptions (a test list and a test header registered as the product's
// derived lists register theirs), driven by synthesised mouse and key
// events on the action clock: rows and the extra row, single and double
// clicks, delayed clicks, selection with modifiers, keys, the drag image,
// text scrolling, the header's sort, selector and header-component clicks,
// and painted fixtures.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "BuilderTestSupport.h"
#include "ListTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/lists/ResultList.h"
#include "jucekorvanelib/widgets/lists/ResultListHeader.h"
#include "testsupport/Artefacts.h"

namespace ListTest {
namespace {

using Korvane::JuceKorvaneLib::Button;
using Korvane::JuceKorvaneLib::ResultList;
using Korvane::JuceKorvaneLib::ResultListHeader;
using Korvane::JuceKorvaneLib::SimulatedMouseParams;
using Korvane::JuceKorvaneLib::SRows;
using Korvane::JuceKorvaneLib::ZoomableComponent;
using Korvane::JuceKorvaneLib::DeclarativeUI::ActionClock;
using Korvane::JuceKorvaneLib::DeclarativeUI::ElementRequest;
using Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent;

struct Row
{
    std::string name;
    std::string value;
    std::string GetCellText(int column) const { return column == 0 ? name : column == 1 ? value : std::string(); }
};

// A list of "rows" rows "Row <i>" / "Value <i>" in two columns (0.6 and 0.4
// of the width); rows named in "disabled" are disabled, a row named in
// "blank" has an empty first column.
class TestList : public ResultList, public SRows<Row>
{
public:
    TestList(const std::string& title, const Attributes& attributes) : ResultList(title, attributes, nullptr)
    {
        SetRowModel(this);
        Column name;
        name.widthRatio = 0.6f;
        name.textInsetRatio = 0.02f;
        Column value;
        value.widthRatio = 0.4f;
        value.textInsetRatio = 0.02f;
        value.justification = juce::Justification::centredRight;
        GetColumns() = {name, value};
    }
    static SmartComponent* Create(const ElementRequest& r)
    {
        auto& shared = r.builder.GetShared();
        auto list = std::make_unique<TestList>(r.title, GetResultListAttributes(r.node, r.title, shared));
        const int rows = Korvane::JuceKorvaneLib::GetAttributeValue<int>("rows", r.node, nullptr, 0,
                                                                          shared.mNumericConstants, 100000);
        for (int i = 0; i < rows; ++i)
            list->mRows.push_back({"Row " + std::to_string(i), "Value " + std::to_string(i)});
        return list.release();
    }
    bool IsRowEnabled(int row) const override { return disabled.count(row) == 0; }
    void StartRowDrag(juce::DragAndDropContainer*, const juce::Image& image, juce::Point<int> offset) override
    {
        dragImage = image;
        dragOffset = offset;
        ++drags;
    }
    void SetRowText(int row, std::string name) { mRows[static_cast<std::size_t>(row)].name = std::move(name); }
    std::set<int> disabled;
    juce::Image dragImage;
    juce::Point<int> dragOffset;
    int drags = 0;
};

// A zoomable view that records the auto-scrolls asked of it.
class RecordingZoomable : public ZoomableComponent
{
public:
    using ZoomableComponent::ZoomableComponent;
    static SmartComponent* Create(const ElementRequest& r)
    {
        auto& shared = r.builder.GetShared();
        const auto* style = shared.GetStyle(r.node);
        auto zoomable = std::make_unique<RecordingZoomable>(
            r.title, shared.GetRequiredAttribute("attached_comp", r.node, style, r.title), false, false, true, true);
        zoomable->ReadAttributes(r.node, style, shared);
        return zoomable.release();
    }
    void AutoScrollAt(int x, int y, int border, int maximumSpeed) override
    {
        calls.push_back({x, y, border, maximumSpeed});
        ZoomableComponent::AutoScrollAt(x, y, border, maximumSpeed);
    }
    std::vector<std::array<int, 4>> calls;
};

// A header of three columns "Name" (one choice), "Value" (choices "Value",
// "Size", "Date") and "Kind".
class TestHeader : public ResultListHeader
{
public:
    TestHeader(const std::string& title, const ResultList::Attributes& attributes)
        : ResultListHeader(title, attributes)
    {
        Column name;
        name.widthRatio = 0.4f;
        name.textInsetRatio = 0.02f;
        name.title = "Name";
        name.choices = {"Name"};
        Column value = name;
        value.widthRatio = 0.3f;
        value.title = "Value";
        value.choices = {"Value", "Size", "Date"};
        Column kind = name;
        kind.widthRatio = 0.3f;
        kind.title = "Kind";
        kind.choices = {};
        GetColumns() = {name, value, kind};
    }
    static SmartComponent* Create(const ElementRequest& r)
    {
        auto& shared = r.builder.GetShared();
        auto header = std::make_unique<TestHeader>(r.title, ResultList::GetResultListAttributes(r.node, r.title, shared));
        if (const auto* title = Korvane::JuceKorvaneLib::FindAttribute("header-title", r.node, nullptr))
            header->SetTitleText(title->value());
        return header.release();
    }
};

// Every notification of a list or a header as a line of text.
struct Journal : ResultList::IListener, ResultListHeader::IListener
{
    static std::string Join(const std::vector<int>& rows)
    {
        std::string text;
        for (int r : rows)
            text += (text.empty() ? "" : ",") + std::to_string(r);
        return text;
    }
    void OnRowAction(int row, int action) override
    {
        lines.push_back("action(" + std::to_string(row) + "," + std::to_string(action) + ")");
    }
    void OnDeleteRequested(const std::vector<int>& rows) override { lines.push_back("delete(" + Join(rows) + ")"); }
    void OnSelectionChanged(const std::vector<int>& rows) override { selections.push_back(Join(rows)); }
    void OnHoveredRowChanged(int row) override { lines.push_back("hover(" + std::to_string(row) + ")"); }
    void OnColumnChoiceSelected(int column, int64_t choice, bool flag) override
    {
        lines.push_back("choice(" + std::to_string(column) + "," + std::to_string(choice) + "," +
                        std::to_string(flag) + ")");
    }
    void OnSortChanged(int column, int64_t choice, bool descending) override
    {
        lines.push_back("sort(" + std::to_string(column) + "," + std::to_string(choice) + "," +
                        std::to_string(descending) + ")");
    }
    std::vector<std::string> lines;
    std::vector<std::string> selections;
};

const char* const kLook =
    "title-color=\"0xFFFFD060\" header-color=\"0xFF909090\" bar-color=\"0xFF3070C0\" font=\"&lt;Sans-Serif&gt;\" "
    "fontsize-title=\"14\" fontsize=\"12\" scrollbar-width=\"6\" row-height=\"20\" padding-x=\"0.01\" "
    "bg-hover-color=\"0xFF303840\" bg-active-color=\"0xFF2A5080\" text-hover-color=\"0xFFFFFFFF\" "
    "text-active-color=\"0xFFFFFFFF\" text-color-grey=\"0xFF9A9A9A\" bg-color=\"0xFF101418\" "
    "text-color=\"0xFFE8E8E8\"";

// The sort and selector buttons are icon buttons of the icon font.
const std::string kIconButton = "w=\"16\" h=\"16\" icon-text=\"\xEF\x83\x97\" icon-fontsize=\"12\" "
                                "text-color=\"0xFF9A9A9A\" bg-color=\"0x00FFFFFF\"";

class ResultListTest : public BuilderTest::BuilderFixture
{
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        ActionClock::SetSource([this] { return nowNs; });
    }
    void TearDown() override
    {
        ActionClock::Reset();
        BuilderFixture::TearDown();
    }
    bool BuildList(int rows, const std::string& extra = {}, const std::string& header = {})
    {
        builder->GetElementRegistry().Register("testresultlist", &TestList::Create);
        builder->GetElementRegistry().Register("testresultlistheader", &TestHeader::Create);
        const bool ok = Build("<rootnode><components x=\"0\" y=\"0\" w=\"1000\" h=\"600\">" + header +
                              "<testresultlist title=\"L\" x=\"0\" y=\"40\" w=\"300\" h=\"20\" rows=\"" +
                              std::to_string(rows) + "\" " + kLook + " " + extra +
                              "/></components></rootnode>");
        if (ok && List() != nullptr)
            List()->AddListener(&journal);
        return ok;
    }
    // The list "L" in a zoomable view "F" of ten rows that shows the
    // component named `attached` ("Other" is a second, empty component).
    bool BuildFramedList(int rows, const std::string& attached)
    {
        builder->GetElementRegistry().Register("testresultlist", &TestList::Create);
        builder->GetElementRegistry().Register("recordingzoomable", &RecordingZoomable::Create);
        return Build("<rootnode><components x=\"0\" y=\"0\" w=\"1000\" h=\"600\">"
                     "<recordingzoomable title=\"F\" x=\"0\" y=\"40\" w=\"306\" h=\"200\" attached_comp=\"" +
                     attached +
                     "\" zooming=\"0\" show-scrollbar=\"vertical\" scroll-x-on-drag=\"0\" scrollbar-width=\"6\">"
                     "<testresultlist title=\"L\" x=\"0\" y=\"0\" w=\"300\" h=\"20\" rows=\"" +
                     std::to_string(rows) + "\" " + kLook +
                     "/><smartcomponent title=\"Other\" x=\"0\" y=\"0\" w=\"300\" h=\"20\"/>"
                     "</recordingzoomable></components></rootnode>");
    }
    RecordingZoomable* Frame() const { return dynamic_cast<RecordingZoomable*>(Comp("F")); }
    TestList* List() const { return dynamic_cast<TestList*>(Comp("L")); }
    TestHeader* Header() const { return dynamic_cast<TestHeader*>(Comp("H")); }
    void AdvanceMs(int ms) { nowNs += static_cast<int64_t>(ms) * 1'000'000; }
    static juce::MouseEvent At(juce::Component& c, int x, int y, int mods = 0, juce::Point<int> down = {-1, -1})
    {
        SimulatedMouseParams p;
        p.x = static_cast<float>(x);
        p.y = static_cast<float>(y);
        p.eventComponent = &c;
        p.mouseDownX = static_cast<float>(down.x < 0 ? x : down.x);
        p.mouseDownY = static_cast<float>(down.y < 0 ? y : down.y);
        p.modifiers = mods;
        return Korvane::JuceKorvaneLib::MakeSimulatedMouseEvent(p);
    }
    // A click on the list at the middle of a row (y given in rows).
    void ClickRow(int row, int mods = juce::ModifierKeys::leftButtonModifier)
    {
        const int y = row * List()->GetRowHeight() + List()->GetRowHeight() / 2;
        List()->mouseDown(At(*List(), 20, y, mods));
        List()->mouseUp(At(*List(), 20, y, mods));
    }
    void Click(SmartComponent& c)
    {
        c.mouseDown(At(c, 4, 4, juce::ModifierKeys::leftButtonModifier));
        c.mouseUp(At(c, 4, 4, juce::ModifierKeys::leftButtonModifier));
    }
    // Lets timer 1 of the list catch up after `ms` more milliseconds.
    void TickText(int ms)
    {
        AdvanceMs(ms);
        List()->timerCallback(ResultList::kTimerTextScroll);
    }

    int64_t nowNs = 5'000'000'000;
    Journal journal;
};

using Lines = std::vector<std::string>;

TEST_F(ResultListTest, TenRowsAndTheExtraRowAndAClickInTheExtraRowOnlyCountsItsTime)
{
    ASSERT_TRUE(BuildList(10)) << Error();
    TestList& list = *List();
    EXPECT_EQ(list.GetRowHeight(), 20);
    EXPECT_EQ(list.getHeight(), 11 * 20);
    EXPECT_EQ(list.RowAt(219), 10);
    EXPECT_EQ(list.RowAt(220), -1);
    EXPECT_EQ(list.RowAt(-1), -1);
    EXPECT_EQ(list.RowTop(10), 200);
    EXPECT_EQ(list.RowTop(11), 0);
    // The base answers 128 to the integer query that derived lists may answer.
    EXPECT_EQ(list.IntegerQuery(), 128);

    ClickRow(0);
    EXPECT_EQ(list.GetSelection(), std::vector<int>{0});
    AdvanceMs(300);
    ClickRow(10);  // the extra row
    EXPECT_EQ(list.GetSelection(), std::vector<int>{0});
    EXPECT_EQ(list.GetLastClickedRow(), 0);
    EXPECT_EQ(journal.lines, Lines{"action(0,1)"});
    // 300 ms after the click in the extra row: a double click on row 0.
    AdvanceMs(300);
    ClickRow(0);
    EXPECT_EQ(journal.lines, (Lines{"action(0,1)", "action(0,0)"}));
}

TEST_F(ResultListTest, A399MsSecondClickIsADoubleClickAnd400MsTwoClicks)
{
    struct Case
    {
        int clickMode;
        int gapMs;
        Lines lines;
        int doubleClicks;
    };
    const Case cases[] = {
        {0, 399, {"action(3,1)", "action(3,0)"}, 1},
        {0, 400, {"action(3,1)", "action(3,1)"}, 0},
        // Delayed clicks: a double click cancels the waiting single click.
        {1, 399, {"action(3,0)"}, 1},
        {1, 400, {"action(3,1)", "action(3,1)"}, 0},
    };
    for (const Case& c : cases) {
        NewBuilder();
        journal = {};
        ASSERT_TRUE(BuildList(10)) << Error();
        TestList& list = *List();
        list.SetClickMode(c.clickMode);
        int doubleClicks = 0;
        Korvane::JuceKorvaneLib::DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(list.GetSignal("ListDoubleClicked", entry));
        boost::any_cast<boost::signals2::signal<void()>*>(entry.mValue)->connect([&] { ++doubleClicks; });

        ClickRow(3);
        if (c.clickMode == 1) {
            EXPECT_TRUE(journal.lines.empty()) << "the single click waits";
        }
        AdvanceMs(c.gapMs);
        ClickRow(3);
        // Every waiting click falls due.
        AdvanceMs(400);
        list.timerCallback(ResultList::kTimerDelayedClick);
        EXPECT_EQ(journal.lines, c.lines) << c.clickMode << " " << c.gapMs;
        EXPECT_EQ(doubleClicks, c.doubleClicks) << c.clickMode << " " << c.gapMs;
        EXPECT_EQ(list.GetSelection(), std::vector<int>{3});
    }
}

TEST_F(ResultListTest, ModifiersToggleAndExtendTheSelectionAndDisabledOrBlankRowsAreNotTaken)
{
    ASSERT_TRUE(BuildList(10)) << Error();
    TestList& list = *List();
    list.disabled = {7};
    list.SetRowText(8, "");
    const int left = juce::ModifierKeys::leftButtonModifier;
    ClickRow(2);
    AdvanceMs(500);
    EXPECT_EQ(list.GetSelectedRow(), 2);
    ClickRow(5, left | juce::ModifierKeys::shiftModifier);
    EXPECT_EQ(list.GetSelection(), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(list.GetSelectedRow(), 5);
    AdvanceMs(500);
    ClickRow(3, left | juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ(list.GetSelection(), (std::vector<int>{2, 4, 5}));
    EXPECT_EQ(list.GetSelectedRow(), 5) << "another row taken out leaves the selected one";
    AdvanceMs(500);
    ClickRow(3, left | juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ(list.GetSelection(), (std::vector<int>{2, 4, 5, 3}));
    EXPECT_EQ(list.GetSelectedRow(), 3);
    AdvanceMs(500);
    ClickRow(3, left | juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ(list.GetSelection(), (std::vector<int>{2, 4, 5}));
    EXPECT_EQ(list.GetSelectedRow(), -1) << "the selected row taken out: the others stay marked, none is selected";
    AdvanceMs(500);
    ClickRow(3, left | juce::ModifierKeys::ctrlModifier);
    // Ctrl and Shift clicks select without acting.
    EXPECT_EQ(journal.lines, Lines{"action(2,1)"});

    AdvanceMs(500);
    ClickRow(7);  // disabled: neither selected nor activated
    AdvanceMs(500);
    ClickRow(8);  // empty first column: likewise
    EXPECT_EQ(list.GetSelection(), (std::vector<int>{2, 4, 5, 3}));
    EXPECT_EQ(journal.lines, Lines{"action(2,1)"});
    // The blank row can be hovered.
    list.mouseMove(At(list, 20, 8 * 20 + 5));
    EXPECT_EQ(list.GetHoveredRow(), 8);
    list.mouseMove(At(list, 20, 10 * 20 + 5));
    EXPECT_EQ(journal.lines.back(), "hover(-1)");

    // A right click acts only with right-click actions.
    AdvanceMs(500);
    ClickRow(1, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(list.GetSelection(), std::vector<int>{1});
    EXPECT_EQ(list.GetLastClickedRow(), -1);
    list.SetRightClickActions(true);
    AdvanceMs(500);
    ClickRow(1, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(journal.lines.back(), "action(1,2)");
}

TEST_F(ResultListTest, ArrowKeysWrapAroundAndDeleteFollowsItsSwitch)
{
    ASSERT_TRUE(BuildList(10)) << Error();
    TestList& list = *List();
    struct Step
    {
        int key;
        int selected;  // the selection before the key; -1 none
        int expected;
    };
    const Step steps[] = {
        {juce::KeyPress::downKey, -1, 0},
        {juce::KeyPress::downKey, 4, 5},
        {juce::KeyPress::upKey, 4, 3},
        {juce::KeyPress::downKey, 9, 0},
        {juce::KeyPress::upKey, 0, 9},
    };
    for (const Step& s : steps) {
        list.SetSelection(s.selected < 0 ? std::vector<int>{} : std::vector<int>{s.selected});
        journal.lines.clear();
        EXPECT_TRUE(list.keyPressed(juce::KeyPress(s.key)));
        EXPECT_EQ(list.GetSelection(), std::vector<int>{s.expected}) << s.key << " from " << s.selected;
        EXPECT_EQ(journal.lines, Lines{"action(" + std::to_string(s.expected) + ",1)"});
    }

    list.SetSelection({2, 3});
    journal.lines.clear();
    EXPECT_TRUE(list.keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    EXPECT_EQ(journal.lines, Lines{"delete(2,3)"});
    list.SetDeleteKeyEnabled(false);
    EXPECT_FALSE(list.keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    EXPECT_EQ(journal.lines.size(), 1u);
}

// Return confirms the row the arrows reached (the click of the component
// base would take the top row); without a selection it is that click.
TEST_F(ResultListTest, ReturnConfirmsTheRowTheArrowsReached)
{
    ASSERT_TRUE(BuildList(10)) << Error();
    TestList& list = *List();
    struct Case
    {
        std::vector<int> keys;  // before Return
        std::vector<int> selection;
        Lines confirmed;  // what Return told the listeners
    };
    const Case cases[] = {
        {{juce::KeyPress::downKey, juce::KeyPress::downKey}, {1}, {"action(1,1)"}},
        {{juce::KeyPress::downKey, juce::KeyPress::upKey}, {9}, {"action(9,1)"}},
        {{}, {0}, {"action(0,1)"}},
    };
    for (const Case& c : cases) {
        list.SetSelection(std::vector<int>{});
        for (int key : c.keys)
            ASSERT_TRUE(list.keyPressed(juce::KeyPress(key)));
        journal.lines.clear();
        EXPECT_TRUE(list.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
        EXPECT_EQ(list.GetSelection(), c.selection) << c.keys.size() << " keys";
        EXPECT_EQ(journal.lines, c.confirmed) << c.keys.size() << " keys";
    }
    // The last row of a selection made with Ctrl is the one confirmed.
    list.SetSelection(std::vector<int>{});
    ClickRow(3);
    ClickRow(6, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    AdvanceMs(500);
    journal.lines.clear();
    EXPECT_TRUE(list.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_EQ(list.GetSelection(), (std::vector<int>{3, 6}));
    EXPECT_EQ(journal.lines, Lines{"action(6,1)"});
}

TEST_F(ResultListTest, TheSelectionScrollsTheViewportAndOnlyVisibleRowsArePainted)
{
    // The list in the zoomable view that shows it by name, as the editor
    // places its lists.
    ASSERT_TRUE(BuildFramedList(100, "L")) << Error();
    TestList& list = *List();
    RecordingZoomable& frame = *Frame();
    ASSERT_EQ(list.GetZoomableView(), &frame);
    juce::Viewport& viewport = frame.GetViewport();
    ASSERT_EQ(viewport.getViewHeight(), 200);  // ten rows
    list.SetKeepScrollPosition(true);
    // A row chosen by the program: it ends three rows above the bottom edge,
    // through the zoomable view's own auto-scroll.
    frame.calls.clear();
    list.SetSelection({50}, true);
    EXPECT_EQ(frame.calls, (std::vector<std::array<int, 4>>{{0, 50 * 20, 3 * 20, INT_MAX}}));
    EXPECT_EQ(viewport.getViewPositionY(), 50 * 20 - (200 - 3 * 20));
    // Down near the bottom edge scrolls by at most one and a half rows.
    viewport.setViewPosition(0, 280);
    list.SetSelection({21});
    list.keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_EQ(viewport.getViewPositionY(), 22 * 20 - (200 - 3 * 20));
    EXPECT_EQ(list.FirstVisibleRow(), 14);
    EXPECT_EQ(list.LastVisibleRow(), 25);
    list.SetSelection({40});
    list.keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_EQ(viewport.getViewPositionY(), 300 + 30);
    // Down from the last row wraps to the top at once.
    list.SetSelection({99});
    list.keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_EQ(viewport.getViewPositionY(), 0);
    EXPECT_EQ(list.GetSelection(), std::vector<int>{0});

    list.ResetPaintedRowCount();
    juce::Image image(juce::Image::ARGB, 300, 200, true);
    {
        juce::Graphics g(image);
        viewport.paintEntireComponent(g, false);
    }
    // Rows 0 to 10 at most, never the hundred.
    EXPECT_GE(list.GetPaintedRowCount(), 10);
    EXPECT_LE(list.GetPaintedRowCount(), 11);
}

// Only the zoomable view that shows the list by name scrolls it: in one that
// shows another component, or in a plain viewport, the list has no view,
// shows all its rows and asks nothing to scroll.
TEST_F(ResultListTest, OnlyTheZoomableViewAttachedToTheListScrollsIt)
{
    ASSERT_TRUE(BuildFramedList(100, "Other")) << Error();
    TestList& list = *List();
    EXPECT_EQ(list.GetZoomableView(), nullptr);
    list.SetSelection({50}, true);
    EXPECT_TRUE(Frame()->calls.empty());
    EXPECT_EQ(list.FirstVisibleRow(), 0);
    EXPECT_EQ(list.LastVisibleRow(), 100);

    NewBuilder();
    ASSERT_TRUE(BuildList(100)) << Error();
    TestList& plain = *List();
    juce::Viewport viewport;
    viewport.setSize(300, 200);
    viewport.setViewedComponent(&plain, false);
    plain.parentHierarchyChanged();
    EXPECT_EQ(plain.GetZoomableView(), nullptr);
    plain.SetSelection({50}, true);
    EXPECT_EQ(viewport.getViewPositionY(), 0);
    EXPECT_EQ(plain.LastVisibleRow(), 100);
    viewport.setViewedComponent(nullptr, false);
}

// The drag container the list looks for among its parents.
class DragHost : public juce::Component, public juce::DragAndDropContainer
{
};

TEST_F(ResultListTest, ADragOfThirtyRowsShowsTwentyFiveAndLeavesTheSelection)
{
    ASSERT_TRUE(BuildList(40)) << Error();
    TestList& list = *List();
    DragHost host;
    host.addChildComponent(root.get());
    list.SetDragEnabled(true);
    list.SetSelection({0});
    ClickRow(29, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    ASSERT_EQ(list.GetSelection().size(), 30u);
    const std::vector<int> selected = list.GetSelection();

    // Six pixels are not a drag yet.
    const juce::Point<int> down(40, 4 * 20 + 10);
    list.mouseDrag(At(list, 46, down.y, juce::ModifierKeys::leftButtonModifier, down));
    EXPECT_EQ(list.drags, 0);
    list.mouseDrag(At(list, 47, down.y, juce::ModifierKeys::leftButtonModifier, down));
    ASSERT_EQ(list.drags, 1);
    EXPECT_TRUE(list.IsDragging());
    EXPECT_EQ(list.GetDraggedRows().size(), 30u);
    EXPECT_EQ(list.dragImage.getHeight(), 25 * 20);
    EXPECT_EQ(list.dragImage.getWidth(), 300 - 7);
    // Row 4 is the fifth dragged row: the image hangs that far above the mouse.
    EXPECT_EQ(list.dragOffset, juce::Point<int>(-40, 10 - 20 * 5));
    EXPECT_EQ(list.GetSelection(), selected);
    Korvane::TestSupport::SaveArtefactPng(list.dragImage, "widgets/resultlist-drag.png");

    // The mouse up that ends the drag does nothing else.
    journal.lines.clear();
    list.mouseUp(At(list, 47, down.y, juce::ModifierKeys::leftButtonModifier, down));
    EXPECT_FALSE(list.IsDragging());
    EXPECT_TRUE(journal.lines.empty());
    host.removeChildComponent(root.get());
}

TEST_F(ResultListTest, ATextFortyPixelsTooWideRestsScrollsOver800MsRestsAndJumpsBack)
{
    ASSERT_TRUE(BuildList(5)) << Error();
    TestList& list = *List();
    list.SetTextScrolling(true);
    list.SetRowText(2, "A row name far too long to be shown in its column at all");
    const juce::Font font = list.GetRowFont();
    const int width = static_cast<int>(std::ceil(font.getStringWidthFloat("A row name far too long to be shown in its column at all")));
    list.GetColumns()[0].textWidth = width - 40;

    list.mouseMove(At(list, 20, 2 * 20 + 5));
    ASSERT_EQ(list.GetScrollingRow(), 2);
    ASSERT_EQ(list.GetScrollOverflow(), -40);
    EXPECT_DOUBLE_EQ(list.GetScrollDurationMs(), 800.0);
    ASSERT_TRUE(list.isTimerRunning(ResultList::kTimerTextScroll));

    // Tick n uses the time 30 x n ms.
    std::vector<int> offsets;
    for (int n = 0; n <= 62; ++n) {
        TickText(30);
        offsets.push_back(list.GetScrollOffsets()[0]);
    }
    EXPECT_EQ(offsets[16], 0);    // 480 ms: at rest
    EXPECT_EQ(offsets[30], -20);  // 900 ms: half way
    EXPECT_EQ(offsets[44], -40);  // 1320 ms: at the end
    EXPECT_EQ(offsets[60], -40);  // 1800 ms: still at the end
    EXPECT_EQ(offsets[62], 0);    // after 1830 ms it starts again
    EXPECT_EQ(list.GetScrollOffsets()[1], 0);  // the value column fits

    // A late timer catches up with every tick due.
    list.mouseExit(At(list, 20, 2 * 20 + 5));
    list.mouseMove(At(list, 20, 2 * 20 + 5));
    TickText(30 * 31);
    EXPECT_EQ(list.GetScrollOffsets()[0], -20);

    // Leaving the row stops it.
    list.mouseExit(At(list, 20, 2 * 20 + 5));
    EXPECT_FALSE(list.isTimerRunning(ResultList::kTimerTextScroll));
    EXPECT_EQ(list.GetScrollOffsets()[0], 0);

    // In its real column the text scrolls by what overflows there, clipped
    // to the column.
    list.resized();
    list.mouseMove(At(list, 20, 2 * 20 + 5));
    const int overflow = list.GetScrollOverflow();
    ASSERT_EQ(overflow, list.GetColumns()[0].textWidth - width);
    TickText(30 * 41);  // the tick at 1200 ms
    const double progress = std::clamp((1200.0 - 500.0) / (-overflow * 20.0), 0.0, 1.0);
    EXPECT_EQ(list.GetScrollOffsets()[0], static_cast<int>(overflow * progress));
    const juce::Image image = Korvane::TestSupport::PaintAndSave(list, "widgets/resultlist-textscroll.png");
    // Nothing of the name reaches into the value column's text box.
    const ResultList::Column& values = list.GetColumns()[1];
    int bright = 0;
    for (int x = values.textX; x < values.textX + 40; ++x)
        for (int y = 2 * 20 + 2; y < 2 * 20 + 18; ++y)
            bright += image.getPixelAt(x, y).getBrightness() > 0.5f ? 1 : 0;
    EXPECT_EQ(bright, 0);
}

// ------------------------------------------------------------ header

std::string HeaderXml(bool headerComponents)
{
    std::string children = "<icon-button title=\"H Sort Button 1\" x=\"100\" y=\"12\" " + kIconButton + "/>" +
                           "<icon-button title=\"H Sort Button 2\" x=\"190\" y=\"12\" " + kIconButton + "/>" +
                           "<icon-button title=\"H Sel Button 2\" x=\"170\" y=\"12\" " + kIconButton + "/>";
    if (headerComponents)
        children += "<component title=\"H Header Component 1\" x=\"3\" y=\"20\" w=\"90\" h=\"20\" "
                    "text-color=\"0xFF9A9A9A\"/>"
                    "<component title=\"H Header Component 3\" x=\"210\" y=\"20\" w=\"80\" h=\"20\" "
                    "text-color=\"0xFF9A9A9A\"/>";
    return "<testresultlistheader title=\"H\" x=\"0\" y=\"0\" w=\"300\" h=\"40\" " + std::string(kLook) +
           " header-title=\"Presets\">" + children + "</testresultlistheader>";
}

TEST_F(ResultListTest, SortButtonsFlipTheDirectionOfTheSortColumnAndShowItsGlyph)
{
    ASSERT_TRUE(BuildList(10, "", HeaderXml(false))) << Error();
    TestHeader& header = *Header();
    header.AddListener(&journal);
    auto* sort1 = dynamic_cast<Button*>(Comp("H Sort Button 1"));
    auto* sort2 = dynamic_cast<Button*>(Comp("H Sort Button 2"));
    ASSERT_NE(sort1, nullptr);
    ASSERT_EQ(header.GetColumns()[0].sortButton, sort1);
    ASSERT_EQ(header.GetColumns()[1].sortButton, sort2);
    EXPECT_EQ(header.GetColumns()[2].sortButton, nullptr);
    EXPECT_EQ(header.GetSortColumn(), 0);

    Click(*sort1);
    EXPECT_EQ(sort1->GetIcon().text, ResultListHeader::kDescendingGlyph);
    Click(*sort1);
    EXPECT_EQ(sort1->GetIcon().text, ResultListHeader::kAscendingGlyph);
    // Another column becomes the sort column with its own direction.
    Click(*sort2);
    EXPECT_EQ(header.GetSortColumn(), 1);
    EXPECT_EQ(journal.lines, (Lines{"sort(0,0,1)", "sort(0,0,0)", "sort(1,0,0)"}));
    Click(*sort2);
    EXPECT_EQ(journal.lines.back(), "sort(1,0,1)");

    // The columns share the list's layout.
    EXPECT_EQ(header.GetColumns()[1].x, 3 + static_cast<int>(294 * 0.4f));
    EXPECT_EQ(header.GetTitleBandBottom(), 20);
}

TEST_F(ResultListTest, TheSelectorOffersTheChoicesOfItsColumn)
{
    ASSERT_TRUE(BuildList(10, "", HeaderXml(false))) << Error();
    TestHeader& header = *Header();
    header.AddListener(&journal);
    auto* selector = dynamic_cast<Button*>(Comp("H Sel Button 2"));
    ASSERT_NE(selector, nullptr);
    {
        MenuRecorder menus(3);
        Click(*selector);
        ASSERT_EQ(menus.menus.size(), 1u);
        EXPECT_EQ(menus.menus[0],
                  (std::vector<std::pair<int, std::string>>{{1, "Value"}, {2, "Size"}, {3, "Date"}}));
    }
    EXPECT_EQ(header.GetColumns()[1].choice, 2);
    EXPECT_EQ(header.GetColumns()[1].title, "Date");
    EXPECT_EQ(header.GetSortColumn(), 1);
    EXPECT_EQ(journal.lines, (Lines{"choice(1,2,1)", "sort(1,2,0)"}));
    {
        // Dismissed: nothing changes.
        MenuRecorder menus(0);
        Click(*selector);
        EXPECT_EQ(menus.menus.size(), 1u);
    }
    EXPECT_EQ(journal.lines.size(), 2u);
    // A column with a single choice opens no menu.
    header.GetColumns()[1].choices = {"Value"};
    MenuRecorder menus(1);
    Click(*selector);
    EXPECT_TRUE(menus.menus.empty());
}

TEST_F(ResultListTest, HeaderComponentsTakeTheSortAndTheirColours)
{
    ASSERT_TRUE(BuildList(10, "", HeaderXml(true))) << Error();
    TestHeader& header = *Header();
    header.AddListener(&journal);
    SmartComponent* name = Comp("H Header Component 1");
    SmartComponent* kind = Comp("H Header Component 3");
    ASSERT_EQ(header.GetColumns()[2].headerComponent, kind);
    const juce::Colour active = header.GetTextDrawable().GetTextColour();
    const juce::Colour grey(0xFF9A9A9A);
    EXPECT_EQ(name->GetTextDrawable().GetTextColour(), active);
    EXPECT_EQ(kind->GetTextDrawable().GetTextColour(), grey);
    // With a header component the sort button shows on the sort column only.
    EXPECT_TRUE(Comp("H Sort Button 1")->isVisible());

    Click(*kind);
    EXPECT_EQ(header.GetSortColumn(), 2);
    EXPECT_EQ(kind->GetTextDrawable().GetTextColour(), active);
    EXPECT_EQ(name->GetTextDrawable().GetTextColour(), grey);
    EXPECT_FALSE(Comp("H Sort Button 1")->isVisible());
    Click(*kind);
    EXPECT_EQ(journal.lines, (Lines{"choice(2,0,1)", "sort(2,0,0)", "sort(2,0,1)"}));

    // Hover lights a column title up until the mouse leaves.
    name->mouseEnter(At(*name, 4, 4));
    EXPECT_EQ(name->GetTextDrawable().GetTextColour(), active);
    name->mouseExit(At(*name, 4, 4));
    EXPECT_EQ(name->GetTextDrawable().GetTextColour(), grey);
    // The header gives its components their titles when it paints.
    Korvane::TestSupport::PaintAndSave(header, "widgets/resultlistheader-components.png");
    EXPECT_EQ(kind->GetText(), "Kind");
}

TEST_F(ResultListTest, PaintedHeaderAndList)
{
    ASSERT_TRUE(BuildList(10, "", HeaderXml(false))) << Error();
    TestList& list = *List();
    list.disabled = {6};
    ClickRow(2);
    list.mouseMove(At(list, 20, 4 * 20 + 5));
    juce::Image whole(juce::Image::ARGB, 1000, 600, true);
    {
        juce::Graphics g(whole);
        root->paintEntireComponent(g, false);
    }
    const juce::Image image = whole.getClippedImage({0, 0, 300, 260}).createCopy();
    Korvane::TestSupport::SaveArtefactPng(image, "widgets/resultlist.png");
    const auto at = [&](int x, int y) { return image.getPixelAt(x, y).getARGB(); };
    // The selected row and the hovered row wear their backgrounds, the others
    // the list's.
    EXPECT_EQ(at(182, 40 + 2 * 20 + 1), 0xFF2A5080u);
    EXPECT_EQ(at(182, 40 + 4 * 20 + 1), 0xFF303840u);
    EXPECT_EQ(at(182, 40 + 3 * 20 + 1), 0xFF101418u);
    // The bar line of the header.
    EXPECT_EQ(at(150, 36), 0xFF3070C0u);
    // The sort glyph of the icon font is drawn in its button.
    int lit = 0;
    for (int y = 12; y < 28; ++y)
        for (int x = 100; x < 116; ++x)
            lit += image.getPixelAt(x, y).getBrightness() > 0.4f ? 1 : 0;
    EXPECT_GT(lit, 6);
    // Some text in every row of the first column, none beyond the value column.
    for (int row = 0; row < 10; ++row) {
        int textPixels = 0;
        for (int x = 6; x < 120; ++x)
            for (int y = 40 + row * 20 + 4; y < 40 + row * 20 + 16; ++y)
                textPixels += image.getPixelAt(x, y).getBrightness() > 0.3f ? 1 : 0;
        EXPECT_GT(textPixels, 10) << row;
    }

    // Rows kept as images are drawn afresh once their look changes.
    list.ResetPaintedRowCount();
    list.SetSelection({3});
    list.SetRowText(5, "");
    juce::Image again(juce::Image::ARGB, 300, 260, true);
    {
        juce::Graphics g(again);
        g.setOrigin(list.getPosition());
        list.paintEntireComponent(g, false);
    }
    EXPECT_EQ(again.getPixelAt(182, 40 + 3 * 20 + 1).getARGB(), 0xFF2A5080u);
    EXPECT_EQ(again.getPixelAt(182, 40 + 2 * 20 + 1).getARGB(), 0xFF101418u);
    EXPECT_EQ(list.GetPaintedRowCount(), 10);
    EXPECT_EQ(list.GetRenderedRowCount(), 3);  // rows 2, 3 and 5
    int left = 0;
    for (int x = 6; x < 120; ++x)
        for (int y = 40 + 5 * 20 + 4; y < 40 + 5 * 20 + 16; ++y)
            left += again.getPixelAt(x, y).getBrightness() > 0.3f ? 1 : 0;
    EXPECT_EQ(left, 0);
}

}  // namespace
}  // namespace ListTest
