// Detuned-ensemble oscillators:
//  - SuperWave: seven copies of one band-limited table wave at spread
//    frequencies, mixed in 16-bit fixed point;
//  - SawX: six naive ramps of one master phase, each offset by a slowly
//    drifting phase, summed and soft-clipped, with a self-sync multiplier and
//    random pitch jitter (naive on purpose: the ramps are not band-limited).
#pragma once

#include <cstdint>

#include "oscnative/NativeOscCommon.h"

namespace Korvane::fw_dsp {

// Two ways of thickening one pitch into an ensemble. SuperWave splits its work: parameter, pitch
// and phase calls prepare the table pointer, integer increments and gains, and Render only reads
// and sums with them. SawX works in floating point, keeping pitch and control targets in the
// shared glide frame and deriving everything else at the start of each block. Both keep their
// phases between blocks, and a note start moves them only when the free-run byte is zero.
struct SuperWaveParams {};
struct SawXParams {};

template <int B, int R>
class SuperWave : public OscModule<B, R, 3>, public SuperWaveParams {
    using Frame = OscModule<B, R, 3>;

public:
    static constexpr int kCopies = 7;
    // Tied to 96 kHz and not to R, so the tuning holds for R = 96000.
    static constexpr float kIncrementFactor = 44739.242f;  // 2^32 / 96000
    static constexpr float kSpreadUnit = 0.021092465f;

    explicit SuperWave(const MappedParam* d) noexcept
        : Frame(d, quirvel_main::OscModeGain(quirvel_main::OscModeId::SuperWave))
    {
        // Every table pointer gets a valid wave here, so Render can run before Init has selected
        // the real ones.
        mixSmoother.SetTime(0.05f);
        mixSmoother.current = kSmootherStart;
        for (auto& t : table)
            t = BandLimitedWaveTable(kBasicWaveSine * 32);
        SetPhase(0.0f);
    }

    void Init() noexcept override { SelectTables(); }
    void SelectTables() noexcept
    {
        for (int k = 0; k < kCopies; ++k)
            table[k] = BandLimitedWaveTable(shape[k] * 32 + band[k]);
    }

    void Reset() noexcept override
    {
        for (int k = 0; k < kCopies; ++k)
            phase[k] = startPhase[k];
        // The jump leaves the smoother settled, which would skip the gain update in ProcessParams;
        // force makes the next call compute the gains anyway.
        mixSmoother.ResetTo(mixTarget);
        force = 1;
    }

    void ProcessParams() noexcept override
    {
        if (this->IsParamChanged(0)) {
            // The top two bits of the 16-bit raw value choose the shape: 0 to 16383 gives 0, and
            // 65535 gives 3.
            shapeIndex = static_cast<std::int16_t>(this->params_[0] >> 14);
            shape[0] = shapeIndex;
            table[0] = BandLimitedWaveTable(shape[0] * 32 + band[0]);
        }
        if (this->IsParamChanged(1)) {
            const double r = this->params_[1];
            // The cubic law gives fine control at small spreads: raw 32768 yields about 0.125 and
            // 65535 about 1. The constant is close to 2^-48.
            spread = static_cast<float>(r * r * r * 3.553364e-15);
            // The increments depend on spread, so they are rebuilt from the last pitch.
            SetPitch(storedFrequency, storedNote);
        }
        if (this->IsParamChanged(2)) {
            mixTarget = this->Fraction(2);
            mixSmoother.SetTarget(mixTarget);
        }
        // The smoother advances once per call, and the gains are left alone once it has settled.
        if (!SmootherSettled(mixSmoother) || force) {
            const std::int32_t b = ToQ15(mixSmoother.Next());
            mix = static_cast<std::int16_t>(b);
            // The centre falls from 32767 at no mix to 16384 at full mix.
            centreGain = static_cast<std::int16_t>(32767 - (b >> 1));
            const std::int32_t e = 32767 - b;
            // Each side copy rises from 3277 (about 0.1) to 19660 (about 0.6) along a curve that
            // is steepest at the start. At b = 0, e x e >> 16 is 16383, leaving 3277. A mix of 0
            // to 1 keeps e within 0 to 32767, so the square fits 32 bits.
            const std::int16_t side = static_cast<std::int16_t>(19660 - ((e * e) >> 16));
            for (auto& g : sideGain)
                g = side;
        }
        force = 0;
    }

