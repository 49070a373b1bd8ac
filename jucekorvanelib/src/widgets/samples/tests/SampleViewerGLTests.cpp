// The sample views in a real editor window on the X display (Xvfb with
// Mesa): drawn by the view's OpenGL pass, read back from the frame buffer
// where it matters and saved as PNG.
#include <cmath>
#include <cstdlib>

#include <juce_opengl/juce_opengl.h>

#include "GLReadBack.h"
#include "SampleTestSupport.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"
#include "jucekorvanelib/widgets/samples/DiscreteSampleViewer.h"
#include "jucekorvanelib/widgets/samples/ISampleViewer.h"
#include "jucekorvanelib/widgets/samples/SampleWaveformViewer.h"
#include "testsupport/Artefacts.h"

namespace SampleTest {
namespace {

using namespace juce::gl;

constexpr int kW = 400, kH = 100;

using GLTest::ReadBack;

bool Near(juce::Colour c, uint32_t argb, int tolerance = 12)
{
    const juce::Colour e(argb);
    return std::abs(c.getRed() - e.getRed()) <= tolerance && std::abs(c.getGreen() - e.getGreen()) <= tolerance &&
           std::abs(c.getBlue() - e.getBlue()) <= tolerance;
}

bool IsBlack(juce::Colour c)
{
    return c.getRed() < 8 && c.getGreen() < 8 && c.getBlue() < 8;
}

class SampleViewerGLTest : public SampleBuilderFixture
{
protected:
    void SetUp() override
    {
        SampleBuilderFixture::SetUp();
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the window tests need an X display: run them under xvfb-run";
        if (std::getenv("QV_EXPECT_SOFTWARE") != nullptr)
            GTEST_SKIP() << "no OpenGL pass in the software fall-back";
        Korvane::Resources::GetInstance().AddNewResourcesPath(QV_GRAPHICS_RESOURCES);
        ASSERT_TRUE(BuildWithMemory("")) << Error();
    }

