/*
 * Shows the mappings of the selected macro as a row of container buttons with range knobs and
 * envelope editors, and lets the user select, add and delete them. InitAfterAllGUILoaded finds the
 * widgets, which are held as plain pointers; until it has succeeded, Refresh does nothing. From
 * then on Refresh is the central step: it reads the mapping manager, rebinds the widgets to
 * parameter ids and recomputes texts, visibility and toggle states. Clicks, keys and the context
 * menu change the manager first and refresh afterwards. The toggle states of the container buttons
 * are themselves the selection, with mAnchor as the fixed end of a Shift range.
 */
#include "wrapperlib/Macros/MacroContentPanel.h"

#include <algorithm>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "wrapperlib/Macros/ParamMappingInternal.h"
#include "wrapperlib/Params/BaseParameter.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/buttons/ButtonBase.h"
#include "jucekorvanelib/widgets/envelopes/BasicMultiPointEnvelopEditor.h"
#include "jucekorvanelib/widgets/sliders/ISlider.h"
#include "jucekorvanelib/widgets/text/TextBoxControlled.h"

namespace Korvane::WrapperLib {

using JuceKorvaneLib::ButtonBase;
using JuceKorvaneLib::ISlider;
using JuceKorvaneLib::DeclarativeUI::IViewControlled;
using JuceKorvaneLib::DeclarativeUI::SShared;

using namespace MappingInternal;

namespace {

// A momentary button never stays on.
bool CanToggle(const JuceKorvaneLib::Button* button)
{
    return button->IsToggleMode();
}

void SetEnabled(juce::Component* c, bool enabled)
{
    // Null is accepted because the widgets of a macro row are optional.
    if (c != nullptr)
        c->setEnabled(enabled);
}

// Binds the first entry of a knob or view to a parameter and refreshes it.
void BindFirstEntry(ISlider* slider, int32_t id)
{
    if (slider == nullptr)
        return;
    // The id goes in first because the following calls work on the entry as it now stands. kNone
    // is a valid id here and leaves the entry without a parameter; only the last step, reading the
    // value from the model, needs a real one.
    slider->SetParamIdAt(0, id);
    // A knob declared without a parameter becomes live with its first one.
    slider->UpdateHasController();
    slider->OnParamRebound(0, id);
    if (id != kNone)
        slider->UpdateViewFromModel(id);
}

[[noreturn]] void Fail(const std::string& what)
{
    // The file and line recorded are those of this function for every caller, so the text passed
    // in is what tells one failed lookup from another.
    throw CException("Error in MacroContentPanel " + what, __FILE__, __LINE__);
}

} // namespace

MacroContentPanel::MenuRunner MacroContentPanel::DefaultMenuRunner()
{
    // The menu is asynchronous: this returns while the menu is still open, and `done` runs later
    // with the chosen item id, or 0 when the menu is dismissed. That is why `done` is moved into
    // the callback and why callers may not rely on locals captured by reference.
    return [](juce::PopupMenu& menu, juce::Component* anchor, std::function<void(int)> done) {
        auto options = juce::PopupMenu::Options().withTargetComponent(anchor);
        if (anchor != nullptr)
            options = options.withMinimumWidth(anchor->getWidth());
        menu.showMenuAsync(options, [done = std::move(done)](int result) { done(result); });
    };
}

MacroContentPanel::MacroContentPanel(const std::string& title, ParamMappingMgr& manager, SShared* shared)
    : SmartComponent(title), ISmartComponentListener(title + "_Listener"), mManager(manager), mShared(shared),
      mMenuRunner(DefaultMenuRunner())
{
    RegisterSignal("OpenMacroPanel", &mOpenMacroPanelSignal);
    RegisterSignal("CloseMacroPanel", &mCloseMacroPanelSignal);
    RegisterSignal("OpenEditViewPanel", &mOpenEditViewPanelSignal);
    RegisterSlot<void()>("QuitAssignMode", [this] { QuitAssignMode(); });
    setWantsKeyboardFocus(true);
    // The manager keeps a plain pointer back to the panel, which the destructor has to take away
    // again.
    mManager.mMacroContentPanel = this;
}

MacroContentPanel::~MacroContentPanel()
{
    // Cleared only while it still points here, so that destroying an old panel does not unregister
    // a newer one that has taken its place.
    if (mManager.mMacroContentPanel == this)
        mManager.mMacroContentPanel = nullptr;
    // Listeners come off before the lists are cleared, because those lists hold the pointers
    // needed to reach the widgets. Clearing them deletes no widget.
    for (const MacroContainerWidgets& c : mContainers)
        if (c.mButton != nullptr)
            c.mButton->RemoveListener(this);
    if (mAddDestination != nullptr)
        mAddDestination->RemoveListener(this);
    for (const MacroContainerWidgets& c : mContainers)
        if (c.mEnvelopeEditor != nullptr)
            c.mEnvelopeEditor->removeMouseListener(this);
    mContainers.clear();
    mRows.clear();
}

// ------------------------------------------------------------------ set-up

void MacroContentPanel::InitAfterAllGUILoaded()
{
    mContainers.clear();
    mRows.clear();
    mAnchor = -1;
    // The number of containers is taken from the main slot's family for the selected macro.
    // Without such a family nothing is looked up and mInitialized keeps its value, so on a first
    // call Refresh stays inactive.
    const MappingFamily* family = mManager.FindMacroFamily(mManager.mSlotMappings[0], mManager.GetSelectedMacroIndex());
    if (family == nullptr)
        return;

    for (std::size_t i = 1; i <= family->mMappingParamIds.size(); ++i)
    {
        // Widget names count from 1 and the lists from 0: "Macro Container 1" becomes
        // mContainers[0]. Every widget of a container is required, and a missing one throws before
        // the container is added, so an entry in the list has all its pointers set.
        const std::string n = std::to_string(i);
        MacroContainerWidgets c;
        c.mButton = dynamic_cast<JuceKorvaneLib::Button*>(GetChild("Macro Container " + n, false));
        if (c.mButton == nullptr)
            Fail("mButton");
        c.mButton->AddListener(this);
        c.mMinKnob = dynamic_cast<ISlider*>(c.mButton->GetChild("Macro Min " + n + " Knob", false));
        if (c.mMinKnob == nullptr)
            Fail("mMinSlider");
        c.mMaxKnob = dynamic_cast<ISlider*>(c.mButton->GetChild("Macro Max " + n + " Knob", false));
        if (c.mMaxKnob == nullptr)
            Fail("mMaxSlider");
        c.mMacroView = dynamic_cast<ISlider*>(GetChild("Macro Envelope " + n + " Macro View", true));
        if (c.mMacroView == nullptr)
            Fail("mMacroViewSlider");
        c.mEnvelopeEditor =
            dynamic_cast<JuceKorvaneLib::BasicMultiPointEnvelopEditor*>(GetChild("Macro Envelope " + n + " Editor", true));
        if (c.mEnvelopeEditor == nullptr)
            Fail("mMacroEnv");
        c.mEnvelopeView = c.mEnvelopeEditor;
        // With true, events of components nested in the editor arrive here too; mouseDown and
        // mouseUp turn them into edit gestures.
        c.mEnvelopeEditor->addMouseListener(this, true);
        mContainers.push_back(c);
    }

    // Looks up a component by name in the shared table. The result is null for an unknown name as
    // well as when there is no shared object.
    auto named = [this](const std::string& name) -> SmartComponent* {
        if (mShared == nullptr)
            return nullptr;
        const auto it = mShared->mComponents.find(name);
        return it != mShared->mComponents.end() ? it->second : nullptr;
    };
    SmartComponent* parent = named("macroPanel");
    if (parent == nullptr)
        Fail("parent");
    const std::size_t macros = mManager.mSlotMappings[0].mMacroParamIds.size();
    for (std::size_t i = 1; i <= macros; ++i)
    {
        const std::string n = std::to_string(i);
        MacroRowWidgets row;
        // Unlike the container widgets, these four may be missing: a failed lookup or cast leaves
        // null, and each use checks for it. Anything new that uses a row must do the same.
        row.mToolbarSlider = dynamic_cast<ISlider*>(named("Toolbar_Macros " + n + " Slider"));
        row.mInfoKnob = dynamic_cast<ISlider*>(named("Info Macro " + n + " Knob"));
        row.mMacroKnob = dynamic_cast<ISlider*>(parent->GetChild("Macro " + n + " Knob", true));
        row.mNameBox = dynamic_cast<JuceKorvaneLib::TextBoxControlled*>(parent->GetChild("Macro " + n + " Name", true));
        mRows.push_back(row);
    }
    mAddDestination = dynamic_cast<JuceKorvaneLib::Button*>(parent->GetChild("Panel Macro Add Destination", true));
    if (mAddDestination == nullptr)
        Fail("mAddDestination");
    mAddDestination->AddListener(this);
    // On a first run mInitialized is still false at this point, so the Refresh that this call may
    // trigger returns at once.
    UpdateMacroRows();
    mInitialized = true;
}

// ------------------------------------------------------------------ state

MappingFamily* MacroContentPanel::SelectedFamily()
{
    // Slot indices 0 to 2 are accepted; the test comes before mSlotMappings is indexed. Callers
    // must expect null both for a slot out of range and for a macro without a family.
    if (mManager.mSelectedSlot >= 3)
        return nullptr;
    return mManager.FindMacroFamily(mManager.mSlotMappings[mManager.mSelectedSlot], mManager.GetSelectedMacroIndex());
}

void MacroContentPanel::BindContainer(const MacroContainerWidgets& c, const MappingFamily& family, std::size_t i)
{
    // Entry i of each of the family's lists belongs to the same mapping, so one index serves the
    // minimum, the maximum and the source.
    BindFirstEntry(c.mMinKnob, At(family.mMinValueParamIds, i));
    BindFirstEntry(c.mMaxKnob, At(family.mMaxValueParamIds, i));
    BindFirstEntry(c.mMacroView, At(family.mSourceParamIds, i));
    if (c.mEnvelopeView == nullptr || i >= family.mEnvelopes.size())
        return;
    const MappingEnvelopeParams& e = family.mEnvelopes[i];
    // The editor takes x and y ids alternately and the id of the point count last. With 3 points,
    // x and y of point 0 go to entries 0 and 1, those of point 2 to entries 4 and 5, and the count
    // to entry 6. Taking the smaller of the two counts keeps every x paired with a y.
    const std::size_t points = std::min<std::size_t>(e.mPointXCount, e.mPointYCount);
    for (std::size_t j = 0; j < points; ++j)
    {
        c.mEnvelopeView->SetParamIdAt(2 * j, e.mPointXParamIds[j]);
        c.mEnvelopeView->SetParamIdAt(2 * j + 1, e.mPointYParamIds[j]);
    }
    c.mEnvelopeView->SetParamIdAt(2 * points, e.mPointCountParamId);
    // Runs after all entries are set, so that the editor is refreshed once with the complete set
    // of ids and not with a mix of old and new points.
    c.mEnvelopeView->UpdateHasController();
    c.mEnvelopeView->RefreshAllControllers();
}

void MacroContentPanel::Refresh()
{
    // mUpdating is set while DeleteMapping runs. A refresh in the middle would recompute the
    // toggle states that the deletion loops are still reading to find the selected containers.
    if (!mInitialized || mUpdating)
        return;
    mAnchor = -1;
    bool showPrefix = false;
    if (mManager.mPresetManager != nullptr)
    {
        const JuceKorvaneLib::PresetData& preset = mManager.mPresetManager->GetCurrentPreset();
        // The part prefix is wanted only when slots 1 and 2 both hold an instrument, as only then
        // can a name be ambiguous between them.
        showPrefix = preset.mId.mMode == 1 && (preset.mId.mInstrumentId == 1 || preset.mId.mInstrumentId == 60) &&
                     preset.GetSlotInstrumentId(1) != 0 && preset.GetSlotInstrumentId(2) != 0;
    }
    // Sent before the notifications for single targets in the loop below, and also when no family
    // is selected.
    mManager.NotifyMacroAssignedParamIdChanged(kNone, false);

    MappingFamily* family = SelectedFamily();
    if (family == nullptr)
    {
        for (const MacroContainerWidgets& c : mContainers)
            c.mButton->setVisible(false);
        return;
    }
    const uint32_t selectedSlot = mManager.mSelectedSlot;
    if (selectedSlot != 0 && mManager.mPresetManagerMode == 0)
        mManager.SetMapAssignMode(false);

    // The assign target is stored in a parameter as a float, where -1 stands for none. A missing
    // controller, id or parameter, or a value that is not a float, also leaves kNone, and then no
    // container is switched on.
    int32_t assignTarget = kNone;
    IMappingController* controller = mManager.mController;
    if (controller != nullptr)
        if (const auto id = controller->GetReservedSlotParamId(MappingReserved::kCurrentMapAssignTargetParamId, 0))
            if (BaseParameter* p = controller->FindParamInterface(*id); p != nullptr && p->GetValue().IsFloat())
                if (const float v = p->GetValue().GetFloat(); v != -1.0f)
                    assignTarget = static_cast<int32_t>(v);

    // The smaller count bounds both lists: a family of 8 mappings shown in 6 containers gives 6,
    // and one of 4 mappings gives 4 and leaves two containers to be hidden further down.
    const std::size_t n = std::min(family->mMappingParamIds.size(), mContainers.size());
    if (n > 0)
        mManager.UpdateMapAssignTarget(At(family->mSourceParamIds, 0));
    bool anyName = false;
    for (std::size_t i = 0; i < n; ++i)
    {
        const MacroContainerWidgets& c = mContainers[i];
        BindContainer(c, *family, i);
        int32_t target = kNone;
        // A failed lookup resets the target, so that nothing written to it on the way is taken for
        // a mapping.
        if (!mManager.FindMappingTarget(At(family->mSourceParamIds, i), target, i))
            target = kNone;
        std::string name = target != kNone ? mManager.GetMappedDisplayName(target, false) : std::string();
        if (target != kNone && controller != nullptr)
        {
            // The slot number is in the millions of the id once the internal bit is masked off:
            // 2000015 gives 2, and 15 gives 0, the main slot. The prefix below uses the same
            // number, as in "P2 " before the name.
            const uint32_t m = (static_cast<uint32_t>(target) & ~kInternalParamBit) / 1000000u;
            const ParamDescriptor& d = controller->GetParamDescriptor(static_cast<uint32_t>(target));
            if (d.HasMappingFlag(Mappable) && d.mNbMapping > 1 && (m == 1 || m == 2))
            {
                // A macro of a part shows the name its user gave it.
                const std::vector<std::string>& names = mManager.mSlotMappings[m].mMacroNames;
                // GetMacroIndexOfParam counts from 1, hence the test for at least 1 before
                // subtracting: macro 3 reads names[2]. An empty user name leaves the display name
                // in place.
                uint32_t macroNumber = 0;
                if (mManager.GetMacroIndexOfParam(target, macroNumber) && macroNumber >= 1 &&
                    macroNumber - 1 < names.size() && !names[macroNumber - 1].empty())
                    name = names[macroNumber - 1];
            }
            if (m != 0 && showPrefix)
                name = "P" + std::to_string(m) + " " + name;
        }
        c.mButton->SetText(name);
        c.mButton->repaint();
        c.mButton->setVisible(!name.empty());
        anyName = anyName || !name.empty();
        // The toggle state follows the assign target alone, so a refresh reduces a selection of
        // several containers to those that show this target.
        c.mButton->SetToggleState(CanToggle(c.mButton) && assignTarget != kNone && target == assignTarget);
        if (target != kNone)
            mManager.NotifyMacroAssignedParamIdChanged(target, true);
    }

    // Containers beyond the macro's mappings show nothing.
    for (std::size_t i = n; i < mContainers.size(); ++i)
        mContainers[i].mButton->setVisible(false);

    const SlotMappings& slot = mManager.mSlotMappings[selectedSlot];
    const uint32_t selectedMacro = mManager.GetSelectedMacroIndex();
    for (std::size_t i = 0; i < mRows.size(); ++i)
    {
        const MacroRowWidgets& row = mRows[i];
        if (row.mToolbarSlider != nullptr && i < slot.mMacroParamIds.size())
            BindFirstEntry(row.mToolbarSlider, slot.mMacroParamIds[i]);
        if (row.mInfoKnob != nullptr && i < slot.mMacroNameParamIds.size())
            BindFirstEntry(row.mInfoKnob, slot.mMacroNameParamIds[i]);
        // Only the selected macro's row is enabled or disabled here, by whether any container has
        // a name; the other rows are left as UpdateMacroRows set them.
        if (i == selectedMacro)
        {
            SetEnabled(row.mMacroKnob, anyName);
            SetEnabled(row.mNameBox, anyName);
        }
    }
}

void MacroContentPanel::UpdateMacroRows()
{
    if (mManager.mSelectedSlot >= 3)
        return;
    bool midiAssign = false;
    if (IMappingController* controller = mManager.mController)
        if (const auto id = controller->GetReservedInternalParamId(MappingReserved::kMidiAssign, 0))
            if (BaseParameter* p = controller->FindParamInterface(*id); p != nullptr && p->GetValue().IsFloat())
                midiAssign = p->GetValue().GetFloat() > 0.0f;
    for (std::size_t i = 0; i < mRows.size(); ++i)
    {
        // While MIDI assignment is on, macros without a mapping are enabled too, so that they can
        // be reached.
        const bool enabled = mManager.IsMacroMapped(i) || midiAssign;
        SetEnabled(mRows[i].mMacroKnob, enabled);
        SetEnabled(mRows[i].mNameBox, enabled);
    }
    // A hidden panel is not refreshed here; SetSelected does that when it is selected.
    if (isShowing())
        Refresh();
}

void MacroContentPanel::RebindSlot(uint32_t slot)
{
    // Acts only when `slot` is not the main slot and is the one held by the selected mappings. The
    // widgets are then bound to the parameters of the main slot, not to those of `slot`. Texts,
    // visibility and toggle states are left to Refresh.
    if (slot == 0 || mManager.mSelectedSlot >= 3 ||
        static_cast<int32_t>(slot) != mManager.mSlotMappings[mManager.mSelectedSlot].mSlot)
        return;
    const MappingFamily* family =
        mManager.FindMacroFamily(mManager.mSlotMappings[0], mManager.GetSelectedMacroIndex());
    if (family != nullptr)
    {
        const std::size_t n = std::min(family->mMappingParamIds.size(), mContainers.size());
        for (std::size_t i = 0; i < n; ++i)
            BindContainer(mContainers[i], *family, i);
    }
    const SlotMappings& main = mManager.mSlotMappings[0];
    for (std::size_t i = 0; i < mRows.size(); ++i)
    {
        if (mRows[i].mToolbarSlider != nullptr && i < main.mMacroParamIds.size())
            BindFirstEntry(mRows[i].mToolbarSlider, main.mMacroParamIds[i]);
        if (mRows[i].mInfoKnob != nullptr && i < main.mMacroNameParamIds.size())
            BindFirstEntry(mRows[i].mInfoKnob, main.mMacroNameParamIds[i]);
    }
}

// ------------------------------------------------------------------ changes

void MacroContentPanel::DeleteMapping(int32_t source, int32_t index)
{
    // Makes Refresh return at once until the mapping is gone and the preset has been told, so each
    // caller has to call Refresh itself once its last deletion is done.
    mUpdating = true;
    mManager.SetMapAssignTarget(kNone);
    mManager.SetMapping(source, kNone, index);
    // The current preset is modified, and its listeners hear of it.
    if (mManager.mPresetManager != nullptr)
        mManager.mPresetManager->SelectPresetOfSlot(-1, 0, -1);
    mUpdating = false;
}

void MacroContentPanel::EnterAssignMode()
{
    if (mManager.mPresetManager != nullptr)
        mManager.mPresetManager->SetEditedSlot(static_cast<int32_t>(mManager.mSelectedSlot));
    // The edit view opens for the selected slot. The mode starts without an assign target; one is
    // set when a container is clicked.
    mOpenEditViewPanelSignal(static_cast<int>(mManager.mSelectedSlot));
    mManager.SetMapAssignMode(true);
    mManager.SetMapAssignTarget(kNone);
    mManager.NotifyMacroAssignedParamIdChanged(kNone, false);
}

void MacroContentPanel::LeaveAssignMode()
{
    // Also reached without a click on the button, through the QuitAssignMode slot or when the
    // panel is deselected, so the button has to be switched off here.
    if (mAddDestination != nullptr && mAddDestination->GetToggleState())
        mAddDestination->SetToggleState(false);
    mManager.SetMapAssignMode(false);
    mManager.SetMapAssignTarget(kNone);
    mManager.NotifyMacroAssignedParamIdChanged(kNone, false);
}

void MacroContentPanel::QuitAssignMode()
{
    // LeaveAssignMode does not refresh, which suits SetSelected(false); this slot adds the
    // refresh.
    LeaveAssignMode();
    Refresh();
}

void MacroContentPanel::SetSelected(bool selected)
{
    SmartComponent::SetSelected(selected);
    if (selected)
        Refresh();
    else
        LeaveAssignMode();
}

// ------------------------------------------------------------------ mouse and keys

int MacroContentPanel::ContainerOfEnvelopeChild(const juce::Component* c) const
{
    if (c == nullptr)
        return -1;
    // The search begins at the parent, so an event on the editor itself gives -1 and only
    // components inside it are matched.
    for (const juce::Component* p = c->getParentComponent(); p != nullptr; p = p->getParentComponent())
        for (std::size_t i = 0; i < mContainers.size(); ++i)
            if (mContainers[i].mEnvelopeEditor == p)
                return static_cast<int>(i);
    return -1;
}

void MacroContentPanel::EnvelopeGesture(const juce::MouseEvent& e, bool begin)
{
    const int i = ContainerOfEnvelopeChild(e.eventComponent);
    if (i < 0 || mManager.mController == nullptr)
        return;
    // The gesture is reported on the container's minimum parameter, whichever envelope point is
    // touched. Press and release each read the id anew, so begin and end match as long as the knob
    // keeps its binding in between.
    const int id = mContainers[static_cast<std::size_t>(i)].mMinKnob->GetParamIdFromIdx(0);
    if (id == kNone)
        return;
    if (begin)
        mManager.mController->BeginEdit(MappingSource::kGesture, static_cast<uint32_t>(id));
    else
        mManager.mController->EndEdit(MappingSource::kGesture, static_cast<uint32_t>(id));
}

void MacroContentPanel::mouseDown(const juce::MouseEvent& e)
{
    // The panel is also a mouse listener of the envelope editors, so events of other components
    // arrive here as well and must not reach the base class as clicks on the panel.
    if (e.eventComponent == this)
        SmartComponent::mouseDown(e);
    else
        EnvelopeGesture(e, true);
}

void MacroContentPanel::mouseUp(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        SmartComponent::mouseUp(e);
    else
        EnvelopeGesture(e, false);
}

bool MacroContentPanel::keyPressed(const juce::KeyPress& key)
{
    MappingFamily* family = SelectedFamily();
    if (family == nullptr)
        return false;
    const std::size_t n = std::min(family->mMappingParamIds.size(), mContainers.size());
    if (key.isKeyCode(juce::KeyPress::deleteKey) || key.isKeyCode(juce::KeyPress::backspaceKey))
    {
        for (std::size_t i = 0; i < n; ++i)
            if (mContainers[i].mButton->GetToggleState())
                DeleteMapping(At(family->mSourceParamIds, i), static_cast<int32_t>(i));
        // Runs after the whole loop, because it resets the toggle states that the loop reads. The
        // key counts as handled even when nothing was selected.
        Refresh();
        return true;
    }
    const juce::juce_wchar c = key.getTextCharacter();
    // With Ctrl held, the text character need not be the letter, so the key code is compared as
    // well.
    const bool isA = c == 'a' || c == 'A' || key.getKeyCode() == 'A' || key.getKeyCode() == 'a';
    if (isA && key.getModifiers().isCtrlDown())
    {
        if (mContainers.empty())
            return true;
        // The first container decides for all: if it is on, everything goes off, otherwise
        // everything goes on. With only the second one on, the result is all on.
        const bool on = !mContainers.front().mButton->GetToggleState();
        for (const MacroContainerWidgets& container : mContainers)
            container.mButton->SetToggleState(on);
        return true;
    }
    return false;
}

void MacroContentPanel::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    if (component == nullptr)
        return;
    // Handled before the family lookup, so assign mode can be entered and left even when the
    // selected macro has no family.
    if (component == mAddDestination)
    {
        if (mManager.mMapAssignMode)
            LeaveAssignMode();
        else
            EnterAssignMode();
        Refresh();
        return;
    }
    MappingFamily* family = SelectedFamily();
    if (family == nullptr)
        return;
    const std::size_t n = std::min(family->mMappingParamIds.size(), mContainers.size());
    // A right click never changes the selection; the menu's callback uses the selection as it
    // stands to decide what to delete.
    if (event.mods.isRightButtonDown())
    {
        for (std::size_t i = 0; i < mContainers.size(); ++i)
            if (mContainers[i].mButton == component)
            {
                DeleteFromMenu(component, i);
                return;
            }
        return;
    }
    HandleSelectionClick(component, event, n);
}

