// The tags list built by the real builder over a real library with its tag
// files: the items of the menu's tags and their layout, selecting a tag or
// the liked presets, renaming (refused with the "Error" popup), a hidden tag
// coming back, drops of presets, a malformed colour and a name that is no
// built-in tag, and the keyboard's walk through the tags and the browser's
// Liked button.
#include <memory>
#include <string>
#include <vector>

#include <boost/any.hpp>
#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "BuilderTestSupport.h"
#include "basictools/CException.h"
#include "jucekorvanelib/Json/RecordFileHost.h"
#include "jucekorvanelib/Json/TagFile.h"
#include "jucekorvanelib/Preset/PresetBrowser.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseIndex.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/widgets/presetbrowser/IPresetDragSource.h"
#include "jucekorvanelib/widgets/userpresets/TagsListComponent.h"
#include "testsupport/Artefacts.h"
#include "testsupport/DisplayEnvironment.h"

namespace BuilderTest {
namespace {

// The program's own X server, with the screen of the run's shared one, even
// when a display is set: the keyboard focus moves between this program's
// windows only, where windows of other test programs on a shared display
// would take it (and the focus tests' keys would reach another component).
const auto* const tagsListDisplay = Korvane::TestSupport::AddDisplayEnvironment(
    Korvane::TestSupport::DisplayOptions().PrivateServer().Screen("1280x1024x24").BeforeStop(WidgetTest::ShutdownToolkit));

using namespace Korvane::JuceKorvaneLib;

struct Dragged : juce::Component, IPresetDragSource
{
    std::string GetFirstPresetPath() override { return paths.empty() ? std::string() : paths.front(); }
    std::vector<std::pair<PresetData, std::string>> GetDraggedPresets() override
    {
        std::vector<std::pair<PresetData, std::string>> out;
        for (const std::string& p : paths)
            out.emplace_back(PresetData{}, p);
        return out;
    }
    int GetDraggedPresetCount() override { return static_cast<int>(paths.size()); }
    std::vector<std::string> paths;
};

class TagsListTest : public BuilderFixture
{
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        for (const char* name : {"One", "Two"})
            paths.push_back(db.Add({.name = name}));
        {
            ModelRecordFileHost host(*db.model);
            SyncBuiltInTagFiles(host);
        }
        auto controller = std::make_unique<PresetBrowserController>("", &manager);
        auto index = std::make_unique<PresetDatabaseIndex>(db.DatabasePath(), std::vector<std::string>{"Quirvel V"});
        index->GetModel().AddInstruments({66});
        index->AttachPresetManager(&manager);
        database = &index->GetBrowser();
        database->InitFilters();
        PresetDatabaseScanner& startScan = index->GetScanner();
        controller->SetPresetIndex(std::move(index));
        // Handing the controller over starts the browser and its start-up
        // scan on a worker; it ends first (it rewrites the tag rows, and
        // would else do so behind a test's back on a busy machine).
        manager.SetPresetBrowserController(std::move(controller));
        startScan.WaitForScan();
        builder->GetShared().mPresetManager = &manager;
    }
    void TearDown() override
    {
        BuilderFixture::TearDown();
        manager.SetPresetBrowserController(nullptr);
    }
    // With `browser`, the list sits beside a preset browser whose Liked
    // button is the list's item -1.
    bool BuildList(bool browser = false)
    {
        const std::string browserLayout =
            "<presetbrowser title=\"Browser\" x=\"300\" y=\"0\" w=\"400\" h=\"400\">"
            "<smartsearchbar title=\"searchbar\" x=\"0\" y=\"0\" w=\"200\" h=\"26\" editable=\"1\"/>"
            "<smartfilledcomponent title=\"List Packs Filter\" x=\"0\" y=\"30\" w=\"400\" h=\"20\" item-h=\"20\"/>"
            "<smartfilledcomponent title=\"List Types Filter\" x=\"0\" y=\"60\" w=\"400\" h=\"20\" item-h=\"20\"/>"
            "<presetbrowserresultlist title=\"PRL Body\" x=\"0\" y=\"90\" w=\"400\" h=\"200\" row-height=\"20\" "
            "title-color=\"0xFFFFD060\" header-color=\"0xFF909090\" bar-color=\"0xFF3070C0\" fontsize-title=\"14\" "
            "font=\"&lt;Sans-Serif&gt;\" fontsize=\"12\" scrollbar-width=\"6\" padding-x=\"0.01\" bg-hover-color=\"0xFF303840\" "
            "bg-active-color=\"0xFF2A5080\" text-hover-color=\"0xFFFFFFFF\" text-active-color=\"0xFFFFFFFF\" "
            "text-color-grey=\"0xFF9A9A9A\" bg-color=\"0xFF101418\" text-color=\"0xFFE8E8E8\"/>"
            "<button title=\"Liked Sounds Button\" x=\"0\" y=\"300\" w=\"80\" h=\"20\"/>"
            "</presetbrowser>";
        const std::string layout =
            "<rootnode><components x=\"0\" y=\"0\" w=\"" + std::string(browser ? "700" : "300") +
            "\" h=\"400\" bg-color=\"0xFF181C20\">" + (browser ? browserLayout : std::string()) +
            "<message-popup title=\"MessagePopup\" x=\"0\" y=\"200\" w=\"300\" h=\"150\">"
            "<smartcomponent title=\"MessagePopup Title\" x=\"0\" y=\"0\" w=\"300\" h=\"20\"/>"
            "<smartcomponent title=\"MessagePopup Message\" x=\"0\" y=\"20\" w=\"300\" h=\"60\"/>"
            "</message-popup>"
            "<tagslistcomponent title=\"Tags\" x=\"10\" y=\"10\" w=\"280\" h=\"200\" item-h=\"30\" "
            "item-spacing=\"4\" tag-icon-x=\"8\" item-active-color=\"0xFF2A5080\" switch-color=\"0xFF30A0FF\" text-color=\"0xFFE0E0E0\" "
            "font=\"&lt;Sans-Serif&gt;\" fontsize=\"14\"/></components></rootnode>";
        if (!Build(layout))
            return false;
        list = dynamic_cast<TagsListComponent*>(Comp("Tags"));
        popup = dynamic_cast<MessagePopup*>(Comp("MessagePopup"));
        if (list == nullptr || popup == nullptr)
            return false;
        for (const char* name : {"OpenTagsView", "OpenFavoritesView", "OpenAllSoundsView"}) {
            SignalSlotEntry entry;
            EXPECT_TRUE(list->GetSignal(name, entry)) << name;
            const std::string n = name;
            connections.emplace_back(boost::any_cast<boost::signals2::signal<void()>*>(entry.mValue)->connect(
                [this, n] { signals.push_back(n); }));
        }
        SignalSlotEntry entry;
        EXPECT_TRUE(list->GetSignal("SelectTag", entry));
        connections.emplace_back(boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.mValue)
                                     ->connect([this](const std::string& t) { signals.push_back("SelectTag " + t); }));
        return true;
    }
    std::vector<std::string> ItemNames() const
    {
        std::vector<std::string> names;
        for (TagDetailComponent* item : list->GetItems())
            names.push_back(item->GetTag().name);
        return names;
    }
    static void Pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil(30); }
    std::string PopupTitle() const { return popup->mTitle->GetText(); }
    std::string PopupMessage() const { return popup->mMessage->GetText(); }

    BrowserTest::Fixture db;
    BrowserTest::RecordingManager manager;
    DatabaseBrowserController* database = nullptr;
    TagsListComponent* list = nullptr;
    MessagePopup* popup = nullptr;
    std::vector<std::string> paths;
    std::vector<std::string> signals;
    std::vector<boost::signals2::scoped_connection> connections;
};

