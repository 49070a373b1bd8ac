/*
 * Reads a button's XML attributes, keeps its on/off state, and changes its texts, images, colours
 * and effects to match. Create parses the node into ToggleAttributes and applies them;
 * UpdateAfterChildrenLoading later takes colours that were not given from the loaded drawables.
 * Clicks and the switching slots go through SetToggleState, which restyles the button first, then
 * stores mState and tells signals and listeners. Painting and hit testing pick their image from
 * mState, with hover and disabled variants for painting. A colour equal to kNone means "not set",
 * and the text and border updates leave a drawable untouched when they meet it. The attribute
 * table at the end reads and writes the same members at run time.
 */
#include "jucekorvanelib/widgets/buttons/Button.h"

#include <algorithm>
#include <cmath>

#include "jucekorvanelib/DeclarativeUI/ComponentEffects.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/ShadowEffectNames.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"
#include "basictools/CException.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// Source location handed to CException together with a fixed number, so an error names a stable
// place even when the code around the throw moves.
constexpr const char* kButtonSource = "jucekorvanelib/src/widgets/buttons/Button";
// Marks a colour that was not set. It is an ordinary ARGB value, so it cannot also serve as a real
// colour: GetToggleAttribute refuses it when an attribute yields it.
constexpr uint32_t kNone = Button::kNoColour;

// The five state image keys.
constexpr const char* kImgOn = "img-on";
// These strings serve twice: as XML attribute names in GetToggleAttribute and as the keys under
// which images are bound and looked up. Changing one changes both uses.
constexpr const char* kImgOff = "img-off";
constexpr const char* kImgHoverOn = "img-hover-on";
constexpr const char* kImgHoverOff = "img-hover-off";
constexpr const char* kImgDisable = "img-disable";

// Built from pointer and length, so it does not depend on a terminating zero after the name.
std::string ElementName(const XmlNode* node)
{
    return std::string(node->name(), node->name_size());
}

// Keeps a missing attribute apart from an empty one: missing gives nullopt and the caller keeps
// its earlier value, while an attribute that resolves to an empty text still overrides it.
std::optional<std::string> ResolvedText(const char* name, const XmlNode* node, const XmlNode* style,
                                        DeclarativeUI::SShared& shared)
{
    // The style is passed along with the node, so a value can come from either of them.
    const XmlAttribute* a = FindAttribute(name, node, style);
    if (a == nullptr)
        return std::nullopt;
    return shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants);
}

// A colour of a drawable as the button keeps it: none when the drawable
// paints nothing (no colour, or fully transparent black).
uint32_t Kept(juce::Colour c)
{
    const uint32_t argb = c.getARGB();
    return argb == 0 ? kNone : argb;
}

// The background colour a drawable paints with, when one is set on it or
// on a parent drawable.
std::optional<juce::Colour> PaintedBackground(const FilledDrawable& fill)
{
    // Climbs from the drawable through its parents and stops at the first own colour. A parent
    // that is not a FilledDrawable ends the search with no result, even if a filled one sits above
    // it.
    for (const IDrawable* d = &fill; d != nullptr; d = d->GetParent()) {
        const auto* f = dynamic_cast<const FilledDrawable*>(d);
        if (f == nullptr)
            break;
        if (f->GetOwnColour())
            return f->GetOwnColour();
    }
    return std::nullopt;
}

// Compares the last four characters exactly, so "knob.svg" matches and "knob.SVG" does not. The
// length check keeps the subtraction from wrapping round on short paths, the empty one included.
bool IsSvg(const std::string& path)
{
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".svg") == 0;
}

}  // namespace

// ------------------------------------------------------------ accessibility

class Button::ButtonAH : public DeclarativeUI::SmartComponent::SmartComponentAH
{
public:
    // Gives assistive technology the role of a button; the other behaviour is inherited.
    explicit ButtonAH(Button& b) : SmartComponentAH(b, juce::AccessibilityRole::button) {}
};

std::unique_ptr<juce::AccessibilityHandler> Button::createAccessibilityHandler()
{
    return std::make_unique<ButtonAH>(*this);
}

// ------------------------------------------------------------ creation

Button::Button(const std::string& name, bool toggleMode) : ButtonBase(name), mToggleMode(toggleMode) {}

Button::~Button() = default;

// Builds a button from its XML node. The attributes are parsed before construction because the
// constructor needs the toggle mode, and they are applied before the icon and switch parts are
// added.
Button* Button::Create(const XmlNode* node, const std::string& elementName, const std::string& name,
                       DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const ToggleAttributes toggle = GetToggleAttribute(node, shared);
    // Held by a unique_ptr because the calls below can throw, for example on an image that is not
    // found; the half-built button is then freed.
    auto button = std::make_unique<Button>(name, toggle.toggleMode);
    button->SetToggleAttributes(toggle);
    // An "icon-button" element is an icon button whatever its is-icon attribute says; other
    // elements need the attribute.
    if (elementName == "icon-button" || GetBoolAttribute("is-icon", node, style, false, shared.mNumericConstants))
        button->SetIcon(GetIconAttribute(node, shared));
    if (GetBoolAttribute("switch", node, style, false, shared.mNumericConstants))
        button->SetSwitch(ReadSwitchAttributes(node, shared));
    // Ownership passes to the caller as a raw pointer.
    return button.release();
}

