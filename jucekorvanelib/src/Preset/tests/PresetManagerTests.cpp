// The preset manager's base: save checks, unique names, temporary preset
// files, the mode files, the current preset and its notifications.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

#include "jucekorvanelib/Preset/BasicPresetManager.h"
#include "jucekorvanelib/Preset/IPresetParamWrapper.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetExchange.h"
#include "jucekorvanelib/Preset/PresetNameValidity.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/UserPresets/PlaylistAccess.h"
#include "PresetTestSupport.h"
#include "basictools/CException.h"
#include "basictools/Resources.h"

namespace {

using namespace Korvane::JuceKorvaneLib;
namespace fs = std::filesystem;

// Parameters of a fake instrument: two float parameters of slot 0 kept in a
// map, as a controller keeps its parameter objects.
class MapWrapper : public IPresetParamWrapper
{
public:
    using IPresetParamWrapper::IPresetParamWrapper;
    // Live values of the instrument, separate from the preset's own map. Tests change them
    // directly to imitate an edit that has not been saved.
    std::map<int32_t, float> values{{0, 0.25f}, {1, 0.75f}};
    void ApplyParamValue(PresetData& p, int32_t id, int32_t) override
    {
        // A parameter the preset doesn't hold falls back to 0.5 instead of keeping the previous
        // live value.
        auto it = p.mParameters.find(GetParamName(id));
        values[id] = it != p.mParameters.end() ? it->second : 0.5f;
    }
    // The opposite direction of ApplyParamValue: the live value overwrites what the preset held
    // under the same name.
    void StoreParamValue(PresetData& p, int32_t id, int32_t) override { p.mParameters[GetParamName(id)] = values[id]; }
    std::string GetParamDisplayName(int32_t id) override { return "Display " + std::to_string(id); }
    std::string GetParamName(int32_t id) override { return "P" + std::to_string(id); }
    int32_t GetParamPart(int32_t) override { return 0; }
    // Slot and part are ignored, so both parameters belong to whatever the manager asks about.
    std::vector<int32_t> GetPresetParamIds(int32_t, int32_t) override { return {0, 1}; }
};

// Counts the calls of each kind and keeps the arguments of the last selection, so a test can tell
// a missing call from a repeated one.
struct Listener : IPresetManager::IListener
{
    int changed = 0, current = 0, selected = 0;
    PresetDataId lastId;
    // Starts at -2 because -1 is a value the manager itself uses for a part, so an untouched field
    // can't be mistaken for a delivered one.
    int lastSlot = -2, lastPart = -2;
    void OnPresetManagerChanged() override { ++changed; }
    void OnCurrentPresetChanged() override { ++current; }
    void OnPresetSelected(const PresetDataId& id, int slot, int part) override
    {
        ++selected;
        lastId = id;
        lastSlot = slot;
        lastPart = part;
    }
};

class PresetManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The resources object is shared by the whole process, so it is pointed at this test's
        // folder before the manager is built and reset in TearDown.
        Korvane::Resources::GetInstance().SetResourcesFolder((dir / "res").string() + "/");
        // The folder has to exist before the browser controller is given a database path inside
        // it.
        fs::create_directories(dir / "res" / "preset");
        manager = std::make_unique<BasicPresetManager>();
        // The wrapper refers back to the manager that owns it, so the manager must be created
        // first.
        manager->SetPresetParamWrapper(std::make_unique<MapWrapper>(manager.get()));
        manager->SetSaveRoot(dir / "res" / "preset");
        auto browser =
            std::make_unique<PresetBrowserController>((dir / "res" / "preset" / "db.db3").string(), &*manager);
        // Taken before the move, which leaves the local pointer empty. The manager owns the
        // controller, so this pointer is valid only until the manager is reset.
        browserPtr = browser.get();
        manager->SetPresetBrowserController(std::move(browser));
    }
    void TearDown() override
    {
        // The manager and the controller it owns go first, while the temporary folder still exists
        // and the resources still point to it.
        manager.reset();
        Korvane::Resources::GetInstance().SetResourcesFolder("");
    }
    // Gives an identity with every field the save check demands; tests then change the field they
    // are about. Instrument 66 also decides the product folder of a saved file.
    static PresetDataId Id(std::string name, std::string pack)
    {
        PresetDataId id;
        id.mName = std::move(name);
        id.mPack = std::move(pack);
        id.mSoundDesigner = "Someone";
        id.mType = "Keys";
        id.mInstrumentId = 66;
        return id;
    }
    PresetTest::TempDir dir;
    std::unique_ptr<BasicPresetManager> manager;
    PresetBrowserController* browserPtr = nullptr;
};

