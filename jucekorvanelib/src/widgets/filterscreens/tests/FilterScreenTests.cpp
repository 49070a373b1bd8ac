// The filter screens built from XML over the slider tests' recording
// controllers: attributes, the evaluation grid and its dirty flag, the
// adaptive axis, the drags, the colour slot, the screens' own parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <limits>
#include <thread>

#include "BuilderTestSupport.h"
#include "SliderTestSupport.h"
#include "jucekorvanelib/widgets/filterscreens/FilterScreens.h"

namespace FilterScreenTest {
namespace {

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;
namespace FSM = Korvane::JuceKorvaneLib::FilterScreenMath;
using Korvane::MappingTools::MappingHolder;

// A screen whose response is a constant the test sets.
class ConstantScreen : public IFilterScreen
{
public:
    ConstantScreen(const std::string& title, IParameterControllerGenerator* generator, const ParamList& params)
        : IFilterScreen(title, generator, params, {})
    {
    }
    void ComputeResponse(const FSM::Values& freqs, FSM::Values& out) override
    {
        for (std::size_t i = 0; i < freqs.size(); ++i)
            out[i] = i == 3 ? peak : level;
    }
    void OnScreenParamChanged(int, bool&) override {}
    void SetPeak(float p)
    {
        peak = p;
        SetPeakRescanPending();
        MarkDirty();
    }
    float peak = 0.0f;
    float level = 0.0f;
};

// Calls a text slot of the component by name.
void CallSlot(SmartComponent& c, const std::string& name, const std::string& text)
{
    SignalSlotEntry entry;
    ASSERT_TRUE(c.GetSlot(name, entry)) << name;
    boost::any_cast<std::function<void(const std::string&)>>(entry.mValue)(text);
}

bool HasSlot(SmartComponent& c, const std::string& name)
{
    SignalSlotEntry entry;
    return c.GetSlot(name, entry);
}

std::string Params(const std::vector<std::pair<int, std::string>>& list)
{
    std::string xml;
    for (const auto& [id, title] : list)
        xml += "<multiple_params param=\"p" + std::to_string(id) + "\" title=\"" + title + "\"/>";
    return xml;
}

class FilterScreenFixture : public SliderTest::SliderFixture
{
protected:
    template <class Screen>
    std::unique_ptr<Screen> Make(const std::string& attributes, const std::string& children, int w = 200, int h = 100)
    {
        const std::string xml = "<screen title=\"scr\" " + attributes + ">" + children + "</screen>";
        const XmlNode* node = nodes.Node(xml);
        std::unique_ptr<Screen> s;
        if constexpr (requires { Screen::Create(node, "scr", shared); })
            s.reset(Screen::Create(node, "scr", shared));
        else
            s.reset(IFilterScreen::CreateScreen<Screen>(node, "scr", shared));
        s->setBounds(0, 0, w, h);
        s->UpdateChildrenBounds();
        s->UpdateAfterChildrenLoading();
        return s;
    }
    // Sets parameter `id` and tells the screen.
    void Set(IFilterScreen& s, int id, float v)
    {
        P(id).value = v;
        s.UpdateViewFromModel(id);
    }
};

TEST_F(FilterScreenFixture, DefaultsAndRefusedAttributes)
{
    auto s = Make<ConstantScreen>("", "");
    EXPECT_EQ(s->GetDbScale().min, -80.0f);
    EXPECT_EQ(s->GetDbScale().max, 60.0f);
    EXPECT_EQ(s->GetAlphaColour(), SmartComponent::kNoColour);
    EXPECT_FLOAT_EQ(s->GetGradientFillScale(), 0.15f);
    // an empty range keeps the default axis; the fill scale is clamped
    auto t = Make<ConstantScreen>("dB-scale-min=\"10\" dB-scale-max=\"10\" gradient-fill-scale=\"2\"", "");
    EXPECT_EQ(t->GetDbScale().min, -80.0f);
    EXPECT_EQ(t->GetDbScale().max, 60.0f);
    EXPECT_FLOAT_EQ(t->GetGradientFillScale(), 1.0f);
    auto u = Make<ConstantScreen>("dB-scale-min=\"-30\" dB-scale-max=\"12\"", "");
    EXPECT_EQ(u->GetDbScale().min, -30.0f);
    EXPECT_EQ(u->GetDbScale().max, 12.0f);
    // a log axis needs a positive bottom
    for (const char* bad : {"0", "-20"}) {
        const std::string error =
            WidgetTest::ErrorOf([&] { Make<ConstantScreen>(std::string("freq-min=\"") + bad + "\"", ""); });
        EXPECT_NE(error.find("[scr]"), std::string::npos) << error;
        EXPECT_NE(error.find("freq-min"), std::string::npos) << error;
    }
}

TEST_F(FilterScreenFixture, TheCurveIsEvaluatedOnlyWhenDirtyAtTwoPointsPerPixel)
{
    auto s = Make<ConstantScreen>("", Params({{0, "Cutoff"}}));
    EXPECT_EQ(s->GetFrequencies().size(), 400u);
    EXPECT_TRUE(s->PrepareFrame());
    EXPECT_EQ(s->GetEvaluationCount(), 1u);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(s->PrepareFrame());
    EXPECT_EQ(s->GetEvaluationCount(), 1u);
    Set(*s, 0, P(0).value);  // the same value: still at rest
    EXPECT_FALSE(s->PrepareFrame());
    Set(*s, 0, 0.7f);
    EXPECT_TRUE(s->PrepareFrame());
    EXPECT_EQ(s->GetEvaluationCount(), 2u);
    EXPECT_EQ(s->GetCurvePoints().size(), 400u);
    // the fill outline closes along the bottom
    const auto fill = s->GetFillPolygon();
    ASSERT_EQ(fill.size(), 806u);
    EXPECT_EQ(fill[800], 400.0f);
    EXPECT_EQ(fill[801], 0.0f);
}

TEST_F(FilterScreenFixture, TheLineIsDrawnThroughThePointsItNeedsOnly)
{
    auto s = Make<ConstantScreen>("", "");
    s->level = -20.0f;
    s->peak = 10.0f;
    s->PrepareFrame();
    const auto all = s->GetCurvePoints();
    const auto drawn = s->GetDrawnPoints();
    ASSERT_EQ(all.size(), 400u);
    // a flat line with one peak: its ends and the peak's corners
    ASSERT_LE(drawn.size(), 8u);
    EXPECT_EQ(drawn.front(), all.front());
    EXPECT_EQ(drawn.back(), all.back());
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), all[3]), drawn.end());
    for (const auto& p : drawn)
        EXPECT_NE(std::find(all.begin(), all.end(), p), all.end()) << p.toString();
}

