/*
 * Lets the user edit a function made of points joined by bendable segments, and keeps that view in
 * step with bound parameters. mPoints owns the point and segment components; the selections and
 * mDraggedPoint hold plain pointers into it and must be emptied before the rows they name are
 * destroyed. Edits change mPoints, then fix the sustain and loop-start indices, recolour, mark the
 * polyline dirty and report through OnFunctionChanged. Parameter changes arrive by
 * UpdateFromParameter, and named slots give outside callers the same editing methods. Geometry has
 * to be set by ApplyScreen before anything is placed in pixels.
 */
#include "jucekorvanelib/widgets/functions/FunctionEditor.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/BaseLookAndFeel.h"
#include "jucekorvanelib/widgets/curves/MiniFileBrowser.h"
#include "jucekorvanelib/widgets/lists/CopyBlockComponent.h"
#include "basictools/CException.h"
#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::IParameterController;
using DeclarativeUI::ParamList;
using DeclarativeUI::SShared;

namespace {

// Yields 15 entries: 1 to 12, then 16, 24 and 32. The order matters, because a parameter value
// selects an entry by its position.
std::vector<unsigned char> DefaultColumnTable()
{
    std::vector<unsigned char> t;
    for (unsigned char i = 1; i <= 12; ++i)
        t.push_back(i);
    for (unsigned char i : {16, 24, 32})
        t.push_back(i);
    return t;
}

std::vector<unsigned char> DefaultRowTable()
{
    std::vector<unsigned char> t;
    for (unsigned char i = 1; i <= 24; ++i)
        t.push_back(i);
    return t;
}

// The table from a parameter's value texts; the default when the texts are
// no division counts.
std::vector<unsigned char> TableFromTexts(const std::vector<std::string>& texts, std::vector<unsigned char> fallback)
{
    std::vector<unsigned char> t;
    for (const std::string& text : texts) {
        // atoi gives 0 for a text that doesn't start with a number, so the range test below drops
        // it; the upper bound is what an unsigned char can hold.
        const int v = std::atoi(text.c_str());
        if (v >= 1 && v <= 255)
            t.push_back(static_cast<unsigned char>(v));
    }
    return t.empty() ? fallback : t;
}

}  // namespace

// ---- attributes ---------------------------------------------------------------------------

void FunctionEditorAttributes::Read(const XmlNode* node, const XmlNode* style, SShared& shared)
{
    // Each attribute is read with the member's present value passed along as the default, so the
    // values set before this call matter.
    const NumericConstants& k = shared.mNumericConstants;
    const auto colour = [&](const char* name, uint32_t fallback) {
        return AColour::GetColourAttribute(name, node, style, juce::Colour(fallback), shared).getARGB();
    };
    edgeContinuity = GetBoolAttribute("edge-continuity", node, style, edgeContinuity, k);
    resetValue = GetAttributeValue<float>("reset-value", node, style, resetValue, k, FLT_MAX);
    pointColour = colour("point-color", pointColour);
    unselectedFillColour = colour("unselected-fill-point-color", unselectedFillColour);
    // Falls back to pointColour, not to its own former value, so point-color has to be read before
    // this line.
    selectedFillColour = colour("selected-fill-point-color", pointColour);
    specificColour = colour("point-specific-color", specificColour);
    curveColour = colour("curve-color", curveColour);
    gridColour = colour("grid-color", gridColour);
    pointSize = GetAttributeValue<int>("point-size", node, style, pointSize, k, INT_MAX);
    pointBorderSize = GetAttributeValue<float>("point-border-size", node, style, pointBorderSize, k, FLT_MAX);
    selectedCircleAround = GetBoolAttribute("selected-point-circle-around", node, style, selectedCircleAround, k);
    segmentHandleSize = GetAttributeValue<int>("segment-handle-size", node, style, segmentHandleSize, k, INT_MAX);
    pointsLimit = GetAttributeValue<unsigned>("points-limit", node, style, pointsLimit, k, UINT_MAX);
    maxTension = GetAttributeValue<float>("max-tension", node, style, maxTension, k, FLT_MAX);
    stereoFeedback = GetBoolAttribute("stereo-feedback", node, style, stereoFeedback, k);
    feedbackColour = colour("feedback-color", feedbackColour);
    feedbackWidth = GetAttributeValue<float>("feedback-width", node, style, feedbackWidth, k, FLT_MAX);
    midiCurve = GetBoolAttribute("midi-curve", node, style, midiCurve, k);
    // An empty text leaves feedbackType unchanged; a word outside the four known ones throws
    // instead of being ignored.
    const std::string type = GetStringAttribute("feedback-type", node, style, "");
    if (type == "smooth-scanner")
        feedbackType = kSmoothScanner;
    else if (type == "hard-scanner")
        feedbackType = kHardScanner;
    else if (type == "vertical-bar")
        feedbackType = kVerticalBar;
    else if (type == "point")
        feedbackType = kPoint;
    else if (!type.empty())
        throw CException("[FunctionEditor] Unknown feedback type " + type, FunctionEditor::kSource, __LINE__);
    if (feedbackType == kPoint)
        feedbackPointSize = GetAttributeValue<int>("feedback-point-size", node, style, feedbackPointSize, k, INT_MAX);
    isSamplePath = GetBoolAttribute("is-sample-path", node, style, isSamplePath, k);
    if (const XmlAttribute* a = FindAttribute("preset-folder", node, style))
        presetFolder = shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants);

}

