// The preset information panel, the bank lists and the browser combobox
// built by the real builder from a fixture GUI description, over a browser
// controller that reads a real preset database and real preset files in a
// temporary folder. Menus are answered by an installed menu runner, file
// dialogs by an installed chooser factory.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/any.hpp>
#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "BuilderTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetTaxonomy.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseIndex.h"
#include "jucekorvanelib/PresetBrowser/PresetPaths.h"
#include "jucekorvanelib/UserPresets/BrowserPlaylists.h"
#include "jucekorvanelib/UserPresets/PlaylistController.h"
#include "jucekorvanelib/dialogs/BrowserCombobox.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/dialogs/TextInputPopup.h"
#include "jucekorvanelib/widgets/buttons/IButton.h"
#include "jucekorvanelib/widgets/files/FileChooser.h"
#include "jucekorvanelib/widgets/presetbrowser/EditableButton.h"
#include "jucekorvanelib/widgets/presetbrowser/PresetInfoViewer.h"
#include "jucekorvanelib/widgets/presetbrowser/SmartFilledBank.h"
#include "jucekorvanelib/widgets/text/TextBox.h"
#include "testsupport/Artefacts.h"

namespace BuilderTest::InfoViewer {
namespace {

namespace fs = std::filesystem;
using namespace Korvane::JuceKorvaneLib;

struct ViewerManager : BasicPresetManager
{
    void RequestPresetLoad(const PresetLoadRequest& request) override { loads.push_back(request); }
    bool IsSoundDesignMode() override { return soundDesign; }
    bool IsApplyingState() override { return applyingState; }
    bool SkipInfoCharacteristicSets() override { return skipSets; }
    std::vector<PresetLoadRequest> loads;
    bool skipSets = false;
    bool soundDesign = false;
    bool applyingState = false;
};

// The result list as the controller sees it: the rows the test selects.
struct SelectingView : IPresetBrowserView
{
    int32_t GetSelectedRowCount() const override { return static_cast<int32_t>(rows.size()); }
    std::vector<int32_t> GetSelectedRows() const override { return rows; }
    void FocusResultList() override { ++focus; }
    void ShowResults(const std::vector<PresetListEntry>&) override
    {
        if (onResults)
            onResults();
    }
    std::vector<int32_t> rows;
    int focus = 0;
    std::function<void()> onResults;
};

// The browser controller with its two hooks of the information panel set by
// the test.
struct HookedController : PresetBrowserController
{
    using PresetBrowserController::PresetBrowserController;
    bool AllowsInfoUpdate() const override { return allowsInfo; }
    bool IsEditLocked() const override { return locked; }
    bool allowsInfo = true;
    bool locked = false;
};

// Records the menus shown and answers the entry of the given text.
struct MenuAnswer
{
    std::vector<std::vector<std::string>> shown;
    std::string choose;
    DeclarativeUI::ScopedMenuRunner runner{[this](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
        std::vector<std::string> texts;
        int chosen = 0;
        Walk(menu, "", texts, chosen);
        shown.push_back(texts);
        return chosen;
    }};
    void Walk(const juce::PopupMenu& menu, const std::string& prefix, std::vector<std::string>& texts, int& chosen)
    {
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
            const juce::PopupMenu::Item& item = it.getItem();
            const std::string text = prefix + item.text.toStdString() + (item.isTicked ? " [x]" : "");
            texts.push_back(text);
            if (!choose.empty() && prefix + item.text.toStdString() == choose)
                chosen = item.itemID;
            if (item.subMenu != nullptr)
                Walk(*item.subMenu, prefix + item.text.toStdString() + " > ", texts, chosen);
        }
    }
};

std::string Box(const std::string& title, int x, int y, int w, const std::string& extra = "")
{
    return "<textbox title=\"" + title + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" w=\"" +
           std::to_string(w) + "\" h=\"24\" editable=\"1\" bg-color=\"ff26262e\" text-color=\"ffe8e8f0\" "
           "text-fontsize=\"13\"" + extra + "/>";
}

std::string Label(const std::string& text, int y)
{
    return "<smartcomponent title=\"Label " + text + "\" x=\"10\" y=\"" + std::to_string(y) +
           "\" w=\"90\" h=\"24\" text=\"" + text + "\" text-color=\"ff9a9aa8\" text-fontsize=\"12\"/>";
}

std::string Selector(const std::string& title, const std::string& kind, int y)
{
    return "<browsercombobox title=\"" + title + "\" x=\"100\" y=\"" + std::to_string(y) +
           "\" w=\"240\" h=\"24\" item-type=\"" + kind + "\">" + Box(title + " text", 0, 0, 216) +
           "<ibutton title=\"" + title + " button\" x=\"216\" y=\"0\" w=\"24\" h=\"24\" text=\"v\" "
           "bg-color=\"ff3a3a46\" text-color=\"ffe8e8f0\"/></browsercombobox>";
}

std::string List(const std::string& element, const std::string& title, int x, int y, int w, int h,
                 const std::string& extra = "")
{
    return "<" + element + " title=\"" + title + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
           "\" w=\"" + std::to_string(w) + "\" h=\"" + std::to_string(h) +
           "\" item-h=\"22\" padding=\"4\" item-bg-color=\"ff30303a\" item-active-color=\"ff3070c0\" "
           "text-color-active=\"ffffffff\" text-color=\"ffc8c8d0\" text-fontsize=\"12\" " + extra + "/>";
}

std::string Gui(const std::string& viewerAttributes = "")
{
    return "<rootnode><components x=\"0\" y=\"0\" w=\"1000\" h=\"600\">"
           "<smartcomponent title=\"Page\" x=\"0\" y=\"0\" w=\"1000\" h=\"600\" bg-color=\"ff18181e\">"
           "<preset-viewer title=\"Viewer\" x=\"10\" y=\"10\" w=\"360\" h=\"315\" bg-color=\"ff1e1e26\" " +
           viewerAttributes + ">" + Label("Name", 10) + Box("Preset Name Editor", 100, 10, 240) +
           Label("Designer", 40) + Box("Preset Sound Designer Editor", 100, 40, 240) + Label("Artist", 70) +
           Box("Preset Artist Editor", 100, 70, 240) + Label("Type", 100) +
           Selector("Preset Type Selector", "Types", 100) + Label("Bank", 130) +
           Selector("Preset Pack Selector", "Packs", 130) + Label("Comment", 160) +
           Box("Preset Comments Editor", 100, 160, 240) +
           List("smartfilledcomponent", "preset_viewer_characteristics", 10, 195, 340, 90) +
           "<smartcomponent title=\"Preset Playlist Title\" x=\"10\" y=\"289\" w=\"340\" h=\"22\" "
           "text-color=\"ffe0c080\" text-fontsize=\"12\"/>"
           "</preset-viewer>" + List("smartfilledcomponent", "Characteristics Set Styles", 380, 10, 610, 84, "elem-by-row=\"7\" max-rows=\"3\"") +
           List("smartfilledcomponent", "Characteristics Set Genres", 380, 104, 610, 84, "elem-by-row=\"7\" max-rows=\"3\"") +
           List("smartfilledcomponent", "Characteristics Set Characteristics", 380, 198, 610, 84,
                "elem-by-row=\"7\" max-rows=\"3\"") +
           List("smartfilledbanklist", "Bank List", 10, 330, 360, 120) +
           List("smartfilledbankimage", "Bank Images", 380, 330, 610, 120, "elem-by-row=\"4\"") +
           "<message-popup title=\"MessagePopup\" x=\"300\" y=\"200\" w=\"300\" h=\"150\" hide=\"1\">"
           "<smartcomponent title=\"MessagePopup Title\" x=\"0\" y=\"0\" w=\"300\" h=\"20\"/>"
           "<smartcomponent title=\"MessagePopup Message\" x=\"0\" y=\"20\" w=\"300\" h=\"60\"/>"
           "<ibutton title=\"MessagePopup Buttons 1\" x=\"20\" y=\"110\" w=\"80\" h=\"30\"/>"
           "<ibutton title=\"MessagePopup Buttons 2\" x=\"110\" y=\"110\" w=\"80\" h=\"30\"/>"
           "</message-popup>"
           "<text-input-popup title=\"TextInputPopup\" x=\"300\" y=\"200\" w=\"300\" h=\"160\" hide=\"1\">"
           "<smartcomponent title=\"TextInputPopup Title\" x=\"10\" y=\"5\" w=\"280\" h=\"30\"/>"
           "<smartcomponent title=\"TextInputPopup Message\" x=\"10\" y=\"40\" w=\"280\" h=\"30\"/>"
           "<textbox title=\"TextInputPopup Text Entry\" x=\"10\" y=\"80\" w=\"280\" h=\"30\" editable=\"1\"/>"
           "<ibutton title=\"TextInputPopup Buttons 1\" x=\"20\" y=\"120\" w=\"80\" h=\"30\"/>"
           "<ibutton title=\"TextInputPopup Buttons 2\" x=\"110\" y=\"120\" w=\"80\" h=\"30\"/>"
           "</text-input-popup></smartcomponent></components></rootnode>";
}

class InfoViewerTest : public BuilderFixture
{
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        db = std::make_unique<BrowserTest::Fixture>();
        db->Add({.name = "Alpha", .pack = "A", .type = "Bass", .designer = "Ann", .comment = "warm",
                 .styles = {"Dark"}});
        db->Add({.name = "Bravo", .pack = "A", .type = "Keys", .designer = "Bob", .styles = {"Bright"}});
        db->Add({.name = "Charlie", .pack = "B", .type = "Bass", .designer = "Ann"});
        db->Add({.name = "Delta", .pack = "Factory", .factory = true, .type = "Keys"});
        db->Add({.name = "Echo", .pack = "Fact Only", .factory = true, .type = "Pad"});
        auto controller = std::make_unique<HookedController>("", &manager);
        hooks = controller.get();
        auto index = std::make_unique<PresetDatabaseIndex>(db->DatabasePath(), std::vector<std::string>{"Quirvel V"});
        index->GetModel().AddInstruments({66});
        index->AttachPresetManager(&manager);
        database = &index->GetBrowser();
        database->InitFilters();
        database->SetBrowserView(&view);
        database->SetPacksImagesFolder(db->dir.Path() / "packs");
        database->UpdateSmartFilledControllers(true);
        database->UpdatePresetList(true, false);
        PresetDatabaseScanner& startScan = index->GetScanner();
        controller->SetPresetIndex(std::move(index));
        // Handing the controller over starts the browser and its start-up
        // scan on a worker; it ends first (it rewrites the tag rows, and
        // would else do so behind a test's back on a busy machine).
        manager.SetPresetBrowserController(std::move(controller));
        startScan.WaitForScan();
        NewBuilder();
        builder->GetShared().mPresetManager = &manager;
    }
    void TearDown() override
    {
        builder.reset();
        db.reset();
        BuilderFixture::TearDown();
    }
    PresetInfoViewer* BuildViewer()
    {
        if (!Build(Gui())) {
            ADD_FAILURE() << Error();
            return nullptr;
        }
        auto* viewer = dynamic_cast<PresetInfoViewer*>(Comp("Viewer"));
        EXPECT_NE(viewer, nullptr);
        return viewer;
    }
    int RowOf(const std::string& name) const
    {
        const auto& entries = database->GetModel().GetEntries();
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].identity.mName == name)
                return static_cast<int>(i);
        return -1;
    }
    fs::path FileOf(const std::string& pack, const std::string& name, bool factory = false) const
    {
        return db->dir.Path() / "Quirvel V" / (factory ? "Factory" : "User") / pack / name;
    }
    // The preset of that name becomes current (and the one selected row).
    void MakeCurrent(const std::string& pack, const std::string& name)
    {
        PresetDataId id;
        ASSERT_TRUE(PresetData::ReadPresetId(FileOf(pack, name), id, 0));
        manager.GetCurrentPreset().mId = id;
        view.rows = {RowOf(name)};
    }
    PresetDataId ReadId(const fs::path& file) const
    {
        PresetDataId id;
        EXPECT_TRUE(PresetData::ReadPresetId(file, id, 0)) << file;
        return id;
    }
    MessagePopup* Popup() { return dynamic_cast<MessagePopup*>(Comp("MessagePopup")); }
    std::string PopupMessage() { return Comp("MessagePopup Message")->GetText(); }
    std::vector<std::string> ListedNames()
    {
        std::vector<std::string> names;
        for (const auto& e : database->GetModel().GetEntries())
            names.push_back(e.identity.mName);
        return names;
    }
    // Every file under the presets folder, by path, with its bytes.
    std::map<std::string, std::string> Files() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(db->dir.Path() / "Quirvel V"))
            if (entry.is_regular_file()) {
                std::ifstream in(entry.path(), std::ios::binary);
                files[entry.path().string()] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            }
        return files;
    }
    static void Type(TextBox* box, const std::string& text)
    {
        box->SetTextBoxText(text);
        box->GetEditor().setText(juce::String(text), false);
    }

    ViewerManager manager;
    HookedController* hooks = nullptr;
    SelectingView view;
    std::unique_ptr<BrowserTest::Fixture> db;
    DatabaseBrowserController* database = nullptr;
};

