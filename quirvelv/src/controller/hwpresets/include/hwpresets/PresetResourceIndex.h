#pragma once
// For every preset slot of the unit's bank: the preset's name and the sample
// or wavetable its first oscillator plays, indexed by slot and by file, so
// that the storage views can tell which presets use a file.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>

#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index_container.hpp>

#include "jucekorvanelib/Preset/PresetData.h"
#include "hwstorage/StandardPaths.h"

namespace Korvane::Quirvel::Hardware {

// Where the presets come from: the hardware preset browser's bank.
class IPresetBank
{
public:
    struct View
    {
        std::size_t count = 0;
        const JuceKorvaneLib::PresetData* presets = nullptr; // count consecutive records
    };
    virtual ~IPresetBank() = default;
    // Held while the view's records are read; a bank whose records other
    // threads write returns its lock.
    virtual std::unique_lock<std::mutex> LockPresets() const { return {}; }
    virtual View GetPresets() const = 0;
    virtual const JuceKorvaneLib::PresetData& GetPreset(uint16_t slot) const = 0;
};

class PresetResourceIndex
{
public:
    struct Record
    {
        uint16_t id = 0;
        std::string name;
        std::optional<RemotePath> resource;
    };

    // The bank is not owned and outlives the index.
    explicit PresetResourceIndex(const IPresetBank& bank) : mBank(&bank) {}

    // Re-reads every slot of the bank.
    void Rescan();
    // Re-reads the given slots; numbers not below the bank's count are skipped.
    void UpdatePresets(const std::set<uint16_t>& ids);
    // Calls the visitor, under the shared lock, with every record whose
    // resource is the path, in resource order. The visitor must not call
    // Rescan or UpdatePresets.
    void ForEachPresetUsing(const RemotePath& path, const std::function<void(const Record&)>& visitor) const;
    std::size_t GetRecordCount() const;
    std::optional<Record> FindRecord(uint16_t id) const;

    // The sample or wavetable of a preset's first oscillator (the wavetable
    // wins when a preset names both); none when it names neither.
    static std::optional<RemotePath> GetPresetResource(const JuceKorvaneLib::PresetData& preset);

private:
    // Resource order: empty first, then by the paths' text.
    struct ResourceLess
    {
        bool operator()(const std::optional<RemotePath>& a, const std::optional<RemotePath>& b) const;
    };
    using Container = boost::multi_index_container<
        Record,
        boost::multi_index::indexed_by<
            boost::multi_index::ordered_unique<boost::multi_index::member<Record, uint16_t, &Record::id>>,
            boost::multi_index::ordered_non_unique<
                boost::multi_index::member<Record, std::optional<RemotePath>, &Record::resource>, ResourceLess>>>;

    // Inserts or replaces the slot's record; the lock is held by the caller.
    void UpdatePreset(const JuceKorvaneLib::PresetData& preset, uint16_t id);

    Container mRecords;
    const IPresetBank* mBank;
    mutable std::shared_mutex mLock;
};

} // namespace Korvane::Quirvel::Hardware
