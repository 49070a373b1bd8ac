// Super unison: each channel's high-passed input is read from a delay line
// through up to six taps whose delays sweep in triangles at slightly
// different rates; the low-passed sum is widened by mid/side scaling and
// mixed with the dry input.
//
// Parameters (raw 16-bit):
//   0 voices (taps per side)    4 mix                    8 tone (macro 1)
//   1 stereo width              5 input high-pass, Hz    9 amount (macro 0)
//   2 sweep depth, ms           6 output low-pass, Hz    10 type (8 presets)
//   3 detune (sweep rate)       7 reserved
#pragma once

#include <cmath>
#include <cstdint>

#include "fx/common/FXArenas.h"
#include "fx/common/FXSmoothers.h"
#include "fx/common/IQuirvFXModule.h"
#include "fx/common/MacroModule.h"
#include "fx_types1/Types1Common.h"

namespace Korvane::fw_dsp {

// Two-pole state-variable filter with a fixed output mix.
struct StateVariableFilter {
    // Tangent of the half-sample cutoff angle, the integrator gain. h is the matching divisor and
    // must be recomputed with it.
    float g = 0.0f;
    float r2g = 1.4142135f;  // 2R + g
    float h = 1.0f;
    // The three weights choose the response. SuperUnison sets mixHigh to 1 for its input filters
    // and mixLow to 1 for its output filters.
    float mixLow = 0.0f;
    float mixBand = 0.0f;
    float mixHigh = 0.0f;
    float s1 = 0.0f;
    float s2 = 0.0f;

    // Butterworth (R = 1/sqrt 2) at f Hz for a 48 kHz rate.
    void Design(float f) noexcept
    {
        // The factor is pi / 48000, so f must stay below 24000 Hz, where the tangent diverges.
        // 20000 Hz gives g of about 3.73. The state is left alone, so the cutoff can move while
        // audio runs.
        g = std::tan(f * 6.544985e-5f);
        r2g = 1.4142135f + g;
        h = 1.0f / ((g + 1.4142135f) * g + 1.0f);
    }
    float Step(float x) noexcept
    {
        // Solves the high-pass output first, with h resolving the feedback that would otherwise
        // depend on this sample's own band and low outputs. The two integrators then follow in
        // order, each reading its state before updating it.
        const float hp = (x - r2g * s1 - s2) * h;
        const float bp = g * hp + s1;
        s1 = g * hp + bp;
        const float lp = g * bp + s2;
        s2 = g * bp + lp;
        return mixLow * lp + mixBand * bp + mixHigh * hp;
    }
    void Clear() noexcept
    {
        s1 = 0.0f;
        s2 = 0.0f;
    }
};

// A plain delay line (buffer in an arena) read with linear interpolation.
using UnisonLine = ArenaDelayLine;

// ProcessParams sets targets, sweep rates and filters. Process then moves the tap positions once
// per block and renders in two passes: wet signal into scratch, then width and mix into the
// outputs.
template <int Block, int Rate, int N>
class SuperUnison : public FXModule<Block, Rate, N> {
public:
    using Base = FXModule<Block, Rate, N>;

    enum Param : int {
        kVoices = 0,
        kWidth = 1,
        kDepth = 2,
        kDetune = 3,
        kMix = 4,
        kHighPass = 5,
        kLowPass = 6,
        kReserved = 7,
        kTone = 8,
        kAmount = 9,
        kType = 10,
    };
    static constexpr int kTaps = 6;
    // About 30 ms at 48 kHz. 1446 floats take 5784 bytes, which round up to the 5792 per line
    // counted in FxTypes1.h.
    static constexpr std::uint32_t kLineSamples = 1446;
    // Sweep rate multipliers per tap. The two sides use different sets, so left and right taps
    // drift apart.
    static constexpr float kRatioLeft[kTaps] = {1.0f, 1.084f, 0.908f, 1.323f, 0.7212f, 1.5735f};
    static constexpr float kRatioRight[kTaps] = {1.0f, 0.919f, 1.086f, 0.75837f, 1.38612f, 0.6352f};

