/*
 * Checks the look-and-feel's XML settings and its drawing. Settings tests pass element strings
 * through Node into InitFromXML and read back numbers, texts and colours, or compare the error
 * text from ErrorOf. Drawing tests paint into blank software images and compare single pixels, or
 * put a spy renderer between the graphics object and the image to record the fonts and fills used.
 * The fixture keeps the toolkit running, registers a temporary resource folder for included files
 * and captures the log.
 */
#include <gtest/gtest.h>

#include "GraphicsTestSupport.h"
#include "XmlTestNodes.h"
#include "basictools/CException.h"
#include "basictools/Resources.h"
#include "basictools/XmlTools.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/ALookAndFeel.h"

using namespace Korvane::JuceKorvaneLib;
using Korvane::CException;

namespace {

class LookAndFeelTest : public ::testing::Test, protected GraphicsTest::XmlNodes
{
protected:
    LookAndFeelTest() { Korvane::Resources::GetInstance().AddNewResourcesPath(dir.path.string()); }
    // Gives the message of the error that reading the element raises, or "no error" when the
    // reading goes through.
    std::string ErrorOf(BaseLookAndFeel& lf, const std::string& element)
    {
        return GraphicsTest::ErrorOf([&] { lf.InitFromXML(Node(element), shared); });
    }
    // The image starts fully transparent, so an alpha of zero later means that nothing was drawn
    // on that pixel. The software type keeps the pixels in ordinary memory.
    static juce::Image Blank(int w, int h) { return juce::Image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType()); }

    // Declared first so that the toolkit is up before the members below are built and shuts down
    // after they are gone.
    juce::ScopedJuceInitialiser_GUI gui;
    GraphicsTest::TempFolder dir;
    GraphicsTest::LogCapture log;
    GraphicsTest::TestShared shared;
};

TEST_F(LookAndFeelTest, SettingsAndColoursFromXml)
{
    // The value of a string element is looked up among the string constants, so TICK in the XML
    // comes out as v.
    shared.mStringConstants["TICK"] = "v";
    BaseLookAndFeel lf("c");
    lf.InitFromXML(Node(R"(<lookandfeel><constants name="popupmenu-item-height" value="24"/>)"
                        R"(<constants name="combo-two-triangles" value="abc"/>)"
                        R"(<string name="popupmenu-tick-icon" value="TICK"/>)"
                        R"(<colour name="combobox-text" value="red"/><user_togglebutton/></lookandfeel>)"),
                   shared);
    EXPECT_EQ(lf.GetNumericSetting("popupmenu-item-height"), 24.0f);
    // Text that is no number reads as 0 and raises no error.
    EXPECT_EQ(lf.GetNumericSetting("combo-two-triangles"), 0.0f);
    EXPECT_EQ(lf.GetTextSetting("popupmenu-tick-icon"), "v");
    EXPECT_FALSE(lf.UsesDefaultToggleDrawing());
    // The single combobox-text entry sets all three of these ids.
    for (int id : {0x1000A00, 0x1000D00, 0x1000E00})
        EXPECT_EQ(lf.findColour(id), juce::Colours::red);
    lf.ScalePopupMenuFont(1.0f);
    // At scale 1 the menu font is as high as a font of 24 points, the configured item height;
    // withPointHeight converts points to the toolkit's own height unit.
    EXPECT_NEAR(lf.getPopupMenuFont().withPointHeight(24.0f).getHeight(), lf.getPopupMenuFont().getHeight(), 0.01);

    // Settings and colours can only be given under names the object already knows; an unknown name
    // is an error and never makes a new entry. The colour window-bg is refused here, while the
    // process-wide look-and-feel in the next test accepts it.
    const std::pair<const char*, const char*> errors[] = {
        {R"(<l><constants name="combo-radius" value="1"/></l>)",
         "Attribute combo-radius not initialized on lookandfeel CTOR"},
        {R"(<l><string name="nope" value="1"/></l>)", "Attribute nope not initialized on lookandfeel <string>"},
        {R"(<l><colour name="window-bg" value="red"/></l>)",
         "Colour window-bg is not a part of the colors available for look'n'feel customization."},
        {R"(<l><colour value="red"/></l>)", "Attribute (name) required not defined"},
        {R"(<l><xmlfile/></l>)", "Attribute (filename) required not defined"},
        {R"(<l><font/></l>)", "[XML] Invalid Node in LookAndFeel: font"},
    };
    for (const auto& [xml, message] : errors)
        EXPECT_NE(ErrorOf(lf, xml).find(message), std::string::npos) << xml;
}

