// The polyrhythmic sequencer line over bar sliders declared as its children:
// which steps show for each length, where the end marker goes, its slots,
// the marker drag, the Shift drag and the painting drag across the steps
// with synthesised mouse events, and the descriptions it refuses.
#include <cmath>

#include "SynthTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/widgets/sliders/SliderRegistration.h"
#include "jucekorvanelib/widgets/sliders/views/SoftBar.h"
#include "plugincommon/synth/controller/gui/PolyrhythmicSequencerLine.h"
#include "testsupport/Artefacts.h"

namespace SequencerLineTest {
namespace {

using Korvane::JuceKorvaneLib::MakeSimulatedMouseEvent;
using Korvane::JuceKorvaneLib::SimulatedMouseParams;
using Korvane::JuceKorvaneLib::SoftBar;
using Korvane::PluginCommon::PolyrhythmicSequencerLine;
using SynthTest::SynthFixture;

// Numbers chosen apart from the steps' range, so that a length never collides with a step.
constexpr int kLen1 = 80;
constexpr int kLen2 = 81;
constexpr int kUseSecond = 82;
// Step k has number kStep1 + k - 1; steps count from 1 here, while the vector from GetSteps counts
// from 0.
constexpr int kStep1 = 100;  // Step1 .. Step16: 100 .. 115

// Builds a line titled Seq1 with sixteen bars and the parameters behind them. Events go straight
// to the bars and the marker, and results are read from the parameters.
class SequencerLineTest : public SynthFixture
{
protected:
    // Steps 16 pixels wide every 20 pixels; `skip` leaves a step out.
    PolyrhythmicSequencerLine* Make(float length, int lengthValues = 16, int skip = 0, float second = 0.0f)
    {
        // The softbar element must be known to this builder before the description is read. It is
        // repeated on every Make because a test may have replaced the builder.
        Korvane::JuceKorvaneLib::RegisterSliderElements(builder->GetElementRegistry());
        AddDiscrete(kLen1, "Len1", lengthValues, length);
        AddDiscrete(kLen2, "Len2", 16, second);
        AddSwitch(kUseSecond, "UseSecond");
        std::string children;
        for (int k = 1; k <= 16; ++k) {
            // The parameter is added even for the skipped step, so what is missing then is the bar
            // and not its parameter. All start at 0.5, leaving room to move either way.
            builder->AddParam(kStep1 + k - 1, "Step" + std::to_string(k), {}, 0.5f);
            if (k == skip)
                continue;
            // The line finds its steps by name: its own title, then _Step and the number. Step 5
            // covers x 80 to 96, and a gap of 4 pixels follows each bar.
            children += "<softbar title=\"Seq1_Step" + std::to_string(k) + "\" param=\"Step" + std::to_string(k) +
                        "\" x=\"" + std::to_string(20 * (k - 1)) +
                        "\" y=\"0\" w=\"16\" h=\"100\" bg-color=\"ff303030\" fg-color=\"ff00c0ff\"/>";
        }
        // "8*2" asks for 16 steps, which the length parameter's number of values has to match.
        if (!Build(R"(<rootnode><components><polyr-seq-line title="Seq1" x="0" y="0" w="320" h="100" )"
                   R"(max-steps="8*2" bar-color="ffffff00" bar-handle="1">)"
                   R"(<multiple_params param="Len1" title="master-seq-length"/>)"
                   R"(<multiple_params param="Len2" title="second-seq-length"/>)"
                   R"(<multiple_params param="UseSecond" title="use-second-seq"/>)" +
                   children + "</polyr-seq-line></components></rootnode>"))
            return nullptr;
        return As<PolyrhythmicSequencerLine>("Seq1");
    }
    // The normalised value of entry i out of 16: 0 gives 0, 3 gives 0.2 and 15 gives 1. Entry i
    // means i + 1 visible steps.
    static float Index(int i) { return static_cast<float>(i) / 15.0f; }
    // A hidden step must be disabled as well, which is checked for every bar on each call.
    static std::vector<bool> Shown(const PolyrhythmicSequencerLine& line)
    {
        std::vector<bool> out;
        for (SoftBar* step : line.GetSteps()) {
            EXPECT_EQ(step->isVisible(), step->isEnabled()) << step->GetName();
            out.push_back(step->isVisible());
        }
        return out;
    }
    static std::vector<bool> FirstShown(int count)
    {
        std::vector<bool> out(16, false);
        for (int i = 0; i < count; ++i)
            out[static_cast<std::size_t>(i)] = true;
        return out;
    }
    // Both points are in the component's own coordinates, and the press point stays the same
    // through a drag while the other moves.
    static juce::MouseEvent Event(juce::Component& c, juce::Point<float> at, juce::Point<float> down, int mods = 0)
    {
        SimulatedMouseParams p;
        p.x = at.x;
        p.y = at.y;
        p.mouseDownX = down.x;
        p.mouseDownY = down.y;
        p.eventComponent = &c;
        p.modifiers = mods;
        return MakeSimulatedMouseEvent(p);
    }
    // Looks the parameter up with at, so a wrong step number throws instead of adding an empty
    // entry.
    float Value(int k) const { return builder->params.at(kStep1 + k - 1).value; }
};

TEST_F(SequencerLineTest, TheStepsUpToTheLengthShowWithTheMarkerInTheGapAfterTheLast)
{
    auto* line = Make(Index(3));
    ASSERT_NE(line, nullptr) << Error();
    ASSERT_EQ(line->GetSteps().size(), 16u);
    EXPECT_EQ(line->GetLengthIndex(), 3u);
    EXPECT_EQ(Shown(*line), FirstShown(4));
    PolyrhythmicSequencerLine::SeqBar* marker = line->GetEndMarker();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->GetName(), "Seq1_Bar");
    EXPECT_TRUE(marker->isVisible());
    // Step 4 ends at 76, step 5 starts at 80: a 10-pixel marker centred on 78.
    EXPECT_EQ(marker->getBounds(), juce::Rectangle<int>(73, 0, 10, 100));
    const juce::Image picture = Korvane::TestSupport::PaintAndSave(*line, "widgets/polyr-seq-line-4.png");
    // Looks just at the gap, columns 76 to 79. Of its 320 pixels more than 100 must have the
    // marker's colour.
    EXPECT_GT(SynthTest::CountColour(picture, {76, 10, 4, 80}, juce::Colour(0xffffff00), 30), 100);