TEST_F(TagsListTest, TheMenuTagsAreLaidOutAndASelectionOpensTheirView)
{
    ASSERT_TRUE(BuildList()) << Error();
    EXPECT_EQ(ItemNames(), (std::vector<std::string>{"Red", "Orange", "Yellow"}));
    EXPECT_EQ(list->GetItems()[1]->GetComponentName(), "Tags_Item_1");
    EXPECT_EQ(list->GetItems()[1]->getBounds(), juce::Rectangle<int>(0, 34, 280, 30));
    EXPECT_EQ(list->getHeight(), 3 * 30 + 2 * 4);
    EXPECT_EQ(list->GetItems()[0]->getTitle().toStdString(), "Red");

    list->SelectItem(1);
    Pump();
    EXPECT_EQ(signals, (std::vector<std::string>{"OpenTagsView", "SelectTag Orange"}));
    EXPECT_EQ(database->GetModel().GetQueryState().listMode, 2);
    EXPECT_TRUE(list->GetItems()[1]->IsSelected());
    EXPECT_TRUE(list->GetItems()[1]->GetToggleState());
    EXPECT_FALSE(list->GetItems()[0]->GetToggleState());
    root->setVisible(true);
    Korvane::TestSupport::PaintAndSave(*list, "widgets/tags_list.png");

    signals.clear();
    list->SelectItem(-1);
    Pump();
    EXPECT_EQ(signals, (std::vector<std::string>{"OpenFavoritesView", "SelectTag Liked"}));
    // Out of range: nothing.
    signals.clear();
    list->SelectItem(3);
    list->SelectItem(-2);
    Pump();
    EXPECT_TRUE(signals.empty());
}

