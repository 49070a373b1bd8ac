// The free rezir roll built by the real builder on a parameter store: its
// creation checks, the note block read and written whole (also a block that
// claims more notes than it has room for and a scale index past the table),
// scale snapping in the four modes, what the listeners hear, and the drawing.
#include "RollTestSupport.h"

#include <cmath>

namespace RollTest {
namespace {

using FreeRoll = RollFixture;

TEST_F(FreeRoll, CreationRefusesBadRowsMinimumNotesAndDataSizes)
{
    struct Case
    {
        const char* attributes;
        const char* message;  // empty: builds
    };
    const Case cases[] = {
        {"rows-count=\"0\"", "Number of rows should be between 1 and 128 to be a valid rezir roll"},
        {"rows-count=\"129\"", "Number of rows should be between 1 and 128 to be a valid rezir roll"},
        {"rows-count=\"100\" min-midi-note=\"29\"", "Minimum midi note should be smaller than 128 - 100"},
        {"rows-count=\"100\" min-midi-note=\"28\"", ""},
        {"rows-count=\"100\" min-midi-note=\"-1\"", "Minimum midi note should positive or null"},
        {"track-max-length=\"-1\"", "Track length note should positive or null"},
        {"", ""},
    };
    AddRollParams();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        NewRollBuilder();
        const bool built = BuildRolls(RollXml(c.attributes));
        if (*c.message == '\0') {
            ASSERT_TRUE(built) << Error();
            EXPECT_NE(dynamic_cast<Roll*>(Comp("roll")), nullptr);
        } else {
            EXPECT_FALSE(built);
            EXPECT_NE(Error().find(c.message), std::string::npos) << Error();
        }
    }
}

TEST_F(FreeRoll, AttributesComeFromTheNodeElseItsPredefinedStyle)
{
    AddRollParams();
    ASSERT_TRUE(Build("<rootnode><predefined-styles><predefined-style title=\"rollstyle\" rows-count=\"24\""
                      " min-midi-note=\"36\" track-max-length=\"64\" notes-color=\"ff102030\"/>"
                      "</predefined-styles><components x=\"0\" y=\"0\" w=\"1000\" h=\"600\">" +
                      RollXml("predefined-style=\"rollstyle\" track-max-length=\"16\"") + "</components></rootnode>"))
        << Error();
    Roll& roll = TheRoll();
    EXPECT_EQ(roll.GetRows(), 24u);
    EXPECT_EQ(roll.GetMinMidiNote(), 36);
    EXPECT_EQ(roll.GetTrackMaxLength(), 16u);
    EXPECT_EQ(roll.GetColours().notes.getARGB(), 0xff102030u);
    EXPECT_EQ(roll.GetColours().bgDark.getARGB(), 0xff4c4c4cu);
    EXPECT_TRUE(roll.getWantsKeyboardFocus());
}

TEST_F(FreeRoll, ADataParameterOfAnotherSizeIsRefused)
{
    AddRollParams();
    store[kData].dataSize = 12288;
    EXPECT_FALSE(BuildRolls(RollXml("")));
    EXPECT_NE(Error().find("data param must be size of 12292 because you have specified 1024 notes"),
              std::string::npos)
        << Error();
}

TEST_F(FreeRoll, ABlockIsReadWithItsNotesSelectionClearedAndRangeToldTwice)
{
    AddRollParams();
    ASSERT_TRUE(BuildRolls(RollXml("rows-count=\"12\" min-midi-note=\"60\" track-max-length=\"10\"")));
    Roll& roll = TheRoll();
    RecordingListener listener;
    listener.AttachToRoll(&roll);

    WriteNotes({});
    EXPECT_EQ(roll.GetCommittedNotes().count, 0u);
    EXPECT_EQ(listener.notesCalls, 1);
    EXPECT_EQ(listener.ranges, (std::vector<std::pair<float, float>>{{0.0f, 0.0f}, {0.0f, 0.0f}}));

    // Selected (bit 0) and highlighted (bit 1) and hovered (bit 2): only the
    // selection goes.
    WriteNotes({{1.5f, 2.25f, 64, 90, 7}, {3.0f, 0.0f, 61, 10, 1}});
    const Notes& notes = roll.GetCommittedNotes();
    ASSERT_EQ(notes.count, 2u);
    EXPECT_FLOAT_EQ(notes[0].start, 1.5f);
    EXPECT_FLOAT_EQ(notes[0].length, 2.25f);
    EXPECT_EQ(notes[0].pitch, 64);
    EXPECT_EQ(notes[0].unsnappedPitch, 64);
    EXPECT_EQ(notes[0].velocity, 90);
    EXPECT_EQ(notes[0].flags, 6);
    EXPECT_EQ(notes[1].flags, 0);
    EXPECT_EQ(listener.last.count, 2u);
}

// A preset or a host state may carry a count beyond the block's room or a
// scale index beyond the table: at most 1,024 notes are read and the last
// scale is used, and the roll writes a sound block back.
TEST_F(FreeRoll, ACountAboveTheCapacityAndAScaleIndexPastTheTableAreHeldToThem)
{
    AddRollParams(16, 41);
    ASSERT_TRUE(BuildRolls(RollXml("track-max-length=\"2048\"")));
    Roll& roll = TheRoll();
    std::vector<N> notes;
    for (int i = 0; i < 1024; ++i)
        notes.push_back({static_cast<float>(i), 1.0f, 61});
    WriteNotes(notes, 2000);
    EXPECT_EQ(roll.GetCommittedNotes().count, 1024u);

    // Scale 17 (classes 0 1 4 5 7 8 10) holds 61; index 40 reads as 17.
    SetIndex(kScale, 40);
    EXPECT_EQ(roll.GetScale(), 17);
    const Notes stored = StoredNotes();
    ASSERT_EQ(stored.count, 1024u);
    EXPECT_EQ(stored[1023].pitch, 61);
    EXPECT_FLOAT_EQ(stored[1023].start, 1023.0f);
    // A negative count reads as no note.
    WriteNotes({{0.0f, 1.0f, 60}}, -5);
    EXPECT_EQ(roll.GetCommittedNotes().count, 0u);
}

TEST_F(FreeRoll, ScaleModesSnapAnUnsnappedPitchDownNearestOrUp)
{
    struct Case
    {
        int scale;
        int mode;
        int unsnapped;
        int pitch;
    };
    // Scale 1 (C major): 61 lies between 60 and 62, at equal distance.
    // Scale 13 (0 and 7): 64 is nearer 67 than 60.
    const Case cases[] = {
        {1, 0, 61, 60}, {1, 1, 61, 60}, {1, 2, 61, 62}, {1, 3, 61, 62}, {13, 1, 64, 67},
        {13, 0, 64, 60}, {0, 0, 61, 61}, {13, 3, 127, 127}, {13, 0, 1, 0},
    };
    AddRollParams();
    ASSERT_TRUE(BuildRolls(RollXml("")));
    Roll& roll = TheRoll();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " mode " << c.mode << " pitch " << c.unsnapped);
        WriteNotes({{0.0f, 1.0f, c.unsnapped}});
        SetIndex(kScaleMode, c.mode);
        SetIndex(kScale, c.scale);
        ASSERT_EQ(roll.GetCommittedNotes().count, 1u);
        EXPECT_EQ(roll.GetCommittedNotes()[0].pitch, c.pitch);
        EXPECT_EQ(roll.GetCommittedNotes()[0].unsnappedPitch, c.unsnapped);
        // The snapped pitch is what the block holds.
        EXPECT_EQ(StoredNotes()[0].pitch, c.pitch);
        SetIndex(kScale, 0);
    }
}

