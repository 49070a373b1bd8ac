#pragma once
// Log/linear/exponential transfer curve for a position inside a segment.

#include "mapping/FastExp.h"

namespace Korvane::fw_dsp {

class LogLinExp_tr
{
public:
    LogLinExp_tr() = default;
    virtual void SetCurve(float value);
    virtual ~LogLinExp_tr();

    // curve 0 (or not a number): straight line; otherwise an exponential
    // (positive curve) or logarithmic (negative) bend normalised by factor.
    float Apply(float t) const noexcept
    {
        if (curve == 0.0f || curve != curve)
            return t;
        return (FastExp2(curve * t * 1.442695f) - 1.0f) * factor;
    }

    float curve = 0.0f;
    float factor = 1.0f;
};

} // namespace Korvane::fw_dsp
