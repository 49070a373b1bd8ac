/*
 * Connects the path parameter of the current sample slot to a list of banks and a list of samples.
 * Two positions are kept apart: the shown root and bank, which the lists display, and the loaded
 * root, bank and sample, which follow the path parameter. A choice in the sample list goes through
 * LoadSample into the parameter, and UpdateViewFromModel parses the path back into the loaded
 * position, the lists and the name signals. ShowBank only records the shown position, so Refresh
 * has to follow before the lists change. UpdateAfterChildrenLoading finds the lists, and
 * InitAfterAllGUILoaded then fills them from the parameters.
 */
#include "jucekorvanelib/SampleBrowser/SampleBrowser.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/SampleBrowser/SampleBankFiles.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib {

namespace fs = std::filesystem;
namespace files = SampleBankFiles;
using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;

SampleBrowser* SampleBrowser::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared, "param");
    Settings settings;
    // Fills only the base part of the settings; additionalParams belongs to the derived struct and
    // is read separately.
    static_cast<SampleBrowserBase::Settings&>(settings) = ReadSettings(node, title, shared);
    settings.additionalParams = GetLiteralBoolAttribute("additional-parameters", node, shared.GetStyle(node), false);
    const std::vector<int32_t> list = params.List();
    auto browser = std::make_unique<SampleBrowser>(title, shared.mControllerGenerator,
                                                   std::vector<int>(list.begin(), list.end()), std::move(settings));
    // mShared is attached after construction, so the constructor cannot rely on it. The unique_ptr
    // frees the browser if anything throws before release(), which hands ownership to the caller.
    browser->mShared = &shared;
    return browser.release();
}

SampleBrowser::SampleBrowser(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                             const std::vector<int>& parameterIds, Settings settings)
    : SampleBrowserBase(name, generator, parameterIds, settings), mAdditionalParams(settings.additionalParams)
{
    const int n = static_cast<int>(parameterIds.size());
    // A lone slot has no selector: parameter 0 is its path and parameter 1, if present, its
    // additional parameter.
    mSingleSlot = n == 1 || (mAdditionalParams && n == 2);
    // With a selector in front, 5 ids without additional parameters give 5 - 1 = 4 slots, and 9
    // ids with them give 9 / 2 = 4: one selector, four paths, four additional parameters.
    mNbSlots = mSingleSlot ? 1 : (mAdditionalParams ? n / 2 : n - 1);
    // SelectorSlot divides the selector's range by its number of values, so that number has to
    // equal the slot count for each value to reach exactly one slot.
    if (!mSingleSlot && GetParamNbValues(GetParamIdFromIdx(0)) != mNbSlots)
        throw CException("SampleBrowser : Invalid correspondance between current slot discrete values and nb of samples.",
                         kSource, 63);
    for (int slot = 0; slot < mNbSlots; ++slot)
        if (!IsParamData(GetPathParamId(slot)))
            throw CException("SampleBrowser : Sample path param must be a data.", kSource, 68);
    // The root stays empty when no samples manager was there to supply it in ReadSettings, and no
    // path can be built or parsed without it.
    if (mSampleRoot.empty())
        throw CException("SampleBrowser : sample root folder not defined.", kSource, 73);
    setWantsKeyboardFocus(true);
}

SampleBrowser::~SampleBrowser() = default;

int SampleBrowser::GetCurrentSlot()
{
    return mSingleSlot ? 0 : SelectorSlot(GetParamIdFromIdx(0));
}

// Skips the selector when there is one: slot 2 then has its path at position 3, while a lone slot
// has it at position 0.
int SampleBrowser::GetPathParamId(int slot) const { return GetParamIdFromIdx(mSingleSlot ? 0 : slot + 1); }

