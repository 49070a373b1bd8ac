// The dice of the sequencer module: a 32-bit Mersenne twister that draws a
// new "Dice_Seed" when the dice are launched.
//
// It starts from the fixed seed 5489 and is reseeded from the operating
// system's non-deterministic source once per prepare, so two instances
// prepared together draw different seeds. The seed source is a hook so a
// test (or a deterministic render) can supply its own. Each instance owns
// its generator; nothing is shared.
#pragma once

#include <cstdint>
#include <random>

class DiceLauncher {
public:
    // Returns one 32-bit seed; called once per prepare.
    using SeedSource = std::uint32_t (*)(void* context);

    static constexpr std::uint32_t kStartSeed = 5489u;

    DiceLauncher() noexcept;

    // The inclusive bounds of a draw (start 0..32767); low must not exceed high.
    void SetRange(std::int16_t low, std::int16_t high) noexcept;
    std::int16_t Low() const noexcept { return low_; }
    std::int16_t High() const noexcept { return high_; }

    // Replaces the seed source (null restores the operating system's).
    void SetSeedSource(SeedSource source, void* context) noexcept;
    // Reseeds from the seed source: call once per prepare, not on the audio thread.
    void ReseedFromSource();
    void Reseed(std::uint32_t seed) noexcept { engine_.seed(seed); }

    // One uniform draw from the range (audio thread: no allocation).
    std::int16_t Draw() noexcept;

    // The operating system's non-deterministic 32-bit seed.
    static std::uint32_t SystemSeed(void* context);

private:
    std::mt19937 engine_;
    std::int16_t low_ = 0;
    std::int16_t high_ = 32767;
    SeedSource source_ = &DiceLauncher::SystemSeed;
    void* context_ = nullptr;
};
