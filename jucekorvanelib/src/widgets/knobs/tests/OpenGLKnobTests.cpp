// The OpenGL knob in a real editor window on the X display (Xvfb with Mesa):
// drawn by the view's OpenGL pass and read back from the frame buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "GLReadBack.h"
#include "SliderTestSupport.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"
#include "jucekorvanelib/widgets/knobs/OpenGLSlider.h"
#include "testsupport/Artefacts.h"

namespace KnobTest {
namespace {

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;
using namespace juce::gl;

constexpr int kSize = 64;

// The knob, reading back what it drew in each pass.
using ReadBackKnob = GLTest::ReadBack<Korvane::OpenGLSlider>;

class OpenGLKnobTest : public SliderTest::SliderFixture
{
protected:
    void SetUp() override
    {
        SliderTest::SliderFixture::SetUp();
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the window tests need an X display: run them under xvfb-run";
        Korvane::Resources::GetInstance().AddNewResourcesPath(QV_GRAPHICS_RESOURCES);
    }
    static bool IsDisc(juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 80 && c.getBlue() < 80; }
    static bool IsTrack(juce::Colour c)
    {
        return std::abs(c.getRed() - 0x25) < 12 && std::abs(c.getGreen() - 0x25) < 12 && std::abs(c.getBlue() - 0x25) < 12;
    }
    // Adds the knob over the whole view and puts the view on the desktop.
    static void AddKnob(ViewComp& comp, ReadBackKnob* knob)
    {
        knob->setBounds(0, 0, kSize, kSize);
        comp.addAndMakeVisible(knob);
        comp.AddSmartChild(knob);
        knob->AttachToParentRenderContext();
    }
    static std::unique_ptr<BaseView> Show(UIBuilder& builder, ViewComp& comp)
    {
        auto view = std::make_unique<BaseView>(&builder, &comp, true);
        view->setBounds(0, 0, kSize, kSize);
        view->addToDesktop(0);
        view->setVisible(true);
        comp.AttachToBaseView(view.get());
        return view;
    }
};

TEST_F(OpenGLKnobTest, TheValueArcRunsFromTheStartToTheValueAndABipolarKnobFromTheTop)
{
    if (std::getenv("QV_EXPECT_SOFTWARE") != nullptr)
        GTEST_SKIP() << "no OpenGL pass in the software fall-back";
    UIBuilder builder;
    ViewComp comp{"VIEW"};
    comp.setSize(kSize, kSize);
    const auto build = [&](bool bipolar) {
        const std::string xml = std::string("<opengl_knob param=\"p0\" disc_color=\"ffff0000\" bipolar=\"") +
                                (bipolar ? "1" : "0") + "\"/>";
        SSliderAttribute attributes = Slider::InitFromXML(nodes.Node(xml), shared, false);
        auto* knob = new ReadBackKnob("knob", attributes, &generator, 0);
        knob->discColour = juce::Colour(0xffff0000);
        knob->bipolar = bipolar;
        return knob;
    };
    ReadBackKnob* unipolar = build(false);
    AddKnob(comp, unipolar);
    auto view = Show(builder, comp);

    // Points of the value ring (radius 22 about the centre (32, 34.25)), by
    // their angle counter-clockwise from the right.
    const auto ring = [](float degrees) {
        const float a = degrees * 3.14159265f / 180.0f;
        return juce::Point<int>(juce::roundToInt(32.0f + 22.0f * std::cos(a)),
                                juce::roundToInt(34.25f + 22.0f * std::sin(a)));
    };
    struct Case
    {
        bool bipolar;
        float value;
        float degrees;
        bool disc;  // the value arc (or pointer) there, else the track
    };
    const Case cases[] = {
        {false, 0.0f, 180.0f, false},  // at 0 no arc
        {false, 0.0f, 270.0f, false},
        {false, 1.0f, 180.0f, true},   // at 1 all the way round
        {false, 1.0f, 270.0f, true},
        {false, 1.0f, 30.0f, true},    // past 2 pi, up to 7 pi / 3
        {false, 0.5f, 180.0f, true},   // from 2 pi / 3 to 3 pi / 2
        {false, 0.5f, 315.0f, false},
        {true, 0.5f, 180.0f, false},   // bipolar at the middle: no arc
        {true, 0.5f, 225.0f, false},
        {true, 0.5f, 315.0f, false},
        {true, 0.25f, 225.0f, true},   // below the middle: from the value to the bottom
        {true, 0.25f, 315.0f, false},
        {true, 0.75f, 315.0f, true},   // above: from the bottom to the value
        {true, 0.75f, 225.0f, false},
    };
    ReadBackKnob* bipolar = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bipolar ? "bipolar " : "") + std::to_string(c.value) + " at " +
                     std::to_string(c.degrees));
        ReadBackKnob* knob = unipolar;
        if (c.bipolar && bipolar == nullptr) {
            unipolar->setVisible(false);
            bipolar = build(true);
            AddKnob(comp, bipolar);
        }
        if (c.bipolar)
            knob = bipolar;
        P(0).value = c.value;
        knob->UpdateViewFromModel(0);
        // The frame the change asked for, then one asked for after it (the
        // first may have begun before the change).
        const int seen = knob->renders.load();
        ASSERT_TRUE(WidgetTest::PumpUntil([&] { return knob->renders.load() > seen; })) << "no frames";
        knob->TriggerOpenGLRepaint();
        ASSERT_TRUE(WidgetTest::PumpUntil([&] { return knob->renders.load() >= seen + 2; })) << "no frames";
        const juce::Point<int> p = ring(c.degrees);
        const juce::Colour colour = knob->At(p.x, p.y);
        EXPECT_EQ(IsDisc(colour), c.disc) << colour.toString();
        if (!c.disc) {
            EXPECT_TRUE(IsTrack(colour)) << colour.toString();
        }
        if (c.degrees == 180.0f || (c.bipolar && c.degrees == 225.0f))
            Korvane::TestSupport::SaveArtefactPng(knob->Picture(), std::string("widgets/opengl_knob_") +
                                                                      (c.bipolar ? "bipolar_" : "") +
                                                                      std::to_string(static_cast<int>(c.value * 100)) +
                                                                      ".png");
    }
    // The bipolar knob's centre dot under the ring.
    ASSERT_NE(bipolar, nullptr);
    EXPECT_TRUE(IsDisc(bipolar->At(32, 2)));
    view.reset();
}

