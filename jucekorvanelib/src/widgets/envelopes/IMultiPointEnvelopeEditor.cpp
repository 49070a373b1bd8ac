/*
 * Edits an envelope of up to max-points points joined by bendable segments. The normalised values
 * live in the arrays mX, mY and mCurve; the child components mirror them in pixels, and the
 * painted path is built from those components' centres and bends. InitFromXML must run first
 * because it sizes the arrays, then UpdateAfterChildrenLoading fills them from the model. An edit
 * changes the arrays, repositions the points, lays out the segments and then writes to the model.
 * Positions have to be current before a segment is laid out, since its handle is placed between
 * two point centres.
 */
#include "jucekorvanelib/widgets/envelopes/IMultiPointEnvelopeEditor.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

#include "basictools/math/mapping/CurveMath.h"
#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/ALookAndFeel.h"

namespace Korvane::JuceKorvaneLib {

using MappingTools::InterpolateOnCurve;

namespace {

constexpr float kMaxFloat = std::numeric_limits<float>::max();

// The limits matter because InitFromXML multiplies the fill alpha by an attribute that may push it
// past 1. Inside the range it rounds: 0.5 gives 127.5, hence 128.
uint8_t AlphaByte(float a)
{
    if (a <= 0.0f)
        return 0;
    if (a >= 1.0f)
        return 255;
    return static_cast<uint8_t>(std::lround(a * 255.0f));
}

std::string Numbered(const char* prefix, int i)
{
    return std::string(prefix) + std::to_string(i);
}

}  // namespace

// ------------------------------------------------------------------ segment handle

IMultiPointEnvelopeEditor::BendableSegment::BendableSegment(const std::string& name, IMultiPointEnvelopeEditor* editor,
                                                           int index)
    : SmartComponent(name), mEditor(editor), mIndex(index)
{
    // The same 26 by 38 that GetSegmentWidth and GetSegmentHeight give at a factor of one.
    // AddSegmentComponent replaces it with the scaled size.
    setBounds(0, 0, 26, 38);
    setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
}

void IMultiPointEnvelopeEditor::BendableSegment::mouseEnter(const juce::MouseEvent&)
{
    repaint();
}

void IMultiPointEnvelopeEditor::BendableSegment::mouseExit(const juce::MouseEvent&)
{
    repaint();
}

void IMultiPointEnvelopeEditor::BendableSegment::mouseDown(const juce::MouseEvent& e)
{
    juce::MouseInputSource source = e.source;
    // Lets a drag go on past the edge of the screen. mouseUp brings the pointer back to the
    // handle's centre.
    source.enableUnboundedMouseMovement(true);
    mDragAnchor = std::nearbyint(e.position.y - e.mouseDownPosition.y);
}

// Bends the segment by the vertical movement since the previous event. The step is applied to
// log(1 + |bend|), so one movement changes a strong bend more than a weak one: with the start
// point higher, 10 pixels down make a step of 0.2, which takes a bend of 9 to 7.19 but a bend of 0
// to -0.18. The bend can pass through zero, as the result of either branch may change sign.
void IMultiPointEnvelopeEditor::BendableSegment::mouseDrag(const juce::MouseEvent& e)
{
    IMultiPointEnvelopeEditor& ed = *mEditor;
    // A segment needs the points at mIndex and mIndex + 1; without this check GetPointComponent
    // could return null below.
    if (mIndex < 0 || mIndex + 1 >= ed.GetPointCount())
        return;
    const float dy = std::nearbyint(e.position.y - e.mouseDownPosition.y);
    // Ctrl or the right button makes the drag ten times finer. The anchor moves on with each
    // event, so changing the key in mid-drag causes no jump.
    const float k = e.mods.isCtrlDown() || e.mods.isRightButtonDown() ? 500.0f : 50.0f;
    // Smaller y is higher on screen. The step changes sign with the direction of the segment, so a
    // falling and a rising segment bend opposite ways for the same movement.
    const bool startAbove = ed.GetPointComponent(mIndex)->GetCentre().y < ed.GetPointComponent(mIndex + 1)->GetCentre().y;
    const float step = startAbove ? (dy - mDragAnchor) / k : (mDragAnchor - dy) / k;
    mDragAnchor = dy;
    const float b = mBend;
    const float next = b >= 0.0f ? std::expm1(std::log1p(b) - step) : -std::expm1(std::log1p(-b) + step);
    const float r = ed.mMaxTension;
    mBend = std::clamp(next, -r, r);
    // Has to come before LayoutSegment, which derives mBend from mCurve again and would otherwise
    // restore the old bend.
    ed.UpdateCurveFromSegment(mIndex);
    ed.LayoutSegment(mIndex);
    if (!ed.mSetValueOnMouseUp)
        ed.WriteSegmentCurveToModel(mIndex);
}

// Writes the final bend when the drag held its model writes back; otherwise mouseDrag has already
// written it.
void IMultiPointEnvelopeEditor::BendableSegment::mouseUp(const juce::MouseEvent& e)
{
    RestoreMousePosition(e, getScreenBounds().getCentre());
    if (mEditor->mSetValueOnMouseUp)
        mEditor->WriteSegmentCurveToModel(mIndex);
}

// Straightens the segment: bend 0 becomes a curve value of 0.5 when the tension limit is above
// zero. The model is written at once, even when drags wait for the release.
void IMultiPointEnvelopeEditor::BendableSegment::mouseDoubleClick(const juce::MouseEvent&)
{
    const float r = mEditor->mMaxTension;
    mBend = std::clamp(0.0f, -r, r);
    mEditor->UpdateCurveFromSegment(mIndex);
    mEditor->LayoutSegment(mIndex);
    mEditor->WriteSegmentCurveToModel(mIndex);
    mEditor->UpdateEnvelopePath();
}

void IMultiPointEnvelopeEditor::BendableSegment::PaintContent(juce::Graphics& g)
{
    juce::Colour c = mEditor->mCurveColour;
    if (!isMouseOverOrDragging())
        c = c.withAlpha(static_cast<uint8_t>(128));
    // Moves a channel about 29 percent of the way to white: 0 becomes 72 and 255 stays 255.
    const auto lighten = [](uint8_t v) {
        return static_cast<uint8_t>(255.0f - static_cast<float>(255 - v) * 0.71428573f);
    };
    c = juce::Colour(lighten(c.getRed()), lighten(c.getGreen()), lighten(c.getBlue()), c.getAlpha());
    const float w = static_cast<float>(getWidth());
    const float hs = static_cast<float>(getHeight());
    // The gap between the two arrows follows from the width. On a 26 by 38 handle it is 8 high,
    // which leaves 15 for the upper arrow and 15 for the lower one.
    const float m = w * 0.30769232f;
    const float o = (hs - m) / 2.0f;
    juce::Path arrows;
    arrows.addTriangle(0.5f * w, 0.0f, 0.8f * w, o, 0.2f * w, o);
    arrows.addTriangle(0.2f * w, o + m, 0.8f * w, o + m, 0.5f * w, hs);
    g.setColour(c);
    g.fillPath(arrows);
}

// ------------------------------------------------------------------ editor

IMultiPointEnvelopeEditor::IMultiPointEnvelopeEditor(const std::string& title) : SmartComponent(title)
{
    mPath.setUsingNonZeroWinding(true);
    RegisterSignal("PointMoved", &mPointMoved);
}

// The unique_ptr arrays own the children, while the parent component merely lists them. They are
// detached here before the arrays free them.
IMultiPointEnvelopeEditor::~IMultiPointEnvelopeEditor()
{
    for (auto& p : mPoints)
        removeChildComponent(p.get());
    for (auto& m : mMarkers)
        removeChildComponent(m.get());
    for (auto& s : mSegments)
        removeChildComponent(s.get());
}

// Side of a point's square in pixels, 64 at a factor of one. The fraction is cut off: with a scale
// of 1 and a widgets-scale of 0.33, 21.12 becomes 21.
int IMultiPointEnvelopeEditor::GetPointSize() const
{
    return static_cast<int>(GetScaleFactor() * mWidgetsScale * 64.0f);
}

int IMultiPointEnvelopeEditor::GetSegmentWidth() const
{
    return static_cast<int>(GetScaleFactor() * mWidgetsScale * 26.0f);
}

int IMultiPointEnvelopeEditor::GetSegmentHeight() const
{
    return static_cast<int>(GetScaleFactor() * mWidgetsScale * 38.0f);
}

// Gives null for an index outside the array, so callers may pass -1 for no point.
DraggablePoint* IMultiPointEnvelopeEditor::GetPointComponent(int index) const
{
    return index >= 0 && index < static_cast<int>(mPoints.size()) ? mPoints[static_cast<std::size_t>(index)].get()
                                                                   : nullptr;
}

IMultiPointEnvelopeEditor::BendableSegment* IMultiPointEnvelopeEditor::GetSegmentComponent(int index) const
{
    return index >= 0 && index < static_cast<int>(mSegments.size()) ? mSegments[static_cast<std::size_t>(index)].get()
                                                                     : nullptr;
}

RandomnessMarker* IMultiPointEnvelopeEditor::GetMarkerComponent(int index) const
{
    return index >= 0 && index < static_cast<int>(mMarkers.size()) ? mMarkers[static_cast<std::size_t>(index)].get()
                                                                    : nullptr;
}

// Unlike GetPointComponent, this also gives null for index 0, the point held at the left edge.
DraggablePoint* IMultiPointEnvelopeEditor::GetPoint(int index)
{
    return index > 0 && index < mPointCount ? GetPointComponent(index) : nullptr;
}

int IMultiPointEnvelopeEditor::IndexOf(const DraggablePoint* point) const
{
    for (std::size_t i = 0; i < mPoints.size(); ++i)
        if (mPoints[i].get() == point)
            return static_cast<int>(i);
    return -1;
}

// Null and an already listed listener are ignored, so a repeated registration does not double its
// calls.
void IMultiPointEnvelopeEditor::AddEnvelopeListener(EnvelopeListener* listener)
{
    if (listener != nullptr && std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end())
        mListeners.push_back(listener);
}

// Reads the attributes from the node or its style and sizes the value arrays from max-points. It
// must run before points are built, because RebuildPoints, InsertPoint and SetPointCount limit the
// count to the size of mX.
void IMultiPointEnvelopeEditor::InitFromXML(const DeclarativeUI::ParametersAttributes&, const XmlNode* node,
                                            DeclarativeUI::SShared& shared)
{
    DraggablePoint::Owner::InitFromXML(node, shared);
    const XmlNode* style = shared.GetStyle(node);
    const NumericConstants& k = shared.mNumericConstants;
    const std::string title = GetComponentName();
    mCurveColour = AColour::GetRequiredColourAttribute("segment-color", node, style, shared, title);
    // Falls back to the curve colour, which is why segment-color is read first.
    mBipolarLineColour = AColour::GetColourAttribute("bipolar-line-color", node, style, mCurveColour, shared);
    mSegmentThickness = GetAttributeValue<float>("segment-thickness", node, style, 3.0f, k, kMaxFloat);
    mAlphaMultiplier = GetAttributeValue<float>("alpha-multiplier", node, style, 1.0f, k, kMaxFloat);
    mFillAlpha *= mAlphaMultiplier;
    mMaxPoints = GetRequiredAttributeValue<int>("max-points", node, style, k, title, std::numeric_limits<int>::max());
    mMinPoints = GetAttributeValue<int>("min-points", node, style, 2, k, std::numeric_limits<int>::max());
    mMaxTension = GetAttributeValue<float>("max-tension", node, style, 10.0f, k, kMaxFloat);
    mConstrainedLastPoint = GetBoolAttribute("constrained-last-point", node, style, true, k);
    mDrawFill = GetBoolAttribute("draw-alpha", node, style, true, k);
    if (mDrawFill)
        mGradientFill = GetBoolAttribute("pretty-alpha", node, style, false, k);
    mDrawGlow = GetBoolAttribute("draw-glow", node, style, true, k);
    mFillBottom = GetBoolAttribute("fill-bottom", node, style, true, k);
    mBipolar = GetBoolAttribute("bipolar", node, style, false, k);
    mWidgetsScale = static_cast<float>(
        std::atof(GetStringAttribute("widgets-scale", node, style, "1.0").c_str()));
    mSetValueOnMouseUp = GetBoolAttribute("set-value-on-mouse-up", node, style, false, k);
    mWithLevels = !GetBoolAttribute("without-level", node, style, false, k);
    mUsingRates = GetBoolAttribute("using-rates", node, style, false, k);
    mInvertedRates = GetBoolAttribute("inverted-rates", node, style, false, k);
    mXRelative = GetBoolAttribute("x-relative", node, style, false, k);
    mForceRelativeMove = GetBoolAttribute("force-relative-move", node, style, false, k);
    // At least one entry keeps n - 1 below from wrapping round to a huge size. There is one curve
    // fewer than points, and its start value 0.5 stands for a straight segment.
    if (mMaxPoints < 1)
        mMaxPoints = 1;
    const auto n = static_cast<std::size_t>(mMaxPoints);
    mX.assign(n, 0.0f);
    mY.assign(n, 0.0f);
    mRandomX.assign(n, 0.0f);
    mRandomY.assign(n, 0.0f);
    mCurve.assign(n - 1, 0.5f);
}

// ------------------------------------------------------------------ life cycle

void IMultiPointEnvelopeEditor::UpdateAfterChildrenLoading()
{
    // PaintEnvelope compares the current height with this one to scale the line and glow
    // thickness.
    mReferenceHeight = getHeight();
    RebuildPoints(false);
}

// After a resize the pixels are recomputed from the stored values. Sizes are set first because a
// marker is centred using its width and height, and points come before segments because
// LayoutSegment reads their centres.
void IMultiPointEnvelopeEditor::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    const int p = GetPointSize();
    for (auto& point : mPoints)
        point->setSize(p, p);
    for (auto& s : mSegments)
        s->setSize(GetSegmentWidth(), GetSegmentHeight());
    for (auto& m : mMarkers) {
        m->setSize(getWidth() / 4, getHeight() / 2);
        m->mPointSize = p;
    }
    for (int i = 0; i < mPointCount; ++i)
        UpdatePointPosition(i);
    for (int i = 0; i < SegmentCount(); ++i)
        LayoutSegment(i);
}

