/*
 * Turns typing, keys and focus changes in the search field into suggestions, active filters and a
 * loaded preset. Text goes through RefreshResults into a shared drop-down dialog; Return goes
 * through ValidateSearch, which applies the selected suggestion or searches by the text. Both
 * routes emit the validation signals and, given a browser view with a result list, end with the
 * focus on its first row. The dialog pointer is null until InitAfterAllGUILoaded has run, so the
 * methods test it, and keyPressed refuses keys without it.
 */
#include "jucekorvanelib/widgets/presetbrowser/SmartSearchBarPresetBrowser.h"

#include <climits>
#include <set>
#include <stdexcept>

#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowser.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/widgets/presetbrowser/EditableButton.h"
#include "jucekorvanelib/widgets/presetbrowser/PresetsResultList.h"
#include "jucekorvanelib/widgets/presetbrowser/SearchResultDialog.h"
#include "jucekorvanelib/widgets/presetbrowser/SimpleFilledComponent.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kNoSearchController = "The preset Browser Controller hasn't been created yet";

// JUCE keeps Ctrl and Command apart on macOS, so both are tested; Shift+Left, for instance, is not
// plain and stays a text selection key.
bool IsPlain(const juce::KeyPress& key)
{
    const juce::ModifierKeys m = key.getModifiers();
    return !m.isShiftDown() && !m.isCtrlDown() && !m.isAltDown() && !m.isCommandDown();
}

}  // namespace

SmartSearchBarPresetBrowser::SmartSearchBarPresetBrowser(const std::string& name, const TextBoxAttributes& attributes,
                                                         DatabaseBrowserController* controller,
                                                         DeclarativeUI::SShared* shared)
    : SmartSearchBar(name, attributes), mController(controller), mShared(shared)
{
    // The signals are members registered by address under the names that other components connect
    // to.
    RegisterSignal<void()>("FilterValidatedVoid", &mFilterValidatedVoid);
    RegisterSignal<void(int)>("FilterValidated", &mFilterValidated);
    RegisterSignal<void()>("DeleteKeyPressed", &mDeleteKeyPressed);
    SetEditable(true);
}

SmartSearchBarPresetBrowser::~SmartSearchBarPresetBrowser()
{
    // Another bar may have taken over the dialog through SetSearchBar, so the back pointer is
    // cleared only while it still points here.
    if (mDialog != nullptr && mDialog->GetSearchBar() == this)
        mDialog->SetSearchBar(nullptr);
}

DeclarativeUI::SmartComponent* SmartSearchBarPresetBrowser::Create(const XmlNode* node, const std::string& name,
                                                                   DeclarativeUI::SShared& shared)
{
    IPresetManager* manager = shared.mPresetManager;
    PresetBrowserController* browser = manager != nullptr ? manager->FindPresetBrowserController() : nullptr;
    // Checked before the allocation, so the throw leaves no half-made bar behind.
    if (browser == nullptr)
        throw std::runtime_error(kNoSearchController);
    auto* bar = new SmartSearchBarPresetBrowser(name, GetTextBoxAttribute(node, shared),
                                                PresetsResultList::FindDatabaseController(browser),
                                                &shared);
    bar->SetRefreshDelay(GetIntAttributeWithMax("refresh-delay", node, shared.GetStyle(node),
                                                kDefaultRefreshDelayMs, INT_MAX));
    return bar;
}

void SmartSearchBarPresetBrowser::InitAfterAllGUILoaded()
{
    SmartSearchBar::InitAfterAllGUILoaded();
    // Without the shared state mDialog stays null: suggestions never open and keyPressed returns
    // false.
    if (mShared == nullptr)
        return;
    mDialog = mShared->GetRequiredComponentAs<SearchResultDialog>("SearchResultDialog", GetName(), {});
    if (mController != nullptr)
        mActiveFilters = dynamic_cast<SimpleFilledComponent*>(mController->GetActiveFilterList().GetComponent());
    // The drop-down lies over the whole GUI.
    juce::Component* top = mShared->mRootComponent;
    // addChildComponent moves the dialog from its former parent without making it visible, so it
    // stays hidden until there are results.
    if (top != nullptr && mDialog->getParentComponent() != top)
        top->addChildComponent(mDialog);
    mDialog->SetSearchBar(this);
    mDialog->Close();
    UpdateChildrenBounds();
}

std::string SmartSearchBarPresetBrowser::GetActiveFiltersSummary() const
{
    if (mController == nullptr)
        return "Currently no active filters.";
    const std::vector<std::string> names = mController->GetActiveFilterList().GetNames();
    // The set sorts the names and merges duplicates, and the count is taken from it: Bass, Arp,
    // Bass reads "Currently 2 Active filters : Arp, Bass, ".
    const std::set<std::string> sorted(names.begin(), names.end());
    std::string text = "Currently ";
    if (sorted.empty())
        return text + " no active filters.";
    text += std::to_string(sorted.size()) + " Active filters : ";
    for (const std::string& name : sorted)
        text += name + ", ";
    return text;
}

