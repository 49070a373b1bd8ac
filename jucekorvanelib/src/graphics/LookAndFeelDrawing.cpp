// The drawing and sizing operations of BaseLookAndFeel and its glow family.
#include <algorithm>
#include <cmath>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/BaseLookAndFeel.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// Keeps a font height positive and finite: a popup item with no height would ask for a font of
// height 0, and this turns it into 0.1.
float LimitHeight(float h)
{
    return juce::jlimit(0.1f, 10000.0f, h);
}

// Scales the alpha and leaves red, green and blue alone. The product is rounded, then clamped
// before it is narrowed to 8 bits, so a factor above 1 stops at 255 instead of wrapping round. An
// alpha of 200 with factor 0.75 gives 150.
juce::Colour AlphaTimes(juce::Colour c, float factor)
{
    const long a = std::lround(c.getAlpha() * factor);
    return c.withAlpha(static_cast<juce::uint8>(std::clamp(a, 0L, 255L)));
}

}  // namespace

// ---- scroll bars -----------------------------------------------------------------------------

void BaseLookAndFeel::drawScrollbarButton(juce::Graphics& g, juce::ScrollBar& bar, int width, int height,
                                          int direction, bool, bool, bool down)
{
    // One row per direction, as x, y pairs in fractions of the button size with the tip first: row
    // 0 points up, 1 right, 2 down and 3 left. In a 20 by 20 button row 0 has its tip at (10, 4)
    // and its base corners at (2, 14) and (18, 14).
    static const float corners[4][6] = {{0.5f, 0.2f, 0.1f, 0.7f, 0.9f, 0.7f},
                                        {0.8f, 0.5f, 0.3f, 0.1f, 0.3f, 0.9f},
                                        {0.5f, 0.8f, 0.1f, 0.3f, 0.9f, 0.3f},
                                        {0.2f, 0.5f, 0.7f, 0.1f, 0.7f, 0.9f}};
    // The limit keeps the index inside the table: a direction of 7 draws row 3, and -1 draws row
    // 0.
    const auto& c = corners[juce::jlimit(0, 3, direction)];
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    juce::Path p;
    p.addTriangle(w * c[0], h * c[1], w * c[2], h * c[3], w * c[4], h * c[5]);
    juce::Colour colour = bar.findColour(juce::ScrollBar::thumbColourId);
    if (down)
        colour = colour.contrasting(0.2f);
    g.setColour(colour);
    g.fillPath(p);
    // Half-transparent black darkens the rim whatever the thumb colour is, so the triangle stays
    // visible against a similar background.
    g.setColour(juce::Colour(0x80000000));
    g.strokePath(p, juce::PathStrokeType(0.5f));
}

void BaseLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                    bool vertical, int thumbStart, int thumbSize, bool, bool)
{
    // Without a thumb there is nothing to scroll, and the track is left out as well.
    if (thumbSize <= 0)
        return;
    // T is the thickness of the bar, measured across the scrolling direction.
    const float T = static_cast<float>(vertical ? width : height);
    // Both theme values count in tenths of a thickness. On a bar 10 pixels thick an indent of 2
    // gives A = 2, and a rounded corner of 5 gives a track radius of 5, which is a half circle at
    // each end.
    const float A = T * mNumeric.at("scrollbar-thumbindent") * 0.1f;
    const float rounded = mNumeric.at("scrollbar-roundedcorner") * 0.1f;
    const float trackCorner = T * rounded;
    // The thumb takes its radius from its own, smaller thickness, so it keeps the proportions of
    // the track. With T = 10, A = 2 and rounded = 0.5 the thumb radius is 3 against 5 for the
    // track.
    const float thumbCorner = (T - 2 * A) * rounded;
    const juce::Rectangle<float> track(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                                       static_cast<float>(height));
    // The indent is taken off at both ends as well as at both sides, so the painted thumb is 2 * A
    // shorter than thumbSize, the length the scroll bar works with.
    const juce::Rectangle<float> thumb =
        vertical ? juce::Rectangle<float>(x + A, thumbStart + A, width - 2 * A, thumbSize - 2 * A)
                 : juce::Rectangle<float>(thumbStart + A, y + A, thumbSize - 2 * A, height - 2 * A);
    const juce::Colour background = bar.findColour(juce::ScrollBar::backgroundColourId);
    // A fully transparent background skips the track fill, which would paint nothing.
    if (background.getAlpha() != 0) {
        g.setColour(background);
        g.fillRoundedRectangle(track, trackCorner);
    }
    g.setColour(bar.findColour(juce::ScrollBar::thumbColourId));
    g.fillRoundedRectangle(thumb, thumbCorner);
}

