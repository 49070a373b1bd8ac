// The preset popup menu against a stand-in browser controller: result ids,
// multi presets and their parts, ticks, the filter sub-menu, characteristic
// groups, the pack menu and the matchers of previous and next.
#include <gtest/gtest.h>

#include <stdexcept>

#include "jucekorvanelib/Preset/PresetPopupMenu.h"

namespace Korvane::JuceKorvaneLib {
namespace {

// Builds a user preset, since the factory flag keeps its default of false. Mode 0 is a single
// preset and mode 1 a multi; subtype and characteristics stay empty unless a test sets them.
PresetDataId Id(const std::string& name, const std::string& pack, const std::string& type, int32_t mode = 0,
                int32_t instrument = 66)
{
    PresetDataId id;
    id.mName = name;
    id.mPack = pack;
    id.mType = type;
    id.mMode = mode;
    id.mInstrumentId = instrument;
    return id;
}

// Presets held in memory; the queries filter them as the database would.
class FakeBrowser : public IPresetMenuSource
{
public:
    std::vector<PresetDataId> presets;
    std::vector<std::string> factoryPacks;
    std::vector<std::string> userPacks;
    bool typeSelection = false;
    bool subtypeSelection = false;
    bool filtered = false;
    int32_t displayMode = 0;
    std::vector<PresetDataId> resultList;
    // Keeps the characteristics of the queries that named at least one, so a test can see what the
    // menu asked for.
    std::vector<std::vector<std::string>> characteristicQueries;

    // Kind 0 stands for the factory packs; any other value gives the user packs.
    std::vector<std::string> GetAvailablePacks(int32_t factoryKind, int32_t, int32_t) override
    {
        return factoryKind == 0 ? factoryPacks : userPacks;
    }
    // Types come in the order in which presets first show them, each once. An empty pack name
    // takes in the presets of all packs.
    std::vector<std::string> GetAvailableTypes(int32_t, const std::string& pack, int32_t, int32_t) override
    {
        std::vector<std::string> types;
        for (const auto& p : presets)
            if ((pack.empty() || p.mPack == pack) &&
                std::find(types.begin(), types.end(), p.mType) == types.end())
                types.push_back(p.mType);
        return types;
    }
    // Hands out the whole list whatever the arguments. Unnamed presets and playlist copies are
    // included, as they are in the filtered query below, so leaving them out is the menu's work.
    std::vector<PresetDataId> GetPresets(int32_t, int32_t) override { return presets; }
    std::vector<PresetDataId> GetPresetsByTypesAndPacks(int32_t, const std::string& pack, int32_t, const std::string& type,
                                                        int32_t, const std::string& subtype,
                                                        const std::vector<std::string>& characteristics, bool) override
    {
        if (!characteristics.empty())
            characteristicQueries.push_back(characteristics);
        std::vector<PresetDataId> out;
        for (const auto& p : presets)
        {
            // An empty text means no restriction; the same holds for type and subtype below.
            if (!pack.empty() && p.mPack != pack)
                continue;
            if (!type.empty() && p.mType != type)
                continue;
            if (!subtype.empty() && p.mSubtype != subtype)
                continue;
            // A preset must carry all the asked characteristics. They are looked up among the keys
            // of its map, not among the values under a key, and an empty list lets the preset
            // through.
            bool hasAll = true;
            for (const auto& c : characteristics)
                hasAll = hasAll && p.mCharacteristics.count(c) > 0;
            if (hasAll)
                out.push_back(p);
        }
        return out;
    }
    bool HasTypeSelection() override { return typeSelection; }
    bool HasSubtypeSelection() override { return subtypeSelection; }
    bool IsFiltered() override { return filtered; }
    int32_t GetDisplayMode() override { return displayMode; }
    std::vector<PresetDataId> GetResultList() override { return resultList; }
};

class FakeContext : public IPresetMenuContext
{
public:
    PresetDataId current = Id("Init", "Factory", "Bass");
    std::vector<PresetDataId> children;
    int32_t editedSlot = 0;
    FakeBrowser browser;
    bool hasBrowser = true;

