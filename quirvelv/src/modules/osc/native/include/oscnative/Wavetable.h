// Wavetable oscillator: plays the shared wavetable (frames of 512 signed
// 32-bit samples). Two neighbouring frames are read through a phase warp and
// crossfaded by a smoothed position; the output is the difference of two
// reads one increment apart (the stored frames are integrated waves), shaped
// by a first-order low-pass and high-pass whose cutoffs follow the note.
#pragma once

#include <cmath>
#include <cstdint>

#include "mapping/FastExp.h"
#include "oscnative/NativeOscCommon.h"
#include "oscslot/OscKernels.h"

namespace Korvane::fw_dsp {

// Control calls set targets and pitch, ProcessParams turns the smoothed warp and tilt into reader
// settings and filter coefficients, and Render does the per-sample reading and filtering. The
// position moves every sample, while warp and tilt move once per ProcessParams call. A pitch
// change only raises a flag for the filters, so ProcessParams must run before the new cutoffs are
// heard. With no table or no whole frame the output is silence.
struct WavetableParams {};

template <int B, int R>
class Wavetable : public OscModule<B, R, 3>, public WavetableParams {
    using Frame = OscModule<B, R, 3>;

public:
    static constexpr std::uint32_t kFrameBytes = 2048;
    static constexpr float kDifferenceConstant = 5.3290705e-11f;
    static constexpr float kInvRate = 1.0416667e-5f;  // 1/96000
    // Equals 0.45 x 96000, which keeps the argument of tan in UpdateFilters below pi/2 at that
    // rate.
    static constexpr float kMaxCutoff = 43200.0f;
    static constexpr float kMinCutoff = 19.53125f;
    static constexpr float kPi = 3.14159265f;

    explicit Wavetable(const MappedParam* d) noexcept
        : Frame(d, quirvel_main::OscModeGain(quirvel_main::OscModeId::Wavetable))
    {
        positionSmoother.SetTime(0.03f);
        warpSmoother.SetTime(0.01f);
        tiltSmoother.SetTime(0.01f);
        positionSmoother.current = kSmootherStart;
        tiltSmoother.current = kSmootherStart;
        warpSmoother.ResetTo(warp);
        SetWarp(1.0f);
        SetPitch(440.0f, 69.0f);
    }

    void Init() noexcept override {}
    void SelectTables() noexcept {}

    void Reset() noexcept override
    {
        phase = startPhase;
        JumpSmoothers();
    }

    void ProcessParams() noexcept override
    {
        if (this->IsParamChanged(0)) {
            position = this->Fraction(0);
            positionSmoother.SetTarget(position);
        }
        if (this->IsParamChanged(1)) {
            // Stays near 0.025 or above, so the 1 / w in SetWarp remains finite.
            const float w = 1.0f - 0.975f * this->Fraction(1);
            warpSmoother.SetTarget(w);
            SetWarp(w);
        }
        if (this->IsParamChanged(2)) {
            tilt = this->Fraction(2);
            tiltSmoother.SetTarget(tilt);
        }
        // While the glide runs, this replaces the target warp set just above with the smoothed
        // value.
        if (!SmootherSettled(warpSmoother))
            SetWarp(warpSmoother.Next());
        // SetPitch raises force because the cutoffs scale with the frequency, even when tilt
        // itself is at rest.
        if (SmootherSettled(tiltSmoother) && !force)
            return;
        const float c = tiltSmoother.Next();
        const float F = this->frequency;
        // The upper half of tilt moves the high-pass only. It rises linearly from its minimum at
        // 0.5 to the note frequency at 0.6, then exponentially: at 440 Hz, 0.8 gives 2^3 x 440 =
        // 3520 Hz.
        if (c >= 0.5f) {
            lowCutoff = kMaxCutoff;
            if (c == 0.5f)
                highCutoff = kMinCutoff;
            else if (c < 0.6f)
                highCutoff = (c - 0.5f) * 10.0f * (F - kMinCutoff) + kMinCutoff;
            else
                highCutoff = std::fmin(FastExp2((c - 0.6f) * 15.0f) * F, kMaxCutoff);
        } else {
            // The lower half moves the low-pass only, from fully open at 0.5 to 64 times the note
            // at 0.4 and down to the note itself at 0. At 110 Hz that is 7040 Hz at 0.4 and 880 Hz
            // at 0.2. Both pieces meet at 0.4, so there is no step.
            highCutoff = kMinCutoff;
            if (c > 0.4f)
                lowCutoff = (std::fmin(64.0f * F, kMaxCutoff) - kMaxCutoff) * (0.5f - c) * 10.0f + kMaxCutoff;
            else
                lowCutoff = std::fmin(FastExp2(15.0f * c) * F, kMaxCutoff);
        }
        UpdateFilters();
        force = 0;
    }

    void SetPitch(float hz, float note) noexcept override
    {
        Frame::SetPitch(hz, note);
        storedNote = note;
        increment = hz * kInvRate;
        // The difference of two reads of an integrated wave shrinks with their distance, so the
        // gain divides by the increment. A zero or negative increment gives gain 0 instead of a
        // division by zero.
        differenceGain = increment > 0.0f ? kDifferenceConstant / increment * (0.95f - increment) : 0.0f;
        force = 1;
    }
    void SetPhase(float p) noexcept override { startPhase = p; }
    // Not free running: a note start restarts the phase.
    void Trigger(bool on) noexcept override
    {
        if (on && freeRunning == 0)
            phase = startPhase;
    }