// ---- construction -----------------------------------------------------------------------------

const std::vector<std::string>& FunctionEditor::ExpectedParamNames()
{
    // Built once, on the first call, and shared afterwards. The constructor passes this list to
    // the base together with kParamCount, so a name added or removed here must be matched there,
    // and the order is part of the contract with the role constants.
    static const std::vector<std::string> names = {
        "horizontal-grid", "vertical-grid", "snap-to-grid", "sustain-point", "loopstart-point",
        "tension-mode", "feedback-phase", "feedback-next-segment-index", "feedback-phase-additional",
        "feedback-next-segment-index-additional", "bipolar", "draw-mode", "current-preset-path", "function-data"};
    return names;
}

// Copies the attributes, binds the parameters by role name, then prepares tables, point settings
// and pins. No points are created and no pixel geometry is set here; that waits until the
// component has a size.
FunctionEditor::FunctionEditor(const std::string& name, const ParamList& list,
                               const FunctionEditorAttributes& attributes, const XmlNode* node, SShared* shared)
    : DeclarativeUI::SmartComponent(name),
      FunctionEditorAttributes(attributes),
      IViewControlledWithParamList(list.generator, this, list.WithParamNames(ExpectedParamNames()), kParamCount)
{
    // Stereo feedback needs a second phase and a second segment index, so a missing one stops
    // construction rather than leaving that channel without a source.
    if (stereoFeedback) {
        if (!IsBound(kFeedbackPhaseAdditional))
            throw CException("Mandatory param feedback-phase-additional not found ", kSource, 103);
        if (!IsBound(kFeedbackSegmentAdditional))
            throw CException("Mandatory param feedback-next-segment-index-additional not found ", kSource, 106);
    }
    if (node != nullptr && shared != nullptr) {
        DraggablePoint::Owner::InitFromXML(node, *shared);
        LooperPinAttributes::InitFromXML(node, *shared);
    }
    if (shared != nullptr) {
        mBaseFolder = isSamplePath && shared->mSampleFolderSource ? shared->mSampleFolderSource()
                                                                  : shared->mResourcesFolder;
        // The preset root is the base folder plus the optional preset folder, joined by one
        // separator: "C:\Res" and "Curves" give "C:\Res\Curves". With an empty base no separator
        // is added and the preset folder stands alone.
        mPresetRoot = mBaseFolder;
        if (!presetFolder.empty()) {
            if (!mPresetRoot.empty() && mPresetRoot.back() != '\\' && mPresetRoot.back() != '/')
                mPresetRoot += '\\';
            mPresetRoot += presetFolder;
        }
    }
    setMouseCursor(juce::MouseCursor::CrosshairCursor);
    mContainer = std::make_unique<OpenGLRenderedSmartComponent>(name + "PtsContainer");
    // The container itself lets clicks through to the editor, while its children, the points and
    // segment handles, still receive theirs.
    mContainer->setInterceptsMouseClicks(false, true);
    addAndMakeVisible(*mContainer);

    mColumnTable = DefaultColumnTable();
    mRowTable = DefaultRowTable();
    // Value texts of a bound grid parameter replace the default table, so the choice made by the
    // parameter and the divisions drawn come from the same list.
    if (IParameterController* c = ControllerOf(kHorizontalGrid))
        mColumnTable = TableFromTexts(c->GetItemList(), mColumnTable);
    if (IParameterController* c = ControllerOf(kVerticalGrid))
        mRowTable = TableFromTexts(c->GetItemList(), mRowTable);
    // An exact comparison works here because 0.5 has an exact float form. A later change of the
    // bipolar parameter overrides this start value.
    mBipolar = resetValue == 0.5f;
    mShownBipolar = mBipolar;
    // mPoints keeps its own copies of these settings. They are set before the first insertion, and
    // code that changes a setting later has to update both places, as UpdateFromParameter does for
    // the grid.
    mMaxTensionValue = maxTension;
    mPoints.mMaxTension = maxTension;
    mPoints.mWraps = edgeContinuity;
    mPoints.mPointSize = pointSize;
    mPoints.mHandleSize = segmentHandleSize;
    mPoints.mColumns = mColumns;
    mPoints.mRows = mRows;
    mSustainColour = mLoopStartColour = pointColour;
    mShownCurveColour = curveColour;
    setWantsKeyboardFocus(true);
    mStartPin = std::make_unique<LooperPin>(name + "StartPin", 0, this);
    mEndPin = std::make_unique<LooperPin>(name + "EndPin", 1, this);
    SetOpenGLRendered(true);
}

