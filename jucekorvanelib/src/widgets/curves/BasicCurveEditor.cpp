/*
 * Keeps an editable curve as a row of draggable point components sorted from left to right, and
 * paints it from two cached paths, one for the line and one for the area below. Presses and drags
 * change the points, which are clamped against their neighbours before the paths are rebuilt.
 * Adding or destroying points leaves the paths alone, so a batch of such changes ends with
 * ConstrainAllPoints. The derived editor writes user edits to parameters as fractions with y
 * pointing up, turns incoming values back into pixels, and shows bars that a timer fades. Loading
 * records the reference height and bounds that later scaling relies on.
 */
#include "jucekorvanelib/widgets/curves/BasicCurveEditor.h"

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
// The same keys are used on both sides: the editor looks up its own image path under them, and
// each new point loads that image under the same key.
constexpr const char* kPointImage = "bg-image";
constexpr const char* kPointHoverImage = "bg-image-hover";
constexpr int64_t kNanosPerMs = 1'000'000;
}  // namespace

BasicCurveEditor::BasicCurveEditor(const std::string& name, bool firstXFixed, bool lastXFixed, int gapSize)
    : SmartComponent(name), mFirstXAxisFixed(firstXFixed), mLastXAxisFixed(lastXFixed), mGapSize(gapSize)
{
}

BasicCurveEditor::~BasicCurveEditor()
{
    DestroyAllPoints();
}

// A flag is true only for the exact text "1". An absent attribute gives false for a flag and 0 for
// the gap, which RebuildPaths draws as an unbroken line.
BasicCurveEditor::Attributes BasicCurveEditor::ReadAttributes(const XmlNode* node, DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    auto text = [&](const char* attribute) {
        const XmlAttribute* a = FindAttribute(attribute, node, style);
        return a != nullptr ? std::string(a->value(), a->value_size()) : std::string();
    };
    Attributes out;
    out.firstXFixed = text("firstxaxisfixed") == "1";
    out.lastXFixed = text("lastxaxisfixed") == "1";
    out.gapSize = std::atoi(text("gap-size").c_str());
    return out;
}

BasicCurveEditor* BasicCurveEditor::Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared)
{
    const Attributes a = ReadAttributes(node, shared);
    return new BasicCurveEditor(name, a.firstXFixed, a.lastXFixed, a.gapSize);
}

// Scales with the editor's height alone. With an image size of 20 and a reference height of 200, a
// height of 300 gives 20 * 300 / 200 = 30. Until a reference height is known the size stays
// unscaled, which also avoids a division by zero.
int BasicCurveEditor::ScaledPointSize() const
{
    return mReferenceHeight > 0 ? mPointImageSize * getHeight() / mReferenceHeight : mPointImageSize;
}

// Detaches the children before the list frees them. The cached paths still show the old curve
// afterwards, until the list is refilled and ConstrainAllPoints runs.
void BasicCurveEditor::DestroyAllPoints()
{
    for (auto& p : mPoints)
        removeChildComponent(p.get());
    mPoints.clear();
}

// Takes pixel coordinates and returns the index where the point landed, which depends on x and
// need not be the end of the list. The position isn't clamped here.
int BasicCurveEditor::AddPoint(float x, float y)
{
    auto point = std::make_unique<DraggablePoint>(GetComponentName() + std::to_string(mPoints.size()), this);
    const int side = ScaledPointSize();
    point->setSize(side, side);
    point->SetCentre(x, y);
    for (const char* key : {kPointImage, kPointHoverImage}) {
        const std::string path = GetImagePath(key);
        if (!path.empty())
            point->ReloadImage(key, path);
    }
    addAndMakeVisible(point.get());
    const int ix = static_cast<int>(x);
    // Finds the first point strictly to the right, so a point with an equal x goes after those
    // already there. With centres at 0, 50 and 100, an x of 50.7 is cut to 50 and the new point
    // gets index 2.
    const auto at = std::find_if(mPoints.begin(), mPoints.end(),
                                 [ix](const std::unique_ptr<DraggablePoint>& p) { return p->GetCentre().x > ix; });
    const int index = static_cast<int>(at - mPoints.begin());
    mPoints.insert(at, std::move(point));
    // The handlers find a point by its index, so the numbers must follow the list order again
    // after an insertion.
    for (std::size_t i = 0; i < mPoints.size(); ++i)
        mPoints[i]->SetIndex(static_cast<int>(i));
    return index;
}

