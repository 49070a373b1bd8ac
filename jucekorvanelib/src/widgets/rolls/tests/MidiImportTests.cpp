// MIDI files brought into the free rezir roll through its "loadfile" slot,
// written in the test by the toolkit's MIDI file writer: quarter notes as
// steps, the octave fit into the rows, the notes dropped (past the track,
// beyond 1,024, silent note-ons), and the files refused with the editor's
// message popup: missing, not MIDI, timed in SMPTE frames or with no ticks
// per quarter note. A refused file leaves the notes as they were.
#include "RollTestSupport.h"

#include <functional>
#include <string>

#include <juce_audio_basics/juce_audio_basics.h>

#include "jucekorvanelib/dialogs/MessagePopup.h"

namespace RollTest {
namespace {

using Korvane::JuceKorvaneLib::MessagePopup;

// Times are ticks counted from the start of the track, not from the note before. Tests fill it by
// position, so the member order matters: {960, 1440, 64, 90, 5} is on, off, pitch, velocity,
// channel.
struct MidiNote
{
    int on;   // ticks
    int off;  // ticks
    int pitch;
    int velocity = 100;
    int channel = 1;
};

// A test calls BuildImport first, which sets the two pointers, then passes the path from Write to
// Load. Load dereferences roll without a check, so it can't come before a successful build.
class MidiImport : public RollFixture
{
protected:
    void SetUp() override
    {
        RollFixture::SetUp();
        AddRollParams(32);
    }
    bool BuildImport(const std::string& rollAttributes)
    {
        // Starting a new builder lets one test build twice with other attributes, as the capacity
        // test does with tracks of 4 and 2048 steps.
        NewRollBuilder();
        const std::string popup =
            "<message-popup title=\"MessagePopup\" x=\"100\" y=\"150\" w=\"300\" h=\"200\" bg-color=\"ff2a2a30\">"
            "<smartcomponent title=\"MessagePopup Title\" x=\"10\" y=\"5\" w=\"280\" h=\"30\""
            " text-color=\"ffffffff\" text-fontsize=\"16\"/>"
            "<smartcomponent title=\"MessagePopup Message\" x=\"10\" y=\"50\" w=\"280\" h=\"50\""
            " text-color=\"ffe0e0e0\" text-multiline=\"1\"/>"
            "<ibutton title=\"MessagePopup Buttons 1\" x=\"20\" y=\"150\" w=\"80\" h=\"30\" bg-color=\"ff4060a0\""
            " text-color=\"ffffffff\"/></message-popup>";
        if (!BuildRolls(RollXml(rollAttributes) + popup))
            return false;
        roll = &TheRoll();
        popupView = dynamic_cast<MessagePopup*>(Comp("MessagePopup"));
        // The cast gives null for a popup that is absent or of another type, and the build then
        // counts as failed. Tests that assert on BuildImport can use popupView without checking
        // it.
        return popupView != nullptr;
    }
    // A file of one track per list, with `ticks` per quarter note (0 and
    // SMPTE through `format`).
    std::string Write(const std::string& name, const std::vector<std::vector<MidiNote>>& tracks, int ticks = 480,
                      const std::function<void(juce::MidiFile&)>& format = {})
    {
        juce::MidiFile file;
        file.setTicksPerQuarterNote(ticks);
        // Runs after the ticks are set because both settings share one time format field in the
        // MIDI file: an SMPTE format set earlier would be overwritten.
        if (format)
            format(file);
        for (const auto& notes : tracks) {
            juce::MidiMessageSequence track;
            for (const MidiNote& n : notes) {
                // The cast selects the overload taking a raw 0 to 127 velocity rather than the
                // float one. addEvent keeps the sequence sorted by time, so a list may hold
                // overlapping notes in any order.
                track.addEvent(juce::MidiMessage::noteOn(n.channel, n.pitch, static_cast<juce::uint8>(n.velocity)), n.on);
                track.addEvent(juce::MidiMessage::noteOff(n.channel, n.pitch), n.off);
            }
            track.updateMatchedPairs();
            file.addTrack(track);
        }
        const std::string path = folder->Path(name);
        juce::File target(path);
        // A JUCE output stream on an existing file appends to it. Without the delete, a name used
        // again, such as fit.mid in the octave test, would still begin with the earlier content.
        target.deleteFile();
        juce::FileOutputStream out(target);
        // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(out.openedOk());
        EXPECT_TRUE(file.writeTo(out));
        return path;
    }
    // True here means the slot was invoked, not that the import worked: refused files pass this
    // check too. A failure leaves only Load, and the calling test goes on.
    void Load(const std::string& path) { ASSERT_TRUE(roll->Invoke<void(const std::string&)>("loadfile", path)); }
    std::vector<std::pair<float, int>> StartsAndPitches() const
    {
        std::vector<std::pair<float, int>> out;
        const Notes& n = roll->GetCommittedNotes();
        for (std::size_t i = 0; i < n.count; ++i)
            out.emplace_back(n[i].start, n[i].pitch);
        return out;
    }

