/*
 * Keeps a selection over numbered child widgets and can stack them vertically. Once the children
 * are loaded, the list records them as items and listens to them and their clean buttons. Clicks,
 * keys and the update slot all change the selection through Select, ClearSelection and Toggle,
 * which keep the highlight, the selected indices and the last active index together and report
 * through a signal. In fit mode a resized item restacks those below it and sets the list's height.
 */
#include "jucekorvanelib/widgets/displays/SCList.h"

#include <algorithm>
#include <cmath>

#include "jucekorvanelib/graphics/AColour.h"
#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib {

SCList::SCList(const std::string& name) : SmartComponent(name), ISmartComponentListener(name + "_Listener")
{
    RegisterSignal<void(const std::string&, int)>("SCList_LastActive", &mLastActiveSignal);
    RegisterSignal<void(const std::string&, int)>("SCList_CleanItem", &mCleanItemSignal);
    // Clears first, so an index from outside replaces the selection instead of adding to it. It is
    // reported through SCList_LastActive like a click.
    RegisterSlot<void(int)>("SCList_UpdateLastActive", std::function<void(int)>([this](int index) {
                                ClearSelection();
                                Select(index, true);
                            }));
    setWantsKeyboardFocus(true);
}

// The items may outlive the list, so it must stop listening to them and to their clean buttons, or
// they would call a deleted listener. Only items marked as owned are deleted here; those found by
// UpdateAfterChildrenLoading are not.
SCList::~SCList()
{
    for (Item& item : mItems) {
        if (item.component == nullptr)
            continue;
        if (DeclarativeUI::SmartComponent* clean = CleanChildOf(item))
            clean->RemoveListener(this);
        item.component->RemoveListener(this);
        if (item.owned) {
            if (GetChildEntry(item.component) != nullptr)
                DetachChildByName(item.component->GetName(), false);  // deleted with the returned owner
            else
                delete item.component;
        }
    }
}

SCList* SCList::Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared)
{
    auto* list = new SCList(name);
    list->ReadListAttributes(node, shared);
    return list;
}

void SCList::ReadListAttributes(const XmlNode* node, DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& constants = shared.mNumericConstants;
    mFitOnChildResize = GetBoolAttribute("fit-on-child-resize", node, style, false, constants);
    mAllowEmptySelection = GetBoolAttribute("allow-empty-selection", node, style, true, constants);
    mAllowMultipleSelection = GetBoolAttribute("allow-multiple-selection", node, style, true, constants);
    // Mode 0 stands for true and mode 1, the default, for false.
    mSelectionOrderMode = GetBoolAttribute("multi-select-order", node, style, false, constants) ? 0 : 1;
    if (const XmlAttribute* colour = FindAttribute("active-color", node, style)) {
        mActiveColour = AColour::GetColourFromAttribute(colour, shared);
        // A colour whose ARGB value is 0 counts as none and turns the highlighting off.
        mHasActiveColour = mActiveColour.getARGB() != 0;
    }
}

DeclarativeUI::SmartComponent* SCList::CleanChildOf(const Item& item) const
{
    return item.component != nullptr ? item.component->GetChild(item.component->GetName() + "_Clean", false)
                                     : nullptr;
}

// Items are numbered from 1 without gaps: the search ends at the first missing number, so with
// _Item_1 and _Item_3 only the first joins the list. Item n gets index n - 1.
void SCList::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    for (int n = 1;; ++n) {
        DeclarativeUI::SmartComponent* child = GetChild(GetComponentName() + "_Item_" + std::to_string(n), false);
        if (child == nullptr)
            break;
        mItems.push_back({true, child, false});
        ++mVisibleItemCount;
        child->AddListener(this);
        if (DeclarativeUI::SmartComponent* clean = CleanChildOf(mItems.back()))
            clean->AddListener(this);
    }
}

// ------------------------------------------------------------------ selection