// Missing fields are reported before bad ones, in the order name, author, bank, type. A popup
// shows one message at a time, so the order is part of the behaviour.
TEST_F(PresetManagerTest, SaveChecksRefuseInTheirOrder)
{
    struct Case
    {
        const char* name;
        const char* designer;
        const char* pack;
        const char* type;
        bool ok;
        const char* title;
        const char* message;
    };
    // The first rows fill one field more each time. The fourth already uses the reserved bank
    // "Factory" but still reports the missing type, so the reserved name is tested later. Reserved
    // names match in whatever case they are typed, and the message repeats the user's spelling.
    const Case cases[] = {
        {"", "", "", "", false, "Missing information", "Preset's name is mandatory"},
        {"A", "", "", "", false, "Missing information", "Author's name is mandatory"},
        {"A", "B", "", "", false, "Missing information", "Bank's name is mandatory"},
        {"Default", "B", "Factory", "", false, "Missing information", "Type's name is mandatory"},
        {"A", "B", "fAcToRy", "Keys", false, "Reserved bank name", "fAcToRy is a reserved bank name"},
        {"A", "B", "my/bank", "Keys", false, "Action canceled",
         "This bank name cannot contain any of the characters < > : \" / \\ | ? *"},
        {"A", "B", "Bank", "Keys.", false, "Action canceled", ""},
        {" A", "B", "Bank", "Keys", false, "Action canceled", "This preset name cannot start or end with a space."},
        {"CON", "B", "Bank", "Keys", false, "Action canceled",
         "This preset name cannot be used because it's reserved by the system."},
        {"A", "B", "Con", "Keys", false, "Action canceled",
         "This bank name cannot be used because it's reserved by the system."},
        {"Lead\tPad", "B", "Bank", "Keys", false, "Action canceled",
         "This preset name contains characters that are not allowed."},
        {"A", "B", "Bank", "Keys", true, "", ""},
    };
    for (const Case& c : cases)
    {
        PresetDataId id;
        id.mName = c.name;
        id.mSoundDesigner = c.designer;
        id.mPack = c.pack;
        id.mType = c.type;
        // The check works on the identity alone and returns title and message for the user; both
        // are empty when the save may go ahead.
        const PresetSaveCheck r = manager->CheckPresetBeforeSave(id);
        if (std::string(c.type) == "Keys.")
        {
            // A type is not a file name: only the preset and bank names are checked.
            EXPECT_TRUE(r.ok) << c.name;
            continue;
        }
        EXPECT_EQ(r.ok, c.ok) << c.name << "/" << c.pack;
        EXPECT_EQ(r.title, c.title) << c.name << "/" << c.pack;
        EXPECT_EQ(r.message, c.message) << c.name << "/" << c.pack;
    }
}

