// The OpenGL image keeping one texture per frame, drawn in a real window on
// Mesa and read back, and the colour swatch with its 4-byte parameter.
#include <array>

#include "BuilderTestSupport.h"
#include "GLReadBack.h"
#include "testsupport/Artefacts.h"
#include "jucekorvanelib/widgets/visuals/ColorPicker.h"
#include "jucekorvanelib/widgets/visuals/GLAnimatedImage.h"

namespace VisualsTest::ImageAndColour {
namespace {

using Korvane::ColorPicker;
using Korvane::JuceKorvaneLib::GLAnimatedImage;

juce::Image Filled(juce::Colour c, int w = 40, int h = 30)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    image.clear(image.getBounds(), c);
    return image;
}

class GLImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WidgetTest::EnsureToolkit();
        if (const std::string why = GLTest::SkipReason(); !why.empty())
            GTEST_SKIP() << why;
    }
};

// Ten frames set without invalidating: ten uploads the first time round,
// none the second; a layout empties the cache, as does closing the context.
TEST_F(GLImageTest, EachDistinctFrameIsUploadedOnce)
{
    using Image = GLTest::ReadBack<GLAnimatedImage>;
    GLTest::Window window(80, 60);
    auto* image = new Image("anim");
    window.Add(image, {0, 0, 80, 60});
    window.Open();
    std::vector<juce::Image> frames;
    for (int i = 0; i < 10; ++i)
        frames.push_back(Filled(juce::Colour::fromHSV(static_cast<float>(i) / 10.0f, 1.0f, 1.0f, 1.0f)));
    for (int round = 0; round < 2; ++round)
        for (const juce::Image& frame : frames) {
            image->SetComponentImage(frame, false);
            ASSERT_TRUE(GLTest::Window::WaitFrames(image->renders, 1));
        }
    EXPECT_EQ(image->GetUploadCount(), 10u);
    // The editor draws only when something asks for a frame.
    image->TriggerOpenGLRepaint();
    ASSERT_TRUE(GLTest::Window::WaitFrames(image->renders, 1));
    EXPECT_EQ(image->GetTextureCount(), 10u);
    // The last frame fills the widget, stretched.
    const juce::Colour shown = image->At(40, 30);
    const juce::Colour last = frames.back().getPixelAt(0, 0);
    EXPECT_NEAR(shown.getRed(), last.getRed(), 2);
    EXPECT_NEAR(shown.getGreen(), last.getGreen(), 2);
    EXPECT_NEAR(shown.getBlue(), last.getBlue(), 2);
    Korvane::TestSupport::SaveArtefactPng(image->Picture(), "widgets/glanimatedimage.png");

    // The frame the change asks for, then one asked for after it.
    image->setSize(70, 60);
    ASSERT_TRUE(GLTest::Window::WaitFrames(image->renders, 1));
    image->TriggerOpenGLRepaint();
    ASSERT_TRUE(GLTest::Window::WaitFrames(image->renders, 1));
    EXPECT_EQ(image->GetTextureCount(), 1u);
    // An invalidating image empties the cache as well.
    image->SetComponentImage(frames[0], true);
    ASSERT_TRUE(GLTest::Window::WaitFrames(image->renders, 1));
    image->TriggerOpenGLRepaint();
    ASSERT_TRUE(GLTest::Window::WaitFrames(image->renders, 1));
    EXPECT_EQ(image->GetTextureCount(), 1u);
    window.Close();
    EXPECT_EQ(image->GetTextureCount(), 0u);
}

// Three open and close cycles: each new context gets its textures anew.
TEST_F(GLImageTest, ReopeningTheEditorUploadsAgain)
{
    using Image = GLTest::ReadBack<GLAnimatedImage>;
    GLTest::Window window(80, 60);
    auto* image = new Image("anim");
    window.Add(image, {0, 0, 80, 60});
    image->SetComponentImage(Filled(juce::Colour(0xff2080c0)), false);
    for (int cycle = 1; cycle <= 3; ++cycle) {
        window.Open();
        ASSERT_TRUE(GLTest::Window::WaitFramesOf(*image, 2)) << cycle;
        EXPECT_EQ(image->GetUploadCount(), static_cast<std::size_t>(cycle));
        const juce::Colour c = image->At(10, 10);
        EXPECT_NEAR(c.getBlue(), 0xc0, 2) << cycle;
        window.Close();
        EXPECT_EQ(image->GetTextureCount(), 0u);
    }
}