void SCList::SetActiveColour(int index)
{
    if (!mHasActiveColour || index < 0 || static_cast<std::size_t>(index) >= mItems.size())
        return;
    DeclarativeUI::SmartComponent* c = mItems[static_cast<std::size_t>(index)].component;
    if (c == nullptr)
        return;
    // The first highlighted item decides the colour all items get back.
    if (mSavedColour.getARGB() == 0)
        mSavedColour = c->GetBackground().GetColour();
    c->SetBackgroundColour(mActiveColour);
    c->repaint();
}

void SCList::RestoreColour(int index)
{
    if (!mHasActiveColour || index < 0 || static_cast<std::size_t>(index) >= mItems.size())
        return;
    if (DeclarativeUI::SmartComponent* c = mItems[static_cast<std::size_t>(index)].component) {
        c->SetBackgroundColour(mSavedColour);
        c->repaint();
    }
}

// Adds to the selection and does not clear it; for a single selection callers run ClearSelection
// first. An index of -1 highlights nothing but is still stored.
void SCList::Select(int index, bool notify)
{
    SetActiveColour(index);
    mLastActive = std::clamp(index, -1, static_cast<int>(mItems.size()));
    mSelection.push_back(mLastActive);
    if (notify)
        EmitLastActive();
}

void SCList::ClearSelection()
{
    // Select can store -1, which has no item to restore.
    for (int32_t index : mSelection)
        if (index >= 0)
            RestoreColour(index);
    mSelection.clear();
    mLastActive = -1;
}

// Adds an unselected item or removes a selected one. In mode 1 an added item is highlighted and
// becomes the last active one; in mode 0 it only joins the end of the selection.
void SCList::Toggle(int index)
{
    const auto it = std::find(mSelection.begin(), mSelection.end(), index);
    if (it == mSelection.end()) {
        if (mSelectionOrderMode == 1) {
            Select(index, true);
        } else {
            mSelection.push_back(index);
            EmitLastActive();
        }
        return;
    }
    // The only selected item stays selected when the list must not be empty.
    if (mSelection.size() == 1 && !mAllowEmptySelection)
        return;
    RestoreColour(index);
    mSelection.erase(it);
    if (mSelection.empty()) {
        ClearSelection();
        return;
    }
    // In mode 1, removing 5 from {2, 5} makes 2 the last active item. In mode 0 the last active
    // item changes only when it is the one removed.
    if (index == mLastActive || mSelectionOrderMode == 1)
        mLastActive = mSelection.back();
    EmitLastActive();
}

void SCList::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    for (std::size_t n = 0; n < mItems.size(); ++n) {
        const int i = static_cast<int>(n);
        const Item& item = mItems[n];
        if (item.component == nullptr)
            continue;
        // A click on a clean button is reported with the item's index and does not touch the
        // selection, since the button is not the item itself.
        if (component == CleanChildOf(item))
            mCleanItemSignal(GetComponentName(), i);
        if (component != item.component)
            continue;
        // Ctrl is tested first, so Ctrl and Shift together toggle.
        if (e.mods.isCtrlDown() && mAllowMultipleSelection) {
            Toggle(i);
        } else if (e.mods.isShiftDown() && mAllowMultipleSelection && mLastActive >= 0) {
            // Copied because ClearSelection resets it to -1. With 2 last active, a Shift click on
            // 5 selects 3, 4 and 5 silently and then 2 with the signal. The selection is {3, 4, 5,
            // 2}, one signal is sent, and 2 stays the fixed end for the next Shift click.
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
        return;
    }
}