// Looks up the children by the browser's own name plus a fixed suffix. The factory bank list, the
// sample list and the close button are mandatory; the user bank list and the two import buttons
// are optional, but only as a group.
void SampleBrowser::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    const std::string& title = GetName();
    mFactoryBankList = dynamic_cast<SampleBankList*>(GetChild(title + "_FactoryBankList", true));
    if (mFactoryBankList == nullptr)
        throw CException("SampleBrowser : couldn't find sample factory bank list component.", kSource, 170);
    // May stay null, in which case the browser shows factory banks only. ShowBank and ShowBankList
    // both fall back to the factory list then.
    mUserBankList = dynamic_cast<SampleBankList*>(GetChild(title + "_UserBankList", true));
    mSampleList = dynamic_cast<SampleList*>(GetChild(title + "_SampleList", true));
    if (mSampleList == nullptr)
        throw CException("SampleBrowser : couldn't find sample list component.", kSource, 193);
    SmartComponent* close = GetChild(title + "_Close", true);
    if (close == nullptr)
        throw CException("SampleBrowser : couldn't find close button.", kSource, 203);
    SmartComponent* importFolder = GetChild(title + "_ImportFolder", true);
    SmartComponent* importSample = GetChild(title + "_ImportSample", true);
    for (SampleBankList* list : {mFactoryBankList, mUserBankList})
    {
        if (list == nullptr)
            continue;
        list->SetOwner(this);
        list->SetDefaultUserBank(mDefaultUserBank);
        list->SetBankSubfolder(mBankSubfolder);
        list->SetRoles(list == mFactoryBankList, list == mUserBankList);
    }
    mSampleList->SetOwner(this);
    mSampleList->SetDefaultItemName(mDefaultSample);
    // Has to run before the count below, which reads the button members that this call sets.
    ListenToButtons(close, importFolder, importSample);
    // Each comparison adds 0 or 1, so 0 means factory samples only and 3 means full user support;
    // 1 or 2 is a layout error.
    const int present = (mUserBankList != nullptr) + (mImportFolderButton != nullptr) + (mImportSampleButton != nullptr);
    if (present != 0 && present != 3)
        throw CException("SampleBrowser : To support user sample, define all children " + title + "_UserBankList, " +
                             title + "_ImportFolder, " + title +
                             "_ImportSample. Define none of them to support only Factory samples",
                         kSource, 226);
    mActiveBankList = mFactoryBankList;
}

// Runs once the whole interface exists, because the message popup is looked up among the shared
// components and not among this browser's children. Until it is found, failures are logged without
// a popup.
void SampleBrowser::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    UpdateViewFromModel(GetPathParamId(GetCurrentSlot()));
    FindMessagePopup();
}

// Records which root, list and bank are to be shown, without filling the lists; the caller
// refreshes afterwards. Without a user bank list, a request for a user bank ends up in the factory
// root.
void SampleBrowser::ShowBank(bool factory, const std::string& bank)
{
    const bool useFactory = factory || mUserBankList == nullptr;
    mShownRoot = useFactory ? FactoryRoot() : UserRoot();
    mActiveBankList = useFactory ? mFactoryBankList : mUserBankList;
    mShownBank = bank;
    // A listener may answer this signal through the ViewFactoryBankList slot. The flag makes
    // ShowBankList ignore that echo, which would otherwise replace the bank just set with the one
    // selected in the list.
    mSwitchingList = true;
    mSwitchedToFactoryBankList(factory ? 1 : 0);
    mSwitchingList = false;
}

// Moves the shown position to the given one. With additional parameters, an empty root and bank
// mean that nothing has been loaded yet, and the default factory bank is shown instead.
void SampleBrowser::ShowLoadedLocation(const std::string& root, const std::string& bank)
{
    if (!mAdditionalParams || !root.empty() || !bank.empty())
        ShowBank(root == FactoryRoot(), bank);
    else
        ShowBank(true, mDefaultBank);
}

// Switches between the factory and user lists at the user's request. The bank last selected in
// that list is shown again, or the default bank of that side if it has no selection.
void SampleBrowser::ShowBankList(bool factory)
{
    if (mSwitchingList)
        return;
    const bool useFactory = factory || mUserBankList == nullptr;
    mShownRoot = useFactory ? FactoryRoot() : UserRoot();
    mActiveBankList = useFactory ? mFactoryBankList : mUserBankList;
    const std::string& selected = mActiveBankList->GetSelectedName();
    mShownBank = !selected.empty() ? selected : (useFactory ? mDefaultBank : mDefaultUserBank);
    Refresh(true, true);
}

