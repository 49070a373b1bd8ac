/*
 * Holds what the sample browser panels share: reading settings, exchanging paths with parameters,
 * importing files and folders, reporting failures, and the common signals and slots. It is a
 * template over the panel class it extends, and the steps that depend on the concrete browser,
 * such as ShowBank, RefreshSamples and LoadImported, are left to virtual methods. Imports arrive
 * through the slots, pass through ImportSample or ImportFolder of the derived class, and come back
 * here to do the copying. The shown root and bank, kept by the derived class, decide where a
 * single file goes.
 */
#include "jucekorvanelib/SampleBrowser/SampleBrowserBase.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>

#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Midi/ISamplesManager.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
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
    // For example, a&b"c becomes "a&&b&"c", so a reader of the log can tell a quote inside the
    // path from the closing one.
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
    // The attribute may also come from the node's style. ThrowRequiredNotDefined must not return,
    // since the attribute is dereferenced right after it.
    const XmlAttribute* a = FindAttribute(name, node, shared.GetStyle(node));
    if (a == nullptr)
        ThrowRequiredNotDefined(name, context);
    return shared.ResolveText(std::string(a->value(), a->value_size()), shared.mStringConstants);
}

}  // namespace

template <class Panel>
SampleBrowserSettings SampleBrowserBase<Panel>::ReadSettings(const XmlNode* node, const std::string& title,
                                                             SShared& shared)
{
    SampleBrowserSettings settings;
    settings.defaultBank = RequiredText("default-bank", node, shared, title);
    settings.defaultSample = RequiredText("default-sample", node, shared, title);
    settings.defaultUserBank = RequiredText("default-user-bank", node, shared, title);
    // Optional, unlike the three texts above: without it the subfolder stays empty and
    // SubfolderSuffix adds nothing.
    if (const XmlAttribute* a = FindAttribute("bank-subfolder", node, shared.GetStyle(node)))
        settings.bankSubfolder = shared.ResolveText(std::string(a->value(), a->value_size()), shared.mStringConstants);
    // Without a samples manager the root stays empty, which the SampleBrowser constructor rejects
    // with an exception.
    if (shared.mSamplesManager != nullptr)
        settings.sampleRoot = shared.mSamplesManager->GetSampleRootFolder();
    return settings;
}

template <class Panel>
SampleBrowserBase<Panel>::SampleBrowserBase(const std::string& name,
                                            DeclarativeUI::IParameterControllerGenerator* generator,
                                            const std::vector<int>& parameterIds, const Settings& settings)
    : Panel(name), IViewControlled(generator, parameterIds, this), mSampleRoot(settings.sampleRoot),
      mDefaultBank(settings.defaultBank), mDefaultSample(settings.defaultSample),
      mDefaultUserBank(settings.defaultUserBank), mBankSubfolder(settings.bankSubfolder)
{
}

// Stops listening to the buttons that still exist. Those destroyed earlier were set to null by
// onSmartComponentDeleted, so no dead button is touched.
template <class Panel>
SampleBrowserBase<Panel>::~SampleBrowserBase()
{
    for (SmartComponent* button : {mCloseButton, mImportFolderButton, mImportSampleButton})
        if (button != nullptr)
            button->RemoveListener(this);
}

// Gives the part that follows a category name in a root: with subfolder "X" it is "/X", or "\X" on
// Windows, and without one it is empty.
template <class Panel>
std::string SampleBrowserBase<Panel>::SubfolderSuffix() const
{
    if (mBankSubfolder.empty())
        return {};
    return std::string(1, static_cast<char>(fs::path::preferred_separator)) + mBankSubfolder;
}

template <class Panel>
std::string SampleBrowserBase<Panel>::CategoryFolder(const std::string& root) const
{
    return files::JoinPath({mSampleRoot, root});
}

