#include "mapping/LogLinExp_tr.h"

#include <cmath>

namespace Korvane::fw_dsp {

void LogLinExp_tr::SetCurve(float value)
{
    curve = value;
    // The normalisation uses the exact exponential; Apply uses the fast one.
    if (value == 0.0f || std::isnan(value))
        factor = 1.0f;
    else
        factor = 1.0f / (std::exp(value) - 1.0f);
}

LogLinExp_tr::~LogLinExp_tr() = default;

} // namespace Korvane::fw_dsp
