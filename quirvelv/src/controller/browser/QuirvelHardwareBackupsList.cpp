/*
 * Shows the hardware backups as a clickable list and the connected unit as a button, and lets
 * presets be dropped on both. A click, or a drag that rests on a row, loads that bank in the
 * shared controller and signals the hardware view to open. A right click leads through a menu to
 * the bank operations, most of which finish later in popup or file chooser callbacks. Those
 * callbacks hold a copy of mAlive and test it before they touch the list. The controller's current
 * bank decides the highlight and must be set before dropped presets are added.
 */
#include "browser/QuirvelHardwareBackupsList.h"
#include "browser/QuirvelHardwarePresetsView.h"

#include <algorithm>
#include <thread>

#include "QuirvelPresetBrowserController.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/dialogs/ProgressBarPopup.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "browser/NameInputPopup.h"
#include "jucekorvanelib/widgets/presetbrowser/IPresetDragSource.h"
#include "jucekorvanelib/widgets/presetbrowser/PresetsResultList.h"
#include "jucekorvanelib/widgets/text/TextBox.h"

namespace Korvane::Quirvel {

using JuceKorvaneLib::DeclarativeUI::SmartComponent;

namespace {

// Both Create methods get their browser here, and fail before a component is built if the manager
// has no browser or one of another type. A caller that gets past this holds a valid reference.
QuirvelPresetBrowserController& ProductBrowser(JuceKorvaneLib::IPresetManager* manager, const char* source)
{
    auto* base = manager != nullptr ? manager->FindPresetBrowserController() : nullptr;
    if (base == nullptr)
        throw CException("No QuirvelPresetBrowserController attached", source, __LINE__);
    auto* browser = dynamic_cast<QuirvelPresetBrowserController*>(base);
    if (browser == nullptr)
        throw CException("Invalid QuirvelPresetBrowserController", source, __LINE__);
    return *browser;
}

// sourceComponent is a weak reference, so get() is null once the dragged component is gone. The
// cast then gives null as well, as it does for a component that is no preset source.
JuceKorvaneLib::IPresetDragSource* DragSourceOf(const juce::DragAndDropTarget::SourceDetails& details)
{
    return dynamic_cast<JuceKorvaneLib::IPresetDragSource*>(details.sourceComponent.get());
}

} // namespace

// The drag description tells two kinds of drag apart. A drag from the result list brings its
// presets along, and they are moved out of what the source hands over; without presets the answer
// is false. Any other drag is treated as one of hardware slots, which the controller resolves
// itself.
bool AddDroppedPresets(QuirvelHardwarePresetsController& controller,
                       const juce::DragAndDropTarget::SourceDetails& details)
{
    if (details.description.toString() == JuceKorvaneLib::PresetsResultList::kDragDescription)
    {
        JuceKorvaneLib::IPresetDragSource* source = DragSourceOf(details);
        if (source == nullptr)
            return false;
        std::vector<JuceKorvaneLib::PresetData> presets;
        for (auto& [preset, path] : source->TakeDraggedPresets())
            presets.push_back(std::move(preset));
        if (presets.empty())
            return false;
        controller.AddDraggedPresets(std::move(presets));
        return true;
    }
    return controller.AddDraggedPresetsFromHW();
}

// ---------------------------------------------------------------- rows

QuirvelHwBankDetailComponent::QuirvelHwBankDetailComponent(const std::string& name, std::string bank)
    : Button(name, true), mBank(std::move(bank))
{
    SetText(mBank);
}

// ---------------------------------------------------------------- the list

QuirvelHardwareBackupsList::QuirvelHardwareBackupsList(const std::string& name, QuirvelPresetBrowserController& browser)
    : UserPresetsViewBase(name),
      mBrowser(browser),
      mController(browser.GetHardwarePresetsController())
{
    // The hardware views share the progress popup "Quirvel ProgressBarPopup".
    SetNamePrefix(QuirvelHardwarePresetsView::kPopupPrefix);
    // The controller is given a pointer to this list, which the destructor has to take back.
    mController.SetBackupsList(this);
}

// Pending callbacks share the flag behind mAlive, so setting it to false still reaches them after
// the list is gone.
QuirvelHardwareBackupsList::~QuirvelHardwareBackupsList()
{
    // Another list may have registered itself in the meantime; its pointer must survive the end of
    // this one.
    if (mController.GetBackupsList() == this)
        mController.SetBackupsList(nullptr);
    *mAlive = false;
    stopTimer();
}

QuirvelHardwareBackupsList* QuirvelHardwareBackupsList::Create(const XmlNode* /*node*/, const std::string& name,
                                                               JuceKorvaneLib::IPresetManager* manager,
                                                               JuceKorvaneLib::DeclarativeUI::SShared& shared)
{
    QuirvelPresetBrowserController& browser = ProductBrowser(manager, kSource);
    auto list = std::make_unique<QuirvelHardwareBackupsList>(name, browser);
    (void)shared;
    // Ownership passes to the caller with the plain pointer.
    return list.release();
}

void QuirvelHardwareBackupsList::InitAfterAllGUILoaded()
{
    UserPresetsViewBase::InitAfterAllGUILoaded();
    setVisible(true);
    // The names must be refreshed before the rows are built, since RebuildItems takes them from
    // the controller.
    mController.RefreshBankNames(false);
    RebuildItems(true);
}

float QuirvelHardwareBackupsList::Zoom() const
{
    // The editor's current width over the declared one, as the result lists
    // scale their rows.
    const int declared = GetDeclaredBounds().getWidth();
    // A declared width of 200 shown at 300 gives 1.5. While either width is still 0 the factor is
    // 1, which avoids a division by zero and rows scaled to nothing.
    return declared > 0 && getWidth() > 0 ? static_cast<float>(getWidth()) / static_cast<float>(declared) : 1.0f;
}

int QuirvelHardwareBackupsList::GetScaledItemHeight() const
{
    // Truncated to whole pixels and never below 1: a height of 25 at a zoom of 1.5 gives 37.
    return std::max(1, static_cast<int>(static_cast<float>(GetItemHeight()) * Zoom()));
}

QuirvelHwBankDetailComponent* QuirvelHardwareBackupsList::GetBankRow(int32_t row) const
{
    // Every row of this list is a bank row.
    return static_cast<QuirvelHwBankDetailComponent*>(GetRow(row));
}

// With rebuild false the present rows stay, and just their states and bounds are renewed. With
// true the rows are made anew from the controller's names, so a row pointer taken before the call
// must not be used after it.
void QuirvelHardwareBackupsList::RebuildItems(bool rebuild)
{
    if (rebuild)
    {
        ClearItems();
        // GetRowCount() is read before the new row is added, so the first row after the clearing
        // gets the number 0.
        for (const std::string& bank : mController.GetBankNames())
            AddItem(new QuirvelHwBankDetailComponent(GetName() + "_Item_" + std::to_string(GetRowCount()), bank));
    }
    UpdateItemStates();
    UpdateChildrenBounds();
}

void QuirvelHardwareBackupsList::UpdateChildrenBounds()
{
    const int height = GetScaledItemHeight();
    const juce::Font font = GetTextDrawable().GetFont();
    int y = 0;
    for (const auto& row : mRows)
    {
        // Hidden rows take no space, so the rows below them move up. They also keep the bounds of
        // an earlier layout.
        if (!row->isVisible())
            continue;
        row->SetFont(font, false);
        row->setBounds(0, y, getWidth(), height);
        ApplyRowInset(*row);
        y += height;
    }
    const juce::Component* container = GetMinimumHeightComponent();
    // Three visible rows of 30 in a container 400 high give 400, so the list fills the container
    // and can take drags below its last row; twenty rows give 600, and the list grows beyond it.
    const int wanted = std::max(y, container != nullptr ? container->getHeight() : kMinimumHeight);
    if (wanted != getHeight())
        setSize(getWidth(), wanted);
    UpdateItemStates();
    repaint();
}

// During a drag over a row the drop target alone is lit, even if another bank is shown. Afterwards
// the light returns to the bank the controller holds.
bool QuirvelHardwareBackupsList::IsItemHighlighted(int32_t row) const
{
    const QuirvelHwBankDetailComponent* bankRow = GetBankRow(row);
    if (bankRow == nullptr)
        return false;
    if (mDragOver)
        return row == mDropHighlightRow;
    return bankRow->GetBank() == mController.GetBankName();
}

// A signal is created when it is first asked for by name, so a null pointer here means that
// nothing can be connected to it.
void QuirvelHardwareBackupsList::Emit(boost::signals2::signal<void()>* signal)
{
    if (signal != nullptr)
        (*signal)();
}

// Each signal is made on the first request and kept for later ones, so handlers connected earlier
// stay connected. Names not known here go to the base class.
bool QuirvelHardwareBackupsList::RegisterSignalImpl(const std::string& name)
{
    if (name == "OpenHardwareView" || name == "ImportPresetsFromMenu")
    {
        auto& signal = name == "OpenHardwareView" ? mOpenHardwareView : mImportPresetsFromMenu;
        if (!signal)
        {
            signal = std::make_unique<boost::signals2::signal<void()>>();
            RegisterSignal(name, signal.get());
        }
        return true;
    }
    if (name == "SetTransferDirection")
    {
        if (!mSetTransferDirection)
        {
            mSetTransferDirection = std::make_unique<boost::signals2::signal<void(int)>>();
            RegisterSignal(name, mSetTransferDirection.get());
        }
        return true;
    }
    return UserPresetsViewBase::RegisterSignalImpl(name);
}

void QuirvelHardwareBackupsList::ActivateItem(int32_t row)
{
    const QuirvelHwBankDetailComponent* bankRow = GetBankRow(row);
    if (bankRow == nullptr)
        return;
    // Copied, so that the name stays valid even if loading the bank replaces the rows.
    const std::string bank = bankRow->GetBank();
    // The bank is loaded before the signal goes out, so the view that opens finds it in place.
    mController.LoadBank(bank);
    Emit(mOpenHardwareView.get());
    UpdateItemStates();
}

void QuirvelHardwareBackupsList::ShowItemMenu(SmartComponent* row)
{
    const QuirvelHwBankDetailComponent* bankRow = GetBankRow(IndexOfRow(row));
    if (bankRow == nullptr)
        return;
    const std::string bank = bankRow->GetBank();
    // For the factory bank BuildMenu leaves out the editing items and, without a synchronised
    // unit, the sending one too. Rather than a menu with the import item alone, none is shown.
    if (!mBrowser.IsHardwareSynchronised() && bank == kFactoryBank)
        return;
    RunMenuChoice(bank, JuceKorvaneLib::DeclarativeUI::RunPopupMenu(BuildMenu(bank)));
}

void QuirvelHardwareBackupsList::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    const int32_t row = IndexOfRow(component);
    if (row < 0)
        return;
    // isPopupMenu() also covers a control-click on macOS.
    if (event.mods.isRightButtonDown() || event.mods.isPopupMenu())
        ShowItemMenu(component);
    else
        ActivateItem(row);
}