// Parses into a plain struct and touches no button, so a refused attribute throws before anything
// has changed. The order of the image reads matters: broader attributes come first and more
// specific ones overwrite them.
Button::ToggleAttributes Button::GetToggleAttribute(const XmlNode* node, DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& k = shared.mNumericConstants;
    const std::string element = ElementName(node);
    ToggleAttributes t;
    // One prefix yields four file names: "img/Play" gives img/PlayOn.png, img/PlayOff.png,
    // img/PlayHoverOn.png and img/PlayHoverOff.png. With no-hover-img the hover entries repeat the
    // plain ones.
    if (const auto path = ResolvedText("img-path", node, style, shared)) {
        t.imgOn = *path + "On.png";
        t.imgOff = *path + "Off.png";
        if (GetBoolAttribute("no-hover-img", node, style, false, k)) {
            t.imgHoverOn = t.imgOn;
            t.imgHoverOff = t.imgOff;
        } else {
            t.imgHoverOn = *path + "Hover" + "On.png";
            t.imgHoverOff = *path + "Hover" + "Off.png";
        }
    }
    // Also replaces the hover image, so a button given only img-on does not fall back to a hover
    // file derived from img-path. The img-hover-on read further down must stay after this one, or
    // its value would be lost.
    if (const auto v = ResolvedText(kImgOn, node, style, shared))
        t.imgOn = t.imgHoverOn = *v;
    if (const auto v = ResolvedText(kImgOff, node, style, shared))
        t.imgOff = t.imgHoverOff = *v;
    if (const auto v = ResolvedText(kImgDisable, node, style, shared))
        t.imgDisable = *v;
    if (const auto v = ResolvedText(kImgHoverOff, node, style, shared))
        t.imgHoverOff = *v;
    if (const auto v = ResolvedText(kImgHoverOn, node, style, shared))
        t.imgHoverOn = *v;
    // A momentary button acts on the press by default. This has to run before istrigonmousedown is
    // read, because that read takes the value set here as its default; an explicit false there
    // still wins.
    if (GetBoolAttribute("monostable", node, style, false, k)) {
        t.toggleMode = false;
        t.trigOnMouseDown = true;
    }
    t.rightClickOnly = GetBoolAttribute("right-click-only", node, style, false, k);
    t.leftClickOnly = GetBoolAttribute("left-click-only", node, style, false, k);
    // Together the two flags would let no click through, so the combination is refused while
    // loading.
    if (t.rightClickOnly && t.leftClickOnly)
        throw CException(std::string("Does not support both ") + "left-click-only" + " and " + "right-click-only" +
                             " used together.",
                         kButtonSource, 1000);
    t.trigOnMouseDown = GetBoolAttribute("istrigonmousedown", node, style, t.trigOnMouseDown, k);
    if (const auto v = ResolvedText("text-active", node, style, shared))
        t.textOn = *v;
    // Taken as written, without the constant lookup that ResolvedText performs for the other
    // texts.
    if (const XmlAttribute* a = FindAttribute("icon-text-active", node, style))
        t.iconTextOn.assign(a->value(), a->value_size());
    t.glowWhenOn = GetBoolAttribute("text-glow-active", node, style, false, k);
    // Each colour keeps the fixed location its refusal is reported with.
    const auto colour = [&](const char* name, uint32_t& out, int line) {
        const XmlAttribute* a = FindAttribute(name, node, style);
        if (a == nullptr)
            return;
        out = AColour::GetColourFromAttribute(a, shared).getARGB();
        // Accepted, this value would later be read as "not set" and the attribute would silently
        // do nothing, so it is refused here.
        if (out == kNone)
            throw CException(std::string("Cannot use transparentwhite colour for attribute ") + name + " on component " +
                                 element + "as it is the default value",
                             kButtonSource, line);
    };
    colour("text-color-active", t.textColourOn, 1025);
    colour("text-color-hover", t.textColourHover, 1036);
    colour("text-color-hover-active", t.textColourHoverOn, 1047);
    if (const auto v = ResolvedText("hover-text", node, style, shared))
        t.hoverText = *v;
    colour("bg-active-color", t.backgroundOn, 1060);
    colour("border-active-color", t.borderOn, 1072);
    colour("border-hover-color", t.borderHover, 1083);
    colour("border-hover-active-color", t.borderHoverOn, 1094);
    colour("hover-active-color", t.hoverBackgroundOn, 1105);
    // Effects are numbered from 1 without gaps: the first missing or empty fxN ends the list. With
    // fx1 and fx3 but no fx2, one entry is stored.
    for (int n = 1;; ++n) {
        const std::string fx = "fx" + std::to_string(n);
        const auto text = ResolvedText(fx.c_str(), node, style, shared);
        if (!text || text->empty())
            break;
        const std::string on = fx + "-" + ShadowEffectNames::kOn;
        // The general switch defaults to true and is itself the default for the two per-state
        // switches. An effect without any of them is on in both states; with the general switch
        // false and the state-on one true it is lit only while the button is on.
        const bool enabled = GetBoolAttribute(on, node, style, true, k);
        const bool off = GetBoolAttribute(on + "-state-off", node, style, enabled, k);
        const bool lit = GetBoolAttribute(on + "-state-on", node, style, enabled, k);
        // The pair is (wanted when off, wanted when on); SetToggleState reads it in that order.
        t.effectStates.emplace_back(off, lit);
    }
    return t;
}

// Moves parsed attributes into the button. The flags mTextColoursSet and mBorderColoursSet are
// raised before their update calls, since those calls skip the button's own colour while the flag
// is down.
void Button::SetToggleAttributes(const ToggleAttributes& t)
{
    // Points at strings inside t instead of copying them; the pointers are used only in the loop
    // below, while t is alive.
    const std::pair<const char*, const std::string*> images[] = {
        {kImgOn, &t.imgOn}, {kImgOff, &t.imgOff}, {kImgHoverOn, &t.imgHoverOn}, {kImgHoverOff, &t.imgHoverOff},
        {kImgDisable, &t.imgDisable}};
    // Bound and read at once: the state images are drawn from the first paint on.
    for (const auto& [key, file] : images)
        if (!file->empty() && !(*file == "NO_IMAGE" ? SetImage(key, *file) : ReloadImage(key, *file)))
            throw CException("Can't find image for button " + GetComponentName(), kButtonSource, 867);
    // Comes after the loop because the "on" image has to be bound before the button can take its
    // size from it.
    FitSizeToImage(kImgOn);
    SetTrigOnMouseDown(t.trigOnMouseDown);
    mTextColoursSet = true;
    mTextColourOn = t.textColourOn;
    mTextColourHover = t.textColourHover;
    mTextColourHoverOn = t.textColourHoverOn;
    UpdateTextColour(mState);
    // While the button is off this only stores the colour; ApplyStateBackground paints it when the
    // button switches on.
    SetColour(t.backgroundOn);
    mBorderColoursSet = true;
    mBorderOn = t.borderOn;
    mBorderHover = t.borderHover;
    mBorderHoverOn = t.borderHoverOn;
    UpdateBorderColour(mState);
    mTextOn = t.textOn;
    if (mState && !mTextOn.empty())
        SetText(mTextOn);
    mIconTextOn = t.iconTextOn;
    mRightClickOnly = t.rightClickOnly;
    mLeftClickOnly = t.leftClickOnly;
    mHoverBackgroundOn = t.hoverBackgroundOn;
    mGlowWhenOn = t.glowWhenOn;
    if (mGlowWhenOn)
        GetTextDrawable().SetGlow(mState);
    mHoverText = t.hoverText;
    // Stored without touching the effects, which take their wanted setting at the next real change
    // of state.
    mEffectStates = t.effectStates;
}

void Button::SetTrigOnMouseDown(bool on)
{
    mTrigOnMouseDown = on;
    // The click goes to the listeners on the same edge.
    SetClickOnPress(on);
}

// ------------------------------------------------------------ state

