/*
 * Shows a parameter value as text with an optional bar and arrow icon, and lets the user type a
 * new value. A model change runs through UpdateViewFromModel, BuildValueText and SetText, while
 * typed keys go from keyPressed into a hidden juce::TextEditor, whose change callback opens it and
 * whose Return key leads to CommitTypedText. mHasFocus and mEditing hold the entry state: a press
 * arms it, the first accepted character opens the editor, and SetEditing(false) clears both.
 * ClassifyValueNames has to run for the painted parameter beforehand, because CommitTypedText
 * relies on the flag and order it stores.
 */
#include "jucekorvanelib/widgets/sliders/views/TextSlider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/StringTools.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/AFont.h"
#include "jucekorvanelib/widgets/ValuePrecision.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kTextSliderSource = "jucekorvanelib/src/widgets/sliders/views/TextSlider";
// One character set serves three places: the test for numeric list names, the editor's input
// restriction and the key filter in keyPressed. Sharing it keeps a key that passes the filter
// acceptable to the editor as well.
constexpr const char* kNumberChars = "-0.123456789";

std::string Fixed(double v, int decimals)
{
    // A double has at most 309 digits before the point, so with sign, point and 100 decimals the
    // text takes 411 characters and fits. The lower clamp matters because printf treats a negative
    // precision as absent and would print six decimals.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", std::clamp(decimals, 0, 100), v);
    return WithoutNegativeZero(buffer);
}

// Looks at characters only, not at the form of the number: "12 dB" fails on the space. An empty
// name passes, since no foreign character is found in it.
bool IsNumericName(const std::string& name)
{
    return name.find_first_not_of(kNumberChars) == std::string::npos;
}

// Narrowed to float like the typed number in CommitTypedText, so that the same digits compare
// equal there.
float NameNumber(const std::string& name)
{
    return static_cast<float>(juce::String(name).getDoubleValue());
}

std::string ReplaceEvery(std::string text, const std::string& from, const std::string& to)
{
    // An empty search string matches at every position, so the loop below would never end.
    if (from.empty())
        return text;
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        // Continues after the inserted text, so a replacement that itself contains the search
        // string is not expanded again.
        at += to.size();
    }
    return text;
}

}  // namespace

const std::string& TextSlider::DefaultArrowIcon()
{
    // The icon is an ordinary character, so what appears depends on the font. SetViewAttributes
    // pairs it with a default arrow font, and "arrow-icon" and "arrows-font" replace the two
    // independently.
    static const std::string icon = juce::String::charToString(static_cast<juce::juce_wchar>(0xEA4A)).toStdString();
    return icon;
}

const std::map<std::string, std::string>& TextSlider::UnitAbbreviations()
{
    // A function-local static is built on the first call, so code running during static
    // initialisation of another module part can use it too.
    static const std::map<std::string, std::string> table = {
        {"semitones", "st"}, {"cents", "ct"}, {"Hertz", "Hz"}};
    return table;
}

namespace {
// Built when the module loads.
[[maybe_unused]] const bool kUnitAbbreviationsBuilt = (TextSlider::UnitAbbreviations(), true);
}  // namespace

std::string TextSlider::ShortenedUnit(const std::string& unit)
{
    // The match is exact and case-sensitive. An unknown unit gives an empty string, which SetText
    // takes as a sign to leave the text alone.
    const auto& table = UnitAbbreviations();
    const auto it = table.find(unit);
    return it == table.end() ? std::string() : it->second;
}

TextSlider::TextSlider(const std::string& name, const ISliderAttribute& attributes,
                       IParameterControllerGenerator* generator, const std::vector<int>& paramIds)
    : ISlider(name, attributes, generator, paramIds), mTextEditor(std::make_unique<juce::TextEditor>(juce::String(), 0))
{
    mTextEditor->addListener(this);
    // Added without being made visible; SetEditing decides when the editor shows.
    addChildComponent(mTextEditor.get());
}

TextSlider::~TextSlider()
{
    // The slider may be destroyed while it is still registered with the Desktop, which would then
    // call a dead object. Removing a listener that is not registered does nothing.
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
    mTextEditor->removeListener(this);
}

// ------------------------------------------------------------------ attributes

