// The active filters of the browser controller and their row, the search
// suggestion entry, and the type, picture and icon variants of the filter
// lists, over a real browser controller and database.
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "BuilderTestSupport.h"
#include "jucekorvanelib/PresetBrowser/ActiveFilterList.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"
#include "jucekorvanelib/widgets/presetbrowser/ActiveFiltersComponent.h"
#include "jucekorvanelib/widgets/presetbrowser/EditableButton.h"
#include "jucekorvanelib/widgets/layout/ZoomableComponent.h"
#include "jucekorvanelib/widgets/presetbrowser/SmartFilledVariants.h"
#include "testsupport/Artefacts.h"

namespace BuilderTest {
namespace {

using namespace Korvane::JuceKorvaneLib;

void Press(juce::Component& c)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::Point<float> p(2.0f, 2.0f);
    const juce::MouseEvent e(source, p, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                             now, p, now, 1, false);
    c.mouseDown(e);
    c.mouseUp(e);
}

class ActiveFiltersTest : public BuilderFixture
{
protected:
    // The lists live in an editor's GUI, which holds the message popup they ask for.
    bool Build(const std::string& gui) { return BuilderFixture::Build(WithMessagePopup(gui)); }
    void SetUp() override
    {
        BuilderFixture::SetUp();
        // "Keys" is a type and a bank.
        db.Add({.name = "Rhodes", .pack = "Keys", .type = "Keys"});
        db.Add({.name = "Deep", .pack = "Factory", .type = "Bass"});
        db.Add({.name = "Wurli", .pack = "Factory", .type = "Keys"});
        controller = db.MakeController();
        controller->UpdateSmartFilledControllers(true);
    }
    bool BuildRow(const std::string& extra = "")
    {
        const std::string gui =
            "<rootnode><components>"
            "<activefilterscomponent title=\"Active Filters\" x=\"0\" y=\"0\" w=\"400\" h=\"20\" item-h=\"20\" "
            "last-element=\"1\" last-element-name=\"Clear all\" cross=\"1\" bg-color=\"FF141416\" "
            "text-color=\"FFE0E0E0\" item-bg-color=\"FF2A2A2E\" title-text-color=\"FFFFD060\" "
            "text-color-active=\"FF40C0FF\"/>"
            "<smartfilledcomponent title=\"types\" x=\"0\" y=\"30\" w=\"400\" h=\"20\" item-h=\"20\"/>"
            "<smartfilledcomponent title=\"packs\" x=\"0\" y=\"60\" w=\"400\" h=\"20\" item-h=\"20\"/>" +
            extra + "</components></rootnode>";
        if (!Build(gui)) {
            ADD_FAILURE() << Error();
            return false;
        }
        row = dynamic_cast<ActiveFiltersComponent*>(Comp("Active Filters"));
        auto* types = dynamic_cast<SmartFilledComponent*>(Comp("types"));
        auto* packs = dynamic_cast<SmartFilledComponent*>(Comp("packs"));
        if (row == nullptr || types == nullptr || packs == nullptr) {
            ADD_FAILURE() << "wrong classes";
            return false;
        }
        types->BindController(&controller->GetTypesController());
        controller->GetTypesController().AddComponent(types);
        packs->BindController(&controller->GetPacksController());
        controller->GetPacksController().AddComponent(packs);
        return true;
    }
    // The row and a types list whose types carry their subtype lists,
    // bound to the types.
    SmartFilledTypes* BuildRowWithGroupedTypes()
    {
        if (!BuildRow("<smartfilledtypes title=\"grouped\" x=\"0\" y=\"90\" w=\"800\" h=\"20\" "
                      "item-h=\"120\" display-title-out-of-element=\"1\" title-bounds=\"10,0,200,30\" "
                      "elem-by-row=\"1\"/>"))
            return nullptr;
        auto* grouped = dynamic_cast<SmartFilledTypes*>(Comp("grouped"));
        if (grouped == nullptr)
            return nullptr;
        grouped->BindController(&controller->GetTypesController());
        controller->GetTypesController().AddComponent(grouped);
        return grouped;
    }
    void Bind()
    {
        ActiveFilterList& list = controller->GetActiveFilterList();
        row->SetActiveFilterList(&list);
        list.SetComponent(row);
        list.Refresh();
    }
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> names;
        for (size_t i = 0; i < row->GetItemCount(); ++i)
            if (row->GetItemButton(i)->isVisible())
                names.push_back(row->GetItemButton(i)->GetText());
        return names;
    }
    // A types list whose items carry title buttons, bound to the types.
    SmartFilledTypes* BuildTypesWithTitleButtons(const std::string& extra = "")
    {
        if (!Build("<rootnode><components><smartfilledtypes title=\"types\" x=\"0\" y=\"0\" w=\"800\" "
                   "h=\"20\" item-h=\"120\" display-title-out-of-element=\"1\" is-title-button=\"1\" "
                   "title-bounds=\"10,0,200,30\" elem-by-row=\"1\"" +
                   extra + "/></components></rootnode>")) {
            ADD_FAILURE() << Error();
            return nullptr;
        }
        auto* types = dynamic_cast<SmartFilledTypes*>(Comp("types"));
        if (types == nullptr)
            return nullptr;
        types->BindController(&controller->GetTypesController());
        controller->GetTypesController().AddComponent(types);
        return types;
    }
    // Builds at the editor's first size, then zooms the editor to `scale`,
    // as a change of its size does.
    bool BuildZoomed(const std::string& gui, float scale)
    {
        editor.mUIScale = 1.0f;
        root->SetRenderContext(&editor);
        if (!Build(gui)) {
            ADD_FAILURE() << Error();
            return false;
        }
        editor.mUIScale = scale;
        root->SetComponentSize(static_cast<int>(1000.0f * scale), static_cast<int>(600.0f * scale));
        return true;
    }
    void TearDown() override
    {
        controller->SetBrowserShown(false);
        BuilderFixture::TearDown();
    }
    // Outlives the root, which goes in TearDown.
    static inline RootRenderContext editor;
    BrowserTest::Fixture db;
    std::unique_ptr<DatabaseBrowserController> controller;
    ActiveFiltersComponent* row = nullptr;
};

