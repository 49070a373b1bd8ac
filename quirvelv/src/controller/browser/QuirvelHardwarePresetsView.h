#pragma once
// The editor's list of the 512 preset slots of the unit, or of a bank saved
// on the computer ("hardwarepresetscomponent"): one row per slot, a
// selection moved with the mouse and the arrow keys, a click that loads the
// slot on the unit (the unit shown) or into the instance (a bank shown), and
// the slot menu: Init, Copy, Paste, Add To Bank, Import here, Rename and Send
// to Quirvel. The rows show the model's summaries; the presets and their
// transfers are the browser's. Transfers run as jobs of the browser on the
// command queue's worker and post their progress and completion here.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "browser/HardwareBankStore.h"
#include "browser/QuirvelHardwarePresetsController.h"
#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/Preset/PresetLoaderWidgets.h"
#include "jucekorvanelib/widgets/presetbrowser/IPresetDragSource.h"
#include "jucekorvanelib/widgets/userpresets/UserPresetsViewBase.h"

namespace Korvane::JuceKorvaneLib {
class BrowserComboboxMessagePopup;
class IPresetManager;
class ZoomableComponent;
namespace DeclarativeUI {
class SShared;
}
} // namespace Korvane::JuceKorvaneLib

namespace Korvane::Quirvel {

class QuirvelPresetBrowserController;
class QuirvelPresetComponent;

class QuirvelHardwarePresetsView : public JuceKorvaneLib::UserPresetsViewBase,
                                   public IHardwarePresetsView,
                                   public JuceKorvaneLib::IPresetDragSource,
                                   public JuceKorvaneLib::DeclarativeUI::IViewControlledWithParamList,
                                   public JuceKorvaneLib::SavePopupListener,
                                   private juce::MultiTimer
{
public:
    static constexpr const char* kSource = "Korvane::Quirvel::QuirvelHardwarePresetsView::Create";
    static constexpr const char* kClassName = "QuirvelHardwarePresetsView";
    static constexpr const char* kZoomableName = "Hardware Presets Zoomable";
    static constexpr const char* kBankNameText = "Hardware Bank Name";
    // Timer 0: a slot parameter settled; timer 1: the slot the arrow keys
    // reached is loaded.
    static constexpr int kLoadIndexTimer = 0;
    static constexpr int kKeyLoadTimer = 1;
    static constexpr int kLoadIndexDelayMs = 200;
    static constexpr int kKeyLoadDelayMs = 400;
    static constexpr const char* kReadingText = HardwareBrowserNames::kReadingPresetsText;
    static constexpr const char* kWritingText = HardwareBrowserNames::kWritingPresetsText;
    static constexpr const char* kFactoryBank = HardwareBrowserNames::kFactoryBankName;
    // Names are cut to the unit's 13 bytes.
    static constexpr std::size_t kNameBytes = 13;
    // What a drag of slots out of the view carries, and how far the mouse
    // moves before a press becomes a drag.
    static constexpr const char* kDragDescription = HardwareBrowserNames::kDragPresetsFromHwView;
    static constexpr int kDragDistance = 6;
    static constexpr const char* kBankChooser = "BrowserComboboxMessagePopup";
    static constexpr const char* kSavePopup = "PresetSavePopup";
    // The hardware views' progress popup is "Quirvel ProgressBarPopup".
    static constexpr const char* kPopupPrefix = "Quirvel ";
    // The bound parameters, in this order; each carries a slot.
    enum SlotParam : std::size_t
    {
        kLoadPresetIndex = 0,
        kHighlightPresetIndex,
        kNotifyPresetSaveIndex,
    };
    static const std::vector<std::string>& SlotParamNames();
    // The slot of a normalized value: (int)(v * 512), within 0-511.
    static uint16_t SlotOfValue(float value);

    // The menu entries, as their ids.
    enum MenuItem : int
    {
        kMenuInit = 1,
        kMenuCopy,
        kMenuPaste,
        kMenuAddToBank,
        kMenuSaveToLibrary,
        kMenuImportHere,
        kMenuRename,
        kMenuSendToQuirvel,
    };

    QuirvelHardwarePresetsView(const std::string& name, QuirvelPresetBrowserController& browser,
                               JuceKorvaneLib::IPresetManager* presetManager,
                               JuceKorvaneLib::DeclarativeUI::SShared* shared,
                               JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator = nullptr,
                               const JuceKorvaneLib::DeclarativeUI::ParamList& params = {});
    ~QuirvelHardwarePresetsView() override;

    // The element's creation: the preset manager's browser must be the
    // product's (CException otherwise).
    static QuirvelHardwarePresetsView* Create(const XmlNode* node, const std::string& name,
                                              JuceKorvaneLib::IPresetManager* manager,
                                              JuceKorvaneLib::DeclarativeUI::SShared& shared);

    // How the view shows messages, when it has no popup of the editor.
    void SetMessageSink(std::function<void(const std::string&, const std::string&)> sink)
    {
        mMessageSink = std::move(sink);
    }
    // Where "Add To Bank" and "Save To Library" ask (tests give their own):
    // the bank chooser proposes a name and hands the chosen one on; the
    // save form opens on an identity.
    void SetBankChooser(std::function<void(const std::string& proposed, std::function<void(const std::string&)>)> ask)
    {
        mBankChooser = std::move(ask);
    }
    void SetSaveForm(std::function<void(const JuceKorvaneLib::PresetDataId&, bool onePart)> open)
    {
        mSaveForm = std::move(open);
    }
    // The three buttons of a question ("Keep All", "Replace", "Stop");
    // tests give their own.
    using Choice = std::pair<std::string, std::function<void()>>;
    void SetQuestionSink(std::function<void(const std::string&, const std::string&, std::vector<Choice>)> sink)
    {
        mQuestionSink = std::move(sink);
    }

    // ---- IHardwarePresetsView ----
    void RefreshSlotItem(uint16_t slot) override;
    void SelectSlot(int32_t slot) override;
    void ShowBank(const std::string& bankName) override;
    void ShowMessage(const std::string& title, const std::string& text) override;
    void AskToContinue(const std::string& title, const std::string& text, std::function<void()> onYes) override;
    void ShowTransfer(int direction, std::function<void()> onCancel) override;
    void SetTransferProgress(float fraction) override;
    void EndTransfer() override;

    // Reads every slot of the unit (metadata) into the mirror, as the job
    // "Loading hardware presets"; nothing while a read runs or is done.
    void LoadHardwarePresets() override;
    // "SetToolbarColor" with the mode's colour after a load from a slot,
    // else "ResetToolbarColor".
    void UpdateToolbarColor() override;
    int32_t GetCurrentSlot() const override { return mAnchorRow; }

    // ---- the slot operations behind the menu ----
    // The acted slots: the current slot alone, or the selection when the
    // current slot is part of it.
    std::set<uint16_t> ActedSlots() const;
    // The menu of a slot, as it is shown (entries present and enabled).
    juce::PopupMenu BuildMenu(uint16_t slot) const;
    void RunMenuChoice(uint16_t slot, int choice);
    void Copy(const std::set<uint16_t>& slots);
    // The clipboard written from slot `first` on, while slots remain.
    void Paste(uint16_t first);
    // The files' presets into the free slots from `first` on; "Incomplete
    // copy" when free slots run out.
    void ImportFiles(uint16_t first, const std::vector<std::filesystem::path>& files);
    // The text input popup "Rename Preset" for the slot.
    void AskRename(uint16_t slot);
    // The slot's preset renamed (its first 13 bytes), on the unit or in the
    // bank.
    void RenameSlot(uint16_t slot, const std::string& name);
    // A new empty backup named uniquely after `name` ("My Backup (1)"...);
    // false, with the error popup, for an empty name or a failed creation.
    bool InitBackup(const std::string& name);
    // The acted slots written to the unit in ascending order, on a thread of
    // their own; the popup's Cancel stops the send before its next slot.
    void SendToHardware(const std::set<uint16_t>& slots);
    // "Add To Bank": the bank chooser, then the acted slots added to the
    // library's bank of the chosen name, asking when some are there already.
    void AskAddToBank();
    void ImplAddToBank(const std::string& bankName);
    // "Save To Library": the slot read in full, then the save form on its
    // identity; its Ok saves the slot as a preset of the library.
    void SaveToLibrary(uint16_t slot);
    void PopupSaveOk(const JuceKorvaneLib::PresetDataId& identity, bool fromPopup) override;
    // The identity the save form opens on, and whether it is a part's.
    static std::pair<JuceKorvaneLib::PresetDataId, bool> SaveIdentityOf(const JuceKorvaneLib::PresetData& preset);

    // ---- dragging presets out and in ----
    // Starts a drag of the selection (the pressed slot joining it) once the
    // mouse moved more than kDragDistance from the press.
    bool MaybeStartDrag(uint16_t pressed, juce::Point<int> offset, bool ctrl);
    std::string GetFirstPresetPath() override { return {}; }
    std::vector<std::pair<JuceKorvaneLib::PresetData, std::string>> GetDraggedPresets() override;
    int GetDraggedPresetCount() override { return static_cast<int>(GetSelection().size()); }
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    const std::set<uint16_t>& GetDropSlots() const { return mDropSlots; }
    // A drop on slot p: another source's presets, or the view's own slots.
    void DropAt(uint16_t slot, const SourceDetails& details);

    // ---- IViewControlled ----
    void UpdateViewFromModel(int paramId) override;

    // ---- state read by the editor and tests ----
    bool IsBankMode() const { return !mController.GetBankName().empty(); }
    // The row of a slot (null before the rows are built).
    QuirvelPresetComponent* GetItem(uint16_t slot) const;
    uint32_t GetHighlightColour() const { return mHighlightColour; }
    // The style's row height at the editor's zoom.
    int GetScaledItemHeight() const;
    // The width ratio of the editor's size to the declared one.
    float Zoom() const;
    QuirvelHardwarePresetsController& GetController() { return mController; }
    JuceKorvaneLib::IPresetManager* GetPresetManager() const { return mPresetManager; }

    // ---- the list's hooks ----
    bool IsItemHighlighted(int32_t row) const override;
    void UpdateItemStates() override;
    void ActivateItem(int32_t row) override;
    void ShowItemMenu(JuceKorvaneLib::DeclarativeUI::SmartComponent* row) override;
    // The shared popups, then the required bank chooser.
    void InitPopups(JuceKorvaneLib::DeclarativeUI::SShared& shared) override;

    // ---- component ----
    void InitAfterAllGUILoaded() override;
    void UpdateChildrenBounds() override;
    bool keyPressed(const juce::KeyPress& key) override;
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;

    // ---- ISmartComponentListener (the rows) ----
    void onSmartComponentClicked(JuceKorvaneLib::DeclarativeUI::SmartComponent* component,
                                 const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(JuceKorvaneLib::DeclarativeUI::SmartComponent* component,
                                   const juce::MouseEvent& event) override;

private:
    void timerCallback(int timerId) override;
    void BuildItems();
    // The selection as slots.
    std::set<uint16_t> SelectedSlots() const;
    void LoadSlot(uint16_t slot);
    void ScrollToItem(uint16_t slot);
    void Emit(boost::signals2::signal<void(int)>* signal, int value);
    void Emit(boost::signals2::signal<void()>* signal);
    // The error popup with the text.
    void ShowError(const std::string& text);
    void ShowProgress(const std::string& text, std::function<void()> cancel);
    void SetProgress(float fraction);
    void CloseProgress();
    void BackupHardware();
    void ImportPresets(uint16_t first);
    void AskInitBackup();
    void HideMessage();
    void Ask(const std::string& title, const std::string& message, std::vector<Choice> choices);
    int SlotAt(juce::Point<int> position) const;
    void OnSlotParam(std::size_t which, uint16_t slot);
    // Runs on the message thread later, unless the view is gone by then;
    // callable from any thread (jobs hold `alive`, never the view).
    static void PostWhileAlive(const std::shared_ptr<bool>& alive, std::function<void()> function);

    QuirvelPresetBrowserController& mBrowser;
    // The plug-in's preset manager, given at creation.
    JuceKorvaneLib::IPresetManager* mPresetManager;
    QuirvelHardwarePresetsController& mController;
    std::function<void(const std::string&, const std::string&)> mMessageSink;
    std::function<void(const std::string&, std::function<void(const std::string&)>)> mBankChooser;
    std::function<void(const JuceKorvaneLib::PresetDataId&, bool)> mSaveForm;
    std::function<void(const std::string&, const std::string&, std::vector<Choice>)> mQuestionSink;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);

    // Slots highlighted under a hovering drag; the slot of the last "Save To
    // Library" (-1: none).
    std::set<uint16_t> mDropSlots;
    bool mDropHovering = false;
    int32_t mPendingSlot = -1;

    // The editor's shared components the view requires, found once the GUI
    // is built.
    JuceKorvaneLib::BrowserComboboxMessagePopup* mBankCombobox = nullptr;
    JuceKorvaneLib::ZoomableComponent* mZoomable = nullptr;
    JuceKorvaneLib::IPresetSavePopup* mSavePopup = nullptr;
    JuceKorvaneLib::DeclarativeUI::SmartComponent* mBankNameText = nullptr;

    uint32_t mBackupsTextColour = 0xFFFFFFFFu;
    uint32_t mHardwareTextColour = 0xFFFFFFFFu;
    uint32_t mHighlightColour = 0xFFFFFFFFu;
    uint32_t mItemTextColour = 0xFFFFFFFFu;

    std::unique_ptr<boost::signals2::signal<void(int)>> mToggleQVButton;
    std::unique_ptr<boost::signals2::signal<void()>> mResetToolbarColor;
    std::unique_ptr<boost::signals2::signal<void(const std::string&)>> mSetToolbarColor;
    std::unique_ptr<boost::signals2::signal<void(int)>> mSetTransferDirection;
    std::unique_ptr<boost::signals2::signal<void()>> mHardwareBankLoaded;
};

} // namespace Korvane::Quirvel
