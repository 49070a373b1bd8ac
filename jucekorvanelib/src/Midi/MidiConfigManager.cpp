/*
 * Keeps two lists of MIDI configurations, a main one and a fallback one, together with a working
 * copy of the selected entry of each. Edits and controller lookups use the working copies; a list
 * receives the edits when CommitWorkingConfig runs, or, for the fallback, also when another
 * fallback is selected. A lookup asks the main copy first and may then turn to the fallback. The
 * takeover part keeps a small state per table, controller and channel, which decides whether a
 * hardware value may move a parameter yet. Changes that are announced call WorkingCopiesChanged
 * before the listeners, so a listener sees the finished state.
 */
#include "jucekorvanelib/Midi/MidiConfigManager.h"

#include <algorithm>
#include <cmath>

#include "basictools/Log.h"
#include "jucekorvanelib/Midi/FactoryMidiConfigNames.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr const char* kChannel = "midi";
constexpr int32_t kTables = 2;

// Guards each use of ControllerIndex on the takeover tables in this code, since an index built
// from a negative or too large number would fall outside them.
bool ValidPair(int32_t cc, int32_t channel)
{
    return cc >= 0 && cc < MidiAssignmentConfig::kNbControllersPerChannel && channel >= 0 &&
           channel < MidiAssignmentConfig::kNbChannels;
}
} // namespace

// The position in this array is also the index into mControllerDefaults, so reordering entries
// would attach stored defaults to other controllers. Entry 0 doubles as the answer for unknown
// names.
const std::array<const char*, MidiConfigManager::kNbSupportedControllers> MidiConfigManager::kSupportedControllers = {
    "Generic MIDI Controller",
    "Generic 9 Knobs",
    "Generic 9 Knobs + 9 Faders",
    "Quirvel",
    "Dravox VST",
    "Tastrel mk3",
    "Tastrel mkII",
    "Tastrel",
    "Tastrel Essential mk3",
    "Tastrel Essential",
    "Pocklet 3",
    "Pocklet mkII",
    "Pocklet",
    "Nibdeck",
    "Factory",
    "Tastrel mkI",
};

// Matched as substrings by GetControllerFamily, first hit wins. Entry 0 is also the result when
// nothing matches.
const std::array<const char*, 3> MidiConfigManager::kFamilies = {FactoryMidiConfigNames::kGeneric, "Pocklet 3",
                                                                   "Tastrel"};

MidiConfigManager::MidiConfigManager() = default;
MidiConfigManager::~MidiConfigManager() = default;

// ------------------------------------------------------------------ the lists

int32_t MidiConfigManager::FindConfigIndex(const ConfigId& id, const ConfigList& list) const
{
    // Name and factory flag must both match, because a user configuration may carry the same name
    // as a factory one. With duplicates the first entry wins.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].GetName() == id.name && list[i].factory == id.factory)
            return static_cast<int32_t>(i);
    return -1;
}

void MidiConfigManager::AddOrReplaceConfig(const ConfigId& id, const MidiAssignmentConfig& config, ConfigList& list)
{
    // The argument is const and may be marked as modified, so a copy is cleaned before it is
    // stored. The entry keeps the name and factory flag of the configuration itself, not those of
    // id; later lookups find it only if the two agree. A working copy already loaded from the
    // replaced entry is not refreshed.
    MidiAssignmentConfig copy = config;
    copy.modified = false;
    const int32_t index = FindConfigIndex(id, list);
    if (index >= 0)
        list[static_cast<std::size_t>(index)] = std::move(copy);
    else
        list.push_back(std::move(copy));
}

void MidiConfigManager::AddOrReplaceConfig(const ConfigId& id, const MidiAssignmentConfig& config, bool fallback)
{
    AddOrReplaceConfig(id, config, List(fallback));
}

void MidiConfigManager::MergeConfig(const ConfigId& id, const MidiAssignmentConfig& config, ConfigList& list)
{
    // An unknown id is ignored: merging never creates an entry, unlike AddOrReplaceConfig.
    const int32_t index = FindConfigIndex(id, list);
    if (index < 0)
        return;
    MidiAssignmentConfig& stored = list[static_cast<std::size_t>(index)];
    stored.UpdateEditableAssignmentsFrom(config);
}

