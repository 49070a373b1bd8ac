/*
 * Builds stereo test signals, drives effect modules with them and measures the results. Signals
 * are whole vectors at 48 kHz, which the runner cuts into blocks of 16 samples. The generators
 * depend on their arguments alone, so a test sees the same input on every run.
 */
#include "TestHelpers.h"

#include <algorithm>

namespace fxtest {

// Members are initialised in declaration order, so the memory must stay declared before the
// allocators that dereference it, and `arenas` after both.
Arenas::Arenas()
    : engineMem(std::make_unique<Korvane::quirvel_main::ModuleArena<16, Korvane::quirvel_fx::kEngineArenaBytes>>()),
      reverbMem(std::make_unique<Korvane::quirvel_main::ModuleArena<16, Korvane::quirvel_fx::kReverbArenaBytes>>()),
      singleMem(std::make_unique<Korvane::quirvel_main::ModuleArena<16, Korvane::quirvel_fx::kSingleArenaBytes>>()),
      tripleMem(std::make_unique<Korvane::quirvel_main::ModuleArena<16, Korvane::quirvel_fx::kTripleArenaBytes>>()),
      engine(*engineMem),
      reverb(*reverbMem),
      single(*singleMem),
      triple(*tripleMem),
      arenas{engine, reverb, single, triple}
{
}

Stereo RunModule(IQuirvFXModule& m, const Stereo& in)
{
    Stereo out(in.size());
    float aux[16] = {};
    // The bus and aux buffers start silent and are not cleared between blocks: what a module
    // writes there is still present in the next block.
    float busL[16] = {}, busR[16] = {}, retL[16] = {}, retR[16] = {};
    // A tail shorter than 16 samples is not run and stays zero in the result.
    for (std::size_t b = 0; b + 16 <= in.size(); b += 16) {
        float il[16], ir[16], ol[16], orr[16];
        for (int k = 0; k < 16; ++k) {
            il[k] = in.l[b + k];
            ir[k] = in.r[b + k];
        }
        float* const i5[5] = {il, ir, busL, busR, aux};
        float* const o4[4] = {ol, orr, retL, retR};
        m.ProcessParams();
        m.Process(i5, o4);
        for (int k = 0; k < 16; ++k) {
            out.l[b + k] = ol[k];
            out.r[b + k] = orr[k];
        }
    }
    return out;
}

Stereo Impulse(std::size_t n, float left, float right)
{
    // Needs n of at least 1, since sample 0 is written unconditionally.
    Stereo s(n);
    s.l[0] = left;
    s.r[0] = right;
    return s;
}

Stereo Sine(std::size_t n, float freq, float amp)
{
    Stereo s(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float v = amp * static_cast<float>(std::sin(2.0 * M_PI * freq * static_cast<double>(i) / 48000.0));
        s.l[i] = v;
        s.r[i] = v;
    }
    return s;
}

Stereo Noise(std::size_t n, float amp, std::uint32_t seed)
{
    Stereo s(n);
    std::uint32_t x = seed;
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        // The upper 24 bits divided by 2^23 lie in [0, 2), so the sample lies in [-amp, amp):
        // 12582912 gives 1.5 - 1 = 0.5 times amp.
        s.l[i] = amp * (static_cast<float>(x >> 8) / 8388608.0f - 1.0f);
        x = x * 1664525u + 1013904223u;
        s.r[i] = amp * (static_cast<float>(x >> 8) / 8388608.0f - 1.0f);
    }
    return s;
}

double Rms(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    // The clamp lets the default end mean the whole vector; an empty range returns 0 rather than
    // dividing by zero.
    to = std::min(to, x.size());
    if (to <= from)
        return 0.0;
    double acc = 0.0;
    for (std::size_t i = from; i < to; ++i)
        acc += static_cast<double>(x[i]) * x[i];
    return std::sqrt(acc / static_cast<double>(to - from));
}

bool AllFinite(const Stereo& s)
{
    for (std::size_t i = 0; i < s.size(); ++i)
        if (!std::isfinite(s.l[i]) || !std::isfinite(s.r[i]))
            return false;
    return true;
}

float MaxAbs(const Stereo& s)
{
    float m = 0.0f;
    for (std::size_t i = 0; i < s.size(); ++i)
        m = std::max({m, std::fabs(s.l[i]), std::fabs(s.r[i])});
    return m;
}

std::uint16_t ChoiceRaw(int index, std::uint32_t count, std::uint32_t c)
{
    const std::uint32_t want = static_cast<std::uint32_t>(index) << 16;
    // Rounds up to the first raw value that reaches the index. For index 1, count 3, c 1: (65536 -
    // 1 + 2) / 3 = 21845, and 21845 * 3 + 1 is exactly 65536.
    std::uint32_t v = want > c ? (want - c + count - 1) / count : 0;
    return static_cast<std::uint16_t>(v);
}

Stereo BurstSilenceBurst(std::uint32_t seed, bool bothSidesSignedZero)
{
    Stereo in(48000 * 8);
    const Stereo burst = Noise(2400, 0.5f, seed);
    for (std::size_t i = 0; i < burst.size(); ++i) {
        in.l[4800 + i] = burst.l[i];
        in.r[4800 + i] = burst.r[i];
        in.l[48000 * 7 + i] = burst.r[i];
        in.r[48000 * 7 + i] = burst.l[i];
    }
    for (std::size_t i = 1600; i < 3200; ++i) {
        // Equal to 0.0f in a comparison but different in its bits, which a bitwise output check
        // can tell apart. The range covers whole blocks of 16.
        in.l[i] = -0.0f;
        if (bothSidesSignedZero)
            in.r[i] = -0.0f;
    }
    return in;
}

}  // namespace fxtest
