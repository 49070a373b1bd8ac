/*
 * Builds a tree of nested menus for picking a preset (packs, then types or characteristic groups,
 * then presets) and maps the chosen id back to a preset. The builders share one flat list, mItems:
 * an entry's result id is its position there plus one, so whatever appends to the list must
 * advance the id in step. ShowPopupMenu empties the list and sets the product and pack mode that
 * the builders read, so it has to run before them; HandleResult then resolves an id against the
 * list left by the latest build.
 */
#include "jucekorvanelib/Preset/PresetPopupMenu.h"

#include <algorithm>

#include "jucekorvanelib/Preset/PresetTaxonomy.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/Preset/SlotParamNames.h"
#include "basictools/Log.h"
#include "basictools/Timing.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// With dropEmpty false the result has at least one part: an empty text gives one empty string, and
// "A;" split at ';' gives "A" and "". The loop condition uses <= so that the empty part after a
// trailing separator is still produced.
std::vector<std::string> SplitText(const std::string& text, char separator, bool dropEmpty)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (start <= text.size())
    {
        auto end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        std::string part = text.substr(start, end - start);
        if (!dropEmpty || !part.empty())
            parts.push_back(std::move(part));
        start = end + 1;
    }
    return parts;
}

std::string PlusToSpace(std::string text)
{
    std::replace(text.begin(), text.end(), '+', ' ');
    return text;
}

// Decides the ticks of preset and filter entries. Instrument id and factory flag are left out of
// the comparison, unlike in MatchesCurrent, which uses the instrument id but not the type.
bool SameEntry(const PresetDataId& a, const PresetDataId& b)
{
    return a.mType == b.mType && a.mName == b.mName && a.mPack == b.mPack;
}

} // namespace

void PresetMenu::AddItem(int32_t resultId, std::string text, bool enabled, bool ticked)
{
    entries.push_back(Entry{Kind::Item, resultId, std::move(text), enabled, ticked, {}});
}

void PresetMenu::AddSubMenu(std::string name, PresetMenu menu, bool enabled, bool ticked)
{
    entries.push_back(Entry{Kind::SubMenu, 0, std::move(name), enabled, ticked, std::move(menu.entries)});
}

void PresetMenu::AddSeparator()
{
    entries.push_back(Entry{Kind::Separator, 0, {}, false, false, {}});
}

void PresetMenu::AddHeader(std::string text)
{
    entries.push_back(Entry{Kind::Header, 0, std::move(text), false, false, {}});
}

// Tells the builders whether a submenu is worth adding. Only enabled items with a non-zero id
// count, searched depth first through enabled submenus; separators, headers and items inside a
// disabled submenu do not. The lambda receives itself as an argument because it cannot name itself
// in its own body.
bool PresetMenu::ContainsAnyActiveItem() const
{
    const auto active = [](const auto& self, const std::vector<Entry>& list) -> bool {
        for (const Entry& e : list)
        {
            if (e.kind == Kind::Item && e.enabled && e.resultId != 0)
                return true;
            if (e.kind == Kind::SubMenu && e.enabled && self(self, e.subMenu))
                return true;
        }
        return false;
    };
    return active(active, entries);
}

PresetPopupMenu::PresetPopupMenu(IPresetMenuContext* context, int32_t presetMode, bool displayMultiChild,
                                 bool circular)
    : mContext(context), mPresetMode(presetMode), mDisplayMultiChild(displayMultiChild), mCircular(circular)
{
}

// Affects ticks only: while it holds, the Filter submenu is ticked and the type entries and the
// top "All Presets" entry are not.
bool PresetPopupMenu::IsFilteredState(IPresetMenuSource& browser) const
{
    const int32_t mode = browser.GetDisplayMode();
    return mode == 2 || mode == 1 || browser.IsFiltered();
}

int32_t PresetPopupMenu::ShowPopupMenu(int32_t menuKind, bool show, PresetMenu* out)
{
    // Ids of an earlier menu become meaningless here, so a pending result must be handled before
    // the next build.
    mItems.clear();
    PresetDataId shown = mContext->GetCurrentId();
    if (shown.mInstrumentId == 1 || shown.mInstrumentId == 50 || shown.mInstrumentId == 60)
    {
        const int32_t edited = mContext->GetEditedSlot();
        const auto children = mContext->GetCurrentChildren();
        // The edited slot counts from 1: slot 3 takes children[2]. Zero or a slot past the list
        // keeps the id of the current preset itself.
        if (edited >= 1 && edited <= static_cast<int32_t>(children.size()))
            shown = children[static_cast<std::size_t>(edited - 1)];
    }
    const int32_t d = shown.mInstrumentId;
    mProductId = d == 0 ? 111 : d;
    mPackMode = (d == 26 || d == 105) ? 1 : 2;

    PresetMenu menu;
    if (menuKind == 0)
        BuildPacksMenu(menu);
    else if (menuKind == 1)
        BuildTypesMenu({}, 2, menu);
    if (out != nullptr)
        *out = std::move(menu);
    return show ? 0 : -1;
}

