#pragma once
// Easing curves of the animations: 0 is linear, then the quadratic, cubic,
// quartic, quintic, sine, circular, exponential, elastic, back and bounce
// curves, each as ease-in, ease-out and ease-in-out (types 1 to 30).
#include <cstdint>
#include <string>

namespace Korvane::JuceKorvaneLib {

// "linear", or a family name ("quad", "cubic", "quart", "quint", "sine",
// "circ", "expo", "elastic", "back", "bounce") behind "easeIn", "easeOut" or
// "easeInOut" ("easeInOutCubic"); any other text is linear.
int32_t GetEasingTypeFromString(const std::string& name);
// The eased value of x (0 to 1).
double ComputeEasing(double x, int32_t type);

}  // namespace Korvane::JuceKorvaneLib
