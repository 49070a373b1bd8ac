// The trance-gate ring built by the real builder on a parameter store: the
// step count from its parameter, tied steps merged into one segment,
// duplication from 8 to 16 steps (and none at 32), pointer angles past the
// last step's end, clicks that toggle and clear steps, drags that paint,
// tie, skip and revert, and the painted ring.
#include "RollTestSupport.h"

#include <cmath>

namespace RollTest {
namespace {

constexpr float kTwoPi = juce::MathConstants<float>::twoPi;

// A ring of 200 x 200: its segments lie between radii 78.4 and 98 around
// (100, 100).
class TranceGate : public RollFixture
{
protected:
    // The four parameters go into the store before the build, because the builder makes no
    // controller for an id the store does not have.
    void SetUp() override
    {
        RollFixture::SetUp();
        for (int id : {int(kGates), int(kTies)}) {
            StoreParam& p = store.Add(id, id == kGates ? "GateSteps" : "GateTies");
            p.data = true;
            p.dataSize = 32;
            // Both arrays hold one byte for each of 32 steps whatever the step count is, so bytes
            // past the count exist and can be checked.
            p.bytes.assign(32, '\0');
        }
        // 31 items stand for the counts 2 to 32, which is why SetSteps subtracts 2 and divides by
        // 30.
        store.Add(kNbSteps, "GateCount").items = std::vector<std::string>(31, "n");
        store.Add(kCurrentStep, "GatePlaying").items = std::vector<std::string>(32, "s");
        ASSERT_TRUE(BuildRolls(
            "<trance-gate-sequencer-editor title=\"gate\" x=\"0\" y=\"0\" w=\"200\" h=\"200\""
            " step-on-color=\"ff20a0ff\" step-off-color=\"ff303030\" step-hover-color=\"ff606060\""
            " step-current-color-on=\"ffffa000\" step-current-color-off=\"ff805000\">"
            "<multiple_params param=\"GateSteps\" title=\"steps\"/><multiple_params param=\"GateTies\" title=\"ties\"/>"
            "<multiple_params param=\"GateCount\" title=\"nb-steps\"/>"
            "<multiple_params param=\"GatePlaying\" title=\"current-step\"/></trance-gate-sequencer-editor>"))
            << Error();
        // The pointer belongs to the current build only; a test that calls NewRollBuilder has to
        // fetch it again.
        gate = dynamic_cast<TranceGateSequencerEditor*>(Comp("gate"));
        ASSERT_NE(gate, nullptr);
    }
    void SetSteps(int count)
    {
        // Maps 2 to 0.0, 8 to 0.2 and 32 to 1.0. Counts outside 2 to 32 would leave the range 0 to
        // 1.
        store[kNbSteps].value = static_cast<float>(count - 2) / 30.0f;
        store.NotifyViews(kNbSteps);
    }
    void SetBytes(int id, const std::vector<int>& on)
    {
        // Starts from 32 zero bytes, so the list replaces the whole array and does not add to it.
        // The indices are not checked and must lie between 0 and 31.
        std::string bytes(32, '\0');
        for (int i : on)
            bytes[static_cast<std::size_t>(i)] = 1;
        store[id].bytes = bytes;
        store.NotifyViews(id);
    }
    std::vector<int> Stored(int id) const
    {
        std::vector<int> on;
        const std::string& bytes = const_cast<ParamStore&>(store)[id].bytes;
        // Runs over the whole array, not just the steps in use, and gives the indices in ascending
        // order, so tests can compare with a sorted list.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] != 0)
                on.push_back(static_cast<int>(i));
        return on;
    }
    // The middle of step i on the ring.
    juce::Point<float> StepPoint(int i) const
    {
        // Follows the editor's present segment count, so SetSteps has to come before any use of a
        // step's point, and a count that is held back still gives the old layout.
        const float a = kTwoPi / static_cast<float>(gate->GetSegmentCount());
        const float theta = (static_cast<float>(i) + 0.5f) * a;
        // Angles start at 12 o'clock and run clockwise, hence sine for x and minus cosine for y.
        // With 8 steps, step 0 has its middle at 22.5 degrees, about (133.7, 18.7). Radius 88 is
        // near the middle of the ring's band.
        return {100.0f + 88.0f * std::sin(theta), 100.0f - 88.0f * std::cos(theta)};
    }
    // Press, drag and release are separate helpers so that a test can look at the store between
    // them.
    void Down(int i, bool right = false)
    {
        const juce::Point<float> p = StepPoint(i);
        gate->mouseDown(Ev(*gate, p.x, p.y, Button(right)));
    }
    void DragOver(int i, bool right = false)
    {
        const juce::Point<float> p = StepPoint(i);
        gate->mouseDrag(Ev(*gate, p.x, p.y, Button(right)));
    }
    void Up(int i, bool right = false)
    {
        const juce::Point<float> p = StepPoint(i);
        gate->mouseUp(Ev(*gate, p.x, p.y, Button(right)));
    }
    static juce::ModifierKeys Button(bool right)
    {
        return juce::ModifierKeys(right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier);
    }
    TranceGateSequencerEditor* gate = nullptr;
};

TEST_F(TranceGate, TheStepCountParameterGivesTwoToThirtyTwoSegments)
{
    // The count is 2 + 30 x value: 0.5 gives 17 and 6/30 gives 8.
    const std::pair<float, uint32_t> cases[] = {{0.0f, 2u}, {1.0f, 32u}, {0.5f, 17u}, {6.0f / 30.0f, 8u}};
    for (const auto& [value, segments] : cases) {
        store[kNbSteps].value = value;
        store.NotifyViews(kNbSteps);
        EXPECT_EQ(gate->GetSegmentCount(), segments) << value;
        // The pattern keeps a count of its own beside the segments; the two agree once the
        // parameter has reached the editor.
        EXPECT_EQ(gate->GetPattern().count, static_cast<int32_t>(segments));
    }
}

TEST_F(TranceGate, TiedOnStepsAreDrawnAsOneSegment)
{
    SetSteps(8);
    SetBytes(kGates, {0, 1, 4});
    // A tie on step i joins it to step i + 1. Tie 0 links two on steps, while tie 4 leads to step
    // 5, which is off.
    SetBytes(kTies, {0, 4});
    EXPECT_FALSE(gate->GetStep(0).display.isEmpty());
    EXPECT_TRUE(gate->GetStep(1).display.isEmpty());  // merged into step 0's segment
    // The middle of step 1 lies inside step 0's shape, so the shape was extended over it and step
    // 1 was not just dropped.
    EXPECT_TRUE(gate->GetStep(0).display.contains(StepPoint(1)));
    // Step 4 is tied to an off step: two segments.
    EXPECT_FALSE(gate->GetStep(4).display.isEmpty());
    EXPECT_FALSE(gate->GetStep(5).display.isEmpty());
    EXPECT_FALSE(gate->GetStep(4).display.contains(StepPoint(5)));
    Paint(*gate, "trancegate_ties");
}

TEST_F(TranceGate, DuplicationDoublesEightStepsWithoutATieAcrossAndLeavesThirtyTwo)
{
    SetSteps(8);
    SetBytes(kGates, {0, 2, 3, 6, 7});
    // Tie 2 is inside the sequence and is copied to 10. Tie 7 sits on the last step, so it is
    // copied to 15 but removed at 7, where it would now join the two halves.
    SetBytes(kTies, {2, 7});
    ASSERT_TRUE(gate->Invoke<void()>("DuplicateSequence"));
    EXPECT_EQ(gate->GetSegmentCount(), 16u);
    EXPECT_EQ(gate->GetPattern().count, 16);
    // 16 steps are (16 - 2) / 30 as a parameter value.
    EXPECT_FLOAT_EQ(store[kNbSteps].value, 14.0f / 30.0f);
    EXPECT_EQ(Stored(kGates), (std::vector<int>{0, 2, 3, 6, 7, 8, 10, 11, 14, 15}));
    // No tie from step 7 to the copy's first step.
    EXPECT_EQ(Stored(kTies), (std::vector<int>{2, 10, 15}));
    Paint(*gate, "trancegate_duplicated");

    SetSteps(32);
    SetBytes(kGates, {1});
    // SetSteps and SetBytes come first and the journal is emptied after them, so any entry found
    // below stems from the duplication alone.
    store.writes.clear();
    // The slot is still found and invoked at 32 steps; it just changes nothing.
    ASSERT_TRUE(gate->Invoke<void()>("DuplicateSequence"));
    EXPECT_EQ(gate->GetSegmentCount(), 32u);
    EXPECT_TRUE(store.writes.empty());
    EXPECT_EQ(Stored(kGates), (std::vector<int>{1}));
}

TEST_F(TranceGate, APointerPastTheLastStepsEndBelongsToTheLastStep)
{
    for (int count : {32, 8, 2}) {
        SCOPED_TRACE(count);
        SetSteps(count);
        const uint32_t last = static_cast<uint32_t>(count - 1);
        EXPECT_EQ(gate->StepOfAngle(0.0f), 0u);
        // The next float above the last step's end is the smallest possible overshoot, as rounding
        // in the step angles could produce it.
        EXPECT_EQ(gate->StepOfAngle(std::nextafter(gate->GetStep(last).endAngle, 10.0f)), last);
        EXPECT_EQ(gate->StepOfAngle(kTwoPi), last);
        // Angles beyond a full turn stay on the last step and do not wrap round to step 0.
        EXPECT_EQ(gate->StepOfAngle(kTwoPi + 0.01f), last);
    }
    // A drag just left of 12 o'clock from the last step's neighbour lands
    // on the last step.
    SetSteps(32);
    Down(30);
    // The point is 0.01 left of the centre line at radius 92, so its angle is about 0.0001 short
    // of a full turn.
    gate->mouseDrag(Ev(*gate, 99.99f, 8.0f, Button(false)));
    gate->mouseUp(Ev(*gate, 99.99f, 8.0f, Button(false)));
    // Step 30 was off, so the press turned it on and the drag painted 31 as well.
    EXPECT_EQ(Stored(kGates), (std::vector<int>{30, 31}));
}

TEST_F(TranceGate, ClicksToggleStepsAndARightClickClearsAStepWithItsTies)
{
    SetSteps(8);
    SetBytes(kGates, {2, 3, 4});
    SetBytes(kTies, {2, 3});
    Down(5);
    // An off step goes on at the press, before any release. The release must then not toggle it
    // back.
    EXPECT_EQ(Stored(kGates), (std::vector<int>{2, 3, 4, 5}));
    Up(5);
    EXPECT_EQ(Stored(kGates), (std::vector<int>{2, 3, 4, 5}));
    Down(5);
    Up(5);  // a left click on an on step turns it off on release
    EXPECT_EQ(Stored(kGates), (std::vector<int>{2, 3, 4}));
    // Clearing step 3 removes its own tie and also tie 2, which led into it, so both ties go while
    // gates 2 and 4 stay.
    Down(3, true);
    Up(3, true);
    EXPECT_EQ(Stored(kGates), (std::vector<int>{2, 4}));
    EXPECT_EQ(Stored(kTies), (std::vector<int>{}));
}

TEST_F(TranceGate, DragsPaintTieSkipAndRevertTheStepsTheyPassed)
{
    SetSteps(8);
    // Forward over three steps and back over two: those two come back.
    Down(0);
    // Steps 1, 2 and 3 go on in turn. Moving back to 2 gives step 3 its old state, and moving back
    // to 1 does the same for step 2, which leaves 0 and 1.
    for (int i : {1, 2, 3, 2, 1})
        DragOver(i);
    Up(1);
    EXPECT_EQ(Stored(kGates), (std::vector<int>{0, 1}));

    // From an on step the steps passed are tied on.
    SetBytes(kGates, {4});
    SetBytes(kTies, {});
    // Step 4 is already on, so this press could still become a click that turns it off; the drag
    // that follows makes it a tie gesture and step 4 stays on.
    Down(4);
    DragOver(5);
    DragOver(6);
    Up(6);
    EXPECT_EQ(Stored(kGates), (std::vector<int>{4, 5, 6}));
    // Each step passed is tied to the next one: 4 to 5 and 5 to 6. Step 6 ends the chain and gets
    // no tie.
    EXPECT_EQ(Stored(kTies), (std::vector<int>{4, 5}));
    EXPECT_TRUE(gate->GetStep(5).display.isEmpty());

    // A right drag clears; a jump over steps does nothing.
    Down(4, true);
    DragOver(5, true);
    Up(5, true);
    // Steps 4 and 5 are cleared; step 6, which the drag never reached, keeps its gate.
    EXPECT_EQ(Stored(kGates), (std::vector<int>{6}));
    store.writes.clear();
    Down(0);
    // The press itself writes step 0, so the size is taken after it and the comparison covers the
    // jump from 0 to 3 alone.
    const std::size_t afterPress = store.writes.size();
    DragOver(3);
    EXPECT_EQ(store.writes.size(), afterPress);
    Up(3);
    EXPECT_EQ(Stored(kGates), (std::vector<int>{0, 6}));
}

TEST_F(TranceGate, TheCurrentAndHoveredStepsArePaintedOverTheRing)
{
    SetSteps(16);
    SetBytes(kGates, {0, 1, 2, 4, 8, 9, 12});
    // Ties 0 and 1 join steps 0 to 2, and tie 8 joins 8 and 9. The steps sampled below are all
    // untied.
    SetBytes(kTies, {0, 1, 8});
    // Short of the next step, the value still reads as step 4 (trunc(32 x 0.15)).
    store[kCurrentStep].value = 0.15f;
    store.NotifyViews(kCurrentStep);
    EXPECT_EQ(gate->GetCurrentStep(), 4u);
    // The exact value of index 4 among 32 items: 32 x 4/31 is about 4.13, which truncates to 4 as
    // well.
    store[kCurrentStep].value = 4.0f / 31.0f;
    store.NotifyViews(kCurrentStep);
    EXPECT_EQ(gate->GetCurrentStep(), 4u);
    // Step 6 is off and not the current step, so its pixel can show the plain hover colour.
    const juce::Point<float> hover = StepPoint(6);
    gate->mouseMove(Ev(*gate, hover.x, hover.y));
    const juce::Image image = Paint(*gate, "trancegate_ring");
    const juce::Point<float> current = StepPoint(4);
    // Step 4 is current and on, so it takes the current-on colour and not the ordinary on colour.
    EXPECT_EQ(image.getPixelAt(juce::roundToInt(current.x), juce::roundToInt(current.y)).getARGB(), 0xffffa000u);
    EXPECT_EQ(image.getPixelAt(juce::roundToInt(hover.x), juce::roundToInt(hover.y)).getARGB(), 0xff606060u);
    const juce::Point<float> on = StepPoint(12);
    EXPECT_EQ(image.getPixelAt(juce::roundToInt(on.x), juce::roundToInt(on.y)).getARGB(), 0xff20a0ffu);
    const juce::Point<float> off = StepPoint(13);
    EXPECT_EQ(image.getPixelAt(juce::roundToInt(off.x), juce::roundToInt(off.y)).getARGB(), 0xff303030u);
    // The centre lies in the hole of the ring, inside the component's bounds but not a hit.
    EXPECT_FALSE(gate->hitTest(100, 100));
    EXPECT_TRUE(gate->hitTest(juce::roundToInt(on.x), juce::roundToInt(on.y)));
}

// The bytes of a stored data parameter, as 0/1 flags.
std::vector<int> Flags(const std::string& bytes)
{
    std::vector<int> flags;
    // Keeps the zeros, unlike Stored, so that a result can be compared position by position.
    for (char b : bytes)
        flags.push_back(b != 0 ? 1 : 0);
    return flags;
}

TEST_F(TranceGate, DuplicationCopiesBothArraysAndRefusesAboveSixteenSteps)
{
    SetSteps(8);
    SetBytes(kGates, {0, 2, 3, 7});
    SetBytes(kTies, {2, 7});
    ASSERT_TRUE(gate->Invoke<void()>("DuplicateSequence"));
    EXPECT_EQ(gate->GetPattern().count, 16);
    EXPECT_FLOAT_EQ(store[kNbSteps].value, 14.0f / 30.0f);
    EXPECT_EQ(Stored(kGates), (std::vector<int>{0, 2, 3, 7, 8, 10, 11, 15}));
    // Tie 7 cleared, tie 15 copied.
    EXPECT_EQ(Stored(kTies), (std::vector<int>{2, 10, 15}));
    // The arrays are sent whole: doubling the steps changes the count, never the 32-byte size.
    EXPECT_EQ(store[kGates].bytes.size(), 32u);
    EXPECT_EQ(store[kTies].bytes.size(), 32u);

    SetSteps(16);
    SetBytes(kGates, {0, 15});
    // Without ties the copy is a plain shift by 16: 0 and 15 reappear at 16 and 31.
    SetBytes(kTies, {});
    ASSERT_TRUE(gate->Invoke<void()>("DuplicateSequence"));
    EXPECT_EQ(gate->GetPattern().count, 32);
    EXPECT_FLOAT_EQ(store[kNbSteps].value, 30.0f / 30.0f);
    EXPECT_EQ(Stored(kGates), (std::vector<int>{0, 15, 16, 31}));

    // 17 is the first count whose double, 34, no longer fits in 32. The refusal is complete, with
    // no partial copy and no new count.
    for (int steps : {17, 24, 31, 32}) {
        SCOPED_TRACE(steps);
        SetSteps(steps);
        SetBytes(kGates, {1, 16});
        store.writes.clear();
        ASSERT_TRUE(gate->Invoke<void()>("DuplicateSequence"));
        EXPECT_TRUE(store.writes.empty());
        EXPECT_EQ(gate->GetPattern().count, steps);
        EXPECT_EQ(Stored(kGates), (std::vector<int>{1, 16}));
    }
}

// The step-count parameter tells the editor late: quick duplications in a
// row stop at 32 steps and never copy a sequence onto itself again.
TEST_F(TranceGate, QuickDuplicationsBeforeTheCountComesBackStopAtThirtyTwo)
{
    SetSteps(8);
    SetBytes(kGates, {0, 5});
    SetBytes(kTies, {5});
    // From here the store keeps the new count back from the editor, while the stored value itself
    // still changes.
    store.Hold(kNbSteps);
    ASSERT_TRUE(gate->Invoke<void()>("DuplicateSequence"));
    // The second call has to start from the pattern's count, 16. Starting from the 8 segments
    // still shown, it would copy the first 8 steps over the same place and stop at 16.
    ASSERT_TRUE(gate->Invoke<void()>("DuplicateSequence"));
    EXPECT_EQ(gate->GetSegmentCount(), 8u);  // the count has not come back yet
    EXPECT_EQ(gate->GetPattern().count, 32);
    EXPECT_FLOAT_EQ(store[kNbSteps].value, 1.0f);
    // {0, 5} becomes {0, 5, 8, 13} after the first doubling and gains 16, 21, 24 and 29 in the
    // second.
    const std::vector<int> doubledTwice{0, 5, 8, 13, 16, 21, 24, 29};
    EXPECT_EQ(Stored(kGates), doubledTwice);
    // Tie 5 never falls on the last step of a sequence being doubled, 7 or 15, so no copy loses
    // it.
    EXPECT_EQ(Stored(kTies), (std::vector<int>{5, 13, 21, 29}));

    store.writes.clear();
    ASSERT_TRUE(gate->Invoke<void()>("DuplicateSequence"));
    EXPECT_TRUE(store.writes.empty());
    EXPECT_EQ(gate->GetPattern().count, 32);
    // The late count brings the segments to 32 and must leave the arrays as they are.
    store.Release(kNbSteps);
    EXPECT_EQ(gate->GetSegmentCount(), 32u);
    EXPECT_EQ(Stored(kGates), doubledTwice);
}

// Left then right, and N lefts, give both arrays back; the bytes from N on
// never move but are sent in every write.
TEST_F(TranceGate, RotationsAreUndoneByTheirInverseAndByFullTurns)
{
    // The counts cover the smallest, two odd ones and the full array, where no bytes are left past
    // the count.
    for (int steps : {2, 5, 13, 32}) {
        SCOPED_TRACE(steps);
        SetSteps(steps);
        SetBytes(kGates, {0, 1, 3, 12, 20, 31});
        SetBytes(kTies, {1, 4, 12, 30});
        // Copies, not references, since the rotations below change the stored bytes.
        const std::string gates = store[kGates].bytes;
        const std::string ties = store[kTies].bytes;
        ASSERT_TRUE(gate->Invoke<void()>("RotateLeft"));
        const std::vector<int> left = Flags(store[kGates].bytes);
        for (int i = 0; i < 32; ++i) {
            // After a left turn step i holds what step i + 1 held, and the last step takes step
            // 0's. With 5 steps, index 4 reads from 0 while index 12 reads from itself.
            const int from = i < steps ? (i + 1) % steps : i;
            EXPECT_EQ(left[static_cast<std::size_t>(i)], Flags(gates)[static_cast<std::size_t>(from)]) << i;
        }
        ASSERT_TRUE(gate->Invoke<void()>("RotateRight"));
        EXPECT_EQ(store[kGates].bytes, gates);
        EXPECT_EQ(store[kTies].bytes, ties);
        // As many left turns as there are steps bring each step back to its place.
        for (int i = 0; i < steps; ++i)
            ASSERT_TRUE(gate->Invoke<void()>("RotateLeft"));
        EXPECT_EQ(store[kGates].bytes, gates);
        EXPECT_EQ(store[kTies].bytes, ties);
        EXPECT_EQ(store[kGates].bytes.size(), 32u);
    }
}

// Colour texts: hexadecimal ARGB or a colour name, anything unreadable
// transparent white; the on steps are painted in the colour set.
TEST_F(TranceGate, ColourSlotsReadHexadecimalTextsAndPaintTheOnSteps)
{
    struct Case
    {
        const char* text;
        uint32_t argb;
    };
    // The name green is 008000, not full green. A word that merely begins with a name is refused,
    // and so are nine hexadecimal digits, which are not cut down to eight.
    for (const Case& c : {Case{"ff00ff00", 0xff00ff00u}, Case{"80123456", 0x80123456u}, Case{"", 0x00ffffffu},
                          Case{"green", 0xff008000u}, Case{"red", 0xffff0000u}, Case{"greenish", 0x00ffffffu},
                          Case{"1ff00ff00", 0x00ffffffu}}) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(gate->Invoke<void(const std::string&)>("SetStepOnColor", std::string(c.text)));
        ASSERT_TRUE(gate->Invoke<void(const std::string&)>("SetCurrentStepOnColor", std::string(c.text)));
        // The same text goes to both slots, so each must parse it alike and store it in its own
        // colour.
        EXPECT_EQ(gate->GetColours().stepOn.getARGB(), c.argb);
        EXPECT_EQ(gate->GetColours().currentOn.getARGB(), c.argb);
    }
    SetSteps(8);
    SetBytes(kGates, {2, 5});
    ASSERT_TRUE(gate->Invoke<void(const std::string&)>("SetStepOnColor", std::string("ff00ff00")));
    const juce::Image picture = Paint(*gate, "trancegate_green_steps");
    for (int i : {2, 5}) {
        const juce::Point<float> p = StepPoint(i);
        EXPECT_EQ(picture.getPixelAt(juce::roundToInt(p.x), juce::roundToInt(p.y)).getARGB(), 0xff00ff00u) << i;
    }
    const juce::Point<float> off = StepPoint(3);
    // Step 3 is off: the colour set must not spill over to steps without a gate.
    EXPECT_NE(picture.getPixelAt(juce::roundToInt(off.x), juce::roundToInt(off.y)).getARGB(), 0xff00ff00u);
}

// The five names are registered once, on first use; other names get the
// component's own answer.
TEST_F(TranceGate, SlotsAreFoundByTheirExactNames)
{
    // A bare component serves as the yardstick for what the base class answers by itself.
    Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent plain("plain");
    for (const char* name : {"DuplicateSequence", "RotateLeft", "RotateRight", "SetStepOnColor", "SetCurrentStepOnColor"}) {
        Korvane::JuceKorvaneLib::DeclarativeUI::SignalSlotEntry first, second;
        EXPECT_TRUE(gate->GetSlot(name, first)) << name;
        // Asking twice covers both the lookup that may register the slots and a later one; the two
        // must give the same type.
        EXPECT_TRUE(gate->GetSlot(name, second)) << name;
        EXPECT_EQ(first.mType, second.mType) << name;
        Korvane::JuceKorvaneLib::DeclarativeUI::SignalSlotEntry none;
        EXPECT_FALSE(plain.GetSlot(name, none)) << name;
    }
    for (const char* name : {"rotateleft", "RotateLeft ", "DuplicateSequences", "SetEnabled", "Bogus"}) {
        Korvane::JuceKorvaneLib::DeclarativeUI::SignalSlotEntry a, b;
        // Compares with the bare component and does not expect false, because the base class may
        // know a name itself. The near misses differ by case, a trailing blank or one letter.
        EXPECT_EQ(gate->GetSlot(name, a), plain.GetSlot(name, b)) << name;
    }
}

TEST_F(TranceGate, RotationsMoveTheStepsOfTheCountRoundAndColourSlotsRepaint)
{
    // Ids 24 and 25 follow kCurrentStep, which is 23, and so clash with none of the fixture's
    // parameters.
    store.Add(24, "GateLeft").items = {"Off", "On"};
    store.Add(25, "GateRight").items = {"Off", "On"};
    // Destroys the editor made in SetUp, so `gate` is invalid until it is fetched again below.
    NewRollBuilder();
    ASSERT_TRUE(BuildRolls(
        "<trance-gate-sequencer-editor title=\"gate\" x=\"0\" y=\"0\" w=\"200\" h=\"200\">"
        "<multiple_params param=\"GateSteps\" title=\"steps\"/><multiple_params param=\"GateTies\" title=\"ties\"/>"
        "<multiple_params param=\"GateCount\" title=\"nb-steps\"/>"
        "<multiple_params param=\"GateLeft\" title=\"rotate-left\"/>"
        "<multiple_params param=\"GateRight\" title=\"rotate-right\"/></trance-gate-sequencer-editor>"))
        << Error();
    gate = dynamic_cast<TranceGateSequencerEditor*>(Comp("gate"));
    ASSERT_NE(gate, nullptr);
    SetSteps(8);
    SetBytes(kGates, {0, 1, 5});
    SetBytes(kTies, {0, 7});
    ASSERT_TRUE(gate->Invoke<void()>("RotateLeft"));
    // Each gate moves down by one and 0 wraps to 7: {0, 1, 5} becomes {7, 0, 4}. Ties turn along
    // with them, {0, 7} to {7, 6}.
    EXPECT_EQ(Stored(kGates), (std::vector<int>{0, 4, 7}));
    EXPECT_EQ(Stored(kTies), (std::vector<int>{6, 7}));
    // The first right turn undoes the left one and the second goes one step beyond the start, from
    // {0, 1, 5} to {1, 2, 6}.
    ASSERT_TRUE(gate->Invoke<void()>("RotateRight"));
    ASSERT_TRUE(gate->Invoke<void()>("RotateRight"));
    EXPECT_EQ(Stored(kGates), (std::vector<int>{1, 2, 6}));
    // The trigger parameters rotate when they go on, not when they go off;
    // the bytes past the step count stay.
    SetBytes(kGates, {0, 9});
    // Going on turns left once: gate 0 wraps to 7, and gate 9 stays because it lies outside the 8
    // steps.
    store[24].value = 1.0f;
    store.NotifyViews(24);
    EXPECT_EQ(Stored(kGates), (std::vector<int>{7, 9}));
    store[24].value = 0.0f;
    store.NotifyViews(24);
    EXPECT_EQ(Stored(kGates), (std::vector<int>{7, 9}));
    // The right trigger takes gate 7 back over the end to 0.
    store[25].value = 1.0f;
    store.NotifyViews(25);
    EXPECT_EQ(Stored(kGates), (std::vector<int>{0, 9}));

    ASSERT_TRUE(gate->Invoke<void(const std::string&)>("SetStepOnColor", std::string("ff112233")));
    ASSERT_TRUE(gate->Invoke<void(const std::string&)>("SetCurrentStepOnColor", std::string("ff445566")));
    EXPECT_EQ(gate->GetColours().stepOn.getARGB(), 0xff112233u);
    EXPECT_EQ(gate->GetColours().currentOn.getARGB(), 0xff445566u);
    // Without a colour of its own the hover on step takes the hover colour.
    EXPECT_EQ(gate->GetColours().hoverOn.getARGB(), gate->GetColours().hover.getARGB());
}

}  // namespace
}  // namespace RollTest