void Button::SetToggleState(bool on)
{
    // Work that must happen once per switch is guarded by this; colours and status signals also
    // run when the state stays the same. That lets a repeated call refresh the look without
    // sending change events.
    const bool changes = on != mState;
    if (changes) {
        if (ComponentFXStack* effects = GetEffectsStack()) {
            // Entry i belongs to effect i of the stack. The shorter of the two lengths counts, so
            // surplus effects keep their setting and surplus entries are ignored.
            const std::size_t n = std::min(mEffectStates.size(), effects->GetSize());
            for (std::size_t i = 0; i < n; ++i)
                if (IComponentFX* effect = effects->Get(i)) {
                    const bool wanted = on ? mEffectStates[i].second : mEffectStates[i].first;
                    if (effect->IsOn() != wanted)
                        effect->SetOn(wanted);
                }
        }
        // Must run only on a real change: going on saves the current label as the off label, and a
        // second pass would save the on label in its place.
        ApplyStateTexts(on);
    }
    UpdateTextColour(on);
    UpdateIconColour(on);
    UpdateBorderColour(on);
    ApplyStateBackground(on);
    if (mGlowWhenOn)
        GetTextDrawable().SetGlow(on);
    if (changes) {
        // Stored before any signal fires, so a handler that asks for the state gets the new one.
        // Going from off to on sends ToggleStateChanged(1), ToggleStateChangedInverted(0),
        // ToggleOn, the listener call, then ToggleStatus(1) and ToggleStatusInverted(0).
        mState = on;
        if (mToggleStateChanged)
            (*mToggleStateChanged)(mState ? 1 : 0);
        if (mToggleStateChangedInverted)
            (*mToggleStateChangedInverted)(mState ? 0 : 1);
        if (mState && mToggleOn)
            (*mToggleOn)();
        if (!mState && mToggleOff)
            (*mToggleOff)();
        ForEachListener([this](DeclarativeUI::ISmartComponentListener* l) { l->onToggleStateChanged(this); });
        repaint();
    }
    // Sent even without a change, unlike the signals above: a second SetToggleState(true) sends
    // just ToggleStatus(1) and ToggleStatusInverted(0).
    EmitToggleStatus();
}

// Each signal is null until RegisterSignalImpl has created it, hence the checks.
void Button::EmitToggleStatus()
{
    if (mToggleStatus)
        (*mToggleStatus)(mState ? 1 : 0);
    if (mToggleStatusInverted)
        (*mToggleStatusInverted)(mState ? 0 : 1);
}

// Swaps label and glyph for the new state. With an icon-text-active the label and the glyph each
// have their own pair of texts; without one, text-active replaces the glyph on an icon button and
// the label on a plain one. With neither set nothing changes.
void Button::ApplyStateTexts(bool on)
{
    // The off label is saved at the moment of switching on, so a label changed meanwhile is not
    // lost. With "Play" shown and "Stop" as mTextOn, going on saves "Play" and shows "Stop"; going
    // off shows "Play" again.
    const auto swapLabel = [&] {
        if (on) {
            // The hover text shown under the mouse is not the off label.
            if (mHoverText.empty() || GetText() != mHoverText)
                mTextOff = GetText();
            SetText(mTextOn);
        } else {
            SetText(mTextOff);
        }
    };
    if (!mIconTextOn.empty()) {
        if (!mTextOn.empty())
            swapLabel();
        if (mIconEnabled) {
            if (on) {
                // The glyph has its own saved off text, apart from the label's mTextOff, because
                // both may be swapped in the same call.
                mIconTextOff = mIcon.text;
                mIcon.text = mIconTextOn;
            } else {
                mIcon.text = mIconTextOff;
            }
            // An empty glyph counts as no icon, and the layout has to be redone because the space
            // left for the label depends on it.
            mIcon.present = !mIcon.text.empty();
            UpdateTextLayout();
        }
    } else if (!mTextOn.empty()) {
        if (mIconEnabled) {
            // The glyph is the state's text.
            if (on) {
                // Here mTextOff holds the off glyph instead of the off label; the branch that
                // swaps the label is not taken for an icon button.
                mTextOff = mIcon.text;
                mIcon.text = mTextOn;
            } else {
                mIcon.text = mTextOff;
            }
            mIcon.present = !mIcon.text.empty();
            UpdateTextLayout();
        } else {
            swapLabel();
        }
    }
}

// Does nothing until a background colour has been set through the button, so backgrounds that come
// purely from the drawables stay as they are.
void Button::ApplyStateBackground(bool on)
{
    if (!mBackgroundColoursSet)
        return;
    const uint32_t normal = on ? mBackgroundOn : mBackgroundOff;
    if (normal != kNone)
        SetBackgroundColour(juce::Colour(normal));
    // The hover drawable's own colour is read once, before SetHoverBackground below first
    // overwrites it. Read later, it could be the hover colour of the on state, and the off state
    // would never get its own back.
    if (!mHoverBackgroundCaptured) {
        mHoverBackgroundCaptured = true;
        const auto& own = GetHoverDrawable().GetBackground().GetOwnColour();
        mHoverBackgroundOff = own ? own->getARGB() : kNone;
    }
    // While on, the hover colour falls back to the on background, so an "on" button does not flash
    // its off hover colour under the mouse. While off, the captured colour returns, or none if
    // there was none.
    const uint32_t hover = on ? (mHoverBackgroundOn != kNone ? mHoverBackgroundOn : mBackgroundOn) : mHoverBackgroundOff;
    SetHoverBackground(hover);
}

// Unlike the text and border helpers, kNone is acted on here: the hover drawable loses its own
// colour, and repainting on mouse activity is switched off because no hover background is left to
// show.
void Button::SetHoverBackground(uint32_t colour)
{
    FilledDrawable& hover = GetHoverDrawable().GetBackground();
    if (colour == kNone) {
        hover.ClearColour();
        SetRepaintOnMouseActivity(false);
    } else {
        hover.SetColour(juce::Colour(colour));
        SetRepaintOnMouseActivity(true);
    }
}

// Picks text colours for the button and its hover drawable. A forced colour beats everything and
// ends the method. Otherwise, for the hover drawable, the hover-active colour comes first, then
// the active colour, then the plain hover colour. While disabled and off, the hover drawable is
// left alone.
void Button::UpdateTextColour(bool state)
{
    const auto apply = [](ADrawable& d, uint32_t c) {
        if (c != kNone)
            d.SetTextColour(juce::Colour(c));
    };
    if (mTextColourForced) {
        apply(*this, mForcedTextColour);
        apply(GetHoverDrawable(), mForcedTextColour);
        return;
    }
    if (mTextColoursSet)
        apply(*this, state ? mTextColourOn : mTextColourOff);
    if (mTextColourHover == kNone)
        return;
    ADrawable& hover = GetHoverDrawable();
    if (mTextColourHoverOn != kNone && isEnabled() && state)
        apply(hover, mTextColourHoverOn);
    else if (mTextColoursSet && state)
        apply(hover, mTextColourOn);
    else if (isEnabled())
        apply(hover, mTextColourHover);
}

// Only stores the colour; it reaches the drawables at the next UpdateTextColour and from then on
// overrides the state colours.
void Button::SetForcedTextColour(uint32_t colour)
{
    mTextColourForced = true;
    mForcedTextColour = colour;
}

// Takes effect at the next UpdateIconColour, which compares it with the colour in use.
void Button::SetForcedIconColour(uint32_t colour)
{
    mIconColourForced = true;
    mForcedIconColour = colour;
}

void Button::UpdateIconColour(bool state)
{
    // The icon has no colours of its own per state: without a forced colour
    // it follows the text of the state shown.
    (void)state;
    const uint32_t wanted = mIconColourForced ? mForcedIconColour : kNoColour;
    // Repaints only on a real difference, since SetToggleState calls this every time.
    if (wanted != mIconColour) {
        mIconColour = wanted;
        repaint();
    }
}

