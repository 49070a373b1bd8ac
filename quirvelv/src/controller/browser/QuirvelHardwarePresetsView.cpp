/*
 * Shows the slots of a hardware unit, or of one of its backup banks, as a list of rows, and turns
 * clicks, keys, menu choices, parameter changes and drags into loads and writes. Row contents come
 * from the model's slot summaries, while highlighting comes from mSelection, mAnchorRow and the
 * drop state, pushed to the rows by UpdateItemStates. IsBankMode decides at many points whether an
 * action stays with the stored bank or also involves the unit. Slow work is handed to QueueJob or
 * RunInBackground, and its results come back through PostWhileAlive or a completion callback. Both
 * test the shared mAlive flag, which the destructor clears, before they touch the view.
 */
#include "browser/QuirvelHardwarePresetsView.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>
#include <thread>

#include "QuirvelPresetBrowserController.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/StringTools.h"
#include "hwpresets/PresetResourceIndex.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/Preset/PresetTaxonomy.h"
#include "jucekorvanelib/dialogs/ProgressBarPopup.h"
#include "jucekorvanelib/dialogs/TextInputPopup.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "browser/NameInputPopup.h"
#include "jucekorvanelib/widgets/text/TextBox.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/widgets/files/FileChooser.h"
#include "jucekorvanelib/widgets/layout/ZoomableComponent.h"
#include "ui/QuirvelPresetComponent.h"

namespace Korvane::Quirvel {

using JuceKorvaneLib::DeclarativeUI::SmartComponent;

namespace {

constexpr const char* kFailedRename = "Failed to rename this preset";
constexpr const char* kFailedBackup = "Failed to backup the Quirvel bank";
constexpr const char* kFailedBackupNotSynchronised =
    "Failed to backup the Quirvel bank: your Quirvel is not synchronized with this instance. Connect it, let it "
    "synchronize, then try again.";

// Gives eight lower-case digits, alpha first and padded with zeros, so 0x0a102030 becomes
// "0a102030". The buffer holds those eight digits and the terminator.
std::string HexColour(uint32_t argb)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", argb);
    return text;
}

} // namespace

// The order of the names is a contract: a name's position here is the index that
// UpdateViewFromModel passes to OnSlotParam, which compares it with kLoadPresetIndex and
// kNotifyPresetSaveIndex. The list is a local static, so the reference stays valid and the
// constructor can use it while the bases are still being initialised.
const std::vector<std::string>& QuirvelHardwarePresetsView::SlotParamNames()
{
    static const std::vector<std::string> names{"load-preset-index", "highlight-preset-index",
                                                "notify-preset-save-index"};
    return names;
}

// Turns a normalised parameter value into a slot by scaling and truncating. If there were 128
// slots, 0.5 would give 64, and 1.0 would give 128, which the clamp brings back to 127. A negative
// value ends at slot 0.
uint16_t QuirvelHardwarePresetsView::SlotOfValue(float value)
{
    const int slot = static_cast<int>(value * static_cast<float>(kHardwareSlotCount));
    return static_cast<uint16_t>(std::clamp(slot, 0, static_cast<int>(kHardwareSlotCount) - 1));
}

QuirvelHardwarePresetsView::QuirvelHardwarePresetsView(const std::string& name, QuirvelPresetBrowserController& browser,
                                                       JuceKorvaneLib::IPresetManager* presetManager,
                                                       JuceKorvaneLib::DeclarativeUI::SShared* shared,
                                                       JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                                                       const JuceKorvaneLib::DeclarativeUI::ParamList& params)
    : UserPresetsViewBase(name),
      IViewControlledWithParamList(generator, this, params.WithParamNames(SlotParamNames()), SlotParamNames().size()),
      mBrowser(browser),
      mPresetManager(presetManager),
      mController(browser.GetHardwarePresetsController())
{
    mShared = shared;
    // The hardware views' progress popup is "Quirvel ProgressBarPopup".
    SetNamePrefix(kPopupPrefix);
    // JUCE sends key presses to a component that can take the keyboard focus; without this
    // keyPressed would not get the arrow keys.
    setWantsKeyboardFocus(true);
    mController.SetView(this);
}

// Withdraws the view from the model and from pending work. Callbacks that still hold a copy of
// mAlive find it false and return without using the destroyed view.
QuirvelHardwarePresetsView::~QuirvelHardwarePresetsView()
{
    // Another view may have registered with the model since this one did; its registration has to
    // stay.
    if (mController.GetView() == this)
        mController.SetView(nullptr);
    *mAlive = false;
    stopTimer(kLoadIndexTimer);
    stopTimer(kKeyLoadTimer);
}

// Builds the view from its declaration. Throws CException when there is no manager, when the
// manager has no browser controller, or when that controller is of another type. A null node is
// accepted and gives a view with empty parameters and default colours.
QuirvelHardwarePresetsView* QuirvelHardwarePresetsView::Create(const XmlNode* node, const std::string& name,
                                                               JuceKorvaneLib::IPresetManager* manager,
                                                               JuceKorvaneLib::DeclarativeUI::SShared& shared)
{
    auto* base = manager != nullptr ? manager->FindPresetBrowserController() : nullptr;
    if (base == nullptr)
        throw CException("No QuirvelPresetBrowserController attached", kSource, __LINE__);
    auto* browser = dynamic_cast<QuirvelPresetBrowserController*>(base);
    if (browser == nullptr)
        throw CException("Invalid QuirvelPresetBrowserController", kSource, __LINE__);
    JuceKorvaneLib::DeclarativeUI::ParamList params;
    if (node != nullptr)
        params = JuceKorvaneLib::DeclarativeUI::ParamList(
            JuceKorvaneLib::DeclarativeUI::GetParametersAttributes(node, name, shared));
    // Held by a unique_ptr until the end, so an exception while the style is read does not leak
    // the view.
    auto view = std::make_unique<QuirvelHardwarePresetsView>(name, *browser, manager, &shared, shared.mControllerGenerator,
                                                             params);
    if (node != nullptr)
    {
        ReadUserPresetsListStyle(*view, node, shared);
        const XmlNode* style = shared.GetStyle(node);
        using JuceKorvaneLib::AColour;
        if (const XmlAttribute* a = JuceKorvaneLib::FindAttribute("backups-text-color", node, style))
            view->mBackupsTextColour = AColour::GetColourFromAttribute(a, shared).getARGB();
        if (const XmlAttribute* a = JuceKorvaneLib::FindAttribute("quirvel-text-color", node, style))
            view->mHardwareTextColour = AColour::GetColourFromAttribute(a, shared).getARGB();
        // Comes after "quirvel-text-color" on purpose: without a "text-color" the rows take the
        // unit's colour, which must have been read by then.
        if (const XmlAttribute* a = JuceKorvaneLib::FindAttribute("text-color", node, style))
            view->mItemTextColour = AColour::GetColourFromAttribute(a, shared).getARGB();
        else
            view->mItemTextColour = view->mHardwareTextColour;
    }
    // Chosen once both colours are known. ShowBank makes the same choice again at each switch
    // between unit and bank.
    view->mHighlightColour = view->IsBankMode() ? view->mBackupsTextColour : view->mHardwareTextColour;
    // Ownership passes to the caller with the raw pointer.
    return view.release();
}

// ---------------------------------------------------------------- the rows

void QuirvelHardwarePresetsView::InitPopups(JuceKorvaneLib::DeclarativeUI::SShared& shared)
{
    UserPresetsViewBase::InitPopups(shared);
    // The bank chooser of "Add To Bank" is part of every GUI that shows the
    // view.
    const auto found = shared.mComponents.find(kBankChooser);
    mBankCombobox = found == shared.mComponents.end()
                        ? nullptr
                        : dynamic_cast<JuceKorvaneLib::BrowserComboboxMessagePopup*>(found->second);
    // Reached both when the component is absent and when it exists with another type, since the
    // dynamic_cast then gives null too.
    if (mBankCombobox == nullptr)
        throw std::runtime_error(std::string("Mandatory component ") + kBankChooser + " not found.");
}

