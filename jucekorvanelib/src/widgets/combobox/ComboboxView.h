#pragma once
// The visual base of the editor's comboboxes: one line of text (the current
// choice) and, optionally, a drop-down icon, a glyph of an icon font drawn at
// one side of the widget, that may follow the end of the text. It knows
// nothing of parameters or of the popup list; the derived widgets show their
// texts through SetDisplayedText and draw their overlay in PaintOverlay.
#include <cstdint>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class ComboboxView : public DeclarativeUI::SmartComponent
{
public:
    // The glyph of the icon font drawn when the description names none.
    static constexpr const char* kDefaultDropDownIcon = "\xEE\xA4\x88";  // U+E908
    static constexpr const char* kDefaultDropDownFont = "Korvane.ttf";

    struct DropDown
    {
        bool enabled = false;
        uint32_t colour = kNoColour;
        uint32_t hoverColour = kNoColour;
        juce::Font font;
        std::string icon;
        float size = -1.0f;  // unscaled pixels; negative: the widget's height
        bool responsive = false;
        int32_t offsetX = 0;
        int32_t offsetY = 0;
        bool onLeft = false;
    };

    explicit ComboboxView(const std::string& name);
    ~ComboboxView() override;

    // Reads the view attributes of a derived widget's element (after the
    // generic component attributes).
    static void SetComboboxViewAttributes(ComboboxView& view, const XmlNode* node, DeclarativeUI::SShared& shared);

    // Stores the drop-down settings; a responsive icon with a horizontal
    // offset throws CException.
    void SetUpDropDown(const DropDown& dropDown);
    const DropDown& GetDropDown() const { return mDropDown; }

    // Shows a text: cut to the maximum characters (bytes), replaced by the
    // fixed text when there is one; "TextChanged" carries the cut text.
    void SetDisplayedText(const std::string& text);
    // Makes room for the icon in the text area.
    void LayoutDropDown();
    // Where PaintContent draws the icon, in the component's coordinates.
    juce::Rectangle<int> GetDropDownIconBounds() const;

    void SetFixedText(const std::string& text) { mFixedText = text; }
    const std::string& GetFixedText() const { return mFixedText; }
    void SetMaxCharacters(int32_t count) { mMaxCharacters = count; }
    int32_t GetMaxCharacters() const { return mMaxCharacters; }
    void SetShowText(bool show) { mShowText = show; }
    bool GetShowText() const { return mShowText; }
    void SetDropDownColour(uint32_t argb) { mDropDown.colour = argb; }
    void SetDropDownHoverColour(uint32_t argb) { mDropDown.hoverColour = argb; }

    // ---- SmartComponent ----
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateChildrenBounds() override;
    // "text-color-hover": the hover look's text colour when the state
    // attributes gave it none.
    void ReadWidgetAttributes(const XmlNode* node, const XmlNode* styleNode, DeclarativeUI::SShared& shared) override;

protected:
    // Drawn at the end of every content painting, before the disabled overlay.
    virtual void PaintOverlay(juce::Graphics& g) = 0;

private:
    // The icon font sized to the icon height, and the icon width in it.
    juce::Font SizedIconFont(float height) const;
    float IconWidth(const juce::Font& font, float height) const;

    std::string mFixedText;
    int32_t mMaxCharacters = -1;
    bool mShowText = true;
    DropDown mDropDown;
    // The text area the description gave, as fractions of the component,
    // taken at the first layout.
    juce::Rectangle<float> mTextArea;
    bool mTextAreaKnown = false;
};

// One entry of a combobox's popup list in icon mode: a plain view named after
// the entry text.
class ComboboxIconItem : public DeclarativeUI::SmartComponent
{
public:
    explicit ComboboxIconItem(const std::string& name) : SmartComponent(name) {}
    bool mSelected = false;
};

}  // namespace Korvane::JuceKorvaneLib
