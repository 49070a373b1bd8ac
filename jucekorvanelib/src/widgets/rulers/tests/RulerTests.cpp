// The zoom ruler and the time ruler: their zoom and scroll arithmetic driven
// by synthesised mouse events, their slots, their description rules, their
// labels, the zoom exchange between them built by the real builder, and
// their pictures (kept as artefacts).
#include <algorithm>

#include <boost/signals2/signal.hpp>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/widgets/rulers/TimeRuler.h"
#include "jucekorvanelib/widgets/rulers/ZoomRuler.h"
#include "testsupport/Artefacts.h"

namespace RulerTest {
namespace {

using namespace BuilderTest;
using Korvane::TestSupport::PaintAndSave;
using WidgetTest::MouseAt;
using WidgetTest::XmlNodes;

using Window = std::pair<double, double>;  // (length or visible fraction, start)

// Every (a, b) the component's "ZoomChanged" sends.
std::vector<Window>& Record(SmartComponent& c, std::vector<Window>& out)
{
    SignalSlotEntry entry;
    EXPECT_TRUE(c.GetSignal("ZoomChanged", entry));
    auto* signal = boost::any_cast<boost::signals2::signal<void(double, double)>*>(entry.mValue);
    signal->connect([&out](double a, double b) { out.emplace_back(a, b); });
    return out;
}

void CallNewZoom(SmartComponent& c, double a, double b)
{
    SignalSlotEntry entry;
    ASSERT_TRUE(c.GetSlot("NewZoom", entry));
    boost::any_cast<std::function<void(double, double)>>(entry.mValue)(a, b);
}

template <class Sig, class... Args>
void CallSlot(SmartComponent& c, const std::string& name, Args... args)
{
    SignalSlotEntry entry;
    ASSERT_TRUE(c.GetSlot(name, entry)) << name;
    boost::any_cast<std::function<Sig>>(entry.mValue)(args...);
}

class RulerFixture : public WidgetTest::ToolkitTest
{
protected:
    void SetUp() override
    {
        WidgetTest::ToolkitTest::SetUp();
        shared = std::make_unique<SShared>();
    }
    const XmlNode* Node(const std::string& text) { return nodes.Node(text); }
    // Press at (x, y), then drag to each point in turn, then release.
    static void Drag(juce::Component& c, juce::Point<int> from, std::initializer_list<juce::Point<int>> to)
    {
        c.mouseDown(MouseAt(c, from.x, from.y));
        for (juce::Point<int> p : to)
            c.mouseDrag(MouseAt(c, p.x, p.y));
    }
    XmlNodes nodes;
    std::unique_ptr<SShared> shared;
};

// ------------------------------------------------------------------ zoom ruler

class ZoomRulerTest : public RulerFixture
{
protected:
    std::unique_ptr<ZoomRuler> Make(const std::string& attributes = "display-mouse=\"1\"")
    {
        std::unique_ptr<ZoomRuler> r(ZoomRuler::Create(Node("<zoomruler title=\"z\" " + attributes + "/>"), "z", *shared));
        r->setBounds(0, 0, 400, 30);
        r->UpdateAfterChildrenLoading();
        return r;
    }
};

// A sideways drag scrolls the content with the mouse and stops exactly at
// either end with the length kept.
TEST_F(ZoomRulerTest, ScrollingStopsAtZeroAndOne)
{
    auto r = Make();
    std::vector<Window> sent;
    Record(*r, sent);
    CallNewZoom(*r, 0.25, 0.5);
    EXPECT_TRUE(sent.empty());  // "NewZoom" announces nothing
    // Dragging 40 px to the left shows later positions: 40 / 400 x 0.25.
    r->mouseDown(MouseAt(*r, 200, 10));
    r->mouseDrag(MouseAt(*r, 160, 10));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NEAR(sent.back().first, 0.25, 1e-6);
    EXPECT_NEAR(sent.back().second, 0.525, 1e-6);
    r->mouseDrag(MouseAt(*r, -1000, 10));
    EXPECT_DOUBLE_EQ(r->mViewEnd, 1.0);
    EXPECT_NEAR(r->mViewStart, 0.75, 1e-12);
    r->mouseDrag(MouseAt(*r, 3000, 12));
    EXPECT_DOUBLE_EQ(r->mViewStart, 0.0);
    EXPECT_NEAR(r->mViewEnd, 0.25, 1e-12);
    EXPECT_NEAR(sent.back().first, 0.25, 1e-6);
    EXPECT_EQ(sent.back().second, 0.0);
}

// Down zooms in, 1 % per pixel, around the pressed point; the window never
// gets shorter than the smallest length split around the anchor; zooming
// out stops at 0 and 1 on each side; -100 px or more in one step does
// nothing; an equal move both ways zooms.
TEST_F(ZoomRulerTest, ZoomingAroundTheAnchor)
{
    struct Case
    {
        std::string attributes;
        int pressX, dx, dy;
        double start, end;
    };
    const Case cases[] = {
        {"", 200, 0, 50, 0.5 - 0.5 / 1.5, 0.5 + 0.5 / 1.5},
        {"", 100, 0, 100, 0.25 - 0.25 / 2, 0.25 + 0.75 / 2},
        {"", 100, 20, 20, 0.25 - 0.25 / 1.2, 0.25 + 0.75 / 1.2},   // equal moves zoom
        {"", 200, 0, -100, 0, 1},                                  // factor 0: nothing
        {"", 200, 0, -50, 0, 1},                                   // already whole
        {"max-zoom-factor=\"4\"", 100, 0, 10000, 0.25 - 0.25 / 4, 0.25 + 0.75 / 4},
        {"max-zoom-factor=\"0\"", 200, 0, 100, 0, 1},              // no zooming in
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes + " " + std::to_string(c.pressX) + " " + std::to_string(c.dy));
        auto r = Make(c.attributes + " display-mouse=\"1\"");
        Drag(*r, {c.pressX, 10}, {{c.pressX + c.dx, 10 + c.dy}});
        EXPECT_NEAR(r->mViewStart, c.start, 1e-9);
        EXPECT_NEAR(r->mViewEnd, c.end, 1e-9);
    }
    // Zoomed in and then out far: each side stops at its end.
    auto r = Make();
    Drag(*r, {100, 10}, {{100, 60}, {100, 11}, {100, -38}});
    EXPECT_DOUBLE_EQ(r->mViewStart, 0.0);
    EXPECT_DOUBLE_EQ(r->mViewEnd, 1.0);
}

// Double click, "ResetZoom" and the loading step show the whole range and
// say so; the values are sent at single precision.
TEST_F(ZoomRulerTest, ResetsAndSinglePrecision)
{
    auto r = Make();
    std::vector<Window> sent;
    Record(*r, sent);
    CallNewZoom(*r, 0.1, 0.3);
    r->mouseDown(MouseAt(*r, 0, 10));
    r->mouseDrag(MouseAt(*r, -4, 10));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, static_cast<double>(static_cast<float>(r->mViewEnd - r->mViewStart)));
    EXPECT_EQ(sent[0].second, static_cast<double>(static_cast<float>(r->mViewStart)));
    r->mouseDoubleClick(MouseAt(*r, 5, 5));
    EXPECT_EQ(sent.back(), Window(1.0, 0.0));
    CallNewZoom(*r, 0.5, 0.5);
    CallSlot<void()>(*r, "ResetZoom");
    EXPECT_EQ(sent.back(), Window(1.0, 0.0));
    EXPECT_EQ(sent.size(), 3u);
    CallSlot<void(int)>(*r, "SetMaxValueInt", 7);
    EXPECT_FLOAT_EQ(r->mMaxValue, 7.0f);
}