void BasicCurveEditor::RemovePoint(int index)
{
    // The first and last points can't be removed, so the curve keeps both ends. With three points
    // only index 1 passes.
    if (index <= 0 || static_cast<std::size_t>(index) + 1 >= mPoints.size())
        return;
    // Ownership leaves the list first, so that erase destroys an empty pointer and the component
    // itself lives on until the deferred delete.
    DraggablePoint* p = mPoints[static_cast<std::size_t>(index)].release();
    mPoints.erase(mPoints.begin() + index);
    removeChildComponent(p);
    // The press that asked for the removal is still running in the point.
    juce::MessageManager::callAsync([p] { delete p; });
    for (std::size_t i = 0; i < mPoints.size(); ++i)
        mPoints[i]->SetIndex(static_cast<int>(i));
    RebuildPaths();
}

void BasicCurveEditor::ResetPoints()
{
    DestroyAllPoints();
    AddPoint(0.0f, 1.0f);
    AddPoint(1.0f, 0.0f);
    ConstrainAllPoints();
}

// Clamps a point between its neighbours, which keeps the list sorted by x without reordering it.
// With neighbours at 50 and 120, a drag to 140 stops at 120. Equal x values are allowed. The paths
// are left for the caller to rebuild.
void BasicCurveEditor::MovePointConstrained(int index, int x, int y)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mPoints.size())
        return;
    const std::size_t i = static_cast<std::size_t>(index);
    const int w = getWidth();
    int low = 0;
    int high = w;
    // An end point has one neighbour, and the editor's edge is its other limit. A fixed end gets a
    // range of zero width, so it can move only up and down.
    if (i == 0) {
        high = mPoints.size() > 1 ? mPoints[1]->GetCentre().x : w;
        if (mFirstXAxisFixed)
            low = high = 0;
    } else if (i + 1 == mPoints.size()) {
        low = mPoints[i - 1]->GetCentre().x;
        if (mLastXAxisFixed)
            low = high = w;
    } else {
        low = mPoints[i - 1]->GetCentre().x;
        high = mPoints[i + 1]->GetCentre().x;
    }
    x = std::min(std::max(x, low), high);
    y = std::min(std::max(y, 0), getHeight());
    mPoints[i]->SetCentre(static_cast<float>(x), static_cast<float>(y));
}

// Runs from left to right, so each point is clamped against a left neighbour that has already been
// settled.
void BasicCurveEditor::ConstrainAllPoints()
{
    for (std::size_t i = 0; i < mPoints.size(); ++i) {
        const juce::Point<int> c = mPoints[i]->GetCentre();
        MovePointConstrained(static_cast<int>(i), c.x, c.y);
    }
    RebuildPaths();
}

