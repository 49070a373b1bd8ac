#pragma once
// The part of the selectable item list that the partial selector is made of:
// the children named "<list name>_Item_<n>" (n = 1, 2, ... up to the first
// missing one) become its items, a click selects one (with Ctrl it toggles
// one, with Shift it selects a range), and the last active item is announced
// through "SCList_LastActive" (list name, index). The list widget itself
// (keys, clean buttons, stacking, the active colour) is a widget of its own;
// this class holds exactly what its derived widgets use.
#include <cstdint>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class ItemList : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    explicit ItemList(const std::string& name);
    ~ItemList() override;

    // Collects the items and listens to them.
    void UpdateAfterChildrenLoading() override;

    // Last active = index held to -1 .. item count, appended to the
    // selection; with notify the last active index is announced.
    virtual void Select(int index, bool notify);
    // Empties the selection; last active -1.
    virtual void ClearSelection();
    // A Ctrl click: removes a selected index (unless it is the only one and
    // an empty selection is not allowed) or adds one.
    void Toggle(int index);

    using ISmartComponentListener::onSmartComponentClicked;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    // The options "allow-empty-selection", "allow-multiple-selection" and
    // "multi-select-order".
    void SetAllowEmptySelection(bool allow) { mAllowEmptySelection = allow; }
    void SetAllowMultipleSelection(bool allow) { mAllowMultipleSelection = allow; }
    // True: the selection keeps its order (mode 0); false: the last selected
    // item becomes the last active one (mode 1).
    void SetMultiSelectOrder(bool keepOrder) { mSelectionOrderMode = keepOrder ? 0 : 1; }
    bool GetAllowEmptySelection() const { return mAllowEmptySelection; }
    bool GetAllowMultipleSelection() const { return mAllowMultipleSelection; }

    int GetLastActive() const { return mLastActive; }
    const std::vector<int>& GetSelection() const { return mSelection; }
    bool IsSelected(int index) const;
    std::size_t GetItemCount() const { return mItems.size(); }
    // Null for an index outside the items.
    DeclarativeUI::SmartComponent* GetItem(int index) const;
    // -1 when the component is no item.
    int IndexOfItem(const DeclarativeUI::SmartComponent* component) const;

private:
    void NotifyLastActive();

    std::vector<DeclarativeUI::SmartComponent*> mItems;
    int mLastActive = -1;
    std::vector<int> mSelection;
    bool mAllowEmptySelection = true;
    bool mAllowMultipleSelection = true;
    int mSelectionOrderMode = 1;
    boost::signals2::signal<void(const std::string&, int)> mLastActiveSignal;
};

}  // namespace Korvane::JuceKorvaneLib
