// Changes to presets and banks through the browser controller over small
// real databases and real preset files: favourites, information edits,
// user packs, deletes, bank renames and pictures, and the save checks.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "jucekorvanelib/Preset/PresetNameValidity.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"

namespace {

using namespace BrowserTest;

// Binary mode keeps line-end translation out of the result, so two reads can be compared byte for
// byte. A file that cannot be opened gives an empty string rather than an error, so a caller
// comparing before and after needs a file that held something at first.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream is(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>()};
}

// The browser with a chosen number of selected rows.
struct SelectingBrowser : RecordingBrowser
{
    // The row count and the row list both come from `selection`, so they cannot disagree. A test
    // sets that vector before it calls the controller; two rows in it are what turns an
    // information edit into multiple editing.
    int32_t GetSelectedRowCount() const override { return static_cast<int32_t>(selection.size()); }
    std::vector<int32_t> GetSelectedRows() const override { return selection; }
    // Keeps the name and flag of each call in call order, so a test can check both that the view
    // was told and how many times.
    void SetRowFavorite(const PresetDataId& identity, bool liked) override
    {
        rowFavorites.emplace_back(identity.mName, liked);
    }
    std::vector<int32_t> selection;
    std::vector<std::pair<std::string, bool>> rowFavorites;
};

// Records what the browser controller hands its observer.
struct RecordingObserver : IBrowserObserver
{
    void OnBrowserNotified(bool value) override { values.push_back(value); }
    std::vector<bool> values;
};

// The browser controller asks its manager for the sound design mode and for an observer. The
// observer is a member handed out by address, so the pointer stays valid as long as the manager
// does and the recorded values can be read after the call.
struct DesignerManager : RecordingManager
{
    bool IsSoundDesignMode() override { return soundDesign; }
    IBrowserObserver* GetBrowserObserver() override { return &observer; }
    bool soundDesign = false;
    RecordingObserver observer;
};

class PresetEditTest : public ::testing::Test, protected Fixture
{
protected:
    // The pictures folder is only named here. Tests that need a picture in it create the directory
    // themselves before writing the file.
    void SetUp() override
    {
        controller = MakeController(&manager);
        controller->SetBrowserView(&browser);
        controller->SetPacksImagesFolder(dir.Path() / "images");
    }

    // Looks the key up by the path the row holds at that moment. A test that renames or moves a
    // preset has to take the key first, while the old path is still the row's, and then use the
    // key to follow the row.
    std::string Key(const std::string& path) { return model->GetKeyIdFromFilePath(path); }
    // Reads the stored flag straight from the table, past the entries the model holds in memory,
    // so a test can tell the two apart. `std::stoll` throws on a key that is no number, so a
    // failed lookup ends the test instead of reading as "not liked".
    int64_t RowFavorite(const std::string& key)
    {
        return model->QueryInt("SELECT favorite FROM Preset_Id WHERE key_id = ?", {Database::Value{std::stoll(key)}});
    }
    std::string RowPath(const std::string& key) { return controller->GetFilePathByKey(key); }
    int64_t PackRows(const std::string& name)
    {
        return model->QueryInt("SELECT COUNT(*) FROM Packs WHERE name = ?", {Database::Value{name}});
    }
    // Ties a tag to a preset directly in the tables. The tag has to be inserted first, because the
    // second statement needs the key that `GetTagKey` finds for it.
    void Tag(const std::string& key, const std::string& tag)
    {
        model->InsertTag(tag, tag, 0, true, "FF0000");
        model->Run("INSERT INTO Preset_Tags_V2 (preset_key, tag_key, date_added) VALUES (?, ?, '0')",
                   {Database::Value{std::stoll(key)}, Database::Value{std::stoll(model->GetTagKey(tag))}});
    }
    // The bank "Mine" is therefore expected in "Quirvel V/User/Mine" below the test's folder. The
    // function builds the path and creates nothing.
    fs::path UserFolder() const { return dir.Path() / "Quirvel V" / "User"; }

    // The controller is given pointers to the manager and the browser. Members are destroyed in
    // reverse order of declaration, so with the controller last it goes first and does not outlive
    // either of them.
    DesignerManager manager;
    SelectingBrowser browser;
    std::unique_ptr<DatabaseBrowserController> controller;
};

// ---- favourites ----

TEST_F(PresetEditTest, LikingStoresTheFlagInFileOrEditFileRowAndEntry)
{
    struct Case
    {
        const char* name;
        bool factory;
        bool updateDatabase;
    };
    // The like is kept in different places: a user preset carries it in its own file, a factory
    // preset in separate edit information. The third case leaves the database out, so the file,
    // the entry and the view change while the row stays at 0.
    const Case cases[] = {
        {"user preset", false, true},
        {"factory preset", true, true},
        {"user preset, database left alone", false, false},
    };
    for (const Case& c : cases) {
        // The cases share one database and one bank, and earlier presets stay in it. The label in
        // the name, as in "Fav user preset", gives each case a file and row of its own.
        const std::string path = Add({.name = std::string("Fav ") + c.name, .pack = "Bank", .factory = c.factory});
        // Fills the model's entries from the database. Without this there would be no entry for
        // the like to reach, and the check of `entryLiked` below would fail.
        controller->UpdatePresetList(true, false);
        const std::string key = Key(path);
        const std::string before = ReadBytes(path);
        browser.rowFavorites.clear();

        ASSERT_TRUE(controller->SetFavorite(key, true, false, -1, c.updateDatabase)) << c.name;

        PresetDataId onDisk;
        ASSERT_TRUE(PresetData::ReadPresetId(path, onDisk, 0)) << c.name;
        if (c.factory) {
            EXPECT_EQ(ReadBytes(path), before) << c.name << ": a factory file is never rewritten";
            PresetDataId edit;
            ASSERT_TRUE(ReadFactoryEditInfo(path, edit)) << c.name;
            EXPECT_TRUE(edit.mIsFavorite) << c.name;
        } else {
            EXPECT_TRUE(onDisk.mIsFavorite) << c.name;
        }
        EXPECT_EQ(RowFavorite(key), c.updateDatabase ? 1 : 0) << c.name;
        // Starts as false and changes only when the key matches, so an entry missing from the list
        // fails the check in the same way as one that was not liked.
        bool entryLiked = false;
        for (const auto& entry : model->GetEntries())
            if (std::to_string(entry.key) == key)
                entryLiked = entry.identity.mIsFavorite;
        EXPECT_TRUE(entryLiked) << c.name << ": the key finds the entry when no index is given";
        ASSERT_EQ(browser.rowFavorites.size(), 1u) << c.name;
        EXPECT_TRUE(browser.rowFavorites[0].second) << c.name;
    }
}

TEST_F(PresetEditTest, LikingAnUnreadablePresetChangesNothing)
{
    const std::string path = Add({.name = "Gone"});
    controller->UpdatePresetList(true, false);
    const std::string key = Key(path);
    // The file goes after the list was filled, so the row and entry 0 still exist and just the
    // reading of the preset fails. The refusal has to leave row, entry and view as they were;
    // setting any of them before the file was read would show in the checks below.
    fs::remove(path);
    EXPECT_FALSE(controller->SetFavorite(key, true, true, 0, true));
    EXPECT_EQ(RowFavorite(key), 0);
    EXPECT_FALSE(model->GetEntries()[0].identity.mIsFavorite);
    EXPECT_TRUE(browser.rowFavorites.empty());
    // An empty key is refused even though index 0 points at an existing entry.
    EXPECT_FALSE(controller->SetFavorite("", true, true, 0, true));
}