// The pending asynchronous update is cancelled first so that it can't run on a half-destroyed
// editor. Then the plain pointers are dropped before mPoints destroys the components they refer
// to.
FunctionEditor::~FunctionEditor()
{
    cancelPendingUpdate();
    mPointSelection.clear();
    mSegmentSelection.clear();
    mDraggedPoint = nullptr;
    mPoints.clear();
}

// Finds the controller bound to a role by way of its parameter id. Returns null when the role is
// unbound or no entry carries the id, so callers test the result; the entry keeps ownership.
IParameterController* FunctionEditor::ControllerOf(std::size_t which)
{
    const int id = GetOrderedId(which);
    if (id == -1)
        return nullptr;
    for (const ParamEntry& e : GetEntries())
        if (e.paramId == id)
            return e.controller.get();
    return nullptr;
}

// ---- geometry ---------------------------------------------------------------------------------

void FunctionEditor::ApplyScreen()
{
    // The margin is half a point's scaled size, which leaves room for a point centred on the edge:
    // size 10 at scale 2 gives a margin of 10 pixels. The editor and mPoints receive the same
    // three numbers so that their pixel conversions agree.
    const float s = GetScaleFactor();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float m = static_cast<float>(pointSize) * s / 2.0f;
    ScreenProperty::Set(w, h, m);
    mPoints.mScale = s;
    mPoints.Set(w, h, m);
    mShownWidth = w;
    mShownHeight = h;
    mShownScale = s;
}

// Finishes the set-up once child components exist. ApplyScreen has to come first because the pin
// size derives from InnerHeight, and PlacePins last because the end pin's position depends on its
// width.
void FunctionEditor::UpdateAfterChildrenLoading()
{
    ApplyScreen();
    BuildDrawCursor();
    for (auto* pin : {mStartPin.get(), mEndPin.get()}) {
        const int side = static_cast<int>(InnerHeight() * mPinSize);
        pin->setSize(side, side);
        // Added without being shown; the next line makes the pins visible in loopable mode only.
        addChildComponent(*pin);
        pin->setVisible(mMode == kLoopable);
    }
    // Helper components are found by type among the children. If there are several of one type,
    // the last one is kept; if there is none, the pointer is left as it was.
    for (auto* child : getChildren()) {
        if (auto* copy = dynamic_cast<CopyBlockComponent*>(child))
            mCopyBlock = copy;
        if (auto* browser = dynamic_cast<MiniFileBrowser*>(child))
            mPresetBrowser = browser;
    }
    PlacePins();
}

// Draws one glyph of the icon font into a transparent 30 by 30 image and turns it into a cursor.
// Without a BaseLookAndFeel the default font is used.
void FunctionEditor::BuildDrawCursor()
{
    juce::Image image(juce::Image::ARGB, 30, 30, true);
    {
        juce::Graphics g(image);
        juce::Font font(30.0f);
        if (auto* lf = dynamic_cast<BaseLookAndFeel*>(&getLookAndFeel()))
            font = lf->GetIconFont().withHeight(30.0f);
        g.setFont(font);
        g.setColour(juce::Colours::black);
        g.drawSingleLineText(juce::String::charToString(static_cast<juce::juce_wchar>(kDrawCursorGlyph)), -5, 30);
    }
    // The hot spot is the bottom left pixel, as rows run from 0 to 29.
    mDrawCursor = juce::MouseCursor(image, 0, 29);
}

void FunctionEditor::SetSelected(bool selected)
{
    SmartComponent::SetSelected(selected);
    if (selected && mContainer != nullptr)
        mContainer->repaint();
}

// Recomputes everything that depends on the editor's size or scale. ApplyScreen comes first, since
// each later step converts with the new geometry.
void FunctionEditor::UpdateChildrenBounds()
{
    ApplyScreen();
    const float s = mPoints.mScale;
    const int ps = static_cast<int>(static_cast<float>(pointSize) * s);
    const int hs = static_cast<int>(static_cast<float>(segmentHandleSize) * s);
    for (FunctionPoint& r : mPoints) {
        r.point->setSize(ps, ps);
        // Feeding the stored normalized position back in moves the component to its new pixel
        // place, so a resize is not treated as an edit of the function.
        r.SetNormalizedPosition(r.nx, r.ny);
        r.segment->setSize(hs, hs);
    }
    // Placed only after the loop has moved all points, because a segment spans two of them.
    mPoints.PlaceAllHandles();
    mContainer->setBounds(getLocalBounds());
    if (!mPoints.empty())
        MarkPolylineDirty();
    const int side = static_cast<int>(InnerHeight() * mPinSize);
    mStartPin->setSize(side, side);
    mEndPin->setSize(side, side);
    PlacePins();
    PublishDisplayState();
}

// Puts the pins at the inner sides of the loop: the start pin's left edge lies on the loop-start
// point, the end pin's right edge on the sustain point. With the sustain at x 200 and a pin 12
// wide, the end pin starts at 188. A marker beyond the last point leaves its pin where it was.
void FunctionEditor::PlacePins()
{
    const int n = static_cast<int>(mPoints.size());
    const int m = static_cast<int>(mMargin);
    if (n > 0 && mLoopStartIndex < n)
        mStartPin->setTopLeftPosition(static_cast<int>(mPoints[static_cast<std::size_t>(mLoopStartIndex)].x), m);
    if (n > 0 && mSustainIndex < n)
        mEndPin->setTopLeftPosition(
            static_cast<int>(mPoints[static_cast<std::size_t>(mSustainIndex)].x) - mEndPin->getWidth(), m);
}

