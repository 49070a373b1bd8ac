// The playlist views built by the real builder from a small layout over a
// real preset database, real preset files and real playlist files: the
// playlist editor's selection, menus, deletes and drop positions, the
// playlists menu's targets and its 400 ms hover (on the action clock), the
// new-playlist names and the stage view.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/any.hpp>
#include <gtest/gtest.h>

#include "BuilderTestSupport.h"
#include "PresetTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/Preset/BasicPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/PresetBrowser/Database.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseIndex.h"
#include "jucekorvanelib/UserPresets/BrowserPlaylists.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/widgets/buttons/IButton.h"
#include "jucekorvanelib/dialogs/TextInputPopup.h"
#include "jucekorvanelib/widgets/files/FileChooser.h"
#include "jucekorvanelib/widgets/text/TextBox.h"
#include "jucekorvanelib/widgets/userpresets/NewPlaylistButton.h"
#include "jucekorvanelib/widgets/userpresets/PlaylistComponent.h"
#include "jucekorvanelib/widgets/userpresets/PlaylistLiveView.h"
#include "jucekorvanelib/widgets/userpresets/PlaylistsMenu.h"
#include "jucekorvanelib/widgets/userpresets/UserPresetsRegistration.h"
#include "testsupport/Artefacts.h"

namespace BuilderTest {
namespace {

namespace fs = std::filesystem;
using namespace Korvane::JuceKorvaneLib;

constexpr int kRowH = 30;

const char* kPopups =
    "<message-popup title=\"MessagePopup\" x=\"0\" y=\"0\" w=\"300\" h=\"150\">"
    "<smartcomponent title=\"MessagePopup Title\" x=\"0\" y=\"0\" w=\"300\" h=\"20\"/>"
    "<smartcomponent title=\"MessagePopup Message\" x=\"0\" y=\"20\" w=\"300\" h=\"60\"/>"
    "<ibutton title=\"MessagePopup Buttons 1\" x=\"20\" y=\"110\" w=\"80\" h=\"30\"/>"
    "</message-popup>"
    "<text-input-popup title=\"TextInputPopup\" x=\"0\" y=\"0\" w=\"300\" h=\"160\">"
    "<smartcomponent title=\"TextInputPopup Title\" x=\"10\" y=\"5\" w=\"280\" h=\"30\"/>"
    "<smartcomponent title=\"TextInputPopup Message\" x=\"10\" y=\"40\" w=\"280\" h=\"30\"/>"
    "<textbox title=\"TextInputPopup Text Entry\" x=\"10\" y=\"80\" w=\"280\" h=\"30\" editable=\"1\"/>"
    "<ibutton title=\"TextInputPopup Buttons 1\" x=\"20\" y=\"120\" w=\"80\" h=\"30\"/>"
    "<ibutton title=\"TextInputPopup Buttons 2\" x=\"110\" y=\"120\" w=\"80\" h=\"30\"/>"
    "</text-input-popup>";

std::string Layout(bool popups, bool labels)
{
    const std::string look = "item-h=\"30\" text-color=\"0xFFE8E8E8\" text-color-active=\"0xFFFFFFFF\" "
                             "text-color-grey=\"0xFF8A9098\" item-active-color=\"0xFF2A5080\" "
                             "item-hover-color=\"0xFF303840\" separator-color=\"0xFF2A3038\" "
                             "dragging-line-color=\"0xFFFFB040\" text-x=\"8\" text-justify=\"33\" bg-color=\"0xFF15191E\" fontsize=\"14\"";
    const std::string live = "item-height=\"40\" item-text-x-pos=\"14\" item-text-color-active=\"0xFF101418\" "
                             "item-text-color-inactive=\"0xFFE8E8E8\" item-bg-color-active=\"0xFFFFB040\" "
                             "item-hover-color=\"0xFF303840\" bg-color=\"0xFF1C2128\" fontsize=\"16\"";
    return std::string("<rootnode><components x=\"0\" y=\"0\" w=\"1000\" h=\"600\">") + (popups ? kPopups : "") +
           "<playlistsmenu title=\"Playlist Titles\" x=\"10\" y=\"10\" w=\"200\" h=\"30\" " + look + "/>"
           "<newplaylistbutton title=\"New Playlist\" x=\"10\" y=\"560\" w=\"200\" h=\"30\" text=\"+ New Playlist\"/>" +
           (labels ? "<smartcomponent title=\"Editor Current Playlist Name\" x=\"230\" y=\"10\" w=\"400\" h=\"20\" "
                     "text-color=\"0xFFFFFFFF\" fontsize=\"16\"/>"
                     "<smartcomponent title=\"Editor Current Playlist Info\" x=\"230\" y=\"30\" w=\"400\" h=\"16\" "
                     "text-color=\"0xFF8A9098\" fontsize=\"11\"/>"
                   : "") +
           "<zoomablecomponent title=\"Editor Zoomable\" x=\"230\" y=\"50\" w=\"450\" h=\"500\" "
           "attached_comp=\"Editor\" zooming=\"0\">"
           "<playlistcomponent title=\"Editor\" x=\"0\" y=\"0\" w=\"450\" h=\"10\" " + look + "/>"
           "</zoomablecomponent>"
           "<button title=\"Stage Choose Playlist Menu Button\" x=\"700\" y=\"10\" w=\"280\" h=\"30\" text=\"Playlists\"/>"
           "<zoomablecomponent title=\"Playlist Live Viewport\" x=\"700\" y=\"50\" w=\"280\" h=\"200\" "
           "attached_comp=\"Live Songs\" zooming=\"0\">"
           "<liveplaylistpanel title=\"Live Songs\" x=\"0\" y=\"0\" w=\"280\" h=\"10\" " + live + "/>"
           "</zoomablecomponent>"
           "<zoomablecomponent title=\"Playlist Content Viewport\" x=\"700\" y=\"260\" w=\"280\" h=\"300\" "
           "attached_comp=\"Live Playlist Component\" zooming=\"0\">"
           "<liveplaylistcomponent title=\"Live Playlist Component\" x=\"0\" y=\"0\" w=\"280\" h=\"10\" " + live + "/>"
           "</zoomablecomponent>"
           "</components></rootnode>";
}

struct RecordingManager : BasicPresetManager
{
    void AddUsageEvent(const std::string& category, const std::string& event, const nlohmann::json& content,
                       int32_t revision) override
    {
        (void)content, (void)revision;
        events.push_back(category + " " + event);
    }
    using BasicPresetManager::AddUsageEvent;
    // Loads are recorded, not applied: no instrument stands behind.
    void RequestPresetLoad(const PresetLoadRequest& request) override { loads.push_back(request); }
    // A keyboard that shows playlist items, while one is connected.
    bool HasPlaylistDisplay() override { return keyboard; }
    void ShowPlaylistInfo(const std::string& item, const std::string& song) override
    {
        keyboardShows.push_back(item + " / " + song);
    }
    std::vector<std::string> events;
    std::vector<PresetLoadRequest> loads;
    bool keyboard = false;
    std::vector<std::string> keyboardShows;
};

// A result list as the drop targets see it: it drags the presets of its files.
struct FakeSource : juce::Component, IPresetDragSource
{
    std::vector<std::string> files;
    std::string GetFirstPresetPath() override { return files.empty() ? std::string() : files.front(); }
    std::vector<std::pair<PresetData, std::string>> GetDraggedPresets() override
    {
        std::vector<std::pair<PresetData, std::string>> out;
        for (const std::string& f : files) {
            PresetData d;
            if (PresetData::ReadPresetFile(f, d, 0))
                out.emplace_back(d, f);
        }
        return out;
    }
    int GetDraggedPresetCount() override { return static_cast<int>(files.size()); }
};

struct MenuItem
{
    int id;
    std::string text;
    bool enabled;
    bool operator==(const MenuItem&) const = default;
    friend void PrintTo(const MenuItem& m, std::ostream* os) { *os << m.id << " " << m.text << " " << m.enabled; }
};

std::vector<MenuItem> ItemsOf(const juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        items.push_back({it.getItem().itemID, it.getItem().text.toStdString(), it.getItem().isEnabled});
    return items;
}

class PlaylistViewTest : public BuilderFixture
{
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        RegisterUserPresetsElements(builder->GetElementRegistry());
        const fs::path root = dir / "Presets";
        for (const char* name : {"Warm Pad", "Deep Bass", "Bright Lead", "Soft Keys", "Glass Bell"})
            files[name] = WritePreset(root / "Quirvel V" / "User" / "Bank" / name, name);
        manager.SetSaveRoot(root);
        // The plug-in's browser: its playlists come when the manager starts it.
        auto controller = std::make_unique<PresetBrowserController>(
            (root / "db.db3").string(), &manager, std::vector<std::string>(), BrowserDatabaseMakers(dir / "Resources"));
        browser = controller.get();
        auto* index = dynamic_cast<PresetDatabaseIndex*>(controller->GetPresetIndex());
        ASSERT_NE(index, nullptr);
        manager.SetPresetBrowserController(std::move(controller));
        model = dynamic_cast<PlaylistController*>(browser->GetPlaylistController());
        ASSERT_NE(model, nullptr);
        index->GetScanner().WaitForScan();
        index->GetBrowser().FinishPopulation();
        database = &index->GetBrowser();
        builder->GetShared().mPresetManager = &manager;
        DeclarativeUI::ActionClock::SetSource([this] { return nowNs; });
    }
    void TearDown() override
    {
        DeclarativeUI::ActionClock::Reset();
        BuilderFixture::TearDown();
    }
    static std::string WritePreset(const fs::path& file, const std::string& name)
    {
        PresetData data;
        data.mId.mName = name;
        data.mId.mPack = "Bank";
        data.mId.mInstrumentId = 66;
        data.mId.mInstrumentVersion = "1.0.0";
        data.mId.mSoundDesigner = "Designer";
        data.mId.mType = "Pad";
        data.mParameters["Cutoff"] = 0.5f;
        EXPECT_TRUE(PresetData::WritePresetFile(file, data)) << file;
        return file.generic_string();
    }
    // A playlist of songs, each with its presets by name.
    void MakePlaylist(const std::string& name,
                      const std::vector<std::pair<std::string, std::vector<std::string>>>& songs)
    {
        std::string playlist = name;
        std::string error;
        ASSERT_TRUE(model->CreatePlaylist(playlist, error, false, {})) << error;
        for (const auto& [song, presets] : songs) {
            std::string s = song;
            ASSERT_TRUE(model->AddSong(name, s, error, false)) << error;
            for (const std::string& preset : presets)
                model->AddPresetFileToSong(files.at(preset), name, song);
        }
        model->RefreshPlaylists();
        Pump();
    }
    // Runs the calls posted to the message thread.
    static void Pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil(10); }
    bool BuildViews(bool popups = true, bool labels = true)
    {
        if (!Build(Layout(popups, labels)))
            return false;
        editor = dynamic_cast<PlaylistComponent*>(Comp("Editor"));
        menu = dynamic_cast<PlaylistsMenu*>(Comp("Playlist Titles"));
        panel = dynamic_cast<PlaylistLivePanel*>(Comp("Live Songs"));
        button = dynamic_cast<NewPlaylistButton*>(Comp("New Playlist"));
        return editor != nullptr && menu != nullptr && panel != nullptr && button != nullptr;
    }
    // "Gig": Intro (Warm Pad, Deep Bass, Bright Lead), Outro (Soft Keys):
    // rows 0 song, 1-3 presets, 4 song, 5 preset.
    void OpenGig()
    {
        MakePlaylist("Gig", {{"Intro", {"Warm Pad", "Deep Bass", "Bright Lead"}}, {"Outro", {"Soft Keys"}}});
        model->SetCurrentPlaylist("Gig");
        Pump();
        ASSERT_EQ(model->GetItems().size(), 6u);
        ASSERT_EQ(editor->GetRowCount(), 6);
    }
    std::vector<std::string> ItemNames() const
    {
        std::vector<std::string> names;
        for (const PlaylistItem& item : model->GetItems())
            names.push_back(item.isSong ? "[" + item.song.name + "]" : item.preset.name);
        return names;
    }
    template <class Sig>
    boost::signals2::signal<Sig>* SignalOf(DeclarativeUI::SmartComponent& c, const std::string& name)
    {
        DeclarativeUI::SignalSlotEntry entry;
        if (!c.GetSignal(name, entry))
            return nullptr;
        return boost::any_cast<boost::signals2::signal<Sig>*>(entry.mValue);
    }
    static juce::DragAndDropTarget::SourceDetails Details(const std::string& description, juce::Component* source,
                                                          int x, int y)
    {
        return {juce::var(juce::String(description)), source, {x, y}};
    }
    void Advance(int ms) { nowNs += int64_t{ms} * 1000000; }
    // The hover timer's callback, as the toolkit runs it while it ticks.
    void Tick()
    {
        if (menu->IsTicking())
            menu->timerCallback();
    }

