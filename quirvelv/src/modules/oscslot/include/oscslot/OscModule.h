// Common frame of the oscillator-type kernels: one input, one output, a block
// of `Block` samples and N raw unsigned 16-bit parameters (full scale 65535)
// with one changed flag each and a pointer to the kernel's N descriptors.
//
// Kernel operations, in slot order:
//   Init           derive table pointers or clear state (called by ResetParams)
//   Reset          restart the kernel
//   (empty)
//   ProcessParams  turn the changed raw values into the kernel's controls
//   Process        Render, then multiply the block by the output gain
//   SetPitch       frequency in Hz and MIDI note
//   SetPhase       start phase in cycles (0..1)
//   Trigger        note on (true) / note off (false)
//   SetBuffer      the slot's work buffer
//   Render         compute one block into `out` (oscillators ignore `in` and
//                  are called with `out` for both)
//
// The first, second and fourth slots are the module base's InitParams, Clear
// and ApplyParams, so a kernel driven as a plain module does the same work.
#pragma once

#include <cstdint>

#include "mapping/Mappings.h"
#include "voicematrix/BaseModule.h"

namespace Korvane::fw_dsp {

// Fraction of a raw value: raw x 16385 / 2^30 (the single-precision value of
// 1/65532), so full scale 65535 reads 1.0000458, not 1.0.
inline constexpr float kRawToFraction = 16385.0f / 1073741824.0f;

constexpr float RawFraction(std::uint16_t raw) noexcept
{
    return static_cast<float>(raw) * kRawToFraction;
}

// Control value of a raw value through a descriptor:
// mapping(fraction) x (max - min) + min.
inline float RawToControl(const MappedParam& d, std::uint16_t raw) noexcept
{
    return d.mapping->Map(RawFraction(raw)) * d.range->span + d.range->offset;
}

template <int Block, int N>
class KernelModule : public BaseModule<1, 1, Block, N, float>
{
    using Base = BaseModule<1, 1, Block, N, float>;

public:
    static constexpr int kBlockSize = Block;

    KernelModule() = default;
    explicit KernelModule(const MappedParam* descriptors) noexcept : Base(descriptors) {}

    // Module-base slots, routed to the kernel's own names.
    void InitParams() noexcept final { Init(); }
    void Clear() noexcept final { Reset(); }
    void ApplyParams() noexcept final { ProcessParams(); }

    virtual void Init() noexcept {}
    virtual void Reset() noexcept {}
    virtual void ProcessParams() noexcept {}
    virtual void Process(const float* in, float* out) noexcept
    {
        Render(in, out);
        const float g = outputGain;
        for (int i = 0; i < Block; ++i)
            out[i] = out[i] * g;
    }
    virtual void SetPitch(float hz, float note) noexcept { frequency = hz; }
    virtual void SetPhase(float phase) noexcept {}
    virtual void Trigger(bool on) noexcept {}
    virtual void SetBuffer(void* buffer, std::uint32_t bytes) noexcept {}
    virtual void Render(const float* in, float* out) noexcept = 0;

    // Raw value as a fraction (65535 -> 1.0000458).
    float Fraction(int index) const noexcept { return RawFraction(this->params_[index]); }
    // Raw value through the kernel's descriptor (mapping and range).
    float Control(int index) const noexcept
    {
        if (this->descriptors_ == nullptr)
            return Fraction(index);
        return RawToControl(this->descriptors_[index], this->params_[index]);
    }
    // Copies the N descriptor defaults into the raw values (0 without descriptors).
    void CopyDefaults() noexcept { this->LoadDefaultParams(); }
    const std::uint16_t* RawValues() const noexcept { return this->params_; }
    std::uint16_t* RawValues() noexcept { return this->params_; }

    float frequency = 440.0f;
    float outputGain = 1.0f;
};

// Frame of the oscillators: adds the frequency per sample (frequency / Rate).
template <int Block, int Rate, int N>
class OscModule : public KernelModule<Block, N>
{
public:
    static constexpr int kRate = Rate;
    static constexpr float kInvRate = 1.0f / static_cast<float>(Rate);

    OscModule() = default;
    explicit OscModule(const MappedParam* descriptors, float gain = 1.0f) noexcept
        : KernelModule<Block, N>(descriptors)
    {
        this->outputGain = gain;
    }

    void SetPitch(float hz, float note) noexcept override
    {
        this->frequency = hz;
        normFrequency = hz * kInvRate;
    }

    float normFrequency = 440.0f / static_cast<float>(Rate);
};

// Frame of the oscillator-2 processors: the block they are given is scaled by
// a constant input gain before they work on it.
template <int Block, int Rate, int N>
class FilterModule : public KernelModule<Block, N>
{
public:
    static constexpr int kRate = Rate;

    FilterModule() = default;
    explicit FilterModule(const MappedParam* descriptors, float gain = 1.0f) noexcept
        : KernelModule<Block, N>(descriptors)
    {
        this->outputGain = gain;
    }

    float inputGain = 1.0f;
};

}  // namespace Korvane::fw_dsp