std::unique_ptr<DraggablePoint> IMultiPointEnvelopeEditor::MakePoint(int index, int x, int y)
{
    auto point = std::make_unique<DraggablePoint>(Numbered("Point ", index), this, index, x, y);
    const int p = GetPointSize();
    point->setSize(p, p);
    point->SetCentre(static_cast<float>(x), static_cast<float>(y));
    addAndMakeVisible(point.get());
    return point;
}

std::unique_ptr<RandomnessMarker> IMultiPointEnvelopeEditor::MakeMarker(int index)
{
    auto marker = std::make_unique<RandomnessMarker>(Numbered("RandMarker ", index), index, juce::Point<int>());
    marker->setSize(getWidth() / 4, getHeight() / 2);
    marker->mColour = mCurveColour;
    marker->mPointSize = GetPointSize();
    addAndMakeVisible(marker.get());
    return marker;
}

// Appends at the end, so index has to equal the present number of segments. The bend starts at 0
// and LayoutSegment later sets it from mCurve.
void IMultiPointEnvelopeEditor::AddSegmentComponent(int index)
{
    std::unique_ptr<BendableSegment> segment = CreateSegment(Numbered("Segment ", index), index);
    segment->setSize(GetSegmentWidth(), GetSegmentHeight());
    const float r = mMaxTension;
    segment->mBend = std::clamp(0.0f, -r, r);
    addAndMakeVisible(segment.get());
    // Puts the handle behind its siblings, so where it overlaps a point the point gets the mouse.
    segment->toBack();
    mSegments.push_back(std::move(segment));
}

