// MIDI learn, the reactions to the reserved parameters (switches, buttons
// and knobs of the editor, the host and the controller keyboards) and the
// controller-keyboard part controls.
#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string_view>

#include <juce_events/juce_events.h>

#include "jucekorvanelib/Preset/PresetFolders.h"
#include "wrapperlib/Params/BaseParameter.h"
#include "wrapperlib/Params/ParamDescriptor.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/Params/ReservedParamNames.h"
#include "wrapperlib/Params/VstParam.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/Preset/PreferenceKeys.h"
#include "jucekorvanelib/Preset/PresetBrowser.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/PresetBrowser/IPresetBrowserController.h"
#include "jucekorvanelib/UserPresets/PlaylistAccess.h"
#include "wrapperlib/Params/EditorValueText.h"
#include "wrapperlib/Params/ParamValueText.h"
#include "wrapperlib/VST3/VuvivGuiBase.h"
#include "wrapperlib/KorvaneProcessor/ProcessDataManager.h"
#include "wrapperlib/KorvaneProcessor/UrlAudioStreamer.h"
#include "wrapperlib/Remote/RemoteController.h"
#include "wrapperlib/VST3/BaseController.h"
#include "wrapperlib/Midi/ControllerDisplayTexts.h"
#include "wrapperlib/actions/MidiParamNumberWriters.h"
#include "wrapperlib/Midi/ControllerOutputConfig.h"
#include "wrapperlib/Midi/Controllers/SysexBrowserTree.h"
#include "wrapperlib/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/VST3/MessageThread.h"
#include "wrapperlib/VST3/VuvivViewComp.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/Preset/ProductTable.h"

namespace Korvane::WrapperLib {

using namespace Steinberg;

namespace {

// 64 / 127 is the 7-bit value 64, the middle of 0 to 127, as a normalized float. The browse
// reactions test for it with an exact comparison, so code that puts a knob back to rest has to
// write this same constant; 0.5f is a different number and would not match.
constexpr float kCentre = 64.0f / 127.0f;  // a relative encoder at rest

// Short forms of the reserved-name lookups, one for each of the three name families. An empty
// result means that the name is unknown or its parameter is not there, and the callers below skip
// their work in that case.
std::optional<uint32_t> SlotId(const BaseController& c, std::string_view name) { return c.FindReservedSlotParam(name); }
std::optional<uint32_t> VstId(const BaseController& c, std::string_view name) { return c.FindReservedVstParam(name); }
std::optional<uint32_t> InternalId(const BaseController& c, std::string_view name)
{
    return c.FindReservedInternalParam(name);
}

// An absent reserved parameter matches no id, so a chain of these tests simply falls through for
// parameters that this product lacks.
bool Is(const std::optional<uint32_t>& reserved, uint32_t id) { return reserved && *reserved == id; }

// Halves go away from zero (0.5 gives 1, -0.5 gives -1), so a turn to the left and one to the
// right round alike. A plain cast would cut both to 0.
int32_t RoundHalfAway(float v) { return static_cast<int32_t>(std::lround(v)); }

// Item index of a discrete value: the integer part of count x value, kept in range.
int32_t ItemIndex(std::size_t count, float value)
{
    // Without items the upper bound below would be -1, under the lower bound 0, and std::clamp
    // requires ordered bounds.
    if (count == 0)
        return 0;
    const auto n = static_cast<int64_t>(count);
    // With 4 items, 0.5 gives 2 and 0.74 gives 2 as well (2.96 cut to 2). The value 1.0 gives 4,
    // one past the end, and the clamp brings it back to 3, so the top of the range selects the
    // last item.
    return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(static_cast<float>(n) * value), 0, n - 1));
}