// Second stage of the set-up, for what needs the other components of the GUI to exist: the
// scroller, the save form and the bank label are looked up by name, then the rows are built.
void QuirvelHardwarePresetsView::InitAfterAllGUILoaded()
{
    UserPresetsViewBase::InitAfterAllGUILoaded();
    setVisible(true);
    // Without shared GUI state the lookups are skipped. ScrollToItem, SaveToLibrary and ShowBank
    // therefore test their pointer before using it.
    if (mShared != nullptr)
    {
        // The list's scroller and the form of "Save To Library" are part of
        // every GUI that shows the view.
        mZoomable = mShared->GetRequiredComponentAs<JuceKorvaneLib::ZoomableComponent>(kZoomableName, GetName(), kClassName);
        mSavePopup = mShared->GetRequiredComponentAs<JuceKorvaneLib::IPresetSavePopup>(kSavePopup, GetName(), kClassName);
        // The label is optional, unlike the two components above: when it is not declared,
        // ShowBank simply leaves out the text.
        if (auto it = mShared->mComponents.find(kBankNameText); it != mShared->mComponents.end())
            mBankNameText = it->second;
    }
    BuildItems();
    // The unit's button tells from the start whether the unit is shown.
    Emit(mToggleQVButton.get(), IsBankMode() ? 0 : 1);
}

// Stays at 1.0 until both widths are positive, which also keeps the division away from zero. A
// view declared 400 wide and now 600 wide gives 1.5.
float QuirvelHardwarePresetsView::Zoom() const
{
    // The editor's current width over the declared one, as the result lists
    // scale their rows.
    const int declared = GetDeclaredBounds().getWidth();
    return declared > 0 && getWidth() > 0 ? static_cast<float>(getWidth()) / static_cast<float>(declared) : 1.0f;
}

// Truncates to whole pixels: a height of 25 at zoom 1.5 gives 37. The minimum of 1 keeps rows from
// collapsing onto the same position, since UpdateChildrenBounds stacks them by this height.
int QuirvelHardwarePresetsView::GetScaledItemHeight() const
{
    return std::max(1, static_cast<int>(static_cast<float>(GetItemHeight()) * Zoom()));
}

// Makes one row for each slot, in slot order. The rest of the view relies on that: a row's index
// is used as its slot number by GetItem, SlotAt and the selection.
void QuirvelHardwarePresetsView::BuildItems()
{
    // The rows start from the set shown now (the unit's placeholders before
    // a read).
    for (uint16_t slot = 0; slot < kHardwareSlotCount; ++slot)
        mController.RefreshSummary(slot);
    ClearItems();
    for (uint16_t slot = 0; slot < kHardwareSlotCount; ++slot)
    {
        auto* item = new QuirvelPresetComponent(GetName() + "_Item_" + std::to_string(mRows.size()), mItemTextColour);
        const HardwarePresetSummary summary = mController.GetSummary(slot);
        item->SetSlot(summary.isInit, summary.slot, summary.name, summary.type, summary.soundDesigner);
        item->SetFont(GetTextDrawable().GetFont(), false);
        AddItem(item);
        // The list's rows are momentary; a slot row stays a toggle button,
        // its state following the selection.
        item->SetToggleMode(true);
    }
    // States and bounds come last because both walk over the rows just added.
    UpdateItemStates();
    UpdateChildrenBounds();
}

// The static_cast holds because BuildItems adds QuirvelPresetComponent rows. A null row stays null
// through the cast, and callers test for it.
QuirvelPresetComponent* QuirvelHardwarePresetsView::GetItem(uint16_t slot) const
{
    return static_cast<QuirvelPresetComponent*>(GetRow(slot));
}

// Stacks the visible rows from the top at the current zoom; a hidden row takes no height. The view
// then sets its own height to the larger of the stack and the container, so ten rows of 37 in a
// container 500 high give 500 rather than 370.
void QuirvelHardwarePresetsView::UpdateChildrenBounds()
{
    const int height = GetScaledItemHeight();
    const float zoom = Zoom();
    int y = 0;
    for (const auto& row : mRows)
    {
        auto* item = static_cast<QuirvelPresetComponent*>(row.get());
        if (!item->isVisible())
            continue;
        item->SetZoom(zoom);
        item->setBounds(0, y, getWidth(), height);
        y += height;
    }
    // At least as high as the list's container component, when it names one.
    int container = 10;
    if (const juce::Component* frame = GetMinimumHeightComponent())
        container = frame->getHeight();
    const int wanted = std::max(y, container);
    // A list that has no rows yet keeps its size, and an unchanged height causes no resize.
    if (!mRows.empty() && wanted != getHeight())
        setSize(getWidth(), wanted);
}

// Copies the model's summary and the highlight state into one row; it does not read the unit.
// Paste, import and rename call RefreshSummary for a written slot before its row is redrawn here,
// otherwise the row would show the former name.
void QuirvelHardwarePresetsView::RefreshSlotItem(uint16_t slot)
{
    QuirvelPresetComponent* item = GetItem(slot);
    if (item == nullptr)
        return;
    const HardwarePresetSummary summary = mController.GetSummary(slot);
    item->SetSlot(summary.isInit, summary.slot, summary.name, summary.type, summary.soundDesigner);
    item->SetHighlightColour(mHighlightColour);
    item->SetToggleState(IsItemHighlighted(slot));
    item->repaint();
}

bool QuirvelHardwarePresetsView::IsItemHighlighted(int32_t row) const
{
    // While a drag hovers, the slots it would fill; else the selection.
    return mDropHovering ? mDropSlots.count(static_cast<uint16_t>(row)) != 0 : mSelection.count(row) != 0;
}

// Rows keep their own copy of the highlight state and colour. Code that changes mSelection, the
// drop state or mHighlightColour calls this afterwards, or the list goes on showing the old state.
void QuirvelHardwarePresetsView::UpdateItemStates()
{
    for (int32_t slot = 0; slot < GetRowCount(); ++slot)
        RefreshSlotItem(static_cast<uint16_t>(slot));
}

// Returns a copy in ascending slot order, whatever order the rows were clicked in. Copies, sends
// and drags therefore go through the slots from low to high, and a background job can keep the set
// while the selection changes.
std::set<uint16_t> QuirvelHardwarePresetsView::SelectedSlots() const
{
    std::set<uint16_t> slots;
    for (const int32_t row : mSelection)
        slots.insert(static_cast<uint16_t>(row));
    return slots;
}

void QuirvelHardwarePresetsView::ActivateItem(int32_t row)
{
    if (row < 0 || row >= static_cast<int32_t>(kHardwareSlotCount))
        return;
    SelectSlot(row);
    LoadSlot(static_cast<uint16_t>(row));
}

// Runs the menu and hands its result straight to RunMenuChoice. A component that is not a slot row
// is ignored.
void QuirvelHardwarePresetsView::ShowItemMenu(SmartComponent* row)
{
    auto* item = dynamic_cast<QuirvelPresetComponent*>(row);
    if (item == nullptr)
        return;
    RunMenuChoice(item->GetSlot(), JuceKorvaneLib::DeclarativeUI::RunPopupMenu(BuildMenu(item->GetSlot())));
}

// Makes one slot the whole selection and the anchor, and scrolls to it. A value outside the slots,
// such as -1, clears both and does not scroll; the load timer uses this when there is no anchor.
void QuirvelHardwarePresetsView::SelectSlot(int32_t slot)
{
    mSelection.clear();
    if (slot < 0 || slot >= static_cast<int32_t>(kHardwareSlotCount))
    {
        mAnchorRow = -1;
        UpdateItemStates();
        return;
    }
    mAnchorRow = slot;
    mSelection.insert(static_cast<uint16_t>(slot));
    UpdateItemStates();
    ScrollToItem(static_cast<uint16_t>(slot));
}

void QuirvelHardwarePresetsView::ScrollToItem(uint16_t slot)
{
    QuirvelPresetComponent* item = GetItem(slot);
    if (mZoomable == nullptr || item == nullptr)
        return;
    juce::Viewport& viewport = mZoomable->GetViewport();
    const juce::Rectangle<int> visible = viewport.getViewArea();
    // Row bounds are relative to this view. Adding the view's own position moves them into its
    // parent's coordinates, where they are compared with the visible area.
    const juce::Rectangle<int> bounds = item->getBounds() + getPosition();
    // The list scrolls up and down only: a row wider than the view (a
    // scroll bar over its right edge) is on screen when its height is.
    if (bounds.getY() >= visible.getY() && bounds.getBottom() <= visible.getBottom())
        return;
    // Centres the row: a row centred at 1000 in a visible height of 400 scrolls to 800. Near the
    // top, a centre of 100 would give -100 and becomes 0.
    const int y = std::max(0, bounds.getCentreY() - visible.getHeight() / 2);
    viewport.setViewPosition(visible.getX(), y);
}

// Switches the display between the unit, given as an empty name, and a named bank. The selection
// and anchor are dropped because their slot numbers referred to the set shown before.
void QuirvelHardwarePresetsView::ShowBank(const std::string& bankName)
{
    const bool bank = !bankName.empty();
    if (mBankNameText != nullptr)
    {
        mBankNameText->SetText(bank ? bankName : std::string("Quirvel"));
        mBankNameText->repaint();
    }
    // Set before UpdateItemStates, which passes this colour on to the rows.
    mHighlightColour = bank ? mBackupsTextColour : mHardwareTextColour;
    Emit(mToggleQVButton.get(), bank ? 0 : 1);
    mSelection.clear();
    mAnchorRow = -1;
    UpdateItemStates();
}

