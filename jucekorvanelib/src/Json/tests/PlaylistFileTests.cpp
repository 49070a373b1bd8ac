// Playlist files over a real database and real preset files: construction
// and the rows it ensures, saving with the item rows, the check of items
// against the database and the disk, the playlist copies of presets, and the
// editing operations with their folders and rows.
#include <gtest/gtest.h>

#include "LibraryFixture.h"
#include "jucekorvanelib/Json/PlaylistFile.h"
#include "jucekorvanelib/Preset/ProductTable.h"

namespace {

using namespace JsonTest;
using JsonData::PlaylistPreset;
using JsonData::Song;

// Takes playlists through editing sessions and compares the three places where they live: the
// record in memory, the JSON file in the playlist's folder and the rows in the database. A typical
// test opens a playlist by name, edits its record, calls Save and looks at all three. Opening the
// same name again gives an independent object read from the saved file, which shows what really
// persisted. Songs and preset copies reach the disk at the editing call, so several tests look for
// them without a Save, while the item rows are brought into line by Save(true) alone.
class PlaylistFileTest : public LibraryTest
{
protected:
    fs::path PlaylistsFolder() const { return fs::path(Library()) / "Quirvel V" / "Playlists"; }
    // The folder and the file share the playlist's name, so "Gig" is Playlists/Gig/Gig.json.
    // Between a Rename and the next Save the two differ, and the rename test spells out that path
    // itself.
    fs::path FileOf(const std::string& name) const { return PlaylistsFolder() / name / (name + ".json"); }
    // With `copy` false the playlist counts as non local and Duplicate refuses it; with `fixed`
    // true the items keep their slot numbers when others come or go. Two objects may be open on
    // one playlist at the same time, each with its own record.
    std::unique_ptr<PlaylistFile> Open(const std::string& name, bool copy = true, bool fixed = false)
    {
        return std::make_unique<PlaylistFile>(name, "Quirvel V", host, copy, fixed);
    }
    // Joins name and idx, as in "B.qvp@0", so that one comparison covers both the order in the
    // list and the stored position. The two can differ in fixed slots, where the fourth item may
    // carry idx 9.
    static std::vector<std::string> Names(const Song& song)
    {
        std::vector<std::string> out;
        for (const PlaylistPreset& p : song.presets)
            out.push_back(p.name + "@" + std::to_string(p.idx));
        return out;
    }
    // Counts by the playlist's key, so rows of other playlists don't disturb the number.
    // std::stoll throws on an empty key, which fails the test rather than counting zero.
    int ItemRows(const PlaylistFile& file)
    {
        return Count("SELECT count(*) FROM Playlist_Presets WHERE playlist_key = ?", {std::stoll(file.GetKeyId())});
    }
};

// The position is counted from the playlists already there: P0 gets 0, and P1 gets 1 because the
// row of P0 exists by then. The row is made by the constructor, the file only by Save.
TEST_F(PlaylistFileTest, ANewPlaylistComesLastAndIsWrittenOnlyBySave)
{
    for (int i = 0; i < 2; ++i)
    {
        const std::string name = "P" + std::to_string(i);
        auto file = Open(name);
        EXPECT_EQ(file->GetRecord(), (JsonData::Playlist{2, name, "Quirvel V", i, {}}));
        EXPECT_FALSE(file->GetKeyId().empty());
        EXPECT_EQ(Text("SELECT idx FROM Playlists_V2 WHERE name = ? AND instrument_key = 66", {name}),
                  std::to_string(i));
        EXPECT_FALSE(fs::exists(FileOf(name)));
        ASSERT_TRUE(file->Save(true));
        // Compared as text, so the alphabetical order of the keys and the absence of whitespace
        // belong to the expectation. A field added to the format has to be added here too.
        EXPECT_EQ(ReadText(FileOf(name)), "{\"idx\":" + std::to_string(i) +
                                               ",\"instrument\":\"Quirvel V\",\"name\":\"" + name +
                                               "\",\"songs\":[],\"version\":2}");
    }
}

TEST_F(PlaylistFileTest, FilesAreReadUnderTheirFileName)
{
    Open("Existing")->Save(false);  // one playlist before the ones read here
    struct Case
    {
        const char* name;
        const char* text;
        int32_t idx;
        size_t songs;
    };
    // The cases share one database and run in this order. Old gets 1 because Existing already
    // holds 0; a case placed before it would add a row and shift that number.
    const Case cases[] = {
        // version 1 without a row: counted like a new one (two rows exist by then)
        {"Old", R"({"version":1,"name":"Old","instrument":"Quirvel V","songs":[{"name":"S","idx":0,"presets":[]}]})", 1, 1},
        // another name inside: the file name holds
        {"Renamed", R"({"version":2,"name":"Other","instrument":"X","idx":7,"songs":[]})", 7, 0},
        // valid JSON without songs: empty, idx not recounted
        {"NoSongs", R"({"version":2,"name":"NoSongs","instrument":"Quirvel V","idx":5})", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteText(FileOf(c.name), c.text);
        auto file = Open(c.name);
        EXPECT_EQ(file->GetRecord().name, c.name);
        EXPECT_EQ(file->GetRecord().instrument, "Quirvel V");
        EXPECT_EQ(file->GetRecord().version, 2);
        EXPECT_EQ(file->GetRecord().idx, c.idx);
        EXPECT_EQ(file->GetRecord().songs.size(), c.songs);
        // Opening the file is enough to give its songs rows, as no Save has run yet. Only Old
        // brings a song, so the loop is empty for the other two.
        for (const Song& song : file->GetRecord().songs)
            EXPECT_FALSE(model->GetSongKey(std::stoll(file->GetKeyId()), song.name).empty());
        // Saving carries the corrected name to the disk: the file of Renamed said "Other" and says
        // "Renamed" afterwards.
        ASSERT_TRUE(file->Save(false));
        EXPECT_EQ(nlohmann::json::parse(ReadText(FileOf(c.name)))["name"], c.name);
    }
}

TEST_F(PlaylistFileTest, SaveWritesTheItemRowsThenTheFile)
{
    const std::string a = AddPreset("A.qvp", true, "Factory Keys");
    const std::string b = AddPreset("B.qvp");
    auto file = Open("Gig");
    Song& song = file->AddSong("Intro", -1);
    // Position -1 appends. The returned reference points into the record's song list, so it is
    // good only until that list changes; the next call fetches the song from the record again.
    file->AddPresetToSong(a, song, -1);
    file->AddPresetToSong(b, file->GetRecord().songs[0], -1);
    ASSERT_TRUE(file->Save(true));
    EXPECT_EQ(ItemRows(*file), 2);
    // A reference into the record of `file`. It is still read further down, which works because
    // the later removals go through `again` and its own record.
    const auto& items = file->GetRecord().songs[0].presets;
    ASSERT_EQ(items.size(), 2u);
    for (const PlaylistPreset& item : items)
    {
        SCOPED_TRACE(item.name);
        // Four groups of four characters and three dashes make 19, as in 0000-0000-0000-0000.
        EXPECT_EQ(item.uuid.size(), 19u);
        // Item paths are stored relative to the library with a leading slash, so Library() + path
        // is the full path. The folder named by the uuid keeps two copies of one preset apart
        // within a song.
        EXPECT_EQ(item.path, "/Quirvel V/Playlists/Gig/Intro/" + item.uuid + "/" + item.name);
        // Looks the row up by the key of the copy, not of the preset it was made from: the item
        // rows refer to the playlist's own copies.
        EXPECT_EQ(Text("SELECT uuid FROM Playlist_Presets WHERE preset_key = ?",
                       {std::stoll(model->GetKeyIdFromFilePath(Library() + item.path))}),
                  item.uuid);
    }
    // The file holds what the record holds.
    EXPECT_EQ(ReadText(FileOf("Gig")), JsonData::ToJson(file->GetRecord()).dump());

    // Save(false) leaves the rows alone; an empty playlist clears them.
    auto again = Open("Gig");
    // Only the uuid is filled in, since the removal finds its items by that alone.
    std::vector<PlaylistPresetInfo> gone(2);
    gone[0].uuid = items[0].uuid;
    gone[1].uuid = items[1].uuid;
    again->RemovePresetsFromSong(gone, again->GetRecord().songs[0].presets);
    ASSERT_TRUE(again->Save(false));
    // The saved file has no items now, yet both rows are still there: Save(false) lets file and
    // database differ until the next Save(true).
    EXPECT_EQ(ItemRows(*again), 2);
    ASSERT_TRUE(again->Save(true));
    EXPECT_EQ(ItemRows(*again), 0);
}

TEST_F(PlaylistFileTest, AFailingItemInsertKeepsTheRowsAndTheFile)
{
    const std::string a = AddPreset("A.qvp");
    auto file = Open("Gig");
    file->AddPresetToSong(a, file->AddSong("S", -1), -1);
    ASSERT_TRUE(file->Save(true));
    const std::string before = ReadText(FileOf("Gig"));
    // The trigger refuses inserts but not deletes. A Save that cleared the old rows and then
    // failed without rolling back would therefore show up below as 0 rows.
    ASSERT_EQ(Reader().Execute("CREATE TRIGGER refuse BEFORE INSERT ON Playlist_Presets BEGIN SELECT RAISE(ABORT, "
                               "'refused'); END"),
              0);
    file->AddPresetToSong(a, file->GetRecord().songs[0], -1);
    EXPECT_FALSE(file->Save(true));
    // The record holds two items by now, but the one row of the first Save has to survive. The
    // file is unchanged as well, because it is written only after the rows have succeeded.
    EXPECT_EQ(ItemRows(*file), 1);
    EXPECT_EQ(ReadText(FileOf("Gig")), before);
}

TEST_F(PlaylistFileTest, AnItemWhoseCopyVanishedIsDroppedAndTheRestRenumbered)
{
    auto file = Open("Gig");
    file->AddSong("S", -1);
    for (const char* name : {"A.qvp", "B.qvp", "C.qvp"})
        file->AddPresetToSong(AddPreset(name), file->GetRecord().songs[0], -1);
    ASSERT_TRUE(file->Save(true));
    const PlaylistPreset first = file->GetRecord().songs[0].presets[0];
    const std::string copy = Library() + first.path;
    // Fetched while the copy is still known under its path. Save removes that row, and the key is
    // then the only way to ask for it.
    const std::string key = model->GetKeyIdFromFilePath(copy);
    fs::remove(copy);

    // The file read here still lists all three items; the check against the disk happens in
    // Save(true). It drops A, and B goes from 1 to 0 and C from 2 to 1.
    auto again = Open("Gig");
    ASSERT_TRUE(again->Save(true));
    EXPECT_EQ(Names(again->GetRecord().songs[0]), (std::vector<std::string>{"B.qvp@0", "C.qvp@1"}));
    EXPECT_EQ(Count("SELECT count(*) FROM Preset_Id WHERE key_id = ?", {std::stoll(key)}), 0);
    EXPECT_EQ(ItemRows(*again), 2);
    EXPECT_TRUE(log.Contains("[PlaylistFile::CheckPresets] Couldn't find preset key or file : " + copy));

    // In fixed slots the positions stay.
    auto fixed = Open("Gig", true, true);
    // The saved file now holds B at 0 and C at 1. With B's copy removed, C stays at 1 and slot 0
    // is left empty, where a playlist without fixed slots would move C to 0.
    fs::remove(Library() + fixed->GetRecord().songs[0].presets[0].path);
    ASSERT_TRUE(fixed->Save(true));
    EXPECT_EQ(Names(fixed->GetRecord().songs[0]), (std::vector<std::string>{"C.qvp@1"}));
}

TEST_F(PlaylistFileTest, ItemPathsLeadingOutOfTheLibraryAreNeitherReadNorRemoved)
{
    // A canary outside the library, known to the database under its path.
    PresetTest::TempDir outside;
    const fs::path canary = outside / "keep" / "Canary.qvp";
    ASSERT_TRUE(PresetData::WritePresetFile(canary, MakePreset("Canary.qvp")));
    const std::string canaryText = GetNormalizedPath(canary.string(), false);
    // With a row and an existing file, the canary would pass a plain check of key and file. Its
    // place outside the library is the one reason left for dropping the item.
    model->WritePreset(MakePreset("Canary.qvp").mId, canaryText, 1000);
    const std::string before = ReadText(canary);

    const std::string up = fs::path(Library()).lexically_relative(fs::path("/")).generic_string();
    std::string climb;
    // One "/.." for each folder of the library path. For a library at /tmp/lib the result is
    // "/../..", which leads from the library back to the root.
    for (const auto& part : fs::path(up))
    {
        (void)part;
        climb += "/..";
    }
    // The canary's absolute path follows the climb, so Library() + hostile resolves to the canary
    // itself.
    const std::string hostile = climb + fs::path(canaryText).generic_string();
    // In nlohmann's initializer lists, a list of pairs that begin with a string becomes an object;
    // the additional braces around the song and the item make each a one-element array. The uuid
    // "keep" is the canary's folder, so the path ends in uuid and name like a regular one.
    WriteText(FileOf("Evil"), nlohmann::json{{"version", 2}, {"name", "Evil"}, {"instrument", "Quirvel V"},
                                              {"idx", 0},
                                              {"songs",
                                               {{{"name", "S"},
                                                 {"idx", 0},
                                                 {"presets",
                                                  {{{"name", "Canary.qvp"}, {"uuid", "keep"}, {"path", hostile}, {"idx", 0}}}}}}}}
                                  .dump());
    auto file = Open("Evil");
    ASSERT_EQ(file->GetRecord().songs.at(0).presets.size(), 1u);
    // Both objects are opened before the Delete, because that call takes the folder with Evil.json
    // away. `doomed` tries the removal of the item's file and `file` the check in Save, each with
    // the item still in its record.
    auto doomed = Open("Evil");
    doomed->Delete();
    ASSERT_TRUE(file->Save(true));
    // The item was loaded as it stood and is dropped only here, by Save(true). The song itself
    // stays, now without items.
    EXPECT_TRUE(file->GetRecord().songs.at(0).presets.empty());
    EXPECT_EQ(ReadText(canary), before);
    EXPECT_FALSE(model->GetKeyIdFromFilePath(canaryText).empty());
}

TEST_F(PlaylistFileTest, AFactoryPresetBecomesAHiddenUserCopy)
{
    const std::string source = AddPreset("Pad.qvp", true, "Factory Pads");
    auto file = Open("Gig");
    // No song S was added, so the conversion has to cope with a destination whose folders nobody
    // has prepared.
    const std::string destination = file->GetPlaylistFolder() + "/S/0000-0000-0000-0000/Pad.qvp";
    PresetData converted;
    ASSERT_TRUE(file->ConvertPresetToPlaylistPreset(converted, source, destination));
    PresetData read;
    ASSERT_TRUE(PresetData::ReadPresetFile(destination, read, 3));
    // The same values are expected in the returned data and in the file read back, so a field set
    // in memory but not written would be noticed.
    for (const PresetDataId* id : {&converted.mId, &read.mId})
    {
        EXPECT_EQ(id->mPack, "User");
        EXPECT_FALSE(id->mIsFactory);
        EXPECT_FALSE(id->mIsFavorite);
        EXPECT_EQ(id->mPlaylistPreset, 1);
        EXPECT_EQ(id->mOriginalPackName, "Factory Pads");
        EXPECT_EQ(id->mOriginalPresetName, "Pad.qvp");
        EXPECT_TRUE(id->mOriginalFactory);
    }
    // An unreadable source gives false and a log line that names the source path.
    EXPECT_FALSE(file->ConvertPresetToPlaylistPreset(converted, source + ".gone", destination + "2"));
    EXPECT_TRUE(log.Contains("Preset " + source + ".gone could not be read"));
}

// A copy made for a playlist of the preset-library host carries the host's
// version texts (the first one only for a factory preset that had none); a
// copy for this instrument keeps them as they were.
TEST_F(PlaylistFileTest, AHostPlaylistsCopyCarriesTheHostVersions)
{
    const std::string hostName = GetProductDisplayName(60, true);
    // With an empty name the first two cases would no longer stand for the host, so the test stops
    // here.
    ASSERT_FALSE(hostName.empty());
    struct Case
    {
        std::string instrument;
        bool factory;
        const char* first;
        const char* last;
    };
    // The user preset starts without version texts: its first one stays empty and only the last
    // one is filled. The factory preset in the same playlist gets both.
    const Case cases[] = {
        {hostName, true, "5.0.0.6875", "5.0.0.6875"},
        {hostName, false, "", "5.0.0.6875"},
        {"Quirvel V", true, "", ""},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.instrument + (c.factory ? " factory" : " user"));
        const std::string source = AddPreset("Src" + std::to_string(n) + ".qvp", c.factory, "Pads");
        // Built directly because Open always uses "Quirvel V". The counter gives each case its own
        // source and playlist, so no case meets the files of an earlier one.
        PlaylistFile file("Gig" + std::to_string(n), c.instrument, host, true, false);
        const std::string destination = file.GetPlaylistFolder() + "/S/0000-0000-0000-0000/Copy.qvp";
        ++n;
        PresetData converted;
        ASSERT_TRUE(file.ConvertPresetToPlaylistPreset(converted, source, destination));
        PresetData read;
        ASSERT_TRUE(PresetData::ReadPresetFile(destination, read, 3));
        for (const PresetDataId* id : {&converted.mId, &read.mId})
        {
            EXPECT_EQ(id->mVintrixVersionFirst, c.first);
            EXPECT_EQ(id->mVintrixVersionLast, c.last);
        }
    }
}

TEST_F(PlaylistFileTest, PresetsGoWhereThePositionSays)
{
    struct Case
    {
        bool fixed;
        int32_t position;
        std::vector<std::string> expected;
    };
    // Without fixed slots the position is an index: 1 inserts before B and renumbers B and C to 2
    // and 3, while 9 lies past the end and appends like -1. With fixed slots it is kept as given:
    // 9 leaves 3 to 8 unused, and 1 puts N in front of B with both at 1, since nobody is
    // renumbered.
    const Case cases[] = {
        {false, 1, {"A.qvp@0", "N.qvp@1", "B.qvp@2", "C.qvp@3"}},
        {false, 9, {"A.qvp@0", "B.qvp@1", "C.qvp@2", "N.qvp@3"}},
        {false, -1, {"A.qvp@0", "B.qvp@1", "C.qvp@2", "N.qvp@3"}},
        {true, 9, {"A.qvp@0", "B.qvp@1", "C.qvp@2", "N.qvp@9"}},
        {true, 1, {"A.qvp@0", "N.qvp@1", "B.qvp@1", "C.qvp@2"}},
    };
    const std::string n = AddPreset("N.qvp");
    int i = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.position);
        auto file = Open("L" + std::to_string(i++), true, c.fixed);
        // The reference stays good for the whole case because no further song is added to the
        // record.
        Song& song = file->AddSong("S", -1);
        for (const char* name : {"A.qvp", "B.qvp", "C.qvp"})
            file->AddPresetToSong(AddPreset(name), song, -1);
        file->AddPresetToSong(n, song, c.position);
        EXPECT_EQ(Names(song), c.expected);
    }
}