void MidiConfigManager::MergeConfig(const ConfigId& id, const MidiAssignmentConfig& config, bool fallback)
{
    MergeConfig(id, config, List(fallback));
}

bool MidiConfigManager::ConfigExists(const ConfigId& id, const ConfigList& list) const
{
    return FindConfigIndex(id, list) >= 0;
}

bool MidiConfigManager::ConfigExists(const ConfigId& id) const { return ConfigExists(id, mConfigs); }

const MidiAssignmentConfig& MidiConfigManager::GetConfig(const ConfigId& id, const ConfigList& list) const
{
    const int32_t index = FindConfigIndex(id, list);
    // The result refers to the list entry itself, or to the shared mEmpty when there is none.
    // Adding to or erasing from the list can leave a reference to an entry dangling, so it should
    // not be kept across such calls.
    return index >= 0 ? list[static_cast<std::size_t>(index)] : mEmpty;
}

const MidiAssignmentConfig& MidiConfigManager::GetConfig(const ConfigId& id) const { return GetConfig(id, mConfigs); }

std::vector<std::string> MidiConfigManager::GetConfigNames(bool factory) const
{
    std::vector<std::string> names;
    for (const MidiAssignmentConfig& c : mConfigs)
        if (c.factory == factory)
            names.emplace_back(c.GetName());
    return names;
}

std::size_t MidiConfigManager::GetConfigCount() const { return mConfigs.size(); }

// Hands out the live working copy. Changing it through this reference does not mark it as
// modified, and CommitWorkingConfig skips an unmarked copy.
MidiAssignmentConfig& MidiConfigManager::GetWorkingConfig(bool fallback) { return fallback ? mFallback : mCurrent; }

std::string MidiConfigManager::GetCurrentMidiConfigName() const { return mCurrentName; }

std::string MidiConfigManager::GetCurrentFallbackMidiConfigName() const { return mFallbackName; }

bool MidiConfigManager::FallbackConfigExists(const std::string& name) const
{
    return ConfigExists({name, true}, mFallbackConfigs);
}

const std::string& MidiConfigManager::GetControllerDefaultConfigName(int32_t index) const
{
    // Static, so that the reference returned for an index out of range stays valid after the call.
    static const std::string none;
    return index >= 0 && index < kNbSupportedControllers ? mControllerDefaults[static_cast<std::size_t>(index)] : none;
}

void MidiConfigManager::SetControllerDefaultConfigName(int32_t index, const std::string& name)
{
    if (index >= 0 && index < kNbSupportedControllers)
        mControllerDefaults[static_cast<std::size_t>(index)] = name;
}

// ------------------------------------------------------------------ selection

void MidiConfigManager::SetCurrentMidiConfigName(const ConfigId& id)
{
    // Takeover states describe parameters driven through the old configuration, so they are
    // dropped on a real change of name. Selecting the same name again keeps them.
    if (id.name != mCurrentName)
        ResetAllTakeoverStates();
    mCurrentName = id.name;
    CLog::Log(kChannel, kLogInfo, "SetCurrentMidiConfigName ", id.name);
    // The working copy is overwritten from the list here, even when the name is unchanged. Edits
    // that should survive must have gone through CommitWorkingConfig first.
    const int32_t index = FindConfigIndex(id, mConfigs);
    if (index >= 0)
        mCurrent = mConfigs[static_cast<std::size_t>(index)];
    else if (!mConfigs.empty())
        mCurrent = mConfigs.front();
    WorkingCopiesChanged();
}

