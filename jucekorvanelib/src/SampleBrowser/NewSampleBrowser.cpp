/*
 * Browses sample banks and their files and ties the choice to the instrument's path parameters.
 * The state comes in pairs: the shown root and bank are what the user looks at, the loaded root,
 * bank and sample are what the current path parameter holds. A click or key ends in a parameter
 * write, UpdateViewFromModel derives the loaded state from the parameter text, and Refresh brings
 * the lists in line with both. Explorer mode uses the same flow with full folder paths as bank
 * names. The lists are bound in UpdateAfterChildrenLoading, so several methods check them for
 * null.
 */
#include "jucekorvanelib/SampleBrowser/NewSampleBrowser.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/SampleBrowser/SampleBankFiles.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib {

namespace fs = std::filesystem;
namespace files = SampleBankFiles;
using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;

namespace {

constexpr const char* kNewSource = "jucekorvanelib/src/SampleBrowser/NewSampleBrowser";
constexpr int kBankDeleted = 0;
constexpr int kSampleDeleted = 1;

}  // namespace

// Sorts the parameters of the node into roles by their titles; titles that match no role are still
// passed on in the id list but get no role here. The object is held by a unique_ptr until it is
// complete, then released, so the caller receives a raw pointer to manage. The browser keeps the
// address of shared, which therefore has to outlive its use.
NewSampleBrowser* NewSampleBrowser::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared, "param");
    Roles roles;
    for (std::size_t i = 0; i < params.ids.size() && i < params.titles.size(); ++i)
    {
        const std::string& role = params.titles[i];
        if (role.rfind("sample-path", 0) == 0)
            roles.samplePaths.push_back(params.ids[i]);
        else if (role == "current-sample")
            roles.currentSample = params.ids[i];
        else if (role == "cue-sample-path")
            roles.cue = params.ids[i];
    }
    // The position in this vector is the slot number, so slots follow ascending parameter ids and
    // not the order in the markup: ids 12, 10, 11 make 10 slot 0.
    std::sort(roles.samplePaths.begin(), roles.samplePaths.end());
    Settings settings = ReadSettings(node, title, shared);
    const std::vector<int32_t> list = params.List();
    auto browser = std::make_unique<NewSampleBrowser>(title, shared.mControllerGenerator,
                                                      std::vector<int>(list.begin(), list.end()), std::move(roles),
                                                      std::move(settings));
    browser->mShared = &shared;
    return browser.release();
}

NewSampleBrowser::NewSampleBrowser(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                   const std::vector<int>& viewIds, Roles roles, Settings settings)
    : SampleBrowserBase(name, generator, viewIds, std::move(settings)), mRoles(std::move(roles))
{
    // Every value of the selector must name one sample path: a selector with 4 values needs
    // exactly 4 path parameters. An id of -1 means there is no selector, and then no count is
    // checked.
    if (mRoles.currentSample != -1 &&
        GetParamNbValues(mRoles.currentSample) != static_cast<int>(mRoles.samplePaths.size()))
        throw CException("SampleBrowser : Invalid correspondance between current slot discrete values and nb of samples.",
                         kNewSource, __LINE__);
    // The path parameters are the audio sample paths of the instrument.
    for (int id : mRoles.samplePaths)
        if (!GetParameterController(id)->IsSamplePath())
            throw CException("SampleBrowser : Param '" + GetParamName(id) + "' must be an audio sample path.",
                             kNewSource, __LINE__);
    if (mSampleRoot.empty())
        throw CException("SampleBrowser : sample root folder not defined.", kNewSource, __LINE__);
    setWantsKeyboardFocus(true);
}

NewSampleBrowser::~NewSampleBrowser() = default;

int NewSampleBrowser::GetCurrentSlot()
{
    return mRoles.currentSample == -1 ? 0 : SelectorSlot(mRoles.currentSample);
}

// Gives -1 when the slot has no path parameter, and callers test for that. A negative slot is
// covered too, since the cast to size_t turns it into a huge number that fails the comparison.
int NewSampleBrowser::GetCurrentPathParamId()
{
    const int slot = GetCurrentSlot();
    return static_cast<std::size_t>(slot) < mRoles.samplePaths.size() ? mRoles.samplePaths[static_cast<std::size_t>(slot)]
                                                                      : -1;
}

