// Exchange archives: export and import round trips, and archives made to
// write outside the product's folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <boost/algorithm/string/trim.hpp>

#include "PresetTestSupport.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/IPresetParamWrapper.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetExchange.h"
#include "jucekorvanelib/Preset/PresetLoader.h"
#include "jucekorvanelib/Preset/TextArchive.h"
#include "ziptool/ZipFile.h"

namespace fs = std::filesystem;
using namespace Korvane::JuceKorvaneLib;
using PresetTest::LogCapture;
using PresetTest::ReadAll;
using PresetTest::TempDir;
using PresetTest::WriteAll;

namespace {

// The values are chosen to survive a round trip: 0.25 is exact in binary, so the later EXPECT_EQ
// on "Cutoff" can compare floats without a tolerance. The data parameter only names a sample; the
// file itself travels in an archive when a test attaches it.
PresetData MakeExchangePreset(const std::string& name, const std::string& pack, bool factory = false, int32_t instrument = 66)
{
    PresetData p;
    p.mId.mName = name;
    p.mId.mPack = pack;
    p.mId.mIsFactory = factory;
    p.mId.mInstrumentId = instrument;
    p.mId.mType = "Lead";
    p.mParameters["Cutoff"] = 0.25f;
    p.mDataParameters["Osc1_Sample"] = "Samples/Pads/a.wav";
    return p;
}

// The members depend on their order. dir comes first because the paths below it are built from it,
// and folders comes last because it reads samples and wavetables. Being first, dir is also
// destroyed last. images lies beside content, not below it, so the two areas can be told apart by
// prefix.
struct Sandbox
{
    TempDir dir;
    fs::path content = dir / "content";
    fs::path samples = dir / "content" / "Samples";
    fs::path wavetables = dir / "content" / "Wavetables";
    fs::path images = dir / "images";
    fs::path archive = dir / "pack.qvx";
    ContentFolders folders{{"Samples", samples}, {"Wavetables", wavetables}};

    // Only the folders are created. archive stays a bare path until a test writes to it, so a
    // failed export can be checked against whatever the test put there.
    Sandbox()
    {
        fs::create_directories(samples);
        fs::create_directories(wavetables);
        fs::create_directories(images);
    }

    // Every regular file of the sandbox outside the content and image folders
    // and the archive itself.
    std::vector<std::string> StrayFiles() const
    {
        std::vector<std::string> stray;
        for (const auto& e : fs::recursive_directory_iterator(dir.Path()))
        {
            // Folders are passed over, so a stray empty folder does not show up here and tests
            // that care look for it by name. is_regular_file follows links, hence the separate
            // is_symlink test, which also catches links to folders and links with no target.
            if (!e.is_regular_file() && !e.is_symlink())
                continue;
            const std::string p = e.path().string();
            // rfind with position 0 is a prefix test. The added slash keeps a sibling from passing
            // as content: "/t/content2/a" does not begin with "/t/content/", though it does begin
            // with "/t/content".
            if (p.rfind(content.string() + "/", 0) == 0 || p.rfind(images.string() + "/", 0) == 0 ||
                e.path() == archive)
                continue;
            stray.push_back(p);
        }
        return stray;
    }
};

// One zip entry, with its name taken exactly as given. That lets a test store names such as "../A"
// that an export would not produce.
struct Member
{
    std::string name;
    std::string content;
};

// ASSERT_TRUE needs a function returning void and leaves this helper alone, not the calling test.
// After a failed AddFile the archive is not written and the test goes on, so read the first
// failure reported.
void WriteZip(const fs::path& path, const std::vector<Member>& members)
{
    Korvane::zip::ZipFile zip;
    for (const Member& m : members)
    {
        std::istringstream is(m.content);
        ASSERT_TRUE(zip.AddFile(m.name, is)) << m.name;
    }
    // The stream closes when the helper returns, so the archive is complete on disk before the
    // caller hands the path to Import.
    std::ofstream os(path, std::ios::binary | std::ios::trunc);
    os << zip;
}

// Builds the bytes of one preset member: the preset's text archive and, when files are given, a
// second text archive with the file list right behind it in the same stream. An empty list writes
// no second archive at all, the same form an export gives a preset without files.
std::string PresetMember(PresetData preset, const std::vector<FileToImport>& files = {})
{
    std::ostringstream os;
    WritePresetArchive(os, preset);
    if (!files.empty())
    {
        TextArchiveWriter ar(os);
        SaveFilesToImport(ar, files);
        ar.Finish();
    }
    return os.str();
}

} // namespace