TEST_F(PresetManagerTest, UniqueBankAndPresetNames)
{
    // A bank exists for the manager as soon as a preset of it is in the database. The paths need
    // not point to real files.
    for (const char* pack : {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "Bank_7", "Bank_7_1", "Trail_"})
        browserPtr->AddOrUpdatePreset(Id("x", pack), (dir / "x").string(), 1);
    struct Case
    {
        std::string in, out;
    };
    // Names are cut to 24 characters with the suffix: the 30 letters and digits keep 22 plus "_1".
    // "Bank_7" loses its number, so the base is "Bank". "Trail_" has no digits after the
    // underscore, so nothing is removed before "_1" is added.
    const Case banks[] = {
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "ABCDEFGHIJKLMNOPQRSTUV_1"}, // 22 characters and "_1"
        {"Bank_7", "Bank_2"},                                           // the suffix is replaced, "Bank_1"? free
        {"Trail_", "Trail__1"},                                         // a lone "_" stays in the base
        {"Free", "Free"},
    };
    // Takes "Bank_1", so the search from the base "Bank" has to move on to "Bank_2". It must
    // happen before the loop runs.
    browserPtr->AddOrUpdatePreset(Id("y", "Bank_1"), (dir / "y").string(), 1);
    for (const Case& c : banks)
    {
        std::string bank = c.in;
        manager->MakeUniqueBankName(bank);
        EXPECT_EQ(bank, c.out) << c.in;
        // The limit holds for names that are returned unchanged as well as for shortened ones.
        EXPECT_LE(bank.size(), 24u);
    }
    browserPtr->AddOrUpdatePreset(Id("Lead", "P"), (dir / "a").string(), 1);
    browserPtr->AddOrUpdatePreset(Id("Lead_1", "P"), (dir / "b").string(), 1);
    // A number at the end is not enough to cause a change: the name is checked as it stands first.
    PresetDataId id = Id("Lead_5", "Q");
    manager->MakeUniquePresetName(id);
    EXPECT_EQ(id.mName, "Lead_5"); // free: unchanged
    // The taken names are in bank "P" and this identity is in "Q", so preset names are compared
    // across banks. "Lead" and "Lead_1" are taken, which gives "Lead_2".
    id = Id("Lead", "Q");
    manager->MakeUniquePresetName(id);
    EXPECT_EQ(id.mName, "Lead_2");
}

TEST_F(PresetManagerTest, SaveWritesBelowTheUserTreeAndUpdatesTheDatabase)
{
    PresetData preset;
    preset.mId = Id("Bright", "Mine");
    // The preset is passed without parameters. The manager collects them through the wrapper, so
    // the values read back below are the ones in MapWrapper.
    ASSERT_TRUE(manager->SavePreset(preset, 0, true));
    // Saved files lie at product folder, "User", bank, preset name below the save root, with the
    // folder name taken from the product table's display name.
    const fs::path file = dir / "res" / "preset" / GetProductDisplayName(66, true) / "User" / "Mine" / "Bright";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_TRUE(browserPtr->ExistsInDatabase(preset.mId, false));
    PresetData back;
    // Read from disk and not from the manager, so the check covers what was written.
    ASSERT_TRUE(PresetData::ReadPresetFile(file, back, 0));
    EXPECT_FLOAT_EQ(back.mParameters.at("P0"), 0.25f);
    EXPECT_FLOAT_EQ(back.mParameters.at("P1"), 0.75f);
    // The identity from Id has no version; saving fills in the version of the running instrument.
    EXPECT_EQ(back.mId.mInstrumentVersion, IPresetParamWrapper::kOwnInstrumentVersion);
    EXPECT_EQ(manager->GetCurrentPreset().mId.mName, "Bright");
    EXPECT_EQ(manager->GetCurrentPath(), file.wstring());
    EXPECT_FALSE(manager->IsModified());

    // A name that is no file name is not saved.
    preset.mId.mName = "..";
    // Joined to the bank folder, ".." would name its parent. The refusal comes before the current
    // preset is replaced, so "Bright" is still there.
    EXPECT_FALSE(manager->SavePreset(preset, 0, true));
    EXPECT_EQ(manager->GetCurrentPreset().mId.mName, "Bright");
}

// What the save popup hands on is what the file and the current preset
// hold, the artist among it, outside sound-design mode too.
TEST_F(PresetManagerTest, SaveKeepsEveryFieldOfTheIdentityGiven)
{
    // SetUp creates no mode file. The test is about ordinary mode, so it stops if the manager
    // started in the other one.
    ASSERT_FALSE(manager->IsSoundDesignMode());
    PresetData preset;
    preset.mId = Id("Full", "Mine");
    preset.mId.mSoundDesigner = "Sam Vale";
    preset.mId.mArtist = "Tester";
    preset.mId.mType = "Keys";
    preset.mId.mSubtype = "Glass Keys";
    preset.mId.mComment = "Warm and slow";
    preset.mId.mCharacteristics = {{"Characteristics", {"Analog", "Evolving"}}};
    ASSERT_TRUE(manager->SavePreset(preset, 0, true));
    const fs::path file = dir / "res" / "preset" / GetProductDisplayName(66, true) / "User" / "Mine" / "Full";
    PresetData back;
    ASSERT_TRUE(PresetData::ReadPresetFile(file, back, 0)) << file;
    // The same checks run on the identity read from the file and on the one the manager holds, so
    // a field lost on either way is found.
    for (const PresetDataId* id : {&back.mId, &manager->GetCurrentPreset().mId}) {
        EXPECT_EQ(id->mName, "Full");
        EXPECT_EQ(id->mPack, "Mine");
        EXPECT_EQ(id->mSoundDesigner, "Sam Vale");
        EXPECT_EQ(id->mArtist, "Tester");
        EXPECT_EQ(id->mType, "Keys");
        EXPECT_EQ(id->mSubtype, "Glass Keys");
        EXPECT_EQ(id->mComment, "Warm and slow");
        EXPECT_EQ(id->mCharacteristics, preset.mId.mCharacteristics);
    }
}

