/*
 * Connects the widgets of a plug-in's interface to the parameters held by an IParamManager, and
 * supplies the builder that makes those connections. A controller registers itself for its
 * parameter, drops notifications of its own edits, and passes other changes to its view; user
 * edits travel the opposite way through the manager, tagged with the controller's id. Controllers
 * of assignable parameters also listen to reserved parameters, whose values announce assignment
 * modes and targets and drive the overlay drawn on the widget. The builder creates and rebinds
 * controllers, resolves parameter names for its slot, and can write a parameter listing.
 */
#include "wrapperlib/VST3/VuvivUIBuilder.h"

#include "wrapperlib/VST3/EditorThreads.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "wrapperlib/Macros/MacroContentPanel.h"
#include "wrapperlib/Macros/ParamMappingMgr.h"
#include "wrapperlib/Midi/ControllerMidiAssignments.h"
#include "wrapperlib/Macros/ParamSelector.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/Params/ReservedParamNames.h"
#include "basictools/StringTools.h"
#include "wrapperlib/Params/BaseParameter.h"
#include "wrapperlib/Params/ParamDescriptor.h"
#include "wrapperlib/VST3/BaseController.h"
#include "wrapperlib/Params/EditorValueText.h"
#include "wrapperlib/Interfaces/IParamManager.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "jucekorvanelib/widgets/buttons/ButtonBase.h"
#include "jucekorvanelib/widgets/presettoolbar/ProductLinks.h"
#include "jucekorvanelib/widgets/presetbrowser/SmartSearchBarPresetBrowser.h"
#include "jucekorvanelib/widgets/presettoolbar/BrowserToolbarPreset.h"
#include "jucekorvanelib/widgets/userpresets/TagsListComponent.h"
#include "basictools/Log.h"

