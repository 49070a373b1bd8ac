#include "ui/QuirvelPresetComponent.h"

#include <cmath>

namespace Korvane::Quirvel {

QuirvelPresetComponent::QuirvelPresetComponent(const std::string& name, uint32_t textColour)
    : Button(name, true), mTextColour(textColour)
{
    // A row takes clicks anywhere on it, whatever its background shows.
    mNoAlphaHitTest = true;
}

void QuirvelPresetComponent::SetSlot(bool isInit, uint16_t slot, std::string presetName, std::string type,
                                     std::string soundDesigner)
{
    mIsInit = isInit;
    mSlot = slot;
    mName = std::move(presetName);
    mType = std::move(type);
    mSoundDesigner = std::move(soundDesigner);
}

void QuirvelPresetComponent::SetHighlightColour(uint32_t colour)
{
    SetTextColorInactive(colour);
    // A selected row's texts stand out of its background in that colour.
    SetTextColorActive(juce::Colour(colour).contrasting(1.0f).getARGB());
    SetColour((colour & 0x00FFFFFFu) | (204u << 24));
    // Unselected, the row shows the list behind it: without a background of
    // its own for that state, a row that was selected kept the highlight.
    if (GetBackgroundColorInactive() == kNoColour)
        SetBackgroundColorInactive(0x00000000u);
}

int QuirvelPresetComponent::Inset() const
{
    return static_cast<int>(GetCurrentDrawable().GetTextDrawable().GetLocalBounds().getX());
}

juce::Rectangle<int> QuirvelPresetComponent::GetNumberColumn() const
{
    const int width = static_cast<int>(kNumberColumnWidth * GetZoom());
    return {Inset(), 0, width, getHeight()};
}

juce::Rectangle<int> QuirvelPresetComponent::GetTextColumn(int index) const
{
    const int inset = Inset();
    const int usable = getWidth() - 2 * inset;
    const juce::Rectangle<int> number = GetNumberColumn();
    const int column = std::max(0, (usable - number.getWidth()) / 3);
    return {number.getRight() + index * column, 0, column, getHeight()};
}

int QuirvelPresetComponent::Justification() const
{
    // The drawable's own justification is the component's when it sets one;
    // the text drawable answers centred (36) when none is set.
    return GetCurrentDrawable().GetTextDrawable().GetJustification();
}

void QuirvelPresetComponent::PaintContent(juce::Graphics& g)
{
    // The background, border and image of the state (the row has no label of
    // its own).
    Button::PaintContent(g);

    const JuceKorvaneLib::TextDrawable& text = GetCurrentDrawable().GetTextDrawable();
    const juce::Justification justification(Justification());
    juce::Font font = text.GetFont();
    g.setFont(font);
    g.setColour(juce::Colour(mTextColour));
    g.drawText(juce::String(static_cast<int>(mSlot) + 1), GetNumberColumn(), justification, true);

    juce::Colour colour = text.GetTextColour();
    if (mIsInit)
    {
        colour = colour.withAlpha(static_cast<uint8_t>(128));
        font.setItalic(true);
    }
    g.setFont(font);
    g.setColour(colour);
    const std::string* texts[] = {&mName, &mType, &mSoundDesigner};
    for (int i = 0; i < 3; ++i)
        g.drawText(juce::String::fromUTF8(texts[i]->c_str()), GetTextColumn(i), justification, true);
}

} // namespace Korvane::Quirvel