TEST(ActiveFilterListTest, EntriesAreOnePerCategoryAndValue)
{
    ActiveFilterList list;
    EXPECT_TRUE(list.Add(ActiveFilter(FilterCategory::Type, "Keys", nullptr, nullptr)));
    EXPECT_FALSE(list.Add(ActiveFilter(FilterCategory::Type, "Keys", nullptr, nullptr)));
    EXPECT_TRUE(list.Add(ActiveFilter(FilterCategory::Bank, "Keys", nullptr, nullptr)));
    EXPECT_TRUE(list.Add(ActiveFilter(FilterCategory::StoreBank, "Keys", nullptr, nullptr)));
    EXPECT_EQ(list.GetNames(), (std::vector<std::string>{"Keys", "Keys", "Keys"}));

    const std::pair<int64_t, const char*> names[] = {{0, "Instrument"},    {1, "Type"},           {2, "Subtype"},
                                                     {3, "Style"},         {4, "Bank"},           {5, "Store (Bank)"},
                                                     {6, "Store (Preset)"}, {7, "Designer"},      {8, "Artist"}};
    for (const auto& [value, name] : names)
        EXPECT_EQ(GetFilterCategoryName(value), name);
    EXPECT_THROW(GetFilterCategoryName(9), std::runtime_error);
    EXPECT_THROW(GetFilterCategoryName(-1), std::runtime_error);
    EXPECT_THROW(ActiveFilter(static_cast<FilterCategory>(9), "x", nullptr, nullptr), std::runtime_error);
    // Actions without a controller or a store do nothing.
    list.Remove(0, true);
    list.Remove(5, true);
    EXPECT_EQ(list.GetEntries().size(), 2u);
}