bool SCList::keyPressed(const juce::KeyPress& key)
{
    if (mItems.empty())
        return false;
    const int code = key.getKeyCode();
    const int idx = mLastActive;
    const int n = static_cast<int>(std::min<uint64_t>(mItems.size(), mVisibleItemCount));
    // A page is a tenth of the items, rounded up: 25 items move by 3, 5 items by 1.
    const int step = static_cast<int>(std::ceil(static_cast<double>(n) * 0.1));
    int target = 0;
    const char* what = nullptr;
    // With nothing selected idx is -1, so the first press of Up or Down lands on item 0.
    if (code == juce::KeyPress::upKey) {
        target = std::max(idx - 1, 0);
        what = "Upkey";
    } else if (code == juce::KeyPress::downKey) {
        target = std::min(idx + 1, n - 1);
        what = "Downkey";
    } else if (code == juce::KeyPress::pageUpKey) {
        target = std::max(idx - step, 0);
        what = "pageUpKey";
    } else if (code == juce::KeyPress::pageDownKey) {
        target = std::min(idx + step, n - 1);
        what = "pageDownKey";
    } else {
        // False tells JUCE the key was not used, so it can go to another component.
        return false;
    }
    ClearSelection();
    Select(target, true);
    CLog::Log("gui", kLogNotice, what, " pressed on SCList ", GetComponentName(), ", current idx = ", mLastActive);
    return true;
}

// ------------------------------------------------------------------ layout

void SCList::ReorganizeToFit(int start)
{
    // Moving the items and resizing the list can lead back here through the resize callbacks; the
    // flag stops that recursion. Each way out below must reset it, or the list would never stack
    // again.
    if (mReorganizing || start < 0)
        return;
    mReorganizing = true;
    int y = 0;
    if (start >= 1) {
        const std::size_t previous = static_cast<std::size_t>(start - 1);
        if (previous >= mItems.size() || mItems[previous].component == nullptr) {
            CLog::Log("gui", kLogError, "SCList: ReorganizeToFit called with invalid index ", start,
                      " (size = ", mItems.size(), ")");
            mReorganizing = false;
            return;
        }
        // Stacking goes on below the item before `start`, which therefore must already be in
        // place.
        y = mItems[previous].component->getBottom();
    }
    mVisibleItemCount = 0;
    for (std::size_t n = static_cast<std::size_t>(start); n < mItems.size(); ++n) {
        DeclarativeUI::SmartComponent* c = mItems[n].component;
        // Hidden and excluded items take no room: of three items 20 high with the middle one
        // hidden, the third moves to y = 20 and the list becomes 40 high.
        if (c == nullptr || !mItems[n].included || !c->isVisible())
            continue;
        ++mVisibleItemCount;
        if (c->getY() != y)
            c->setBounds(c->getX(), y, c->getWidth(), c->getHeight());
        y = c->getBottom();
    }
    setBounds(getX(), getY(), getWidth(), y);
    mReorganizing = false;
}

// In fit mode the items take the list's width and keep their height. The base class's resized is
// not called then, so the layout is finished and the listeners are told here.
void SCList::resized()
{
    if (!mFitOnChildResize) {
        SmartComponent::resized();
        return;
    }
    Guard("resized", [this] {
        for (const Item& item : mItems)
            if (item.component != nullptr)
                item.component->setBounds(item.component->getX(), item.component->getY(), getWidth(),
                                          item.component->getHeight());
        FinishLayout();
        ForEachListener([this](DeclarativeUI::ISmartComponentListener* l) { l->onSmartComponentResized(this); });
    });
}

// ------------------------------------------------------------------ watched widgets

void SCList::onSmartComponentResized(DeclarativeUI::SmartComponent* component)
{
    if (!mFitOnChildResize)
        return;
    for (std::size_t n = 0; n < mItems.size(); ++n)
        if (mItems[n].component == component) {
            // The items above the resized one keep their place, so stacking starts at its own
            // index.
            ReorganizeToFit(static_cast<int>(n));
            return;
        }
}

bool SCList::onSmartComponentVisibilityRequested(DeclarativeUI::SmartComponent* component, bool visible)
{
    // isVisible still gives the old state here, so the count changes only when the request really
    // changes something.
    if (visible != component->isVisible()) {
        if (visible)
            ++mVisibleItemCount;
        else if (mVisibleItemCount > 0)
            --mVisibleItemCount;
    }
    return true;
}

// Whichever watched component goes, all items are dropped, so no pointer to a deleted one remains.
// The selection goes too, because its indices refer to those items.
void SCList::onSmartComponentDeleted(DeclarativeUI::SmartComponent*)
{
    mItems.clear();
    mSelection.clear();
}

}  // namespace Korvane::JuceKorvaneLib
