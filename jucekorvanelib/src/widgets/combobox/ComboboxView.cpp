/*
 * Shows a combobox's line of text and its optional drop-down icon. The attributes are read into a
 * DropDown, which SetUpDropDown checks and stores. Text changes, loading and resizing all end in
 * LayoutDropDown, which narrows the text boxes to leave a strip for the icon; it works from the
 * text area recorded at the first usable layout, so repeated calls do not shrink the text further.
 * PaintContent then draws the glyph in the rectangle computed by GetDropDownIconBounds, using the
 * same size rule as the layout.
 */
#include "jucekorvanelib/widgets/combobox/ComboboxView.h"

#include <algorithm>
#include <cfloat>
#include <climits>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/AFont.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// Colours are held as packed ARGB so that they can be compared with kNoColour, which stands for
// "not given".
uint32_t ColourOf(const XmlAttribute* a, DeclarativeUI::SShared& shared)
{
    return AColour::GetColourFromAttribute(a, shared).getARGB();
}

}  // namespace

ComboboxView::ComboboxView(const std::string& name) : SmartComponent(name) {}

ComboboxView::~ComboboxView() = default;

void ComboboxView::SetComboboxViewAttributes(ComboboxView& view, const XmlNode* node, DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const NumericConstants& k = shared.mNumericConstants;
    view.mMaxCharacters = GetAttributeValue<int>("nb-char-max", node, style, -1, k, INT_MAX);
    if (const XmlAttribute* a = FindAttribute("default-text", node, style))
        view.mFixedText = shared.ResolveText(DeclarativeUI::AttributeText(a), shared.mStringConstants);
    view.mShowText = GetBoolAttribute("text-displayed", node, style, true, k);

    const XmlAttribute* has = FindAttribute("display-drop-down", node, style);
    // Without this attribute the other drop-down attributes are not read and the stored defaults
    // remain. When it is present but false they are still read and still checked by SetUpDropDown.
    if (has == nullptr)
        return;
    DropDown d;
    d.enabled = GetBoolAttribute("display-drop-down", node, style, false, k);
    d.icon = kDefaultDropDownIcon;
    if (const XmlAttribute* a = FindAttribute("custom-dropdown-icon", node, style))
        d.icon = shared.ResolveText(DeclarativeUI::AttributeText(a), shared.mStringConstants);
    d.offsetX = GetAttributeValue<int>("dropdown-icon-offset-x", node, style, 0, k, INT_MAX);
    d.offsetY = GetAttributeValue<int>("dropdown-icon-offset-y", node, style, 0, k, INT_MAX);
    d.size = GetAttributeValue<float>("drop-down-size", node, style, -1.0f, k, FLT_MAX);
    std::string fontName = kDefaultDropDownFont;
    if (const XmlAttribute* a = FindAttribute("drop-down-font", node, style))
        fontName = shared.ResolveText(DeclarativeUI::AttributeText(a), shared.mStringConstants);
    try {
        d.font = AFont::GetInstance().GetFont(fontName);
    } catch (const std::exception& e) {
        // The icon is then drawn with the toolkit's default font.
        CLog::Log("gui", kLogError, "ComboboxView ", view.GetComponentName(), " : drop-down font ", fontName,
                  " not available : ", e.what());
    }
    d.responsive = GetBoolAttribute("responsive-drop-down", node, style, false, k);
    if (const XmlAttribute* a = FindAttribute("drop-down-color", node, style))
        d.colour = ColourOf(a, shared);
    d.onLeft = GetBoolAttribute("drop-down-on-left", node, style, false, k);
    if (const XmlAttribute* a = FindAttribute("drop-down-hover-color", node, style)) {
        d.hoverColour = ColourOf(a, shared);
        // A hover colour only shows if the widget is painted again as the mouse comes and goes.
        if (d.hoverColour != kNoColour)
            view.SetRepaintOnMouseActivity(true);
    }
    view.SetUpDropDown(d);
}

