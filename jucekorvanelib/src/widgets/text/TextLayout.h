#pragma once
// A block of rich text written inline in the GUI description: runs of text
// with their own colour, font and size, explicit line breaks and the live
// value texts of parameters. The widget is bound to the parameters its text
// names, in their order in the text, and lays the text out again whenever
// one of them changes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"

namespace Korvane::JuceKorvaneLib {

// One piece of the text: a text, or the value of the parameter at a
// position of the widget's parameter list, with the style it sets.
struct TextLayoutRun
{
    enum Kind : uint8_t
    {
        kText = 0,
        kParameter = 1,
        kNotSet = 255,
    };

    std::string text;
    std::size_t paramIndex = 0;
    uint8_t kind = kNotSet;
    uint32_t colour = 0;
    bool hasColour = false;
    juce::Font font;
    bool hasFont = false;
    float size = 0.0f;  // unscaled
    bool hasSize = false;
};

class TextLayout : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    // The runs of a "content" element and the parameter ids they name.
    struct Content
    {
        std::vector<TextLayoutRun> runs;
        std::vector<int> paramIds;
    };

    TextLayout(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, Content content);

    // "text-layout": the runs of its "content" child, expanded by the
    // builder's macros.
    static TextLayout* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);
    static Content ReadContent(const XmlNode* content, DeclarativeUI::SShared& shared);

    // The indentation of the description removed: a text with a line feed
    // keeps its leading spaces, then every line loses its leading blanks and
    // the lines are joined.
    static std::string NormaliseText(const std::string& text);

    // Lays the runs out for the width of the text drawable.
    void Relayout();
    // The text of the last layout, runs joined.
    const juce::AttributedString& GetAttributedText() const { return mText; }
    const std::vector<TextLayoutRun>& GetRuns() const { return mRuns; }
    float GetLayoutHeight() const { return mLayoutHeight; }

    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    void UpdateViewFromModel(int paramId) override;
    void PaintContent(juce::Graphics& g) override;

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

private:
    std::string RunText(const TextLayoutRun& run);

    std::vector<TextLayoutRun> mRuns;
    std::vector<int> mParamIds;
    juce::AttributedString mText;
    juce::TextLayout mLayout;
    float mLayoutWidth = 0.0f;
    float mLayoutHeight = 0.0f;
    int mJustification = 9;
};

}  // namespace Korvane::JuceKorvaneLib
