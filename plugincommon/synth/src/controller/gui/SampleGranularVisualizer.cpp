/*
 * Turns parameter notifications and sample changes into the regions, marker and grain lines drawn
 * around a waveform. UpdateViewFromModel and ReadGrains store new values and set dirty flags on
 * the notifying side. RenderOpenGLContent calls UpdateDrawingData to turn the marked values into
 * pixel coordinates before the base class renders, and the draw overrides work from those. The
 * zoom range ties it together: a change to it goes through ZoomToTrim, which marks everything,
 * because each pixel position is measured from the zoom start. Mouse drags write a parameter and
 * leave the drawing state alone, so the marker moves when the start position is notified back.
 */
#include "plugincommon/synth/controller/gui/SampleGranularVisualizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include <juce_opengl/juce_opengl.h>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "plugincommon/synth/controller/gui/OscViewNames.h"

namespace Korvane::PluginCommon {

using namespace juce::gl;
using JuceKorvaneLib::MultiSampleMemory;
using JuceKorvaneLib::SampleSlotData;
using JuceKorvaneLib::DeclarativeUI::ParamList;
using JuceKorvaneLib::DeclarativeUI::SShared;
namespace GLU = JuceKorvaneLib::OpenGLGraphicalUtility;

namespace {

// The place the two construction errors name.
constexpr const char* kGranularSource = "SampleGranularVisualizer";
// Fixed numbers handed to CException beside the source name; they do not follow the checks when
// code is moved.
constexpr int kFeedbackCheckLine = 25;
constexpr int kViewsCheckLine = 30;

}  // namespace

// The order of the names has to match the Param enumerators, because GetOrderedId is called with
// those enumerators and UpdateViewFromModel switches on the index as one of them.
const std::vector<std::string>& SampleGranularVisualizer::ExpectedNames()
{
    static const std::vector<std::string> names(OscViewNames::kSampleGranularParams.begin(), OscViewNames::kSampleGranularParams.end());
    return names;
}

SampleGranularVisualizer::SampleGranularVisualizer(
    const std::string& name, MultiSampleMemory* memory, uint64_t listenSlot,
    JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator, const ParamList& params)
    : SampleViewer(name, memory, listenSlot),
      IViewControlledWithParamList(generator, this, params.WithParamNames(ExpectedNames()))
{
    // An id of -1 means the parameter is not bound, which is accepted; a bound one has to be a
    // data block of exactly 4 + 2 * 4 * 20 = 164 bytes, the layout ReadGrains copies from.
    const int grains = GetOrderedId(kGrainsFeedback);
    if (grains != -1) {
        const auto* c = GetParameterController(grains);
        if (!c->IsData() || c->GetDataSize() != kGrainBlockSize)
            throw CException("SGSampleView : Grain Feedback param is not a data of valid size.", kGranularSource,
                             kFeedbackCheckLine);
    }
    const int views = GetOrderedId(kEditMode);
    if (views != -1 && GetParameterController(views)->GetNbValues() != 3)
        throw CException("SGSampleView : invalid nb of views.", kGranularSource, kViewsCheckLine);
}

SampleGranularVisualizer::~SampleGranularVisualizer() = default;

void SampleGranularVisualizer::ReadWidgetAttributes(const XmlNode* node, const XmlNode* styleNode, SShared& shared)
{
    SampleViewer::ReadWidgetAttributes(node, styleNode, shared);
    using JuceKorvaneLib::AColour;
    if (const XmlAttribute* a = JuceKorvaneLib::FindAttribute("marker-color", node, styleNode))
        mMarkerColour = AColour::GetColourFromAttribute(a, shared);
    if (const XmlAttribute* a = JuceKorvaneLib::FindAttribute("loop-color", node, styleNode))
        mLoopColour = AColour::GetColourFromAttribute(a, shared);
}

const JuceKorvaneLib::AttributeDescriptionMap& SampleGranularVisualizer::GetAttributeDescriptions() const
{
    using V = SampleGranularVisualizer;
    // Built once, by the first instance that asks, and then shared by all of them, so nothing in
    // it may depend on one object's state.
    static const JuceKorvaneLib::AttributeDescriptionMap map = [this] {
        // The qualified call matters: a virtual call would come back to this function while its
        // static is still being initialized.
        JuceKorvaneLib::AttributeDescriptionMap m = SampleViewer::GetAttributeDescriptions();
        m.name = "sample-granular-visualizer";
        m.AddColourAccessors("marker-color", &V::GetMarkerColourAttribute, &V::SetMarkerColourAttribute);
        m.AddColourAccessors("loop-color", &V::GetLoopColourAttribute, &V::SetLoopColourAttribute);
        return m;
    }();
    return map;
}

void SampleGranularVisualizer::SetMarkerColourAttribute(juce::Colour c)
{
    if (c == mMarkerColour)
        return;
    mMarkerColour = c;
    repaint();
    TriggerOpenGLRepaint();
}

void SampleGranularVisualizer::SetLoopColourAttribute(juce::Colour c)
{
    if (c == mLoopColour)
        return;
    mLoopColour = c;
    repaint();
    TriggerOpenGLRepaint();
}

bool SampleGranularVisualizer::IsShown() const
{
    return mMemory != nullptr && !mMemory->IsSlotEmpty(mListenedSlot);
}

// Takes the lock because the count is written together with the slots and positions in ReadGrains.
uint32_t SampleGranularVisualizer::GetGrainCount() const
{
    const std::lock_guard<std::mutex> lock(mGrainMutex);
    return mGrainCount;
}

float SampleGranularVisualizer::Normalized(std::size_t position)
{
    const int id = GetOrderedId(position);
    return id == -1 ? 0.0f : GetParameterController(id)->GetValue();
}

// Copies the block into locals first and takes the lock just to compare and store, so the drawing
// side waits as little as possible. A missing or short block leaves the count at zero, which
// clears the grains shown before.
void SampleGranularVisualizer::ReadGrains(int paramId)
{
    const JuceKorvaneLib::DeclarativeUI::DataView block = GetParameterController(paramId)->GetData();
    uint32_t count = 0;
    std::array<float, kMaxGrains> slots{}, positions{};
    // A block shorter than its layout carries no grain.
    if (block.data != nullptr && block.size >= kGrainBlockSize) {
        std::memcpy(&count, block.data, sizeof count);
        // The block has room for 20 grains: a larger count names grains
        // that are not there, so only the first 20 are taken.
        count = std::min<uint32_t>(count, kMaxGrains);
        std::memcpy(slots.data(), block.data + 4, count * sizeof(float));
        // The positions start after room for all 20 slots, at byte 4 + 80 = 84, whatever the count
        // is. With a count of 3, 12 bytes are read at offset 4 and 12 at offset 84.
        std::memcpy(positions.data(), block.data + 4 + 4 * kMaxGrains, count * sizeof(float));
    }
    bool changed = false;
    {
        const std::lock_guard<std::mutex> lock(mGrainMutex);
        if (count != mGrainCount ||
            !std::equal(slots.begin(), slots.begin() + count, mGrainSlots.begin()) ||
            !std::equal(positions.begin(), positions.begin() + count, mGrainPositions.begin())) {
            mGrainCount = count;
            std::copy(slots.begin(), slots.begin() + count, mGrainSlots.begin());
            std::copy(positions.begin(), positions.begin() + count, mGrainPositions.begin());
            changed = true;
        }
    }
    // Marked after the new grains are in place, so a pass that sees the flag finds them. An
    // identical block causes no redraw.
    if (changed) {
        mGrainsDirty = true;
        TriggerOpenGLRepaint();
    }
}

void SampleGranularVisualizer::UpdateViewFromModel(int paramId)
{
    const int index = GetParamIdxFromId(paramId);
    if (index < 0)
        return;
    const auto position = static_cast<std::size_t>(index);
    const float v = GetParameterController(paramId)->GetValue();
    // Both helpers report whether the value really changed, so that a repeated notification need
    // not cause a rebuild.
    auto store = [](std::atomic<float>& field, float value) {
        if (field.load() == value)
            return false;
        field = value;
        return true;
    };
    auto flag = [](std::atomic<bool>& field, bool value) {
        if (field.load() == value)
            return false;
        field = value;
        return true;
    };
    switch (position) {
    case kGrainsFeedback:
        ReadGrains(paramId);
        break;
    case kDisplayedSlot: {
        const auto* c = GetParameterController(paramId);
        const int n = c->GetNbValues();
        // Maps the normalized value to a step: with n = 3, 0.5 gives 1.5 and so step 1, while 1.0
        // gives 3 and is clamped to 2. A parameter with no values gives step 0.
        const int step = n < 1 ? 0 : std::clamp(static_cast<int>(static_cast<float>(n) * v), 0, n - 1);
        SetListenSlot(step);
        break;
    }
    case kTrimStart:
    case kTrimEnd:
        // The trim bounds move the bright region and the start marker, and they also limit the
        // crossfade ramps, hence both flags.
        if (store(position == kTrimStart ? mTrimStart : mTrimEnd, v)) {
            mLoopDirty = true;
            mPositionsDirty = true;
            TriggerOpenGLRepaint();
        }
        // In view 1 the zoom stays where it is while the trim is edited; in the other views it
        // follows the trim.
        if (mEditMode.load() != 1)
            ZoomToTrim();
        break;
    case kLoopStart:
    case kLoopEnd:
    case kLoopCrossfade:
        // The value is stored and marked even with the loop off, but a redraw is requested just
        // when the loop can be visible.
        if (store(position == kLoopStart ? mLoopStart : (position == kLoopEnd ? mLoopEnd : mLoopFade), v))
            mLoopDirty = true;
        if (mLoopOn.load())
            TriggerOpenGLRepaint();
        break;
    case kLoopMode:
        if (flag(mLoopMode, v > 0.5f)) {
            mLoopDirty = true;
            if (mLoopOn.load())
                TriggerOpenGLRepaint();
        }
        break;
    case kLoopOn:
        // UpdateLoopRegion leaves the region empty while the loop is off and its flag is cleared
        // by then, so switching on has to mark it again even if no bound has moved.
        if (flag(mLoopOn, v > 0.5f)) {
            mLoopDirty = true;
            TriggerOpenGLRepaint();
        }
        break;
    case kStartPos:
        if (store(mStartPos, v)) {
            mPositionsDirty = true;
            TriggerOpenGLRepaint();
        }
        break;
    case kEditMode: {
        const auto* c = GetParameterController(paramId);
        const int n = c->GetNbValues();
        const int step = n < 1 ? 0 : std::clamp(static_cast<int>(static_cast<float>(n) * v), 0, n - 1);
        // Any change of view goes back to the trim range, including a change into view 1, which
        // then keeps that zoom.
        if (mEditMode.exchange(step) != step)
            ZoomToTrim();
        break;
    }
    case kReverse:
        // Reversing mirrors the start marker inside the trim range and moves the crossfade to the
        // other end of the loop.
        if (flag(mReverse, v > 0.5f)) {
            mLoopDirty = true;
            mPositionsDirty = true;
            TriggerOpenGLRepaint();
        }
        break;
    case kGranularOn:
        // DrawOverlay reads this value directly, so a redraw is enough and no region needs
        // rebuilding.
        if (flag(mGranularOn, v > 0.5f))
            TriggerOpenGLRepaint();
        break;
    default:
        break;
    }
}

// The range has to be stored before MarkDirty, so that the rebuild uses the new zoom. Listeners
// get the width first, then the start: a trim of 0.25 to 0.75 is reported as 0.5 and 0.25.
void SampleGranularVisualizer::ZoomToTrim()
{
    const float start = mTrimStart.load(), end = mTrimEnd.load();
    mZoomStart = start;
    mZoomEnd = static_cast<double>(start) + static_cast<double>(end - start);
    MarkDirty();
    mZoomChanged(mZoomEnd - mZoomStart, mZoomStart);
}

void SampleGranularVisualizer::OnSampleChanged(uint64_t slot)
{
    SampleViewer::OnSampleChanged(slot);
    ZoomToTrim();
    float gain = 1.0f;
    // The peak comes from the listened slot, whichever slot the notification names. A peak of 0.5
    // gives a gain of 2; at 0.001 or below the gain stays 1, so near silence is not blown up to
    // full height.
    if (const SampleSlotData* record = GetListenedSample()) {
        float peak = 0.0f;
        for (const float s : record->left)
            peak = std::max(peak, std::abs(s));
        if (record->channels == 2)
            for (const float s : record->right)
                peak = std::max(peak, std::abs(s));
        if (peak > 0.001f)
            gain = 1.0f / peak;
    }
    mGain = gain;
    // ZoomToTrim has already marked everything, but a pass may have run since then with the old
    // gain, so it is marked again once the new one is stored.
    MarkDirty();
}

void SampleGranularVisualizer::MarkDirty()
{
    SampleViewer::MarkDirty();
    mLoopDirty = true;
    mPositionsDirty = true;
    mGrainsDirty = true;
}

void SampleGranularVisualizer::UpdateChildrenBounds()
{
    SampleViewer::UpdateChildrenBounds();
    // The stored regions are in pixels, so a new size makes all three out of date even when no
    // parameter has changed.
    mLoopDirty = true;
    mPositionsDirty = true;
    mGrainsDirty = true;
}

// Scales the columns in place before the base class builds from them; a second pass over the same
// columns would apply the gain twice.
void SampleGranularVisualizer::BuildGeometry(const SampleSlotData& record, uint64_t frames)
{
    const float gain = mGain.load();
    if (gain != 1.0f)
        for (auto& columns : mColumns)
            for (auto& c : columns) {
                c.minimum *= gain;
                c.maximum *= gain;
            }
    SampleViewer::BuildGeometry(record, frames);
}

// Finds the marker in pixels, or -1 when the parameter is unbound or the position is outside the
// zoom. The start position is a fraction of the trim range: with trim 0.2 to 0.6, 0.25 lies at
// 0.3, or at 0.5 when reversed. Zoomed to that trim in a view 400 wide, 0.3 falls at x = 100.
float SampleGranularVisualizer::ComputeMarkerX() const
{
    if (GetOrderedId(kStartPos) == -1)
        return -1.0f;
    const double d = mZoomStart, e = mZoomEnd;
    const float ts = mTrimStart.load(), te = mTrimEnd.load(), s = mStartPos.load();
    const float p = ts + (te - ts) * (mReverse.load() ? 1.0f - s : s);
    if (d <= p && p <= e && e > d)
        return static_cast<float>((p - d) / (e - d) * getWidth());
    return -1.0f;
}

void SampleGranularVisualizer::UpdatePositions()
{
    const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
    const double d = mZoomStart, e = mZoomEnd;
    const double span = e - d;
    // Reset first, so that an empty zoom range hides the marker instead of leaving the last one.
    mMarkerX = -1.0f;
    if (span <= 0.0) {
        mTrimRect = {};
        return;
    }
    const float ts = mTrimStart.load(), te = mTrimEnd.load();
    // Both edges are clipped to the zoom range. With zoom 0 to 1, width 400 and trim 0.25 to 0.5,
    // the region runs from 100 to 200.
    const float x = static_cast<float>((std::max<double>(d, ts) - d) / span * W);
    const float right = static_cast<float>((std::min<double>(e, te) - d) / span * W);
    mTrimRect = {x, 0.0f, right - x, H};
    mMarkerX = ComputeMarkerX();
}

void SampleGranularVisualizer::UpdateLoopRegion()
{
    // Cleared before the early returns, so a loop that is off or an empty zoom leaves nothing from
    // the previous pass.
    mLoopRect = {};
    mCrossfade.clear();
    if (!mLoopOn.load())
        return;
    const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
    const double d = mZoomStart, e = mZoomEnd;
    if (!(e > d))
        return;
    const double z = 1.0 / (e - d);
    const float b = mLoopStart.load(), h = mLoopEnd.load(), ts = mTrimStart.load(), te = mTrimEnd.load();
    if (e > b && d < h) {
        const float x = static_cast<float>((std::max<double>(d, b) - d) * z * W);
        mLoopRect = {x, 0.0f, static_cast<float>((std::min<double>(e, h) - d) * z * W) - x, H};
    }
    // The wanted ramp is a fraction of the loop length, cut to the room left inside the trim range
    // on the side it extends to. For loop 0.4 to 0.8, trim 0.3 to 1.0 and fade 0.5, it is 0.2.
    // Loop mode on gives ramp 0.1 and a shape from 0.3 to 0.9; otherwise reverse gives 0.2 and 0.4
    // to 1.0, and forward gives 0.1 and 0.3 to 0.8.
    const float c = (h - b) * mLoopFade.load();
    float start, end, ramp;
    if (mLoopMode.load()) {
        ramp = std::min({b - ts, te - h, c});
        start = b - ramp;
        end = h + ramp;
    } else if (mReverse.load()) {
        ramp = std::min(c, te - h);
        start = b;
        end = h + ramp;
    } else {
        ramp = std::min(c, b - ts);
        start = b - ramp;
        end = h;
    }
    if (end > d && start < e) {
        auto px = [&](float q) { return static_cast<float>((q - d) * z * W); };
        // Four corners of a trapezoid, in drawing order. They are not clipped to the zoom range,
        // so some may lie outside the view.
        mCrossfade = {{px(start), 0.0f}, {px(start + ramp), H}, {px(end - ramp), H}, {px(end), 0.0f}};
    }
}

void SampleGranularVisualizer::UpdateGrainPositions()
{
    mGrainXs.clear();
    const double d = mZoomStart, e = mZoomEnd;
    if (!(e > d))
        return;
    // The block carries slots as floats, so the listened slot is converted to compare like with
    // like.
    const float listened = static_cast<float>(mListenedSlot);
    const std::lock_guard<std::mutex> lock(mGrainMutex);
    for (uint32_t i = 0; i < mGrainCount; ++i) {
        const float q = mGrainPositions[i];
        if (mGrainSlots[i] == listened && q > d && q < e)
            mGrainXs.push_back(static_cast<float>((q - d) / (e - d) * getWidth()));
    }
}

void SampleGranularVisualizer::UpdateDrawingData()
{
    // Each flag is cleared before its rebuild: a notification that arrives during the rebuild sets
    // it again and is handled in the next pass, where clearing afterwards would lose it.
    if (mPositionsDirty.exchange(false))
        UpdatePositions();
    if (mLoopDirty.exchange(false))
        UpdateLoopRegion();
    if (mGrainsDirty.exchange(false))
        UpdateGrainPositions();
}

void SampleGranularVisualizer::RenderOpenGLContent()
{
    if (GetRenderContext() == nullptr)
        return;
    // Has to precede the base call, since the draw overrides read the regions rebuilt here.
    // Without a context the flags stay set for a later pass.
    UpdateDrawingData();
    SampleViewer::RenderOpenGLContent();
}

void SampleGranularVisualizer::DrawBackground()
{
    if (!IsShown())
        return;
    const float s = GetScaleFactor(), m = mMarginY, h = mDrawableHeight;
    const float alpha = mMarkerColour.getFloatAlpha();
    std::vector<GLU::ColouredVertex> quads;
    // Two quads of four vertices for each grain.
    quads.reserve(mGrainXs.size() * 8);
    for (const float x : mGrainXs) {
        // The line fades in to the middle of the drawable height and out again, over its central
        // half: with margin 10 and height 100, it is clear at 35, full at 60 and clear at 85.
        for (const auto& [y0, a0, y1, a1] : {std::array<float, 4>{m + 0.25f * h, 0.0f, m + 0.5f * h, 1.0f},
                                             std::array<float, 4>{m + 0.5f * h, 1.0f, m + 0.75f * h, 0.0f}}) {
            const juce::Colour from = mMarkerColour.withAlpha(a0 * alpha), to = mMarkerColour.withAlpha(a1 * alpha);
            quads.push_back(GLU::ColouredVertex::At(x - s, y0, from));
            quads.push_back(GLU::ColouredVertex::At(x + s, y0, from));
            quads.push_back(GLU::ColouredVertex::At(x + s, y1, to));
            quads.push_back(GLU::ColouredVertex::At(x - s, y1, to));
        }
    }
    GLU::DrawColouredVertices(quads, GL_QUADS);
}

void SampleGranularVisualizer::FillColour()
{
    juce::Colour base = mCurveColour.GetColour();
    const SampleSlotData* record = GetListenedSample();
    // Two-channel samples get half the opacity, and the dim parts a quarter of that: an alpha of
    // 0.8 becomes 0.4 inside the trim range and 0.1 outside.
    if (record != nullptr && record->channels == 2)
        base = base.withAlpha(base.getFloatAlpha() * 0.5f);
    const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
    const juce::Colour dim = base.withAlpha(base.getFloatAlpha() * 0.25f);
    GLU::DrawQuad(mTrimRect, base);
    // The side strips stop at the edges of the trim region, so translucent colours do not add up
    // there.
    if (mTrimRect.getX() > 0.0f)
        GLU::DrawQuad({0.0f, 0.0f, mTrimRect.getX(), H}, dim);
    if (mTrimRect.getRight() < W)
        GLU::DrawQuad({mTrimRect.getRight(), 0.0f, W - mTrimRect.getRight(), H}, dim);
}

void SampleGranularVisualizer::DrawOverlay()
{
    if (!IsShown())
        return;
    const int edit = mEditMode.load();
    // View 1 shows the loop even in granular operation; the other views show it just when granular
    // is off, and fainter.
    if (mLoopOn.load() && (edit == 1 || !mGranularOn.load())) {
        const juce::Colour c = mLoopColour.withAlpha(mLoopColour.getFloatAlpha() * (edit == 1 ? 0.05f : 0.03f));
        if (mLoopRect.getWidth() > 0.0f && mLoopRect.getHeight() > 0.0f)
            GLU::DrawQuad(mLoopRect, c);
        if (mCrossfade.size() == 4) {
            glColor4f(c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha());
            glBegin(GL_QUADS);
            for (const auto& p : mCrossfade)
                glVertex2f(p.x, p.y);
            glEnd();
        }
    }
    const float s = GetScaleFactor(), H = static_cast<float>(getHeight());
    // A negative x is the hidden marker; otherwise the bar is 3 scaled pixels wide, centred on the
    // position.
    if (mMarkerX >= 0.0f)
        GLU::DrawQuad({mMarkerX - 1.5f * s, 0.0f, 3.0f * s, H}, mMarkerColour);
    // Full-height grain lines are drawn through a stencil of each outline, so they show just where
    // the waveform is.
    if (!mGrainXs.empty())
        for (const std::vector<float>& outline : mOutlines)
            if (!outline.empty())
                GLU::DrawThroughStencil(
                    outline,
                    [this, s, H] {
                        for (const float x : mGrainXs)
                            GLU::DrawQuad({x - s, 0.0f, 2.0f * s, H}, mMarkerColour);
                    },
                    GL_TRIANGLE_FAN);
    GLU::CheckGLError(kGranularSource, __LINE__);
}

void SampleGranularVisualizer::mouseDown(const juce::MouseEvent& e)
{
    SampleViewer::mouseDown(e);
    mLastMouse = e.position.roundToInt();
    // Lets a drag go on past the screen edge; mouseUp has to put the pointer back.
    e.source.enableUnboundedMouseMovement(true, false);
}

void SampleGranularVisualizer::mouseDrag(const juce::MouseEvent& e)
{
    SampleViewer::mouseDrag(e);
    const int id = GetOrderedId(kStartPosCont);
    if (!IsShown() || id == -1)
        return;
    // Distance since the previous event, not since the press, because it is added to the
    // parameter's current value.
    float dx = e.position.x - static_cast<float>(mLastMouse.x);
    if (mReverse.load())
        dx = -dx;
    // 600 pixels of travel cover one zoom width, whatever the size of the view: with a zoom width
    // of 0.5, 60 pixels change the value by 0.05.
    const float value = std::clamp(
        GetParameterController(id)->GetValue() + dx * static_cast<float>(mZoomEnd - mZoomStart) / 600.0f, 0.0f, 1.0f);
    SetParamValue(id, value, true);
    // Without this the next event would add the distance already applied once more.
    mLastMouse = e.position.roundToInt();
}

void SampleGranularVisualizer::mouseUp(const juce::MouseEvent& e)
{
    SampleViewer::mouseUp(e);
    if (!IsShown())
        return;
    const juce::Point<int> press = e.getMouseDownPosition();
    // After a real horizontal drag the pointer reappears on the marker at the height of the press.
    // The position is computed afresh because mMarkerX is refreshed just in the drawing pass and
    // may lag behind.
    if (std::abs(e.position.x - static_cast<float>(press.x)) > 1.0f)
        RestoreMousePosition(e, localPointToGlobal(juce::Point<int>(static_cast<int>(ComputeMarkerX()), press.y)));
    else
        RestoreMousePosition(e);
}

}  // namespace Korvane::PluginCommon