TEST_F(PresetEditTest, UnlikingInTheLikedListTakesThePresetOutAndTellsTheToolbar)
{
    const std::string a = Add({.name = "A", .favorite = true});
    Add({.name = "B", .favorite = true});
    // Starts as true so that the later false can only come from a call of the updater.
    bool heart = true;
    controller->SetFavoriteButtonUpdater([&heart](bool liked) { heart = liked; });
    controller->FilterPresetList("", 1, false, false, 1, false, 3, false);
    ASSERT_EQ(Names(*controller), (std::vector<std::string>{"A", "B"}));
    ASSERT_TRUE(controller->SetFavorite(Key(a), false, true, 0, true));
    EXPECT_EQ(Names(*controller), (std::vector<std::string>{"B"}));
    EXPECT_FALSE(heart);
    EXPECT_FALSE(manager.GetCurrentPreset().mId.mIsFavorite);
    // The comparison is with the whole list of values, so the observer has to be called exactly
    // once in this test. A second notification, even with the same value, would fail it.
    EXPECT_EQ(manager.observer.values, std::vector<bool>{false}) << "the browser's observer hears of the like";
}

TEST_F(PresetEditTest, ToggleWithoutSelectionReturnsFalseAndChangesNothing)
{
    const std::string a = Add({.name = "A"});
    controller->UpdatePresetList(true, false);
    // Clears both the current preset and the pending index, because the other toggle tests set up
    // a selection through these two. With neither in place the toggle has no preset to work on.
    model->ResetCurrentPreset();
    model->SetPendingIndex(-1);
    EXPECT_FALSE(controller->ToggleFavoriteOfSelectedPreset());
    EXPECT_EQ(RowFavorite(Key(a)), 0);
}

TEST_F(PresetEditTest, TheLoadedPresetsHeartAndTheSelectedRowsToggleReachTheSameFlag)
{
    const std::string a = Add({.name = "A"});
    const std::string b = Add({.name = "B"});
    controller->UpdatePresetList(true, false);
    // The count is needed beside the value. Liking A leaves `heart` at true, and liking B would
    // also pass true, so a wrong call for B could not be seen in `heart`; it shows as one call too
    // many in `hearts`.
    int hearts = 0;
    bool heart = false;
    controller->SetFavoriteButtonUpdater([&](bool liked) {
        ++hearts;
        heart = liked;
    });
    PresetBrowserModel& m = controller->GetModel();
    // The manager has loaded A.
    manager.GetCurrentPreset().mId = m.GetEntries()[0].identity;
    // No key is passed here: the preset is found through the record the manager holds as loaded,
    // which is why A's identity was copied into the manager first.
    controller->SetFavoriteOfPreset(true);
    EXPECT_EQ(RowFavorite(Key(a)), 1);
    EXPECT_TRUE(manager.GetCurrentPreset().mId.mIsFavorite);
    EXPECT_TRUE(heart);

    // Toggling the selected row B leaves the manager and the heart alone;
    // toggling A (the loaded one) tells them.
    m.SetCurrentPreset(m.GetEntries()[1].identity, b, 1);
    m.SetPendingIndex(1);
    const int before = hearts;
    EXPECT_TRUE(controller->ToggleFavoriteOfSelectedPreset());
    EXPECT_EQ(RowFavorite(Key(b)), 1);
    EXPECT_EQ(hearts, before);
    m.SetCurrentPreset(m.GetEntries()[0].identity, a, 0);
    m.SetPendingIndex(0);
    // The toggle returns the new state of the flag. False means here that A, liked above, is now
    // unliked; the same value is returned when nothing is selected, so the row is checked as well.
    EXPECT_FALSE(controller->ToggleFavoriteOfSelectedPreset());
    EXPECT_EQ(RowFavorite(Key(a)), 0);
    EXPECT_EQ(hearts, before + 1);
    EXPECT_FALSE(heart);
    EXPECT_FALSE(manager.GetCurrentPreset().mId.mIsFavorite);
}

// The selected preset keeps the like when the list is refilled under it:
// its old index then holds another preset.
TEST_F(PresetEditTest, TheSelectedPresetIsLikedAfterTheListWasRefilledUnderIt)
{
    Add({.name = "A", .favorite = true});
    const std::string b = Add({.name = "B"});
    const std::string c = Add({.name = "C", .favorite = true});
    controller->UpdatePresetList(true, false);
    PresetBrowserModel& m = controller->GetModel();
    ASSERT_EQ(Names(*controller), (std::vector<std::string>{"A", "B", "C"}));
    // Rows are A, B, C, so index 1 is B. Applying the pending index makes B the current preset,
    // and that record has to identify B once the list changes.
    m.SetPendingIndex(1);
    ASSERT_EQ(m.ApplyPendingSelection(), 1);
    // Only the liked presets are listed now: C sits where B was.
    controller->FilterPresetList("", 1, false, false, 1, false, 3, false);
    ASSERT_EQ(Names(*controller), (std::vector<std::string>{"A", "C"}));
    // After the filter, index 1 holds C. A toggle that trusted the old index would turn C from 1
    // to 0 and leave B at 0. The checks on both rows and on entry 1 catch either half of that
    // mistake.
    EXPECT_TRUE(controller->ToggleFavoriteOfSelectedPreset());
    EXPECT_EQ(RowFavorite(Key(b)), 1);
    EXPECT_EQ(RowFavorite(Key(c)), 1);
    EXPECT_TRUE(m.GetEntries()[1].identity.mIsFavorite);
}

// ---- information of a selection ----

TEST_F(PresetEditTest, MergedEntryKeepsSharedValuesAndMarksTheOthers)
{
    const std::string a = Add({.name = "A", .type = "Bass", .comment = ""});
    const std::string b = Add({.name = "B", .type = "Pad", .comment = "warm"});
    const int32_t ka = std::stoi(Key(a));
    const int32_t kb = std::stoi(Key(b));

    PresetEntry both;
    // Loading several keys merges their rows. Both presets are in "Bank", so that value stays;
    // "Bass" and "Pad" differ, so the type becomes empty and is marked. The mark is what tells
    // "differs" from "is empty in all of them".
    both.Load({ka, kb}, *controller);
    EXPECT_EQ(both.keyIds.size(), 2u);
    EXPECT_EQ(both.bankName, "Bank");
    EXPECT_FALSE(both.IsVarying(PresetEntry::kBankName));
    EXPECT_EQ(both.typeName, "");
    EXPECT_TRUE(both.IsVarying(PresetEntry::kTypeName));
    // An empty first comment takes the second without being marked.
    EXPECT_EQ(both.comment, "warm");
    EXPECT_FALSE(both.IsVarying(PresetEntry::kComment));

    // Rows come in key order: a first comment and a second empty one give an
    // empty comment marked as varying.
    const std::string c = Add({.name = "C", .comment = "bright"});
    const std::string d = Add({.name = "D", .comment = ""});
    PresetEntry reversed;
    // D is passed before C on purpose. If the order of the keys given counted, D's empty comment
    // would come first and take "bright" unmarked, as in the case above. Because the rows come in
    // key order, C is first and the result is empty and marked.
    reversed.Load({std::stoi(Key(d)), std::stoi(Key(c))}, *controller);
    EXPECT_EQ(reversed.comment, "");
    EXPECT_TRUE(reversed.IsVarying(PresetEntry::kComment));
    EXPECT_TRUE(reversed.IsVarying(PresetEntry::kName));

    PresetEntry none;
    // Loading an empty selection has to clear an entry that was used before; otherwise the name of
    // the previous selection would stay in it.
    none.name = "left over";
    none.Load({}, *controller);
    EXPECT_TRUE(none.name.empty());
    EXPECT_TRUE(none.keyIds.empty());
}

