// The filled lists built by the real builder from small GUI descriptions:
// filling, the grid with its scrolled window, the flowing rows, the extra
// last element and the add element, selection and its signals, the arrow
// keys, the items' looks (under the mouse, at the editor's scale), the
// list's size as its parent's layout keeps it, the faults that must not
// reach the toolkit's event loop, and the
// filter list bound to a category of a real browser controller over a real
// database.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <boost/any.hpp>
#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "BuilderTestSupport.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/dialogs/TextInputPopup.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"
#include "jucekorvanelib/graphics/ShapeDrawables.h"
#include "jucekorvanelib/widgets/layout/ZoomableComponent.h"
#include "jucekorvanelib/widgets/presetbrowser/EditableButton.h"
#include "jucekorvanelib/widgets/presetbrowser/SimpleFilledComponent.h"
#include "jucekorvanelib/widgets/presetbrowser/SmartFilledComponent.h"
#include "testsupport/Artefacts.h"
#include "testsupport/DisplayEnvironment.h"

namespace BuilderTest {
namespace {

// The program's own X server, with the screen of the run's shared one, even
// when a display is set: the keyboard focus moves between this program's
// windows only, where windows of other test programs on a shared display
// would take it (and the focus tests' keys would reach another component).
const auto* const browserWidgetsDisplay = Korvane::TestSupport::AddDisplayEnvironment(
    Korvane::TestSupport::DisplayOptions().PrivateServer().Screen("1280x1024x24").BeforeStop(WidgetTest::ShutdownToolkit));

using Korvane::JuceKorvaneLib::EditableButton;
using Korvane::JuceKorvaneLib::SimpleFilledComponent;
using Korvane::JuceKorvaneLib::SmartFilledComponent;

// Every emission of the list's signals, as "Name(argument)".
class SignalLog
{
public:
    void Watch(SmartComponent& c)
    {
        for (const char* name : {"ElementClicked", "LastAdditionalElementClicked", "Reorganized"})
            Connect<void()>(c, name, [this, name] { lines.push_back(std::string(name) + "()"); });
        for (const char* name : {"IsEmpty", "DisableNext", "DisablePrevious", "HideSeeAll"})
            Connect<void(int)>(c, name, [this, name](int v) {
                lines.push_back(std::string(name) + "(" + std::to_string(v) + ")");
            });
        for (const char* name : {"SelectedNames", "ElementClickedString", "UpdateListenersColor", "ComponentChanged"})
            Connect<void(const std::string&)>(c, name, [this, name](const std::string& v) {
                lines.push_back(std::string(name) + "(" + v + ")");
            });
        Connect<void(const std::string&, int)>(c, "AddOrRemoveNames", [this](const std::string& n, int v) {
            lines.push_back("AddOrRemoveNames(" + n + "," + std::to_string(v) + ")");
        });
    }
    void Reset()
    {
        connections.clear();
        lines.clear();
    }
    int Count(const std::string& line) const { return static_cast<int>(std::count(lines.begin(), lines.end(), line)); }
    std::string Last(const std::string& prefix) const
    {
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (it->rfind(prefix + "(", 0) == 0)
                return *it;
        return {};
    }
    std::vector<std::string> lines;

private:
    template <class Sig, class F>
    void Connect(SmartComponent& c, const char* name, F f)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(c.GetSignal(name, entry)) << name;
        connections.push_back(boost::any_cast<boost::signals2::signal<Sig>*>(entry.mValue)->connect(f));
    }
    std::vector<boost::signals2::scoped_connection> connections;
};

juce::MouseEvent EventOn(juce::Component& c, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::Point<float> p(2.0f, 2.0f);
    return juce::MouseEvent(source, p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1, false);
}

void ClickItem(juce::Component& c)
{
    c.mouseDown(EventOn(c));
    c.mouseUp(EventOn(c));
}

juce::KeyPress Key(int code)
{
    return juce::KeyPress(code, juce::ModifierKeys(), 0);
}

// How a component looks on screen, drawn alone at its size.
juce::Image Shot(juce::Component& c)
{
    return c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f);
}

// A pixel of that colour, each channel within 40 of it (the edges of a
// drawn text are blended with what lies below).
bool Near(juce::Colour pixel, uint32_t argb)
{
    const juce::Colour wanted(argb);
    const auto close = [](uint8_t a, uint8_t b) { return std::abs(int(a) - int(b)) <= 40; };
    return close(pixel.getRed(), wanted.getRed()) && close(pixel.getGreen(), wanted.getGreen()) &&
           close(pixel.getBlue(), wanted.getBlue());
}

// The opaque pixels of the image near that colour: a text drawn in it shows
// some, a text in another colour none.
int PixelsOf(const juce::Image& image, uint32_t argb)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const juce::Colour p = image.getPixelAt(x, y); p.getAlpha() > 200 && Near(p, argb))
                ++n;
    return n;
}

// Light names on dark items, the selection in blue.
const std::string kLook = R"(bg-color="FF141416" text-color="FFE0E0E0" text-fontsize="13" item-bg-color="FF2A2A2E" )"
                          R"(item-active-color="FF3A7BD5" )";

class FilledListTest : public BuilderFixture
{
protected:
    // The lists live in an editor's GUI, which holds the message popup they ask for.
    bool Build(const std::string& gui) { return BuilderFixture::Build(WithMessagePopup(gui)); }
    template <class T = SimpleFilledComponent>
    T* BuildList(const std::string& attributes, const std::string& element = "simplefilledcomponent",
                 int width = 400)
    {
        const std::string gui = "<rootnode><components><" + element + " title=\"list\" x=\"0\" y=\"0\" w=\"" +
                                std::to_string(width) + "\" h=\"20\" " + kLook + attributes +
                                "/></components></rootnode>";
        if (!Build(gui)) {
            ADD_FAILURE() << Error();
            return nullptr;
        }
        auto* list = dynamic_cast<T*>(Comp("list"));
        EXPECT_NE(list, nullptr) << "list has the wrong class";
        if (list != nullptr)
            signals.Watch(*list);
        return list;
    }
    static std::vector<std::string> Names(int n)
    {
        std::vector<std::string> names;
        for (int i = 0; i < n; ++i)
            names.push_back("Item " + std::to_string(i));
        return names;
    }
    static std::vector<int> VisibleItems(const SimpleFilledComponent& list)
    {
        std::vector<int> shown;
        for (size_t i = 0; i < list.GetItemCount(); ++i)
            if (list.GetItemButton(i)->isVisible())
                shown.push_back(static_cast<int>(i));
        return shown;
    }
    SignalLog signals;
};

