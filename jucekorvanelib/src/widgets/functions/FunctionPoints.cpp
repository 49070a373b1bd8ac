/*
 * Keeps the points of an editable function in ascending x, holding for each a draggable point, the
 * bendable segment that follows it, and its place in both pixels and normalised units. Edits
 * insert or erase a record and then restore the shared state: the cyclic next links, the indices
 * stored in the components, the handle positions and the visibility of the last segment.
 * EvaluateSegment supplies the curve for both the handles and the drawn polyline. mWraps decides
 * whether the last segment runs on to the first point or the two ends stay fixed at the margins.
 */
#include "jucekorvanelib/widgets/functions/FunctionPoints.h"

#include <algorithm>
#include <cmath>

#include "basictools/math/mapping/CurveMath.h"
#include "jucekorvanelib/widgets/functions/FunctionData.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr float kPi = 3.1415927f;
// 1 / (e^1.5 - 1), the scale of the cosine-power exponent.
constexpr float kPowerScale = 0.2872169f;
// Tolerance in normalised units within which two positions or levels count as equal.
constexpr float kSame = 0.000001f;

int Wrap(int i, int n)
{
    // The second modulo is needed because % keeps the sign of a negative operand: with n = 5, -1
    // gives 4 and 5 gives 0.
    return n <= 0 ? 0 : ((i % n) + n) % n;
}

bool Near(float a, float b)
{
    return std::fabs(a - b) < kSame;
}

}  // namespace

// ---- one record ----------------------------------------------------------------------------

void FunctionPoint::SetPixelPosition(float px, float py)
{
    x = px;
    y = py;
    const float wi = owner != nullptr ? owner->InnerWidth() : 0.0f;
    const float hi = owner != nullptr ? owner->InnerHeight() : 0.0f;
    const float m = owner != nullptr ? owner->mMargin : 0.0f;
    // With a margin of 10 and an inner area of 200 by 100, the pixel (60, 35) becomes (0.25,
    // 0.75); y is flipped so that 1 is at the top. Without an owner or an inner area both values
    // are 0 rather than a division by zero.
    nx = wi > 0.0f ? (px - m) / wi : 0.0f;
    ny = hi > 0.0f ? 1.0f - (py - m) / hi : 0.0f;
    if (point != nullptr)
        point->SetCentre(px, py);
}

void FunctionPoint::SetNormalizedPosition(float nxValue, float nyValue)
{
    nx = nxValue;
    ny = nyValue;
    const float wi = owner != nullptr ? owner->InnerWidth() : 0.0f;
    const float hi = owner != nullptr ? owner->InnerHeight() : 0.0f;
    const float m = owner != nullptr ? owner->mMargin : 0.0f;
    // The inverse of SetPixelPosition. The record keeps the fractional pixel position while the
    // component gets a rounded centre, so the two can differ by up to half a pixel.
    x = wi * nxValue + m;
    y = hi * (1.0f - nyValue) + m;
    if (point != nullptr)
        point->SetCentre(std::round(x), std::round(y));
}

// ---- geometry --------------------------------------------------------------------------------

void FunctionPoints::Set(float width, float height, float margin)
{
    ScreenProperty::Set(width, height, margin);
    // The reach of the grid depends on the size, so it is renewed with it: an inner area of 640 by
    // 240 gives 10 pixels on both axes.
    mSnapDistanceX = InnerWidth() / 64.0f;
    mSnapDistanceY = InnerHeight() / 24.0f;
}

std::pair<float, float> FunctionPoints::Snap(float x, float y, bool noSnap) const
{
    // Each axis is pulled to its nearest grid line on its own, and only from within the snap
    // distance. With no margin, an inner width of 640 and 8 columns, the lines are 80 apart: 165
    // becomes 160, but 180 is 20 away and stays. An axis with no rows or columns stays free.
    if (!mSnap || noSnap)
        return {x, y};
    const float wi = InnerWidth(), hi = InnerHeight(), m = mMargin;
    float outX = x, outY = y;
    if (wi > 0.0f && mColumns > 0) {
        const float columns = static_cast<float>(mColumns);
        const float gx = std::round((x - m) * columns / wi);
        const float xs = gx * wi / columns + m;
        outX = std::fabs(xs - x) > mSnapDistanceX ? x : xs;
    }
    if (hi > 0.0f && mRows > 0) {
        const float rows = static_cast<float>(mRows);
        const float gy = std::round((y - m) * rows / hi);
        const float ys = gy * hi / rows + m;
        outY = std::fabs(ys - y) > mSnapDistanceY ? y : ys;
    }
    return {outX, outY};
}