// Twice the width of the bar, capped by its height so that the thumb can't be asked to outgrow the
// bar: 12 by 200 gives 24, while 12 by 20 gives 20.
int BaseLookAndFeel::getMinimumScrollbarThumbSize(juce::ScrollBar& bar)
{
    return std::min(bar.getHeight(), 2 * bar.getWidth());
}

// The button is square to the thickness of the bar, plus 2 pixels along the scrolling direction.
int BaseLookAndFeel::getScrollbarButtonSize(juce::ScrollBar& bar)
{
    return (bar.isVertical() ? bar.getWidth() : bar.getHeight()) + 2;
}

// ---- buttons ---------------------------------------------------------------------------------

void BaseLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                           bool highlighted, bool)
{
    const float w = static_cast<float>(button.getWidth()), h = static_cast<float>(button.getHeight());
    g.setColour(juce::Colour(highlighted ? 0xFF111116 : 0xFF1B1B20));
    // The body stays 1 pixel inside the bounds, which leaves room for the highlight outline drawn
    // along the edge below.
    g.fillRoundedRectangle(1.0f, 1.0f, w - 2.0f, h - 2.0f, 2.0f);
    if (highlighted) {
        g.setColour(juce::Colour(0xFF00BCFA));
        g.drawRoundedRectangle(0.0f, 0.0f, w, h, 1.0f, 1.0f);
    }
    g.setColour(juce::Colours::black);
}

void BaseLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool down)
{
    // The disabled grey wins over both text colours. For an enabled button it is the pressed state
    // that picks the "on" colour; the toggle state isn't looked at.
    if (!button.isEnabled())
        g.setColour(juce::Colour(0xFF808080));
    else
        g.setColour(button.findColour(down ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
    g.setFont(getTextButtonFont(button, button.getHeight()));
    // A margin of 4 pixels on every side and a single line: a text too long for it is squeezed or
    // shortened rather than wrapped.
    g.drawFittedText(button.getButtonText(), 4, 4, button.getWidth() - 8, button.getHeight() - 8,
                     juce::Justification::centred, 1);
}

// Draws the box, then the tick over it. In the custom drawing the enabled, highlighted and pressed
// flags have no effect; drawToggleButton shows the disabled state by dimming its text.
void BaseLookAndFeel::drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                                  bool ticked, bool isEnabled, bool highlighted, bool down)
{
    if (mDefaultToggleDrawing) {
        juce::LookAndFeel_V3::drawTickBox(g, component, x, y, w, h, ticked, isEnabled, highlighted, down);
        return;
    }
    g.setColour(juce::Colour(0xFF2A2A2A));
    g.fillRoundedRectangle(x, y, w, h, 5.0f);
    if (ticked) {
        const juce::Path tick = getTickShape(1.0f);
        g.setColour(AColour::GetInstance().GetColour("glint-blue"));
        // The tick has a fixed area of 13 by 11 whatever the size of the box. For a box of 20 by
        // 20 at the origin the area starts at (3, 5), close to the middle; a larger box gets more
        // empty space around the same tick.
        const juce::Rectangle<float> area(x + w / 2 - 7, y + h / 2 - 5, 13, 11);
        g.fillPath(tick, tick.getTransformToScaleToFit(area, true));
    }
}

// With the default drawing on, the base class does the whole button. It calls back into
// drawTickBox for the box, which tests the same flag, so the box and the text come from the same
// style.
void BaseLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    if (mDefaultToggleDrawing) {
        juce::LookAndFeel_V3::drawToggleButton(g, button, highlighted, down);
        return;
    }
    // The box grows with the button up to 20 pixels. A button 100 wide and 30 high gets a box of
    // 20 at the top left and a text area from x = 28 to 98.
    const int S = std::min(button.getHeight(), 20);
    const float s = static_cast<float>(S);
    // The box is drawn before the text colour is chosen, because drawTickBox leaves its own colour
    // set in g.
    drawTickBox(g, button, 0.0f, 0.0f, s, s, button.getToggleState(), button.isEnabled(), highlighted, down);
    g.setColour(juce::Colours::white);
    // setOpacity changes the alpha of the current colour, so it has to follow setColour, which
    // would otherwise put full opacity back.
    if (!button.isEnabled())
        g.setOpacity(0.5f);
    g.drawFittedText(button.getButtonText(), S + 8, 0, button.getWidth() - S - 10, button.getHeight(),
                     juce::Justification::centredLeft, 1);
}

