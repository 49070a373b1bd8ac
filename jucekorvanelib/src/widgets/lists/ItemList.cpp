/*
 * Turns numbered child components into selectable items and keeps an ordered selection of their
 * zero-based indices together with one last active index. Clicks arrive through the listener
 * interface, are mapped to an index and then replace, toggle or extend the selection. Select and
 * Toggle announce the last active index through the signal, while ClearSelection is silent.
 */
#include "jucekorvanelib/widgets/lists/ItemList.h"

#include <algorithm>

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SmartComponent;

ItemList::ItemList(const std::string& name) : SmartComponent(name), ISmartComponentListener(name + "_Listener")
{
    setWantsKeyboardFocus(true);
    RegisterSignal<void(const std::string&, int)>("SCList_LastActive", &mLastActiveSignal);
}

// The listener part stops listening to the items when it goes.
ItemList::~ItemList() = default;

void ItemList::UpdateAfterChildrenLoading()
{
    // Names count from 1 and indices from 0: in a list called "Row", "Row_Item_1" becomes index 0.
    // A gap in the numbers ends the search, so "Row_Item_4" is not found when "Row_Item_3" is
    // missing.
    const std::string prefix = GetComponentName() + "_Item_";
    for (int n = 1;; ++n) {
        SmartComponent* item = GetChild(prefix + std::to_string(n), false);
        if (item == nullptr)
            break;
        mItems.push_back(item);
        item->AddListener(this);
    }
}

bool ItemList::IsSelected(int index) const
{
    return std::find(mSelection.begin(), mSelection.end(), index) != mSelection.end();
}

SmartComponent* ItemList::GetItem(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < mItems.size() ? mItems[static_cast<std::size_t>(index)]
                                                                          : nullptr;
}

int ItemList::IndexOfItem(const SmartComponent* component) const
{
    const auto it = std::find(mItems.begin(), mItems.end(), component);
    return it == mItems.end() ? -1 : static_cast<int>(it - mItems.begin());
}

void ItemList::NotifyLastActive()
{
    mLastActiveSignal(GetComponentName(), mLastActive);
}

// Appends without looking for duplicates, so callers clear the selection or test IsSelected first.
// With 4 items an index of 9 is held to 4, for which GetItem returns null.
void ItemList::Select(int index, bool notify)
{
    mLastActive = std::clamp(index, -1, static_cast<int>(mItems.size()));
    mSelection.push_back(mLastActive);
    if (notify)
        NotifyLastActive();
}

void ItemList::ClearSelection()
{
    mSelection.clear();
    mLastActive = -1;
}

void ItemList::Toggle(int index)
{
    if (IsSelected(index)) {
        if (mSelection.size() == 1 && !mAllowEmptySelection)
            return;
        std::erase(mSelection, index);
        if (mSelection.empty()) {
            ClearSelection();
            return;
        }
        // In mode 0 the last active item changes only when it is the one removed: from {0, 2, 3}
        // with 3 last active, removing 3 makes it 2.
        if (index == mLastActive || mSelectionOrderMode == 1)
            mLastActive = mSelection.back();
        NotifyLastActive();
        return;
    }
    if (mSelectionOrderMode == 1) {
        Select(index, true);
        return;
    }
    // In mode 0 an added item leaves the last active index as it was, and that index is announced
    // again.
    mSelection.push_back(index);
    NotifyLastActive();
}

void ItemList::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    const int i = IndexOfItem(component);
    if (i < 0)
        return;
    if (event.mods.isCtrlDown() && mAllowMultipleSelection) {
        Toggle(i);
    } else if (event.mods.isShiftDown() && mAllowMultipleSelection && mLastActive >= 0) {
        // ClearSelection resets mLastActive, so the anchor is saved first. It is selected last,
        // which keeps it the anchor for the next Shift click and gives one announcement per range:
        // anchor 4 and a click on 1 select 1, 2, 3, then 4.
        const int last = mLastActive;
        ClearSelection();
        for (int k = std::min(i, last); k <= std::max(i, last); ++k)
            if (k != last)
                Select(k, false);
        Select(last, true);
    } else {
        ClearSelection();
        Select(i, true);
    }
}

// One deletion drops all item pointers, so none is left dangling, and GetItem then returns null
// for every index.
void ItemList::onSmartComponentDeleted(SmartComponent*)
{
    mItems.clear();
    mSelection.clear();
}

}  // namespace Korvane::JuceKorvaneLib