std::unique_ptr<IMultiPointEnvelopeEditor::BendableSegment> IMultiPointEnvelopeEditor::CreateSegment(
    const std::string& name, int index)
{
    return std::make_unique<BendableSegment>(name, this, index);
}

// Throws the components away and builds them again from the model, filling the arrays on the way.
// Points are created at (0, 0) and placed once the values are complete. With writeBack and a
// constrained last point, the last point is written to the model.
void IMultiPointEnvelopeEditor::RebuildPoints(bool writeBack)
{
    for (auto& p : mPoints)
        removeChildComponent(p.get());
    for (auto& m : mMarkers)
        removeChildComponent(m.get());
    for (auto& s : mSegments)
        removeChildComponent(s.get());
    mPoints.clear();
    mMarkers.clear();
    mSegments.clear();
    // The arrays hold max-points entries: a model reporting more points
    // (a preset, the host) is held to that limit.
    mPointCount = std::clamp(GetPointCountFromModel(), mMinPoints, std::max(mMaxPoints, mMinPoints));
    mPointCount = std::min(mPointCount, static_cast<int>(mX.size()));
    mPoints.reserve(static_cast<std::size_t>(mMaxPoints));
    for (int i = 0; i < mPointCount; ++i) {
        const auto u = static_cast<std::size_t>(i);
        mPoints.push_back(MakePoint(i, 0, 0));
        if (mShowRandomMarkers) {
            mRandomX[u] = GetPointRandomX(i);
            mRandomY[u] = GetPointRandomY(i);
            auto marker = MakeMarker(i);
            marker->mAmountX = mRandomX[u];
            marker->mAmountY = mRandomY[u];
            mMarkers.push_back(std::move(marker));
        }
        mY[u] = GetPointY(i);
        // A constrained last point sits at 1.0 whatever x the model reports.
        mX[u] = mConstrainedLastPoint && i == mPointCount - 1 ? 1.0f : GetPointX(i);
    }
    for (int i = 0; i + 1 < mPointCount; ++i) {
        AddSegmentComponent(i);
        mCurve[static_cast<std::size_t>(i)] = GetSegmentCurve(i);
    }
    if (writeBack && mConstrainedLastPoint)
        WritePointToModel(mPointCount - 1);
    SelectPoint(0, true);
    for (int i = 0; i < mPointCount; ++i)
        UpdatePointPosition(i);
    // With fewer than two points there is no segment, and the modulo below would divide by zero.
    if (mPointCount < 2)
        return;
    // There is one segment fewer than points, so the modulo folds the last round back to segment
    // 0: four points lay out 0, 1, 2, 0.
    for (int i = 0; i < mPointCount; ++i)
        LayoutSegment(i % (mPointCount - 1));
}

// ------------------------------------------------------------------ geometry

float IMultiPointEnvelopeEditor::ToDrawnY(float v) const
{
    // Applies the vertical scale to a pixel y before drawing; at a scale of 1 the value is
    // unchanged. Bipolar curves scale about the middle, others about the bottom edge: with height
    // 200 and scale 0.5, y 50 becomes 75 or 125. A negative scale on a unipolar curve turns it
    // over: at -0.5, y 50 becomes 175.
    const float h = static_cast<float>(getHeight());
    const float k = mVerticalScale;
    if (mBipolar)
        return (v - h / 2.0f) * k + h / 2.0f;
    return k >= 0.0f ? (v - h) * k + h : v * k + h;
}

// Returns the index of the last point at or left of px, relying on the centres running from left
// to right. With centres 0, 100 and 200, px 150 gives 1. Beyond the last point it returns that
// point's index, which is no segment, so callers check the upper bound before using it for mCurve.
// Empty gives -1.
int IMultiPointEnvelopeEditor::FindSegmentAt(int px) const
{
    if (mPointCount == 0)
        return -1;
    for (int i = 0; i < mPointCount; ++i)
        if (mPoints[static_cast<std::size_t>(i)]->GetCentre().x > px)
            return i - 1;
    return mPointCount - 1;
}

