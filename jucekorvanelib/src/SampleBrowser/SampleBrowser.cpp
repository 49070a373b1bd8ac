#include "jucekorvanelib/SampleBrowser/SampleBrowser.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Midi/ISamplesManager.h"
#include "jucekorvanelib/SampleBrowser/SampleBankFiles.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"

namespace Korvane::JuceKorvaneLib {

namespace fs = std::filesystem;
namespace files = SampleBankFiles;
using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;

namespace {

// A path in a log line: between double quotes, "&" before a quote or "&".
std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
    {
        if (c == '"' || c == '&')
            out.push_back('&');
        out.push_back(c);
    }
    return out + "\"";
}

std::string RequiredText(const char* name, const XmlNode* node, SShared& shared, const std::string& context)
{
    const XmlNode* style = shared.GetStyle(node);
    const XmlAttribute* a = FindAttribute(name, node, style);
    if (a == nullptr)
        ThrowRequiredNotDefined(name, context);
    return shared.ResolveText(std::string(a->value(), a->value_size()), shared.mStringConstants);
}

}  // namespace

SampleBrowser* SampleBrowser::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared, "param");
    Settings settings;
    settings.defaultBank = RequiredText("default-bank", node, shared, title);
    settings.defaultSample = RequiredText("default-sample", node, shared, title);
    settings.defaultUserBank = RequiredText("default-user-bank", node, shared, title);
    const XmlNode* style = shared.GetStyle(node);
    if (const XmlAttribute* a = FindAttribute("bank-subfolder", node, style))
        settings.bankSubfolder = shared.ResolveText(std::string(a->value(), a->value_size()), shared.mStringConstants);
    settings.additionalParams = GetLiteralBoolAttribute("additional-parameters", node, style, false);
    if (shared.mSamplesManager != nullptr)
        settings.sampleRoot = shared.mSamplesManager->GetSampleRootFolder();
    const std::vector<int32_t> list = params.List();
    auto browser = std::make_unique<SampleBrowser>(title, shared.mControllerGenerator,
                                                   std::vector<int>(list.begin(), list.end()), std::move(settings));
    browser->mShared = &shared;
    return browser.release();
}

SampleBrowser::SampleBrowser(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                             const std::vector<int>& parameterIds, Settings settings)
    : SmartComponent(name), IViewControlled(generator, parameterIds, this), mSettings(std::move(settings))
{
    const int n = static_cast<int>(parameterIds.size());
    mSingleSlot = n == 1 || (mSettings.additionalParams && n == 2);
    mNbSlots = mSingleSlot ? 1 : (mSettings.additionalParams ? n / 2 : n - 1);
    if (!mSingleSlot && GetParamNbValues(GetParamIdFromIdx(0)) != mNbSlots)
        throw CException("SampleBrowser : Invalid correspondance between current slot discrete values and nb of samples.",
                         kSource, 63);
    for (int slot = 0; slot < mNbSlots; ++slot)
        if (!IsParamData(GetPathParamId(slot)))
            throw CException("SampleBrowser : Sample path param must be a data.", kSource, 68);
    if (mSettings.sampleRoot.empty())
        throw CException("SampleBrowser : sample root folder not defined.", kSource, 73);
    setWantsKeyboardFocus(true);
}

SampleBrowser::~SampleBrowser()
{
    for (SmartComponent* button : {mCloseButton, mImportFolderButton, mImportSampleButton})
        if (button != nullptr)
            button->RemoveListener(this);
}

std::string SampleBrowser::SubfolderSuffix() const
{
    if (mSettings.bankSubfolder.empty())
        return {};
    return std::string(1, static_cast<char>(fs::path::preferred_separator)) + mSettings.bankSubfolder;
}

std::string SampleBrowser::CategoryFolder(const std::string& root) const
{
    return files::JoinPath({mSettings.sampleRoot, root});
}

