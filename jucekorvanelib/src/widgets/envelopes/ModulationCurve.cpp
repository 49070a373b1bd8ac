/*
 * Four parameters are shown as a quadratic curve whose three handles can be dragged. A press picks
 * a handle and opens its parameters' gestures, drags write new values, and the release closes the
 * gestures and drops the selection. Writes go to the parameters first and are then read back into
 * mValues, which hit testing and painting use. Curve coordinates have y growing upwards and reach
 * slightly past 0 to 1, leaving a border around the curve.
 */
#include "jucekorvanelib/widgets/envelopes/ModulationCurve.h"

#include <memory>

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/widgets/envelopes/EnvelopeEditorMath.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SShared;

namespace {
constexpr const char* kCurveSource = "jucekorvanelib/src/widgets/envelopes/ModulationCurve";
}

ModulationCurve* ModulationCurve::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared);
    const std::vector<int32_t> ids = params.List();
    EnvelopeMath::RequireParamCount("ModulationCurve", title, ids.size(), kParamCount, kCurveSource);
    const XmlNode* style = shared.GetStyle(node);
    auto colour = [&](const char* name) {
        return AColour::GetColourAttribute(name, node, style, juce::Colour(), shared).getARGB();
    };
    const Colours colours{colour("line-color"), colour("arrow-color"), colour("background-color")};
    // Held by a unique_ptr until the tooltip is registered, so an exception there does not leak
    // the curve; the caller receives a raw pointer and takes over ownership.
    auto curve = std::make_unique<ModulationCurve>(title, colours, shared.mControllerGenerator,
                                                   std::vector<int>(ids.begin(), ids.end()));
    DeclarativeUI::RegisterParamTooltip(curve.get(), *curve, shared.mParamTooltipManager, params);
    return curve.release();
}

ModulationCurve::ModulationCurve(const std::string& name, const Colours& colours,
                                 DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int>& ids)
    : SmartComponent(name), IViewControlled(generator, ids, this), mColours(colours), mIds(ids)
{
    // The list is read at fixed positions: a short one is a description error.
    EnvelopeMath::RequireParamCount("ModulationCurve", name, mIds.size(), kParamCount, kCurveSource);
    SetClickOnPress(true);
    ReadValues();
    repaint();
}

// Maps the visible range, x from -0.055 to 1.045 and y from 1.1 down to -0.1, onto the pixels;
// adding 0.5 rounds positive results. In a component 201 wide and 121 high, the point (0, 1) lands
// on pixel (10, 10).
juce::Point<int> ModulationCurve::ToPixel(double x, double y) const
{
    return {static_cast<int>((x - kXMin) / kXRange * (getWidth() - 1) + 0.5),
            static_cast<int>((kYMax - y) / kYRange * (getHeight() - 1) + 0.5)};
}

void ModulationCurve::ReadValues()
{
    for (std::size_t i = 0; i < kParamCount; ++i)
        mValues[i] = GetParameterController(mIds[i])->GetValue();
}

// Translates the handle number into positions in mIds. Without a selection the list is empty, so
// the loops that write values or end gestures do nothing.
std::vector<std::size_t> ModulationCurve::SelectedPositions() const
{
    switch (mSelected) {
    case 1: return {0};
    case 2: return {1, 2};
    case 3: return {3};
    default: return {};
    }
}

void ModulationCurve::MoveSelectedTo(double x, double y)
{
    const std::vector<std::size_t> positions = SelectedPositions();
    // The control point has two parameters and takes x and y; the start and end handles have one
    // and follow y alone, so they stay on their edges.
    const std::vector<double> values = positions.size() == 2 ? std::vector<double>{x, y} : std::vector<double>{y};
    for (std::size_t i = 0; i < positions.size(); ++i)
        if (const int id = mIds[positions[i]]; id != -1)
            SetParamValue(id, static_cast<float>(EnvelopeMath::Clamp01(values[i])), false);
    // Reading back makes the view show what the parameters hold after the write, not what the
    // mouse asked for.
    ReadValues();
    repaint();
}

bool ModulationCurve::IgnoresMouse() const
{
    return !isEnabled() && !GetReactToMouseWhenDisabled();
}

