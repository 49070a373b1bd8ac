// The updater's look-and-feel drawn into images: the colours of its buttons
// and the two forms of its progress bar.
#include <gtest/gtest.h>

#include <cstdlib>

#include "UpdaterLookAndFeel.h"

using namespace Korvane::Updater;

namespace {

class UpdaterLook : public ::testing::Test
{
protected:
    UpdaterLook() { lookAndFeel.setColour(juce::ProgressBar::foregroundColourId, juce::Colour(0xff00bcfa)); }

    juce::Colour ButtonCentre(bool over, bool down)
    {
        juce::TextButton button("Quit");
        button.setBounds(0, 0, 110, 30);
        juce::Image image(juce::Image::ARGB, 110, 30, true);
        juce::Graphics g(image);
        lookAndFeel.drawButtonBackground(g, button, juce::Colour(0xff47464d), over, down);
        return image.getPixelAt(55, 15);
    }

    juce::Image Bar(double progress, const juce::String& text)
    {
        juce::ProgressBar bar(progress);
        bar.setLookAndFeel(&lookAndFeel);
        juce::Image image(juce::Image::ARGB, 200, 20, true);
        juce::Graphics g(image);
        lookAndFeel.drawProgressBar(g, bar, 200, 20, progress, text);
        bar.setLookAndFeel(nullptr);
        return image;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    UpdaterLookAndFeel lookAndFeel;
};

TEST_F(UpdaterLook, AHoveredOrPressedButtonIsBrighterByFourTenths)
{
    struct Case
    {
        bool over;
        bool down;
        juce::uint32 argb;
    };
    const Case cases[] = {
        {false, false, 0xff47464d},
        {true, false, 0xff7b7a7f},
        {false, true, 0xff7b7a7f},
        {true, true, 0xff7b7a7f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ButtonCentre(c.over, c.down).getARGB(), c.argb) << c.over << c.down;
}

TEST_F(UpdaterLook, TheBarFillsItsShareOrShowsStripesThatRepeat)
{
    const juce::uint32 foreground = 0xff00bcfa;
    const juce::uint32 background = 0xffeeeeee;
    const juce::Image half = Bar(0.5, {});
    // An empty text draws only the background.
    EXPECT_EQ(half.getPixelAt(10, 2).getARGB(), background);
    const juce::Image filled = Bar(0.25, "25%");
    EXPECT_EQ(filled.getPixelAt(10, 2).getARGB(), foreground);
    EXPECT_EQ(filled.getPixelAt(49, 2).getARGB(), foreground);
    EXPECT_EQ(filled.getPixelAt(51, 2).getARGB(), background);
    EXPECT_EQ(Bar(1.0, "100%").getPixelAt(199, 2).getARGB(), foreground);

    for (const double undetermined : {-1.0, 1.5})
    {
        const juce::Image stripes = Bar(undetermined, {});
        int striped = 0;
        for (int x = 0; x < 160; ++x)
        {
            // The period is twice the height (edges are smoothed alike, to a
            // step of rounding).
            const juce::Colour a = stripes.getPixelAt(x, 10);
            const juce::Colour b = stripes.getPixelAt(x + 40, 10);
            EXPECT_LE(std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen()) +
                          std::abs(a.getBlue() - b.getBlue()),
                      6)
                << x;
            striped += stripes.getPixelAt(x, 10).getARGB() != background ? 1 : 0;
        }
        EXPECT_GT(striped, 0);
        EXPECT_LT(striped, 160);
    }
}

} // namespace
