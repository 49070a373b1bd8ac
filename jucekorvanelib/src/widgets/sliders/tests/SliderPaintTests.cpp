// Knobs painted into images.
#include <cmath>

#include "SliderTestSupport.h"
#include "widgets/sliders/views/SoftKnob.h"

namespace SliderTest {
namespace {

TEST_F(SliderFixture, DefaultKnobRingAndValueArc)
{
    P(0).value = 1.0f;
    auto slider = Build("<softknob param=\"p0\"/>");
    auto* knob = dynamic_cast<SoftKnob*>(slider.get());
    ASSERT_NE(knob, nullptr);
    knob->setBounds(0, 0, 100, 100);
    knob->GetBackground().SetColour(juce::Colours::blue);
    knob->GetForeground().SetColour(juce::Colours::red);
    juce::Image image(juce::Image::ARGB, 100, 100, true);
    {
        juce::Graphics g(image);
        knob->PaintContent(g);
    }
    auto at = [&](float r, float degrees) {
        const float a = degrees * juce::MathConstants<float>::pi / 180.0f;
        return image.getPixelAt(juce::roundToInt(50.0f + r * std::sin(a)), juce::roundToInt(50.0f - r * std::cos(a)));
    };
    // Ring between radius 30 and 50: the value arc (full) covers it.
    EXPECT_EQ(at(40.0f, 0.0f).getRed(), 255);
    EXPECT_EQ(at(40.0f, 150.0f).getRed(), 255);
    EXPECT_EQ(at(40.0f, -150.0f).getRed(), 255);
    EXPECT_EQ(at(25.0f, 0.0f).getAlpha(), 0);   // inside the ring: nothing (no centre colour)
    EXPECT_EQ(at(40.0f, 170.0f).getAlpha(), 0); // beyond +153 degrees
    EXPECT_EQ(at(40.0f, -170.0f).getAlpha(), 0);

    // At value 0.5 the arc ends at 12 o'clock: the right half shows the track.
    P(0).value = 0.5f;
    image.clear(image.getBounds());
    {
        juce::Graphics g(image);
        knob->PaintContent(g);
    }
    EXPECT_EQ(at(40.0f, -90.0f).getRed(), 255);
    EXPECT_EQ(at(40.0f, 90.0f).getBlue(), 255);
    EXPECT_EQ(at(40.0f, 90.0f).getRed(), 0);
}

TEST_F(SliderFixture, KnobAttributeErrors)
{
    struct Case
    {
        const char* attributes;
        const char* message;
    };
    for (const Case& c : {Case{"bipolar=\"1\" reverse-ring-drawing=\"1\"",
                               "softknob: bipolar and reverse-ring-drawing can't be used at the same time."},
                          Case{"background-value-span-min=\"1\"",
                               "softknob: value of background-value-span-min should be in [0;1["},
                          Case{"background-value-span-min=\"0.2\" background-value-span-max=\"0.2\"",
                               "softknob: value of background-value-span-min should be strictly less than value of "
                               "background-value-span-max"},
                          Case{"ring-outline-3D=\"1\" background-value-span-max=\"0.9\"",
                               "softknob: ring-outline-3D needs background-value-span-min 0"},
                          Case{"ring-drop-shadow-position=\"under\"", "softknob: unknown ring shadow position : 'under'"},
                          Case{"ring-drop-shadow-offset=\"3\"", "[ShadowEffect] wrong offset declaration"},
                          Case{"center-shadow-position=\"top\"", "softknob: unknown center-shadow-position : 'top'"}}) {
        const std::string error =
            WidgetTest::ErrorOf([&] { Build(std::string("<softknob param=\"p0\" ") + c.attributes + "/>"); });
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
}

TEST_F(SliderFixture, CentreDiscAndSizeRule)
{
    P(0).value = 0.0f;
    auto slider = Build("<softknob param=\"p0\" center-color=\"FF00FF00\" ring-thickness=\"0\" center-size=\"0.5\"/>");
    auto* knob = dynamic_cast<SoftKnob*>(slider.get());
    EXPECT_TRUE(knob->HasCenter());
    EXPECT_FLOAT_EQ(knob->mRingThickness, 0.44f);
    EXPECT_FLOAT_EQ(knob->mHoverRingThickness, 0.44f);
    knob->setBounds(0, 0, 100, 100);
    juce::Image image(juce::Image::ARGB, 100, 100, true);
    {
        juce::Graphics g(image);
        knob->PaintContent(g);
    }
    EXPECT_EQ(image.getPixelAt(50, 30).getARGB(), 0xFF00FF00u);  // inside the disc of radius 25
    EXPECT_EQ(image.getPixelAt(50, 22).getAlpha(), 0);           // the gap up to the ring at 28
}

TEST_F(SliderFixture, ColourSlotIgnoresBadText)
{
    auto slider = Build("<softknob param=\"p0\"/>");
    auto* knob = dynamic_cast<SoftKnob*>(slider.get());
    ASSERT_TRUE(knob->Invoke<void(const std::string&)>("SetRingHoverColor", std::string("FF00FF00")));
    EXPECT_EQ(knob->mRingHoverColour.getARGB(), 0xFF00FF00u);
    EXPECT_NO_THROW(knob->Invoke<void(const std::string&)>("SetRingHoverColor", std::string("not a colour")));
    EXPECT_EQ(knob->mRingHoverColour.getARGB(), 0xFF00FF00u);
}

}  // namespace
}  // namespace SliderTest
