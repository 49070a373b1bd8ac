// A fixed bit set of parameters that a module changed by itself (not by the
// host). The product engine scans it after every block, reports each marked
// parameter to the host and clears the bit once the report was queued.
// Stored in 64-bit words so that whole groups can be skipped at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Korvane::quirvel_main {

template <std::size_t Bits>
class ChangedBitSet {
public:
    static constexpr std::size_t kBits = Bits;
    static constexpr std::size_t kWords = (Bits + 63) / 64;

    // Out-of-range bits are ignored.
    void Set(std::size_t bit) noexcept
    {
        if (bit < Bits)
            words[bit >> 6] |= std::uint64_t{1} << (bit & 63);
    }
    void Reset(std::size_t bit) noexcept
    {
        if (bit < Bits)
            words[bit >> 6] &= ~(std::uint64_t{1} << (bit & 63));
    }
    bool Test(std::size_t bit) const noexcept
    {
        return bit < Bits && ((words[bit >> 6] >> (bit & 63)) & 1u) != 0;
    }
    bool Any() const noexcept
    {
        for (std::uint64_t w : words)
            if (w != 0)
                return true;
        return false;
    }
    void ClearAll() noexcept { words.fill(0); }

    std::array<std::uint64_t, kWords> words{};
};

}  // namespace Korvane::quirvel_main