// Brings the lists in line with the shown position, banks first and samples second. It does not
// touch the loaded position or the path parameter.
void SampleBrowser::Refresh(bool forceBanks, bool forceSamples)
{
    const int slot = GetCurrentSlot();
    // The additional parameters lie behind the selector and all the paths: with 4 slots, slot 2
    // has its own at position 2 + 4 + 1 = 7.
    if (mAdditionalParams)
        mAdditionalDisplaySelected(GetParameterController(GetParamIdFromIdx(mSingleSlot ? 1 : slot + mNbSlots + 1))
                                           ->GetValue() != 0.0f
                                       ? 1
                                       : 0);
    if (mActiveBankList != nullptr)
    {
        mActiveBankList->SetFolder(mSampleRoot, forceBanks, true, false);
        mActiveBankList->SelectByName(mShownBank);
    }
    // Derived from the active list, so the sample list below and the AdditionalParamTrigger slot
    // see the side that is really displayed.
    mShownIsFactory = mActiveBankList == mFactoryBankList;
    if (mSampleList != nullptr)
    {
        // The default sample is offered as an entry only in the default factory bank, and only if
        // one is configured.
        const bool withDefault =
            mShownIsFactory && mShownBank == mDefaultBank && !mDefaultSample.empty();
        mSampleList->SetFolder(files::JoinPath({mSampleRoot, mShownRoot, mShownBank}), forceSamples,
                               mShownIsFactory, withDefault);
        // A sample is marked only where it was loaded from; a sample of the same name in another
        // bank stays unmarked.
        if (mShownRoot == mLoadedRoot && mShownBank == mLoadedBank)
            mSampleList->SelectByName(mLoadedSample);
        else
            mSampleList->ClearSelection();
    }
}

void SampleBrowser::EmitFileName()
{
    const std::string name = mLoadedSample.empty() ? "Empty" : mLoadedSample;
    mFileNameChanged(name);
    mFileNameChangedOnIdx(name, GetCurrentSlot());
}