// Exports three presets, checks the zip's members directly, then deletes the sources and imports
// the archive again. The first import puts the sample and image back; the second shows what
// happens to a sample already there.
TEST(PresetExchange, RoundTripCarriesFilesOriginAndBankImage)
{
    LogCapture log;
    Sandbox box;
    const fs::path disk = box.dir / "source.wav";
    // The file on disk is called source.wav but is exported as Samples/Pads/a.wav. Finding it as
    // a.wav after the import shows that the path stored in the archive decides the destination,
    // not the source's name.
    WriteAll(disk, "RIFFdata");
    WriteAll(box.images / "Bank.png", "PNGBYTES");

    // The two "Pad" presets share name and bank, so both map to the member Quirvel/User/Bank/Pad
    // and collide on purpose.
    std::vector<PresetData> presets{MakeExchangePreset("Bell", "Bank", true), MakeExchangePreset("Pad", "Bank"),
                                    MakeExchangePreset("Pad", "Bank")};
    int collected = 0;
    const ExportResult result = Export(
        box.archive, presets,
        [&](PresetData& p, std::vector<FileToExport>& files) {
            // The collector runs for every preset, the duplicate included, which gives 3 calls
            // although the zip ends up with two preset members.
            ++collected;
            if (p.mId.mName == "Bell")
                files.push_back({disk, fs::path("Samples/Pads/a.wav"), {}});
        },
        box.images);
    ASSERT_TRUE(result.mSuccess) << result.mMessage;
    EXPECT_EQ(result.mMessage, "");
    EXPECT_EQ(collected, 3);
    // The duplicate is left out with the zip's warning, said twice.
    EXPECT_EQ(log.Count("This file Quirvel/User/Bank/Pad is already in the ZipFile"), 2u);
    // The caller's factory preset became a user preset remembering its origin.
    EXPECT_FALSE(presets[0].mId.mIsFactory);
    EXPECT_TRUE(presets[0].mId.mOriginalFactory);

    std::ifstream is(box.archive, std::ios::binary);
    Korvane::zip::ZipFile zip(is);
    std::vector<std::string> names;
    for (const auto& [name, content] : zip.mFiles)
        names.push_back(name);
    // "Bell" sits under User although it was passed in as a factory preset, so the change to a
    // user preset comes before the member path is formed. The bank image is stored at the top
    // level under the bank's name.
    EXPECT_EQ(names, (std::vector<std::string>{"Bank.png", "Quirvel/User/Bank/Bell", "Quirvel/User/Bank/Pad"}));

    // With both sources gone, the bytes found after the import can only have come from the
    // archive.
    fs::remove(box.images / "Bank.png");
    fs::remove(disk);
    // One preset is already in the list to show that Import appends: it stays at index 0 and the
    // size becomes 1 + 2 = 3. A caller that reuses a list has to clear it.
    std::vector<PresetData> imported{MakeExchangePreset("Earlier", "Other")};
    std::vector<PresetDataId> failed;
    int hooked = 0;
    ASSERT_TRUE(Import(
        box.archive, imported, failed, [&](PresetData&, std::vector<FileToImport>&) { ++hooked; }, box.folders,
        box.images));
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(hooked, 2);
    ASSERT_EQ(imported.size(), 3u);
    EXPECT_EQ(imported[0].mId.mName, "Earlier");
    const PresetData& bell = imported[1];
    EXPECT_EQ(bell.mId.mName, "Bell");
    EXPECT_FALSE(bell.mId.mIsFactory);
    EXPECT_TRUE(bell.mId.mOriginalFactory);
    EXPECT_EQ(bell.mId.mOriginalPackName, "Bank");
    EXPECT_EQ(bell.mId.mOriginalPresetName, "Bell");
    EXPECT_EQ(bell.mParameters.at("Cutoff"), 0.25f);
    EXPECT_EQ(imported[2].mId.mName, "Pad");
    // The sandbox created Samples but not Pads, so the import has to create missing subfolders
    // below a content folder.
    EXPECT_EQ(ReadAll(box.samples / "Pads" / "a.wav"), "RIFFdata");
    // The image arrives under the fixed staging name, not as Bank.png. It gets its final name only
    // through CommitStagedBankImage.
    EXPECT_EQ(ReadAll(box.images / kStagedBankImageName), "PNGBYTES");
    EXPECT_TRUE(box.StrayFiles().empty());

    // Staged image takes the pack's name; a pack that is no plain name is refused.
    EXPECT_FALSE(CommitStagedBankImage("../Bank", box.images));
    // The refused call above must leave the staged image in place, or this commit would find
    // nothing to rename.
    EXPECT_TRUE(CommitStagedBankImage("Bank", box.images));
    EXPECT_EQ(ReadAll(box.images / "Bank.png"), "PNGBYTES");
    // A commit moves the image instead of copying it, so a second commit has nothing left to take.
    EXPECT_FALSE(fs::exists(box.images / kStagedBankImageName));

    // A second import overwrites the existing additional file.
    WriteAll(box.samples / "Pads" / "a.wav", "old");
    imported.clear();
    // The empty braces pass no hook, which Import accepts; the file paths are then used as stored
    // in the archive.
    ASSERT_TRUE(Import(box.archive, imported, failed, {}, box.folders, box.images));
    EXPECT_EQ(ReadAll(box.samples / "Pads" / "a.wav"), "RIFFdata");
}