// An item paints the button's own content first: its name in the list's
// font, from the list's left text margin on, in the text colour of its
// toggle state; the circle lies over it at the icon's place.
TEST_F(TagsListTest, AnItemPaintsItsNameAsTheButtonWithTheListsMarginAndItsStateColour)
{
    ASSERT_TRUE(Build("<rootnode><components x=\"0\" y=\"0\" w=\"300\" h=\"400\">"
                      "<tagslistcomponent title=\"Tags\" x=\"0\" y=\"0\" w=\"280\" h=\"200\" item-h=\"40\" "
                      "tag-icon-x=\"240\" text-x=\"60\" text-color=\"0xFFFF00FF\" text-color-active=\"0xFF00FFFF\" "
                      "font=\"&lt;Sans-Serif&gt;\" fontsize=\"30\" text-justify=\"l\"/></components></rootnode>"))
        << Error();
    list = dynamic_cast<TagsListComponent*>(Comp("Tags"));
    ASSERT_NE(list, nullptr);
    ASSERT_FALSE(list->GetItems().empty());
    TagDetailComponent& item = *list->GetItems()[0];
    EXPECT_EQ(item.GetTextDrawable().GetText(), item.GetTag().display_name);
    EXPECT_EQ(item.GetTextDrawable().GetFont(), list->GetTextDrawable().GetFont());
    // The first column left of the circle that holds a pixel of that colour
    // (-1 when none does).
    const auto firstColumnOf = [&](juce::Colour colour) {
        const juce::Image image = item.createComponentSnapshot(item.getLocalBounds());
        for (int x = 0; x < 230; ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (image.getPixelAt(x, y) == colour)
                    return x;
        return -1;
    };
    root->setVisible(true);
    const int off = firstColumnOf(juce::Colour(0xFFFF00FFu));
    EXPECT_GE(off, 60) << "the name starts at the list's margin";
    EXPECT_LT(off, 80);
    EXPECT_EQ(firstColumnOf(juce::Colour(0xFF00FFFFu)), -1);
    item.SetToggleState(true);
    EXPECT_GE(firstColumnOf(juce::Colour(0xFF00FFFFu)), 60) << "the name in the active text colour";
    EXPECT_EQ(firstColumnOf(juce::Colour(0xFFFF00FFu)), -1);
}

// The editor's tag keys toggle one tag at a time: a second press on the
// selected tag clears it, a press on another moves the selection there;
// places outside the tags do nothing; clearing also drops the liked
// presets' selection.
TEST_F(TagsListTest, TogglingATagSelectsItOrClearsItWhenItWasSelected)
{
    ASSERT_TRUE(BuildList()) << Error();
    struct Step {
        const char* what;
        int toggle;          // -100: ClearSelection
        const char* selected;  // the model's selected tag afterwards
        int selectedItem;      // -1: none shows selected
    };
    const Step steps[] = {
        {"the second tag", 1, "Orange", 1},
        {"the second tag again", 1, "", -1},
        {"the first tag", 0, "Red", 0},
        {"the third tag after the first", 2, "Yellow", 2},
        {"a place past the tags", 3, "Yellow", 2},
        {"a place before the tags", -1, "Yellow", 2},
        {"cleared", -100, "", -1},
    };
    TagsModel& model = TagsModel::Of(*database);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.toggle == -100)
            list->ClearSelection();
        else
            list->ToggleItem(step.toggle);
        Pump();
        EXPECT_EQ(model.mSelectedTag, step.selected);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(list->GetItems()[static_cast<size_t>(i)]->IsSelected(), i == step.selectedItem) << i;
    }
    EXPECT_EQ(database->GetModel().GetQueryState().listMode, 2);
    list->SelectItem(-1);
    Pump();
    ASSERT_EQ(model.mSelectedTag, TagsModel::kLiked);
    list->ClearSelection();
    Pump();
    EXPECT_TRUE(model.mSelectedTag.empty());
}