    void SetPitch(float hz, float note) noexcept override
    {
        Frame::SetPitch(hz, note);
        storedFrequency = hz;
        storedNote = note;
        // The band follows the centre note only; the detuned copies share it.
        band[0] = WaveBandOfNote(note);
        table[0] = BandLimitedWaveTable(shape[0] * 32 + band[0]);
        const float c = spread * kSpreadUnit;
        // Upward offsets are 1.0625 times the downward ones, so the pairs are not mirror images
        // around the centre. At full spread c is about 0.0211, and the outer copies sit at about
        // 0.895 and 1.112 times the pitch.
        const float ratio[kCopies] = {1.0f,
                                      1.0f - c,
                                      1.0f + 1.0625f * c,
                                      1.0f - 3.0f * c,
                                      1.0f + 3.1875f * c,
                                      1.0f - 5.0f * c,
                                      1.0f + 5.3125f * c};
        for (int k = 0; k < kCopies; ++k)
            increment[k] = PhaseIncrement(ratio[k] * hz, kIncrementFactor);
    }

    // The copies start at fixed offsets from the slot's start phase; the
    // running phases take them at once.
    void SetPhase(float p) noexcept override
    {
        static constexpr float kOffsets[kCopies] = {0.0f, 0.25f, 0.375f, 0.472222f, 0.055555f, 0.483333f, 0.05f};
        for (int k = 0; k < kCopies; ++k) {
            // Frac wraps the sum into one cycle before conversion: p = 0.75 puts the third copy at
            // 1.125, stored as 0.125 of 2^32.
            startPhase[k] = PhaseFromCycles(Frac(p + kOffsets[k]));
            phase[k] = startPhase[k];
        }
    }

    // Free running, notes never touch the phases; otherwise a note start
    // restarts the seven copies at their start phases.
    void Trigger(bool on) noexcept override
    {
        if (!on || freeRunning != 0)
            return;
        for (int k = 0; k < kCopies; ++k)
            phase[k] = startPhase[k];
    }

    // Every copy reads the first copy's table (its shape and band).
    void Render(const float*, float* out) noexcept override
    {
        const std::int16_t* t = table[0];
        const std::int64_t centre = centreGain;
        for (int i = 0; i < B; ++i) {
            // The sum needs 64 bits: at full mix the gains total 16384 + 6 x 19660 = 134344, and
            // times a 16-bit sample that passes the 32-bit range.
            std::int64_t acc = ReadWave16(t, phase[0]) * centre;
            // Unsigned overflow is the phase wrap, so no explicit test is needed.
            phase[0] += increment[0];
            for (int k = 1; k < kCopies; ++k) {
                acc += static_cast<std::int64_t>(ReadWave16(t, phase[k])) * sideGain[k - 1];
                phase[k] += increment[k];
            }
            // Divides by 2^30, for the 15 bits each of sample and gain. Aligned copies can push
            // the result beyond 1.
            out[i] = static_cast<float>(acc) * (1.0f / 1073741824.0f);
        }
    }

    const std::int16_t* table[kCopies] = {};
    std::int32_t band[kCopies] = {};
    std::int32_t shape[kCopies] = {};
    std::uint32_t phase[kCopies] = {};
    std::uint32_t increment[kCopies] = {};
    std::uint32_t startPhase[kCopies] = {};
    std::int16_t shapeIndex = 0;
    std::int16_t mix = 0;
    std::int16_t centreGain = 32767;
    // The value the gain formula gives at zero mix.
    std::int16_t sideGain[kCopies - 1] = {3277, 3277, 3277, 3277, 3277, 3277};
    float storedFrequency = 440.0f;
    float storedNote = 69.0f;
    float spread = 0.0f;
    float mixTarget = 0.0f;
    SmootherLPF<float, R, B> mixSmoother;
    std::uint8_t force = 0;
    std::uint8_t freeRunning = 1;
};

template <int B, int R>
class SawX : public GlidedFloatOsc<B, R>, public SawXParams {
    using Frame = GlidedFloatOsc<B, R>;

public:
    using Frame::glide;
    using Frame::inputFrequency;
    using Frame::kSamplePeriod;
    static constexpr int kRamps = 6;

