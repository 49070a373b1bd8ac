// Preset files on disk: reading, identity reads, the name/folder rewrite,
// companions, saves that fail without harming the previous file, versions.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include "PresetTestSupport.h"

using namespace Korvane::JuceKorvaneLib;
using namespace PresetTest;
namespace fs = std::filesystem;

namespace {

// 0.5 is exact in binary, so tests may compare a preset that was written and read back with plain
// equality.
PresetData MakePreset(const std::string& name, const std::string& pack, bool factory = false)
{
    PresetData data;
    data.mId.mName = name;
    data.mId.mPack = pack;
    data.mId.mIsFactory = factory;
    data.mId.mInstrumentId = 66;
    data.mId.mInstrumentVersion = "1.0.0";
    data.mId.mVariationIndex = 0;
    data.mParameters["Cutoff"] = 0.5f;
    data.mDataParameters["Blob"] = "bytes";
    return data;
}

// A tree <dir>/preset/<Factory|User>/<pack>/<name>
fs::path PresetPath(const TempDir& dir, const PresetData& data)
{
    // The factory flag of the identity picks the Factory or User folder, so a test changes the
    // path by changing the preset.
    return GetPresetFilePath(data.mId, dir / "preset", data.mId.mIsFactory);
}

// Permission bits do not stop root, so a test that relies on a read-only folder has to ask first.
bool RunningAsRoot() { return ::geteuid() == 0; }

// Files of this process cannot grow beyond a size while alive (a write past
// it fails, for root too).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Must come before the limit is lowered. By default SIGXFSZ ends the process; once
        // ignored, the write past the limit simply fails and the code under test sees an error.
        mHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &mSaved);
        rlimit small = mSaved;
        // Only the soft limit is lowered. A process without privileges could not raise the hard
        // limit again, and the destructor would then fail to restore it.
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    // Undoes the steps in reverse order: the limit goes back first, so at no moment is a low limit
    // in force while the signal could end the process.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &mSaved);
        std::signal(SIGXFSZ, mHandler);
    }

private:
    rlimit mSaved{};
    void (*mHandler)(int) = nullptr;
};

} // namespace

// The 0 passed to ReadPresetFile switches off the optional steps, the comparison with the path and
// the normalising, so the preset must come back as it was written.
TEST(PresetFiles, WriteThenReadRoundTrip)
{
    TempDir dir;
    LogCapture log;
    const PresetData data = MakePreset("Lead", "Bank");
    const fs::path path = PresetPath(dir, data);
    ASSERT_TRUE(PresetData::WritePresetFile(path, data)); // creates the folders
    EXPECT_TRUE(log.Contains("save preset to file : "));
    PresetData back;
    ASSERT_TRUE(PresetData::ReadPresetFile(path, back, 0));
    EXPECT_TRUE(back == data);
    EXPECT_TRUE(log.Contains("+ preset Lead in bank Bank from file \"" + path.string() + "\""));
    // no temporary files stay behind
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(path.parent_path()))
        (void)entry, ++files;
    EXPECT_EQ(files, 1u);
}

// Each failure has its own wording, and the tests match on it. A missing file, a text that breaks
// off and a version that is too new can be told apart in the log.
TEST(PresetFiles, ReadFailuresReportAndReturnFalse)
{
    TempDir dir;
    LogCapture log;
    PresetData out;
    EXPECT_FALSE(PresetData::ReadPresetFile(dir / "missing", out, 0));
    EXPECT_TRUE(log.Contains("Could not read preset. File not found: \"" + (dir / "missing").string() + "\""));

    WriteAll(dir / "damaged", "22 serialization::archive 10 0 7 0 7 5 ab");
    EXPECT_FALSE(PresetData::ReadPresetFile(dir / "damaged", out, 0));
    EXPECT_TRUE(log.Contains("Invalid preset : could not read data \"\"" + (dir / "damaged").string() +
                             "\"\" with error : input stream error"));

    // The archive is well formed up to its version, 10, and is refused for that number alone, not
    // for a damaged stream.
    WriteAll(dir / "tooNew", "22 serialization::archive 10 0 10 0 7\n");
    EXPECT_FALSE(PresetData::ReadPresetFile(dir / "tooNew", out, 0));
    EXPECT_TRUE(log.Contains("with error : PresetData version 10 is too high. Can't read preset."));

    PresetDataId id;
    // The identity read words a missing file differently: the general "could not read data", where
    // the full read says "File not found".
    EXPECT_FALSE(PresetData::ReadPresetId(dir / "missing", id, 0));
    EXPECT_TRUE(log.Contains("Invalid preset : could not read data"));
}