    SuperUnison(const MappedParam* parameterRows, quirvel_main::IAllocator& lineArena,
                quirvel_main::IAllocator& engineArena)
        : Base(parameterRows)
    {
        for (int c = 0; c < 2; ++c) {
            lines[c].size = kLineSamples;
            lines[c].buffer = quirvel_fx::ArenaArray<float>(lineArena, kLineSamples);
        }
        // One allocation serves both wet channels: left in the first Block floats, right in the
        // second.
        scratch = quirvel_fx::ArenaArray<float>(engineArena, 2 * Block);
        // Voice gain n^-0.375, from the fast logarithm and exponential.
        for (int n = 1; n <= kTaps; ++n)
            voiceGain[n - 1] = FastExp2(0.75f * quirvel_fx::FastLog2(std::sqrt(1.0f / static_cast<float>(n))));
        highPass[0].mixHigh = highPass[1].mixHigh = 1.0f;
        lowPass[0].mixLow = lowPass[1].mixLow = 1.0f;
        // Process recomputes norm only while the width smoother moves, so the starting width of 0
        // needs its value, about 1.414, here.
        norm = std::sqrt(1.0f / (width + 0.5f));
    }

    void ProcessParams() override
    {
        bool ratesChanged = false;
        if (this->Changed(kVoices)) {
            int n = static_cast<int>(this->Mapped(kVoices));
            if (n < 1)
                n = 1;
            if (n > kTaps)
                n = kTaps;
            voices = n;
            gain = voiceGain[n - 1];
            ratesChanged = true;
        }
        if (this->Changed(kWidth))
            widthSmoother.SetTarget(this->Mapped(kWidth));
        if (this->Changed(kDetune)) {
            detuneLeft = this->Mapped(kDetune);
            // The right side sweeps about 4 percent faster, so even the first taps, whose ratio is
            // 1 on both sides, do not stay in step.
            detuneRight = detuneLeft * 1.0404041f;
            ratesChanged = true;
        }
        if (ratesChanged) {
            for (int i = 0; i < kTaps; ++i) {
                // 48000 / 16 is 3000 blocks per second, so this turns cycles per second into
                // cycles per block. A detune of 0.6 at ratio 1 gives 0.0002, one sweep in 5000
                // blocks or about 1.7 seconds.
                rateLeft[i] = kRatioLeft[i] * detuneLeft * (1.0f / 3000.0f);
                rateRight[i] = kRatioRight[i] * detuneRight * (1.0f / 3000.0f);
            }
        }
        if (this->Changed(kLowPass)) {
            const float f = this->Mapped(kLowPass);
            lowPass[0].Design(f);
            lowPass[1].Design(f);
        }
        if (this->Changed(kHighPass)) {
            const float f = this->Mapped(kHighPass);
            highPass[0].Design(f);
            highPass[1].Design(f);
        }
        // Milliseconds become samples, 48 to the millisecond.
        if (this->Changed(kDepth))
            depthSmoother.SetTarget(this->Mapped(kDepth) * 48.000004f);
        if (this->Changed(kMix))
            mixRamp.SetTarget(this->Mapped(kMix));
    }