// ---- editing ---------------------------------------------------------------------------------

FunctionPoint& FunctionPoints::MakeRecord(int at, DraggablePoint::Owner* pointOwner,
                                          BendableSegment::Owner* segmentOwner)
{
    // The record is inserted without a position or a next link, and the records behind it keep
    // their old indices. The caller has to set the position, relink and call Renumber.
    FunctionPoint record;
    record.point = std::make_unique<DraggablePoint>("Point", pointOwner, at, 0, 0);
    record.segment = std::make_unique<BendableSegment>("Segment", segmentOwner, at);
    record.segment->mArrowsOnHoverOnly = true;
    record.index = at;
    record.owner = this;
    // PlaceSegmentHandle truncates the handle size in the same way, which keeps the handle
    // centred.
    const int ps = static_cast<int>(static_cast<float>(mPointSize) * mScale);
    const int hs = static_cast<int>(static_cast<float>(mHandleSize) * mScale);
    record.point->setSize(ps, ps);
    record.segment->setSize(hs, hs);
    auto it = insert(begin() + at, std::move(record));
    // Points into the list's storage and is therefore stale once records are added, erased or
    // moved. The components are held by unique_ptr and keep their addresses, which is why next
    // refers to a point and not to a record.
    mCurrent = &*it;
    return *it;
}

void FunctionPoints::Renumber(int from)
{
    // IndexOf tries the point's index first and the editor finds a segment's record through
    // mIndex, so this must follow any change of order.
    for (int i = std::max(from, 0); i < static_cast<int>(size()); ++i) {
        FunctionPoint& r = (*this)[static_cast<std::size_t>(i)];
        r.index = i;
        if (r.point != nullptr)
            r.point->SetIndex(i);
        if (r.segment != nullptr)
            r.segment->mIndex = i;
    }
}

void FunctionPoints::RelinkAll()
{
    // The last record links to the first, and a single record to itself.
    const int n = static_cast<int>(size());
    for (int i = 0; i < n; ++i)
        (*this)[static_cast<std::size_t>(i)].next = (*this)[static_cast<std::size_t>(Wrap(i + 1, n))].point.get();
}

PointAndSegment FunctionPoints::InsertAtPixel(float x, float y, DraggablePoint::Owner* pointOwner,
                                              BendableSegment::Owner* segmentOwner, bool noSnap)
{
    // The position is clamped before snapping, so a press outside the margins lands on the edge
    // first.
    x = std::clamp(x, mMargin, std::max(mMargin, mWidth - mMargin));
    y = std::clamp(y, mMargin, std::max(mMargin, mHeight - mMargin));
    std::tie(x, y) = Snap(x, y, noSnap);
    // Counting the points at or left of x gives the insertion index, which relies on ascending
    // order. A point of equal x stays in front of the new one.
    int n = 0;
    for (const FunctionPoint& r : *this)
        n += r.x <= x ? 1 : 0;
    FunctionPoint& record = MakeRecord(n, pointOwner, segmentOwner);
    record.SetPixelPosition(x, y);
    // 0.5 in the record and 0 in the segment both stand for no bend; the two have to agree.
    record.curve = 0.5f;
    record.segment->mCurve = 0.0f;
    const int count = static_cast<int>(size());
    (*this)[static_cast<std::size_t>(Wrap(n - 1, count))].next = record.point.get();
    // Wrapping covers the ends: a new last point links to the first, and a lone point to itself.
    record.next = (*this)[static_cast<std::size_t>(Wrap(n + 1, count))].point.get();
    Renumber(std::max(n - 1, 0));
    PointAndSegment made{record.point.get(), record.segment.get()};
    // The previous segment now ends at the new point, so its handle moves as well.
    for (int i : {n - 1, n, n + 1})
        if (i >= 0 && i < count)
            PlaceSegmentHandle(i);
    // The new point may be the last one, which changes the segment that has to be hidden.
    RefreshLoopSegments();
    return made;
}