// The keyboard's browsing highlights a tag without choosing it: its item is
// lit while the selected tag stays as it was; the empty text clears it.
TEST_F(TagsListTest, AHighlightedTagIsLitWithoutBeingChosen)
{
    ASSERT_TRUE(BuildList()) << Error();
    TagsModel& model = TagsModel::Of(*database);
    struct Step
    {
        const char* tag;
        int lit;
    };
    for (const Step& step : {Step{"Yellow", 2}, Step{"Orange", 1}, Step{"no such tag", -1}, Step{"", -1}}) {
        SCOPED_TRACE(step.tag);
        model.PostHighlight(step.tag);
        Pump();
        EXPECT_TRUE(model.mSelectedTag.empty());
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(list->GetItems()[static_cast<size_t>(i)]->GetToggleState(), i == step.lit) << i;
            EXPECT_FALSE(list->GetItems()[static_cast<size_t>(i)]->IsSelected()) << i;
        }
    }
}

TEST_F(TagsListTest, EditModeShowsAllTagsAndASwitchedOffSelectionFallsBackToAllSounds)
{
    ASSERT_TRUE(BuildList()) << Error();
    list->SelectItem(0);
    Pump();
    ASSERT_TRUE(list->Invoke<void()>("ToggleEditMode"));
    Pump();
    EXPECT_EQ(ItemNames().size(), 7u);
    root->setVisible(true);
    Korvane::TestSupport::PaintAndSave(*root, "widgets/tags_list_edit.png");
    // In edit mode a click switches the tag out of the menu.
    list->SelectItem(0);
    EXPECT_FALSE(list->GetItems()[0]->GetTag().show_in_menu);
    signals.clear();
    ASSERT_TRUE(list->Invoke<void()>("ToggleEditMode"));
    Pump();
    EXPECT_EQ(ItemNames(), (std::vector<std::string>{"Orange", "Yellow"}));
    EXPECT_EQ(std::count(signals.begin(), signals.end(), "OpenAllSoundsView"), 1);
    EXPECT_TRUE(list->GetModel()->mSelectedTag.empty());

    // No tag in the menu at all: the list is one pixel high.
    for (const char* tag : {"Orange", "Yellow"})
        list->GetModel()->ToggleShownInMenu(tag);
    list->GetModel()->Reload();
    list->Refresh(true);
    EXPECT_TRUE(list->GetItems().empty());
    EXPECT_EQ(list->getHeight(), 1);
}

TEST_F(TagsListTest, RenamesAreRefusedWithTheErrorPopupAndAHiddenTagComesBack)
{
    ASSERT_TRUE(BuildList()) << Error();
    EXPECT_FALSE(list->RenameItem(*list->GetItems()[0], "Orange"));
    EXPECT_EQ(PopupTitle(), "Error");
    EXPECT_EQ(PopupMessage(), "This tag already exists");
    EXPECT_FALSE(list->RenameItem(*list->GetItems()[0], " Hot"));
    EXPECT_EQ(PopupMessage(), "This Tag name cannot start or end with a space.");
    signals.clear();
    EXPECT_TRUE(list->RenameItem(*list->GetItems()[0], "Hot"));
    EXPECT_EQ(signals, (std::vector<std::string>{"SelectTag Hot"}));
    Pump();
    EXPECT_EQ(list->GetItems()[0]->GetText(), "Hot");

    // Green is hidden; its first preset brings it into the list.
    list->GetModel()->AddTagToPresets({paths[0]}, "Green");
    Pump();
    EXPECT_EQ(ItemNames(), (std::vector<std::string>{"Red", "Orange", "Yellow", "Green"}));
}