// The settings are stored before the compatibility check, so they are already in place when it
// throws. The check applies to a disabled icon too.
void ComboboxView::SetUpDropDown(const DropDown& dropDown)
{
    mDropDown = dropDown;
    if (mDropDown.enabled) {
        TextDrawable& text = GetTextDrawable();
        // Text in the narrowed box may no longer fit, so ellipsizing is turned on unless the
        // drawable's own setting already says so; an own setting of false is overridden.
        if (!text.GetOwnEllipsize().value_or(false))
            text.SetEllipsize(true);
        text.RequestRepaint();
    }
    if (mDropDown.responsive && mDropDown.offsetX != 0)
        throw CException("Incompatible attributes ('dropdown-icon-offset-x' and 'responsive-drop-down') on component " +
                             GetComponentName(),
                         "Korvane::JuceKorvaneLib::ComboboxView::SetUpDropDown", __LINE__);
}

void ComboboxView::ReadWidgetAttributes(const XmlNode* node, const XmlNode* styleNode, DeclarativeUI::SShared& shared)
{
    SmartComponent::ReadWidgetAttributes(node, styleNode, shared);
    TextDrawable& hover = GetHoverDrawable().GetTextDrawable();
    // The base call above has applied the state attributes. A hover colour that differs from the
    // normal one was set there and wins over "text-color-hover"; equal colours count as none
    // given.
    if (hover.GetTextColour() != GetTextDrawable().GetTextColour())
        return;
    const XmlAttribute* a = FindAttribute("text-color-hover", node, styleNode);
    if (a == nullptr)
        return;
    const uint32_t colour = ColourOf(a, shared);
    if (colour == kNoColour)
        return;
    hover.SetTextColour(juce::Colour(colour));
    SetRepaintOnMouseActivity(true);
}

void ComboboxView::SetDisplayedText(const std::string& text)
{
    std::string shown = text;
    // -1 means no limit. A limit of 5 turns "Triangle" into "Trian"; 0, or a negative value other
    // than -1, leaves an empty text.
    if (mMaxCharacters != -1 && static_cast<std::size_t>(std::max(mMaxCharacters, 0)) < shown.size())
        shown.resize(static_cast<std::size_t>(std::max(mMaxCharacters, 0)));
    // The fixed text is shown whole, without the limit. With text display off the drawable keeps
    // what it had, yet "TextChanged" is still fired below.
    if (mShowText)
        ADrawable::SetText(mFixedText.empty() ? shown : mFixedText);
    LayoutDropDown();
    Fire<void(const std::string&)>("TextChanged", shown);
    repaint();
}

void ComboboxView::LayoutDropDown()
{
    if (!mDropDown.enabled)
        return;
    const float s = GetScaleFactor();
    // The component's height is already in final pixels, so only the described values are scaled.
    // At scale 2 with offset 3, a widget 24 high reserves 24 + 6 = 30 without a size, and 2 * (3 +
    // 10) = 26 with size 10.
    const float reserved = mDropDown.size < 0.0f
                               ? static_cast<float>(getHeight()) + s * static_cast<float>(mDropDown.offsetX)
                               : s * (static_cast<float>(mDropDown.offsetX) + mDropDown.size);
    const int r = static_cast<int>(reserved);
    // The text area as the description placed it, before any room was made.
    if (!mTextAreaKnown) {
        const juce::Rectangle<float> b = GetTextDrawable().GetLocalBounds();
        const float w = static_cast<float>(getWidth());
        const float h = static_cast<float>(getHeight());
        // Without a real size there is nothing to take fractions of; the area stays unrecorded and
        // the next layout tries again.
        if (!(w > 0.0f && h > 0.0f))
            return;
        mTextArea = {b.getX() / w, b.getY() / h, b.getWidth() / w, b.getHeight() / h};
        mTextAreaKnown = true;
    }
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    float x = mTextArea.getX() * w;
    // For a width of 100, a text area starting at 5 and 24 reserved, the box is 71 wide: it spans
    // 5 to 76 with the icon on the right, and 29 to 100 with it on the left. The clamp keeps a
    // widget narrower than the strip from getting a negative width.
    const float width = std::max(0.0f, w - static_cast<float>(r) - x);
    if (mDropDown.onLeft)
        x += static_cast<float>(r);
    const juce::Rectangle<float> box(x, mTextArea.getY() * h, width, mTextArea.getHeight() * h);
    // The normal, hover and disabled looks get the same box, so the text does not jump when the
    // state changes.
    for (ADrawable* look : {static_cast<ADrawable*>(this), &GetHoverDrawable(), &GetDisabledDrawable()})
        if (look->GetTextDrawable().GetLocalBounds() != box)
            look->GetTextDrawable().SetLocalBounds(box);
}

