// Speech: three synthesisers blended along param1 — a formant-filter vowel
// synthesiser, a three-sine formant synthesiser and a 10-pole
// linear-prediction synthesiser that plays vowels, consonants and a bank of
// 92 coded words.
#pragma once

#include <cstddef>
#include <cstdint>

#include "oscmodelled/ModeledEngine.h"
#include "oscmodes2/SpeechTables.h"

namespace Korvane::modeled {

// State-variable filter of the speech and modal engines (coefficient g,
// damping r, normaliser h, two states).
struct SvfState {
    float g = 0.0f;
    float r = 0.0f;
    float h = 0.0f;
    float s1 = 0.0f;
    float s2 = 0.0f;

    void Set(float gIn, float rIn) noexcept
    {
        g = gIn;
        r = rIn;
        h = 1.0f / ((gIn + rIn) * gIn + 1.0f);
    }
    // One step; returns the band-pass output, `lp` receives the low-pass one.
    float Step(float x, float& lp) noexcept
    {
        const float hp = (x - (r + g) * s1 - s2) * h;
        const float bp = g * hp + s1;
        s1 = g * hp + bp;
        lp = g * bp + s2;
        s2 = g * bp + lp;
        return bp;
    }
    float BandPass(float x) noexcept
    {
        float lp;
        return Step(x, lp);
    }
};

// Vowels through five band-pass formant filters excited by a smoothed
// band-limited pulse train.
class FormantFilterSynth {
public:
    void Init() noexcept;
    void Render(bool click, float frequency, float vowel, float registerPos, float* out, std::size_t size) noexcept;

    // Pitch byte and amplitude byte of formant `f` for vowel position v and
    // register position w (both 0..1), interpolated from the vowel table.
    static void Formant(int f, float vowel, float registerPos, float& pitch, float& amp) noexcept;

    float phase = 0.0f;
    float frequency = 0.0f;
    float thisSample = 0.0f;
    float nextSample = 0.0f;
    float previousRaw = 0.0f;
    float smooth = 0.0f;
    std::int32_t clickCountdown = 0;
    SvfState colour;
    SvfState formant[5];
};

// Three sines at formant frequencies restarted every glottal period.
class ThreeSineSynth {
public:
    void Init() noexcept;
    void Render(bool click, float frequency, float vowel, float shift, float* out, std::size_t size) noexcept;

    float glottalPhase = 0.0f;
    float frequency = 0.0f;
    std::uint32_t formantPhase[3] = {};
    std::uint32_t formantIncrement[3] = {};
    std::int32_t consonant = 0;
    std::int32_t consonantCountdown = 0;
};

// 10-pole lattice excited by a glottal pulse or noise, frames interpolated.
class LpcSynth {
public:
    void Init() noexcept;
    // Loads the interpolation of frames a and b at fraction x (0: a).
    void SetFrames(const SpeechFrame& a, const SpeechFrame& b, float x) noexcept;
    // One sample at `pitchShift`, with `prosody` (0: the note alone).
    float Sample(float prosody, float pitchShift, std::uint32_t& random) noexcept;

    float phase = 0.0f;
    float frequency = 0.0125f;
    float noiseAmp = 0.0f;
    float voicedAmp = 0.0f;
    float k[10] = {};
    float b[10] = {};
    std::int32_t pulsePosition = kGlottalPulseLength;
    float pendingVoiced = 0.0f;
};

// Plays phonemes and words on the lattice and resamples its 8 kHz-ish
// output to 48 kHz with a band-limited step.
class LpcController {
public:
    void Init(const SpeechWordStore* wordStore) noexcept;
    void Render(bool freeRunning, bool trigger, int bank, float frequency, float prosody, float speed,
                float address, float shift, float gain, float* out, std::size_t size) noexcept;

    float clockPhase = 0.0f;
    float thisSample = 0.0f;
    float nextSample = 0.0f;
    float held = 0.0f;
    std::int32_t playback = -1;
    std::int32_t last = -1;  // one past the last frame to play
    std::int32_t remaining = 0;
    float gain = 0.0f;
    LpcSynth synth;

    // Word store: the bank currently loaded (-1 none) and its frames.
    const SpeechWordStore* store = nullptr;
    std::int32_t loadedBank = -1;
    std::int32_t frameCount = 0;
    std::int32_t wordCount = 0;
    const SpeechFrame* frames = nullptr;
    const std::int32_t* wordStarts = nullptr;

private:
    void LoadBank(int bank) noexcept;
};

class SpeechEngine final : public Engine {
public:
    void Init(WorkBufferAllocator* allocator) noexcept override;
    // No constant-only tables to re-derive.
    void Reset() noexcept override {}
    void Render(const ModeledEngineInputs& inputs, float* out, float* aux, std::size_t size,
                std::uint8_t* enveloped) noexcept override;

    // The word range selected for a group position c (with hysteresis
    // against the remembered range).
    static int SelectWordRange(float c, int remembered) noexcept;
    // Address of word position a (0..1) within word range d (1..5).
    static float WordAddress(int range, float a) noexcept;

    FormantFilterSynth formantFilter;
    ThreeSineSynth threeSine;
    LpcController controller;
    std::int32_t wordRange = 0;
    float* scratch = nullptr;   // 32 floats
    float* scratch2 = nullptr;  // 32 floats
    float prosody = 0.0f;
    float speed = 0.0f;
};

}  // namespace Korvane::modeled