// Moves a point's component to the pixel its stored values call for, tells the signal and the
// listeners, and rebuilds the path. An index out of range is ignored.
void IMultiPointEnvelopeEditor::UpdatePointPosition(int index)
{
    if (index < 0 || index > mPointCount - 1)
        return;
    DraggablePoint* point = mPoints[static_cast<std::size_t>(index)].get();
    const int py = PointYToPixel(index);
    int px = 0;
    // The first point is pinned to the left edge and a constrained last point to the right edge,
    // whatever mX holds.
    if (index == 0)
        px = 0;
    else if (mConstrainedLastPoint && index == mPointCount - 1)
        px = getWidth();
    else
        px = PointXToPixel(index);
    point->SetCentre(static_cast<float>(px), static_cast<float>(py));
    // The signal and the listeners run before the path is rebuilt: they see the point's new centre
    // but still the old mPath.
    mPointMoved(index);
    for (EnvelopeListener* l : mListeners)
        l->OnPointMoved(point, index);
    if (mShowRandomMarkers && index < static_cast<int>(mMarkers.size())) {
        RandomnessMarker* marker = mMarkers[static_cast<std::size_t>(index)].get();
        marker->setTopLeftPosition(px - marker->getWidth() / 2, py - marker->getHeight() / 2);
        marker->mAmountX = mRandomX[static_cast<std::size_t>(index)];
        marker->mAmountY = mRandomY[static_cast<std::size_t>(index)];
        marker->repaint();
    }
    UpdateEnvelopePath();
}

// Goes upward so that earlier points are placed first; with mXRelative an x value is a step from
// the preceding point.
void IMultiPointEnvelopeEditor::UpdatePointsFrom(int index)
{
    for (int i = std::max(index, 0); i < mPointCount; ++i)
        UpdatePointPosition(i);
}

// Puts a segment's handle on the middle of its curve and sets the handle's bend from mCurve. The
// centres of both end points must already be current.
void IMultiPointEnvelopeEditor::LayoutSegment(int index)
{
    if (index < 0 || index >= mPointCount - 1 || index >= static_cast<int>(mSegments.size())) {
        std::cout << "out of bounds dragging" << std::endl;
        return;
    }
    const juce::Point<int> a = mPoints[static_cast<std::size_t>(index)]->GetCentre();
    const juce::Point<int> c = mPoints[static_cast<std::size_t>(index) + 1]->GetCentre();
    const float x0 = static_cast<float>(a.x), x1 = static_cast<float>(c.x);
    const float y0 = ToDrawnY(static_cast<float>(a.y)), y1 = ToDrawnY(static_cast<float>(c.y));
    const float r = mMaxTension;
    // Maps the stored 0 to 1 range onto -r to r: with r = 10, 0.75 gives 5 and 0.5 gives 0, a
    // straight line whose middle is the plain average. UpdateCurveFromSegment does the reverse.
    const float b = 2.0f * r * mCurve[static_cast<std::size_t>(index)] - r;
    const float xm = (x0 + x1) / 2.0f;
    const float ym = b != 0.0f ? InterpolateOnCurve(x0, y0, x1, y1, xm, b) : (y0 + y1) / 2.0f;
    BendableSegment* segment = mSegments[static_cast<std::size_t>(index)].get();
    segment->setTopLeftPosition(static_cast<int>(xm) - GetSegmentWidth() / 2,
                                static_cast<int>(ym) - GetSegmentHeight() / 2);
    segment->mBend = std::clamp(b, -r, r);
    UpdateEnvelopePath();
}

void IMultiPointEnvelopeEditor::UpdateSegmentsFrom(int index)
{
    if (index + 1 >= mPointCount)
        return;
    const int segments = mPointCount - 1;
    // The upper bound is one past the last segment, and the modulo turns it into segment 0. With
    // four points and index 1 the order is 1, 2, 0.
    for (int j = std::max(index, 0); j <= segments; ++j)
        LayoutSegment(j % segments);
}

// Builds two outlines from the point centres: a fine one for the line and fill, and a coarser one
// for the glow. Both start and end on the baseline 5 pixels outside the editor, which keeps their
// vertical sides out of view.
void IMultiPointEnvelopeEditor::UpdateEnvelopePath()
{
    const float h = static_cast<float>(getHeight());
    const float w = static_cast<float>(getWidth());
    juce::Path path;
    juce::Path glow;
    path.setUsingNonZeroWinding(true);
    if (mPointCount > 0) {
        const float half = static_cast<float>(GetPointSize() / 2);
        // The fill rests on the middle line when bipolar, else on the bottom edge or half a point
        // size above it.
        const float baseline = mBipolar ? h / 2.0f : (mFillBottom ? h : h - half);
        const juce::Point<int> first = mPoints.front()->GetCentre();
        path.startNewSubPath(-5.0f, baseline);
        path.lineTo(-5.0f, ToDrawnY(static_cast<float>(first.y)));
        path.lineTo(static_cast<float>(first.x), ToDrawnY(static_cast<float>(first.y)));
        glow.startNewSubPath(-5.0f, baseline);
        glow.lineTo(-5.0f, ToDrawnY(static_cast<float>(first.y)));
        glow.lineTo(static_cast<float>(first.x), ToDrawnY(static_cast<float>(first.y)));
        const float r = mMaxTension;
        for (int i = 0; i + 1 < mPointCount; ++i) {
            const juce::Point<int> a = mPoints[static_cast<std::size_t>(i)]->GetCentre();
            const juce::Point<int> c = mPoints[static_cast<std::size_t>(i) + 1]->GetCentre();
            if (a.x < 0 || c.x < 0)
                break;
            const float x0 = static_cast<float>(a.x), x1 = static_cast<float>(c.x);
            const float y0 = ToDrawnY(static_cast<float>(a.y)), y1 = ToDrawnY(static_cast<float>(c.y));
            // The bend is taken from the segment component, not from mCurve, so a changed curve
            // value shows after LayoutSegment has copied it over.
            const float b = i < static_cast<int>(mSegments.size())
                                ? std::clamp(mSegments[static_cast<std::size_t>(i)]->mBend, -r, r)
                                : 0.0f;
            // A vertical step or a bend below kStraight needs no sampling; the single line to the
            // end point below is enough.
            if (x0 != x1 && std::fabs(b) >= kStraight) {
                for (float x = x0; x < x1; x += 1.0f)
                    path.lineTo(x + 1.0f, InterpolateOnCurve(x0, y0, x1, y1, x, b));
                for (float x = x0 + kGlowStep; x < x1; x += kGlowStep)
                    glow.lineTo(x, InterpolateOnCurve(x0, y0, x1, y1, x, b));
            }
            path.lineTo(x1, y1);
            glow.lineTo(x1, y1);
        }
        const juce::Point<int> last = mPoints[static_cast<std::size_t>(mPointCount) - 1]->GetCentre();
        path.lineTo(w + 5.0f, ToDrawnY(static_cast<float>(last.y)));
        path.lineTo(w + 5.0f, mBipolar ? h / 2.0f : baseline);
        glow.lineTo(w + 5.0f, ToDrawnY(static_cast<float>(last.y)));
        glow.lineTo(w + 5.0f, mBipolar ? h / 2.0f : baseline);
    }
    // Updating several points calls this once for each of them. An unchanged outline stops here,
    // which avoids a needless repaint.
    if (path == mPath)
        return;
    mPath = std::move(path);
    mGlowPath = std::move(glow);
    ++mPathReplacements;
    repaint();
}