TEST_F(TagsListTest, PresetsDroppedOnATagAreTagged)
{
    ASSERT_TRUE(BuildList()) << Error();
    Dragged source;
    source.paths = {paths[0], paths[1]};
    const juce::DragAndDropTarget::SourceDetails outside("ROW_PRESET_DRAG", &source, {5, 300});
    const juce::DragAndDropTarget::SourceDetails onYellow("ROW_PRESET_DRAG", &source, {5, 70});
    EXPECT_TRUE(list->isInterestedInDragSource(onYellow));
    juce::Component plain;
    EXPECT_FALSE(list->isInterestedInDragSource({"ROW_PRESET_DRAG", &plain, {}}));
    // A drop outside every item adds nothing.
    list->itemDragEnter(outside);
    list->itemDragMove(outside);
    list->itemDropped(outside);
    EXPECT_TRUE(database->GetModel().GetTagsOfPresets(paths).empty());

    list->itemDragEnter(onYellow);
    list->itemDragMove(onYellow);
    EXPECT_EQ(list->GetDragHoverIndex(), std::optional<size_t>(2));
    EXPECT_TRUE(list->GetItems()[2]->GetToggleState());
    // The item under the drag paints in the active colour, and no longer
    // once the drag has gone.
    const auto painted = [&] {
        TagDetailComponent& yellow = *list->GetItems()[2];
        return yellow.createComponentSnapshot(yellow.getLocalBounds()).getPixelAt(yellow.getWidth() - 5, 5);
    };
    EXPECT_EQ(painted(), juce::Colour(0xFF2A5080));
    list->itemDropped(onYellow);
    EXPECT_EQ(database->GetModel().GetTagsOfPresets({paths[1]}), (std::set<std::string>{"Yellow"}));
    EXPECT_FALSE(list->GetItems()[2]->GetToggleState());
    EXPECT_EQ(painted().getAlpha(), 0);
    // The drop path sends no usage events.
    EXPECT_TRUE(manager.events.empty());
}

TEST_F(TagsListTest, AMalformedColourOrANameThatIsNoTagNeverThrowsToTheToolkit)
{
    // A row the tag files do not know, with a colour that does not convert.
    database->GetModel().InsertTag("Teal", "Teal", 9, true, "not-a-colour");
    ASSERT_TRUE(BuildList()) << Error();
    ASSERT_EQ(ItemNames().back(), "Teal");
    TagDetailComponent& teal = *list->GetItems().back();
    PresetTest::LogCapture log;
    root->setVisible(true);
    EXPECT_NO_THROW(Korvane::TestSupport::PaintAndSave(*list, "widgets/tags_list_malformed.png"));
    EXPECT_NO_THROW(Korvane::TestSupport::PaintAndSave(*list, "widgets/tags_list_malformed.png"));
    EXPECT_EQ(teal.GetCircleColour(), juce::Colour(TagDetailComponent::kNeutralColour));
    EXPECT_EQ(log.Count("tag colour malformed not-a-colour"), 1u);

    // Dropping on it or switching it from the edit list: refused with the
    // popup, nothing thrown.
    Dragged source;
    source.paths = {paths[0]};
    const juce::DragAndDropTarget::SourceDetails onTeal("ROW_PRESET_DRAG", &source, teal.getBounds().getCentre());
    list->itemDragEnter(onTeal);
    list->itemDragMove(onTeal);
    EXPECT_NO_THROW(list->itemDropped(onTeal));
    EXPECT_EQ(PopupTitle(), "Error");
    EXPECT_NE(PopupMessage().find("Tag Teal not defined."), std::string::npos) << PopupMessage();
    EXPECT_TRUE(database->GetModel().GetTagsOfPresets(paths).empty());

    // The menus' icon of a tag.
    EXPECT_THROW(CreateTagColourIcon("not-a-colour", true), Korvane::CException);
    const juce::Image filled = CreateTagColourIcon("E41D1D", true);
    EXPECT_EQ(filled.getWidth(), 100);
    EXPECT_EQ(filled.getPixelAt(50, 50), juce::Colour(0xFFE41D1D));
    const juce::Image ring = CreateTagColourIcon("E41D1D", false);
    EXPECT_EQ(ring.getPixelAt(50, 50).getAlpha(), 0);
    EXPECT_EQ(ring.getPixelAt(50, 17), juce::Colour(0xFFE41D1D));
}

