/*
 * Decides from mouse movement when a slider pushed past its end switches a second parameter on or
 * off. HandleMouseEvent measures the push from mSwitchAnchor, and SetSwitch writes the parameter
 * and restarts that measurement. Changes from the model come in through UpdateViewFromModel, which
 * derives mSwitchActive from the parameter's value. Painting depends on that flag, while the
 * tooltip reads the parameter itself. SetAttributes must run first, since it finds the parameter's
 * index.
 */
#include "jucekorvanelib/widgets/sliders/features/WithSwitch.h"

#include <cmath>

#include "basictools/CException.h"
#include "jucekorvanelib/widgets/sliders/features/FeatureApply.h"
#include "jucekorvanelib/widgets/sliders/features/FeatureSupport.h"

namespace Korvane::JuceKorvaneLib {

WithSwitch::WithSwitch() = default;
WithSwitch::~WithSwitch() = default;

namespace {
constexpr const char* kWithSwitchSource = "jucekorvanelib/src/widgets/sliders/features/WithSwitch";
constexpr const char* kImageKey = "switch-img";
}  // namespace

void WithSwitch::DescribeAttributes(AttributeDescriptionMap& m)
{
    using F = WithSwitch;
    {
        AttributeDescription d;
        d.type = AttributeType::String;
        d.defaultValue = AttributeValue(std::string());
        // The image belongs to the component, not to this feature, so the holder is cast to
        // SmartComponent here and to the feature for the other attributes.
        d.getter = [](const AttributesHolder& h) {
            return AttributeValue(dynamic_cast<const SmartComponent&>(h).GetImagePath(kImageKey));
        };
        d.setter = [](AttributesHolder& h, const AttributeValue& v) {
            dynamic_cast<SmartComponent&>(h).SetImage(kImageKey, static_cast<const std::string&>(v));
        };
        m.AddAttribute(kImageKey, std::move(d));
    }
    FeatureSupport::AddField<F, float>(m, "switch-sensitivity", &F::mSwitchSensitivity, AttributeType::Double, 0.0f);
    FeatureSupport::AddField<F, bool>(m, "switch-on-min", &F::mSwitchOnMin, AttributeType::Bool, true);
    {
        AttributeDescription d;
        d.type = AttributeType::Double;
        d.defaultValue = AttributeValue(1.0f);
        d.getter = [](const AttributesHolder& h) { return AttributeValue(dynamic_cast<const F&>(h).mOnState); };
        // One attribute sets both states as opposites, so on and off can't end up equal. The value
        // is read as a boolean, which limits the states to 0 and 1.
        d.setter = [](AttributesHolder& h, const AttributeValue& v) {
            F& f = dynamic_cast<F&>(h);
            const bool on = v.ToBool();
            f.mOnState = on ? 1.0f : 0.0f;
            f.mOffState = on ? 0.0f : 1.0f;
        };
        m.AddAttribute("switch-on-state", std::move(d));
    }
    m.AddAttribute("tooltip-on", [] {
        AttributeDescription d;
        d.type = AttributeType::String;
        d.defaultValue = AttributeValue(std::string());
        d.getter = [](const AttributesHolder& h) { return AttributeValue(dynamic_cast<const F&>(h).mTooltipOn); };
        d.setter = [](AttributesHolder& h, const AttributeValue& v) {
            dynamic_cast<F&>(h).mTooltipOn = static_cast<const std::string&>(v);
        };
        return d;
    }());
    m.AddAttribute("tooltip-off", [] {
        AttributeDescription d;
        d.type = AttributeType::String;
        d.defaultValue = AttributeValue(std::string());
        d.getter = [](const AttributesHolder& h) { return AttributeValue(dynamic_cast<const F&>(h).mTooltipOff); };
        d.setter = [](AttributesHolder& h, const AttributeValue& v) {
            dynamic_cast<F&>(h).mTooltipOff = static_cast<const std::string&>(v);
        };
        return d;
    }());
}

void WithSwitch::SetAttributes(const XmlNode* node, const std::string& name, SShared& shared,
                               const SliderParameters& params)
{
    ISlider& slider = *GetSlider();
    SliderAttributeReader r(node, shared);
    if (const XmlAttribute* a = FindAttribute(kImageKey, r.node, r.style)) {
        // The image is optional, but one that is named and can't be set stops the setup.
        if (!slider.SetImage(kImageKey, r.Text(kImageKey)))
            throw CException("Can't find switch image " + std::string(a->value(), a->value_size()) +
                                 " for component " + name,
                             kWithSwitchSource, 26);
    }
    const bool hasMin = r.Has("switch-on-min");
    const bool hasMax = r.Has("switch-on-max");
    // Both attributes describe the same flag from opposite ends, so giving the two together is
    // refused rather than ranked.
    if (hasMin && hasMax)
        throw CException("Can't have both switch-on-min & switch-on-max in Switch Slider " + name, kWithSwitchSource, 34);
    if (hasMin)
        mSwitchOnMin = r.Bool("switch-on-min", true);
    else if (hasMax)
        mSwitchOnMin = !r.Bool("switch-on-max", false);
    else
        mSwitchOnMin = true;
    mOnState = r.Real("switch-on-state", 1.0f);
    // The off state is 1 unless the on state is 1 or not a number: on 0 gives off 1, and on 1
    // gives off 0.
    mOffState = (mOnState != 1.0f && !std::isnan(mOnState)) ? 1.0f : 0.0f;
    mSwitchSensitivity = r.Real("switch-sensitivity", 0.15f);
    mSwitchParamIdx = FeatureSupport::FindTitle(params, "Switch");
    if (mSwitchParamIdx == -1)
        throw CException("Can't find switch parameter for component " + name, kWithSwitchSource, 50);
    if (r.Has("tooltip-on"))
        mTooltipOn = r.Text("tooltip-on");
    if (r.Has("tooltip-off"))
        mTooltipOff = r.Text("tooltip-off");
}

// Screen coordinates along the slider's axis, so the measured distance does not depend on where
// the component sits or whether it moves during the drag.
float WithSwitch::Pointer(const juce::MouseEvent& e)
{
    const juce::Point<float> p = e.getScreenPosition().toFloat();
    return GetSlider()->mHorizontal ? p.x : p.y;
}

void WithSwitch::SetSwitch(bool on, float pointer)
{
    ISlider& slider = *GetSlider();
    // Anchoring at the point of the change makes the way back start from zero: the push that
    // turned the switch on does not count towards turning it off.
    mSwitchAnchor = pointer;
    mSwitchActive = on;
    FeatureSupport::Apply(slider, on ? mOnState : mOffState, slider.GetParamIdFromIdx(mSwitchParamIdx));
    slider.mDisplayState = on ? 1 : 0;
}

bool WithSwitch::HandleMouseEvent(int kind, const juce::MouseEvent& e, int& paramId)
{
    ISlider& slider = *GetSlider();
    const int switchId = slider.GetParamIdFromIdx(mSwitchParamIdx);
    // Events aimed at the switch parameter itself are left alone; the logic below is for the value
    // parameter.
    if (paramId == switchId)
        return false;
    const float stop = mSwitchOnMin ? 0.0f : 1.0f;
    switch (kind) {
    case ISlider::kMouseDown:
        mSwitchAnchor = Pointer(e);
        // The gesture is opened on every press, before it is known whether the switch will change,
        // and the release closes it on both of its paths.
        slider.GetParameterController(switchId)->BeginGesture();
        return false;
    case ISlider::kMouseUp:
        // A click without a drag always ends with the switch off, whichever state it was in.
        if (!e.mouseWasDraggedSinceMouseDown()) {
            mSwitchActive = false;
            FeatureSupport::Apply(slider, mOffState, switchId);
            slider.mDisplayState = 0;
        }
        slider.GetParameterController(switchId)->EndGesture();
        return false;
    case ISlider::kMouseDrag: {
        const float pointer = Pointer(e);
        // Screen y grows downwards, so the vertical difference is reversed to make an upward drag
        // positive.
        const float offset = slider.mHorizontal ? pointer - mSwitchAnchor : mSwitchAnchor - pointer;
        const float v = slider.GetSliderValue(paramId);
        const float delta = slider.GetEffectiveSensitivity(e, paramId) * offset;
        const float n = FeatureSupport::Clamp01(slider.ComputeNewValue(v, delta, paramId).value);
        if (!mSwitchActive) {
            // The value moves normally unless it is at the stop and would remain there. With the
            // stop at 0 and a sensitivity of 0.15, a delta of -0.1 does nothing yet, while -0.2
            // turns the switch on.
            if (n != stop || v != stop)
                FeatureSupport::Apply(slider, n, paramId);
            else if (std::fabs(delta) > mSwitchSensitivity)
                SetSwitch(true, pointer);
            // The anchor follows the pointer only while the value changes. At the stop it stays
            // put, so that small movements add up until they pass the threshold.
            if (n != v)
                mSwitchAnchor = pointer;
        } else if ((mSwitchOnMin && delta > mSwitchSensitivity) || (!mSwitchOnMin && -delta > mSwitchSensitivity)) {
            // Only a push back into the travel gets here: above +0.15 for a switch at the minimum,
            // below -0.15 for one at the maximum, with that same sensitivity.
            SetSwitch(false, pointer);
        }
        slider.repaint();
        return true;
    }
    case ISlider::kMouseDoubleClick:
        if (mSwitchActive) {
            mSwitchActive = false;
            FeatureSupport::Apply(slider, mOffState, switchId);
        }
        return false;
    case ISlider::kMouseWheelDrag: {
        const float d = slider.mHorizontal ? e.position.x - slider.mAnchorLocal : slider.mAnchorLocal - e.position.y;
        const float v = slider.GetSliderValue(paramId);
        if (!mSwitchActive) {
            // The wheel needs no threshold: resting exactly at the stop and not moving away from
            // it is enough. A distance of zero counts as pushing at the minimum but not at the
            // maximum.
            const bool turnsOn = mSwitchOnMin ? (v == 0.0f && d <= 0.0f) : (v == 1.0f && d > 0.0f);
            if (!turnsOn)
                return false;
            SetSwitch(true, Pointer(e));
            return true;
        }
        // While the value still rests at the stop the event is passed on and the switch stays on;
        // it goes off once the value has left the stop.
        if (v == stop)
            return false;
        SetSwitch(false, Pointer(e));
        return true;
    }
    default:
        return false;
    }
}

void WithSwitch::UpdateViewFromModel(int paramId)
{
    ISlider& slider = *GetSlider();
    if (paramId != slider.GetParamIdFromIdx(mSwitchParamIdx))
        return;
    const float s = FeatureSupport::ValueAt(slider, mSwitchParamIdx);
    // Compared with the configured on state rather than with 1, because "switch-on-state" can make
    // 0 the active value.
    mSwitchActive = FeatureSupport::SameValue(s, mOnState);
    const int painted = slider.GetPaintedParamId();
    if (mSwitchActive && slider.GetSliderValue(painted) != 0.0f)
        FeatureSupport::Apply(slider, mSwitchOnMin ? 0.0f : 1.0f, painted);
    slider.mDisplayState = mSwitchActive ? 1 : 0;
    slider.repaint();
}

void WithSwitch::PaintContent(juce::Graphics& g)
{
    ISlider& slider = *GetSlider();
    if (!mSwitchActive || !slider.HasImage(kImageKey))
        return;
    const juce::Image image = slider.GetImage(kImageKey);
    // The whole image is stretched over the slider's bounds, whatever its own size or proportions.
    if (image.isValid())
        g.drawImage(image, 0, 0, slider.getWidth(), slider.getHeight(), 0, 0, image.getWidth(), image.getHeight());
}

void WithSwitch::GetParamDisplayInfos(std::vector<TooltipContent>& list)
{
    ISlider& slider = *GetSlider();
    const float s = FeatureSupport::ValueAt(slider, mSwitchParamIdx);
    const std::string* text = nullptr;
    if (s != 0.0f && !mTooltipOn.empty())
        text = &mTooltipOn;
    else if (s == 0.0f && !mTooltipOff.empty())
        text = &mTooltipOff;
    // With no text for the current state, the list stays as it was passed in.
    if (text == nullptr)
        return;
    // The switch text takes the place of the last record: two records stay two, and an empty list
    // grows to one.
    if (!list.empty())
        list.pop_back();
    TooltipContent record;
    record.paramId = slider.GetParamIdFromIdx(mSwitchParamIdx);
    record.displayName = slider.GetParamDisplayName(record.paramId);
    record.valueText = *text;
    record.colour = 0x00FFFFFF;
    record.highlighted = false;
    list.push_back(std::move(record));
}

}  // namespace Korvane::JuceKorvaneLib