    // Both point at components of the latest successful build and own nothing.
    Roll* roll = nullptr;
    MessagePopup* popupView = nullptr;
};

TEST_F(MidiImport, QuarterNotesBecomeStepsAndTheChannelAndVelocityAreKept)
{
    ASSERT_TRUE(BuildImport("")) << Error();
    // At 480 ticks per quarter note, 960 / 480 gives start 2 and (1440 - 960) / 480 gives length
    // 1.
    Load(Write("one.mid", {{{960, 1440, 64, 90, 5}}}));
    EXPECT_EQ(roll->GetLastImportError(), "");
    const Notes stored = StoredNotes();
    ASSERT_EQ(stored.count, 1u);
    EXPECT_FLOAT_EQ(stored[0].start, 2.0f);
    EXPECT_FLOAT_EQ(stored[0].length, 1.0f);
    EXPECT_EQ(stored[0].pitch, 64);
    EXPECT_EQ(stored[0].velocity, 90);
    EXPECT_EQ(stored[0].channel, 5);
    EXPECT_FALSE(popupView->isVisible());
}

TEST_F(MidiImport, TempoChangesDoNotMoveTheSteps)
{
    ASSERT_TRUE(BuildImport("")) << Error();
    const std::string path = Write("tempo.mid", {{{0, 960, 60}, {480, 1200, 62}}});
    // A tempo change in a track of its own, read but not counted.
    juce::MidiFile file;
    {
        // The inner scope closes the reader before the file is deleted and rewritten; Windows
        // refuses to delete a file that is still open.
        juce::FileInputStream in{juce::File(path)};
        ASSERT_TRUE(file.readFrom(in));
    }
    juce::MidiMessageSequence tempo;
    // 250000 microseconds per quarter note is twice the default speed. Had times gone through
    // seconds, the first note would shrink: 240 ticks at 0.5 s and 720 at 0.25 s per quarter make
    // 0.625 s, or 1.25 steps at the default tempo instead of 2.
    tempo.addEvent(juce::MidiMessage::tempoMetaEvent(250000), 240);
    file.addTrack(tempo);
    juce::File(path).deleteFile();
    {
        juce::FileOutputStream out{juce::File(path)};
        ASSERT_TRUE(file.writeTo(out));
    }
    Load(path);
    const Notes stored = StoredNotes();
    ASSERT_EQ(stored.count, 2u);
    EXPECT_FLOAT_EQ(stored[0].start, 0.0f);
    EXPECT_FLOAT_EQ(stored[0].length, 2.0f);
    EXPECT_FLOAT_EQ(stored[1].start, 1.0f);
    EXPECT_FLOAT_EQ(stored[1].length, 1.5f);
}

// One shift applies to all notes together. For {72, 90}, one octave down leaves 78 above the top
// row 71, so it takes two, giving {48, 66}. {36 to 80} spans 44 semitones against 24 rows, so no
// shift can fit it.
TEST_F(MidiImport, NotesAreFittedIntoTheRowsByOctavesAndTheRestDropped)
{
    struct Case
    {
        const char* what;
        std::vector<int> pitches;  // one note per step
        std::vector<int> expected;
    };
    // Rows 48 to 71.
    const Case cases[] = {
        {"below: raised one octave", {36, 47}, {48, 59}},
        {"wider than the rows: as they are, outside ones dropped", {36, 50, 72, 80}, {50}},
        {"above: lowered two octaves", {72, 90}, {48, 66}},
        {"inside: as they are", {50, 71}, {50, 71}},
    };
    ASSERT_TRUE(BuildImport("rows-count=\"24\" min-midi-note=\"48\"")) << Error();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<MidiNote> notes;
        // Note i starts on step i and lasts half a step, so the notes keep the order of the pitch
        // list and can be compared one to one.
        for (std::size_t i = 0; i < c.pitches.size(); ++i)
            notes.push_back({static_cast<int>(i) * 480, static_cast<int>(i) * 480 + 240, c.pitches[i]});
        Load(Write("fit.mid", {notes}));
        std::vector<int> pitches;
        for (const auto& [start, pitch] : StartsAndPitches())
            pitches.push_back(pitch);
        EXPECT_EQ(pitches, c.expected);
    }
}

TEST_F(MidiImport, NotesPastTheTrackBeyondTheCapacityOrSilentAreDropped)
{
    ASSERT_TRUE(BuildImport("track-max-length=\"4\"")) << Error();
    // Ends at step 4 (the track's end): dropped although it starts inside.
    Load(Write("end.mid", {{{0, 1920, 60}, {0, 1000, 62}, {480, 960, 64, 0}}}));
    // 62 stays because it ends at 1000 / 480, about step 2.08. A note-on with velocity 0 means
    // note-off in MIDI, so 64 yields no note.
    EXPECT_EQ(StartsAndPitches(), (std::vector<std::pair<float, int>>{{0.0f, 62}}));

    // 1,100 note-ons over two tracks: the first 1,024 in file order.
    ASSERT_TRUE(BuildImport("track-max-length=\"2048\"")) << Error();
    // The last note ends before step 1100, well inside 2048, so only the capacity can drop notes.
    // The count runs on across tracks: index 1023 is the 24th note of the second list, hence pitch
    // 61 at step 1023.
    std::vector<MidiNote> first;
    std::vector<MidiNote> second;
    for (int i = 0; i < 1000; ++i)
        first.push_back({i * 480, i * 480 + 240, 60});
    for (int i = 0; i < 100; ++i)
        second.push_back({(1000 + i) * 480, (1000 + i) * 480 + 240, 61});
    Load(Write("many.mid", {first, second}));
    const Notes stored = StoredNotes();
    ASSERT_EQ(stored.count, 1024u);
    EXPECT_EQ(stored[1023].pitch, 61);
    EXPECT_FLOAT_EQ(stored[1023].start, 1023.0f);
}

TEST_F(MidiImport, RefusedFilesShowTheirMessageAndLeaveTheNotes)
{
    ASSERT_TRUE(BuildImport("")) << Error();
    const std::string text = folder->Write("notmidi.mid", "this is no MIDI file");
    struct Case
    {
        const char* what;
        std::string path;
        const char* ending;
    };
    // A folder is reported as missing, while readable text gets as far as parsing. The last two
    // are well-formed MIDI whose timing gives no quarter notes: SMPTE ticks divide seconds, and
    // zero ticks would mean dividing by zero.
    const Case cases[] = {
        {"empty path", "", ". The file may be missing."},
        {"no such file", folder->Path("absent.mid"), ". The file may be missing."},
        {"a folder", folder->Path(), ". The file may be missing."},
        {"text", text, ". The file is not a valid MIDI file."},
        {"SMPTE frames", Write("smpte.mid", {{{0, 480, 60}}}, 480, [](juce::MidiFile& f) { f.setSmpteTimeFormat(25, 40); }),
         ". The file is not a valid MIDI file."},
        {"no ticks per quarter note", Write("zero.mid", {{{0, 480, 60}}}, 0), ". The file is not a valid MIDI file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteNotes({{1.0f, 1.0f, 60}, {3.0f, 0.5f, 67}});
        // Cleared after WriteNotes and before Load, and the popup is hidden again, so the checks
        // below see only what this load did and nothing from the previous case.
        store.writes.clear();
        popupView->setVisible(false);
        Load(c.path);
        const std::string expected = "An error occured when trying to open the file " + c.path + c.ending;
        EXPECT_EQ(roll->GetLastImportError(), expected);
        EXPECT_TRUE(popupView->isVisible());
        ASSERT_NE(popupView->mMessage, nullptr);
        EXPECT_EQ(popupView->mMessage->GetText(), expected);
        EXPECT_EQ(roll->GetCommittedNotes().count, 2u);
        // A refusal must not even open a gesture on the data parameter; rewriting the same two
        // notes would pass the count check but fail here.
        EXPECT_TRUE(store.writes.empty());
    }
    Paint(*popupView, "freeroll_midi_import_error");
}

// The popup is looked for under the root the GUI gave the roll once loaded:
// a roll without one drops the message (the error is still kept and
// logged), and shows it again once the root is known.
TEST_F(MidiImport, WithoutItsRootTheRollDropsTheMessage)
{
    ASSERT_TRUE(BuildImport("")) << Error();
    auto* root = dynamic_cast<Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent*>(roll->getTopLevelComponent());
    ASSERT_NE(root, nullptr);
    // Confirms the popup can be found from this root. Otherwise its staying hidden below would
    // prove nothing about the missing root.
    ASSERT_EQ(root->GetChild("MessagePopup", true), popupView) << "the popup lies under the roll's top component";
    roll->SetRootComponent(nullptr);
    popupView->setVisible(false);
    const std::string path = folder->Path("absent.mid");
    const std::string expected = "An error occured when trying to open the file " + path + ". The file may be missing.";
    // The capture has to exist before the load that logs the message.
    WidgetTest::LogCapture log({"gui"});
    Load(path);
    EXPECT_EQ(roll->GetLastImportError(), expected);
    EXPECT_TRUE(log.Contains(expected));
    EXPECT_FALSE(popupView->isVisible());

    // The same path is loaded again with only the root restored, which ties the dropped message to
    // the root and not to the file.
    roll->SetRootComponent(root);
    Load(path);
    EXPECT_TRUE(popupView->isVisible());
    ASSERT_NE(popupView->mMessage, nullptr);
    EXPECT_EQ(popupView->mMessage->GetText(), expected);
}

}  // namespace
}  // namespace RollTest