TEST_F(TagsListTest, TheTagAndDropElementsBuildTheirWidgets)
{
    ASSERT_TRUE(BuildList()) << Error();
    for (const std::string& standIn : builder->StandInElementNames())
        for (const char* name : {"tagslistcomponent", "droppresetcomponent", "smartsearchbarpresetbrowser",
                                 "search-result-dialog"})
            EXPECT_NE(standIn, name);
    NewBuilder();
    BasicPresetManager bare;
    builder->GetShared().mPresetManager = &bare;
    EXPECT_FALSE(Build("<rootnode><components x=\"0\" y=\"0\" w=\"100\" h=\"100\"><tagslistcomponent title=\"t\" "
                       "x=\"0\" y=\"0\" w=\"10\" h=\"10\"/></components></rootnode>"));
    EXPECT_NE(Error().find("The preset Browser Controller hasn't been created yet"), std::string::npos) << Error();
}

// The keys go through the window's peer, as the toolkit delivers them: to
// the focused component first, then up through its parents.
TEST_F(TagsListTest, ArrowKeysWalkTheTagsAndTheLikedButtonAndReturnSelects)
{
    ASSERT_TRUE(BuildList(true)) << Error();
    Button* liked = list->GetLikedButton();
    ASSERT_NE(liked, nullptr);
    root->addToDesktop(0);
    root->setVisible(true);
    list->grabKeyboardFocus();
    if (!list->hasKeyboardFocus(false))
        GTEST_SKIP() << "this display gives no window the keyboard focus (run under xvfb-run)";
    const auto focusedIndex = [&]() -> int {
        const juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
        if (focused == list)
            return -2;
        if (focused == liked)
            return -1;
        const std::vector<TagDetailComponent*> items = list->GetItems();
        for (size_t i = 0; i < items.size(); ++i)
            if (focused == items[i])
                return static_cast<int>(i);
        return -3;
    };
    const auto press = [&](int code) { return root->getPeer()->handleKeyPress(juce::KeyPress(code)); };

    struct Step
    {
        int key;
        int focused;  // -2: the list itself, -1: the Liked button, else the tag
    };
    const int up = juce::KeyPress::upKey, down = juce::KeyPress::downKey, tab = juce::KeyPress::tabKey;
    const Step steps[] = {
        // From the list itself either arrow goes to the Liked button.
        {down, -1},
        {down, 0}, {down, 1}, {down, 2},
        // Past the last tag: the Liked button; from it Up reaches the last tag.
        {down, -1}, {up, 2}, {up, 1}, {up, 0},
        // Up from the first tag: the Liked button; Down from it the first tag.
        {up, -1}, {down, 0},
        // Tab on a tag gives the focus to the list itself.
        {tab, -2}, {up, -1},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_TRUE(press(steps[i].key));
        EXPECT_EQ(focusedIndex(), steps[i].focused);
        if (steps[i].focused >= -1) {
            EXPECT_EQ(list->GetAnchorRow(), steps[i].focused);
            EXPECT_EQ(list->GetSelection(), std::set<int32_t>{steps[i].focused});
        }
    }

    // Return on a focused tag selects it; on the Liked button the liked presets.
    press(down);
    press(down);
    ASSERT_EQ(focusedIndex(), 1);
    signals.clear();
    EXPECT_TRUE(press(juce::KeyPress::returnKey));
    Pump();
    EXPECT_EQ(signals, (std::vector<std::string>{"OpenTagsView", "SelectTag Orange"}));
    EXPECT_EQ(database->GetModel().GetQueryState().listMode, 2);
    list->FocusItem(-1);
    signals.clear();
    EXPECT_TRUE(press(juce::KeyPress::returnKey));
    Pump();
    EXPECT_EQ(signals, (std::vector<std::string>{"OpenFavoritesView", "SelectTag Liked"}));

    // The screen reader's view: a group of tags, each titled with its name.
    ASSERT_NE(list->getAccessibilityHandler(), nullptr);
    EXPECT_EQ(list->getAccessibilityHandler()->getRole(), juce::AccessibilityRole::group);
    EXPECT_EQ(list->GetItems()[2]->getTitle().toStdString(), "Yellow");
    EXPECT_EQ(list->GetItems()[2]->getDescription().toStdString(), "Opens the Yellow preset tag");

    // No tag in the menu: the arrows only reach the Liked button.
    for (const char* tag : {"Red", "Orange", "Yellow"})
        list->GetModel()->ToggleShownInMenu(tag);
    list->GetModel()->Reload();
    list->Refresh(true);
    ASSERT_TRUE(list->GetItems().empty());
    list->grabKeyboardFocus();
    EXPECT_TRUE(press(up));
    EXPECT_EQ(focusedIndex(), -1);
    EXPECT_FALSE(list->FocusItem(0));
    press(down);
    EXPECT_EQ(focusedIndex(), -1);
    root->removeFromDesktop();
}