// Finds the child components by name, built from the browser's title plus a fixed suffix, so the
// markup has to use these names. For the three lists the cast also yields null when the name fits
// but the type does not, which ends in the same exception as a missing child.
void NewSampleBrowser::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    const std::string& title = GetName();
    mFactoryBankList = dynamic_cast<NewSampleBankList*>(GetChild(title + "_FactoryBankList", true));
    if (mFactoryBankList == nullptr)
        throw CException("SampleBrowser : couldn't find sample factory bank list component.", kNewSource, __LINE__);
    mUserBankList = dynamic_cast<NewSampleBankList*>(GetChild(title + "_UserBankList", true));
    if (mUserBankList == nullptr)
        throw CException("SampleBrowser : couldn't find sample user bank list component.", kNewSource, __LINE__);
    mSampleList = dynamic_cast<NewSampleList*>(GetChild(title + "_SampleList", true));
    if (mSampleList == nullptr)
        throw CException("SampleBrowser : couldn't find sample list component.", kNewSource, __LINE__);
    SmartComponent* close = GetChild(title + "_Close", true);
    if (close == nullptr)
        throw CException("SampleBrowser : couldn't find close button.", kNewSource, __LINE__);
    SmartComponent* importFolder = GetChild(title + "_ImportFolder", true);
    if (importFolder == nullptr)
        throw CException("SampleBrowser : couldn't find import folder button.", kNewSource, __LINE__);
    SmartComponent* importSample = GetChild(title + "_ImportSample", true);
    if (importSample == nullptr)
        throw CException("SampleBrowser : couldn't find import sample button.", kNewSource, __LINE__);
    // Both lists get their owner and bank settings here, before the first Refresh fills one of
    // them.
    for (NewSampleBankList* list : {mFactoryBankList, mUserBankList})
    {
        list->SetOwner(this);
        list->SetDefaultUserBank(mDefaultUserBank);
        list->SetBankSubfolder(mBankSubfolder);
        list->SetFactory(list == mFactoryBankList);
    }
    mSampleList->SetOwner(this);
    mSampleList->SetDefaultRowText(mDefaultSample);
    ListenToButtons(close, importFolder, importSample);
    mCurrentBankList = mFactoryBankList;
}

void NewSampleBrowser::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    if (const int id = GetCurrentPathParamId(); id != -1)
        UpdateViewFromModel(id);
    FindMessagePopup();
}

// Brings the lists in line with the shown bank, then sets the sample selection. The bank list is
// handled first because its selected row decides mShownIsFactory, which the sample folder below
// depends on. With markCue the cued sample is marked instead of the loaded one. An empty shown
// bank stands for the default bank.
void NewSampleBrowser::Refresh(bool reloadBanks, bool reloadSamples, bool updateSamples, bool markCue)
{
    const std::string bank = mShownBank.empty() ? mDefaultBank : mShownBank;
    if (mCurrentBankList != nullptr)
    {
        mCurrentBankList->SetFolder(mSampleRoot, reloadBanks, true, false);
        mCurrentBankList->SelectByName(bank, false);
        const int64_t selected = mCurrentBankList->GetIndex(true);
        if (selected >= 0 && static_cast<std::size_t>(selected) < mCurrentBankList->GetRows().size())
        {
            const NewSampleBrowserItem* row = mCurrentBankList->GetRows()[static_cast<std::size_t>(selected)];
            // The default user bank counts as a user bank even if its row is flagged as factory.
            mShownIsFactory = row->IsFactory() && row->GetName() != mDefaultUserBank;
        }
    }
    if (mSampleList == nullptr)
        return;
    if (updateSamples)
    {
        // In explorer mode the bank is itself a folder path; otherwise the folder is put together
        // from sample root, shown root and bank name.
        if (mExplorerMode)
            mSampleList->SetFolder(bank, reloadSamples, false, false);
        else
        {
            const bool withDefault =
                mShownIsFactory && bank == mDefaultBank && !mDefaultSample.empty();
            mSampleList->SetFolder(files::JoinPath({mSampleRoot, mShownRoot, bank}), reloadSamples,
                                   mShownIsFactory, withDefault);
        }
    }
    // True when the loaded sample lives in the bank on display. Explorer banks are full paths, so
    // comparing the bank is enough there. Elsewhere two roots may hold banks of the same name, so
    // the root has to agree as well. If it is false, a normal refresh clears the selection while a
    // cue refresh leaves it as it is.
    const bool here = (mExplorerMode || mLoadedRoot == mShownRoot) && mLoadedBank == bank;
    if (markCue)
    {
        if (here)
            mSampleList->SelectByName(mCueSample, true);
    }
    else if (here)
        mSampleList->SelectByName(mLoadedSample, false);
    else
        mSampleList->ClearSelection();
}

