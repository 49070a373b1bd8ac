/*
 * Turns mouse strokes into changes of the float values held by a data parameter, and draws the
 * result. A press opens the parameter's gesture, each drag hands an ordered range to ApplyTool,
 * and the release commits, sends and snapshots the curve before closing the gesture. Freehand and
 * zero write straight into mValues, while the other tools fill mPreview over the range. As long as
 * mStroke is set, mValues is not reloaded, so points drawn but not yet sent survive a view update.
 * RebuildPaths turns both buffers into the pixel paths that PaintContent draws.
 */
#include "jucekorvanelib/widgets/curves/CurveEditor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/ALookAndFeel.h"

namespace Korvane::JuceKorvaneLib {

CurveEditor::CurveEditor(const std::string& name, const std::vector<int>& ids, const std::vector<std::string>& titles,
                         juce::Colour colour, float glowSize, float alphaValue,
                         DeclarativeUI::IParameterControllerGenerator* generator)
    : CurveSmallView(name, ids, titles, colour, generator), mGlowSize(glowSize), mAlphaValue(alphaValue)
{
    RegisterSlot<void(int)>("SetActive", [this](int tool) { SetTool(tool); });
    RegisterSlot<void()>("Undo", [this] { Undo(); });
    RegisterSlot<void()>("Redo", [this] { Redo(); });
}

CurveEditor::~CurveEditor() = default;

CurveEditor* CurveEditor::Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    const XmlNode* style = shared.GetStyle(node);
    juce::Colour colour(0xFFFFFFFFu);
    if (const XmlAttribute* a = FindAttribute("color", node, style))
        colour = AColour::GetColourFromAttribute(a, shared);
    // The attribute may be an expression over the shared numeric constants; the fallback applies
    // only when neither the node nor its style has it.
    auto number = [&](const char* attribute, float fallback) {
        const XmlAttribute* a = FindAttribute(attribute, node, style);
        return a != nullptr ? static_cast<float>(XMLUtilsDetail::Evaluate(a, shared.mNumericConstants)) : fallback;
    };
    const float glow = number("glow-size", 1.0f);
    const float alpha = number("alpha-value", 1.0f);
    return new CurveEditor(name, params.List(), params.titles, colour, glow, alpha, shared.mControllerGenerator);
}

void CurveEditor::SetTool(int tool)
{
    // Only the tools exist; any other number would leave the mouse without one.
    if (tool >= kFreehand && tool <= kAfterExponential)
        mTool = tool;
}

juce::Point<float> CurveEditor::PenOf(const juce::MouseEvent& e) const
{
    // At least 1, so that a component without a size does not divide by zero. At width 200, x =
    // 150 gives 0.5; y is flipped, so the top edge is 1 and the bottom -1. The clamp keeps a drag
    // that leaves the component on the curve's border.
    const float w = static_cast<float>(std::max(getWidth(), 1));
    const float h = static_cast<float>(std::max(getHeight(), 1));
    return {std::clamp(2.0f * e.position.x / w - 1.0f, -1.0f, 1.0f),
            std::clamp(1.0f - 2.0f * e.position.y / h, -1.0f, 1.0f)};
}

void CurveEditor::LoadValues()
{
    // The zero tool changes mValues without sending it, so a reload in mid-stroke would bring the
    // old points back.
    if (!mStroke)
        CurveSmallView::LoadValues();
}

void CurveEditor::WriteLine(std::vector<float>& into, float xa, float ya, float xb, float yb) const
{
    // A segment without width has no slope and writes nothing, not even its own point.
    if (xa == xb)
        return;
    const bool aIsLeft = xa < xb;
    const float lo = aIsLeft ? xa : xb;
    const float hi = aIsLeft ? xb : xa;
    const float yl = aIsLeft ? ya : yb;
    const float yr = aIsLeft ? yb : ya;
    // Fractional indices of the two ends: with 5 points mHalfSpan is 2, so -1 maps to 0 and 1 to
    // 4.
    const float f = (lo + 1.0f) * mHalfSpan;
    const float e = (hi + 1.0f) * mHalfSpan;
    // Change per index. From (-1, 0) to (1, 1) over 5 points the step is 0.25, which writes 0,
    // 0.25, 0.5, 0.75 and 1.
    const float step = e > f ? (yr - yl) / (e - f) : 0.0f;
    const int first = std::max(0, static_cast<int>(std::lround(f)));
    const int last = std::min(static_cast<int>(into.size()) - 1, static_cast<int>(std::lround(e)));
    float value = yl;
    for (int i = first; i <= last; ++i, value += step)
        into[static_cast<std::size_t>(i)] = value;
}

