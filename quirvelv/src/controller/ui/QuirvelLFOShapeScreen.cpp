/*
 * Draws an LFO waveform and lets a vertical drag edit its amplitude. A resize computes one table
 * per built-in shape, and model updates store the chosen shape, phase, value and amplitude;
 * whatever alters the curve also raises a rebuild flag. The next OpenGL pass takes the flag,
 * resamples the chosen table into the curve and derives the line strip and fill polygon, then
 * draws them with the centre line and dot. Phase changes need no rebuild, only a repaint. Tables
 * cross threads under a mutex and the scalars as atomics, so the curve vectors need no lock as
 * long as that pass alone uses them.
 */
#include "ui/QuirvelLFOShapeScreen.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/widgets/filterscreens/FilterScreenMath.h"
#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"
#include "ui/ProductScreenNames.h"

namespace Korvane::JuceKorvaneLib {

using namespace juce::gl;
using DeclarativeUI::ParamList;
namespace GL = OpenGLGraphicalUtility;

namespace {

constexpr const char* kSource = "QuirvelLFOShapeScreen";
constexpr float kRandomSteps[5] = {0.8f, -0.2f, 0.3f, -0.8f, 0.2f};

// Only the parameters named after a role bind to it; an untitled list binds
// in role order.
ParamList RoleList(const ParamList& given, const std::vector<std::string>& roles)
{
    ParamList list;
    list.generator = given.generator;
    for (std::size_t i = 0; i < given.ids.size(); ++i) {
        // An id beyond the given names takes the role at its own position, so the third one gets
        // roles[2]. Beyond the roles as well, the name matches no role and the id is dropped.
        const std::string name = i < given.names.size() ? given.names[i] : (i < roles.size() ? roles[i] : "");
        if (std::find(roles.begin(), roles.end(), name) == roles.end())
            continue;
        list.names.push_back(name);
        list.ids.push_back(given.ids[i]);
    }
    return list.WithParamNames(roles);
}

void SetColour(juce::Colour c)
{
    glColor4f(c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha());
}

// Reads the table as one closed period: the double modulo maps -1 to the last entry and n to the
// first. The table must not be empty, or the modulo divides by zero; callers check or loop over
// its size.
float Sample(const std::vector<float>& t, int j)
{
    const int n = static_cast<int>(t.size());
    return t[static_cast<std::size_t>(((j % n) + n) % n)];
}

}  // namespace

const std::vector<std::string>& QuirvelLFOShapeScreen::RoleNames()
{
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const std::vector<std::string> names(Quirvel::ProductScreenNames::kLFOShapeScreenParams.begin(),
                                                Quirvel::ProductScreenNames::kLFOShapeScreenParams.end());
    return names;
}

QuirvelLFOShapeScreen::QuirvelLFOShapeScreen(const std::string& name,
                                             DeclarativeUI::IParameterControllerGenerator* generator,
                                             const ParamList& params)
    : SmartComponent(name), IViewControlledWithParamList(generator, this, RoleList(params, RoleNames()))
{
    SetOpenGLRendered(true);
}

QuirvelLFOShapeScreen::~QuirvelLFOShapeScreen() = default;

QuirvelLFOShapeScreen* QuirvelLFOShapeScreen::Create(const XmlNode* node, const std::string& name,
                                                     DeclarativeUI::SShared& shared)
{
    ParamList list(DeclarativeUI::GetParametersAttributes(node, name, shared));
    // The count is checked before the constructor filters by role, so ids with unknown names count
    // towards the limit of five too.
    if (list.ids.size() > kRoleCount)
        throw CException(Quirvel::ProductScreenNames::kLFOShapeScreenTooManyParams, kSource, 29);
    // Held by a unique_ptr while the attributes are read, so an exception there frees the screen.
    // The release at the end hands ownership to the caller.
    auto screen = std::make_unique<QuirvelLFOShapeScreen>(name, shared.mControllerGenerator, list);
    const XmlNode* style = shared.GetStyle(node);
    const float largest = std::numeric_limits<float>::max();
    screen->mDrawFill = GetBoolAttribute(Quirvel::ProductScreenNames::kDrawAlpha, node, style, true, shared.mNumericConstants);
    screen->mFillAlphaAmount =
        GetAttributeValue<float>(Quirvel::ProductScreenNames::kPrettyAlphaAmount, node, style, 0.3f, shared.mNumericConstants, largest);
    screen->mLineThickness =
        GetAttributeValue<float>(Quirvel::ProductScreenNames::kLineThickness, node, style, 3.0f, shared.mNumericConstants, largest);
    return screen.release();
}

float QuirvelLFOShapeScreen::RenderScale() const
{
    return GetScaleFactor();
}

void QuirvelLFOShapeScreen::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    const float scale = RenderScale();
    // RebuildIfNeeded and the drawing multiply by the scale again, so the division cancels out: a
    // declared 3 at scale 2 is stored as 1.5 and drawn as 3. A scale of 0 leaves the value alone.
    if (scale > 0.0f)
        mLineThickness /= scale;
}