// Takes over texts and colours from another button but not its state, images, hover text or effect
// list. The updates at the end run with this button's own mState, so an off button can copy from
// one that is on and still look off.
void Button::CopyStateLook(const Button& from)
{
    mTextOn = from.mTextOn;
    mTextOff = from.mTextOff;
    mIconTextOn = from.mIconTextOn;
    mIconTextOff = from.mIconTextOff;
    mTextColoursSet = from.mTextColoursSet;
    mTextColourOff = from.mTextColourOff;
    mTextColourOn = from.mTextColourOn;
    mTextColourHover = from.mTextColourHover;
    mTextColourHoverOn = from.mTextColourHoverOn;
    mTextColourForced = from.mTextColourForced;
    mForcedTextColour = from.mForcedTextColour;
    mIconColourForced = from.mIconColourForced;
    mForcedIconColour = from.mForcedIconColour;
    // Copied along with the forced colour, so the UpdateIconColour call below normally finds
    // nothing new; the repaint at the end covers the change.
    mIconColour = from.mIconColour;
    mEnabledForeground = from.mEnabledForeground;
    mBackgroundColoursSet = from.mBackgroundColoursSet;
    mBackgroundOn = from.mBackgroundOn;
    mBackgroundOff = from.mBackgroundOff;
    mBorderColoursSet = from.mBorderColoursSet;
    mBorderOn = from.mBorderOn;
    mBorderOff = from.mBorderOff;
    mBorderHover = from.mBorderHover;
    mBorderHoverOn = from.mBorderHoverOn;
    // Flag and colour belong together. With the flag copied as true, ApplyStateBackground uses the
    // copied hover colour and does not read one from this button's own drawable.
    mHoverBackgroundCaptured = from.mHoverBackgroundCaptured;
    mHoverBackgroundOff = from.mHoverBackgroundOff;
    mHoverBackgroundOn = from.mHoverBackgroundOn;
    mGlowWhenOn = from.mGlowWhenOn;
    UpdateTextColour(mState);
    UpdateIconColour(mState);
    UpdateBorderColour(mState);
    ApplyStateBackground(mState);
    repaint();
}

// Follows the same order of preference as UpdateTextColour, without a forced colour. The hover
// part runs as soon as one of the two hover border colours is set.
void Button::UpdateBorderColour(bool state)
{
    const auto apply = [](ADrawable& d, uint32_t c) {
        if (c != kNone)
            d.SetBorderColour(juce::Colour(c));
    };
    if (mBorderColoursSet)
        apply(*this, state ? mBorderOn : mBorderOff);
    if (mBorderHover == kNone && mBorderHoverOn == kNone)
        return;
    ADrawable& hover = GetHoverDrawable();
    if (mBorderHoverOn != kNone && isEnabled() && state)
        apply(hover, mBorderHoverOn);
    else if (mBorderColoursSet && state)
        apply(hover, mBorderOn);
    else if (isEnabled())
        apply(hover, mBorderHover);
}

// Sets the background of the on state. While off the value is just stored; while on it is painted
// at once, and the hover background follows unless it has a colour of its own. Callers that need
// the change on screen repaint themselves.
void Button::SetColour(uint32_t colour)
{
    mBackgroundColoursSet = true;
    mBackgroundOn = colour;
    if (!mState)
        return;
    if (colour != kNone)
        SetBackgroundColour(juce::Colour(colour));
    SetHoverBackground(mHoverBackgroundOn != kNone ? mHoverBackgroundOn : colour);
}

// Stored in both states but shown only while off; when on, the new text appears at the next switch
// off.
void Button::SetInactiveText(const std::string& text)
{
    mTextOff = text;
    if (!mState)
        SetText(text);
    repaint();
}

void Button::SetActiveText(const std::string& text)
{
    mTextOn = text;
    if (mState)
        SetText(text);
    repaint();
}

// Raises mBackgroundColoursSet, so from here on ApplyStateBackground manages the background at
// each switch.
void Button::SetBackgroundColorInactive(uint32_t colour)
{
    mBackgroundColoursSet = true;
    mBackgroundOff = colour;
    if (!mState && colour != kNone)
        SetBackgroundColour(juce::Colour(colour));
    repaint();
}

// The colour is shown at once in either state and kept as the hover colour of the off state.
void Button::SetBackgroundColorHover(uint32_t colour)
{
    SetHoverBackground(colour);
    mHoverBackgroundOff = colour;
    // Marks the off hover colour as known; otherwise ApplyStateBackground would replace it with
    // whatever the hover drawable holds at its first run.
    mHoverBackgroundCaptured = true;
    repaint();
}

void Button::SetTextColorInactive(uint32_t colour)
{
    mTextColoursSet = true;
    mTextColourOff = colour;
    UpdateTextColour(mState);
    repaint();
}

void Button::SetTextColorActive(uint32_t colour)
{
    mTextColoursSet = true;
    mTextColourOn = colour;
    UpdateTextColour(mState);
    repaint();
}

void Button::SetTextColorHover(uint32_t colour)
{
    mTextColourHover = colour;
    UpdateTextColour(mState);
    repaint();
}

void Button::SetBorderColorInactive(uint32_t colour)
{
    mBorderColoursSet = true;
    mBorderOff = colour;
    UpdateBorderColour(mState);
    repaint();
}

void Button::SetBorderColorActive(uint32_t colour)
{
    mBorderColoursSet = true;
    mBorderOn = colour;
    UpdateBorderColour(mState);
    repaint();
}

// Keeps the rule that an icon is present exactly when its text is not empty, then redoes the
// layout before repainting.
void Button::SetIconText(const std::string& text)
{
    mIcon.text = text;
    mIcon.present = !text.empty();
    UpdateTextLayout();
    repaint();
}

void Button::SetSwitchColour(uint32_t colour)
{
    mSwitch.colour = colour;
    repaint();
}

// ------------------------------------------------------------ images

std::string Button::GetImageKeyForState(bool state) const
{
    // The first match wins: the disabled image, then the hover image, then the plain one. A
    // disabled button without a disabled image goes on to the other choices, and an empty key
    // means that no image is bound.
    if (!isEnabled() && HasImage(kImgDisable))
        return kImgDisable;
    const char* hover = state ? kImgHoverOn : kImgHoverOff;
    const char* plain = state ? kImgOn : kImgOff;
    if (IsHovered() && HasImage(hover))
        return hover;
    return HasImage(plain) ? plain : std::string();
}

juce::Image Button::GetImageForState(bool state) const
{
    // An empty key gives an invalid image, which DrawButtonImage takes as the cue to try an SVG.
    const std::string key = GetImageKeyForState(state);
    return key.empty() ? juce::Image() : GetImage(key);
}

// Tells whether entering or leaving needs a repaint because of the image. With no-hover-img both
// keys hold the same path and nothing would change.
bool Button::HoverImageDiffers(bool on) const
{
    const char* hover = on ? kImgHoverOn : kImgHoverOff;
    if (!HasImage(hover))
        return false;
    const std::string path = GetImagePath(hover);
    // An SVG counts as different even with the same path, because it is drawn in the current text
    // colour and that can change under the mouse.
    return path != GetImagePath(on ? kImgOn : kImgOff) || IsSvg(path);
}

