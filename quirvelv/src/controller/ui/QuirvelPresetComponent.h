#pragma once
// One row of the hardware presets view: a toggle button that shows a preset
// slot of the unit or of a bank in four columns, the slot number (1-512),
// the preset's name, its type and its sound designer. A free (Init) slot
// shows its three texts half transparent and in italics. The row paints;
// its clicks reach the view through the button's listeners.
#include <cstdint>
#include <string>

#include "jucekorvanelib/widgets/buttons/Button.h"

namespace Korvane::Quirvel {

class QuirvelPresetComponent : public JuceKorvaneLib::Button
{
public:
    static constexpr float kNumberColumnWidth = 75.0f;

    QuirvelPresetComponent(const std::string& name, uint32_t textColour);

    void SetSlot(bool isInit, uint16_t slot, std::string presetName, std::string type, std::string soundDesigner);
    bool IsInit() const { return mIsInit; }
    uint16_t GetSlot() const { return mSlot; }
    const std::string& GetPresetName() const { return mName; }
    const std::string& GetType() const { return mType; }
    const std::string& GetSoundDesigner() const { return mSoundDesigner; }
    uint32_t GetTextColour() const { return mTextColour; }

    // The text colour of the row and its selected background (the colour at
    // alpha 204), where the texts take the colour's contrast.
    void SetHighlightColour(uint32_t colour);

    // The zoom of the columns: the list's own when it sets one, else the
    // root's scale.
    void SetZoom(float zoom) { mZoom = zoom; }
    float GetZoom() const { return mZoom > 0.0f ? mZoom : GetScaleFactor(); }

    // The number column and the three text columns of the current size.
    juce::Rectangle<int> GetNumberColumn() const;
    juce::Rectangle<int> GetTextColumn(int index) const;

    void PaintContent(juce::Graphics& g) override;

private:
    int Inset() const;
    int Justification() const;

    bool mIsInit = true;
    uint16_t mSlot = 0;
    std::string mName;
    std::string mType;
    std::string mSoundDesigner;
    uint32_t mTextColour;
    float mZoom = -1.0f;
};

} // namespace Korvane::Quirvel
