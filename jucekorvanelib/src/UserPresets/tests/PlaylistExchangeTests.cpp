// Exchange files over a real library: export and import again under a new
// name with new ids, a renamed file, a playlist of another instrument, and
// archives made to reach outside the library, each refused with nothing left
// behind; an import killed half-way leaves the whole playlist or none of it.
#include <csignal>
#include <functional>
#include <set>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "PlaylistFixture.h"
#include "ZipMaker.h"
#include "jucekorvanelib/UserPresets/PlaylistArchive.h"

namespace {

using namespace PlaylistTest;

// Sends playlist archives through the controller's Export and Import and compares what stands
// afterwards in the library folder, the database and the controller's list. Archives come from a
// real export or are put together entry by entry with ZipMaker, and mostly lie in inbox so that
// they don't show in a Listing of the library. Tests that expect a refusal take that listing
// before the import and ask for the same one after it. The last test closes the fixture's own
// controller and database first, since child processes then work on the same files.
class PlaylistExchangeTest : public ControllerTest
{
protected:
    // The set drops the order and folds equal ids into one, so a size check on it also tells that
    // the ids differ. What GetSongs returns is not looked at here; callers check the size or the
    // contents.
    std::set<std::string> Uuids(const std::string& playlist)
    {
        std::set<std::string> out;
        std::vector<PlaylistSong> songs;
        controller->GetSongs(playlist, songs);
        for (const PlaylistSong& song : songs)
            for (const PlaylistPresetInfo& preset : song.presets)
                out.insert(preset.uuid);
        return out;
    }
    // Rows are counted through the playlist's name, so the answer is 0 when no playlist row has
    // that name.
    int ItemRows(const std::string& playlist)
    {
        return Count("SELECT count(*) FROM Playlist_Presets pp INNER JOIN Playlists_V2 p ON p.key_id = "
                     "pp.playlist_key WHERE p.name = ?",
                     {playlist});
    }
    // A missing tmp folder counts as empty, so this holds whether an import removes the folder
    // itself or just its contents.
    bool WorkFolderEmpty() const
    {
        const fs::path work = fs::path(Library()) / "tmp";
        return !fs::exists(work) || fs::is_empty(work);
    }
    // Archives and scratch files, outside the library.
    PresetTest::TempDir inbox;
    // Describes one song S with one preset a.qvp. The path is built from the name and the id, so
    // an archive for ("H", ..., "0000-1111-2222-3333") has to hold the preset as
    // H/S/0000-1111-2222-3333/a.qvp. The path says Quirvel V whatever instrument is passed, which
    // leaves the instrument field as the one thing that differs in the wrong-instrument test.
    std::string PlaylistJson(const std::string& name, const std::string& instrument, const std::string& uuid)
    {
        // In these braces a list of pairs that start with a string becomes an object and other
        // lists become arrays. The extra pair of braces around the song and around the preset is
        // what makes them arrays of one element.
        return nlohmann::json{{"version", 2}, {"name", name}, {"instrument", instrument}, {"idx", 0},
                              {"songs",
                               {{{"name", "S"},
                                 {"idx", 0},
                                 {"presets",
                                  {{{"name", "a.qvp"},
                                    {"uuid", uuid},
                                    {"path", "/Quirvel V/Playlists/" + name + "/S/" + uuid + "/a.qvp"},
                                    {"idx", 0}}}}}}}}
            .dump();
    }
    // The bytes go through a real preset file and back, so an archive holding them is not refused
    // for an unreadable preset. The scratch file is written again on each call.
    std::string PresetBytes()
    {
        const fs::path scratch = inbox / "scratch.qvp";
        EXPECT_TRUE(PresetData::WritePresetFile(scratch, MakePreset("a.qvp")));
        return ReadText(scratch);
    }
};

TEST_F(PlaylistExchangeTest, AnExportedPlaylistComesBackUnderANewNameWithNewIds)
{
    // The song without presets checks that an empty song still gets its folder in the archive and
    // its row after the import.
    MakePlaylist("P", {{"S", {"a", "b"}}, {"Empty", {}}});
    const std::set<std::string> original = Uuids("P");
    const fs::path file = dir / "out" / "P.kplst";
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(controller->Export("P", file.string(), "P"));

    std::vector<PlaylistArchive::Entry> entries;
    std::string error;
    ASSERT_TRUE(PlaylistArchive::ReadEntries(file, entries, error)) << error;
    std::set<std::string> names;
    for (const auto& e : entries)
        names.insert(e.name);
    const std::string u = *original.begin();
    for (const std::string& expected : std::vector<std::string>{"P/", "P/P.json", "P/S/", "P/Empty/", "P/S/" + u + "/"})
        EXPECT_TRUE(names.count(expected)) << expected;
    // The five names above, the second id's folder and the two preset files make 5 + 1 + 2 = 8.
    EXPECT_EQ(names.size(), 8u);  // also the other uuid folder and both presets

    ASSERT_TRUE(controller->Import(file));
    // P still exists, so the import has to move on to the next free name.
    const fs::path copy = PlaylistsFolder() / "P (1)";
    ASSERT_TRUE(fs::exists(copy / "P (1).json"));
    // The description file is renamed along with its folder, and the name inside it changes too; a
    // file left as P.json would not match its folder.
    EXPECT_FALSE(fs::exists(copy / "P.json"));
    EXPECT_EQ(nlohmann::json::parse(ReadText(copy / "P (1).json"))["name"], "P (1)");
    const std::set<std::string> imported = Uuids("P (1)");
    EXPECT_EQ(imported.size(), 2u);
    // Both playlists now live in one library, so no id of the copy may be one of the original's.
    for (const std::string& id : imported)
        EXPECT_EQ(original.count(id), 0u) << id;
    EXPECT_EQ(ItemRows("P (1)"), 2);
    controller->SetCurrentPlaylist("P (1)");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[S]", "a", "b", "[Empty]"}));
    // Song rows carry no preset file, so they are passed over.
    for (const PlaylistItem& item : controller->GetItems())
        if (!item.isSong)
        {
            EXPECT_TRUE(fs::exists(item.preset.filePath));
        }
    // The list is read without a call to ReadPlaylists, so the import itself has to have refreshed
    // it.
    EXPECT_EQ(controller->GetPlaylists().size(), 2u);
    EXPECT_TRUE(WorkFolderEmpty());

    // Once P is gone, the same file brings it back as it was.
    ASSERT_TRUE(controller->DeletePlaylist("P"));
    ASSERT_TRUE(controller->Import(file));
    // The copy P (1) got ids of its own, so the archive's ids are free again once P is deleted and
    // can be kept.
    EXPECT_EQ(Uuids("P"), original);
    EXPECT_EQ(ItemRows("P"), 2);

    // A file renamed by the user keeps the archive's playlist name.
    const fs::path renamed = dir / "out" / "New.kplst";
    // Just the file name changes; the folder inside the archive is still P/. With P and P (1) both
    // taken, the import ends up as P (2).
    fs::copy_file(file, renamed);
    ASSERT_TRUE(controller->Import(renamed));
    EXPECT_TRUE(log.Contains("Playlist filename has been changed from P to New"));
    EXPECT_TRUE(fs::exists(PlaylistsFolder() / "P (2)" / "P (2).json"));
    EXPECT_TRUE(WorkFolderEmpty());
}

// The import ends with a scan of the instrument's folder; a scan that fails
// takes the new playlist away again, its rows with it.
TEST_F(PlaylistExchangeTest, AnImportScansTheInstrumentFolderAndAFailedScanLeavesNothing)
{
    // P stays in the library throughout, so the first import below becomes P (1) and the second
    // would become P (2).
    MakePlaylist("P", {{"S", {"a"}}});
    const fs::path file = inbox / "P.kplst";
    ASSERT_TRUE(controller->Export("P", file.string(), "P"));
    // The browser double records folders in generic form, so the expected text is built the same
    // way.
    const std::string instrumentFolder = (fs::path(Library()) / "Quirvel V").generic_string();

    ASSERT_TRUE(controller->Import(file));
    // One import makes one scan, and it covers the instrument's folder, not just the new
    // playlist's.
    EXPECT_EQ(browser.scans, (std::vector<std::string>{instrumentFolder}));

    browser.scanFailure = "the disk went away";
    EXPECT_FALSE(controller->Import(file));
    // The double notes the folder before it throws, so the failed scan is counted as well.
    EXPECT_EQ(browser.scans.size(), 2u);
    EXPECT_TRUE(log.Contains("[PlaylistController::Import] Failed to processPresetsFiles : the disk went away"));
    EXPECT_FALSE(fs::exists(PlaylistsFolder() / "P (2)"));
    EXPECT_EQ(Count("SELECT count(*) FROM Playlists_V2 WHERE name = ?", {std::string("P (2)")}), 0);
    EXPECT_EQ(ItemRows("P (2)"), 0);
    EXPECT_TRUE(WorkFolderEmpty());
    // Reading the list anew makes the count come from what is stored, not from a list kept in
    // memory: P and P (1).
    controller->ReadPlaylists();
    EXPECT_EQ(controller->GetPlaylists().size(), 2u);
}

TEST_F(PlaylistExchangeTest, APlaylistOfAnotherInstrumentLeavesNothing)
{
    // The archive is complete apart from its instrument, with a real preset at the described path,
    // so the refusal can be put down to the instrument.
    ZipMaker zip;
    zip.Add("Q/", "");
    zip.Add("Q/Q.json", PlaylistJson("Q", "Other Synth", "0000-1111-2222-3333"));
    zip.Add("Q/S/0000-1111-2222-3333/a.qvp", PresetBytes());
    const fs::path file = inbox / "Q.kplst";
    zip.Write(file);
    // The folder is made before the listing is taken because an import leaves it behind even when
    // it refuses the archive; otherwise the two listings would differ by it.
    fs::create_directories(PlaylistsFolder());
    const std::vector<std::string> before = Listing(Library());
    EXPECT_FALSE(controller->Import(file));
    EXPECT_TRUE(log.Contains("[PlaylistController::Import] Wrong instrument : Other Synth | Quirvel V"));
    EXPECT_FALSE(fs::exists(PlaylistsFolder() / "Q"));
    EXPECT_EQ(Count("SELECT count(*) FROM Playlists_V2"), 0);
    EXPECT_EQ(Listing(Library()), before);

    // There is a JSON file here, but not one named after the playlist folder, and that counts as
    // having none.
    ZipMaker noJson;
    noJson.Add("R/", "");
    noJson.Add("R/other.json", "{}");
    noJson.Write(inbox / "R.kplst");
    EXPECT_FALSE(controller->Import(inbox / "R.kplst"));
    EXPECT_TRUE(log.Contains("The playlist doesn't contain any JSON file"));
    EXPECT_EQ(Listing(Library()), before);
}

// Runs a list of archives through the import and checks after each that neither the library nor a
// folder outside it has changed. In the cases built from entries a valid description comes first,
// so an import that unpacked while still checking would leave H.json behind.
TEST_F(PlaylistExchangeTest, HostileArchivesAreRefusedBeforeAnythingIsWritten)
{
    PresetTest::TempDir outside;
    // A valid preset whose bytes are compared later, so that overwriting it shows as well as
    // deleting it.
    const fs::path canary = outside / "canary.qvp";
    ASSERT_TRUE(PresetData::WritePresetFile(canary, MakePreset("canary.qvp")));
    const std::string canaryBytes = ReadText(canary);
    const std::string absolute = canary.generic_string();
    // Sixteen steps up are meant to reach the root from the work folder; steps beyond the root
    // stay at the root. The case below appends the canary's path without its leading slash, giving
    // "../../" and so on down to canary.qvp.
    std::string climb;
    for (int i = 0; i < 16; ++i)
        climb += "../";
    const std::string uuid = "0000-1111-2222-3333";
    const std::string json = PlaylistJson("H", "Quirvel V", uuid);
    const std::string preset = PresetBytes();

    // A genuine export supplies the bytes for the two cut archives. It also leaves one playlist in
    // the library, which is why the row count at the end is 1 and not 0.
    MakePlaylist("Real", {{"S", {"a"}}});
    ASSERT_TRUE(controller->Export("Real", (inbox / "Real.kplst").string(), "Real"));
    const std::string exported = ReadText(inbox / "Real.kplst");

    struct Case
    {
        const char* label;
        // Name, data and file mode of the entries in order; left empty when raw is given.
        std::vector<std::tuple<std::string, std::string, uint32_t>> entries;
        std::string raw;  // bytes to write instead
    };
    const uint32_t file = ZipMaker::kFileMode;
    // In the link case the data is the link's target, as zip files store symbolic links. A zip end
    // record without a comment takes 22 bytes, so cutting off 30 removes it and reaches into the
    // directory before it.
    const std::vector<Case> cases = {
        {"parent parts", {{"H/H.json", json, file}, {"H/S/" + uuid + "/a.qvp", preset, file}, {"../x", "x", file}}, ""},
        {"climbing to the canary", {{"H/H.json", json, file}, {climb + absolute.substr(1), "evil", file}}, ""},
        {"absolute", {{"H/H.json", json, file}, {absolute, "evil", file}}, ""},
        {"backslash parts", {{"H/H.json", json, file}, {"H\\..\\..\\..\\x", "evil", file}}, ""},
        {"drive letter", {{"H/H.json", json, file}, {"C:/x", "evil", file}}, ""},
        {"link", {{"H/H.json", json, file}, {"H/S/" + uuid + "/a.qvp", absolute, ZipMaker::kLinkMode}}, ""},
        {"duplicates", {{"H/H.json", json, file}, {"H/H.json", PlaylistJson("H", "Other", uuid), file}}, ""},
        {"truncated", {}, exported.substr(0, exported.size() / 2)},
        {"cut in the directory", {}, exported.substr(0, exported.size() - 30)},
    };
    // Taken once, after Real is in place, and compared after each case, so anything one case left
    // behind would also fail the cases after it.
    const std::vector<std::string> libraryBefore = Listing(Library());
    const std::vector<std::string> outsideBefore = Listing(outside.Path());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const fs::path path = inbox / "H.kplst";
        if (c.raw.empty())
        {
            ZipMaker zip;
            for (const auto& [name, data, mode] : c.entries)
                zip.Add(name, data, mode);
            zip.Write(path);
        }
        else
            WriteText(path, c.raw);
        EXPECT_FALSE(controller->Import(path));
        // The bytes catch an overwritten canary, the listing of its folder catches a file newly
        // put beside it.
        EXPECT_EQ(ReadText(canary), canaryBytes);
        EXPECT_EQ(Listing(outside.Path()), outsideBefore);
        EXPECT_EQ(Listing(Library()), libraryBefore);
        EXPECT_TRUE(WorkFolderEmpty());
    }
    EXPECT_EQ(Count("SELECT count(*) FROM Playlists_V2"), 1);
}