// One preset: its own values; a rename typed with a trailing asterisk and
// blanks around the bank moves the file, the row and the list.
// The three characteristic sets are required unless the preset manager has
// the viewer go without them.
TEST_F(InfoViewerTest, TheCharacteristicSetsAreRequiredUnlessTheManagerSkipsThem)
{
    std::string gui = Gui();
    for (size_t at = gui.find("Characteristics Set "); at != std::string::npos;
         at = gui.find("Characteristics Set ", at))
        gui.replace(at, 20, "Unused Set ");
    EXPECT_FALSE(Build(gui));
    NewBuilder();
    builder->GetShared().mPresetManager = &manager;
    manager.skipSets = true;
    ASSERT_TRUE(Build(gui)) << Error();
    auto* viewer = dynamic_cast<PresetInfoViewer*>(Comp("Viewer"));
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->GetCharacteristicsSets().empty());
    manager.skipSets = false;
}

TEST_F(InfoViewerTest, OnePresetShowsItsValuesAndARenameMovesFileAndRow)
{
    PresetInfoViewer* viewer = BuildViewer();
    ASSERT_NE(viewer, nullptr);
    MakeCurrent("A", "Alpha");
    viewer->UpdateInfo();
    EXPECT_EQ(viewer->GetPresetCount(), 1u);
    EXPECT_EQ(viewer->GetNameEditor()->GetText(), "Alpha");
    EXPECT_EQ(viewer->GetSoundDesignerEditor()->GetText(), "Ann");
    EXPECT_EQ(viewer->GetCommentsEditor()->GetText(), "warm");
    EXPECT_EQ(viewer->GetPackSelector()->GetText(), "A");
    EXPECT_EQ(viewer->GetTypeSelector()->GetText(), "Bass");
    EXPECT_EQ(viewer->GetCharacteristicsView()->GetAllNames(), std::vector<std::string>{"Dark"});
    EXPECT_EQ(viewer->GetCharacteristicsSets().at(0).first, "Styles");
    EXPECT_EQ(viewer->GetCharacteristicsSets().at(0).second->GetSelectedNames(), std::vector<std::string>{"Dark"});
    EXPECT_TRUE(viewer->IsEditMode());
    EXPECT_TRUE(viewer->GetNameEditor()->isEnabled());
    // Not a sound designer: the artist cannot be typed into.
    EXPECT_FALSE(viewer->GetArtistEditor()->IsEditable());
    Korvane::TestSupport::PaintAndSave(*Comp("Page"), "widgets/preset-info-viewer-one.png");

    Type(viewer->GetNameEditor(), "Alpha Two*");
    Type(viewer->GetPackSelector()->GetTextBox(), "  B  ");
    ASSERT_TRUE(viewer->SaveChanges());
    EXPECT_FALSE(fs::exists(FileOf("A", "Alpha")));
    ASSERT_TRUE(fs::exists(FileOf("B", "Alpha Two")));
    EXPECT_EQ(ReadId(FileOf("B", "Alpha Two")).mComment, "warm");
    const std::vector<std::string> names = ListedNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "Alpha Two"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "Alpha"), names.end());
}

