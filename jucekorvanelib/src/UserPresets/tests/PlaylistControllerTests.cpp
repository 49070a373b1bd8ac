// The playlist controller: loading items through the browser controller,
// pasting copies, numbered loads, display names, the clean-up of playlists
// whose folder is gone, and the restore of the current item.
#include <gtest/gtest.h>

#include "PlaylistFixture.h"

namespace {

using namespace PlaylistTest;

// Adds nothing to ControllerTest; it only groups the tests below under a suite name of their own.
class PlaylistControllerTest : public ControllerTest
{
};

TEST_F(PlaylistControllerTest, NeedsABrowserController)
{
    try
    {
        // The last argument is the missing browser controller. If the constructor returns, FAIL()
        // ends the test as failed; an exception of another type is not caught here and fails it
        // too.
        PlaylistController alone(host.GetModel(), nullptr, nullptr);
        FAIL();
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Creating a PlaylistController without a PresetBrowserController is not allowed !");
    }
}

TEST_F(PlaylistControllerTest, LoadItemKeepsTheCurrentItemUnlessTheLoadSucceeds)
{
    MakePlaylist("Gig", {{"A", {"a1", "a2"}}});
    // The row count is one past the last index, so the first call below probes the upper bound and
    // -2 the lower one. -1 is left out because it is a valid request, tried at the end of this
    // test.
    const int32_t rows = static_cast<int32_t>(controller->GetItems().size());
    EXPECT_FALSE(controller->LoadItem(rows, false));
    EXPECT_FALSE(controller->LoadItem(-2, false));
    EXPECT_TRUE(browser.loads.empty());

    ASSERT_TRUE(controller->LoadItem(1, false));
    EXPECT_EQ(controller->GetCurrentItem(), 1);
    EXPECT_EQ(controller->GetSelectedItem(), 1);
    // Comparing the whole vector also proves that the two refused loads above reported no
    // position.
    EXPECT_EQ(manager.positions, std::vector<double>{1.0});
    const std::string uuid = controller->GetCurrentItemUuid();
    EXPECT_EQ(uuid, controller->GetItems()[1].preset.uuid);

    // From here the browser refuses its loads. Row 2 is valid, so this failure comes from the
    // browser and not from the range check, and row 1 has to stay current with its uuid.
    browser.answer = false;
    EXPECT_FALSE(controller->LoadItem(2, false));
    EXPECT_EQ(controller->GetCurrentItem(), 1);
    EXPECT_EQ(controller->GetCurrentItemUuid(), uuid);

    // A second load while one runs is refused.
    browser.answer = true;
    // Starts as true so that the check below also fails if the callback never runs.
    bool nested = true;
    browser.duringLoad = [&] { nested = controller->LoadItem(1, false); };
    ASSERT_TRUE(controller->LoadItem(2, false));
    EXPECT_FALSE(nested);
    // The callback holds a reference to a local and would start a nested load on each later one,
    // so it is taken out as soon as it has served.
    browser.duringLoad = {};

    // Loading -1 succeeds by clearing the current item and its uuid. The count is taken first to
    // show that clearing reports no position to the manager.
    const size_t notified = manager.positions.size();
    EXPECT_TRUE(controller->LoadItem(-1, false));
    EXPECT_EQ(controller->GetCurrentItem(), -1);
    EXPECT_EQ(controller->GetCurrentItemUuid(), "");
    EXPECT_EQ(manager.positions.size(), notified);
}

// A preset manager that does not keep the current item over a load has
// the current item's uuid forgotten before the load is asked for: a load
// that fails then leaves the item without its uuid.
TEST_F(PlaylistControllerTest, APresetManagerThatKeepsNoItemOverALoadLetsItsUuidGo)
{
    MakePlaylist("Gig", {{"A", {"a1", "a2"}}});
    for (const bool keeps : {true, false})
    {
        SCOPED_TRACE(keeps ? "kept" : "not kept");
        // Both switches are set again on each pass, because the pass before leaves the browser
        // refusing loads and row 1 has to load first.
        manager.keepsItem = true;
        browser.answer = true;
        ASSERT_TRUE(controller->LoadItem(1, false));
        const std::string uuid = controller->GetCurrentItemUuid();
        ASSERT_FALSE(uuid.empty());
        // Switched only after row 1 has loaded, so the setting bears on the failing load alone.
        manager.keepsItem = keeps;
        browser.answer = false;
        EXPECT_FALSE(controller->LoadItem(2, false));
        EXPECT_EQ(controller->GetCurrentItem(), 1);
        // The index stays 1 in both passes; only the uuid differs, so a current item may be set
        // while its uuid is empty.
        EXPECT_EQ(controller->GetCurrentItemUuid(), keeps ? uuid : std::string());
    }
}

TEST_F(PlaylistControllerTest, PastedRowsGoAfterTheTargetRow)
{
    struct Case
    {
        // A row index, or a negative value: -2 appends after the last row, while -1 gives the same
        // result as row 0, right behind the first song row. Target 3 is the row [B], so x and y
        // become the first presets of B.
        int32_t target;
        std::vector<std::string> rows;
    };
    // Rows before: [A] a1 a2 [B] b1 b2; x and y copied from another playlist.
    const Case cases[] = {
        {3, {"[A]", "a1", "a2", "[B]", "x", "y", "b1", "b2"}},
        {-2, {"[A]", "a1", "a2", "[B]", "b1", "b2", "x", "y"}},
        {-1, {"[A]", "x", "y", "a1", "a2", "[B]", "b1", "b2"}},
        {0, {"[A]", "x", "y", "a1", "a2", "[B]", "b1", "b2"}},
    };
    MakePlaylist("Source", {{"S", {"x", "y"}}});
    // Rows 1 and 2 of "Source" are x and y, row 0 being the song. They are copied once, before the
    // loop, so each paste also shows that the clipboard outlives a change of playlist.
    controller->CopyItems({1, 2});
    int i = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.target);
        // A new playlist for each case, as rows pasted by an earlier one would shift the indices.
        const std::string name = "Gig" + std::to_string(i++);
        MakePlaylist(name, {{"A", {"a1", "a2"}}, {"B", {"b1", "b2"}}});
        ASSERT_TRUE(controller->PasteCopiedElements(c.target, ""));
        controller->ReloadIfListed();
        EXPECT_EQ(Rows(), c.rows);
        for (const PlaylistItem& item : controller->GetItems())
            if (!item.isSong)
            {
                EXPECT_TRUE(fs::exists(item.preset.filePath)) << item.preset.filePath;
                // The pasted file has to lie under the receiving playlist and song: with target 3,
                // x is found below /Playlists/Gig0/B/ and not in the folder of "Source".
                EXPECT_NE(item.preset.filePath.find("/Playlists/" + name + "/" + item.preset.songName + "/"),
                          std::string::npos);
            }
    }
    // The clipboard stays: a second paste makes copies of its own.
    ASSERT_TRUE(controller->PasteCopiedElements(-2, ""));
    controller->ReloadIfListed();
    std::set<std::string> uuids;
    for (const PlaylistItem& item : controller->GetItems())
        if (!item.isSong)
            uuids.insert(item.preset.uuid);
    // The last playlist now has ten rows, two songs and eight presets. A uuid used twice would
    // collapse in the set and give fewer than eight.
    EXPECT_EQ(uuids.size(), controller->GetItems().size() - 2);

    // With no playlist open a paste is refused, even though the clipboard is still filled.
    controller->SetCurrentPlaylist("");
    EXPECT_FALSE(controller->PasteCopiedElements(-2, ""));
}