TEST_F(ActiveFiltersTest, TheRowFollowsTheFiltersAndTellsTwoOfOneNameApart)
{
    ASSERT_TRUE(BuildRow());
    Bind();
    // No filter: the clear-all element alone, hidden.
    EXPECT_EQ(row->GetItemCount(), 1u);
    EXPECT_TRUE(Shown().empty());

    controller->GetTypesController().ToggleItem("Keys", false, true);
    controller->GetPacksController().ToggleItem("Keys", false, true);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Keys", "Keys", "Clear all"}));
    EXPECT_NE(row->GetItemButton(0)->GetDeleteButton(), nullptr);
    EXPECT_EQ(row->GetItemButton(2)->GetDeleteButton(), nullptr);
    EXPECT_NE(row->GetItemButton(0)->getX(), row->GetItemButton(1)->getX());
    Korvane::TestSupport::PaintAndSave(*row, "widgets/active_filters_row.png");

    // A filter's cross draws in the row's selected text colour, its glyph
    // 1.2 times its side high.
    const Button* cross = row->GetItemButton(0)->GetDeleteButton();
    ASSERT_GT(cross->getWidth(), 0);
    EXPECT_EQ(cross->GetTextDrawable().GetTextColour().getARGB(), 0xFF40C0FFu);
    EXPECT_NEAR(cross->GetIcon().font.getHeight(), 1.2f * static_cast<float>(cross->getWidth()), 0.5f);

    // The second "Keys" is the bank's.
    Press(*row->GetItemButton(1));
    EXPECT_TRUE(controller->GetPacksController().GetSelectedItems().empty());
    EXPECT_EQ(controller->GetTypesController().GetSelectedItems(), (std::vector<std::string>{"Keys"}));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Keys", "Clear all"}));
    // The button that showed the bank now clears all: its cross is gone.
    EXPECT_EQ(row->GetItemButton(1)->GetDeleteButton(), nullptr);
    EXPECT_EQ(BrowserTest::Fixture::Names(*controller), (std::vector<std::string>{"Rhodes", "Wurli"}));

    // The clear-all element only says so.
    int cleared = 0;
    SignalSlotEntry entry;
    ASSERT_TRUE(row->GetSignal("LastAdditionalElementClicked", entry));
    boost::signals2::scoped_connection c =
        boost::any_cast<boost::signals2::signal<void()>*>(entry.mValue)->connect([&] { ++cleared; });
    Press(*row->GetItemButton(1));
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(controller->GetActiveFilterList().GetEntries().size(), 1u);

    // The last entry removed with its action leaves the list empty, though
    // the action's refresh removed it first.
    controller->GetActiveFilterList().Remove(0, true);
    EXPECT_TRUE(controller->GetActiveFilterList().GetEntries().empty());
    EXPECT_TRUE(controller->GetTypesController().GetSelectedItems().empty());
    EXPECT_TRUE(Shown().empty());
}