PointAndSegment FunctionPoints::InsertNormalized(float nx, float ny, DraggablePoint::Owner* pointOwner,
                                                 BendableSegment::Owner* segmentOwner, float tension,
                                                 bool beforeEqual)
{
    // beforeEqual decides the order at a vertical step. If two points already sit at 0.5, a new
    // one there goes before both when it is true and after both when it is false.
    int n = 0;
    for (const FunctionPoint& r : *this)
        n += (beforeEqual ? r.nx < nx : r.nx <= nx) ? 1 : 0;
    FunctionPoint& record = MakeRecord(n, pointOwner, segmentOwner);
    if (segmentOwner != nullptr)
        record.segment->SetCurve(tension);
    else
        record.segment->mCurve = tension;
    // Tension -1000 to 1000 becomes 0 to 1, so 500 is stored as 0.75; BuildFromData converts the
    // other way.
    record.curve = (1000.0f + tension) * (0.5f / 1000.0f);
    record.SetNormalizedPosition(nx, ny);
    const int count = static_cast<int>(size());
    (*this)[static_cast<std::size_t>(Wrap(n - 1, count))].next = record.point.get();
    record.next = (*this)[static_cast<std::size_t>(Wrap(n + 1, count))].point.get();
    Renumber(std::max(n - 1, 0));
    PointAndSegment made{record.point.get(), record.segment.get()};
    for (int i : {n - 1, n, n + 1})
        if (i >= 0 && i < count)
            PlaceSegmentHandle(i);
    RefreshLoopSegments();
    return made;
}

void FunctionPoints::Remove(int index)
{
    const int n = static_cast<int>(size());
    if (index < 0 || index >= n)
        return;
    // The end points of a function that does not wrap hold its edges, so a request to remove one
    // is ignored.
    if (!mWraps && (index == 0 || index == n - 1))
        return;
    // Erasing moves the later records, so the pointer is dropped first. The removed point and
    // segment are destroyed with their record, and pointers to them must not be used afterwards.
    mCurrent = nullptr;
    erase(begin() + index);
    const int count = n - 1;
    if (count == 0)
        return;
    // The predecessor is linked to whatever now follows it. Removing 2 of 5 links record 1 to the
    // old record 3; removing 4 links record 3 to the first.
    const bool wasLast = index == n - 1;
    (*this)[static_cast<std::size_t>(Wrap(index - 1, count))].next =
        (*this)[static_cast<std::size_t>(wasLast ? 0 : index)].point.get();
    Renumber(wasLast ? 0 : index);
    PlaceSegmentHandle(Wrap(index - 1, count));
    PlaceSegmentHandle(Wrap(index, count));
    RefreshLoopSegments();
}

// Moves a point without changing the order of the list, so no sorting or renumbering is needed.
// Snapping comes first and the limits after it, so a grid line cannot carry the point past a
// neighbour. Between neighbours at 100 and 180 a target of 200 ends at 180; equal x is allowed and
// makes a vertical step.
void FunctionPoints::MovePoint(DraggablePoint* point, float x, float y, bool noSnap)
{
    const int i = IndexOf(point);
    const int n = static_cast<int>(size());
    if (i < 0)
        return;
    std::tie(x, y) = Snap(x, y, noSnap);
    y = std::clamp(y, mMargin, std::max(mMargin, mHeight - mMargin));
    const bool last = i == n - 1;
    // Without wrapping, both limits of the first point are the left margin and both limits of the
    // last are the right one, so the ends move only vertically.
    float lower, upper;
    if (i == 0)
        lower = mMargin;
    else if (last && !mWraps)
        lower = mWidth - mMargin;
    else
        lower = (*this)[static_cast<std::size_t>(i - 1)].x;
    if (i == 0 && !mWraps)
        upper = mMargin;
    else if (last)
        upper = mWidth - mMargin;
    else
        upper = (*this)[static_cast<std::size_t>(i + 1)].x;
    if (x > upper)
        x = upper;
    else if (x < lower)
        x = lower;
    (*this)[static_cast<std::size_t>(i)].SetPixelPosition(x, y);
    PlaceSegmentHandle(Wrap(i - 1, n));
    PlaceSegmentHandle(i);
}