    PresetTest::TempDir dir;
    std::map<std::string, std::string> files;
    RecordingManager manager;
    PresetBrowserController* browser = nullptr;
    DatabaseBrowserController* database = nullptr;
    PlaylistController* model = nullptr;
    PlaylistComponent* editor = nullptr;
    PlaylistsMenu* menu = nullptr;
    PlaylistLivePanel* panel = nullptr;
    NewPlaylistButton* button = nullptr;
    int64_t nowNs = 1000000000;
};

TEST_F(PlaylistViewTest, TheEditorShowsTheRowsOfTheCurrentPlaylist)
{
    ASSERT_TRUE(BuildViews()) << Error();
    // No playlist open: no row, the height of no minimum component.
    EXPECT_EQ(editor->GetRowCount(), 0);
    EXPECT_EQ(editor->getHeight(), 10);
    OpenGig();
    EXPECT_EQ(editor->getHeight(), 6 * kRowH);
    EXPECT_EQ(editor->GetRow(0)->GetText(), "Intro");
    EXPECT_EQ(editor->GetRow(4)->GetText(), "Outro");
    EXPECT_EQ(editor->GetRow(2)->GetName(), "Editor_Item_2");
    EXPECT_EQ(Comp("Editor Current Playlist Name")->GetText(), "Gig");
    ASSERT_EQ(menu->GetRowCount(), 1);
    EXPECT_EQ(menu->GetRow(0)->GetText(), "Gig");
    // An empty playlist leaves no rows.
    MakePlaylist("Empty", {});
    model->SetCurrentPlaylist("Empty");
    EXPECT_EQ(editor->GetRowCount(), 0);
    EXPECT_EQ(editor->getHeight(), 10);
}

