// The equaliser display over the spectrum analyser: its computed curves as
// tables, the element's refused parameter lists, the feedback curves, the
// fades, and the band points driven by synthesised mouse events.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "SpectrumTestSupport.h"
#include "jucekorvanelib/widgets/spectrum/EQSpectrum.h"
#include "jucekorvanelib/widgets/spectrum/EqSpectrumMath.h"

namespace SpectrumTest {
namespace {

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;
using Korvane::MappingTools::MappingHolder;
namespace EM = Korvane::JuceKorvaneLib::EqSpectrumMath;

// Fires a slot by name. The any_cast must name the stored std::function type exactly: plain int
// arguments are deduced correctly, but a slot taking const std::string& needs its argument types
// spelled out at the call, or the cast throws. A failed ASSERT_TRUE leaves only this helper; the
// calling test goes on.
template <class... Args>
void Call(SmartComponent& c, const std::string& name, Args... args)
{
    SignalSlotEntry entry;
    ASSERT_TRUE(c.GetSlot(name, entry)) << name;
    boost::any_cast<std::function<void(Args...)>>(entry.mValue)(args...);
}

// No gain is set on the three bands, so the flat result also depends on the defaults of the
// struct. The sections may miss 0 dB by rounding, while a pair with both filters off has to give
// exactly 0.
TEST(EqSpectrumMath, FlatSettingsGiveAFlatCurve)
{
    EM::ThreeBand eq;
    eq.lowShelfFrequency = 200.0f;
    eq.bellFrequency = 1000.0f;
    eq.highShelfFrequency = 5000.0f;
    eq.bellQ = 0.7f;
    EM::FilterPair off;
    off.lowPassActive = off.highPassActive = false;
    for (float f : {20.0f, 100.0f, 200.0f, 1000.0f, 5000.0f, 19000.0f}) {
        EXPECT_NEAR(EM::ThreeBandDb(eq, f), 0.0f, 1e-4f) << f;
        EXPECT_EQ(EM::FilterPairDb(off, f), 0.0f) << f;
    }
}

TEST(EqSpectrumMath, ShelvesBellsAndFilters)
{
    struct Case
    {
        EM::Section section;
        float frequency, expected, tolerance;
    };
    // Each row gives type, corner or centre, Q and gain in dB, then the probed frequency, the
    // expected dB and the tolerance. The shelves with Q 0.4 are probed 50 to 200 times away from
    // the corner, because so low a Q makes the transition wide. 400 kHz is a valid probe: the
    // formula takes a frequency and no sample rate.
    const Case cases[] = {
        {{EM::kLowShelf, 200.0f, 0.4f, 12.0f}, 2.0f, 12.0f, 0.05f},
        {{EM::kLowShelf, 200.0f, 0.4f, 12.0f}, 10000.0f, 0.0f, 0.05f},
        {{EM::kHighShelf, 2000.0f, 0.4f, -6.0f}, 40000.0f * 10.0f, -6.0f, 0.05f},
        {{EM::kHighShelf, 2000.0f, 0.4f, -6.0f}, 20.0f, 0.0f, 0.05f},
        {{EM::kBell, 1000.0f, 2.0f, 9.0f}, 1000.0f, 9.0f, 1e-3f},  // the full gain at the centre
        {{EM::kBell, 1000.0f, 2.0f, 9.0f}, 20.0f, 0.0f, 0.01f},
        {{EM::kLowShelf, 200.0f, 0.707f, 12.0f}, 200.0f, 6.0f, 0.01f},  // half the gain at the corner
    };
    for (const Case& c : cases)
        EXPECT_NEAR(EM::SectionDb(c.section, c.frequency), c.expected, c.tolerance)
            << c.section.type << " " << c.frequency;
    // The filter pair: -3 dB-ish at a low-pass corner without resonance, a
    // peak with full resonance, a steep fall an octave above.
    EM::FilterPair p;
    p.highPassActive = false;
    p.lowPass = 1000.0f;
    // The gain at the corner is the reciprocal of InverseQ. Without resonance InverseQ is about 2,
    // which gives 20 * log10(1 / 2) = -6.02 dB; with full resonance it is about 0.0364, which
    // gives about +28.8 dB and so clears the bound of 20 below.
    EXPECT_NEAR(EM::FilterPairDb(p, 1000.0f), -20.0f * std::log10(EM::InverseQ(0.0f)), 1e-3f);
    EXPECT_LT(EM::FilterPairDb(p, 2000.0f), -8.0f);
    p.lowPassResonance = 1.0f;
    EXPECT_GT(EM::FilterPairDb(p, 1000.0f), 20.0f);
    EXPECT_NEAR(EM::InverseQ(1.0f), 0.036358833f, 1e-6f);
    EXPECT_NEAR(EM::InverseQ(0.0f), 2.0f, 1e-4f);
    EXPECT_NEAR(EM::BellQ(0.0f), 0.1f, 1e-6f);
    EXPECT_NEAR(EM::BellQ(1.0f), 12.0f, 1e-4f);
    // A column at 0 Hz under a high pass is far down, not minus infinity.
    EM::FilterPair hp;
    hp.lowPassActive = false;
    EXPECT_TRUE(std::isfinite(EM::FilterPairDb(hp, 0.0f)));
}

TEST(EqSpectrumMath, AFadeRunsItsStepsOnTheQuadraticEase)
{
    // Four steps give five values, because the first fetch returns the start colour. With (k /
    // 4)^2 of 255 the alphas run about 0, 16, 64, 143, 255. Start and target differ in alpha
    // alone, so alpha shows the whole progress. Once the fade has ended, further fetches keep
    // returning the target.
    EM::ColourFade fade;
    fade.steps = 4.0f;
    fade.ResetTo(0x00FF0000);
    fade.StartTowards(0xFFFF0000);
    std::vector<int> alphas;
    while (fade.IsRunning())
        alphas.push_back(juce::Colour(fade.Fetch()).getAlpha());
    ASSERT_EQ(alphas.size(), 5u);
    EXPECT_EQ(alphas.front(), 0);
    EXPECT_NEAR(alphas[2], 255 / 4, 2);  // (2/4)^2 of the way
    EXPECT_EQ(alphas.back(), 255);
    EXPECT_EQ(fade.Fetch(), 0xFFFF0000u);
}

// Parameters "p0" ... "p29"; streams at 0 and 1.
class EqFixture : public WidgetTest::ToolkitTest
{
protected:
    // The resolver turns "p14" into id 14 and reports any name without a leading p as unknown. A
    // name that starts with p but has no digit after it makes stoi throw, so the parameter names
    // in the tests keep to the p-number form.
    EqFixture()
        : shared([](const std::string& name) -> std::pair<int32_t, bool> {
              if (name.size() >= 2 && name[0] == 'p')
                  return {std::stoi(name.substr(1)), true};
              return {-1, false};
          })
    {
        shared.mControllerGenerator = &generator;
        for (int id : {0, 1}) {
            // A stream parameter carries the address of its stream as data, hence elements of 8
            // bytes; the filter feedbacks further down carry floats and use 4.
            P(id).dataSize = 8;
            P(id).stream = true;
        }
    }
    SliderTest::Param& P(int id) { return generator.params[id]; }
    // The title is what the force-eq, force-filter and simple-hp-lp modes use to find a
    // parameter's role, so the spelling matters there. It goes into the XML unescaped and must not
    // contain quotes or markup characters.
    static std::string Params(const std::vector<std::pair<int, std::string>>& list)
    {
        std::string xml;
        for (const auto& [id, title] : list)
            xml += "<multiple_params param=\"p" + std::to_string(id) + "\" title=\"" + title + "\"/>";
        return xml;
    }
    // Builds the widget and takes it through its set-up: bounds first, since the curves have one
    // value per pixel column, then the stream lookup, then the step after loading. Nothing is
    // caught here, so an exception from any step reaches the test; the refusal tests depend on
    // that.
    std::unique_ptr<EQSpectrum> Make(const std::string& attributes, const std::string& children, int w = 400,
                                     int h = 200)
    {
        const XmlNode* node = nodes.Node("<eq_spectrum title=\"eq\" " + attributes + ">" + children + "</eq_spectrum>");
        std::unique_ptr<EQSpectrum> s(EQSpectrum::Create(node, "eq", shared));
        s->setBounds(0, 0, w, h);
        s->UpdateChildrenBounds();
        s->SetFeedbackStreamLookup(&lookup);
        s->UpdateAfterChildrenLoading();
        return s;
    }
    // A force-eq display bound to a 48 kHz stream: band frequencies 20 Hz to
    // 20 kHz, gains -12 to 12 dB in the middle, curves and Q at 0.
    std::unique_ptr<EQSpectrum> ForceEq(const std::string& attributes = "", bool edited = false)
    {
        const char* names[] = {"Low Shelf Frequency",  "Low Shelf Gain", "Low Shelf Curve", "Bell Frequency",
                               "Bell Gain",            "Bell Q",         "High Shelf Frequency",
                               "High Shelf Gain",      "High Shelf Curve"};
        std::vector<std::pair<int, std::string>> list = {{0, "Spectrum Stream 1"}};
        // Ids 10 to 18 hold three bands of three: i / 3 is the band and i % 3 the role (frequency,
        // gain, curve or Q). So 11 is the low shelf gain, 13 the bell frequency and 14 the bell
        // gain, the ids the tests below write to. Each call of ForceEq sets these values afresh.
        for (int i = 0; i < 9; ++i) {
            const int id = 10 + i;
            list.push_back({id, names[i]});
            P(id).name = names[i];
            if (i % 3 == 0) {
                P(id).mapping = std::make_unique<MappingHolder>(20.0f, 20000.0f, 1, 0.0f);
                // The inverse of the linear 20 to 20000 Hz mapping: 1000 Hz becomes 980 / 19980,
                // about 0.049.
                P(id).value = (std::array<float, 3>{200.0f, 1000.0f, 5000.0f}[i / 3] - 20.0f) / 19980.0f;
            } else if (i % 3 == 1) {
                P(id).mapping = std::make_unique<MappingHolder>(-12.0f, 12.0f, 1, 0.0f);
                P(id).value = 0.5f;
                P(id).defaultValue = 0.5f;
            } else {
                P(id).value = 0.0f;
            }
        }
        if (edited) {
            list.push_back({20, "Edited_Band"});
            // Three values for three bands: 0, 0.5 and 1 stand for bands 0, 1 and 2.
            P(20).nbValues = 3;
        }
        auto s = Make("nb-spectrum-streams=\"1\" filter-curve-type=\"force-eq\" " +
                          std::string(edited ? "edited-band-param=\"true\" " : "") + attributes,
                      Params(list));
        TestStream* stream = lookup.Add(48000.0f);
        // The widget exists before its stream does, so the address is written into the parameter
        // and the update below makes the widget read it.
        P(0).data = AddressBytes(stream);
        s->UpdateViewFromModel(0);
        return s;
    }
    juce::MouseEvent At(EQSpectrum& s, int x, int y, juce::ModifierKeys mods = {})
    {
        return SliderTest::Mouse(s, static_cast<float>(x), static_cast<float>(y), mods);
    }

