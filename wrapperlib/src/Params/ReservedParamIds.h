#pragma once
// The resolved ids of the reserved parameters: per slot set, for 3 slots,
// the slot-qualified id of every slot-reserved, reserved VST and reserved
// internal kind (-1: the slot's instrument does not declare it), and the
// MIDI-controller ids (14 names x 17 entries: the name for all channels,
// then "Channel<c>_<name>" for c = 1..16). Filled when a slot gets its
// instrument, exchanged between the sets when a loaded set becomes current.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "wrapperlib/Params/ReservedParamNames.h"

namespace Korvane::WrapperLib {

inline constexpr uint32_t kReservedSlotCount = 3;
inline constexpr uint32_t kMidiControllerEntryCount = 17;

struct ReservedIdTables
{
    std::array<int32_t, kReservedSlotCount * kSlotReservedParamCount> mSlotReservedIds;
    std::array<int32_t, kReservedSlotCount * kReservedVstParamCount> mReservedVstIds;
    std::array<int32_t, kReservedSlotCount * kReservedInternalParamCount> mReservedInternalIds;
    std::array<std::optional<uint32_t>, kReservedSlotCount * kMidiControllerParamCount * kMidiControllerEntryCount>
        mMidiControllerIds;
    int32_t mSetIndex = 0;
    uint32_t mSlotCount = kReservedSlotCount;
};

// One table set with every id -1 and every MIDI-controller entry absent.
ReservedIdTables CreateReservedIdTables(int32_t setIndex);

// Fills one slot's rows from the instrument's parameter names (instrument 0:
// all absent). Slot 0 also gets its MIDI-controller ids. Slots above 2 are
// ignored.
void FillReservedIds(uint32_t instrumentId, ReservedIdTables& tables, uint32_t slot);

// The parameter assigned to a controller number on a channel by the part
// product's own MIDI preferences, or -1.
using MidiAssignmentLookup = std::function<int32_t(int32_t controller, int32_t channel)>;

// Fills the MIDI-controller ids of part slot 1 or 2: from the part's own
// parameter names, else through the main instrument's controller binding of
// that name and the part product's assignment of that controller
// (`partAssignments` may be empty: no preference file).
void FillPartMidiControllerIds(uint32_t mainInstrumentId, uint32_t partInstrumentId, ReservedIdTables& tables,
                               uint32_t slot, const MidiAssignmentLookup& partAssignments);

// The same, the part product's assignments read from its MIDI preference
// file (the first of the three candidates below that opens; none: only the
// part's own names count) into a configuration manager of its own, which
// then selects its configuration as for no named controller.
// `programData` is the program-data folder, `libraryHostName` the display
// name with version of the preset-library host product.
void FillPartMidiControllerIds(uint32_t mainInstrumentId, uint32_t partInstrumentId, ReservedIdTables& tables,
                               uint32_t slot, const std::string& partName, const std::string& programData,
                               const std::string& libraryHostName);
// The same with the program-data folder of the resource folders and the
// product table's preset-library host.
void FillPartMidiControllerIds(uint32_t mainInstrumentId, uint32_t partInstrumentId, ReservedIdTables& tables,
                               uint32_t slot, const std::string& partName);

// The MIDI preference file of a part product: the first of the three
// candidate files that can be opened, and whether it is a user file (else a
// factory file). `programData` is the program-data folder, `partName` the
// part product's display name, `libraryHostName` the display name with
// version of the preset-library host product.
std::optional<std::pair<std::string, bool>> FindPartMidiPreferenceFile(const std::string& programData,
                                                                        const std::string& partName,
                                                                        const std::string& libraryHostName);

// With `exchange`, swaps the slot's rows of all four tables between the sets.
void ExchangeSlotReservedIds(ReservedIdTables& set0, ReservedIdTables& set1, uint32_t slot, bool exchange);

// Lookups by kind; absent for a slot above 2, a kind beyond its family or an
// undeclared parameter.
std::optional<uint32_t> GetReservedSlotParamId(const ReservedIdTables& tables, uint32_t kind, uint32_t slot);
std::optional<uint32_t> GetReservedVstParamId(const ReservedIdTables& tables, uint32_t kind, uint32_t slot);
std::optional<uint32_t> GetReservedInternalParamId(const ReservedIdTables& tables, uint32_t kind, uint32_t slot);
// `nameIndex` in the MIDI-controller name order, `entry` 0 (all channels) or a channel 1..16.
std::optional<uint32_t> GetMidiControllerParamId(const ReservedIdTables& tables, uint32_t slot, uint32_t nameIndex,
                                                 uint32_t entry);

// The name of the MIDI-controller entry: the name itself, or "Channel<c>_<name>".
std::string MidiControllerEntryName(uint32_t nameIndex, uint32_t entry);

} // namespace Korvane::WrapperLib