TEST_F(PlaylistViewTest, ARowsTextStartsAtTheViewsTextMarginAndKeepsItsOwnOtherEdges)
{
    ASSERT_TRUE(BuildViews()) << Error();
    MakePlaylist("Gig", {});
    ASSERT_EQ(menu->GetRowCount(), 1);
    Button& row = *menu->GetRow(0);
    ASSERT_EQ(row.getWidth(), 200);
    // The view's text-x is 8: the text runs from there to the row's right edge.
    EXPECT_EQ(row.GetTextDrawable().GetLocalBounds(), juce::Rectangle<float>(8.0f, 0.0f, 192.0f, kRowH));
    // A row whose text stops 20 px short of its right edge and 2 px inside
    // its top and bottom keeps those three edges through a layout.
    row.GetTextDrawable().SetLocalBounds({0.0f, 2.0f, 180.0f, kRowH - 4.0f});
    menu->UpdateChildrenBounds();
    EXPECT_EQ(row.GetTextDrawable().GetLocalBounds(), juce::Rectangle<float>(8.0f, 2.0f, 172.0f, kRowH - 4.0f));
    // Laid out again, nothing moves.
    menu->UpdateChildrenBounds();
    EXPECT_EQ(row.GetTextDrawable().GetLocalBounds(), juce::Rectangle<float>(8.0f, 2.0f, 172.0f, kRowH - 4.0f));
}

