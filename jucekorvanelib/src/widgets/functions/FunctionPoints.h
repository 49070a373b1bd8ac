#pragma once
// The breakpoints of a function editor: an ordered list of points, each with
// its point component and the bendable segment that leads to the next point,
// kept in normalized coordinates (0..1, level 1 at the top) and in pixels of
// the editor. The list places the components, snaps to the grid, keeps points
// between their neighbours, evaluates and samples the curve and performs the
// whole-function operations. A wrapping (periodic) function runs its last
// segment to the first point of the next period and lets its end points move
// freely; otherwise the first point stays on the left edge and the last on
// the right edge.
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "jucekorvanelib/widgets/points/BendableSegment.h"
#include "jucekorvanelib/widgets/points/DraggablePoint.h"

namespace Korvane::JuceKorvaneLib {

// Size and margin of a drawing area, in pixels.
class ScreenProperty
{
public:
    virtual ~ScreenProperty() = default;
    virtual void Set(float width, float height, float margin)
    {
        mWidth = width;
        mHeight = height;
        mMargin = margin;
    }
    float InnerWidth() const { return mWidth - 2.0f * mMargin; }
    float InnerHeight() const { return mHeight - 2.0f * mMargin; }

    float mWidth = 0.0f;
    float mHeight = 0.0f;
    float mMargin = 0.0f;
};

class FunctionPoints;

// One breakpoint.
struct FunctionPoint
{
    std::unique_ptr<DraggablePoint> point;
    std::unique_ptr<BendableSegment> segment;  // from this point to the next
    int index = 0;
    DraggablePoint* next = nullptr;  // the last point's is the first point's
    float x = 0.0f, y = 0.0f;        // pixels, centre of the point
    float nx = 0.0f, ny = 0.0f;      // normalized, ny = 1 at the top
    float curve = 0.5f;              // normalized tension, 0.5 straight
    FunctionPoints* owner = nullptr;
    float curveScale = 1000.0f;

    void SetPixelPosition(float px, float py);
    void SetNormalizedPosition(float nxValue, float nyValue);
    float Tension() const { return segment != nullptr ? segment->mCurve : 0.0f; }
};

using PointAndSegment = std::pair<DraggablePoint*, BendableSegment*>;

class FunctionPoints : public std::vector<FunctionPoint>, public ScreenProperty
{
public:
    enum Shape
    {
        kStep = 0,
        kRampUp = 1,
        kRampDown = 2
    };

    void Set(float width, float height, float margin) override;

    // (x', y'): pulled onto the nearest grid lines when snapping is on and
    // they lie within the snap distances.
    std::pair<float, float> Snap(float x, float y, bool noSnap) const;

    PointAndSegment InsertAtPixel(float x, float y, DraggablePoint::Owner* pointOwner,
                                  BendableSegment::Owner* segmentOwner, bool noSnap);
    PointAndSegment InsertNormalized(float nx, float ny, DraggablePoint::Owner* pointOwner,
                                     BendableSegment::Owner* segmentOwner, float tension, bool beforeEqual);
    void Remove(int index);
    void MovePoint(DraggablePoint* point, float x, float y, bool noSnap);
    void PlaceSegmentHandle(int index);
    void PlaceAllHandles();
    void RefreshLoopSegments();
    void Renumber(int from);
    void RelinkAll();

    // The level at x of the segment from (x0, y0) to (x1, y1) with tension t.
    float EvaluateSegment(float x0, float y0, float x1, float y1, float x, float tension) const;
    float ClampTension(float t) const { return t < -mMaxTension ? -mMaxTension : (t > mMaxTension ? mMaxTension : t); }

    // The curve as vertices (x, H' - y) for an output of W' x H' with margin m'.
    void BuildPolyline(float outWidth, float outHeight, float outMargin, std::vector<float>& vertices) const;

    std::vector<PointAndSegment> BuildFromData(const std::vector<std::array<float, 3>>& triplets,
                                               DraggablePoint::Owner* pointOwner,
                                               BendableSegment::Owner* segmentOwner);
    std::vector<PointAndSegment> Duplicate(DraggablePoint::Owner* pointOwner, BendableSegment::Owner* segmentOwner);
    int Shift(bool backwards);
    void MirrorHorizontal();
    std::vector<PointAndSegment> DrawStep(float nx0, float nx1, float level, int shape,
                                          DraggablePoint::Owner* pointOwner, BendableSegment::Owner* segmentOwner);
    void SetLevelInColumn(float nx0, float nx1, float level, int shape);

    // The record of a point component; null when it is none of the list's.
    FunctionPoint* Find(const DraggablePoint* point);
    int IndexOf(const DraggablePoint* point) const;
    // The function's level at nx by straight interpolation between the
    // points around it (0 without points).
    float LevelAt(float nx) const;

    int mPointSize = 40;
    int mHandleSize = 30;
    float mScale = 1.0f;
    bool mWraps = true;
    bool mSnap = false;
    float mSnapDistanceX = 10.0f;
    float mSnapDistanceY = 10.0f;
    unsigned mColumns = 16;
    unsigned mRows = 1;
    bool mTensionMode = false;
    float mMaxTension = 1000.0f;
    FunctionPoint* mCurrent = nullptr;

private:
    FunctionPoint& MakeRecord(int at, DraggablePoint::Owner* pointOwner, BendableSegment::Owner* segmentOwner);
    void SortByX(const std::vector<bool>* markedFirst);
};

}  // namespace Korvane::JuceKorvaneLib