TEST_F(PresetEditTest, CharacteristicsOfASelectionAreWrittenBackPerPreset)
{
    const std::string a = Add({.name = "A", .styles = {"Dark", "Wide"}});
    const std::string b = Add({.name = "B", .styles = {"Dark", "Soft"}});
    const std::string c = Add({.name = "C", .styles = {"Dark"}});
    PresetInfoEditor editor(*controller);
    for (const std::string& path : {a, b, c}) {
        PresetEntry entry(Key(path), *controller);
        // Each successful call adds one key to the editor. The order a, b, c therefore fixes the
        // indexes 0, 1 and 2 that `LoadCharacteristics` is given further down.
        ASSERT_TRUE(editor.FindKeyId(entry));
    }
    ASSERT_EQ(editor.GetKeyIds().size(), 3u);
    PresetInfoEditor::Characteristics all;
    // Index -1 loads the characteristics of all keys together. "Dark" occurs three times in the
    // presets but once in the result, and the names come out sorted.
    editor.LoadCharacteristics(all, -1);
    EXPECT_EQ(all["Styles"], (std::vector<std::string>{"Dark", "Soft", "Wide"}));

    // "Dark", shared by all three, is unticked; "O'Brien" is ticked.
    ASSERT_TRUE(editor.ApplyCharacteristics({{"Styles", {"O'Brien"}}},
                                            {{"Styles", {{"Dark", false}, {"O'Brien", true}}}}));
    // With several presets the second argument, the changed ticks, is applied to each one. A had
    // Dark and Wide: Dark goes, O'Brien comes, Wide stays although it is not among the ticked
    // names. C had only Dark and ends with O'Brien alone. The apostrophe in the name would end a
    // string early in SQL text built by plain pasting.
    const std::vector<std::vector<std::string>> expected{{"O'Brien", "Wide"}, {"O'Brien", "Soft"}, {"O'Brien"}};
    for (int32_t i = 0; i < 3; ++i) {
        PresetInfoEditor::Characteristics own;
        editor.LoadCharacteristics(own, i);
        EXPECT_EQ(own["Styles"], expected[static_cast<size_t>(i)]) << i;
    }

    // One preset takes exactly the ticked names.
    PresetInfoEditor single(*controller);
    // This entry carries no key, so `FindKeyId` has to reach A through its name, bank and
    // instrument key.
    PresetEntry byBank;
    byBank.name = "A";
    byBank.bankName = "Bank";
    byBank.instrumentKey = "66";
    ASSERT_TRUE(single.FindKeyId(byBank));
    ASSERT_EQ(single.GetKeyIds(), (std::vector<std::string>{Key(a)}));
    // For one preset the first argument is the complete new state and no list of changes is
    // needed. A had O'Brien and Wide under "Styles" from the step before; with "Moods" alone
    // passed, the whole "Styles" group goes.
    ASSERT_TRUE(single.ApplyCharacteristics({{"Moods", {"Calm"}}}, {}));
    PresetInfoEditor::Characteristics own;
    single.LoadCharacteristics(own, 0);
    EXPECT_EQ(own, (PresetInfoEditor::Characteristics{{"Moods", {"Calm"}}}));
}

// ---- information edits ----

TEST_F(PresetEditTest, RenameAndMoveRewriteFileRowAndTagFiles)
{
    const std::string path = Add({.name = "Old", .pack = "Bank"});
    const std::string key = Key(path);
    Tag(key, "Red");
    std::vector<std::string> moves;
    // Records each move as "tag:from>to", so one string comparison covers the tag and both paths.
    controller->SetTagPathMover([&moves](const std::string& tag, const std::string& from, const std::string& to) {
        moves.push_back(tag + ":" + from + ">" + to);
    });

    // Texts left empty in the edit keep their value. Here the bank is empty, so the preset stays
    // in "Bank"; in the move further down the name is empty, so it stays "New".
    PresetEntry edit;
    edit.name = "New";
    ASSERT_TRUE(controller->ApplyPresetInfoChanges(edit, key, false));
    const fs::path renamed = UserFolder() / "Bank" / "New";
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::exists(renamed));
    // The row holds the normalized form of a path. A path built in the test has to go through the
    // same function before the two are compared.
    EXPECT_EQ(RowPath(key), GetNormalizedPath(renamed.string(), true));

    PresetEntry move;
    move.bankName = "Other";
    ASSERT_TRUE(controller->ApplyPresetInfoChanges(move, key, false));
    const fs::path moved = UserFolder() / "Other" / "New";
    EXPECT_FALSE(fs::exists(renamed));
    ASSERT_TRUE(fs::exists(moved));
    PresetDataId onDisk;
    ASSERT_TRUE(PresetData::ReadPresetId(moved, onDisk, 0));
    EXPECT_EQ(onDisk.mName, "New");
    EXPECT_EQ(onDisk.mPack, "Other");
    // Built from the key taken before the first rename, so it also shows that the row was updated
    // rather than replaced by a new one.
    const PresetEntry after(key, *controller);
    EXPECT_EQ(after.bankName, "Other");
    EXPECT_EQ(after.filePath, GetNormalizedPath(moved.string(), true));
    // The row kept its key, so its tag is still there, and the tag files
    // heard of both moves.
    EXPECT_EQ(model->GetTagsOfPreset(after.filePath), (std::vector<std::string>{"Red"}));
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[1], "Red:" + GetNormalizedPath(renamed.string(), true) + ">" +
                            GetNormalizedPath(moved.string(), true));
}

// Whether a factory preset may be edited is the information panel's
// question; the edit the panel lets through is written to its file and row.
TEST_F(PresetEditTest, AnEditedFactoryPresetIsWrittenInPlace)
{
    const std::string path = Add({.name = "Shipped", .pack = "Bank", .factory = true});
    const std::string key = Key(path);
    ASSERT_FALSE(manager.IsSoundDesignMode());
    PresetEntry edit;
    edit.comment = "edited";
    ASSERT_TRUE(controller->ApplyPresetInfoChanges(edit, key, false));
    PresetDataId onDisk;
    ASSERT_TRUE(PresetData::ReadPresetId(path, onDisk, 0));
    EXPECT_EQ(onDisk.mComment, "edited");
    // The edit does not turn the preset into a user preset, and the row keeps its path. This
    // differs from a like, which leaves a factory preset's file untouched and goes into separate
    // edit information.
    EXPECT_TRUE(onDisk.mIsFactory);
    const PresetEntry row(key, *controller);
    EXPECT_EQ(row.filePath, path);
    EXPECT_EQ(row.comment, "edited");
}