    // Shows the view (owned by the view component from then on) in a
    // window, runs `set`, waits until `ready` holds for a frame drawn after
    // it, saves the picture and checks it.
    template <class View>
    void Show(ReadBack<View>* view, const std::function<void()>& set, const std::string& png,
              const std::function<void(ReadBack<View>&)>& check, const std::function<bool()>& ready = {})
    {
        UIBuilder bare;
        ViewComp comp{"VIEW"};
        comp.setSize(kW, kH);
        view->setBounds(0, 0, kW, kH);
        comp.addAndMakeVisible(view);
        comp.AddSmartChild(view);
        view->AttachToParentRenderContext();
        auto base = std::make_unique<BaseView>(&bare, &comp, true);
        base->setBounds(0, 0, kW, kH);
        base->addToDesktop(0);
        base->setVisible(true);
        comp.AttachToBaseView(base.get());
        view->UpdateChildrenBounds();
        view->UpdateAfterChildrenLoading();
        set();
        if (ready) {
            ASSERT_TRUE(WidgetTest::PumpUntil(ready)) << "not ready";
        }
        const int seen = view->renders.load();
        ASSERT_TRUE(WidgetTest::PumpUntil([&] {
            view->TriggerOpenGLRepaint();
            return view->renders.load() >= seen + 2;
        })) << "no frames";
        Korvane::TestSupport::SaveArtefactPng(view->Picture(), "widgets/" + png);
        check(*view);
        base.reset();
    }
};

// The filled viewer: a decaying stereo tone fills the band between its
// extremes in the curve colour, up to the 5 % margins where it is loud;
// zoomed in below one sample per pixel it is a line 4 pixels thick.
TEST_F(SampleViewerGLTest, TheFilledViewerFillsBetweenTheExtremes)
{
    SetPath(10, WriteWav(File("tone.wav"), 48000, 48000, 2, [](uint64_t i, int c) {
        const double decay = std::exp(-3.0 * static_cast<double>(i) / 48000.0);
        return static_cast<float>(std::sin(static_cast<double>(i) * 0.05) * decay) * (c == 0 ? 1.0f : 0.5f);
    }));
    auto* v = new ReadBack<SampleViewer>("filled", Memory(), 0);
    v->GetCurveColour().SetColour(juce::Colour(0xff20c0ffu));
    Show<SampleViewer>(v, [] {}, "sampleviewer_filled.png", [](ReadBack<SampleViewer>& r) {
        // loud at the start: from 5 % to 95 % of the height
        EXPECT_TRUE(Near(r.At(2, 50), 0xff20c0ff)) << r.At(2, 50).toString();
        EXPECT_TRUE(Near(r.At(2, 8), 0xff20c0ff)) << r.At(2, 8).toString();
        EXPECT_TRUE(Near(r.At(2, 92), 0xff20c0ff)) << r.At(2, 92).toString();
        // at the middle e^-1.5 = 0.22 of the half height (45) around the middle
        EXPECT_TRUE(Near(r.At(200, 58), 0xff20c0ff)) << r.At(200, 58).toString();
        EXPECT_TRUE(IsBlack(r.At(200, 62))) << r.At(200, 62).toString();
        EXPECT_TRUE(IsBlack(r.At(200, 38))) << r.At(200, 38).toString();
        // quiet at the end: a thin band, never thinner than 4 pixels
        EXPECT_TRUE(Near(r.At(397, 50), 0xff20c0ff)) << r.At(397, 50).toString();
        EXPECT_TRUE(IsBlack(r.At(397, 56))) << r.At(397, 56).toString();
        for (int x : {2, 200, 397}) {
            EXPECT_TRUE(IsBlack(r.At(x, 2))) << r.At(x, 2).toString();
            EXPECT_TRUE(IsBlack(r.At(x, 98))) << r.At(x, 98).toString();
        }
    });

    // 40 samples over 400 pixels of a constant 0.5: a line at 0.5 of the
    // half height above the middle, 4 pixels thick.
    SetPath(11, WriteWav(File("half.wav"), 4800, 48000, 1, [](uint64_t, int) { return 0.5f; }));
    auto* line = new ReadBack<SampleViewer>("line", Memory(), 1);
    line->GetCurveColour().SetColour(juce::Colour(0xffffc020u));
    Show<SampleViewer>(line, [line] { line->SetZoom(40.0 / 4800.0, 0.25); }, "sampleviewer_zoomed_line.png",
                       [](ReadBack<SampleViewer>& r) {
                           // a = 45, m = 50: the maxima at y = 72.5, the band down to 68.5
                           for (int x : {50, 200, 350}) {
                               SCOPED_TRACE(x);
                               EXPECT_TRUE(Near(r.At(x, 71), 0xffffc020)) << r.At(x, 71).toString();
                               EXPECT_TRUE(Near(r.At(x, 69), 0xffffc020)) << r.At(x, 69).toString();
                               EXPECT_TRUE(IsBlack(r.At(x, 75))) << r.At(x, 75).toString();
                               EXPECT_TRUE(IsBlack(r.At(x, 66))) << r.At(x, 66).toString();
                           }
                       });
}

// The bars: filled bars of 6 pixels with gaps of 4, short for a quiet
// sample; nothing without a sample.
TEST_F(SampleViewerGLTest, TheBarsAreDrawnWithTheirGaps)
{
    SetPath(10, WriteWav(File("quiet.wav"), 48000, 48000, 1, [](uint64_t i, int) { return i % 2 ? 0.2f : -0.2f; }));
    auto* v = new ReadBack<DiscreteSampleViewer>("bars", Memory(), 0);
    v->GetCurveColour().SetColour(juce::Colour(0xffe0e0e0u));
    Show<DiscreteSampleViewer>(v, [] {}, "discretesampleviewer_bars.png", [](ReadBack<DiscreteSampleViewer>& r) {
        for (int bar : {0, 17, 39}) {
            SCOPED_TRACE(bar);
            EXPECT_TRUE(Near(r.At(10 * bar + 3, 50), 0xffe0e0e0)) << r.At(10 * bar + 3, 50).toString();
            EXPECT_TRUE(IsBlack(r.At(10 * bar + 8, 50))) << r.At(10 * bar + 8, 50).toString();
            // 0.2 of the half height (47) and half the bar width above the middle
            EXPECT_TRUE(Near(r.At(10 * bar + 3, 60), 0xffe0e0e0)) << r.At(10 * bar + 3, 60).toString();
            EXPECT_TRUE(IsBlack(r.At(10 * bar + 3, 68))) << r.At(10 * bar + 3, 68).toString();
        }
    });
    auto* empty = new ReadBack<DiscreteSampleViewer>("empty", Memory(), 2);
    Show<DiscreteSampleViewer>(empty, [] {}, "discretesampleviewer_empty.png", [](ReadBack<DiscreteSampleViewer>& r) {
        for (int x : {3, 200})
            EXPECT_TRUE(IsBlack(r.At(x, 50)));
    });
}

// The visualizer: bars outside the trim range in the out-of-trim colour,
// the loop region behind the bars with its start fade (mirrored when
// reversed) and the playhead over them.
TEST_F(SampleViewerGLTest, TheVisualizerColoursTrimLoopFadesAndPlayhead)
{
    SetPath(10, WriteWav(File("quiet.wav"), 48000, 48000, 1, [](uint64_t i, int) { return i % 2 ? 0.2f : -0.2f; }));
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "reversed" : "forward");
        auto* v = new ReadBack<CreativeSamplerVisualizer>("vis", Memory(), 0, builder.get(), ParamList{});
        v->GetCurveColour().SetColour(juce::Colour(0xffffffffu));
        v->mTrimStart = 0.25f;
        v->mTrimStop = 0.75f;
        v->mLoopStart = 0.4f;
        v->mLoopStop = 0.6f;
        v->mLoopMode = 1;
        v->mLoopFade = 0.5f;
        v->mReverse = reverse;
        v->mPlayhead = 0.5f;
        Show<CreativeSamplerVisualizer>(
            v, [] {}, reverse ? "creative_sampler_visualizer_reversed.png" : "creative_sampler_visualizer.png",
            [reverse](ReadBack<CreativeSamplerVisualizer>& r) {
                // bars: grey before 100 and after 300, white between
                EXPECT_TRUE(Near(r.At(53, 50), 0xff808080)) << r.At(53, 50).toString();
                EXPECT_TRUE(Near(r.At(353, 50), 0xff808080)) << r.At(353, 50).toString();
                EXPECT_TRUE(Near(r.At(183, 50), 0xffffffff)) << r.At(183, 50).toString();
                // the loop region ends at 240
                EXPECT_TRUE(IsBlack(r.At(290, 90))) << r.At(290, 90).toString();
                // the playhead at 200, over the bars, black
                EXPECT_TRUE(IsBlack(r.At(200, 50))) << r.At(200, 50).toString();
                if (!reverse) {
                    // fade over 0.3 to 0.4 (120 to 160): the triangle low on its right
                    EXPECT_TRUE(Near(r.At(155, 10), 0xffff0000)) << r.At(155, 10).toString();
                    EXPECT_TRUE(IsBlack(r.At(125, 90))) << r.At(125, 90).toString();
                    // the loop region (160 to 240) above the short bars, orange, up to the
                    // end fade over 0.5 to 0.6, high on its right
                    EXPECT_TRUE(Near(r.At(180, 90), 0xffffa500)) << r.At(180, 90).toString();
                    EXPECT_TRUE(Near(r.At(235, 90), 0xffff0000)) << r.At(235, 90).toString();
                    EXPECT_TRUE(Near(r.At(205, 10), 0xffffa500)) << r.At(205, 10).toString();
                } else {
                    // mirrored: over 0.4 to 0.5 (160 to 200), high on its left, over the loop colour
                    EXPECT_TRUE(Near(r.At(165, 90), 0xffff0000)) << r.At(165, 90).toString();
                    EXPECT_TRUE(Near(r.At(195, 10), 0xffffa500)) << r.At(195, 10).toString();
                    EXPECT_TRUE(IsBlack(r.At(125, 10))) << r.At(125, 10).toString();
                    // and the end fade over 0.6 to 0.7 (240 to 280), low on its left, outside the loop
                    EXPECT_TRUE(Near(r.At(245, 10), 0xffff0000)) << r.At(245, 10).toString();
                    EXPECT_TRUE(IsBlack(r.At(275, 90))) << r.At(275, 90).toString();
                }
            });
    }
}