TEST_F(PlaylistViewTest, ClicksSelectRowsAndAPlainClickLoadsAPreset)
{
    ASSERT_TRUE(BuildViews()) << Error();
    OpenGig();
    struct Click
    {
        int row;
        bool shift, ctrl, right;
    };
    const struct
    {
        const char* name;
        std::vector<Click> clicks;
        std::set<int32_t> selection;
        int32_t anchor;
        int32_t kind;
        size_t loads;  // the preset loads the clicks asked for
    } cases[] = {
        {"plain on a preset loads it", {{2, false, false, false}}, {2}, 2, 1, 1},
        {"plain on the only selected row keeps it", {{2, false, false, false}, {2, false, false, false}}, {2}, 2, 1, 2},
        {"plain on a song row loads nothing", {{0, false, false, false}}, {0}, 0, 2, 0},
        {"shift over songs takes only presets",
         {{1, false, true, false}, {5, true, false, false}}, {1, 2, 3, 5}, 5, 1, 0},
        {"shift onto a song row takes the kind of the clicked row",
         {{1, false, true, false}, {4, true, false, false}}, {1, 2, 3}, 4, 2, 0},
        {"ctrl adds a row of the same kind", {{1, false, true, false}, {3, false, true, false}}, {1, 3}, 3, 1, 0},
        {"ctrl on another kind starts again", {{1, false, true, false}, {4, false, true, false}}, {4}, 4, 2, 0},
        {"ctrl on a selected row deselects it and drops the anchor",
         {{1, false, true, false}, {3, false, true, false}, {3, false, true, false}}, {1}, -1, 1, 0},
        {"shift without an anchor adds like ctrl",
         {{3, false, true, false}, {3, false, true, false}, {2, true, false, false}}, {2}, 2, 1, 0},
        {"right on an unselected row keeps the selection",
         {{1, false, true, false}, {2, false, true, false}, {3, false, false, true}}, {1, 2}, 3, 1, 0},
        {"right with nothing selected selects the row", {{5, false, false, true}}, {5}, 5, 1, 0},
    };
    int menus = 0;
    DeclarativeUI::ScopedMenuRunner runner([&menus](const juce::PopupMenu&, const juce::PopupMenu::Options&) {
        ++menus;
        return 0;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor->SelectedItemChanged(-1);
        const size_t loadsBefore = manager.loads.size();
        menus = 0;
        int rights = 0;
        for (const Click& k : c.clicks) {
            editor->HandleRowClick(k.row, k.shift, k.ctrl, k.right, false);
            rights += k.right ? 1 : 0;
        }
        EXPECT_EQ(editor->GetSelection(), c.selection);
        EXPECT_EQ(editor->GetAnchorRow(), c.anchor);
        EXPECT_EQ(editor->GetSelectionKind(), c.kind);
        EXPECT_EQ(manager.loads.size() - loadsBefore, c.loads);
        if (c.loads > 0) {
            EXPECT_EQ(model->GetCurrentItem(), c.clicks.back().row);
        }
        EXPECT_EQ(menus, rights);
        EXPECT_EQ(model->GetSelection(), c.selection);
    }
}

TEST_F(PlaylistViewTest, TheRowMenuOffersWhatTheSelectionAllows)
{
    for (const bool popups : {true, false}) {
        SCOPED_TRACE(popups ? "with popups" : "without the GUI's popups or labels");
        if (!popups) {
            NewBuilder();
            RegisterUserPresetsElements(builder->GetElementRegistry());
            builder->GetShared().mPresetManager = &manager;
        }
        ASSERT_TRUE(BuildViews(popups, popups)) << Error();
        if (popups)
            OpenGig();
        else
            model->SetCurrentPlaylist("Gig");
        ASSERT_EQ(editor->GetRowCount(), 6);
        std::vector<MenuItem> shown;
        DeclarativeUI::ScopedMenuRunner runner([&shown](const juce::PopupMenu& m, const juce::PopupMenu::Options&) {
            shown = ItemsOf(m);
            return 0;
        });
        const std::vector<MenuItem> presetsEmptyClipboard =
            popups ? std::vector<MenuItem>{{2, "Rename", true}, {1, "Copy", true}, {3, "Paste", false},
                                           {4, "Delete", true}, {5, "Duplicate", true}}
                   // (the rows copied in the first round are still on the clipboard)
                   : std::vector<MenuItem>{{1, "Copy", true}, {3, "Paste", true}, {5, "Duplicate", true}};
        editor->HandleRowClick(2, false, true, false, false);
        editor->HandleRowClick(2, false, false, true, false);
        EXPECT_EQ(shown, presetsEmptyClipboard);
        // With rows copied, "Paste" is offered.
        editor->CopySelection();
        editor->HandleRowClick(3, false, false, true, false);
        EXPECT_TRUE(std::find(shown.begin(), shown.end(), MenuItem{3, "Paste", true}) != shown.end());
        // Song rows: neither "Copy" nor "Duplicate".
        editor->SelectedItemChanged(-1);
        editor->HandleRowClick(4, false, false, true, false);
        for (const MenuItem& item : shown)
            EXPECT_TRUE(item.id != 1 && item.id != 5) << item.text;
        // Without the popups the editor's own menu has no "Save Playlist As"
        // and the delete key asks nothing.
        editor->ShowPlaylistMenu();
        EXPECT_EQ(std::count_if(shown.begin(), shown.end(), [](const MenuItem& i) { return i.id == 2; }),
                  popups ? 1 : 0);
        if (!popups) {
            EXPECT_FALSE(editor->AskDeleteSelection());
            EXPECT_EQ(Comp("Editor Current Playlist Name"), nullptr);
        }
    }
}

TEST_F(PlaylistViewTest, DeletingAsksForTheAnchorAloneWhenItLiesOutsideTheSelection)
{
    ASSERT_TRUE(BuildViews()) << Error();
    OpenGig();
    auto* popup = dynamic_cast<MessagePopup*>(Comp("MessagePopup"));
    ASSERT_NE(popup, nullptr);
    // Rows 1 and 2 selected, the menu opened on row 3: "Delete" asks about row 3.
    editor->HandleRowClick(1, false, true, false, false);
    editor->HandleRowClick(2, false, true, false, false);
    {
        DeclarativeUI::ScopedMenuRunner runner(
            [](const juce::PopupMenu&, const juce::PopupMenu::Options&) { return PlaylistComponent::kDelete; });
        editor->HandleRowClick(3, false, false, true, false);
    }
    EXPECT_EQ(popup->GetPopupMessage(), "Are you sure you want to delete 1 Preset ?\n");
    ASSERT_TRUE(popup->mButtons[1].callback);
    popup->mButtons[1].callback();
    EXPECT_EQ(ItemNames(), (std::vector<std::string>{"[Intro]", "Warm Pad", "Deep Bass", "[Outro]", "Soft Keys"}));
    // The anchor in the selection: the whole selection, in the plural.
    editor->HandleRowClick(1, false, true, false, false);
    editor->HandleRowClick(2, false, true, false, false);
    ASSERT_TRUE(editor->AskDeleteSelection());
    EXPECT_EQ(popup->GetPopupMessage(), "Are you sure you want to delete 2 Presets ?\n");
    popup->mButtons[1].callback();
    EXPECT_EQ(ItemNames(), (std::vector<std::string>{"[Intro]", "[Outro]", "Soft Keys"}));
    // Delete with a modifier held asks nothing.
    editor->HandleRowClick(2, false, false, false, false);
    popup->SetPopupMessage("untouched");
    EXPECT_FALSE(editor->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ(popup->GetPopupMessage(), "untouched");
}

// The answer deletes what the question was about: a row the playlist
// selects meanwhile (a MIDI message stepping to the next preset) is kept.
TEST_F(PlaylistViewTest, TheAnswerDeletesTheRowAskedAboutNotOneSelectedMeanwhile)
{
    ASSERT_TRUE(BuildViews()) << Error();
    OpenGig();
    auto* popup = dynamic_cast<MessagePopup*>(Comp("MessagePopup"));
    ASSERT_NE(popup, nullptr);
    editor->SelectedItemChanged(1);
    ASSERT_TRUE(editor->AskDeleteSelection());
    EXPECT_EQ(popup->GetPopupMessage(), "Are you sure you want to delete 1 Preset ?\n");
    editor->SelectedItemChanged(2);
    ASSERT_TRUE(popup->mButtons[1].callback);
    popup->mButtons[1].callback();
    EXPECT_EQ(ItemNames(), (std::vector<std::string>{"[Intro]", "Deep Bass", "Bright Lead", "[Outro]", "Soft Keys"}));
}

TEST_F(PlaylistViewTest, DropPositionsFollowTheRowHalvesAndSnapSongsToSongBoundaries)
{
    ASSERT_TRUE(BuildViews()) << Error();
    OpenGig();
    // Rows are 30 pixels: row r spans [30r, 30r + 30).
    const struct
    {
        const char* name;
        int dragged;  // the selected row
        int y;
        int32_t index;
    } cases[] = {
        {"upper half of row 2", 1, 65, 1},
        {"lower half of row 2", 1, 80, 2},
        {"upper half of the first row", 1, 5, 0},
        {"below the last row", 1, 400, 5},
        {"a song over the upper half of the first row", 4, 5, -1},
        {"a song nearer the start of its song", 4, 40, -1},
        {"a song nearer the next song", 4, 100, 3},
        {"a song over the last song goes to its start", 4, 140, 3},
        {"a song below the last row", 4, 400, 5},
    };
    FakeSource none;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor->SelectedItemChanged(c.dragged);
        editor->itemDragMove(Details(PlaylistComponent::kDragDescription, editor, 10, c.y));
        EXPECT_EQ(editor->GetDropIndex({10, c.y}), c.index);
        editor->itemDragExit(Details(PlaylistComponent::kDragDescription, editor, 10, c.y));
    }
    // Rows dragged within the editor move there.
    editor->SelectedItemChanged(1);
    editor->BeginRowDrag();
    editor->itemDragMove(Details(PlaylistComponent::kDragDescription, editor, 10, 170));
    editor->DropRows(editor->GetDropIndex({10, 170}));
    EXPECT_EQ(ItemNames(), (std::vector<std::string>{"[Intro]", "Deep Bass", "Bright Lead", "[Outro]", "Soft Keys",
                                                     "Warm Pad"}));
    // Rows read by another drop target on their way: the drop feedback of
    // dragged presets (the song of the row under the mouse highlighted), in
    // place of the line between the rows.
    editor->SelectedItemChanged(2);
    editor->BeginRowDrag();
    editor->itemDragMove(Details(PlaylistComponent::kDragDescription, editor, 10, 65));
    EXPECT_EQ(editor->GetDropHighlightRow(), -1);
    editor->mDraggedPresets = editor->GetDraggedPresets();
    editor->mDraggedPresetsReady = true;
    editor->itemDragMove(Details(PlaylistComponent::kDragDescription, editor, 10, 65));
    EXPECT_EQ(editor->GetDropHighlightRow(), 0) << "the song row of the row under the mouse";
    editor->itemDragExit(Details(PlaylistComponent::kDragDescription, editor, 10, 65));
    editor->ClearDraggedPresets();
    // Rows of another playlist editor are refused.
    PlaylistComponent other("Other", model);
    EXPECT_FALSE(editor->isInterestedInDragSource(Details(PlaylistComponent::kDragDescription, &other, 10, 10)));
    EXPECT_TRUE(editor->isInterestedInDragSource(Details("ROW_PRESET_DRAG", &none, 10, 10)));
}

TEST_F(PlaylistViewTest, ArrowKeysStepTheCurrentItemAndStopAtTheFirstRow)
{
    ASSERT_TRUE(BuildViews()) << Error();
    OpenGig();
    const juce::KeyPress up(juce::KeyPress::upKey), down(juce::KeyPress::downKey);
    // No current item: the arrows are not the editor's.
    EXPECT_FALSE(editor->keyPressed(down));
    EXPECT_FALSE(editor->keyPressed(up));
    ASSERT_TRUE(model->LoadItem(1, false));
    EXPECT_TRUE(editor->keyPressed(down));
    EXPECT_EQ(model->GetCurrentItem(), 2);
    EXPECT_TRUE(editor->keyPressed(up));
    EXPECT_EQ(model->GetCurrentItem(), 1);
    // Up from the first preset reaches the song row, then stays at row 0.
    EXPECT_TRUE(editor->keyPressed(up));
    EXPECT_EQ(model->GetCurrentItem(), 0);
    EXPECT_TRUE(editor->keyPressed(up));
    EXPECT_EQ(model->GetCurrentItem(), 0);
}

TEST_F(PlaylistViewTest, ThePlaylistsMenuMovesPlaylistsToTheTargetItsRowsGive)
{
    ASSERT_TRUE(BuildViews()) << Error();
    // A menu without rows gives -2, which the model refuses.
    EXPECT_EQ(menu->GetDropIndex({10, 10}), -2);
    for (const char* name : {"A", "B", "C"})
        MakePlaylist(name, {{"S", {"Warm Pad"}}});
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    ASSERT_EQ(menu->GetRowCount(), 3);
    const auto names = [this] {
        std::vector<std::string> out;
        for (const PlaylistEntry& e : model->GetPlaylists())
            out.push_back(e.name);
        return out;
    };
    ASSERT_EQ(names(), (std::vector<std::string>{"A", "B", "C"}));
    const struct
    {
        const char* name;
        int y;
        int32_t target;
    } targets[] = {
        {"upper half of the first row", 5, -1},
        {"lower half of row 1", 50, 1},
        {"between row 1's bottom and row 2's middle", 62, 1},
        {"below the last row", 200, 2},
    };
    for (const auto& t : targets) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(menu->GetDropIndex({10, t.y}), t.target);
    }
    // Row 2 (C) dropped on the upper half of the first row goes to the front.
    model->MovePlaylist(2, menu->GetDropIndex({10, 5}));
    model->RefreshPlaylists();
    EXPECT_EQ(names(), (std::vector<std::string>{"C", "A", "B"}));
    model->MovePlaylist(0, -2);
    model->RefreshPlaylists();
    EXPECT_EQ(names(), (std::vector<std::string>{"C", "A", "B"}));
}