namespace Korvane::WrapperLib {

// Registration happens while the object is still being built, so the manager receives a pointer to
// an unfinished controller. The id starts at 0 and is replaced by the one the manager hands out.
GuiParamController::GuiParamController(IParamManager& manager, uint32_t id, SmartComponent* component)
    : mManager(manager), mParamId(id), mControllerId(0), mComponent(component)
{
    // This id tags later edits as coming from this controller, and ParamChangedNotification
    // compares against it to recognise them.
    mControllerId = mManager.RegisterController(static_cast<int32_t>(id), this);
}

// The manager is kept by reference and called here, so it must outlive every controller registered
// with it.
GuiParamController::~GuiParamController()
{
    mManager.UnregisterController(static_cast<int32_t>(mParamId), this);
}

// Moves the registration to another parameter while keeping the same controller id, so edits made
// after the move are still recognised as our own.
void GuiParamController::Rebind(uint32_t newId)
{
    if (newId == mParamId)
        return;
    // The manager needs the old id to find the present registration, so mParamId is overwritten
    // only after this call.
    mManager.ChangeRegisteredController(this, static_cast<int32_t>(mParamId), static_cast<int32_t>(newId));
    mParamId = newId;
}

void GuiParamController::ParamChangedNotification(uint32_t id, const ParamValue& value, int32_t source)
{
    // Our own changes are not echoed back; other parameters are not ours.
    if (source == mControllerId || id != mParamId)
        return;
    // Values set by hardware take a separate path because derived classes hand that value straight
    // to the view instead of having the view read the model.
    if (source == kHardwareValue)
        ValueChangedByHardware(value);
    else
        ValueChanged(value);
}

namespace {

// Kinds of the reserved parameters: their positions in the name tables.
template <std::size_t N>
uint32_t KindOf(const std::array<std::string_view, N>& names, std::string_view name)
{
    // A name found at position 3 gives kind 3. A name missing from the table gives N, one past the
    // last kind, so a misspelt name is not caught here.
    return static_cast<uint32_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

std::optional<uint32_t> ReservedInternalId(const IParamManager& manager, std::string_view name)
{
    return manager.GetReservedInternalParamId(KindOf(kReservedInternalParamNames, name), 0);
}

std::optional<uint32_t> SlotReservedId(const IParamManager& manager, std::string_view name)
{
    return manager.GetReservedSlotParamId(KindOf(kSlotReservedParamNames, name), 0);
}

// An absent reserved parameter matches no id, not even 0, so a branch for a feature the manager
// lacks is simply never taken.
bool IsReserved(const std::optional<uint32_t>& reserved, uint32_t id)
{
    return reserved && *reserved == id;
}

// The value as a parameter id (ids travel as floats).
int32_t AsId(const ParamValue& value)
{
    // The fraction is cut off, so 12.0 gives 12. A value that is not a float gives -1, the number
    // used elsewhere for no parameter.
    return value.IsFloat() ? static_cast<int32_t>(value.GetFloat()) : -1;
}

// The numbers that an assignment announcement carries; a block of another
// size is logged and refused.
template <class T, std::size_t N>
bool ReadNumbers(const ParamValue& value, uint32_t id, const char* what, T (&numbers)[N])
{
    const void* bytes = nullptr;
    uint32_t size = 0;
    // A value that holds no data leaves size at 0 and so fails the same check as a block of the
    // wrong length.
    if (value.IsData())
        value.GetData(bytes, size);
    constexpr uint32_t expected = static_cast<uint32_t>(sizeof(numbers));
    if (size != expected || bytes == nullptr)
    {
        CLog::Log("gui", kLogError, what, " data value size is wrong for param :", id, ", is ", size,
                  " should be :", expected);
        return false;
    }
    // Copying avoids reading the block through a pointer of type T, which would require the bytes
    // to be suitably aligned.
    std::memcpy(numbers, bytes, sizeof(numbers));
    return true;
}

} // namespace

// The base has already registered for the parameter itself; this constructor adds the reserved
// parameters that matter for its flags. The descriptor is held by pointer, so it has to stay valid
// as long as the controller uses it.
VuvivGuiParamController::VuvivGuiParamController(IParamManager& manager, uint32_t id, SmartComponent* component,
                                                 IViewControlled* view, ParamMappingMgr* mapping)
    : GuiParamController(manager, id, component), mView(view), mDescriptor(&manager.GetParamDescriptor(id)),
      mMapping(mapping)
{
    // A reserved parameter the manager does not have is skipped. The others are remembered,
    // because the base knows of mParamId alone and would leave these registrations behind on
    // destruction.
    auto listen = [this](const std::optional<uint32_t>& reserved) {
        if (!reserved)
            return;
        mManager.ChangeRegisteredController(this, -1, static_cast<int32_t>(*reserved));
        mReservedIds.push_back(*reserved);
    };
    const bool midi = IsMidiAssignable();
    // Wider than IsMappable: an automatable parameter with fewer than two mappings can also take
    // part in macro assignment.
    const bool mappable = IsMappable() || IsAutomatableSingle();
    // MIDI and macro assignment share this selection parameter, so it is registered once here
    // rather than in both blocks below.
    if (midi || mappable)
        listen(ReservedInternalId(mManager, "CurrentParamIdSelectedForMidiCCAssignment"));
    if (midi)
    {
        listen(ReservedInternalId(mManager, "ParamIdMidiAssignmentChanged"));
        listen(ReservedInternalId(mManager, "MIDI Assign"));
    }
    if (mappable)
    {
        listen(SlotReservedId(mManager, "MapAssignModeOn"));
        listen(SlotReservedId(mManager, "CurrentMapAssignTargetParamId"));
        listen(SlotReservedId(mManager, "MacroAssignedParamIdChanged"));
    }
    if (HasTransferFlag())
        listen(SlotReservedId(mManager, "ParamTransferAssignModeOn"));
}

// Runs before the base destructor, so the reserved registrations go first and the one for the
// parameter itself goes last.
VuvivGuiParamController::~VuvivGuiParamController()
{
    for (const uint32_t reserved : mReservedIds)
        mManager.UnregisterController(static_cast<int32_t>(reserved), this);
}

bool VuvivGuiParamController::IsMidiAssignable() const
{
    return mDescriptor->HasFlag(MidiAssignable);
}

bool VuvivGuiParamController::IsMappable() const
{
    return (mDescriptor->mMappingFlags & Mappable) != 0;
}

// An automatable parameter with mNbMapping of 0 or 1 passes; from 2 upwards it drives several
// parameters and does not.
bool VuvivGuiParamController::IsAutomatableSingle() const
{
    return mDescriptor->IsAutomatable() && mDescriptor->mNbMapping < 2;
}

bool VuvivGuiParamController::HasTransferFlag() const
{
    return mDescriptor->HasFlag(ParamTransferTarget);
}

void VuvivGuiParamController::Repaint() const
{
    if (mOverlay != nullptr && mOverlay->component != nullptr)
        mOverlay->component->repaint();
}

// Receives changes of the controller's own parameter as well as of the reserved ones. The overlay
// is updated first, then linked parameters follow a MIDI move, and the base finally decides
// whether the view itself is concerned.
void VuvivGuiParamController::ParamChangedNotification(uint32_t id, const ParamValue& value, int32_t source)
{
    bool mapped = false;
    int32_t mappingSource = -1;
    // Without a mapping manager, or for a parameter that is not mappable, mapped stays false and
    // mappingSource stays -1, and the overlay code relies on that pair.
    if (IsMappable() && mMapping != nullptr)
        mapped = mMapping->FindMappingOfParam(static_cast<int32_t>(mParamId), mappingSource);
    if (mOverlay != nullptr && source != kHardwareValue)
        UpdateOverlay(id, value, mapped, mappingSource);
    // A MIDI controller moving the widget's main parameter moves its linked ones.
    if (source == kMidiCC && mView != nullptr && mView->GetMainParamId() == static_cast<int32_t>(id))
    {
        // The ids first: the widget may hear the changes it causes.
        std::vector<int32_t> linked;
        const auto& entries = mView->GetEntries();
        // Entries with a negative id are left out. That covers -1 as well as ids with the top bit
        // set, which are negative when read as int32_t.
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].paramId >= 0 && mView->IsEntryLinked(i))
                linked.push_back(entries[i].paramId);
        for (const int32_t linkedId : linked)
        {
            // Each linked parameter gets its own copy, so nothing done to one can change what the
            // next receives. The source is kInternal rather than kMidiCC, so a notification
            // carrying it does not start another round of linking.
            ParamValue copy = value;
            mManager.SetParamValue(kInternal, static_cast<uint32_t>(linkedId), copy);
        }
    }
    // The base ignores ids other than mParamId, so a reserved parameter reaches the overlay above
    // but does not refresh the view through this call.
    GuiParamController::ParamChangedNotification(id, value, source);
}

