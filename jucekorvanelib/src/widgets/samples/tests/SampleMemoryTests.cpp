// The sample memories: files read from their path parameters (lengths at
// the edges of the shortest accepted sample, channel counts, the maximum
// duration, a header announcing far more frames than the file holds), the
// listeners of one slot and of every slot, "HasSampleInSlot", the failures
// shown in the message popup, the swappable memory's selection, and the
// memories built by the real builder.
#include <filesystem>
#include <limits>

#include "SampleTestSupport.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/widgets/samples/ISampleViewer.h"
#include "sndfile_wrapper/SndfileWrapper.h"

namespace SampleTest {
namespace {

constexpr int kPath1 = 10;
constexpr int kPath2 = 11;
constexpr int kPath3 = 12;
constexpr int kSelected = 20;

const char* const kRefusedShort = " length is less than 1ms.";

std::string PopupXml()
{
    return "<message-popup title=\"MessagePopup\" x=\"100\" y=\"50\" w=\"300\" h=\"200\">"
           "<smartcomponent title=\"MessagePopup Title\" x=\"10\" y=\"5\" w=\"280\" h=\"30\"/>"
           "<smartcomponent title=\"MessagePopup Message\" x=\"10\" y=\"50\" w=\"280\" h=\"50\" "
           "text-multiline=\"1\"/>"
           "<ibutton title=\"MessagePopup Buttons 1\" x=\"20\" y=\"150\" w=\"80\" h=\"30\"/>"
           "<ibutton title=\"MessagePopup Buttons 2\" x=\"110\" y=\"150\" w=\"80\" h=\"30\"/>"
           "<ibutton title=\"MessagePopup Buttons 3\" x=\"200\" y=\"150\" w=\"80\" h=\"30\"/>"
           "</message-popup>";
}

class SampleMemoryTest : public SampleBuilderFixture
{
protected:
    // A memory of three path slots; with a popup in the editor when asked.
    bool BuildMemory(const std::string& element = "multi_sample_memory", const std::string& extra = "",
                     bool popup = false)
    {
        AddPathParam(kPath1, "path 1");
        AddPathParam(kPath2, "path 2");
        AddPathParam(kPath3, "path 3");
        builder->AddParam(kSelected, "selection", {"0", "1", "2", "3"}, 0.0f);
        std::string params = "<multiple_params param=\"path 1\" title=\"sample-path-1\"/>"
                             "<multiple_params param=\"path 2\" title=\"sample-path-2\"/>"
                             "<multiple_params param=\"path 3\" title=\"sample-path-3\"/>";
        if (element == "swappable_sample_memory")
            params += "<multiple_params param=\"selection\" title=\"selected-slot\"/>";
        return Build("<rootnode><sharedcomponents><" + element + " title=\"mem\" memory-index=\"3\" " + extra + ">" +
                     params + "</" + element + "></sharedcomponents><components>" +
                     (popup ? "<smartcomponent title=\"editor\" w=\"500\" h=\"400\">" + PopupXml() + "</smartcomponent>"
                            : std::string()) +
                     "</components></rootnode>");
    }
};

// The shortest accepted sample is 1 ms measured with a factor just below
// 1000: 48 frames at 48 kHz fall short, 49 do not (44 and 45 at 44.1 kHz);
// a file of three channels reads nothing and is refused the same way.
TEST_F(SampleMemoryTest, TheShortestSampleAndTheChannelCounts)
{
    ASSERT_TRUE(BuildMemory()) << Error();
    MultiSampleMemory* memory = Memory();
    ASSERT_NE(memory, nullptr);
    struct Case
    {
        uint64_t frames;
        int rate;
        int channels;
        bool accepted;
    };
    const Case cases[] = {
        {48, 48000, 1, false}, {49, 48000, 1, true},  {44, 44100, 1, false},
        {45, 44100, 1, true},  {49, 48000, 2, true},  {48000, 48000, 3, false},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.frames) + "-" + std::to_string(c.rate) + "-" +
                                 std::to_string(c.channels) + ".wav";
        SCOPED_TRACE(name);
        const std::string path = WriteWav(File(name), c.frames, c.rate, c.channels);
        SampleSlotData record = memory->MakeEmptySample();
        std::string error;
        EXPECT_EQ(memory->LoadSampleFile(path, record, error, 0), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(record.channels, c.channels);
            EXPECT_EQ(record.frames, c.frames);
            EXPECT_FLOAT_EQ(record.sampleRate, static_cast<float>(c.rate));
            ASSERT_EQ(record.left.size(), c.frames);
            EXPECT_EQ(record.right.size(), c.channels == 2 ? c.frames : 0u);
            EXPECT_FLOAT_EQ(record.left[7], Ramp(7, 0));
            if (c.channels == 2) {
                EXPECT_FLOAT_EQ(record.right[7], Ramp(7, 1));
            }
        } else {
            EXPECT_EQ(error, path + kRefusedShort);
            EXPECT_EQ(record.channels, 0);
        }
    }
    // A missing file, and a file that is no audio.
    const std::string text = folder->Write("not-audio.wav", "plain text, no header");
    for (const std::string& path : {File("missing.wav"), text}) {
        SampleSlotData record;
        std::string error;
        EXPECT_FALSE(memory->LoadSampleFile(path, record, error, 0));
        EXPECT_EQ(error, "An error occured when trying to load the sample " + path +
                             ". The file may be missing or is not a valid audio file.");
    }
}

// At most "max-duration" is read: 2 s at 48 kHz with 500 ms keeps 24000
// frames; the default keeps a minute.
TEST_F(SampleMemoryTest, AtMostTheMaximumDurationIsRead)
{
    ASSERT_TRUE(BuildMemory("multi_sample_memory", "max-duration=\"500\"")) << Error();
    EXPECT_EQ(Memory()->GetMaxDurationMs(), 500u);
    SetPath(kPath1, WriteWav(File("two-seconds.wav"), 96000, 48000, 2));
    const SampleSlotData* record = Memory()->GetSample(0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->frames, 24000u);
    EXPECT_EQ(record->left.size(), 24000u);
    EXPECT_EQ(record->right.size(), 24000u);
    EXPECT_FLOAT_EQ(record->right[23999], Ramp(23999, 1));

    NewSampleBuilder();
    ASSERT_TRUE(BuildMemory()) << Error();
    EXPECT_EQ(Memory()->GetMaxDurationMs(), 60000u);
}

// A memory whose file's header announces 2^40 frames: the memory reads what
// the file holds, and what it allocates is bounded by the maximum duration,
// never by the header.
class LyingHeaderMemory : public MultiSampleMemory
{
public:
    using MultiSampleMemory::MultiSampleMemory;
    int64_t announced = int64_t{1} << 40;

protected:
    bool OpenSoundFile(const std::wstring& path, Korvane::SndfileWrapper& file) override
    {
        if (!MultiSampleMemory::OpenSoundFile(path, file))
            return false;
        file.info.frames = announced;
        return true;
    }
};

TEST_F(SampleMemoryTest, AHeaderAnnouncingFramesTheFileDoesNotHoldAllocatesNothingForThem)
{
    AddPathParam(kPath1, "path 1");
    struct Case
    {
        int rate;
        int channels;
        uint64_t maxMs;
        int64_t announced;
        uint64_t frames;  // what the slot holds
    };
    const Case cases[] = {
        {48000, 1, 60000, int64_t{1} << 40, 4800},
        {48000, 2, 60000, int64_t{1} << 40, 4800},
        // Even without a useful bound from the duration.
        {48000, 2, ~uint64_t{0}, int64_t{1} << 40, 4800},
        {192000, 2, ~uint64_t{0}, std::numeric_limits<int64_t>::max(), 4800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " ch, max " +
                     std::to_string(c.maxMs));
        LyingHeaderMemory memory("lying", builder.get(), {kPath1}, {kPath1}, 1, c.maxMs, nullptr);
        memory.announced = c.announced;
        const std::string path = WriteWav(File("short.wav"), 4800, c.rate, c.channels);
        SampleSlotData record;
        std::string error;
        ASSERT_TRUE(memory.LoadSampleFile(path, record, error, 0)) << error;
        EXPECT_EQ(record.frames, c.frames);
        EXPECT_EQ(record.left.size(), c.frames);
        EXPECT_LT(record.left.capacity(), 2 * c.frames);
        EXPECT_EQ(record.right.size(), c.channels == 2 ? c.frames : 0u);
    }
}

// Every notification with a path reads the file again and tells the
// listeners of the slot and those of every slot, in the order of the
// table; "HasSampleInSlot" follows each notification. An empty path on a
// slot without one only reports the empty slot.
TEST_F(SampleMemoryTest, NotificationsReadTellAndReport)
{
    ASSERT_TRUE(BuildMemory()) << Error();
    MultiSampleMemory* memory = Memory();
    SignalLog log;
    log.Listen(*memory, "HasSampleInSlot");
    RecordingListener second(memory, 1), all(memory, MultiSampleMemory::kAllSlots), outside(memory, 7);
    EXPECT_EQ(outside.GetMemory(), nullptr);
    EXPECT_EQ(memory->GetSample(MultiSampleMemory::kAllSlots), nullptr);
    EXPECT_FALSE(memory->IsSlotEmpty(MultiSampleMemory::kAllSlots));

    const std::string path = WriteWav(File("a.wav"), 4800, 48000, 1);
    SetPath(kPath2, path);
    EXPECT_EQ(second.changed, std::vector<uint64_t>{1});
    EXPECT_EQ(all.changed, std::vector<uint64_t>{1});
    EXPECT_EQ(memory->GetSamplePath(1), path);
    EXPECT_EQ(memory->GetSample(1)->frames, 4800u);

    // The same path again: the file is read again (it changed meanwhile).
    WriteWav(path, 9600, 48000, 1);
    SetPath(kPath2, path);
    EXPECT_EQ(second.changed, (std::vector<uint64_t>{1, 1}));
    EXPECT_EQ(memory->GetSample(1)->frames, 9600u);

    SetPath(kPath1, path);
    EXPECT_EQ(second.changed.size(), 2u);
    EXPECT_EQ(all.changed, (std::vector<uint64_t>{1, 1, 0}));

    // Slot 3 never had a path: nothing is told, the slot is reported empty.
    SetPath(kPath3, "");
    EXPECT_EQ(all.changed.size(), 3u);
    // Clearing slot 2 tells its listeners and empties it.
    SetPath(kPath2, "");
    EXPECT_EQ(second.changed, (std::vector<uint64_t>{1, 1, 1}));
    EXPECT_TRUE(memory->IsSlotEmpty(1));
    EXPECT_EQ(memory->GetSamplePath(1), "");
    EXPECT_EQ(log.lines, (std::vector<std::string>{"HasSampleInSlot(1,1)", "HasSampleInSlot(1,1)",
                                                   "HasSampleInSlot(0,1)", "HasSampleInSlot(2,0)",
                                                   "HasSampleInSlot(1,0)"}));

    // A listener that goes unregisters; the memory that goes tells the
    // others once per slot they listen to.
    {
        RecordingListener brief(memory, 0);
    }
    SetPath(kPath1, path);
    EXPECT_EQ(all.changed.back(), 0u);
    auto survivor = std::make_unique<RecordingListener>(memory, 2);
    NewSampleBuilder();
    EXPECT_EQ(survivor->deleted, 1);
    EXPECT_EQ(all.deleted, 3);
    EXPECT_EQ(survivor->GetMemory(), nullptr);
}

// A failure shows its text in the editor's message popup, once per failure;
// the slot keeps its audio and no listener is told.
TEST_F(SampleMemoryTest, EachFailureIsShownInTheMessagePopup)
{
    ASSERT_TRUE(BuildMemory("multi_sample_memory", "", true)) << Error();
    auto* popup = dynamic_cast<MessagePopup*>(Comp("MessagePopup"));
    ASSERT_NE(popup, nullptr);
    MultiSampleMemory* memory = Memory();
    RecordingListener listener(memory, 0);
    SetPath(kPath1, WriteWav(File("good.wav"), 4800, 48000, 1));
    ASSERT_EQ(listener.changed.size(), 1u);
    EXPECT_FALSE(popup->isVisible());

    struct Case
    {
        std::string path;
        std::string text;
    };
    const std::string shortFile = WriteWav(File("short.wav"), 10, 48000, 1);
    const Case cases[] = {
        {shortFile, shortFile + kRefusedShort},
        {File("gone.wav"), "An error occured when trying to load the sample " + File("gone.wav") +
                               ". The file may be missing or is not a valid audio file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        popup->setVisible(false);
        SetPath(kPath1, c.path);
        EXPECT_TRUE(popup->isVisible());
        EXPECT_EQ(popup->mMessage->GetText(), c.text);
        EXPECT_EQ(memory->GetMessagePopup(), popup);
        EXPECT_EQ(memory->GetSample(0)->frames, 4800u);
        EXPECT_EQ(memory->GetSamplePath(0), c.path);
    }
    EXPECT_EQ(listener.changed.size(), 1u);
    // A success shows nothing.
    popup->setVisible(false);
    SetPath(kPath1, File("good.wav"));
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(listener.changed.size(), 2u);
}

// Only the selected slot holds audio. A path change of another slot stores
// the path; a new selection drops the old audio and reads the new slot's
// file, telling only the new slot's listeners; a selection out of range or
// of the selected slot changes nothing.
TEST_F(SampleMemoryTest, TheSwappableMemoryHoldsTheSelectedSlotOnly)
{
    ASSERT_TRUE(BuildMemory("swappable_sample_memory")) << Error();
    auto* memory = dynamic_cast<SwappableSampleMemory*>(Memory());
    ASSERT_NE(memory, nullptr);
    SignalLog log;
    log.Listen(*memory, "HasSampleInSlot");
    RecordingListener first(memory, 0), second(memory, 1);
    const std::string a = WriteWav(File("a.wav"), 4800, 48000, 1);
    const std::string b = WriteWav(File("b.wav"), 9600, 48000, 2);

    SetPath(kPath1, a);
    SetPath(kPath2, b);
    EXPECT_EQ(memory->GetSelectedSlot(), 0u);
    EXPECT_EQ(memory->GetSample(0)->frames, 4800u);
    EXPECT_EQ(memory->GetSample(1), nullptr);
    EXPECT_TRUE(memory->IsSlotEmpty(1));
    EXPECT_EQ(memory->GetSamplePath(1), b);
    EXPECT_EQ(first.changed.size(), 1u);
    EXPECT_TRUE(second.changed.empty());
    EXPECT_EQ(log.lines, (std::vector<std::string>{"HasSampleInSlot(0,1)", "HasSampleInSlot(1,0)"}));

    SetValue(kSelected, 1.0f / 3.0f);  // slot 1
    EXPECT_EQ(memory->GetSelectedSlot(), 1u);
    EXPECT_EQ(memory->GetSample(0), nullptr);
    ASSERT_NE(memory->GetSample(1), nullptr);
    EXPECT_EQ(memory->GetSample(1)->channels, 2);
    EXPECT_EQ(second.changed, std::vector<uint64_t>{1});
    EXPECT_EQ(first.changed.size(), 1u);
    EXPECT_EQ(log.lines.size(), 2u);

    // The selected slot again: no new read (the file may even be gone).
    std::filesystem::remove(b);
    SetValue(kSelected, 1.0f / 3.0f);
    EXPECT_EQ(second.changed.size(), 1u);
    EXPECT_EQ(memory->GetSample(1)->frames, 9600u);
    // Slot 3 is past the three slots: nothing changes.
    SetValue(kSelected, 1.0f);
    EXPECT_EQ(memory->GetSelectedSlot(), 1u);
    EXPECT_FALSE(memory->IsSlotEmpty(1));
    // Loading or clearing another slot than the selected one does nothing.
    EXPECT_FALSE(memory->LoadSlot(0, a));
    EXPECT_FALSE(memory->ClearSlot(0));
    // Back to slot 0: its file is read again.
    SetValue(kSelected, 0.0f);
    EXPECT_EQ(memory->GetSample(0)->frames, 4800u);
    EXPECT_EQ(first.changed.size(), 2u);
    // Between two values the index is truncated: 4 x 0.2 is still slot 0.
    SetValue(kSelected, 0.2f);
    EXPECT_EQ(memory->GetSelectedSlot(), 0u);
    EXPECT_EQ(first.changed.size(), 2u);
    // Slot 2 has no path: selecting it leaves it empty, without a popup text.
    SetValue(kSelected, 2.0f / 3.0f);
    EXPECT_EQ(memory->GetSelectedSlot(), 2u);
    EXPECT_TRUE(memory->IsSlotEmpty(2));
}

// The builder makes the memories of the shared components: the sample-path
// titles in sequence, the parameters that must be data, the selection of
// the swappable memory; views find them by index and connections by title.
TEST_F(SampleMemoryTest, TheBuilderMakesTheMemories)
{
    ASSERT_TRUE(BuildMemory()) << Error();
    MultiSampleMemory* memory = Memory();
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->GetName(), "mem");
    EXPECT_EQ(memory->GetMemoryIndex(), 3);
    EXPECT_EQ(memory->GetSlotCount(), 3u);
    EXPECT_EQ(memory->GetSamplePathIds(), (std::vector<int>{kPath1, kPath2, kPath3}));
    Korvane::XmlDocument doc("<v memory-index=\"3\"/>", false, "");
    EXPECT_EQ(builder->FindMemoryByIndex(doc.mRoot), memory);
    Korvane::XmlDocument other("<v memory-index=\"4\"/>", false, "");
    EXPECT_EQ(builder->FindMemoryByIndex(other.mRoot), nullptr);
    EXPECT_EQ(builder->GetShared().GetSignals("mem"), static_cast<Signals*>(memory));

    // Titles out of sequence are skipped.
    EXPECT_EQ(MultiSampleMemory::CollectSamplePathParams(
                  {1, 2, 3, 4, 5}, {"sample-path-1", "sample-path-3", "other", "sample-path-2", "sample-path-3"}),
              (std::vector<int>{1, 4, 5}));

    struct Case
    {
        std::string element;
        std::string params;
        std::string expected;
    };
    const Case cases[] = {
        {"multi_sample_memory", "<multiple_params param=\"path 1\" title=\"sample-path-2\"/>",
         "MultiSampleMemory : multi_sample_memory must declare at least one sample with a multiple_params titled "
         "sample-path-N."},
        {"swappable_sample_memory", "",
         "SwappableSampleMemory : swappable_sample_memory must declare at least one sample with a multiple_params "
         "titled sample-path-N."},
        {"multi_sample_memory", "<multiple_params param=\"selection\" title=\"sample-path-1\"/>",
         "MultiSampleMemory : sample path parameters should all be data."},
        {"swappable_sample_memory", "<multiple_params param=\"path 1\" title=\"sample-path-1\"/>",
         "selected-slot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element + c.params);
        NewSampleBuilder();
        AddPathParam(kPath1, "path 1");
        builder->AddParam(kSelected, "selection", {"0", "1"}, 0.0f);
        EXPECT_FALSE(Build("<rootnode><sharedcomponents><" + c.element + " title=\"m\" memory-index=\"1\">" +
                           c.params + "</" + c.element + "></sharedcomponents><components/></rootnode>"));
        EXPECT_NE(Error().find(c.expected), std::string::npos) << Error();
    }
}

// The parameters tell only their changes: the paths they hold when the
// editor is built are read when the memory is made, and the views drawn
// from them at once.
TEST_F(SampleMemoryTest, ThePathsHeldBeforeTheBuildAreReadWhenTheMemoryIsMade)
{
    AddPathParam(kPath1, "path 1");
    AddPathParam(kPath2, "path 2");
    AddPathParam(kPath3, "path 3");
    builder->params[kPath2].bytes = WriteWav(File("before.wav"), 4800, 48000, 1);
    ASSERT_TRUE(Build(MemoryGui("<sampleviewer title=\"v\" memory-index=\"3\" listen-slot=\"1\" w=\"100\" "
                                "h=\"40\"/>")))
        << Error();
    ASSERT_NE(Memory(), nullptr);
    EXPECT_TRUE(Memory()->IsSlotEmpty(0));
    ASSERT_FALSE(Memory()->IsSlotEmpty(1));
    EXPECT_EQ(Memory()->GetSample(1)->frames, 4800u);
    auto* viewer = As<SampleViewer>("v");
    ASSERT_NE(viewer, nullptr);
    viewer->UpdateChildrenBounds();
    viewer->ComputeColumns();
    EXPECT_EQ(viewer->GetColumns(0).size(), 100u);

    // The swappable memory reads the slot its selection holds.
    NewSampleBuilder();
    AddPathParam(kPath1, "path 1");
    AddPathParam(kPath2, "path 2");
    builder->AddParam(kSelected, "selection", {"0", "1"}, 1.0f);
    builder->params[kPath2].bytes = File("before.wav");
    ASSERT_TRUE(Build("<rootnode><sharedcomponents><swappable_sample_memory title=\"mem\" memory-index=\"3\">"
                      "<multiple_params param=\"path 1\" title=\"sample-path-1\"/>"
                      "<multiple_params param=\"path 2\" title=\"sample-path-2\"/>"
                      "<multiple_params param=\"selection\" title=\"selected-slot\"/>"
                      "</swappable_sample_memory></sharedcomponents><components/></rootnode>"))
        << Error();
    auto* swappable = dynamic_cast<SwappableSampleMemory*>(Memory());
    ASSERT_NE(swappable, nullptr);
    EXPECT_EQ(swappable->GetSelectedSlot(), 1u);
    ASSERT_NE(swappable->GetSample(1), nullptr);
    EXPECT_EQ(swappable->GetSample(1)->frames, 4800u);
}

// The listened slot of a view's node: "all", or an expression of the
// build's constants; required.
TEST_F(SampleMemoryTest, TheListenedSlotOfAView)
{
    builder->GetShared().mNumericConstants["SLOT"] = 2;
    struct Case
    {
        const char* node;
        uint64_t slot;
    };
    for (const Case& c : {Case{"<v listen-slot=\"all\"/>", MultiSampleMemory::kAllSlots}, Case{"<v listen-slot=\"1\"/>", 1},
                          Case{"<v listen-slot=\"SLOT + 1\"/>", 3}}) {
        SCOPED_TRACE(c.node);
        Korvane::XmlDocument doc(c.node, false, "");
        EXPECT_EQ(ReadListenSlot(doc.mRoot, builder->GetShared()), c.slot);
    }
    Korvane::XmlDocument none("<v/>", false, "");
    EXPECT_EQ(BuilderTest::ErrorOf([&] { ReadListenSlot(none.mRoot, builder->GetShared()); }).find("listen-slot") !=
                  std::string::npos,
              true);
}

}  // namespace
}  // namespace SampleTest