void MidiConfigManager::SetCurrentFallbackMidiConfigName(const std::string& name)
{
    bool changed = false;
    if (name != mFallbackName)
    {
        // The outgoing fallback is written back to its list entry before mFallback is overwritten
        // below; otherwise its edits would be lost. This depends on mFallbackName still holding
        // the old name. When the same name is selected again this step is skipped and the stored
        // entry is reloaded.
        ResetAllTakeoverStates();
        const int32_t old = FindConfigIndex({mFallbackName, true}, mFallbackConfigs);
        if (old >= 0)
            mFallbackConfigs[static_cast<std::size_t>(old)] = mFallback;
        // Remembered here because mFallbackName is replaced before the listeners are called, and
        // they should hear only of a real change, once the new copy is in place.
        changed = true;
    }
    CLog::Log(kChannel, kLogNotice, "SetCurrentFallbackMidiConfigName ", name);
    const int32_t index = FindConfigIndex({name, true}, mFallbackConfigs);
    if (index >= 0)
    {
        mFallbackName = name;
        mFallback = mFallbackConfigs[static_cast<std::size_t>(index)];
    }
    else
    {
        // An unknown name leaves no fallback selected: the name is empty and the copy is mEmpty,
        // which GetMidiAssignment takes into account through the copy's name.
        mFallbackName.clear();
        mFallback = mEmpty;
    }
    WorkingCopiesChanged();
    if (changed)
        for (IListener* l : GetListeners())
            l->FallbackConfigChanged();
}

int32_t MidiConfigManager::GetControllerIndexFromName(std::string_view name)
{
    // Needs the full name, so "Tastrel mk3" gives 5 while "Tastrel mk" gives 0, the generic
    // controller.
    for (std::size_t i = 0; i < kSupportedControllers.size(); ++i)
        if (name == kSupportedControllers[i])
            return static_cast<int32_t>(i);
    return 0;
}

int32_t MidiConfigManager::GetControllerFamily(std::string_view name)
{
    // A substring is enough: "Tastrel Essential mk3" contains "Tastrel" and gives 2. "Pocklet
    // mkII" does not contain "Pocklet 3" and falls back to 0.
    for (std::size_t i = 0; i < kFamilies.size(); ++i)
        if (name.find(kFamilies[i]) != std::string_view::npos)
            return static_cast<int32_t>(i);
    return 0;
}

void MidiConfigManager::SelectConfigForController(const std::string& controllerName)
{
    // Checked separately, since GetControllerIndexFromName returns 0 both for the generic
    // controller and for an unknown name.
    const bool known = std::find_if(kSupportedControllers.begin(), kSupportedControllers.end(), [&](const char* n) {
                           return controllerName == n;
                       }) != kSupportedControllers.end();
    if (!controllerName.empty() && !known)
        CLog::Log(kChannel, kLogNotice, "Unknown midi controller name required ", controllerName);
    const int32_t index = GetControllerIndexFromName(controllerName);
    const std::string family = kFamilies[static_cast<std::size_t>(GetControllerFamily(controllerName))];
    // A default set for this controller names a user configuration and takes precedence. Without
    // one, the factory configuration named after the family is selected.
    const std::string& preferred = mControllerDefaults[static_cast<std::size_t>(index)];
    if (!preferred.empty())
        SetCurrentMidiConfigName({preferred, false});
    else if (!family.empty())
        SetCurrentMidiConfigName({family, true});
    NotifyConfigChanged();
}

void MidiConfigManager::MarkCurrentConfigModified(bool fallback)
{
    if (fallback)
    {
        // The fallback is only flagged. It keeps its name and factory flag, which
        // SetCurrentFallbackMidiConfigName needs to find its list entry again.
        mFallback.modified = true;
        return;
    }
    // The first edit of a factory configuration turns the working copy into a user configuration,
    // so the factory entry in the list stays as it was. The new one enters the list only when
    // CommitWorkingConfig finds no entry for it.
    if (!mCurrent.modified && mCurrent.factory)
    {
        // The copy keeps the factory configuration's name, numbered only when
        // a user configuration holds that name already.
        std::string candidate = mCurrentName;
        // Each round tests the previous candidate. If user configurations "Lead" and "Lead_1"
        // exist, editing factory "Lead" tries both and ends with "Lead_2". The search stops at the
        // suffix _99.
        for (int n = 1; ConfigExists({candidate, false}) && n <= 99; ++n)
            candidate = mCurrentName + "_" + std::to_string(n);
        mCurrentName = candidate;
        mCurrent.SetName(candidate, false);
        // Read back from the configuration so that mCurrentName matches the name SetName actually
        // stored.
        mCurrentName = std::string(mCurrent.GetName());
    }
    mCurrent.modified = true;
}

