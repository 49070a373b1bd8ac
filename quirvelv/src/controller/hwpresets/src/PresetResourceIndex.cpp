/*
 * Keeps one record per preset slot, holding its name and the wavetable or sample it uses, so that
 * presets can be found by slot or by resource. Rescan and UpdatePresets hold the index lock
 * exclusively and the bank's lock while they hand slots to UpdatePreset; the lookups take the
 * index lock shared.
 */
#include "hwpresets/PresetResourceIndex.h"

#include <mutex>
#include <sstream>

#include "basictools/Log.h"
#include "hwpresets/AudioSampleRecord.h"
#include "jucekorvanelib/Midi/ISamplesManager.h"

namespace Korvane::Quirvel::Hardware {

using JuceKorvaneLib::PresetData;

// Records without a resource sort before all others and count as equal to each other: (none, X)
// gives true, (X, none) and (none, none) give false, which keeps this a strict weak ordering.
bool PresetResourceIndex::ResourceLess::operator()(const std::optional<RemotePath>& a,
                                                   const std::optional<RemotePath>& b) const
{
    if (!a || !b)
        return !a && b;
    return *a < *b;
}

// The wavetable entry is tried first, so a preset that carries both entries is indexed by its
// wavetable.
std::optional<RemotePath> PresetResourceIndex::GetPresetResource(const PresetData& preset)
{
    const auto& texts = preset.mDataParameters;
    for (const auto& [key, kind] : {std::pair{kOsc1WavetableObject, ContentKind::Wavetable},
                                    std::pair{kOsc1SampleObject, ContentKind::Sample}})
    {
        const auto it = texts.find(key);
        if (it == texts.end())
            continue;
        const std::string path = JuceKorvaneLib::ISamplesManager::DeserializeAudioSample(it->second).GetPath();
        // Only the stem counts: "a/b/Foo.wav" gives "Foo", so presets match whatever folder or
        // extension they stored.
        return RemotePath(kind, std::filesystem::path(path).stem().string());
    }
    return std::nullopt;
}

// Takes no lock itself: the caller must hold mLock exclusively and keep the bank locked while the
// preset is read.
void PresetResourceIndex::UpdatePreset(const PresetData& preset, uint16_t id)
{
    Record record{id, preset.mId.mName, GetPresetResource(preset)};
    if (CLog::GetInstance().IsEnabled("controller", kLogDebug))
        KLOG("controller", kLogDebug, "ID: ", id, ", resource: ",
             record.resource ? record.resource->ToString() : std::string("<none>"));
    auto& byId = mRecords.get<0>();
    // Going through replace() lets the container re-sort the record by resource too; its elements
    // cannot be changed through an iterator.
    if (const auto it = byId.find(id); it != byId.end())
        byId.replace(it, std::move(record));
    else
        byId.insert(std::move(record));
}

void PresetResourceIndex::Rescan()
{
    std::unique_lock lock(mLock);
    // Both writers lock mLock first and the bank second; taking them in the other order elsewhere
    // could deadlock.
    const auto bankLock = mBank->LockPresets();
    const IPresetBank::View view = mBank->GetPresets();
    for (std::size_t i = 0; i < view.count; ++i)
        UpdatePreset(view.presets[i], static_cast<uint16_t>(i));
    if (!CLog::GetInstance().IsEnabled("controller", kLogDebug))
        return;
    KLOG("controller", kLogDebug, "Found ", mRecords.size(), " records");
    for (const Record& r : mRecords.get<0>())
        KLOG("controller", kLogDebug, "Record:\n\tID: ", r.id, "\n\tName: ", r.name, "\n\tResource: ",
             r.resource ? r.resource->ToString() : std::string("<No resource>"));
}

void PresetResourceIndex::UpdatePresets(const std::set<uint16_t>& ids)
{
    std::unique_lock lock(mLock);
    const auto bankLock = mBank->LockPresets();
    const IPresetBank::View view = mBank->GetPresets();
    for (const uint16_t id : ids)
    {
        if (id >= view.count)
        {
            KLOG("controller", kLogError, "Preset slot ", id, " is not in the bank of ", view.count, " slots");
            continue;
        }
        UpdatePreset(view.presets[id], id);
    }
}

// The visitor runs under the shared lock, so it must not call Rescan or UpdatePresets, which would
// wait for that same lock.
void PresetResourceIndex::ForEachPresetUsing(const RemotePath& path,
                                             const std::function<void(const Record&)>& visitor) const
{
    std::shared_lock lock(mLock);
    const auto [first, last] = mRecords.get<1>().equal_range(std::optional<RemotePath>(path));
    for (auto it = first; it != last; ++it)
        visitor(*it);
}

std::size_t PresetResourceIndex::GetRecordCount() const
{
    std::shared_lock lock(mLock);
    return mRecords.size();
}

// Returns a copy, which stays valid after the lock is released.
std::optional<PresetResourceIndex::Record> PresetResourceIndex::FindRecord(uint16_t id) const
{
    std::shared_lock lock(mLock);
    const auto& byId = mRecords.get<0>();
    const auto it = byId.find(id);
    return it == byId.end() ? std::nullopt : std::optional<Record>(*it);
}

} // namespace Korvane::Quirvel::Hardware