// ------------------------------------------------------------------ editing

void IMultiPointEnvelopeEditor::OnPointAdded(int index)
{
    // The count follows the added point, and then the points from index on are written again,
    // because an insertion moves the later ones up by one place.
    WriteAddedPointToModel(index);
    WritePointCountToModel();
    WritePointsFrom(index);
}

void IMultiPointEnvelopeEditor::OnPointRemoved(int index)
{
    // Same order as for an added point: the later points have moved down by one place, so their
    // model entries are rewritten after the count.
    WriteRemovedPointToModel(index);
    WritePointCountToModel();
    WritePointsFrom(index);
}

// Inserts a point at a pixel and returns its index, or -1 when the editor is full. The components
// are interchangeable, so new ones are appended at the end while the values move up inside the
// arrays; the repositioning at the end then matches the two. Pass notify as false when the change
// comes from the model, as SetPointCount does, so that it is not written back.
int IMultiPointEnvelopeEditor::InsertPoint(int px, int py, float leftCurve, float rightCurve, bool notify)
{
    if (mPointCount >= mMaxPoints || mPointCount >= static_cast<int>(mX.size()))
        return -1;
    if (!mWithLevels)
        py = getHeight() / 2;
    // Has to run before the new component joins mPoints, because it searches the centres from left
    // to right.
    const int d = FindSegmentAt(px);
    ++mPointCount;
    const int last = mPointCount - 1;
    mPoints.push_back(MakePoint(last, px, py));
    if (mShowRandomMarkers)
        mMarkers.push_back(MakeMarker(last));
    if (mPointCount >= 2)
        AddSegmentComponent(mPointCount - 2);
    // Runs downward so that no value is overwritten before it is copied. With four points and d =
    // 1, entry 3 goes to 4 and entry 2 to 3, which frees index 2 for the new point.
    for (int j = last; j >= d + 2; --j) {
        const auto u = static_cast<std::size_t>(j);
        mX[u] = mX[u - 1];
        mY[u] = mY[u - 1];
        mRandomX[u] = mRandomX[u - 1];
        mRandomY[u] = mRandomY[u - 1];
        mCurve[u - 1] = mBendableSegments ? mCurve[u - 2] : 0.5f;
    }
    const auto n = static_cast<std::size_t>(d + 1);
    mX[n] = PixelToPointX(px, d);
    mY[n] = std::clamp(PixelToPointY(py), 0.0f, 1.0f);
    mRandomX[n] = 0.0f;
    mRandomY[n] = 0.0f;
    // Relative x values: the following point keeps its place. Rates without
    // relative x are plain positions and stay as they are.
    if (mXRelative && d + 1 < last) {
        // Example: the next step was 0.5 and the new point lies at 0.2, so 0.3 remains. Rates
        // store 1 minus the step, so the same case reads 1 - 0.8 + 0.5 = 0.7.
        if (mUsingRates)
            mX[n + 1] = std::clamp(1.0f - mX[n] + mX[n + 1], 0.0f, 1.0f);
        else
            mX[n + 1] -= mX[n];
    }
    // The insertion splits segment d in two. A point added at the end has no segment to its right,
    // so rightCurve is then dropped.
    const int curves = mPointCount - 1;
    if (d >= 0 && d < curves)
        mCurve[static_cast<std::size_t>(d)] = leftCurve;
    if (d + 1 < curves)
        mCurve[n] = rightCurve;
    for (EnvelopeListener* l : mListeners)
        l->OnPointAdded(d + 1);
    for (int i = std::max(d, 0); i < mPointCount; ++i)
        UpdatePointPosition(i);
    UpdateSegmentsFrom(d);
    if (notify)
        OnPointAdded(d + 1);
    return d + 1;
}

// Removes a point unless that would go below min-points, the last point is protected or a listener
// refuses. The arrays close the gap and one component of each kind is taken from the end.
void IMultiPointEnvelopeEditor::RemovePoint(int index, bool notify)
{
    if (mPointCount <= mMinPoints || index < 0 || index > mPointCount - 1)
        return;
    if (index == mPointCount - 1 && (mConstrainedLastPoint || !CanRemoveLastPoint()))
        return;
    for (EnvelopeListener* l : mListeners)
        if (!l->CanRemovePoint(index))
            return;
    const auto u = static_cast<std::size_t>(index);
    // The following point takes over the removed step and so keeps its place: 0.2 and 0.3 become
    // 0.5. With rates, 0.8 and 0.7 give 0.7 - 0.2 = 0.5. This must happen before the shift below
    // overwrites the entry.
    if (mXRelative && index < mPointCount - 1) {
        if (mUsingRates)
            mX[u + 1] = std::clamp(mX[u + 1] - (1.0f - mX[u]), 0.0f, 1.0f);
        else
            mX[u + 1] += mX[u];
    }
    for (int j = index; j + 1 < mPointCount; ++j) {
        const auto v = static_cast<std::size_t>(j);
        mX[v] = mX[v + 1];
        mY[v] = mY[v + 1];
        mRandomX[v] = mRandomX[v + 1];
        mRandomY[v] = mRandomY[v + 1];
    }
    // Drops the curve that starts at the removed point, and the one ending there now spans the
    // gap. With five points and index 2, curve 3 moves to 2 and curve 1 stays.
    for (int j = index; j <= mPointCount - 3; ++j)
        mCurve[static_cast<std::size_t>(j)] = mCurve[static_cast<std::size_t>(j) + 1];
    removeChildComponent(mPoints.back().get());
    mPoints.pop_back();
    if (!mSegments.empty()) {
        removeChildComponent(mSegments.back().get());
        mSegments.pop_back();
    }
    if (mShowRandomMarkers && !mMarkers.empty()) {
        removeChildComponent(mMarkers.back().get());
        mMarkers.pop_back();
    }
    --mPointCount;
    if (mSelectedPoint >= mPointCount)
        mSelectedPoint = mPointCount - 1;
    // Starts one point before the gap, because the segment ending there has a new right end.
    for (int i = std::max(index - 1, 0); i < mPointCount; ++i)
        UpdatePointPosition(i);
    UpdateSegmentsFrom(index - 1);
    // Selects the left neighbour. When point 0 is removed the index is -1, which SelectPoint
    // ignores.
    SelectPoint(index - 1, true);
    if (notify)
        OnPointRemoved(index);
}

