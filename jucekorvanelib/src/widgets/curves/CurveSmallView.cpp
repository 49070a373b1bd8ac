/*
 * Draws a curve stored as raw floats in a data parameter, optionally stepped by a quantization,
 * with per-voice position trails or a gradient that fades behind a moving head. The constructor
 * assigns the parameter ids by title, and UpdateAfterChildrenLoading then takes the point count
 * from the size of the data. The index conversions and buffers depend on that count, so it has to
 * run before the first view update. UpdateViewFromModel loads the values and rebuilds the paths
 * and the gradient; PaintContent only strokes what was prepared.
 */
#include "jucekorvanelib/widgets/curves/CurveSmallView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"

namespace Korvane::JuceKorvaneLib {

CurveSmallView::CurveSmallView(const std::string& name, const std::vector<int>& ids,
                               const std::vector<std::string>& titles, juce::Colour colour,
                               DeclarativeUI::IParameterControllerGenerator* generator)
    : SmartComponent(name), IViewControlled(generator, ids, this), mColour(colour), mLightColour(Lighten(colour))
{
    // Ids and titles are matched by position. An id without a title or with an unknown one is
    // logged and left unused; if a title occurs twice, the last id wins.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::string title = i < titles.size() ? titles[i] : std::string();
        const int id = ids[i];
        if (title == "Curve")
            mCurveParamId = id;
        else if (title == "Remanence")
            mRemanenceParamId = id;
        else if (title == "Quantization")
            mQuantizationParamId = id;
        else if (title == "Tracking")
            mTrackingParamId = id;
        else if (title == "Active")
            mActiveParamId = id;
        else
            KLOG_LOC("parameters", kLogError, "Invalid param name for curve view");
    }
}

CurveSmallView::~CurveSmallView() = default;

CurveSmallView* CurveSmallView::Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    const XmlNode* style = shared.GetStyle(node);
    juce::Colour colour(0xFFFFFFFFu);
    if (const XmlAttribute* a = FindAttribute("color", node, style))
        colour = AColour::GetColourFromAttribute(a, shared);
    return new CurveSmallView(name, params.List(), params.titles, colour, shared.mControllerGenerator);
}

juce::Colour CurveSmallView::Lighten(juce::Colour colour)
{
    // Moves a channel two sevenths of the way to 255, rounding down: 0 becomes 72 and 255 stays.
    // Alpha is left as it is.
    auto up = [](uint8_t c) { return static_cast<uint8_t>(static_cast<int>(255.0f - (255.0f - c) * 0.71428573f)); };
    return juce::Colour(up(colour.getRed()), up(colour.getGreen()), up(colour.getBlue()), colour.getAlpha());
}

int CurveSmallView::QuantStepOfIndex(int index)
{
    // Index 1 gives 16 and index 7 gives 2; any other index gives 0, which QuantizedIndex takes as
    // no quantization.
    static constexpr int kSteps[] = {16, 12, 8, 6, 4, 3, 2};
    return index >= 1 && index <= 7 ? kSteps[index - 1] : 0;
}

int CurveSmallView::QuantizedIndex(int i) const
{
    // Width of a step in points. With mQuantStep 12 it is 4, so points 8 to 11 all read the value
    // of point 8. Every table entry divides 48 evenly, so the result is never greater than i.
    const float step = mQuantStep != 0 ? 48.0f / static_cast<float>(mQuantStep) : 1.0f;
    const int whole = std::max(1, static_cast<int>(step));
    return static_cast<int>(static_cast<float>(i / whole) * step);
}

int CurveSmallView::YOf(float v) const
{
    const int h = getHeight();
    // Value 1 is the top, 0 the middle and -1 the bottom: at height 100, 0.5 lands on 25. Values
    // outside that range are held at the edges.
    int y = static_cast<int>((1.0f - v) * static_cast<float>(h) * 0.5f);
    if (y < 1)
        y = 0;
    return std::min(y, h);
}

int CurveSmallView::IndexOfX(float x) const
{
    // Maps -1 to the first point and 1 to the last; x = 0 with 5 points gives index 2.
    return static_cast<int>(std::lround((x + 1.0f) * mHalfSpan));
}

uint8_t CurveSmallView::AlphaOfAge(int32_t age)
{
    // Opacity falls in a straight line from age 0 to 100: age 20 gives 204, and from 100 on the
    // point is invisible.
    if (static_cast<float>(age) * 0.01f >= 1.0f)
        return 0;
    if (age <= 0)
        return 255;
    return static_cast<uint8_t>(std::lround(255.0f - static_cast<float>(age) * 2.55f));
}

