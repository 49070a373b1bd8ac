#pragma once
// The sample browser panel (element "samplebrowser"): picks the sample that
// one or more sample slots play from the factory and user banks under the
// sample root, writes the chosen file's path into the current slot's path
// parameter and follows that parameter back; imports files and folders into
// user banks, deletes user samples and banks, and steps through the samples
// across banks. Its parameters are bound by position: the slot selector (with
// more than one slot), one path parameter per slot, then optionally one
// additional parameter per slot.
#include <cstdint>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/SampleBrowser/SampleBrowserList.h"

namespace Korvane::JuceKorvaneLib {

class MessagePopup;

// Posted by the browser to itself after a deletion: the lists are rebuilt
// once the click that deleted has returned.
class SampleBrowserMessage : public juce::Message
{
public:
    static constexpr int kBankDeleted = 0;
    static constexpr int kSampleDeleted = 1;
    explicit SampleBrowserMessage(int kind) : mKind(kind) {}
    int mKind;
};

class SampleBrowser : public DeclarativeUI::SmartComponent,
                      public DeclarativeUI::IViewControlled,
                      public DeclarativeUI::ISmartComponentListener,
                      public SampleBankList::Owner,
                      public SampleList::Owner,
                      public juce::MessageListener
{
public:
    static constexpr const char* kSource = "jucekorvanelib/src/SampleBrowser/SampleBrowser";

    struct Settings
    {
        std::string sampleRoot;
        std::string defaultBank;
        std::string defaultSample;
        std::string defaultUserBank;
        std::string bankSubfolder;
        bool additionalParams = false;
    };

    static SampleBrowser* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);
    SampleBrowser(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                  const std::vector<int>& parameterIds, Settings settings);
    ~SampleBrowser() override;

    // SmartComponent
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void Show() override;
    void Hide() override;
    bool keyPressed(const juce::KeyPress& key) override;
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;
    // IViewControlled
    void UpdateViewFromModel(int paramId) override;
    // ISmartComponentListener
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;
    // juce::MessageListener
    void handleMessage(const juce::Message& message) override;

    // SampleBankList::Owner
    void OnBankChosen(const std::string& bank) override;
    void DeleteBank(const std::string& bank) override;
    void FocusSampleList() override;
    // SampleList::Owner
    void FocusBankList() override;
    void LoadSample(const std::string& path, bool isDefault) override;
    void DeleteSample(const std::string& path) override;
    void CloseBrowser(const std::string& name) override;

    std::string SubfolderSuffix() const;
    void ShowBank(bool factory, const std::string& bank);
    void ShowLoadedLocation(const std::string& root, const std::string& bank);
    void ShowBankList(bool factory);
    void Refresh(bool forceBanks, bool forceSamples);
    void ImportFolder(const std::string& path, bool refresh);
    void ImportSample(const std::string& path, bool refresh, bool load);
    void ImportPaths(const std::string& list);
    void MoveSelection(int delta);
    void LoadInSampleRoot(const std::string& text);
    void ShowLoadingFailed(const std::string& reason);

    int GetNbSlots() const { return mNbSlots; }
    int GetCurrentSlot();
    int GetPathParamId(int slot) const;
    // The folders of the two categories ("Factory" or "User" with the bank subfolder).
    std::string FactoryRoot() const { return std::string("Factory") + SubfolderSuffix(); }
    std::string UserRoot() const { return std::string("User") + SubfolderSuffix(); }
    std::string CategoryFolder(const std::string& root) const;

    const std::string& GetLoadedRoot() const { return mLoadedRoot; }
    const std::string& GetLoadedBank() const { return mLoadedBank; }
    const std::string& GetLoadedSample() const { return mLoadedSample; }
    const std::string& GetShownRoot() const { return mShownRoot; }
    const std::string& GetShownBank() const { return mShownBank; }
    SampleBankList* GetActiveBankList() const { return mActiveBankList; }
    SampleList* GetSampleList() const { return mSampleList; }
    void SetMessagePopup(MessagePopup* popup) { mMessagePopup = popup; }

private:
    std::string ParamText(int paramId);
    void EmitFileName();
    void StepBank(int direction);

    int mNbSlots = 1;
    bool mSingleSlot = true;
    Settings mSettings;
    std::string mLoadedRoot, mLoadedBank, mLoadedSample;
    std::string mShownRoot, mShownBank;
    bool mShownIsFactory = true;
    bool mSlotChanging = false;
    bool mSwitchingList = false;
    SampleBankList* mActiveBankList = nullptr;
    SampleList* mSampleList = nullptr;
    SampleBankList* mFactoryBankList = nullptr;
    SampleBankList* mUserBankList = nullptr;
    DeclarativeUI::SmartComponent* mCloseButton = nullptr;
    DeclarativeUI::SmartComponent* mImportFolderButton = nullptr;
    DeclarativeUI::SmartComponent* mImportSampleButton = nullptr;
    MessagePopup* mMessagePopup = nullptr;
    DeclarativeUI::SShared* mShared = nullptr;

    boost::signals2::signal<void(const std::string&)> mFileNameChanged;
    boost::signals2::signal<void(const std::string&, int)> mFileNameChangedOnIdx;
    boost::signals2::signal<void()> mOpenFolderNavigator;
    boost::signals2::signal<void()> mOpenFileNavigator;
    boost::signals2::signal<void(const std::string&)> mRemovedSample;
    boost::signals2::signal<void(const std::string&)> mRemovedFolder;
    boost::signals2::signal<void(int)> mSwitchedToFactoryBankList;
    boost::signals2::signal<void(int)> mAdditionalDisplaySelected;
};

}  // namespace Korvane::JuceKorvaneLib