// Whole numbers on every tick when there is room; zoomed in far, quarters
// and eighths carry two and three decimals. Painted.
TEST_F(ZoomRulerTest, PaintedNumbers)
{
    auto r = Make("max-value=\"10\" display-mouse=\"1\"");
    // Without the builder's attribute step the colours come from code.
    r->GetBackground().SetColour(juce::Colour(0xff202020));
    r->GetForeground().SetColour(juce::Colour(0xffe0e0e0));
    const juce::Image whole = PaintAndSave(*r, "widgets/zoomruler_whole.png");
    // The tick of 5 at x = 200 is drawn, the ruler's background beside it.
    EXPECT_EQ(whole.getPixelAt(200, 1).getARGB(), 0xffe0e0e0u);
    EXPECT_EQ(whole.getPixelAt(199, 1).getARGB(), 0xff202020u);
    CallNewZoom(*r, 0.05, 0.2);  // 2 to 2.5 over 400 px
    const juce::Image zoomed = PaintAndSave(*r, "widgets/zoomruler_zoomed.png");
    // 2.125 at 100 px, 2.25 at 200 px.
    EXPECT_EQ(zoomed.getPixelAt(100, 1).getARGB(), 0xffe0e0e0u);
    EXPECT_EQ(zoomed.getPixelAt(200, 1).getARGB(), 0xffe0e0e0u);
    EXPECT_EQ(zoomed.getPixelAt(150, 1).getARGB(), 0xff202020u);
}

