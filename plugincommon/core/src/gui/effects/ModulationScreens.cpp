/*
 * Draws modulation effects as copies of one sine cycle shifted along the width. The shared base
 * builds the wave, its stroke strip and its mask once per layout, and parameter changes merely
 * move or fade the copies when a frame is drawn. The flanger shows two copies whose distance
 * follows the delay; the chorus shows two fixed copies and a fan of fainter ones around the
 * second. Matrix translations carry the offsets, so the order of the drawing calls and the pairing
 * of push and pop matter.
 */
#include "plugincommon/core/gui/effects/ModulationScreens.h"

#include <algorithm>
#include <cmath>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"

namespace Korvane::PluginCommon {

using namespace juce::gl;

// ---------------------------------------------------------------- shared wave

void WaveOffsetScreen::ComputePadding(float width, float height)
{
    mPaddingX = 0.0f;
    mPaddingY = 0.1f * height;
    // The offsets scale with the width: 200 pixels give 10 and 60. The drawable size is not
    // updated yet at this point, so the wave is left to BuildGeometry, which runs later in the
    // OpenGL pass.
    mMinimumOffset = 0.05f * width;
    mMaximumOffset = 0.3f * width;
    mRebuild = true;
}

void WaveOffsetScreen::BuildGeometry()
{
    // Parameter changes also mark the geometry dirty, but they do not alter the wave, so the work
    // is repeated only after a new layout.
    if (!mRebuild)
        return;
    mRebuild = false;
    const float W = static_cast<float>(getWidth());
    const float D = W - mMaximumOffset;
    const float c = mDrawableHeight / 2.0f + mPaddingY;
    mWave.clear();
    // One point per pixel, both ends included: a width of 200 leaves D at 140 and gives 141
    // points, the last at s = 1. A zero width gives no points, which also avoids dividing by zero.
    const int count = D > 0 ? static_cast<int>(D + 1.0f) : 0;
    for (int i = 0; i < count; ++i) {
        const float s = static_cast<float>(i) / D;
        mWave.push_back({s * D, (std::sin(2.0f * juce::MathConstants<float>::pi * s) + 1.0f) * mDrawableHeight / 2.0f +
                                    mPaddingY});
    }
    StrokePolyline(mWave, StrokeThickness());
    mMaskPolygon.clear();
    if (mWave.empty())
        return;
    for (const auto& p : mWave)
        mMaskPolygon.insert(mMaskPolygon.end(), {p.x, p.y});
    // Closes the outline along the centre line, from the right end back to the start, so the mask
    // covers the area between wave and centre.
    mMaskPolygon.insert(mMaskPolygon.end(), {D, c, 0.0f, c, 0.0f, mWave.front().y});
}

void WaveOffsetScreen::DrawBackground()
{
    const float c = mDrawableHeight / 2.0f + mPaddingY;
    SetGLColour(GetBackgroundColour());
    glRectf(0.0f, c - 1.0f, mDrawableWidth, c);
    // This matrix stays pushed when the method returns, so the mask and the shade are both shifted
    // by MaskOffset(). DrawMaskedContent pops it.
    glPushMatrix();
    glTranslatef(MaskOffset(), 0.0f, 0.0f);
    // Without a mask the shade is not drawn; the translation is undone all the same.
    if (mMaskPolygon.empty())
        glPopMatrix();
}

// An override must also end with glPopMatrix, or the shift from DrawBackground would carry over
// into the foreground.
void WaveOffsetScreen::DrawMaskedContent()
{
    DrawCentreShade(GetLineColour().withAlpha(ShadeAlpha()));
    glPopMatrix();
}

// The translation is left in place, so x is relative to the previous call, not to the left edge.
// Callers wrap their calls in a push and a pop and pass differences between offsets.
void WaveOffsetScreen::DrawStripAt(float x, juce::Colour colour)
{
    if (mStrokeStrip.empty())
        return;
    glTranslatef(x, 0.0f, 0.0f);
    SetGLColour(colour);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, mStrokeStrip.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(mStrokeStrip.size() / 2));
    glDisableClientState(GL_VERTEX_ARRAY);
}

// ---------------------------------------------------------------- flanger

const std::vector<std::string>& FlangerScreen::ExpectedNames()
{
    // Parameters without titles bind to these names by position, so reordering the list would
    // change what each of them controls.
    static const std::vector<std::string> names{"DelayView", "DelayControl", "FeedbackView", "FeedbackControl"};
    return names;
}

FlangerScreen::FlangerScreen(const std::string& name, IParameterControllerGenerator* generator,
                             const ParamList& params)
    : WaveOffsetScreen(name, generator, params, ExpectedNames())
{
}

void FlangerScreen::InitFromXML(const XmlNode* node, SShared& shared)
{
    mLineThickness = static_cast<float>(JuceKorvaneLib::GetDoubleAttribute(
        "line-thickness", node, shared.GetStyle(node), 3.0, shared.mNumericConstants, 1e9));
    IFXScreen::InitFromXML(node, shared);
}

void FlangerScreen::UpdateViewFromModel(int paramId)
{
    bool changed = false;
    if (Matches(paramId, kDelayView)) {
        const float v = ValueAt(kDelayView);
        // exchange stores the new value and returns the old one, so a repeated value causes no
        // repaint.
        changed = mDelay.exchange(v) != v;
    } else if (Matches(paramId, kFeedbackView)) {
        const float v = ValueAt(kFeedbackView);
        changed = mFeedback.exchange(v) != v;
    }
    if (changed) {
        MarkDirty();
        TriggerOpenGLRepaint();
    }
}