// The file does not exist; the failure message is just the way to see the quoting. The escape
// character is "&", so it has to be doubled itself: a"b&c is logged as a&"b&&c.
TEST(PresetFiles, QuotedPathsEscapeQuotesAndAmpersands)
{
    TempDir dir;
    LogCapture log;
    PresetData out;
    EXPECT_FALSE(PresetData::ReadPresetFile(dir / "a\"b&c", out, 0));
    EXPECT_TRUE(log.Contains("\"" + dir.Path().string() + "/a&\"b&&c\""));
}

// An identity read may not depend on anything stored behind the identity. The shortened file
// proves it: the identity comes back whole, while a full read of the same file fails.
TEST(PresetFiles, IdentityReadStopsAfterTheIdentity)
{
    TempDir dir;
    LogCapture log;
    PresetData data = MakePreset("Pad", "Bank");
    data.mId.mComment = "kept";
    std::string text = ArchiveOf(data);
    // cut the file right after the identity: the children and maps are gone
    const size_t cut = text.find(" 0 0 0 7 ");
    // The cut position is found by searching the archive text of this very preset. Should the
    // format or MakePreset change, the search may fail, and the test stops here instead of testing
    // an arbitrary cut.
    ASSERT_NE(cut, std::string::npos);
    WriteAll(dir / "Bank" / "Pad", text.substr(0, cut));
    PresetDataId id;
    ASSERT_TRUE(PresetData::ReadPresetId(dir / "Bank" / "Pad", id, 0));
    EXPECT_EQ(id.mComment, "kept");
    PresetData whole;
    EXPECT_FALSE(PresetData::ReadPresetFile(dir / "Bank" / "Pad", whole, 0));
}

// With kReadCheckFileSystem the path on disk overrides the stored identity, and the corrected
// preset is written back during the read. The table holds the stored identity, the place on disk
// and the number of rewrites expected.
TEST(PresetFiles, RenamedAndMovedFilesAreRewrittenOnce)
{
    struct Case
    {
        const char* what;
        std::string name, pack;    // stored
        std::string file, folder;  // on disk
        int32_t playlist;
        std::string expectName, expectPack;
        size_t rewrites;
    };
    // The file name wins in every row, even when just the letter case differs. The folder wins
    // only for ordinary presets: a playlist preset keeps its stored pack. In the last row, Old in
    // Bank found as Other/New becomes New in Bank, with one rewrite.
    const Case cases[] = {
        {"renamed", "Old", "Bank", "New", "Bank", 0, "New", "Bank", 1},
        {"moved", "Lead", "Bank", "Lead", "Other", 0, "Lead", "Other", 1},
        {"case only", "lead", "Bank", "Lead", "Bank", 0, "Lead", "Bank", 1},
        {"playlist keeps pack", "Lead", "Bank", "Lead", "Other", 1, "Lead", "Bank", 0},
        {"playlist renamed", "Old", "Bank", "New", "Other", 2, "New", "Bank", 1},
    };
    for (const Case& c : cases)
    {
        TempDir dir;
        LogCapture log;
        PresetData data = MakePreset(c.name, c.pack);
        data.mId.mPlaylistPreset = c.playlist;
        const fs::path path = dir / "User" / c.folder / c.file;
        // Written as raw text, not through WritePresetFile, because that would log a save of its
        // own and upset the count of rewrites.
        WriteAll(path, ArchiveOf(data));
        PresetData read;
        ASSERT_TRUE(PresetData::ReadPresetFile(path, read, kReadCheckFileSystem)) << c.what;
        EXPECT_EQ(read.mId.mName, c.expectName) << c.what;
        EXPECT_EQ(read.mId.mPack, c.expectPack) << c.what;
        EXPECT_EQ(log.Count("save preset to file : "), c.rewrites) << c.what;
        // the file itself now carries the corrected identity
        PresetData stored = FromArchive(ReadAll(path));
        EXPECT_EQ(stored.mId.mName, c.expectName) << c.what;
        EXPECT_EQ(stored.mId.mPack, c.expectPack) << c.what;
        EXPECT_EQ(stored.mParameters, data.mParameters) << c.what;
        // a second read finds nothing to change
        const std::string before = ReadAll(path);
        PresetDataId id;
        ASSERT_TRUE(PresetData::ReadPresetId(path, id, kReadCheckFileSystem)) << c.what;
        // The log is not cleared between the two reads, so an unchanged total means that the
        // second one saved nothing.
        EXPECT_EQ(log.Count("save preset to file : "), c.rewrites) << c.what;
        EXPECT_EQ(ReadAll(path), before) << c.what;
    }
}