TEST_F(FilledListTest, TheFillSlotShowsTheNamesSelectedOrAnEmptyOnePixelList)
{
    struct Case
    {
        const char* names;
        size_t items;
        const char* isEmpty;
        int height;
        const char* selected;
    };
    const Case cases[] = {
        {"", 0, "IsEmpty(1)", 1, "SelectedNames()"},
        // Empty parts are dropped; one row of 20 + 1 pixels.
        {"Pad,,Bass,Keys", 3, "IsEmpty(0)", 21, "SelectedNames(Bass,Keys,Pad)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names);
        NewBuilder();
        signals.Reset();
        SimpleFilledComponent* list = BuildList(R"(item-h="20")");
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->Invoke<void(const std::string&)>("FillWithNames", std::string(c.names)));
        EXPECT_EQ(list->GetItemCount(), c.items);
        EXPECT_EQ(signals.Last("IsEmpty"), c.isEmpty);
        EXPECT_EQ(list->getHeight(), c.height);
        EXPECT_EQ(VisibleItems(*list).size(), c.items);
        // The slot selects what it filled, without saying so.
        EXPECT_EQ(signals.Count("SelectedNames()") + signals.Count(c.selected), 0);
        list->SelectNames(list->GetAllNames(), true);
        EXPECT_EQ(signals.Last("SelectedNames"), c.selected);
    }

    // Refilled with fewer names, the buttons stay and the extra ones hide.
    NewBuilder();
    SimpleFilledComponent* list = BuildList(R"(item-h="20")");
    ASSERT_NE(list, nullptr);
    list->FillWithNames(Names(5), false, true);
    list->FillWithNames(Names(2), false, true);
    EXPECT_EQ(list->GetButtonCount(), 5u);
    EXPECT_EQ(VisibleItems(*list), (std::vector<int>{0, 1}));
    EXPECT_FALSE(list->GetItemButton(3)->isVisible());
    EXPECT_EQ(list->GetItemButton(4)->getName(), "list filters button 4");
}

// A drawable declared inside the list is the items': the list no longer
// draws it, each item draws a copy, and in a grid it lives in one cell, its
// declared place (a line's ends too) taken in the cell's pixels.
TEST_F(FilledListTest, ADrawableDeclaredInTheListIsTheItemsOwnAtOneCellsSize)
{
    const std::string gui = R"(<rootnode><components><simplefilledcomponent title="list" x="0" y="0" w="400" h="60" )" +
                            kLook +
                            R"(item-h="20" elem-by-row="4" padding="4"><graphics>)"
                            R"(<drawable title="cell mark" x="10" y="2" w="20" h="16" bg-color="ffff0000"/>)"
                            R"(<line title="cell rule" x1="4" y1="18" x2="90" y2="18" line-thickness="1"/></graphics>)"
                            R"(</simplefilledcomponent></components></rootnode>)";
    ASSERT_TRUE(Build(gui)) << Error();
    auto* list = dynamic_cast<SimpleFilledComponent*>(Comp("list"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->GetExtraDrawables().empty()) << "the list still draws them";
    list->FillWithNames(Names(3), false, true);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(list->GetItemButton(i)->GetExtraDrawables().size(), 2u) << i;
    // (400 - 3 x 4) / 4 = 97 wide, "item-h" high.
    const juce::Rectangle<float> cell(0.0f, 0.0f, 97.0f, 20.0f);
    const IDrawable& mark = list->GetItemDrawable(0);
    EXPECT_EQ(mark.GetOwnBounds(), std::optional<juce::Rectangle<float>>(cell));
    EXPECT_EQ(mark.GetLocalBounds(), juce::Rectangle<float>(10.0f, 2.0f, 20.0f, 16.0f));
    const auto* rule = dynamic_cast<const DrawableLine*>(&list->GetItemDrawable(1));
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->GetOwnBounds(), std::optional<juce::Rectangle<float>>(cell));
    const auto ends = rule->GetLine();
    EXPECT_FLOAT_EQ(ends[0] * 97.0f, 4.0f);
    EXPECT_FLOAT_EQ(ends[1] * 20.0f, 18.0f);
    EXPECT_FLOAT_EQ(ends[2] * 97.0f, 90.0f);
    EXPECT_FLOAT_EQ(ends[3] * 20.0f, 18.0f);
}

TEST_F(FilledListTest, TheGridWindowMovesByOneItemLessThanARow)
{
    SimpleFilledComponent* list = BuildList(R"(item-h="20" elem-by-row="4" max-rows="1" padding="4")");
    ASSERT_NE(list, nullptr);
    list->FillWithNames(Names(10), false, true);
    EXPECT_EQ(signals.Last("DisableNext"), "DisableNext(0)");
    EXPECT_EQ(VisibleItems(*list), (std::vector<int>{0, 1, 2, 3}));

    struct Step
    {
        const char* slot;
        int first;
        std::vector<int> shown;
        const char* next;
        const char* previous;
    };
    const Step steps[] = {
        {"ScrollNext", 3, {3, 4, 5, 6}, "DisableNext(0)", "DisablePrevious(0)"},
        {"ScrollNext", 6, {6, 7, 8, 9}, "DisableNext(1)", "DisablePrevious(0)"},
        {"ScrollNext", 6, {6, 7, 8, 9}, "DisableNext(1)", "DisablePrevious(0)"},
        {"ScrollPrevious", 3, {3, 4, 5, 6}, "DisableNext(0)", "DisablePrevious(0)"},
        {"ScrollPrevious", 0, {0, 1, 2, 3}, "DisableNext(0)", "DisablePrevious(1)"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.slot) + " to " + std::to_string(s.first));
        ASSERT_TRUE(list->Invoke<void()>(s.slot));
        EXPECT_EQ(list->GetFirstVisibleIndex(), s.first);
        EXPECT_EQ(VisibleItems(*list), s.shown);
        EXPECT_EQ(signals.Last("DisableNext"), s.next);
        EXPECT_EQ(signals.Last("DisablePrevious"), s.previous);
    }
    // Four cells of (400 - 3 x 4) / 4 = 97 filling the width; one row.
    EXPECT_EQ(list->GetItemButton(0)->getBounds(), juce::Rectangle<int>(0, 0, 97, 20));
    EXPECT_EQ(list->GetItemButton(3)->getRight(), 400);
    EXPECT_EQ(list->getHeight(), 21 + 2 * 4);

    ASSERT_TRUE(list->Invoke<void(int)>("ShowAll", 1));
    EXPECT_EQ(VisibleItems(*list).size(), 10u);
    EXPECT_EQ(list->GetRowCount(), 3u);
    ASSERT_TRUE(list->Invoke<void(int)>("ShowAll", 0));
    EXPECT_EQ(VisibleItems(*list), (std::vector<int>{0, 1, 2, 3}));

    // Three items fit in a row of four: nothing to scroll to.
    list->FillWithNames(Names(3), false, true);
    EXPECT_EQ(signals.Last("DisableNext"), "DisableNext(1)");
    EXPECT_EQ(signals.Last("HideSeeAll"), "HideSeeAll(1)");
    Korvane::TestSupport::PaintAndSave(*list, "widgets/filled_list_grid_window.png");
}