// Follows one preset with padded names through export and import to pin two things: the shape of a
// member without files, and the order of trimming and cutting the pack name.
TEST(PresetExchange, PresetWithoutFilesHoldsOneArchiveAndPackIsCutAfterTrimming)
{
    Sandbox box;
    std::vector<PresetData> presets{MakeExchangePreset("  Lead  ", "   Thirty Characters Pack Name!!   ")};
    ASSERT_EQ(std::string("Thirty Characters Pack Name!!").size(), 29u);
    presets[0].mId.mPack = "  Thirty Characters Pack Name!! ";
    ASSERT_TRUE(Export(box.archive, presets, {}, box.images).mSuccess);

    std::ifstream is(box.archive, std::ios::binary);
    Korvane::zip::ZipFile zip(is);
    // With no collector and no image for the bank, the preset is the zip's sole member.
    ASSERT_EQ(zip.mFiles.size(), 1u);
    // One line: a single text archive.
    const std::string& member = zip.mFiles.begin()->second;
    // A text archive ends with a newline, so a count of one means no file list follows the preset.
    EXPECT_EQ(std::count(member.begin(), member.end(), '\n'), 1);

    std::vector<PresetData> imported;
    std::vector<PresetDataId> failed;
    ASSERT_TRUE(Import(box.archive, imported, failed, {}, box.folders, box.images));
    ASSERT_EQ(imported.size(), 1u);
    // The trimmed name has 29 characters and is cut to 24, ending in "Pack N". Cutting first would
    // spend two of the 24 on the leading blanks and leave "Thirty Characters Pack".
    EXPECT_EQ(imported[0].mId.mPack, "Thirty Characters Pack N");
    EXPECT_EQ(imported[0].mId.mName, "Lead");
}