juce::PopupMenu QuirvelHardwareBackupsList::BuildMenu(const std::string& bank) const
{
    juce::PopupMenu menu;
    if (bank != kFactoryBank)
    {
        menu.addItem(kMenuRename, "Rename");
        menu.addItem(kMenuDuplicate, "Duplicate");
        menu.addItem(kMenuDelete, "Delete");
        menu.addItem(kMenuExport, "Export Backup");
    }
    if (mBrowser.IsHardwareSynchronised())
        menu.addItem(kMenuSendToQuirvel, "Send to Quirvel");
    menu.addItem(kMenuImportPresets, "Import Presets from files");
    return menu;
}

// Rename, duplicate, delete and send do no more here than open a popup. Their work runs later,
// from its callback, with the bank name copied into it, so a change of the current bank in between
// does not redirect them.
void QuirvelHardwareBackupsList::RunMenuChoice(const std::string& bank, int choice)
{
    switch (choice)
    {
    case kMenuRename:
        OpenNamePopup("Rename Backup", bank,
                      [this, bank](const std::string& name) { return ValidateRename(bank, name); });
        break;
    // For a bank "Live" the proposal is "Live (1)". It is not compared with the existing names
    // until the user confirms it.
    case kMenuDuplicate:
        OpenNamePopup("Duplicate Backup", bank + " (1)",
                      [this, bank](const std::string& name) { return ValidateDuplicate(bank, name); });
        break;
    case kMenuDelete:
        AskAboutBank(JuceKorvaneLib::IMessagePopup::Delete, "Delete Backup", "Are you sure you want to delete " + bank + " ?", bank, &QuirvelHardwareBackupsList::DeleteBackup);
        break;
    case kMenuExport:
        Export(bank);
        break;
    case kMenuSendToQuirvel:
        AskAboutBank(JuceKorvaneLib::IMessagePopup::Info, "Overwrite Quirvel bank", "Are you sure you want to overwrite your Quirvel bank with " + bank + " ?", bank, &QuirvelHardwareBackupsList::SendToQuirvel);
        break;
    case kMenuImportPresets:
        // The signal carries no bank, so the chosen one is made current first; otherwise its
        // receivers would find the bank that was shown before.
        if (bank != mController.GetBankName())
            mController.LoadBank(bank);
        Emit(mImportPresetsFromMenu.get());
        break;
    // Covers a menu closed without a choice, which a JUCE menu reports as 0.
    default:
        UpdateItemStates();
        break;
    }
}