void CurveEditor::SendCurve(bool notify)
{
    if (mCurveParamId == -1 || mValues.empty())
        return;
    // The size is in bytes, and the pointer refers to mValues' own storage, so it holds only until
    // that vector is next resized or replaced.
    SetParamData(mCurveParamId,
                 {reinterpret_cast<const uint8_t*>(mValues.data()), static_cast<int32_t>(mValues.size() * sizeof(float))},
                 notify);
}

void CurveEditor::ResetRange()
{
    // Both ends at 0 map to the same middle index. The preview loops run from a + 1 to b and so
    // cover nothing, which is how an empty range is expressed.
    mRangeX0 = mRangeX1 = mRangeY0 = mRangeY1 = 0.0f;
}

void CurveEditor::mouseDown(const juce::MouseEvent& e)
{
    if (!mEditable)
        return;
    // The first freehand or zero segment starts from the press, not from where the previous stroke
    // ended.
    mPressPoint = mLastPen = PenOf(e);
    // A new press starts another exponential; left in the after state, ApplyTool would draw
    // nothing.
    if (mTool == kAfterExponential)
        mTool = kExponential;
    mStroke = true;
    if (mCurveParamId != -1)
        GetParameterController(mCurveParamId)->BeginGesture();
}

void CurveEditor::ApplyTool(juce::Point<float> pen)
{
    const int a = IndexOfX(mRangeX0);
    const int b = IndexOfX(mRangeX1);
    const int n = mPointCount;
    // The buffer must span the whole curve before any tool indexes it.
    mPreview.resize(static_cast<std::size_t>(n), 0.0f);
    auto each = [&](auto&& f) {
        for (int i = std::max(a, 0); i <= b && i < n; ++i)
            f(i);
    };
    const float span = static_cast<float>(b - a);
    switch (mTool) {
    case kFreehand:
        WriteLine(mValues, mLastPen.x, mLastPen.y, pen.x, pen.y);
        SendCurve(false);
        mFreehandActive = true;
        mLastPen = pen;
        // With the range emptied, the release copies no preview over the points just written.
        ResetRange();
        return;
    case kLine:
        WriteLine(mPreview, mRangeX0, mRangeY0, mRangeX1, mRangeY1);
        break;
    case kExponential: {
        const float k = mCurvature;
        // Dividing by this makes the curve start at 0 on the left and reach exactly pen.y on the
        // right. With a curvature of 1 the halfway point is already at about 0.62 of pen.y.
        const float norm = 1.0f - std::exp(-k);
        each([&](int i) {
            const float t = span > 0.0f ? static_cast<float>(i - a) / span : 0.0f;
            mPreview[static_cast<std::size_t>(i)] = pen.y * (1.0f - std::exp(-k * t)) / norm;
        });
        break;
    }
    case kSine: {
        // One full turn across the range; a negative pen.y turns the wave upside down.
        const float step = span > 0.0f ? 6.2831855f / span : 0.0f;
        float phase = 0.0f;
        each([&](int i) {
            mPreview[static_cast<std::size_t>(i)] = std::sin(phase) * pen.y;
            phase += step;
        });
        break;
    }
    case kNoise:
        each([&](int i) {
            // The noise is added to the committed curve, not to the last preview, so it does not
            // pile up from drag to drag. The scaled seed stays within about 0.21 either way, times
            // pen.y.
            mPreview[static_cast<std::size_t>(i)] =
                mValues[static_cast<std::size_t>(i)] + static_cast<float>(static_cast<double>(mNoiseSeed) * 1e-10) * pen.y;
            // Computed unsigned because the product overflows, which is defined to wrap only for
            // unsigned types.
            mNoiseSeed = static_cast<int32_t>(static_cast<uint32_t>(mNoiseSeed) * 196314165u + 907633515u);
        });
        break;
    case kSquare:
        // The left half gets -pen.y: for a = 10 and b = 20 that is 10 to 14, and 15 to 20 get
        // pen.y.
        each([&](int i) {
            mPreview[static_cast<std::size_t>(i)] =
                static_cast<float>(i) < static_cast<float>(a) + span * 0.5f ? -pen.y : pen.y;
        });
        break;
    case kZero:
        // Unlike freehand, this is not sent while dragging; the release sends it.
        WriteLine(mValues, mLastPen.x, 0.0f, pen.x, 0.0f);
        mLastPen = pen;
        ResetRange();
        return;
    default:
        return;
    }
    mPreviewActive = true;
}

