/*
 * Draws two low-pass response curves and a vertical line at half the freq parameter over the
 * spectrum, and turns mouse drags into parameter changes. Parameter updates, layout changes and
 * ticks store frequencies and raise a dirty flag per curve; the OpenGL pass clears the flag,
 * rebuilds that curve's vertices and draws them. Both corners are octave offsets from the half
 * frequency, so a change of freq affects both curves. mCurveMutex guards the column frequencies,
 * their range, the line position and the colours, while the dirty flags are atomics.
 */
#include "jucekorvanelib/widgets/spectrum/LoFiFilterScreen.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <juce_opengl/juce_opengl.h>

#include "basictools/math/mapping/MappingTools.h"
#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SShared;

namespace {

constexpr const char* kLoFiSource = "jucekorvanelib/src/widgets/spectrum/LoFiFilterScreen.cpp";
constexpr float kLoFiMaxFloat = 3.4028235e38f;
// The line the missing parameter error reports, kept fixed whatever this
// file's layout.
constexpr int kParamNotDefinedLine = 299;
constexpr int64_t kIdleDelayNs = 300'000'000;

// Scales the alpha alone, rounded and capped at 255: an opaque colour at factor 0.25 gives 63.75,
// so 64.
uint8_t ScaledAlpha(uint32_t argb, float factor)
{
    return static_cast<uint8_t>(std::min(255L, std::lround(juce::Colour(argb).getAlpha() * factor)));
}

}  // namespace

const std::array<const char*, LoFiFilterScreen::kControls>& LoFiFilterScreen::ControlNames()
{
    // Position i here is the index of the same control in the id array that Create fills, so the
    // order has to agree with the control constants passed to ControlId.
    static const std::array<const char*, kControls> names = {"freq",          "freq-cont",      "jitter",
                                                             "pre-filter-on", "pre-filter-freq", "post-filter-on",
                                                             "post-filter-freq"};
    return names;
}

// Disabled wins over hover. A state without its own colour falls through, so a disabled component
// with no disabled colour can still show its hover colour.
uint32_t LoFiFilterScreen::StateColour::For(bool hovered, bool enabled) const
{
    if (!enabled && disabled)
        return *disabled;
    if (hovered && hover)
        return *hover;
    return normal;
}

LoFiFilterScreen* LoFiFilterScreen::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const DeclarativeUI::ParametersAttributes attributes = DeclarativeUI::GetParametersAttributes(node, title, shared, "param");
    // Returns the id of the first matching title and throws when there is none. All ids are looked
    // up before the screen is made, so a missing parameter leaves nothing half-built.
    auto find = [&](const std::string& name) {
        for (std::size_t i = 0; i < attributes.titles.size() && i < attributes.ids.size(); ++i)
            if (attributes.titles[i] == name)
                return attributes.ids[i];
        throw CException(name + " param not defined", kLoFiSource, kParamNotDefinedLine);
    };
    const int input = find("audio-input");
    const int output = find("audio-output");
    std::array<int, kControls> controls{};
    for (std::size_t i = 0; i < kControls; ++i)
        controls[i] = find(ControlNames()[i]);
    // The unique_ptr frees the screen if reading the attributes throws; release then passes
    // ownership to the caller.
    auto screen = std::make_unique<LoFiFilterScreen>(title, shared.mControllerGenerator, input, output, controls);
    screen->ReadSpectrumAttributes(node, title, shared, 2);
    return screen.release();
}

namespace {

// Builds the whole id list in one expression, because the base class needs it before the
// constructor body runs.
std::vector<int> LoFiIds(int input, int output, const std::array<int, LoFiFilterScreen::kControls>& controls)
{
    std::vector<int> ids{input, output};
    ids.insert(ids.end(), controls.begin(), controls.end());
    return ids;
}

}  // namespace

