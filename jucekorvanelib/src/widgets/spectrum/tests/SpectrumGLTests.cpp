// The spectrum analyser, the equaliser display and the lo-fi screen in a
// real editor window on the X display (Xvfb with Mesa): drawn by the view's
// OpenGL pass, read back from the frame buffer where it matters and saved as
// PNG.
#include <gtest/gtest.h>

#include "GLReadBack.h"

#include <cmath>
#include <cstdlib>
#include <mutex>

#include "SpectrumTestSupport.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"
#include "jucekorvanelib/widgets/spectrum/EQSpectrum.h"
#include "jucekorvanelib/widgets/spectrum/LoFiFilterScreen.h"
#include "testsupport/Artefacts.h"

namespace SpectrumTest {
namespace {

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;
using namespace juce::gl;
using Korvane::MappingTools::MappingHolder;

constexpr int kW = 400, kH = 200;

using GLTest::ReadBack;

class SpectrumGLTest : public SliderTest::SliderFixture
{
protected:
    void SetUp() override
    {
        SliderTest::SliderFixture::SetUp();
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the window tests need an X display: run them under xvfb-run";
        Korvane::Resources::GetInstance().AddNewResourcesPath(QV_GRAPHICS_RESOURCES);
        for (int id : {0, 1}) {
            P(id).dataSize = 8;
            P(id).stream = true;
        }
    }
    static bool IsRed(juce::Colour c) { return c.getRed() > 150 && c.getGreen() < 80 && c.getBlue() < 80; }
    static bool IsGreen(juce::Colour c) { return c.getGreen() > 150 && c.getRed() < 80 && c.getBlue() < 80; }
    static bool IsBlue(juce::Colour c) { return c.getBlue() > 150 && c.getRed() < 80 && c.getGreen() < 80; }