void CurveEditor::mouseDrag(const juce::MouseEvent& e)
{
    if (!mEditable || !IsCurveParamDataValid())
        return;
    const juce::Point<float> pen = PenOf(e);
    // The range is rebuilt from the press point on every drag, so it can shrink again or change
    // sides.
    mRangeX0 = mPressPoint.x;
    mRangeY0 = mPressPoint.y;
    mRangeX1 = pen.x;
    mRangeY1 = pen.y;
    // Each height moves with its x, otherwise a line drawn leftwards would be mirrored.
    if (mRangeX0 > mRangeX1) {
        std::swap(mRangeX0, mRangeX1);
        std::swap(mRangeY0, mRangeY1);
    }
    ApplyTool(pen);
    UpdateViewFromModel(-1);
    repaint();
}

void CurveEditor::mouseUp(const juce::MouseEvent& e)
{
    if (!mEditable)
        return;
    if (IsCurveParamDataValid()) {
        mSavedRangeX0 = mRangeX0;
        mSavedRangeX1 = mRangeX1;
        mReleasePoint = PenOf(e);
        // Read before ResetRange below empties the range.
        const int a = IndexOfX(mRangeX0);
        const int b = IndexOfX(mRangeX1);
        mPreview.resize(static_cast<std::size_t>(mPointCount), 0.0f);
        // Starts after a, just as RebuildPaths draws the preview, so the release keeps what was on
        // screen.
        for (int i = std::max(a + 1, 0); i <= b && i < mPointCount; ++i)
            mValues[static_cast<std::size_t>(i)] = mPreview[static_cast<std::size_t>(i)];
        if (mTool == kExponential)
            mTool = kAfterExponential;
        ResetRange();
        mPressPoint = {};
        mPreviewActive = false;
        SendCurve(false);
        TakeSnapshot();
        mFreehandActive = false;
    }
    // Cleared only after SendCurve: from here on RebuildPaths reloads from the parameter, which
    // before the sending did not have the committed preview.
    mStroke = false;
    // The preview is now part of the curve: drawn as such without waiting
    // for the parameter's echo.
    if (mCurveParamId != -1)
        RebuildPaths();
    repaint();
    // Outside the validity check, so the gesture is closed even when the data no longer fits.
    if (mCurveParamId != -1)
        GetParameterController(mCurveParamId)->EndGesture();
}

void CurveEditor::TakeSnapshot()
{
    if (!IsCurveParamDataValid())
        return;
    // The top of the undo stack is the current curve, so an unchanged curve adds no step.
    if (!mUndoStack.empty() && mUndoStack.back() == mValues)
        return;
    mUndoStack.push_back(mValues);
    mRedoStack.clear();
    mRedoStack.push_back(mValues);
}

void CurveEditor::Undo()
{
    // The top entry is the curve on display; going back needs one beneath it. From A, B the B
    // moves to the redo stack and A becomes the curve.
    if (mUndoStack.size() < 2)
        return;
    // Set before sending, so that the next UpdateViewFromModel takes no snapshot, which could
    // clear the redo stack.
    mUndoRedoActive = true;
    std::vector<float> last = std::move(mUndoStack.back());
    mUndoStack.pop_back();
    mValues = mUndoStack.back();
    mRedoStack.push_back(std::move(last));
    SendCurve(true);
}

void CurveEditor::Redo()
{
    if (mRedoStack.empty())
        return;
    mUndoRedoActive = true;
    std::vector<float> r = std::move(mRedoStack.back());
    mRedoStack.pop_back();
    // Copied first, because the next line moves r away.
    mValues = r;
    mUndoStack.push_back(std::move(r));
    SendCurve(true);
}

void CurveEditor::UpdateAfterChildrenLoading()
{
    // The base sets the point count, and throws without a curve parameter, in which case mLoaded
    // stays false.
    CurveSmallView::UpdateAfterChildrenLoading();
    mLoaded = true;
}