TEST_F(PlaylistControllerTest, NumberedLoadsCountPresetsOnly)
{
    MakePlaylist("Gig", {{"A", {"a1", "a2"}}, {"B", {"b1"}}});
    struct Case
    {
        int32_t number;
        bool result;
        int32_t current;
    };
    // Numbers start at zero and skip song rows: in [A] a1 a2 [B] b1, number 2 is b1 on row 4. The
    // order matters, since the two refused numbers expect row 2 to remain current from the case
    // before them.
    const Case cases[] = {{0, true, 1}, {2, true, 4}, {1, true, 2}, {3, false, 2}, {-1, false, 2}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(controller->LoadPresetByNumber(c.number), c.result) << c.number;
        EXPECT_EQ(controller->GetCurrentItem(), c.current) << c.number;
    }
}

// A bank select's playlist and song, then a program change's number: the
// item counted from the song chosen, loaded.
TEST_F(PlaylistControllerTest, PlaylistSongAndItemChosenByNumber)
{
    MakePlaylist("Gig", {{"A", {"a1"}}});
    MakePlaylist("Set", {{"A", {"a1", "a2"}}, {"B", {"b1", "b2"}}});
    controller->SetCurrentPlaylist("");
    EXPECT_FALSE(controller->HasItems());
    struct Case
    {
        int32_t playlist, song, number;
        bool chosen;        // the playlist and the song exist
        std::string loaded; // the item's name, empty: none
    };
    // Rows of "Set": 0 [A], 1 a1, 2 a2, 3 [B], 4 b1, 5 b2.
    const Case cases[] = {
        {1, 1, 0, true, "b1"},
        {1, 1, 1, true, "b2"},
        {1, 0, 3, true, "b2"},
        {1, 1, 2, true, ""},  // past the end
        {0, 0, 0, true, "a1"},
        {0, 1, 0, false, "a1"}, // "Gig" has one song: counted from its first
        {2, 0, 0, false, "a1"}, // no third playlist: "Gig" stays open
    };
    // The cases share one controller and run in order; the last one needs "Gig" still open from
    // those before it. Counting does not stop at the end of a song: number 3 from song A of "Set"
    // passes a1, a2 and b1 to reach b2.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.playlist) + " " + std::to_string(c.song) + " " + std::to_string(c.number));
        const bool opened = controller->SelectPlaylistByIndex(c.playlist);
        // Called on its own line so that it runs even when the playlist was not found; inside the
        // && below it would be skipped.
        const bool song = controller->SetCurrentSong(c.song);
        EXPECT_EQ(opened && song, c.chosen);
        EXPECT_TRUE(controller->HasItems());
        // Emptied for each case, so that loads[0] is this case's load.
        browser.loads.clear();
        controller->SelectSongItem(c.number);
        if (c.loaded.empty())
        {
            EXPECT_TRUE(browser.loads.empty());
            continue;
        }
        ASSERT_EQ(browser.loads.size(), 1u);
        const int32_t current = controller->GetCurrentItem();
        ASSERT_GE(current, 0);
        EXPECT_EQ(Rows()[static_cast<size_t>(current)], c.loaded);
        EXPECT_NE(browser.loads[0].find(c.loaded + ".qvp"), std::string::npos) << browser.loads[0];
    }
}