// Compares the id with the reserved parameters in turn, and the first match handles the value. An
// ordinary parameter matches none and changes nothing. The caller must have checked that mOverlay
// is set, as it is dereferenced at once.
void VuvivGuiParamController::UpdateOverlay(uint32_t id, const ParamValue& value, bool mapped, int32_t mappingSource)
{
    MidiAssignableOverlay& o = *mOverlay;
    const int32_t self = static_cast<int32_t>(mParamId);
    // A value that is not a float counts as off.
    const bool on = value.IsFloat() && value.GetFloat() > 0.0f;
    if (IsReserved(ReservedInternalId(mManager, "MIDI Assign"), id))
    {
        if (o.midiLearnOverlay)
            o.midiLearnMode = on;
        Repaint();
    }
    else if (IsReserved(ReservedInternalId(mManager, "CurrentParamIdSelectedForMidiCCAssignment"), id))
    {
        // Suppose source 40 drives parameter 12 and 40 is announced as selected. Outside map
        // assignment only the widget of 40 is marked; during map assignment the widget of 12 can
        // be marked, because its mappingSource equals 40.
        const int32_t selectedId = AsId(value);
        const std::optional<uint32_t> mapMode = SlotReservedId(mManager, "MapAssignModeOn");
        // When there is no map-assign parameter the mode counts as off, and the selection is a
        // plain comparison of ids.
        const bool mapAssigning = mapMode && mManager.GetParamInterface(*mapMode).GetValue().GetFloat() > 0.0f;
        // While assigning macros, the widget whose parameter a mapping drives
        // from the selected source is the selected one, unless its own
        // parameter is a source that maps onto no mappable parameter and is
        // not the map-assign target.
        const bool selected =
            mapAssigning ? mapped && mappingSource == selectedId &&
                               !(mMapping != nullptr && mMapping->IsMappedToPlainParam(self) &&
                                 self != mMapping->GetMapAssignTarget())
                         : selectedId == self;
        if (o.midiLearnOverlay || o.macroOverlay)
        {
            o.selectedForAssignment = selected;
            Repaint();
        }
    }
    else if (IsReserved(ReservedInternalId(mManager, "ParamIdMidiAssignmentChanged"), id))
    {
        // The 24-byte assignment record: the parameter id, then the
        // controller number and the channel (32-bit each), then the range
        // and the flags.
        int64_t block[3];
        // The array of three 64-bit numbers serves here as a 24-byte buffer, so that ReadNumbers
        // checks the size of the whole record.
        if (!ReadNumbers(value, id, "ParamIdMidiAssignmentChanged", block))
            return;
        int32_t numbers[3];
        // Takes the first 12 of the 24 bytes. A record starting with 12, 7, 0 concerns parameter
        // 12 and stores 7 and 0 in the overlay's assignment.
        std::memcpy(numbers, block, sizeof numbers);
        const int32_t p = numbers[0];
        const std::optional<int32_t> main = mView != nullptr ? mView->GetMainParamId() : std::nullopt;
        // An id of -1 addresses every listener. Otherwise the widget reacts to its own parameter,
        // to its view's main parameter, or to the source that drives it through a mapping, since
        // an assignment to any of these affects what it shows.
        if (p == -1 || p == self || (main && p == *main) || (mapped && p == mappingSource))
        {
            if (o.midiLearnOverlay)
            {
                o.assignment[0] = numbers[1];
                o.assignment[1] = numbers[2];
                Repaint();
            }
            // The view is told even when there is no MIDI learn overlay to update.
            if (mView != nullptr)
                mView->NotifyParamValueChanged(self, -1.0f);
        }
    }
    else if (IsReserved(SlotReservedId(mManager, "MacroAssignedParamIdChanged"), id))
    {
        int32_t numbers[2];
        if (!ReadNumbers(value, id, "MacroAssignedParamIdChanged", numbers))
            return;
        // The pair holds a parameter id and a state: 12, 1 marks the widget of parameter 12 as
        // having a macro, and 12, 0 clears the mark.
        if (numbers[0] == self)
        {
            if (o.mapAssignOverlay)
                o.hasMacroAssignment = numbers[1] != 0;
            Repaint();
        }
        else if (numbers[0] == -1)
        {
            // An id of -1 clears the mark on every listening widget, whatever the second number
            // says.
            o.hasMacroAssignment = false;
            Repaint();
        }
    }
    else if (IsReserved(SlotReservedId(mManager, "CurrentMapAssignTargetParamId"), id))
    {
        if (o.mapAssignOverlay)
            o.isCurrentMapTarget = AsId(value) == self;
        Repaint();
    }
    else if (IsReserved(SlotReservedId(mManager, "MapAssignModeOn"), id))
    {
        // Blocked: the source that drives this parameter drives others too.
        bool blocked = false;
        // A source with an mNbMapping of 3 blocks this widget, while one with 1 does not. An
        // unmapped parameter is never blocked, and the test on mappingSource keeps -1 from being
        // looked up as an id.
        if (mapped && mappingSource >= 0)
            blocked = mManager.GetParamDescriptor(static_cast<uint32_t>(mappingSource)).mNbMapping > 1;
        if (o.macroOverlay || o.mapAssignOverlay)
        {
            // False in two cases, when the mode is off and when the mode is on but the source is
            // blocked; mapAssignMode below tells them apart.
            o.mapAssignModeNotBlocked = on && !blocked;
            Repaint();
        }
        if (o.mapAssignOverlay)
        {
            o.mapAssignMode = on;
            Repaint();
        }
    }
    else if (IsReserved(SlotReservedId(mManager, "ParamTransferAssignModeOn"), id))
    {
        if (o.transferOverlay)
            o.transferMode = on;
        Repaint();
        // The announced value says no more than on or off, so the target is asked of the manager
        // when the mode changes.
        o.isCurrentTransferTarget = mManager.GetParamTransferTarget() == self;
        Repaint();
    }
}