TEST_F(PlaylistViewTest, HoveringAPresetOverARowFor400msOpensThatPlaylistOnce)
{
    ASSERT_TRUE(BuildViews()) << Error();
    for (const char* name : {"A", "B"})
        MakePlaylist(name, {{"S", {"Warm Pad"}}});
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    ASSERT_EQ(menu->GetRowCount(), 2);
    FakeSource source;
    source.files = {files.at("Deep Bass")};
    const int rowB = kRowH + 10;
    menu->itemDragEnter(Details("ROW_PRESET_DRAG", &source, 10, rowB));
    menu->itemDragMove(Details("ROW_PRESET_DRAG", &source, 10, rowB));
    Advance(399);
    Tick();
    EXPECT_EQ(model->GetCurrentPlaylist(), "");
    Advance(1);
    Tick();
    EXPECT_EQ(model->GetCurrentPlaylist(), "B");
    EXPECT_EQ(menu->GetOpenedRow(), 1);
    // Staying over the row opens it no second time.
    model->SetCurrentPlaylist("A");
    for (int i = 0; i < 3; ++i) {
        menu->itemDragMove(Details("ROW_PRESET_DRAG", &source, 12, rowB));
        Advance(400);
        Tick();
    }
    EXPECT_EQ(model->GetCurrentPlaylist(), "A");
    EXPECT_FALSE(menu->IsTicking());
    // Another row, 400 ms: that one opens.
    model->SetCurrentPlaylist("B");
    menu->itemDragMove(Details("ROW_PRESET_DRAG", &source, 10, 5));
    Advance(400);
    Tick();
    EXPECT_EQ(model->GetCurrentPlaylist(), "A");
    menu->itemDragExit(Details("ROW_PRESET_DRAG", &source, 10, 5));
    EXPECT_FALSE(menu->GetDropRow().has_value());
}