void QuirvelLFOShapeScreen::Repaint()
{
    ++mRepaints;
    TriggerOpenGLRepaint();
}

std::array<std::vector<float>, QuirvelLFOShapeScreen::kShapeCount> QuirvelLFOShapeScreen::GetTables() const
{
    const std::lock_guard<std::mutex> lock(mTablesLock);
    return mTables;
}

void QuirvelLFOShapeScreen::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    const int n = std::max(0, getWidth());
    // The new tables are filled in a local array without the lock, so the OpenGL pass waits for no
    // more than the swap. The old ones are freed after the lock is released.
    std::array<std::vector<float>, kShapeCount> tables;
    for (auto& t : tables)
        t.resize(static_cast<std::size_t>(n));
    const float step = n > 0 ? 1.0f / static_cast<float>(n) : 0.0f;
    float x = 0.0f;
    // Starts at the first random step, so the smoothed shape begins level instead of sliding in
    // from elsewhere.
    float previous = 0.8f;
    for (int j = 0; j < n; ++j) {
        // The steps are summed in float and may drift slightly past 1, hence the clamp.
        const float c = std::clamp(x, 0.0f, 1.0f);
        const auto s = static_cast<std::size_t>(j);
        // Five equal plateaus: c = 0.5 gives index 2 and the value 0.3. The minimum is for c = 1,
        // which would give index 5.
        const float r = kRandomSteps[std::min(4, static_cast<int>(5.0f * c))];
        tables[0][s] = std::sin(c * 6.2831855f - 1.5707964f);
        // Shapes 1 and 2 share this triangle, which rises from -1 to 1 and falls back. What tells
        // them apart is the warp chosen in SelectShape.
        tables[1][s] = tables[2][s] = c > 0.5f ? 3.0f - 4.0f * c : 4.0f * c - 1.0f;
        tables[3][s] = c > 0.5f ? 1.0f : -1.0f;
        tables[4][s] = r;
        // A one-pole smoothing per pixel: each column keeps 70 percent of the previous value and
        // takes 30 percent of the step.
        previous = 0.7f * previous + 0.3f * r;
        tables[5][s] = previous;
        // Falls exponentially from 1 at the left edge to nearly -1 at the right.
        tables[6][s] = 1.0f / std::exp2(c * 9.424778f - 1.0f) - 1.0f;
        tables[7][s] = std::exp2(c * 9.424778f - 8.5f) - 1.0f;
        x += step;
    }
    {
        const std::lock_guard<std::mutex> lock(mTablesLock);
        mTables.swap(tables);
    }
    const float h = static_cast<float>(getHeight());
    mWidth.store(n);
    mHeight.store(getHeight());
    mBandOffset.store(0.1f * h);
    // A tenth of the height stays free above and below: a height of 100 gives an offset of 10 and
    // a band of 80, centred on the middle line.
    mBandHeight.store(h - 2.0f * (0.1f * h));
    // Raised after the tables and the geometry are in place, so a pass that takes this flag finds
    // the new size.
    mNeedsRebuild.store(true);
    Repaint();
}