// Ids start at 1, so 3 picks mItems[2]. A valid id also makes that entry the current one, which
// moves the ticks in the next menu. An id past the list is logged and becomes 0; zero and negative
// values come back unchanged and leave the current entry alone.
int32_t PresetPopupMenu::HandleResult(int32_t r)
{
    if (r > 0 && r <= static_cast<int32_t>(mItems.size()))
    {
        const PresetMenuItem& item = mItems[static_cast<std::size_t>(r - 1)];
        mCurrent = item.id;
        mCurrentChildIndex = item.childIndex;
        CLog::Log("gui", kLogNotice, "presetselected on popupmenu : Name [ ", mCurrent.mName, " ] - Pack [ ",
                  mCurrent.mPack, " ] - Idx [ ", mCurrentChildIndex, " ]");
        return r;
    }
    if (r > static_cast<int32_t>(mItems.size()))
    {
        CLog::Log("gui", kLogError, "PresetPopupMenu:236 [ShowPopupMenu] could not find the preset from index ", r);
        return 0;
    }
    return r;
}

void PresetPopupMenu::BuildPacksMenu(PresetMenu& menu)
{
    CTiming timing("Popup Menu : Pack", kLogInfo, "timing");
    IPresetMenuSource& browser = mContext->GetBrowser();
    const auto factory = browser.GetAvailablePacks(0, mPackMode, mProductId);
    const auto user = browser.GetAvailablePacks(1, mPackMode, mProductId);
    PresetMenu result;
    PresetMenu all;
    BuildTypesMenu({}, 2, all);
    // A submenu dropped for lack of active items leaves its entries in mItems. That is harmless to
    // the numbering, because the next builder counts on from the list's size, but removing them
    // after later entries were added would shift those ids.
    if (all.ContainsAnyActiveItem())
        result.AddSubMenu("All Packs", std::move(all), true, false);
    result.AddSeparator();
    for (const std::string& pack : factory)
    {
        PresetMenu sub;
        BuildTypesMenu(pack, 0, sub);
        // A factory and a user pack may share a name, so the tick also compares the factory flag.
        if (sub.ContainsAnyActiveItem())
            result.AddSubMenu(pack, std::move(sub), true, pack == mCurrent.mPack && mCurrent.mIsFactory);
    }
    result.AddSeparator();
    for (const std::string& pack : user)
    {
        PresetMenu sub;
        BuildTypesMenu(pack, 1, sub);
        if (sub.ContainsAnyActiveItem())
            result.AddSubMenu(pack, std::move(sub), true, pack == mCurrent.mPack && !mCurrent.mIsFactory);
    }
    menu = std::move(result);
}

