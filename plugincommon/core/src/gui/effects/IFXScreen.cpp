/*
 * Gives the effect screens their shared behaviour: binding parameters by name, laying out the
 * padded drawing area, turning drags into parameter edits and running the OpenGL pass. A layout
 * change marks the geometry dirty and asks for a frame; the pass then rebuilds the vertex lists
 * once and draws background, masked content and foreground in that order. Derived screens fill the
 * stroke strip and the mask polygon in BuildGeometry and override the drawing steps they need.
 */
#include "plugincommon/core/gui/effects/IFXScreen.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/Gradient.h"
#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"

namespace Korvane::PluginCommon {

using namespace juce::gl;
namespace GL = JuceKorvaneLib::OpenGLGraphicalUtility;

int RoundHalfEven(float v)
{
    return static_cast<int>(std::nearbyint(v));  // the default rounding mode rounds halves to even
}

void SetGLColour(juce::Colour c)
{
    glColor4f(c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha());
}

uint8_t AlphaOfProportion(float p)
{
    // The negated test also catches NaN, which would otherwise reach the integer cast. In between,
    // 0.5 gives 127.5, which rounds to the even 128.
    if (!(p > 0.0f))
        return 0;
    if (p >= 1.0f)
        return 255;
    return static_cast<uint8_t>(RoundHalfEven(255.0f * p));
}

namespace {

// Parameters given without titles bind in the order of the expected names.
ParamList Positional(ParamList list, const std::vector<std::string>& expected)
{
    // Parameters beyond the expected names get a placeholder, so names and ids keep the same
    // length: with four expected names, a fifth id is called "#4".
    if (list.names.empty())
        for (std::size_t i = 0; i < list.ids.size(); ++i)
            list.names.push_back(i < expected.size() ? expected[i] : "#" + std::to_string(i));
    return list.WithParamNames(expected);
}

}  // namespace

IFXScreen::IFXScreen(const std::string& name, IParameterControllerGenerator* generator, const ParamList& params,
                     const std::vector<std::string>& expectedNames)
    : SmartComponent(name), IViewControlledWithParamList(generator, this, Positional(params, expectedNames))
{
    SetOpenGLRendered(true);
    RegisterSlot<void(const std::string&)>("SetAlphaColor", [this](const std::string& text) { SetAlphaColour(text); });
}

IFXScreen::~IFXScreen() = default;

void IFXScreen::InitFromXML(const XmlNode* node, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& constants = shared.mNumericConstants;
    // The current ratio is passed as the fallback, so a value set by a derived screen before this
    // call can serve as its default.
    mPaddingRatioX = static_cast<float>(JuceKorvaneLib::GetDoubleAttribute("padding-x-ratio", node, style,
                                                                             mPaddingRatioX, constants, 1e9));
    mPaddingRatioY = static_cast<float>(JuceKorvaneLib::GetDoubleAttribute("padding-y-ratio", node, style,
                                                                             mPaddingRatioY, constants, 1e9));
    mAlphaColour.store(JuceKorvaneLib::AColour::GetColourAttribute("alpha-color", node, style,
                                                                    juce::Colour(kNoColour), shared)
                           .getARGB());
}

void IFXScreen::SetAlphaColour(const std::string& text)
{
    // Read as every colour slot reads its text; a text without a number
    // leaves the colour as it is.
    const std::optional<juce::Colour> colour = JuceKorvaneLib::ReadHexColour(text);
    if (!colour) {
        CLog::Log("gui", kLogError, GetComponentName(), ": SetAlphaColor expects a hexadecimal colour, not \"", text,
                  "\"");
        return;
    }
    // The colour is no part of the stroke or mask vertices, so a new frame is requested without
    // marking the geometry dirty.
    mAlphaColour.store(colour->getARGB());
    TriggerOpenGLRepaint();
}

juce::Colour IFXScreen::GetLineColour() const
{
    const uint32_t a = mAlphaColour.load();
    // kNoColour doubles as the "not set" mark, so an explicit 00FFFFFF also selects the foreground
    // colour.
    return a != kNoColour ? juce::Colour(a) : GetForegroundColour();
}

void IFXScreen::ComputePadding(float width, float height)
{
    mPaddingX = width * mPaddingRatioX;
    mPaddingY = height * mPaddingRatioY;
}

void IFXScreen::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    // The virtual ComputePadding must run first, as the drawable size is derived from its result.
    // A width of 200 with a ratio of 0.1 gives a padding of 20 and a drawable width of 160.
    ComputePadding(w, h);
    mDrawableWidth = w - 2.0f * mPaddingX;
    mDrawableHeight = h - 2.0f * mPaddingY;
    MarkDirty();
    TriggerOpenGLRepaint();
}

float IFXScreen::ValueAt(std::size_t index)
{
    const int id = GetOrderedId(index);
    return id == -1 ? 0.0f : GetParameterController(id)->GetValue();
}

int IFXScreen::ValueIndexAt(std::size_t index)
{
    const int id = GetOrderedId(index);
    if (id == -1)
        return 0;
    return GetParameterController(id)->GetValueIndex();
}

