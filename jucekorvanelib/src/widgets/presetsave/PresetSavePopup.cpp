/*
 * Runs the form in which a preset is named and described before it is saved. InitAfterAllGUILoaded
 * looks up the child widgets by name and has to run before Open, which fills them from the
 * preset's identity; a null mNameEditor marks a popup that was not bound. GetPresetDataIdFromForm
 * turns the fields back into an identity, which Save passes through the checks and then to the
 * listener. A check that returns true has stopped the save, after showing a message or asking a
 * question. When the question is answered with Ok, its callback reads the form again and reports
 * to the listener itself. Show starts a one-shot timer that moves the focus to the name, and Hide
 * cancels it.
 */
#include "jucekorvanelib/widgets/presetsave/PresetSavePopup.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <stdexcept>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Preset/IPresetIndex.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetTaxonomy.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/Preset/SlotParamNames.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/dialogs/BrowserCombobox.h"
#include "jucekorvanelib/widgets/buttons/IButton.h"
#include "jucekorvanelib/widgets/presetsave/ICharacteristicsList.h"
#include "jucekorvanelib/widgets/text/TextBox.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// Thrown when the value lists are requested without a browser controller; the existence check
// answers false in that case instead.
constexpr const char* kNoController = "The preset Browser Controller hasn't been created yet";

// Blanks of the current locale at both ends.
std::string Trimmed(const std::string& text)
{
    // The cast matters: passing a negative char to isspace or isblank is undefined, and bytes of
    // UTF-8 text above 127 are negative where char is signed.
    const auto blank = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return std::isspace(u) != 0 || std::isblank(u) != 0;
    };
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    // base() gives the position just past the last character that is not blank. For "  Pad " first
    // is 2 and last is 5, which yields "Pad". In a text of blanks only, first is the end and last
    // the beginning, so the comparison below fails and the result is empty.
    const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string();
}

// The first type, in the taxonomy's order, whose subtypes hold the subtype;
// empty when none does.
std::string FindTypeOfSubtype(const std::string& subtype, int32_t instrument)
{
    // A negative instrument id is raised to 0 first, since the cast would otherwise turn it into a
    // huge product number.
    const bool effect = IsEffectProduct(static_cast<uint32_t>(std::max(instrument, 0)));
    const TaxonomyMap& table = effect ? GetEffectTypeTable() : GetInstrumentTypeTable();
    const auto lists = [&subtype](const std::vector<std::string>& subtypes) {
        return std::find(subtypes.begin(), subtypes.end(), subtype) != subtypes.end();
    };
    // Effects are searched in the table's own order, while instruments follow a separate order
    // list. The order decides the result when two types hold the same subtype.
    if (effect) {
        for (const auto& [type, subtypes] : table)
            if (lists(subtypes))
                return type;
        return {};
    }
    for (const std::string& type : GetInstrumentTypeOrder()) {
        // A type in the order list without an entry in the table is skipped.
        const auto found = table.find(type);
        if (found != table.end() && lists(found->second))
            return type;
    }
    return {};
}

// Looks up a child whose name is the popup's own name plus the suffix. An absent child and one of
// another class both give null. The dynamic cast also reaches ICharacteristicsList, which is not
// itself a component class.
template <class T>
T* Find(DeclarativeUI::SmartComponent& popup, const std::string& suffix)
{
    return dynamic_cast<T*>(popup.GetChild(popup.GetComponentName() + suffix, true));
}

}  // namespace

// The helper starts with an empty identity; the preset to save arrives with Open.
PresetSavePopup::PresetSavePopup(const std::string& name, IPresetManager* manager)
    : ATopLevelComponent(name, kCenterOnOpening), PresetSaveAsHelper(manager, PresetDataId())
{
}

PresetSavePopup::~PresetSavePopup()
{
    // Stopped first, so that no callback reaches the editors during destruction.
    stopTimer();
    if (mCancelButton != nullptr)
        SmartComponent::RemoveListener(mCancelButton, this);
    if (mOkButton != nullptr)
        SmartComponent::RemoveListener(mOkButton, this);
}

