// Waveshaping engine: a band-limited triangle-to-saw slope oscillator through
// a morphing waveshaper and a wavefolder, both tamed for high notes.
#pragma once

#include <cstdint>

#include "oscmodelled/ModeledEngine.h"

namespace Korvane::modeled {

// The five waveshaping curves (257 samples over -1..1), in the order of the
// shape control, followed by curve 4 again.
inline constexpr int kWaveshaperCurveCount = 5;
inline constexpr int kWaveshaperCurveSize = 257;
extern const std::int16_t kWaveshaperCurves[kWaveshaperCurveCount][kWaveshaperCurveSize];
// The wavefolder curve: 516 samples, odd around index 256.
inline constexpr int kWavefolderSize = 516;
extern const float kWavefolderCurve[kWavefolderSize];

// Triangle (pulse width 0.5) to saw slope oscillator, band-limited at its two
// slope changes; the output is one sample late.
struct SlopeOscillator {
    float phase = 0.5f;
    float nextSample = 0.0f;
    bool high = true;
    float frequency = 0.001f;
    float pulseWidth = 0.5f;

    void Init() noexcept
    {
        phase = 0.5f;
        high = true;
        frequency = 0.001f;
        pulseWidth = 0.5f;
    }
    void Render(float f, float pw, float* out, std::size_t size) noexcept;
};

class WaveshapingEngine final : public Engine {
public:
    void Init(WorkBufferAllocator* allocator) noexcept override;
    // No constant-only tables to re-derive.
    void Reset() noexcept override {}
    void Render(const ModeledEngineInputs& inputs, float* out, float* aux, std::size_t size,
                std::uint8_t* enveloped) noexcept override;
    void ResetPhase() noexcept override { slope.phase = 0.5f; }

    // Shaping of one slope sample x (-1..1) at shape position `shape` (0..1)
    // and fold gain `fold`.
    static float Shape(float x, float shape, float fold) noexcept;

    SlopeOscillator slope;
    float previousShape = 0.0f;
    float previousFold = 0.0f;
};

}  // namespace Korvane::modeled