// Handles three cases: the selector moved, the current slot's path changed, or another slot's path
// changed. A selector change ends in a nested call for the new slot's path, which does the real
// update.
void SampleBrowser::UpdateViewFromModel(int paramId)
{
    if (!mSingleSlot && paramId == GetParamIdFromIdx(0))
    {
        // While set, the nested call leaves the shown position alone, so changing slot does not
        // move the user out of the bank being browsed.
        mSlotChanging = true;
        const int slot = GetCurrentSlot();
        if (mAdditionalParams)
        {
            const float additional = GetParameterController(GetParamIdFromIdx(slot + mNbSlots + 1))->GetValue();
            // An additional parameter below 0.5 stands for the default bank: that bank is shown
            // and the path parameter is not read. The flag must be cleared on this early return
            // too.
            if (additional < 0.5f)
            {
                mLoadedRoot = FactoryRoot();
                mLoadedBank = mDefaultBank;
                ShowBank(true, mDefaultBank);
                Refresh(true, true);
                mSlotChanging = false;
                return;
            }
            // The additional parameter is on here, so the default bank left over from a slot where
            // it was off no longer applies.
            if (mLoadedBank == mDefaultBank && mLoadedRoot == FactoryRoot())
            {
                mLoadedBank = SampleBankFiles::kFactoryFolder;
                ShowBank(true, SampleBankFiles::kFactoryFolder);
            }
        }
        UpdateViewFromModel(GetPathParamId(slot));
        mSlotChanging = false;
        return;
    }
    const int slot = GetCurrentSlot();
    if (paramId == GetPathParamId(slot))
    {
        // The path is split by position from its end. With root "/S", "/S/A/Kit/Kick.wav" leaves
        // "/A/Kit/Kick.wav", giving sample "Kick", bank "Kit" and root "A".
        const std::string d = ParamText(paramId);
        if (!d.empty())
        {
            const std::size_t l = mSampleRoot.size();
            const std::string prefix = d.substr(0, std::min(l, d.size()));
            std::error_code ec;
            bool valid = false;
            // Compares the folders on disk rather than their spelling, so a prefix written
            // differently but of the same length can match. The error code overload turns a
            // missing folder into a mismatch instead of an exception.
            if (!prefix.empty() && fs::equivalent(SampleBankFiles::PathFromUtf8(prefix), SampleBankFiles::PathFromUtf8(mSampleRoot), ec) && !ec)
            {
                const fs::path rest = SampleBankFiles::PathFromUtf8(files::GenericPath(d.substr(std::min(l, d.size()))));
                mLoadedSample = SampleBankFiles::Utf8FromPath(rest.stem());
                const fs::path bankFolder = rest.parent_path();
                mLoadedBank = SampleBankFiles::Utf8FromPath(bankFolder.filename());
                fs::path category = bankFolder.parent_path();
                // A bank subfolder adds one level between category and bank. With subfolder "X",
                // "/A/X/Kit/Kick.wav" has to climb past "X" to reach "A", and the suffix is then
                // appended again for the comparison.
                if (!SubfolderSuffix().empty())
                    category = category.parent_path();
                mLoadedRoot = SampleBankFiles::Utf8FromPath(category.filename()) + SubfolderSuffix();
                valid = mLoadedRoot == FactoryRoot() || mLoadedRoot == UserRoot();
            }
            else
                mLoadedSample = SampleBankFiles::Utf8FromPath(SampleBankFiles::PathFromUtf8(files::GenericPath(d)).stem());
            // A file outside the known roots keeps its name for display, but its location falls
            // back to the default factory bank.
            if (!valid)
            {
                mLoadedBank = mDefaultBank;
                mLoadedRoot = FactoryRoot();
            }
        }
        else
        {
            // An empty path stands for the default sample. If none is configured, the loaded root
            // and bank keep their values and the name is reported as "Empty".
            if (!mDefaultSample.empty())
            {
                mLoadedRoot = FactoryRoot();
                mLoadedBank = mDefaultBank;
            }
            mLoadedSample = mDefaultSample;
        }
        if (!mSlotChanging || mSingleSlot)
            ShowLoadedLocation(mLoadedRoot, mLoadedBank);
        Refresh(false, false);
        EmitFileName();
        return;
    }
    // A path change in a slot that is not current only announces that slot's new name; the lists
    // and the loaded position belong to the current slot.
    for (int other = 0; other < mNbSlots; ++other)
    {
        if (paramId == GetPathParamId(other))
        {
            const std::string text = ParamText(paramId);
            mFileNameChangedOnIdx(text.empty() ? "Empty" : SampleBankFiles::Utf8FromPath(SampleBankFiles::PathFromUtf8(files::GenericPath(text)).stem()), other);
            return;
        }
    }
}

void SampleBrowser::LoadSample(const std::string& path, bool isDefault)
{
    // The default sample is stored as an empty path, which UpdateViewFromModel turns back into
    // mDefaultSample.
    const std::string text = isDefault ? std::string() : path;
    if (!WritePath(GetPathParamId(GetCurrentSlot()), text, text))
        return;
    // A hidden browser stopped wanting the focus: without the flag the focus
    // would go to one of its lists, and Up and Down would step the banks.
    if (hasKeyboardFocus(true))
        return;
    setWantsKeyboardFocus(true);
    // JUCE can give the focus only to a component that is on screen, and samples can also be
    // loaded while the browser is closed.
    if (isShowing())
        grabKeyboardFocus();
}

void SampleBrowser::DeleteSample(const std::string& path)
{
    // Only samples of the user banks (of both categories with the
    // sound-design rights), never through a link.
    const bool deleted = !path.empty() && (files::DeleteInside(path, CategoryFolder(UserRoot())) ||
                                           (SoundDesignRights() && files::DeleteInside(path, CategoryFolder(FactoryRoot()))));
    if (!deleted)
        return;
    // The file is already gone at this point, but the list is rebuilt later from handleMessage,
    // because the deletion may come from a click inside that very list.
    postMessage(new SampleBrowserMessage(SampleBrowserMessage::kSampleDeleted));
    mRemovedSample(path);
}

