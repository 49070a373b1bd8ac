/*
 * Turns eleven normalized parameters into five handles, draws them as a glowing curve and writes
 * dragged handles back. The parameters are the source of truth: ReadHandles rebuilds all handle
 * positions from them, and painting and hit testing use only that cached result. A press picks a
 * handle and stores the starting values, each drag computes new values from that start, writes
 * them and reads the handles again, and the release ends the gesture and clears the selection.
 * Segment times are stored as durations, so moving one handle also shifts those after it.
 */
#include "jucekorvanelib/widgets/envelopes/EnvelopeEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "basictools/CException.h"
#include "basictools/XmlTools.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/graphics/ALookAndFeel.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/widgets/envelopes/EnvelopeEditorMath.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::AttributeText;
using DeclarativeUI::NodeNameOf;
using DeclarativeUI::IParameterController;
using DeclarativeUI::SShared;

namespace {
constexpr const char* kEditorSource = "jucekorvanelib/src/widgets/envelopes/EnvelopeEditor";
}

// Fills in only the attributes that are found, so the others keep the values the caller passed in.
// The precisions go through atoi, where text that is not a number gives 0, and DragValue treats a
// divisor of 0 as "hold the value".
void EnvelopeEditor::GetEnvelopeEditorAttributes(EnvelopeEditorAttributes& attributes, const XmlNode* node,
                                                 SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    if (const XmlAttribute* a = FindAttribute("y5-locked", node, style))
        attributes.y5Locked = GetXmlBoolAttribute(a, NodeNameOf(node));
    if (const XmlAttribute* a = FindAttribute("line-color", node, style))
        attributes.lineColour = AColour::GetColourFromAttribute(a, shared).getARGB();
    if (const XmlAttribute* a = FindAttribute("mouse-precision", node, style))
        attributes.mousePrecision = std::atoi(AttributeText(a).c_str());
    if (const XmlAttribute* a = FindAttribute("mouse-precision-finetune", node, style))
        attributes.mousePrecisionFine = std::atoi(AttributeText(a).c_str());
}

EnvelopeEditor* EnvelopeEditor::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared);
    const std::vector<int32_t> ids = params.List();
    // Checked before the editor is built, so a short list throws without creating a component.
    EnvelopeMath::RequireParamCount("EnvelopeEditor", title, ids.size(), kParamCount, kEditorSource);
    EnvelopeEditorAttributes attributes;
    GetEnvelopeEditorAttributes(attributes, node, shared);
    // The unique_ptr frees the editor if the tooltip registration throws. After release() the
    // caller owns the raw pointer.
    auto editor = std::make_unique<EnvelopeEditor>(title, attributes, shared.mControllerGenerator,
                                                   std::vector<int>(ids.begin(), ids.end()));
    DeclarativeUI::RegisterParamTooltip(editor.get(), *editor, shared.mParamTooltipManager, params);
    return editor.release();
}

EnvelopeEditor::EnvelopeEditor(const std::string& name, const EnvelopeEditorAttributes& attributes,
                               DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int>& ids)
    : SmartComponent(name), IViewControlled(generator, ids, this), mAttributes(attributes), mIds(ids)
{
    // The list is read at fixed positions: a short one is a description error.
    EnvelopeMath::RequireParamCount("EnvelopeEditor", name, mIds.size(), kParamCount, kEditorSource);
    SetClickOnPress(true);
    // Needs the count check above, since it reads positions up to 10 of the list.
    ReadHandles();
    repaint();
}

float EnvelopeEditor::Value(std::size_t position)
{
    // An unbound position reads the first bound parameter.
    return GetParameterController(mIds[position])->GetValue();
}

void EnvelopeEditor::Write(std::size_t position, double value)
{
    // A list entry of -1 is unbound. Reading has a fallback for it, but a write is dropped so that
    // no other parameter is changed.
    if (mIds[position] == -1)
        return;
    SetParamValue(mIds[position], static_cast<float>(value), false);
}

// Handle 0 has a level but no time, as it is fixed at time 0. Any k outside 0 to 4, including the
// -1 of "nothing selected", gives no positions at all.
std::pair<int, int> EnvelopeEditor::PositionsOf(int k)
{
    switch (k) {
    case 0: return {-1, 0};
    case 1: return {1, 2};
    case 2: return {3, 4};
    case 3: return {5, 6};
    case 4: return {7, 8};
    default: return {-1, -1};
    }
}