// While the database is being populated, deleting a song cleans the rows up
// inside the population's transaction: of two like deletions inside an open
// transaction, the one made while the population runs asks for one
// transaction fewer than the one made outside it.
TEST_F(PlaylistViewTest, DeletingASongDuringThePopulationUsesItsTransaction)
{
    ASSERT_TRUE(BuildViews()) << Error();
    MakePlaylist("Two", {{"A", {"Warm Pad"}}, {"B", {"Soft Keys"}}});
    model->SetCurrentPlaylist("Two");
    Pump();
    ASSERT_EQ(ItemNames(), (std::vector<std::string>{"[A]", "Warm Pad", "[B]", "Soft Keys"}));
    PresetTest::LogCapture log;
    CLog::GetInstance().SetCategoryLevel("database", kLogError);
    Database* db = model->GetModel().GetDatabase();
    ASSERT_NE(db, nullptr);
    const auto refusedBegins = [&](bool populating, int32_t songRow) {
        log.Clear();
        database->SetPopulating(populating);
        ScopedTransaction outer(*db);
        EXPECT_TRUE(outer.IsActive());
        editor->HandleRowClick(songRow, false, false, false, false);
        editor->DeleteItems(1);
        EXPECT_TRUE(outer.Commit());
        database->SetPopulating(false);
        return log.Count("could not begin a transaction");
    };
    const size_t outside = refusedBegins(false, 2);  // B
    EXPECT_EQ(ItemNames(), (std::vector<std::string>{"[A]", "Warm Pad"}));
    const size_t during = refusedBegins(true, 0);  // A
    EXPECT_EQ(ItemNames(), (std::vector<std::string>{}));
    EXPECT_EQ(during + 1, outside);
}

// While the export dialog is open the popup says to wait and offers no
// button to close it.
TEST_F(PlaylistViewTest, TheExportWaitOffersNoButton)
{
    ASSERT_TRUE(BuildViews()) << Error();
    MakePlaylist("A", {{"S", {"Warm Pad"}}});
    auto* popup = dynamic_cast<MessagePopup*>(Comp("MessagePopup"));
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->mButtons[0].button, nullptr);
    // the dialog stays open: it never answers
    struct PendingChooser : IFileChooser
    {
        void Launch(int, std::function<void(const std::vector<std::string>&)>) override {}
    };
    ScopedFileChooserFactory chooser([](const FileChooserRequest&) { return std::make_unique<PendingChooser>(); });
    menu->Export("A");
    EXPECT_NE(popup->GetPopupMessage().find("Exporting, please wait . . ."), std::string::npos);
    EXPECT_EQ(popup->GetPopupButtonText(1), "Please wait");
    EXPECT_FALSE(popup->mButtons[0].button->isVisible());
}

// Every move over a row starts the 400 ms wait again: a preset kept moving
// over a row opens it only once it rests there.
TEST_F(PlaylistViewTest, MovingOverARowStartsTheWaitAgain)
{
    ASSERT_TRUE(BuildViews()) << Error();
    for (const char* name : {"A", "B"})
        MakePlaylist(name, {{"S", {"Warm Pad"}}});
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    ASSERT_EQ(menu->GetRowCount(), 2);
    FakeSource source;
    source.files = {files.at("Deep Bass")};
    const int rowB = kRowH + 10;
    menu->itemDragEnter(Details("ROW_PRESET_DRAG", &source, 10, rowB));
    for (int x : {10, 14, 18, 22}) {
        menu->itemDragMove(Details("ROW_PRESET_DRAG", &source, x, rowB));
        Advance(300);
        Tick();
    }
    EXPECT_EQ(model->GetCurrentPlaylist(), "");
    EXPECT_TRUE(menu->IsTicking());
    Advance(100);
    Tick();
    EXPECT_EQ(model->GetCurrentPlaylist(), "B");
}

TEST_F(PlaylistViewTest, PresetsDroppedOnAMenuRowJoinTheEndOfThatPlaylist)
{
    ASSERT_TRUE(BuildViews()) << Error();
    MakePlaylist("A", {{"S", {"Warm Pad"}}});
    MakePlaylist("B", {{"First", {"Warm Pad"}}, {"Last", {"Soft Keys"}}});
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    FakeSource source;
    source.files = {files.at("Deep Bass"), files.at("Bright Lead"), files.at("Glass Bell")};
    const int rowB = kRowH + 10;
    menu->itemDragMove(Details("ROW_PRESET_DRAG", &source, 10, rowB));
    menu->itemDropped(Details("ROW_PRESET_DRAG", &source, 10, rowB));
    model->SetCurrentPlaylist("B");
    EXPECT_EQ(ItemNames(), (std::vector<std::string>{"[First]", "Warm Pad", "[Last]", "Soft Keys", "Deep Bass",
                                                     "Bright Lead", "Glass Bell"}));
    EXPECT_EQ(std::count(manager.events.begin(), manager.events.end(), "Preset DropInPlaylist"), 3);
    EXPECT_FALSE(menu->GetDropRow().has_value());
    // The playlist's file names them too.
    const fs::path file = dir / "Presets" / "Quirvel V" / "Playlists" / "B" / "B.json";
    ASSERT_TRUE(fs::exists(file));
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* name : {"Deep Bass", "Bright Lead", "Glass Bell"})
        EXPECT_NE(text.find(name), std::string::npos) << name;
}

