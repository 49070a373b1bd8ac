#pragma once
// The value field: shows the value of its painted parameter as the
// component's text (mapped value with unit, the parameter's own text, a value
// name, a text chosen per value or the tooltip text), optionally with an
// arrow glyph at the right edge, and lets the user type a value into a hidden
// editor shown over the text. It also draws the span bars, marker texts and
// soft ranges the features ask for.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "jucekorvanelib/widgets/sliders/ISlider.h"

namespace Korvane::JuceKorvaneLib {

class TextSlider : public ISlider, public juce::TextEditor::Listener
{
public:
    static constexpr std::string_view kViewName = "textslider";
    // The glyph of the icon font drawn by default (U+EA4A).
    static const std::string& DefaultArrowIcon();
    // Unit words (full names, matched exactly) and their short forms.
    static const std::map<std::string, std::string>& UnitAbbreviations();
    // The short form of a unit word; empty when it has none.
    static std::string ShortenedUnit(const std::string& unit);

    TextSlider(const std::string& name, const ISliderAttribute& attributes, IParameterControllerGenerator* generator,
               const std::vector<int>& paramIds);
    ~TextSlider() override;

    // ---- component ----
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify(const juce::MouseEvent& e, float scale) override;
    void enablementChanged() override;
    bool keyPressed(const juce::KeyPress& key) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;

    // ---- smart component ----
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void ReadWidgetAttributes(const XmlNode* node, const XmlNode* styleNode, SShared& shared) override;
    void SetText(const std::string& text) override;
    const AttributeDescriptionMap& GetAttributeDescriptions() const override;

    // ---- slider hooks ----
    void SetParamIdxToPaint(int index) override;
    void PaintValueRange(juce::Graphics& g, float start, float amount, juce::Colour colour, juce::Colour overlay,
                         bool bothWays) override;
    void PaintValueMarker(juce::Graphics& g, float value, juce::Colour colour, juce::Colour overlay,
                          int paramId) override;
    void PaintValueBand(juce::Graphics& g, const FeedbackBand& band, juce::Colour colour, juce::Colour overlay,
                        int paramIndex) override;
    void SetViewAttributes(const XmlNode* node, SShared& shared) override;
    bool HandleMouseEvent(int kind, const juce::MouseEvent& e, int& paramId) override;
    bool IsViewInteractive() override { return !mPressOnText; }
    std::string_view GetViewName() const override { return kViewName; }
    void UpdateViewFromModel(int paramId) override;
    // The number this field writes for its painted parameter (its mapped value
    // at the displayed precision); none for a list or another parameter.
    std::optional<std::string> GetOwnValueText(int paramId) const override;

    // ---- editor ----
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

    void SetEditing(bool editing);
    void ClassifyValueNames();
    void UpdateTextAreaForArrows();
    // Commits a typed text as Return does; false when no value was accepted
    // (the editor stays open).
    bool CommitTypedText(const std::string& text);
    juce::TextEditor& GetEditor() { return *mTextEditor; }

    bool mDisplayTooltip = false;
    bool mDisplayMapping = true;
    bool mDisplayUnit = false;
    std::string mUnit;
    bool mUseShortenedUnit = false;
    bool mDisplayParamText = false;
    bool mAdaptPrecision = false;
    bool mShowTextEditorOnClick = false;
    std::vector<TooltipContent> mTooltipContents;
    int mPrecisionDisplayed = 3;
    std::unique_ptr<juce::TextEditor> mTextEditor;
    bool mEditing = false;
    bool mHasFocus = false;
    bool mKbdEditable = true;
    bool mNumericValueNames = false;
    int mValueNamesOrder = 0;
    std::map<float, std::string> mTextForValue;
    float mSpanHeight = 0.2f;
    bool mRoundedSpan = false;
    bool mBipolarSpanEqualThickness = false;
    bool mValueMarker = false;
    bool mFuzzyMarkerSpan = false;
    bool mDisplayArrows = false;
    juce::Colour mArrowsColour{0u};
    juce::Colour mArrowsHoverColour{0x00FFFFFFu};
    juce::Font mArrowsFont;
    std::string mArrowIcon;
    float mArrowsSize = -1.0f;
    bool mPressOnText = false;
    std::string mTextPrefix;

private:
    bool IsOwnEvent(const juce::MouseEvent& e) const { return e.eventComponent == this; }
    void ApplyCursor();
    // The value text of the painted parameter as the options ask.
    std::string BuildValueText(int paramId, float v);
    // Shows the editor over the value text, from the focused state only.
    void OpenEditor();
    void PaintBar(juce::Graphics& g, float fraction, float k);
    bool mGlobalListener = false;
};

}  // namespace Korvane::JuceKorvaneLib