void TextSlider::SetViewAttributes(const XmlNode* node, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& constants = shared.mNumericConstants;
    const std::string name = GetComponentName();
    mDisplayMapping = GetLiteralBoolAttribute("display-mapping", node, style, mDisplayMapping);
    // Without the mapping BuildValueText returns the bare number before it gets to any unit, so
    // these attributes are read only when the mapping is on.
    if (mDisplayMapping) {
        mDisplayUnit = GetLiteralBoolAttribute("display-unit", node, style, mDisplayUnit);
        if (const XmlAttribute* a = FindAttribute("unit", node, style))
            mUnit = shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants);
        mAdaptPrecision = GetLiteralBoolAttribute("adapt-precision", node, style, mAdaptPrecision);
    }
    mDisplayParamText = GetBoolAttribute("display-param-text", node, style, mDisplayParamText, constants);
    mDisplayTooltip = GetBoolAttribute("display-tooltip", node, style, false, constants);
    mUseShortenedUnit = GetBoolAttribute("use-shortened-unit", node, style, mUseShortenedUnit, constants);
    mPrecisionDisplayed = GetAttributeValue<int>("precision-displayed", node, style, mPrecisionDisplayed, constants,
                                                 std::numeric_limits<int>::max());

    // Every "text-for-value" of the node (the first may come from the style).
    if (const XmlAttribute* first = FindAttribute("text-for-value", node, style)) {
        // The walk goes on from the first match, so all entries come from the element that holds
        // it; lists of node and style are not merged.
        std::vector<const XmlAttribute*> all{first};
        for (const XmlAttribute* a = first->next_attribute("text-for-value"); a != nullptr;
             a = a->next_attribute("text-for-value"))
            all.push_back(a);
        for (const XmlAttribute* a : all) {
            const std::string value(a->value(), a->value_size());
            const std::size_t semi = value.find(';');
            if (semi == std::string::npos)
                throw CException("text-for-value attribute malformed in " + name +
                                     ". Should be 'value_in_float;text'.",
                                 kTextSliderSource, __LINE__);
            // The part before the semicolon may be an expression over the constants. It is
            // narrowed to float, the type BuildValueText searches with.
            const float key = static_cast<float>(ArithmeticExpression::Evaluate(
                std::string_view(value).substr(0, semi), constants));
            // Only the first semicolon separates: "0.5;Half; way" stores "Half; way" under 0.5. A
            // repeated key replaces the earlier text.
            mTextForValue[key] = value.substr(semi + 1);
        }
    }
    mSpanHeight = GetAttributeValue<float>("span-height", node, style, mSpanHeight, constants,
                                           std::numeric_limits<float>::max());
    mRoundedSpan = GetBoolAttribute("rounded-span", node, style, false, constants);
    mBipolarSpanEqualThickness = GetBoolAttribute("bipolar-span-equal-thickness", node, style, false, constants);
    mValueMarker = GetBoolAttribute("value-marker", node, style, false, constants);
    mFuzzyMarkerSpan = GetBoolAttribute("fuzzy-marker-span", node, style, mFuzzyMarkerSpan, constants);
    mKbdEditable = GetBoolAttribute("kbd-editable", node, style, mKbdEditable, constants);
    if (GetBoolAttribute("display-arrows", node, style, false, constants)) {
        const juce::Colour colour = AColour::GetRequiredColourAttribute("arrows-color", node, style, shared, name);
        juce::Colour hover(kNoColour);
        if (const XmlAttribute* a = FindAttribute("arrows-hover-color", node, style))
            hover = AColour::GetColourFromAttribute(a, shared);
        // Without a hover colour the arrows look the same under the mouse, so no repaint on mouse
        // activity is requested for them.
        if (hover.getARGB() != kNoColour)
            SetRepaintOnMouseActivity(true);
        std::string icon = DefaultArrowIcon();
        if (const XmlAttribute* a = FindAttribute("arrow-icon", node, style))
            icon = shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants);
        // The default -1 stands for "as high as the component"; UpdateTextAreaForArrows and
        // PaintContent both test for a negative size.
        const float size = GetAttributeValue<float>("arrows-size", node, style, -1.0f, constants,
                                                    std::numeric_limits<float>::max());
        std::string fontName = "Korvane.ttf";
        if (const XmlAttribute* a = FindAttribute("arrows-font", node, style))
            fontName = shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants);
        // The font table throws for a font it cannot find. The lookup comes before the arrow
        // members are set, so a failure leaves them as they were.
        mArrowsFont = AFont::GetInstance().GetFont(fontName);
        mDisplayArrows = true;
        mArrowsColour = colour;
        mArrowsHoverColour = hover;
        mArrowIcon = icon;
        mArrowsSize = size;
        UpdateTextAreaForArrows();
    }
    if (const XmlAttribute* a = FindAttribute("text-prefix", node, style))
        mTextPrefix = shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants);
    mShowTextEditorOnClick = GetBoolAttribute("show-text-editor-on-click", node, style, false, constants);
}

void TextSlider::ReadWidgetAttributes(const XmlNode* node, const XmlNode* styleNode, SShared& shared)
{
    ISlider::ReadWidgetAttributes(node, styleNode, shared);
    TextDrawable& hover = GetHoverDrawable().GetTextDrawable();
    // A hover colour that already differs from the normal text colour is kept. Only an equal one
    // counts as not set and may be replaced by "text-color-hover".
    if (hover.GetTextColour() != GetTextDrawable().GetTextColour())
        return;
    if (const XmlAttribute* a = FindAttribute("text-color-hover", node, styleNode)) {
        const juce::Colour c = AColour::GetColourFromAttribute(a, shared);
        if (c.getARGB() != kNoColour) {
            hover.SetTextColour(c);
            SetRepaintOnMouseActivity(true);
        }
    }
}

