// Sample export, hardware preparation and import of a preset's samples with
// real files: references rewritten, entries chosen, existing files reused,
// free names found, and hostile bundle entries refused.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wrapperlib/actions/SampleExportHelper.h"
#include "wrapperlib/actions/tests/SamplesTestSupport.h"
#include "basictools/Resources.h"

namespace Korvane::WrapperLib::Testing {
namespace {

namespace fs = std::filesystem;
using JuceKorvaneLib::FileToExport;
using JuceKorvaneLib::FileToImport;
using JuceKorvaneLib::ISamplesManager;
using JuceKorvaneLib::PresetData;

// Runs the sample export helper on a preset whose parameters hold serialized sample records, and
// checks both the rewritten references and the list of file entries. Export and hardware
// preparation fill that list with what is to be packed. Import takes a bundle's list and reduces
// it to what still has to be written, turning the paths kept for writing into absolute ones. The
// helper changes the preset in place, so tests set the samples again before each new call that
// needs the original reference. The last test reads the export settings from XML files instead of
// filling them by hand.
class SampleExportTest : public SamplesFixture
{
protected:
    void SetUp() override
    {
        SamplesFixture::SetUp();
        // The three lists run in parallel: entries at the same index describe one sample slot.
        mInfo.mSampleParamNames = {"Osc1SampleObject", "Osc2SampleObject"};
        mInfo.mProcessorParamNames = {"Osc1SamplePath", "Osc2SamplePath"};
        mInfo.mExportSubfolders = {"", ""};
        mInfo.mSamplesFolder = mRoot;
        mPreset.mId.mName = "Lead";
        mPreset.mId.mPack = "Bank";
    }
    // The tests pass folder -1 with an absolute path outside the samples folder, and leave it at 0
    // for a path relative to that folder.
    void SetSample(const std::string& name, const std::string& path, int32_t folder = 0)
    {
        mPreset.mDataParameters[name] = ISamplesManager::SerializeAudioSample(Record(path, folder));
    }
    std::string SampleOf(const std::string& name)
    {
        return ISamplesManager::DeserializeAudioSample(mPreset.mDataParameters.at(name)).GetPath();
    }
    // What the preset manager does with the entries left: write each one.
    void WriteEntries(const std::vector<FileToImport>& entries)
    {
        for (const FileToImport& e : entries)
        {
            // A failed ASSERT leaves only this helper, not the test that called it; the remaining
            // entries are then not written.
            ASSERT_TRUE(fs::path(e.mPath).is_absolute()) << Utf8(e.mPath);
            WriteFile(e.mPath, e.mContent);
        }
    }

    SampleExportInfo mInfo;
    PresetData mPreset;
};

TEST_F(SampleExportTest, ExportOfSamplesInsideAndOutsideTheFolder)
{
    // The file is in the temporary folder but not below the samples folder, so no relative
    // reference can describe it.
    const std::string outside = Utf8(fs::path(mTemp.Path()) / "Elsewhere" / "b.wav");
    WriteWav(outside);
    SetSample("Osc1SampleObject", "Factory/Pads/a.wav");
    SetSample("Osc2SampleObject", outside, -1);
    std::vector<FileToExport> entries;
    SampleExportHelper::PrepareSampleExport(mPreset, entries, mInfo, "", false);
    ASSERT_EQ(entries.size(), 2u);
    // A Factory sample keeps its relative path in the archive, and mOtherPath names the samples
    // folder it is relative to. A sample from outside is filed under User and the preset's pack,
    // with mOtherPath empty. Its reference is rewritten to the archive path, since the absolute
    // one would mean nothing on another machine.
    EXPECT_EQ(entries[0].mDiskPath, fs::path(mRoot) / "Factory/Pads/a.wav");
    EXPECT_EQ(entries[0].mArchivePath, fs::path("Factory/Pads/a.wav"));
    EXPECT_EQ(entries[0].mOtherPath, fs::path(mRoot));
    EXPECT_EQ(entries[1].mDiskPath, fs::path(outside));
    EXPECT_EQ(entries[1].mArchivePath, fs::path("User/Bank/b.wav"));
    EXPECT_TRUE(entries[1].mOtherPath.empty());
    EXPECT_EQ(SampleOf("Osc1SampleObject"), "Factory/Pads/a.wav");
    EXPECT_EQ(SampleOf("Osc2SampleObject"), "User/Bank/b.wav");

    // With an export subfolder, and a relative user sample.
    mInfo.mExportSubfolders = {"Sub", "Sub"};
    // Both references are set again because the first export has rewritten the second. Mine/c.wav
    // is inside the samples folder but under neither Factory nor User, so it too is filed under
    // User, with the export subfolder between User and the bank.
    SetSample("Osc1SampleObject", "Mine/c.wav");
    SetSample("Osc2SampleObject", outside, -1);
    entries.clear();
    SampleExportHelper::PrepareSampleExport(mPreset, entries, mInfo, "", false);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].mDiskPath, fs::path(mRoot) / "Mine/c.wav");
    EXPECT_EQ(entries[0].mArchivePath, fs::path("User/Sub/Bank/c.wav"));
    EXPECT_EQ(entries[1].mArchivePath, fs::path("User/Sub/Bank/b.wav"));
}

