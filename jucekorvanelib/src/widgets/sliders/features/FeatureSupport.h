#pragma once
// Small helpers shared by the slider features: parameter values seen in the
// slider's direction, entries of the parameter list by title, and attribute
// description entries bound to a feature's field.
#include <cmath>
#include <string>
#include <type_traits>

#include "jucekorvanelib/widgets/sliders/Sliders.h"

namespace Korvane::JuceKorvaneLib::FeatureSupport {

// Position of the first entry with that title; -1 when none.
int FindTitle(const SliderParameters& params, const std::string& title);

// The normalized value of the parameter at a list index, 1 - v with the
// slider's "reverse"; 0 when the index is outside the list.
float ValueAt(ISlider& slider, int index);
// The same for a parameter id (-1: the first parameter).
float ValueOf(ISlider& slider, int paramId);
// The painted parameter's value and the first parameter's value.
inline float PaintedValue(ISlider& slider)
{
    return ValueAt(slider, slider.mParamIdxToPaint);
}
inline float MainValue(ISlider& slider)
{
    return ValueAt(slider, 0);
}
// Values compared with NaN counting as equal.
inline bool SameValue(float a, float b)
{
    return a == b || std::isnan(a) || std::isnan(b);
}

// An attribute description entry reading and writing a feature's field; the
// setter stores a changed value only (with a repaint when asked). The entry
// reaches the feature by a reference cast: asked of an object without that
// feature it throws std::bad_cast.
template <class F, class T>
void AddField(AttributeDescriptionMap& m, std::string_view name, T F::*field, AttributeType type,
              AttributeValue def, bool repaint = false)
{
    AttributeDescription d;
    d.type = type;
    d.defaultValue = std::move(def);
    d.getter = [field](const AttributesHolder& h) -> AttributeValue {
        return AttributeValue(dynamic_cast<const F&>(h).*field);
    };
    d.setter = [field, repaint](AttributesHolder& h, const AttributeValue& v) {
        F& f = dynamic_cast<F&>(h);
        const T value = static_cast<T>(v);
        if (f.*field == value)
            return;
        // A NaN on either side counts as equal: nothing is written.
        if constexpr (std::is_floating_point_v<T>) {
            if (std::isnan(f.*field) || std::isnan(value))
                return;
        }
        f.*field = value;
        if (repaint)
            f.GetSlider()->repaint();
    };
    m.AddAttribute(name, std::move(d));
}

}  // namespace Korvane::JuceKorvaneLib::FeatureSupport
