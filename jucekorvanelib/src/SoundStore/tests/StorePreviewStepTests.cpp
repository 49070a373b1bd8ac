// Stepping through the shown pack's preview presets while the store is open:
// the row stepped to is selected at once, and only the row the steps stop on
// is loaded, when the delayed load's timer ticks; the steps stop at either
// end, rows that may not be loaded are never loaded, and with the store
// closed the browser's own steps run.
#include <gtest/gtest.h>

#include <fstream>

#include "StoreTestSupport.h"

namespace Korvane::JuceKorvaneLib {
namespace {

using StoreTest::StoreFixture;
namespace fs = std::filesystem;
using Ctrl = SoundStoreController;

// A preview list of three rows; the second one may not be loaded.
class PreviewList : public ISoundStoreView
{
public:
    PreviewList()
    {
        for (const char* name : {"A", "B", "C"})
        {
            StorePresetRow row;
            row.presetName = name;
            row.filePath = std::string("/packs/") + name;
            row.allowed = std::string(name) != "B";
            rows.push_back(row);
        }
    }
    bool HasPreviewList() const override { return true; }
    int32_t GetPreviewRowCount() const override { return static_cast<int32_t>(rows.size()); }
    int32_t GetSelectedPreviewRow() const override { return selected; }
    int32_t GetFirstMarkedPreviewRow() const override { return firstMarked; }
    void SelectPreviewRow(int32_t row) override
    {
        selected = row;
        firstMarked = row;
        ++selections;
    }
    StorePresetRow GetPreviewRow(int32_t row) const override
    {
        return row >= 0 && row < GetPreviewRowCount() ? rows[static_cast<size_t>(row)] : StorePresetRow();
    }
    std::vector<StorePresetRow> rows;
    int32_t selected = -1;
    int32_t firstMarked = -1;
    int selections = 0;
};

class StorePreviewStep : public ::testing::Test, public StoreFixture
{
protected:
    void SetUp() override
    {
        // The rows name preset files that exist.
        fs::create_directories(dir / "packs");
        for (StorePresetRow& row : list.rows)
        {
            row.filePath = (dir / "packs" / row.presetName).string();
            std::ofstream(row.filePath) << "preset";
        }
        store->SetSoundStore(&list);
        store->SetStoreOpened(true);
    }
    void TearDown() override { store->SetSoundStore(nullptr); }
    bool LoadPending() const { return store->IsTimerRunning(Ctrl::kPreviewLoadTimer); }
    PreviewList list;
};

TEST_F(StorePreviewStep, StepsSelectAtOnceAndStopAtTheEnds)
{
    struct Case
    {
        const char* what;
        int32_t selected;
        int32_t firstMarked;
        bool forward;
        int32_t expected;
        bool loadPending;
    };
    const Case cases[] = {
        {"forward from no selection: the first row", -1, -1, true, 0, true},
        {"forward", 0, 0, true, 1, true},
        {"forward on the last row: nothing", 2, 2, true, 2, false},
        {"back", 2, 2, false, 1, true},
        {"back on the first row: nothing", 0, 0, false, 0, false},
        {"back from no selection: nothing", -1, -1, false, -1, false},
        {"forward from a marked row alone: the row after it", -1, 0, true, 1, true},
        {"back from a marked row alone: the row before it", -1, 2, false, 1, true},
        {"forward from the last row marked alone: nothing", -1, 2, true, -1, false},
        {"back from the first row marked alone: nothing", -1, 0, false, -1, false},
        {"the selected row goes before the marked ones", 1, 0, true, 2, true},
    };
    for (const Case& c : cases)
    {
        store->TimerCallback(Ctrl::kPreviewLoadTimer);
        manager.loads.clear();
        list.selected = c.selected;
        list.firstMarked = c.firstMarked;
        if (c.forward)
            store->NextPreset(1);
        else
            store->PreviousPreset(1);
        EXPECT_EQ(list.selected, c.expected) << c.what;
        EXPECT_EQ(LoadPending(), c.loadPending) << c.what;
        EXPECT_TRUE(manager.loads.empty()) << c.what << ": loaded before the delay";
    }
}

TEST_F(StorePreviewStep, FiveStepsInASecondLoadTheLastRowOnly)
{
    // A, B, C, B, C: five steps, each restarting the delayed load.
    for (bool forward : {true, true, true, false, true})
    {
        forward ? store->SelectNextPreviewPreset() : store->SelectPreviousPreviewPreset();
        EXPECT_TRUE(LoadPending());
        EXPECT_EQ(store->GetTimerInterval(Ctrl::kPreviewLoadTimer), Ctrl::kPreviewLoadDelayMs);
    }
    EXPECT_EQ(list.selections, 5);
    EXPECT_TRUE(manager.loads.empty());
    store->TimerCallback(Ctrl::kPreviewLoadTimer);
    EXPECT_EQ(list.selections, 6) << "the loaded row is selected in the list";
    ASSERT_EQ(manager.loads.size(), 1u);
    EXPECT_EQ(manager.loads[0], (dir / "packs" / "C").wstring());
    EXPECT_FALSE(LoadPending()) << "the delayed load ticks once";
    // The row the steps stopped on is loaded at once, read with its check
    // against the folders.
    EXPECT_EQ(manager.loadRequests[0].setIndex, 0);
    EXPECT_EQ(manager.loadRequests[0].readOption, 1);
    EXPECT_EQ(manager.loadRequests[0].slot, 0);

    // A row that may not be loaded is selected but never loaded.
    store->SelectPreviousPreviewPreset();
    store->TimerCallback(Ctrl::kPreviewLoadTimer);
    EXPECT_EQ(list.selected, 1);
    EXPECT_EQ(manager.loads.size(), 1u);
}

TEST_F(StorePreviewStep, AuditioningEntersPreviewModeUntilTheStoreCloses)
{
    std::vector<bool> modes;
    store->SetPreviewModeListener([&modes](bool on) { modes.push_back(on); });
    store->SelectNextPreviewPreset();
    EXPECT_FALSE(store->IsPreviewMode()) << "a step alone loads nothing yet";
    store->TimerCallback(Ctrl::kPreviewLoadTimer);
    EXPECT_TRUE(store->IsPreviewMode());
    store->AuditionPreset(dir / "packs" / "C");
    ASSERT_EQ(manager.loads.size(), 2u);
    // A chosen row is queued for the loader, read without the check.
    EXPECT_EQ(manager.loadRequests[1].setIndex, 1);
    EXPECT_EQ(manager.loadRequests[1].readOption, 0);
    EXPECT_EQ(modes, (std::vector<bool>{true})) << "entered once";
    // A step pending when the store closes loads nothing.
    store->SelectNextPreviewPreset();
    store->SetStoreOpened(false);
    store->TimerCallback(Ctrl::kCloseTimer);
    EXPECT_FALSE(store->IsPreviewMode());
    EXPECT_EQ(modes, (std::vector<bool>{true, false}));
    store->TimerCallback(Ctrl::kPreviewLoadTimer);
    EXPECT_EQ(manager.loads.size(), 2u);
}

// Closing the store returns to the user's sound, unless the sound loaded then
// is a preset of a pack the store put into the library that is not a
// factory pack.
TEST(StoreClosing, TheUsersSoundComesBackUnlessAStorePackPresetIsLoaded)
{
    struct Case
    {
        const char* what;
        bool edited;
        const char* currentPack; // the pack of the sound loaded at the close; "" the user's own
        bool storePack;          // that pack is in the store's pack-name list
        bool factoryPack;        // that pack is a factory pack in the database
        const char* loaded;      // the sound loaded at the close; "" none
        bool markedModified;
    };
    const Case cases[] = {
        {"nothing auditioned", false, "", false, false, "user", false},
        {"an edited sound, nothing auditioned", true, "", false, false, "edited", true},
        {"a store preset auditioned", false, "Store Pack", false, false, "user", false},
        {"an edited sound, a store preset auditioned", true, "Store Pack", false, false, "edited", true},
        {"a preset of an installed pack", false, "Bought Pack", true, false, "", false},
        {"an edited sound, a preset of an installed pack", true, "Bought Pack", true, false, "", false},
        {"a preset of an installed factory pack", false, "Factory", true, true, "user", false},
    };
    for (const Case& c : cases)
    {
        StoreFixture f;
        PreviewList list;
        const fs::path user = f.dir / "presets" / "My Sound";
        const fs::path edited = f.dir / "edited-sound";
        PresetData mine;
        mine.mId.mName = "My Sound";
        mine.mId.mPack = "User";
        f.manager.SetCurrentPreset(mine, user.wstring(), 0);
        if (c.edited)
        {
            f.manager.SetModified(true);
            f.manager.editedSound = edited;
        }
        if (c.storePack)
            f.store->GetStorePackNames().insert(c.currentPack);
        if (c.factoryPack)
        {
            ASSERT_EQ(f.Db().Execute("INSERT INTO Packs (key_id, name, factory) VALUES (901, ?, 1)",
                                     {Database::Value{std::string(c.currentPack)}}),
                      0);
        }
        f.store->SetSoundStore(&list);
        f.store->SetStoreOpened(true);
        EXPECT_EQ(fs::exists(edited), c.edited) << c.what << ": the edited sound is kept in a file";
        if (std::string(c.currentPack).size() > 0)
        {
            f.store->AuditionPreset("/packs/A");
            // Left and opened again before the close took effect: the
            // audition is not the sound to come back to.
            PresetData preview;
            preview.mId.mName = "A";
            preview.mId.mPack = c.currentPack;
            f.manager.SetCurrentPreset(preview, L"/packs/A", 0);
            f.store->SetStoreOpened(false);
            f.store->SetStoreOpened(true);
        }
        const size_t before = f.manager.loadRequests.size();
        f.store->SetStoreOpened(false);
        f.store->TimerCallback(Ctrl::kCloseTimer);
        const std::string expected = std::string(c.loaded) == "user" ? user.string()
                                     : std::string(c.loaded) == "edited" ? edited.string() : "";
        if (expected.empty())
        {
            EXPECT_EQ(f.manager.loadRequests.size(), before) << c.what;
            EXPECT_FALSE(fs::exists(edited)) << c.what << ": the edited sound's file goes at once";
        }
        else
        {
            ASSERT_EQ(f.manager.loadRequests.size(), before + 1) << c.what;
            EXPECT_EQ(fs::path(f.manager.loadRequests.back().path).string(), expected) << c.what;
            EXPECT_EQ(f.manager.loadRequests.back().markModified, c.markedModified) << c.what;
            EXPECT_EQ(f.manager.loadRequests.back().readOption, 2) << c.what;
            EXPECT_EQ(f.manager.loadRequests.back().setIndex, 1) << c.what;
        }
        // The edited sound's file goes, at the latest with the controller.
        f.store->SetSoundStore(nullptr);
        f.store.reset();
        EXPECT_FALSE(fs::exists(edited)) << c.what;
    }
}

// The preset toolbar steps through the browser: while the store is shown
// those steps are the preview list's, and the browser selects nothing.
TEST_F(StorePreviewStep, TheBrowsersStepsGoThroughThePreviewListWhileTheStoreIsShown)
{
    DatabaseBrowserController& browser = indexPtr->GetBrowser();
    struct Step
    {
        bool forward;
        int32_t expected;
    };
    for (const Step& step : {Step{true, 0}, Step{true, 1}, Step{true, 2}, Step{true, 2}, Step{false, 1}})
    {
        EXPECT_EQ(step.forward ? browser.SelectNextPreset(true) : browser.SelectPreviousPreset(true), -1);
        EXPECT_EQ(list.selected, step.expected) << step.forward;
    }
    EXPECT_TRUE(LoadPending());
    EXPECT_TRUE(manager.loads.empty());
    EXPECT_TRUE(browser.GetModel().GetCurrentPreset().mName.empty());

    store->SetStoreOpened(false);
    store->TimerCallback(Ctrl::kCloseTimer);
    const int selections = list.selections;
    browser.SelectNextPreset(true);
    browser.SelectPreviousPreset(true);
    EXPECT_EQ(list.selections, selections) << "closed, the browser steps its own list";
}

TEST_F(StorePreviewStep, WithTheStoreClosedTheBrowsersOwnStepsRun)
{
    // The store closes without its view: its search goes all the same.
    store->SetSoundStore(nullptr);
    store->SetSearchText("night");
    store->SetStoreOpened(false);
    store->TimerCallback(Ctrl::kCloseTimer);
    ASSERT_FALSE(store->IsStoreShown());
    EXPECT_EQ(store->GetSearchText(), "");
    store->SetSoundStore(&list);
    store->NextPreset(1);
    store->PreviousPreset(1);
    EXPECT_EQ(list.selections, 0);
    EXPECT_FALSE(LoadPending());
}

} // namespace
} // namespace Korvane::JuceKorvaneLib
