// The editor's file operations in a temporary tutorial folder: new and
// duplicated tutorials, saves that keep the previous file when they fail,
// exports, backups and the rewriting of zone tags.
#include <filesystem>

#include "TutorialTestSupport.h"
#include "jucekorvanelib/TutoEditor/TutoEditorController.h"
#include "jucekorvanelib/Tutorials/TutoZoneSelection.h"
#include "jucekorvanelib/Tutorials/TutorialAction.h"

namespace TutorialTest {
namespace {

namespace fs = std::filesystem;
using Korvane::JuceKorvaneLib::TutorialAction;
using Korvane::JuceKorvaneLib::TutoZoneSelection;
using Korvane::JuceKorvaneLib::TutoEditor::TutoEditorController;

// Runs a TutoEditorController on a temporary tutorial folder and judges it by what is left on
// disk, by its last message and by the list of the player's TutorialAction. The fixture writes one
// tutorial with two screens, lets the action read the folder and then builds the controller on
// that action. Saving, exporting and step presets work on the open tutorial, so the tests load a
// file before they expect a result from them. Bytes and Listing take the snapshots that show
// whether a refused or failed operation changed anything.
std::string Bytes(const std::string& path)
{
    return Korvane::ReadFileToString(path);
}

// Sorted because a directory iterator promises no order. Subfolders are listed too, and a folder
// that does not exist gives the same empty list as an empty one.
std::vector<std::string> Listing(const fs::path& folder)
{
    std::vector<std::string> names;
    if (fs::is_directory(folder))
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class EditorFiles : public TutorialFixture
{
protected:
    void SetUp() override
    {
        TutorialFixture::SetUp();
        fs::create_directories(TutoFolder());
        // Written before the action reloads its list, so "intro" is already known there when a
        // test starts. The second screen carries the zone that the save test moves.
        WriteTutorial("intro.xml", File(Screen("First", "<body style=\"body\" text=\"one\"/>") +
                                        Screen("Second", "<zone x=\"10\" y=\"20\" w=\"30\" h=\"40\"/>")));
        actionDoc = std::make_unique<Korvane::XmlDocument>("<tuto_action title=\"Tutorial\"/>", false, "t");
        action.reset(TutorialAction::Create(actionDoc->mRoot, "Tutorial", &host, builder->GetShared(), TutoFolder()));
        action->ReloadTutorials();
        controller = std::make_unique<TutoEditorController>(action.get(), &zones);
    }
    std::string Intro() const { return TutoFolder() + "/intro.xml"; }

    // The members are destroyed in reverse order: the controller goes before the zones and the
    // action it points to, and the action before the document it was created from.
    std::unique_ptr<Korvane::XmlDocument> actionDoc;
    std::unique_ptr<TutorialAction> action;
    TutoZoneSelection zones{"Zones"};
    std::unique_ptr<TutoEditorController> controller;
};

// A name is refused if its file exists or if it would lead out of the folder or into another one.
// The empty name is accepted and yields a file called ".xml".
TEST_F(EditorFiles, NewTutorialsRefuseTakenNamesAndPaths)
{
    struct Case
    {
        const char* name;
        bool made;
        const char* file;  // the file expected afterwards, null for none
    };
    const Case cases[] = {
        {"lesson", true, "lesson.xml"},
        {"intro", false, nullptr},
        {"a/b", false, nullptr},
        {"..", false, nullptr},
        {"", true, ".xml"},
    };
    const std::string introBefore = Bytes(Intro());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew in each pass, because the accepted names before it have added files to the
        // folder.
        const std::vector<std::string> before = Listing(TutoFolder());
        EXPECT_EQ(controller->NewTutorial(c.name, false), c.made);
        if (c.file == nullptr) {
            // A refusal must not leave a file or a folder behind.
            EXPECT_EQ(Listing(TutoFolder()), before);
            continue;
        }
        const std::string path = TutoFolder() + "/" + c.file;
        EXPECT_EQ(Bytes(path), TutoEditorController::kTemplate);
        // The new file is opened at once, so the current path and the steps already belong to it.
        EXPECT_EQ(controller->GetCurrentTutoPath(), path);
        ASSERT_EQ(controller->Steps().size(), 1u);
        EXPECT_EQ(controller->Steps()[0].mTitle, "Empty Title");
    }
    EXPECT_EQ(Bytes(Intro()), introBefore);
    // The id is -1 for a name that is not in the list, and "lesson" can be there only if the
    // folder was read after the file was made.
    EXPECT_NE(action->GetTutoIdFromName("lesson"), -1) << "the player's list was read again";
}

// The second argument asks for a copy of the open tutorial. While none is open the template is
// written instead, and the call still succeeds.
TEST_F(EditorFiles, DuplicatingCopiesTheSavedOpenTutorialOrWritesTheTemplate)
{
    EXPECT_TRUE(controller->NewTutorial("copy_of_nothing", true));
    EXPECT_EQ(Bytes(TutoFolder() + "/copy_of_nothing.xml"), TutoEditorController::kTemplate);

    ASSERT_TRUE(controller->LoadTutoFromPath(Intro()));
    // These edits exist in memory alone until something saves them.
    controller->Steps()[0].mTitle = "Renamed";
    controller->Steps()[0].mSubsteps.push_back({"two", Korvane::JuceKorvaneLib::SubstepStyle::tips});
    EXPECT_TRUE(controller->NewTutorial("intro_copy", true));
    EXPECT_EQ(Bytes(TutoFolder() + "/intro_copy.xml"), Bytes(Intro()));
    // Equal bytes would also result from copying the stale file, so the tips style has to be found
    // in the original itself.
    EXPECT_NE(Bytes(Intro()).find("tips"), std::string::npos) << "the open tutorial was saved first";
}

// Checks the whole path from the edited step through the file to the player's reader, then the
// ways a save can fail.
TEST_F(EditorFiles, ASaveIsReadBackByThePlayerAndAFailedOneKeepsThePreviousFile)
{
    ASSERT_TRUE(controller->LoadTutoFromPath(Intro()));
    ASSERT_EQ(controller->Steps().size(), 2u);
    // The fixture's selection works at a scale of 1 here, so the player reads back the same four
    // numbers as unscaled values.
    controller->Steps()[1].mZones[0].scaledRect = {12, 22, 32, 42};
    controller->Steps()[1].mComponents = {"Cutoff Knob"};
    ASSERT_TRUE(controller->Save());
    action->ReloadTutorials();
    const int id = action->GetTutoIdFromName("intro");
    // Stops on the not-found value -1, which the cast below would turn into a huge index.
    ASSERT_GE(id, 0);
    const auto& screens = action->GetTutorials()[static_cast<std::size_t>(id)].screens;
    ASSERT_EQ(screens.size(), 2u);
    ASSERT_EQ(screens[1].zones.size(), 1u);
    EXPECT_EQ(screens[1].zones[0].unscaledRect, juce::Rectangle<int>(12, 22, 32, 42));
    EXPECT_EQ(screens[1].components, "Cutoff Knob");

    struct Case
    {
        const char* what;
        std::function<void()> spoil;
    };
    // The first case puts bytes that are not valid UTF-8 into a substep text, so producing the XML
    // fails. The second puts a folder at the name intro.xml.saving, which the save needs for
    // itself.
    const Case cases[] = {
        {"a title that cannot be printed",
         [&] { controller->Steps()[0].mSubsteps.push_back({"bad \xff\xfe", Korvane::JuceKorvaneLib::SubstepStyle::body}); }},
        {"no room beside the file", [&] { fs::create_directory(Intro() + ".saving"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Loading again throws away the step that the previous case spoiled, so each failure has a
        // single cause.
        ASSERT_TRUE(controller->LoadTutoFromPath(Intro()));
        const std::string before = Bytes(Intro());
        c.spoil();
        EXPECT_FALSE(controller->Save());
        EXPECT_EQ(Bytes(Intro()), before);
        EXPECT_NE(controller->GetLastMessage().find("Save failed"), std::string::npos);
        // Does nothing after the first case, where no such entry is left, and clears the folder
        // made by the second.
        fs::remove_all(Intro() + ".saving");
    }
    // Nothing at the path: nothing is written.
    fs::remove(Intro());
    EXPECT_FALSE(controller->Save());
    EXPECT_FALSE(fs::exists(Intro()));
}

// The exported file takes its name from the player's list, so a tutorial that can be opened but is
// not listed cannot be exported.
TEST_F(EditorFiles, ExportsNameTheFileAfterTheListAndRefuseAnUnlistedTutorial)
{
    const fs::path out = folder->Path("out");
    fs::create_directories(out);
    // A tutorial outside the player's folder has no name in its list.
    const std::string stray = folder->Write("elsewhere/stray.xml", File(Screen("S", "")));
    ASSERT_TRUE(controller->LoadTutoFromPath(stray));
    EXPECT_EQ(controller->GetCurrentTutoIndex(), TutoEditorController::kUnlistedTuto);
    controller->Export(out.string(), false);
    EXPECT_TRUE(Listing(out).empty());
    EXPECT_NE(controller->GetLastMessage().find("not in the tutorial list"), std::string::npos);

    ASSERT_TRUE(controller->LoadTutoFromPath(Intro()));
    controller->Export(out.string(), false);
    EXPECT_EQ(Listing(out), std::vector<std::string>{"intro.xml"});
    EXPECT_EQ(Bytes((out / "intro.xml").string()), Bytes(Intro()));

    folder->Write("presets/Tutorials/intro_Step1", "preset one");
    controller->SetStepPresetFolder(folder->Path("presets/Tutorials"));
    // With true the export makes a folder and a zip of it, with the step presets beside the
    // tutorial. The plain intro.xml from the call above is still there, which makes three entries.
    controller->Export(out.string(), true);
    const std::vector<std::string> listed = Listing(out);
    ASSERT_EQ(listed.size(), 3u);
    // The sorted order fixes the indexes: the folder name is a prefix of the zip name and so comes
    // first, and "intro.xml" follows both.
    EXPECT_EQ(listed[0].rfind("export_tutorials_", 0), 0u);
    EXPECT_EQ(listed[1], listed[0] + ".zip");
    // The preset folder is called Tutorials at its source but presets in the export.
    EXPECT_EQ(Listing(out / listed[0]), (std::vector<std::string>{"intro.xml", "presets"}));
    EXPECT_EQ(Listing(out / listed[0] / "presets"), std::vector<std::string>{"intro_Step1"});
    // The zip holds the export folder's content under names relative to it,
    // deflated.
    juce::ZipFile zip(juce::File((out / listed[1]).string()));
    std::vector<std::string> entries;
    // Entries ending in a slash are folders and are left out, so the check does not depend on
    // whether the zip records them.
    for (int i = 0; i < zip.getNumEntries(); ++i)
        if (!zip.getEntry(i)->filename.endsWithChar('/'))
            entries.push_back(zip.getEntry(i)->filename.toStdString());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"intro.xml", "presets/intro_Step1"}));
    const auto* intro = zip.getEntry("intro.xml");
    ASSERT_NE(intro, nullptr);
    // Every local header names deflate (8) with the maximum-compression flag.
    const std::string raw = Bytes((out / listed[1]).string());
    int headers = 0;
    // Walks the raw bytes from one local header signature to the next, since the compression flag
    // is looked at in the file itself and not through ZipFile.
    for (std::size_t at = raw.find("PK\x03\x04"); at != std::string::npos && at + 10 <= raw.size();
         at = raw.find("PK\x03\x04", at + 4)) {
        // Zip headers store numbers with the low byte first: the bytes 08 00 read as 8.
        const auto u16 = [&](std::size_t o) {
            return static_cast<unsigned char>(raw[at + o]) | (static_cast<unsigned char>(raw[at + o + 1]) << 8);
        };
        // The name length stands at offset 26 and the name starts at 30. For "intro.xml" with 9
        // characters the last one is therefore at 38, and a slash there would mark a folder.
        const bool folderEntry = raw.compare(at + 30 + static_cast<std::size_t>(u16(26)) - 1, 1, "/") == 0;
        if (folderEntry)
            continue;
        ++headers;
        EXPECT_EQ(u16(8), 8);
        // Bits 1 and 2 hold the deflate level, and 2 under the mask 6 means bit 1 set and bit 2
        // clear. The other flag bits are ignored.
        EXPECT_EQ(u16(6) & 6, 2);
    }
    // One header for the tutorial and one for the preset. The count also proves that the loop
    // found something to check.
    EXPECT_EQ(headers, 2);
    // createStreamForEntry hands over ownership of the stream, so the pointer is held here.
    std::unique_ptr<juce::InputStream> stream(zip.createStreamForEntry(*intro));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->readEntireStreamAsString().toStdString(), Bytes(Intro()));
}

// The open file is found in the player's list by its path: a file named
// like a listed tutorial but lying elsewhere is not that tutorial, so an
// export never copies it under the listed name.
TEST_F(EditorFiles, TheOpenTutorialIsFoundInTheListByItsPath)
{
    const std::string twin = folder->Write("elsewhere/intro.xml", File(Screen("Twin", "")));
    struct Case
    {
        std::string path;
        int index;
    };
    // Going from unlisted to listed and back shows that the index is worked out on every load and
    // not kept from the file before.
    const Case cases[] = {
        {twin, TutoEditorController::kUnlistedTuto},
        {Intro(), action->GetTutoIdFromName("intro")},
        {twin, TutoEditorController::kUnlistedTuto},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(controller->LoadTutoFromPath(c.path)) << c.path;
        EXPECT_EQ(controller->GetCurrentTutoIndex(), c.index) << c.path;
    }
    const fs::path out = folder->Path("out");
    fs::create_directories(out);
    // The last load left the twin open, so the export has to refuse although the list knows an
    // "intro".
    controller->Export(out.string(), false);
    EXPECT_TRUE(Listing(out).empty());
}

// A screen whose step cannot be read is logged with the file and left out;
// the screens around it load with their own positions as ids.
TEST_F(EditorFiles, AnUnreadableScreenIsLoggedAndLeftOut)
{
    // Sends the global log into a list for the length of the test. The destructor detaches it
    // before the lines are freed and restores the release switch, so other tests do not write into
    // a dead object.
    struct Capture : ::CLog::Output
    {
        Capture()
        {
            auto& log = ::CLog::GetInstance();
            wasOn = log.GetLogInRelease();
            log.SetLogInRelease(true);
            log.SetCategoryLevel("gui", kLogWarning);
            log.SetOutput(this);
        }
        ~Capture() override
        {
            ::CLog::GetInstance().SetOutput(nullptr);
            ::CLog::GetInstance().SetLogInRelease(wasOn);
        }
        void OnNewLine(const std::string& line) override { lines.push_back(line); }
        std::vector<std::string> lines;
        bool wasOn = false;
    } capture;
    // The zone of the middle screen has an x that is not a number, which makes the reading of that
    // step throw.
    const std::string path = WriteTutorial("broken.xml", File(Screen("A", "") +
                                                              Screen("B", "<zone x=\"abc\" y=\"0\" w=\"1\" h=\"1\"/>") +
                                                              Screen("C", "")));
    ASSERT_TRUE(controller->LoadTutoFromPath(path));
    ASSERT_EQ(controller->Steps().size(), 2u);
    EXPECT_EQ(controller->Steps()[0].mId, 0);
    // The gap stays: the third screen is at index 1 of the steps but keeps the id 2. An id is
    // therefore not an index into the steps.
    EXPECT_EQ(controller->Steps()[1].mId, 2);
    int logged = 0;
    // Adds 1 for a line with the full message and 0 for others, so unrelated log lines do no harm.
    // The text is compared to the letter, with the path directly after "tutorial".
    for (const std::string& line : capture.lines)
        logged += line.find("[LoadTutoFromPath] Failed to load tutorial" + path + " : ") != std::string::npos;
    EXPECT_EQ(logged, 1);
}

// One tutorial in the folder is enough to move its other files along with it, while subfolders
// stay. Without a tutorial nothing is moved and no backup folder is made.
TEST_F(EditorFiles, BackupsMoveTheFilesOnlyWhenThereIsATutorial)
{
    const fs::path tutorials = TutoFolder();
    fs::create_directories(tutorials / "sub");
    struct Case
    {
        const char* what;
        std::vector<std::string> files;
        bool backedUp;
    };
    const Case cases[] = {
        {"no tutorial", {"notes.txt"}, false},
        {"a tutorial and another file", {"a.xml", "notes.txt"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(tutorials))
            if (!e.is_directory())
                fs::remove(e.path());
        // Backups are made beside the tutorial folder. Those of the previous case are removed, so
        // that the count below belongs to this case.
        for (const auto& backup : Listing(tutorials.parent_path()))
            if (backup.rfind("tutorials_backup_", 0) == 0)
                fs::remove_all(tutorials.parent_path() / backup);
        // The content is no valid XML, so a file counts as a tutorial here without being readable
        // as one.
        for (const std::string& f : c.files)
            WriteTutorial(f, "x");
        controller->BackupTutorials();
        std::vector<std::string> backups;
        for (const auto& name : Listing(tutorials.parent_path()))
            if (name.rfind("tutorials_backup_", 0) == 0)
                backups.push_back(name);
        ASSERT_EQ(backups.size(), c.backedUp ? 1u : 0u);
        if (c.backedUp) {
            // Compared with a sorted listing, so the files of a case have to be given in
            // alphabetical order.
            EXPECT_EQ(Listing(tutorials.parent_path() / backups[0]), c.files);
            EXPECT_EQ(Listing(tutorials), std::vector<std::string>{"sub"});
        } else {
            EXPECT_EQ(Listing(tutorials), (std::vector<std::string>{"notes.txt", "sub"}));
        }
    }
}

// Two zones meet a single tag, so the second zone is left over and the text gets no extra tag. The
// parent attribute comes from the name of the zone's reference component.
TEST_F(EditorFiles, ZoneTagsAreRewrittenInOrderUntilTheTextHasNoMore)
{
    juce::Component panel;
    panel.setName("Panel");
    std::vector<Korvane::JuceKorvaneLib::TutoZone> list(2);
    list[0].unscaledRect = {1, 2, 3, 4};
    list[0].id = "5";
    list[0].reference = &panel;
    list[0].offsetY = 7;
    list[1] = list[0];
    zones.SetZones(list);
    std::string text = R"(<screen><zone x="0" y="0" w="0" h="0"/></screen>)";
    controller->RewriteZoneTags(text, 0);
    EXPECT_EQ(text, R"(<screen><zone x="1" y="2" w="3" h="4" id="5" parent="Panel" offset-y="7" /></screen>)");
}

}  // namespace
}  // namespace TutorialTest

