// The icon glyph and the switch knob of the declarative button: reading,
// layout and drawing.
#include <algorithm>
#include <cmath>

#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/AFont.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "basictools/CException.h"
#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// The icon attributes are read by the button and report with its locations.
constexpr const char* kButtonIconSource = "jucekorvanelib/src/widgets/buttons/Button";
// As a maximum this leaves a number practically unbounded; icon-rotation passes 360 instead.
constexpr float kFloatLimit = 3.40282347e38f;
// The automatic icon margin, in pixels.
constexpr float kAutoMargin = 8.0f;

// Takes the length from name_size, so the name needs no terminator.
std::string NodeElement(const XmlNode* node)
{
    return std::string(node->name(), node->name_size());
}

}  // namespace

// Reads either an explicit box or an automatic layout and throws when attributes of both are
// mixed. Margins leave here in pixels, with -1 standing for automatic, and UpdateTextLayout turns
// them into fractions once a width is known.
Button::IconAttributes Button::GetIconAttribute(const XmlNode* node, DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& k = shared.mNumericConstants;
    const std::string element = NodeElement(node);
    const auto resolved = [&](const char* name) -> std::optional<std::string> {
        const XmlAttribute* a = FindAttribute(name, node, style);
        if (a == nullptr)
            return std::nullopt;
        // The text goes through the string constants. A missing attribute gives nullopt, which
        // lets the caller keep its default.
        return shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants);
    };
    const auto has = [&](const char* name) { return FindAttribute(name, node, style) != nullptr; };
    const auto number = [&](const char* name, float fallback, float maximum = kFloatLimit) {
        return GetAttributeValue<float>(name, node, style, fallback, k, maximum);
    };
    IconAttributes icon;
    icon.fontName = "fontawesome-webfont.ttf";
    icon.present = true;
    if (const auto font = resolved("icon-font"))
        icon.fontName = *font;
    // A size of 0 stands for "not given": SetIcon then takes the height of the label's font.
    icon.declaredSize = icon.size = number("icon-fontsize", 0.0f);
    if (const auto text = resolved("icon-text"))
        icon.text = *text;
    // One of the four is enough to choose the explicit box. Those left out become 0, so a box
    // without icon-w or icon-h has no area.
    if (has("icon-x") || has("icon-y") || has("icon-w") || has("icon-h")) {
        if (has("icon-margin") || has("icon-margin-before") || has("icon-margin-after") || has("vertical-icon") ||
            has("text-before-icon"))
            throw CException(element + ": icon-[x/y/w/h] incompatible with " + "icon-margin" + ", " + "vertical-icon" +
                                 " and " + "text-before-icon" + ".",
                             kButtonIconSource, 1166);
        icon.automaticLayout = false;
        // The box is in fractions of the button, as GetIconBox multiplies by its size: x = 0.25 in
        // a button 200 wide starts at pixel 50.
        icon.x = number("icon-x", 0.0f);
        icon.y = number("icon-y", 0.0f);
        icon.w = number("icon-w", 0.0f);
        icon.h = number("icon-h", 0.0f);
    } else {
        if (has("icon-margin")) {
            if (has("icon-margin-before") || has("icon-margin-after"))
                throw CException(element + ": Can't set " + "icon-margin" + " if " + "icon-margin-before" + " or " +
                                     "icon-margin-after" + " is set.",
                                 kButtonIconSource, 1179);
            icon.marginBefore = icon.marginAfter = number("icon-margin", -1.0f);
            // Marks the margins as pixels that the next layout still has to divide by the width.
            icon.marginsNormalised = false;
        } else {
            if (has("icon-margin-before")) {
                icon.marginBefore = number("icon-margin-before", -1.0f);
                icon.marginsNormalised = false;
            }
            if (has("icon-margin-after")) {
                icon.marginAfter = number("icon-margin-after", -1.0f);
                icon.marginsNormalised = false;
            }
            // Read when icon-margin is absent. It is not turned into a fraction; the layout
            // multiplies it by the scale factor.
            icon.textMarginAfter = number("text-margin-after", 0.0f);
        }
        icon.vertical = GetBoolAttribute("vertical-icon", node, style, false, k);
        icon.textBeforeIcon = GetBoolAttribute("text-before-icon", node, style, false, k);
    }
    // Degrees become radians, so 90 is stored as about 1.571. DrawIcon rotates for values above 0.
    icon.rotation = number("icon-rotation", 0.0f, 360.0f) * juce::MathConstants<float>::pi / 180.0f;
    return icon;
}

