#pragma once
// Step shaper: turns up to 16 user-drawn steps (level, curve, state, slope)
// into the user-shape wave of an LFO. The shape is a 48-point breakpoint
// table with one curve per half step; the LFOs of every voice read it at
// their phase. It is rebuilt from its value model when the model is dirty.

#include <cstdint>

#include "mapping/LogLinExp_tr.h"
#include "models/ShaperModel.h"
#include "voicematrix/PiecewiseLinearTable.h"

namespace Korvane::fw_dsp {

// A half-step curve whose set-curve operation takes the step's curve amount
// c, not a curvature: v = 30 c; straight (k = -0.0) when trunc(v) is 0, else
// k = -v with the exact exponential's normalisation.
template <int Steps, int A, int B>
class shaper_tr : public LogLinExp_tr
{
public:
    void SetCurve(float amount) override;
};

template <class X, class Y, int Steps, int Variant>
class Shaper
{
    static_assert(Steps == 16, "the step shaper has 16 steps");

public:
    static constexpr int kSteps = Steps;
    static constexpr int kCapacity = 3 * Steps;
    static constexpr float kStepGap = 1.0f / 1024.0f;

    // The indexes of the model's values.
    using eShaperParams = fw_dsp::eShaperParams;
    enum StepState : int { kRest = 0, kNote = 1, kTie = 2 };
    enum StepSlope : int { kRise = 0, kFall = 1, kRiseFall = 2, kGlide = 3 };

    explicit Shaper(quirvel_main::ShaperModel& model) noexcept : model_(model), table_(kStepGap) {}

    // Rebuilds the shape when the model is dirty and clears the flag.
    // Returns true when it rebuilt.
    bool Update() noexcept;
    // Unconditional rebuild from the model.
    void Rebuild() noexcept;

    // The shape at `phase` (0..1) through the curve of its half step.
    float Lookup(float phase) noexcept;

    int Length() const noexcept { return length_; }
    const PiecewiseLinearTable<kCapacity>& Table() const noexcept { return table_; }
    const shaper_tr<Steps, 1, 1>& Curve(int halfStep) const noexcept { return curves_[halfStep]; }
    quirvel_main::ShaperModel& Model() noexcept { return model_; }

private:
    float Get(int index) noexcept { return model_.Get(static_cast<eShaperParams>(index)); }
    int State(int step) noexcept;
    int Slope(int step) noexcept;
    void SetCurves(int first, int last, float amount) noexcept;
    // Builds the note starting at step c; returns the step after its last tie.
    int BuildNote(int c) noexcept;

    quirvel_main::ShaperModel& model_;
    PiecewiseLinearTable<kCapacity> table_;
    std::int16_t length_ = 0;
    shaper_tr<Steps, 1, 1> curves_[2 * Steps];
};

// The engine's shaper type.
using StepShaper = Shaper<float, float, 16, 1>;

extern template class shaper_tr<16, 1, 1>;
extern template class Shaper<float, float, 16, 1>;

}  // namespace Korvane::fw_dsp
