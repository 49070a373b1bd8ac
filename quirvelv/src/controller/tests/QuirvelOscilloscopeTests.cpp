// The product's oscilloscope over the engine's own feedback streams: built
// from XML, its trace rebuilt only from new data, its line colour slot, and
// its drawing through OpenGL in a real editor window on the X display (Xvfb
// with Mesa), read back and saved as PNG.
#include <gtest/gtest.h>

#include "GLReadBack.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BuilderTestSupport.h"
#include "ScopeTestSupport.h"
#include "basictools/CException.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "testsupport/Artefacts.h"
#include "ui/QuirvelOscilloscope.h"

namespace QuirvelOscilloscopeTest {
namespace {

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;
using GLTest::ReadBack;
using ScopeTest::FeedbackStream;

constexpr int kW = 300, kH = 120;
constexpr float kPi = juce::MathConstants<float>::pi;

class OscilloscopeFixture : public ScopeTest::ScopeFixture
{
protected:
    void SetUp() override
    {
        ScopeTest::ScopeFixture::SetUp();
        // Parameter 0: the frequency (440 Hz), parameter 1: the stream.
        P(0).dataSize = 4;
        P(0).data.assign(reinterpret_cast<const char*>(&kFrequency), 4);
        stream = &lookup.Add(48000.0f);
        StreamParam(1, stream);
    }
    void TearDown() override
    {
        view.reset();
        ScopeTest::ScopeFixture::TearDown();
    }
    template <class Scope = QuirvelOscilloscope>
    Scope* Make(const std::string& xml)
    {
        ParamList list;
        list.names = {"Frequencies", "Stream"};
        list.ids = {0, 1};
        auto* s = new Scope("scope", &generator, list, &lookup);
        owned.reset(s);
        s->ReadAttributes(nodes.Node(xml), shared);
        s->setBounds(0, 0, kW, kH);
        s->UpdateChildrenBounds();
        s->UpdateAfterChildrenLoading();
        return s;
    }
    // One period (about 109 samples at 440 Hz) of a sine of amplitude `a`.
    void WritePeriod(float a)
    {
        std::vector<float> wave(110);
        for (std::size_t i = 0; i < wave.size(); ++i)
            wave[i] = a * std::sin(2.0f * kPi * static_cast<float>(i) / 109.09f);
        ScopeFixture::Write(*stream, wave);
    }
    // Shows the widget (owned by the view component from then on).
    void Show(SmartComponent* widget)
    {
        owned.release();
        comp.setSize(kW, kH);
        widget->setBounds(0, 0, kW, kH);
        comp.addAndMakeVisible(widget);
        comp.AddSmartChild(widget);
        widget->AttachToParentRenderContext();
        view = std::make_unique<BaseView>(&builder, &comp, true);
        view->setBounds(0, 0, kW, kH);
        view->addToDesktop(0);
        view->setVisible(true);
        comp.AttachToBaseView(view.get());
        widget->UpdateChildrenBounds();
        widget->UpdateAfterChildrenLoading();
    }