void MidiConfigManager::CommitWorkingConfig(bool fallback)
{
    MidiAssignmentConfig& working = fallback ? mFallback : mCurrent;
    if (!working.modified)
        return;
    // Cleared before the copy is stored, so that the list entry is not marked as modified either.
    working.modified = false;
    ConfigList& list = List(fallback);
    // Looked up by the copy's own name and flag. A factory configuration renamed by its first edit
    // is normally not found and is appended below.
    const int32_t index = FindConfigIndex({std::string(working.GetName()), working.factory}, list);
    if (index >= 0)
    {
        list[static_cast<std::size_t>(index)] = working;
    }
    else
    {
        list.push_back(working);
        CLog::Log(kChannel, kLogWarning, "Cannot find current midi config in list. A new one will be created.");
    }
}

void MidiConfigManager::DeleteConfig(const ConfigId& id)
{
    const int32_t index = FindConfigIndex(id, mConfigs);
    if (index >= 0)
        mConfigs.erase(mConfigs.begin() + index);
    // The deleted configuration may be the one in use, so the selection moves to the factory
    // configuration kEmpty and the working copy is replaced with it.
    if (mCurrentName == id.name)
        SetCurrentMidiConfigName({FactoryMidiConfigNames::kEmpty, true});
    // Controller defaults are resolved as user configurations in SelectConfigForController, so
    // deleting a factory one leaves them alone.
    if (!id.factory)
        for (std::string& d : mControllerDefaults)
            if (d == id.name)
            {
                d.clear();
                break;
            }
}

// -------------------------------------------------------------------- lookups

MidiAssignmentInfo MidiConfigManager::GetMidiAssignment(int32_t cc, int32_t channel, bool useFallback) const
{
    MidiAssignmentInfo current = mCurrent.GetCCAssignment(cc, channel);
    // An assigned entry without a takeover mode of its own inherits the global one.
    if (current.assigned && current.takeover == kTakeoverNone)
        current.takeover = mGlobalTakeoverMode;
    // A parameter in the main configuration always wins. The fallback is asked only when there is
    // none and the caller allows it.
    const int32_t pid = mCurrent.GetParamId(cc, channel);
    if (pid != -1 || !useFallback)
        return current;
    MidiAssignmentInfo f = mFallback.GetCCAssignment(cc, channel);
    const std::string_view fallbackName = mFallback.GetName();
    // With no assignment in the fallback either, the choice between the two results matters only
    // for their other fields: a named, read-only fallback supplies its own, otherwise the main
    // entry is returned.
    if (!f.assigned)
        return !fallbackName.empty() && mFallback.readOnly ? f : current;
    if (fallbackName.empty())
        return current;
    // These two general-purpose fallbacks give way to a named main configuration unless they are
    // read-only, so a controller left unassigned there stays unassigned.
    if ((fallbackName == "Default" || fallbackName == "Generic 9 Knobs + 9 Faders") && !mCurrentName.empty())
        return mFallback.readOnly ? f : current;
    // An ignored entry is still returned with its fields, but reported as unassigned so that it
    // drives nothing.
    if (f.ignore)
        f.assigned = false;
    return f;
}

std::vector<std::pair<int32_t, int32_t>> MidiConfigManager::GetControllersOfParam(int32_t paramId, bool fallback,
                                                                                bool onlyNonExclusive) const
{
    const MidiAssignmentConfig& config = GetMidiConfig(fallback);
    std::vector<std::pair<int32_t, int32_t>> pairs;
    auto [first, last] = config.GetParamIndex().equal_range(paramId);
    for (auto it = first; it != last; ++it)
    {
        const auto& ref = it->second;
        // The parameter index also holds references of other kinds, whose numbers are not
        // controller numbers.
        if (ref.kind != MidiAssignmentConfig::kKindCc)
            continue;
        if (onlyNonExclusive && !config.IsNonExclusive(ref.number, ref.channel))
            continue;
        pairs.emplace_back(ref.number, ref.channel);
    }
    // The index keeps no order of its own: the pairs come by controller index.
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        // Sorts by channel first, then by controller: controller 7 on channel 0 comes before
        // controller 1 on channel 1.
        return a.first + a.second * MidiAssignmentConfig::kNbControllersPerChannel <
               b.first + b.second * MidiAssignmentConfig::kNbControllersPerChannel;
    });
    return pairs;
}

