// Noise colours in 16-bit fixed point at 96 kHz: rate-reduced white noise,
// six detuned squares (metallic noise) and a two-square variant, crossfaded,
// band-limited by a first-order high-pass and low-pass, chopped by a random
// gate and blended with a pitched tone that morphs sine -> triangle -> square.
#pragma once

#include <cstdint>

#include "oscmodelled/ModeledEngine.h"
#include "oscmodes2/Q15CoreKernel.h"
#include "oscslot/OscModule.h"

namespace Korvane::fw_dsp {

// Parameter group of the noise mode (carries nothing).
struct NoiseParams {};

struct NoiseCore {
    static constexpr int kBlock = 32;
    static constexpr int kSquares = 6;

    // Derived controls (Q15 codes).
    struct Controls {
        std::int16_t lowPassCode = 0;
        std::int16_t sourceMix = 0;     // h
        std::int16_t gateRateCode = 0;  // C
        std::int16_t gateJitter = 0;    // X
        std::int16_t gateDuty = 0;
        std::int16_t highPassCode = 0;
        std::int16_t noiseRate = 0;     // U
        std::int16_t squarePitch = 0;   // V
        std::int16_t toneShape = 0;     // F
        std::int16_t toneAmount = 0;    // R
    };

    float frequency = 440.0f;
    std::int16_t held = 0;
    std::int32_t holdCountdown = 1;
    std::int32_t squareCountdown[kSquares] = {};
    std::int32_t squareBits = 0;
    std::int32_t previousInput = 0;
    std::int32_t highPass = 0;
    std::int32_t previousHighPass = 0;
    std::int32_t lowPass = 0;
    std::int32_t gatePeriod = 0;
    std::int32_t gateCountdown = 0;
    std::int32_t gateState = 0;
    std::uint32_t tonePhase = 0;
    Controls c{};
    // Filter coefficients (Q14), from the codes.
    std::int32_t hpPole = 0, hpGain = 0, lpPole = 0, lpGain = 0;

    void ClearControls() noexcept;
    void SetParam1(std::uint16_t raw) noexcept;
    void SetParam2(std::uint16_t raw) noexcept;
    void SetParam3(std::uint16_t raw) noexcept;
    void Trigger(bool on) noexcept;
    void SetPitch(float hz) noexcept { frequency = hz; }
    void Render(std::int16_t* out) noexcept;

    // Q14 coefficients of the first-order filters for a frequency code.
    static void HighPassCoefficients(int code, std::int32_t& pole, std::int32_t& gain) noexcept;
    static void LowPassCoefficients(int code, std::int32_t& pole, std::int32_t& gain) noexcept;
    // Samples each noise value is held for at noise rate U (0..32767).
    static std::int32_t HoldLength(int u) noexcept;
    // Gate period in samples for rate code C, jitter X and random value r.
    static std::int32_t GatePeriod(int c, int x, int r) noexcept;
    // Corner frequency of a code: 10.5 x 2^(code x 0.0003357036) Hz.
    static double CodeFrequency(int code) noexcept;

private:
    void UpdateFilters() noexcept;
};

template <int Block, int Rate>
class Noise : public Q15CoreKernel<Block, Rate, NoiseCore>, public NoiseParams {
    using Frame = Q15CoreKernel<Block, Rate, NoiseCore>;

    static_assert(Block == 32 && Rate == 96000, "the noise kernel runs 32-sample blocks at 96 kHz");

public:
    using Frame::core;

    explicit Noise(const MappedParam* descriptors, float outputGain) noexcept : Frame(descriptors, outputGain) {}

    void Init() noexcept override { core.ClearControls(); }
    void SelectTables() noexcept { core.ClearControls(); }
    void ProcessParams() noexcept override { this->ForwardChangedParams(); }
    void SetPitch(float hz, float note) noexcept override
    {
        OscModule<Block, Rate, 3>::SetPitch(hz, note);
        core.SetPitch(hz);
    }
};

}  // namespace Korvane::fw_dsp
