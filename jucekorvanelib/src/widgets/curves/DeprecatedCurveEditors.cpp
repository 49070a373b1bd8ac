/*
 * Keeps a curve as child point components whose pixel positions are the working state, ordered
 * from left to right in one list. Adding, removing or dragging a point goes through the
 * constraints on its x and y, and then the line and fill paths are rebuilt from the point centres.
 * The velocity editor extends these steps: after a user edit it writes the count and the
 * coordinates to parameters, and a parameter change moves or recreates points. Feedback values
 * start per-marker countdowns that a timer runs down and painting turns into fading bars. Points
 * can be placed only once loading has set the reference height and point size.
 */
#include "jucekorvanelib/widgets/curves/DeprecatedCurveEditors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/ALookAndFeel.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr const char* kImage = "bg-image";
constexpr const char* kHoverImage = "bg-image-hover";
// Turns the tick length into clock units in timerCallback: 60 ms becomes 60,000,000 ns.
constexpr int64_t kNsPerMs = 1'000'000;
}  // namespace

// ---- the point ----

DeprecatedBasicCurveEditor::DeprecatedBasicPoint::DeprecatedBasicPoint(const std::string& name,
                                                                       DeprecatedBasicCurveEditor& editor, int index)
    : SmartComponent(name), mIndex(index), mEditor(editor)
{
    SetClickOnMouseDown(true);
}

DeprecatedBasicCurveEditor::DeprecatedBasicPoint::~DeprecatedBasicPoint() = default;

// Records where the drag begins, in editor coordinates. PointClicked comes last because a right
// press can take this point out of the editor's list and detach it from its parent.
void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::mouseDown(const juce::MouseEvent& e)
{
    mDragStart = getPosition();
    mDownInEditor = e.getEventRelativeTo(&mEditor).position;
    mPressed = true;
    mEditor.PointClicked(mIndex, e);
}

// Adds the pointer's travel since the press to the position the point had then. Both pointer
// positions are taken relative to the editor, since the point itself moves under the pointer and
// its own coordinates would shift with it. With a start at x 100, a press at 110 and the pointer
// now at 135, the point goes to 125.
void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    const juce::Point<float> now = e.getEventRelativeTo(&mEditor).position;
    const int x = std::clamp(mDragStart.x + static_cast<int>(std::lround(now.x - mDownInEditor.x)), 0, mEditor.getWidth());
    const int y = std::clamp(mDragStart.y + static_cast<int>(std::lround(now.y - mDownInEditor.y)), 0, mEditor.getHeight());
    // MovePoint is virtual, so in the velocity editor each drag step also writes the parameters.
    mEditor.MovePoint(mIndex, x, y);
}

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::mouseUp(const juce::MouseEvent&)
{
    mPressed = false;
}