TEST_F(FilledListTest, FlowingItemsWrapAndAreAtLeastTwiceTheirHeightWide)
{
    struct Case
    {
        const char* name;
        const char* attributes;
        int width;
    };
    const Case cases[] = {
        {"flow", R"(item-h="20" padding="5")", 160},
        {"dynamic grid", R"(item-h="20" elem-by-row="3" dynamic-width="1")", 300},
        {"adapted", R"(item-h="20" padding="5" adapt-to-children-width="1")", 160},
    };
    const std::vector<std::string> names = {"A", "Warm Analog Pad", "Bass", "Sub", "Bright Lead Synth", "Keys"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewBuilder();
        SimpleFilledComponent* list = BuildList(c.attributes, "simplefilledcomponent", c.width);
        ASSERT_NE(list, nullptr);
        list->FillWithNames(names, false, true);
        int sum = 0;
        for (size_t i = 0; i < names.size(); ++i) {
            const juce::Rectangle<int> b = list->GetItemButton(i)->getBounds();
            sum += b.getWidth();
            if (std::string(c.name) == "dynamic grid") {
                EXPECT_LE(b.getWidth(), (300 - 2) / 3) << i;
                continue;
            }
            EXPECT_GE(b.getWidth(), 2 * b.getHeight()) << i;
            if (std::string(c.name) == "flow") {
                EXPECT_LE(b.getRight(), 160) << i;
                // An item that does not fit after the previous one starts a row.
                if (i > 0) {
                    const juce::Rectangle<int> p = list->GetItemButton(i - 1)->getBounds();
                    if (b.getY() > p.getY()) {
                        EXPECT_EQ(b.getX(), 0) << i;
                    } else {
                        EXPECT_EQ(b.getX(), p.getRight() + 5) << i;
                    }
                }
            }
        }
        if (std::string(c.name) == "flow") {
            EXPECT_GE(list->GetRowCount(), 3u);
            EXPECT_EQ(list->getHeight(), static_cast<int>(list->GetRowCount()) * 21 +
                                             (static_cast<int>(list->GetRowCount()) + 1) * 5);
            Korvane::TestSupport::PaintAndSave(*list, "widgets/filled_list_flow.png");
        }
        if (std::string(c.name) == "adapted") {
            EXPECT_EQ(list->GetRowCount(), 1u);
            EXPECT_EQ(list->getWidth(), sum + 5 * static_cast<int>(names.size() - 1));
        }
    }
}

TEST_F(FilledListTest, TheLastElementAndTheAddElementAreNeverSelectedNames)
{
    SimpleFilledComponent* list =
        BuildList(R"(item-h="20" last-element="1" last-element-name="Clear all" cross="1")");
    ASSERT_NE(list, nullptr);
    list->FillWithNames({"Bass", " + "}, false, true);
    ASSERT_EQ(list->GetItemCount(), 3u);
    EXPECT_EQ(list->GetItemButton(2)->GetText(), "Clear all");
    list->SelectNames(list->GetAllNames(), true);
    EXPECT_EQ(list->GetSelectedNames(), (std::vector<std::string>{"Bass"}));
    // The cross widens every item but the last element.
    EXPECT_GE(list->GetItemButton(0)->getWidth(), 40 + 30);

    signals.lines.clear();
    ClickItem(*list->GetItemButton(2));
    EXPECT_EQ(signals.lines, (std::vector<std::string>{"LastAdditionalElementClicked()"}));

    signals.lines.clear();
    ClickItem(*list->GetItemButton(1));
    EXPECT_EQ(signals.Count("AddOrRemoveNames( + ,1)") + signals.Count("AddOrRemoveNames( + ,0)"), 0);
    EXPECT_EQ(list->GetSelectedNames(), (std::vector<std::string>{"Bass"}));

    signals.lines.clear();
    ClickItem(*list->GetItemButton(0));
    EXPECT_EQ(signals.lines, (std::vector<std::string>{"AddOrRemoveNames(Bass,0)", "SelectedNames()",
                                                       "ElementClicked()", "ElementClickedString(Bass)"}));
}

