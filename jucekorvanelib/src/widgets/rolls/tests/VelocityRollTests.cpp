// The velocity roll and the range display attached to a free rezir roll:
// velocity drags with their limits, clicks and lassos that select in the
// roll, the velocity range signal, the hover bits written back on leaving,
// the hit test among overlapping bars, the range shown, and widgets
// destroyed before their roll (or after it) that the roll never calls again.
#include "RollTestSupport.h"

#include <cmath>

namespace RollTest {
namespace {

// The roll of 10 steps on 1000 x 120 (rows 60 to 71), the velocity roll
// 1000 x 100 under it and the range display 1000 x 30 under that.
class VelocityRollTest : public RollFixture
{
protected:
    void SetUp() override
    {
        RollFixture::SetUp();
        AddRollParams(10);
        const std::string params = "><multiple_params param=\"RollRunning\" title=\"IsRunning\"/>"
                                   "<multiple_params param=\"RollPosition\" title=\"CurentPosition\"/>"
                                   "<multiple_params param=\"RollTrackLength\" title=\"TrackLength\"/></freevelocityroll>";
        ASSERT_TRUE(BuildRolls(
            RollXml("rows-count=\"12\" min-midi-note=\"60\" track-max-length=\"10\"") +
            "<freevelocityroll title=\"vel\" x=\"0\" y=\"130\" w=\"1000\" h=\"100\" track-max-length=\"10\""
            " free-rezir-roll=\"roll\" notes-color=\"ff40a0ff\" pretty-alpha=\"1\"" + params +
            "<freepianoroll-rangedisplay title=\"range\" x=\"0\" y=\"240\" w=\"1000\" h=\"30\" track-max-length=\"10\""
            " free-rezir-roll=\"roll\" bg-color=\"ff202020\" range-color=\"ff808080\" selected-notes-color=\"ffffff00\"/>"))
            << Error();
        roll = &TheRoll();
        vel = dynamic_cast<VelocityRoll*>(Comp("vel"));
        range = dynamic_cast<RangeDisplay*>(Comp("range"));
        ASSERT_NE(vel, nullptr);
        ASSERT_NE(range, nullptr);
        SetIndex(kTrackLength, 9);
        SignalSlotEntry entry;
        ASSERT_TRUE(vel->GetSignal("SelectedVelocityRangeChanged", entry));
        boost::any_cast<boost::signals2::signal<void(int, int)>*>(entry.mValue)->connect([this](int lo, int hi) {
            velocityRanges.emplace_back(lo, hi);
        });
    }
    // The middle of the bar of a velocity, 100 pixels high.
    static float BarY(int velocity) { return (0.95f - static_cast<float>(velocity - 1) * 0.007480315f) * 100.0f + 2.5f; }
    void Press(SmartComponent& c, float x, float y) { c.mouseDown(Ev(c, x, y, kLeft)); }
    void DragTo(SmartComponent& c, float x, float y) { c.mouseDrag(Ev(c, x, y, kLeft)); }
    void Release(SmartComponent& c, float x, float y) { c.mouseUp(Ev(c, x, y)); }

