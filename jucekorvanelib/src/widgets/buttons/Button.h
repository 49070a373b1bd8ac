#pragma once
// The declarative button of the editor ("button", "icon-button"): a toggle
// or a momentary button drawn by state images (raster or SVG) or by the
// component's drawables, with state texts and colours, an optional icon
// glyph beside, above, below or instead of the label, an optional sliding
// switch knob and per-state switching of the component's effects. It binds
// no parameter: it reports its state through named signals and the toggle
// notification of its listeners, and others drive it through named slots.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/widgets/buttons/ButtonBase.h"

namespace Korvane::JuceKorvaneLib {

class Button : public ButtonBase
{
public:
    // The icon glyph: read by GetIconAttribute, copied whole by SetIcon.
    // Sizes and the box are pixels when read and fractions of the button's
    // width (height for y and h) once the children are loaded.
    struct IconAttributes
    {
        bool present = false;  // the icon text is not empty
        std::string text;
        std::string fontName;
        juce::Font font;
        float declaredSize = 0.0f;
        float size = 0.0f;
        float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
        float marginBefore = -1.0f;  // -1: automatic (8 px)
        float marginAfter = -1.0f;
        float textMarginAfter = 0.0f;  // unscaled pixels
        bool vertical = false;
        bool textBeforeIcon = false;
        bool marginsNormalised = true;
        bool automaticLayout = true;  // false with an explicit icon box
        float rotation = 0.0f;        // radians
    };

    // The sliding knob; scaled by the component's scale when drawn.
    struct SwitchAttributes
    {
        bool enabled = false;
        float w = 0.0f, h = 0.0f;
        uint32_t colour = kNoColour;
        uint32_t inactiveColour = kNoColour;
        bool hasInactiveColour = false;
        int positionOff = ADrawable::Left;
        int positionOn = ADrawable::Right;
        float shadowRadius = 0.0f;
        uint32_t shadowColour = 0x80000000u;
        float shadowX = 0.0f, shadowY = 0.0f;
        float borderThickness = 0.0f;
        uint32_t borderColour = kNoColour;
    };

    // What GetToggleAttribute reads and SetToggleAttributes applies.
    struct ToggleAttributes
    {
        std::string imgOn, imgHoverOn, imgOff, imgDisable, imgHoverOff;
        bool toggleMode = true;
        bool trigOnMouseDown = false;
        bool rightClickOnly = false;
        bool leftClickOnly = false;
        uint32_t textColourOn = kNoColour, textColourHover = kNoColour, textColourHoverOn = kNoColour;
        uint32_t backgroundOn = kNoColour, borderOn = kNoColour, borderHover = kNoColour, borderHoverOn = kNoColour;
        uint32_t hoverBackgroundOn = kNoColour;
        std::string textOn, iconTextOn, hoverText;
        bool glowWhenOn = false;
        // Per effect of the component: on while off, on while on.
        std::vector<std::pair<bool, bool>> effectStates;
    };

    // The accessibility handler: the base component's, with the button role.
    class ButtonAH;

    static constexpr uint32_t kNoColour = DeclarativeUI::SmartComponent::kNoColour;

    explicit Button(const std::string& name, bool toggleMode = true);
    ~Button() override;

    // The creation of "button" and "icon-button" (and of a "button" node
    // read by a derived element): toggle attributes, icon, switch.
    static Button* Create(const XmlNode* node, const std::string& elementName, const std::string& name,
                          DeclarativeUI::SShared& shared);
    static ToggleAttributes GetToggleAttribute(const XmlNode* node, DeclarativeUI::SShared& shared);
    void SetToggleAttributes(const ToggleAttributes& attributes);
    static IconAttributes GetIconAttribute(const XmlNode* node, DeclarativeUI::SShared& shared);
    void SetIcon(const IconAttributes& icon);
    static SwitchAttributes ReadSwitchAttributes(const XmlNode* node, DeclarativeUI::SShared& shared);
    void SetSwitch(const SwitchAttributes& attributes) { mSwitch = attributes; repaint(); }