// A zoomable view that fits its height to the list follows a refill while
// it is on screen, and stays as it was while it is hidden.
TEST_F(FilledListTest, AZoomableViewAroundTheListFollowsARefill)
{
    const std::string gui =
        "<rootnode><components><smartcomponent title=\"holder\" x=\"0\" y=\"0\" w=\"400\" h=\"400\">"
        "<zoomablecomponent title=\"zoom\" x=\"0\" y=\"0\" w=\"400\" h=\"50\" attached_comp=\"list\" "
        "zooming=\"0\" adapt-to-children-height=\"1\" max-height=\"300\">"
        "<simplefilledcomponent title=\"list\" x=\"0\" y=\"0\" w=\"400\" h=\"20\" item-h=\"20\" "
        "elem-by-row=\"1\" " + kLook + "/></zoomablecomponent></smartcomponent></components></rootnode>";
    ASSERT_TRUE(Build(gui)) << Error();
    auto* list = dynamic_cast<SimpleFilledComponent*>(Comp("list"));
    auto* zoom = dynamic_cast<ZoomableComponent*>(Comp("zoom"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(zoom, nullptr);
    root->addToDesktop(0);
    root->setVisible(true);
    list->FillWithNames(Names(3), false, true);
    EXPECT_EQ(zoom->getHeight(), list->getHeight());
    const int three = zoom->getHeight();
    list->FillWithNames(Names(6), false, true);
    EXPECT_GT(zoom->getHeight(), three);
    EXPECT_EQ(zoom->getHeight(), list->getHeight());
    // Hidden, the view keeps its height.
    const int six = zoom->getHeight();
    zoom->setVisible(false);
    list->FillWithNames(Names(2), false, true);
    EXPECT_EQ(zoom->getHeight(), six);
    root->removeFromDesktop();
}

// The list's parent keeps the size the list's layout gives it: a flex box
// places the next component after the list's rows, or after an adapted
// list's items, not after the size the description first gave the list.
TEST_F(FilledListTest, AFlexBoxPlacesItsNextComponentAfterTheListsLaidOutSize)
{
    const std::string look = R"( item-h="20" padding="5" )" + kLook;
    const std::string gui =
        "<rootnode><components>"
        "<flex-vertical title=\"column\" x=\"0\" y=\"0\" w=\"400\" h=\"300\">"
        "<simplefilledcomponent title=\"rows\" x=\"0\" y=\"0\" w=\"160\" h=\"20\"" + look + "/>"
        "<smartcomponent title=\"below\" x=\"0\" y=\"0\" w=\"160\" h=\"10\"/></flex-vertical>"
        "<flex-horizontal title=\"line\" x=\"0\" y=\"320\" w=\"1000\" h=\"30\">"
        "<simplefilledcomponent title=\"adapted\" x=\"0\" y=\"0\" w=\"50\" h=\"20\" adapt-to-children-width=\"1\"" +
        look + "/><smartcomponent title=\"beside\" x=\"0\" y=\"0\" w=\"40\" h=\"20\"/></flex-horizontal>"
        "</components></rootnode>";
    ASSERT_TRUE(Build(gui)) << Error();
    auto* rows = dynamic_cast<SimpleFilledComponent*>(Comp("rows"));
    auto* adapted = dynamic_cast<SimpleFilledComponent*>(Comp("adapted"));
    SmartComponent* below = Comp("below");
    SmartComponent* beside = Comp("beside");
    ASSERT_TRUE(rows != nullptr && adapted != nullptr && below != nullptr && beside != nullptr);
    const std::vector<std::string> names = {"Warm Analog Pad", "Bass", "Bright Lead Synth", "Keys", "Sub"};
    rows->FillWithNames(names, false, true);
    adapted->FillWithNames(names, false, true);

    ASSERT_GE(rows->GetRowCount(), 3u);
    const size_t n = rows->GetRowCount();
    // The rows' height: each row one item and a pixel high, and the gaps.
    EXPECT_EQ(rows->getHeight(), static_cast<int>(n * 21 + (n + 1) * 5));
    EXPECT_EQ(below->getY(), rows->getBottom());
    int right = 0;
    for (size_t i = 0; i < names.size(); ++i)
        right = std::max(right, adapted->GetItemButton(i)->getRight());
    EXPECT_GT(adapted->getWidth(), 50);
    EXPECT_GE(adapted->getWidth(), right);
    EXPECT_EQ(beside->getX(), adapted->getRight());
}

TEST_F(FilledListTest, ArrowKeysMoveTheFocusWithinTheListAndTabLeavesIt)
{
    SimpleFilledComponent* list = BuildList(R"(item-h="20")");
    ASSERT_NE(list, nullptr);
    root->addToDesktop(0);
    root->setVisible(true);
    list->FillWithNames({"Bass", "Keys", "Pad"}, false, true);
    list->FocusList();
    if (!list->hasKeyboardFocus(false))
        GTEST_SKIP() << "this display gives no window the keyboard focus (run under xvfb-run)";

    struct Step
    {
        int key;
        int focused;  // -1: the list itself
    };
    const Step steps[] = {
        {juce::KeyPress::rightKey, 0}, {juce::KeyPress::rightKey, 1}, {juce::KeyPress::downKey, 2},
        // The last item keeps the focus.
        {juce::KeyPress::rightKey, 2}, {juce::KeyPress::upKey, 1},   {juce::KeyPress::homeKey, 0},
        {juce::KeyPress::endKey, 2},   {juce::KeyPress::tabKey, -1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
        ASSERT_NE(focused, nullptr);
        // Keys reach the focused item first, then its parent the list.
        if (!focused->keyPressed(Key(s.key))) {
            EXPECT_TRUE(list->keyPressed(Key(s.key)));
        }
        juce::Component* expected = s.focused < 0 ? static_cast<juce::Component*>(list)
                                                  : list->GetItemButton(static_cast<size_t>(s.focused));
        EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), expected);
    }
    root->removeFromDesktop();
}

// The item the keyboard's browsing highlights is entered as by the mouse
// (its group counts the mouse inside), the one highlighted before is left.
TEST_F(FilledListTest, TheHighlightedItemIsEnteredAsByTheMouseAndThePreviousOneLeft)
{
    SimpleFilledComponent* list = BuildList(R"(item-h="20")");
    ASSERT_NE(list, nullptr);
    list->FillWithNames({"Bass", "Keys", "Pad"}, false, true);
    const auto inside = [list] {
        std::vector<bool> in;
        for (size_t i = 0; i < 3; ++i)
            in.push_back(list->GetItemButton(i)->IsInside());
        return in;
    };
    // The group hears its enters and exits through the message loop.
    const auto deliveredUntil = [&inside](const std::vector<bool>& wanted) {
        const auto deadline = juce::Time::getMillisecondCounter() + 3000;
        while (inside() != wanted && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
        return inside();
    };
    list->HighlightItem(1, 0.0f);
    EXPECT_EQ(deliveredUntil({false, true, false}), (std::vector<bool>{false, true, false}));
    list->HighlightItem(2, 0.0f);
    EXPECT_EQ(deliveredUntil({false, false, true}), (std::vector<bool>{false, false, true}));
}

// With a border, an item's hover border is its selected border faded to
// the highlight alpha, unless the list names a hover border of its own; a
// new selected text colour fades the same way.
TEST_F(FilledListTest, AnItemsHoverBorderIsItsSelectedBorderAtTheHighlightAlpha)
{
    struct Case
    {
        const char* attributes;
        uint32_t hover;       // after the fill
        uint32_t hoverAfter;  // after SetTextColourActive("FF00FF00")
    };
    const Case cases[] = {
        {R"(text-color-active="FF40C0FF")", 0x9940C0FFu, 0x9900FF00u},
        {R"(text-color-active="FF40C0FF" highlight-alpha="0.5")", 0x8040C0FFu, 0x8000FF00u},
        {R"(text-color-active="FF40C0FF" border-color-active="FFFF0000" highlight-alpha="1")", 0xFFFF0000u,
         0xFFFF0000u},
        {R"(text-color-active="FF40C0FF" border-hover-color="FF123456")", 0xFF123456u, 0x9900FF00u},
    };
    std::string gui = "<rootnode><components>";
    for (size_t i = 0; i < std::size(cases); ++i)
        gui += "<simplefilledcomponent title=\"list" + std::to_string(i) + "\" x=\"0\" y=\"" +
               std::to_string(30 * i) + "\" w=\"400\" h=\"20\" item-h=\"20\" border=\"true\" " +
               "border-thickness=\"1\" border-color=\"FF808080\" " + kLook + cases[i].attributes + "/>";
    ASSERT_TRUE(Build(gui + "</components></rootnode>")) << Error();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.attributes);
        auto* list = dynamic_cast<SimpleFilledComponent*>(Comp("list" + std::to_string(i)));
        ASSERT_NE(list, nullptr);
        list->FillWithNames({"Bass", "Keys"}, false, true);
        const auto hover = [list] {
            return list->GetItemButton(1)->GetAttribute("border-hover-color").GetColour().getARGB();
        };
        EXPECT_EQ(hover(), c.hover);
        list->SetTextColourActive("FF00FF00");
        EXPECT_EQ(hover(), c.hoverAfter);
    }
}

