// Small pieces shared by the native oscillator kernels: the band-limited
// wave table addressed by a flat index, the 16-bit fixed-point table read,
// the noise and random generators, the soft clip, the glide of the
// controls and the frame of the float oscillators that glide three controls.
#pragma once

#include <cmath>
#include <cstdint>

#include "dsptables/BasicWaveTables.h"
#include "modsources/ValueSmoothers.h"
#include "osccommon/OscMode.h"

namespace Korvane::fw_dsp {

// The band-limited single-cycle waves (512 signed 16-bit samples each) by
// flat index shape x 32 + band: shapes 0 saw, 1 square, 2 triangle, 3 sine;
// band b serves the notes 4b .. 4b + 3. Out-of-range indices wrap.
inline const std::int16_t* BandLimitedWaveTable(int index) noexcept
{
    const int i = index & (kBasicWaveShapes * kBasicWaveColumns - 1);
    return BasicWaveTables[i >> 5][i & 31];
}

// Band of a note for the wave tables: (trunc(note) >> 2) & 31.
inline int WaveBandOfNote(float note) noexcept { return BasicWaveColumn(static_cast<double>(note)); }

// Phase increment of a 2^32 phase accumulator: trunc(hz x factor), 0 for
// negative or non-numeric frequencies.
inline std::uint32_t PhaseIncrement(float hz, float factor) noexcept
{
    const double v = static_cast<double>(hz * factor);
    if (!(v > 0.0))
        return 0;
    if (v >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(v);
}

// Start phase of a 2^32 accumulator from a phase in cycles.
inline std::uint32_t PhaseFromCycles(float p) noexcept
{
    const double v = static_cast<double>(p) * 4294967296.0;
    if (!(v > 0.0))
        return 0;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(v));
}

// One sample of a 512-sample 16-bit wave at a 32-bit phase: 9-bit index,
// 16-bit fraction, the difference taken as a 16-bit value.
inline std::int32_t ReadWave16(const std::int16_t* t, std::uint32_t phase) noexcept
{
    const std::uint32_t i = phase >> 23;
    const std::uint32_t n = (i + 1u) & 511u;
    const std::int32_t u = static_cast<std::int32_t>((phase >> 7) & 0xFFFFu);
    const std::int32_t a = t[i];
    const std::int32_t d = static_cast<std::int16_t>(t[n] - t[i]);
    return a + ((d * u) >> 16);
}

// trunc(v x 32767) limited to the signed 16-bit range a Q15 control can hold
// (a full-scale raw value reads 1.0000458 and would pass 32767).
inline std::int32_t ToQ15(float v) noexcept
{
    const float s = v * 32767.0f;
    if (!(s > -32767.0f))
        return -32767;
    if (s >= 32767.0f)
        return 32767;
    return static_cast<std::int32_t>(s);
}

inline std::uint32_t XorShift32(std::uint32_t x) noexcept
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// The granular modes' random generator (linear congruential, mod 2^32).
inline std::uint32_t GrainLcg(std::uint32_t x) noexcept { return 196314165u * x + 907633515u; }

// x minus its truncation toward zero.
inline float Frac(float x) noexcept { return x - std::trunc(x); }

// x - x|x|/4 on x limited to [-2, 2]: S(+-2) = +-1.
inline float SoftClip2(float x) noexcept
{
    x = x < -2.0f ? -2.0f : (x > 2.0f ? 2.0f : x);
    return x - x * std::fabs(x) * 0.25f;
}

// Value a smoother holds before its first target.
inline constexpr float kSmootherStart = 1e-12f;

template <class S>
inline bool SmootherSettled(const S& s) noexcept
{
    return s.current == s.target;
}

// Frame of the float oscillators that glide their three controls once per
// block (Harm, Bass, SawX): a parameter change sets its control's target to
// the parameter's fraction, a reset sends the targets back to 0, the pitch
// is kept for the next render, and the oscillator runs free across notes
// unless its free-run byte is cleared (each kernel restarts its phases then).
template <int B, int R>
class GlidedFloatOsc : public OscModule<B, R, 3> {
    using Frame = OscModule<B, R, 3>;

public:
    GlidedFloatOsc(const MappedParam* d, quirvel_main::OscModeId id) noexcept
        : Frame(d, quirvel_main::OscModeGain(id))
    {
    }

    void Init() noexcept override {}
    // The slot re-sends the parameters when it selects the mode again.
    void Reset() noexcept override
    {
        for (int i = 0; i < 3; ++i)
            glide.SetTarget(i, 0.0f);
    }
    void ProcessParams() noexcept override
    {
        for (int i = 0; i < 3; ++i)
            if (this->IsParamChanged(i))
                glide.SetTarget(i, this->Fraction(i));
    }
    void SetPitch(float hz, float note) noexcept override
    {
        Frame::SetPitch(hz, note);
        inputFrequency = hz;
    }
    void SetPhase(float p) noexcept override { startPhase = p; }
    void Trigger(bool) noexcept override {}

    static constexpr float kSamplePeriod = 1.0f / static_cast<float>(R);

    ParamGlide3 glide;
    float inputFrequency = 440.0f;
    float startPhase = 0.0f;
    std::uint8_t freeRunning = 1;
};

}  // namespace Korvane::fw_dsp