// Shows the hover image while the button is held, and falls back to the ordinary drawing when
// there is none.
void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::PaintContent(juce::Graphics& g)
{
    if (mPressed) {
        const juce::Image hover = GetImage(kHoverImage);
        if (hover.isValid()) {
            g.drawImage(hover, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
            return;
        }
    }
    SmartComponent::PaintContent(g);
}

// ---- the basic editor ----

DeprecatedBasicCurveEditor::DeprecatedBasicCurveEditor(const std::string& name, bool sequentialX, bool firstXFixed,
                                                       bool lastXFixed, int gapSize)
    : SmartComponent(name),
      mSequentialX(sequentialX),
      mFirstXFixed(firstXFixed),
      mLastXFixed(lastXFixed),
      mGapSize(gapSize)
{
}

// The list holds raw pointers that the editor owns, so the points are freed here, while the editor
// can still detach them.
DeprecatedBasicCurveEditor::~DeprecatedBasicCurveEditor()
{
    DeleteAllPoints();
}

// Multiplies before the integer division so that little is lost: a 40 pixel point with a reference
// height of 100 is 60 pixels at height 150. Before loading sets the reference height, the unscaled
// size is returned.
int DeprecatedBasicCurveEditor::ScaledPointSize() const
{
    return mReferenceHeight > 0 ? getHeight() * mPointSize / mReferenceHeight : mPointSize;
}

// Takes the real width of the first point, which can differ from ScaledPointSize because a resize
// rounds the side up to an even number. Conversions between pixels and values use this so that
// they match what is on screen.
int DeprecatedBasicCurveEditor::PointSide() const
{
    return mPoints.empty() ? ScaledPointSize() : mPoints.front()->getWidth();
}

// Points are square, so half the width serves for both axes. The index must be within the list.
juce::Point<int> DeprecatedBasicCurveEditor::CentreOf(std::size_t index) const
{
    const DeprecatedBasicPoint* p = mPoints[index];
    return {p->getX() + p->getWidth() / 2, p->getY() + p->getWidth() / 2};
}

void DeprecatedBasicCurveEditor::DeleteAllPoints()
{
    for (DeprecatedBasicPoint* p : mPoints) {
        removeChildComponent(p);
        delete p;
    }
    mPoints.clear();
}

// Places the point by its top-left corner over the range left after subtracting its own side, so 0
// and 1 both keep it fully inside. It neither constrains the point nor rebuilds the paths; callers
// do that once they have finished adding.
void DeprecatedBasicCurveEditor::AddPoint(float a, float b)
{
    const int f = ScaledPointSize();
    auto* point = new DeprecatedBasicPoint(GetComponentName() + std::to_string(mPoints.size()), *this, 0);
    const int x = static_cast<int>(static_cast<float>(getWidth() - f) * a);
    const int y = static_cast<int>(static_cast<float>(getHeight() - f) * b);
    point->setBounds(x, y, f, f);
    for (const char* key : {kImage, kHoverImage}) {
        const std::string path = GetImagePath(key);
        if (!path.empty())
            point->SetImage(key, path);
    }
    addAndMakeVisible(point);
    // Inserts before the first point strictly further right, which keeps the list ordered by x and
    // puts a point with an equal x after the existing ones. The indices are then renumbered,
    // because points report presses and drags by index.
    const auto at = std::find_if(mPoints.begin(), mPoints.end(), [x](const DeprecatedBasicPoint* p) { return p->getX() > x; });
    mPoints.insert(at, point);
    for (std::size_t i = 0; i < mPoints.size(); ++i)
        mPoints[i]->mIndex = static_cast<int>(i);
}

// The two end points can't be removed, so a curve of two points stays as it is. The index check
// also covers an empty list.
void DeprecatedBasicCurveEditor::RemovePoint(int index)
{
    if (index <= 0 || static_cast<std::size_t>(index) + 1 >= mPoints.size())
        return;
    DeprecatedBasicPoint* p = mPoints[static_cast<std::size_t>(index)];
    mPoints.erase(mPoints.begin() + index);
    removeChildComponent(p);
    // The press that asked for the removal is still running in the point.
    juce::MessageManager::callAsync([p] { delete p; });
    for (std::size_t i = 0; i < mPoints.size(); ++i)
        mPoints[i]->mIndex = static_cast<int>(i);
    RebuildPaths();
}

// Leaves a straight rising line: y runs downward here, so (0, 1) is the bottom left and (1, 0) the
// top right.
void DeprecatedBasicCurveEditor::ResetPoints()
{
    DeleteAllPoints();
    AddPoint(0.0f, 1.0f);
    AddPoint(1.0f, 0.0f);
    ConstrainAllPoints();
}

// Keeps a point between its neighbours' current x positions, and so preserves the list order that
// drawing and index lookups rely on. A fixed end has its range collapsed to a single x: 0 for the
// first, the rightmost position for the last.
void DeprecatedBasicCurveEditor::ConstrainPoint(int index, int x, int y)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mPoints.size())
        return;
    const std::size_t i = static_cast<std::size_t>(index);
    const int f = PointSide();
    const int right = getWidth() - f;
    int low = 0;
    int high = right;
    if (i == 0) {
        high = mPoints.size() > 1 ? mPoints[1]->getX() : right;
        if (mFirstXFixed)
            low = high = 0;
    } else if (i + 1 == mPoints.size()) {
        low = mPoints[i - 1]->getX();
        if (mLastXFixed)
            low = high = right;
    } else {
        low = mPoints[i - 1]->getX();
        high = mPoints[i + 1]->getX();
    }
    // The bounds can be crossed while neighbours are still being moved, and std::clamp would be
    // undefined then. Here the upper bound wins: with low 120 and high 100, x becomes 100.
    x = std::min(std::max(x, low), high);
    // The inner maximum keeps the range valid when the editor is shorter than a point.
    y = std::clamp(y, 0, std::max(getHeight() - f, 0));
    mPoints[i]->setTopLeftPosition(x, y);
}