// Under the mouse (or the keys' highlight) an item writes its name in the
// list's hover text colour, and a selected one lies on the selected hover
// colour; out of it, an item is framed in the list's border colour, a
// selected one in its selected colour.
TEST_F(FilledListTest, ItemsShowTheListsHoverColoursAndItsFrame)
{
    SimpleFilledComponent* list = BuildList(
        R"(item-h="24" border="true" border-thickness="1" border-color="FF808080" item-border-thickness="2" )"
        R"(text-color-active="FFFFD040" text-color-hover="FFFF3030" item-hover-color="FF505058" )"
        R"(hover-active-color="FF30C030")");
    ASSERT_NE(list, nullptr);
    list->FillWithNames({"Bass", "Keys"}, false, true);
    list->SelectNames({"Keys"}, false);
    struct Case
    {
        size_t item;
        bool hovered;
        uint32_t text;        // the colour the name is written in
        uint32_t notText;     // a colour the name is not written in
        uint32_t background;  // beside the name
        uint32_t frame;       // 0: not looked at
    };
    const Case cases[] = {
        {0, false, 0xFFE0E0E0u, 0xFFFF3030u, 0xFF2A2A2Eu, 0xFF808080u},
        {0, true, 0xFFFF3030u, 0xFFE0E0E0u, 0xFF505058u, 0},
        {1, false, 0xFFFFD040u, 0xFFFF3030u, 0xFF3A7BD5u, 0xFFFFD040u},
        {1, true, 0xFFFFD040u, 0xFFFF3030u, 0xFF30C030u, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.item) + (c.hovered ? " hovered" : ""));
        if (c.hovered)
            list->HighlightItem(c.item);
        else
            list->ClearHighlight();
        EditableButton* item = list->GetItemButton(c.item);
        ASSERT_NE(item, nullptr);
        ASSERT_GE(item->getWidth(), 40);
        const juce::Image shot = Shot(*item);
        Korvane::TestSupport::SaveArtefactPng(shot, "filled-list/hover-" + std::to_string(c.item) +
                                                        (c.hovered ? "-on" : "-off") + ".png");
        EXPECT_GT(PixelsOf(shot, c.text), 0);
        EXPECT_EQ(PixelsOf(shot, c.notText), 0);
        const int middle = item->getHeight() / 2;
        EXPECT_TRUE(Near(shot.getPixelAt(4, middle), c.background)) << shot.getPixelAt(4, middle).toString();
        if (c.frame != 0) {
            EXPECT_TRUE(Near(shot.getPixelAt(0, middle), c.frame)) << shot.getPixelAt(0, middle).toString();
        }
    }
}

// A title button beside each item writes the name in the list's text
// colour, and in its selected colour while the item is selected.
TEST_F(FilledListTest, ATitleButtonWritesInTheListsColoursBySelection)
{
    SimpleFilledComponent* list =
        BuildList(R"(item-h="24" elem-by-row="1" display-title-out-of-element="1" is-title-button="1" )"
                  R"(title-bounds="0,0,100,24" text-color-active="FF40C0FF")");
    ASSERT_NE(list, nullptr);
    list->FillWithNames({"Bass", "Keys"}, false, true);
    list->SelectNames({"Keys"}, false);
    for (size_t i = 0; i < list->GetItemCount(); ++i)
        list->UpdateItem(i);
    const std::pair<size_t, uint32_t> cases[] = {{0, 0xFFE0E0E0u}, {1, 0xFF40C0FFu}};
    for (const auto& [index, colour] : cases) {
        SCOPED_TRACE(index);
        auto* title = dynamic_cast<Korvane::JuceKorvaneLib::Button*>(list->GetItemTitle(index));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->GetToggleState(), index == 1);
        const juce::Image shot = Shot(*title);
        EXPECT_GT(PixelsOf(shot, colour), 0);
        EXPECT_EQ(PixelsOf(shot, index == 1 ? 0xFFE0E0E0u : 0xFF40C0FFu), 0);
    }
}

// The icon attributes of the list's element give every item button its
// glyph, also the buttons made when a later fill needs more; a list without
// them gives its items none.
TEST_F(FilledListTest, EveryItemShowsTheIconOfItsList)
{
    struct Case
    {
        const char* attributes;
        bool icon;
        const char* text;
        float size;
        bool textBeforeIcon;
    };
    const Case cases[] = {
        {R"(item-h="20")", false, "", 0.0f, false},
        {R"(item-h="20" icon-text="+" icon-fontsize="11")", true, "+", 11.0f, false},
        {R"(item-h="20" icon-text="*" icon-font="Korvane.ttf" text-before-icon="1")", true, "*", 0.0f, true},
    };
    std::string gui = "<rootnode><components>";
    for (size_t i = 0; i < std::size(cases); ++i)
        gui += "<simplefilledcomponent title=\"list" + std::to_string(i) + "\" x=\"0\" y=\"" +
               std::to_string(30 * i) + "\" w=\"400\" h=\"20\" " + kLook + cases[i].attributes + "/>";
    ASSERT_TRUE(Build(gui + "</components></rootnode>")) << Error();
    for (size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(c.attributes);
        auto* list = dynamic_cast<SimpleFilledComponent*>(Comp("list" + std::to_string(n)));
        ASSERT_NE(list, nullptr);
        list->FillWithNames({"Bass"}, false, true);
        list->FillWithNames({"Bass", "Keys", "Lead"}, false, true);
        ASSERT_EQ(list->GetItemCount(), 3u);
        for (size_t i = 0; i < list->GetItemCount(); ++i) {
            const EditableButton* item = list->GetItemButton(i);
            EXPECT_EQ(item->HasIcon(), c.icon) << i;
            if (!c.icon)
                continue;
            EXPECT_EQ(item->GetIcon().text, c.text) << i;
            EXPECT_FLOAT_EQ(item->GetIcon().declaredSize, c.size) << i;
            EXPECT_EQ(item->GetIcon().textBeforeIcon, c.textBeforeIcon) << i;
            // The glyph takes its share of the item beside the name.
            EXPECT_GT(item->GetIconBox().getWidth(), 0.0f) << i;
        }
    }
}

// The items write at the list's own text size, also those a later fill
// makes; a list that names no size gives them the default one. At the
// editor's scale the items grow with their list, their text with them.
TEST_F(FilledListTest, ItemsWriteAtTheListsTextSizeAndScale)
{
    const std::pair<const char*, float> cases[] = {{"", 14.0f}, {R"(fontsize="12")", 12.0f}, {R"(fontsize="29")", 29.0f}};
    // The editor's context, built at its first size, then zoomed as a
    // change of its size does.
    static Korvane::JuceKorvaneLib::RootRenderContext editor;
    for (const float scale : {1.0f, 1.5f}) {
        SCOPED_TRACE(scale);
        NewBuilder();
        editor.mUIScale = 1.0f;
        root->SetRenderContext(&editor);
        std::string gui = "<rootnode><components>";
        for (size_t i = 0; i < std::size(cases); ++i)
            gui += "<simplefilledcomponent title=\"list" + std::to_string(i) + "\" x=\"0\" y=\"" +
                   std::to_string(50 * i) + "\" w=\"400\" h=\"40\" item-h=\"40\" " + cases[i].first + "/>";
        ASSERT_TRUE(Build(gui + "</components></rootnode>")) << Error();
        editor.mUIScale = scale;
        root->SetComponentSize(static_cast<int>(1000.0f * scale), static_cast<int>(600.0f * scale));
        for (size_t n = 0; n < std::size(cases); ++n) {
            SCOPED_TRACE(cases[n].first);
            auto* list = dynamic_cast<SimpleFilledComponent*>(Comp("list" + std::to_string(n)));
            ASSERT_NE(list, nullptr);
            ASSERT_FLOAT_EQ(list->GetScaleFactor(), scale);
            list->FillWithNames({"Bass"}, false, true);
            list->FillWithNames({"Bass", "Keys"}, false, true);
            ASSERT_EQ(list->GetItemCount(), 2u);
            for (size_t i = 0; i < list->GetItemCount(); ++i) {
                const EditableButton* item = list->GetItemButton(i);
                EXPECT_FLOAT_EQ(item->GetScaleFactor(), scale) << i;
                EXPECT_EQ(item->getHeight(), static_cast<int>(40.0f * scale)) << i;
                EXPECT_FLOAT_EQ(item->GetTextFont().getHeight(), cases[n].second * scale) << i;
            }
        }
    }
}