namespace TutorialTest {
namespace {

// The step number in the name counts from one by position, so the step at index 1 becomes
// intro_Step2.
TEST_F(EditorFiles, AStepPresetIsNamedAfterTheTutorialAndTheStepPosition)
{
    const std::string presets = folder->Path("presets/Tutorials");
    controller->SetStepPresetFolder(presets, "Tutorials");
    int writes = 0;
    // The writer makes a fresh file and returns its path, and the controller takes that file over.
    // Numbering the content shows which call a stored preset came from.
    controller->SetPresetWriter([&] {
        ++writes;
        return folder->Write("scratch/state" + std::to_string(writes), "state " + std::to_string(writes));
    });
    controller->SavePresetForStep();
    EXPECT_EQ(writes, 0) << "no current step, no preset";
    ASSERT_TRUE(controller->LoadTutoFromPath(TutoFolder() + "/intro.xml"));
    // The preset goes to the current step.
    controller->SelectStep(controller->Steps()[1].mId);
    controller->SavePresetForStep();
    controller->SavePresetForStep();
    EXPECT_EQ(Listing(presets), std::vector<std::string>{"intro_Step2"});
    EXPECT_EQ(Bytes(presets + "/intro_Step2"), "state 2") << "saving again replaces the file";
    // The writer's files are moved and not copied, so none stays behind.
    EXPECT_TRUE(Listing(folder->Path("scratch")).empty());
    // The step refers to its preset by the second argument of SetStepPresetFolder, a backslash and
    // the file name. The reference reaches the tutorial file with the save below.
    EXPECT_EQ(controller->Steps()[1].mPreset, "Tutorials\\intro_Step2");
    ASSERT_TRUE(controller->Save());
    EXPECT_NE(Bytes(TutoFolder() + "/intro.xml").find("preset=\"Tutorials\\intro_Step2\""), std::string::npos);
}

// The English dictionary found below the resources folder, with the
// product's word list; without it the editor checks nothing.
TEST_F(EditorFiles, SpellCheckLinesNameTheRejectedWordsWithTheProductWordsKnown)
{
    const fs::path aff = "/usr/share/hunspell/en_US.aff";
    const fs::path dic = "/usr/share/hunspell/en_US.dic";
    if (!fs::exists(aff) || !fs::exists(dic))
        GTEST_SKIP() << "no English dictionary installed";
    // Nothing in the resources folder, then the product's word list alone:
    // no spell checker, and a check adds nothing.
    const fs::path dictionaries = folder->Path("dictionary");
    // The first pass runs without a dictionary folder and the second with the word list alone.
    // Both must leave the controller without a checker, and a check must then be harmless.
    for (const bool wordList : {false, true})
    {
        if (wordList)
        {
            fs::create_directories(dictionaries);
            fs::copy_file(QV_PRODUCT_DICTIONARY, dictionaries / "en_US_korvane.dic");
        }
        controller->InitSpellChecker();
        EXPECT_FALSE(controller->HasSpellChecker()) << wordList;
        controller->SpellCheck("Teh Quirvel knob");
        EXPECT_TRUE(controller->SpellWarnings().empty()) << wordList;
    }

    // The word list is copied again below, and copy_file fails by default if its target exists.
    fs::remove(dictionaries / "en_US_korvane.dic");
    fs::copy_file(aff, dictionaries / "en_US.aff");
    fs::copy_file(dic, dictionaries / "en_US.dic");
    fs::copy_file(QV_PRODUCT_DICTIONARY, dictionaries / "en_US_korvane.dic");
    // Initialising again looks at the folder anew, so a dictionary that appears later is picked up
    // by the same controller.
    controller->InitSpellChecker();
    ASSERT_TRUE(controller->HasSpellChecker());

    struct Case
    {
        const char* text;
        std::vector<std::string> words;  // the words of the lines, in order
    };
    // Punctuation is not part of a word, and a run of spaces yields no empty word, so the last
    // text gives a single line.
    const Case cases[] = {
        {"Turn the Quirvel wavetable knob.", {}},
        {"Teh knob is rihgt.", {"Teh", "rihgt"}},
        {"Open the LFO, then the ADSR!", {}},
        {"Korvane  sounds   gerat", {"gerat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Without this the lines of the previous text would be counted again.
        controller->SpellWarnings().clear();
        controller->SpellCheck(c.text);
        const std::vector<std::string>& lines = controller->SpellWarnings();
        ASSERT_EQ(lines.size(), c.words.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].rfind(c.words[i] + " -> ", 0), 0u) << lines[i];
            // The 4 is the length of " -> ". A line for "Teh" without suggestions would have 7
            // characters, so it has to be longer than that.
            EXPECT_GT(lines[i].size(), c.words[i].size() + 4) << "with suggestions";
            EXPECT_EQ(lines[i].back(), ' ');
        }
    }
    // Checks add to the lines until the editor clears them.
    controller->SpellWarnings().clear();
    controller->SpellCheck("Teh");
    controller->SpellCheck("Teh");
    // The same word checked twice gives two lines, so repeats are not merged.
    EXPECT_EQ(controller->SpellWarnings().size(), 2u);
}

}  // namespace
}  // namespace TutorialTest