// Runs from left to right, so each point is held against a left neighbour that is already
// constrained and a right one that is not yet.
void DeprecatedBasicCurveEditor::ConstrainAllPoints()
{
    for (std::size_t i = 0; i < mPoints.size(); ++i)
        ConstrainPoint(static_cast<int>(i), mPoints[i]->getX(), mPoints[i]->getY());
    RebuildPaths();
}

void DeprecatedBasicCurveEditor::MovePoint(int index, int x, int y)
{
    ConstrainPoint(index, x, y);
    RebuildPaths();
}

// Only the right button acts here. The point that was pressed is still running its handler, which
// is why RemovePoint defers the deletion.
void DeprecatedBasicCurveEditor::PointClicked(int index, const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown()) {
        RemovePoint(index);
        RebuildPaths();
    }
}

// Recomputes both paths from the point centres and asks for a repaint. Call it after any change to
// the points, since painting uses only the stored paths.
void DeprecatedBasicCurveEditor::RebuildPaths()
{
    if (mPoints.empty())
        return;
    std::vector<juce::Point<int>> centres;
    for (std::size_t i = 0; i < mPoints.size(); ++i)
        centres.push_back(CentreOf(i));
    const float h = static_cast<float>(getHeight());
    const float w = static_cast<float>(getWidth());
    if (mGapSize < 1) {
        mCurvePath.clear();
        mCurvePath.startNewSubPath(centres.front().toFloat());
        for (std::size_t i = 1; i < centres.size(); ++i)
            mCurvePath.lineTo(centres[i].toFloat());
    } else {
        // The gap follows the editor's height in whole pixels: a gap of 5 at reference height 200
        // becomes 7 at height 300.
        const float gap = mReferenceHeight > 0 ? static_cast<float>(mGapSize * getHeight() / mReferenceHeight)
                                               : static_cast<float>(mGapSize);
        juce::Path path;
        bool any = false;
        for (std::size_t i = 0; i + 1 < centres.size(); ++i) {
            const juce::Point<float> a = centres[i].toFloat();
            const juce::Point<float> b = centres[i + 1].toFloat();
            const float length = a.getDistanceFrom(b);
            // Coinciding centres have no direction, and dividing by their distance would be a
            // division by zero.
            if (length <= 0.0f)
                continue;
            const juce::Point<float> u = (b - a) / length;
            const juce::Point<float> from = a + u * gap;
            const juce::Point<float> to = b - u * gap;
            path.startNewSubPath(std::trunc(from.x), std::trunc(from.y));
            path.lineTo(std::trunc(to.x), std::trunc(to.y));
            any = true;
        }
        // With no drawable segment the earlier line and fill stay in place, and no repaint is
        // requested.
        if (!any)
            return;
        mCurvePath = path;
    }
    // The fill starts at the bottom left and runs level from the left edge to the first centre,
    // along the centres, then level to the right edge. The level parts are needed because centres
    // lie half a point inside the edges.
    mFillPath.clear();
    mFillPath.startNewSubPath(0.0f, h);
    mFillPath.lineTo(0.0f, static_cast<float>(centres.front().y));
    for (const juce::Point<int>& c : centres)
        mFillPath.lineTo(c.toFloat());
    mFillPath.lineTo(w, static_cast<float>(centres.back().y));
    mFillPath.lineTo(w, h);
    mFillPath.closeSubPath();
    repaint();
}

// Line width and glow scale with the height relative to the one at loading. The fill fades from
// half the curve's opacity at the top to nothing at the bottom.
void DeprecatedBasicCurveEditor::PaintContent(juce::Graphics& g)
{
    const float s = mReferenceHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight) : 1.0f;
    const juce::Colour c = GetCurrentDrawable().GetForeground().GetColour();
    CSingleton<ALookAndFeel>::GetInstance().DrawGlowingPath(g, mCurvePath, 3.0f * s, 30.0f * s, c);
    g.setGradientFill(juce::ColourGradient(c.withAlpha(c.getFloatAlpha() * 0.5f), 0.0f, 0.0f, c.withAlpha(0.0f), 0.0f,
                                           static_cast<float>(getHeight()), false));
    g.fillPath(mFillPath);
}