void SampleBrowser::DeleteBank(const std::string& name)
{
    // Banks can be deleted only while the user list is active, and a name that is not plain is
    // refused before it becomes part of a folder path.
    if (mActiveBankList == nullptr || mActiveBankList != mUserBankList || !files::IsPlainName(name))
        return;
    const std::string folder = files::JoinPath({mSampleRoot, UserRoot(), name});
    if (!files::DeleteInside(folder, CategoryFolder(UserRoot())))
        return;
    // The shown bank no longer exists, so the view moves to the default user bank. It has to be
    // selected in the list as well, because the posted message leads to ShowBankList, which takes
    // its bank from the list's selection.
    if (name == mShownBank)
    {
        ShowBank(false, mDefaultUserBank);
        mActiveBankList->SelectByName(mDefaultUserBank);
    }
    if (name == mLoadedBank)
    {
        mLoadedRoot = FactoryRoot();
        mLoadedBank = mDefaultBank;
        mLoadedSample.clear();
    }
    postMessage(new SampleBrowserMessage(SampleBrowserMessage::kBankDeleted));
    mRemovedFolder(folder);
}

void SampleBrowser::handleMessage(const juce::Message& message)
{
    const auto* m = dynamic_cast<const SampleBrowserMessage*>(&message);
    if (m == nullptr)
        return;
    if (m->mKind == SampleBrowserMessage::kBankDeleted)
        ShowBankList(false);
    else if (m->mKind == SampleBrowserMessage::kSampleDeleted)
        Refresh(false, true);
}

// Browsing a bank loads nothing: the path parameter keeps its value until a sample is chosen.
void SampleBrowser::BankSelected(const std::string& bank, bool factory)
{
    // The list the entry belongs to already tells which root it lies in.
    (void)factory;
    mShownBank = bank;
    Refresh(false, false);
}

void SampleBrowser::FocusBankList()
{
    if (mActiveBankList != nullptr)
        mActiveBankList->TakeFocus();
}

void SampleBrowser::FocusSampleList()
{
    if (mSampleList == nullptr)
        return;
    // With no sample selected the index is negative, and the first entry is taken.
    const int64_t index = mSampleList->GetSelectedIndex() < 0 ? 0 : mSampleList->GetSelectedIndex();
    mSampleList->ChooseIndex(static_cast<std::size_t>(index));
}

void SampleBrowser::CloseBrowser(const std::string&) { Hide(); }

void SampleBrowser::Show()
{
    // Nothing has been shown yet, so the lists open where the loaded sample lies.
    if (mShownRoot.empty() || mShownBank.empty())
        ShowLoadedLocation(mLoadedRoot, mLoadedBank);
    Refresh(true, true);
    // The panel has to be visible before the focus can move into its bank list.
    setVisible(true);
    FocusBankList();
}

// Returning true consumes the key; for other keys, false lets JUCE offer it to the parent
// component.
bool SampleBrowser::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::upKey)
    {
        MoveSelection(-1);
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::downKey)
    {
        MoveSelection(+1);
        return true;
    }
    return false;
}

void SampleBrowser::ImportSample(const std::string& path, bool refresh, bool load)
{
    // Has to come before the import, which copies into whatever bank is shown. Without the rights,
    // a sample dropped on a factory bank goes to the default user bank.
    if (mShownRoot == FactoryRoot() && !SoundDesignRights())
        ShowBank(false, mDefaultUserBank);
    ImportIntoShownBank(path, refresh, load);
}

void SampleBrowser::ImportFolder(const std::string& path, bool refresh) { ImportFolderAsUserBank(path, refresh); }

std::vector<std::string> SampleBrowser::AcceptedExtensions() const
{
    return mSampleList != nullptr ? mSampleList->GetExtensions() : std::vector<std::string>{".wav"};
}

void SampleBrowser::LoadFromBank(const std::string& bank, const std::string& sample)
{
    BankSelected(bank, false);
    LoadSample(sample, sample == mDefaultSample);
}

// Moves to the neighbouring bank and wraps at both ends: with 4 banks, going back from 0 gives 3
// and going on from 3 gives 0. With no selection it takes bank 0. There must be an active list,
// which MoveSelection checks beforehand.
void SampleBrowser::StepBank(int direction)
{
    const auto& banks = mActiveBankList->GetItems();
    if (banks.empty())
        return;
    const int64_t count = static_cast<int64_t>(banks.size());
    const int64_t selected = mActiveBankList->GetSelectedIndex();
    int64_t next = 0;
    if (selected >= 0)
        next = direction < 0 ? (selected == 0 ? count - 1 : selected - 1) : (selected + 1) % count;
    mActiveBankList->ChooseIndex(static_cast<std::size_t>(next));
}

