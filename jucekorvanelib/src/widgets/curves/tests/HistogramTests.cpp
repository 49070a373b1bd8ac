// The harmonic histogram and the organ-waveform drawer built by the real
// builder over recording parameters: restrictions, tools and spectra; the
// handles' places, sweeps, the Ctrl latch and resets; their pictures.
#include "CurveTestSupport.h"
#include "jucekorvanelib/widgets/curves/DrelwinWaveDrawer.h"
#include "jucekorvanelib/widgets/curves/Histogram.h"
#include "testsupport/Artefacts.h"

namespace CurveTest {
namespace {

using Korvane::JuceKorvaneLib::DrelwinWaveDrawer;
using Korvane::JuceKorvaneLib::Histogram;

constexpr int kBars = 10;  // ids 10.. of the bars

class HistogramTest : public CurveFixture
{
protected:
    // Parameter i gets id kBars + i and the name "H" plus i, and the list keeps that order, so
    // P(kBars + i) stands for bar i counted from 0. The two counts are separate so that a test can
    // make them differ. A refused build gives null, after which Error() holds the message. Text in
    // extra lands inside the opening tag and must start with a space.
    Histogram* Make(int params, int bars, const std::string& extra = {})
    {
        std::string xml = "<histogram title=\"h\" w=\"320\" h=\"100\" bars-count=\"" + std::to_string(bars) + "\"" +
                          extra + ">";
        for (int i = 0; i < params; ++i) {
            Add(kBars + i, "H" + std::to_string(i));
            xml += "<multiple_params param=\"H" + std::to_string(i) + "\"/>";
        }
        xml += "</histogram>";
        if (!BuildCurves(xml))
            return nullptr;
        return As<Histogram>("h");
    }
    // A sweep across the whole width at height y.
    void Sweep(Histogram& h, float y, juce::ModifierKeys mods = {})
    {
        h.mouseDown(Mouse(h, 1.0f, y, mods));
        // Steps of 5 px are narrower than a bar (320 / 16 = 20 px in the restriction test), so no
        // bar is jumped over.
        for (float x = 1.0f; x < 320.0f; x += 5.0f)
            h.mouseDrag(Mouse(h, x, y, mods));
        h.mouseUp(Mouse(h, 319.0f, y, mods));
    }
};

TEST_F(HistogramTest, ABarCountOtherThanTheParameterCountFailsTheBuild)
{
    EXPECT_EQ(Make(16, 8), nullptr);
    // The whole text is matched, the position in parentheses included, so a different position
    // fails the test even when the build is still refused.
    EXPECT_NE(
        Error().find("Histogram: The number of bars is different from the number of parameters(Histogram.cpp:37)"),
        std::string::npos)
        << Error();
}

TEST_F(HistogramTest, AShiftThatIsNoNumberFailsTheBuildWithTheStandardConversionError)
{
    struct Case
    {
        const char* shift;
        const char* error;
    };
    // The first text has no number to read, the second is a number beyond the range of float, so
    // the two standard exceptions of stof are both reached.
    const Case cases[] = {
        {"half", "invalid stof argument"},
        {"1e99", "stof argument out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shift);
        EXPECT_EQ(Make(4, 4, std::string(" shift=\"") + c.shift + "\""), nullptr);
        // Just the end of the message is compared, which leaves the text before the colon free.
        EXPECT_TRUE(Error().ends_with(std::string(" : ") + c.error)) << Error();
    }
    // A valid shift builds with the same counts, which shows that the refusals above come from the
    // conversion alone.
    EXPECT_NE(Make(4, 4, " shift=\"0.5\""), nullptr) << Error();
}

TEST_F(HistogramTest, RestrictionsLockTheHarmonicsTheirPatternNames)
{
    struct Case
    {
        int restriction;
        std::vector<int> editable;  // bars, from 0
    };
    // Bar i is harmonic i + 1. Restriction 1 leaves the odd harmonics, 2 the even ones, 3 the
    // powers of two (1, 2, 4, 8, 16) and 4 three times a power of two (3, 6, 12, which are bars 2,
    // 5 and 11).
    const Case cases[] = {
        {0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {1, {0, 2, 4, 6, 8, 10, 12, 14}},
        {2, {1, 3, 5, 7, 9, 11, 13, 15}},
        {3, {0, 1, 3, 7, 15}},
        {4, {2, 5, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.restriction);
        // Each case adds its parameters again. The check for empty writes needs them to start
        // without any, since the sweep of case 0 has written all 16.
        Histogram* h = Make(16, 16);
        ASSERT_NE(h, nullptr) << Error();
        h->Invoke<void(int)>("SwitchRestriction", c.restriction);
        // The pointer crosses the locked bars as well, so an empty write list there comes from the
        // lock and not from a gap in the sweep. On the 100 px widget y = 25 gives 1 - 25 / 100 =
        // 0.75.
        Sweep(*h, 25.0f);
        for (int i = 0; i < 16; ++i) {
            const bool editable = std::find(c.editable.begin(), c.editable.end(), i) != c.editable.end();
            EXPECT_EQ(P(kBars + i).writes.empty(), !editable) << i;
            EXPECT_EQ(h->IsLocked(i), !editable) << i;
            if (editable) {
                EXPECT_FLOAT_EQ(P(kBars + i).value, 0.75f) << i;
            }
        }
    }
}

TEST_F(HistogramTest, TheWaveformSlotsWriteTheirSpectraWithNotification)
{
    struct Case
    {
        const char* slot;
        std::vector<float> bars;
    };
    // For harmonic n the sawtooth is 1 / n, the square 1 / n on odd harmonics and the triangle 1 /
    // n² on odd ones, so bar 2 (n = 3) gets 1/3, 1/3 and 1/9.
    const Case cases[] = {
        {"SawtoothHarmonics", {1.0f, 0.5f, 1.0f / 3.0f, 0.25f}},
        {"SquareHarmonics", {1.0f, 0.0f, 1.0f / 3.0f, 0.0f}},
        {"TriangleHarmonics", {1.0f, 0.0f, 1.0f / 9.0f, 0.0f}},
        {"SineHarmonics", {1.0f, 0.0f, 0.0f, 0.0f}},
        {"TrianglePhases", {0.0f, 0.0f, 0.5f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        Histogram* h = Make(4, 4);
        ASSERT_NE(h, nullptr) << Error();
        ASSERT_TRUE(h->Invoke<void()>(c.slot));
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(P(kBars + i).value, c.bars[static_cast<std::size_t>(i)]) << i;
            // Calling back() needs at least one write per bar, so a slot must also write the bars
            // it sets to 0.
            EXPECT_TRUE(P(kBars + i).notifies.back()) << i;
            // The widget's own copy has to follow too, not just the parameters.
            EXPECT_FLOAT_EQ(h->GetValues()[static_cast<std::size_t>(i)], c.bars[static_cast<std::size_t>(i)]) << i;
        }
    }
}

TEST_F(HistogramTest, TheModifierToolScalesWithAltDrawsLinesWithShiftAndResetsWithTheRightButton)
{
    Histogram* h = Make(4, 4);
    ASSERT_NE(h, nullptr) << Error();
    // The starting levels are 1, 1/2, 1/3 and 1/4.
    h->Invoke<void()>("SawtoothHarmonics");
    h->Invoke<void(int)>("SwitchTool", 4);
    // Alt: 20 px up on a 100 px widget scales every bar by 1.2.
    h->mouseDown(Mouse(*h, 100, 50, juce::ModifierKeys::altModifier));
    h->mouseDrag(Mouse(*h, 100, 30, juce::ModifierKeys::altModifier));
    h->mouseUp(Mouse(*h, 100, 30, juce::ModifierKeys::altModifier));
    // 1 * 1.2 would leave the range, so bar 0 is held at 1, while 0.5 becomes 0.6 and 0.25 becomes
    // 0.3.
    EXPECT_FLOAT_EQ(P(kBars + 0).value, 1.0f);
    EXPECT_FLOAT_EQ(P(kBars + 1).value, 0.6f);
    EXPECT_FLOAT_EQ(P(kBars + 3).value, 0.3f);
    // Shift: a line from bar 0 at 1 to bar 3 at 0.
    h->mouseDown(Mouse(*h, 10, 0, juce::ModifierKeys::shiftModifier));
    // Bars are 80 px wide here, so x = 10 is in bar 0 and x = 310 in bar 3.
    h->mouseDrag(Mouse(*h, 310, 100, juce::ModifierKeys::shiftModifier));
    h->mouseUp(Mouse(*h, 310, 100, juce::ModifierKeys::shiftModifier));
    // The line runs over bar numbers, not pixels: one of three steps down from 1 gives 2/3.
    // Measured from x = 10 to the centre of bar 1 at 120 it would be about 0.63.
    EXPECT_NEAR(P(kBars + 1).value, 2.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(P(kBars + 2).value, 1.0f / 3.0f, 1e-5f);
    // Right button: the default value over the range.
    h->mouseDown(Mouse(*h, 90, 10, juce::ModifierKeys::rightButtonModifier));
    // From 90 to 170 the drag touches bar 1 (80 to 160) and bar 2 (160 to 240). Drawing at y = 10
    // would give 0.9, so the 0 expected below can only be the reset.
    h->mouseDrag(Mouse(*h, 170, 10, juce::ModifierKeys::rightButtonModifier));
    h->mouseUp(Mouse(*h, 170, 10, juce::ModifierKeys::rightButtonModifier));
    EXPECT_FLOAT_EQ(P(kBars + 1).value, 0.0f);
    EXPECT_FLOAT_EQ(P(kBars + 2).value, 0.0f);
    // Bar 0 lies outside the dragged range and keeps the level the line gave it.
    EXPECT_FLOAT_EQ(P(kBars + 0).value, 1.0f);
}

TEST_F(HistogramTest, TheAnimationGrowsTheBarsToTheirValuesAndStops)
{
    Histogram* h = Make(4, 4);
    ASSERT_NE(h, nullptr) << Error();
    h->Invoke<void()>("SawtoothHarmonics");
    int triggered = 0;
    Korvane::JuceKorvaneLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(h->GetSignal("AnimationTriggered", entry));
    // The entry holds a pointer to the signal, and the cast throws if the type differs. The
    // connected lambda refers to the local counter, so the signal must not fire once the test body
    // has ended.
    boost::any_cast<boost::signals2::signal<void()>*>(entry.mValue)->connect([&] { ++triggered; });
    h->Invoke<void()>("Animate");
    EXPECT_EQ(triggered, 1);
    // The bars drop to 0 as soon as the animation starts, before the first tick.
    EXPECT_FLOAT_EQ(h->GetValues()[0], 0.0f);
    // The ticks are called by hand, so the result does not hang on real time or a running message
    // loop.
    h->timerCallback();
    h->timerCallback();
    h->timerCallback();  // k = 0.2: e = 8 * 0.0016
    // Bar 0 has the target 1, so its value is the easing factor itself: 8 * 0.2^4 = 0.0128.
    EXPECT_NEAR(h->GetValues()[0], 8.0f * 0.0016f, 1e-5f);
    // The limit of 10 keeps the test from hanging if the animation does not end; the check after
    // the loop then fails.
    for (int i = 0; i < 10 && h->IsAnimating(); ++i)
        h->timerCallback();
    EXPECT_FALSE(h->IsAnimating());
    EXPECT_FLOAT_EQ(h->GetValues()[1], 0.5f);
    // Stops the real timer, which could otherwise tick after the test is done with the widget.
    h->stopTimer();
}

TEST_F(HistogramTest, BarsArePaintedFromTheBottomAndLockedOnesAtHalfOpacity)
{
    Histogram* h = Make(8, 8);
    ASSERT_NE(h, nullptr) << Error();
    h->GetBackground().SetColour(juce::Colour(0xff101418u));
    h->GetForeground().SetColour(juce::Colour(0xfff0a020u));
    h->Invoke<void()>("SawtoothHarmonics");
    // Restriction 1 locks bar 1, the even harmonic 2, after the sawtooth has already given it 0.5.
    h->Invoke<void(int)>("SwitchRestriction", 1);
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*h, "widgets/histogram_sawtooth.png");
    // Bar 0 full height, opaque; bar 1 (locked) half height at alpha 128
    // over its column (the foreground at alpha 26 over the background).
    EXPECT_EQ(image.getPixelAt(20, 5).getARGB(), 0xfff0a020u);
    // Red of the empty column: 16 + 224 * 26 / 255 is about 39.
    const float column = 0x10 + (0xf0 - 0x10) * 26.0f / 255.0f;
    // Bars are 40 px wide, so x = 60 is the middle of bar 1. Its top is at y = 50, which puts y =
    // 80 inside the bar and y = 20 above it.
    const juce::Colour locked = image.getPixelAt(60, 80);
    // The bar is blended over the column, not over the bare background: 39 + 201 * 128 / 255 is
    // about 140.
    EXPECT_NEAR(locked.getRed(), column + (0xf0 - column) * 128.0f / 255.0f, 3.0f);
    // Above bar 1 (value 0.5): the column at alpha 26 only.
    EXPECT_LT(image.getPixelAt(60, 20).getRed(), 0x40);
}

// ---- the organ-waveform drawer ----

class DrawerTest : public CurveFixture
{
protected:
    // An image strip file "handles.vara" of n handle images of 10 x 20
    // pixels; answers its name.
    std::string Strip(int n)
    {
        // Stores the low byte first whatever the byte order of the machine. The four bytes must
        // already exist in the string.
        const auto le32 = [](std::string& s, size_t at, uint32_t v) {
            for (size_t i = 0; i < 4; ++i)
                s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        };
        // A header of 20 bytes is followed by one 4-byte offset per image. For n = 4 that is 36
        // bytes, so the first PNG starts at 36.
        std::string file(20 + 4 * static_cast<size_t>(n), '\0');
        file.replace(0, 4, "VARA");
        le32(file, 8, static_cast<uint32_t>(n));
        le32(file, 12, 10);
        le32(file, 16, 20);
        for (int k = 1; k <= n; ++k) {
            juce::Image image(juce::Image::ARGB, 10, 20, true);
            image.clear(image.getBounds(), juce::Colours::orange.withRotatedHue(0.05f * static_cast<float>(k)));
            juce::MemoryOutputStream png;
            juce::PNGImageFormat().writeImageToStream(image, png);
            // The offset has to be stored before the append, while the size of the file is still
            // the place where this image will start.
            le32(file, 20 + 4 * static_cast<size_t>(k - 1), static_cast<uint32_t>(file.size()));
            file.append(static_cast<const char*>(png.getData()), png.getDataSize());
        }
        // A JUCE file stream opens an existing file at its end, so a second strip in the same
        // folder would be added behind the first instead of replacing it.
        juce::FileOutputStream out(juce::File(folder->Path("handles.vara")));
        out.write(file.data(), file.size());
        return "handles.vara";
    }
    // The same handles as separate frame files "handles<k>.png" beside
    // "handles.png"; answers "handles.png".
    std::string Frames(int n)
    {
        const auto write = [this](const std::string& name, juce::Colour colour) {
            juce::Image image(juce::Image::ARGB, 10, 20, true);
            image.clear(image.getBounds(), colour);
            juce::FileOutputStream out(juce::File(folder->Path(name)));
            juce::PNGImageFormat().writeImageToStream(image, out);
        };
        // The unnumbered image is plain orange, a hue no numbered frame has, so a handle that took
        // it by mistake would show.
        write("handles.png", juce::Colours::orange);
        for (int k = 1; k <= n; ++k)
            write("handles" + std::to_string(k) + ".png", juce::Colours::orange.withRotatedHue(0.05f * static_cast<float>(k)));
        return "handles.png";
    }
public:
    // Answers the fixture itself so that Make can be chained to it. The list is emptied first,
    // which lets one test build a second drawer with another count.
    DrawerTest& Params(int n)
    {
        paramXml.clear();
        for (int i = 0; i < n; ++i) {
            Param& p = Add(kBars + i, "D" + std::to_string(i));
            // A default of 0.25 differs from the levels the tests set, so a reset can be told from
            // a value left alone.
            p.defaultValue = 0.25f;
            paramXml += "<multiple_params param=\"D" + std::to_string(i) + "\"/>";
        }
        return *this;
    }
    DrelwinWaveDrawer* Make(int sliders, const std::string& image)
    {
        const bool built = BuildCurves("<drelwin-wavedrawer title=\"org\" w=\"400\" h=\"100\" image=\"" + image +
                                       "\" nb_sliders=\"" + std::to_string(sliders) + "\">" + paramXml +
                                       "</drelwin-wavedrawer>");
        if (!built)
            return nullptr;
        auto* d = As<DrelwinWaveDrawer>("org");
        // The key states come from the fixture's flags and are read at each call, so a test can
        // press or release a key in the middle of a drag.
        if (d != nullptr)
            d->mCtrlDown = [this] { return ctrl; }, d->mShiftDown = [this] { return shift; };
        return d;
    }
    std::string paramXml;
    bool ctrl = false;
    bool shift = false;
};

TEST_F(DrawerTest, HandlesSitAtTheirColumnsAndLeanRightAsTheyGoDown)
{
    const std::string strip = Strip(4);
    DrelwinWaveDrawer* d = Params(4).Make(4, strip);
    ASSERT_NE(d, nullptr) << Error();
    const int top[] = {0, 98, 196, 294};
    for (int i = 0; i < 4; ++i) {
        // Each handle takes the size of its frame.
        EXPECT_EQ(d->GetHandle(i)->getWidth(), 10) << i;
        EXPECT_EQ(d->GetHandle(i)->getHeight(), 20) << i;
        EXPECT_EQ(d->GetSliderX(kBars + i), top[i]) << i;
        P(kBars + i).value = 1.0f;
        d->UpdateViewFromModel(kBars + i);
        EXPECT_EQ(d->GetHandle(i)->getX(), top[i]) << i;
        // The level 1 puts the handle at the top, with no sideways shift from its column.
        EXPECT_EQ(d->GetHandle(i)->getY(), 0) << i;
    }
    P(kBars + 1).value = 0.0f;
    d->UpdateViewFromModel(kBars + 1);
    // At level 0 the handle is one pixel right of its column at 98, and its top is at 100 - 20 =
    // 80.
    EXPECT_EQ(d->GetHandle(1)->getX(), 99);
    EXPECT_EQ(d->GetHandle(1)->getY(), 80);
    P(kBars + 2).value = 0.5f;
    d->UpdateViewFromModel(kBars + 2);
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*d, "widgets/organ_wave_drawer.png");
    // The handles' images, where the levels put them.
    EXPECT_GT(image.getPixelAt(300, 5).getAlpha(), 200);
    // Handle 1 covers x 99 to 108 and y 80 to 99, so (102, 90) hits it, while (102, 30) is in its
    // column but above it.
    EXPECT_GT(image.getPixelAt(102, 90).getAlpha(), 200);
    EXPECT_EQ(image.getPixelAt(102, 30).getAlpha(), 0);
}

// The handles are the frames "handles.png[1]" ... of the image named: with
// separate frame files they are handles1.png, handles2.png, ...
TEST_F(DrawerTest, HandlesTakeSeparateFrameFilesOfTheImage)
{
    const std::string image = Frames(3);
    DrelwinWaveDrawer* d = Params(3).Make(3, image);
    ASSERT_NE(d, nullptr) << Error();
    for (int i = 0; i < 3; ++i) {
        const juce::Image frame = d->GetHandle(i)->GetImage("bg-image");
        ASSERT_TRUE(frame.isValid()) << i;
        // Handles count from 0 and frames from 1, so handle 0 must show the hue of handles1.png.
        EXPECT_EQ(frame.getPixelAt(5, 10),
                  juce::Colours::orange.withRotatedHue(0.05f * static_cast<float>(i + 1)))
            << i;
        EXPECT_EQ(d->GetHandle(i)->getWidth(), 10) << i;
        EXPECT_EQ(d->GetHandle(i)->getHeight(), 20) << i;
    }
}

TEST_F(DrawerTest, ASweepDrawsTheLevelsAndCtrlKeepsTheFirstHandle)
{
    const std::string strip = Strip(4);
    DrelwinWaveDrawer* d = Params(4).Make(4, strip);
    ASSERT_NE(d, nullptr) << Error();
    // Below the widget gives 0, above it 1.
    d->mouseDown(Mouse(*d, 2, 150));
    EXPECT_FLOAT_EQ(P(kBars + 0).value, 0.0f);
    d->mouseDrag(Mouse(*d, 100, -30));
    EXPECT_FLOAT_EQ(P(kBars + 1).value, 1.0f);
    d->mouseUp(Mouse(*d, 100, -30));
    // The sweep did not reach handle 2, yet its parameter sees the gesture open and close, with no
    // write between.
    EXPECT_EQ(P(kBars + 2).journal, (std::vector<std::string>{"begin", "end"}));

    ctrl = true;
    // With Ctrl held, x = 200 latches handle 2, whose column starts at 196.
    d->mouseDown(Mouse(*d, 200, 50));
    d->mouseDrag(Mouse(*d, 300, 20));
    d->mouseDrag(Mouse(*d, 10, 90));
    // The last step was over the column of handle 0, but its height goes to handle 2: 1 - 90 / 100
    // = 0.1.
    EXPECT_NEAR(P(kBars + 2).value, 0.1f, 1e-5f);
    EXPECT_TRUE(P(kBars + 3).writes.empty());
    // Ctrl released before the next step: back to drawing.
    ctrl = false;
    d->mouseDrag(Mouse(*d, 300, 20));
    d->mouseUp(Mouse(*d, 300, 20));
    EXPECT_NEAR(P(kBars + 3).value, 0.8f, 1e-5f);
    EXPECT_EQ(d->GetLatchedIndex(), -1);
}

TEST_F(DrawerTest, ADoubleClickResetsTheHandleUnderThePointerOrAllWithShift)
{
    const std::string strip = Strip(4);
    DrelwinWaveDrawer* d = Params(4).Make(4, strip);
    ASSERT_NE(d, nullptr) << Error();
    for (int i = 0; i < 4; ++i)
        P(kBars + i).value = 0.9f;
    d->mouseDoubleClick(Mouse(*d, 196, 10));
    EXPECT_FLOAT_EQ(P(kBars + 2).value, 0.25f);
    EXPECT_FLOAT_EQ(P(kBars + 1).value, 0.9f);
    // The mouse event itself carries no modifier; Shift is seen through the fixture's flag.
    shift = true;
    d->mouseDoubleClick(Mouse(*d, 196, 10));
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(P(kBars + i).value, 0.25f) << i;
}

TEST_F(DrawerTest, MoreHandlesThanParametersOnlyShowAndAMissingImageFailsTheBuild)
{
    const std::string strip = Strip(9);
    DrelwinWaveDrawer* d = Params(8).Make(9, strip);
    ASSERT_NE(d, nullptr) << Error();
    // Eight parameters cannot serve nine handles, so the drawer still builds but takes no input.
    EXPECT_TRUE(d->IsDisplayOnly());
    ASSERT_NE(d->GetHandle(8), nullptr);
    // Centred: the value 0.5.
    EXPECT_EQ(d->GetHandle(8)->getY(), 40);
    d->mouseDown(Mouse(*d, 10, 10));
    d->mouseUp(Mouse(*d, 10, 10));
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(P(kBars + i).writes.empty()) << i;

    // The message names frame [1], the first one a handle asks for.
    EXPECT_EQ(Params(4).Make(4, "missing.png"), nullptr);
    EXPECT_NE(Error().find("Can't find image missing.png[1] for drelwin-wavedrawer org"), std::string::npos) << Error();
}

}  // namespace
}  // namespace CurveTest
