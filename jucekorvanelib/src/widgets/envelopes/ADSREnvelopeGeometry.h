#pragma once
// The geometry of the ADSR editor, free of components: role values to
// pixels, dragged positions back to values, the curve through the five
// points with its bent segments sampled once per pixel column, the grid's
// alphas and the feedback marker's place on the curve.
#include <array>
#include <cstdint>
#include <vector>

#include <juce_graphics/juce_graphics.h>

namespace Korvane::JuceKorvaneLib::ADSRGeometry {

using Point = juce::Point<float>;

// Time segments shown: 4 less one for each of attack, delay and release
// that is absent.
int SegmentCount(bool hasAttack, bool hasDelay, bool hasRelease);

// Pixels up from the bottom of a level v (0..1) in an editor of height h
// with points of d pixels.
float LevelPixel(float v, float h, float d, bool bipolar);

// How a time parameter reads: its normalized value v, its plain value and
// the plain value of its maximum.
struct TimeValue
{
    float v = 0.0f;
    float plain = 0.0f;
    float max = 1.0f;
};

// Pixels of a time role: every segment may take at most 1/n of the usable
// width w - sustainLine.
float TimePixel(const TimeValue& t, bool linearTime, bool usingRates, int n, float w, float sustainLine);

// The share f (0..1) of the maximum time that a stage width of
// (x - anchor - offset) pixels stands for; 1 - f with rates.
float TimeShareFromWidth(float x, float anchor, float offset, int n, float w, float sustainLine, bool usingRates);

// The level (0..1) of a dragged centre y.
float LevelFromY(float y, float h, float d, bool bipolar);

// The grid column alpha factor of column i of c columns.
float ColumnAlphaFactor(uint64_t columns, uint64_t i);
// An alpha times a factor, rounded half to even and limited to 255.
uint8_t ScaledAlpha(uint8_t alpha, float factor);

// The samples of a bent segment from a to b with bend k: one per pixel
// column j = 1 .. trunc(b.x - a.x), without a itself; nothing when k is 0.
void AppendBentSegment(std::vector<Point>& out, Point a, Point b, float k);

// The curve through the centres of points 0 to 4 (component coordinates, y
// down). bends: attack, decay, release (0: straight). With a sustain line,
// the release starts with a horizontal line of that length from point 3.
std::vector<Point> BuildCurve(const std::array<Point, 5>& centres, const std::array<float, 3>& bends,
                              float sustainLine);

// The stage (1 delay, 2 attack, 3 decay, 4 sustain, 5 release) endpoints
// and bend; false for any other stage number.
struct Stage
{
    Point from, to;
    float bend = 0.0f;
    float offset = 0.0f;  // the sustain line before a release in line style
};
bool StageOf(int stage, const std::array<Point, 5>& centres, const std::array<float, 3>& bends, float sustainLine,
             Stage& out);

// The marker on a stage at phase q (0..1).
Point MarkerAtPhase(const Stage& s, float q);
// The marker on a stage where the curve first reaches height y (component
// coordinates).
Point MarkerAtLevel(const Stage& s, float y);

}  // namespace Korvane::JuceKorvaneLib::ADSRGeometry