void QuirvelLFOShapeScreen::SelectShape(float index)
{
    // Indexes from the user shape's up all show it.
    const float shape = std::clamp(index, 0.0f, static_cast<float>(kUserShape));
    if (shape != mShape.load()) {
        mShape.store(shape);
        mNeedsRebuild.store(true);
    }
    // The warp is the share of the width that plays the table's first half. At 0 the whole width
    // runs through the triangle's second half, so shape 2 becomes a ramp falling from 1 to -1.
    // Shape 3 starts half a period later, which puts the high half of the square first. At 0.5
    // without offset the table is played evenly.
    switch (static_cast<int>(shape)) {
    case 2:
        mWarp.store(0.0f);
        mPhaseOffset.store(0.0f);
        break;
    case 3:
        mWarp.store(0.5f);
        mPhaseOffset.store(0.5f);
        break;
    default:
        mWarp.store(0.5f);
        mPhaseOffset.store(0.0f);
        break;
    }
}

void QuirvelLFOShapeScreen::UpdateViewFromModel(int paramId)
{
    if (paramId == -1)
        return;
    std::size_t role = kRoleCount;
    // The first role in order wins if several share the id.
    for (std::size_t i = 0; i < kRoleCount; ++i)
        if (GetOrderedId(i) == paramId) {
            role = i;
            break;
        }
    if (role == kRoleCount)
        return;
    auto* controller = GetParameterController(paramId);
    if (controller == nullptr)
        return;
    const float v = controller->GetValue();
    switch (role) {
    case kShape: {
        const float index = static_cast<float>(controller->GetValueIndex());
        const float before = mShape.load();
        SelectShape(index);
        // Compared after clamping, so going from index 8 to 9 asks for no repaint.
        if (mShape.load() != before)
            Repaint();
        break;
    }
    case kPhaseFeedback:
        if (v != mPhase.load()) {
            mPhase.store(v);
            Repaint();
        }
        break;
    case kValueFeedback:
        if (v != mValueFeedback.load()) {
            mValueFeedback.store(v);
            // For the other shapes the dot's height comes from the curve, so a new value changes
            // nothing on screen.
            if (mRandom.load() > 0.0f)
                Repaint();
        }
        break;
    case kAmplitude:
        // During a drag the display follows the amplitude control alone; letting this parameter in
        // as well would have two sources set the same height.
        if (mDragging.load())
            break;
        [[fallthrough]];
    case kAmplitudeControl:
        if (v != mDisplayAmplitude.load()) {
            mDisplayAmplitude.store(v);
            mNeedsRebuild.store(true);
            Repaint();
        }
        break;
    default:
        break;
    }
}

