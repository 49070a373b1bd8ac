/*
 * Maps one handle to two parameters and keeps its place in mX and mY, as fractions of the width
 * and height from the top left. A drag limits the pointer to a circle, writes both parameters and
 * reads them back through UpdateViewFromModel, which resizing and becoming visible use as well. Y
 * is flipped at each crossing between view and parameter.
 */
#include "jucekorvanelib/widgets/pads/VocalFilterComponentXY.h"

#include <cmath>

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"

namespace Korvane::JuceKorvaneLib {

VocalFilterComponentXY* VocalFilterComponentXY::Create(const XmlNode* node, const std::string& name,
                                                       DeclarativeUI::IMidiAssignmentManager* midi,
                                                       DeclarativeUI::SShared& shared)
{
    // The number of parameters isn't checked here: with fewer than two, drags, model updates and
    // InitCurrentXY return early.
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    const std::vector<int32_t> ids = params.List();
    auto widget = std::make_unique<VocalFilterComponentXY>(name, shared.mControllerGenerator,
                                                           std::vector<int>(ids.begin(), ids.end()));
    widget->InitMidiAssignables(midi, widget.get());
    DeclarativeUI::RegisterParamTooltip(widget.get(), *widget, shared.mParamTooltipManager, params);
    return widget.release();
}

VocalFilterComponentXY::VocalFilterComponentXY(const std::string& name,
                                               DeclarativeUI::IParameterControllerGenerator* generator,
                                               const std::vector<int>& ids)
    : SmartComponent(name), IViewControlled(generator, ids, this), mParamIds(ids)
{
    RegisterSlot<void()>("initcurrentxy", std::function<void()>([this] { InitCurrentXY(); }));
}

VocalFilterComponentXY::~VocalFilterComponentXY() = default;

void VocalFilterComponentXY::UpdateAfterChildrenLoading()
{
    // The height after loading stands for scale 1; PaintContent sizes the handle and the line
    // width against it.
    mReferenceHeight = getHeight();
}

void VocalFilterComponentXY::mouseDown(const juce::MouseEvent& e)
{
    mPressed = true;
    SmartComponent::mouseDown(e);
}

void VocalFilterComponentXY::mouseUp(const juce::MouseEvent& e)
{
    mPressed = false;
    SmartComponent::mouseUp(e);
}

void VocalFilterComponentXY::mouseDrag(const juce::MouseEvent& e)
{
    if (!mPressed || mParamIds.size() < 2)
        return;
    const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
    float mx = e.position.x, my = e.position.y;
    const float cx = W * 0.5f, cy = H * 0.5f;
    const float d2 = (my - cy) * (my - cy) + (mx - cx) * (mx - cx);
    // The limit is a circle of radius sqrt(cx * cy). In a 200 x 200 component a pointer at (250,
    // 100) has d2 = 22500 against 10000, so k = 2/3 pulls it back to x = 200 and mX becomes 1.
    if (d2 > cx * cy) {
        const float k = std::sqrt(cx * cy / d2);
        mx = cx + (mx - cx) * k;
        my = cy + (my - cy) * k;
    }
    mX = mx / W;
    mY = my / H;
    SetParamValue(mParamIds[0], mX, false);
    SetParamValue(mParamIds[1], 1.0f - mY, false);
    UpdateViewFromModel(-1);
    SmartComponent::mouseDrag(e);
}

void VocalFilterComponentXY::UpdateViewFromModel(int)
{
    // Changes that arrive while the component isn't showing are skipped; visibilityChanged reads
    // the parameters again once it is.
    if (!isShowing() || mParamIds.size() < 2 || !HasController())
        return;
    mX = GetParameterController(mParamIds[0])->GetValue();
    mY = 1.0f - GetParameterController(mParamIds[1])->GetValue();
    repaint();
}

void VocalFilterComponentXY::visibilityChanged()
{
    SmartComponent::visibilityChanged();
    if (isShowing())
        UpdateViewFromModel(-1);
}

void VocalFilterComponentXY::PaintContent(juce::Graphics& g)
{
    const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
    const float s = mReferenceHeight > 0 ? H / static_cast<float>(mReferenceHeight) : 1.0f;
    const float d = 24.0f * s;
    // The handle travels over the size less its own diameter, so fractions from 0 to 1 keep it
    // inside. At 224 x 224 and scale 1, mX = 1 and mY = 0.5 give l = 200, o = 100 and a circle
    // radius of 212 - 112 = 100.
    const float l = (W - d) * mX, o = (H - d) * mY;
    const float cx = static_cast<float>(getWidth() / 2), cy = static_cast<float>(getHeight() / 2);
    const float R = std::hypot(l + d / 2.0f - cx, o + d / 2.0f - cy);
    const juce::Colour colour = GetForeground().GetColour();
    const juce::Rectangle<float> circle(cx - R, cy - R, 2.0f * R, 2.0f * R);
    g.setColour(colour);
    g.drawEllipse(circle, 2.0f * s);
    g.setColour(colour.withAlpha(static_cast<juce::uint8>(51)));
    g.fillEllipse(circle);
    g.setColour(colour.withAlpha(static_cast<juce::uint8>(204)));
    g.fillEllipse(l, o, d, d);
}

void VocalFilterComponentXY::UpdateChildrenBounds()
{
    const double W = getWidth(), H = getHeight();
    for (std::size_t i = 0; i < GetChildCount(); ++i) {
        SmartComponent* child = GetChildAt(i);
        const ChildEntry* entry = child != nullptr ? GetChildEntry(child) : nullptr;
        if (entry == nullptr)
            continue;
        // Children only get a new size here, rounded to the nearest pixel: 0.25 of 202 is 50.5 and
        // becomes 51.
        child->setSize(static_cast<int>(W * entry->rw + 0.5), static_cast<int>(H * entry->rh + 0.5));
    }
    UpdateViewFromModel(-1);
}

void VocalFilterComponentXY::ResetParamsToDefault(bool notify)
{
    IViewControlled::ResetParamsToDefault(notify);
    // The reset also reaches the direct children that are bound to parameters themselves.
    for (std::size_t i = 0; i < GetChildCount(); ++i)
        if (auto* bound = dynamic_cast<DeclarativeUI::IViewControlled*>(GetChildAt(i)))
            bound->ResetParamsToDefault(notify);
}

void VocalFilterComponentXY::InitCurrentXY()
{
    // 0.5 is exact in a float, so the plain comparison holds. At the centre the drawn circle
    // shrinks to almost nothing; the new values put mX and mY at 0.6, to the right and below.
    if (mX != 0.5f || mY != 0.5f || mParamIds.size() < 2)
        return;
    SetParamValue(mParamIds[0], 0.6f, false);
    SetParamValue(mParamIds[1], 1.0f - 0.6f, false);
    UpdateViewFromModel(-1);
}

}  // namespace Korvane::JuceKorvaneLib