    // Declared before shared, which keeps its address, and therefore destroyed after it. The
    // widgets are locals of the tests and are gone before either.
    SliderTest::Generator generator;
    SShared shared;
    WidgetTest::XmlNodes nodes;
    TestLookup lookup;
};

TEST_F(EqFixture, RefusedParameterLists)
{
    struct Case
    {
        std::string attributes, children, message;
    };
    const std::string stream = Params({{0, "Spectrum Stream 1"}});
    // The messages are compared as substrings. The feedback row has three parameters for one
    // stream and two filters and is still refused: the feedback lists accepted further down have
    // one more, for the width. The simple-hp-lp rows with three parameters are long enough to pass
    // the count check and so reach the checks of names and stream numbers.
    const Case cases[] = {
        {"nb-spectrum-streams=\"1\" filter-curve-type=\"feedback\" nb-filter-feedbacks=\"2\"",
         Params({{0, "a"}, {2, "b"}, {3, "c"}}),
         "eq: not enough stream/feedback parameters provided. nb-spectrum-streams = 1 . nb-filter-feedbacks = 2"},
        {"nb-spectrum-streams=\"1\" filter-curve-type=\"force-eq\"", stream + Params({{2, "Bell Gain"}}),
         "eq: not enough spectrum stream + force EQ parameters provided."},
        {"nb-spectrum-streams=\"1\" filter-curve-type=\"force-filter\"", stream,
         "eq: not enough spectrum stream + force Filter parameters provided."},
        {"nb-spectrum-streams=\"1\" filter-curve-type=\"simple-hp-lp\"", stream,
         "eq: not enough spectrum stream + Hp Lp parameters provided."},
        {"nb-spectrum-streams=\"1\" filter-curve-type=\"simple-hp-lp\"",
         stream + Params({{3, "Low Pass Frequency"}}) + "<multiple_params param=\"p2\"/>", "eq: Each parameter must be named."},
        {"nb-spectrum-streams=\"1\" filter-curve-type=\"simple-hp-lp\"",
         stream + Params({{2, "Low Pass Frequency"}, {3, "Band Pass Frequency"}}),
         "eq: unknown parameter for simple-hp-lp mode."},
        {"nb-spectrum-streams=\"1\" filter-curve-type=\"simple-hp-lp\"",
         Params({{0, "Spectrum Stream x"}, {2, "Low Pass Frequency"}, {3, "High Pass Frequency"}}),
         "eq: unknown parameter for simple-hp-lp mode."},
        // A stream number outside the streams is refused.
        {"nb-spectrum-streams=\"1\" filter-curve-type=\"simple-hp-lp\"",
         Params({{0, "Spectrum Stream 2"}, {2, "Low Pass Frequency"}, {3, "High Pass Frequency"}}), "stream 2"},
        {"nb-spectrum-streams=\"1\" filter-curve-type=\"simple-hp-lp\"",
         Params({{0, "Spectrum Stream 0"}, {2, "Low Pass Frequency"}, {3, "High Pass Frequency"}}), "stream 0"},
        {"nb-spectrum-streams=\"1\" filter-curve-type=\"notch\"", stream, "filter-curve-type"},
        {"filter-curve-type=\"force-eq\"", stream, "nb-spectrum-streams"},
    };
    for (const Case& c : cases) {
        const std::string error = WidgetTest::ErrorOf([&] { Make(c.attributes, c.children); });
        EXPECT_NE(error.find(c.message), std::string::npos) << c.attributes << " -> " << error;
    }
    // An underscore before the stream number is accepted like a space. This is also the
    // counterpart to the table: the same kind of list with valid names builds without an error.
    EXPECT_EQ(WidgetTest::ErrorOf([&] {
                  Make("nb-spectrum-streams=\"1\" filter-curve-type=\"simple-hp-lp\"",
                       Params({{0, "Spectrum Stream_1"}, {2, "Low Pass Frequency"}, {3, "High Pass Frequency"}}));
              }),
              "no error");
}

TEST_F(EqFixture, TheComputedCurveFollowsTheAnalysersFrequencies)
{
    auto s = ForceEq();
    // Written without an UpdateViewFromModel call for id 11: no curve has been computed yet, and
    // the first computation reads the current value.
    P(11).value = 1.0f;  // +12 dB below 200 Hz
    ASSERT_TRUE(s->UpdateComputedCurve());
    const float low = s->GetFilterCurve(0)[5];
    EXPECT_NEAR(low, 12.0f, 0.3f);
    // The stream's rate changes: the columns' frequencies move, and so does
    // the curve, with no band parameter changed.
    lookup.streams.back()->SetRate(8000.0f);
    // The pull brings the new rate into the analysis, and the point layout follows it. The next
    // UpdateComputedCurve must therefore report a change once and then be clean again. The last
    // centre has to lie below 4000 Hz, half the new rate.
    s->Pull();
    ASSERT_EQ(s->GetAnalysis().GetSampleRate(), 8000.0f);
    EXPECT_TRUE(s->UpdateComputedCurve());
    EXPECT_FALSE(s->UpdateComputedCurve());
    const auto& centres = s->GetCentres();
    EXPECT_LT(centres.back(), 4000.0f);
}

TEST_F(EqFixture, ForceEqCurveIsFlatAtZeroGainAndFollowsALowShelf)
{
    auto s = ForceEq();
    ASSERT_TRUE(s->UpdateComputedCurve());
    EXPECT_FALSE(s->UpdateComputedCurve());  // clean until a band moves
    std::vector<float> curve = s->GetFilterCurve(0);
    ASSERT_EQ(curve.size(), 400u);
    for (float v : curve)
        EXPECT_NEAR(v, 0.0f, 1e-3f);
    // +12 dB on the low shelf at 200 Hz, curve 0.
    P(11).value = 1.0f;
    s->UpdateViewFromModel(11);
    EXPECT_TRUE(s->IsCurveDirty());
    ASSERT_TRUE(s->UpdateComputedCurve());
    curve = s->GetFilterCurve(0);
    const auto& centres = s->GetCentres();
    // The first column whose centre is not below f. This relies on ascending centres; a frequency
    // above the last centre would give 400, one past the end of the curve, so the probes stay
    // within the axis.
    auto column = [&](float f) {
        return static_cast<std::size_t>(std::lower_bound(centres.begin(), centres.end(), f) - centres.begin());
    };
    EXPECT_NEAR(curve[column(10.0f)], 12.0f, 0.3f);
    EXPECT_NEAR(curve[column(5.0f)], 12.0f, 0.1f);
    EXPECT_NEAR(curve[column(10000.0f)], 0.0f, 0.05f);
    // At the corner a shelf is at about half its gain, 6 dB of 12. The bounds are loose because
    // the column's centre is only near 200 Hz.
    EXPECT_GT(curve[column(200.0f)], 3.0f);
    EXPECT_LT(curve[column(200.0f)], 9.0f);
}

TEST_F(EqFixture, ForceFilterAtTheEndsOfItsRangesIsFlat)
{
    const char* names[] = {"Low Pass Frequency", "Low Pass Resonance", "High Pass Frequency", "High Pass Resonance"};
    std::vector<std::pair<int, std::string>> list = {{0, "Spectrum Stream 1"}};
    for (int i = 0; i < 4; ++i) {
        list.push_back({10 + i, names[i]});
        if (i % 2 == 0)
            P(10 + i).mapping = std::make_unique<MappingHolder>(20.0f, 20000.0f, 1, 0.0f);
    }
    // At these ends, 20000 Hz for the low pass and 20 Hz for the high pass, a filter counts as
    // off. That is why the curve must be exactly 0 although both resonances are 0.7, which would
    // otherwise leave a peak.
    P(10).value = 1.0f;  // low pass at its top
    P(12).value = 0.0f;  // high pass at its bottom
    P(11).value = P(13).value = 0.7f;
    auto s = Make("nb-spectrum-streams=\"1\" filter-curve-type=\"force-filter\"", Params(list));
    TestStream* stream = lookup.Add(48000.0f);
    P(0).data = AddressBytes(stream);
    s->UpdateViewFromModel(0);
    ASSERT_TRUE(s->UpdateComputedCurve());
    for (float v : s->GetFilterCurve(0))
        EXPECT_EQ(v, 0.0f);
    // Moved off its top, the low pass cuts the top of the spectrum.
    P(10).value = 0.05f;
    s->UpdateViewFromModel(10);
    s->UpdateComputedCurve();
    EXPECT_LT(s->GetFilterCurve(0)[399], -40.0f);

    // Dragging a band point to the top sets its resonance to 1, to the
    // middle to 0.
    const juce::Point<float> lp = s->GetBandPoint(0);
    // Band points measure y upwards from the bottom edge and mouse events downwards from the top,
    // hence 200 - y for a widget 200 high.
    const int x = juce::roundToInt(lp.x), y = juce::roundToInt(200.0f - lp.y);
    s->mouseDown(At(*s, x, y));
    ASSERT_EQ(s->GetDraggedBand(), 0);
    // The subtraction gives mouse y 0, the top edge, and the one in the next drag leaves 100, the
    // middle. The resonance thus runs over the upper 100 pixels, and the tolerance of 1 / 100 is
    // one pixel of that way.
    s->mouseDrag(At(*s, x, y - juce::roundToInt(200.0f - lp.y)));
    EXPECT_NEAR(P(11).value, 1.0f, 1.0f / 100.0f);
    s->mouseDrag(At(*s, x, 100 - (y - juce::roundToInt(200.0f - lp.y))));
    EXPECT_NEAR(P(11).value, 0.0f, 1.0f / 100.0f);
    s->mouseUp(At(*s, x, 100));
    EXPECT_EQ(s->GetDraggedBand(), -1);
    EXPECT_EQ(s->GetSelectedBand(), 0);
}

TEST_F(EqFixture, APointIsHitWithin19PixelsAndNot20)
{
    auto s = ForceEq();
    const juce::Point<float> bell = s->GetBandPoint(1);
    ASSERT_FLOAT_EQ(bell.y, 100.0f);  // 0 dB: half the height
    const int x = juce::roundToInt(bell.x);
    for (const auto& [dy, hit] : std::vector<std::pair<int, bool>>{{19, true}, {-19, true}, {20, false}, {-20, false}}) {
        SCOPED_TRACE(dy);
        EXPECT_EQ(s->BandAt({x, 100 + dy}), hit ? 1 : -1);
    }
    // The same limit through real presses: 120 is 20 pixels from the point and selects nothing,
    // 119 is 19 away and both selects the band and starts a drag.
    s->mouseDown(At(*s, x, 120));
    EXPECT_EQ(s->GetSelectedBand(), -1);
    EXPECT_EQ(s->GetDraggedBand(), -1);
    s->mouseDown(At(*s, x, 119));
    EXPECT_EQ(s->GetSelectedBand(), 1);
    EXPECT_EQ(s->GetDraggedBand(), 1);
    // A press elsewhere ends the drag and keeps the selection.
    s->mouseDown(At(*s, x, 10));
    EXPECT_EQ(s->GetDraggedBand(), -1);
    EXPECT_EQ(s->GetSelectedBand(), 1);
}

// At a scale of 2 the reach doubles: 38 pixels hit, 40 do not.
class ScaledEq : public EQSpectrum
{
public:
    using EQSpectrum::EQSpectrum;
    float GetScaleFactor() const override { return 2.0f; }
};

TEST_F(EqFixture, TheReachOfAPointScalesWithTheEditor)
{
    // Create would make a plain EQSpectrum, so the subclass is constructed from a hand-written
    // Config and its attributes are read by a separate call. The roles take nine ids in the order
    // ForceEq uses, again with i / 3 as the band and i % 3 as the role.
    EQSpectrum::Config config;
    config.type = EQSpectrum::CurveType::ForceEq;
    config.streams = {0};
    for (int i = 0; i < 9; ++i) {
        const int id = 10 + i;
        config.roles[static_cast<std::size_t>(i)] = id;
        if (i % 3 == 0)
            P(id).mapping = std::make_unique<MappingHolder>(20.0f, 20000.0f, 1, 0.0f);
        P(id).value = i % 3 == 1 ? 0.5f : i % 3 == 2 ? 0.0f : std::array<float, 3>{0.02f, 0.3f, 0.8f}[i / 3];
    }
    ScaledEq s("eq", &generator, config);
    s.ReadSpectrumAttributes(nodes.Node("<eq_spectrum title=\"eq\"/>"), "eq", shared, 1);
    s.setBounds(0, 0, 400, 200);
    s.UpdateChildrenBounds();
    s.SetFeedbackStreamLookup(&lookup);
    TestStream* stream = lookup.Add(48000.0f);
    P(0).data = AddressBytes(stream);
    s.UpdateViewFromModel(0);
    const int x = juce::roundToInt(s.GetBandPoint(1).x);
    EXPECT_EQ(s.BandAt({x, 100 + 38}), 1);
    EXPECT_EQ(s.BandAt({x, 100 - 39}), 1);
    EXPECT_EQ(s.BandAt({x, 100 + 40}), -1);
    EXPECT_EQ(s.BandAt({x, 100 - 40}), -1);
}

TEST_F(EqFixture, DraggingABellMovesItsFrequencyAndGain)
{
    auto s = ForceEq();
    const juce::Point<float> bell = s->GetBandPoint(1);
    const int x = juce::roundToInt(bell.x);
    s->mouseDown(At(*s, x, 105));  // 5 below the point: the offset keeps the grip
    s->mouseDrag(At(*s, x + 50, 55));
    // The press was 5 pixels below the point, so a drag to 55 puts the point at 50, a quarter of
    // the height from the top: 1 - 50 / 200 = 0.75, or +6 dB. Without the grip offset the point
    // would jump to the mouse.
    EXPECT_NEAR(P(14).value, 1.0f - 50.0f / 200.0f, 1e-6f);
    // The grip: the point's column (truncated) less the press.
    const float f = s->GetCentres()[static_cast<std::size_t>(static_cast<int>(bell.x) + 50)];
    EXPECT_NEAR(P(13).value, (f - 20.0f) / 19980.0f, 1e-5f);
    EXPECT_TRUE(P(14).notifies.back());
    // Disabled, the widget ignores drags.
    s->setEnabled(false);
    const std::size_t writes = P(14).writes.size();
    s->mouseDrag(At(*s, x, 5));
    EXPECT_EQ(P(14).writes.size(), writes);
}

TEST_F(EqFixture, TheEditedBandFollowsTheSelection)
{
    auto s = ForceEq("", true);
    // With the parameter bound, a band is selected from the start; without it the selection begins
    // at -1, as the hit test above shows.
    EXPECT_EQ(s->GetSelectedBand(), 0);
    const juce::Point<float> bell = s->GetBandPoint(1);
    s->mouseDown(At(*s, juce::roundToInt(bell.x), 100));
    ASSERT_FALSE(P(20).writes.empty());
    // Band 1 of three is written as 1 / (3 - 1) = 0.5. The write goes out without the notify flag,
    // unlike the gain written by a drag.
    EXPECT_FLOAT_EQ(P(20).writes.back(), 0.5f);
    EXPECT_FALSE(P(20).notifies.back());
    // And the other way: the parameter selects the band.
    P(20).value = 1.0f;
    s->UpdateViewFromModel(20);
    EXPECT_EQ(s->GetSelectedBand(), 2);
}

TEST_F(EqFixture, ADoubleClickWithoutFrequencyResetResetsTheGainOnly)
{
    auto s = ForceEq("reset-frequency=\"false\"");
    P(14).value = 0.9f;
    P(13).value = 0.3f;
    s->UpdateViewFromModel(14);
    // A gain of 0.9 moves the point up from the middle, so the place to click is read from the
    // widget and not assumed to be y = 100.
    const juce::Point<float> bell = s->GetBandPoint(1);
    const int x = juce::roundToInt(bell.x), y = juce::roundToInt(200.0f - bell.y);
    s->mouseDoubleClick(At(*s, x, y));
    EXPECT_FLOAT_EQ(P(14).value, 0.5f);
    EXPECT_FLOAT_EQ(P(13).value, 0.3f);
    // The second display leaves the attribute out and resets both values, so resetting the
    // frequency is the default. ForceEq has put the values back, which is why the gain is moved
    // again; the default of 0.2 differs from the current 0.049, so a reset can be told from no
    // change.
    auto r = ForceEq();
    P(14).value = 0.9f;
    P(13).defaultValue = 0.2f;
    const juce::Point<float> b2 = r->GetBandPoint(1);
    r->mouseDoubleClick(At(*r, juce::roundToInt(b2.x), juce::roundToInt(200.0f - b2.y)));
    EXPECT_FLOAT_EQ(P(14).value, 0.5f);
    EXPECT_FLOAT_EQ(P(13).value, 0.2f);
}

TEST_F(EqFixture, TheSimpleLowPassNeverPassesTheHighPass)
{
    for (int id : {2, 3})
        P(id).mapping = std::make_unique<MappingHolder>(20.0f, 20000.0f, 1, 0.0f);
    P(2).value = 0.8f;  // low pass
    P(3).value = 0.4f;  // high pass
    auto s = Make("nb-spectrum-streams=\"1\" filter-curve-type=\"simple-hp-lp\"",
                  Params({{0, "Spectrum Stream 1"}, {2, "Low Pass Frequency"}, {3, "High Pass Frequency"}}));
    TestStream* stream = lookup.Add(48000.0f);
    P(0).data = AddressBytes(stream);
    s->UpdateViewFromModel(0);
    // The low pass is band 1 here, although its parameter comes before the high pass in the list.
    // Its point is 160 above the bottom, which is mouse y 40.
    const juce::Point<float> lp = s->GetBandPoint(1);
    EXPECT_FLOAT_EQ(lp.y, 160.0f);
    const int x = juce::roundToInt(lp.x), y = 40;
    s->mouseDown(At(*s, x, y));
    ASSERT_EQ(s->GetDraggedBand(), 1);
    // Column 5 is far below the high pass, so the low pass stops at the high pass's own value,
    // 0.4. Dragged to the last column it moves freely again, past 0.9 or about 18 kHz.
    s->mouseDrag(At(*s, 5, y));
    EXPECT_NEAR(P(2).value, 0.4f, 1e-5f);
    s->mouseDrag(At(*s, 399, y));
    EXPECT_GT(P(2).value, 0.9f);
    // The tooltip shows the selected band's frequency alone.
    std::vector<TooltipContent> list;
    s->GetParamDisplayInfos(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].paramId, 2);
    // The expected text is the mapped value in whole hertz followed by a space, which belongs to
    // the text.
    const float plain = 20.0f + 19980.0f * P(2).value;
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.0f ", static_cast<double>(plain));
    EXPECT_EQ(list[0].valueText, expected);
    // The list is passed in with the entry from before and must still have one entry afterwards:
    // the call replaces the contents and does not append. The force-eq display below likewise has
    // to empty it.
    s->GetParamDescriptionInfos(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].valueText.empty());
    EXPECT_EQ(list[0].paramName, P(2).name);
    // No tooltip entries in the other modes.
    auto eq = ForceEq();
    eq->GetParamDisplayInfos(list);
    EXPECT_TRUE(list.empty());
}

