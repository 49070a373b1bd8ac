#include "jucekorvanelib/actions/SelectorWidgets.h"

#include <algorithm>
#include <cmath>

#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

// ------------------------------------------------------------------ Slider

Slider::Slider(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
               const std::vector<int>& paramIds, int32_t style)
    : SmartComponent(title), IViewControlled(generator, paramIds, nullptr), mStyle(style)
{
    SetClickOnPress(mTrigOnMouseDown);
}

bool Slider::IsVertical() const
{
    return mStyle == 1 || mStyle == 2 || mStyle == 3 || mStyle == 8;
}

bool Slider::IsHorizontal() const
{
    return mStyle == 4 || mStyle == 5 || mStyle == 6;
}

float Slider::QuantizeValue(float value)
{
    DeclarativeUI::IParameterController* c = HasController() ? GetParameterController(-1) : nullptr;
    if (c != nullptr && c->IsDiscrete() && c->GetNbValues() > 1) {
        const auto last = static_cast<float>(c->GetNbValues() - 1);
        value = std::round(std::clamp(value, 0.0f, 1.0f) * last) / last;
    }
    return mReversed ? 1.0f - value : value;
}

float Slider::GetParamValue()
{
    DeclarativeUI::IParameterController* c = HasController() ? GetParameterController(-1) : nullptr;
    return c != nullptr ? c->GetValue() : 0.0f;
}

void Slider::SetTrigOnMouseDown(bool on)
{
    mTrigOnMouseDown = on;
    SetClickOnPress(on);
}

}  // namespace Korvane::JuceKorvaneLib