float VuvivGuiParamController::GetValue() const
{
    // Widgets read from their timers too (the level meters): once the owner
    // is being taken down the parameters are no longer there to read.
    if (mManager.IsTerminating())
        return mLastValue;
    // Remembered on each read so that calls made during the takedown can still answer with the
    // last known value.
    mLastValue = mManager.GetParamInterface(mParamId).GetValue().GetFloat();
    return mLastValue;
}

std::string VuvivGuiParamController::GetName() const
{
    return mDescriptor->mName;
}

std::string VuvivGuiParamController::GetUnit() const
{
    return mDescriptor->mUnit;
}

int VuvivGuiParamController::GetItemCount() const
{
    return static_cast<int>(mDescriptor->GetItemList().mNames.size());
}

int VuvivGuiParamController::GetItemIndex() const
{
    return ItemIndexOf(GetItemCount(), GetValue());
}

bool VuvivGuiParamController::IsDiscrete() const
{
    return mDescriptor->mIsDiscrete;
}

// Item names take precedence over the number. With neither items nor a number the text is empty,
// without even the unit.
std::string VuvivGuiParamController::ItemOrNumberText(double normalized,
                                                      const std::optional<std::string>& number) const
{
    const int count = GetItemCount();
    if (count > 0)
    {
        // The index is used unchecked, so ItemIndexOf has to return a position from 0 to count - 1
        // for the count given.
        std::string text = mDescriptor->GetItemList().mNames[static_cast<std::size_t>(ItemIndexOf(count, normalized))];
        if (!mDescriptor->mUnit.empty())
            text += " " + mDescriptor->mUnit;
        return text;
    }
    return number ? FormatValueWithUnit(mDescriptor->mUnit, *number) : std::string();
}

// The number comes from the view's own text for this parameter. A controller without a view
// therefore has a text only when the parameter has items.
std::string VuvivGuiParamController::GetValueText() const
{
    const double value = GetValue();
    std::optional<std::string> number;
    if (mView != nullptr)
        number = mView->GetOwnValueText(static_cast<int>(mParamId));
    return ItemOrNumberText(value, number);
}

// Unlike GetValueText, this needs no view and does not read the current value, so it can describe
// any normalized position.
std::string VuvivGuiParamController::GetValueTextOf(double normalized) const
{
    // The host's text of the value, with the unit.
    const std::vector<std::string>& items = mDescriptor->GetItemList().mNames;
    if (!items.empty())
    {
        // A value with items names its item, discrete or not.
        const int n = static_cast<int>(items.size());
        // With 4 items, 0.24 gives index 0 and 0.5 gives index 2. A value of 1.0 would give 4, one
        // past the end, and is clamped to 3.
        const int index = std::clamp(static_cast<int>(n * normalized), 0, n - 1);
        const std::string& text = items[static_cast<std::size_t>(index)];
        return mDescriptor->mUnit.empty() ? text : text + " " + mDescriptor->mUnit;
    }
    if (IsDiscrete())
        return FormatValueWithUnit(mDescriptor->mUnit, FormatValueText(0.0, mDescriptor->mMapping.minDecimals));
    return FormatValueWithUnit(mDescriptor->mUnit, ParamValueText(mDescriptor->mMapping, nullptr, normalized));
}