int SampleBrowser::GetCurrentSlot()
{
    if (mSingleSlot)
        return 0;
    DeclarativeUI::IParameterController* selector = GetParameterController(GetParamIdFromIdx(0));
    const int count = std::max(1, selector->GetNbValues());
    return std::clamp(static_cast<int>(static_cast<float>(count) * selector->GetValue()), 0, count - 1);
}

int SampleBrowser::GetPathParamId(int slot) const { return GetParamIdFromIdx(mSingleSlot ? 0 : slot + 1); }

std::string SampleBrowser::ParamText(int paramId)
{
    const DeclarativeUI::DataView data = GetParameterController(paramId)->GetData();
    if (data.data == nullptr || data.size <= 0)
        return {};
    std::string text(reinterpret_cast<const char*>(data.data), static_cast<std::size_t>(data.size));
    text.resize(std::strlen(text.c_str()));
    return text;
}

void SampleBrowser::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    const std::string& title = GetName();
    mFactoryBankList = dynamic_cast<SampleBankList*>(GetChild(title + "_FactoryBankList", true));
    if (mFactoryBankList == nullptr)
        throw CException("SampleBrowser : couldn't find sample factory bank list component.", kSource, 170);
    mUserBankList = dynamic_cast<SampleBankList*>(GetChild(title + "_UserBankList", true));
    mSampleList = dynamic_cast<SampleList*>(GetChild(title + "_SampleList", true));
    if (mSampleList == nullptr)
        throw CException("SampleBrowser : couldn't find sample list component.", kSource, 193);
    mCloseButton = GetChild(title + "_Close", true);
    if (mCloseButton == nullptr)
        throw CException("SampleBrowser : couldn't find close button.", kSource, 203);
    mImportFolderButton = GetChild(title + "_ImportFolder", true);
    mImportSampleButton = GetChild(title + "_ImportSample", true);
    for (SampleBankList* list : {mFactoryBankList, mUserBankList})
    {
        if (list == nullptr)
            continue;
        list->SetOwner(this);
        list->SetDefaultUserBank(mSettings.defaultUserBank);
        list->SetBankSubfolder(mSettings.bankSubfolder);
        list->SetRoles(list == mFactoryBankList, list == mUserBankList);
    }
    mSampleList->SetOwner(this);
    mSampleList->SetDefaultItemName(mSettings.defaultSample);
    for (SmartComponent* button : {mCloseButton, mImportFolderButton, mImportSampleButton})
        if (button != nullptr)
            button->AddListener(this);
    const int present = (mUserBankList != nullptr) + (mImportFolderButton != nullptr) + (mImportSampleButton != nullptr);
    if (present != 0 && present != 3)
        throw CException("SampleBrowser : To support user sample, define all children " + title + "_UserBankList, " +
                             title + "_ImportFolder, " + title +
                             "_ImportSample. Define none of them to support only Factory samples",
                         kSource, 226);
    mActiveBankList = mFactoryBankList;
}

void SampleBrowser::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    UpdateViewFromModel(GetPathParamId(GetCurrentSlot()));
    if (mShared != nullptr)
    {
        const auto found = mShared->mComponents.find("MessagePopup");
        auto* popup = found == mShared->mComponents.end() ? nullptr : dynamic_cast<MessagePopup*>(found->second);
        if (popup == nullptr)
            throw std::runtime_error("Mandatory component MessagePopup not found");
        mMessagePopup = popup;
    }
}

void SampleBrowser::ShowBank(bool factory, const std::string& bank)
{
    const bool useFactory = factory || mUserBankList == nullptr;
    mShownRoot = useFactory ? FactoryRoot() : UserRoot();
    mActiveBankList = useFactory ? mFactoryBankList : mUserBankList;
    mShownBank = bank;
    mSwitchingList = true;
    mSwitchedToFactoryBankList(factory ? 1 : 0);
    mSwitchingList = false;
}

void SampleBrowser::ShowLoadedLocation(const std::string& root, const std::string& bank)
{
    if (!mSettings.additionalParams || !root.empty() || !bank.empty())
        ShowBank(root == FactoryRoot(), bank);
    else
        ShowBank(true, mSettings.defaultBank);
}

