// Shared curve helpers of the editor's screens: the bent segment that
// envelopes, step shapes and effect displays draw, and the logarithmic
// frequency axis of the filter and equaliser screens.
#pragma once

namespace Korvane::MappingTools {

// The level at x on the segment from (x0, y0) to (x1, y1), bent by the
// curvature k: 0 is a straight line, negative values bow towards the end
// level first, positive values towards the start level; |k| >= 1000 is a
// step. The result always lies between y0 and y1.
double InterpolateOnCurve(double x0, double y0, double x1, double y1, double x, double k);
float InterpolateOnCurve(float x0, float y0, float x1, float y1, float x, float k);

// A logarithmic frequency axis from `minimum` to `maximum` Hz.
struct FrequencyScale {
    double minimum = 20.0;
    double maximum = 20000.0;
    double offset = 1.3010299956639813; // log10(minimum)
    double decades = 3.0;               // log10(maximum) - log10(minimum)

    // The axis over [minimum, maximum]; both must be positive.
    static FrequencyScale FromRange(double minimum, double maximum);

    // x in 0..1 (clamped) to a frequency in [minimum, maximum].
    double NormalizedToFrequency(double x) const;
    // The inverse: a frequency to its place on the axis, clamped to 0..1.
    double FrequencyToNormalized(double frequency) const;
};

} // namespace Korvane::MappingTools