// Limits a dragged point's x to the space it may use: not left of the preceding point, and not
// right of a bound that depends on the kind of move. The first point stays at 0 and a constrained
// last one at the full width.
int IMultiPointEnvelopeEditor::ClampPointPixelX(int index, int px, bool relative)
{
    if (index < 1)
        return 0;
    const int w = getWidth();
    int upper = w;
    if (index >= mPointCount - 1) {
        if (mConstrainedLastPoint)
            return w;
        upper = w;
    } else if (relative && mXRelative) {
        // The later points travel along, so the room left is what lies to the right of the last
        // one: a point at 100 with the last at 250 in a width of 300 may go to 150.
        upper = mPoints[static_cast<std::size_t>(index)]->GetCentre().x + w - mPoints.back()->GetCentre().x;
    } else if (relative) {
        // The later points move along here too, but once the last one is at the right edge the
        // next point becomes the bound.
        upper = mPoints.back()->GetCentre().x == w ? mPoints[static_cast<std::size_t>(index) + 1]->GetCentre().x : w;
    } else {
        upper = mPoints[static_cast<std::size_t>(index) + 1]->GetCentre().x;
    }
    if (px >= upper)
        return upper;
    return std::max(px, mPoints[static_cast<std::size_t>(index) - 1]->GetCentre().x);
}

// Moves point e to a pixel. In a plain move the later points stay where they are; in a relative
// one, asked for by the caller or by mForceRelativeMove, they can travel with it. The pixel is
// limited first, then turned into a stored value.
void IMultiPointEnvelopeEditor::MovePoint(int px, int py, int e, bool notify, bool relative)
{
    if (e < 0 || e >= mPointCount)
        return;
    const bool f = mForceRelativeMove || relative;
    const bool g = f && (mXRelative || (!mUsingRates && !mConstrainedLastPoint));
    const int h = ClampPointPixelX(e, px, g);
    const auto u = static_cast<std::size_t>(e);
    const float old = mX[u];
    const float fresh = PixelToPointX(h, e - 1);
    // Absolute x values must not fall below the preceding one. Rates and relative values are not
    // ordered like that, and point 0 has no predecessor to compare with.
    if (mUsingRates || mXRelative || e == 0)
        mX[u] = fresh;
    else
        mX[u] = std::max(fresh, mX[u - 1]);
    const float delta = fresh - old;
    // In relative x the next step gives up what this one gained, so the next point keeps its
    // place: with a delta of 0.1, a next step of 0.4 becomes 0.3. With rates both signs are
    // reversed and the same subtraction holds.
    if (!f && mXRelative && e < mPointCount - 1) {
        mX[u + 1] -= delta;
        WritePointToModel(e + 1);
    }
    mY[u] = mWithLevels ? std::clamp(PixelToPointY(ClampPointPixelY(e, py)), 0.0f, 1.0f) : 0.5f;
    UpdatePointPosition(e);
    NotifyPointMoved(e);
    if (f) {
        // The later points store steps that have not changed, so they shift along by being placed
        // again, and just the moved point has a new value to write.
        if (mXRelative) {
            UpdatePointsFrom(e);
            UpdateSegmentsFrom(e);
            for (int i = e; i < mPointCount; ++i)
                NotifyPointMoved(i);
            if (notify)
                WritePointToModel(e);
            return;
        }
        if (!mUsingRates && !mConstrainedLastPoint && e > 0 &&
            mPoints[u - 1]->GetCentre().x < mPoints[u]->GetCentre().x) {
            // Absolute values have to be shifted one by one, held between the preceding point and
            // 1: with a delta of 0.1, 0.6 and 0.95 become 0.7 and 1. A point resting against its
            // left neighbour does not move the others.
            for (int i = e + 1; i < mPointCount; ++i) {
                const auto v = static_cast<std::size_t>(i);
                mX[v] = std::max(mX[v - 1], std::min(mX[v] + delta, 1.0f));
                WritePointToModel(i);
                NotifyPointMoved(i);
            }
            UpdatePointsFrom(e);
            UpdateSegmentsFrom(e);
        }
    }
    if (notify)
        WritePointToModel(e);
}

// Brings the number of points in line with n, then reads the values from the model again. Nothing
// is written back through the insertions and removals, as they run with notify off.
void IMultiPointEnvelopeEditor::SetPointCount(int n)
{
    n = std::clamp(n, mMinPoints, std::max(mMaxPoints, mMinPoints));
    n = std::min(n, static_cast<int>(mX.size()));
    if (n == mPointCount)
        return;
    const int p = GetPointSize();
    const int m = p / 2;
    // Centres stay half a point size away from the top and bottom. With height 264 and point size
    // 64, d is 200, so a y of 0.25 lies at 0.75 * 200 + 32 = 182.
    const float d = static_cast<float>(getHeight() - 2 * m);
    const int old = mPointCount;
    const int curves = static_cast<int>(mCurve.size());
    if (n > old) {
        float left = old > 0 ? (old - 1 < curves ? GetSegmentCurve(old - 1) : 0.5f) : 0.5f;
        for (int t = old; t < n; ++t) {
            const float c = t < curves ? GetSegmentCurve(t) : 0.5f;
            InsertPoint(static_cast<int>(GetPointX(t) * static_cast<float>(getWidth())),
                        static_cast<int>((1.0f - GetPointY(t)) * d + static_cast<float>(m)), left, c, false);
            left = c;
        }
    } else {
        // Takes away the last but one point each time, since the last may be protected: going from
        // 6 to 4 removes 4 and then 3.
        for (int k = 0; k < old - n; ++k)
            RemovePoint(old - 2 - k, false);
    }
    // Runs to mPointCount and not to n, because RemovePoint may have refused. The full read is
    // needed since the steps above dropped inner points and shifted their neighbours' values.
    for (int i = 0; i < mPointCount; ++i) {
        const auto u = static_cast<std::size_t>(i);
        mX[u] = mConstrainedLastPoint && i == mPointCount - 1 ? 1.0f : GetPointX(i);
        mY[u] = GetPointY(i);
        mRandomX[u] = GetPointRandomX(i);
        mRandomY[u] = GetPointRandomY(i);
        mPoints[u]->SetCentre(static_cast<float>(getWidth()) * mX[u], (1.0f - mY[u]) * d + static_cast<float>(m));
    }
    for (int j = 0; j + 1 < mPointCount; ++j)
        mCurve[static_cast<std::size_t>(j)] = GetSegmentCurve(j);
    for (int i = 0; i < mPointCount; ++i)
        UpdatePointPosition(i);
    for (int j = 0; j + 1 < mPointCount; ++j)
        LayoutSegment(j);
}