bool CurveSmallView::IsCurveParamDataValid()
{
    if (mCurveParamId == -1)
        return false;
    DeclarativeUI::IParameterController* c = GetParameterController(mCurveParamId);
    const DeclarativeUI::DataView data = c != nullptr ? c->GetData() : DeclarativeUI::DataView{};
    if (data.data == nullptr) {
        KLOG_LOC("parameters", kLogError, "Data not found for parameter");
        return false;
    }
    // The point count is fixed at loading, so data that has since changed size is refused rather
    // than read with the old count. The minimum of 4 bytes also rules out an empty curve, which
    // lets callers divide by the count.
    if (data.size >= 4 && data.size / 4 == mPointCount)
        return true;
    // The controller cannot be null here, since the data came from it.
    KLOG_LOC("parameters", kLogError, "Data number incorrect", c->GetName());
    return false;
}

void CurveSmallView::LoadValues()
{
    const DeclarativeUI::DataView data = GetParameterController(mCurveParamId)->GetData();
    // Zeroed at full size first, so that ValueAt has every point even when the data does not fit.
    mValues.assign(static_cast<std::size_t>(mPointCount), 0.0f);
    if (data.data != nullptr && data.size / 4 == mPointCount)
        std::memcpy(mValues.data(), data.data, static_cast<std::size_t>(mPointCount) * sizeof(float));
}

void CurveSmallView::UpdateQuantization()
{
    if (mQuantizationParamId == -1)
        return;
    // Without the parameter, the return above leaves the step as it was.
    mQuantStep = QuantStepOfIndex(GetParameterController(mQuantizationParamId)->GetValueIndex());
}

void CurveSmallView::UpdateAfterChildrenLoading()
{
    // Later code uses the curve's controller without checking the id, so a missing one stops the
    // loading here.
    if (mCurveParamId == -1)
        throw CException("Not curve param id for curve-small-view " + GetComponentName(),
                         "Korvane::JuceKorvaneLib::CurveSmallView::UpdateAfterChildrenLoading", __LINE__);
    const DeclarativeUI::DataView data = GetParameterController(mCurveParamId)->GetData();
    mPointCount = data.size / 4;
    // Half the index distance between the first and last point; 128 points give 63.5.
    mHalfSpan = static_cast<float>(mPointCount - 1) * 0.5f;
    // One history step for every 128 bytes: 1280 bytes give 10. UpdateRemanence checks the size
    // again against kVoices.
    if (mRemanenceParamId != -1)
        mHistoryLength =
            static_cast<int>(static_cast<float>(GetParameterController(mRemanenceParamId)->GetData().size) * 0.0078125f);
    if (mTrackingParamId != -1) {
        // Age 0 is fully opaque, so the curve starts out visible all along.
        mAges.assign(static_cast<std::size_t>(std::max(mPointCount, 0)), 0);
        mHeadIndex = 0;
    }
    // The height at loading becomes the unit by which dot sizes are later scaled.
    mReferenceHeight = getHeight();
    mValues.assign(static_cast<std::size_t>(std::max(mPointCount, 0)), 0.0f);
}

void CurveSmallView::UpdateViewFromModel(int)
{
    UpdateQuantization();
    mCurvePath.clear();
    // The path is already cleared, so with unusable data no curve is drawn instead of an outdated
    // one.
    if (!IsCurveParamDataValid())
        return;
    LoadValues();
    const int n = mPointCount;
    mCurvePath.startNewSubPath(0.0f, static_cast<float>(YOf(ValueAt(0))));
    // x is the point index here and is stretched to the width below; y is in pixels already, hence
    // the scale of 1.
    for (int i = 0; i < n; ++i)
        mCurvePath.lineTo(static_cast<float>(i), static_cast<float>(YOf(ValueAt(QuantizedIndex(i)))));
    mCurvePath.applyTransform(juce::AffineTransform::scale(static_cast<float>(getWidth()) / static_cast<float>(n), 1.0f));
    // Has to follow LoadValues, because the trails are placed on the loaded values.
    UpdateRemanence();
    UpdateTracking();
    repaint();
}