    static constexpr float kFrequency = 440.0f;
    FeedbackStream* stream = nullptr;
    std::unique_ptr<SmartComponent> owned;
    UIBuilder builder;
    ViewComp comp{"VIEW"};
    std::unique_ptr<BaseView> view;
};

TEST_F(OscilloscopeFixture, AttributesGiveColourThicknessAndPadding)
{
    auto* s = Make("<QuirvelOscilloscope line-color=\"8040c0ff\" thickness=\"6\" y-relative-padding=\"0.25\"/>");
    EXPECT_EQ(s->GetLineColour().getARGB(), 0x8040c0ffu);
    EXPECT_FLOAT_EQ(s->GetThickness(), 6.0f);
    auto* d = Make("<QuirvelOscilloscope/>");
    EXPECT_EQ(d->GetLineColour().getARGB(), 0xffffffffu);
    EXPECT_FLOAT_EQ(d->GetThickness(), 4.0f);
    // The padding places the crest of a full sine a quarter of the height
    // from the top.
    s = Make("<QuirvelOscilloscope y-relative-padding=\"0.25\"/>");
    WritePeriod(0.7f);
    ASSERT_TRUE(s->ReadStream());
    s->RebuildTrace();
    const std::vector<float> fill = s->GetFillPolygon();
    float top = static_cast<float>(kH);
    for (std::size_t i = 1; i < fill.size(); i += 2)
        top = std::min(top, fill[i]);
    EXPECT_NEAR(top, 0.25f * kH, 1.0f);
    for (const char* padding : {"0.5", "-0.1"})
        EXPECT_THROW(Make(std::string("<QuirvelOscilloscope y-relative-padding=\"") + padding + "\"/>"), Korvane::CException)
            << padding;
}

TEST_F(OscilloscopeFixture, TheTraceIsRebuiltOnlyFromNewData)
{
    auto* s = Make("<QuirvelOscilloscope/>");
    s->RebuildTrace();
    EXPECT_EQ(s->GetTraceBuilds(), 0);
    EXPECT_TRUE(s->GetTraceStrip().empty()) << "nothing received yet";
    WritePeriod(0.5f);
    ASSERT_TRUE(s->ReadStream());
    s->RebuildTrace();
    ASSERT_EQ(s->GetTraceBuilds(), 1);
    const std::vector<float> strip = s->GetTraceStrip(), fill = s->GetFillPolygon();
    ASSERT_FALSE(strip.empty());
    // The fill polygon: one point per column, closed along the centre line.
    ASSERT_EQ(fill.size(), 2u * kW + 4u);
    EXPECT_FLOAT_EQ(fill[2 * kW], static_cast<float>(kW));
    EXPECT_FLOAT_EQ(fill[2 * kW + 1], kH * 0.5f);
    EXPECT_FLOAT_EQ(fill[2 * kW + 2], 0.0f);
    EXPECT_FLOAT_EQ(fill[2 * kW + 3], kH * 0.5f);
    // A frozen stream leaves the last trace as it was.
    EXPECT_FALSE(s->ReadStream());
    s->RebuildTrace();
    EXPECT_EQ(s->GetTraceBuilds(), 1);
    EXPECT_EQ(s->GetTraceStrip(), strip);
}

// A scope whose stream brings nothing, or silence over its silent trace,
// only checks the stream four times a second; a sound is traced at the next
// check and brings the full rate back.
TEST_F(OscilloscopeFixture, AStillScopeOnlyChecksItsStreamUntilASoundArrives)
{
    auto* s = Make("<QuirvelOscilloscope/>");
    const auto tick = [&] {
        now += int64_t{s->GetTickPeriodMs()} * 1000000;
        s->timerCallback();
    };
    ASSERT_EQ(s->GetTickPeriodMs(), QuirvelOscilloscope::kRefreshMs);
    WritePeriod(0.5f);
    tick();
    EXPECT_EQ(s->GetTraceBuilds(), 1);
    for (int i = 0; i < 20 && !s->IsResting(); ++i) {
        WritePeriod(0.0f);
        tick();
    }
    ASSERT_TRUE(s->IsResting());
    EXPECT_EQ(s->GetTickPeriodMs(), QuirvelOscilloscope::kRestCheckMs);
    const int builds = s->GetTraceBuilds();
    EXPECT_GE(builds, 2) << "the flat trace is built";
    const std::vector<float> flat = s->GetTraceStrip();
    WritePeriod(0.0f);
    tick();
    EXPECT_EQ(s->GetTraceBuilds(), builds) << "silence over the flat trace changes nothing";
    tick();
    EXPECT_TRUE(s->IsResting()) << "a stream that brings nothing";

    WritePeriod(0.5f);
    tick();
    EXPECT_EQ(s->GetTraceBuilds(), builds + 1);
    EXPECT_NE(s->GetTraceStrip(), flat);
    EXPECT_FALSE(s->IsResting());
    EXPECT_EQ(s->GetTickPeriodMs(), QuirvelOscilloscope::kRefreshMs);
}

TEST_F(OscilloscopeFixture, SetLineColorTakesHexadecimalTextAndLogsAnythingElse)
{
    auto* s = Make("<QuirvelOscilloscope line-color=\"ff102030\"/>");
    s->SetLineColour("80ff0000");
    EXPECT_EQ(s->GetLineColour().getARGB(), 0x80ff0000u);
    // Read as every colour slot reads its text: the reading stops at the first
    // character that is not a hexadecimal digit.
    s->SetLineColour("ff00ff0g");
    EXPECT_EQ(s->GetLineColour().getARGB(), 0x0ff00ff0u);
    s->SetLineColour("80ff0000");
    for (const char* text : {"teal", "", "1ff00ff00", "#ff00ff00"})
    {
        BuilderTest::LogCapture log;
        s->SetLineColour(text);
        EXPECT_EQ(s->GetLineColour().getARGB(), 0x80ff0000u) << '"' << text << "\" keeps the colour";
        EXPECT_TRUE(log.Contains("SetLineColor expects a hexadecimal colour")) << '"' << text << '"';
    }
}

TEST_F(OscilloscopeFixture, DrawsTheTraceOverAGradientThatFadesTowardsTheCentreLine)
{
    if (const std::string skip = GLTest::SkipReason(); !skip.empty())
        GTEST_SKIP() << skip;
    Korvane::Resources::GetInstance().AddNewResourcesPath(QV_GRAPHICS_RESOURCES);
    using Scope = ReadBack<QuirvelOscilloscope>;
    // A half-transparent line: its alpha dims the trace, not the gradient.
    auto* s = Make<Scope>("<QuirvelOscilloscope line-color=\"8040ff80\" y-relative-padding=\"0.05\"/>");
    Show(s);
    WritePeriod(0.6f);
    ASSERT_TRUE(s->ReadStream());
    s->RebuildTrace();
    s->TriggerOpenGLRepaint();
    ASSERT_TRUE(GLTest::Window::WaitFramesOf(*s, 2)) << "no frames";
    Korvane::TestSupport::SaveArtefactPng(s->Picture(), "widgets/quirvel_oscilloscope.png");
    // Read-back rows count upwards; the crest is at the top (6 px down), the
    // trough at the bottom, a quarter and three quarters across.
    const int crestX = kW / 4, troughX = 3 * kW / 4;
    const auto greenAt = [&](int x, int yDown) { return s->At(x, kH - 1 - yDown).getGreen(); };
    EXPECT_NEAR(greenAt(crestX, 6), 128 + 0.2 * 127, 40) << "the trace at half alpha";
    // The gradient: strongest by the edge, nothing at the centre line, in the
    // line's colour at alpha 0.2 whatever the line's own alpha.
    const int nearEdge = greenAt(crestX, 12), nearCentre = greenAt(crestX, 56);
    EXPECT_NEAR(nearEdge, 0.2 * 255 * (1.0 - 12.0 / 60.0), 8);
    EXPECT_LT(nearCentre, nearEdge);
    EXPECT_LE(nearCentre, 6);
    EXPECT_NEAR(greenAt(troughX, kH - 12), nearEdge, 8) << "below the centre line too";
    const juce::Colour fill = s->At(crestX, kH - 1 - 12);
    EXPECT_LT(fill.getRed(), fill.getGreen() / 2) << "the gradient takes the line's own colour";
    // Outside the enclosed area nothing is drawn.
    EXPECT_EQ(s->At(crestX, kH - 1 - 1).getARGB(), 0xff000000u) << "above the crest";
    EXPECT_EQ(s->At(troughX, kH - 1 - 12).getARGB(), 0xff000000u) << "above the centre line under the trough";
    EXPECT_EQ(s->At(crestX, 12).getARGB(), 0xff000000u) << "below the centre line under the crest";
}

// A frame consumes the columns that a read or a resize asked for, whether or
// not the trace was rebuilt from them.
TEST_F(OscilloscopeFixture, EachFrameResetsTheColumnsToCompute)
{
    if (const std::string skip = GLTest::SkipReason(); !skip.empty())
        GTEST_SKIP() << skip;
    Korvane::Resources::GetInstance().AddNewResourcesPath(QV_GRAPHICS_RESOURCES);
    using Scope = ReadBack<QuirvelOscilloscope>;
    auto* s = Make<Scope>("<QuirvelOscilloscope/>");
    Show(s);
    ASSERT_TRUE(GLTest::Window::WaitFramesOf(*s, 1)) << "no frames";
    // No tick of its own meanwhile: only the frame may consume the read.
    s->StopTicking();
    WritePeriod(0.6f);
    ASSERT_TRUE(s->ReadStream());
    EXPECT_EQ(s->GetColumnsToCompute(), kW) << "a read asks for the whole width";
    s->TriggerOpenGLRepaint();
    ASSERT_TRUE(GLTest::Window::WaitFramesOf(*s, 1)) << "no frame";
    EXPECT_EQ(s->GetColumnsToCompute(), 0);
    // The trace is still built from the period read.
    s->RebuildTrace();
    EXPECT_EQ(s->GetTraceBuilds(), 1);
    EXPECT_FALSE(s->GetTraceStrip().empty());
}

TEST_F(OscilloscopeFixture, ASilentTraceOnTheCentreLineDrawsNoGradient)
{
    if (const std::string skip = GLTest::SkipReason(); !skip.empty())
        GTEST_SKIP() << skip;
    Korvane::Resources::GetInstance().AddNewResourcesPath(QV_GRAPHICS_RESOURCES);
    using Scope = ReadBack<QuirvelOscilloscope>;
    auto* s = Make<Scope>("<QuirvelOscilloscope line-color=\"ff40ff80\" thickness=\"2\"/>");
    Show(s);
    WritePeriod(0.0f);
    ASSERT_TRUE(s->ReadStream());
    s->RebuildTrace();
    s->TriggerOpenGLRepaint();
    ASSERT_TRUE(GLTest::Window::WaitFramesOf(*s, 2)) << "no frames";
    Korvane::TestSupport::SaveArtefactPng(s->Picture(), "widgets/quirvel_oscilloscope_silent.png");
    bool line = false;
    for (int dy = -2; dy <= 2; ++dy)
        line = line || s->At(kW / 2, kH / 2 + dy).getGreen() > 200;
    EXPECT_TRUE(line) << "the flat trace is drawn";
    for (const int y : {5, kH / 4, 3 * kH / 4, kH - 5})
        EXPECT_EQ(s->At(kW / 2, y).getARGB(), 0xff000000u) << y;
}

}  // namespace
}  // namespace QuirvelOscilloscopeTest