void BasicCurveEditor::RebuildPaths()
{
    if (mPoints.empty())
        return;
    std::vector<juce::Point<int>> centres;
    for (const auto& p : mPoints)
        centres.push_back(p->GetCentre());
    const float h = static_cast<float>(getHeight());
    const float w = static_cast<float>(getWidth());
    // Without a gap the line is one connected path through the centres. With a gap each pair of
    // points gets its own separate stroke.
    if (mGapSize < 1) {
        mCurvePath.clear();
        mCurvePath.startNewSubPath(centres.front().toFloat());
        for (std::size_t i = 1; i < centres.size(); ++i)
            mCurvePath.lineTo(centres[i].toFloat());
    } else {
        // The gap is given for the reference height and grows or shrinks with the editor, as the
        // point size does.
        const float gap = static_cast<float>(mReferenceHeight > 0 ? mGapSize * getHeight() / mReferenceHeight : mGapSize);
        juce::Path path;
        bool any = false;
        for (std::size_t i = 0; i + 1 < centres.size(); ++i) {
            const juce::Point<float> a = centres[i].toFloat();
            const juce::Point<float> b = centres[i + 1].toFloat();
            const float length = a.getDistanceFrom(b);
            // Two points on the same spot have no direction, and the division by length below
            // would fail.
            if (length <= 0.0f)
                continue;
            const juce::Point<float> u = (b - a) / length;
            // Both ends are pulled in along the segment. From (0, 0) to (100, 0) with a gap of 10,
            // the stroke runs from x = 10 to x = 90.
            const juce::Point<float> from = a + u * gap;
            const juce::Point<float> to = b - u * gap;
            path.startNewSubPath(std::trunc(from.x), std::trunc(from.y));
            path.lineTo(std::trunc(to.x), std::trunc(to.y));
            any = true;
        }
        // When no stroke was made, the previous line and fill stay in place and no repaint is
        // requested.
        if (!any)
            return;
        mCurvePath = path;
    }
    // The fill ignores the gaps. It starts at the bottom left, runs level to the first point,
    // follows the centres, runs level to the right edge and closes along the bottom.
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

void BasicCurveEditor::PaintContent(juce::Graphics& g)
{
    const float s = mReferenceHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight) : 1.0f;
    const juce::Colour c = GetCurrentDrawable().GetForeground().GetColour();
    CSingleton<ALookAndFeel>::GetInstance().DrawGlowingPath(g, mCurvePath, 3.0f * s, 30.0f * s, c);
    // Half the foreground's alpha, rounded: 255 gives 127.5 and so 128. The gradient fades from
    // this at the top to fully transparent at the bottom edge.
    const uint8_t half = static_cast<uint8_t>(std::min(255L, std::lround(c.getAlpha() / 2.0)));
    g.setGradientFill(juce::ColourGradient(c.withAlpha(half), 0.0f, 0.0f, c.withAlpha(static_cast<uint8_t>(0)), 0.0f,
                                           static_cast<float>(getHeight()), false));
    g.fillPath(mFillPath);
}

// Keeps each point at the same relative place when the editor changes size. It does nothing until
// loading has created points and recorded non-empty bounds.
void BasicCurveEditor::UpdateChildrenBounds()
{
    if (mPoints.empty() || mLastBounds.isEmpty())
        return;
    int side = static_cast<int>(static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight) *
                                static_cast<float>(mPointImageSize));
    // An even side has a whole number of pixels on each side of the centre: 15 becomes 16, with 8
    // on either side.
    if (side % 2 != 0)
        ++side;
    const float ow = static_cast<float>(mLastBounds.getWidth());
    const float oh = static_cast<float>(mLastBounds.getHeight());
    // Fractions are taken against the old bounds and applied to the new ones. A centre at x = 100
    // in a width of 400 is 0.25, which becomes 150 in a width of 600.
    for (auto& p : mPoints) {
        const juce::Point<int> c = p->GetCentre();
        const float rx = static_cast<float>(c.x) / ow;
        const float ry = static_cast<float>(c.y) / oh;
        p->setSize(side, side);
        p->SetCentre(rx * static_cast<float>(getWidth()), ry * static_cast<float>(getHeight()));
    }
    // Stored so that the next resize measures from the size the points now fit.
    mLastBounds = getBounds();
    ConstrainAllPoints();
}

// The size at this moment becomes the reference for later scaling. The image size has to be known
// before ResetPoints, because AddPoint sizes the points from it.
void BasicCurveEditor::UpdateAfterChildrenLoading()
{
    mReferenceHeight = getHeight();
    mLastBounds = getBounds();
    int w = 0, h = 0;
    mPointImageSize = GetImageSize(kPointImage, w, h) && w > 0 ? w : kDefaultPointImageSize;
    ResetPoints();
}

void BasicCurveEditor::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    if (!e.mods.isLeftButtonDown() || mPoints.size() >= mMaxPoints)
        return;
    // JUCE keeps sending the drag to the component that received the press, which is the editor
    // and not the new point. The index is remembered so that mouseDrag can pass events on, and the
    // press is replayed in the point's own coordinates to start its drag.
    mDraggedPointIndex = AddPoint(e.position.x, e.position.y);
    DraggablePoint* p = mPoints[static_cast<std::size_t>(mDraggedPointIndex)].get();
    p->mouseDown(e.getEventRelativeTo(p));
    ConstrainAllPoints();
}

