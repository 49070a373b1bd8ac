// The filter screens in a real editor window on the X display (Xvfb with
// Mesa): drawn by the view's OpenGL pass, read back from the frame buffer at
// the points that matter and saved as PNG.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "SliderTestSupport.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"
#include "jucekorvanelib/widgets/filterscreens/FilterScreens.h"
#include "testsupport/Artefacts.h"
#include "GLReadBack.h"

namespace FilterScreenGLTest {
namespace {

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;
using namespace juce::gl;
using Korvane::MappingTools::MappingHolder;
using GLTest::ReadBack;

constexpr int kW = 400, kH = 200;

class FilterScreenGLTest : public SliderTest::SliderFixture
{
protected:
    void SetUp() override
    {
        SliderTest::SliderFixture::SetUp();
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the window tests need an X display: run them under xvfb-run";
        Korvane::Resources::GetInstance().AddNewResourcesPath(QV_GRAPHICS_RESOURCES);
        // The cutoff in Hz, linear over the audible range.
        P(0).mapping = std::make_unique<MappingHolder>(20.0f, 20000.0f, 1, 0.0f);
        P(0).value = (1000.0f - 20.0f) / 19980.0f;
    }
    static bool IsCurve(juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 80 && c.getBlue() < 80; }
    static bool IsBlack(juce::Colour c) { return c.getRed() < 8 && c.getGreen() < 8 && c.getBlue() < 8; }
    // The pixel column of a frequency on the default 20 .. 20000 Hz axis.
    static int Column(float f) { return juce::roundToInt((std::log10(f) - std::log10(20.0f)) / 3.0f * kW); }
    // The row of a dB value on the default -80 .. 60 dB axis.
    static int Row(float db) { return juce::roundToInt((db + 80.0f) / 140.0f * kH); }

