// Fader features: checks of the thumb's images and sizes, jump to mouse, drag
// sensitivity, the fold and fade animations on the driven clock, the ghost.
#include "Sliders2TestSupport.h"
#include "jucekorvanelib/graphics/AFont.h"
#include "jucekorvanelib/widgets/sliders/features/WithFader.h"

namespace SliderTest {
namespace {

TEST_F(Sliders2Fixture, FaderChecksAndTheirMessages)
{
    TempImages images;
    const std::string a = images.Write("a.png", juce::Colours::red, 10, 6);
    const std::string b = images.Write("b.png", juce::Colours::blue, 12, 6);
    struct Case
    {
        std::string attributes;
        std::string message;
    };
    const Case cases[] = {
        {"", "Fader knob needs a fader-image or a fader-size"},
        {"fader-size=\"8\" fader-shape=\"Circle\"", "knob: Fader shape Circle doesn't exist."},
        {"fader-image=\"" + a + ".none\"", "Fader image " + a + ".none doesn't exist."},
        {"fader-size=\"8\" fader-image-hover=\"" + a + "\"", "Fader knob needs a fader-image to have a fader-image-hover"},
        {"fader-size=\"8\" fader-image-disabled=\"" + a + "\"",
         "Fader knob needs a fader-image to have a fader-image-disabled"},
        {"fader-image=\"" + a + "\" fader-image-hover=\"" + a + ".none\"", "Fader hover image " + a + ".none doesn't exists."},
        {"fader-image=\"" + a + "\" fader-image-hover=\"" + b + "\"",
         "The sizes of images fader-image and fader-image-hover do not match"},
        {"fader-size=\"8\" fader-with-text=\"1\" fader-with-static-text=\"1\"",
         "knob: cannot have both fader-display-text and fader-display-static-text."},
    };
    for (const Case& c : cases) {
        const std::string xml = "<slider param=\"p0\" type=\"fader\" " + c.attributes + "/>";
        EXPECT_EQ(WidgetTest::ErrorOf([&] { Build(xml); }), c.message) << c.attributes;
    }
    // With a fader size the image sizes are not compared; without, the
    // thumb takes the image's height on a vertical slider.
    EXPECT_EQ(WidgetTest::ErrorOf([&] {
                  Build("<slider param=\"p0\" type=\"fader\" fader-size=\"5\" fader-image=\"" + a +
                        "\" fader-image-hover=\"" + b + "\"/>");
              }),
              "no error");
    auto slider = Build("<slider param=\"p0\" type=\"fader\" fader-image=\"" + a + "\" fader-padding-width=\"-3\"/>");
    auto* fader = dynamic_cast<WithFader*>(slider.get());
    ASSERT_NE(fader, nullptr);
    EXPECT_FLOAT_EQ(fader->mFaderSize, 6.0f);
    const AttributeDescriptionMap& description = slider->GetAttributeDescriptions();
    for (const char* key : {"fader-image", "fader-size", "fader-shape", "jump-to-mouse", "fader-hit-box-expand"})
        EXPECT_EQ(description.descriptions.count(key), 1u) << key;
    EXPECT_EQ(description.descriptions.at("fader-image").getter(*slider).operator const std::string&(), a);
    EXPECT_EQ(fader->mPaddingWidth, 0);
    EXPECT_EQ(fader->mHoverColour, fader->mFaderColour);
    auto glow = Build("<slider param=\"p0\" type=\"fader\" fader-size=\"4\" fader-glow-size=\"0\"/>");
    EXPECT_TRUE(dynamic_cast<WithFader*>(glow.get())->mGlow);
    EXPECT_FLOAT_EQ(dynamic_cast<WithFader*>(glow.get())->mGlowSize, 0.0f);
    auto noGlow = Build("<slider param=\"p0\" type=\"fader\" fader-size=\"4\" fader-glow-size=\"-1\"/>");
    EXPECT_FALSE(dynamic_cast<WithFader*>(noGlow.get())->mGlow);
    EXPECT_FLOAT_EQ(dynamic_cast<WithFader*>(noGlow.get())->mGlowSize, 17.0f);
}

// "SetFaderImage" checks its name as the fader's own "fader-image" is
// checked: an empty name binds nothing on a fader that has a size, and a
// name that is no image fails.
TEST_F(Sliders2Fixture, SetFaderImageWithAnEmptyNameBindsNothing)
{
    auto slider = Build("<slider param=\"p0\" type=\"fader\" fader-size=\"4\"/>");
    bool invoked = false;
    EXPECT_NO_THROW(invoked = slider->Invoke<void(const std::string&)>("SetFaderImage", std::string()));
    EXPECT_TRUE(invoked);
    EXPECT_TRUE(slider->GetImagePath("fader-image").empty());
    EXPECT_EQ(WidgetTest::ErrorOf([&] {
                  slider->Invoke<void(const std::string&)>("SetFaderImage", std::string("no-such-fader.png"));
              }).rfind("Fader image no-such-fader.png doesn't exist.", 0),
              0u);
}

// A fader given only its size: transparent, glow 17, white arrows of 15
// that are not shown, jumping to the mouse, no tooltip position of its own.
TEST_F(Sliders2Fixture, FaderDefaultsWithOnlyItsSize)
{
    auto slider = Build("<slider param=\"p0\" type=\"fader\" fader-size=\"4\"/>");
    auto* fader = dynamic_cast<WithFader*>(slider.get());
    ASSERT_NE(fader, nullptr);
    EXPECT_EQ(fader->mFaderColour.getARGB(), 0u);
    EXPECT_FLOAT_EQ(fader->mGlowSize, 17.0f);
    EXPECT_FLOAT_EQ(fader->mArrowsSize, 15.0f);
    EXPECT_EQ(fader->mArrowsColour.getARGB(), 0xFFFFFFFFu);
    EXPECT_FALSE(fader->mDisplayArrows);
    // The arrows' icon font is taken when the fader is made, shown or not.
    EXPECT_EQ(AFont::GetInstance().GetFontName(fader->mArrowsFont), "fontawesome-webfont.ttf");
    EXPECT_TRUE(fader->mJumpToMouse);
    // The arrows' size is described for the editor like the others.
    EXPECT_EQ(slider->GetAttributeDescriptions().descriptions.count("fader-arrows-size"), 1u);
}

TEST_F(Sliders2Fixture, FaderJumpsToTheMouse)
{
    struct Case
    {
        const char* attributes;
        float x, y;
        float expected;
    };
    const Case cases[] = {
        {"", 5.0f, 0.0f, 1.0f},
        {"", 5.0f, 100.0f, 0.0f},
        {"", 5.0f, 25.0f, 0.75f},
        {"horizontal=\"1\"", 25.0f, 5.0f, 0.25f},
    };
    for (const Case& c : cases) {
        P(0).value = 0.5f;
        P(0).journal.clear();
        auto slider = Build(std::string("<slider param=\"p0\" type=\"fader\" fader-size=\"10\" fader-color=\"ffffffff\" ") +
                            c.attributes + "/>");
        slider->setBounds(0, 0, 100, 100);
        slider->mouseDown(Mouse(*slider, c.x, c.y));
        EXPECT_FLOAT_EQ(P(0).value, c.expected) << c.attributes << " " << c.y;
        ASSERT_FALSE(P(0).journal.empty());
        EXPECT_EQ(P(0).journal.front(), "begin");
    }
    // A press inside the thumb is left to the slider's drag.
    P(0).value = 0.5f;
    auto slider = Build("<slider param=\"p0\" type=\"fader\" fader-size=\"10\" fader-color=\"ffffffff\"/>");
    slider->setBounds(0, 0, 100, 100);
    slider->mouseDown(Mouse(*slider, 5, 50));
    EXPECT_FLOAT_EQ(P(0).value, 0.5f);
    // Thumb-only hit test.
    auto hit = Build("<slider param=\"p0\" type=\"fader\" fader-size=\"10\" fader-color=\"ffffffff\" enable-hit-test=\"1\"/>");
    hit->setBounds(0, 0, 100, 100);
    EXPECT_TRUE(hit->hitTest(5, 50));
    EXPECT_FALSE(hit->hitTest(5, 10));
}

TEST_F(Sliders2Fixture, FaderDragSensitivity)
{
    P(0).nbValues = 5;
    auto slider = Build("<slider param=\"p0\" type=\"fader\" fader-size=\"10\"/>");
    slider->setBounds(0, 0, 20, 200);
    auto* fader = dynamic_cast<WithFader*>(slider.get());
    const int id = 0;
    EXPECT_FLOAT_EQ(fader->GetDragSensitivity(Mouse(*slider, 1, 1), id), 0.5f / 200.0f);
    EXPECT_FLOAT_EQ(fader->GetDragSensitivity(Mouse(*slider, 1, 1, juce::ModifierKeys::ctrlModifier), id), 1000.0f);
    P(0).nbValues = 0;
    EXPECT_FLOAT_EQ(fader->GetDragSensitivity(Mouse(*slider, 1, 1), id), 1000.0f);
}

TEST_F(Sliders2Fixture, AutoFoldAnimatesThePaddingOnTenMillisecondTicks)
{
    auto slider = Build("<slider param=\"p0\" type=\"autofold\" fader-size=\"10\" fader-padding-width=\"8\" "
                        "fader-padding-fold-width=\"2\" fold-animation-duration-ms=\"100\"/>");
    auto* fold = dynamic_cast<WithAutoFoldFader*>(slider.get());
    ASSERT_NE(fold, nullptr);
    EXPECT_EQ(fold->mPaddingWidth, 2);  // starts folded
    fold->StartAnimation(true);
    EXPECT_TRUE(fold->GetTimer().isTimerRunning());
    EXPECT_EQ(fold->GetTimer().getTimerInterval(), 10);
    AdvanceMs(25);  // t = 0.25: ease 0.125
    fold->AnimationStep();
    EXPECT_EQ(fold->mPaddingWidth, 2);  // 2 + 6 * 0.125 = 2.75
    AdvanceMs(25);  // t = 0.5: ease 0.5
    fold->AnimationStep();
    EXPECT_EQ(fold->mPaddingWidth, 5);
    AdvanceMs(51);  // past the duration: target, timer stopped
    fold->AnimationStep();
    EXPECT_EQ(fold->mPaddingWidth, 8);
    EXPECT_FALSE(fold->GetTimer().isTimerRunning());

    auto instant = Build("<slider param=\"p0\" type=\"autofold\" fader-size=\"10\" fader-padding-height=\"4\" "
                         "fold-animation-duration-ms=\"0\"/>");
    auto* f0 = dynamic_cast<WithAutoFoldFader*>(instant.get());
    f0->StartAnimation(true);
    AdvanceMs(10);
    f0->AnimationStep();
    EXPECT_EQ(f0->mPaddingHeight, 4);
}

TEST_F(Sliders2Fixture, AutoFadeTicks)
{
    P(0).value = 0.2f;
    auto slider = Build("<slider param=\"p0\" type=\"autofade\" fade-in-time-ms=\"100\" fade-out-time-ms=\"100\"/>");
    auto* fade = dynamic_cast<WithAutoFade*>(slider.get());
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->mIdleTimeMs, 100u);  // from the fade-in time
    WithAutoFade::FadeTimer* timer = fade->GetFadeTimer();
    EXPECT_FALSE(timer->isTimerRunning());  // building does not fade in
    EXPECT_FLOAT_EQ(slider->getAlpha(), 0.0f);
    P(0).value = 0.4f;
    slider->UpdateViewFromModel(0);
    EXPECT_TRUE(timer->mFadingIn);
    EXPECT_EQ(timer->getTimerInterval(), 17);
    AdvanceMs(50);
    timer->timerCallback();
    EXPECT_NEAR(slider->getAlpha(), 0.5f, 0.01f);
    AdvanceMs(60);
    timer->timerCallback();  // fully opaque, holding
    EXPECT_FLOAT_EQ(slider->getAlpha(), 1.0f);
    EXPECT_FALSE(timer->mFadingIn);
    AdvanceMs(101);
    timer->timerCallback();  // idle time over: fade out
    EXPECT_TRUE(timer->mFadingOut);
    AdvanceMs(60);
    timer->timerCallback();
    EXPECT_NEAR(slider->getAlpha(), 0.4f, 0.01f);
    // A change during the fade-out fades in from the current opacity.
    P(0).value = 0.6f;
    slider->UpdateViewFromModel(0);
    EXPECT_TRUE(timer->mFadingIn);
    timer->timerCallback();
    EXPECT_NEAR(slider->getAlpha(), 0.4f, 0.02f);  // whole elapsed milliseconds, 8-bit alpha
    AdvanceMs(200);
    timer->timerCallback();
    EXPECT_FLOAT_EQ(slider->getAlpha(), 1.0f);
}

TEST_F(Sliders2Fixture, GhostPaintsOnlyWithAGhostValue)
{
    P(0).value = 0.5f;
    auto slider = Build("<softbar param=\"p0\" type=\"ghost\" ghost-color=\"ffff0000\"/>");
    slider->setBounds(0, 0, 100, 20);
    const auto redPixels = [&] {
        juce::Image out(juce::Image::ARGB, 100, 20, true);
        {
            juce::Graphics g(out);
            dynamic_cast<WithGhost*>(slider.get())->PaintContent(g);
        }
        int n = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 100; ++x)
                n += out.getPixelAt(x, y).getRed() > 128 ? 1 : 0;
        return n;
    };
    EXPECT_EQ(redPixels(), 0);  // ghost -1: nothing
    slider->OnParamValueChanged(0, 0.9f);
    EXPECT_FLOAT_EQ(slider->mGhostValue, 0.9f);
    EXPECT_GT(redPixels(), 0);
}

}  // namespace
}  // namespace SliderTest