// The unpacking follows the local headers: a name there that the directory
// gives otherwise escapes the duplicate check, as does another spelling of a
// path. A backslash in a name would import a file that no export can write
// again.
TEST_F(PlaylistExchangeTest, ArchivesWhoseUnpackedNamesWereNotCheckedAreRefused)
{
    const std::string uuid = "0000-1111-2222-3333";
    const std::string json = PlaylistJson("H", "Quirvel V", uuid);
    const std::string preset = PresetBytes();
    struct Case
    {
        const char* label;
        // Adds the entry under test to an archive that is otherwise good. The lambdas hold uuid,
        // json and preset by reference, so those have to outlive the cases.
        std::function<void(ZipMaker&)> last;
    };
    // In the first case the local header says H//H.json, which the file system takes as H/H.json,
    // while the directory lists b.qvp, so comparing directory names alone finds no clash. In the
    // backslash cases the character is an ordinary part of a POSIX file name: the third entry is a
    // single file in H/S, not a file in the id's folder.
    const std::vector<Case> cases = {
        {"a second H/H.json whose directory record names another file",
         [&](ZipMaker& zip) { zip.AddMisnamed("H//H.json", "H/S/" + uuid + "/b.qvp", json); }},
        {"a second H/H.json spelt with a dot part", [&](ZipMaker& zip) { zip.Add("H/./H.json", json); }},
        {"a backslash inside a name", [&](ZipMaker& zip) { zip.Add("H/S/" + uuid + "\\b.qvp", preset); }},
        {"a backslash ending a folder name", [&](ZipMaker& zip) { zip.Add("H/T\\", ""); }},
    };
    fs::create_directories(PlaylistsFolder());  // as any import leaves it
    const std::vector<std::string> libraryBefore = Listing(Library());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        ZipMaker zip;
        zip.Add("H/", "");
        zip.Add("H/H.json", json);
        zip.Add("H/S/" + uuid + "/a.qvp", preset);
        // The odd entry goes in last, behind three good ones, so a check made during unpacking
        // would come too late and leave files.
        c.last(zip);
        const fs::path path = inbox / "H.kplst";
        zip.Write(path);
        EXPECT_FALSE(controller->Import(path));
        EXPECT_EQ(Listing(Library()), libraryBefore);
        EXPECT_TRUE(WorkFolderEmpty());

        // Import clears its work folder, so an empty one can't tell whether something had been
        // unpacked first. Unpacking straight into a folder of the test's own shows it.
        const fs::path folder = inbox / "unpacked";
        std::string error;
        EXPECT_FALSE(PlaylistArchive::UnpackChecked(path, folder, error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(!fs::exists(folder) || fs::is_empty(folder)) << "nothing unpacked";
        // The next case has to start without the folder, or its check would see the files of this
        // one.
        fs::remove_all(folder);
    }
    EXPECT_EQ(Count("SELECT count(*) FROM Playlists_V2"), 0);

    // The same archive without the last entry imports.
    ZipMaker plain;
    // This is the counterpart that shows the refusals above came from the last entry and not from
    // the shared three.
    plain.Add("H/", "");
    plain.Add("H/H.json", json);
    plain.Add("H/S/" + uuid + "/a.qvp", preset);
    plain.Write(inbox / "H.kplst");
    EXPECT_TRUE(controller->Import(inbox / "H.kplst"));
}

// The archive's entry names are all plain here and just the description leads out, so the import
// succeeds and drops the items concerned instead of refusing the whole archive.
TEST_F(PlaylistExchangeTest, ItemsNamingPlacesOutsideThePlaylistAreLeftOut)
{
    PresetTest::TempDir outside;
    const fs::path canary = outside / "canary.qvp";
    ASSERT_TRUE(PresetData::WritePresetFile(canary, MakePreset("canary.qvp")));
    const std::string uuid = "0000-1111-2222-3333";
    nlohmann::json doc = nlohmann::json::parse(PlaylistJson("H", "Quirvel V", uuid));
    // A second item whose names lead out: the file never names a place.
    doc["songs"][0]["presets"].push_back(
        {{"name", "../../../../" + canary.filename().string()}, {"uuid", ".."}, {"path", canary.generic_string()}, {"idx", 1}});
    // Used as a folder name, this song would mean H/.., the playlists folder itself.
    doc["songs"].push_back({{"name", ".."}, {"idx", 1}, {"presets", nlohmann::json::array()}});
    ZipMaker zip;
    zip.Add("H/", "");
    zip.Add("H/H.json", doc.dump());
    zip.Add("H/S/" + uuid + "/a.qvp", PresetBytes());
    zip.Write(inbox / "H.kplst");
    ASSERT_TRUE(controller->Import(inbox / "H.kplst"));
    std::vector<PlaylistSong> songs;
    ASSERT_TRUE(controller->GetSongs("H", songs));
    ASSERT_EQ(songs.size(), 1u);
    ASSERT_EQ(songs[0].presets.size(), 1u);
    EXPECT_EQ(songs[0].presets[0].name, "a.qvp");
    // The path is put together from the playlist's folder, the song, the id and the name; the path
    // given in the description is not taken over.
    EXPECT_EQ(songs[0].presets[0].filePath, (PlaylistsFolder() / "H" / "S" / uuid / "a.qvp").generic_string());
    // The description written to the library has to lose the items too, or a later read of it
    // would meet them again.
    const auto record = nlohmann::json::parse(ReadText(PlaylistsFolder() / "H" / "H.json"));
    EXPECT_EQ(record["songs"].size(), 1u);
    EXPECT_EQ(record["songs"][0]["presets"].size(), 1u);
    EXPECT_TRUE(fs::exists(canary));
}

TEST_F(PlaylistExchangeTest, AnExportThatFailsKeepsThePreviousFile)
{
    MakePlaylist("P", {{"S", {"a"}}});
    // The export gets a folder of its own, so the listing at the end shows any half-written file
    // left beside the target.
    const fs::path file = inbox / "out" / "P.kplst";
    WriteText(file, "previous");
    // The playlist's folder went away: nothing can be packed.
    fs::remove_all(PlaylistsFolder() / "P");
    EXPECT_FALSE(controller->Export("P", file.string(), "P"));
    EXPECT_TRUE(log.Contains("[PlaylistFile::Export] Couldn't zip : " + file.string()));
    EXPECT_EQ(ReadText(file), "previous");
    EXPECT_EQ(Listing(file.parent_path()), std::vector<std::string>{"P.kplst"});
}

// The import in a child process killed at different moments: afterwards a
// playlist is there whole (its file, every copy it names, all its rows) or
// not at all, and the database is sound.
TEST_F(PlaylistExchangeTest, AKilledImportLeavesAWholePlaylistOrNone)
{
    // Four songs of fifteen presets give the 60 items counted below, enough work for a kill to
    // land in the middle of an import.
    std::vector<std::pair<std::string, std::vector<std::string>>> songs;
    for (int s = 0; s < 4; ++s)
    {
        std::vector<std::string> presets;
        for (int p = 0; p < 15; ++p)
            presets.push_back("s" + std::to_string(s) + "p" + std::to_string(p));
        songs.push_back({"Song " + std::to_string(s), presets});
    }
    MakePlaylist("Big", songs);
    const fs::path file = dir / "Big.kplst";
    ASSERT_TRUE(controller->Export("Big", file.string(), "Big"));
    // A SQLite connection must not be carried across a fork, so everything that holds the database
    // is closed first. The controller works on the model and therefore goes before it.
    controller.reset();
    reader.reset();
    const std::string databasePath = (dir / "db.db3").string();
    model.reset();

    // The library is not reset between rounds, so a later child starts on whatever the former kill
    // left behind.
    for (const int delayMs : {5, 20, 60, 150, 300})
    {
        SCOPED_TRACE(delayMs);
        const pid_t child = ::fork();
        // This has to stop the test: a failed fork gives -1, and kill with -1 would signal every
        // process the user may signal.
        ASSERT_GE(child, 0);
        // The child opens its own model and controller and leaves through _exit, so it neither
        // returns into the test run nor runs the fixture's teardown on the shared files.
        if (child == 0)
        {
            PresetBrowserModel own(databasePath, {"Quirvel V"});
            RecordingBrowser browserInChild;
            PlaylistController importer(own, nullptr, &browserInChild);
            importer.SetPoster([](std::function<void()> call) { call(); });
            // One import after the other, so that the kill finds one under way.
            for (int i = 0; i < 50; ++i)
                importer.Import(file);
            ::_exit(0);
        }
        ::usleep(static_cast<useconds_t>(delayMs) * 1000);
        ::kill(child, SIGKILL);
        // Waiting makes sure the child is gone, and its file locks with it, before the next round
        // or the checks open the database.
        int status = 0;
        ::waitpid(child, &status, 0);
    }

    model = std::make_unique<PresetBrowserModel>(databasePath, std::vector<std::string>{"Quirvel V"});
    EXPECT_EQ(model->QueryText("PRAGMA integrity_check"), "ok");
    // A folder without its description file fails here, so a half-placed playlist can't pass as
    // one that is not there.
    for (const auto& entry : fs::directory_iterator(PlaylistsFolder()))
    {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const fs::path json = entry.path() / (name + ".json");
        ASSERT_TRUE(fs::exists(json));
        const auto record = nlohmann::json::parse(ReadText(json));
        size_t items = 0;
        for (const auto& song : record["songs"])
            for (const auto& item : song["presets"])
            {
                ++items;
                // The recorded paths begin with a slash and count from the library, so they are
                // appended to it as text.
                EXPECT_TRUE(fs::exists(Library() + item["path"].get<std::string>()));
            }
        EXPECT_EQ(items, 60u);
        // An empty key means that the folder has no playlist row yet, and then there are no item
        // rows to count. The reverse, a row without a folder, is looked for below.
        const std::string key = model->GetPlaylistKey(name, 66);
        if (!key.empty())
        {
            EXPECT_EQ(model->QueryInt("SELECT count(*) FROM Playlist_Presets WHERE playlist_key = ?", {std::stoll(key)}),
                      60);
        }
    }
    // Every playlist row belongs to a folder.
    model->Run("SELECT name FROM Playlists_V2", {}, [this](const Database::Row& row) {
        EXPECT_TRUE(fs::exists(PlaylistsFolder() / row.GetText(0))) << row.GetText(0);
        return true;
    });
}

}  // namespace
