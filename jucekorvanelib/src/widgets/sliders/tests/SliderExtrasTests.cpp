// The knob's centre noise, value icon and centre text, the bar's gradient
// power, the parameter lists of slider elements and the popup position,
// painted into images and read from small XML fixtures.
#include <climits>
#include <cmath>

#include "jucekorvanelib/DeclarativeUI/TooltipManager.h"
#include "SliderTestSupport.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/graphics/Gradient.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"
#include "jucekorvanelib/widgets/sliders/views/SoftBar.h"
#include "jucekorvanelib/widgets/sliders/views/SoftKnob.h"
#include "jucekorvanelib/widgets/sliders/views/TextSlider.h"

namespace SliderTest {
namespace {

// The view of a slider painted alone into a transparent image.
juce::Image Paint(ISlider& slider, int w, int h)
{
    slider.setBounds(0, 0, w, h);
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics g(image);
    slider.PaintContent(g);
    return image;
}

// The box around the pixels that are mostly red.
juce::Rectangle<int> RedBox(const juce::Image& image)
{
    juce::Rectangle<int> box;
    bool any = false;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x) {
            const juce::Colour c = image.getPixelAt(x, y);
            if (c.getAlpha() > 128 && c.getRed() > 128 && c.getGreen() < 64 && c.getBlue() < 64) {
                const juce::Rectangle<int> pixel(x, y, 1, 1);
                box = any ? box.getUnion(pixel) : pixel;
                any = true;
            }
        }
    return box;
}

int CountColour(const juce::Image& image, juce::Rectangle<int> area, bool (*match)(juce::Colour))
{
    int n = 0;
    area = area.getIntersection(image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += match(image.getPixelAt(x, y)) ? 1 : 0;
    return n;
}

bool IsRed(juce::Colour c)
{
    return c.getAlpha() > 128 && c.getRed() > 128 && c.getGreen() < 64 && c.getBlue() < 64;
}

bool IsGreen(juce::Colour c)
{
    return c.getAlpha() > 128 && c.getGreen() > 128 && c.getRed() < 64 && c.getBlue() < 64;
}

// The value icon and the centre text need the icon font of the resources.
class KnobExtras : public SliderFixture
{
protected:
    KnobExtras() { Korvane::Resources::GetInstance().AddNewResourcesPath(QV_TEST_RESOURCES_DIR); }
    // The arrow glyph of the icon font.
    static constexpr const char* kArrow = "\xEE\xA9\x8A";
};

// The texture is drawn 1:1 from the disc's top-left corner, clipped to the
// disc, at "center-noise-alpha"; without "center-noise" it is not drawn.
TEST_F(KnobExtras, CentreNoiseTextureOverTheDisc)
{
    TempImages images;
    const std::string texture = images.Write("noise.png", juce::Colours::white, 20, 20);
    struct Case
    {
        std::string attributes;
        int red;  // of the disc pixel under the texture
    };
    for (const Case& c : {Case{"center-noise=\"1\" center-noise-alpha=\"0.5\" center-noise-texture=\"" + texture + "\"", 128},
                          Case{"center-noise=\"1\" center-noise-texture=\"" + texture + "\"", 255},
                          // A negative opacity is taken as 0: the texture does not show.
                          Case{"center-noise=\"1\" center-noise-alpha=\"-0.5\" center-noise-texture=\"" + texture + "\"", 0},
                          Case{"center-noise=\"0\" center-noise-texture=\"" + texture + "\"", 0}})
    {
        P(0).value = 0.0f;
        auto slider = Build("<softknob param=\"p0\" center-color=\"FF0000FF\" " + c.attributes + "/>");
        // 100 x 100: the disc has radius 27 around (50, 50); its box starts at 23.
        // The texture is bound under its key; the editor loads the bound
        // images into the image cache.
        if (c.red != 0) {
            ASSERT_FALSE(slider->GetImagePath("center-noise-texture").empty()) << c.attributes;
        }
        KorvaneImageManager::GetInstance().ReloadImage(slider->GetImagePath("center-noise-texture"));
        const juce::Image image = Paint(*slider, 100, 100);
        const juce::Colour under = image.getPixelAt(35, 35);
        EXPECT_NEAR(under.getRed(), c.red, 2) << c.attributes;
        EXPECT_EQ(under.getBlue(), 255) << c.attributes;
        // Inside the disc beyond the 20-pixel texture: the disc colour alone.
        EXPECT_EQ(image.getPixelAt(60, 60), juce::Colour(0xFF0000FFu)) << c.attributes;
        // Inside the texture's box but outside the disc: nothing.
        EXPECT_EQ(image.getPixelAt(30, 30).getAlpha(), 0) << c.attributes;
    }
    EXPECT_NE(WidgetTest::ErrorOf([&] { Build("<softknob param=\"p0\" center-noise=\"1\"/>"); })
                  .find("Attribute (center-noise-texture) required not defined"),
              std::string::npos);
}

// With "center-value-display-as-icon" the needle gives way to the icon text,
// in its own colour, at "center-value-icon-position" times 1.05 of the
// centre radius on the value's angle.
TEST_F(KnobExtras, CentreValueIconReplacesTheNeedle)
{
    const std::string icon = std::string("center-value-display-as-icon=\"1\" center-value-icon-color=\"FFFF0000\" "
                                         "center-value-icon-text=\"") +
                             kArrow + "\"";
    // Radius of the icon: 1.05 * 27 = 28.35, at 0 degrees (value 0.5) or at
    // +153 degrees (value 1).
    const juce::Point<int> top(50, 22);
    const juce::Point<int> right(63, 75);
    struct Case
    {
        std::string attributes;
        float value;
        juce::Point<int> iconAt;   // where the red icon is
        juce::Point<int> emptyAt;  // where it is not
        bool needle;
    };
    for (const Case& c : {Case{icon, 0.5f, top, right, false}, Case{icon, 1.0f, right, top, false},
                          Case{icon + " center-value-icon-position=\"0.5\"", 0.5f, {50, 36}, right, false},
                          Case{"", 0.5f, {-100, -100}, top, true}})
    {
        P(0).value = c.value;
        auto slider = Build("<softknob param=\"p0\" center-value-color=\"FF00FF00\" " + c.attributes + "/>");
        const juce::Image image = Paint(*slider, 100, 100);
        const auto around = [](juce::Point<int> p) { return juce::Rectangle<int>(p.x - 6, p.y - 6, 13, 13); };
        if (c.iconAt.x >= 0) {
            EXPECT_GT(CountColour(image, around(c.iconAt), IsRed), 15) << c.attributes << " at " << c.value;
        }
        EXPECT_EQ(CountColour(image, around(c.emptyAt), IsRed), 0) << c.attributes << " at " << c.value;
        EXPECT_EQ(CountColour(image, image.getBounds(), IsGreen) > 0, c.needle) << c.attributes;
    }
}

// The centre text is drawn with the centre font ("Korvane.ttf" unless
// "center-text-font" says otherwise) and, with "center-text-auto-rotate",
// turned about the centre with the value's angle.
TEST_F(KnobExtras, CentreTextFontAndRotation)
{
    // A range of +-90 degrees: value 1 turns the text a quarter turn.
    const std::string base = std::string("<softknob param=\"p0\" angle=\"1.5707964\" center-text-display=\"1\" "
                                         "center-text-size=\"60\" center-text-color=\"FFFF0000\" center-text=\"") +
                             kArrow + "\" ";
    P(0).value = 1.0f;
    // The arrow glyph is 600 x 700 units: 36 x 42 pixels at 60.
    const juce::Rectangle<int> upright = RedBox(Paint(*Build(base + "/>"), 100, 100));
    EXPECT_NEAR(upright.getWidth(), 36, 3);
    EXPECT_NEAR(upright.getHeight(), 42, 3);
    const juce::Rectangle<int> turned = RedBox(Paint(*Build(base + "center-text-auto-rotate=\"1\"/>"), 100, 100));
    EXPECT_NEAR(turned.getWidth(), 42, 3);
    EXPECT_NEAR(turned.getHeight(), 36, 3);
    // At value 0.5 the angle is 0: no turn.
    P(0).value = 0.5f;
    const juce::Rectangle<int> middle = RedBox(Paint(*Build(base + "center-text-auto-rotate=\"1\"/>"), 100, 100));
    EXPECT_EQ(middle.getWidth(), upright.getWidth());
    // A font the font table does not know fails the build.
    EXPECT_FALSE(WidgetTest::ErrorOf([&] { Build(base + "center-text-font=\"NoSuchFont.ttf\"/>"); }).empty());
}

// The value field's arrow glyph is drawn with "arrows-size" as its point
// height: its ink is as tall as the glyph's at that point height, which is
// taller than at that pixel height.
TEST_F(KnobExtras, TextSliderArrowGlyphTakesItsSizeAsPointHeight)
{
    auto slider = Build(std::string("<textslider param=\"p0\" display-arrows=\"1\" arrows-color=\"FFFF0000\" "
                                    "arrows-size=\"40\" text-color=\"00000000\" arrow-icon=\"") +
                        kArrow + "\"/>");
    auto* text = dynamic_cast<TextSlider*>(slider.get());
    ASSERT_NE(text, nullptr);
    const auto inkHeight = [&](const juce::Font& font) {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText(font, juce::String::fromUTF8(kArrow), 0.0f, 0.0f);
        juce::Path outline;
        glyphs.createPath(outline);
        return outline.getBounds().getHeight();
    };
    const float atPoints = inkHeight(text->mArrowsFont.withPointHeight(40.0f));
    const float atPixels = inkHeight(text->mArrowsFont.withHeight(40.0f));
    ASSERT_GT(atPoints, atPixels + 3.0f);
    const juce::Rectangle<int> box = RedBox(Paint(*slider, 200, 100));
    EXPECT_NEAR(static_cast<float>(box.getHeight()), atPoints, 2.0f);
}

// The knob's named colour slots write their colour; the outer outline's two
// slots write its plain and hover colours.
TEST_F(SliderFixture, KnobColourSlots)
{
    auto slider = Build("<softknob param=\"p0\"/>");
    auto* knob = dynamic_cast<SoftKnob*>(slider.get());
    ASSERT_NE(knob, nullptr);
    struct Case
    {
        const char* slot;
        juce::Colour (*read)(const SoftKnob&);
    };
    for (const Case& c :
         {Case{"SetCenterOuterOutlineColor", [](const SoftKnob& k) { return k.mCenterOuterOutline.colour; }},
          Case{"SetCenterOuterOutlineHoverColor", [](const SoftKnob& k) { return k.mCenterOuterOutline.hoverColour; }},
          Case{"SetCenterTextColor", [](const SoftKnob& k) { return k.mCenterTextColour; }},
          Case{"SetBorderHoverColor", [](const SoftKnob& k) { return k.mBorderHoverColour; }},
          Case{"SetCenterValueColor", [](const SoftKnob& k) { return k.mCenterValueMaxColour; }}})
    {
        ASSERT_TRUE(knob->Invoke<void(const std::string&)>(c.slot, std::string("FF123456"))) << c.slot;
        EXPECT_EQ(c.read(*knob).getARGB(), 0xFF123456u) << c.slot;
        // A text that is not a colour keeps the colour.
        EXPECT_NO_THROW(knob->Invoke<void(const std::string&)>(c.slot, std::string("zz")));
        EXPECT_EQ(c.read(*knob).getARGB(), 0xFF123456u) << c.slot;
    }
    // Other colours of the outline groups stay as they were.
    EXPECT_EQ(knob->mCenterExtraOutline.colour.getARGB(), 0x00FFFFFFu);
}

// A generated bar gradient with a power p in (0, 1) fades by (i / 10)^q,
// q = min(1 / p, 8), through nine stops; "dynamic-gradient" squeezes the
// stops into the filled part.
TEST_F(SliderFixture, BarGradientPowerStops)
{
    struct Case
    {
        float power;
        bool dynamic;
        float value;
        int y;      // pixel row read (the bar is 100 pixels tall, value 0 at the bottom)
        int alpha;  // its alpha
    };
    for (const Case& c : {// Power 1: no stops, a straight fade from 255 to 51 (0.505 of the way: 152).
                          Case{1.0f, false, 1.0f, 49, 152},
                          // q = 2: between 255 * 0.25 at 0.5 and 255 * 0.16 at 0.6.
                          Case{0.5f, false, 1.0f, 49, 63},
                          // q = 4: between 255 * 0.0625 and 255 * 0.0256.
                          Case{0.25f, false, 1.0f, 49, 15},
                          // q capped at 8: 255 * 0.5^8 at 0.5.
                          Case{0.05f, false, 1.0f, 49, 1},
                          // Half full without and with the dynamic gradient (position 0.255).
                          Case{0.5f, false, 0.5f, 74, 142},
                          Case{0.5f, true, 0.5f, 74, 62}})
    {
        P(0).value = c.value;
        auto slider = Build(std::string("<softbar param=\"p0\"") + (c.dynamic ? " dynamic-gradient=\"1\"" : "") + "/>");
        auto* bar = dynamic_cast<SoftBar*>(slider.get());
        ASSERT_NE(bar, nullptr);
        bar->GetBackground().SetColour(juce::Colours::transparentBlack);
        bar->GetForeground().SetColour(juce::Colours::red);
        GradientInfo gradient;
        gradient.size = c.power;
        bar->GetForeground().SetGradient(gradient);
        bar->GetForeground().SetGradientOn(true);
        const juce::Image image = Paint(*bar, 20, 100);
        const juce::Colour pixel = image.getPixelAt(10, c.y);
        EXPECT_NEAR(pixel.getAlpha(), c.alpha, 4) << c.power << (c.dynamic ? " dynamic" : "");
        if (c.alpha >= 16) {
            EXPECT_EQ(pixel.getRed(), 255) << c.power;
        }
    }
}

// The parameters of a slider element come from "param", "multi-param" and
// the "multiple_params" children; the main parameter is always first.
TEST_F(SliderFixture, ParameterListsOfSliderElements)
{
    shared.mUseConstantReferences = true;
    shared.mStringConstants["PARAM_IDX"] = "0";
    struct Case
    {
        std::string xml;
        std::vector<int> ids;
        std::vector<std::string> titles;
    };
    for (const Case& c :
         {Case{R"(<slider param="p0"/>)", {0}, {""}},
          Case{R"(<slider multi-param="p${PARAM_IDX}" param-idx-min="1" param-idx-max="3"/>)", {1, 2, 3}, {"p1", "p2", "p3"}},
          Case{R"(<slider param="p0" multi-param="p${PARAM_IDX}" param-idx-min="2" param-idx-max="3"/>)",
               {0, 2, 3},
               {"", "p2", "p3"}},
          Case{R"(<slider param="p0" multi-param="p${PARAM_IDX}" param-idx-min="2" param-idx-max="1"/>)", {0}, {""}},
          Case{R"(<slider param="p4"><multiple_params param="p5" title="secondary"/><multiple_params param="p6"/></slider>)",
               {4, 5, 6},
               {"", "secondary", ""}},
          Case{R"(<slider><multiple_params param="p7" title="main"/><multiple_params param="p8" title="x"/></slider>)",
               {7, 8},
               {"main", "x"}},
          Case{R"(<slider param="NO_PARAM"/>)", {-1}, {""}},
          Case{R"(<slider/>)", {-1}, {""}},
          Case{R"(<slider param="NO_PARAM"><multiple_params param="p2" title="a"/></slider>)", {-1, 2}, {"", "a"}},
          // The main parameter listed further down is kept twice.
          Case{R"(<slider param="p3"><multiple_params param="p2" title="a"/><multiple_params param="p3" title="b"/></slider>)",
               {3, 2, 3},
               {"", "a", "b"}}})
    {
        const SliderParameters params = ReadSliderParameters(nodes.Node(c.xml), "knob", shared);
        EXPECT_EQ(params.ids, c.ids) << c.xml;
        EXPECT_EQ(params.titles, c.titles) << c.xml;
        EXPECT_EQ(params.mainId, c.ids.empty() ? -1 : c.ids.front()) << c.xml;
        auto slider = Build(c.xml);
        ASSERT_EQ(slider->GetEntries().size(), c.ids.size()) << c.xml;
        for (std::size_t i = 0; i < c.ids.size(); ++i)
            EXPECT_EQ(slider->GetParamIdFromIdx(static_cast<int>(i)), c.ids[i]) << c.xml;
    }
    EXPECT_EQ(shared.mStringConstants["PARAM_IDX"], "3");  // the last index of the last template expanded

    // A feature finds its parameter by the title, whatever the form.
    auto doubled = Build(R"(<slider type="double" multi-param="p${PARAM_IDX}" param-idx-min="1" param-idx-max="1">
                              <multiple_params param="p2" title="secondary"/></slider>)");
    EXPECT_EQ(doubled->GetEntries().size(), 2u);

    for (const char* xml : {R"(<slider multi-param="p${PARAM_IDX}" param-idx-min="1"/>)",
                            R"(<slider param="p0"><multiple_params param="p1"/><multiple_params param="p2" title="a"/></slider>)",
                            R"(<slider param="p0"><multiple_params param="p1" title="a"/><multiple_params param="p2" title="a"/></slider>)"})
        EXPECT_FALSE(WidgetTest::ErrorOf([&] { Build(xml); }).empty()) << xml;
}

// The view-level attributes reach the slider, and a slider whose tooltip is
// not switched off is registered with the manager, which then listens to it.
TEST_F(SliderFixture, SliderTooltipNameColourAndRegistration)
{
    juce::Component display;
    ParamTooltipManager manager(&display);
    shared.mParamTooltipManager = &manager;
    auto named = Build(R"(<softknob param="p0" param-tooltip="1" param-tooltip-name="Cutoff" param-tooltip-color="FF112233"
                                   param-tooltip-desc="0"/>)");
    EXPECT_EQ(named->mTooltipName, "Cutoff");
    EXPECT_EQ(named->mTooltipColour, 0xFF112233u);
    EXPECT_TRUE(manager.IsRegistered(named.get()));
    EXPECT_TRUE(named->HasListener(&manager));
    EXPECT_FALSE(named->mTooltipDescription);
    // The slider keeps its popup tooltip unless its element says otherwise.
    EXPECT_TRUE(named->mTooltipPopup);
    // Without "param-tooltip" the tooltip is on; "0" switches it off.
    auto plain = Build(R"(<softknob param="p0" param-tooltip-popup="0"/>)");
    EXPECT_TRUE(manager.IsRegistered(plain.get()));
    EXPECT_FALSE(plain->mTooltipPopup);
    EXPECT_EQ(plain->mTooltipColour, 0xFFFFFFu);
    auto off = Build(R"(<softknob param="p0" param-tooltip="0"/>)");
    EXPECT_FALSE(manager.IsRegistered(off.get()));
    EXPECT_FALSE(off->HasListener(&manager));
    manager.Unregister(named.get());
    manager.Unregister(plain.get());
    shared.mParamTooltipManager = nullptr;
}

// "popup-position" is "x,y" with two integers; sliders answer the last
// feature's position, else the component's own.
TEST_F(SliderFixture, PopupPosition)
{
    struct Case
    {
        const char* text;
        juce::Point<int> position;
        const char* error;
    };
    for (const Case& c : {Case{"10,20", {10, 20}, ""},
                          Case{"+3,-4", {3, -4}, ""},
                          Case{",5,,6,", {5, 6}, ""},
                          Case{"", {INT_MAX, INT_MAX}, ""},
                          Case{"10", {}, "Poupup position must be defined as a string \"x,y\" for component knob"},
                          Case{"1,2,3", {}, "Poupup position must be defined as a string \"x,y\" for component knob"},
                          Case{"a,2", {}, "x and y position for popup must be integers for component knob"},
                          Case{"1.5,2", {}, "x and y position for popup must be integers for component knob"},
                          Case{"1, 2", {}, "x and y position for popup must be integers for component knob"}})
    {
        SmartComponent component("knob");
        const std::string error = WidgetTest::ErrorOf([&] { component.SetPopupPosition(c.text, "knob"); });
        if (*c.error != 0) {
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << ": " << error;
            continue;
        }
        EXPECT_EQ(error, "no error") << c.text;
        EXPECT_EQ(component.GetPopupPosition(), c.position) << c.text;
    }

    // The builder reads the attribute of every component, constants resolved.
    shared.mStringConstants["POPUP"] = "7,8";
    for (const char* xml : {R"(<c x="0" y="0" w="10" h="10" popup-position="${POPUP}"/>)",
                            R"(<c x="0" y="0" w="10" h="10" popup-position="POPUP"/>)"})
    {
        shared.mUseConstantReferences = std::string(xml).find("${") != std::string::npos;
        SmartComponent parent("parent");
        parent.setSize(100, 100);
        SmartComponent child("c");
        parent.addAndMakeVisible(child);
        SmartComponent::GetSmartComponentAttribute(nodes.Node(xml), &child, shared);
        EXPECT_EQ(child.GetPopupPosition(), juce::Point<int>(7, 8)) << xml;
        parent.removeChildComponent(&child);
    }
    shared.mUseConstantReferences = false;
    {
        SmartComponent child("c");
        EXPECT_EQ(WidgetTest::ErrorOf([&] {
                      SmartComponent::GetSmartComponentAttribute(
                          nodes.Node(R"(<c x="0" y="0" w="10" h="10" popup-position="7;8"/>)"), &child, shared);
                  }).rfind("Poupup position must be defined as a string", 0),
                  0u);
    }

    // A fader that tracks its handle anchors the popup there; one that does
    // not, and a slider without features, answer the component's position.
    P(0).value = 0.5f;
    struct SliderCase
    {
        const char* xml;
        juce::Point<int> position;
    };
    for (const SliderCase& c :
         {SliderCase{R"(<slider param="p0" type="fader" fader-size="10" fader-tooltip-tracking="1"/>)", {40, 50}},
          SliderCase{R"(<slider param="p0" type="fader" fader-size="10"/>)", {10, 20}},
          SliderCase{R"(<softknob param="p0"/>)", {10, 20}}})
    {
        auto slider = Build(c.xml);
        slider->setBounds(0, 0, 40, 100);
        slider->SetPopupPosition("10,20", "knob");
        EXPECT_EQ(slider->GetPopupPosition(), c.position) << c.xml;
    }
    auto unset = Build(R"(<slider param="p0" type="fader" fader-size="10"/>)");
    EXPECT_EQ(unset->GetPopupPosition(), juce::Point<int>(INT_MAX, INT_MAX));
}

}  // namespace
}  // namespace SliderTest