// Paints the state image with its hover or disabled tint, or an SVG in the text colour if there is
// no valid bitmap. The base image, the icon and the switch follow, so they lie on top.
void Button::DrawButtonImage(juce::Graphics& g, const juce::Image& image)
{
    const juce::Rectangle<float> bounds = getLocalBounds().toFloat();
    const juce::Colour disabled(GetDisabledOverlayColour());
    if (image.isValid()) {
        g.drawImage(image, bounds, juce::RectanglePlacement::stretchToFit);
        const auto& hover = GetHoverDrawable().GetBackground().GetOwnColour();
        const bool pressed = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
        // The hover tint is left out while a mouse button is held, which makes a press visible as
        // the untinted image.
        if (IsHovered() && !pressed && isEnabled() && hover && hover->getAlpha() > 0) {
            g.setColour(*hover);
            // The last argument of drawImage fills the image's alpha shape with the current
            // colour, so the tint follows the picture's outline. An image that counts as empty has
            // no shape to fill, so the whole bounds are used.
            if (!KorvaneImageManager::IsImageEmpty(image))
                g.drawImage(image, bounds, juce::RectanglePlacement::stretchToFit, true);
            else
                g.fillRect(bounds);
        } else if (!isEnabled() && disabled.getARGB() != kNone) {
            g.setColour(disabled);
            g.drawImage(image, bounds, juce::RectanglePlacement::stretchToFit, true);
        }
    } else {
        // A missing key falls back to the plain key of the state, so that its path can still name
        // an SVG.
        const std::string key = !isEnabled() ? std::string(kImgDisable) : GetImageKeyForState(mState);
        const std::string path = GetImagePath(key.empty() ? std::string(mState ? kImgOn : kImgOff) : key);
        if (IsSvg(path))
            if (juce::Drawable* svg = KorvaneImageManager::GetInstance().GetDrawable(path)) {
                const juce::Colour text = GetCurrentDrawable().GetTextDrawable().GetTextColour();
                // Black stands for the text colour in these drawings. The drawable comes from the
                // image manager and is not owned here, so the colours are swapped back after
                // drawing; left recoloured, it would have no black to replace the next time.
                svg->replaceColour(juce::Colour(0xFF000000), text);
                svg->drawWithin(g, bounds, juce::RectanglePlacement::centred, 1.0f);
                svg->replaceColour(text, juce::Colour(0xFF000000));
            }
    }
    // Named with its class on purpose: a plain PaintImage call would reach the override below,
    // which leads back into this method without end.
    SmartComponent::PaintImage(g, GetCurrentDrawable());
    DrawIcon(g);
    DrawSwitch(g);
}

// Fills the image's shape with the colour the caller has set on g, or the whole bounds when there
// is no usable image.
void Button::FillImageMask(juce::Graphics& g, const juce::Image& image)
{
    if (image.isValid() && !KorvaneImageManager::IsImageEmpty(image))
        g.drawImage(image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, true);
    else
        g.fillRect(getLocalBounds());
}

// ------------------------------------------------------------ painting

const ADrawable& Button::GetCurrentDrawable() const
{
    // A momentary button that is held down shows its normal look.
    if (!mToggleMode && mState && isEnabled() && IsHovered()) {
        // A named state has its own set of drawables, and its normal one is used in place of the
        // hover one; without such a state the button itself is the normal look.
        const std::string& state = GetCurrentState();
        auto* self = const_cast<Button*>(this);
        if (!state.empty())
            if (StateDrawables* s = self->GetState(state))
                return s->normal;
        return *this;
    }
    return SmartComponent::GetCurrentDrawable();
}

// Defers to the const version so that both always choose the same drawable.
ADrawable& Button::GetCurrentDrawable()
{
    return const_cast<ADrawable&>(static_cast<const Button*>(this)->GetCurrentDrawable());
}

// The drawable passed in is not used: the image depends on the toggle state, hover and enablement
// instead.
void Button::PaintImage(juce::Graphics& g, const ADrawable&)
{
    PaintButtonImage(g);
}

void Button::PaintContentOverlay(juce::Graphics& g)
{
    PaintButtonOverlay(g);
}

void Button::PaintButtonImage(juce::Graphics& g)
{
    DrawButtonImage(g, GetImageForState(mState));
}

// Lays the disabled colour over a button that has no valid image. With an image DrawButtonImage
// has already tinted it, and a second layer would darken it twice.
void Button::PaintButtonOverlay(juce::Graphics& g)
{
    if (isEnabled() || GetImageForState(mState).isValid() || GetDisabledOverlayColour() == kNone)
        return;
    g.setColour(juce::Colour(GetDisabledOverlayColour()));
    g.fillPath(GetOutline().ToPath());
}

void Button::UpdateChildrenBounds()
{
    // The base class goes first so that the text layout is computed from the updated bounds.
    SmartComponent::UpdateChildrenBounds();
    UpdateTextLayout();
}

// Fills the gaps left by the attributes once the drawables are loaded. The off colours are
// captured from what the drawables paint; without them a switch back to off would meet kNone and
// leave the on colour standing.
void Button::UpdateAfterChildrenLoading()
{
    if (mTextColourOff == kNone)
        mTextColourOff = Kept(GetTextDrawable().GetTextColour());
    if (mBackgroundOff == kNone)
        mBackgroundOff = Kept(GetBackground().GetColour());
    if (mBorderOff == kNone)
        mBorderOff = Kept(GetBorder().GetColour());
    // The on colours fall back to the off ones, so this step has to follow the captures above.
    // With an off background of 0xFF202020 and no bg-active-color, both states use 0xFF202020.
    // Hover colours get no fallback, because kNone there means that there is no hover look.
    if (mTextColourOn == kNone)
        mTextColourOn = mTextColourOff;
    if (mBackgroundOn == kNone)
        mBackgroundOn = mBackgroundOff;
    if (mBorderOn == kNone)
        mBorderOn = mBorderOff;
    // Remembered so that enablementChanged can restore it after the disabled colour has been laid
    // over the button.
    if (const uint32_t fg = Kept(GetForeground().GetColour()); fg != kNone)
        mEnabledForeground = fg;
    if (mIconEnabled) {
        const float w = static_cast<float>(getWidth());
        const float h = static_cast<float>(getHeight());
        // Turns pixel values into fractions of the button's size. The flag keeps a second call
        // from dividing again, and a button without a size yet stays in pixels until a later call.
        if (w > 0.0f && h > 0.0f && !mIconSizeIsFraction) {
            // The glyph size is a fraction of the width: 14 pixels on a button 200 wide becomes
            // 0.07. A size of zero or less takes the height of the text font.
            mIcon.size = (mIcon.size > 0.0f ? mIcon.size : GetTextDrawable().GetFont().getHeight()) / w;
            if (!mIcon.automaticLayout) {
                mIcon.x /= w;
                mIcon.w /= w;
                mIcon.y /= h;
                mIcon.h /= h;
                // A zero extent means "up to the edge". With x at 20 of 200 pixels, x becomes 0.1
                // and the width 0.9.
                if (mIcon.w == 0.0f)
                    mIcon.w = 1.0f - mIcon.x;
                if (mIcon.h == 0.0f)
                    mIcon.h = 1.0f - mIcon.y;
            }
            mIconSizeIsFraction = true;
        }
        UpdateTextLayout();
    }
}