// The pack is narrowed by name and factoryKind: 0 for names from the factory list, 1 for the user
// list, and 2 together with an empty pack for all packs. The menu is assembled locally and moved
// out at the end.
void PresetPopupMenu::BuildTypesMenu(const std::string& pack, int32_t factoryKind, PresetMenu& menu)
{
    CTiming timing("Popup Menu : Types", kLogInfo, "timing");
    IPresetMenuSource& browser = mContext->GetBrowser();
    auto types = browser.GetAvailableTypes(mPresetMode, pack, factoryKind, mProductId);
    const bool typesSelected = browser.HasTypeSelection();
    const bool subtypesSelected = browser.HasSubtypeSelection();
    const bool filtered = IsFilteredState(browser);

    PresetMenu result;
    PresetMenu all;
    BuildPresetsMenu(pack, factoryKind, {}, {}, {}, all);
    if (all.ContainsAnyActiveItem())
        result.AddSubMenu("All Presets", std::move(all), true, !typesSelected && !filtered);
    result.AddSeparator();
    mAllPresetsItemCount = static_cast<int32_t>(mItems.size());
    if (mShowFilterMenu)
    {
        PresetMenu filter;
        BuildFilterMenu(filter);
        if (filter.ContainsAnyActiveItem())
            result.AddSubMenu("Filter", std::move(filter), true, filtered);
    }
    result.AddSeparator();
    // Counts the entries the filter menu appended, nameless ones included; 0 when that menu is
    // switched off.
    mFilterItemCount = static_cast<int32_t>(mItems.size()) - mAllPresetsItemCount;

    if (mCharacteristicGroups.empty())
    {
        struct TypeEntry
        {
            bool ticked;
            std::string type;
            std::string subtype;
            std::string label;
        };
        const TaxonomyMap& table = IsEffectProduct(static_cast<uint32_t>(mProductId)) ? GetEffectTypeTable()
                                                                                      : GetInstrumentTypeTable();
        std::vector<TypeEntry> entries;
        if (mShowSubtypes)
        {
            for (const std::string& t : types)
            {
                auto found = table.find(t);
                if (found == table.end())
                    continue;
                for (const std::string& s : found->second)
                    entries.push_back({!filtered && subtypesSelected && mCurrent.mSubtype == s, t, s, s});
            }
        }
        else
        {
            // Types listed in mSubtypeTypes are replaced by their subtypes, one entry each.
            // Erasing the type afterwards keeps the loop below from listing it a second time under
            // its own name.
            for (const std::string& t : mSubtypeTypes)
            {
                auto inTypes = std::find(types.begin(), types.end(), t);
                if (inTypes == types.end())
                    continue;
                auto found = table.find(t);
                if (found != table.end())
                    for (const std::string& s : found->second)
                        entries.push_back({!filtered && typesSelected && mCurrent.mSubtype == s, t, s, s});
                types.erase(inTypes);
            }
            for (const std::string& t : types)
                entries.push_back({!filtered && typesSelected && mCurrent.mType == t, t, {}, t});
        }
        // Stable, so equal labels, such as one subtype name found under two types, stay in table
        // order. The comparison is by character code, which puts upper case before lower case.
        if (!mPreserveTypeOrder)
            std::stable_sort(entries.begin(), entries.end(),
                             [](const TypeEntry& a, const TypeEntry& b) { return a.label < b.label; });
        for (const TypeEntry& e : entries)
        {
            PresetMenu sub;
            BuildPresetsMenu(pack, factoryKind, e.type, e.subtype, {}, sub);
            if (sub.ContainsAnyActiveItem())
                result.AddSubMenu(e.label, std::move(sub), true, e.ticked);
        }
    }
    else
    {
        for (const CharacteristicGroup& group : mCharacteristicGroups)
        {
            const auto characteristics = SplitText(group.name, '+', false);
            PresetMenu j;
            if (group.values.empty())
            {
                BuildPresetsMenu(pack, factoryKind, {}, {}, characteristics, j);
            }
            else
            {
                PresetMenu allOfGroup;
                BuildPresetsMenu(pack, factoryKind, {}, {}, characteristics, allOfGroup);
                if (allOfGroup.ContainsAnyActiveItem())
                    j.AddSubMenu("All Presets", std::move(allOfGroup), true, !typesSelected);
                for (const std::string& value : group.values)
                {
                    auto wanted = SplitText(value, '+', false);
                    // A value narrows its group: value "C+D" in group "A+B" asks for C, D, A and B
                    // together.
                    wanted.insert(wanted.end(), characteristics.begin(), characteristics.end());
                    PresetMenu h;
                    BuildPresetsMenu(pack, factoryKind, {}, {}, wanted, h);
                    if (h.ContainsAnyActiveItem())
                        j.AddSubMenu(PlusToSpace(value), std::move(h), true, false);
                }
            }
            if (j.ContainsAnyActiveItem())
                result.AddSubMenu(PlusToSpace(group.name), std::move(j), true, false);
        }
    }
    menu = std::move(result);
}

void PresetPopupMenu::BuildPresetsMenu(const std::string& pack, int32_t factoryKind, const std::string& type,
                                       const std::string& subtype, const std::vector<std::string>& characteristics,
                                       PresetMenu& menu)
{
    IPresetMenuSource& browser = mContext->GetBrowser();
    std::vector<PresetDataId> presets;
    // The plain query serves only the case where nothing narrows the list; a single criterion is
    // enough to need the other one.
    if (pack.empty() && type.empty() && subtype.empty() && factoryKind == 2 && characteristics.empty())
        presets = browser.GetPresets(mPresetMode, mProductId);
    else
        presets = browser.GetPresetsByTypesAndPacks(mPresetMode, pack, factoryKind, type, mProductId, subtype,
                                                     characteristics, true);
    // Done before numbering, so playlist entries take up no id.
    presets.erase(std::remove_if(presets.begin(), presets.end(),
                                 [](const PresetDataId& p) { return p.mPlaylistPreset != 0; }),
                  presets.end());
    AddPresetItems(presets, menu);
}