// With arrow keys a screen reader meets the list as one button it can
// press; with Tab between the items the list itself is left out.
TEST_F(FilledListTest, TheListIsOneButtonToAScreenReaderOnlyWithArrowKeys)
{
    SimpleFilledComponent* list = BuildList(R"(item-h="20")");
    ASSERT_NE(list, nullptr);
    list->FillWithNames({"Bass", "Keys"}, false, true);
    // The toolkit gives handlers only to components in a window.
    root->addToDesktop(0);
    root->setVisible(true);
    const juce::AccessibilityHandler* handler = list->getAccessibilityHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getRole(), juce::AccessibilityRole::button);
    EXPECT_TRUE(handler->getActions().contains(juce::AccessibilityActionType::press));
    list->SetArrowKeysNavigation(false);
    handler = list->getAccessibilityHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getRole(), juce::AccessibilityRole::ignored);
    root->removeFromDesktop();
}

// A list without its item height is not built; the builder reports the
// attribute as the list's own error.
TEST_F(FilledListTest, AListWithoutItsItemHeightIsNotBuilt)
{
    EXPECT_FALSE(Build("<rootnode><components><simplefilledcomponent title=\"list\" x=\"0\" y=\"0\" w=\"100\" "
                       "h=\"20\"/></components></rootnode>"));
    EXPECT_NE(Error().find(": Attribute (item-h) required not defined(jucekorvanelib/src/PresetBrowser/"
                           "SmartFilledComponent:1366)"),
              std::string::npos)
        << Error();
    EXPECT_EQ(Error().find("list: Attribute"), std::string::npos) << Error();
    EXPECT_EQ(Comp("list"), nullptr);
}

// The message popup is required of every kind of list: a GUI without it,
// or with a component of that name that is no message popup, is not built;
// the text-input popup is optional and taken only when it is one.
TEST_F(FilledListTest, AListNeedsTheMessagePopupAndTakesOnlyARealTextInputPopup)
{
    struct Case
    {
        std::string element;
        std::string popups;
        std::string error;
    };
    const std::string notAPopup = "<smartcomponent title=\"MessagePopup\" w=\"10\" h=\"10\"/>";
    const std::string textInput = "<text-input-popup title=\"TextInputPopup\" w=\"300\" h=\"160\" hide=\"1\">"
                                  "<smartcomponent title=\"TextInputPopup Title\"/>"
                                  "<smartcomponent title=\"TextInputPopup Message\"/>"
                                  "<textbox title=\"TextInputPopup Text Entry\" editable=\"1\"/>"
                                  "<ibutton title=\"TextInputPopup Buttons 1\"/>"
                                  "<ibutton title=\"TextInputPopup Buttons 2\"/></text-input-popup>";
    const std::string fakeInput = "<smartcomponent title=\"TextInputPopup\" w=\"10\" h=\"10\"/>";
    const Case cases[] = {
        {"simplefilledcomponent", "", "[list] Mandatory component MessagePopup not found."},
        {"smartfilledtypes", "", "[list] Mandatory component MessagePopup not found."},
        {"smartfilledbanklist", "", "[list] Mandatory component MessagePopup not found."},
        {"activefilterscomponent", notAPopup, "[list] Mandatory component MessagePopup has wrong type."},
        {"simplefilledcomponent", kMessagePopup, ""},
        {"simplefilledcomponent", kMessagePopup + textInput, ""},
        {"smartfilledbanklist", kMessagePopup + fakeInput, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element + " with " + c.popups);
        NewBuilder();
        const bool built = BuilderFixture::Build("<rootnode><components>" + c.popups + "<" + c.element +
                                                 " title=\"list\" w=\"100\" h=\"20\" item-h=\"20\"/>"
                                                 "</components></rootnode>");
        if (!c.error.empty()) {
            EXPECT_FALSE(built);
            EXPECT_NE(Error().find(c.error), std::string::npos) << Error();
            continue;
        }
        ASSERT_TRUE(built) << Error();
        auto* list = dynamic_cast<SimpleFilledComponent*>(Comp("list"));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(static_cast<juce::Component*>(list->GetMessagePopup()), Comp("MessagePopup"));
        const bool realInput = c.popups.find("text-input-popup") != std::string::npos;
        EXPECT_EQ(static_cast<juce::Component*>(list->GetTextInputPopup()),
                  realInput ? static_cast<juce::Component*>(Comp("TextInputPopup")) : nullptr);
    }
}

TEST_F(FilledListTest, SlotsAndBadBoundsNeverThrowIntoTheToolkit)
{
    LogCapture log;
    SimpleFilledComponent* list = BuildList(
        R"(item-h="20" text-color-active="FF00FF00" display-title-out-of-element="1" title-bounds="1,2,3"
           element-resize="1" element-bounds="a,b,c,d")");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(log.Count("title-bounds \"1,2,3\" is not four integers"), 1);
    EXPECT_EQ(log.Count("element-bounds \"a,b,c,d\" is not four integers"), 1);
    list->FillWithNames({"Bass", "Keys"}, false, true);
    // Titles over their items, items where the layout put them.
    ASSERT_NE(list->GetItemTitle(1), nullptr);
    EXPECT_EQ(list->GetItemTitle(1)->getBounds(), list->GetItemButton(1)->getBounds());
    EXPECT_EQ(list->GetItemButton(0)->getPosition(), juce::Point<int>(0, 0));

    struct Case
    {
        const char* text;
        uint32_t colour;  // the selected text colour afterwards
        int errors;
    };
    const Case cases[] = {
        {"zz", 0xFF00FF00u, 1},
        {"", 0xFF00FF00u, 1},
        {"1FFFFFFFFF", 0xFF00FF00u, 1},
        {"FFFF0000", 0xFFFF0000u, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const int before = log.Count("slot SetTextColorActive failed");
        EXPECT_NO_THROW(list->Invoke<void(const std::string&)>("SetTextColorActive", std::string(c.text)));
        EXPECT_EQ(log.Count("slot SetTextColorActive failed") - before, c.errors);
        EXPECT_EQ(list->GetOptions().textColourActive, c.colour);
    }

    EXPECT_THROW(list->UpdateItem(size_t{7}), std::out_of_range);
    EXPECT_THROW(list->SetItemText(7, "x"), std::out_of_range);
    // What a filter category asks goes through the guarded path.
    Korvane::JuceKorvaneLib::IFilterListView& view = *list;
    EXPECT_NO_THROW(view.UpdateItem(int32_t{7}));
    EXPECT_GE(log.Count("index out of range"), 1);
}

