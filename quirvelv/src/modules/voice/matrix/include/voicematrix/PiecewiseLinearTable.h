#pragma once
// Small fixed-capacity function table: up to N breakpoints (x, y) kept sorted
// by x, read by linear or curved interpolation. Draws the LFO shapes, the
// curves of the cycling and AHR envelopes, the step shaper, the vibrato and
// pitch paths and shapes inside oscillator and effect modules.
//
// The points live inside the table: nothing allocates. A lookup remembers
// the segment where it ended so that slowly moving arguments (a phase, an
// envelope time) find their segment again with one comparison pair; the
// remembered segment makes a lookup a write, so a table is read from one
// thread only.

#include <cstddef>
#include <cstdint>

#include "mapping/LogLinExp_tr.h"

namespace Korvane::fw_dsp {

template <std::size_t N>
class PiecewiseLinearTable
{
    static_assert(N >= 1 && N <= 255, "the point count is kept in 8 bits");

public:
    static constexpr std::size_t kCapacity = N;

    struct Point
    {
        float x = 0.0f;
        float y = 0.0f;
    };

    PiecewiseLinearTable() = default;
    explicit PiecewiseLinearTable(float minimumGap) noexcept : minGap_(minimumGap) {}

    // Two points added in the order given; a refused one is left out.
    PiecewiseLinearTable(float minimumGap, Point p0, Point p1) noexcept
        requires(N == 2)
        : minGap_(minimumGap)
    {
        AddPoint(p0.x, p0.y);
        AddPoint(p1.x, p1.y);
    }

    // Four points added in the order given; refused ones are left out.
    PiecewiseLinearTable(float minimumGap, Point p0, Point p1, Point p2, Point p3) noexcept
        requires(N == 4)
        : minGap_(minimumGap)
    {
        AddPoint(p0.x, p0.y);
        AddPoint(p1.x, p1.y);
        AddPoint(p2.x, p2.y);
        AddPoint(p3.x, p3.y);
    }

    // Inserts (x, y) in x order. Refused (false, nothing changes) when the
    // table is full or when x lies closer than the minimum gap to a point at
    // or below it.
    bool AddPoint(float x, float y) noexcept
    {
        if (count_ >= N)
            return false;
        for (std::size_t i = 0; i < count_; ++i) {
            if (x < points_[i].x) {
                for (std::size_t k = count_; k > i; --k)
                    points_[k] = points_[k - 1];
                points_[i] = Point{x, y};
                ++count_;
                return true;
            }
            const float d = x - points_[i].x;
            if ((d < 0.0f ? -d : d) < minGap_)
                return false;
        }
        points_[count_] = Point{x, y};
        ++count_;
        return true;
    }

    // Empties the table for a rebuild. The remembered segment goes back to
    // the first one so that no lookup starts from a segment of the old shape.
    void Clear() noexcept
    {
        count_ = 0;
        cachedSegment_ = 1;
    }

    // Linear interpolation, in single precision and in this order:
    // ((x - x0) * 1024 / (x1 - x0)) * (y1 - y0) * (1/1024) + y0.
    float Lookup(float x) noexcept
    {
        float edge = 0.0f;
        const std::uint32_t s = FindSegment(x, edge);
        if (s == 0)
            return edge;
        const Point& a = points_[s - 1];
        const Point& b = points_[s];
        float t = (x - a.x) * 1024.0f;
        t = t / (b.x - a.x);
        t = t * (b.y - a.y);
        t = t * 0.0009765625f;
        return t + a.y;
    }

    // Interpolation through a curve: t = (x - x0) / (x1 - x0) bent by the
    // curve ((e^(k t) - 1) / (e^k - 1) with the fast exponential, straight
    // for k = 0), then y0 + (y1 - y0) * t.
    float LookupCurved(float x, const LogLinExp_tr& curve) noexcept
    {
        return LookupBent(x, [&curve](std::uint32_t) -> const LogLinExp_tr& { return curve; });
    }

    // As LookupCurved with a curve of its own for each segment: the segment
    // between points s - 1 and s is bent by curves[s - 1] (N - 1 curves).
    float LookupCurved(float x, const LogLinExp_tr* curves) noexcept
    {
        return LookupBent(x, [curves](std::uint32_t s) -> const LogLinExp_tr& { return curves[s - 1]; });
    }

    std::size_t Count() const noexcept { return count_; }
    const Point& PointAt(std::size_t i) const noexcept { return points_[i]; }
    float MinimumGap() const noexcept { return minGap_; }
    void SetMinimumGap(float gap) noexcept { minGap_ = gap; }
    std::uint32_t CachedSegment() const noexcept { return cachedSegment_; }

private:
    // The segment holding x, its position t bent by curveOf(segment).
    template <class CurveOf>
    float LookupBent(float x, CurveOf curveOf) noexcept
    {
        float edge = 0.0f;
        const std::uint32_t s = FindSegment(x, edge);
        if (s == 0)
            return edge;
        const Point& a = points_[s - 1];
        const Point& b = points_[s];
        const float t = curveOf(s).Apply((x - a.x) / (b.x - a.x));
        return (b.y - a.y) * t + a.y;
    }

    // Returns the segment s (1..count-1) that holds x, or 0 when the result
    // is the value in `edge` (empty table, x at or beyond an end, no segment).
    std::uint32_t FindSegment(float x, float& edge) noexcept
    {
        if (count_ == 0) {
            edge = 0.0f;
            return 0;
        }
        if (!(x > points_[0].x) || count_ == 1) {
            edge = points_[0].y;
            return 0;
        }
        const std::uint32_t last = count_ - 1u;
        if (x >= points_[last].x) {
            edge = points_[last].y;
            return 0;
        }
        // A table that was emptied and refilled with fewer points may hold a
        // remembered segment beyond its end: start from the first then.
        std::uint32_t s = cachedSegment_;
        if (s < 1 || s > last) {
            s = 1;
            cachedSegment_ = 1;
        }
        const std::uint32_t start = s;
        for (;;) {
            if (points_[s - 1].x <= x && x < points_[s].x)
                return s;
            s = (s >= last) ? 1u : s + 1u;
            cachedSegment_ = s;
            if (s == start) {
                edge = 0.0f;
                return 0;
            }
        }
    }

    float minGap_ = 0.0f;
    std::uint32_t cachedSegment_ = 1;
    Point points_[N] = {};
    std::uint8_t count_ = 0;
};

} // namespace Korvane::fw_dsp