void CurveSmallView::UpdateRemanence()
{
    if (mRemanenceParamId == -1)
        return;
    mHistoryPaths.clear();
    mDotsPath.clear();
    if (mHistoryLength == 0)
        return;
    const DeclarativeUI::DataView data = GetParameterController(mRemanenceParamId)->GetData();
    if (data.data == nullptr) {
        KLOG_LOC("parameters", kLogError, "Data not found for parameter");
        return;
    }
    const int n = mHistoryLength;
    // The data holds one row of n positions per voice, the current one first; a block too short
    // for all rows draws nothing.
    const std::size_t entries = static_cast<std::size_t>(kVoices) * static_cast<std::size_t>(n);
    if (static_cast<std::size_t>(data.size) < entries * sizeof(float))
        return;
    std::vector<float> positions(entries);
    std::memcpy(positions.data(), data.data, entries * sizeof(float));
    if (mValues.size() != static_cast<std::size_t>(mPointCount))
        return;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float s = mReferenceHeight > 0 ? h / static_cast<float>(mReferenceHeight) : 1.0f;
    const int count = mPointCount;
    auto yAt = [this](int k) { return static_cast<float>(YOf(ValueAt(QuantizedIndex(k)))); };
    // Entries that do not name a curve point (beyond the last point, or
    // negative) are skipped: a voice whose current entry is one draws
    // nothing, a history step to one is left out.
    auto onCurve = [count](int k) { return k >= 0 && k < count; };
    // One path per history step, shared by all voices, so that PaintContent can give each step its
    // own alpha. Path 0 stays empty because the current position is a dot.
    mHistoryPaths.resize(static_cast<std::size_t>(n));
    for (int j = 0; j < kVoices; ++j) {
        const float* voice = positions.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(n);
        int k = static_cast<int>(voice[0]);
        // A voice at point 0 is skipped just like one at -1.
        if (k == -1 || k == 0 || !onCurve(k))
            continue;
        // Placed in pixels at once, since the scaling at the end covers only the history paths and
        // would squash the circle.
        mDotsPath.addEllipse(static_cast<float>(k) * w / static_cast<float>(count) - 8.0f * s, yAt(k) - 8.0f * s,
                             16.0f * s, 16.0f * s);
        for (int l = 1; l < n; ++l) {
            const int t = static_cast<int>(voice[l]);
            if (!onCurve(t))
                continue;
            juce::Path& path = mHistoryPaths[static_cast<std::size_t>(l)];
            // Trails run from the newer point k back to the older t: 40 and 37 trace 40, 39, 38,
            // 37. If the older point lies further right, the position jumped back, and no line is
            // drawn across the curve.
            if (k < t) {
                path.startNewSubPath(static_cast<float>(t), yAt(t));
            } else {
                path.startNewSubPath(static_cast<float>(k), yAt(k));
                for (int m = k; m >= t; --m)
                    path.lineTo(static_cast<float>(m), yAt(m));
            }
            // The next step continues from here; after a skipped entry k still holds the last
            // usable point.
            k = t;
        }
    }
    const auto scale = juce::AffineTransform::scale(w / static_cast<float>(count), 1.0f);
    for (juce::Path& path : mHistoryPaths)
        path.applyTransform(scale);
}