    // Shows `screen` (owned by the view component from then on) in a window,
    // waits for two frames, saves and checks them.
    template <class Screen>
    void Show(ReadBack<Screen>* screen, const std::function<void()>& set, const std::string& png,
              const std::function<void(ReadBack<Screen>&)>& check)
    {
        UIBuilder builder;
        ViewComp comp{"VIEW"};
        comp.setSize(kW, kH);
        // The colours the builder reads from "fg-" and "bg-".
        screen->GetForeground().SetColour(juce::Colour(0xffff2020));
        screen->GetBackground().SetColour(juce::Colour(0xff404040));
        screen->setBounds(0, 0, kW, kH);
        comp.addAndMakeVisible(screen);
        comp.AddSmartChild(screen);
        screen->AttachToParentRenderContext();
        auto view = std::make_unique<BaseView>(&builder, &comp, true);
        view->setBounds(0, 0, kW, kH);
        view->addToDesktop(0);
        view->setVisible(true);
        comp.AttachToBaseView(view.get());
        screen->UpdateChildrenBounds();
        screen->UpdateAfterChildrenLoading();
        set();
        const int seen = screen->renders.load();
        ASSERT_TRUE(WidgetTest::PumpUntil([&] { return screen->renders.load() >= seen + 2; })) << "no frames";
        Korvane::TestSupport::SaveArtefactPng(screen->Picture(), "widgets/" + png);
        check(*screen);
        view.reset();
    }
    std::string Element(const std::string& children)
    {
        return "<screen title=\"scr\" fg-color=\"ffff2020\" bg-color=\"ff404040\" alpha-color=\"ff20ff20\">" +
               children + "</screen>";
    }
};

TEST_F(FilterScreenGLTest, TheDriveCurveSitsAtItsResponseWithTheFillBelow)
{
    if (std::getenv("QV_EXPECT_SOFTWARE") != nullptr)
        GTEST_SKIP() << "no OpenGL pass in the software fall-back";
    using Screen = ReadBack<RageFilterScreen>;
    Screen* s(IFilterScreen::CreateScreen<Screen>(
        nodes.Node(Element("<multiple_params param=\"p0\" title=\"Cutoff\"/><multiple_params param=\"p2\" "
                           "title=\"Resonance\"/><multiple_params param=\"p4\" title=\"Drive\"/>")),
        "scr", shared));
    Show<RageFilterScreen>(s, [&] {}, "filterscreen_rage.png", [&](Screen& r) {
        EXPECT_NEAR(r.GetCutoffValue(), 1000.0f, 0.01f);
        EXPECT_EQ(r.GetResonanceValue(), 0.0f);
        // about -9.5 dB at the cutoff: the curve there, black above, the green fill below
        const int x = Column(1000.0f), y = Row(-9.5f);
        bool found = false;
        for (int dy = -3; dy <= 3; ++dy)
            found = found || IsCurve(r.At(x, y + dy));
        EXPECT_TRUE(found) << r.At(x, y).toString();
        EXPECT_TRUE(IsBlack(r.At(x, y + 40))) << r.At(x, y + 40).toString();
        const juce::Colour below = r.At(x, y - 10);
        EXPECT_GT(below.getGreen(), below.getRed()) << below.toString();
        EXPECT_GT(below.getGreen(), 20) << below.toString();
        // far below the cutoff the curve is near 2.4 dB (10 log10(1.7857 / 1.03)) ...
        bool low = false;
        for (int dy = -4; dy <= 4; ++dy)
            low = low || IsCurve(r.At(Column(40.0f), Row(2.4f) + dy));
        EXPECT_TRUE(low);
        // ... and the zero-dB line runs under it in the line colour, one
        // row of pixels with black above it
        const juce::Colour line = r.At(Column(15000.0f), Row(0.0f) - 1);
        EXPECT_NEAR(line.getRed(), 0x40, 8) << line.toString();
        EXPECT_TRUE(IsBlack(r.At(Column(15000.0f), Row(0.0f)))) << r.At(Column(15000.0f), Row(0.0f)).toString();
    });
}

TEST_F(FilterScreenGLTest, ThePhaserNotchLeavesTheScreen)
{
    if (std::getenv("QV_EXPECT_SOFTWARE") != nullptr)
        GTEST_SKIP() << "no OpenGL pass in the software fall-back";
    using Screen = ReadBack<PhaserFilterScreen>;
    P(5).nbValues = 4;
    P(5).value = 0.0f;
    Screen* s(IFilterScreen::CreateScreen<Screen>(
        nodes.Node(Element("<multiple_params param=\"p0\" title=\"Cutoff\"/><multiple_params param=\"p5\" title=\"Order\"/>")),
        "scr", shared));
    Show<PhaserFilterScreen>(s, [&] { s->UpdateViewFromModel(5); }, "filterscreen_phaser.png", [&](Screen& r) {
        EXPECT_EQ(r.GetStageCount(), 2);
        bool peak = false;
        for (int dy = -4; dy <= 4; ++dy)
            peak = peak || IsCurve(r.At(Column(40.0f), Row(0.02f) + dy));
        EXPECT_TRUE(peak);
        // at the notch the curve falls through the bottom: no fill above row 10
        EXPECT_FALSE(IsCurve(r.At(Column(1000.0f), Row(0.0f))));
    });
}

TEST_F(FilterScreenGLTest, OtherScreensArePaintedForInspection)
{
    if (std::getenv("QV_EXPECT_SOFTWARE") != nullptr)
        GTEST_SKIP() << "no OpenGL pass in the software fall-back";
    P(2).value = 0.8f;
    const std::string cutoff = "<multiple_params param=\"p0\" title=\"Cutoff\"/><multiple_params param=\"p2\" title=\"Resonance\"/>";
    {
        using Screen = ReadBack<SvfMorphFilterScreen>;
        P(4).value = 0.1f;
        Screen* s(IFilterScreen::CreateScreen<Screen>(
            nodes.Node(Element(cutoff + "<multiple_params param=\"p4\" title=\"Mode\"/>")), "scr", shared));
        Show<SvfMorphFilterScreen>(s, [&] { s->UpdateViewFromModel(4); }, "filterscreen_svfmorph.png",
                                   [&](Screen& r) { EXPECT_TRUE(r.IsBandPass()); });
    }
    {
        using Screen = ReadBack<ClusterFilterScreen>;
        Screen* s(IFilterScreen::CreateScreen<Screen>(nodes.Node(Element(cutoff)), "scr", shared));
        Show<ClusterFilterScreen>(s, [&] { s->SetMode("eBP24"); }, "filterscreen_cluster.png",
                                  [&](Screen& r) { EXPECT_EQ(r.GetDbScale().max, 20.0f); });
    }
    {
        using Screen = ReadBack<FormantFilterScreen>;
        P(6).value = 1.0f;
        P(7).mapping = std::make_unique<MappingHolder>(0.0f, 20.0f, 1, 0.0f);
        P(7).value = 0.5f;   // Q 10
        P(8).value = 0.25f;  // vowel 1
        Screen* s(IFilterScreen::CreateScreen<Screen>(
            nodes.Node(Element(cutoff + "<multiple_params param=\"p6\" title=\"FreqShift\"/><multiple_params param=\"p7\" "
                                        "title=\"Q\"/><multiple_params param=\"p8\" title=\"Vowel\"/>")),
            "scr", shared));
        Show<FormantFilterScreen>(s, [&] {
            for (int id : {6, 7, 8})
                s->UpdateViewFromModel(id);
        }, "filterscreen_formant.png",
                                  [&](Screen& r) { EXPECT_FLOAT_EQ(r.GetFrequencyShift(), 1.0f); });
    }
    {
        using Screen = ReadBack<ReverbFilterScreen>;
        Screen* s(IFilterScreen::CreateScreen<Screen>(
            nodes.Node("<screen title=\"scr\" fg-color=\"ffff2020\" draw-glow=\"1\" dB-scale-min=\"-40\" dB-scale-max=\"20\">" +
                       cutoff + "</screen>"),
            "scr", shared));
        Show<ReverbFilterScreen>(s, [&] {}, "filterscreen_reverb.png", [&](Screen& r) { EXPECT_TRUE(r.IsDrawingGlow()); });
    }
}

TEST_F(FilterScreenGLTest, TheGlowIsBlurredAgainOnlyWhenTheLineOrItsColourChanged)
{
    if (std::getenv("QV_EXPECT_SOFTWARE") != nullptr)
        GTEST_SKIP() << "no OpenGL pass in the software fall-back";
    using Screen = ReadBack<ReverbFilterScreen>;
    Screen* s(IFilterScreen::CreateScreen<Screen>(
        nodes.Node("<screen title=\"scr\" fg-color=\"ffff2020\" draw-glow=\"1\"><multiple_params param=\"p0\" "
                   "title=\"Cutoff\"/></screen>"),
        "scr", shared));
    Show<ReverbFilterScreen>(s, [&] {}, "filterscreen_reverb_glow.png", [&](Screen& r) {
        ASSERT_GE(r.GetGlowDrawCount(), 1u);
        // frames at rest draw the glow from its last blur
        const uint64_t drawn = r.GetGlowDrawCount();
        const int seen = r.renders.load();
        for (int i = 0; i < 3; ++i) {
            const int before = r.renders.load();
            r.TriggerOpenGLRepaint();
            ASSERT_TRUE(WidgetTest::PumpUntil([&] { return r.renders.load() > before; }));
        }
        EXPECT_GT(r.renders.load(), seen);
        EXPECT_EQ(r.GetGlowDrawCount(), drawn);
        // a new curve colour is blurred again: the halo takes the new colour
        r.GetForeground().SetColour(juce::Colour(0xff2020ffu));
        juce::Image canvas(juce::Image::ARGB, 4, 4, true);
        juce::Graphics g(canvas);
        r.PaintContent(g);  // hands the look of the moment to the OpenGL pass
        r.TriggerOpenGLRepaint();
        // The frame the change asked for, then one asked for after it (the
        // first may have begun before the change).
        const int later = r.renders.load();
        ASSERT_TRUE(WidgetTest::PumpUntil([&] { return r.renders.load() > later; }));
        r.TriggerOpenGLRepaint();
        ASSERT_TRUE(WidgetTest::PumpUntil([&] { return r.renders.load() >= later + 2; }));
        EXPECT_EQ(r.GetGlowDrawCount(), drawn + 1);
        // a moved cutoff too
        P(0).value = 0.2f;
        r.UpdateViewFromModel(0);
        const int moved = r.renders.load();
        ASSERT_TRUE(WidgetTest::PumpUntil([&] { return r.renders.load() > moved; }));
        r.TriggerOpenGLRepaint();
        ASSERT_TRUE(WidgetTest::PumpUntil([&] { return r.renders.load() >= moved + 2; }));
        EXPECT_EQ(r.GetGlowDrawCount(), drawn + 2);
    });
}

// A drive screen whose edge shadows are drawn after a call that leaves an
// OpenGL error behind (an unknown capability), once armed.
class FaultyShadowScreen : public ReadBack<RageFilterScreen>
{
public:
    using ReadBack<RageFilterScreen>::ReadBack;
    float GetScaleFactor() const override
    {
        if (juce::OpenGLContext::getCurrentContext() != nullptr && armed.exchange(false))
            glEnable(0x7FFF);
        return ReadBack<RageFilterScreen>::GetScaleFactor();
    }
    mutable std::atomic<bool> armed{false};
};

TEST_F(FilterScreenGLTest, AnOpenGLErrorOfTheFrameIsLoggedAtTheScreensCheck)
{
    if (std::getenv("QV_EXPECT_SOFTWARE") != nullptr)
        GTEST_SKIP() << "no OpenGL pass in the software fall-back";
    WidgetTest::LogCapture log({"gui"});
    FaultyShadowScreen* s(IFilterScreen::CreateScreen<FaultyShadowScreen>(
        nodes.Node("<screen title=\"scr\" fg-color=\"ffff2020\" draw-shadows=\"1\"><multiple_params param=\"p0\" "
                   "title=\"Cutoff\"/></screen>"),
        "scr", shared));
    const auto check = [&](ReadBack<RageFilterScreen>&) {
        EXPECT_FALSE(s->armed.load());
        EXPECT_EQ(log.Count("[OpenGL Error] 1280: GL_INVALID_ENUM at "
                            "jucekorvanelib/src/widgets/filterscreens/IFilterScreen.cpp: 148"),
                  1);
    };
    Show<RageFilterScreen>(s, [&] { s->armed = true; }, "filterscreen_rage_shadows.png", check);
}

}  // namespace
}  // namespace FilterScreenGLTest
