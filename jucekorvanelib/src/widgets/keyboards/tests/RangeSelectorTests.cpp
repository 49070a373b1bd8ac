// The zone marker over a keyboard child: its checks, the grab tolerance that
// follows the width, grabbing and dragging the ends (which never cross), the
// split parameters, and a painted picture.
#include "KeyboardTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/IDrawableComponent.h"
#include "jucekorvanelib/widgets/keyboards/RangeSelector.h"
#include "testsupport/Artefacts.h"

namespace KeyboardTest {
namespace {

using Korvane::JuceKorvaneLib::RangeSelector;

// A keyboard child that carries the drawable flag.
struct RangeDrawableChild : SmartComponent, Korvane::JuceKorvaneLib::DeclarativeUI::IDrawableComponent
{
    RangeDrawableChild() : SmartComponent("zone_Child") {}
};

class Range : public ButtonFixture
{
protected:
    // A selector of 200 x 50 over a keyboard child at (0, 10, 200, 40),
    // start on p0 and stop on p1.
    std::unique_ptr<RangeSelector> Make(const std::string& extra = {}, bool withChild = true,
                                        SmartComponent* child = nullptr)
    {
        const XmlNode* node = nodes.Node("<rangeselector x=\"0\" y=\"0\" w=\"200\" h=\"50\" param-id-start=\"p0\""
                                         " param-id-stop=\"p1\" " + extra + "/>");
        std::unique_ptr<RangeSelector> s(RangeSelector::Create(node, "zone", shared));
        s->setBounds(0, 0, 200, 50);
        if (withChild) {
            if (child == nullptr)
                child = new SmartComponent("zone_Child");
            child->setBounds(0, 10, 200, 40);
            s->addAndMakeVisible(child);
            s->AddSmartChild(child);
        }
        s->UpdateAfterChildrenLoading();
        s->InitAfterAllGUILoaded();
        s->UpdateChildrenBounds();
        return s;
    }
    juce::MouseEvent At(juce::Component& c, int x, int y) { return Mouse(c, static_cast<float>(x), static_cast<float>(y)); }
};

TEST_F(Range, CreationChecks)
{
    Q(0).value = 0.2f;
    Q(1).value = 0.6f;
    EXPECT_EQ(WidgetTest::ErrorOf([&] { Make(); }), "no error");
    EXPECT_EQ(WidgetTest::ErrorOf([&] { Make({}, false); }), "Midi Zone should have a keyboard child name zone_Child");
    Q(1).value = 0.1f;
    EXPECT_EQ(WidgetTest::ErrorOf([&] { Make(); }), "Value param 1 is lower than value param 0");
    Q(1).value = 1.5f;
    EXPECT_EQ(WidgetTest::ErrorOf([&] { Make(); }), "Param Value should be normalized 1.500000");
    for (const char* missing : {"param-id-start", "param-id-stop"}) {
        std::string xml = "<rangeselector x=\"0\" y=\"0\" w=\"200\" h=\"50\"";
        if (std::string(missing) != "param-id-start")
            xml += " param-id-start=\"p0\"";
        if (std::string(missing) != "param-id-stop")
            xml += " param-id-stop=\"p1\"";
        const XmlNode* node = nodes.Node(xml + "/>");
        EXPECT_EQ(WidgetTest::ErrorOf([&] { delete RangeSelector::Create(node, "zone", shared); }),
                  std::string("Attribute (") + missing + ") required not defined");
    }
}

TEST_F(Range, TheEndsAreGrabbedAtTheTopWithinATolerance)
{
    Q(0).value = 0.25f;
    Q(1).value = 0.75f;
    auto s = Make();
    EXPECT_FLOAT_EQ(s->GetGrabTolerance(), 10.0f);
    const int start = static_cast<int>(s->XOf(0.25f));  // 49
    struct Case
    {
        int x, y;
        bool grabs;
        int id;
    };
    const Case cases[] = {
        {start + 9, 5, true, 0},  {start - 9, 10, true, 0}, {start + 11, 5, false, -1},
        {start, 11, false, -1},   {149, 0, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        s->mouseDown(At(*s, c.x, c.y));
        EXPECT_EQ(s->IsDragging(), c.grabs);
        if (c.grabs) {
            EXPECT_EQ(s->GetActiveParamId(), c.id);
        }
        s->mouseUp(At(*s, c.x, c.y));
    }
    // Both ends in reach: the start wins.
    Q(1).value = 0.25f;
    s->mouseDown(At(*s, start, 2));
    EXPECT_EQ(s->GetActiveParamId(), 0);
    s->mouseUp(At(*s, start, 2));
    // Laid out at twice the loaded width: twice the tolerance.
    s->setSize(400, 50);
    EXPECT_FLOAT_EQ(s->GetGrabTolerance(), 20.0f);
}

TEST_F(Range, DraggingTheStopPastTheStartMovesTheStartFromThenOn)
{
    Q(0).value = 0.25f;
    Q(1).value = 0.75f;
    auto s = Make();
    s->mouseDown(At(*s, 149, 3));
    ASSERT_EQ(s->GetActiveParamId(), 1);
    s->mouseDrag(At(*s, 100, 3));
    EXPECT_NEAR(Q(1).value, 100.0f / 199.0f, 1e-6);
    EXPECT_EQ(Q(1).journal, (std::vector<std::string>{"begin", "set", "end"}));
    EXPECT_FALSE(Q(1).notifies.back());
    s->mouseDrag(At(*s, 20, 3));  // left of the start
    EXPECT_NEAR(Q(0).value, 20.0f / 199.0f, 1e-6);
    EXPECT_NEAR(Q(1).value, 100.0f / 199.0f, 1e-6);
    s->mouseDrag(At(*s, -30, 3));
    EXPECT_FLOAT_EQ(Q(0).value, 0.0f);
    s->mouseUp(At(*s, -30, 3));
    EXPECT_FALSE(s->IsDragging());
    // A press that the keyboard child received (the selector listens to it
    // and its children) counts in the selector's coordinates.
    SmartComponent* child = s->GetChild("zone_Child", false);
    s->mouseDown(At(*child, 2, -8));  // selector (2, 2): near the start at 0
    EXPECT_TRUE(s->IsDragging());
}

TEST_F(Range, AKeyboardThatCarriesTheDrawableFlagLosesItOnlyWhileAHandleIsDragged)
{
    Q(0).value = 0.25f;
    Q(1).value = 0.75f;
    auto* keyboard = new RangeDrawableChild;
    auto s = Make({}, true, keyboard);
    ASSERT_TRUE(keyboard->IsDrawableComponent());
    s->mouseDown(At(*s, 100, 3));  // between the ends: nothing grabbed
    EXPECT_TRUE(keyboard->IsDrawableComponent());
    s->mouseUp(At(*s, 100, 3));
    s->mouseDown(At(*s, 149, 3));
    ASSERT_TRUE(s->IsDragging());
    EXPECT_FALSE(keyboard->IsDrawableComponent());
    s->mouseDrag(At(*s, 120, 3));
    EXPECT_FALSE(keyboard->IsDrawableComponent());
    s->mouseUp(At(*s, 120, 3));
    EXPECT_TRUE(keyboard->IsDrawableComponent());
}

TEST_F(Range, TheSplitParametersMoveTheirEnds)
{
    Q(0).value = 0.25f;
    Q(1).value = 0.75f;
    auto s = Make("split-param-stop=\"p2\" split-param-start=\"p3\"");
    Q(2).value = 0.5f;
    s->NotifyViewFromModel(2);
    EXPECT_FLOAT_EQ(Q(1).value, 0.5f);
    EXPECT_EQ(s->GetActiveParamId(), 1);
    Q(3).value = 0.1f;
    s->NotifyViewFromModel(3);
    EXPECT_FLOAT_EQ(Q(0).value, 0.1f);
    EXPECT_EQ(s->GetActiveParamId(), 0);
}

TEST_F(Range, PaintedWithHandleImagesAndWithMarkers)
{
    TempImages images;
    const std::string handle = images.Write("handle.png", juce::Colours::yellow, 6, 20);
    Q(0).value = 0.25f;
    Q(1).value = 0.75f;
    auto s = Make("selector-img-path1=\"" + handle + "\" selector-img-path2=\"" + handle + "\"");
    s->GetChild("zone_Child", false)->SetBackgroundColour(juce::Colours::white);
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*s, "widgets/rangeselector-handles.png");
    // Outside the zone shaded, inside not.
    EXPECT_EQ(WidgetTest::Pixel(image, 100, 30), 0xFFFFFFFFu);
    EXPECT_NE(WidgetTest::Pixel(image, 10, 30), 0xFFFFFFFFu);
    // The start handle right of its x, the stop handle left of its x.
    EXPECT_EQ(WidgetTest::Pixel(image, 51, 25), 0xFFFFFF00u);
    EXPECT_EQ(WidgetTest::Pixel(image, 146, 25), 0xFFFFFF00u);
    // Without images, triangles and lines in the selector's colour.
    Q(0).value = 0.0f;
    Q(1).value = 1.0f;
    auto m = Make("selector-color=\"FFFF0000\"");
    m->GetChild("zone_Child", false)->SetBackgroundColour(juce::Colours::white);
    const juce::Image marks = Korvane::TestSupport::PaintAndSave(*m, "widgets/rangeselector-markers.png");
    EXPECT_EQ(WidgetTest::Pixel(marks, 100, 30), 0xFFFFFFFFu);  // start 0 and stop 1 shade nothing
    EXPECT_EQ(WidgetTest::Pixel(marks, 0, 40), 0xFFFF0000u);
    EXPECT_EQ(WidgetTest::Pixel(marks, 199, 40), 0xFFFF0000u);
}

}  // namespace
}  // namespace KeyboardTest