void CurveSmallView::UpdateTracking()
{
    if (mTrackingParamId == -1)
        return;
    if (mActiveParamId != -1) {
        mActive = GetParameterController(mActiveParamId)->GetValue() > 0.0f;
        // Returns before the ageing, so the trail stands still while inactive.
        if (!mActive)
            return;
    }
    const int n = mPointCount;
    if (n <= 0 || mAges.size() != static_cast<std::size_t>(n))
        return;
    // Ages count calls, not time, so the fade is as fast as the view updates. The cap keeps them
    // from growing without end.
    for (int32_t& age : mAges)
        age = std::min(age + 1, kMaxAge);
    float v = GetParameterController(mTrackingParamId)->GetValue();
    int direction = 0;
    // The direction is packed into the value as an offset of 100: 100.25 is position 0.25 moving
    // right, -99.5 is position 0.5 moving left, and anything from -50 to 50 has no direction.
    if (v > 50.0f) {
        direction = 1;
        v -= 100.0f;
    } else if (v < -50.0f) {
        direction = -1;
        v += 100.0f;
    }
    mDirection = direction;
    const int h = static_cast<int>(std::lround((v + 1.0f) * mHalfSpan));
    const int p = mHeadIndex;
    auto reset = [this](int from, int to) {
        for (int i = from; i <= to; ++i)
            mAges[static_cast<std::size_t>(i)] = 0;
    };
    // A head beyond the curve (a value outside [-1, 1]) marks nothing and
    // leaves the last head where it was.
    if (h >= 0 && h < n) {
        // The whole stretch since the last head is refreshed, as one update may pass many points.
        // A move against the direction counts as wrapping round: with 128 points, going right from
        // 120 to 5 refreshes 120 to 127 and 0 to 4. Without a direction all points are refreshed.
        if (direction == 0)
            reset(0, n - 1);
        else if (p == h)
            reset(p, p);
        else if (direction == 1 && p < h)
            reset(p, h);
        else if (direction == 1)
            reset(p, n - 1), reset(0, h - 1);
        else if (p > h)
            reset(h, p);
        else
            reset(0, p - 1), reset(h, n - 1);
        mHeadIndex = h;
    }

    const float w = static_cast<float>(getWidth());
    auto colourOf = [this](int32_t age) { return mColour.withAlpha(AlphaOfAge(age)); };
    auto age = [this](int i) { return mAges[static_cast<std::size_t>(i)]; };
    const float fn = static_cast<float>(n);
    // Every visible point has the same opacity without a direction, so one solid colour is enough.
    if (direction == 0) {
        mTrackingGradient = juce::ColourGradient(mColour.withAlpha(static_cast<uint8_t>(255)), 0.0f, 0.0f,
                                                 mColour.withAlpha(static_cast<uint8_t>(255)), w, 0.0f, false);
        return;
    }
    mTrackingGradient = juce::ColourGradient(colourOf(age(0)), 0.0f, 0.0f, colourOf(age(n - 1)), w, 0.0f, false);
    auto stop = [&](int i, int32_t a) {
        // Gradient positions are fractions of the width, from 0 to 1.
        mTrackingGradient.addColour(std::clamp(static_cast<double>(i) / fn, 0.0, 1.0), colourOf(a));
    };
    // Counts the points since the last stop, so that a long fade gets a few stops rather than one
    // for each point.
    int c = 0;
    bool inRun = false;
    if (direction == 1) {
        for (int i = 0; i + 1 < n; ++i, ++c) {
            // Moving right, the trail gets younger towards the head. A stop marks the start of
            // that run, and more follow once over 10 points have passed.
            if (!inRun && age(i + 1) < age(i)) {
                stop(i, age(i));
                inRun = true;
                c = 0;
            } else if (c > 10 && age(i + 1) < age(i)) {
                stop(i, age(i + 1));
                c = 0;
            }
            // The age jumps up just past the head; stops on two neighbouring points keep that edge
            // sharp instead of blending it.
            if (age(i) < age(i + 1)) {
                stop(i, age(i));
                stop(i + 1, age(i + 1));
                inRun = false;
                c = 0;
            }
        }
    } else {
        // The same scan mirrored for a head moving left, from the last point down, with m - 1 as
        // the next point.
        for (int m = n - 1; m >= 1; --m, ++c) {
            const int i = m - 1;
            if (!inRun && age(i) < age(i + 1)) {
                stop(m, age(i + 1));
                inRun = true;
                c = 0;
            } else if (c > 10 && age(i) < age(i + 1)) {
                stop(m, age(i));
                c = 0;
            }
            if (age(i + 1) < age(i)) {
                stop(m, age(i + 1));
                stop(m - 1, age(i));
                inRun = false;
                c = 0;
            }
        }
    }
}

void CurveSmallView::PaintContent(juce::Graphics& g)
{
    if (mRemanenceParamId != -1) {
        // The trails go beneath the curve and are drawn even when tracking is inactive, which
        // hides only the curve itself.
        int alpha = 255;
        for (const juce::Path& path : mHistoryPaths) {
            g.setColour(mLightColour.withAlpha(static_cast<uint8_t>(alpha)));
            g.strokePath(path, juce::PathStrokeType(1.5f));
            alpha = std::min(255, static_cast<int>(std::lround(static_cast<float>(alpha) * 0.8f)));
        }
    }
    if (mTrackingParamId == -1) {
        g.setColour(mColour);
    } else {
        if (!mActive)
            return;
        g.setGradientFill(mTrackingGradient);
    }
    g.strokePath(mCurvePath, juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

}  // namespace Korvane::JuceKorvaneLib