TEST_F(PresetEditTest, RenamingTheLoadedPresetMakesTheNewFileCurrent)
{
    const std::string path = Add({.name = "Loaded", .pack = "Bank"});
    controller->UpdatePresetList(true, false);
    PresetBrowserModel& m = controller->GetModel();
    m.SetCurrentPreset(m.GetEntries()[0].identity, path, 0);
    PresetEntry edit;
    edit.name = "Renamed";
    ASSERT_TRUE(controller->ApplyPresetInfoChanges(edit, Key(path), false));
    const fs::path renamed = UserFolder() / "Bank" / "Renamed";
    EXPECT_EQ(m.GetCurrentPath(), GetNormalizedPath(renamed.string(), true));
    EXPECT_EQ(m.GetCurrentPreset().mName, "Renamed");
    // The model drops the row index after the rename and knows the current preset by its path and
    // record. Code that reads the index has to expect -1 here.
    EXPECT_EQ(m.GetCurrentIndex(), -1);
    EXPECT_EQ(manager.GetCurrentPreset().mId.mName, "Renamed") << "the manager shows the edited record";
}

TEST_F(PresetEditTest, AnEditThatCannotBeWrittenOrNamedKeepsFileRowAndTags)
{
    const std::string path = Add({.name = "Keep", .pack = "Bank", .comment = "as it was"});
    const std::string key = Key(path);
    Tag(key, "Blue");
    int tagMoves = 0;
    controller->SetTagPathMover([&tagMoves](const std::string&, const std::string&, const std::string&) { ++tagMoves; });
    // A plain file where the new pack's folder would be: the folder cannot
    // be made and the preset cannot be written there.
    fs::create_directories(UserFolder());
    // The stream is a temporary, so it is closed and its content written at the end of this
    // statement, before any edit runs.
    std::ofstream(UserFolder() / "Blocked") << "x";

    struct Case
    {
        const char* label;
        std::string name;
        std::string bank;
    };
    // The first case passes the name check and fails in the file system; the others are refused
    // for the name or the bank itself. Both kinds have to leave the same result: nothing changed.
    const Case cases[] = {
        {"pack folder cannot be made", "", "Blocked"},
        {"dot dot name", "..", ""},
        {"name with a separator", "a/b", ""},
        {"reserved device name", "nul", ""},
        {"blank at the end", "name ", ""},
        {"bank with a separator", "", "x/y"},
        {"dot dot bank", "", ".."},
        {"reserved device bank", "", "NUL"},
    };
    const std::string bytes = ReadBytes(path);
    for (const Case& c : cases) {
        PresetEntry edit;
        edit.name = c.name;
        edit.bankName = c.bank;
        // Gives each case a change that could be written even though its name or bank cannot. An
        // edit that stored the comment before it failed would show in the file's bytes or in the
        // row. The cases share one preset, so each one also relies on the refusals before it
        // having left no trace.
        edit.comment = "changed";
        EXPECT_FALSE(controller->ApplyPresetInfoChanges(edit, key, false)) << c.label;
        EXPECT_EQ(ReadBytes(path), bytes) << c.label;
        const PresetEntry row(key, *controller);
        EXPECT_EQ(row.filePath, path) << c.label;
        EXPECT_EQ(row.bankName, "Bank") << c.label;
        EXPECT_EQ(row.comment, "as it was") << c.label;
        EXPECT_EQ(model->GetTagsOfPreset(path), (std::vector<std::string>{"Blue"})) << c.label;
    }
    EXPECT_EQ(tagMoves, 0);
    EXPECT_FALSE(fs::exists(dir.Path() / "a"));

    // A key that is no number and a file that cannot be read are refused on
    // the preset channel, the key with the conversion's own error.
    PresetTest::LogCapture log;
    EXPECT_FALSE(controller->ApplyPresetInfoChanges(PresetEntry(), "twelve", false));
    // Three bytes are left, so the file still exists at its path but cannot be read as a preset.
    // That is a different failure from a missing file.
    fs::resize_file(path, 3);
    EXPECT_FALSE(controller->ApplyPresetInfoChanges(PresetEntry(), key, false));
    // Returns the first captured line holding the text, or an empty string. Searching an empty
    // string for the channel name finds nothing, so a line that was not logged fails the checks
    // below too.
    const auto lineWith = [&log](const std::string& text) {
        for (const std::string& line : log.Lines())
            if (line.find(text) != std::string::npos)
                return line;
        return std::string();
    };
    const std::string badKey = lineWith("Failed to convert 'twelve' to an int. invalid stoi argument");
    const std::string unreadable = lineWith("Error Can't read preset File ");
    EXPECT_NE(badKey.find("| Preset "), std::string::npos) << badKey;
    EXPECT_NE(unreadable.find("| Preset "), std::string::npos) << unreadable;
}