    // ---- ButtonBase ----
    bool GetToggleState() const override { return mState; }
    void SetToggleState(bool on) override;

    // The image of a state's image key, possibly none.
    virtual juce::Image GetImageForState(bool state) const;
    // The image key GetImageForState reads ("img-disable", "img-hover-on", ...);
    // empty when none is bound.
    std::string GetImageKeyForState(bool state) const;

    // Applies the text colours of a state to the normal and hover looks; a
    // forced text colour wins over every state colour.
    void UpdateTextColour(bool state);
    void SetForcedTextColour(uint32_t colour);
    // A forced icon colour wins over the text colour the icon otherwise
    // takes, in every state; UpdateIconColour applies it again.
    void SetForcedIconColour(uint32_t colour);
    void UpdateIconColour(bool state);
    // The colour the icon is drawn in; kNoColour while it follows the text.
    uint32_t GetIconColour() const { return mIconColour; }
    void UpdateBorderColour(bool state);
    void SetColour(uint32_t colour);
    // Draws a state image (raster, else the SVG of the state's key), then the
    // base image, the icon and the switch knob.
    void DrawButtonImage(juce::Graphics& g, const juce::Image& image);
    void UpdateTextLayout();
    void SetInactiveText(const std::string& text);
    void SetActiveText(const std::string& text);
    // The bodies of the colour slots (colours as 32-bit ARGB).
    void SetBackgroundColorInactive(uint32_t colour);
    void SetBackgroundColorHover(uint32_t colour);
    void SetTextColorInactive(uint32_t colour);
    void SetTextColorActive(uint32_t colour);
    void SetTextColorHover(uint32_t colour);
    void SetBorderColorInactive(uint32_t colour);
    void SetBorderColorActive(uint32_t colour);
    void SetIconText(const std::string& text);
    void SetSwitchColour(uint32_t colour);
    // Takes another button's look of both toggle states: the on and off
    // texts, the icon's and image's tints, and the text, background, border
    // and hover colours of each state; applied to the current state.
    void CopyStateLook(const Button& from);

    // ---- state read by derived widgets, actions and tests ----
    bool IsToggleMode() const { return mToggleMode; }
    void SetToggleMode(bool toggle) { mToggleMode = toggle; }
    bool IsTrigOnMouseDown() const { return mTrigOnMouseDown; }
    // "istrigonmousedown": the state changes, and the click is sent, when
    // the mouse button goes down.
    void SetTrigOnMouseDown(bool on);
    bool IsRightClickOnly() const { return mRightClickOnly; }
    bool IsLeftClickOnly() const { return mLeftClickOnly; }
    bool HasBackgroundColorInactive() const { return mBackgroundColoursSet; }
    uint32_t GetBackgroundColorInactive() const { return mBackgroundOff; }
    uint32_t GetBackgroundColorActive() const { return mBackgroundOn; }
    uint32_t GetTextColorInactive() const { return mTextColourOff; }
    const std::string& GetTextOn() const { return mTextOn; }
    const std::string& GetTextOff() const { return mTextOff; }
    const IconAttributes& GetIcon() const { return mIcon; }
    bool HasIcon() const { return mIconEnabled; }
    const SwitchAttributes& GetSwitch() const { return mSwitch; }
    const std::vector<std::pair<bool, bool>>& GetEffectStates() const { return mEffectStates; }
    // The label box and the icon box of the last layout, in pixels.
    juce::Rectangle<float> GetLabelBox() const { return GetTextDrawable().GetLocalBounds(); }
    juce::Rectangle<float> GetIconBox() const;
    // Where the knob is drawn for the current state, in pixels.
    juce::Rectangle<float> GetSwitchKnobBounds() const;
    // A click passes the right-click-only and left-click-only filters.
    bool ClickSideAllowed(const juce::MouseEvent& e) const;
    // A release that counts on the button: over it, or any touch release.
    bool IsReleaseOnButton(const juce::MouseEvent& e) const;
    // Disabled (the button or an ancestor) and not reacting to the mouse then.
    bool IgnoresMouse() const { return !isEnabled() && !GetReactToMouseWhenDisabled(); }