void QuirvelHardwareBackupsList::ShowError(const std::string& text)
{
    // A sink, when set, replaces the popup: the text goes there and nothing is opened.
    if (mMessageSink)
    {
        mMessageSink("Error", text);
        return;
    }
    // The list's errors are plain messages titled "Error", with one "Ok".
    ShowMessage("Error", text, false);
}

void QuirvelHardwareBackupsList::OpenNamePopup(const std::string& title, const std::string& text,
                                               std::function<bool(const std::string&)> validator)
{
    // The popup can outlive the list. Once the list is gone, the validator, which holds a bare
    // this, is no longer called, and the answer true lets the popup close.
    auto alive = mAlive;
    (void)OpenNameInputPopup(GetBuildContext(), title, text, [alive, validator = std::move(validator)](const std::string& name) {
        return *alive ? validator(name) : true;
    });
}

// Runs when a name is confirmed, and each refusal answers false so that the user can correct it.
// The unchanged name is tested first: it is in the list itself and would otherwise be refused as
// existing. It counts as done and just loads the bank.
bool QuirvelHardwareBackupsList::ValidateRename(const std::string& bank, const std::string& newName)
{
    if (newName == bank)
    {
        mController.LoadBank(newName);
        return true;
    }
    if (newName.empty())
    {
        ShowError("The backup name cannot be empty.");
        return false;
    }
    const auto& names = mController.GetBankNames();
    if (std::find(names.begin(), names.end(), newName) != names.end())
    {
        ShowError("This backup already exists.");
        return false;
    }
    try
    {
        mBrowser.RenameBank(bank, newName);
    }
    catch (const std::filesystem::filesystem_error& e)
    {
        // A name the file system refuses ("..") or a folder gone meanwhile:
        // the list shows what is on disk and the name can be tried again.
        CLog::Log("preset", kLogError, "[QuirvelHardwareBackupsList] cannot rename ", bank, ": ", e.what());
        mController.RefreshBankNames(true);
        ShowError("Could not rename " + bank + ".");
        return false;
    }
    // The names are refreshed before the load, so that the controller knows the new name when it
    // is asked for it.
    mController.RefreshBankNames(true);
    mController.LoadBank(newName);
    return true;
}

