// The record through which every oscillator finds user wavetable or sample
// data: the voice engine owns the buffer (one fixed arena) and publishes
// what it holds.
#pragma once

#include <cstdint>

namespace Korvane::quirvel_main {

struct SampleMemory {
    static constexpr std::uint32_t kCapacity = 389120;

    std::uint64_t length = 0;        // bytes of valid data (at most kCapacity)
    const void* read = nullptr;      // where the oscillators read; null when invalid
    std::uint8_t valid = 0;
    std::uint8_t* buffer = nullptr;  // kCapacity bytes owned by the voice engine
};

}  // namespace Korvane::quirvel_main
