// The controller's parameter side: slot handles and lookups, the one road of
// parameter changes, host gestures, listener registration, and the host's
// parameter input (MIDI controller helpers, program change).
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "wrapperlib/KorvaneProcessor/ProcessDataManager.h"
#include "wrapperlib/KorvaneProcessor/ProcessorsManager.h"
#include "wrapperlib/KorvaneProcessor/ProcessorsMixer.h"
#include "wrapperlib/Macros/ParamMappingTypes.h"
#include "wrapperlib/Params/BaseParameter.h"
#include "wrapperlib/Params/IParamListener.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/Params/ReservedParamIds.h"
#include "wrapperlib/Params/ReservedParamNames.h"
#include "wrapperlib/Params/VstParam.h"
#include "wrapperlib/VST3/BaseController.h"
#include "wrapperlib/VST3/AsyncPresetLoader.h"
#include "wrapperlib/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/VST3/MessageThread.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "basictools/Log.h"

namespace Korvane::WrapperLib {

using namespace Steinberg;

namespace {

// The slot of a parameter id, checked against the controller's slot count.
// Every parameter write asks, so no resolver object is built for it.
bool SlotOfWrittenParam(uint32_t id, uint32_t slotCount, uint32_t& slot)
{
    slot = SlotOfParamId(id);
    if (slot < slotCount)
        return true;
    CLog::Log("internal", kLogError, "out of range slot id ", slot, " (slot count ", slotCount, ")");
    return false;
}

// Set while the host's audio thread runs this module's process call: changes
// made there go through the lock-free queue, never through a toolkit message.
thread_local bool tOnAudioThread = false;

// Set while this thread applies a change that was posted as part of a load
// (ApplyPostedChange), and so while it applies what that change sets off.
thread_local int32_t tApplyingChangesOfLoad = 0;

constexpr uint32_t kSlotStride = 1000000;

uint32_t SlotOf(uint32_t id)
{
    return (id & ~kInternalParamBit) / kSlotStride;
}

bool IsHostParameter(uint32_t id)
{
    return (id & kInternalParamBit) == 0 && id < kSlotStride;
}

} // namespace

void BaseController::SetOnAudioThread(bool on)
{
    tOnAudioThread = on;
}

bool BaseController::IsOnAudioThread()
{
    return tOnAudioThread;
}

bool BaseController::IsMessageThread() const
{
    return MessageThread::IsMessageThread();
}

// --- slots ---

int32_t BaseController::GetCurrentSetIndex() const
{
    // The loader's worker fills the set of its request; every other thread,
    // and every thread while there is no preset manager, works on set 0.
    if (!SlotSets::IsLoaderThread() || !mPresetManager)
        return 0;
    const AsyncPresetLoader* loader = mPresetManager->GetAsyncLoader();
    return SlotSets::SelectCurrentSet(true, loader != nullptr ? loader->GetFillingSet() : 0);
}

bool BaseController::IsSlotUsed(uint32_t slot) const
{
    if (slot >= GetSlotCount())
        return false;
    return GetSlot(slot, static_cast<uint32_t>(GetCurrentSetIndex())).second->mInstrumentId != 0;
}

std::pair<ISlot*, SlotInfo*> BaseController::GetSlot(uint32_t slot, uint32_t set)
{
    if (slot != 0)
        return {nullptr, nullptr};
    return set == 1 ? std::pair<ISlot*, SlotInfo*>{&mMainSlot1, &mSlotInfo[1]}
                    : std::pair<ISlot*, SlotInfo*>{&mMainSlot0, &mSlotInfo[0]};
}

std::pair<const ISlot*, const SlotInfo*> BaseController::GetSlot(uint32_t slot, uint32_t set) const
{
    if (slot != 0)
        return {nullptr, nullptr};
    return set == 1 ? std::pair<const ISlot*, const SlotInfo*>{&mMainSlot1, &mSlotInfo[1]}
                    : std::pair<const ISlot*, const SlotInfo*>{&mMainSlot0, &mSlotInfo[0]};
}

SlotHandle BaseController::GetSlotHandle(uint32_t slot)
{
    const auto set = static_cast<uint32_t>(GetCurrentSetIndex());
    if (slot == 0 && set < mMainSlotHandles.size())
        return mMainSlotHandles[set];
    return MakeSlotHandle(*this, &mNotifier, slot, set);
}

ConstSlotHandle BaseController::GetSlotHandle(uint32_t slot) const
{
    return MakeSlotHandle(*this, &mNotifier, slot, static_cast<uint32_t>(GetCurrentSetIndex()));
}

SlotHandle BaseController::GetSlotHandleForSet(uint32_t slot, uint32_t set)
{
    return MakeSlotHandle(*this, &mNotifier, slot, set);
}

int32_t BaseController::GetSlotInstrumentId(uint32_t slot) const
{
    if (slot >= GetSlotCount())
        return 0;
    return GetSlot(slot, static_cast<uint32_t>(GetCurrentSetIndex())).second->mInstrumentId;
}

const ParamDescriptor& BaseController::GetParamDescriptor(uint32_t id) const
{
    return GetParamDescriptor(id, GetCurrentSetIndex());
}

const ParamDescriptor& BaseController::GetParamDescriptor(uint32_t id, int32_t set) const
{
    static const ParamDescriptor kDefault;
    const uint32_t slot = SlotOf(id);
    if (slot >= GetSlotCount())
        return kDefault;
    const int32_t instrument = GetSlot(slot, static_cast<uint32_t>(set)).second->mInstrumentId;
    InstrumentParamDescArray& store = InstrumentParamDescArray::Get();
    if (!store.HasInstrumentParamDesc(instrument))
        return kDefault;
    const uint32_t local = id - slot * kSlotStride;
    const InstrumentParamDesc& desc = store.GetInstrumentParamDesc(instrument);
    const size_t position = local & ~kInternalParamBit;
    const size_t count = (local & kInternalParamBit) != 0 ? desc.GetInternalParamCount() : desc.GetVstParamCount();
    if (position >= count)
        return kDefault;
    return desc.GetDescriptor(local);
}

namespace {

// The parameter object of `id` in a slot, read-only or writable as the
// handle is; a miss is logged with the slot's counts and GUI name.
template <class Found, class Handle>
Found FindInSlot(uint32_t id, const Handle& slot)
{
    if (slot.mSlot == nullptr)
        return nullptr;
    const uint32_t local = id - static_cast<uint32_t>(slot.mSlotId) * kSlotStride;
    Found found = nullptr;
    if ((id & kInternalParamBit) != 0)
        found = slot.mSlot->GetInternalParam(local);
    else if (auto* p = slot.mSlot->GetVstParam(local))
        found = p;
    if (found == nullptr)
        CLog::Log("internal", kLogError, "Param not found (wrong id) \n[LOG] ## inParamId = ", id,
                  "\n[LOG] ## InternalParamIds::GetParamIndex(inParamId) = ", id & ~kInternalParamBit,
                  "\n[LOG] ## inSlotData.mSlot->GetInternalParameterCount() = ",
                  slot.mSlot->GetInternalParameterCount(),
                  "\n[LOG] ## inSlotData.mSlot->GetVstParameterCount() = ", slot.mSlot->GetVstParameterCount(),
                  "\n[LOG] ## inSlotData.mSlotInfo->mInstrumentUI = ",
                  slot.mSlotInfo != nullptr ? slot.mSlotInfo->mInstrumentUI : std::string(),
                  "\n[LOG] ## inSlotData.mSlotId = ", slot.mSlotId);
    return found;
}

} // namespace

BaseParameter* BaseController::FindParamInSlot(uint32_t id, const SlotHandle& slot)
{
    return FindInSlot<BaseParameter*>(id, slot);
}

const BaseParameter* BaseController::FindParamInSlot(uint32_t id, const ConstSlotHandle& slot) const
{
    return FindInSlot<const BaseParameter*>(id, slot);
}

BaseParameter* BaseController::FindParamInterface(uint32_t id)
{
    if (id == static_cast<uint32_t>(-1) || SlotOf(id) >= GetSlotCount())
        return nullptr;
    return FindParamInSlot(id, GetSlotHandle(SlotOf(id)));
}

VstParam* BaseController::GetVstParam(uint32_t id)
{
    if (id == static_cast<uint32_t>(-1) || (id & kInternalParamBit) != 0 || SlotOf(id) >= GetSlotCount())
        return nullptr;
    SlotHandle slot = GetSlotHandle(SlotOf(id));
    return slot.mSlot->GetVstParam(id - SlotOf(id) * kSlotStride);
}

InternalParam* BaseController::GetSlotParam(uint32_t id)
{
    if (id == static_cast<uint32_t>(-1) || (id & kInternalParamBit) == 0 || SlotOf(id) >= GetSlotCount())
        return nullptr;
    SlotHandle slot = GetSlotHandle(SlotOf(id));
    return slot.mSlot->GetInternalParam(id - SlotOf(id) * kSlotStride);
}

float BaseController::GetFloatParamValue(uint32_t id)
{
    BaseParameter* p = FindParamInterface(id);
    if (p == nullptr || p->GetValue().IsData())
        return -1.0f;
    return p->GetValue().GetFloat();
}

std::optional<std::pair<const void*, uint32_t>> BaseController::GetParamData(uint32_t id)
{
    const BaseParameter* p = FindParamInterface(id);
    if (p == nullptr || !p->GetValue().IsData())
        return std::nullopt;
    const ParamValue& v = p->GetValue();
    return std::make_pair(v.GetDataPointer(), static_cast<uint32_t>(v.GetSize()));
}

std::optional<float> BaseController::GetFloatValueInSlot(uint32_t id, const SlotHandle& slot)
{
    const BaseParameter* p = FindParamInSlot(id, slot);
    if (p == nullptr || p->GetValue().IsData())
        return std::nullopt;
    return p->GetValue().GetFloat();
}

BaseParameter& BaseController::GetParamInterface(uint32_t id)
{
    if (BaseParameter* p = FindParamInterface(id))
        return *p;
    CLog::Log("internal", kLogError, "paraminterface is null \n[LOG] ## inParamId = ", id,
              "\n[LOG] ## InternalParamIds::IsInternalParam(inParamId) = ", (id & kInternalParamBit) != 0 ? 1 : 0);
    throw std::out_of_range("ParamInterface " + std::to_string(id) + " not found");
}

BaseParameter& BaseController::GetParamInterfaceForAction(uint32_t id, IParamListener& action)
{
    BaseParameter& parameter = GetParamInterface(id);
    // The action hears the changes of the set that is in force here (the
    // set a loader fills goes live with its listeners).
    mNotifier.AddListener(id, &action, GetCurrentSetIndex() == 1);
    return parameter;
}

std::optional<uint32_t> BaseController::GetReservedSlotParamId(uint32_t kind, uint32_t slot) const
{
    return WrapperLib::GetReservedSlotParamId(mReservedIds[GetCurrentSetIndex()], kind, slot);
}

std::optional<uint32_t> BaseController::GetReservedInternalParamId(uint32_t kind, uint32_t slot) const
{
    return WrapperLib::GetReservedInternalParamId(mReservedIds[GetCurrentSetIndex()], kind, slot);
}

std::optional<uint32_t> BaseController::GetReservedVstParamId(uint32_t kind, uint32_t slot) const
{
    return WrapperLib::GetReservedVstParamId(mReservedIds[GetCurrentSetIndex()], kind, slot);
}

// --- the one road ---

bool BaseController::PostToMessageThread(int32_t kind, int32_t source, uint32_t id, ParamValue& value)
{
    // Off the message thread, a change is carried there in a message of its
    // own (the host's automation is kept apart, KeepHostAutomation); the
    // caller's value is left as the float 0.0.
    if (mMessageListener == nullptr || MessageThread::GetMode() == MessageThread::Mode::kNone ||
        MessageThread::IsMessageThread())
        return false;
    // While a host state waits to be applied, the change follows it.
    if ((kind == BaseControllerMessageListener::kSetParamValue ||
         kind == BaseControllerMessageListener::kSetParamValueIfChanged) &&
        KeepWriteAfterHostState(kind == BaseControllerMessageListener::kSetParamValueIfChanged, source, id, value))
    {
        value = ParamValue(0.0f);
        return true;
    }
    auto* message = new BaseControllerMessageListener::PostMessageToMessageQueue(kind, source, static_cast<int32_t>(id),
                                                                                 std::move(value));
    // Whether the change belongs to a load is known here, where the load
    // runs: once the message is handled, the load (the default preset applied
    // by initialize on the host's thread, and the slot selection it sets off)
    // may long be over.
    message->mOfLoad = ChangesBelongToLoad();
    value = ParamValue(0.0f);
    mMessageListener->postMessage(message);
    return true;
}

bool BaseController::ApplyPostedChange(bool ifChanged, int32_t source, uint32_t id, ParamValue& value, bool ofLoad)
{
    struct OfLoad
    {
        bool on;
        explicit OfLoad(bool o) : on(o)
        {
            if (on)
                ++tApplyingChangesOfLoad;
        }
        ~OfLoad()
        {
            if (on)
                --tApplyingChangesOfLoad;
        }
        OfLoad(const OfLoad&) = delete;
        OfLoad& operator=(const OfLoad&) = delete;
    } scope{ofLoad};
    return ifChanged ? SetParamValueIfChanged(source, id, value) : SetParamValue(source, id, value);
}

bool BaseController::KeepHostAutomation(int32_t source, uint32_t id, ParamValue& value)
{
    // Only the host's automation of its own parameters: each of its writes
    // supersedes the one before. Other changes (pulses, data, MIDI steps
    // read back by the next one) keep a message each.
    if (source != kHostAutomation || value.IsData() || !IsHostParameter(id) || mMessageListener == nullptr ||
        MessageThread::IsMessageThread() || MessageThread::GetMode() == MessageThread::Mode::kNone)
        return false;
    // A host state still to be applied would overwrite a write drained
    // before it: the write follows the state (PostToMessageThread).
    if (mHostStatePending.load(std::memory_order_acquire))
        return false;
    const CoalescedParamChanges::Mark mark = mCoalescedChanges.Keep(id, source, value.GetFloat(), false);
    if (mark == CoalescedParamChanges::Mark::kNotKept)
        return false;
    if (mark == CoalescedParamChanges::Mark::kPostDrain)
        mMessageListener->postMessage(new BaseControllerMessageListener::PostMessageToMessageQueue(
            BaseControllerMessageListener::kDrainParamChanges, 0, 0, ParamValue(0.0f)));
    value = ParamValue(0.0f);
    return true;
}

void BaseController::DrainCoalescedChanges()
{
    // The listeners hear the drain as one batch (IsChangeBatch).
    struct Draining
    {
        BaseController& c;
        bool was;
        ~Draining()
        {
            c.mDrainingChanges = was;
            c.SavePendingPreferences();
        }
    } draining{*this, std::exchange(mDrainingChanges, true)};
    mCoalescedChanges.Drain([this](const CoalescedParamChanges::Change& change) {
        try
        {
            ParamValue v(change.value);
            if (change.ifChanged)
                SetParamValueIfChanged(change.source, change.index, v);
            else
                SetParamValue(change.source, change.index, v);
        }
        catch (const std::exception& e)
        {
            CLog::Log("internal", kLogError, "host automation of ", change.index, " failed: ", e.what());
        }
    });
}

bool BaseController::SetParamValue(int32_t source, uint32_t id, ParamValue& value)
{
    if (tOnAudioThread)
    {
        // The audio thread never builds a message: float changes go through
        // the preallocated queue, anything else is dropped and counted.
        if (!value.IsData())
            mAudioChanges.Push(AudioThreadChange{source, id, value.GetFloat()});
        else
            mAudioChanges.Push(AudioThreadChange{source, static_cast<uint32_t>(-1), 0.0f});
        return true;
    }
    if (KeepHostAutomation(source, id, value))
        return true;
    if (PostToMessageThread(BaseControllerMessageListener::kSetParamValue, source, id, value))
        return true;
    uint32_t slot = 0;
    if (!SlotOfWrittenParam(id, GetSlotCount(), slot))
        return false;
    BaseParameter* p = FindParamInSlot(id, GetSlotHandleForSet(slot, 0));
    return ApplyParamChange(source, id, value, p, slot);
}

bool BaseController::SetParamValueIfChanged(int32_t source, uint32_t id, ParamValue& value)
{
    if (!tOnAudioThread && PostToMessageThread(BaseControllerMessageListener::kSetParamValueIfChanged, source, id, value))
        return true;
    uint32_t slot = 0;
    if (!SlotOfWrittenParam(id, GetSlotCount(), slot))
        return false;
    BaseParameter* p = FindParamInSlot(id, GetSlotHandleForSet(slot, 0));
    if (p == nullptr)
        return false;
    if (p->GetValue().IsData() != value.IsData())
        return false;
    if (p->GetValue() == value)
        return true;
    return ApplyParamChange(source, id, value, p, slot);
}

bool BaseController::IsChannelWheelHelper(uint32_t id) const
{
    const ReservedIdTables& tables = mReservedIds[GetCurrentSetIndex() == 1 ? 1 : 0];
    for (uint32_t nameIndex = 0; nameIndex < kMidiControllerParamCount; ++nameIndex)
    {
        const std::string_view name = kMidiControllerParams[nameIndex].name;
        if (name != "VST3_PitchBend" && name != "VST3_CtrlModWheel")
            continue;
        // Entry 0 is the helper of all channels, 1 to 16 those of each channel.
        for (uint32_t entry = 0; entry <= 16; ++entry)
            if (const auto helper = GetMidiControllerParamId(tables, 0, nameIndex, entry); helper && *helper == id)
                return true;
    }
    return false;
}

bool BaseController::ChangeMarksPresetModified(int32_t source, const ParamValue& value, const BaseParameter& p,
                                               const ParamDescriptor& d) const
{
    if (!mPresetManager || source == kHostState || source == kPresetLoading || source == kUpdateAndNotify)
        return false;
    // Where a control physically stands is not the parameter's value.
    if (source == kHardwareValue)
        return false;
    // The engine's own changes count only for the parameters that ask for it.
    if (source == kInternalAudioEngine && !d.mUpdatePresetChangeFromEngine)
        return false;
    if (!d.HasFlag(SavedInState | SavedInPreset | SavedInPrefFile) || d.HasFlag(NotSetModified))
        return false;
    if (ChangesBelongToLoad())
        return false;
    // A host automation write marks the preset even when the value stays.
    return source == kHostAutomation || !(p.GetValue() == value);
}

bool BaseController::ChangesBelongToLoad() const
{
    if (tApplyingChangesOfLoad > 0 || mMappingInitialisation || mParamMappingMgr.IsSelectingSlot() ||
        (mPresetManager && mPresetManager->IsPresetLoading()))
        return true;
    for (uint32_t i = 0; i < GetSlotCount(); ++i)
        if (GetSlot(i, 0).second->mRenotifyPending != 0)
            return true;
    return false;
}

bool BaseController::ApplyParamChange(int32_t source, uint32_t id, ParamValue& value, BaseParameter* p,
                                      uint32_t slot)
{
    if (p == nullptr)
        return false;
    struct AutomationReset
    {
        BaseController& c;
        int32_t source;
        uint32_t id;
        ~AutomationReset()
        {
            if (source == kHostAutomation && c.mParamIdAutomation == static_cast<int32_t>(id))
            {
                CLog::Log("parameters", kLogInfo, "Reset mParamIdAutomation to -1");
                c.mParamIdAutomation = -1;
            }
        }
    } reset{*this, source, id};

    if (source == kHardwareNotification)
        beginEdit(id);
    const ParamDescriptor& d = GetParamDescriptor(id, 0);
    const bool kindMismatch = d.IsDataParameter() != value.IsData();
    const bool tooLarge = value.IsData() && !d.HasFlag(VariableSize) && value.GetSize() > d.mDefaultValue.GetSize();
    if (tooLarge)
        CLog::Log("parameters", kLogError, "parameter value size set (", value.GetSize(),
                  ") is bigger than the param data descriptor size (", d.mDefaultValue.GetSize(), ")", d.mName);
    if (kindMismatch)
        CLog::Log("parameters", kLogError, "Invalid parameter type", d.mName);
    if (kindMismatch || tooLarge)
        return false;
    // A value the engine reported before this change reached it is older
    // than this change and must not overwrite it. A write that leaves the
    // value as it is (a refresh) changes nothing in the engine: the engine's
    // own change reported meanwhile (a type change recalling the type's
    // values) is still the newest value and is taken.
    if (!tOnAudioThread && source != kInternalAudioEngine && source != kHardwareValue && !value.IsData() &&
        mProcessDataManager && !(p->GetValue() == value))
        mProcessDataManager->NoteControllerWrite(id);
    // Undo recording decides by itself whether the change makes an entry; a
    // refused value never reaches it.
    if (!tOnAudioThread && source != kHostState && source != kPresetLoading && source != kUpdateAndNotify)
        RecordParameterChange(source, id, value, false);
    if (mHostKind == 7 && (d.mVstFlags & VstFlags::kIsProgramChange) != 0 && source == kInternalAudioEngine)
    {
        HandleProgramChange(id, value.GetFloat(), mMidiChannelSetting);
        return true;
    }
    if (source == kHostAutomation && (id & kInternalParamBit) == 0 && mParamIdAutomation == -1)
    {
        CLog::Log("parameters", kLogInfo, "Set mParamIdAutomation to ", id);
        mParamIdAutomation = static_cast<int32_t>(id);
    }
    // An edit marks the current preset modified before the value is stored
    // (an unchanged value is told apart from a changed one there).
    if (!tOnAudioThread && ChangeMarksPresetModified(source, value, *p, d))
        mPresetManager->SelectPresetOfSlot(static_cast<int32_t>(id), static_cast<int32_t>(slot), d.mSingleId);

    // Store and notify.
    const bool engineMoved = source == kInternalAudioEngine && !(p->GetValue() == value);
    if (source == kHardwareValue)
        p->SetHardwareValue(value);
    else
        p->SetValue(value, source, source == kHostState || source == kPresetLoading ? kNotifyNever : kNotifyAlways);
    if (source == kHardwareValue)
        return false;

    const ParamValue cur = p->GetValue();
    // The host keeps its own copy of the values (to show, save beside the
    // state and set back when it reopens the project): one the engine changed
    // by itself is told to it, or the host would save and restore the value
    // from before the change. A program number the engine echoes is not one:
    // hosts follow programs through their lists.
    if (engineMoved && !tOnAudioThread && (id & kInternalParamBit) == 0 && slot == 0 && !cur.IsData() &&
        mInitialised && !mTerminating.load())
        if (Vst::Parameter* shown = parameters.getParameter(id);
            shown != nullptr &&
            (shown->getInfo().flags & (Vst::ParameterInfo::kIsReadOnly | Vst::ParameterInfo::kIsProgramChange)) == 0 &&
            !mEngineValuesToAnnounce.exchange(true) && mMessageListener != nullptr)
            mMessageListener->postMessage(new BaseControllerMessageListener::PostMessageToMessageQueue(
                BaseControllerMessageListener::kAnnounceParamValues, 0, 0, ParamValue(0.0f)));
    // The audio thread's copy of the present values, which the mappings it
    // computes read (amounts, ranges, envelope points, other macros).
    if (!cur.IsData() && mProcessDataManager)
        mProcessDataManager->StoreSlotValue(id, cur.GetFloat());
    // A part button of the keyboard held (and not "Live"): the edit toggles
    // the parameter's transfer to that part. Loads and host states are no
    // edits.
    if (!IsPartButtonHeld(0) && (IsPartButtonHeld(1) || IsPartButtonHeld(2)) && !cur.IsData() &&
        source != kHostState && source != kPresetLoading && source != kUpdateAndNotify && !tOnAudioThread)
        TogglePartTransfer(id, cur.GetFloat());
    // Parameters linked to this one follow it with the same source.
    if (!IsPartButtonHeld(0) && !IsPartButtonHeld(1) && !IsPartButtonHeld(2) && !cur.IsData() && !tOnAudioThread)
    {
        std::vector<std::pair<uint32_t, float>> linked;
        GetLinkedParamChanges(static_cast<int32_t>(slot), id, linked, cur.GetFloat());
        for (const auto& [linkedId, x] : linked)
        {
            ParamValue v(x);
            SetParamValue(source, linkedId, v);
        }
    }
    // An effect in channel variations follows its variation parameter.
    if (!cur.IsData() && !tOnAudioThread && mPresetManager && d.mName == "Variations")
        JuceKorvaneLib::ApplyProductVariationChange(mProductInstrumentId, cur.GetFloat(),
                                                    mPresetManager->GetCurrentPreset(), mCurrentVariation);
    // Macros, mirrors and the shape of a mapping move the mapped targets.
    if (d.mMappingFlags != 0)
        mParamMappingMgr.OnControllerParamChanged(source, id, cur, d);
    // The MIDI input filter follows "MIDI Channel" (the channel setting
    // itself is kept by the reactions to the reserved parameters).
    if (const auto midiChannel = GetReservedInternalParamId(5, 0); midiChannel && *midiChannel == id && !cur.IsData())
    {
        if (mProcessDataManager)
            mProcessDataManager->SetMidiChannelValue(cur.GetFloat());
    }
    // A registered controller that changes the MIDI channel silences the
    // instrument.
    if (source >= kFirstAvailable)
    {
        const auto midiChannel = GetReservedInternalParamId(5, 0);
        if (midiChannel && *midiChannel == id)
        {
            if (auto off = InstrumentParamDescArray::Get().GetParamIdFromName(mSlotInfo[0].mInstrumentId,
                                                                             "VST3_CtrlAllSoundsOff"))
            {
                ParamValue on(1.0f);
                SetParamValue(kInternal, *off, on);
                ParamValue offValue(0.0f);
                SetParamValue(kInternal, *off, offValue);
            }
            // The notes held on the editor's keyboard are let go too (a note
            // already off is left alone).
            for (int32_t note = 0; note < 128; ++note)
                PlayKeyboardNote(note, false, false);
        }
    }

    // FL Studio hears of MIDI CC changes, and of its own writes to the pitch
    // bend and modulation wheel helpers, only through the edits reported to it.
    const bool deliver = source == kInternal || source >= kMappableDontForwardToMapped ||
                         (mHostKind == 3 && (source == kMidiCC || (source == kHostAutomation && !d.IsAutomatable() &&
                                                                   IsChannelWheelHelper(id))));
    const bool send = (deliver && mInitialised && !mTerminating.load()) || d.HasFlag(IsAudioSamplePath);
    if (!send && source != kInternalAudioEngine)
    {
        if (source == kHardwareNotification)
            endEdit(id);
        return true;
    }
    if (d.HasFlag(SavedInPrefFile) && mInitialised)
        SendParamsToSlotProcessor(slot, id);
    if (!send)
        return true;
    if ((id & kInternalParamBit) == 0 && slot == 0)
    {
        const bool macroSource = d.HasMappingFlag(Mappable) && d.mMappedSlot == -1 && d.mNbMapping == 1;
        if (mHostKind == 7 && mParamIdAutomation != -1 && mParamIdAutomation != static_cast<int32_t>(id))
        {
            CLog::Log("parameters", kLogWarning, "dont performEdit ", id, " (", d.mName, ") during parameter ",
                      mParamIdAutomation, " automation. Send directly to the processor.");
            PushParamToProcessor(id, cur);
        }
        else if (!macroSource)
        {
            CLog::Log("parameters", kLogNotice, "[performEdit] ", id, " ", d.mName);
            const float v = cur.IsData() ? 0.0f : cur.GetFloat();
            // The host's echo of this edit is not sent back to a controller.
            mEditInProgress = static_cast<int32_t>(id);
            NoteReportedEdit(id, v);
            const tresult edited = performEdit(id, v);
            mEditInProgress = -1;
            if (edited != kResultOk && !mMappingInitialisation)
                CLog::Log("message", kLogWarning, "could not send vst param perform edit : id ", id, " name ", d.mName,
                          " value ", v);
        }
    }
    else if (DrivesNoMappingTarget(source, slot, id) &&
             (!mProcessorsManager || slot < mProcessorsManager->GetSlotCount()))
    {
        // Only a slot with an engine entry takes values; an engine set up
        // later gets every present value then. A value edited while the
        // slot's engine is being replaced still goes: the engine that takes
        // over plays it.
        PushParamToProcessor(id, cur);
    }
    if (source == kHardwareNotification)
        endEdit(id);
    return true;
}

bool BaseController::DrivesNoMappingTarget(int32_t source, uint32_t slot, uint32_t id) const
{
    // A registered controller's change of a part's parameter that drives
    // mapping targets reaches the engines through its targets.
    if (source < kFirstAvailable || slot == 0)
        return true;
    EngineTargetList targets;
    try
    {
        mParamMappingMgr.CollectEngineTargets(static_cast<int32_t>(id), targets);
    }
    catch (const std::length_error&)
    {
        return false;
    }
    return targets.mCount == 0;
}

void BaseController::PushParamToProcessor(uint32_t id, const ParamValue& value)
{
    const ParamDescriptor& d = GetParamDescriptor(id, 0);
    if (!mProcessorsManager || !mProcessDataManager)
    {
        CLog::Log("parameters", kLogError, "Processor: could not process internal paramdata (id:", id,
                  ", name:", d.mName, ") PluginManager or ProcessDataMgr not initialized");
        return;
    }
    // The engine may receive another value than the edited one (poly limiter).
    const ParamValue engineValue = value.IsData() ? value : ParamValue(GetEngineParamValue(id, value.GetFloat()));
    if (!mProcessDataManager->PushValue(id, engineValue, d))
        CLog::Log("parameters", kLogError, "Processor: could not process internal paramdata (id:", id,
                  ", name:", d.mName, ")");
    // Noted once the value is queued: the block that takes it is not taken
    // for one before it.
    else if (!tOnAudioThread && !value.IsData())
        mProcessDataManager->NoteControllerWrite(id);
}

// --- attributes and small services ---

void BaseController::SetParamDisplayName(uint32_t id, const std::string& text)
{
    BaseParameter* p = FindParamInterface(id);
    if (p == nullptr || p->GetName() == text)
        return;
    p->SetName(text.empty() ? GetParamDescriptor(id, 0).mDisplayName : text);
    if (mInitialised && (id & kInternalParamBit) == 0 && !mSlotSetUpInProgress && !mApplyingPresetData)
        RestartHostComponent(Vst::kParamTitlesChanged);
}

void BaseController::SetParamDefaultValue(uint32_t id, double value)
{
    if (BaseParameter* p = FindParamInterface(id))
        p->SetDefaultValue(static_cast<float>(value));
}

namespace {

// The descriptor of the id in the instrument that its slot plays (set 0),
// which every later lookup of the id reads; null for an empty slot.
ParamDescriptor* PlayedSlotDescriptor(const BaseController& controller, uint32_t id)
{
    const uint32_t slot = SlotOfParamId(id);
    if (slot >= controller.GetSlotCount())
        return nullptr;
    InstrumentParamDesc* set =
        InstrumentParamDescArray::Get().FindInstrumentParamDesc(controller.GetSlot(slot, 0).second->mInstrumentId);
    return set != nullptr ? &set->GetDescriptorForKorvaneMandatoryParameter(LocalIndexOfParamId(id)) : nullptr;
}

} // namespace

void BaseController::SetParamMapping(uint32_t id, const MappingTools::MappingHolder& mapping)
{
    if (id == static_cast<uint32_t>(-1))
        return;
    if (VstParam* p = GetVstParam(id))
        p->SetMapping(mapping);
    if (ParamDescriptor* d = PlayedSlotDescriptor(*this, id))
        d->mMapping = mapping;
}

void BaseController::SetParamUnit(uint32_t id, const std::string& text)
{
    BaseParameter* p = FindParamInterface(id);
    if (p == nullptr)
        return;
    p->SetUnit(text);
    if (ParamDescriptor* d = PlayedSlotDescriptor(*this, id))
        d->mUnit = text;
}

float BaseController::GetParamFloatAndChanged(uint32_t id, bool& changed)
{
    if (id == static_cast<uint32_t>(-1) || SlotOf(id) >= GetSlotCount())
        return -1.0f;
    const BaseController& self = *this;
    const BaseParameter* p = self.FindParamInSlot(id, self.GetSlotHandle(SlotOf(id)));
    if (p == nullptr)
        return -1.0f;
    changed = p->IsChanged();
    return p->GetValue().GetFloat();
}

void BaseController::GetSlotParamData(uint32_t id, uint32_t& size, const void*& data, bool& changed)
{
    size = 0;
    data = nullptr;
    changed = false;
    InternalParam* p = GetSlotParam(id);
    if (p == nullptr)
        return;
    const ParamValue& v = p->GetValue();
    size = v.IsData() ? static_cast<uint32_t>(v.GetSize()) : 4u;
    data = v.GetDataPointer();
    changed = p->IsChanged();
}

void BaseController::GetSlotParamData(uint32_t id, uint32_t& size, const void*& data)
{
    bool changed = false;
    GetSlotParamData(id, size, data, changed);
}

bool BaseController::HasParamName(const std::string& name, int32_t instrumentId) const
{
    return InstrumentParamDescArray::Get().SplitSlotPrefixedParamName(instrumentId, name).has_value();
}

const ParamDescriptor* BaseController::FindNamedParamDescriptor(const std::string& name, float* defaultValue,
                                                               int32_t instrumentId) const
{
    const auto id = InstrumentParamDescArray::Get().SplitSlotPrefixedParamName(instrumentId, name);
    if (!id)
        return nullptr;
    // The descriptor outlives the proxy: an unknown id answers its default descriptor.
    const InstrumentParamDescProxy proxy(GetSlotCount());
    const ParamDescriptor& d = proxy.GetDescriptorFromParamId(*id, instrumentId);
    if (defaultValue != nullptr && !d.IsDataParameter())
        *defaultValue = d.mDefaultValue.GetFloat();
    return &d;
}

bool BaseController::HasParamFlag10(const std::string& name, float& defaultValue, int32_t instrumentId) const
{
    const ParamDescriptor* d = FindNamedParamDescriptor(name, &defaultValue, instrumentId);
    return d != nullptr && d->HasFlag(OptimizeSave);
}

bool BaseController::IsParamSavedInState(const std::string& name, float& defaultValue, int32_t instrumentId) const
{
    const ParamDescriptor* d = FindNamedParamDescriptor(name, &defaultValue, instrumentId);
    return d != nullptr && d->HasFlag(SavedInState);
}

bool BaseController::IsParamSavedInPreset(const std::string& name, float& defaultValue, int32_t instrumentId) const
{
    const ParamDescriptor* d = FindNamedParamDescriptor(name, &defaultValue, instrumentId);
    return d != nullptr && !d->HasFlag(SavedInPresetIfUserChangeMacro) && d->HasFlag(SavedInPreset);
}

bool BaseController::HasParamFlag8(const std::string& name, int32_t instrumentId) const
{
    const ParamDescriptor* d = FindNamedParamDescriptor(name, nullptr, instrumentId);
    return d != nullptr && d->HasFlag(ResetOnLoad);
}

bool BaseController::SendParamsToSlotProcessor(uint32_t slot, std::optional<uint32_t> id)
{
    if (slot >= GetSlotCount())
        return true;
    SlotHandle handle = GetSlotHandleForSet(slot, 0);
    const int32_t instrument = handle.mSlotInfo->mInstrumentId;
    if (slot != 0 && instrument == 0)
        return true;
    InstrumentParamDescArray& store = InstrumentParamDescArray::Get();
    if (!store.HasInstrumentParamDesc(instrument))
        return false;
    auto store1 = [&](uint32_t pid, const ParamDescriptor& d, bool onlyWhenChanged) {
        BaseParameter* p = FindParamInSlot(pid, handle);
        if (p == nullptr)
            return;
        const ParamValue& v = p->GetValue();
        if (v.IsData())
        {
            const void* bytes = nullptr;
            uint32_t size = 0;
            v.GetData(bytes, size);
            handle.mSlot->SetDataPreference(d.mName, bytes, size);
        }
        else if (!onlyWhenChanged || v.GetFloat() != d.mDefaultValue.GetFloat())
        {
            handle.mSlot->SetFloatPreference(d.mName, v.GetFloat());
        }
    };
    if (id)
    {
        store1(*id, GetParamDescriptor(*id, 0), false);
    }
    else
    {
        // The editor opens at the size that fits the display while no size
        // is stored: a size the user never chose is not stored as one.
        const ISlot::FloatList stored = handle.mSlot->GetFloatPreferences();
        const bool guiSizeChosen = std::any_of(stored.begin(), stored.end(),
                                               [](const auto& entry) { return entry.first == "GUI Size"; });
        for (const auto& [local, descriptor] : store.GetInstrumentParamDesc(instrument).GetPrefFileParams())
            if (guiSizeChosen || descriptor->mName != "GUI Size")
                store1(slot * kSlotStride + local, *descriptor, descriptor->HasFlag(OptimizeSave));
    }
    // A drain or a state may change many of them: the file is written once
    // it is over.
    if ((mDrainingChanges || mApplyingPresetData) && slot < 32)
    {
        mPreferencesToSave |= 1u << slot;
        return true;
    }
    return handle.mSlot->SavePreferences();
}

void BaseController::SavePendingPreferences()
{
    if (mDrainingChanges || mApplyingPresetData)
        return;
    const uint32_t pending = std::exchange(mPreferencesToSave, 0u);
    for (uint32_t slot = 0; slot < GetSlotCount() && slot < 32; ++slot)
        if ((pending & (1u << slot)) != 0)
        {
            try
            {
                GetSlotHandleForSet(slot, 0).mSlot->SavePreferences();
            }
            catch (const std::exception& e)
            {
                CLog::Log("internal", kLogError, "the preferences could not be saved: ", e.what());
            }
        }
}

void BaseController::StoreSlotValue(uint32_t id, float value)
{
    if (mProcessDataManager)
        mProcessDataManager->StoreSlotValue(id, value);
}

float BaseController::GetStoredSlotValue(uint32_t id) const
{
    return mProcessDataManager ? mProcessDataManager->GetSlotParamValue(id) : 0.0f;
}

bool BaseController::IsAnySlotFlagged() const
{
    const uint32_t set = static_cast<uint32_t>(GetCurrentSetIndex());
    for (uint32_t s = 0; s < GetSlotCount(); ++s)
        if (GetSlot(s, set).second->mLoading != 0)
            return true;
    return false;
}

void BaseController::SetGuiBuilding(bool flag)
{
    mSlotInfo[0].mLoading = flag ? 1 : 0;
    // The mappings name what the build made (on the message thread, where
    // the editor is built).
    mParamMappingMgr.SetGuiBuilding(flag);
}

// --- gestures and registrations ---

void BaseController::BeginEdit(int32_t source, uint32_t id)
{
    // Internal parameters and those of other slots have no host gesture but
    // still open an edit for the undo history.
    BeginHostEdit(GetHostEditParamId(GetParamDescriptor(id, 0), id));
    if (ShouldRecordUndo(source, id))
        mUndoSystem.OnBeginEdit(id);
}

bool BaseController::BeginHostEdit(int32_t id)
{
    const auto pid = static_cast<uint32_t>(id);
    if (id < 0 || !IsHostParameter(pid) || id == mHostGestureParam)
        return false;
    if (mHostGestureParam != -1)
        CLog::Log("parameters", kLogError, "[BeginEdit] Currently editing param ", mHostGestureParam,
                  " while receiving another param ", id);
    mHostGestureParam = id;
    CLog::Log("parameters", kLogNotice, "[BeginEdit] ", id);
    beginEdit(pid);
    return true;
}

bool BaseController::EndHostEdit(int32_t id)
{
    const auto pid = static_cast<uint32_t>(id);
    if (id < 0 || !IsHostParameter(pid) || mHostGestureParam == -1)
        return false;
    if (id != mHostGestureParam)
        CLog::Log("parameters", kLogError, "[EndEdit] Trying to end parameter ", id, " while the edited parameter is ",
                  mHostGestureParam);
    CLog::Log("parameters", kLogNotice, "[EndEdit] ", id);
    endEdit(pid);
    mHostGestureParam = -1;
    return true;
}

int32_t BaseController::GetHostEditParamId(const ParamDescriptor& d, uint32_t id)
{
    int32_t result = -1;
    int32_t considered = static_cast<int32_t>(id);
    const ParamDescriptor& r = GetParamDescriptor(id, 0);
    if (r.HasMappingFlag(Mappable) && r.mMappedSlot == -1 && r.mNbMapping == 1)
    {
        int32_t target = -1;
        if (mParamMappingMgr.FindMappingOfParam(considered, target) && target != -1)
            result = target;
    }
    if ((d.mMappingFlags & (IsMappingAmountEnvParam | IsMappingMinValueParam | IsMappingMaxValueParam)) != 0 &&
        d.mMappingIndex >= 0)
    {
        int32_t companion = -1;
        if (mParamMappingMgr.FindMappingTargetByName(d.mMappableParam, companion,
                                                     static_cast<std::size_t>(d.mMappingIndex), 0) &&
            companion != -1)
        {
            result = companion;
            considered = companion;
        }
    }
    if (!IsHostParameter(static_cast<uint32_t>(considered)))
    {
        DrivingMappingList list;
        mParamMappingMgr.GetDrivingMappings(considered, list);
        for (const DrivingMapping& m : list)
            if (m.mSourceId != -1 && GetParamDescriptor(static_cast<uint32_t>(m.mSourceId), 0).mMappedSlot == -1)
                result = m.mSourceId;
    }
    return result != -1 ? result : considered;
}

void BaseController::EndEdit(int32_t source, uint32_t id)
{
    // The next edit may toggle the part transfers again.
    mSlotTransfer.clear();
    EndHostEdit(GetHostEditParamId(GetParamDescriptor(id, 0), id));
    if (ShouldRecordUndo(source, id))
        mUndoSystem.OnEndEdit(id);
}

int32_t BaseController::RegisterController(int32_t id, IParamListener* listener)
{
    if (id != -1 && listener != nullptr)
        mNotifier.AddListener(static_cast<uint32_t>(id), listener, GetCurrentSetIndex() == 1);
    return mNextControllerId++;
}

void BaseController::UnregisterController(int32_t id, IParamListener* listener)
{
    RemoveRegisteredListener(id, listener, "inParamId", "Korvane::WrapperLib::BaseController::UnregisterController",
                             __LINE__);
}

void BaseController::RemoveRegisteredListener(int32_t id, IParamListener* listener, const char* label,
                                              const char* function, int line)
{
    if (id == -1 || listener == nullptr)
        return;
    if (FindParamInterface(static_cast<uint32_t>(id)) == nullptr)
    {
        CLog::Log("internal", kLogError, "\n[LOG] ## ", label, " = ", id, "\n[LOG] ## InternalParamIds::GetParamIndex(",
                  label, ") = ", static_cast<uint32_t>(id) & ~kInternalParamBit, CLog::ShortName(__FILE__, "/\\"),
                  ":", line, " [ ", function, " ] ");
        return;
    }
    if (ParameterNotifier* n = listener->GetNotifier(static_cast<uint32_t>(id)))
        n->RemoveListener(static_cast<uint32_t>(id), listener);
}

void BaseController::ChangeRegisteredController(IParamListener* listener, int32_t oldId, int32_t newId)
{
    if (oldId != -1)
        RemoveRegisteredListener(oldId, listener, "inOldParamId",
                                 "Korvane::WrapperLib::BaseController::ChangeRegisteredController", __LINE__);
    if (newId != -1 && listener != nullptr)
        mNotifier.AddListener(static_cast<uint32_t>(newId), listener, GetCurrentSetIndex() == 1);
}

void BaseController::DrainAudioThreadChanges()
{
    AudioThreadChange change;
    while (mAudioChanges.Pop(change))
    {
        if (change.id == static_cast<uint32_t>(-1))
            continue;
        ParamValue v(change.value);
        SetParamValue(change.source, change.id, v);
    }
    if (const uint64_t lost = mAudioChanges.TakeDropped())
        CLog::Log("process", kLogError, "The queue of audio-thread changes is full: ", lost, " changes lost.");
    // A key played while a part button of the controller keyboard is held:
    // the button's release then selects no part.
    int16_t key = 0;
    while (mPlayedKeys.Pop(key))
    {
        if (std::none_of(mParamMappingMgr.mSlotMappings.begin(), mParamMappingMgr.mSlotMappings.end(),
                         [](const SlotMappings& s) { return s.mPartButtonHeld; }))
            continue;
        mParamMappingMgr.mKeyPressedWhileHeld = true;
        mParamMappingMgr.mHeldKeys.push_back(key);
    }
    // The engine's background loads are timed on the audio thread and
    // reported here.
    if (mProcessorsMixer)
        mProcessorsMixer->ReportFinishedAsyncLoads();
}

void BaseController::OnMainSlotPreferenceApplied(uint32_t id, const ParamValue& value, const ParamDescriptor& d)
{
    // The instrument's MIDI channel is the controller's own setting, whether
    // or not the engine receives the parameter.
    const auto midiChannel = GetReservedInternalParamId(5, 0);
    if (midiChannel && *midiChannel == id && !value.IsData())
    {
        mMidiChannelSetting = static_cast<int32_t>(ItemIndexFromNormalized(d.GetItemList().mNames.size(), value.GetFloat()));
        if (mProcessDataManager)
            mProcessDataManager->SetMidiChannelValue(value.GetFloat());
    }
    // The controller's own reactions to its reserved parameters (MPE
    // settings and the like) follow a stored preference as they follow an edit.
    ParamChangedNotification(id, value, kInternal);
    // A stored preference reaches the engine when the parameter is sent to it.
    if (d.mProcessorBinding == ProcessorBinding::NotTransmitted || d.mProcessorParamIndex < 0)
        return;
    if (mProcessorsManager && mProcessDataManager)
        mProcessDataManager->PushValue(id, value, d);
}

// --- host parameter input ---

BaseController::MpeSettings BaseController::GetMpeSettings()
{
    // Read from the instrument's MPE parameters, so they are always current.
    MpeSettings m;
    auto value = [this](uint32_t kind) -> std::optional<float> {
        if (auto id = GetReservedSlotParamId(kind, 0))
        {
            const float v = GetFloatParamValue(*id);
            if (v >= 0.0f)
                return v;
        }
        return std::nullopt;
    };
    if (auto v = value(43))
        m.enabled = *v >= 0.5f;
    if (auto v = value(44))
        m.globalChannel = *v > 0.5f ? 15 : 0;
    if (auto v = value(45))
        m.noteChannels = std::clamp(static_cast<int32_t>(*v * 15.0f), 0, 14) + 1;
    if (auto v = value(46))
        m.slideController = std::clamp(static_cast<int32_t>(*v * 120.0f), 0, 119);
    return m;
}

tresult BaseController::getMidiControllerAssignment(int32 bus, int16 channel, Vst::CtrlNumber controller,
                                                    Vst::ParamID& id)
{
    const MpeSettings mpe = GetMpeSettings();
    if (!mpe.enabled && mMidiChannelSetting != 0 && mMidiChannelSetting != channel + 1)
        return kResultFalse;
    if (channel < 0 || channel > 15)
        return kResultFalse;
    InstrumentParamDescArray& store = InstrumentParamDescArray::Get();
    const int32_t instrument = mSlotInfo[0].mInstrumentId;
    if (!store.HasInstrumentParamDesc(instrument))
        return kResultFalse;
    if (bus == 0)
    {
        if (mpe.enabled)
        {
            // Lower zone: global channel 0 and the note channels above it;
            // upper zone: global channel 15 and the note channels below it.
            if (mpe.globalChannel == 0 && channel > mpe.noteChannels)
                return kResultFalse;
            if (mpe.globalChannel == 15 && channel < 15 - mpe.noteChannels)
                return kResultFalse;
            if (controller == mpe.slideController || controller == Vst::kAfterTouch || controller == Vst::kPitchBend)
            {
                const int32_t c = controller == mpe.slideController ? 74 : controller;
                const int32_t ch = channel == mpe.globalChannel ? -1 : channel;
                uint32_t mapped = 0;
                if (store.GetChannelControllerParamId(instrument, ch, c, mapped))
                {
                    id = mapped;
                    return kResultOk;
                }
            }
        }
        if (auto helper = store.GetMIDICCHelperParamId(instrument, controller, channel))
        {
            id = *helper;
            return kResultOk;
        }
    }
    if (controller < 0 || controller > 129)
        return kResultFalse;
    const int32_t first = store.GetFirstMIDICCHelperVstIndex(instrument);
    if (first < 0)
        return kResultFalse;
    id = static_cast<Vst::ParamID>(first + channel * 130 + controller);
    CLog::Log("midi", kLogDebug, "[getMidiControllerAssignment] cc=", controller, ", chan=", channel, ", tag=", id);
    // On the synth instruments, a controller learned to a parameter that a
    // single preset keeps (and no macro drives) is not offered to the host.
    if (mPresetManager && (instrument == 1 || instrument == 50 || instrument == 60) &&
        mPresetManager->GetCurrentPreset().mId.mMode == JuceKorvaneLib::PresetDataId::eMode_Single &&
        !IsMidiLearnActive())
    {
        const JuceKorvaneLib::MidiAssignmentInfo a = GetMidiConfigManager().GetMidiAssignment(controller, channel, true);
        const auto p = static_cast<uint32_t>(a.paramId);
        if (a.assigned && a.paramId >= 0 && (p & kInternalParamBit) == 0 && SlotOfParamId(p) == 0 &&
            FindParamInterface(p) != nullptr)
        {
            const ParamDescriptor& d = GetParamDescriptor(p);
            if (!d.HasMappingFlag(Mappable) && d.HasFlag(SavedInPreset))
                return kResultFalse;
        }
    }
    return kResultOk;
}

bool BaseController::HandleProgramChange(uint32_t id, float value, int32_t channelSetting)
{
    const ParamDescriptor& d = GetParamDescriptor(id);
    if ((d.mVstFlags & VstFlags::kIsProgramChange) == 0)
        return false;
    const auto base = GetReservedVstParamId(3, 0);
    if (!base)
        return false;
    const int32_t channel = static_cast<int32_t>(id) - static_cast<int32_t>(*base);
    CLog::Log("midi", kLogNotice, "Program Change message catch to select a preset chan ", channel, " val ", value);
    // A program change of a channel the instrument does not listen to is an
    // ordinary parameter change.
    if (channelSetting != 0 && channelSetting != channel + 1)
        return false;
    // Without a preset manager a program change selects nothing but is consumed.
    if (!mPresetManager)
        return true;
    mPresetManager->GetPresetBrowserController();  // throws without one
    PostListenerMessage(BaseControllerMessageListener::kMidiBrowserSelection, kSelectPreset,
                          static_cast<int32_t>(std::lround(value * 127.0f)), 0.0f);
    return true;
}

void BaseController::SelectFromMidi(int32_t what, int32_t index)
{
    if (what == kMidiActivity)
        mMidiActivityPosted.store(false, std::memory_order_release);
    // The browser's lists and loads and the usage statistics belong to the
    // message thread: a host that writes from another thread has its
    // selection carried here.
    JuceKorvaneLib::PresetBrowserController* browser =
        mPresetManager ? mPresetManager->FindPresetBrowserController() : nullptr;
    if (browser == nullptr)
        return;
    try
    {
        bool selected = false;
        switch (what)
        {
        case kMidiActivity:
            browser->FlashMidiLed();
            return;
        case kSelectPlaylist:
            mPresetManager->AddUsageEvent("Preset", "CC MSB", 1);
            selected = browser->SelectPlaylist(index);
            break;
        case kSelectSong:
            mPresetManager->AddUsageEvent("Preset", "CC LSB", 1);
            selected = browser->SetCurrentSong(index);
            break;
        case kSelectPreset:
            mPresetManager->AddUsageEvent("Preset", "CC Program Change", 1);
            selected = browser->SelectPresetByIndex(index);
            break;
        default:
            return;
        }
        if (!selected)
            CLog::Log("midi", kLogInfo, "Nothing to select for ",
                      what == kSelectPlaylist ? "playlist " : what == kSelectSong ? "song " : "preset ", index);
    }
    catch (const std::exception& e)
    {
        CLog::Log("internal", kLogError, "assert fail  => false\nat file : ", CLog::ShortName(__FILE__, "/\\"), ":",
                  __LINE__, "\n", e.what());
    }
}

tresult BaseController::setParamNormalized(Vst::ParamID id, Vst::ParamValue value)
{
    // A host event in the middle of a preset load is dropped, not kept for
    // later: the load sets every parameter anyway.
    if (mPresetManager && mPresetManager->IsLoadInProgress() && !mHostStatePending.load(std::memory_order_acquire))
    {
        CLog::Log("parameters", kLogInfo, "Preset is loading : do not process host event.");
        return kResultFalse;
    }
    CLog::Log("parameters", kLogInfo, "Controller::setParamNormalized(cc:", id, ") ", value);
    if (!std::isfinite(value))
        return kResultFalse;
    if (value < 0.0)
        return value == -1.0 ? kResultOk : kResultFalse;
    if (value > 1.0)
        return kResultFalse;
    std::lock_guard<std::recursive_mutex> lock(mHostCallMutex);
    try
    {
        const int32_t instrument = mSlotInfo[0].mInstrumentId;
        const int32_t first = InstrumentParamDescArray::Get().HasInstrumentParamDesc(instrument)
                                  ? InstrumentParamDescArray::Get().GetFirstMIDICCHelperVstIndex(instrument)
                                  : -1;
        if (first >= 0 && InstrumentParamDescArray::IsMidiCCHelperIndex(first, static_cast<int32_t>(id)))
        {
            // A MIDI controller message: kept in its helper parameter, one per
            // channel and controller. The RPN/NRPN bytes are assembled; a
            // complete message drives the parameter that the current
            // configuration assigns to it.
            if (mPresetManager)
            {
                mPresetManager->GetPresetBrowserController();  // throws without one
                // One notice on its way at a time: a host that writes many
                // controllers at once does not fill the message queue.
                if (!mMidiActivityPosted.exchange(true, std::memory_order_acq_rel))
                    PostListenerMessage(BaseControllerMessageListener::kMidiBrowserSelection, kMidiActivity, 0,
                                          0.0f);
            }
            if (VstParam* helper = GetVstParam(id))
            {
                helper->Parameter::setNormalized(value);
                helper->InitValue(ParamValue(static_cast<float>(value)));
            }
            const int32_t channel = (static_cast<int32_t>(id) - first) / 130;
            const int32_t controller = (static_cast<int32_t>(id) - first) % 130;
            const bool rpnByte = controller == 6 || controller == 38 || (controller >= 98 && controller <= 101);
            CLog::Log("midi", rpnByte ? kLogDebug : kLogInfo, "setParamNormalized: midi cc ", controller, " chan ",
                      channel, " val ", value);
            // A data entry that completes an RPN or NRPN message is that
            // message only: it drives the parameter the message names (also
            // while learning), and a message that names none is refused.
            RpnMessage message;
            if (mMidiRPN.Feed(channel, controller, value, message) == MidiRPN::Step::Complete)
                return ApplyMidiRpnAssignment(message) ? kResultOk : kResultFalse;
            // Bank select: the playlist (MSB) and the song (LSB) of the
            // channel the instrument listens to; never learned or assigned.
            if (controller == 0 || controller == 32)
            {
                const bool msb = controller == 0;
                CLog::Log("midi", kLogNotice, "Midi message catch to select a ", msb ? "playlist " : "song ", controller,
                          " chan ", channel, " val ", value);
                if (mMidiChannelSetting == 0 || mMidiChannelSetting == channel + 1)
                {
                    if (mPresetManager)
                    {
                        mPresetManager->GetPresetBrowserController();  // throws without one
                        PostListenerMessage(BaseControllerMessageListener::kMidiBrowserSelection,
                                              msb ? kSelectPlaylist : kSelectSong,
                                              static_cast<int32_t>(std::lround(value * 127.0)), 0.0f);
                    }
                }
                return kResultOk;
            }
            // MIDI learn takes every controller while it is on; otherwise an
            // assigned controller drives its parameter.
            if (HasMidiLearnSelection())
            {
                LearnMidiController(controller, channel);
                if (IsMidiLearnActive())
                    return kResultOk;
            }
            switch (ApplyMidiAssignment(controller, channel, static_cast<float>(value)))
            {
                case MidiAssignmentResult::kApplied: return kResultOk;
                case MidiAssignmentResult::kRefused: return kResultFalse;
                case MidiAssignmentResult::kNotAssigned: break;
            }
            // The bytes of an RPN or NRPN message that no configuration
            // takes are not worth a line each.
            if (!rpnByte)
                CLog::Log("midi", kLogInfo, " Param midi ", id, " not assigned");
            return kResultOk;
        }
        if (HandleProgramChange(id, static_cast<float>(value), mMidiChannelSetting))
            return kResultOk;
        // The host takes the parameter over: the controllers assigned to it
        // no longer hold its value (their helpers read -1 until the next
        // message).
        if (first >= 0)
            for (const auto& [controller, channel] :
                 GetMidiConfigManager().GetControllersOfParam(static_cast<int32_t>(id), false, false))
            {
                // A marker without a controller (or a channel) has no helper.
                if (controller < 0 || controller > 129 || channel < 0 || channel > 15)
                    continue;
                CLog::Log("midi", kLogInfo, "Korvane::WrapperLib::BaseController::setParamNormalized[", __LINE__,
                          "] Unassigned param id ", id, " cc ", controller, " chan ", channel);
                ParamValue invalid(-1.0f);
                SetParamValue(kHostAutomation, static_cast<uint32_t>(first + channel * 130 + controller), invalid);
            }
        const float v = static_cast<float>(value);
        if (IsLateEchoOfReportedEdit(id, v))
        {
            CLog::Log("parameters", kLogInfo, " setParamNormalized ", id,
                      "] IGNORED (an edit of ours handed back after a state) ", value);
            return kResultOk;
        }
        // Compare with the value the host wrote last, which the host-visible
        // parameter holds at once: the stored value follows on the message
        // thread, so a write back to it while an earlier write is still on
        // its way must not be taken for "no change". A host state waiting to
        // be applied holds the value the host reads.
        Vst::Parameter* sdk = parameters.getParameter(id);
        float current = sdk != nullptr ? static_cast<float>(sdk->getNormalized()) : GetFloatParamValue(id);
        if (const std::optional<double> pending = PendingHostValue(id))
            current = static_cast<float>(*pending);
        if (v != current)
        {
            if (static_cast<int32_t>(id) == mHostGestureParam)
            {
                CLog::Log("parameters", kLogInfo, " setParamNormalized ", id, "] IGNORED (param under edition) ", value);
                return kResultOk;
            }
            if (sdk == nullptr)
                return kResultFalse;
            sdk->setNormalized(value);
            // The host hands the value to the engine with a later block:
            // what the engine reports of it until then is older.
            if (mProcessDataManager)
                mProcessDataManager->NoteControllerWrite(id);
            ParamValue pv(v);
            SetParamValue(kHostAutomation, id, pv);
        }
        else
        {
            CLog::Log("parameters", kLogInfo, " setParamNormalized ", id, "] IGNORED (equal value) ", value);
        }
        return kResultOk;
    }
    catch (const std::exception& e)
    {
        CLog::Log("internal", kLogError, "assert fail  => false\nat file : ", CLog::ShortName(__FILE__, "/\\"), ":",
                  __LINE__, "\n", e.what());
    }
    catch (...)
    {
        CLog::Log("internal", kLogError, "assert fail  => false\nat file : ", CLog::ShortName(__FILE__, "/\\"), ":",
                  __LINE__);
    }
    return kResultFalse;
}

Vst::ParamValue BaseController::getParamNormalized(Vst::ParamID id)
{
    // A helper answers the value it holds, -1 after its controller let its
    // parameter go.
    const int32_t instrument = mSlotInfo[0].mInstrumentId;
    if (InstrumentParamDescArray::Get().HasInstrumentParamDesc(instrument))
    {
        const int32_t first = InstrumentParamDescArray::Get().GetFirstMIDICCHelperVstIndex(instrument);
        if (first >= 0 && InstrumentParamDescArray::IsMidiCCHelperIndex(first, static_cast<int32_t>(id)))
            if (VstParam* helper = GetVstParam(id); helper != nullptr && !helper->GetValue().IsData())
                return static_cast<double>(helper->GetValue().GetFloat());
    }
    if (const std::optional<double> pending = PendingHostValue(id))
        return *pending;
    if (Vst::Parameter* sdk = parameters.getParameter(id))
        return sdk->getNormalized();
    return 0.0;
}

void BaseController::NoteReportedEdit(uint32_t id, float value)
{
    const uint64_t states = GetHostStatesPosted();
    std::lock_guard<std::mutex> lock(mReportedEditsLock);
    mReportedEdits[id] = ReportedEdit{value, std::chrono::steady_clock::now(), states};
}

bool BaseController::IsLateEchoOfReportedEdit(uint32_t id, float value)
{
    // A host hands its flush back within a few of its timer ticks; a write
    // of the same value long after is the host's own.
    constexpr auto kEchoWindow = std::chrono::seconds(1);
    std::lock_guard<std::mutex> lock(mReportedEditsLock);
    const auto it = mReportedEdits.find(id);
    if (it == mReportedEdits.end() || it->second.value != value)
        return false;
    const ReportedEdit edit = it->second;
    mReportedEdits.erase(it);
    return std::chrono::steady_clock::now() - edit.when < kEchoWindow && edit.statesPosted < GetHostStatesPosted();
}

tresult BaseController::getUnitByBus(Vst::MediaType type, Vst::BusDirection dir, int32 busIndex, int32 channel,
                                     Vst::UnitID& unitId)
{
    if (type == Vst::kEvent && dir == Vst::kInput && busIndex == 0 && channel >= 0 && channel <= 15)
    {
        unitId = channel + 1;
        return kResultOk;
    }
    return kResultFalse;
}

} // namespace Korvane::WrapperLib