// ---- curve ---------------------------------------------------------------------------------

float FunctionPoints::EvaluateSegment(float x0, float y0, float x1, float y1, float x, float tension) const
{
    // A vertical step has no width, and going on would divide by zero in tension mode.
    if (x0 == x1)
        return y0;
    if (!mTensionMode)
        return MappingTools::InterpolateOnCurve(x0, y0, x1, y1, x, tension);
    // x has to lie between x0 and x1, otherwise pow gets a negative base with an exponent that is
    // in general fractional, and the result is not a number.
    const float p = (x - x0) / (x1 - x0);
    const float t = mMaxTension;
    float g;
    if (tension >= 0.0f) {
        // The exponent is 1 at no tension, which gives a plain half cosine, and mMaxTension + 1 at
        // full tension. With an exponent of 2 the midpoint reaches about 0.15 of the way instead
        // of 0.5, so the curve stays near y0 for longer.
        const float k = (std::exp(1.5f * tension / t) - 1.0f) * t * kPowerScale + 1.0f;
        g = (1.0f - std::cos(kPi * std::pow(p, k))) / 2.0f;
    } else {
        // Negative tension is the positive curve turned by half a turn, so it heads for y1 early.
        // MirrorHorizontal relies on this when it negates tensions.
        const float k = (std::exp(-1.5f * tension / t) - 1.0f) * t * kPowerScale + 1.0f;
        g = 1.0f - (1.0f - std::cos(kPi * std::pow(1.0f - p, k))) / 2.0f;
    }
    return (1.0f - g) * y0 + g * y1;
}

void FunctionPoints::PlaceSegmentHandle(int index)
{
    const int n = static_cast<int>(size());
    if (index < 0 || index >= n)
        return;
    FunctionPoint& r = (*this)[static_cast<std::size_t>(index)];
    if (r.segment == nullptr)
        return;
    const DraggablePoint* next = r.next != nullptr ? r.next : r.point.get();
    const float x0 = r.x;
    // The last segment runs to the first point moved one period to the right, so that x1 does not
    // lie behind x0.
    const float x1 = index == n - 1 ? mWidth - 2.0f * mMargin + front().x : static_cast<float>(next->GetCentre().x);
    const float t = ClampTension(r.Tension());
    const float y0 = r.y;
    const float y1 = static_cast<float>(next->GetCentre().y);
    const float ym = x0 != x1 ? EvaluateSegment(x0, y0, x1, y1, (x0 + x1) / 2.0f, t) : (y0 + y1) / 2.0f;
    float xm;
    // With both ends at the left margin the handle is held there instead of being wrapped.
    if (x0 <= mMargin + 1.0f && x1 <= mMargin + 1.0f) {
        xm = mMargin;
    } else {
        xm = (x0 + x1) / 2.0f;
        // The middle of a wrapping segment can lie past the right margin and is brought back by
        // one period. With width 420, margin 10, the last point at 400 and the first at 50, x1 is
        // 450, the middle 425, and the handle goes to 25.
        if (xm > std::ceil(mWidth - mMargin))
            xm = xm + 2.0f * mMargin - mWidth;
        if (xm < mMargin)
            xm = mWidth - 2.0f * mMargin + xm;
    }
    const float s = static_cast<float>(static_cast<int>(static_cast<float>(mHandleSize) * mScale));
    r.segment->setTopLeftPosition(static_cast<int>(xm - s / 2.0f), static_cast<int>(ym - s / 2.0f));
    r.segment->repaint();
}

void FunctionPoints::PlaceAllHandles()
{
    for (int i = 0; i < static_cast<int>(size()); ++i)
        PlaceSegmentHandle(i);
}

