/*
 * Stateless helpers for checking parameter counts, picking the nearest point, dragging clamped
 * values and weighting corners.
 */
#include "jucekorvanelib/widgets/envelopes/EnvelopeEditorMath.h"

#include <algorithm>
#include <cmath>

#include "basictools/CException.h"

namespace Korvane::JuceKorvaneLib::EnvelopeMath {

void RequireParamCount(const std::string& widget, const std::string& title, std::size_t count, std::size_t needed,
                       const char* source)
{
    if (count >= needed)
        return;
    throw CException("[" + widget + "] " + title + ": " + std::to_string(needed) + " parameters needed, the list holds " +
                         std::to_string(count),
                     source, __LINE__);
}

int NearestWithin(const std::vector<std::pair<double, double>>& points, double x, double y, double maxDistance2)
{
    int best = -1;
    double bestDistance = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double dx = points[i].first - x, dy = points[i].second - y;
        const double d = dx * dx + dy * dy;
        // The strict comparison keeps the earliest of equally near points.
        if (best < 0 || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best >= 0 && bestDistance <= maxDistance2 ? best : -1;
}

double Clamp01(double v)
{
    // NaN is tested first because std::clamp would pass it through unchanged.
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

double DragValue(double start, double delta, int divisor)
{
    if (divisor == 0)
        return Clamp01(start);
    // Negative divisors move with the mouse: from 0.5, a delta of 0.2 gives 0.7 with -1 and 0.54
    // with -5. A positive divisor moves against it.
    return Clamp01(start - delta / static_cast<double>(divisor));
}

std::array<double, 4> CornerWeights(double x, double y)
{
    // The weights add up to 1. For (0.25, 0.5) they are 0.375, 0.125, 0.125 and 0.375.
    return {(1.0 - x) * (1.0 - y), x * (1.0 - y), x * y, (1.0 - x) * y};
}

}  // namespace Korvane::JuceKorvaneLib::EnvelopeMath
