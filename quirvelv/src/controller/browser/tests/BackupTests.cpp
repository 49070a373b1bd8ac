// Backup archives: a bank packed and unpacked again, and archives that must
// leave no trace when they are refused.
#include "BankTestSupport.h"
#include "LogCapture.h"
#include "ziptool/ZipFile.h"

namespace fs = std::filesystem;
using namespace Korvane;
using namespace Korvane::Quirvel;
using namespace Korvane::Quirvel::Testing;
using Korvane::WrapperLib::Testing::LogCapture;

namespace {

class BackupTest : public BankFolderTest
{
protected:
    // Two slots get presets with different Cutoff values, so a test can tell that a slot came back
    // with its own data; the other 510 stay placeholders.
    void SaveLive()
    {
        HardwarePresetSet set;
        set.Set(0, {NamedPreset("Pad", 0.25f), false});
        set.Set(42, {NamedPreset("Bass", 0.75f), false});
        ASSERT_TRUE(store.SaveBank("Live", set));
    }

    // The stream closes when the function returns, so the archive is complete on disk before a
    // caller imports it.
    fs::path WriteArchive(const std::string& name, const std::vector<std::pair<std::string, std::string>>& members)
    {
        Korvane::zip::ZipFile archive;
        for (const auto& [member, bytes] : members)
        {
            std::istringstream in(bytes);
            // Even a member such as ../x has to be accepted here, otherwise its later refusal
            // would prove nothing about the import.
            EXPECT_TRUE(archive.AddFile(member, in)) << member;
        }
        const fs::path path = Root() / name;
        std::ofstream out(path, std::ios::binary);
        out << archive;
        return path;
    }