void MacroContentPanel::ClosePopup()
{
    // Dismissing closes every open JUCE menu of the application, so it is done only while this
    // panel's own menu is open.
    if (!mMenuOpen)
        return;
    mMenuOpen = false;
    juce::PopupMenu::dismissAllActiveMenus();
}

void MacroContentPanel::DeleteFromMenu(SmartComponent* component, std::size_t index)
{
    juce::PopupMenu menu;
    menu.addItem(1, "Delete");
    // The panel and the clicked button may both be deleted while the menu is open. Safe pointers
    // turn null in that case, where plain ones would dangle.
    juce::Component::SafePointer<MacroContentPanel> self(this);
    juce::Component::SafePointer<SmartComponent> clicked(component);
    mMenuOpen = true;
    mMenuRunner(menu, component, [self, clicked, index](int id) {
        if (self == nullptr)
            return;
        MacroContentPanel& panel = *self;
        panel.mMenuOpen = false;
        if (id != 1)
            return;
        CLog::Log("gui", kLogInfo, "Right-Click - Delete Mapping ", index + 1);
        // Looked up again when the choice is made, because the selected macro or slot can change
        // while the menu is open.
        MappingFamily* family = panel.SelectedFamily();
        if (family != nullptr)
        {
            // A copy, so the loop keeps its source ids even if a deletion changes the family's own
            // list.
            const std::vector<int32_t> sources = family->mSourceParamIds;
            const std::size_t n = std::min(family->mMappingParamIds.size(), panel.mContainers.size());
            auto* button = dynamic_cast<ButtonBase*>(clicked.getComponent());
            // If the clicked container is part of the selection, the whole selection goes;
            // otherwise only the clicked one does. With containers 1 and 3 on, a right click on 3
            // deletes both, while one on 2 deletes just 2.
            if (button != nullptr && button->GetToggleState())
            {
                for (std::size_t j = 0; j < n; ++j)
                    if (panel.mContainers[j].mButton->GetToggleState())
                        panel.DeleteMapping(At(sources, j), static_cast<int32_t>(j));
            }
            else if (index < n)
            {
                panel.DeleteMapping(At(sources, index), static_cast<int32_t>(index));
            }
        }
        panel.Refresh();
    });
}

