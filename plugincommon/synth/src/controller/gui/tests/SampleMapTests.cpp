// The sample slot maps over memories of sound files: which cells and sectors
// are lettered after the memory's notifications, where their separators lie,
// painted into images (kept as artefacts) and compared with the letters
// drawn alone.
#include <cmath>

#include "SynthTestSupport.h"
#include "plugincommon/synth/controller/gui/SampleSlotMaps.h"
#include "testsupport/Artefacts.h"

namespace SampleMapTest {
namespace {

using Korvane::PluginCommon::GridSampleMap;
using Korvane::PluginCommon::KnobRingSampleMap;
using Korvane::PluginCommon::SampleSlotLetter;
using SynthTest::CountColour;
using SynthTest::SynthFixture;

// The same red and green stand as border-color and text-color in kLooks, so red pixels count as
// separators or borders and green ones as letters. Change a colour here and there together.
const juce::Colour kLine(0xffff0000);
const juce::Colour kText(0xff00ff00);
// Ends with a space, because the tests append further attributes straight after it.
constexpr const char* kLooks = R"(border="true" border-thickness="2" border-color="ffff0000" text-color="ff00ff00" )"
                               R"(bg-color="ff000000" )";

// Letters are checked pixel by pixel against a second image holding just the expected letter. The
// reference uses the map's own font, so the comparison doesn't depend on which typeface the
// machine provides.
class SampleMapTest : public SynthFixture
{
protected:
    // The letter alone, drawn as the map draws a cell's letter.
    static juce::Image LetterAlone(const juce::Image& like, const std::string& letter, const juce::Font& font,
                                   juce::Rectangle<int> cell)
    {
        // Same size as the picture and cleared to transparent, so one set of coordinates serves
        // both images and the green pixels in it come from the letter.
        juce::Image image(juce::Image::ARGB, like.getWidth(), like.getHeight(), true);
        juce::Graphics g(image);
        g.setColour(kText);
        g.setFont(font);
        g.drawText(letter, cell, juce::Justification::centredLeft, true);
        return image;
    }
    // The text pixels of the picture inside r are those of the letter alone.
    static void ExpectLetter(const juce::Image& picture, const juce::Image& alone, juce::Rectangle<int> r,
                             const std::string& what)
    {
        // Two counts are needed: how many pixels the reference letter has in r, and at how many
        // places the picture disagrees with it in either direction.
        int differing = 0;
        int lettered = 0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x) {
                // A rectangle of one pixel turns the counting function into a yes or no test for
                // that pixel. Both images are asked with the same last argument, so they are
                // judged alike.
                const bool inPicture = CountColour(picture, {x, y, 1, 1}, kText, 90) == 1;
                const bool inLetter = CountColour(alone, {x, y, 1, 1}, kText, 90) == 1;
                lettered += inLetter ? 1 : 0;
                differing += inPicture != inLetter ? 1 : 0;
            }
        // Without this a reference that drew nothing inside r would agree with an empty picture,
        // and the test would pass on 0 differences out of 0.
        EXPECT_GT(lettered, 3) << what;
        // Integer division: a letter of 40 pixels may differ in 4, one of fewer than 10 pixels in
        // none.
        EXPECT_LE(differing, lettered / 10) << what;
    }
};

TEST(SampleSlotLetters, LettersRunFromAToZThenZero)
{
    // Slot 25 is the last with a letter of its own. From 26 on the result stays "0", which 40
    // stands for.
    const std::pair<uint64_t, const char*> cases[] = {{0, "A"}, {2, "C"}, {25, "Z"}, {26, "0"}, {40, "0"}};
    for (const auto& [slot, letter] : cases)
        EXPECT_EQ(SampleSlotLetter(slot), letter) << slot;
}

TEST_F(SampleMapTest, ARowLettersItsLoadedSlotsWithASeparatorBeforeEachButTheFirst)
{
    ASSERT_TRUE(BuildWithSlots(3, std::string(R"(<grid-sample-map title="map" x="0" y="0" w="120" h="24" )") + kLooks +
                                      R"(memory-index="3" listen-slot="all"/>)"))
        << Error();
    auto* map = As<GridSampleMap>("map");
    ASSERT_NE(map, nullptr);
    LoadSlot(0);
    LoadSlot(2);
    // Six flags come back although the element names no slot count, so the 120 pixels divide into
    // six cells of 20.
    EXPECT_EQ(map->GetLoadedFlags(0), (std::vector<uint8_t>{1, 0, 1, 0, 0, 0}));
    const juce::Image picture = Korvane::TestSupport::PaintAndSave(*map, "widgets/grid-sample-map-a-c.png");
    const juce::Font font = map->GetCurrentDrawable().GetTextDrawable().GetFont();
    // Cells of 20 pixels; the letter inset is 120 x 0.014.
    ExpectLetter(picture, LetterAlone(picture, "A", font, {1, 0, 18, 24}), {2, 3, 18, 18}, "A");
    // The third cell starts at 40, and the inset of 1.68 puts the text box at 41. The compared
    // area begins one pixel further in and leaves out the top and bottom rows, where the border is
    // drawn.
    ExpectLetter(picture, LetterAlone(picture, "C", font, {41, 0, 18, 24}), {42, 3, 18, 18}, "C");
    // Columns 21 to 38 lie between the two cell boundaries at 20 and 40, so a separator two pixels
    // wide on either one stays outside.
    EXPECT_EQ(CountColour(picture, {21, 3, 18, 18}, kText), 0) << "nothing in the empty cell";
    // The separator at the left of the third cell, none before the second.
    EXPECT_GT(CountColour(picture, {39, 4, 2, 16}, kLine), 20);
    // Columns 19 and 20 straddle the boundary of the second cell, as 39 and 40 do for the third.
    EXPECT_EQ(CountColour(picture, {19, 4, 2, 16}, kLine), 0);

    // An emptied slot loses its letter and its separator.
    ClearSlot(2);
    // Painted anew after the slot was cleared, under another name so that the first artefact is
    // kept.
    const juce::Image after = Korvane::TestSupport::PaintAndSave(*map, "widgets/grid-sample-map-a.png");
    EXPECT_EQ(CountColour(after, {41, 3, 18, 18}, kText), 0);
    EXPECT_EQ(CountColour(after, {39, 4, 2, 16}, kLine), 0);
}

// Slot 1 alone is loaded, so B takes the place where A would stand, and no separator is drawn in
// front of it.
TEST_F(SampleMapTest, TheFirstLoadedSlotOfARowIsLetteredFromTheLeftEdge)
{
    ASSERT_TRUE(BuildWithSlots(3, std::string(R"(<grid-sample-map title="map" x="0" y="0" w="120" h="24" )") + kLooks +
                                      R"(memory-index="3" listen-slot="all"/>)"))
        << Error();
    auto* map = As<GridSampleMap>("map");
    ASSERT_NE(map, nullptr);
    LoadSlot(1);
    const juce::Image picture = Korvane::TestSupport::PaintAndSave(*map, "widgets/grid-sample-map-b.png");
    const juce::Font font = map->GetCurrentDrawable().GetTextDrawable().GetFont();
    // The box is that of the first cell, though B belongs to the second slot.
    ExpectLetter(picture, LetterAlone(picture, "B", font, {1, 0, 18, 24}), {2, 3, 18, 18}, "B");
    // Columns 21 to 58 cover the second and third cells: B must not appear a second time at its
    // own cell.
    EXPECT_EQ(CountColour(picture, {21, 3, 38, 18}, kText), 0);
    EXPECT_EQ(CountColour(picture, {19, 4, 2, 16}, kLine), 0);
}

// Twelve slots in two rows of six: 240 / 6 gives cells 40 wide, and 40 / 2 rows of 20. The lower
// row reads A to F, the upper one G to L.
TEST_F(SampleMapTest, SplitPutsTheSecondHalfAboveTheFirst)
{
    ASSERT_TRUE(BuildWithSlots(12, std::string(R"(<grid-sample-map title="map" x="0" y="0" w="240" h="40" )") +
                                       kLooks + R"(memory-index="3" listen-slot="all" nb-sample-slots="12" split="1"/>)"))
        << Error();
    auto* map = As<GridSampleMap>("map");
    ASSERT_NE(map, nullptr);
    for (uint32_t slot = 0; slot < 12; ++slot)
        LoadSlot(slot);
    // Each row has its own flags, counted from its first column. The vector keeps twelve entries
    // even when split, and the last six stay 0.
    EXPECT_EQ(map->GetLoadedFlags(0), (std::vector<uint8_t>{1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(map->GetLoadedFlags(1), (std::vector<uint8_t>{1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
    const juce::Image picture = Korvane::TestSupport::PaintAndSave(*map, "widgets/grid-sample-map-split.png");
    const juce::Font font = map->GetCurrentDrawable().GetTextDrawable().GetFont();
    // Cells of 40 x 20; the letter inset is 240 x 0.028 = 6.72.
    for (int i = 0; i < 6; ++i) {
        const int x = i == 0 ? 0 : 40 * i;
        // For i = 2 the column starts at 80, with slot 8, "I", on top and slot 2, "C", below.
        const std::string top = SampleSlotLetter(6 + static_cast<uint64_t>(i));
        const std::string bottom = SampleSlotLetter(static_cast<uint64_t>(i));
        ExpectLetter(picture, LetterAlone(picture, top, font, {x + 6, 0, 33, 20}), {x + 3, 3, 36, 15}, top);
        // Rows 22 to 36 keep clear of the dividing line at 19 and 20 and of the border at the
        // bottom.
        ExpectLetter(picture, LetterAlone(picture, bottom, font, {x + 6, 20, 33, 20}), {x + 3, 22, 36, 15}, bottom);
    }
    // One horizontal line between the rows.
    EXPECT_GT(CountColour(picture, {10, 19, 220, 2}, kLine), 200);
    // A strip one pixel high through the middle of the upper row, in the second cell and between
    // the vertical lines at 40 and 80.
    EXPECT_EQ(CountColour(picture, {43, 10, 34, 1}, kLine), 0) << "no other horizontal line";
}

// The ring covers 270 degrees, clockwise from 225 at the lower left to -45 at the lower right.
// With n loaded slots each sector spans 270 / n: for two it is 135, so separators lie at 225 and
// 90, and letters in the sector middles at 157.5 and 22.5.
TEST_F(SampleMapTest, TheRingHasOneLetteredSectorPerLoadedSlotFromItsLeftEnd)
{
    ASSERT_TRUE(BuildWithSlots(3, std::string(R"(<knob-ring-sample-map title="ring" x="0" y="0" w="100" h="100" )") +
                                      kLooks + R"(memory-index="3" listen-slot="all" nb-sample-slots="3"/>)"))
        << Error();
    auto* ring = As<KnobRingSampleMap>("ring");
    ASSERT_NE(ring, nullptr);
    // R = 50 - 2, r = 0.66 R: the middle of the band.
    const double middle = (48.0 + 0.66 * 48.0) / 2.0;
    // Angles run counterclockwise from the right. The sine is subtracted because y grows downwards
    // in the image. With middle at 39.84, at(90, 1) is centred on (50, 10) and covers 3 x 3 pixels
    // from (49, 9).
    auto at = [&](double degrees, int half) {
        const double a = degrees * juce::MathConstants<double>::pi / 180.0;
        return juce::Rectangle<int>(static_cast<int>(std::lround(50.0 + middle * std::cos(a))) - half,
                                    static_cast<int>(std::lround(50.0 - middle * std::sin(a))) - half, 2 * half + 1,
                                    2 * half + 1);
    };
    const struct
    {
        // Slot numbers, in rising order like the letters around the ring.
        std::vector<uint32_t> loaded;
        // Where each sector begins; unlike in the grid, the first loaded slot has a separator too.
        std::vector<double> separators;
        std::vector<double> letters;
    } cases[] = {
        {{}, {}, {}},
        {{1}, {225}, {90}},
        {{0, 2}, {225, 90}, {157.5, 22.5}},
        {{0, 1, 2}, {225, 135, 45}, {180, 90, 0}},
    };
    for (const auto& c : cases) {
        // One ring serves all the cases, so slots loaded by the case before must be cleared first.
        for (uint32_t slot = 0; slot < 3; ++slot)
            ClearSlot(slot);
        for (uint32_t slot : c.loaded)
            LoadSlot(slot);
        const std::string name = "widgets/knob-ring-sample-map-" + std::to_string(c.loaded.size()) + ".png";
        const juce::Image picture = Korvane::TestSupport::PaintAndSave(*ring, name);
        EXPECT_EQ(ring->GetLoadedCount(), static_cast<int32_t>(c.loaded.size()));
        for (double s : c.separators)
            EXPECT_GT(CountColour(picture, at(s, 1), kLine), 0) << c.loaded.size() << " separator at " << s;
        for (double l : c.letters) {
            // A square of 11 pixels is enough to hold part of the letter, whichever letter it is.
            // The line check below takes just 3 pixels, since it asks about the centre of the
            // sector.
            EXPECT_GT(CountColour(picture, at(l, 5), kText), 3) << c.loaded.size() << " letter at " << l;
            EXPECT_EQ(CountColour(picture, at(l, 1), kLine), 0) << c.loaded.size() << " no separator at " << l;
        }
        // The open bottom of the ring is never crossed.
        EXPECT_EQ(CountColour(picture, at(270, 3), kLine), 0);
        // With nothing loaded the two loops above run zero times, so the whole picture is searched
        // for text instead.
        if (c.loaded.empty()) {
            EXPECT_EQ(CountColour(picture, picture.getBounds(), kText), 0);
        }
    }
}

TEST_F(SampleMapTest, WithoutABorderTheMapsDrawLettersButNoVisibleLines)
{
    ASSERT_TRUE(BuildWithSlots(3, R"(<grid-sample-map title="map" x="0" y="0" w="120" h="24" text-color="ff00ff00" )"
                                  R"(memory-index="3" listen-slot="all"/>)"
                                  R"(<knob-ring-sample-map title="ring" x="0" y="30" w="100" h="100" )"
                                  R"(text-color="ff00ff00" memory-index="3" listen-slot="all" nb-sample-slots="3"/>)"))
        << Error();
    // Both maps name the same memory, so one load per slot letters the grid and the ring together.
    LoadSlot(0);
    LoadSlot(2);
    for (const char* name : {"map", "ring"}) {
        // Painted through the common component type, which lets one loop handle two different
        // widgets.
        const juce::Image picture =
            Korvane::TestSupport::PaintAndSave(*Comp(name), std::string("widgets/sample-map-borderless-") + name + ".png");
        EXPECT_GT(CountColour(picture, picture.getBounds(), kText), 10) << name;
        EXPECT_EQ(CountColour(picture, picture.getBounds(), kLine), 0) << name;
    }
}

}  // namespace
}  // namespace SampleMapTest