// Colours the toolbar while the loaded preset comes from the hardware side, with the bank or the
// unit colour, and resets it otherwise.
void QuirvelHardwarePresetsView::UpdateToolbarColor()
{
    if (mBrowser.IsLoadedFromHardware())
    {
        // Tested and called directly because the Emit helpers take signals with an int or with no
        // argument, not with a string. The pointer is null until the GUI asks for the signal.
        if (mSetToolbarColor)
            (*mSetToolbarColor)(HexColour(IsBankMode() ? mBackupsTextColour : mHardwareTextColour));
    }
    else
    {
        Emit(mResetToolbarColor.get());
    }
}

// ---------------------------------------------------------------- mouse and keys

void QuirvelHardwarePresetsView::LoadSlot(uint16_t slot)
{
    // Set before the mode is looked at, so keyPressed steps on from this slot in bank mode and in
    // unit mode alike.
    mBrowser.SetCurrentHardwareIndex(slot);
    if (IsBankMode())
    {
        mBrowser.LoadHardwareSlotInPlugin(slot);
        return;
    }
    // The unit may have changed the slot since it was read: its row is read
    // again, then the unit loads the slot and its edit buffer follows into
    // the instance. A job of the queue may write the slot while the read
    // runs (a reset, a paste): the read then counts for nothing and the row
    // shows what the job left.
    QuirvelPresetBrowserController& browser = mBrowser;
    // Taken before the read is handed over. Taken inside the worker, the mark would miss a job
    // that ran between the click and the start of the read.
    const QuirvelPresetBrowserController::JobMark since = mBrowser.MarkJobs();
    mBrowser.RunInBackground(
        [&browser, slot, since] {
            // A link busy or gone reads a placeholder: the row stays as it is.
            if (browser.IsHardwareSynchronised())
                (void)browser.DownloadPresetToMirror(slot, true, since);
        },
                             [this, alive = mAlive, slot] {
                                 // The view may have been destroyed, or switched to a bank, while
                                 // the read ran. In both cases loading the slot on the unit no
                                 // longer matches what is shown.
                                 if (!*alive || IsBankMode())
                                     return;
                                 RefreshSlotItem(slot);
                                 mBrowser.LoadPresetOnHardware(slot, true);
                             });
}

// Shift extends a range from the anchor, Ctrl or Command adds or removes one row, the right button
// opens the menu, and a plain click selects and loads. The Shift and Ctrl paths that do not return
// early share the last lines, which move the anchor to the clicked row.
void QuirvelHardwarePresetsView::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    auto* item = dynamic_cast<QuirvelPresetComponent*>(component);
    if (item == nullptr)
        return;
    const uint16_t s = item->GetSlot();
    const bool shift = event.mods.isShiftDown();
    const bool ctrl = event.mods.isCtrlDown() || event.mods.isCommandDown();
    const bool right = event.mods.isPopupMenu();
    // With the anchor at 4, a click on 9 selects 4 to 9; with the anchor at 9, a click on 4
    // selects the same rows. Holding Ctrl as well keeps the rows selected before. The anchor then
    // moves to the clicked row, so the next range starts there.
    if (shift && mAnchorRow >= 0)
    {
        if (!ctrl)
            mSelection.clear();
        const uint16_t from = static_cast<uint16_t>(std::min<int32_t>(mAnchorRow, s));
        const uint16_t to = static_cast<uint16_t>(std::max<int32_t>(mAnchorRow, s));
        for (uint16_t slot = from; slot <= to; ++slot)
            mSelection.insert(slot);
    }
    else if (ctrl && !shift)
    {
        // Clicking a selected row again takes it out of the selection and leaves no anchor, so a
        // following Shift click has no range to extend. The right button is excluded: it must open
        // the menu on the row and not deselect it.
        if (mSelection.count(s) != 0 && !right)
        {
            mSelection.erase(s);
            mAnchorRow = -1;
            UpdateItemStates();
            return;
        }
        mSelection.insert(s);
    }
    else if (right)
    {
        // An existing selection is kept even when the clicked row is outside it. The anchor alone
        // moves, and ActedSlots uses that to tell which rows the menu applies to.
        if (mSelection.empty())
            mSelection.insert(s);
        mAnchorRow = s;
        UpdateItemStates();
        ShowItemMenu(item);
        return;
    }
    else if (!shift)
    {
        // Reduces a multiple selection, or one on another row, to the clicked row.
        if (mSelection.size() > 1 || mSelection.count(s) == 0)
        {
            mSelection.clear();
            mSelection.insert(s);
        }
        mAnchorRow = s;
        UpdateItemStates();
        // The release of a drag also arrives as a click. It may change the selection but must not
        // load the slot.
        if (!event.mouseWasDraggedSinceMouseDown())
        {
            SelectSlot(s);
            LoadSlot(s);
        }
        return;
    }
    mAnchorRow = s;
    UpdateItemStates();
    if (right)
        ShowItemMenu(item);
}

// Steps the current slot with the Up and Down keys and wraps at both ends; other keys go to the
// base class. The selection moves at once, while the load is left to a timer.
bool QuirvelHardwarePresetsView::keyPressed(const juce::KeyPress& key)
{
    const bool down = key.getKeyCode() == juce::KeyPress::downKey;
    const bool up = key.getKeyCode() == juce::KeyPress::upKey;
    if (!down && !up)
        return SmartComponent::keyPressed(key);
    const uint16_t current = mBrowser.GetCurrentHardwareIndex();
    // A stored index of 65535, which is -1 cast to uint16_t, lies beyond the slots and stands for
    // no current slot. Down then starts at slot 0 and Up at the last slot.
    const bool none = current >= kHardwareSlotCount;
    uint16_t next = 0;
    if (down)
        next = none || current == kHardwareSlotCount - 1 ? 0 : static_cast<uint16_t>(current + 1);
    else
        next = none || current == 0 ? static_cast<uint16_t>(kHardwareSlotCount - 1) : static_cast<uint16_t>(current - 1);
    // Stored before the timer starts because timerCallback reads the slot to load from here. It is
    // also what the next key press steps on from.
    mBrowser.SetCurrentHardwareIndex(next);
    // Starting a running timer begins its delay again, so while a key repeats quickly only the
    // slot it stops on is loaded.
    startTimer(kKeyLoadTimer, kKeyLoadDelayMs);
    SelectSlot(next);
    return true;
}

void QuirvelHardwarePresetsView::timerCallback(int timerId)
{
    // JUCE timers repeat until stopped; this makes both of them fire once for each start.
    stopTimer(timerId);
    if (timerId == kLoadIndexTimer)
    {
        // The unit settled on a slot: its preset comes into the instance and
        // the slot becomes the current one.
        mBrowser.RefreshCurrentHardwarePreset();
        // No current row: no current slot either (-1).
        mBrowser.SetCurrentHardwareIndex(static_cast<uint16_t>(mAnchorRow));
        // With an anchor of -1 this clears the selection, in step with the index 65535 just
        // stored, which keyPressed reads as no slot.
        SelectSlot(mAnchorRow);
        return;
    }
    if (timerId != kKeyLoadTimer)
        return;
    const uint16_t slot = mBrowser.GetCurrentHardwareIndex();
    // The current slot may have been reset to none between the key press and this call.
    if (slot >= kHardwareSlotCount)
        return;
    if (IsBankMode())
        mBrowser.LoadHardwareSlotInPlugin(slot);
    else
        mBrowser.LoadPresetOnHardware(slot, true);
}

// ---------------------------------------------------------------- signals, slots, popups

bool QuirvelHardwarePresetsView::RegisterSignalImpl(const std::string& name)
{
    // Creates a signal the first time its name is asked for and reuses it afterwards. A signal the
    // GUI does not ask for stays null, which the Emit helpers test.
    const auto make = [this, &name](auto& signal) {
        if (!signal)
        {
            // The type is taken from the unique_ptr passed in, so the one lambda serves signals
            // with different argument lists.
            signal = std::make_unique<typename std::decay_t<decltype(signal)>::element_type>();
            RegisterSignal(name, signal.get());
        }
        return true;
    };
    if (name == "ToggleQVButton")
        return make(mToggleQVButton);
    if (name == "ResetToolbarColor")
        return make(mResetToolbarColor);
    if (name == "SetToolbarColor")
        return make(mSetToolbarColor);
    if (name == "SetTransferDirection")
        return make(mSetTransferDirection);
    if (name == "HardwareBankLoaded")
        return make(mHardwareBankLoaded);
    return SmartComponent::RegisterSignalImpl(name);
}