// Malformed numbers of the description fail with the standard conversion
// texts, whatever the C++ library's own wording.
TEST_F(EqFixture, MalformedFillPairsAndThicknessesGiveTheStandardConversionErrors)
{
    for (int id : {2, 3, 4})
        P(id).dataSize = 4;
    // Feedback mode goes by position, so free titles will do: one stream, three filters, then the
    // width parameter.
    const std::string params = Params({{0, "s"}, {2, "a"}, {3, "b"}, {4, "c"}, {5, "w"}});
    const std::string feedback = "nb-spectrum-streams=\"1\" filter-curve-type=\"feedback\" nb-filter-feedbacks=\"3\" ";
    struct Case
    {
        std::string attributes, children, message;
    };
    const Case cases[] = {
        {"", "<fill-between-filters>x,2</fill-between-filters>", "invalid stoi argument"},
        {"", "<fill-between-filters>1,99999999999</fill-between-filters>", "stoi argument out of range"},
        {"filter-curve-thickness-2=\"thick\"", "", "invalid stof argument"},
        {"filter-curve-thickness-2=\"1e99\"", "", "stof argument out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes + c.children);
        // The whole text is compared here, so the conversion error must arrive without the
        // element's title in front. 99999999999 does not fit an int and 1e99 does not fit a float,
        // which gives the two out of range cases.
        std::string error = "no error";
        try {
            Make(feedback + c.attributes, params + c.children, 300, 100);
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.message);
    }
}

TEST_F(EqFixture, FeedbackCurvesTheirWidthAndTheirFilters)
{
    for (int id : {2, 3, 4})
        P(id).dataSize = 4;
    P(5).mapping = std::make_unique<MappingHolder>(0.0f, 2000.0f, 1, 0.0f);
    // Filter numbers start at 1 in attributes, child elements and slots but at 0 in the getters,
    // so thickness-2 shows up at index 1 and the pair 1,2 as {0, 1}. A numbered attribute wins
    // over the general one: filter 1 keeps thickness 3 while filter 2 gets 6.5.
    auto s = Make("nb-spectrum-streams=\"1\" filter-curve-type=\"feedback\" nb-filter-feedbacks=\"3\" "
                  "filter-color-1=\"ff010101\" filter-color-2=\"ff020202\" filter-color-3=\"ff030303\" "
                  "filter-curve-thickness=\"3\" filter-curve-thickness-2=\"6.5\" fill-between-filters-fadein=\"50\" "
                  "spectrum-color=\"ff999999\" spectrum-color-1=\"ff0a0b0c\" spectrum-outline-color-1=\"ff0d0e0f\"",
                  Params({{0, "s"}, {2, "a"}, {3, "b"}, {4, "c"}, {5, "w"}}) +
                      "<fill-between-filters>1,2</fill-between-filters><fill-between-filters>1,9</fill-between-filters>",
                  300, 100);
    ASSERT_EQ(s->GetFilterCount(), 3u);
    // The display counts five parameters: the stream's look takes numbered names.
    ASSERT_EQ(s->GetColours(0).size(), 1u);
    EXPECT_EQ(s->GetColours(0)[0].colour, 0xff0a0b0cu);
    EXPECT_EQ(s->GetOutlineColour(0), 0xff0d0e0fu);
    EXPECT_EQ(s->GetFilterColour(0), 0xff010101u);
    EXPECT_EQ(s->GetFilterColour(2), 0xff030303u);
    EXPECT_FLOAT_EQ(s->GetFilterThickness(0), 3.0f);
    EXPECT_FLOAT_EQ(s->GetFilterThickness(1), 6.5f);
    EXPECT_EQ(s->GetFillPairs(), (std::vector<std::pair<int, int>>{{0, 1}}));  // filter 9 does not exist
    // The width in pixels goes to the engine through the width parameter.
    ASSERT_FALSE(P(5).writes.empty());
    EXPECT_NEAR(P(5).writes.back(), 300.0f / 2000.0f, 1e-6f);
    EXPECT_FALSE(P(5).notifies.back());
    // A curve averaging 60 dB or more is hidden until a lower one comes.
    auto send = [&](int id, const std::vector<float>& values) {
        P(id).data.assign(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
        s->UpdateViewFromModel(id);
    };
    send(2, std::vector<float>(300, 60.0f));
    EXPECT_FALSE(s->HasFilterCurve(0));
    send(2, std::vector<float>(300, -6.0f));
    EXPECT_TRUE(s->HasFilterCurve(0));
    EXPECT_EQ(s->GetFilterCurve(0).size(), 300u);

    // Filter numbers outside 1 .. 3 are ignored by the slots.
    for (int n : {0, 4, -2}) {
        Call(*s, "DisplayFilter", n, 0);
        Call<const std::string&, int>(*s, "SetFilterColor", std::string("ffabcdef"), n);
        // One of the two numbers is valid here; the pair must still be dropped as a whole.
        Call<const std::string&, int>(*s, "FillBetweenFilters", std::string(std::to_string(n) + ",1"), 1);
    }
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(s->IsFilterVisible(i));
    EXPECT_EQ(s->GetFilterColour(1), 0xff020202u);
    EXPECT_EQ(s->GetFillPairs().size(), 1u);
    Call<const std::string&, int>(*s, "FillBetweenFilters", std::string("2,1"), 1);  // present in the other order
    // A new pair is stored in the order given, {2, 1}, and not sorted; only the test for a pair
    // already present disregards the order.
    Call<const std::string&, int>(*s, "FillBetweenFilters", std::string("3,2"), 1);
    EXPECT_EQ(s->GetFillPairs(), (std::vector<std::pair<int, int>>{{0, 1}, {2, 1}}));
    // A last argument of 0 removes the pair.
    Call<const std::string&, int>(*s, "FillBetweenFilters", std::string("1,2"), 0);
    EXPECT_EQ(s->GetFillPairs(), (std::vector<std::pair<int, int>>{{2, 1}}));

    // Hidden at once, back over max(50 / 10, 1) = 5 steps.
    Call(*s, "DisplayFilter", 2, 0);
    EXPECT_FALSE(s->IsFilterVisible(1));
    EXPECT_EQ(juce::Colour(s->FetchFadeColour(1)).getAlpha(), 0);
    Call(*s, "DisplayFilter", 2, 1);
    // Five steps need six fetches, the first being the transparent start. With (k / 5)^2 the alpha
    // is about 10 at frame 1, 92 at frame 3 and 163 at frame 4, and the full colour comes at frame
    // 5.
    std::vector<uint32_t> frames;
    for (int i = 0; i < 6; ++i)
        frames.push_back(s->FetchFadeColour(1));
    EXPECT_NE(frames[4], 0xff020202u);
    EXPECT_EQ(frames[5], 0xff020202u);
    EXPECT_GT(juce::Colour(frames[3]).getAlpha(), juce::Colour(frames[1]).getAlpha());
    // A feedback display has no band points.
    s->mouseDown(At(*s, 150, 50));
    EXPECT_EQ(s->GetDraggedBand(), -1);
    EXPECT_EQ(s->GetBandCount(), 0u);
}

}  // namespace
}  // namespace SpectrumTest
