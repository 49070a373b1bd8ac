// The oscillator-type modules of one voice: a table indexed by type and slot
// (24 types usable by slot 1, 30 by slot 2) and the modules behind it. Every
// mode the registry offers is built here once, for each slot that offers it,
// in an arena of the set's own sized for exactly those modes; types whose
// mode is not built answer through a silent stand-in. Every entry is its own
// object, so the in-use flags of the two slots never meet, and selecting a
// type only repoints the slot: nothing is allocated after construction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "osccommon/QuirvModeBank.h"
#include "oscslot/IQuirvModule.h"
#include "voicesupport/ModuleAllocator.h"

namespace Korvane::quirvel_main {

class TypeModuleSet {
public:
    static constexpr int kSlot1Types = 24;
    static constexpr int kSlot2Types = 30;
    static constexpr int kFreeRunModules = 17;
    // The tempo-synchronised granular types (slot 0-based, type index).
    static constexpr int kTempoModules = 4;
    static constexpr int kTempoSlot[kTempoModules] = {0, 0, 1, 1};
    static constexpr int kTempoType[kTempoModules] = {22, 23, 28, 29};

    // Builds every mode of `registry` (construction time only), each on its
    // rows of `descriptorTable` (the engine's table of kOscDescriptorRows
    // rows, BuildOscDescriptorTable) or, without one, on the rows its library
    // registered. Throws std::bad_alloc when the mode arena cannot be had.
    explicit TypeModuleSet(const OscModeRegistry& registry, const fw_dsp::MappedParam* descriptorTable = nullptr);
    TypeModuleSet(const TypeModuleSet&) = delete;
    TypeModuleSet& operator=(const TypeModuleSet&) = delete;

    static constexpr int TypeCount(int slot) noexcept { return slot == 0 ? kSlot1Types : kSlot2Types; }

    // Module of type `type` in slot `slot` (0 or 1); the type is limited to
    // the slot's range.
    IQuirvModule* Get(int slot, int type) const noexcept
    {
        const int n = TypeCount(slot);
        if (type < 0)
            type = 0;
        if (type >= n)
            type = n - 1;
        return table_[type][slot];
    }

    // Is the module behind (slot, type) a built mode (not a stand-in)?
    bool IsBuilt(int slot, int type) const noexcept { return bank_.IsBuilt(type, slot); }
    const QuirvModeBank& Bank() const noexcept { return bank_; }
    // Bytes of the mode arena.
    std::size_t ArenaBytes() const noexcept { return arenaBytes_; }

    // Replaces a table entry by another module (construction time only).
    void Install(int slot, int type, IQuirvModule* module) noexcept
    {
        if (module != nullptr && type >= 0 && type < TypeCount(slot))
            table_[type][slot] = module;
    }
    // Free-run byte of a module that has one (construction time only; the
    // constructor registers those of every built mode).
    void AddFreeRunByte(std::uint8_t* byte) noexcept
    {
        if (byte != nullptr && freeRunCount_ < kFreeRunModules)
            freeRun_[freeRunCount_++] = byte;
    }

    // On: the oscillators run on across notes; off: each restarts at its
    // start phase when a note starts.
    void SetFreeRun(bool on) noexcept
    {
        for (int i = 0; i < freeRunCount_; ++i)
            *freeRun_[i] = on ? 1 : 0;
    }
    int FreeRunCount() const noexcept { return freeRunCount_; }

private:
    struct alignas(16) Granule {
        std::byte bytes[16];
    };
    struct ArenaTag {};

    std::size_t arenaBytes_;
    std::unique_ptr<Granule[]> arena_;
    ModuleAllocator<16, ArenaTag> allocator_;
    QuirvModeBank bank_;
    IQuirvModule* table_[kSlot2Types][2] = {};
    std::uint8_t* freeRun_[kFreeRunModules] = {};
    int freeRunCount_ = 0;
};

}  // namespace Korvane::quirvel_main