void Button::InitAfterAllGUILoaded()
{
    // Reports the starting state to whatever is connected, since no switch has happened that would
    // have announced it.
    EmitToggleStatus();
}

// ------------------------------------------------------------ mouse

bool Button::ClickSideAllowed(const juce::MouseEvent& e) const
{
    const bool right = e.mods.isRightButtonDown();
    // The left-only flag really means "not right", so a middle click passes it. With both flags
    // set no click passes.
    return (!mRightClickOnly || right) && (!mLeftClickOnly || !right);
}

// Looks at text and border colours; mouseExit checks the hover background and image separately.
bool Button::HasHoverLookFor(bool on) const
{
    return on ? (mTextColourHoverOn != kNone || mBorderHoverOn != kNone)
              : (mTextColourHover != kNone || mBorderHover != kNone);
}

// Refreshes the hover look of the current state and repaints if something differs, then hands the
// event to the base class.
void Button::mouseEnter(const juce::MouseEvent& e)
{
    bool again = false;
    // The colours are applied again here because the attribute setters for hover colours only
    // store the value.
    if ((!mState && mTextColourHover != kNone) || (mState && mTextColourHoverOn != kNone)) {
        UpdateTextColour(mState);
        again = true;
    }
    if ((!mState && mBorderHover != kNone) || (mState && mBorderHoverOn != kNone)) {
        UpdateBorderColour(mState);
        again = true;
    }
    again = again || HoverImageDiffers(mState);
    if (!mHoverText.empty()) {
        // The label comes back when the mouse leaves, also before any switch.
        if (!mState && mTextOff.empty())
            mTextOff = GetText();
        SetText(mHoverText);
        again = true;
    }
    if (again)
        repaint();
    SmartComponent::mouseEnter(e);
}

// Puts the label of the current state back and repaints if a hover colour, image or text may have
// been showing.
void Button::mouseExit(const juce::MouseEvent& e)
{
    bool again = HasHoverLookFor(mState) || GetHoverDrawable().GetBackground().GetOwnColour().has_value() ||
                 HoverImageDiffers(mState);
    if (!mHoverText.empty()) {
        const std::string& label = mState ? mTextOn : mTextOff;
        if (!label.empty())
            SetText(label);
        again = true;
    }
    if (again)
        repaint();
    SmartComponent::mouseExit(e);
}

// Toggles before the base class sees the press, so whatever that notifies already finds the new
// state. A momentary button normally goes on here and off again in mouseUp.
void Button::mouseDown(const juce::MouseEvent& e)
{
    if (IgnoresMouse())
        return;
    if (mTrigOnMouseDown && ClickSideAllowed(e))
        SetToggleState(!mState);
    SmartComponent::mouseDown(e);
}

void Button::mouseUp(const juce::MouseEvent& e)
{
    if (IgnoresMouse())
        return;
    // Comes before the position check: a momentary button must go off even when the mouse is
    // released elsewhere, or it would stay on.
    if (!mToggleMode)
        SetToggleState(false);
    // A release away from the button is no click.
    if (!IsReleaseOnButton(e))
        return;
    // Covers toggle buttons that act on release; those that act on the press have already switched
    // in mouseDown, and switching here too would undo it.
    if (!mTrigOnMouseDown && mToggleMode && !IsEditToolsClick(e) && ClickSideAllowed(e))
        SetToggleState(!mState);
    SmartComponent::mouseUp(e);
}

// A touch release counts wherever it ends; a mouse release must lie within the bounds.
bool Button::IsReleaseOnButton(const juce::MouseEvent& e) const
{
    return getLocalBounds().contains(e.getPosition()) || e.source.isTouch();
}

// Lets clicks pass through transparent parts. The test uses the plain image of the state, or the
// background colour when there is no usable image.
bool Button::hitTest(int x, int y)
{
    if (!juce::Component::hitTest(x, y))
        return false;
    if (mNoAlphaHitTest)
        return true;
    const char* key = mState ? kImgOn : kImgOff;
    if (HasImage(key)) {
        const juce::Image image = GetImage(key);
        if (image.isValid() && getWidth() > 0 && getHeight() > 0) {
            // Maps the point to image pixels the way the stretched drawing does: x 50 on a button
            // 100 wide with an image 200 wide reads column 100. Points outside the image count as
            // fully transparent.
            const int px = x * image.getWidth() / getWidth();
            const int py = y * image.getHeight() / getHeight();
            const int alpha = (px >= 0 && px < image.getWidth() && py >= 0 && py < image.getHeight())
                                  ? image.getPixelAt(px, py).getAlpha()
                                  : 0;
            // Alpha is scaled to 0..1 before comparing, so 128 becomes about 0.5 and passes a
            // threshold of 0.5.
            return static_cast<float>(alpha) / 255.0f >= mAlphaHitTestThreshold;
        }
    }
    // Without an image, a background that is set must show. The look is
    // chosen without asking whether the mouse is over: that question comes
    // back here.
    const ADrawable& look = isEnabled() ? static_cast<const ADrawable&>(*this) : GetDisabledDrawable();
    const auto background = PaintedBackground(look.GetBackground());
    // No background colour at all still accepts the hit; only a colour that is set and fully
    // transparent lets it through.
    return !background || background->getAlpha() != 0;
}

// Puts the disabled colour over the foreground, or takes it off again. Buttons with a state image
// are left out, since DrawButtonImage tints their image itself.
void Button::enablementChanged()
{
    SmartComponent::enablementChanged();
    if (!isEnabled() && HasImage(kImgDisable))
        return;
    for (const char* key : {kImgHoverOn, kImgOn, kImgHoverOff, kImgOff})
        if (HasImage(key))
            return;
    // Enabled again, a button without a foreground colour of its own loses
    // the disabled wash.
    const uint32_t wanted = isEnabled() ? mEnabledForeground : GetDisabledOverlayColour();
    // When disabling, kNone means there is no overlay and the foreground stays. When enabling, the
    // stored value is written even if it is kNone, because that is what removes the overlay.
    if ((isEnabled() || wanted != kNone) && GetForeground().GetColour().getARGB() != wanted)
        GetForeground().SetColour(juce::Colour(wanted));
}

// ------------------------------------------------------------ signals and slots

