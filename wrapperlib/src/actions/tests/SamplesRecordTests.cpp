// The sample record's text form: the portable binary archive byte for byte,
// round trips, and damaged or hostile texts read as the empty record.
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "basictools/Resources.h"
#include "jucekorvanelib/Midi/ISamplesManager.h"
#include "jucekorvanelib/Midi/PortableBinaryArchive.h"
#include "wrapperlib/actions/tests/SamplesTestSupport.h"

namespace Korvane::WrapperLib::Testing {
namespace {

using JuceKorvaneLib::ISamplesManager;
using Korvane::Resources;
using JuceKorvaneLib::PortableArchiveError;
using JuceKorvaneLib::PortableBinaryIArchive;
using JuceKorvaneLib::PortableBinaryOArchive;
using AudioSample = ISamplesManager::AudioSample;

std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

// Signature string (size byte 1, length 22, text), library version 10, flags 0.
std::string Header(uint8_t version = 0x0a)
{
    return Bytes({0x01, 0x16}) + "serialization::archive" + Bytes({0x01, version, 0x00});
}

std::string PathBytes(const std::string& text)
{
    std::string bytes = text;
    bytes.resize(256, '\0');
    return bytes;
}

AudioSample Make(const std::string& path, int32_t kind, int32_t folder)
{
    AudioSample s;
    s.SetPath(path);
    s.mKind = kind;
    s.mRootIndex = folder;
    return s;
}

TEST(AudioSampleArchiveTest, GoldenVectors)
{
    struct Case
    {
        const char* what;
        AudioSample record;
        std::string expected;
    };
    const std::string preamble = Bytes({0x00, 0x00}); // not tracked, class version 0
    const Case cases[] = {
        {"relative path, kind 0, folder 0", Make("Factory/Pads/a.wav", 0, 0),
         Header() + preamble + PathBytes("Factory/Pads/a.wav") + Bytes({0x01, 0x12, 0x00, 0x00})},
        {"empty record: kind and folder -1 are size byte -1 then 01", AudioSample{},
         Header() + preamble + PathBytes("") + Bytes({0x00, 0xFF, 0x01, 0xFF, 0x01})},
        {"255 bytes, not relative", Make(std::string(255, 'p'), 0, -1),
         Header() + preamble + PathBytes(std::string(255, 'p')) + Bytes({0x01, 0xFF, 0x00, 0xFF, 0x01})},
        {"folder 300 takes two bytes", Make("x.wav", 0, 300),
         Header() + preamble + PathBytes("x.wav") + Bytes({0x01, 0x05, 0x00, 0x02, 0x2C, 0x01})},
    };
    for (const Case& c : cases)
    {
        const std::string text = ISamplesManager::SerializeAudioSample(c.record);
        EXPECT_EQ(text, c.expected) << c.what;
        EXPECT_EQ(ISamplesManager::DeserializeAudioSample(c.expected), c.record) << c.what;
    }
}

TEST(AudioSampleArchiveTest, BothFormsOfNoSampleReadAsTheEmptyRecord)
{
    // The empty record ends with folder index -1 (290 bytes); the form this
    // product wrote before ends with 0 (289 bytes). Both are no sample.
    const std::string written = ISamplesManager::SerializeAudioSample(AudioSample{});
    EXPECT_EQ(written.size(), 290u);
    const std::string preamble = Bytes({0x00, 0x00});
    const std::string otherForm = Header() + preamble + PathBytes("") + Bytes({0x00, 0xFF, 0x01, 0x00});
    EXPECT_EQ(otherForm.size(), 289u);
    for (const std::string& text : {written, otherForm})
    {
        LogCapture log({"parameters"});
        const AudioSample r = ISamplesManager::DeserializeAudioSample(text);
        EXPECT_EQ(r, AudioSample{}) << text.size();
        EXPECT_TRUE(log.Lines().empty()) << text.size();
        // Read back, it is written in this writer's form.
        EXPECT_EQ(ISamplesManager::SerializeAudioSample(r), written) << text.size();
    }
    // A folder index -1 with a path is a path not relative to a folder, kept.
    const std::string absolute = Header() + preamble + PathBytes("/x.wav") + Bytes({0x01, 0x06, 0xFF, 0x01, 0xFF, 0x01});
    EXPECT_EQ(ISamplesManager::DeserializeAudioSample(absolute), Make("/x.wav", -1, -1));
}

TEST(AudioSampleArchiveTest, RoundTripsAndThePathCut)
{
    const AudioSample records[] = {AudioSample{}, Make("/abs/o\xC3\xBC.wav", 0, -1), Make("User/B/c.wav", 7, 15),
                                   Make(std::string(255, 'z'), std::numeric_limits<int32_t>::min(),
                                        std::numeric_limits<int32_t>::max())};
    for (const AudioSample& r : records)
        EXPECT_EQ(ISamplesManager::DeserializeAudioSample(ISamplesManager::SerializeAudioSample(r)), r);

    // A text of 300 characters keeps its first 255 with length 255; a zero
    // byte ends the text as the C format does.
    const AudioSample cut = Make(std::string(300, 'a'), 0, 0);
    EXPECT_EQ(cut.mPathLength, 255u);
    EXPECT_EQ(cut.GetPath(), std::string(255, 'a'));
    EXPECT_EQ(cut.mPath[255], '\0');
    EXPECT_EQ(Make(std::string("ab\0cd", 5), 0, 0).GetPath(), "ab");
}

TEST(AudioSampleArchiveTest, EmptyTextIsTheEmptyRecordWithoutALogLine)
{
    // An empty text and a text that starts with a zero byte both read as
    // "no sample", quietly.
    for (const std::string& text : {std::string(), std::string(1, '\0'), std::string(290, '\0')})
    {
        SCOPED_TRACE(text.size());
        LogCapture log({"parameters"});
        const AudioSample r = ISamplesManager::DeserializeAudioSample(text);
        EXPECT_EQ(r, AudioSample{});
        EXPECT_EQ(r.mKind, -1);
        EXPECT_EQ(r.mRootIndex, -1);
        EXPECT_TRUE(log.Lines().empty());
    }
}

// A record cut short keeps the fields read before the cut, the others
// empty: the path only once its 256 bytes are all read.
TEST(AudioSampleArchiveTest, ATruncatedRecordKeepsTheFieldsReadBeforeTheCut)
{
    const AudioSample full = Make("Factory/Pads/a.wav", 0, 3);
    const std::string text = ISamplesManager::SerializeAudioSample(full);
    ASSERT_EQ(text.size(), 290u);
    AudioSample path;
    path.mPath = full.mPath;
    AudioSample length = path;
    length.mPathLength = full.mPathLength;
    AudioSample kind = length;
    kind.mKind = 0;
    // Header 29 bytes, path 256, length 2, kind 1, folder 2.
    struct Case
    {
        std::size_t from, to;
        AudioSample read;
    };
    const Case cases[] = {{1, 285, AudioSample{}}, {285, 287, path}, {287, 288, length}, {288, 290, kind}};
    {
        LogCapture log({"parameters"});
        for (const Case& c : cases)
            for (std::size_t n = c.from; n < c.to; ++n)
                EXPECT_EQ(ISamplesManager::DeserializeAudioSample(text.substr(0, n)), c.read) << n;
        EXPECT_EQ(
            log.Count("[AudioSample]: Unable to deserialize audio sample data, boost exception: input stream error"),
            static_cast<int>(text.size() - 1));
    }
    // The path reads as a text only with its length.
    EXPECT_EQ(ISamplesManager::DeserializeAudioSample(text.substr(0, 286)).GetPath(), "");
    EXPECT_EQ(ISamplesManager::DeserializeAudioSample(text.substr(0, 287)).GetPath(), "Factory/Pads/a.wav");
}

// The header names library version 10; a reader refuses a newer one, except
// the version this product's earlier builds wrote, whose samples it keeps.
TEST(AudioSampleArchiveTest, TheHeaderNamesVersionTenAndANewerOneIsRefused)
{
    const AudioSample sample = Make("Factory/Pads/a.wav", 0, 3);
    const std::string written = ISamplesManager::SerializeAudioSample(sample);
    ASSERT_EQ(written.substr(0, 27), Header());
    EXPECT_EQ(static_cast<uint8_t>(written[24]), 0x01);
    EXPECT_EQ(static_cast<uint8_t>(written[25]), 0x0a);
    const std::string body = written.substr(27);
    struct Case
    {
        uint8_t version;
        bool read;
    };
    for (const Case c : {Case{0x0a, true}, Case{0x09, true}, Case{0x0b, false}, Case{0x11, false}, Case{0x12, true},
                         Case{0x13, false}})
    {
        SCOPED_TRACE(static_cast<int>(c.version));
        LogCapture log({"parameters"});
        EXPECT_EQ(ISamplesManager::DeserializeAudioSample(Header(c.version) + body), c.read ? sample : AudioSample{});
        EXPECT_EQ(log.Count("[AudioSample]: Unable to deserialize audio sample data, boost exception: unsupported "
                            "version"),
                  c.read ? 0 : 1);
    }
}

TEST(AudioSampleArchiveTest, DamagedOrHostileRecordsKeepNoPathBeyondItsEnd)
{
    const std::string body = Bytes({0x00, 0x00});
    // What a reading keeps: the path bytes alone (a length refused), or
    // with their length (the kind refused).
    const auto pathOnly = [](const std::string& text) {
        AudioSample s;
        std::copy(text.begin(), text.end(), s.mPath.begin());
        return s;
    };
    AudioSample withLength = pathOnly("a.wav");
    withLength.mPathLength = 5;
    struct Case
    {
        const char* what;
        std::string text;
        const char* log;
        AudioSample expected = AudioSample{};
    };
    const Case cases[] = {
        {"length 256 points past the text", Header() + body + PathBytes("a.wav") + Bytes({0x02, 0x00, 0x01, 0x00, 0x00}),
         "with error : path length 256", pathOnly("a.wav")},
        {"length far beyond the text", Header() + body + PathBytes("a.wav") + Bytes({0x04, 0, 0, 0, 0x10, 0x00, 0x00}),
         "with error : path length", pathOnly("a.wav")},
        {"negative length", Header() + body + PathBytes("a.wav") + Bytes({0xFF, 0x05, 0x00, 0x00}),
         "with error : path length", pathOnly("a.wav")},
        {"no terminating zero in the path", Header() + body + std::string(256, 'q') + Bytes({0x01, 0xFF, 0x00, 0x00}),
         "without its terminating zero"},
        {"text longer than its length field", Header() + body + PathBytes("abcdef") + Bytes({0x01, 0x03, 0x00, 0x00}),
         "beyond the path's end", pathOnly("abcdef")},
        {"wrong signature", Bytes({0x01, 0x16}) + "serialization::arkhive" + Bytes({0x01, 0x12, 0x00}),
         "boost exception: invalid signature"},
        {"integer wider than its field", Header() + body + PathBytes("a.wav") + Bytes({0x01, 0x05, 0x05, 1, 2, 3, 4, 5}),
         "boost exception: integer cannot be represented", withLength},
        {"class version from the future", Header() + Bytes({0x00, 0x01, 0x01}) + PathBytes("a.wav") +
                                              Bytes({0x01, 0x05, 0x00, 0x00}),
         "boost exception: unsupported class version"},
        {"huge signature length", Bytes({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),
         "boost exception: input stream error"},
    };
    for (const Case& c : cases)
    {
        LogCapture log({"parameters"});
        const AudioSample read = ISamplesManager::DeserializeAudioSample(c.text);
        EXPECT_EQ(read, c.expected) << c.what;
        EXPECT_LE(read.GetPath().size(), 5u) << c.what;
        EXPECT_EQ(log.Count(std::string("[AudioSample]: Unable to deserialize audio sample data")), 1) << c.what;
        EXPECT_EQ(log.Count(c.log), 1) << c.what;
    }
}

TEST(PortableBinaryArchiveTest, IntegersStringsAndClassPreambles)
{
    struct Case
    {
        int64_t value;
        std::string bytes;
    };
    const Case cases[] = {
        {0, Bytes({0x00})},
        {1, Bytes({0x01, 0x01})},
        {-1, Bytes({0xFF, 0x01})},
        {255, Bytes({0x01, 0xFF})},
        {256, Bytes({0x02, 0x00, 0x01})},
        {-129, Bytes({0xFF, 0x81})},
        {0x0102030405060708, Bytes({0x08, 8, 7, 6, 5, 4, 3, 2, 1})},
        {std::numeric_limits<int64_t>::min(), Bytes({0xF8, 0, 0, 0, 0, 0, 0, 0, 0x80})},
    };
    for (const Case& c : cases)
    {
        std::string out;
        PortableBinaryOArchive o(out, JuceKorvaneLib::PortableArchive::kNoHeader);
        o.SaveInteger(c.value);
        EXPECT_EQ(out, Bytes({0x00}) + c.bytes) << c.value;
        PortableBinaryIArchive in(out, JuceKorvaneLib::PortableArchive::kNoHeader);
        EXPECT_EQ(in.LoadInteger(8), c.value);
        EXPECT_EQ(in.Remaining(), 0u);
    }

    // Strings carry their length; a class's preamble is written once per archive.
    std::string out;
    {
        PortableBinaryOArchive o(out);
        o.SaveString("midi");
        o.BeginClass("C", 2);
        o.BeginClass("C", 2);
        o.SaveByte(0x7F);
    }
    EXPECT_EQ(out, Header() + Bytes({0x01, 0x04}) + "midi" + Bytes({0x00, 0x01, 0x02, 0x7F}));
    PortableBinaryIArchive in(out);
    EXPECT_EQ(in.GetLibraryVersion(), 10);
    EXPECT_EQ(in.LoadString(), "midi");
    EXPECT_EQ(in.BeginClass("C", 2), 2u);
    EXPECT_EQ(in.BeginClass("C", 2), 2u);
    EXPECT_EQ(in.LoadByte(), 0x7F);
    EXPECT_THROW(in.LoadByte(), PortableArchiveError);

    PortableBinaryIArchive narrow(Bytes({0x00, 0x03, 1, 2, 3}), JuceKorvaneLib::PortableArchive::kNoHeader);
    EXPECT_THROW(narrow.LoadInteger(2), PortableArchiveError);
}

// Where the samples folder of a product is, for each way an install and the
// program-data folder can hold one: an install with a "sample" folder beside
// its resources takes (or makes) the product's folder there, even when the
// program-data folder of an earlier install holds samples; any other keeps
// (or makes) it in the program-data folder. The hardware's lookup of an
// existing folder agrees once the folder is made.
TEST(SamplesFolderRule, TheInstallsSampleFolderBeforeTheProgramDataFolder)
{
    namespace fs = std::filesystem;
    ProgramDataFolder();
    Resources& resources = Resources::GetInstance();
    const fs::path programData = resources.GetProgramDataPath();
    ASSERT_FALSE(programData.empty());
    const fs::path install = programData.parent_path() / (programData.filename().string() + "_install");
    const std::string previous = resources.GetResourcesFolder();
    fs::create_directories(install / "Resources");
    resources.SetResourcesFolder((install / "Resources").string() + "/");

    enum Where { kProgramData, kBeside };
    struct Case
    {
        const char* product;
        bool besideFolder;      // the install has a "sample" folder
        bool besideSamples;     // ... holding the product's folder with a file
        int programDataFiles;   // -1: no product folder in the program-data folder
        Where expected;
    };
    const Case cases[] = {
        {"Rule None", false, false, -1, kProgramData},
        {"Rule Earlier", false, false, 1, kProgramData},
        {"Rule Fresh", true, false, -1, kBeside},
        {"Rule Shipped", true, true, -1, kBeside},
        {"Rule Both", true, true, 1, kBeside},
        {"Rule Earlier Only", true, false, 1, kBeside},
        {"Rule Empty", true, true, 0, kBeside},
    };
    for (const Case& c : cases)
    {
        fs::remove_all(install / "sample");
        if (c.besideFolder)
            fs::create_directories(install / "sample");
        if (c.besideSamples)
            WriteFile(install / "sample" / c.product / "a.raw12b", "abc");
        if (c.programDataFiles >= 0)
            fs::create_directories(programData / "Korvane" / "Samples" / c.product);
        if (c.programDataFiles > 0)
            WriteFile(programData / "Korvane" / "Samples" / c.product / "b.raw12b", "abc");
        const fs::path expected = c.expected == kBeside ? install / "sample" / c.product
                                                        : programData / "Korvane" / "Samples" / c.product;
        const std::string folder = ISamplesManager::GetSamplesFolder(c.product);
        EXPECT_EQ(fs::path(folder).lexically_normal(), expected.lexically_normal()) << c.product;
        EXPECT_TRUE(fs::is_directory(expected)) << c.product;
        const std::optional<std::string> found = resources.FindSamplesFolder(c.product);
        ASSERT_TRUE(found.has_value()) << c.product;
        EXPECT_EQ(fs::path(*found).lexically_normal(), expected.lexically_normal()) << c.product;
    }
    resources.SetResourcesFolder(previous);
    std::error_code ec;
    fs::remove_all(install, ec);
}

} // namespace
} // namespace Korvane::WrapperLib::Testing
