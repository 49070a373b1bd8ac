/*
 * Builds the row buttons of the playlist views from the records moved into them and paints the
 * columns of a preset row. That row lets the button paint itself first, then places its own texts
 * using the inset, font and justification of the button's text drawable.
 */
#include "jucekorvanelib/widgets/userpresets/PlaylistRows.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "jucekorvanelib/graphics/TextDrawable.h"

namespace Korvane::JuceKorvaneLib {

PlaylistDetailComponent::PlaylistDetailComponent(const std::string& name, PlaylistEntry entry)
    : Button(name, false), mEntry(std::move(entry))
{
    SetText(mEntry.name);
}

SongDetailComponent::SongDetailComponent(const std::string& name, PlaylistSong song)
    : Button(name, false), mSong(std::move(song))
{
}

PresetsDetailComponent::PresetsDetailComponent(const std::string& name, PlaylistPresetInfo preset, uint32_t greyColour)
    : Button(name, false), mPreset(std::move(preset)), mGreyColour(greyColour)
{
}

// Measures four digits instead of the row's own number, so rows with the same font and scale line
// up.
int PresetsDetailComponent::NumberColumnWidth(const juce::Font& font, float scale)
{
    return static_cast<int>(font.getStringWidthFloat("9999") + 20.0f * scale);
}

void PresetsDetailComponent::PaintContent(juce::Graphics& g)
{
    Button::PaintContent(g);
    const int w = getWidth();
    const int h = getHeight();
    const int inset = static_cast<int>(GetTextDrawable().GetLocalBounds().getX());
    const int inner = w - 2 * inset;
    juce::Font font = GetTextDrawable().GetFont();
    const int justification = GetTextDrawable().GetJustification();
    const juce::Justification just(justification != 0 ? justification : juce::Justification::centred);
    // Presets of another instrument are drawn at half opacity.
    const float opacity = mPreset.isCompatible ? 1.0f : 0.5f;
    // Scales the alpha the colour already has: 255 at half opacity becomes 128.
    const auto faded = [opacity](juce::Colour c) {
        const int alpha = std::min(255, static_cast<int>(std::lround(c.getAlpha() * opacity)));
        return c.withAlpha(static_cast<juce::uint8>(alpha));
    };
    const juce::Colour grey = faded(juce::Colour(mGreyColour));
    const int number = NumberColumnWidth(font, GetScaleFactor());
    g.setFont(font);
    g.setColour(grey);
    g.drawText(juce::String(mPreset.index + 1), inset, 0, number, h, just, true);
    // With width 400, inset 10 and number width 60, a column is (380 - 60) / 3 = 106, so the name
    // starts at 70 and the type at 176. A row too narrow for this shows only its number.
    const int column = (inner - number) / 3;
    if (column <= 0)
        return;
    const juce::Colour nameColour =
        mPreset.isPlaceholder ? grey : faded(GetCurrentDrawable().GetTextDrawable().GetTextColour());
    font.setItalic(mPreset.isPlaceholder);
    g.setFont(font);
    g.setColour(nameColour);
    g.drawText(juce::String::fromUTF8(mPreset.name.c_str()), inset + number, 0, column, h, just, true);
    g.setColour(grey);
    g.drawText(juce::String::fromUTF8(mPreset.type.c_str()), inset + number + column, 0, column, h, just, true);
}

}  // namespace Korvane::JuceKorvaneLib