void FunctionPoints::RefreshLoopSegments()
{
    const std::size_t n = size();
    if (n == 0)
        return;
    // Only the last segment can need hiding. The one before it is shown again because it may have
    // been the last until a point was added.
    if (n >= 2 && mWraps) {
        (*this)[n - 2].segment->setVisible(true);
        (*this)[n - 1].segment->setVisible(true);
    } else {
        if (n >= 2)
            (*this)[n - 2].segment->setVisible(true);
        (*this)[n - 1].segment->setVisible(false);
    }
}

void FunctionPoints::BuildPolyline(float outWidth, float outHeight, float outMargin,
                                   std::vector<float>& vertices) const
{
    vertices.clear();
    // The polyline may have another size than the editor, so positions are scaled per axis. The
    // margin follows the horizontal scale.
    const float r = mWidth > 0.0f ? outWidth / mWidth : 1.0f;
    const float q = mHeight > 0.0f ? outHeight / mHeight : 1.0f;
    const float g = outMargin * r;
    const float low = g, high = outHeight - g;
    const auto push = [&](float x, float y) {
        vertices.push_back(x);
        // Vertices are flat x, y pairs with y counted upwards, hence the flip.
        vertices.push_back(outHeight - y);
    };
    const auto centre = [&](const DraggablePoint* p) {
        const juce::Point<int> c = p->GetCentre();
        return std::pair<float, float>{static_cast<float>(c.x) * r, static_cast<float>(c.y) * q};
    };
    if (size() <= 1) {
        // One point gives a flat line at its height, no points a line at half height.
        const float yc = empty() ? outHeight / 2.0f : q * static_cast<float>(front().point->GetCentre().y);
        push(g, yc);
        push(outWidth - g, yc);
        return;
    }
    const float period = outWidth - 2.0f * g;
    // The stretch left of the first point belongs to the last segment, so the last point is moved
    // one period to the left. With a period of 400, a last point at 390 counts as -10 and the
    // curve is sampled from the margin on.
    if (mWraps) {
        const auto [lx, ly] = centre(back().point.get());
        const float xa = lx - period;
        const auto [xb, yb] = centre(front().point.get());
        const float t = ClampTension(back().Tension());
        push(g, std::clamp(EvaluateSegment(xa, ly, xb, yb, g, t), low, high));
        for (float x = g + 1.0f; x < xb; x += 1.0f)
            push(x, std::clamp(EvaluateSegment(xa, ly, xb, yb, x, t), low, high));
        push(xb, yb);
    }
    const std::size_t n = size();
    for (std::size_t i = 0; i < n; ++i) {
        const FunctionPoint& rec = (*this)[i];
        auto [xa, ya] = centre(rec.point.get());
        if (rec.point->GetCentre().x < 0)
            break;
        auto [xb, yb] = centre(rec.next != nullptr ? rec.next : rec.point.get());
        const float t = ClampTension(rec.Tension());
        float end = xb;
        bool endsOnPoint = true;
        // The last segment is drawn as far as the right margin but aims at the first point one
        // period on, which makes it meet the stretch drawn above. A last point about at the margin
        // leaves nothing to draw.
        if (i == n - 1) {
            if (std::ceil(xa) >= std::floor(outWidth - g - 1.0f))
                break;
            end = outWidth - g;
            xb = xb + period;
            endsOnPoint = false;
        }
        if (xa == xb) {
            push(xb, yb);
            continue;
        }
        // A straight segment outside tension mode needs two vertices rather than one per pixel.
        if (!mTensionMode && std::fabs(t) < 0.0001f) {
            push(xa, ya);
            push(end, endsOnPoint ? yb : EvaluateSegment(xa, ya, xb, yb, end, t));
            continue;
        }
        for (float x = xa + 1.0f; x <= end; x += 1.0f)
            push(x, std::clamp(EvaluateSegment(xa, ya, xb, yb, x, t), low, high));
        // The samples may stop short of a point by a fraction of a pixel, so the point itself is
        // added.
        if (endsOnPoint)
            push(xb, yb);
    }
}

// ---- whole-function operations ----------------------------------------------------------------