// Works out to the same position as SecondOffset(), so the shade stays under the second copy. With
// offsets of 10 and 60, a delay of 0 gives 35 and a delay of 1 gives 60 in both.
float FlangerScreen::MaskOffset() const
{
    return (mMaximumOffset - mMinimumOffset) * (mDelay.load() + 1.0f) / 2.0f + mMinimumOffset;
}

// The pair spreads evenly around half the maximum offset. With offsets of 10 and 60, the copies
// stand at 25 and 35 for a delay of 0, and at 0 and 60 for a delay of 1.
float FlangerScreen::FirstOffset() const
{
    return (mMaximumOffset - mMinimumOffset) * (1.0f - mDelay.load()) / 2.0f;
}

float FlangerScreen::SecondOffset() const
{
    return FirstOffset() + (mMaximumOffset - mMinimumOffset) * mDelay.load() + mMinimumOffset;
}

void FlangerScreen::DrawFill()
{
    glPushMatrix();
    const float first = FirstOffset();
    DrawStripAt(first, GetForegroundColour());
    // The first translation is still in effect, so just the remaining distance is passed.
    DrawStripAt(SecondOffset() - first, GetForegroundColour());
    glPopMatrix();
}

// ---------------------------------------------------------------- chorus

const std::vector<std::string>& Marel6ChorusScreen::ExpectedNames()
{
    static const std::vector<std::string> names{"RateHzView", "RateSyncedView", "RateHzControl", "RateSyncedControl",
                                                "Sync", "DepthView", "DepthControl"};
    return names;
}

Marel6ChorusScreen::Marel6ChorusScreen(const std::string& name, IParameterControllerGenerator* generator,
                                       const ParamList& params)
    : WaveOffsetScreen(name, generator, params, ExpectedNames())
{
}

void Marel6ChorusScreen::InitFromXML(const XmlNode* node, SShared& shared)
{
    mDepthColour = JuceKorvaneLib::AColour::GetColourAttribute("depth-color", node, shared.GetStyle(node),
                                                               juce::Colour(0xFFFFFFFFu), shared)
                       .getARGB();
    IFXScreen::InitFromXML(node, shared);
}

void Marel6ChorusScreen::UpdateViewFromModel(int paramId)
{
    const bool synced = mSynced.load();
    // Changes of the rate parameter that is not in use are ignored; its value is fetched when sync
    // switches over to it.
    if ((Matches(paramId, kRateHzView) && !synced) || (Matches(paramId, kRateSyncedView) && synced)) {
        mRate.store(ValueAt(synced ? kRateSyncedView : kRateHzView));
        MarkDirty();
    } else if (Matches(paramId, kSync)) {
        const bool now = ValueIndexAt(kSync) > 0;
        // mSynced must be stored before the nested call, which reads it again to decide whether
        // the rate parameter counts. If the newly selected parameter is unbound, the previous rate
        // stays.
        if (mSynced.exchange(now) != now) {
            // The rate follows the parameter now in use.
            const int id = GetOrderedId(now ? kRateSyncedView : kRateHzView);
            if (id != -1)
                UpdateViewFromModel(id);
        }
    } else if (Matches(paramId, kDepthView)) {
        const float v = ValueAt(kDepthView);
        if (mDepth.exchange(v) != v)
            MarkDirty();
    }
    if (IsGeometryDirty())
        TriggerOpenGLRepaint();
}

void Marel6ChorusScreen::ComputePadding(float width, float height)
{
    WaveOffsetScreen::ComputePadding(width, height);
    mFirstOffset = 0.0f;
    mSecondOffset = mMaximumOffset;
}

std::vector<Marel6ChorusScreen::Copy> Marel6ChorusScreen::Copies() const
{
    const int half = kCopyCount / 2;
    // Depth sets the reach of the fan: with a second offset of 60 and full depth, the outermost
    // copies lie 42 pixels either side of it, at 18 and 102. At depth 0 they all coincide with it.
    const float step = mDepth.load() * 0.7f * mSecondOffset / static_cast<float>(half);
    const float A = static_cast<float>(juce::Colour(mDepthColour).getAlpha());
    std::vector<Copy> copies;
    for (float direction : {-1.0f, 1.0f})
        for (int j = 1; j <= half; ++j) {
            // Opacity grows with the distance from the centre and with the rate, from a floor of
            // 0.2. At rate 0.5 and full colour alpha, the outermost copy gets 0.6 of 255, which is
            // 153.
            const float alpha = (0.8f * mRate.load() * static_cast<float>(j) / static_cast<float>(half) + 0.2f) * A;
            copies.push_back({mMaximumOffset + direction * static_cast<float>(j) * step,
                              static_cast<uint8_t>(std::clamp(RoundHalfEven(alpha), 0, 255))});
        }
    return copies;
}

void Marel6ChorusScreen::DrawFill()
{
    glPushMatrix();
    DrawStripAt(mFirstOffset, GetForegroundColour());
    DrawStripAt(mSecondOffset, GetForegroundColour());
    // Tracks the translation accumulated so far, which after the two calls above is the sum of
    // both offsets. Subtracting it turns each absolute offset into the relative step DrawStripAt
    // expects, negative when the next copy lies further left.
    float at = mFirstOffset + mSecondOffset;
    for (const Copy& copy : Copies()) {
        DrawStripAt(copy.offset - at, juce::Colour(mDepthColour).withAlpha(copy.alpha));
        at = copy.offset;
    }
    glPopMatrix();
}

namespace {
// The screens' parameter-slot lists are built when the module loads.
[[maybe_unused]] const bool kModulationSlotListsBuilt = (FlangerScreen::ExpectedNames(), Marel6ChorusScreen::ExpectedNames(), true);
}  // namespace

}  // namespace Korvane::PluginCommon