namespace SliderTest {
namespace {

int CountPixels(const juce::Image& image, juce::Colour colour)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += image.getPixelAt(x, y) == colour ? 1 : 0;
    return n;
}

TEST_F(Sliders2Fixture, FaderPaintsItsThumbAtTheValue)
{
    P(0).value = 0.25f;
    auto slider = Build("<slider param=\"p0\" type=\"fader\" fader-size=\"10\" fader-color=\"ff00ff00\" "
                        "fader-padding-width=\"2\"/>");
    slider->setBounds(0, 0, 20, 100);
    juce::Image out(juce::Image::ARGB, 20, 100, true);
    {
        juce::Graphics g(out);
        dynamic_cast<WithFader*>(slider.get())->PaintContent(g);
    }
    // Thumb at y = (100 - 10) * 0.75 = 67.5, inset by 2 on the left and right.
    EXPECT_EQ(out.getPixelAt(10, 72), juce::Colour(0xff00ff00u));
    EXPECT_EQ(out.getPixelAt(0, 72).getAlpha(), 0);
    EXPECT_EQ(out.getPixelAt(10, 50).getAlpha(), 0);
    EXPECT_EQ(CountPixels(out, juce::Colour(0xff00ff00u)), 16 * 9);
}

// With the glow on, a translucent thumb is filled once: inside it, away
// from the outline, it shows as without glow; the glow and its outline lie
// around the edge.
TEST_F(Sliders2Fixture, AGlowingThumbIsFilledOnce)
{
    P(0).value = 0.25f;
    const auto paint = [&](const std::string& glow) {
        auto slider = Build("<slider param=\"p0\" type=\"fader\" fader-size=\"10\" fader-color=\"8000ff00\" "
                            "fader-padding-width=\"2\" " +
                            glow + "/>");
        slider->setBounds(0, 0, 20, 100);
        juce::Image out(juce::Image::ARGB, 20, 100, true);
        {
            juce::Graphics g(out);
            dynamic_cast<WithFader*>(slider.get())->PaintContent(g);
        }
        return out;
    };
    const juce::Image plain = paint("");
    const juce::Image glowing = paint("fader-glow-size=\"2\"");
    ASSERT_NEAR(plain.getPixelAt(10, 72).getAlpha(), 0x80, 1);
    EXPECT_EQ(glowing.getPixelAt(10, 72), plain.getPixelAt(10, 72));
    // Just outside the thumb's left edge (x = 2): only the glow paints there.
    EXPECT_EQ(plain.getPixelAt(1, 72).getAlpha(), 0);
    EXPECT_GT(glowing.getPixelAt(1, 72).getAlpha(), 0);
}

}  // namespace
}  // namespace SliderTest
