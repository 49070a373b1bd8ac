// Stereo state-variable filter with three modes (low-pass, band-pass,
// high-pass), one to three identical cascaded stages and an output gain that
// compensates the resonance. The multi-distortion holds two as tone filters.
#pragma once

#include <cstdint>

#include "fx/common/BaseModule.h"

namespace Korvane::fw_dsp {

// Parameter indices.
struct TriModeFilterParams {
    enum : int { kMode = 0, kCutoff = 1, kResonance = 2, kStages = 3 };
};

template <int Block, int Rate, int N, int Variant>
class TriModeFilter;

template <>
class TriModeFilter<16, 48000, 4, 1> : public FxBaseModule<2, 2, 16, 4, float>, public TriModeFilterParams {
public:
    static constexpr int kMaxStages = 3;

    explicit TriModeFilter(const MappedParam* parameterRows) noexcept : FxBaseModule(parameterRows) {}

    void Init() override {}
    // Clears every integrator state.
    void Reset() override;
    // inputs/outputs: left and right; in place allowed.
    void Process(float* const* inputs, float* const* outputs) override;
    void ProcessParams() override;

    // --- state ---
    int mode = 0;  // 0 low-pass, 1 band-pass, 2 high-pass
    float cutoff = 0.0f;
    float q = 0.1f;
    float k = 10.0f;
    int stages = 1;
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float m0 = 0.0f, m1 = 0.0f, m2 = 1.0f;
    float outputGainQ = 1.0f;  // resonance compensation
    int gainFunction = 0;      // 0..2 low/high-pass by stages, 3..5 band-pass by stages
    float ic1[2][kMaxStages] = {};
    float ic2[2][kMaxStages] = {};

    // Resonance compensation of the selected function at Q.
    static float GainFunction(int function, float q) noexcept;
};

}  // namespace Korvane::fw_dsp