void QuirvelLFOShapeScreen::RebuildIfNeeded()
{
    // The flag is cleared before any value is read, so one raised during the rebuild survives and
    // leads to another rebuild in the next pass.
    if (!mNeedsRebuild.exchange(false))
        return;
    const int k = static_cast<int>(mShape.load());
    // This branch must come before the table lookup: there are 8 tables and index 8 lies past the
    // last. The curve keeps its length, filled with zeros, because GetPhaseDot gives no dot for an
    // empty curve.
    if (k == kUserShape) {
        // The shaper's steps are not this screen's: no curve and no fill,
        // only the dot at the value the LFO plays.
        {
            const std::lock_guard<std::mutex> lock(mTablesLock);
            mCurve.assign(mTables[0].size(), 0.0f);
        }
        mLineStrip.clear();
        mFillPolygon.clear();
        mRandom.store(1.0f);
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(mTablesLock);
        const std::vector<float>& table = mTables[static_cast<std::size_t>(k)];
        const int n = static_cast<int>(table.size());
        mCurve.assign(table.size(), 0.0f);
        const float nf = static_cast<float>(n);
        const float m = nf / 2.0f, o = nf * mWarp.load();
        // The sine and triangle tables begin at their minimum. A shift of a quarter period makes
        // the curve start at the zero crossing, on its way up.
        const float q = (k == 0 || k == 1) ? nf / 4.0f : 0.0f;
        const float offset = mPhaseOffset.load();
        for (int i = 0; i < n; ++i) {
            // With warp 0.5, o equals m and the shift is q alone: for n = 200 the first column of
            // the triangle reads entry 50, which is 0.
            const float t = std::fmod(q * o * (1.0f / m) + nf * offset + static_cast<float>(i), nf);
            // Maps the part before o onto the table's first half and the rest onto the second.
            // With warp 0 and n = 200, column 0 reads entry 100 and column 100 reads 150. When o
            // is 0 the first branch is not reached, so its division by o does no harm.
            const float u = t < o ? t * m / o : (t - o) * m / (nf - o) + m;
            const int j = static_cast<int>(u);
            const float f = u - static_cast<float>(j);
            // Linear interpolation between neighbours; after the last entry Sample wraps to the
            // first.
            mCurve[static_cast<std::size_t>(i)] = (1.0f - f) * Sample(table, j) + f * Sample(table, j + 1);
        }
    }
    const float b0 = mBandOffset.load(), band = mBandHeight.load(), amplitude = mDisplayAmplitude.load();
    GL::Polyline points;
    points.reserve(mCurve.size());
    for (std::size_t i = 0; i < mCurve.size(); ++i)
        points.emplace_back(static_cast<float>(i), b0 + band * (1.0f + amplitude * mCurve[i]) / 2.0f);
    mLineStrip.clear();
    if (!points.empty())
        GL::ComputePolylineStrip(points, RenderScale() * mLineThickness, mLineStrip);
    mFillPolygon.clear();
    if (mDrawFill && !points.empty()) {
        for (const auto& p : points) {
            mFillPolygon.push_back(p.x);
            mFillPolygon.push_back(p.y);
        }
        const float c = b0 + band / 2.0f, w = static_cast<float>(mWidth.load());
        // Closes the outline: along the centre line from right to left, then up or down to the
        // curve's first point.
        for (float v : {w, c, 0.0f, c, 0.0f, c, 0.0f, points.front().y})
            mFillPolygon.push_back(v);
    }
    mRandom.store(k == 4 || k == 5 ? 1.0f : 0.0f);
}

std::optional<juce::Point<float>> QuirvelLFOShapeScreen::GetPhaseDot() const
{
    float p = mPhase.load();
    const int n = static_cast<int>(mCurve.size());
    if (p == 0.0f || n == 0)
        return std::nullopt;
    // A negative phase counts back from the end of the period: -0.25 becomes 0.75.
    if (p < 0.0f)
        p += 1.0f;
    const float width = static_cast<float>(mWidth.load()), height = static_cast<float>(mHeight.load());
    const float x = p * width;
    const float b0 = mBandOffset.load(), band = mBandHeight.load(), amplitude = mDisplayAmplitude.load();
    if (mRandom.load() > 0.0f)
        return juce::Point<float>(x, ((mValueFeedback.load() - 0.5f) * band + height / 2.0f) * amplitude);
    const int j = static_cast<int>(x) % n;
    const float f = x - static_cast<float>(j);
    const float value = (1.0f - f) * Sample(mCurve, j) + f * Sample(mCurve, j + 1);
    return juce::Point<float>(x, b0 + band * (1.0f + amplitude * value) / 2.0f);
}