// Binds slot names used in the GUI to actions of this view; unknown names go to the base class.
// Each lambda is wrapped in a std::function so that the slot's signature is explicit, such as
// void(int) for "PresetBrowserOpened".
bool QuirvelHardwarePresetsView::RegisterSlotImpl(const std::string& name)
{
    if (name == "BackupHardware")
        RegisterSlot(name, std::function<void()>([this] { BackupHardware(); }));
    else if (name == "HardwareViewIsInactive")
        RegisterSlot(name, std::function<void()>([this] {
                         mController.LoadBank({});
                         mBrowser.ClearLoadedFromHardware();
                         Emit(mToggleQVButton.get(), 0);
                         mController.RefreshBankNames(true);
                     }));
    else if (name == "ImportPresets")
        RegisterSlot(name, std::function<void()>([this] { ImportPresets(0); }));
    else if (name == "InitHardwareBackup")
        RegisterSlot(name, std::function<void()>([this] { AskInitBackup(); }));
    else if (name == "PresetBrowserOpened")
        RegisterSlot(name, std::function<void(int)>([this](int count) {
                         // A count of 0 starts nothing. Later openings are harmless as well, since
                         // LoadHardwarePresets returns unless the loading state is 0.
                         if (count > 0 && mBrowser.IsHardwareSynchronised())
                             LoadHardwarePresets();
                     }));
    else
        return SmartComponent::RegisterSlotImpl(name);
    return true;
}

void QuirvelHardwarePresetsView::Emit(boost::signals2::signal<void(int)>* signal, int value)
{
    if (signal != nullptr)
        (*signal)(value);
}

void QuirvelHardwarePresetsView::Emit(boost::signals2::signal<void()>* signal)
{
    if (signal != nullptr)
        (*signal)();
}

// Brings work to the message thread, where JUCE components may be touched. The flag is tested when
// the function runs, not when it is posted, so a view destroyed in between is left alone. The
// shared_ptr is held by the posted call, which lets the flag outlive the view.
void QuirvelHardwarePresetsView::PostWhileAlive(const std::shared_ptr<bool>& alive, std::function<void()> function)
{
    juce::MessageManager::callAsync([alive, function = std::move(function)] {
        if (*alive)
            function();
    });
}

void QuirvelHardwarePresetsView::ShowMessage(const std::string& title, const std::string& text)
{
    // A sink, when set, receives the message in place of the popup. ShowError follows the same
    // rule.
    if (mMessageSink)
    {
        mMessageSink(title, text);
        return;
    }
    PopupsHelper::ShowMessage(title, text, false);
}

void QuirvelHardwarePresetsView::ShowError(const std::string& text)
{
    if (mMessageSink)
    {
        mMessageSink("Error", text);
        return;
    }
    // Without a popup or a sink the error is dropped silently, so callers cannot count on the user
    // having seen it.
    if (mMessagePopup == nullptr)
        return;
    // The error look: its title "Error" and its icon.
    JuceKorvaneLib::MessagePopup& popup = *mMessagePopup;
    // The same popup also serves AskToContinue and Ask, so it is reset before the text of this use
    // is set.
    popup.Reset(JuceKorvaneLib::IMessagePopup::Error);
    popup.SetMessageText(text);
    popup.OpenComponent();
}

void QuirvelHardwarePresetsView::ShowProgress(const std::string& text, std::function<void()> cancel)
{
    ShowSynchronizationProgress(text, std::move(cancel));
}

void QuirvelHardwarePresetsView::SetProgress(float fraction)
{
    // Called on the message thread: the bar follows at once.
    if (mProgressPopup != nullptr)
        mProgressPopup->SetProgress(fraction);
}

void QuirvelHardwarePresetsView::CloseProgress()
{
    if (mProgressPopup != nullptr)
        mProgressPopup->CloseComponent();
}

// ---------------------------------------------------------------- the unit read and backed up

void QuirvelHardwarePresetsView::LoadHardwarePresets()
{
    // The state is 0 before a read, 1 while one runs and 2 once every slot has been read. Starting
    // from 0 alone prevents a second read beside a running one and a repeat after a complete one.
    if (mBrowser.GetLoadingState() != 0)
        return;
    mBrowser.SetLoadingState(1);
    // Shared by the popup's cancel action and the job. It is atomic because the two can run on
    // different threads, and reference-counted because either may be the last to use it.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    Emit(mSetTransferDirection.get(), 0);
    ShowProgress(kReadingText, [this, cancel] {
        cancel->store(true);
        mBrowser.ClearHardwarePresets();
        Emit(mHardwareBankLoaded.get());
    });
    QuirvelPresetBrowserController& browser = mBrowser;
    QuirvelHardwarePresetsController& model = mController;
    // The mirror emptied meanwhile (the link lost) stops the read.
    mBrowser.QueueJob("Loading hardware presets", QuirvelPresetBrowserController::kLoadingPriority,
                      [this, alive = mAlive, &browser, &model, cancel, clears = browser.GetClearCount()] {
                          // Common ending for the full, the stopped and the failed read. It is
                          // posted like the progress updates, so the popup closes and the rows
                          // refresh on the message thread.
                          const auto complete = [this, alive, &model] {
                              PostWhileAlive(alive, [this, &model] {
                                  CloseProgress();
                                  model.RescanResources();
                                  UpdateItemStates();
                                  Emit(mHardwareBankLoaded.get());
                              });
                          };
                          for (uint16_t slot = 0; slot < kHardwareSlotCount; ++slot)
                          {
                              // Checked before each slot, so a stop takes effect after the slot
                              // being read and not in the middle of it.
                              if (cancel->load() || browser.IsStopping() || browser.GetClearCount() != clears)
                              {
                                  // The state goes back to 0 only if nobody has emptied the
                                  // presets since this read was queued. After a clear a newer read
                                  // may already have set it to 1, and writing 0 here would let
                                  // another one start beside it.
                                  if (browser.GetClearCount() == clears)
                                      browser.SetLoadingState(0);
                                  complete();
                                  return;
                              }
                              // A failed read still has to close the progress popup; the exception
                              // then goes on to the queue.
                              try
                              {
                                  model.RefreshSlotFromHardware(slot, true);
                              }
                              catch (...)
                              {
                                  complete();
                                  throw;
                              }
                              // Runs from 0 to just below 1: with four slots the values would be
                              // 0, 0.25, 0.5 and 0.75. The end of the read closes the popup rather
                              // than filling the bar.
                              const float progress = static_cast<float>(slot) / kHardwareSlotCount;
                              PostWhileAlive(alive, [this, progress] { SetProgress(progress); });
                          }
                          browser.SetLoadingState(2);
                          complete();
                      });
}

// In bank mode this saves the shown bank directly. Otherwise it queues a backup of the unit, whose
// callback receives the new backup's name, or no value when the backup failed.
void QuirvelHardwarePresetsView::BackupHardware()
{
    if (IsBankMode())
    {
        if (!mBrowser.SaveBank(mController.GetBankName()))
            ShowError("Failed to save the bank");
        return;
    }
    Emit(mSetTransferDirection.get(), 0);
    auto alive = mAlive;
    mBrowser.QueueBackupUnit(SlotJobPopup::Of(*this, mAlive), [this, alive](std::optional<std::string> name) {
        if (!*alive)
            return;
        if (!name)
        {
            // A unit that is not synchronised (or no longer) gives nothing to
            // read: the musician is told so rather than left without a cause.
            ShowError(mBrowser.IsHardwareSynchronised() ? kFailedBackup : kFailedBackupNotSynchronised);
            return;
        }
        // A new backup exists, so the list of bank names has to be read again.
        mController.RefreshBankNames(true);
    });
}

// ---------------------------------------------------------------- the slot menu

std::set<uint16_t> QuirvelHardwarePresetsView::ActedSlots() const
{
    // A menu opened on a selected row acts on the whole selection; opened on a row outside it, it
    // acts on that row alone. With 2 and 3 selected, a right click on 3 gives {2, 3} and one on 7
    // gives {7}. Without an anchor the selection is used.
    if (mAnchorRow < 0 || mSelection.count(mAnchorRow) != 0)
        return SelectedSlots();
    return {static_cast<uint16_t>(mAnchorRow)};
}

