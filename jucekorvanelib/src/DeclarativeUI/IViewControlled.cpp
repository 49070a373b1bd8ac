/*
 * Binds a widget to instrument parameters through a list of entries, each with a parameter
 * controller, a MIDI overlay state and a notified flag. Edits leave through the controllers: the
 * setters that take an id resolve one entry, the OnAll setters write to the notified entries.
 * Changes come back through two Notify functions that let no exception out. After SwitchParam has
 * chosen a current entry, that entry answers controller lookups by id. Two things must follow a
 * change of the entries: the id index is dropped, and handles that moved in memory are attached to
 * their controllers again.
 */
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/math/mapping/MappingTools.h"
#include "jucekorvanelib/Midi/IMidiAssignmentManager.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

int IParameterController::GetValueIndex() const
{
    return ValueIndexOf(GetValue(), GetNbValues());
}

// Cuts 0..1 into equal bands, one per value. With 4 values, 0.5 gives int(2.0) = 2, and 1.0 gives
// 4, which the clamp brings back to 3.
int IParameterController::ValueIndexOf(float value, int nbValues)
{
    // Without this test the upper bound of the clamp would be -1, below its lower bound, which
    // std::clamp does not allow.
    if (nbValues < 1)
        return 0;
    return std::clamp(static_cast<int>(static_cast<float>(nbValues) * value), 0, nbValues - 1);
}

float IParameterController::GetPlainValue() const
{
    // A discrete parameter with a single value has no steps to count, so it goes on to the mapping
    // like a continuous one.
    if (IsDiscrete() && GetNbValues() > 1)
        return static_cast<float>(GetValueIndex());
    const float value = GetValue();
    if (const MappingTools::MappingHolder* mapping = GetMapping())
        return mapping->ToPlain(value);
    return value;
}

namespace {

constexpr const char* kIViewControlledSource = "jucekorvanelib/src/DeclarativeUI/IViewControlled";

std::string PrintF(double v)
{
    // The callers pass floats. The longest, near 3.4e38, needs a sign, 39 digits, a point and 6
    // decimals, 47 characters in all, so 64 bytes hold it with its terminator.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", v);
    return buffer;
}

}  // namespace

void MidiAssignable::Init(IMidiAssignmentManager* assignmentManager, SmartComponent* owner,
                          IParameterController* controller)
{
    // Checked before any member is written, so a failed Init leaves the handle as it was. The
    // manager may be null: the assignment numbers are then not read and nothing is painted.
    if (owner == nullptr)
        throw CException("Cannot have a parent null", "Korvane::JuceKorvaneLib::MidiAssignable::Init", __LINE__);
    manager = assignmentManager;
    component = owner;
    // Runs last because it reads both members set above: the component decides `assignable`, the
    // manager supplies the numbers.
    UpdateAssignedController(controller);
}

void MidiAssignable::UpdateAssignedController(IParameterController* controller)
{
    // A handle that never went through Init has no component and so is not assignable, which also
    // keeps it from the repaint below.
    assignable = component != nullptr && controller != nullptr && controller->IsMidiAssignable();
    // The controller receives the address of this object, so a handle that moves in memory has to
    // be attached again.
    if (controller != nullptr)
        controller->AttachMidiAssignable(this);
    if (manager != nullptr && controller != nullptr)
    {
        const int32_t paramId = controller->GetParamId();
        const auto all = manager->GetControllersOfParam(paramId, false, false);
        // No assignment at all: both numbers are cleared, or those of a previously bound parameter
        // would remain.
        if (all.empty())
        {
            assignment[0] = -1;
            assignment[1] = -1;
        }
        else
        {
            // A second query with the last flag set gives the shared assignments, which the loop
            // below skips. With (7, 1) and (10, 1) assigned and (7, 1) shared, the result is
            // number 10, channel 1.
            const auto shared = manager->GetControllersOfParam(paramId, false, true);
            if (shared.empty())
            {
                assignment[0] = all.front().first;
                assignment[1] = all.front().second;
            }
            else
            {
                // The first exclusive assignment; when all are shared the
                // numbers stay.
                for (const auto& pair : all)
                    if (std::find(shared.begin(), shared.end(), pair) == shared.end())
                    {
                        assignment[0] = pair.first;
                        assignment[1] = pair.second;
                        break;
                    }
            }
        }
    }
    // `assignable` is true only with a component, so the pointer needs no test of its own here.
    if (assignable)
        component->repaint();
    if (controller != nullptr)
    {
        // Without a controller the overlay kinds keep their last values, while the two frame flags
        // below are cleared in either case.
        const MidiOverlayKinds kinds = controller->GetMidiOverlayKinds();
        midiLearnOverlay = kinds.midiLearn;
        macroOverlay = kinds.macro;
        mapAssignOverlay = kinds.mapAssign;
        transferOverlay = kinds.transfer;
    }
    // Being picked belongs to the binding that was just replaced, so the handle starts again
    // without a frame.
    selectedForAssignment = false;
    highlighted = false;
}