TEST_F(PlaylistControllerTest, SelectionMovesLoadNothing)
{
    MakePlaylist("Gig", {{"A", {"a1", "a2"}}, {"B", {}}, {"C", {"c1"}}});
    // Rows: 0 [A], 1 a1, 2 a2, 3 [B], 4 [C], 5 c1.
    controller->SelectItem(1, false);
    controller->SelectNextSong();
    // The song B has no presets, so the move passes it and lands on c1, the first preset of C.
    EXPECT_EQ(controller->GetSelectedItem(), 5);
    controller->SelectPreviousPreset();
    // Going back by preset steps over the song rows 4 and 3 to a2.
    EXPECT_EQ(controller->GetSelectedItem(), 2);
    controller->SelectNextPreset();
    EXPECT_EQ(controller->GetSelectedItem(), 5);
    controller->SelectPreviousSong();
    // Going back by song lands on the first preset of A, not on its last one.
    EXPECT_EQ(controller->GetSelectedItem(), 1);
    controller->SelectItem(2, false);
    controller->SelectPreviousSong();  // no earlier song: the selection goes
    EXPECT_EQ(controller->GetSelectedItem(), -1);
    controller->SelectItem(1, false);
    controller->SelectPreviousSong();
    // From the song's first preset the same call leaves the selection where it is, unlike from row
    // 2 above.
    EXPECT_EQ(controller->GetSelectedItem(), 1);
    EXPECT_TRUE(browser.loads.empty());
    controller->LoadSelectedItem();
    EXPECT_EQ(browser.loads.size(), 1u);
}

TEST_F(PlaylistControllerTest, NamesForSmallDisplays)
{
    MakePlaylist("Gig", {{"A", {"Pad"}}, {"B", {}}});
    EXPECT_EQ(controller->GetCurrentSongAndPresetNames(), (std::pair<std::string, std::string>{}));
    ASSERT_TRUE(controller->LoadItem(1, false));
    const PlaylistPresetInfo pad = controller->GetItems()[1].preset;
    // The star needs the entry to be both loaded and selected; it is gone below once row 2 is
    // selected, although Pad is still the loaded one.
    EXPECT_EQ(controller->GetPresetDisplayName(pad, true), "1 *Pad.qvp");
    EXPECT_EQ(controller->GetPresetDisplayName(pad, false), "Pad.qvp");
    EXPECT_EQ(controller->GetCurrentSongAndPresetNames(), (std::pair<std::string, std::string>{"A", "Pad.qvp"}));
    controller->SelectItem(2, false);
    // Row 2 is the song row [B], which has no preset to name.
    EXPECT_EQ(controller->GetSelectedPresetDisplayName(true), "");
    EXPECT_EQ(controller->GetPresetDisplayName(pad, true), "1 Pad.qvp");
    // Nothing is loaded, hence false, yet the position still moves to B and the names follow it.
    EXPECT_FALSE(controller->LoadNextPreset());  // onto the song row of B
    EXPECT_EQ(controller->GetCurrentSongAndPresetNames(), (std::pair<std::string, std::string>{"B", "No preset"}));
}