    PresetDataId GetCurrentId() override { return current; }
    std::vector<PresetDataId> GetCurrentChildren() override { return children; }
    int32_t GetEditedSlot() override { return editedSlot; }
    std::string GetModifiedMarker() override { return ""; }
    // The result is a reference and cannot be null, so a missing browser is told by an exception.
    IPresetMenuSource& GetBrowser() override
    {
        if (!hasBrowser)
            throw std::runtime_error("The preset Browser Controller hasn't been created yet");
        return browser;
    }
};

// Searches one level of the menu and returns the first entry with that text, or null, which the
// tests also use to prove that an entry is absent. The pointer goes into the given vector, so it
// must be looked up again after the menu has been filled anew.
const PresetMenu::Entry* Find(const std::vector<PresetMenu::Entry>& entries, const std::string& text)
{
    for (const auto& e : entries)
        if (e.text == text)
            return &e;
    return nullptr;
}

// An item counts as active when it is enabled, and one inside a sub-menu counts for the outer menu
// too. Separators and disabled items do not count, and a disabled sub-menu hides the active item
// it holds.
TEST(PresetMenu, ActiveItemTest)
{
    PresetMenu menu;
    EXPECT_FALSE(menu.ContainsAnyActiveItem());
    menu.AddSeparator();
    menu.AddItem(3, "off", false, false);
    EXPECT_FALSE(menu.ContainsAnyActiveItem());
    PresetMenu sub;
    sub.AddItem(4, "on", true, false);
    PresetMenu outer;
    outer.AddSubMenu("sub", sub, true, false);
    EXPECT_TRUE(outer.ContainsAnyActiveItem());
    PresetMenu disabledOuter;
    disabledOuter.AddSubMenu("sub", sub, false, false);
    EXPECT_FALSE(disabledOuter.ContainsAnyActiveItem());
}

// Each popup gets the address of this context. The fixture outlives the locals of a test body, so
// the pointer stays good for as long as the popup exists.
class PopupMenuTest : public ::testing::Test
{
protected:
    FakeContext context;
};

// Result ids count from 1 along the popup's own item list. Here A gets 1, the unnamed preset 2 and
// B 3, while the playlist copy gets none. The menu therefore shows two entries although the list
// holds three items, and an id must never be worked out from an entry's position in the menu.
TEST_F(PopupMenuTest, EmptyNamesTakeIdsAndPlaylistCopiesAreLeftOut)
{
    PresetPopupMenu popup(&context, 2, true, false);
    PresetDataId copy = Id("Copy", "P", "Bass");
    copy.mPlaylistPreset = 3;
    PresetMenu menu;
    popup.BuildPresetsMenu({}, 2, {}, {}, {}, menu);  // nothing yet
    EXPECT_TRUE(menu.entries.empty());
    context.browser.presets = {Id("A", "P", "Bass"), Id("", "P", "Bass"), copy, Id("B", "P", "Bass")};
    popup.BuildPresetsMenu({}, 2, {}, {}, {}, menu);
    ASSERT_EQ(menu.entries.size(), 2u);
    EXPECT_EQ(menu.entries[0].resultId, 1);
    EXPECT_EQ(menu.entries[1].text, "B");
    EXPECT_EQ(menu.entries[1].resultId, 3);  // the empty name kept id 2
    ASSERT_EQ(popup.GetItems().size(), 3u);
    // A valid id is returned as it came and makes its preset the current one. An id past the list
    // returns 0, which no item uses, and -1 is handed back as it is.
    EXPECT_EQ(popup.HandleResult(3), 3);
    EXPECT_EQ(popup.GetCurrent().mName, "B");
    EXPECT_EQ(popup.HandleResult(9), 0);  // past the list: logged, unchanged
    EXPECT_EQ(popup.GetCurrent().mName, "B");
    EXPECT_EQ(popup.HandleResult(-1), -1);
}

TEST_F(PopupMenuTest, MultiPresetsByMode)
{
    context.current = Id("Init", "Factory", "Bass", 0, 60);  // a product with two parts
    context.browser.presets = {Id("M", "P", "Bass", 1), Id("S", "P", "Bass")};
    struct Case
    {
        int32_t mode;
        bool displayChildren;
        std::size_t items;
        std::size_t entries;
    };
    // In mode 2 the multi M and the single S are one plain entry each. In mode 0 with children
    // shown, M becomes a sub-menu whose two parts are items of their own, so with S there are
    // three items under two entries. In mode 0 without children M drops out and S alone is left.
    for (const Case& c : {Case{2, true, 2, 2}, Case{0, true, 3, 2}, Case{0, false, 1, 1}})
    {
        PresetPopupMenu popup(&context, c.mode, c.displayChildren, false);
        PresetMenu menu;
        // When a menu is passed in, the call fills it and returns -1, the value for no choice
        // made. The tests can then read the entries and pick one through HandleResult.
        EXPECT_EQ(popup.ShowPopupMenu(1, false, &menu), -1);
        const auto* all = Find(menu.entries, "All Presets");
        ASSERT_NE(all, nullptr) << c.mode;
        EXPECT_EQ(all->subMenu.size(), c.entries) << c.mode << c.displayChildren;
        EXPECT_EQ(popup.GetAllPresetsItemCount(), static_cast<int32_t>(c.items)) << c.mode << c.displayChildren;
    }
    // Single mode: the multi's parts, the second part's id follows the first.
    PresetPopupMenu popup(&context, 0, true, false);
    PresetMenu menu;
    popup.ShowPopupMenu(1, false, &menu);
    const auto* multi = Find(Find(menu.entries, "All Presets")->subMenu, "M");
    ASSERT_NE(multi, nullptr);
    ASSERT_EQ(multi->subMenu.size(), 2u);
    // The parts' labels come from the product's slot names (part 0 of these
    // products has none).
    EXPECT_EQ(multi->subMenu[0].text, "");
    EXPECT_EQ(multi->subMenu[1].text, "Part 1");
    EXPECT_EQ(multi->subMenu[1].resultId, multi->subMenu[0].resultId + 1);
    // Choosing the second part sets the child index to 1. The product stays 60, that of the
    // context's current preset, although the chosen preset itself carries instrument 66.
    popup.HandleResult(multi->subMenu[1].resultId);
    EXPECT_EQ(popup.GetCurrentChildIndex(), 1);
    EXPECT_EQ(popup.GetProductId(), 60);
}

TEST_F(PopupMenuTest, TicksFollowTheBrowserFilters)
{
    context.browser.presets = {Id("A", "P", "Bass"), Id("B", "P", "Keys")};
    PresetPopupMenu popup(&context, 2, true, false);
    // The current preset is of type Keys, yet without a type selection in the browser the tick
    // belongs to "All Presets".
    popup.SetCurrent(Id("B", "P", "Keys"), 0);
    PresetMenu menu;
    popup.ShowPopupMenu(1, false, &menu);
    EXPECT_TRUE(Find(menu.entries, "All Presets")->ticked);
    EXPECT_FALSE(Find(menu.entries, "Keys")->ticked);
    EXPECT_EQ(Find(menu.entries, "Filter"), nullptr);  // empty result list: no active item

    // With a type selected, the tick moves to the entry of the current preset's type. The result
    // list now holds a named preset, which gives the Filter sub-menu an active item and so makes
    // it appear.
    context.browser.typeSelection = true;
    context.browser.resultList = {Id("B", "P", "Keys"), Id("", "P", "Keys")};
    // The same menu object is used again. Find returns the first match, so the checks below hold
    // only if the call drops the entries of the time before: the old "All Presets" was ticked.
    popup.ShowPopupMenu(1, false, &menu);
    EXPECT_FALSE(Find(menu.entries, "All Presets")->ticked);
    EXPECT_TRUE(Find(menu.entries, "Keys")->ticked);
    EXPECT_FALSE(Find(menu.entries, "Bass")->ticked);
    const auto* filter = Find(menu.entries, "Filter");
    ASSERT_NE(filter, nullptr);
    EXPECT_FALSE(filter->ticked);
    EXPECT_EQ(popup.GetFilterItemCount(), 2);  // the unnamed entry counts too
    // B is ticked inside the sub-menu because it is the current preset, even while the Filter
    // entry itself has no tick.
    EXPECT_TRUE(filter->subMenu[0].ticked);

    context.browser.displayMode = 1;  // filtered: type entries lose their tick
    popup.ShowPopupMenu(1, false, &menu);
    EXPECT_FALSE(Find(menu.entries, "Keys")->ticked);
    EXPECT_TRUE(Find(menu.entries, "Filter")->ticked);
}

TEST_F(PopupMenuTest, SubtypeTypesAndSorting)
{
    PresetDataId soft = Id("S1", "P", "Pad");
    soft.mSubtype = "Choir";
    context.browser.presets = {Id("Z", "P", "Bass"), soft, Id("K", "P", "Keys")};
    PresetPopupMenu popup(&context, 2, true, false);
    // For the types named here the menu offers their subtypes in place of the type itself, so the
    // Pad preset of subtype Choir is found under "Choir" and no "Pad" entry is left.
    popup.SetSubtypeTypes({"Pad"});
    PresetMenu menu;
    popup.ShowPopupMenu(1, false, &menu);
    std::vector<std::string> labels;
    // Keeps the sub-menus other than "All Presets", which leaves the type and subtype labels in
    // menu order.
    for (const auto& e : menu.entries)
        if (e.kind == PresetMenu::Kind::SubMenu && e.text != "All Presets")
            labels.push_back(e.text);
    // Pad shows its subtypes that hold presets; the list is sorted by label.
    EXPECT_EQ(labels, (std::vector<std::string>{"Bass", "Choir", "Keys"}));
}

TEST_F(PopupMenuTest, CharacteristicGroups)
{
    // A semicolon starts a new group and each opening bracket adds a value to the group before it,
    // so Dark gets Deep and Noisy. The text after the bar goes to the first group: Soft ends up
    // under "Bright+Warm" although it is written after Dark. The plus sign stays in the name at
    // this stage.
    auto groups = PresetPopupMenu::ParseCharacteristicGroups("Bright+Warm;Dark[Deep[Noisy|Soft");
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, "Bright+Warm");
    EXPECT_EQ(groups[0].values, (std::vector<std::string>{"Soft"}));
    EXPECT_EQ(groups[1].name, "Dark");
    EXPECT_EQ(groups[1].values, (std::vector<std::string>{"Deep", "Noisy"}));