    // Shows `widget` (owned by the view component from then on) in a window,
    // binds its streams, runs `set`, waits for two frames, saves and checks.
    template <class Widget>
    void Show(ReadBack<Widget>* widget, const std::function<void()>& set, const std::string& png,
              const std::function<void(ReadBack<Widget>&)>& check)
    {
        UIBuilder builder;
        ViewComp comp{"VIEW"};
        comp.setSize(kW, kH);
        widget->setBounds(0, 0, kW, kH);
        comp.addAndMakeVisible(widget);
        comp.AddSmartChild(widget);
        widget->AttachToParentRenderContext();
        auto view = std::make_unique<BaseView>(&builder, &comp, true);
        view->setBounds(0, 0, kW, kH);
        view->addToDesktop(0);
        view->setVisible(true);
        comp.AttachToBaseView(view.get());
        widget->UpdateChildrenBounds();
        widget->SetFeedbackStreamLookup(&lookup);
        widget->UpdateAfterChildrenLoading();
        set();
        widget->TriggerOpenGLRepaint();
        const int seen = widget->renders.load();
        ASSERT_TRUE(WidgetTest::PumpUntil([&] { return widget->renders.load() >= seen + 2; })) << "no frames";
        Korvane::TestSupport::SaveArtefactPng(widget->Picture(), "widgets/" + png);
        check(*widget);
        view.reset();
    }
    // An analyser of the element attributes over a 1 kHz tone at -6 dB.
    void ShowTone(const std::string& attributes, const std::string& png,
                  const std::function<void(ReadBack<Spectrum>&)>& check)
    {
        auto* s = new ReadBack<Spectrum>("spec", shared.mControllerGenerator, std::vector<int>{0}, 4.0f);
        s->ReadSpectrumAttributes(nodes.Node("<spectrum title=\"spec\" " + attributes + "/>"), "spec", shared, 1);
        lookup.streams.clear();
        TestStream* stream = lookup.Add(48000.0f);
        P(0).data = AddressBytes(stream);
        Show<Spectrum>(
            s,
            [&] {
                stream->Write(Sine(1000.0f, 48000.0f, 20000, 0.5f));
                s->Pull();
            },
            png, check);
    }
    TestLookup lookup;
};

TEST_F(SpectrumGLTest, ASineFillsUpToItsLevelAtItsFrequencyOnly)
{
    if (std::getenv("QV_EXPECT_SOFTWARE") != nullptr)
        GTEST_SKIP() << "no OpenGL pass in the software fall-back";
    using W = ReadBack<Spectrum>;
    ShowTone(
        "display-mode=\"plain-curve\" min-frequency=\"20\" max-frequency=\"20000\" spectrum-color=\"ffff2020\" "
        "grid-color=\"ff303030\" bold-lines-highlight-color=\"ff606060\" time-avg-ms=\"1\" window-size-samples=\"1024\"",
        "spectrum_plain_curve.png",
        [&](W& r) {
            const int x1k = juce::roundToInt(r.PointXOfFrequency(1000.0f));
            const int x5k = juce::roundToInt(r.PointXOfFrequency(5000.0f));
            // -6 dB on -160 .. 0 dB: the fill reaches 154/160 of the height.
            const int top = juce::roundToInt(kH * 154.0f / 160.0f);
            // The main lobe spans a few points: the highest red row near the column.
            int highest = -1;
            for (int x = x1k - 2; x <= x1k + 2; ++x)
                for (int y = 0; y < kH; ++y)
                    if (IsRed(r.At(x, y)))
                        highest = std::max(highest, y);
            EXPECT_GE(highest, top - 6);
            EXPECT_LE(highest, top + 4);
            EXPECT_FALSE(IsRed(r.At(x5k, kH / 2))) << r.At(x5k, kH / 2).toString();
            // The bold grid line at 100 Hz, in its colour, above the fill.
            const int x100 = juce::roundToInt(r.PointXOfFrequency(100.0f));
            bool bold = false;
            for (int dx = 0; dx <= 2; ++dx)
                bold = bold || (r.At(x100 + dx, kH - 30).getRed() > 0x50 && r.At(x100 + dx, kH - 30).getRed() < 0x70);
            EXPECT_TRUE(bold) << r.At(x100, kH - 30).toString();
        });
}

// The five drawing modes over the same tone: outline only, intensity
// columns, fills, and the fill with its outline (drawn also when the fill
// colour is transparent).
TEST_F(SpectrumGLTest, EachDrawingModeDrawsItsShape)
{
    if (std::getenv("QV_EXPECT_SOFTWARE") != nullptr)
        GTEST_SKIP() << "no OpenGL pass in the software fall-back";
    struct Case
    {
        const char* mode;
        bool filledBelowPeak;  // coloured half-way up under the tone
        bool fullColumn;       // coloured at the very bottom and top of the tone's column
        bool outlined;         // the outline colour near the peak
        const char* colour = "ffff2020";
    };
    const Case cases[] = {{"curve", false, false, false},
                          {"gradient", true, true, false},
                          {"plain-curve", true, false, false},
                          {"curve-gradient", true, false, false},
                          {"plain-curve-outlined", true, false, true},
                          {"plain-curve-outlined", false, false, true, "00ff2020"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.colour);
        const bool visible = std::string(c.colour).substr(0, 2) != "00";
        using W = ReadBack<Spectrum>;
        ShowTone(std::string("display-mode=\"") + c.mode +
                     "\" min-frequency=\"20\" max-frequency=\"20000\" spectrum-color=\"" + c.colour + "\" "
                     "spectrum-outline-color=\"ff20ff20\" grid-color=\"ff303030\" time-avg-ms=\"1\" "
                     "window-size-samples=\"1024\" display-vertical-lines=\"false\"",
            std::string("spectrum_mode_") + c.mode + (visible ? "" : "_unfilled") + ".png",
            [&](W& r) {
                const int xT = juce::roundToInt(r.PointXOfFrequency(1000.0f));
                const int x5k = juce::roundToInt(r.PointXOfFrequency(5000.0f));
                auto anyNear = [&](int x0, int y0, int y1, auto predicate) {
                    for (int x = x0 - 4; x <= x0 + 4; ++x)
                        for (int y = y0; y <= y1; ++y)
                            if (predicate(r.At(x, y)))
                                return true;
                    return false;
                };
                EXPECT_EQ(anyNear(xT, 170, 199, IsRed), visible) << "something of the tone near its level";
                EXPECT_EQ(IsRed(r.At(xT, 100)), c.filledBelowPeak) << r.At(xT, 100).toString();
                EXPECT_EQ(IsRed(r.At(xT, 2)) && IsRed(r.At(xT, kH - 2)), c.fullColumn);
                EXPECT_FALSE(IsRed(r.At(x5k, 150))) << r.At(x5k, 150).toString();
                EXPECT_EQ(anyNear(xT, 170, 199, IsGreen), c.outlined);
            });
    }
}

// With "flip-curve" the filled curve hangs from the top: the tone's column is
// filled from the top edge down to its level, the bottom edge stays clear.
TEST_F(SpectrumGLTest, AFlippedCurveHangsFromTheTop)
{
    if (std::getenv("QV_EXPECT_SOFTWARE") != nullptr)
        GTEST_SKIP() << "no OpenGL pass in the software fall-back";
    using W = ReadBack<Spectrum>;
    ShowTone("display-mode=\"plain-curve\" flip-curve=\"1\" min-frequency=\"20\" max-frequency=\"20000\" "
             "spectrum-color=\"ffff2020\" grid-color=\"ff303030\" time-avg-ms=\"1\" window-size-samples=\"1024\" "
             "display-vertical-lines=\"false\"",
        "spectrum_flipped.png",
        [&](W& r) {
            const int xT = juce::roundToInt(r.PointXOfFrequency(1000.0f));
            EXPECT_TRUE(IsRed(r.At(xT, kH - 2))) << r.At(xT, kH - 2).toString();
            EXPECT_TRUE(IsRed(r.At(xT, kH / 2))) << r.At(xT, kH / 2).toString();
            EXPECT_FALSE(IsRed(r.At(xT, 1))) << r.At(xT, 1).toString();
        });
}

// The shelf, the bell and their points; with "flip-curve" the same picture
// upside down, the analyser's curves and the equaliser's alike.
TEST_F(SpectrumGLTest, TheEqualiserCurveShowsATwelveDecibelShelf)
{
    if (std::getenv("QV_EXPECT_SOFTWARE") != nullptr)
        GTEST_SKIP() << "no OpenGL pass in the software fall-back";
    EQSpectrum::Config config;
    config.type = EQSpectrum::CurveType::ForceEq;
    config.streams = {0};
    const float values[] = {(200.0f - 20.0f) / 19980.0f, 1.0f, 0.0f, (1000.0f - 20.0f) / 19980.0f, 0.5f, 0.3f,
                            (8000.0f - 20.0f) / 19980.0f, 0.5f, 0.0f};
    for (int i = 0; i < 9; ++i) {
        const int id = 2 + i;
        config.roles[static_cast<std::size_t>(i)] = id;
        if (i % 3 == 0)
            P(id).mapping = std::make_unique<MappingHolder>(20.0f, 20000.0f, 1, 0.0f);
        if (i % 3 == 1)
            P(id).mapping = std::make_unique<MappingHolder>(-12.0f, 12.0f, 1, 0.0f);
        P(id).value = values[i];
    }
    for (const bool flip : {false, true}) {
        SCOPED_TRACE(flip);
        using W = ReadBack<EQSpectrum>;
        auto* s = new W("eq", shared.mControllerGenerator, config);
        s->ReadSpectrumAttributes(nodes.Node(std::string("<eq_spectrum title=\"eq\" min-frequency=\"20\" "
                                                         "max-frequency=\"20000\" spectrum-color=\"00000000\" "
                                                         "filter-color=\"ff20ff20\" filter-control-points-color=\"ff2020ff\" "
                                                         "point-style=\"simple-circle\" flip-curve=\"") +
                                             (flip ? "1" : "0") + "\"/>"),
                                  "eq", shared, 1);
        lookup.streams.clear();
        TestStream* stream = lookup.Add(48000.0f);
        P(0).data = AddressBytes(stream);
        const std::string png = flip ? "eq_spectrum_shelf_flipped.png" : "eq_spectrum_shelf.png";
        Show<EQSpectrum>(s, [&] { s->UpdateComputedCurve(); }, png, [&](W& r) {
            // A row of the unflipped picture, where the flipped one shows it.
            auto row = [&](int y) { return flip ? kH - 1 - y : y; };
            // -30 .. 20 dB: +12 dB at 0.84 of the height, 0 dB at 0.6.
            auto greenNear = [&](int x, int y) {
                for (int dy = -4; dy <= 4; ++dy)
                    if (IsGreen(r.At(x, row(y) + dy)))
                        return true;
                return false;
            };
            const int x30 = juce::roundToInt(r.PointXOfFrequency(30.0f));
            const int x4k = juce::roundToInt(r.PointXOfFrequency(4000.0f));
            EXPECT_TRUE(greenNear(x30, juce::roundToInt(kH * 42.0f / 50.0f)));
            EXPECT_FALSE(greenNear(x30, juce::roundToInt(kH * 30.0f / 50.0f)));
            EXPECT_TRUE(greenNear(x4k, juce::roundToInt(kH * 30.0f / 50.0f)));
            // The low shelf's point: a disc at its frequency, at the top (gain 1).
            const int xLow = juce::roundToInt(r.PointXOfFrequency(200.0f));
            EXPECT_TRUE(IsBlue(r.At(xLow, row(kH - 3)))) << r.At(xLow, row(kH - 3)).toString();
            // The bell's point at half height.
            const int xBell = juce::roundToInt(r.PointXOfFrequency(1000.0f));
            EXPECT_TRUE(IsBlue(r.At(xBell, kH / 2))) << r.At(xBell, kH / 2).toString();
        });
    }
}

// Engine curves: one of the width is drawn at its level, one of another
// length is not, and a curve averaging 60 dB or more stays hidden.
TEST_F(SpectrumGLTest, FeedbackCurvesOfTheWidthAreDrawn)
{
    if (std::getenv("QV_EXPECT_SOFTWARE") != nullptr)
        GTEST_SKIP() << "no OpenGL pass in the software fall-back";
    EQSpectrum::Config config;
    config.type = EQSpectrum::CurveType::Feedback;
    config.streams = {0};
    config.feedbacks = {2, 3, 4};
    config.widthId = 5;
    for (int id : {2, 3, 4})
        P(id).dataSize = 4;
    using W = ReadBack<EQSpectrum>;
    auto* s = new W("eq", shared.mControllerGenerator, config);
    s->ReadSpectrumAttributes(nodes.Node("<eq_spectrum title=\"eq\" spectrum-color=\"00000000\" "
                                         "display-vertical-lines=\"false\" nb-filter-feedbacks=\"3\" "
                                         "filter-color-1=\"ff20ff20\" filter-color-2=\"ff2020ff\" "
                                         "filter-color-3=\"ffff2020\" filter-max-db=\"80\"/>"),
                              "eq", shared, 1);
    auto send = [&](int id, std::size_t count, float db) {
        const std::vector<float> values(count, db);
        P(id).data.assign(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
        s->UpdateViewFromModel(id);
    };
    Show<EQSpectrum>(
        s,
        [&] {
            send(2, kW, 0.0f);       // 0 dB: 30/110 of the height on -30 .. 80 dB
            send(3, kW - 1, -10.0f);  // one value short
            send(4, kW, 65.0f);      // a mean of 60 dB or more
        },
        "eq_spectrum_feedback.png",
        [&](W& r) {
            auto any = [&](int y0, int y1, auto predicate) {
                for (int y = y0; y <= y1; ++y)
                    if (predicate(r.At(kW / 2, y)))
                        return true;
                return false;
            };
            auto row = [](float db) { return juce::roundToInt(kH * (db + 30.0f) / 110.0f); };
            EXPECT_TRUE(any(row(0.0f) - 4, row(0.0f) + 4, IsGreen));
            EXPECT_FALSE(any(row(-10.0f) - 6, row(-10.0f) + 6, IsBlue));
            EXPECT_FALSE(any(row(65.0f) - 6, row(65.0f) + 6, IsRed));  // would be on screen
            EXPECT_FALSE(any(0, kH - 1, IsRed));
        });
}

TEST_F(SpectrumGLTest, TheLoFiScreenDrawsItsNyquistLineAndFilters)
{
    if (std::getenv("QV_EXPECT_SOFTWARE") != nullptr)
        GTEST_SKIP() << "no OpenGL pass in the software fall-back";
    P(2).mapping = std::make_unique<MappingHolder>(1000.0f, 44100.0f, 1, 0.0f);
    P(2).value = (10000.0f - 1000.0f) / 43100.0f;  // Nyquist at 5 kHz
    P(7).value = 1.0f;                            // post-filter on
    P(8).value = 0.5f;                            // at the Nyquist frequency
    using W = ReadBack<LoFiFilterScreen>;
    auto* s = new W("lofi", shared.mControllerGenerator, 0, 1, std::array<int, 7>{2, 3, 4, 5, 6, 7, 8});
    s->ReadSpectrumAttributes(nodes.Node("<filterscreen_lofi title=\"lofi\" min-frequency=\"20\" max-frequency=\"20000\" "
                                         "nyquist-color=\"ff2020ff\" filter-curve-color=\"ffff2020\" "
                                         "nyquist-thickness=\"3\" gradient-fill-amount=\"1\"/>"),
                              "lofi", shared, 2);
    TestStream* in = lookup.Add(48000.0f);
    TestStream* out = lookup.Add(48000.0f);
    P(0).data = AddressBytes(in);
    P(1).data = AddressBytes(out);
    Show<LoFiFilterScreen>(
        s,
        [&] {
            for (int id = 2; id <= 8; ++id)
                s->UpdateViewFromModel(id);
            s->OnTick();
        },
        "lofi_screen.png",
        [&](W& r) {
            EXPECT_TRUE(r.IsNyquistShown());
            const int xn = juce::roundToInt(r.PointXOfFrequency(5000.0f));
            EXPECT_TRUE(IsBlue(r.At(xn, kH / 2))) << r.At(xn, kH / 2).toString();
            EXPECT_FALSE(IsBlue(r.At(xn + 10, kH / 2)));
            // The post-filter curve at 0.9 of the height far below its corner.
            const int x100 = juce::roundToInt(r.PointXOfFrequency(100.0f));
            bool curve = false;
            for (int dy = -3; dy <= 3; ++dy)
                curve = curve || IsRed(r.At(x100, juce::roundToInt(0.9f * kH) + dy));
            EXPECT_TRUE(curve) << r.At(x100, juce::roundToInt(0.9f * kH)).toString();
        });
}

}  // namespace
}  // namespace SpectrumTest