// A load makes another preset current: the panel follows it, and the next
// edit reaches the loaded preset, not the one shown before.
TEST_F(InfoViewerTest, ThePanelFollowsALoadAndItsEditReachesTheLoadedPreset)
{
    PresetInfoViewer* viewer = BuildViewer();
    ASSERT_NE(viewer, nullptr);
    MakeCurrent("A", "Alpha");
    viewer->UpdateInfo();
    ASSERT_EQ(viewer->GetNameEditor()->GetText(), "Alpha");
    MakeCurrent("A", "Bravo");
    manager.NotifyCurrentPresetChanged();
    EXPECT_EQ(viewer->GetNameEditor()->GetText(), "Bravo");
    EXPECT_EQ(viewer->GetSoundDesignerEditor()->GetText(), "Bob");
    Type(viewer->GetCommentsEditor(), "after the load");
    ASSERT_TRUE(viewer->SaveChanges());
    EXPECT_EQ(ReadId(FileOf("A", "Bravo")).mComment, "after the load");
    EXPECT_EQ(ReadId(FileOf("A", "Alpha")).mComment, "warm");
}

// A state applied in one message makes presets current in turn: the panel
// follows the last one once the state is over (and not each on the way), and
// its next edit reaches that preset.
TEST_F(InfoViewerTest, AfterAStateThePanelShowsThePresetItLeftCurrent)
{
    PresetInfoViewer* viewer = BuildViewer();
    ASSERT_NE(viewer, nullptr);
    MakeCurrent("A", "Alpha");
    viewer->UpdateInfo();
    ASSERT_EQ(viewer->GetNameEditor()->GetText(), "Alpha");
    manager.applyingState = true;
    MakeCurrent("A", "Bravo");
    manager.NotifyCurrentPresetChanged();
    MakeCurrent("B", "Charlie");
    manager.NotifyCurrentPresetChanged();
    EXPECT_EQ(viewer->GetNameEditor()->GetText(), "Alpha");
    manager.applyingState = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (viewer->GetNameEditor()->GetText() != "Charlie" && std::chrono::steady_clock::now() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    EXPECT_EQ(viewer->GetNameEditor()->GetText(), "Charlie");
    EXPECT_EQ(viewer->GetPackSelector()->GetText(), "B");
    EXPECT_EQ(viewer->GetSoundDesignerEditor()->GetText(), "Ann");
    Type(viewer->GetCommentsEditor(), "after the state");
    ASSERT_TRUE(viewer->SaveChanges());
    EXPECT_EQ(ReadId(FileOf("B", "Charlie")).mComment, "after the state");
    EXPECT_TRUE(ReadId(FileOf("A", "Bravo")).mComment.empty());
}

// A name longer than the box holds (14 characters for the product's own
// presets) shows cut, and an edit of another field keeps it whole: the cut
// is no rename.
TEST_F(InfoViewerTest, AnEditOfAPresetWhoseNameTheBoxCutsKeepsItsWholeName)
{
    db->Add({.name = "High Pass Glint", .pack = "A", .type = "Keys", .designer = "Ann"});
    database->UpdatePresetList(true, false);
    PresetInfoViewer* viewer = BuildViewer();
    ASSERT_NE(viewer, nullptr);
    MakeCurrent("A", "High Pass Glint");
    manager.NotifyCurrentPresetChanged();
    ASSERT_TRUE(viewer->IsEditMode());
    Type(viewer->GetCommentsEditor(), "edited");
    ASSERT_TRUE(viewer->SaveChanges());
    ASSERT_TRUE(fs::exists(FileOf("A", "High Pass Glint")));
    EXPECT_EQ(ReadId(FileOf("A", "High Pass Glint")).mComment, "edited");
    EXPECT_EQ(ReadId(FileOf("A", "High Pass Glint")).mName, "High Pass Glint");
    EXPECT_FALSE(fs::exists(FileOf("A", "High Pass Glin")));
}

// Below the panel's checks, the controller's own: an edit never overwrites
// another preset's file (a rename onto its name), nor changes a factory
// preset outside sound design, and a rename whose row cannot take the new
// path (a row of a file gone from the disk holds it) keeps the old file;
// the files and rows stay as they were.
// Whether a factory preset may be edited is the panel's question (its edit
// state); the controller writes the change the panel lets through.
TEST_F(InfoViewerTest, AnInfoChangeNeverOverwritesAnotherPreset)
{
    struct Case
    {
        const char* what;
        std::string name;
        std::string newName;
        std::string goneFromDisk;  // a preset whose file is removed first
    };
    for (const Case& c : {Case{"a rename onto another preset", "Alpha", "Bravo", ""},
                          Case{"a rename onto a row without its file", "Alpha", "Charlie", "Charlie"}}) {
        SCOPED_TRACE(c.what);
        if (!c.goneFromDisk.empty()) {
            // The preset's row names the file the rename would write, which
            // is gone from the disk.
            const fs::path moved = FileOf("A", c.goneFromDisk);
            fs::rename(FileOf("B", c.goneFromDisk), moved);
            ASSERT_EQ(database->GetModel().Run("UPDATE Preset_Id SET file_path = ? WHERE name = ?",
                                               {Database::Value{GetNormalizedPath(moved.string(), true)},
                                                Database::Value{c.goneFromDisk}}),
                      Database::kOk);
            fs::remove(moved);
        }
        const std::map<std::string, std::string> before = Files();
        ASSERT_GE(RowOf(c.name), 0);
        const std::string path = database->GetModel().GetEntries()[static_cast<size_t>(RowOf(c.name))].path;
        const std::string key = database->GetModel().GetKeyIdFromFilePath(path);
        ASSERT_FALSE(key.empty());
        PresetEntry edited(key, *database);
        if (!c.newName.empty())
            edited.name = c.newName;
        edited.comment = "changed";
        EXPECT_FALSE(database->ApplyPresetInfoChanges(edited, key, false));
        EXPECT_EQ(Files(), before);
        EXPECT_EQ(database->GetModel().GetKeyIdFromFilePath(path), key);
    }

    // A factory preset's comment is written to its own file, which stays
    // where it is; no other file changes.
    const std::map<std::string, std::string> before = Files();
    ASSERT_GE(RowOf("Delta"), 0);
    const std::string path = database->GetModel().GetEntries()[static_cast<size_t>(RowOf("Delta"))].path;
    const std::string key = database->GetModel().GetKeyIdFromFilePath(path);
    ASSERT_FALSE(key.empty());
    PresetEntry edited(key, *database);
    edited.comment = "changed";
    EXPECT_TRUE(database->ApplyPresetInfoChanges(edited, key, false));
    const std::map<std::string, std::string> after = Files();
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [file, bytes] : before) {
        ASSERT_EQ(after.count(file), 1u) << file;
        EXPECT_EQ(after.at(file) != bytes, GetNormalizedPath(file, true) == path) << file;
    }
    EXPECT_EQ(PresetEntry(key, *database).comment, "changed");
}