// For callers that cannot go on without the browser: a missing preset manager ends the reaction
// with an exception. Where the browser may be absent in normal operation, such as during start or
// shutdown, the code asks FindPresetBrowserController and tests for null instead.
JuceKorvaneLib::PresetBrowserController& RequireBrowser(PresetManager* manager)
{
    if (manager == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    return manager->GetPresetBrowserController();
}

// The browser that a keyboard reaction needs, its start-up completed.
JuceKorvaneLib::PresetBrowserController& RequireStartedBrowser(PresetManager* manager)
{
    JuceKorvaneLib::PresetBrowserController& browser = RequireBrowser(manager);
    // Runs at each call, as nothing here remembers that the start-up was already completed. The
    // reactions below go through this function before they touch the browser's state.
    browser.CompleteStartup(false);
    return browser;
}

// One usage event of the controller keyboard, with a value when given.
void HardwareUsage(PresetManager* manager, const std::string& action)
{
    // Without a preset manager the event is dropped, so a reaction may count its usage before it
    // has checked the manager itself.
    if (manager != nullptr)
        manager->AddUsageEvent("HW", action, 1);
}
void HardwareUsage(PresetManager* manager, const std::string& action, const nlohmann::json& value)
{
    if (manager != nullptr)
        manager->AddUsageEvent("HW", action, value, 1);
}

// The process-wide accessibility switch.
std::atomic<bool>& AccessibilityFlag()
{
    // One flag for the whole process: an instance that switches accessibility changes it for the
    // others too. Being a local static, it is built at first use, whichever function asks for it
    // first.
    static std::atomic<bool> flag{false};
    return flag;
}

// A multi of this product: kind 1 of instrument 1 or 60 with both parts.
bool IsMultiWithBothParts(const JuceKorvaneLib::PresetData* preset)
{
    // The null test comes first, so a caller may pass the address of nothing. A slot instrument id
    // of 0 stands for an empty part: a multi with just one part filled gives false and is treated
    // like a single preset.
    return preset != nullptr && preset->mId.mMode == 1 &&
           (preset->mId.mInstrumentId == 1 || preset->mId.mInstrumentId == 60) &&
           preset->GetSlotInstrumentId(1) != 0 && preset->GetSlotInstrumentId(2) != 0;
}

std::string Capitals(std::string text)
{
    // The character goes through unsigned char because std::toupper is undefined for negative
    // values other than EOF, which the bytes of a UTF-8 name can be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The name of a controller as the item texts are compared with it: without
// the size of its keyboard (" 49 ", " 61 ", ...) and in capitals.
std::string ControllerItemKey(const std::string& name)
{
    // The pattern takes both spaces away with the two digits: "Keys 61 mk2" becomes "Keysmk2" and
    // then "KEYSMK2". A size at the very end of the name has no space after it and stays. The
    // expression is static, so it is compiled once.
    static const std::regex size(" [1-9][1-9] ");
    return Capitals(std::regex_replace(name, size, ""));
}

// The process-wide tables of the browse knobs and toggled buttons.
std::map<uint32_t, float>& LastBrowseValues()
{
    // Keyed by the parameter id alone, so instances in one process share the entries. An id that
    // is not in the table yet has a meaning of its own: GetBrowseStep takes the first value of a
    // knob as its position and makes no step of it.
    static std::map<uint32_t, float> table;
    return table;
}
std::map<uint32_t, float>& ToggleValues()
{
    static std::map<uint32_t, float> table;
    return table;
}

// The 24-byte record of an assignment change.
using JuceKorvaneLib::MakeMidiAssignmentRecord;

} // namespace

std::optional<uint32_t> BaseController::FindReservedSlotParam(std::string_view name) const
{
    // The lookup has two stages: the name gives its kind in the family's table, and the kind gives
    // the id at index 0. For a kind that covers a run of consecutive ids this is the first one;
    // callers add the offset themselves, as for the 128 keys after "KeyboardNote1".
    const auto kind = ReservedKindOf(kSlotReservedParamNames, name);
    return kind ? GetReservedSlotParamId(*kind, 0) : std::nullopt;
}

std::optional<uint32_t> BaseController::FindReservedVstParam(std::string_view name) const
{
    const auto kind = ReservedKindOf(kReservedVstParamNames, name);
    return kind ? GetReservedVstParamId(*kind, 0) : std::nullopt;
}

std::optional<uint32_t> BaseController::FindReservedInternalParam(std::string_view name) const
{
    const auto kind = ReservedKindOf(kReservedInternalParamNames, name);
    return kind ? GetReservedInternalParamId(*kind, 0) : std::nullopt;
}

// ------------------------------------------------------------------ MIDI learn

std::string BaseController::GetParamName(int32_t paramId) const
{
    // The parameter lookups are not const: the manager's questions change nothing.
    auto& self = const_cast<BaseController&>(*this);
    // The sign is tested before the cast, since -1 would turn into the largest unsigned id. The
    // parameter's existence is tested before its descriptor is asked for, so an unknown id gives
    // an empty name.
    if (paramId < 0 || self.FindParamInterface(static_cast<uint32_t>(paramId)) == nullptr)
        return {};
    return GetParamDescriptor(static_cast<uint32_t>(paramId), 0).mName;
}

int32_t BaseController::GetAssignmentParamId() const
{
    const auto id = FindReservedInternalParam("ParamIdMidiAssignmentChanged");
    // Absence is an error here, while GetMidiAssignParamId below answers it with -1. A caller of
    // this method must be ready for the exception.
    if (!id)
        throw std::out_of_range("ParamInterface for reserved internal ParamIdMidiAssignmentChanged not found");
    return static_cast<int32_t>(*id);
}

int32_t BaseController::GetMidiAssignParamId() const
{
    const auto id = FindReservedInternalParam("MIDI Assign");
    return id ? static_cast<int32_t>(*id) : -1;
}

int32_t BaseController::GetSelectedParameter() const
{
    // The method called only reads, whatever its name suggests: it decodes the selection that
    // SelectParamForLearn stored in a parameter. It gives -1 without a selection and throws if
    // that parameter does not exist.
    return const_cast<BaseController&>(*this).MIDICCAssignmentParamChanged();
}

void BaseController::DeleteConfig(const ConfigId& id)
{
    // The learn selection goes first and the host is told last, so a host that reads the mapping
    // again upon the notice finds the configuration already gone. The qualified call runs the base
    // version; an unqualified one would come back to this method.
    ClearMidiLearnSelection();
    ControllerMidiAssignments::DeleteConfig(id);
    NotifyHostMidiMappingChanged();
}

float BaseController::GetParamNormalizedValue(int32_t paramId) const
{
    // -1 lies outside the normalized range 0 to 1, so a caller can tell a missing id from a real
    // value.
    return paramId < 0 ? -1.0f : const_cast<BaseController&>(*this).GetFloatParamValue(static_cast<uint32_t>(paramId));
}

int32_t BaseController::FindParamIdByName(const std::string& name) const
{
    // Looks only in the description of the instrument in slot 0, and gives -1 when that instrument
    // has no description or does not know the name. FindControllerParamId is the wider search,
    // which tries the reserved names first.
    const int32_t instrument = GetSlotInstrumentId(0);
    if (!InstrumentParamDescArray::Get().HasInstrumentParamDesc(instrument))
        return -1;
    const auto id = InstrumentParamDescArray::Get().GetParamIdFromName(instrument, name);
    return id ? static_cast<int32_t>(*id) : -1;
}

void BaseController::NotifyConfigChanged()
{
    // The base class is notified first, then the output manager binds its actions to the working
    // configuration, and the result is published after that. The -1 takes the place where
    // NotifyAssignmentChanged names the one controller that changed; here the whole configuration
    // did.
    ControllerMidiAssignments::NotifyConfigChanged();
    if (auto* out = GetOutputMidiManager())
    {
        out->RebindControlActions(GetWorkingConfig(false), -1);
        PublishAssignments();
    }
}

void BaseController::NotifyAssignmentChanged(int32_t paramId, int32_t controller, int32_t channel, float minimum,
                                             float maximum, bool fallback)
{
    ControllerMidiAssignments::NotifyAssignmentChanged(paramId, controller, channel, minimum, maximum, fallback);
    if (auto* out = GetOutputMidiManager())
    {
        // The rebinding names the controller that changed, so a single learned knob does not ask
        // for the whole configuration to be bound anew as NotifyConfigChanged does.
        out->RebindControlActions(GetWorkingConfig(false), controller);
        PublishAssignments();
    }
}

// The delete stands in a source file that includes the full type. Where the class is merely
// declared, a delete could not run its destructor.
void UrlAudioStreamerDeleter::operator()(UrlAudioStreamer* streamer) const { delete streamer; }

void BaseController::SetUrlAudioStreamer(std::unique_ptr<UrlAudioStreamer> streamer)
{
    // The audio thread lets go of the previous player first; it never waits.
    mPreviewForAudio.store(nullptr);
    // The pointer was cleared just before, so a new audio block finds no player, and this loop
    // waits for a block that had already taken the old one. Deleting without the wait would free
    // the player under a running block. The loop spins, so it must not run on the audio thread,
    // which would wait for itself.
    while (mPreviewInUse.load())
        std::this_thread::yield();
    mUrlAudioStreamer.reset(streamer.release());
    if (mUrlAudioStreamer && mPreviewBlockSize > 0)
    {
        // The player is prepared before its pointer is published: the audio thread must not see
        // one that has no block size and rate yet. While the block size is still 0, the player is
        // kept here but not handed to the audio thread.
        mUrlAudioStreamer->Prepare(mPreviewBlockSize, mPreviewSampleRate);
        mPreviewForAudio.store(mUrlAudioStreamer.get());
    }
}

void BaseController::GiveBrowserKeyboard(JuceKorvaneLib::PresetBrowserController& browser)
{
    // The output manager may come and go: each hook looks it up when called.
    JuceKorvaneLib::KeyboardBrowseHooks hooks;
    // The hooks that need the manager capture the controller and no manager pointer, so replacing
    // the manager through SetOutputHWManager asks for no new hooks. In return the controller has
    // to live as long as the browser may call them.
    hooks.show = [this](const JuceKorvaneLib::BrowseDisplay& display) {
        if (mOutputHW)
            mOutputHW->ShowBrowseEntry(display);
    };
    hooks.browsingEnded = [this] {
        if (mOutputHW)
            mOutputHW->SetBrowsingMode(false);
    };
    hooks.likedMark = [] { return std::string(kLikedPresetMarker); };
    // The preset the browser ends on: the keyboard's screen tree shows it (a
    // keyboard without one shows its browsed preset when it goes back to its
    // presets).
    hooks.showPreset = [this](const JuceKorvaneLib::PresetDataId& preset) {
        if (!mOutputHW)
            return;
        // the identity as a preset record, shown with both flags off
        JuceKorvaneLib::PresetData record;
        record.mId = preset;
        mOutputHW->ShowPreset(record, false, false);
    };
    hooks.likedShown = [this](bool shown) {
        if (mOutputHW)
            mOutputHW->SetBrowserPartFlag(shown ? 1 : 0);
    };
    hooks.showPart = [this](int32_t part) {
        if (mOutputHW)
            mOutputHW->ShowAddOrReplacePart(part);
    };
    hooks.updatePartLeds = [this] {
        if (mOutputHW)
            mOutputHW->UpdatePartLEDState();
    };
    hooks.refresh = [this] {
        if (mOutputHW)
            mOutputHW->RefreshBrowsingDisplay(false);
    };
    browser.SetKeyboardBrowseHooks(std::move(hooks));
}

void BaseController::SetOutputHWManager(std::unique_ptr<OutputHWManager> manager)
{
    // The old manager leaves the undo system before the assignment below deletes it; otherwise the
    // undo system would keep a pointer to a dead listener. Passing null is allowed and just
    // removes the manager.
    if (mOutputHW)
        mUndoSystem.RemoveListener(mOutputHW.get());
    mOutputHW = std::move(manager);
    if (!mOutputHW)
        return;
    // The new manager's undo and redo lights start from the history as it is.
    mOutputHW->OnUndoStateChanged();
    mUndoSystem.AddListener(mOutputHW.get());
}

bool BaseController::SetMidiLearnActive(bool on)
{
    const auto id = InternalId(*this, "MIDI Assign");
    if (!id)
        return false;
    // The flag mMidiLearn is not touched here. The value goes through the reserved parameter, and
    // ParamChangedNotification sets the flag from it, so a call from code and a click on the
    // switch take the same path.
    ParamValue v(on ? 1.0f : 0.0f);
    return SetParamValue(kInternal, *id, v);
}

void BaseController::SelectParamForLearn(int32_t id, bool flag)
{
    if (const auto sel = InternalId(*this, "CurrentParamIdSelectedForMidiCCAssignment"))
    {
        // The selection is kept as a float in a parameter, with -1 for none. A float holds whole
        // numbers exactly up to 16777216, so ids up to there come back unchanged in
        // MIDICCAssignmentParamChanged.
        ParamValue v(id == -1 ? -1.0f : static_cast<float>(id));
        SetParamValue(kInternal, *sel, v);
    }
    // The listeners are told even when the parameter that stores the selection does not exist.
    // Clearing the selection comes this way too and reaches them with the id -1.
    for (MidiConfigManager::IListener* l : GetMidiConfigManager().GetListeners())
        l->SelectedParameterChanged(id, flag);
}

void BaseController::ClearMidiLearnSelection() { SelectParamForLearn(-1, false); }

int32_t BaseController::MIDICCAssignmentParamChanged()
{
    const auto sel = InternalId(*this, "CurrentParamIdSelectedForMidiCCAssignment");
    if (!sel)
        throw std::out_of_range("ParamInterface for reserved internal CurrentParamIdSelectedForMidiCCAssignment not found");
    const ParamValue& value = GetParamInterface(*sel).GetValue();
    // A data value is let through if it has exactly four bytes, the size of a float, and is then
    // read as one. Another size cannot be a selection and counts as none.
    if (value.IsData() && value.GetSize() != 4)
    {
        CLog::Log("midi", kLogDebug, "MIDICCAssignmentParamChanged - current id selected has a size which is different of 4");
        return -1;
    }
    const float v = value.GetFloat();
    // The exact comparison is sound because SelectParamForLearn writes the constant -1.0f itself,
    // not a computed value.
    return v == -1.0f ? -1 : static_cast<int32_t>(v);
}

// Assigns a control to a parameter, or frees the parameter when controller is -1. The change goes
// to the configuration first, then as a record into "ParamIdMidiAssignmentChanged" for whoever
// follows that parameter, and last to the host if wanted. If the configuration refuses, the method
// returns false and sends neither record nor notice.
bool BaseController::SetMIDICCAssigned(int32_t id, int32_t controller, int32_t channel, bool fallback, bool notifyHost)
{
    ControllerMidiAssignments& config = GetMidiConfigManager();
    config.MarkCurrentConfigModified(fallback);
    if (!config.SetMIDICCAssigned(id, controller, channel, fallback))
        return false;
    std::array<uint8_t, 24> record;
    if (controller == -1)
    {
        // A removal leaves no entry to read from, so the record carries the parameter with -1 for
        // controller and channel, and the plain range 0 to 1.
        record = MakeMidiAssignmentRecord(id, -1, -1, 0.0f, 1.0f, false, fallback);
    }
    else
    {
        // The record is filled from the configuration and not from the arguments, since the entry
        // may hold a range and a relative setting that this call did not give. It therefore shows
        // the assignment as it now stands.
        const MidiAssignmentConfig& c = config.GetMidiConfig(fallback);
        record = MakeMidiAssignmentRecord(c.GetParamId(controller, channel), controller, channel,
                                      c.GetMin(controller, channel), c.GetMax(controller, channel),
                                      c.IsRelative(controller, channel), fallback);
    }
    if (const auto changed = InternalId(*this, "ParamIdMidiAssignmentChanged"))
    {
        ParamValue v;
        v.SetData(record.data(), record.size());
        SetParamValue(kInternal, *changed, v);
    }
    // A caller that makes two changes in a row passes false for the first, so the host reads its
    // mapping again once and not twice. LearnMidiController does so.
    if (notifyHost)
        NotifyHostMidiMappingChanged();
    return true;
}

void BaseController::NotifyHostMidiMappingChanged()
{
    // Live as a native VST3 host re-reads the mapping on its own.
    if (!(mHostKind == 1 && IsNativeVst3Host()))
        RestartHostComponent(Vst::kMidiCCAssignmentChanged);
}

void BaseController::SetMIDICCRelative(bool relative, int32_t controller, int32_t channel, bool fallback)
{
    // This setter and the two after it mark the configuration as modified and then call the base
    // version by its qualified name, since the plain name would lead back here. The host gets no
    // notice: which controller drives which parameter stays the same.
    MarkCurrentConfigModified(fallback);
    ControllerMidiAssignments::SetMIDICCRelative(relative, controller, channel, fallback);
}

void BaseController::SetMIDICCMinMax(float minimum, float maximum, int32_t controller, int32_t channel, bool fallback)
{
    MarkCurrentConfigModified(fallback);
    ControllerMidiAssignments::SetMIDICCMinMax(minimum, maximum, controller, channel, fallback);
}

bool BaseController::SetMIDICCEditable(bool editable, int32_t controller, int32_t channel, bool fallback)
{
    MarkCurrentConfigModified(fallback);
    return ControllerMidiAssignments::SetMIDICCEditable(editable, controller, channel, fallback);
}

bool BaseController::SetMidiAssignmentTakeoverMode(int32_t mode, int32_t controller, int32_t channel, bool fallback)
{
    ControllerMidiAssignments& config = GetMidiConfigManager();
    // The mode must lie in the known range, and the control must already have an entry: a takeover
    // mode cannot be set ahead of the assignment that it belongs to.
    if (mode < JuceKorvaneLib::kTakeoverNone || mode > JuceKorvaneLib::kTakeoverGlobal ||
        !config.GetMidiConfig(fallback).HasCCEntry(controller, channel))
        return false;
    config.MarkCurrentConfigModified(fallback);
    config.GetWorkingConfig(fallback).SetTakeoverMode(controller, channel, mode);
    // The pick-up state gathered under the former mode is dropped, so the control has to meet the
    // parameter anew under the new one. Publishing comes last, when mode and state fit together.
    config.ResetTakeoverState(controller, channel);
    config.PublishAssignments();
    return true;
}

void BaseController::RemoveMidiConfig(const std::string& name)
{
    GetMidiConfigManager().DeleteConfig({name, false});
}

int32_t BaseController::GetParamAssignedToController(int32_t controller, int32_t channel, bool fallback)
{
    return GetMidiConfigManager().GetMidiConfig(fallback).GetParamId(controller, channel);
}

void BaseController::LearnMidiController(int32_t controller, int32_t channel)
{
    // A control is learned only while a parameter is selected, learning is on and the control is
    // one that learning accepts. The order of the tests does not matter for the result; the
    // cheapest answer, no selection, comes first.
    const int32_t selected = MIDICCAssignmentParamChanged();
    if (selected == -1 || !IsMidiLearnActive() || !AcceptsMidiLearn(controller, channel))
        return;
    const auto pairs = GetMidiConfigManager().GetControllersOfParam(selected, false, false);
    // A turned knob sends many messages. Once it is the parameter's one control, the later ones
    // end here, without marking the configuration again and without another notice to the host.
    if (pairs.size() == 1 && pairs.front() == std::make_pair(controller, channel))
        return;
    // The control leaves the parameter it drove before.
    const int32_t previous = GetParamAssignedToController(controller, channel, false);
    // If controller 20 drove parameter 5 and parameter 9 is selected, 5 is freed first and 9 then
    // gets controller 20. The first call keeps quiet towards the host, as the second one tells it.
    if (previous != -1 && previous != selected)
        SetMIDICCAssigned(previous, -1, -1, false, false);
    SetMIDICCAssigned(selected, controller, channel, false, true);
}

// Decides what a click on a parameter means. The learn switch itself comes first, then map-assign
// mode, then the picking of a transfer, and last MIDI learn. Map-assign mode does not end the
// method, so a parameter picked as a destination can go on to the learn part below; a transfer
// pick does end it.
void BaseController::SetLastSelectedParameterId(int32_t id, bool unassign, bool switchLearn)
{
    // Reached when the learn switch is clicked while learning is still on: the selection is
    // dropped and the output manager sends the current values. The switch is not itself a
    // parameter to learn, hence the return.
    if (Is(InternalId(*this, "MIDI Assign"), static_cast<uint32_t>(id)) && IsMidiLearnActive())
    {
        ClearMidiLearnSelection();
        if (mOutputMidi)
            mOutputMidi->SendCurrentValues();
        return;
    }
    const ParamDescriptor& d = GetParamDescriptor(static_cast<uint32_t>(id), 0);
    if (mParamMappingMgr.mMapAssignMode)
    {
        // The switch of the map-assign mode is no destination, so clicking it to leave the mode
        // assigns nothing.
        if (Is(SlotId(*this, "MapAssignModeOn"), static_cast<uint32_t>(id)))
            return;
        // A destination must be a parameter that the host can automate, not an internal one, and
        // have at most one mapping. Those with more are handled as macros in
        // AssignPickedParamToMapTarget.
        if ((static_cast<uint32_t>(id) & kInternalParamBit) == 0 && (d.mVstFlags & VstFlags::kCanAutomate) != 0 &&
            d.mNbMapping <= 1)
            AssignPickedParamToMapTarget(id);
    }
    else if (IsParamTransferPicking())
    {
        ParamTransferPicked(id);
        return;
    }
    if (!d.HasFlag(MidiAssignable))
        return;
    if ((static_cast<uint32_t>(id) & kInternalParamBit) != 0)
    {
        CLog::Log("midi", kLogError,
                  "SetLastSelectedParameterId::Framework does not allow to perform MIDI assignment on a internal parameter ",
                  d.mName);
        return;
    }
    if (switchLearn)
    {
        // The switch comes before the test of IsMidiLearnActive below, so a pick that turns
        // learning on can be selected within this same call.
        if (!unassign && !IsMidiLearnActive())
            SetMidiLearnActive(true);
        else if (unassign && IsMidiLearnActive())
            SetMidiLearnActive(false);
    }
    if (!IsMidiLearnActive())
        return;
    // A pick only selects the parameter; the assignment follows when a control is moved, in
    // LearnMidiController. Unassigning takes effect at once: the pair -1, -1 means removal, and
    // the host is told.
    if (!unassign)
        SelectParamForLearn(id, false);
    else
        SetMIDICCAssigned(id, -1, -1, false, true);
}

void BaseController::AssignPickedParamToMapTarget(int32_t id)
{
    ParamMappingMgr& mappings = mParamMappingMgr;
    const int32_t target = mappings.mMapAssignTargetParamId;
    // Without a control waiting for a destination, or with one that leads to a macro,
    // the picked parameter joins the macro being edited.
    if (target == -1 || GetParamDescriptor(static_cast<uint32_t>(target), 0).mNbMapping > 1 ||
        mappings.IsMappedToMacro(target))
    {
        // The map-assign mode is left on in this branch, so that further parameters can join the
        // same macro. In the other branch one pick ends it.
        mappings.AssignToSelectedMacro(id);
        return;
    }
    // The control drives the picked parameter from now on; the parameter
    // keeps the value it had, and the control that leads to this one shows
    // the new destination.
    const std::vector<int32_t> leading = mappings.GetMappablesTargeting(target);
    // Read before SetMapping, because joining the control and the parameter may move the value. It
    // is written back below as a gesture.
    const float value = GetFloatParamValue(static_cast<uint32_t>(id));
    mappings.SetMapping(target, id, -1);
    mappings.SetMapAssignTarget(id);
    // With exactly one control leading to the target there is one selector whose name has to
    // follow. With none or several there is no single one to rename.
    if (leading.size() == 1)
    {
        mappings.UpdateSelectorNames(leading.front(), target, -1);
        mappings.SetTotalValue(MappingSource::kGesture, id, value);
    }
    mappings.SetMapAssignMode(false);
}

bool BaseController::HasMidiLearnSelection() const
{
    return InternalId(*this, "CurrentParamIdSelectedForMidiCCAssignment").has_value();
}

// Carries one controller message to the parameter it is assigned to. kNotAssigned means that no
// parameter belongs to the control, kRefused that the parameter holds data and not a number.
// kApplied says that the message was dealt with, which includes a missing parameter, a control not
// picked up yet and an unchanged value.
BaseController::MidiAssignmentResult BaseController::ApplyMidiAssignment(int32_t controller, int32_t channel, float value)
{
    ControllerMidiAssignments& config = GetMidiConfigManager();
    const MidiAssignmentInfo a = config.GetMidiAssignment(controller, channel, true);
    if (!a.assigned || a.paramId < 0)
        return MidiAssignmentResult::kNotAssigned;
    const auto target = static_cast<uint32_t>(a.paramId);
    // A browse knob's helper rests at the centre.
    if (Is(VstId(*this, "Browse Preset"), target) || Is(VstId(*this, "Browse Filter"), target))
    {
        // The helpers lie in blocks of 130 per channel: channel 2, controller 7 is first + 2 x 130
        // + 7, that is first + 267. A negative first index means that the instrument has no
        // helpers.
        const int32_t first = InstrumentParamDescArray::Get().GetFirstMIDICCHelperVstIndex(mSlotInfo[0].mInstrumentId);
        if (VstParam* helper = first >= 0 ? GetVstParam(static_cast<uint32_t>(first + channel * 130 + controller)) : nullptr)
        {
            // The helper is set directly and not through SetParamValue, so that putting it back
            // does not itself count as a turn of the knob. The qualified call skips an override in
            // VstParam.
            helper->Parameter::setNormalized(0.5);
            helper->InitValue(ParamValue(0.5f));
        }
    }
    BaseParameter* p = FindParamInterface(target);
    if (p == nullptr)
        return MidiAssignmentResult::kApplied;
    if (p->GetValue().IsData())
        return MidiAssignmentResult::kRefused;
    const float lo = a.min;
    const float hi = a.max;
    const float cur = p->GetValue().GetFloat();
    // Scales the control into the assigned range: with 0.2 to 0.8, the value 0.5 lands on 0.5 and
    // 1.0 on 0.8. A range may be inverted: with minimum 1 and maximum 0, the value 0.25 gives
    // 0.75.
    float r = lo + (hi - lo) * value;
    if (a.isRelative)
    {
        // A relative control sends its distance from the centre. The 7-bit value 65 over the full
        // range moves the parameter up by 1/127, about 0.0079, from where it stands. The bounds
        // are sorted because an inverted range would hand std::clamp a lower bound above the upper
        // one.
        r = std::clamp((value - kCentre) * (hi - lo) + cur, std::min(lo, hi), std::max(lo, hi));
    }
    else if (a.takeover == JuceKorvaneLib::kTakeoverLegacyRelative)
    {
        // Steps of 1/127 around the centre value.
        float step = kCentre;
        // The step starts at the centre, so if the call leaves it alone the difference below is 0
        // and the parameter stays where it is.
        config.ApplyTakeoverMode(0, controller, channel, a.takeover, value, step);
        r = std::clamp(cur + (step - 64.0f / 127.0f) * (hi - lo), std::min(lo, hi), std::max(lo, hi));
    }
    else
    {
        // Hook and scale keep the parameter where it is until the control
        // meets it.
        float taken = cur;
        // Starts from the current value, so that a control that has not met the parameter leaves
        // it unchanged. The wanted value r goes in; what the parameter should take comes back in
        // taken.
        const bool pickedUp = config.ApplyTakeoverMode(0, controller, channel, a.takeover, r, taken);
        // Where the control physically is, which the takeover display shows.
        if (a.takeover != JuceKorvaneLib::kTakeoverNone || r != cur)
        {
            // This source marks a position for display, not a change of the parameter.
            // ParamChangedNotification leaves at once for it, so no reaction runs for a control
            // that is still on its way to the value.
            ParamValue position(r);
            SetParamValue(kHardwareValue, target, position);
        }
        if (!pickedUp)
        {
            // Not picked up yet: the keyboard shows where the control is.
            ShowParameterOnKeyboard(target, r, controller, a.takeover, false);
            return MidiAssignmentResult::kApplied;
        }
        r = taken;
    }
    // The comparison is exact: a value that comes out the same is not written, which spares the
    // listeners and the host a change without content.
    if (a.onlyIfChanged && r == cur)
        return MidiAssignmentResult::kApplied;
    ParamValue v(r);
    // The source kMidiCC matters further on: several reactions to reserved parameters, such as the
    // octave and part buttons, answer to it alone and ignore changes that come from the editor or
    // the host.
    SetParamValue(kMidiCC, target, v);
    ShowParameterOnKeyboard(target, r, controller, a.takeover, true);
    return MidiAssignmentResult::kApplied;
}

void BaseController::ShowParameterOnKeyboard(uint32_t id, float value, int32_t controller, int32_t takeover,
                                             bool takenOver)
{
    // Only a controller whose description asks for values gets them. Without an output manager
    // there is no current controller whose flags could be read, so that is tested first.
    if (!mOutputMidi || (mOutputMidi->GetCurrentController().mFlags & kFlagDisplayValues) == 0)
        return;
    ClearEditorParameterDisplay();
    if (!mOutputHW || !mOutputHW->IsBound())
        return;
    mOutputHW->ShowParameterChange(static_cast<int32_t>(id), value, controller,
                                   takeover == JuceKorvaneLib::kTakeoverKnob, takenOver);
}

bool BaseController::DescribeParamForKeyboard(uint32_t id, float value, std::string& name, std::string& text)
{
    BaseParameter* p = FindParamInterface(id);
    if (p == nullptr)
        return false;
    name = p->GetName();
    // A list parameter shows the item its value selects; any other one its
    // plain value, with the precision its size leaves room for, and its unit
    // (a switching unit by the first unit it names).
    const std::vector<std::string>& items = p->GetItemNames();
    if (!items.empty())
    {
        text = items[ItemIndexFromNormalized(items.size(), value)];
        return true;
    }
    // A VstParam carries its own mapping, which is preferred; another kind of parameter uses the
    // mapping of its descriptor.
    auto* vst = dynamic_cast<VstParam*>(p);
    const MappingTools::MappingHolder& mapping = vst != nullptr ? vst->GetMapping() : GetParamDescriptor(id).mMapping;
    // The value is held within 0 to 1 before it is mapped, so that a control slightly beyond the
    // end does not show a number outside the parameter's range.
    text = FormatValueText(static_cast<double>(mapping.ToPlain(std::clamp(value, 0.0f, 1.0f))), -1);
    if (!p->GetUnit().empty())
        text += " " + VstParam::UnitLabel(p->GetUnit());
    return true;
}

// Translates an RPN or NRPN through the controller keyboard's own configuration. False means that
// this configuration has nothing to say, because of an unknown number, a value outside the
// parameter's range or a conversion mode it does not know, and ApplyMidiRpnAssignment then asks
// the user's configuration.
bool BaseController::ResolveRpnMessage(int32_t& id, ParamValue& value, const RpnMessage& message)
{
    // The controller keyboard's own configuration names its parameters.
    const MidiAssignmentConfig& fallback = GetMidiConfigManager().GetMidiConfig(true);
    if (fallback.GetName().empty())
        return false;
    const auto number = static_cast<int32_t>(message.mParameterNumber);
    // RPN and NRPN have separate number spaces: the same number can name two different parameters,
    // so the flag chooses the table.
    const bool found = message.mNrpn ? fallback.FindNRPNParamId(number, message.mChannel, id)
                                     : fallback.FindRPNParamId(number, message.mChannel, id);
    if (!found || id < 0)
        return false;
    const ParamDescriptor& d = GetParamDescriptor(static_cast<uint32_t>(id));
    const int32_t mode = mOutputMidi ? mOutputMidi->GetRpnValueMode() : 1;
    const auto data = static_cast<int32_t>(message.mData);
    float normalized = 0.0f;
    if (mode == 1)
    {
        // Mode 1 reads the 14 bits as a plain fraction: 0 gives 0, 16383 gives 1 and 8192 just
        // over 0.5. Larger data is cut to 1.
        normalized = std::min(static_cast<float>(data) / 16383.0f, 1.0f);
    }
    else if (mode == 0)
    {
        if (data > 16383 || d.mRpnScaleFactor == 0.0f)
            return false;
        // Signed 14 bits: 0 .. 8191 carry 0 .. just under 1, 8192 .. 16383
        // carry -1 .. just under 0.
        const float s = data < 8192 ? static_cast<float>(data) / 8192.0f : static_cast<float>(data) / 8192.0f - 2.0f;
        // With a scale factor of 0.05, data 4096 is 0.5 and gives the plain value 10; data 12288
        // is 1.5 - 2 = -0.5 and gives -10. A factor of 0 was refused above because of this
        // division.
        const float plain = s / d.mRpnScaleFactor;
        const float lowest = std::min(d.mMapping.min, d.mMapping.max);
        const float highest = std::max(d.mMapping.min, d.mMapping.max);
        // A plain value outside the parameter's range is refused, not moved to the nearest end.
        // The two limits are sorted beforehand, as a mapping may run from high to low.
        if (plain < lowest || plain > highest)
            return false;
        normalized = d.mMapping.ToNormalized(plain);
    }
    else
    {
        return false;
    }
    CLog::Log("midi", kLogNotice, "midi ", message.mNrpn ? "NRPN " : "RPN ", number, " val ", normalized);
    value = ParamValue(normalized);
    return true;
}

bool BaseController::ApplyMidiRpnAssignment(const RpnMessage& message)
{
    int32_t resolved = -1;
    ParamValue resolvedValue;
    // The keyboard's own configuration comes first, so a number that it resolves does not reach
    // the user's assignments.
    if (ResolveRpnMessage(resolved, resolvedValue, message) && resolved != -1)
    {
        SetParamValue(kMidiRPN, static_cast<uint32_t>(resolved), resolvedValue);
        return true;
    }
    // A number the user assigned in the current configuration.
    const MidiAssignmentConfig& current = GetMidiConfigManager().GetMidiConfig(false);
    if (current.GetName().empty())
        return false;
    const auto number = static_cast<int32_t>(message.mParameterNumber);
    int32_t id = -1;
    const bool found = message.mNrpn ? current.FindNRPNParamId(number, message.mChannel, id)
                                     : current.FindRPNParamId(number, message.mChannel, id);
    if (!found || id < 0)
        return false;
    BaseParameter* p = FindParamInterface(static_cast<uint32_t>(id));
    // The number is assigned, so the message counts as handled even though there is no numeric
    // parameter to write. False would tell the caller that nobody knows the number.
    if (p == nullptr || p->GetValue().IsData())
        return true;
    // The 14-bit data is spread over the range of the assignment: with 0.25 to 0.75, data 0 gives
    // 0.25 and 16383 gives 0.75. Data beyond 14 bits is cut to 1 and so ends at the upper limit.
    const auto [lo, hi] = current.GetRPNMinMax(number, message.mChannel, message.mNrpn);
    const float data = std::min(static_cast<float>(message.mData) / 16383.0f, 1.0f);
    ParamValue v(lo + (hi - lo) * data);
    SetParamValue(kMidiRPN, static_cast<uint32_t>(id), v);
    return true;
}

namespace {

// The controllers file beside the instrument description, else empty.
std::string ControllersFileBeside(const std::string& descriptionPath)
{
    // With an error code, std::filesystem::exists reports a folder that cannot be read as a result
    // and does not throw. The names are tried in order, so the specific file wins over the common
    // one when both are there.
    std::error_code ec;
    if (!descriptionPath.empty())
        for (const char* name : {"controllers.prefmidi.xml", "controllers-common.prefmidi.xml"})
        {
            const auto path = std::filesystem::path(descriptionPath).parent_path() / "controllers" / name;
            if (std::filesystem::exists(path, ec))
                return path.generic_string();
        }
    return {};
}

// The product's own controllers file in the shared folder ("" without one).
std::string ProductControllersFile(std::string shared, const std::string& product)
{
    if (shared.empty() || product.empty())
        return {};
    // "C:\Shared\" with the product "Foo" becomes "C:/Shared/controllers/Foo.xml". The path is
    // only put together here, not checked, so it may name a file that does not exist.
    std::replace(shared.begin(), shared.end(), '\\', '/');
    while (!shared.empty() && shared.back() == '/')
        shared.pop_back();
    return shared + "/controllers/" + product + ".xml";
}

} // namespace

BaseController::ControllerFiles BaseController::FindControllerFiles() const
{
    ControllerFiles files;
    try
    {
        // An unknown product makes this throw. It is then treated as a product without a name,
        // which leaves the path of its own controllers file empty, and the search goes on.
        files.product = JuceKorvaneLib::GetProductDisplayName(static_cast<uint32_t>(mProductInstrumentId), true);
    }
    catch (const std::exception&)
    {
        files.product.clear();
    }
    // An install without a shared folder reads no shared controller file.
    try
    {
        files.shared = Resources::GetInstance().GetSharedFolder();
    }
    catch (const std::exception& e)
    {
        CLog::Log("midi", kLogNotice, "No shared folder for the controller configurations: ", e.what());
    }
    files.controllers = ControllersFileBeside(mDescriptionFilePath);
    files.productControllers = ProductControllersFile(files.shared, files.product);
    return files;
}

std::vector<std::string> BaseController::ReadSelectableControllerNames(const ControllerFiles& files)
{
    // Without a controllers file the list is empty, and so it is after a read error, which is only
    // logged. The choice of controllers is then missing, but the start-up goes on.
    if (files.controllers.empty())
        return {};
    try
    {
        return OutputMidiManager::ParseControllerNames(files.controllers, true, files.productControllers);
    }
    catch (const std::exception& e)
    {
        CLog::Log("midi", kLogError, "The controller names could not be read: ", e.what());
    }
    return {};
}

// Runs in a fixed order: the paths, the preferences read from them, the controllers' own
// configurations, the output manager with its controllers, and last the configuration and the menu
// item for the controller in use. The later steps ask the earlier ones for names and settings.
void BaseController::LoadMidiConfigurations()
{
    ControllerMidiAssignments& midi = GetMidiConfigManager();
    const ControllerFiles files = FindControllerFiles();
    const std::string& shared = files.shared;
    const std::string& controllers = files.controllers;
    const std::string& productControllers = files.productControllers;
    midi.SetPaths(MidiConfigManager::DefaultPaths(Resources::GetInstance().GetResourcesFolder(), shared, files.product,
                                                  JuceKorvaneLib::GetUserProductFolder()));
    if (!midi.LoadPreferences(true))
        CLog::Log("midi", kLogError, "The MIDI preference files could not all be read");
    // The files name parameters by text. The resolver looks the names up in the instrument of slot
    // 0, so that instrument has to be known by now; a name that it does not have gives -1.
    const auto resolver = [&midi](const std::string& name) { return midi.FindParamIdByName(name); };
    if (!controllers.empty())
    {
        // The installed file is read first and the user's own file, if there is one, after it with
        // the last argument set, so the two can be told apart.
        midi.LoadFallbackMIDIConfigs(controllers, resolver, false);
        const std::string user = midi.GetPaths().UserControllersToRead();
        if (!user.empty())
            midi.LoadFallbackMIDIConfigs(user, resolver, true);
    }
    mSelectableControllers = ReadSelectableControllerNames(files);
    // The manager made at the start of initialize reads the same file.
    if (!controllers.empty())
        LoadOutputMidiControllers(controllers, productControllers);
    // Without an output manager, or with one that has no controller chosen, the configuration of
    // the default controller is selected.
    const std::string selected = mOutputMidi ? mOutputMidi->GetCurrentControllerName() : std::string();
    midi.SelectConfigForController(selected.empty() ? GetDefaultMidiControllerName() : selected);
    ShowChosenMidiController();
    // The keyboard shows the browser as the chosen controller has it.
    if (!controllers.empty() && mOutputHW)
        mOutputHW->RefreshBrowsingDisplay(true);
}

void BaseController::ShowChosenMidiController()
{
    const auto id = FindReservedInternalParam("MIDI Controller");
    // Once the output manager has read its controllers and the preset
    // browser exists (the parameter's reaction tells the browser).
    if (!id || !mOutputMidi || !mOutputMidiControllersRead ||
        (mPresetManager && mPresetManager->FindPresetBrowserController() == nullptr))
        return;
    // Without a connected controller only a generic one stays chosen.
    std::vector<std::string> connected;
    // The branches below differ by what is plugged in. With nothing connected, a stored choice
    // survives if it is one of the three generic controllers; a stored name of a real keyboard
    // gives way to the default.
    mOutputMidi->GetConnectedControllers(connected);
    std::string stored;
    mMainSlot0.GetStringValue(JuceKorvaneLib::PreferenceKeys::kMidiController, stored);
    std::string chosen;
    if (connected.empty())
        chosen = stored == "Generic MIDI Controller" || stored == "Generic 9 Knobs" ||
                         stored == "Generic 9 Knobs + 9 Faders"
                     ? stored
                     : GetDefaultMidiControllerName();
    else
    {
        // A keyboard the manager drives (one whose port it opens) comes before
        // a controller that any device's name matches, as in the manager's
        // own choice: the one it made, or, while that choice waits for the
        // message thread, the one it will make.
        const auto drives = [this](const std::string& name) {
            const MidiControllerDesc& c = mOutputMidi->FindController(name);
            return c.mOpenOutput && !c.mOutputNames.empty();
        };
        // A current controller that is connected and driven stays. Otherwise the first driven one
        // wins: with A connected but not driven, B driven and A current, B is chosen. Where none
        // is driven, the current one stays if two or more are connected and a preference is
        // stored; failing that, the first connected one is taken.
        const std::string current = mOutputMidi->GetCurrentControllerName();
        const auto driven = std::find_if(connected.begin(), connected.end(), drives);
        if (std::find(connected.begin(), connected.end(), current) != connected.end() && drives(current))
            chosen = current;
        else if (driven != connected.end())
            chosen = *driven;
        else if (connected.size() >= 2 && !stored.empty())
            chosen = current;
        else
            chosen = connected.front();
    }
    const auto& items = GetParamDescriptor(*id, 0).GetItemList().mNames;
    const auto it = std::find(items.begin(), items.end(), chosen);
    if (it == items.end())
        return;
    const auto n = items.size();
    // Item i of n is written as i / (n - 1), and ItemIndex reads it back with n x value: for 5
    // items, item 1 is 0.25 and 1.25 is cut to 1, item 4 is 1.0 and 5 is clamped to 4. A list of
    // one item is set to 0, as n - 1 would divide by zero.
    ParamValue v(n == 1 ? 0.0f : static_cast<float>(std::distance(items.begin(), it)) / static_cast<float>(n - 1));
    // The write sets off the reaction to "MIDI Controller", which opens the port and tells the
    // browser. The configuration is selected after it.
    SetParamValue(kInternal, *id, v);
    GetMidiConfigManager().SelectConfigForController(chosen);
}

// Answers the output manager's questions and carries its news into the controller. It holds a
// plain reference, so it must not outlive the controller. CreateOutputMidiManager makes it once
// and hands the same link to later managers.
class BaseController::OutputMidiLink final : public OutputMidiManager::Host
{
public:
    explicit OutputMidiLink(BaseController& controller) : mController(controller) {}
    int32_t GetEditedParamId() const override { return mController.mEditInProgress; }
    bool GetCurrentParamValue(int32_t paramId, ParamValue& value) override
    {
        // -1 stands for no parameter and must not reach the lookup as an unsigned id. On false the
        // caller's value is left untouched.
        BaseParameter* p = paramId == -1 ? nullptr : mController.FindParamInterface(static_cast<uint32_t>(paramId));
        if (p == nullptr)
            return false;
        value = p->GetValue();
        return true;
    }
    void ListenToParam(int32_t paramId) override
    {
        // The parameter is asked for before the manager is registered with it, so an unknown id
        // leaves no registration behind. A request that comes before the manager is stored in
        // mOutputMidi does nothing, as there is no one to register yet.
        if (paramId != -1 && mController.mOutputMidi &&
            mController.FindParamInterface(static_cast<uint32_t>(paramId)) != nullptr)
            mController.GetParamInterfaceForAction(static_cast<uint32_t>(paramId), *mController.mOutputMidi);
    }
    // The controller chosen last, kept among the main slot's preferences.
    std::string GetControllerPreference() override
    {
        std::string name;
        mController.mMainSlot0.GetStringValue(kPreference, name);
        return name;
    }
    void StoreControllerPreference(const std::string& name) override
    {
        mController.mMainSlot0.SetStringValue(kPreference, name);
    }
    // The port's lock state: the preset browser and "MIDI Controller Lock"
    // follow it (0: no controller port is open). A port chosen at start,
    // before the browser exists, leaves both as they start.
    void SetMidiPortLockState(int32_t state) override { ShowLockState(mController, state); }
    // The output library tells the lock state from a thread of its own.
    void PortNotification(int state) override
    {
        // The call runs later on the message thread, when the controller may be gone. The token
        // dies with the controller, so the raw pointer is used only after the token was found
        // alive.
        std::weak_ptr<int> alive = mController.mLifeToken;
        BaseController* controller = &mController;
        juce::MessageManager::callAsync([alive, controller, state] {
            if (!alive.expired())
                ShowLockState(*controller, state);
        });
    }
    // The output library is missing: the first editor built shows it
    // through the preset browser's message popup.
    void ShowMissingFilesMessage() override
    {
        // The browser is looked up when the action runs, not now: it may not exist yet, and a
        // pointer taken here could be out of date by then.
        mController.QueueEditorAction([](BaseController& c) {
            JuceKorvaneLib::PresetBrowserController* browser =
                c.mPresetManager ? c.mPresetManager->FindPresetBrowserController() : nullptr;
            if (browser != nullptr)
                if (auto* widget = dynamic_cast<JuceKorvaneLib::PresetBrowser*>(browser->GetBrowserComponent()))
                    widget->ShowMissingFilesMessage();
        });
    }
    // The controller's own goodbye before another one is chosen.
    void ControllerLeft(const std::string& name) override
    {
        // An empty name means that no controller was in use, so there is no keyboard to say
        // goodbye to.
        if (!name.empty())
            mController.OnOutputControllerLeaving();
    }
    // The preset browser learns the controller whose port just opened (a
    // port opened at start, before the browser exists, reaches it through
    // ControllerChosen's caller later).
    void PortOpened(const std::string& name) override
    {
        if (mController.mPresetManager)
            if (auto* browser = mController.mPresetManager->FindPresetBrowserController())
                browser->SetMidiControllerName(name);
    }
    // The preset browser drops what was being browsed for the controller
    // left, the keyboard's screens are built for the new one, and the browser
    // is told its name last (once it exists: the first choice may come
    // before the browser is made).
    void ControllerChosen(const std::string& name) override
    {
        JuceKorvaneLib::PresetBrowserController* browser =
            mController.mPresetManager ? mController.mPresetManager->FindPresetBrowserController() : nullptr;
        if (browser != nullptr)
            (void)browser->ResetBrowsingState(true);
        // the screens read the preset browser: built once the preset manager
        // exists (the controller builds them then); built, they are enabled
        if (mController.mOutputHW && mController.mPresetManager &&
            mController.mOutputHW->BuildSysexBrowser(name, false))
            mController.mOutputHW->SetReady(true);
        if (browser != nullptr)
            browser->SetMidiControllerName(name);
    }

private:
    static void ShowLockState(BaseController& controller, int32_t state)
    {
        // Without a preset manager SetBrowserMode touches just the lock parameter, so it may run.
        // With a manager whose browser is not made yet the state is not shown, as SetBrowserMode
        // would ask that manager for its browser.
        if (!controller.mPresetManager || controller.mPresetManager->FindPresetBrowserController() != nullptr)
            controller.SetBrowserMode(state);
    }
    static constexpr const char* kPreference = JuceKorvaneLib::PreferenceKeys::kMidiController;
    BaseController& mController;
};

// The keyboard side's view of the controller, the presets and the browser. The objects behind it
// come and go, so Browser(), Tree() and Database() look them up at each call and give null while
// something on the way is missing; the methods then answer with an empty or neutral result.
class BaseController::KeyboardLink final : public OutputHWManager::Host
{
public:
    explicit KeyboardLink(BaseController& controller) : mController(controller) {}
    std::string GetControllerName() const override
    {
        return mController.mOutputMidi ? mController.mOutputMidi->GetCurrentControllerName() : std::string();
    }
    std::optional<uint32_t> FindInternalParam(const std::string& name) const override
    {
        // The families are searched in the order internal, VST, slot, and the first hit wins, so a
        // name that is present in two of them belongs to the earlier one. FindControllerParamId
        // uses the same order.
        for (const auto& id : {mController.FindReservedInternalParam(name), mController.FindReservedVstParam(name),
                               mController.FindReservedSlotParam(name)})
            if (id)
                return id;
        return std::nullopt;
    }
    int32_t GetItemCount(uint32_t id) const override
    {
        const BaseParameter* p = mController.FindParamInterface(id);
        return p == nullptr ? 0 : static_cast<int32_t>(p->GetItemCount());
    }
    uint64_t GetDataSize(uint32_t id) const override
    {
        // The size is taken from the default value in the descriptor, so it is the declared size
        // of a data parameter and does not depend on what it holds at the moment.
        return mController.GetParamDescriptor(id).mDefaultValue.GetSize();
    }
    void WriteParam(uint32_t id, const ParamValue& value) override
    {
        ParamValue copy = value;
        mController.SetParamValue(kInternal, id, copy);
    }
    bool CanUndo(bool redo) const override
    {
        return redo ? mController.mUndoSystem.CanRedo() : mController.mUndoSystem.CanUndo();
    }
    bool SelectEntryByDelta(int32_t delta, std::string& name) override
    {
        if (!mController.mPresetManager)
            return false;
        JuceKorvaneLib::PresetBrowserController& browser = mController.mPresetManager->GetPresetBrowserController();
        const JuceKorvaneLib::PresetDataId browsed = browser.BrowseResults(delta);
        // An empty name is the browser's answer when there is no result to step to. The selection
        // and the caller's name then stay as they were.
        if (browsed.mName.empty())
            return false;
        browser.SelectPreset(browsed);
        name = browsed.mName;
        return true;
    }
    void LoadSelectedEntry() override
    {
        if (!mController.mPresetManager)
            return;
        JuceKorvaneLib::PresetBrowserController& browser = mController.mPresetManager->GetPresetBrowserController();
        browser.LoadBrowsedPreset(browser.GetSelectedPreset(), browser.GetShownResultIndex());
    }

    bool HasOutputPort() const override
    {
        return mController.mOutputMidi && mController.mOutputMidi->HasOpenPort();
    }
    bool HasBrowserSelection() const override
    {
        const auto* browser = Browser();
        return browser != nullptr && !browser->GetSelectedPreset().mName.empty();
    }
    void ResetPlaylistPosition() override
    {
        auto* browser = Browser();
        if (JuceKorvaneLib::IPlaylistAccess* playlists = browser != nullptr ? browser->GetPlaylistController() : nullptr)
        {
            // The current item is cleared before a new one is asked for; with an item still set
            // there would be nothing for EnsureCurrentItem to fill in.
            playlists->ClearCurrentItem();
            playlists->EnsureCurrentItem();
        }
    }
    bool IsEncoderBrowsing() const override
    {
        const JuceKorvaneLib::IKeyboardBrowseTree* tree = Tree();
        return tree != nullptr && tree->IsKeyboardBrowsing();
    }
    BrowseEntry GetEncoderBrowseEntry(bool flag) const override
    {
        (void)flag;
        const JuceKorvaneLib::IKeyboardBrowseTree* tree = Tree();
        return tree != nullptr ? tree->GetDisplay() : BrowseEntry{};
    }
    std::string GetInstrumentName(int32_t instrumentId) const override
    {
        return JuceKorvaneLib::IsProductId(instrumentId) ? JuceKorvaneLib::GetProductName(static_cast<uint32_t>(instrumentId))
                                                         : std::string();
    }
    // The instrument of a filter entry, by its name as GetInstrumentName gives
    // it (or the table's own name); 0, no instrument, for any other name.
    int32_t GetInstrumentIdByName(const std::string& name) const override
    {
        if (name.empty())
            return 0;
        return static_cast<int32_t>(
            JuceKorvaneLib::GetProductIdFromName(JuceKorvaneLib::GetCanonicalProductName(name)));
    }
    // The liked page of the preset browser, or its explore page, comes up.
    void SetBrowserLikedFilter(bool on) override
    {
        if (!mController.mPresetManager)
            return;
        JuceKorvaneLib::PresetBrowserController& browser = RequireBrowser(mController.mPresetManager.get());
        // A dynamic cast of null is null, so this covers both a browser without a component and a
        // component of another type.
        if (auto* widget = dynamic_cast<JuceKorvaneLib::PresetBrowser*>(browser.GetBrowserComponent()))
            widget->SetLikedFilter(on);
    }
    void SetLoadedPresetLiked(bool liked) override
    {
        if (JuceKorvaneLib::DatabaseBrowserController* database = Database())
            database->SetFavoriteOfPreset(liked);
    }

    // The browser's filter browsing: the preset database's browse tree.
    int32_t GetBrowserSelectedPart() const override
    {
        const auto* browser = Browser();
        return browser != nullptr ? browser->GetSelectedPart() : 0;
    }
    void SetKeyboardBrowsing(bool on) override
    {
        if (JuceKorvaneLib::IKeyboardBrowseTree* tree = Tree())
        {
            if (on)
                tree->StartBrowsing();
            else
                tree->StopBrowsing(true);
        }
    }
    BrowseEntry StepBrowseEntry(int32_t step) override
    {
        JuceKorvaneLib::IKeyboardBrowseTree* tree = Tree();
        if (tree == nullptr)
            return {};
        // Step 0 only reads the entry that is shown. Another step turns the tree and gives the
        // entry it ends on.
        return step == 0 ? tree->GetDisplay() : tree->Turn(step, 0.0f, true);
    }
    void HighlightFirstBrowserEntry() override
    {
        if (auto* browser = Browser())
            browser->HighlightFirstEntry();
    }
    void OnBrowserEditPreset(bool editing) override
    {
        if (auto* browser = Browser())
            browser->OnEditPreset(editing);
    }
    void OnBrowserPartEdit(bool editing) override
    {
        if (auto* browser = Browser())
            browser->OnPartEdit(editing);
    }
    std::string SaveCurrentPresetToFile() override
    {
        std::string path;
        if (!mController.mPresetManager || !mController.mPresetManager->WriteEditedToTempPresetFile(path))
            return {};
        return path;
    }
    void LoadBrowserPresetFromPath(const std::string& path) override
    {
        auto* browser = Browser();
        JuceKorvaneLib::IPresetIndex* index = browser != nullptr ? browser->GetPresetIndex() : nullptr;
        if (JuceKorvaneLib::IPresetBrowserController* database = index != nullptr ? index->GetBrowserController() : nullptr)
            database->LoadPresetFromPath(1, 0, path, 3);
    }
    void OpenPresetBrowser() override
    {
        JuceKorvaneLib::PresetBrowserController* browser = Browser();
        JuceKorvaneLib::DeclarativeUI::SmartComponent* component =
            browser != nullptr ? browser->GetBrowserComponent() : nullptr;
        // A browser page that is on screen already is left alone, so the page is not opened again
        // and the browser not refreshed for nothing.
        if (component == nullptr || component->isShowing())
            return;
        component->Emit<void()>("OpenGuiPageLibrary");
        // The browser's visible state, refreshed and told.
        if (auto* widget = dynamic_cast<JuceKorvaneLib::PresetBrowser*>(component))
            widget->RefreshVisibleState();
        browser->RequestRefresh();
    }
    bool FilterLevelUp() override
    {
        JuceKorvaneLib::IKeyboardBrowseTree* tree = Tree();
        return tree != nullptr && tree->FilterLevelUp();
    }
    void ClearBrowserFilters(bool genres) override
    {
        if (auto* browser = Browser())
            browser->ClearFilters(genres ? 1 : 0);
    }
    void SetBrowseHeading(const std::string& heading) override
    {
        if (JuceKorvaneLib::IKeyboardBrowseTree* tree = Tree())
            tree->SetFilterHeading(heading);
    }
    void SelectBrowseCategory(int32_t category) override
    {
        if (JuceKorvaneLib::IKeyboardBrowseTree* tree = Tree())
            tree->SetCurrentFilterCategory(category);
    }
    void BrowseFilter(int32_t delta, float value) override
    {
        JuceKorvaneLib::IKeyboardBrowseTree* tree = Tree();
        if (tree == nullptr)
        {
            // Without a browse tree the controller's own filter browsing does the work and updates
            // the keyboard itself. With a tree, the entry it returns is shown here.
            mController.BrowseFilter(BrowseStep{delta, value}, true);
            return;
        }
        const BrowseEntry entry = tree->Turn(delta, value, true);
        if (mController.mOutputHW)
            mController.mOutputHW->ShowBrowseEntry(entry);
    }
    void ValidateFilter(bool pressed) override
    {
        JuceKorvaneLib::IKeyboardBrowseTree* tree = Tree();
        if (tree == nullptr)
        {
            // Press and release both go on to the controller, which starts its hold timer with the
            // one and validates with the other. The tree further down needs the release alone.
            mController.ValidateFilter(pressed);
            return;
        }
        // The push enters the selected item when it is let go.
        if (pressed)
            return;
        const BrowseEntry entry = tree->Press(0, true);
        if (mController.mOutputHW)
            mController.mOutputHW->ShowBrowseEntry(entry);
    }

    int32_t GetControllerFlags() const override
    {
        return mController.mOutputMidi ? static_cast<int32_t>(mController.mOutputMidi->GetCurrentController().mFlags) : 0;
    }

    // The screen tree's view of the browser.
    ShownPreset GetLoadedPreset() const override
    {
        if (!mController.mPresetManager)
            return {};
        const std::wstring& current = mController.mPresetManager->GetCurrentPath();
        return ShownPreset::FromPreset(mController.mPresetManager->GetCurrentPreset(), std::filesystem::path(current).string());
    }
    JuceKorvaneLib::PresetData GetLoadedPresetData() const override
    {
        return mController.mPresetManager ? mController.mPresetManager->GetCurrentPreset() : JuceKorvaneLib::PresetData{};
    }
    ShownPreset GetBrowsedPreset() const override
    {
        const auto* browser = Browser();
        if (browser == nullptr)
            return {};
        const JuceKorvaneLib::DatabaseBrowserController* database = Database();
        return ShownPreset::FromId(browser->GetSelectedPreset(),
                             database != nullptr ? database->GetPresetFilePath(browser->GetSelectedPreset(), true) : std::string());
    }
    bool HasPresetBrowser() const override { return Browser() != nullptr; }
    std::string GetLoadedPartName(int32_t part) const override
    {
        if (!mController.mPresetManager || part < 1)
            return {};
        const auto& parts = mController.mPresetManager->GetCurrentPreset().mChildren;
        // Parts are counted from 1 and the children from 0: part 2 is parts[1]. A part beyond the
        // list has an empty name.
        return static_cast<size_t>(part) <= parts.size() ? parts[static_cast<size_t>(part) - 1].mName : std::string();
    }
    // The browser's playlist mode: a playlist open in a view on screen.
    bool IsPlaylistActive() const override
    {
        const JuceKorvaneLib::DatabaseBrowserController* database = Database();
        return database != nullptr && database->IsPlaylistActive();
    }
    // A load from anywhere else leaves the playlist without a current item.
    bool GetPlaylistTexts(std::string& title, std::string& entry) const override
    {
        if (!IsPlaylistActive())
            return false;
        const auto* browser = Browser();
        const JuceKorvaneLib::IPlaylistAccess* playlists =
            browser != nullptr ? browser->GetPlaylistController() : nullptr;
        if (playlists == nullptr || playlists->GetCurrentItemUuid().empty())
            return false;
        const auto [song, item] = playlists->GetCurrentSongAndItemNames();
        // An entry that belongs to no song is shown under the name of the open playlist. The two
        // texts are written only on the way to true, so the caller must not use them after false.
        title = song.empty() ? playlists->GetOpenPlaylistName() : song;
        entry = item;
        return true;
    }
    std::vector<std::string> GetFilterList(int32_t mode) const override
    {
        JuceKorvaneLib::DatabaseBrowserController* database = Database();
        if (database == nullptr)
            return {};
        // the browser's lists as its filters fill them, else (no editor has
        // filled them yet) the database's
        using Database = JuceKorvaneLib::DatabaseBrowserController;
        std::vector<std::string> items;
        switch (mode)
        {
        case 0:
            items = database->GetTypesController().GetItems();
            return !items.empty() ? items : database->GetAvailableTypes(2, "", 2, Database::kAnyInstrument);
        case 3:
            items = database->GetCharacteristicsController().GetItems();
            return !items.empty() ? items : database->GetCharacteristics();
        case 4:
            items = database->GetPacksController().GetItems();
            return !items.empty() ? items : database->GetPackNames(2);
        default:
            // a single-instrument product lists no instruments
            return {};
        }
    }
    std::vector<std::string> GetSubtypes(const std::string& type) const override
    {
        JuceKorvaneLib::DatabaseBrowserController* database = Database();
        if (database == nullptr)
            return {};
        const std::vector<std::string> items = database->GetSubtypesController().GetSubtypesOfType(type);
        return !items.empty() ? items : database->GetModel().GetSubtypesOfType(type, mController.GetSlotInstrumentId(0));
    }
    std::vector<std::string> GetPlaylistNames() const override
    {
        const auto* browser = Browser();
        const JuceKorvaneLib::IPlaylistAccess* playlists =
            browser != nullptr ? browser->GetPlaylistController() : nullptr;
        return playlists != nullptr ? playlists->GetPlaylistNames() : std::vector<std::string>();
    }
    void EnsurePlaylistItem() override
    {
        auto* browser = Browser();
        if (JuceKorvaneLib::IPlaylistAccess* playlists = browser != nullptr ? browser->GetPlaylistController() : nullptr)
            playlists->EnsureCurrentItem();
    }
    void UpdatePresetList() override
    {
        if (auto* browser = Browser())
            browser->UpdatePresetList(true, true);
    }
    void RemovePart(int32_t part) override
    {
        auto* browser = Browser();
        JuceKorvaneLib::IPresetIndex* index = browser != nullptr ? browser->GetPresetIndex() : nullptr;
        if (JuceKorvaneLib::IPresetBrowserController* database = index != nullptr ? index->GetBrowserController() : nullptr)
            database->LoadPresetFromPath(0, part, std::string(), 3);
    }

    float GetParamValue(uint32_t id) const override { return mController.GetFloatParamValue(id); }
    std::string GetItemText(uint32_t id, int32_t index) const override
    {
        const BaseParameter* p = mController.FindParamInterface(id);
        if (p == nullptr || index < 0 || static_cast<size_t>(index) >= p->GetItemCount())
            return {};
        return p->GetItemNames()[static_cast<size_t>(index)];
    }
    float GetPartSelection() const override
    {
        return mController.mPresetManager ? mController.mPresetManager->GetPartSelection() : 0.0f;
    }
    void SetPartSelection(float value) override
    {
        if (mController.mPresetManager)
            mController.mPresetManager->SetPartSelection(value);
    }
    bool IsTwoPartPreset() const override { return mController.IsCurrentPresetMulti(); }
    bool LoadedPresetHasPart(int32_t part) const override
    {
        // The part is checked before it becomes unsigned; only parts 1 and 2 exist, and an
        // instrument id of 0 means that the part is empty.
        return mController.mPresetManager && (part == 1 || part == 2) &&
               mController.mPresetManager->GetCurrentPreset().GetSlotInstrumentId(static_cast<unsigned>(part)) != 0;
    }
    bool CanSaveLoadedPreset() const override
    {
        return mController.mPresetManager && mController.mPresetManager->CanSaveCurrentPreset();
    }
    bool IsPresetModified() const override
    {
        return mController.mPresetManager && mController.mPresetManager->IsModified();
    }
    bool CanWriteFactoryPresets() const override
    {
        return mController.mPresetManager && mController.mPresetManager->CanWriteFactoryPresets();
    }
    void SelectBrowserPart(int32_t part) override
    {
        if (auto* browser = Browser())
            browser->SelectPart(part);
    }
    bool SelectMappingPartFromHardware(int32_t part) override
    {
        if (part < 0)
            return false;
        mController.mParamMappingMgr.SelectSlotFromHardwareEvent(0, static_cast<uint32_t>(part));
        return true;
    }
    void SlotSelectedFromHardware() override { mController.mParamMappingMgr.SelectSlotFromHardwareEvent(0, 0); }
    void SetSplitPointMode(bool on) override { mController.mParamMappingMgr.SetSplitPointMode(on); }
    bool StepPartMidiChannel(int32_t part, int32_t step) override
    {
        mController.StepPartMidiChannel(part, step);
        return true;
    }
    bool StepPartNoteRange(int32_t step) override
    {
        mController.StepPartNoteRange(step);
        return true;
    }
    bool StepPartOctave(int32_t part, int32_t step) override
    {
        mController.SetPartOctaveOrTranspose(part, step, false);
        return true;
    }
    bool IsBrowsedPresetLiked() const override
    {
        const JuceKorvaneLib::IKeyboardBrowseTree* tree = Tree();
        return tree != nullptr && tree->IsSelectedPresetLiked();
    }
    void ToggleBrowsedPresetLike() override
    {
        if (JuceKorvaneLib::IKeyboardBrowseTree* tree = Tree())
            tree->ToggleSelectedPresetLike();
    }
    std::optional<ParamMapping> FindParamMapping(int32_t paramId, bool withPartPrefix) const override
    {
        const auto mapping = mController.mParamMappingMgr.FindMappingOfParam(paramId, withPartPrefix);
        if (!mapping)
            return std::nullopt;
        return ParamMapping{mapping->name, mapping->target};
    }
    bool DescribeParam(int32_t paramId, float value, std::string& name, std::string& text) const override
    {
        return paramId >= 0 && mController.DescribeParamForKeyboard(static_cast<uint32_t>(paramId), value, name, text);
    }
    float GetAnyParamValue(int32_t paramId) const override
    {
        // The keyboard expects a position within the range, so a negative answer is raised to 0,
        // the same value that a missing id gets.
        return paramId < 0 ? 0.0f : std::max(mController.GetFloatParamValue(static_cast<uint32_t>(paramId)), 0.0f);
    }
    // An instrument that explains its parameters by tooltip numbers has a
    // parameter "TOOLTIP_UPDATE" that takes the number and a data parameter
    // "TOOLTIP_TEXT" that gives the text; a list parameter shows its item.
    int32_t GetTooltipNumber(int32_t paramId) const override
    {
        if (!SlotParamNamed(paramId, kTooltipUpdate))
            return -1;
        const BaseParameter* p = mController.FindParamInterface(static_cast<uint32_t>(paramId));
        if (p == nullptr || !p->GetItemNames().empty())
            return -1;
        return mController.GetParamDescriptor(static_cast<uint32_t>(paramId)).mTooltipNumber;
    }
    std::optional<uint32_t> FindSlotParam(int32_t paramId, const std::string& name) const override
    {
        return SlotParamNamed(paramId, name.c_str());
    }
    std::optional<std::string> ReadParamText(uint32_t id) const override
    {
        // Two kinds of nothing are kept apart: no data for this id gives no text at all, while a
        // data parameter without bytes gives an empty text.
        const auto bytes = mController.GetParamData(id);
        if (!bytes)
            return std::nullopt;
        const auto* data = static_cast<const char*>(bytes->first);
        return data != nullptr ? std::string(data, bytes->second) : std::string();
    }
    // The text goes to the status line of the open editor too.
    void SetHardwareStatusText(const std::string& text) override
    {
        // Kept here as well as shown, because there may be no open editor to show it.
        // GetHardwareStatusText reads this copy.
        mStatusText = text;
        mController.ShowHardwareStatusText(text);
    }
    const std::string& GetStatusText() const { return mStatusText; }
    bool HasPresetManager() const override { return mController.mPresetManager != nullptr; }
    bool IsAccessibilityOn() const override { return BaseController::IsAccessibilityEnabled(); }
    void Announce(const std::string& text) override { mController.Announce(text); }
    void ReopenOutputPort() override
    {
        // A port that is open is left open, and in a standalone host this way does not open one
        // either.
        if (!mController.mOutputMidi || mController.IsStandaloneHost() || mController.mOutputMidi->HasOpenPort())
            return;
        const std::string name = mController.mOutputMidi->GetCurrentControllerName();
        if (!name.empty())
            mController.mOutputMidi->OpenControllerPort(name);
    }

private:
    static constexpr const char* kTooltipUpdate = "TOOLTIP_UPDATE";
    // The id of a parameter of the instrument in the slot of `paramId`, by
    // name; none when that instrument has no such parameter.
    std::optional<uint32_t> SlotParamNamed(int32_t paramId, const char* name) const
    {
        if (paramId < 0)
            return std::nullopt;
        // The top bit is masked off and the rest divided by the stride to get the slot. The name
        // lookup gives an id local to the instrument, and adding the slot's offset brings it back:
        // from id 2 x stride + 5 and local id 9 comes 2 x stride + 9.
        const uint32_t slot = (static_cast<uint32_t>(paramId) & 0x7FFFFFFFu) / kSlotIdStride;
        const int32_t instrument = mController.GetSlotInstrumentId(slot);
        if (!InstrumentParamDescArray::Get().HasInstrumentParamDesc(instrument))
            return std::nullopt;
        const auto local = InstrumentParamDescArray::Get().GetParamIdFromName(instrument, name);
        if (!local)
            return std::nullopt;
        return static_cast<uint32_t>(*local) + slot * kSlotIdStride;
    }
    std::string mStatusText;
    JuceKorvaneLib::PresetBrowserController* Browser() const
    {
        return mController.mPresetManager ? mController.mPresetManager->FindPresetBrowserController() : nullptr;
    }
    JuceKorvaneLib::IKeyboardBrowseTree* Tree() const
    {
        const auto* browser = Browser();
        return browser != nullptr ? browser->GetBrowseTree() : nullptr;
    }
    JuceKorvaneLib::DatabaseBrowserController* Database() const
    {
        const auto* browser = Browser();
        return browser != nullptr ? browser->GetDatabaseBrowser() : nullptr;
    }
    BaseController& mController;
};


void BaseController::ApplyEncoderTurn(int32_t id, int32_t delta, float second)
{
    if (id < 0)
        return;
    const BaseParameter* p = FindParamInterface(static_cast<uint32_t>(id));
    if (p == nullptr)
        return;
    // One detent is 1/127 of the range, and the fractional part in second refines it before the
    // division.
    float step = (static_cast<float>(delta) + second) / 127.0f;
    // An item is an equal part of the range (the integer part of items x
    // value selects it): a smaller step is raised to one item so that every
    // detent moves the selection.
    const uint64_t items = p->GetItemCount();
    if (items > 0)
    {
        // With 5 items one detent of 0.0079 is far below the 0.2 that an item takes up, so without
        // the raise it would take many detents to reach the next one. Larger turns keep their own
        // size.
        const float item = 1.0f / static_cast<float>(items);
        if (std::fabs(step) < item)
            step = delta < 0 ? -item : item;
    }
    // Turning on at either end leaves the value at 0 or 1; the selection does not wrap around.
    ParamValue value(std::clamp(GetFloatParamValue(static_cast<uint32_t>(id)) + step, 0.0f, 1.0f));
    SetParamValue(kInternal, static_cast<uint32_t>(id), value);
}

// Sends one parameter as an RPN or NRPN. The two local types adapt the controller's port and the
// output manager's settings to what the item writers expect. They live on the stack and refer to
// the arguments, so the writer may use them only during the call.
void BaseController::SendParamNumberAction(bool nrpn, IMidiOutputPort& port, const MidiControllerAction& action,
                                           const ParamValue& value)
{
    // The actions' RPN and NRPN writers over the controller's port.
    struct Port : IMidiItemOutputPort
    {
        IMidiOutputPort& port;
        explicit Port(IMidiOutputPort& p) : port(p) {}
        void Send(const juce::MidiBuffer& messages) override { port.SendBlockNow(messages); }
    } out(port);
    // The output manager decides: its RPN output switch and its conversion
    // mode. Without a manager nothing leaves.
    struct Context : IMidiItemOutputContext
    {
        BaseController& controller;
        const OutputMidiManager* output;
        Context(BaseController& c, const OutputMidiManager* o) : controller(c), output(o) {}
        bool IsMuted() const override { return output == nullptr || output->IsRpnOutputMuted(); }
        int32_t GetConversionMode() const override { return output != nullptr ? output->GetRpnValueMode() : 1; }
        const ParamDescriptor* FindParamDescriptor(uint32_t id) const override
        {
            return &controller.GetParamDescriptor(id);
        }
    } context(*this, mOutputMidi.get());
    MidiOutputItem item;
    item.paramId = static_cast<uint32_t>(action.mParamId);
    // An RPN or NRPN number has 14 bits, 0 to 16383. With the channel above them, the key 3 x
    // 16384 + 100 leaves the number 100.
    item.parameterNumber = action.mItemId % 16384;  // the key carries the channel above the number
    // The two rows of the item-writer table for these action types.
    const MidiItemWriter writer = nrpn ? &WriteNrpnItem : &WriteRpnItem;
    writer(out, item, value, context);
}

void BaseController::ShowLoadedPresetOnKeyboard()
{
    if (!MessageThread::IsMessageThread())
    {
        // The keyboard is served from the message thread, so a call from elsewhere posts itself
        // there and returns at once. The display is therefore not up to date yet when such a
        // caller goes on. The token stops the posted call if the controller has ended in between.
        std::weak_ptr<int> alive = mLifeToken;
        juce::MessageManager::callAsync([this, alive] {
            if (!alive.expired())
                ShowLoadedPresetOnKeyboard();
        });
        return;
    }
    if (!mOutputHW || !mOutputHW->IsBound() || !mPresetManager)
        return;
    // A preset just loaded has nothing to save yet.
    mOutputHW->SetPresetDirty(false);
    mOutputHW->UpdateSaveLED(false);
    mOutputHW->RefreshPresetDisplay(false);
}

void BaseController::RefreshHardwareSaveLight()
{
    if (!MessageThread::IsMessageThread())
    {
        std::weak_ptr<int> alive = mLifeToken;
        juce::MessageManager::callAsync([this, alive] {
            if (!alive.expired())
                RefreshHardwareSaveLight();
        });
        return;
    }
    if (!mOutputHW)
        return;
    // The state is read here, on the message thread, and not when the refresh was asked for, so
    // several posted refreshes end with the state as it is now. Without a preset manager nothing
    // counts as modified.
    mOutputHW->SetPresetDirty(mPresetManager && mPresetManager->IsModified());
    mOutputHW->UpdateSaveLED(false);
}

void BaseController::ArmHardwareSaveLight()
{
    if (!MessageThread::IsMessageThread())
    {
        std::weak_ptr<int> alive = mLifeToken;
        juce::MessageManager::callAsync([this, alive] {
            if (!alive.expired())
                ArmHardwareSaveLight();
        });
        return;
    }
    // While the light is on already there is nothing to send. This keeps a run of parameter
    // changes, such as a turned knob, from sending the same light message to the keyboard again
    // and again.
    if (!mOutputHW || mOutputHW->IsPresetDirty())
        return;
    mOutputHW->SetPresetDirty(true);
    mOutputHW->UpdateSaveLED(false);
}

int32_t BaseController::FindControllerParamId(const std::string& name) const
{
    // Reserved names win over a parameter of the same name in the instrument. Without a match in
    // either place the result is -1, also when slot 0 has no description.
    for (const auto& id : {FindReservedInternalParam(name), FindReservedVstParam(name), FindReservedSlotParam(name)})
        if (id)
            return static_cast<int32_t>(*id);
    const int32_t instrument = GetSlotInstrumentId(0);
    if (!InstrumentParamDescArray::Get().HasInstrumentParamDesc(instrument))
        return -1;
    const auto id = InstrumentParamDescArray::Get().GetParamIdFromName(instrument, name);
    return id ? static_cast<int32_t>(*id) : -1;
}

void BaseController::CreateOutputMidiManager()
{
    if (!mOutputMidiLink)
        mOutputMidiLink = std::make_unique<OutputMidiLink>(*this);
    // The manager it replaces leaves the notifiers of the parameters it
    // followed as it goes.
    SetOutputMidiManager(MakeOutputMidiManager(mOutputMidiLink.get()));
    // Has to follow SetOutputMidiManager, which sets the flag to true for a manager that is not
    // null. This one is fresh and has read no controllers yet, and ShowChosenMidiController waits
    // for the flag.
    mOutputMidiControllersRead = false;
    // The actions that send a discrete parameter's item, and those that
    // list one controller item per value, are checked against the
    // parameter's item names.
    mOutputMidi->SetItemCountLookup([this](int32_t id) {
        // The capture looks the parameter up at each question, so the count follows the parameters
        // as they are then. An unknown id has no items.
        const BaseParameter* p = id < 0 ? nullptr : FindParamInterface(static_cast<uint32_t>(id));
        return p != nullptr ? static_cast<int32_t>(p->GetItemCount()) : 0;
    });
    mOutputMidi->SetParamNumberSender([this](bool nrpn, IMidiOutputPort& port, const MidiControllerAction& action,
                                             const ParamValue& value) {
        SendParamNumberAction(nrpn, port, action, value);
    });
}

void BaseController::SetUpOutputHWManager()
{
    // The link has to exist before the manager that talks through it. It is kept when it is there
    // already, because SetHardwareStatusText may have made it earlier to store a text.
    if (!mKeyboardLink)
        mKeyboardLink = std::make_unique<KeyboardLink>(*this);
    CreateOutputHWManager();
    // A keyboard whose model has a screen description is served by the
    // screen tree built from it.
    mOutputHW->SetSysexTreeBuilder(SysexBrowserTree::MakeBuilder(
        this, [this](const std::string& name) { return FindControllerParamId(name); }));
}

void BaseController::LoadOutputMidiControllers(const std::string& controllersPath,
                                               const std::string& productControllersPath)
{
    if (!mOutputMidi)
        CreateOutputMidiManager();
    mOutputMidi->SetProductControllersPath(productControllersPath);
    try
    {
        // The names in the controllers file may be reserved names or those of the instrument, so
        // they are resolved through FindControllerParamId. An error while reading is caught below
        // and only logged; the rest of the method still runs.
        mOutputMidi->LoadMIDIControllers(controllersPath,
                                         [this](const std::string& name) { return FindControllerParamId(name); });
        mOutputMidi->AddMidiLearnRpnActions(GetMidiConfigManager().GetMidiConfig(true));
        // Collected after the learned RPN actions were added, so that the parameters of those are
        // among the ids too.
        mOutputMidi->CollectParamIdsWithActions();
        if (mOutputMidi->IsOnMessageThread())
            mOutputMidi->PreselectConnectedController();
        else
        {
            // The controller is chosen where its port opens: on the message thread.
            std::weak_ptr<int> alive = mLifeToken;
            juce::MessageManager::callAsync([this, alive] {
                if (alive.expired() || !mOutputMidi)
                    return;
                // The two choices run one after the other, and each has its own try block: a
                // failure in the first is logged and does not keep the second from running.
                for (auto choose : {&OutputMidiManager::SelectPendingController,
                                    &OutputMidiManager::PreselectConnectedController})
                    try
                    {
                        (mOutputMidi.get()->*choose)();
                    }
                    catch (const std::exception& e)
                    {
                        CLog::Log("midi", kLogError, "The MIDI controller could not be chosen: ", e.what());
                    }
            });
        }
    }
    catch (const std::exception& e)
    {
        CLog::Log("midi", kLogError, "The controllers file could not be read: ", e.what());
    }
    // Set even when the file could not be read: the flag says that the attempt is over, so that
    // the choice of a controller no longer waits for it.
    mOutputMidiControllersRead = true;
    if (!mOutputHW)
        SetUpOutputHWManager();
    // The screens read the preset browser: built once the preset manager
    // exists, for the controller chosen by now.
    if (mOutputMidi && mPresetManager && !mOutputHW->IsReady() &&
        mOutputHW->BuildSysexBrowser(mOutputMidi->GetCurrentControllerName(), false))
        mOutputHW->SetReady(true);
    // The keyboard shows the part the mappings control.
    mParamMappingMgr.SetPartDisplay([this](uint32_t slot) {
        // The slots 0, 1 and 2 become 0, 0.333 and 0.667. NextMappingPage writes its part
        // selection on the same scale, so the two must stay alike.
        if (mPresetManager)
            mPresetManager->SetPartSelection(static_cast<float>(slot) / 3.0f);
        if (!mOutputHW)
            return;
        // A part chosen on a "Tastrel Essential mk3" is controlled, none
        // leaves it browsing presets; a part being added keeps its state.
        if (TSE3Browser& tse3 = mOutputHW->GetTSE3Browser();
            mOutputHW->IsTSE3Controller() && tse3.GetStateId() != TSE3Browser::kAddingOrReplacingPart)
            tse3.GoTo(slot != 0 ? TSE3Browser::kControllingPart : TSE3Browser::kBrowsingPresets);
        mOutputHW->OnPartSelectionChanged();
    });
}

void BaseController::SetOutputMidiManager(std::unique_ptr<OutputMidiManager> manager)
{
    // The audio side lets the old manager go before it is deleted.
    if (mProcessDataManager)
        mProcessDataManager->SetMidiOutput(nullptr);
    // Both ways by which the audio side reaches the manager, the process data manager and this
    // pointer, are cleared before the next statement deletes the old one.
    mMidiOutputForAudio.store(nullptr);
    mOutputMidi = std::move(manager);
    // A manager handed over whole comes with its controllers; the one
    // CreateOutputMidiManager makes reads them later.
    mOutputMidiControllersRead = mOutputMidi != nullptr;
    PublishMidiOutput();
}

void BaseController::ReleaseOutputMidiManager()
{
    // Unlike a plain replacement, this walks through the registrations that ListenToParam made and
    // takes the manager out of each notifier, and only then deletes it. A notifier that kept it
    // would call a dead object at its parameter's next change.
    if (!mOutputMidi)
        return;
    // each registration leaves the notifier it was made with
    for (int32_t id : mOutputMidi->GetParamIdsWithActions())
        if (ParameterNotifier* notifier = id == -1 ? nullptr : mOutputMidi->GetNotifier(static_cast<uint32_t>(id)))
            notifier->RemoveListener(static_cast<uint32_t>(id), mOutputMidi.get());
    SetOutputMidiManager(nullptr);
}

void BaseController::PublishMidiOutput()
{
    OutputMidiManager* output = mOutputMidi.get();
    // SetMidiOutputHardwareLinked stores the flag and then reads this pointer; here the pointer is
    // stored and then the flag read. With the default sequentially consistent order, at least one
    // side sees the other's write, so a change of the link at this very moment still reaches the
    // manager. Swapping either pair would lose that.
    mMidiOutputForAudio.store(output);
    // Published first: a link that changes from here on reaches the manager.
    if (output != nullptr)
        output->SetHardwareLinked(mMidiOutputLinked.load());
    if (mProcessDataManager)
        mProcessDataManager->SetMidiOutput(output);
}

void BaseController::SetMidiOutputHardwareLinked(bool linked)
{
    // The flag is kept even without a manager, so that PublishMidiOutput can pass it to the next
    // one.
    mMidiOutputLinked.store(linked);
    if (OutputMidiManager* output = mMidiOutputForAudio.load())
        output->SetHardwareLinked(linked);
}

// ------------------------------------------------------------ the reactions

void BaseController::RegisterReservedParamReactions()
{
    // The first kinds of each family stand for a run of consecutive ids: the
    // keyboard's keys and their colours, the slot switches, the keyboard's
    // part buttons, the per-channel VST families and the mapping slots.
    auto add = [this](std::optional<uint32_t> first, uint32_t count) {
        if (!first)
            return;
        // Ids without a parameter are skipped one by one, so a run with gaps still registers the
        // members it has.
        for (uint32_t n = 0; n < count; ++n)
            if (FindParamInterface(*first + n) != nullptr)
                mNotifier.AddListener(*first + n, static_cast<IParamListener*>(this), false);
    };
    // Indexed by the kind's place in its name table: slot kind 0 covers 128 ids, kind 2 covers 2,
    // and kinds past the end of the table cover one. Reordering the first names of a family
    // therefore changes how many ids are listened to.
    static constexpr uint32_t kSlotRuns[] = {128, 128, 2, 3};
    static constexpr uint32_t kVstRuns[] = {16, 16, 16, 16};
    static constexpr uint32_t kInternalRuns[] = {20, 20};
    auto runOf = [](const auto& runs, uint32_t kind) -> uint32_t {
        return kind < std::size(runs) ? runs[kind] : 1;
    };
    for (uint32_t k = 0; k < kSlotReservedParamCount; ++k)
        add(GetReservedSlotParamId(k, 0), runOf(kSlotRuns, k));
    for (uint32_t k = 0; k < kReservedVstParamCount; ++k)
        add(GetReservedVstParamId(k, 0), runOf(kVstRuns, k));
    for (uint32_t k = 0; k < kReservedInternalParamCount; ++k)
        add(GetReservedInternalParamId(k, 0), runOf(kInternalRuns, k));
}

// Entry point for changes of the reserved parameters. It drops sources that need no reaction, lets
// MIDI learn block the rest, handles the on-screen keys, swaps the preset and filter controls for
// shift keyboards, and then hands over to ReactToReservedParam. What that leaves open is handled
// in the tail.
void BaseController::ParamChangedNotification(uint32_t id, const ParamValue& value, int32_t source)
{
    if (IsRenotifyingForGui())
        return;
    // ApplyMidiAssignment uses this source to show where a control physically is. The parameter
    // itself has not changed.
    if (source == kHardwareValue)
        return;
    // A data parameter has no number and counts as 0 here; the reactions that need one read it
    // from numeric parameters.
    const float v = value.IsData() ? 0.0f : value.GetFloat();

    // MIDI learn: while it is on only the MIDI controller choice reacts.
    if (Is(InternalId(*this, "MIDI Assign"), id))
    {
        // The learn switch sets its own flag first and then runs through the rest of the method
        // like another parameter, while the branch below stops the others as long as learning is
        // on.
        mMidiLearn.exchange(v >= 0.5f);
        GetMidiConfigManager().PublishLearning(v >= 0.5f);
    }
    else if (IsMidiLearnActive() && !Is(InternalId(*this, "MIDI Controller"), id))
        return;

    // The on-screen keyboard's keys.
    if (const auto key = SlotId(*this, "KeyboardNote1"); key && id >= *key && id < *key + 128)
    {
        // The key is the distance from the first id: the id of "KeyboardNote1" plus 60 is key 60.
        // The value is reduced to pressed or not.
        const uint8_t bytes[2] = {static_cast<uint8_t>(id - *key), static_cast<uint8_t>(v > 0.0f ? 1 : 0)};
        mNksNotifier.SendOpcode19(bytes[0], bytes[1]);
        // Notes the engine plays are flagged for the console's "noteplayed".
        if (source == kInternalAudioEngine && mRemoteController)
            mRemoteController->SetPlayedNote(static_cast<int>(id - *key), v > 0.0f);
        return;
    }

    // Keyboards with a shift button browse filters with the preset controls
    // while shift is held, and presets with the filter controls otherwise.
    const uint32_t options = mOutputMidi ? mOutputMidi->GetCurrentOptions() : 0;
    if ((options & 4) != 0)
    {
        const auto browsePreset = VstId(*this, "Browse Preset");
        const auto validatePreset = VstId(*this, "Validate Preset");
        const auto browseFilter = VstId(*this, "Browse Filter");
        const auto validateFilter = VstId(*this, "Validate Filter");
        if (Is(browsePreset, id) || Is(validatePreset, id) || Is(browseFilter, id) || Is(validateFilter, id))
        {
            // Only the id is exchanged, the value stays as it came. With shift held, a turn of
            // "Browse Preset" is handled below as one of "Browse Filter", and without shift it
            // works the other way round. An id whose counterpart does not exist is left as it is.
            const bool shift = RequireBrowser(mPresetManager.get()).GetHeldButtons().shift;
            if (shift && Is(browsePreset, id) && browseFilter)
                id = *browseFilter;
            else if (shift && Is(validatePreset, id) && validateFilter)
                id = *validateFilter;
            else if (!shift && Is(browseFilter, id) && browsePreset)
                id = *browsePreset;
            else if (!shift && Is(validateFilter, id) && validatePreset)
                id = *validatePreset;
        }
    }

    // False means that the change is dealt with and the tail must not see it. After true the tail
    // compares the id with its own parameters.
    if (!ReactToReservedParam(id, v, source))
        return;

    // Tail.
    if (UpdateMPESettings(id))
    {
        // The MPE channels and the slide controller decide which controllers the host has to map,
        // so it is asked to read the mapping again. UpdateMPESettings gives true only for a real
        // difference, so writing the same setting again does not disturb the host.
        RestartHostComponent(Vst::kMidiCCAssignmentChanged);
        return;
    }
    if (Is(SlotId(*this, "MultiCore"), id))
    {
        mMultiCore.exchange(v > 0.5f);
        return;
    }
    if (Is(SlotId(*this, "LatencyUpdated"), id))
    {
        // Announces the latency on the rising edge: the values 0, 1, 1, 0, 1 make two
        // announcements. The latch is stored each time, so the parameter has to fall back before
        // it can trigger again.
        const bool s = GetFloatParamValue(id) > 0.5f;
        if (s && !mLatencyLatch)
            AnnounceLatency(false);
        mLatencyLatch = s;
        return;
    }
    if (Is(SlotId(*this, "UrlAudioStreamerPlay"), id))
    {
        if (!mUrlAudioStreamer)
            return;
        if (v > 0.5f)
            mUrlAudioStreamer->Play();
        else
            mUrlAudioStreamer->Stop();
        return;
    }
    if (Is(SlotId(*this, "StartPage"), id))
    {
        if (mPresetManager)
            RequireBrowser(mPresetManager.get())
                .ShowStartPage(ItemIndex(GetParamDescriptor(id, 0).GetItemList().mNames.size(), v));
        return;
    }
    if (Is(InternalId(*this, "HardwareReceiveSoftConnect"), id))
    {
        if (source != kMidiCC || !mOutputHW || v >= 0.5f)
            return;
        // A port in lock state 1 is asked for its lock, and the browser mode becomes 2 if that
        // works and 0 if not. A port in another state is left as it is; the keyboard manager is
        // told of the connection in either case.
        if (mOutputMidi)
            if (MidiOutputPort* port = mOutputMidi->GetOutputPort(); port != nullptr && port->GetLockState() == 1)
                SetBrowserMode(port->Lock() ? 2 : 0);
        mOutputHW->OnSoftConnect();
        return;
    }
    if (Is(SlotId(*this, "MidiEvent"), id))
    {
        if (mPresetManager)
            RequireBrowser(mPresetManager.get()).FlashMidiLed();
        return;
    }
    UpdateNKSKeyColours(static_cast<int32_t>(id));
}

void BaseController::ApplyGuiSize(const std::string& size)
{
    GuiBuilder* builder = GetUIBuilder();
    // The resolution is applied only if the builder accepted the name, so an unknown size leaves
    // the editor as it is. The builder is missing while no editor is built.
    if (builder != nullptr && !size.empty() && builder->SetResolution(size))
        builder->ApplyResolution();
}

// Runs the reaction of one reserved parameter; v is its value as a number and source says who
// changed it. False ends the notification, true passes it on to the tail in
// ParamChangedNotification. Several branches write a parameter with the source kInternal, which
// comes back into this method, so the tests of the source also keep the reactions from repeating
// themselves.
bool BaseController::ReactToReservedParam(uint32_t id, float v, int32_t source)
{
    auto itemCount = [this](uint32_t pid) { return GetParamDescriptor(pid, 0).GetItemList().mNames.size(); };
    auto itemText = [this](uint32_t pid, float value) -> std::string {
        const auto& items = GetParamDescriptor(pid, 0).GetItemList().mNames;
        return items.empty() ? std::string() : items[static_cast<std::size_t>(ItemIndex(items.size(), value))];
    };
    auto restart = [this](int32_t flags) {
        RestartHostComponent(flags);
    };

    if (Is(InternalId(*this, "MIDI Channel"), id))
    {
        const int32_t index = ItemIndex(GetParamInterface(id).GetItemCount(), v);
        // The host is restarted only when another item is selected. Small moves within the same
        // item, or the same value written again, would otherwise make it read the whole mapping
        // each time.
        if (index != mMidiChannelSetting)
        {
            mMidiChannelSetting = index;
            restart(Vst::kMidiCCAssignmentChanged);
        }
        return false;
    }
    if (Is(InternalId(*this, "GlobalInputMidiChannel"), id))
    {
        const auto index = static_cast<uint8_t>(ItemIndex(GetParamInterface(id).GetItemCount(), v));
        SetHostData(14, &index, 1);
        return true;
    }
    if (Is(SlotId(*this, "MIDI Controller Lock"), id))
    {
        // SetBrowserMode writes this very parameter with the source kInternal. Without the test,
        // locking the port here would set off this branch again.
        if (source != kInternal && mOutputMidi)
        {
            if (v > 0.5f)
            {
                // The controller is selected before its port is fetched, since the selection may
                // open another port. Mode 2 shows a port that is locked, 0 one that could not be.
                SelectMidiControllerByName(mOutputMidi->GetCurrentControllerName());
                MidiOutputPort* port = mOutputMidi->GetOutputPort();
                SetBrowserMode(port != nullptr && port->Lock() ? 2 : 0);
                if (mOutputHW)
                {
                    mOutputHW->SendSoftConnect(true);
                    mOutputHW->RefreshBrowsingDisplay(true);
                }
            }
            else
            {
                // The port is let go a moment later, after the keyboard's
                // last messages of the lock went out.
                CallAfterDelay(50, [](BaseController& c) {
                    // Manager and port are looked up when the delay is over, as either may have
                    // been replaced or closed in the meantime.
                    if (OutputMidiManager* out = c.GetOutputMidiManager())
                        if (MidiOutputPort* port = out->GetOutputPort())
                            port->Unlock();
                });
            }
        }
        return true;
    }
    if (Is(InternalId(*this, "MIDI Controller"), id))
    {
        const std::string name = itemText(id, v);
        // The name is set before the port is opened, so that what the opening sets in motion
        // already finds the configuration of the new controller.
        GetMidiConfigManager().SetCurrentFallbackMidiConfigName(name);
        OpenMidiControllerPort(name);
        if (const auto nameId = InternalId(*this, "MidiControllerName"))
        {
            std::string bytes = name;
            // The data parameter has a fixed size: a name of 10 characters in 32 bytes is followed
            // by 22 zeros, and a longer name is cut to fit.
            bytes.resize(static_cast<std::size_t>(GetParamDescriptor(*nameId, 0).mDefaultValue.GetSize()), '\0');
            ParamValue data;
            data.SetData(bytes.data(), bytes.size());
            SetParamValue(source, *nameId, data);
        }
        const MidiAssignmentConfig& current = GetMidiConfigManager().GetMidiConfig(false);
        // A factory configuration that nobody changed is replaced by the one for the new
        // controller. One that the user made or modified stays in place when the host moves this
        // parameter.
        if (source == kHostAutomation && current.factory && !current.modified)
            GetMidiConfigManager().SelectConfigForController(name);
        if (mOutputMidi && source != kHostAutomation && IsAttached())
        {
            const MidiControllerDefinition* def = mOutputMidi->GetCurrentDefinition();
            // The open port's real name is preferred and the first name in the controller's
            // definition serves as a substitute. The second port is sent only if it has a name of
            // its own. The size is one more than the text, so the closing zero travels with it.
            std::string t1 = mOutputMidi->GetPortName(0);
            if (t1.empty() && def != nullptr && !def->ports1.empty())
                t1 = def->ports1.front();
            if (!t1.empty())
            {
                SetHostData(1, t1.c_str(), t1.size() + 1);
                std::string t2 = mOutputMidi->GetPortName(1);
                if (t2.empty() && def != nullptr && !def->ports2.empty())
                    t2 = def->ports2.front();
                if (!t2.empty() && t2 != t1)
                    SetHostData(1, t2.c_str(), t2.size() + 1);
            }
        }
        // The browser follows the options of the chosen controller (a change
        // posted before the instance ended finds no browser any more).
        if (JuceKorvaneLib::PresetBrowserController* found =
                mPresetManager ? mPresetManager->FindPresetBrowserController() : nullptr)
        {
            JuceKorvaneLib::PresetBrowserController& browser = *found;
            const uint32_t bits = mOutputMidi ? mOutputMidi->GetCurrentOptions() : 0;
            const auto has = [bits](uint32_t bit) { return (bits & bit) != 0; };
            // The bits are handed over by position, so their order has to follow the members of
            // the browser's option type.
            browser.SetControllerOptions({has(2), has(8), has(16), has(32), has(64), has(256), has(512)});
            browser.SetTypeFilterAllEntry(has(128), has(256));
            if (has(2))
                if (const auto mode = InternalId(*this, "Hardware TastrelMk2 Filter Mode"))
                {
                    ParamValue filterMode(mShiftHeld ? 0.0f : 1.0f);
                    SetParamValue(kInternal, *mode, filterMode);
                }
            browser.SetMidiControllerName(name);
        }
        return true;
    }
    if (Is(InternalId(*this, "EnableAccessibility"), id))
    {
        // RestoreAccessibilityState writes the parameter with this source after it has read the
        // file. Reacting to it would write the same state straight back.
        if (source == kInternal)
            return false;
        SaveAccessibilityState(v > 0.5f);
        return true;
    }
    if (Is(SlotId(*this, "GUI Size"), id))
    {
        // The size of that name becomes the editor's resolution; a batch of
        // changes (a drain of the host's writes, a state) resizes it once,
        // after the batch, to the size it left.
        if (GetUIBuilder() != nullptr)
        {
            const std::string size = itemText(id, v);
            if (IsChangeBatch())
            {
                // A later size in the same batch overwrites this one, so the single resize after
                // the batch uses the last.
                mGuiSizeAfterBatch = size;
                mApplyGuiSizeAfterBatch.Request();
            }
            else
            {
                // A size that still waits from an earlier batch is dropped first; otherwise it
                // would be applied later and undo this newer one.
                mApplyGuiSizeAfterBatch.Cancel();
                ApplyGuiSize(size);
            }
        }
        return true;
    }
    if (Is(SlotId(*this, "FrameLimiter"), id))
    {
        // Only the editor's own choice limits the frames; a host or a
        // controller moving the parameter ends here.
        if (source != kInternal)
            return false;
        if (GuiViewComp* comp = GetViewComponent())
            comp->SetFrameLimit(ItemIndex(itemCount(id), v));
        return true;
    }
    if (Is(VstId(*this, "Select Preset Timeout"), id))
    {
        if (HandleBrowserKey(source))
            return true;
        JuceKorvaneLib::PresetBrowserController& browser = RequireStartedBrowser(mPresetManager.get());
        if (v == kCentre || v == 0.0f)
            return true;
        // The distance from the centre is reduced to one preset per message: 66 / 127 is a
        // distance of 2 and loads the next preset, 60 / 127 is -4 and loads the previous one.
        browser.LoadNextPreset(std::clamp(RoundHalfAway(v * 127.0f) - 64, -1, 1));
        ParamValue centre(kCentre);
        // Back at the centre, the next message from the encoder is a change again, even if it
        // carries the same value. The write comes back here with kInternal and is stopped by
        // HandleBrowserKey.
        SetParamValue(kInternal, id, centre);
        return true;
    }
    if (Is(VstId(*this, "Browse Preset"), id))
    {
        if (HandleBrowserKey(source))
            return true;
        // The keyboard's own screens get the move first; the preset browser takes it only if they
        // decline. Without a bound keyboard manager the move is dropped, though GetBrowseStep has
        // already put the knob back to rest.
        const BrowseStep s = GetBrowseStep(id, v);
        if (s.IsMove() && mOutputHW && mOutputHW->IsBound() && !mOutputHW->OfferBrowse(s))
            BrowsePreset(s);
        return true;
    }
    if (Is(VstId(*this, "Validate Preset"), id))
    {
        if (HandleBrowserKey(source))
            return true;
        // Taken through ToggleButtonValue for a controller that needs its button states
        // alternated. As with browsing, the keyboard's screens are offered the press before the
        // preset browser.
        const bool pressed = ToggleButtonValue(id, v) >= 0.5f;
        if (mOutputHW && mOutputHW->IsBound() && !mOutputHW->OfferValidate(pressed))
            ValidatePreset(pressed);
        return true;
    }
    if (Is(VstId(*this, "Browse Filter"), id))
    {
        if (!HandleBrowserKey(source))
            BrowseFilter(GetBrowseStep(id, v), true);
        return true;
    }
    if (Is(VstId(*this, "Validate Filter"), id))
    {
        if (!HandleBrowserKey(source))
            ValidateFilter(ToggleButtonValue(id, v) >= 0.5f);
        return true;
    }
    if (Is(VstId(*this, "Select Multi Filter"), id))
    {
        if (HandleBrowserKey(source))
            return true;
        const bool pressed = v >= 0.5f;
        if (!RequireStartedBrowser(mPresetManager.get()).SelectMultiFilter(pressed) && pressed)
        {
            // A press that the browser does not accept is taken back, so that the button does not
            // stay on with no filter behind it.
            ParamValue off(0.0f);
            SetParamValue(kInternal, id, off);
        }
        return true;
    }
    if (Is(VstId(*this, "Select TastrelMk2 Filter"), id))
    {
        if (HandleBrowserKey(source))
            return true;
        JuceKorvaneLib::PresetBrowserController& browser = RequireStartedBrowser(mPresetManager.get());
        // Odd steps of the 128 values select snapshot 1 to 64.
        const int32_t n = std::clamp(static_cast<int32_t>(v * 128.0f), 0, 127);
        // 1 / 127 gives n = 1 and snapshot 1, 3 / 127 gives n = 3 and snapshot 2, and the top
        // value 1.0 gives 128, held at 127, and snapshot 64. The even steps select nothing.
        if (n % 2 == 0)
            return true;
        const int32_t k = n / 2 + 1;
        (void)browser.GetCurrentFilterState();
        HardwareUsage(mPresetManager.get(), "Snapshot", k);
        int32_t display = 0;
        if (const auto shown = InternalId(*this, "Hardware TastrelMk2 Filter Display"))
            display = ItemIndex(itemCount(*shown), GetFloatParamValue(*shown));
        browser.SelectSnapshot(display, k);
        return true;
    }
    const bool previous = Is(VstId(*this, "Previous Preset"), id);
    if (previous || Is(VstId(*this, "Next Preset"), id))
    {
        if (HandleBrowserKey(source))
            return true;
        JuceKorvaneLib::PresetBrowserController& browser = RequireStartedBrowser(mPresetManager.get());
        (previous ? browser.GetHeldButtons().previous : browser.GetHeldButtons().next) = v > 0.0f;
        // The button's state was stored just above, so a release is recorded before the method
        // leaves; the preset changes on the press alone.
        if (v == 0.0f)
            return false;
        HardwareUsage(mPresetManager.get(), previous ? "Previous" : "Next");
        // A keyboard that browses with shift held keeps the button at rest
        // without a recorded change or a host report.
        const bool shiftBrowsing = mOutputMidi && (mOutputMidi->GetCurrentOptions() & 2) != 0;
        if (shiftBrowsing && browser.GetHeldButtons().shift)
            if (BaseParameter* own = FindParamInterface(id))
            {
                // InitValue sets the value without going through SetParamValue, and the listeners
                // are then told by hand. The notice has the source kInternal, so it ends at
                // HandleBrowserKey when it comes back here.
                own->InitValue(ParamValue(0.0f));
                mNotifier.Notify(id, own->GetValue(), kInternal);
            }
        if (previous)
            browser.PreviousPreset(shiftBrowsing ? 0 : 1);
        else
            browser.NextPreset(shiftBrowsing ? 0 : 1);
        SendPresetNameToKeyboard();
        return true;
    }
    if (Is(VstId(*this, "HW Controller Shift"), id))
    {
        if (HandleBrowserKey(source))
            return true;
        JuceKorvaneLib::PresetBrowserController& browser = RequireStartedBrowser(mPresetManager.get());
        CLog::Log("midi", kLogWarning, "[MidiController] SHIFT ", v);
        // The shift state is kept in three places that have to agree: here, in the process data
        // manager if there is one, and among the browser's held buttons, where the swap of preset
        // and filter controls reads it.
        mShiftHeld = v != 0.0f;
        if (mProcessDataManager)
            mProcessDataManager->SetShiftHeld(mShiftHeld);
        browser.GetHeldButtons().shift = mShiftHeld;
        if (!mShiftHeld)
        {
            if (browser.GetBrowserComponent() != nullptr)
            {
                browser.UpdateShiftState();
                browser.GetBrowserComponent()->repaint();
            }
            if (mOutputHW)
                mOutputHW->RefreshBrowsingDisplay(false);
        }
        return true;
    }
    const bool octMinus = Is(VstId(*this, "Oct Minus"), id);
    const bool octPlus = Is(VstId(*this, "Oct Plus"), id);
    const bool trPlus = Is(SlotId(*this, "TransposePlus"), id);
    const bool trMinus = Is(SlotId(*this, "TransposeMinus"), id);
    if (octMinus || octPlus || trPlus || trMinus)
    {
        if (source != kMidiCC)
            return false;
        if (v > 0.0f)
        {
            // The plus buttons step by 1 and the minus buttons by -1. Releases come with 0 and are
            // ignored.
            const int32_t step = octPlus || trPlus ? 1 : -1;
            const bool transpose = trPlus || trMinus;
            HardwareUsage(mPresetManager.get(), octMinus  ? "Oct Minus"
                                                : octPlus ? "Oct Plus"
                                                : trPlus  ? "Transpose Plus"
                                                          : "Transpose Minus");
            // The parts whose buttons are held are moved, so holding both moves both. On a
            // "Tastrel mk3" in part editing the focused part also counts; that focus is numbered
            // from 0, the parts from 1.
            const bool tastrel = mOutputHW && mOutputHW->IsModel("Tastrel mk3") && mOutputHW->IsPartEditing();
            if (IsPartButtonHeld(1) || (tastrel && mOutputHW->GetFocusedPart() == 0))
                SetPartOctaveOrTranspose(1, step, transpose);
            if (IsPartButtonHeld(2) || (tastrel && mOutputHW->GetFocusedPart() == 1))
                SetPartOctaveOrTranspose(2, step, transpose);
        }
        return true;
    }
    if (const auto tab = SlotId(*this, "ControllerTabSelect1"); tab && id >= *tab && id < *tab + 3)
    {
        if (source != kMidiCC)
            return false;
        JuceKorvaneLib::PresetBrowserController& browser = RequireStartedBrowser(mPresetManager.get());
        static constexpr const char* kButtonNames[3] = {"Live", "Part 1", "Part 2"};
        // The three buttons have consecutive ids, so the offset 0, 1 or 2 is Live, Part 1 or Part
        // 2. IsPartButtonHeld uses the same numbering.
        const uint32_t button = id - *tab;
        if (v > 0.0f)
        {
            const std::string text = std::string("Select ") + kButtonNames[button];
            if (IsAccessibilityEnabled())
                Announce(text);
            HardwareUsage(mPresetManager.get(), "Pressed", kButtonNames[button]);
        }
        // Holding a part button starts a new round of transfer toggles.
        if (v > 0.0f && !mPartButtonHeld[button])
            mSlotTransfer.clear();
        // Stored after the test above, which needs the former state to tell a new press from a
        // repeated message while the button is still down.
        mPartButtonHeld[button] = v > 0.0f;
        auto& held = browser.GetHeldButtons();
        (button == 0 ? held.live : button == 1 ? held.part1 : held.part2) = v > 0.0f;
        return true;
    }
    if (Is(SlotId(*this, "MapControllerTab"), id))
    {
        if (source != kMidiCC)
            return false;
        const JuceKorvaneLib::PresetData* preset = mPresetManager ? &mPresetManager->GetCurrentPreset() : nullptr;
        const bool multi = IsCurrentPresetMulti();
        if (v > 0.5f)
        {
            // The press only starts the timer for a long press of one second; what a short press
            // does happens at the release, in the code below.
            if (mMessageListener)
                mMessageListener->startTimer(BaseControllerMessageListener::kMapButtonLongPressTimer, 1000);
            return true;
        }
        if (mKeyboardStartupDone)
        {
            if (multi && mOutputHW)
            {
                mOutputHW->SelectPart(0);
                mOutputHW->ShowSplitScreen(0);
            }
            mKeyboardStartupDone = false;
        }
        else if (mOutputMidi && mOutputMidi->GetCurrentControllerName() == "Tastrel Essential mk3" && !multi)
        {
            // An empty preset and one without instruments in both parts show "No Part"; otherwise
            // one part is filled and the text says so. A multi with both parts does not come this
            // way.
            const bool noPart = preset == nullptr || (preset->GetSlotInstrumentId(1) == 0 &&
                                                      preset->GetSlotInstrumentId(2) == 0);
            if (mOutputHW)
                mOutputHW->ShowTwoLineMessage(noPart ? "No Part" : "Single part", "Long press to edit");
        }
        else
        {
            NextMappingPage();
        }
        // The release stops the timer, so a press shorter than a second does not also count as a
        // long one.
        if (mMessageListener)
            mMessageListener->stopTimer(BaseControllerMessageListener::kMapButtonLongPressTimer);
        return true;
    }
    if (Is(VstId(*this, "Clear Filters"), id))
    {
        if (source != kMidiCC)
            return false;
        JuceKorvaneLib::PresetBrowserController& browser = RequireStartedBrowser(mPresetManager.get());
        if (v >= 0.5f)
        {
            HardwareUsage(mPresetManager.get(), "Clear Filter");
            browser.ClearFilters(1);
        }
        return true;
    }
    if (Is(VstId(*this, "Active Filter Preset"), id))
    {
        if (HandleBrowserKey(source))
            return true;
        JuceKorvaneLib::PresetBrowserController& browser = RequireStartedBrowser(mPresetManager.get());
        // Press and release are both remembered, while the display of the filters belongs to the
        // press.
        mActiveFilterPreset = v >= 0.5f;
        if (mActiveFilterPreset)
        {
            HardwareUsage(mPresetManager.get(), "Active Filter Preset");
            const JuceKorvaneLib::PresetBrowserController::FilterState state = browser.GetCurrentFilterState();
            if (mOutputHW && !state.IsEmpty() && !browser.IsStoreMode())
                mOutputHW->DisplayFilterState(state.names);
        }
        return true;
    }
    if (Is(VstId(*this, "Active Filter Category"), id))
    {
        if (HandleBrowserKey(source))
            return true;
        JuceKorvaneLib::PresetBrowserController& browser = RequireStartedBrowser(mPresetManager.get());
        mActiveFilterCategory = v >= 0.5f;
        if (mActiveFilterCategory)
        {
            HardwareUsage(mPresetManager.get(), "Active Filter Category");
            browser.CategoryStep();
            if (const auto display = InternalId(*this, "Hardware TastrelMk2 Filter Display"))
            {
                // After a step to another category the display starts again at its first page,
                // since the position in the former category has no meaning there.
                ParamValue first(0.0f);
                SetParamValue(kInternal, *display, first);
            }
        }
        return true;
    }
    if (Is(VstId(*this, "Browse Back"), id))
    {
        if (HandleBrowserKey(source))
            return true;
        JuceKorvaneLib::PresetBrowserController& browser = RequireStartedBrowser(mPresetManager.get());
        if (v >= 0.5f)
            browser.BackStep();
        return true;
    }
    if (const auto display = VstId(*this, "HardwareDisplayControl1"); display && id >= *display && id < *display + 8)
    {
        if (source != kMidiCC)
            return false;
        RequireStartedBrowser(mPresetManager.get());
        // The eight buttons have consecutive ids and are passed on as 0 to 7. The release is
        // passed on too, as false.
        if (mOutputHW)
            mOutputHW->OnScreenButton(static_cast<int32_t>(id - *display), v > 0.5f);
        return true;
    }
    if (Is(VstId(*this, "HardwareSaveControl"), id))
    {
        // A preset that cannot be saved counts as not pressed, so the light stays dark and nothing
        // is saved. The light follows changes from other sources as well, but only the keyboard's
        // own button runs the save command.
        const bool pressed = v > 0.5f && mPresetManager && mPresetManager->CanSaveCurrentPreset();
        if (mOutputHW)
            mOutputHW->SetSaveLight(pressed);
        if (source != kMidiCC || !pressed)
            return false;
        RequireStartedBrowser(mPresetManager.get()).RunSaveCommand(0);
        return true;
    }
    if (Is(VstId(*this, "HardwareUndoControl"), id) || Is(VstId(*this, "HardwareRedoControl"), id))
    {
        const bool redo = Is(VstId(*this, "HardwareRedoControl"), id);
        const bool pressed = v > 0.5f;
        if (mOutputHW)
            mOutputHW->SetUndoLight(redo, pressed);
        // The light follows the button, and the undo or redo itself waits for the release. Acting
        // on both edges would take two steps for one press.
        if (source != kMidiCC || pressed)
            return false;
        if (redo)
            mUndoSystem.Redo();
        else
            mUndoSystem.Undo();
        return true;
    }
    if (Is(VstId(*this, "HardwareBackControl"), id))
    {
        if (source != kMidiCC)
            return false;
        if (mOutputHW)
            mOutputHW->OnBackButton(v > 0.5f);
        return true;
    }
    if (Is(VstId(*this, "SendValuesToMIDIController"), id))
    {
        if (source != kMidiCC || v < 0.5f)
            return false;
        RequireStartedBrowser(mPresetManager.get());
        if (mOutputMidi)
            mOutputMidi->SendCurrentValues();
        return true;
    }
    if (Is(InternalId(*this, "MIDITakeOverMode"), id))
    {
        const std::size_t n = itemCount(id);
        const int32_t index = ItemIndex(n, v);
        // Without items the mode falls back to 0. An index of 3 or more is not passed on and
        // leaves the global mode as it was.
        if (n == 0)
            GetMidiConfigManager().SetGlobalTakeoverMode(0);
        else if (index < 3)
            GetMidiConfigManager().SetGlobalTakeoverMode(index);
        return true;
    }
    return true;
}

bool BaseController::IsCurrentPresetMulti() const
{
    return mPresetManager != nullptr && IsMultiWithBothParts(&mPresetManager->GetCurrentPreset());
}

bool BaseController::IsPartButtonHeld(int32_t part) const
{
    // The range is tested before the array is read. Index 0 is the Live button, 1 and 2 are the
    // parts.
    return part >= 0 && part < 3 && mPartButtonHeld[static_cast<std::size_t>(part)];
}

BrowseStep BaseController::GetBrowseStep(uint32_t id, float value)
{
    const std::string name = mOutputMidi ? mOutputMidi->GetCurrentControllerName() : std::string();
    // These controllers have knobs that send a position, not a distance, so the direction comes
    // from a comparison with the knob's last value. Other controllers have encoders that send
    // their distance from the centre.
    if (name == "Generic MIDI Controller" || name == "Generic 9 Knobs" || name == "Generic 9 Knobs + 9 Faders")
    {
        auto& table = LastBrowseValues();
        auto it = table.find(id);
        if (it == table.end())
        {
            // The first value only tells where the knob stands. With nothing to compare it with,
            // it makes no step.
            table.emplace(id, value);
            return {};
        }
        const float d = it->second;
        it->second = value;
        // From 0.40 to 0.45 is a step up, whatever the distance. The same value twice comes from a
        // knob turned against its stop: in the upper half it goes on stepping up, in the lower
        // half down, so a list longer than the knob's travel can still be walked through.
        int32_t step = value > d ? 1 : -1;
        if (value == d)
            step = value > 0.5f ? 1 : -1;
        return {step, 0.0f};
    }
    if (value == kCentre || value == 0.0f)
        return {};
    const int32_t v = RoundHalfAway(value * 127.0f);
    // The knob's parameter returns to rest before the step is used, so the next detent is a change
    // even with the same value. The write has the source kInternal and makes no step of its own.
    ParamValue centre(kCentre);
    SetParamValue(kInternal, id, centre);
    return AccelerateBrowseStep(v - 64);
}

BrowseStep BaseController::AccelerateBrowseStep(int32_t step)
{
    // The size of the turn is dropped, only its direction counts: a distance of 3 gives 1.
    int32_t s = std::clamp(step, -1, 1);
    if (mOutputMidi && mOutputMidi->GetCurrentControllerName() == "Pocklet mkII")
    {
        float a = mKeyboardAccumulator;
        if ((a > 0.0f && s < 0) || (a < 0.0f && s > 0))
            a = 0.0f;
        // On this keyboard a detent counts for 0.2, so five in one direction make one step and the
        // four before give 0. A change of direction drops what was collected, so turning back
        // starts from nothing.
        a += 0.2f * static_cast<float>(s);
        if (a >= 1.0f || a <= -1.0f)
        {
            s = RoundHalfAway(a);
            a = 0.0f;
        }
        else
        {
            s = 0;
        }
        mKeyboardAccumulator = a;
    }
    return {s, 0.0f};
}

void BaseController::NudgeParamValue(int32_t id, const BrowseStep& step)
{
    if (id == -1)
        return;
    const auto pid = static_cast<uint32_t>(id);
    // The factor is 1 / 127, one detent of a 7-bit control.
    float d = (static_cast<float>(step.step) + step.amount) * 0.007874016f;
    const std::size_t count = GetParamDescriptor(pid, 0).GetItemList().mNames.size();
    if (count > 0)
    {
        // With 10 items a step of 0.0079 is raised to 0.1, one item's share of the range, so that
        // each detent moves on. A larger step keeps its size, and the sign decides which way the
        // limit works.
        const float u = (step.step > 0 ? 1.0f : -1.0f) / static_cast<float>(count);
        d = step.step > 0 ? std::max(d, u) : std::min(d, u);
    }
    ParamValue x(std::clamp(GetFloatParamValue(pid) + d, 0.0f, 1.0f));
    SetParamValue(kInternal, pid, x);
}

float BaseController::ToggleButtonValue(uint32_t id, float value)
{
    if (mOutputMidi && mOutputMidi->GetCurrentControllerName() == "Nibdeck" && mHostCode == 10)
    {
        // For this controller in this host the incoming value is ignored and the state alternates:
        // the first event gives 1, the next 0, then 1 again. For others the value passes through
        // unchanged.
        auto& table = ToggleValues();
        auto it = table.find(id);
        if (it == table.end() || it->second == 0.0f)
        {
            table[id] = 1.0f;
            return 1.0f;
        }
        it->second = 0.0f;
        return 0.0f;
    }
    return value;
}

// -------------------------------------------------------------- part controls

bool BaseController::UpdateMPESettings(uint32_t id)
{
    const bool mpeId = Is(SlotId(*this, "MPE_Enabled"), id) || Is(SlotId(*this, "MPE_GlobalChannel"), id) ||
                       Is(SlotId(*this, "MPE_SlideCC"), id) || Is(SlotId(*this, "MPE_NoteChannelsNb"), id);
    // False stands for two cases, an id that is not an MPE setting and one that changed nothing.
    // ParamChangedNotification treats both alike and goes on with its tail.
    if (!mpeId)
        return false;
    const MpeSettings now = GetMpeSettings();
    const bool changed = now.enabled != mMpeCache.enabled || now.globalChannel != mMpeCache.globalChannel ||
                         now.noteChannels != mMpeCache.noteChannels ||
                         now.slideController != mMpeCache.slideController;
    // Stored after the comparison, so the next call compares with the settings that are valid from
    // now on.
    mMpeCache = now;
    return changed;
}

namespace {

// The mapping manager skips the mapping update of a part control's own
// change; the mark ends with that change, so that a change anyone else
// makes afterwards (while a part button is still held, or of a parameter
// the manager hears when the part setting was not one) moves the mappings.
class PartEditMark
{
public:
    // The mark is a plain flag and not a counter: two marks must not overlap, since the inner one
    // would clear it for the outer one as it ends.
    explicit PartEditMark(ParamMappingMgr& mgr) : mMgr(mgr) { mMgr.mPartEditMark = true; }
    ~PartEditMark() { mMgr.mPartEditMark = false; }
    PartEditMark(const PartEditMark&) = delete;
    PartEditMark& operator=(const PartEditMark&) = delete;

private:
    ParamMappingMgr& mMgr;
};

} // namespace

void BaseController::SetPartOctaveOrTranspose(int32_t part, int32_t step, bool transpose)
{
    const std::string slot = part == 1 ? "Slot1_" : "Slot2_";
    // Made before the value is nudged and alive until the method returns, so it covers the change
    // and the reactions that run within it.
    const PartEditMark mark(mParamMappingMgr);
    const auto id = SlotId(*this, slot + (transpose ? "Transpose" : "TransposeOctave"));
    if (!id)
        return;
    NudgeParamValue(static_cast<int32_t>(*id), BrowseStep{step, 0.0f});
    // Read after the nudge, so the keyboard and the announcement get the item that the parameter
    // ended on, which is the old one when it was at its limit already.
    const auto& items = GetParamDescriptor(*id, 0).GetItemList().mNames;
    const std::string text =
        items.empty() ? std::string() : items[static_cast<std::size_t>(ItemIndex(items.size(), GetFloatParamValue(*id)))];
    if (mOutputHW)
        mOutputHW->ShowPartOctaveOrTranspose(part, text, transpose, static_cast<float>(step));
    if (IsAccessibilityEnabled())
        Announce(std::string(transpose ? "Transpose" : "Octave") + " Part " + std::to_string(part) + " " + text);
}

namespace {

// A discrete parameter moved by whole items, clamped to its list: the new
// item index, or none when the parameter has no items.
std::optional<int32_t> StepItem(BaseController& c, uint32_t id, int32_t step)
{
    const auto count = static_cast<int32_t>(c.GetParamDescriptor(id, 0).GetItemList().mNames.size());
    if (count < 1)
        return std::nullopt;
    // From item 15 of 16 a step of 1 stays at 15, and from item 0 a step of -1 stays at 0. The
    // index is written back through ItemIndexToNormalized, so the value matches the item exactly
    // and small errors do not add up over many steps.
    const int32_t next = std::clamp(ItemIndex(static_cast<std::size_t>(count), c.GetFloatParamValue(id)) + step, 0,
                                    count - 1);
    ParamValue value(ItemIndexToNormalized(static_cast<uint64_t>(next), static_cast<uint64_t>(count)));
    c.SetParamValue(kInternal, id, value);
    return next;
}

} // namespace

void BaseController::StepPartMidiChannel(int32_t part, int32_t step)
{
    if (part != 1 && part != 2)
        return;
    const PartEditMark mark(mParamMappingMgr);
    const auto id = SlotId(*this, "Slot" + std::to_string(part) + "_MidiChannel");
    if (!id)
        return;
    const std::optional<int32_t> index = StepItem(*this, *id, step);
    if (!index || !mOutputHW)
        return;
    const auto& items = GetParamDescriptor(*id, 0).GetItemList().mNames;
    const auto i = static_cast<std::size_t>(*index);
    // The parameter is stepped even without a keyboard to show it on. If an item has no text, its
    // index is shown instead.
    mOutputHW->ShowPartMidiChannelText(part, i < items.size() ? items[i] : std::to_string(*index));
}

void BaseController::StepPartNoteRange(int32_t step)
{
    if (!mOutputHW)
        return;
    static const char* const kRanges[] = {"Slot1_LowNote", "Slot1_HighNote", "Slot2_LowNote", "Slot2_HighNote"};
    // The keyboard manager knows which of the four limits is being edited; its number picks the
    // name from the table above, so the order of the table has to follow it.
    const int32_t field = mOutputHW->GetRangeItem();
    if (field < 0 || field > 3)
        return;
    const PartEditMark mark(mParamMappingMgr);
    const auto id = SlotId(*this, kRanges[field]);
    if (!id || !StepItem(*this, *id, step))
        return;
    mOutputHW->RefreshPartRanges();
}

void BaseController::DisplayTextOnKeyboard(const std::string& text)
{
    if (mOutputHW)
        mOutputHW->DisplayText(text, true);
}

void BaseController::TogglePartTransfer(uint32_t id, float value)
{
    const ParamDescriptor& edited = GetParamDescriptor(id, 0);
    bool toggled[2] = {false, false};
    for (int32_t part = 1; part <= 2; ++part)
    {
        if (!IsPartButtonHeld(part))
            continue;
        // The parameter that sends a control to a part is found by its name: "Cutoff" with the
        // button of part 2 held is looked up as "SlotTransfer2_Cutoff". A control without such a
        // parameter is skipped.
        const auto transfer = InstrumentParamDescArray::Get().GetParamIdFromName(
            mSlotInfo[0].mInstrumentId, "SlotTransfer" + std::to_string(part) + "_" + edited.mName);
        if (!transfer || std::find(mSlotTransfer.begin(), mSlotTransfer.end(), *transfer) != mSlotTransfer.end())
            continue;
        // Remembered until a part button is pressed anew. A control sends many messages while it
        // is moved, and without the list each of them would flip the transfer back again.
        mSlotTransfer.push_back(*transfer);
        {
            const PartEditMark mark(mParamMappingMgr);
            // A switch with the values 0 and 1 is turned over by 1 - value. The mark lasts just
            // for this block, so that it covers this change and nothing after it.
            ParamValue flipped(1.0f - GetFloatParamValue(*transfer));
            SetParamValue(kInternal, *transfer, flipped);
        }
        toggled[part - 1] = true;
    }
    if (!toggled[0] && !toggled[1])
        return;
    const std::string text = std::string(toggled[0] && toggled[1] ? "Part 1 & 2 : " : toggled[0] ? "Part 1 " : "Part 2 ") +
                             (value != 1.0f ? "Off" : "On");
    DisplayTextOnKeyboard(edited.mDisplayName + ":\n" + text);
    if (IsAccessibilityEnabled())
        Announce(edited.mDisplayName + " " + text);
}

void BaseController::BrowsePreset(const BrowseStep& step)
{
    if (!mPresetManager)
        return;
    JuceKorvaneLib::PresetBrowserController& browser = mPresetManager->GetPresetBrowserController();
    browser.PrepareForKeyboard();
    if (!step.IsMove())
        return;
    mPresetManager->AddUsageEvent("HW", "Browse Preset", 1);
    const JuceKorvaneLib::PresetDataId browsed = browser.BrowseResults(step.step);
    // In direct mode the result is selected as it comes. Otherwise a result without a name or
    // instrument, such as one past the end of the list, leaves the selection alone.
    if (browser.IsDirectMode())
    {
        browser.SelectPreset(browsed);
    }
    else if (!browsed.mName.empty() && browsed.mInstrumentId != 0)
    {
        browser.SelectPreset(browsed);
        if (IsAccessibilityEnabled())
        {
            // Only the first announcement of a browse names what it is.
            static const std::string kPrefix = "Browsing presets, ";
            // The reference leads to the browser's own text, so storing the prefix below is what
            // shortens the following announcements to the bare preset name.
            std::string& remembered = browser.AnnouncementPrefix();
            Announce(remembered == kPrefix ? browsed.mName : kPrefix + browsed.mName);
            remembered = kPrefix;
        }
    }
    OpenLibraryPageIfHidden();
}

// Called with true when the button goes down and false when it is let go. The press only starts
// the timer for a long hold; the release stops it and loads the browsed preset, unless that preset
// is already in the selected part.
void BaseController::ValidatePreset(bool start)
{
    if (!mPresetManager)
        return;
    JuceKorvaneLib::PresetBrowserController& browser = mPresetManager->GetPresetBrowserController();
    browser.PrepareForKeyboard();
    browser.SetValidating(start);
    // Held for a second, the button loads the browsed preset (timer 1).
    if (start)
    {
        if (mMessageListener)
            mMessageListener->startTimer(BaseControllerMessageListener::kBrowsedPresetTimer, 1000);
        return;
    }
    if (mMessageListener)
        mMessageListener->stopTimer(BaseControllerMessageListener::kBrowsedPresetTimer);
    if (mSkipNextValidation)
    {
        // The mark is good for one release: it is cleared here, so the next press and release load
        // as usual.
        mSkipNextValidation = false;
        if (browser.IsDirectMode())
            browser.SelectPreset(mPresetManager->GetCurrentPreset().mId);
        return;
    }
    mPresetManager->AddUsageEvent("HW", "Validate Preset", 1);
    const JuceKorvaneLib::PresetDataId browsed = browser.GetBrowsedPreset();
    // A reference to the manager's preset and not a copy, so the id read at the end of the method
    // is that of whatever is current after the load.
    const JuceKorvaneLib::PresetData& current = mPresetManager->GetCurrentPreset();
    const int32_t part = browser.GetSelectedPart();
    bool unchanged = false;
    if (mOutputHW && !mOutputHW->IsStandaloneMode() && (part == 1 || part == 2) &&
        static_cast<size_t>(part) <= current.mChildren.size())
    {
        // Parts count from 1 and children from 0, and the size was checked above, so part 2 reads
        // child 1. Name, pack and instrument have to agree for the preset to count as the one
        // already there.
        const JuceKorvaneLib::PresetDataId& held = current.mChildren[static_cast<size_t>(part - 1)];
        unchanged = held.mName == browsed.mName && held.mPack == browsed.mPack &&
                    held.mInstrumentId == browsed.mInstrumentId;
    }
    if (unchanged)
    {
        mOutputHW->ShowNoChange();
    }
    else
    {
        browser.LoadBrowsedPreset(browsed, browser.GetShownResultIndex());
        if (IsAccessibilityEnabled())
            Announce("Load " + browsed.mName);
    }
    if (browser.IsDirectMode())
        browser.SelectPreset(current.mId);
}

// True tells the caller to stop. That is so when the browser claims the input for itself, and for
// sources other than the host, the MIDI controls and kFirstAvailable. Values that the reactions
// write back with kInternal are therefore ignored.
bool BaseController::HandleBrowserKey(int32_t source)
{
    if (mPresetManager && mPresetManager->GetPresetBrowserController().ClaimsInput(source, 0, 0))
        return true;
    return source != kHostAutomation && source != kMidiCC && source != kFirstAvailable;
}

void BaseController::BrowseFilter(const BrowseStep& step, bool flag)
{
    // Tested before the browser is fetched, because RequireBrowser throws without a manager.
    // ValidateFilter below has no such test and raises the exception in that case.
    if (!mPresetManager || !step.IsMove())
        return;
    JuceKorvaneLib::PresetBrowserController& browser = RequireBrowser(mPresetManager.get());
    browser.PrepareForKeyboard();
    mPresetManager->AddUsageEvent("HW", "Browse Filter", 1);
    // The store's result view takes the step as a filter move of its own.
    const bool storeResults = browser.IsStoreMode() &&
                              browser.GetCurrentViewKind() == JuceKorvaneLib::PresetBrowserController::kStoreResultsView;
    const JuceKorvaneLib::PresetBrowserController::FilterState state =
        browser.MoveFilterSelection(step.step, storeResults ? true : flag);
    OpenLibraryPageIfHidden();
    if (mOutputHW)
        mOutputHW->DisplayFilterState(state.names);
}

void BaseController::ValidateFilter(bool start)
{
    JuceKorvaneLib::PresetBrowserController& browser = RequireBrowser(mPresetManager.get());
    browser.PrepareForKeyboard();
    if (start)
    {
        // The same timer as for "Validate Preset", so the two buttons share one hold. Starting a
        // running timer begins its second anew.
        if (mMessageListener)
            mMessageListener->startTimer(BaseControllerMessageListener::kBrowsedPresetTimer, 1000);
        return;
    }
    if (mMessageListener)
        mMessageListener->stopTimer(BaseControllerMessageListener::kBrowsedPresetTimer);
    mPresetManager->AddUsageEvent("HW", "Validate Filter", 1);
    const JuceKorvaneLib::PresetBrowserController::FilterState state = browser.ValidateFilterSelection();
    if (mOutputHW)
        mOutputHW->DisplayFilterState(state.names);
}

void BaseController::OpenLibraryPageIfHidden()
{
    JuceKorvaneLib::PresetBrowserController& browser = RequireBrowser(mPresetManager.get());
    JuceKorvaneLib::DeclarativeUI::SmartComponent* component = browser.GetBrowserComponent();
    // The event that opens the page is sent only while the browser is hidden, so turning the knob
    // with the page open does not open it again for each detent.
    if (component != nullptr && !component->isShowing())
        component->Emit<void()>("OpenGuiPageLibrary");
}

bool BaseController::IsAccessibilityEnabled() { return AccessibilityFlag().load(); }

void BaseController::SetAccessibilityEnabled(bool enabled) { AccessibilityFlag().store(enabled); }

void BaseController::SaveAccessibilityState(bool enabled)
{
    std::ofstream file(mAccessibilityStateFilePath, std::ios::trunc);
    if (file.is_open())
        file << (enabled ? "1" : "0");
    // Set even if the file could not be opened: the choice then holds for this run of the process
    // without being kept.
    SetAccessibilityEnabled(enabled);
}

std::pair<bool, bool> BaseController::LoadAccessibilityState() const
{
    std::ifstream file(mAccessibilityStateFilePath);
    if (!file.is_open())
        return {false, false};
    std::string line;
    std::getline(file, line);
    // The second value tells whether a file was there at all, which RestoreAccessibilityState
    // needs to tell "off" from "not stored yet". Only a first line of exactly "1" means on.
    return {line == "1", true};
}

void BaseController::RestoreAccessibilityState()
{
    const auto id = InternalId(*this, "EnableAccessibility");
    if (!id)
        return;
    const auto [enabled, read] = LoadAccessibilityState();
    if (read)
    {
        SetAccessibilityEnabled(enabled);
        ParamValue v(enabled ? 1.0f : 0.0f);
        SetParamValue(kInternal, *id, v);
    }
    else
    {
        // Without a file, the value that the parameter starts with is written out and becomes the
        // process's setting, so the next start finds a file.
        SaveAccessibilityState(GetFloatParamValue(*id) > 0.5f);
    }
}

void BaseController::Announce(const std::string& text)
{
    // An announcer that was set takes the place of JUCE's own announcement, so the text is not
    // spoken twice. The text is UTF-8 and has to be converted as such, since a plain conversion to
    // juce::String expects ASCII.
    if (mAnnouncer)
        mAnnouncer(text);
    else
        juce::AccessibilityHandler::postAnnouncement(juce::String::fromUTF8(text.c_str()),
                                                     juce::AccessibilityHandler::AnnouncementPriority::medium);
}

// ------------------------------------ keyboard browsing and controller choice


void BaseController::ApplyBrowsedPreset(bool stopTimer)
{
    if (!mPresetManager)
        return;
    JuceKorvaneLib::PresetBrowserController& browser = mPresetManager->GetPresetBrowserController();
    // In the store there is a preset to load only in the results view. In its other views the
    // browsed preset is left alone.
    if (browser.IsStoreMode() && browser.GetCurrentViewKind() != JuceKorvaneLib::PresetBrowserController::kStoreResultsView)
        return;
    // Index and preset are read together before the keyboard is asked, so both describe the same
    // moment even if the keyboard's answer changes the browser.
    const int32_t index = browser.GetShownResultIndex();
    const JuceKorvaneLib::PresetDataId browsed = browser.GetBrowsedPreset();
    if (!mOutputHW || !mOutputHW->TakeBrowsedPreset(browsed))
        browser.LoadBrowsedPreset(browsed, index);
    if (stopTimer)
    {
        // A JUCE timer repeats until it is stopped, so without this a held button would load the
        // preset again every second.
        if (mMessageListener)
            mMessageListener->stopTimer(BaseControllerMessageListener::kBrowsedPresetTimer);
        mBrowseApplied = true;
    }
}

int32_t BaseController::NextMappingPage()
{
    const auto tab = SlotId(*this, "MapControllerTab");
    if (!tab || !mPresetManager)
        return 0;
    // The page follows the slot that the mapping manager addresses, also
    // when it was chosen elsewhere.
    const auto page = static_cast<int32_t>(mParamMappingMgr.mSelectedSlot);
    // The pages go round: 0, 1, 2 and back to 0. The integer quotient of page + 1 by 3 used below
    // is 1 only on the step from 2 back to 0.
    const int32_t position = (page + 1) % 3;
    const JuceKorvaneLib::PresetData& preset = mPresetManager->GetCurrentPreset();
    // A part is marked when its identity carries the extra flag.
    if ((preset.mChildren.empty() || preset.mChildren.front().mExtraFlag) && mOutputHW &&
        mOutputHW->ShowMappingBank((page + 1) / 3) &&
        mOutputHW->GetKeyboardBrowserState() != OutputHWManager::kBrowserStateOwnPage)
    {
        if (position != 0)
            mOutputHW->ShowMappingPosition(position);
        else
            mOutputHW->ShowFirstMappingPosition();
    }
    if (IsMultiWithBothParts(&preset))
    {
        JuceKorvaneLib::PresetBrowserController& browser = mPresetManager->GetPresetBrowserController();
        // An answer other than 0 means that the browser dealt with the page itself, so nothing
        // more is selected and the answer goes to the caller.
        if (const int32_t handled = browser.HandleMappingPage(position); handled != 0)
            return handled;
        browser.SelectPart(position);
        // The positions 0, 1 and 2 become 0, 0.333 and 0.667. The same number goes to the tab
        // parameter and to the part selection, which keeps the two in step.
        ParamValue value(static_cast<float>(position) * 0.33333334f);
        SetParamValue(kInternal, *tab, value);
        mPresetManager->SetPartSelection(value.GetFloat());
        if (mOutputHW)
            mOutputHW->OnPartSelectionChanged();
        return 0;
    }
    mParamMappingMgr.SelectSlotFromHardwareEvent(static_cast<uint32_t>(page), static_cast<uint32_t>(position));
    return 0;
}

void BaseController::SendPresetNameToKeyboard()
{
    JuceKorvaneLib::PresetBrowserController& browser = RequireBrowser(mPresetManager.get());
    const std::vector<std::string> texts = browser.GetCurrentPresetDisplayTexts();
    // An empty first text means that there is no preset name to show, and the keyboard keeps what
    // it displays.
    if (texts.empty() || texts.front().empty())
        return;
    browser.UpdatePresetDisplay(texts);
    if (mOutputHW)
        mOutputHW->RefreshPresetDisplay(false);
}

void BaseController::SelectMidiControllerByName(const std::string& name)
{
    if (const auto id = InternalId(*this, "MIDI Controller"))
    {
        // The first item is set before the search, so a name that matches none of the items leaves
        // the parameter there and not at the former controller.
        ParamValue none(0.0f);
        SetParamValue(kInternal, *id, none);
        const std::string key = ControllerItemKey(name);
        const auto& items = GetParamDescriptor(*id, 0).GetItemList().mNames;
        for (std::size_t i = 0; i < items.size(); ++i)
        {
            // The wanted name has lost its keyboard size and is in capitals, while the item is
            // only put in capitals. An item therefore matches when its own text is written without
            // the size. The first match is taken.
            if (Capitals(items[i]) != key)
                continue;
            ParamValue chosen(items.size() > 1 ? static_cast<float>(i) / static_cast<float>(items.size() - 1) : 0.0f);
            SetParamValue(kInternal, *id, chosen);
            break;
        }
    }
    if (mPresetManager)
        mPresetManager->GetPresetBrowserController().SetMidiControllerName(name);
}

void BaseController::SetBrowserMode(int32_t mode)
{
    // The browser gets the mode as it is; the range test below concerns only the lock parameter.
    // That one is on for mode 2 and off for 0 and 1.
    if (mPresetManager)
        mPresetManager->GetPresetBrowserController().SetBrowserMode(mode);
    const auto lock = SlotId(*this, "MIDI Controller Lock");
    if (!lock || mode < 0 || mode > 2)
        return;
    ParamValue value(mode == 2 ? 1.0f : 0.0f);
    // The source kInternal keeps the reaction to "MIDI Controller Lock" from locking or unlocking
    // the port a second time.
    SetParamValue(kInternal, *lock, value);
}

// ------------------------------------------- MIDI controller port and retry

void BaseController::CallAfterDelay(int milliseconds, std::function<void(BaseController&)> action)
{
    // The controller may end during the delay. The token is copied into the action and tested when
    // it runs, before the captured pointer is used.
    std::weak_ptr<int> alive = mLifeToken;
    auto run = [this, alive, action = std::move(action)] {
        if (alive.expired())
            return;
        try
        {
            // The action is called from a timer, where no caller could deal with an exception, so
            // it is caught and logged here.
            action(*this);
        }
        catch (const std::exception& e)
        {
            CLog::Log("internal", kLogError, "A delayed controller action failed: ", e.what());
        }
    };
    // A replacement for the delay can be set in mDelayedCall; otherwise JUCE's timer runs the
    // action on the message thread.
    if (mDelayedCall)
        mDelayedCall(milliseconds, std::move(run));
    else
        juce::Timer::callAfterDelay(milliseconds, std::move(run));
}

void BaseController::OpenMidiControllerPort(const std::string& name)
{
    // Without an output manager there is no port to open, and the tests below read its state.
    if (!mOutputMidi)
        return;
    // The controller in use keeps its open port (reopening it would leave
    // and choose it again, its screens with it).
    if (mOutputMidi->HasOpenPort() && mOutputMidi->GetCurrentControllerName() == name)
        return;
    // The port opens only from the message thread.
    if (MessageThread::IsMessageThread() && mOutputMidi->OpenControllerPort(name))
        return;
    // Reached when the port did not open, or when the call came from another thread and did not
    // try. The popup is offered only if the controller's options hold this bit, and two host kinds
    // are left out.
    constexpr uint32_t kWarnWhenPortFails = 0x200;
    if ((mOutputMidi->GetCurrentOptions() & kWarnWhenPortFails) == 0 || mHostKind == 7 || mHostKind == 11)
        return;
    // Without an editor there is nothing to show the popup in, so it is queued for one. The name
    // is copied into the action, because the argument will be gone by then.
    if (GetUIBuilder() != nullptr)
        ShowMidiPortRetryPopup(name);
    else
        QueueEditorAction([name](BaseController& c) { c.ShowMidiPortRetryPopup(name); });
}

void BaseController::OnOutputControllerLeaving() { SendClosingTextToKeyboard(); }

void BaseController::SendClosingTextToKeyboard()
{
    // Depends on the output manager still naming the controller that is being left, so it has to
    // run before the next one is chosen. ControllerLeft calls it at that point.
    if (mOutputHW && mOutputMidi && mOutputMidi->GetCurrentControllerName() == "Pocklet 3")
        mOutputHW->DisplayText("_Q", true);
}

void BaseController::SetHardwareStatusText(const std::string& text)
{
    // The link is made here if the keyboard was not set up yet, so a text set early is kept, and
    // SetUpOutputHWManager goes on using the same link.
    if (!mKeyboardLink)
        mKeyboardLink = std::make_unique<KeyboardLink>(*this);
    mKeyboardLink->SetHardwareStatusText(text);
}

void BaseController::ShowHardwareStatusText(const std::string& text)
{
    GuiBuilder* builder = GetUIBuilder();
    if (builder == nullptr)
        return;
    const auto& components = builder->GetShared().mComponents;
    // The text line is found by name and may be missing from an editor's layout, in which case the
    // text is simply not shown.
    const auto it = components.find(kHardwareStatusTextName);
    if (it != components.end() && it->second != nullptr)
        it->second->SetText(text);
}

std::string BaseController::GetHardwareStatusText() const
{
    // Before the link exists no text has been set, and the answer is empty.
    return mKeyboardLink ? static_cast<const KeyboardLink&>(*mKeyboardLink).GetStatusText() : std::string();
}

} // namespace Korvane::WrapperLib
