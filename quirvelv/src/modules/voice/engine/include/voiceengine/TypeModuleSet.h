// The oscillator-type modules of one voice: a table indexed by type and slot
// (24 types usable by slot 1, 30 by slot 2) and the modules behind it. Types
// whose oscillator is not built yet are held by silent placeholders; every
// entry is its own object, so the in-use flags of the two slots never meet.
// A real module set installs its modules with Install.
#pragma once

#include <cstdint>

#include "oscslot/IQuirvModule.h"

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
    static constexpr int kTempoParam = 1;

    TypeModuleSet() noexcept
    {
        int n = 0;
        for (int t = 0; t < kSlot1Types; ++t)
            table_[t][0] = &placeholders_[n++];
        for (int t = 0; t < kSlot2Types; ++t)
            table_[t][1] = &placeholders_[n++];
        for (int t = kSlot1Types; t < kSlot2Types; ++t)
            table_[t][0] = nullptr;
    }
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

    // Replaces a placeholder by a real module (construction time only).
    void Install(int slot, int type, IQuirvModule* module) noexcept
    {
        if (module != nullptr && type >= 0 && type < TypeCount(slot))
            table_[type][slot] = module;
    }
    // Free-run byte of a module that has one (construction time only).
    void AddFreeRunByte(std::uint8_t* byte) noexcept
    {
        if (byte != nullptr && freeRunCount_ < kFreeRunModules)
            freeRun_[freeRunCount_++] = byte;
    }

    void SetFreeRun(bool on) noexcept
    {
        for (int i = 0; i < freeRunCount_; ++i)
            *freeRun_[i] = on ? 1 : 0;
    }

private:
    IQuirvModule* table_[kSlot2Types][2] = {};
    DefaultQuirvModule<32, 96000> placeholders_[kSlot1Types + kSlot2Types];
    std::uint8_t* freeRun_[kFreeRunModules] = {};
    int freeRunCount_ = 0;
};

}  // namespace Korvane::quirvel_main
