// The display features: the colour that follows the value, the cover at the
// default value and the random fader's band and marker.
#include <cmath>

#include "Sliders3TestSupport.h"
#include "jucekorvanelib/widgets/sliders/features/WithFaderRandomAndTooltip.h"
#include "jucekorvanelib/widgets/sliders/views/SoftBar.h"

namespace SliderTest {
namespace {

TEST_F(Sliders3Fixture, VaryingOpacityFollowsTheDistanceFromTheOrigin)
{
    auto slider = Build3(R"(<slider param="p0" type="hiddenandvarying"/>)");
    slider->SetBackgroundColour(juce::Colour(0xFF102030u));
    // Default settings: span 0.5, alpha from 0.5 to 1. At 0.75, t = 0.25 / 0.5 = 0.5 and the alpha
    // 0.75 * 255 = 191.25 becomes 191; 0.25 mirrors it and both ends give 255.
    for (const auto& [value, alpha] : {std::pair{0.5f, 128}, std::pair{0.75f, 191}, std::pair{0.0f, 255},
                                       std::pair{1.0f, 255}, std::pair{0.25f, 191}}) {
        Q(0).value = value;
        slider->UpdateViewFromModel(0);
        const juce::Colour c = slider->GetBackground().GetColour();
        EXPECT_EQ(c.getAlpha(), alpha) << value;
        EXPECT_EQ(c.getARGB() & 0x00FFFFFFu, 0x00102030u) << value;
    }
}

TEST_F(Sliders3Fixture, VaryingColourBlendsTowardsTheExtremes)
{
    auto slider = Build3(R"(<slider param="p0" type="hiddenandvarying" positive-color="FF00FF00"
                                   neutral-color="FF808080" negative-color="FFFF0000"/>)");
    // The 0.25 case pins the truncation: red is (255 + 128) / 2 = 191.5 and has to come out as BF,
    // where rounding would give C0.
    for (const auto& [value, argb] : {std::pair{1.0f, 0xFF00FF00u}, std::pair{0.5f, 0xFF808080u},
                                      std::pair{0.25f, 0xFFBF4040u}, std::pair{0.0f, 0xFFFF0000u}}) {
        Q(0).value = value;
        slider->UpdateViewFromModel(0);
        EXPECT_EQ(slider->GetBackground().GetColour().getARGB(), argb) << value;
    }
}

TEST_F(Sliders3Fixture, HideOnDefaultCoversOrMakesTransparent)
{
    Q(0).defaultValue = 0.5f;
    Q(0).value = 0.5f;
    auto cover = Build3(R"(<slider param="p0" type="hiddenandvarying"/>)");
    auto& hide = dynamic_cast<WithHideOnDefaultValue&>(*cover);
    EXPECT_EQ(hide.GetCoverColour().getARGB(), 0xFF555555u);
    // No model update follows this change: GetCoverColour answers from the current value when
    // asked, and away from the default it gives a fully transparent colour.
    Q(0).value = 0.6f;
    EXPECT_EQ(hide.GetCoverColour().getARGB(), 0x00FFFFFFu);

    Q(1).defaultValue = 0.2f;
    Q(1).value = 0.2f;
    // In this mode the alpha of the whole component is switched. It is already 0 after the build,
    // and a model update is sent before 1 is expected again.
    auto transparent = Build3(R"(<slider param="p1" type="hiddenandvarying" hide-component-mode="1"/>)");
    EXPECT_EQ(transparent->getAlpha(), 0.0f);
    Q(1).value = 0.3f;
    transparent->UpdateViewFromModel(1);
    EXPECT_EQ(transparent->getAlpha(), 1.0f);
}

}  // namespace
}  // namespace SliderTest

