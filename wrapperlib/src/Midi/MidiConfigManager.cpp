/*
 * Keeps the controller assignments as sparse maps and flattens them into the table the audio
 * thread reads. An edit passes through GetConfig to the current or the fallback configuration, and
 * PublishAssignments then resolves the pairs again through GetMidiAssignment, where the current
 * configuration wins over the fallback. Selecting a configuration copies it out of mNamed, so
 * mCurrent and mFallback are edited apart from the stored ones. Assigning a controller also tells
 * the listeners, after the table is up to date.
 */
#include "wrapperlib/Midi/MidiConfigManager.h"

#include <algorithm>
#include <cmath>

namespace Korvane::WrapperLib {

// PublishAssignments walks the configuration's counts and stores into the table, whose Store
// ignores pairs outside its own; equal counts keep pairs from being dropped.
static_assert(MidiAssignmentTable::kSize == MidiAssignmentConfig::kNbAssignableControllers &&
              MidiAssignmentTable::kNbChannels == MidiAssignmentConfig::kNbChannels);

namespace {
bool ValidPair(int32_t controller, int32_t channel)
{
    return controller >= 0 && controller < MidiAssignmentConfig::kNbControllersPerChannel && channel >= 0 &&
           channel < MidiAssignmentConfig::kNbChannels;
}
// Rounds to the nearest step and then clamps: 0.5 becomes 63.5 and is kept as 64, 1.2 ends at 127.
int32_t ToMidiRange(float value)
{
    return std::clamp(static_cast<int32_t>(std::lround(value * 127.0f)), 0, 127);
}
} // namespace

int32_t MidiAssignmentConfig::GetParamId(int32_t controller, int32_t channel) const
{
    const MidiAssignment* a = Find(controller, channel);
    return a != nullptr && a->assigned ? a->paramId : -1;
}

// The entry may exist without being assigned, so callers check its flag too. The pointer refers
// into the map and must not outlive a replacement of the configuration.
const MidiAssignment* MidiAssignmentConfig::Find(int32_t controller, int32_t channel) const
{
    auto it = mEntries.find(Index(controller, channel));
    return it != mEntries.end() ? &it->second : nullptr;
}

std::vector<std::pair<int32_t, int32_t>> MidiAssignmentConfig::GetControllersOfParam(int32_t paramId) const
{
    std::vector<std::pair<int32_t, int32_t>> pairs;
    // Undoes Index: 267 gives controller 267 % 130 = 7 on channel 267 / 130 = 2.
    for (const auto& [index, a] : mEntries)
        if (a.assigned && a.paramId == paramId)
            pairs.emplace_back(index % kNbControllersPerChannel, index / kNbControllersPerChannel);
    return pairs;
}

void MidiAssignmentConfig::Unassign(int32_t paramId)
{
    // The entry stays in the map with its range, takeover mode and relative flag; a later
    // assignment of the same pair takes them up again.
    for (auto& [index, a] : mEntries)
        if (a.paramId == paramId)
        {
            a.assigned = false;
            a.paramId = -1;
        }
}

const MidiAssignmentConfig* MidiConfigManager::FindNamedConfig(const std::string& name) const
{
    auto it = mNamed.find(name);
    return it != mNamed.end() ? &it->second : nullptr;
}

void MidiConfigManager::PrepareEdit(bool fallback)
{
    if (fallback)
    {
        mFallback.unsaved = true;
        return;
    }
    if (!mCurrent.factory || mCurrent.unsaved)
        return;
    for (int n = 1; n <= 99; ++n)
    {
        const std::string candidate = mCurrent.name + "_" + std::to_string(n);
        if (mNamed.count(candidate) != 0)
            continue;
        mCurrent.name = candidate;
        mCurrent.factory = false;
        mCurrent.unsaved = true;
        // Stored after the name and the flags are set, so the copy is found under its new name and
        // counts as a user configuration.
        mNamed[candidate] = mCurrent;
        return;
    }
}

bool MidiConfigManager::SetMIDICCAssigned(int32_t paramId, int32_t controller, int32_t channel, bool fallback)
{
    MidiAssignmentConfig& config = GetConfig(fallback);
    // Tested before ValidPair, which would refuse -1.
    if (controller == -1)
    {
        config.Unassign(paramId);
        PublishAssignments();
        OnAssignmentChanged(paramId, -1, -1, 0.0f, 1.0f, fallback);
        return true;
    }
    if (!ValidPair(controller, channel))
        return false;
    // Creates a missing entry with the range 0..127, announced as 0.0 to 1.0; an existing one
    // keeps its range.
    MidiAssignment& a = config.Entry(controller, channel);
    a.paramId = paramId;
    a.assigned = true;
    config.unsaved = true;
    // Published before the announcement, so a listener that reads the table finds the new
    // assignment.
    PublishAssignments();
    OnAssignmentChanged(paramId, controller, channel, static_cast<float>(a.minimum) / 127.0f,
                        static_cast<float>(a.maximum) / 127.0f, fallback);
    return true;
}

MidiAssignment MidiConfigManager::GetMidiAssignment(int32_t controller, int32_t channel, bool useFallback) const
{
    if (const MidiAssignment* a = mCurrent.Find(controller, channel); a != nullptr && a->assigned)
        return *a;
    if (useFallback)
        if (const MidiAssignment* a = mFallback.Find(controller, channel); a != nullptr && a->assigned)
            return *a;
    return {};
}

void MidiConfigManager::SetEntryRelative(bool fallback, int32_t controller, int32_t channel, bool relative)
{
    if (!ValidPair(controller, channel))
        return;
    GetConfig(fallback).Entry(controller, channel).relative = relative;
    PublishAssignments();
}

void MidiConfigManager::SetEntryRange(bool fallback, int32_t controller, int32_t channel, float minimum,
                                      float maximum)
{
    if (!ValidPair(controller, channel))
        return;
    // May create an entry that is not assigned: its range is kept, but the pair is not published
    // until a parameter is assigned.
    MidiAssignment& a = GetConfig(fallback).Entry(controller, channel);
    a.minimum = ToMidiRange(minimum);
    a.maximum = ToMidiRange(maximum);
    PublishAssignments();
}

bool MidiConfigManager::SetEntryTakeoverMode(bool fallback, int32_t controller, int32_t channel, int32_t mode)
{
    if (!ValidPair(controller, channel) || mode < 0 || mode > 5)
        return false;
    GetConfig(fallback).Entry(controller, channel).takeoverMode = mode;
    PublishAssignments();
    return true;
}

void MidiConfigManager::RemoveConfig(const std::string& name)
{
    auto it = mNamed.find(name);
    if (it == mNamed.end() || it->second.factory)
        return;
    mNamed.erase(it);
    if (mCurrent.name == name)
    {
        mCurrent = MidiAssignmentConfig{};
        PublishAssignments();
    }
}

void MidiConfigManager::SetCurrentFallbackMidiConfigName(const std::string& name)
{
    if (name == mFallback.name)
        return;
    const MidiAssignmentConfig* named = FindNamedConfig(name);
    // An unknown name gives an empty fallback that still carries the name, so asking for it again
    // returns early above.
    mFallback = named != nullptr ? *named : MidiAssignmentConfig{};
    mFallback.name = name;
    PublishAssignments();
}

void MidiConfigManager::SelectConfigForController(const std::string& name)
{
    if (const MidiAssignmentConfig* named = FindNamedConfig(name))
    {
        mCurrent = *named;
        PublishAssignments();
    }
}

// Rewrites all 2080 pairs. Each store is atomic by itself, so the audio thread may meet old and
// new pairs side by side during the loop.
void MidiConfigManager::PublishAssignments()
{
    for (int32_t channel = 0; channel < MidiAssignmentConfig::kNbChannels; ++channel)
        for (int32_t controller = 0; controller < MidiAssignmentConfig::kNbControllersPerChannel; ++controller)
        {
            const MidiAssignment a = GetMidiAssignment(controller, channel, true);
            // Left at its default, the entry has parameter id -1, which Store turns into a cleared
            // pair.
            MidiAssignmentTable::Entry e;
            if (a.assigned && a.paramId >= 0)
                e = {a.paramId, a.minimum, a.maximum, a.takeoverMode, a.relative};
            mAudioAssignments.Store(controller, channel, e);
        }
}

void MidiConfigManager::OnAssignmentsChanged()
{
    // The copy lets a listener add or remove listeners during the call. One removed meanwhile is
    // still called in this round and has to live until it ends.
    const auto listeners = mListeners;
    for (IMidiAssignmentListener* l : listeners)
        l->AssignmentsChanged();
}

void MidiConfigManager::OnAssignmentChanged(int32_t paramId, int32_t controller, int32_t channel, float minimum,
                                            float maximum, bool fallback)
{
    const auto listeners = mListeners;
    for (IMidiAssignmentListener* l : listeners)
        l->AssignmentChanged(paramId, controller, channel, minimum, maximum, fallback);
}

} // namespace Korvane::WrapperLib