// Turns the selector's normalised value into a slot index. With 4 values, 0.5 gives 4 * 0.5 = slot
// 2, while 1.0 gives 4 and is clamped to slot 3.
template <class Panel>
int SampleBrowserBase<Panel>::SelectorSlot(int selectorId)
{
    DeclarativeUI::IParameterController* selector = GetParameterController(selectorId);
    // At least 1, because std::clamp needs an upper bound that is not below its lower bound.
    const int count = std::max(1, selector->GetNbValues());
    return std::clamp(static_cast<int>(static_cast<float>(count) * selector->GetValue()), 0, count - 1);
}

template <class Panel>
std::string SampleBrowserBase<Panel>::ParamText(int paramId)
{
    const DeclarativeUI::DataView data = GetParameterController(paramId)->GetData();
    if (data.data == nullptr || data.size <= 0)
        return {};
    std::string text(reinterpret_cast<const char*>(data.data), static_cast<std::size_t>(data.size));
    // The data can be padded with zeros, as WritePath does, so the text ends at the first one.
    // c_str() adds a terminator of its own, which keeps strlen within the string even if the data
    // holds no zero.
    text.resize(std::strlen(text.c_str()));
    return text;
}

// Stores a path in a data parameter as zero-terminated text. A path that does not fit is logged
// and reported, and false tells the caller that the parameter is unchanged. shownPath is used only
// for the log.
template <class Panel>
bool SampleBrowserBase<Panel>::WritePath(int paramId, const std::string& text, const std::string& shownPath)
{
    if (!files::FitsSampleParameter(text))
    {
        KLOG("sample", kLogError, "The selected sample path is too long to be loaded. (", shownPath, ").");
        ShowLoadingFailed("Sample path is too long.");
        return false;
    }
    DeclarativeUI::IParameterController* controller = GetParameterController(paramId);
    std::string bytes = text;
    // Pads to the parameter's size but always leaves room for a final zero: 6 characters with size
    // 8 give 8 bytes, and with size 4 they give 7.
    if (const int32_t size = controller->GetDataSize(); size > 0)
        bytes.resize(std::max(bytes.size() + 1, static_cast<std::size_t>(size)), '\0');
    else
        bytes.push_back('\0');
    // The controller receives a view into the local buffer, so the buffer has to live until the
    // call returns.
    controller->SetDataFromGui({reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size())},
                               true);
    return true;
}

// Without shared state this does nothing and errors stay unannounced on screen. With it, a missing
// or wrongly typed popup is a layout error and throws.
template <class Panel>
void SampleBrowserBase<Panel>::FindMessagePopup()
{
    if (mShared == nullptr)
        return;
    const auto found = mShared->mComponents.find("MessagePopup");
    auto* popup = found == mShared->mComponents.end() ? nullptr : dynamic_cast<MessagePopup*>(found->second);
    if (popup == nullptr)
        throw std::runtime_error("Mandatory component MessagePopup not found");
    mMessagePopup = popup;
}

// Keeps the buttons and registers as their listener. Null is allowed for buttons that the layout
// does not define.
template <class Panel>
void SampleBrowserBase<Panel>::ListenToButtons(SmartComponent* close, SmartComponent* importFolder,
                                        SmartComponent* importSample)
{
    mCloseButton = close;
    mImportFolderButton = importFolder;
    mImportSampleButton = importSample;
    for (SmartComponent* button : {mCloseButton, mImportFolderButton, mImportSampleButton})
        if (button != nullptr)
            button->AddListener(this);
}

template <class Panel>
void SampleBrowserBase<Panel>::ShowLoadingFailed(const std::string& reason)
{
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->Reset(IMessagePopup::Error);
    mMessagePopup->SetPopupTitle("Loading failed");
    // An empty reason gives "Failed to load sample."; otherwise the reason follows a colon.
    const std::string message = std::string("Failed to load sample") + (reason.empty() ? "." : ": " + reason);
    mMessagePopup->SetPopupMessage(message);
    mMessagePopup->ResizeToFitMessage(message);
    mMessagePopup->SetPopupButton(1, "Ok", [] { return true; });
    mMessagePopup->Show();
}

