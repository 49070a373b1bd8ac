// The playlist model over a real library: rows read from the database, the
// stepping from preset to preset and song to song, and the editing
// operations with their name checks.
#include <ctime>

#include <gtest/gtest.h>

#include "PlaylistFixture.h"

namespace {

using namespace PlaylistTest;

// Tests start on the plain controller, whose rows follow the playlist's contents. Those about
// fixed slots call OpenFixedGig first, which replaces that controller.
class IPlaylistControllerTest : public ControllerTest
{
protected:
    // The controller of a layout of three songs of two slots, on the
    // playlist "Gig" made of these songs.
    void OpenFixedGig(const std::vector<std::pair<std::string, std::vector<std::string>>>& songs);
};

TEST_F(IPlaylistControllerTest, RowsFollowTheSongsAndTheirItems)
{
    MakePlaylist("Gig", {{"A", {"x", "y"}}, {"B", {}}});
    // A song row comes before its items, and a song without items still has its row. The rows are
    // therefore 0 [A], 1 x, 2 y, 3 [B], and y is item 1 within A although it stands at row 2.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[A]", "x", "y", "[B]"}));
    const auto& items = controller->GetItems();
    EXPECT_EQ(items[2].preset.index, 1);
    EXPECT_EQ(items[2].preset.songName, "A");
    // The path is built from library, instrument, playlist, song and the item's uuid, with the
    // preset file in a folder of its own. Two items with the same file name in one song therefore
    // cannot collide.
    EXPECT_EQ(items[2].preset.filePath, Library() + "/Quirvel V/Playlists/Gig/A/" + items[2].preset.uuid + "/y.qvp");
    EXPECT_EQ(items[0].song.presets.size(), 2u);

    std::vector<PlaylistSong> songs;
    EXPECT_FALSE(controller->GetSongs("", songs));
    EXPECT_TRUE(songs.empty());

    controller->ReadPlaylists();
    // An index past the end gives an entry with idx -1 and a log line instead of failing; index 3
    // is asked for while only index 0 exists.
    EXPECT_EQ(controller->GetPlaylist(3).idx, -1);
    EXPECT_TRUE(log.Contains("GetPlaylist() called with argument 3 when there is only 1 playlists."));
    EXPECT_EQ(controller->GetPlaylist("Gig").idx, 0);
}

TEST_F(IPlaylistControllerTest, TheInfoLineCountsSongsAndGivesTheLastChange)
{
    EXPECT_EQ(controller->GetCurrentPlaylistInfo(), "");
    const std::time_t stamp = 1707325500;  // a fixed moment, shown in local time
    std::tm local{};
    // The expected text is formatted through the machine's own time zone, so the comparison holds
    // wherever the test runs.
    localtime_r(&stamp, &local);
    char when[32] = {};
    std::strftime(when, sizeof when, "%d/%m/%Y - %H:%M", &local);
    struct Case
    {
        std::vector<std::pair<std::string, std::vector<std::string>>> songs;
        std::string start;
    };
    const Case cases[] = {
        {{}, "0 Songs"},
        {{{"A", {}}}, "1 Song"},
        {{{"A", {}}, {"B", {}}, {"C", {}}}, "3 Songs"},
    };
    int i = 0;
    for (const Case& c : cases)
    {
        const std::string name = "P" + std::to_string(i++);
        MakePlaylist(name, c.songs);
        // The stamp is written straight into the database after the playlist was made, and no
        // reload follows. The info line therefore has to read the value when it is asked for.
        ASSERT_EQ(Reader().Execute("UPDATE Playlists_V2 SET last_change = ? WHERE name = ?",
                                   {std::to_string(stamp), name}),
                  0);
        EXPECT_EQ(controller->GetCurrentPlaylistInfo(), c.start + " - Last updated on " + when);
    }
    // P2 is the playlist the loop made last, the one with three songs, and it is still current. A
    // last change that is not a number drops the date part, keeps the count and leaves a log line.
    ASSERT_EQ(Reader().Execute("UPDATE Playlists_V2 SET last_change = 'soon' WHERE name = 'P2'"), 0);
    EXPECT_EQ(controller->GetCurrentPlaylistInfo(), "3 Songs");
    EXPECT_TRUE(log.Contains("GetCurrentPlaylistInfo() could not get the right time"));
}

TEST_F(IPlaylistControllerTest, AnItemWithoutTypeRowIsNotShown)
{
    MakePlaylist("Gig", {{"A", {"x", "y"}}});
    const std::string typeKey = Text("SELECT type_v2 FROM Preset_Id WHERE file_path = ?", {controller->GetItems()[1].preset.filePath});
    // The type key now points to no type row. Only x is affected, so after the reload y is the one
    // item left under A.
    ASSERT_EQ(Reader().Execute("UPDATE Preset_Id SET type_v2 = 9999 WHERE file_path = ?",
                               {controller->GetItems()[1].preset.filePath}),
              0);
    EXPECT_FALSE(typeKey.empty());
    controller->ReloadCurrentPlaylist();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[A]", "y"}));
}

TEST_F(IPlaylistControllerTest, StepsFromPresetToPresetOverSongRows)
{
    MakePlaylist("Gig", {{"A", {"a1", "a2"}}, {"B", {"b1"}}});
    struct Case
    {
        int32_t from;  // current row (-1 none)
        bool next;
        bool loaded;
        int32_t current;
    };
    // Rows: 0 [A], 1 a1, 2 a2, 3 [B], 4 b1.
    const Case cases[] = {
        {-1, true, true, 1}, {2, true, true, 4},   {4, true, false, 4},
        {4, false, true, 2}, {1, false, false, 0}, {0, false, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + (c.next ? " next" : " previous"));
        // With true as its second argument LoadItem makes the row current without a load through
        // the browser. Row -1 is accepted as well and leaves no current item, which the first case
        // needs.
        ASSERT_TRUE(controller->LoadItem(c.from, true));
        browser.loads.clear();
        EXPECT_EQ(c.next ? controller->LoadNextPreset() : controller->LoadPreviousPreset(), c.loaded);
        EXPECT_EQ(controller->GetCurrentItem(), c.current);
        EXPECT_EQ(browser.loads.size(), c.loaded ? 1u : 0u);
        if (c.loaded)
        {
            EXPECT_EQ(browser.loads[0], "1 0 " + controller->GetItems()[static_cast<size_t>(c.current)].preset.filePath + " 2");
        }
    }
}

TEST_F(IPlaylistControllerTest, APlaylistEndingOnAnEmptySongStopsOnItsRow)
{
    MakePlaylist("Gig", {{"A", {"a1"}}, {"B", {}}});
    ASSERT_TRUE(controller->LoadItem(1, true));
    // Rows are 0 [A], 1 a1, 2 [B]. The step goes past a1 and finds only the empty song's row, so
    // the answer is false while the current row still moves to 2.
    EXPECT_FALSE(controller->LoadNextPreset());
    EXPECT_EQ(controller->GetCurrentItem(), 2);
    EXPECT_TRUE(browser.loads.empty());
}

TEST_F(IPlaylistControllerTest, SongStepsSkipEmptySongsAndWrap)
{
    MakePlaylist("Gig", {{"A", {"a1"}}, {"B", {}}, {"C", {"c1", "c2"}}});
    // Rows: 0 [A], 1 a1, 2 [B], 3 [C], 4 c1, 5 c2.
    controller->LoadAdjacentSong(true);  // no current item: the first song with items
    EXPECT_EQ(controller->GetCurrentItem(), 1);
    // From a1 the step passes B, which has no items, and loads c1 at row 4, the first item of C.
    // The next step finds no later song and wraps to a1 at row 1; stepping back from there wraps
    // to C again and lands on its first item, not its last.
    controller->LoadAdjacentSong(true);
    EXPECT_EQ(controller->GetCurrentItem(), 4);
    controller->LoadAdjacentSong(true);
    EXPECT_EQ(controller->GetCurrentItem(), 1);
    controller->LoadAdjacentSong(false);
    EXPECT_EQ(controller->GetCurrentItem(), 4);
    EXPECT_EQ(browser.loads.size(), 4u);
}

TEST_F(IPlaylistControllerTest, SongStepsWithNothingElseToReachDoNothing)
{
    MakePlaylist("Gig", {{"A", {"a1"}}, {"B", {}}});
    ASSERT_TRUE(controller->LoadItem(1, true));
    // A is the only song with items. The search must not come back round to A and load a1 a second
    // time, so row 1 stays current and the browser gets no load.
    controller->LoadAdjacentSong(true);
    EXPECT_EQ(controller->GetCurrentItem(), 1);
    EXPECT_TRUE(browser.loads.empty());

    MakePlaylist("Empty", {{"X", {}}, {"Y", {}}});
    controller->LoadAdjacentSong(false);
    // Opening another playlist clears the current item, and with two empty songs there is no row
    // to move it to.
    EXPECT_EQ(controller->GetCurrentItem(), -1);
    EXPECT_TRUE(browser.loads.empty());
}

TEST_F(IPlaylistControllerTest, TheCurrentItemIsFoundAgainAfterItMoved)
{
    MakePlaylist("Gig", {{"A", {"a1", "a2"}}, {"B", {"b1"}}});
    ASSERT_TRUE(controller->LoadItem(2, false));
    // The uuid is kept because the row number changes with the move; it is what identifies the
    // item afterwards.
    const std::string uuid = controller->GetItems()[2].preset.uuid;
    // a2 moves to the end, after b1.
    controller->OrderPresets("Gig", controller->GetItems(), {controller->GetItems()[2].preset}, 4);
    controller->ReloadIfListed();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[A]", "a1", "[B]", "b1", "a2"}));
    // The current item follows the preset from row 2 to row 4. Had the row number been kept, row 2
    // would now be the song row [B].
    EXPECT_EQ(controller->GetCurrentItem(), 4);
    EXPECT_EQ(controller->GetItems()[4].preset.uuid, uuid);
    EXPECT_EQ(controller->GetItems()[4].preset.songName, "B");
    EXPECT_TRUE(fs::exists(controller->GetItems()[4].preset.filePath));
    // Moving an item to another song also moves its file into that song's folder under the same
    // uuid, and the database has to know the new path, as the key lookup below checks.
    EXPECT_NE(controller->GetItems()[4].preset.filePath.find("/Playlists/Gig/B/" + uuid + "/"), std::string::npos);
    EXPECT_FALSE(model->GetKeyIdFromFilePath(controller->GetItems()[4].preset.filePath).empty());
}

TEST_F(IPlaylistControllerTest, PresetsAddedAtARowGoToTheEndAndAreMovedThere)
{
    MakePlaylist("Gig", {{"A", {"a1"}}, {"B", {"b1"}}});
    MakePlaylist("Other", {{"X", {}}});
    // Without fixed slots a row other than the end inserts nothing.
    controller->AddPresets({{PresetData{}, AddPreset("n1.qvp")}}, "Gig", 2);
    controller->SetCurrentPlaylist("Gig");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[A]", "a1", "[B]", "b1"}));
    // Target -2: no move, and the current playlist stays.
    controller->SetCurrentPlaylist("Other");
    // Other is current at this point and has to stay so: a target of -2 returns before
    // MoveLastItems changes the current playlist, while the real move further down makes Gig
    // current.
    controller->MoveLastItems("Gig", 1, -2);
    EXPECT_EQ(controller->GetCurrentPlaylist(), "Other");
    // At the end, then moved after a1.
    controller->AddPresets({{PresetData{}, AddPreset("n2.qvp")}}, "Gig", -1);
    controller->MoveLastItems("Gig", 1, 1);
    EXPECT_EQ(controller->GetCurrentPlaylist(), "Gig");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[A]", "a1", "n2", "[B]", "b1"}));
    EXPECT_EQ(controller->GetItems()[2].preset.songName, "A");
    EXPECT_TRUE(fs::exists(controller->GetItems()[2].preset.filePath));
}

TEST_F(IPlaylistControllerTest, SelectionSkipsSongRowsOnlyWhereAnItemFollows)
{
    MakePlaylist("Gig", {{"A", {"a1"}}, {"B", {}}});
    struct Case
    {
        int32_t row;
        bool skip;
        int32_t selected;
    };
    // Rows are 0 [A], 1 a1, 2 [B]. Skipping moves 0 on to 1, but 2 stays because no item follows
    // B. Row 7 is brought back to the last row, 2, and -1 clears the selection.
    const Case cases[] = {{0, true, 1}, {0, false, 0}, {2, true, 2}, {7, true, 2}, {-1, true, -1}};
    for (const Case& c : cases)
    {
        controller->SelectItem(c.row, c.skip);
        EXPECT_EQ(controller->GetSelectedItem(), c.selected) << c.row;
    }
    // The last case left nothing selected, so there is no song name. Selecting a1 then gives the
    // name of the song that holds it.
    EXPECT_EQ(controller->GetCurrentSongName(), "");
    controller->SelectItem(1, false);
    EXPECT_EQ(controller->GetCurrentSongName(), "A");
}

TEST_F(IPlaylistControllerTest, NewPlaylistNamesAreCheckedAndNumbered)
{
    std::string error;
    for (const char* existing : {"Live", "Live (1)"})
    {
        // CreatePlaylist can change the name it is given, so it needs a string of its own and not
        // the literal.
        std::string name = existing;
        ASSERT_TRUE(controller->CreatePlaylist(name, error, false, {}));
    }
    std::string name = "Live";
    // With the third argument true a taken name is numbered instead of refused. Live and Live (1)
    // exist, so the first free one is Live (2), and it is written back into name.
    EXPECT_TRUE(controller->CreatePlaylist(name, error, true, {}));
    EXPECT_EQ(name, "Live (2)");
    EXPECT_TRUE(fs::exists(PlaylistsFolder() / "Live (2)" / "Live (2).json"));

    struct Case
    {
        const char* name;
        const char* error;
    };
    const Case refused[] = {
        {"Live", "This Playlist already exists."},
        {"", "This Playlist name cannot be empty."},
        {" Live", "This Playlist name cannot start or end with a space."},
        {"Live.", "This Playlist name cannot start or end with a dot."},
        {"nul", "This Playlist name cannot be used because it's reserved by the system."},
        {"Li/ve", "This Playlist name cannot contain any of the characters < > : \" / \\ | ? *"},
    };
    for (const Case& c : refused)
    {
        std::string n = c.name;
        error.clear();
        EXPECT_FALSE(controller->CreatePlaylist(n, error, false, {})) << c.name;
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(Listing(PlaylistsFolder()).size(), 6u);  // three folders with their files
    // Only the three playlists that were made have an event; none of the refused names left one,
    // nor a folder in the listing above.
    EXPECT_EQ(manager.events, (std::vector<std::string>{"Playlist Add Live", "Playlist Add Live (1)",
                                                        "Playlist Add Live (2)"}));

    // Presets given at creation go into one song named after the next free number.
    std::string withPresets = "Set";
    ASSERT_TRUE(controller->CreatePlaylist(withPresets, error, false, {{PresetData{}, AddPreset("p.qvp")}}));
    std::vector<PlaylistSong> songs;
    ASSERT_TRUE(controller->GetSongs("Set", songs));
    ASSERT_EQ(songs.size(), 1u);
    EXPECT_EQ(songs[0].name, "Song 1");
    EXPECT_EQ(songs[0].presets.size(), 1u);
}

TEST_F(IPlaylistControllerTest, DuplicateRenameAndDeleteKeepTheListInStep)
{
    MakePlaylist("Gig", {{"A", {"a1"}}});
    std::string error;
    EXPECT_FALSE(controller->DuplicatePlaylist("Gig", "Gig", error));
    EXPECT_EQ(error, "You must select a different name");
    EXPECT_FALSE(controller->DuplicatePlaylist("None", "Other", error));
    EXPECT_EQ(error, "This playlist you try to duplicate does not exist");
    // A successful duplicate becomes the current playlist, and it brings its songs and items
    // along.
    ASSERT_TRUE(controller->DuplicatePlaylist("Gig", "Tour", error));
    EXPECT_EQ(controller->GetCurrentPlaylist(), "Tour");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[A]", "a1"}));
    EXPECT_FALSE(controller->RenamePlaylist("Gig", "Tour", error));
    EXPECT_EQ(error, "This playlist already exists");

    ASSERT_TRUE(controller->RenamePlaylist("Tour", "Tour 2026", error));
    // The current playlist follows its new name, and the item paths follow the renamed folder, so
    // the preset file is still found through the reloaded row.
    EXPECT_EQ(controller->GetCurrentPlaylist(), "Tour 2026");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[A]", "a1"}));
    EXPECT_TRUE(fs::exists(controller->GetItems()[1].preset.filePath));

    std::string third = "Third";
    ASSERT_TRUE(controller->CreatePlaylist(third, error, false, {}));
    // Gig 0, Tour 2026 1, Third 2: deleting idx 1 closes the gap.
    ASSERT_TRUE(controller->DeletePlaylist("Tour 2026"));
    EXPECT_EQ(controller->GetCurrentPlaylist(), "");
    // Third moves from idx 2 to idx 1, both in the list and in its own file. If only the list were
    // changed, the next reading would bring the gap back.
    EXPECT_EQ(controller->GetPlaylists(), (std::vector<PlaylistEntry>{{"Gig", 0}, {"Third", 1}}));
    EXPECT_EQ(nlohmann::json::parse(ReadText(PlaylistsFolder() / "Third" / "Third.json"))["idx"], 1);
    EXPECT_FALSE(fs::exists(PlaylistsFolder() / "Tour 2026"));
    // A second delete finds no such playlist any more and answers false.
    EXPECT_FALSE(controller->DeletePlaylist("Tour 2026"));
}

TEST_F(IPlaylistControllerTest, MovedPlaylistsLandAroundTheTarget)
{
    struct Case
    {
        int32_t moved;
        int32_t target;
        std::vector<std::string> order;
    };
    // The moved playlist lands directly after the target, and -1 stands for the place before the
    // first. Moving 0 to target 2 counts the target before the move: P0 is taken out and put after
    // P2, which gives P1, P2, P0, P3.
    const Case cases[] = {
        {3, 0, {"P0", "P3", "P1", "P2"}},
        {3, -1, {"P3", "P0", "P1", "P2"}},
        {0, 2, {"P1", "P2", "P0", "P3"}},
    };
    std::string error;
    for (int i = 0; i < 4; ++i)
    {
        std::string name = "P" + std::to_string(i);
        ASSERT_TRUE(controller->CreatePlaylist(name, error, false, {}));
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.target);
        // Back to P0..P3 first.
        for (int i = 0; i < 4; ++i)
        {
            // Each case starts from the same order, so the indices are written back through the
            // playlist files and then read again; otherwise a case would work on the order the
            // previous one left.
            PlaylistFile file("P" + std::to_string(i), "Quirvel V", host, true, false);
            file.SetIndex(i);
        }
        controller->ReadPlaylists();
        controller->MovePlaylist(c.moved, c.target);
        std::vector<std::string> order;
        for (const PlaylistEntry& entry : controller->GetPlaylists())
            order.push_back(entry.name);
        EXPECT_EQ(order, c.order);
        // The first comparison looks at the list in memory. Reading it again shows that the new
        // order was also stored.
        controller->ReadPlaylists();
        order.clear();
        for (const PlaylistEntry& entry : controller->GetPlaylists())
            order.push_back(entry.name);
        EXPECT_EQ(order, c.order);
    }
}

TEST_F(IPlaylistControllerTest, PresetRowsMoveAsOneBlock)
{
    MakePlaylist("Gig", {{"A", {"a1", "a2"}}, {"B", {"b1"}}});
    struct Case
    {
        int32_t target;
        std::vector<std::string> rows;
    };
    // b1 moved.
    // Last: a row above the first song belongs to no song and is dropped
    // from the playlist.
    const Case cases[] = {
        {1, {"[A]", "a1", "b1", "a2", "[B]"}},
        {4, {"[A]", "a1", "a2", "[B]", "b1"}},
        {-1, {"b1", "[A]", "a1", "a2", "[B]"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.target);
        controller->ReloadCurrentPlaylist();
        PlaylistPresetInfo b1;
        for (const PlaylistItem& item : controller->GetItems())
            if (item.preset.name == "b1.qvp")
                b1 = item.preset;
        // OrderPresets rearranges the list it is handed, so the test gives it a copy and compares
        // that copy before any reload.
        std::vector<PlaylistItem> rows = controller->GetItems();
        controller->OrderPresets("Gig", rows, {b1}, c.target);
        std::vector<std::string> names;
        for (const PlaylistItem& item : rows)
            names.push_back(item.isSong ? "[" + item.song.name + "]" : fs::path(item.preset.name).stem().string());
        EXPECT_EQ(names, c.rows);
        // After this move b1 is no longer in the stored playlist, so it cannot be put back; the
        // case has to be the last.
        if (c.target == -1)
            break;
        // Put it back at the end of B.
        controller->ReloadCurrentPlaylist();
        std::vector<PlaylistItem> again = controller->GetItems();
        PlaylistPresetInfo moved;
        for (const PlaylistItem& item : again)
            if (item.preset.name == "b1.qvp")
                moved = item.preset;
        // The last row is the target, which is again the end of B. The item is looked up anew
        // after the reload because the move to A changed its song and path.
        controller->OrderPresets("Gig", again, {moved}, static_cast<int32_t>(again.size()) - 1);
    }
    EXPECT_TRUE(log.Contains("Order Presets in playlist Gig moving to index -1"));
    controller->ReloadCurrentPlaylist();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[A]", "a1", "a2", "[B]"}));
    std::vector<PlaylistItem> rows = controller->GetItems();
    // The playlist has four rows now, so target 99 is past the end: it is only logged and moves
    // nothing.
    controller->OrderPresets("Gig", rows, {}, 99);
    EXPECT_TRUE(log.Contains("Trying to move presets to invalid index 99"));
}

TEST_F(IPlaylistControllerTest, CopyTakesPresetRowsOnlyAndDeleteRemovesThemFromTheClipboard)
{
    MakePlaylist("Gig", {{"A", {"a1", "a2"}}, {"B", {"b1"}}});
    // Rows 0 and 3 are songs and row 17 does not exist, so of the five only a1 and b1 are copied,
    // in row order.
    controller->CopyItems({0, 1, 3, 4, 17});
    ASSERT_EQ(controller->GetClipboard().size(), 2u);
    EXPECT_EQ(controller->GetClipboard()[0].preset.name, "a1.qvp");
    EXPECT_EQ(controller->GetClipboard()[1].preset.name, "b1.qvp");
    // The path is read before the delete, since row 1 belongs to a2 afterwards.
    const std::string copy = controller->GetItems()[1].preset.filePath;
    controller->DeletePresets({1});
    controller->ReloadIfListed();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[A]", "a2", "[B]", "b1"}));
    ASSERT_EQ(controller->GetClipboard().size(), 1u);
    EXPECT_EQ(controller->GetClipboard()[0].preset.name, "b1.qvp");
    // The item's own folder goes with its file, and its database row goes too. The clipboard lost
    // a1 as well, so a later paste cannot ask for a file that no longer exists.
    EXPECT_FALSE(fs::exists(fs::path(copy).parent_path()));
    EXPECT_TRUE(model->GetKeyIdFromFilePath(copy).empty());
}

TEST_F(IPlaylistControllerTest, SongsAreRenamedMovedAndDeleted)
{
    MakePlaylist("Gig", {{"A", {"a1"}}, {"B", {"b1"}}, {"C", {}}});
    std::string error;
    // Renaming a song to its own name succeeds and changes nothing, although that name is taken.
    EXPECT_TRUE(controller->RenameSong("Gig", "A", "A", error));
    EXPECT_FALSE(controller->RenameSong("Gig", "Z", "Y", error));
    EXPECT_EQ(error, "This song does not exist");
    EXPECT_FALSE(controller->RenameSong("Gig", "A", "B", error));
    EXPECT_EQ(error, "This song already exists");
    EXPECT_FALSE(controller->RenameSong("Gig", "A", "A.", error));
    EXPECT_EQ(error, "This Song name cannot start or end with a dot.");
    ASSERT_TRUE(controller->RenameSong("Gig", "A", "Intro", error));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[Intro]", "a1", "[B]", "b1", "[C]"}));
    EXPECT_TRUE(fs::exists(controller->GetItems()[1].preset.filePath));

    // OrderSongs works on the list it is given, so this is a copy of the controller's songs. C, at
    // index 2, goes before the first song because the target is -1.
    std::vector<PlaylistSong> songs = controller->GetSongList();
    controller->OrderSongs("Gig", songs, {songs[2]}, -1);
    controller->ReloadCurrentPlaylist();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[C]", "[Intro]", "a1", "[B]", "b1"}));

    // Deleting a song takes its items with it, so a1 disappears together with [Intro].
    controller->DeleteSongs("Gig", {"Intro"});
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[C]", "[B]", "b1"}));
    std::string song = "B";
    EXPECT_FALSE(controller->AddSong("Gig", song, error, false));
    EXPECT_EQ(error, "This Song already exists.");
    // As with playlists, true asks for a free name instead of a refusal, and the name that was
    // used comes back in the argument.
    EXPECT_TRUE(controller->AddSong("Gig", song, error, true));
    EXPECT_EQ(song, "B (1)");
}

// A layout of three songs of two slots: a derived controller declares it.
class FixedLayoutController : public PlaylistController
{
public:
    using PlaylistController::PlaylistController;
    // With these three answers a playlist has 3 * (1 + 2) = 9 rows. Row r belongs to song r / 3,
    // and the songs stand at rows 0, 3 and 6.
    bool IsLayoutFixed() const override { return true; }
    std::optional<int32_t> GetFixedSongCount() const override { return 3; }
    std::optional<int32_t> GetFixedSongSize() const override { return 2; }
};

void IPlaylistControllerTest::OpenFixedGig(const std::vector<std::pair<std::string, std::vector<std::string>>>& songs)
{
    // The playlist is made with the plain controller, so a test can store what the layout would
    // not show, such as three items in a song of two slots. The new controller then opens it over
    // the same model and has to read the list first.
    MakePlaylist("Gig", songs);
    controller = std::make_unique<FixedLayoutController>(host.GetModel(), &manager, &browser);
    // Posted calls run at once here, so their effect is complete before the next check.
    controller->SetPoster([](std::function<void()> call) { call(); });
    controller->ReadPlaylists();
    controller->SetCurrentPlaylist("Gig");
}

TEST_F(IPlaylistControllerTest, AFixedLayoutFillsEverySlotAndAddsMissingSongs)
{
    OpenFixedGig({{"A", {"x", "y", "w"}}, {"B", {}}});

    // The third item of A lies beyond the slots and is not shown.
    const std::vector<std::string> rows{"[A]", "x", "y", "[B]", "Init", "Init", "[Song 3]", "Init", "Init"};
    // B and the added Song 3 have no items of their own, so their slots are filled with Init
    // placeholders and the row count is always nine.
    EXPECT_EQ(Rows(), rows);
    const auto& items = controller->GetItems();
    ASSERT_EQ(items.size(), rows.size());
    EXPECT_FALSE(items[1].preset.isPlaceholder);
    EXPECT_TRUE(items[5].preset.isPlaceholder);
    // Row 5 is the second slot of B, hence index 1, and row 8 is the second slot of the third
    // song, hence song index 2. Placeholders carry the same position data as real items, and each
    // has its own uuid.
    EXPECT_EQ(items[5].preset.index, 1);
    EXPECT_EQ(items[5].preset.songName, "B");
    EXPECT_EQ(items[5].preset.uuid.size(), 19u);
    EXPECT_NE(items[4].preset.uuid, items[5].preset.uuid);
    EXPECT_EQ(items[8].preset.songIndex, 2);
    const auto& songs = controller->GetSongList();
    ASSERT_EQ(songs.size(), 3u);
    EXPECT_EQ(songs[1].presets.size(), 2u);
    EXPECT_EQ(songs[2].name, "Song 3");
    EXPECT_EQ(songs[2].presets.size(), 2u);

    // The added song is in the playlist now: a rebuild adds nothing more.
    controller->ReloadCurrentPlaylist();
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(controller->GetSongList().size(), 3u);
    EXPECT_FALSE(controller->GetSongList()[2].presets.empty());
    EXPECT_TRUE(controller->GetItems()[7].preset.isPlaceholder);
}

TEST_F(IPlaylistControllerTest, PresetsDroppedAtAFixedSlotReplaceTheSlotsFromThere)
{
    OpenFixedGig({{"A", {"x", "y"}}, {"B", {}}});
    // [A] x y [B] Init Init [Song 3] Init Init
    const std::string yCopy = controller->GetItems()[2].preset.filePath;
    ASSERT_TRUE(fs::exists(yCopy));

    // Two presets from A's second slot on do not fit: nothing changes.
    controller->AddPresets({{PresetData{}, AddPreset("n1.qvp")}, {PresetData{}, AddPreset("n2.qvp")}}, "Gig", 2);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[A]", "x", "y", "[B]", "Init", "Init", "[Song 3]", "Init", "Init"}));

    // One preset on y's slot takes its place; y and its copy are gone.
    controller->AddPresets({{PresetData{}, AddPreset("n3.qvp")}}, "Gig", 2);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[A]", "x", "n3", "[B]", "Init", "Init", "[Song 3]", "Init", "Init"}));
    EXPECT_EQ(controller->GetItems()[2].preset.index, 1);
    // The replaced item is removed with its file, not pushed on to the next slot.
    EXPECT_FALSE(fs::exists(yCopy));

    // Two presets into the empty slots of song B, the second slot included.
    controller->AddPresets({{PresetData{}, AddPreset("n4.qvp")}, {PresetData{}, AddPreset("n5.qvp")}}, "Gig", 4);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[A]", "x", "n3", "[B]", "n4", "n5", "[Song 3]", "Init", "Init"}));
    EXPECT_EQ(controller->GetItems()[5].preset.index, 1);
    EXPECT_TRUE(fs::exists(controller->GetItems()[5].preset.filePath));
}

TEST_F(IPlaylistControllerTest, PresetsMovedInAFixedLayoutTakeTheSlotsTheyLandIn)
{
    OpenFixedGig({{"A", {"x", "y"}}, {"B", {}}});
    // [A] x y [B] Init Init [Song 3] Init Init: x moved after B's song row.
    const std::string x = controller->GetItems()[1].preset.uuid;
    std::vector<PlaylistItem> rows = controller->GetItems();
    // x leaves row 1 and lands after the song row 3, in the first slot of B. The reload then fills
    // the slots anew: A has one item and one placeholder, and B still has two slots, not three.
    controller->OrderPresets("Gig", rows, {controller->GetItems()[1].preset}, 3);
    controller->ReloadCurrentPlaylist();
    // y now fills A's first slot and x B's first one.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[A]", "y", "Init", "[B]", "x", "Init", "[Song 3]", "Init", "Init"}));
    // y had index 1 before and has index 0 now: items close up towards the first slot of their
    // song.
    EXPECT_EQ(controller->GetItems()[1].preset.index, 0);
    EXPECT_EQ(controller->GetItems()[4].preset.uuid, x);
    EXPECT_EQ(controller->GetItems()[4].preset.index, 0);
}

TEST_F(IPlaylistControllerTest, AFixedLayoutPastesIntoTheSlotsFromTheTargetRowOn)
{
    OpenFixedGig({{"A", {"x", "y"}}, {"B", {}}});
    // [A] x y [B] Init Init [Song 3] Init Init
    controller->CopyItems({1});
    const auto countCopiesOf = [&](const std::string& name) {
        size_t n = 0;
        for (const auto& entry : fs::recursive_directory_iterator(controller->GetPlaylistsFolder() / "Gig"))
            n += entry.path().filename() == name ? 1 : 0;
        return n;
    };
    const size_t before = countCopiesOf("x");
    // A copy needs a slot: not a song row, not past the end, and only as
    // many copies as the song has slots from the target on.
    EXPECT_FALSE(controller->PasteCopiedElements(3, ""));
    EXPECT_FALSE(controller->PasteCopiedElements(-2, ""));
    EXPECT_EQ(countCopiesOf("x"), before) << "a refused paste leaves no copy behind";

    // Row 5 is the second slot of B. The copy goes exactly there, and the first slot stays a
    // placeholder.
    ASSERT_TRUE(controller->PasteCopiedElements(5, ""));
    controller->ReloadCurrentPlaylist();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[A]", "x", "y", "[B]", "Init", "x", "[Song 3]", "Init", "Init"}));
    EXPECT_EQ(controller->GetItems()[5].preset.index, 1);
    EXPECT_FALSE(controller->GetItems()[5].preset.isPlaceholder);

    controller->CopyItems({1, 2});
    // Two presets are on the clipboard, but only one slot is left in B from row 5 on, so nothing
    // is pasted. Row 7 is the first slot of Song 3, where both fit.
    EXPECT_FALSE(controller->PasteCopiedElements(5, ""));
    ASSERT_TRUE(controller->PasteCopiedElements(7, ""));
    controller->ReloadCurrentPlaylist();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[A]", "x", "y", "[B]", "Init", "x", "[Song 3]", "x", "y"}));
    // Pasting fills slots that are already there, so no song is added to hold the copies.
    EXPECT_EQ(controller->GetSongList().size(), 3u);
}

}  // namespace