// Rescales the points from the bounds stored at the previous layout, so a point at x 100 moves to
// 150 when the width goes from 200 to 300. Until loading has stored bounds and created points
// there is nothing to scale.
void DeprecatedBasicCurveEditor::UpdateChildrenBounds()
{
    if (mPoints.empty() || mStoredBounds.isEmpty())
        return;
    int side = mReferenceHeight > 0
                   ? static_cast<int>(static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight) *
                                      static_cast<float>(mPointSize))
                   : mPointSize;
    // An even side makes half of it exact, so centres fall on whole pixels. A 30 pixel point at
    // 1.25 times the reference height gives 37, then 38.
    if (side % 2 != 0)
        ++side;
    const float sx = static_cast<float>(getWidth()) / static_cast<float>(mStoredBounds.getWidth());
    const float sy = static_cast<float>(getHeight()) / static_cast<float>(mStoredBounds.getHeight());
    for (DeprecatedBasicPoint* p : mPoints)
        p->setBounds(static_cast<int>(static_cast<float>(p->getX()) * sx), static_cast<int>(static_cast<float>(p->getY()) * sy),
                     side, side);
    // Stored only after the points have been scaled, as the next resize starts from these bounds.
    mStoredBounds = getBounds();
    ConstrainAllPoints();
}

// The current height becomes the reference for later scaling and must be set before ResetPoints,
// which sizes the new points from it. The point size is the image's height, or the default when no
// usable image is found.
void DeprecatedBasicCurveEditor::UpdateAfterChildrenLoading()
{
    mReferenceHeight = getHeight();
    mStoredBounds = getBounds();
    int w = 0, h = 0;
    mPointSize = GetImageSize(kImage, w, h) && h > 0 ? h : kDefaultPointSize;
    ResetPoints();
}

void DeprecatedBasicCurveEditor::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    if (!e.mods.isLeftButtonDown() || mPoints.size() >= mMaxPoints)
        return;
    const float f0 = static_cast<float>(mPoints.empty() ? ScaledPointSize() : mPoints.front()->getWidth());
    const float w = static_cast<float>(getWidth()) - f0;
    const float h = static_cast<float>(getHeight()) - f0;
    if (w <= 0.0f || h <= 0.0f)
        return;
    // Subtracting half a side centres the new point on the click. In a 240 pixel wide editor with
    // 40 pixel points, a click at 120 gives 0.5, so the point spans 100 to 140. Clicks near an
    // edge can fall outside 0 to 1 and are pulled back by ConstrainAllPoints.
    AddPoint((e.position.x - f0 / 2.0f) / w, (e.position.y - f0 / 2.0f) / h);
    mModified = true;
    ConstrainAllPoints();
}

// Divides by the range a point's corner can travel, not by the full size: x 50 with width 240 and
// side 40 gives 0.25. The minimum of 1 avoids dividing by zero in a very small editor.
std::vector<std::pair<float, float>> DeprecatedBasicCurveEditor::GetNormalizedPoints() const
{
    std::vector<std::pair<float, float>> out;
    const float f = static_cast<float>(PointSide());
    const float w = std::max(static_cast<float>(getWidth()) - f, 1.0f);
    const float h = std::max(static_cast<float>(getHeight()) - f, 1.0f);
    for (const DeprecatedBasicPoint* p : mPoints)
        out.emplace_back(static_cast<float>(p->getX()) / w, 1.0f - static_cast<float>(p->getY()) / h);
    return out;
}

// ---- the velocity editor ----

DeprecatedVelocityCurveEditor::DeprecatedVelocityCurveEditor(const std::string& name,
                                                             DeclarativeUI::IParameterControllerGenerator* generator,
                                                             const std::vector<int>& ids, bool sequentialX,
                                                             bool firstXFixed, bool lastXFixed, int gapSize)
    : DeprecatedBasicCurveEditor(name, sequentialX, firstXFixed, lastXFixed, gapSize),
      IViewControlled(generator, ids, this),
      mCounters(kMarkers, 0),
      mFeedbackValues(kMarkers, 0.0f)
{
    // The feedback parameters and the point count come first: a shorter
    // list would leave the markers or the count without a parameter.
    if (ids.size() < kMarkers + 1)
        throw CException("Velocity curve editor - Wrong number of parameters: " + std::to_string(ids.size()) +
                             " given, at least 129 needed",
                         "Korvane::JuceKorvaneLib::DeprecatedVelocityCurveEditor", __LINE__);
    // What follows the feedback and count parameters is read as x and y pairs, so an odd remainder
    // can't be assigned.
    if ((ids.size() - kMarkers - 1) % 2 != 0)
        throw CException("Velocity curve editor - Wrong number of curve parameters",
                         "Korvane::JuceKorvaneLib::DeprecatedVelocityCurveEditor", __LINE__);
    // The order of the list decides the role of each parameter. With 193 ids, the first 128 are
    // feedback, the next is the count and the last 64 form 32 pairs, which also sets the limit on
    // points.
    mFeedbackIds.assign(ids.begin(), ids.begin() + kMarkers);
    mCountId = ids[kMarkers];
    mPointIds.assign(ids.begin() + kMarkers + 1, ids.end());
    mMaxPoints = mPointIds.size() / 2;
}