// The file waveform viewer: a constant half-scale file drawn, once grown,
// as a line 0.2 of the height above the middle, over a faint centre line.
TEST_F(SampleViewerGLTest, TheWaveformViewerDrawsItsFileOnceGrown)
{
    AddPathParam(40, "wave path");
    const std::string path = WriteWav(File("half.wav"), 4800, 48000, 1, [](uint64_t, int) { return 0.5f; });
    auto* v = new ReadBack<SampleWaveformViewer>("wave", builder.get(), 40);
    v->mCurveColour = 0xff40e0a0;
    v->mGlowColour = 0xff40e0a0;
    Show<SampleWaveformViewer>(
        v,
        [&] {
            builder->params[40].bytes = path;
            v->NotifyViewFromModel(40);
        },
        "samplewaveformviewer.png",
        [](ReadBack<SampleWaveformViewer>& r) {
            // the line at 50 + 20 (y up), 2 pixels wide
            bool line = false;
            for (int dy = -2; dy <= 2; ++dy)
                line = line || Near(r.At(200, 70 + dy), 0xff40e0a0, 40);
            EXPECT_TRUE(line) << r.At(200, 70).toString();
            // the centre line at half alpha, fainter than the curve
            juce::Colour centre = r.At(200, 50);
            for (int y = 48; y <= 51; ++y)
                if (r.At(200, y).getGreen() > centre.getGreen())
                    centre = r.At(200, y);
            EXPECT_GT(centre.getGreen(), 40) << centre.toString();
            EXPECT_LT(centre.getGreen(), 0xe0 - 30) << centre.toString();
            EXPECT_TRUE(IsBlack(r.At(200, 20))) << r.At(200, 20).toString();
            EXPECT_TRUE(IsBlack(r.At(200, 90))) << r.At(200, 90).toString();
        },
        [v] { return v->GetSampleCount() == 4800.0 && !v->isTimerRunning(SampleWaveformViewer::kGrowTimer); });
}

}  // namespace
}  // namespace SampleTest