// ------------------------------------------------------------------ time ruler

class TimeRulerTest : public RulerFixture
{
protected:
    // The ruler in a clipping parent of 400 x 40, laid out by the loading step.
    TimeRuler* Make(const std::string& attributes)
    {
        parent = std::make_unique<SmartComponent>("parent");
        parent->setBounds(0, 0, 400, 40);
        ruler.reset(TimeRuler::Create(Node("<timeruler title=\"t\" " + attributes + "/>"), "t", *shared));
        parent->addAndMakeVisible(*ruler);
        ruler->setBounds(0, 0, 400, 40);
        ruler->UpdateAfterChildrenLoading();
        return ruler.get();
    }
    void TearDown() override
    {
        ruler.reset();
        parent.reset();
    }
    std::unique_ptr<SmartComponent> parent;
    std::unique_ptr<TimeRuler> ruler;
};

TEST_F(TimeRulerTest, DescriptionRules)
{
    struct Case
    {
        std::string attributes, message;
    };
    const Case cases[] = {
        {"ruler_height=\"20\"", "Time Ruler - undefined max time value"},
        {"max_time=\"10\"", "Time Ruler - undefined ruler height"},
        {"max_time=\"10\" ruler_height=\"20\" max-zoom-factor=\"8\" min-time-interval=\"1\"",
         "TimeRuler 't': max-zoom-factor and min-time-interval are mutually exclusive."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        EXPECT_EQ(ErrorOf([&] { Make(c.attributes); }), c.message);
    }
    EXPECT_THROW(Make("max_time=\"ten\" ruler_height=\"20\""), std::invalid_argument);
}

// "specific-zoom-levels" replaces the list only when the whole text is
// numbers separated by commas.
TEST_F(TimeRulerTest, SpecificZoomLevels)
{
    const std::vector<float> defaults{0.125f, 0.25f, 0.5f, 1.0f, 5.0f, 10.0f, 20.0f, 100.0f, 500.0f, 1000.0f};
    struct Case
    {
        std::string text;
        std::vector<float> levels;
    };
    const Case cases[] = {
        {"1, 2.5,10", {1.0f, 2.5f, 10.0f}}, {"4", {4.0f}},  {"1;2", defaults},
        {"1, 2,", defaults},                {"1.", defaults}, {"-1, 2", defaults},
        {"", defaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Make("max_time=\"10\" ruler_height=\"20\" specific-zoom-levels=\"" + c.text + "\"")->mZoomLevels,
                  c.levels);
    }
}

TEST(TimeRulerLabels, WholeQuartersAndOthers)
{
    struct Case
    {
        double t;
        std::string text;
    };
    for (const Case& c : {Case{2, "2"}, Case{2.25, "2.25"}, Case{2.1, "2.100"}, Case{0.125, "0.125"},
                          Case{1000, "1000"}, Case{0.5, "0.50"}, Case{1e15 + 0.5, "100000000000000"}}) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(TimeRuler::LabelText(c.t), c.text);
    }
    // The first level whose doubled width in pixels exceeds the label; the
    // next one is the major step.
    const std::vector<float> levels{0.125f, 0.25f, 0.5f, 1.0f, 5.0f};
    EXPECT_EQ(TimeRuler::ChooseSteps(levels, 30, 40), std::make_pair(0.5, 1.0));
    EXPECT_EQ(TimeRuler::ChooseSteps(levels, 30, 10), std::make_pair(5.0, 5.0));
    EXPECT_EQ(TimeRuler::ChooseSteps(levels, 300, 10), std::make_pair(1.0, 1.0));
}

