// The rezir rolls built by the real builder over the A/B tests' parameter
// model: the build errors, clicks, tails, the column limit, free drawing,
// polyrhythmic track lengths, painted pictures; the float-parameter roll on
// a grid the size of the product's sequencer (64 steps of six notes), its
// parameter list, half-step and whole-step lengths.
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include <gmock/gmock.h>

#include "ABTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/widgets/steps/FloatStepLayout.h"
#include "jucekorvanelib/widgets/steps/RezirRoll.h"
#include "jucekorvanelib/widgets/steps/RezirRollWithFloatParams.h"
#include "testsupport/Artefacts.h"

namespace StepsTest {

using namespace ABTest;
using Korvane::JuceKorvaneLib::FloatStepLayout;
using Korvane::JuceKorvaneLib::RezirRoll;
using Korvane::JuceKorvaneLib::RezirRollWithFloatParams;

// Makes an event at a point in the component's own coordinates. Mouse buttons and modifier keys
// share one bit mask in JUCE, so both go into mods.
juce::MouseEvent Event(juce::Component& c, float x, float y, int mods = 0)
{
    Korvane::JuceKorvaneLib::SimulatedMouseParams p;
    p.x = x;
    p.y = y;
    p.eventComponent = &c;
    p.modifiers = mods;
    return Korvane::JuceKorvaneLib::MakeSimulatedMouseEvent(p);
}

constexpr int kLeft = juce::ModifierKeys::leftButtonModifier;
constexpr int kRight = juce::ModifierKeys::rightButtonModifier;

// Hover, press, drags through the points, release.
void Gesture(juce::Component& c, const std::vector<juce::Point<float>>& points, int button = kLeft, int extra = 0)
{
    // The hover carries the modifier keys but no button. The list must not be empty, and a single
    // point makes a plain click: press and release with no drag between.
    c.mouseMove(Event(c, points.front().x, points.front().y, extra));
    c.mouseDown(Event(c, points.front().x, points.front().y, button | extra));
    for (std::size_t i = 1; i < points.size(); ++i)
        c.mouseDrag(Event(c, points[i].x, points[i].y, button | extra));
    c.mouseUp(Event(c, points.back().x, points.back().y, button | extra));
}

// Records every emission of a named signal of the component as text.
template <class Sig, class... Args>
void Watch(Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent& c, const std::string& name,
           std::vector<std::string>& journal)
{
    Korvane::JuceKorvaneLib::DeclarativeUI::SignalSlotEntry entry;
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(c.GetSignal(name, entry)) << name;
    // The entry holds a pointer to the signal, and the cast throws if Sig isn't exactly the
    // registered signature. The journal is captured by reference, so it must live as long as the
    // signal can still fire.
    auto* s = boost::any_cast<boost::signals2::signal<Sig>*>(entry.mValue);
    s->connect([&journal, name](Args... args) {
        std::string text = name + "(";
        ((text += testing::PrintToString(args) + ","), ...);
        // Each argument leaves a comma behind it; the last one is cut. With no arguments the text
        // ends in "(" and stays as it is. Strings print with their quotes, as in
        // CurrentEditedStepInfo("[2,5]").
        if (text.back() == ',')
            text.pop_back();
        journal.push_back(text + ")");
    });
}

// ------------------------------------------------------------ the data roll

// 4 rows of 8 steps on 160 x 80 pixels: cells of 20 x 20.
constexpr int kRows = 4;
constexpr int kSteps = 8;
// One float per cell: 4 * 8 * 4 = 128 bytes, the size named in the build errors below.
constexpr int kGridBytes = kRows * kSteps * 4;
// One float per row, 16 bytes, for the parameters that hold a value for each row.
constexpr int kRowBytes = kRows * 4;
// The ids count up from 1, so none can be -1, the mark of an unbound position. The float roll's
// fixture reuses the first three and puts its own from 1000 up.
enum Id : int
{
    kRun = 1,
    kPos,
    kInStep,
    kState,
    kP1,
    kP2,
    kTrack,
    kPoly,
    kOnOff,
    kBadState,
    kSmallP1,
    kShortTrack,
    kPlainPos,
    kRowPos,
    kRowInStep,
};

// A note as the tests compare it: the row from the top, the first column, and the length in steps.
// Lengths are compared exactly, which works because the tests use whole and half steps.
struct Note
{
    int row;
    int column;
    float length;
    bool operator==(const Note&) const = default;
};

// Used by GoogleTest to print a mismatch, for example "(1,2:3)" for row 1, column 2, three steps.
std::ostream& operator<<(std::ostream& os, const Note& n)
{
    return os << "(" << n.row << "," << n.column << ":" << n.length << ")";
}

// Copies the bytes instead of casting the pointer, so their alignment doesn't matter. Bytes after
// the last whole float are dropped.
std::vector<float> Floats(const std::string& bytes)
{
    std::vector<float> out(bytes.size() / 4);
    if (!out.empty())
        std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

// The reverse of Floats, in the machine's own byte order, for setting a data parameter.
std::string Bytes(const std::vector<float>& v)
{
    return std::string(reinterpret_cast<const char*>(v.data()), v.size() * 4);
}

// The grid is stored row by row, and a cell above zero is the start of a note with its length as
// the value. With 8 steps, index 10 is row 1, column 2. Notes come out in that same order, so
// expected lists must be written row by row too.
std::vector<Note> NotesOf(const std::vector<float>& grid, int steps)
{
    std::vector<Note> out;
    for (std::size_t i = 0; i < grid.size(); ++i)
        if (grid[i] > 0.0f)
            out.push_back({static_cast<int>(i) / steps, static_cast<int>(i) % steps, grid[i]});
    return out;
}

// The param is the name in the model and the title the role it takes in the roll, so the tests can
// bind one role to different parameters. The text goes into the XML unescaped.
std::string Bind(const std::string& param, const std::string& title)
{
    return "<multiple_params param=\"" + param + "\" title=\"" + title + "\"/>";
}

// The four roles a data roll can't be built without; the error test leaves out one of them at a
// time in two of its cases.
const std::string kMandatory = Bind("Run", "IsRunning") + Bind("Pos", "PositionPointerCurrentStep") +
                               Bind("InStep", "PositionPointerInStep") + Bind("State", "SequencerState");

// Fills the model with one parameter for each role, and with extra ones whose size or kind is
// wrong for a role, so that a test picks its setup just by what it binds.
class RollFixture : public ABFixture
{
protected:
    void SetUp() override
    {
        ABFixture::SetUp();
        model.Add(kRun, "Run");
        model.Add(kPos, "Pos");
        model.Add(kInStep, "InStep");
        // The grids all have the full 128 bytes and start at zero, so there are no notes at first.
        Data(kState, "State", kGridBytes);
        Data(kP1, "P1", kGridBytes);
        Data(kP2, "P2", kGridBytes);
        Data(kTrack, "Track", kRowBytes);
        model.Add(kPoly, "Poly");
        // On from the start, so that binding it doesn't cover the picture until a test turns it
        // off.
        model.Add(kOnOff, "OnOff").value = 1.0f;
        // These sizes are wrong on purpose: 100 and 64 bytes where a grid needs 128, and further
        // down 8 bytes where a value per row needs 16.
        Data(kBadState, "BadState", 100);
        Data(kSmallP1, "SmallP1", 64);
        Data(kShortTrack, "ShortTrack", 8);
        model.Add(kPlainPos, "PlainPos");
        // Playback positions with one float per row, which polyrhythm requires in place of the
        // single values Pos and InStep.
        Data(kRowPos, "RowPos", kRowBytes);
        Data(kRowInStep, "RowInStep", kRowBytes);
    }
    // Adds a parameter that holds a block of bytes instead of one value. The declared size and the
    // real content agree; the size checks of the build are tested through this number.
    void Data(int id, const std::string& name, int size)
    {
        FakeParam& p = model.Add(id, name);
        p.data = true;
        p.dataSize = size;
        p.bytes.assign(static_cast<std::size_t>(size), '\0');
    }
    // Builds a new roll over the fixture's model. A null result means that the build failed, with
    // the reason in Message(), or that the component is no RezirRoll.
    RezirRoll* Make(const std::string& attributes, const std::string& params = kMandatory)
    {
        NewABBuilder();
        const std::string xml = "<pianoroll title=\"roll\" x=\"0\" y=\"0\" w=\"160\" h=\"80\" rows-count=\"4\" "
                                "steps-count=\"8\" " +
                                attributes + ">" + params + "</pianoroll>";
        if (!BuildWith(xml, ""))
            return nullptr;
        return dynamic_cast<RezirRoll*>(Comp("roll"));
    }
    // Reads the notes from the parameter and not from the roll, so it shows what was really
    // written to the model.
    std::vector<Note> Written() { return NotesOf(Floats(model.Get(kState).bytes), kSteps); }
    // The centre of a cell in pixels: row 1, column 2 is (50, 30). The centre is far enough from
    // both borders that a press there takes the body of a note and not an edge.
    static juce::Point<float> Cell(int row, int column) { return {column * 20.0f + 10.0f, row * 20.0f + 10.0f}; }
    void Click(RezirRoll& roll, int row, int column, int button = kLeft) { Gesture(roll, {Cell(row, column)}, button); }
};

// Each case breaks one rule, and the test checks both that no roll comes back and which message
// was given. The two builds at the end show that the same modes work once their conditions are
// met.
TEST_F(RollFixture, MissingOrMissizedParametersAndExclusiveModesFailTheBuild)
{
    struct Case
    {
        std::string attributes;
        std::string params;
        std::string message;
    };
    const std::string positions = Bind("Run", "IsRunning") + Bind("Pos", "PositionPointerCurrentStep") +
                                  Bind("InStep", "PositionPointerInStep");
    // The same roles as kMandatory, but with the positions per row, so that the polyrhythm cases
    // get past the position check and fail at the track length.
    const std::string rowPositions = Bind("Run", "IsRunning") + Bind("RowPos", "PositionPointerCurrentStep") +
                                     Bind("RowInStep", "PositionPointerInStep") + Bind("State", "SequencerState");
    // In the case with kMandatory, Poly and a correct Track, it is the single-value position that
    // fails, since polyrhythm wants 16 bytes there. Free drawing fails both with no column limit
    // given and with a limit of two, so only a limit of one allows it.
    const Case cases[] = {
        {"", positions,
         "Rezir Roll : unable to find mandatory parameter(s) : IsRunning, PositionPointerCurrentStep, "
         "PositionPointerInStep, SequencerState"},
        {"", Bind("Pos", "PositionPointerCurrentStep") + Bind("InStep", "PositionPointerInStep") +
                 Bind("State", "SequencerState"),
         "Rezir Roll : unable to find mandatory parameter(s) : IsRunning, PositionPointerCurrentStep, "
         "PositionPointerInStep, SequencerState"},
        {"", positions + Bind("BadState", "SequencerState"), "Rezir Roll : Parameter SequencerState expected size is 128"},
        {"", kMandatory + Bind("SmallP1", "SequencerParam1State"),
         "Rezir Roll : Parameter SequencerParam1State expected size is 128"},
        {"", kMandatory + Bind("SmallP1", "SequencerParam2State"),
         "Rezir Roll : Parameter SequencerParam2State expected size is 128"},
        {"", rowPositions + Bind("Poly", "SequencerPolyrhythm"), "Rezir Roll Polyrhythm : Parameter TrackLength mandatory"},
        {"", rowPositions + Bind("Poly", "SequencerPolyrhythm") + Bind("ShortTrack", "TrackLength"),
         "Rezir Roll : Parameter TrackLength expected size is 16"},
        {"", kMandatory + Bind("Poly", "SequencerPolyrhythm") + Bind("Track", "TrackLength"),
         "Rezir Roll : Parameter PositionPointerCurrentStep expected size is 16"},
        {"", kMandatory + Bind("P1", "Velocity"), "roll : unsupported parameter Velocity"},
        {"free-draw=\"1\" multi-select=\"1\" max-steps-per-column=\"1\"", kMandatory,
         "roll : can't have both free-draw mode and multiselect"},
        {"free-draw=\"1\"", kMandatory, "roll : can't be both polyphonic and free-draw mode"},
        {"free-draw=\"1\" max-steps-per-column=\"2\"", kMandatory, "roll : can't be both polyphonic and free-draw mode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(Make(c.attributes, c.params), nullptr);
        // Compared as a part of the text, since the builder's message may hold more around it.
        EXPECT_THAT(Message(), testing::HasSubstr(c.message));
    }
    // Polyrhythm with per-row positions and track lengths builds.
    EXPECT_NE(Make("", rowPositions + Bind("Poly", "SequencerPolyrhythm") + Bind("Track", "TrackLength")), nullptr)
        << Message();
    EXPECT_NE(Make("free-draw=\"1\" max-steps-per-column=\"1\""), nullptr) << Message();
}

// Clicks are given as cells and run in order on one roll, and the notes left at the end are
// compared.
TEST_F(RollFixture, ClicksAddRemoveAndRespectTailsAndTheColumnLimit)
{
    struct Tap
    {
        int row;
        int column;
        int button;
    };
    struct Case
    {
        const char* what;
        std::string attributes;
        std::vector<Tap> clicks;
        std::vector<Note> notes;
    };
    // With a new length of 3, a note at column 2 covers columns 2, 3 and 4: a click at 4 hits its
    // tail and adds nothing, while 5 is free. A right click on the tail removes the whole note,
    // not just the part under the pointer.
    const Case cases[] = {
        {"a click adds a note", "", {{1, 2, kLeft}}, {{1, 2, 1.0f}}},
        {"a click on a note changes nothing", "", {{1, 2, kLeft}, {1, 2, kLeft}}, {{1, 2, 1.0f}}},
        {"a click on a tail adds nothing", "new-step-length=\"3\"", {{1, 2, kLeft}, {1, 4, kLeft}}, {{1, 2, 3.0f}}},
        {"past the tail adds", "new-step-length=\"3\"", {{1, 2, kLeft}, {1, 5, kLeft}}, {{1, 2, 3.0f}, {1, 5, 3.0f}}},
        {"a right click on a tail removes the note", "new-step-length=\"2\"", {{1, 2, kLeft}, {1, 3, kRight}}, {}},
        {"one note per column", "max-steps-per-column=\"1\"", {{0, 2, kLeft}, {2, 2, kLeft}, {2, 3, kLeft}},
         {{0, 2, 1.0f}, {2, 3, 1.0f}}},
        {"two per column", "max-steps-per-column=\"2\"", {{0, 2, kLeft}, {2, 2, kLeft}, {3, 2, kLeft}},
         {{0, 2, 1.0f}, {2, 2, 1.0f}}},
        {"without step editing nothing changes", "enable-step-edit=\"0\"", {{1, 2, kLeft}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The model's bytes carry over from one case to the next, so the grid is emptied before
        // each build.
        model.SetBytes(kState, std::string(kGridBytes, '\0'));
        RezirRoll* roll = Make(c.attributes);
        ASSERT_NE(roll, nullptr) << Message();
        for (const Tap& k : c.clicks)
            Click(*roll, k.row, k.column, k.button);
        // The roll's own grid and the parameter are checked separately, so an edit that was shown
        // but not written would fail here.
        EXPECT_EQ(NotesOf(roll->GetStateGrid(), kSteps), c.notes);
        EXPECT_EQ(Written(), c.notes);
    }
}

// The new note at column 6 is three steps long, but the row has just two cells left. In the flat
// grid the third cell would be index 8, the first of row 1, so clearing the covered cells has to
// stop at the row end. The length itself stays 3.
TEST_F(RollFixture, ANoteNearTheEndClearsOnlyUpToTheRowEnd)
{
    RezirRoll* roll = Make("new-step-length=\"3\"");
    ASSERT_NE(roll, nullptr) << Message();
    std::vector<float> grid(kRows * kSteps, 0.0f);
    grid[0 * kSteps + 7] = 1.0f;  // a note on the last step, covered by the new one
    grid[1 * kSteps + 0] = 1.0f;  // the next row's first note stays
    model.SetBytes(kState, Bytes(grid));
    Click(*roll, 0, 6);
    EXPECT_EQ(Written(), (std::vector<Note>{{0, 6, 3.0f}, {1, 0, 1.0f}}));
}

// Draws across four columns, one of which already holds a note in another row. The old note must
// go, and its velocity must pass to the note drawn in its place.
TEST_F(RollFixture, FreeDrawLeavesOneNotePerColumnAndKeepsTheReplacedVelocity)
{
    RezirRoll* roll = Make("free-draw=\"1\" max-steps-per-column=\"1\" param2-default-val=\"0.25\"",
                           kMandatory + Bind("P1", "SequencerParam1State") + Bind("P2", "SequencerParam2State"));
    ASSERT_NE(roll, nullptr) << Message();
    std::vector<float> grid(kRows * kSteps, 0.0f), p2(kRows * kSteps, 0.0f);
    // The note to be replaced: row 2, column 1, with a velocity of 0.9 that differs from the
    // default of 0.25, so that the two can be told apart afterwards.
    grid[2 * kSteps + 1] = 1.0f;
    p2[2 * kSteps + 1] = 0.9f;
    model.SetBytes(kState, Bytes(grid));
    model.SetBytes(kP2, Bytes(p2));

    // The second point is 3 pixels further inside the first cell, so a drag that doesn't leave the
    // cell is covered too. After that the path enters a new column at each point.
    const std::vector<juce::Point<float>> path = {Cell(0, 0), Cell(0, 0) + juce::Point<float>(3, 0), Cell(0, 1),
                                                  Cell(1, 2), Cell(3, 3)};
    roll->mouseMove(Event(*roll, path[0].x, path[0].y));
    roll->mouseDown(Event(*roll, path[0].x, path[0].y, kLeft));
    // Taken after the press, so its own writes don't count: every single drag has to write the
    // grid again.
    int writes = model.Get(kState).writes;
    for (std::size_t i = 1; i < path.size(); ++i) {
        roll->mouseDrag(Event(*roll, path[i].x, path[i].y, kLeft));
        EXPECT_GT(model.Get(kState).writes, writes) << "the grid is written at every drawn cell";
        writes = model.Get(kState).writes;
        EXPECT_EQ(roll->GetEditMode(), RezirRoll::kFreeDraw);
    }
    roll->mouseUp(Event(*roll, path.back().x, path.back().y, kLeft));
    EXPECT_EQ(Written(), (std::vector<Note>{{0, 0, 1.0f}, {0, 1, 1.0f}, {1, 2, 1.0f}, {3, 3, 1.0f}}));
    const std::vector<float> velocities = Floats(model.Get(kP2).bytes);
    // Column 1 was drawn in row 0, so the 0.9 has moved there from row 2. The two checks that
    // follow are columns without an earlier note, and these get the default.
    EXPECT_FLOAT_EQ(velocities[0 * kSteps + 1], 0.9f) << "the replaced note's velocity stays";
    EXPECT_FLOAT_EQ(velocities[0 * kSteps + 0], 0.25f);
    EXPECT_FLOAT_EQ(velocities[3 * kSteps + 3], 0.25f);
    // Free drawing puts each note's row in its param1.
    EXPECT_FLOAT_EQ(Floats(model.Get(kP1).bytes)[3 * kSteps + 3], 3.0f / 127.0f);
}

// Drags track-length markers first with polyrhythm on and then with it off. A step is 20 pixels
// wide, so a marker at x stands for x / 20 steps.
TEST_F(RollFixture, PolyrhythmMovesOneRowsLengthAndTurningItOffTakesTheLongest)
{
    const std::string params = Bind("Run", "IsRunning") + Bind("RowPos", "PositionPointerCurrentStep") +
                               Bind("RowInStep", "PositionPointerInStep") + Bind("State", "SequencerState") +
                               Bind("Poly", "SequencerPolyrhythm") + Bind("Track", "TrackLength");
    RezirRoll* roll = Make("", params);
    ASSERT_NE(roll, nullptr) << Message();
    // Lengths are set before polyrhythm is turned on, so each row starts with its marker at the
    // right end of the roll.
    model.SetBytes(kTrack, Bytes({8, 8, 8, 8}));
    model.Set(kPoly, 1.0f);
    ASSERT_TRUE(roll->IsPolyrhythm());
    // The marker of row 1 sits at x = 160; dragged to x = 100 (+ half a step):
    // five steps.
    Gesture(*roll, {{157.0f, 30.0f}, {120.0f, 30.0f}, {100.0f, 30.0f}});
    EXPECT_EQ(Floats(model.Get(kTrack).bytes), (std::vector<float>{8, 5, 8, 8}));
    // Row 2 goes to x = 60, three steps. The 5 of row 1 must survive, since just the dragged row
    // may change.
    Gesture(*roll, {{157.0f, 50.0f}, {60.0f, 50.0f}});
    EXPECT_EQ(Floats(model.Get(kTrack).bytes), (std::vector<float>{8, 5, 3, 8}));
    EXPECT_THAT(Written(), testing::IsEmpty()) << "moving a track length adds no note";

    // The rows now hold 8, 5, 3 and 8. Without polyrhythm there is one length for all, and the
    // longest, 8, is written to every row.
    model.Set(kPoly, 0.0f);
    EXPECT_EQ(Floats(model.Get(kTrack).bytes), (std::vector<float>{8, 8, 8, 8}));
    // Without polyrhythm a drag moves every row.
    Gesture(*roll, {{157.0f, 10.0f}, {80.0f, 10.0f}});
    // The press was in row 0, yet all four rows follow: 80 / 20 = 4 steps.
    EXPECT_EQ(Floats(model.Get(kTrack).bytes), (std::vector<float>{4, 4, 4, 4}));
}

// Where the press lands decides what the drag does: x = 50 is in the note's body, 42 is 2 pixels
// inside its left edge and 78 is 2 pixels inside its right edge.
TEST_F(RollFixture, DragsMoveResizeAndCopyNotes)
{
    struct Case
    {
        const char* what;
        std::vector<juce::Point<float>> path;
        int extra;
        std::vector<Note> notes;
    };
    // A note of two steps at row 1, columns 2 and 3 (x 40 to 80).
    const Case cases[] = {
        {"moved by its body", {{50, 30}, {70, 50}, {110, 50}}, 0, {{2, 5, 2.0f}}},
        {"copied with Alt", {{50, 30}, {110, 70}}, juce::ModifierKeys::altModifier, {{1, 2, 2.0f}, {3, 5, 2.0f}}},
        {"stopped at the last step", {{50, 30}, {159, 30}}, 0, {{1, 6, 2.0f}}},
        {"right edge to column 6", {{78, 30}, {130, 30}}, 0, {{1, 2, 5.0f}}},
        {"right edge not below one step", {{78, 30}, {10, 30}}, 0, {{1, 2, 1.0f}}},
        {"left edge to column 0", {{42, 30}, {5, 30}}, 0, {{1, 0, 4.0f}}},
        {"left edge not past the end", {{42, 30}, {150, 30}}, 0, {{1, 3, 1.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RezirRoll* roll = Make("");
        ASSERT_NE(roll, nullptr) << Message();
        std::vector<float> grid(kRows * kSteps, 0.0f);
        grid[1 * kSteps + 2] = 2.0f;
        model.SetBytes(kState, Bytes(grid));
        Gesture(*roll, c.path, kLeft, c.extra);
        EXPECT_EQ(Written(), c.notes);
    }
}

// Runs the selection through its whole life on one roll: lasso, moving, deleting, select all, and
// clearing by a click.
TEST_F(RollFixture, ALassoSelectsNotesThatMoveAndDeleteTogether)
{
    RezirRoll* roll = Make("multi-select=\"1\" enable-del-key=\"1\" enable-select-all=\"1\"");
    ASSERT_NE(roll, nullptr) << Message();
    // Without keyboard focus the component would not be sent the key presses that delete and
    // select all depend on.
    EXPECT_TRUE(roll->getWantsKeyboardFocus());
    std::vector<float> grid(kRows * kSteps, 0.0f);
    grid[0 * kSteps + 1] = 1.0f;
    grid[1 * kSteps + 3] = 1.0f;
    // Outside the lasso, which covers rows 0 and 1 up to column 4. It must neither move nor be
    // deleted with the others.
    grid[3 * kSteps + 6] = 1.0f;
    model.SetBytes(kState, Bytes(grid));
    using Cells = std::vector<std::pair<int, int>>;
    // From an empty cell over two notes.
    Gesture(*roll, {Cell(0, 0), Cell(1, 2), Cell(1, 4)});
    EXPECT_EQ(roll->GetSelection(), (Cells{{0, 1}, {1, 3}}));
    EXPECT_EQ(Written(), (std::vector<Note>{{0, 1, 1.0f}, {1, 3, 1.0f}, {3, 6, 1.0f}})) << "a lasso adds nothing";
    // Dragging one selected note moves both.
    Gesture(*roll, {Cell(0, 1), Cell(0, 2), Cell(0, 3)});
    // The drag is two columns wide, so both notes shift by two, although just the upper one was
    // touched. The selection has to move along, or the delete key would look at the old cells.
    EXPECT_EQ(Written(), (std::vector<Note>{{0, 3, 1.0f}, {1, 5, 1.0f}, {3, 6, 1.0f}}));
    EXPECT_EQ(roll->GetSelection(), (Cells{{0, 3}, {1, 5}}));
    // The delete key removes the selection.
    EXPECT_TRUE(roll->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    EXPECT_EQ(Written(), (std::vector<Note>{{3, 6, 1.0f}}));
    EXPECT_TRUE(roll->GetSelection().empty());
    // Ctrl+A selects every note; a press outside the selection only clears it.
    grid.assign(kRows * kSteps, 0.0f);
    grid[0 * kSteps + 0] = 2.0f;
    grid[2 * kSteps + 5] = 1.0f;
    model.SetBytes(kState, Bytes(grid));
    // The command modifier is Ctrl on Windows and Linux and the Command key on macOS, so the test
    // works on each of them.
    EXPECT_TRUE(roll->keyPressed(juce::KeyPress('a', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ(roll->GetSelection(), (Cells{{0, 0}, {2, 5}}));
    // An empty cell, where a click would add a note if nothing were selected. Here the press is
    // used up by clearing the selection.
    Click(*roll, 3, 3);
    EXPECT_TRUE(roll->GetSelection().empty());
    EXPECT_EQ(Written(), (std::vector<Note>{{0, 0, 2.0f}, {2, 5, 1.0f}})) << "that press adds no note";
}

// One note is resized three times, each drag starting from the result of the one before, so the
// order of the gestures matters.
TEST_F(RollFixture, InHalfStepsALeftEdgeDragKeepsHalfAStep)
{
    RezirRoll* roll = Make("length-in-half-steps=\"1\"");
    ASSERT_NE(roll, nullptr) << Message();
    std::vector<float> grid(kRows * kSteps, 0.0f);
    // Starts at column 2 and is 1.5 steps long, so it covers x = 40 to 70 and ends in the middle
    // of step 3.
    grid[1 * kSteps + 2] = 1.5f;
    model.SetBytes(kState, Bytes(grid));
    // The end stays at x = 70. The left edge stops half a step before it, at x = 60, which is the
    // start of column 3.
    Gesture(*roll, {{42, 30}, {150, 30}});
    EXPECT_EQ(Written(), (std::vector<Note>{{1, 3, 0.5f}}));
    // Its right edge dragged into the second half of step 4: it ends with
    // step 4, two steps long.
    Gesture(*roll, {{68, 30}, {92, 30}});
    EXPECT_EQ(Written(), (std::vector<Note>{{1, 3, 2.0f}}));
    // Back into the first half of step 3: half a step.
    Gesture(*roll, {{98, 30}, {62, 30}});
    EXPECT_EQ(Written(), (std::vector<Note>{{1, 3, 0.5f}}));
}

// Checks single pixels, each chosen so that just one painted element can lie there, and saves both
// pictures for a look by eye.
TEST_F(RollFixture, PaintsNotesTrackLengthsAndThePlaybackLine)
{
    RezirRoll* roll = Make("steps-color=\"ff2080ff\" playback-line-color=\"ffff0000\"",
                           kMandatory + Bind("Track", "TrackLength") + Bind("OnOff", "OnOff"));
    ASSERT_NE(roll, nullptr) << Message();
    std::vector<float> grid(kRows * kSteps, 0.0f);
    grid[0 * kSteps + 1] = 2.0f;
    grid[2 * kSteps + 4] = 1.0f;
    model.SetBytes(kState, Bytes(grid));
    // Six of eight steps: the marker is at 6 * 20 = 120 and everything to the right of it is shown
    // as unused.
    model.SetBytes(kTrack, Bytes({6, 6, 6, 6}));
    model.Set(kRun, 1.0f);
    model.Set(kPos, 3.0f / 7.0f);  // step 3 of 0..7
    // The first note covers x = 20 to 60 in row 0, the second x = 80 to 100 in row 2. The playback
    // line at x = 60 is read in row 3, where there is no note. White and grey are not among the
    // attributes above, so these are the roll's default colours.
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*roll, "widgets/rezirroll.png");
    EXPECT_EQ(image.getPixelAt(30, 10), juce::Colour(0xff2080ffu)) << "the note";
    EXPECT_EQ(image.getPixelAt(90, 50), juce::Colour(0xff2080ffu)) << "the second note";
    EXPECT_EQ(image.getPixelAt(60, 70), juce::Colour(0xffff0000u)) << "the playback line at step 3";
    EXPECT_EQ(image.getPixelAt(120, 30), juce::Colour(0xffffffffu)) << "the track-length marker";
    EXPECT_EQ(image.getPixelAt(140, 30), juce::Colour(0xff404040u)) << "steps beyond the track length";
    model.Set(kOnOff, 0.0f);
    EXPECT_FALSE(roll->IsOn());
    const juce::Image off = Korvane::TestSupport::PaintAndSave(*roll, "widgets/rezirroll_off.png");
    // The same pixel showed the note's colour before, so the cover must be painted over the notes.
    EXPECT_EQ(off.getPixelAt(30, 10), juce::Colour(0xff404040u)) << "a roll that is off is covered";
}

// Follows the edited cell in both directions: the signals that report it, then the slots that
// change its length and param1.
TEST_F(RollFixture, EditedStepSignalsReportTheCellAndTheValueSlotsEditIt)
{
    RezirRoll* roll = Make("edit=\"1\"", kMandatory + Bind("P1", "SequencerParam1State"));
    ASSERT_NE(roll, nullptr) << Message();
    std::vector<std::string> journal;
    Watch<void(const std::string&), std::string>(*roll, "CurrentEditedStepInfo", journal);
    Watch<void(int), int>(*roll, "CurrentEditedNoteOn", journal);
    Watch<void(double), double>(*roll, "CurrentEditedLength", journal);
    Watch<void(double), double>(*roll, "CurrentEditedParam1", journal);
    roll->NotifyEditedStep();
    // Cell (0,0) is reported even though nothing has been selected. It holds no note, so neither
    // length nor param1 is sent.
    EXPECT_THAT(journal, testing::ElementsAre("CurrentEditedStepInfo(\"[0,0]\")", "CurrentEditedNoteOn(0)"));
    journal.clear();
    Click(*roll, 2, 5);  // adds the note and selects it
    // The length is sent as a share of the row: one step of eight is 0.125. Likewise the 0.375
    // sent to the slot below makes three steps.
    EXPECT_THAT(journal, testing::ElementsAre("CurrentEditedStepInfo(\"[2,5]\")", "CurrentEditedNoteOn(1)",
                                              "CurrentEditedLength(0.125)", "CurrentEditedParam1(0)"));
    EXPECT_EQ(roll->GetSelectedCell(), std::make_pair(2, 5));
    // The slots edit the selected note and write its grid.
    ASSERT_TRUE(ActionTest::Invoke<void(int, float)>(*roll, "CurrentEditedLengthChanged", 0, 0.375f));
    EXPECT_EQ(Written(), (std::vector<Note>{{2, 5, 3.0f}}));
    ASSERT_TRUE(ActionTest::Invoke<void(int, float)>(*roll, "CurrentEditedParam1Changed", 0, 0.5f));
    EXPECT_FLOAT_EQ(Floats(model.Get(kP1).bytes)[2 * kSteps + 5], 0.5f);
    // A row's param1 at once, and nothing without param1.
    ASSERT_TRUE(ActionTest::Invoke<void(double, int)>(*roll, "Param1TrackChanged", 0.25, 1));
    const std::vector<float> p1 = Floats(model.Get(kP1).bytes);
    // All eight cells of row 1 take the value, including those without a note.
    for (int c = 0; c < kSteps; ++c)
        EXPECT_FLOAT_EQ(p1[1 * kSteps + c], 0.25f) << c;
    RezirRoll* bare = Make("");
    ASSERT_NE(bare, nullptr);
    // The same slot on a roll that has no param1 bound must leave the parameter alone. The count
    // is taken after the build, so writes made earlier don't matter.
    const int writes = model.Get(kP1).writes;
    ASSERT_TRUE(ActionTest::Invoke<void(double, int)>(*bare, "Param1TrackChanged", 0.75, 1));
    EXPECT_EQ(model.Get(kP1).writes, writes);
}

// ------------------------------------------------------- the float-parameter roll

TEST(FloatStepLayoutTest, TheProductsSequencerHas1221EntriesInBlocks)
{
    // Three playback entries, three blocks of 64 * 6 = 384 for pitch, length and velocity, 64 step
    // states and two single entries: 3 + 1152 + 64 + 2 = 1221.
    const std::vector<std::string> names = FloatStepLayout(64, 6).Names();
    ASSERT_EQ(names.size(), 1221u);
    // The first and last entries of the blocks fix where each one starts. Index 4 is slot 1 of
    // step 0 and index 9 is slot 0 of step 1, so the slots run fastest.
    const std::pair<std::size_t, const char*> entries[] = {
        {0, "IsRunning"},       {2, "PositionPointerInStep"}, {3, "Pitch_S0_I0"},      {4, "Pitch_S0_I1"},
        {9, "Pitch_S1_I0"},     {386, "Pitch_S63_I5"},        {387, "Length_S0_I0"},   {771, "Velocity_S0_I0"},
        {1154, "Velocity_S63_I5"}, {1155, "StepState_S0"},    {1218, "StepState_S63"}, {1219, "TrackLength"},
        {1220, "OnOff"}};
    for (const auto& [index, name] : entries)
        EXPECT_EQ(names[index], name) << index;
}

TEST(FloatStepLayoutTest, LengthEncodingsAreExactInverses)
{
    // Goes through all 128 length values in both encodings. A whole-step index n means n + 1
    // steps, a half-step index (n + 1) / 2. Halves are exact in a float, so no index can be off by
    // a rounding error.
    for (bool half : {false, true})
        for (int n = 0; n <= 127; ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(FloatStepLayout::LengthToValueIndex(FloatStepLayout::ValueIndexToLength(n, half), half), n);
        }
    EXPECT_FLOAT_EQ(FloatStepLayout::ValueIndexToLength(2, true), 1.5f);
    EXPECT_FLOAT_EQ(FloatStepLayout::ValueIndexToLength(2, false), 3.0f);
    EXPECT_EQ(FloatStepLayout::LengthToValueIndex(1.5f, true), 2);
    EXPECT_EQ(FloatStepLayout::LengthToValueIndex(4.0f, false), 3);
}

// The product's sequencer: 64 steps of six notes, 128 pitches, its parameter
// names bound by title ("Velo_..." as "Velocity_...").
class FloatRollFixture : public ABFixture
{
protected:
    static constexpr int kSteps64 = 64;
    static constexpr int kSlots = 6;
    // The bases are 1000 apart and a block needs 384 ids, so the ranges can't overlap.
    static constexpr int kPitchBase = 1000;
    static constexpr int kLengthBase = 2000;
    static constexpr int kVeloBase = 3000;
    static constexpr int kStepBase = 4000;
    static constexpr int kTrackId = 5000;
    static constexpr int kOnOffId = 5001;

    void SetUp() override
    {
        ABFixture::SetUp();
        model.Add(kRun, "Run");
        model.Add(kPos, "Pos");
        model.Add(kInStep, "InStep");
        for (int i = 0; i < kSteps64; ++i) {
            for (int j = 0; j < kSlots; ++j) {
                const std::string s = std::to_string(i) + "_I" + std::to_string(j);
                // 129 values: the pitches 0 to 127, and 128 for an empty slot. The value 1.0 set
                // on the next line is index 128, so all slots start out empty.
                model.Add(PitchId(i, j), "Pitch_S" + s).items = Items(129);
                model.Get(PitchId(i, j)).value = 1.0f;
                model.Add(LengthId(i, j), "Length_S" + s).items = Items(128);
                model.Add(VeloId(i, j), "Velo_S" + s).items = Items(128);
                // The model's name and the title differ for the velocity, which shows that the
                // roll goes by the title.
                mParams += Bind("Pitch_S" + s, "Pitch_S" + s) + Bind("Length_S" + s, "Length_S" + s) +
                           Bind("Velo_S" + s, "Velocity_S" + s);
            }
            model.Add(kStepBase + i, "StepState_S" + std::to_string(i)).items = Items(2);
            mParams += Bind("StepState_S" + std::to_string(i), "StepState_S" + std::to_string(i));
        }
        // With 64 values the last one, at 1.0, stands for the full length of 64 steps.
        model.Add(kTrackId, "SeqLength").items = Items(64);
        model.Get(kTrackId).value = 1.0f;
        model.Add(kOnOffId, "SeqOn").value = 1.0f;
        // Bound last, though these roles come first in the roll's order and the track length and
        // on/off come at its end. The order in the XML therefore must not matter.
        mParams += Bind("Run", "IsRunning") + Bind("Pos", "PositionPointerCurrentStep") +
                   Bind("InStep", "PositionPointerInStep") + Bind("SeqLength", "TrackLength") + Bind("SeqOn", "OnOff");
    }
    static std::vector<std::string> Items(int n)
    {
        std::vector<std::string> items;
        for (int i = 0; i < n; ++i)
            items.push_back(std::to_string(i));
        return items;
    }
    // Same order as in the layout, with the slots of a step side by side: PitchId(63, 5) is 1000 +
    // 378 + 5 = 1383.
    static int PitchId(int step, int slot) { return kPitchBase + step * kSlots + slot; }
    static int LengthId(int step, int slot) { return kLengthBase + step * kSlots + slot; }
    static int VeloId(int step, int slot) { return kVeloBase + step * kSlots + slot; }
    RezirRollWithFloatParams* Make(const std::string& attributes)
    {
        NewABBuilder();
        // 10 x 4 pixels a cell.
        const std::string xml = "<pianoroll title=\"roll\" param-type=\"float\" x=\"0\" y=\"0\" w=\"640\" h=\"512\" " +
                                attributes + ">" + mParams + "</pianoroll>";
        if (!BuildWith(xml, ""))
            return nullptr;
        return dynamic_cast<RezirRollWithFloatParams*>(Comp("roll"));
    }
    // One note of the engine: slot `slot` of `step` at `pitch`, length value
    // index `length`, velocity; the step on.
    void Engine(int step, int slot, int pitch, int length, float velocity = 0.5f)
    {
        // Pitch has 129 values and length 128, so the highest index, and with it the divisor, is
        // 128 for one and 127 for the other.
        model.Set(PitchId(step, slot), static_cast<float>(pitch) / 128.0f);
        model.Set(LengthId(step, slot), static_cast<float>(length) / 127.0f);
        model.Set(VeloId(step, slot), velocity);
        model.Set(kStepBase + step, 1.0f);
    }
    // Pitch 127 is the top row, so the row is 127 minus the pitch: pitch 60 on step 5 is at (55,
    // 270).
    static juce::Point<float> Cell(int pitch, int step) { return {step * 10.0f + 5.0f, (127 - pitch) * 4.0f + 2.0f}; }
    // Turns the parameter's value back into its index; rounding takes up the small error of the
    // division in Engine.
    int LengthIndex(int step, int slot) { return static_cast<int>(std::lround(model.Get(LengthId(step, slot)).value * 127.0f)); }
    int PitchOf(int step, int slot) { return static_cast<int>(std::lround(model.Get(PitchId(step, slot)).value * 128.0f)); }

    std::string mParams;
};

// Checks the binding at the ends of the blocks, then that notes set from outside show up in the
// roll at once.
TEST_F(FloatRollFixture, BindsTheProductsParametersByTitleAndShowsTheirNotes)
{
    RezirRollWithFloatParams* roll = Make("");
    ASSERT_NE(roll, nullptr) << Message();
    EXPECT_EQ(roll->GetOrderedIds().size(), 1221u);
    EXPECT_EQ(roll->GetOrderedId(386), PitchId(63, 5));
    EXPECT_EQ(roll->GetOrderedId(1154), VeloId(63, 5));
    EXPECT_EQ(roll->GetOrderedId(1220), kOnOffId);
    Engine(5, 0, 60, 3, 0.75f);
    Engine(5, 1, 64, 0);
    // Length index 3 is four steps. State is asked by row, hence 127 minus the pitch.
    EXPECT_FLOAT_EQ(roll->State(127 - 60, 5), 4.0f);
    EXPECT_FLOAT_EQ(roll->State(127 - 64, 5), 1.0f);
    EXPECT_FLOAT_EQ(roll->Param2(127 - 60, 5), 0.75f);
    // An empty slot (pitch value 128) shows nothing; a step turned off
    // shows nothing.
    EXPECT_EQ(NotesOf(roll->GetStateGrid(), kSteps64).size(), 2u);
    model.Set(kStepBase + 5, 0.0f);
    EXPECT_TRUE(NotesOf(roll->GetStateGrid(), kSteps64).empty());
}

// A pitch value between two steps shows the note of its value index (the
// values count times the value, cut), as every discrete widget reads it.
TEST_F(FloatRollFixture, APitchBetweenStepsShowsTheNoteOfItsValueIndex)
{
    RezirRollWithFloatParams* roll = Make("");
    ASSERT_NE(roll, nullptr) << Message();
    Engine(5, 0, 60, 3);
    // 129 * 120.45 / 128 is about 121.4, cut to 121. Scaling by 128 would give 120 instead, which
    // the second check rules out.
    model.Set(PitchId(5, 0), 120.45f / 128.0f);  // 129 values: index 121
    EXPECT_FLOAT_EQ(roll->State(127 - 121, 5), 4.0f);
    EXPECT_FLOAT_EQ(roll->State(127 - 120, 5), 0.0f);
}

// An edit anywhere makes the roll write all its steps, so reading a length and writing it back
// must give the same index, or notes would change without being touched.
TEST_F(FloatRollFixture, WholeStepLengthsSurviveAWriteUnchanged)
{
    RezirRollWithFloatParams* roll = Make("");
    ASSERT_NE(roll, nullptr) << Message();
    const int lengths[] = {0, 1, 3, 7, 20};
    for (int i = 0; i < 5; ++i)
        Engine(10 + i, 0, 60, lengths[i]);
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(roll->State(127 - 60, 10 + i), static_cast<float>(lengths[i] + 1));
    // Any edit writes every step back: a note added on step 40.
    Gesture(*roll, {Cell(72, 40)});
    ASSERT_EQ(model.Get(kStepBase + 40).value, 1.0f);
    EXPECT_EQ(PitchOf(40, 0), 72);
    EXPECT_EQ(LengthIndex(40, 0), 0) << "a one-step note";
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(lengths[i]);
        EXPECT_EQ(LengthIndex(10 + i, 0), lengths[i]);
        // Setting up the note counted as one write. A second one would mean that an unchanged
        // length was sent to the parameter again.
        EXPECT_EQ(model.Get(LengthId(10 + i, 0)).writes, 1) << "only the engine's own write";
    }
    // Stretching the note of step 40 by its right edge to step 42.
    Gesture(*roll, {Cell(72, 40) + juce::Point<float>(4, 0), Cell(72, 42)});
    EXPECT_EQ(LengthIndex(40, 0), 2);
    EXPECT_FLOAT_EQ(roll->State(127 - 72, 40), 3.0f);
}

// The counterpart of the whole-step test: the same index 2 now means 1.5 steps.
TEST_F(FloatRollFixture, HalfStepLengthsAreWrittenAndReadInHalves)
{
    RezirRollWithFloatParams* roll = Make("length-in-half-steps=\"1\"");
    ASSERT_NE(roll, nullptr) << Message();
    Engine(5, 0, 60, 2);
    EXPECT_FLOAT_EQ(roll->State(127 - 60, 5), 1.5f);
    Gesture(*roll, {Cell(72, 40)});
    EXPECT_EQ(LengthIndex(40, 0), 1) << "one step is two halves, less one";
    // The earlier note must keep its index when the new one is written; read as halves and written
    // as whole steps, it would change.
    EXPECT_EQ(LengthIndex(5, 0), 2);
    EXPECT_NEAR(model.Get(LengthId(5, 0)).value, 2.0f / 127.0f, 1e-6f);
}

// The roll, and not the order of entry, decides which slot a note gets: slots are filled from the
// lowest pitch upwards and the rest are set back to 128.
TEST_F(FloatRollFixture, NotesOfAStepFillSlotsFromTheLowestPitchAndEmptySlotsAreReset)
{
    RezirRollWithFloatParams* roll = Make("");
    ASSERT_NE(roll, nullptr) << Message();
    Engine(3, 0, 70, 0);
    // Three notes in step 3: the new lowest takes slot 0.
    Gesture(*roll, {Cell(50, 3)});
    Gesture(*roll, {Cell(90, 3)});
    // Pitch 70 was put in slot 0 by Engine and has to move up to slot 1 when 50 is added below it.
    EXPECT_EQ(PitchOf(3, 0), 50);
    EXPECT_EQ(PitchOf(3, 1), 70);
    EXPECT_EQ(PitchOf(3, 2), 90);
    EXPECT_EQ(PitchOf(3, 3), 128) << "an empty slot";
    // A right click removes the middle note; the slots close up.
    Gesture(*roll, {Cell(70, 3)}, kRight);
    // With 70 gone, 90 moves from slot 2 to slot 1, and slot 2 must be reset to empty, or 90 would
    // stand there twice.
    EXPECT_EQ(PitchOf(3, 0), 50);
    EXPECT_EQ(PitchOf(3, 1), 90);
    EXPECT_EQ(PitchOf(3, 2), 128);
    // Six notes at most in a step.
    for (int p : {10, 20, 30, 40, 60})
        Gesture(*roll, {Cell(p, 3)});
    // Pitches 50 and 90 are left from before, so 10, 20, 30 and 40 make six and 60 comes one too
    // many.
    EXPECT_EQ(NotesOf(roll->GetStateGrid(), kSteps64).size(), 6u);
    EXPECT_FLOAT_EQ(roll->State(127 - 60, 3), 0.0f) << "the seventh note is refused";
}

// The notes are entered from low to high, so the slot number and the rank from the lowest pitch
// are the same here.
TEST_F(FloatRollFixture, ClickingANoteReportsItsStepAndRankFromTheLowestPitch)
{
    RezirRollWithFloatParams* roll = Make("");
    ASSERT_NE(roll, nullptr) << Message();
    Engine(7, 0, 40, 0);
    Engine(7, 1, 52, 0);
    Engine(7, 2, 64, 0);
    std::vector<std::string> journal;
    Watch<void(int, int), int, int>(*roll, "CurentNoteChanged", journal);
    Gesture(*roll, {Cell(52, 7)});
    ASSERT_FALSE(journal.empty());
    // Just the last emission is compared, so the roll is free to send others before it.
    EXPECT_EQ(journal.back(), "CurentNoteChanged(7,1)");
    // The slot shows a slot's note as edited; (-1, -1) clears.
    ASSERT_TRUE(ActionTest::Invoke<void(int, int)>(*roll, "SetEditedNote", 7, 2));
    // The cell is row and column, the signal step and slot: slot 2 of step 7 holds pitch 64, which
    // is row 63.
    EXPECT_EQ(roll->GetEditedCell(), std::make_pair(127 - 64, 7));
    EXPECT_EQ(roll->GetLastReportedNote(), std::make_pair(7, 2));
    ASSERT_TRUE(ActionTest::Invoke<void(int, int)>(*roll, "SetEditedNote", -1, -1));
    EXPECT_EQ(roll->GetEditedCell(), std::make_pair(-1, -1));
}

// Takes a single pitch out of the 1221 parameters and expects the build to fail.
TEST_F(FloatRollFixture, AMissingNoteParameterFailsTheBuild)
{
    // Must match the text made by Bind letter for letter; the ASSERT below catches it if the two
    // ever differ.
    const std::string missing = "<multiple_params param=\"Pitch_S0_I2\" title=\"Pitch_S0_I2\"/>";
    const std::size_t at = mParams.find(missing);
    ASSERT_NE(at, std::string::npos);
    mParams.erase(at, missing.size());
    // Created before the build, so that the messages written during it are captured.
    WidgetTest::LogCapture log;
    EXPECT_EQ(Make(""), nullptr);
    EXPECT_THAT(Message(), testing::HasSubstr("Rezir Roll : unable to find mandatory parameter : IsRunning, "
                                              "PositionPointerCurrentStep, PositionPointerInStep, Pitch_S_x_Ix, "
                                              "Length_S_x_Ix, and Velocity_S_x_Ix"));
    // The build's log names the class's own source.
    EXPECT_TRUE(log.Contains("(jucekorvanelib/src/widgets/RezirRollWithFloatParams:"));
}

TEST_F(FloatRollFixture, PaintsTheProductSizedRoll)
{
    RezirRollWithFloatParams* roll = Make("steps-color=\"ff3070d0\" show-param2-as-velocity=\"1\"");
    ASSERT_NE(roll, nullptr) << Message();
    // Sixteen notes, one on every fourth step, with pitches from 48 to 71, lengths of one to four
    // steps and velocities rising from 0.25 to 1.0, so the saved picture shows a range of each.
    for (int i = 0; i < 16; ++i)
        Engine(i * 4, 0, 48 + (i * 5) % 24, i % 4, 0.25f + 0.05f * static_cast<float>(i));
    // Pitch 72 is above all the others, and index 7 makes the note eight steps long.
    Engine(0, 1, 72, 7, 1.0f);
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*roll, "widgets/rezirroll_float.png");
    // Both points are in step 0, one inside the note of pitch 72 and one in the empty row above
    // it, so their colours have to differ.
    EXPECT_NE(image.getPixelAt(5, (127 - 72) * 4 + 2), image.getPixelAt(5, (127 - 73) * 4 + 2));
}

}  // namespace StepsTest