LoFiFilterScreen::LoFiFilterScreen(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                                   int input, int output, const std::array<int, kControls>& controls)
    : Spectrum(title, generator, LoFiIds(input, output, controls), 2, 4.0f), mControlIds(controls)
{
    RegisterSlot<void(const std::string&)>("SetDisplayMode", [this](const std::string& mode) {
        if (mode == "pre-filter") {
            mDisplayMode = 1;
            TriggerOpenGLRepaint();
        } else if (mode == "post-filter") {
            mDisplayMode = 2;
            TriggerOpenGLRepaint();
        } else if (mode == "idle") {
            // The mode stays as it is for now; OnTick sets it to 0 once the delay has passed. A
            // repeated idle request restarts the wait.
            mIdlePending = true;
            mIdleStart = DeclarativeUI::ActionClock::NowNs();
        }
    });
    RegisterSlot<void(const std::string&)>("SetFilterCurveColor", [this](const std::string& text) {
        const std::lock_guard<std::mutex> lock(mCurveMutex);
        // Replaces the normal colour alone; hover and disabled colours still take precedence, and
        // the gradient keeps its own.
        mFilterCurveColour.normal = ParseHexColour(text);
        TriggerOpenGLRepaint();
    });
    RegisterSlot<void(const std::string&)>("SetNyquistColor", [this](const std::string& text) {
        const std::lock_guard<std::mutex> lock(mCurveMutex);
        mNyquistColour.normal = ParseHexColour(text);
        TriggerOpenGLRepaint();
    });
}

void LoFiFilterScreen::ReadSpectrumAttributes(const XmlNode* node, const std::string& title, SShared& shared,
                                              std::size_t channels)
{
    Spectrum::ReadSpectrumAttributes(node, title, shared, channels);
    const XmlNode* style = shared.GetStyle(node);
    auto number = [&](const char* name, float fallback) {
        return GetAttributeValue<float>(name, node, style, fallback, shared.mNumericConstants, kLoFiMaxFloat);
    };
    // An absent attribute gives nullopt rather than a default colour, which is what lets
    // StateColour::For fall back to the normal colour.
    auto optionalColour = [&](const std::string& name) -> std::optional<uint32_t> {
        if (FindAttribute(name, node, style) == nullptr)
            return std::nullopt;
        return AColour::GetColourAttribute(name, node, style, juce::Colours::white, shared).getARGB();
    };
    auto stateColour = [&](const std::string& name, uint32_t fallback) {
        StateColour c;
        c.normal = optionalColour(name).value_or(fallback);
        c.hover = optionalColour("hover-" + name);
        c.disabled = optionalColour("disable-" + name);
        return c;
    };
    mNyquistColour = stateColour("nyquist-color", 0xFFFFFFFF);
    mNyquistThickness = number("nyquist-thickness", 1.5f);
    mFilterCurveColour = stateColour("filter-curve-color", 0xFFFFFFFF);
    // Has to follow the curve colour, which is its default.
    mGradientFillColour.normal = optionalColour("gradient-fill-color").value_or(mFilterCurveColour.normal);
    mGradientFillColour.hover = optionalColour("hover-gradient-fill-color");
    mGradientFillColour.disabled = optionalColour("disable-gradient-fill-color");
    mFilterCurveThickness = number("filter-curve-thickness", 2.0f);
    mReverseGradientFill = GetBoolAttribute("reverse-gradient-fill", node, style, false, shared.mNumericConstants);
    mGradientFillScale = std::clamp(number("gradient-fill-scale", 0.15f), 0.0f, 1.0f);
    mGradientFillAmount = std::clamp(number("gradient-fill-amount", 0.2f), 0.0f, 1.0f);
}

// ------------------------------------------------------------------ parameters

