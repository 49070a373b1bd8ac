#pragma once
// ButtonComposer<Tag, Feature>: an IButton with one feature. The feature's
// hooks run after the button's own (reading attributes, drawing, layout,
// bounds); a feature may also give the value written for a state and the lit
// state for a parameter value. Include only where composers are built.
#include <type_traits>

#include "jucekorvanelib/widgets/buttons/Buttons.h"

namespace Korvane::JuceKorvaneLib {

template <class Tag>
constexpr const char* kButtonTypeName = "";
template <>
inline constexpr const char* kButtonTypeName<MouseGroupButton> = "mousegroup";
template <>
inline constexpr const char* kButtonTypeName<ToggleSwitch> = "toggle-switch";
template <>
inline constexpr const char* kButtonTypeName<IconButton> = "icon";
template <>
inline constexpr const char* kButtonTypeName<IncrementButton> = "increment";

template <class Tag, class Feature>
class ButtonComposer : public IButton, public Feature
{
public:
    using IButton::IButton;

    IButton& GetOwner() override { return *this; }
    const IButton& GetOwner() const override { return *this; }

    void ReadWidgetAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared) override
    {
        IButton::ReadWidgetAttributes(node, style, shared);
        Feature::SetAttributes(node, style, shared);
    }

    void PaintContent(juce::Graphics& g) override
    {
        if constexpr (requires(Feature& f) { f.Feature::PrePaint(); })
            Feature::PrePaint();
        IButton::PaintContent(g);
        if constexpr (requires(Feature& f) { f.Feature::PaintContent(g); } && !PaintsInImageStep())
            Feature::PaintContent(g);
    }

    // A feature that asks for it draws in the image step, under the border,
    // the label, the foreground and the overlays; the others over them all.
    void PaintImage(juce::Graphics& g, const ADrawable& d) override
    {
        IButton::PaintImage(g, d);
        if constexpr (PaintsInImageStep())
            Feature::PaintContent(g);
    }

    // Runs before every content drawing and after every change of state.
    void PaintBeforeContent() override
    {
        IButton::PaintBeforeContent();
        if constexpr (requires(Feature& f) { f.Feature::PrePaint(); })
            Feature::PrePaint();
    }

    void UpdateChildrenBounds() override
    {
        IButton::UpdateChildrenBounds();
        if constexpr (requires(Feature& f) { f.Feature::UpdateBounds(); })
            Feature::UpdateBounds();
    }

    float GetValueForState(bool state) override
    {
        if constexpr (requires(Feature& f) { f.Feature::GetIncrementedValue(state); })
            return Feature::GetIncrementedValue(state);
        else
            return IButton::GetValueForState(state);
    }

    bool IsActiveForValue(int paramId) override
    {
        if constexpr (requires(Feature& f) { f.Feature::GetIncrementedValue(true); })
            return mActive;
        else
            return IButton::IsActiveForValue(paramId);
    }

    const AttributeDescriptionMap& GetAttributeDescriptions() const override
    {
        static const AttributeDescriptionMap map = [this] {
            AttributeDescriptionMap m = IButton::GetAttributeDescriptions();
            m.name = "ibutton";
            m.AddConstant("type", AttributeValue(std::string(kButtonTypeName<Tag>)));
            if constexpr (requires { Feature::DescribeAttributes(m); })
                Feature::DescribeAttributes(m);
            return m;
        }();
        return map;
    }

private:
    static constexpr bool PaintsInImageStep()
    {
        if constexpr (requires { Feature::kPaintsInImageStep; })
            return Feature::kPaintsInImageStep;
        else
            return false;
    }
};

}  // namespace Korvane::JuceKorvaneLib
