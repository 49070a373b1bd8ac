#pragma once
// What both sample browser panels ("samplebrowser", a top-level panel, and
// "newsamplebrowser", a plain one) are made of: the attributes they read,
// the folder layout under the sample root (the "Factory" and "User"
// categories, each with the optional bank subfolder), what is loaded and
// what is shown, the writing of a chosen path
// into a path parameter, the loading-failed popup, the close and import
// buttons, the imports into the user banks and the signals and slots that
// have the same names and effects in both. Each browser keeps its own
// parameters, lists, refresh, deletions and steps.
#include <cstdint>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/SampleBrowser/SampleBankFiles.h"
#include "jucekorvanelib/widgets/panels/ATopLevelComponent.h"

namespace Korvane::JuceKorvaneLib {

class MessagePopup;

// The attributes "default-bank", "default-sample", "default-user-bank"
// (required) and "bank-subfolder", and the samples manager's root folder.
struct SampleBrowserSettings
{
    std::string sampleRoot;
    std::string defaultBank;
    std::string defaultSample;
    std::string defaultUserBank;
    std::string bankSubfolder;
};

// A plain panel that hears its children: the component the second sample
// browser is.
class SampleBrowserPanel : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    explicit SampleBrowserPanel(const std::string& name) : SmartComponent(name) {}
};

// `Panel` is the component the browser is: a top-level panel
// (ATopLevelComponent) or a plain one (SampleBrowserPanel); both hear
// their children.
template <class Panel>
class SampleBrowserBase : public Panel, public DeclarativeUI::IViewControlled, public juce::MessageListener
{
public:
    using Settings = SampleBrowserSettings;

    // The attributes resolved against the string constants, and the samples
    // manager's root folder (empty without one).
    static Settings ReadSettings(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);

    SampleBrowserBase(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                      const std::vector<int>& parameterIds, const Settings& settings);
    // Stops listening to its buttons.
    ~SampleBrowserBase() override;

    // The platform separator and the bank subfolder, or nothing without one.
    std::string SubfolderSuffix() const;
    // The folders of the two categories ("Factory" or "User" with the bank subfolder).
    std::string FactoryRoot() const { return std::string(SampleBankFiles::kFactoryFolder) + SubfolderSuffix(); }
    // Whether the sound-design mode is on with its full rights: imports then
    // stay in a shown factory bank and factory samples can be deleted.
    bool SoundDesignRights() const;
    std::string UserRoot() const { return std::string(SampleBankFiles::kUserFolder) + SubfolderSuffix(); }
    // A category's folder under the sample root.
    std::string CategoryFolder(const std::string& root) const;

    virtual void ShowBank(bool factory, const std::string& bank) = 0;
    virtual void ImportFolder(const std::string& path, bool refresh) = 0;
    virtual void ImportSample(const std::string& path, bool refresh, bool load) = 0;
    // Folders and files separated by ";": folders become user banks, files
    // of accepted extensions are imported and the last piece is loaded.
    void ImportPaths(const std::string& list);
    // A bank name, "/" and a sample name (plain names only): shows the bank
    // and loads the sample; anything else does nothing.
    void LoadInSampleRoot(const std::string& text);
    void ShowLoadingFailed(const std::string& reason);

    // Clears the wants-keyboard-focus flag and hides the panel.
    void Hide() override;
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;
    // A button deleted before the browser is forgotten.
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    DeclarativeUI::SmartComponent* GetCloseButton() const { return mCloseButton; }
    const std::string& GetLoadedRoot() const { return mLoadedRoot; }
    const std::string& GetLoadedBank() const { return mLoadedBank; }
    const std::string& GetLoadedSample() const { return mLoadedSample; }
    const std::string& GetShownRoot() const { return mShownRoot; }
    const std::string& GetShownBank() const { return mShownBank; }
    void SetMessagePopup(MessagePopup* popup) { mMessagePopup = popup; }

protected:
    using DeclarativeUI::ISmartComponentListener::onSmartComponentClicked;

    // The browser's own steps behind the shared operations.
    virtual std::vector<std::string> AcceptedExtensions() const = 0;
    virtual void RefreshAll() = 0;
    virtual void RefreshSamples() = 0;
    virtual void LoadFromBank(const std::string& bank, const std::string& sample) = 0;
    virtual void LoadImported(const std::string& path) = 0;

    // The discrete index of a slot selector parameter.
    int SelectorSlot(int selectorId);
    // The text of a data parameter up to its first zero byte.
    std::string ParamText(int paramId);
    // Writes a path into a data parameter (zero-filled to its size), with
    // notification: false (logged with the shown path, popup) past 256 bytes.
    bool WritePath(int paramId, const std::string& text, const std::string& shownPath);
    // The editor's "MessagePopup" (it must exist when the browser has a builder context).
    void FindMessagePopup();
    // The close, import-folder and import-sample children (each may be null).
    void ListenToButtons(DeclarativeUI::SmartComponent* close, DeclarativeUI::SmartComponent* importFolder,
                         DeclarativeUI::SmartComponent* importSample);
    // A folder copied as a new user bank, then shown; failures logged and
    // shown in the popup. False when no bank was made.
    bool ImportFolderAsUserBank(const std::string& path, bool refresh);
    // A file copied into the shown user bank under a free name, loaded when
    // asked; a bank that is not a plain user bank takes nothing.
    void ImportIntoShownBank(const std::string& path, bool refresh, bool load);

    std::string mSampleRoot;
    std::string mDefaultBank;
    std::string mDefaultSample;
    std::string mDefaultUserBank;
    std::string mBankSubfolder;
    std::string mLoadedRoot, mLoadedBank, mLoadedSample;
    std::string mShownRoot, mShownBank;
    bool mShownIsFactory = true;
    DeclarativeUI::SmartComponent* mCloseButton = nullptr;
    DeclarativeUI::SmartComponent* mImportFolderButton = nullptr;
    DeclarativeUI::SmartComponent* mImportSampleButton = nullptr;
    MessagePopup* mMessagePopup = nullptr;
    DeclarativeUI::SShared* mShared = nullptr;

    boost::signals2::signal<void(const std::string&)> mFileNameChanged;
    boost::signals2::signal<void()> mOpenFolderNavigator;
    boost::signals2::signal<void()> mOpenFileNavigator;
    boost::signals2::signal<void(const std::string&)> mRemovedSample;
    boost::signals2::signal<void(const std::string&)> mRemovedFolder;
    boost::signals2::signal<void(int)> mSwitchedToFactoryBankList;
};

// Made for the two panels in SampleBrowserBase.cpp.
extern template class SampleBrowserBase<ATopLevelComponent>;
extern template class SampleBrowserBase<SampleBrowserPanel>;

}  // namespace Korvane::JuceKorvaneLib