    PresetDataId both = Id("WS", "P", "Pad");
    both.mCharacteristics = {{"Warm", {}}, {"Soft", {}}};
    PresetDataId warm = Id("W", "P", "Pad");
    warm.mCharacteristics = {{"Warm", {}}};
    context.browser.presets = {both, warm};
    PresetPopupMenu popup(&context, 2, true, false);
    // A plus asks for presets that have both characteristics. WS has Warm and Soft and is listed;
    // W has Warm alone and is not. The label shows the plus as a space.
    popup.SetPopupOptions("Warm+Soft", false, false);
    PresetMenu menu;
    popup.ShowPopupMenu(1, false, &menu);
    const auto* group = Find(menu.entries, "Warm Soft");
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->subMenu.size(), 1u);
    EXPECT_EQ(group->subMenu[0].text, "WS");
    ASSERT_FALSE(context.browser.characteristicQueries.empty());
    // The group name reaches the browser as two separate characteristics, in the order in which
    // they were written.
    EXPECT_EQ(context.browser.characteristicQueries.back(), (std::vector<std::string>{"Warm", "Soft"}));
}

TEST_F(PopupMenuTest, PacksMenuTicksTheCurrentPack)
{
    PresetDataId user = Id("U", "Mine", "Bass");
    context.browser.presets = {Id("A", "Factory", "Bass"), user};
    context.browser.factoryPacks = {"Factory", "Empty"};
    context.browser.userPacks = {"Mine"};
    PresetPopupMenu popup(&context, 2, true, false);
    PresetDataId current = Id("A", "Factory", "Bass");
    // Id leaves the flag unset, so a preset from a factory pack has to be marked by hand.
    current.mIsFactory = true;
    popup.SetCurrent(current, 0);
    PresetMenu menu;
    // A first argument of 0 gives the menu of packs, headed by "All Packs"; the tests that pass 1
    // get the menu of types, headed by "All Presets".
    popup.ShowPopupMenu(0, false, &menu);
    ASSERT_NE(Find(menu.entries, "All Packs"), nullptr);
    EXPECT_TRUE(Find(menu.entries, "Factory")->ticked);
    EXPECT_EQ(Find(menu.entries, "Empty"), nullptr);  // no presets: not offered
    EXPECT_FALSE(Find(menu.entries, "Mine")->ticked);
}