std::vector<PointAndSegment> FunctionPoints::BuildFromData(const std::vector<std::array<float, 3>>& triplets,
                                                           DraggablePoint::Owner* pointOwner,
                                                           BendableSegment::Owner* segmentOwner)
{
    std::vector<PointAndSegment> made;
    if (triplets.empty())
        return made;
    // A triplet holds nx, ny and the curve value. Records are appended in the given order without
    // sorting, so the data has to be in ascending x. Links, indices and handles are set once at
    // the end.
    for (const auto& t : triplets) {
        FunctionPoint& record = MakeRecord(static_cast<int>(size()), pointOwner, segmentOwner);
        record.SetNormalizedPosition(t[0], t[1]);
        record.curve = t[2];
        // 0.5 gives tension 0 and 0.75 gives 500.
        const float tension = (2.0f * t[2] - 1.0f) * 1000.0f;
        if (segmentOwner != nullptr)
            record.segment->SetCurve(tension);
        else
            record.segment->mCurve = tension;
        made.emplace_back(record.point.get(), record.segment.get());
    }
    RelinkAll();
    Renumber(0);
    PlaceAllHandles();
    RefreshLoopSegments();
    return made;
}

std::vector<PointAndSegment> FunctionPoints::Duplicate(DraggablePoint::Owner* pointOwner,
                                                       BendableSegment::Owner* segmentOwner)
{
    std::vector<PointAndSegment> made;
    if (empty())
        return made;
    // The function is squeezed into the left half and then repeated half a unit to the right:
    // points at 0, 0.4 and 1 become 0, 0.2, 0.5, 0.5, 0.7 and 1.
    for (FunctionPoint& r : *this)
        r.SetNormalizedPosition(r.nx / 2.0f, r.ny);
    // Taken after halving. No copy may land before the last original, or the indices used by the
    // loop below would shift.
    const float a = back().nx;
    const std::size_t original = size();
    for (std::size_t i = 0; i < original; ++i) {
        PlaceSegmentHandle(static_cast<int>(i));
        // Copied by value, because the insertion may move the list's storage.
        const float nx = (*this)[i].nx, ny = (*this)[i].ny, tension = (*this)[i].Tension();
        made.push_back(InsertNormalized(std::max(nx + 0.5f, a), ny, pointOwner, segmentOwner, tension, false));
    }
    PlaceSegmentHandle(static_cast<int>(size()) - 1);
    RefreshLoopSegments();
    return made;
}

// Orders the records by pixel x and keeps the order of equal ones, except that marked records go
// first if marks are given. The marks are indexed by the position before sorting. Links and
// indices are left as they were, so the caller runs Renumber and RelinkAll afterwards.
void FunctionPoints::SortByX(const std::vector<bool>* markedFirst)
{
    std::vector<std::size_t> order(size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const float xa = (*this)[a].x, xb = (*this)[b].x;
        if (xa != xb)
            return xa < xb;
        return markedFirst != nullptr && (*markedFirst)[a] && !(*markedFirst)[b];
    });
    std::vector<FunctionPoint> sorted;
    sorted.reserve(size());
    for (std::size_t i : order)
        sorted.push_back(std::move((*this)[i]));
    for (std::size_t i = 0; i < sorted.size(); ++i)
        (*this)[i] = std::move(sorted[i]);
    mCurrent = nullptr;
}

int FunctionPoints::Shift(bool backwards)
{
    if (!mWraps || empty())
        return 0;
    float d = mColumns > 3 ? 1.0f / static_cast<float>(mColumns) : (mColumns == 3 ? 1.0f / 6.0f : 1.0f / 4.0f);
    if (backwards)
        d = -d;
    std::vector<bool> marked(size());
    int crossed = 0;
    for (std::size_t i = 0; i < size(); ++i) {
        FunctionPoint& r = (*this)[i];
        // Points at 1 and at 0 end up on the same x after a shift. Marking the former lets SortByX
        // keep it in front, so the jump between them keeps its direction.
        marked[i] = r.nx >= 1.0f;
        float nx = r.nx + d;
        if (nx > 1.0f) {
            nx -= 1.0f;
            ++crossed;
        } else if (nx < 0.0f) {
            nx += 1.0f;
            --crossed;
        }
        r.SetNormalizedPosition(nx, r.ny);
    }
    SortByX(&marked);
    Renumber(0);
    RelinkAll();
    PlaceAllHandles();
    return crossed;
}

