// Undo on the controller: which parameter changes and preset loads become
// entries of the history, and the two kinds of change it records.
#include "wrapperlib/VST3/BaseControllerUndo.h"

#include "wrapperlib/Params/EditorValueText.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>

#include <juce_events/juce_events.h>

#include "wrapperlib/Params/BaseParameter.h"
#include "wrapperlib/Params/ParamDescriptor.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/Params/VstParam.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "wrapperlib/VST3/BaseController.h"
#include "wrapperlib/VST3/MessageThread.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "wrapperlib/VST3/PresetParamWrapper.h"

namespace Korvane::WrapperLib {

namespace {

constexpr int32_t kSampleVoiceInstrument = 26;
constexpr int32_t kSequencerInstrument = 22;

std::string Utf16ToUtf8(const Steinberg::Vst::String128 text)
{
    return juce::String(juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(text)))
        .toStdString();
}

// The selection key of the preset browser's current playlist entry; empty
// without a browser or a playlist.
std::string CurrentSelectionKey(PresetManager* manager)
{
    if (manager == nullptr)
        return {};
    const auto* browser = manager->FindPresetBrowserController();
    if (browser == nullptr || !browser->HasPlaylistController())
        return {};
    return browser->GetPlaylistCurrentItemUuid();
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

void MarkCurrentPresetModified(PresetManager& manager)
{
    manager.SetModified(true);
    if (manager.HasListeners())
    {
        manager.SetNotified(manager.GetCurrentPreset().mId, 0, -1);
        manager.SendPresetManagerMessage(0);
    }
}

// ------------------------------------------------------------ parameter change

ParameterUndoableChange::ParameterUndoableChange(uint32_t id, ParamValue oldValue, ParamValue newValue,
                                                 BaseController& controller)
    : mId(id), mOldValue(std::move(oldValue)), mNewValue(std::move(newValue)), mController(controller)
{
    BuildName();
}

bool ParameterUndoableChange::Apply(const ParamValue& value)
{
    ParamValue copy = value;
    mController.BeginEdit(kInternal, mId);
    mController.SetParamValue(kInternal, mId, copy);
    mController.EndEdit(kInternal, mId);
    if (PresetManager* manager = mController.GetPresetManager())
        MarkCurrentPresetModified(*manager);
    return true;
}

bool ParameterUndoableChange::TryMerge(const UndoableChange& later)
{
    const auto* other = dynamic_cast<const ParameterUndoableChange*>(&later);
    if (other == nullptr || other->mId != mId)
        return false;
    mNewValue = other->mNewValue;
    BuildName();
    return true;
}

std::string ParameterUndoableChange::ValueText(const ParamValue& value) const
{
    const ParamDescriptor& d = mController.GetParamDescriptor(mId);
    const auto& items = d.GetItemList().mNames;
    const float v = value.GetFloat();
    if (!items.empty())
    {
        const auto count = static_cast<int64_t>(items.size());
        const int64_t index = std::clamp<int64_t>(static_cast<int64_t>(static_cast<float>(count) * v), 0, count - 1);
        return items[static_cast<std::size_t>(index)];
    }
    if (IsInternalParamId(mId))
    {
        char text[64];
        std::snprintf(text, sizeof(text), "%f", static_cast<double>(v));
        std::string s(text);
        return s.size() > 3 ? s.substr(0, s.size() - 3) : s;
    }
    BaseParameter& p = mController.GetParamInterface(mId);
    std::string text;
    if (auto* vst = dynamic_cast<VstParam*>(&p))
    {
        Steinberg::Vst::String128 s{};
        vst->toString(v, s);
        s[127] = 0;
        text = Utf16ToUtf8(s);
    }
    else
    {
        char buf[64];
        std::snprintf(buf, sizeof(buf), "%.3f", static_cast<double>(v));
        text = buf;
    }
    // The value text as the host shows it, then the parameter's units.
    std::string units;
    if (auto* vst = dynamic_cast<VstParam*>(&p))
        units = Utf16ToUtf8(vst->getInfo().units);
    else
        units = p.GetUnit();
    return units.empty() ? text : text + " " + units;
}

void ParameterUndoableChange::BuildName()
{
    BaseParameter& p = mController.GetParamInterface(mId);  // throws for an unknown id
    if (mNewValue.IsData() || mOldValue.IsData())
    {
        SetName(p.GetName() + " modified");
        return;
    }
    SetName(p.GetName() + " : " + ValueText(mOldValue) + " > " + ValueText(mNewValue));
}

// --------------------------------------------------------------- preset change

PresetUndoableChange::PresetUndoableChange(PresetManager& manager, JuceKorvaneLib::PresetData before,
                                           JuceKorvaneLib::PresetData after, bool modifiedBefore, int32_t part,
                                           std::string keyBefore, std::string keyAfter, const std::string& name)
    : mManager(manager), mBefore(std::move(before)), mAfter(std::move(after)), mModifiedBefore(modifiedBefore),
      mPart(part), mKeyBefore(std::move(keyBefore)), mKeyAfter(std::move(keyAfter))
{
    SetName(name.empty() ? MakeName(mAfter, mPart) : name);
}

std::string PresetUndoableChange::MakeName(const JuceKorvaneLib::PresetData& after, int32_t part)
{
    if (part > 0)
    {
        const auto index = static_cast<std::size_t>(part - 1);
        const std::string partName = index < after.mChildren.size() ? after.mChildren[index].mName : std::string();
        return "Preset Load (Part " + std::to_string(part) + ") : " + partName;
    }
    return "Preset Load : " + after.mId.mName;
}

bool PresetUndoableChange::Apply(const JuceKorvaneLib::PresetData& preset, const std::string& key, bool modified)
{
    // Without a browser controller this raises the manager's error.
    JuceKorvaneLib::PresetBrowserController& browser = mManager.GetPresetBrowserController();
    const std::optional<std::string> selection = mManager.ApplyPresetData(preset, key);
    if (selection)
    {
        // The browser selects the playlist entry of the preset put back; the
        // mark tells that selection from the user's.
        struct Mark
        {
            PresetManager& manager;
            explicit Mark(PresetManager& m) : manager(m) { manager.SetApplyingUndo(true); }
            ~Mark() { manager.SetApplyingUndo(false); }
        } mark(mManager);
        browser.SelectPresetByText(*selection, JuceKorvaneLib::PresetBrowserController::kSelectPlaylistKey, true);
    }
    if (modified)
        MarkCurrentPresetModified(mManager);
    return true;
}

// ------------------------------------------------------------- the controller

UndoSystem::TaskPoster BaseController::MakeUndoTaskPoster()
{
    return [](std::function<void()> task) { juce::MessageManager::callAsync(std::move(task)); };
}

void BaseController::AddListener(JuceKorvaneLib::IUndoSystem::Listener* listener)
{
    mUndoSystem.AddListener(listener);
}

void BaseController::RemoveListener(JuceKorvaneLib::IUndoSystem::Listener* listener)
{
    mUndoSystem.RemoveListener(listener);
}

void BaseController::SetUndoEnabled(bool enabled, bool clear)
{
    mUndoEnabled = enabled;
    if (!enabled && clear)
        mUndoSystem.Clear();
}

bool BaseController::ShouldRecordUndo(int32_t source, uint32_t id)
{
    if (!mUndoEnabled || mUndoSystem.IsBusy() || !mUndoSystem.IsEnabled() || mApplyingPresetData)
        return false;
    if (SlotOfParamId(id) >= GetSlotCount())
        return false;
    const ParamDescriptor& d = GetParamDescriptor(id);
    if (d.mName.empty())
        return false;  // no such parameter
    if ((d.mFlags & 0x20u) != 0 || !d.HasFlag(SavedInPreset | IsAudioSamplePath))
        return false;
    switch (source)
    {
    case kInternalAudioEngine:
        return !d.HasFlag(HistoryIgnoreFromProcessor);
    case kMidiCC:
    case kMappableDontForwardToMapped:
    case kHardwareNotification:
        return true;
    default:
        return source >= kFirstAvailable && !d.HasFlag(HistoryIgnoreFromUI);
    }
}

namespace {

using JuceKorvaneLib::IUndoSystem;

// Named transactions of two instruments: the voice conversion of the
// sample-voice instrument and the generators of the step sequencer. The
// answer says whether the change may be recorded.
bool NameTransaction(IUndoSystem& undo, int32_t instrument, const std::string& name, int32_t source,
                     const ParamValue& value, bool& conversionOpen)
{
    const bool isOne = value.IsFloat() && value.GetFloat() == 1.0f;
    const bool above = value.IsFloat() && value.GetFloat() > 0.5f;
    if (instrument == kSampleVoiceInstrument)
    {
        for (int voice = 1; voice <= 10; ++voice)
        {
            const std::string prefix = "Voice" + std::to_string(voice) + "_";
            if (name == prefix + "Lumivox_Voice_Analyse" && isOne)
            {
                undo.BeginTransaction("Track " + std::to_string(voice) + " Convert To Synthesis", false);
                conversionOpen = true;
                return true;
            }
            if (conversionOpen && name == prefix + "WavetableVoicePath")
            {
                undo.EndTransaction(true);
                conversionOpen = false;
                return true;
            }
        }
        return true;
    }
    if (instrument != kSequencerInstrument || !StartsWith(name, "ArpSeq_"))
        return true;
    if (name == "ArpSeq_Randomize" && above)
    {
        undo.SetNextTransactionName("Sequencer Regen");
        return true;
    }
    if (name == "ArpSeq_Apply" && above)
    {
        undo.SetNextTransactionName("Sequencer Apply Random Values");
        return true;
    }
    static const std::array<std::pair<const char*, const char*>, 7> kGenerators = {{
        {"ArpSeq_GeneratePitch", "Pitch Random Generation"},
        {"ArpSeq_GenerateOnOff", "OnOff Random Generation"},
        {"ArpSeq_GenerateOctave", "Octave Random Generation"},
        {"ArpSeq_GenerateVelocity", "Velocity Random Generation"},
        {"ArpSeq_GenerateGateLength", "Gate Length Random Generation"},
        {"ArpSeq_GenerateSlide", "Slide Random Generation"},
        {"ArpSeq_ClearPitch", "Sequencer Reset Pitch"},
    }};
    for (const auto& [param, announced] : kGenerators)
        if (name == param)
        {
            undo.SetNextTransactionName(announced);
            return true;
        }
    static const std::array<const char*, 7> kStepPrefixes = {"ArpSeq_Pitch",      "ArpSeq_Octave", "ArpSeq_Velocity",
                                                             "ArpSeq_TrigProba",  "ArpSeq_OnOff",  "ArpSeq_GateLength",
                                                             "ArpSeq_Slide"};
    for (const char* prefix : kStepPrefixes)
    {
        const std::string p(prefix);
        if (name.size() > p.size() && StartsWith(name, p))
            return !(source == kInternalAudioEngine && !undo.HasPendingName() && undo.WouldOpenNewTransaction());
    }
    return true;
}

} // namespace

void BaseController::RecordParameterChange(int32_t source, uint32_t id, const ParamValue& newValue, bool force)
{
    if (mTerminating.load() || !mUndoEnabled || source == kHardwareValue)
        return;
    const uint32_t slot = SlotOfParamId(id);
    if (slot >= GetSlotCount())
        return;
    const ParamDescriptor& d = GetParamDescriptor(id);
    if (d.mName.empty())
        return;
    // Host automation of a macro source: the change it makes to its target
    // is an echo and is not recorded.
    if (source == kHostAutomation)
    {
        int32_t target = -1;
        if (mParamMappingMgr.FindMappingOfParam(static_cast<int32_t>(id), target) && target >= 0)
            mMappingEchoIds.insert(static_cast<uint32_t>(target));
    }
    else if (mMappingEchoIds.erase(id) != 0)
    {
        return;
    }
    const bool allowed = NameTransaction(mUndoSystem, GetSlotInstrumentId(slot), d.mName, source, newValue,
                                         mConversionTransactionOpen);
    BaseParameter* p = FindParamInSlot(id, GetSlotHandleForSet(slot, 0));
    if (p == nullptr)
        return;
    ParamValue oldValue = p->GetValue();
    if (d.HasFlag(SavedInPreset) && newValue.IsFloat())
    {
        auto& table = mUndoReferencePreset.mParameters;
        if (auto it = table.find(d.mName); it != table.end())
        {
            oldValue = ParamValue(it->second);
            it->second = newValue.GetFloat();
        }
        else
        {
            table.emplace(d.mName, newValue.GetFloat());
        }
    }
    else if (d.HasFlag(SavedInPreset))
    {
        auto& table = mUndoReferencePreset.mDataParameters;
        std::string bytes(static_cast<const char*>(newValue.GetDataPointer()), newValue.GetSize());
        if (auto it = table.find(d.mName); it != table.end())
        {
            // Stored as the preset file holds it: fitted to the parameter's
            // size as a load fits it.
            std::string stored = it->second;
            const uint64_t size = d.mDefaultValue.GetSize();
            if (!d.HasFlag(PresetParamWrapper::kAnySize) && stored.size() != size)
                stored.resize(static_cast<std::size_t>(size), '\0');
            oldValue.SetData(stored.data(), stored.size());
            it->second = std::move(bytes);
        }
        else
        {
            table.emplace(d.mName, std::move(bytes));
        }
    }
    if (!allowed || (!force && !ShouldRecordUndo(source, id)) || oldValue == newValue)
        return;
    mUndoSystem.AddChange(std::make_unique<ParameterUndoableChange>(id, oldValue, newValue, *this));
    OnParameterChangeRecorded(source, id, newValue);
}

void BaseController::RecordUndoableChange(int32_t source, uint32_t id, float value)
{
    if (!mUndoEnabled || mUndoSystem.IsBusy() || !mUndoSystem.IsEnabled() || mApplyingPresetData ||
        !GetParamDescriptor(id).HasFlag(SavedInPreset))
        return;
    RecordParameterChange(source, id, ParamValue(value), true);
}

void BaseController::BeginPresetChange(int32_t part)
{
    if (mPresetChange.open || mUndoSystem.IsBusy() || mApplyingPresetData || !mInitialised || !mUndoEnabled ||
        !mPresetManager)
        return;
    // The bracket belongs to the message thread; a loader thread's call is
    // left to the message-thread call that follows it.
    if (MessageThread::GetMode() != MessageThread::Mode::kNone && !MessageThread::IsMessageThread())
        return;
    mPresetChange.enabledBefore = mUndoSystem.IsEnabled();
    mUndoSystem.SetEnabled(false);
    mPresetChange.part = part;
    mPresetChange.before = mPresetManager->GetCurrentPresetData();
    mPresetChange.modifiedBefore = mPresetManager->IsModified();
    mPresetChange.open = true;
    mUndoSelectionKey = CurrentSelectionKey(mPresetManager.get());
}

void BaseController::EndPresetChange()
{
    if (!mUndoEnabled)
        return;
    if (mApplyingPresetData || !mInitialised)
    {
        // A host state restore starts a new history; an undo step that
        // applies a preset must keep it.
        if (!mUndoSystem.IsBusy())
            mUndoSystem.Clear();
        return;
    }
    if (!mPresetChange.open || mUndoSystem.IsBusy() || !mPresetManager)
        return;
    mUndoReferencePreset = mPresetManager->GetCurrentPreset();
    const std::string keyAfter = CurrentSelectionKey(mPresetManager.get());
    mUndoSystem.SetEnabled(mPresetChange.enabledBefore);
    mUndoSystem.AddChange(std::make_unique<PresetUndoableChange>(*mPresetManager, std::move(mPresetChange.before),
                                                                 mUndoReferencePreset, mPresetChange.modifiedBefore,
                                                                 mPresetChange.part, mUndoSelectionKey, keyAfter,
                                                                 std::string()));
    mPresetChange = PresetChangeRecord{};
}

void BaseController::CancelPresetChange()
{
    if (!mUndoEnabled || !mPresetChange.open || mUndoSystem.IsBusy())
        return;
    mUndoSystem.SetEnabled(mPresetChange.enabledBefore);
    mPresetChange = PresetChangeRecord{};
}

} // namespace Korvane::WrapperLib