TEST_F(LookAndFeelTest, ProcessWideColoursGoToTheColourTable)
{
    // Destroying first gives this test an instance without settings left by an earlier one.
    ALookAndFeel::Destroy();
    ALookAndFeel& lf = ALookAndFeel::GetInstance();
    // A null element is allowed, and the menu background then comes from the colour table.
    lf.InitFromXML(nullptr, shared);
    EXPECT_EQ(lf.findColour(juce::PopupMenu::backgroundColourId), AColour::GetInstance().GetColour("popupmenu-bg"));
    lf.InitFromXML(Node(R"(<l><colour name="window-bg" value="red"/><colour name="popupmenu-bg" value="blue"/></l>)"),
                   shared);
    // This name has no colour id to read back here; the XML value is found in the shared colour
    // table, where other users of the table see it too.
    EXPECT_EQ(AColour::GetInstance().GetColour("window-bg"), juce::Colours::red);
    EXPECT_EQ(lf.findColour(juce::PopupMenu::backgroundColourId), juce::Colours::blue);
    ALookAndFeel::Destroy();
    // Destroying the look-and-feel also ends the colour table, so references to the table must not
    // be kept beyond this point.
    EXPECT_FALSE(AColour::Exists());
}

TEST_F(LookAndFeelTest, IncludedFilesAndTheirChains)
{
    // The two files include each other: a.xml reads b.xml, which asks for a.xml again. Reading has
    // to end with an error that names the chain, where plain recursion would never end.
    dir.Write("lf/a.xml", R"(<rootnode><lookandfeel><constants name="combo-roundedcorner" value="9"/>)"
                          R"(<xmlfile filename="lf/b.xml"/></lookandfeel></rootnode>)");
    dir.Write("lf/b.xml", R"(<rootnode><lookandfeel><xmlfile filename="lf/a.xml"/></lookandfeel></rootnode>)");
    dir.Write("lf/noroot.xml", R"(<other/>)");
    BaseLookAndFeel lf("c");
    const std::string error = ErrorOf(lf, R"(<l><xmlfile filename="lf/a.xml"/></l>)");
    EXPECT_NE(error.find("xmlfile chain"), std::string::npos) << error;
    EXPECT_NE(error.find("a.xml -> "), std::string::npos) << error;
    // The constant stands before the include in a.xml, so its 9 was already applied when the chain
    // error came up: settings read before a failure stay in force.
    EXPECT_EQ(lf.GetNumericSetting("combo-roundedcorner"), 9.0f);

    // A file that exists but lacks the rootnode element is an error, unlike a file that is
    // missing.
    EXPECT_NE(ErrorOf(lf, R"(<l><xmlfile filename="lf/noroot.xml"/></l>)").find("Node (rootnode in file "),
              std::string::npos);
    // A missing file is only logged; reading goes on.
    EXPECT_EQ(ErrorOf(lf, R"(<l><xmlfile filename="lf/missing.xml"/><constants name="combo-txt-padding" value="3"/></l>)"),
              "no error");
    EXPECT_TRUE(log.Contains("Read xmlfilecomponent "));
    EXPECT_EQ(lf.GetNumericSetting("combo-txt-padding"), 3.0f);
}

TEST_F(LookAndFeelTest, ComponentLookAndFeelCopiesItsSource)
{
    BaseLookAndFeel source("s");
    source.InitFromXML(Node(R"(<l><colour name="scrollbar-thumb" value="red"/><user_togglebutton/>)"
                            R"(<colour name="popupmenu-separator-color" value="blue"/></l>)"),
                       shared);
    BaseLookAndFeel copy("c", source);
    EXPECT_EQ(copy.findColour(juce::ScrollBar::thumbColourId), juce::Colours::red);
    EXPECT_FALSE(copy.UsesDefaultToggleDrawing());
    // The copy takes over the scroll bar colour and the toggle setting, but the separator colour
    // is not carried along and has to be set on the copy itself.
    EXPECT_NE(copy.findColour(BaseLookAndFeel::kPopupMenuSeparatorColourId), juce::Colours::blue);
}