TEST_F(SampleExportTest, IgnoreRulesAndTheirExemption)
{
    mInfo.mIgnoredExportExtensions = {".kvrx"};
    mInfo.mIgnoredExportFolders = {"Factory/Wt"};
    struct Case
    {
        const char* what;
        const char* path;
        bool inApp;
        bool full;
        bool exported;
    };
    // The ignore rules go by extension or by folder. An in-app export lifts them for everything
    // when it is a full one, and otherwise just for files in the Factory folder of the preset's
    // own bank, here "Bank". Outside the app they hold regardless.
    const Case cases[] = {
        {"ignored extension", "User/t.kvrx", false, false, false},
        {"ignored folder", "Factory/Wt/w.wav", false, false, false},
        {"in-app, full export", "User/t.kvrx", true, true, true},
        {"in-app, full export, folder", "Factory/Wt/w.wav", true, true, true},
        {"in-app, own bank's factory folder", "Factory/Bank/t.kvrx", true, false, true},
        {"in-app without the exemption", "User/t.kvrx", true, false, false},
        {"plain sample", "User/t.wav", false, false, true},
    };
    for (const Case& c : cases)
    {
        // Only the first slot gets a sample, so the entry count is 0 or 1 and tells directly
        // whether it was exported.
        mPreset.mDataParameters.clear();
        SetSample("Osc1SampleObject", c.path);
        mInfo.mFullInAppExport = c.full;
        std::vector<FileToExport> entries;
        SampleExportHelper::PrepareSampleExport(mPreset, entries, mInfo, "", c.inApp);
        EXPECT_EQ(entries.size(), c.exported ? 1u : 0u) << c.what;
    }
    // No value or an empty record: nothing.
    mPreset.mDataParameters.clear();
    // One slot has no value at all and the other a record without a path; neither may yield an
    // entry.
    mPreset.mDataParameters["Osc2SampleObject"] = ISamplesManager::SerializeAudioSample({});
    std::vector<FileToExport> entries;
    SampleExportHelper::PrepareSampleExport(mPreset, entries, mInfo, "", false);
    EXPECT_TRUE(entries.empty());
}

