#pragma once
// The drawable set of every widget: a background fill, a border, a text and a
// foreground fill, plus rounded corners, a border offset and border sides,
// painted in a fixed order and read from the widget's XML node. State sets
// (hover, disabled, named states) take the normal set as parent, so a state
// attribute overrides only what it names. DrawableImage also paints an image
// between background and border.
#include <optional>
#include <string>
#include <string_view>

#include "jucekorvanelib/graphics/ShapeDrawables.h"
#include "jucekorvanelib/graphics/TextDrawable.h"

namespace Korvane::JuceKorvaneLib {

// Everything a drawable set's Draw paints with: two equal looks paint the
// same pixels.
struct SetLook
{
    juce::Rectangle<float> bounds;
    float cornerSize = 0.0f, borderOffset = 0.0f;
    int roundedCorners = 0, borderStyle = 0;
    bool borderEnabled = false, textDisplay = true;
    PaintLook background, border, foreground;
    TextLook text;

    bool operator==(const SetLook&) const = default;
};

class ADrawable : public IDrawable
{
public:
    enum Side : int { Top = 1, Bottom = 2, Left = 4, Right = 8, AllSides = 15 };

    ADrawable() = default;
    explicit ADrawable(const std::string& name) : IDrawable(name) {}
    // Copies members and own properties with their set flags; parent, handler
    // and context pointers are kept as they are in the source.
    ADrawable(const ADrawable& other) = default;
    ~ADrawable() override = default;

    const AttributeDescriptionMap& GetAttributeDescriptions() const override;
    void Draw(juce::Graphics& g) override;
    void InitFromXML(const XmlNode* node, const XmlNode* style, BasicShared& shared, const std::string& prefix,
                     bool readBounds) override;
    void SetBounds(juce::Rectangle<float> bounds) override;
    void SetLocalBounds(juce::Rectangle<float> r) override;
    void SetParent(IDrawable* parent) override;
    void SetRootContext(RootRenderContext* context) override;
    void SetRepaintHandler(RepaintHandler* handler) override;

    // The filled outline over r (the local bounds when not given).
    virtual ShapeDescription GetOutline(std::optional<juce::Rectangle<float>> r = std::nullopt) const;
    virtual ShapeDescription GetInnerOutline() const;
    virtual void SetText(const std::string& text);
    virtual std::string GetText() const { return mText.GetText(); }
    virtual void SetTextColour(juce::Colour colour) { mText.SetTextColour(colour); }
    virtual void SetFont(const juce::Font& font, bool adjustSize);

    ShapeDescription GetBorderPath(juce::Rectangle<float> r, std::optional<float> thickness = std::nullopt) const;
    bool HasVisibleBorder() const;
    void SetBackgroundColour(juce::Colour c) { mBackground.SetColour(c); }
    void SetBorderColour(juce::Colour c) { mBorder.SetColour(c); }
    void FillWithColour(juce::Graphics& g, juce::Colour colour) const;
    void StrokeBorderWith(juce::Graphics& g, juce::Colour colour, float thickness, juce::Rectangle<float> r) const;
    void FillBackground(juce::Graphics& g) const { mBackground.FillShape(g, GetOutline()); }
    void DrawText(juce::Graphics& g);
    void DrawBorder(juce::Graphics& g) const;
    void FillForeground(juce::Graphics& g) const { mForeground.FillShape(g, GetOutline()); }
    // Background, text, border and foreground, painted layer by layer straight into g.
    void DrawLayers(juce::Graphics& g);
    void ReadLook(SetLook& look) const;
    // True when g moves by whole pixels only (no scale, rotation, mirroring or
    // fractional move) and paints in software: a picture painted once can be
    // copied there.
    static bool IsPixelAligned(juce::Graphics& g);

    static int GetSidesFromAttribute(std::string_view text, std::string_view drawableName, std::size_t maxChars);