    void Process(float* const* inputs, float* const* outputs) override
    {
        const int n = voices;
        float* phases[2] = {phaseLeft, phaseRight};
        const float* rates[2] = {rateLeft, rateRight};
        for (int side = 0; side < 2; ++side) {
            for (int i = 0; i < n; ++i) {
                // After a reset the tap starts from where it stood and
                // glides across this block to the position of its new phase.
                if (resetPending)
                    tapRamp[side][i].ResetTo(triangle[side][i]);
                float p = phases[side][i];
                // One subtraction is enough because the step per block is far below a whole cycle.
                if (p > 1.0f)
                    p -= 1.0f;
                // Triangle from 0 up to 1 and back: phase 0.25 gives 0.5, phase 0.5 gives 1, phase
                // 0.75 gives 0.5. The ramp spreads the move over the block so that the delay does
                // not step.
                const float tri = p < 0.5f ? 2.0f * p : 2.0f - 2.0f * p;
                triangle[side][i] = tri;
                phases[side][i] = p + rates[side][i];
                tapRamp[side][i].SetTarget(tri);
            }
        }

        const float* inL = inputs[0];
        const float* inR = inputs[1];
        float* outL = outputs[0];
        float* outR = outputs[1];
        float* wetL = scratch;
        float* wetR = scratch + Block;
        // The limit is 1443, so the second interpolation read reaches at most 1445, still inside
        // the 1446-sample line.
        const float maxDelay = static_cast<float>(kLineSamples) - 3.0f;
        for (int k = 0; k < Block; ++k) {
            const float x[2] = {highPass[0].Step(inL[k]), highPass[1].Step(inR[k])};
            const float depth = depthSmoother.Next();
            float sum[2] = {0.0f, 0.0f};
            for (int side = 0; side < 2; ++side) {
                const UnisonLine& line = lines[side];
                for (int i = 0; i < n; ++i) {
                    float d = tapRamp[side][i].Next() * depth;
                    // The negated test also turns a NaN delay into 0, which the integer conversion
                    // below could not handle.
                    if (!(d >= 0.0f))
                        d = 0.0f;
                    if (d > maxDelay)
                        d = maxDelay;
                    const auto j = static_cast<std::uint32_t>(d);
                    const float f = d - static_cast<float>(j);
                    // A delay of 10.25 reads 11 and 12 and weights them 0.75 and 0.25. The current
                    // input is written only after the taps have been read, so they never see it.
                    const float a = line.Read(j + 1);
                    const float b = line.Read(j + 2);
                    sum[side] += a + (b - a) * f;
                }
            }
            const float yL = lowPass[0].Step(sum[0]);
            const float yR = lowPass[1].Step(sum[1]);
            lines[0].Write(x[0]);
            lines[1].Write(x[1]);
            // The gain offsets the level growth from summing more taps.
            wetL[k] = yL * gain;
            wetR[k] = yR * gain;
        }
        for (int k = 0; k < Block; ++k) {
            if (!widthSmoother.Settled()) {
                width = widthSmoother.Next();
                float denom = width + 0.5f;
                // Keeps the square root finite if the width comes near or below -0.5.
                if (!(denom > 1e-6f))
                    denom = 1e-6f;
                norm = std::sqrt(1.0f / denom);
            }
            // At width 0.5, mid plus side restores the left wet signal exactly and norm is 1.
            // Width 0 gives a mono wet signal, and width 1 doubles the side part while norm drops
            // to about 0.816.
            const float mid = (wetL[k] + wetR[k]) * 0.5f;
            const float side = (wetL[k] - wetR[k]) * width;
            // Equal-power crossfade: mix 0 is dry, mix 1 is wet, and 0.5 gives both a factor of
            // about 0.707.
            const float theta = mixRamp.Next() * 1.5707964f;
            const float c = std::cos(theta);
            const float s = std::sin(theta);
            // Both dry samples are read before either output is written, so the outputs may share
            // the input buffers.
            const float l = inL[k];
            const float r = inR[k];
            outL[k] = c * l + s * (mid + side) * norm;
            outR[k] = c * r + s * (mid - side) * norm;
        }
        resetPending = false;
    }

    void Reset() override
    {
        float* phases[2] = {phaseLeft, phaseRight};
        for (int side = 0; side < 2; ++side) {
            for (int i = 0; i < kTaps; ++i) {
                // Linear congruential step that relies on unsigned wraparound; the factor below is
                // 2^-32 and scales the result to a phase from 0 to 1. The state is not reseeded,
                // so a further reset continues the sequence. Inactive taps get a phase too.
                randomState = randomState * 196314165u + 907633515u;
                phases[side][i] = static_cast<float>(static_cast<double>(randomState) * 2.3283064365386963e-10);
            }
        }
        for (auto& line : lines) {
            // The line is emptied through its counters; the stored samples are not overwritten
            // here.
            line.filled = 0;
            line.write = 0;
        }
        for (int c = 0; c < 2; ++c) {
            highPass[c].Clear();
            lowPass[c].Clear();
        }
        depthSmoother.Reset(depthSmoother.target);
        // The mix jumps to its target, so a mix set together with a new
        // type applies at once instead of being dropped.
        mixRamp.ResetTo(mixRamp.target);
        for (auto& side : tapRamp)
            for (auto& ramp : side)
                ramp.ResetTo(ramp.current);
        // Tells the next Process call to start the active taps from their last triangle value.
        // Process clears the flag after that one block.
        resetPending = true;
    }