// Opens the gesture at the manager under this controller's id, then forwards it together with the
// component. EndEdit makes the matching calls in the same order, so the two belong in pairs around
// a drag.
bool VuvivGuiParamController::BeginEdit()
{
    mManager.BeginEdit(mControllerId, mParamId);
    mManager.ForwardGestureBegun(mParamId, mComponent);
    return true;
}

bool VuvivGuiParamController::EndEdit()
{
    mManager.EndEdit(mControllerId, mParamId);
    mManager.ForwardGestureEnded(mParamId, mComponent);
    return true;
}

// Reports a click on the widget as a selection for assignment. The result depends on the active
// mode: map assignment with a main parameter is answered first, then MIDI learn, then map
// assignment for the remaining widgets.
bool VuvivGuiParamController::Select(bool unassign, bool switchLearn)
{
    const auto mapAssign = SlotReservedId(mManager, "MapAssignModeOn");
    const bool mapping = mapAssign && mManager.GetParamInterface(*mapAssign).GetValue().GetFloat() > 0.0f;
    const std::optional<int32_t> main = mView != nullptr ? mView->GetMainParamId() : std::nullopt;
    // In map-assign mode a widget with a main parameter leaves here, before the manager's last
    // selected parameter is touched.
    if (mapping && main)
        return false;
    // A widget with a main parameter is selected under that id, so its several entries count as
    // one target.
    mManager.SetLastSelectedParameterId(main ? *main : static_cast<int32_t>(mParamId), unassign, switchLearn);
    if (const IMidiAssignmentManager* assignments = mManager.GetMidiAssignmentManager();
        assignments != nullptr && assignments->IsMidiLearnOn())
        return !IsReserved(ReservedInternalId(mManager, "MIDI Assign"), mParamId);
    // With a main parameter, mapping is false by this point because of the early return above.
    // True therefore means map assignment on a widget without a main parameter.
    return IsAutomatableSingle() && mapping;
}

bool VuvivGuiParamController::IsSelectedForAssignment() const
{
    const IMidiAssignmentManager* assignments = mManager.GetMidiAssignmentManager();
    if (assignments == nullptr || !assignments->IsMidiLearnOn())
        return false;
    // An instrument without the learn selection has nothing selected.
    bool selected = false;
    // The result starts as false, so a failure inside the guarded call reads as not selected.
    RunGuarded("Selection for MIDI learn",
               [&] { selected = mManager.MIDICCAssignmentParamChanged() == static_cast<int32_t>(mParamId); });
    return selected;
}

// Writes the value under this controller's id. The base drops the notification of that change, so
// with notify set the view has to be updated explicitly here. The result is false only when that
// guarded update reports failure.
bool VuvivGuiParamController::SetValueFromGui(float value, bool notify)
{
    CLog::Log("gui", kLogInfo, "Gui change to ", value, " - update value for parameter ", mDescriptor->mName,
              " id:", mParamId);
    ParamValue v(value);
    mManager.SetParamValue(mControllerId, mParamId, v);
    if (notify)
        mManager.ForwardValueChangedFromGui(mParamId, mComponent);
    if (notify && mView != nullptr)
    {
        // A widget that fails to update must not take the host's call down.
        return RunGuarded("Widget update from the model",
                          [this] { mView->UpdateViewFromModel(static_cast<int>(mParamId)); });
    }
    return true;
}

// The view receives the id without the value, and reads what it needs back from the model.
void VuvivGuiParamController::ValueChanged(const ParamValue& /*value*/)
{
    if (mView != nullptr)
        mView->NotifyViewFromModel(static_cast<int>(mParamId));
}

// The value is passed on directly rather than read back from the model. A value that is not a
// float is ignored.
void VuvivGuiParamController::ValueChangedByHardware(const ParamValue& value)
{
    // A widget that fails on the value must not stop the other listeners.
    if (mView != nullptr && value.IsFloat())
        mView->NotifyParamValueChanged(static_cast<int>(mParamId), value.GetFloat());
}

BuilderParamController::BuilderParamController(IParamManager& manager, uint32_t id, SmartComponent* component,
                                               JuceKorvaneLib::DeclarativeUI::IViewControlled* view,
                                               ParamMappingMgr* mapping)
    : VuvivGuiParamController(manager, id, component, view, mapping)
{
}

// The second and third kinds both follow from the parameter being automatable.
JuceKorvaneLib::DeclarativeUI::MidiOverlayKinds BuilderParamController::GetMidiOverlayKinds() const
{
    const bool automatable = GetDescriptor().IsAutomatable();
    return {IsMidiAssignable(), automatable, automatable, HasTransferFlag()};
}

bool BuilderParamController::IsResetable() const
{
    return GetDescriptor().mIsResetable;
}

bool BuilderParamController::IsData() const
{
    return GetDescriptor().IsDataParameter();
}

// The stream mark counts only for data parameters; on any other parameter it is ignored.
bool BuilderParamController::IsStreamParam() const
{
    return GetDescriptor().IsDataParameter() && GetDescriptor().mIsStream;
}

int32_t BuilderParamController::GetDataSize() const
{
    return GetData().size;
}