void BasicCurveEditor::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    // The list can be replaced while the button is held, for instance when a new point count
    // arrives, so the index is checked again on each drag.
    if (mDraggedPointIndex >= 0 && static_cast<std::size_t>(mDraggedPointIndex) < mPoints.size()) {
        DraggablePoint* p = mPoints[static_cast<std::size_t>(mDraggedPointIndex)].get();
        p->mouseDrag(e.getEventRelativeTo(p));
    }
}

void BasicCurveEditor::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    mDraggedPointIndex = -1;
}

void BasicCurveEditor::PointDragged(DraggablePoint*, int index, juce::Point<int> centre, const juce::MouseEvent&)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mPoints.size())
        return;
    MovePointConstrained(index, centre.x, centre.y);
    RebuildPaths();
}

void BasicCurveEditor::PointPressed(DraggablePoint*, int index, juce::Point<int>, const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() && index >= 0 && static_cast<std::size_t>(index) < mPoints.size()) {
        RemovePoint(index);
        RebuildPaths();
    }
}

// ---- the velocity editor ----

VelocityCurveEditor::VelocityCurveEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                         const std::vector<int>& ids, bool firstXFixed, bool lastXFixed, int gapSize)
    : BasicCurveEditor(name, firstXFixed, lastXFixed, gapSize),
      IViewControlled(generator, ids, this),
      mMarkerLife(kMarkers, 0),
      mMarkerValue(kMarkers, 0.0f)
{
    // The markers and the point count come first: a shorter list would leave
    // them without a parameter.
    if (ids.size() < kMarkers + 1)
        throw CException("Velocity curve editor - Wrong number of parameters: " + std::to_string(ids.size()) +
                             " given, at least 129 needed",
                         "Korvane::JuceKorvaneLib::VelocityCurveEditor", __LINE__);
    // What follows the markers and the count is read as x, y pairs, so an odd remainder would
    // leave a coordinate without its partner. Six remaining ids allow three points. The
    // subtraction can't wrap, because the check above has already passed.
    if ((ids.size() - kMarkers - 1) % 2 != 0)
        throw CException("Velocity curve editor - Wrong number of curve parameters",
                         "Korvane::JuceKorvaneLib::VelocityCurveEditor", __LINE__);
    mMarkerParamIds.assign(ids.begin(), ids.begin() + kMarkers);
    mPointCountParamId = ids[kMarkers];
    mPointParamIds.assign(ids.begin() + kMarkers + 1, ids.end());
    mMaxPoints = mPointParamIds.size() / 2;
}

VelocityCurveEditor::~VelocityCurveEditor()
{
    // No tick may arrive once the marker lists start to be destroyed.
    stopTimer();
}

// The constructor's exceptions pass through here when the parameter list is too short or holds an
// unpaired coordinate.
VelocityCurveEditor* VelocityCurveEditor::Create(const XmlNode* node, const std::string& name,
                                                 DeclarativeUI::SShared& shared)
{
    const Attributes a = ReadAttributes(node, shared);
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    return new VelocityCurveEditor(name, shared.mControllerGenerator, params.List(), a.firstXFixed, a.lastXFixed,
                                   a.gapSize);
}

// The count is written as a share of the maximum, so 4 points of 16 give 0.25. Pairs beyond the
// current points keep their former values.
void VelocityCurveEditor::WriteParameters()
{
    SetParamValue(mPointCountParamId,
                  mMaxPoints == 0 ? 0.0f : static_cast<float>(mPoints.size()) / static_cast<float>(mMaxPoints), false);
    // A width or height of zero would otherwise divide by zero.
    const float w = static_cast<float>(std::max(getWidth(), 1));
    const float h = static_cast<float>(std::max(getHeight(), 1));
    for (std::size_t i = 0; i < mPoints.size() && 2 * i + 1 < mPointParamIds.size(); ++i) {
        const juce::Point<int> c = mPoints[i]->GetCentre();
        // Positions snap to steps of 1/127: x = 50 in a width of 200 is 31.75 steps, written as
        // 32/127. Pixel y grows downwards, so it is inverted and the top edge gives 1.
        SetParamValue(mPointParamIds[2 * i], std::round(static_cast<float>(c.x) / w * 127.0f) / 127.0f, false);
        SetParamValue(mPointParamIds[2 * i + 1], std::round((1.0f - static_cast<float>(c.y) / h) * 127.0f) / 127.0f,
                      false);
    }
}

