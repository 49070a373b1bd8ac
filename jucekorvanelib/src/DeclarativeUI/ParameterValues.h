#pragma once
// The two readings of a bound parameter's value that widgets share: the
// index of its current value among its discrete values, and its plain value
// (the step index of a stepped parameter, else its value through its
// mapping).
namespace Korvane::JuceKorvaneLib::DeclarativeUI {

class IParameterController;

// With n the number of values: 0 when n < 1, else clamp(int(n x value), 0,
// n - 1).
int GetValueIndex(const IParameterController& controller);

// The value index of a stepped parameter (discrete, at least two values);
// else the normalized value through the parameter's mapping, or the
// normalized value itself without one.
float GetPlainValue(const IParameterController& controller);

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