TEST_F(FilterScreenFixture, PointsOutsideTheAxisAreDrawnOffScreen)
{
    auto s = Make<ConstantScreen>("", "");
    s->level = -200.0f;
    s->peak = 200.0f;
    s->PrepareFrame();
    const auto p = s->GetCurvePoints();
    EXPECT_EQ(p[0].y, -10.0f);
    EXPECT_EQ(p[3].y, 110.0f);
    EXPECT_EQ(p[3].x, 3.0f);
}

TEST_F(FilterScreenFixture, TheAdaptiveAxisRisesAboveThePeakAndIgnoresTheDefaultRequest)
{
    auto s = Make<ConstantScreen>("adaptative-y-axis=\"1\"", "");
    s->SetPeak(70.0f);
    s->PrepareFrame();
    EXPECT_FLOAT_EQ(s->GetDbScale().max, 73.0f);
    s->SetPeak(57.0f);  // asks for -80 .. 60: ignored
    s->PrepareFrame();
    EXPECT_FLOAT_EQ(s->GetDbScale().max, 73.0f);
    s->SetPeak(61.0f);
    s->PrepareFrame();
    EXPECT_FLOAT_EQ(s->GetDbScale().max, 64.0f);
    // without a rescan request the peak is not looked at again
    s->peak = 70.0f;
    s->UpdateChildrenBounds();
    s->PrepareFrame();
    EXPECT_FLOAT_EQ(s->GetDbScale().max, 64.0f);
}