// A filter's name stands clear of its delete cross: its text area ends 24
// pixels (at scale 1) before the item does. The clear-all element has no
// cross and keeps its whole width, also on a button that showed a filter.
TEST_F(ActiveFiltersTest, AFiltersNameStandsClearOfItsCross)
{
    ASSERT_TRUE(BuildRow());
    Bind();
    controller->GetTypesController().ToggleItem("Keys", false, true);
    controller->GetPacksController().ToggleItem("Keys", false, true);
    ASSERT_EQ(Shown(), (std::vector<std::string>{"Keys", "Keys", "Clear all"}));
    // Whether the text area of item i spans its left edge to `inset`
    // pixels before its right edge in each of its looks (the area is kept
    // relative to the item, so the pixels come back within float rounding).
    const auto textEndsBefore = [this](size_t i, float inset) {
        EditableButton& b = *row->GetItemButton(i);
        const float end = static_cast<float>(b.getWidth()) - inset;
        for (const TextDrawable* text : {&b.GetTextDrawable(), &b.GetHoverDrawable().GetTextDrawable(),
                                         &b.GetDisabledDrawable().GetTextDrawable()}) {
            const juce::Rectangle<float> box = text->GetLocalBounds();
            if (std::abs(box.getX()) > 1e-3f || std::abs(box.getRight() - end) > 1e-3f)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(textEndsBefore(0, 24.0f));
    EXPECT_TRUE(textEndsBefore(1, 24.0f));
    EXPECT_TRUE(textEndsBefore(2, 0.0f));
    // The cross lies right of the name's area.
    const EditableButton& first = *row->GetItemButton(0);
    ASSERT_NE(first.GetDeleteButton(), nullptr);
    EXPECT_GE(static_cast<float>(first.GetDeleteButton()->getX()),
              static_cast<float>(first.getWidth()) - 24.0f);

    // The second button clears all now: its text has the whole item again.
    controller->GetPacksController().ToggleItem("Keys", false, true);
    ASSERT_EQ(Shown(), (std::vector<std::string>{"Keys", "Clear all"}));
    EXPECT_TRUE(textEndsBefore(0, 24.0f));
    EXPECT_TRUE(textEndsBefore(1, 0.0f));
    // And it shows a filter again once a second one is chosen.
    controller->GetTypesController().ToggleItem("Bass", true, true);
    ASSERT_EQ(Shown().size(), 3u);
    EXPECT_TRUE(textEndsBefore(1, 24.0f));
    EXPECT_TRUE(textEndsBefore(2, 0.0f));
    Korvane::TestSupport::PaintAndSave(*row, "widgets/active_filters_names_and_crosses.png");
}

// A subtype chosen where the subtypes are shown only under their types
// still appears among the active filters.
TEST_F(ActiveFiltersTest, ASubtypeShownOnlyUnderItsTypeIsAnActiveFilter)
{
    db.Add({.name = "Sub", .pack = "Factory", .type = "Bass", .subtype = "Sub Bass"});
    controller->UpdateSmartFilledControllers(true);
    SmartFilledTypes* grouped = BuildRowWithGroupedTypes();
    ASSERT_NE(grouped, nullptr);
    ASSERT_NE(grouped->GetSubtypeList("Bass"), nullptr);
    ASSERT_TRUE(controller->GetSubtypesController().GetComponents().empty());
    Bind();
    controller->GetSubtypesController().ToggleItem("Sub Bass", false, true);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Sub Bass", "Clear all"}));
    controller->GetSubtypesController().ToggleItem("Sub Bass", false, true);
    EXPECT_TRUE(Shown().empty());
}

// A selected subtype whose item is disabled in its type's list is withdrawn
// at the next refresh, whichever type's list shows it.
TEST_F(ActiveFiltersTest, ASubtypeDisabledInAnyTypesListIsWithdrawn)
{
    db.Add({.name = "Sub", .pack = "Factory", .type = "Bass", .subtype = "Sub Bass"});
    db.Add({.name = "Tine", .pack = "Factory", .type = "Keys", .subtype = "Electric"});
    controller->UpdateSmartFilledControllers(true);
    SmartFilledTypes* grouped = BuildRowWithGroupedTypes();
    ASSERT_NE(grouped, nullptr);
    Bind();
    FilterSubtypesController& subtypes = controller->GetSubtypesController();
    const std::map<std::string, std::string> subtypeOf{{"Bass", "Sub Bass"}, {"Keys", "Electric"}};
    const auto& groups = subtypes.GetGroupComponents();
    ASSERT_EQ(groups.size(), 2u);
    for (size_t g = 0; g < groups.size(); ++g) {
        const std::string group = groups[g].first;
        SCOPED_TRACE(group);
        const std::string subtype = subtypeOf.at(group);
        subtypes.ToggleItem(subtype, false, true);
        ASSERT_EQ(Shown(), (std::vector<std::string>{subtype, "Clear all"}));
        auto* list = dynamic_cast<SimpleFilledComponent*>(subtypes.GetGroupComponents()[g].second);
        ASSERT_NE(list, nullptr);
        EditableButton* item = list->FindItem(subtype);
        ASSERT_NE(item, nullptr);
        item->setEnabled(false);
        controller->GetActiveFilterList().Refresh();
        EXPECT_TRUE(subtypes.GetSelectedItems().empty());
        EXPECT_TRUE(Shown().empty());
    }
}

TEST_F(ActiveFiltersTest, BeforeTheBindingAFilterItemDoesNothing)
{
    ASSERT_TRUE(BuildRow());
    row->FillWithNames({"Keys"}, false, true);
    controller->GetTypesController().ToggleItem("Keys", false, true);
    Press(*row->GetItemButton(0));
    EXPECT_EQ(controller->GetTypesController().GetSelectedItems(), (std::vector<std::string>{"Keys"}));
}

TEST_F(ActiveFiltersTest, ASuggestionIsNamedAfterItsFilterAndAppliesIt)
{
    SearchResultComponent result(FilterCategory::Type, "Bass", 2, controller.get(), nullptr);
    EXPECT_EQ(result.GetComponentName(), "Type Bass Filter Result");
    EXPECT_EQ(result.GetText(), "Bass");
    Press(result);
    EXPECT_EQ(controller->GetTypesController().GetSelectedItems(), (std::vector<std::string>{"Bass"}));

    int applied = -1;
    SearchResultComponent viaBar(FilterCategory::Designer, "Designer", 4, controller.get(), nullptr,
                                 [&](int index) { applied = index; });
    EXPECT_EQ(viaBar.GetComponentName(), "Designer Designer Filter Result");
    Press(viaBar);
    EXPECT_EQ(applied, 4);
    EXPECT_THROW(SearchResultComponent(static_cast<FilterCategory>(9), "x", 0, nullptr, nullptr), std::runtime_error);
}

// ------------------------------------------------------------- variants

TEST_F(ActiveFiltersTest, IconItemsTakeTheirImagesAspect)
{
    const std::filesystem::path png = db.dir.Path() / "wide.png";
    {
        juce::Image image(juce::Image::ARGB, 200, 100, true);
        juce::Graphics(image).fillAll(juce::Colours::orange);
        juce::FileOutputStream out(juce::File(png.string()));
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    }
    ASSERT_TRUE(Build("<rootnode><components><smartfilledicon title=\"icons\" x=\"0\" y=\"0\" w=\"400\" h=\"30\" "
                      "item-h=\"30\"/></components></rootnode>"))
        << Error();
    auto* icons = dynamic_cast<SmartFilledIcon*>(Comp("icons"));
    ASSERT_NE(icons, nullptr);
    const std::string missing = (db.dir.Path() / "missing.png").string();
    icons->FillWithNames({png.string(), missing}, false, true);
    EXPECT_TRUE(icons->GetItemButton(0)->HasImage("bg-image"));
    EXPECT_EQ(icons->GetItemButton(0)->getWidth(), 60);
    EXPECT_FALSE(icons->GetItemButton(1)->HasImage("bg-image"));
    EXPECT_GE(icons->GetItemButton(1)->getWidth(), 60);
}

TEST_F(ActiveFiltersTest, TypesCarryTheirSubtypesAndArrowsEnterThem)
{
    db.Add({.name = "Sub", .pack = "Factory", .type = "Bass", .subtype = "Sub Bass"});
    db.Add({.name = "Acid", .pack = "Factory", .type = "Bass", .subtype = "Acid Bass"});
    db.Add({.name = "Tine", .pack = "Keys", .type = "Keys", .subtype = "Electric Piano"});
    controller->UpdateSmartFilledControllers(true);
    ASSERT_TRUE(Build("<rootnode><components><smartfilledtypes title=\"types\" x=\"0\" y=\"0\" w=\"800\" h=\"20\" "
                      "item-h=\"120\" display-title-out-of-element=\"1\" title-bounds=\"10,0,200,30\" "
                      "elem-by-row=\"1\"/></components></rootnode>"))
        << Error();
    auto* types = dynamic_cast<SmartFilledTypes*>(Comp("types"));
    ASSERT_NE(types, nullptr);
    EXPECT_FALSE(types->IsArrowKeysNavigation());
    types->BindController(&controller->GetTypesController());
    controller->GetTypesController().AddComponent(types);
    SmartFilledComponent* bass = types->GetSubtypeList("Bass");
    ASSERT_NE(bass, nullptr);
    EXPECT_EQ(bass->GetComponentName(), "types subtypes filter Bass");
    std::vector<std::string> shown;
    // Bass presets without a subtype give an empty name, never shown.
    for (size_t i = 0; i < bass->GetItemCount(); ++i)
        if (bass->GetItemButton(i)->isVisible())
            shown.push_back(bass->GetItemButton(i)->GetText());
    EXPECT_EQ(shown, (std::vector<std::string>{"Acid Bass", "Sub Bass"}));
    EXPECT_TRUE(bass->isVisible());

    // The bank "Keys" leaves no bass: its title stays, its subtypes hide.
    controller->GetPacksController().ToggleItem("Keys", false, true);
    EXPECT_FALSE(types->GetSubtypeList("Bass")->isVisible());
    EXPECT_TRUE(types->GetSubtypeList("Keys")->isVisible());
    controller->GetPacksController().ToggleItem("Keys", false, true);
    EXPECT_TRUE(types->GetSubtypeList("Bass")->isVisible());

    root->addToDesktop(0);
    root->setVisible(true);
    EditableButton* bassItem = types->FindItem("Bass");
    ASSERT_NE(bassItem, nullptr);
    bassItem->setWantsKeyboardFocus(true);
    bassItem->grabKeyboardFocus();
    if (!bassItem->hasKeyboardFocus(false))
        GTEST_SKIP() << "this display gives no window the keyboard focus (run under xvfb-run)";
    EXPECT_TRUE(types->keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), bass->FindItem("Acid Bass"));
    bassItem->grabKeyboardFocus();
    EXPECT_TRUE(types->keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), bass->FindItem("Sub Bass"));
    root->removeFromDesktop();
}