// The result is a pointer and a size, not a copy of the bytes, so it should be used before the
// parameter's value can change. A parameter without data, or an owner being taken down, gives an
// empty view.
JuceKorvaneLib::DeclarativeUI::DataView BuilderParamController::GetData() const
{
    if (!IsData() || mManager.IsTerminating())
        return {};
    const void* bytes = nullptr;
    uint32_t size = 0;
    mManager.GetParamInterface(mParamId).GetValue().GetData(bytes, size);
    if (bytes == nullptr)
        return {};
    return {static_cast<const uint8_t*>(bytes), static_cast<int32_t>(size)};
}

void BuilderParamController::SetDataFromGui(JuceKorvaneLib::DeclarativeUI::DataView data, bool notify)
{
    // A null pointer is accepted with size 0, so data can be set to empty. A negative size has to
    // be refused before the conversion to uint32_t, which would turn -1 into 4294967295.
    if (!IsData() || data.size < 0 || (data.data == nullptr && data.size > 0))
        return;
    ParamValue value;
    value.SetData(data.data, static_cast<uint32_t>(data.size));
    mManager.SetParamValue(mControllerId, mParamId, value);
    if (notify)
        mManager.ForwardValueChangedFromGui(mParamId, mComponent);
    // Our own change is not echoed by the base, so the view is told here.
    if (notify && GetView() != nullptr)
        GetView()->NotifyViewFromModel(GetParamId());
}

bool BuilderParamController::IsSavedInPreset() const
{
    return GetDescriptor().HasFlag(SavedInPreset);
}

bool BuilderParamController::IsSamplePath() const
{
    return GetDescriptor().HasFlag(IsAudioSamplePath);
}

bool BuilderParamController::IsAudioSampleObject() const
{
    return GetDescriptor().HasFlag(ParamFlag::IsAudioSampleObject);
}

bool BuilderParamController::IsStateChanging() const
{
    return mManager.IsStateChanging();
}

bool BuilderParamController::IsChangeBatch() const
{
    return mManager.IsChangeBatch();
}

bool BuilderParamController::IsBlocked() const
{
    return mManager.IsBlocked();
}

bool BuilderParamController::IsBusy() const
{
    return mManager.IsBusy();
}

int BuilderParamController::GetProcessorParamId() const
{
    return GetDescriptor().mProcessorParamIndex;
}

const std::string& BuilderParamController::GetDisplayName() const
{
    // The parameter's own name follows renames (a macro's); once the owner
    // is being taken down, the description's.
    if (mManager.IsTerminating())
        return GetDescriptor().mName;
    return mManager.GetParamInterface(VuvivGuiParamController::GetParamId()).GetName();
}

const std::string& BuilderParamController::GetMidiPrefixName() const
{
    return GetDescriptor().mMidiPrefixName;
}

std::string BuilderParamController::GetDescription() const
{
    return GetDescriptor().mTextDesc;
}

std::string BuilderParamController::GetDataText() const
{
    return mManager.GetParamInterface(VuvivGuiParamController::GetParamId()).GetValue().GetString();
}

uint32_t BuilderParamController::GetFirstFourBytes() const
{
    const ParamValue& value = mManager.GetParamInterface(VuvivGuiParamController::GetParamId()).GetValue();
    const void* bytes = nullptr;
    uint32_t size = 0;
    value.GetData(bytes, size);
    uint32_t first = 0;
    // Fewer than four bytes give 0, which cannot be told apart from four zero bytes. The bytes are
    // taken in the machine's own order, so 01 00 00 00 reads as 1 on a little-endian processor.
    if (bytes != nullptr && size >= sizeof first)
        std::memcpy(&first, bytes, sizeof first);
    return first;
}

bool BuilderParamController::IsNotMeterValue() const
{
    const ParamDescriptor& d = GetDescriptor();
    // A meter carries NotSetModified and is saved in neither state nor preset. If it has either of
    // the two saved flags, or lacks NotSetModified, the answer is true.
    return !(d.HasFlag(NotSetModified) && !d.HasFlag(SavedInState) && !d.HasFlag(SavedInPreset));
}

bool BuilderParamController::IsOptimizedSaveAndLoad() const
{
    return GetDescriptor().HasFlag(OptimizeSave) && GetDescriptor().HasFlag(OptimizeLoad);
}

bool BuilderParamController::IsBypass() const
{
    return (GetDescriptor().mVstFlags & VstFlags::kIsBypass) != 0;
}

// Goes straight to the manager with the id given, without the mode checks and the switch to the
// main parameter that Select makes.
void BuilderParamController::NotifyAssignmentSelection(int32_t paramId, bool unassign, bool switchLearn)
{
    mManager.SetLastSelectedParameterId(paramId, unassign, switchLearn);
}

bool BuilderParamController::IsGuiBuilding() const
{
    return mManager.IsGuiBuilding();
}

bool BuilderParamController::IsPresetManagerFlagSet() const
{
    return mManager.IsPresetManagerFlagSet();
}