const AttributeDescriptionMap& TextSlider::GetAttributeDescriptions() const
{
    // Built once, by the first slider that asks, and then shared. That works because the entries
    // hold pointers to members rather than values of this object; `this` is used only to fetch the
    // base map.
    static const AttributeDescriptionMap map = [this] {
        AttributeDescriptionMap m = ISlider::GetAttributeDescriptions();
        m.name = std::string(kViewName);
        m.AddMemberBool<TextSlider>("display-mapping", &TextSlider::mDisplayMapping, true);
        m.AddMemberBool<TextSlider>("display-unit", &TextSlider::mDisplayUnit, false);
        m.AddMemberString<TextSlider>("unit", &TextSlider::mUnit);
        m.AddMemberInt<TextSlider>("precision-displayed", &TextSlider::mPrecisionDisplayed, 3);
        m.AddMemberBool<TextSlider>("adapt-precision", &TextSlider::mAdaptPrecision, false);
        m.AddMemberFloat<TextSlider>("span-height", &TextSlider::mSpanHeight, 0.2f);
        m.AddMemberBool<TextSlider>("rounded-span", &TextSlider::mRoundedSpan, false);
        m.AddMemberBool<TextSlider>("value-marker", &TextSlider::mValueMarker, false);
        return m;
    }();
    return map;
}

// ------------------------------------------------------------------ value text

void TextSlider::ClassifyValueNames()
{
    // Starts from "not numeric, no order", so each early return below leaves CommitTypedText in a
    // defined state. The order is 0 for unsorted, 1 for rising and 2 for falling.
    mNumericValueNames = false;
    mValueNamesOrder = 0;
    if (GetEntries().empty())
        return;
    IParameterController* c = GetParameterController(GetPaintedParamId());
    const auto& names = c->GetItemList();
    if (names.empty())
        return;
    // Takes the smaller of list length and value count, and a negative count as zero, so the loops
    // stay within the list. CommitTypedText limits its search in the same way.
    const std::size_t n = std::min(names.size(), static_cast<std::size_t>(std::max(c->GetNbValues(), 0)));
    for (std::size_t i = 0; i < n; ++i)
        if (!IsNumericName(names[i]))
            return;
    mNumericValueNames = true;
    // One name or none has no neighbours to compare and counts as rising.
    if (n <= 1) {
        mValueNamesOrder = 1;
        return;
    }
    // The comparisons are strict, so a duplicate spoils both orders. "1", "2", "4" gives 1, "8",
    // "4", "2" gives 2, while "1", "3", "2" and "1", "1" give 0 and lead to a linear search.
    bool rising = true;
    bool falling = true;
    for (std::size_t i = 1; i < n; ++i) {
        const float a = NameNumber(names[i - 1]);
        const float b = NameNumber(names[i]);
        rising = rising && b > a;
        falling = falling && b < a;
    }
    mValueNamesOrder = rising ? 1 : (falling ? 2 : 0);
}

// The first source that applies wins: bare number, text-for-value, the controller's own text, then
// list name or mapped number with optional unit. `v` is the value after a possible reversal and
// serves only the first two; the others read the controller's value directly.
std::string TextSlider::BuildValueText(int paramId, float v)
{
    if (!mDisplayMapping)
        return Fixed(v, mPrecisionDisplayed);
    const auto found = mTextForValue.find(v);
    if (found != mTextForValue.end())
        return found->second;
    IParameterController* c = GetParameterController(paramId);
    if (mDisplayParamText)
        return c->GetValueText();
    std::string text;
    const auto& names = c->GetItemList();
    if (!names.empty()) {
        const int n = std::max(c->GetNbValues(), 1);
        // Splits 0..1 into n equal steps. With n = 4, 0.5 gives index 2 and 0.99 gives 3; 1.0
        // would give 4 and is clamped to 3. A list shorter than the value count yields an empty
        // text for the indices it lacks.
        const int index = std::clamp(static_cast<int>(static_cast<float>(n) * c->GetValue()), 0, n - 1);
        text = index < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(index)] : std::string();
    } else {
        text = Fixed(GetDisplayValue(c->GetValue(), *c), mPrecisionDisplayed);
    }
    if (mDisplayUnit) {
        // The unit from the attributes takes precedence over the controller's.
        const std::string unit = !mUnit.empty() ? mUnit : c->GetUnit();
        if (!unit.empty())
            text += " " + unit;
    }
    return text;
}