TEST_F(SampleExportTest, HardwarePreparation)
{
    mInfo.mIgnoredExportExtensions = {".kvrx"};
    // Subfolders are set here to show that hardware preparation leaves them out, unlike the export
    // above.
    mInfo.mExportSubfolders = {"Sub", "Sub"};
    const std::string outside = Utf8(fs::path(mTemp.Path()) / "Elsewhere" / "b.wav");
    SetSample("Osc1SampleObject", outside, -1);
    SetSample("Osc2SampleObject", "Factory/Pads/a.wav");
    std::vector<FileToExport> entries;
    SampleExportHelper::PrepareSamplesForHardware(mPreset, entries, mInfo, "");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].mDiskPath, fs::path(outside));
    EXPECT_EQ(entries[0].mArchivePath, fs::path("User/Bank/b.wav")); // no subfolder here
    EXPECT_EQ(SampleOf("Osc1SampleObject"), "User/Bank/b.wav");
    EXPECT_EQ(entries[1].mDiskPath, fs::path(mRoot) / "Factory/Pads/a.wav");
    EXPECT_EQ(entries[1].mArchivePath, fs::path("Factory/Pads/a.wav"));
    EXPECT_EQ(entries[1].mOtherPath, fs::path(mRoot));
    EXPECT_EQ(SampleOf("Osc2SampleObject"), "Factory/Pads/a.wav");

    // The same file twice is one entry; an ignored extension none.
    SetSample("Osc1SampleObject", "Factory/Pads/a.wav");
    // The second slot still refers to Factory/Pads/a.wav from before, so both slots now name the
    // same file.
    entries.clear();
    SampleExportHelper::PrepareSamplesForHardware(mPreset, entries, mInfo, "");
    EXPECT_EQ(entries.size(), 1u);
    SetSample("Osc1SampleObject", "Factory/Pads/t.kvrx");
    SetSample("Osc2SampleObject", "");
    entries.clear();
    SampleExportHelper::PrepareSamplesForHardware(mPreset, entries, mInfo, "");
    EXPECT_TRUE(entries.empty());
}

TEST_F(SampleExportTest, ImportPlacesFilesAndReusesWhatIsThere)
{
    const fs::path root(mRoot);
    // These files set up the collisions for the table. The file kept_1.txt already holds the
    // content that the import of kept.txt brings, so the first alternative name turns out to be a
    // match and not an obstacle.
    WriteFile(root / "User/Bank/same.wav", "SAME");
    WriteFile(root / "User/Bank/other.wav", "OLD");
    WriteFile(root / "User/Bank/notes.txt", "OLD");
    WriteFile(root / "User/Bank/kept.txt", "OLD");
    WriteFile(root / "User/Bank/kept_1.txt", "NEW");
    WriteFile(root / "Factory/Pads/f.wav", "FACTORY");
    struct Case
    {
        const char* what;
        std::string reference;
        std::string content;
        std::string written; // relative to the root; "" when nothing is written
        std::string newReference;
    };
    // An existing file is never overwritten. Identical content is reused without an entry. If the
    // content differs, a sample file on disk wins and the bundle's copy is dropped, while a text
    // file is placed under the next numbered name and the reference follows it. A reference
    // outside User and Factory is moved to the bank's folder under User.
    const Case cases[] = {
        {"new file", "User/Bank/new.wav", "N", "User/Bank/new.wav", "User/Bank/new.wav"},
        {"identical file", "User/Bank/same.wav", "SAME", "", "User/Bank/same.wav"},
        {"differing sample file", "User/Bank/other.wav", "NEW", "", "User/Bank/other.wav"},
        {"differing text file", "User/Bank/notes.txt", "NEW", "User/Bank/notes_1.txt", "User/Bank/notes_1.txt"},
        {"free name holds it already", "User/Bank/kept.txt", "NEW", "", "User/Bank/kept_1.txt"},
        {"differing factory file", "Factory/Pads/f.wav", "X", "", "Factory/Pads/f.wav"},
        {"new factory file", "Factory/Pads/g.wav", "G", "Factory/Pads/g.wav", "Factory/Pads/g.wav"},
        {"from another place", "Elsewhere/x.wav", "X", "User/Bank/x.wav", "User/Bank/x.wav"},
    };
    for (const Case& c : cases)
    {
        mPreset.mDataParameters.clear();
        SetSample("Osc1SampleObject", c.reference);
        // The entry has the same relative path as the preset's reference, as it would in a bundle.
        std::vector<FileToImport> entries = {{Utf8(fs::path(c.reference)).size() ? fs::path(c.reference).wstring() : L"",
                                              c.content}};
        SampleExportHelper::ImportPresetSamples(mPreset, entries, mInfo, "");
        EXPECT_EQ(SampleOf("Osc1SampleObject"), c.newReference) << c.what;
        if (c.written.empty())
            EXPECT_TRUE(entries.empty()) << c.what;
        else
        {
            ASSERT_EQ(entries.size(), 1u) << c.what;
            EXPECT_EQ(fs::path(entries[0].mPath), root / c.written) << c.what;
        }
        // The entries are written after each row, so later rows and the checks below see the files
        // on disk.
        WriteEntries(entries);
    }
    // The old contents must survive all the rows: the new text went to notes_1.txt and the
    // differing sample was not written.
    EXPECT_EQ(ReadFile(root / "User/Bank/notes.txt"), "OLD");
    EXPECT_EQ(ReadFile(root / "User/Bank/notes_1.txt"), "NEW");
    EXPECT_EQ(ReadFile(root / "User/Bank/other.wav"), "OLD");

    // A factory preset's foreign sample goes to its Factory bank, with the
    // slot's export subfolder.
    mPreset.mId.mIsFactory = true;
    mInfo.mExportSubfolders = {"Sub", ""};
    mPreset.mDataParameters.clear();
    SetSample("Osc1SampleObject", "Elsewhere/y.wav");
    // The subfolder comes from the first slot, which holds the sample, giving Factory, then Sub,
    // then the bank.
    std::vector<FileToImport> entries = {{L"Elsewhere/y.wav", "Y"}};
    SampleExportHelper::ImportPresetSamples(mPreset, entries, mInfo, "");
    EXPECT_EQ(SampleOf("Osc1SampleObject"), "Factory/Sub/Bank/y.wav");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(fs::path(entries[0].mPath), root / "Factory/Sub/Bank/y.wav");
}

