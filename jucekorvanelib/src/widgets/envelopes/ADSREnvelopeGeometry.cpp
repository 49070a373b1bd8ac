/*
 * Maps envelope values to pixels and back with functions that share no state. LevelFromY undoes
 * LevelPixel once y is flipped, and TimeShareFromWidth undoes TimePixel for normalized times.
 * BuildCurve and MarkerAtLevel sample bends through AppendBentSegment, and MarkerAtPhase uses the
 * same exponential, so marker and curve agree. StageOf picks the endpoints that both marker
 * functions work on.
 */
#include "jucekorvanelib/widgets/envelopes/ADSREnvelopeGeometry.h"

#include <algorithm>
#include <cmath>

namespace Korvane::JuceKorvaneLib::ADSRGeometry {

int SegmentCount(bool hasAttack, bool hasDelay, bool hasRelease)
{
    return 4 - (hasAttack ? 0 : 1) - (hasDelay ? 0 : 1) - (hasRelease ? 0 : 1);
}

float LevelPixel(float v, float h, float d, bool bipolar)
{
    // Bipolar keeps half a point free at both ends, unipolar at the top alone: with h 110 and d
    // 10, level 1 gives 105 either way, while level 0 gives 5 or 0.
    const float g = bipolar ? d : d / 2.0f;
    const float offset = bipolar ? d / 2.0f : 0.0f;
    return v * (h - g) + offset;
}

float TimePixel(const TimeValue& t, bool linearTime, bool usingRates, int n, float w, float sustainLine)
{
    float time = linearTime ? t.plain : t.v;
    // Rates run backwards, so v 0.75 counts as 0.25; with n 4 and 400 usable pixels that is 25
    // pixels.
    if (usingRates)
        time = linearTime ? t.max - t.plain : 1.0f - t.v;
    const float m = linearTime ? t.max : 1.0f;
    if (m == 0.0f || n <= 0)
        return 0.0f;
    return time / (m * static_cast<float>(n)) * (w - sustainLine);
}

float TimeShareFromWidth(float x, float anchor, float offset, int n, float w, float sustainLine, bool usingRates)
{
    const float usable = w - sustainLine;
    float f = usable > 0.0f ? (x - anchor - offset) * static_cast<float>(n) / usable : 0.0f;
    // NaN has to be caught first, because std::clamp would pass it through.
    f = std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f);
    return usingRates ? 1.0f - f : f;
}

float LevelFromY(float y, float h, float d, bool bipolar)
{
    const float a = bipolar ? d / 2.0f : 0.0f;
    const float b = bipolar ? d : d / 2.0f;
    const float range = h - b;
    const float level = range > 0.0f ? (h - y - a) / range : 0.0f;
    return std::isnan(level) ? 0.0f : std::clamp(level, 0.0f, 1.0f);
}

float ColumnAlphaFactor(uint64_t c, uint64_t i)
{
    if (c < 12)
        return 1.0f;
    if (c == 12)
        return i % 3 == 0 ? 1.0f : 0.35f;
    if (c == 16)
        return i % 4 == 0 ? 1.0f : 0.35f;
    if (c == 32)
        return i % 8 == 0 ? 1.0f : (i % 4 == 0 ? 0.675f : 0.35f);
    return i % 8 == 0 ? 1.0f : 0.35f;
}

uint8_t ScaledAlpha(uint8_t alpha, float factor)
{
    const float v = std::nearbyint(static_cast<float>(alpha) * factor);  // ties to even
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

void AppendBentSegment(std::vector<Point>& out, Point a, Point b, float k)
{
    const float dx = b.x - a.x;
    const int columns = static_cast<int>(std::trunc(dx));
    // expm1 stays precise for small bends, where exp(k) - 1 would lose digits.
    const float denominator = std::expm1(k);
    if (k == 0.0f || columns <= 0 || denominator == 0.0f)
        return;
    for (int j = 1; j <= columns; ++j) {
        // The share grows from 0 at a to 1 at b. With dx 10.5 the last sample sits at column 10,
        // short of b, so AppendSegment adds the exact end.
        const float share = std::expm1(static_cast<float>(j) * k / dx) / denominator;
        out.emplace_back(a.x + static_cast<float>(j), a.y + share * (b.y - a.y));
    }
}

namespace {

void AppendSegment(std::vector<Point>& out, Point a, Point b, float k)
{
    AppendBentSegment(out, a, b, k);
    // Skips b when the last sample already landed on it or the segment has no length.
    if (out.empty() || out.back() != b)
        out.push_back(b);
}

}  // namespace

std::vector<Point> BuildCurve(const std::array<Point, 5>& c, const std::array<float, 3>& bends, float sustainLine)
{
    std::vector<Point> out;
    out.reserve(static_cast<std::size_t>(std::max(0.0f, c[4].x - c[0].x)) + 8);
    out.push_back(c[0]);
    out.push_back(c[1]);
    AppendSegment(out, c[1], c[2], bends[0]);
    AppendSegment(out, c[2], c[3], bends[1]);
    Point releaseStart = c[3];
    if (sustainLine > 0.0f) {
        releaseStart = {c[3].x + sustainLine, c[3].y};
        out.push_back(releaseStart);
    }
    AppendSegment(out, releaseStart, c[4], bends[2]);
    return out;
}

bool StageOf(int stage, const std::array<Point, 5>& c, const std::array<float, 3>& bends, float sustainLine,
             Stage& out)
{
    switch (stage) {
    case 1: out = {c[0], c[1], 0.0f, 0.0f}; return true;
    case 2: out = {c[1], c[2], bends[0], 0.0f}; return true;
    case 3: out = {c[2], c[3], bends[1], 0.0f}; return true;
    // Both ends are the same point, so the marker stands still at any phase.
    case 4: out = {c[3], c[3], 0.0f, 0.0f}; return true;
    case 5: out = {c[3], c[4], bends[2], sustainLine}; return true;
    default: return false;
    }
}

Point MarkerAtPhase(const Stage& s, float q)
{
    // The phase covers just the part after the sustain line; q 0 starts at from.x + offset.
    const float x = s.from.x + s.offset + q * (s.to.x - s.from.x - s.offset);
    const float k = s.bend;
    const float denominator = std::expm1(k);
    const float y = (k == 0.0f || denominator == 0.0f) ? s.from.y + q * (s.to.y - s.from.y)
                                                       : s.from.y + std::expm1(q * k) * (s.to.y - s.from.y) / denominator;
    return {x, y};
}

Point MarkerAtLevel(const Stage& s, float y)
{
    if (s.bend == 0.0f) {
        const float dy = s.to.y - s.from.y;
        const float share = dy != 0.0f ? (y - s.from.y) / dy : 0.0f;
        return {s.from.x + s.offset + share * (s.to.x - s.from.x - s.offset), y};
    }
    const Point start{s.from.x + s.offset, s.from.y};
    std::vector<Point> samples;
    AppendBentSegment(samples, start, s.to, s.bend);
    Point previous = start;
    for (const Point& p : samples) {
        // A product of zero or less means y lies between two neighbouring samples, so the result
        // is exact to one column. A level that is not crossed falls through to the end of the
        // stage.
        if ((previous.y - y) * (p.y - y) <= 0.0f)
            return {p.x, y};
        previous = p;
    }
    return {s.to.x, y};
}

}  // namespace Korvane::JuceKorvaneLib::ADSRGeometry