// Several presets: differing fields are empty with the "Multiple Selection"
// placeholders; an edit of one field reaches every file and keeps the
// others' own values; the name cannot be edited.
TEST_F(InfoViewerTest, SeveralPresetsShowMergedValuesAndAnEditReachesAll)
{
    PresetInfoViewer* viewer = BuildViewer();
    ASSERT_NE(viewer, nullptr);
    MakeCurrent("A", "Alpha");
    view.rows = {RowOf("Alpha"), RowOf("Charlie")};
    viewer->UpdateInfo();
    ASSERT_EQ(viewer->GetPresetCount(), 2u);
    EXPECT_EQ(viewer->GetNameEditor()->GetText(), "");
    EXPECT_EQ(viewer->GetNameEditor()->GetEmptyText(), "Multiple Selection (2)");
    EXPECT_EQ(viewer->GetCommentsEditor()->GetEmptyText(), "Multiple Selection");
    EXPECT_EQ(viewer->GetSoundDesignerEditor()->GetText(), "Ann");  // the same in both
    EXPECT_EQ(viewer->GetPackSelector()->GetText(), "");             // A and B
    EXPECT_EQ(viewer->GetTypeSelector()->GetText(), "Bass");
    EXPECT_TRUE(viewer->IsEditMode());
    EXPECT_FALSE(viewer->GetNameEditor()->isEnabled());
    Korvane::TestSupport::PaintAndSave(*Comp("Page"), "widgets/preset-info-viewer-several.png");

    Type(viewer->GetSoundDesignerEditor(), "Cleo");
    ASSERT_TRUE(viewer->SaveChanges());
    const PresetDataId alpha = ReadId(FileOf("A", "Alpha"));
    const PresetDataId charlie = ReadId(FileOf("B", "Charlie"));
    EXPECT_EQ(alpha.mSoundDesigner, "Cleo");
    EXPECT_EQ(charlie.mSoundDesigner, "Cleo");
    // The empty bank and comment kept each preset's own.
    EXPECT_EQ(alpha.mPack, "A");
    EXPECT_EQ(charlie.mPack, "B");
    EXPECT_EQ(alpha.mComment, "warm");
    EXPECT_EQ(charlie.mComment, "");
    EXPECT_EQ(alpha.mName, "Alpha");
}

// A name or bank that cannot become a file is refused before the disk: the
// "Operation canceled" message, the file and the row stay. A separator never
// reaches the checks: the fields keep it out.
TEST_F(InfoViewerTest, HostileNamesAreRefusedWithNothingMoved)
{
    PresetInfoViewer* viewer = BuildViewer();
    ASSERT_NE(viewer, nullptr);
    struct Case
    {
        const char* name;
        const char* bank;
    };
    for (const Case c : {Case{"..", "A"}, Case{"nul", "A"}, Case{"Alpha", ".."}, Case{"Alpha", "NUL"}}) {
        SCOPED_TRACE(std::string(c.name) + " in " + c.bank);
        MakeCurrent("A", "Alpha");
        viewer->UpdateInfo();
        Popup()->setVisible(false);
        Type(viewer->GetNameEditor(), c.name);
        Type(viewer->GetPackSelector()->GetTextBox(), c.bank);
        EXPECT_FALSE(viewer->SaveChanges());
        EXPECT_TRUE(Popup()->isVisible());
        EXPECT_EQ(Comp("MessagePopup Title")->GetText(), "Operation canceled");
        EXPECT_FALSE(PopupMessage().empty());
        EXPECT_TRUE(fs::exists(FileOf("A", "Alpha")));
        EXPECT_EQ(ReadId(FileOf("A", "Alpha")).mName, "Alpha");
        EXPECT_GE(RowOf("Alpha"), 0);
        // The fields show the preset again.
        EXPECT_EQ(viewer->GetNameEditor()->GetText(), "Alpha");
    }
    MakeCurrent("A", "Alpha");
    viewer->UpdateInfo();
    Type(viewer->GetNameEditor(), "a/b");
    Type(viewer->GetPackSelector()->GetTextBox(), "c\\d");
    EXPECT_EQ(viewer->GetNameEditor()->GetText(), "ab");
    EXPECT_EQ(viewer->GetPackSelector()->GetText(), "cd");
    const std::vector<std::string> before = ListedNames();
    EXPECT_EQ(std::find(before.begin(), before.end(), "nul"), before.end());
    EXPECT_FALSE(fs::exists(db->dir.Path() / "Quirvel V" / "User" / ".."  / "Alpha"));
}

// A move whose target folder cannot be made (a plain file holds its place):
// false, the old file, its row and its values stay.
TEST_F(InfoViewerTest, AnEditWhoseTargetCannotBeWrittenKeepsTheOldFileAndRow)
{
    PresetInfoViewer* viewer = BuildViewer();
    ASSERT_NE(viewer, nullptr);
    std::ofstream(db->dir.Path() / "Quirvel V" / "User" / "Blocked") << "not a folder";
    MakeCurrent("A", "Alpha");
    viewer->UpdateInfo();
    Type(viewer->GetPackSelector()->GetTextBox(), "Blocked");
    Type(viewer->GetCommentsEditor(), "changed");
    EXPECT_FALSE(viewer->SaveChanges());
    ASSERT_TRUE(fs::exists(FileOf("A", "Alpha")));
    const PresetDataId kept = ReadId(FileOf("A", "Alpha"));
    EXPECT_EQ(kept.mPack, "A");
    EXPECT_EQ(kept.mComment, "warm");
    ASSERT_GE(RowOf("Alpha"), 0);
    EXPECT_EQ(database->GetModel().GetEntries()[static_cast<size_t>(RowOf("Alpha"))].identity.mPack, "A");
    EXPECT_TRUE(Popup()->isVisible());
}