TEST_F(FilterScreenFixture, DragsHaveADeadZoneAndAFullScaleOf750Pixels)
{
    auto s = Make<ConstantScreen>("", Params({{0, "Cutoff"}, {1, "Cutoff_Cont"}, {2, "Resonance"}, {3, "Resonance_Cont"}}));
    P(1).value = 0.5f;
    P(3).value = 0.5f;
    s->mouseDown(SliderTest::Mouse(*s, 50, 50));
    s->mouseDrag(SliderTest::Mouse(*s, 65, 35));  // 15 px on both axes
    EXPECT_TRUE(P(1).writes.empty());
    EXPECT_TRUE(P(3).writes.empty());
    s->mouseDrag(SliderTest::Mouse(*s, 66, 50));  // passes the threshold horizontally only
    EXPECT_TRUE(P(1).writes.empty());
    s->mouseDrag(SliderTest::Mouse(*s, 141, 50));  // 75 px right
    ASSERT_EQ(P(1).writes.size(), 1u);
    EXPECT_FLOAT_EQ(P(1).writes.back(), 0.6f);
    s->mouseDrag(SliderTest::Mouse(*s, 891, 50));  // 750 px more: the top
    EXPECT_FLOAT_EQ(P(1).writes.back(), 1.0f);
    EXPECT_TRUE(P(3).writes.empty());
    s->mouseDrag(SliderTest::Mouse(*s, 891, 20));  // passes vertically
    s->mouseDrag(SliderTest::Mouse(*s, 891, -355));  // 375 px up: +0.5
    ASSERT_EQ(P(3).writes.size(), 1u);
    EXPECT_FLOAT_EQ(P(3).writes.back(), 1.0f);
    EXPECT_TRUE(P(0).writes.empty());  // the displayed values are not written
    s->mouseUp(SliderTest::Mouse(*s, 891, -355));
}

TEST_F(FilterScreenFixture, AlphaColourAndDefaultCutoffMapping)
{
    auto s = Make<ConstantScreen>("alpha-color=\"00FFFFFF\" fg-color=\"ff102030\"", "");
    EXPECT_EQ(s->GetAlphaColour(), SmartComponent::kNoColour);
    s->UpdateChildrenBounds();
    EXPECT_EQ(s->FillColour(), s->CurveColour());
    CallSlot(*s, "SetAlphaColor", "80FF0000");
    EXPECT_EQ(s->GetAlphaColour(), 0x80FF0000u);
    EXPECT_EQ(s->FillColour().getARGB(), 0x80FF0000u);

    // unbound cutoffs: exponential 20 .. 20000
    const MappingHolder expo(20.0f, 20000.0f, 4, 6.0f);
    EXPECT_FLOAT_EQ(s->GetCutoffMapping().ToPlain(0.5f), expo.ToPlain(0.5f));
    // bound cutoff with its own mapping, and the forced default
    P(0).mapping = std::make_unique<MappingHolder>(100.0f, 200.0f, 1, 0.0f);
    auto bound = Make<ConstantScreen>("", Params({{0, "Cutoff"}}));
    EXPECT_FLOAT_EQ(bound->GetCutoffMapping().ToPlain(0.5f), 150.0f);
    auto forced = Make<ConstantScreen>("default-cutoff-mapping=\"1\"", Params({{0, "Cutoff"}}));
    EXPECT_FLOAT_EQ(forced->GetCutoffMapping().ToPlain(0.5f), expo.ToPlain(0.5f));
}

TEST_F(FilterScreenFixture, StateVariableModeValues)
{
    auto s = Make<SvfMorphFilterScreen>("", Params({{4, "Mode"}}));
    struct Case
    {
        float value;
        bool bandPass;
        float morph;
    };
    const Case cases[] = {{0.1f, true, 0.0f}, {0.175f, false, 0.0f}, {0.5875f, false, 0.5f}, {1.0f, false, 1.0f}};
    for (const Case& c : cases) {
        Set(*s, 4, c.value);
        EXPECT_EQ(s->IsBandPass(), c.bandPass) << c.value;
        EXPECT_NEAR(s->GetMorph(), c.morph, 1e-5f) << c.value;
    }
}

TEST_F(FilterScreenFixture, ClusterCountsAboveFiveStopAtFive)
{
    P(7).nbValues = 8;
    auto s = Make<ClusterFilterScreen>("", Params({{7, "NbFilters"}}));
    struct Case
    {
        float value;
        int count;
    };
    const Case cases[] = {{0.0f, 1}, {0.3f, 3}, {0.55f, 5}, {0.7f, 5}, {1.0f, 5}};
    for (const Case& c : cases) {
        Set(*s, 7, c.value);
        EXPECT_EQ(s->GetFilterCount(), c.count) << c.value;
        s->PrepareFrame();
        for (const auto& p : s->GetCurvePoints())
            ASSERT_TRUE(std::isfinite(p.y));
    }
}

