/*
 * Draws a light whose opacity follows one parameter. Create reads the parameter and the optional
 * image from the XML node and binds the light to the parameter's controller. A model update stores
 * no value, only that there is one, and asks for a repaint; PaintContent then reads the current
 * value from the controller.
 */
#include "jucekorvanelib/widgets/displays/Led.h"

#include <algorithm>
#include <cmath>

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "basictools/CException.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr const char* kImageKey = "image";
}

Led::Led(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this), mParamId(paramId)
{
}

Led* Led::Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    std::string image;
    if (const XmlAttribute* a = node->first_attribute("image"))
        image = shared.ResolveText(std::string(a->value(), a->value_size()), shared.mStringConstants);
    // Held by the unique_ptr until release, so the throw below does not leak the light.
    std::unique_ptr<Led> led(new Led(name, shared.mControllerGenerator, params.mainId));
    if (!image.empty() && !led->ReloadImage(kImageKey, image))
        throw CException("Can't find image " + image + " for Led " + name, "Korvane::JuceKorvaneLib::Led::Create",
                         __LINE__);
    return led.release();
}

// The two early returns keep the product between 0 and 255, so the cast cannot wrap. 0.5 gives
// 127.5, which rounds to 128.
uint8_t Led::AlphaFor(float value)
{
    if (value <= 0.0f)
        return 0;
    if (value >= 1.0f)
        return 255;
    return static_cast<uint8_t>(std::lround(value * 255.0f));
}

void Led::UpdateViewFromModel(int)
{
    mHasValue = true;
    repaint();
    if (mValueSignal)
        (*mValueSignal)(static_cast<double>(GetParameterController(mParamId)->GetValue()));
}

void Led::PaintContent(juce::Graphics& g)
{
    // Before the first model update only the base class paints, and the controller is not asked
    // for a value.
    if (!mHasValue) {
        SmartComponent::PaintContent(g);
        return;
    }
    const float v = GetParameterController(mParamId)->GetValue();
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    if (HasImage(kImageKey)) {
        SmartComponent::PaintContent(g);
        const juce::Image image = GetImage(kImageKey);
        if (image.isValid()) {
            g.setOpacity(std::min(v, 1.0f));
            g.drawImage(image, {0.0f, 0.0f, w, h}, juce::RectanglePlacement::stretchToFit);
        }
        return;
    }
    const ADrawable& d = GetCurrentDrawable();
    g.setColour(d.GetBackground().GetColour());
    g.fillRect(0.0f, 0.0f, w, h);
    // The width sets the inset on both axes: at 200 by 100 it is 30, which leaves a light of 140
    // by 40.
    const float i = kInset * w;
    g.setColour(d.GetForeground().GetColour().withAlpha(AlphaFor(v)));
    g.fillRect(i, i, w - 2.0f * i, h - 2.0f * i);
}

}  // namespace Korvane::JuceKorvaneLib
