// The DSP module base of every effect and of the effect section's own stages:
// N raw unsigned 16-bit parameter values with one changed flag each and a
// pointer to N shared mapping rows. A value's normalized form is value/65532
// (full scale 65532; 0xFFFF is also passed and reads slightly above 1); the
// plain (mapped) value is the row's mapping of that fraction over its range.
//
// Blocks are fixed: `Block` samples per channel (16 in the effect section).
//
// The four operations Init, Reset, Process and ProcessParams are virtual and
// do nothing by default. A class that also implements the effect-slot
// interface (IQuirvFXModule) overrides both bases' operations of the same name
// at once; it reaches the DSP behaviour with a qualified call (DSP::Init()).
// For that reason DSP classes never call their own four operations
// unqualified.
#pragma once

#include <cstdint>

#include "mapping/Mappings.h"

namespace Korvane::fw_dsp {

// Raw parameter value to fraction: 1/65532.
inline constexpr float kFxValueScale = 1.525972e-5f;
// Full scale of an effect parameter in normal use.
inline constexpr std::uint16_t kFxFullScale = 65532;
// A switch parameter is on above this value.
inline constexpr std::uint16_t kFxSwitchThreshold = 32765;

// Named apart from the voice engine's module base (voicematrix/BaseModule.h),
// whose operations differ: both are linked into the same engine.
template <int Inputs, int Outputs, int Block, int N, class T = float>
class FxBaseModule {
public:
    static constexpr int kInputs = Inputs;
    static constexpr int kOutputs = Outputs;
    static constexpr int kBlock = Block;
    static constexpr int kNumParams = N;
    using Sample = T;

    explicit FxBaseModule(const MappedParam* parameterRows = nullptr) noexcept : rows(parameterRows) {}
    FxBaseModule(const FxBaseModule&) = delete;
    FxBaseModule& operator=(const FxBaseModule&) = delete;
    virtual ~FxBaseModule() = default;

    // inputs: `Inputs` channel pointers (some effects read one more, see the
    // effect); outputs: `Outputs` channel pointers. Each channel holds Block
    // samples.
    virtual void Init() {}
    virtual void Reset() {}
    virtual void Process(float* const* inputs, float* const* outputs) {}
    virtual void ProcessParams() {}

    // --- helpers for derived classes ---
    // Fraction of a raw value: value / 65532.
    static float Fraction(std::uint16_t raw) noexcept { return static_cast<float>(raw) * kFxValueScale; }
    float Normalized(int i) const noexcept { return Fraction(values[i]); }
    // The mapped (plain) value of parameter i through its row.
    float Mapped(int i) const { return rows[i].ToPlain(Normalized(i)); }
    bool Changed(int i) const noexcept { return changed[i] != 0; }
    bool SwitchOn(int i) const noexcept { return values[i] > kFxSwitchThreshold; }
    // Stepped choice: (k * v + c) >> 16 (e.g. k = 13, c = 6 for 13 choices).
    int Choice(int i, std::uint32_t k, std::uint32_t c) const noexcept
    {
        return static_cast<int>((static_cast<std::uint32_t>(values[i]) * k + c) >> 16);
    }

    void LoadRowDefaults() noexcept
    {
        for (int i = 0; i < N; ++i)
            values[i] = rows != nullptr ? rows[i].value : 0;
    }
    void SetAllChanged(bool flag = true) noexcept
    {
        for (int i = 0; i < N; ++i)
            changed[i] = flag ? 1 : 0;
    }
    void ClearChanged() noexcept { SetAllChanged(false); }

    // --- fields, in this order ---
    std::uint16_t values[N] = {};
    std::uint8_t changed[N] = {};
    const MappedParam* rows = nullptr;
};

// An effect's DSP base: two inputs, two outputs, plus the constant input and
// output gains that the slot interface applies around Process (1.0 except
// where an effect says otherwise).
template <int Block, int Rate, int N>
class FXModule : public FxBaseModule<2, 2, Block, N, float> {
public:
    static constexpr int kRate = Rate;
    using FxBaseModule<2, 2, Block, N, float>::FxBaseModule;

    float inputGain = 1.0f;
    float outputGain = 1.0f;
};

}  // namespace Korvane::fw_dsp