void FunctionPoints::MirrorHorizontal()
{
    const int n = static_cast<int>(size());
    if (n == 0)
        return;
    for (FunctionPoint& r : *this) {
        r.SetNormalizedPosition(1.0f - r.nx, r.ny);
        r.index = n - 1 - r.index;
    }
    // Reversing first keeps the order of points of equal x mirrored too.
    std::reverse(begin(), end());
    SortByX(nullptr);
    Renumber(0);
    RelinkAll();
    // Saved now, as the loop below overwrites it.
    const float first = front().Tension();
    const auto setTension = [this](FunctionPoint& r, float t) {
        if (r.segment->mOwner != nullptr)
            r.segment->SetCurve(ClampTension(t));
        else
            r.segment->mCurve = ClampTension(t);
        r.curve = FunctionData::CurveOfTension(r.segment->mCurve);
    };
    // A segment belongs to the point at its left end, so after mirroring its tension has to move
    // one record over and change sign. Tensions a, b, c, reversed to c, b, a, become -b, -a, -c,
    // the last being the closing segment. Going upwards reads a neighbour before it is
    // overwritten.
    for (int i = 0; i + 1 < n; ++i)
        setTension((*this)[static_cast<std::size_t>(i)], -(*this)[static_cast<std::size_t>(i + 1)].Tension());
    setTension(back(), -first);
    PlaceAllHandles();
    // The segment hidden at the end of a function that does not wrap is now at the front, where
    // RefreshLoopSegments would not reach it with three or more points.
    front().segment->setVisible(true);
    RefreshLoopSegments();
}

float FunctionPoints::LevelAt(float nx) const
{
    if (empty())
        return 0.0f;
    // Outside the points the end levels are held; between them the level is linear and ignores
    // tension. At a vertical step inside the function the last of the points counts.
    if (nx <= front().nx)
        return front().ny;
    if (nx >= back().nx)
        return back().ny;
    std::size_t a = 0;
    for (std::size_t i = 0; i < size(); ++i)
        if ((*this)[i].nx <= nx)
            a = i;
    const FunctionPoint& ra = (*this)[a];
    if (ra.nx == nx || a + 1 >= size())
        return ra.ny;
    const FunctionPoint& rb = (*this)[a + 1];
    if (rb.nx == ra.nx)
        return rb.ny;
    return ra.ny + (rb.ny - ra.ny) * (nx - ra.nx) / (rb.nx - ra.nx);
}