// The preset is readable, but its name differs from the file's. When the rewrite this calls for
// fails, the whole read fails, and the old text must remain.
TEST(PresetFiles, ConsistencyRewriteThatCannotWriteFailsTheReadAndKeepsTheFile)
{
    TempDir dir;
    LogCapture log;
    PresetData data = MakePreset("Old", "Bank");
    // 300 entries whose names alone take at least 6 characters each come to more than 1800 bytes,
    // well beyond the 1024 allowed below.
    for (int i = 0; i < 300; ++i)
        data.mParameters["Param" + std::to_string(i)] = 0.25f;
    const fs::path path = dir / "User" / "Bank" / "New";
    WriteAll(path, ArchiveOf(data));
    const std::string before = ReadAll(path);
    PresetData read;
    bool result = true;
    {
        // The limit holds for the whole process, so the inner block ends it before the checks that
        // follow.
        FileSizeLimit limit(1024);
        result = PresetData::ReadPresetFile(path, read, kReadCheckFileSystem);
    }
    EXPECT_FALSE(result);
    EXPECT_TRUE(log.Contains("could not reopen preset for save for error checking permissions: " + path.string()));
    EXPECT_TRUE(log.Contains("Invalid preset : could not read data"));
    EXPECT_EQ(ReadAll(path), before);
}

// A factory preset's favourite flag can be overridden by a small companion file kept outside the
// preset tree. The test goes through the cases in turn: no companion, a valid one, a shared one,
// one for a user preset and a damaged one.
TEST(PresetFiles, FactoryCompanions)
{
    TempDir dir;
    LogCapture log;
    PresetData factory = MakePreset("Bell", "Factory", true);
    factory.mId.mIsFavorite = false;
    const fs::path path = dir / "preset" / "Factory" / "Factory" / "Bell";
    WriteAll(path, ArchiveOf(factory));
    // The companion mirrors the path from "preset" downwards inside a FactoryEdit folder next to
    // it, with ".info" added to the name.
    EXPECT_EQ(GetFactoryEditInfoPath(path), dir / "FactoryEdit" / "preset" / "Factory" / "Factory" / "Bell.info");

    PresetData read;
    ASSERT_TRUE(PresetData::ReadPresetFile(path, read, 0));
    EXPECT_FALSE(read.mId.mIsFavorite); // no companion: the file's flag

    PresetDataId favourite = factory.mId;
    favourite.mIsFavorite = true;
    ASSERT_TRUE(WriteFactoryEditInfo(path, favourite));
    // The last value is the favourite flag. The damaged companion further down has an x in the
    // same place.
    EXPECT_EQ(ReadAll(GetFactoryEditInfoPath(path)), "22 serialization::archive 10 0 7 1\n");
    ASSERT_TRUE(PresetData::ReadPresetFile(path, read, 0));
    EXPECT_TRUE(read.mId.mIsFavorite); // the companion wins
    PresetDataId id;
    ASSERT_TRUE(PresetData::ReadPresetId(path, id, 0));
    EXPECT_TRUE(id.mIsFavorite);

    // "Vintage Factory" shares the companions of "Factory"
    const fs::path vintage = dir / "preset" / "Factory" / "Vintage Factory" / "Bell";
    // Both folder names lead to one companion, so marking "Bell" in one of them marks it in the
    // other.
    EXPECT_EQ(GetFactoryEditInfoPath(vintage), GetFactoryEditInfoPath(path));
    WriteAll(vintage, ArchiveOf(factory));
    ASSERT_TRUE(PresetData::ReadPresetFile(vintage, read, 0));
    EXPECT_TRUE(read.mId.mIsFavorite);

    // a user preset's companion is never read
    PresetData user = MakePreset("Bell", "Factory", false);
    const fs::path userPath = dir / "preset" / "User" / "Factory" / "Bell";
    WriteAll(userPath, ArchiveOf(user));
    // Writing a companion for a user preset succeeds, but reading that preset ignores it and keeps
    // the flag from the file.
    ASSERT_TRUE(WriteFactoryEditInfo(userPath, favourite));
    ASSERT_TRUE(PresetData::ReadPresetFile(userPath, read, 0));
    EXPECT_FALSE(read.mId.mIsFavorite);

    // a damaged companion leaves the file's flag
    WriteAll(GetFactoryEditInfoPath(path), "22 serialization::archive 10 0 7 x");
    // A companion that cannot be read does not fail the preset. Only the direct read of the
    // companion reports the problem.
    ASSERT_TRUE(PresetData::ReadPresetFile(path, read, 0));
    EXPECT_FALSE(read.mId.mIsFavorite);
    EXPECT_FALSE(ReadFactoryEditInfo(path, id));
}