// Covers both ways an export can meet something at its target: a failure must leave it alone, a
// success must replace it.
TEST(PresetExchange, FailedExportKeepsTheFileAtTheArchivePath)
{
    LogCapture log;
    Sandbox box;
    WriteAll(box.archive, "previous archive");
    std::vector<PresetData> none;
    const ExportResult empty = Export(box.archive, none, {}, box.images);
    EXPECT_FALSE(empty.mSuccess);
    EXPECT_EQ(empty.mMessage, "Cannot export an empty preset list");
    // The log line joins message and path with no separator, while the result carries the message
    // alone.
    EXPECT_TRUE(log.Contains("Cannot export an empty preset list" + box.archive.string()));
    EXPECT_EQ(ReadAll(box.archive), "previous archive");

    // A folder in the way: the export fails and the folder stays.
    const fs::path folder = box.dir / "folder.qvx";
    // The inner folder makes folder.qvx non-empty. Its survival shows that the export did not
    // clear the target recursively to make room.
    fs::create_directories(folder / "inside");
    std::vector<PresetData> presets{MakeExchangePreset("Lead", "Bank")};
    EXPECT_FALSE(Export(folder, presets, {}, box.images).mSuccess);
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    // Folders are not counted as strays, so folder.qvx itself does not matter here; a temporary
    // file left by the failed export would.
    EXPECT_TRUE(box.StrayFiles().empty());

    // A successful export replaces the old file.
    ASSERT_TRUE(Export(box.archive, presets, {}, box.images).mSuccess);
    EXPECT_NE(ReadAll(box.archive), "previous archive");
}