void LoFiFilterScreen::UpdateViewFromModel(int paramId)
{
    if (paramId == -1)
        return;
    auto normalized = [this](int id) { return GetParameterController(id)->GetValue(); };
    if (paramId == ControlId(kPreFilterOn) || paramId == ControlId(kPostFilterOn)) {
        const bool pre = paramId == ControlId(kPreFilterOn);
        const bool on = normalized(paramId) > 0.5f;
        std::atomic<bool>& flag = pre ? mPreFilterOn : mPostFilterOn;
        // Switching on asks for a rebuild, because frequency changes made while the filter was off
        // did not; switching off drops a pending one.
        if (on != flag.load()) {
            flag = on;
            (pre ? mPreFilterDirty : mPostFilterDirty) = on;
            TriggerOpenGLRepaint();
        }
    } else if (paramId == ControlId(kPreFilterFreq) || paramId == ControlId(kPostFilterFreq)) {
        const bool pre = paramId == ControlId(kPreFilterFreq);
        // Maps 0..1 to -4..+4 octaves around the half frequency: 0.5 gives 0, and 0.75 gives +2,
        // four times that frequency.
        const float p = (normalized(paramId) * 2.0f - 1.0f) * 4.0f;
        std::atomic<float>& position = pre ? mPreFilterFreq : mPostFilterFreq;
        if (p != position.load()) {
            (pre ? mPreFilterDirty : mPostFilterDirty) = (pre ? mPreFilterOn : mPostFilterOn).load();
            position = p;
        }
    } else if (paramId == ControlId(kFreq)) {
        DeclarativeUI::IParameterController* c = GetParameterController(paramId);
        const MappingTools::MappingHolder* m = c->GetMapping();
        // Without a mapping the raw value is halved. The new frequency is stored before the flags
        // are raised, so a pass that sees a flag computes with it.
        mNyquistFrequency = (m ? m->ToPlain(c->GetValue()) : c->GetValue()) * 0.5f;
        mPreFilterDirty = mPreFilterOn.load();
        mPostFilterDirty = mPostFilterOn.load();
        const std::lock_guard<std::mutex> lock(mCurveMutex);
        mNyquistX = PointXOfFrequency(mNyquistFrequency);
    } else {
        Spectrum::UpdateViewFromModel(paramId);
    }
    if (mPreFilterDirty || mPostFilterDirty)
        TriggerOpenGLRepaint();
}

void LoFiFilterScreen::UpdateChildrenBounds()
{
    Spectrum::UpdateChildrenBounds();
    {
        const std::lock_guard<std::mutex> lock(mCurveMutex);
        mFrequencies = GetCentres();
        mMinFrequency = GetSettings().minFrequency;
        // Until the analysis has a high frequency above 0, the configured maximum stands in for
        // it.
        mMaxFrequency = GetAnalysis().GetHighFrequency() > 0.0f ? GetAnalysis().GetHighFrequency()
                                                                : GetSettings().maxFrequency;
        mNyquistX = PointXOfFrequency(mNyquistFrequency);
    }
    mPreFilterDirty = mPreFilterOn.load();
    mPostFilterDirty = mPostFilterOn.load();
}

void LoFiFilterScreen::OnTick()
{
    // Runs when column centres first exist and again when the sample rate changes, so that the
    // copied frequencies, upper limit and line position follow the analysis. The line is not drawn
    // before the first run.
    if (!GetCentres().empty() && (!mNyquistShown || GetAnalysis().GetSampleRate() != mFrequencyRate)) {
        mFrequencyRate = GetAnalysis().GetSampleRate();
        {
            const std::lock_guard<std::mutex> lock(mCurveMutex);
            mFrequencies = GetCentres();
            mMinFrequency = GetSettings().minFrequency;
            mMaxFrequency = GetAnalysis().GetHighFrequency();
            mNyquistX = PointXOfFrequency(mNyquistFrequency);
        }
        mPreFilterDirty = mPreFilterOn.load();
        mPostFilterDirty = mPostFilterOn.load();
        mNyquistShown = true;
    }
    if (mIdlePending && DeclarativeUI::ActionClock::NowNs() - mIdleStart >= kIdleDelayNs) {
        mIdlePending = false;
        mDisplayMode = 0;
        TriggerOpenGLRepaint();
    }
    Spectrum::OnTick();
}

// ------------------------------------------------------------------ curves

float LoFiFilterScreen::CornerFrequency(float octaves) const
{
    const std::lock_guard<std::mutex> lock(mCurveMutex);
    // With a half frequency of 8000 Hz, -1 octave gives 4000 Hz if that is in range. The inner max
    // keeps the upper bound from falling below the lower one, as std::clamp requires.
    return std::clamp(std::pow(2.0f, octaves) * mNyquistFrequency.load(), mMinFrequency, std::max(mMinFrequency, mMaxFrequency));
}

