// The effect screens made by their creator from small descriptions over the
// builder tests' parameters: the creator's table and count checks, the drag
// gesture's dead zone, axis choice and 750-pixel range with synthesised
// mouse events, the colour slot, the geometry of the delay, reverb, stereo
// and unison screens as tables, and two of them drawn on Mesa and read back.
#include <cmath>
#include <set>

#include "BuilderTestSupport.h"
#include "GLReadBack.h"
#include "basictools/math/mapping/MappingTools.h"
#include "plugincommon/core/gui/effects/CurveScreens.h"
#include "plugincommon/core/gui/effects/DelayScreens.h"
#include "plugincommon/core/gui/effects/EffectScreenFactory.h"
#include "plugincommon/core/gui/effects/ModulationScreens.h"
#include "plugincommon/core/gui/effects/MultiBandCompScreen.h"
#include "plugincommon/core/gui/effects/SignalScreens.h"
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
    EXPECT_NE(Make<FlangerScreen>("flangerscreen", 4), nullptr);
    EXPECT_NE(Make<Marel6ChorusScreen>("marel6chorusscreen", 7), nullptr);
    EXPECT_NE(Make<MultiDistScreen>("multidistscreen", 3), nullptr);
    EXPECT_NE(Make<CompressorScreen>("compressorscreen", 5), nullptr);
    EXPECT_NE(Make<DriveScreen>("drivescreen", 2), nullptr);
    EXPECT_NE(Make<WaveFolderScreen>("wavefolderscreen", 3), nullptr);
    EXPECT_NE(Make<BitCrusherScreen>("bitcrusherscreen", 4), nullptr);
    EXPECT_NE(Make<CorroderScreen>("corroderscreen", 4), nullptr);
    EXPECT_NE(WidgetTest::ErrorOf([&] { (void)Make("compressorscreen", 3); })
                  .find("CompressorScreen fx needs its RatioControl parameter (the fourth)"),
              std::string::npos);
    EXPECT_EQ(Make("nosuchscreen", 1), nullptr) << "unknown names are left to other creators";
    // names are compared exactly, hyphen and case included
    for (const char* near : {"unisonscreen", "DelayScreen", "Reverbscreen"})
        EXPECT_EQ(Make(near, 5), nullptr) << near;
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
    // Read as every colour slot reads a text: a "0x" and leading blanks are
    // taken, the reading stops at the first other character.
    s->SetAlphaColour(" 0x80ff0000");
    EXPECT_EQ(s->GetAlphaColour(), 0x80ff0000u);
    s->SetAlphaColour("ff2080c0;");
    EXPECT_EQ(s->GetAlphaColour(), 0xff2080c0u);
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
    // A value between two counts reads as the count whose range holds it (8
    // values: 0.1 lies in the first eighth, 0.2 in the second).
    for (const Case& c : {Case{0.0f, 3u}, Case{3.0f / 7.0f, 9u}, Case{1.0f, 17u}, Case{0.1f, 3u}, Case{0.2f, 5u}}) {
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

TEST_F(EffectFixture, TheFlangerMovesItsSecondCopyWithTheDelay)
{
    Params(4);
    auto s = Make<FlangerScreen>("flangerscreen", 4, "line-thickness=\"5\"");
    EXPECT_FLOAT_EQ(s->GetLineThickness(), 5.0f);
    s->setBounds(0, 0, 400, 100);
    const float lo = s->GetMinimumOffset(), hi = s->GetMaximumOffset();
    EXPECT_FLOAT_EQ(lo, 20.0f);
    EXPECT_FLOAT_EQ(hi, 120.0f);
    Set(*s, FlangerScreen::kDelayView, 1.0f);
    EXPECT_FLOAT_EQ(s->FirstOffset(), 0.0f);
    EXPECT_FLOAT_EQ(s->SecondOffset(), hi);
    Set(*s, FlangerScreen::kDelayView, 0.0f);
    EXPECT_FLOAT_EQ(s->FirstOffset(), (hi - lo) / 2.0f);
    EXPECT_FLOAT_EQ(s->SecondOffset(), (hi - lo) / 2.0f + lo);
    // The wave spans one period over the width less the largest offset, and
    // is not rebuilt by a parameter change.
    s->RebuildIfDirty();
    const std::size_t points = s->GetWave().size();
    EXPECT_EQ(points, 281u);
    EXPECT_NEAR(s->GetWave()[70].y, s->GetPaddingY() + s->GetDrawableHeight(), 0.1f);
    const auto wave = s->GetWave();
    Set(*s, FlangerScreen::kFeedbackView, 0.5f);
    s->RebuildIfDirty();
    EXPECT_EQ(s->GetWave(), wave);
}

TEST_F(EffectFixture, TheChorusFanFollowsDepthRateAndSync)
{
    Params(7);
    builder->params[14].items = {"Off", "On"};  // Sync
    auto s = Make<Marel6ChorusScreen>("marel6chorusscreen", 7, "depth-color=\"80ffffff\"");
    s->setBounds(0, 0, 400, 100);
    // Depth 0 stacks the copies on the second one; rate 0 gives them 0.2 of the alpha.
    auto copies = s->Copies();
    ASSERT_EQ(copies.size(), 10u);
    for (const auto& c : copies) {
        EXPECT_FLOAT_EQ(c.offset, s->GetMaximumOffset());
        EXPECT_EQ(c.alpha, RoundHalfEven(0.2f * 128.0f));
    }
    Set(*s, Marel6ChorusScreen::kDepthView, 1.0f);
    Set(*s, Marel6ChorusScreen::kRateHzView, 1.0f);
    copies = s->Copies();
    // Spread both ways; the outer ones are the most opaque.
    EXPECT_LT(copies[4].offset, copies[0].offset);
    EXPECT_GT(copies[9].offset, copies[5].offset);
    EXPECT_EQ(copies[4].alpha, 128);
    // Switching sync reads the synced rate at once.
    builder->params[11].value = 0.25f;
    Set(*s, Marel6ChorusScreen::kSync, 1.0f);
    EXPECT_TRUE(s->IsSynced());
    EXPECT_FLOAT_EQ(s->GetRate(), 0.25f);
    // With three sync values, 0.3 lies in the first third: not synced; 0.34
    // in the second.
    builder->params[14].items = {"Off", "Beat", "Bar"};
    Set(*s, Marel6ChorusScreen::kSync, 0.3f);
    EXPECT_FALSE(s->IsSynced());
    Set(*s, Marel6ChorusScreen::kSync, 0.34f);
    EXPECT_TRUE(s->IsSynced());
}

TEST(DistortionCurve, TheTypesMapTheirInputs)
{
    struct Case
    {
        int64_t type;
        float x, y;
    };
    const Case cases[] = {
        {1, 0.2f, 0.4f},       {1, 0.9f, 1.0f},       {1, -0.9f, -1.0f},  {2, 0.3f, 0.6f},
        {2, 0.6f, 1.0f},       {3, 1.5f, 1.0f},       {3, -1.5f, -1.0f},  {5, -0.75f, -1.0f},
        {5, 0.75f, 1.0f},      {5, -0.0625f, -0.25f}, {8, 1.0f, 1.0f},    {13, 0.9f, -1.0f},
        {13, -0.9f, 1.0f},     {14, 0.25f, 1.0f},     {14, 0.0f, 0.0f},   {16, 0.0f, 0.0f},
        {17, 3.0f, 1.0f},      {99, -0.5f, -0.5f},    {12, 0.1f, 0.2f},   {11, 0.15f, 0.25f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(MultiDistScreen::ApplyCurve(c.type, c.x), c.y, 1e-4f) << c.type << " at " << c.x;
    // The odd curves are odd.
    for (int64_t type : {0, 1, 3, 6, 9, 10, 16})
        EXPECT_NEAR(MultiDistScreen::ApplyCurve(type, -0.3f), -MultiDistScreen::ApplyCurve(type, 0.3f), 1e-5f)
            << type;
    EXPECT_EQ(MultiDistScreen::TypeNames().size(), 17u);
}

TEST_F(EffectFixture, TheDistortionCurveIsNormalisedAndItsModeSlotOnlyWithoutATypeParameter)
{
    Params(3);
    auto s = Make<MultiDistScreen>("multidistscreen", 2);
    s->setBounds(0, 0, 400, 200);
    EXPECT_NEAR(s->GetGain(), 1.0f, 1e-6f);
    s->UpdateAfterChildrenLoading();  // drive 0: gain 10^-0.6025
    EXPECT_NEAR(s->GetGain(), std::pow(10.0f, -0.6025f), 1e-6f) << "the first picture shows a drive of 0";
    Set(*s, MultiDistScreen::kView, 0.5f);
    EXPECT_NEAR(s->GetGain(), std::pow(10.0f, 0.6f - 0.6025f), 1e-5f);
    Set(*s, MultiDistScreen::kView, 0.0f);
    EXPECT_NEAR(s->GetGain(), std::pow(10.0f, -0.6025f), 1e-6f);
    s->RebuildIfDirty();
    // Stretched to the full height whatever the drive.
    float top = 0;
    for (const auto& p : s->GetCurve())
        top = std::max(top, p.y);
    EXPECT_NEAR(top, s->GetPaddingY() + s->GetDrawableHeight(), 1e-3f);
    // "SetMode": a known name selects its type, another changes nothing.
    EXPECT_TRUE(s->RegisterSlotImpl("SetMode"));
    s->SetMode("eTape");
    EXPECT_EQ(s->GetType(), 3);
    s->SetMode("eNoSuchCurve");
    EXPECT_EQ(s->GetType(), 3);
    auto typed = Make<MultiDistScreen>("multidistscreen", 3);
    EXPECT_FALSE(typed->RegisterSlotImpl("SetMode")) << "a bound type parameter drives the curve";
    // The type parameter's value index: with 6 types, 0.1 lies in the first
    // sixth, 0.5 in the fourth and 1 is the last.
    builder->params[12].items = {"a", "b", "c", "d", "e", "f"};
    for (const auto& [value, type] : {std::pair{0.1f, 0}, std::pair{0.5f, 3}, std::pair{1.0f, 5}}) {
        Set(*typed, MultiDistScreen::kDistoType, value);
        EXPECT_EQ(typed->GetType(), type) << value;
    }
}

TEST(CompressorCurve, TheKneeRatioAndMakeUp)
{
    struct Case
    {
        float s, threshold, ratio, level;
    };
    const Case cases[] = {
        {0.8f, 0.5f, 1.0f, 0.8f}, {0.8f, 0.5f, 3.0f, 0.6f}, {0.3f, 0.5f, 3.0f, 0.3f},
        {1.0f, 1.0f, 8.0f, 1.0f}, {1.0f, 0.0f, 4.0f, 0.25f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CompressorScreen::Level(c.s, c.threshold, c.ratio), c.level, 1e-6f) << c.s;
    EXPECT_FLOAT_EQ(CompressorScreen::MakeUpOffset(0.3f, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(CompressorScreen::MakeUpOffset(1.0f, 4.0f), 0.0f);
    EXPECT_FLOAT_EQ(CompressorScreen::MakeUpOffset(0.0f, 4.0f), 0.375f);
    // The control's range scales the value, even for a mapping that gives
    // plain values itself; an inverted one runs backwards.
    Korvane::MappingTools::MappingHolder linear(1.0f, 20.0f, 1, 0.0f);
    EXPECT_FLOAT_EQ(CompressorScreen::RatioOf(0.5f, linear), 10.5f);
    linear.normalized = true;
    EXPECT_FLOAT_EQ(CompressorScreen::RatioOf(0.5f, linear), 10.5f);
    linear.inverted = true;
    EXPECT_FLOAT_EQ(CompressorScreen::RatioOf(0.0f, linear), 20.0f);
}

TEST_F(EffectFixture, TheCompressorDrawsTheDiagonalAtRatioOneAndMakeUpAtHalfIsOff)
{
    Params(5);
    auto s = Make<CompressorScreen>("compressorscreen", 5);
    s->setBounds(0, 0, 400, 200);
    EXPECT_FLOAT_EQ(s->GetPaddingX(), 0.13f * 400.0f);
    s->RebuildIfDirty();
    const float py = s->GetPaddingY(), dh = s->GetDrawableHeight(), dw = s->GetDrawableWidth();
    EXPECT_NEAR(s->GetCurve().front().y, py, 1e-4f);
    EXPECT_NEAR(s->GetCurve().back().y, dh * std::floor(dw) / dw + py, 0.05f);
    EXPECT_FLOAT_EQ(s->GetCurve().back().x, std::floor(dw)) << "the curve ends at the drawable width";
    Set(*s, CompressorScreen::kMakeUp, 0.5f);
    EXPECT_FALSE(s->IsMakeUpOn());
    Set(*s, CompressorScreen::kMakeUp, 0.51f);
    EXPECT_TRUE(s->IsMakeUpOn());
}

TEST_F(EffectFixture, TheDriveClipsItsSineAndTheBitCrusherQuantisesIt)
{
    Params(4);
    auto drive = Make<DriveScreen>("drivescreen", 2);
    drive->setBounds(0, 0, 400, 200);
    drive->RebuildIfDirty();
    const float py = drive->GetPaddingY(), dh = drive->GetDrawableHeight();
    auto top = [&](const std::vector<juce::Point<float>>& curve) {
        int at = 0;
        for (const auto& p : curve)
            at += std::abs(p.y - (py + dh)) < 0.01f ? 1 : 0;
        return at;
    };
    // A plain sine touches the top once; a full drive holds it there for a third of the period.
    EXPECT_LE(top(drive->GetCurve()), 2);
    Set(*drive, DriveScreen::kView, 1.0f);
    drive->RebuildIfDirty();
    EXPECT_GT(top(drive->GetCurve()), static_cast<int>(drive->GetCurve().size()) / 4);

    // The built-in mappings: value 0 gives 16 levels, 1 gives 1.5; the
    // down-sampling 1 to 80 pixels per step.
    auto crusher = Make<BitCrusherScreen>("bitcrusherscreen", 4, "default-bitdepth-mapping=\"1\"");
    crusher->setBounds(0, 0, 400, 200);
    Set(*crusher, BitCrusherScreen::kBitDepthView, 0.0f);
    EXPECT_FLOAT_EQ(crusher->GetBitDepth(), 16.0f);
    Set(*crusher, BitCrusherScreen::kBitDepthView, 1.0f);
    EXPECT_FLOAT_EQ(crusher->GetBitDepth(), 1.5f);
    Set(*crusher, BitCrusherScreen::kDownSampleView, 1.0f);
    EXPECT_FLOAT_EQ(crusher->GetDownSampling(), 80.0f);
    crusher->RebuildIfDirty();
    // Held steps: few distinct levels.
    std::set<int> levels;
    for (const auto& p : crusher->GetCurve())
        levels.insert(static_cast<int>(std::lround(p.y)));
    EXPECT_LE(levels.size(), 4u);
}

TEST(WaveFolder, TheTablesAndTheirLookup)
{
    const auto& sine = WaveFolderScreen::Table(0);
    const auto& triangle = WaveFolderScreen::Table(1);
    const auto& folded = WaveFolderScreen::Table(2);
    EXPECT_NEAR(sine[512], 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(triangle[512], 1.0f);
    EXPECT_FLOAT_EQ(triangle[1536], -1.0f);
    EXPECT_FLOAT_EQ(triangle[1024], 0.0f);
    struct Point
    {
        int k;
        float v;
    };
    for (const Point& p : {Point{32, 0.2745f}, Point{185, 0.9919f}, Point{256, 0.8591f}, Point{448, 0.3145f},
                           Point{512, 0.405f}})
        EXPECT_NEAR(folded[static_cast<std::size_t>(p.k)], p.v, 1e-4f) << p.k;
    for (int k = 1; k < 1024; ++k)
        EXPECT_FLOAT_EQ(folded[static_cast<std::size_t>(2048 - k)], -folded[static_cast<std::size_t>(k)]) << k;
    for (float v : folded)
        EXPECT_LE(std::abs(v), 1.0f);
    // The lookup wraps and interpolates; the last entry is read alone.
    EXPECT_NEAR(WaveFolderScreen::Lookup(triangle, 2048.0f + 256.0f), 0.5f, 1e-6f);
    EXPECT_NEAR(WaveFolderScreen::Lookup(triangle, 0.5f), triangle[1] / 2.0f, 1e-6f);
    EXPECT_FLOAT_EQ(WaveFolderScreen::Lookup(triangle, 2047.5f), triangle[2047]);
}

// The corroder's frequency and bandwidth are the plain values of their view
// parameters: the mapped value, or the step of a stepped parameter.
TEST_F(EffectFixture, TheCorroderReadsThePlainValuesOfItsViews)
{
    Params(4);
    builder->params[10].items = {"100", "200", "400", "800", "1600"};
    auto s = Make<CorroderScreen>("corroderscreen", 4);
    ASSERT_NE(s, nullptr);
    Set(*s, CorroderScreen::kFrequencyView, 0.5f);
    EXPECT_EQ(s->GetFrequency(), 2.0f) << "the step of a stepped parameter";
    Set(*s, CorroderScreen::kBandWidthView, 0.25f);
    EXPECT_EQ(s->GetBandwidth(), 0.25f) << "a continuous parameter without mapping";
}

TEST(Corroder, ThePeakSitsAtTheCentreFrequency)
{
    for (float bw : {0.1f, 1.0f, 4.0f})
        EXPECT_NEAR(CorroderScreen::Response(1000.0f, 1000.0f, bw), -std::log10(bw) / 3.0f + 0.5f, 1e-5f) << bw;
    EXPECT_LT(CorroderScreen::Response(100.0f, 1000.0f, 1.0f), CorroderScreen::Response(900.0f, 1000.0f, 1.0f));
    EXPECT_FLOAT_EQ(CorroderScreen::Response(100.0f, 0.0f, 1.0f), 0.5f) << "no frequency yet: a flat line";
}

class MultiBandTest : public EffectFixture
{
protected:
    std::unique_ptr<MultiBandCompScreen> MakeBands(int count = 15)
    {
        Params(15);
        for (int i = 12; i <= 13; ++i)
            builder->params[10 + i].value = 1.0f;  // both outer bands on
        auto s = Make<MultiBandCompScreen>("multibandcompscreen", count);
        if (s != nullptr)
            s->setBounds(0, 0, 300, 200);
        return s;
    }
    static juce::MouseEvent At(SmartComponent& c, int x, int y) { return WidgetTest::MouseAt(c, x, y); }
};

TEST_F(MultiBandTest, FewerThanFifteenParametersAreRefused)
{
    EXPECT_NE(WidgetTest::ErrorOf([&] { (void)MakeBands(14); }).find("needs its 15 parameters: mode is not bound"),
              std::string::npos);
    EXPECT_EQ(MultiBandCompScreen::ParamNames()[5], "mid-below-ratio");
    EXPECT_EQ(MultiBandCompScreen::ParamNames()[10], "high-above-thresh");
}

TEST_F(MultiBandTest, BandsAndHandlesFollowTheSwitches)
{
    auto s = MakeBands();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->GetHandle(0, 0).isEmpty());
    EXPECT_FALSE(s->GetHandle(2, 1).isEmpty());
    // "mode" hides the lower handles; changes to them are then ignored.
    builder->params[10 + 14].value = 1.0f;
    s->UpdateViewFromModel(10 + 14);
    for (int band = 0; band < 3; ++band) {
        EXPECT_TRUE(s->GetHandle(band, 0).isEmpty()) << band;
        EXPECT_FALSE(s->GetHandle(band, 1).isEmpty()) << band;
    }
    // The low band off: hidden, and the mid column starts at 0.
    builder->params[10 + 14].value = 0.0f;
    builder->params[10 + 12].value = 0.0f;
    s->UpdateViewFromModel(10 + 12);
    EXPECT_TRUE(s->GetHandle(0, 1).isEmpty());
    const float b = 300.0f * 0.33333334f;
    EXPECT_NEAR(s->GetHandle(1, 1).getX(), 0.1f * b, 1e-3f);
    EXPECT_NEAR(s->GetHandle(1, 1).getWidth(), 2.0f * b - 0.2f * b, 1e-3f);
}

TEST_F(MultiBandTest, DraggingAThresholdKeepsTheOrderAndARatioMovesBy600Pixels)
{
    auto s = MakeBands();
    ASSERT_NE(s, nullptr);
    builder->params[10 + 2].value = 0.5f;  // low upper threshold
    s->Layout();
    // Over the low band's lower handle (threshold 0 sits at the bottom).
    const juce::Rectangle<float> lower = s->GetHandle(0, 0);
    const int x = static_cast<int>(lower.getCentreX()), y = static_cast<int>(lower.getCentreY());
    s->mouseMove(At(*s, x, y));
    EXPECT_EQ(s->GetHovered(), 0);
    s->mouseDown(At(*s, x, y));
    // Up by 0.7 of the height: above the upper threshold, which is pushed along.
    s->mouseDrag(At(*s, x, y - 140));
    EXPECT_NEAR(builder->params[10].value, 0.7f, 1e-4f);
    EXPECT_NEAR(builder->params[12].value, 0.7f, 1e-4f);
    s->mouseUp(At(*s, x, y - 140));

    // The zone above the mid band's upper handle edits its ratio.
    s->Layout();
    const juce::Rectangle<float> upper = s->GetHandle(1, 1);
    const int zx = static_cast<int>(upper.getCentreX()), zy = static_cast<int>(upper.getY()) - 20;
    s->mouseMove(At(*s, zx, zy));
    EXPECT_EQ(s->GetHovered(), static_cast<int>(MultiBandCompScreen::IndexOf(1, 1, 1)));
    // The tooltip names the hovered ratio's value under the screen's title.
    std::vector<Korvane::JuceKorvaneLib::TooltipContent> tooltip;
    s->GetParamDisplayInfos(tooltip);
    ASSERT_EQ(tooltip.size(), 1u);
    EXPECT_EQ(tooltip[0].paramId, 10 + 7);
    EXPECT_EQ(tooltip[0].displayName, s->GetParamTitle(-1));
    EXPECT_EQ(tooltip[0].displayName, builder->params[10].name);
    EXPECT_EQ(tooltip[0].valueText, s->GetParamValueText(10 + 7));
    EXPECT_EQ(tooltip[0].colour, 0x00FFFFFFu);
    // The description list names the hovered parameter too, not the main one.
    std::vector<Korvane::JuceKorvaneLib::TooltipContent> description;
    s->GetParamDescriptionInfos(description);
    ASSERT_EQ(description.size(), 1u);
    EXPECT_EQ(description[0].paramId, 10 + 7);
    EXPECT_EQ(description[0].valueText, s->GetParamDisplayName(10 + 7));
    s->mouseDown(At(*s, zx, zy));
    s->mouseDrag(At(*s, zx, zy - 300));
    EXPECT_NEAR(builder->params[10 + 7].value, 0.5f, 1e-4f);
    s->mouseUp(At(*s, zx, zy - 300));
    // Nothing hovered: a press does nothing.
    s->mouseMove(At(*s, 2, 100));
    EXPECT_EQ(s->GetHovered(), MultiBandCompScreen::kNone);
    s->GetParamDisplayInfos(tooltip);
    EXPECT_TRUE(tooltip.empty());
    s->GetParamDescriptionInfos(description);
    EXPECT_TRUE(description.empty());
}

TEST_F(MultiBandTest, TheScaleIsPaintedWithItsSqueezedZones)
{
    auto s = MakeBands();
    ASSERT_NE(s, nullptr);
    s->GetBorder().SetColour(juce::Colour(0xff808080u));
    s->GetForeground().SetColour(juce::Colour(0xffffc040u));
    for (int band = 0; band < 3; ++band) {
        builder->params[10 + static_cast<int>(MultiBandCompScreen::IndexOf(band, 0, 0))].value = 0.2f;
        builder->params[10 + static_cast<int>(MultiBandCompScreen::IndexOf(band, 1, 0))].value = 0.7f;
    }
    s->Layout();
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*s, "widgets/fx-multiband.png");
    // The zones' outlines in the foreground colour, their lines inside: the
    // upper zone's lower edge ends 2 pixels above the handle's centre.
    const juce::Rectangle<float> h = s->GetHandle(1, 1);
    EXPECT_EQ(image.getPixelAt(static_cast<int>(h.getCentreX()), static_cast<int>(h.getCentreY()) - 3).getARGB(),
              0xffffc040u);
    EXPECT_EQ(image.getPixelAt(150, 0).getARGB(), 0xff808080u);
    EXPECT_EQ(image.getPixelAt(150, 199).getARGB(), 0xff808080u);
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
    // The first frame of the opened window, then one more asked for after it.
    ASSERT_TRUE(WidgetTest::PumpUntil([&] { return reverb->renders.load() > 0; })) << "no first frame";
    reverb->TriggerOpenGLRepaint();
    ASSERT_TRUE(GLTest::Window::WaitFrames(reverb->renders, 1));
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

namespace EffectScreenTest {
namespace {

// The delay's taps and the flanger's two waves as a musician sees them.
TEST_F(EffectGLTest, TheDelayTapsAndTheFlangerWavesAreDrawn)
{
    Params(11);
    builder->params[13].items = std::vector<std::string>(11, "x");  // TimeSyncControl
    GLTest::Window window(400, 240);
    ParamList delayList, flangerList;
    for (int i = 0; i < 11; ++i)
        delayList.ids.push_back(10 + i);
    for (int i = 0; i < 4; ++i)
        flangerList.ids.push_back(10 + i);
    using Delay = GLTest::ReadBack<DelayScreen>;
    using Flanger = GLTest::ReadBack<FlangerScreen>;
    auto* delay = new Delay("dl", builder.get(), delayList);
    auto* flanger = new Flanger("fl", builder.get(), flangerList);
    for (IFXScreen* s : {static_cast<IFXScreen*>(delay), static_cast<IFXScreen*>(flanger)}) {
        s->GetForeground().SetColour(juce::Colour(0xff60d0ffu));
        s->GetBackground().SetColour(juce::Colour(0xff505050u));
    }
    window.Add(delay, {0, 0, 400, 120});
    window.Add(flanger, {0, 120, 400, 120});
    delay->UpdateChildrenBounds();
    flanger->UpdateChildrenBounds();
    builder->params[10].value = 0.3f;   // a short time: many echoes
    builder->params[15].value = 0.6f;   // feedback
    builder->params[17].value = 1.0f;   // the low-pass fully open: opaque bars
    for (int id : {10, 15, 17})
        delay->UpdateViewFromModel(id);
    builder->params[12].value = 0.7f;   // flanger feedback (index 2)
    flanger->UpdateViewFromModel(12);
    window.Open();
    // The first frames of the opened window, then one more asked for after
    // them (the editor draws only when something asks for a frame).
    ASSERT_TRUE(WidgetTest::PumpUntil([&] { return delay->renders.load() > 0 && flanger->renders.load() > 0; }))
        << "no first frames";
    const int delayFrames = delay->renders.load(), flangerFrames = flanger->renders.load();
    delay->TriggerOpenGLRepaint();
    flanger->TriggerOpenGLRepaint();
    ASSERT_TRUE(WidgetTest::PumpUntil(
        [&] { return delay->renders.load() > delayFrames && flanger->renders.load() > flangerFrames; }))
        << "no frame after the first ones";
    Korvane::TestSupport::SaveArtefactPng(delay->Picture(), "widgets/fx-delay.png");
    Korvane::TestSupport::SaveArtefactPng(flanger->Picture(), "widgets/fx-flanger.png");
    // The first tap rises from the centre line, fading in toward its tip;
    // the later ones are shorter.
    const float c = delay->GetDrawableHeight() / 2.0f + delay->GetPaddingY();
    const float first = delay->GetLeftTaps()[0].second;
    const juce::Colour tip = delay->At(2, static_cast<int>(c + first) - 3);
    const juce::Colour foot = delay->At(2, static_cast<int>(c) + 3);
    EXPECT_GT(tip.getBlue(), 120) << tip.toString();
    EXPECT_LT(foot.getBlue(), tip.getBlue());
    EXPECT_LT(delay->GetLeftTaps()[4].second, first);
    // The flanger's wave crosses the centre at its start.
    const int fc = static_cast<int>(flanger->GetDrawableHeight() / 2.0f + flanger->GetPaddingY());
    bool wave = false;
    for (int dy = -3; dy <= 3; ++dy)
        wave = wave || flanger->At(static_cast<int>(flanger->FirstOffset()) + 1, fc + dy).getBlue() > 150;
    EXPECT_TRUE(wave);
}

}  // namespace
}  // namespace EffectScreenTest