// ------------------------------------------------------------------- takeover

bool MidiConfigManager::ApplyTakeover(TakeoverState& e, int32_t mode, float v, float& p) noexcept
{
    // The global mode is not looked up here; GetMidiAssignment fills it in beforehand. A mode
    // still set to global acts as no takeover.
    if (mode == kTakeoverGlobal)
        mode = kTakeoverNone;
    if (mode == kTakeoverLegacyRelative)
    {
        // For v = m / 127 the product is m plus a fraction below one, so truncation gives m back;
        // 1.0 gives 128 and is clamped to 127. The result is a movement around the centre 64/127,
        // not a position: 1 gives 65/127, one step up, and 65 gives 63/127, one step down. The
        // takeover state is neither read nor written.
        const int32_t m = std::clamp(static_cast<int32_t>(v * 128.0f), 0, 127);
        if (m < 64)
            p = static_cast<float>(m + 64) / 127.0f;
        else if (m > 64)
            p = static_cast<float>(128 - m) / 127.0f;
        else
            p = 64.0f / 127.0f;
        return true;
    }
    const float p0 = p;
    // A parameter that differs from the value left by the last call was changed elsewhere, for
    // instance on screen. The control then no longer matches it and has to catch it again. The
    // comparison is exact, so callers must pass the parameter back unaltered to keep the hook.
    if (e.hooked != 0 && e.lastParam != p0)
        e = TakeoverState{};
    bool accepted = false;
    if (mode == kTakeoverNone || mode == kTakeoverKnob || e.hooked != 0)
    {
        p = v;
        accepted = true;
    }
    else
    {
        const float d = v - p0;
        // Close enough to catch without a jump: with the parameter at 0.5, a hardware value of
        // 0.507 is within 1/128 and hooks at once.
        if (std::fabs(d) <= 1.0f / 128.0f)
        {
            e.hooked = 1;
            p = v;
            accepted = true;
        }
        else if (v == e.lastHardware)
        {
            // A repeated value is no movement. Without this test the scale mode would report it as
            // accepted.
            accepted = false;
        }
        else if (mode == kTakeoverHook)
        {
            // Hooks when the control passes the parameter between two messages. With the parameter
            // at 0.5, going from 0.45 to 0.6 gives differences of opposite sign and catches it;
            // going from 0.3 to 0.4 stays below and is rejected. A negative lastHardware means no
            // earlier position is known, so no crossing can be judged.
            if (e.lastHardware >= 0.0f && !((e.lastHardware - p0) * d > 0.0f))
            {
                e.hooked = 1;
                p = v;
                accepted = true;
            }
        }
        else if (mode == kTakeoverScale)
        {
            const float h = e.lastHardware;
            if (h >= 0.0f)
            {
                const float dh = v - h;
                // a is the room the parameter has left in the direction of movement, b the room
                // the control has left. Their ratio scales the step so that both approach the end
                // of the range together.
                const float a = dh > 0.0f ? 1.0f - p0 : p0;
                const float b = dh > 0.0f ? 1.0f - v : v;
                float step = 0.0f;
                // b is zero when the control stands at the end of its travel; the step then stays
                // zero instead of dividing by zero.
                if (b != 0.0f)
                {
                    // With the parameter at 0.25 and the control going from 0.5 to 0.6, a is 0.75
                    // and b is 0.4, so the step is 0.1 * 0.75 / 0.4 = 0.1875 and the parameter
                    // reaches 0.4375. In the other case, parameter 0.5 and control from 0.2 to
                    // 0.3, the step is 0.1 * 0.5 / 0.7 * 0.8, about 0.057.
                    if (a > b)
                        step = (dh >= 0.0f ? 1.0f : -1.0f) * std::max(std::fabs(dh) * a / b, 1.0f / 64.0f);
                    else
                        step = dh * (a / b) * 0.8f;
                }
                p = std::clamp(p0 + step, 0.0f, 1.0f);
                accepted = true;
                // The sign changes once the parameter has met or passed the control. From
                // parameter 0.5 and control 0.45 to 0.55, the scaled value would be about 0.61,
                // beyond the control, so it is hooked and set to 0.55.
                if ((v - p) * d <= 0.0f)
                {
                    e.hooked = 1;
                    p = v;
                }
            }
        }
    }
    if (!accepted)
        p = p0;
    // Stored for rejected values too: the next call needs the last position to see a crossing or
    // to measure the movement.
    e.lastParam = p;
    e.lastHardware = v;
    return accepted;
}