TEST(PresetFiles, CompanionsRefuseNamesThatLeaveTheirFolder)
{
    TempDir dir;
    PresetDataId id;
    id.mIsFavorite = true;
    // The first path has ".." where the pack belongs, the second where the name belongs. Both
    // positions go into the companion's path, so both are checked.
    for (const fs::path& path : {dir / "preset" / "Factory" / ".." / "x", dir / "preset" / "Factory" / "Bank" / ".."})
    {
        EXPECT_FALSE(WriteFactoryEditInfo(path, id)) << path;
    }
    // The refusal comes before any folder is created.
    EXPECT_FALSE(fs::exists(dir / "FactoryEdit"));
}

// A folder at the target must make the save fail without being replaced. An empty path is turned
// down earlier, with its own message.
TEST(PresetFiles, WritingOverAFolderFailsAndKeepsIt)
{
    TempDir dir;
    LogCapture log;
    fs::create_directories(dir / "Bank" / "Lead");
    EXPECT_FALSE(PresetData::WritePresetFile(dir / "Bank" / "Lead", MakePreset("Lead", "Bank")));
    EXPECT_TRUE(log.Contains("Writing preset to a file that already exists.\"" + (dir / "Bank" / "Lead").string()));
    EXPECT_TRUE(fs::is_directory(dir / "Bank" / "Lead"));
    EXPECT_FALSE(PresetData::WritePresetFile(fs::path(), MakePreset("Lead", "Bank")));
    EXPECT_TRUE(log.Contains("Couldn't write preset file, empty path"));
}

// Three kinds of failure are tried against one good file, whose bytes are compared after each. The
// new content has to be complete and verified before it takes the old file's place.
TEST(PresetFiles, FailedSavesKeepThePreviousFileByteForByte)
{
    TempDir dir;
    LogCapture log;
    const PresetData previous = MakePreset("Lead", "Bank");
    const fs::path path = dir / "Bank" / "Lead";
    ASSERT_TRUE(PresetData::WritePresetFile(path, previous));
    const std::string before = ReadAll(path);

    // 1. the new content does not read back equal: a characteristics group
    //    whose name holds the text's separators
    PresetData unreadable = MakePreset("Lead", "Bank");
    unreadable.mId.mCharacteristics["A,B;C"] = {"x|y"};
    EXPECT_FALSE(PresetData::WritePresetFile(path, unreadable));
    EXPECT_TRUE(log.Contains("error while writing preset "));
    EXPECT_EQ(ReadAll(path), before);

    // 2. the stream fails part-way: the file size limit stops the write
    PresetData big = MakePreset("Lead", "Bank");
    // 2000 entries are far more than 4096 bytes can hold, so the write stops part-way and not at
    // its first byte.
    for (int i = 0; i < 2000; ++i)
        big.mParameters["Param" + std::to_string(i)] = 0.25f;
    bool written = true;
    {
        FileSizeLimit limit(4096);
        written = PresetData::WritePresetFile(path, big);
    }
    EXPECT_FALSE(written);
    EXPECT_TRUE(log.Contains("Failed to write data to "));
    EXPECT_EQ(ReadAll(path), before);

    // 3. the folder cannot be written to
    if (!RunningAsRoot())
    {
        // Without write permission on the folder no new file can be created in it, although the
        // preset file itself is still writable. The permissions are restored before anything else,
        // so that the temporary folder can be removed at the end.
        fs::permissions(path.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(PresetData::WritePresetFile(path, MakePreset("Lead", "Bank")));
        fs::permissions(path.parent_path(), fs::perms::owner_all);
        EXPECT_TRUE(log.Contains("could not reopen preset for save for error checking permissions: " + path.string()));
        EXPECT_EQ(ReadAll(path), before);
    }
    // no temporary file is left in the folder
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(path.parent_path()))
        (void)entry, ++files;
    // Counted once for all the attempts above: a temporary file left by any of them would raise
    // the number.
    EXPECT_EQ(files, 1u);
}

