// Rebuild and lookup of the step shaper's user shape.

#include "modsources/StepShaper.h"

#include <cmath>

namespace Korvane::fw_dsp {

template <int Steps, int A, int B>
void shaper_tr<Steps, A, B>::SetCurve(float amount) noexcept
{
    const float v = 30.0f * amount;
    if (static_cast<int>(v) != 0) {
        curve = -v;
        factor = 1.0f / (std::exp(curve) - 1.0f);
    } else {
        curve = -0.0f;
        factor = 1.0f;
    }
}

template <class X, class Y, int Steps, int Variant>
bool Shaper<X, Y, Steps, Variant>::Update() noexcept
{
    if (model_.dirty == 0)
        return false;
    Rebuild();
    model_.dirty = 0;
    return true;
}

template <class X, class Y, int Steps, int Variant>
int Shaper<X, Y, Steps, Variant>::State(int step) noexcept
{
    // Values outside the model's range read as the nearest state.
    const int s = static_cast<int>(Get(kShaperStepState0 + step) * 2.99f);
    return s < kRest ? kRest : (s > kTie ? kTie : s);
}

template <class X, class Y, int Steps, int Variant>
int Shaper<X, Y, Steps, Variant>::Slope(int step) noexcept
{
    const int s = static_cast<int>(Get(kShaperStepSlope0 + step) * 3.99f);
    return s < kRise ? kRise : (s > kGlide ? kGlide : s);
}

template <class X, class Y, int Steps, int Variant>
void Shaper<X, Y, Steps, Variant>::SetCurves(int first, int last, float amount) noexcept
{
    for (int h = first; h <= last; ++h)
        curves_[h].SetCurve(amount);
}

template <class X, class Y, int Steps, int Variant>
int Shaper<X, Y, Steps, Variant>::BuildNote(int c) noexcept
{
    const int L = length_;
    const float fl = static_cast<float>(L);
    const float a = Get(kShaperStepAmp0 + c);
    const float e = Get(kShaperStepCurve0 + c);
    const float e3 = e * e * e;
    const int slope = Slope(c);
    const float x0 = static_cast<float>(c) / fl;

    if (slope == kRise || slope == kRiseFall)
        table_.AddPoint(x0, 0.0f);
    else
        table_.AddPoint(x0, a);

    int n = c + 1;
    while (n < L && State(n) == kTie)
        ++n;
    const float x1 = static_cast<float>(n) / fl - kStepGap;

    switch (slope) {
    case kRise:
        table_.AddPoint(x1, a);
        SetCurves(2 * c, 2 * n - 1, e3);
        break;
    case kFall:
        table_.AddPoint(x1, 0.0f);
        SetCurves(2 * c, 2 * n - 1, -e3);
        break;
    case kRiseFall: {
        table_.AddPoint(x1, 0.0f);
        table_.AddPoint((x0 + x1) / 2.0f + kStepGap, a);
        const int split = (2 * c + 2 * n) / 2;
        SetCurves(2 * c, split - 1, e3);
        SetCurves(split, 2 * n - 1, -e3);
        break;
    }
    default: {  // glide toward the level of a following note that starts at its level
        float w = 0.0f;
        if (n < L && State(n) == kNote) {
            const int next = Slope(n);
            if (next == kFall || next == kGlide)
                w = Get(kShaperStepAmp0 + n);
        }
        table_.AddPoint(x1, w);
        SetCurves(2 * c, 2 * n - 1, -e3);
        if (e3 > 0.73333335f)
            table_.AddPoint(x1 - kStepGap, a);
        else if (e3 < -0.73333335f)
            table_.AddPoint(x0 + kStepGap, w);
        break;
    }
    }
    return n;
}

template <class X, class Y, int Steps, int Variant>
void Shaper<X, Y, Steps, Variant>::Rebuild() noexcept
{
    // Emptying the table also sends its remembered segment back to the first,
    // so a shape with fewer points is never searched from a stale segment.
    table_.Clear();
    int L = 1 + static_cast<int>(15.99f * Get(kShaperLength));
    // A model value outside its range must not give a negative length or one
    // beyond the 16 steps (the lookup indexes the curves by it).
    if (L < 0)
        L = 0;
    if (L > Steps)
        L = Steps;
    length_ = static_cast<std::int16_t>(L);
    if (L == 0)
        return;
    const float fl = static_cast<float>(L);

    int c = 0;
    while (c < L) {
        const int state = State(c);
        if (state == kRest) {
            table_.AddPoint(static_cast<float>(c) / fl, 0.0f);
            int i = c + 1;
            while (i < L && State(i) != kNote)
                ++i;
            table_.AddPoint(static_cast<float>(i) / fl - kStepGap, 0.0f);
            SetCurves(2 * c, 2 * i - 1, 0.0f);
            c = i;
        } else if (state == kNote) {
            c = BuildNote(c);
        } else {
            ++c;  // a tie with no note before it
        }
    }
}

template <class X, class Y, int Steps, int Variant>
float Shaper<X, Y, Steps, Variant>::Lookup(float phase) noexcept
{
    int h = static_cast<int>(2.0f * phase * static_cast<float>(length_));
    if (h < 0)
        h = 0;
    if (h > 2 * Steps - 1)
        h = 2 * Steps - 1;
    return table_.LookupCurved(phase, curves_[h]);
}

template class shaper_tr<16, 1, 1>;
template class Shaper<float, float, 16, 1>;

}  // namespace Korvane::fw_dsp
