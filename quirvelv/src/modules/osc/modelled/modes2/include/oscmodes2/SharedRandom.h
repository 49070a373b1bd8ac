// The two process-wide linear congruential generators of the modelled modes.
// Each is one state shared by every voice and mode that draws from it. The
// state is an atomic word read once and written back once per block, so
// several engine instances on different threads never race on it (a lost
// update only repeats a few noise values); inside a block a local copy is
// advanced.
#pragma once

#include <atomic>
#include <cstdint>

namespace Korvane::fw_dsp {

// next = 1103515245 x state + 12345 (mod 2^32), first state 54321. Drawn by
// the Karplus string exciter and the noise mode.
class NoiseRandom {
public:
    static constexpr std::uint32_t kSeed = 54321u;

    static std::uint32_t Next(std::uint32_t state) noexcept { return 1103515245u * state + 12345u; }
    // The signed 16-bit value formed by bits 15..30 of a state.
    static std::int16_t Value(std::uint32_t state) noexcept
    {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(state >> 15));
    }

    static std::uint32_t Load() noexcept { return state_.load(std::memory_order_relaxed); }
    static void Store(std::uint32_t s) noexcept { state_.store(s, std::memory_order_relaxed); }

    // A block's worth of draws on a local copy of the shared state.
    class Scope {
    public:
        Scope() noexcept : s_(Load()) {}
        ~Scope() { Store(s_); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        // Advances the state and returns the signed 16-bit value of it.
        std::int16_t Draw() noexcept
        {
            s_ = Next(s_);
            return Value(s_);
        }

    private:
        std::uint32_t s_;
    };

private:
    static inline std::atomic<std::uint32_t> state_{kSeed};
};

}  // namespace Korvane::fw_dsp

namespace Korvane::modeled {

// next = 1664525 x state + 1013904223 (mod 2^32). Drawn by the speech
// engine's linear-prediction synthesiser for the sign of its noise.
class SpeechRandom {
public:
    static constexpr std::uint32_t kSeed = 0u;

    static std::uint32_t Next(std::uint32_t state) noexcept { return 1664525u * state + 1013904223u; }

    static std::uint32_t Load() noexcept { return state_.load(std::memory_order_relaxed); }
    static void Store(std::uint32_t s) noexcept { state_.store(s, std::memory_order_relaxed); }

private:
    static inline std::atomic<std::uint32_t> state_{kSeed};
};

}  // namespace Korvane::modeled