// Builds the menu for the clicked slot. It relies on the anchor having been moved to that row
// first, as the right click does, because Rename is enabled by comparing the anchor with the
// selection.
juce::PopupMenu QuirvelHardwarePresetsView::BuildMenu(uint16_t slot) const
{
    // The factory bank may be copied from but not changed, so Init, Paste and Import here are
    // disabled for it and Rename is left out.
    const bool notFactory = mController.GetBankName() != kFactoryBank;
    const bool init = mController.GetSummary(slot).isInit;
    const bool one = mSelection.size() == 1;
    juce::PopupMenu menu;
    menu.addItem(kMenuInit, "Init", notFactory);
    menu.addItem(kMenuCopy, "Copy");
    menu.addItem(kMenuPaste, "Paste", notFactory && !mController.GetClipboard().empty());
    menu.addItem(kMenuAddToBank, "Add To Bank");
    // The save form handles one preset, so it needs a single selected row and an occupied slot.
    menu.addItem(kMenuSaveToLibrary, "Save To Library", one && !init);
    menu.addSeparator();
    menu.addItem(kMenuImportHere, "Import here", notFactory && init);
    if (notFactory && !init)
    {
        const bool currentSelected = mAnchorRow >= 0 && mSelection.count(mAnchorRow) != 0;
        // Renaming applies to the clicked slot alone. It is offered when just one row is selected,
        // or when the clicked row lies outside the selection and so cannot be mistaken for a
        // rename of several.
        menu.addItem(kMenuRename, "Rename", one || !currentSelected);
        menu.addSeparator();
    }
    if (mBrowser.IsHardwareSynchronised())
        menu.addItem(kMenuSendToQuirvel, "Send to Quirvel");
    return menu;
}

// Init, Copy and Send to Quirvel work on ActedSlots, and so does Add To Bank once a bank has been
// chosen. Paste, Import here, Save To Library and Rename use the clicked slot.
void QuirvelHardwarePresetsView::RunMenuChoice(uint16_t slot, int choice)
{
    switch (choice)
    {
    case kMenuInit:
        mController.ResetSlots(ActedSlots());
        break;
    case kMenuCopy:
        Copy(ActedSlots());
        break;
    case kMenuPaste:
        Paste(slot);
        break;
    case kMenuAddToBank:
        AskAddToBank();
        break;
    case kMenuSaveToLibrary:
        SaveToLibrary(slot);
        break;
    case kMenuImportHere:
        ImportPresets(slot);
        break;
    case kMenuRename:
        AskRename(slot);
        break;
    case kMenuSendToQuirvel:
        SendToHardware(ActedSlots());
        break;
    default:
        // Reached when the result matches no item, for instance when the menu was dismissed; the
        // rows are only brought up to date.
        UpdateItemStates();
        break;
    }
}

void QuirvelHardwarePresetsView::Copy(const std::set<uint16_t>& slots)
{
    // A bank is copied at once on the calling thread. Slots of the unit may have to be fetched, so
    // that copy runs in the background behind a waiting message, which the completion callback
    // closes.
    if (IsBankMode())
    {
        mController.CopySlots(slots);
        return;
    }
    {
        PopupsHelper::ShowMessage("Copy selected slots", "Retrieving presets from the Quirvel, please wait...", true);
    }
    // Read beside the queue's commands: a long one does not hold the copy.
    QuirvelHardwarePresetsController& model = mController;
    mBrowser.RunInBackground([&model, slots] { model.CopySlots(slots); },
                             [this, alive = mAlive] {
                                 if (*alive)
                                     HideMessage();
                             });
}

void QuirvelHardwarePresetsView::HideMessage()
{
    if (mMessagePopup != nullptr)
        mMessagePopup->CloseComponent();
}

// Writes the clipboard into consecutive slots from the given one on, replacing what they hold. The
// popup is opened for the unit only, with an empty cancel action. Menu pastes and every accepted
// drop end up here.
void QuirvelHardwarePresetsView::Paste(uint16_t first)
{
    if (!IsBankMode())
    {
        Emit(mSetTransferDirection.get(), 1);
        ShowProgress(kWritingText, {});
    }
    QuirvelPresetBrowserController& browser = mBrowser;
    QuirvelHardwarePresetsController& model = mController;
    mBrowser.QueueJob("Uploading presets", 0, [this, alive = mAlive, &browser, &model, first] {
        // The clipboard as it stands when the command runs, emptied by it: a
        // second paste queued behind this one finds nothing left to write.
        const std::vector<HardwarePresetSlot> clipboard = model.TakeClipboard();
        std::size_t written = 0;
        for (const HardwarePresetSlot& entry : clipboard)
        {
            // Writing stops at the last slot: four presets pasted on the last but one slot fill
            // two, and the other two are gone with the emptied clipboard.
            const std::size_t slot = first + written;
            if (slot >= kHardwareSlotCount || browser.IsStopping())
                break;
            browser.UpdatePreset(static_cast<uint16_t>(slot), entry);
            // Done before the row refresh is posted, which reads this summary.
            model.RefreshSummary(static_cast<uint16_t>(slot));
            ++written;
            const float progress = static_cast<float>(written) / static_cast<float>(clipboard.size());
            PostWhileAlive(alive, [this, progress] { SetProgress(progress); });
        }
        // The rows of the whole clipboard's span are refreshed, each followed
        // by its share of the progress.
        const std::size_t end = first + clipboard.size();
        // The span is cut at the last slot. Three entries pasted at 10 give an end of 13 and
        // refresh rows 10, 11 and 12.
        PostWhileAlive(alive, [this, first, end] {
            for (std::size_t slot = first; slot < end && slot < kHardwareSlotCount; ++slot)
            {
                RefreshSlotItem(static_cast<uint16_t>(slot));
                SetProgress(static_cast<float>(slot) / static_cast<float>(end));
            }
            CloseProgress();
        });
    });
}

// Opens the file chooser behind a waiting message. The message is up before the choice is made, so
// a cancelled choice has to close it here, while a real one leaves that to ImportFiles.
void QuirvelHardwarePresetsView::ImportPresets(uint16_t first)
{
    PopupsHelper::ShowMessage("Import", "Importing, please wait...", true);
    auto alive = mAlive;
    JuceKorvaneLib::LaunchFileChooser(
        {"Import", "*.qrvx,*.qrvdump", mController.GetLastImportFolder().string()},
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles |
            juce::FileBrowserComponent::canSelectMultipleItems,
        [this, alive, first](const std::vector<std::string>& chosen) {
            if (!*alive)
                return;
            if (chosen.empty())
            {
                HideMessage();
                return;
            }
            ImportFiles(first, std::vector<std::filesystem::path>(chosen.begin(), chosen.end()));
        });
}

// Reads all the files first, then places their presets in free slots from the given one on;
// occupied slots are skipped, never overwritten. The reading happens on the calling thread and the
// writing in the background.
void QuirvelHardwarePresetsView::ImportFiles(uint16_t first, const std::vector<std::filesystem::path>& files)
{
    if (!files.empty())
        mController.SetLastImportFolder(files.front().parent_path());
    std::vector<JuceKorvaneLib::PresetData> presets;
    for (const auto& file : files)
    {
        // A file that cannot be read is logged and skipped, and the presets of the other files are
        // still imported.
        try
        {
            for (JuceKorvaneLib::PresetData& preset : mController.ImportPresetFile(file))
                presets.push_back(std::move(preset));
        }
        catch (const std::exception& e)
        {
            CLog::Log("preset", kLogError, "An error occured while importing ", file.string(), " : ", e.what());
        }
    }
    // Placed on a thread of its own: each preset written goes to the unit
    // before the next free slot is looked for.
    QuirvelPresetBrowserController& browser = mBrowser;
    QuirvelHardwarePresetsController& model = mController;
    mBrowser.RunInBackground(
        [&browser, &model, presets = std::move(presets), first] {
            std::size_t slot = first;
            for (const auto& preset : presets)
            {
                // Looks for the next free slot at or after the last one used. Starting at 5 with 5
                // and 7 occupied, two presets go to 6 and 8.
                while (slot < kHardwareSlotCount && !browser.GetSlot(static_cast<uint16_t>(slot)).isInit)
                    ++slot;
                // Returning false selects the second callback, which reports the incomplete copy.
                // Presets placed before that point stay in their slots.
                if (slot >= kHardwareSlotCount || browser.IsStopping())
                    return false;
                browser.UpdatePreset(static_cast<uint16_t>(slot), HardwarePresetSlot{preset, false});
                model.RefreshSummary(static_cast<uint16_t>(slot));
                ++slot;
            }
            return true;
        },
        [this, alive = mAlive] {
            if (!*alive)
                return;
            UpdateItemStates();
            HideMessage();
        },
        [this, alive = mAlive] {
            if (!*alive)
                return;
            UpdateItemStates();
            ShowMessage(QuirvelHardwarePresetsController::kIncompleteCopyTitle,
                        QuirvelHardwarePresetsController::kNotEnoughSlotsText);
        });
}