// Replaces the curve between nx0 and nx1 by a flat or ramped step and returns the points it had to
// add, at most four. With edges 0.25 and 0.5 and a flat level of 0.8, the points are (0.25, old
// level), (0.25, 0.8), (0.5, 0.8) and (0.5, old level). Old points inside the column are left to
// the caller.
std::vector<PointAndSegment> FunctionPoints::DrawStep(float nx0, float nx1, float level, int shape,
                                                      DraggablePoint::Owner* pointOwner,
                                                      BendableSegment::Owner* segmentOwner)
{
    std::vector<PointAndSegment> made;
    struct Corner
    {
        float nx, ny;
        // Set for corners at the right edge: they go in front of points at the same nx, so the
        // step closes before the old curve resumes.
        bool leading;
    };
    std::vector<Corner> shapeCorners;
    switch (shape) {
        case kRampUp: shapeCorners = {{nx0, 0.0f, false}, {nx1, level, true}}; break;
        case kRampDown: shapeCorners = {{nx0, level, false}, {nx1, 0.0f, true}}; break;
        default: shapeCorners = {{nx0, level, false}, {nx1, level, true}}; break;
    }
    // A curve with fewer than two points is rebuilt, with its former level, or 0, kept on both
    // outer sides.
    if (size() < 2) {
        const float e = empty() ? 0.0f : front().ny;
        clear();
        mCurrent = nullptr;
        made.push_back(InsertNormalized(nx0, e, pointOwner, segmentOwner, 0.0f, false));
        for (const Corner& c : shapeCorners)
            made.push_back(InsertNormalized(c.nx, c.ny, pointOwner, segmentOwner, 0.0f, false));
        made.push_back(InsertNormalized(nx1, e, pointOwner, segmentOwner, 0.0f, false));
        return made;
    }
    // Both old levels are read before any insertion alters the curve.
    const float ya = LevelAt(nx0), yb = LevelAt(nx1);
    std::vector<Corner> corners;
    // The outer corners come first, so the inner ones are then placed after the left one and
    // before the right one.
    for (const Corner& c : std::initializer_list<Corner>{{nx0, ya, false}, {nx1, yb, true}, shapeCorners[0],
                                                          shapeCorners[1]}) {
        const bool duplicate = std::any_of(corners.begin(), corners.end(), [&](const Corner& o) {
            return o.nx == c.nx && o.ny == c.ny && o.leading == c.leading;
        });
        if (!duplicate)
            corners.push_back(c);
    }
    for (const Corner& c : corners) {
        std::vector<std::size_t> at;
        for (std::size_t i = 0; i < size(); ++i)
            if (Near((*this)[i].nx, c.nx))
                at.push_back(i);
        // An edge that already has a step is reused by moving its inner point, the last one at nx0
        // or the first at nx1. Drawing over a column again therefore does not pile up points.
        if (at.size() >= 2) {
            const std::size_t target = c.leading ? at.front() : at.back();
            FunctionPoint& r = (*this)[target];
            r.SetNormalizedPosition(r.nx, c.ny);
            PlaceSegmentHandle(static_cast<int>(target));
            PlaceSegmentHandle(Wrap(static_cast<int>(target) - 1, static_cast<int>(size())));
            continue;
        }
        // A single point already at this height serves as the corner.
        if (at.size() == 1 && Near((*this)[at.front()].ny, c.ny))
            continue;
        made.push_back(InsertNormalized(c.nx, c.ny, pointOwner, segmentOwner, 0.0f, c.leading));
    }
    return made;
}

void FunctionPoints::SetLevelInColumn(float nx0, float nx1, float level, int shape)
{
    const int n = static_cast<int>(size());
    const auto setLevel = [&](int i) {
        FunctionPoint& r = (*this)[static_cast<std::size_t>(i)];
        r.SetNormalizedPosition(r.nx, level);
        PlaceSegmentHandle(i);
        PlaceSegmentHandle(Wrap(i - 1, n));
    };
    // Changes the corners that DrawStep left without adding points. The left one is the last point
    // at or before nx0, the right one the first at or after nx1. A ramp moves only its high end,
    // so its other corner keeps its level.
    if (shape == kStep || shape == kRampDown) {
        int found = -1;
        for (int i = 0; i < n; ++i)
            if ((*this)[static_cast<std::size_t>(i)].nx <= nx0 + kSame)
                found = i;
        if (found >= 0)
            setLevel(found);
    }
    if (shape == kStep || shape == kRampUp) {
        for (int i = 0; i < n; ++i)
            if ((*this)[static_cast<std::size_t>(i)].nx >= nx1 - kSame) {
                setLevel(i);
                break;
            }
    }
}

// The result points into the list's storage and holds only until the list is next changed.
FunctionPoint* FunctionPoints::Find(const DraggablePoint* point)
{
    const int i = IndexOf(point);
    return i < 0 ? nullptr : &(*this)[static_cast<std::size_t>(i)];
}

int FunctionPoints::IndexOf(const DraggablePoint* point) const
{
    if (point == nullptr)
        return -1;
    // The point's stored index is checked first and confirmed by address; the search covers
    // indices that are out of date. The point is dereferenced here, so it must still exist even if
    // it is not in the list.
    const int guess = point->GetIndex();
    if (guess >= 0 && guess < static_cast<int>(size()) && (*this)[static_cast<std::size_t>(guess)].point.get() == point)
        return guess;
    for (std::size_t i = 0; i < size(); ++i)
        if ((*this)[i].point.get() == point)
            return static_cast<int>(i);
    return -1;
}

}  // namespace Korvane::JuceKorvaneLib
