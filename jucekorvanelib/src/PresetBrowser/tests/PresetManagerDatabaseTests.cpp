// The preset manager over the preset database: a preset saved in one process
// is listed, found by name and read back by another process that opens the
// same presets folder.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "PresetTestSupport.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/Preset/BasicPresetManager.h"
#include "jucekorvanelib/Preset/IPresetParamWrapper.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetManagerMenuContext.h"
#include "jucekorvanelib/Preset/PresetPopupMenu.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseIndex.h"

namespace {

namespace fs = std::filesystem;
using namespace Korvane::JuceKorvaneLib;

// Two float parameters of slot 0.
class TwoParameters : public IPresetParamWrapper
{
public:
    using IPresetParamWrapper::IPresetParamWrapper;
    std::map<int32_t, float> values{{0, 0.25f}, {1, 0.75f}};
    void ApplyParamValue(PresetData& p, int32_t id, int32_t) override
    {
        auto it = p.mParameters.find(GetParamName(id));
        values[id] = it != p.mParameters.end() ? it->second : 0.5f;
    }
    void StoreParamValue(PresetData& p, int32_t id, int32_t) override { p.mParameters[GetParamName(id)] = values[id]; }
    std::string GetParamDisplayName(int32_t id) override { return "Display " + std::to_string(id); }
    std::string GetParamName(int32_t id) override { return "P" + std::to_string(id); }
    int32_t GetParamPart(int32_t) override { return 0; }
    std::vector<int32_t> GetPresetParamIds(int32_t, int32_t) override { return {0, 1}; }
};

// One instance's preset manager with its browser controller on the database
// of the presets root.
struct Instance
{
    explicit Instance(const fs::path& root)
    {
        manager = std::make_unique<BasicPresetManager>();
        manager->SetPresetParamWrapper(std::make_unique<TwoParameters>(manager.get()));
        manager->SetSaveRoot(root);
        auto controller = std::make_unique<PresetBrowserController>((root / "db.db3").string(), &*manager);
        controller->SetPresetIndex(MakePresetDatabaseIndex((root / "db.db3").string()));
        browser = controller.get();
        manager->SetPresetBrowserController(std::move(controller));
    }
    std::unique_ptr<BasicPresetManager> manager;
    PresetBrowserController* browser = nullptr;
};

PresetDataId Identity(const std::string& name, const std::string& pack, const std::string& type)
{
    PresetDataId id;
    id.mName = name;
    id.mPack = pack;
    id.mType = type;
    id.mSoundDesigner = "Me";
    id.mInstrumentId = 66;
    return id;
}

// Every text of a menu and its sub-menus.
void CollectTexts(const std::vector<PresetMenu::Entry>& entries, std::vector<std::string>& texts)
{
    for (const auto& entry : entries) {
        texts.push_back(entry.text);
        CollectTexts(entry.subMenu, texts);
    }
}

bool Contains(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

const std::vector<std::pair<std::string, std::string>> kSavedInFirstProcess = {
    {"Rock 'n' Roll", "Mine"}, {"'; DROP TABLE Packs; --", "Other Bank"}};
constexpr const char* kFirstProcessRoot = "QV_PRESET_DB_FIRST_PROCESS_ROOT";

// The first process of the test below: saves the presets into the presets
// root it is given and ends.
TEST(PresetManagerDatabase, FirstProcessSaves)
{
    const char* given = std::getenv(kFirstProcessRoot);
    if (given == nullptr)
        GTEST_SKIP() << "run by APresetSavedInOneProcessIsFoundAndReadInAnother";
    const fs::path root = given;
    Korvane::Resources::GetInstance().SetResourcesFolder((root.parent_path() / "res").string() + "/");
    Instance first(root);
    for (const auto& [name, pack] : kSavedInFirstProcess) {
        PresetData preset;
        preset.mId = Identity(name, pack, "Keys");
        EXPECT_TRUE(first.manager->SavePreset(preset, 0, true)) << name;
    }
}

TEST(PresetManagerDatabase, APresetSavedInOneProcessIsFoundAndReadInAnother)
{
    PresetTest::TempDir dir;
    const fs::path root = dir / "preset";
    fs::create_directories(root);
    Korvane::Resources::GetInstance().SetResourcesFolder((dir / "res").string() + "/");
    const auto& saved = kSavedInFirstProcess;
    // The first process is this program again, started afresh (a forked copy
    // of this threaded process could inherit a lock another thread held).
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const fs::path said = dir / "first.txt";
    const std::string command = std::string(kFirstProcessRoot) + "=\"" + root.string() + "\" \"" + self +
                                "\" --gtest_filter=PresetManagerDatabase.FirstProcessSaves >\"" + said.string() +
                                "\" 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_EQ(status, 0) << std::ifstream(said).rdbuf();

    Instance second(root);
    for (const auto& [name, pack] : saved) {
        const PresetDataId id = Identity(name, pack, "Keys");
        EXPECT_TRUE(second.browser->ExistsInDatabase(id, false)) << name;
        EXPECT_TRUE(second.browser->HasPresetName(name)) << name;
        EXPECT_TRUE(second.browser->HasPack(pack)) << name;
        const fs::path file = second.browser->GetPresetFilePath(id, true);
        ASSERT_FALSE(file.empty()) << name;
        PresetData back;
        ASSERT_TRUE(PresetData::ReadPresetFile(file, back, 0)) << file;
        EXPECT_EQ(back.mId.mName, name);
        EXPECT_FLOAT_EQ(back.mParameters.at("P1"), 0.75f);
    }
    EXPECT_FALSE(second.browser->HasPresetName("Rock 'n' Roll_1"));
    EXPECT_EQ(second.browser->GetAvailablePacks(1, 2, 66), (std::vector<std::string>{"Mine", "Other Bank"}));
    EXPECT_TRUE(second.browser->GetAvailablePacks(0, 2, 66).empty());
    EXPECT_EQ(second.browser->GetAvailableTypes(2, "Mine", 2, 66), std::vector<std::string>{"Keys"});
    const auto presets = second.browser->GetPresetsByTypesAndPacks(2, "", 2, "Keys", 66, "", {}, true);
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0].mName, "'; DROP TABLE Packs; --");
    EXPECT_EQ(presets[1].mPack, "Mine");
    // The preset menus list the packs and types read from the file.
    PresetManagerMenuContext context(*second.manager);
    PresetPopupMenu popup(&context, 2, false, false);
    PresetMenu packs;
    EXPECT_EQ(popup.ShowPopupMenu(0, false, &packs), -1);
    std::vector<std::string> texts;
    CollectTexts(packs.entries, texts);
    EXPECT_TRUE(Contains(texts, "Mine"));
    EXPECT_TRUE(Contains(texts, "Other Bank"));
    PresetMenu types;
    EXPECT_EQ(popup.ShowPopupMenu(1, false, &types), -1);
    texts.clear();
    CollectTexts(types.entries, texts);
    EXPECT_TRUE(Contains(texts, "Keys"));
    // A new name is made unique against the database.
    PresetDataId again = Identity("Rock 'n' Roll", "Mine", "Keys");
    second.manager->MakeUniquePresetName(again);
    EXPECT_EQ(again.mName, "Rock 'n' Roll_1");
    EXPECT_EQ(second.browser->GetUserContentFolder(), fs::canonical(dir.Path()) / "User Content");
    Korvane::Resources::GetInstance().SetResourcesFolder("");
}

