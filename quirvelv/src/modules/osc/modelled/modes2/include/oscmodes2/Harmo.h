// Eight odd partials (1, 3, ... 15 x the note) whose amplitudes follow a
// movable window profile, each morphing from sine towards a band-limited
// square, summed in 16-bit fixed point at 48 kHz, passed through a two-voice
// modulated delay (ensemble) and interpolated up to 96 kHz.
#pragma once

#include <cstdint>

#include "modsources/ValueSmoothers.h"
#include "oscmodelled/ModeledEngine.h"
#include "oscmodes2/Q15CoreKernel.h"
#include "oscslot/OscModule.h"

namespace Korvane::fw_dsp {

// Parameter group of the harmo mode (carries nothing).
struct HarmoParams {};

struct HarmoCore {
    static constexpr int kPartials = 8;
    static constexpr int kProfiles = 8;
    static constexpr int kHalf = 16;         // samples per block at 48 kHz
    static constexpr int kDelay = 2048;      // ensemble line, signed 16-bit samples
    static constexpr std::uint32_t kBufferBytes = kDelay * sizeof(std::int16_t);

    // Amplitude profiles (Q15) by distance 0..8 from the centre, and the gain
    // of each profile that brings its mean square to a common level.
    static const std::int16_t kProfileTable[kProfiles][9];
    static const std::int32_t* ProfileGains() noexcept;

    using Smoother = SmootherLPF<float, 96000, 32>;

    HarmoCore() noexcept;

    float frequency = 440.0f;
    std::int32_t restartCountdown = 0;
    bool fadeIn = false;
    bool fadeOut = false;
    std::int16_t lastOutput = 0;

    std::uint32_t phase = 0;
    std::uint32_t increment = 0;
    std::int16_t balance = 0;  // c
    std::int32_t level[kPartials] = {};
    std::int32_t sounding = kPartials;

    std::int16_t amplitude[kPartials] = {};
    std::int16_t amplitudeDelta[kPartials] = {};
    std::int32_t gain = 0;
    std::int32_t gainDelta = 0;

    std::int32_t writeIndex = 0;
    std::int32_t modPhase = 0;
    std::int16_t* line = nullptr;
    std::int16_t depthDelta = 0;
    std::int16_t depth = 0;
    std::int16_t inputGain = 0;
    std::int32_t valid = 0;

    std::uint32_t restartPhase = 0;

    std::int16_t position = 16384;  // P
    std::int16_t shape = 16384;     // S
    std::int16_t centre = 16384;    // C
    std::int16_t depthControl = 16384; // D

    // Param1 (0.01 s) and Param3 (0.05 s), one step per block.
    Smoother centreSmoother;
    Smoother depthSmoother;
    bool forceUpdate = false;

    // Ensemble line and the four controls at their middle value.
    void SetUp(void* buffer, std::uint32_t bytes) noexcept;
    void Reset() noexcept;
    void ProcessParams(bool c1, std::uint16_t p1, bool c2, std::uint16_t p2, bool c3, std::uint16_t p3) noexcept;
    void SetPhase(float phaseCycles) noexcept;
    void Trigger(bool on) noexcept;
    void SetPitch(float hz) noexcept { frequency = hz; }
    void Render(std::int16_t* out) noexcept;

private:
    void ComputeAmplitudes() noexcept;
    void RenderPartials(std::int16_t* s) noexcept;
    void RenderEnsemble(std::int16_t* s) noexcept;
};

template <int Block, int Rate>
class Harmo : public BufferedQ15CoreKernel<Block, Rate, HarmoCore>, public HarmoParams {
    using Frame = BufferedQ15CoreKernel<Block, Rate, HarmoCore>;

    static_assert(Block == 32 && Rate == 96000, "the harmo kernel runs 32-sample blocks at 96 kHz");

public:
    using Frame::core;

    explicit Harmo(const MappedParam* descriptors, float outputGain) noexcept : Frame(descriptors, outputGain) {}

    void Init() noexcept override { core.SetUp(this->buffer_, this->bytes_); }
    void SelectTables() noexcept { core.SetUp(this->buffer_, this->bytes_); }
    void Reset() noexcept override { core.Reset(); }
    void ProcessParams() noexcept override
    {
        core.ProcessParams(this->IsParamChanged(0), this->params_[0], this->IsParamChanged(1), this->params_[1],
                           this->IsParamChanged(2), this->params_[2]);
    }
    void SetPitch(float hz, float note) noexcept override
    {
        OscModule<Block, Rate, 3>::SetPitch(hz, note);
        core.SetPitch(hz);
    }
    void SetPhase(float phase) noexcept override { core.SetPhase(phase); }
};

}  // namespace Korvane::fw_dsp