const MappingTools::MappingHolder* BuilderParamController::GetMapping() const
{
    return &GetDescriptor().mMapping;
}

int BuilderParamController::GetNbValues() const
{
    // A continuous parameter answers 0, like its empty item list.
    return GetItemCount();
}

const std::string& BuilderParamController::GetName() const
{
    return GetDescriptor().mName;
}

const std::vector<std::string>& BuilderParamController::GetItemList() const
{
    return GetDescriptor().GetItemList().mNames;
}

float BuilderParamController::GetDefaultValue() const
{
    // The parameter's own default, which a product may set apart from its
    // description's.
    if (!mManager.IsTerminating())
        return mManager.GetParamInterface(VuvivGuiParamController::GetParamId()).GetDefaultValue();
    // A default that is not a float, such as data, is reported as 0.
    const ParamValue& value = GetDescriptor().mDefaultValue;
    return value.IsFloat() ? value.GetFloat() : 0.0f;
}

// The declarative UI's edit, answered by the base (one model update with
// notify).
void BuilderParamController::SetValueFromGui(float value, bool notify)
{
    // The base reports whether the guarded view update worked; this interface returns nothing, so
    // that result is dropped.
    VuvivGuiParamController::SetValueFromGui(value, notify);
}

namespace {

JuceKorvaneLib::DeclarativeUI::IGuiMacroStore* MacroStoreOf(BaseController& controller)
{
    return controller.GetPresetManager();
}

} // namespace

// The controller is kept by reference and also serves as parameter manager for every controller
// created here, so it must outlive the builder and its widgets.
VuvivUIBuilder::VuvivUIBuilder(BaseController& controller, SmartComponent* root, int32_t slot)
    : GuiBuilder(root, slot, MacroStoreOf(controller), &controller.GetMidiConfigManager()), mController(controller)
{
    SetFeedbackStreamLookup(&controller);
}

std::unique_ptr<VuvivGuiParamController> VuvivUIBuilder::CreateParameterController(uint32_t id,
                                                                                    SmartComponent* component,
                                                                                    IViewControlled* view)
{
    return std::make_unique<VuvivGuiParamController>(mController, id, component, view,
                                                     &mController.GetParamMappingMgr());
}

void VuvivUIBuilder::RebindParameterController(VuvivGuiParamController* controller, uint32_t newId)
{
    if (controller == nullptr)
        return;
    controller->SetDescriptor(mController.GetParamDescriptor(newId));
    // Goes together with the new descriptor above: names, units and flags are read from the
    // descriptor, while values are read by id, and both must describe the same parameter.
    controller->Rebind(newId);
}

JuceKorvaneLib::DeclarativeUI::IParameterController*
VuvivUIBuilder::CreateParameterController(int paramId, SmartComponent* component,
                                          JuceKorvaneLib::DeclarativeUI::IViewControlled* view)
{
    // Internal parameters carry the top bit and read negative here: only -1
    // means "no parameter".
    if (paramId == -1)
        return nullptr;
    // Returned as a plain pointer, so the caller takes over the object, unlike the overload above,
    // which returns a unique_ptr.
    return new BuilderParamController(mController, static_cast<uint32_t>(paramId), component, view,
                                      &mController.GetParamMappingMgr());
}

void VuvivUIBuilder::RebindParameterController(JuceKorvaneLib::DeclarativeUI::IParameterController* controller,
                                               int newParamId)
{
    if (newParamId == -1)
        return;
    // A null pointer or another kind of controller makes the cast give null, which the overload
    // called here ignores.
    RebindParameterController(dynamic_cast<BuilderParamController*>(controller), static_cast<uint32_t>(newParamId));
}

// Looks the browser's parts up by fixed names, so it has to run after those components are in the
// shared table. A part that is missing or has another type leaves its pointer null, and users of
// these members must allow for that.
void VuvivUIBuilder::FindBrowserComponents()
{
    const auto find = [this](const char* name) -> SmartComponent* {
        const auto& table = GetShared().mComponents;
        const auto it = table.find(name);
        return it != table.end() ? it->second : nullptr;
    };
    mBrowserToolbar = dynamic_cast<JuceKorvaneLib::BrowserToolbarPreset*>(find("ToolbarPreset"));
    mSearchBar = dynamic_cast<JuceKorvaneLib::SmartSearchBarPresetBrowser*>(find("searchbar"));
    mAllSoundsButton = dynamic_cast<JuceKorvaneLib::ButtonBase*>(find("All Sounds Button"));
    mPresetLibraryButton = dynamic_cast<JuceKorvaneLib::ButtonBase*>(find("Toolbar_Preset_Lib"));
    mTagsList = dynamic_cast<JuceKorvaneLib::TagsListComponent*>(find("Tags List"));
}

std::optional<std::string> VuvivUIBuilder::GetResourcesUrl() const
{
    JuceKorvaneLib::IPresetManager* manager = GetPresetManager();
    if (manager == nullptr)
        return std::nullopt;
    // The product information record of the maker's catalogue entry.
    const auto url = JuceKorvaneLib::GetUrlFromResources(*manager, 66, "ResourcesUrl");
    if (!url)
        return std::nullopt;
    // Passing true keeps the URL's query parameters in the text.
    return url->toString(true).toStdString();
}