TEST_F(FilterScreenFixture, ScreenParametersAndTheFlatCases)
{
    // the drive is limited to 0.001 .. 0.99
    auto rage = Make<RageFilterScreen>("", Params({{4, "Drive"}}));
    Set(*rage, 4, 0.0f);
    EXPECT_FLOAT_EQ(rage->GetDrive(), 0.001f);
    Set(*rage, 4, 1.0f);
    EXPECT_FLOAT_EQ(rage->GetDrive(), 0.99f);
    // the reverb's damping 1 removes the shelf
    auto reverb = Make<ReverbFilterScreen>("", Params({{4, "Damping"}}));
    Set(*reverb, 4, 1.0f);
    EXPECT_FLOAT_EQ(reverb->GetShelfDepth(), 0.0f);
    // the vowel
    auto formant = Make<FormantFilterScreen>("", Params({{8, "Vowel"}}));
    Set(*formant, 8, 0.9f);
    EXPECT_FLOAT_EQ(formant->GetVowel(), 3.6f);
    // no comb frequency and no formant shift yet: flat lines at 0 dB
    auto comb = Make<CombFilterScreen>("", Params({{6, "Gain"}}));
    Set(*comb, 6, 0.8f);
    for (IFilterScreen* s : {static_cast<IFilterScreen*>(comb.get()), static_cast<IFilterScreen*>(formant.get())}) {
        s->PrepareFrame();
        const auto points = s->GetCurvePoints();
        ASSERT_FALSE(points.empty());
        for (const auto& p : points)
            ASSERT_FLOAT_EQ(p.y, 80.0f / 140.0f * 100.0f);
    }
    // the phaser's order
    P(5).nbValues = 4;
    auto phaser = Make<PhaserFilterScreen>("", Params({{5, "Order"}}));
    Set(*phaser, 5, 0.3f);
    EXPECT_EQ(phaser->GetStageCount(), 4);
    EXPECT_EQ(phaser->GetVerticalParamId(), 5);
    EXPECT_FALSE(HasSlot(*phaser, "SetOrder"));
    // "SetMode" only while the mode is not a parameter
    auto svfBound = Make<SvfMorphFilterScreen>("", Params({{4, "Mode"}}));
    auto svfFree = Make<SvfMorphFilterScreen>("", "");
    EXPECT_FALSE(HasSlot(*svfBound, "SetMode"));
    ASSERT_TRUE(HasSlot(*svfFree, "SetMode"));
    CallSlot(*svfFree, "SetMode", "bp");
    EXPECT_TRUE(svfFree->IsBandPass());
    CallSlot(*svfFree, "SetMode", "hp");
    EXPECT_FALSE(svfFree->IsBandPass());
    EXPECT_FLOAT_EQ(svfFree->GetMorph(), 1.0f);
}

TEST_F(FilterScreenFixture, BiquadTypesFamiliesAndTheModeAttribute)
{
    auto s = Make<MultiModeBiquadScreen>("", "");
    struct Case
    {
        int type, family, slope;
    };
    const Case cases[] = {{2, 0, 1}, {5, 1, 0}, {10, 2, 2}, {12, 3, 1}, {16, 4, 2}, {0, 3, 2}, {4, 3, 2}};
    for (const Case& c : cases) {
        s->SetType(c.type);
        EXPECT_EQ(s->GetFamily(), c.family) << c.type;
        EXPECT_EQ(s->GetSlope(), c.slope) << c.type;
    }
    // "eAllPass36" shows the phase
    const std::string xml = "<screen title=\"scr\" mode=\"eAllPass36\"/>";
    std::unique_ptr<MultiModeBiquadScreen> a(MultiModeBiquadScreen::Create(nodes.Node(xml), "scr", shared));
    a->setBounds(0, 0, 100, 50);
    a->UpdateChildrenBounds();
    a->PrepareFrame();
    EXPECT_TRUE(a->IsShowingPhase());
    const std::string bad = WidgetTest::ErrorOf([&] {
        delete MultiModeBiquadScreen::Create(nodes.Node("<screen title=\"scr\" mode=\"eLP99\"/>"), "scr", shared);
    });
    EXPECT_NE(bad.find("Unknown filter mode eLP99"), std::string::npos) << bad;
    try {
        delete MultiModeBiquadScreen::Create(nodes.Node("<screen title=\"scr\" mode=\"eLP99\"/>"), "scr", shared);
        ADD_FAILURE() << "an unknown mode was accepted";
    } catch (const Korvane::CException& e) {
        EXPECT_NE(std::string(e.what()).find("FilterScreens.cpp:50)"), std::string::npos) << e.what();
    }
}

