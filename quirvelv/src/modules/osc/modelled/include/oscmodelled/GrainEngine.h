// Formant (grain) engine: two formant grain oscillators at the note's pitch,
// the second a ratio away, summed and high-passed to remove their offset.
#pragma once

#include "oscmodelled/ModeledEngine.h"

namespace Korvane::modeled {

class GrainEngine final : public Engine {
public:
    void Init(WorkBufferAllocator* allocator) noexcept override;
    // No constant-only tables to re-derive.
    void Reset() noexcept override {}
    void Render(const ModeledEngineInputs& inputs, float* out, float* aux, std::size_t size,
                std::uint8_t* enveloped) noexcept override;

    FormantGrainOscillator grainlet[2];
    float filterG = 0.03142751f;
    float filterNorm = 0.96953011f;
    float filterState = 0.0f;
};

}  // namespace Korvane::modeled