// Tries the name as a parameter name first and leaves it to the base only if it begins with a
// digit, so a known name such as "2nd Osc" is not taken for a number. Callers should test the flag
// rather than the sign, since an id with the top bit set is negative here.
std::pair<int32_t, bool> VuvivUIBuilder::FindParamId(const std::string& name)
{
    if (const std::optional<uint32_t> id = GetParamIdFromName(name))
        return {static_cast<int32_t>(*id), true};
    if (!name.empty() && name.front() >= '0' && name.front() <= '9')
        return GuiBuilder::FindParamId(name);
    return {-1, false};
}

std::optional<uint32_t> VuvivUIBuilder::GetParamIdFromName(const std::string& name) const
{
    // A negative mSlot is treated as slot 0; converted directly, -1 would become a huge slot
    // number.
    const auto slot = static_cast<uint32_t>(std::max(mSlot, 0));
    const std::optional<uint32_t> local =
        InstrumentParamDescArray::Get().GetParamIdFromName(mController.GetSlotInstrumentId(slot), name);
    if (!local)
        return std::nullopt;
    // The name table gives an id local to the instrument, and the slot is added here so that the
    // same name in two slots leads to different parameters.
    return MakeSlotParamId(slot, *local);
}

// Handles the two macro elements, which need the mapping manager, and leaves every other element
// name to the base.
SmartComponent* VuvivUIBuilder::CreateCustomComponent(const XmlNode* node, const std::string& elementName,
                                                      const std::string& title)
{
    if (elementName == "param-selector")
        return ParamSelector::Create(node, title, mController.GetParamMappingMgr(), GetShared());
    if (elementName == "macro-content-panel")
        return new MacroContentPanel(title, mController.GetParamMappingMgr(), &GetShared());
    return GuiBuilder::CreateCustomComponent(node, elementName, title);
}

void VuvivUIBuilder::WriteParametersInfos(bool withMidiHelpers)
{
    std::string desktop;
    std::ofstream file;
    // An existing param.txt is replaced. If the desktop folder is unknown or the file cannot be
    // opened, the stream stays closed and the fallback below is used.
    if (GetKnownFolderPath(KnownFolderId::Desktop, desktop) && !desktop.empty())
        file.open(std::filesystem::path(desktop) / "param.txt", std::ios::trunc);
    // Without a file the entries go nowhere; the log lines are still written.
    std::ostringstream nowhere;
    // The cast gives both branches the common type std::ostream; a file stream and a string stream
    // could not otherwise meet in one conditional expression.
    WriteParametersInfos(file.is_open() ? static_cast<std::ostream&>(file) : nowhere, withMidiHelpers);
}

void VuvivUIBuilder::WriteParametersInfos(std::ostream& out, bool withMidiHelpers)
{
    const auto slot = static_cast<uint32_t>(std::max(mSlot, 0));
    const int32_t instrument = mController.GetSlotInstrumentId(slot);
    const InstrumentParamDescArray& store = InstrumentParamDescArray::Get();
    WriteParameterList(out, mController, store.GetVstParamCount(instrument), store.GetInternalParamCount(instrument),
                       withMidiHelpers);
}

// Lists the host-visible parameters under ids 0 to vstCount - 1, then the internal ones, numbered
// from 0 again but with kInternalParamBit set so the two ranges stay apart.
void WriteParameterList(std::ostream& out, IParamManager& manager, std::size_t vstCount, std::size_t internalCount,
                        bool withMidiHelpers)
{
    CLog::Log("gui", kLogNotice, "Parameters Infos");
    auto entry = [&](uint32_t id) {
        const ParamDescriptor& d = manager.GetParamDescriptor(id);
        std::ostringstream value;
        // The number is turned into text in a stream of its own, so its format does not depend on
        // the settings of out and the column width applies to the finished text. Longer texts are
        // not cut, they just push the line out.
        value << manager.GetParamInterface(id).GetValue().GetFloat();
        out << "Param: " << std::left << std::setw(20) << d.mName << " - Id:" << std::setw(6) << id
            << " - Val: " << std::setw(6) << value.str() << "\n";
        for (const std::string& item : d.GetItemList().mNames)
            out << " ---- " << item << "\n";
    };
    for (uint32_t i = 0; i < vstCount; ++i)
    {
        // The text is searched for anywhere in the name, not just at its start. Internal
        // parameters are listed without this filter.
        if (!withMidiHelpers && manager.GetParamDescriptor(i).mName.find("MIDI CC helper ") != std::string::npos)
            continue;
        entry(i);
    }
    for (uint32_t i = 0; i < internalCount; ++i)
        entry(i | kInternalParamBit);
    CLog::Log("gui", kLogNotice, "Parameters Infos Done");
}

} // namespace Korvane::WrapperLib