// ---- text editor, tree view, bubble -----------------------------------------------------------

void BaseLookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // A disabled editor gets neither outline nor shadow.
    if (!editor.isEnabled())
        return;
    juce::Colour colour, shadow;
    // The argument true also counts focus held by a child component. A read-only editor keeps the
    // plain outline even with the focus, since nothing can be typed into it.
    if (editor.hasKeyboardFocus(true) && !editor.isReadOnly()) {
        colour = editor.findColour(juce::TextEditor::focusedOutlineColourId);
        // The focused outline comes with a shadow at three quarters of its usual alpha.
        shadow = AlphaTimes(editor.findColour(juce::TextEditor::shadowColourId), 0.75f);
    } else {
        colour = editor.findColour(juce::TextEditor::outlineColourId);
        shadow = editor.findColour(juce::TextEditor::shadowColourId);
    }
    g.setColour(colour);
    g.drawRect(0, 0, width, height, 1);
    g.setOpacity(1.0f);
    // The bevel is given 2 pixels more height than the editor, so of its three bottom lines just
    // the innermost falls inside. The inner shadow is thus deep at the top and the sides and thin
    // at the bottom.
    juce::LookAndFeel_V2::drawBevel(g, 0, 0, width, height + 2, 3, shadow, shadow);
}

// Draws a square as wide as the area and centred in its height, with a minus inside, or a plus
// when the node is closed. The colour named background paints the outline and the sign; the square
// itself isn't filled. An area 20 wide and 30 high puts the square 5 pixels down.
void BaseLookAndFeel::drawTreeviewPlusMinusBox(juce::Graphics& g, const juce::Rectangle<float>& area,
                                               juce::Colour background, bool isOpen, bool)
{
    const int x = static_cast<int>(area.getX()), y = static_cast<int>(area.getY());
    const int w = static_cast<int>(area.getWidth()), h = static_cast<int>(area.getHeight());
    g.setColour(background);
    g.drawRoundedRectangle(area.getX(), static_cast<float>(y + (h - w) / 2), static_cast<float>(w),
                           static_cast<float>(w), 5.0f, 1.0f);
    g.fillRect(x + w / 2 - 4, y + h / 2 - 1, 8, 2);
    // The upright bar crosses the horizontal one at its middle and turns the minus into a plus.
    if (!isOpen)
        g.fillRect(x + w / 2 - 1, y + h / 2 - 4, 2, 8);
}

void BaseLookAndFeel::drawBubble(juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>& tip,
                                 const juce::Rectangle<float>& body)
{
    juce::Path p;
    // The base of the arrow is 30 percent of the shorter side of the body, at most 15, so a small
    // bubble isn't swallowed by its arrow: a body of 100 by 40 gives 12.
    const float arrow = std::min({0.3f * body.getWidth(), 0.3f * body.getHeight(), 15.0f});
    // The bubble is 2 pixels smaller than the body on each side, which leaves room for the outline
    // stroked over its edge.
    p.addBubble(body.reduced(2.0f), body, tip, 5.0f, arrow);
    g.setColour(juce::Colours::white);
    g.fillPath(p);
    g.setColour(juce::Colour(0xFF969696));
    g.strokePath(p, juce::PathStrokeType(1.33f));
}

// ---- popup menus -------------------------------------------------------------------------------

void BaseLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    g.setColour(findColour(juce::PopupMenu::backgroundColourId));
    g.fillRect(0, 0, width, height);
}

void BaseLookAndFeel::drawMenuBarBackground(juce::Graphics& g, int width, int height, bool, juce::MenuBarComponent&)
{
    g.setColour(juce::Colour(0xFF1C1C1C));
    g.fillRect(0, 0, width, height);
}