void Button::SetIcon(const IconAttributes& icon)
{
    // The copy brings its own marginsNormalised flag, so newly read pixel margins are converted
    // again when an icon is replaced.
    mIcon = icon;
    mIconEnabled = true;
    try {
        // A font that cannot be loaded is logged and replaced, not passed on as an error, so the
        // button stays usable.
        mIcon.font = AFont::GetInstance().GetFont(mIcon.fontName);
    } catch (const std::exception& e) {
        CLog::Log("gui", kLogError, "Button ", GetComponentName(), ": icon font ", mIcon.fontName,
                  " not loaded, the label's font stands in: ", e.what());
        mIcon.font = GetTextDrawable().GetFont();
    }
    // Applies to the fallback font too, so the icon size holds whichever font is in use.
    mIcon.font.setHeight(mIcon.size > 0.0f ? mIcon.size : GetTextDrawable().GetFont().getHeight());
    // Does nothing while the button has no width; the margins then stay in pixels until a layout
    // with a width.
    UpdateTextLayout();
    // The look of icon buttons, which the element's own attributes override.
    if (GetRoundedCorners() != ADrawable::AllSides)
        SetRoundedCorners(ADrawable::AllSides);
    GetHoverDrawable().GetBackground().SetColour(juce::Colour(0x44FFFFFFu));
    SetRepaintOnMouseActivity(true);
    GetBackground().SetColour(juce::Colour(0xFF000000u));
    SetDisabledOverlayColour(0x80FFFFFFu);
}

Button::SwitchAttributes Button::ReadSwitchAttributes(const XmlNode* node, DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& k = shared.mNumericConstants;
    const auto number = [&](const char* name, float fallback) {
        return GetAttributeValue<float>(name, node, style, fallback, k, kFloatLimit);
    };
    // Leaves the default in place when the attribute is missing and reports whether it was there.
    // That result matters for the inactive colour, which has to be told apart from one not given.
    const auto colour = [&](const char* name, uint32_t& out) {
        if (const XmlAttribute* a = FindAttribute(name, node, style)) {
            out = AColour::GetColourFromAttribute(a, shared).getARGB();
            return true;
        }
        return false;
    };
    const auto sides = [&](const char* name, int& out) {
        if (const XmlAttribute* a = FindAttribute(name, node, style))
            out = ADrawable::GetSidesFromAttribute(
                shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants), name, 2);
    };
    SwitchAttributes s;
    s.enabled = GetBoolAttribute("switch", node, style, false, k);
    s.w = number("switch-w", 0.0f);
    s.h = number("switch-h", 0.0f);
    colour("switch-color", s.colour);
    s.hasInactiveColour = colour("switch-inactive-color", s.inactiveColour);
    // The off position comes from switch-position and the on position from switch-active.
    sides("switch-position", s.positionOff);
    sides("switch-active", s.positionOn);
    s.shadowRadius = number("switch-shadow-radius", 0.0f);
    // Offsets and colour are looked up for a visible shadow; with a radius of 0 they keep their
    // defaults. The border below follows the same pattern.
    if (s.shadowRadius > 0.0f) {
        s.shadowX = number("switch-shadow-x", 0.0f);
        s.shadowY = number("switch-shadow-y", 0.0f);
        colour("switch-shadow-color", s.shadowColour);
    }
    s.borderThickness = number("switch-border-thickness", 0.0f);
    if (s.borderThickness > 0.0f)
        colour("switch-border-color", s.borderColour);
    return s;
}