TEST_F(PresetManagerTest, ExportCarriesTheEditedValuesOfTheCurrentPreset)
{
    PresetData current;
    current.mId = Id("Bright", "Mine");
    // Saving also makes this the current preset, which is the condition for the export to take its
    // values from the instrument.
    ASSERT_TRUE(manager->SavePreset(current, 0, true)); // saved with P0 = 0.25
    // The cast is valid because SetUp installed a MapWrapper. Changing the map bypasses the
    // manager, so the saved file still holds 0.25.
    static_cast<MapWrapper*>(manager->GetPresetParamWrapper())->values[0] = 0.9f; // edited, not saved

    PresetData other;
    other.mId = Id("Dark", "Mine");
    // "Dark" is not the current preset, so its stored 0.1 must be exported and not the
    // instrument's 0.9.
    other.mParameters["P0"] = 0.1f;
    std::vector<PresetData> presets{current, other};
    const fs::path archive = dir / "out" / "pack.zip";
    fs::create_directories(archive.parent_path());
    const ExportResult result = manager->ExportPresets(archive.wstring(), presets);
    ASSERT_TRUE(result.mSuccess) << result.mMessage;

    std::vector<PresetData> imported;
    std::vector<PresetDataId> failed;
    // Reading the archive back is the test of its content; presets that can't be read would be
    // listed in the second vector.
    ASSERT_TRUE(Import(archive, imported, failed, {}, {}, dir / "images"));
    ASSERT_EQ(imported.size(), 2u);
    EXPECT_TRUE(failed.empty());
    // Values are looked up by name, so the check doesn't depend on the order of presets in the
    // archive.
    std::map<std::string, float> p0;
    for (const PresetData& p : imported)
        p0[p.mId.mName] = p.mParameters.at("P0");
    EXPECT_FLOAT_EQ(p0.at("Bright"), 0.9f);
    EXPECT_FLOAT_EQ(p0.at("Dark"), 0.1f);
}

TEST_F(PresetManagerTest, TemporaryFilesStayInsideTmp)
{
    // Taking the parent of the "db" path gives the preset folder itself, below which the manager
    // keeps its "tmp" folder.
    const fs::path root = (dir / "res" / "preset" / "db").parent_path();
    struct Case
    {
        std::string pack, name;
        bool ok;
    };
    // Bank and name each become one path component. "..", a name with slashes or an absolute bank
    // could lead out of the folder: joining an absolute path in std::filesystem drops everything
    // to its left. An empty name and a device name are refused too.
    const Case cases[] = {
        {"Bank", "Lead", true},
        {"..", "Lead", false},
        {"Bank", "../../escape", false},
        {"Bank", "", false},
        {"/abs", "x", false},
        {"Bank", "CON", false},
    };
    for (const Case& c : cases)
    {
        PresetData p;
        p.mId = Id(c.name, c.pack);
        std::string out;
        EXPECT_EQ(manager->WritePresetToTempPresetFile(out, p), c.ok) << c.pack << "/" << c.name;
        if (c.ok)
        {
            // On success the output string is the full path of the file, grouped by bank like
            // saved presets.
            EXPECT_EQ(fs::path(out), root / "tmp" / c.pack / c.name);
            EXPECT_TRUE(fs::exists(out));
        }
    }
    EXPECT_FALSE(fs::exists(root.parent_path() / "escape"));
}