// Works from left to right on r, the part of the row still free: the icon column comes off the
// left, the submenu arrow off the right, and the text gets the rest. The order matters, because
// each step narrows what the next one may use.
void BaseLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                        bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                        const juce::String& text, const juce::String& shortcutKeyText,
                                        const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    // The line leaves a tenth of the width free at each end and is a tenth of the height thick,
    // but at least 1 pixel. A separator of 200 by 8 gives a line from 20 to 180; its thickness of
    // 0.8 is cut to 0 and raised to 1.
    if (isSeparator) {
        const int k = static_cast<int>(0.1 * area.getWidth());
        g.setColour(findColour(kPopupMenuSeparatorColourId));
        g.fillRect(area.getX() + k, area.getY() + area.getHeight() / 2, std::max(0, area.getWidth() - 2 * k),
                   std::max(1, static_cast<int>(0.1 * area.getHeight())));
        return;
    }
    juce::Rectangle<int> r = area.reduced(1);
    // A colour passed by the caller replaces the default one, but the highlighted text colour set
    // further down replaces both, so the text stays readable on the highlight.
    juce::Colour textColour = textColourToUse ? *textColourToUse : findColour(juce::PopupMenu::textColourId);
    if (isHighlighted) {
        const int j = static_cast<int>(0.015 * area.getWidth());
        const juce::Rectangle<int> highlight(r.getX() + j, r.getY(), std::max(0, r.getWidth() - 2 * j), r.getHeight());
        g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
        // The corner size is a fraction of the row height: 0.5 gives fully round ends, and 0 takes
        // the plain rectangle.
        const float corner = mNumeric.at("popupmenu-rounded-corner-size");
        if (corner > 0.0f)
            g.fillRoundedRectangle(highlight.toFloat(), r.getHeight() * corner);
        else
            g.fillRect(highlight);
        textColour = findColour(juce::PopupMenu::highlightedTextColourId);
    }
    // This colour stays current for the text, the tick, the submenu arrow and the shortcut, so the
    // dimming of an inactive item reaches them as well. Setting a colour again further down would
    // undo it.
    g.setColour(textColour);
    if (!isActive)
        g.setOpacity(0.3f);

    juce::Font font = getPopupMenuFont();
    // The font follows the height of the row instead of the size of the menu font: a row 28 pixels
    // high gives a height of 20.
    font.setHeight(LimitHeight(area.getHeight() / 1.4f));
    g.setFont(font);

    // The icon column is a quarter wider than the row is high, with a quarter of the height as
    // margin. With r 20 high the column is 25 wide and the icon area 15 by 10.
    const int iw = std::min(r.getWidth(), r.getHeight() * 5 / 4);
    const int q = r.getHeight() / 4;
    const juce::Rectangle<int> iconArea(r.getX() + q, r.getY() + q, std::max(0, iw - 2 * q),
                                        std::max(0, r.getHeight() - 2 * q));
    // The column is taken off even when the item has neither icon nor tick, so the texts of the
    // whole menu start at the same x.
    r.removeFromLeft(iw);

    // An icon takes the place of the tick: an item that has both shows the icon alone.
    if (icon != nullptr) {
        const juce::Colour iconColour =
            isHighlighted ? findColour(juce::PopupMenu::highlightedTextColourId) : textColour;
        // A text icon is coloured and sized through its own setters. The icon belongs to the
        // caller and is const, so a copy is changed instead.
        if (auto* textIcon = dynamic_cast<const juce::DrawableText*>(icon)) {
            auto copy = std::make_unique<juce::DrawableText>(*textIcon);
            const int side = std::max(0, iconArea.getWidth());
            const juce::Rectangle<float> square(static_cast<float>(iconArea.getX()),
                                                iconArea.getCentreY() - side / 2.0f, static_cast<float>(side),
                                                static_cast<float>(side));
            copy->setColour(iconColour);
            copy->setFontHeight(static_cast<float>(side));
            // The box of the copy starts at the origin; drawWithin then moves it to its place in
            // the row.
            copy->setBoundingBox(juce::Parallelogram<float>(juce::Rectangle<float>(0, 0, square.getWidth(),
                                                                                   square.getHeight())));
            copy->drawWithin(g, square, juce::RectanglePlacement::centred, 1.0f);
        } else {
            auto copy = icon->createCopy();
            // Only black parts take the text colour, so an icon with other colours keeps them.
            // onlyReduceInSize leaves a small icon at its own size.
            copy->replaceColour(juce::Colours::black, iconColour);
            copy->drawWithin(g, iconArea.toFloat(),
                             juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        }
    } else if (isTicked) {
        const std::string& tickIcon = mTexts.at("popupmenu-tick-icon");
        if (!tickIcon.empty()) {
            // The glyph font is set just for the tick and put back afterwards, because the item
            // text is drawn with the current font of g.
            g.setFont(GlyphFontOr(font).withHeight(font.getHeight()));
            g.drawFittedText(juce::String::fromUTF8(tickIcon.c_str()), iconArea, juce::Justification::centredLeft, 1);
            g.setFont(font);
        } else {
            const juce::Path tick = getTickShape(1.0f);
            g.fillPath(tick, tick.getTransformToScaleToFit(iconArea.toFloat(), true));
        }
    }

    if (hasSubMenu) {
        const std::string& subIcon = mTexts.at("popupmenu-submenu-icon");
        // The glyph is drawn right-aligned within the first 97 percent of r and takes no room from
        // the text. The triangle used without a glyph does cut a strip off r.
        if (!subIcon.empty()) {
            g.setFont(GlyphFontOr(font).withHeight(font.getHeight()));
            g.drawFittedText(juce::String::fromUTF8(subIcon.c_str()),
                             {r.getX(), r.getY(), std::max(0, juce::roundToInt(r.getWidth() * 0.97)), r.getHeight()},
                             juce::Justification::centredRight, 1);
            g.setFont(font);
        } else {
            // The triangle is sized from the ascent of the unscaled menu font. An ascent of 15
            // gives a = 9: a strip 9 wide holding a triangle 9 high and 5.4 wide.
            const float a = 0.6f * getPopupMenuFont().getAscent();
            const auto strip = r.removeFromRight(std::min(r.getWidth(), static_cast<int>(a)));
            const float x0 = static_cast<float>(strip.getX());
            const float cy = r.getY() + r.getHeight() / 2.0f;
            juce::Path arrow;
            arrow.addTriangle(x0, cy - a / 2, x0, cy + a / 2, x0 + 0.6f * a, cy);
            g.fillPath(arrow);
        }
    }

    r.removeFromRight(std::min(3, r.getWidth()));
    g.drawFittedText(text, r, juce::Justification::centredLeft, 1);

    // The shortcut shares r with the text, one aligned right and the other left. Its font is three
    // quarters of the item's height and slightly narrowed, which leaves the item text more room.
    if (shortcutKeyText.isNotEmpty()) {
        juce::Font small = font;
        small.setHeight(LimitHeight(small.getHeight() * 0.75f));
        small.setHorizontalScale(0.95f);
        g.setFont(small);
        g.drawText(shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

// ---- combo boxes, sliders, windows ----------------------------------------------------------------

void BaseLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int buttonY, int, int buttonH,
                                   juce::ComboBox& box)
{
    const float P = mNumeric.at("combo-txt-padding"), C = mNumeric.at("combo-roundedcorner");
    g.setColour(box.findColour(juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle(P, P, width - 2 * P, height - 2 * P, C);
    // A disabled box keeps its background but shows no arrow.
    if (!box.isEnabled())
        return;
    const float b = static_cast<float>(buttonH), y0 = static_cast<float>(buttonY);
    juce::Path p;
    // The x values start at the left edge of the box, which is why positionComboBoxText begins the
    // label at 15. With a button height of 20 the tip lies at (10, y0 + 15) and the base runs from
    // x = 6 to 14 at y0 + 11.
    p.addTriangle(0.5f * b, y0 + 0.75f * b, 0.7f * b, y0 + 0.55f * b, 0.3f * b, y0 + 0.55f * b);
    // The optional second triangle points up from the same centre, with its tip at y0 + 5 in that
    // example, leaving a gap of 2 pixels between the bases.
    if (mNumeric.at("combo-two-triangles") != 0.0f)
        p.addTriangle(0.5f * b, y0 + 0.25f * b, 0.7f * b, y0 + 0.45f * b, 0.3f * b, y0 + 0.45f * b);
    g.setColour(box.findColour(juce::ComboBox::arrowColourId));
    g.fillPath(p);
}

juce::Font BaseLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    // 85 percent of the height, at most 17: a box 16 high gives 13.6, and from 20 upwards the size
    // stays at 17.
    return juce::Font(std::min(box.getHeight() * 0.85f, 17.0f));
}

void BaseLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    label.setBounds(15, 1, box.getWidth() - 15, box.getHeight() - 2);
    label.setFont(getComboBoxFont(box));
}

void BaseLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                       float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle style,
                                       juce::Slider& slider)
{
    // Just the horizontal bar style is drawn here; the others, the vertical bar included, go to
    // the base class.
    if (style != juce::Slider::LinearBar) {
        juce::LookAndFeel_V3::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                               slider);
        return;
    }
    g.setColour(slider.findColour(juce::Slider::thumbColourId));
    // Fills from the left edge to the slider position, whose fraction is cut off: x = 0 and a
    // position of 42.7 fill 42 pixels.
    g.fillRect(x, y, static_cast<int>(sliderPos) - x, height);
}

