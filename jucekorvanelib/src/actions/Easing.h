#pragma once
// The 31 named easing curves of the animations: they map an animation's
// progress (0 to 1) to the fraction of the way from the start value to the
// target. Type 0 is "Linear"; then the quadratic, cubic, quartic, quintic,
// sine, circular, exponential, elastic, back and bounce curves, each as
// ease-in, ease-out and ease-in-out (types 1 to 30).
#include <cstdint>
#include <string>

namespace Korvane::JuceKorvaneLib {

// The number of the curve with exactly that name ("InOutQuad",
// "BounceEaseOut", ...; case matters); 0 (linear) for any other text.
int32_t GetEasingTypeFromString(const std::string& name);
// The curve's value at x, in single precision. Types 0 and above 30 give x;
// x is not limited to 0..1 (the formulas' values outside it).
float ComputeEasing(float x, int32_t type);

}  // namespace Korvane::JuceKorvaneLib