void SampleBrowser::ShowBankList(bool factory)
{
    if (mSwitchingList)
        return;
    const bool useFactory = factory || mUserBankList == nullptr;
    mShownRoot = useFactory ? FactoryRoot() : UserRoot();
    mActiveBankList = useFactory ? mFactoryBankList : mUserBankList;
    const std::string& selected = mActiveBankList->GetSelectedName();
    mShownBank = !selected.empty() ? selected : (useFactory ? mSettings.defaultBank : mSettings.defaultUserBank);
    Refresh(true, true);
}

void SampleBrowser::Refresh(bool forceBanks, bool forceSamples)
{
    const int slot = GetCurrentSlot();
    if (mSettings.additionalParams)
        mAdditionalDisplaySelected(GetParameterController(GetParamIdFromIdx(mSingleSlot ? 1 : slot + mNbSlots + 1))
                                           ->GetValue() != 0.0f
                                       ? 1
                                       : 0);
    if (mActiveBankList != nullptr)
    {
        mActiveBankList->SetFolder(mSettings.sampleRoot, forceBanks, true, false);
        mActiveBankList->SelectByName(mShownBank);
    }
    mShownIsFactory = mActiveBankList == mFactoryBankList;
    if (mSampleList != nullptr)
    {
        const bool withDefault =
            mShownIsFactory && mShownBank == mSettings.defaultBank && !mSettings.defaultSample.empty();
        mSampleList->SetFolder(files::JoinPath({mSettings.sampleRoot, mShownRoot, mShownBank}), forceSamples,
                               mShownIsFactory, withDefault);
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

void SampleBrowser::UpdateViewFromModel(int paramId)
{
    if (!mSingleSlot && paramId == GetParamIdFromIdx(0))
    {
        mSlotChanging = true;
        const int slot = GetCurrentSlot();
        if (mSettings.additionalParams)
        {
            const float additional = GetParameterController(GetParamIdFromIdx(slot + mNbSlots + 1))->GetValue();
            if (additional < 0.5f)
            {
                mLoadedRoot = FactoryRoot();
                mLoadedBank = mSettings.defaultBank;
                ShowBank(true, mSettings.defaultBank);
                Refresh(true, true);
                mSlotChanging = false;
                return;
            }
            if (mLoadedBank == mSettings.defaultBank && mLoadedRoot == FactoryRoot())
            {
                mLoadedBank = "Factory";
                ShowBank(true, "Factory");
            }
        }
        UpdateViewFromModel(GetPathParamId(slot));
        mSlotChanging = false;
        return;
    }
    const int slot = GetCurrentSlot();
    if (paramId == GetPathParamId(slot))
    {
        const std::string d = ParamText(paramId);
        if (!d.empty())
        {
            const std::size_t l = mSettings.sampleRoot.size();
            const std::string prefix = d.substr(0, std::min(l, d.size()));
            std::error_code ec;
            bool valid = false;
            if (!prefix.empty() && fs::equivalent(SampleBankFiles::PathFromUtf8(prefix), SampleBankFiles::PathFromUtf8(mSettings.sampleRoot), ec) && !ec)
            {
                const fs::path rest = SampleBankFiles::PathFromUtf8(files::GenericPath(d.substr(std::min(l, d.size()))));
                mLoadedSample = SampleBankFiles::Utf8FromPath(rest.stem());
                const fs::path bankFolder = rest.parent_path();
                mLoadedBank = SampleBankFiles::Utf8FromPath(bankFolder.filename());
                fs::path category = bankFolder.parent_path();
                if (!SubfolderSuffix().empty())
                    category = category.parent_path();
                mLoadedRoot = SampleBankFiles::Utf8FromPath(category.filename()) + SubfolderSuffix();
                valid = mLoadedRoot == FactoryRoot() || mLoadedRoot == UserRoot();
            }
            else
                mLoadedSample = SampleBankFiles::Utf8FromPath(SampleBankFiles::PathFromUtf8(files::GenericPath(d)).stem());
            if (!valid)
            {
                mLoadedBank = mSettings.defaultBank;
                mLoadedRoot = FactoryRoot();
            }
        }
        else
        {
            if (!mSettings.defaultSample.empty())
            {
                mLoadedRoot = FactoryRoot();
                mLoadedBank = mSettings.defaultBank;
            }
            mLoadedSample = mSettings.defaultSample;
        }
        if (!mSlotChanging || mSingleSlot)
            ShowLoadedLocation(mLoadedRoot, mLoadedBank);
        Refresh(false, false);
        EmitFileName();
        return;
    }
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
    const std::string text = isDefault ? std::string() : path;
    if (!files::FitsSampleParameter(text))
    {
        KLOG("sample", kLogError, "The selected sample path is too long to be loaded. (", text, ").");
        ShowLoadingFailed("Sample path is too long.");
        return;
    }
    DeclarativeUI::IParameterController* controller = GetParameterController(GetPathParamId(GetCurrentSlot()));
    std::string bytes = text;
    if (const int32_t size = controller->GetDataSize(); size > 0)
        bytes.resize(std::max(bytes.size() + 1, static_cast<std::size_t>(size)), '\0');
    else
        bytes.push_back('\0');
    controller->SetDataFromGui({reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size())},
                               true);
    if (!hasKeyboardFocus(true) && isShowing())
        grabKeyboardFocus();
}

void SampleBrowser::ShowLoadingFailed(const std::string& reason)
{
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->Reset(IMessagePopup::Error);
    mMessagePopup->SetPopupTitle("Loading failed");
    const std::string message = std::string("Failed to load sample") + (reason.empty() ? "." : ": " + reason);
    mMessagePopup->SetPopupMessage(message);
    mMessagePopup->ResizeToFitMessage(message);
    mMessagePopup->SetPopupButton(1, "Ok", [] { return true; });
    mMessagePopup->Show();
}

void SampleBrowser::DeleteSample(const std::string& path)
{
    // Only samples of the user banks, never through a link.
    if (path.empty() || !files::DeleteInside(path, CategoryFolder(UserRoot())))
        return;
    postMessage(new SampleBrowserMessage(SampleBrowserMessage::kSampleDeleted));
    mRemovedSample(path);
}

void SampleBrowser::DeleteBank(const std::string& name)
{
    if (mActiveBankList == nullptr || mActiveBankList != mUserBankList || !files::IsPlainName(name))
        return;
    const std::string folder = files::JoinPath({mSettings.sampleRoot, UserRoot(), name});
    if (!files::DeleteInside(folder, CategoryFolder(UserRoot())))
        return;
    if (name == mShownBank)
    {
        ShowBank(false, mSettings.defaultUserBank);
        mActiveBankList->SelectByName(mSettings.defaultUserBank);
    }
    if (name == mLoadedBank)
    {
        mLoadedRoot = FactoryRoot();
        mLoadedBank = mSettings.defaultBank;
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

void SampleBrowser::OnBankChosen(const std::string& bank)
{
    mShownBank = bank;
    Refresh(false, false);
}

void SampleBrowser::FocusBankList()
{
    if (mActiveBankList != nullptr && !mActiveBankList->hasKeyboardFocus(false) && mActiveBankList->isShowing())
        mActiveBankList->grabKeyboardFocus();
}

void SampleBrowser::FocusSampleList()
{
    if (mSampleList == nullptr)
        return;
    const int64_t index = mSampleList->GetSelectedIndex() < 0 ? 0 : mSampleList->GetSelectedIndex();
    mSampleList->ChooseIndex(static_cast<std::size_t>(index));
}

void SampleBrowser::CloseBrowser(const std::string&) { Hide(); }

void SampleBrowser::Show()
{
    if (mShownRoot.empty() || mShownBank.empty())
        ShowLoadedLocation(mLoadedRoot, mLoadedBank);
    Refresh(true, true);
    setVisible(true);
    FocusBankList();
}

void SampleBrowser::Hide()
{
    setWantsKeyboardFocus(false);
    setVisible(false);
}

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

void SampleBrowser::onSmartComponentClicked(SmartComponent* component)
{
    if (component == nullptr)
        return;
    if (component == mCloseButton)
        Hide();
    else if (component == mImportFolderButton)
        mOpenFolderNavigator();
    else if (component == mImportSampleButton)
        mOpenFileNavigator();
}

void SampleBrowser::ImportSample(const std::string& path, bool refresh, bool load)
{
    if (mShownRoot == FactoryRoot())
        ShowBank(false, mSettings.defaultUserBank);
    const std::string folder = files::JoinPath({mSettings.sampleRoot, mShownRoot, mShownBank});
    // Imports go into the user banks only.
    if (mShownRoot != UserRoot() || !files::IsPlainName(mShownBank))
    {
        ShowLoadingFailed("This bank does not take imported samples.");
        return;
    }
    const files::ImportResult result = files::ImportFile(path, folder);
    if (!result.ok)
    {
        KLOG("sample", kLogError, "Cannot copy file ", Quoted(path), " to ", files::GenericPath(folder), ": ",
             result.reason);
        ShowLoadingFailed(result.reason);
    }
    else if (load)
        LoadSample(result.destination, false);
    if (refresh)
        Refresh(false, true);
}

void SampleBrowser::ImportFolder(const std::string& path, bool refresh)
{
    const files::BankImport result =
        files::ImportFolderAsBank(path, CategoryFolder(UserRoot()), mSampleList->GetExtensions());
    if (!result.ok)
    {
        KLOG("sample", kLogError, result.reason);
        if (result.reason != path + " is not a valid folder path.")
            ShowLoadingFailed(result.reason);
        return;
    }
    for (const std::string& failure : result.failures)
        KLOG("sample", kLogError, "Cannot copy ", failure);
    if (!result.failures.empty())
        ShowLoadingFailed(result.failures.front());
    ShowBank(false, result.bankName);
    if (refresh)
        Refresh(true, true);
}

void SampleBrowser::ImportPaths(const std::string& list)
{
    const std::vector<std::string> pieces = files::SplitOn(list, ';', false);
    for (std::size_t i = 0; i < pieces.size(); ++i)
    {
        const fs::path p = SampleBankFiles::PathFromUtf8(pieces[i]);
        std::error_code ec;
        if (pieces[i].empty())
            continue;
        if (fs::is_directory(p, ec))
            ImportFolder(pieces[i], false);
        else if (fs::is_regular_file(p, ec) && files::IsAccepted(pieces[i], mSampleList->GetExtensions()))
            ImportSample(pieces[i], false, i + 1 == pieces.size());
    }
    Refresh(true, true);
}

void SampleBrowser::LoadInSampleRoot(const std::string& text)
{
    const auto pieces = files::SplitBankAndSample(text);
    if (!pieces)
        return;
    OnBankChosen(pieces->first);
    LoadSample(pieces->second, pieces->second == mSettings.defaultSample);
}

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

void SampleBrowser::MoveSelection(int delta)
{
    if (mShownRoot != mLoadedRoot || mShownBank != mLoadedBank)
    {
        ShowLoadedLocation(mLoadedRoot, mLoadedBank);
        Refresh(false, false);
    }
    if (mSampleList == nullptr || mActiveBankList == nullptr)
        return;
    const int64_t target = delta + mSampleList->GetSelectedIndex();
    const auto samples = [this] { return static_cast<int64_t>(mSampleList->GetItems().size()); };
    const std::size_t banks = mActiveBankList->GetItems().size();
    if (target < 0)
    {
        StepBank(-1);
        for (std::size_t tries = 0; samples() == 0 && tries < banks && mActiveBankList->GetSelectedIndex() > 0;
             ++tries)
            StepBank(-1);
        if (samples() > 0)
            mSampleList->ChooseIndex(static_cast<std::size_t>(samples() - 1));
        return;
    }
    if (target >= samples())
    {
        StepBank(+1);
        for (std::size_t tries = 0; samples() == 0 && tries < banks; ++tries)
            StepBank(+1);
        if (samples() > 0)
            mSampleList->ChooseIndex(0);
        return;
    }
    mSampleList->ChooseIndex(static_cast<std::size_t>(target));
}

bool SampleBrowser::RegisterSignalImpl(const std::string& name)
{
    if (name == "FileNameChanged")
        RegisterSignal(name, &mFileNameChanged);
    else if (name == "FileNameChangedOnIdx")
        RegisterSignal(name, &mFileNameChangedOnIdx);
    else if (name == "OpenFolderNavigator")
        RegisterSignal(name, &mOpenFolderNavigator);
    else if (name == "OpenFileNavigator")
        RegisterSignal(name, &mOpenFileNavigator);
    else if (name == "RemovedSample")
        RegisterSignal(name, &mRemovedSample);
    else if (name == "RemovedFolder")
        RegisterSignal(name, &mRemovedFolder);
    else if (name == "SwitchedToFactoryBankList")
        RegisterSignal(name, &mSwitchedToFactoryBankList);
    else if (name == "AdditionalDisplaySelected")
        RegisterSignal(name, &mAdditionalDisplaySelected);
    else
        return SmartComponent::RegisterSignalImpl(name);
    return true;
}

bool SampleBrowser::RegisterSlotImpl(const std::string& name)
{
    using Text = void(const std::string&);
    if (name == "AddFolder")
        RegisterSlot<Text>(name, [this](const std::string& p) { ImportFolder(p, true); });
    else if (name == "AddSample")
        RegisterSlot<Text>(name, [this](const std::string& p) { ImportSample(p, true, true); });
    else if (name == "AddSamples")
        RegisterSlot<Text>(name, [this](const std::string& text) {
            const std::vector<std::string> pieces = files::SplitOn(text, ';', true);
            const bool one = pieces.size() == 1;
            for (const std::string& piece : pieces)
                ImportSample(piece, one, one);
            Refresh(false, true);
        });
    else if (name == "AddMultipleSamples")
        RegisterSlot<Text>(name, [this](const std::string& text) { ImportPaths(text); });
    else if (name == "LoadPrevious")
        RegisterSlot<void()>(name, [this] { MoveSelection(-1); });
    else if (name == "LoadNext")
        RegisterSlot<void()>(name, [this] { MoveSelection(+1); });
    else if (name == "LoadingFailed")
        RegisterSlot<void()>(name, [this] { ShowLoadingFailed({}); });
    else if (name == "LoadInSampleRoot")
        RegisterSlot<Text>(name, [this](const std::string& text) { LoadInSampleRoot(text); });
    else if (name == "ViewFactoryBankList")
        RegisterSlot<void(int)>(name, [this](int value) { ShowBankList(value > 0); });
    else if (name == "AdditionalParamTrigger")
        RegisterSlot<void(int)>(name, [this](int value) {
            if (!mSettings.additionalParams)
                return;
            const int id = GetParamIdFromIdx(mSingleSlot ? 1 : GetCurrentSlot() + mNbSlots + 1);
            GetParameterController(id)->SetValueFromGui(value != 0 && mShownIsFactory ? 0.0f : 1.0f, false);
        });
    else if (name == "FactoryButtonClicked")
        RegisterSlot<void()>(name, [this] {
            if (!mSettings.additionalParams)
                return;
            const int id = GetParamIdFromIdx(mSingleSlot ? 1 : GetCurrentSlot() + mNbSlots + 1);
            GetParameterController(id)->SetValueFromGui(
                mFactoryBankList->GetSelectedName() == mSettings.defaultBank ? 0.0f : 1.0f, false);
        });
    else
        return SmartComponent::RegisterSlotImpl(name);
    return true;
}

}  // namespace Korvane::JuceKorvaneLib