// Moves the ring and the marker highlight to another point, repainting what changes. The previous
// index may no longer exist after a removal, hence the null checks.
void IMultiPointEnvelopeEditor::SelectPoint(int index, bool)
{
    if (index < 0 || index > mPointCount - 1)
        return;
    if (DraggablePoint* previous = GetPointComponent(mSelectedPoint); previous != nullptr && previous->mRing) {
        previous->mRing = false;
        previous->repaint();
    }
    if (RandomnessMarker* marker = GetMarkerComponent(mSelectedPoint); marker != nullptr && marker->mHighlighted) {
        marker->mHighlighted = false;
        marker->repaint();
    }
    mSelectedPoint = index;
    if (DraggablePoint* point = GetPointComponent(index); point != nullptr && !point->mRing) {
        point->mRing = true;
        point->repaint();
    }
    if (RandomnessMarker* marker = GetMarkerComponent(index); marker != nullptr && !marker->mHighlighted) {
        marker->mHighlighted = true;
        marker->repaint();
    }
}

void IMultiPointEnvelopeEditor::SetBipolar(bool bipolar)
{
    if (bipolar == mBipolar)
        return;
    mBipolar = bipolar;
    UpdateEnvelopePath();
}

// Reverse of the mapping in LayoutSegment: with r = 10 a bend of 5 gives 15 / 20 = 0.75. A tension
// limit of 0 would divide by zero, so it is handled apart.
void IMultiPointEnvelopeEditor::UpdateCurveFromSegment(int index)
{
    if (index < 0 || index >= static_cast<int>(mSegments.size()))
        return;
    const float r = mMaxTension;
    mCurve[static_cast<std::size_t>(index)] =
        r == 0.0f ? 0.0f : (r + mSegments[static_cast<std::size_t>(index)]->mBend) / (2.0f * r);
}

void IMultiPointEnvelopeEditor::NotifyPointMoved(int index)
{
    mPointMoved(index);
}

// Writes the points from a onward with their curves and random amounts. The segment that ends at a
// is included because its curve may have changed as well, and the last point is written apart
// because no segment starts there.
void IMultiPointEnvelopeEditor::WritePointsFrom(int a)
{
    if (a > 0)
        WriteSegmentCurveToModel(a - 1);
    for (int i = a; i <= mPointCount - 2; ++i) {
        WritePointToModel(i);
        WriteSegmentCurveToModel(i);
        WritePointRandomToModel(i);
    }
    WritePointToModel(mPointCount - 1);
    WritePointRandomToModel(mPointCount - 1);
}

// Turning this off disables and hides the handles and stops background presses from adding points.
// The curve is still painted, since PaintContent does not look at the flag.
void IMultiPointEnvelopeEditor::SetInteractive(bool on)
{
    mEditable = on;
    auto apply = [on](juce::Component& c) {
        c.setEnabled(on);
        c.setVisible(on);
    };
    for (auto& p : mPoints)
        apply(*p);
    for (auto& s : mSegments)
        apply(*s);
    if (mShowRandomMarkers)
        for (auto& m : mMarkers)
            apply(*m);
}

// ------------------------------------------------------------------ painting

juce::Path IMultiPointEnvelopeEditor::BuildClippedFillPath(float x, float width, bool bipolar, float height,
                                                           bool fillBottom) const
{
    // Cuts mPath to the strip from x to x + width and closes it down to the baseline, for painting
    // a part of the curve. It relies on mPath holding straight lines that run from left to right,
    // so one point per element is enough.
    const float half = static_cast<float>(GetPointSize() / 2);
    const float base = bipolar ? height / 2.0f : (fillBottom ? height : height - half);
    juce::Path out;
    out.startNewSubPath(bipolar ? x - 5.0f : -5.0f, base);
    const float lo = x, hi = x + width;
    juce::Point<float> previous;
    bool havePrevious = false;
    float lastY = base;
    juce::Path::Iterator it(mPath);
    while (it.next()) {
        if (it.elementType == juce::Path::Iterator::closePath) {
            out.closeSubPath();
            continue;
        }
        const juce::Point<float> p(it.x1, it.y1);
        if (it.elementType == juce::Path::Iterator::startNewSubPath || !havePrevious) {
            previous = p;
            havePrevious = true;
            if (p.x >= lo && p.x <= hi) {
                out.lineTo(p);
                lastY = p.y;
            }
            continue;
        }
        const auto cross = [&](float bx) {
            // Finds the height where a line meets the strip's edge: from (0, 100) to (10, 50) with
            // the edge at 4, t is 0.4 and y is 80. The conditions below ensure that both ends
            // differ in x, so the division has a non-zero divisor.
            const float t = (bx - previous.x) / (p.x - previous.x);
            return juce::Point<float>(bx, previous.y + t * (p.y - previous.y));
        };
        if (previous.x < lo && p.x >= lo)
            out.lineTo(cross(lo));
        if (previous.x <= hi && p.x > hi) {
            const auto c = cross(hi);
            out.lineTo(c);
            lastY = c.y;
        }
        if (p.x >= lo && p.x <= hi) {
            out.lineTo(p);
            lastY = p.y;
        }
        previous = p;
    }
    // Carries the last height 5 pixels past the strip before dropping to the baseline, which keeps
    // the closing side outside it.
    out.lineTo(hi + 5.0f, lastY);
    out.lineTo(hi + 5.0f, base);
    return out;
}

