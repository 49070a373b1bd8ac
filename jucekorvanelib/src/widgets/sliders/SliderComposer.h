#pragma once
// The composer template: a view combined with the features of one
// combination. It derives from the view and from each feature, calls the
// features' hooks directly (a feature without a hook is skipped) in template
// order, and combines their answers by fixed rules. Include this header only
// in the units that instantiate composers.
#include <climits>
#include <cmath>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

#include "jucekorvanelib/widgets/sliders/Sliders.h"

namespace Korvane::JuceKorvaneLib {

template <class View, class Combo, class... Features>
class SliderComposer : public View, public Features...
{
public:
    // Constructor and destructor stay out of line: inlined, they copied the
    // view's and the features' bodies into each composed class and into each
    // of its base-class thunks (several hundred classes).
    [[gnu::noinline]] SliderComposer(const std::string& name, const ISliderAttribute& attributes,
                                     IParameterControllerGenerator* generator, const std::vector<int>& paramIds)
        : View(name, attributes, generator, paramIds), Features()...
    {
    }
    [[gnu::noinline]] ~SliderComposer() override = default;

    // The build steps that do not depend on the class run in one shared
    // function; only the construction and the attribute reading are the
    // class's own.
    static SliderComposer* CreateFromXML(const XmlNode* node, const std::string& name,
                                         DeclarativeUI::IMidiAssignmentManager* midiManager, SShared& shared)
    {
        return static_cast<SliderComposer*>(
            BuildComposedSlider(node, name, midiManager, shared, &Construct, &ReadAttributes));
    }

    static ISlider* Construct(const std::string& name, const ISliderAttribute& attributes,
                              IParameterControllerGenerator* generator, const std::vector<int>& paramIds)
    {
        return new SliderComposer(name, attributes, generator, paramIds);
    }

    ISlider* GetSlider() override { return this; }
    const ISlider* GetSlider() const override { return this; }

    // ---- component ----
    bool hitTest(int x, int y) override
    {
        if (this->mNoAlphaHitTest)
            return true;
        bool hit = View::hitTest(x, y);
        (
            [&] {
                if constexpr (requires(Features & f) { f.Features::HitTest(x, y); })
                    hit = Features::HitTest(x, y) && hit;
            }(),
            ...);
        return hit;
    }

    void PaintContent(juce::Graphics& g) override
    {
        if (this->mDisplayState != 1)
            View::PaintContent(g);
        (
            [&] {
                if constexpr (requires(Features & f) { f.Features::PaintContent(g); })
                    Features::PaintContent(g);
            }(),
            ...);
    }

    // Where the value popup is anchored: the last feature that names a
    // position wins; with none, the component's own "popup-position".
    juce::Point<int> GetPopupPosition() override
    {
        std::pair<int, int> position{INT_MAX, INT_MAX};
        (
            [&] {
                const std::pair<int, int> answer =
                    static_cast<SliderFeature&>(static_cast<Features&>(*this)).GetTooltipPosition();
                if (answer != std::pair<int, int>{INT_MAX, INT_MAX})
                    position = answer;
            }(),
            ...);
        if (position == std::pair<int, int>{INT_MAX, INT_MAX})
            return View::GetPopupPosition();
        return {position.first, position.second};
    }

    // ---- slider hooks ----
    std::string GetValueText(float normalized) override
    {
        std::string text = ISlider::GetValueText(normalized);
        std::string answer;
        (
            [&] {
                static_cast<SliderFeature&>(static_cast<Features&>(*this)).GetValueText(answer, normalized);
                if (!answer.empty())
                    text = answer;
            }(),
            ...);
        return text;
    }

    bool HandleMouseEvent(int kind, const juce::MouseEvent& e, int& paramId) override
    {
        if (!View::IsViewInteractive())
            return View::HandleMouseEvent(kind, e, paramId);
        bool handled = false;
        (
            [&] {
                if constexpr (requires(Features & f) { f.Features::HandleMouseEvent(kind, e, paramId); })
                    handled = handled || Features::HandleMouseEvent(kind, e, paramId);
            }(),
            ...);
        // The first feature that takes the event ends it; the view only
        // sees what no feature took.
        return handled || View::HandleMouseEvent(kind, e, paramId);
    }

    bool HandleMouseWheel(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel, int& paramId) override
    {
        bool handled = false;
        (
            [&] {
                if constexpr (requires(Features & f) { f.Features::HandleMouseWheel(e, wheel, paramId); })
                    handled = handled || Features::HandleMouseWheel(e, wheel, paramId);
            }(),
            ...);
        return handled;
    }

    // The first feature whose sensitivity is neither 1000 nor NaN decides;
    // a NaN is taken as no answer, so it never reaches the drag.
    float GetDragSensitivity(const juce::MouseEvent& e, int paramId) override
    {
        float s = ISlider::kUseDefaultSensitivity;
        (
            [&] {
                if constexpr (requires(Features & f) { f.Features::GetDragSensitivity(e, paramId); })
                    if (s == ISlider::kUseDefaultSensitivity) {
                        s = Features::GetDragSensitivity(e, paramId);
                        if (std::isnan(s))
                            s = ISlider::kUseDefaultSensitivity;
                    }
            }(),
            ...);
        return s;
    }

