// Fixtures shared by the effect tests: the four arenas, block runners and
// level measurements.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fx/common/FXArenas.h"
#include "fx/common/IQuirvFXModule.h"

namespace fxtest {

using Korvane::quirvel_fx::FXArenas;
using Korvane::quirvel_fx::IQuirvFXModule;

// Names the allocators of the test arenas.
struct TestArenaAllocation;
using TestAllocator = Korvane::quirvel_main::ModuleAllocator<16, TestArenaAllocation>;

struct Arenas {
    Arenas();
    std::unique_ptr<Korvane::quirvel_main::ModuleArena<16, Korvane::quirvel_fx::kEngineArenaBytes>> engineMem;
    std::unique_ptr<Korvane::quirvel_main::ModuleArena<16, Korvane::quirvel_fx::kReverbArenaBytes>> reverbMem;
    std::unique_ptr<Korvane::quirvel_main::ModuleArena<16, Korvane::quirvel_fx::kSingleArenaBytes>> singleMem;
    std::unique_ptr<Korvane::quirvel_main::ModuleArena<16, Korvane::quirvel_fx::kTripleArenaBytes>> tripleMem;
    TestAllocator engine;
    TestAllocator reverb;
    TestAllocator single;
    TestAllocator triple;
    FXArenas arenas;
};

// Stereo signal as two vectors of equal length (a multiple of 16).
struct Stereo {
    std::vector<float> l, r;
    explicit Stereo(std::size_t n = 0) : l(n, 0.0f), r(n, 0.0f) {}
    std::size_t size() const { return l.size(); }
};

// Runs `in` through a DSP object block by block (Process(in{l,r,aux}, out{l,r})).
template <class Dsp>
Stereo RunDsp(Dsp& dsp, const Stereo& in)
{
    Stereo out(in.size());
    float aux[16] = {};
    for (std::size_t b = 0; b + 16 <= in.size(); b += 16) {
        float il[16], ir[16], ol[16], orr[16];
        for (int k = 0; k < 16; ++k) {
            il[k] = in.l[b + k];
            ir[k] = in.r[b + k];
        }
        float* const i3[3] = {il, ir, aux};
        float* const o2[2] = {ol, orr};
        dsp.Dsp::Process(i3, o2);
        for (int k = 0; k < 16; ++k) {
            out.l[b + k] = ol[k];
            out.r[b + k] = orr[k];
        }
    }
    return out;
}

// Runs `in` through a slot-interface module, with ProcessParams before each block.
Stereo RunModule(IQuirvFXModule& m, const Stereo& in);

Stereo Impulse(std::size_t n, float left = 1.0f, float right = 1.0f);
Stereo Sine(std::size_t n, float freq, float amp);
Stereo Noise(std::size_t n, float amp, std::uint32_t seed = 1);

double Rms(const std::vector<float>& x, std::size_t from = 0, std::size_t to = SIZE_MAX);
bool AllFinite(const Stereo& s);
float MaxAbs(const Stereo& s);

// Eight seconds of input for the silence-skip checks: signed zeros on the
// left (and the right with `bothSidesSignedZero`) from 1600 to 3200, a noise
// burst at 4800, a long silence, and the burst again, sides swapped, at 7 s.
Stereo BurstSilenceBurst(std::uint32_t seed, bool bothSidesSignedZero);

// Runs `in` through two effects in blocks of 16, `skip(ins, outs)` with the
// silence skip and `full(ins, outs)` without it, and checks that both give the
// same bits. `skipping(blockStart)` tells, before a block, whether the skip
// would take it; the result says whether any block after the first second was.
template <class Skip, class Full, class Skipping>
bool RunSkipAgainstFull(const Stereo& in, Skip&& skip, Full&& full, Skipping&& skipping, const char* name,
                        Stereo* fullOut = nullptr)
{
    bool skipped = false;
    Stereo outSkip(in.size()), outFull(in.size());
    for (std::size_t b = 0; b < in.size(); b += 16) {
        float il[16], ir[16], aux[16] = {};
        for (int k = 0; k < 16; ++k) {
            il[k] = in.l[b + k];
            ir[k] = in.r[b + k];
        }
        float* ins[3] = {il, ir, aux};
        float* o1[2] = {outSkip.l.data() + b, outSkip.r.data() + b};
        float* o2[2] = {outFull.l.data() + b, outFull.r.data() + b};
        skipped = skipped || (b > 48000 && in.l[b] == 0.0f && skipping(b));
        skip(ins, o1);
        full(ins, o2);
    }
    for (std::size_t i = 0; i < in.size(); ++i) {
        EXPECT_EQ(std::memcmp(&outSkip.l[i], &outFull.l[i], sizeof(float)), 0) << name << " left " << i;
        EXPECT_EQ(std::memcmp(&outSkip.r[i], &outFull.r[i], sizeof(float)), 0) << name << " right " << i;
        if (std::memcmp(&outSkip.l[i], &outFull.l[i], sizeof(float)) != 0 ||
            std::memcmp(&outSkip.r[i], &outFull.r[i], sizeof(float)) != 0)
            break;
    }
    if (fullOut != nullptr)
        *fullOut = std::move(outFull);
    return skipped;
}

// Smallest raw value v with (v * count + c) >> 16 == index.
std::uint16_t ChoiceRaw(int index, std::uint32_t count, std::uint32_t c);

}  // namespace fxtest
