/*
 * Rebuilds a column of child components, one per item, and sets its own height to what they take
 * up. Create reads the styles and SetItems only stores the items; they show after Relayout has
 * deleted the old children and made new ones.
 */
#include "jucekorvanelib/Tutorials/TutoTextDisplay.h"

#include <cmath>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Tutorials/TutoTextStyles.h"
#include "jucekorvanelib/graphics/TextDrawable.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr int kJustified = 64;
}

TutoTextDisplay::TutoTextDisplay(const std::string& name) : SmartComponent(name) {}

TutoTextDisplay* TutoTextDisplay::Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared)
{
    auto display = std::make_unique<TutoTextDisplay>(name);
    TutoText::ReadStyles(node, display->mStyles, false, shared);
    return display.release();
}

void TutoTextDisplay::Relayout()
{
    if (mItems.empty())
        return;
    DeleteAllChildren();
    const float s = GetScaleFactor();
    const int width = getWidth();
    int y = 0;
    for (std::size_t n = 0; n < mItems.size(); ++n) {
        const Substep& item = mItems[n];
        const auto index = static_cast<std::size_t>(item.style);
        // A style value out of range falls back to entry 2 instead of reading past the table.
        const TutoTextStyle& style = mStyles[index < kSubstepStyleCount ? index : 2];
        auto child = std::make_unique<SmartComponent>("TutoTextDisplay_" +
                                                      std::string(SubstepStyleName(item.style)) + "_" +
                                                      std::to_string(n));
        int h = 0;
        if (item.style == SubstepStyle::image) {
            // The picture fills the width and keeps its proportions: 400 by 300 at width 600 gets
            // a height of 450. Sizes left at 0 skip the division.
            int iw = 0, ih = 0;
            if (child->SetImage("bg-image", "bitmap/tutorials/" + item.text))
                child->GetImageSize("bg-image", iw, ih);
            // A picture that cannot be loaded has no size to keep: no height.
            if (iw > 0 && ih > 0)
                h = static_cast<int>(std::trunc(static_cast<double>(ih) *
                                                (static_cast<double>(width) / static_cast<double>(iw))));
            child->setBounds(0, y, width, h);
            y += h;
        } else {
            // Here the font is scaled before measuring and the width is in real pixels, so h needs
            // no scaling afterwards.
            const juce::Font font = style.font.withPointHeight(s * style.fontSize);
            const std::string shown = style.uppercase ? TutoText::ToUpper(item.text) : item.text;
            h = static_cast<int>(std::trunc(
                TutoText::MeasureHeight(shown, font, static_cast<float>(width), juce::Justification(kJustified))));
            child->setBounds(0, y, width, h);
            // The text goes in as written; SetCase below shows it in capitals where the style asks
            // for them, matching the measured string.
            child->SetText(item.text);
            TextDrawable& text = child->GetTextDrawable();
            text.SetFont(style.font);
            text.SetScaledFontSize(s * style.fontSize);
            text.SetJustification(kJustified);
            text.SetLayoutMode(TextDrawable::MultiLine);
            text.SetTextColour(style.colour);
            text.SetCase(style.uppercase ? TextDrawable::Upper : TextDrawable::AsWritten);
            // textY adds a gap below texts only; whatever follows a picture starts right under it.
            y += h + static_cast<int>(std::trunc(s * style.textY));
        }
        child->setVisible(true);
        addAndMakeVisible(child.get());
        // The unique_ptr gives the child up only here, so an exception in an earlier step still
        // frees it.
        AddSmartChild(child.release());
    }
    setSize(getWidth(), y);
}

}  // namespace Korvane::JuceKorvaneLib
