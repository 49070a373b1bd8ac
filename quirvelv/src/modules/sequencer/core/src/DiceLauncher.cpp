/*
 * Draws uniformly from a settable inclusive 16-bit range. The engine runs from a fixed start seed
 * until ReseedFromSource feeds it one from the current seed source.
 */
#include "seqcore/DiceLauncher.h"

#include <limits>

DiceLauncher::DiceLauncher() noexcept : engine_(kStartSeed) {}

void DiceLauncher::SetRange(std::int16_t low, std::int16_t high) noexcept
{
    // A reversed range is ignored and the previous one stays.
    if (low > high)
        return;
    low_ = low;
    high_ = high;
}

void DiceLauncher::SetSeedSource(SeedSource source, void* context) noexcept
{
    // A null source selects the system seed again and drops the context.
    source_ = source != nullptr ? source : &DiceLauncher::SystemSeed;
    context_ = source != nullptr ? context : nullptr;
}

void DiceLauncher::ReseedFromSource()
{
    engine_.seed(source_(context_));
}

std::uint32_t DiceLauncher::SystemSeed(void*)
{
    std::random_device device;
    return static_cast<std::uint32_t>(device());
}

std::int16_t DiceLauncher::Draw() noexcept
{
    const std::uint64_t n = static_cast<std::uint64_t>(static_cast<std::int32_t>(high_) - low_) + 1u;
    if (n == 65536u)
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(engine_()));
    // Rejection keeps the draw uniform when n does not divide 2^32.
    const std::uint32_t limit = std::numeric_limits<std::uint32_t>::max() / static_cast<std::uint32_t>(n);
    // With n = 6 the limit is 715827882, so values from 4294967292 up are drawn again; a power of
    // two rejects nothing.
    const bool divides = ((std::uint64_t{1} << 32) % n) == 0;
    std::uint32_t x = 0;
    do {
        x = static_cast<std::uint32_t>(engine_());
    } while (!divides && x / n >= limit);
    return static_cast<std::int16_t>(low_ + static_cast<int>(x % n));
}
