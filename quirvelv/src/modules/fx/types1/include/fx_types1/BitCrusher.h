// Bit crusher: sample-rate reduction and amplitude quantisation with a
// dry/wet mix. The input is raised by 12 dB before the crusher (so anything
// above -12 dBFS clips inside it) and the output lowered by 12 dB after it.
//
// Parameters (raw 16-bit):
//   0 downsampling factor relative to 44.1 kHz (1..80)
//   1 bit depth (10 down to 2 as the value rises)
//   2 mix
#pragma once

#include <cmath>
#include <cstdint>

#include "fx/common/FXArenas.h"
#include "fx/common/FXSmoothers.h"
#include "fx/common/IQuirvFXModule.h"
#include "fx_types1/Types1Common.h"

namespace Korvane::fw_dsp {

template <int Block, int Rate>
class BitCrusher : public FXModule<Block, Rate, 3> {
public:
    using Base = FXModule<Block, Rate, 3>;

    enum Param : int {
        kFactor = 0,
        kBits = 1,
        kMix = 2,
    };

    BitCrusher(const MappedParam* parameterRows, quirvel_main::IAllocator& engineArena) : Base(parameterRows)
    {
        this->inputGain = 3.9810717f;    // +12 dB
        this->outputGain = 0.25118864f;  // -12 dB
        mixBuffer = quirvel_fx::ArenaArray<float>(engineArena, Block);
        mixRamp.ResetTo(0.7f);
    }

    void ProcessParams() override
    {
        if (this->Changed(kBits)) {
            const float b = this->Mapped(kBits);
            threshold = FastExp2(-(b > 8.0f ? b : 8.0f));
            levels = FastExp2(b) * 0.5f;
            halfStep = FastExp2(-b);
            step = 2.0f * halfStep;
            makeUp = 1.0047883f / (std::exp(4.7112694f - 2.6646268f * b) + 1.0f);
            bits = b;
        }
        if (this->Changed(kFactor)) {
            factor = this->Mapped(kFactor);
            period = factor > 1.0f ? factor * 1.0884354f : 1.0f;
        }
        if (this->Changed(kMix)) {
            mix = this->Normalized(kMix);
            mixRamp.SetTarget(mix);
        }
    }

    void Process(float* const* inputs, float* const* outputs) override
    {
        // The ramp's 16 values for this block (the target once it settled).
        for (int k = 0; k < Block; ++k)
            mixBuffer[k] = mixRamp.Next();
        refillMix = false;
        // A period that is not a finite number >= 1 would stall the counter.
        const float p = (period >= 1.0f && period < 1.0e6f) ? period : 1.0f;
        for (int c = 0; c < 2; ++c) {
            const float* in = inputs[c];
            float* out = outputs[c];
            for (int k = 0; k < Block; ++k) {
                const float x = in[k];
                const float y = 0.99934596f * x + dcState[c];
                dcState[c] = -0.99934596f * x + 0.99869186f * y;
                counter[c] += 1.0f;
                if (counter[c] > p) {
                    while (counter[c] > p)
                        counter[c] -= p;
                    held[c] = y < -1.0f ? -1.0f : (y > 1.0f ? 1.0f : y);
                }
                const float h = held[c];
                float q = 0.0f;
                if (std::fabs(h) >= threshold) {
                    q = std::trunc(h * levels) * step;
                    q += h > 0.0f ? halfStep : -halfStep;
                }
                if (q > 1.0f)
                    q = 1.0f;
                if (q < -1.0f)
                    q = -1.0f;
                q *= makeUp;
                out[k] = x + (q - x) * mixBuffer[k];
            }
        }
    }

    void Reset() override
    {
        for (int c = 0; c < 2; ++c) {
            dcState[c] = 0.0f;
            counter[c] = 0.0f;
            held[c] = 0.0f;
        }
        mixRamp.ResetTo(mix);
        refillMix = true;
    }

    // --- state ---
    float factor = 1.0f;
    float bits = 16.0f;
    float mix = 0.7f;
    float makeUp = 1.0f;
    float period = 1.0f;
    float levels = 32768.0f;
    float halfStep = 1.0f / 65536.0f;
    float step = 1.0f / 32768.0f;
    float threshold = 1.0f / 256.0f;
    float dcState[2] = {0.0f, 0.0f};
    float counter[2] = {0.0f, 0.0f};
    float held[2] = {0.0f, 0.0f};
    quirvel_fx::InterpSmoother16 mixRamp;
    float* mixBuffer = nullptr;
    bool refillMix = true;
};

}  // namespace Korvane::fw_dsp

namespace Korvane::quirvel_fx {

// Placed in the slots directly: the slot's first three knobs set the three
// parameters; there is no fourth knob.
template <int Block, int Rate>
class QuirvBitCrusher : public QuirvFX<fw_dsp::BitCrusher<Block, Rate>, false> {
public:
    using Core = fw_dsp::BitCrusher<Block, Rate>;
    using Fx = QuirvFX<Core, false>;

    explicit QuirvBitCrusher(IAllocator& engineArena) : Fx(BitCrusherRows(), engineArena) {}

    // Taking the instance changes nothing: it keeps its values and state.
    void Activate() override {}
};

}  // namespace Korvane::quirvel_fx