TEST_F(LookAndFeelTest, PopupMenuItemFigures)
{
    BaseLookAndFeel lf("c");
    lf.setColour(BaseLookAndFeel::kPopupMenuSeparatorColourId, juce::Colours::red);
    lf.setColour(juce::PopupMenu::highlightedBackgroundColourId, juce::Colours::blue);
    auto image = Blank(200, 40);
    {
        // The graphics object lives only in this block, so it is gone before the image is read or
        // replaced.
        juce::Graphics g(image);
        lf.drawPopupMenuItem(g, {0, 0, 200, 10}, true, true, false, false, false, {}, {}, nullptr, nullptr);
    }
    // The separator is (20, 5, 160, 1).
    EXPECT_EQ(image.getPixelAt(20, 5), juce::Colours::red);
    // The line starts at 20 and is 160 wide, so its last pixel is 179. Its neighbours 19 and 180
    // and the rows 4 and 6 must stay transparent.
    EXPECT_EQ(image.getPixelAt(179, 5), juce::Colours::red);
    EXPECT_EQ(image.getPixelAt(19, 5).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(180, 5).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(50, 4).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(50, 6).getAlpha(), 0);

    // A disabled highlighted item: full-colour highlight, inset by 1 and by 3 (0.015 x 200).
    image = Blank(200, 40);
    {
        juce::Graphics g(image);
        lf.drawPopupMenuItem(g, {0, 0, 200, 30}, false, false, true, false, false, "Item", {}, nullptr, nullptr);
    }
    // The two insets leave x from 4 to 195, and y ends at 28 in the 30-pixel item, so the probes
    // at 3 and 196 lie just outside and (195, 28) is the last corner inside.
    EXPECT_EQ(image.getPixelAt(4, 15), juce::Colours::blue);
    EXPECT_EQ(image.getPixelAt(3, 15).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(195, 28), juce::Colours::blue);
    EXPECT_EQ(image.getPixelAt(196, 15).getAlpha(), 0);
}

TEST_F(LookAndFeelTest, PopupMenuFontHeightFollowsTheItem)
{
    // The item font is area height / 1.4 whatever the configured size:
    // measure through a text-layout of the same font.
    BaseLookAndFeel lf("c");
    // The configured 50 differs from the 30-pixel area on purpose: a font taken from the setting
    // could not give the expected 30 / 1.4 = 21.43.
    lf.InitFromXML(Node(R"(<l><constants name="popupmenu-item-height" value="50"/></l>)"), shared);
    lf.ScalePopupMenuFont(1.0f);
    // Records the height of each font that is set and passes the call on, so the item is still
    // drawn as usual.
    struct Spy : juce::LowLevelGraphicsSoftwareRenderer
    {
        using LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;
        void setFont(const juce::Font& f) override
        {
            heights.push_back(f.getHeight());
            LowLevelGraphicsSoftwareRenderer::setFont(f);
        }
        std::vector<float> heights;
    };
    auto image = Blank(200, 30);
    // Graphics keeps only a reference to the renderer, so the spy is declared outside the block
    // and outlives it.
    Spy spy(image);
    {
        juce::Graphics g(spy);
        lf.drawPopupMenuItem(g, {0, 0, 200, 30}, false, true, false, false, false, "Item", {}, nullptr, nullptr);
    }
    ASSERT_FALSE(spy.heights.empty());
    // Only the first font set is judged.
    EXPECT_NEAR(spy.heights.front(), 21.43f, 0.01f);
}

TEST_F(LookAndFeelTest, TickBoxToggleAndScrollBar)
{
    BaseLookAndFeel lf("c");
    lf.InitFromXML(Node("<l><user_togglebutton/></l>"), shared);
    juce::ToggleButton button("Label");
    auto image = Blank(20, 20);
    {
        juce::Graphics g(image);
        lf.drawTickBox(g, button, 0, 0, 20, 20, true, true, false, false);
    }
    // The tick fits (3, 5, 13, 11): nothing of it outside, on the box colour.
    const juce::Colour box(0xFF2A2A2A), tick = AColour::GetInstance().GetColour("glint-blue");
    EXPECT_EQ(image.getPixelAt(2, 10), box);
    EXPECT_EQ(image.getPixelAt(17, 10), box);
    // The loop covers exactly that rectangle, x 3 to 15 and y 5 to 15. One pixel of the pure tick
    // colour is enough, because smoothed edge pixels are blends with the box colour.
    bool tickInside = false;
    for (int y = 5; y < 16; ++y)
        for (int x = 3; x < 16; ++x)
            tickInside = tickInside || image.getPixelAt(x, y) == tick;
    EXPECT_TRUE(tickInside);

    // A linear bar at 40.7 from x = 10 fills 30 pixels.
    juce::Slider slider;
    slider.setColour(juce::Slider::thumbColourId, juce::Colours::red);
    image = Blank(60, 10);
    {
        juce::Graphics g(image);
        lf.drawLinearSlider(g, 10, 0, 50, 10, 40.7f, 0, 0, juce::Slider::LinearBar, slider);
    }
    // 40.7 - 10 = 30.7 is cut to 30, so the fill covers x 10 to 39 and pixel 40 stays clear
    // instead of taking a blended edge.
    EXPECT_EQ(image.getPixelAt(39, 5), juce::Colours::red);
    EXPECT_EQ(image.getPixelAt(40, 5).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(9, 5).getAlpha(), 0);

    // A scroll bar without thumb draws nothing, not even its track.
    juce::ScrollBar bar(true);
    bar.setColour(juce::ScrollBar::backgroundColourId, juce::Colours::green);
    image = Blank(10, 100);
    {
        juce::Graphics g(image);
        lf.drawScrollbar(g, bar, 0, 0, 10, 100, true, 10, 0, false, false);
    }
    EXPECT_EQ(image.getPixelAt(5, 50).getAlpha(), 0);
    // thumbindent 2 on a 10-pixel bar: the thumb is inset by 2.
    bar.setColour(juce::ScrollBar::thumbColourId, juce::Colours::red);
    {
        juce::Graphics g(image);
        lf.drawScrollbar(g, bar, 0, 0, 10, 100, true, 10, 40, false, false);
    }
    // Before the inset the thumb spans y 10 to 49. Pixel (5, 11) still shows the track, so the
    // thumb is inset at its ends as well as at its sides.
    EXPECT_EQ(image.getPixelAt(5, 30), juce::Colours::red);
    EXPECT_EQ(image.getPixelAt(1, 30), juce::Colours::green);
    EXPECT_EQ(image.getPixelAt(5, 11), juce::Colours::green);
}