TEST_F(PlaylistFileTest, PresetsForAPlaylistWithoutSongsGetOneSong)
{
    auto file = Open("Gig");
    std::vector<std::pair<PresetData, std::string>> presets;
    // The names are out of order on purpose: the items must keep the order given, not a sorted
    // one. The PresetData beside each path is empty, so the item names can only come from the
    // paths.
    for (const char* name : {"C.qvp", "A.qvp", "B.qvp"})
        presets.push_back({PresetData{}, AddPreset(name)});
    file->AddPresets(presets);
    ASSERT_EQ(file->GetRecord().songs.size(), 1u);
    EXPECT_EQ(file->GetRecord().songs[0].name, "Song 1");
    EXPECT_EQ(Names(file->GetRecord().songs[0]), (std::vector<std::string>{"C.qvp@0", "A.qvp@1", "B.qvp@2"}));
    EXPECT_TRUE(fs::is_directory(file->GetPlaylistFolder() + "/Song 1"));
}

TEST_F(PlaylistFileTest, SongsAreRemovedAndRenamedWithTheirFoldersAndRows)
{
    auto file = Open("Gig");
    for (const char* name : {"A", "B", "C"})
        file->AddPresetToSong(AddPreset(std::string(name) + ".qvp"), file->AddSong(name, -1), -1);
    ASSERT_TRUE(file->Save(true));
    // Built before the removal, since the item holding the path disappears together with its song.
    const std::string copyOfB = Library() + file->GetRecord().songs[1].presets[0].path;

    file->RemoveSong("B");
    ASSERT_EQ(file->GetRecord().songs.size(), 2u);
    EXPECT_EQ(file->GetRecord().songs[0].idx, 0);
    // C moved up from 2 to 1, so songs[1] means C from here on.
    EXPECT_EQ(file->GetRecord().songs[1].idx, 1);
    EXPECT_FALSE(fs::exists(file->GetPlaylistFolder() + "/B"));
    EXPECT_TRUE(model->GetKeyIdFromFilePath(copyOfB).empty());
    EXPECT_TRUE(model->GetSongKey(std::stoll(file->GetKeyId()), "B").empty());

    file->RenameSong("C", "Finale");
    const PlaylistPreset& moved = file->GetRecord().songs[1].presets[0];
    // Only the song folder in the path changes. The uuid stays, and the file and its row are both
    // found under the new path.
    EXPECT_EQ(moved.path, "/Quirvel V/Playlists/Gig/Finale/" + moved.uuid + "/C.qvp");
    EXPECT_TRUE(fs::exists(Library() + moved.path));
    EXPECT_FALSE(model->GetKeyIdFromFilePath(Library() + moved.path).empty());
    EXPECT_FALSE(model->GetSongKey(std::stoll(file->GetKeyId()), "Finale").empty());

    // A name no song of the record has still moves the folder and the row.
    fs::create_directories(file->GetPlaylistFolder() + "/Loose");
    model->AddSong(std::stoll(file->GetKeyId()), "Loose", 5);
    file->RenameSong("Loose", "Found");
    EXPECT_TRUE(fs::is_directory(file->GetPlaylistFolder() + "/Found"));
    EXPECT_FALSE(model->GetSongKey(std::stoll(file->GetKeyId()), "Found").empty());
    ASSERT_TRUE(file->Save(true));
    // The items of A and C. Renaming Loose touched its folder and row without adding anything to
    // the record.
    EXPECT_EQ(ItemRows(*file), 2);
}

