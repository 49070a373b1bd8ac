#pragma once
// The second sample browser panel (element "newsamplebrowser"): as the
// first, it writes the chosen sample's path into the current slot's path
// parameter and follows it back, imports into user banks and deletes user
// samples and banks; its parameters are picked by role ("sample-path...",
// "current-sample", "cue-sample-path"), single clicks of a cue list go to the
// cue parameter, and in explorer mode the second bank list shows folders the
// user linked from anywhere on disk (kept in the file of linked folders).
#include <cstdint>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/SampleBrowser/NewSampleLists.h"

namespace Korvane::JuceKorvaneLib {

class MessagePopup;

class NewSampleBrowserMessage : public juce::Message
{
public:
    explicit NewSampleBrowserMessage(int kind) : mKind(kind) {}
    int mKind;
};

class NewSampleBrowser : public DeclarativeUI::SmartComponent,
                         public DeclarativeUI::IViewControlled,
                         public DeclarativeUI::ISmartComponentListener,
                         public NewSampleBankList::Owner,
                         public NewSampleList::Owner,
                         public juce::MessageListener
{
public:
    struct Roles
    {
        std::vector<int> samplePaths; // ascending: entry i is slot i
        int currentSample = -1;
        int cue = -1;
    };
    struct Settings
    {
        std::string sampleRoot;
        std::string defaultBank;
        std::string defaultSample;
        std::string defaultUserBank;
        std::string bankSubfolder;
    };

    static NewSampleBrowser* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);
    NewSampleBrowser(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<int>& viewIds, Roles roles, Settings settings);
    ~NewSampleBrowser() override;

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void Show() override;
    void Hide() override;
    bool keyPressed(const juce::KeyPress& key) override;
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;
    void UpdateViewFromModel(int paramId) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;
    void handleMessage(const juce::Message& message) override;

    // NewSampleBankList::Owner
    void OnBankChosen(const std::string& bank, bool isFactory) override;
    void DeleteBank(const std::string& bank) override;
    void FocusSampleList() override;
    // NewSampleList::Owner
    void FocusBankList() override;
    void LoadSample(const std::string& path, bool isDefault, uint64_t depth) override;
    void CueSample(const std::string& path, uint64_t depth) override;
    void DeleteSample(const std::string& path) override;
    void OnSampleDoubleClicked(const std::string& path) override;

    std::string SubfolderSuffix() const;
    std::string FactoryRoot() const { return std::string("Factory") + SubfolderSuffix(); }
    std::string UserRoot() const { return std::string("User") + SubfolderSuffix(); }
    void ShowBank(bool factory, const std::string& bank);
    void ShowBankList(bool factory);
    void SetExplorerMode(bool on);
    void Refresh(bool reloadBanks, bool reloadSamples, bool updateSamples, bool markCue);
    void ImportFolder(const std::string& path, bool refresh);
    void ImportSample(const std::string& path, bool refresh, bool load);
    void ImportPaths(const std::string& list);
    void MoveSelection(int delta, bool load, bool useSelected);
    void LoadInSampleRoot(const std::string& text);
    void ShowLoadingFailed(const std::string& reason);
    void ClearSelectionSlot();

    const Roles& GetRoles() const { return mRoles; }
    int GetCurrentSlot();
    int GetCurrentPathParamId();
    bool IsExplorerMode() const { return mExplorerMode; }
    const std::string& GetLoadedRoot() const { return mLoadedRoot; }
    const std::string& GetLoadedBank() const { return mLoadedBank; }
    const std::string& GetLoadedSample() const { return mLoadedSample; }
    const std::string& GetCueSample() const { return mCueSample; }
    const std::string& GetShownBank() const { return mShownBank; }
    const std::string& GetShownRoot() const { return mShownRoot; }
    NewSampleList* GetSampleList() const { return mSampleList; }
    NewSampleBankList* GetCurrentBankList() const { return mCurrentBankList; }

private:
    std::string ParamText(int paramId);
    // Writes a path into a parameter: false (logged, popup) past 256 bytes.
    bool WritePath(int paramId, const std::string& text, const std::string& shownPath);

    Roles mRoles;
    Settings mSettings;
    std::string mLoadedRoot, mLoadedBank, mLoadedSample, mCueSample;
    std::string mShownRoot, mShownBank;
    bool mShownIsFactory = true;
    bool mBusy = false;
    bool mExplorerMode = false;
    uint64_t mLoadedFolderDepth = 0;
    NewSampleBankList* mCurrentBankList = nullptr;
    NewSampleBankList* mFactoryBankList = nullptr;
    NewSampleBankList* mUserBankList = nullptr;
    NewSampleList* mSampleList = nullptr;
    DeclarativeUI::SmartComponent* mCloseButton = nullptr;
    DeclarativeUI::SmartComponent* mImportFolderButton = nullptr;
    DeclarativeUI::SmartComponent* mImportSampleButton = nullptr;
    MessagePopup* mMessagePopup = nullptr;
    DeclarativeUI::SShared* mShared = nullptr;

    boost::signals2::signal<void(const std::string&)> mFileNameChanged;
    boost::signals2::signal<void(const std::string&)> mSamplePathChanged;
    boost::signals2::signal<void()> mOpenFolderNavigator;
    boost::signals2::signal<void()> mOpenFileNavigator;
    boost::signals2::signal<void(const std::string&)> mRemovedSample;
    boost::signals2::signal<void(const std::string&)> mRemovedFolder;
    boost::signals2::signal<void(int)> mSwitchedToFactoryBankList;
    boost::signals2::signal<void()> mSampleDoubleClicked;
};

}  // namespace Korvane::JuceKorvaneLib
