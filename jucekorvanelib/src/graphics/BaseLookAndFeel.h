#pragma once
// The JUCE look-and-feel of the declarative UI: fixed colours of JUCE's stock
// components, a few numeric and text settings used by its drawing, all read
// from the "lookandfeel" node of a GUI description, and the glow family used
// by the product's widgets.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/Utils/BasicShared.h"

namespace Korvane::JuceKorvaneLib {

class BaseLookAndFeel : public juce::LookAndFeel_V3
{
public:
    using ColourSetter = std::function<void(const std::string&, const juce::Colour&)>;
    // Colour id of the popup-menu separators (this look-and-feel's own id).
    static constexpr int kPopupMenuSeparatorColourId = 0x2000500;

    explicit BaseLookAndFeel(const std::string& name);
    // A component look-and-feel starting from the one in force at the component.
    BaseLookAndFeel(const std::string& name, juce::LookAndFeel& source);
    ~BaseLookAndFeel() override = default;

    virtual bool InitFromXML(const XmlNode* node, BasicShared& shared);
    virtual bool InitFromXML(const XmlNode* node, BasicShared& shared, const ColourSetter& setter);
    virtual juce::Font GetIconFont();
    virtual juce::Font CreatePopupMenuFont();
    virtual juce::Font GetGlyphFont();
    // The glyph font, or the given fallback when it cannot be loaded (logged).
    juce::Font GlyphFontOr(const juce::Font& fallback);
    virtual void SetPopupMenuFont(const juce::Font& font) { mPopupMenuFont = font; }
    // The glow of the path (DrawGlow), then the path stroked with the line
    // thickness in the colour (mitred joints, butt ends).
    virtual void DrawGlowingPath(juce::Graphics& g, const juce::Path& path, float lineThickness, float glowThickness,
                                 juce::Colour colour);
    // The same drawing as DrawGlowingPath.
    virtual void DrawGlowingLine(juce::Graphics& g, const juce::Path& path, float lineThickness, float glowThickness,
                                 juce::Colour colour);
    virtual void DrawGlowingGradientLine(juce::Graphics& g, const juce::Path& path, float lineThickness,
                                         float glowThickness, const juce::ColourGradient& gradient);
    virtual void DrawGlowingStroke(juce::Graphics& g, const juce::Path& path, float glowThickness,
                                   juce::Colour colour, const juce::PathStrokeType& stroke);
    virtual void FillGlowingPath(juce::Graphics& g, const juce::Path& path, float glowThickness, juce::Colour colour);
    virtual void DrawGlow(juce::Graphics& g, const juce::Path& path, float thickness, juce::Colour colour);
    virtual void DrawGradientGlow(juce::Graphics& g, const juce::Path& path, float thickness,
                                  juce::ColourGradient gradient);
    virtual void InitColours();

    void ScalePopupMenuFont(float scale);
    float GetNumericSetting(const std::string& name) const { return mNumeric.at(name); }
    const std::string& GetTextSetting(const std::string& name) const { return mTexts.at(name); }
    bool UsesDefaultToggleDrawing() const { return mDefaultToggleDrawing; }
    const std::string& GetName() const { return mName; }

    // The ten customisable colour names and their JUCE colour ids.
    static const std::vector<std::pair<std::string, std::vector<int>>>& CustomisableColours();

    // ---- JUCE drawing ----
    void drawScrollbarButton(juce::Graphics&, juce::ScrollBar&, int width, int height, int buttonDirection,
                             bool isScrollbarVertical, bool highlighted, bool down) override;
    void drawScrollbar(juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool vertical,
                       int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getMinimumScrollbarThumbSize(juce::ScrollBar&) override;
    int getScrollbarButtonSize(juce::ScrollBar&) override;
    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool highlighted, bool down) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void drawTickBox(juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                     bool isEnabled, bool highlighted, bool down) override;
    void drawTextEditorOutline(juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTreeviewPlusMinusBox(juce::Graphics&, const juce::Rectangle<float>& area, juce::Colour background,
                                  bool isOpen, bool isMouseOver) override;
    int getTreeViewIndentSize(juce::TreeView&) override { return 20; }
    void drawBubble(juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                    const juce::Rectangle<float>& body) override;
    int getAlertBoxWindowFlags() override { return juce::ComponentPeer::windowIsSemiTransparent; }
    int getAlertWindowButtonHeight() override { return 20; }
    juce::Font getAlertWindowFont() override { return juce::Font(12.0f); }
    void drawPopupMenuBackground(juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override { return mPopupMenuFont; }
    void drawMenuBarBackground(juce::Graphics&, int width, int height, bool, juce::MenuBarComponent&) override;
    void drawComboBox(juce::Graphics&, int width, int height, bool isMouseButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override;
    void drawLinearSlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                          float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle,
                          juce::Slider&) override;
    void drawCornerResizer(juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawDocumentWindowTitleBar(juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX,
                                    int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton(int buttonType) override;
    // The file dialog's "up" button: its arrow in the buttons' text colour,
    // so it shows on the dark button background.
    juce::Button* createFileBrowserGoUpButton() override;
    void drawTooltip(juce::Graphics&, const juce::String& text, int width, int height) override;
    int getCallOutBoxBorderSize(const juce::CallOutBox&) override { return 20; }

protected:
    // The look-and-feel files being read, outermost first ("xmlfile" chains).
    std::vector<std::string> mFileChain;

private:
    void ReadXmlFile(const XmlNode* child, BasicShared& shared, const ColourSetter& setter);

    bool mDefaultToggleDrawing = true;
    std::unordered_map<std::string, float> mNumeric;
    std::unordered_map<std::string, std::string> mTexts;
    juce::Font mPopupMenuFont;
    std::string mName;
    juce::DrawableText mCloseNormal, mCloseOver, mClosePressed;
};

}  // namespace Korvane::JuceKorvaneLib