TEST_F(SampleExportTest, HostileBundleEntriesWriteNothingOutsideTheFolder)
{
    const fs::path root(mRoot);
    const std::string absolute = Utf8(fs::path(mTemp.Path()) / "victim.txt");
    struct Case
    {
        const char* what;
        std::string reference;
        std::wstring entry;
        std::string bank;
    };
    // The second row begins with User but normalizes to ../x.txt, so a check of the first folder
    // alone would accept it. Backslashes are ordinary characters to std::filesystem on POSIX
    // systems, so they have to be treated as separators explicitly. In the last two rows the
    // reference is harmless and the pack name leads out: appending an absolute path such as /tmp
    // to a std::filesystem path replaces what stood before it.
    const Case cases[] = {
        {"climbs out", "../x.txt", L"../x.txt", "Bank"},
        {"climbs out after normalizing", "User/../../x.txt", L"User/../../x.txt", "Bank"},
        {"backslashes climb out", "..\\..\\x.txt", L"..\\..\\x.txt", "Bank"},
        {"absolute entry", absolute, fs::path(absolute).wstring(), "Bank"},
        {"bank folder climbs out", "Elsewhere/x.txt", L"Elsewhere/x.txt", "../../.."},
        {"absolute bank folder", "Elsewhere/x.txt", L"Elsewhere/x.txt", "/tmp"},
    };
    for (const Case& c : cases)
    {
        mPreset.mDataParameters.clear();
        mPreset.mId.mPack = c.bank;
        SetSample("Osc1SampleObject", c.reference);
        const std::string before = mPreset.mDataParameters.at("Osc1SampleObject");
        // The second entry has a proper path and must stay in the list: refusing one entry does
        // not discard the rest of the bundle, even though no parameter refers to this one.
        std::vector<FileToImport> entries = {{c.entry, "EVIL"}, {L"User/Bank/fine.wav", "FINE"}};
        LogCapture log({"preset"});
        SampleExportHelper::ImportPresetSamples(mPreset, entries, mInfo, "");
        // The whole serialized record is compared, not just its path, so a refused entry must
        // leave the parameter untouched.
        EXPECT_EQ(mPreset.mDataParameters.at("Osc1SampleObject"), before) << c.what;
        EXPECT_EQ(log.Count("outside the samples folder"), 1) << c.what;
        ASSERT_EQ(entries.size(), 1u) << c.what;
        EXPECT_EQ(entries[0].mContent, "FINE") << c.what;
    }
    EXPECT_FALSE(fs::exists(absolute));
    EXPECT_FALSE(fs::exists(fs::path(mTemp.Path()) / "x.txt"));
    EXPECT_FALSE(fs::exists(fs::path(mTemp.Path()) / "Samples" / "x.txt"));
}