    FilledDrawable& GetBackground() { return mBackground; }
    StrokeDrawable& GetBorder() { return mBorder; }
    TextDrawable& GetTextDrawable() { return mText; }
    FilledDrawable& GetForeground() { return mForeground; }
    const FilledDrawable& GetBackground() const { return mBackground; }
    const StrokeDrawable& GetBorder() const { return mBorder; }
    const TextDrawable& GetTextDrawable() const { return mText; }
    const FilledDrawable& GetForeground() const { return mForeground; }

    // ---- own inherited properties; sizes in screen units ----
    float GetScaledCornerSize() const { return Effective(this, &ADrawable::mCornerSize, 0.0f) * GetScale(); }
    bool SetScaledCornerSize(float screen) { return SetOwnSize(mCornerSize, screen); }
    int GetRoundedCorners() const { return Effective(this, &ADrawable::mRoundedCorners, 0); }
    void SetRoundedCorners(int sides) { SetOwn(mRoundedCorners, sides); }
    bool GetBorderEnabled() const { return Effective(this, &ADrawable::mBorderEnabled, false); }
    void SetBorderEnabled(bool on) { SetOwn(mBorderEnabled, on); }
    bool GetTextDisplay() const { return Effective(this, &ADrawable::mTextDisplay, true); }
    void SetTextDisplay(bool on) { SetOwn(mTextDisplay, on); }
    float GetScaledBorderOffset() const { return Effective(this, &ADrawable::mBorderOffset, 0.0f) * GetScale(); }
    bool SetScaledBorderOffset(float screen) { return SetOwnSize(mBorderOffset, screen); }
    int GetBorderStyle() const { return Effective(this, &ADrawable::mBorderStyle, static_cast<int>(AllSides)); }
    void SetBorderStyle(int sides) { SetOwn(mBorderStyle, sides); }

protected:
    // Border thickness in screen units, at least 0.1 when positive.
    float BorderThickness() const;

private:
    // The picture of the last Draw and the look it was painted with. Draw
    // copies it while the look is unchanged; a copied drawable starts without.
    struct Picture
    {
        Picture() = default;
        Picture(const Picture&) {}
        Picture& operator=(const Picture&) = delete;
        bool painted = false;
        SetLook look, current;
        juce::Image image;  // null: this look is painted directly each time
        juce::Image drawn;  // the painted part of image, copied at origin
        juce::Point<int> origin;
        juce::Image core;  // RGB copy of the fully opaque coreArea of drawn, or null
        juce::Rectangle<int> coreArea;
    };
    bool DrawFromPicture(juce::Graphics& g);
    void PaintPicture();

    Picture mPicture;
    FilledDrawable mBackground;
    StrokeDrawable mBorder;
    TextDrawable mText;
    FilledDrawable mForeground;
    std::optional<float> mCornerSize;
    std::optional<int> mRoundedCorners;
    std::optional<bool> mBorderEnabled;
    std::optional<bool> mTextDisplay;
    std::optional<float> mBorderOffset;
    std::optional<int> mBorderStyle;
};

// The three drawable sets of one named visual state of a widget: its normal
// set inherits from the widget's main set, its hover and disabled sets from
// the state's normal one.
struct StateDrawables
{
    explicit StateDrawables(ADrawable& main);
    StateDrawables(const StateDrawables&) = delete;
    StateDrawables& operator=(const StateDrawables&) = delete;

    // prefix: the state's name followed by "-"; a set without attributes of
    // its own prefix stays unset and inherits everything.
    void InitFromXML(const XmlNode* node, const XmlNode* style, BasicShared& shared, const std::string& prefix);

    ADrawable normal;
    ADrawable hover;
    ADrawable disabled;
};

class DrawableImage : public ADrawable
{
public:
    using ADrawable::ADrawable;
    DrawableImage(const DrawableImage&) = default;
    ~DrawableImage() override = default;

    void Draw(juce::Graphics& g) override;
    void InitFromXML(const XmlNode* node, const XmlNode* style, BasicShared& shared, const std::string& prefix,
                     bool readBounds) override;
    void DrawImage(juce::Graphics& g) const;
    const std::string& GetImageKey() const { return mImageKey; }
    void SetImageKey(const std::string& key) { mImageKey = key; }

private:
    std::string mImageKey;
};

}  // namespace Korvane::JuceKorvaneLib