void QuirvelHardwarePresetsView::AskRename(uint16_t slot)
{
    // The popup answers later, so the flag is copied here and tested when the name arrives.
    auto alive = mAlive;
    (void)OpenNameInputPopup(mShared, "Rename Preset", mController.GetSummary(slot).name,
                             [this, alive, slot](const std::string& text) {
                                 if (*alive)
                                     RenameSlot(slot, text);
                                 return true;
                             });
}

// Creates a bank under the given name, made unique first. An empty name counts as a failure. The
// result is also what AskInitBackup returns to the name popup, after the error has been shown.
bool QuirvelHardwarePresetsView::InitBackup(const std::string& name)
{
    bool created = false;
    if (!name.empty())
    {
        // A copy is needed because MakeUniqueBankName changes its argument in place.
        std::string unique = name;
        mController.MakeUniqueBankName(unique);
        created = mBrowser.CreateBank(unique);
        mController.RefreshBankNames(true);
    }
    if (!created)
        ShowError("Failed to initialize a Quirvel backup");
    return created;
}

void QuirvelHardwarePresetsView::AskInitBackup()
{
    auto alive = mAlive;
    (void)OpenNameInputPopup(mShared, "Initialize new Quirvel Backup", "My Backup",
                             [this, alive](const std::string& text) { return *alive ? InitBackup(text) : true; });
}

// Queues the renaming of one slot: read the preset, replace its name, write it back, refresh the
// row. An empty name or a free slot ends in the error message and nothing is written.
void QuirvelHardwarePresetsView::RenameSlot(uint16_t slot, const std::string& name)
{
    // Read now and captured, so a switch between unit and bank before the job runs does not change
    // where the preset is read from.
    const bool bank = IsBankMode();
    QuirvelPresetBrowserController& browser = mBrowser;
    QuirvelHardwarePresetsController& model = mController;
    mBrowser.QueueJob("Renaming preset", 0, [this, alive = mAlive, &browser, &model, slot, name, bank] {
        if (name.empty())
        {
            PostWhileAlive(alive, [this] { ShowError(kFailedRename); });
            return;
        }
        // On the unit the slot is read again before the write, because the whole preset is written
        // back and not just its name; an outdated copy would overwrite a newer sound.
        HardwarePresetSlot value = bank ? browser.GetSlot(slot) : browser.DownloadPresetToMirror(slot, false);
        if (value.isInit)
        {
            PostWhileAlive(alive, [this] { ShowError(kFailedRename); });
            return;
        }
        // The limit counts bytes and not characters. An accented letter takes two or more bytes in
        // UTF-8, so such a name holds fewer letters.
        value.preset.mId.mName = CutUtf8(name, kNameBytes);
        browser.UpdatePreset(slot, value);
        model.RefreshSummary(slot);
        // The current slot is loaded again, after a short pause, since what was loaded before
        // still carries the old name. Other slots need no reload.
        if (browser.GetCurrentHardwareIndex() == slot)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            browser.LoadPresetOnHardware(slot, false);
        }
        PostWhileAlive(alive, [this, slot] { RefreshSlotItem(slot); });
    });
}

// Writes the given slots to the unit in ascending order. Cancelling takes effect before the next
// slot, and slots already written stay written.
void QuirvelHardwarePresetsView::SendToHardware(const std::set<uint16_t>& slots)
{
    Emit(mSetTransferDirection.get(), 1);
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    ShowProgress(kWritingText, [cancel] { cancel->store(true); });
    // Written on a thread of its own, beside the queue's commands: a long one
    // does not hold the send, and each slot reaches the unit before the next
    // one is written.
    QuirvelPresetBrowserController& browser = mBrowser;
    // Captured before the work starts, so a click made during the transfer does not change which
    // slot is treated as the current one.
    const int32_t current = mAnchorRow;
    mBrowser.RunInBackground(
        [this, alive = mAlive, &browser, slots, cancel, current] {
            std::size_t k = 0;
            for (const uint16_t slot : slots)
            {
                if (cancel->load() || browser.IsStopping())
                    break;
                (void)browser.WritePresetToQuirvel(slot, slot == current);
                // The counter is raised after use: four slots post 0, 0.25, 0.5 and 0.75, and the
                // completion callback closes the popup. An empty set never enters the loop, so
                // there is no division by zero.
                const float progress = static_cast<float>(k++) / static_cast<float>(slots.size());
                PostWhileAlive(alive, [this, progress] { SetProgress(progress); });
            }
        },
        [this, alive = mAlive] {
            if (*alive)
                CloseProgress();
        });
}

// ---------------------------------------------------------------- the bound slot parameters

void QuirvelHardwarePresetsView::UpdateViewFromModel(int paramId)
{
    // Internal parameters carry the top bit and read negative: only -1 is
    // no parameter.
    if (paramId == -1)
        return;
    // Finds which bound parameter changed by comparing ids in the order of SlotParamNames, then
    // turns its value into a slot. An id that matches none of them is ignored.
    for (std::size_t which = 0; which < SlotParamNames().size(); ++which)
    {
        if (GetOrderedId(which) != paramId)
            continue;
        if (JuceKorvaneLib::DeclarativeUI::IParameterController* parameter = GetParameterController(paramId))
            OnSlotParam(which, SlotOfValue(parameter->GetValue()));
        return;
    }
}

// Reacts to a slot number sent through a parameter. A save notification queues a fresh read of the
// slot and then loads it; a load index only starts a timer. In unit mode any of the parameters
// also moves the selection to the slot.
void QuirvelHardwarePresetsView::OnSlotParam(std::size_t which, uint16_t slot)
{
    if (which == kNotifyPresetSaveIndex)
    {
        // The unit stored a preset into the slot: its row is read again.
        QuirvelHardwarePresetsController& model = mController;
        mBrowser.QueueJob("Refreshing a saved slot", 0, [this, alive = mAlive, &model, slot] {
            model.RefreshSlotFromHardware(slot, true);
            PostWhileAlive(alive, [this, slot] {
                // Tested again here because the view may have changed to a bank while the job
                // waited; the row would then belong to another set.
                if (!IsBankMode())
                    RefreshSlotItem(slot);
                mBrowser.LoadPresetOnHardware(slot, true);
            });
        });
    }
    else if (which == kLoadPresetIndex)
    {
        // Each new value restarts the delay, so when the index runs through several slots the
        // timer fires once, after the last.
        startTimer(kLoadIndexTimer, kLoadIndexDelayMs);
    }
    // Selecting sets mAnchorRow, which the timer started above later reads as the slot to make
    // current. When the anchor is already there nothing is done, which keeps a multiple selection
    // and the scroll position.
    if (!IsBankMode() && static_cast<int32_t>(slot) != mAnchorRow)
        SelectSlot(slot);
}

// ---------------------------------------------------------------- the transfer popup of the model's jobs

void QuirvelHardwarePresetsView::ShowTransfer(int direction, std::function<void()> onCancel)
{
    Emit(mSetTransferDirection.get(), direction);
    // Direction 0 means reading from the unit; any other value shows the writing text.
    ShowProgress(direction == 0 ? kReadingText : kWritingText, std::move(onCancel));
}

void QuirvelHardwarePresetsView::AskToContinue(const std::string& title, const std::string& text,
                                               std::function<void()> onYes)
{
    // Without a popup the question is not asked and the action does not run, which equals a
    // "Cancel".
    if (mMessagePopup == nullptr)
        return;
    JuceKorvaneLib::MessagePopup& popup = *mMessagePopup;
    popup.Reset(JuceKorvaneLib::IMessagePopup::Warning);
    popup.SetTitleText(title);
    popup.SetMessageText(text);
    // The answer comes later, so the flag is tested when the button is pressed.
    popup.SetPopupButton(1, "Yes", [alive = mAlive, onYes = std::move(onYes)] {
        if (*alive)
            onYes();
        return true;
    });
    popup.SetPopupButton(2, "Cancel", [] { return true; });
    popup.OpenComponent();
}

void QuirvelHardwarePresetsView::SetTransferProgress(float fraction)
{
    SetProgress(fraction);
}

void QuirvelHardwarePresetsView::EndTransfer()
{
    CloseProgress();
}

// ---------------------------------------------------------------- Add To Bank