float IFXScreen::RootScale() const
{
    return GetScaleFactor();
}

void IFXScreen::StrokePolyline(const std::vector<juce::Point<float>>& points, float thickness)
{
    GL::ComputePolylineStrip(points, thickness * RootScale(), mStrokeStrip);
}

void IFXScreen::DrawCentreShade(juce::Colour shade)
{
    const float W = static_cast<float>(getWidth());
    const float c = mDrawableHeight / 2.0f + mPaddingY;
    // The cast selects the byte overload of withAlpha, as a plain 0 would fit the float one
    // equally well. Keeping the same red, green and blue makes the gradient fade in alpha alone.
    const juce::Colour clear = shade.withAlpha(static_cast<juce::uint8>(0));
    glBegin(GL_QUAD_STRIP);
    SetGLColour(shade);
    glVertex2f(0.0f, mPaddingY);
    glVertex2f(W, 0.0f);
    SetGLColour(clear);
    glVertex2f(0.0f, c);
    glVertex2f(W, c);
    SetGLColour(shade);
    glVertex2f(0.0f, mDrawableHeight + mPaddingY);
    glVertex2f(W, mDrawableHeight + mPaddingY);
    glEnd();
}

void IFXScreen::RebuildIfDirty()
{
    // The flag is cleared before building, so a change that arrives during the build sets it again
    // and is picked up by the next frame. Clearing it afterwards would lose that change.
    if (mGeometryDirty.exchange(false))
        BuildGeometry();
}

void IFXScreen::DrawFill()
{
    if (mStrokeStrip.empty())
        return;
    SetGLColour(GetForegroundColour());
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, mStrokeStrip.data());
    // The strip is a flat list of x, y pairs, hence half as many vertices as floats.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(mStrokeStrip.size() / 2));
    glDisableClientState(GL_VERTEX_ARRAY);
}

void IFXScreen::RenderOpenGLContent()
{
    if (GetRenderContext() == nullptr)
        return;
    RebuildIfDirty();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, getWidth(), 0, getHeight(), -1, 1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    SetGLColour(GetBackgroundColour());
    DrawBackground();
    // DrawMaskedContent is skipped when the mask is empty. A screen that leaves matrix state open
    // in DrawBackground for DrawMaskedContent to close has to handle that case itself.
    if (!mMaskPolygon.empty())
        GL::DrawThroughStencil(mMaskPolygon, [this] { DrawMaskedContent(); }, GL_TRIANGLE_FAN);
    DrawForeground();
    glPopMatrix();
    GL::CheckGLError("plugincommon/core/src/gui/effects/IFXScreen", 92);
}

void IFXScreen::PaintContent(juce::Graphics& g)
{
    (void)g;
}

void IFXScreen::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    const juce::Point<int> p = e.getMouseDownPosition();
    mLastX = p.x;
    mLastY = p.y;
    e.source.enableUnboundedMouseMovement(true);
}

void IFXScreen::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    const int x = e.getPosition().x, y = e.getPosition().y;
    bool h = mHorizontalDrag;
    // Until a direction is chosen, nothing is edited; movement must exceed 15 pixels, so 16 starts
    // a drag, and x is tested first. The anchor then jumps to the current position, which makes
    // the first step zero and avoids a leap by the width of the dead zone.
    if (!mHorizontalDrag && !mVerticalDrag) {
        if (std::abs(x - mLastX) > kDeadZone) {
            mLastX = x;
            mLastY = y;
            h = true;
        } else if (std::abs(y - mLastY) > kDeadZone) {
            mVerticalDrag = true;
            mLastX = x;
            mLastY = y;
            h = false;
        } else {
            return;
        }
    }
    const int dx = x - mLastX, dy = mLastY - y;
    // The current direction is favoured, so a diagonal drag does not flicker between two
    // parameters. A horizontal drag with dx 3 survives dy 4 but turns vertical at dy 5; a vertical
    // drag with dy 4 turns horizontal at dx 6.
    const bool horizontal = h ? std::abs(dx) >= std::abs(dy) - 1 : std::abs(dx) >= std::abs(dy) + 2;
    mHorizontalDrag = horizontal;
    mVerticalDrag = !horizontal;
    const int amount = horizontal ? dx : dy;
    const int index = horizontal ? GetHorizontalDragIndex() : GetVerticalDragIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= GetOrderedIds().size())
        return;
    const int id = GetOrderedId(static_cast<std::size_t>(index));
    if (id == -1)
        return;
    // Each event adds its own distance to the controller's present value: 30 pixels raise 0.5 to
    // about 0.54. Upward movement counts as positive because dy is the last y minus the new one.
    const float value =
        juce::jlimit(0.0f, 1.0f, GetParameterController(id)->GetValue() + static_cast<float>(amount) * kDragStep);
    SetParamValue(id, value, true);
    mLastX = x;
    mLastY = y;
}

void IFXScreen::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    // Clearing both directions makes the next drag cross the dead zone again.
    mHorizontalDrag = false;
    mVerticalDrag = false;
    RestoreMousePosition(e);
}

}  // namespace Korvane::PluginCommon