TEST_F(PlaylistViewTest, TheNewPlaylistButtonProposesTheFirstFreeName)
{
    ASSERT_TRUE(BuildViews()) << Error();
    MakePlaylist("Playlist 1", {});
    MakePlaylist("Playlist 3", {});
    EXPECT_EQ(button->GetDefaultName(), "Playlist 2");
    auto* popup = dynamic_cast<TextInputPopup*>(Comp("TextInputPopup"));
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(button->CreatePlaylistWithPresets({}));
    ASSERT_NE(popup->GetTextEntry(), nullptr);
    EXPECT_EQ(popup->GetTextEntry()->GetText(), "Playlist 2");
    ASSERT_TRUE(popup->mButtons[0].callback);
    EXPECT_TRUE(popup->mButtons[0].callback());
    model->SetCurrentPlaylist("Playlist 2");
    EXPECT_EQ(ItemNames(), std::vector<std::string>{"[Song 1]"});
    // A name the model refuses keeps the popup open.
    ASSERT_TRUE(button->CreatePlaylistWithPresets({}));
    popup->GetTextEntry()->SetTextBoxText("");
    EXPECT_FALSE(popup->mButtons[0].callback());
}

// With nothing selected in the browser the toolbar's new playlist holds the
// current preset; a multi of a host product stands for its parts' instrument.
TEST_F(PlaylistViewTest, NewPlaylistFromToolbarTakesTheCurrentPreset)
{
    ASSERT_TRUE(BuildViews()) << Error();
    auto* popup = dynamic_cast<TextInputPopup*>(Comp("TextInputPopup"));
    ASSERT_NE(popup, nullptr);
    struct Case
    {
        const char* name;
        int32_t instrument;
        int32_t mode;
    };
    const Case cases[] = {{"Own", 66, 1}, {"Host Multi", 60, 0}, {"Host Single", 60, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PresetData current;
        ASSERT_TRUE(PresetData::ReadPresetFile(files.at("Warm Pad"), current, 0));
        current.mId.mInstrumentId = c.instrument;
        current.mId.mMode = c.mode;
        if (c.instrument == 60) {
            PresetDataId part = current.mId;
            part.mInstrumentId = 66;
            current.mChildren = {part, part};
        }
        manager.GetCurrentPreset() = current;
        ASSERT_TRUE(button->Invoke<void()>("NewPlaylistFromToolbar"));
        ASSERT_NE(popup->GetTextEntry(), nullptr);
        popup->GetTextEntry()->SetTextBoxText(c.name);
        ASSERT_TRUE(popup->mButtons[0].callback);
        EXPECT_TRUE(popup->mButtons[0].callback());
        model->SetCurrentPlaylist(c.name);
        Pump();
        const std::vector<std::string> names = ItemNames();
        // A single preset of the host product is filed under the host: no file.
        const bool found = std::find(names.begin(), names.end(), "Warm Pad") != names.end();
        EXPECT_EQ(found, c.mode == 0 || c.instrument == 66) << ::testing::PrintToString(names);
    }
}

TEST_F(PlaylistViewTest, TheStageViewShowsTheSongsAndStepsWithoutWrapping)
{
    ASSERT_TRUE(BuildViews()) << Error();
    std::vector<std::string> songNames;
    auto* songSignal = SignalOf<void(const std::string&)>(*panel, "song-name-changed");
    ASSERT_NE(songSignal, nullptr);
    songSignal->connect([&songNames](const std::string& s) { songNames.push_back(s); });
    // A playlist without songs: one pixel high and hidden.
    MakePlaylist("Empty", {});
    model->SetCurrentPlaylist("Empty");
    EXPECT_EQ(panel->getHeight(), 1);
    EXPECT_FALSE(panel->isVisible());
    ASSERT_FALSE(songNames.empty());
    EXPECT_EQ(songNames.back(), "");
    EXPECT_TRUE(panel->GetLiveComponent()->GetPresetButtons().empty());

    MakePlaylist("Gig", {{"Intro", {"Warm Pad", "Deep Bass", "Bright Lead"}}, {"Outro", {"Soft Keys"}}});
    model->SetCurrentPlaylist("Gig");
    ASSERT_EQ(panel->GetSongButtons().size(), 2u);
    EXPECT_EQ(panel->getHeight(), 80);
    EXPECT_EQ(panel->GetLiveComponent()->GetPresetButtons().size(), 3u);
    EXPECT_EQ(songNames.back(), "Intro");
    // No wrap: previous on the first song and next on the last do nothing.
    panel->Invoke<void()>("previous-song");
    EXPECT_EQ(panel->GetShownSong(), 0);
    EXPECT_EQ(model->GetCurrentItem(), -1);
    panel->Invoke<void()>("next-song");
    EXPECT_EQ(panel->GetShownSong(), 1);
    EXPECT_EQ(model->GetCurrentItem(), 5);  // its first preset loaded
    EXPECT_TRUE(panel->GetLiveComponent()->GetPresetButtons().front()->GetToggleState());
    panel->Invoke<void()>("next-song");
    EXPECT_EQ(panel->GetShownSong(), 1);
    EXPECT_EQ(model->GetCurrentItem(), 5);
    // Choosing the current playlist does nothing; another opens at its first preset.
    MakePlaylist("Encore", {{"Last", {"Glass Bell"}}});
    const auto idOf = [this](const std::string& name) {
        for (size_t i = 0; i < model->GetPlaylists().size(); ++i)
            if (model->GetPlaylists()[i].name == name)
                return static_cast<int32_t>(i) + 1;
        return 0;
    };
    panel->ChoosePlaylist(idOf("Gig"));
    EXPECT_EQ(model->GetCurrentItem(), 5);
    panel->ChoosePlaylist(idOf("Encore"));
    EXPECT_EQ(model->GetCurrentPlaylist(), "Encore");
    EXPECT_EQ(model->GetCurrentItem(), 1);
}

TEST_F(PlaylistViewTest, TheBrowserIsInPlaylistModeWhileAShownViewHasAPlaylistOpen)
{
    ASSERT_TRUE(BuildViews()) << Error();
    OpenGig();
    // Built but not on screen: no view shows it.
    EXPECT_FALSE(database->IsPlaylistActive());
    root->addToDesktop(juce::ComponentPeer::windowIsTemporary);
    root->setVisible(true);
    EXPECT_TRUE(database->IsPlaylistActive());
    model->SetCurrentPlaylist("");
    EXPECT_FALSE(database->IsPlaylistActive());
    root->removeFromDesktop();
}

// The playlist mode ends as the browser leaves it: a preset loaded from the
// result list leaves the playlist without a current item, the switch back
// to the result list closes the playlist (its views show nothing once told).
TEST_F(PlaylistViewTest, TheBrowserLeavesItsPlaylistModeForTheResultList)
{
    ASSERT_TRUE(BuildViews()) << Error();
    OpenGig();
    root->addToDesktop(juce::ComponentPeer::windowIsTemporary);
    root->setVisible(true);
    ASSERT_TRUE(database->IsPlaylistActive());
    ASSERT_TRUE(model->LoadItem(2, false));
    ASSERT_FALSE(model->GetCurrentItemUuid().empty());
    const size_t loads = manager.loads.size();

    ASSERT_TRUE(database->LoadPreset(0));
    EXPECT_EQ(manager.loads.size(), loads + 1);
    EXPECT_EQ(model->GetCurrentItem(), -1);
    EXPECT_TRUE(model->GetCurrentItemUuid().empty());
    EXPECT_TRUE(database->IsPlaylistActive());

    database->SwitchToFilterMode(false);
    EXPECT_FALSE(database->IsPlaylistActive());
    EXPECT_EQ(model->GetCurrentPlaylist(), "");
    Pump();
    EXPECT_EQ(editor->GetRowCount(), 0);
    // The playlist can be opened again, whole.
    model->SetCurrentPlaylist("Gig");
    Pump();
    EXPECT_EQ(editor->GetRowCount(), 6);
    EXPECT_TRUE(database->IsPlaylistActive());
    root->removeFromDesktop();
}

// In playlist mode previous and next step through the playlist's presets
// (song rows skipped) and load each as the playlist's current item.
TEST_F(PlaylistViewTest, PreviousAndNextInPlaylistModeLoadThePlaylistsItems)
{
    ASSERT_TRUE(BuildViews()) << Error();
    OpenGig();
    root->addToDesktop(juce::ComponentPeer::windowIsTemporary);
    root->setVisible(true);
    const auto loadedName = [this] {
        return manager.loads.empty() ? std::string()
                                     : fs::path(manager.loads.back().path).filename().string();
    };
    EXPECT_EQ(database->StepPreset({0, 0.0f}).mName, "");  // nothing selected yet
    browser->NextPreset(1);
    EXPECT_EQ(model->GetCurrentItem(), 1);
    EXPECT_EQ(loadedName(), "Warm Pad");
    browser->NextPreset(1);
    browser->NextPreset(1);
    browser->NextPreset(1);
    EXPECT_EQ(model->GetCurrentItem(), 5);
    EXPECT_EQ(loadedName(), "Soft Keys");
    EXPECT_EQ(database->GetSelectedPresetId().mName, "Soft Keys");
    browser->PreviousPreset(1);
    EXPECT_EQ(model->GetCurrentItem(), 3);
    EXPECT_EQ(loadedName(), "Bright Lead");
    // Each load was the playlist's own copy of the preset.
    EXPECT_NE(fs::path(manager.loads.back().path).generic_string().find("/Playlists/Gig/"), std::string::npos);
    root->removeFromDesktop();
}

// The keyboard's browse button: the first press browses the open playlist
// from its first item; pressed again while browsing, the browser leaves the
// playlist for its categories. A category button leaves it at once.
TEST_F(PlaylistViewTest, TheKeyboardLeavesThePlaylistModeOnItsSecondBrowsePress)
{
    ASSERT_TRUE(BuildViews()) << Error();
    OpenGig();
    root->addToDesktop(juce::ComponentPeer::windowIsTemporary);
    root->setVisible(true);
    ASSERT_EQ(model->GetSelectedItem(), -1);
    database->StartBrowsing();
    EXPECT_TRUE(database->IsPlaylistActive());
    EXPECT_EQ(model->GetSelectedItem(), 1);
    database->StartBrowsing();
    EXPECT_FALSE(database->IsPlaylistActive());
    database->StopBrowsing(false);

    model->SetCurrentPlaylist("Gig");
    Pump();
    ASSERT_TRUE(database->IsPlaylistActive());
    database->SelectHardwareCategory(0, 4);
    EXPECT_FALSE(database->IsPlaylistActive());
    root->removeFromDesktop();
}

// The keyboard's browse tree on "My Playlists": the menu highlights the
// playlist the encoder is on, and no other.
TEST_F(PlaylistViewTest, ThePlaylistsMenuHighlightsThePlaylistTheKeyboardIsOn)
{
    ASSERT_TRUE(BuildViews()) << Error();
    for (const char* name : {"A", "B"})
        MakePlaylist(name, {{"S", {"Warm Pad"}}});
    Pump();
    ASSERT_EQ(menu->GetRowCount(), 2);
    database->BuildBrowseTree();
    database->SetCurrentFilterCategory(SearchFilters::kPlaylists);
    EXPECT_EQ(menu->GetHighlightedRow(), 0);
    database->Turn(1, 0.0f, true);
    EXPECT_EQ(menu->GetHighlightedRow(), 1);
    EXPECT_TRUE(menu->IsItemHighlighted(1));
    EXPECT_FALSE(menu->IsItemHighlighted(0));
    // Back at the root, nothing is highlighted.
    database->ResetBrowsing();
    EXPECT_EQ(menu->GetHighlightedRow(), -1);
}

// A loaded item reaches the controller keyboard's display, with its number
// and its song, only while a keyboard that shows playlists is connected.
TEST_F(PlaylistViewTest, ALoadedItemIsShownOnAConnectedKeyboard)
{
    ASSERT_TRUE(BuildViews()) << Error();
    OpenGig();
    ASSERT_TRUE(model->LoadItem(2, false));
    EXPECT_TRUE(manager.keyboardShows.empty());
    manager.keyboard = true;
    ASSERT_TRUE(model->LoadItem(5, false));
    ASSERT_TRUE(model->LoadItem(1, true));
    EXPECT_EQ(manager.keyboardShows, (std::vector<std::string>{"1 *Soft Keys / Outro", "1 *Warm Pad / Intro"}));
}

TEST_F(PlaylistViewTest, Screenshots)
{
    ASSERT_TRUE(BuildViews()) << Error();
    MakePlaylist("Club Night", {{"Opener", {"Warm Pad", "Deep Bass"}}});
    OpenGig();
    ASSERT_TRUE(model->LoadItem(2, false));
    editor->HandleRowClick(3, false, true, false, false);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    Korvane::TestSupport::PaintAndSave(*root, "userpresets/playlist_views.png");
}

}  // namespace
}  // namespace BuilderTest