void NewSampleBrowser::UpdateViewFromModel(int paramId)
{
    // A selector change carries no path of its own, so it is turned into an update for the path
    // parameter of the slot now current. Paths of other slots are ignored further down.
    if (paramId != -1 && paramId == mRoles.currentSample)
    {
        if (const int id = GetCurrentPathParamId(); id != -1)
            UpdateViewFromModel(id);
        return;
    }
    const bool current = paramId == GetCurrentPathParamId() && paramId != -1;
    const bool cue = paramId == mRoles.cue && paramId != -1;
    if (!current && !cue)
        return;
    const std::string path = ParamText(paramId);
    if (!path.empty())
    {
        // Compares the leading part of the path, as long as the root's text, with the root on
        // disk, so another spelling of the same length can still match. If the file system reports
        // an error, the path counts as outside the root.
        const std::size_t l = mSampleRoot.size();
        std::error_code ec;
        const bool underRoot = fs::equivalent(files::PathFromUtf8(path.substr(0, std::min(l, path.size()))),
                                              files::PathFromUtf8(mSampleRoot), ec) &&
                               !ec;
        (current ? mLoadedSample : mCueSample) = files::ForwardSlashes(path);
        fs::path folder = files::PathFromUtf8(files::ForwardSlashes(path)).parent_path();
        if (mExplorerMode)
        {
            // A sample may lie below the linked folder, so the climb goes up by the recorded
            // depth: with depth 2, /m/a/b/Kick.wav gives the bank /m.
            for (uint64_t i = 0; i < mLoadedFolderDepth; ++i)
                folder = folder.parent_path();
            mLoadedBank = files::GenericPath(files::Utf8FromPath(folder));
        }
        else
            mLoadedBank = files::Utf8FromPath(folder.filename());
        const fs::path above = folder.parent_path();
        // With a bank subfolder, that folder sits between root and bank. For
        // /s/Root/Sub/Kits/Kick.wav the bank is Kits, above is /s/Root/Sub, and the root becomes
        // "Root" plus the suffix. Without one, /s/Root/Kits/Kick.wav gives Root directly.
        if (!mBankSubfolder.empty())
            mLoadedRoot = mExplorerMode ? files::GenericPath(files::Utf8FromPath(above))
                                        : files::Utf8FromPath(above.parent_path().filename()) + SubfolderSuffix();
        else if (!mExplorerMode)
            mLoadedRoot = files::Utf8FromPath(above.filename());
        // A file under the sample root but in neither known root has no bank that could be shown,
        // so the default factory bank takes its place. Files outside the sample root keep the
        // names derived above.
        if (underRoot && mLoadedRoot != FactoryRoot() && mLoadedRoot != UserRoot())
        {
            mLoadedRoot = FactoryRoot();
            mLoadedBank = mDefaultBank;
        }
    }
    else
    {
        // An empty parameter stands for the default sample, the counterpart of what LoadSample
        // writes.
        if (!mDefaultSample.empty())
        {
            mLoadedRoot = FactoryRoot();
            mLoadedBank = mDefaultBank;
        }
        if (current)
            mLoadedSample = mDefaultSample;
    }
    // A cue changes the marked row only; the signals for file name and path belong to the loaded
    // sample.
    if (cue)
    {
        Refresh(false, false, false, true);
        return;
    }
    Refresh(false, false, false, false);
    mFileNameChanged(mLoadedSample.empty() ? "Empty" : files::Stem(mLoadedSample));
    if (!mLoadedSample.empty())
        mSamplePathChanged(mLoadedSample);
}

void NewSampleBrowser::LoadSample(const std::string& path, bool isDefault, uint64_t depth)
{
    // Stored before the write, so that a view update caused by it already climbs the right number
    // of folders.
    mLoadedFolderDepth = depth;
    const int id = GetCurrentPathParamId();
    if (id == -1)
        return;
    // The default sample is written as empty text, while its real path goes along as the last
    // argument.
    WritePath(id, isDefault ? std::string() : path, path);
}

