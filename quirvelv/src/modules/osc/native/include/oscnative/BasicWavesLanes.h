// The basic-waves inner loop: two sawtooths read from one table and a sub
// read from another, each a 16-bit interpolated table read at a 32-bit phase.
// The plain loop is the reference; on processors with AVX2 eight samples are
// read at a time with the same integer arithmetic and the same roundings, so
// both give the same bits (picked once, when the module is loaded).
#pragma once

#include <cstdint>

#include "oscnative/NativeOscCommon.h"

namespace Korvane::fw_dsp::basicwaves {

// One block's reads. Waves whose gain is 0 are not read, their phases only
// move on (a zero wave adds exactly nothing: the sum is an exact integer, and
// a zero sub adds +0 to a sum that is never -0).
struct Reads
{
    const std::int16_t* main = nullptr;  // the sawtooths' table
    const std::int16_t* sub = nullptr;   // the sub's table
    std::int32_t g0 = 0, g1 = 0, gs = 0; // signed 16-bit gains
    std::uint32_t p0 = 0, p1 = 0, ps = 0;
    std::uint32_t i0 = 0, i1 = 0, is = 0;
};

constexpr float kQ30 = 1.0f / 1073741824.0f;

// n samples into out, the phases moved on by n increments.
inline void RenderPlain(Reads& r, float* out, std::uint32_t n) noexcept
{
    const std::int16_t* t = r.main;
    const std::int16_t* ts = r.sub;
    const std::int64_t g0 = r.g0, g1 = r.g1, gs = r.gs;
    std::uint32_t p0 = r.p0, p1 = r.p1, ps = r.ps;
    const std::uint32_t i0 = r.i0, i1 = r.i1, is = r.is;
    if (g1 == 0 && gs == 0) {
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::int64_t w0 = ReadWave16(t, p0);
            p0 += i0;
            out[i] = static_cast<float>(w0 * g0) * kQ30;
        }
        p1 += n * i1;
        ps += n * is;
    } else if (gs == 0) {
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::int64_t w0 = ReadWave16(t, p0);
            const std::int64_t w1 = ReadWave16(t, p1);
            p0 += i0;
            p1 += i1;
            out[i] = static_cast<float>(w0 * g0 + w1 * g1) * kQ30;
        }
        ps += n * is;
    } else {
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::int64_t w0 = ReadWave16(t, p0);
            const std::int64_t w1 = ReadWave16(t, p1);
            const std::int64_t w = ReadWave16(ts, ps);
            p0 += i0;
            p1 += i1;
            ps += is;
            const float main = static_cast<float>(w0 * g0 + w1 * g1) * kQ30;
            const float sub = static_cast<float>(w * gs) * kQ30;
            out[i] = main + sub;
        }
    }
    r.p0 = p0;
    r.p1 = p1;
    r.ps = ps;
}

// The same on AVX2 lanes; n a multiple of 8. Only call when HaveLanes().
void RenderLanes(Reads& r, float* out, std::uint32_t n) noexcept;

// Whether this processor runs RenderLanes (read once at load time).
bool HaveLanes() noexcept;

inline void Render(Reads& r, float* out, std::uint32_t n) noexcept
{
    if (n % 8 == 0 && HaveLanes())
        RenderLanes(r, out, n);
    else
        RenderPlain(r, out, n);
}

}  // namespace Korvane::fw_dsp::basicwaves