void ModulationCurve::mouseDown(const juce::MouseEvent& e)
{
    if (IgnoresMouse())
        return;
    const double x = e.position.x / getWidth() * kXRange + kXMin;
    const double y = kYMax - e.position.y / getHeight() * kYRange;
    // The handles are listed in the order start, control, end; the index found is zero-based and
    // negative when no handle is close enough. The increment below turns it into the 1 to 3 that
    // SelectedPositions expects.
    mSelected = EnvelopeMath::NearestWithin({{0.0, mValues[0]}, {mValues[1], mValues[2]}, {1.0, mValues[3]}}, x, y,
                                            kSelectRadius2);
    if (mSelected >= 0) {
        ++mSelected;
        // The gestures must open before MoveSelectedTo makes its first write, so that the jump to
        // the mouse belongs to the same gesture as the drag.
        for (std::size_t p : SelectedPositions())
            if (mIds[p] != -1)
                GetParameterController(mIds[p])->BeginGesture();
        MoveSelectedTo(x, y);
        // Captured after the handle has jumped to the mouse, so drags start from the values the
        // parameters really took.
        mPressHandle = mSelected == 2 ? std::make_pair(mValues[1], mValues[2])
                                      : std::make_pair(mSelected == 1 ? 0.0 : 1.0, mValues[mSelected == 1 ? 0 : 3]);
        mPressMouse = {x, y};
        mPressed = true;
    }
    SmartComponent::mouseDown(e);
}

void ModulationCurve::mouseDrag(const juce::MouseEvent& e)
{
    if (IgnoresMouse())
        return;
    if (mSelected >= 0 && mPressed) {
        const double x = e.position.x / getWidth() * kXRange + kXMin;
        const double y = kYMax - e.position.y / getHeight() * kYRange;
        // The offset is counted from the press, so overshooting leaves no drift: a handle pressed
        // at 0.9 and pulled up by 0.3 stops at the limit, and returns to 0.9 when the mouse does.
        MoveSelectedTo(mPressHandle.first + (x - mPressMouse.first), mPressHandle.second + (y - mPressMouse.second));
    }
    SmartComponent::mouseDrag(e);
}

void ModulationCurve::mouseUp(const juce::MouseEvent& e)
{
    if (IgnoresMouse())
        return;
    mPressed = false;
    // Ends the gestures opened by the press. This has to come before mSelected is reset, as
    // SelectedPositions depends on it.
    for (std::size_t p : SelectedPositions())
        if (mIds[p] != -1)
            GetParameterController(mIds[p])->EndGesture();
    mSelected = -1;
    SmartComponent::mouseUp(e);
}

void ModulationCurve::UpdateViewFromModel(int)
{
    // All four values are reread whichever parameter changed, so the id is not needed.
    ReadValues();
    repaint();
}

void ModulationCurve::PaintContent(juce::Graphics& g)
{
    const float h = static_cast<float>(getHeight());
    g.setColour(juce::Colour(mColours.background));
    g.fillRect(getLocalBounds());
    g.setColour(juce::Colour(mColours.arrow));
    g.drawArrow(juce::Line<int>(ToPixel(0.0, 0.0), ToPixel(0.0, 1.0)).toFloat(), h * 0.01f, h * 0.04f, h * 0.08f);
    g.drawArrow(juce::Line<int>(ToPixel(0.0, 0.5), ToPixel(1.0, 0.5)).toFloat(), h * 0.01f, h * 0.04f, h * 0.08f);
    g.setColour(juce::Colour(mColours.line));
    const float d = h * 0.04f;
    const juce::Point<float> start = ToPixel(0.0, mValues[0]).toFloat();
    const juce::Point<float> control = ToPixel(mValues[1], mValues[2]).toFloat();
    const juce::Point<float> end = ToPixel(1.0, mValues[3]).toFloat();
    for (const auto& c : {start, end, control})
        g.fillEllipse(c.x - d / 2, c.y - d / 2, d, d);
    juce::Path curve;
    curve.startNewSubPath(start);
    // The curve starts and ends on the outer handles but is merely pulled towards the control
    // handle: with levels 0 and 0 and a control level of 1, it reaches 0.5 halfway along.
    curve.quadraticTo(control, end);
    g.strokePath(curve, juce::PathStrokeType(h * 0.01f));
}

}  // namespace Korvane::JuceKorvaneLib