// The caller owns the returned popup. Until the release, the unique_ptr frees it if reading an
// attribute throws. The address of the shared data is kept, so that data must still exist when
// InitAfterAllGUILoaded uses it.
PresetSavePopup* PresetSavePopup::Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared)
{
    auto popup = std::make_unique<PresetSavePopup>(name, shared.mPresetManager);
    popup->mShared = &shared;
    popup->SetTopLevelAttributes(node, name, shared);
    popup->mEditableCharacteristics =
        GetBoolAttribute("editable-characteristics", node, shared.GetStyle(node), true, shared.mNumericConstants);
    return popup.release();
}

void PresetSavePopup::InitAfterAllGUILoaded()
{
    ATopLevelComponent::InitAfterAllGUILoaded();
    // A hosted popup binds no children, so the other methods have to cope with null widgets.
    if (mShared != nullptr && mShared->mHosted)
        return;
    mNameEditor = Find<TextBox>(*this, " Save Preset Name Editor");
    mDesignerEditor = Find<TextBox>(*this, " Save Author Name Editor");
    mArtistEditor = Find<TextBox>(*this, " Save Artist Name Editor");
    mPackSelector = Find<BrowserCombobox>(*this, " Save Pack Selector");
    mTypeSelector = Find<BrowserCombobox>(*this, " Save Type Selector");
    mCommentEditor = Find<TextBox>(*this, " Save Comment Name Editor");
    mCancelButton = Find<IButton>(*this, " Save Buttons Cancel");
    mOkButton = Find<IButton>(*this, " Save Buttons Ok");
    mTitle = GetChild(GetComponentName() + " Toolbar_Save Title", true);
    // The artist editor is left out of this test because it is optional; code that uses it checks
    // for null. The other widgets can be used without a check once the binding has succeeded.
    if (mNameEditor == nullptr || mDesignerEditor == nullptr || mPackSelector == nullptr ||
        mTypeSelector == nullptr || mCommentEditor == nullptr || mCancelButton == nullptr || mOkButton == nullptr ||
        mTitle == nullptr)
        throw CException("Missing mandatory components in PresetSavePopup",
                         "jucekorvanelib/src/PresetBrowser/PresetSavePopup", 73);
    // Emptied first so that a second run does not list a category twice. A category whose list is
    // not in the layout is left out.
    mCharacteristicLists.clear();
    for (const char* category : {"Styles", "Genres", "Characteristics"})
        if (auto* list = Find<ICharacteristicsList>(*this, std::string(" Save Viewer Characteristics ") + category))
            mCharacteristicLists.emplace_back(category, list);
    RestTypeSelector();
    mDesignerEditor->SetInputRestrictions(kDesignerLength, kNameCharacters);
    if (TextBox* type = mTypeSelector->GetTextBox())
        type->SetInputRestrictions(kTypeLength, kFreeTextCharacters);
    mCommentEditor->SetInputRestrictions(kCommentLength, kFreeTextCharacters);
    if (mArtistEditor != nullptr)
        mArtistEditor->SetInputRestrictions(kDesignerLength, kNameCharacters);
    // Only the artist editor can still be null here, hence the test in the loop.
    for (SmartComponent* child : std::initializer_list<SmartComponent*>{
             mArtistEditor, mNameEditor, mDesignerEditor, mPackSelector, mTypeSelector, mCommentEditor,
             mCancelButton, mOkButton})
        if (child != nullptr)
            SmartComponent::AddListener(child, this);
    // The selectors' text fields report their own edits.
    for (BrowserCombobox* selector : {mPackSelector, mTypeSelector})
        if (selector->GetTextBox() != nullptr)
            SmartComponent::AddListener(selector->GetTextBox(), this);
    if (mShared != nullptr)
        InitPopups(*mShared);
}

// Prefers the selector's inner text field and falls back to the selector's own text when it has
// none.
std::string PresetSavePopup::SelectorText(const BrowserCombobox* selector) const
{
    if (selector == nullptr)
        return {};
    if (const TextBox* box = selector->GetTextBox())
        return box->GetText();
    return selector->GetText();
}