// Steps by one sample and crosses into the next or previous bank at the ends. In a bank of 3
// samples, +1 from index 2 gives target 3, which is past the end, so the next bank's first sample
// is chosen.
void SampleBrowser::MoveSelection(int delta)
{
    // Steps count from the loaded sample, so a user who has browsed elsewhere is first taken back
    // to its bank.
    if (mShownRoot != mLoadedRoot || mShownBank != mLoadedBank)
    {
        ShowLoadedLocation(mLoadedRoot, mLoadedBank);
        Refresh(false, false);
    }
    if (mSampleList == nullptr || mActiveBankList == nullptr)
        return;
    // With no selection the index is -1: +1 then lands on the first sample, while -1 gives -2 and
    // goes to the previous bank.
    const int64_t target = delta + mSampleList->GetSelectedIndex();
    // Counted anew at each call, because stepping to another bank changes the content of the
    // sample list.
    const auto samples = [this] { return static_cast<int64_t>(mSampleList->GetItems().size()); };
    const std::size_t banks = mActiveBankList->GetItems().size();
    if (target < 0)
    {
        StepBank(-1);
        for (std::size_t tries = 0; samples() == 0 && tries < banks && mActiveBankList->GetSelectedIndex() > 0;
             ++tries)
            StepBank(-1);
        // Going backward enters a bank at its last sample, so that stepping on is the exact
        // reverse of stepping forward.
        if (samples() > 0)
            mSampleList->ChooseIndex(static_cast<std::size_t>(samples() - 1));
        return;
    }
    if (target >= samples())
    {
        StepBank(+1);
        // Empty banks are passed over; the limit on tries ends the loop when every bank is empty.
        for (std::size_t tries = 0; samples() == 0 && tries < banks; ++tries)
            StepBank(+1);
        if (samples() > 0)
            mSampleList->ChooseIndex(0);
        return;
    }
    mSampleList->ChooseIndex(static_cast<std::size_t>(target));
}

// Handles the signals of this class and leaves other names to the base, whose result tells whether
// the name was known.
bool SampleBrowser::RegisterSignalImpl(const std::string& name)
{
    if (name == "FileNameChangedOnIdx")
        RegisterSignal(name, &mFileNameChangedOnIdx);
    else if (name == "AdditionalDisplaySelected")
        RegisterSignal(name, &mAdditionalDisplaySelected);
    else
        return SampleBrowserBase::RegisterSignalImpl(name);
    return true;
}

bool SampleBrowser::RegisterSlotImpl(const std::string& name)
{
    if (name == "LoadPrevious")
        RegisterSlot<void()>(name, [this] { MoveSelection(-1); });
    else if (name == "LoadNext")
        RegisterSlot<void()>(name, [this] { MoveSelection(+1); });
    else if (name == "ViewFactoryBankList")
        RegisterSlot<void(int)>(name, [this](int value) { ShowBankList(value > 0); });
    else if (name == "AdditionalParamTrigger")
        RegisterSlot<void(int)>(name, [this](int value) {
            if (!mAdditionalParams)
                return;
            const int id = GetParamIdFromIdx(mSingleSlot ? 1 : GetCurrentSlot() + mNbSlots + 1);
            // Writes 0 only when the value is non-zero and the factory side is shown.
            // UpdateViewFromModel reads that 0 as the default bank.
            GetParameterController(id)->SetValueFromGui(value != 0 && mShownIsFactory ? 0.0f : 1.0f, false);
        });
    else if (name == "FactoryButtonClicked")
        RegisterSlot<void()>(name, [this] {
            if (!mAdditionalParams)
                return;
            const int id = GetParamIdFromIdx(mSingleSlot ? 1 : GetCurrentSlot() + mNbSlots + 1);
            GetParameterController(id)->SetValueFromGui(
                mFactoryBankList->GetSelectedName() == mDefaultBank ? 0.0f : 1.0f, false);
        });
    else
        return SampleBrowserBase::RegisterSlotImpl(name);
    return true;
}

}  // namespace Korvane::JuceKorvaneLib
