/*
 * Two separate pieces of scalar maths: interpolation along a bent line between two points, and a
 * logarithmic conversion between 0..1 and a frequency range. The interpolation picks a formula by
 * the sign and size of k, and clamps the computed curve between y0 and y1.
 * FrequencyScale::FromRange takes the logarithms of the limits once, and both conversions reuse
 * them, so the fields must stay consistent with each other.
 */
#include "basictools/math/mapping/CurveMath.h"

#include <algorithm>
#include <cmath>

namespace Korvane::MappingTools {

double InterpolateOnCurve(double x0, double y0, double x1, double y1, double x, double k)
{
    if (x0 == x1)
        return (y0 + y1) * 0.5;
    const double lo = std::min(y0, y1);
    const double hi = std::max(y0, y1);
    const double u = (x - x0) / (x1 - x0);
    double y;
    if (k == 0.0)
        y = y0 + (y1 - y0) * u;
    else if (k >= 1000.0)
        return y0;
    else if (k <= -1000.0)
        return y1;
    else if (k < 0.0) {
        y = y0 + (y1 - y0) * std::expm1(k * u) / std::expm1(k);
        if (std::isnan(y))
            y = y1;
    } else {
        // Measured from the y1 end so that the exponents stay at or below zero inside the range;
        // expm1(k) itself would overflow for large k.
        y = y1 + (y0 - y1) * std::expm1(-k * (1.0 - u)) / std::expm1(-k);
        if (std::isnan(y))
            y = y0;
    }
    return std::clamp(y, lo, hi);
}

float InterpolateOnCurve(float x0, float y0, float x1, float y1, float x, float k)
{
    return static_cast<float>(InterpolateOnCurve(static_cast<double>(x0), static_cast<double>(y0),
                                                 static_cast<double>(x1), static_cast<double>(y1),
                                                 static_cast<double>(x), static_cast<double>(k)));
}

FrequencyScale FrequencyScale::FromRange(double minimum, double maximum)
{
    FrequencyScale scale;
    scale.minimum = minimum;
    scale.maximum = maximum;
    scale.offset = std::log10(minimum);
    scale.decades = std::log10(maximum) - scale.offset;
    return scale;
}

double FrequencyScale::NormalizedToFrequency(double x) const
{
    // For 20 to 20000, offset is 1.301 and decades is 3, so x = 0.5 gives 10^2.801, about 632.
    const double f = std::pow(10.0, std::clamp(x, 0.0, 1.0) * decades + offset);
    return std::clamp(f, std::min(minimum, maximum), std::max(minimum, maximum));
}

double FrequencyScale::FrequencyToNormalized(double frequency) const
{
    // The negated test also sends a NaN to 0, and equal limits would divide by zero below.
    if (!(frequency > 0.0) || decades == 0.0)
        return 0.0;
    return std::clamp((std::log10(frequency) - offset) / decades, 0.0, 1.0);
}

} // namespace Korvane::MappingTools