namespace SliderTest {
namespace {

TEST_F(Sliders3Fixture, RandomFaderMarkerPositions)
{
    struct Case
    {
        const char* label;
        const char* attributes;
        float expected;
    };
    // The parameter 0.75 stands for a deviation of 2 * 0.75 - 1 = 0.5. Scaled, the marker is 0.5 +
    // 0.2 * 0.5 = 0.6; not scaled, the amount drops out and 0.5 + 0.5 = 1. The triangle case
    // yields 0.1 - sqrt(0.005), about 0.0293, so its marker is near 0.5059.
    for (const Case& c : {Case{"scaled", "", 0.6f}, Case{"not scaled", R"(scaled-rand-amount="0")", 1.0f},
                          Case{"triangle, scaled", R"(triangle-random="1")", 0.5f + 0.2f * (0.1f - std::sqrt(0.005f))}}) {
        Q(0).value = 0.5f;
        Q(1).value = 0.2f;
        Q(2).value = 0.75f;
        Q(3).value = 0.0f;
        const std::string xml = std::string(R"(<softbar param="p0" type="randomfader" fader-size="8" rand-color="FF00FF00" )") +
                                c.attributes + R"(><multiple_params param="p1" title="rand-amount"/>
                               <multiple_params param="p2" title="deviation"/>
                               <multiple_params param="p3" title="rand-lock"/></softbar>)";
        std::unique_ptr<ISlider> slider(CreateSliderFromXML(nodes.Node(xml), "knob", nullptr, shared));
        // Hands the amount, deviation and lock to the feature before the marker is read.
        for (int id : {1, 2, 3})
            slider->UpdateViewFromModel(id);
        auto& random = dynamic_cast<WithFaderRandom&>(*slider);
        EXPECT_NEAR(random.GetMarkerValue(0.5f), c.expected, 1e-4) << c.label;
        // Painting with the band and the marker does not disturb the values.
        slider->setBounds(0, 0, 30, 120);
        juce::Image image(juce::Image::ARGB, 30, 120, true);
        juce::Graphics g(image);
        slider->paintEntireComponent(g, false);
    }
    // For a triangle peaking at 0 the upper half inverts to max - sqrt((1 - u) * (max - min) *
    // max); u = 0 and u = 1 must return the two bounds, also when they are not symmetric.
    EXPECT_NEAR(WithFaderRandom::TriangularInverseCdf(0.75f, -0.1f, 0.1f), 0.1f - std::sqrt(0.25f * 0.2f * 0.1f), 1e-6);
    EXPECT_NEAR(WithFaderRandom::TriangularInverseCdf(0.0f, -0.1f, 0.3f), -0.1f, 1e-6);
    EXPECT_NEAR(WithFaderRandom::TriangularInverseCdf(1.0f, -0.1f, 0.3f), 0.3f, 1e-6);
}

}  // namespace
}  // namespace SliderTest

namespace SliderTest {
namespace {

class TooltipFader : public Sliders3Fixture
{
protected:
    std::unique_ptr<ISlider> Make(const std::string& attributes)
    {
        // Types are matched exactly, so this text has to stay letter for letter as it is.
        const std::string xml = R"(<softbar param="p0" type="radomfaderandtooltip" fader-size="8" )" + attributes +
                                R"(><multiple_params param="p1" title="rand-amount"/>
                                    <multiple_params param="p2" title="deviation"/></softbar>)";
        std::unique_ptr<ISlider> s(CreateSliderFromXML(nodes.Node(xml), "knob", nullptr, shared));
        s->UpdateViewFromModel(1);
        s->UpdateViewFromModel(2);
        return s;
    }
};

TEST_F(TooltipFader, ContinuousTooltipAndDeviationReset)
{
    auto m = std::make_unique<Korvane::MappingTools::MappingHolder>(0.0f, 100.0f, 1, 0.0f);
    Q(0).mapping = std::move(m);
    Q(0).value = 0.5f;
    Q(1).value = 0.2f;
    Q(2).value = 0.835f;  // deviation 0.67: generated 0.634
    auto s = Make("");
    auto& f = dynamic_cast<WithFaderRandomAndTooltip&>(*s);
    // 0.5 + 0.2 * 0.67 = 0.634 maps to 63 on the 0 to 100 scale; for 0.63 it is 0.764, hence 76.
    // The @ is expected literally in the returned text.
    EXPECT_EQ(f.MakeTooltip(0.5f), "Generated: 63 / Initial: @");
    EXPECT_EQ(f.MakeTooltip(0.63f), "Generated: 76 / Initial: @");
    Q(2).value = 0.5f;
    // A parameter at 0.5 is a deviation of 0, so nothing differs from the initial value and the
    // text is empty.
    s->UpdateViewFromModel(2);
    EXPECT_EQ(f.MakeTooltip(0.5f), "");
    // A press on the value resets the deviation first.
    Q(2).value = 0.9f;
    s->setBounds(0, 0, 30, 120);
    s->mouseDown(MouseEv(*s, 15, 60));
    EXPECT_EQ(Q(2).value, 0.5f);
}

TEST_F(TooltipFader, OctaveThumbAtQuarters)
{
    Q(0).nbValues = 5;
    auto s = Make(R"(is-octave="1")");
    auto& f = dynamic_cast<WithFaderRandomAndTooltip&>(*s);
    // 0.3 is expected at 0.5 although 0.25 is nearer, so the snap is no plain rounding to the
    // closest quarter.
    EXPECT_EQ(f.SnapThumb(0.3f), 0.5f);
    EXPECT_EQ(f.SnapThumb(0.8f), 0.75f);
    // Generated 0.8 from 0.6 (amount 0.2, deviation 1): shown +1 against index 3 of the initial value.
    f.mRandAmount = 0.2f;
    f.mDeviation = 1.0f;
    EXPECT_EQ(f.MakeTooltip(0.6f), "");  // both index 3
    // 0.3 + 0.2 = 0.5 falls on another index than 0.3, so here the text is shown.
    EXPECT_EQ(f.MakeTooltip(0.3f), "Generated: 0 / Initial: @");
}

}  // namespace
}  // namespace SliderTest