// ---- styling ---------------------------------------------------------------------------------

uint32_t FunctionEditor::RoleColour(int index) const
{
    // Sustain is tested first, so its colour wins when both markers name the same point. In modes
    // without markers both role colours equal pointColour, and the indices then make no visible
    // difference.
    if (index == mSustainIndex)
        return mSustainColour;
    if (index == mLoopStartIndex)
        return mLoopStartColour;
    return pointColour;
}

// Colours depend on each point's index and on both markers, so this has to run after an insertion,
// a removal or a marker change, not before it.
void FunctionEditor::RecolourPoints()
{
    for (FunctionPoint& r : mPoints) {
        r.point->mColour = RoleColour(r.index);
        r.point->mFillColour = unselectedFillColour;
        r.point->mFill = true;
        r.point->mBorderThickness = pointBorderSize;
        r.point->repaint();
    }
}

void FunctionEditor::StyleNewPoint(DraggablePoint* point)
{
    point->mColour = RoleColour(point->GetIndex());
    point->mFillColour = unselectedFillColour;
    point->mFill = true;
    point->mBorderThickness = pointBorderSize;
}

// Styles and shows the components of a pair just made by mPoints. The container becomes their
// parent but not their owner, and either half may be null.
void FunctionEditor::AdoptPair(PointAndSegment pair)
{
    if (pair.first != nullptr) {
        StyleNewPoint(pair.first);
        mContainer->addAndMakeVisible(*pair.first);
    }
    if (pair.second != nullptr) {
        pair.second->mColour = juce::Colour(curveColour);
        mContainer->addAndMakeVisible(*pair.second);
    }
    mPoints.RefreshLoopSegments();
}

// Without edge continuity the first and last points hold the function's two ends and can't be
// removed; with it, no point is fixed.
bool FunctionEditor::IsFixedEnd(int index) const
{
    return !edgeContinuity && (index == 0 || index == static_cast<int>(mPoints.size()) - 1);
}

// ---- editing ----------------------------------------------------------------------------------

void FunctionEditor::SetFunctionMode(int mode)
{
    // Both requirements are checked before any member changes, so a throw leaves the current mode
    // and its colours untouched.
    if (mode == kEnvelope && !IsBound(kSustainPoint))
        throw CException("[FunctionEditor] Must declare parameter sustain-point to use the envelope mode", kSource,
                         __LINE__);
    if (mode == kLoopable && (!IsBound(kSustainPoint) || !IsBound(kLoopStartPoint)))
        throw CException(
            "[FunctionEditor] Must declare parameters sustain-point and loopstart-point to use the loopable "
            "envelope mode",
            kSource, __LINE__);
    mMode = std::clamp(mode, 0, 2);
    // Role colours are copies derived from the mode, pointColour and specificColour. Whenever one
    // of these changes they must be derived again, which is why the colour slots call this method
    // with the current mode.
    mSustainColour = mMode >= kEnvelope ? specificColour : pointColour;
    mLoopStartColour = mMode == kLoopable ? specificColour : pointColour;
    RecolourPoints();
    mStartPin->setVisible(mMode == kLoopable);
    mEndPin->setVisible(mMode == kLoopable);
    repaint();
}

// Empties the editor and, if asked, inserts the default function: one point in the middle when the
// edges are joined, otherwise one at each end. Pointers into mPoints are dropped before clear()
// destroys their targets.
void FunctionEditor::ResetFunction(bool withDefault)
{
    mPointSelection.clear();
    mSegmentSelection.clear();
    mDraggedPoint = nullptr;
    mPoints.clear();
    mPoints.mCurrent = nullptr;
    if (withDefault) {
        float b = resetValue;
        // A bipolar parameter that is on lifts a reset level of 0 to the centre line at 0.5; a
        // nonzero level is taken as given. A MIDI curve then starts at the bottom in either case.
        if (b == 0.0f)
            if (IParameterController* c = ControllerOf(kBipolar); c != nullptr && c->GetValue() > 0.5f)
                b = 0.5f;
        if (midiCurve)
            b = 0.0f;
        // Pixel y grows downwards, hence 1 - b: an inner height of 200, a margin of 5 and level
        // 0.5 give y 105.
        const float yOf0 = InnerHeight() * (1.0f - b) + mMargin;
        if (edgeContinuity) {
            AdoptPair(mPoints.InsertAtPixel(mWidth / 2.0f, yOf0, this, this, true));
        } else {
            AdoptPair(mPoints.InsertAtPixel(0.0f, yOf0, this, this, true));
            // A MIDI curve ends at the top margin, level 1, so its default is a rising line; other
            // functions are flat.
            const float yOf1 = midiCurve ? mMargin : yOf0;
            AdoptPair(mPoints.InsertAtPixel(mWidth, yOf1, this, this, true));
        }
    }
    // In a batch the markers keep their indices instead of returning to 0.
    if (!mBatch) {
        mSustainIndex = 0;
        mLoopStartIndex = 0;
    }
    RecolourPoints();
    MarkPolylineDirty();
    OnFunctionChanged();
    mPoints.RefreshLoopSegments();
    PlacePins();
}