void NewSampleBrowser::CueSample(const std::string& path, uint64_t depth)
{
    // Without a cue parameter the write would land on the first parameter.
    if (mRoles.cue == -1)
    {
        KLOG("sample", kLogWarning, "[SampleBrowser] ", GetName(), ": no cue parameter, the cued sample is not kept");
        return;
    }
    mLoadedFolderDepth = depth;
    if (WritePath(mRoles.cue, path, path) && !hasKeyboardFocus(true) && isShowing())
        grabKeyboardFocus();
}

void NewSampleBrowser::OnSampleDoubleClicked(const std::string&)
{
    Hide();
    mSampleDoubleClicked();
}

// Changes the shown state and tells the listeners, but does not refresh the lists itself. mBusy is
// set during the signal because a listener may answer by calling ShowBankList, which would
// otherwise replace the bank just chosen with the one still selected in the list.
void NewSampleBrowser::ShowBank(bool factory, const std::string& bank)
{
    mShownRoot = factory ? FactoryRoot() : UserRoot();
    mCurrentBankList = mExplorerMode ? mUserBankList : mFactoryBankList;
    mShownBank = bank;
    mBusy = true;
    mSwitchedToFactoryBankList(factory ? 1 : 0);
    mBusy = false;
}

void NewSampleBrowser::ShowBankList(bool factory)
{
    if (mBusy)
        return;
    const std::string category = factory ? FactoryRoot() : UserRoot();
    NewSampleBankList* list = mExplorerMode ? mUserBankList : mFactoryBankList;
    std::string bank = mCurrentBankList != nullptr ? mCurrentBankList->GetSelectedName() : std::string();
    if (bank.empty())
        bank = factory ? mDefaultBank : mDefaultUserBank;
    // Nothing would change, so the full reload of both lists is spared.
    if (category == mShownRoot && list == mCurrentBankList && bank == mShownBank)
        return;
    mShownRoot = category;
    mCurrentBankList = list;
    mShownBank = bank;
    Refresh(true, true, true, false);
}

void NewSampleBrowser::SetExplorerMode(bool on)
{
    mExplorerMode = on;
    if (mSampleList != nullptr)
        mSampleList->SetExplorerMode(on);
}

void NewSampleBrowser::OnBankChosen(const std::string& bank, bool isFactory)
{
    mShownBank = bank;
    mShownRoot = isFactory ? FactoryRoot() : UserRoot();
    Refresh(false, false, true, false);
}

void NewSampleBrowser::FocusBankList()
{
    if (mCurrentBankList != nullptr)
        mCurrentBankList->TakeFocus();
}

void NewSampleBrowser::FocusSampleList()
{
    if (mSampleList == nullptr)
        return;
    const int64_t index = std::max<int64_t>(0, mSampleList->GetIndex(true));
    mSampleList->ActivateAt(index, true);
}

void NewSampleBrowser::DeleteSample(const std::string& path)
{
    // The user samples, the explorer's folder and, with the sound-design
    // rights, the factory samples may be deleted; never through a link.
    const std::string user = files::JoinPath({mSampleRoot, UserRoot()});
    const std::string factory = files::JoinPath({mSampleRoot, FactoryRoot()});
    std::string allowed;
    if (files::IsInsideWithoutLinks(path, user))
        allowed = user;
    else if (SoundDesignRights() && files::IsInsideWithoutLinks(path, factory))
        allowed = factory;
    else if (mExplorerMode && mSampleList != nullptr && files::IsInsideWithoutLinks(path, mSampleList->GetFolder()))
        allowed = mSampleList->GetFolder();
    // When no allowed folder matched or the deletion failed, neither the message nor the signal
    // goes out, so listeners hear of real removals only.
    if (path.empty() || allowed.empty() || !files::DeleteInside(path, allowed))
        return;
    postMessage(new NewSampleBrowserMessage(kSampleDeleted));
    mRemovedSample(path);
}