std::optional<std::string> TextSlider::GetOwnValueText(int paramId) const
{
    // Answers only for the painted parameter, with the mapping on and, further down, without list
    // names. The result is the plain mapped number, with no unit, prefix or text-for-value. The
    // test for entries comes first, as the painted id is meaningful only when there are some.
    if (!mDisplayMapping || GetEntries().empty() || paramId != GetPaintedParamId())
        return std::nullopt;
    // The controller and the display mapping are read through the slider's
    // non-const accessors; neither changes the slider.
    auto& self = const_cast<TextSlider&>(*this);
    IParameterController* c = self.GetParameterController(paramId);
    if (c == nullptr || !c->GetItemList().empty())
        return std::nullopt;
    return Fixed(self.GetDisplayValue(c->GetValue(), *c), mPrecisionDisplayed);
}

void TextSlider::UpdateViewFromModel(int paramId)
{
    // Read before the base call, so that the comparison below uses the value from before this
    // update whatever the base class stores.
    const float last = mLastDisplayedValue;
    ISlider::UpdateViewFromModel(paramId);
    if (GetEntries().empty() || paramId != GetPaintedParamId())
        return;
    float v = GetParameterController(paramId)->GetValue();
    if (mReverse)
        v = 1.0f - v;
    // An unchanged value needs no new text, except when there is none yet. A change of format
    // alone therefore has to reset mLastDisplayedValue first, as the DisplayMapping slot does.
    if (v == last && !GetText().empty())
        return;
    // In this mode the text is the one prepared for the tooltip, without the prefix. If no record
    // matches the parameter, the old text stays.
    if (mDisplayTooltip) {
        GetParamDisplayInfos(mTooltipContents);
        for (const TooltipContent& record : mTooltipContents)
            if (record.paramId == paramId) {
                SetText(record.valueText);
                break;
            }
    } else {
        std::string text = BuildValueText(paramId, v);
        if (!mTextPrefix.empty())
            text = mTextPrefix + text;
        SetText(text);
    }
    repaint();
}

void TextSlider::SetText(const std::string& text)
{
    std::string shown = text;
    // The conditions name the modes in which the text can contain a unit. With the unit
    // "semitones", "3.00 semitones" becomes "3.00 st"; each occurrence is replaced, also one
    // inside the prefix.
    if (mUseShortenedUnit && (mDisplayTooltip || (mDisplayMapping && (mDisplayParamText || mDisplayUnit)))) {
        std::string unit = mUnit;
        if (unit.empty() && !GetEntries().empty())
            unit = GetParameterController(GetPaintedParamId())->GetUnit();
        const std::string shortUnit = ShortenedUnit(unit);
        if (!shortUnit.empty())
            shown = ReplaceEvery(shown, unit, shortUnit);
    }
    // Compared after shortening, because GetText holds the shortened form; comparing the raw text
    // would report a change each time.
    if (shown == GetText())
        return;
    ISlider::SetText(shown);
}

void TextSlider::SetParamIdxToPaint(int index)
{
    mParamIdxToPaint = index;
    UpdateViewFromModel(GetParamIdFromIdx(index));
    // The newly painted parameter may have other list names, so the flag and order used for typed
    // values are determined again once the index is set.
    ClassifyValueNames();
    UpdateViewFromModel(GetParamIdFromIdx(index));
}

// ------------------------------------------------------------------ set-up

void TextSlider::ApplyCursor()
{
    // A disabled slider keeps the drag cursor if it still reacts to the mouse.
    setMouseCursor(isEnabled() || GetReactToMouseWhenDisabled() ? juce::MouseCursor::UpDownResizeCursor
                                                                : juce::MouseCursor::NormalCursor);
}

void TextSlider::UpdateAfterChildrenLoading()
{
    RegisterSlot<void(int)>("DisplayMapping", std::function<void(int)>([this](int on) {
                                mDisplayMapping = on > 0;
                                // No normalized value equals -1, so the next update cannot take
                                // the value as unchanged and rebuilds the text in the new format.
                                mLastDisplayedValue = -1.0f;
                                if (!GetEntries().empty())
                                    UpdateViewFromModel(GetPaintedParamId());
                            }));
    RegisterColourSlot("SetArrowsColor", [this](juce::Colour c) { mArrowsColour = c; });
    ApplyCursor();
    // Brings the editor, the text display and both entry flags into the idle state before any
    // input arrives.
    SetEditing(false);
    // At most six characters can be typed: "-12.34" just fits.
    mTextEditor->setInputRestrictions(6, kNumberChars);
    const juce::Colour text = GetTextDrawable().GetTextColour();
    mTextEditor->setColour(juce::TextEditor::backgroundColourId, juce::Colour(kNoColour));
    mTextEditor->setColour(juce::TextEditor::shadowColourId, juce::Colour(kNoColour));
    mTextEditor->setColour(juce::TextEditor::textColourId, text);
    mTextEditor->setColour(juce::TextEditor::highlightColourId, text);
    mTextEditor->setColour(juce::CaretComponent::caretColourId, text);
    mTextEditor->setColour(juce::TextEditor::outlineColourId, text);
    // The selection is filled with the text colour, so selected characters take the background
    // colour to remain readable.
    mTextEditor->setColour(juce::TextEditor::highlightedTextColourId, GetBackground().GetColour());
    mTextEditor->setJustification(juce::Justification(GetTextDrawable().GetJustification()));
    mTextEditor->applyFontToAllText(GetTextDrawable().GetFont());
    ClassifyValueNames();
    if (mValueMarker) {
        // With a value marker the text moves to the upper half and PaintValueMarker writes into
        // the lower one. At a height of 21 the text area is 11 high, and the marker text starts at
        // 10 with a height of 10. The component must have its size by now.
        const juce::Rectangle<float> b = GetTextDrawable().GetArea();
        GetTextDrawable().SetLocalBounds(
            b.withHeight(std::max(0.0f, static_cast<float>(getHeight() + 1) * 0.5f)));
    }
    // Runs after the marker step because it starts from the current text area and changes only its
    // width.
    UpdateTextAreaForArrows();
    ISlider::UpdateAfterChildrenLoading();
}