// Inserts a point at a pixel position and makes it the dragged one. At the points limit nothing is
// inserted and mDraggedPoint stays null, which tells the caller so.
void FunctionEditor::AddPointAt(float x, float y)
{
    mDraggedPoint = nullptr;
    if (mPoints.size() >= pointsLimit)
        return;
    const PointAndSegment made = mPoints.InsertAtPixel(x, y, this, this, false);
    mDraggedPoint = made.first;
    AdoptPair(made);
    MarkPolylineDirty();
    const int index = made.first->GetIndex();
    if (!mBatch) {
        // Markers at or behind the new point move up by one to stay on the same point: inserting
        // at 2 turns a sustain of 3 into 4. Sustain goes first; if both markers shared a point in
        // loopable mode, moving the loop start first would push it past the sustain and trigger
        // the swap in SetLoopStartPoint.
        if (mSustainIndex >= index)
            SetSustainPoint(mSustainIndex + 1);
        if (mLoopStartIndex >= index)
            SetLoopStartPoint(mLoopStartIndex + 1);
    }
    RecolourPoints();
    // During a stroke the change is not reported for each single point.
    if (!mStroke)
        OnFunctionChanged();
}

// Removes one point with the segment that leaves it, then repairs the markers. Indices out of
// range and fixed ends are ignored.
void FunctionEditor::RemovePoint(int i)
{
    const int n = static_cast<int>(mPoints.size());
    if (i < 0 || i >= n || IsFixedEnd(i))
        return;
    FunctionPoint& r = mPoints[static_cast<std::size_t>(i)];
    // Taken while the row still exists: the components have to leave the container and the
    // selections before mPoints.Remove drops the row.
    DraggablePoint* point = r.point.get();
    BendableSegment* segment = r.segment.get();
    // Reached only with edge continuity, since otherwise a single point is a fixed end. The
    // default replaces it, so the function doesn't become empty.
    if (n == 1) {
        ResetFunction(true);
        return;
    }
    mContainer->removeChildComponent(point);
    mContainer->removeChildComponent(segment);
    mPointSelection.erase(std::remove(mPointSelection.begin(), mPointSelection.end(), point), mPointSelection.end());
    mSegmentSelection.erase(std::remove(mSegmentSelection.begin(), mSegmentSelection.end(), segment),
                            mSegmentSelection.end());
    if (mDraggedPoint == point)
        mDraggedPoint = nullptr;
    mPoints.Remove(i);
    const int count = static_cast<int>(mPoints.size());
    // A sustain index of 0 counts as not set, and then neither marker is shifted.
    const bool sustainSet = mSustainIndex != 0;
    if (sustainSet) {
        // A sustain before the removed point stays, and one at or behind it moves down. The
        // exception is a sustain directly after the loop start: with loop start 2 and sustain 3,
        // removing 3 keeps the index, which now names the following point; moving down to 2 would
        // collapse the loop.
        const bool keep = mSustainIndex < i ||
                          (mMode == kLoopable && mSustainIndex == i && i == mLoopStartIndex + 1 && i < count);
        if (!keep)
            mSustainIndex = mSustainIndex - 1;
        if (mLoopStartIndex >= i)
            mLoopStartIndex = std::max(mLoopStartIndex - 1, 0);
    }
    // Clamped before writing, so the parameters receive indices that exist in the shortened list.
    ClampMarkers();
    WriteMarkerParameters();
    RecolourPoints();
    if (!mStroke) {
        OnFunctionChanged();
        MarkPolylineDirty();
    }
    PlacePins();
}

void FunctionEditor::ClampMarkers()
{
    const int last = std::max(static_cast<int>(mPoints.size()) - 1, 0);
    mSustainIndex = std::clamp(mSustainIndex, 0, last);
    mLoopStartIndex = std::clamp(mLoopStartIndex, 0, last);
}

void FunctionEditor::WriteMarkerParameters()
{
    // The divisor is the points limit, not the current number of points, so a marker's value
    // doesn't change when other points come or go. With a limit of 72, index 10 becomes 10 / 71,
    // about 0.141; a limit of 1 gives 0 and avoids dividing by zero.
    const auto normalized = [this](int index) {
        return pointsLimit > 1 ? static_cast<float>(index) / static_cast<float>(pointsLimit - 1) : 0.0f;
    };
    if (IsBound(kSustainPoint))
        SetParamValue(IdOf(kSustainPoint), normalized(mSustainIndex), false);
    if (IsBound(kLoopStartPoint))
        SetParamValue(IdOf(kLoopStartPoint), normalized(mLoopStartIndex), false);
}