bool MidiAssignable::IsOverlayShown() const
{
    // The modes first: asking whether the widget shows goes to the window
    // system (a round trip per call), and without a mode nothing is shown
    // anyway. Every paint of every widget asks.
    if (component == nullptr || !(midiLearnMode || mapAssignModeNotBlocked || mapAssignMode || transferMode))
        return false;
    // A widget that paints while hidden passes without the two visibility calls.
    return paintsWhileHidden || (component->isVisible() && component->isShowing());
}

uint32_t MidiAssignable::GetMidiAssignmentColour() const
{
    uint32_t colour = kNoOverlayColour;
    if (!IsOverlayShown())
        return colour;
    // The condition groups as (picked or macro-driven) ? red : blue-violet. The tests run in
    // sequence and overwrite each other: a macro-driven parameter gets red here, but turns
    // blue-violet at the next test if MIDI learn is also on and it has no controller number.
    if (mapAssignOverlay && (mapAssignModeNotBlocked || mapAssignMode))
        colour = selectedForAssignment || hasMacroAssignment ? kAssignedColour : kUnassignedColour;
    if (assignable && midiLearnMode)
        colour = ControllerNumber() == -1 ? kUnassignedColour : kAssignedColour;
    if (transferOverlay && transferMode)
        colour = isCurrentTransferTarget ? kAssignedColour : kUnassignedColour;
    return colour;
}

bool MidiAssignable::PaintMidiAssignment(juce::Graphics& g) const
{
    // A shown overlay implies a component, so the frame below can read its size without a test.
    if (manager == nullptr || !IsOverlayShown())
        return false;
    if (highlighted || selectedForAssignment)
    {
        g.setColour(juce::Colour(0xFF000000));
        // The outline is 2 pixels thick and lies inside the widget: at 100 x 40 the rectangle
        // starts at (1, 1) and measures 98 x 38.
        g.drawRect(1, 1, component->getWidth() - 2, component->getHeight() - 2, 2);
    }
    // Set after the frame, which uses black, because the caller fills with whatever colour the
    // graphics context holds on return.
    g.setColour(juce::Colour(GetMidiAssignmentColour()));
    return true;
}

IViewControlled::IViewControlled(IParameterControllerGenerator* generator, const std::vector<int>& ids,
                                 SmartComponent* owner)
    : mGenerator(generator), mOwner(owner)
{
    // An empty list is allowed here and gives a view without entries, which SetParameterIds can
    // fill later; InitParameterControllers itself would throw. The derived widget is not
    // constructed yet at this point, so the generator must not call back into UpdateViewFromModel
    // while it makes a controller.
    if (!ids.empty())
        InitParameterControllers(ids);
    // Makes this view the one that answers when the owner is asked for a signal or slot by name.
    if (mOwner != nullptr)
        mOwner->SetSignalSlotRegistrar(this);
}

