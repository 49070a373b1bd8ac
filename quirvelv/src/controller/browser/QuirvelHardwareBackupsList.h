#pragma once
// The banks kept on disk, one row per bank ("hardwarebanksmenu"), and the
// button that stands for the unit itself ("quirvel-button"). A click on a
// row shows that bank in the hardware presets view, a click on the button
// the unit; a row's menu renames, duplicates, deletes, exports or writes the
// bank to the unit, or imports files into it; presets dropped on a row or on
// the button are written into its free slots.
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "browser/HardwareBankStore.h"
#include "browser/QuirvelHardwarePresetsController.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/userpresets/UserPresetsViewBase.h"

namespace Korvane::JuceKorvaneLib {
class IPresetManager;
class IPresetDragSource;
namespace DeclarativeUI {
class SShared;
}
} // namespace Korvane::JuceKorvaneLib

namespace Korvane::Quirvel {

class QuirvelPresetBrowserController;

// One row of the backups list: a button showing its bank's name.
class QuirvelHwBankDetailComponent : public JuceKorvaneLib::Button
{
public:
    QuirvelHwBankDetailComponent(const std::string& name, std::string bank);
    const std::string& GetBank() const { return mBank; }

private:
    std::string mBank;
};

// The rows, the highlight refresh, the row look read from the node and the
// shared popups come from the user-preset list base; this list says what a
// row is (a bank on disk), what a click, a row's menu and a drop do.
class QuirvelHardwareBackupsList : public JuceKorvaneLib::UserPresetsViewBase,
                                   public IHardwareBackupsList,
                                   private juce::Timer
{
public:
    static constexpr const char* kSource = "Korvane::Quirvel::QuirvelHardwareBackupsList::Create";
    static constexpr const char* kFactoryBank = HardwareBrowserNames::kFactoryBankName;
    static constexpr int kHoverOpenMs = 400;
    // The list's least height without a minimum-height component.
    static constexpr int kMinimumHeight = 10;

    enum MenuItem : int
    {
        kMenuRename = 1,
        kMenuDuplicate,
        kMenuDelete,
        kMenuExport,
        kMenuSendToQuirvel,
        kMenuImportPresets,
    };

    QuirvelHardwareBackupsList(const std::string& name, QuirvelPresetBrowserController& browser);
    ~QuirvelHardwareBackupsList() override;

    // The list of the node; the builder then reads the node's row look
    // (ReadUserPresetsListStyle), which also gives the list its build context.
    static QuirvelHardwareBackupsList* Create(const XmlNode* node, const std::string& name,
                                              JuceKorvaneLib::IPresetManager* manager,
                                              JuceKorvaneLib::DeclarativeUI::SShared& shared);

    // How errors are shown when there is no popup of the editor (tests).
    void SetMessageSink(std::function<void(const std::string&, const std::string&)> sink)
    {
        mMessageSink = std::move(sink);
    }

    // ---- IHardwareBackupsList ----
    void RebuildItems(bool rebuild) override;

    // ---- the base's row operations ----
    // While a drag hovers a row exactly that row, else the row of the bank shown.
    bool IsItemHighlighted(int32_t row) const override;
    // The row's bank shown in the presets view ("OpenHardwareView").
    void ActivateItem(int32_t row) override;
    // The row's menu; none for "Factory" while the unit is not synchronised.
    void ShowItemMenu(JuceKorvaneLib::DeclarativeUI::SmartComponent* row) override;

    juce::PopupMenu BuildMenu(const std::string& bank) const;
    void RunMenuChoice(const std::string& bank, int choice);
    // The text input popup's validators: true accepts (closes the popup).
    bool ValidateRename(const std::string& bank, const std::string& newName);
    bool ValidateDuplicate(const std::string& bank, const std::string& newName);
    // A question about a bank; Ok runs `action` on it while the list lives.
    void AskAboutBank(JuceKorvaneLib::IMessagePopup::PopupType kind, const std::string& title, const std::string& message, const std::string& bank,
                      void (QuirvelHardwareBackupsList::*action)(const std::string&));
    // The bank's folder and JSON removed.
    void DeleteBackup(const std::string& bank);
    // "Quirvel V_Backup_<bank>_<%Y%m%d_%Hh%M>.<extension>" in the export folder.
    static std::string ProposedExportName(const std::string& bank, const std::tm& localTime,
                                          const std::string& extension);
    bool ExportTo(const std::filesystem::path& file, const std::string& bank);
    // The bank written over the unit's slots under the progress popup.
    void SendToQuirvel(const std::string& bank);

    // The row of a bank (the base's row, as this list makes them).
    QuirvelHwBankDetailComponent* GetBankRow(int32_t row) const;
    // The row height on screen: the style's "item-h" at the editor's size.
    int GetScaledItemHeight() const;
    // The width ratio of the editor's size to the declared one.
    float Zoom() const;

    // ---- component ----
    void InitAfterAllGUILoaded() override;
    void UpdateChildrenBounds() override;
    bool RegisterSignalImpl(const std::string& name) override;
    void onSmartComponentClicked(JuceKorvaneLib::DeclarativeUI::SmartComponent* component,
                                 const juce::MouseEvent& event) override;

    // ---- drops ----
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    // The held drag opens the hovered row.
    void timerCallback() override;

private:
    void ShowError(const std::string& text);
    void OpenNamePopup(const std::string& title, const std::string& text,
                       std::function<bool(const std::string&)> validator);
    void Export(const std::string& bank);
    void Emit(boost::signals2::signal<void()>* signal);
    int32_t RowAt(juce::Point<int> position) const;
    // The drag no longer hovers a row.
    void ClearHover();

    QuirvelPresetBrowserController& mBrowser;
    QuirvelHardwarePresetsController& mController;
    // The popups as the product's jobs drive them (the overwrite job posts
    // its progress to them).
    std::function<void(const std::string&, const std::string&)> mMessageSink;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);