    // --- state ---
    int voices = 1;
    float rateLeft[kTaps] = {};
    float rateRight[kTaps] = {};
    float phaseLeft[kTaps] = {};
    float phaseRight[kTaps] = {};
    // Tap position reached at the end of the latest block, from 0 to 1 before scaling by depth.
    // Reset leaves it alone because the glide after a reset starts from it.
    float triangle[2][kTaps] = {};
    quirvel_fx::InterpSmoother16 tapRamp[2][kTaps];
    // Indexed by tap count minus one: 1 for a single tap, about 0.59 for four and 0.51 for six.
    float voiceGain[kTaps] = {};
    float gain = 1.0f;
    std::uint32_t randomState = 0;
    UnisonLine lines[2];
    quirvel_fx::SmootherLPF<float, 48000, 1> depthSmoother{0.2f};
    quirvel_fx::SmootherLPF<float, 48000, 1> widthSmoother{0.01f};
    float width = 0.0f;
    float norm = 1.0f;
    quirvel_fx::InterpSmoother16 mixRamp;
    // Advanced once per block by the parameter pass.
    quirvel_fx::SmootherLPF<float, 48000, 16> toneSmoother{0.01f};
    StateVariableFilter highPass[2];
    StateVariableFilter lowPass[2];
    float* scratch = nullptr;
    float detuneLeft = 0.0f;
    float detuneRight = 0.0f;
    // Remembered because later tone and amount changes still need the preset's ranges.
    int typeIndex = 0;
    bool resetPending = false;
};

}  // namespace Korvane::fw_dsp

namespace Korvane::quirvel_fx {

// Super unison presets.
struct UnisonPreset {
    int voices;
    float width;
    float highPassLow;   // Hz
    float lowPassHigh;   // Hz
    // Detune and depth limits are fractions of the raw range, not Hz or milliseconds. Where both
    // detune limits are equal, the amount changes depth alone.
    float detuneLo, detuneHi;
    float depthLo, depthHi;
};
inline constexpr UnisonPreset kUnisonPresets[8] = {
    {5, 1.0f, 10.0f, 20000.0f, 0.2f, 1.0f, 0.2f, 0.42f},  {6, 1.0f, 500.0f, 10000.0f, 0.2f, 1.0f, 0.2f, 0.42f},
    {3, 0.6f, 220.0f, 6200.0f, 0.2f, 1.0f, 0.2f, 0.42f},  {5, 1.0f, 10.0f, 20000.0f, 0.37f, 0.37f, 0.2f, 1.0f},
    {4, 1.0f, 300.0f, 20000.0f, 0.55f, 0.55f, 0.2f, 1.0f}, {6, 1.0f, 10.0f, 20000.0f, 0.2f, 1.0f, 0.2f, 0.42f},
    {6, 0.0f, 10.0f, 20000.0f, 0.2f, 1.0f, 0.2f, 0.42f},  {1, 1.0f, 10.0f, 20000.0f, 0.2f, 0.55f, 0.2f, 0.3f},
};

template <int Block, int Rate>
class QuirvSuperUnison : public QuirvFX<fw_dsp::SuperUnison<Block, Rate, 11>> {
public:
    using Core = fw_dsp::SuperUnison<Block, Rate, 11>;
    using Fx = QuirvFX<Core>;

    QuirvSuperUnison(IAllocator& tripleArena, IAllocator& engineArena)
        : Fx(SuperUnisonRows(), tripleArena, engineArena)
    {
    }