void QuirvelLFOShapeScreen::RenderOpenGLContent()
{
    // Leaves before the rebuild flag is taken, so a pending rebuild waits for a pass with a
    // context.
    if (GetRenderContext() == nullptr)
        return;
    RebuildIfNeeded();
    const float width = static_cast<float>(getWidth()), height = static_cast<float>(getHeight());
    const float scale = RenderScale();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Coordinates are in component units with y upwards, as the curve points and the dot expect.
    glOrtho(0, width, 0, height, -10, 10);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const juce::Colour fill = GetForeground().GetColour();
    const juce::Colour border = GetBorder().GetColour();

    // The centre line.
    const float h = scale * mLineThickness / 2.0f;
    // The line has 80 percent of the border colour's opacity: 255 becomes 204.
    const int lineAlpha = std::min(255, static_cast<int>(std::lround(border.getAlpha() * 0.8f)));
    GL::DrawQuad({0.0f, height / 2.0f - h, width, 2.0f * h}, border.withAlpha(static_cast<juce::uint8>(lineAlpha)));

    // The gradient between the curve and the centre line.
    if (mDrawFill && !mFillPolygon.empty()) {
        const float b0 = mBandOffset.load(), band = mBandHeight.load(), c = b0 + band / 2.0f;
        const juce::uint8 a = FilterScreenMath::GradientAlpha(mFillAlphaAmount);
        GL::DrawThroughStencil(
            mFillPolygon,
            [&] {
                glBegin(GL_QUAD_STRIP);
                // Three rows make two quads: the alpha is strongest at the band's edges and 0 at
                // the centre, so the fill fades towards the centre line.
                const float rows[3][2] = {{b0, static_cast<float>(a)}, {c, 0.0f}, {b0 + band, static_cast<float>(a)}};
                for (const auto& row : rows) {
                    SetColour(fill.withAlpha(static_cast<juce::uint8>(row[1])));
                    glVertex2f(0.0f, row[0]);
                    glVertex2f(width, row[0]);
                }
                glEnd();
            },
            GL_TRIANGLE_FAN);
    }

    // The curve.
    if (!mLineStrip.empty()) {
        SetColour(fill);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, mLineStrip.data());
        // Each vertex is an x and a y, so the vertex count is half the number of floats.
        glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(mLineStrip.size() / 2));
        glDisableClientState(GL_VERTEX_ARRAY);
    }

    // The phase dot.
    if (const auto dot = GetPhaseDot()) {
        const float r = 0.04f * height / 2.0f;
        GL::DrawRoundShape(*dot, r, r, fill);
    }
    glPopMatrix();
    GL::CheckGLError("quirvelv/src/controller/ui/QuirvelLFOShapeScreen", __LINE__);
}

void QuirvelLFOShapeScreen::PaintContent(juce::Graphics&) {}

void QuirvelLFOShapeScreen::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    // The dead zone is measured from here.
    mLastPoint = e.getMouseDownPosition();
    // Lets the drag go on when the pointer would otherwise stop at the screen's edge.
    e.source.enableUnboundedMouseMovement(true);
}

void QuirvelLFOShapeScreen::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    const juce::Point<int> p = e.getPosition();
    if (!mDragStarted) {
        if (std::abs(p.y - mLastPoint.y) <= kDeadZone)
            return;
        mDragStarted = true;
        mDragging.store(true);
        // Moving the reference here drops the distance spent in the dead zone, so the amplitude
        // does not jump when the drag starts at the 16th pixel.
        mLastPoint = p;
    }
    // Screen y grows downwards, so dragging up raises the value: 60 pixels add 0.1.
    const float delta = static_cast<float>(mLastPoint.y - p.y) * kDragStep;
    // Without "AmplitudeControl" the drag edits the first bound parameter;
    // a screen bound to nothing edits nothing.
    auto* controller = HasController() ? GetParameterController(GetOrderedId(kAmplitudeControl)) : nullptr;
    if (controller != nullptr)
        controller->SetValueFromGui(std::clamp(controller->GetValue() + delta, 0.0f, 1.0f), true);
    // Each event adds its own small step to the controller's current value, so the reference
    // follows the pointer.
    mLastPoint = p;
}

void QuirvelLFOShapeScreen::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    mDragStarted = false;
    // From here on updates of the amplitude parameter reach the display again.
    mDragging.store(false);
    RestoreMousePosition(e);
}

}  // namespace Korvane::JuceKorvaneLib