    // Gives the preset as file content in memory, ready to be used as an archive member.
    static std::string PresetText(const std::string& name)
    {
        JuceKorvaneLib::PresetData preset = NamedPreset(name);
        std::ostringstream text;
        JuceKorvaneLib::WritePresetArchive(text, preset);
        return text.str();
    }
};

TEST_F(BackupTest, ABankTravelsThroughAnArchiveAndComesBackUnderAFreeName)
{
    SaveLive();
    const fs::path archive = Root() / "live.zip";
    ASSERT_TRUE(store.ExportBackup(archive, "Live"));
    {
        // The block closes the archive again before it is imported.
        std::ifstream in(archive, std::ios::binary);
        const Korvane::zip::ZipFile read(in);
        // 512 slot files plus backup.json.
        ASSERT_EQ(read.mEntries.size(), 513u);
        EXPECT_EQ(read.mEntries[0].name, "backup.json");
        EXPECT_EQ(read.mEntries[1].name, "1_Pad.qrvx");
        EXPECT_EQ(read.mFiles.at("backup.json"), ReadText(store.BankJson("Live")));
    }

    // The archive still carries the name Live, which is taken, so the import moves on to the next
    // free number; the second import finds Live (1) taken as well.
    EXPECT_EQ(store.ImportBackup(archive, {}), std::optional<std::string>("Live (1)"));
    EXPECT_EQ(store.ImportBackup(archive, {}), std::optional<std::string>("Live (2)"));
    EXPECT_EQ(store.ListBanks(), (std::vector<std::string>{"Live", "Live (1)", "Live (2)"}));
    // The name inside the JSON has to follow the new bank name, not just the file and folder
    // names.
    EXPECT_EQ(store.ReadBankJson("Live (2)")->name, "Live (2)");

    HardwarePresetSet set;
    store.LoadBank("Live (1)", set);
    EXPECT_EQ(set.Get(42).preset.mId.mName, "Bass");
    EXPECT_EQ(set.Get(42).preset.mParameters.at("Cutoff"), 0.75f);
    // Exported presets are user presets of the bank's pack.
    EXPECT_EQ(set.Get(42).preset.mId.mPack, "Live");
    EXPECT_FALSE(set.Get(42).preset.mId.mIsFactory);
}

TEST_F(BackupTest, ExportNeverReplacesAFolderNorAFileWithAnIncompleteArchive)
{
    SaveLive();
    const fs::path folder = Root() / "out";
    // The target path is an existing folder with content, which the export must refuse without
    // touching it.
    WriteText(folder / "keep.txt", "mine");
    LogCapture log;
    EXPECT_FALSE(store.ExportBackup(folder, "Live"));
    EXPECT_EQ(ReadText(folder / "keep.txt"), "mine");

    const fs::path file = Root() / "old.zip";
    WriteText(file, "old archive");
    // No such bank; a bank whose JSON lists one file twice.
    EXPECT_FALSE(store.ExportBackup(file, "Absent"));
    WriteText(store.BankJson("Twice"), "{\"name\":\"Twice\",\"presets\":[{\"name\":\"a.qrvx\",\"slot\":0},"
                                       "{\"name\":\"a.qrvx\",\"slot\":1}]}");
    // Taken after the JSON of Twice is written, so a difference can come only from the export.
    const auto withTwice = Snapshot();
    EXPECT_FALSE(store.ExportBackup(file, "Twice"));
    // The message names a preset file, so this export failed while adding members and not at the
    // bank lookup as for Absent.
    EXPECT_TRUE(log.Contains("Could not add preset file : a.qrvx  for Backup : Twice")) << log.All();
    EXPECT_EQ(Snapshot(), withTwice);
    EXPECT_EQ(ReadText(file), "old archive");

    // A complete export may replace an existing file, so the refusals above were not caused by
    // old.zip being there.
    ASSERT_TRUE(store.ExportBackup(file, "Live"));
    EXPECT_NE(ReadText(file), "old archive");
}

TEST_F(BackupTest, ARefusedArchiveLeavesTheBanksAsTheyWere)
{
    SaveLive();
    // The smallest valid bank: one entry and the one file it names. The good archive built from it
    // is imported at the end, which shows that the refusals come from the defects in the table and
    // not from this basic form.
    const std::string json = "{\"name\":\"New\",\"presets\":[{\"name\":\"1_A.qrvx\",\"slot\":0}]}";
    const fs::path good = WriteArchive("good.zip", {{"backup.json", json}, {"1_A.qrvx", PresetText("A")}});
    const std::string goodBytes = ReadText(good);

    // Each row is one kind of archive that must be refused, and its text is added to the failure
    // messages to identify it. The truncated row keeps the first half of the good archive, which
    // loses the central directory that a zip stores at its end.
    const struct
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> members;
        std::string rawBytes; // used instead of members when set
    } cases[] = {
        {"a member outside the bank", {{"backup.json", json}, {"../x", PresetText("X")}}, {}},
        {"a bank named ..", {{"backup.json", "{\"name\":\"..\",\"presets\":[]}"}, {"1_A.qrvx", PresetText("A")}}, {}},
        {"an entry outside the bank",
         {{"backup.json", "{\"name\":\"New\",\"presets\":[{\"name\":\"../1_A.qrvx\",\"slot\":0}]}"}}, {}},
        {"a member that is no preset",
         {{"backup.json", json}, {"1_A.qrvx", PresetText("A")}, {"2_B.qrvx", "this is no preset"}}, {}},
        {"an entry listed twice",
         {{"backup.json", "{\"name\":\"New\",\"presets\":[{\"name\":\"1_A.qrvx\",\"slot\":0},"
                          "{\"name\":\"1_A.qrvx\",\"slot\":1}]}"},
          {"1_A.qrvx", PresetText("A")}},
         {}},
        {"no backup.json", {{"1_A.qrvx", PresetText("A")}}, {}},
        {"a JSON that is no bank", {{"backup.json", "[1,2]"}, {"1_A.qrvx", PresetText("A")}}, {}},
        {"a truncated archive", {}, goodBytes.substr(0, goodBytes.size() / 2)},
        {"not an archive", {}, std::string("PK\x03\x04 broken", 11)},
    };
    LogCapture log;
    for (const auto& c : cases)
    {
        fs::path archive;
        // Raw bytes are written as they stand, because WriteArchive would turn them into a
        // well-formed zip.
        if (!c.rawBytes.empty())
        {
            archive = Root() / "raw.zip";
            WriteText(archive, c.rawBytes);
        }
        else
        {
            std::error_code error;
            // The error_code overload reports a failed removal through its argument instead of
            // throwing.
            fs::remove(Root() / "hostile.zip", error);
            archive = WriteArchive("hostile.zip", c.members);
        }
        // Taken once the archive itself is on disk, so that the archive does not count as a
        // change.
        const auto before = Snapshot();
        EXPECT_EQ(store.ImportBackup(archive, {}), std::nullopt) << c.what;
        EXPECT_EQ(Snapshot(), before) << c.what;
        EXPECT_EQ(store.ListBanks(), std::vector<std::string>{"Live"}) << c.what;
    }
    // A path with no file and a path that is a folder are refused by return value, without an
    // exception.
    EXPECT_FALSE(store.ImportBackup(Root() / "absent.zip", {}));
    EXPECT_FALSE(store.ImportBackup(Root(), {}));
    // The good archive goes in.
    EXPECT_EQ(store.ImportBackup(good, {}), std::optional<std::string>("New"));
}

} // namespace