TEST_F(PresetManagerTest, ModeFiles)
{
    struct Case
    {
        const char* soundDesign; // null: no file
        bool validatorFile;
        PresetModeFlags expected;
    };
    // The sound-design file turns the mode on when it holds "1" or is empty, and off when it holds
    // "0". The validator file counts only if the sound-design file is missing: with "0" present,
    // both modes are off.
    const Case cases[] = {
        {nullptr, false, {false, false, false}},
        {nullptr, true, {false, false, true}},
        {"1", false, {true, true, false}},
        {"", true, {true, true, false}},
        {"0", true, {true, false, false}},
    };
    for (const Case& c : cases)
    {
        // A folder for each row, so the files of one row can't affect the next.
        PresetTest::TempDir folder;
        if (c.soundDesign != nullptr)
            PresetTest::WriteAll(folder / "sounddesignmode.txt", c.soundDesign);
        if (c.validatorFile)
            PresetTest::WriteAll(folder / "validatormode.txt", "1");
        const PresetModeFlags f = ReadPresetModeFilesIn(folder.Path());
        EXPECT_EQ(f.soundDesignFilePresent, c.expected.soundDesignFilePresent);
        EXPECT_EQ(f.soundDesignMode, c.expected.soundDesignMode);
        EXPECT_EQ(f.validatorMode, c.expected.validatorMode);
    }
}

TEST_F(PresetManagerTest, MessagesReachListenersWithTheValuesHeldWhenHandled)
{
    Listener a, b;
    manager->AddListener(&a);
    manager->AddListener(&b);
    // Adding a listener a second time has no effect; the counts of 1 below would be 2 for it
    // otherwise.
    manager->AddListener(&a);
    // The manager keeps one set of notified values and the messages carry just a number. Listeners
    // get what is held at the time of handling, so the values are set first.
    manager->SetNotified(Id("N", "P"), 1, 2);
    manager->HandlePresetManagerMessage(0);
    manager->HandlePresetManagerMessage(1);
    manager->HandlePresetManagerMessage(2);
    // Numbers 0 to 2 each cause one kind of call. 3 is unknown and ignored, which the counts of
    // exactly 1 below confirm.
    manager->HandlePresetManagerMessage(3);
    for (Listener* l : {&a, &b})
    {
        EXPECT_EQ(l->selected, 1);
        EXPECT_EQ(l->current, 1);
        EXPECT_EQ(l->changed, 1);
        EXPECT_EQ(l->lastId.mName, "N");
        EXPECT_EQ(l->lastSlot, 1);
        EXPECT_EQ(l->lastPart, 2);
    }
    // After removal the next message reaches the first listener alone, whose count rises to 2
    // while this one stays at 1.
    manager->RemoveListener(&b);
    manager->SendPresetManagerMessage(1); // no message loop here: handled at once
    EXPECT_EQ(a.current, 2);
    EXPECT_EQ(b.current, 1);
    // The manager holds plain pointers and outlives these local objects until TearDown, so both
    // must be removed before the test returns. One removal is enough although this one was added
    // twice.
    manager->RemoveListener(&a);
}

TEST_F(PresetManagerTest, SetCurrentPresetBuildsAPathAndMergesParts)
{
    PresetData single;
    single.mId = Id("One", "Bank");
    // Set beforehand so that the false below proves that SetCurrentPreset clears the flag.
    manager->SetModified(true);
    manager->SetCurrentPreset(single, L"", 0);
    // The path is the one a save of this identity would use, although no file is written here.
    EXPECT_EQ(fs::path(manager->GetCurrentPath()),
              (dir / "res" / "preset" / GetProductDisplayName(66, true) / "User" / "Bank" / "One"));
    EXPECT_FALSE(manager->IsModified());
    EXPECT_EQ(manager->GetCurrentPreset().mId.mInstrumentVersion, IPresetParamWrapper::kOwnInstrumentVersion);

    // Selecting a slot without listeners only marks the preset modified.
    manager->SelectPresetOfSlot(0, 0, 0);
    EXPECT_TRUE(manager->IsModified());
    // Part -1 and an empty identity are what the manager reports while no preset has been
    // announced.
    EXPECT_EQ(manager->GetNotifiedPart(), -1);
    EXPECT_EQ(manager->GetNotifiedId().mName, "");
}