    // The first feature whose value is neither -1 nor NaN decides, with its
    // restart flag; a NaN value is no answer and its flag is dropped.
    SliderNewValue ComputeNewValue(float base, float delta, int paramId) override
    {
        SliderNewValue result{ISlider::kNewValueNotHandled, false};
        (
            [&] {
                if constexpr (requires(Features & f) { f.Features::ComputeNewValue(base, delta, paramId); })
                    if (result.value == ISlider::kNewValueNotHandled) {
                        result = Features::ComputeNewValue(base, delta, paramId);
                        if (std::isnan(result.value))
                            result = {ISlider::kNewValueNotHandled, false};
                    }
            }(),
            ...);
        if (result.value == ISlider::kNewValueNotHandled)
            return {base + delta, false};
        return result;
    }

    std::string_view GetViewName() const override { return View::GetViewName(); }
    std::string_view GetComboName() const override { return Combo::kTypeName; }

    // ---- parameter binding ----
    // A feature that paints or follows the model may draw anything that
    // depends on the value: with one, a value change repaints everything.
    juce::Rectangle<int> GetValueChangeArea(float oldValue, float newValue) override
    {
        constexpr bool featuresFollowValue =
            (false || ... ||
             (requires(Features & f, juce::Graphics & g) { f.Features::PaintContent(g); } ||
              requires(Features & f) { f.Features::UpdateViewFromModel(0); }));
        if constexpr (featuresFollowValue)
            return this->getLocalBounds();
        else
            return View::GetValueChangeArea(oldValue, newValue);
    }

    void UpdateViewFromModel(int paramId) override
    {
        View::UpdateViewFromModel(paramId);
        (
            [&] {
                if constexpr (requires(Features & f) { f.Features::UpdateViewFromModel(paramId); })
                    Features::UpdateViewFromModel(paramId);
            }(),
            ...);
    }

    void OnParamValueChanged(int paramId, float value) override
    {
        View::OnParamValueChanged(paramId, value);
        (
            [&] {
                if constexpr (requires(Features & f) { f.Features::NotifyParamValue(paramId, value); })
                    Features::NotifyParamValue(paramId, value);
            }(),
            ...);
    }

    void GetParamDisplayInfos(std::vector<TooltipContent>& list) override
    {
        View::GetParamDisplayInfos(list);
        (
            [&] {
                if constexpr (requires(Features & f) { f.Features::GetParamDisplayInfos(list); })
                    Features::GetParamDisplayInfos(list);
            }(),
            ...);
        if (this->mLastEventParamId != -1)
            for (TooltipContent& record : list)
                if (record.paramId == this->mLastEventParamId) {
                    record.highlighted = true;
                    break;
                }
    }

    // One description per class, built by the first call (a build that
    // throws leaves none, and the next call builds again).
    const AttributeDescriptionMap& GetAttributeDescriptions() const override
    {
        static const AttributeDescriptionMap map = BuildAttributesDescription();
        return map;
    }

private:
    // The view's description under the view's name, the constant "type",
    // then each feature's attributes in template order. The view's own
    // description is asked without virtual dispatch, which would lead back
    // here.
    AttributeDescriptionMap BuildAttributesDescription() const
    {
        AttributeDescriptionMap m =
            ComposedSliderDescriptions(View::GetAttributeDescriptions(), std::string(View::GetViewName()), Combo::kTypeName);
        (
            [&] {
                if constexpr (requires { Features::DescribeAttributes(m); })
                    Features::DescribeAttributes(m);
            }(),
            ...);
        return m;
    }

    // The view's attributes, then each feature's, in template order.
    static void ReadAttributes(ISlider& slider, const XmlNode* node, const std::string& name, SShared& shared,
                               const SliderParameters& params)
    {
        auto& self = static_cast<SliderComposer&>(slider);
        self.View::SetViewAttributes(node, shared);
        (self.template SetFeatureAttributes<Features>(node, name, shared, params), ...);
    }

    template <class F>
    void SetFeatureAttributes(const XmlNode* node, const std::string& name, SShared& shared,
                              const SliderParameters& params)
    {
        if constexpr (requires(F& f) { f.F::SetAttributes(node, name, shared, params); })
            F::SetAttributes(node, name, shared, params);
        else if constexpr (requires(F& f) { f.F::SetAttributes(node, name, shared); })
            F::SetAttributes(node, name, shared);
    }
};

// Registers the composer of a view with a combination in the class table.
template <class View, class Combo, class... Features>
void RegisterComposer(SliderClassTable& table)
{
    using C = SliderComposer<View, Combo, Features...>;
    SliderClassEntry entry;
    entry.createFromXML = [](const XmlNode* node, const std::string& name,
                             DeclarativeUI::IMidiAssignmentManager* midiManager, SShared& shared) -> ISlider* {
        return C::CreateFromXML(node, name, midiManager, shared);
    };
    entry.create = &C::Construct;
    AddSliderClass(table, std::string(View::kViewName), std::string(Combo::kTypeName), std::move(entry));
}

}  // namespace Korvane::JuceKorvaneLib

namespace Korvane::JuceKorvaneLib {

// The key under which a view's own class (no composer) is registered.
inline constexpr const char* kPlainViewKey = "#plain";

template <class View>
void RegisterPlainView(SliderClassTable& table)
{
    SliderClassEntry entry;
    entry.create = [](const std::string& n, const ISliderAttribute& a, IParameterControllerGenerator* g,
                      const std::vector<int>& ids) -> ISlider* { return new View(n, a, g, ids); };
    AddSliderClass(table, std::string(View::kViewName), kPlainViewKey, std::move(entry));
}

}  // namespace Korvane::JuceKorvaneLib
