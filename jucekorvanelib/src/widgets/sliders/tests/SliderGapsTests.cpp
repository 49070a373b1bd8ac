// The fader arrows are drawn with the default icon font when the GUI names
// none.
#include <gtest/gtest.h>

#include "Sliders2TestSupport.h"
#include "jucekorvanelib/widgets/sliders/features/WithFader.h"

namespace SliderTest {
namespace {

// The pixels of a colour in a painted component.
int CountPixels(juce::Component& c, juce::Colour colour)
{
    const juce::Image image = c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f);
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y) == colour)
                ++n;
    return n;
}

TEST_F(Sliders2Fixture, FaderArrowsUseTheDefaultIconFont)
{
    const juce::Colour red(0xFFFF0000u);
    struct Case
    {
        const char* attributes;
        bool arrows;
    };
    for (const Case& c : {Case{"fader-display-arrows=\"1\"", true}, Case{"", false}})
    {
        auto slider = Build(std::string("<slider param=\"p0\" type=\"fader\" fader-size=\"8\" fader-arrows-size=\"14\" "
                                        "fader-arrows-color=\"FFFF0000\" ") +
                            c.attributes + "/>");
        auto* fader = dynamic_cast<WithFader*>(slider.get());
        ASSERT_NE(fader, nullptr) << c.attributes;
        P(0).value = 0.5f;
        slider->setBounds(0, 0, 40, 200);
        slider->UpdateViewFromModel(0);
        if (c.arrows)
        {
            // The icon font, found although no font file is in the resources.
            EXPECT_EQ(fader->mArrowsFont.getTypefaceName(), "FontAwesome");
            const juce::String next = juce::String::fromUTF8(fader->mNextIcon.c_str());
            EXPECT_GT(fader->mArrowsFont.getStringWidthFloat(next), 0.0f);
        }
        EXPECT_EQ(CountPixels(*slider, red) > 20, c.arrows) << c.attributes;
    }
}

}  // namespace
}  // namespace SliderTest
