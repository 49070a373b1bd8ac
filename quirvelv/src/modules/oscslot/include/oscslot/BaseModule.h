// Module base of the voice engine's DSP modules: N unsigned 16-bit inputs
// (0..65532), one change flag per input and a pointer to N shared parameter
// descriptors. Whoever writes an input raises its flag; the owner clears the
// flags after ApplyParams. The four virtual operations keep this slot order:
// InitParams (act on everything), Clear (silence state), an unused slot and
// ApplyParams (act on flagged inputs).
#pragma once

#include <cstddef>
#include <cstdint>

#include "mapping/Mappings.h"

namespace Korvane::fw_dsp {

// 1/65532 as the engine spells it: 0x4001 x 2^-30, exact in single precision.
inline constexpr float kInputToUnit = 16385.0f / 1073741824.0f;

template <int Inputs, int Outputs, int Block, int N, class Sample>
class BaseModule {
public:
    static constexpr int kInputs = Inputs;
    static constexpr int kOutputs = Outputs;
    static constexpr int kBlock = Block;
    static constexpr int kParams = N;

    BaseModule() noexcept = default;
    explicit BaseModule(const MappedParam* table) noexcept : descriptors(table) {}
    virtual ~BaseModule() = default;

    virtual void InitParams() noexcept {}
    virtual void Clear() noexcept {}
    virtual void Unused() noexcept {}
    virtual void ApplyParams() noexcept {}

    void SetParam(int i, std::uint16_t v) noexcept { values[i] = v; }
    void SetParamChanged(int i, bool changed) noexcept { changedFlags[i] = changed; }
    void SetAllChanged(bool changed) noexcept
    {
        for (int i = 0; i < N; ++i)
            changedFlags[i] = changed;
    }
    // Copies the descriptors' defaults into the inputs.
    void LoadDefaults() noexcept
    {
        if (descriptors == nullptr)
            return;
        for (int i = 0; i < N; ++i)
            values[i] = descriptors[i].value;
    }
    // Input i as mapping(v / 65532) x scale + offset of its descriptor.
    float Plain(int i) const noexcept
    {
        const float unit = static_cast<float>(values[i]) * kInputToUnit;
        if (descriptors == nullptr)
            return unit;
        return descriptors[i].ToPlain(unit);
    }

    std::uint16_t values[N] = {};
    bool changedFlags[N] = {};
    const MappedParam* descriptors = nullptr;
};

}  // namespace Korvane::fw_dsp