void BaseLookAndFeel::drawCornerResizer(juce::Graphics& g, int w, int h, bool, bool)
{
    const float b = static_cast<float>(h - 2), e = static_cast<float>(w - 2);
    // Three diagonal pairs, each a dark line with a light one just outside it for a raised look.
    // In a corner of 16 by 16 the first dark line runs from (12, 14) to (14, 12).
    for (float n : {2.0f, 6.0f, 10.0f}) {
        g.setColour(juce::Colour(0xFF555555));
        g.drawLine(e - n, b, e, b - n, 1.0f);
        g.setColour(juce::Colour(0xFFD3D3D3));
        g.drawLine(e - 1 - n, b, e, b - n - 1, 1.0f);
    }
}

void BaseLookAndFeel::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                 int titleSpaceX, int titleSpaceW, const juce::Image* icon, bool)
{
    g.setColour(juce::Colour(0xFF111015));
    g.fillRect(0, 0, w, h);
    g.setFont(getAlertWindowFont().withHeight(20.0f));
    int textX = titleSpaceX, textW = titleSpaceW;
    // The height test also guards the division below against an icon without pixels.
    if (icon != nullptr && icon->getHeight() > 0) {
        // The icon is scaled to a height of 20 with its proportions kept, plus 4 pixels of air: 32
        // by 64 gives 14.
        const int iconW = icon->getWidth() * 20 / icon->getHeight() + 4;
        g.setOpacity(window.isActiveWindow() ? 1.0f : 0.6f);
        g.drawImageWithin(*icon, titleSpaceX, (h - 20) / 2, iconW, 20, juce::RectanglePlacement::centred, false);
        // The start moves right by as much as the width shrinks, so the right end of the title
        // stays put. With titleSpaceX = 8 and iconW = 14 the text starts at 30 and loses 22
        // pixels.
        textX = 2 * titleSpaceX + iconW;
        textW -= titleSpaceX + iconW;
    }
    g.setFont(CreatePopupMenuFont().boldened().withHeight(15.0f));
    g.setColour(juce::Colours::white);
    g.drawText(window.getName(), textX, (h - 20) / 2, textW, 20, juce::Justification::centredLeft, true);
}