bool MidiConfigManager::ApplyTakeoverMode(int32_t table, int32_t cc, int32_t channel, int32_t mode, float value,
                                          float& param)
{
    if (table < 0 || table >= kTables || !ValidPair(cc, channel))
    {
        // No state for such a pair: the value is taken as it comes.
        if (mode != kTakeoverLegacyRelative)
        {
            param = value;
            return true;
        }
        // The relative mode converts the value without using any state, so a temporary one
        // satisfies the signature.
        TakeoverState scratch;
        return ApplyTakeover(scratch, mode, value, param);
    }
    TakeoverState& e = mTakeover[static_cast<std::size_t>(table)][MidiAssignmentConfig::ControllerIndex(cc, channel)];
    return ApplyTakeover(e, mode, value, param);
}

void MidiConfigManager::ResetTakeoverState(int32_t cc, int32_t channel)
{
    if (!ValidPair(cc, channel))
        return;
    // The same controller has a state in each table, and all of them start over together.
    for (auto& table : mTakeover)
        table[MidiAssignmentConfig::ControllerIndex(cc, channel)] = TakeoverState{};
}

void MidiConfigManager::ResetAllTakeoverStates()
{
    ResetTakeoverTables();
    TakeoverStatesReset();
}

void MidiConfigManager::ResetTakeoverTables()
{
    for (auto& table : mTakeover)
        table.fill(TakeoverState{});
}

const TakeoverState& MidiConfigManager::GetTakeoverState(int32_t table, int32_t cc, int32_t channel) const
{
    static const TakeoverState none;
    if (table < 0 || table >= kTables || !ValidPair(cc, channel))
        return none;
    return mTakeover[static_cast<std::size_t>(table)][MidiAssignmentConfig::ControllerIndex(cc, channel)];
}

void MidiConfigManager::SetGlobalTakeoverMode(int32_t mode)
{
    // Setting the mode already in force must not trigger WorkingCopiesChanged.
    if (mode == mGlobalTakeoverMode)
        return;
    mGlobalTakeoverMode = mode;
    WorkingCopiesChanged();
}

// ------------------------------------------------------------------- editing

void MidiConfigManager::SetMIDICCRelative(bool isRelative, int32_t cc, int32_t channel, bool fallback)
{
    MidiAssignmentConfig& config = GetWorkingConfig(fallback);
    // Without an entry nothing changes, and returning before MarkCurrentConfigModified keeps a
    // factory configuration from being turned into a user copy for nothing.
    if (!config.HasCCEntry(cc, channel))
        return;
    config.SetRelative(cc, channel, isRelative);
    MarkCurrentConfigModified(fallback);
    WorkingCopiesChanged();
    for (IListener* l : GetListeners())
        l->RelativeChanged(cc, fallback);
}

void MidiConfigManager::SetMIDICCMinMax(float min, float max, int32_t cc, int32_t channel, bool fallback)
{
    MidiAssignmentConfig& config = GetWorkingConfig(fallback);
    if (!config.HasCCEntry(cc, channel))
        return;
    config.SetMinMax(cc, channel, min, max);
    MarkCurrentConfigModified(fallback);
    WorkingCopiesChanged();
    for (IListener* l : GetListeners())
        l->MinMaxChanged(cc, channel, min, max, fallback);
}