// A preset recorded from a worker (an import, the asynchronous loader) while
// the message thread's connection holds a transaction that is then rolled
// back: the worker's rows are its own and stay.
TEST(PresetManagerDatabase, AWorkersPresetStaysOutOfTheMessageThreadsTransaction)
{
    PresetTest::TempDir dir;
    fs::create_directories(dir / "preset");
    PresetDatabaseIndex index(dir / "preset" / "db.db3", {"Quirvel V"});
    const PresetDataId id = Identity("Worker", "Imports", "Keys");
    {
        ScopedTransaction held(*index.GetModel().GetDatabase());
        ASSERT_TRUE(held.IsActive());
        std::thread worker([&] {
            index.AddOrUpdatePreset(id, (dir / "preset" / "Worker").string(), 5, true);
            index.GetModel().GetDatabase()->CloseThreadConnection();
        });
        worker.join();
    }  // rolled back
    EXPECT_TRUE(index.Exists(id));
    Database reader((dir / "preset" / "db.db3").string());
    EXPECT_EQ(reader.ExecuteInt("SELECT count(*) FROM Preset_Id WHERE name = 'Worker'"), 1);
}


// Presets written into a fresh database before its population filled the
// instruments' variations and the taxonomy tables (the first saves racing
// the start's scan) are listed like any other, also a fresh instance's
// preset saved as it is, with no type and no sound designer.
TEST(PresetManagerDatabase, PresetsWrittenBeforeThePopulationAreListed)
{
    const auto bare = [](const std::string& name) {
        PresetDataId id;
        id.mName = name;
        id.mPack = "Mine";
        id.mInstrumentId = 66;
        return id;
    };
    struct Case
    {
        const char* what;
        std::vector<PresetDataId> presets;
    };
    const Case cases[] = {
        {"typed, with a designer",
         {Identity("One", "Mine", "Keys"), Identity("Two", "Mine", "Keys"), Identity("Three", "Mine", "Keys")}},
        {"no type, no designer", {bare("One"), bare("Two"), bare("Three")}},
        {"both kinds", {Identity("One", "Mine", "Keys"), bare("Two"), bare("Three")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PresetTest::TempDir dir;
        fs::create_directories(dir / "preset");
        PresetDatabaseIndex index(dir / "preset" / "db.db3", {"Quirvel V"});
        for (const PresetDataId& id : c.presets)
            index.AddOrUpdatePreset(id, (dir / "preset" / id.mName).string(), 5, true);
        EXPECT_EQ(index.GetPresetCount(), 3u);
        EXPECT_EQ(index.GetBrowser().GetResultList().size(), 3u);
        EXPECT_EQ(index.GetModel().QueryInt("SELECT count(*) FROM Preset_Id WHERE instrument_variation_key_id NOT IN "
                                            "(SELECT key_id FROM Variations)"),
                  0);
        EXPECT_EQ(index.GetModel().QueryInt("SELECT count(*) FROM Preset_Id WHERE type_v2 NOT IN (SELECT key_id FROM "
                                            "Types_V2) OR sound_designer NOT IN (SELECT key_id FROM Sound_Designers)"),
                  0);
    }
}

// Presets saved through the manager are rows of the browser's result list
// before any later read or step, with no tick of the browser in between:
// saved on the thread that reads (no message loop yet, the first saves of a
// fresh database beating the start's scan) or on a worker while the message
// thread reads.
TEST(PresetManagerDatabase, SavedPresetsAreListedAndSteppedToAtOnce)
{
    struct Case
    {
        const char* name;
        bool fromWorker;
    };
    for (const Case& c : {Case{"same thread", false}, Case{"worker", true}}) {
        SCOPED_TRACE(c.name);
        PresetTest::TempDir dir;
        const fs::path root = dir / "preset";
        fs::create_directories(root);
        // The reading thread is the message thread when there is one.
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> messages;
        if (c.fromWorker)
            messages = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        {
            Instance instance(root);
            auto* index = dynamic_cast<PresetDatabaseIndex*>(instance.browser->GetPresetIndex());
            ASSERT_NE(index, nullptr);
            const auto save = [&](const std::vector<std::string>& names) {
                const auto run = [&] {
                    for (const std::string& name : names) {
                        PresetData preset;
                        preset.mId = Identity(name, "Mine", "Keys");
                        EXPECT_TRUE(instance.manager->SavePreset(preset, 0, false)) << name;
                    }
                };
                if (!c.fromWorker) {
                    run();
                    return;
                }
                std::thread worker([&] {
                    run();
                    index->GetModel().GetDatabase()->CloseThreadConnection();
                });
                worker.join();
            };
            save({"Gamma", "Alpha", "Beta"});
            EXPECT_EQ(instance.browser->GetDatabaseSize(), 3u);
            DatabaseBrowserController& database = index->GetBrowser();
            std::vector<std::string> listed;
            for (const PresetDataId& id : database.GetResultList())
                listed.push_back(id.mName);
            std::sort(listed.begin(), listed.end());
            EXPECT_EQ(listed, (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));

            // One more, and the host's next steps reach it.
            save({"Delta"});
            std::vector<std::string> stepped;
            for (int i = 0; i < 4; ++i)
                stepped.push_back(instance.browser->BrowseResults(1).mName);
            EXPECT_TRUE(Contains(stepped, "Delta")) << ::testing::PrintToString(stepped);
            EXPECT_EQ(database.GetResultList().size(), 4u);
        }
    }
}
}  // namespace

namespace {

// A preset manager that keeps the loads it is asked for.
struct LoadRecorder : BasicPresetManager
{
    void RequestPresetLoad(const PresetLoadRequest& request) override { loads.push_back(fs::path(request.path)); }
    std::vector<fs::path> loads;
};

// The keyboard's preset steps and browsed loads go through the database's
// result list, and through the browse tree's categories while the keyboard
// browses them.
TEST(PresetManagerDatabase, KeyboardStepsAndBrowsedLoadsUseTheDatabase)
{
    PresetTest::TempDir dir;
    const fs::path root = dir / "preset";
    fs::create_directories(root);
    LoadRecorder manager;
    manager.SetPresetParamWrapper(std::make_unique<TwoParameters>(&manager));
    manager.SetSaveRoot(root);
    auto owned = std::make_unique<PresetBrowserController>((root / "db.db3").string(), &manager);
    owned->SetPresetIndex(MakePresetDatabaseIndex((root / "db.db3").string()));
    PresetBrowserController& browser = *owned;
    manager.SetPresetBrowserController(std::move(owned));
    auto* index = dynamic_cast<PresetDatabaseIndex*>(browser.GetPresetIndex());
    ASSERT_NE(index, nullptr);
    // Preset files and their rows, as the folder scan writes them.
    index->GetModel().AddInstruments({66});
    for (const char* name : {"Alpha", "Beta", "Gamma", "Pad"}) {
        PresetData preset;
        preset.mId = Identity(name, "Mine", name == std::string("Pad") ? "Pad" : "Keys");
        const fs::path file = root / "Quirvel V" / "User" / "Mine" / name;
        ASSERT_TRUE(PresetData::WritePresetFile(file, preset)) << name;
        index->GetModel().WritePreset(preset.mId, file.generic_string(), 1000);
    }
    DatabaseBrowserController& database = index->GetBrowser();
    database.UpdatePresetList(true, false);
    database.UpdateSmartFilledControllers(false);
    database.BuildBrowseTree();
    ASSERT_EQ(database.GetResultList().size(), 4u);
    ASSERT_EQ(browser.GetBrowseTree(), &database);

    const auto names = [&] {
        std::vector<std::string> out;
        for (const auto& id : database.GetResultList())
            out.push_back(id.mName);
        return out;
    }();
    // Steps move through the database's list and wrap at its end.
    EXPECT_EQ(browser.BrowseResults(1).mName, names[1]);
    EXPECT_EQ(browser.GetShownResultIndex(), 1);
    EXPECT_EQ(browser.BrowseResults(3).mName, names[0]);
    EXPECT_EQ(browser.GetBrowsedPreset().mName, names[0]);
    // A browsed load asks for that preset's file.
    EXPECT_TRUE(browser.LoadBrowsedPreset(browser.GetBrowsedPreset(), browser.GetShownResultIndex()));
    ASSERT_EQ(manager.loads.size(), 1u);
    EXPECT_EQ(manager.loads.back().stem().string(), names[0]);
    // An identity the database does not hold loads nothing.
    EXPECT_FALSE(browser.LoadBrowsedPreset(Identity("Nowhere", "Mine", "Keys"), 0));
    EXPECT_EQ(manager.loads.size(), 1u);

    // While the keyboard browses the categories, steps move through them
    // and reach no preset until a result list is entered.
    database.SetKeyboardOptions({.presetsInTree = true});
    database.StartBrowsing();
    EXPECT_EQ(database.GetDisplay().value, "Types");
    EXPECT_EQ(browser.BrowseResults(1).mName, "");
    EXPECT_EQ(database.GetDisplay().value, "My Favorites");
    browser.BrowseResults(-1);
    database.Press(0, true);  // into the types: "Keys"
    EXPECT_EQ(database.GetDisplay().value, "Keys");
    // Keys has no subtype: its result list is reached by itself.
    database.Press(0, true);
    EXPECT_TRUE(database.IsAtPresetLevel());
    const PresetDataId stepped = browser.BrowseResults(1);
    EXPECT_EQ(stepped.mName, database.GetDisplay().value);
    EXPECT_FALSE(stepped.mName.empty());
    browser.LoadNextPreset(0);
    EXPECT_EQ(manager.loads.back().stem().string(), stepped.mName);
    // A preset the filtered list leaves out (a playlist's) loads from its file.
    ASSERT_EQ(database.GetResultList().size(), 3u);
    EXPECT_TRUE(browser.LoadBrowsedPreset(Identity("Pad", "Mine", "Pad"), 0));
    EXPECT_EQ(manager.loads.back().stem().string(), "Pad");

    // The keyboard's category buttons (button 4 is "Pad") select a type and
    // load its first preset; the lit button pressed again clears it.
    database.StopBrowsing(false);
    manager.loads.clear();
    browser.SelectSnapshot(0, 4);
    EXPECT_EQ(database.GetTypesController().GetSelectedItems(), std::vector<std::string>{"Pad"});
    EXPECT_EQ(database.GetResultList().size(), 1u);
    ASSERT_EQ(manager.loads.size(), 1u);
    EXPECT_EQ(manager.loads.back().stem().string(), "Pad");
    browser.SelectSnapshot(4, 4);
    EXPECT_TRUE(database.GetTypesController().GetSelectedItems().empty());
    EXPECT_EQ(database.GetResultList().size(), 4u);
    EXPECT_EQ(manager.loads.size(), 2u);
}

}  // namespace