// The type the keys highlight shows its title (a title button) as under
// the mouse: the title hears an enter when its type is highlighted and an
// exit when another one is, as the items themselves do.
TEST_F(ActiveFiltersTest, AHighlightedTypesTitleEntersAndLeavesAsUnderTheMouse)
{
    db.Add({.name = "Sub", .pack = "Factory", .type = "Bass", .subtype = "Sub Bass"});
    db.Add({.name = "Tine", .pack = "Keys", .type = "Keys", .subtype = "Electric Piano"});
    controller->UpdateSmartFilledControllers(true);
    SmartFilledTypes* types = BuildTypesWithTitleButtons();
    ASSERT_NE(types, nullptr);
    const auto indexOf = [types](const char* type) {
        EditableButton* item = types->FindItem(type);
        return item != nullptr ? types->IndexOfButton(item) : -1;
    };
    const int bass = indexOf("Bass");
    const int keys = indexOf("Keys");
    ASSERT_GE(bass, 0);
    ASSERT_GE(keys, 0);
    auto* bassTitle = dynamic_cast<DeclarativeUI::SmartComponent*>(types->GetItemTitle(static_cast<size_t>(bass)));
    auto* keysTitle = dynamic_cast<DeclarativeUI::SmartComponent*>(types->GetItemTitle(static_cast<size_t>(keys)));
    ASSERT_NE(bassTitle, nullptr);
    ASSERT_NE(keysTitle, nullptr);

    struct Hover : DeclarativeUI::ISmartComponentListener
    {
        void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* c, const juce::MouseEvent&) override
        {
            events.push_back(c->GetComponentName() + " enter");
        }
        void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* c, const juce::MouseEvent&) override
        {
            events.push_back(c->GetComponentName() + " exit");
        }
        std::vector<std::string> events;
    } hover;
    bassTitle->AddListener(&hover);
    keysTitle->AddListener(&hover);

    types->HighlightItem(static_cast<size_t>(bass));
    EXPECT_TRUE(bassTitle->IsPressedByKey());
    types->HighlightItem(static_cast<size_t>(keys));
    EXPECT_FALSE(bassTitle->IsPressedByKey());
    EXPECT_TRUE(keysTitle->IsPressedByKey());
    EXPECT_EQ(hover.events, (std::vector<std::string>{"types title Bass enter", "types title Keys enter",
                                                      "types title Bass exit"}));
    DeclarativeUI::SmartComponent::RemoveListener(bassTitle, &hover);
    DeclarativeUI::SmartComponent::RemoveListener(keysTitle, &hover);
}