void NewSampleBrowser::DeleteBank(const std::string& name)
{
    if (mExplorerMode)
    {
        RemoveExplorerFolder(name);
        // Clearing the shown bank makes the following Refresh fall back to the default bank.
        if (mShownBank.find(name) != std::string::npos)
            mShownBank.clear();
        Refresh(true, true, true, false);
        if (name == mLoadedBank || (mCurrentBankList != nullptr && mCurrentBankList->GetRows().empty()))
            mLoadedBank.clear();
        return;
    }
    // The name is joined into a path below, so it must be a plain name before anything is deleted.
    if (!files::IsPlainName(name))
        return;
    const std::string user = files::JoinPath({mSampleRoot, UserRoot()});
    const std::string folder = files::JoinPath({user, name});
    if (!files::DeleteInside(folder, user))
        return;
    // The shown and loaded state leave the deleted bank before the message is posted, so the later
    // refresh does not look for it. The posted message is handled after the current call has
    // returned.
    if (name == mShownBank)
        ShowBank(true, mDefaultBank);
    if (name == mLoadedBank)
    {
        mLoadedRoot = FactoryRoot();
        mLoadedBank = mDefaultBank;
        mLoadedSample.clear();
    }
    postMessage(new NewSampleBrowserMessage(kBankDeleted));
    // Named as a folder, with its closing separator.
    mRemovedFolder(folder + static_cast<char>(fs::path::preferred_separator));
}

void NewSampleBrowser::handleMessage(const juce::Message& message)
{
    const auto* m = dynamic_cast<const NewSampleBrowserMessage*>(&message);
    if (m == nullptr)
        return;
    // A deleted bank re-reads the bank list, a deleted sample the sample list; other kinds do
    // nothing.
    if (m->mKind == kBankDeleted)
        Refresh(true, false, true, false);
    else if (m->mKind == kSampleDeleted)
        Refresh(false, true, true, false);
}

void NewSampleBrowser::Show()
{
    // Opening always returns to the bank of the loaded sample, whatever was browsed before. The
    // component is made visible before it asks for focus, since JUCE gives focus only to a
    // component that is showing.
    mShownRoot = mLoadedRoot;
    mShownBank = mLoadedBank;
    Refresh(true, true, true, false);
    FocusBankList();
    setVisible(true);
    setWantsKeyboardFocus(true);
    if (!hasKeyboardFocus(true) && isShowing())
        grabKeyboardFocus();
}

bool NewSampleBrowser::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::escapeKey)
        Hide();
    // In explorer mode the sample list decides about every key; the bank stepping below is for the
    // normal mode.
    if (mExplorerMode)
        return mSampleList != nullptr && mSampleList->keyPressed(key);
    if (code == juce::KeyPress::returnKey)
    {
        if (mSampleList != nullptr && mCurrentBankList != nullptr)
            mSampleList->ActivateAt(std::max<int64_t>(0, mSampleList->GetIndex(false)), true);
        return true;
    }
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey || code == juce::KeyPress::downKey)
    {
        MoveSelection(code == juce::KeyPress::upKey ? -1 : (code == juce::KeyPress::downKey ? 1 : 0), false, false);
        return true;
    }
    return false;
}

void NewSampleBrowser::AddExplorerFolder(const std::string& path)
{
    files::LinkedFolders(mSampleRoot).Add(path);
}

void NewSampleBrowser::RemoveExplorerFolder(const std::string& path)
{
    // A removal that could not be written leaves the folder linked: nothing
    // to tell then.
    if (files::LinkedFolders(mSampleRoot).Remove(path) == files::LinkedFolders::Outcome::kWritten)
        mRemovedFolder(path);
}

void NewSampleBrowser::ImportFolder(const std::string& path, bool refresh)
{
    if (mExplorerMode)
    {
        if (mSampleList == nullptr)
            return;
        // The sample list is filled directly here, which is why the Refresh below leaves
        // updateSamples off.
        mSampleList->SetFolder(path, refresh, false, false);
        AddExplorerFolder(path);
        mShownBank = path;
        Refresh(true, true, false, false);
        return;
    }
    ImportFolderAsUserBank(path, refresh);
}

void NewSampleBrowser::ImportSample(const std::string& path, bool refresh, bool load)
{
    // Without the sound-design rights nothing is imported into the factory root, so the default
    // user bank is shown first. The same happens when no root is shown yet.
    if ((mShownRoot == FactoryRoot() && !SoundDesignRights()) || mShownRoot.empty())
        ShowBank(false, mDefaultUserBank);
    ImportIntoShownBank(path, refresh, load);
}