// Works on text alone; the /root folders need not exist. "Wavetables" maps to a folder of another
// name, Wt, so the results show that the first path element is looked up in the table and
// replaced, not simply kept.
TEST(PresetExchange, ResolvedPathsStayBelowTheirContentFolder)
{
    const ContentFolders folders{{"Samples", "/root/Samples"}, {"Wavetables", "/root/Wt"}};
    struct Case
    {
        std::wstring path;
        std::string expected;
    };
    // Accepted paths are tidied: backslashes count as separators, and "." and doubled slashes
    // vanish. An empty result means refusal, which covers "..", absolute paths, network shares and
    // drive letters, even the relative form "c:". A folder name with no file behind it and a first
    // element missing from the table are refused too. The last row checks that wide text comes out
    // as UTF-8.
    const Case cases[] = {
        {L"Samples/Pads/a.wav", "/root/Samples/Pads/a.wav"},
        {L"Wavetables\\w.wav", "/root/Wt/w.wav"},
        {L"./Samples//x.wav", "/root/Samples/x.wav"},
        {L"Samples/../../etc/passwd", ""},
        {L"../Samples/a.wav", ""},
        {L"/etc/passwd", ""},
        {L"\\\\server\\share\\a.wav", ""},
        {L"C:/Windows/a.dll", ""},
        {L"c:Samples/a.wav", ""},
        {L"Samples", ""},
        {L"Samples/", ""},
        {L"Other/a.wav", ""},
        {L"", ""},
        {L"Samples/a\u00e9.wav", "/root/Samples/a\xc3\xa9.wav"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveContentPath(c.path, folders).string(), c.expected);
}

// Each case is a small hand-built zip, imported into a fresh sandbox with no hook. The return
// value and both lists are compared exactly, and the disk is then searched for files in the wrong
// place.
TEST(PresetExchange, HostileArchivesWriteNothingOutsideAndReportEachFailure)
{
    // result, imported and failed are independent outcomes: an import can return true and still
    // list a failed preset, or return false and still deliver others.
    struct Case
    {
        const char* label;
        std::vector<Member> members;
        bool result;
        std::vector<std::string> imported; // names
        std::vector<std::string> failed;   // names
    };
    // The process id keeps two test runs on one machine from seeing each other's file.
    const std::string outside = "/tmp/qv_exchange_outside_" + std::to_string(::getpid()) + ".txt";
    // Attaches one file with the given path to an ordinary preset, so that path is the one thing
    // in the member that can be refused.
    auto withFile = [](const std::string& name, const std::wstring& path) {
        return PresetMember(MakeExchangePreset(name, "P"), {FileToImport{path, "evil"}});
    };
    PresetData noName = MakeExchangePreset("", "P");
    // The outcomes fall into groups. A refused file path puts the preset in failed, yet Import
    // returns true. An unusable preset or pack name drops the preset from both lists, also with
    // true. A member that cannot be decoded, a broken file list or a member name with ".." makes
    // the result false, but readable presets are still delivered: C beside the garbage, and A
    // before its bad list. The ".PNG" case shows that the image test on member names respects
    // letter case.
    const std::vector<Case> cases = {
        {"dot-dot file path", {{"Quirvel/User/P/A", withFile("A", L"Samples/../../escape.txt")}}, true, {}, {"A"}},
        {"leading dot-dot", {{"Quirvel/User/P/A", withFile("A", L"../escape.txt")}}, true, {}, {"A"}},
        {"absolute file path",
         {{"Quirvel/User/P/A",
           withFile("A", std::wstring(outside.begin(), outside.end()))}},
         true,
         {},
         {"A"}},
        {"drive letter", {{"Quirvel/User/P/A", withFile("A", L"C:\\escape.txt")}}, true, {}, {"A"}},
        {"unknown folder", {{"Quirvel/User/P/A", withFile("A", L"escape.txt")}}, true, {}, {"A"}},
        {"empty name", {{"Quirvel/User/P/x", PresetMember(noName)}}, true, {}, {}},
        {"dot name", {{"Quirvel/User/P/x", PresetMember(MakeExchangePreset(".", "P"))}}, true, {}, {}},
        {"dot-dot name", {{"Quirvel/User/P/x", PresetMember(MakeExchangePreset("..", "P"))}}, true, {}, {}},
        {"slash name", {{"Quirvel/User/P/x", PresetMember(MakeExchangePreset("/", "P"))}}, true, {}, {}},
        {"dot-dot pack", {{"Quirvel/User/P/x", PresetMember(MakeExchangePreset("A", ".."))}}, true, {}, {}},
        {"upper-case PNG is a preset", {{"Quirvel/User/P/A.PNG", PresetMember(MakeExchangePreset("A.PNG", "P"))}}, true,
         {"A.PNG"}, {}},
        {"undecodable member", {{"Quirvel/User/P/B", "garbage"}, {"Quirvel/User/P/C", PresetMember(MakeExchangePreset("C", "P"))}},
         false, {"C"}, {}},
        {"bad file list",
         {{"Quirvel/User/P/A", PresetMember(MakeExchangePreset("A", "P")) + "22 serialization::archive 10 0 0 99 1"}},
         false, {"A"}, {}},
        {"dot-dot member name", {{"../A", PresetMember(MakeExchangePreset("A", "P"))}}, false, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Log and sandbox are made anew for each case, so a message or file from one case cannot
        // satisfy or spoil the checks of the next.
        LogCapture log;
        Sandbox box;
        WriteZip(box.archive, c.members);
        std::vector<PresetData> imported;
        std::vector<PresetDataId> failed;
        EXPECT_EQ(Import(box.archive, imported, failed, {}, box.folders, box.images), c.result);
        std::vector<std::string> importedNames, failedNames;
        for (const PresetData& p : imported)
            importedNames.push_back(p.mId.mName);
        for (const PresetDataId& id : failed)
            failedNames.push_back(id.mName);
        EXPECT_EQ(importedNames, c.imported);
        EXPECT_EQ(failedNames, c.failed);
        // Catches "Samples/../../escape.txt" had it been joined to the content folder:
        // content/Samples/../../escape.txt comes out as escape.txt directly in the sandbox,
        // outside content.
        EXPECT_TRUE(box.StrayFiles().empty());
        EXPECT_FALSE(fs::exists(outside));
        // StrayFiles looks no higher than the sandbox, so one level above it is checked
        // separately.
        EXPECT_FALSE(fs::exists(box.dir.Path().parent_path() / "escape.txt"));
        // The cases that return true with an empty failed list, such as "empty name", make no
        // demand on the log.
        if (!c.failed.empty() || !c.result) {
            EXPECT_FALSE(log.Lines().empty());
        }
    }
}

// One archive is damaged in two ways, first by a repeated member name and then by losing its
// second half. A folder passed as the archive comes last.
TEST(PresetExchange, DuplicateAndTruncatedArchives)
{
    LogCapture log;
    Sandbox box;
    // Two members given the same name by patching the second one's name.
    WriteZip(box.archive, {{"Quirvel/User/P/dupA", PresetMember(MakeExchangePreset("First", "P"))},
                           {"Quirvel/User/P/dupB", PresetMember(MakeExchangePreset("Second", "P"))}});
    std::string bytes = ReadAll(box.archive);
    // A zip stores a member's name both in front of its data and in the directory at its end, so
    // the loop patches every occurrence. Index 5 of "P/dupB" is the B. The length stays the same,
    // which keeps the zip's offsets valid, and each patched spot no longer matches, so the search
    // ends.
    for (size_t at = bytes.find("P/dupB"); at != std::string::npos; at = bytes.find("P/dupB"))
        bytes[at + 5] = 'A';
    WriteAll(box.archive, bytes);
    std::vector<PresetData> imported;
    std::vector<PresetDataId> failed;
    // Of two members of one name the zip reader keeps the first: that preset
    // alone is imported, and nothing lands outside the presets folders.
    EXPECT_TRUE(Import(box.archive, imported, failed, {}, box.folders, box.images));
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(imported[0].mId.mName, "First");
    EXPECT_TRUE(failed.empty());
    EXPECT_TRUE(box.StrayFiles().empty());
    imported.clear();

    // Cut in the middle: refused as a whole, nothing imported or written.
    WriteAll(box.archive, bytes.substr(0, bytes.size() / 2));
    imported.clear();
    // The cut takes away the zip's end record, without which its directory cannot be found.
    // Whatever the first half still holds is not used.
    EXPECT_FALSE(Import(box.archive, imported, failed, {}, box.folders, box.images));
    EXPECT_TRUE(imported.empty());
    EXPECT_TRUE(log.Contains("Couldn't read archive"));

    // A folder is turned down with its own message, before any attempt to read it as an archive.
    EXPECT_FALSE(Import(box.dir.Path(), imported, failed, {}, box.folders, box.images));
    EXPECT_TRUE(log.Contains("can only import regular files : "));
    EXPECT_TRUE(box.StrayFiles().empty());
}

// "Samples/Link/x.wav" has no ".." and begins with a known folder, so a check on the text alone
// would accept it. Only following the link shows that the file would land in elsewhere.
TEST(PresetExchange, LinkInsideTheContentFolderDoesNotLeadOutside)
{
    Sandbox box;
    const fs::path elsewhere = box.dir / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, box.samples / "Link");
    WriteZip(box.archive,
             {{"Quirvel/User/P/A", PresetMember(MakeExchangePreset("A", "P"), {FileToImport{L"Samples/Link/x.wav", "z"}})}});
    std::vector<PresetData> imported;
    std::vector<PresetDataId> failed;
    EXPECT_TRUE(Import(box.archive, imported, failed, {}, box.folders, box.images));
    EXPECT_TRUE(imported.empty());
    // The preset is reported like one with a refused path: listed in failed, while Import itself
    // returns true.
    ASSERT_EQ(failed.size(), 1u);
    // Checked directly, because the test puts elsewhere outside the content folder on purpose and
    // the link is the only way to it.
    EXPECT_FALSE(fs::exists(elsewhere / "x.wav"));
}

// The hook runs before the paths are resolved, so its changes go through the same check as the
// archive's own paths.
TEST(PresetExchange, HookMayPlaceFilesButNotOutside)
{
    Sandbox box;
    WriteZip(box.archive,
             {{"Quirvel/User/P/A", PresetMember(MakeExchangePreset("A", "P"), {FileToImport{L"Samples/a.wav", "a"}})},
              {"Quirvel/User/P/B", PresetMember(MakeExchangePreset("B", "P"), {FileToImport{L"Samples/b.wav", "b"}})}});
    std::vector<PresetData> imported;
    std::vector<PresetDataId> failed;
    EXPECT_TRUE(Import(
        box.archive, imported, failed,
        [](PresetData& p, std::vector<FileToImport>& files) {
            // Each member was built with one file, so files[0] exists. A moves to another content
            // folder and is accepted; B gets an absolute path and is refused, although the path in
            // the archive was fine.
            files[0].mPath = p.mId.mName == "A" ? L"Wavetables/moved.wav" : L"/tmp/../etc/b.wav";
        },
        box.folders, box.images));
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(imported[0].mId.mName, "A");
    EXPECT_EQ(ReadAll(box.wavetables / "moved.wav"), "a");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].mName, "B");
}