TEST_F(PresetManagerTest, ConvertToSingleNamesThePresetAfterTheStayingPart)
{
    PresetData multi;
    multi.mId = Id("Both", "Bank");
    multi.mId.mMode = 1;
    multi.mChildren = {Id("First", "Bank"), Id("Second", "Bank")};
    // The argument is the part to take away, counted from 1, and the preset is named after the
    // other one: removing 2 leaves "First".
    const struct
    {
        int removed;
        const char* name;
    } cases[] = {{2, "First"}, {1, "Second"}};
    for (const auto& c : cases)
    {
        // Set again in each round because the conversion changes the current preset, its name and
        // mode included.
        manager->SetCurrentPreset(multi, L"/x", 0);
        EXPECT_TRUE(manager->ConvertToSingle(c.removed));
        EXPECT_EQ(manager->GetCurrentPreset().mId.mName, c.name);
        EXPECT_EQ(manager->GetCurrentPreset().mId.mMode, 0);
    }
    // With three parts two are left after the removal, so there is no single part to name the
    // preset after and "Both" stays.
    multi.mChildren.push_back(Id("Third", "Bank"));
    manager->SetCurrentPreset(multi, L"/x", 0);
    manager->ConvertToSingle(2);
    EXPECT_EQ(manager->GetCurrentPreset().mId.mName, "Both");
}

// A preset of this instrument shown inside a host product's preset: its
// identity becomes the current one and, for a host product, the current
// preset becomes that host's preset with the instrument as its first part.
TEST_F(PresetManagerTest, AnIdentityShownInsideAHostProductsPreset)
{
    struct Case
    {
        int32_t host;
        int32_t instrument; // of the identity shown
        int32_t mode;       // of the identity shown
        int32_t currentId;  // the current identity's instrument afterwards
        int32_t part1;      // its first part's instrument afterwards
        int32_t modeAfter;
        size_t children;    // of the current preset afterwards
    };
    // 1, 50 and 60 count as hosts, 0 and 66 don't. For a host, the identity's instrument becomes
    // part 1 and the host id becomes the preset's own instrument. If the identity belongs to an
    // ordinary instrument, the mode drops to 0 and the parts are rebuilt as two; if it is a host's
    // own, mode and parts stay.
    const Case cases[] = {
        {66, 66, 0, 66, 0, 0, 3}, // no host product: the identity alone
        {0, 66, 1, 66, 0, 1, 3},
        {60, 66, 0, 60, 66, 0, 2}, // a single: two parts, the first of them the identity
        {1, 66, 1, 1, 66, 0, 2},   // not a host's: a single inside the host
        {50, 66, 0, 50, 66, 0, 2},
        {60, 60, 1, 60, 60, 1, 3}, // a host's multi keeps its mode and parts
    };
    for (const Case& c : cases)
    {
        const std::string what = std::to_string(c.host) + " " + std::to_string(c.instrument) + " " +
                                 std::to_string(c.mode);
        PresetData before;
        before.mId = Id("Before", "Bank");
        // Three parts beforehand make the two outcomes distinct: 3 means the parts were left
        // alone, 2 means they were built anew.
        before.mChildren = {Id("A", "Bank"), Id("B", "Bank"), Id("C", "Bank")};
        manager->SetCurrentPreset(before, L"/x", 0);
        PresetDataId shown = Id("Shown", "Bank");
        shown.mInstrumentId = c.instrument;
        shown.mMode = c.mode;
        // Two different versions show which one ends up where. Inside a host the instrument's
        // "1.2.3" moves to the first part and "5.9.0" becomes the version of the whole preset;
        // without a host "1.2.3" stays in place.
        shown.mInstrumentVersion = "1.2.3";
        shown.mVintrixVersionLast = "5.9.0";
        manager->SetCurrentIdentityForHost(shown, c.host);
        const PresetData& current = manager->GetCurrentPreset();
        EXPECT_EQ(current.mId.mName, "Shown") << what;
        EXPECT_EQ(current.mId.mInstrumentId, c.currentId) << what;
        EXPECT_EQ(current.mId.mInstrumentPart1, c.part1) << what;
        EXPECT_EQ(current.mId.mMode, c.modeAfter) << what;
        // A first part of 0 means no host was involved, so its version must be empty. The next
        // line checks the other half of the same move.
        EXPECT_EQ(current.mId.mInstVersionPart1, c.part1 != 0 ? "1.2.3" : "") << what;
        EXPECT_EQ(current.mId.mInstrumentVersion, c.part1 != 0 ? "5.9.0" : "1.2.3") << what;
        // Stops the test on a wrong count, since the lines below index into the parts.
        ASSERT_EQ(current.mChildren.size(), c.children) << what;
        if (c.children == 2)
        {
            // The first part is the whole identity as it was shown, with its own instrument and
            // version, and the second is a default one.
            EXPECT_EQ(current.mChildren[0], shown) << what;
            EXPECT_EQ(current.mChildren[1], PresetDataId()) << what;
        }
        else
        {
            EXPECT_EQ(current.mChildren[0].mName, "A") << what;
        }
    }
}