    // Works from the outside in: type sets voices and width, tone sets the filters, amount sets
    // depth and detune, and the core then applies the results in the same pass.
    void ProcessParams() override
    {
        const bool typeChanged = this->Changed(Core::kType);
        if (typeChanged) {
            // The top three bits split the raw range into eight bands of 8192, so 20000 selects
            // preset 2.
            int index = static_cast<int>(this->values[Core::kType] >> 13);
            if (index > 7)
                index = 7;
            this->typeIndex = index;
            const UnisonPreset& p = kUnisonPresets[index];
            Set(Core::kVoices, static_cast<std::uint16_t>(((p.voices - 1) * 65535 + 3) / 7));
            Set(Core::kWidth, PlainToRaw(this->rows[Core::kWidth], p.width));
            // The amount itself has not moved, but its depth and detune limits belong to the
            // preset and must be applied again.
            this->changed[Core::kAmount] = 1;
        }
        if (this->Changed(Core::kTone))
            this->toneSmoother.SetTarget(static_cast<float>(this->values[Core::kTone]) * (1.0f / 65535.0f));
        // The smoother advances once per call while it moves. A type change forces the branch
        // because the filter limits differ between presets even at an unchanged tone.
        if (!this->toneSmoother.Settled() || typeChanged) {
            const float t = this->toneSmoother.Next();
            const UnisonPreset& p = kUnisonPresets[this->typeIndex];
            // The upper half raises the high-pass on a cubic curve: with preset 0, tone 0.75 gives
            // 10 + 2490 * 0.125, about 321 Hz. At 0.5 both branches give the preset's own cutoffs,
            // so crossing the middle causes no jump.
            if (t >= 0.5f) {
                const float u = 2.0f * t - 1.0f;
                Set(Core::kHighPass,
                    PlainToRaw(this->rows[Core::kHighPass], p.highPassLow + (2500.0f - p.highPassLow) * u * u * u));
                Set(Core::kLowPass, PlainToRaw(this->rows[Core::kLowPass], p.lowPassHigh));
            } else {
                // The lower half closes the low-pass towards 250 Hz: with preset 0, tone 0.25
                // gives 250 + 19750 * 0.125, about 2719 Hz.
                Set(Core::kHighPass, PlainToRaw(this->rows[Core::kHighPass], p.highPassLow));
                Set(Core::kLowPass,
                    PlainToRaw(this->rows[Core::kLowPass], 250.0f + (p.lowPassHigh - 250.0f) * 8.0f * t * t * t));
            }
        }
        if (this->Changed(Core::kAmount)) {
            const UnisonPreset& p = kUnisonPresets[this->typeIndex];
            const double a = static_cast<double>(this->values[Core::kAmount]) / 65535.0;
            // With preset 0 and the amount at half, depth becomes 0.31 and detune 0.6 of the raw
            // range.
            Set(Core::kDepth, ClampRaw((p.depthLo + (p.depthHi - p.depthLo) * a) * 65535.0));
            Set(Core::kDetune, ClampRaw((p.detuneLo + (p.detuneHi - p.detuneLo) * a) * 65535.0));
        }
        Core::ProcessParams();
        // Must follow the core pass, so that depth and mix jump to the new targets rather than the
        // old ones.
        if (typeChanged)
            Core::Reset();
        this->ClearChanged();
    }

protected:
    // Raising the flag matters as much as the value, since the core acts only on flagged
    // parameters.
    void Set(int index, std::uint16_t value) noexcept
    {
        this->values[index] = value;
        this->changed[index] = 1;
    }
};

template <int Block, int Rate>
using SuperUnisonFX =
    MacroQuirvFXModule<Block, QuirvSuperUnison<Block, Rate>, fw_dsp::MacroParam<0, 9>, fw_dsp::MacroParam<1, 8>,
                       fw_dsp::MacroParam<2, 4>, fw_dsp::MacroParam<3, 10>>;

}  // namespace Korvane::quirvel_fx
