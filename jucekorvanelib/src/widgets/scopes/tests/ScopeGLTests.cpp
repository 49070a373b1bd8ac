// The stream displays in a real editor window on the X display (Xvfb with
// Mesa): drawn by the view's OpenGL pass, read back from the frame buffer at
// the points that matter and saved as PNG.
#include <gtest/gtest.h>

#include "GLReadBack.h"

#include <cmath>
#include <cstdlib>
#include <mutex>

#include "ScopeTestSupport.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"
#include "jucekorvanelib/widgets/scopes/FeedbackTracer.h"
#include "jucekorvanelib/widgets/scopes/Oscilloscopes.h"
#include "jucekorvanelib/widgets/scopes/StreamFeedbackTracer.h"
#include "testsupport/Artefacts.h"

namespace ScopeGLTest {
namespace {

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;
using namespace juce::gl;
using ScopeTest::FeedbackStream;

// Probe points below are fractions of this size, so a new size moves them too. Rows passed to At
// grow with the drawn value: 0.25 of 120 is row 30, low in the picture.
constexpr int kW = 300, kH = 120;

using GLTest::ReadBack;

class ScopeGLFixture : public ScopeTest::ScopeFixture
{
protected:
    void SetUp() override
    {
        ScopeTest::ScopeFixture::SetUp();
        // A fatal failure here keeps the test body from running, though TearDown still runs; it
        // then resets a view that was never made, which does nothing.
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the window tests need an X display: run them under xvfb-run";
        Korvane::Resources::GetInstance().AddNewResourcesPath(QV_GRAPHICS_RESOURCES);
    }
    void TearDown() override
    {
        // The view goes first, while the base fixture's state is still in place. It was given raw
        // pointers to the builder and the component.
        view.reset();
        ScopeTest::ScopeFixture::TearDown();
    }
    // Shows the widget (owned by the view component from then on).
    void Show(SmartComponent* widget)
    {
        // The component gets its size before the view is built around it, and the widget fills it
        // exactly, so widget coordinates are also window coordinates.
        comp.setSize(kW, kH);
        widget->setBounds(0, 0, kW, kH);
        comp.addAndMakeVisible(widget);
        comp.AddSmartChild(widget);
        widget->AttachToParentRenderContext();
        view = std::make_unique<BaseView>(&builder, &comp, true);
        view->setBounds(0, 0, kW, kH);
        view->addToDesktop(0);
        view->setVisible(true);
        // The component is attached once the view is visible on the desktop. The two update calls
        // then finish the layout, in the same order as after a build from XML.
        comp.AttachToBaseView(view.get());
        widget->UpdateChildrenBounds();
        widget->UpdateAfterChildrenLoading();
    }
    // Two more frames of the widget.
    template <class W>
    bool Frames2(ReadBack<W>& w)
    {
        // False means the frames did not come; callers assert on it before they read a pixel,
        // since there would be no picture to check.
        return GLTest::Window::WaitFramesOf(w, 2);
    }
    // Declaration order matters: members are destroyed from the last to the first, so the view
    // goes before the component and the builder it points to. The streams live in the base fixture
    // and outlast all three.
    UIBuilder builder;
    ViewComp comp{"VIEW"};
    std::unique_ptr<BaseView> view;
};

TEST_F(ScopeGLFixture, TheTracerFillsTheEnvelopeOfAnAudioStreamAndDrawsAValueLine)
{
    // The variable's mere presence skips the test, even when it is empty. The check stands before
    // Show, so no window is opened.
    if (std::getenv("QV_EXPECT_SOFTWARE") != nullptr)
        GTEST_SKIP() << "no OpenGL pass in the software fall-back";
    FeedbackStream& audio = lookup.Add(48000.0f);
    FeedbackStream& value = lookup.Add(48000.0f);
    StreamParam(0, &audio);
    StreamParam(1, &value);
    using Tracer = ReadBack<StreamFeedbackTracer>;
    ParamList list;
    list.names = {"AudioStream0", "ValStream0"};
    list.ids = {0, 1};
    // The names list ties each role to the parameter id at the same position: AudioStream0 reads
    // parameter 0 and ValStream0 parameter 1. The attributes must be read before the widget is
    // shown.
    auto* t = new Tracer("tr", &generator, list.WithParamNames({"AudioStream0", "ValStream0"}), 1, 1, &lookup, 1.0f);
    t->ReadAttributes(nodes.Node("<streamfeedbacktracer AudioStream0-color=\"ff2080ff\" AudioStream0-plain=\"1\" "
                                 "ValStream0-color=\"ffffff00\" ValStream0-line-thickness=\"3\" y-relative-padding=\"0\"/>"),
                      shared);
    Show(t);
    // One second at 48 kHz: the newest half at 0.5, the value at 0.8.
    ScopeFixture::WriteConstant(audio, 9000, 0.5f);
    ScopeFixture::WriteConstant(value, 9000, 0.8f);
    // The rings are read by a direct call instead of waiting for the timer, and the repaint is
    // asked for afterwards, so the frames waited for include the new columns.
    t->ReadStreams();
    t->TriggerOpenGLRepaint();
    ASSERT_TRUE(Frames2(*t)) << "no frames";
    Korvane::TestSupport::SaveArtefactPng(t->Picture(), "widgets/streamfeedbacktracer.png");
    // With 300 columns for 48000 samples a column takes 160, so 9000 samples fill 56 whole
    // columns, 244 to 299. Column 290 is well inside them and column 10 far outside.
    const int x = kW - 10;
    // The envelope at 0.5 reaches up to row 60 of 120, so row 30 lies inside it and the row at
    // 0.65 of the height lies above it, but still below the value line.
    EXPECT_EQ(t->At(x, static_cast<int>(0.25f * kH)).getARGB(), 0xff2080ffu) << "inside the envelope";
    EXPECT_EQ(t->At(x, static_cast<int>(0.65f * kH)).getARGB(), 0xff000000u) << "above it";
    bool line = false;
    // The line is three pixels thick and may land a row off after rounding, so one exact yellow
    // pixel among five rows around row 96 is enough.
    for (int dy = -2; dy <= 2; ++dy)
        line = line || t->At(x, static_cast<int>(0.8f * kH) + dy).getARGB() == 0xffffff00u;
    EXPECT_TRUE(line) << t->At(x, static_cast<int>(0.8f * kH)).toString();
    // The older columns still show the default value: nothing there.
    EXPECT_EQ(t->At(10, static_cast<int>(0.25f * kH)).getARGB(), 0xff000000u);
}

// An envelope follower named the way its description names it: the
// follower's output filled as the audio envelope, the threshold stream as
// the line over it.
TEST_F(ScopeGLFixture, TheEnvelopeFollowerDrawsItsOutputAndItsThresholdStream)
{
    if (std::getenv("QV_EXPECT_SOFTWARE") != nullptr)
        GTEST_SKIP() << "no OpenGL pass in the software fall-back";
    FeedbackStream& out = lookup.Add(48000.0f);
    FeedbackStream& threshold = lookup.Add(48000.0f);
    StreamParam(0, &out);
    StreamParam(1, &threshold);
    using Visualizer = ReadBack<EnvFollowerVisualizer>;
    ParamList list;
    // The names are listed in a different order from the ids, threshold first. WithParamNames
    // matches them to the follower's roles by name, so the output must still become the audio
    // stream.
    list.names = {"threshold", "env-follower-out"};
    list.ids = {1, 0};
    auto* v = new Visualizer("env", &generator, list.WithParamNames(EnvFollowerVisualizer::RoleNames()), &lookup);
    v->ReadAttributes(nodes.Node("<env-follower-visualizer AudioStream0-color=\"ff2080ff\" AudioStream0-plain=\"1\" "
                                 "ValStream0-color=\"ffffff00\" ValStream0-line-thickness=\"3\" "
                                 "y-relative-padding=\"0\" DisplayEnvFollowerThreshold=\"0\"/>"),
                      shared);
    Show(v);
    // Four seconds at 48 kHz: the newest eighth at 0.5, the threshold at 0.8.
    ScopeFixture::WriteConstant(out, 9000, 0.5f);
    ScopeFixture::WriteConstant(threshold, 9000, 0.8f);
    v->ReadStreams();
    v->TriggerOpenGLRepaint();
    ASSERT_TRUE(Frames2(*v)) << "no frames";
    Korvane::TestSupport::SaveArtefactPng(v->Picture(), "widgets/envfollowervisualizer.png");
    // Four seconds over 300 columns make 640 samples a column, so 9000 samples fill 14 columns,
    // 286 to 299. The probe at 297 stays clear of the older, empty part.
    const int x = kW - 3;
    EXPECT_EQ(v->At(x, static_cast<int>(0.25f * kH)).getARGB(), 0xff2080ffu) << "inside the envelope";
    EXPECT_EQ(v->At(x, static_cast<int>(0.65f * kH)).getARGB(), 0xff000000u) << "above it";
    bool line = false;
    for (int dy = -2; dy <= 2; ++dy)
        line = line || v->At(x, static_cast<int>(0.8f * kH) + dy).getARGB() == 0xffffff00u;
    EXPECT_TRUE(line) << v->At(x, static_cast<int>(0.8f * kH)).toString();
}

TEST_F(ScopeGLFixture, TheFeedbackTracerDrawsItsNewestValuesAtTheRight)
{
    if (std::getenv("QV_EXPECT_SOFTWARE") != nullptr)
        GTEST_SKIP() << "no OpenGL pass in the software fall-back";
    P(0).dataSize = 16;
    using Tracer = ReadBack<FeedbackTracer>;
    auto* t = new Tracer("fb", &generator, 0);
    t->ReadAttributes(nodes.Node("<feedbacktracer feedback-color=\"ff00ff40\" bipolar=\"1\" "
                                 "line-thickness-relative-to-width=\"0\" line-thickness=\"3\" glow-size=\"4\" "
                                 "feedback-history-size=\"64\"/>"),
                      shared);
    Show(t);
    std::vector<float> values;
    // The 64 values fill the history of 64 exactly: the older 32 at 0.2 take the left half and the
    // newer 32 at 0.8 the right half.
    for (int i = 0; i < 64; ++i)
        values.push_back(i < 32 ? 0.2f : 0.8f);
    P(0).data.assign(reinterpret_cast<const char*>(values.data()), values.size() * 4);
    t->UpdateViewFromModel(0);
    ASSERT_TRUE(Frames2(*t)) << "no frames";
    Korvane::TestSupport::SaveArtefactPng(t->Picture(), "widgets/feedbacktracer.png");
    // Asks the tracer itself for the row of a value, so the check follows its bipolar scaling. The
    // limit of 150 accepts smoothed edges of a line whose full green is 255.
    const auto green = [&](int x, float v) {
        const int y = static_cast<int>(t->ValueToHeight(v, kH));
        for (int dy = -2; dy <= 2; ++dy)
            if (t->At(x, y + dy).getGreen() > 150)
                return true;
        return false;
    };
    // Columns 225 and 75 are the middles of the two halves, far from the jump between them. The
    // last check shows that the old value's row is dark under the new half.
    EXPECT_TRUE(green(kW * 3 / 4, 0.8f));
    EXPECT_TRUE(green(kW / 4, 0.2f));
    EXPECT_FALSE(green(kW * 3 / 4, 0.2f));
}

TEST_F(ScopeGLFixture, TheOscilloscopesArePaintedForInspection)
{
    if (std::getenv("QV_EXPECT_SOFTWARE") != nullptr)
        GTEST_SKIP() << "no OpenGL pass in the software fall-back";
    FeedbackStream& stream = lookup.Add(48000.0f);
    // Here the frequencies are parameter 0 and the stream is parameter 1, the reverse of the
    // OpenGL oscilloscope below.
    StreamParam(1, &stream);
    P(0).dataSize = 4;
    const float f = 440.0f;
    P(0).data.assign(reinterpret_cast<const char*>(&f), 4);
    using Remanence = ReadBack<RemanenceOscilloscope>;
    ParamList list;
    list.names = {"Frequencies", "Stream"};
    list.ids = {0, 1};
    auto* r = new Remanence("rem", &generator, list, &lookup);
    r->ReadAttributes(nodes.Node("<remanence-oscilloscope line-color=\"ff60ffb0\" nb-remanence=\"4\"/>"), shared);
    Show(r);
    // Six periods are more than the four kept as remanence, and the amplitude grows from 0.3 to
    // 0.8, so the kept traces differ in the picture.
    for (int period = 0; period < 6; ++period) {
        // One period of 440 Hz at 48 kHz is 109.09 samples; 110 give each pass enough for one
        // whole period.
        std::vector<float> wave(110);
        for (std::size_t i = 0; i < wave.size(); ++i)
            wave[i] = (0.3f + 0.1f * static_cast<float>(period)) *
                      std::sin(2.0f * juce::MathConstants<float>::pi * static_cast<float>(i) / 109.09f);
        ScopeFixture::Write(stream, wave);
        // The history moves on only when a new period was taken; otherwise the same trace would be
        // stored twice.
        if (r->ReadStream())
            r->AdvanceHistory();
    }
    r->TriggerOpenGLRepaint();
    ASSERT_TRUE(Frames2(*r)) << "no frames";
    Korvane::TestSupport::SaveArtefactPng(r->Picture(), "widgets/remanence_oscilloscope.png");
    // The newest trace's crest a quarter of the way across, in its colour.
    bool crest = false;
    // The whole column at x = 75 is searched, because the test fixes the trace's colour there and
    // not its height.
    for (int y = 0; y < kH; ++y)
        crest = crest || r->At(kW / 4, y).getGreen() > 200;
    EXPECT_TRUE(crest);
}

TEST_F(ScopeGLFixture, TheOpenGLOscilloscopeDrawsItsPeriodAsAGlowingTrace)
{
    if (std::getenv("QV_EXPECT_SOFTWARE") != nullptr)
        GTEST_SKIP() << "no OpenGL pass in the software fall-back";
    StreamParam(0, nullptr);
    P(1).dataSize = 4;
    // A zero frequency counts as no sounding note, so the period stays at its default of 20 ms,
    // the 882 samples used below.
    P(1).data = std::string(4, '\0');
    using Scope = ReadBack<OpenGLOscilloscope>;
    auto* s = new Scope("osc", &generator, std::vector<int>{0, 1}, &lookup);
    s->SetOpenGLRendered(true);
    s->SetZoom(0.8f);
    Show(s);
    // One period of a sine over 882 samples, shown from its start.
    std::vector<float>& history = s->History();
    history.resize(2000);
    for (std::size_t i = 0; i < history.size(); ++i)
        history[i] = std::sin(2.0f * juce::MathConstants<float>::pi * static_cast<float>(i) / 882.0f);
    // The start index is given as 0, so the trigger search plays no part and the crest's column is
    // known in advance.
    s->BuildDisplay(0.0f);
    s->TriggerOpenGLRepaint();
    ASSERT_TRUE(Frames2(*s)) << "no frames";
    Korvane::TestSupport::SaveArtefactPng(s->Picture(), "widgets/opengl_oscilloscope.png");
    // Half the height is 60, so with zoom 0.8 the crest is expected at row 108 and the trough at
    // row 12.
    const float c = kH / 2.0f;
    // The crest a quarter of the way across: c (1 + 0.8), the trough at three
    // quarters: c (1 - 0.8); the trace is opaque there, the far corner dark.
    const auto traced = [&](int x, float y) {
        for (int dy = -2; dy <= 2; ++dy)
            if (s->At(x, static_cast<int>(y) + dy).getGreen() > 200)
                return true;
        return false;
    };
    EXPECT_TRUE(traced(kW / 4, c * 1.8f));
    EXPECT_TRUE(traced(kW * 3 / 4, c * 0.2f));
    // The trough's row must be dark under the crest, so a picture that is green all over fails. At
    // the right edge the sine is back near the middle, far from row 1, where some glow below 40 is
    // allowed.
    EXPECT_FALSE(traced(kW / 4, c * 0.2f));
    EXPECT_LT(s->At(kW - 2, 1).getGreen(), 40);
}

}  // namespace
}  // namespace ScopeGLTest