// Places the glyph in fractions of the button and the label in pixels. It has to run again when
// the width, the font or a text changes, because the glyph's share of the width depends on them.
void Button::UpdateTextLayout()
{
    const float width = static_cast<float>(getWidth());
    // The width is a divisor below, so a button without one must not get further.
    if (!mIconEnabled || width <= 0.0f)
        return;
    const float height = static_cast<float>(getHeight());
    if (mIconSizeFollowsWidth && mIconSizeIsFraction) {
        // Here mIcon.size is a share of the width: 0.2 of 150 pixels gives a height of 30.
        const float wanted = std::clamp(width * mIcon.size, 0.1f, 10000.0f);
        if (mIcon.font.getHeight() != wanted)
            mIcon.font.setHeight(wanted);
    }
    // Done once per icon. A margin of 10 pixels at width 200 becomes 0.05 and from then on grows
    // with the button, to 20 pixels at width 400. The marker -1 is left alone, since dividing it
    // would hide it from the tests below.
    if (!mIcon.marginsNormalised) {
        if (mIcon.marginBefore != -1.0f)
            mIcon.marginBefore /= width;
        if (mIcon.marginAfter != -1.0f)
            mIcon.marginAfter /= width;
        mIcon.marginsNormalised = true;
    }
    TextDrawable& label = GetTextDrawable();
    // Starts from the label's present bounds, so whatever a branch does not set, such as y and
    // height beside a horizontal icon, is kept. With an explicit icon box the label stays where it
    // is.
    juce::Rectangle<float> box = label.GetLocalBounds();
    if (mIcon.automaticLayout) {
        mIcon.x = mIcon.y = 0.0f;
        mIcon.h = 1.0f;
        const float glyph = std::ceil(mIcon.font.getStringWidthFloat(juce::String::fromUTF8(mIcon.text.c_str())));
        const float v = glyph / width;
        const float scale = GetScaleFactor();
        // An automatic margin is worked out at each layout and so stays 8 pixels at any width,
        // unlike a given one.
        const float before = mIcon.marginBefore == -1.0f ? kAutoMargin / width : mIcon.marginBefore;
        const float after = mIcon.marginAfter == -1.0f ? kAutoMargin / width : mIcon.marginAfter;
        if (mIcon.text.empty()) {
            // Without a glyph the label runs from its own left edge to the right edge, less the
            // text margin.
            mIcon.w = 0.0f;
            box.setWidth(width - box.getX() - scale * mIcon.textMarginAfter);
        } else if (GetText().empty()) {
            mIcon.w = v;
            // An icon alone is centred unless a margin before it was given: a glyph of 0.2 starts
            // at 0.4.
            mIcon.x = mIcon.marginBefore == -1.0f ? (1.0f - v) / 2.0f : mIcon.marginBefore;
        } else if (mIcon.vertical) {
            mIcon.w = v;
            mIcon.h = 0.5f;
            mIcon.x = (1.0f - v) / 2.0f;
            // Both boxes are half the height and overlap: at height 100 with the icon on top, the
            // glyph's box spans 10 to 60 and the label's 45 to 95.
            box = {0.0f, (mIcon.textBeforeIcon ? 0.1f : 0.45f) * height, width, height / 2.0f};
            mIcon.y = mIcon.textBeforeIcon ? 0.45f : 0.1f;
        } else if (!mIcon.textBeforeIcon) {
            // The glyph is right-justified in its box.
            mIcon.w = std::min((1.0f - v) / 2.0f, before) + v;
            // At width 200 with a 20 pixel glyph and automatic margins, v is 0.1 and each margin
            // 0.04. The icon box is then 0.14 wide, the glyph fills pixels 8 to 28 and the label
            // starts at 0.18 * 200 = 36.
            box.setX((mIcon.w + after) * width);
            box.setWidth(width - box.getX() - scale * mIcon.textMarginAfter);
        } else {
            box.setX(0.0f);
            // With the same numbers the glyph starts at 0.86, pixel 172, and the label is 0.82 *
            // 200 = 164 wide. The margin before thus lies between label and glyph, the margin
            // after at the right edge.
            mIcon.x = 1.0f - v - after;
            mIcon.w = v;
            box.setWidth((1.0f - v - after - before) * width);
        }
    }
    label.SetLocalBounds(box);
    // The hover and disabled looks carry their own labels, which get the same box so that the text
    // does not jump between looks.
    for (ADrawable* look : {&GetHoverDrawable(), &GetDisabledDrawable()})
        if (look->GetTextDrawable().GetLocalBounds() != box)
            look->GetTextDrawable().SetLocalBounds(box);
}

