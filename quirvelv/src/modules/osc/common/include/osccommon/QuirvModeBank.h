// The modes of one voice: one module of every type for each slot that offers
// it (separate objects per slot), all built in advance in an arena, and the
// table [type][slot] through which the voice switches a slot's type by
// repointing it. Types whose mode is not built are held by silent stand-ins.
#pragma once

#include <cstddef>
#include <cstdint>

#include "osccommon/OscModeRegistry.h"
#include "voicesupport/ModuleAllocator.h"

namespace Korvane::quirvel_main {

class QuirvModeBank {
public:
    // Arena bytes one bank takes from its allocator with this registry (each
    // mode rounded up to the 16-byte arena granule).
    static std::size_t RequiredBytes(const OscModeRegistry& registry) noexcept;

    // Builds every registered mode from `allocator`. `descriptorTable` is the
    // engine's table of kOscDescriptorRows rows (BuildOscDescriptorTable);
    // without one each mode gets its factory's own rows. Throws
    // std::bad_alloc when the arena is too small.
    QuirvModeBank(const OscModeRegistry& registry, IAllocator& allocator,
                  const fw_dsp::MappedParam* descriptorTable = nullptr);
    ~QuirvModeBank();
    QuirvModeBank(const QuirvModeBank&) = delete;
    QuirvModeBank& operator=(const QuirvModeBank&) = delete;

    // Module of type `type` in slot `slot` (0: oscillator 1, 1: oscillator 2);
    // null where the slot has no such type.
    IQuirvModule* Get(int type, int slot) const noexcept
    {
        if (slot < 0 || slot >= kOscSlotCount || type < 0 || type >= kOsc2TypeCount)
            return nullptr;
        return table_[type][slot];
    }
    // The mode's own instance for a slot (the stand-in when not built).
    IQuirvModule* Mode(OscModeId id, int slot) const noexcept
    {
        if (slot < 0 || slot >= kOscSlotCount || static_cast<int>(id) >= kOscModeCount)
            return nullptr;
        return modes_[static_cast<int>(id)][slot];
    }
    // Free-run byte of the mode's instance for a slot; null when the mode
    // has none or is not built.
    std::uint8_t* FreeRunByte(OscModeId id, int slot) const noexcept
    {
        if (slot < 0 || slot >= kOscSlotCount || static_cast<int>(id) >= kOscModeCount)
            return nullptr;
        return freeRun_[static_cast<int>(id)][slot];
    }
    // Is the module at [type][slot] a built mode (not a stand-in)?
    bool IsBuilt(int type, int slot) const noexcept
    {
        const OscModeId id = OscModeOfType(slot, type);
        return id != OscModeId::Count && built_[static_cast<int>(id)][slot];
    }

private:
    IQuirvModule* table_[kOsc2TypeCount][kOscSlotCount] = {};
    IQuirvModule* modes_[kOscModeCount][kOscSlotCount] = {};
    bool built_[kOscModeCount][kOscSlotCount] = {};
    std::uint8_t* freeRun_[kOscModeCount][kOscSlotCount] = {};
    SilentQuirvModule<kOscBlock, kOscRate> standIns_[kOscModeCount][kOscSlotCount];
};

}  // namespace Korvane::quirvel_main