// Stops the callbacks before the counters they use are destroyed.
DeprecatedVelocityCurveEditor::~DeprecatedVelocityCurveEditor()
{
    stopTimer();
}

// A flag is on only when its attribute is exactly "1". A missing or non-numeric gap gives 0, which
// selects the unbroken line.
DeprecatedVelocityCurveEditor* DeprecatedVelocityCurveEditor::Create(const XmlNode* node, const std::string& name,
                                                                     DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    const XmlNode* style = shared.GetStyle(node);
    auto on = [&](const char* attribute) {
        const XmlAttribute* a = FindAttribute(attribute, node, style);
        return a != nullptr && std::string(a->value(), a->value_size()) == "1";
    };
    int gap = 0;
    if (const XmlAttribute* a = FindAttribute("gap-size", node, style))
        gap = std::atoi(std::string(a->value(), a->value_size()).c_str());
    return new DeprecatedVelocityCurveEditor(name, shared.mControllerGenerator, params.List(),
                                             on("seqxaxisconstraint"), on("firstxaxisfixed"), on("lastxaxisfixed"), gap);
}

// Writes the count and every point's pair, since adding or removing one point shifts the pairs of
// those after it. The count is a fraction of the maximum: 4 points out of 32 give 0.125.
// Coordinates use the same travel range as GetNormalizedPoints, with y turned upward.
void DeprecatedVelocityCurveEditor::WritePointParameters()
{
    SetParamValue(mCountId, mMaxPoints == 0 ? 0.0f : static_cast<float>(mPoints.size()) / static_cast<float>(mMaxPoints),
                  false);
    const float f = static_cast<float>(PointSide());
    const float w = std::max(static_cast<float>(getWidth()) - f, 1.0f);
    const float h = std::max(static_cast<float>(getHeight()) - f, 1.0f);
    for (std::size_t k = 0; k < mPoints.size() && 2 * k + 1 < mPointIds.size(); ++k) {
        SetParamValue(mPointIds[2 * k], static_cast<float>(mPoints[k]->getX()) / w, false);
        SetParamValue(mPointIds[2 * k + 1], 1.0f - static_cast<float>(mPoints[k]->getY()) / h, false);
    }
}

void DeprecatedVelocityCurveEditor::mouseDown(const juce::MouseEvent& e)
{
    DeprecatedBasicCurveEditor::mouseDown(e);
    if (e.mods.isLeftButtonDown())
        WritePointParameters();
}

void DeprecatedVelocityCurveEditor::MovePoint(int index, int x, int y)
{
    DeprecatedBasicCurveEditor::MovePoint(index, x, y);
    WritePointParameters();
}

void DeprecatedVelocityCurveEditor::PointClicked(int index, const juce::MouseEvent& e)
{
    DeprecatedBasicCurveEditor::PointClicked(index, e);
    if (e.mods.isRightButtonDown())
        WritePointParameters();
}

// The count is applied first because it creates the points; coordinates for a point that doesn't
// exist yet are ignored.
void DeprecatedVelocityCurveEditor::UpdateAfterChildrenLoading()
{
    DeprecatedBasicCurveEditor::UpdateAfterChildrenLoading();
    UpdateViewFromModel(mCountId);
    for (int id : mPointIds)
        UpdateViewFromModel(id);
}