// The caller takes ownership of the returned button. The button keeps copies of the drawables it
// is given, so the local image may go out of scope.
juce::Button* BaseLookAndFeel::createFileBrowserGoUpButton()
{
    auto* button = new juce::DrawableButton("up", juce::DrawableButton::ImageOnButtonBackground);
    juce::Path arrow;
    // The line runs from y = 100 to y = 0, so the arrow points up.
    arrow.addArrow({50.0f, 100.0f, 50.0f, 0.0f}, 40.0f, 100.0f, 50.0f);
    juce::DrawablePath image;
    image.setPath(arrow);
    image.setFill(findColour(juce::TextButton::textColourOffId));
    button->setImages(&image);
    return button;
}

juce::Button* BaseLookAndFeel::createDocumentWindowButton(int buttonType)
{
    if (buttonType != juce::DocumentWindow::closeButton)
        return juce::LookAndFeel_V3::createDocumentWindowButton(buttonType);
    auto* button = new juce::DrawableButton("Close", juce::DrawableButton::ImageFitted);
    // The button copies the three member drawables, so it doesn't depend on this object for its
    // images afterwards.
    button->setImages(&mCloseNormal, &mCloseOver, &mClosePressed);
    return button;
}

void BaseLookAndFeel::drawTooltip(juce::Graphics&, const juce::String&, int, int)
{
    KLOG_LOC("gui", kLogError, "A reactiver si c'est necessaire");
}

