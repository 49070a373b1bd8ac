// The bar, sliding knob, image and digit views built from XML with small
// image fixtures written to a temporary folder.
#include <optional>

#include "SliderTestSupport.h"
#include "jucekorvanelib/widgets/JuceAdapters.h"
#include "jucekorvanelib/widgets/sliders/views/ImageSlider.h"
#include "jucekorvanelib/widgets/sliders/views/ImageTextSlider.h"
#include "jucekorvanelib/widgets/sliders/views/SlidingKnob.h"
#include "jucekorvanelib/widgets/sliders/views/SoftBar.h"
#include "jucekorvanelib/widgets/sliders/views/SoftImageKnob.h"

namespace SliderTest {
namespace {

// Four distinct colours, so that one painted pixel tells which frame was drawn.
const juce::Colour kFrameColours[] = {juce::Colours::red, juce::Colours::green, juce::Colours::blue,
                                      juce::Colours::yellow};

TEST_F(SliderFixture, AllBuiltViewsFromXml)
{
    TempImages images;
    // The strip's name ends in its frame count, and each frame is a file of its own with a number
    // from 1 appended: knob_41.png to knob_44.png. The tests below lay out their strips the same
    // way.
    const std::string strip = images.Write("knob_4.png", kFrameColours[0]);
    for (int i = 0; i < 4; ++i)
        images.Write("knob_4" + std::to_string(i + 1) + ".png", kFrameColours[i]);
    const std::string centre = images.Write("centre.png", juce::Colours::white);
    struct Case
    {
        std::string xml;
        const char* view;
    };
    // The last case names its view in an attribute of the general slider element and must end up
    // with the same view as the dedicated element.
    const Case cases[] = {
        {"<softbar param=\"p0\"/>", "softbar"},
        {"<slidingknob param=\"p0\"/>", "slidingknob"},
        {"<softimageknob param=\"p0\" center-image=\"" + centre + "\"/>", "softimageknob"},
        {"<imageslider param=\"p0\" image=\"" + strip + "\"/>", "imageslider"},
        {"<imagetextslider param=\"p0\" image=\"" + strip + "\"/>", "imagetextslider"},
        {"<slider view=\"imageslider\" param=\"p0\" image=\"" + strip + "\"/>", "imageslider"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ISlider> slider;
        ASSERT_NO_THROW(slider = Build(c.xml)) << c.xml;
        EXPECT_EQ(slider->GetViewName(), c.view);
        EXPECT_EQ(slider->GetComboName(), "");
        EXPECT_EQ(slider->GetAttributeDescriptions().name, c.view);
    }
}

TEST_F(SliderFixture, ImageSliderPaintsTheFrameOfTheValue)
{
    TempImages images;
    const std::string strip = images.Write("knob_4.png", kFrameColours[0]);
    for (int i = 0; i < 4; ++i)
        images.Write("knob_4" + std::to_string(i + 1) + ".png", kFrameColours[i]);
    P(0).value = 0.3f;
    auto slider = Build("<imageslider param=\"p0\" image=\"" + strip + "\"/>");
    auto* view = dynamic_cast<ImageSlider*>(slider.get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->mFrameCount, 4);  // from the name
    EXPECT_EQ(view->getWidth(), 10);  // sized to the first frame
    // Frames are counted from 1 while the colour array starts at 0, so frame 2 is checked below
    // against kFrameColours[1], green.
    EXPECT_EQ(view->GetCurrentFrame(), 2);
    juce::Image out(juce::Image::ARGB, 10, 10, true);
    {
        juce::Graphics g(out);
        view->PaintContent(g);
    }
    EXPECT_EQ(out.getPixelAt(5, 5).getARGB(), kFrameColours[1].getARGB());
    EXPECT_TRUE(view->hitTest(5, 5));
    // The builder's sizing to an image, through the component, takes a frame
    // of the strip too, whatever image it names.
    ASSERT_TRUE(view->SetImage("bg-image", images.Write("background.png", juce::Colours::blue, 40, 30)));
    // The size is cleared first, so the 10 x 10 found afterwards can only come from the fitting.
    // Taking the named background image instead would give 40 x 30.
    view->setSize(0, 0);
    static_cast<SmartComponent&>(*view).FitSizeToImage("bg-image");
    EXPECT_EQ(view->getBounds().getWidth(), 10);
    EXPECT_EQ(view->getBounds().getHeight(), 10);

    const std::string plain = images.Write("strip.png", juce::Colours::red);
    // "strip.png" carries no count in its name and the element gives none, so the build has to
    // refuse it. Here and below, rfind(text, 0) == 0 means that the message starts with the text;
    // what follows it is left open.
    EXPECT_EQ(WidgetTest::ErrorOf([&] { Build("<imageslider param=\"p0\" image=\"" + plain + "\"/>"); })
                  .rfind("knob: Attribute (image-nb) required not defined", 0),
              0u);
    // The image's count and the marker's report lines of their own.
    const auto whole = [&](const std::string& xml) {
        try {
            Build(xml);
        } catch (const Korvane::CException& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_NE(whole("<imageslider param=\"p0\" image=\"" + plain + "\"/>").find("required not defined("),
              std::string::npos);
    EXPECT_NE(whole("<imageslider param=\"p0\" image=\"" + plain + "\"/>").find(":158)"), std::string::npos);
    // The main strip has its count in its name, so the build gets past it and stops at the marker,
    // whose name has none.
    const std::string marker = whole("<imageslider param=\"p0\" image=\"" + strip + "\" marker-image=\"" + plain + "\"/>");
    EXPECT_EQ(marker.rfind("knob: Attribute (marker-image-nb) required not defined", 0), 0u) << marker;
    EXPECT_NE(marker.find(":197)"), std::string::npos) << marker;
    // The second table entry, 1.5, is above 1, and one entry out of range is enough to reject the
    // table.
    EXPECT_NE(WidgetTest::ErrorOf([&] {
                  Build("<imageslider param=\"p0\" image-nb=\"4\" image-mapping-table=\"0,1.5\" image=\"" + strip + "\"/>");
              }).find("must be bounded between 0 and 1"),
              std::string::npos);
}

// Under the pointer, the frame is tinted with the component's own
// "hover-color", also when it is the colour of its background; without one
// of its own, or away from the pointer, the frame is drawn as it is.
TEST_F(SliderFixture, ImageSliderTintsTheFrameWithItsOwnHoverColour)
{
    TempImages images;
    // White frames over a red background keep the outcomes apart: an untinted frame gives white, a
    // tinted one exactly the hover colour.
    const std::string strip = images.Write("knob_4.png", juce::Colours::white);
    for (int i = 0; i < 4; ++i)
        images.Write("knob_4" + std::to_string(i + 1) + ".png", juce::Colours::white);
    for (const SliderTest::HoverTintCase& c : SliderTest::HoverTintCases(false)) {
        SCOPED_TRACE(c.name);
        auto slider = Build("<imageslider param=\"p0\" image=\"" + strip + "\"/>");
        auto* view = dynamic_cast<ImageSlider*>(slider.get());
        ASSERT_NE(view, nullptr);
        // The background has the same red as the hover colour of the first case, which must still
        // tint the frame. An implementation that took a hover colour equal to the background for
        // "not set" would leave that pixel white.
        view->SetAttribute("bg-color", AttributeValue(juce::Colour(0xFFFF0000u)));
        // Left unset when the case has none, so that the view's behaviour without a hover colour
        // of its own is what gets tested.
        if (c.hover)
            view->SetAttribute("hover-color", AttributeValue(juce::Colour(*c.hover)));
        view->setSize(10, 10);
        // The content is painted while the view sits in the helper's window, since its hover state
        // holds only there.
        const juce::Image out = PaintWithPointer(*view, c.pointerOver, [&](juce::Graphics& g) { view->PaintContent(g); });
        EXPECT_EQ(out.getPixelAt(5, 5).getARGB(), c.expected);
    }
}

// An empty hover or marker strip attribute means no strip, as an absent one
// does; a strip that is named and not found still fails the build.
TEST_F(SliderFixture, AnEmptyHoverOrMarkerStripMeansNoStrip)
{
    TempImages images;
    const std::string strip = images.Write("knob_4.png", kFrameColours[0]);
    for (int i = 0; i < 4; ++i)
        images.Write("knob_4" + std::to_string(i + 1) + ".png", kFrameColours[i]);
    const std::string base = "<imageslider param=\"p0\" image=\"" + strip + "\" ";
    // The marker count is also given next to an empty marker image: the count alone must not
    // create a marker strip, so the frame count stays 0 there too.
    for (const char* attributes : {"", "hover-image=\"\"", "marker-image=\"\" marker-image-nb=\"4\"",
                                   "marker-image=\"\"", "hover-image=\"\" marker-image=\"\""}) {
        SCOPED_TRACE(attributes);
        auto built = Build(base + attributes + "/>");
        auto* view = dynamic_cast<ImageSlider*>(built.get());
        ASSERT_NE(view, nullptr);
        EXPECT_FALSE(view->mHasHoverStrip);
        EXPECT_EQ(view->mMarkerFrameCount, 0);
    }
    // The counterpart of the loop: the same attribute with a real strip does set the flag, so the
    // false results above are not just a flag that never changes.
    auto hovered = Build(base + "hover-image=\"" + strip + "\"/>");
    EXPECT_TRUE(dynamic_cast<ImageSlider*>(hovered.get())->mHasHoverStrip);
    EXPECT_EQ(WidgetTest::ErrorOf([&] { Build(base + "hover-image=\"missing_4.png\"/>"); })
                  .rfind("Can't find (hover) image strip missing_4.png for slider knob", 0),
              0u);
}

TEST_F(SliderFixture, DigitGlyphs)
{
    TempImages images;
    // Thirteen glyph frames: 1 to 10 are the digits 0 to 9, so a digit's frame is the digit plus
    // one; 11 is the minus, 12 the blank and 13 the point. Frame 0 stands for a place where
    // nothing is drawn.
    const std::string strip = images.Write("glyph.png", juce::Colours::white, 6, 10);
    for (int i = 1; i <= 13; ++i)
        images.Write("glyph" + std::to_string(i) + ".png", juce::Colours::white, 6, 10);
    // A range of -100 to 100, so the cases can be written as plain values. The loop turns them
    // back into the parameter's 0 to 1 range: 5 becomes (5 + 100) / 200 = 0.525.
    P(0).mapping = std::make_unique<Korvane::MappingTools::MappingHolder>(-100.0f, 100.0f, 1, 1.0f);
    auto slider = Build("<imagetextslider param=\"p0\" image=\"" + strip + "\"/>");
    auto* view = dynamic_cast<ImageTextSlider*>(slider.get());
    ASSERT_NE(view, nullptr);
    // The plain value, the frames expected from left to right, and the index of the place that the
    // point stands before, or -1 without a point.
    struct Case
    {
        float plain;
        std::vector<uint64_t> frames;
        int point;
    };
    // With three places and the first kept for the sign, 5.0 gives blank, 5, 0 with the point
    // before place 2, and -5.0 puts the minus in front. 12.3 fills both digit places and loses its
    // decimal. Zero is shown as a single minus in the middle place.
    for (const Case& c : {Case{5.0f, {12, 6, 1}, 2}, Case{12.3f, {12, 2, 3}, -1}, Case{-5.0f, {11, 6, 1}, 2},
                          Case{0.0f, {12, 11, 12}, -1},
                          // One place kept for the sign: two digits, rounded.
                          Case{42.6f, {12, 5, 4}, -1}}) {
        P(0).value = (c.plain + 100.0f) / 200.0f;
        const auto glyphs = view->ComputeGlyphs();
        EXPECT_EQ(glyphs.frames, c.frames) << c.plain;
        EXPECT_EQ(glyphs.pointPlace, c.point) << c.plain;
    }
    // Unsigned, all three places are digits: 4, 2, the point, 6.
    view->mSignedDigits = false;
    P(0).value = (42.6f + 100.0f) / 200.0f;
    EXPECT_EQ(view->ComputeGlyphs().frames, (std::vector<uint64_t>{5, 3, 7}));
    EXPECT_EQ(view->ComputeGlyphs().pointPlace, 2);
    view->mSignedDigits = true;
    // One place: drawn at the start instead of dividing by zero.
    view->mDigitCount = 1;
    view->mSignedDigits = false;
    view->setBounds(0, 0, 30, 10);
    P(0).value = (7.0f + 100.0f) / 200.0f;
    // The digit 7 takes frame 8.
    EXPECT_EQ(view->ComputeGlyphs().frames, (std::vector<uint64_t>{8}));
    juce::Image out(juce::Image::ARGB, 30, 10, true);
    juce::Graphics g(out);
    // No pixel is checked here: the call has to get through the layout of a single place in a box
    // 30 wide.
    view->PaintContent(g);
    // A character outside the glyph strip leaves its place empty.
    P(1).nbValues = 2;
    P(1).items = {"A", "B"};
    auto named = Build("<imagetextslider param=\"p1\" image=\"" + strip + "\" signed-digits=\"0\" nb-digits=\"1\"/>");
    EXPECT_EQ(dynamic_cast<ImageTextSlider*>(named.get())->ComputeGlyphs().frames, (std::vector<uint64_t>{0}));
}

// Value texts go through the same character-to-frame rule: only digits have
// a frame; the characters just after '9' (':', ';', '<'), whose codes would
// land on the minus, blank and point frames, leave their place empty too.
TEST_F(SliderFixture, OnlyTheDigitsOfAValueTextHaveGlyphs)
{
    TempImages images;
    const std::string strip = images.Write("glyph.png", juce::Colours::white, 6, 10);
    for (int i = 1; i <= 13; ++i)
        images.Write("glyph" + std::to_string(i) + ".png", juce::Colours::white, 6, 10);
    // An item text and the frames it must give in the default three places.
    struct Case
    {
        const char* text;
        std::vector<uint64_t> frames;
    };
    // A text shorter than three characters is set to the right and filled with blanks, so "9;"
    // gives 12, 10, 0. An unknown character keeps its place with frame 0 and does not move its
    // neighbours. The point inside "4.5" is such a character too: it gives 0, not the point frame.
    const std::vector<Case> cases{{"1:2", {2, 0, 3}}, {":;<", {0, 0, 0}}, {"9;", {12, 10, 0}},
                                  {"0<9", {1, 0, 10}}, {"4.5", {5, 0, 6}}, {"x7", {12, 0, 8}}};
    // Every case becomes one item of a single discrete parameter, so one slider can run through
    // them all by changing the value.
    P(1).nbValues = static_cast<int>(cases.size());
    P(1).items.clear();
    for (const Case& c : cases)
        P(1).items.emplace_back(c.text);
    auto slider = Build("<imagetextslider param=\"p1\" image=\"" + strip + "\" signed-digits=\"0\"/>");
    auto* view = dynamic_cast<ImageTextSlider*>(slider.get());
    ASSERT_NE(view, nullptr);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].text);
        // Aims at the middle of the item's share of the range, so that float rounding cannot
        // select a neighbour: with six items, item 1 is set with 1.5 / 6 = 0.25.
        P(1).value = (static_cast<float>(i) + 0.5f) / static_cast<float>(cases.size());
        EXPECT_EQ(view->ComputeGlyphs().frames, cases[i].frames);
    }
}

TEST_F(SliderFixture, BarInnerSizeAndErrors)
{
    // The attributes of a horizontal bar 100 wide, with the left edge and width expected for its
    // inner part.
    struct Case
    {
        const char* attributes;
        float x0;
        float width;
    };
    // An inner width is centred: 40 of 100 leaves 30 on each side. A margin width is the total of
    // both sides, so 10 moves the edge by 5 and leaves 90. With neither, the inner bar fills the
    // whole width.
    for (const Case& c : {Case{"inner-width=\"40\"", 30.0f, 40.0f}, Case{"margin-width=\"10\"", 5.0f, 90.0f},
                          Case{"", 0.0f, 100.0f}}) {
        auto slider = Build(std::string("<softbar param=\"p0\" horizontal=\"1\" ") + c.attributes + "/>");
        auto* bar = dynamic_cast<SoftBar*>(slider.get());
        bar->setBounds(0, 0, 100, 20);
        // Called by hand once the bounds are set, because the inner bar is measured against the
        // bar's final size.
        bar->UpdateAfterChildrenLoading();
        EXPECT_FLOAT_EQ(bar->InnerBar().getX(), c.x0) << c.attributes;
        EXPECT_FLOAT_EQ(bar->InnerBar().getWidth(), c.width) << c.attributes;
    }
    // The two attributes are rival ways to set the same width, so giving both is an error; neither
    // takes precedence.
    EXPECT_EQ(WidgetTest::ErrorOf([&] { Build("<softbar param=\"p0\" inner-width=\"4\" margin-width=\"1\"/>"); })
                  .rfind("Can't have both inner-width and margin-width for slider knob", 0),
              0u);
    // A bad shadow position names the XML element it was read from.
    for (const auto& [xml, start] :
         {std::pair{"<softbar param=\"p0\" bar-drop-shadow-position=\"x\"/>", "softbar: unknown shadow position : 'x'"},
          std::pair{"<slider view=\"softbar\" param=\"p0\" bar-inner-shadow-position=\"x\"/>",
                    "slider: unknown shadow position : 'x'"}}) {
        SCOPED_TRACE(xml);
        EXPECT_EQ(WidgetTest::ErrorOf([&] { Build(xml); }).rfind(start, 0), 0u);
    }
    // The description reads the same words, and the hover behaviour's number.
    auto slider = Build("<softbar param=\"p0\"/>");
    const auto& table = slider->GetAttributeDescriptions().descriptions;
    for (const char* n : {"bar-inner-shadow-position", "bar-drop-shadow-position"}) {
        SCOPED_TRACE(n);
        // Checked before the calls below, since calling an empty std::function would throw.
        ASSERT_TRUE(table.at(n).parser);
        EXPECT_EQ(table.at(n).parser("foreground", "knob").ToInt(), 1);
        EXPECT_EQ(table.at(n).parser("background", "knob").ToInt(), 2);
        // The words are case-sensitive: a capital F makes the word unknown. The second argument of
        // the parser is the name that the message starts with.
        EXPECT_EQ(WidgetTest::ErrorOf([&] { table.at(n).parser("Foreground", "knob"); })
                      .rfind("knob: unknown shadow position : 'Foreground'", 0),
                  0u);
    }
    ASSERT_TRUE(table.at("hover-behavior").parser);
    EXPECT_EQ(table.at("hover-behavior").parser("2", "knob").ToInt(), 2);
}

TEST_F(SliderFixture, SlidingKnobThumb)
{
    auto slider = Build("<slidingknob param=\"p0\" thumb-position=\"centered\"/>");
    auto* knob = dynamic_cast<SlidingKnob*>(slider.get());
    // The thumb's share of the whole sweep, which is the sum of the two angles. ThumbStart works
    // in the same 0 to 1 unit, so the two can be added.
    const float e = knob->mThumbAngle / (knob->mAngle + knob->mLeftAngle);
    // Centred, the middle of the thumb sits on the value: with a share of 0.2, the value 0.5 would
    // start it at 0.4 and end it at 0.6.
    EXPECT_FLOAT_EQ(knob->ThumbStart(0.5f), 0.5f - e / 2.0f);
    // In the standard position the thumb stays within the sweep: it starts at 0 for the value 0
    // and ends at 1 for the value 1, so with a share of 0.2 its start would run from 0 to 0.8.
    knob->mThumbPosition = SlidingKnob::kStandard;
    EXPECT_FLOAT_EQ(knob->ThumbStart(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(knob->ThumbStart(1.0f) + e, 1.0f);
    EXPECT_EQ(WidgetTest::ErrorOf([&] { Build("<slidingknob param=\"p0\" bipolar=\"1\"/>"); })
                  .rfind("knob: SlidingKnob can't be bipolar.", 0),
              0u);
    EXPECT_EQ(WidgetTest::ErrorOf([&] { Build("<slidingknob param=\"p0\" thumb-position=\"up\"/>"); })
                  .rfind("knob: thumb-position unknown: 'up'.", 0),
              0u);
    // An image knob cannot be built without an image. The two spaces in the expected text are part
    // of the match.
    EXPECT_EQ(WidgetTest::ErrorOf([&] { Build("<softimageknob param=\"p0\"/>"); })
                  .rfind("Can't find center-hover-image  for component knob", 0),
              0u);
}

// A copied knob (the slider copy of the editor tools) takes every setting
// of its knob view through the attribute description: the centre layers,
// the outline groups, the ring shadows, the ring gradient and the image
// knob's images.
TEST_F(SliderFixture, KnobCopiesItsWholeLook)
{
    TempImages images;
    const std::string centre = images.Write("centre.png", juce::Colours::white);
    const std::string hover = images.Write("hover.png", juce::Colours::red);
    // The settings given to the source knob only. The copy is built without them, so it can get
    // them only through the copying.
    const std::string look =
        " ring-outline-3D=\"1\" center-color=\"FF102030\" center-value-min-color=\"FF010203\""
        " center-value-max-color=\"FF040506\" center-gradient=\"1\" center-value-thickness=\"0.3\""
        " center-value-width=\"0.5\" center-value-start=\"0.25\" rounded-center-value=\"1\""
        " center-shadow=\"1\" center-hover-shadow=\"0\" center-shadow-position=\"over-outlines\""
        " center-position=\"under-everything\" hover-color-on-ring=\"0\" shadow-offset-x-factor=\"2\""
        " shadow-offset-y-factor=\"3\" ring-inner-shadow-position=\"foreground\""
        " ring-drop-shadow-position=\"background\" center-outline=\"0.05\" center-outline-contrast=\"0.4\""
        " center-outline-gradient=\"0\" center-outline-color=\"FF0000FF\" center-outer-outline=\"0.07\""
        " center-outer-outline-gradient-follow-value=\"1\" center-outer-outline-gradient-angle=\"1.5\""
        " center-outer-outline-hover-color=\"FF00FF00\" center-extra-outline=\"0.02\""
        " center-extra-outline-gradient-size=\"0.5\" center-extra-outline-gradient-start-color=\"FF111111\""
        " center-extra-outline-gradient-end-color=\"FF222222\" ring-drop-shadow=\"1\""
        " ring-drop-shadow-radius=\"3\" ring-drop-shadow-offset=\"1,2\" ring-inner-shadow=\"1\""
        " ring-inner-shadow-color=\"FF333333\" ring-gradient-size=\"0.5\""
        " ring-gradient-color=\"0,FFFF0000;1,FF0000FF\"";
    // An attribute and the value GetAttribute must return for it, on the source and later on the
    // copy.
    struct Expected
    {
        const char* name;
        AttributeValue value;
    };
    // Values are compared as the view returns them, not as written in the XML. Position words come
    // back as numbers, such as "foreground" as 1 and "under-everything" as 0, and the gradient's
    // stops get six decimals. "center-outline-hover-color" is not set above: it takes the
    // outline's own colour. "ring-mirror-gradient" is not set either and must stay false.
    const std::vector<Expected> expected = {
        {"ring-outline-3D", true},
        {"center-value-min-color", juce::Colour(0xFF010203)},
        {"center-value-max-color", juce::Colour(0xFF040506)},
        {"center-gradient", true},
        {"center-value-thickness", 0.3f},
        {"center-value-width", 0.5f},
        {"center-value-start", 0.25f},
        {"rounded-center-value", true},
        {"center-hover-shadow", false},
        {"center-shadow-position", 1},
        {"center-position", 0},
        {"hover-color-on-ring", false},
        {"shadow-offset-x-factor", 2.0f},
        {"shadow-offset-y-factor", 3.0f},
        {"ring-inner-shadow-position", 1},
        {"ring-drop-shadow-position", 2},
        {"center-outline", 0.05f},
        {"center-outline-contrast", 0.4f},
        {"center-outline-gradient", false},
        {"center-outline-color", juce::Colour(0xFF0000FF)},
        {"center-outline-hover-color", juce::Colour(0xFF0000FF)},
        {"center-outer-outline", 0.07f},
        {"center-outer-outline-gradient-follow-value", true},
        {"center-outer-outline-gradient-angle", 1.5f},
        {"center-outer-outline-hover-color", juce::Colour(0xFF00FF00)},
        {"center-extra-outline", 0.02f},
        {"center-extra-outline-gradient-size", 0.5f},
        {"center-extra-outline-gradient-start-color", juce::Colour(0xFF111111)},
        {"center-extra-outline-gradient-end-color", juce::Colour(0xFF222222)},
        {"ring-drop-shadow", true},
        {"ring-drop-shadow-radius", 3.0f},
        {"ring-drop-shadow-offset", "1,2"},
        {"ring-inner-shadow", true},
        {"ring-inner-shadow-color", juce::Colour(0xFF333333)},
        {"ring-gradient-size", 0.5},
        {"ring-gradient-color", std::string("0.000000,FFFF0000;1.000000,FF0000FF")},
        {"ring-mirror-gradient", false},
    };
    const std::vector<std::string> views = {"softknob", "slidingknob", "softimageknob"};
    for (const std::string& view : views) {
        // Only the image knob gets image attributes, as it cannot be built without them. Source
        // and copy get the same ones, so this loop says nothing about the copying of images; the
        // block after it does.
        const std::string imageAttributes = view == "softimageknob"
                                       ? " center-image=\"" + centre + "\" center-hover-image=\"" + hover + "\""
                                       : std::string();
        auto source = Build("<" + view + " param=\"p0\"" + look + imageAttributes + "/>");
        auto copy = Build("<" + view + " param=\"p0\"" + imageAttributes + "/>");
        // The source is checked first and ends the test on a mismatch: comparing a copy makes
        // sense only once the source is known to hold the values.
        for (const Expected& e : expected)
            ASSERT_EQ(source->GetAttribute(e.name), e.value) << view << " " << e.name;
        copy->CopyAttributesFrom(*source);
        for (const Expected& e : expected)
            EXPECT_EQ(copy->GetAttribute(e.name), e.value) << view << " " << e.name;
    }

    // The image knob's images are entries too: a copy shows the same files.
    auto source = Build("<softimageknob param=\"p0\" center-image=\"" + centre + "\" center-hover-image=\"" +
                        hover + "\"/>");
    // Starts with the other file as its centre and with no hover image given, so both image
    // attributes have to change for the checks below to pass.
    auto copy = Build("<softimageknob param=\"p0\" center-image=\"" + hover + "\"/>");
    EXPECT_EQ(source->GetAttribute("center-image").GetString(), centre);
    copy->CopyAttributesFrom(*source);
    EXPECT_EQ(copy->GetAttribute("center-image").GetString(), centre);
    EXPECT_EQ(copy->GetAttribute("center-hover-image").GetString(), hover);
}

// "hittest-radius" is a fraction of the shorter half side: 0.5 on 100 x 60
// is 15 pixels from the centre; without it the whole box hits.
TEST_F(SliderFixture, KnobHitRadius)
{
    auto round = Build("<softknob param=\"p0\" hittest-radius=\"0.5\"/>");
    auto plain = Build("<softknob param=\"p0\"/>");
    round->setBounds(0, 0, 100, 60);
    plain->setBounds(0, 0, 100, 60);
    // A point in the 100 x 60 box and whether the round knob is hit there; the plain knob must be
    // hit at each of them.
    struct Case
    {
        int x, y;
        bool hits;
    };
    // The edge belongs to the hit area: 15 to the right, 15 up, and 9 across with 12 down, where
    // the root of 81 + 144 is 15 again. At 16 pixels to the left the point is already outside.
    for (const Case& c : {Case{50 + 15, 30, true}, Case{50, 30 - 15, true}, Case{50 + 31, 30, false},
                          Case{50 - 16, 30, false}, Case{50, 30, true}, Case{50 + 9, 30 + 12, true},
                          Case{1, 1, false}}) {
        EXPECT_EQ(round->hitTest(c.x, c.y), c.hits) << c.x << "," << c.y;
        EXPECT_TRUE(plain->hitTest(c.x, c.y)) << c.x << "," << c.y;
    }
    // An odd side keeps its half pixel: 0.99 of 30.5 reaches 30 whole pixels.
    auto odd = Build("<softknob param=\"p0\" hittest-radius=\"0.99\"/>");
    // Half of 61 is 30.5, and 0.99 of it is 30.195, which covers column 0 at 30 pixels from the
    // middle column. A half side cut to 30 would give 29.7 and miss it. The corner is about 42
    // pixels away and stays outside.
    odd->setBounds(0, 0, 61, 61);
    EXPECT_TRUE(odd->hitTest(0, 30));
    EXPECT_FALSE(odd->hitTest(0, 0));
}

TEST_F(SliderFixture, CallbackAdapters)
{
    Korvane::JuceKorvaneLib::MouseListener listener;
    std::vector<std::string> calls;
    listener.onMouseDown = [&](const juce::MouseEvent&) { calls.push_back("down"); };
    listener.onMouseDoubleClick = [&](const juce::MouseEvent&) { calls.push_back("double"); };
    juce::Component c;
    // The handlers are called directly, with no window or message loop, so only the forwarding to
    // the callables is tested.
    listener.mouseDown(Mouse(c, 1, 1));
    listener.mouseUp(Mouse(c, 1, 1));  // no callback set: nothing
    listener.mouseDoubleClick(Mouse(c, 1, 1));
    EXPECT_EQ(calls, (std::vector<std::string>{"down", "double"}));
    Korvane::JuceKorvaneLib::Timer timer;
    // Calling an empty std::function throws, so the adapter has to look for a callable before each
    // call.
    timer.timerCallback();  // no callback set: nothing
    int ticks = 0;
    timer.onTimer = [&] { ++ticks; };
    timer.timerCallback();
    EXPECT_EQ(ticks, 1);
}

// Each mouse operation reaches its own callable only; moves, wheel moves and
// magnify gestures reach none, whatever is set.
TEST_F(SliderFixture, MouseAdapterRoutesEachOperationToItsCallable)
{
    Korvane::JuceKorvaneLib::MouseListener listener;
    std::vector<std::string> calls;
    // Makes a callable that logs its own label. The label is captured by value because the
    // parameter is gone once record returns; the log is captured by reference so that all six
    // callables share it.
    const auto record = [&](const char* what) {
        return [&calls, what](const juce::MouseEvent&) { calls.push_back(what); };
    };
    listener.onMouseEnter = record("enter");
    listener.onMouseExit = record("exit");
    listener.onMouseDown = record("down");
    listener.onMouseDrag = record("drag");
    listener.onMouseUp = record("up");
    listener.onMouseDoubleClick = record("double");
    juce::Component c;
    const juce::MouseEvent e = Mouse(c, 2, 3);
    // Called through the JUCE base class, as JUCE itself calls a listener, so the adapter's
    // overrides are what gets reached.
    auto& base = static_cast<juce::MouseListener&>(listener);
    base.mouseMove(e);
    base.mouseWheelMove(e, juce::MouseWheelDetails{});
    base.mouseMagnify(e, 1.5f);
    EXPECT_TRUE(calls.empty());
    // The calls come in another order than the assignments above, and each label is logged once,
    // so two swapped callables would show up in the comparison.
    base.mouseUp(e);
    base.mouseDoubleClick(e);
    base.mouseDrag(e);
    base.mouseDown(e);
    base.mouseExit(e);
    base.mouseEnter(e);
    EXPECT_EQ(calls, (std::vector<std::string>{"up", "double", "drag", "down", "exit", "enter"}));

    // With only enter and exit set, clicks and drags do nothing.
    Korvane::JuceKorvaneLib::MouseListener folding;
    int entered = 0;
    folding.onMouseEnter = [&](const juce::MouseEvent&) { ++entered; };
    folding.onMouseExit = [&](const juce::MouseEvent&) { --entered; };
    folding.mouseDown(e);
    folding.mouseDrag(e);
    folding.mouseUp(e);
    folding.mouseDoubleClick(e);
    EXPECT_EQ(entered, 0);
    folding.mouseEnter(e);
    EXPECT_EQ(entered, 1);
}

// A running timer with no callable keeps running; a callable set while it
// runs takes the next tick.
TEST_F(SliderFixture, TimerAdapterTicksWithAndWithoutCallable)
{
    Korvane::JuceKorvaneLib::Timer timer;
    // JUCE delivers real ticks through its message loop, which this test does not run. The ticks
    // counted below are the ones it makes itself.
    timer.startTimer(10);
    static_cast<juce::Timer&>(timer).timerCallback();
    EXPECT_TRUE(timer.isTimerRunning());
    int ticks = 0;
    timer.onTimer = [&] { ++ticks; };
    static_cast<juce::Timer&>(timer).timerCallback();
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(timer.isTimerRunning());
    // Taking the callable away does not stop the timer: the next tick just does nothing, and the
    // count stays at 1.
    timer.onTimer = nullptr;
    static_cast<juce::Timer&>(timer).timerCallback();
    EXPECT_EQ(ticks, 1);
    timer.stopTimer();
}

}  // namespace
}  // namespace SliderTest