// "min-time-interval" 0.5 with 10 s limits the zoom to 20; "SetMaxValue"
// (0.7) limits it to 1 and clamps the current zoom at once.
TEST_F(TimeRulerTest, TheZoomLimitFollowsTheMaximumTime)
{
    TimeRuler* r = Make("max_time=\"10\" ruler_height=\"20\" min-time-interval=\"0.5\"");
    EXPECT_EQ(r->mMaxZoomFactor, 20);
    r->ZoomBy(100.0f);
    EXPECT_FLOAT_EQ(r->mZoom, 20.0f);
    EXPECT_EQ(r->getWidth(), 8000);
    CallSlot<void(double)>(*r, "SetMaxValue", 0.7);
    EXPECT_EQ(r->mMaxZoomFactor, 1);
    EXPECT_FLOAT_EQ(r->mZoom, 1.0f);
    EXPECT_EQ(r->getWidth(), 400);
    EXPECT_EQ(r->getX(), 0);
}

// "NewZoom" makes the ruler 1 / fraction as wide and moves it to the start;
// fractions above 1 give zoom 1; "ZoomChanged" sends the window back.
TEST_F(TimeRulerTest, NewZoomAndTheWindowItSends)
{
    TimeRuler* r = Make("max_time=\"10\" ruler_height=\"20\"");
    std::vector<Window> sent;
    Record(*r, sent);
    CallNewZoom(*r, 0.5, 0.25);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(r->getWidth(), 800);
    EXPECT_EQ(r->getX(), -200);
    r->EmitZoomChanged();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Window(0.5, 0.25));
    CallNewZoom(*r, 2.0, 0.0);
    EXPECT_FLOAT_EQ(r->mZoom, 1.0f);
    EXPECT_EQ(r->getWidth(), 400);
    // Past the end: the axis still fills the window.
    CallNewZoom(*r, 0.25, 0.9);
    EXPECT_EQ(r->getX(), 400 - 1600);
    CallSlot<void(double)>(*r, "AutoZoom", 0.5);  // half the axis, plus 5 %, from 0
    EXPECT_NEAR(r->mZoom, 1.0f / static_cast<float>(0.5 * static_cast<double>(1.05f)), 1e-6);
    EXPECT_EQ(r->getX(), 0);
}

// Drags in the tick strip: a short first vertical step only re-announces
// the window, the step that passes the threshold does not zoom, the next
// ones zoom 1 % per pixel around the press; sideways drags scroll and stop
// at either end; a press below the strip does nothing.
TEST_F(TimeRulerTest, DragsZoomAndScrollWithinTheEnds)
{
    TimeRuler* r = Make("max_time=\"10\" ruler_height=\"20\"");  // the strip is the top half
    std::vector<Window> sent;
    Record(*r, sent);
    Drag(*r, {100, 5}, {{100, 9}});
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_FLOAT_EQ(r->mZoom, 1.0f);
    r->mouseDrag(MouseAt(*r, 100, 15));  // passes the threshold (10 / 2): no zoom yet
    EXPECT_FLOAT_EQ(r->mZoom, 1.0f);
    r->mouseDrag(MouseAt(*r, 100, 65));  // 50 px down
    EXPECT_FLOAT_EQ(r->mZoom, 1.5f);
    EXPECT_EQ(r->getWidth(), 600);
    // The pressed point (100 of 400) stays under the mouse.
    EXPECT_EQ(r->getX(), -50);
    r->mouseUp(MouseAt(*r, 100, 65));
    // Sideways: the axis follows the pointer, never past its ends.
    Drag(*r, {200, 5}, {{190, 5}});
    EXPECT_EQ(r->getX(), -60);
    r->mouseDrag(MouseAt(*r, -2000, 5));
    EXPECT_EQ(r->getX(), 400 - 600);
    r->mouseDrag(MouseAt(*r, 5000, 5));
    EXPECT_EQ(r->getX(), 0);
    EXPECT_EQ(sent.back(), Window(1.0 / 1.5, 0.0));
    r->mouseUp(MouseAt(*r, 0, 5));
    const std::size_t before = sent.size();
    Drag(*r, {100, 30}, {{100, 90}});
    EXPECT_EQ(sent.size(), before);
    EXPECT_FLOAT_EQ(r->mZoom, 1.5f);
}