// Each save reads its own output back and compares it. Were that comparison exact, a preset
// holding a value like this one could not be saved at all.
TEST(PresetFiles, ValuesThatComeBackWithinToleranceStillSave)
{
    // a float that 8 digits do not bring back bit for bit (between 10 and 16
    // the decimal step of 8 digits is coarser than the float step)
    float value = 10.f;
    // Between 8 and 16 neighbouring floats are about 0.00000095 apart, while 8 digits from 10
    // upwards step by 0.000001. Now and then two floats therefore share one text, and the loop
    // walks up from 10 until it meets one that reads back as its neighbour.
    for (int i = 0; i < 100000; ++i)
    {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 8);
        float back = 0.f;
        std::from_chars(buf, r.ptr, back);
        if (back != value)
            break;
        value = std::nextafter(value, 20.f);
    }
    TempDir dir;
    PresetData data = MakePreset("Lead", "Bank");
    data.mParameters["Fine"] = value;
    ASSERT_TRUE(PresetData::WritePresetFile(dir / "Bank" / "Lead", data));
    PresetData back;
    ASSERT_TRUE(PresetData::ReadPresetFile(dir / "Bank" / "Lead", back, 0));
    // Confirms that the search really found such a value; otherwise the save would have proved
    // nothing about the tolerance.
    EXPECT_NE(back.mParameters.at("Fine"), value);
    EXPECT_NEAR(back.mParameters.at("Fine"), value, 1e-5f);
}

// A name or pack that is empty, a dot name or one holding a separator must stop the save before a
// folder is made. Each case therefore uses a root that does not exist yet and checks that it still
// does not.
TEST(PresetFiles, SavesRefuseMissingOrUnsafeNamesBeforeTouchingTheDisk)
{
    struct Case
    {
        const char* name;
        const char* pack;
        const char* message;
    };
    const Case cases[] = {
        {"Lead", "", "can not save a preset that has no pack nor preset name : p : Lead sd :  pk :  i : Quirvel"},
        {"", "Bank", "can not save a preset that has no pack nor preset name : "},
        {"Lead", "..", "is not a valid file name"},
        {"Lead", ".", "is not a valid file name"},
        {"..", "Bank", "is not a valid file name"},
        {"a/b", "Bank", "is not a valid file name"},
        {"Lead", "x\\y", "is not a valid file name"},
    };
    for (const Case& c : cases)
    {
        TempDir dir;
        LogCapture log;
        PresetData data = MakePreset(c.name, c.pack);
        EXPECT_FALSE(data.SaveToFile((dir / "root").string())) << c.name << "|" << c.pack;
        EXPECT_TRUE(log.Contains(c.message)) << c.name << "|" << c.pack;
        EXPECT_FALSE(fs::exists(dir / "root")) << c.name << "|" << c.pack;
    }
    TempDir dir;
    LogCapture log;
    PresetData data = MakePreset("Lead", "Bank");
    EXPECT_FALSE(data.SaveToFileFromFullPath(""));
    EXPECT_TRUE(log.Contains("can not save a preset with an empty path"));
    ASSERT_TRUE(data.SaveToFile(dir.Path().string()));
    // SaveToFile builds User/Bank/Lead below the root from the identity.
    EXPECT_TRUE(fs::is_regular_file(dir / "User" / "Bank" / "Lead"));
    // SaveToFileFromFullPath takes the path as it is: the file is called y although the preset is
    // named Lead, and the missing folder x is created.
    ASSERT_TRUE(data.SaveToFileFromFullPath((dir / "x" / "y").string()));
    EXPECT_TRUE(fs::is_regular_file(dir / "x" / "y"));
}