TEST(SampleExportHelperTest, UniqueFileNames)
{
    // The number goes before the last extension only, so b.tar.gz keeps "b.tar" as its stem; a
    // name without an extension gets it at the end.
    EXPECT_EQ(SampleExportHelper::MakeUniqueFileName("a/b.wav", 2), fs::path("a/b_2.wav"));
    EXPECT_EQ(SampleExportHelper::MakeUniqueFileName("b.tar.gz", 1), fs::path("b.tar_1.gz"));
    EXPECT_EQ(SampleExportHelper::MakeUniqueFileName("/x/noext", 10), fs::path("/x/noext_10"));
}

TEST_F(SampleExportTest, ExportInfoOfAnotherInstrumentsActionsFile)
{
    const fs::path resources = fs::path(mTemp.Path()) / "res";
    // The folder is held by a singleton and has to be set before ReadSampleExportInfo looks up its
    // files there.
    Resources::GetInstance().SetResourcesFolder(Utf8(resources) + "/");
    const std::string name = "Quirvel V_actions.xml";
    // The included files are tried in order until one holds a samplesmanager node. The missing one
    // is logged and passed over, empty.xml has no such node, samples.xml ends the search and
    // never.xml is not reached.
    WriteFile(resources / name, R"(<rootnode>
        <constants><xmlfile filename="more_constants.xml"/></constants>
        <param_forcer/>
        <xmlfile_actions filename="missing.xml"/>
        <xmlfile_actions filename="empty.xml"/>
        <xmlfile_actions filename="samples.xml"/>
        <xmlfile_actions filename="never.xml"/>
      </rootnode>)");
    // The constants come from a file beside the actions file.
    WriteFile(resources / "more_constants.xml", R"(<rootnode><constants><string name="SUB" value="Osc"/></constants></rootnode>)");
    WriteFile(resources / "empty.xml", "<top><rootnode><other/></rootnode></top>");
    // The subfolder SUB is a constant that resolves to "Osc" through more_constants.xml. S2 has no
    // subfolder and must still get an empty entry, or the lists would no longer line up. The
    // ignored extensions are separated by semicolons.
    WriteFile(resources / "samples.xml", R"(<top><rootnode>
        <samplesmanager ignore-export-ext=".kvrx;.x" full-inapp-export="0">
          <sample param="S1" processor_param="P1" export-subfolder="SUB"/>
          <sample param="S2" processor_param="P2"/>
        </samplesmanager></rootnode></top>)");
    WriteFile(resources / "never.xml", "not xml at all <");
    // One capture spans all the reads below, so its counts are totals for the whole test.
    LogCapture log({"description"});
    const std::optional<SampleExportInfo> info = SampleExportHelper::ReadSampleExportInfo(66);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->mSampleParamNames, (std::vector<std::string>{"S1", "S2"}));
    EXPECT_EQ(info->mProcessorParamNames, (std::vector<std::string>{"P1", "P2"}));
    EXPECT_EQ(info->mExportSubfolders, (std::vector<std::string>{"Osc", ""}));
    EXPECT_EQ(info->mIgnoredExportExtensions, (std::vector<std::string>{".kvrx", ".x"}));
    EXPECT_FALSE(info->mFullInAppExport);
    EXPECT_EQ(info->mSamplesFolder, ISamplesManager::GetSamplesFolder("Quirvel V"));
    EXPECT_EQ(log.Count("[XML] Could not get file: missing.xml"), 1);

    // Without a samples manager the result is empty; a broken file is logged.
    WriteFile(resources / name, R"(<rootnode><xmlfile_actions filename="empty.xml"/></rootnode>)");
    EXPECT_FALSE(SampleExportHelper::ReadSampleExportInfo(66).has_value());
    WriteFile(resources / name, R"(<rootnode><xmlfile_actions filename="never.xml"/></rootnode>)");
    EXPECT_FALSE(SampleExportHelper::ReadSampleExportInfo(66).has_value());
    // A total of one also proves that the first read stopped before never.xml, since parsing it
    // then would have logged the error a second time.
    EXPECT_EQ(log.Count("[XML] Error on parse file "), 1);
    EXPECT_FALSE(SampleExportHelper::ReadSampleExportInfo(0).has_value());
}

} // namespace
} // namespace Korvane::WrapperLib::Testing