// The braces build a list holding the id itself; parentheses would build `id` zeros. An id of -1
// therefore gives one unbound entry, not an empty view.
IViewControlled::IViewControlled(IParameterControllerGenerator* generator, int id, SmartComponent* owner)
    : IViewControlled(generator, std::vector<int>{id}, owner)
{
}

IViewControlled::~IViewControlled()
{
    // Another view may have registered itself with the same owner since, and its registration must
    // stay. The owner is read here, so a non-null owner must still be alive.
    if (mOwner != nullptr && mOwner->GetSignalSlotRegistrar() == this)
        mOwner->SetSignalSlotRegistrar(nullptr);
}

std::string IViewControlled::OwnerName() const
{
    return mOwner != nullptr ? mOwner->GetName() : std::string();
}

// Since the function is noexcept, an exception that got past both handlers would end the program;
// the second one catches what does not derive from std::exception.
void IViewControlled::NotifyViewFromModel(int paramId) noexcept
{
    try
    {
        UpdateViewFromModel(paramId);
    }
    catch (const std::exception& e)
    {
        CLog::Log("gui", kLogError, "Update of ", OwnerName(), " from parameter ", paramId, " failed : ", e.what());
    }
    catch (...)
    {
        CLog::Log("gui", kLogError, "Update of ", OwnerName(), " from parameter ", paramId, " failed");
    }
}

void IViewControlled::NotifyParamValueChanged(int paramId, float value) noexcept
{
    try
    {
        OnParamValueChanged(paramId, value);
    }
    catch (const std::exception& e)
    {
        CLog::Log("gui", kLogError, "Value change of ", OwnerName(), " from parameter ", paramId, " failed : ",
                  e.what());
    }
    catch (...)
    {
        CLog::Log("gui", kLogError, "Value change of ", OwnerName(), " from parameter ", paramId, " failed");
    }
}

void IViewControlled::InitParameterControllers(const std::vector<int>& ids)
{
    // Both checks come before the first entry is added. As entries are added nowhere else, a view
    // that has entries also has a generator, which SetParamIdAt relies on.
    if (mGenerator == nullptr)
        throw CException("Init failed, ParameterController Generator is null for component " + OwnerName(), kIViewControlledSource,
                         273);
    if (ids.empty())
        throw CException("Init failed, no param id defined for component" + OwnerName(), kIViewControlledSource, 277);
    bool firstValid = true;
    for (int id : ids)
    {
        // Entries are appended, never replaced, and growth may move the earlier ones. That is why
        // handles already bound to a component are attached again after the loop.
        ParamEntry& entry = mEntries.emplace_back();
        EntriesChanged();
        // An id of -1 keeps its place as an unbound entry, so positions match the list passed in:
        // {-1, 12, 15} makes three entries, and entry 1, the first with a real id, is the one
        // notified.
        if (id == -1)
            continue;
        entry.paramId = id;
        // The id is in place and the index dropped before the generator is handed this view, so a
        // lookup made during the creation finds the new entry.
        EntriesChanged();
        if (firstValid)
        {
            entry.notified = true;
            firstValid = false;
        }
        entry.controller.reset(mGenerator->CreateParameterController(id, mOwner, this));
    }
    // The entries may have moved: the controllers write into their new place.
    for (auto& e : mEntries)
        if (e.controller && e.midi.component != nullptr)
            e.controller->AttachMidiAssignable(&e.midi);
    UpdateHasController();
}

void IViewControlled::UpdateHasController()
{
    mHasController = std::any_of(mEntries.begin(), mEntries.end(), [](const ParamEntry& e) { return e.controller != nullptr; });
}

const IViewControlled::ParamEntry* IViewControlled::FindControlledEntry(int id) const
{
    const ParamEntry* entry = nullptr;
    // -1 stands for the first entry, whatever its id. It must not reach the index, where -1 is the
    // key of the unbound entries.
    if (id == -1)
        entry = mEntries.empty() ? nullptr : &mEntries.front();
    else if (const int index = FindEntry(id); index != -1)
        entry = &mEntries[static_cast<std::size_t>(index)];
    // An entry without a controller counts as not found, so callers have a single null case to
    // handle.
    return entry != nullptr && entry->controller != nullptr ? entry : nullptr;
}