// Reads one file with and without kReadNormalize to separate the steps that run on each read from
// those that need the flag.
TEST(PresetFiles, ReadRunsVariationPartAndCleanUpSteps)
{
    TempDir dir;
    // a host multi without part members: they are taken from the children
    PresetData host;
    host.mId.mName = "Multi";
    host.mId.mPack = "Bank";
    host.mId.mInstrumentId = 60;
    host.mId.mMode = 1;
    host.mId.mInstrumentVersion = "5.0.0";
    // Only the first child is filled in; its instrument and version are what the read must copy
    // into part 1 of the host.
    host.mChildren.resize(2);
    host.mChildren[0].mInstrumentId = 66;
    host.mChildren[0].mInstrumentVersion = "1.2";
    host.mId.mLegacyType = "Keys";
    host.mId.mTags = {"Funky"};
    WriteAll(dir / "Bank" / "Multi", ArchiveOf(host));
    PresetData read;
    ASSERT_TRUE(PresetData::ReadPresetFile(dir / "Bank" / "Multi", read, 0));
    // Filled in although the flags are 0, so taking the parts from the children does not depend on
    // an option.
    EXPECT_EQ(read.mId.mInstrumentPart1, 66);
    EXPECT_EQ(read.mId.mInstVersionPart1, "1.2");
    EXPECT_EQ(read.mId.mInstrumentPart1VariationIdx, 0);
    EXPECT_EQ(read.mId.mVariationIndex, 0);
    EXPECT_TRUE(read.mId.mSubtype.empty());
    ASSERT_TRUE(PresetData::ReadPresetFile(dir / "Bank" / "Multi", read, kReadNormalize));
    // With the flag, the old type "Keys" and the tag "Funky" together give the subtype "Plucked
    // Keys". The read without it left the subtype empty.
    EXPECT_EQ(read.mId.mSubtype, "Plucked Keys");
    PresetDataId id;
    // The identity read applies the same clean-up as the full read, so a list built from
    // identities agrees with the loaded presets.
    ASSERT_TRUE(PresetData::ReadPresetId(dir / "Bank" / "Multi", id, kReadNormalize));
    EXPECT_EQ(id.mType, "Keys");
    EXPECT_EQ(id.mSubtype, "Plucked Keys");
}

TEST(PresetVersionTexts, Comparisons)
{
    LogCapture log;
    struct Case
    {
        const char* a;
        const char* b;
        bool greater, lower, lowerOrEqual;
    };
    // Parts compare as numbers, so 1.10 is above 1.9. A missing part counts as 0, which makes
    // 1.2.0 and 1.2 equal, and the trailing ".B" has no weight. "2", a number without a dot, gives
    // false in all three functions, so lowerOrEqual cannot be replaced by the opposite of greater.
    const Case cases[] = {
        {"1.10", "1.9", true, false, false},   {"2", "1.9", false, false, false},
        {"1.2", "1.2.1", false, true, true},    {"1.2.0", "1.2", false, false, true},
        {"0.90.1.B", "0.90.1", false, false, true}, {"-1.5", "0.1", false, true, true},
        {"", "", false, false, true},          {"3.0", "2.99", true, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(VersionAStrictlyGreaterThanVersionB(c.a, c.b), c.greater) << c.a << " vs " << c.b;
        EXPECT_EQ(IsVersionLower(c.a, c.b), c.lower) << c.a << " vs " << c.b;
        EXPECT_EQ(IsVersionLowerOrEqual(c.a, c.b), c.lowerOrEqual) << c.a << " vs " << c.b;
    }
    // Drops the messages of the table above, so the next check can only be met by the "0.0" pair.
    log.Clear();
    EXPECT_FALSE(VersionAStrictlyGreaterThanVersionB("0.0", "0.0"));
    EXPECT_TRUE(log.Contains("[operator ()] Invalid version string : 0.0"));
    // The first part is too large for an integer and becomes 0, so 0.3 is compared with 0.2 and is
    // greater.
    EXPECT_TRUE(VersionAStrictlyGreaterThanVersionB("99999999999.3", "0.2")); // overflow reads as 0
}

// The third argument picks the field: false fills the first version, true the last. Instrument 66
// leaves both empty, while 60 gets them.
TEST(PresetVersionTexts, VintrixVersions)
{
    PresetDataId id;
    id.mIsFactory = true;
    SetVintrixVersions(66, id, true);
    EXPECT_TRUE(id.mVintrixVersionFirst.empty() && id.mVintrixVersionLast.empty());
    SetVintrixVersions(60, id, false);
    EXPECT_EQ(id.mVintrixVersionFirst, "5.0.0.6875");
    EXPECT_TRUE(id.mVintrixVersionLast.empty());
    // A value already present in the first version must survive the call that sets the last one.
    id.mVintrixVersionFirst = "4.0";
    SetVintrixVersions(60, id, true);
    EXPECT_EQ(id.mVintrixVersionFirst, "4.0");
    EXPECT_EQ(id.mVintrixVersionLast, "5.0.0.6875");
}
