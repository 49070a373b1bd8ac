// The sequence exporter: the engine's records written as a MIDI file, byte
// for byte; the request and the answer through the parameters with
// synthesised mouse events; the export folder and its failures, which are
// logged and offer nothing for dragging.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "BuilderTestSupport.h"
#include "SynthTestSupport.h"
#include "WidgetTestSupport.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/Preset/PresetFolders.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "plugincommon/synth/controller/gui/SequenceExporter.h"

namespace SequenceExporterTest {
namespace {

using Bytes = std::vector<uint8_t>;
using Korvane::JuceKorvaneLib::MakeSimulatedMouseEvent;
using Korvane::JuceKorvaneLib::SimulatedMouseParams;
using Korvane::PluginCommon::SequenceExporter;
using SynthTest::SynthFixture;

// Pressing the button writes the request parameter; the recorded notes come back as bytes in the
// data parameter.
constexpr int kRequest = 40;
constexpr int kData = 41;

// One engine record is eight bytes: the time with its lowest byte first, status, two data bytes
// and a filler. A time of 960 (0x3C0) begins C0 03 00 00. The filler isn't zero, so that it would
// show in the file if it were read as data.
Bytes Record(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2)
{
    return {static_cast<uint8_t>(time), static_cast<uint8_t>(time >> 8), static_cast<uint8_t>(time >> 16),
            static_cast<uint8_t>(time >> 24), status, data1, data2, 0xEE};
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The whole file of one track holding `track` and the end of track.
Bytes FileOf(const Bytes& track)
{
    // A header of 6 bytes: format 1, one track, 0x03C0 = 960 ticks per quarter note. Unlike the
    // records, MIDI files store their numbers with the highest byte first.
    Bytes out{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0x03, 0xC0, 'M', 'T', 'r', 'k'};
    // The track length includes the four bytes of the end-of-track event appended below. With an
    // empty track the file has 18 + 4 + 4 = 26 bytes.
    const std::size_t n = track.size() + 4;
    for (int shift : {24, 16, 8, 0})
        out.push_back(static_cast<uint8_t>(n >> shift));
    out.insert(out.end(), track.begin(), track.end());
    // Delta time 0, then the meta event that must close every MIDI track.
    for (uint8_t b : {0x00, 0xFF, 0x2F, 0x00})
        out.push_back(b);
    return out;
}

Bytes ReadFile(const juce::File& file)
{
    // Binary mode keeps line-end bytes as they are on Windows, and the stream buffer iterators
    // don't skip whitespace. A file that can't be opened reads as empty.
    std::ifstream in(file.getFullPathName().toStdString(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the exporter against a resources folder of its own and replaces the drag with a callback
// that records the offered files.
class SequenceExporterTest : public SynthFixture
{
protected:
    void SetUp() override
    {
        SynthFixture::SetUp();
        // The resources folder is held by a single shared instance, so the former path is kept and
        // put back in TearDown. Otherwise later tests in the same process would go on using this
        // one.
        mPreviousResources = Korvane::Resources::GetInstance().GetResourcesFolder();
        mResources = folder->Path("resources");
        std::filesystem::create_directories(std::filesystem::path(mResources) / "tmp");
        Korvane::Resources::GetInstance().SetResourcesFolder(mResources);
    }
    void TearDown() override
    {
        Korvane::Resources::GetInstance().SetResourcesFolder(mPreviousResources);
        SynthFixture::TearDown();
    }
    // Returns null if the description is refused, so a test must check the result before using it.
    // The attributes go inside the opening tag and must be well-formed XML.
    SequenceExporter* Make(const std::string& attributes = {})
    {
        // The parameters are added before Build because the description refers to them by name.
        AddSwitch(kRequest, "Request");
        AddData(kData, "Sequence", 4096);
        if (!Build(R"(<rootnode><components><sequence-exporter title="exp" x="0" y="0" w="80" h="20" )" + attributes +
                   R"(><multiple_params param="Request" title="export-sequence"/>)"
                   R"(<multiple_params param="Sequence" title="exported-sequence-param-data"/>)"
                   R"(</sequence-exporter></components></rootnode>)"))
            return nullptr;
        auto* exporter = As<SequenceExporter>("exp");
        // Stands in for a real drag, which a test can't perform. The callback keeps a pointer to
        // the fixture and appends to its list.
        if (exporter != nullptr)
            exporter->SetDragOffer([this](const juce::File& file, juce::Component&) { offered.push_back(file); });
        return exporter;
    }
    // The engine's answer: the block, then the notification.
    void Answer(SequenceExporter& exporter, const Bytes& block)
    {
        // The notification carries just the parameter's number, so the bytes have to be in place
        // before it is sent.
        builder->params[kData].bytes.assign(block.begin(), block.end());
        exporter.UpdateViewFromModel(kData);
    }
    // Pointer and press position are the same point, inside the 80 x 20 button: a plain press
    // without movement.
    juce::MouseEvent Event(SequenceExporter& exporter)
    {
        SimulatedMouseParams p;
        p.x = p.mouseDownX = 10.0f;
        p.y = p.mouseDownY = 10.0f;
        p.eventComponent = &exporter;
        return MakeSimulatedMouseEvent(p);
    }
    // The file goes to the product's folder under the program-data folder,
    // never into the resources.
    juce::File Expected(const std::string& name = "SequenceExport.mid") const
    {
        const std::filesystem::path user(Korvane::JuceKorvaneLib::GetUserProductFolder());
        return juce::File(juce::String((user / "tmp" / "ExportMidi" / name).string()));
    }

    std::string mResources;
    std::string mPreviousResources;
    // In the order of the offers. A failed or ignored export adds nothing, so its size tells
    // whether one took place.
    std::vector<juce::File> offered;
};

// Calls Export directly, without a press. Each case gives a block of records and the track bytes
// expected, to which FileOf adds the header and the end of track.
TEST_F(SequenceExporterTest, RecordsBecomeTheTrackOfAStandardMidiFile)
{
    auto* exporter = Make();
    ASSERT_NE(exporter, nullptr) << Error();
    // Delta times are written seven bits per byte, highest first, with the top bit set on all but
    // the last: 960 = 7 * 128 + 64 becomes 87 40, and 400 = 3 * 128 + 16 becomes 83 10.
    // Out-of-range values are treated differently: a velocity of 200 is limited to 127, while a
    // controller value of 200 is masked to 72 (0x48).
    const struct
    {
        const char* what;
        Bytes block;
        Bytes track;
    } cases[] = {
        {"empty", {}, {}},
        {"velocity above 127", Record(0, 0x91, 60, 200), {0x00, 0x90, 60, 127}},
        {"note-on of velocity 0 is a note-off", Record(0, 0x90, 60, 0), {0x00, 0x80, 60, 0}},
        {"channels counted from 1, 0 also the first",
         Join({Record(0, 0x90, 60, 1), Record(0, 0x83, 61, 2)}), {0x00, 0x90, 60, 1, 0x00, 0x82, 61, 2}},
        {"only controller 1, its value masked",
         Join({Record(0, 0xB1, 7, 100), Record(10, 0xB1, 1, 200), Record(20, 0xC1, 5, 0), Record(30, 0xE1, 0, 64)}),
         {0x0A, 0xB0, 0x01, 0x48}},
        {"note number masked", Record(0, 0x81, 200, 10), {0x00, 0x80, 200 & 0x7f, 10}},
        {"running status between equal statuses only",
         Join({Record(0, 0x91, 60, 100), Record(960, 0x91, 62, 100), Record(1920, 0x81, 62, 0),
               Record(2000, 0x91, 64, 90)}),
         {0x00, 0x90, 60, 100, 0x87, 0x40, 62, 100, 0x87, 0x40, 0x80, 62, 0, 0x50, 0x90, 64, 90}},
        {"time order, equal times in record order",
         Join({Record(500, 0x91, 1, 1), Record(100, 0x91, 2, 2), Record(100, 0x92, 3, 3)}),
         {0x64, 0x90, 2, 2, 0x00, 0x91, 3, 3, 0x83, 0x10, 0x90, 1, 1}},
        {"a long delta", Record(0x0FFFFFFF, 0x91, 1, 1), {0xFF, 0xFF, 0xFF, 0x7F, 0x90, 1, 1}},
        // A record that would run past the block's end is not read.
        {"trailing part of a record",
         [] {
             Bytes b = Join({Record(0, 0x91, 60, 100), Record(0, 0x91, 61, 100)});
             // Two records make 16 bytes; 13 leave one whole record and five bytes of the next.
             b.resize(13);
             return b;
         }(),
         {0x00, 0x90, 60, 100}},
    };
    for (const auto& c : cases) {
        const juce::File file = exporter->Export(c.block.data(), c.block.size());
        ASSERT_TRUE(file.existsAsFile()) << c.what;
        // All cases write to the same path, so comparing the whole file also shows that nothing of
        // a longer earlier export remains.
        EXPECT_EQ(file, Expected()) << c.what;
        EXPECT_EQ(ReadFile(file), FileOf(c.track)) << c.what;
    }
    // 26 bytes of frame and 4 for the one event: delta, status, note and velocity.
    EXPECT_EQ(ReadFile(Expected()).size(), 26u + 4u) << "the last case";
    // An empty block: the 26 bytes of header, track header and end of track.
    EXPECT_EQ(ReadFile(exporter->Export(nullptr, 0)).size(), 26u);
}

// The press opens a window in which one answer is expected, and the release closes it. Answers on
// either side of that window must leave both the offers and the file alone.
TEST_F(SequenceExporterTest, OnlyAnAnswerWhileTheButtonIsHeldIsExportedAndOffered)
{
    auto* exporter = Make(R"(export-file-prefix="Arp Line")");
    ASSERT_NE(exporter, nullptr) << Error();
    // An answer before the press is ignored.
    Answer(*exporter, Record(0, 0x91, 60, 100));
    EXPECT_TRUE(offered.empty());
    EXPECT_FALSE(Expected("Arp Line.mid").exists());

    // The press doesn't export anything yet; it marks the export as pending and sets the request
    // to 1 for the engine.
    exporter->mouseDown(Event(*exporter));
    EXPECT_TRUE(exporter->IsExportPending());
    EXPECT_EQ(builder->params[kRequest].value, 1.0f);
    // The request is written without notification.
    EXPECT_EQ(builder->params[kRequest].guiWrites, std::vector<float>{1.0f});
    // Something left in the folder goes with the next export.
    std::ofstream(Expected("old.mid").getFullPathName().toStdString()) << "x";
    Answer(*exporter, Record(0, 0x91, 60, 100));
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0], Expected("Arp Line.mid"));
    EXPECT_EQ(ReadFile(offered[0]), FileOf({0x00, 0x90, 60, 100}));
    EXPECT_FALSE(Expected("old.mid").exists());

    // The release withdraws the request, so that the next press is a new change from 0 to 1.
    exporter->mouseUp(Event(*exporter));
    EXPECT_FALSE(exporter->IsExportPending());
    EXPECT_EQ(builder->params[kRequest].value, 0.0f);
    // A late answer with another note, 61, so that the file check below would notice if it were
    // written.
    Answer(*exporter, Record(0, 0x91, 61, 100));
    EXPECT_EQ(offered.size(), 1u);
    EXPECT_EQ(ReadFile(Expected("Arp Line.mid")), FileOf({0x00, 0x90, 60, 100}));
}

TEST_F(SequenceExporterTest, TheTextTakesTheHoverColourWhileTheMouseIsOver)
{
    auto* exporter = Make(R"(text-color="ffff0000" text-color-hover="ff00ff00")");
    ASSERT_NE(exporter, nullptr) << Error();
    EXPECT_EQ(exporter->GetNormalColour(), juce::Colour(0xffff0000));
    EXPECT_EQ(exporter->GetHoverColour(), juce::Colour(0xff00ff00));
    // Asks for the drawable on each call instead of keeping a reference, so it reads the colour in
    // use at that moment.
    auto textColour = [&] { return exporter->GetCurrentDrawable().GetTextDrawable().GetTextColour(); };
    exporter->mouseEnter(Event(*exporter));
    EXPECT_EQ(textColour(), juce::Colour(0xff00ff00));
    exporter->mouseExit(Event(*exporter));
    EXPECT_EQ(textColour(), juce::Colour(0xffff0000));
    // A disabled exporter neither changes colour nor asks the engine.
    exporter->setEnabled(false);
    exporter->mouseEnter(Event(*exporter));
    EXPECT_EQ(textColour(), juce::Colour(0xffff0000));
    exporter->mouseDown(Event(*exporter));
    EXPECT_FALSE(exporter->IsExportPending());
    // No write at all, not even a 0: the parameter's value alone couldn't show that.
    EXPECT_TRUE(builder->params[kRequest].guiWrites.empty());
}

// A file that cannot be written is not offered: the failure is logged.
TEST_F(SequenceExporterTest, AFolderOrFileThatCannotBeMadeIsLoggedAndNotOffered)
{
    // The first case fails before there is a folder, the second after the folder was made but
    // before a file exists. Each is told apart by its own log message.
    const struct
    {
        const char* what;
        std::string prefix;
        bool tmpIsAFile;
        const char* logged;
    } cases[] = {
        {"the tmp folder is a file", "SequenceExport", true, "[SequenceExporter] Failed to create directory  : "},
        {"a file name too long to open", std::string(300, 'n'), false, "[SequenceExporter] Failed to open "},
    };
    for (const auto& c : cases) {
        // Make adds the same two parameters in each round, so each round starts with a new
        // builder.
        NewSynthBuilder();
        offered.clear();
        const std::filesystem::path tmp = std::filesystem::path(Korvane::JuceKorvaneLib::GetUserProductFolder()) / "tmp";
        // Clears whatever the case before left, be it file or folder. The parent is created next,
        // since opening a stream doesn't make missing folders.
        std::filesystem::remove_all(tmp);
        std::filesystem::create_directories(tmp.parent_path());
        if (c.tmpIsAFile)
            std::ofstream(tmp.string()) << "not a folder";
        else
            std::filesystem::create_directories(tmp);
        auto* exporter = Make("export-file-prefix=\"" + c.prefix + "\"");
        ASSERT_NE(exporter, nullptr) << Error();
        // Set up before the press and the answer, so that the message logged during the export is
        // caught.
        WidgetTest::LogCapture log({"midi"});
        exporter->mouseDown(Event(*exporter));
        Answer(*exporter, Record(0, 0x91, 60, 100));
        EXPECT_TRUE(offered.empty()) << c.what;
        EXPECT_TRUE(log.Contains(c.logged)) << c.what;
        // A name of 300 characters exceeds the 255 that common file systems allow. The folder must
        // have been made and must hold no partial file.
        if (!c.tmpIsAFile) {
            EXPECT_TRUE(std::filesystem::is_directory(tmp / "ExportMidi")) << c.what;
            EXPECT_TRUE(std::filesystem::is_empty(tmp / "ExportMidi")) << c.what;
        }
        exporter->mouseUp(Event(*exporter));
    }
}

// Both parameters exist here, but the one for the answer is a switch, which can't carry a block of
// bytes. The whole description is then refused, with a message naming the attribute at fault.
TEST_F(SequenceExporterTest, TheAnswerMustBeADataParameter)
{
    AddSwitch(kRequest, "Request");
    AddSwitch(kData, "Sequence");
    EXPECT_FALSE(Build(R"(<rootnode><components><sequence-exporter title="exp" x="0" y="0" w="80" h="20">)"
                       R"(<multiple_params param="Request" title="export-sequence"/>)"
                       R"(<multiple_params param="Sequence" title="exported-sequence-param-data"/>)"
                       R"(</sequence-exporter></components></rootnode>)"));
    EXPECT_NE(Error().find("[SequenceExporter] exported-sequence-param-data must be a data"), std::string::npos)
        << Error();
}

}  // namespace
}  // namespace SequenceExporterTest