std::vector<juce::Point<float>> LoFiFilterScreen::FilterCurve(float octaves) const
{
    // Has to come before the lock below: CornerFrequency takes the same mutex, and a std::mutex
    // must not be locked twice by one thread.
    const float corner = CornerFrequency(octaves);
    const double c4 = std::pow(static_cast<double>(corner), 4.0);
    const float h = static_cast<float>(getHeight());
    const std::lock_guard<std::mutex> lock(mCurveMutex);
    std::vector<juce::Point<float>> points(mFrequencies.size());
    for (std::size_t i = 0; i < mFrequencies.size(); ++i) {
        const double f4 = std::pow(static_cast<double>(mFrequencies[i]), 4.0);
        // The quotient is the power response of a second-order Butterworth low pass. Far below the
        // corner the result is 1, drawn at 0.9 of the height; at the corner it is about 0.5, drawn
        // at 0.45. It reaches 0 at -6 dB, about 1.31 times the corner, and is negative above that.
        const double db = 1.6666667 * std::log10(c4 / (f4 + c4)) + 1.0;
        points[i] = {static_cast<float>(i), static_cast<float>(0.9 * h * db)};
    }
    return points;
}

void LoFiFilterScreen::BuildFilterCurve(std::vector<float>& strip, float octaves, std::vector<float>* fill) const
{
    const std::vector<juce::Point<float>> points = FilterCurve(octaves);
    OpenGLGraphicalUtility::ComputePolylineStrip(points, GetScaleFactor() * mFilterCurveThickness, strip);
    if (fill == nullptr)
        return;
    const float w = static_cast<float>(getWidth());
    fill->clear();
    for (const auto& p : points) {
        fill->push_back(p.x);
        fill->push_back(p.y);
    }
    const float y0 = points.empty() ? 0.0f : points.front().y;
    // Closes the outline with the points (w, 0), (0, 0) and (0, y0), so that the area between the
    // curve and y = 0 can be filled.
    for (float v : {w, 0.0f, 0.0f, 0.0f, 0.0f, y0})
        fill->push_back(v);
}

// ------------------------------------------------------------------ drawing

void LoFiFilterScreen::RenderOpenGLContent()
{
    using namespace juce::gl;
    // The flag is cleared before the build, so a change arriving during it raises the flag again
    // and the next pass rebuilds.
    if (mPreFilterDirty.exchange(false))
        BuildFilterCurve(mPreFilterStrip, mPreFilterFreq, nullptr);
    if (mPostFilterDirty.exchange(false))
        BuildFilterCurve(mPostFilterStrip, mPostFilterFreq, &mPostFilterFill);
    Spectrum::RenderOpenGLContent();
    if (GetRenderContext() == nullptr)
        return;
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    if (w <= 0.0f || h <= 0.0f)
        return;
    ProjectComponent();
    const bool hovered = IsHovered(), enabled = isEnabled();
    uint32_t curve = 0, gradient = 0, nyquist = 0;
    float nyquistX = 0.0f;
    {
        const std::lock_guard<std::mutex> lock(mCurveMutex);
        curve = mFilterCurveColour.For(hovered, enabled);
        gradient = mGradientFillColour.For(hovered, enabled);
        nyquist = mNyquistColour.For(hovered, enabled);
        nyquistX = mNyquistX;
    }
    auto strip = [](const std::vector<float>& v, uint32_t argb, uint8_t alpha) {
        if (v.size() < 4)
            return;
        const juce::Colour c(argb);
        glColor4ub(c.getRed(), c.getGreen(), c.getBlue(), alpha);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, v.data());
        glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(v.size() / 2));
        glDisableClientState(GL_VERTEX_ARRAY);
    };
    // Read once, so that opacity and drawing order agree within a frame.
    const int mode = mDisplayMode;
    auto pre = [&] {
        if (mPreFilterOn)
            strip(mPreFilterStrip, curve, ScaledAlpha(curve, mode == 1 ? 1.0f : 0.25f));
    };
    auto post = [&] {
        if (!mPostFilterOn)
            return;
        const juce::Colour g(gradient);
        // With height 200 and scale 0.15 the gradient fades from y = 200 to nothing at 30;
        // reversed, it fades from 0 up to 30.
        const float yStrong = mReverseGradientFill ? 0.0f : h, yFaded = mGradientFillScale * h;
        OpenGLGraphicalUtility::DrawThroughStencil(
            mPostFilterFill,
            [&] {
                glBegin(GL_TRIANGLE_STRIP);
                glColor4ub(g.getRed(), g.getGreen(), g.getBlue(), ScaledAlpha(gradient, mGradientFillAmount));
                glVertex2f(0.0f, yStrong);
                glVertex2f(w, yStrong);
                glColor4ub(g.getRed(), g.getGreen(), g.getBlue(), 0);
                glVertex2f(0.0f, yFaded);
                glVertex2f(w, yFaded);
                glEnd();
            },
            GL_TRIANGLE_FAN);
        strip(mPostFilterStrip, curve, ScaledAlpha(curve, mode == 1 && mPreFilterOn ? 0.5f : 1.0f));
    };
    // The later curve lies on top: the pre filter, at full opacity, in mode 1, and the post filter
    // otherwise.
    if (mode == 1) {
        post();
        pre();
    } else {
        pre();
        post();
    }
    if (mNyquistShown) {
        const float t = GetScaleFactor() * mNyquistThickness;
        const juce::Colour c(nyquist);
        glColor4ub(c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha());
        glRectf(nyquistX - 0.5f * t, 0.0f, nyquistX + 0.5f * t, h);
    }
    OpenGLGraphicalUtility::CheckGLError(kLoFiSource, __LINE__);
}