// Writes both the inner field and the selector, so the two texts agree whichever one is read
// later.
void PresetSavePopup::SetSelectorText(BrowserCombobox* selector, const std::string& text)
{
    if (selector == nullptr)
        return;
    if (TextBox* box = selector->GetTextBox())
        box->SetTextBoxText(text);
    selector->SetText(text);
}

// The listener is kept as a plain pointer and is not cleared by Hide, so it must outlive its use
// here or be replaced by another Open.
void PresetSavePopup::Open(const PresetDataId& current, SavePopupListener* listener, int32_t part)
{
    mListener = listener;
    mSourceId = current;
    mSourceId.mPlaylistPreset = 0;
    if (mNameEditor == nullptr)
        return;  // not bound to its children
    // The permitted name length depends on the product, so it is set at each opening and before
    // the name is filled in.
    const bool ownInstrument = mSourceId.mInstrumentId == static_cast<int32_t>(kOwnProductId);
    mNameEditor->SetInputRestrictions(ownInstrument ? kOwnInstrumentNameLength : kOtherNameLength, kNameCharacters);
    if (TextBox* pack = mPackSelector->GetTextBox())
        pack->SetInputRestrictions(kPackLength, kNameCharacters);
    mDesignerEditor->SetTextBoxText(mSourceId.mSoundDesigner);
    if (mArtistEditor != nullptr)
        mArtistEditor->SetTextBoxText(mSourceId.mArtist);

    // The pack falls back to "User" unless the preset's own pack can be offered. "Factory" is kept
    // only in sound design mode, whatever the list of packs holds; another pack must be in that
    // list. A preset from "Factory" opened outside sound design mode therefore shows "User".
    const bool soundDesign = mPresetManager != nullptr && mPresetManager->IsSoundDesignMode();
    const std::vector<std::string> packs = GetPackNames();
    std::string pack = "User";
    if (mSourceId.mPack != "Factory" && std::find(packs.begin(), packs.end(), mSourceId.mPack) != packs.end())
        pack = mSourceId.mPack;
    else if (mSourceId.mPack == "Factory" && soundDesign)
        pack = "Factory";
    SetSelectorText(mPackSelector, pack);

    std::string title = "Save As";
    // Parts count from 1 while slots count from 0: part 2 asks for the name of slot 1. A part of 0
    // or less gets one of the titles without a slot name.
    if (part >= 1)
        title = "Save As (" +
                ConvertSlotParamName(part - 1, static_cast<uint32_t>(std::max(mSourceId.mInstrumentId, 0))).second +
                ")";
    else if (mSourceId.mInstrumentId == 60 && mSourceId.mMode == PresetDataId::eMode_Multi)
        title = "Save As Vintrix Preset";
    mTitle->SetText(title);

    // The type is derived again from the subtype when saving, unless the
    // user picks one in the selector's menu.
    if (mSourceId.mSubtype.empty())
        mTypeSelector->SetPreviousCategory("Template");
    SetSelectorText(mTypeSelector, mSourceId.mSubtype.empty() ? "Default" : mSourceId.mSubtype);
    mTypeSelector->LeaveNewSubtypeMode();
    // Without this reset, a type chosen or derived during an earlier save would be taken for the
    // newly opened preset.
    mTypeSelector->SetChosenCategory("");
    mCommentEditor->SetTextBoxText(mSourceId.mComment);
    mNameEditor->SetTextBoxText(mSourceId.mName);

    // Each list offers its category's values and ticks the preset's own (of
    // any category).
    if (!mCharacteristicLists.empty()) {
        const std::map<std::string, std::vector<std::string>> values = GetCharacteristicValues();
        std::vector<std::string> own;
        // The preset's values are pooled across categories, so a value is ticked in whichever list
        // offers it.
        for (const auto& [category, names] : mSourceId.mCharacteristics)
            own.insert(own.end(), names.begin(), names.end());
        for (const auto& [category, list] : mCharacteristicLists) {
            const auto offered = values.find(category);
            if (offered == values.end())
                continue;
            std::vector<std::string> shown = offered->second;
            // The entry for typing a new value is the last row. It is no characteristic, so
            // GetPresetDataIdFromForm removes its label again.
            if (mEditableCharacteristics)
                shown.push_back(list->GetAddEntryLabel());
            // Showing the values clears the selection, so the ticks have to be set afterwards.
            list->ShowValues(shown);
            list->SelectValues(own);
        }
    }
    mNameEditor->SetEditMode(true);
}