void QuirvelHardwarePresetsView::AskAddToBank()
{
    const std::string proposed = IsBankMode() ? mController.GetBankName() : std::string("QUIRVEL");
    auto alive = mAlive;
    // One callback serves both ways of choosing a bank. The slots are worked out only when it
    // runs, from the selection at that moment.
    auto chosen = [this, alive](const std::string& name) {
        if (*alive)
            ImplAddToBank(name);
    };
    // A chooser function, when set, takes the place of the popup.
    if (mBankChooser)
    {
        mBankChooser(proposed, chosen);
        return;
    }
    if (mBankCombobox == nullptr)
        return;
    mBankCombobox->Reset(JuceKorvaneLib::IMessagePopup::Save);
    mBankCombobox->Configure("Choose bank to add your presets", proposed, chosen);
    mBankCombobox->OpenComponent();
}

// Puts a question with up to three answers, through the sink when one is set and otherwise in the
// message popup. It returns without waiting; the chosen answer's action runs when its button is
// pressed.
void QuirvelHardwarePresetsView::Ask(const std::string& title, const std::string& message,
                                     std::vector<Choice> choices)
{
    if (mQuestionSink)
    {
        mQuestionSink(title, message, std::move(choices));
        return;
    }
    if (mMessagePopup == nullptr)
        return;
    JuceKorvaneLib::MessagePopup& popup = *mMessagePopup;
    popup.Reset(JuceKorvaneLib::IMessagePopup::Info);
    popup.SetTitleText(title);
    popup.SetMessageText(message);
    // Popup buttons count from 1 and choices from 0, hence the offset. A choice with an empty
    // action, like "Stop" in ImplAddToBank, does nothing when pressed.
    for (std::size_t i = 0; i < choices.size() && i < 3; ++i)
        popup.SetPopupButton(static_cast<int32_t>(i + 1), choices[i].first, [action = choices[i].second] {
            if (action)
                action();
            return true;
        });
    popup.OpenComponent();
}

// Adds the acted slots to a bank. They are split into those new to the bank and those already
// there; with none of the latter they are added at once, otherwise the user decides first.
void QuirvelHardwarePresetsView::ImplAddToBank(const std::string& bankName)
{
    JuceKorvaneLib::IPresetManager* manager = mBrowser.GetLibraryManager();
    // Without a library manager the factory bank counts as not writable.
    if (bankName == kFactoryBank && !(manager != nullptr && manager->CanWriteFactoryPresets()))
    {
        ShowError("You can not add presets to factory bank. Abort.");
        return;
    }
    if (bankName.empty())
    {
        ShowError("You have to select a bank name. Abort.");
        return;
    }
    const std::set<uint16_t> acted = ActedSlots();
    std::set<uint16_t> fresh;
    std::map<uint16_t, std::string> named;
    mController.SplitByExistence(acted, bankName, fresh, named);
    std::set<uint16_t> existing;
    // The map yields its keys in ascending order, so the end of the set is the right place hint
    // for each insertion.
    for (const auto& [slot, name] : named)
        existing.insert(existing.end(), slot);
    if (existing.empty())
    {
        std::string error;
        // A failure without a text shows nothing.
        if (!mController.AddUniquePresetsToBank(bankName, fresh, false, error) && !error.empty())
            ShowError(error);
        return;
    }
    const std::size_t n = acted.size();
    const std::size_t e = existing.size();
    const std::string message = "Adding " + std::to_string(n) + " preset" + (n > 1 ? "s" : "") + " to bank : " +
                                bankName + ". " + std::to_string(e) + " preset" + (e > 1 ? "s" : "") +
                                " already exist" + (e > 1 ? "s" : "") + " in bank.";
    QuirvelHardwarePresetsController& model = mController;
    // Runs when the user answers, so the sets and the bank name are captured by value. Both
    // answers add the new presets; keepBoth matters for the existing ones only, true for "Keep
    // All" and false for "Replace". A failure of the first step is logged and the second still
    // runs.
    const auto add = [alive = mAlive, &model, bankName, fresh, existing](bool keepBoth) {
        if (!*alive)
            return;
        std::string error;
        if (!model.AddUniquePresetsToBank(bankName, fresh, false, error))
            KLOG_LOC("preset", kLogError, error);
        std::string second;
        if (!model.AddUniquePresetsToBank(bankName, existing, keepBoth, second))
            KLOG_LOC("preset", kLogError, second);
    };
    Ask("Add to bank", message,
        {{"Keep All", [add] { add(true); }}, {"Replace", [add] { add(false); }}, {"Stop", {}}});
}

// ---------------------------------------------------------------- Save To Library

std::pair<JuceKorvaneLib::PresetDataId, bool>
QuirvelHardwarePresetsView::SaveIdentityOf(const JuceKorvaneLib::PresetData& preset)
{
    constexpr int32_t kLibraryHostInstrument = 60;
    JuceKorvaneLib::PresetDataId identity = preset.mId;
    bool onePart = false;
    // For a single-mode preset of this instrument the form proposes the identity of its first
    // child. The flag is set even when there are no children, and the preset's own identity is
    // then kept.
    if (preset.mId.mInstrumentId == kLibraryHostInstrument && preset.mId.mMode == JuceKorvaneLib::PresetDataId::eMode_Single)
    {
        onePart = true;
        if (!preset.mChildren.empty())
            identity = preset.mChildren.front();
    }
    // A subtype equal to the type adds no information, so the default subtype of that type is
    // proposed, when there is one.
    if (identity.mType == identity.mSubtype)
    {
        const std::string subtype = JuceKorvaneLib::GetDefaultSubtype(identity.mType);
        if (!subtype.empty())
            identity.mSubtype = subtype;
    }
    return {identity, onePart};
}

void QuirvelHardwarePresetsView::SaveToLibrary(uint16_t slot)
{
    // Remembered for PopupSaveOk, which receives the edited identity but no slot number.
    mPendingSlot = slot;
    QuirvelPresetBrowserController& browser = mBrowser;
    const bool bank = IsBankMode();
    mBrowser.QueueJob("Reading a preset to save", 0, [this, alive = mAlive, &browser, slot, bank] {
        // A slot of the unit is read again first, so that the form and the later save work from
        // its current content. A bank slot is used as it stands.
        if (!bank)
            (void)browser.DownloadPresetToMirror(slot, false);
        PostWhileAlive(alive, [this, slot] {
            const auto [identity, onePart] = SaveIdentityOf(mBrowser.GetSlot(slot).preset);
            if (mSaveForm)
            {
                mSaveForm(identity, onePart);
                return;
            }
            if (mSavePopup == nullptr)
                return;
            // The view passes itself to the form; the confirmed identity comes back through
            // PopupSaveOk.
            mSavePopup->Open(identity, this, onePart ? 1 : 0);
            mSavePopup->ShowSavePopup();
        });
    });
}

void QuirvelHardwarePresetsView::PopupSaveOk(const JuceKorvaneLib::PresetDataId& identity, bool)
{
    constexpr int32_t kProductInstrument = 66;
    // A negative value means no save is pending.
    if (mPendingSlot < 0 || mPendingSlot >= static_cast<int32_t>(kHardwareSlotCount))
        return;
    const JuceKorvaneLib::PresetData current = mBrowser.GetSlot(static_cast<uint16_t>(mPendingSlot)).preset;
    // The edited identity over the slot's sound.
    JuceKorvaneLib::PresetData preset =
        JuceKorvaneLib::PresetData::MakePresetToSave(identity, current, 0, kProductInstrument);
    // The sound is taken from the slot as it is at confirmation time; only the identity comes from
    // the form.
    preset.mParameters = current.mParameters;
    preset.mDataParameters = current.mDataParameters;
    JuceKorvaneLib::IPresetManager* manager = mBrowser.GetLibraryManager();
    bool saved = false;
    // A preset without parameters or without a pack is not saved; it ends in the log entry below,
    // like a failed write.
    if (manager != nullptr && !preset.mParameters.empty() && !preset.mId.mPack.empty())
        saved = manager->SavePresetFileAndUpdatePresetList(preset, 0, false, 1).ok;
    if (!saved)
        CLog::Log("preset", kLogError, "Could not save the slot's preset ", identity.ToString());
}

// ---------------------------------------------------------------- dragging out

void QuirvelHardwarePresetsView::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event)
{
    auto* item = dynamic_cast<QuirvelPresetComponent*>(component);
    if (item == nullptr)
        return;
    const juce::Point<int> moved = event.getOffsetFromDragStart();
    // The distance is the straight line from the press: 3 across and 4 down make 5. Small
    // movements during a click stay below the limit and do not start a drag.
    if (std::lround(moved.getDistanceFromOrigin()) <= kDragDistance)
        return;
    (void)MaybeStartDrag(item->GetSlot(), event.getMouseDownPosition(),
                         event.mods.isCtrlDown() || event.mods.isCommandDown());
}

