/*
 * Turns rectangles into outline paths by grouping touching ones and walking clockwise around each
 * group, switching to another rectangle where its edge crosses the current one.
 * OutlineOfRectangles takes the groups from Clusters and traces each with TraceCluster; when a
 * walk does not close within MaxTraceSteps, it draws that group's rectangles one by one. No state
 * is kept between calls.
 */
#include "jucekorvanelib/Tutorials/TutoOutline.h"

#include <limits>

namespace Korvane::JuceKorvaneLib::TutoOutline {

namespace {

using Rect = juce::Rectangle<int>;
using Pt = juce::Point<int>;

// Edges that meet count as touching: side by side, a rectangle ending at x = 10 touches one that
// starts at 10, but not one that starts at 11. Empty rectangles touch nothing, so each gets a
// cluster of its own.
bool Touches(const Rect& grownFrom, const Rect& other)
{
    if (grownFrom.isEmpty() || other.isEmpty())
        return false;
    constexpr int kMax = std::numeric_limits<int>::max();
    // Computed in 64 bits because growing a rectangle near the int limits would overflow; one that
    // no longer fits is treated as not touching.
    const long long x = static_cast<long long>(grownFrom.getX()) - 1;
    const long long y = static_cast<long long>(grownFrom.getY()) - 1;
    const long long w = static_cast<long long>(grownFrom.getWidth()) + 2;
    const long long h = static_cast<long long>(grownFrom.getHeight()) + 2;
    if (x + w > kMax || y + h > kMax || x < -kMax || y < -kMax)
        return false;
    return Rect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)).intersects(other);
}

bool SameRect(const Rect& a, const Rect& b)
{
    return a.getX() == b.getX() && a.getY() == b.getY() && a.getWidth() == b.getWidth() &&
           a.getHeight() == b.getHeight();
}

// Traces one cluster; false when it did not come back to its start within
// the step bound (the path then holds the steps made so far).
bool TraceCluster(const std::vector<Rect>& cluster, juce::Path& path)
{
    // The cluster must not be empty. The walk starts at the bottom-left corner of its leftmost
    // rectangle, the first listed on a tie, heading up.
    std::size_t start = 0;
    for (std::size_t i = 1; i < cluster.size(); ++i)
        if (cluster[i].getX() < cluster[start].getX())
            start = i;
    Rect q = cluster[start];
    const Pt g(q.getX(), q.getBottom());
    Pt p = g;
    // Directions are 0 right, 1 down, 2 left and 3 up, so adding 1 turns clockwise on screen.
    int d = 3;
    path.startNewSubPath(static_cast<float>(g.x), static_cast<float>(g.y));
    const std::size_t limit = MaxTraceSteps(cluster.size());
    for (std::size_t step = 0; step < limit; ++step) {
        const int x = q.getX(), y = q.getY(), w = q.getWidth(), h = q.getHeight();
        // Without a crossing the walk goes to the end of the current edge and turns. The loop
        // below pulls e back to the nearest crossing and continues on the rectangle met there.
        Pt e = d == 0 ? Pt(x + w, y) : d == 1 ? Pt(x + w, y + h) : d == 2 ? Pt(x, y + h) : Pt(x, y);
        Rect next = q;
        int nextDir = (d + 1) % 4;
        for (const Rect& r : cluster) {
            // Compared by value, so duplicates of the current rectangle are skipped too.
            if (SameRect(r, q))
                continue;
            const int rx = r.getX(), ry = r.getY(), rr = r.getRight(), rb = r.getBottom();
            if (d == 0) {
                if (ry <= y && y <= rb && x <= rx && rx <= x + w && p.x <= rx && rx <= e.x) {
                    e = Pt(rx, y);
                    next = r;
                    nextDir = ry < y ? 3 : 0;
                }
            } else if (d == 1) {
                // For (0, 0, 10, 10) and (5, 5, 10, 10), walking down x = 10 meets the second
                // one's top at y = 5, and since 10 < 15 the walk turns right along it.
                const int edge = x + w;
                if (rx <= edge && edge <= rr && y <= ry && ry <= y + h && p.y <= ry && ry <= e.y) {
                    e = Pt(edge, ry);
                    next = r;
                    nextDir = edge >= rr ? 1 : 0;
                }
            } else if (d == 2) {
                const int edge = y + h;
                if (ry <= edge && edge <= rb && x <= rr && rr <= x + w && e.x <= rr && rr <= p.x) {
                    e = Pt(rr, edge);
                    next = r;
                    nextDir = edge < rb ? 1 : 2;
                }
            } else {
                if (rx <= x && x <= rr && y <= rb && rb <= y + h && e.y <= rb && rb <= p.y) {
                    e = Pt(x, rb);
                    next = r;
                    nextDir = rx >= x ? 3 : 2;
                }
            }
        }
        if (e == g) {
            path.closeSubPath();
            return true;
        }
        path.lineTo(static_cast<float>(e.x), static_cast<float>(e.y));
        q = next;
        p = e;
        d = nextDir;
    }
    return false;
}

}  // namespace

std::vector<std::vector<Rect>> Clusters(const std::vector<Rect>& rectangles)
{
    std::vector<std::vector<Rect>> clusters;
    // Order matters: r joins only the first cluster it touches, and clusters it would bridge are
    // not merged.
    for (const Rect& r : rectangles) {
        bool joined = false;
        for (auto& cluster : clusters) {
            for (const Rect& member : cluster)
                if (Touches(member, r)) {
                    joined = true;
                    break;
                }
            if (joined) {
                cluster.push_back(r);
                break;
            }
        }
        if (!joined)
            clusters.push_back({r});
    }
    return clusters;
}

// One rectangle gets 16 steps and needs 4; two get 44.
std::size_t MaxTraceSteps(std::size_t n)
{
    // Every rectangle has four edges, each cut at most once by each other
    // rectangle's corners: an outline that closes needs fewer steps.
    return 4 * n * (2 * n + 1) + 4;
}

juce::Path OutlineOfRectangles(const std::vector<Rect>& rectangles, int* fallbacks)
{
    juce::Path outline;
    for (const auto& cluster : Clusters(rectangles)) {
        // A fresh path per cluster keeps the partial trace of a failed walk out of the result.
        juce::Path traced;
        if (TraceCluster(cluster, traced)) {
            outline.addPath(traced);
            continue;
        }
        // Only added to, so the caller sets the starting value.
        if (fallbacks != nullptr)
            ++*fallbacks;
        for (const Rect& r : cluster)
            outline.addRectangle(r.toFloat());
    }
    return outline;
}

}  // namespace Korvane::JuceKorvaneLib::TutoOutline