// A title button is framed as its list is: the list's border thickness,
// the list's selected border colour while its type is chosen, that colour
// at alpha 153 for the hover look.
TEST_F(ActiveFiltersTest, ATitleButtonTakesTheListsBorder)
{
    SmartFilledTypes* types = BuildTypesWithTitleButtons(
        " border=\"true\" border-thickness=\"3\" border-color=\"FF808080\" border-color-active=\"FFFF2010\"");
    ASSERT_NE(types, nullptr);
    controller->GetTypesController().ToggleItem("Bass", false, true);
    EditableButton* item = types->FindItem("Bass");
    ASSERT_NE(item, nullptr);
    auto* title = dynamic_cast<Button*>(types->GetItemTitle(static_cast<size_t>(types->IndexOfButton(item))));
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->GetToggleState());
    // The list's thickness of 3, scaled.
    EXPECT_FLOAT_EQ(title->GetBorder().GetScaledThickness(), 3.0f * types->GetScaleFactor());
    EXPECT_EQ(title->GetBorder().GetColour().getARGB(), 0xFFFF2010u);
    EXPECT_EQ(title->GetAttribute("border-hover-color").GetColour().getARGB(), 0x99FF2010u);
}

// A type's subtypes sit in a scrolling container below its title: a list
// of more subtypes than its rows show scrolls, and keyboard browsing brings
// the subtype it reaches into view. The subtype list is framed and rounded
// with the editor's scale, and its subtypes are written 29 high at that scale.
TEST_F(ActiveFiltersTest, ALongSubtypeListScrollsInItsContainer)
{
    for (int i = 0; i < 40; ++i)
        db.Add({.name = "Bass " + std::to_string(i), .pack = "Factory", .type = "Bass",
                .subtype = "Subtype " + std::to_string(i)});
    controller->UpdateSmartFilledControllers(true);
    ASSERT_TRUE(Build("<rootnode><components><smartfilledtypes title=\"types\" x=\"0\" y=\"0\" w=\"800\" h=\"20\" "
                      "item-h=\"120\" display-title-out-of-element=\"1\" title-bounds=\"10,0,200,30\" "
                      "elem-by-row=\"1\"/></components></rootnode>"))
        << Error();
    auto* types = dynamic_cast<SmartFilledTypes*>(Comp("types"));
    ASSERT_NE(types, nullptr);
    types->BindController(&controller->GetTypesController());
    controller->GetTypesController().AddComponent(types);
    SmartFilledComponent* bass = types->GetSubtypeList("Bass");
    ZoomableComponent* container = types->GetSubtypesContainer("Bass");
    ASSERT_NE(bass, nullptr);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->GetComponentName(), "types subtypes filter zoomable Bass");
    EXPECT_EQ(container->getParentComponent(), types);
    EXPECT_EQ(bass->findParentComponentOfClass<ZoomableComponent>(), container);
    EXPECT_TRUE(container->isVisible());

    // Below the title, half down the type's item, 750 wide at this scale and
    // the item height less twice the title's.
    const float s = types->GetScaleFactor();
    EditableButton* item = types->FindItem("Bass");
    ASSERT_NE(item, nullptr);
    juce::Component* title = types->GetItemTitle(static_cast<size_t>(types->IndexOfButton(item)));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(container->getBounds(),
              juce::Rectangle<int>(title->getX(), item->getY() + item->getHeight() / 2,
                                   static_cast<int>(750.0f * types->GetListScale()),
                                   static_cast<int>(120.0f * s) - 2 * title->getHeight()));
    EXPECT_EQ(bass->getWidth(), container->getWidth() - 15);
    // The item's child table holds the container (and, within it, the
    // subtype list); the item's own layout leaves it where the list put it.
    EXPECT_EQ(item->GetChild("types subtypes filter zoomable Bass", false), container);
    EXPECT_EQ(item->GetChild("types subtypes filter Bass", true), bass);
    const juce::Rectangle<int> placed = container->getBounds();
    item->UpdateChildrenBounds();
    EXPECT_EQ(container->getBounds(), placed);
    EXPECT_FLOAT_EQ(bass->GetBorder().GetScaledThickness(), 2.0f * s);
    EXPECT_FLOAT_EQ(bass->GetScaledCornerSize(), 10.0f * s);
    EXPECT_FLOAT_EQ(bass->GetTextDrawable().GetScaledFontSize(), 29.0f * s);
    for (size_t i = 0; i < bass->GetItemCount(); ++i)
        EXPECT_FLOAT_EQ(bass->GetItemButton(i)->GetTextFont().getHeight(), 29.0f * s) << i;

    // Forty subtypes need more rows than the container shows: it scrolls,
    // and the last one brought into view moves the view down to it.
    auto* viewport = dynamic_cast<juce::Viewport*>(bass->getParentComponent() != nullptr
                                                       ? bass->getParentComponent()->getParentComponent()
                                                       : nullptr);
    ASSERT_NE(viewport, nullptr);
    EXPECT_GT(bass->getHeight(), viewport->getViewHeight());
    EXPECT_EQ(viewport->getViewPositionY(), 0);
    size_t last = 0;
    for (size_t i = 0; i < bass->GetItemCount(); ++i)
        if (bass->GetItemButton(i)->isVisible())
            last = i;
    bass->ScrollToItem(last);
    EXPECT_GT(viewport->getViewPositionY(), 0);
    const juce::Rectangle<int> shown = viewport->getViewArea();
    EXPECT_TRUE(shown.contains(bass->GetItemButton(last)->getBounds().getCentre()));
}

