// The banks on disk: saving the 512 slots, listing, reading back into a set,
// changing one slot, renaming and duplicating.
#include "BankTestSupport.h"
#include "LogCapture.h"
#include "jucekorvanelib/Json/JsonFile.h"

#include <optional>
#include <stdexcept>

namespace fs = std::filesystem;
using namespace Korvane;
using namespace Korvane::Quirvel;
using namespace Korvane::Quirvel::Testing;
using Korvane::WrapperLib::Testing::LogCapture;

namespace {

class BankStoreTest : public BankFolderTest
{
};

TEST_F(BankStoreTest, SavingWithoutANameMakesATimedBankOfAll512SlotsInOrder)
{
    HardwarePresetSet set;
    // The first and the last slot are set, to catch numbering that is off by one at either end.
    set.Set(0, {NamedPreset("Pad"), false});
    set.Set(511, {NamedPreset("Lead"), false});

    const auto name = store.SaveBank("", set);
    ASSERT_TRUE(name);
    // The expected name is a constant, so this test relies on the fixture's store working with a
    // fixed time.
    EXPECT_EQ(*name, "Backup 20240131-235959");
    EXPECT_EQ(store.ListBanks(), std::vector<std::string>{*name});

    const auto bank = store.ReadBankJson(*name);
    ASSERT_TRUE(bank);
    ASSERT_EQ(bank->presets.size(), 512u);
    for (uint16_t slot = 0; slot < 512; ++slot)
    {
        EXPECT_EQ(bank->presets[slot].slot, slot);
        // File names count from 1 while slots count from 0, so slot 41 starts with 42_. Calling
        // rfind with position 0 tests for a prefix: it gives 0 on a match and npos otherwise.
        EXPECT_EQ(bank->presets[slot].name.rfind(std::to_string(slot + 1) + "_", 0), 0u) << bank->presets[slot].name;
    }
    EXPECT_EQ(bank->presets[0].name, "1_Pad.qrvx");
    EXPECT_EQ(bank->presets[1].name, "2_Init.qrvx");
    EXPECT_EQ(bank->presets[511].name, "512_Lead.qrvx");
    // Compact, keys in byte order.
    EXPECT_EQ(ReadText(store.BankJson(*name)).rfind(
                  "{\"name\":\"Backup 20240131-235959\",\"presets\":[{\"name\":\"1_Pad.qrvx\",\"slot\":0},", 0),
              0u);

    // A fresh set, so what it holds after loading can come only from the files.
    HardwarePresetSet read;
    store.LoadBank(*name, read);
    EXPECT_EQ(read.Get(0).preset.mId.mName, "Pad");
    EXPECT_FALSE(read.Get(0).isInit);
    EXPECT_EQ(read.Get(511).preset.mParameters.at("Cutoff"), 0.5f);
    EXPECT_TRUE(read.Get(7).isInit); // a placeholder has no parameters
}

TEST_F(BankStoreTest, SavingOverABankReplacesItOnlyOnceTheNewOneIsComplete)
{
    HardwarePresetSet set;
    set.Set(3, {NamedPreset("Old"), false});
    ASSERT_TRUE(store.SaveBank("Live", set));
    set.Set(3, {NamedPreset("New"), false});
    ASSERT_TRUE(store.SaveBank("Live", set));
    // Slot 3 is saved as 4_ plus the preset name, so a save that merely added files to the old
    // folder would leave 4_Old.qrvx behind.
    EXPECT_FALSE(fs::exists(store.BankFolder("Live") / "4_Old.qrvx"));
    EXPECT_TRUE(fs::exists(store.BankFolder("Live") / "4_New.qrvx"));

    // A preset whose file cannot be written (its name is too long for a
    // file name) stops the save: the saved bank stays as it was.
    const auto before = Snapshot();
    // 300 characters exceed the 255 that common file systems allow for one name.
    set.Set(200, {NamedPreset(std::string(300, 'x')), false});
    // Slot 3 changes as well, so a save that wrote straight into the bank folder before failing at
    // slot 200 would show up as 4_Newer.qrvx in the snapshot.
    set.Set(3, {NamedPreset("Newer"), false});
    EXPECT_FALSE(store.SaveBank("Live", set));
    EXPECT_EQ(Snapshot(), before);
    // The same failure under a generated name must not leave a half-written new bank.
    EXPECT_FALSE(store.SaveBank("", set));
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(BankStoreTest, OnlyFoldersWithTheirJsonAreListedInCaseInsensitiveOrder)
{
    // Created out of order and with mixed case: plain byte order would put Beta before alpha.
    for (const char* name : {"gamma", "Beta", "alpha"})
        ASSERT_TRUE(store.CreateBank(name));
    // Two halves of a bank, a folder without JSON and a JSON without folder; neither may be
    // listed.
    fs::create_directories(store.BankFolder("NoJson"));
    WriteText(store.BankJson("NoFolder"), "{\"name\":\"NoFolder\",\"presets\":[]}");
    EXPECT_EQ(store.ListBanks(), (std::vector<std::string>{"alpha", "Beta", "gamma"}));
    // A missing root folder gives an empty list, not an exception.
    EXPECT_EQ(HardwareBankStore(Root() / "absent").ListBanks(), std::vector<std::string>{});
}

TEST_F(BankStoreTest, ReadingABankTouchesOnlyTheSlotsItListsAndReads)
{
    // The files are written by hand instead of through SaveBank, so that the JSON can disagree
    // with what is on disk.
    ASSERT_TRUE(JuceKorvaneLib::PresetData::WritePresetFile(store.BankFolder("Hand") / "3_Bass.qrvx",
                                                            NamedPreset("Bass")));
    ASSERT_TRUE(JuceKorvaneLib::PresetData::WritePresetFile(store.BankFolder("Hand") / "far.qrvx",
                                                            NamedPreset("Far")));
    // 70000 is slot 4464 in 16 bits, beyond the unit's slots; slot 9's file
    // is missing.
    WriteText(store.BankJson("Hand"), "{\"name\":\"Hand\",\"presets\":[{\"name\":\"3_Bass.qrvx\",\"slot\":2},"
                                      "{\"name\":\"far.qrvx\",\"slot\":70000},{\"name\":\"gone.qrvx\",\"slot\":9}]}");
    HardwarePresetSet set;
    // Slot 9 is listed but has no file and slot 5 is not listed at all; both must keep what the
    // set held before.
    set.Set(9, {NamedPreset("Kept"), false});
    set.Set(5, {NamedPreset("Other"), false});
    LogCapture log;
    int converted = 0;
    // The callback runs for a preset that was really read. far.qrvx exists and is readable, so a
    // count of 1 out of three entries shows that an out-of-range slot is dropped before
    // conversion.
    store.LoadBank("Hand", set, [&](JuceKorvaneLib::PresetData&) { ++converted; });
    EXPECT_EQ(set.Get(2).preset.mId.mName, "Bass");
    EXPECT_FALSE(set.Get(2).isInit);
    EXPECT_EQ(set.Get(9).preset.mId.mName, "Kept");
    EXPECT_EQ(set.Get(5).preset.mId.mName, "Other");
    EXPECT_EQ(converted, 1);
    // 70000 - 65536 = 4464: the log shows the slot after it was narrowed to 16 bits, not the
    // number in the file.
    EXPECT_TRUE(log.Contains("Skipping slot 4464")) << log.All();
}

// Pins how lenient the reader is: numbers and booleans are converted to a 16-bit slot, while wrong
// types and a wrong container refuse the whole file.
TEST_F(BankStoreTest, TheBankJsonReadsOnlyAListOfEntriesWithNumericSlots)
{
    struct Case
    {
        const char* presets;
        std::optional<uint16_t> slot; // none: the file is refused
    };
    // 65535 is the largest value that fits, 70000 wraps to 4464, 3.9 loses its fraction and true
    // becomes 1. A slot given as text or a name given as a number is refused, and so is an object
    // in place of the list, even though its one value is a valid entry. The null row leaves the
    // presets key out altogether.
    const Case cases[] = {
        {R"([{"name":"a.qrvx","slot":65535}])", 65535},
        {R"([{"name":"a.qrvx","slot":70000}])", 4464},
        {R"([{"name":"a.qrvx","slot":3.9}])", 3},
        {R"([{"name":"a.qrvx","slot":true}])", 1},
        {R"([{"name":"a.qrvx","slot":"3"}])", std::nullopt},
        {R"([{"name":7,"slot":3}])", std::nullopt},
        {R"({"first":{"name":"a.qrvx","slot":3}})", std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const Case& c : cases)
    {
        // Names the row in failure messages; the fallback text is needed because presets can be
        // null.
        SCOPED_TRACE(c.presets ? c.presets : "no presets");
        WriteText(store.BankJson("Hand"), std::string(R"({"name":"Hand")") +
                                              (c.presets ? std::string(R"(,"presets":)") + c.presets : "") + "}");
        LogCapture log;
        const auto bank = store.ReadBankJson("Hand");
        // The optional slot doubles as the expected outcome. This has to be an ASSERT, since the
        // code below takes the success or failure branch from bank alone.
        ASSERT_EQ(bank.has_value(), c.slot.has_value()) << log.All();
        if (bank)
        {
            ASSERT_EQ(bank->presets.size(), 1u);
            EXPECT_EQ(bank->presets[0].slot, *c.slot);
        }
        else
        {
            // The line names the file and nothing more.
            const std::string told = "[INVALID JSON] The json file is not valid " + store.BankJson("Hand").string();
            // Exactly one line, so a refusal must not be reported a second time further up.
            ASSERT_EQ(log.Count(told), 1) << log.All();
            for (const std::string& line : log.lines)
            {
                if (line.find(told) != std::string::npos)
                {
                    // Whatever follows the path may be only blanks and line ends; a parser message
                    // after it would fail here.
                    EXPECT_EQ(line.substr(line.find(told) + told.size()).find_first_not_of(" \r\n"),
                              std::string::npos)
                        << line;
                }
            }
        }
    }
    // A bank without its file reads as none, and says nothing.
    LogCapture log;
    // A missing file is an ordinary answer here, unlike an invalid one, so the log must stay
    // empty.
    EXPECT_FALSE(store.ReadBankJson("Missing"));
    EXPECT_EQ(log.All(), "");
}

TEST_F(BankStoreTest, ABankThatCannotBeWrittenAsJsonIsToldWithItsPathAndTheReason)
{
    // A name that is not UTF-8 has no JSON text.
    const JsonData::HardwareBank bank{"\xFF", {}};
    LogCapture log;
    EXPECT_FALSE(store.WriteBankJson(bank));
    EXPECT_TRUE(log.Contains("[INVALID JSON] The json data is not valid " + store.BankJson(bank.name).string() +
                             "[json.exception.type_error.316]"))
        << log.All();
    // The failure must not leave an empty or partial file, which a later read would report as
    // invalid.
    EXPECT_FALSE(fs::exists(store.BankJson(bank.name)));
}

// A bank's JSON is the shared JSON file of the browser: what the store
// writes the shared reader reads, and the other way round, non-ASCII names
// and the last 16-bit slot included.
TEST_F(BankStoreTest, TheBankJsonIsTheSharedJsonFileOfABank)
{
    using BankFile = JuceKorvaneLib::JsonFile<JsonData::HardwareBank>;
    // 65535 is a valid 16-bit number though not a slot of the unit: the JSON layer keeps it, and
    // range checking is left to loading.
    const JsonData::HardwareBank bank{"Bänk", {{"1_Pâd.qrvx", 0}, {"x.qrvx", 65535}}};
    ASSERT_TRUE(store.WriteBankJson(bank));
    JsonData::HardwareBank read;
    nlohmann::json document;
    // Fills both the raw document and the typed bank. Comparing the document as well catches extra
    // or renamed keys that the typed comparison would not show.
    BankFile::ParseJsonFile(store.BankJson(bank.name).string(), document, read);
    EXPECT_EQ(read, bank);
    EXPECT_EQ(document, JsonData::ToJson(bank));

    const JsonData::HardwareBank other{"Other", {{"7_Keys.qrvx", 6}}};
    // The opposite direction: written by the shared class, read by the store.
    ASSERT_TRUE(BankFile::SerializeJsonFile(store.BankJson(other.name).string(), other));
    EXPECT_EQ(store.ReadBankJson(other.name), other);
}

TEST_F(BankStoreTest, WritingASlotRenamesItsFileAndKeepsTheJsonInStep)
{
    ASSERT_TRUE(store.CreateBank("Live"));
    ASSERT_TRUE(store.WriteSlot("Live", 0, NamedPreset("Pad")));
    // A slot keeps a single file, so the placeholder's file must be gone once the preset is
    // written under its own name.
    EXPECT_FALSE(fs::exists(store.BankFolder("Live") / "1_Init.qrvx"));
    EXPECT_TRUE(fs::exists(store.BankFolder("Live") / "1_Pad.qrvx"));
    EXPECT_EQ(store.ReadBankJson("Live")->presets[0].name, "1_Pad.qrvx");

    // Same file name: rewritten in place, nothing deleted.
    ASSERT_TRUE(store.WriteSlot("Live", 0, NamedPreset("Pad", 0.9f)));
    JuceKorvaneLib::PresetData read;
    ASSERT_TRUE(JuceKorvaneLib::PresetData::ReadPresetFile(store.BankFolder("Live") / "1_Pad.qrvx", read, 0));
    EXPECT_EQ(read.mParameters.at("Cutoff"), 0.9f);

    // A name a file cannot hold stays inside the bank folder.
    ASSERT_TRUE(store.WriteSlot("Live", 1, NamedPreset("A/B\\C")));
    EXPECT_TRUE(fs::exists(store.BankFolder("Live") / "2_A_B_C.qrvx"));
}

// Reading a bank into the set and pointing a slot at a new file need the
// bank's JSON: without it, or with a broken one, they tell so and change
// nothing on disk or in the set.
TEST_F(BankStoreTest, ReadingOrUpdatingABankWithoutItsJsonTellsSoAndChangesNothing)
{
    const struct
    {
        const char* json; // none: the bank folder has no JSON
        const char* what;
    } cases[] = {
        {nullptr, "cannot open"},
        {"{\"name\":\"Hand\"}", "presets"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.json ? c.json : "no JSON");
        // Clears the JSON of the previous row; when there is none, remove just returns false.
        fs::remove(store.BankJson("Hand"));
        fs::create_directories(store.BankFolder("Hand"));
        // A readable preset lies in the folder, so slot 0 staying Kept shows that loading does not
        // fall back to scanning the folder when the JSON fails.
        ASSERT_TRUE(JuceKorvaneLib::PresetData::WritePresetFile(store.BankFolder("Hand") / "1_Bass.qrvx",
                                                                NamedPreset("Bass")));
        if (c.json != nullptr)
            WriteText(store.BankJson("Hand"), c.json);
        const auto before = Snapshot();
        // These two calls report the path in its quoted form, while ReadBankJson reports it plain.
        const std::string told = "[INVALID JSON] The json file is not valid " + HardwarePresetFiles::QuotedPath(
                                                                                  store.BankJson("Hand"));
        {
            // Each call gets its own capture, so the message of the load cannot satisfy the checks
            // on the update.
            LogCapture log;
            HardwarePresetSet set;
            set.Set(0, {NamedPreset("Kept"), false});
            store.LoadBank("Hand", set);
            EXPECT_EQ(set.Get(0).preset.mId.mName, "Kept");
            EXPECT_TRUE(log.Contains(told)) << log.All();
            // The reason must be told too: a file that cannot be opened, or the key that is
            // missing from the JSON.
            EXPECT_TRUE(log.Contains(c.what)) << log.All();
        }
        {
            LogCapture log;
            store.UpdateBankJson("Hand", 0, "1_Pad.qrvx");
            EXPECT_TRUE(log.Contains(told)) << log.All();
            EXPECT_TRUE(log.Contains(c.what)) << log.All();
        }
        EXPECT_EQ(Snapshot(), before);
    }
}

// Covers the two ways to meet a taken name: renaming throws a filesystem_error, while duplicating
// returns false. Callers have to handle both.
TEST_F(BankStoreTest, RenamingAndDuplicatingKeepFileNamesAndNeverOverwrite)
{
    HardwarePresetSet set;
    set.Set(0, {NamedPreset("Pad"), false});
    ASSERT_TRUE(store.SaveBank("One", set));
    ASSERT_TRUE(store.CreateBank("Two"));

    store.RenameBank("One", "First");
    EXPECT_EQ(store.ListBanks(), (std::vector<std::string>{"First", "Two"}));
    // Renaming rewrites the name stored in the JSON, while the slot files inside keep theirs.
    EXPECT_EQ(store.ReadBankJson("First")->name, "First");
    EXPECT_TRUE(fs::exists(store.BankFolder("First") / "1_Pad.qrvx"));
    EXPECT_THROW(store.RenameBank("First", "Two"), fs::filesystem_error);

    const auto before = Snapshot();
    EXPECT_FALSE(store.DuplicateBankDirectory("First", "Two"));
    // A missing source is refused as well, and the snapshot shows that no empty Three is left
    // behind.
    EXPECT_FALSE(store.DuplicateBankDirectory("Absent", "Three"));
    EXPECT_EQ(Snapshot(), before);
    ASSERT_TRUE(store.DuplicateBankDirectory("First", "Copy"));
    EXPECT_EQ(store.ReadBankJson("Copy")->name, "Copy");
    // The copy differs from its source in the bank name alone; the entries, file names included,
    // are equal.
    EXPECT_EQ(store.ReadBankJson("Copy")->presets, store.ReadBankJson("First")->presets);
    EXPECT_TRUE(fs::exists(store.BankFolder("Copy") / "1_Pad.qrvx"));
}

TEST(HardwarePresetFilesTest, NamesAndExtensions)
{
    using namespace HardwarePresetFiles;
    // Extensions match without regard to case but must match as a whole, so a.qrvx2 and a.qrv
    // fail, and a bare qrvx has no extension at all.
    const struct
    {
        const char* file;
        bool preset;
        bool dump;
    } cases[] = {{"a.qrvx", true, false},   {"a.QRVX", true, false},    {"a.QrvDump", false, true},
                 {"a.qrvdump", false, true}, {"a.qrvx2", false, false}, {"qrvx", false, false},
                 {"a.qrv", false, false}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(IsPresetFile(c.file), c.preset) << c.file;
        EXPECT_EQ(IsDumpFile(c.file), c.dump) << c.file;
    }
    // A plain name must stay one path component: not empty, not a dot name, no slash of either
    // kind and no drive colon.
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "C:x"})
        EXPECT_FALSE(IsPlainName(bad)) << bad;
    EXPECT_TRUE(IsPlainName("Backup 20240131-235959"));
    EXPECT_EQ(SlotFileName(0, "Pad"), "1_Pad.qrvx");
    EXPECT_EQ(SlotFileName(511, "Lead"), "512_Lead.qrvx");
    // The result is wrapped in quotes, and an ampersand is put before each inner quote and
    // ampersand: a"b&c becomes "a&"b&&c".
    EXPECT_EQ(QuotedPath("a\"b&c"), "\"a&\"b&&c\"");
    EXPECT_EQ(HardwareBankStore::MakeUniqueBankName("N", {"M"}), "N");
    // The wanted name is used as it is when free; otherwise numbers are tried from 1 upwards until
    // one is free.
    EXPECT_EQ(HardwareBankStore::MakeUniqueBankName("N", {"N"}), "N (1)");
    EXPECT_EQ(HardwareBankStore::MakeUniqueBankName("N", {"N", "N (1)"}), "N (2)");
    // The comparison is case-sensitive, although the bank list is sorted without regard to case.
    EXPECT_EQ(HardwareBankStore::MakeUniqueBankName("N", {"n"}), "N");
}

} // namespace

TEST(HardwareBrowserNames, TheWaitingTextsHoldTheFourTransferKindsOnly)
{
    using namespace HardwareBrowserNames;
    EXPECT_EQ(SyncProgressTexts().at(kReadingPresets), "Reading presets from the Quirvel, please wait...");
    EXPECT_EQ(SyncProgressTexts().at(kWritingPresets), "Writing presets to the Quirvel, please wait...");
    // -1 and 4 lie just outside the four kinds. The lookup uses at, which throws for an unknown
    // kind instead of giving an empty text.
    for (int kind : {-1, 4})
        EXPECT_THROW(SyncProgressTexts().at(kind), std::out_of_range) << kind;
}