void PresetSavePopup::Show()
{
    ATopLevelComponent::Show();
    // The focus is moved by timerCallback after the delay, not here.
    startTimer(kFocusDelayMs);
}

// Also runs before an overwrite question is asked. The listener may thus hear PopupClosed first
// and PopupSaveOk later, whereas a direct save reports them the other way round.
void PresetSavePopup::Hide()
{
    // A pending focus change must not reach a popup that is being hidden.
    stopTimer();
    ATopLevelComponent::Hide();
    if (mListener != nullptr)
        mListener->PopupClosed();
    RestTypeSelector();
}

void PresetSavePopup::timerCallback()
{
    // JUCE timers repeat until stopped, so this makes it fire once per Show.
    stopTimer();
    if (mNameEditor == nullptr)
        return;
    // A field that the user went into before the delay was over (it holds
    // the focus, or text typed and not yet committed) keeps the edit:
    // selecting the name's text, or taking the focus from another field,
    // would have the next keys replace or miss what was typed. A field that
    // only rests in edit mode since the popup opened does not count.
    const TextBox* fields[] = {mNameEditor,
                               mDesignerEditor,
                               mArtistEditor,
                               mCommentEditor,
                               mPackSelector != nullptr ? mPackSelector->GetTextBox() : nullptr,
                               mTypeSelector != nullptr ? mTypeSelector->GetTextBox() : nullptr};
    // Text in the editor that differs from the committed text counts as typing even when the focus
    // has moved on.
    for (const TextBox* field : fields)
        if (field != nullptr && field->IsInEditMode() &&
            (field->GetEditor().hasKeyboardFocus(true) || field->GetEditor().getText().toStdString() != field->GetText()))
            return;
    mNameEditor->SetEditMode(true);
    mNameEditor->GrabFocusAndSelectAll();
}

void PresetSavePopup::RestTypeSelector()
{
    if (mTypeSelector != nullptr)
        mTypeSelector->SetTextEditable(false);
}

PresetDataId PresetSavePopup::GetPresetDataIdFromForm()
{
    // Starts from the helper's identity, so whatever the form does not show keeps the value given
    // there.
    PresetDataId id = MakeIdToSave();
    if (mNameEditor == nullptr)
        return id;
    // Commits text still being typed; GetText below would otherwise return the earlier value.
    for (TextBox* box : {mNameEditor, mDesignerEditor, mArtistEditor, mCommentEditor})
        if (box != nullptr)
            box->CommitEditorText();
    id.mName = Trimmed(mNameEditor->GetText());
    id.mSoundDesigner = Trimmed(mDesignerEditor->GetText());
    if (mArtistEditor != nullptr)
        id.mArtist = Trimmed(mArtistEditor->GetText());
    id.mPack = Trimmed(SelectorText(mPackSelector));
    id.mSubtype = Trimmed(SelectorText(mTypeSelector));
    // The type the user picked the subtype under (or typed a new one under),
    // else the subtype's owner in the taxonomy.
    id.mType = mTypeSelector->GetChosenCategory();
    // With no chosen type, the subtype is looked up in the taxonomy, and one that no type lists is
    // filed under "Custom". That fallback is not written back to the selector, unlike a type that
    // was found.
    if (id.mType.empty()) {
        id.mType = FindTypeOfSubtype(id.mSubtype, id.mInstrumentId);
        if (id.mType.empty()) {
            id.mType = "Custom";
        } else {
            mTypeSelector->SetChosenCategory(id.mType);
            mTypeSelector->SetPreviousCategory(id.mType);
        }
    }
    // Unlike the other texts, the comment keeps its leading and trailing blanks.
    id.mComment = mCommentEditor->GetText();
    // The lists' ticks are the characteristics; without lists the preset
    // keeps its own.
    if (!mCharacteristicLists.empty()) {
        // Clearing also drops categories of the preset that have no list in this popup.
        id.mCharacteristics.clear();
        for (const auto& [category, list] : mCharacteristicLists) {
            std::vector<std::string> ticked = list->GetSelectedValues();
            ticked.erase(std::remove(ticked.begin(), ticked.end(), list->GetAddEntryLabel()), ticked.end());
            // A category with nothing ticked is still entered, with an empty list.
            id.mCharacteristics[category] = std::move(ticked);
        }
    }
    return id;
}