// The checks resemble those of a rename, but here the unchanged name is an error, since a copy
// needs a name of its own. No LoadBank follows: making a copy does not select it.
bool QuirvelHardwareBackupsList::ValidateDuplicate(const std::string& bank, const std::string& newName)
{
    if (newName == bank)
    {
        ShowError("The new backup cannot have the same name as the old one.");
        return false;
    }
    if (newName.empty())
    {
        ShowError("The backup name cannot be empty.");
        return false;
    }
    const auto& names = mController.GetBankNames();
    if (std::find(names.begin(), names.end(), newName) != names.end())
    {
        ShowError("This backup already exists.");
        return false;
    }
    if (!mBrowser.DuplicateBankDirectory(bank, newName))
    {
        ShowError("Something went wrong during the copy.");
        return false;
    }
    mController.RefreshBankNames(true);
    return true;
}

// The action runs from the Ok button, on a copy of the bank name, and only while the list lives.
// Without a popup to ask in, the method returns at once, so no bank is deleted or overwritten
// unconfirmed.
void QuirvelHardwareBackupsList::AskAboutBank(JuceKorvaneLib::IMessagePopup::PopupType kind, const std::string& title, const std::string& message,
                                              const std::string& bank,
                                              void (QuirvelHardwareBackupsList::*action)(const std::string&))
{
    if (mMessagePopup == nullptr)
        return;
    JuceKorvaneLib::MessagePopup& popup = *mMessagePopup;
    popup.Reset(kind);
    popup.SetTitleText(title);
    popup.SetMessageText(message);
    popup.SetPopupButton(1, "Ok", [this, alive = mAlive, bank, action] {
        if (*alive)
            (this->*action)(bank);
        return true;
    });
    popup.SetPopupButton(2, "Cancel", [] { return true; });
    popup.OpenComponent();
}

