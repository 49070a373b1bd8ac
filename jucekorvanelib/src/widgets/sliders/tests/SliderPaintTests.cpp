// Knobs painted into images.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "SliderTestSupport.h"
#include "jucekorvanelib/widgets/sliders/views/SoftKnob.h"

namespace SliderTest {
namespace {

// The content of a knob of 100 x 100 with a blue track and a red value arc.
juce::Image PaintRedOnBlue(SoftKnob& knob)
{
    // At this size the middle is (50, 50) and the outer radius is 50, the numbers PolarPixel and
    // the pixel checks are built on.
    knob.setBounds(0, 0, 100, 100);
    knob.GetBackground().SetColour(juce::Colours::blue);
    knob.GetForeground().SetColour(juce::Colours::red);
    // The last argument clears the image, so a pixel the knob leaves alone has alpha 0. The
    // "nothing here" checks depend on that.
    juce::Image image(juce::Image::ARGB, 100, 100, true);
    juce::Graphics g(image);
    knob.PaintContent(g);
    return image;
}

// The pixel of a 100 x 100 picture at radius r from its middle and an angle
// in degrees clockwise from twelve o'clock.
juce::Colour PolarPixel(const juce::Image& image, float r, float degrees)
{
    const float a = degrees * juce::MathConstants<float>::pi / 180.0f;
    // Image rows grow downwards, so the cosine is subtracted. For r = 40, 0 degrees is (50, 10)
    // and 90 degrees is (90, 50); negative angles fall on the left half.
    return image.getPixelAt(juce::roundToInt(50.0f + r * std::sin(a)), juce::roundToInt(50.0f - r * std::cos(a)));
}

TEST_F(SliderFixture, DefaultKnobRingAndValueArc)
{
    P(0).value = 1.0f;
    auto slider = Build("<softknob param=\"p0\"/>");
    auto* knob = dynamic_cast<SoftKnob*>(slider.get());
    ASSERT_NE(knob, nullptr);
    juce::Image image = PaintRedOnBlue(*knob);
    // Captures the image by reference, so after image is assigned again below, the same helper
    // reads the new picture.
    auto at = [&](float r, float degrees) { return PolarPixel(image, r, degrees); };
    // Ring between radius 30 and 50: the value arc (full) covers it.
    EXPECT_EQ(at(40.0f, 0.0f).getRed(), 255);
    // The arc spans 153 degrees to either side of twelve o'clock, so 150 is just inside each end
    // and 170 falls into the open gap at the bottom.
    EXPECT_EQ(at(40.0f, 150.0f).getRed(), 255);
    EXPECT_EQ(at(40.0f, -150.0f).getRed(), 255);
    EXPECT_EQ(at(25.0f, 0.0f).getAlpha(), 0);   // inside the ring: nothing (no centre colour)
    EXPECT_EQ(at(40.0f, 170.0f).getAlpha(), 0); // beyond +153 degrees
    EXPECT_EQ(at(40.0f, -170.0f).getAlpha(), 0);

    // At value 0.5 the arc ends at 12 o'clock: the right half shows the track.
    P(0).value = 0.5f;
    image = PaintRedOnBlue(*knob);
    // The arc starts at the lower left, so at half value -90 degrees is covered by it and +90 is
    // not.
    EXPECT_EQ(at(40.0f, -90.0f).getRed(), 255);
    EXPECT_EQ(at(40.0f, 90.0f).getBlue(), 255);
    // No red at all means the arc is absent here, not merely blended over the blue track.
    EXPECT_EQ(at(40.0f, 90.0f).getRed(), 0);
}

// A discrete ring puts its dots on the ring's outer radius, not on the middle
// of its thickness.
TEST_F(SliderFixture, DiscreteRingDotsSitOnTheRingsRadius)
{
    // At full value the middle dot, which stands for 0.5, is painted in the value colour.
    P(0).value = 1.0f;
    auto slider = Build("<softknob param=\"p0\" ring-discrete=\"1\" ring-discrete-nb-values=\"3\" "
                        "ring-discrete-values-radius=\"8\"/>");
    auto* knob = dynamic_cast<SoftKnob*>(slider.get());
    ASSERT_NE(knob, nullptr);
    const juce::Image image = PaintRedOnBlue(*knob);
    // The middle dot (value 0.5) at 12 o'clock: centred at (50, 0).
    EXPECT_EQ(image.getPixelAt(50, 2).getRed(), 255);
    // With radius 8 the dot reaches down to about y = 8, its upper half being cut off by the image
    // edge. y = 10 is radius 40, where a dot centred on the ring's thickness would sit, so
    // transparency there rules that placement out.
    EXPECT_EQ(image.getPixelAt(50, 10).getAlpha(), 0) << "the ring's middle line holds no dot";
}

// The feedback band fades along the arc: from transparent at its minimum to
// the full colour at its value (here its maximum).
TEST_F(SliderFixture, TheFeedbackBandFadesAlongItsArc)
{
    auto slider = Build("<softknob param=\"p0\"/>");
    auto* knob = dynamic_cast<SoftKnob*>(slider.get());
    ASSERT_NE(knob, nullptr);
    knob->setBounds(0, 0, 100, 100);
    juce::Image image(juce::Image::ARGB, 100, 100, true);
    {
        // The inner block ends the Graphics before the pixels are read, so its drawing is finished
        // by then.
        juce::Graphics g(image);
        // The minimum has recency 0 and the maximum 1, which matches the fade expected below:
        // clear at one end, full colour at the other.
        const FeedbackBand band{0.0f, 1.0f, 1.0f, 0.0f, 1.0f};  // min, max, value, their recencies
        knob->PaintValueBand(g, band, juce::Colours::red, juce::Colours::transparentBlack, 0);
    }
    // On the ring's middle (radius 40), from just after the minimum (-150
    // degrees) to just before the maximum (+150).
    std::vector<int> alphas;
    for (float degrees : {-140.0f, -70.0f, 0.0f, 70.0f, 140.0f})
        alphas.push_back(PolarPixel(image, 40.0f, degrees).getAlpha());
    // The limits leave room around an even fade. -140 degrees is 13 of the arc's 306 degrees in,
    // about 11 of 255; +140 is 293 degrees in, about 244.
    EXPECT_LT(alphas.front(), 40);
    EXPECT_GT(alphas.back(), 215);
    // Starts at 1 because each sample is compared with the one before it. Strict growth rules out
    // a band that jumps between two flat colours, which could pass the two limits above.
    for (std::size_t i = 1; i < alphas.size(); ++i)
        EXPECT_GT(alphas[i], alphas[i - 1]) << i;
}

// These knobs are refused while they are being built, so a bad layout shows up at load and not at
// the first paint. The span minimum may be 0 but not 1, and equal minimum and maximum are refused
// because the span would be empty.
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
        // A prefix test: the error has to start with the message and may carry more text after it.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
}

TEST_F(SliderFixture, CentreDiscAndSizeRule)
{
    P(0).value = 0.0f;
    auto slider = Build("<softknob param=\"p0\" center-color=\"FF00FF00\" ring-thickness=\"0\" center-size=\"0.5\"/>");
    auto* knob = dynamic_cast<SoftKnob*>(slider.get());
    EXPECT_TRUE(knob->HasCenter());
    // A ring thickness of 0 is replaced by what the centre leaves over: 1 - 0.5 for the disc -
    // 0.06 for a gap = 0.44 of the radius. The hover thickness follows, so hovering does not
    // change the ring's size.
    EXPECT_FLOAT_EQ(knob->mRingThickness, 0.44f);
    EXPECT_FLOAT_EQ(knob->mHoverRingThickness, 0.44f);
    knob->setBounds(0, 0, 100, 100);
    juce::Image image(juce::Image::ARGB, 100, 100, true);
    {
        juce::Graphics g(image);
        knob->PaintContent(g);
    }
    // (50, 30) is 20 above the middle and so within the disc. The value is 0 here, so no value arc
    // gets in the way of these checks.
    EXPECT_EQ(image.getPixelAt(50, 30).getARGB(), 0xFF00FF00u);  // inside the disc of radius 25
    // The ring's inner edge is 50 * (1 - 0.44) = 28 and the disc ends at 25. Row 22 lies about
    // 27.5 from the middle, between the two.
    EXPECT_EQ(image.getPixelAt(50, 22).getAlpha(), 0);           // the gap up to the ring at 28
}

TEST_F(SliderFixture, ColourSlotIgnoresBadText)
{
    auto slider = Build("<softknob param=\"p0\"/>");
    auto* knob = dynamic_cast<SoftKnob*>(slider.get());
    // The slot is called by its name, with the signature as template argument. The ASSERT stops
    // the test if the call is not accepted, as the colour checks would then say nothing about the
    // slot.
    ASSERT_TRUE(knob->Invoke<void(const std::string&)>("SetRingHoverColor", std::string("FF00FF00")));
    EXPECT_EQ(knob->mRingHoverColour.getARGB(), 0xFF00FF00u);
    EXPECT_NO_THROW(knob->Invoke<void(const std::string&)>("SetRingHoverColor", std::string("not a colour")));
    // The colour set before must survive the bad text. A slot that fell back to a default or to
    // transparent would fail here.
    EXPECT_EQ(knob->mRingHoverColour.getARGB(), 0xFF00FF00u);
}

// ---- shadows kept between paints, and the area a value change repaints

juce::Image PaintKnob(SoftKnob& knob)
{
    // The image takes the knob's present size, so a knob resized between two paints gives images
    // of different bounds.
    juce::Image image(juce::Image::ARGB, knob.getWidth(), knob.getHeight(), true);
    juce::Graphics g(image);
    // An opaque ground lets translucent shadows blend as they do over a real parent, so a
    // difference in a shadow shows up in the colours too.
    g.fillAll(juce::Colour(0xFF202020));
    knob.PaintContent(g);
    return image;
}

bool SameImages(const juce::Image& a, const juce::Image& b)
{
    // Sizes are compared first, since the loops run over a's pixels and use the same coordinates
    // in b.
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

// The smallest rectangle holding every pixel that differs.
juce::Rectangle<int> Differences(const juce::Image& a, const juce::Image& b)
{
    // Stays empty when the images are equal. Both images are expected to have the same size,
    // because b is read at a's coordinates.
    juce::Rectangle<int> box;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                box = box.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1) : box.getUnion({x, y, 1, 1});
    return box;
}

// Has two shadows, the centre disc's and the value arc's, which is where the render count of 2 and
// the limit of 2 kept entries further down come from.
constexpr const char* kShadowedKnob =
    "<softknob param=\"p0\" center-color=\"FF606060\" center-size=\"0.5\" center-shadow=\"1\" "
    "ring-drop-shadow=\"1\" ring-drop-shadow-radius=\"4\" ring-drop-shadow-offset=\"0,2\" "
    "ring-drop-shadow-position=\"foreground\"/>";

void Style(SoftKnob& knob, int w, int h)
{
    // Sets the size as well as the colours, so a size change has to be applied after Style or it
    // is undone.
    knob.setBounds(0, 0, w, h);
    knob.GetBackground().SetColour(juce::Colour(0xFF404040));
    knob.GetForeground().SetColour(juce::Colour(0xFF3080FF));
    knob.GetForeground().SetGradientOn(true);
    GradientInfo gradient;
    gradient.type = GradientInfo::Angular;
    // The gradient's points run from the middle (0.5, 0.5) straight up to (0.5, 0).
    gradient.x0 = gradient.y0 = gradient.x1 = 0.5f;
    gradient.y1 = 0.0f;
    gradient.colours = {{0.0f, 0xFF3080FF}, {1.0f, 0xFFFF4060}};
    // Written straight to the field, past the XML attributes. Callers that want a flat arc switch
    // the gradient off again after Style.
    knob.mRingGradient = gradient;
}

// An angular gradient fitted to the value arc: its stops scaled to the arc's
// share of a turn; past a whole turn those beyond 1 are left out and the stop
// at 1 takes the colour between the last one kept and the next.
TEST(SoftKnobGradient, StopsAreFittedToTheArcsShareOfATurn)
{
    using Stops = std::vector<std::pair<double, juce::Colour>>;
    const juce::Colour red(0xFFFF0000), blue(0xFF0000FF), green(0xFF00FF00);
    const Stops two{{0.0, red}, {1.0, blue}};
    struct Case
    {
        // Names the case in failure output. q is the arc's share of a whole turn, by which the
        // stop positions are multiplied.
        const char* what;
        Stops stops;
        double q;
        Stops expected;
    };
    // For 1.5 turns the stops move to 0, 0.75 and 1.5. The last is past 1 and dropped, and the
    // stop at 1 lies (1 - 0.75) / (1.5 - 0.75) = 1/3 of the way from green to blue. Up to one turn
    // nothing is dropped and the last colour is repeated at 1.
    const Case cases[] = {
        {"half a turn", two, 0.5, {{0.0, red}, {0.5, blue}, {1.0, blue}}},
        {"one turn", two, 1.0, {{0.0, red}, {1.0, blue}, {1.0, blue}}},
        {"two turns", two, 2.0, {{0.0, red}, {1.0, red.interpolatedWith(blue, 0.5f)}}},
        {"three stops past a turn", {{0.0, red}, {0.5, green}, {1.0, blue}}, 1.5,
         {{0.0, red}, {0.75, green}, {1.0, green.interpolatedWith(blue, 1.0f / 3.0f)}}},
        {"no stops", {}, 2.0, {{1.0, green}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The third argument is the colour used when there are no stops at all: the result is then
        // a single stop at 1 in that colour.
        const Stops got = SoftKnob::FitAngularStops(c.stops, c.q, green);
        // The sizes must agree before the loop, which indexes both lists with one counter.
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            // Positions are products of doubles and get a tolerance; the colours have to agree
            // exactly.
            EXPECT_NEAR(got[i].first, c.expected[i].first, 1e-9) << i;
            EXPECT_EQ(got[i].second.getARGB(), c.expected[i].second.getARGB()) << i;
        }
    }
}

TEST_F(SliderFixture, KnobShadowsDrawnAgainFromTheirImagesMatchAFreshKnob)
{
    P(0).value = 0.3f;
    auto kept = Build(kShadowedKnob);
    auto* knob = dynamic_cast<SoftKnob*>(kept.get());
    ASSERT_NE(knob, nullptr);
    Style(*knob, 120, 80);
    const juce::Image first = PaintKnob(*knob);
    // Taken after the first paint, so the repaint below has to leave it unchanged to show that the
    // kept images were used.
    const int renders = knob->mShadowCache.GetRenderCount();
    EXPECT_EQ(renders, 2) << "the centre disc's shadow and the value arc's";
    EXPECT_TRUE(SameImages(PaintKnob(*knob), first));
    EXPECT_EQ(knob->mShadowCache.GetRenderCount(), renders) << "painted again from the kept images";

    // Each change paints what a knob built with it paints.
    struct Change
    {
        const char* what;
        // Run on the kept knob and again on each fresh one, so it has to set a state outright and
        // not add to the present one.
        std::function<void(SoftKnob&)> apply;
        // False just for the track colour, which neither shadow is made from. An unneeded render
        // there would leave the picture right but lose the gain of keeping the images.
        bool rendersAgain;
    };
    const Change changes[] = {
        {"value", [this](SoftKnob&) { P(0).value = 0.55f; }, true},
        {"ring shadow radius", [](SoftKnob& k) { k.mRingDropShadow.radius = 6.0f; }, true},
        {"ring shadow colour", [](SoftKnob& k) { k.mRingDropShadow.colour = juce::Colour(0xFF400000); }, true},
        {"ring shadow offset", [](SoftKnob& k) { k.mRingDropShadow.offsetY = -3; }, true},
        {"centre shadow colour", [](SoftKnob& k) { k.mShadowColour = juce::Colour(0x60000040); }, true},
        {"centre shadow offset", [](SoftKnob& k) { k.mShadowOffsetXFactor = 1.0f; }, true},
        {"size", [](SoftKnob& k) { k.setBounds(0, 0, 100, 100); }, true},
        {"ring colour only", [](SoftKnob& k) { k.GetBackground().SetColour(juce::Colour(0xFF505050)); }, false},
    };
    // Changes pile up on the kept knob, so this list records those made so far. The pointers stay
    // valid because the array outlives the loop.
    std::vector<const Change*> applied;
    for (const auto& c : changes) {
        applied.push_back(&c);
        const int before = knob->mShadowCache.GetRenderCount();
        c.apply(*knob);
        const juce::Image painted = PaintKnob(*knob);
        // Asks for more renders, not for a number, since a change may touch one shadow or both: a
        // new ring offset concerns the arc's shadow, a new size the two of them.
        EXPECT_EQ(knob->mShadowCache.GetRenderCount() > before, c.rendersAgain) << c.what;

        auto fresh = Build(kShadowedKnob);
        auto* other = dynamic_cast<SoftKnob*>(fresh.get());
        // The fresh knob starts from the same base size and colours, then gets the whole list in
        // the same order. Its cache is empty, so its shadows are drawn anew.
        Style(*other, 120, 80);
        for (const Change* a : applied)
            a->apply(*other);
        // A shadow image kept although something it depends on has changed would differ from the
        // fresh knob's picture here.
        EXPECT_TRUE(SameImages(painted, PaintKnob(*other))) << c.what;
    }
    // After eight changes, images of earlier states would have piled up if they were not dropped,
    // so the cache cannot grow while a value is being moved.
    EXPECT_LE(knob->mShadowCache.GetEntryCount(), 2u) << "only the shadows of the last paint are kept";
}

TEST_F(SliderFixture, KnobValueChangeAreaHoldsEveryChangedPixel)
{
    struct Case
    {
        const char* name;
        const char* attributes;
        bool gradient;
        float from, to;
        // True where a value change has to repaint the full bounds; otherwise the area must be
        // smaller than the knob.
        bool wholeKnob;
    };
    // The pairs are picked by where the arc's end moves: 0.45 to 0.58 crosses the 0.5 a bipolar
    // arc starts from, and 0.20 to 0.10 shrinks the arc, so pixels have to be cleared too.
    const Case cases[] = {
        {"plain arc", "", false, 0.30f, 0.36f, false},
        {"fitted gradient", "", true, 0.30f, 0.36f, false},
        {"fitted gradient, large value", "", true, 0.80f, 0.95f, false},
        {"bipolar across the middle", "bipolar=\"1\"", false, 0.45f, 0.58f, false},
        {"reverse drawing", "reverse-ring-drawing=\"1\"", false, 0.20f, 0.10f, false},
        {"rounded with a ring shadow",
         "ring-rounded-corners=\"1\" ring-drop-shadow=\"1\" ring-drop-shadow-radius=\"4\" "
         "ring-drop-shadow-offset=\"0,3\"",
         false, 0.70f, 0.75f, false},
        {"reversed knob", "reverse=\"1\"", true, 0.40f, 0.47f, false},
        {"centre needle", "center-value-color=\"FFFFFFFF\"", false, 0.30f, 0.36f, true},
    };
    for (const auto& c : cases) {
        auto slider = Build(std::string("<softknob param=\"p0\" ") + c.attributes + "/>");
        auto* knob = dynamic_cast<SoftKnob*>(slider.get());
        ASSERT_NE(knob, nullptr) << c.name;
        Style(*knob, 120, 80);
        // Has to follow Style, which switches the gradient on for every knob.
        knob->GetForeground().SetGradientOn(c.gradient);
        P(0).value = c.from;
        const juce::Image before = PaintKnob(*knob);
        P(0).value = c.to;
        const juce::Image after = PaintKnob(*knob);
        // The equals sign matters: "reverse-ring-drawing=" does not contain "reverse=", so that
        // case is not taken for a reversed knob.
        const bool reversed = std::string(c.attributes).find("reverse=") != std::string::npos;
        // GetValueChangeArea is given the values as drawn. For the reversed knob 0.40 to 0.47
        // becomes 0.60 to 0.53.
        auto shown = [reversed](float v) { return reversed ? 1.0f - v : v; };
        const juce::Rectangle<int> area = knob->GetValueChangeArea(shown(c.from), shown(c.to));
        const juce::Rectangle<int> changed = Differences(before, after);
        // If the two paints were equal, the check on the area would prove nothing.
        EXPECT_FALSE(changed.isEmpty()) << c.name;
        // The area may be larger than the change but never smaller: a changed pixel outside it
        // would keep its old colour on screen when just the area is repainted.
        EXPECT_TRUE(area.contains(changed)) << c.name << ": " << changed.toString() << " outside "
                                            << area.toString();
        if (c.wholeKnob)
            EXPECT_EQ(area, knob->getLocalBounds()) << c.name;
        else
            EXPECT_LT(area.getWidth() * area.getHeight(), 120 * 80) << c.name;
    }
}

}  // namespace
}  // namespace SliderTest