// The pictures' folder is named as the image manager finds images: a full
// path, or a folder of the resources.
TEST_F(FilledListTest, ResizedItemsAreRoundedTilesShowingTheirImageOrTheFolderDefault)
{
    const juce::File outside = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                   .getNonexistentChildFile("filled-images", "", false);
    ASSERT_TRUE(outside.createDirectory());
    const juce::File empty = outside.getChildFile("none");
    ASSERT_TRUE(empty.createDirectory());
    const juce::File resources(folder->Path("tiles"));
    ASSERT_TRUE(resources.createDirectory());
    juce::Image picture(juce::Image::ARGB, 4, 4, true);
    for (const juce::File& place : {outside, resources})
        for (const char* file : {"Bass.png", "default.png"}) {
            juce::FileOutputStream out(place.getChildFile(file));
            ASSERT_TRUE(out.openedOk());
            ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(picture, out));
        }
    struct Case
    {
        std::string imagePath;
        const char* bass;  // file name of each item's image, empty: none
        const char* keys;
    };
    const Case cases[] = {{outside.getFullPathName().toStdString() + "/", "Bass.png", "default.png"},
                          {"tiles/", "Bass.png", "default.png"},
                          {empty.getFullPathName().toStdString() + "/", "", ""},
                          {"no such tiles/", "", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.imagePath);
        NewBuilder();
        SimpleFilledComponent* list = BuildList(R"(item-h="20" element-resize="1" element-bounds="0,0,20,20" )"
                                                R"(image-path=")" +
                                                c.imagePath + "\"");
        ASSERT_NE(list, nullptr);
        list->FillWithNames({"Bass", "Keys"}, false, true);
        const std::pair<size_t, std::string> expected[] = {{0, c.bass}, {1, c.keys}};
        for (const auto& [index, file] : expected) {
            EditableButton* item = list->GetItemButton(index);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->HasImage("bg-image"), !file.empty()) << index;
            EXPECT_EQ(item->GetImage("bg-image").isValid(), !file.empty()) << index;
            // Re-bounded items are fully rounded tiles.
            EXPECT_NEAR(item->GetScaledCornerSize(), 200.0f * list->GetScaleFactor(), 0.01f) << index;
            if (!file.empty()) {
                EXPECT_EQ(juce::File(item->GetImagePath("bg-image")).getFileName().toStdString(), file) << index;
            }
        }
    }
    outside.deleteRecursively();
}

// Re-bounded tiles take the list's border: none when the list shows none,
// whatever thickness the items were given.
TEST_F(FilledListTest, ResizedItemsTakeNoBorderFromAListWithout)
{
    SimpleFilledComponent* list =
        BuildList(R"(item-h="20" element-resize="1" element-bounds="0,0,20,20" item-border-thickness="3" )");
    ASSERT_NE(list, nullptr);
    ASSERT_FALSE(list->GetBorderEnabled());
    list->FillWithNames({"Bass", "Keys"}, false, true);
    // Laid out again, as on every resize.
    list->setSize(list->getWidth() + 1, list->getHeight());
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_NE(list->GetItemButton(i), nullptr);
        EXPECT_EQ(list->GetItemButton(i)->GetBorder().GetScaledThickness(), 0.0f) << i;
    }
}

TEST_F(FilledListTest, TheAddElementTakesANewNameOrShrinksBack)
{
    enum class End
    {
        Return,
        Escape,
        FocusLost,
    };
    struct Case
    {
        const char* name;
        const char* typed;
        End end;
        std::vector<std::string> names;  // the list's names afterwards
    };
    const Case cases[] = {
        {"return", "Warm", End::Return, {"Bass", "Warm", " + "}},
        {"focus lost", "Warm", End::FocusLost, {"Bass", "Warm", " + "}},
        {"empty", "", End::Return, {"Bass", " + "}},
        {"escape", "Warm", End::Escape, {"Bass", " + "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewBuilder();
        signals.Reset();
        auto* list = BuildList<Korvane::JuceKorvaneLib::EditableSmartFilledComponent>(
            R"(item-h="20" edit-width="120")", "editablesmartfilledcomponent");
        ASSERT_NE(list, nullptr);
        list->FillWithNames({"Bass", " + "}, false, true);
        EditableButton* add = list->GetItemButton(1);
        // The plain items never open an editor.
        ClickItem(*list->GetItemButton(0));
        EXPECT_EQ(list->GetItemButton(0)->GetTextEditor(), nullptr);
        ClickItem(*add);
        ASSERT_TRUE(add->IsEditing());
        EXPECT_EQ(add->getWidth(), 120);
        juce::TextEditor& editor = add->GetTextEditor()->GetEditor();
        editor.selectAll();
        if (*c.typed == '\0')
            editor.keyPressed(juce::KeyPress(juce::KeyPress::deleteKey));
        for (const char* k = c.typed; *k != '\0'; ++k)
            editor.keyPressed(juce::KeyPress(*k, juce::ModifierKeys(), static_cast<juce::juce_wchar>(*k)));
        switch (c.end) {
        case End::Return: editor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)); break;
        case End::Escape: editor.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)); break;
        case End::FocusLost: add->textEditorFocusLost(editor); break;
        }
        // The editor tells its listeners through the message loop.
        for (int i = 0; i < 5; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
        std::vector<std::string> names;
        for (size_t i = 0; i < list->GetItemCount(); ++i)
            names.push_back(list->GetItemButton(i)->GetText());
        EXPECT_EQ(names, c.names);
        EditableButton* last = list->GetItemButton(list->GetItemCount() - 1);
        EXPECT_EQ(last->GetText(), " + ");
        EXPECT_EQ(last->getWidth(), 2 * last->getHeight());
        if (c.names.size() == 3) {
            EXPECT_TRUE(list->IsNameSelected("Warm"));
            EXPECT_EQ(signals.Count("AddOrRemoveNames(Warm,1)"), 1);
        }
    }
}

// The names an owner selects are set, not pressed: a selection that unticks
// the last item, an ordinary name (the list's " + " beyond it or absent),
// commits no new name and tells nobody of an added one.
TEST_F(FilledListTest, ASelectionSetByItsOwnerAddsNoName)
{
    NewBuilder();
    signals.Reset();
    auto* list = BuildList<Korvane::JuceKorvaneLib::EditableSmartFilledComponent>(
        R"(item-h="20" edit-width="120")", "editablesmartfilledcomponent");
    ASSERT_NE(list, nullptr);
    list->FillWithNames({"Bass", "Warm"}, false, true);
    list->SelectNames({"Warm"}, false);
    ASSERT_TRUE(list->GetItemButton(1)->GetToggleState());
    list->SelectNames({"Bass"}, false);
    list->SelectNames({}, false);
    EXPECT_EQ(signals.Count("AddOrRemoveNames(Warm,1)"), 0);
    EXPECT_EQ(signals.Count("AddOrRemoveNames(Bass,1)"), 0);
    std::vector<std::string> names;
    for (size_t i = 0; i < list->GetItemCount(); ++i)
        names.push_back(list->GetItemButton(i)->GetText());
    EXPECT_EQ(names, (std::vector<std::string>{"Bass", "Warm"}));
}

// ------------------------------------------------------- the bound filter list