TEST(PresetExchange, ReadFileContentReadsAllChunks)
{
    // 3 * 8192 + 17 = 24593 bytes, three full blocks of 8192 and a short rest. The 'y' at index
    // 8192, the first byte of the second block, would expose blocks that were repeated, lost or
    // swapped.
    std::string big(3 * 8192 + 17, 'x');
    big[8192] = 'y';
    std::istringstream is(big);
    EXPECT_EQ(ReadFileContent(is), big);
    std::istringstream empty;
    EXPECT_EQ(ReadFileContent(empty), "");
}

namespace {
// The manager's part of an import: it places the files (here under the
// "Samples" folder whatever the archive said) and saves the presets.
class ImportingManager : public IPresetManager
{
public:
    ImportingManager() : IPresetManager(nullptr) {}
    // Keeps only the last path element, so "../b.wav" becomes "Samples/b.wav" and passes the later
    // check. Names are recorded in call order, which lets the test compare them with the order of
    // the archive's members.
    void InstallPresetFilesFromImport(PresetData& preset, std::vector<FileToImport>& files, bool flag) override
    {
        installed.push_back(preset.mId.mName);
        EXPECT_FALSE(flag);
        for (FileToImport& f : files)
            f.mPath = L"Samples/" + fs::path(f.mPath).filename().wstring();
    }
    std::vector<std::string> installed;
};
} // namespace