void TextSlider::UpdateTextAreaForArrows()
{
    if (!mDisplayArrows)
        return;
    const float size = mArrowsSize < 0.0f ? static_cast<float>(getHeight()) : GetScaleFactor() * mArrowsSize;
    const juce::Rectangle<float> b = GetTextDrawable().GetArea();
    // Keeps half the icon size free on the right: width 100, size 20 and a text area starting at 4
    // leave 100 - 10 - 4 = 86. The result is derived from the component width, not from the old
    // text width, so the second call during set-up does not narrow the area again.
    const float w = std::max(0.0f, static_cast<float>(getWidth() - static_cast<int>(size * 0.5f)) - b.getX());
    GetTextDrawable().SetLocalBounds(b.withWidth(w));
}

void TextSlider::enablementChanged()
{
    ApplyCursor();
    ISlider::enablementChanged();
    repaint();
}

// ------------------------------------------------------------------ drawing

void TextSlider::PaintContent(juce::Graphics& g)
{
    // Calls the SmartComponent version directly, so no ISlider painting runs at this point.
    SmartComponent::PaintContent(g);
    const int w = getWidth();
    const int a = mValueMarker ? (getHeight() + 1) / 2 : getHeight();
    const float fw = static_cast<float>(w);
    const float fa = static_cast<float>(a);
    // Corner brackets show that the slider is armed for typing while the editor is still closed.
    // They follow straight edges, so rounded sliders get none.
    if (mHasFocus && !mEditing && GetRoundedCorners() == 0) {
        // Each arm is 15 % of the height of the text part: 3 pixels for 20.
        const float f = 0.15f * fa;
        juce::Path p;
        p.startNewSubPath(0, f), p.lineTo(0, 0), p.lineTo(f, 0);
        p.startNewSubPath(fw - f, 0), p.lineTo(fw, 0), p.lineTo(fw, f);
        p.startNewSubPath(fw, fa - f), p.lineTo(fw, fa), p.lineTo(fw - f, fa);
        p.startNewSubPath(f, fa), p.lineTo(0, fa), p.lineTo(0, fa - f);
        g.setColour(GetTextDrawable().GetTextColour());
        g.strokePath(p, juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    if (mDisplayArrows) {
        const juce::Colour colour = IsHovered() && mArrowsHoverColour.getARGB() != kNoColour ? mArrowsHoverColour
                                                                                           : mArrowsColour;
        if (colour.getAlpha() > 0) {
            const float size = mArrowsSize < 0.0f ? static_cast<float>(getHeight()) : GetScaleFactor() * mArrowsSize;
            const juce::Font font = mArrowsFont.withPointHeight(size);
            // The box is at least as wide as the icon size and grows with the measured text, so a
            // wide icon is not cut off. It ends at the right edge of the component.
            const float box = std::max(size, font.getStringWidthFloat(juce::String::fromUTF8(mArrowIcon.c_str())));
            g.setColour(colour);
            g.setFont(font);
            g.drawText(juce::String::fromUTF8(mArrowIcon.c_str()),
                       juce::Rectangle<int>(w - static_cast<int>(box), 0, static_cast<int>(box), getHeight()),
                       juce::Justification::left, false);
        }
    }
    // The fill sets no colour of its own and uses the one current in `g` after
    // PaintMidiAssignment. With a value marker it covers only the upper half.
    if ((isEnabled() || GetReactToMouseWhenDisabled()) && !GetEntries().empty() &&
        GetMidiAssignable(GetPaintedParamId()).PaintMidiAssignment(g))
        g.fillRect(juce::Rectangle<int>(0, 0, w, a));
    // Comes last so that it lies over the brackets, arrows and MIDI overlay.
    PaintDisabledOverlay(g);
}

// Draws a bar from the middle, to the right for positive `k` and to the left for negative. At
// width 200 without rounding, 0.5 covers 100 to 149.5 and -0.5 covers 50.5 to 100. With rounded
// ends the bar is 2r wide even at zero, so it starts as a circle.
void TextSlider::PaintBar(juce::Graphics& g, float fraction, float k)
{
    const float H = static_cast<float>(getHeight());
    const float bh = H * fraction;
    const float r = mRoundedSpan ? bh * 0.5f : 0.0f;
    // Leaves one pixel below the bar: height 40 and fraction 0.2 give a bar 8 high at y = 31.
    const float y = H - bh - 1.0f;
    const float half = static_cast<float>(getWidth()) * 0.5f;
    const float avail = half - 2.0f * r;
    float x = 0.0f;
    float w = 0.0f;
    if ((avail - 1.0f) * k >= 0.0f) {
        x = half - r;
        w = 2.0f * r + (avail - 1.0f) * k;
    } else {
        const float e = (1.0f - avail) * k;
        x = half - r - e;
        w = 2.0f * r + e;
    }
    if (mRoundedSpan)
        g.fillRoundedRectangle(x, y, w, bh, r);
    else
        g.fillRect(juce::Rectangle<float>(x, y, w, bh));
}

void TextSlider::PaintValueRange(juce::Graphics& g, float, float amount, juce::Colour colour, juce::Colour overlay,
                                 bool bothWays)
{
    // The start of the range is not used, since PaintBar measures from the middle. For a range in
    // both directions a mirrored bar follows, half as high unless equal thickness is set.
    g.setColour(colour.overlaidWith(overlay));
    PaintBar(g, mSpanHeight, amount);
    if (bothWays)
        PaintBar(g, mBipolarSpanEqualThickness ? mSpanHeight : mSpanHeight * 0.5f, -amount);
}

void TextSlider::PaintValueMarker(juce::Graphics& g, float, juce::Colour colour, juce::Colour overlay, int paramId)
{
    // An id of -1 means no parameter, so there is no value to write. The text is built from the
    // id; the value passed in is not used.
    if (!mValueMarker || paramId == -1)
        return;
    g.setFont(GetTextDrawable().GetFont());
    g.setColour(colour.overlaidWith(overlay));
    const std::string text = FormatValueForDisplay(paramId, mDisplayMapping, mDisplayUnit, mPrecisionDisplayed);
    const int h2 = getHeight() / 2;
    g.drawText(juce::String::fromUTF8(text.c_str()), juce::Rectangle<int>(0, h2, getWidth(), h2),
               juce::Justification(GetTextDrawable().GetJustification()), true);
}

void TextSlider::PaintValueBand(juce::Graphics& g, const FeedbackBand& band, juce::Colour colour,
                                juce::Colour overlay, int paramIndex)
{
    // The band record here is {start, end, marker position, start and end opacity}.
    if (!mFuzzyMarkerSpan) {
        // Without the fuzzy span a band is reduced to the plain marker at its marker position.
        PaintValueMarker(g, band.value, colour, overlay, GetParamIdFromIdx(paramIndex));
        return;
    }
    const float start = band.min;
    const float end = band.max;
    // A start beyond the end marks an empty band.
    if (start > end)
        return;
    const auto alpha = [&](float opacity) {
        return static_cast<juce::uint8>(
            std::min(255.0f, std::round(static_cast<float>(colour.getAlpha()) * opacity)));
    };
    const float H = static_cast<float>(getHeight());
    const float bh = H * mSpanHeight;
    const float r = mRoundedSpan ? bh * 0.5f : 0.0f;
    const float y = H - bh - 1.0f;
    const float avail = static_cast<float>(getWidth()) - 2.0f * r;
    // Positions are measured on the width without the two end radii. Unrounded at width 100, a
    // band from 0.2 to 0.6 gives left 20, rest 80 and w = 80 - 40 = 40. The two minimums keep the
    // width from going negative when a bound lies above 1.
    const float left = std::min(avail * start, avail);
    const float x = left + r;
    const float rest = avail - left;
    const float w = rest - std::min((1.0f - end) * avail, rest);
    // Fades along the band from the opacity of its start to that of its end.
    g.setGradientFill(juce::ColourGradient(colour.withAlpha(alpha(band.minRecency)), x, y,
                                           colour.withAlpha(alpha(band.maxRecency)), x + w, y, false));
    if (mRoundedSpan)
        g.fillRoundedRectangle(x, y, w, bh, r);
    else
        g.fillRect(juce::Rectangle<float>(x, y, w, bh));
}

// ------------------------------------------------------------------ mouse

void TextSlider::mouseMove(const juce::MouseEvent& e)
{
    // From a press until SetEditing(false) the slider is also a global mouse listener, so its
    // handlers receive events of other components too. The IsOwnEvent test here and in the
    // following handlers keeps those from reaching ISlider.
    if (IsOwnEvent(e))
        ISlider::mouseMove(e);
}

void TextSlider::mouseEnter(const juce::MouseEvent& e)
{
    if (IsOwnEvent(e))
        ISlider::mouseEnter(e);
}

void TextSlider::mouseExit(const juce::MouseEvent& e)
{
    if (IsOwnEvent(e))
        ISlider::mouseExit(e);
}

void TextSlider::mouseDown(const juce::MouseEvent& e)
{
    if (!IsOwnEvent(e)) {
        // A press elsewhere ends the value entry. A press in the editor is excepted, so the caret
        // can be placed while typing.
        if (mKbdEditable && e.eventComponent != mTextEditor.get())
            SetEditing(false);
        return;
    }
    const juce::Rectangle<float> box = GetTextDrawable().MeasureText(GetText(), false);
    // Stored before the base handler, so that anything called from there sees the result for this
    // press.
    mPressOnText = box.contains(e.position);
    ISlider::mouseDown(e);
    juce::Component::SafePointer<TextSlider> self(this);
    // Deferred because JUCE informs global listeners after the component itself, and a listener
    // added right here would get the same press again. The SafePointer covers a slider deleted
    // before the message runs, and the flag prevents a second registration.
    juce::MessageManager::callAsync([self] {
        if (self != nullptr && !self->mGlobalListener) {
            juce::Desktop::getInstance().addGlobalMouseListener(self.getComponent());
            self->mGlobalListener = true;
        }
    });
}

void TextSlider::mouseDrag(const juce::MouseEvent& e)
{
    if (IsOwnEvent(e))
        ISlider::mouseDrag(e);
}

void TextSlider::mouseUp(const juce::MouseEvent& e)
{
    if (!IsOwnEvent(e))
        return;
    // Opens the editor only for a still press held longer than 133 ms. OpenEditor also requires
    // the focus that HandleMouseEvent took when the button went down.
    if (mShowTextEditorOnClick && mKbdEditable && !e.mouseWasDraggedSinceMouseDown() &&
        e.getLengthOfMousePress() > 133)
        OpenEditor();
    ISlider::mouseUp(e);
}

void TextSlider::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (IsOwnEvent(e))
        ISlider::mouseDoubleClick(e);
}

void TextSlider::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (IsOwnEvent(e))
        ISlider::mouseWheelMove(e, wheel);
}