TEST_F(PlaylistFileTest, ItemsChangeNameIdAndSong)
{
    auto file = Open("Gig");
    file->AddSong("A", -1);
    file->AddSong("B", -1);
    file->AddPresetToSong(AddPreset("X.qvp"), file->GetRecord().songs[0], -1);
    // Read again after each call below, so the calls must update the item in place. Adding or
    // removing items in song A or songs in the record would leave this reference dangling.
    PlaylistPreset& item = file->GetRecord().songs[0].presets[0];
    const std::string uuid = item.uuid;

    // The uuid alone identifies the item, without naming its song. The file is renamed inside its
    // uuid folder and the database follows; an unknown uuid gives false.
    ASSERT_TRUE(file->RenamePreset(uuid, "Y.qvp"));
    EXPECT_TRUE(fs::exists(file->GetPlaylistFolder() + "/A/" + uuid + "/Y.qvp"));
    EXPECT_FALSE(model->GetKeyIdFromFilePath(Library() + item.path).empty());
    EXPECT_FALSE(file->RenamePreset("none", "Z.qvp"));

    ASSERT_TRUE(file->UpdateUUID("A", uuid, "1111-2222-3333-4444"));
    EXPECT_EQ(item.path, "/Quirvel V/Playlists/Gig/A/1111-2222-3333-4444/Y.qvp");
    EXPECT_FALSE(model->GetKeyIdFromFilePath(Library() + item.path).empty());
    EXPECT_FALSE(file->UpdateUUID("A", "dead-beef-dead-beef", "x"));
    EXPECT_TRUE(log.Contains("[PlaylistFile::UpdateUUID] Preset not found : dead-beef-dead-beef"));

    // The uuid folder moves as a whole from song A to song B, so nothing remains under A, and the
    // copy is known under its new path.
    file->RelocatePreset(item, file->GetRecord().songs[1]);
    EXPECT_EQ(item.path, "/Quirvel V/Playlists/Gig/B/1111-2222-3333-4444/Y.qvp");
    EXPECT_TRUE(fs::exists(Library() + item.path));
    EXPECT_FALSE(fs::exists(file->GetPlaylistFolder() + "/A/1111-2222-3333-4444"));
    EXPECT_FALSE(model->GetKeyIdFromFilePath(Library() + item.path).empty());
}

