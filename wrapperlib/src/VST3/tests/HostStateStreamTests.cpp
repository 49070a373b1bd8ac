// Reading the host state from the host's stream: every accepted form, the
// refusals, the cap on the stream's length, and the debug dumps of streams
// and presets.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <optional>
#include <sstream>
#include <vector>

#include <unistd.h>

#include "wrapperlib/VST3/HostStateChunk.h"
#include "jucekorvanelib/Preset/TextArchive.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "public.sdk/source/common/memorystream.h"

namespace Korvane::WrapperLib {
namespace {

using namespace Steinberg;
using JuceKorvaneLib::PresetData;

// Builds host-state bytes in memory, feeds them to HostStateChunk through IBStream objects and
// checks the result as well as what is left behind: the target preset, the stream position, the
// dump files. Chunk gives the well-formed base text; QuotingChunk, Vst2 and ChildFlood vary it,
// and EndlessStream stands in where the length alone must decide. The StateDumps fixture points
// two process-wide singletons, Resources and CLog, at a temporary folder and at itself, so what
// its SetUp redirects its TearDown has to hand back.
std::string Chunk(const std::string& name)
{
    PresetData p;
    p.mId.mName = name;
    p.mId.mPack = "Bank";
    p.mId.mInstrumentId = 66;
    p.mParameters["Cutoff"] = 0.25f;
    return HostStateChunk::Write(p);
}

// A chunk whose comment quotes the archive header, as a user may type it.
std::string QuotingChunk(const std::string& name)
{
    PresetData p;
    p.mId.mName = name;
    p.mId.mPack = "Bank";
    p.mId.mInstrumentId = 66;
    // With " 10" behind it, the quoted header looks like the start of a further chunk. A reader
    // that simply takes the last header in the bytes would begin in the middle of this comment,
    // while the record's real start lies before it.
    p.mId.mComment = std::string("see ") + HostStateChunk::kArchiveHeader + " 10 for the format";
    p.mParameters["Cutoff"] = 0.25f;
    return HostStateChunk::Write(p);
}

// Four million smallest child identities behind a record's start: every
// size check of the stream passes, and no real preset has such a list.
std::string ChildFlood()
{
    std::ostringstream os;
    {
        JuceKorvaneLib::TextArchiveWriter ar(os);
        ar.WritePreamble(JuceKorvaneLib::ArchiveClass::PresetData, JuceKorvaneLib::kPresetClassVersion);
        JuceKorvaneLib::PresetDataId id;
        id.Save(ar);
        ar.WritePreamble(JuceKorvaneLib::ArchiveClass::VectorOfPresetDataId, 0);
        // The count is honest: the loop below supplies all 4000000 items at 8 bytes each, about 32
        // MB, so comparing the count with the bytes left finds nothing wrong.
        ar.WriteCollectionHeader(4000000, JuceKorvaneLib::kPresetClassVersion);
        ar.Finish();
    }
    std::string text = os.str();
    // Replaces the last character of the finished text with a separator, so that the identities
    // appended below continue the same record; a line feed closes the text at the very end
    // instead.
    text.back() = ' ';
    for (int i = 0; i < 4000000; ++i)
        text += "0 0 0 0 ";
    return text + "\n";
}

// Most significant byte first: 1 becomes 00 00 00 01. The result is a std::string of exactly four
// bytes, so its zero bytes survive concatenation, where a C string would end at the first one.
std::string BigEndian(uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// The VST 2 form: wrapper header, then an opaque bank ("FBCh") or program
// ("FPCh") around the chunk.
std::string Vst2(const std::string& chunk, const char* kind, bool wrapper)
{
    // These seven fields take 28 bytes. With a bank's 128 zero bytes behind them the chunk size
    // lies at offset 156 and the chunk at 160; with a program's 28 they lie at 56 and 60. The
    // outer wrapper moves everything back by another 16 bytes.
    std::string body = std::string("CcnK") + BigEndian(0) + kind + BigEndian(1) + "QrvV" + BigEndian(1) + BigEndian(1);
    // The std::string makes this a comparison of characters; two plain pointers would compare
    // addresses. Any kind other than "FPCh" gets the bank's 128 bytes.
    body += std::string(kind == std::string("FPCh") ? 28 : 128, '\0');
    body += BigEndian(static_cast<uint32_t>(chunk.size())) + chunk;
    if (!wrapper)
        return body;
    return "VstW" + BigEndian(8) + BigEndian(1) + BigEndian(0) + body;
}

struct StreamCase
{
    const char* what;
    std::string bytes;
    int64_t offset;
    tresult expected;
    const char* name; // the preset name read, for kResultOk
};

TEST(HostStateStream, AcceptedFormsAndRefusals)
{
    const std::string chunk = Chunk("Plain");
    const std::string header = HostStateChunk::kArchiveHeader;
    // Several rows differ in which header starts the record: the second in "two headers", the
    // first in "comment quoting the header", and the middle one of three in the "Inner" row, so
    // neither "first" nor "last" is a sufficient rule. In the row cut to 200 bytes the chunk
    // starts at 176, which leaves 24 of its bytes while the size field still states the full
    // length.
    const StreamCase cases[] = {
        {"empty", "", 0, kInvalidArgument, ""},
        {"plain", chunk, 0, kResultOk, "Plain"},
        {"junk then one header", "xyz\x01\x02" + Chunk("Behind"), 0, kResultOk, "Behind"},
        {"two headers", "junk" + header + " " + Chunk("Second"), 0, kResultOk, "Second"},
        {"non-zero offset", "PREFIX!" + Chunk("Offset"), 7, kResultOk, "Offset"},
        {"offset past junk", "junkjunk" + std::string("j") + Chunk("Far"), 3, kResultOk, "Far"},
        {"vst2 bank with wrapper", Vst2(Chunk("Bank2"), "FBCh", true), 0, kResultOk, "Bank2"},
        {"vst2 program", Vst2(Chunk("Prog2"), "FPCh", false), 0, kResultOk, "Prog2"},
        {"vst2 empty chunk", Vst2("", "FBCh", true), 0, kResultFalse, ""},
        {"vst2 chunk size beyond the bytes", Vst2(Chunk("X"), "FBCh", true).substr(0, 200), 0, kResultFalse, ""},
        {"no header", std::string(4096, '\xA5'), 0, kResultFalse, ""},
        {"one byte", std::string(1, '\0'), 0, kResultFalse, ""},
        {"header then damage", chunk.substr(0, chunk.size() / 2), 0, kResultFalse, ""},
        {"header then cut line feed", chunk.substr(0, chunk.size() - 1), 0, kResultFalse, ""},
        {"comment quoting the header", QuotingChunk("Quoted"), 0, kResultOk, "Quoted"},
        {"junk then a comment quoting the header", "xyz" + QuotingChunk("Quoted"), 0, kResultOk, "Quoted"},
        {"wrapper header then a comment quoting it", "junk" + header + " " + QuotingChunk("Inner"), 0, kResultOk,
         "Inner"},
        {"four million child identities", ChildFlood(), 0, kResultFalse, ""},
    };
    for (const StreamCase& c : cases)
    {
        // The stream works directly on the row's memory without owning it, so the row must outlive
        // the stream.
        MemoryStream stream(const_cast<char*>(c.bytes.data()), static_cast<TSize>(c.bytes.size()));
        int64 pos = 0;
        stream.seek(c.offset, IBStream::kIBSeekSet, &pos);
        PresetData target;
        // A marker for partial reads: a refusal must leave the preset as it was, even when the
        // bytes turn bad only behind a valid header.
        target.mId.mName = "Untouched";
        EXPECT_EQ(HostStateChunk::ReadState(&stream, target), c.expected) << c.what;
        if (c.expected == kResultOk)
        {
            EXPECT_EQ(target.mId.mName, c.name) << c.what;
            EXPECT_FLOAT_EQ(target.mParameters.at("Cutoff"), 0.25f) << c.what;
        }
        else
        {
            EXPECT_EQ(target.mId.mName, "Untouched") << c.what;
        }
    }
    PresetData target;
    EXPECT_EQ(HostStateChunk::ReadState(nullptr, target), kInvalidArgument);
}

// A stream that claims to be far longer than any chunk: refused before a
// single byte of it is read or allocated.
class EndlessStream : public IBStream
{
public:
    tresult PLUGIN_API queryInterface(const TUID, void**) override { return kNoInterface; }
    // The object lives on the test's stack, so the count is constant and release deletes nothing.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API read(void* buffer, int32 n, int32* done) override
    {
        ++reads;
        // Each request is filled completely and no end is ever reported; a reader that loops until
        // a short read would not stop.
        std::memset(buffer, '2', static_cast<size_t>(n));
        if (done != nullptr)
            *done = n;
        position += n;
        return kResultOk;
    }
    tresult PLUGIN_API write(void*, int32, int32*) override { return kResultFalse; }
    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override
    {
        // The end is put at 2^40, so seek(0, kIBSeekEnd) gives 1099511627776. This is the one
        // place where the claimed length shows.
        position = mode == kIBSeekEnd ? (int64(1) << 40) + pos : mode == kIBSeekCur ? position + pos : pos;
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }
    tresult PLUGIN_API tell(int64* pos) override
    {
        *pos = position;
        return kResultOk;
    }
    int64 position = 0;
    int reads = 0;
};

TEST(HostStateStream, OversizedStreamIsRefusedBeforeReading)
{
    EndlessStream stream;
    PresetData target;
    EXPECT_EQ(HostStateChunk::ReadState(&stream, target), kResultFalse);
    EXPECT_LE(stream.reads, 1); // the one-byte probe at most
    // ReadRest called directly has to refuse as well; it reports that with an empty optional
    // instead of a result code.
    EXPECT_FALSE(HostStateChunk::ReadRest(stream).has_value());
}

TEST(HostStateStream, HeaderSearchAndStartTest)
{
    const std::string header = HostStateChunk::kArchiveHeader;
    struct Case
    {
        std::string bytes;
        bool starts;
        int64_t position; // after SeekToArchiveHeader
    };
    // In the fourth row the headers begin at 2 and at 2 + 25 + 2 = 29; expecting 29 pins down that
    // the search goes to the last one. Without a header the position stays at 0.
    const Case cases[] = {
        {header + " 10 x", true, 0},
        {header, false, 0}, // exactly 25 bytes: not more than 25
        {"ab" + header + " 10", false, 2},
        {"ab" + header + "cd" + header + "ef", false, 29},
        {"nothing here", false, 0},
    };
    for (const Case& c : cases)
    {
        MemoryStream stream(const_cast<char*>(c.bytes.data()), static_cast<TSize>(c.bytes.size()));
        EXPECT_EQ(HostStateChunk::StreamStartsWithArchiveHeader(stream), c.starts) << c.bytes;
        // The -1 exposes a tell that writes nothing. The start test must put the position back to
        // 0 before the search runs on the same stream.
        int64 pos = -1;
        stream.tell(&pos);
        EXPECT_EQ(pos, 0) << c.bytes;
        HostStateChunk::SeekToArchiveHeader(stream);
        stream.tell(&pos);
        EXPECT_EQ(pos, c.position) << c.bytes;
    }
}

// ------------------------------------------------------------ debug dumps

class StateDumps : public ::testing::Test, public CLog::Output
{
protected:
    void SetUp() override
    {
        // The process id keeps simultaneous runs apart, and remove_all clears what an earlier
        // process with the same id may have left.
        folder = std::filesystem::temp_directory_path() / ("qv-statedumps-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // Has to be fetched before the next line replaces it, or TearDown would restore the
        // temporary folder.
        previousFolder = Resources::GetInstance().GetResourcesFolder();
        Resources::GetInstance().SetResourcesFolder(folder.string());
        CLog& log = CLog::GetInstance();
        log.SetLogInRelease(true);
        log.SetOutput(this);
    }
    void TearDown() override
    {
        // The log was given a pointer to this fixture, so it must be detached before the fixture
        // is destroyed.
        CLog::GetInstance().SetOutput(nullptr);
        CLog::GetInstance().SetCategoryLevel("state", kLogWarning);
        Resources::GetInstance().SetResourcesFolder(previousFolder);
        std::filesystem::remove_all(folder);
    }
    void OnNewLine(const std::string& line) override { lines.push_back(line); }
    std::optional<std::string> FileText(const std::string& name) const
    {
        std::ifstream in(folder / name, std::ios::binary);
        // A missing file and an empty one are different outcomes: "below debug" expects no file,
        // "empty stream" expects a file without content.
        if (!in.is_open())
            return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Logged(const std::string& text) const
    {
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::filesystem::path folder;
    std::string previousFolder;
    std::vector<std::string> lines;
};

TEST_F(StateDumps, StreamDumpWritesTheUnreadRestAndKeepsThePosition)
{
    struct Case
    {
        const char* what;
        int32_t level;        // of the category "state"
        std::string bytes;
        int64 position;       // where the stream stands before the dump
        std::optional<std::string> file; // the dump's content; none: no file
        bool errorLine;
    };
    const std::string chunk = Chunk("Dumped");
    const Case cases[] = {
        {"below debug", kLogInfo, chunk, 0, std::nullopt, false},
        {"whole stream", kLogDebug, chunk, 0, chunk, false},
        {"from the position", kLogDebug, "xyz" + chunk, 3, chunk, false},
        {"empty stream", kLogDebug, "", 0, std::string(), true},
    };
    for (const Case& c : cases)
    {
        lines.clear();
        // The rows share one file name and mostly the same content, so a dump left by an earlier
        // row could pass for this row's.
        std::filesystem::remove(folder / "dump.bin");
        CLog::GetInstance().SetCategoryLevel("state", c.level);
        MemoryStream stream;
        int32 written = 0;
        if (!c.bytes.empty())
            stream.write(const_cast<char*>(c.bytes.data()), static_cast<int32>(c.bytes.size()), &written);
        int64 pos = -1;
        // Writing leaves the stream at its end; without this seek there would be no unread rest to
        // dump.
        stream.seek(c.position, IBStream::kIBSeekSet, &pos);
        HostStateChunk::DumpStreamToFile(stream, "dump.bin");
        EXPECT_EQ(FileText("dump.bin"), c.file) << c.what;
        stream.tell(&pos);
        EXPECT_EQ(pos, c.position) << c.what;
        EXPECT_EQ(Logged("Error when writing file to stream"), c.errorLine) << c.what;
        // What the state reader sees afterwards is untouched.
        if (!c.bytes.empty())
        {
            PresetData read;
            // Runs without another seek, so it succeeds only if the dump left the stream where the
            // record starts.
            EXPECT_EQ(HostStateChunk::ReadState(&stream, read), kResultOk) << c.what;
            EXPECT_EQ(read.mId.mName, "Dumped") << c.what;
        }
    }
}

TEST_F(StateDumps, PresetDumpIsTheChunkText)
{
    PresetData preset;
    HostStateChunk::Read(Chunk("Dumped"), preset);
    CLog::GetInstance().SetCategoryLevel("state", kLogInfo);
    HostStateChunk::DumpPresetDataToFile(preset, "preset.bin");
    // Checking for absence first proves that the file read below comes from the second call, made
    // at debug level.
    EXPECT_FALSE(FileText("preset.bin").has_value());
    CLog::GetInstance().SetCategoryLevel("state", kLogDebug);
    HostStateChunk::DumpPresetDataToFile(preset, "preset.bin");
    const std::optional<std::string> text = FileText("preset.bin");
    ASSERT_TRUE(text.has_value());
    PresetData back;
    HostStateChunk::Read(*text, back);
    EXPECT_EQ(back.mId.mName, "Dumped");
    EXPECT_FLOAT_EQ(back.mParameters["Cutoff"], 0.25f);
    // A name that would leave the resources folder writes nothing.
    HostStateChunk::DumpPresetDataToFile(preset, "../escaped.bin");
    // The level is still debug here, so it is the name that keeps the file from being written, not
    // the log level.
    EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "escaped.bin"));
}

} // namespace
} // namespace Korvane::WrapperLib