// Double click: nothing without "zoom_reset"; the default zoom with it;
// "auto_zoom_reset" asks for it instead and re-announces the window.
TEST_F(TimeRulerTest, DoubleClickResets)
{
    TimeRuler* r = Make("max_time=\"10\" ruler_height=\"20\" default_zoom=\"2\"");
    EXPECT_EQ(r->getWidth(), 800);
    r->ZoomBy(2.0f);
    r->mouseDoubleClick(MouseAt(*r, 5, 5));
    EXPECT_EQ(r->getWidth(), 1600);
    r = Make("max_time=\"10\" ruler_height=\"20\" default_zoom=\"2\" zoom_reset=\"1\"");
    r->ZoomBy(2.0f);
    r->mouseDoubleClick(MouseAt(*r, 5, 5));
    EXPECT_EQ(r->getWidth(), 800);
    r = Make("max_time=\"10\" ruler_height=\"20\" zoom_reset=\"1\" auto_zoom_reset=\"1\"");
    int asked = 0;
    SignalSlotEntry entry;
    ASSERT_TRUE(r->GetSignal("AutoZoomReset", entry));
    boost::any_cast<boost::signals2::signal<void()>*>(entry.mValue)->connect([&asked] { ++asked; });
    std::vector<Window> sent;
    Record(*r, sent);
    r->ZoomBy(4.0f);
    r->mouseDoubleClick(MouseAt(*r, 5, 5));
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Window(0.25, 0.0));
}

// The trackpad: a swipe scrolls 300 px per unit of horizontal wheel and a
// pinch zooms around the pointer, each only when its attribute is on.
TEST_F(TimeRulerTest, TrackpadSwipesAndPinches)
{
    juce::MouseWheelDetails wheel{};
    wheel.deltaX = -0.1f;
    TimeRuler* off = Make("max_time=\"10\" ruler_height=\"20\"");
    off->ZoomBy(2.0f);
    off->mouseWheelMove(MouseAt(*off, 100, 5), wheel);
    off->mouseMagnify(MouseAt(*off, 100, 5), 2.0f);
    EXPECT_EQ(off->getX(), 0);
    EXPECT_FLOAT_EQ(off->mZoom, 2.0f);

    TimeRuler* r = Make("max_time=\"10\" ruler_height=\"20\" trackpad-scroll=\"1\" trackpad-zoom=\"1\"");
    std::vector<Window> sent;
    Record(*r, sent);
    r->mouseMagnify(MouseAt(*r, 100, 5), 2.0f);  // the point at 100 px stays under the pointer
    EXPECT_FLOAT_EQ(r->mZoom, 2.0f);
    EXPECT_EQ(r->getX(), -100);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Window(0.5, 0.125));
    r->mouseWheelMove(MouseAt(*r, 100, 5), wheel);
    EXPECT_EQ(r->getX(), -130);
    EXPECT_EQ(sent.size(), 2u);
}

// A parent resize keeps the zoom and rescales the anchor.
TEST_F(TimeRulerTest, AParentResizeKeepsTheZoom)
{
    TimeRuler* r = Make("max_time=\"10\" ruler_height=\"20\"");
    CallNewZoom(*r, 0.5, 0.5);
    r->setBounds(0, 0, 200, 40);
    EXPECT_EQ(r->mVisibleWidth, 200);
    EXPECT_FLOAT_EQ(r->mZoom, 2.0f);
    EXPECT_EQ(r->getWidth(), 400);
    EXPECT_EQ(r->getX(), -200);
}