// The loaded entry's mark in a playlist name follows the connected
// keyboard's model.
TEST_F(PlaylistControllerTest, TheLoadedEntrysMarkFollowsTheKeyboardsModel)
{
    MakePlaylist("Gig", {{"A", {"Pad", "Lead"}}});
    ASSERT_TRUE(controller->LoadItem(1, false));
    const PlaylistPresetInfo pad = controller->GetItems()[1].preset;
    ModelKeyboard keyboard;
    manager.keyboard = &keyboard;
    struct Case
    {
        const char* what;
        bool a, b, withNumber;
        const char* loaded;    // the loaded entry selected
        const char* selected;  // another entry selected
    };
    const Case cases[] = {
        {"another keyboard, numbered", false, false, true, "1 *Pad.qvp", "1 Pad.qvp"},
        {"another keyboard", false, false, false, "Pad.qvp", "Pad.qvp"},
        {"model A, numbered: no mark", true, false, true, "1 Pad.qvp", "1 Pad.qvp"},
        {"model B, numbered: the mark first", false, true, true, "*1 Pad.qvp", "1 Pad.qvp"},
        {"model B", false, true, false, "*Pad.qvp", "Pad.qvp"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The flags change on the connected keyboard while Pad stays loaded, so the name has to
        // follow the model without a new load. For model B with number, selecting row 1 gives "*1
        // Pad.qvp" and selecting row 2 gives "1 Pad.qvp".
        keyboard.modelA = c.a;
        keyboard.modelB = c.b;
        controller->SelectItem(1, false);
        EXPECT_EQ(controller->GetPresetDisplayName(pad, c.withNumber), c.loaded);
        controller->SelectItem(2, false);
        EXPECT_EQ(controller->GetPresetDisplayName(pad, c.withNumber), c.selected);
    }
}

TEST_F(PlaylistControllerTest, RowsOfPlaylistsWhoseFolderWentAreRemoved)
{
    MakePlaylist("Kept", {{"A", {"a1"}}});
    MakePlaylist("Gone", {{"A", {"a1"}}});
    model->AddPlaylist("Elsewhere", 7, 0);
    // Read before the clean-up, because the lookup gives an empty key afterwards and the counts
    // below still need it.
    const std::string gone = model->GetPlaylistKey("Gone", 66);
    fs::remove_all(PlaylistsFolder() / "Gone");
    controller->RemoveMissingPlaylists();
    EXPECT_FALSE(model->GetPlaylistKey("Kept", 66).empty());
    EXPECT_TRUE(model->GetPlaylistKey("Gone", 66).empty());
    EXPECT_TRUE(model->GetPlaylistKey("Elsewhere", 7).empty());
    // The songs and presets stored under the key have to go along with the playlist, or they would
    // stay behind as orphans.
    EXPECT_EQ(Count("SELECT count(*) FROM Playlist_Songs WHERE playlist_key = ?", {std::stoll(gone)}), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM Playlist_Presets WHERE playlist_key = ?", {std::stoll(gone)}), 0);
}

TEST_F(PlaylistControllerTest, TheCurrentItemIsRestoredFromItsUuid)
{
    MakePlaylist("Gig", {{"A", {"a1"}}, {"B", {"b1"}}});
    MakePlaylist("Other", {{"X", {"x1"}}});
    controller->SetCurrentPlaylist("Gig");
    // Row 3 is b1, after [A], a1 and [B].
    ASSERT_TRUE(controller->LoadItem(3, false));
    const std::string uuid = controller->GetCurrentItemUuid();

    PlaylistController fresh(host.GetModel(), nullptr, &browser);
    // Runs posted calls at once, on the caller's thread, so their effects are in place without an
    // event loop.
    fresh.SetPoster([](std::function<void()> call) { call(); });
    fresh.ReadPlaylists();
    const size_t loads = browser.loads.size();
    // Only the uuid is passed: the playlist and the row are both found from it. The number of
    // loads taken before shows that restoring marks the item as current without loading it again.
    ASSERT_TRUE(fresh.RestoreCurrentItem(uuid));
    EXPECT_EQ(fresh.GetCurrentPlaylist(), "Gig");
    EXPECT_EQ(fresh.GetCurrentItem(), 3);
    EXPECT_EQ(fresh.GetCurrentItemUuid(), uuid);
    EXPECT_EQ(browser.loads.size(), loads);
    // A uuid that belongs to no item is refused.
    EXPECT_FALSE(fresh.RestoreCurrentItem("0000-0000-0000-0000"));
}

}  // namespace