// ---- glow family -------------------------------------------------------------------------------

void BaseLookAndFeel::DrawGlow(juce::Graphics& g, const juce::Path& path, float thickness, juce::Colour colour)
{
    static constexpr float alphas[] = {0.02f, 0.04f, 0.06f, 0.1f};
    static constexpr float widths[] = {1.0f, 0.8f, 0.65f, 0.4f};
    for (int i = 0; i < 4; ++i) {
        g.setColour(AlphaTimes(colour, alphas[i]));
        g.strokePath(path, juce::PathStrokeType(thickness * widths[i], juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
    }
}

// Goes from narrow to wide, the reverse of DrawGlow. The gradient is taken by value because its
// colours are overwritten here.
void BaseLookAndFeel::DrawGradientGlow(juce::Graphics& g, const juce::Path& path, float thickness,
                                       juce::ColourGradient gradient)
{
    static constexpr float alphas[] = {0.2f, 0.5f, 0.6f, 0.8f};
    static constexpr float widths[] = {0.4f, 0.65f, 0.8f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        // The factors pile up, since each round scales the alphas left by the one before: an alpha
        // of 255 becomes 51, 26, 16 and then 13. The widest stroke is therefore the faintest,
        // although its factor is the largest.
        for (int c = 0; c < gradient.getNumColours(); ++c)
            gradient.setColour(c, AlphaTimes(gradient.getColour(c), alphas[i]));
        g.setGradientFill(gradient);
        g.strokePath(path, juce::PathStrokeType(thickness * widths[i], juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
    }
}

void BaseLookAndFeel::DrawGlowingPath(juce::Graphics& g, const juce::Path& path, float lineThickness,
                                      float glowThickness, juce::Colour colour)
{
    // The glow goes first so that the sharp line lies on top of it. glowThickness is the full
    // width of the widest glow stroke, so it must exceed lineThickness for a glow to show beside
    // an opaque line.
    DrawGlow(g, path, glowThickness, colour);
    g.setColour(colour);
    g.strokePath(path, juce::PathStrokeType(lineThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void BaseLookAndFeel::DrawGlowingLine(juce::Graphics& g, const juce::Path& path, float lineThickness,
                                      float glowThickness, juce::Colour colour)
{
    DrawGlowingPath(g, path, lineThickness, glowThickness, colour);
}

void BaseLookAndFeel::DrawGlowingGradientLine(juce::Graphics& g, const juce::Path& path, float lineThickness,
                                              float glowThickness, const juce::ColourGradient& gradient)
{
    DrawGradientGlow(g, path, glowThickness, gradient);
    // DrawGradientGlow worked on its own copy, so the line itself still gets the gradient with its
    // full alphas.
    g.setGradientFill(gradient);
    g.strokePath(path, juce::PathStrokeType(lineThickness));
}

void BaseLookAndFeel::DrawGlowingStroke(juce::Graphics& g, const juce::Path& path, float glowThickness,
                                        juce::Colour colour, const juce::PathStrokeType& stroke)
{
    // The caller's stroke type shapes just the line on top; the glow keeps its curved joints and
    // rounded ends.
    DrawGlow(g, path, glowThickness, colour);
    g.setColour(colour);
    g.strokePath(path, stroke);
}

void BaseLookAndFeel::FillGlowingPath(juce::Graphics& g, const juce::Path& path, float glowThickness,
                                      juce::Colour colour)
{
    // The glow straddles the outline, and the fill then covers its inner half, so with an opaque
    // colour it shows outside the shape alone.
    DrawGlow(g, path, glowThickness, colour);
    g.setColour(colour);
    g.fillPath(path);
}

}  // namespace Korvane::JuceKorvaneLib
