#pragma once
// Small computations shared by the envelope editor, the envelope mixer and
// the modulation curve: the parameter-count check of their descriptions,
// the nearest handle under the mouse and the drag of a value.
#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace Korvane::JuceKorvaneLib::EnvelopeMath {

// Throws CException "[<widget>] <title>: <needed> parameters needed, the
// list holds <count>" when count < needed.
void RequireParamCount(const std::string& widget, const std::string& title, std::size_t count, std::size_t needed,
                       const char* source);

// The index of the point nearest (x, y) by squared distance, the earliest
// of equally near ones; -1 when the nearest lies farther than the square
// root of maxDistance2 (or there is no point).
int NearestWithin(const std::vector<std::pair<double, double>>& points, double x, double y, double maxDistance2);

// clamp01(start - delta / divisor): a divisor of -1 follows the mouse, -5
// moves at a fifth of its speed.
double DragValue(double start, double delta, int divisor);

double Clamp01(double v);

// The four bilinear weights of (x, y) in the unit square, in the order of
// the corners (0, 0), (1, 0), (1, 1), (0, 1).
std::array<double, 4> CornerWeights(double x, double y);

}  // namespace Korvane::JuceKorvaneLib::EnvelopeMath
