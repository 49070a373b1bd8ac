/*
 * Turns the newest stream data into two vertex lists, a thick line strip and a fill polygon, and
 * draws them with fixed-function OpenGL. Each tick rebuilds them when new data has arrived,
 * working in private buffers and swapping the result in under mDrawMutex. The render pass holds
 * the same mutex while it draws, so it sees a strip, a polygon and a size that belong together.
 * The line colour travels separately as an atomic ARGB value, so a colour change needs no rebuild.
 */
#include "ui/QuirvelOscilloscope.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/Gradient.h"
#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"

namespace Korvane::JuceKorvaneLib {

using namespace juce::gl;
namespace GLU = OpenGLGraphicalUtility;

namespace {
constexpr const char* kScopeSource = "Korvane::JuceKorvaneLib::QuirvelOscilloscope";
}  // namespace

QuirvelOscilloscope* QuirvelOscilloscope::Create(const XmlNode* node, const std::string& title,
                                                 DeclarativeUI::SShared& shared,
                                                 DeclarativeUI::IFeedbackStreamLookup* lookup)
{
    DeclarativeUI::ParamList list(DeclarativeUI::GetParametersAttributes(node, title, shared, "param"));
    // Held by a unique_ptr because ReadAttributes throws on a bad padding; the caller takes over
    // the raw pointer on success.
    auto scope = std::make_unique<QuirvelOscilloscope>(title, shared.mControllerGenerator, list, lookup);
    scope->ReadAttributes(node, shared);
    return scope.release();
}

QuirvelOscilloscope::QuirvelOscilloscope(const std::string& name,
                                         DeclarativeUI::IParameterControllerGenerator* generator,
                                         const DeclarativeUI::ParamList& list,
                                         DeclarativeUI::IFeedbackStreamLookup* lookup)
    : FreePhaseOscilloscopeBase(name, generator, list, lookup)
{
    SetOpenGLRendered(true);
    SetRestsWhenStill(true);
    RegisterSlot<void(const std::string&)>("SetLineColor", [this](const std::string& text) { SetLineColour(text); });
}

QuirvelOscilloscope::~QuirvelOscilloscope()
{
    // Ticks run the OnTick override, which uses this class's buffers and mutex, so they are
    // stopped before those members are destroyed.
    StopTicking();
}

void QuirvelOscilloscope::ReadAttributes(const XmlNode* node, DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& constants = shared.mNumericConstants;
    const float padding = GetAttributeValue<float>("y-relative-padding", node, style, 0.05f, constants, 1e9f);
    // Written as a negated range test so that NaN, which fails every comparison, is refused too.
    if (!(padding >= 0.0f && padding < 0.5f))
    {
        char text[64];
        std::snprintf(text, sizeof text, "%f", static_cast<double>(padding));
        throw CException(std::string("QuirvelOscilloscope: y-relative-padding attribute value must be 0 <= x < 0.5, but "
                                     "is instead ") + text,
                         kScopeSource, __LINE__);
    }
    SetPadding(padding);
    mLineColour.store(
        AColour::GetColourAttribute("line-color", node, style, juce::Colour(0xFFFFFFFF), shared).getARGB());
    mThickness = GetAttributeValue<float>("thickness", node, style, kDefaultThickness, constants, 1e9f);
}

void QuirvelOscilloscope::SetLineColour(const std::string& text)
{
    // Read as every colour slot reads its text; a text without a number, or
    // one too large for a colour, leaves the colour as it is.
    const std::optional<juce::Colour> colour = ReadHexColour(text);
    if (!colour)
    {
        CLog::Log("gui", kLogError, GetComponentName(), ": SetLineColor expects a hexadecimal colour, not \"", text,
                  "\"");
        return;
    }
    mLineColour.store(colour->getARGB());
    repaint();
    TriggerOpenGLRepaint();
}

void QuirvelOscilloscope::OnTick()
{
    FreePhaseOscilloscopeBase::OnTick();
    RebuildTrace();
}

void QuirvelOscilloscope::RebuildTrace()
{
    // Without new data the last trace stays in place and the build count does not move.
    if (!mNewData)
        return;
    ComputeDisplayPoints();
    const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
    GLU::ComputePolylineStrip(mPoints, GetScaleFactor() * mThickness, mBuildingStrip);
    // The area between the trace and the centre line: the points closed along
    // the centre line from the right edge back to the left one.
    mBuildingFill.clear();
    // Two floats per point plus the two closing points: 100 points need 204 floats.
    mBuildingFill.reserve(2 * mPoints.size() + 4);
    for (const auto& p : mPoints)
    {
        mBuildingFill.push_back(p.x);
        mBuildingFill.push_back(p.y);
    }
    mBuildingFill.insert(mBuildingFill.end(), {W, H * 0.5f, 0.0f, H * 0.5f});
    mNewData = false;
    ++mTraceBuilds;
    // The lock covers only the swaps and the size, not the building above. The swap also hands the
    // previous buffers back, so their capacity serves the next build.
    const std::lock_guard<std::mutex> lock(mDrawMutex);
    mTraceStrip.swap(mBuildingStrip);
    mFillPolygon.swap(mBuildingFill);
    // The size is stored with the trace it was built for, so the projection fits these points even
    // if the component is resized before the next build.
    mShownWidth = W;
    mShownHeight = H;
}

std::vector<float> QuirvelOscilloscope::GetTraceStrip()
{
    // Returns a copy made under the lock. The mutex is not recursive, so a caller must not already
    // hold it.
    const std::lock_guard<std::mutex> lock(mDrawMutex);
    return mTraceStrip;
}

std::vector<float> QuirvelOscilloscope::GetFillPolygon()
{
    const std::lock_guard<std::mutex> lock(mDrawMutex);
    return mFillPolygon;
}

void QuirvelOscilloscope::RenderOpenGLContent()
{
    if (GetRenderContext() == nullptr)
        return;
    // The frame consumes the columns a read or a resize asked for: the next
    // read asks for the whole width again.
    mColumnsToCompute.store(0);
    // Kept until the function returns, because glDrawArrays reads the vertices straight from
    // mTraceStrip; a swap in the middle would change the buffer under it.
    const std::lock_guard<std::mutex> lock(mDrawMutex);
    const float W = mShownWidth, H = mShownHeight;
    // Both are 0 until the first rebuild, and glOrtho rejects a volume of zero width or height.
    if (W <= 0.0f || H <= 0.0f)
        return;
    // y downwards as in the points.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, W, H, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (mTraceStrip.empty())
        return;
    // The glBegin, glColor and glVertexPointer calls below rely on the fixed pipeline, so any
    // bound shader program is released first.
    glUseProgram(0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const juce::Colour line(mLineColour.load());
    const float r = line.getFloatRed(), g = line.getFloatGreen(), b = line.getFloatBlue();
    GLU::DrawThroughStencil(
        mFillPolygon,
        [&] {
            // Three vertex pairs make two quads that meet at the centre line. Alpha runs from 0.2
            // at the top edge to 0 at the centre and back to 0.2 at the bottom, so it is 0.1 at a
            // quarter of the height. The line colour's own alpha plays no part here.
            glBegin(GL_QUAD_STRIP);
            glColor4f(r, g, b, kEdgeAlpha);
            glVertex2f(0.0f, 0.0f);
            glVertex2f(W, 0.0f);
            glColor4f(r, g, b, 0.0f);
            glVertex2f(0.0f, H * 0.5f);
            glVertex2f(W, H * 0.5f);
            glColor4f(r, g, b, kEdgeAlpha);
            glVertex2f(0.0f, H);
            glVertex2f(W, H);
            glEnd();
        },
        GL_TRIANGLE_FAN);
    // Set again because the gradient leaves its edge alpha as the current colour; the line uses
    // the alpha of its ARGB value.
    glColor4f(r, g, b, line.getFloatAlpha());
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, mTraceStrip.data());
    // The strip holds x, y pairs, so 400 floats are 200 vertices.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(mTraceStrip.size() / 2));
    glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace Korvane::JuceKorvaneLib