void QuirvelHardwareBackupsList::DeleteBackup(const std::string& bank)
{
    // A failed deletion may still have removed part of the bank, so it is logged and the steps
    // below bring the list in line with the disk all the same.
    if (!mBrowser.DeleteBank(bank))
        CLog::Log("preset", kLogError, "[QuirvelHardwareBackupsList] the bank ", bank, " could not be deleted whole");
    mController.RefreshBankNames(true);
    // The preset browser needs the extra refresh when the deleted bank is the current one, because
    // its presets may still be on show.
    if (bank == mController.GetBankName())
    {
        mBrowser.RefreshPresetBrowser();
        UpdateItemStates();
    }
}

// A bank "Live" exported at 14:07 gives "Quirvel V_Backup_Live_", the day as eight digits,
// "_14h07", a dot and the extension. The stamp takes 14 characters and a closing zero, which fits
// the buffer.
std::string QuirvelHardwareBackupsList::ProposedExportName(const std::string& bank, const std::tm& localTime,
                                                           const std::string& extension)
{
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%Hh%M", &localTime);
    return "Quirvel V_Backup_" + bank + "_" + stamp + "." + extension;
}

bool QuirvelHardwareBackupsList::ExportTo(const std::filesystem::path& file, const std::string& bank)
{
    // Remembered before the export runs, so the next proposal starts in this folder even when the
    // export fails.
    mController.SetLastImportFolder(file.parent_path());
    if (mBrowser.ExportBackup(file, bank))
        return true;
    ShowError("An error occured while exporting the bank.");
    return false;
}

void QuirvelHardwareBackupsList::Export(const std::string& bank)
{
    KLOG_LOC("gui", kLogWarning, "Exporting HW backup ", bank);
    const std::string extension = mBrowser.GetBackupImportExtension();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r writes into the caller's own struct, so other threads that convert times cannot
    // disturb the result.
    localtime_r(&now, &local);
    const std::filesystem::path proposed = mController.GetLastImportFolder() / ProposedExportName(bank, local, extension);
    ShowMessage("Export", "Exporting, please wait...", true);
    auto chooser = std::make_shared<juce::FileChooser>("Export selected backup", juce::File(proposed.string()),
                                                       "*." + extension);
    auto alive = mAlive;
    // launchAsync returns at once, and JUCE needs the chooser to exist until the callback has run,
    // so the callback itself holds a shared pointer to it. The bank name is copied because the
    // caller's string may be gone by then.
    chooser->launchAsync(juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting,
                         [this, alive, chooser, bank](const juce::FileChooser& c) {
                             if (!*alive)
                                 return;
                             if (mMessagePopup != nullptr)
                                 mMessagePopup->CloseComponent();
                             const juce::File file = c.getResult();
                             // A cancelled chooser gives an empty File; nothing is exported and
                             // the remembered folder stays as it was.
                             if (file == juce::File())
                                 return;
                             ExportTo(file.getFullPathName().toStdString(), bank);
                         });
}

void QuirvelHardwareBackupsList::SendToQuirvel(const std::string& bank)
{
    // Asked again, because the unit may have gone since the menu was built or while the question
    // was open.
    if (!mBrowser.IsHardwareSynchronised())
        return;
    // The bank is made current first, so that what is shown matches what is being sent.
    if (bank != mController.GetBankName())
        mController.LoadBank(bank);
    if (mSetTransferDirection)
        (*mSetTransferDirection)(1);
    // The write is queued rather than done here, so mAlive goes along with the list: the list may
    // be gone before the job has finished.
    mBrowser.QueueWriteBank(bank, SlotJobPopup::Of(*this, mAlive), {});
}

// ---------------------------------------------------------------- drops

int32_t QuirvelHardwareBackupsList::RowAt(juce::Point<int> position) const
{
    // Hidden rows are skipped, since their old bounds may overlap those of visible ones. A
    // position below the last row gives -1.
    for (int32_t row = 0; row < GetRowCount(); ++row)
        if (const JuceKorvaneLib::Button* r = GetRow(row); r->isVisible() && r->getBounds().contains(position))
            return row;
    return -1;
}