TEST_F(PresetEditTest, EmptyArtistAndCommentKeepTheirValuesOnlyInMultipleEditing)
{
    struct Case
    {
        const char* label;
        std::vector<int32_t> selection;
        std::string artist;
        std::string comment;
    };
    // Both cases edit one preset by its key and pass the same empty texts. What differs is the
    // selection the browser reports: with no rows an empty text means "clear it", with two rows it
    // means "leave each preset its own value".
    const Case cases[] = {
        {"single editing clears", {}, "", ""},
        {"multiple editing keeps", {0, 1}, "Someone", "own words"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path =
            Add({.name = "P" + std::to_string(n++), .comment = "own words", .artist = "Someone"});
        const std::string key = Key(path);
        browser.selection = c.selection;
        PresetEntry edit;  // every text empty
        ASSERT_TRUE(controller->ApplyPresetInfoChanges(edit, key, false)) << c.label;
        PresetDataId onDisk;
        ASSERT_TRUE(PresetData::ReadPresetId(path, onDisk, 0)) << c.label;
        EXPECT_EQ(onDisk.mArtist, c.artist) << c.label;
        EXPECT_EQ(onDisk.mComment, c.comment) << c.label;
        const PresetEntry row(key, *controller);
        EXPECT_EQ(row.artist, c.artist) << c.label;
        EXPECT_EQ(row.comment, c.comment) << c.label;
    }
}

// ---- user packs ----

TEST_F(PresetEditTest, CreatingPacksRefusesTakenPlacesAndNamesThatCannotBeFolders)
{
    fs::path folder;
    ASSERT_TRUE(controller->CreatePack("Mine", folder));
    EXPECT_EQ(folder, UserFolder() / "Mine");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(PackRows("Mine"), 1);

    // Removes the row but leaves the folder on disk, so the refusal that follows can only come
    // from the folder.
    model->Run("DELETE FROM Packs WHERE name = 'Mine'");
    EXPECT_FALSE(controller->CreatePack("Mine", folder)) << "an existing folder";
    EXPECT_EQ(PackRows("Mine"), 0);

    std::ofstream(UserFolder() / "File") << "x";
    // A place taken by a folder returns false, while a folder that cannot be made throws, as a
    // name that cannot be a folder does below. No row may be left in either case, or the browser
    // would list a bank without a place on disk.
    EXPECT_THROW(controller->CreatePack("File", folder), std::runtime_error);
    EXPECT_EQ(PackRows("File"), 0);

    for (const char* hostile : {"..", "a/b", "nul", ".hidden", ""}) {
        EXPECT_THROW(controller->CreatePack(hostile, folder), std::runtime_error) << hostile;
        EXPECT_EQ(PackRows(hostile), 0) << hostile;
    }
    EXPECT_FALSE(fs::exists(UserFolder() / "a"));
}

TEST_F(PresetEditTest, CopiesIntoAPackAreWrittenOnceAndTakeTheKindOfThePack)
{
    const std::string source = Add({.name = "Src", .pack = "Bank"});
    fs::path folder;
    ASSERT_TRUE(controller->CreatePack("Mine", folder));
    // The source is listed twice and the last path does not exist. The expected two rows are the
    // original and a single copy: the repeat adds nothing, and the missing file does not stop the
    // others.
    controller->CopyPresetsIntoPack("Mine", {source, source, (dir.Path() / "missing").string()});
    EXPECT_EQ(model->QueryInt("SELECT COUNT(*) FROM Preset_Id WHERE name = 'Src'"), 2);
    PresetDataId copy;
    ASSERT_TRUE(PresetData::ReadPresetId(folder / "Src", copy, 0));
    EXPECT_EQ(copy.mPack, "Mine");
    EXPECT_FALSE(copy.mIsFactory);

    // A pack with no user row counts as a factory pack.
    PresetData data;
    ASSERT_TRUE(PresetData::ReadPresetFile(source, data, 0));
    ASSERT_TRUE(controller->SavePresetIntoPack(data, "Shipped"));
    EXPECT_TRUE(fs::exists(dir.Path() / "Quirvel V" / "Factory" / "Shipped" / "Src"));
    EXPECT_FALSE(controller->SavePresetIntoPack(data, "Shipped")) << "the pack holds it already";
    // From the product's "Factory" folder, "../Escape" would lead to "Quirvel V/Escape", which is
    // the place checked next.
    EXPECT_FALSE(controller->SavePresetIntoPack(data, "../Escape"));
    EXPECT_FALSE(fs::exists(dir.Path() / "Quirvel V" / "Escape"));
}

// The iterator goes through the items of this menu without entering submenus. It stands before the
// first item at the start, so `next()` has to be called before `getItem()`.
std::vector<std::string> ItemTexts(const juce::PopupMenu& menu)
{
    std::vector<std::string> texts;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        texts.push_back(it.getItem().text.toStdString());
    return texts;
}

// Runs the item's action directly, without showing a menu. `FAIL` can only be used in a function
// returning void, and it leaves this function but not the test that called it, so the test goes on
// after a missing item.
void Choose(const juce::PopupMenu& menu, const std::string& text)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().text.toStdString() == text && it.getItem().action)
            return it.getItem().action();
    FAIL() << "no item " << text;
}

TEST_F(PresetEditTest, CopyToBankOffersUserBanksAndANewOneWhoseNameIsChecked)
{
    const std::string source = Add({.name = "Src", .pack = "Factory", .factory = true});
    DatabaseBrowserController::BankNameValidation validation;
    // Stands in for the dialog that asks for a name. It keeps the check it is handed, so the test
    // can call it with any name, as the dialog would on confirmation.
    const auto asker = [&validation](DatabaseBrowserController::BankNameValidation v) { validation = std::move(v); };

    PresetMenuSection none = controller->BuildCopyToBankMenu({source}, asker);
    // The count is asserted first because `[]` on a map adds an empty entry for a key that is
    // missing.
    ASSERT_EQ(none.subMenus.count("Copy To Bank"), 1u);
    EXPECT_EQ(ItemTexts(none.subMenus["Copy To Bank"]), (std::vector<std::string>{"+ New Bank"}));

    Choose(none.subMenus["Copy To Bank"], "+ New Bank");
    ASSERT_TRUE(validation);
    for (const char* hostile : {"..", "a/b", "nul", " lead"}) {
        std::string message;
        EXPECT_FALSE(validation(hostile, message)) << hostile;
        EXPECT_FALSE(message.empty()) << hostile;
        EXPECT_EQ(PackRows(hostile), 0) << hostile;
    }
    std::string message;
    // A name that passes does more than validate: the call creates the bank and copies the chosen
    // presets into it. A caller must not use it as a mere question.
    ASSERT_TRUE(validation("Fresh", message)) << message;
    EXPECT_TRUE(fs::exists(UserFolder() / "Fresh" / "Src"));

    fs::path folder;
    controller->CreatePack("Second", folder);
    PresetMenuSection two = controller->BuildCopyToBankMenu({source}, asker);
    const auto texts = ItemTexts(two.subMenus["Copy To Bank"]);
    // "Fresh", "Second" and the item for a new bank make three. The source's own bank "Factory" is
    // not offered as a target.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts.back(), "+ New Bank");
    Choose(two.subMenus["Copy To Bank"], "Second");
    EXPECT_TRUE(fs::exists(folder / "Src"));
}

// ---- deletes and bank renames ----

TEST_F(PresetEditTest, DeletingBanksRemovesFilesRowsAndPictureButKeepsWhatCouldNotGo)
{
    EXPECT_FALSE(controller->DeletePack("Factory"));
    EXPECT_FALSE(controller->DeletePack("Nowhere"));

    const std::string a = Add({.name = "A", .pack = "Doomed"});
    const std::string b = Add({.name = "B", .pack = "Doomed"});
    fs::create_directories(dir.Path() / "images");
    const fs::path picture = dir.Path() / "images" / "Doomed.png";
    {
        // The stream has a block of its own so that it is closed, and the picture complete on
        // disk, before the image manager loads it.
        juce::FileOutputStream out(juce::File(picture.string()));
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(juce::Image(juce::Image::ARGB, 4, 4, true), out));
    }
    std::ofstream(dir.Path() / "Doomed.json") << "{}";
    // The bank list showed the picture: the image manager holds a copy.
    KorvaneImageManager& images = KorvaneImageManager::GetInstance();
    images.ReloadImage(picture.generic_string());
    ASSERT_TRUE(images.GetCachedImage(picture.generic_string()).isValid());
    ASSERT_TRUE(controller->DeletePack("Doomed"));
    // The file alone is not enough. Were the cached copy to stay, a later bank of the same name
    // could still be shown with the deleted bank's picture.
    EXPECT_FALSE(images.GetCachedImage(picture.generic_string()).isValid());
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
    EXPECT_FALSE(fs::exists(UserFolder() / "Doomed"));
    EXPECT_FALSE(fs::exists(dir.Path() / "images" / "Doomed.png"));
    EXPECT_FALSE(fs::exists(dir.Path() / "Doomed.json"));
    EXPECT_EQ(PackRows("Doomed"), 0);

    // A preset whose file cannot be removed keeps its row, and the bank its row.
    const std::string c = Add({.name = "C", .pack = "Stuck"});
    const std::string d = Add({.name = "D", .pack = "Stuck"});
    const std::string keyD = Key(d);
    fs::remove(d);
    // D's file is replaced by a folder with something in it, which a plain remove cannot delete.
    // This gives a failing delete without relying on file permissions.
    fs::create_directories(fs::path(d) / "inside");
    // The call still reports success when part of the bank stays. C is gone, while D keeps its row
    // and the bank keeps its own, so what is left on disk can still be found in the browser.
    ASSERT_TRUE(controller->DeletePack("Stuck"));
    EXPECT_FALSE(fs::exists(c));
    EXPECT_EQ(RowPath(keyD), d);
    EXPECT_EQ(PackRows("Stuck"), 1);
}