TEST_F(FreeRoll, EveryCommitWritesTheWholeBlockInOneGesture)
{
    AddRollParams();
    ASSERT_TRUE(BuildRolls(RollXml("")));
    Roll& roll = TheRoll();
    store.writes.clear();
    Notes notes;
    notes.count = 1;
    notes[0].start = 2.0f;
    notes[0].length = 0.5f;
    notes[0].pitch = notes[0].unsnappedPitch = 70;
    notes[0].velocity = 33;
    notes[0].channel = 3;
    roll.CommitNotes(notes);
    const std::string id = std::to_string(kData);
    EXPECT_EQ(store.writes, (std::vector<std::string>{"begin " + id, id + "=[12292]", "end " + id}));
    const std::string& bytes = store[kData].bytes;
    ASSERT_EQ(bytes.size(), 12292u);
    // Count 1, then start 2.0f, length 0.5f, pitch, velocity, channel, flags.
    const unsigned char expected[] = {1, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0x3f, 70, 33, 3, 0};
    for (std::size_t i = 0; i < sizeof expected; ++i)
        EXPECT_EQ(static_cast<unsigned char>(bytes[i]), expected[i]) << i;
}

// The roll of 10 steps and 12 rows on 1000 x 120: a step is 100 pixels, a
// row 10. A note of length 0 shows 0.1 step (10 pixels) wide; the track
// length line stands 2 pixels left of the right edge when the track is full.
TEST_F(FreeRoll, ZeroLengthNotesShowATenthOfAStepAndTheTrackEndStaysInside)
{
    AddRollParams(10);
    ASSERT_TRUE(BuildRolls(RollXml("rows-count=\"12\" min-midi-note=\"60\" track-max-length=\"10\""
                                   " notes-color=\"ff20c020\" bg-dark=\"ff000000\" bg-light=\"ff000000\""
                                   " lines-color=\"ff000000\" col-inactive-color=\"ff0000ff\""
                                   " track-length-color=\"ffff0000\"")));
    Roll& roll = TheRoll();
    SetIndex(kTrackLength, 9);
    ASSERT_EQ(roll.GetTrackLength(), 10);
    WriteNotes({{3.0f, 0.0f, 66, 127}, {6.0f, 2.0f, 61, 127}});
    const juce::Image image = Paint(roll, "freeroll_zero_length");
    const juce::Colour note = roll.GetNoteColour(1.0f);
    // Pitch 66 is row 5 from the top: y 50 to 60.
    EXPECT_EQ(image.getPixelAt(305, 55).getARGB(), note.getARGB());
    EXPECT_NE(image.getPixelAt(315, 55).getARGB(), note.getARGB());
    EXPECT_EQ(image.getPixelAt(750, 105).getARGB(), note.getARGB());
    EXPECT_EQ(image.getPixelAt(998, 30).getARGB(), 0xffff0000u);
    EXPECT_NE(image.getPixelAt(999, 30).getARGB(), 0xff0000ffu);

    // A shorter track greys the steps after it.
    SetIndex(kTrackLength, 3);
    const juce::Image shorter = Paint(roll, "freeroll_track_length");
    EXPECT_EQ(shorter.getPixelAt(400, 30).getARGB(), 0xffff0000u);
    EXPECT_EQ(shorter.getPixelAt(600, 30).getARGB(), 0xff0000ffu);
}