TEST_F(PlaylistFileTest, RenameMovesTheFolderAndKeepsTheOldFileUntilTheNewOneIsWritten)
{
    auto file = Open("Gig");
    file->AddPresetToSong(AddPreset("X.qvp"), file->AddSong("S", -1), -1);
    ASSERT_TRUE(file->Save(true));

    // A folder of the new name that holds something: the rename cannot happen.
    fs::create_directories(PlaylistsFolder() / "Busy" / "content");
    // A folder can't be renamed onto one that isn't empty, and the filesystem error reaches the
    // caller. The playlist must then still open under its old name with its item.
    EXPECT_THROW(file->Rename("Busy"), fs::filesystem_error);
    EXPECT_EQ(Open("Gig")->GetRecord().songs.at(0).presets.size(), 1u);
    EXPECT_TRUE(fs::exists(FileOf("Gig")));

    auto renamed = Open("Gig");
    renamed->Rename("Tour");
    // Rename moves the folder but leaves the JSON file under its old name. The next Save writes
    // Tour.json and removes Gig.json, so the folder holds a complete file at each point in
    // between.
    EXPECT_TRUE(fs::exists(PlaylistsFolder() / "Tour" / "Gig.json"));
    ASSERT_TRUE(renamed->Save(true));
    // The listing goes into subfolders; a leftover Gig.json would make it five.
    EXPECT_EQ(Listing(PlaylistsFolder() / "Tour").size(), 4u);  // Tour.json, S, S/<uuid>, S/<uuid>/X.qvp
    EXPECT_FALSE(fs::exists(PlaylistsFolder() / "Tour" / "Gig.json"));
    auto read = Open("Tour");
    ASSERT_EQ(read->GetRecord().songs.at(0).presets.size(), 1u);
    EXPECT_FALSE(model->GetKeyIdFromFilePath(Library() + read->GetRecord().songs[0].presets[0].path).empty());
    EXPECT_EQ(Count("SELECT count(*) FROM Playlists_V2 WHERE name = 'Gig'"), 0);
}