// In a learn display only the knobs whose parameter is picked or highlighted
// get the black frame; the others keep their edge.
TEST_F(OpenGLKnobTest, InALearnDisplayOnlyAPickedOrHighlightedKnobIsFramed)
{
    if (std::getenv("QV_EXPECT_SOFTWARE") != nullptr)
        GTEST_SKIP() << "no OpenGL pass in the software fall-back";
    UIBuilder builder;
    ViewComp comp{"VIEW"};
    comp.setSize(kSize, kSize);
    SSliderAttribute attributes =
        Slider::InitFromXML(nodes.Node("<opengl_knob param=\"p0\" disc_color=\"ffff0000\"/>"), shared, false);
    auto* knob = new ReadBackKnob("knob", attributes, &generator, 0);
    knob->clearColour = juce::Colour(0xff808080);  // so that the black frame shows
    AddKnob(comp, knob);
    auto view = Show(builder, comp);

    const auto edgeAfterFrames = [&] {
        const int seen = knob->renders.load();
        knob->TriggerOpenGLRepaint();
        EXPECT_TRUE(WidgetTest::PumpUntil([&] { return knob->renders.load() > seen; })) << "no frames";
        knob->TriggerOpenGLRepaint();
        EXPECT_TRUE(WidgetTest::PumpUntil([&] { return knob->renders.load() >= seen + 2; })) << "no frames";
        return knob->At(0, kSize / 2);
    };
    const juce::Colour plain = edgeAfterFrames();
    ASSERT_NE(plain, juce::Colour(0xff000000)) << "the edge is black without a frame";

    struct Case
    {
        const char* name;
        bool learning, picked, highlighted, framed;
    };
    const Case cases[] = {
        {"learning, neither picked nor highlighted", true, false, false, false},
        {"learning and picked", true, true, false, true},
        {"learning and highlighted", true, false, true, true},
        {"picked outside a learn display", false, true, false, false},
    };
    MidiAssignable& midi = knob->GetMidiAssignable(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        midi.midiLearnMode = c.learning;
        midi.selectedForAssignment = c.picked;
        midi.highlighted = c.highlighted;
        const juce::Colour edge = edgeAfterFrames();
        if (c.framed)
            EXPECT_EQ(edge, juce::Colour(0xff000000)) << edge.toString();
        else
            EXPECT_EQ(edge, plain) << edge.toString();
        if (c.framed && c.picked)
            Korvane::TestSupport::SaveArtefactPng(knob->Picture(), "widgets/opengl_knob_learn_framed.png");
        if (c.learning && !c.framed)
            Korvane::TestSupport::SaveArtefactPng(knob->Picture(), "widgets/opengl_knob_learn_unframed.png");
    }
    view.reset();
}

}  // namespace
}  // namespace KnobTest
