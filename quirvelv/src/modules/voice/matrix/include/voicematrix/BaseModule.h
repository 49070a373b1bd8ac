#pragma once
// Module base of the voice engine's modules: N unsigned 16-bit inputs
// (0..65532; unipolar as engine value x 4, bipolar as engine value x 2 +
// 32766), one change flag per input and a pointer to the module's table of
// N parameter descriptors. Whoever writes an input raises its flag; the owner
// clears the flags after ApplyParams.
//
// Virtual operations in slot order: InitParams (act on every input and
// cascade to children), Clear (silence the state), an operation that does
// nothing in the voice engine, ApplyParams (act on the flagged inputs).

#include <cstdint>
#include <cstring>

#include "mapping/Mappings.h"

namespace Korvane::fw_dsp {

template <int Inputs, int Outputs, int Block, int N, typename T>
class BaseModule
{
    static_assert(N >= 0, "parameter count");

public:
    static constexpr int kInputs = Inputs;
    static constexpr int kOutputs = Outputs;
    static constexpr int kBlock = Block;
    static constexpr int kParamCount = N;

    BaseModule() = default;
    explicit BaseModule(const MappedParam* descriptors) noexcept : descriptors_(descriptors) {}
    virtual ~BaseModule() = default;

    virtual void InitParams() noexcept {}
    virtual void Clear() noexcept {}
    virtual void Unused() noexcept {}
    virtual void ApplyParams() noexcept {}

    void SetDescriptors(const MappedParam* descriptors) noexcept { descriptors_ = descriptors; }
    const MappedParam* Descriptors() const noexcept { return descriptors_; }

    // Input write with its change flag raised.
    void SetParam(int index, std::uint16_t value) noexcept
    {
        params_[index] = value;
        changed_[index] = 1;
    }
    void SetParamChanged(int index, bool changed) noexcept { changed_[index] = changed ? 1 : 0; }
    // Input write that raises its flag only when `raise`; a flag raised
    // earlier stays raised, a clear one stays clear.
    void WriteParam(int index, std::uint16_t value, bool raise) noexcept
    {
        params_[index] = value;
        if (raise)
            changed_[index] = 1;
    }
    std::uint16_t GetParam(int index) const noexcept { return params_[index]; }
    bool IsParamChanged(int index) const noexcept { return changed_[index] != 0; }
    // Whether any input's flag is raised.
    bool AnyParamChanged() const noexcept
    {
        std::uint64_t any = 0;
        int i = 0;
        for (; i + 8 <= N; i += 8) {
            std::uint64_t eight;
            std::memcpy(&eight, changed_ + i, sizeof eight);
            any |= eight;
        }
        for (; i < N; ++i)
            any |= changed_[i];
        return any != 0;
    }

    void SetAllParamsChanged() noexcept { std::memset(changed_, 1, static_cast<std::size_t>(N)); }
    void ClearParamsChanged() noexcept { std::memset(changed_, 0, static_cast<std::size_t>(N)); }
    // Every input to its descriptor default (0 without a table).
    void LoadDefaultParams() noexcept
    {
        for (int i = 0; i < N; ++i)
            params_[i] = descriptors_ != nullptr ? descriptors_[i].value : std::uint16_t{0};
    }

    // A raw input as a fraction of the full scale: v / 65532. Named apart
    // from the oscillator slots' RawFraction, whose rounding differs.
    static float FullScaleFraction(std::uint16_t raw) noexcept { return static_cast<float>(raw) / 65532.0f; }
    // The input read through its descriptor: mapping(v / 65532) x scale + offset.
    float MappedParamValue(int index) const noexcept
    {
        const float n = FullScaleFraction(params_[index]);
        if (descriptors_ == nullptr)
            return n;
        return descriptors_[index].ToPlain(n);
    }
    // Raw value of a plain value through the descriptor's inverse, truncated.
    std::uint16_t PlainToRaw(int index, float plain) const noexcept
    {
        float n = descriptors_ != nullptr ? descriptors_[index].ToNormalized(plain) : plain;
        if (!(n > 0.0f))
            n = 0.0f;
        if (n > 1.0f)
            n = 1.0f;
        return static_cast<std::uint16_t>(n * 65532.0f);
    }

protected:
    std::uint16_t params_[N > 0 ? N : 1] = {};
    std::uint8_t changed_[N > 0 ? N : 1] = {};
    const MappedParam* descriptors_ = nullptr;
};

} // namespace Korvane::fw_dsp
