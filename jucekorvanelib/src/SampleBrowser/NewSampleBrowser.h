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

#include "jucekorvanelib/SampleBrowser/NewSampleLists.h"
#include "jucekorvanelib/SampleBrowser/SampleBrowserBase.h"

namespace Korvane::JuceKorvaneLib {

class NewSampleBrowserMessage : public juce::Message
{
public:
    explicit NewSampleBrowserMessage(int kind) : mKind(kind) {}
    int mKind;
};

class NewSampleBrowser : public SampleBrowserBase<SampleBrowserPanel>,
                         public NewSampleBankList::Owner,
                         public NewSampleList::Owner
{
public:
    struct Roles
    {
        std::vector<int> samplePaths; // ascending: entry i is slot i
        int currentSample = -1;
        int cue = -1;
    };
    using Settings = SampleBrowserBase::Settings;

    static NewSampleBrowser* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);
    NewSampleBrowser(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<int>& viewIds, Roles roles, Settings settings);
    ~NewSampleBrowser() override;

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void Show() override;
    bool keyPressed(const juce::KeyPress& key) override;
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;
    void UpdateViewFromModel(int paramId) override;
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

    void ShowBank(bool factory, const std::string& bank) override;
    void ShowBankList(bool factory);
    void SetExplorerMode(bool on);
    void Refresh(bool reloadBanks, bool reloadSamples, bool updateSamples, bool markCue);
    void ImportFolder(const std::string& path, bool refresh) override;
    void ImportSample(const std::string& path, bool refresh, bool load) override;
    void MoveSelection(int delta, bool load, bool useSelected);
    void ClearSelectionSlot();
    // The file of linked folders of explorer mode: a folder linked once, and
    // unlinked with "RemovedFolder" when the file was rewritten without it.
    void AddExplorerFolder(const std::string& path);
    void RemoveExplorerFolder(const std::string& path);

    const Roles& GetRoles() const { return mRoles; }
    int GetCurrentSlot();
    int GetCurrentPathParamId();
    bool IsExplorerMode() const { return mExplorerMode; }
    const std::string& GetCueSample() const { return mCueSample; }
    NewSampleList* GetSampleList() const { return mSampleList; }
    NewSampleBankList* GetCurrentBankList() const { return mCurrentBankList; }

protected:
    std::vector<std::string> AcceptedExtensions() const override;
    void RefreshAll() override { Refresh(true, true, true, false); }
    void RefreshSamples() override { Refresh(false, true, true, false); }
    void LoadFromBank(const std::string& bank, const std::string& sample) override;
    void LoadImported(const std::string& path) override { LoadSample(path, false, 0); }

private:
    Roles mRoles;
    std::string mCueSample;
    bool mBusy = false;
    bool mExplorerMode = false;
    uint64_t mLoadedFolderDepth = 0;
    NewSampleBankList* mCurrentBankList = nullptr;
    NewSampleBankList* mFactoryBankList = nullptr;
    NewSampleBankList* mUserBankList = nullptr;
    NewSampleList* mSampleList = nullptr;

    boost::signals2::signal<void(const std::string&)> mSamplePathChanged;
    boost::signals2::signal<void()> mSampleDoubleClicked;
};

}  // namespace Korvane::JuceKorvaneLib