// Ticks every second with labels on 10 s over 400 px, painted in the
// marker colours; zoomed in, the halves get ticks.
TEST_F(TimeRulerTest, PaintedTicks)
{
    TimeRuler* r = Make("max_time=\"10\" ruler_height=\"40\"");
    r->GetBackground().SetColour(juce::Colour(0xff202020));
    r->mLineColour = juce::Colour(0xffff8000);
    r->mTextColour = juce::Colour(0xffe0e0e0);
    const juce::Image image = PaintAndSave(*r, "widgets/timeruler.png");
    EXPECT_EQ(image.getPixelAt(120, 1).getARGB(), 0xffff8000u);  // 3 s
    EXPECT_EQ(image.getPixelAt(140, 1).getARGB(), 0xff202020u);  // 3.5 s: no tick
    CallNewZoom(*r, 0.25, 0.0);
    const juce::Image zoomed = PaintAndSave(*r, "widgets/timeruler_zoomed.png");
    // 1600 px for 10 s: ticks every quarter second? every 0.5 at least.
    EXPECT_EQ(zoomed.getPixelAt(80, 1).getARGB(), 0xffff8000u);
}

// ------------------------------------------------------------------ built

class RulerBuilderTest : public BuilderFixture
{
};

// The zoom ruler drives the time ruler through the connections of the
// description, and the names are no stand-ins any more.
TEST_F(RulerBuilderTest, TheZoomExchangeThroughTheDescription)
{
    ASSERT_TRUE(Build(R"(<rootnode><components>
        <zoomruler title="z" x="0" y="0" w="400" h="30" display-mouse="1"/>
        <smartcomponent title="clip" x="0" y="40" w="400" h="40">
          <timeruler title="t" x="0" y="0" w="400" h="40" max_time="10" ruler_height="20"/>
        </smartcomponent>
      </components><actions>
        <connect src="z" signal="ZoomChanged" dest="t" slot="NewZoom"/>
      </actions></rootnode>)"))
        << Error();
    auto* zoom = dynamic_cast<ZoomRuler*>(Comp("z"));
    auto* time = dynamic_cast<TimeRuler*>(Comp("t"));
    ASSERT_NE(zoom, nullptr);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->mVisibleWidth, 400);
    zoom->mouseDown(MouseAt(*zoom, 200, 10));
    zoom->mouseDrag(MouseAt(*zoom, 200, 110));  // zoom 2 around the middle
    EXPECT_FLOAT_EQ(time->mZoom, 2.0f);
    EXPECT_EQ(time->getX(), -200);
    const std::vector<std::string> standIns = builder->StandInElementNames();
    for (const char* name : {"zoomruler", "timeruler", "syncedtimeruler"})
        EXPECT_EQ(std::count(standIns.begin(), standIns.end(), name), 0) << name;
}

// The marker colours: given, else the foreground colour of the element.
TEST_F(RulerBuilderTest, TheMarkerColoursFallBackOnTheForeground)
{
    ASSERT_TRUE(Build(R"(<rootnode><components>
        <timeruler title="t1" x="0" y="0" w="400" h="40" max_time="10" ruler_height="20" fg-color="ff336699"/>
        <timeruler title="t2" x="0" y="40" w="400" h="40" max_time="10" ruler_height="20" fg-color="ff336699"
                   marker-text-color="ffff0000" marker-line-color="ff00ff00"/>
      </components></rootnode>)"))
        << Error();
    auto* t1 = dynamic_cast<TimeRuler*>(Comp("t1"));
    auto* t2 = dynamic_cast<TimeRuler*>(Comp("t2"));
    ASSERT_NE(t1, nullptr);
    ASSERT_NE(t2, nullptr);
    EXPECT_EQ(t1->mTextColour.getARGB(), 0xff336699u);
    EXPECT_EQ(t1->mLineColour.getARGB(), 0xff336699u);
    EXPECT_EQ(t2->mTextColour.getARGB(), 0xffff0000u);
    EXPECT_EQ(t2->mLineColour.getARGB(), 0xff00ff00u);
    EXPECT_FLOAT_EQ(t2->mRulerRatio, 0.5f);
}

}  // namespace
}  // namespace RulerTest
