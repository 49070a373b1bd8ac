/*
 * Answers the list's questions about items, selection and matching from the bound filter
 * controller, and from the plain filled list while none is bound. Changes go to the same place,
 * except that selecting a single name always updates the base list too. A click either asks the
 * controller for the item's description or passes through the controller, then the base list's
 * item handling, and finally may move the focus to the results. The controller is a raw pointer
 * that this class never deletes, tested before use because it can be null at any time before
 * binding. The editable variant adds a reaction to its last visible item being toggled, which
 * turns typed text into a new name.
 */
#include "jucekorvanelib/widgets/presetbrowser/SmartFilledComponent.h"

#include <algorithm>

#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/widgets/presetbrowser/EditableButton.h"

namespace Korvane::JuceKorvaneLib {

DeclarativeUI::SmartComponent* SmartFilledComponent::Create(const XmlNode* node, const std::string& name,
                                                           DeclarativeUI::SShared& shared)
{
    auto* list = new SmartFilledComponent(name, ReadOptions(node, name, shared));
    list->SetBuildContext(&shared);
    return list;
}

std::vector<std::string> SmartFilledComponent::GetSelectedNames() const
{
    return mController != nullptr ? mController->GetSelectedItems() : SimpleFilledComponent::GetSelectedNames();
}

std::vector<std::string> SmartFilledComponent::GetAllNames() const
{
    return mController != nullptr ? mController->GetItems() : SimpleFilledComponent::GetAllNames();
}

bool SmartFilledComponent::IsNameMatching(const std::string& name) const
{
    // Unbound, nothing is filtered out: any name counts as matching.
    return mController != nullptr ? mController->IsMatching(name) : true;
}

bool SmartFilledComponent::IsNameSelected(const std::string& name) const
{
    if (mController == nullptr)
        return SimpleFilledComponent::IsNameSelected(name);
    // Held in one local so that begin and end below belong to the same vector.
    const std::vector<std::string> selected = mController->GetSelectedItems();
    return std::find(selected.begin(), selected.end(), name) != selected.end();
}

void SmartFilledComponent::CommitAddedName(const std::string& name)
{
    if (mController == nullptr) {
        SimpleFilledComponent::CommitAddedName(name);
        return;
    }
    mController->CommitAddedItem(name);
}

void SmartFilledComponent::SetNameSelected(bool selected, const std::string& name, bool additive, bool notify)
{
    // The add entry is a control, not a value, so its label must not reach the category; empty
    // names stop here too.
    if (name.empty() || name == GetAddElementName())
        return;
    if (mController != nullptr)
        mController->ToggleItem(name, additive, true);
    // Runs whether or not a controller is bound, unlike CommitAddedName and ClearSelection, where
    // the bound path leaves the base list out.
    SimpleFilledComponent::SetNameSelected(selected, name, additive, notify);
}

void SmartFilledComponent::SetNamesSelected(const std::vector<std::string>& names, bool additive, bool notify)
{
    // A replacing selection starts from none.
    if (mController != nullptr && !additive)
        mController->SetSelectedItems({}, false);
    // Goes through SetNameSelected, so empty names and the add entry's label in the input are
    // dropped.
    for (const std::string& name : names)
        SetNameSelected(true, name, additive, notify);
}

void SmartFilledComponent::ClearSelection(bool refilter)
{
    if (mController == nullptr) {
        SimpleFilledComponent::ClearSelection(refilter);
        return;
    }
    mController->ClearSelection(refilter);
}

juce::Colour SmartFilledComponent::GetItemBackgroundColour(size_t index, bool selected) const
{
    // The highlight wins over the selected look. The comparison is signed, so a negative
    // highlighted index would match no item. The fallback colour is white at alpha 0x66, 102 of
    // 255 or 40 percent.
    if (mController != nullptr && static_cast<int64_t>(index) == mController->GetHighlightedIndex())
        return juce::Colour(mOptions.itemHoverColour != kNoColour ? mOptions.itemHoverColour : 0x66FFFFFFu);
    return SimpleFilledComponent::GetItemBackgroundColour(index, selected);
}

std::string SmartFilledComponent::GetItemImagePath(const std::string& name, bool hover, bool useDefault)
{
    return SimpleFilledComponent::GetItemImagePath(name, hover, useDefault);
}

void SmartFilledComponent::InitAfterAllGUILoaded()
{
    SimpleFilledComponent::InitAfterAllGUILoaded();
    if (!mOptions.defaultSelected.empty()) {
        // The whole text is one name, commas included.
        if (mController != nullptr)
            mController->SetSelectedItems({mOptions.defaultSelected}, true);
        // Read back from the list instead of reusing the option, so it reports what is really
        // selected: "Bass" and "Lead" are sent as "Bass,Lead".
        std::string joined;
        for (const std::string& n : GetSelectedNames())
            joined += (joined.empty() ? "" : ",") + n;
        mSelectedNames(joined);
    }
    UpdateChildrenBounds();
    mIsEmpty(GetItemCount() == 0 ? 1 : 0);
}

void SmartFilledComponent::onSmartComponentClicked(DeclarativeUI::SmartComponent* component,
                                                   const juce::MouseEvent& e)
{
    // The returns below leave only this lambda, not the method around it.
    Guard("clicked", [&] {
        if (mOptions.previewPanel) {
            // A click shows the item's description; it selects nothing.
            if (mController != nullptr)
                ShowItemDescription(component);
            return;
        }
        auto* item = dynamic_cast<EditableButton*>(component);
        // A click on the add entry is kept from the controller but still reaches HandleItemClick.
        // A component that is not an EditableButton has no text to compare and is reported like an
        // ordinary item.
        if (mController != nullptr && (item == nullptr || item->GetText() != GetAddElementName()))
            mController->OnItemClicked(mOptions.closeOnClick, e.mods.isCtrlDown());
        HandleItemClick(component);
        if (mFocusResultsAfterClick && mController != nullptr && mController->GetOwner() != nullptr)
            if (IPresetBrowserView* view = mController->GetOwner()->GetBrowserView())
                view->FocusResultList();
    });
}

// Needs a bound controller, which the click handler checks before calling. The item is looked up
// by its text, so of two items with equal texts the first one gives the position.
void SmartFilledComponent::ShowItemDescription(DeclarativeUI::SmartComponent* item)
{
    int index = -1;
    if (item != nullptr)
        for (size_t i = 0; i < GetItemCount(); ++i)
            if (GetItemButton(i) != nullptr && GetItemButton(i)->GetText() == item->GetText()) {
                index = static_cast<int>(i);
                break;
            }
    // Where the item sits in its grid row, for the description to open
    // towards the inside of the list.
    const int perRow = mOptions.elemByRow;
    bool firstInRow = false;
    bool lastInRow = false;
    if (perRow > 0) {
        // With everything shown, rows follow from the index alone: at four per row, item 4 starts
        // a row and item 7 ends one, since 8 divides by 4. In a scrolled list the row is counted
        // from the first visible item: starting at 8, item 8 is first and item 11 last.
        if (GetFirstVisibleIndex() == -1 || IsShowingAll()) {
            firstInRow = index == 0 || index % perRow == 0;
            lastInRow = (index + 1) % perRow == 0;
        } else {
            firstInRow = index == GetFirstVisibleIndex();
            lastInRow = index + 1 == perRow + GetFirstVisibleIndex();
        }
    }
    const float size = mOptions.elementResize ? 100.0f : 10.0f * GetListScale();
    mController->ShowItemDescription(item, size, firstInRow, lastInRow);
}

// ------------------------------------------------------------ editable list

EditableSmartFilledComponent::EditableSmartFilledComponent(const std::string& name, const Options& options)
    : SmartFilledComponent(name, options)
{
    SetCommandMultiSelectEnabled(false);
    SetLastItemSelectedWidth(kDefaultEditWidth);
}

DeclarativeUI::SmartComponent* EditableSmartFilledComponent::Create(const XmlNode* node, const std::string& name,
                                                                   DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    // Owned here until the end, so an exception while reading the attributes below does not leak
    // the list; the caller gets the raw pointer.
    auto list = std::make_unique<EditableSmartFilledComponent>(name, ReadOptions(node, name, shared));
    list->SetBuildContext(&shared);
    list->SetLastItemSelectedWidth(static_cast<int>(
        GetDoubleAttribute("edit-width", node, style, kDefaultEditWidth, shared.mNumericConstants, 2147483647.0)));
    list->SetEditTextColour(
        AColour::GetColourAttribute("edit-text-color", node, style, juce::Colour(kNoColour), shared).getARGB());
    return list.release();
}

// Handles both ends of an edit on the last visible item. Toggled on, the item gets the editor
// width. Toggled off, typed text is committed, while an empty or untouched editor shrinks back to
// a square showing the add label.
void EditableSmartFilledComponent::onToggleStateChanged(DeclarativeUI::SmartComponent* component)
{
    Guard("toggled", [&] {
        auto* item = dynamic_cast<EditableButton*>(component);
        // LastVisibleIndex is tested for a negative value before the cast, which would otherwise
        // turn -1 into a huge index. Toggles arriving while mUpdatingItem is set are ignored.
        if (item == nullptr || mUpdatingItem || GetItemCount() == 0 || LastVisibleIndex() < 0 ||
            item != GetItemButton(static_cast<size_t>(LastVisibleIndex())))
            return;
        if (item->GetToggleState()) {
            // The user pressed " + ": it widens into an editor.
            item->setSize(GetLastItemSelectedWidth(), item->getHeight());
            if (mEditTextColour != kNoColour)
                item->SetTextColorActive(mEditTextColour);
            UpdateLayout();
            return;
        }
        const std::string text = item->GetText();
        if (text != GetAddElementName()) {
            if (!text.empty()) {
                CommitAddedName(text);
                if (IsTrackingChanges())
                    AddPendingChange(text, true);
            } else {
                // Nothing was typed: the label has to be put back, or the empty item would no
                // longer be recognised as the add entry.
                item->SetText(GetAddElementName());
                item->setSize(item->getHeight(), item->getHeight());
            }
        } else {
            item->setSize(item->getHeight(), item->getHeight());
        }
        UpdateLayout();
    });
}

}  // namespace Korvane::JuceKorvaneLib
