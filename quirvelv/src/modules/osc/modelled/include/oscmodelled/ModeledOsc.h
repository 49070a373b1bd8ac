// Adapter that drives a 48 kHz modelled engine inside the 96 kHz oscillator
// slot: per voice block it scales the changed raw parameters, turns note
// requests into one-block rising edges, renders 16 engine samples, optionally
// limits them, interpolates them up to 32 and applies the output gain.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "oscmodelled/ModeledEngine.h"
#include "oscslot/OscModule.h"

namespace Korvane::fw_dsp {

// Parameter group of the modelled modes (carries nothing).
struct ModeledParams {};

// The largest single-precision value below 0.8125: the accent every modelled
// engine is given.
inline constexpr float kModeledAccent = 0.81249994f;

template <int Block, int Rate, class EngineT>
class ModeledOsc : public OscModule<Block, Rate, 3>, public ModeledParams {
    static_assert(Block % 2 == 0, "the engine renders half a block");

public:
    using EngineType = EngineT;
    static constexpr int kEngineBlock = Block / 2;
    // The modelled modes do not record the active flag.
    static constexpr bool kStoresActiveFlag = false;

    // `limiterPreGain` 0 means no output limiter; `enveloped` is the initial
    // enveloped flag (1 for the modal mode).
    ModeledOsc(const MappedParam* descriptors, float outputGain, float limiterPreGain = 0.0f,
               std::uint8_t enveloped = 0) noexcept
        : OscModule<Block, Rate, 3>(descriptors, outputGain)
        , envelopedFlag(enveloped)
        , limiterPreGain_(limiterPreGain)
    {
    }

    // Allocator over the remembered work buffer, the fixed accent, then the
    // engine's Init and Reset.
    void Init() noexcept override
    {
        allocator.Reset(workBuffer_, workBufferBytes_);
        inputs.accent = kModeledAccent;
        engine.Init(&allocator);
        engine.Reset();
    }

    void SelectTables() noexcept { Init(); }

    void Reset() noexcept override
    {
        engine.Reset();
        if (limiterPreGain_ != 0.0f)
            limiter.Reset();
    }

    void ProcessParams() noexcept override
    {
        if (this->IsParamChanged(0))
            inputs.param1 = this->Fraction(0);
        if (this->IsParamChanged(1))
            inputs.param2 = this->Fraction(1);
        if (this->IsParamChanged(2))
            inputs.param3 = this->Fraction(2);

        // One rising edge per request; a new edge needs one update without
        // a request in between.
        inputs.trigger = 0;
        if (triggerLatch == 0) {
            if (triggerRequest != 0) {
                triggerRequest = 0;
                triggerLatch = 1;
                inputs.trigger = 1;
            }
        } else if (triggerRequest == 0) {
            triggerLatch = 0;
        }
    }

    void Trigger(bool on) noexcept override { triggerRequest = on ? 1 : 0; }

    // Only the note number is used. A note that is not a finite number is
    // taken as note 0 so no engine ever sees it.
    void SetPitch(float hz, float note) noexcept override
    {
        if (!std::isfinite(note))
            note = 0.0f;
        inputs.note = note;
    }

    void SetPhase(float) noexcept override {}

    void SetBuffer(void* buffer, std::uint32_t bytes) noexcept override
    {
        workBuffer_ = buffer;
        workBufferBytes_ = buffer != nullptr ? bytes : 0;
    }

    void Render(const float*, float* out) noexcept override
    {
        float o[kEngineBlock] = {};
        float a[kEngineBlock] = {};
        engine.Render(inputs, o, a, static_cast<std::size_t>(kEngineBlock), &envelopedFlag);
        if (limiterPreGain_ != 0.0f)
            limiter.Process(o, static_cast<std::size_t>(kEngineBlock), limiterPreGain_);
        modeled::UpsampleLinear2x(o, static_cast<std::size_t>(kEngineBlock), out, previousSample);
    }

    // State, open to the modes and to tests.
    std::uint8_t triggerRequest = 0;
    std::uint8_t triggerLatch = 0;
    std::uint8_t envelopedFlag = 0;
    EngineT engine{};
    modeled::OutputLimiter limiter{};
    float previousSample = 0.0f;
    modeled::ModeledEngineInputs inputs{};
    modeled::WorkBufferAllocator allocator{};

    void* WorkBuffer() const noexcept { return workBuffer_; }
    std::uint32_t WorkBufferBytes() const noexcept { return workBufferBytes_; }
    float LimiterPreGain() const noexcept { return limiterPreGain_; }

private:
    void* workBuffer_ = nullptr;
    std::uint32_t workBufferBytes_ = 0;
    float limiterPreGain_ = 0.0f;
};

}  // namespace Korvane::fw_dsp