class ColourPickerTest : public BuilderTest::BuilderFixture
{
protected:
    // A fresh builder with a data parameter "Col" of `size` bytes holding `bytes`.
    bool BuildPicker(int32_t size, const std::string& bytes, const std::string& attributes)
    {
        NewBuilder();
        builder->AddParam(7, "Col", {}, 0.0f);
        builder->params[7].dataSize = size;
        builder->params[7].bytes = bytes;
        return Build("<rootnode><components><colorpicker title=\"cp\" " + attributes +
                     " x=\"0\" y=\"0\" w=\"30\" h=\"20\"/></components></rootnode>");
    }
    ColorPicker* Picker() { return dynamic_cast<ColorPicker*>(Comp("cp")); }
};

TEST(ColourText, IsLowerCaseHexadecimalWithoutLeadingZeros)
{
    EXPECT_EQ(ColorPicker::ColourText(0xff2080c0u), "ff2080c0");
    EXPECT_EQ(ColorPicker::ColourText(0x0000abcdu), "abcd");
    EXPECT_EQ(ColorPicker::ColourText(0u), "0");
    const std::array<uint8_t, 4> bytes{0xc0, 0x80, 0x20, 0xff};
    EXPECT_EQ(ColorPicker::ColourOfData(bytes.data(), 4), 0xff2080c0u);
    EXPECT_EQ(ColorPicker::ColourOfData(bytes.data(), 3), 0x00ffffffu);
}

TEST_F(ColourPickerTest, TheParameterFillsTheSwatchAndAChoiceWritesItsFourBytes)
{
    const std::string bytes("\xc0\x80\x20\xff", 4);
    ASSERT_TRUE(BuildPicker(4, bytes, "param=\"Col\" init-color=\"ff000000\"")) << Error();
    ColorPicker* picker = Picker();
    ASSERT_NE(picker, nullptr);
    std::vector<std::string> emitted;
    Korvane::JuceKorvaneLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(picker->GetSignal("ColorChanged", entry));
    boost::signals2::scoped_connection c =
        boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.mValue)->connect(
            [&](const std::string& t) { emitted.push_back(t); });
    picker->UpdateViewFromModel(7);
    EXPECT_EQ(picker->GetColour(), 0xff2080c0u);
    ASSERT_EQ(emitted.size(), 1u);
    EXPECT_EQ(emitted[0], "ff2080c0");
    const juce::Image swatch = Korvane::TestSupport::PaintAndSave(*picker, "widgets/colorpicker.png");
    EXPECT_EQ(swatch.getPixelAt(15, 10).getARGB(), 0xff2080c0u);

    // The selector shows no alpha: a chosen colour is opaque.
    picker->TakeColour(juce::Colour(0x80102030u));
    EXPECT_EQ(builder->params[7].bytes, std::string("\x30\x20\x10\xff", 4));
    EXPECT_EQ(emitted.back(), "ff102030");
}

TEST_F(ColourPickerTest, ABlockOfAnotherSizeOrAMissingColourIsRefused)
{
    EXPECT_FALSE(BuildPicker(8, std::string(8, '\0'), "param=\"Col\" init-color=\"ff000000\""));
    EXPECT_NE(Error().find("data param must be a color => size should be 4 bytes"), std::string::npos) << Error();
    EXPECT_FALSE(BuildPicker(4, std::string(4, '\0'), "param=\"Col\""));
    EXPECT_NE(Error().find("init-color"), std::string::npos) << Error();
    // Unbound, the picker keeps its colour and writes nothing.
    ASSERT_TRUE(BuildPicker(4, std::string(4, '\0'), "init-color=\"ff00ff00\"")) << Error();
    Picker()->TakeColour(juce::Colour(0xff0000ffu));
    EXPECT_EQ(builder->params[7].bytes, std::string(4, '\0'));
    EXPECT_EQ(Picker()->GetColour(), 0xff0000ffu);
}

}  // namespace
}  // namespace VisualsTest::ImageAndColour