bool Button::RegisterSignalImpl(const std::string& name)
{
    const auto intSignal = [&](std::unique_ptr<boost::signals2::signal<void(int)>>& member) {
        // The member owns the signal and the registry gets a bare pointer. Registering the same
        // name again replaces the signal, and the connections of the earlier one go with it.
        member = std::make_unique<boost::signals2::signal<void(int)>>();
        RegisterSignal<void(int)>(name, member.get());
        return true;
    };
    const auto voidSignal = [&](std::unique_ptr<boost::signals2::signal<void()>>& member) {
        member = std::make_unique<boost::signals2::signal<void()>>();
        RegisterSignal<void()>(name, member.get());
        return true;
    };
    if (name == "ToggleStateChanged")
        return intSignal(mToggleStateChanged);
    if (name == "ToggleStateChangedInverted")
        return intSignal(mToggleStateChangedInverted);
    if (name == "ToggleOn")
        return voidSignal(mToggleOn);
    if (name == "ToggleOff")
        return voidSignal(mToggleOff);
    if (name == "ToggleStatus")
        return intSignal(mToggleStatus);
    if (name == "ToggleStatusInverted")
        return intSignal(mToggleStatusInverted);
    return SmartComponent::RegisterSignalImpl(name);
}

// Maps slot names to methods. The slots capture this, so they must not be called once the button
// is gone; names not listed here go to the base class.
bool Button::RegisterSlotImpl(const std::string& name)
{
    const auto none = [&](std::function<void()> f) {
        RegisterSlot<void()>(name, std::move(f));
        return true;
    };
    const auto integer = [&](std::function<void(int)> f) {
        RegisterSlot<void(int)>(name, std::move(f));
        return true;
    };
    const auto text = [&](std::function<void(const std::string&)> f) {
        RegisterSlot<void(const std::string&)>(name, std::move(f));
        return true;
    };
    // Wraps a colour setter as a text slot that parses a hex string. The member pointer is
    // captured by value because the slot outlives this call.
    const auto colour = [&](void (Button::*set)(uint32_t)) {
        return text([this, set](const std::string& v) { (this->*set)(ParseHexColour(v)); });
    };
    if (name == "SwitchOn")
        return none([this] { SetToggleState(true); });
    if (name == "SwitchOff")
        return none([this] { SetToggleState(false); });
    if (name == "SetSwitchColor")
        return colour(&Button::SetSwitchColour);
    if (name == "InverseToggleState")
        return none([this] { SetToggleState(!GetToggleState()); });
    if (name == "ChangeToggleState")
        return integer([this](int v) { SetToggleState(v != 0); });
    if (name == "ChangeToggleStateReversed")
        return integer([this](int v) { SetToggleState(v == 0); });
    // Turns a continuous value into a state: 0.51 switches on, while exactly 0.5 counts as off.
    if (name == "ChangeToggleStateBasedOnMiddle") {
        RegisterSlot<void(double)>(name, std::function<void(double)>([this](double v) { SetToggleState(v > 0.5); }));
        return true;
    }
    if (name == "SetTextInactive")
        return text([this](const std::string& v) { SetInactiveText(v); });
    if (name == "SetTextActive")
        return text([this](const std::string& v) { SetActiveText(v); });
    if (name == "SetTextColorInactive")
        return colour(&Button::SetTextColorInactive);
    if (name == "SetTextColorActive")
        return colour(&Button::SetTextColorActive);
    if (name == "SetTextColorHover")
        return text([this](const std::string& v) { SetTextColorHover(ParseHexColour(v)); });
    if (name == "SetBackgroundColorInactive")
        return colour(&Button::SetBackgroundColorInactive);
    if (name == "SetBackgroundColorActive")
        return text([this](const std::string& v) {
            // SetColour does not repaint, so the slot does it, unlike the other colour slots whose
            // setters repaint themselves.
            SetColour(ParseHexColour(v));
            repaint();
        });
    if (name == "SetBackgroundColorHover")
        return colour(&Button::SetBackgroundColorHover);
    if (name == "SetBorderColorInactive")
        return colour(&Button::SetBorderColorInactive);
    if (name == "SetBorderColorActive")
        return colour(&Button::SetBorderColorActive);
    if (name == "SetIconText")
        return text([this](const std::string& v) { SetIconText(v); });
    if (name == "DisplayHoverImage")
        return integer([this](int v) {
            SetHoverState(v > 0);
            repaint();
        });
    return SmartComponent::RegisterSlotImpl(name);
}

// ------------------------------------------------------------ attribute table