    const juce::ModifierKeys kLeft{juce::ModifierKeys::leftButtonModifier};
    Roll* roll = nullptr;
    VelocityRoll* vel = nullptr;
    RangeDisplay* range = nullptr;
    std::vector<std::pair<int, int>> velocityRanges;
};

TEST_F(VelocityRollTest, DraggingABarChangesItsVelocityByTheHeightOver133PixelsWithinLimits)
{
    struct Case
    {
        float dy;  // pixels, down positive
        int velocity;
    };
    // 100 pixels high: one pixel is 1.34 steps, truncated.
    const Case cases[] = {{-1.0f, 101}, {-3.0f, 104}, {1.0f, 99}, {-200.0f, 127}, {200.0f, 1}, {0.0f, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dy);
        WriteNotes({{1.0f, 2.0f, 64, 100}, {5.0f, 1.0f, 66, 50}});
        const float y = BarY(100);
        Press(*vel, 150.0f, y);
        DragTo(*vel, 150.0f, y + c.dy);
        Release(*vel, 150.0f, y + c.dy);
        const Notes stored = StoredNotes();
        ASSERT_EQ(stored.count, 2u);
        EXPECT_EQ(stored[0].velocity, c.velocity);
        EXPECT_EQ(stored[1].velocity, 50);  // not selected
        EXPECT_EQ(roll->GetCommittedNotes()[0].velocity, c.velocity);
        EXPECT_TRUE(roll->GetCommittedNotes()[0].IsSelected());
        EXPECT_EQ(velocityRanges.back(), (std::pair<int, int>{c.velocity, c.velocity}));
    }
}

TEST_F(VelocityRollTest, AClickOnEmptySpaceDeselectsTheRollAndPutsItsCursorOnTheNearestStep)
{
    WriteNotes({{1.0f, 2.0f, 64, 100}});
    // Select the note in the roll.
    roll->mouseDown(Ev(*roll, 200.0f, 75.0f, kLeft));
    roll->mouseUp(Ev(*roll, 200.0f, 75.0f));
    ASSERT_TRUE(roll->GetCommittedNotes()[0].IsSelected());
    Press(*vel, 362.0f, 90.0f);
    Release(*vel, 362.0f, 90.0f);
    EXPECT_FALSE(roll->GetCommittedNotes()[0].IsSelected());
    EXPECT_EQ(roll->GetRange(), (std::pair<float, float>{4.0f, 4.0f}));
    EXPECT_EQ(range->GetRange(), (std::pair<float, float>{4.0f, 4.0f}));
    EXPECT_FALSE(StoredNotes()[0].IsSelected());
}

TEST_F(VelocityRollTest, ALassoSelectsTheNotesWhoseStartAndHandleItHoldsAndOnlyThose)
{
    WriteNotes({{1.0f, 2.0f, 64, 100}, {5.0f, 1.0f, 66, 20}, {8.0f, 1.0f, 61, 120}, {3.0f, 1.0f, 62, 90}});
    // Steps 0.5 to 6.5, heights 10 % to 30 %: the start of the note at 1
    // (velocity 100) and of the one at 3 (velocity 90); not the quiet one.
    Press(*vel, 50.0f, 10.0f);
    DragTo(*vel, 650.0f, 30.0f);
    EXPECT_EQ(velocityRanges.back(), (std::pair<int, int>{90, 100}));
    EXPECT_EQ(roll->GetRange(), (std::pair<float, float>{1.0f, 7.0f}));
    Release(*vel, 650.0f, 30.0f);
    const Notes& notes = roll->GetCommittedNotes();
    ASSERT_EQ(notes.count, 4u);
    EXPECT_TRUE(notes[0].IsSelected());
    EXPECT_FALSE(notes[1].IsSelected());
    EXPECT_FALSE(notes[2].IsSelected());
    EXPECT_TRUE(notes[3].IsSelected());
    Paint(*range, "freeroll_rangedisplay_selection");
    Paint(*vel, "freevelocityroll_selection");

    // A lasso over nothing selects nothing.
    Press(*vel, 50.0f, 90.0f);
    DragTo(*vel, 80.0f, 95.0f);
    EXPECT_EQ(velocityRanges.back(), (std::pair<int, int>{128, -1}));
    Release(*vel, 80.0f, 95.0f);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_FALSE(roll->GetCommittedNotes()[i].IsSelected()) << i;
}

TEST_F(VelocityRollTest, LeavingAfterOnlyHoveringWritesTheHoverBitsBack)
{
    WriteNotes({{1.0f, 2.0f, 64, 100}, {5.0f, 1.0f, 66, 50}});
    store.writes.clear();
    vel->mouseMove(Ev(*vel, 150.0f, BarY(100)));
    EXPECT_TRUE(roll->IsEditing());
    EXPECT_EQ(roll->GetShownNotes()[0].flags & 6, 6);
    vel->mouseExit(Ev(*vel, 150.0f, BarY(100)));
    EXPECT_FALSE(roll->IsEditing());
    const std::string id = std::to_string(kData);
    EXPECT_EQ(store.writes, (std::vector<std::string>{"begin " + id, id + "=[12292]", "end " + id}));
    EXPECT_EQ(StoredNotes()[0].flags, 6);
    EXPECT_EQ(StoredNotes()[1].flags, 0);
}

TEST_F(VelocityRollTest, TheSelectedBarWinsTheHitTestThenTheNearestStartToTheLeft)
{
    WriteNotes({{1.0f, 3.0f, 64, 100}, {2.0f, 2.0f, 66, 100}, {2.2f, 1.0f, 68, 100}});
    const float y = BarY(100);
    EXPECT_EQ(vel->HitTestNote(250.0f, y), 2);  // nearest start at or left of 250
    EXPECT_EQ(vel->HitTestNote(210.0f, y), 1);
    EXPECT_EQ(vel->HitTestNote(150.0f, y), 0);
    EXPECT_EQ(vel->HitTestNote(150.0f, 90.0f), -1);
    // Select the first: it wins wherever it is a candidate.
    Press(*vel, 150.0f, y);
    Release(*vel, 150.0f, y);
    EXPECT_EQ(vel->HitTestNote(250.0f, y), 0);
    EXPECT_EQ(vel->HitTestNote(450.0f, y), -1);
}

TEST_F(VelocityRollTest, AWidgetDestroyedBeforeItsRollLeavesItsListeners)
{
    ASSERT_EQ(roll->GetListeners().size(), 2u);
    root->DeleteChild(vel);
    vel = nullptr;
    ASSERT_EQ(roll->GetListeners().size(), 1u);
    EXPECT_EQ(roll->GetListeners().front(), static_cast<FreeRezirRollListener<1024>*>(range));
    // Edits of the roll reach the range display alone.
    WriteNotes({{1.0f, 2.0f, 64, 100}});
    roll->mouseDown(Ev(*roll, 200.0f, 75.0f, kLeft));
    roll->mouseDrag(Ev(*roll, 450.0f, 75.0f, kLeft));
    roll->mouseUp(Ev(*roll, 450.0f, 75.0f));
    EXPECT_EQ(range->GetNotes().count, 1u);
    EXPECT_FLOAT_EQ(range->GetNotes()[0].start, 4.0f);

    // And the other way round: the roll goes first, the display stays
    // unattached and its own edits go nowhere.
    root->DeleteChild(roll);
    roll = nullptr;
    EXPECT_EQ(range->GetRoll(), nullptr);
    range->SetRollRange(1.0f, 2.0f);
    Paint(*range, "freeroll_rangedisplay_unattached");
}

TEST_F(VelocityRollTest, WidgetsNamingNoRollStayUnattachedAndEditNothing)
{
    NewRollBuilder();
    ASSERT_TRUE(BuildRolls(
        "<smartcomponent title=\"notaroll\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/>"
        "<freevelocityroll title=\"lost\" x=\"0\" y=\"0\" w=\"1000\" h=\"100\" free-rezir-roll=\"nothing\"/>"
        "<freepianoroll-rangedisplay title=\"other\" x=\"0\" y=\"100\" w=\"1000\" h=\"30\" free-rezir-roll=\"notaroll\"/>"))
        << Error();
    auto* lost = dynamic_cast<VelocityRoll*>(Comp("lost"));
    auto* other = dynamic_cast<RangeDisplay*>(Comp("other"));
    ASSERT_NE(lost, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(lost->GetRoll(), nullptr);
    EXPECT_EQ(other->GetRoll(), nullptr);
    store.writes.clear();
    Press(*lost, 100.0f, 50.0f);
    DragTo(*lost, 300.0f, 60.0f);
    Release(*lost, 300.0f, 60.0f);
    EXPECT_TRUE(store.writes.empty());
    EXPECT_EQ(lost->GetNotes().count, 0u);
    Paint(*lost, "freevelocityroll_unattached");
}

TEST_F(VelocityRollTest, TheRangeDisplayShowsTheRangeWithTheSelectedSpansOrTheCursor)
{
    WriteNotes({{1.0f, 2.0f, 64, 100}, {6.0f, 2.0f, 66, 40}});
    range->OnRangeChanged(2.0f, 4.0f);
    Notes notes = roll->GetCommittedNotes();
    notes[1].SetSelected(true);
    range->OnNotesChanged(notes);
    const juce::Image both = Paint(*range, "freeroll_rangedisplay_range");
    // The bar spans 2 to 8 (the range and the selected note), 20 high.
    EXPECT_EQ(both.getPixelAt(250, 17).getARGB(), 0xff808080u);
    EXPECT_EQ(both.getPixelAt(550, 17).getARGB(), 0xff808080u);
    EXPECT_EQ(both.getPixelAt(150, 17).getARGB(), 0xff202020u);
    // The selected note's mark, 4 high.
    EXPECT_EQ(both.getPixelAt(650, 1).getARGB(), 0xffffff00u);
    // A cursor at 3: its line at the bottom, no bar.
    range->OnRangeChanged(3.0f, 3.0f);
    const juce::Image cursor = Paint(*range, "freeroll_rangedisplay_cursor");
    EXPECT_EQ(cursor.getPixelAt(300, 28).getARGB(), 0xffffffffu);
    EXPECT_EQ(cursor.getPixelAt(450, 17).getARGB(), 0xff202020u);
}

TEST_F(VelocityRollTest, TheVelocityRollFollowsThePlayPositionAndTheTrackLength)
{
    SetIndex(kTrackLength, 5);  // 6 steps: grey from x 601 on
    store[kPosition].value = 0.35f;
    store.NotifyViews(kPosition);
    SetIndex(kRunning, 1);
    const juce::Image image = Paint(*vel, "freevelocityroll_running");
    EXPECT_EQ(image.getPixelAt(350, 50).getARGB(), 0xffff4040u);  // the play line at step 3.5
    EXPECT_EQ(image.getPixelAt(600, 50).getARGB(), 0xffffffffu);  // the track length line
    EXPECT_EQ(image.getPixelAt(800, 50).getARGB(), 0xff404040u);  // after the track
    EXPECT_EQ(image.getPixelAt(450, 50).getARGB(), 0xff4c4c4cu);  // inside it
    SetIndex(kRunning, 0);
    EXPECT_NE(Paint(*vel, "freevelocityroll_stopped").getPixelAt(350, 50).getARGB(), 0xffff4040u);
}

TEST_F(VelocityRollTest, ATrackLengthBetweenTwoStepsDrawsTheStepItHasReached)
{
    struct Case
    {
        float value;
        int steps;
    };
    // Ten track lengths: the index is trunc(10 x value).
    const Case cases[] = {{0.08f, 1}, {0.18f, 2}, {0.95f, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        store[kTrackLength].value = c.value;
        store.NotifyViews(kTrackLength);
        const juce::Image image = Paint(*vel, "freevelocityroll_track_" + std::to_string(c.steps));
        const int x = c.steps * 100 - (c.steps == 10 ? 2 : 0);
        EXPECT_EQ(image.getPixelAt(x, 50).getARGB(), 0xffffffffu);  // the track length line
        if (c.steps < 10) {
            EXPECT_EQ(image.getPixelAt(x + 50, 50).getARGB(), 0xff404040u);  // after the track
        }
    }
}

TEST_F(VelocityRollTest, PaintsBarsCirclesAndFadingAreas)
{
    std::vector<N> notes;
    for (int i = 0; i < 10; ++i)
        notes.push_back({static_cast<float>(i), i % 3 == 0 ? 0.1f : 0.8f, 60 + i, 10 + i * 13});
    WriteNotes(notes);
    Press(*vel, 350.0f, BarY(49));
    Release(*vel, 350.0f, BarY(49));
    vel->mouseMove(Ev(*vel, 650.0f, BarY(88)));
    Paint(*vel, "freevelocityroll_bars");
    Paint(*roll, "freeroll_with_velocity_hover");
}

}  // namespace
}  // namespace RollTest
