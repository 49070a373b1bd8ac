// Chord engine: a four-note chord on five voices with a movable inversion;
// each voice crossfades a divide-down organ/string oscillator with a
// band-limited wavetable oscillator.
#pragma once

#include <cstdint>

#include "oscmodelled/ModeledEngine.h"

namespace Korvane::modeled {

inline constexpr int kChordCount = 11;
inline constexpr int kChordNotes = 4;
inline constexpr int kChordVoices = 5;
// Notes of each chord in semitones.
extern const float kChords[kChordCount][kChordNotes];
// Registrations of the divide-down oscillators: 8 rows of 6 layer amplitudes.
extern const float kChordRegistrations[8][6];
// Where each voice crosses from divide-down to wavetable.
inline constexpr float kChordCrossfadePoints[kChordVoices] = {0.55f, 0.47f, 0.49f, 0.51f, 0.53f};
// The 15 integrated single-cycle waves: 256 samples each, continued
// periodically by two samples.
inline constexpr int kChordWaveCount = 15;
inline constexpr int kChordWaveStride = 258;
extern const std::int16_t kChordWaves[kChordWaveCount * kChordWaveStride];

// Organ / string divide-down oscillator: four saw layers at the frequency and
// its octaves below (8-, 4-, 2- and 1-step saws over a phase of 0..8).
struct DivideDownOscillator {
    float phase = 0.0f;
    float nextSample = 0.0f;
    std::int32_t segment = 0;
    float frequency = 0.001f;
    float gain8 = 0.0f;
    float gain4 = 0.0f;
    float gain2 = 0.0f;
    float gain1 = 0.0f;

    void Init() noexcept { *this = DivideDownOscillator{}; }
    // Adds `size` samples into `out` (registration a[0..6], gain g).
    void Render(float f, const float* registration, float gain, float* out, std::size_t size) noexcept;
};

// Band-limited wavetable oscillator reading the integrated waves and
// differentiating them.
struct ChordWavetableOscillator {
    float phase = 0.0f;
    float frequency = 0.0f;
    float amplitude = 0.0f;
    float wave = 0.0f;
    float lowpass = 0.0f;
    float differentiator = 0.0f;
    float previousValue = 0.0f;

    void Init() noexcept { *this = ChordWavetableOscillator{}; }
    // Adds `size` samples into `out`.
    void Render(float f, float amplitudeTarget, float wavePosition, float* out, std::size_t size) noexcept;
};

class ChordEngine final : public Engine {
public:
    static constexpr std::size_t kRatioBytes = kChordCount * kChordNotes * sizeof(float);

    void Init(WorkBufferAllocator* allocator) noexcept override;
    void Reset() noexcept override;
    void Render(const ModeledEngineInputs& inputs, float* out, float* aux, std::size_t size,
                std::uint8_t* enveloped) noexcept override;

    // Chord index from param1: integer part of 10.01 x param1 + 0.5, at most 10.
    static int ChordIndex(float param1) noexcept;
    // Voice ratios and amplitudes for chord c at inversion v (0..1).
    void AssignVoices(int chord, float inversion, float* ratio, float* amplitude) const noexcept;

    DivideDownOscillator divideDown[kChordVoices];
    ChordWavetableOscillator wavetable[kChordVoices];
    float smoothedParam3 = 0.0f;
    float smoothedParam2 = 0.0f;
    float* ratios = nullptr;  // kChordCount x kChordNotes, in the work buffer
};

}  // namespace Korvane::modeled
