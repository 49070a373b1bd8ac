// Virtual-analog engine: a hard-synced band-limited pulse mixed with a
// band-limited notched-saw-to-triangle oscillator detuned by an interval.
#pragma once

#include "oscmodelled/ModeledEngine.h"

namespace Korvane::modeled {

// Pulse / saw / triangle shape oscillator whose slave phase is reset by a
// master phase (hard sync); steps and slope changes are band-limited with
// two-sample polynomial residuals, so the output is one sample late.
struct VariableShapeOscillator {
    float masterPhase = 0.0f;
    float slavePhase = 0.0f;
    float nextSample = 0.0f;
    float previousPulseWidth = 0.5f;
    bool high = false;
    float masterFrequency = 0.0f;
    float slaveFrequency = 0.01f;
    float pulseWidth = 0.5f;
    float shape = 0.0f;

    void Init() noexcept { *this = VariableShapeOscillator{}; }
    void Render(float master, float slave, float pw, float waveshape, float* out, std::size_t size) noexcept;
};

// Notched saw morphing into a triangle (shape 0: notched saw, 1: triangle).
struct VariableSawOscillator {
    float phase = 0.0f;
    float nextSample = 0.0f;
    float previousPulseWidth = 0.5f;
    bool high = false;
    float frequency = 0.01f;
    float pulseWidth = 0.5f;
    float shape = 0.0f;

    void Init() noexcept { *this = VariableSawOscillator{}; }
    void Render(float f, float pw, float waveshape, float* out, std::size_t size) noexcept;
};

class VirtualAnalogEngine final : public Engine {
public:
    static constexpr std::size_t kScratchFloats = 32;

    void Init(WorkBufferAllocator* allocator) noexcept override;
    // No constant-only tables to re-derive.
    void Reset() noexcept override {}
    void Render(const ModeledEngineInputs& inputs, float* out, float* aux, std::size_t size,
                std::uint8_t* enveloped) noexcept override;

    // Interval of the saw in semitones for param1 (0..1.0000458).
    static float Interval(float param1) noexcept;

    VariableShapeOscillator pulse;
    VariableSawOscillator saw;
    float previousPulseGain = 0.0f;
    float previousSawGain = 0.0f;
    float* scratch = nullptr;  // kScratchFloats floats from the work buffer
};

}  // namespace Korvane::modeled