// ------------------------------------------------------------------ mouse

void LoFiFilterScreen::mouseDown(const juce::MouseEvent& e)
{
    Spectrum::mouseDown(e);
    const auto p = e.getMouseDownPosition();
    mDragAnchorX = p.x;
    mDragAnchorY = p.y;
    // Lets a long drag continue past the screen edge; mouseUp calls RestoreMousePosition
    // afterwards.
    e.source.enableUnboundedMouseMovement(true);
}

void LoFiFilterScreen::mouseDrag(const juce::MouseEvent& e)
{
    const auto p = e.position.roundToInt();
    const int x = p.x, y = p.y;
    // While no axis is locked, movement of up to 15 pixels is ignored. The anchor then jumps to
    // the pointer, so those pixels do not change a value.
    if (!mHorizontalLock && !mVerticalLock) {
        if (std::abs(x - mDragAnchorX) > 15) {
            mHorizontalLock = true;
        } else if (std::abs(y - mDragAnchorY) > 15) {
            mVerticalLock = true;
        } else {
            return;
        }
        mDragAnchorX = x;
        mDragAnchorY = y;
    }
    const int dx = x - mDragAnchorX, dy = mDragAnchorY - y;
    // Favours the axis already in use. From horizontal, 2 across and 4 up switches to vertical (2
    // < 3), but 2 and 3 does not. From vertical, 3 across and 1 up switches to horizontal (3 < 3
    // fails). With no movement the current axis stays.
    const bool vertical = std::abs(dx) < std::abs(dy) + (mHorizontalLock ? 0 : 3) - 1;
    mVerticalLock = vertical;
    mHorizontalLock = !vertical;
    const int id = ControlId(vertical ? kJitter : kFreqCont);
    const int delta = vertical ? dy : dx;
    if (id != -1 && delta != 0) {
        // 750 pixels cover the full range, so 75 pixels change the value by 0.1.
        const float value = GetParameterController(id)->GetValue() + static_cast<float>(delta) / 750.0f;
        SetParamValue(id, std::clamp(value, 0.0f, 1.0f), true);
    }
    // Moving the anchor on each handled event keeps the deltas incremental, so a drag reversed
    // after hitting 0 or 1 acts at once.
    mDragAnchorX = x;
    mDragAnchorY = y;
}

void LoFiFilterScreen::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    RestoreMousePosition(e);
}

}  // namespace Korvane::JuceKorvaneLib
