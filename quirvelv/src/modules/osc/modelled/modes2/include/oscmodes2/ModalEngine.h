// Twelve tuned resonant modes (bell, bar, plate) struck by a low-passed click
// at each rising edge; structure sets the inharmonicity, brightness the
// strike and the mode losses, damping the decay.
#pragma once

#include <cstddef>
#include <cstdint>

#include "oscmodelled/ModeledEngine.h"

namespace Korvane::modeled {

class ModalEngine final : public Engine {
public:
    static constexpr int kModes = 12;
    static constexpr int kStiffnessEntries = 66;
    // Stiffness by structure, read at 64 x structure with linear interpolation.
    static const float kStiffness[kStiffnessEntries];

    void Init(WorkBufferAllocator* allocator) noexcept override;
    // Clears the filters and derives the twelve mode amplitudes.
    void Reset() noexcept override;
    void Render(const ModeledEngineInputs& inputs, float* out, float* aux, std::size_t size,
                std::uint8_t* enveloped) noexcept override;

    // tan(pi x) approximation of the mode filters.
    static float Tan(float x) noexcept;
    // Stiffness at a structure value (0..1).
    static float Stiffness(float structure) noexcept;

    // Exciter low-pass states.
    float exciterS1 = 0.0f;
    float exciterS2 = 0.0f;
    int modeCount = kModes;
    float amplitude[kModes] = {};
    float s1[kModes] = {};
    float s2[kModes] = {};
    float structure = 0.0f;
    float* scratch = nullptr;  // 32 floats of the work buffer
};

}  // namespace Korvane::modeled