// Gives ids to the presets and appends them to mItems. With 4 entries already there, presets "A",
// "" and "B" get 5, 6 and 7; the nameless one is not shown but still uses its id and its place, so
// 7 finds "B" at mItems[6]. A multi preset in mode 0 without child display gets neither.
void PresetPopupMenu::AddPresetItems(const std::vector<PresetDataId>& presets, PresetMenu& menu)
{
    menu.Clear();
    const uint32_t slotCount = std::max<uint32_t>(1, GetSlotCount(static_cast<uint32_t>(mProductId)));
    std::vector<PresetMenuItem> added;
    added.reserve(presets.size() * slotCount);
    int32_t c = static_cast<int32_t>(mItems.size()) + 1;
    for (const PresetDataId& p : presets)
    {
        if (p.mName.empty())
        {
            added.push_back({p, 0});
            ++c;
        }
        else if (mPresetMode != 0 || p.mMode != PresetDataId::eMode_Multi)
        {
            menu.AddItem(c, p.mName, true, SameEntry(p, mCurrent));
            added.push_back({p, 0});
            ++c;
        }
        else if (mDisplayMultiChild)
        {
            // A multi preset becomes a submenu with one id per slot; all its entries hold the same
            // preset and differ only in childIndex.
            PresetMenu parts;
            const int32_t count = static_cast<int32_t>(GetSlotCount(static_cast<uint32_t>(mProductId)));
            for (int32_t i = 0; i < count; ++i)
            {
                added.push_back({p, i});
                parts.AddItem(c, ConvertSlotParamName(i, static_cast<uint32_t>(mProductId)).second, true,
                              p.mName == mCurrent.mName && i == mCurrentChildIndex);
                ++c;
            }
            menu.AddSubMenu(p.mName, std::move(parts), true, p.mName == mCurrent.mName);
        }
    }
    mItems.insert(mItems.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
}

// Each result is appended whether it has a name or not, which keeps the id and the list in step.
// The child index -1 marks no part, and HandleResult copies it into mCurrentChildIndex.
void PresetPopupMenu::BuildFilterMenu(PresetMenu& menu)
{
    menu.Clear();
    int32_t c = static_cast<int32_t>(mItems.size()) + 1;
    for (const PresetDataId& entry : mContext->GetBrowser().GetResultList())
    {
        if (!entry.mName.empty())
            menu.AddItem(c, entry.mName, true, SameEntry(entry, mCurrent));
        mItems.push_back({entry, -1});
        ++c;
    }
}

// Format: groups split by ';', each a name followed by values introduced by '[', then optionally
// '|' and default values. "A[x[y;B|p;q" gives A with x and y, and B, having none of its own, with
// p and q. Pieces after a second '|' are ignored.
std::vector<PresetPopupMenu::CharacteristicGroup> PresetPopupMenu::ParseCharacteristicGroups(const std::string& text)
{
    std::vector<CharacteristicGroup> groups;
    const auto pieces = SplitText(text, '|', true);
    if (pieces.empty())
        return groups;
    std::vector<std::string> defaults;
    if (pieces.size() > 1)
        defaults = SplitText(pieces[1], ';', true);
    for (const std::string& groupText : SplitText(pieces[0], ';', true))
    {
        auto parts = SplitText(groupText, '[', false);
        CharacteristicGroup group{parts[0], {parts.begin() + 1, parts.end()}};
        if (group.values.empty())
            group.values = defaults;
        groups.push_back(std::move(group));
    }
    return groups;
}

void PresetPopupMenu::SetPopupOptions(const std::string& characteristics, bool showSubtypes, bool preserveTypeOrder)
{
    mCharacteristicGroups = ParseCharacteristicGroups(characteristics);
    mShowSubtypes = showSubtypes;
    mPreserveTypeOrder = preserveTypeOrder;
}

// One preset can match at several positions, since it is listed again under each pack, type or
// filter submenu that holds it.
bool PresetPopupMenu::MatchesCurrent(const PresetMenuItem& item) const
{
    return item.id.mName == mCurrent.mName && item.id.mPack == mCurrent.mPack &&
           item.id.mInstrumentId == mCurrent.mInstrumentId;
}

// The parts of a multi preset lie next to each other in mItems, so in mode 0 only the last one
// matches: with 4 slots, childIndex 3. The entry after it then belongs to something else, not to
// another part of the same preset.
bool PresetPopupMenu::MatchesForNext(const PresetMenuItem& item) const
{
    if (!MatchesCurrent(item))
        return false;
    if (mPresetMode == 0 && mCurrent.mMode == PresetDataId::eMode_Multi)
        return item.childIndex == static_cast<int32_t>(GetSlotCount(static_cast<uint32_t>(mProductId))) - 1;
    return true;
}

// The mirror case: only the first part matches, so the entry before it lies outside the multi
// preset.
bool PresetPopupMenu::MatchesForPrevious(const PresetMenuItem& item) const
{
    if (!MatchesCurrent(item))
        return false;
    if (mPresetMode == 0 && mCurrent.mMode == PresetDataId::eMode_Multi)
        return item.childIndex == 0;
    return true;
}

} // namespace Korvane::JuceKorvaneLib