template <class Panel>
void SampleBrowserBase<Panel>::Hide()
{
    // A hidden panel must not attract the keyboard focus. SampleBrowser::LoadSample turns this on
    // again.
    this->setWantsKeyboardFocus(false);
    this->setVisible(false);
}

template <class Panel>
void SampleBrowserBase<Panel>::onSmartComponentClicked(SmartComponent* component)
{
    // Needed because optional buttons may be null: a null component would compare equal to such a
    // missing button and open a navigator.
    if (component == nullptr)
        return;
    if (component == mCloseButton)
        Hide();
    else if (component == mImportFolderButton)
        mOpenFolderNavigator();
    else if (component == mImportSampleButton)
        mOpenFileNavigator();
}

// Forgets a button that is being destroyed, so that neither the click handler nor the destructor
// uses it afterwards.
template <class Panel>
void SampleBrowserBase<Panel>::onSmartComponentDeleted(SmartComponent* component)
{
    for (SmartComponent** button : {&mCloseButton, &mImportFolderButton, &mImportSampleButton})
        if (*button == component)
            *button = nullptr;
}

template <class Panel>
bool SampleBrowserBase<Panel>::SoundDesignRights() const
{
    // Without shared state there are no rights, so the factory banks stay closed to imports and
    // deletions.
    return mShared != nullptr && HasSoundDesignRights(mShared->mPresetManager);
}

// Copies a folder into the user category as a new bank and shows it. Single files that could not
// be copied do not make it fail: the bank is still shown and the result is true. With refresh
// false the caller has to rebuild the lists.
template <class Panel>
bool SampleBrowserBase<Panel>::ImportFolderAsUserBank(const std::string& path, bool refresh)
{
    const files::BankImport result = files::ImportFolderAsBank(path, CategoryFolder(UserRoot()), AcceptedExtensions());
    if (!result.ok)
    {
        KLOG("sample", kLogError, result.reason);
        // A path that is no folder is only logged. The comparison depends on the exact wording
        // that ImportFolderAsBank produces, so both have to change together.
        if (result.reason != path + " is not a valid folder path.")
            ShowLoadingFailed(result.reason);
        return false;
    }
    for (const files::BankImport::Failure& failure : result.failures)
        KLOG("sample", kLogError, "Cannot copy ", Quoted(failure.source), " to ", Quoted(failure.destination), ": ",
             failure.reason);
    // Each failure is in the log, but the popup names only the first, so many bad files do not
    // lead to many popups.
    if (!result.failures.empty())
        ShowLoadingFailed(result.failures.front().reason);
    ShowBank(false, result.bankName);
    if (refresh)
        RefreshAll();
    return true;
}

// Copies one file into the bank now shown and loads it on request. The caller has to set the shown
// bank first, as SampleBrowser::ImportSample does.
template <class Panel>
void SampleBrowserBase<Panel>::ImportIntoShownBank(const std::string& path, bool refresh, bool load)
{
    // Imports go into the user banks only, or with the sound-design rights
    // into the shown factory bank too.
    const bool target = mShownRoot == UserRoot() || (mShownRoot == FactoryRoot() && SoundDesignRights());
    if (!target || !files::IsPlainName(mShownBank))
    {
        ShowLoadingFailed("This bank does not take imported samples.");
        return;
    }
    const std::string folder = files::JoinPath({mSampleRoot, mShownRoot, mShownBank});
    const files::ImportResult result = files::ImportFile(path, folder);
    if (!result.ok && result.folderFailed)
    {
        KLOG("sample", kLogError, "Cannot create directory ", Quoted(folder), ": ", result.reason);
        ShowLoadingFailed(result.reason);
    }
    else if (!result.ok)
    {
        KLOG("sample", kLogError, "Cannot copy file ", Quoted(path), " to ", result.destination, ": ", result.reason);
        ShowLoadingFailed(result.reason);
    }
    else if (load)
        LoadImported(result.destination);
    // Runs after a failed copy as well, so the list matches the folder in either case.
    if (refresh)
        RefreshSamples();
}