IParameterController* IViewControlled::GetParameterController(int id)
{
    // In a switched view the current entry replaces the id asked for: with ids {12, 15} and
    // current index 1, asking for 12 returns the controller of 15.
    if (mCurrentIndex != -1)
        id = GetParamIdFromIdx(mCurrentIndex);
    const ParamEntry* entry = FindControlledEntry(id);
    if (entry == nullptr)
        throw CException("An IViewControlled does not have its IParameterController param_id " + std::to_string(id),
                         kIViewControlledSource, 353);
    return entry->controller.get();
}

// Reads by position and ignores the current index, so each entry of a switched view can still be
// reached.
IParameterController* IViewControlled::GetParameterControllerAt(std::size_t index)
{
    if (index >= mEntries.size())
        throw CException("IViewControlled: out of range ParameterController index " + std::to_string(index), kIViewControlledSource,
                         361);
    if (mEntries[index].controller == nullptr)
        throw CException("IViewControlled: does not have a IParameterController at index " + std::to_string(index),
                         kIViewControlledSource, 365);
    return mEntries[index].controller.get();
}

int IViewControlled::GetParamIdFromIdx(int index) const
{
    // The sign is tested first, as a negative index cast to std::size_t would become a huge
    // number. The result -1 has two meanings: an index out of range, which is logged, or an entry
    // that is unbound, which is not.
    if (index < 0 || static_cast<std::size_t>(index) >= mEntries.size())
    {
        CLog::LogWithLocation(__FILE__, __LINE__, __func__, "gui", kLogError, "Cannot find index ", index,
                              " on the parameter controller list (size:", mEntries.size(), ")");
        return -1;
    }
    return mEntries[static_cast<std::size_t>(index)].paramId;
}

int IViewControlled::GetParamIdFromIdx(std::size_t index) const
{
    if (index >= mEntries.size())
    {
        CLog::LogWithLocation(__FILE__, __LINE__, __func__, "gui", kLogError, "Cannot find index ", index,
                              " on the parameter controller list (size:", mEntries.size(), ")");
        return -1;
    }
    return mEntries[index].paramId;
}

int IViewControlled::FindEntry(int id) const
{
    if (!mIndexOfId)
    {
        std::unordered_map<int32_t, std::size_t> index;
        index.reserve(mEntries.size());
        // The first entry of an id bound twice wins.
        for (std::size_t i = 0; i < mEntries.size(); ++i)
            index.emplace(mEntries[i].paramId, i);
        mIndexOfId = std::move(index);
    }
    const auto found = mIndexOfId->find(id);
    // A miss is silent because some callers have a fallback; GetParamIdxFromId is the variant that
    // logs it.
    return found == mIndexOfId->end() ? -1 : static_cast<int>(found->second);
}

int IViewControlled::GetParamIdxFromId(int id) const
{
    if (const int index = FindEntry(id); index != -1)
        return index;
    CLog::LogWithLocation(__FILE__, 74, __func__, "gui", kLogError, "Cannot find param id ", id,
                          " on the parameter controller list (size:", mEntries.size(), ")");
    return -1;
}

void IViewControlled::SetParamIdAt(std::size_t index, int id)
{
    if (index >= mEntries.size())
        return;
    ParamEntry& entry = mEntries[index];
    const int previous = entry.paramId;
    entry.paramId = id;
    EntriesChanged();
    if (id != -1)
    {
        // A controller that exists is moved to the new id rather than replaced, so pointers to it
        // stay valid. The handle is updated only afterwards, because it reads the controller's new
        // parameter id.
        if (entry.controller)
            mGenerator->RebindParameterController(entry.controller.get(), id);
        else
            entry.controller.reset(mGenerator->CreateParameterController(id, mOwner, this));
        entry.midi.UpdateAssignedController(entry.controller.get());
    }
    else
    {
        // Only the controller goes. The entry stays as an unbound one, so the positions of the
        // entries after it do not shift.
        entry.controller.reset();
    }
    // Comes last, so the widget finds the new binding in place. Rebinding to the same id does all
    // the work above but is not reported as a switch.
    if (id != previous)
        OnParamSwitched(index, id);
}

