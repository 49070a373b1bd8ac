// Two-operator FM engine: a sine modulator with feedback phase-modulating a
// sine carrier, four times oversampled and decimated by a short kernel.
#pragma once

#include <cstdint>

#include "oscmodelled/ModeledEngine.h"

namespace Korvane::modeled {

// Semitone offset of the modulator over the carrier, read at 128 x param1
// with linear interpolation; plateaus at the favoured ratios.
inline constexpr int kFMRatioTableSize = 129;
extern const float kFMRatioTable[kFMRatioTableSize];
// Decimation kernel of the 4x oversampling.
inline constexpr float kFMDecimationKernel[4] = {0.02442415f, 0.09297315f, 0.16712938f, 0.21547332f};

class FMEngine final : public Engine {
public:
    void Init(WorkBufferAllocator* allocator) noexcept override;
    // No constant-only tables to re-derive.
    void Reset() noexcept override {}
    void Render(const ModeledEngineInputs& inputs, float* out, float* aux, std::size_t size,
                std::uint8_t* enveloped) noexcept override;
    void ResetPhase() noexcept override
    {
        carrierPhase = 0;
        modulatorPhase = 0;
    }

    // Ratio table at position 128 x param1 (limited to 0..128).
    static float Ratio(float param1) noexcept;
    // Sine at a 32-bit phase offset by pm turns, linearly interpolated.
    static float SinePM(std::uint32_t phase, float pm) noexcept;

    std::uint32_t carrierPhase = 0;
    std::uint32_t modulatorPhase = 0;
    float previousCarrierFrequency = 0.0011458333f;
    float previousModulatorFrequency = 0.0011458333f;
    float previousAmount = 0.0f;
    float previousFeedback = 0.0f;
    float carrierMemory = 0.0f;
    float decimatorSum = 0.0f;
};

}  // namespace Korvane::modeled