// Takes a semicolon-separated mix of folders and files. Entries that are missing on disk or have
// another extension are skipped without a message, and the lists are rebuilt once at the end.
template <class Panel>
void SampleBrowserBase<Panel>::ImportPaths(const std::string& list)
{
    const std::vector<std::string> pieces = files::SplitOn(list, ';', false);
    const std::vector<std::string> extensions = AcceptedExtensions();
    for (std::size_t i = 0; i < pieces.size(); ++i)
    {
        if (pieces[i].empty())
            continue;
        std::error_code ec;
        const fs::path p = files::PathFromUtf8(pieces[i]);
        // The error code overloads give false for a path that cannot be read, so one bad entry
        // does not stop the rest.
        if (fs::is_directory(p, ec))
            ImportFolder(pieces[i], false);
        else if (fs::is_regular_file(p, ec) && files::IsAccepted(pieces[i], extensions))
            ImportSample(pieces[i], false, i + 1 == pieces.size());
    }
    RefreshAll();
}

template <class Panel>
void SampleBrowserBase<Panel>::LoadInSampleRoot(const std::string& text)
{
    // Text that cannot be split into a bank and a sample is ignored, and the current sample stays.
    const auto pieces = files::SplitBankAndSample(text);
    if (!pieces)
        return;
    LoadFromBank(pieces->first, pieces->second);
}

// Offers the signals common to the panels; unknown names go on to the panel class, so a name is
// looked up from the most derived class downwards.
template <class Panel>
bool SampleBrowserBase<Panel>::RegisterSignalImpl(const std::string& name)
{
    if (name == "FileNameChanged")
        this->RegisterSignal(name, &mFileNameChanged);
    else if (name == "OpenFolderNavigator")
        this->RegisterSignal(name, &mOpenFolderNavigator);
    else if (name == "OpenFileNavigator")
        this->RegisterSignal(name, &mOpenFileNavigator);
    else if (name == "RemovedSample")
        this->RegisterSignal(name, &mRemovedSample);
    else if (name == "RemovedFolder")
        this->RegisterSignal(name, &mRemovedFolder);
    else if (name == "SwitchedToFactoryBankList")
        this->RegisterSignal(name, &mSwitchedToFactoryBankList);
    else
        return Panel::RegisterSignalImpl(name);
    return true;
}

template <class Panel>
bool SampleBrowserBase<Panel>::RegisterSlotImpl(const std::string& name)
{
    using Text = void(const std::string&);
    // The template keyword is needed because RegisterSlot is a template member of a base that
    // depends on Panel.
    if (name == "AddFolder")
        this->template RegisterSlot<Text>(name, [this](const std::string& p) { ImportFolder(p, true); });
    else if (name == "AddSample")
        this->template RegisterSlot<Text>(name, [this](const std::string& p) { ImportSample(p, true, true); });
    else if (name == "AddSamples")
        this->template RegisterSlot<Text>(name, [this](const std::string& text) {
            const std::vector<std::string> pieces = files::SplitOn(text, ';', true);
            // A single file is imported and loaded at once. With several, none is loaded and the
            // list is rebuilt after the last one.
            const bool one = pieces.size() == 1;
            for (const std::string& piece : pieces)
                ImportSample(piece, one, one);
            RefreshSamples();
        });
    else if (name == "AddMultipleSamples")
        this->template RegisterSlot<Text>(name, [this](const std::string& text) { ImportPaths(text); });
    else if (name == "LoadingFailed")
        this->template RegisterSlot<void()>(name, [this] { ShowLoadingFailed({}); });
    else if (name == "LoadInSampleRoot")
        this->template RegisterSlot<Text>(name, [this](const std::string& text) { LoadInSampleRoot(text); });
    else
        return Panel::RegisterSlotImpl(name);
    return true;
}

// The method bodies are in a source file, so the template has to be instantiated here for each
// panel type in use; another panel type needs its own line or it will not link.
template class SampleBrowserBase<ATopLevelComponent>;
template class SampleBrowserBase<SampleBrowserPanel>;

}  // namespace Korvane::JuceKorvaneLib
