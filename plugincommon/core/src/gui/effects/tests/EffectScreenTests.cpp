// The effect screens made by their creator from small descriptions over the
// builder tests' parameters: the creator's table and count checks, the drag
// gesture's dead zone, axis choice and 750-pixel range with synthesised
// mouse events, the colour slot, the geometry of the delay, reverb, stereo
// and unison screens as tables, and two of them drawn on Mesa and read back.
#include <cmath>

#include "BuilderTestSupport.h"
#include "GLReadBack.h"
#include "plugincommon/core/gui/effects/DelayScreens.h"
#include "plugincommon/core/gui/effects/EffectScreenFactory.h"
#include "plugincommon/core/gui/effects/SpatialScreens.h"
#include "testsupport/Artefacts.h"

namespace EffectScreenTest {
namespace {

using namespace Korvane::PluginCommon;
using Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent;

class EffectFixture : public BuilderTest::BuilderFixture
{
protected:
    // Parameters p0 .. p<n-1>: plain ones at 0, or discrete with `items`.
    void Params(int n)
    {
        for (int i = 0; i < n; ++i)
            builder->AddParam(10 + i, "p" + std::to_string(i), {}, 0.0f);
    }
    // The element with parameters p0 .. p<count-1> in order.
    template <class T = SmartComponent>
    std::unique_ptr<T> Make(const std::string& element, int count, const std::string& attributes = {})
    {
        std::string xml = "<" + element + " title=\"fx\" " + attributes + ">";
        for (int i = 0; i < count; ++i)
            xml += "<multiple_params param=\"p" + std::to_string(i) + "\"/>";
        xml += "</" + element + ">";
        doc = std::make_unique<Korvane::XmlDocument>(xml, false, element);
        std::unique_ptr<SmartComponent> made(CreateEffectScreen(element, doc->mRoot, "fx", builder->GetShared()));
        auto* typed = dynamic_cast<T*>(made.get());
        if (typed == nullptr)
            return nullptr;
        (void)made.release();
        return std::unique_ptr<T>(typed);
    }
    void Set(IFXScreen& s, int index, float value)
    {
        builder->params[10 + index].value = value;
        s.UpdateViewFromModel(10 + index);
    }
    std::unique_ptr<Korvane::XmlDocument> doc;
};

TEST_F(EffectFixture, TheCreatorMakesItsScreensAndChecksTheirCounts)
{
    Params(11);
    EXPECT_NE(Make<DelayScreen>("delayscreen", 11), nullptr);
    EXPECT_NE(Make<PitchShiftDelayScreen>("pitchshiftdelayscreen", 9), nullptr);
    EXPECT_NE(Make<ReverbScreen>("reverbscreen", 4), nullptr);
    EXPECT_NE(Make<StereoPanScreen>("stereopanscreen", 2), nullptr);
    EXPECT_NE(Make<UnisonScreen>("unison-screen", 5), nullptr);
    EXPECT_EQ(Make("nosuchscreen", 1), nullptr) << "unknown names are left to other creators";
    const std::string reverb = "[ReverbScreen] reverbscreen should declare 4 parameter (no more no less).";
    for (int n : {3, 5})
        EXPECT_NE(WidgetTest::ErrorOf([&] { (void)Make("reverbscreen", n); }).find(reverb), std::string::npos) << n;
    EXPECT_NE(WidgetTest::ErrorOf([&] { (void)Make("unison-screen", 4); })
                  .find("UnisonScreen now needs 5 params : Voice View, VoicesControl, DetuneView,  DetuneControl, "
                        "BlendView (in this order)"),
              std::string::npos);
}

TEST_F(EffectFixture, ADragEditsOneAxisAfterTheDeadZone)
{
    Params(4);
    auto s = Make<ReverbScreen>("reverbscreen", 4);  // horizontal: Size (p0), vertical: DecayControl (p2)
    s->setBounds(0, 0, 400, 200);
    auto at = [&](int x, int y) { return WidgetTest::MouseAt(*s, x, y); };
    s->mouseDown(at(100, 100));
    // Within 15 pixels nothing moves; the first step past it only anchors.
    s->mouseDrag(at(115, 85));
    EXPECT_TRUE(builder->params[10].guiWrites.empty());
    s->mouseDrag(at(116, 100));
    EXPECT_EQ(builder->params[10].value, 0.0f);
    EXPECT_TRUE(s->IsDraggingHorizontally());
    s->mouseDrag(at(191, 100));  // 75 pixels: a tenth of the range
    EXPECT_NEAR(builder->params[10].value, 0.1f, 1e-4f);
    // An exact diagonal keeps the axis.
    s->mouseDrag(at(201, 90));
    EXPECT_TRUE(s->IsDraggingHorizontally());
    EXPECT_TRUE(builder->params[12].guiWrites.empty());
    // Vertical only once |dy| passes |dx| by more than one.
    s->mouseDrag(at(202, 87));
    EXPECT_TRUE(s->IsDraggingVertically());
    EXPECT_NEAR(builder->params[12].value, 3.0f / 750.0f, 1e-5f);
    // 750 pixels cover the range, and the value stays in 0..1.
    s->mouseDrag(at(202, -900));
    EXPECT_FLOAT_EQ(builder->params[12].value, 1.0f);
    s->mouseUp(at(202, -900));
    EXPECT_FALSE(s->IsDraggingHorizontally());
    EXPECT_FALSE(s->IsDraggingVertically());
}

TEST_F(EffectFixture, TheAlphaColourSlotKeepsTheColourOnAnUnreadableText)
{
    Params(2);
    auto s = Make<StereoPanScreen>("stereopanscreen", 2);
    s->GetForeground().SetColour(juce::Colour(0xff00ff00u));
    EXPECT_EQ(s->GetLineColour().getARGB(), 0xff00ff00u);
    s->SetAlphaColour("ff2080c0");
    EXPECT_EQ(s->GetLineColour().getARGB(), 0xff2080c0u);
    BuilderTest::LogCapture log;
    s->SetAlphaColour("teal");
    EXPECT_EQ(s->GetAlphaColour(), 0xff2080c0u);
    EXPECT_TRUE(log.Contains("SetAlphaColor expects a hexadecimal colour")) << "logged, not thrown";
    // Exactly the unset value: lines take the foreground colour again.
    s->SetAlphaColour("00ffffff");
    EXPECT_EQ(s->GetLineColour().getARGB(), 0xff00ff00u);
}

TEST_F(EffectFixture, DelayTapsFollowTimePingPongAndWidth)
{
    Params(11);
    builder->params[13].items = std::vector<std::string>(11, "x");  // TimeSyncControl: 11 values
    auto s = Make<DelayScreen>("delayscreen", 11);
    EXPECT_FLOAT_EQ(s->GetSyncCount(), 12.0f);
    s->setBounds(0, 0, 400, 200);
    struct Case
    {
        float time;
        float echoes;
    };
    for (const Case& c : {Case{1.0f, 2.0f}, Case{0.0f, 12.0f}, Case{0.5f, 7.0f}}) {
        Set(*s, DelayScreen::kTimeView, c.time);
        EXPECT_FLOAT_EQ(s->EchoCount(), c.echoes) << c.time;
    }
    // Synced, the view time moves the sync position.
    Set(*s, DelayScreen::kSync, 1.0f);
    Set(*s, DelayScreen::kTimeView, 0.5f);
    EXPECT_FLOAT_EQ(s->EchoCount(), 7.0f);
    Set(*s, DelayScreen::kTimeView, 1.0f);
    EXPECT_FLOAT_EQ(s->EchoCount(), 2.0f);
    Set(*s, DelayScreen::kSync, 0.0f);
    Set(*s, DelayScreen::kTimeView, 0.0f);

    // Ping-pong with width 0: both channels alike; width 1: every other
    // bar gone, alternating.
    Set(*s, DelayScreen::kPingpong, 1.0f);
    Set(*s, DelayScreen::kFeedbackView, 0.5f);
    s->RebuildIfDirty();
    ASSERT_EQ(s->GetLeftTaps().size(), 12u);
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_EQ(s->GetLeftTaps()[i], s->GetRightTaps()[i]) << i;
    Set(*s, DelayScreen::kStereoWidth, 1.0f);
    s->RebuildIfDirty();
    for (std::size_t i = 0; i < 12; ++i) {
        const bool even = i % 2 == 0;
        EXPECT_EQ(s->GetLeftTaps()[i].second == 0.0f, even) << i;
        EXPECT_EQ(s->GetRightTaps()[i].second == 0.0f, !even) << i;
    }
    // The taps shrink along the width; the last one ends at the edge.
    EXPECT_GT(s->GetRightTaps()[0].second, s->GetRightTaps()[10].second);
    EXPECT_NEAR(s->GetLeftTaps().back().first + s->GetBarWidth(), 400.0f, 0.01f);
    // A low-pass change does not rebuild the taps.
    Set(*s, DelayScreen::kLPFreq, 0.7f);
    EXPECT_FALSE(s->IsGeometryDirty());
}

TEST_F(EffectFixture, WithoutADiscreteSyncControlTheDelayCountsTen)
{
    Params(11);
    // The synced time control unbound: the defaults.
    auto s = Make<DelayScreen>("delayscreen", 3);
    EXPECT_FLOAT_EQ(s->GetSyncCount(), 10.0f);
    auto p = Make<PitchShiftDelayScreen>("pitchshiftdelayscreen", 3);
    EXPECT_FLOAT_EQ(p->GetSyncCount(), 2.0f);
    EXPECT_FLOAT_EQ(PitchShiftDelayScreen::SpacingFactor(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(PitchShiftDelayScreen::SpacingFactor(0.0f), 1.0f / 11.0f);
    EXPECT_FLOAT_EQ(PitchShiftDelayScreen::SpacingFactor(1.0f), 1.0f / 11.0f);
}

TEST_F(EffectFixture, TheReverbCurveEndsAtThirtyPercentWithoutDecay)
{
    Params(4);
    auto s = Make<ReverbScreen>("reverbscreen", 4);
    s->setBounds(0, 0, 400, 200);
    s->RebuildIfDirty();
    const auto& curve = s->GetCurve();
    const float dw = s->GetDrawableWidth(), px = s->GetPaddingX(), py = s->GetPaddingY();
    EXPECT_EQ(static_cast<int>(curve.size()), static_cast<int>(dw) + 2);
    // It starts at the top and lies on the bottom edge past 30 % of the width.
    EXPECT_NEAR(curve[1].y, py + s->GetDrawableHeight(), 1e-3f);
    for (const auto& p : curve) {
        if (p.x - px - 1.0f > 0.3f * dw + 1.0f) {
            EXPECT_FLOAT_EQ(p.y, py) << p.x;
        }
    }
    EXPECT_GT(curve[static_cast<std::size_t>(0.2f * dw)].y, py);
    // The mask closes the area under the curve.
    EXPECT_EQ(s->GetMaskPolygon().size(), 2 * curve.size() + 4);
}

TEST_F(EffectFixture, TheStereoArcGoesFromAThinSliverToAHalfCircle)
{
    Params(2);
    auto s = Make<StereoPanScreen>("stereopanscreen", 2);
    s->setBounds(0, 0, 400, 200);
    builder->params[10].value = 1.0f;
    s->UpdateViewFromModel(10);
    s->RebuildIfDirty();
    EXPECT_NEAR(s->GetHalfAngle(), 3.14159265f / 2.0f, 1e-5f);
    const auto& arc = s->GetArc();
    // From the right edge of the drawable area to its left edge.
    EXPECT_NEAR(arc.front().x, s->GetPaddingX() + s->GetDrawableWidth(), 0.05f);
    EXPECT_NEAR(arc.back().x, s->GetPaddingX(), 0.05f);
    EXPECT_NEAR(arc.front().y, s->GetPaddingY(), 0.05f);
    builder->params[10].value = 0.0f;
    s->UpdateViewFromModel(10);
    s->RebuildIfDirty();
    EXPECT_NEAR(s->GetHalfAngle(), 3.14159265f / 200.0f, 1e-6f);
    EXPECT_GE(s->GetArc().size(), 2u);
}

TEST_F(EffectFixture, UnisonBarsAreOddWithTheTallestInTheMiddle)
{
    Params(5);
    builder->params[10].items = {"1", "2", "3", "4", "5", "6", "7", "8"};
    auto s = Make<UnisonScreen>("unison-screen", 5);
    s->setBounds(0, 0, 400, 200);
    struct Case
    {
        float voicesValue;
        std::size_t bars;
    };
    for (const Case& c : {Case{0.0f, 3u}, Case{3.0f / 7.0f, 9u}, Case{1.0f, 17u}}) {
        Set(*s, UnisonScreen::kVoicesView, c.voicesValue);
        s->RebuildIfDirty();
        const auto& bars = s->GetBars();
        ASSERT_EQ(bars.size(), c.bars);
        const std::size_t mid = bars.size() / 2;
        for (std::size_t i = 0; i < bars.size(); ++i) {
            EXPECT_LE(bars[i].second, bars[mid].second) << i;
            EXPECT_FLOAT_EQ(bars[i].second, bars[bars.size() - 1 - i].second) << i;
        }
    }
    // Blend 1: all equally tall. Detune 0 still spreads over 15 % of the width.
    Set(*s, UnisonScreen::kBlendView, 1.0f);
    s->RebuildIfDirty();
    for (const auto& b : s->GetBars())
        EXPECT_FLOAT_EQ(b.second, s->GetBars()[0].second);
    const float d = 400.0f - 2.0f * s->GetPaddingX();
    EXPECT_NEAR(s->GetBars().back().first - s->GetBars().front().first, 0.15f * d, 1e-3f);
}

// ------------------------------------------------------------ drawn on Mesa

class EffectGLTest : public EffectFixture
{
protected:
    void SetUp() override
    {
        EffectFixture::SetUp();
        if (const std::string why = GLTest::SkipReason(); !why.empty())
            GTEST_SKIP() << why;
    }
};

TEST_F(EffectGLTest, TheReverbShadesTheAreaUnderItsCurve)
{
    Params(11);
    GLTest::Window window(400, 200);
    using Reverb = GLTest::ReadBack<ReverbScreen>;
    ParamList list;
    for (int i = 0; i < 4; ++i)
        list.ids.push_back(10 + i);
    auto* reverb = new Reverb("rv", builder.get(), list);
    // The gentlest, longest curve and the strongest shade.
    for (int id : {10, 11, 13}) {
        builder->params[id].value = 1.0f;
        reverb->UpdateViewFromModel(id);
    }
    reverb->GetForeground().SetColour(juce::Colour(0xffff4040u));
    reverb->GetBackground().SetColour(juce::Colour(0xff404040u));
    window.Add(reverb, {0, 0, 400, 200});
    reverb->UpdateChildrenBounds();
    window.Open();
    ASSERT_TRUE(GLTest::Window::WaitFrames(reverb->renders, 2));
    Korvane::TestSupport::SaveArtefactPng(reverb->Picture(), "widgets/fx-reverb.png");
    // The curve starts at the top left; the area under it is shaded red,
    // fading to nothing at the bottom, and above it stays black.
    const int px = static_cast<int>(reverb->GetPaddingX()), py = static_cast<int>(reverb->GetPaddingY());
    const juce::Colour low = reverb->At(px + 20, py + 10), high = reverb->At(px + 20, py + 110);
    EXPECT_GT(high.getRed(), 50) << high.toString();
    EXPECT_LT(low.getRed(), high.getRed());
    EXPECT_EQ(reverb->At(390, 190).getRed(), 0) << reverb->At(390, 190).toString();
    EXPECT_EQ(reverb->At(px + 300, py + 110).getRed(), 0);
}

}  // namespace
}  // namespace EffectScreenTest
