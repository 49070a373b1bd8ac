// Basic waves: two band-limited sawtooths from one table, the second offset
// in phase, mixed with a signed gain (pulse, saw or doubled saw), plus a sine
// sub-oscillator an octave down. Fixed-point inner loop on 16-bit tables.
#pragma once

#include <cstdint>

#include "oscnative/BasicWavesLanes.h"
#include "oscnative/NativeOscCommon.h"

namespace Korvane::fw_dsp {

struct BasicWavesParams {};

template <int B, int R>
class BasicWaves : public OscModule<B, R, 3>, public BasicWavesParams {
    using Frame = OscModule<B, R, 3>;

public:
    static constexpr float kIncrementFactor = 44739.242f;     // 2^32 / 96000
    static constexpr float kSubIncrementFactor = 22369.621f;  // 2^31 / 96000
    static constexpr int kSubShape = kBasicWaveSine;

    explicit BasicWaves(const MappedParam* d) noexcept
        : Frame(d, quirvel_main::OscModeGain(quirvel_main::OscModeId::BasicWaves))
    {
        morphSmoother.SetTime(0.05f);
        offsetSmoother.SetTime(0.05f);
        subSmoother.SetTime(0.05f);
        // Smoothers start just off zero, so the first parameter pass always
        // derives the gains and the offset from them.
        morphSmoother.current = offsetSmoother.current = subSmoother.current = kSmootherStart;
        mainTable[0] = mainTable[1] = subTable = BandLimitedWaveTable(kSubShape * 32);
    }

    void Init() noexcept override { SelectTables(); }
    void SelectTables() noexcept
    {
        for (int j = 0; j < 2; ++j)
            mainTable[j] = BandLimitedWaveTable(mainShape[j] * 32 + mainBand[j]);
        subTable = BandLimitedWaveTable(kSubShape * 32 + subBand);
    }

    void Reset() noexcept override
    {
        mainPhase[0] = startPhase[0];
        subPhase = subStartPhase;
        morphSmoother.ResetTo(target[0]);
        offsetSmoother.ResetTo(target[1]);
        subSmoother.ResetTo(target[2]);
        mainPhase[1] = mainPhase[0] + phaseOffset;
        force = 1;
    }

    void ProcessParams() noexcept override
    {
        for (int i = 0; i < 3; ++i)
            if (this->IsParamChanged(i))
                target[i] = this->Fraction(i);
        if (this->IsParamChanged(0))
            morphSmoother.SetTarget(target[0]);
        if (this->IsParamChanged(1))
            offsetSmoother.SetTarget(target[1]);
        if (this->IsParamChanged(2))
            subSmoother.SetTarget(target[2]);

        bool gainsDue = false;
        if (!SmootherSettled(morphSmoother) || force) {
            const float v = morphSmoother.Next();
            std::int32_t m = static_cast<std::int32_t>(v * 65534.0f - 32767.0f);
            morph = static_cast<std::int16_t>(m < -32767 ? -32767 : (m > 32767 ? 32767 : m));
            gainsDue = true;
        }
        if (!SmootherSettled(offsetSmoother) || force) {
            const std::int32_t t = ToQ15(offsetSmoother.Next());
            const std::int32_t o = ((t * 14745) >> 15) - 16384;
            phaseOffset = static_cast<std::uint32_t>(o) << 17;
            mainPhase[1] = mainPhase[0] + phaseOffset;
        }
        if (!SmootherSettled(subSmoother) || force) {
            subLevel = static_cast<std::int16_t>(ToQ15(subSmoother.Next()));
            gainsDue = true;
        }
        if (gainsDue) {
            const std::int32_t s = subLevel;
            subGain = static_cast<std::int16_t>(s);
            const std::int32_t g0 = (s >> 1) - s + 32767;
            mainGain = static_cast<std::int16_t>(g0);
            secondGain = static_cast<std::int16_t>((static_cast<std::int32_t>(morph) * g0) >> 15);
        }
        force = 0;
    }