void IViewControlled::SetParameterIds(const std::vector<int>& ids)
{
    // The view follows the parameter of its first entry into the new list. Going from {12, 15} to
    // {20, 12}, it ends on index 1; when 12 is not in the new list, it ends on index 0.
    const int remembered = mEntries.empty() ? -1 : mEntries.front().paramId;
    const bool hadEntries = !mEntries.empty();
    // Controllers are detached from their parameters before the entries that own them are
    // destroyed.
    for (auto& e : mEntries)
        if (e.controller && mGenerator != nullptr)
            mGenerator->RebindParameterController(e.controller.get(), -1);
    // The new entries keep the MIDI-learn binding of the old ones.
    IMidiAssignmentManager* midiManager = nullptr;
    // Copied out before the entries are cleared. One bound handle is enough, as the same pair is
    // then given to all new entries.
    SmartComponent* midiComponent = nullptr;
    for (const auto& e : mEntries)
        if (e.midi.component != nullptr)
        {
            midiManager = e.midi.manager;
            midiComponent = e.midi.component;
            break;
        }
    // Needed because InitParameterControllers appends. `ids` must not be empty: that call would
    // throw, with the old entries already gone.
    mEntries.clear();
    EntriesChanged();
    InitParameterControllers(ids);
    // Done once all entries exist, since adding more could move the handles whose addresses the
    // controllers receive.
    if (midiComponent != nullptr)
        InitMidiAssignables(midiManager, midiComponent);
    int index = 0;
    if (hadEntries)
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (ids[i] == remembered)
            {
                index = static_cast<int>(i);
                break;
            }
    SwitchParam(index);
}

void IViewControlled::SwitchParam(int index)
{
    const int count = static_cast<int>(mEntries.size());
    for (int i = 0; i < count; ++i)
        mEntries[static_cast<std::size_t>(i)].notified = i == index;
    // With 3 entries, 5 becomes 2 and -1 becomes 0. Without entries the index is -1, so the id
    // lookup below logs and the widget is refreshed with id -1.
    mCurrentIndex = count == 0 ? -1 : std::clamp(index, 0, count - 1);
    UpdateViewFromModel(GetParamIdFromIdx(mCurrentIndex));
}

void IViewControlled::SetParamNotified(int index, int enable)
{
    if (index >= 0 && static_cast<std::size_t>(index) < mEntries.size())
        mEntries[static_cast<std::size_t>(index)].notified = enable > 0;
    // A view that was never switched has only its flag changed. In a switched view the first entry
    // still notified becomes current: with 0 and 2 notified, turning 0 off moves the view to 2.
    // When none is left, the current entry stays.
    if (mCurrentIndex == -1)
        return;
    for (const auto& e : mEntries)
        if (e.notified)
        {
            mCurrentIndex = GetParamIdxFromId(e.paramId);
            UpdateViewFromModel(e.paramId);
            return;
        }
}

void IViewControlled::RefreshAllControllers()
{
    std::vector<int> ids;
    for (std::size_t i = 0; i < mEntries.size(); ++i)
    {
        if (mEntries[i].paramId != -1)
            SetParamId(i, mEntries[i].paramId);
        // The id is read again because an override of SetParamId may have changed the entry; the
        // loop goes by index for the same reason. All entries are handled before the first
        // refresh, which then runs in ascending order of id.
        ids.push_back(mEntries[i].paramId);
    }
    std::sort(ids.begin(), ids.end());
    for (int id : ids)
        if (id != -1)
            UpdateViewFromModel(id);
}

