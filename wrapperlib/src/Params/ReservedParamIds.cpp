/*
 * Resolves fixed lists of parameter names to slot parameter ids once per instrument, so that later
 * lookups are plain array reads. Tables start out empty from CreateReservedIdTables, and
 * FillReservedIds then writes one slot's row. It writes MIDI controller cells for slot 0 only;
 * those of slots 1 and 2 come from FillPartMidiControllerIds, which can also use the part's MIDI
 * assignments. ExchangeSlotReservedIds trades one slot's rows between two tables, and the getters
 * answer nullopt for an index out of range or a name without an id.
 */
#include "wrapperlib/Params/ReservedParamIds.h"

#include <fstream>

#include "wrapperlib/Params/ParameterDescriptors.h"
#include "jucekorvanelib/Midi/MidiConfigManager.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "basictools/Resources.h"
#include "platform/PathConversion.h"

namespace Korvane::WrapperLib {

namespace {

// The product whose preset library hosts the parts' own files.
constexpr uint32_t kPresetLibraryHostProductId = 60;

// Cells of one slot in the flat MIDI table: each name has its entries side by side, and each slot
// has its names side by side.
constexpr std::size_t kMidiRow = kMidiControllerParamCount * kMidiControllerEntryCount;

// Slot 1, name 2, entry 3 is cell kMidiRow + 2 * kMidiControllerEntryCount + 3. Nothing is checked
// here, so callers keep each index within its range.
std::size_t MidiIndex(uint32_t slot, uint32_t nameIndex, uint32_t entry)
{
    return slot * kMidiRow + nameIndex * kMidiControllerEntryCount + entry;
}

// Writes every cell of the slot's row, with -1 where the set is null or lacks the name, so no id
// of a previous instrument remains. In a family of 4 names, slot 2 and kind 1 is cell 2 * 4 + 1 =
// 9.
template <std::size_t N, std::size_t Family>
void FillFamily(std::array<int32_t, N>& ids, const std::array<std::string_view, Family>& names,
                const InstrumentParamDesc* set, uint32_t slot)
{
    for (std::size_t kind = 0; kind < Family; ++kind)
    {
        int32_t id = -1;
        if (set != nullptr)
            if (auto local = set->GetParamIdFromName(std::string(names[kind])))
                id = static_cast<int32_t>(MakeSlotParamId(slot, *local));
        ids[slot * Family + kind] = id;
    }
}

template <std::size_t N>
std::optional<uint32_t> Lookup(const std::array<int32_t, N>& ids, std::size_t family, uint32_t kind, uint32_t slot)
{
    // Both checks are needed: in a family of 4, kind 5 of slot 0 would still lie inside the array,
    // but on kind 1 of slot 1.
    if (slot >= kReservedSlotCount || kind >= family)
        return std::nullopt;
    const int32_t id = ids[slot * family + kind];
    if (id == -1)
        return std::nullopt;
    return static_cast<uint32_t>(id);
}

// Swaps only the cells of one slot; the caller has checked that the slot is in range.
template <std::size_t N>
void SwapRow(std::array<int32_t, N>& a, std::array<int32_t, N>& b, std::size_t family, uint32_t slot)
{
    for (std::size_t k = 0; k < family; ++k)
        std::swap(a[slot * family + k], b[slot * family + k]);
}

bool CanOpen(const std::string& path)
{
    // Really opening the file, rather than asking whether it exists, also passes over one that
    // this process may not read.
    std::ifstream in(Platform::ToNativePath(path), std::ios::binary);
    return in.is_open();
}

} // namespace

// Entry 0 is the name itself, and a higher entry gets its channel as a prefix: entry 3 of a name
// "X" is "Channel3_X". `nameIndex` indexes the name table unchecked.
std::string MidiControllerEntryName(uint32_t nameIndex, uint32_t entry)
{
    const std::string name(kMidiControllerParams[nameIndex].name);
    return entry == 0 ? name : "Channel" + std::to_string(entry) + "_" + name;
}

ReservedIdTables CreateReservedIdTables(int32_t setIndex)
{
    ReservedIdTables tables;
    // The empty mark is -1 and not 0, because Lookup hands out 0 as an ordinary id.
    tables.mSlotReservedIds.fill(-1);
    tables.mReservedVstIds.fill(-1);
    tables.mReservedInternalIds.fill(-1);
    tables.mMidiControllerIds.fill(std::nullopt);
    tables.mSetIndex = setIndex;
    return tables;
}

void FillReservedIds(uint32_t instrumentId, ReservedIdTables& tables, uint32_t slot)
{
    if (slot >= kReservedSlotCount)
        return;
    // Instrument 0 stands for no instrument. Like an instrument that is not found, it gives a null
    // set, which clears the slot's row instead of leaving it alone.
    const InstrumentParamDesc* set =
        instrumentId == 0 ? nullptr : InstrumentParamDescArray::Get().FindInstrumentParamDesc(static_cast<int32_t>(instrumentId));
    FillFamily(tables.mSlotReservedIds, kSlotReservedParamNames, set, slot);
    FillFamily(tables.mReservedVstIds, kReservedVstParamNames, set, slot);
    FillFamily(tables.mReservedInternalIds, kReservedInternalParamNames, set, slot);
    // The MIDI cells of the other slots keep their content here, so after a change of part they
    // are stale until FillPartMidiControllerIds has run.
    if (slot != 0)
        return;
    for (uint32_t name = 0; name < kMidiControllerParamCount; ++name)
        for (uint32_t entry = 0; entry < kMidiControllerEntryCount; ++entry)
        {
            std::optional<uint32_t>& cell = tables.mMidiControllerIds[MidiIndex(slot, name, entry)];
            cell.reset();
            if (set != nullptr)
                if (auto local = set->GetParamIdFromName(MidiControllerEntryName(name, entry)))
                    cell = MakeSlotParamId(slot, *local);
        }
}

// Each cell is resolved in two stages. The part's own parameter of that name wins; otherwise the
// main instrument's parameter of that name leads to a controller number, and the part's assignment
// of that controller gives the parameter. Say the main instrument's parameter is 40 and is the
// all-channel entry of controller 7: if partAssignments(7, 0) answers 12, the cell becomes the
// slot id of parameter 12.
void FillPartMidiControllerIds(uint32_t mainInstrumentId, uint32_t partInstrumentId, ReservedIdTables& tables,
                               uint32_t slot, const MidiAssignmentLookup& partAssignments)
{
    if (slot != 1 && slot != 2)
        return;
    if (slot >= tables.mSlotCount)
        return;
    const InstrumentParamDescArray& store = InstrumentParamDescArray::Get();
    const InstrumentParamDesc* part = store.FindInstrumentParamDesc(static_cast<int32_t>(partInstrumentId));
    const InstrumentParamDesc* main = store.FindInstrumentParamDesc(static_cast<int32_t>(mainInstrumentId));
    const InstrumentParamDescProxy proxy;
    for (uint32_t name = 0; name < kMidiControllerParamCount; ++name)
        for (uint32_t entry = 0; entry < kMidiControllerEntryCount; ++entry)
        {
            std::optional<uint32_t>& cell = tables.mMidiControllerIds[MidiIndex(slot, name, entry)];
            // Cleared first, so that each `continue` below leaves the cell empty instead of
            // holding an id of the previous part.
            cell.reset();
            const std::string entryName = MidiControllerEntryName(name, entry);
            if (part != nullptr)
                if (auto local = part->GetParamIdFromName(entryName))
                {
                    cell = MakeSlotParamId(slot, *local);
                    continue;
                }
            // Without the main instrument or a lookup there is no second stage, and only names the
            // part itself has are filled.
            if (main == nullptr || !partAssignments)
                continue;
            const std::optional<uint32_t> mainLocal = main->GetParamIdFromName(entryName);
            if (!mainLocal)
                continue;
            // The first controller number (ascending) whose all-channel entry is that parameter.
            std::optional<int32_t> controller;
            for (const auto& [number, ids] : main->GetMidiChannelFamilies())
                if (!ids.empty() && ids[0] && *ids[0] == *mainLocal)
                {
                    controller = number;
                    break;
                }
            if (!controller)
                continue;
            const int32_t assigned = partAssignments(*controller, 0);
            // A negative answer means that the part assigns no parameter to this controller.
            if (assigned == -1 || assigned < 0)
                continue;
            // The number comes from the assignments and not from the part's descriptor, so it is
            // stored only if the part's instrument has such an index.
            if (!proxy.IsParamIndexOutOfRange(static_cast<int32_t>(partInstrumentId), static_cast<uint32_t>(assigned),
                                              true))
                cell = MakeSlotParamId(slot, static_cast<uint32_t>(assigned));
        }
}

void FillPartMidiControllerIds(uint32_t mainInstrumentId, uint32_t partInstrumentId, ReservedIdTables& tables,
                               uint32_t slot, const std::string& partName, const std::string& programData,
                               const std::string& libraryHostName)
{
    if ((slot != 1 && slot != 2) || slot >= tables.mSlotCount)
        return;
    JuceKorvaneLib::MidiConfigManager manager;
    // When no file is found the manager stays as constructed, and the cells are still filled from
    // the configuration it then holds.
    if (const auto file = FindPartMidiPreferenceFile(programData, partName, libraryHostName))
        manager.LoadMIDIConfigs(file->first, !file->second);
    manager.SelectConfigForController(std::string());
    // The lambda below keeps a reference into `manager`. That holds because the call uses the
    // lookup only while it runs and does not store it.
    const JuceKorvaneLib::MidiAssignmentConfig& config = manager.GetMidiConfig(false);
    FillPartMidiControllerIds(mainInstrumentId, partInstrumentId, tables, slot,
                              [&config](int32_t controller, int32_t channel) {
                                  return config.GetParamId(controller, channel);
                              });
}

void FillPartMidiControllerIds(uint32_t mainInstrumentId, uint32_t partInstrumentId, ReservedIdTables& tables,
                               uint32_t slot, const std::string& partName)
{
    // Supplies the program data folder and the library host's display name, then leaves the work
    // to the overload above.
    FillPartMidiControllerIds(mainInstrumentId, partInstrumentId, tables, slot, partName,
                              Resources::GetInstance().GetProgramDataPath(),
                              JuceKorvaneLib::GetProductDisplayName(kPresetLibraryHostProductId, true));
}

std::optional<std::pair<std::string, bool>> FindPartMidiPreferenceFile(const std::string& programData,
                                                                        const std::string& partName,
                                                                        const std::string& libraryHostName)
{
    const std::string base = programData + "/Korvane/";
    // In order of preference: the first file that opens is taken and the others are not read. The
    // flag is true only for the one in the part's "tmp" folder. With part P and host H, the last
    // path ends in "H/resources/P/resources/plugin.prefmidi.xml".
    const std::pair<std::string, bool> candidates[] = {
        {base + partName + "/tmp/plugin.prefmidi.xml", true},
        {base + partName + "/resources/plugin.prefmidi.xml", false},
        {base + libraryHostName + "/resources/" + partName + "/resources/plugin.prefmidi.xml", false},
    };
    for (const auto& candidate : candidates)
        if (CanOpen(candidate.first))
            return candidate;
    return std::nullopt;
}

// All four tables are swapped for the slot together, so its ids keep belonging to one instrument.
// The set index of each side stays where it is, and a second call with the same arguments undoes
// the first.
void ExchangeSlotReservedIds(ReservedIdTables& set0, ReservedIdTables& set1, uint32_t slot, bool exchange)
{
    if (!exchange || slot >= kReservedSlotCount)
        return;
    SwapRow(set0.mSlotReservedIds, set1.mSlotReservedIds, kSlotReservedParamCount, slot);
    SwapRow(set0.mReservedVstIds, set1.mReservedVstIds, kReservedVstParamCount, slot);
    SwapRow(set0.mReservedInternalIds, set1.mReservedInternalIds, kReservedInternalParamCount, slot);
    for (std::size_t i = 0; i < kMidiRow; ++i)
        std::swap(set0.mMidiControllerIds[slot * kMidiRow + i], set1.mMidiControllerIds[slot * kMidiRow + i]);
}

std::optional<uint32_t> GetReservedSlotParamId(const ReservedIdTables& tables, uint32_t kind, uint32_t slot)
{
    return Lookup(tables.mSlotReservedIds, kSlotReservedParamCount, kind, slot);
}

std::optional<uint32_t> GetReservedVstParamId(const ReservedIdTables& tables, uint32_t kind, uint32_t slot)
{
    return Lookup(tables.mReservedVstIds, kReservedVstParamCount, kind, slot);
}

std::optional<uint32_t> GetReservedInternalParamId(const ReservedIdTables& tables, uint32_t kind, uint32_t slot)
{
    return Lookup(tables.mReservedInternalIds, kReservedInternalParamCount, kind, slot);
}

std::optional<uint32_t> GetMidiControllerParamId(const ReservedIdTables& tables, uint32_t slot, uint32_t nameIndex,
                                                 uint32_t entry)
{
    // Every index is checked on its own, since an entry that is too large would otherwise read a
    // cell of the next name. The cell is already optional, so it is returned as it is, without a
    // -1 test.
    if (slot >= kReservedSlotCount || nameIndex >= kMidiControllerParamCount || entry >= kMidiControllerEntryCount)
        return std::nullopt;
    return tables.mMidiControllerIds[MidiIndex(slot, nameIndex, entry)];
}

} // namespace Korvane::WrapperLib