// Prepares the selection and the dragged slots, then starts a drag with a picture of the rows.
// Returns true only if the drag was started. Mouse moves keep arriving during a drag, so a
// container that is already dragging ends the call at once.
bool QuirvelHardwarePresetsView::MaybeStartDrag(uint16_t pressed, juce::Point<int> offset, bool ctrl)
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (container != nullptr && container->isDragAndDropActive())
        return false;
    // Dragging an unselected row drags that row alone, or adds it to the selection when Ctrl or
    // Command is held. Dragging a selected row takes the whole selection along.
    if (mSelection.count(pressed) == 0)
    {
        if (!ctrl)
            mSelection.clear();
        mSelection.insert(pressed);
    }
    const bool bank = IsBankMode();
    // DropAt reads this back to choose its path. Bank slots are copied to the clipboard right
    // here, while slots of the unit are fetched only once they are dropped.
    mController.SetDraggedSlots(SelectedSlots(), !bank);
    if (bank)
        mController.CopySlots(SelectedSlots());
    UpdateItemStates();
    if (container == nullptr)
        return false;
    // The selected rows one under another, at 0.7.
    const int height = GetScaledItemHeight();
    const int width = std::max(1, getWidth());
    // One row height for each selected slot, so three rows of 37 make a picture 111 high. The
    // minimum of 1 avoids an empty image.
    juce::Image image(juce::Image::ARGB, width, std::max(1, height * static_cast<int>(mSelection.size())), true);
    {
        juce::Graphics g(image);
        int y = 0;
        for (const uint16_t slot : SelectedSlots())
        {
            if (QuirvelPresetComponent* item = GetItem(slot))
            {
                // In JUCE setOrigin is relative to the current origin. Restoring the state after
                // each row keeps the offsets from adding up.
                juce::Graphics::ScopedSaveState state(g);
                g.setOrigin(0, y);
                item->paintEntireComponent(g, false);
            }
            y += height;
        }
    }
    image.multiplyAllAlphas(0.7f);
    container->startDragging(juce::String(kDragDescription), this, juce::ScaledImage(image), false, &offset);
    return true;
}

// Hands the selected presets to another drop target, in slot order and as the controller holds
// them now, without a new read of the unit. The string beside each preset stays empty.
std::vector<std::pair<JuceKorvaneLib::PresetData, std::string>> QuirvelHardwarePresetsView::GetDraggedPresets()
{
    std::vector<std::pair<JuceKorvaneLib::PresetData, std::string>> out;
    for (const uint16_t slot : SelectedSlots())
    {
        // A free slot says so in its preset's identity: the target can tell
        // it from a preset named "Init".
        HardwarePresetSlot value = mBrowser.GetSlot(slot);
        value.preset.mId.mIsInitPreset = value.isInit ? 1 : 0;
        out.emplace_back(std::move(value.preset), std::string());
    }
    return out;
}

// ---------------------------------------------------------------- dropping in

int QuirvelHardwarePresetsView::SlotAt(juce::Point<int> position) const
{
    // Row bounds and the position are both in this view's coordinates. Gaps, hidden rows and the
    // space below the last row give -1.
    for (std::size_t slot = 0; slot < mRows.size(); ++slot)
        if (mRows[slot]->isVisible() && mRows[slot]->getBounds().contains(position))
            return static_cast<int>(slot);
    return -1;
}

bool QuirvelHardwarePresetsView::isInterestedInDragSource(const SourceDetails& details)
{
    // Drags of the view itself are accepted for moving slots. Other preset sources are accepted
    // unless they carry the same description as this view's own drags.
    if (details.sourceComponent.get() == this)
        return true;
    return dynamic_cast<JuceKorvaneLib::IPresetDragSource*>(details.sourceComponent.get()) != nullptr &&
           details.description.toString() != kDragDescription;
}

void QuirvelHardwarePresetsView::itemDragEnter(const SourceDetails& details)
{
    mDropSlots.clear();
    mDropHovering = true;
    itemDragMove(details);
}

// Recomputes from scratch, at each move, the slots a drop here would fill, and scrolls the list
// near its edges. While mDropHovering is set the rows show these slots in place of the selection.
void QuirvelHardwarePresetsView::itemDragMove(const SourceDetails& details)
{
    mDropHovering = true;
    mDropSlots.clear();
    const int first = SlotAt(details.localPosition);
    if (first >= 0)
    {
        std::size_t count = 1;
        if (details.sourceComponent.get() == this)
            count = std::max<std::size_t>(1, mController.GetDraggedSlots().size());
        else if (auto* source = dynamic_cast<JuceKorvaneLib::IPresetDragSource*>(details.sourceComponent.get()))
            count = static_cast<std::size_t>(std::max(1, source->GetDraggedPresetCount()));
        // Mirrors what Paste does: three presets over slot 10 mark 10, 11 and 12, and the run is
        // cut at the last slot.
        for (std::size_t k = 0; k < count && first + k < kHardwareSlotCount; ++k)
            mDropSlots.insert(static_cast<uint16_t>(first + k));
    }
    if (mZoomable != nullptr)
    {
        // The scroller expects the position in its own coordinates, not in those of the list it
        // scrolls.
        const juce::Point<int> at = mZoomable->getLocalPoint(this, details.localPosition);
        mZoomable->AutoScrollAt(at.x, at.y, 20, 10);
    }
    UpdateItemStates();
}

void QuirvelHardwarePresetsView::itemDragExit(const SourceDetails&)
{
    mDropHovering = false;
    mDropSlots.clear();
    UpdateItemStates();
    repaint();
}

void QuirvelHardwarePresetsView::itemDropped(const SourceDetails& details)
{
    const int slot = SlotAt(details.localPosition);
    // The hover state ends before the drop is carried out, so the rows go back to showing the
    // selection. A drop outside the rows does only this.
    mDropHovering = false;
    mDropSlots.clear();
    if (slot >= 0)
        DropAt(static_cast<uint16_t>(slot), details);
    UpdateItemStates();
    repaint();
}

// Handles three origins: presets of another source, slots dragged from a bank, and slots dragged
// from the unit. Each brings its presets into the clipboard and lets Paste write them. Nothing can
// be dropped on the factory bank.
void QuirvelHardwarePresetsView::DropAt(uint16_t slot, const SourceDetails& details)
{
    if (mController.GetBankName() == kFactoryBank)
        return;
    if (details.sourceComponent.get() != this)
    {
        auto* source = dynamic_cast<JuceKorvaneLib::IPresetDragSource*>(details.sourceComponent.get());
        if (source == nullptr)
            return;
        std::vector<JuceKorvaneLib::PresetData> presets;
        for (auto& [preset, path] : source->TakeDraggedPresets())
            presets.push_back(std::move(preset));
        if (presets.empty())
            return;
        // The drop replaces what was copied before; Paste then empties the clipboard when its job
        // runs.
        mController.SetClipboard(presets);
        Paste(slot);
        return;
    }
    if (!mController.IsDragFromHardware())
    {
        // MaybeStartDrag already copied the bank slots when the drag began.
        Paste(slot);
        return;
    }
    // Slots of the unit moved on the unit: read in full first, then written
    // from the drop slot on.
    const std::set<uint16_t> dragged = mController.GetDraggedSlots();
    Emit(mSetTransferDirection.get(), 0);
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    ShowProgress(kReadingText, [cancel] { cancel->store(true); });
    // Read beside the queue's commands; the paste that follows is queued.
    QuirvelPresetBrowserController& browser = mBrowser;
    QuirvelHardwarePresetsController& model = mController;
    mBrowser.RunInBackground(
        [this, alive = mAlive, &browser, &model, dragged, cancel] {
            std::vector<JuceKorvaneLib::PresetData> presets;
            std::size_t k = 0;
            for (const uint16_t from : dragged)
            {
                if (cancel->load() || browser.IsStopping())
                    return false;
                // Reads go into a local list, so a cancelled transfer leaves the clipboard as it
                // was and writes nothing.
                presets.push_back(browser.DownloadPreset(from, false).preset);
                const float progress = static_cast<float>(++k) / static_cast<float>(dragged.size());
                PostWhileAlive(alive, [this, progress] { SetProgress(progress); });
            }
            // All slots are read before the first write because source and target can overlap.
            // With 3 and 4 dropped on 4, slot 4 receives the old 3 and slot 5 the old 4; writing
            // one at a time would have lost the old 4. Slot 3 itself is not changed.
            model.SetClipboard(presets);
            return true;
        },
        [this, alive = mAlive, slot] {
            if (*alive)
                Paste(slot);
        },
        [this, alive = mAlive] {
            if (*alive)
                CloseProgress();
        });
}

} // namespace Korvane::Quirvel
