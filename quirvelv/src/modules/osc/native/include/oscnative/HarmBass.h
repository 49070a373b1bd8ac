// Float oscillators built from parabolic sine approximations, folding and
// soft clipping:
//  - Harm: four partials whose ratios morph from unison through 1:2:3:4 to
//    2:4:8:16, folded, summed, driven and soft-clipped;
//  - Bass: two detuned parabolic waves that modulate each other through a
//    triangle wavefolder.
// Both glide their three controls once per block and run free across notes.
#pragma once

#include <cmath>
#include <cstdint>

#include "oscnative/NativeOscCommon.h"

namespace Korvane::fw_dsp {

// Both classes turn three glided controls and the last pitch into one block of audio without
// touching the input buffer. Parameter, pitch and start-phase calls arrive through the shared
// frame and only store values; Render advances the glide once, derives its per-block constants
// from it, then runs the sample loop. Phases and noise state carry over from block to block, so
// consecutive blocks join up. Trigger changes the phases only when the free-run byte is zero, and
// that byte starts at one.
struct HarmParams {};
struct BassParams {};

template <int B, int R>
class Harm : public GlidedFloatOsc<B, R>, public HarmParams {
    using Frame = GlidedFloatOsc<B, R>;

public:
    using Frame::glide;
    using Frame::inputFrequency;
    using Frame::kSamplePeriod;
    static constexpr int kPartials = 4;

    explicit Harm(const MappedParam* d) noexcept : Frame(d, quirvel_main::OscModeId::Harm) {}

    // Not free running: a note start restarts the four partials (their
    // fixed offsets still apply).
    void Trigger(bool on) noexcept override
    {
        if (!on || this->freeRunning != 0)
            return;
        for (int k = 0; k < kPartials; ++k)
            phase[k] = this->startPhase;
    }

    void Render(const float*, float* out) noexcept override
    {
        glide.Next();
        const float b = glide.Get(0), c = glide.Get(1), d = glide.Get(2);
        // Equals 0.5 + 4(b - 0.5)^3, which is flat around b = 0.5, so the control lingers near the
        // 1:2:3:4 ratios. For example b = 0.25 already gives 0.4375.
        const float bs = 4.0f * b * b * b - 6.0f * b * b + 3.0f * b;
        this->frequency = inputFrequency;
        const float e = this->frequency * kSamplePeriod;
        // Lowers the level as the controls add energy; with all three at 1 it is 0.8 x 0.6 x 0.8 =
        // 0.384.
        const float g = (1.0f - 0.2f * c) * (1.0f - 0.4f * d) * (1.0f - 0.2f * b * b);
        if (bs < 0.5f) {
            const float f = 2.0f * bs;
            // Blends from unison to ratioA. With b = 0.25, f is 0.875 and the fourth partial runs
            // at 0.875 x 4 + 0.125 = 3.625 times the pitch. Both branches give ratioA at bs = 0.5,
            // so the sweep has no jump.
            for (int k = 0; k < kPartials; ++k)
                increment[k] = (f * ratioA[k] + 1.0f - f) * e;
        } else {
            const float f = 2.0f * bs - 1.0f;
            for (int k = 0; k < kPartials; ++k)
                increment[k] = ((1.0f - f) * ratioA[k] + f * ratioB[k]) * e;
        }
        const float drive = 10.5f * d + 1.5f;
        // The parabola spans -0.5 to 0.5. At c = 0 the bias of 0.5 keeps it non-negative, so fabs
        // folds nothing and p spans -1 to 1. At c = 1 the bias is gone, the wave is fully
        // rectified, and the doubled lift restores the same span.
        const float fold = 0.5f - c * 0.5f;
        const float lift = (1.0f + c) * 2.0f;
        for (int i = 0; i < B; ++i) {
            if ((i & 3) == 0) {
                noiseState = XorShift32(noiseState);
                // The top eight bits become a phase offset of about -0.02d to 0.02d cycles, held
                // for four samples.
                heldNoise = static_cast<float>(noiseState & 0xFF000000u) * d * 9.3132255e-12f - 0.02f * d;
            }
            float sum = 0.0f;
            for (int k = 0; k < kPartials; ++k) {
                const float o = phase[k] + increment[k];
                // Adding 5 keeps the sum positive for Frac, which truncates toward zero. The noise
                // is added after the wrap and is not stored in phase, so it jitters the read
                // without accumulating as drift.
                const float t = Frac(o + offset[k] + 5.0f) + heldNoise;
                phase[k] = Frac(o);
                const float v = std::fabs(t - 0.5f);
                const float u = t > 0.5f ? -4.0f : 4.0f;
                const float p = std::fabs((1.0f - 2.0f * v) * v * u + fold) * lift - 1.0f;
                sum += p * amplitude[k];
            }
            out[i] = SoftClip2(sum * drive) * g;
        }
    }

