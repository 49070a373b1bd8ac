// Plate reverberator: band-limited mono input, predelay, four input
// diffusers, then a figure-eight tank of two cross-fed halves (modulated
// allpass, delay, damping low-pass, allpass, delay), seven output taps per
// side. Lengths are the classic plate's scaled to 48 kHz, times a size.
// QuirvReverb adds six reverb types that set five parameters at once.
#pragma once

#include <cstdint>

#include "fx/common/BaseModule.h"
#include "fx/common/FXArenas.h"
#include "fx/common/FXSmoothers.h"
#include "fx/common/IQuirvFXModule.h"
#include "fx/common/MacroModule.h"
#include "fx_types2/FXDelayLine.h"

namespace Korvane::fw_dsp {

struct DattorroParams {
    enum : int {
        kDecay = 0,
        kDamping = 1,
        kDryWet = 2,
        kLowCut = 3,
        kPredelay = 4,
        kModDepth = 5,
        kSize = 6,
        kHighCut = 7,
        kType = 8,
    };
};

template <int Block, int Rate, int N>
class Dattorro;

template <>
class Dattorro<16, 48000, 9> : public FXModule<16, 48000, 9>, public DattorroParams {
public:
    // Line order: predelay, D1..D4, ML, A, L2, B, MR, C, R2, D.
    enum Line : int { kPre = 0, kD1, kD2, kD3, kD4, kML, kA, kL2, kB, kMR, kC, kR2, kD, kLineCount };
    // Names the allocator of the arena the lines are carved from.
    struct DelayLineAllocation;
    static const std::uint32_t kCapacity[kLineCount];
    static const std::int32_t kLengthAtSize1[kLineCount];  // kPre unused (predelay is a parameter)
    static constexpr int kTapsPerSide = 7;
    // Bytes the lines take from their arena.
    static std::uint32_t ArenaBytes() noexcept;

    // Carves the thirteen lines from `lineArena` (throws when it does not fit).
    Dattorro(const MappedParam* parameterRows, quirvel_fx::IAllocator& lineArena);

    void Init() override;
    void Reset() override;
    void Process(float* const* inputs, float* const* outputs) override;
    void ProcessParams() override;

    // --- state ---
    FXDelayLine lines[kLineCount];
    std::int32_t length[kLineCount] = {};
    std::int32_t tapLeft[kTapsPerSide] = {};
    std::int32_t tapRight[kTapsPerSide] = {};

    quirvel_fx::SmootherLPF<float, 48000, 1> mixSmoother{0.5f, 0.0f};
    quirvel_fx::SmootherLPF<float, 48000, 1> predelaySmoother{0.5f, 0.0f};
    quirvel_fx::SmootherLPF<float, 48000, 1> decaySmoother{0.05f, 0.45f};
    quirvel_fx::SmootherLPF<float, 48000, 1> sizeSmoother{0.3f, 1.0f};
    quirvel_fx::SmootherLPF<float, 48000, 1> dampSmoother{0.05f, 0.8f};

    float lowCut = 20.0f;
    float highCut = 10000.0f;
    std::uint16_t predelaySamples = 0;
    float depth = 35.28f;
    float size = 1.0f;

    // one-pole input filters: y = b0 x + s; s = b1 x - a1 y
    float hpB0 = 1.0f, hpB1 = 0.0f, hpA1 = 0.0f, hpS = 0.0f;
    float lpB0 = 1.0f, lpB1 = 0.0f, lpA1 = 0.0f, lpS = 0.0f;
    float zL = 0.0f, zR = 0.0f;
    float phi1 = 0.0f, phi2 = 1.0f;
    float phiInc1 = 0.0f, phiInc2 = 0.0f;

    // Silent tank: every line cell and filter state is zero, so a block of
    // silent input gives the output of the full loop without running it
    // (only the write positions, smoothers and modulation phases move).
    // Cleared for tests that compare against the full loop.
    bool skipSilence = true;
    // Samples since which every value stored in the tank has been zero;
    // at least kLongestLine proves the whole tank silent.
    std::uint32_t silentRun = 0;
    static constexpr std::uint32_t kLongestLine = 10774;
    // Output taps summed for the whole block before it runs, wherever every
    // tap reads a cell written before the block; cleared for tests that
    // compare against the taps summed sample by sample.
    bool tapsAhead = true;

protected:
    void UpdateLengths() noexcept;
    void UpdateHighPass() noexcept;
    void UpdateLowPass() noexcept;
    // Modulated allpass of coefficient -0.7 on `line`; skipped when the
    // modulation pulls the read point ahead of the write point.
    float ModulatedAllpass(Line line, float x, float m) noexcept;
    // Whether both modulated allpasses write at every sample of the block:
    // the modulation (at most |depth|) never reaches their length.
    bool ModulatedLinesAlwaysWrite() const noexcept;
    // Whether, with the lengths held for the block, every output tap reads
    // a cell written before the block (distance 17 or more) and inside its
    // line (no clamping).
    bool TapsReadOlderCells() const noexcept;
    // The block's tap sums of both sides from the cells written before it.
    void SumTapsAhead(float* yL, float* yR) const noexcept;
    // The block of silent input on a silent tank.
    void ProcessSilent(const float* inL, const float* inR, float* outL, float* outR) noexcept;
};

}  // namespace Korvane::fw_dsp

namespace Korvane::quirvel_fx {

template <int Block, int Rate>
class QuirvReverb;

template <>
class QuirvReverb<16, 48000> : public QuirvFX<fw_dsp::Dattorro<16, 48000, 9>> {
public:
    struct TypeRow {
        float predelaySeconds, size, lowCut, highCut, depth;
    };
    static const TypeRow kTypes[6];

    explicit QuirvReverb(IAllocator& lineArena);
    QuirvReverb(const fw_dsp::MappedParam* parameterRows, IAllocator& lineArena);

    // A type change writes its five parameters, applies everything, then
    // clears the reverberation (Reset and Init).
    void ProcessParams() override;
};

using ReverbFX = MacroQuirvFXModule<16, QuirvReverb<16, 48000>, fw_dsp::MacroParam<0, 0>, fw_dsp::MacroParam<1, 1>,
                                    fw_dsp::MacroParam<2, 2>, fw_dsp::MacroParam<3, 8>>;

}  // namespace Korvane::quirvel_fx
