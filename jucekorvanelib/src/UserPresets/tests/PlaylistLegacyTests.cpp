// Playlists of the older XML form: the description file, legacy archives
// taken in through the import (also under a changed file name, and refused
// when their names or paths lead out), and the older program's projects,
// imported once, backed up whole, then removed.
#include <gtest/gtest.h>

#include "PlaylistFixture.h"
#include "ZipMaker.h"
#include "jucekorvanelib/Preset/PresetFolders.h"
#include "jucekorvanelib/UserPresets/PlaylistArchive.h"
#include "jucekorvanelib/UserPresets/PlaylistLegacyImporter.h"

namespace {

using namespace PlaylistTest;
using UserPresets::LegacyPlaylistInfo;
using UserPresets::PlaylistLegacyImporter;

// Feeds playlists of the XML form to the importer, partly by calling its static functions on
// single files and folders and partly through the controller's Import and ImportLegacyProjects.
// Most archives come from LegacyArchive, which pairs a description with the same three preset
// files, so that a test can change the description alone. Results are read from the library
// folder, the playlist rows and the log, and several checks rest on the exact end of a logged
// line. Whole-project imports run in a fixed order: import, backup, removal, with a failed backup
// undoing the import.
class PlaylistLegacyTest : public ControllerTest
{
protected:
    // The preset is written under its own name without an extension, as the legacy archives hold
    // them. The scratch folder is not made here, so WritePresetFile has to create it.
    std::string PresetBytes(const std::string& name)
    {
        const fs::path scratch = inbox / "scratch" / name;
        EXPECT_TRUE(PresetData::WritePresetFile(scratch, MakePreset(name)));
        return ReadText(scratch);
    }
    // A legacy playlist folder "<top>/Playlist/..." with one playlist of
    // three presets, two named Pad and one unreadable.
    ZipMaker LegacyArchive(const std::string& top, const std::string& xml = {})
    {
        // The preset paths in the description count from the playlist's own folder: "Keys/Pad" in
        // the playlist Verse is the entry <top>/Playlist/Verse/Keys/Pad. The same files go in when
        // another description is given.
        ZipMaker zip;
        const std::string base = top + "/Playlist/";
        zip.Add(top + "/", "");
        zip.Add(base, "");
        zip.Add(base + "plugin.concert.xml",
                xml.empty() ? "<?xml version=\"1.0\"?><rootnode><playlist name=\"Verse\" notes=\"n\">"
                              "<preset path=\"Keys/Pad\"/><preset path=\"Strings/Pad\"/><preset path=\"Broken\"/>"
                              "</playlist></rootnode>"
                            : xml);
        // Two files with one name in different folders, so their copies have to be told apart by
        // id.
        zip.Add(base + "Verse/Keys/Pad", PresetBytes("Pad"));
        zip.Add(base + "Verse/Strings/Pad", PresetBytes("Pad"));
        zip.Add(base + "Verse/Broken", "not a preset");
        return zip;
    }
    // Whether a logged line ends with the text (its line break aside).
    bool LoggedLineEndsWith(const std::string& ending) const
    {
        // log.Contains would also accept a line that goes on after the text, and that is what
        // these checks must notice. The line is a copy because its end is trimmed.
        for (std::string line : log.Lines())
        {
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
                line.pop_back();
            // The length is compared first, since the unsigned difference would wrap round for a
            // line shorter than the ending.
            if (line.size() >= ending.size() && line.compare(line.size() - ending.size(), ending.size(), ending) == 0)
                return true;
        }
        return false;
    }
    bool WorkFolderEmpty() const
    {
        const fs::path work = fs::path(Library()) / "tmp";
        return !fs::exists(work) || fs::is_empty(work);
    }
    PresetTest::TempDir inbox;
};

TEST_F(PlaylistLegacyTest, TheDescriptionIsReadWholeOrReported)
{
    struct Case
    {
        const char* label;
        const char* xml;
        bool ok;
        // How many playlists are in the output afterwards, also on failure. A playlist read before
        // the faulty one stays, which gives 1 for the missing name, while the playlist whose own
        // preset is faulty is not added, which gives 0.
        size_t playlists;
        // Empty when no message is looked for.
        const char* logged;
    };
    const Case cases[] = {
        {"no playlist", "<rootnode><other/></rootnode>", false, 0, "Failed to parse playlist file, outInfo is empty"},
        {"no rootnode", "<other/>", false, 0, "Error on opening playlist XML file"},
        {"playlist without name", "<rootnode><playlist name=\"A\"/><playlist/></rootnode>", false, 1,
         "Attribute (name) required not defined"},
        {"preset without path", "<rootnode><playlist name=\"A\"><preset name=\"x\"/></playlist></rootnode>", false, 0,
         "Attribute (path) required not defined"},
        {"two playlists", "<rootnode><playlist name=\"A\"/><playlist name=\"B\" notes=\"x\"/></rootnode>", true, 2, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The file is named after the label; "no playlist.xml" is read once more below.
        const fs::path file = inbox / (std::string(c.label) + ".xml");
        WriteText(file, c.xml);
        // Without this a message from an earlier case could satisfy the check, as two cases expect
        // texts that differ by one word.
        log.Clear();
        std::vector<LegacyPlaylistInfo> out;
        EXPECT_EQ(PlaylistLegacyImporter::ParseFromFile(out, file.string()), c.ok);
        EXPECT_EQ(out.size(), c.playlists);
        if (*c.logged != 0)
        {
            EXPECT_TRUE(log.Contains(c.logged));
        }
    }
    // The empty description's line is that text alone: no path after it.
    log.Clear();
    std::vector<LegacyPlaylistInfo> none;
    PlaylistLegacyImporter::ParseFromFile(none, (inbox / "no playlist.xml").string());
    EXPECT_TRUE(LoggedLineEndsWith("[ImportLegacyVTX::ParseFromFile] Failed to parse playlist file, outInfo is empty"));

    // Without a name attribute the part after the last slash is taken: "Bass/Deep One" gives "Deep
    // One". A backslash does not separate, so the third name stays whole, and a given name wins
    // over the path.
    WriteText(inbox / "names.xml",
              "<rootnode><playlist name=\"A\"><preset path=\"Bass/Deep One\"/><preset path=\"Deep One\"/>"
              "<preset path=\"Bass\\Deep One\"/><preset path=\"x/y\" name=\"Given\"/></playlist></rootnode>");
    std::vector<LegacyPlaylistInfo> out;
    ASSERT_TRUE(PlaylistLegacyImporter::ParseFromFile(out, (inbox / "names.xml").string()));
    std::vector<std::string> names;
    for (const auto& preset : out.at(0).presets)
        names.push_back(preset.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Deep One", "Deep One", "Bass\\Deep One", "Given"}));
    // Two presets of the same name must still get different ids.
    EXPECT_NE(out[0].presets[0].id, out[0].presets[1].id);
    // The index is the place within the playlist counted from 0, so the fourth preset has 3.
    EXPECT_EQ(out[0].presets[3].index, 3);
}

// Clearing a folder reports it as it stands, with no quotes around it.
TEST_F(PlaylistLegacyTest, ClearingAFolderNamesItPlainly)
{
    const fs::path absent = inbox / "gone folder";
    log.Clear();
    // A folder that is not there counts as cleared, though it is logged.
    EXPECT_TRUE(PlaylistLegacyImporter::ClearPath(absent));
    EXPECT_TRUE(LoggedLineEndsWith("[ImportLegacyVTX::ClearPath] The directory doesn't exist : " + absent.string()));

    // A name too long for the file system cannot even be looked at.
    const fs::path unreadable = inbox / std::string(300, 'x');
    log.Clear();
    EXPECT_FALSE(PlaylistLegacyImporter::ClearPath(unreadable));
    EXPECT_TRUE(log.Contains("[ImportLegacyVTX::ClearPath] Failed to delete old playlist directory : " +
                             unreadable.string() + ": "));

    const fs::path present = inbox / "old folder";
    WriteText(present / "inside" / "file", "x");
    log.Clear();
    EXPECT_TRUE(PlaylistLegacyImporter::ClearPath(present));
    EXPECT_FALSE(fs::exists(present));
    // A folder that is really removed leaves no line in the log.
    EXPECT_FALSE(log.Contains("ClearPath"));
}

TEST_F(PlaylistLegacyTest, ALegacyArchiveBecomesAPlaylistOfItsCopies)
{
    // The top folder in the archive bears the same name as the file, extension included, so this
    // import has no change of name to report.
    LegacyArchive("Old.kplst").Write(inbox / "Old.kplst");
    const int32_t rebuilds = browser.playlistRebuilds;
    ASSERT_TRUE(controller->Import(inbox / "Old.kplst"));
    // The list is refreshed by the legacy import itself and by the import
    // that called it.
    EXPECT_EQ(browser.playlistRebuilds, rebuilds + 2);
    EXPECT_TRUE(log.Contains("Preset "));
    // An unreadable preset is logged and left out, and the import still succeeds with the other
    // two.
    EXPECT_TRUE(log.Contains("Broken could not be read"));
    controller->SetCurrentPlaylist("Old");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[Verse]", "Pad", "Pad"}));
    const auto& items = controller->GetItems();
    // Row 0 is the song, so the two Pad presets are rows 1 and 2.
    EXPECT_NE(items[1].preset.uuid, items[2].preset.uuid);
    for (size_t row : {1u, 2u})
    {
        EXPECT_EQ(items[row].preset.filePath,
                  (PlaylistsFolder() / "Old" / "Verse" / items[row].preset.uuid / "Pad").generic_string());
        PresetData copy;
        // The copies are not plain duplicates of the archived files: they are marked as playlist
        // presets and put into the pack User.
        ASSERT_TRUE(PresetData::ReadPresetFile(items[row].preset.filePath, copy, 3));
        EXPECT_EQ(copy.mId.mPlaylistPreset, 1);
        EXPECT_EQ(copy.mId.mPack, "User");
    }
    EXPECT_TRUE(fs::exists(PlaylistsFolder() / "Old" / "Old.json"));
    EXPECT_TRUE(WorkFolderEmpty());

    // Under a file name the user changed, the name comes from the archive.
    fs::copy_file(inbox / "Old.kplst", inbox / "New.kplst");
    ASSERT_TRUE(controller->Import(inbox / "New.kplst"));
    EXPECT_TRUE(log.Contains("Playlist filename has been changed from Old.kplst to New"));
    // The archive's top folder is still Old.kplst, which gives the name Old, and that one is taken
    // by the first import.
    EXPECT_TRUE(fs::exists(PlaylistsFolder() / "Old (1)" / "Old (1).json"));
    EXPECT_TRUE(WorkFolderEmpty());
}

// Leaving out the one item that leads outside empties these playlists, and an import with nothing
// left to take fails as a whole. The library must then look as it did before, with no empty
// playlist or row remaining.
TEST_F(PlaylistLegacyTest, LegacyNamesAndPathsLeadingOutAreLeftOut)
{
    PresetTest::TempDir outside;
    const fs::path canary = outside / "Canary";
    // The canary is a valid preset, so a path that reached it would yield a copy and not fail as
    // unreadable.
    ASSERT_TRUE(PresetData::WritePresetFile(canary, MakePreset("Canary")));
    struct Case
    {
        const char* label;
        std::string xml;
    };
    // The archived files are the same in all four cases. In the climbing case the canary's path
    // starts with a slash, so it joins on directly after the last "..".
    const Case cases[] = {
        {"playlist name climbs", "<rootnode><playlist name=\"../..\"><preset path=\"Keys/Pad\"/></playlist></rootnode>"},
        {"absolute path", "<rootnode><playlist name=\"Verse\"><preset path=\"" + canary.generic_string() +
                              "\"/></playlist></rootnode>"},
        {"climbing path", "<rootnode><playlist name=\"Verse\"><preset path=\"../../../../../../../../../.." +
                              canary.generic_string() + "\"/></playlist></rootnode>"},
        {"preset name climbs", "<rootnode><playlist name=\"Verse\"><preset path=\"Keys/Pad\" name=\"../../../x\"/>"
                               "</playlist></rootnode>"},
    };
    fs::create_directories(PlaylistsFolder());
    const std::vector<std::string> before = Listing(Library());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        LegacyArchive("Old.kplst", c.xml).Write(inbox / "Old.kplst");
        EXPECT_FALSE(controller->Import(inbox / "Old.kplst"));
        EXPECT_EQ(Listing(Library()), before);
        EXPECT_TRUE(fs::exists(canary));
        EXPECT_EQ(Count("SELECT count(*) FROM Playlists_V2"), 0);
    }
}

TEST_F(PlaylistLegacyTest, TheOlderProgramsProjectsAreImportedOnceThenBackedUpAndRemoved)
{
    const fs::path resources = inbox / "Resources";
    const fs::path projects = resources / "projects";
    // The top folder gives the playlist its name, here N. The Demo Playlist archive is built just
    // as well, yet no playlist is expected from it; it is still backed up and removed with the
    // rest.
    LegacyArchive("N.vxconcert").Write(projects / "N.kplst");
    LegacyArchive("Demo Playlist.kplst").Write(projects / "Demo Playlist.kplst");
    // An archive that can't be opened must not stop the others or keep the folder from being
    // removed.
    WriteText(projects / "Broken.kplst", "not a zip");

    // Without the marker nothing happens.
    EXPECT_TRUE(controller->ImportLegacyProjects(resources));
    EXPECT_TRUE(fs::exists(projects / "N.kplst"));
    EXPECT_FALSE(fs::exists(resources / "ProjectsBackup.zip"));

    // From here on the folder counts as a project folder and the next call works on it.
    WriteText(projects / "project_info.xml", "<x/>");
    MakePlaylist("N", {{"A", {"a1"}}});  // the name is taken already
    // Taken after the marker is written, so the backup is expected to hold the marker too.
    const std::vector<std::string> projectFiles = Listing(projects);
    ASSERT_TRUE(controller->ImportLegacyProjects(resources));
    EXPECT_FALSE(fs::exists(projects));
    EXPECT_FALSE(fs::exists(PlaylistsFolder() / "Demo Playlist"));
    controller->ReadPlaylists();
    // The existing N keeps its name and the imported one moves to N (1).
    EXPECT_EQ(controller->GetPlaylists(), (std::vector<PlaylistEntry>{{"N", 0}, {"N (1)", 1}}));
    controller->SetCurrentPlaylist("N (1)");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[Verse]", "Pad", "Pad"}));

    // The backup holds every file the projects folder held.
    const fs::path restored = inbox / "restored";
    std::string error;
    ASSERT_TRUE(PlaylistArchive::UnpackChecked(resources / "ProjectsBackup.zip", restored, error)) << error;
    // The backup stores the files below a projects folder, not at its top.
    EXPECT_EQ(Listing(restored / "projects"), projectFiles);
    EXPECT_EQ(ReadText(restored / "projects" / "Broken.kplst"), "not a zip");

    // A second run finds nothing to do.
    EXPECT_TRUE(controller->ImportLegacyProjects(resources));
    EXPECT_EQ(controller->GetPlaylists().size(), 2u);
}

// The backup comes before the removal and decides about it: when it fails, the call fails, the
// projects stay, and the playlists already imported are taken back.
TEST_F(PlaylistLegacyTest, TheProjectsStayWhenTheirBackupCannotBeWritten)
{
    const fs::path resources = inbox / "Resources";
    const fs::path projects = resources / "projects";
    LegacyArchive("P.kplst").Write(projects / "P.kplst");
    WriteText(projects / "project_info.xml", "<x/>");
    // A folder holding something where the backup goes.
    WriteText(resources / "ProjectsBackup.zip" / "inside", "x");
    EXPECT_FALSE(controller->ImportLegacyProjects(resources));
    EXPECT_TRUE(fs::exists(projects / "P.kplst"));
    EXPECT_TRUE(fs::exists(projects / "project_info.xml"));
    // What stood in the backup's place must come through the failed attempt unchanged.
    EXPECT_EQ(Listing(resources / "ProjectsBackup.zip"), std::vector<std::string>{"inside"});
    EXPECT_TRUE(log.Contains("[ImportLegacyVTX::BackupFolder] Couldn't archive : \n" +
                             (resources / "ProjectsBackup.zip").string() + "\n"));
    // The projects are imported by a later population: none of them is a
    // playlist yet, and none left copies behind.
    controller->ReadPlaylists();
    EXPECT_TRUE(controller->GetPlaylists().empty());
    EXPECT_EQ(Count("SELECT count(*) FROM Playlists_V2"), 0);
    EXPECT_FALSE(fs::exists(PlaylistsFolder() / "P"));

    fs::remove_all(resources / "ProjectsBackup.zip");
    ASSERT_TRUE(controller->ImportLegacyProjects(resources));
    controller->ReadPlaylists();
    // The name is P and not P (1), which shows that the failed run left nothing that occupies it.
    EXPECT_EQ(controller->GetPlaylists(), (std::vector<PlaylistEntry>{{"P", 0}}));
    EXPECT_FALSE(fs::exists(projects));
}

// The name is made unique against the playlists folder of every product
// below the presets root, and the folder of no product; the counter goes on
// rising from one clash to the next.
TEST_F(PlaylistLegacyTest, AProjectsNameIsMadeUniqueAcrossEveryProductsPlaylists)
{
    struct Case
    {
        const char* label;
        std::vector<std::string> taken;  // folders below the presets root
        std::string unique;
    };
    // The last case starts with the folder of no product: A is taken there, giving A (1). That
    // name clashes under Quirvel V, and the counter, now 2, is appended to the name reached so
    // far: A (1) (2). Within a single folder the number is replaced instead, so A (1) gives way to
    // A (2).
    const Case cases[] = {
        {"free", {}, "A"},
        {"own product", {"Quirvel V/Playlists/A"}, "A (1)"},
        {"own product twice", {"Quirvel V/Playlists/A", "Quirvel V/Playlists/A (1)"}, "A (2)"},
        {"no product, then own product", {"Playlists/A", "Quirvel V/Playlists/A (1)"}, "A (1) (2)"},
    };
    // The importer finds the folders through the process-wide presets root, which the fixture has
    // pointed at the test library.
    const fs::path root(GetPresetsRootFolder());
    // This has to stop the test if the root is any other folder, because the loop below creates
    // and deletes folders under it.
    ASSERT_TRUE(fs::equivalent(root, Library()));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        for (const std::string& folder : c.taken)
            fs::create_directories(root / folder);
        std::string name = "A";
        // The name is changed in place; nothing is created, so the folders set up above are the
        // only ones it can clash with.
        PlaylistLegacyImporter::MakeUniqueName(name);
        EXPECT_EQ(name, c.unique);
        // Taken names are removed again so that the next case starts from its own list alone.
        for (const std::string& folder : c.taken)
            fs::remove_all(root / folder);
    }
}

}  // namespace