void PresetSavePopup::Save()
{
    const PresetDataId id = GetPresetDataIdFromForm();
    // Either a message was shown and the form is still open, or a question was asked and its
    // buttons carry on from there.
    if (RunSaveChecks(id))
        return;
    // The listener gets the identity before Hide reports the closing.
    if (mListener != nullptr)
        mListener->PopupSaveOk(id, true);
    Hide();
}

// True means that the preset was refused and the reason shown, with the form left open for
// correction. Without a manager there is nothing to ask, and the save goes on.
bool PresetSavePopup::CheckPresetValidity(const PresetDataId& id)
{
    if (mPresetManager == nullptr)
        return false;
    const PresetSaveCheck check = mPresetManager->CheckPresetBeforeSave(id);
    if (check.ok)
        return false;
    ShowMessage(check.title, check.message, false);
    return true;
}

// Catches a file that exists although the database does not know the identity. This happens where
// the file system ignores case: with "Pad" saved, "PAD" finds the same file but may have no entry
// of its own.
bool PresetSavePopup::CheckCaseSensitiveConflict(const PresetDataId& id)
{
    if (mPresetManager == nullptr || !mPresetManager->PresetFileExists(id) || PresetExistsInDatabase(id))
        return false;
    ShowMessage("Overwriting (Case-Sensitive)", "You are trying to update to an existing preset.\nOperation not permitted.",
                false);
    return true;
}

// Applies in sound design mode when the preset that was opened is not a factory one and the target
// already exists.
bool PresetSavePopup::ConfirmFactoryOverwrite(const PresetDataId& id)
{
    if (mPresetManager == nullptr || !mPresetManager->IsSoundDesignMode() || mSourceId.mIsFactory ||
        !PresetExistsInDatabase(id))
        return false;
    // The form is hidden before the question appears; its fields keep their contents for the
    // answer.
    Hide();
    AskOverwrite("You are trying to save a modified USER preset under a FACTORY preset with the SAME PRESET and BANK "
                 "name. This will erase the FACTORY preset. Are you sure you want to overwrite it ? This operation "
                 "cannot be reverted.");
    return true;
}

bool PresetSavePopup::ConfirmOverwrite(const PresetDataId& id)
{
    if (!PresetExistsInDatabase(id))
        return false;
    // Only sound designers are told whether the target is a factory or a user preset; for others
    // the text stays empty.
    std::string kind;
    if (mPresetManager != nullptr && mPresetManager->IsSoundDesignMode())
        kind = std::string(" (") + (id.mIsFactory ? "FACTORY" : "USER") + ")";
    Hide();
    AskOverwrite("The preset you chose already exists" + kind +
                 ". Are you sure you want to overwrite it ? This operation cannot be reverted.");
    return true;
}

// Both button callbacks hold this popup's address, so it must live until the question is answered.
void PresetSavePopup::AskOverwrite(const std::string& question)
{
    IPresetMessagePopup* popup = GetMessagePopup();
    if (popup == nullptr)
        return;
    popup->PreparePopup(0);
    popup->SetPopupMessage(question);
    popup->SetPopupButton(1, "Ok", [this] {
        // The identity is built anew from the hidden form instead of being stored with the
        // question. The checks are not run again, since the user has just confirmed the overwrite.
        const PresetDataId again = GetPresetDataIdFromForm();
        if (mListener != nullptr)
            mListener->PopupSaveOk(again, true);
        return true;
    });
    popup->SetPopupButton(2, "Cancel", [this] {
        // Shows the form again without Open, so what the user entered is still there.
        Show();
        KLOG("preset", kLogInfo, "save action canceled by the user to not overwrite another preset ",
             GetPresetDataIdFromForm().ToString());
        return true;
    });
    popup->ShowPopup();
}