// Drops the highlight and nothing else; mOpenedRow and mDragSource keep their values.
void QuirvelHardwareBackupsList::ClearHover()
{
    mDragOver = false;
    mDropHighlightRow = -1;
}

bool QuirvelHardwareBackupsList::isInterestedInDragSource(const SourceDetails& details)
{
    return DragSourceOf(details) != nullptr;
}

void QuirvelHardwareBackupsList::itemDragEnter(const SourceDetails&)
{
    ClearHover();
    UpdateItemStates();
}

void QuirvelHardwareBackupsList::itemDragMove(const SourceDetails& details)
{
    const int32_t row = RowAt(details.localPosition);
    if (row < 0)
    {
        // Away from the rows no bank may open, so the pending timer is stopped along with the
        // highlight.
        stopTimer();
        ClearHover();
        UpdateItemStates();
        return;
    }
    // Once a row has opened under the drag, further moves over it end here. Otherwise the timer
    // would start again and load the same bank over and over.
    if (GetBankRow(row)->GetBank() == kFactoryBank || row == mOpenedRow)
        return;
    mDragOver = true;
    mDropHighlightRow = row;
    UpdateItemStates();
    mDragSource = DragSourceOf(details);
    // Each move that gets here restarts the wait, so a row opens when the pointer has rested on it
    // for kHoverOpenMs.
    startTimer(kHoverOpenMs);
    if (auto* source = details.sourceComponent.get())
        source->setMouseCursor(juce::MouseCursor::CopyingCursor);
}

void QuirvelHardwareBackupsList::timerCallback()
{
    // JUCE timers repeat until they are stopped, and one hover is to open a row once.
    stopTimer();
    if (mDragOver && mDragSource != nullptr && mDropHighlightRow >= 0)
    {
        // The highlight stays set after the opening, so a drop that follows on this row still
        // finds its target.
        mOpenedRow = mDropHighlightRow;
        ActivateItem(mDropHighlightRow);
    }
}

void QuirvelHardwareBackupsList::itemDragExit(const SourceDetails& details)
{
    stopTimer();
    if (auto* source = details.sourceComponent.get())
        source->setMouseCursor(juce::MouseCursor::NormalCursor);
    // With no row marked as opened, the next drag can open the same row again.
    mOpenedRow = -1;
    ClearHover();
    UpdateItemStates();
}

void QuirvelHardwareBackupsList::itemDropped(const SourceDetails& details)
{
    stopTimer();
    if (auto* source = details.sourceComponent.get())
        source->setMouseCursor(juce::MouseCursor::NormalCursor);
    mOpenedRow = -1;
    if (mDragOver && mDragSource != nullptr && GetBankRow(mDropHighlightRow) != nullptr)
    {
        // Kept aside, because ClearHover sets the member back to -1.
        const int32_t row = mDropHighlightRow;
        // The chosen row shows as the bank shown, not as the drag's.
        ClearHover();
        mDropInProgress = true;
        // AddDroppedPresets is given no bank, so the target row's bank has to be made current
        // before the presets are added.
        ActivateItem(row);
        (void)AddDroppedPresets(mController, details);
        mDropInProgress = false;
    }
    ClearHover();
    mDragSource = nullptr;
    UpdateItemStates();
}

// ---------------------------------------------------------------- the unit's button

QuirvelButton::QuirvelButton(const std::string& name, QuirvelPresetBrowserController& browser)
    : Button(name, true),
      ISmartComponentListener(name + "_Listener"),
      mBrowser(browser),
      mController(browser.GetHardwarePresetsController())
{
    // The button listens to itself; this is how its own clicks reach onSmartComponentClicked.
    AddListener(this);
}

QuirvelButton::~QuirvelButton()
{
    stopTimer();
}

QuirvelButton* QuirvelButton::Create(const XmlNode* node, const std::string& name,
                                     JuceKorvaneLib::IPresetManager* manager,
                                     JuceKorvaneLib::DeclarativeUI::SShared& shared)
{
    QuirvelPresetBrowserController& browser = ProductBrowser(manager, kSource);
    auto button = std::make_unique<QuirvelButton>(name, browser);
    // The toggle attributes are read from the XML node, so a button made without one keeps the
    // defaults of its base class.
    if (node != nullptr)
        button->SetToggleAttributes(Button::GetToggleAttribute(node, shared));
    return button.release();
}