// Subtype lists made once the editor is zoomed are laid out and written at
// its scale, as their types list: their items are the item height times
// the scale high, their text 29 times the scale.
TEST_F(ActiveFiltersTest, SubtypeListsAreLaidOutAtTheEditorsScale)
{
    db.Add({.name = "Sub", .pack = "Factory", .type = "Bass", .subtype = "Sub Bass"});
    db.Add({.name = "Acid", .pack = "Factory", .type = "Bass", .subtype = "Acid Bass"});
    controller->UpdateSmartFilledControllers(true);
    const float s = 1.5f;
    ASSERT_TRUE(BuildZoomed("<rootnode><components><smartfilledtypes title=\"types\" x=\"0\" y=\"0\" w=\"800\" "
                            "h=\"20\" item-h=\"120\" display-title-out-of-element=\"1\" title-bounds=\"10,0,200,30\" "
                            "elem-by-row=\"1\"/></components></rootnode>",
                            s));
    auto* types = dynamic_cast<SmartFilledTypes*>(Comp("types"));
    ASSERT_NE(types, nullptr);
    ASSERT_FLOAT_EQ(types->GetScaleFactor(), s);
    types->BindController(&controller->GetTypesController());
    controller->GetTypesController().AddComponent(types);
    SmartFilledComponent* bass = types->GetSubtypeList("Bass");
    ZoomableComponent* container = types->GetSubtypesContainer("Bass");
    ASSERT_NE(bass, nullptr);
    ASSERT_NE(container, nullptr);
    EXPECT_FLOAT_EQ(container->GetScaleFactor(), s);
    EXPECT_FLOAT_EQ(bass->GetScaleFactor(), s);
    EXPECT_FLOAT_EQ(bass->GetScaledCornerSize(), 10.0f * s);
    EXPECT_FLOAT_EQ(bass->GetBorder().GetScaledThickness(), 2.0f * s);
    int shown = 0;
    for (size_t i = 0; i < bass->GetItemCount(); ++i) {
        const EditableButton* item = bass->GetItemButton(i);
        if (!item->isVisible())
            continue;
        ++shown;
        EXPECT_EQ(item->getHeight(), static_cast<int>(40.0f * s)) << item->GetText();
        EXPECT_FLOAT_EQ(item->GetTextFont().getHeight(), 29.0f * s) << item->GetText();
    }
    EXPECT_EQ(shown, 2);
}