// The exception of the context must pass through ShowPopupMenu to the caller. The popup is made
// outside the check, so its constructor has to work without a browser.
TEST_F(PopupMenuTest, NoBrowserThrows)
{
    context.hasBrowser = false;
    PresetPopupMenu popup(&context, 2, true, false);
    EXPECT_THROW(popup.ShowPopupMenu(0, false), std::runtime_error);
}

TEST_F(PopupMenuTest, MatchersSkipTheOtherPartsOfAMulti)
{
    PresetPopupMenu popup(&context, 0, true, false);
    context.current = Id("Init", "Factory", "Bass", 0, 60);
    popup.ShowPopupMenu(1, false);  // product 60: two parts
    const PresetDataId multi = Id("M", "P", "Bass", 1);
    popup.SetCurrent(multi, 0);
    // A matcher is asked about a preset and a part index. Going back, part 0 of the current multi
    // matches, and going forward its last part, 1, does. One item further in that direction is
    // then a different preset and not another part of the same one.
    EXPECT_TRUE(popup.MatchesForPrevious({multi, 0}));
    EXPECT_FALSE(popup.MatchesForPrevious({multi, 1}));
    EXPECT_TRUE(popup.MatchesForNext({multi, 1}));
    EXPECT_FALSE(popup.MatchesForNext({multi, 0}));
    // Name, type and mode agree here; the pack alone tells the two presets apart.
    EXPECT_FALSE(popup.MatchesForNext({Id("M", "Other", "Bass", 1), 1}));
    // A change in the manager empties the item list, so ids handed out before it no longer lead to
    // a preset.
    popup.OnPresetManagerChanged();
    EXPECT_TRUE(popup.GetItems().empty());
}