void TextSlider::mouseMagnify(const juce::MouseEvent& e, float scale)
{
    if (!IsOwnEvent(e))
        return;
    // The slider has no use for the gesture and hands it to its parent, with the position
    // converted to the parent's coordinates.
    if (juce::Component* parent = getParentComponent())
        parent->mouseMagnify(e.getEventRelativeTo(parent), scale);
}

// ------------------------------------------------------------------ value entry

bool TextSlider::HandleMouseEvent(int kind, const juce::MouseEvent&, int&)
{
    // Arms the entry unless it is armed already. The focus test includes children, so the editor
    // having the focus counts as well.
    if (kind == kMouseDown && mKbdEditable && !(mHasFocus && hasKeyboardFocus(true))) {
        mTextEditor->clear();
        // JUCE gives a component the focus only if it wants it, so the wish is switched on for the
        // grab and off again afterwards.
        setWantsKeyboardFocus(true);
        grabKeyboardFocus();
        setWantsKeyboardFocus(false);
        mHasFocus = true;
        repaint();
    }
    return false;
}

bool TextSlider::keyPressed(const juce::KeyPress& key)
{
    if (mKbdEditable && mHasFocus && !mEditing) {
        const juce::juce_wchar c = key.getTextCharacter();
        // Keys without a character, such as the arrow keys, report 0 and are not treated as input.
        const bool filtered = c != 0 && juce::String(kNumberChars).containsChar(c);
        const bool ret = key.getKeyCode() == juce::KeyPress::returnKey &&
                         !key.getModifiers().isAnyModifierKeyDown();
        // The hidden editor receives the key itself. A digit changes its text,
        // textEditorTextChanged then opens it, and so the first character typed is already in
        // place.
        if (filtered || key.getKeyCode() == juce::KeyPress::escapeKey || ret)
            return mTextEditor->keyPressed(key);
        // Any other key ends the entry before ISlider handles it.
        SetEditing(false);
    }
    return ISlider::keyPressed(key);
}