// The rows take the look of the view's node, else of its predefined style.
TEST_F(TagsListTest, TheRowsTakeTheLookOfTheNodeOrItsStyle)
{
    const auto layout = [](const std::string& attributes) {
        return "<rootnode><predefined-styles><predefined-style title=\"rows\" item-h=\"12*2\" "
               "item-hover-color=\"0xFF303840\" text-color-hover=\"0xFFFFFF00\"/></predefined-styles>"
               "<components x=\"0\" y=\"0\" w=\"300\" h=\"400\"><tagslistcomponent title=\"Tags\" x=\"0\" y=\"0\" "
               "w=\"200\" h=\"100\" " +
               attributes + "/></components></rootnode>";
    };
    ASSERT_TRUE(Build(layout("predefined-style=\"rows\" item-active-color=\"0xFF2A5080\" "
                             "text-color-active=\"0xFF00FF00\" item-rounded-corners-size=\"4\"")))
        << Error();
    auto* styled = dynamic_cast<TagsListComponent*>(Comp("Tags"));
    ASSERT_NE(styled, nullptr);
    EXPECT_EQ(styled->GetItemHeight(), 24);
    EXPECT_EQ(styled->GetItemCornerSize(), 4.0f);
    ASSERT_FALSE(styled->GetItems().empty());
    TagDetailComponent& row = *styled->GetItems()[0];
    EXPECT_EQ(row.getHeight(), 24);
    EXPECT_EQ(row.GetHoverDrawable().GetBackground().GetOwnColour(), std::optional(juce::Colour(0xFF303840)));
    EXPECT_EQ(row.GetHoverDrawable().GetTextDrawable().GetTextColour(), juce::Colour(0xFFFFFF00));
    row.SetToggleState(true);
    EXPECT_EQ(row.GetBackground().GetColour(), juce::Colour(0xFF2A5080));
    EXPECT_EQ(row.GetTextDrawable().GetTextColour(), juce::Colour(0xFF00FF00));

    // Nothing set: rows 85 high, no gap, no rounded corners, colours 0.
    NewBuilder();
    builder->GetShared().mPresetManager = &manager;
    ASSERT_TRUE(Build(layout(""))) << Error();
    auto* plain = dynamic_cast<TagsListComponent*>(Comp("Tags"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetItemHeight(), 85);
    EXPECT_EQ(plain->GetItemSpacing(), 0.0f);
    EXPECT_EQ(plain->GetItemCornerSize(), 0.0f);
    EXPECT_EQ(plain->GetItemHoverColour(), 0u);
    EXPECT_EQ(plain->GetTextHoverColour(), 0u);

    // A style that does not exist fails the build.
    NewBuilder();
    builder->GetShared().mPresetManager = &manager;
    EXPECT_FALSE(Build(layout("predefined-style=\"nope\"")));
    EXPECT_NE(Error().find("Style nope not existing"), std::string::npos) << Error();
}

}  // namespace
}  // namespace BuilderTest