    explicit SawX(const MappedParam* d) noexcept : Frame(d, quirvel_main::OscModeId::SawX) {}

    // Not free running: a note start restarts the master phase.
    void Trigger(bool on) noexcept override
    {
        if (on && this->freeRunning == 0)
            phase = this->startPhase;
    }

    void Render(const float*, float* out) noexcept override
    {
        glide.Next();
        const float b = glide.Get(0), c = glide.Get(1), d = glide.Get(2);
        // Reaches 1 at c = 0.1, so the 1.2 times make-up gain in F is fully in by then.
        float fc = 10.0f * c;
        fc = fc < 0.0f ? 0.0f : (fc > 1.0f ? 1.0f : fc);
        const float G = 0.2f * (1.0f + 0.3f * c);
        const float F = (1.2f * fc + 1.0f - fc) * (1.0f - 0.2f * b) * (1.0f + 0.3f * c);
        // A fractional multiplier cuts the ramps off when the master phase wraps, which gives the
        // sync sound: at b = 0.5 they run 4.5 cycles per master cycle.
        const float mult = 7.0f * b + 1.0f;
        this->frequency = inputFrequency;
        const float inc = this->frequency * kSamplePeriod;
        for (int i = 0; i < B; ++i) {
            if ((i & 1) == 0) {
                noiseState = XorShift32(noiseState);
                // Spans -0.75d to 0.75d, held for two samples. The master step stays between 0.25
                // and 1.75 of inc at d = 1, so it does not reverse.
                heldNoise = (static_cast<float>(noiseState & 1023u) * kNoiseScale - 0.5f) * d * 1.5f;
            }
            // Adding 1 keeps the sum positive for the ramps with negative rates, since Frac does
            // not wrap negative values upwards.
            for (int k = 0; k < kRamps; ++k)
                drift[k] = Frac(c * driftRate[k] + drift[k] + 1.0f);
            phase = Frac(phase + inc * (1.0f + heldNoise));
            // Six ramps average 0.5 each, so starting at -3 centres the sum. At c = 0 the drift
            // offsets vanish and all six coincide as one saw spanning -3 to 3.
            float s = -3.0f;
            for (int k = 0; k < kRamps; ++k)
                s += Frac(c * drift[k] + mult * phase);
            const float x = SoftClip2(s * G);
            out[i] = x * F;
        }
    }

    static constexpr float kNoiseScale = 0.00097751711f;  // 1/1023

    float phase = 0.0f;
    std::uint32_t noiseState = 5;
    float heldNoise = 0.0f;
    float drift[kRamps] = {};
    // In cycles per sample: at c = 1 the fastest pair takes about ten seconds per turn, in
    // opposite directions.
    float driftRate[kRamps] = {0.1f / R, -0.1f / R, 0.087f / R, -0.087f / R, 0.0653f / R, -0.0653f / R};
};

}  // namespace Korvane::fw_dsp

namespace Korvane::quirvel_main {

template <int B, int R>
class QuirvSuperWave : public QuirvMode<fw_dsp::SuperWave<B, R>> {
public:
    using QuirvMode<fw_dsp::SuperWave<B, R>>::QuirvMode;
};

template <int B, int R>
class QuirvSawX : public QuirvMode<fw_dsp::SawX<B, R>> {
public:
    using QuirvMode<fw_dsp::SawX<B, R>>::QuirvMode;
};

}  // namespace Korvane::quirvel_main