// JUCE font heights are not point sizes: points are height times the typeface's factor. Dividing
// makes the point size equal the requested height, so 24 with a factor of 0.8 asks for a font
// height of 30. Without a typeface the factor is 1.
juce::Font ComboboxView::SizedIconFont(float height) const
{
    juce::Font font = mDropDown.font;
    const float factor = font.getTypefacePtr() != nullptr ? font.getTypefacePtr()->getHeightToPointsFactor() : 1.0f;
    return font.withHeight(factor > 0.0f ? height / factor : height);
}

// Never narrower than the icon is high, so a slim glyph still gets a square cell.
float ComboboxView::IconWidth(const juce::Font& font, float height) const
{
    return std::max(height, font.getStringWidthFloat(juce::String::fromUTF8(mDropDown.icon.c_str())));
}

juce::Rectangle<int> ComboboxView::GetDropDownIconBounds() const
{
    const float s = GetScaleFactor();
    const float size = mDropDown.size < 0.0f ? static_cast<float>(getHeight()) : s * mDropDown.size;
    const juce::Font font = SizedIconFont(size);
    const float w = IconWidth(font, size);
    int x = mDropDown.onLeft ? static_cast<int>(s * static_cast<float>(mDropDown.offsetX))
                             : getWidth() - static_cast<int>(s * static_cast<float>(mDropDown.offsetX) + w);
    // The icon follows the text but never goes past its fixed place. In a widget 200 wide with an
    // icon 24 wide, text ending at 80 puts it at 80 + 12 = 92, while text ending at 190 leaves it
    // at 176. On the left, text starting at 60 puts it at 60 - 36 = 24, again half an icon width
    // from the text.
    if (mDropDown.responsive) {
        const TextDrawable& text = GetTextDrawable();
        const juce::Rectangle<float> box = text.MeasureText(text.GetDisplayText(), text.GetEllipsize());
        if (mDropDown.onLeft)
            x = std::max(x, static_cast<int>(box.getX() - 1.5f * w));
        else
            x = std::min(x, static_cast<int>(box.getRight() + 0.5f * w));
    }
    return {x, static_cast<int>(s * static_cast<float>(mDropDown.offsetY)), static_cast<int>(w), getHeight()};
}

// The order sets what covers what: the base content, the icon, the derived widget's overlay, and
// the disabled overlay above them all.
void ComboboxView::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    if (mDropDown.enabled) {
        const float s = GetScaleFactor();
        const float size = mDropDown.size < 0.0f ? static_cast<float>(getHeight()) : s * mDropDown.size;
        uint32_t colour = mDropDown.colour;
        // The hover colour goes first, then the icon's own colour, and the text colour when
        // neither is given.
        if (IsHovered() && mDropDown.hoverColour != kNoColour)
            colour = mDropDown.hoverColour;
        juce::Colour c(colour);
        if (colour == kNoColour)
            c = GetTextDrawable().GetTextColour();
        g.setColour(c);
        g.setFont(SizedIconFont(size));
        g.drawText(juce::String::fromUTF8(mDropDown.icon.c_str()), GetDropDownIconBounds(), juce::Justification(1),
                   false);
    }
    PaintOverlay(g);
    PaintDisabledOverlay(g);
}

void ComboboxView::mouseEnter(const juce::MouseEvent& e)
{
    SmartComponent::mouseEnter(e);
    if (mDropDown.hoverColour != kNoColour)
        repaint();
}

void ComboboxView::mouseExit(const juce::MouseEvent& e)
{
    SmartComponent::mouseExit(e);
    // A disabled widget that ignores the mouse is not repainted here.
    if (mDropDown.hoverColour != kNoColour && (isEnabled() || GetReactToMouseWhenDisabled()))
        repaint();
}

void ComboboxView::UpdateAfterChildrenLoading()
{
    LayoutDropDown();
}

void ComboboxView::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    // The recorded fractions and the icon strip depend on the current size, so the boxes have to
    // be computed anew.
    LayoutDropDown();
}

}  // namespace Korvane::JuceKorvaneLib
