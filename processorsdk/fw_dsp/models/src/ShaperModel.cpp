#include "models/ShaperModel.h"

#include <cmath>

namespace Korvane::quirvel_main {

void ShaperModel::Set(fw_dsp::eShaperParams index, float value)
{
    if (static_cast<std::size_t>(index) >= kNumValues)
        return;
    // trunc(x * 32766); a value outside -1..1 saturates rather than wrapping
    // (NaN stores 0).
    const double x = std::trunc(static_cast<double>(value) * 32766.0);
    std::int16_t stored = 0;
    if (x >= 32767.0)
        stored = 32767;
    else if (x <= -32768.0)
        stored = -32768;
    else if (x == x)
        stored = static_cast<std::int16_t>(x);
    values[index] = stored;
}

float ShaperModel::Get(fw_dsp::eShaperParams index)
{
    if (static_cast<std::size_t>(index) >= kNumValues)
        return 0.0f;
    return static_cast<float>(values[index]) * kScale;
}

}  // namespace Korvane::quirvel_main
