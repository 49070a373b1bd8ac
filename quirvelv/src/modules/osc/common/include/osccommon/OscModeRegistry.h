// How a mode is made: each mode library fills a registry entry per mode it
// builds (construction into caller-given memory, size, alignment, and the
// mode's own descriptor rows). Mode banks are built from a registry; modes
// without an entry are held by a silent stand-in.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <new>

#include "mapping/Mappings.h"
#include "osccommon/OscMode.h"

namespace Korvane::quirvel_main {

struct OscModeFactory {
    // Constructs the mode at `where` (size and alignment below) with its
    // descriptor rows; returns its interface.
    IQuirvModule* (*construct)(void* where, const fw_dsp::MappedParam* descriptors) = nullptr;
    std::uint32_t bytes = 0;
    std::uint32_t align = 0;
    // The mode's descriptor rows (OscModeParamCount(id) of them): mapping,
    // range and default raw value of each kernel parameter.
    const fw_dsp::MappedParam* descriptors = nullptr;
    // The free-run byte of a mode constructed at `where`, for modes whose
    // kernel has one (null otherwise): 1 lets the oscillator run on across
    // notes, 0 restarts it at its start phase on every note start.
    std::uint8_t* (*freeRunByte)(void* where) = nullptr;

    bool IsBuilt() const noexcept { return construct != nullptr; }
};

// Factory of mode class `Mode`, constructed as Mode(const MappedParam*).
template <class Mode>
constexpr OscModeFactory MakeOscModeFactory(const fw_dsp::MappedParam* descriptors) noexcept
{
    static_assert(alignof(Mode) <= 16, "modes are placed in 16-byte aligned arenas");
    OscModeFactory f;
    f.construct = [](void* where, const fw_dsp::MappedParam* d) -> IQuirvModule* {
        return static_cast<IQuirvModule*>(::new (where) Mode(d));
    };
    f.bytes = static_cast<std::uint32_t>(sizeof(Mode));
    f.align = static_cast<std::uint32_t>(alignof(Mode));
    f.descriptors = descriptors;
    if constexpr (requires(Mode& m) {
                      { m.freeRunning } -> std::same_as<std::uint8_t&>;
                  })
        f.freeRunByte = [](void* where) -> std::uint8_t* { return &static_cast<Mode*>(where)->freeRunning; };
    return f;
}

class OscModeRegistry {
public:
    // Entry of mode `id` (a later registration replaces an earlier one).
    void Register(OscModeId id, const OscModeFactory& factory) noexcept
    {
        if (static_cast<int>(id) < kOscModeCount)
            entries_[static_cast<int>(id)] = factory;
    }
    const OscModeFactory& Get(OscModeId id) const noexcept { return entries_[static_cast<int>(id)]; }
    bool IsBuilt(OscModeId id) const noexcept
    {
        return static_cast<int>(id) < kOscModeCount && entries_[static_cast<int>(id)].IsBuilt();
    }

    // The process-wide registry that the engine builds its banks from; the
    // mode libraries' Register...OscModes functions fill it at start-up.
    static OscModeRegistry& Global() noexcept;

private:
    OscModeFactory entries_[kOscModeCount] = {};
};

// Fills the engine's descriptor table (kOscDescriptorRows rows, in mode
// order): each built mode's own rows, the linear unit-range default rows for
// the others.
void BuildOscDescriptorTable(const OscModeRegistry& registry, fw_dsp::MappedParam* table) noexcept;

}  // namespace Korvane::quirvel_main
