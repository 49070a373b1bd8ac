/*
 * Shows one ARGB value as a background colour and lets the user change it. The value comes from an
 * XML attribute at creation, from the bound parameter through UpdateViewFromModel, or from the
 * selector through changeListenerCallback and TakeColour. Each route ends in Refresh, which sends
 * the signal and repaints. Only TakeColour writes the parameter, so an update from the model is
 * not sent back to it.
 */
#include "jucekorvanelib/widgets/visuals/ColorPicker.h"

#include <array>
#include <memory>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/graphics/AColour.h"

namespace Korvane {

namespace {
constexpr const char* kSource = "jucekorvanelib/src/widgets/ColorPicker";
// Colour at top, sliders and colour space; no alpha slider, no text editor.
constexpr int kSelectorFlags = juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders |
                               juce::ColourSelector::showColourspace;
}  // namespace

ColorPicker* ColorPicker::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const JuceKorvaneLib::DeclarativeUI::ParametersAttributes params =
        JuceKorvaneLib::DeclarativeUI::GetParametersAttributes(node, title, shared);
    const juce::Colour colour =
        JuceKorvaneLib::AColour::GetRequiredColourAttribute("init-color", node, style, shared, title);
    auto picker = std::make_unique<ColorPicker>(title, shared.mControllerGenerator, params.mainId, colour.getARGB());
    // An id of -1 means no parameter, so it is tested before a controller is looked up. The size
    // check lets TakeColour write exactly 4 bytes. On a throw the unique_ptr frees the picker.
    if (picker->mParamId != -1 && picker->GetParameterController(picker->mParamId)->GetDataSize() != 4)
        throw CException("data param must be a color => size should be 4 bytes", kSource, 25);
    return picker.release();
}

ColorPicker::ColorPicker(const std::string& title,
                         JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator, int paramId,
                         uint32_t colour)
    : SmartComponent(title),
      IViewControlled(generator, paramId, this),
      mColour(colour),
      mParamId(paramId)
{
    RegisterSignal("ColorChanged", &mColourChanged);
    Refresh();
}

// Puts the lowest hex digit in front on each round: 0xa0f grows as "f", "0f", "a0f". Zero is
// handled apart because the loop would leave the text empty.
std::string ColorPicker::ColourText(uint32_t argb)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    if (argb == 0)
        return "0";
    std::string text;
    while (argb != 0)
    {
        text.insert(text.begin(), kDigits[argb & 0xfu]);
        argb >>= 4;
    }
    return text;
}

uint32_t ColorPicker::ColourOfData(const uint8_t* data, int32_t size)
{
    if (data == nullptr || size != 4)
        return 0x00ffffffu;
    // The casts come before the shifts because a byte of 128 or more shifted by 24 would overflow
    // int. Bytes 30 20 10 ff give 0xff102030.
    return static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
           static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
}

void ColorPicker::Refresh()
{
    mColourChanged(ColourText(mColour));
    SetBackgroundColour(juce::Colour(mColour));
    repaint();
}

void ColorPicker::mouseDown(const juce::MouseEvent& e)
{
    auto selector = std::make_unique<juce::ColourSelector>(kSelectorFlags);
    selector->setName("background");
    selector->setCurrentColour(juce::Colour(mColour));
    // Added after the colour is set; otherwise opening the box could itself lead to TakeColour and
    // a parameter write.
    selector->addChangeListener(this);
    selector->setColour(juce::ColourSelector::backgroundColourId, juce::Colour(0x00000000u));
    selector->setSize(200, 200);
    // Returns at once, and the box owns the selector from here. Without a parent component the box
    // needs screen coordinates.
    juce::CallOutBox::launchAsynchronously(std::move(selector), getScreenBounds(), nullptr);
    SmartComponent::mouseExit(e);
}

void ColorPicker::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    auto* selector = dynamic_cast<juce::ColourSelector*>(source);
    if (selector == nullptr)
        return;
    TakeColour(selector->getCurrentColour());
}

void ColorPicker::TakeColour(juce::Colour colour)
{
    // The result is always opaque: 0x80102030 becomes 0xff102030.
    mColour = colour.withAlpha(static_cast<juce::uint8>(255)).getARGB();
    if (mParamId != -1)
    {
        const std::array<uint8_t, 4> bytes{static_cast<uint8_t>(mColour), static_cast<uint8_t>(mColour >> 8),
                                           static_cast<uint8_t>(mColour >> 16), static_cast<uint8_t>(mColour >> 24)};
        SetParamData(mParamId, {bytes.data(), 4}, false);
    }
    Refresh();
}

void ColorPicker::UpdateViewFromModel(int paramId)
{
    // Unlike TakeColour, this keeps the alpha found in the data.
    const auto data = GetParameterController(paramId)->GetData();
    mColour = ColourOfData(data.data, data.size);
    Refresh();
}

}  // namespace Korvane