    void SetData(const void* data, std::uint32_t bytes) noexcept
    {
        phase = startPhase;
        // Must come before SetFramePosition below, so the first frame pair is taken from the
        // target position and not from a glide in progress.
        JumpSmoothers();
        // The pointer is kept, not copied: the data must outlive its use here and be aligned for
        // 32-bit reads.
        reader.table = static_cast<const std::int32_t*>(data);
        // Counts whole frames only: 5000 bytes give 2 frames and the remaining 904 bytes are
        // ignored.
        frameCount = data != nullptr ? static_cast<std::int32_t>(bytes >> 11) : 0;
        reader.SetFramePosition(positionSmoother.current, static_cast<std::uint32_t>(frameCount));
    }

    void Render(const float*, float* out) noexcept override
    {
        if (reader.table == nullptr || frameCount <= 0) {
            for (int i = 0; i < B; ++i)
                out[i] = 0.0f;
            return;
        }
        const float inc = increment;
        // Below 187.5 Hz at 96 kHz the increment is less than one table sample, so the second read
        // is kept a full sample away. The scale then uses that real distance, while the phase
        // still advances by inc.
        const float delta = inc > kMinDelta ? inc : kMinDelta;
        const float scale = differenceGain * inc / delta;
        const std::uint32_t frames = static_cast<std::uint32_t>(frameCount);
        for (int i = 0; i < B; ++i) {
            // Set once before both reads, so they use the same frames and the moving position does
            // not leak into their difference.
            reader.SetFramePosition(positionSmoother.Next(), frames);
            const float old = phase;
            const float r = reader.Read(old);
            phase = Wrap(old + inc);
            const float q = reader.Read(Wrap(old + delta));
            const float y = (q - r) * scale;
            const float l = y * lowB0 + lowState;
            lowState = y * lowB1 - l * lowA1;
            const float m = l * highB0 + highState;
            highState = l * highB1 - m * highA1;
            out[i] = m;
        }
    }

    static constexpr float kMinDelta = 1.0f / 512.0f;

    // Subtracts 1 once the phase reached 1 (a second time for a step of more
    // than a cycle, so the read stays within the frame).
    static float Wrap(float x) noexcept
    {
        if (x >= 1.0f)
            x -= 1.0f;
        // Also catches negative values: -0.25 becomes 0.75.
        if (!(x < 1.0f) || !(x >= 0.0f))
            x = x - std::floor(x);
        return x;
    }

    void SetWarp(float w) noexcept
    {
        // For w = 0.5 the reader gets slope 2, limits 0.25 and 0.75, and output scale 0.5. The
        // four values belong together and must change together.
        warp = w;
        reader.warpK = 1.0f / w;
        reader.warpLow = w * 0.5f;
        reader.warpHigh = 1.0f - w * 0.5f;
        reader.outputScale = w;
    }

    void JumpSmoothers() noexcept
    {
        positionSmoother.ResetTo(position);
        // Uses the smoother's target because warp holds the gliding value, whereas position and
        // tilt hold their targets.
        warpSmoother.ResetTo(warpSmoother.target);
        SetWarp(warpSmoother.target);
        tiltSmoother.ResetTo(tilt);
    }

    void UpdateFilters() noexcept
    {
        // Bilinear low-pass with the cutoff corrected by tan and unity gain at 0 Hz. At a quarter
        // of the sample rate e is 1, giving lowB0 = lowB1 = 0.5 and lowA1 = 0.
        const float e = std::tan(lowCutoff * (kPi / static_cast<float>(R)));
        lowB0 = lowB1 = 1.0f / (1.0f / e + 1.0f);
        lowA1 = (1.0f - 1.0f / e) * lowB0;
        // The constant is 96000 / pi, so the high-pass omits the tan correction. High cutoffs land
        // lower than asked: 43200 Hz acts near 29.2 kHz.
        const float g = 30557.748f / highCutoff;
        const float h = 1.0f / (g + 1.0f);
        highB0 = h * g;
        highB1 = -h * g;
        highA1 = (1.0f - g) * h;
    }

    float storedNote = 69.0f;
    float phase = 0.0f;
    float increment = 0.0f;
    float startPhase = 0.0f;
    float position = 0.0f;
    std::int32_t frameCount = 0;
    float warp = 1.0f;
    float differenceGain = 0.0f;
    // These starting coefficients pass the signal unchanged until UpdateFilters first runs.
    float lowB0 = 1.0f, lowB1 = 0.0f, lowA1 = 0.0f, lowState = 0.0f;
    float highB0 = 1.0f, highB1 = 0.0f, highA1 = 0.0f, highState = 0.0f;
    float tilt = 0.5f;
    float lowCutoff = 20000.0f;
    float highCutoff = 20.0f;
    std::uint8_t force = 1;
    std::uint8_t freeRunning = 1;
    // Data pointer, frame offsets and crossfade, warp map.
    WavetableFrameReader reader;
    // The step of 1 matches the call per sample in Render; the other two smoothers step by a block
    // of B.
    SmootherLPF<float, R, 1> positionSmoother;
    SmootherLPF<float, R, B> warpSmoother;
    SmootherLPF<float, R, B> tiltSmoother;
};

}  // namespace Korvane::fw_dsp

namespace Korvane::quirvel_main {

template <int B, int R>
class QuirvWavetable : public QuirvMode<fw_dsp::Wavetable<B, R>> {
public:
    using QuirvMode<fw_dsp::Wavetable<B, R>>::QuirvMode;
};

}  // namespace Korvane::quirvel_main