juce::Rectangle<float> Button::GetIconBox() const
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    return {mIcon.x * w, mIcon.y * h, mIcon.w * w, mIcon.h * h};
}

void Button::DrawIcon(juce::Graphics& g)
{
    if (!mIconEnabled || !mIcon.present || mIcon.text.empty())
        return;
    const ADrawable& look = GetCurrentDrawable();
    // An icon colour of its own wins over the text colour of the current look.
    juce::Colour colour = mIconColour != kNoColour ? juce::Colour(mIconColour) : look.GetTextDrawable().GetTextColour();
    if (!isEnabled()) {
        const juce::Colour own = GetDisabledDrawable().GetTextDrawable().GetTextColour();
        // A disabled text colour of 0 or kNoColour counts as not set, and the colour chosen above
        // is used instead.
        const juce::Colour base = own.getARGB() != 0 && own.getARGB() != kNoColour ? own : colour;
        colour = GetDisabledOverlayColour() != kNoColour ? base.overlaidWith(juce::Colour(GetDisabledOverlayColour()))
                                                         : base;
    } else if (mIconColour == kNoColour && IsHovered() && mTextColourHover != kNoColour &&
               (!mTextColoursSet || !mState)) {
        // Reached when enabled and without an icon colour of its own. Once text colours are set,
        // the hover colour applies in the off state alone.
        colour = juce::Colour(mTextColourHover);
    }
    // In a horizontal automatic layout the box can include the margin before the glyph, so the
    // glyph is pushed to its right end.
    const juce::Justification justification = !mIcon.automaticLayout || mIcon.vertical
                                                  ? juce::Justification::centred
                                                  : juce::Justification::centredRight;
    const juce::Rectangle<float> box = GetIconBox();
    // Undoes the rotation on every way out, so later drawing is not turned.
    juce::Graphics::ScopedSaveState state(g);
    if (mIcon.rotation > 0.0f)
        g.addTransform(juce::AffineTransform::rotation(mIcon.rotation, box.getCentreX(), box.getCentreY()));
    const juce::String text = juce::String::fromUTF8(mIcon.text.c_str());
    if (!GetTextDrawable().GetGlow()) {
        g.setColour(colour);
        g.setFont(mIcon.font);
        g.drawText(text, box, justification, false);
        return;
    }
    // A glow of nested strokes around the glyphs, faded by a gaussian.
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText(mIcon.font, text, box.getX(), box.getY(), box.getWidth(), box.getHeight(), justification, 1);
    juce::Path outline;
    glyphs.createPath(outline);
    const float r = static_cast<float>(getHeight()) / 2.0f;
    float previous = 0.0f;
    // Strokes run from the widest and faintest to the narrowest. The test on r keeps a button
    // without height from dividing 0 by 0.
    for (int n = static_cast<int>(std::floor(r)); n >= 0 && r > 0.0f; --n) {
        const float e = std::exp(-std::pow(2.0f * static_cast<float>(n) / r, 2.0f));
        // The strokes lie on top of each other, so each adds just what is missing between the
        // previous level and its own. At height 20, r is 10; for n = 5 the level rises from 0.237
        // to 0.368, the weight is 0.172 and the alpha 3.
        const float weight = previous < 1.0f ? (e - previous) / (1.0f - previous) : 0.0f;
        previous = e;
        const int alpha = std::min(255, static_cast<int>(std::lround(18.0f * weight)));
        juce::Path stroke;
        juce::PathStrokeType(static_cast<float>(n + 1), juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath(stroke, outline);
        g.setColour(colour.withAlpha(static_cast<juce::uint8>(alpha)));
        g.fillPath(stroke);
    }
    // The glyph itself comes last, so that it covers the inner part of the glow.
    g.setColour(colour);
    g.fillPath(outline);
}

juce::Rectangle<float> Button::GetSwitchKnobBounds() const
{
    const float s = GetScaleFactor();
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    const float w = s * mSwitch.w;
    const float h = s * mSwitch.h;
    // The smaller of the two gaps is used on both axes: a 20 by 20 knob in a 60 by 30 button has
    // gaps of 20 and 5, so the margin is 5, with x = 5 on the left and 60 - 20 - 5 = 35 on the
    // right.
    const float margin = std::min((height - h) / 2.0f, (width - w) / 2.0f);
    // One side places the knob; any other value (two sides, all four, none)
    // leaves it in the top-left corner without a margin.
    switch (mState ? mSwitch.positionOn : mSwitch.positionOff) {
    case ADrawable::Top:
    case ADrawable::Left:
        return {margin, margin, w, h};
    case ADrawable::Bottom:
        return {margin, height - h - margin, w, h};
    case ADrawable::Right:
        return {width - w - margin, margin, w, h};
    default:
        return {0.0f, 0.0f, w, h};
    }
}

void Button::DrawSwitch(juce::Graphics& g)
{
    if (!mSwitch.enabled)
        return;
    const float s = GetScaleFactor();
    const juce::Rectangle<float> knob = GetSwitchKnobBounds();
    const int side = mState ? mSwitch.positionOn : mSwitch.positionOff;
    // The inactive colour needs both the off state and an attribute that set it.
    const uint32_t colour = mSwitch.hasInactiveColour && !mState ? mSwitch.inactiveColour : mSwitch.colour;
    const bool rounded = GetRoundedCorners() != 0;
    const float corner = GetScaledCornerSize();
    juce::Path shape;
    if (rounded) {
        const bool t = (side & ADrawable::Top) != 0;
        const bool b = (side & ADrawable::Bottom) != 0;
        const bool l = (side & ADrawable::Left) != 0;
        const bool r = (side & ADrawable::Right) != 0;
        // A corner is rounded when one of its two sides is named: Left rounds the top-left and
        // bottom-left corners and leaves the right ones square.
        shape.addRoundedRectangle(knob.getX(), knob.getY(), knob.getWidth(), knob.getHeight(), corner, corner, t || l,
                                  t || r, b || l, b || r);
    } else {
        shape.addRectangle(knob);
    }
    if (mSwitch.shadowRadius > 0.0f) {
        // The radius is cut to whole pixels, and the minimum of 1 keeps a small one, such as 0.4,
        // from becoming 0.
        const juce::DropShadow shadow(juce::Colour(mSwitch.shadowColour),
                                      std::max(1, static_cast<int>(mSwitch.shadowRadius * s)),
                                      {static_cast<int>(mSwitch.shadowX * s), static_cast<int>(mSwitch.shadowY * s)});
        // A square knob whose corner size reaches half its side, such as 20 wide with corners of
        // 10, casts the shadow of a full circle, whatever corners the shape has.
        if (rounded && knob.getWidth() == knob.getHeight() && knob.getWidth() <= 2.0f * corner) {
            juce::Path circle;
            circle.addEllipse(knob);
            shadow.drawForPath(g, circle);
        } else {
            shadow.drawForPath(g, shape);
        }
    }
    // Without a colour the knob is not filled, while its shadow and border are still drawn.
    if (colour != kNoColour) {
        g.setColour(juce::Colour(colour));
        g.fillPath(shape);
    }
    // The border belongs to rounded knobs; a rectangular one is drawn without it. It follows the
    // fill, so the inner half of the stroke stays visible.
    if (rounded && mSwitch.borderThickness > 0.0f && mSwitch.borderColour != kNoColour) {
        g.setColour(juce::Colour(mSwitch.borderColour));
        g.strokePath(shape, juce::PathStrokeType(s * mSwitch.borderThickness));
    }
}

}  // namespace Korvane::JuceKorvaneLib