// Brackets a drag for each bound parameter of the selected handle. It relies on mSelected, so it
// must run after the selection is made and before it is cleared.
void EnvelopeEditor::Gesture(bool begin)
{
    const auto [time, level] = PositionsOf(mSelected);
    for (int position : {time, level}) {
        // The sign test comes first, because a position of -1 cast to size_t would index far
        // outside the list.
        if (position < 0 || mIds[static_cast<std::size_t>(position)] == -1)
            continue;
        IParameterController* c = GetParameterController(mIds[static_cast<std::size_t>(position)]);
        begin ? c->BeginGesture() : c->EndGesture();
    }
}

void EnvelopeEditor::ReadHandles()
{
    const double t1 = Value(1), t2 = Value(3), t3 = Value(5);
    // Truncation means that only a full 1.0 switches the mode: 0.99 still reads the time at
    // position 7, while 1.0 reads it at kAltTime.
    const bool alternative = static_cast<int>(std::trunc(Value(kAltMode))) != 0;
    const double t4 = Value(alternative ? kAltTime : 7);
    // Durations add up to absolute times. With 0.5, 0.3 and 0.2, handles 1 to 3 stand at 0.5, 0.8
    // and 1.0, the plateau ends at 1.2, and a last time of 0.4 puts handle 4 at 1.6.
    mHandles[0] = {0.0, Value(0)};
    mHandles[1] = {t1, Value(2)};
    mHandles[2] = {t1 + t2, Value(4)};
    mHandles[3] = {t1 + t2 + t3, Value(6)};
    mPlateauEnd = mHandles[3].t + kPlateau;
    mHandles[4] = {mPlateauEnd + t4, Value(8)};
}

juce::Point<int> EnvelopeEditor::ToPixel(double t, double l) const
{
    // Levels grow upwards and pixels downwards, hence kLevelMax - l. Adding 0.5 rounds to the
    // nearest pixel for points inside the view: at a width of 430, time 0 lands on x = 5, and at a
    // height of 107, level 1 lands on y = 3.
    return {static_cast<int>((t - kTimeMin) / kTimeRange * (getWidth() - 1) + 0.5),
            static_cast<int>((kLevelMax - l) / kLevelRange * (getHeight() - 1) + 0.5)};
}

bool EnvelopeEditor::IgnoresMouse() const
{
    return !isEnabled() && !GetReactToMouseWhenDisabled();
}

void EnvelopeEditor::mouseDown(const juce::MouseEvent& e)
{
    if (IgnoresMouse())
        return;
    const double t = e.position.x / getWidth() * kTimeRange + kTimeMin;
    const double l = kLevelMax - e.position.y / getHeight() * kLevelRange;
    std::vector<std::pair<double, double>> handles;
    for (const Handle& h : mHandles)
        handles.emplace_back(h.t, h.l);
    // The radius is 0.1 in normalized units, not pixels, so its reach on screen depends on the
    // view's size. Where handles coincide, the one with the lower index is picked.
    mSelected = EnvelopeMath::NearestWithin(handles, t, l, kSelectRadius2);
    if (mSelected >= 0) {
        Gesture(true);
        // Stores the segment's own duration, not the handle's absolute time, because the duration
        // is what the parameter holds and what the drag writes.
        mPressHandle = {mSelected == 0 ? 0.0 : Value(static_cast<std::size_t>(PositionsOf(mSelected).first)),
                        mHandles[static_cast<std::size_t>(mSelected)].l};
        mPressT = t;
        mPressL = l;
        mPressed = true;
        // Chosen once at the press, so pressing or releasing Ctrl during the drag does not change
        // its speed.
        mDivisor = (e.mods.isCtrlDown() || e.mods.isRightButtonDown()) ? mAttributes.mousePrecisionFine
                                                                         : mAttributes.mousePrecision;
        repaint();
    }
    SmartComponent::mouseDown(e);
}