bool MidiConfigManager::SetMIDICCEditable(bool editableEntry, int32_t cc, int32_t channel, bool fallback)
{
    return GetWorkingConfig(fallback).SetEditable(cc, channel, editableEntry);
}

void MidiConfigManager::SetRPNEditable(bool editableEntry, int32_t number, int32_t channel, bool nrpn, bool fallback)
{
    GetWorkingConfig(fallback).SetRPNEditable(number, channel, editableEntry, nrpn);
}

void MidiConfigManager::SetMIDICCNonExclusive(bool nonExclusive, int32_t cc, int32_t channel, bool fallback)
{
    GetWorkingConfig(fallback).SetNonExclusive(cc, channel, nonExclusive);
}

void MidiConfigManager::SetRPNNonExclusive(bool nonExclusive, int32_t number, int32_t channel, bool nrpn,
                                           bool fallback)
{
    GetWorkingConfig(fallback).SetRPNNonExclusive(number, channel, nonExclusive, nrpn);
}

bool MidiConfigManager::SetMIDICCAssigned(int32_t paramId, int32_t cc, int32_t channel, bool fallback)
{
    CLog::Log(kChannel, kLogInfo, "MidiConfigManager::SetMIDICCAssigned [CC ", cc, ",Ch", channel, "]");
    MidiAssignmentConfig& config = GetWorkingConfig(fallback);
    // A controller of -1 means removing the parameter from its controllers rather than assigning
    // one.
    if (cc == -1)
    {
        const auto all = GetControllersOfParam(paramId, fallback, false);
        if (all.empty())
            return false;
        const auto shared = GetControllersOfParam(paramId, fallback, true);
        std::vector<std::pair<int32_t, int32_t>> removed;
        if (shared.empty())
        {
            // With no non-exclusive pair every assignment goes. Otherwise non-exclusive pairs are
            // kept and at most the others are removed; the call returns true even if that leaves
            // nothing to remove.
            removed = all;
        }
        else if (!config.IsNonExclusive(-1, channel))
        {
            for (const auto& pair : all)
                if (std::find(shared.begin(), shared.end(), pair) == shared.end())
                    removed.push_back(pair);
        }
        // Works on a separate list because UnassignCC changes the configuration the pairs were
        // collected from. Listeners are told in a second loop, after all removals, so none sees a
        // half-finished state.
        for (const auto& [c, ch] : removed)
        {
            config.UnassignCC(c, ch);
            MarkCurrentConfigModified(fallback);
            ResetTakeoverState(c, ch);
        }
        WorkingCopiesChanged();
        for (const auto& [c, ch] : removed)
            NotifyAssignmentChanged(-1, c, ch, 0.0f, 0.0f, fallback);
        return true;
    }
    if (cc > 129 || cc < 0 || channel < 0 || channel >= MidiAssignmentConfig::kNbChannels)
    {
        CLog::AssertFailed("false", __FILE__, __LINE__, "internal");
        return false;
    }
    // A new assignment always starts with the full range 0 to 1, and its takeover state is cleared
    // so that a hook gained on the previous parameter does not carry over.
    MarkCurrentConfigModified(fallback);
    GetWorkingConfig(fallback).AssignCC(cc, channel, paramId, false, false);
    GetWorkingConfig(fallback).SetMinMax(cc, channel, 0.0f, 1.0f);
    ResetTakeoverState(cc, channel);
    WorkingCopiesChanged();
    NotifyAssignmentChanged(paramId, cc, channel, 0.0f, 1.0f, fallback);
    return true;
}

void MidiConfigManager::NotifyConfigChanged()
{
    for (IListener* l : GetListeners())
        l->ConfigChanged();
}

void MidiConfigManager::NotifyAssignmentChanged(int32_t paramId, int32_t cc, int32_t channel, float min, float max,
                                                bool fallback)
{
    for (IListener* l : GetListeners())
        l->AssignmentChanged(paramId, cc, channel, min, max, fallback);
}

} // namespace Korvane::JuceKorvaneLib
