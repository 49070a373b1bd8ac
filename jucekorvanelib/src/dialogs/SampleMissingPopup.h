#pragma once
// The popup that lists the audio samples the samples managers report as
// unusable ("sample-missing-popup"): one row per sample with the missing
// file's path and a button that points the sample at another file. It opens
// at the first listed sample, follows the list's length and closes when the
// list is empty. The managers may report from any thread: the popup handles
// their reports on the message thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/Midi/ISamplesManager.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/widgets/panels/ATopLevelComponent.h"

namespace Korvane::JuceKorvaneLib {

class IButton;
class TextBox;
class ButtonBase;

namespace DeclarativeUI {
class SShared;
}

// Asks the popup, from its own message queue, to locate a sample.
class LocateMessage : public juce::Message
{
public:
    LocateMessage(int32_t id, std::string missingPath) : sampleId(id), path(std::move(missingPath)) {}
    int32_t sampleId;
    std::string path;
};

class SampleMissingPopup : public ATopLevelComponent,
                           public ISamplesManager::IListener,
                           public juce::MessageListener
{
public:
    static constexpr uint8_t kConstructionFlags = 0x18;

    struct MissingSample
    {
        int32_t sampleId = 0;
        std::string path;
    };

    struct RowStyle
    {
        uint32_t textBoxText = 0;
        uint32_t textBoxBackground = 0;
        juce::Font textBoxFont;
        uint32_t buttonText = 0;
        uint32_t buttonBackground = 0;
        uint32_t buttonHover = 0;
        juce::Font buttonFont;
    };

    // Opens the file chooser (title, starting file, patterns joined with ";")
    // and hands the chosen path, empty when cancelled, to the callback later
    // on the message thread. Tests install their own.
    using FileChooserLauncher =
        std::function<void(const std::string& title, const std::string& start, const std::string& patterns,
                           std::function<void(const std::string& chosen)> onChosen)>;
    static void SetFileChooserLauncher(FileChooserLauncher launcher);

    explicit SampleMissingPopup(const std::string& name);
    ~SampleMissingPopup() override;
    static SampleMissingPopup* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    void ListenToSamplesManager(ISamplesManager* manager);
    void ForgetSamplesManager(ISamplesManager* manager);
    // What a status notification does, on the message thread.
    void HandleSampleStatus(int32_t sampleId, int32_t status, const std::string& path);
    void LocateSample(int32_t sampleId, const std::string& missingPath);

    const std::vector<MissingSample>& GetMissingSamples() const { return mMissingSamples; }
    IButton* GetRowButton(std::size_t row) const { return mRowButtons.at(row).get(); }
    TextBox* GetRowTextBox(std::size_t row) const { return mRowTextBoxes.at(row).get(); }
    bool IsCopyNoRelocate() const { return mCopyNoRelocate; }

    // ---- ISamplesManager::IListener, from any thread ----
    void SampleChanged(uint32_t sampleParamId, int32_t code, const std::string& path) override;
    void SamplesManagerDeleted(ISamplesManager* manager) override;
    void SamplesManagerReplaced(ISamplesManager* previous, ISamplesManager* replacement) override;

    // ---- juce::MessageListener ----
    void handleMessage(const juce::Message& message) override;

    // ---- ATopLevelComponent ----
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;

private:
    struct ManagerRecord
    {
        ISamplesManager* manager = nullptr;
        std::vector<int32_t> sampleIds;
    };

    void AddMissingSample(int32_t sampleId, const std::string& path);
    void RemoveMissingSample(int32_t sampleId);
    int ComputeHeight() const;
    void ApplyHeight();
    const ManagerRecord* FindRecord(int32_t sampleId) const;
    // Runs the work now on the message thread, else posts it there.
    void OnMessageThread(std::function<void()> work);
    void Relocate(const std::string& missingPath, const std::string& chosen);

    bool mCopyNoRelocate = false;
    std::vector<MissingSample> mMissingSamples;
    std::vector<std::unique_ptr<IButton>> mRowButtons;
    std::vector<std::unique_ptr<TextBox>> mRowTextBoxes;
    std::vector<ManagerRecord> mManagers;
    float mTopRatio = 0.0f;
    float mBottomRatio = 0.0f;
    float mRowRatio = 0.0f;
    float mTextBoxFontRatio = 1.0f;
    float mButtonFontRatio = 1.0f;
    DeclarativeUI::SmartComponent* mTopPart = nullptr;
    DeclarativeUI::SmartComponent* mBottomPart = nullptr;
    ButtonBase* mOkButton = nullptr;
    bool mLayingOut = false;
    RowStyle mRowStyle;
    std::atomic<bool> mNotified{false};
    // Managers that said they are going away on another thread, until the
    // message thread has forgotten them: they are never called again.
    mutable std::mutex mGoneMutex;
    std::vector<ISamplesManager*> mGoneManagers;
    bool IsGone(const ISamplesManager* manager) const;
    // Takes the manager out of the gone list; answers whether it was there.
    bool TakeGone(const ISamplesManager* manager);
    // The posted work holds a weak reference: dropped once the popup is gone.
    std::shared_ptr<SampleMissingPopup*> mSelf;
};

}  // namespace Korvane::JuceKorvaneLib