// Moves the sustain marker and writes its parameter. The index is checked against the points
// limit, not against the points present; an unbound role or a bad index changes nothing.
void FunctionEditor::SetSustainPoint(int i)
{
    if (i < 0 || static_cast<unsigned>(i) >= pointsLimit || !IsBound(kSustainPoint))
        return;
    mSustainIndex = i;
    SetParamValue(IdOf(kSustainPoint),
                  pointsLimit > 1 ? static_cast<float>(i) / static_cast<float>(pointsLimit - 1) : 0.0f, false);
    // Outside a batch the loop start is kept before the sustain: moving the sustain to 3 with the
    // loop start at 5 pulls the latter to 2. With the sustain at 0 both rest on 0.
    if (!mBatch && mLoopStartIndex >= mSustainIndex) {
        mLoopStartIndex = std::max(mSustainIndex - 1, 0);
        if (IsBound(kLoopStartPoint))
            SetParamValue(IdOf(kLoopStartPoint),
                          pointsLimit > 1 ? static_cast<float>(mLoopStartIndex) / static_cast<float>(pointsLimit - 1)
                                          : 0.0f,
                          false);
    }
    PlacePins();
    RecolourPoints();
    repaint();
}

void FunctionEditor::SetLoopStartPoint(int i)
{
    if (i < 0 || static_cast<unsigned>(i) >= pointsLimit || !IsBound(kLoopStartPoint))
        return;
    // In loopable mode a loop start placed beyond the sustain exchanges the roles: with the
    // sustain at 3, a request for 5 gives loop start 3 and sustain 5. Both parameters are then
    // written. In other modes the index is taken as it is.
    if (mMode != kLoopable || i <= mSustainIndex) {
        mLoopStartIndex = i;
    } else {
        mLoopStartIndex = mSustainIndex;
        mSustainIndex = i;
        if (IsBound(kSustainPoint))
            SetParamValue(IdOf(kSustainPoint),
                          pointsLimit > 1 ? static_cast<float>(i) / static_cast<float>(pointsLimit - 1) : 0.0f, false);
    }
    SetParamValue(IdOf(kLoopStartPoint),
                  pointsLimit > 1 ? static_cast<float>(mLoopStartIndex) / static_cast<float>(pointsLimit - 1) : 0.0f,
                  false);
    PlacePins();
    RecolourPoints();
    repaint();
}

// Carries a marker from its parameter into the view. It writes no parameter back, unlike the two
// setters above, so an incoming change causes no echo from here.
void FunctionEditor::ReadMarkerParameter(std::size_t which)
{
    IParameterController* c = ControllerOf(which);
    if (c == nullptr)
        return;
    (which == kSustainPoint ? mSustainIndex : mLoopStartIndex) = c->GetValueIndex();
    PlacePins();
    RecolourPoints();
    repaint();
}

void FunctionEditor::DoubleFunction()
{
    // Doubling must fit the limit: with a limit of 72, up to 36 points can be doubled, and 37 or
    // more leave the function as it is.
    if (pointsLimit / 2 < mPoints.size())
        return;
    for (const PointAndSegment& pair : mPoints.Duplicate(this, this))
        AdoptPair(pair);
    RecolourPoints();
    OnFunctionChanged();
    MarkPolylineDirty();
}

// Shifts the points in a circle; -1 selects one direction, any other argument the opposite one.
// Shift returns the offset by which indices moved, and the markers follow by the same offset.
void FunctionEditor::ShiftFunction(int argument)
{
    const int k = mPoints.Shift(argument == -1);
    const int count = static_cast<int>(mPoints.size());
    if (count > 0) {
        mBatch = true;
        // The second addition and remainder keep the result within 0 to count - 1 even for a
        // negative offset: sustain 0 with 4 points and k = -1 becomes 3.
        mSustainIndex = ((mSustainIndex + count + k) % count + count) % count;
        mLoopStartIndex = ((mLoopStartIndex + count + k) % count + count) % count;
        mBatch = false;
        WriteMarkerParameters();
    }
    RecolourPoints();
    OnFunctionChanged();
    MarkPolylineDirty();
    PlacePins();
}

void FunctionEditor::MirrorVertical()
{
    // Only levels change, 0.2 becoming 0.8; the order of points stays, so the marker indices
    // remain valid and aren't written again.
    for (FunctionPoint& r : mPoints)
        r.SetNormalizedPosition(r.nx, 1.0f - r.ny);
    mPoints.PlaceAllHandles();
    OnFunctionChanged();
    MarkPolylineDirty();
    repaint();
}

void FunctionEditor::MirrorHorizontalAndNotify()
{
    mPoints.MirrorHorizontal();
    OnFunctionChanged();
    MarkPolylineDirty();
    repaint();
}

// Restores the normal look of selected components first, because the two lists are what finds
// them, and then empties the lists.
void FunctionEditor::ClearSelection()
{
    for (BendableSegment* s : mSegmentSelection) {
        s->mColour = juce::Colour(curveColour);
        s->repaint();
    }
    for (DraggablePoint* p : mPointSelection) {
        p->mRing = false;
        p->mFillColour = unselectedFillColour;
        p->repaint();
    }
    mPointSelection.clear();
    mSegmentSelection.clear();
}