void CurveEditor::RebuildPaths()
{
    mCurvePath.clear();
    mFillPath.clear();
    mPreviewPath.clear();
    if (!IsCurveParamDataValid())
        return;
    LoadValues();
    const int n = mPointCount;
    mPreview.resize(static_cast<std::size_t>(n), 0.0f);
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // Pixels per point. n is at least 1 here, since IsCurveParamDataValid refuses data shorter
    // than one float.
    const float o = w / static_cast<float>(n);
    auto y = [this](int i) { return static_cast<float>(YOf(ValueAt(QuantizedIndex(i)))); };
    auto p = [this](int i) { return static_cast<float>(YOf(mPreview[static_cast<std::size_t>(QuantizedIndex(i))])); };
    const int a = IndexOfX(mRangeX0);
    const int b = IndexOfX(mRangeX1);
    float lastY = y(0);
    mCurvePath.startNewSubPath(0.0f, lastY);
    // The fill starts and ends at half height, the level of value 0, so it spans the area between
    // the curve and zero.
    mFillPath.startNewSubPath(0.0f, h / 2.0f);
    for (int i = 0; i <= std::min(a, n - 1); ++i) {
        lastY = y(i);
        mCurvePath.lineTo(static_cast<float>(i) * o, lastY);
        mFillPath.lineTo(static_cast<float>(i) * o, lastY);
    }
    // Starts at the last curve point, so the two differently coloured paths join.
    mPreviewPath.startNewSubPath(static_cast<float>(a) * o, lastY);
    if (mPreviewActive || mTool == kAfterExponential) {
        for (int i = a + 1; i <= b && i < n; ++i) {
            lastY = p(i);
            mPreviewPath.lineTo(static_cast<float>(i) * o, lastY);
            mFillPath.lineTo(static_cast<float>(i) * o, lastY);
        }
    }
    // Picks up where the preview ended; with an empty range it simply continues the first part.
    mCurvePath.startNewSubPath(static_cast<float>(b) * o, lastY);
    for (int i = b + 1; i < n; ++i) {
        lastY = y(i);
        mCurvePath.lineTo(static_cast<float>(i) * o, lastY);
        mFillPath.lineTo(static_cast<float>(i) * o, lastY);
    }
    mFillPath.lineTo(w, h / 2.0f);
}

void CurveEditor::UpdateViewFromModel(int)
{
    UpdateQuantization();
    // Loads mValues, which both UpdateRemanence and TakeSnapshot below read.
    if (mCurveParamId != -1)
        RebuildPaths();
    UpdateRemanence();
    // Freehand sends on every drag; without its flag each small segment could become an undo step
    // of its own.
    if (!mFreehandActive && !mUndoRedoActive)
        TakeSnapshot();
    mUndoRedoActive = false;
    repaint();
}

void CurveEditor::UpdateChildrenBounds()
{
    CurveSmallView::UpdateChildrenBounds();
    // A resize can come before loading, when there is no point count to build paths with.
    if (!mLoaded)
        return;
    UpdateQuantization();
    UpdateRemanence();
    RebuildPaths();
}

void CurveEditor::PaintContent(juce::Graphics& g)
{
    // Strokes grow with the component: at 1.5 times the height it had on loading, a width of 3
    // becomes 4.5.
    const float s = mReferenceHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight) : 1.0f;
    if (isEnabled()) {
        ALookAndFeel& lf = CSingleton<ALookAndFeel>::GetInstance();
        const float glow = mGlowSize * 50.0f * s;
        lf.DrawGlowingPath(g, mCurvePath, 3.0f * s, glow, mColour);
        // The fill stays faint: an alpha value of 0.5 gives 0.15, or 38 of 255.
        const float a = mAlphaValue * 0.3f;
        const uint8_t alpha = a <= 0.0f ? 0 : a >= 1.0f ? 255 : static_cast<uint8_t>(std::lround(a * 255.0f));
        g.setColour(mColour.withAlpha(alpha));
        g.fillPath(mFillPath);
        lf.DrawGlowingPath(g, mPreviewPath, 3.0f * s, glow, mPreviewColour);
        g.setColour(mLightColour);
        g.fillPath(mDotsPath);
        lf.DrawGlowingPath(g, mDotsPath, 3.0f * s, glow, mLightColour);
        // Each older step keeps 0.8 of the alpha before it: 255, 204, 163. The first path stays
        // empty, so the newest visible one has 204.
        int historyAlpha = 255;
        for (const juce::Path& path : mHistoryPaths) {
            g.setColour(mLightColour.withAlpha(static_cast<uint8_t>(historyAlpha)));
            g.strokePath(path, juce::PathStrokeType(6.0f * s));
            historyAlpha = std::min(255, static_cast<int>(std::lround(static_cast<float>(historyAlpha) * 0.8f)));
        }
        return;
    }
    // When disabled, only the curve and its fill are drawn, at about 5 percent opacity, without
    // preview, dots or history.
    g.setColour(mColour.withAlpha(static_cast<uint8_t>(13)));
    g.strokePath(mCurvePath, juce::PathStrokeType(6.0f * s));
    g.fillPath(mFillPath);
}

}  // namespace Korvane::JuceKorvaneLib