// Runs the import twice on the same archive, with a manager that moves the files to a known folder
// and with one that leaves their paths alone. Both stored paths are unacceptable as they stand, so
// the manager's hook decides the outcome.
TEST(PresetExchange, ImportThroughTheManagerSavesUserPresets)
{
    LogCapture log;
    Sandbox box;
    const fs::path saveRoot = box.dir / "presets";
    WriteZip(box.archive,
             {{"Quirvel/User/P/A", PresetMember(MakeExchangePreset("A", "P", true), {FileToImport{L"Elsewhere/a.wav", "a"}})},
              {"Quirvel/User/P/B", PresetMember(MakeExchangePreset("B", "P"), {FileToImport{L"../b.wav", "b"}})}});
    ImportingManager manager;
    // The save root has to be set before the import, since the presets are saved during the call.
    manager.SetSaveRoot(saveRoot);
    ImportThroughManagerResult result = ImportPresetsThroughManager(manager, box.archive, box.folders, box.images);
    EXPECT_EQ(manager.installed, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(ReadAll(box.samples / "a.wav"), "a");
    EXPECT_EQ(ReadAll(box.samples / "b.wav"), "b");
    EXPECT_TRUE(result.mSuccess) << result.mErrorMessage;
    ASSERT_EQ(result.mImported.size(), 2u);
    // A was stored with its factory flag set but still lands under User. The folder on disk is
    // "Quirvel V", whereas the member names in the archive begin with "Quirvel".
    EXPECT_TRUE(fs::exists(saveRoot / "Quirvel V" / "User" / "P" / "A"));
    EXPECT_TRUE(fs::exists(saveRoot / "Quirvel V" / "User" / "P" / "B"));

    // A file that stays outside: its preset is named in the message, the other is saved.
    struct Refusing : ImportingManager
    {
        // The empty override leaves "Elsewhere/a.wav" and "../b.wav" unchanged. One names no
        // content folder and the other climbs out, so both presets fail and neither is saved.
        void InstallPresetFilesFromImport(PresetData&, std::vector<FileToImport>&, bool) override {}
    } refusing;
    refusing.SetSaveRoot(box.dir / "presets2");
    result = ImportPresetsThroughManager(refusing, box.archive, box.folders, box.images);
    EXPECT_FALSE(result.mSuccess);
    // The message names the archive, then lists the failed presets one to a line.
    EXPECT_EQ(result.mErrorMessage,
              "An error occured while importing " + box.archive.string() + ". List of preset in error :\nA\nB");
    EXPECT_TRUE(result.mImported.empty());
    // With nothing to save, not even the save root is created.
    EXPECT_FALSE(fs::exists(box.dir / "presets2"));
    EXPECT_FALSE(fs::exists(box.dir.Path().parent_path() / "b.wav"));
    EXPECT_FALSE(fs::exists(box.dir / "Elsewhere"));
}

// A file that is no zip is one preset file; names that cannot be a folder's
// are refused there too.
TEST(PresetExchange, PlainPresetFilesImportAsOnePreset)
{
    struct Case
    {
        const char* label;
        std::string name, pack;
        bool result;
    };
    const Case cases[] = {
        {"plain", "Plain", "Loose", true},
        {"trimmed", " Spaced ", " Bank ", true},
        {"dot-dot pack", "Plain", "..", false},
        {"slash name", "a/b", "Loose", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        Sandbox box;
        const fs::path file = box.dir / "single.qvpreset";
        // The file is called single.qvpreset whatever the preset is called, so names with blanks
        // or a slash reach Import unchanged inside the file.
        ASSERT_TRUE(PresetData::WritePresetFile(file, MakeExchangePreset(c.name, c.pack)));
        std::vector<PresetData> imported;
        std::vector<PresetDataId> failed;
        EXPECT_EQ(Import(file, imported, failed, {}, box.folders, box.images), c.result);
        // A refused name is signalled by the return value alone and is not listed in failed. In a
        // zip, the same kind of name leaves the result true.
        EXPECT_TRUE(failed.empty());
        ASSERT_EQ(imported.size(), c.result ? 1u : 0u);
        if (c.result)
        {
            // " Spaced " comes back as "Spaced": blanks around the name and pack are removed, not
            // refused.
            EXPECT_EQ(imported[0].mId.mName, boost::algorithm::trim_copy(c.name));
            EXPECT_EQ(imported[0].mId.mPack, boost::algorithm::trim_copy(c.pack));
            EXPECT_EQ(imported[0].mParameters.at("Cutoff"), 0.25f);
        }
    }
    // Neither a zip nor a preset.
    Sandbox box;
    WriteAll(box.dir / "junk.qvpreset", "junk");
    std::vector<PresetData> imported;
    std::vector<PresetDataId> failed;
    EXPECT_FALSE(Import(box.dir / "junk.qvpreset", imported, failed, {}, box.folders, box.images));
    EXPECT_TRUE(imported.empty());
}

// The bank image staged by an import is this archive's or none: one left by
// an earlier import is dropped, so that it never becomes another bank's.
TEST(PresetExchange, AnArchiveWithoutImageDropsAnEarlierStagedOne)
{
    Sandbox box;
    // Plants an image as an earlier import would have left it. The archive written next has no
    // image of its own to put in its place.
    WriteAll(box.images / kStagedBankImageName, "EARLIER");
    WriteZip(box.archive, {{"Quirvel/User/P/A", PresetMember(MakeExchangePreset("A", "P"))}});
    std::vector<PresetData> imported;
    std::vector<PresetDataId> failed;
    ASSERT_TRUE(Import(box.archive, imported, failed, {}, box.folders, box.images));
    EXPECT_EQ(imported.size(), 1u);
    EXPECT_FALSE(fs::exists(box.images / kStagedBankImageName));
    // With nothing staged the commit reports false and creates no image for the bank.
    EXPECT_FALSE(CommitStagedBankImage("P", box.images));
    EXPECT_FALSE(fs::exists(box.images / "P.png"));
}
