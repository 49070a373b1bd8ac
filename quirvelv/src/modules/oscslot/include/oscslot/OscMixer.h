// Gain stage between a voice's two oscillator slots and its oscillator mix.
// Four inputs become two gain ramps: p0 share (second oscillator's volume),
// p1 level 1, p2 level 2, p3 mode. In plain mode the oscillators have
// independent gains; in crossfade mode (oscillator 2 processes oscillator 1)
// p0 divides one share between the dry and the processed signal.
#pragma once

#include <cstdint>

#include "framework/Smoothers.h"
#include "voicematrix/BaseModule.h"
#include "voicesupport/ModuleAllocator.h"

namespace Korvane::quirvel_main {

struct OscMixerParams {
    enum : int { kShare = 0, kLevel1 = 1, kLevel2 = 2, kMode = 3, kCount = 4 };
};

inline constexpr std::uint32_t kOscMixerGainBytes = 256;

template <int Block, int Rate>
class OscMixer : public fw_dsp::BaseModule<2, 1, Block, 4, float>, public OscMixerParams {
    static_assert(Block == 32, "the gain ramps cover one 32-sample block");
    using Base = fw_dsp::BaseModule<2, 1, Block, 4, float>;

public:
    // `table`: the four descriptors; the share maximum is read from p0's range.
    // The 256-byte gain buffer comes from `allocator`.
    OscMixer(IAllocator& allocator, const fw_dsp::MappedParam* table);

    OscMixer(const OscMixer&) = delete;
    OscMixer& operator=(const OscMixer&) = delete;

    // Recomputes the gain targets of the flagged inputs. The owner clears the flags.
    void ApplyParams() noexcept override;

    // Ramps into the gain buffer's two rows (row 0 oscillator 1, row 1 oscillator 2).
    void FillGains() noexcept;
    // out = osc1 x row 0 + osc2 x row 1, sample by sample.
    void Mix(const float* osc1, const float* osc2, float* out) const noexcept;

    float* GainRow(int row) const noexcept { return gains + row * Block; }
    // 32 values of a ramp: a running ramp is laid across the block, a
    // settled one repeats its target.
    static void RampBlock(fw_dsp::SmootherInterp<float, Rate, 32>& ramp, float* out) noexcept;
    // A block of a ramp whose values nobody reads: the ramp ends where
    // RampBlock leaves it, without writing the block.
    static void SkipRamp(fw_dsp::SmootherInterp<float, Rate, 32>& ramp) noexcept;
    // FillGains for a block whose gains nobody reads.
    void SkipGains() noexcept;
    // Normalised input: v x 0x4001 x 2^-30 (0..65532 onto 0..1).
    float Unit(int i) const noexcept { return static_cast<float>(this->GetParam(i)) * (16385.0f / 1073741824.0f); }

    bool mode = false;
    float* gains = nullptr;
    float share = 0.0f;
    float levelA = 1.0f;
    float levelB = 1.0f;
    float gain1 = 1.0f;
    float gain2 = 0.0f;
    float shareMax = 1.0f;
    float shareMaxReciprocal = 1.0f;
    fw_dsp::SmootherInterp<float, Rate, 32> ramp1;
    fw_dsp::SmootherInterp<float, Rate, 32> ramp2;
};

extern template class OscMixer<32, 96000>;

}  // namespace Korvane::quirvel_main