// The OpenGL pass rebuilding while the message thread moves the cutoff and
// resizes the screen: every curve it builds matches one whole grid.
TEST_F(FilterScreenFixture, RebuildsOnAnotherThreadSeeWholeGrids)
{
    P(0).mapping = std::make_unique<MappingHolder>(20.0f, 20000.0f, 1, 0.0f);
    auto s = Make<RageFilterScreen>("", Params({{0, "Cutoff"}, {2, "Resonance"}}));
    // One of the two widths the loop below switches between, from the start:
    // the pass may rebuild before the loop's first change.
    s->setBounds(0, 0, 100, 100);
    s->UpdateChildrenBounds();
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0}, rebuilds{0};
    std::thread pass([&] {
        while (!stop.load()) {
            if (!s->PrepareFrame())
                continue;
            ++rebuilds;
            const auto points = s->GetCurvePoints();
            const std::size_t n = points.size();
            if (n != 200 && n != 300)
                ++bad;
            for (std::size_t i = 0; i < n; ++i)
                if (points[i].x != static_cast<float>(i) || !std::isfinite(points[i].y))
                    ++bad;
        }
    });
    // At least 400 changes, and on until the pass has rebuilt a few times
    // (a loaded machine may hold its thread back for the first few hundred).
    for (int i = 0; (i < 400 || rebuilds.load() < 20) && i < 4000000; ++i) {
        P(0).value = 0.05f + 0.002f * static_cast<float>(i % 400);
        s->UpdateViewFromModel(0);
        if (i % 10 == 0) {
            s->setBounds(0, 0, i % 20 == 0 ? 150 : 100, 100);
            s->UpdateChildrenBounds();
        }
        std::this_thread::yield();
    }
    stop = true;
    pass.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GT(rebuilds.load(), 0);
}

// The element names through the real builder: the screens are made from
// their elements, with their bindings and attributes, and a log axis
// without a positive bottom fails the build naming the screen.
class FilterScreenBuilderTest : public BuilderTest::BuilderFixture
{
};

TEST_F(FilterScreenBuilderTest, TheScreensAreBuiltFromTheirElements)
{
    builder->AddParam(1, "FType", {"a", "b", "c"}, 0.0f);
    ASSERT_TRUE(Build(R"(<rootnode><components>
        <filterscreen_multimode title="bq" mode="eLP24" x="0" y="0" w="100" h="50"/>
        <filterscreen_cluster title="cl" adaptative-y-axis="1" x="0" y="60" w="100" h="50"/>
        <filterscreen_comb title="comb" with-q="1" x="0" y="120" w="100" h="50"/>
        <filterscreen_hplp title="hplp" x="0" y="180" w="100" h="50">
          <multiple_params param="FType" title="Type"/>
        </filterscreen_hplp>
        <filterscreen_rage title="rage" fg-color="ffff0000" x="0" y="240" w="100" h="50"/>
      </components></rootnode>)")) << Error();
    auto* bq = dynamic_cast<MultiModeBiquadScreen*>(Comp("bq"));
    ASSERT_NE(bq, nullptr);
    EXPECT_EQ(bq->GetFamily(), 0);
    EXPECT_EQ(bq->GetSlope(), 1);
    auto* cl = dynamic_cast<ClusterFilterScreen*>(Comp("cl"));
    ASSERT_NE(cl, nullptr);
    EXPECT_FALSE(cl->IsAdaptiveYAxis());  // the cluster sets its own range
    ASSERT_NE(dynamic_cast<CombFilterScreen*>(Comp("comb")), nullptr);
    auto* hplp = dynamic_cast<HpLpFilterScreen*>(Comp("hplp"));
    ASSERT_NE(hplp, nullptr);
    // the own parameters are heard on their changes: "Type" at index 0
    EXPECT_EQ(hplp->GetMode(), 1);
    hplp->UpdateViewFromModel(1);
    EXPECT_EQ(hplp->GetMode(), 0);
    EXPECT_FALSE(HasSlot(*hplp, "SetMode"));
    auto* rage = dynamic_cast<RageFilterScreen*>(Comp("rage"));
    ASSERT_NE(rage, nullptr);
    EXPECT_EQ(rage->CurveColour().getARGB(), 0xffff0000u);
    EXPECT_EQ(rage->GetFrequencies().size(), 200u);
}

TEST_F(FilterScreenBuilderTest, ALogAxisFromZeroFailsTheBuildNamingTheScreen)
{
    EXPECT_FALSE(Build(R"(<rootnode><components>
        <filterscreen_phaser title="ph" freq-min="0" x="0" y="0" w="100" h="50"/>
      </components></rootnode>)"));
    EXPECT_NE(Error().find("[ph]"), std::string::npos) << Error();
    EXPECT_NE(Error().find("freq-min"), std::string::npos) << Error();
}

}  // namespace
}  // namespace FilterScreenTest