void EnvelopeEditor::mouseDrag(const juce::MouseEvent& e)
{
    if (IgnoresMouse())
        return;
    if (mSelected >= 0 && mPressed) {
        const double t = e.position.x / getWidth() * kTimeRange + kTimeMin;
        const double l = kLevelMax - e.position.y / getHeight() * kLevelRange;
        // The delta is measured from the press, not from the last event, so rounding does not
        // build up over a long drag.
        const double time = EnvelopeMath::DragValue(mPressHandle.t, t - mPressT, mDivisor);
        double level = EnvelopeMath::DragValue(mPressHandle.l, l - mPressL, mDivisor);
        // A locked last handle writes its starting level back, which leaves only its time to
        // follow the mouse.
        if (mSelected == 4 && mAttributes.y5Locked)
            level = mPressHandle.l;
        const auto [timePos, levelPos] = PositionsOf(mSelected);
        if (timePos >= 0)
            Write(static_cast<std::size_t>(timePos), time);
        Write(static_cast<std::size_t>(levelPos), level);
        // Reads the parameters again instead of moving one handle, because a changed duration also
        // shifts the later handles.
        ReadHandles();
        repaint();
    }
    SmartComponent::mouseDrag(e);
}

void EnvelopeEditor::mouseUp(const juce::MouseEvent& e)
{
    if (IgnoresMouse())
        return;
    // Must come before mSelected is cleared, or the gesture begun at the press would never be
    // ended.
    if (mSelected >= 0)
        Gesture(false);
    mPressed = false;
    mSelected = -1;
    SmartComponent::mouseUp(e);
}

void EnvelopeEditor::UpdateChildrenBounds()
{
    // Five percent of the height, cut to whole pixels: a height of 150 gives 7.
    mDiameter = static_cast<int>(getHeight() * 0.05);
    UpdateViewFromModel(-1);
}

void EnvelopeEditor::UpdateViewFromModel(int)
{
    ReadHandles();
    repaint();
}

void EnvelopeEditor::PaintContent(juce::Graphics& g)
{
    const float h = static_cast<float>(getHeight());
    const juce::Colour colour(mAttributes.lineColour);
    std::array<juce::Point<float>, 5> p;
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] = ToPixel(mHandles[i].t, mHandles[i].l).toFloat();
    // The last segment bows like a decay.
    const float dy = std::abs(p[4].y - p[3].y);
    // The control point lies 30% along and 92% of the way to the end level, so most of the change
    // comes early. From (100, 20) to (200, 120) it is (130, 112).
    const juce::Point<float> control(p[3].x + 0.3f * std::abs(p[4].x - p[3].x),
                                     p[4].y < p[3].y ? p[3].y - 0.92f * dy : p[3].y + 0.92f * dy);
    juce::Path curve;
    curve.startNewSubPath(p[0]);
    for (std::size_t i = 1; i < 4; ++i)
        curve.lineTo(p[i]);
    curve.quadraticTo(control, p[4]);
    juce::Path fill;
    // The outline starts at the bottom left corner and extends the first and last levels to the
    // view's edges, so the filled area spans the full width.
    fill.startNewSubPath(0.0f, h);
    fill.lineTo(0.0f, p[0].y);
    for (std::size_t i = 0; i < 4; ++i)
        fill.lineTo(p[i]);
    fill.quadraticTo(control, p[4]);
    fill.lineTo(static_cast<float>(getWidth()), p[4].y);
    fill.lineTo(static_cast<float>(getWidth()), h);
    fill.closeSubPath();

    ALookAndFeel::GetInstance().DrawGlowingPath(g, curve, h * 0.007f, h * 0.03f, colour);
    // The cast selects the 0 to 255 overload of withAlpha; a plain int would be ambiguous between
    // that one and the float one.
    g.setGradientFill(juce::ColourGradient(colour.withAlpha(static_cast<juce::uint8>(33)), 0.0f, 0.0f,
                                           colour.withAlpha(static_cast<juce::uint8>(0)), 0.0f, h, false));
    g.fillPath(fill);
    const float d = static_cast<float>(mDiameter);
    for (const auto& c : p) {
        const float x = c.x - static_cast<float>(mDiameter / 2), y = c.y - static_cast<float>(mDiameter / 2);
        g.setColour(colour);
        g.drawEllipse(x, y, d, d, h * 0.005f);
        g.setColour(colour.withAlpha(static_cast<juce::uint8>(128)));
        g.fillEllipse(x + 1.0f, y + 1.0f, d - 2.0f, d - 2.0f);
    }
}

}  // namespace Korvane::JuceKorvaneLib