void MacroContentPanel::HandleSelectionClick(SmartComponent* component, const juce::MouseEvent& event,
                                             std::size_t count)
{
    MappingFamily* family = SelectedFamily();
    const bool shift = event.mods.isShiftDown();
    const bool multiple = shift || event.mods.isCtrlDown();
    int clicked = -1;
    std::vector<int> on;
    for (std::size_t i = 0; i < count; ++i)
    {
        JuceKorvaneLib::Button* button = mContainers[i].mButton;
        if (button == component)
        {
            // Shift forces the clicked button on. For a plain or Ctrl click the state is not set
            // here but read as the button's own click handling left it.
            if (shift)
                button->SetToggleState(true);
            int32_t target = kNone;
            if (button->GetToggleState())
            {
                grabKeyboardFocus();
                if (family == nullptr || !mManager.FindMappingTarget(At(family->mSourceParamIds, i), target, i))
                    target = kNone;
            }
            // Switching a container off, or failing to find its mapping, clears the assign target.
            mManager.SetMapAssignTarget(target);
            clicked = static_cast<int>(i);
        }
        else if (!multiple && button->GetToggleState())
        {
            // A plain click selects a single container, so the others go off and are left out of
            // `on`.
            button->SetToggleState(false);
            continue;
        }
        if (button->GetToggleState())
            on.push_back(static_cast<int>(i));
    }
    if (on.size() == 1)
    {
        // A lone selected container becomes the fixed end for a later Shift click.
        mAnchor = on.front();
        return;
    }
    if (on.size() < 2 || !multiple)
        return;
    // The old anchor may have been switched off since, or may never have been set; the range then
    // starts at the clicked container.
    if (std::find(on.begin(), on.end(), mAnchor) == on.end())
        mAnchor = clicked;
    if (!shift || clicked < 0 || !mContainers[static_cast<std::size_t>(clicked)].mButton->GetToggleState())
        return;
    // Example with five containers and anchor 1: a Shift click on 3 switches 1 to 3 on and 4 off,
    // and a further one on 2 keeps 1 and 2 and switches 3 off, as the anchor stays.
    const int from = std::min(mAnchor, clicked);
    const int to = std::max(mAnchor, clicked);
    // Starting at the first container that is on also clears selected ones below the range: with
    // 0, 2 and 3 on, anchor 2 and a Shift click on 4, container 0 goes off and 2 to 4 stay on.
    for (int j = std::min(on.front(), mAnchor); j >= 0 && static_cast<std::size_t>(j) < count; ++j)
        mContainers[static_cast<std::size_t>(j)].mButton->SetToggleState(j >= from && j <= to);
}

void MacroContentPanel::onSmartComponentDeleted(SmartComponent* component)
{
    // The editors that stay must not keep calling a panel that forgot them.
    for (const MacroContainerWidgets& c : mContainers)
        if (c.mEnvelopeEditor != nullptr && c.mEnvelopeEditor != component)
            c.mEnvelopeEditor->removeMouseListener(this);
    if (component == mAddDestination)
        mAddDestination = nullptr;
    // The lists are dropped whole, since any entry may point to the deleted component.
    // mInitialized stays true, so later refreshes run over empty lists until InitAfterAllGUILoaded
    // fills them again.
    mContainers.clear();
    mRows.clear();
    mAnchor = -1;
}

} // namespace Korvane::WrapperLib
