// Editing the free rezir roll with synthesised mouse and key events and its
// slots: moves with their snapping, Alt and the started drag, the edge
// zones, copies made with Ctrl (none at 1,024 notes), overlaps removed or
// shortened, transpositions held inside the rows, the arrow keys, double
// clicks, duplication and its paste limit.
#include "RollTestSupport.h"

#include <cmath>
#include <functional>

namespace RollTest {
namespace {

// 10 steps of 100 pixels, 12 rows (60 to 71) of 10 pixels.
class FreeRollEdit : public RollFixture
{
protected:
    void SetUp() override
    {
        RollFixture::SetUp();
        AddRollParams(10);
        ASSERT_TRUE(BuildRolls(RollXml("rows-count=\"12\" min-midi-note=\"60\" track-max-length=\"10\"")))
            << Error();
        roll = &TheRoll();
        SetIndex(kTrackLength, 9);
    }
    // The middle of a row, counted down from the top pitch: 71 gives 5 and 60 gives 115.
    static float Y(int pitch) { return static_cast<float>((71 - pitch) * 10 + 5); }
    static float X(float step) { return step * 100.0f; }
    // A press at (x0, y), drags to each x in turn (the modifiers of the
    // drag), a release at the last.
    void Gesture(float x0, float y, const std::vector<float>& xs, juce::ModifierKeys dragMods = {},
                 juce::ModifierKeys downMods = {})
    {
        const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
        // Press and drag modifiers are separate because they act differently: Alt at the press
        // starts a velocity edit, while Alt only during the drag turns snapping off.
        roll->mouseDown(Ev(*roll, x0, y, downMods.withFlags(left.getRawFlags())));
        // With an empty list this is a plain click, released where it was pressed.
        for (float x : xs)
            roll->mouseDrag(Ev(*roll, x, y, dragMods.withFlags(left.getRawFlags())));
        roll->mouseUp(Ev(*roll, xs.empty() ? x0 : xs.back(), y, dragMods));
    }
    void DoubleClick(float x, float y)
    {
        const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
        roll->mouseDown(Ev(*roll, x, y, left));
        roll->mouseUp(Ev(*roll, x, y));
        roll->mouseDown(Ev(*roll, x, y, left));
        roll->mouseDoubleClick(Ev(*roll, x, y, left));
        roll->mouseUp(Ev(*roll, x, y));
    }
    // Matches the pitch as shown, which a scale may have moved, and the start within 1e-4 step.
    // Null means no such note, which tests use to show that one is gone.
    const FreeRezirRollNote* At(int pitch, float start) const
    {
        const Notes& n = roll->GetCommittedNotes();
        for (std::size_t i = 0; i < n.count; ++i)
            if (n[i].pitch == pitch && std::fabs(n[i].start - start) < 1e-4f)
                return &n[i];
        return nullptr;
    }
    Roll* roll = nullptr;
};

const juce::ModifierKeys kAlt(juce::ModifierKeys::altModifier);
const juce::ModifierKeys kCtrl(juce::ModifierKeys::ctrlModifier);
const juce::ModifierKeys kShift(juce::ModifierKeys::shiftModifier);

// Snapping begins once a drag has gone beyond one step and then stays on. An offset of 0.5 alone
// gives 2.5, but reached by way of 1.5 it is snapped to 3. At 0.15 step the drag has not started
// and the note stays.
TEST_F(FreeRollEdit, MovesSnapToStepsOnceTheDragHasStartedUnlessAltIsHeld)
{
    struct Case
    {
        const char* what;
        std::vector<float> steps;  // drag offsets, in steps
        bool alt;
        float start;
    };
    // The note starts on step 2 and is grabbed in its middle.
    const Case cases[] = {
        {"half a step, never beyond one", {0.5f}, false, 2.5f},
        {"2.3 steps", {2.3f}, false, 4.0f},
        {"2.3 steps with Alt", {2.3f}, true, 4.3f},
        {"beyond one step and back to half", {1.5f, 0.5f}, false, 3.0f},
        {"less than 0.2 step", {0.15f}, false, 2.0f},
        {"past the end", {9.0f}, false, 8.0f},
        {"before the start", {-3.5f}, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteNotes({{2.0f, 2.0f, 64}});
        std::vector<float> xs;
        for (float s : c.steps)
            xs.push_back(X(3.0f + s));
        // Grabbed at x 300, clear of the edge zones. With a length of 2 in a track of 10 the note
        // can start no later than 8, which is where the drag past the end stops.
        Gesture(X(3.0f), Y(64), xs, c.alt ? kAlt : juce::ModifierKeys());
        const Notes& notes = roll->GetCommittedNotes();
        ASSERT_EQ(notes.count, 1u);
        EXPECT_NEAR(notes[0].start, c.start, 1e-4f);
        EXPECT_FLOAT_EQ(notes[0].length, 2.0f);
        // The stored block is checked as well as the roll's own notes, so an edit that is shown
        // but not written fails.
        EXPECT_NEAR(StoredNotes()[0].start, c.start, 1e-4f);
        EXPECT_FALSE(roll->IsEditing());
    }
}

// A left-edge resize keeps the end at 4, a right-edge one the start at 2, and the length stops at
// 0.1 step. From 205 to 155 is 50 pixels, half a step, so the start becomes 1.5 and the length
// 2.5.
TEST_F(FreeRollEdit, TheEdgeZonesResizeFromEitherSideWithinTheirLimits)
{
    struct Case
    {
        const char* what;
        float grabX;
        float toX;
        float start;
        float length;
    };
    // The note spans x 200 to 400: its zones are 15 pixels wide (30 % of 200
    // pixels is more).
    const Case cases[] = {
        {"left edge, half a step left", 205.0f, 155.0f, 1.5f, 2.5f},
        {"left edge, past the end", 205.0f, 390.0f, 3.9f, 0.1f},
        {"left edge, before the start", 205.0f, -400.0f, 0.0f, 4.0f},
        {"right edge, half a step right", 395.0f, 445.0f, 2.0f, 2.5f},
        {"right edge, past the start", 395.0f, 0.0f, 2.0f, 0.1f},
        {"inside the zones moves", 216.0f, 266.0f, 2.5f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteNotes({{2.0f, 2.0f, 64}});
        // The zones run from 200 to 215 and from 385 to 400, so a grab at 216 moves the note.
        Gesture(c.grabX, Y(64), {c.toX});
        const Notes& notes = roll->GetCommittedNotes();
        ASSERT_EQ(notes.count, 1u);
        EXPECT_NEAR(notes[0].start, c.start, 1e-4f);
        EXPECT_NEAR(notes[0].length, c.length, 1e-4f);
    }
}

// Dragging up raises the velocity, and the result is rounded and held within 1 to 127: one pixel
// up gives 121.2, so 121; one down gives 78.8, so 79; ten down would give -112 and stops at 1.
TEST_F(FreeRollEdit, AltDragsChangeTheVelocityOfTheSelectedNotes)
{
    struct Case
    {
        float dy;  // pixels; the roll is 120 high: 21.2 velocity steps a pixel
        int velocity;
    };
    const Case cases[] = {{-1.0f, 121}, {1.0f, 79}, {-6.0f, 127}, {10.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dy);
        WriteNotes({{2.0f, 2.0f, 64, 100}, {5.0f, 1.0f, 66, 100}});
        const juce::ModifierKeys down = kAlt.withFlags(juce::ModifierKeys::leftButtonModifier);
        // Alt is already down at the press, which makes this a velocity edit. Only the grabbed
        // note changes; the second stays at 100.
        roll->mouseDown(Ev(*roll, X(3.0f), Y(64), down));
        EXPECT_EQ(roll->GetEditMode(), Roll::kVelocity);
        roll->mouseDrag(Ev(*roll, X(3.0f), Y(64) + c.dy, down));
        roll->mouseUp(Ev(*roll, X(3.0f), Y(64) + c.dy, kAlt));
        EXPECT_EQ(StoredNotes()[0].velocity, c.velocity);
        EXPECT_EQ(StoredNotes()[1].velocity, 100);
        EXPECT_FLOAT_EQ(StoredNotes()[0].start, 2.0f);
    }
}

TEST_F(FreeRollEdit, CtrlMovesCopiesAndLeavesTheNotesUnlessTheBlockIsFull)
{
    WriteNotes({{2.0f, 2.0f, 64}});
    // The drag covers 3 steps, so the copy starts at 5 and takes over the selection, while the
    // original stays at 2.
    Gesture(X(3.0f), Y(64), {X(6.0f)}, kCtrl);
    ASSERT_EQ(roll->GetCommittedNotes().count, 2u);
    ASSERT_NE(At(64, 2.0f), nullptr);
    ASSERT_NE(At(64, 5.0f), nullptr);
    EXPECT_FALSE(At(64, 2.0f)->IsSelected());
    EXPECT_TRUE(At(64, 5.0f)->IsSelected());
    EXPECT_EQ(StoredNotes().count, 2u);

    // 1,023 notes elsewhere and the one grabbed: no room for a copy.
    std::vector<N> full(1023, N{0.0f, 0.0f, 60});
    // This makes 1,024. The others have no length and sit in row 60, away from the dragged note in
    // row 64.
    full.push_back({2.0f, 2.0f, 64});
    WriteNotes(full);
    Gesture(X(3.0f), Y(64), {X(6.0f)}, kCtrl);
    // With no room the drag becomes a plain move: the count stays and nothing is left at 2.
    EXPECT_EQ(roll->GetCommittedNotes().count, 1024u);
    EXPECT_EQ(At(64, 2.0f), nullptr);
    EXPECT_NE(At(64, 5.0f), nullptr);
}

TEST_F(FreeRollEdit, AMovedNoteRemovesOrShortensTheUnselectedNoteItLandsOn)
{
    struct Case
    {
        float by;         // Alt held: no snapping
        uint32_t count;   // notes left
        float otherLength;  // of the note at 4, when it stays
    };
    const Case cases[] = {
        {3.0f, 1u, 0.0f},   // starts before it
        {3.95f, 1u, 0.0f},  // less than 0.1 step after its start
        {4.5f, 2u, 0.5f},   // later: it ends where the moved note starts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.by);
        // The moved note starts at 0, so the drag offset is also its new start. Moved by 3 it
        // covers 3 to 5, and the note at 4 goes; moved by 4.5 it cuts that note to the stretch
        // from 4 to 4.5.
        WriteNotes({{0.0f, 2.0f, 64}, {4.0f, 2.0f, 64}});
        Gesture(X(1.0f), Y(64), {X(1.0f + c.by)}, kAlt);
        ASSERT_EQ(roll->GetCommittedNotes().count, c.count);
        EXPECT_NE(At(64, c.by), nullptr);
        if (c.count == 2u) {
            ASSERT_NE(At(64, 4.0f), nullptr);
            EXPECT_NEAR(At(64, 4.0f)->length, c.otherLength, 1e-4f);
        }
        EXPECT_EQ(StoredNotes().count, c.count);
    }
}

// One note out of range refuses the whole move. By 2, 70 would become 72, above the top row 71, so
// 60 stays too; by -1, 60 would fall below the bottom row; by 1 both fit.
TEST_F(FreeRollEdit, TranspositionIsRefusedWhenANoteWouldLeaveTheRows)
{
    WriteNotes({{0.0f, 1.0f, 60}, {2.0f, 1.0f, 70}});
    ASSERT_TRUE(roll->Invoke<void(int)>("transpose", 2));
    EXPECT_EQ(roll->GetCommittedNotes()[0].pitch, 60);
    EXPECT_EQ(roll->GetCommittedNotes()[1].pitch, 70);
    ASSERT_TRUE(roll->Invoke<void(int)>("transpose", -1));
    EXPECT_EQ(roll->GetCommittedNotes()[0].pitch, 60);
    ASSERT_TRUE(roll->Invoke<void(int)>("transpose", 1));
    EXPECT_EQ(roll->GetCommittedNotes()[0].pitch, 61);
    EXPECT_EQ(roll->GetCommittedNotes()[1].pitch, 71);
    EXPECT_EQ(StoredNotes()[1].pitch, 71);
}

// With the note at 2.3 the stops are whole steps and whole steps plus 0.3: 3, 3.3, 4. Alt moves by
// 0.025 instead, and Shift with the right arrow lengthens the note by a step.
TEST_F(FreeRollEdit, ArrowsVisitWholeStepsAndTheAnchorsOwnFraction)
{
    WriteNotes({{2.3f, 1.0f, 64}});
    Key(*roll, 'A', kCtrl);
    struct Step
    {
        int key;
        juce::ModifierKeys mods;
        float start;
        int pitch;
        float length;
    };
    // This is one running sequence: each row starts from the state that the row before it left, so
    // the order matters.
    const Step steps[] = {
        {juce::KeyPress::rightKey, {}, 3.0f, 64, 1.0f},
        {juce::KeyPress::rightKey, {}, 3.3f, 64, 1.0f},
        {juce::KeyPress::rightKey, {}, 4.0f, 64, 1.0f},
        {juce::KeyPress::rightKey, kAlt, 4.025f, 64, 1.0f},
        {juce::KeyPress::leftKey, kAlt, 4.0f, 64, 1.0f},
        {juce::KeyPress::upKey, {}, 4.0f, 65, 1.0f},
        {juce::KeyPress::upKey, kShift, 4.0f, 71, 1.0f},  // held to the top row
        {juce::KeyPress::rightKey, kShift, 4.0f, 71, 2.0f},
        {juce::KeyPress::rightKey, kShift, 4.0f, 71, 3.0f},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.start << " " << s.pitch);
        Key(*roll, s.key, s.mods);
        const Notes stored = StoredNotes();
        ASSERT_EQ(stored.count, 1u);
        EXPECT_NEAR(stored[0].start, s.start, 1e-4f);
        EXPECT_EQ(stored[0].pitch, s.pitch);
        EXPECT_NEAR(stored[0].length, s.length, 1e-4f);
    }
    // Without an anchor (nothing selected) an arrow is not taken.
    Gesture(X(9.5f), Y(70), {});
    // Returning false lets JUCE offer the key elsewhere. The plain letter is not taken either,
    // although Ctrl with A is.
    EXPECT_FALSE(roll->keyPressed(juce::KeyPress(juce::KeyPress::rightKey)));
    EXPECT_FALSE(roll->keyPressed(juce::KeyPress('a')));
}

// Every user action is one host gesture however many times it writes the
// block on its way.
TEST_F(FreeRollEdit, EachGestureWritesTheBlockInsideOneHostGesture)
{
    const std::string id = std::to_string(kData);
    auto gestureOnly = [&] {
        std::vector<std::string> seen;
        // rfind with position 0 is a test for a prefix. Begins and ends are kept whatever their
        // parameter, so a gesture on a second one would fail the comparison.
        for (const std::string& w : store.writes)
            if (w.rfind("begin", 0) == 0 || w.rfind("end", 0) == 0)
                seen.push_back(w);
        return seen;
    };
    const std::vector<std::string> one = {"begin " + id, "end " + id};
    struct Case
    {
        const char* what;
        std::function<void()> act;
    };
    // The note spans 1 to 3, so a grab at 2.95 is in its right edge zone and resizes, while one at
    // 1.5 moves it.
    const Case cases[] = {
        {"double-click", [&] { DoubleClick(X(5.5f), Y(66)); }},
        {"move", [&] { Gesture(X(1.5f), Y(64), {X(3.5f)}); }},
        {"resize", [&] { Gesture(X(2.95f), Y(64), {X(3.5f)}); }},
        {"key", [&] { Key(*roll, juce::KeyPress::upKey); }},
        {"duplicate", [&] { roll->Invoke<void()>("duplicate"); }},
        {"transpose", [&] { roll->Invoke<void(int)>("transpose", -1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteNotes({{1.0f, 2.0f, 64}});
        // The click selects the note, so that the arrow key has something to act on; the log is
        // cleared afterwards so that only the action is counted.
        roll->mouseDown(Ev(*roll, X(1.5f), Y(64), juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier)));
        roll->mouseUp(Ev(*roll, X(1.5f), Y(64)));
        store.writes.clear();
        c.act();
        EXPECT_EQ(gestureOnly(), one);
        // Begin, at least one write, and end. The first and last entries show that no write falls
        // outside the gesture.
        EXPECT_GE(store.writes.size(), 3u);
        EXPECT_EQ(store.writes.front(), "begin " + id);
        EXPECT_EQ(store.writes.back(), "end " + id);
    }
}

TEST_F(FreeRollEdit, DoubleClicksCreateNotesInScaleRowsAndDeleteNotes)
{
    SetIndex(kScale, 1);
    // 3.7 is cut down to the start of its cell, 3, and the new note fills that cell.
    DoubleClick(X(3.7f), Y(62));
    const FreeRezirRollNote* made = At(62, 3.0f);
    ASSERT_NE(made, nullptr);
    EXPECT_FLOAT_EQ(made->length, 1.0f);
    EXPECT_EQ(made->velocity, 100);
    EXPECT_TRUE(made->IsSelected());
    EXPECT_EQ(roll->GetRange(), (std::pair<float, float>{3.0f, 4.0f}));
    EXPECT_EQ(StoredNotes().count, 1u);

    DoubleClick(X(5.5f), Y(61));  // C sharp is not in C major
    EXPECT_EQ(roll->GetCommittedNotes().count, 1u);

    // The cell now holds the note made above, so the same action deletes it.
    DoubleClick(X(3.5f), Y(62));
    EXPECT_EQ(roll->GetCommittedNotes().count, 0u);
    EXPECT_EQ(StoredNotes().count, 0u);
}

TEST_F(FreeRollEdit, ANewNoteReplacesTheNoteShownInItsCellWhateverItWasSnappedFrom)
{
    // D sharp snaps down to D in C major; the note sits late in step 3.
    WriteNotes({{3.6f, 0.3f, 63}});
    SetIndex(kScale, 1);
    ASSERT_EQ(roll->GetCommittedNotes()[0].pitch, 62);
    // 3.1 lies before the note, which spans 3.6 to 3.9, so the two share only the cell. A stored
    // count of 1 shows that the old note is gone and not left under its own pitch 63.
    DoubleClick(X(3.1f), Y(62));
    ASSERT_EQ(roll->GetCommittedNotes().count, 1u);
    const FreeRezirRollNote* made = At(62, 3.0f);
    ASSERT_NE(made, nullptr);
    EXPECT_FLOAT_EQ(made->length, 1.0f);
    EXPECT_EQ(StoredNotes().count, 1u);
}

TEST_F(FreeRollEdit, AClickOnEmptySpaceLeavesACursorAndShiftMovesTheNearerBound)
{
    WriteNotes({{2.0f, 2.0f, 64}});
    Gesture(X(3.0f), Y(64), {});
    EXPECT_TRUE(roll->GetCommittedNotes()[0].IsSelected());
    EXPECT_EQ(roll->GetRange(), (std::pair<float, float>{2.0f, 4.0f}));
    // The cursor goes to the nearest step, so 6.6 gives 7, and it is kept as a range with equal
    // bounds.
    Gesture(X(6.6f), Y(70), {});
    EXPECT_FALSE(roll->GetCommittedNotes()[0].IsSelected());
    EXPECT_EQ(roll->GetRange(), (std::pair<float, float>{7.0f, 7.0f}));
    // 2.2 rounds to 2 and becomes the lower bound, while the other stays at 7.
    roll->mouseDown(Ev(*roll, X(2.2f), Y(70), kShift.withFlags(juce::ModifierKeys::leftButtonModifier)));
    roll->mouseUp(Ev(*roll, X(2.2f), Y(70), kShift));
    EXPECT_EQ(roll->GetRange(), (std::pair<float, float>{2.0f, 7.0f}));
}

TEST_F(FreeRollEdit, ShiftClicksAddNotesToTheSelectionAndTakeThemOut)
{
    WriteNotes({{1.0f, 1.0f, 64}, {4.0f, 2.0f, 66}, {8.0f, 1.0f, 68}});
    auto click = [&](float step, int pitch, juce::ModifierKeys mods) {
        roll->mouseDown(Ev(*roll, X(step), Y(pitch), mods.withFlags(juce::ModifierKeys::leftButtonModifier)));
        roll->mouseUp(Ev(*roll, X(step), Y(pitch), mods));
    };
    auto selected = [&] {
        std::vector<int> out;
        const Notes& n = roll->GetCommittedNotes();
        for (std::size_t i = 0; i < n.count; ++i)
            if (n[i].IsSelected())
                out.push_back(n[i].pitch);
        return out;
    };
    click(1.5f, 64, {});
    click(5.0f, 66, kShift);
    EXPECT_EQ(selected(), (std::vector<int>{64, 66}));
    EXPECT_EQ(roll->GetRange(), (std::pair<float, float>{1.0f, 2.0f}));  // a range is kept
    // Taking a note out refits the range to the remaining one, from 4 to 4 + 2, whereas adding a
    // note left it alone.
    click(1.5f, 64, kShift);
    EXPECT_EQ(selected(), (std::vector<int>{66}));
    EXPECT_EQ(roll->GetRange(), (std::pair<float, float>{4.0f, 6.0f}));  // fitted to what is left
    click(8.5f, 68, {});
    EXPECT_EQ(selected(), (std::vector<int>{68}));
}

TEST_F(FreeRollEdit, DuplicateWithoutSelectionDoublesTheTrackAndPasteStopsAtTheEnd)
{
    SetIndex(kTrackLength, 3);  // 4 steps
    WriteNotes({{0.0f, 1.0f, 64}, {1.0f, 1.0f, 66}});
    // The copies go one track length later: 0 becomes 4 and 1 becomes 5.
    ASSERT_TRUE(roll->Invoke<void()>("duplicate"));
    EXPECT_EQ(roll->GetCommittedNotes().count, 4u);
    EXPECT_NE(At(64, 4.0f), nullptr);
    EXPECT_NE(At(66, 5.0f), nullptr);
    EXPECT_EQ(roll->GetTrackLength(), 8);
    // Ten lengths are stored as index over 9, and 8 steps are index 7.
    EXPECT_FLOAT_EQ(store[kTrackLength].value, 7.0f / 9.0f);
    EXPECT_EQ(StoredNotes().count, 4u);

    // 6 steps doubled is capped at 10: the copy that would start at 10 and
    // the ones after it are not pasted.
    SetIndex(kTrackLength, 5);
    WriteNotes({{0.0f, 1.0f, 64}, {2.0f, 1.0f, 64}, {4.0f, 1.0f, 64}, {5.0f, 0.5f, 66}});
    // The copies would start at 6, 8, 10 and 11. The last two do not fit, so 4 notes and 2 copies
    // make 6.
    ASSERT_TRUE(roll->Invoke<void()>("duplicate"));
    EXPECT_EQ(roll->GetCommittedNotes().count, 6u);
    EXPECT_NE(At(64, 6.0f), nullptr);
    EXPECT_NE(At(64, 8.0f), nullptr);
    EXPECT_EQ(At(64, 10.0f), nullptr);
    EXPECT_EQ(roll->GetTrackLength(), 10);
}

TEST_F(FreeRollEdit, CopyAndPasteGoToTheCursorAndDeleteRemovesTheSelection)
{
    WriteNotes({{1.0f, 1.0f, 64}, {2.0f, 0.5f, 65}, {6.0f, 1.0f, 67}});
    // A lasso over the first two.
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    // Starts on empty space and spans steps 0.5 to 2.6 and rows 63 to 66, which leaves out the
    // note at step 6 in row 67.
    roll->mouseDown(Ev(*roll, X(0.5f), Y(63), left));
    roll->mouseDrag(Ev(*roll, X(2.6f), Y(66), left));
    roll->mouseUp(Ev(*roll, X(2.6f), Y(66)));
    ASSERT_TRUE(roll->GetCommittedNotes()[0].IsSelected());
    ASSERT_TRUE(roll->GetCommittedNotes()[1].IsSelected());
    ASSERT_FALSE(roll->GetCommittedNotes()[2].IsSelected());
    Key(*roll, 'C', kCtrl);
    Gesture(X(4.1f), Y(70), {});  // the cursor on step 4
    Key(*roll, 'V', kCtrl);
    // The earliest copied note lands on the cursor and the other keeps its distance: 1 and 2
    // become 4 and 5.
    EXPECT_EQ(roll->GetCommittedNotes().count, 5u);
    EXPECT_NE(At(64, 4.0f), nullptr);
    EXPECT_NE(At(65, 5.0f), nullptr);
    // Pasted notes come out selected, so Delete takes just those two and the three originals
    // remain.
    Key(*roll, juce::KeyPress::deleteKey);
    EXPECT_EQ(roll->GetCommittedNotes().count, 3u);
    EXPECT_EQ(At(64, 4.0f), nullptr);
    EXPECT_EQ(StoredNotes().count, 3u);
}

TEST_F(FreeRollEdit, LegatoStretchesNotesToTheNextStartAndTheLastToTheTrackEnd)
{
    SetIndex(kTrackLength, 7);  // 8 steps
    WriteNotes({{0.0f, 0.5f, 64}, {2.0f, 0.5f, 66}, {5.0f, 0.5f, 64}, {9.0f, 0.5f, 68}});
    // Pitch plays no part: the note at 0 stretches to the start at 2, in another row. The note at
    // 5 runs to the next start at 9, length 4, although the track ends at 8.
    ASSERT_TRUE(roll->Invoke<void()>("legato"));
    const Notes stored = StoredNotes();
    ASSERT_EQ(stored.count, 4u);
    EXPECT_FLOAT_EQ(stored[0].length, 2.0f);
    EXPECT_FLOAT_EQ(stored[1].length, 3.0f);
    EXPECT_FLOAT_EQ(stored[2].length, 4.0f);
    EXPECT_FLOAT_EQ(stored[3].length, 0.5f);  // after the track's end: as it was
}

// A scale changes only the pitch shown: with it off, 61 is back. After applyscale 60 and 62 are
// the notes' own pitches and stay without the scale.
TEST_F(FreeRollEdit, ApplyingTheScaleMakesTheSnappedPitchesTheNotesOwn)
{
    WriteNotes({{0.0f, 1.0f, 61}, {2.0f, 1.0f, 63}});
    SetIndex(kScale, 1);  // C major, snapping down
    EXPECT_EQ(roll->GetCommittedNotes()[0].pitch, 60);
    EXPECT_EQ(roll->GetCommittedNotes()[1].pitch, 62);
    SetIndex(kScale, 0);
    EXPECT_EQ(roll->GetCommittedNotes()[0].pitch, 61);  // back to its own pitch
    SetIndex(kScale, 1);
    ASSERT_TRUE(roll->Invoke<void()>("applyscale"));
    SetIndex(kScale, 0);
    EXPECT_EQ(roll->GetCommittedNotes()[0].pitch, 60);
    EXPECT_EQ(roll->GetCommittedNotes()[1].pitch, 62);
    EXPECT_EQ(StoredNotes()[1].pitch, 62);
}

TEST_F(FreeRollEdit, TheHoveredNoteSignalTellsThePitchUnderTheMouseAndMinusOneOnLeaving)
{
    std::vector<int> pitches;
    SignalSlotEntry entry;
    ASSERT_TRUE(roll->GetSignal("HoveredNote", entry));
    boost::any_cast<boost::signals2::signal<void(int)>*>(entry.mValue)->connect([&](int p) { pitches.push_back(p); });
    // This test writes no notes, so the signal follows the row under the mouse and needs no note
    // there.
    roll->mouseMove(Ev(*roll, X(1.0f), Y(64)));
    roll->mouseMove(Ev(*roll, X(1.0f), Y(71)));
    roll->mouseExit(Ev(*roll, X(1.0f), Y(71)));
    EXPECT_EQ(pitches, (std::vector<int>{64, 71, -1}));
}

TEST_F(FreeRollEdit, CtrlXCutsTheSelectionAndClearEmptiesTheRoll)
{
    WriteNotes({{1.0f, 1.0f, 64}, {3.0f, 1.0f, 65}});
    Gesture(X(1.5f), Y(64), {});
    // The cut also fills the clipboard, which the paste at step 6 below relies on.
    Key(*roll, 'X', kCtrl);
    ASSERT_EQ(StoredNotes().count, 1u);
    EXPECT_EQ(StoredNotes()[0].pitch, 65);
    Gesture(X(6.2f), Y(70), {});
    Key(*roll, 'V', kCtrl);
    EXPECT_NE(At(64, 6.0f), nullptr);
    // The pasted note is selected and the one at 65 is not, so an empty roll shows that clear does
    // not depend on the selection.
    ASSERT_TRUE(roll->Invoke<void()>("clear"));
    EXPECT_EQ(roll->GetCommittedNotes().count, 0u);
    EXPECT_EQ(StoredNotes().count, 0u);
}

}  // namespace
}  // namespace RollTest
