// Interface of the oscillator-type modules that an oscillator slot drives,
// and the silent placeholder every slot holds until a type is selected.
#pragma once

#include <cstdint>

#include "voicematrix/BaseModule.h"

namespace Korvane::quirvel_main {

class IQuirvModule {
public:
    virtual ~IQuirvModule() = default;
    // Raises all change flags, loads the defaults, resets the kernel's parameters.
    virtual void Reset() noexcept = 0;
    // Clears the kernel's state.
    virtual void Prepare() noexcept = 0;
    // One block: input block, 32-sample output block, modulation values.
    virtual void Process(const float* in, float* out, const float* modulation) noexcept = 0;
    // The kernel applies flagged parameters; the flags are cleared.
    virtual void ApplyParams() noexcept = 0;
    // Re-derives table pointers once the module became current.
    virtual void SelectTables() noexcept = 0;
    // Note start (true) or release (false) on the module's voice layer.
    virtual void Gate(bool on) noexcept = 0;
    virtual void SetPitch(float frequency, float note) noexcept = 0;
    virtual void SetPhase(float phase) noexcept = 0;
    // Lends the slot's work buffer.
    virtual void SetBuffer(void* buffer, std::uint32_t bytes) noexcept = 0;
    // Hands the engine's sample or wavetable data (null / 0 when none).
    virtual void SetResources(const void* data, std::uint32_t bytes) noexcept = 0;
    virtual void Unused() noexcept {}
    virtual bool IsInUse() const noexcept = 0;
    virtual void SetInUse(bool inUse) noexcept = 0;
    virtual void SetParam(int index, std::uint16_t value) noexcept = 0;
    virtual void SetParamChanged(int index, bool changed) noexcept = 0;
};

// Placeholder: three linear unit-range parameters at 0, 440 Hz, gain 1.0 and
// no signal of its own: its process step only applies the gain to the block
// it is given.
template <int Block, int Rate>
class DefaultQuirvModule : public fw_dsp::BaseModule<1, 1, Block, 3, float>, public IQuirvModule {
    using Base = fw_dsp::BaseModule<1, 1, Block, 3, float>;

public:
    DefaultQuirvModule() noexcept : Base(ownDescriptors) {}

    void Reset() noexcept override
    {
        Base::SetAllParamsChanged();
        Base::LoadDefaultParams();
    }
    void Prepare() noexcept override {}
    void Process(const float*, float* out, const float*) noexcept override
    {
        for (int i = 0; i < Block; ++i)
            out[i] = out[i] * gain;
    }
    void ApplyParams() noexcept override { Base::ClearParamsChanged(); }
    void SelectTables() noexcept override {}
    void Gate(bool) noexcept override {}
    void SetPitch(float f, float) noexcept override
    {
        frequency = f;
        increment = f * (1.0f / static_cast<float>(Rate));
    }
    void SetPhase(float) noexcept override {}
    void SetBuffer(void*, std::uint32_t) noexcept override {}
    void SetResources(const void*, std::uint32_t) noexcept override {}
    bool IsInUse() const noexcept override { return inUse; }
    void SetInUse(bool u) noexcept override { inUse = u; }
    void SetParam(int index, std::uint16_t value) noexcept override { this->params_[index] = value; }
    void SetParamChanged(int index, bool changed) noexcept override { Base::SetParamChanged(index, changed); }

    fw_dsp::MappedParam ownDescriptors[3] = {};
    float frequency = 440.0f;
    float increment = 0.0045833f;
    float gain = 1.0f;
    bool inUse = false;
};

}  // namespace Korvane::quirvel_main
