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

#include "jucekorvanelib/SampleBrowser/SampleBrowserBase.h"
#include "jucekorvanelib/SampleBrowser/SampleBrowserList.h"

namespace Korvane::JuceKorvaneLib {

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

class SampleBrowser : public SampleBrowserBase<ATopLevelComponent>,
                      public SampleBankList::Owner,
                      public SampleList::Owner
{
public:
    static constexpr const char* kSource = "jucekorvanelib/src/SampleBrowser/SampleBrowser";

    struct Settings : SampleBrowserBase::Settings
    {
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
    bool keyPressed(const juce::KeyPress& key) override;
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;
    // IViewControlled
    void UpdateViewFromModel(int paramId) override;
    // juce::MessageListener
    void handleMessage(const juce::Message& message) override;

    // SampleBankList::Owner
    void BankSelected(const std::string& bank, bool factory) override;
    void DeleteBank(const std::string& bank) override;
    void FocusSampleList() override;
    // SampleList::Owner
    void FocusBankList() override;
    void LoadSample(const std::string& path, bool isDefault) override;
    void DeleteSample(const std::string& path) override;
    void CloseBrowser(const std::string& name) override;

    void ShowBank(bool factory, const std::string& bank) override;
    void ShowLoadedLocation(const std::string& root, const std::string& bank);
    void ShowBankList(bool factory);
    void Refresh(bool forceBanks, bool forceSamples);
    void ImportFolder(const std::string& path, bool refresh) override;
    void ImportSample(const std::string& path, bool refresh, bool load) override;
    void MoveSelection(int delta);

    int GetNbSlots() const { return mNbSlots; }
    int GetCurrentSlot();
    int GetPathParamId(int slot) const;

    SampleBankList* GetActiveBankList() const { return mActiveBankList; }
    SampleList* GetSampleList() const { return mSampleList; }

protected:
    std::vector<std::string> AcceptedExtensions() const override;
    void RefreshAll() override { Refresh(true, true); }
    void RefreshSamples() override { Refresh(false, true); }
    void LoadFromBank(const std::string& bank, const std::string& sample) override;
    void LoadImported(const std::string& path) override { LoadSample(path, false); }

private:
    void EmitFileName();
    void StepBank(int direction);

    int mNbSlots = 1;
    bool mSingleSlot = true;
    bool mAdditionalParams = false;
    bool mSlotChanging = false;
    bool mSwitchingList = false;
    SampleBankList* mActiveBankList = nullptr;
    SampleList* mSampleList = nullptr;
    SampleBankList* mFactoryBankList = nullptr;
    SampleBankList* mUserBankList = nullptr;

    boost::signals2::signal<void(const std::string&, int)> mFileNameChangedOnIdx;
    boost::signals2::signal<void(int)> mAdditionalDisplaySelected;
};

}  // namespace Korvane::JuceKorvaneLib
