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

#include "browser/QuirvelHardwarePresetsController.h"
#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {
class IPresetManager;
class ZoomableComponent;
namespace DeclarativeUI {
class SShared;
}
} // namespace Korvane::JuceKorvaneLib

namespace Korvane::Quirvel {

class PopupsHelper;
class QuirvelPresetBrowserController;
class QuirvelPresetComponent;

class QuirvelHardwarePresetsView : public JuceKorvaneLib::DeclarativeUI::SmartComponent,
                                   public JuceKorvaneLib::DeclarativeUI::ISmartComponentListener,
                                   public IHardwarePresetsView,
                                   private juce::MultiTimer
{
public:
    static constexpr const char* kSource = "Korvane::Quirvel::QuirvelHardwarePresetsView::Create";
    static constexpr const char* kZoomableName = "Hardware Presets Zoomable";
    static constexpr const char* kBankNameText = "Hardware Bank Name";
    static constexpr int kDefaultItemHeight = 85;
    // Timer 0: a slot parameter settled; timer 1: the slot the arrow keys
    // reached is loaded.
    static constexpr int kLoadIndexTimer = 0;
    static constexpr int kKeyLoadTimer = 1;
    static constexpr int kLoadIndexDelayMs = 200;
    static constexpr int kKeyLoadDelayMs = 400;
    static constexpr const char* kReadingText = "Reading presets from the Quirvel, please wait...";
    static constexpr const char* kWritingText = "Writing presets to the Quirvel, please wait...";
    static constexpr const char* kFactoryBank = "Factory";
    // Names are cut to the unit's 13 bytes.
    static constexpr std::size_t kNameBytes = 13;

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
                               JuceKorvaneLib::DeclarativeUI::SShared* shared);
    ~QuirvelHardwarePresetsView() override;

    // The element's creation: the preset manager's browser must be the
    // product's (CException otherwise).
    static QuirvelHardwarePresetsView* Create(const XmlNode* node, const std::string& name,
                                              JuceKorvaneLib::IPresetManager* manager,
                                              JuceKorvaneLib::DeclarativeUI::SShared& shared);

    // Popups of the editor (tests give their own).
    void SetPopups(std::shared_ptr<PopupsHelper> popups) { mPopups = std::move(popups); }
    // How the view shows messages, when it has no popup of the editor.
    void SetMessageSink(std::function<void(const std::string&, const std::string&)> sink)
    {
        mMessageSink = std::move(sink);
    }
    // What "Add To Bank" and "Save To Library" open (the bank chooser and
    // the save popup of the editor); without them the entries do nothing.
    void SetAddToBank(std::function<void(const std::set<uint16_t>&)> open) { mAddToBank = std::move(open); }
    void SetSaveToLibrary(std::function<void(uint16_t)> open) { mSaveToLibrary = std::move(open); }

    // ---- IHardwarePresetsView ----
    void RefreshSlotItem(uint16_t slot) override;
    void SelectSlot(int32_t slot) override;
    void ShowBank(const std::string& bankName) override;
    void ShowMessage(const std::string& title, const std::string& text) override;

    // Reads every slot of the unit (metadata) into the mirror, as the job
    // "Loading hardware presets"; nothing while a read runs or is done.
    void LoadHardwarePresets();
    // "SetToolbarColor" with the mode's colour after a load from a slot,
    // else "ResetToolbarColor".
    void UpdateToolbarColor();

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
    // Asks, then puts the Init preset into the slots.
    void ResetSlots(const std::set<uint16_t>& slots);
    void ReinitializeSlots(const std::set<uint16_t>& slots);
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
    // The acted slots written to the unit.
    void SendToHardware(const std::set<uint16_t>& slots);

    // ---- state read by the editor and tests ----
    bool IsBankMode() const { return !mController.GetBankName().empty(); }
    int32_t GetCurrentItem() const { return mCurrentItem; }
    const std::set<uint16_t>& GetSelection() const { return mSelection; }
    QuirvelPresetComponent* GetItem(uint16_t slot) const;
    std::size_t GetItemCount() const { return mItems.size(); }
    uint32_t GetHighlightColour() const { return mHighlightColour; }
    int GetItemHeight() const;
    // The width ratio of the editor's size to the declared one.
    float Zoom() const;
    QuirvelHardwarePresetsController& GetController() { return mController; }

    // ---- component ----
    void InitAfterAllGUILoaded() override;
    void UpdateChildrenBounds() override;
    bool keyPressed(const juce::KeyPress& key) override;
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;

    // ---- ISmartComponentListener (the rows) ----
    void onSmartComponentClicked(JuceKorvaneLib::DeclarativeUI::SmartComponent* component,
                                 const juce::MouseEvent& event) override;

private:
    void timerCallback(int timerId) override;
    void BuildItems();
    void RefreshItems();
    void LoadSlot(uint16_t slot);
    void ScrollToItem(uint16_t slot);
    void Emit(boost::signals2::signal<void(int)>* signal, int value);
    void Emit(boost::signals2::signal<void()>* signal);
    void ShowProgress(const std::string& text, std::function<void()> cancel);
    void SetProgress(float fraction);
    void CloseProgress();
    void BackupHardware();
    void ChooseImportFiles(uint16_t first);
    void AskInitBackup();
    void HideMessage();
    // Runs on the message thread later, unless the view is gone by then;
    // callable from any thread (jobs hold `alive`, never the view).
    static void PostWhileAlive(const std::shared_ptr<bool>& alive, std::function<void()> function);

    QuirvelPresetBrowserController& mBrowser;
    QuirvelHardwarePresetsController& mController;
    JuceKorvaneLib::DeclarativeUI::SShared* mShared = nullptr;
    std::shared_ptr<PopupsHelper> mPopups;
    std::function<void(const std::string&, const std::string&)> mMessageSink;
    std::function<void(const std::set<uint16_t>&)> mAddToBank;
    std::function<void(uint16_t)> mSaveToLibrary;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);

    std::vector<QuirvelPresetComponent*> mItems;
    std::set<uint16_t> mSelection;
    int32_t mCurrentItem = -1;
    int mItemHeight = kDefaultItemHeight;

    JuceKorvaneLib::ZoomableComponent* mZoomable = nullptr;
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
