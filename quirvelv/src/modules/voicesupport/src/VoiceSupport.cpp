/*
 * Maps 16-bit model values to table entries and runs the glide and limiter steps. The four lookups
 * share one template and differ only in table and rounding constant. The signal routines keep
 * nothing between calls themselves, so the caller must hand back the same state array or envelope
 * each time.
 */
#include "voicesupport/VoiceSupport.h"

#include <algorithm>
#include <cmath>

namespace Korvane::quirvel_main {
namespace {

template <unsigned N>
std::uint16_t Lookup(std::uint16_t v, unsigned c, const std::uint16_t (&table)[N]) noexcept
{
    // Since v >> 1 is at most 32767, any c below N keeps the index below N: 65535 with N = 9 and c
    // = 4 gives 294907 >> 15 = 8.
    const std::uint32_t index = ((static_cast<std::uint32_t>(v) >> 1) * N + c) >> 15;
    return table[index < N ? index : N - 1];
}

constexpr std::uint16_t kLfoWave[9] = {0, 7282, 14563, 29127, 50972, 58253, 36408, 43690, 65535};

constexpr std::uint16_t kGlide[12] = {65535, 63108, 60681, 58253, 53399, 50972,
                                      46117, 43690, 38836, 36408, 31554, 24272};

constexpr std::uint16_t kOsc1Type[24] = {0,     2260,  4520,  6779,  9039,  11299, 13559, 15819,
                                         20338, 22598, 24858, 27118, 29378, 31638, 0,     47456,
                                         49716, 51976, 54236, 56496, 58756, 61015, 63275, 65535};

// k * 65535 / 26, rounded to nearest.
struct SyncRateTable {
    std::uint16_t values[27];
    constexpr SyncRateTable() : values{}
    {
        // Numerator and divisor are doubled so that the added 26 is half of 52: k = 1 gives 131096
        // / 52 = 2521.
        for (unsigned k = 0; k < 27; ++k)
            values[k] = static_cast<std::uint16_t>((k * 65535u * 2u + 26u) / 52u);
    }
};
constexpr SyncRateTable kSyncRate{};

}  // namespace

std::uint16_t LfoWaveValue(std::uint16_t v) noexcept { return Lookup(v, 4, kLfoWave); }
std::uint16_t SyncRateValue(std::uint16_t v) noexcept { return Lookup(v, 13, kSyncRate.values); }
std::uint16_t GlideValue(std::uint16_t v) noexcept { return Lookup(v, 5, kGlide); }
std::uint16_t Osc1TypeValue(std::uint16_t v) noexcept { return Lookup(v, 11, kOsc1Type); }

void FollowThree(float state[4], const float target[4]) noexcept
{
    state[0] = target[0];
    for (int k = 1; k < 4; ++k) {
        const float d = target[k] - state[k];
        const float c = std::min(2.0f * std::fabs(d), 1.0f);
        // A distance of 0.4 gives c = 0.8 and a fraction of 0.16. Below about 0.316 the 0.1 floor
        // takes over, so the glide keeps closing in near the target.
        state[k] = state[k] + std::max(c * c * 0.25f, 0.1f) * d;
    }
}

void SoftLimit(float& envelope, float gain, float* samples, std::size_t count, float restart) noexcept
{
    float env = envelope;
    for (std::size_t k = 0; k < count; ++k) {
        const float y = gain * samples[k];
        const float d = std::fabs(y) - env;
        env = env + (d > 0.0f ? 0.05f : 0.00002f) * d;
        // Only a NaN differs from itself; options such as -ffast-math may remove this test.
        if (!(env == env))
            env = restart;
        samples[k] = 0.8f * (env > 1.0f ? y / env : y);
    }
    envelope = env;
}

void SoftLimit16(float& envelope, float gain, float samples[16]) noexcept
{
    SoftLimit(envelope, gain, samples, 16, 0.0f);
}

}  // namespace Korvane::quirvel_main