class BoundListTest : public FilledListTest
{
protected:
    void SetUp() override
    {
        FilledListTest::SetUp();
        db.Add({.name = "Deep", .pack = "Factory", .type = "Bass"});
        db.Add({.name = "Rhodes", .pack = "Factory", .type = "Keys"});
        db.Add({.name = "Choir", .pack = "Strings", .type = "Pad"});
        controller = db.MakeController();
        controller->UpdateSmartFilledControllers(true);
    }
    SmartFilledComponent* BindTypes(const std::string& attributes)
    {
        auto* list = BuildList<SmartFilledComponent>(R"(item-h="20" )" + attributes, "smartfilledcomponent");
        if (list != nullptr) {
            EXPECT_TRUE(list->BindController(&controller->GetTypesController()));
            controller->GetTypesController().AddComponent(list);
        }
        return list;
    }
    BrowserTest::Fixture db;
    std::unique_ptr<Korvane::JuceKorvaneLib::DatabaseBrowserController> controller;
};

TEST_F(BoundListTest, ItemsAndSelectionComeFromTheCategory)
{
    SmartFilledComponent* list = BindTypes("");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetAllNames(), controller->GetTypesController().GetItems());
    ASSERT_EQ(list->GetItemCount(), 3u);

    EditableButton* keys = list->FindItem("Keys");
    ASSERT_NE(keys, nullptr);
    ClickItem(*keys);
    EXPECT_EQ(controller->GetTypesController().GetSelectedItems(), (std::vector<std::string>{"Keys"}));
    EXPECT_EQ(BrowserTest::Fixture::Names(*controller), (std::vector<std::string>{"Rhodes"}));
    EXPECT_TRUE(list->FindItem("Keys")->GetToggleState());
    EXPECT_FALSE(list->FindItem("Bass")->GetToggleState());

    // Clearing a bound list clears the category; its refill updates the buttons.
    list->ClearSelection(false);
    EXPECT_TRUE(controller->GetTypesController().GetSelectedItems().empty());
    EXPECT_FALSE(list->FindItem("Keys")->GetToggleState());
}

TEST_F(BoundListTest, NamesOutsideTheOtherFiltersAreObscuredOrHidden)
{
    struct Case
    {
        const char* mode;
        bool padVisible;
        bool padEnabled;
    };
    const Case cases[] = {{"obscure", true, false}, {"hide", false, false}, {"show", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        NewBuilder();
        signals.Reset();
        SmartFilledComponent* list = BindTypes(std::string("not-matching=\"") + c.mode + "\"");
        ASSERT_NE(list, nullptr);
        // The bank "Factory" leaves the pads without presets.
        controller->GetPacksController().ToggleItem("Factory", false, true);
        EditableButton* pad = list->FindItem("Pad");
        ASSERT_NE(pad, nullptr);
        EXPECT_EQ(pad->isVisible(), c.padVisible);
        EXPECT_EQ(pad->isEnabled(), c.padEnabled);
        EXPECT_TRUE(list->FindItem("Bass")->isEnabled());
        controller->GetPacksController().ToggleItem("Factory", false, true);
        controller->GetTypesController().ClearComponents();
    }
}

TEST_F(BoundListTest, TheDefaultSelectionIsOneWholeName)
{
    SmartFilledComponent* list = BindTypes(R"(default-selected="Bass")");
    ASSERT_NE(list, nullptr);
    // Bound after the build: the start runs again as the browser's binding
    // would have it before the GUI is loaded.
    list->InitAfterAllGUILoaded();
    EXPECT_EQ(controller->GetTypesController().GetSelectedItems(), (std::vector<std::string>{"Bass"}));
    EXPECT_EQ(signals.Last("SelectedNames"), "SelectedNames(Bass)");
    Korvane::TestSupport::PaintAndSave(*list, "widgets/filled_list_bound.png");
}


// The browser's view of item descriptions, as a previewing list reaches it.
// The category's open state is the bound list's on/off state; a list
// bound again under a subtype's type replaces the first one, which leaves
// its parent but lives on; a bank picture is copied into the list's image
// folder as the image manager resolves it among the resources.
TEST_F(BoundListTest, OpenStateRebindingAndTheResolvedImageFolder)
{
    SmartFilledComponent* list = BindTypes(R"(image-path="banks/" )");
    ASSERT_NE(list, nullptr);
    for (const bool open : {false, true, false}) {
        controller->GetTypesController().SetOpen(open);
        EXPECT_EQ(list->GetSelectedState(), open);
    }

    SimpleFilledComponent first("first", {});
    SimpleFilledComponent second("second", {});
    juce::Component parent;
    parent.addAndMakeVisible(first);
    parent.addAndMakeVisible(second);
    auto& subtypes = controller->GetSubtypesController();
    subtypes.AddTypeComponent("Bass", &first);
    EXPECT_EQ(first.getParentComponent(), &parent);
    subtypes.AddTypeComponent("Bass", &second);
    EXPECT_EQ(first.getParentComponent(), nullptr);
    EXPECT_EQ(second.getParentComponent(), &parent);
    subtypes.AddTypeComponent("Bass", nullptr);

    // Found among the resources: the resolved folder; elsewhere: as written.
    std::filesystem::create_directories(folder->Path("banks"));
    EXPECT_EQ(std::filesystem::path(list->GetImageFolder()), std::filesystem::path(folder->Path("banks/")));
    SimpleFilledComponent none("none", {});
    EXPECT_EQ(none.GetImageFolder(), "");
}

struct DescriptionView : Korvane::JuceKorvaneLib::IPresetBrowserView
{
    void ShowItemDescription(Korvane::JuceKorvaneLib::SmartFilledController&, juce::Point<int>,
                             const std::string& name, const std::string& shownName, const std::string& description,
                             const std::string&, float size, bool firstInRow, bool lastInRow) override
    {
        shown.push_back(name + "|" + shownName + "|" + description + "|" + std::to_string(size) + "|" +
                        (firstInRow ? "first" : "") + (lastInRow ? "last" : ""));
    }
    std::vector<std::string> shown;
};

TEST_F(BoundListTest, APreviewingListShowsTheItemsDescriptionAndSelectsNothing)
{
    db.model->Run("INSERT INTO Descriptions (table_display_name, name, description) VALUES ('Types', 'Keys', "
                  "'Electric pianos and organs')");
    controller = db.MakeController();
    controller->UpdateSmartFilledControllers(true);
    DescriptionView view;
    controller->SetBrowserView(&view);
    SmartFilledComponent* list = BindTypes(R"(preview-panel="1" elem-by-row="2")");
    ASSERT_NE(list, nullptr);
    for (const char* name : {"Bass", "Keys", "Pad"}) {
        EditableButton* item = list->FindItem(name);
        ASSERT_NE(item, nullptr) << name;
        ClickItem(*item);
        EXPECT_FALSE(item->GetToggleState()) << name;
    }
    // Two a row: the first and the last of each row.
    EXPECT_EQ(view.shown, (std::vector<std::string>{"Bass|Bass||10.000000|first",
                                                    "Keys|Keys|Electric pianos and organs|10.000000|last",
                                                    "Pad|Pad||10.000000|first"}));
    EXPECT_TRUE(controller->GetTypesController().GetSelectedItems().empty());
    EXPECT_EQ(BrowserTest::Fixture::Names(*controller).size(), 3u);
    controller->SetBrowserView(nullptr);
}

}  // namespace
}  // namespace BuilderTest