void IViewControlled::InitMidiAssignables(IMidiAssignmentManager* manager, SmartComponent* component)
{
    for (auto& e : mEntries)
    {
        // Unbound entries keep a handle without a component, which shows and paints nothing.
        if (!e.controller)
            continue;
        e.midi.Init(manager, component, e.controller.get());
    }
}

MidiAssignable& IViewControlled::GetMidiAssignable(int id)
{
    if (mEntries.empty())
        throw CException("Calling GetMidiAssignable on IViewControlled \"" + OwnerName() + "\" with no parameters.",
                         kIViewControlledSource, 473);
    const int index = FindEntry(id);
    // An id that is not bound gets the handle of the first entry. The reference is valid only
    // until entries are added or replaced.
    return mEntries[index == -1 ? 0 : static_cast<std::size_t>(index)].midi;
}

int IViewControlled::GetNbDiscreteValues(int id)
{
    // A count of 0 is taken to mean that the parameter is not discrete. The query is virtual, so a
    // widget may supply its own count.
    const int n = GetParamNbValues(id);
    if (n != 0)
        return n;
    throw CException("IViewControlled - The parameter " + GetParamName(id) + "(attached to " +
                         (mOwner ? mOwner->GetName() : std::string("None")) +
                         ") should be discrete but isn't, maybe you forgot to assign an item list for this parameter.",
                     kIViewControlledSource, 484);
}

int IViewControlled::CheckNbDiscreteValues(int id, int expected)
{
    const int n = GetNbDiscreteValues(id);
    if (n != expected)
        throw CException("IViewControlled - The parameter " + GetParamName(id) + "(attached to " + OwnerName() +
                             ") have " + std::to_string(n) +
                             " discrete values but this not match to the component nb values (" +
                             std::to_string(expected) + ")",
                         kIViewControlledSource, 496);
    return n;
}

std::string IViewControlled::GetParamValueString(int id)
{
    return PrintF(GetParameterController(id)->GetValue());
}

// This and the two functions below use the same filter and order, so item i of each list belongs
// to the same entry.
std::vector<std::string> IViewControlled::GetNotifiedParamNames()
{
    std::vector<std::string> out;
    for (const auto& e : mEntries)
        if (e.notified && e.controller)
            out.push_back(e.controller->GetName());
    return out;
}

std::vector<std::string> IViewControlled::GetNotifiedParamValueTexts()
{
    std::vector<std::string> out;
    for (const auto& e : mEntries)
        if (e.notified && e.controller)
            out.push_back(e.controller->GetValueText());
    return out;
}

std::vector<float> IViewControlled::GetNotifiedParamValues()
{
    std::vector<float> out;
    for (const auto& e : mEntries)
        if (e.notified && e.controller)
            out.push_back(e.controller->GetValue());
    return out;
}

std::string IViewControlled::GetTooltipParamName(int id)
{
    // With a tooltip name set, the id is not looked up at all and so cannot throw for being
    // unbound.
    return mTooltipName.empty() ? GetParamTitle(id) : mTooltipName;
}

void IViewControlled::GetControlledParamList(std::vector<TooltipContent>& list)
{
    list.clear();
    IParameterController* controller = GetParameterController(GetTooltipParamId());
    TooltipContent record;
    // Takes the id from the controller, because the one asked for may be -1 or replaced by the
    // current entry. The record then carries the real parameter.
    record.paramId = controller->GetParamId();
    record.displayName = GetTooltipParamName(record.paramId);
    record.valueText = GetParamValueText(record.paramId);
    record.colour = mTooltipColour;
    record.highlighted = false;
    record.normalizedText = PrintF(controller->GetValue());
    record.paramName = GetParamName(record.paramId);
    list.push_back(std::move(record));
}