    // Step 1 ends at 16 and step 2 starts at 20, so the marker is centred on 18 and starts at 13.
    // After step 15 the centre is 298 and the start 293.
    const struct
    {
        float length;
        std::size_t shown;
        juce::Rectangle<int> marker;
    } cases[] = {{Index(0), 1, {13, 0, 10, 100}}, {Index(14), 15, {293, 0, 10, 100}},
                 // After the last step: kept inside the line's right edge.
                 {Index(15), 16, {312, 0, 10, 100}}};
    for (const auto& c : cases) {
        Set(kLen1, c.length, *line);
        EXPECT_EQ(Shown(*line), FirstShown(static_cast<int>(c.shown))) << c.shown;
        EXPECT_EQ(marker->getBounds(), c.marker) << c.shown;
    }
}

// The line goes on following its length while disabled; it just doesn't show it.
TEST_F(SequencerLineTest, DisablingHidesEveryStepAndTheMarkerUntilEnabledAgain)
{
    auto* line = Make(Index(3));
    ASSERT_NE(line, nullptr) << Error();
    ASSERT_TRUE(line->Invoke<void(int)>("DisableSeq", 1));
    EXPECT_EQ(Shown(*line), FirstShown(0));
    EXPECT_FALSE(line->GetEndMarker()->isVisible());
    // A length change while disabled shows nothing either.
    Set(kLen1, Index(5), *line);
    EXPECT_EQ(Shown(*line), FirstShown(0));
    ASSERT_TRUE(line->Invoke<void(int)>("DisableSeq", 0));
    // Six steps and not four: the length set in the meantime takes effect on enabling.
    EXPECT_EQ(Shown(*line), FirstShown(6));
    EXPECT_TRUE(line->GetEndMarker()->isVisible());
}

// Both lengths keep their values whichever is in use, so switching back picks up changes made in
// between.
TEST_F(SequencerLineTest, TheSecondLengthIsUsedWhileItsSwitchIsOn)
{
    auto* line = Make(Index(3), 16, 0, Index(9));
    ASSERT_NE(line, nullptr) << Error();
    Set(kUseSecond, 1.0f, *line);
    EXPECT_TRUE(line->UsesSecondLength());
    EXPECT_EQ(Shown(*line), FirstShown(10));
    // The master length no longer moves the line; the second does.
    Set(kLen1, Index(1), *line);
    EXPECT_EQ(Shown(*line), FirstShown(10));
    Set(kLen2, Index(11), *line);
    EXPECT_EQ(Shown(*line), FirstShown(12));
    Set(kUseSecond, 0.0f, *line);
    // The master length was set to entry 1 while the second was in use, hence two steps instead of
    // the four at the start.
    EXPECT_EQ(Shown(*line), FirstShown(2));
}

// The pointer is turned into a place on the line, and the step whose right edge is nearest gives
// the new length. The marker stands at 73, so a local 62 means 135, close to the edge of step 7 at
// 136.
TEST_F(SequencerLineTest, DraggingTheMarkerSetsTheLengthOfTheNearestStepEnd)
{
    auto* line = Make(Index(3));
    ASSERT_NE(line, nullptr) << Error();
    PolyrhythmicSequencerLine::SeqBar& marker = *line->GetEndMarker();
    // Near the right edge of step 7 (136), in the marker's coordinates.
    marker.mouseDrag(Event(marker, {135.0f - 73.0f, 50.0f}, {5.0f, 50.0f}));
    // Entry b is written as b / 16, unlike the b / 15 of Index; the next test shows that it reads
    // back as b.
    EXPECT_EQ(builder->params[kLen1].value, 6.0f / 16.0f);
    ASSERT_EQ(builder->params[kLen1].guiWrites.size(), 1u);
    // The second length while its switch is on.
    Set(kUseSecond, 1.0f, *line);
    // The second length is entry 0, so the marker now starts at 13. Local 0 is then nearest to the
    // end of step 1 at 16.
    marker.mouseDrag(Event(marker, {0.0f, 50.0f}, {5.0f, 50.0f}));
    EXPECT_EQ(builder->params[kLen2].value, 0.0f);
    // Still the one write from before: the drag left the master length alone.
    EXPECT_EQ(builder->params[kLen1].guiWrites.size(), 1u);
}

// The length the marker drag writes reads back as the step it was dragged
// to, over the whole line: the last step is reached by dragging too.
TEST_F(SequencerLineTest, EveryLengthTheMarkerWritesReadsBackAsTheStepDraggedTo)
{
    auto* line = Make(Index(3));
    ASSERT_NE(line, nullptr) << Error();
    PolyrhythmicSequencerLine::SeqBar& marker = *line->GetEndMarker();
    // Goes both ways and in jumps, and ends at the starting entry. In the first round the marker
    // is at 73 and the target at 16, so the local x is -57, well outside the marker.
    for (const int b : {0, 1, 7, 8, 9, 14, 15, 3}) {
        // The right edge of step b + 1, in the marker's coordinates.
        const float x = static_cast<float>(20 * b + 16 - marker.getX());
        marker.mouseDrag(Event(marker, {x, 50.0f}, {5.0f, 50.0f}));
        ASSERT_EQ(builder->params[kLen1].value, static_cast<float>(b) / 16.0f) << b;
        // Passes the written value back to the line, as a notification would. This also moves the
        // marker, which is why its position is read again in each round.
        line->UpdateViewFromModel(kLen1);
        EXPECT_EQ(line->GetLengthIndex(), static_cast<uint64_t>(b)) << b;
        EXPECT_EQ(Shown(*line), FirstShown(b + 1)) << b;
    }
}

// All steps start at 0.5, so moving by the same amount means ending at the same value.
TEST_F(SequencerLineTest, AShiftDragMovesEveryStepByTheSameAmount)
{
    auto* line = Make(Index(15));
    ASSERT_NE(line, nullptr) << Error();
    SoftBar& dragged = *line->GetSteps()[2];
    // Shift chooses the common move; the left button has to be set too, as it would be in a real
    // drag.
    const int shift = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier;
    dragged.mouseDown(Event(dragged, {8.0f, 50.0f}, {8.0f, 50.0f}, shift));
    dragged.mouseDrag(Event(dragged, {8.0f, 70.0f}, {8.0f, 50.0f}, shift));
    dragged.mouseUp(Event(dragged, {8.0f, 70.0f}, {8.0f, 50.0f}, shift));
    const float moved = Value(3);
    // The pointer went 20 pixels down, which lowers a bar. This also rules out a pass in which
    // nothing moved.
    EXPECT_LT(moved, 0.5f);
    for (int k = 1; k <= 16; ++k)
        EXPECT_NEAR(Value(k), moved, 1e-4f) << k;
}

// JUCE keeps sending drag events to the component that was pressed, even over its neighbours. The
// events here therefore stay in step 2's coordinates, and the line has to find the step under the
// pointer.
TEST_F(SequencerLineTest, DraggingAcrossTheStepsHandsTheDragToTheStepUnderThePointer)
{
    auto* line = Make(Index(15));
    ASSERT_NE(line, nullptr) << Error();
    SoftBar& pressed = *line->GetSteps()[1];
    const int left = juce::ModifierKeys::leftButtonModifier;
    pressed.mouseDown(Event(pressed, {8.0f, 50.0f}, {8.0f, 50.0f}, left));
    // Over step 5 (x 80 to 96 in the line, 60 to 76 from step 2), higher up.
    pressed.mouseDrag(Event(pressed, {68.0f, 20.0f}, {8.0f, 50.0f}, left));
    // Step 5 was pressed where the pointer came in; the next move drags it.
    pressed.mouseDrag(Event(pressed, {68.0f, 10.0f}, {8.0f, 50.0f}, left));
    // The pressed bar must stop following the pointer once another has taken over, or both would
    // change.
    EXPECT_TRUE(pressed.mDisableDrag);
    EXPECT_FALSE(line->GetSteps()[4]->mDisableDrag);
    EXPECT_NE(Value(5), 0.5f);
    // Steps 3 and 4 were jumped over in a single move and keep their values: the bars in between
    // aren't filled in.
    EXPECT_EQ(Value(3), 0.5f);
    EXPECT_EQ(Value(4), 0.5f);
    // The release also goes to the bar first pressed, and must free them all. A flag left set
    // would block that bar's next drag.
    pressed.mouseUp(Event(pressed, {68.0f, 20.0f}, {8.0f, 50.0f}, left));
    for (SoftBar* step : line->GetSteps())
        EXPECT_FALSE(step->mDisableDrag) << step->GetName();
}

TEST_F(SequencerLineTest, ResetPutsEveryStepBackToItsDefault)
{
    auto* line = Make(Index(15));
    ASSERT_NE(line, nullptr) << Error();
    // Invoked by name, and the result is checked so that an unknown name fails here.
    ASSERT_TRUE(line->Invoke<void()>("Reset"));
    // The builder tests' parameters default to 0.
    for (int k = 1; k <= 16; ++k)
        EXPECT_EQ(Value(k), 0.0f) << k;
}

// Three descriptions that can't be built: one step's bar missing, a length with too few values,
// and no step count.
TEST_F(SequencerLineTest, DescriptionsWithoutEveryStepOrWithAnotherLengthRangeAreRefused)
{
    EXPECT_EQ(Make(Index(3), 16, 9), nullptr);
    EXPECT_NE(Error().find("Sequencer : component Seq1_Step9is missing or is not a slider."), std::string::npos)
        << Error();
    NewSynthBuilder();
    // The length parameter has 8 values here against 16 steps, so part of the line could never be
    // reached.
    EXPECT_EQ(Make(Index(3), 8), nullptr);
    EXPECT_NE(Error().find("PolyrhythmicSequencerLine : Incorrect range for step param, must be equal to nb max steps"),
              std::string::npos)
        << Error();
    NewSynthBuilder();
    // Written out in full because Make always supplies max-steps.
    EXPECT_FALSE(Build(R"(<rootnode><components><polyr-seq-line title="L" x="0" y="0" w="10" h="10"/>)"
                       R"(</components></rootnode>)"));
    EXPECT_NE(Error().find("Attribute (max-steps) required not defined"), std::string::npos) << Error();
}

}  // namespace
}  // namespace SequencerLineTest