void IMultiPointEnvelopeEditor::PaintEnvelope(juce::Graphics& g)
{
    if (mPointCount == 0)
        return;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    if (mBipolar) {
        g.setColour(mGradientFill ? juce::Colour(GetDrawableColour()).withAlpha(static_cast<uint8_t>(51))
                                  : mBipolarLineColour);
        g.fillRect(0.0f, h / 2.0f, w, 1.0f);
    }
    // Thickness follows the height since loading: loaded at 200 and now 400 high, a thickness of 3
    // is drawn as 6 and its glow as 48.
    const float e = mReferenceHeight > 0 ? h / static_cast<float>(mReferenceHeight) : 1.0f;
    const float glow = mSegmentThickness * 8.0f * e;
    const float grow = mDrawGlow ? std::ceil(glow) : std::ceil(e * mSegmentThickness);
    // The visible part: the clip (a partial repaint, an editor wider than its
    // viewport) grown by the line's reach.
    const juce::Rectangle<float> area = g.getClipBounds().toFloat().expanded(grow);
    juce::Path clipped;
    const juce::Path* path = &mPath;
    const juce::Path* glowPath = &mGlowPath;
    // When the path reaches beyond the visible area, one clipped copy serves the line, the fill
    // and the glow. Otherwise the stored paths are used without copying.
    if (!area.contains(mPath.getBounds())) {
        clipped = BuildClippedFillPath(area.getX(), area.getWidth(), mBipolar, h, mFillBottom);
        path = &clipped;
        glowPath = &clipped;
    }
    if (mDrawGlow) {
        // The look-and-feel's glowing path: its glow, then the line mitred
        // with flat ends; the glow follows the coarser outline.
        CSingleton<ALookAndFeel>::GetInstance().DrawGlow(g, *glowPath, glow, mCurveColour);
        g.setColour(mCurveColour);
        g.strokePath(*path, juce::PathStrokeType(mSegmentThickness * e, juce::PathStrokeType::mitered,
                                                 juce::PathStrokeType::butt));
    } else {
        g.setColour(mCurveColour);
        g.strokePath(*path, juce::PathStrokeType(mSegmentThickness * e));
    }
    if (mDrawFill) {
        const uint8_t a = AlphaByte(mFillAlpha);
        if (mGradientFill) {
            // A unipolar fill fades to clear at 90 percent of the height. A bipolar one spans the
            // full height and is clear in the middle, where the extra colour stop is added, and
            // strongest at the top and bottom.
            const float f = mBipolar ? 1.0f : 0.9f;
            juce::ColourGradient gradient(mCurveColour.withAlpha(a), 0.0f, 0.0f,
                                          mCurveColour.withAlpha(mBipolar ? a : static_cast<uint8_t>(0)), 0.0f,
                                          h * f, false);
            if (mBipolar)
                gradient.addColour(0.5, mCurveColour.withAlpha(static_cast<uint8_t>(0)));
            g.setGradientFill(gradient);
        } else {
            g.setColour(mCurveColour.withAlpha(a));
        }
        g.fillPath(*path);
    }
}

void IMultiPointEnvelopeEditor::PaintContent(juce::Graphics& g)
{
    PaintEnvelope(g);
}

// ------------------------------------------------------------------ gestures

bool IMultiPointEnvelopeEditor::IsMouseBlocked() const
{
    return !isEnabled() && !GetReactToMouseWhenDisabled();
}

// A left press on the background adds a point, selects it and passes the press on to it, so the
// same press can go on to drag it.
void IMultiPointEnvelopeEditor::mouseDown(const juce::MouseEvent& e)
{
    if (IsMouseBlocked())
        return;
    SmartComponent::mouseDown(e);
    if (!mEditable || !e.mods.isLeftButtonDown() || mPointCount >= mMaxPoints)
        return;
    const int d = FindSegmentAt(e.x);
    // The part left of the new point keeps the old curve and the right part starts straight.
    // Beyond the last point there is no segment to read, so 0.5 is used.
    const float left = d >= 0 && d < mPointCount - 1 ? mCurve[static_cast<std::size_t>(d)] : 0.5f;
    const int index = InsertPoint(e.x, e.y, left, 0.5f, true);
    mBackgroundAddedPoint = index;
    if (index < 0)
        return;
    SelectPoint(index, true);
    if (DraggablePoint* point = GetPointComponent(index))
        point->mouseDown(e.getEventRelativeTo(point));
}

void IMultiPointEnvelopeEditor::mouseDrag(const juce::MouseEvent& e)
{
    if (IsMouseBlocked())
        return;
    SmartComponent::mouseDrag(e);
    // The press began on the editor, so the drag events arrive here and are passed on in the new
    // point's coordinates.
    if (mBackgroundAddedPoint >= 0)
        if (DraggablePoint* point = GetPointComponent(mBackgroundAddedPoint))
            point->mouseDrag(e.getEventRelativeTo(point));
}

void IMultiPointEnvelopeEditor::mouseUp(const juce::MouseEvent& e)
{
    if (IsMouseBlocked())
        return;
    SmartComponent::mouseUp(e);
    if (!mEditable)
        return;
    // The index is -1 when the press added no point, and the lookup then gives null.
    if (DraggablePoint* point = GetPointComponent(mBackgroundAddedPoint))
        point->mouseUp(e.getEventRelativeTo(point));
    mBackgroundAddedPoint = -1;
}

void IMultiPointEnvelopeEditor::PointPressed(DraggablePoint*, int index, juce::Point<int>, const juce::MouseEvent& e)
{
    // Overwrites what PointEntered saved, so leaving the point after a press keeps it selected.
    mSavedSelection = index;
    // The right button marks a point for removal, which takes place on release. Point 0 is left
    // out.
    if (index > 0 && index < mPointCount && e.mods.isRightButtonDown())
        mRemoveOnRelease = true;
}

void IMultiPointEnvelopeEditor::PointDragged(DraggablePoint*, int index, juce::Point<int> pos, const juce::MouseEvent& e)
{
    // Shift asks for a relative move. Model writes for the dragged point wait for PointReleased
    // when mSetValueOnMouseUp is set.
    MovePoint(pos.x, pos.y, index, !mSetValueOnMouseUp, e.mods.isShiftDown());
    // The x is taken from the point again because MovePoint may have limited it, so it can differ
    // from pos.x.
    SetDragState(PointXToPixel(index), index, e);
    ForEachListener([&](DeclarativeUI::ISmartComponentListener* l) { l->onSmartComponentMouseDrag(this, e); });
}

void IMultiPointEnvelopeEditor::PointReleased(DraggablePoint*, int index, juce::Point<int>, const juce::MouseEvent& e)
{
    // Must come before the removal, after which index would mean a different point.
    if (mSetValueOnMouseUp)
        WritePointToModel(index);
    if (mRemoveOnRelease) {
        mRemoveOnRelease = false;
        RemovePoint(index, true);
    }
    ForEachListener([&](DeclarativeUI::ISmartComponentListener* l) { l->onSmartComponentMouseUp(this, e); });
}

void IMultiPointEnvelopeEditor::PointDoubleClicked(DraggablePoint*, int index, const juce::MouseEvent&)
{
    if (index < 0 || index >= mPointCount)
        return;
    // The resting level is the middle for a bipolar envelope or one without levels, and the bottom
    // otherwise.
    mY[static_cast<std::size_t>(index)] = mBipolar || !mWithLevels ? 0.5f : 0.0f;
    WritePointToModel(index);
    UpdatePointPosition(index);
    NotifyPointMoved(index);
}

void IMultiPointEnvelopeEditor::PointEntered(DraggablePoint*, int index, const juce::MouseEvent&)
{
    // Hovering selects a point for as long as the mouse is over it; PointExited brings back the
    // selection saved here.
    mSavedSelection = mSelectedPoint;
    SelectPoint(index, true);
}

void IMultiPointEnvelopeEditor::PointExited(DraggablePoint*, int, const juce::MouseEvent&)
{
    SelectPoint(mSavedSelection, true);
}

}  // namespace Korvane::JuceKorvaneLib