// The program-data layout of the maker's folder: the presets folder with
// its database ("Korvane/Presets"), a user bank's folder in it
// ("<product>/User/<bank>/"), a store pack's ("<product>/Factory/<pack>/",
// the marker "<pack>.json"), and beside it the shared folder
// ("Korvane/Shared/<pack>/", the bank pictures in "images/hx8_images/packs").
class BankFolderTest : public PresetEditTest
{
protected:
    // The folder has to exist before the model opens its database in it, so it is made inside the
    // initializer list. The inherited `SetUp` still builds the other controller; the tests of this
    // class work with `presets` and `banks`, which have a database of their own.
    BankFolderTest() : presets(MadeFolder(root).string() + "/db.db3", {"Quirvel V"}), banks(presets, nullptr, &manager)
    {
        presets.AddInstruments({66});
        banks.InitFilters();
        banks.SetPacksImagesFolder(maker / "Shared" / "images" / "hx8_images" / "packs");
    }

    // Returns the folder it was given, so that the creation can be part of an expression in the
    // initializer list. A folder that already exists is no error.
    static const fs::path& MadeFolder(const fs::path& folder)
    {
        fs::create_directories(folder);
        return folder;
    }
    // Writes a preset file of the bank where the browser saves it, and its row.
    fs::path AddPreset(const std::string& bank, const std::string& name, bool factory = false)
    {
        PresetData data;
        data.mId.mName = name;
        data.mId.mPack = bank;
        data.mId.mIsFactory = factory;
        data.mId.mInstrumentId = 66;
        data.mId.mInstrumentVersion = "1.0.0";
        data.mId.mType = "Bass";
        data.mId.mProductIds = {66};
        // The path is derived from the identity, so bank "Cosmic" and name "A" give "Quirvel
        // V/User/Cosmic/A". The file is written first, and then the row is stored with the
        // normalized form of the same path.
        const fs::path file = GetPresetFilePath(data.mId, root / "Quirvel V", factory);
        EXPECT_TRUE(PresetData::WritePresetFile(file, data)) << file;
        presets.WritePreset(data.mId, GetNormalizedPath(file.string(), true), 1700000000);
        return file;
    }
    bool HasPack(const std::string& name) const
    {
        const auto names = banks.GetPackNames(2);
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    // Members are initialized in this order, whatever the constructor's list says: `root` needs
    // `maker`, the database path needs `root`, and `banks` needs `presets`. Moving one of them up
    // would use a member before it is built.
    const fs::path maker = dir.Path() / "Korvane";
    const fs::path root = maker / "Presets";
    PresetBrowserModel presets;
    DatabaseBrowserController banks;
};

TEST_F(BankFolderTest, DeletingABankRemovesTheSharedFolderOnlyOfAStorePackOfThatName)
{
    struct Case
    {
        const char* bank;
        bool storePack;
        bool sharedFolderGoes;
    };
    // "images" and "Cosmic" each come twice, once as a user bank and once as a store pack, so only
    // the kind can explain a different outcome. "Shared/images" holds the pictures of all banks,
    // which is why it has to stay even for a store pack of that name.
    const Case cases[] = {
        {"x64", false, false},
        {"images", false, false},
        {"Cosmic", false, false},  // a user bank never owns a shared folder
        {"Cosmic", true, true},
        {"images", true, false},   // no pack may take the name of the product's own folder
    };
    for (const Case& c : cases) {
        fs::path folder;
        // A store pack gets a row and nothing else here, while a user bank is created through the
        // controller with its folder. The check at the end of each round that the bank is gone
        // also lets the next case use the same name again.
        if (c.storePack)
            presets.AddPack(c.bank, true);
        else
            ASSERT_TRUE(banks.CreatePack(c.bank, folder)) << c.bank;
        const fs::path shared = maker / "Shared" / c.bank;
        fs::create_directories(shared);
        std::ofstream(shared / "content.bin") << "kept unless the pack goes";
        ASSERT_TRUE(banks.DeletePack(c.bank)) << c.bank;
        EXPECT_EQ(fs::exists(shared / "content.bin"), !c.sharedFolderGoes) << c.bank << " store " << c.storePack;
        EXPECT_FALSE(HasPack(c.bank)) << c.bank;
    }
}

// A user bank named like a store pack's folders: its presets and its own
// folder go, the folders of that name it does not own stay as they were.
TEST_F(BankFolderTest, DeletingAUserBankLeavesTheFoldersItDoesNotOwn)
{
    const fs::path a = AddPreset("Cosmic", "A");
    const fs::path b = AddPreset("Cosmic", "B");
    const fs::path own = root / "Quirvel V" / "User" / "Cosmic";
    // Confirms that the helper put the files where the checks below look. Otherwise "the folder is
    // gone" could hold for a folder that was not there in the first place.
    ASSERT_EQ(a.parent_path(), own);
    const fs::path shared = maker / "Shared" / "Cosmic";
    fs::create_directories(shared / "Samples");
    std::ofstream(shared / "content.bin") << "the store pack's";
    std::ofstream(shared / "Samples" / "kick.wav") << "the store pack's";
    // The product's factory folder of that name goes only when empty; a
    // product none of whose presets were in the bank keeps its folder.
    const fs::path factory = root / "Quirvel V" / "Factory" / "Cosmic";
    const fs::path otherProduct = root / GetProductDisplayName(50, true) / "User" / "Cosmic";
    fs::create_directories(factory);
    std::ofstream(factory / "Pack Preset.qvpreset") << "the store pack's";
    fs::create_directories(otherProduct);

    ASSERT_TRUE(banks.DeletePack("Cosmic"));

    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
    EXPECT_FALSE(fs::exists(own));
    EXPECT_FALSE(HasPack("Cosmic"));
    EXPECT_TRUE(fs::exists(shared / "content.bin"));
    EXPECT_TRUE(fs::exists(shared / "Samples" / "kick.wav"));
    EXPECT_TRUE(fs::exists(factory / "Pack Preset.qvpreset"));
    EXPECT_TRUE(fs::is_directory(otherProduct));

    // Without content, the product's folders of that name go, factory and user.
    fs::remove(factory / "Pack Preset.qvpreset");
    // The bank was deleted above and is not created again by hand. Writing a preset with that bank
    // name is enough for the next `DeletePack` to know it.
    AddPreset("Cosmic", "C");
    ASSERT_TRUE(banks.DeletePack("Cosmic"));
    EXPECT_FALSE(fs::exists(factory));
    EXPECT_FALSE(fs::exists(own));
    EXPECT_TRUE(fs::is_directory(otherProduct));
}

// A bank whose name cannot name a folder (a row of an older or foreign
// database) loses its rows; nothing its name would lead to is removed.
TEST_F(BankFolderTest, DeletingABankWhoseNameLeadsOutOfItsFoldersRemovesNoFile)
{
    // Taken as a marker file below the presets folder, this name gives
    // "Presets/../Shared/Cosmic/keep.json", which is the file in the shared folder. It would be
    // deleted if the name were joined to the path unchecked.
    const std::string hostile = "../Shared/Cosmic/keep";
    fs::create_directories(maker / "Shared" / "Cosmic");
    std::ofstream(maker / "Shared" / "Cosmic" / "keep.json") << "{}";
    // The row is inserted through the model, because `CreatePack` throws for a name with a
    // separator.
    presets.AddPack(hostile, false);
    ASSERT_TRUE(banks.DeletePack(hostile));
    EXPECT_TRUE(fs::exists(maker / "Shared" / "Cosmic" / "keep.json"));
    EXPECT_FALSE(HasPack(hostile));
}

TEST_F(PresetEditTest, DeletingSelectedRowsLoadsThePresetAfterThem)
{
    Add({.name = "A"});
    Add({.name = "B"});
    Add({.name = "C"});
    controller->UpdatePresetList(true, false);
    PresetBrowserModel& m = controller->GetModel();
    m.SetCurrentPreset(m.GetEntries()[1].identity, m.GetEntries()[1].path, 1);
    // Rows 1 and 2 are B and C, the end of the list, so no preset follows them. The selection then
    // goes to the entry that is left, A in row 0, and exactly one load is requested.
    browser.selection = {1, 2};
    controller->DeleteSelectedPresets();
    EXPECT_EQ(Names(*controller), (std::vector<std::string>{"A"}));
    EXPECT_EQ(browser.selectedRow, 0);
    ASSERT_EQ(manager.requests.size(), 1u);
    EXPECT_EQ(fs::path(manager.requests[0].path).filename().string(), "A");

    // Deleting every entry loads nothing; an empty selection does nothing.
    m.SetCurrentPreset(m.GetEntries()[0].identity, m.GetEntries()[0].path, 0);
    browser.selection = {0};
    controller->DeleteSelectedPresets();
    EXPECT_TRUE(Names(*controller).empty());
    // Still the one request from the first delete: with the list empty there is nothing to load.
    EXPECT_EQ(manager.requests.size(), 1u);
    const int shows = browser.shows;
    browser.selection.clear();
    controller->DeleteSelectedPresets();
    EXPECT_EQ(browser.shows, shows) << "no refresh without a selection";
}

TEST_F(PresetEditTest, RenamingABankMovesItsFolderRowsAndPicture)
{
    const std::string a = Add({.name = "A", .pack = "Mine"});
    const std::string key = Key(a);
    Add({.name = "X", .pack = "Taken"});
    Add({.name = "F", .pack = "Shipped", .factory = true});
    fs::create_directories(dir.Path() / "images");
    std::ofstream(dir.Path() / "images" / "Mine.png") << "png";

    struct Refusal
    {
        const char* oldName;
        const char* newName;
    };
    // One bank serves for all refusals, because each has to leave its file and row alone. The list
    // covers the reserved name, a name another user bank has, names that cannot be folders, and a
    // bank that does not exist.
    for (const Refusal& r : std::initializer_list<Refusal>{
             {"Factory", "Any"}, {"Mine", "Taken"}, {"Mine", ".."}, {"Mine", "a/b"}, {"Mine", "nul"}, {"Nope", "New"}}) {
        EXPECT_FALSE(controller->RenamePack(r.oldName, r.newName)) << r.oldName << " -> " << r.newName;
        EXPECT_TRUE(fs::exists(a)) << r.newName;
        EXPECT_EQ(RowPath(key), a) << r.newName;
    }
    ASSERT_TRUE(controller->RenamePack("Mine", "Shipped")) << "a factory bank's name is free for a user bank";
    const fs::path moved = UserFolder() / "Shipped" / "A";
    EXPECT_TRUE(fs::exists(moved));
    EXPECT_FALSE(fs::exists(UserFolder() / "Mine"));
    // The row is found by the key taken before the rename, so the presets keep their rows and just
    // the paths in them change.
    EXPECT_EQ(RowPath(key), GetNormalizedPath(moved.string(), true));
    EXPECT_TRUE(fs::exists(dir.Path() / "images" / "Shipped.png"));
    EXPECT_EQ(PackRows("Mine"), 0);
}

TEST_F(PresetEditTest, ABankFolderThatCannotMoveKeepsItsPresetsAndTheirRows)
{
    const std::string a = Add({.name = "A", .pack = "Mine"});
    const std::string key = Key(a);
    // A folder of the new name that is no bank of the database, with a file.
    fs::create_directories(UserFolder() / "Loose");
    std::ofstream(UserFolder() / "Loose" / "notes.txt") << "mine too";

    // The result of the call is not checked. What counts is that file and row still agree
    // afterwards: a row changed to the new folder while the file stayed behind would make the
    // preset unreachable.
    controller->RenamePack("Mine", "Loose");
    EXPECT_TRUE(fs::exists(a)) << "the preset that could not move is still there";
    EXPECT_EQ(RowPath(key), a);
    EXPECT_TRUE(fs::exists(UserFolder() / "Loose" / "notes.txt"));
}

TEST_F(PresetEditTest, ABankPictureIsReplacedWholeOrNotAtAll)
{
    const fs::path images = dir.Path() / "images";
    fs::create_directories(images);
    std::ofstream(images / "Bank.png") << "old";
    std::ofstream(dir.Path() / "new.png") << "new picture";

    EXPECT_FALSE(controller->ReplaceBankPicture("Bank", dir.Path() / "absent.png"));
    EXPECT_EQ(ReadBytes(images / "Bank.png"), "old");
    // "../Bank" would lead out of the pictures folder, so the name is refused although the new
    // picture itself can be read.
    EXPECT_FALSE(controller->ReplaceBankPicture("../Bank", dir.Path() / "new.png"));
    EXPECT_EQ(ReadBytes(images / "Bank.png"), "old");

    ASSERT_TRUE(controller->ReplaceBankPicture("Bank", dir.Path() / "new.png"));
    EXPECT_EQ(ReadBytes(images / "Bank.png"), "new picture");
    // Counts the folder's entries. "Bank.png" alone gives 1; a temporary copy left over from the
    // replacement would make it 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(images), fs::directory_iterator()), 1) << "no copy left beside it";
}

// ---- save checks ----

TEST_F(PresetEditTest, SaveChecksProtectFactoryAndExistingPresets)
{
    const std::string user = Add({.name = "Mine", .pack = "Bank"});
    Add({.name = "Other", .pack = "Bank"});
    Add({.name = "Shipped", .pack = "Factory", .factory = true});
    const char* const existing = "You are trying to update to an existing preset.\nOperation not permitted.";
    const char* const overFactory = "You are trying to save a modified USER preset under a FACTORY preset with the "
                                    "SAME PRESET and BANK name.\nOperation not permitted.";

    struct Case
    {
        const char* label;
        bool soundDesign;
        std::string name;
        std::string bank;
        std::string currentName;  // the preset manager's current preset
        std::string currentBank;
        bool selectionFactory;
        bool ok;
        std::string message;
    };
    // A clash depends on what is loaded. "Mine" exists in "Bank" but is the loaded preset, so
    // saving over it is allowed; "Other" exists there too and is refused. The two cases named
    // "Shipped" differ only in whether the selection is a factory preset, and that decides between
    // the refusal and the save.
    const Case cases[] = {
        {"same name and bank as the loaded preset", false, "Mine", "Bank", "Mine", "Bank", false, true, ""},
        {"a name taken in the bank", false, "Other", "Bank", "Mine", "Bank", false, false, existing},
        {"a new name", false, "Fresh", "Bank", "Mine", "Bank", false, true, ""},
        {"bank Factory outside sound design", false, "Fresh", "Factory", "Mine", "Bank", false, false,
         "This bank name is not allowed."},
        {"bank Factory in sound design", true, "Fresh", "Factory", "Mine", "Bank", false, true, ""},
        {"user over factory in sound design", true, "Shipped", "Factory", "Shipped", "Factory", false, false,
         overFactory},
        {"factory over factory in sound design", true, "Shipped", "Factory", "Shipped", "Factory", true, true, ""},
        {"blank at the end of the name", false, "Fresh ", "Bank", "Mine", "Bank", false, false,
         GetNameValidityMessage(NameValidity::SpaceAtEnd, "preset")},
        {"bank name with a dot at the end", false, "Fresh", "Bank.", "Mine", "Bank", false, false,
         GetNameValidityMessage(NameValidity::DotAtEnd, "bank")},
        {"separator in the name", false, "a/b", "Bank", "Mine", "Bank", false, false,
         GetFileNameCharactersMessage(kFileNameForbiddenCharacter, "preset")},
    };
    // The selection is loaded once from the database. Each round changes just its factory flag,
    // the manager's current preset and the mode, so these have to be set before the check is
    // called.
    PresetEntry selection(Key(user), *controller);
    ASSERT_EQ(selection.name, "Mine");
    for (const Case& c : cases) {
        manager.soundDesign = c.soundDesign;
        manager.GetCurrentPreset().mId.mName = c.currentName;
        manager.GetCurrentPreset().mId.mPack = c.currentBank;
        selection.hasFactoryPreset = c.selectionFactory;
        PresetEntry edited;
        edited.name = c.name;
        edited.bankName = c.bank;
        std::string message;
        EXPECT_EQ(controller->CheckPresetSave(edited, selection, message), c.ok) << c.label;
        // Compared in every case, so an allowed save must also leave the message empty.
        EXPECT_EQ(message, c.message) << c.label;
    }
}

TEST_F(PresetEditTest, SaveChecksOfAMultipleSelectionRefuseAnyClash)
{
    const std::string a = Add({.name = "A", .pack = "One"});
    const std::string b = Add({.name = "B", .pack = "One"});
    Add({.name = "B", .pack = "Two"});
    browser.selection = {0, 1};
    PresetEntry selection;
    selection.Load({std::stoi(Key(a)), std::stoi(Key(b))}, *controller);
    struct Case
    {
        std::string bank;
        bool ok;
    };
    // A and B are selected, both from "One". The text "Multiple Selection" stands for a bank left
    // unchanged, "One" holds just the selected presets themselves, and "Three" is empty. "Two"
    // already has a B, and this single clash refuses the whole save.
    for (const Case& c : {Case{"Multiple Selection", true}, Case{"One", true}, Case{"Three", true}, Case{"Two", false}}) {
        PresetEntry edited;
        // The separator in this name would fail the check of a single preset. That the other banks
        // are accepted shows the name plays no part when several presets are selected.
        edited.name = "ignored / not checked";
        edited.bankName = c.bank;
        std::string message;
        EXPECT_EQ(controller->CheckPresetSave(edited, selection, message), c.ok) << c.bank;
        EXPECT_EQ(message.empty(), c.ok) << c.bank;
    }
}

TEST_F(PresetEditTest, APresetThatCannotBeSavedInPlaceAsksForSaveAs)
{
    struct Case
    {
        const char* label;
        std::string name;
        std::string bank;
        bool factory;
        bool soundDesign;
        bool saveAs;
    };
    const Case cases[] = {
        {"user preset", "P", "Bank", false, false, false},
        {"factory preset", "P", "Factory", true, false, true},
        {"factory preset in sound design", "P", "Factory", true, true, false},
        {"no name", "", "Bank", false, false, true},
        {"no bank", "P", "", false, false, true},
    };
    for (const Case& c : cases) {
        manager.soundDesign = c.soundDesign;
        manager.GetCurrentPreset().mId.mName = c.name;
        manager.GetCurrentPreset().mId.mPack = c.bank;
        manager.GetCurrentPreset().mId.mIsFactory = c.factory;
        PresetDataId identity;
        // A new request for each case, so a flag set by the case before cannot carry over.
        SaveRequest request;
        controller->PrepareSaveOfCurrentPreset(identity, request);
        EXPECT_EQ(request.needsSaveAs, c.saveAs) << c.label;
        EXPECT_EQ(identity.mName, c.name) << c.label;
    }
}

// The part a save takes: only a host preset (instrument key 60) saves a part,
// its first one in single mode; the part used goes back into the request.
TEST_F(PresetEditTest, ThePreparedSaveTakesThePartTheHostPresetSaves)
{
    struct Case
    {
        const char* label;
        int32_t instrument;
        int32_t mode;
        int32_t askedPart;
        int32_t part;
        const char* name;
    };
    // Part numbers start at 1, and 0 stands for the whole preset: part 2 is `mChildren[1]`,
    // "Second". A host preset in single mode turns an asked 0 into part 1, and a preset of another
    // instrument turns an asked 2 back into 0.
    const Case cases[] = {
        {"own preset", 66, 0, 0, 0, "Whole"},
        {"own preset, a part asked", 66, 1, 2, 0, "Whole"},
        {"host single", 60, 0, 0, 1, "First"},
        {"host multi, whole", 60, 1, 0, 0, "Whole"},
        {"host multi, part 2", 60, 1, 2, 2, "Second"},
    };
    for (const Case& c : cases) {
        PresetData& current = manager.GetCurrentPreset();
        current.mId.mName = "Whole";
        current.mId.mPack = "Bank";
        current.mId.mInstrumentId = c.instrument;
        current.mId.mMode = c.mode;
        // Two parts are present in each case, also for the presets that must not save one. So the
        // instrument and the mode decide, not a lack of parts.
        current.mChildren.assign(2, PresetDataId());
        current.mChildren[0].mName = "First";
        current.mChildren[1].mName = "Second";
        PresetDataId identity;
        SaveRequest request;
        request.partIndex = c.askedPart;
        controller->PrepareSaveOfCurrentPreset(identity, request);
        EXPECT_EQ(request.partIndex, c.part) << c.label;
        EXPECT_EQ(identity.mName, c.name) << c.label;
    }
}

}  // namespace