TEST_F(PresetManagerTest, VersionSupportComparesNumbers)
{
    PresetData p;
    p.mId.mInstrumentId = 66;
    struct Case
    {
        const char* version;
        bool supported;
    };
    // "10.0" would sort before "5.0.0" as text, so its refusal shows that the components are
    // compared as numbers. "4.9" passes as older, and "5.1" fails although the major number is the
    // same.
    for (const Case& c : {Case{"5.0.0", true}, Case{"4.9", true}, Case{"5.1", false}, Case{"10.0", false}})
    {
        p.mId.mInstrumentVersion = c.version;
        EXPECT_EQ(manager->IsPresetVersionSupported(p, 66), c.supported) << c.version;
    }
    // The preset still holds "10.0" from the last round. For product 0 no version is refused.
    EXPECT_TRUE(manager->IsPresetVersionSupported(p, 0));
}

TEST_F(PresetManagerTest, WithoutWrapperOrBrowserTheOperationsThrow)
{
    // Built without the fixture's setup, so it has neither wrapper nor browser controller. Saving
    // throws the library's own exception type and fetching the browser a standard one, so callers
    // have to expect both.
    BasicPresetManager bare;
    PresetData p;
    EXPECT_THROW(bare.SavePreset(p, 0, true), Korvane::CException);
    EXPECT_THROW(bare.GetPresetBrowserController(), std::runtime_error);
}

// A playlist that answers a numbered load as told and records the numbers.
class NumberedPlaylist : public IPlaylistAccess
{
public:
    std::string GetPlaylistFileExtension() const override { return ".kplst"; }
    bool ImportPlaylist(const std::filesystem::path&) override { return false; }
    bool HasItems() const override { return items; }
    bool SelectSongItem(int32_t number) override
    {
        // Recorded before answering, so a number shows up even if the playlist then declines it.
        asked.push_back(number);
        return answer;
    }
    bool items = false;
    bool answer = true;
    std::vector<int32_t> asked;
};

// A song item is chosen only in a playlist that holds items, and the
// playlist's own answer is the controller's.
TEST_F(PresetManagerTest, ASongItemIsChosenOnlyInAPlaylistWithItems)
{
    EXPECT_FALSE(browserPtr->SelectSongItem(3)) << "no playlist";
    // The test keeps a share of the ownership, so it can change the answers while the controller
    // holds the same object.
    auto playlist = std::make_shared<NumberedPlaylist>();
    browserPtr->SetPlaylistController(playlist);
    struct Case
    {
        bool items, answer, expected;
    };
    // In the first row the playlist would say yes but has no items, so the result is false. In the
    // last it has items and declines, and that false is passed on.
    const Case cases[] = {{false, true, false}, {true, true, true}, {true, false, false}};
    for (const Case& c : cases)
    {
        playlist->items = c.items;
        playlist->answer = c.answer;
        playlist->asked.clear();
        EXPECT_EQ(browserPtr->SelectSongItem(5), c.expected) << c.items << c.answer;
        // The result alone can't tell a playlist that declined from one that was never asked; the
        // list of recorded numbers can.
        EXPECT_EQ(playlist->asked, c.items ? std::vector<int32_t>{5} : std::vector<int32_t>{});
        // A program change goes to the playlist the same way when it holds items.
        playlist->asked.clear();
        // No result is checked here, so the recorded 7 is the only evidence of the way taken.
        // Without items the number must not reach the playlist.
        browserPtr->SelectPresetByIndex(7);
        EXPECT_EQ(playlist->asked, c.items ? std::vector<int32_t>{7} : std::vector<int32_t>{});
    }
    browserPtr->SetPlaylistController(nullptr);
}

} // namespace
