#include "jucekorvanelib/widgets/text/ParamLabel.h"

#include <cmath>
#include <cstdlib>

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/XmlTools.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr double kTwoPi = 6.283185307179586;

std::string LabelAttributeText(const XmlAttribute* a)
{
    return std::string(a->value(), a->value_size());
}

}  // namespace

// ------------------------------------------------------------------ ParamLabel

ParamLabel::ParamLabel(const std::string& name, const Attributes& attributes,
                       DeclarativeUI::IParameterControllerGenerator* generator, int paramId)
    : SmartComponent(name),
      IViewControlled(generator, paramId, this),
      mParamId(paramId),
      mUnit(attributes.unit),
      mMinValue(attributes.minValue),
      mMaxValue(attributes.maxValue)
{
    ShowValue();
}

ParamLabel* ParamLabel::Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    const XmlNode* style = shared.GetStyle(node);
    Attributes attributes;
    if (const XmlAttribute* unit = FindAttribute("unit", node, style))
        attributes.unit = shared.ResolveText(LabelAttributeText(unit), shared.mStringConstants);
    // The leading number of the text, 0 when it begins with none.
    attributes.minValue = std::atoi(shared.GetRequiredAttribute("min-val", node, style, name).c_str());
    attributes.maxValue = std::atoi(shared.GetRequiredAttribute("max-val", node, style, name).c_str());
    auto* label = new ParamLabel(name, attributes, shared.mControllerGenerator, params.mainId);
    DeclarativeUI::RegisterParamTooltip(label, *label, shared.mParamTooltipManager, params);
    return label;
}

void ParamLabel::ShowValue()
{
    const float v = GetParameterController(mParamId)->GetValue();
    const int n = static_cast<int>(static_cast<float>(mMaxValue - mMinValue) * v + static_cast<float>(mMinValue));
    SetText(std::to_string(n) + " " + mUnit);
    repaint();
}

void ParamLabel::UpdateViewFromModel(int)
{
    ShowValue();
}

// ------------------------------------------------------------------ Spinner

Spinner::Spinner(const std::string& name, double periodSeconds)
    : SmartComponent(name), mAngleStep(static_cast<float>(20.0 * kTwoPi / (periodSeconds * 1000.0))),
      mPeriodSeconds(periodSeconds)
{
    RegisterSlot<void(int)>("SetSpinning", std::function<void(int)>([this](int v) { SetSpinning(v != 0); }));
}

Spinner::~Spinner()
{
    stopTimer();
}

Spinner* Spinner::Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    bool spinning = true;
    if (const XmlAttribute* a = FindAttribute("spinning", node, style))
        spinning = Korvane::GetXmlBoolAttribute(a, name);
    const std::string period = shared.GetRequiredAttribute("period", node, style, name);
    auto* spinner = new Spinner(name, ArithmeticExpression::Evaluate(period, shared.mNumericConstants));
    spinner->SetSpinning(spinning);
    return spinner;
}

void Spinner::SetSpinning(bool on)
{
    mSpinning = on;
    if (!on) {
        stopTimer();
        GetTextDrawable().SetRotation(0.0f);
        GetTextDrawable().SetRotationPivot(0);
    } else if (isVisible() && !isTimerRunning()) {
        startTimer(kTickMs);
    }
}

void Spinner::visibilityChanged()
{
    SmartComponent::visibilityChanged();
    if (mSpinning && isVisible() && isShowing())
        startTimer(kTickMs);
    else
        stopTimer();
}

void Spinner::timerCallback()
{
    TextDrawable& text = GetTextDrawable();
    const double angle = std::fmod(static_cast<double>(text.GetRotation()) + static_cast<double>(mAngleStep), kTwoPi);
    text.SetRotation(static_cast<float>(angle));
    text.SetRotationPivot(0);
    repaint();
}

}  // namespace Korvane::JuceKorvaneLib