// A preset manager's listener that counts the changes it is told of.
struct CountingListener : IPresetManager::IListener
{
    int changes = 0;
    void OnPresetManagerChanged() override { ++changes; }
    // Does nothing, so a change of the current preset is not mixed into the count.
    void OnCurrentPresetChanged() override {}
};

// A bare manager with a null pointer handed to its base; the test needs just the listener list and
// the menu refresh.
struct MenuRefreshManager : IPresetManager
{
    MenuRefreshManager() : IPresetManager(nullptr) {}
};

// The refresh of the preset popup menus empties every menu that listens to
// the manager and tells no other listener.
TEST_F(PopupMenuTest, TheManagersRefreshEmptiesEveryPopupMenuAndNothingElse)
{
    MenuRefreshManager manager;
    PresetPopupMenu first(&context, 0, true, false);
    PresetPopupMenu second(&context, 0, true, false);
    CountingListener other;
    manager.AddListener(&first);
    manager.AddListener(&second);
    manager.AddListener(&other);
    context.browser.presets = {Id("A", "P", "Bass"), Id("B", "P", "Bass")};
    // Both item lists must hold something before the refresh, or the checks for empty lists
    // afterwards would prove nothing. The menu itself is thrown away, since the items live in the
    // popup.
    for (PresetPopupMenu* popup : {&first, &second})
    {
        PresetMenu menu;
        popup->BuildPresetsMenu({}, 2, {}, {}, {}, menu);
    }
    ASSERT_FALSE(first.GetItems().empty());
    ASSERT_FALSE(second.GetItems().empty());

    manager.RefreshPresetPopupMenus();
    EXPECT_TRUE(first.GetItems().empty());
    EXPECT_TRUE(second.GetItems().empty());
    // The counting listener is registered like the others, yet a refresh must not look to it like
    // a change of the manager.
    EXPECT_EQ(other.changes, 0);
    // The manager was given the addresses of locals, so they are taken out again before the test
    // ends.
    manager.RemoveListener(&first);
    manager.RemoveListener(&second);
    manager.RemoveListener(&other);
}

} // namespace
} // namespace Korvane::JuceKorvaneLib