// Between two steps a value reads as the step it has reached: the index is
// the value times the number of values, cut down, and at most the last one.
TEST_F(FreeRoll, TrackLengthScaleAndModeTakeTheDiscreteIndexOfTheirValue)
{
    struct Case
    {
        int id;
        float value;
        int32_t expected;  // track length (index + 1), scale or scale mode
    };
    // 32 track lengths, 18 scales, 4 modes.
    const Case cases[] = {
        {kTrackLength, 0.03f, 1}, {kTrackLength, 0.5f, 17}, {kTrackLength, 1.0f, 32},
        {kScale, 0.04f, 0},       {kScale, 0.5f, 9},        {kScale, 1.0f, 17},
        {kScaleMode, 0.2f, 0},    {kScaleMode, 0.99f, 3},   {kScaleMode, 1.0f, 3},
    };
    AddRollParams(32, 18);
    ASSERT_TRUE(BuildRolls(RollXml("rows-count=\"12\" min-midi-note=\"60\" track-max-length=\"32\"")));
    Roll& roll = TheRoll();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " value " << c.value);
        store[c.id].value = c.value;
        store.NotifyViews(c.id);
        const int32_t got =
            c.id == kTrackLength ? roll.GetTrackLength() : c.id == kScale ? roll.GetScale() : roll.GetScaleMode();
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(FreeRoll, ColumnsSpanFourStepsAndAlternateTheirColours)
{
    struct Case
    {
        int trackMaxLength;
        uint32_t left;   // at x 50
        uint32_t right;  // at x 950
    };
    // Dark red, light blue; no columns at all under four steps (the roll's
    // own background shows).
    const Case cases[] = {{8, 0xff800000u, 0xff000080u}, {6, 0xff800000u, 0xff800000u}, {3, 0u, 0u}};
    AddRollParams(64);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trackMaxLength);
        NewRollBuilder();
        ASSERT_TRUE(BuildRolls(RollXml("rows-count=\"12\" min-midi-note=\"60\" track-max-length=\"" +
                                       std::to_string(c.trackMaxLength) +
                                       "\" bg-dark=\"ff800000\" bg-light=\"ff000080\" col-inactive-color=\"00000000\"")));
        SetIndex(kTrackLength, 63);
        const juce::Image image = Paint(TheRoll(), "freeroll_columns_" + std::to_string(c.trackMaxLength));
        // Row 71 (B, a white key) at y 5.
        EXPECT_EQ(image.getPixelAt(55, 5).getARGB(), c.left);
        EXPECT_EQ(image.getPixelAt(945, 5).getARGB(), c.right);
    }
}