void QuirvelButton::InitAfterAllGUILoaded()
{
    Button::InitAfterAllGUILoaded();
    setVisible(true);
}

bool QuirvelButton::RegisterSignalImpl(const std::string& name)
{
    if (name != "OpenHardwareView")
        return Button::RegisterSignalImpl(name);
    if (!mOpenHardwareView)
    {
        mOpenHardwareView = std::make_unique<boost::signals2::signal<void()>>();
        RegisterSignal(name, mOpenHardwareView.get());
    }
    return true;
}

// A load without a bank name selects the unit's own slots. Unlike ShowUnit, this does not itself
// queue a read of the unit; it serves the drag, where the slots are just the target.
void QuirvelButton::OpenUnit()
{
    mController.LoadBank({});
    if (mOpenHardwareView)
        (*mOpenHardwareView)();
}

// The loading state picks one of three ways. When it is not 0, a read has begun or ended, and the
// slots are simply shown. When it is 0 and a hardware view exists, the view does the loading.
// Without a view, a queued job reads the slots one by one.
void QuirvelButton::ShowUnit()
{
    if (mBrowser.GetLoadingState() != 0)
    {
        if (mOpenHardwareView)
            (*mOpenHardwareView)();
        mController.LoadBank({});
    }
    else if (auto* view = dynamic_cast<QuirvelHardwarePresetsView*>(mController.GetView()))
    {
        view->LoadHardwarePresets();
    }
    else
    {
        // The job captures the browser and the controller instead of this, because it can still
        // run when the button is gone. Both must outlive the job.
        QuirvelPresetBrowserController& browser = mBrowser;
        QuirvelHardwarePresetsController& model = mController;
        mBrowser.QueueJob("Loading hardware presets", QuirvelPresetBrowserController::kLoadingPriority,
                          [&browser, &model] {
                              browser.SetLoadingState(1);
                              // IsStopping is asked before each slot, so a request to stop waits
                              // for one slot at most and not for the whole read.
                              for (uint16_t slot = 0; slot < kHardwareSlotCount && !browser.IsStopping(); ++slot)
                                  model.RefreshSlotFromHardware(slot, true);
                              browser.SetLoadingState(2);
                          });
    }
    // A click has flipped the button as a toggle before it gets here; the
    // light says whether the unit's slots are shown, and a click that only
    // starts the read leaves shown what was shown.
    SetToggleState(mController.GetBankName().empty());
}

void QuirvelButton::onSmartComponentClicked(SmartComponent*)
{
    ShowUnit();
}

bool QuirvelButton::isInterestedInDragSource(const SourceDetails& details)
{
    return DragSourceOf(details) != nullptr;
}

// The wait runs from the moment of entry, and moves do not restart it as they do in the list. The
// button is a single target, so the pointer need not rest.
void QuirvelButton::itemDragEnter(const SourceDetails&)
{
    mHovering = true;
    startTimer(QuirvelHardwareBackupsList::kHoverOpenMs);
}

void QuirvelButton::itemDragMove(const SourceDetails& details)
{
    mHovering = true;
    if (auto* source = details.sourceComponent.get())
        source->setMouseCursor(juce::MouseCursor::CopyingCursor);
}

void QuirvelButton::itemDragExit(const SourceDetails& details)
{
    mHovering = false;
    stopTimer();
    if (auto* source = details.sourceComponent.get())
        source->setMouseCursor(juce::MouseCursor::NormalCursor);
}

void QuirvelButton::timerCallback()
{
    stopTimer();
    // Leaving the button clears mHovering, so the unit opens only if the drag is still over it.
    if (mHovering)
        OpenUnit();
}

void QuirvelButton::itemDropped(const SourceDetails& details)
{
    stopTimer();
    if (auto* source = details.sourceComponent.get())
        source->setMouseCursor(juce::MouseCursor::NormalCursor);
    // A drop counts even before the hover time has passed. The unit is therefore opened here in
    // either case, so that it is current when the presets are added.
    if (mHovering)
    {
        OpenUnit();
        (void)AddDroppedPresets(mController, details);
    }
    mHovering = false;
}

} // namespace Korvane::Quirvel
