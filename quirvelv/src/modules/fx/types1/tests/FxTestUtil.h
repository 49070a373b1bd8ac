// Test helpers: arenas of the effect section's sizes and a block
// runner that drives an effect the way a slot does.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "fx_types1/FxTypes1.h"

namespace fxtest {

using namespace Korvane::quirvel_fx;

constexpr int kBlock = 16;

// Names the allocators of the test arenas.
struct TestArenaAllocation;
using TestAllocator = Korvane::quirvel_main::ModuleAllocator<16, TestArenaAllocation>;

struct Arenas {
    std::unique_ptr<Korvane::quirvel_main::ModuleArena<16, kEngineArenaBytes>> engineMem =
        std::make_unique<Korvane::quirvel_main::ModuleArena<16, kEngineArenaBytes>>();
    std::unique_ptr<Korvane::quirvel_main::ModuleArena<16, kTripleArenaBytes>> tripleMem =
        std::make_unique<Korvane::quirvel_main::ModuleArena<16, kTripleArenaBytes>>();
    std::unique_ptr<Korvane::quirvel_main::ModuleArena<16, 16>> otherMem =
        std::make_unique<Korvane::quirvel_main::ModuleArena<16, 16>>();
    TestAllocator engine{*engineMem};
    TestAllocator triple{*tripleMem};
    TestAllocator reverb{*otherMem};
    TestAllocator single{otherMem->bytes, 0};
    FXArenas arenas{engine, reverb, single, triple};
};

// Smallest raw value v with (v * k + c) >> 16 == index.
inline std::uint16_t RawForChoice(int index, std::uint32_t k, std::uint32_t c)
{
    for (std::uint32_t v = 0; v <= 65535; ++v)
        if (static_cast<int>((v * k + c) >> 16) == index)
            return static_cast<std::uint16_t>(v);
    return 0;
}

// Tempo macro value for a tempo in beats per minute, as the engine writes it.
inline std::uint16_t TempoMacro(double bpm) { return static_cast<std::uint16_t>(((bpm - 30.0) / 210.0) * 65535.0); }

// Drives one effect: knob changes, then ProcessParams, then Process, one
// 16-sample block at a time.
class Runner {
public:
    explicit Runner(IQuirvFXModule& fx) : fx_(fx) {}

    void Knob(int index, std::uint16_t value)
    {
        fx_.SetParam(index, value);
        fx_.SetParamChanged(index, true);
    }

    // Processes in.size() samples (a multiple of 16) of a stereo input and an
    // auxiliary input; returns the stereo output.
    void Run(const std::vector<float>& inL, const std::vector<float>& inR, const std::vector<float>& aux,
             std::vector<float>& outL, std::vector<float>& outR)
    {
        const std::size_t n = inL.size();
        outL.assign(n, 0.0f);
        outR.assign(n, 0.0f);
        for (std::size_t b = 0; b + kBlock <= n; b += kBlock) {
            float l[kBlock], r[kBlock], bl[kBlock] = {}, br[kBlock] = {}, a[kBlock];
            float ol[kBlock], orr[kBlock], retL[kBlock] = {}, retR[kBlock] = {};
            for (int k = 0; k < kBlock; ++k) {
                l[k] = inL[b + k];
                r[k] = inR[b + k];
                a[k] = aux.empty() ? 0.0f : aux[b + k];
            }
            float* in[kFxInputRecordSize] = {l, r, bl, br, a};
            float* out[kFxOutputRecordSize] = {ol, orr, retL, retR};
            fx_.ProcessParams();
            fx_.Process(in, out);
            for (int k = 0; k < kBlock; ++k) {
                outL[b + k] = ol[k];
                outR[b + k] = orr[k];
            }
        }
    }

    void RunMono(const std::vector<float>& in, std::vector<float>& outL, std::vector<float>& outR)
    {
        Run(in, in, {}, outL, outR);
    }

    // Blocks of silence, to let smoothers settle.
    void Idle(int blocks)
    {
        std::vector<float> z(static_cast<std::size_t>(blocks) * kBlock, 0.0f), l, r;
        Run(z, z, z, l, r);
    }

private:
    IQuirvFXModule& fx_;
};

inline std::vector<float> Sine(std::size_t n, double hz, double amp = 0.5)
{
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<float>(amp * std::sin(2.0 * 3.14159265358979 * hz * static_cast<double>(i) / 48000.0));
    return v;
}

inline std::vector<float> Noise(std::size_t n, double amp = 0.5, std::uint32_t seed = 12345)
{
    std::vector<float> v(n);
    for (auto& x : v) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float>(amp * (static_cast<double>(seed) / 4294967296.0 * 2.0 - 1.0));
    }
    return v;
}

inline double Rms(const std::vector<float>& v, std::size_t from = 0)
{
    double s = 0.0;
    std::size_t n = 0;
    for (std::size_t i = from; i < v.size(); ++i, ++n)
        s += static_cast<double>(v[i]) * v[i];
    return n ? std::sqrt(s / static_cast<double>(n)) : 0.0;
}

}  // namespace fxtest