void FunctionEditor::DeleteSelection()
{
    // A copy is needed, since RemovePoint erases from mPointSelection and would invalidate an
    // iteration over it.
    const std::vector<DraggablePoint*> selected = mPointSelection;
    for (DraggablePoint* p : selected)
        DeleteOnePoint(p);
}

void FunctionEditor::DeleteOnePoint(DraggablePoint* point)
{
    // The index is looked up afresh for each point, because earlier removals shift the ones
    // behind. A pointer that is no longer in mPoints, for instance after a removal ended in
    // ResetFunction, gives a negative index and is skipped; it is compared, not dereferenced,
    // here.
    const int i = mPoints.IndexOf(point);
    if (i >= 0)
        RemovePoint(i);
}

// ---- parameters ----------------------------------------------------------------------------

void FunctionEditor::UpdateViewFromModel(int paramId)
{
    UpdateFromParameter(paramId);
}

// Finds the controller for the id, then applies its value to the role that matches. An unknown id
// has no effect.
void FunctionEditor::UpdateFromParameter(int paramId)
{
    // The former flag is restored at the end rather than simply cleared, so a nested call doesn't
    // end the outer update's state.
    const bool was = mUpdatingFromParameter;
    mUpdatingFromParameter = true;
    // An id of -1 must not match, because that is the value ControllerOf treats as an unbound
    // role.
    const auto is = [&](std::size_t which) { return paramId != -1 && IdOf(which) == paramId; };
    IParameterController* c = nullptr;
    for (const ParamEntry& e : GetEntries())
        if (e.paramId == paramId)
            c = e.controller.get();
    if (c != nullptr) {
        // Splits the range 0 to 1 into equal bands, one per table entry. With the 15 default
        // columns, 0.5 gives 7.5, cut to index 7, which holds 8; a value of 1 gives 15 and is
        // clamped to 14, which holds 32.
        const auto fromTable = [&](const std::vector<unsigned char>& table) -> unsigned {
            const int n = static_cast<int>(table.size());
            if (n == 0)
                return 1;
            return table[static_cast<std::size_t>(
                std::clamp(static_cast<int>(c->GetValue() * static_cast<float>(n)), 0, n - 1))];
        };
        if (is(kHorizontalGrid)) {
            mColumns = mPoints.mColumns = fromTable(mColumnTable);
            repaint();
        } else if (is(kVerticalGrid)) {
            mRows = mPoints.mRows = fromTable(mRowTable);
            repaint();
        } else if (is(kSnapToGrid)) {
            mPoints.mSnap = c->GetValue() >= 0.5f;
        } else if (is(kTensionMode)) {
            mPoints.mTensionMode = c->GetValue() > 0.5f;
            // The tension mode affects how segments are shown, so both the handles and the cached
            // polyline have to follow.
            mPoints.PlaceAllHandles();
            MarkPolylineDirty();
        } else if (is(kFeedbackPhase)) {
            mFeedbackPhase[0] = c->GetValue();
            PublishFeedback();
        } else if (is(kFeedbackSegment)) {
            mFeedbackSegment[0] = c->GetValueIndex();
            PublishFeedback();
        } else if (is(kFeedbackPhaseAdditional) && stereoFeedback) {
            mFeedbackPhase[1] = c->GetValue();
            PublishFeedback();
        } else if (is(kFeedbackSegmentAdditional) && stereoFeedback) {
            mFeedbackSegment[1] = c->GetValueIndex();
            PublishFeedback();
        } else if (is(kSustainPoint)) {
            ReadMarkerParameter(kSustainPoint);
        } else if (is(kLoopStartPoint)) {
            ReadMarkerParameter(kLoopStartPoint);
        } else if (is(kBipolar)) {
            mBipolar = c->GetValue() >= 0.5f;
            mShownBipolar = mBipolar;
            repaint();
        } else if (is(kDrawMode)) {
            // The index is kept as it is; any nonzero one shows the drawing cursor, which is ready
            // only after UpdateAfterChildrenLoading has built it.
            mDrawMode = c->GetValueIndex();
            setMouseCursor(mDrawMode != 0 ? mDrawCursor : juce::MouseCursor(juce::MouseCursor::NormalCursor));
        }
    }
    mUpdatingFromParameter = was;
}

// ---- signals and slots ----------------------------------------------------------------------

bool FunctionEditor::RegisterSignalImpl(const std::string& name)
{
    if (name == "FunctionReset") {
        // Created on the first request. A repeated request finds it, registers nothing twice and
        // still reports success. The member owns the signal and the registry receives a plain
        // pointer, so the signal must outlive its use there.
        if (!mResetSignal) {
            mResetSignal = std::make_unique<boost::signals2::signal<void()>>();
            RegisterSignal<void()>(name, mResetSignal.get());
        }
        return true;
    }
    return SmartComponent::RegisterSignalImpl(name);
}