void IViewControlled::GetControlledParamDisplayList(std::vector<TooltipContent>& list)
{
    TooltipContent record;
    record.paramId = GetParameterController(GetTooltipParamId())->GetParamId();
    record.displayName = GetTooltipParamName(record.paramId);
    record.valueText = GetParamDisplayName(record.paramId);
    list.push_back(std::move(record));
}

bool IViewControlled::IsMainEntryBound()
{
    // Chooses the entry as GetParameterController does, so that a true answer means its call will
    // not throw. The two must be changed together.
    const int id = mCurrentIndex != -1 ? GetParamIdFromIdx(mCurrentIndex) : GetTooltipParamId();
    return FindControlledEntry(id) != nullptr;
}

void IViewControlled::GetParamDisplayInfos(std::vector<TooltipContent>& list)
{
    // The tooltip shows the view's main parameter; widgets that show more (a
    // second parameter, a joystick's two axes) override this. A view whose
    // main entry is bound to nothing shows nothing rather than failing.
    if (!IsMainEntryBound())
    {
        list.clear();
        return;
    }
    GetControlledParamList(list);
}

void IViewControlled::GetParamDescriptionInfos(std::vector<TooltipContent>& list)
{
    // Emptied before the test: an unbound view then returns no record, and the call below only
    // appends.
    list.clear();
    if (IsMainEntryBound())
        GetControlledParamDisplayList(list);
}

void IViewControlled::SetParamDataOnAll(DataView data, bool notify)
{
    // Goes over the entries directly, so unbound ones are passed over where a lookup by id would
    // throw.
    for (auto& e : mEntries)
        if (e.notified && e.controller)
            e.controller->SetDataFromGui(data, notify);
}

void IViewControlled::SetParamValueOnAll(float value, bool notify)
{
    for (auto& e : mEntries)
        if (e.notified && e.controller)
            e.controller->SetValueFromGui(value, notify);
}

void IViewControlled::SetParamData(int id, DataView data, bool notify)
{
    GetParameterController(id)->SetDataFromGui(data, notify);
}

void IViewControlled::SetParamValue(int id, float value, bool notify)
{
    GetParameterController(id)->SetValueFromGui(value, notify);
}

void IViewControlled::SetParamDataFromString(int id, const std::string& bytes, bool notify)
{
    IParameterController* c = GetParameterController(id);
    // The block always has the size the parameter declares, and a negative size counts as 0. For a
    // size of 8, "abc" is followed by five zero bytes, and a string of 10 bytes is cut after the
    // eighth.
    const int32_t size = std::max<int32_t>(c->GetDataSize(), 0);
    std::vector<uint8_t> buffer(static_cast<std::size_t>(size), 0);
    std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), buffer.size()), buffer.begin());
    // The view points into a local buffer that ends with this function, so the pointer must not be
    // kept beyond the call.
    c->SetDataFromGui(DataView{buffer.data(), size}, notify);
}

void IViewControlled::SetParamDiscreteIndex(int id, int index, bool notify)
{
    const int n = GetParameterController(id)->GetNbValues();
    // The first and last index map to 0 and 1, and a single value avoids the division by zero.
    // With 5 values, index 2 gives 0.5, which ValueIndexOf turns back into int(2.5) = 2. The index
    // itself is not clamped.
    const float value = n - 1 == 0 ? 0.0f : static_cast<float>(index) / static_cast<float>(n - 1);
    SetParamValue(id, value, notify);
}

// Reaches every bound entry, notified or not, and gives each its own default.
void IViewControlled::ResetParamsToDefault(bool notify)
{
    for (auto& e : mEntries)
        if (e.controller)
            e.controller->SetValueFromGui(e.controller->GetDefaultValue(), notify);
}

// ------------------------------------------------------------ signals and slots

