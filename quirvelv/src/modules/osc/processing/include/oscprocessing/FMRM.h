// FM and ring modulation: a band-limited wave at oscillator 2's pitch,
// morphing sine -> triangle -> saw -> square, phase-modulated by the block
// handed in (oscillator 1), crossfading into a saturated ring modulation of
// that wave with the input. The per-sample work is the shared FMRMKernel.
#pragma once

#include <cmath>
#include <cstdint>

#include "dsptables/BasicWaveTables.h"
#include "oscprocessing/ProcessorFrame.h"
#include "oscslot/OscKernels.h"

namespace Korvane::fw_dsp {

struct FMRMParams {};

template <int B, int R>
class FMRM : public ProcessorModule<B, R, 3>, public FMRMParams {
    using Frame = ProcessorModule<B, R, 3>;

public:
    static constexpr int kShapeCount = 4;
    // Table shape of each shape position: sine, triangle, saw, square.
    static constexpr int kShapeList[kShapeCount] = {kBasicWaveSine, kBasicWaveTriangle, kBasicWaveSaw,
                                                    kBasicWaveSquare};
    static constexpr float kIncrementFactor = 0.0053333333f;  // 512 / 96000
    static constexpr float kCrossfadeScale = 0.75f;
    static constexpr float kMakeUp = 0.41253754f;

    explicit FMRM(const MappedParam* d) noexcept
        : Frame(d, quirvel_main::OscModeGain(quirvel_main::OscModeId::FMRM))
    {
        shapeSmoother.SetTime(0.015f);
        kernel.outputGain = 1.0f;
        ReadWaves();
    }

    void Init() noexcept override { ReadWaves(); }
    void SelectTables() noexcept { Init(); }

    void SetPitch(float hz, float note) noexcept override
    {
        this->frequency = hz;
        const float inc = hz * kIncrementFactor;
        kernel.increment[0] = kernel.increment[1] = std::isfinite(inc) ? inc : 0.0f;
        band = BasicWaveColumn(static_cast<double>(note));
        ReadWaves();
    }

    void SetPhase(float phase) noexcept override
    {
        const float p = phase * 512.0f;
        startPhase = std::isfinite(p) ? p : 0.0f;
    }

    void Trigger(bool on) noexcept override
    {
        if (on && !freeRunning)
            kernel.phase[0] = kernel.phase[1] = startPhase;
    }

    void Reset() noexcept override
    {
        kernel.phase[0] = kernel.phase[1] = startPhase;
        shapeSmoother.ResetTo(shapeSmoother.target);
        firstPass = true;
    }

    void ProcessParams() noexcept override
    {
        if (this->IsParamChanged(0))
            shapeSmoother.SetTarget(this->Control(0));
        if (this->IsParamChanged(1))
            kernel.k1 = this->Control(1);  // cycles per unit of input change
        if (this->IsParamChanged(2)) {
            amount = this->Control(2);
            kernel.mix = kCrossfadeScale * amount;
            kernel.outputGain = kernel.mix * kMakeUp + 1.0f;
        }
        if (!IsSettled(shapeSmoother) || firstPass) {
            const float s = shapeSmoother.Next();
            int e = static_cast<int>(ClampOrLow(s, 0.0f, 3.0f));
            const float frac = s - static_cast<float>(e);
            weight[0] = 1.0f - frac;
            weight[1] = frac;
            if (e != shapeIndex) {
                shapeIndex = e;
                ReadWaves();
            }
        }
        firstPass = false;
    }

    void Render(const float* in, float* out) noexcept override
    {
        kernel.Process(in, out, B, weight[0], weight[1]);
    }

    // Wave pointers for the current shape index and band: the second reader
    // takes the next shape, limited to the last.
    void ReadWaves() noexcept
    {
        const int e = shapeIndex < 0 ? 0 : shapeIndex;
        const int e2 = e + 1 < kShapeCount ? e + 1 : kShapeCount - 1;
        kernel.period[0] = BasicWaveTables[kShapeList[e]][band];
        kernel.period[1] = BasicWaveTables[kShapeList[e2]][band];
    }

    FMRMKernel kernel;
    SmootherLPF<float, 96000, 32> shapeSmoother;
    int shapeIndex = -1;  // none yet
    int band = 0;
    float weight[2] = {1.0f, 0.0f};
    float amount = 0.0f;
    float startPhase = 0.0f;
    std::uint8_t freeRunning = 1;
    // Raised at construction too, so the shape is read on the first pass of
    // a mode that was never reset.
    bool firstPass = true;
};

}  // namespace Korvane::fw_dsp