// The delete question carries the count and the plural; a selection with a
// factory preset may not be deleted by a user; Ok deletes the files.
TEST_F(InfoViewerTest, DeleteAsksWithTheCountAndRefusesFactoryPresets)
{
    PresetInfoViewer* viewer = BuildViewer();
    ASSERT_NE(viewer, nullptr);
    struct Case
    {
        std::vector<std::string> names;
        std::string message;
    };
    const Case cases[] = {
        {{"Alpha"}, "Are you sure you want to delete 1 preset?"},
        {{"Alpha", "Bravo"}, "Are you sure you want to delete 2 presets?"},
        {{"Alpha", "Delta"}, "You are not allowed to delete the selected presets"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        MakeCurrent("A", "Alpha");
        view.rows.clear();
        for (const std::string& n : c.names)
            view.rows.push_back(RowOf(n));
        viewer->UpdateInfo();
        viewer->DeleteSelectedPresetsWithConfirmation();
        EXPECT_TRUE(Popup()->isVisible());
        EXPECT_EQ(PopupMessage(), c.message);
        Popup()->setVisible(false);
    }
    EXPECT_TRUE(fs::exists(FileOf("A", "Alpha")));

    view.rows = {RowOf("Alpha"), RowOf("Bravo")};
    viewer->UpdateInfo();
    viewer->DeleteSelectedPresetsWithConfirmation();
    auto* ok = dynamic_cast<IButton*>(Comp("MessagePopup Buttons 1"));
    ASSERT_NE(ok, nullptr);
    Popup()->onSmartComponentClicked(ok);
    EXPECT_FALSE(fs::exists(FileOf("A", "Alpha")));
    EXPECT_FALSE(fs::exists(FileOf("A", "Bravo")));
    EXPECT_EQ(RowOf("Alpha"), -1);
    EXPECT_TRUE(fs::exists(FileOf("B", "Charlie")));
}

// The question is about the presets shown when it was asked: a preset
// switched by the host before Ok changes nothing of what Ok deletes, and a
// factory preset is never deleted outside sound design.
TEST_F(InfoViewerTest, OkDeletesThePresetsTheQuestionWasAbout)
{
    PresetInfoViewer* viewer = BuildViewer();
    ASSERT_NE(viewer, nullptr);
    MakeCurrent("A", "Alpha");
    viewer->UpdateInfo();
    viewer->DeleteSelectedPresetsWithConfirmation();
    ASSERT_EQ(PopupMessage(), "Are you sure you want to delete 1 preset?");
    MakeCurrent("A", "Bravo");
    manager.NotifyCurrentPresetChanged();
    auto* ok = dynamic_cast<IButton*>(Comp("MessagePopup Buttons 1"));
    ASSERT_NE(ok, nullptr);
    Popup()->onSmartComponentClicked(ok);
    EXPECT_FALSE(fs::exists(FileOf("A", "Alpha")));
    EXPECT_TRUE(fs::exists(FileOf("A", "Bravo")));
    EXPECT_GE(RowOf("Bravo"), 0);

    view.rows = {RowOf("Delta")};
    database->DeleteSelectedPresets();
    EXPECT_TRUE(fs::exists(FileOf("Factory", "Delta", true)));
    EXPECT_GE(RowOf("Delta"), 0);
}

// The playlist title names the playlist's current song and item while that
// item is the preset shown, and nothing once another preset is loaded.
TEST_F(InfoViewerTest, ThePlaylistTitleNamesTheCurrentSongOfTheShownPreset)
{
    PresetInfoViewer* viewer = BuildViewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(viewer->GetPlaylistTitle(), nullptr);
    std::shared_ptr<PlaylistController> playlists =
        MakeBrowserPlaylistController(*manager.FindPresetBrowserController(), &manager, db->dir.Path() / "Resources");
    ASSERT_NE(playlists, nullptr);
    manager.FindPresetBrowserController()->SetPlaylistController(playlists);
    std::string playlist = "Gig";
    std::string song = "Opener";
    std::string error;
    ASSERT_TRUE(playlists->CreatePlaylist(playlist, error, false, {})) << error;
    ASSERT_TRUE(playlists->AddSong("Gig", song, error, false)) << error;
    playlists->AddPresetFilesToSong({{FileOf("A", "Alpha").string(), -1}, {FileOf("A", "Bravo").string(), -1}},
                                    "Gig", "Opener");
    playlists->SetCurrentPlaylist("Gig");
    ASSERT_EQ(playlists->GetItems().size(), 3u);  // the song row, then its two presets

    // A load completes: the manager takes the file's preset as current.
    const auto loaded = [this](const std::string& file) {
        PresetData preset;
        ASSERT_TRUE(PresetData::ReadPresetFile(file, preset, 0)) << file;
        manager.SetCurrentPreset(preset, fs::path(file).wstring(), 0);
    };
    struct Case
    {
        const char* what;
        int32_t item;        // the playlist item loaded; -1: a file of the browser
        std::string title;
    };
    const Case cases[] = {
        {"first item", 1, "Opener: Alpha"},
        {"second item", 2, "Opener: Bravo"},
        {"a preset of the browser", -1, ""},
        {"the first item again", 1, "Opener: Alpha"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.item >= 0) {
            ASSERT_TRUE(playlists->LoadItem(c.item, false));
            loaded(playlists->GetItems()[static_cast<size_t>(c.item)].preset.filePath);
        } else {
            loaded(FileOf("B", "Charlie").string());
        }
        EXPECT_EQ(viewer->GetPlaylistTitle()->GetText(), c.title);
    }
    Korvane::TestSupport::PaintAndSave(*Comp("Page"), "widgets/preset-info-viewer-playlist.png");
    manager.FindPresetBrowserController()->SetPlaylistController(nullptr);
}

// The browser controller's hooks: without its leave the panel keeps what it
// shows; its edit lock, like the preset's own, leaves every field read-only
// and refuses deletes.
TEST_F(InfoViewerTest, TheControllersHooksGateUpdatesAndEditing)
{
    PresetInfoViewer* viewer = BuildViewer();
    ASSERT_NE(viewer, nullptr);
    MakeCurrent("A", "Alpha");
    viewer->UpdateInfo();
    hooks->allowsInfo = false;
    MakeCurrent("A", "Bravo");
    viewer->UpdateInfo();
    EXPECT_EQ(viewer->GetNameEditor()->GetText(), "Alpha");
    hooks->allowsInfo = true;
    viewer->UpdateInfo();
    EXPECT_EQ(viewer->GetNameEditor()->GetText(), "Bravo");

    struct Case
    {
        const char* what;
        bool presetLocked;
        bool controllerLocked;
        bool editable;
    };
    for (const Case c : {Case{"unlocked", false, false, true}, Case{"the preset's lock", true, false, false},
                         Case{"the controller's lock", false, true, false}}) {
        SCOPED_TRACE(c.what);
        MakeCurrent("A", "Bravo");
        manager.GetCurrentPreset().mId.mTransientFlag1 = c.presetLocked;
        hooks->locked = c.controllerLocked;
        viewer->UpdateEditState();
        EXPECT_EQ(viewer->IsEditMode(), c.editable);
        EXPECT_EQ(viewer->GetNameEditor()->isEnabled(), c.editable);
        EXPECT_EQ(viewer->GetCommentsEditor()->isEnabled(), c.editable);
        EXPECT_EQ(viewer->GetPackSelector()->isEnabled(), c.editable);
        Popup()->setVisible(false);
        viewer->DeleteSelectedPresetsWithConfirmation();
        EXPECT_EQ(PopupMessage(), c.editable ? "Are you sure you want to delete 1 preset?"
                                             : "You are not allowed to delete the selected presets");
    }
    hooks->locked = false;
    EXPECT_TRUE(fs::exists(FileOf("A", "Bravo")));
}

// The preset manager hears why it is asked to save or refresh: "Save" after
// the panel wrote its changes carries the save-from-panel flag, a "Save"
// outside edit mode does not; the refresh after one preset's edit carries the
// list-refresh flag, one after an edit of several presets does not; neither
// flag outlives its call.
TEST_F(InfoViewerTest, SavesAndRefreshesFromThePanelAreFlaggedForTheManager)
{
    PresetInfoViewer* viewer = BuildViewer();
    ASSERT_NE(viewer, nullptr);
    std::vector<bool> saves;
    DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(viewer->GetSignal("Save", entry));
    const boost::signals2::scoped_connection listening(
        boost::any_cast<boost::signals2::signal<void()>*>(entry.mValue)->connect([&] {
            saves.push_back(manager.IsSavingFromInfoPanel());
        }));
    std::vector<bool> refreshes;
    view.onResults = [&] { refreshes.push_back(manager.IsRefreshingPresetList()); };
    const auto anyFlagged = [&refreshes] { return std::find(refreshes.begin(), refreshes.end(), true) != refreshes.end(); };

    MakeCurrent("A", "Alpha");
    viewer->UpdateInfo();
    viewer->SetEditable(false);
    manager.SetSavingFromInfoPanel(true);  // left over: the plain save clears it
    viewer->SavePreset(1);
    EXPECT_EQ(saves, std::vector<bool>{false});
    viewer->SavePreset(0);
    EXPECT_EQ(saves.size(), 1u);

    viewer->UpdateInfo();
    ASSERT_TRUE(viewer->IsEditMode());
    Type(viewer->GetCommentsEditor(), "flagged");
    refreshes.clear();
    viewer->SavePreset(1);
    EXPECT_EQ(saves, (std::vector<bool>{false, true}));
    EXPECT_EQ(ReadId(FileOf("A", "Alpha")).mComment, "flagged");
    EXPECT_TRUE(anyFlagged());
    EXPECT_FALSE(manager.IsSavingFromInfoPanel());
    EXPECT_FALSE(manager.IsRefreshingPresetList());

    // A refused change emits nothing.
    Type(viewer->GetNameEditor(), "..");
    viewer->SavePreset(1);
    EXPECT_EQ(saves.size(), 2u);

    view.rows = {RowOf("Alpha"), RowOf("Charlie")};
    viewer->UpdateInfo();
    ASSERT_EQ(viewer->GetPresetCount(), 2u);
    Type(viewer->GetSoundDesignerEditor(), "Zed");
    refreshes.clear();
    ASSERT_TRUE(viewer->SaveChanges());
    EXPECT_FALSE(refreshes.empty());
    EXPECT_FALSE(anyFlagged());
    view.onResults = nullptr;
}

// ---------------------------------------------------------------- bank lists

class BankListTest : public InfoViewerTest
{
protected:
    SmartFilledBankList* BuildList()
    {
        if (!Build(Gui())) {
            ADD_FAILURE() << Error();
            return nullptr;
        }
        auto* list = dynamic_cast<SmartFilledBankList*>(Comp("Bank List"));
        EXPECT_NE(list, nullptr);
        if (list != nullptr) {
            list->BindController(&database->GetPacksController());
            list->FillWithNames(database->GetPackNames(2), false, true);
        }
        return list;
    }
    fs::path Picture(const std::string& bank) const { return db->dir.Path() / "packs" / (bank + ".png"); }
    static void WritePicture(const fs::path& file, int w, int h, juce::Colour colour)
    {
        fs::create_directories(file.parent_path());
        juce::Image image(juce::Image::ARGB, w, h, true);
        juce::Graphics(image).fillAll(colour);
        juce::FileOutputStream out(juce::File(file.string()));
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
};

TEST_F(BankListTest, TheMenuFollowsTheKindOfBank)
{
    SmartFilledBankList* list = BuildList();
    ASSERT_NE(list, nullptr);
    WritePicture(Picture("B"), 10, 10, juce::Colours::red);
    struct Case
    {
        const char* bank;
        std::vector<std::string> entries;  // empty: no menu at all
    };
    const Case cases[] = {
        {"Factory", {}},
        {"Quirvel 2.0", {}},
        {"Vintrix Factory", {}},
        {"A", {"Delete bank A", "Rename bank A", "Export bank A", "Import image"}},
        {"B", {"Delete bank B", "Rename bank B", "Export bank B", "Import image", "Delete image"}},
        {"Fact Only", {"Delete bank Fact Only"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bank);
        MenuAnswer answer;
        list->OpenBankMenu(c.bank, nullptr);
        if (c.entries.empty()) {
            EXPECT_TRUE(answer.shown.empty());
            continue;
        }
        ASSERT_EQ(answer.shown.size(), 1u);
        EXPECT_EQ(answer.shown[0], c.entries);
    }
    // A right click on an item opens the menu; a left click does not.
    EditableButton* item = list->FindItem("A");
    ASSERT_NE(item, nullptr);
    MenuAnswer answer;
    SimulatedMouseParams p;
    p.eventComponent = item;
    p.modifiers = juce::ModifierKeys::rightButtonModifier;
    list->onSmartComponentClicked(item, MakeSimulatedMouseEvent(p));
    ASSERT_EQ(answer.shown.size(), 1u);
    EXPECT_EQ(answer.shown[0].front(), "Delete bank A");
    p.modifiers = juce::ModifierKeys::leftButtonModifier;
    list->onSmartComponentClicked(item, MakeSimulatedMouseEvent(p));
    EXPECT_EQ(answer.shown.size(), 1u);
    Korvane::TestSupport::PaintAndSave(*Comp("Page"), "widgets/bank-list.png");
}

// Rename moves the bank's folder, its picture and its rows; a refused name
// keeps everything; delete asks first, then removes files, picture and rows.
TEST_F(BankListTest, RenameAndDeleteCarryFilesPicturesAndRows)
{
    SmartFilledBankList* list = BuildList();
    ASSERT_NE(list, nullptr);
    WritePicture(Picture("A"), 10, 10, juce::Colours::red);
    MakeCurrent("A", "Alpha");

    EXPECT_TRUE(list->RenameBankEntered("A", "a/b"));
    EXPECT_EQ(Comp("MessagePopup Title")->GetText(), "Operation canceled");
    EXPECT_TRUE(fs::exists(FileOf("A", "Alpha")));
    EXPECT_TRUE(fs::exists(Picture("A")));

    {
        MenuAnswer answer;
        answer.choose = "Rename bank A";
        list->OpenBankMenu("A", nullptr);
    }
    auto* rename = dynamic_cast<TextInputPopup*>(Comp("TextInputPopup"));
    ASSERT_NE(rename, nullptr);
    EXPECT_TRUE(rename->isVisible());
    EXPECT_EQ(Comp("TextInputPopup Message")->GetText(), "Please choose a new name for this bank :");
    EXPECT_EQ(rename->GetTextEntry()->GetText(), "A");
    ASSERT_TRUE(list->RenameBankEntered("A", "Renamed"));
    EXPECT_FALSE(fs::exists(FileOf("A", "Alpha")));
    EXPECT_TRUE(fs::exists(FileOf("Renamed", "Alpha")));
    EXPECT_TRUE(fs::exists(FileOf("Renamed", "Bravo")));
    EXPECT_TRUE(fs::exists(Picture("Renamed")));
    EXPECT_FALSE(fs::exists(Picture("A")));
    database->UpdatePresetList(true, false);
    EXPECT_EQ(database->GetModel().GetEntries()[static_cast<size_t>(RowOf("Alpha"))].identity.mPack, "Renamed");

    WritePicture(Picture("B"), 10, 10, juce::Colours::blue);
    {
        MenuAnswer answer;
        answer.choose = "Delete bank B";
        list->OpenBankMenu("B", nullptr);
    }
    EXPECT_EQ(list->GetPendingBankName(), "B");
    EXPECT_TRUE(Popup()->isVisible());
    EXPECT_EQ(PopupMessage(), "Are you sure you want to delete bank B ? This will delete any presets it contains. "
                              "This process cannot be undone.");
    EXPECT_TRUE(fs::exists(FileOf("B", "Charlie")));  // nothing before Ok
    Popup()->onSmartComponentClicked(dynamic_cast<IButton*>(Comp("MessagePopup Buttons 1")));
    EXPECT_FALSE(fs::exists(FileOf("B", "Charlie")));
    database->UpdatePresetList(true, false);
    EXPECT_EQ(RowOf("Charlie"), -1);
    const std::vector<std::string> users = database->GetPackNames(1);
    EXPECT_EQ(std::find(users.begin(), users.end(), "B"), users.end());
}

// The picture list is left out of the accessibility tree by a handler of its
// own, whatever its navigation; the plain list keeps the toolkit's.
TEST_F(BankListTest, ThePictureListHasItsOwnIgnoredAccessibilityHandler)
{
    ASSERT_NE(BuildList(), nullptr);
    auto* pictures = dynamic_cast<SmartFilledBankImage*>(Comp("Bank Images"));
    ASSERT_NE(pictures, nullptr);
    for (bool arrows : {false, true}) {
        SCOPED_TRACE(arrows ? "arrow keys" : "tab");
        pictures->SetArrowKeysNavigation(arrows);
        const std::unique_ptr<juce::AccessibilityHandler> handler = pictures->createAccessibilityHandler();
        ASSERT_NE(handler, nullptr);
        EXPECT_NE(dynamic_cast<SmartFilledBankImage::SmartFilledBankImageAH*>(handler.get()), nullptr);
        EXPECT_EQ(handler->getRole(), juce::AccessibilityRole::ignored);
    }
    auto* list = dynamic_cast<SmartFilledBankList*>(Comp("Bank List"));
    ASSERT_NE(list, nullptr);
    const std::unique_ptr<juce::AccessibilityHandler> plain = list->createAccessibilityHandler();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dynamic_cast<SmartFilledBankImage::SmartFilledBankImageAH*>(plain.get()), nullptr);
}

// A picture item holds its bank's picture in its child table while the
// picture lies over it in the list; shown another bank, the item drops the
// picture of the one before.
TEST_F(BankListTest, APictureItemHoldsOnlyThePictureOfTheBankItShows)
{
    ASSERT_NE(BuildList(), nullptr);
    WritePicture(Picture("A"), 20, 20, juce::Colours::red);
    auto* pictures = dynamic_cast<SmartFilledBankImage*>(Comp("Bank Images"));
    ASSERT_NE(pictures, nullptr);
    pictures->BindController(&database->GetPacksController());
    database->GetPacksController().AddComponent(pictures);
    pictures->FillWithNames(std::vector<std::string>{"A"}, false, true);
    EditableButton* item = pictures->GetItemButton(0);
    ASSERT_NE(item, nullptr);
    DeclarativeUI::SmartComponent* image = pictures->GetItemImage(0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetComponentName(), "Bank Images image A");
    EXPECT_EQ(item->GetChild("Bank Images image A", false), image);
    EXPECT_EQ(image->getParentComponent(), pictures);
    const float s = pictures->GetListScale();
    const int pad = static_cast<int>(15.0f * s);
    const int side = std::max(0, item->getWidth() - 2 * pad);
    EXPECT_EQ(image->getBounds(),
              juce::Rectangle<int>(item->getX() + pad, item->getY() + static_cast<int>(15.0f * s), side, side));
    const juce::Rectangle<int> placed = image->getBounds();
    item->UpdateChildrenBounds();
    EXPECT_EQ(image->getBounds(), placed);

    const juce::Component::SafePointer<juce::Component> held(image);
    pictures->FillWithNames(std::vector<std::string>{"B"}, false, true);
    ASSERT_EQ(pictures->GetItemButton(0), item);
    for (size_t c = 0; c < item->GetChildCount(); ++c)
        EXPECT_NE(item->GetChildAt(c)->GetComponentName(), "Bank Images image A");
    // The dropped picture is gone from the list as well.
    EXPECT_EQ(held.getComponent(), nullptr);
    if (DeclarativeUI::SmartComponent* now = pictures->GetItemImage(0)) {
        EXPECT_EQ(now->GetComponentName(), "Bank Images image B");
    }
}

// An imported picture is cut to its centred square; "Delete image" removes it.
TEST_F(BankListTest, PicturesAreImportedAsCentredSquaresAndDeleted)
{
    SmartFilledBankList* list = BuildList();
    ASSERT_NE(list, nullptr);
    const fs::path source = db->dir.Path() / "wide.png";
    {
        fs::create_directories(source.parent_path());
        juce::Image image(juce::Image::ARGB, 300, 200, true);
        juce::Graphics g(image);
        g.fillAll(juce::Colours::black);
        g.setColour(juce::Colours::white);
        g.fillRect(50, 0, 200, 200);  // the centred square is white
        juce::FileOutputStream out(juce::File(source.string()));
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
    std::vector<FileChooserRequest> asked;
    ScopedFileChooserFactory chooser([&](const FileChooserRequest& request) -> std::unique_ptr<IFileChooser> {
        struct Answer : IFileChooser
        {
            std::string file;
            void Launch(int, std::function<void(const std::vector<std::string>&)> done) override { done({file}); }
        };
        asked.push_back(request);
        auto answer = std::make_unique<Answer>();
        answer->file = source.string();
        return answer;
    });
    {
        MenuAnswer answer;
        answer.choose = "Import image";
        list->OpenBankMenu("A", nullptr);
    }
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Import png Image");
    EXPECT_EQ(asked[0].filters, "*.png");
    ASSERT_TRUE(fs::exists(Picture("A")));
    const juce::Image stored = juce::ImageFileFormat::loadFrom(juce::File(Picture("A").string()));
    EXPECT_EQ(stored.getWidth(), 200);
    EXPECT_EQ(stored.getHeight(), 200);
    EXPECT_EQ(stored.getPixelAt(0, 100).getARGB(), juce::Colours::white.getARGB());
    EXPECT_EQ(stored.getPixelAt(199, 100).getARGB(), juce::Colours::white.getARGB());
    EXPECT_FALSE(fs::exists(Picture("A").string() + ".new"));
    // The picture list shows it from the banks' picture folder.
    auto* pictures = dynamic_cast<SmartFilledBankImage*>(Comp("Bank Images"));
    ASSERT_NE(pictures, nullptr);
    pictures->BindController(&database->GetPacksController());
    EXPECT_EQ(fs::path(pictures->GetItemImagePath("A", false, false)), Picture("A"));

    // A file that is no picture writes nothing.
    std::ofstream(db->dir.Path() / "bad.png") << "text";
    EXPECT_FALSE(SmartFilledBankList::LoadSquarePicture((db->dir.Path() / "bad.png").string()).has_value());

    {
        MenuAnswer answer;
        answer.choose = "Delete image";
        list->OpenBankMenu("A", nullptr);
    }
    EXPECT_FALSE(fs::exists(Picture("A")));
}

// ---------------------------------------------------------------- combobox

TEST_F(InfoViewerTest, TheComboboxOffersPacksOrTypesWithNewSubtypes)
{
    ASSERT_NE(BuildViewer(), nullptr);
    auto* packs = dynamic_cast<BrowserCombobox*>(Comp("Preset Pack Selector"));
    auto* types = dynamic_cast<BrowserCombobox*>(Comp("Preset Type Selector"));
    ASSERT_NE(packs, nullptr);
    ASSERT_NE(types, nullptr);
    ASSERT_NE(packs->GetTextBox(), nullptr);
    ASSERT_NE(packs->GetButton(), nullptr);

    // Packs: the user banks, the current one ticked; a choice fills the text.
    packs->SetText("B");
    {
        MenuAnswer answer;
        answer.choose = "A";
        packs->OpenMenu();
        ASSERT_EQ(answer.shown.size(), 1u);
        EXPECT_EQ(answer.shown[0], (std::vector<std::string>{"A", "B [x]"}));
    }
    EXPECT_EQ(packs->GetText(), "A");
    EXPECT_EQ(packs->GetChosenIndex(), 0);

    // Types: a sub-menu per type, each ending with " + New".
    types->SetChosenCategory("Keys");
    {
        MenuAnswer answer;
        answer.choose = "Bass > " + std::string(BrowserCombobox::kNewSubtypeItem);
        types->OpenMenu();
        ASSERT_EQ(answer.shown.size(), 1u);
        EXPECT_EQ(types->GetItems(), GetInstrumentTypeOrder());
        const auto& entries = answer.shown[0];
        for (const std::string& type : types->GetItems()) {
            const auto at = std::find(entries.begin(), entries.end(), type);
            ASSERT_NE(at, entries.end()) << type;
        }
        size_t news = 0;
        for (const std::string& e : entries)
            news += e.size() > 6 && e.compare(e.size() - 6, 6, " + New") == 0 ? 1 : 0;
        EXPECT_EQ(news, types->GetItems().size());
    }
    EXPECT_TRUE(types->IsNewSubtypeMode());
    EXPECT_EQ(types->GetChosenCategory(), "Bass");
    EXPECT_EQ(types->GetText(), "");
    // Left empty: the category chosen before comes back.
    types->GetTextBox()->NotifyEditEnded(true);
    EXPECT_EQ(types->GetChosenCategory(), "Keys");
    EXPECT_FALSE(types->IsNewSubtypeMode());

    // Down opens the same menu as the button.
    MenuAnswer answer;
    EXPECT_TRUE(packs->keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_EQ(answer.shown.size(), 1u);
}

// Down on the combobox, or a Down arrow its button reports, is a click on
// the button: the menu opens each time and the combobox's own listeners hear
// the click as the combobox's. An Up arrow is left to others.
TEST_F(InfoViewerTest, ADownArrowIsAClickOnTheComboboxButton)
{
    ASSERT_NE(BuildViewer(), nullptr);
    auto* packs = dynamic_cast<BrowserCombobox*>(Comp("Preset Pack Selector"));
    ASSERT_NE(packs, nullptr);
    ASSERT_NE(packs->GetButton(), nullptr);
    struct Clicks : DeclarativeUI::ISmartComponentListener
    {
        std::vector<DeclarativeUI::SmartComponent*> from;
        void onSmartComponentClicked(DeclarativeUI::SmartComponent* c, const juce::MouseEvent&) override
        {
            from.push_back(c);
        }
    } clicks;
    packs->AddListener(&clicks);
    MenuAnswer answer;
    EXPECT_TRUE(packs->keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_TRUE(packs->onSmartComponentArrowKey(packs->GetButton(), false));
    EXPECT_FALSE(packs->onSmartComponentArrowKey(packs->GetButton(), true));
    packs->RemoveListener(&clicks);
    EXPECT_EQ(answer.shown.size(), 2u);
    EXPECT_EQ(clicks.from, (std::vector<DeclarativeUI::SmartComponent*>{packs, packs}));
}

// Disabling the combobox hides its button and tells the GUI description's
// connections through its enablement signal; enabling brings both back.
TEST_F(InfoViewerTest, TheComboboxSignalsItsEnablement)
{
    ASSERT_NE(BuildViewer(), nullptr);
    auto* packs = dynamic_cast<BrowserCombobox*>(Comp("Preset Pack Selector"));
    ASSERT_NE(packs, nullptr);
    ASSERT_NE(packs->GetButton(), nullptr);
    std::vector<int> states;
    DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(packs->GetSignal("EnablementChanged", entry));
    const boost::signals2::scoped_connection listening(
        boost::any_cast<boost::signals2::signal<void(int)>*>(entry.mValue)->connect([&](int s) {
            states.push_back(s);
        }));
    // On screen, as in the editor: a combobox enabled under a page that is
    // not showing rests until the page shows.
    const BuilderTest::ScopedOnScreen onScreen(*root, 1000, 600);
    packs->setEnabled(true);
    states.clear();
    packs->setEnabled(false);
    EXPECT_FALSE(packs->GetButton()->isVisible());
    EXPECT_FALSE(packs->GetTextBox()->GetEditor().isEnabled());
    packs->setEnabled(true);
    EXPECT_TRUE(packs->GetButton()->isVisible());
    EXPECT_TRUE(packs->GetTextBox()->GetEditor().isEnabled());
    EXPECT_EQ(states, (std::vector<int>{0, 1}));
}

TEST_F(InfoViewerTest, TheComboboxNeedsItsItemType)
{
    const std::string bad = "<rootnode><components x=\"0\" y=\"0\" w=\"300\" h=\"100\">"
                            "<browsercombobox title=\"C\" x=\"0\" y=\"0\" w=\"200\" h=\"24\"/></components></rootnode>";
    EXPECT_FALSE(Build(bad));
    EXPECT_NE(Error().find("Attribute (item-type) required not defined"), std::string::npos) << Error();
    NewBuilder();
    builder->GetShared().mPresetManager = &manager;
    const std::string other = "<rootnode><components x=\"0\" y=\"0\" w=\"300\" h=\"100\">"
                              "<browsercombobox title=\"C\" x=\"0\" y=\"0\" w=\"200\" h=\"24\" item-type=\"Moods\">"
                              "<ibutton title=\"C button\" x=\"0\" y=\"0\" w=\"20\" h=\"20\"/>"
                              "</browsercombobox></components></rootnode>";
    ASSERT_TRUE(Build(other)) << Error();
    auto* combo = dynamic_cast<BrowserCombobox*>(Comp("C"));
    ASSERT_NE(combo, nullptr);
    MenuAnswer answer;
    combo->OpenMenu();
    ASSERT_EQ(answer.shown.size(), 1u);
    EXPECT_TRUE(answer.shown[0].empty());
}

}  // namespace
}  // namespace BuilderTest::InfoViewer