std::vector<std::string> NewSampleBrowser::AcceptedExtensions() const
{
    return mSampleList != nullptr ? mSampleList->GetExtensions() : std::vector<std::string>{".wav"};
}

void NewSampleBrowser::LoadFromBank(const std::string& bank, const std::string& sample)
{
    // The bank is looked up under the factory root, and depth 0 means the file lies directly in
    // it.
    OnBankChosen(bank, true);
    LoadSample(sample, sample == mDefaultSample, 0);
}

void NewSampleBrowser::ClearSelectionSlot()
{
    // Only the view forgets the sample; the path parameter is not written.
    mLoadedSample.clear();
    Refresh(true, true, true, false);
}

// Steps through the samples and carries on into the neighbouring bank at either end. In a bank of
// 5 samples, index 4 with delta 1 gives 5, which is not below 5, so the next bank is activated and
// its first sample taken. Going back from index 0 gives -1 and ends on the last sample of the bank
// before.
void NewSampleBrowser::MoveSelection(int delta, bool load, bool useSelected)
{
    if (mSampleList == nullptr || mCurrentBankList == nullptr)
        return;
    int64_t d = mSampleList->GetIndex(load);
    // No row is selected, for instance because another bank is on display, so the view returns to
    // the loaded bank and the index is read again.
    if (d == -1)
    {
        mShownRoot = mLoadedRoot;
        mShownBank = mLoadedBank;
        Refresh(true, true, true, false);
        d = mSampleList->GetIndex(load);
    }
    // Read anew on each call, because activating a bank can change the rows of the sample list.
    const auto samples = [this] { return static_cast<int64_t>(mSampleList->GetRows().size()); };
    const auto banks = static_cast<int64_t>(mCurrentBankList->GetRows().size());
    if (d + delta < 0)
    {
        if (mCurrentBankList->GetIndex(true) != 0)
            mCurrentBankList->ActivateAt(mCurrentBankList->PreviousIndex(), load);
        else
            mCurrentBankList->SelectWrapped(banks, load, false);
        // Skips banks without samples. The count of tries ends the loop when every bank is empty.
        for (int64_t tries = 0; samples() == 0 && tries <= banks; ++tries)
        {
            const int64_t previous = mCurrentBankList->PreviousIndex();
            if (previous < 0)
                break;
            mCurrentBankList->ActivateAt(previous, load);
        }
        if (samples() > 0)
            mSampleList->ActivateAt(samples() - 1, load);
        return;
    }
    if (d + delta >= samples())
    {
        mCurrentBankList->ActivateAt(mCurrentBankList->NextIndex(true), load);
        for (int64_t tries = 0; samples() == 0 && tries <= banks; ++tries)
            mCurrentBankList->ActivateAt(mCurrentBankList->NextIndex(true), load);
        if (samples() > 0)
            mSampleList->ActivateAt(0, load);
        return;
    }
    mSampleList->SelectWrapped(delta, load, useSelected);
}

bool NewSampleBrowser::RegisterSignalImpl(const std::string& name)
{
    if (name == "SamplePathChanged")
        RegisterSignal(name, &mSamplePathChanged);
    else if (name == "SampleDoubleClicked")
        RegisterSignal(name, &mSampleDoubleClicked);
    else
        return SampleBrowserBase::RegisterSignalImpl(name);
    return true;
}

bool NewSampleBrowser::RegisterSlotImpl(const std::string& name)
{
    if (name == "LoadPrevious")
        RegisterSlot<void()>(name, [this] { MoveSelection(-1, true, true); });
    else if (name == "LoadNext")
        RegisterSlot<void()>(name, [this] { MoveSelection(+1, true, true); });
    else if (name == "ViewFactoryBankList")
        RegisterSlot<void(int)>(name, [this](int value) {
            // The mode has to be set first, since ShowBankList picks its list by it. A value of 0
            // turns explorer mode on and shows the user list; 1 turns it off and shows the factory
            // root.
            SetExplorerMode(value == 0);
            ShowBankList(value > 0);
        });
    else if (name == "CloseBrowser")
        RegisterSlot<void()>(name, [this] { Hide(); });
    else if (name == "ClearSelection")
        RegisterSlot<void()>(name, [this] { ClearSelectionSlot(); });
    else
        return SampleBrowserBase::RegisterSlotImpl(name);
    return true;
}

}  // namespace Korvane::JuceKorvaneLib