void VelocityCurveEditor::mouseDown(const juce::MouseEvent& e)
{
    // The base class adds and clamps the point first, so the values written are its final
    // position.
    BasicCurveEditor::mouseDown(e);
    if (e.mods.isLeftButtonDown())
        WriteParameters();
}

void VelocityCurveEditor::PointDragged(DraggablePoint* point, int index, juce::Point<int> centre,
                                       const juce::MouseEvent& e)
{
    BasicCurveEditor::PointDragged(point, index, centre, e);
    WriteParameters();
}

void VelocityCurveEditor::PointPressed(DraggablePoint* point, int index, juce::Point<int> centre,
                                       const juce::MouseEvent& e)
{
    if (!e.mods.isRightButtonDown())
        return;
    BasicCurveEditor::PointPressed(point, index, centre, e);
    WriteParameters();
}

void VelocityCurveEditor::UpdateAfterChildrenLoading()
{
    BasicCurveEditor::UpdateAfterChildrenLoading();
    // The count goes first because it decides how many points exist; a coordinate whose point
    // doesn't exist yet is ignored.
    UpdateViewFromModel(mPointCountParamId);
    for (int id : mPointParamIds)
        UpdateViewFromModel(id);
}

// Handles three kinds of id: a marker lights up, a coordinate moves one point, and the count
// rebuilds the list when it differs from the points present.
void VelocityCurveEditor::UpdateViewFromModel(int paramId)
{
    if (const auto it = std::find(mMarkerParamIds.begin(), mMarkerParamIds.end(), paramId); it != mMarkerParamIds.end()) {
        const float v = GetParameterController(paramId)->GetValue();
        // Written as a negated range test so that NaN is rejected along with zero, negative values
        // and values above 1.
        if (!(v > 0.0f && v <= 1.0f))
            return;
        const std::size_t k = static_cast<std::size_t>(it - mMarkerParamIds.begin());
        mMarkerLife[k] = kMarkerLife;
        mMarkerValue[k] = v;
        mLastTickNs = DeclarativeUI::ActionClock::NowNs();
        startTimer(kTickMs);
    }
    if (const auto it = std::find(mPointParamIds.begin(), mPointParamIds.end(), paramId); it != mPointParamIds.end()) {
        // Either half of a pair leads to the same point: positions 4 and 5 in the list both give
        // point 2, and both coordinates are read again.
        const std::size_t t = static_cast<std::size_t>(it - mPointParamIds.begin()) / 2;
        if (t >= mPoints.size())
            return;
        float x = GetParameterController(mPointParamIds[2 * t])->GetValue();
        const float y = GetParameterController(mPointParamIds[2 * t + 1])->GetValue();
        // The outer points are pinned to the left and right edges here, whatever x the parameter
        // holds.
        if (t == 0)
            x = 0.0f;
        else if (t + 1 == mPoints.size())
            x = 1.0f;
        const juce::Point<int> target(static_cast<int>(x * static_cast<float>(getWidth())),
                                      static_cast<int>((1.0f - y) * static_cast<float>(getHeight())));
        if (mPoints[t]->GetCentre() != target) {
            mPoints[t]->SetCentre(static_cast<float>(target.x), static_cast<float>(target.y));
            RebuildPaths();
        }
    }
    if (paramId == mPointCountParamId) {
        DeclarativeUI::IParameterController* c = GetParameterController(mPointCountParamId);
        const int values = c->GetNbValues();
        // Maps the 0 to 1 value to a whole count. With 17 values, 0.25 gives 4, while 1.0 would
        // give 17 and is clamped to 16.
        const int n = values > 0 ? std::clamp(static_cast<int>(static_cast<float>(values) * c->GetValue()), 0, values - 1)
                                 : 0;
        // A count below two is ignored and the current curve stays, since a segment needs two
        // points.
        if (n == static_cast<int>(mPoints.size()) || n < 2)
            return;
        DestroyAllPoints();
        for (int i = 0; i < n && static_cast<std::size_t>(2 * i + 1) < mPointParamIds.size(); ++i) {
            const float xi = GetParameterController(mPointParamIds[static_cast<std::size_t>(2 * i)])->GetValue();
            const float yi = GetParameterController(mPointParamIds[static_cast<std::size_t>(2 * i + 1)])->GetValue();
            AddPoint(static_cast<float>(static_cast<int>(xi * static_cast<float>(getWidth()))),
                     static_cast<float>(static_cast<int>((1.0f - yi) * static_cast<float>(getHeight()))));
        }
        ConstrainAllPoints();
    }
}