void TextSlider::focusGained(FocusChangeType cause)
{
    mHasFocus = true;
    ISlider::focusGained(cause);
}

void TextSlider::focusLost(FocusChangeType cause)
{
    // Restores the wish for focus that HandleMouseEvent and SetEditing switch off. This also runs
    // when SetEditing(true) moves the focus to the editor, so mHasFocus can be false while
    // mEditing is true.
    setWantsKeyboardFocus(true);
    mHasFocus = false;
    ISlider::focusLost(cause);
}

void TextSlider::OpenEditor()
{
    // Only from the focused state: not without the value-entry focus, and
    // not again while editing.
    if (!mHasFocus || mEditing)
        return;
    const juce::Rectangle<int> b = GetTextDrawable().GetArea().toNearestInt();
    mTextEditor->setBounds(b);
    juce::Font font = GetTextDrawable().GetFont();
    // Limits the font to the area height plus two: a font of 20 in an area of 14 becomes 16.
    font.setHeight(std::min(font.getHeight(), static_cast<float>(b.getHeight() + 2)));
    mTextEditor->applyFontToAllText(font);
    SetEditing(true);
}

void TextSlider::textEditorTextChanged(juce::TextEditor&)
{
    // Called for each change, but OpenEditor returns at once when editing is already under way.
    OpenEditor();
}