// A picture made once the editor is zoomed sits inside its item by the
// paddings times the scale, and its corners are rounded by the declared
// corner times the scale.
TEST_F(ActiveFiltersTest, AnItemsPictureSitsAndRoundsAtTheEditorsScale)
{
    for (const char* name : {"Bass", "Keys"}) {
        juce::Image image(juce::Image::ARGB, 8, 8, true);
        juce::Graphics(image).fillAll(juce::Colours::orange);
        juce::FileOutputStream out(juce::File((db.dir.Path() / (std::string(name) + ".png")).string()));
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    }
    const float s = 1.5f;
    ASSERT_TRUE(BuildZoomed("<rootnode><components><smartfilledwithimage title=\"pictures\" x=\"0\" y=\"0\" "
                            "w=\"400\" h=\"100\" item-h=\"100\" elem-by-row=\"2\" image-corner=\"8\" "
                            "image-path=\"" + (db.dir.Path() / "").string() + "\"/></components></rootnode>",
                            s));
    auto* pictures = dynamic_cast<SmartFilledWithImage*>(Comp("pictures"));
    ASSERT_NE(pictures, nullptr);
    pictures->BindController(&controller->GetTypesController());
    controller->GetTypesController().AddComponent(pictures);
    ASSERT_GE(pictures->GetItemCount(), 2u);
    const int pad = static_cast<int>(15.0f * s);
    for (size_t i = 0; i < pictures->GetItemCount(); ++i) {
        const EditableButton* item = pictures->GetItemButton(i);
        SCOPED_TRACE(item->GetText());
        SmartComponent* picture = pictures->GetItemImage(i);
        ASSERT_NE(picture, nullptr);
        EXPECT_FLOAT_EQ(picture->GetScaleFactor(), s);
        EXPECT_EQ(picture->getBounds(), juce::Rectangle<int>(item->getX() + pad, item->getY() + pad,
                                                             item->getWidth() - 2 * pad, item->getWidth() - 2 * pad));
        EXPECT_FLOAT_EQ(picture->GetScaledCornerSize(), 8.0f * s);
        EXPECT_TRUE(picture->GetImage("bg-image").isValid());
    }
}

}  // namespace
}  // namespace BuilderTest