// Registers the slot of a given name and returns whether it exists; names not handled here go to
// the base class. The lambdas capture this, so they may run only while the editor lives.
bool FunctionEditor::RegisterSlotImpl(const std::string& name)
{
    // Wraps a colour setter in a slot that takes hexadecimal text. The setter is captured by
    // value, because the slot is called long after this method has returned.
    const auto colourSlot = [&](auto apply) {
        RegisterSlot<void(const std::string&)>(name, [this, apply](const std::string& text) {
            apply(static_cast<uint32_t>(ParseHexColour(text)));
        });
        return true;
    };
    if (name == "DoubleCurve") {
        RegisterSlot<void()>(name, [this] { DoubleFunction(); });
        return true;
    }
    if (name == "Shift") {
        // Shifting moves points round the edge, which makes sense only when the edges are joined;
        // otherwise the slot is reported as absent.
        if (!edgeContinuity)
            return false;
        RegisterSlot<void(int)>(name, [this](int argument) { ShiftFunction(argument); });
        return true;
    }
    if (name == "Clear") {
        RegisterSlot<void()>(name, [this] { ResetFunction(true); });
        return true;
    }
    if (name == "SetFunctionMode") {
        RegisterSlot<void(int)>(name, [this](int mode) { SetFunctionMode(mode); });
        return true;
    }
    if (name == "MirrorVertical") {
        RegisterSlot<void()>(name, [this] { MirrorVertical(); });
        return true;
    }
    if (name == "MirrorHorizontal") {
        RegisterSlot<void()>(name, [this] { MirrorHorizontalAndNotify(); });
        return true;
    }
    if (name == "SetCurrentPresetRelativeToPresetRootFolder") {
        RegisterSlot<void(const std::string&)>(name, [this](const std::string& relative) {
            if (!IsBound(kCurrentPresetPath))
                return;
            // Joins the preset root and the relative path with a backslash where one is needed,
            // and puts the result into the path parameter; nothing is loaded here.
            std::string path = mPresetRoot;
            if (!path.empty() && !relative.empty() && path.back() != '\\')
                path += '\\';
            path += relative;
            SetParamDataFromString(IdOf(kCurrentPresetPath), path, false);
        });
        return true;
    }
    if (name == "SetCurveColor")
        return colourSlot([this](uint32_t c) {
            // Segments hold their own copy of the colour, so the existing ones are changed here,
            // while AdoptPair and ClearSelection take curveColour for later use.
            curveColour = c;
            mShownCurveColour = c;
            for (FunctionPoint& r : mPoints) {
                r.segment->mColour = juce::Colour(c);
                r.segment->repaint();
            }
            TriggerOpenGLRepaint();
            repaint();
        });
    if (name == "SetPointColor")
        return colourSlot([this](uint32_t c) {
            pointColour = c;
            SetFunctionMode(mMode);
        });
    if (name == "SetSpecificPointColor")
        return colourSlot([this](uint32_t c) {
            specificColour = c;
            SetFunctionMode(mMode);
        });
    if (name == "SetLoopColor")
        return colourSlot([this](uint32_t c) {
            mLoopColour = juce::Colour(c);
            repaint();
        });
    if (name == "SetPinColor")
        return colourSlot([this](uint32_t c) {
            mPinColour = juce::Colour(c);
            repaint();
        });
    return SmartComponent::RegisterSlotImpl(name);
}

// ---- segment owner ---------------------------------------------------------------------------

int FunctionEditor::GetPointPosition(int pointIndex)
{
    const int n = static_cast<int>(mPoints.size());
    if (n == 0)
        return 0;
    // The index wraps in both directions, so the neighbour of an end point can be asked for
    // directly: with 4 points, -1 gives point 3 and 4 gives point 0. The result is a pixel height,
    // not a level.
    return static_cast<int>(mPoints[static_cast<std::size_t>(((pointIndex % n) + n) % n)].y);
}

// Stores the tension held by a segment component as the curve value of its point, the inverse of
// TensionOfCurve: 0 becomes 0.5 and 500 becomes 0.75. Until this runs, the row still has the old
// curve.
void FunctionEditor::CommitSegmentCurve(int index)
{
    if (index < 0 || index >= static_cast<int>(mPoints.size()))
        return;
    FunctionPoint& r = mPoints[static_cast<std::size_t>(index)];
    r.curve = (1000.0f + r.segment->mCurve) * 0.5f / 1000.0f;
}

// Refreshes only what is seen, the handle and the polyline; it neither stores the curve nor
// reports a change.
void FunctionEditor::UpdateSegment(int index)
{
    mPoints.PlaceSegmentHandle(index);
    MarkPolylineDirty();
}

void FunctionEditor::SegmentCurveReset(int index, bool)
{
    // Stored before the change is reported, so that whoever reacts finds the new curve in the
    // point's row.
    CommitSegmentCurve(index);
    OnFunctionChanged();
    MarkPolylineDirty();
}

namespace {
// The editor's role list is built when the module loads.
[[maybe_unused]] const bool kFunctionEditorNamesBuilt = (FunctionEditor::ExpectedParamNames(), true);
}  // namespace

}  // namespace Korvane::JuceKorvaneLib