TEST_F(FreeRoll, ThePlayLineShowsWhileRunningAtThePlayPosition)
{
    AddRollParams(10);
    ASSERT_TRUE(BuildRolls(RollXml("rows-count=\"12\" min-midi-note=\"60\" track-max-length=\"10\""
                                   " bg-dark=\"ff000000\" bg-light=\"ff000000\" lines-color=\"ff000000\"")));
    Roll& roll = TheRoll();
    SetIndex(kTrackLength, 9);
    store[kPosition].value = 0.25f;
    store.NotifyViews(kPosition);
    EXPECT_FLOAT_EQ(roll.GetPlayPosition(), 2.5f);
    EXPECT_NE(Paint(roll, "freeroll_stopped").getPixelAt(250, 30).getARGB(), 0xffff4040u);
    SetIndex(kRunning, 1);
    ASSERT_TRUE(roll.IsRunning());
    const juce::Image running = Paint(roll, "freeroll_running");
    EXPECT_EQ(running.getPixelAt(250, 30).getARGB(), 0xffff4040u);
    EXPECT_NE(running.getPixelAt(252, 30).getARGB(), 0xffff4040u);
}

TEST_F(FreeRoll, AFullRollPaintsNotesOverItsColumnsAndScaleRows)
{
    AddRollParams(32);
    ASSERT_TRUE(BuildRolls(RollXml("rows-count=\"24\" min-midi-note=\"48\" track-max-length=\"32\""
                                   " notes-color=\"ff3080e0\"", 960, 360)));
    Roll& roll = TheRoll();
    SetIndex(kTrackLength, 23);
    SetIndex(kScale, 1);
    std::vector<N> notes;
    for (int i = 0; i < 24; ++i)
        notes.push_back({static_cast<float>(i), 0.75f, 48 + (i * 5) % 24, 20 + i * 4, uint8_t(i % 5 == 0 ? 1 : 0)});
    WriteNotes(notes);
    Paint(roll, "freeroll_notes");
}

}  // namespace
}  // namespace RollTest
