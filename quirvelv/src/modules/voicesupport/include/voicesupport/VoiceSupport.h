// Small routines shared by the voice engine and the voice, oscillator and
// effect modules: model index, enumeration lookups from 16-bit model values
// to the values the voice firmware uses, and two signal routines of the
// oscillator models.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Korvane::quirvel_main {

// Model word index of synth parameter `w`: the identity.
constexpr std::uint32_t ModelIndex(std::uint32_t w) noexcept { return w; }

// Enumeration lookups: index = (((v >> 1) * N + c) >> 15), result = table[index].
std::uint16_t LfoWaveValue(std::uint16_t v) noexcept;   // LFO1_Wave, 9 entries
std::uint16_t SyncRateValue(std::uint16_t v) noexcept;  // LFO1_RateSync, 27 entries
std::uint16_t GlideValue(std::uint16_t v) noexcept;     // Osc_Glide, 12 entries
std::uint16_t Osc1TypeValue(std::uint16_t v) noexcept;  // Osc1_Type, 24 entries

// Glides values 1..3 of `state` toward `target`; value 0 follows at once.
// The fraction of the distance covered per call is max((2|d|)^2 / 4 capped at
// 0.25, 0.1).
void FollowThree(float state[4], const float target[4]) noexcept;

// Soft limiter over 16 samples in place: y = gain * x, a peak follower with a
// fast attack (0.05) and a slow release (0.00002), and x = 0.8 * y / envelope
// while the envelope is above 1. The envelope persists between calls.
void SoftLimit16(float& envelope, float gain, float samples[16]) noexcept;

// The same limiter over `count` samples. An envelope that stops being a
// number (a NaN sample) starts again at `restart`, so it cannot stick;
// SoftLimit16 restarts at 0.
void SoftLimit(float& envelope, float gain, float* samples, std::size_t count, float restart) noexcept;

// The oscillator-module interface `IQuirvModule` (with its type accessors)
// is declared in oscslot/IQuirvModule.h.

}  // namespace Korvane::quirvel_main