    float increment[kPartials] = {};
    float phase[kPartials] = {};
    float offset[kPartials] = {0.0f, 0.125f, 0.25f, 0.375f};
    float ratioA[kPartials] = {1.0f, 2.0f, 3.0f, 4.0f};
    float ratioB[kPartials] = {2.0f, 4.0f, 8.0f, 16.0f};
    float amplitude[kPartials] = {0.5f, 0.16666667f, 0.1f, 0.071428575f};
    // Must not be zero: XorShift32 maps zero to zero and the noise would stop.
    std::uint32_t noiseState = 1;
    float heldNoise = 0.0f;
};

template <int B, int R>
class Bass : public GlidedFloatOsc<B, R>, public BassParams {
    using Frame = GlidedFloatOsc<B, R>;

public:
    using Frame::glide;
    using Frame::inputFrequency;
    using Frame::kSamplePeriod;
    explicit Bass(const MappedParam* d) noexcept : Frame(d, quirvel_main::OscModeId::Bass) {}

    // Not free running: a note start restarts both phases together.
    void Trigger(bool on) noexcept override
    {
        if (on && this->freeRunning == 0)
            phaseA = phaseB = this->startPhase;
    }

    void Render(const float*, float* out) noexcept override
    {
        glide.Next();
        const float b = glide.Get(0), c = glide.Get(1), d = glide.Get(2);
        const float F = 1.0f - 0.3f * b;
        const float G = (1.0f - 0.3f * c) * F * (1.0f - 0.2f * d);
        const float E = 2.0f * c + 0.5f;
        this->frequency = inputFrequency;
        const float inc = this->frequency * kSamplePeriod;
        const float depthA = 4.0f + 24.0f * c;
        // The parabola peaks at 0.125, so the clip below receives a peak of 1 at b = 0 and 16 at b
        // = 1, which flattens the second wave towards a square.
        const float depthB = 8.0f + 120.0f * b;
        for (int i = 0; i < B; ++i) {
            const float n = (static_cast<float>(noiseState & 0xFFu) / 128.0f - 1.0f) * d;
            // One offset pushes the two phases in opposite directions. It is at most 0.4 of inc,
            // so neither phase runs backwards at a positive pitch.
            const float o = n * inc * 0.4f;
            phaseA = Frac(phaseA + inc + o);
            const float r = phaseA > 0.5f ? -depthA : depthA;
            float t = std::fabs(phaseA - 0.5f);
            const float pA = (1.0f - 2.0f * t) * t;
            phaseB = Frac(phaseB + inc - o);
            const float q = phaseB > 0.5f ? -depthB : depthB;
            t = std::fabs(phaseB - 0.5f);
            const float w = SoftClip2((1.0f - 2.0f * t) * t * q) * F;
            const float X = (0.05f * n + w) * r * pA + w * E + 1.0f;
            // Near X = 1 the folder is linear: without o, X = 1 gives 0 and X = 1.5 gives 0.5.
            // Past 2 it turns back, so X = 2.5 gives 0.5 again. The bias of 1 in X therefore makes
            // zero input silent.
            const float inner = std::fabs(std::fabs(2.0f - std::fabs(X)) + o);
            out[i] = (std::fabs(2.0f - inner) - 1.0f) * G;
            // With 32-sample blocks each noise value lasts sixteen samples: 1 to 16, then 17 to 31
            // plus sample 0 of the next block.
            if (i == 0 || i == 16)
                noiseState = XorShift32(noiseState);
        }
    }

    float phaseA = 0.0f;
    float phaseB = 0.0f;
    std::uint32_t noiseState = 1;
};

}  // namespace Korvane::fw_dsp

namespace Korvane::quirvel_main {

// A class rather than an alias, because RegisterNativeOscModes.h forward-declares it as a class
// template.
template <int B, int R>
class QuirvHarm : public QuirvMode<fw_dsp::Harm<B, R>> {
public:
    using QuirvMode<fw_dsp::Harm<B, R>>::QuirvMode;
};

template <int B, int R>
class QuirvBass : public QuirvMode<fw_dsp::Bass<B, R>> {
public:
    using QuirvMode<fw_dsp::Bass<B, R>>::QuirvMode;
};

}  // namespace Korvane::quirvel_main
