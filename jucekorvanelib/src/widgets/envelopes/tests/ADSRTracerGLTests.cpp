// The ADSR editor's OpenGL tracer in a real window on the X display (Xvfb
// with Mesa): its pixels read back from the frame, rebuilt only when the
// envelope changed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "EnvelopeWidgetTestSupport.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "jucekorvanelib/widgets/envelopes/ADSREnvelope.h"

namespace EnvelopeWidgetTest {
namespace {

using Korvane::JuceKorvaneLib::DeclarativeUI::BaseView;
using Korvane::JuceKorvaneLib::DeclarativeUI::UIBuilder;
using Korvane::JuceKorvaneLib::DeclarativeUI::ViewComp;
using WidgetTest::PumpUntil;

class ADSRTracerTest : public EnvelopeFixture
{
protected:
    static constexpr int kW = 200, kH = 100;
    void SetUp() override
    {
        EnvelopeFixture::SetUp();
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the window tests need an X display: run them under xvfb-run";
        Korvane::Resources::GetInstance().AddNewResourcesPath(QV_GRAPHICS_RESOURCES);
        comp.setSize(kW + 40, kH + 20);
        for (int i = 0; i < 4; ++i)
            P(i).value = 0.5f;
        env = ADSREnvelope::Create(Node("<adsrenvelope title=\"adsr\" point-size=\"20\" feedback-type=\"vertical-bar\">" +
                                        ParamChildren(0, 4, {"attack", "decay", "sustain", "release"}) +
                                        "</adsrenvelope>"),
                                   "adsr", shared);
        env->GetForeground().SetColour(juce::Colour(0xffff0000u));
        env->GetBackground().SetColour(juce::Colour(0xff000000u));
        env->setBounds(20, 10, kW, kH);
        comp.addAndMakeVisible(env);
        comp.AddSmartChild(env);
        env->AttachToParentRenderContext();
        env->UpdateAfterChildrenLoading();
    }
    std::unique_ptr<BaseView> Open()
    {
        auto view = std::make_unique<BaseView>(&builder, &comp, true);
        view->setBounds(0, 0, kW + 40, kH + 20);
        view->addToDesktop(0);
        view->setVisible(true);
        comp.AttachToBaseView(view.get());
        return view;
    }
    // The editor's part of a snapshot of the whole view.
    juce::Image Snapshot() { return comp.TakeSnapshot().getClippedImage(env->getBounds()); }
    // The tracer point halfway along the attack, in image coordinates.
    juce::Point<int> OnAttack() const
    {
        const auto a = env->GetPointAt(1)->GetCentre(), b = env->GetPointAt(2)->GetCentre();
        return {(a.x + b.x) / 2 + 2, (a.y + b.y) / 2};  // + half the 4-pixel line: the tracer's offset
    }

    UIBuilder builder;
    ViewComp comp{"VIEW"};
    ADSREnvelope* env = nullptr;
};

TEST_F(ADSRTracerTest, TheTracerDrawsTheCurveOverItsFillAndIsRebuiltOnlyWhenTheEnvelopeChanges)
{
    EXPECT_TRUE(env->IsOpenGLRendered());
    auto view = Open();
    ASSERT_TRUE(PumpUntil([&] { return comp.HasRenderedFrame(); })) << "no frames";
    ASSERT_TRUE(PumpUntil([&] { return env->GetTracerRebuildCount() >= 1; })) << "the tracer was never built";
    // The tracer holds the curve through every point, one pair per point
    // of the polyline.
    EXPECT_EQ(env->GetTracerPointCount(), static_cast<int>(env->BuildCurvePoints().size()));

    juce::Image image = Snapshot();
    ASSERT_TRUE(image.isValid());
    Korvane::TestSupport::SaveArtefactPng(image, "widgets/adsr_tracer_gl.png");
    const juce::Point<int> on = OnAttack();
    const juce::Colour line = image.getPixelAt(on.x, on.y);
    EXPECT_GT(line.getRed(), 200) << on.toString();
    EXPECT_LT(line.getGreen(), 60);
    // Well above the curve: the background; under it, the faint fill.
    const juce::Colour above = image.getPixelAt(on.x, 1);
    EXPECT_LT(above.getRed(), 30);
    EXPECT_EQ(above.getAlpha(), 255);
    const juce::Colour fill = image.getPixelAt(on.x, kH - 8);
    EXPECT_GT(fill.getRed(), 15);
    EXPECT_LT(fill.getRed(), 140);

    // At rest, frames draw from the points already built.
    const uint64_t rebuilt = env->GetTracerRebuildCount();
    for (int i = 0; i < 5; ++i)
    {
        const uint64_t frames = comp.GetRenderedFrameCount();
        env->TriggerOpenGLRepaint();
        ASSERT_TRUE(PumpUntil([&] { return comp.GetRenderedFrameCount() > frames; }));
    }
    EXPECT_EQ(env->GetTracerRebuildCount(), rebuilt);

    // A parameter change marks it dirty once; the next frame rebuilds it.
    Set(*env, 0, 1.0f);
    ASSERT_TRUE(PumpUntil([&] { return env->GetTracerRebuildCount() > rebuilt; }));
    EXPECT_FALSE(env->IsTracerDirty());
    image = Snapshot();
    const juce::Point<int> moved = OnAttack();
    EXPECT_NE(moved, on);
    EXPECT_GT(image.getPixelAt(moved.x, moved.y).getRed(), 200) << moved.toString();
    view.reset();
}

}  // namespace
}  // namespace EnvelopeWidgetTest