    // The drag in progress: the base's drop highlight row is the hovered
    // row and its drag-over flag says the highlight follows the drag.
    JuceKorvaneLib::IPresetDragSource* mDragSource = nullptr;
    int32_t mOpenedRow = -1;

    std::unique_ptr<boost::signals2::signal<void()>> mOpenHardwareView;
    std::unique_ptr<boost::signals2::signal<void()>> mImportPresetsFromMenu;
    std::unique_ptr<boost::signals2::signal<void(int)>> mSetTransferDirection;
};

// The unit itself: a click (or a drag held over it) shows the unit's slots;
// presets dropped on it are written into the unit's free slots.
class QuirvelButton : public JuceKorvaneLib::Button,
                      public JuceKorvaneLib::DeclarativeUI::ISmartComponentListener,
                      public juce::DragAndDropTarget,
                      private juce::Timer
{
public:
    static constexpr const char* kSource = "Korvane::Quirvel::QuirvelButton::Create";

    QuirvelButton(const std::string& name, QuirvelPresetBrowserController& browser);
    ~QuirvelButton() override;

    static QuirvelButton* Create(const XmlNode* node, const std::string& name, JuceKorvaneLib::IPresetManager* manager,
                                 JuceKorvaneLib::DeclarativeUI::SShared& shared);

    // The click: the unit shown once its slots are read or being read; before
    // that the click only starts reading them. The button is then lit while
    // the unit's slots are shown.
    void ShowUnit();

    void InitAfterAllGUILoaded() override;
    bool RegisterSignalImpl(const std::string& name) override;
    void onSmartComponentClicked(JuceKorvaneLib::DeclarativeUI::SmartComponent* component) override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    void timerCallback() override;

private:
    void OpenUnit();

    QuirvelPresetBrowserController& mBrowser;
    QuirvelHardwarePresetsController& mController;
    bool mHovering = false;
    std::unique_ptr<boost::signals2::signal<void()>> mOpenHardwareView;
};

// The presets a drop brings: those of the preset browser's result rows, or
// the slots dragged out of the presets view (read from the set they came
// from). False when the drop brings nothing that can be read.
bool AddDroppedPresets(QuirvelHardwarePresetsController& controller,
                       const juce::DragAndDropTarget::SourceDetails& details);

} // namespace Korvane::Quirvel