    // ---- component ----
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    bool hitTest(int x, int y) override;
    void enablementChanged() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void UpdateChildrenBounds() override;
    ADrawable& GetCurrentDrawable() override;
    const ADrawable& GetCurrentDrawable() const override;
    const AttributeDescriptionMap& GetAttributeDescriptions() const override;
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;

protected:
    void PaintImage(juce::Graphics& g, const ADrawable& d) override;
    void PaintContentOverlay(juce::Graphics& g) override;
    // The image step of the paint (the state image through DrawButtonImage);
    // derived widgets draw their own state image here.
    virtual void PaintButtonImage(juce::Graphics& g);
    // Over the content: the disabled colour over a button without an image
    // for its state; derived widgets add the MIDI-learn overlay.
    virtual void PaintButtonOverlay(juce::Graphics& g);
    // Draws the state image again over the whole bounds with its alpha
    // channel filled in the graphics' current colour, or fills the bounds
    // when there is no image with set pixels.
    void FillImageMask(juce::Graphics& g, const juce::Image& image);
    void EmitToggleStatus();

private:
    void ApplyStateTexts(bool on);
    void ApplyStateBackground(bool on);
    void SetHoverBackground(uint32_t colour);
    void DrawIcon(juce::Graphics& g);
    void DrawSwitch(juce::Graphics& g);
    bool HoverImageDiffers(bool on) const;
    bool HasHoverLookFor(bool on) const;

    bool mToggleMode = false;
    bool mState = false;
    bool mTrigOnMouseDown = false;
    bool mRightClickOnly = false;
    bool mLeftClickOnly = false;
    bool mTextColoursSet = false;
    uint32_t mTextColourOff = kNoColour;
    uint32_t mTextColourOn = kNoColour;
    uint32_t mTextColourHover = kNoColour;
    uint32_t mTextColourHoverOn = kNoColour;
    bool mTextColourForced = false;
    uint32_t mForcedTextColour = kNoColour;
    bool mIconColourForced = false;
    uint32_t mForcedIconColour = kNoColour;
    uint32_t mIconColour = kNoColour;
    bool mBackgroundColoursSet = false;
    bool mBorderColoursSet = false;
    uint32_t mBackgroundOn = kNoColour;
    uint32_t mBackgroundOff = kNoColour;
    uint32_t mEnabledForeground = kNoColour;
    uint32_t mBorderOn = kNoColour;
    uint32_t mBorderOff = kNoColour;
    uint32_t mBorderHover = kNoColour;
    uint32_t mBorderHoverOn = kNoColour;
    bool mHoverBackgroundCaptured = false;
    uint32_t mHoverBackgroundOff = kNoColour;
    uint32_t mHoverBackgroundOn = kNoColour;
    std::string mTextOn;
    std::string mTextOff;
    std::string mIconTextOn;
    std::string mIconTextOff;
    std::string mHoverText;
    bool mGlowWhenOn = false;
    IconAttributes mIcon;
    bool mIconEnabled = false;  // "icon-button", or "is-icon"
    bool mIconSizeFollowsWidth = true;
    // The icon's size and explicit box are fractions of the button's size.
    bool mIconSizeIsFraction = false;
    SwitchAttributes mSwitch;
    std::vector<std::pair<bool, bool>> mEffectStates;
    std::unique_ptr<boost::signals2::signal<void(int)>> mToggleStateChanged;
    std::unique_ptr<boost::signals2::signal<void(int)>> mToggleStateChangedInverted;
    std::unique_ptr<boost::signals2::signal<void()>> mToggleOn;
    std::unique_ptr<boost::signals2::signal<void()>> mToggleOff;
    std::unique_ptr<boost::signals2::signal<void(int)>> mToggleStatus;
    std::unique_ptr<boost::signals2::signal<void(int)>> mToggleStatusInverted;
};

}  // namespace Korvane::JuceKorvaneLib