TEST_F(PlaylistFileTest, DuplicateCopiesThePresetsThatAreStillThere)
{
    auto file = Open("Gig");
    file->AddSong("S", -1);
    for (const char* name : {"A.qvp", "B.qvp"})
        file->AddPresetToSong(AddPreset(name), file->GetRecord().songs[0], -1);
    ASSERT_TRUE(file->Save(true));
    fs::remove(Library() + file->GetRecord().songs[0].presets[0].path);

    PlaylistFile copy = file->Duplicate("Gig copy");
    ASSERT_TRUE(copy.Save(true));
    ASSERT_EQ(copy.GetRecord().songs.size(), 1u);
    // B keeps position 1. The gap comes from Duplicate skipping the missing A, and the Save that
    // follows finds nothing to drop and so renumbers nothing.
    EXPECT_EQ(Names(copy.GetRecord().songs[0]), (std::vector<std::string>{"B.qvp@1"}));
    const PlaylistPreset& item = copy.GetRecord().songs[0].presets[0];
    // The copied item gets its own uuid, and with it its own folder and file.
    EXPECT_NE(item.uuid, file->GetRecord().songs[0].presets[1].uuid);
    EXPECT_TRUE(fs::exists(Library() + item.path));
    EXPECT_EQ(ItemRows(copy), 1);

    // Opened with `copy` false, so Duplicate only logs: the returned object still bears the old
    // name, and no folder or file appears.
    auto remote = Open("Remote", false);
    const std::vector<std::string> before = Listing(PlaylistsFolder());
    PlaylistFile same = remote->Duplicate("Remote copy");
    EXPECT_EQ(same.GetName(), "Remote");
    EXPECT_TRUE(log.Contains("Cannot duplicate a non local playlist"));
    EXPECT_EQ(Listing(PlaylistsFolder()), before);
}

TEST_F(PlaylistFileTest, DeleteRemovesCopiesRowsAndFolder)
{
    auto file = Open("Gig");
    file->AddPresetToSong(AddPreset("A.qvp"), file->AddSong("S", -1), -1);
    ASSERT_TRUE(file->Save(true));
    const std::string copy = Library() + file->GetRecord().songs[0].presets[0].path;
    // Path and key are taken before the Delete. Asking by key also finds song and item rows left
    // behind without their playlist, which a query by name would miss.
    const int64_t key = std::stoll(file->GetKeyId());
    file->Delete();
    EXPECT_FALSE(fs::exists(PlaylistsFolder() / "Gig"));
    EXPECT_TRUE(model->GetKeyIdFromFilePath(copy).empty());
    EXPECT_EQ(Count("SELECT count(*) FROM Playlists_V2 WHERE key_id = ?", {key}), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM Playlist_Songs WHERE playlist_key = ?", {key}), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM Playlist_Presets WHERE playlist_key = ?", {key}), 0);
}

}  // namespace