void VelocityCurveEditor::timerCallback()
{
    // The markers fade by ticks of the clock, however late the timer runs.
    const int64_t ticks = (DeclarativeUI::ActionClock::NowNs() - mLastTickNs) / (kTickMs * kNanosPerMs);
    if (ticks <= 0)
        return;
    // Advances by whole ticks instead of jumping to the present, so the remainder isn't lost.
    // After 2.5 ticks each life drops by 2 and the half tick counts towards the next call.
    mLastTickNs += ticks * kTickMs * kNanosPerMs;
    int sum = 0;
    for (int& life : mMarkerLife) {
        life = static_cast<int>(std::max<int64_t>(0, life - ticks));
        sum += life;
    }
    // Once the last marker has faded there is nothing to animate; lighting a marker starts the
    // timer again. The repaint below still runs, to clear the final bars.
    if (sum == 0)
        stopTimer();
    repaint();
}

void VelocityCurveEditor::PaintContent(juce::Graphics& g)
{
    BasicCurveEditor::PaintContent(g);
    // The search below reads a point and its right neighbour, so it needs at least two.
    if (mPoints.size() < 2)
        return;
    const int sps = ScaledPointSize();
    const float h = static_cast<float>(getHeight());
    for (int k = 0; k < kMarkers; ++k) {
        const int life = mMarkerLife[static_cast<std::size_t>(k)];
        if (life <= 0)
            continue;
        // A life of 20 or more is drawn opaque, and below that the bar fades in proportion: a life
        // of 4 gives 0.2 and an alpha of 51.
        const float a = static_cast<float>(life) * 0.05f;
        const uint8_t alpha = a >= 1.0f ? 255 : static_cast<uint8_t>(std::lround(a * 255.0f));
        // The range is inset by half a point at each side. With a width of 220, a point size of 20
        // and a value of 0.5, the bar stands at 200 * 0.5 + 10 = 110.
        const float mx = static_cast<float>(getWidth() - sps) * mMarkerValue[static_cast<std::size_t>(k)] +
                         static_cast<float>(sps / 2);
        const int ix = static_cast<int>(mx);
        std::size_t o = 0;
        // Finds the segment under the bar and stops at the last one, so that o + 1 remains a valid
        // index. With centres at 0, 50 and 100, ix = 70 gives o = 1.
        while (o + 2 < mPoints.size() && mPoints[o + 1]->GetCentre().x <= ix)
            ++o;
        const juce::Point<int> pa = mPoints[o]->GetCentre();
        const juce::Point<int> pb = mPoints[o + 1]->GetCentre();
        // Interpolates the curve's height at the bar. Between (50, 80) and (100, 40), ix = 70
        // gives 80 - 40 * 20 / 50 = 64. A vertical segment has no run to divide by, so its left
        // point's y is used.
        const float y = pb.x == pa.x ? static_cast<float>(pa.y)
                                     : static_cast<float>(pa.y) + static_cast<float>(pb.y - pa.y) *
                                                                      static_cast<float>(ix - pa.x) /
                                                                      static_cast<float>(pb.x - pa.x);
        // The bar fills from the curve down to the bottom edge, so a curve lying on that edge
        // leaves nothing to draw.
        if (y < h) {
            g.setColour(juce::Colour(0xD3D3D3u).withAlpha(alpha));
            g.fillRect(static_cast<float>(ix), y, 1.0f, h - y);
        }
    }
}

}  // namespace Korvane::JuceKorvaneLib