const AttributeDescriptionMap& Button::GetAttributeDescriptions() const
{
    // Built once, on the first call, and shared by all buttons. The instance is used only to fetch
    // the base table; the accessors stored in it receive the button as an argument and must not
    // capture this.
    static const AttributeDescriptionMap map = [this] {
        AttributeDescriptionMap m = SmartComponent::GetAttributeDescriptions();
        m.name = "button";
        using Get = std::function<AttributeValue(const Button&)>;
        using Set = std::function<void(Button&, const AttributeValue&)>;
        const auto add = [&m](const char* name, AttributeType type, AttributeValue def, Get get, Set set) {
            AttributeDescription d;
            d.type = type;
            d.defaultValue = std::move(def);
            // The reference cast throws std::bad_cast when the holder is not a Button, so a table
            // applied to the wrong type fails at once.
            d.getter = [get](const AttributesHolder& h) { return get(dynamic_cast<const Button&>(h)); };
            d.setter = [set](AttributesHolder& h, const AttributeValue& v) { set(dynamic_cast<Button&>(h), v); };
            m.AddAttribute(name, std::move(d));
        };
        const auto text = [&](const char* name, Get get, Set set) {
            add(name, AttributeType::String, AttributeValue(std::string()), std::move(get), std::move(set));
        };
        // Reads and writes a colour member through its pointer, with an optional step after
        // writing. The default is kNone, so an untouched colour reads as not set.
        const auto colour = [&](const char* name, uint32_t Button::*member, std::function<void(Button&)> after) {
            add(
                name, AttributeType::Colour, AttributeValue(juce::Colour(kNone)),
                [member](const Button& b) { return AttributeValue(juce::Colour(b.*member)); },
                [member, after](Button& b, const AttributeValue& v) {
                    b.*member = v.GetColour().getARGB();
                    if (after)
                        after(b);
                });
        };
        const auto flag = [&](const char* name, bool Button::*member) {
            add(
                name, AttributeType::Bool, AttributeValue(false),
                [member](const Button& b) { return AttributeValue(b.*member); },
                [member](Button& b, const AttributeValue& v) { b.*member = v.ToBool(); });
        };
        for (const char* key : {kImgOn, kImgOff, kImgDisable, kImgHoverOn, kImgHoverOff})
            text(
                key, [key](const Button& b) { return AttributeValue(b.GetImagePath(key)); },
                [key](Button& b, const AttributeValue& v) { b.SetImage(key, v.GetString()); });
        // Stored the other way round: monostable true is mToggleMode false, so both accessors
        // negate.
        add(
            "monostable", AttributeType::Bool, AttributeValue(false),
            [](const Button& b) { return AttributeValue(!b.mToggleMode); },
            [](Button& b, const AttributeValue& v) { b.mToggleMode = !v.ToBool(); });
        add(
            "istrigonmousedown", AttributeType::Bool, AttributeValue(false),
            [](const Button& b) { return AttributeValue(b.mTrigOnMouseDown); },
            [](Button& b, const AttributeValue& v) {
                if (b.mTrigOnMouseDown != v.ToBool()) {
                    b.SetTrigOnMouseDown(v.ToBool());
                    b.repaint();
                }
            });
        flag("right-click-only", &Button::mRightClickOnly);
        flag("left-click-only", &Button::mLeftClickOnly);
        // Raises the flag first, since UpdateTextColour skips the button's own text colour without
        // it, then applies the colour for the current state.
        const auto textColours = [](Button& b) {
            b.mTextColoursSet = true;
            b.UpdateTextColour(b.mState);
            b.repaint();
        };
        const auto borderColours = [](Button& b) {
            b.mBorderColoursSet = true;
            b.UpdateBorderColour(b.mState);
            b.repaint();
        };
        colour("text-color-active", &Button::mTextColourOn, textColours);
        text(
            "text-active", [](const Button& b) { return AttributeValue(b.mTextOn); },
            [](Button& b, const AttributeValue& v) { b.SetActiveText(v.GetString()); });
        // Only stored and repainted; mouseEnter puts it on the hover drawable when the mouse next
        // arrives.
        colour("text-color-hover", &Button::mTextColourHover, [](Button& b) { b.repaint(); });
        colour("text-color-hover-active", &Button::mTextColourHoverOn, [](Button& b) { b.repaint(); });
        add(
            "bg-active-color", AttributeType::Colour, AttributeValue(juce::Colour(kNone)),
            [](const Button& b) { return AttributeValue(juce::Colour(b.mBackgroundOn)); },
            [](Button& b, const AttributeValue& v) {
                b.SetColour(v.GetColour().getARGB());
                b.repaint();
            });
        colour("border-hover-color", &Button::mBorderHover, borderColours);
        colour("border-active-color", &Button::mBorderOn, borderColours);
        colour("border-hover-active-color", &Button::mBorderHoverOn, borderColours);
        colour("hover-active-color", &Button::mHoverBackgroundOn, [](Button& b) { b.repaint(); });
        text(
            "hover-text", [](const Button& b) { return AttributeValue(b.mHoverText); },
            [](Button& b, const AttributeValue& v) { b.mHoverText = v.GetString(); });
        // The glyph and the label box around it follow the flag at once.
        add(
            "is-icon", AttributeType::Bool, AttributeValue(false),
            [](const Button& b) { return AttributeValue(b.mIconEnabled); },
            [](Button& b, const AttributeValue& v) {
                b.mIconEnabled = v.ToBool();
                b.UpdateTextLayout();
                b.repaint();
            });
        text(
            "icon-text", [](const Button& b) { return AttributeValue(b.mIcon.text); },
            [](Button& b, const AttributeValue& v) { b.SetIconText(v.GetString()); });
        text(
            "icon-text-active", [](const Button& b) { return AttributeValue(b.mIconTextOn); },
            [](Button& b, const AttributeValue& v) {
                b.mIconTextOn = v.GetString();
                b.UpdateTextLayout();
                b.repaint();
            });
        text(
            "icon-font", [](const Button& b) { return AttributeValue(b.mIcon.fontName); },
            [](Button& b, const AttributeValue& v) {
                // Works on a copy whose size is turned back into pixels, since SetIcon is given
                // pixel sizes here. On a button 200 wide, a stored 0.07 goes in as the font height
                // 14 and is turned into 0.07 again below.
                IconAttributes icon = b.mIcon;
                icon.fontName = v.GetString();
                const bool fraction = b.mIconSizeIsFraction;
                icon.size = fraction ? b.mIcon.font.getHeight() : icon.size;
                // Cleared while the size is in pixels and raised again once it has been converted
                // back; flag and unit must always agree.
                b.mIconSizeIsFraction = false;
                b.SetIcon(icon);
                if (fraction && b.getWidth() > 0) {
                    b.mIcon.size = b.mIcon.font.getHeight() / static_cast<float>(b.getWidth());
                    b.mIconSizeIsFraction = true;
                }
                b.repaint();
            });
        const auto relative = [&](const char* name, float def, float IconAttributes::*member) {
            add(
                name, AttributeType::Double, AttributeValue(def),
                [member](const Button& b) { return AttributeValue(b.mIcon.*member); },
                [member](Button& b, const AttributeValue& v) {
                    const float w = static_cast<float>(b.getWidth());
                    // Pixels become a fraction of the width, so 10 on a button 200 wide is stored
                    // as 0.05. The default -1 is kept as it is, since dividing would make it
                    // unrecognisable, and without a width the value stays in pixels.
                    b.mIcon.*member = w > 0.0f && v.ToFloat() != -1.0f ? v.ToFloat() / w : v.ToFloat();
                    b.UpdateTextLayout();
                    b.repaint();
                });
        };
        add(
            "icon-fontsize", AttributeType::Double, AttributeValue(14.0),
            [](const Button& b) { return AttributeValue(b.mIcon.size); },
            [](Button& b, const AttributeValue& v) {
                const float w = static_cast<float>(b.getWidth());
                b.mIcon.size = w > 0.0f ? v.ToFloat() / w : v.ToFloat();
                // The flag records which unit was stored. With no width yet the size stays in
                // pixels, and UpdateAfterChildrenLoading converts it later.
                b.mIconSizeIsFraction = w > 0.0f;
                b.UpdateTextLayout();
                b.repaint();
            });
        relative("icon-margin-before", -1.0f, &IconAttributes::marginBefore);
        relative("icon-margin-after", -1.0f, &IconAttributes::marginAfter);
        const auto iconFlag = [&](const char* name, bool IconAttributes::*member) {
            add(
                name, AttributeType::Bool, AttributeValue(false),
                [member](const Button& b) { return AttributeValue(b.mIcon.*member); },
                [member](Button& b, const AttributeValue& v) {
                    b.mIcon.*member = v.ToBool();
                    b.UpdateTextLayout();
                    b.repaint();
                });
        };
        iconFlag("vertical-icon", &IconAttributes::vertical);
        iconFlag("text-before-icon", &IconAttributes::textBeforeIcon);
        add(
            "switch-inactive-color", AttributeType::Colour, AttributeValue(juce::Colour(kNone)),
            [](const Button& b) { return AttributeValue(juce::Colour(b.mSwitch.inactiveColour)); },
            [](Button& b, const AttributeValue& v) {
                b.mSwitch.inactiveColour = v.GetColour().getARGB();
                // The flag follows the colour, so writing kNone removes the inactive colour again.
                b.mSwitch.hasInactiveColour = b.mSwitch.inactiveColour != kNone;
                b.repaint();
            });
        add(
            "switch-border-thickness", AttributeType::Double, AttributeValue(0.0),
            [](const Button& b) { return AttributeValue(b.mSwitch.borderThickness); },
            [](Button& b, const AttributeValue& v) {
                b.mSwitch.borderThickness = v.ToFloat();
                b.repaint();
            });
        add(
            "switch-border-color", AttributeType::Colour, AttributeValue(juce::Colour(kNone)),
            [](const Button& b) { return AttributeValue(juce::Colour(b.mSwitch.borderColour)); },
            [](Button& b, const AttributeValue& v) {
                b.mSwitch.borderColour = v.GetColour().getARGB();
                b.repaint();
            });
        return m;
    }();
    return map;
}

}  // namespace Korvane::JuceKorvaneLib