// Asks the preset index when there is one, otherwise the controller. Without a manager or
// controller the preset counts as not existing.
bool PresetSavePopup::PresetExistsInDatabase(const PresetDataId& id)
{
    PresetBrowserController* controller =
        mPresetManager != nullptr ? mPresetManager->FindPresetBrowserController() : nullptr;
    if (controller == nullptr)
        return false;
    if (IPresetIndex* index = controller->GetPresetIndex())
        return index->Exists(id);
    return controller->ExistsInDatabase(id, false);
}

// Needs a browser controller and throws without one. A controller without an index gives an empty
// list, which leaves Open with "User" or "Factory".
std::vector<std::string> PresetSavePopup::GetPackNames()
{
    PresetBrowserController* controller =
        mPresetManager != nullptr ? mPresetManager->FindPresetBrowserController() : nullptr;
    if (controller == nullptr)
        throw std::runtime_error(kNoController);
    IPresetIndex* index = controller->GetPresetIndex();
    if (index == nullptr)
        return {};
    const bool soundDesign = mPresetManager->IsSoundDesignMode();
    return index->GetAvailablePacks(soundDesign ? 2 : 1, 2, static_cast<int32_t>(kOwnProductId));
}

// Values from the index take precedence. If it is missing or has none, the built-in table for
// effects or instruments is copied, chosen by the product of the opened preset.
std::map<std::string, std::vector<std::string>> PresetSavePopup::GetCharacteristicValues()
{
    PresetBrowserController* controller =
        mPresetManager != nullptr ? mPresetManager->FindPresetBrowserController() : nullptr;
    if (controller == nullptr)
        throw std::runtime_error(kNoController);
    if (IPresetIndex* index = controller->GetPresetIndex()) {
        std::map<std::string, std::vector<std::string>> values = index->GetCharacteristicValues();
        if (!values.empty())
            return values;
    }
    const bool effect = IsEffectProduct(static_cast<uint32_t>(std::max(mSourceId.mInstrumentId, 0)));
    const TaxonomyMap& table = effect ? GetEffectCharacteristicsTable() : GetInstrumentCharacteristicsTable();
    return {table.begin(), table.end()};
}

void PresetSavePopup::onSmartComponentClicked(DeclarativeUI::SmartComponent* component)
{
    // The null test keeps a null component from matching a button that was never bound.
    if (component == mCancelButton && component != nullptr) {
        Hide();
        return;
    }
    if (component == mOkButton && component != nullptr) {
        Save();
        return;
    }
    ATopLevelComponent::onSmartComponentClicked(component);
}

// Trims a finished edit so the field shows what will be saved. The type and comment fields are not
// trimmed here.
void PresetSavePopup::onSmartComponentTextEditFinished(DeclarativeUI::SmartComponent* component, bool changed)
{
    if (!changed || component == nullptr)
        return;
    for (TextBox* box : {mNameEditor, mDesignerEditor, mArtistEditor})
        if (box != nullptr && component == box) {
            box->SetTextBoxText(Trimmed(box->GetText()));
            return;
        }
    // The edit may be reported by the selector or by its inner field, as both are listened to.
    if (mPackSelector != nullptr && (component == mPackSelector || component == mPackSelector->GetTextBox()))
        SetSelectorText(mPackSelector, Trimmed(SelectorText(mPackSelector)));
}

void PresetSavePopup::onSmartComponentReturnKey(DeclarativeUI::SmartComponent* component)
{
    // A selector passes its field's return key on: heard once, from it.
    for (BrowserCombobox* selector : {mPackSelector, mTypeSelector})
        if (selector != nullptr && component != nullptr && component == selector->GetTextBox())
            return;
    Save();
    if (mTypeSelector != nullptr && (component == mTypeSelector || component == mTypeSelector->GetTextBox()))
        RestTypeSelector();
}

}  // namespace Korvane::JuceKorvaneLib
