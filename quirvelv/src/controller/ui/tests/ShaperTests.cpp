// The LFO step shaper over the builder tests' parameters: the steps rebuilt
// from the column states, drawing, tying, bending and the wheel with
// synthesised mouse events, the top bar's erase and resize, the slots, the
// required parameters and a painted picture.
#include <cstring>
#include <functional>

#include "BuilderTestSupport.h"
#include "testsupport/Artefacts.h"
#include "ui/QuirvelLFOShaper.h"

namespace ShaperTest {
namespace {

using Korvane::JuceKorvaneLib::QuirvelLFOShaper;
using Korvane::JuceKorvaneLib::ShaperMouseMode;

// Each base id is followed by one id per column, so column i of a role is base + i: the enables
// take 100 to 115, the slopes 120 to 135. The bases lie at least 16 apart so that the runs do not
// overlap.
constexpr int kEnable = 100, kSlope = 120, kAmp = 140, kCurve = 160;
constexpr int kNb = 180, kShape = 181, kTension = 182, kHovered = 183;

// The point is passed both as the current position and as the position of the press, with one
// click and no drag flagged. An event built here therefore shows no drag distance of its own: a
// test makes a drag by sending mouseDown and then mouseDrag at another point.
juce::MouseEvent Event(juce::Component& c, float x, float y, juce::ModifierKeys mods)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::Point<float> p(x, y);
    return juce::MouseEvent(source, p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1, false);
}
const juce::ModifierKeys kLeft(juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys kRight(juce::ModifierKeys::rightButtonModifier);
const juce::ModifierKeys kShiftLeft(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

// Holds the 16 columns' parameters and the shaper's XML. Tests set the model through
// builder->params, call Sync, send events and then read the parameters or the shaper's getters.
class ShaperFixture : public BuilderTest::BuilderFixture
{
protected:
    // Registers the parameters before Create, since the XML refers to them by name. Only column 0
    // of each column role is named, while the tests expect writes at base + column for the others.
    // With all false the HoveredStep role is left out.
    std::unique_ptr<QuirvelLFOShaper> Make(const std::string& attributes = {}, bool all = true)
    {
        for (int i = 0; i < 16; ++i) {
            builder->AddParam(kEnable + i, "en" + std::to_string(i), {"off", "start", "tie"}, 0.0f);
            builder->AddParam(kSlope + i, "sl" + std::to_string(i), {"rise", "fall", "tri", "glide"}, 0.0f);
            builder->AddParam(kAmp + i, "am" + std::to_string(i), {}, 0.5f);
            builder->AddParam(kCurve + i, "cu" + std::to_string(i), {}, 0.5f);
        }
        // Sixteen values stand for 1 to 16 columns, so 1.0 is 16 columns and 0.0 is one.
        builder->AddParam(kNb, "nb", std::vector<std::string>(16, "n"), 1.0f);
        builder->AddParam(kShape, "shape", {"rise", "fall", "tri", "glide"}, 2.0f / 3.0f);
        builder->AddParam(kTension, "tension", {}, 0.5f);
        // Seventeen values: 0 for no step, then one per column, so column c is written as (c + 1)
        // / 16.
        builder->AddParam(kHovered, "hovered", std::vector<std::string>(17, "h"), 0.0f);
        const std::pair<const char*, const char*> roles[] = {
            {"en0", "Step0Enable"}, {"sl0", "Step0Slope"},   {"am0", "Step0Amplitude"}, {"cu0", "Step0Curve"},
            {"nb", "NbGridSteps"},  {"shape", "WaveShape"}, {"tension", "WaveTension"}, {"hovered", "HoveredStep"}};
        std::string xml = "<lfo-shaper title=\"shaper\" " + attributes + ">";
        for (const auto& [param, title] : roles)
            if (all || std::string(title) != "HoveredStep")
                xml += std::string("<multiple_params param=\"") + param + "\" title=\"" + title + "\"/>";
        xml += "</lfo-shaper>";
        // Kept in the fixture, so the parsed document outlasts the shaper that a test holds as a
        // local.
        doc = std::make_unique<Korvane::XmlDocument>(xml, false, "test");
        std::unique_ptr<QuirvelLFOShaper> s(QuirvelLFOShaper::Create(doc->mRoot, "shaper", builder->GetShared()));
        // This size gives round numbers: 20 pixels per column at 16 columns, and one pixel of
        // height for 0.01 of level when there is no padding.
        s->setBounds(0, 0, 320, 100);
        Sync(*s);
        return s;
    }
    // The parameters' notifications, as the controller sends them.
    void Sync(QuirvelLFOShaper& s)
    {
        // The column parameters are not notified here. Tests that change them still call this,
        // because these notifications make the shaper rebuild its steps from the columns.
        for (int id : {kNb, kShape, kTension, kHovered})
            s.UpdateViewFromModel(id);
    }
    // Stores 0 (off), 1 (start) and 2 (tie) as 0, 0.5 and 1. The values are set directly, so
    // guiWrites keeps only what the shaper wrote. Columns past the end of the list keep their
    // state.
    void Enable(QuirvelLFOShaper& s, std::vector<int> states)
    {
        for (std::size_t i = 0; i < states.size(); ++i)
            builder->params[kEnable + static_cast<int>(i)].value = static_cast<float>(states[i]) / 2.0f;
        Sync(s);
    }
    // The inverse of Enable's scaling, rounded to the nearest state: 0.5 gives 1.
    int EnableOf(int column) { return static_cast<int>(std::lround(builder->params[kEnable + column].value * 2.0f)); }
    // The x of the middle of a column at 16 columns over 320 pixels.
    static float X(int column) { return 20.0f * static_cast<float>(column) + 10.0f; }
    std::unique_ptr<Korvane::XmlDocument> doc;
};

TEST_F(ShaperFixture, StepsAreRebuiltFromTheColumnStates)
{
    auto s = Make();
    // start, tie, tie | off | tie after an off column | start | start, tie
    Enable(*s, {1, 2, 2, 0, 2, 1, 1, 2});
    builder->params[kSlope + 0].value = 1.0f / 3.0f;
    builder->params[kAmp + 0].value = 1.0f;
    builder->params[kCurve + 0].value = 0.6f;
    Sync(*s);
    const auto& steps = s->GetSteps();
    const auto& owners = s->GetOwners();
    struct Case
    {
        // Only the column that starts a step has a length; its ties have length 0 and name the
        // start as owner. Start, tie, tie gives column 0 length 3 and columns 1 and 2 owner 0. An
        // empty column owns itself with length 0, and so does the tie in column 4, which has no
        // step before it to extend.
        int column, length, owner;
    } cases[] = {{0, 3, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 3}, {4, 0, 4}, {5, 1, 5}, {6, 2, 6}, {7, 0, 6}, {8, 0, 8}};
    for (const Case& c : cases) {
        EXPECT_EQ(steps[static_cast<std::size_t>(c.column)].length, c.length) << c.column;
        EXPECT_EQ(owners[static_cast<std::size_t>(c.column)], c.owner) << c.column;
    }
    EXPECT_EQ(steps[0].slope, 1);
    EXPECT_FLOAT_EQ(steps[0].amplitude, 1.0f);
    EXPECT_NEAR(steps[0].curve, 5.0f, 1e-4f);
    // Column 4's own slope parameter is still 0, so the 3 comes from the column being empty and
    // not from the model.
    EXPECT_EQ(steps[4].slope, 3) << "a tie after an off column is an empty column";
    EXPECT_EQ(s->GetDefaultSlope(), 2);
    // One grid column spans the whole width.
    builder->params[kNb].value = 0.0f;
    Sync(*s);
    EXPECT_EQ(s->GetGridColumns(), 1);
    // 500 lies beyond the 320 pixels of width and is held to the last column.
    for (float x : {0.0f, 160.0f, 319.0f, 500.0f})
        EXPECT_EQ(s->ColumnAt(x), 0) << x;
}

// A value between two steps reads as the step whose range holds it: with n
// values, the integer part of n x value (the host or the unit may store any
// value of a stepped parameter).
TEST_F(ShaperFixture, AValueBetweenStepsReadsAsTheStepWhoseRangeHoldsIt)
{
    auto s = Make();
    struct Case
    {
        int id;
        float value;
        const char* what;
        std::function<int()> read;
        // The expected values follow from the integer part: 0.3 x 16 = 4.8 is index 4, so five
        // columns; 0.2 x 4 = 0.8 is slope 0; 0.1 x 17 = 1.7 is value 1, which is step 0 because
        // value 0 means none. For the enables, 0.3 x 3 = 0.9 is off and 0.34 x 3 = 1.02 is a
        // start. Rounding to the nearest step would give 1 for the slope at 0.2.
        int expected;
    } cases[] = {
        {kNb, 0.3f, "columns", [&] { return s->GetGridColumns(); }, 5},
        {kShape, 0.2f, "default slope", [&] { return s->GetDefaultSlope(); }, 0},
        {kShape, 0.7f, "default slope", [&] { return s->GetDefaultSlope(); }, 2},
        {kHovered, 0.1f, "hovered step", [&] { return s->GetHoveredStep(); }, 0},
        {kEnable + 0, 0.3f, "first column's length", [&] { return s->GetSteps()[0].length; }, 0},
        {kEnable + 0, 0.34f, "first column's length", [&] { return s->GetSteps()[0].length; }, 1},
    };
    for (const Case& c : cases) {
        builder->params[c.id].value = c.value;
        s->UpdateViewFromModel(c.id);
        EXPECT_EQ(c.read(), c.expected) << c.what << " at " << c.value;
    }
}

// The press only picks the mode; the drag writes the level, slope, curve and enable of the column
// under the mouse. Height maps to level from the bottom up, so y = 25 of 100 gives 0.75.
TEST_F(ShaperFixture, DrawingOverAnEmptyColumnMakesAOneColumnStepWithTheDefaults)
{
    auto s = Make();
    s->mouseDown(Event(*s, X(3), 50.0f, kLeft));
    EXPECT_EQ(s->GetMouseMode(), ShaperMouseMode::Draw);
    EXPECT_TRUE(builder->params[kEnable + 3].guiWrites.empty()) << "a press alone writes nothing";
    s->mouseDrag(Event(*s, X(3), 25.0f, kLeft));
    EXPECT_FLOAT_EQ(builder->params[kAmp + 3].value, 0.75f);
    EXPECT_FLOAT_EQ(builder->params[kSlope + 3].value, 2.0f / 3.0f) << "the default slope";
    uint32_t bits = 0;
    const float curve = builder->params[kCurve + 3].value;
    // The bits are compared because the written value must be exactly this float, and 0.50001
    // differs from 0.5 by only about 0.00001.
    std::memcpy(&bits, &curve, sizeof bits);
    EXPECT_EQ(bits, 0x3F0000A8u) << "an exact 0.5 tension is written as 0.50001";
    EXPECT_EQ(EnableOf(3), 1);
    // Another default tension is written as it is; the level stays in 0..1.
    builder->params[kTension].value = 0.7f;
    Sync(*s);
    // The same press goes on in another column, so one drag can draw several steps. y = 300 is
    // below the component and would give a level of -2, which is held at 0.
    s->mouseDrag(Event(*s, X(5), 300.0f, kLeft));
    EXPECT_FLOAT_EQ(builder->params[kCurve + 5].value, 0.7f);
    EXPECT_FLOAT_EQ(builder->params[kAmp + 5].value, 0.0f);
    EXPECT_EQ(EnableOf(5), 1);
    s->mouseUp(Event(*s, X(5), 300.0f, kLeft));
    EXPECT_EQ(s->GetMouseMode(), ShaperMouseMode::Draw);
}

TEST_F(ShaperFixture, ShiftDraggingTiesColumnsAndBackSwitchesThemOff)
{
    auto s = Make();
    Enable(*s, {0, 0, 1});
    s->mouseDown(Event(*s, X(2), 50.0f, kShiftLeft));
    s->mouseDrag(Event(*s, X(5), 50.0f, kShiftLeft));
    EXPECT_EQ(s->GetMouseMode(), ShaperMouseMode::Resize);
    for (int column : {3, 4, 5})
        EXPECT_EQ(EnableOf(column), 2) << column;
    EXPECT_EQ(EnableOf(6), 0);
    EXPECT_EQ(EnableOf(2), 1) << "Shift keeps the start as it is";
    // Dragging back shortens the step: columns 4 and 5, tied by the earlier drag, are now past the
    // mouse and go off, while column 3 stays tied.
    s->mouseDrag(Event(*s, X(3), 50.0f, kShiftLeft));
    EXPECT_EQ(EnableOf(3), 2);
    EXPECT_EQ(EnableOf(4), 0);
    EXPECT_EQ(EnableOf(5), 0);
    // While dragging the hovered step follows the column.
    EXPECT_FLOAT_EQ(builder->params[kHovered].value, 4.0f * 0.0625f);
    s->mouseExit(Event(*s, -5.0f, 50.0f, {}));
    EXPECT_EQ(builder->params[kHovered].value, 0.0f);
    // Outside a drag it names the owning step.
    Sync(*s);
    s->mouseMove(Event(*s, X(3), 50.0f, {}));
    EXPECT_FLOAT_EQ(builder->params[kHovered].value, 3.0f * 0.0625f);
}

// The press lands on column 1, a tie, and selects its owner, step 0, so the curve written is
// column 0's. The change is the distance moved over the height: from y = 60 to 40 is 0.2, which
// takes 0.5 to 0.7. Drags far outside the component stop at 1 and 0.
TEST_F(ShaperFixture, ARightDragBendsTheSelectedStepWithinItsRange)
{
    auto s = Make();
    Enable(*s, {1, 2});
    builder->params[kCurve].value = 0.5f;
    Sync(*s);
    s->mouseDown(Event(*s, X(1), 60.0f, kRight));
    EXPECT_EQ(s->GetMouseMode(), ShaperMouseMode::Curve);
    EXPECT_EQ(s->GetSelectedStep(), 0);
    s->mouseDrag(Event(*s, X(1), 40.0f, kRight));  // a fifth of the height up
    EXPECT_NEAR(builder->params[kCurve].value, 0.7f, 1e-5f);
    s->mouseDrag(Event(*s, X(1), -200.0f, kRight));
    EXPECT_EQ(builder->params[kCurve].value, 1.0f);
    s->mouseDrag(Event(*s, X(1), 900.0f, kRight));
    EXPECT_EQ(builder->params[kCurve].value, 0.0f);
}

// Small wheel movements add up until they pass 0.2: 0.15 + 0.1 = 0.25 moves on one slope. The
// accumulator then returns to 0 and does not keep the 0.05 left over. Slopes wrap both ways
// between glide (3) and rise (0).
TEST_F(ShaperFixture, TheWheelChangesTheSlopePastAFifthOfAStep)
{
    auto s = Make();
    Enable(*s, {1});
    builder->params[kSlope].value = 1.0f;  // glide
    Sync(*s);
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 0.15f;
    s->mouseWheelMove(Event(*s, X(0), 50.0f, {}), wheel);
    EXPECT_TRUE(builder->params[kSlope].guiWrites.empty()) << "0.15 only accumulates";
    EXPECT_FLOAT_EQ(s->GetWheelAccumulator(), 0.15f);
    wheel.deltaY = 0.1f;
    s->mouseWheelMove(Event(*s, X(0), 50.0f, {}), wheel);
    EXPECT_EQ(builder->params[kSlope].value, 0.0f) << "glide wraps to rise";
    EXPECT_EQ(s->GetWheelAccumulator(), 0.0f);
    // Lets the shaper take up the slope it has just written before the next turn of the wheel.
    Sync(*s);
    wheel.deltaY = -0.25f;
    s->mouseWheelMove(Event(*s, X(0), 50.0f, {}), wheel);
    EXPECT_EQ(builder->params[kSlope].value, 1.0f) << "and back";
    // Outside the component nothing happens.
    wheel.deltaY = 1.0f;
    // Writes are counted because a write of the same value would not show in the value itself. The
    // point is below the 100 pixels of height, and a delta of 1 would otherwise be well past the
    // threshold.
    const std::size_t writes = builder->params[kSlope].guiWrites.size();
    s->mouseWheelMove(Event(*s, X(0), 150.0f, {}), wheel);
    EXPECT_EQ(builder->params[kSlope].guiWrites.size(), writes);
}

// In the top bar the position within a column picks the mode on mouseMove, before the press.
// Columns are 20 pixels wide, so column 1 runs from 20 to 40 and its right fifth starts at 36: x =
// 25 erases. Unlike drawing, erasing happens on the press alone, and it clears the whole step,
// columns 0 to 2.
TEST_F(ShaperFixture, TheTopBarErasesAStepAndResizesFromItsRightFifth)
{
    auto s = Make("mode-top-bar=\"true\"");
    Enable(*s, {1, 2, 2, 1, 2});
    // Left four fifths of column 1: erase the step that owns it.
    s->mouseMove(Event(*s, 25.0f, 5.0f, {}));
    EXPECT_EQ(s->GetMouseMode(), ShaperMouseMode::Erase);
    s->mouseDown(Event(*s, 25.0f, 5.0f, kLeft));
    for (int column : {0, 1, 2})
        EXPECT_EQ(EnableOf(column), 0) << column;
    EXPECT_EQ(EnableOf(3), 1);
    s->mouseUp(Event(*s, 25.0f, 5.0f, kLeft));
    EXPECT_EQ(s->GetMouseMode(), ShaperMouseMode::Erase) << "the top bar keeps its mode";
    // The erase changed the enables, so the steps are rebuilt before the next move looks for the
    // step at column 4.
    Sync(*s);
    // The right fifth of column 4 resizes the step ending there.
    s->mouseMove(Event(*s, 97.0f, 5.0f, {}));
    EXPECT_EQ(s->GetMouseMode(), ShaperMouseMode::Resize);
    s->mouseDown(Event(*s, 97.0f, 5.0f, kLeft));
    EXPECT_EQ(EnableOf(3), 1) << "no erase";
    s->mouseDrag(Event(*s, X(6), 5.0f, kLeft));
    EXPECT_EQ(EnableOf(5), 2);
    EXPECT_EQ(EnableOf(6), 2);
}

TEST_F(ShaperFixture, ClearShaperEmptiesEveryColumnWhateverTheCount)
{
    auto s = Make();
    // 3/15 x 16 = 3.2, index 3, so four columns show. Columns 4 to 15 are started too, to prove
    // that the clear reaches those outside the grid.
    builder->params[kNb].value = 3.0f / 15.0f;  // four columns
    Enable(*s, std::vector<int>(16, 1));
    EXPECT_EQ(s->GetGridColumns(), 4);
    ASSERT_TRUE(s->Invoke<void()>("ClearShaper"));
    for (int column = 0; column < 16; ++column)
        EXPECT_EQ(EnableOf(column), 0) << column;
}

TEST_F(ShaperFixture, TheGridSlotSetsTheColumnCountAndTheModeSlotIsAccepted)
{
    auto s = Make();
    // The slot takes the count itself, not a value from 0 to 1. With 320 / 8 = 40 pixels per
    // column, x = 45 is in column 1; at 16 columns it would be in column 2.
    ASSERT_TRUE(s->Invoke<void(int)>("SetNbGridSteps", 8));
    EXPECT_EQ(s->GetGridColumns(), 8);
    EXPECT_EQ(s->ColumnAt(45.0f), 1) << "40 pixels per column now";
    EXPECT_TRUE(s->Invoke<void(int)>("SetLFOShaperMode", 2));
    EXPECT_EQ(s->GetGridColumns(), 8);
}

TEST_F(ShaperFixture, EveryRoleIsRequired)
{
    // The message must name both the component's title and the missing role.
    EXPECT_NE(WidgetTest::ErrorOf([&] { (void)Make({}, false); }).find("shaper : HoveredStep required but not found."),
              std::string::npos);
}

TEST_F(ShaperFixture, ThePaintShowsStepsOverTheirBackgrounds)
{
    // Each background has its own opaque colour, so a single pixel tells which one was painted.
    // The glow and the editing points are off to keep the line's pixels plain.
    auto s = Make("segments-color=\"FF20C0FF\" segments-inactive-color=\"FF606060\" steps-line-color=\"FF808080\" "
                  "bg-dark=\"FF101010\" bg-light=\"FF303030\" bg-hovered=\"FF404040\" segments-glow=\"false\" "
                  "enable-editing-points=\"false\" padding-y=\"10\"");
    // A rise, a two-column fall, an empty column, a triangle, a glide.
    Enable(*s, {1, 1, 2, 0, 1, 1});
    // Indexed by column: column 2 is the tie of the fall and column 3 is empty, so their entries
    // draw no step of their own.
    const float slopes[] = {0.0f, 1.0f / 3.0f, 0.0f, 0.0f, 2.0f / 3.0f, 1.0f};
    const float levels[] = {1.0f, 0.9f, 0.5f, 0.5f, 0.1f, 0.75f};
    for (int i = 0; i < 6; ++i) {
        builder->params[kSlope + i].value = slopes[i];
        builder->params[kAmp + i].value = levels[i];
    }
    Sync(*s);
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*s, "widgets/lfo-shaper.png");
    const auto at = [&](int x, int y) { return juce::Colour(WidgetTest::Pixel(image, x, y)); };
    EXPECT_EQ(at(70, 20).getARGB(), 0xFF101010u) << "the empty column";
    // y = 95 is in the bottom padding, below the band from 10 to 90, so the line does not cover
    // the background there.
    EXPECT_EQ(at(5, 95).getARGB(), 0xFF303030u) << "a step's background";
    EXPECT_EQ(at(200, 95).getARGB(), 0xFF101010u) << "the columns after the last step";
    // The straight rise from the centre to the top of its band (level 1, 10
    // pixels of padding) crosses x = 10 at y = 30; the triangle dips to 82.
    const auto bluest = [&](int x) {
        // Finds the line in a pixel column as the row with the most blue. The first row wins a
        // tie, and y stays -1 if no row has any blue.
        int best = 0, y = -1;
        for (int row = 0; row < 100; ++row)
            if (at(x, row).getBlue() > best) {
                best = at(x, row).getBlue();
                y = row;
            }
        return std::pair<int, int>(y, best);
    };
    // The band is 80 pixels high with its centre at 50, so the rise goes from y = 50 at x = 0 to y
    // = 10 at x = 20. The triangle's level of 0.1 gives 90 - 8 = 82, reached at x = 90, the middle
    // of column 4.
    EXPECT_NEAR(bluest(10).first, 30, 1);
    // The light background has a blue of only 48, so more than 120 means that the line itself was
    // found.
    EXPECT_GT(bluest(10).second, 120);
    EXPECT_NEAR(bluest(90).first, 82, 2);
    // A shade under the rise, none above it.
    EXPECT_GT(at(15, 30).getBlue(), at(15, 5).getBlue());
}

}  // namespace
}  // namespace ShaperTest