void SmartSearchBarPresetBrowser::UpdateEditorTitle()
{
    const std::string text = GetText();
    std::string title = "Search editor, " + GetActiveFiltersSummary();
    if (text.empty())
        title += " Type in to search presets then press Enter to apply filter, use arrow keys to select filters or "
                 "tab to exit the editor. ";
    else
        title += " Press Enter to filter by current name : " + text +
                 ", type in to change it, use arrow keys to select filters or tab to exit the editor. ";
    // The text can hold non-ASCII characters, which the plain juce::String constructor does not
    // accept from a char pointer.
    GetEditor().setTitle(juce::String::fromUTF8(title.c_str()));
}

void SmartSearchBarPresetBrowser::RefreshResults()
{
    if (mDialog == nullptr)
        return;
    const std::string text = GetText();
    if (text.empty()) {
        mDialog->Close();
        return;
    }
    juce::Component* parent = mDialog->getParentComponent();
    // The dialog is placed in its parent's coordinates, so the bar's bottom left corner is
    // converted. A bar 30 high at (200, 10) in that parent gives (200, 40).
    const juce::Point<int> corner =
        parent != nullptr ? parent->getLocalPoint(this, juce::Point<int>(0, getHeight())) : juce::Point<int>();
    mDialog->ShowResults(text, corner.x, corner.y, getWidth());
}

DeclarativeUI::SmartComponent* SmartSearchBarPresetBrowser::ResultList() const
{
    // Null when the controller, its view or the expected view type is absent; callers take that as
    // having no list to focus.
    auto* browser = mController != nullptr ? dynamic_cast<PresetBrowser*>(mController->GetBrowserView()) : nullptr;
    return browser != nullptr ? browser->GetResultList() : nullptr;
}

void SmartSearchBarPresetBrowser::Validated()
{
    // Listeners get a pulse, 1 and then 0, before the signal without an argument. Slots run
    // synchronously, so they have all finished when this method returns.
    mFilterValidated(1);
    mFilterValidated(0);
    mFilterValidatedVoid();
}

// Reached when the return delay elapses. A selected suggestion wins over the typed text; an open
// dialog with no selection is just closed and the text search goes on.
void SmartSearchBarPresetBrowser::ValidateSearch()
{
    if (mDialog != nullptr && mDialog->IsOpen()) {
        if (mDialog->GetSelectedItem() != nullptr) {
            ApplySearchResult(mDialog->GetSelectedIndex());
            return;
        }
        mDialog->Close();
    }
    Validated();
    if (mController == nullptr)
        return;
    // The preset is loaded before the row is selected and the focus leaves the bar.
    mController->SelectAndLoadFirstPreset();
    if (IPresetBrowserView* view = mController->GetBrowserView(); view != nullptr && ResultList() != nullptr) {
        view->SelectRow(0, true);
        view->FocusResultList();
    }
}

bool SmartSearchBarPresetBrowser::ApplySearchResult(int64_t index)
{
    // The size is cast to signed to match the index: with 5 items, 0 to 4 pass and -1 or 5 return
    // false.
    if (mDialog == nullptr || index < 0 || index >= static_cast<int64_t>(mDialog->GetItems().size()))
        return false;
    SearchResultComponent* item = mDialog->GetItem(index);
    if (item == nullptr)
        return false;
    ApplySearchResultItem(*item);
    if (IPresetBrowserView* view = mController != nullptr ? mController->GetBrowserView() : nullptr;
        view != nullptr && ResultList() != nullptr) {
        view->SelectRow(0, true);
        view->FocusResultList();
    }
    return true;
}

void SmartSearchBarPresetBrowser::ApplySearchResultItem(SearchResultComponent& item)
{
    // The item goes with the next fill: its filter is copied first.
    const ActiveFilter filter = item.GetFilter();
    // From here on only the copied filter is used, as the item may no longer exist.
    mDialog->ClearSelection();
    mDialog->Close();
    Validated();
    filter.Run();
    ClearSearchBar();
    RefreshNow();
}

void SmartSearchBarPresetBrowser::mouseDown(const juce::MouseEvent& e)
{
    // A click brings the suggestions back for text already typed; an empty field is left alone.
    if (!GetText().empty())
        RefreshResults();
    SmartSearchBar::mouseDown(e);
}

void SmartSearchBarPresetBrowser::focusGained(FocusChangeType cause)
{
    if (mDialog != nullptr && mDialog->IsOpen())
        mDialog->Close();
    // The summary is rebuilt on each focus gain, since filters may have changed while the focus
    // was elsewhere.
    SetAccessibilityTexts("Preset Searchbar : " + GetActiveFiltersSummary(), {}, {}, false);
    UpdateEditorTitle();
    // The bar keeps the focus itself: Return starts the edit.
    DeclarativeUI::SmartComponent::focusGained(cause);
}