    // SetPitch writes the frequencies, increments, bands and the tables of
    // those bands (the shapes never change); nothing else writes them.
    static constexpr bool kRepeatedPitchChangesNothing = true;

    void SetPitch(float hz, float note) noexcept override
    {
        Frame::SetPitch(hz, note);
        mainIncrement[0] = mainIncrement[1] = PhaseIncrement(hz, kIncrementFactor);
        subIncrement = PhaseIncrement(hz, kSubIncrementFactor);
        mainBand[0] = subBand = WaveBandOfNote(note);
        mainTable[0] = BandLimitedWaveTable(mainShape[0] * 32 + mainBand[0]);
        subTable = BandLimitedWaveTable(kSubShape * 32 + subBand);
    }

    void SetPhase(float p) noexcept override
    {
        startPhase[0] = startPhase[1] = subStartPhase = PhaseFromCycles(p);
    }

    // Free running, notes never touch the phases; otherwise a note start
    // restarts both saws and the sub at the start phase.
    void Trigger(bool on) noexcept override
    {
        if (!on || freeRunning != 0)
            return;
        mainPhase[0] = startPhase[0];
        mainPhase[1] = mainPhase[0] + phaseOffset;
        subPhase = subStartPhase;
    }

    void Render(const float*, float* out) noexcept override
    {
        // One pass for the two sawtooths and the sub: each sample is the
        // sawtooths' mix scaled to float, plus the sub scaled to float.
        basicwaves::Reads r;
        r.main = mainTable[0];
        r.sub = subTable;
        r.g0 = mainGain;
        r.g1 = secondGain;
        r.gs = subGain;
        r.p0 = mainPhase[0];
        r.p1 = mainPhase[1];
        r.ps = subPhase;
        r.i0 = mainIncrement[0];
        r.i1 = mainIncrement[1];
        r.is = subIncrement;
        basicwaves::Render(r, out, static_cast<std::uint32_t>(B));
        mainPhase[0] = r.p0;
        mainPhase[1] = r.p1;
        subPhase = r.ps;
    }

    // The phases after one block, without the block: Render only adds the
    // increments (modulo 2^32), so B additions are one product.
    void SkipBlock() noexcept
    {
        constexpr std::uint32_t n = static_cast<std::uint32_t>(B);
        mainPhase[0] += n * mainIncrement[0];
        mainPhase[1] += n * mainIncrement[1];
        subPhase += n * subIncrement;
    }

    static constexpr float kQ30 = basicwaves::kQ30;

    const std::int16_t* mainTable[2] = {};
    std::int32_t mainBand[2] = {0, 0};
    std::int32_t mainShape[2] = {kBasicWaveSaw, kBasicWaveSaw};
    std::uint32_t mainPhase[2] = {0, 0};
    std::uint32_t mainIncrement[2] = {0, 0};
    std::uint32_t startPhase[2] = {0, 0};
    const std::int16_t* subTable = nullptr;
    std::int32_t subBand = 0;
    std::uint32_t subPhase = 0;
    std::uint32_t subIncrement = 0;
    std::uint32_t subStartPhase = 0;
    float target[3] = {0.0f, 0.0f, 0.0f};
    std::int16_t subLevel = 0;
    std::int16_t morph = 0;
    std::uint32_t phaseOffset = 0;
    std::int16_t mainGain = 32767;
    std::int16_t secondGain = 0;
    std::int16_t subGain = 0;
    SmootherSRL<float, R, B> morphSmoother;
    SmootherLPF<float, R, B> offsetSmoother;
    SmootherSRL<float, R, B> subSmoother;
    std::uint8_t force = 0;
    std::uint8_t freeRunning = 1;
};

}  // namespace Korvane::fw_dsp

namespace Korvane::quirvel_main {

template <int B, int R>
class QuirvBasicWaves : public QuirvMode<fw_dsp::BasicWaves<B, R>> {
public:
    using QuirvMode<fw_dsp::BasicWaves<B, R>>::QuirvMode;
};

}  // namespace Korvane::quirvel_main