// Returns true once a value has been set and the editor closed. On false the value is unchanged
// and the editor stays open with its text.
bool TextSlider::CommitTypedText(const std::string& text)
{
    if (GetEntries().empty())
        return false;
    // Text without a leading number, such as a lone "-", reads as 0.
    const float t = static_cast<float>(juce::String(text).getDoubleValue());
    IParameterController* p = GetParameterController(GetPaintedParamId());
    const int n = p->GetNbValues();
    const auto& names = p->GetItemList();
    const auto indexValue = [n](int index) {
        // Spreads the indices over 0..1: index 2 of 4 becomes 0.667, which BuildValueText's
        // formula turns back into 2. A single value would divide by zero and gets 0.
        return n - 1 != 0 ? static_cast<float>(index) / static_cast<float>(n - 1) : 0.0f;
    };
    float normalized = 0.0f;
    if (!names.empty() && mNumericValueNames) {
        const int count = std::min(static_cast<int>(names.size()), std::max(n, 0));
        int index = -1;
        if (mValueNamesOrder == 0) {
            // Unsorted names need an exact match, and the first of several equal ones wins.
            // Without a match the entry is refused.
            for (int i = 0; i < count && index < 0; ++i)
                if (NameNumber(names[static_cast<std::size_t>(i)]) == t)
                    index = i;
            if (index < 0)
                return false;
        } else {
            // Binary search for the first name at or past t in the list's order.
            int lo = 0;
            // With 1, 2, 4, 8 a typed 3 selects 4, the next larger name; with 8, 4, 2, 1 it
            // selects 2, the next smaller.
            int hi = count;
            while (lo < hi) {
                const int mid = (lo + hi) / 2;
                const float x = NameNumber(names[static_cast<std::size_t>(mid)]);
                const bool past = mValueNamesOrder == 1 ? x >= t : x <= t;
                if (past)
                    hi = mid;
                else
                    lo = mid + 1;
            }
            // A number beyond the last name selects the last one: typing 9 for 1, 2, 4, 8 gives
            // index 3.
            index = lo < count ? lo : count - 1;
        }
        normalized = indexValue(std::max(index, 0));
    } else if (!names.empty()) {
        // With names that are not numbers the input is a zero-based index: "2" selects the third
        // name. Fractions are cut off and negative input gives 0.
        normalized = indexValue(std::max(0, static_cast<int>(t)));
    } else {
        // Without names the number is in display units and goes through the parameter's mapping.
        normalized = GetParamMapping(GetPaintedParamId(), true).ToNormalized(t);
    }
    SetNormalizedValue(normalized);
    SetEditing(false);
    return true;
}

void TextSlider::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    // In the armed state keyPressed forwards Return as well; without an open editor there is
    // nothing to commit.
    if (mEditing)
        CommitTypedText(editor.getText().toStdString());
}

void TextSlider::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    // Escape drops the typed text and leaves the value as it was.
    SetEditing(false);
}

void TextSlider::textEditorFocusLost(juce::TextEditor&)
{
    // Losing the focus discards the input too; only Return commits it.
    SetEditing(false);
}

// Switches all parts of the entry state together. Each step sets a fixed state, so a repeated call
// with false, for instance from textEditorFocusLost after the editor was hidden, ends in the same
// state.
void TextSlider::SetEditing(bool editing)
{
    mEditing = editing;
    SetTextDisplay(!editing);
    mTextEditor->setWantsKeyboardFocus(editing);
    mTextEditor->setVisible(editing);
    // Outside editing, presses pass through the editor to the slider, which needs them for
    // dragging.
    mTextEditor->setInterceptsMouseClicks(editing, editing);
    mTextEditor->setCaretVisible(editing);
    if (editing) {
        setWantsKeyboardFocus(false);
        // JUCE expects a component to be showing when it grabs the focus, and a slider in a hidden
        // panel is not.
        if (mTextEditor->isShowing())
            mTextEditor->grabKeyboardFocus();
    } else {
        mTextEditor->clear();
        // Setting the text through the public API also drops the undo history.
        mTextEditor->setText({}, false);
        // Undoes the registration made after mouseDown; the flag is reset with it so that the next
        // press can register again.
        juce::Desktop::getInstance().removeGlobalMouseListener(this);
        mGlobalListener = false;
        mHasFocus = false;
    }
    repaint();
}

}  // namespace Korvane::JuceKorvaneLib