void SmartSearchBarPresetBrowser::focusLost(FocusChangeType cause)
{
    // The component taking the focus is already the focused one here.
    if (juce::Component::getCurrentlyFocusedComponent() == &GetEditor())
        RefreshResults();
    SmartSearchBar::focusLost(cause);
}

void SmartSearchBarPresetBrowser::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    if (mDialog != nullptr)
        mDialog->Close();
    GetEditor().selectAll();
    SmartSearchBar::textEditorEscapeKeyPressed(editor);
}

void SmartSearchBarPresetBrowser::SetClosedByOutsideClick(bool closed)
{
    if (closed && mDialog != nullptr && mDialog->IsOpen())
        mDialog->Close();
    SmartSearchBar::SetClosedByOutsideClick(closed);
}

void SmartSearchBarPresetBrowser::FocusEditor(bool selectAll)
{
    juce::TextEditor& editor = GetEditor();
    if (!editor.isShowing())
        return;
    // Set before the grab, because JUCE calls focusLost on the bar synchronously while the focus
    // moves to the editor.
    mEditing = true;
    // JUCE gives the focus only to a component that wants it, so the flag is raised for the grab
    // and then put back, leaving later focus traversal unchanged.
    const bool wanted = editor.getWantsKeyboardFocus();
    editor.setWantsKeyboardFocus(true);
    editor.grabKeyboardFocus();
    editor.setWantsKeyboardFocus(wanted);
    if (selectAll)
        editor.selectAll();
}

bool SmartSearchBarPresetBrowser::IsEditingText() const
{
    return GetEditor().hasKeyboardFocus(true);
}

void SmartSearchBarPresetBrowser::FocusActiveFilter(bool last)
{
    if (mController == nullptr)
        return;
    // Tried again here in case the list was not available at initialisation.
    if (mActiveFilters == nullptr)
        mActiveFilters = dynamic_cast<SimpleFilledComponent*>(mController->GetActiveFilterList().GetComponent());
    const size_t count = mActiveFilters != nullptr ? mActiveFilters->GetItemCount() : 0;
    // Returning on zero also keeps count - 1 from wrapping round. With 3 filters, last picks index
    // 2.
    if (count == 0) {
        mController->AnnounceText("No active filter");
        return;
    }
    if (EditableButton* item = mActiveFilters->GetItemButton(last ? count - 1 : 0); item != nullptr && item->isShowing())
        item->grabKeyboardFocus();
}

bool SmartSearchBarPresetBrowser::keyPressed(const juce::KeyPress& key)
{
    // Returning false lets JUCE offer the key to the parent components.
    if (mController == nullptr || mDialog == nullptr || ResultList() == nullptr) {
        KLOG("gui", kLogError, "Missing components in SmartSearchBarPresetBrowser::keyPressed.");
        return false;
    }
    const int code = key.getKeyCode();
    const bool plain = IsPlain(key);
    if (IsEditingText()) {
        const juce::TextEditor& editor = GetEditor();
        const int caret = editor.getCaretPosition();
        const int length = editor.getTotalNumChars();
        // At caret 0 there is no character left to step over, so Left moves on to the last active
        // filter.
        if (plain && code == juce::KeyPress::leftKey && caret == 0)
            FocusActiveFilter(true);
        else if (plain && code == juce::KeyPress::rightKey && caret >= length - 1)
            FocusActiveFilter(false);
        // Tab ends the edit but keeps the focus on the bar, and true stops JUCE from moving it
        // further. Shift+Tab does the same, as modifiers are not tested. The bar's focusGained
        // then closes the suggestions.
        if (code == juce::KeyPress::tabKey) {
            mEditing = false;
            grabKeyboardFocus();
            return true;
        }
    } else {
        // Outside an edit these keys leave the text alone and only raise the signal.
        if (code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey) {
            mDeleteKeyPressed();
            return true;
        }
        if (plain && code == juce::KeyPress::returnKey) {
            mEditing = true;
            GrabFocusAndSelectAll();
            GetEditor().selectAll();
            return true;
        }
        if (plain && (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)) {
            FocusActiveFilter(code == juce::KeyPress::leftKey);
            return true;
        }
    }
    // Down is consumed in every case, but the announcement is made only during an edit with the
    // dialog closed.
    if (plain && code == juce::KeyPress::downKey) {
        if (mDialog->IsOpen())
            mDialog->SelectNextCategoryRow();
        else if (IsEditingText())
            mController->AnnounceText("No filter found");
        return true;
    }
    if (plain && code == juce::KeyPress::upKey)
        return true;
    // Escape with the dialog open goes back to the editor with its text selected; with the dialog
    // closed it falls through to the base class.
    if (plain && code == juce::KeyPress::escapeKey && mDialog->IsOpen()) {
        mDialog->Close();
        FocusEditor(true);
        return true;
    }
    return DeclarativeUI::SmartComponent::keyPressed(key);
}

}  // namespace Korvane::JuceKorvaneLib
