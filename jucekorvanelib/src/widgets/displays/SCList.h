#pragma once
// Turns the children named after the list ("<list>_Item_1", "_Item_2", ...)
// into a selectable list: a single or multiple selection shown with an
// active-item background colour, clicks with Ctrl and Shift, the arrow and
// page keys, a "clean" button inside each item ("<item>_Clean"), and an
// optional vertical stacking of the items that the list's height follows.
#include <cstdint>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class SCList : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    struct Item
    {
        bool included = true;
        DeclarativeUI::SmartComponent* component = nullptr;
        bool owned = false;
    };

    explicit SCList(const std::string& name);
    ~SCList() override;

    // "sclist": the list and its attributes.
    static SCList* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);
    void ReadListAttributes(const XmlNode* node, DeclarativeUI::SShared& shared);

    // Highlights the item, makes it last active and adds it to the
    // selection; with notify, "SCList_LastActive" tells it.
    virtual void Select(int index, bool notify);
    virtual void ClearSelection();
    // A Ctrl click.
    void Toggle(int index);
    // Restacks the items from `start` on and fits the list's height to them.
    void ReorganizeToFit(int start);

    int GetLastActive() const { return mLastActive; }
    const std::vector<int32_t>& GetSelection() const { return mSelection; }
    bool GetAllowEmptySelection() const { return mAllowEmptySelection; }
    bool GetAllowMultipleSelection() const { return mAllowMultipleSelection; }
    const std::vector<Item>& GetItems() const { return mItems; }
    uint64_t GetVisibleItemCount() const { return mVisibleItemCount; }

    void UpdateAfterChildrenLoading() override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;

    // ---- ISmartComponentListener ----
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentResized(DeclarativeUI::SmartComponent* component) override;
    bool onSmartComponentVisibilityRequested(DeclarativeUI::SmartComponent* component, bool visible) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

protected:
    // The selection options, for derived lists that read them from their
    // own attributes. Keeping the order is selection order mode 0; else the
    // last selected item becomes the last active one (mode 1).
    void SetAllowEmptySelection(bool allow) { mAllowEmptySelection = allow; }
    void SetAllowMultipleSelection(bool allow) { mAllowMultipleSelection = allow; }
    void SetMultiSelectOrder(bool keepOrder) { mSelectionOrderMode = keepOrder ? 0 : 1; }

private:
    void SetActiveColour(int index);
    void RestoreColour(int index);
    DeclarativeUI::SmartComponent* CleanChildOf(const Item& item) const;
    void EmitLastActive() { mLastActiveSignal(GetComponentName(), mLastActive); }

    int32_t mLastActive = -1;
    std::vector<int32_t> mSelection;
    bool mFitOnChildResize = false;
    bool mReorganizing = false;
    juce::Colour mActiveColour{0u};
    juce::Colour mSavedColour{0u};
    uint64_t mVisibleItemCount = 0;
    bool mHasActiveColour = false;
    bool mAllowEmptySelection = true;
    bool mAllowMultipleSelection = true;
    int32_t mSelectionOrderMode = 1;
    std::vector<Item> mItems;
    boost::signals2::signal<void(const std::string&, int)> mLastActiveSignal;
    boost::signals2::signal<void(const std::string&, int)> mCleanItemSignal;
};

}  // namespace Korvane::JuceKorvaneLib