bool IViewControlled::RegisterSignalImpl(SmartComponent*, const std::string& name)
{
    if (mOwner == nullptr)
        return false;
    // A signal exists only once it has been requested by name; until then its pointer is null, and
    // code that fires it has to test for that.
    if (name == "ParameterValueChanged")
    {
        // The view owns the signal and the owner gets a plain pointer to it. Requesting the name
        // again replaces the object, and connections made to the old one end with it.
        mValueSignal = std::make_unique<boost::signals2::signal<void(double)>>();
        mOwner->RegisterSignal<void(double)>(name, mValueSignal.get());
        return true;
    }
    if (name == "ParameterValueChangedWithParamId")
    {
        mValueWithIdSignal = std::make_unique<boost::signals2::signal<void(int, float)>>();
        mOwner->RegisterSignal<void(int, float)>(name, mValueWithIdSignal.get());
        return true;
    }
    if (name == "DiscreteParameterValueChanged")
    {
        mDiscreteSignal = std::make_unique<boost::signals2::signal<void(int)>>();
        mOwner->RegisterSignal<void(int)>(name, mDiscreteSignal.get());
        return true;
    }
    return false;
}

bool IViewControlled::RegisterSlotImpl(SmartComponent*, const std::string& name)
{
    if (mOwner == nullptr)
        return false;
    // The slots below capture this view by pointer, so it has to be alive whenever one of them is
    // called.
    if (name == "SwitchParam")
        mOwner->RegisterSlot<void(int)>(name, std::function<void(int)>([this](int i) { SwitchParam(i); }));
    else if (name == "ResetParam")
        mOwner->RegisterSlot<void(const std::string&)>(name, std::function<void(const std::string&)>(
                                                                 [this](const std::string&) {
                                                                     // All notified entries receive one value, the
                                                                     // default of the first or current parameter, unlike
                                                                     // ResetParamsToDefault.
                                                                     SetParamValueOnAll(GetParamDefaultValue(-1), true);
                                                                 }));
    else if (name == "SetParamValue")
        mOwner->RegisterSlot<void(double)>(
            name, std::function<void(double)>([this](double v) { SetParamValueOnAll(static_cast<float>(v), true); }));
    else if (name == "Parameter_NotifyAll")
        mOwner->RegisterSlot<void()>(name, std::function<void()>([this] {
                                         // Only the flags change here: the current entry stays and
                                         // the widget is not refreshed.
                                         for (auto& e : mEntries)
                                             e.notified = true;
                                     }));
    else if (name == "Parameter_NotifyFirst")
        mOwner->RegisterSlot<void()>(name, std::function<void()>([this] {
                                         for (std::size_t i = 0; i < mEntries.size(); ++i)
                                             mEntries[i].notified = i == 0;
                                     }));
    else if (name == "Parameter_NotifyIdx")
        mOwner->RegisterSlot<void(int, int)>(
            name, std::function<void(int, int)>([this](int i, int enable) { SetParamNotified(i, enable); }));
    else if (name == "SetParamIdForIndex")
        mOwner->RegisterSlot<void(int, int)>(name, std::function<void(int, int)>([this](int index, int id) {
                                                 // A negative index becomes a huge one in the cast
                                                 // and is ignored by the range check of SetParamIdAt.
                                                 SetParamIdAt(static_cast<std::size_t>(index), id);
                                                 // SetParamIdAt leaves this flag alone, so it is
                                                 // brought up to date before the widget's own
                                                 // SetParamId runs. The refresh comes last, when the
                                                 // new binding is complete.
                                                 UpdateHasController();
                                                 SetParamId(static_cast<std::size_t>(index), id);
                                                 UpdateViewFromModel(id);
                                             }));
    else if (name == "SelectControllerForAssignment" || name == "UnselectControllerForAssignment")
    {
        // Worked out now and captured by value, because `name` is a reference that may be gone
        // when the slot runs.
        const bool unselect = name == "UnselectControllerForAssignment";
        mOwner->RegisterSlot<void()>(name, std::function<void()>([this, unselect] {
                                         for (auto& e : mEntries)
                                             if (e.controller)
                                                 e.controller->SelectForAssignment(unselect, true);
                                     }));
    }
    else
        return false;
    return true;
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