TEST_F(LookAndFeelTest, GlowPassAlphas)
{
    struct Spy : juce::LowLevelGraphicsSoftwareRenderer
    {
        using LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;
        // Notes the alpha of each fill before handing it on. For a gradient the first colour's
        // alpha stands for the whole fill.
        void setFill(const juce::FillType& f) override
        {
            alphas.push_back(f.isGradient() ? f.gradient->getColour(0).getAlpha() : f.colour.getAlpha());
            LowLevelGraphicsSoftwareRenderer::setFill(f);
        }
        std::vector<int> alphas;
    };
    BaseLookAndFeel lf("c");
    juce::Path p;
    p.startNewSubPath(0, 0);
    p.lineTo(10, 10);
    auto image = Blank(20, 20);
    {
        Spy spy(image);
        juce::Graphics g(spy);
        lf.DrawGlow(g, p, 4.0f, juce::Colours::red);
        // Both glows paint four passes, the plain one growing stronger from 5 to 26 and the
        // gradient one fading from 51 to 13. Comparing whole vectors fixes the number and the
        // order of the passes too.
        EXPECT_EQ(spy.alphas, (std::vector<int>{5, 10, 15, 26}));
    }
    {
        Spy spy(image);
        juce::Graphics g(spy);
        lf.DrawGradientGlow(g, p, 4.0f, juce::ColourGradient(juce::Colours::red, 0, 0, juce::Colours::blue, 10, 10, false));
        EXPECT_EQ(spy.alphas, (std::vector<int>{51, 26, 16, 13}));
    }
}

TEST_F(LookAndFeelTest, MissingFontsFallBack)
{
    BaseLookAndFeel lf("c");
    lf.InitFromXML(Node(R"(<l><string name="popupmenu-font" value="qv-missing-font.ttf"/></l>)"), shared);
    EXPECT_NO_THROW(lf.ScalePopupMenuFont(2.0f));
    // No item height is set in this XML, so the expected height is 32 points, the figure in force
    // without one, times the scale of 2.
    EXPECT_NEAR(lf.getPopupMenuFont().getHeight(), juce::Font().withPointHeight(32.0f).getHeight() * 2.0f, 0.01);
    // The icon font is not in the test resources: it comes from the system's
    // font package, not the plain fallback font.
    EXPECT_NE(lf.GetIconFont().getTypefaceName(), juce::Font(15.0f).getTypefaceName());
    // There is no substitute for the glyph font, so asking for it without its file throws, where
    // the menu font falls back.
    EXPECT_THROW(lf.GetGlyphFont(), CException);
}

}  // namespace

namespace {

// The file dialog's "up" button on the instrument's dark buttons: its arrow
// stands out from the button, as the toolkit's dark arrow would not.
TEST_F(LookAndFeelTest, TheFileDialogsUpArrowShowsOnTheDarkButton)
{
    BaseLookAndFeel lf("up");
    // The look-and-feel hands over a new button that the caller owns.
    std::unique_ptr<juce::Button> up(lf.createFileBrowserGoUpButton());
    ASSERT_NE(up, nullptr);
    up->setLookAndFeel(&lf);
    up->setSize(40, 30);
    juce::Image image = Blank(40, 30);
    {
        juce::Graphics g(image);
        up->paintEntireComponent(g, true);
    }
    // The button only refers to its look-and-feel, so it is detached as soon as the painting is
    // done.
    up->setLookAndFeel(nullptr);
    const juce::Colour button = lf.findColour(juce::TextButton::buttonColourId);
    float brightest = 0.0f;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            brightest = std::max(brightest, image.getPixelAt(x, y).getBrightness());
    // Brightness runs from 0 to 1, so the arrow has to beat the button by more than half the
    // range. Taking the brightest pixel of the whole image leaves the arrow's shape and place
    // free.
    EXPECT_GT(brightest - button.getBrightness(), 0.5f) << "the arrow does not stand out from the button";
}

}  // namespace