void DeprecatedVelocityCurveEditor::UpdateViewFromModel(int paramId)
{
    if (const auto it = std::find(mFeedbackIds.begin(), mFeedbackIds.end(), paramId); it != mFeedbackIds.end()) {
        const float v = GetParameterController(paramId)->GetValue();
        // Zero and out-of-range values start no marker. An accepted value restarts its marker at
        // full life and takes the present time as the start of the next tick.
        if (v > 0.0f && v <= 1.0f) {
            const std::size_t k = static_cast<std::size_t>(it - mFeedbackIds.begin());
            mCounters[k] = kMarkerLife;
            mFeedbackValues[k] = v;
            mLastTickNs = DeclarativeUI::ActionClock::NowNs();
            startTimer(kTickMs);
        }
    }
    if (const auto it = std::find(mPointIds.begin(), mPointIds.end(), paramId); it != mPointIds.end()) {
        const std::size_t p = static_cast<std::size_t>(it - mPointIds.begin()) / 2;
        if (p < mPoints.size()) {
            const float f = static_cast<float>(PointSide());
            // Reads both halves of the pair, whichever one changed, and moves the point only if
            // its pixel position differs, which avoids needless rebuilding.
            const float vx = GetParameterController(mPointIds[2 * p])->GetValue();
            const float vy = GetParameterController(mPointIds[2 * p + 1])->GetValue();
            const int x = static_cast<int>((static_cast<float>(getWidth()) - f) * vx);
            const int y = static_cast<int>((static_cast<float>(getHeight()) - f) * (1.0f - vy));
            if (mPoints[p]->getX() != x || mPoints[p]->getY() != y) {
                mPoints[p]->setTopLeftPosition(x, y);
                ConstrainAllPoints();
            }
        }
    }
    if (paramId == mCountId) {
        const int n = GetParameterController(mCountId)->GetValueIndex();
        // A curve has at least its two ends, so smaller counts are ignored. A different count
        // discards the present points: for 4, the reset supplies two and the loop adds two at the
        // bottom right, where they wait for their coordinates.
        if (n != static_cast<int>(mPoints.size()) && n >= 2) {
            ResetPoints();
            for (int i = 0; i < n - 2; ++i)
                AddPoint(1.0f, 1.0f);
            RebuildPaths();
        }
    }
}

void DeprecatedVelocityCurveEditor::timerCallback()
{
    // The markers fade by ticks of the clock, however late the timer runs.
    const int64_t now = DeclarativeUI::ActionClock::NowNs();
    const int64_t ticks = (now - mLastTickNs) / (kTickMs * kNsPerMs);
    if (ticks <= 0)
        return;
    // Advances by whole ticks only, so the remainder carries over. After 150 ms, two ticks are
    // taken and 30 ms count towards the next one.
    mLastTickNs += ticks * kTickMs * kNsPerMs;
    int sum = 0;
    for (int& c : mCounters) {
        for (int64_t t = 0; t < ticks && c > 0; ++t)
            c = c >= 2 ? c - 1 : 0;
        sum += c;
    }
    // The timer stops once every counter is at zero, but the repaint below still has to run to
    // clear the last markers.
    if (sum <= 0)
        stopTimer();
    repaint();
}

void DeprecatedVelocityCurveEditor::PaintContent(juce::Graphics& g)
{
    DeprecatedBasicCurveEditor::PaintContent(g);
    // Interpolation needs a segment, hence two points.
    if (mPoints.size() < 2)
        return;
    const int f = PointSide();
    const float h = static_cast<float>(getHeight());
    for (int k = 0; k < kMarkers; ++k) {
        const int c = mCounters[static_cast<std::size_t>(k)];
        if (c <= 0)
            continue;
        // A counter of 20 is fully opaque and one of 5 gives 0.25, an alpha of 64.
        const float life = static_cast<float>(c) * 0.05f;
        const uint8_t alpha = life >= 1.0f ? 255 : static_cast<uint8_t>(std::lround(255.0f * life));
        // Uses the points' travel range plus half a side, so a marker's value lines up with point
        // centres.
        const int x = static_cast<int>(static_cast<float>(getWidth() - f) * mFeedbackValues[static_cast<std::size_t>(k)]) + f / 2;
        // Finds the last segment that starts at or before x. Stopping two short of the end keeps o
        // + 1 a valid index.
        std::size_t o = 0;
        while (o + 2 < mPoints.size() && CentreOf(o + 1).x <= x)
            ++o;
        const juce::Point<int> a = CentreOf(o);
        const juce::Point<int> b = CentreOf(o + 1);
        // A vertical segment has no slope, so its start height is used. Otherwise y is
        // interpolated: from (20, 180) to (220, 20), x 120 gives 100.
        const float y = b.x == a.x ? static_cast<float>(a.y)
                                   : static_cast<float>(a.y) + static_cast<float>(b.y - a.y) *
                                                                   static_cast<float>(x - a.x) / static_cast<float>(b.x - a.x);
        if (y < h) {
            // The colour literal has zero alpha, so withAlpha is what makes the bar visible.
            g.setColour(juce::Colour(0xD3D3D3u).withAlpha(alpha));
            g.fillRect(static_cast<float>(x), y, 1.0f, h - y);
        }
    }
}

}  // namespace Korvane::JuceKorvaneLib
