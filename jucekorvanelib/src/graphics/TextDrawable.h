#pragma once
// One text painted inside its rectangle: font, size, colour or gradient,
// justification, case, spacing, underline, glow, rotation, mirroring, and the
// single-line, multi-line and fitted layouts.
#include <optional>
#include <string>
#include <string_view>

#include "jucekorvanelib/graphics/Gradient.h"
#include "jucekorvanelib/graphics/IDrawable.h"

namespace Korvane::JuceKorvaneLib {

// The effective values that place a text's glyphs: two equal layouts give
// the same glyph arrangement.
struct TextPlacement
{
    std::string text;
    juce::Font font;
    float fontSize = 0.0f, charSpacing = 0.0f, fittedMinScale = 0.0f;
    juce::Rectangle<float> bounds;
    int justification = 0, textCase = 0, mode = 0, fittedMaxLines = 0;
    bool underline = false, ellipsize = false, autoReduce = false;

    bool operator==(const TextPlacement&) const = default;
};

// The effective values with which a text paints: two equal looks paint the
// same pixels.
struct TextLook
{
    TextPlacement layout;
    juce::Colour colour;
    GradientInfo gradient;
    float rotation = 0.0f;
    int pivot = 0;
    bool gradientOn = false, glow = false, flip = false;

    bool operator==(const TextLook&) const = default;
};

class TextDrawable : public IDrawable
{
public:
    enum Layout : int { SingleLine = 0, MultiLine = 1, Fitted = 2 };
    enum Case : int { AsWritten = 0, Upper = 1, Lower = 2, Title = 3 };
    static constexpr int kMaxGlyphs = 200;

    using IDrawable::IDrawable;
    TextDrawable(const TextDrawable&) = default;

    const AttributeDescriptionMap& GetAttributeDescriptions() const override;
    void Draw(juce::Graphics& g) override;
    void InitFromXML(const XmlNode* node, const XmlNode* style, BasicShared& shared, const std::string& prefix,
                     bool readBounds) override;

    // Sets the source text and the shown text ("Tr{...}" translated).
    void SetText(const std::string& text);
    std::string GetText() const { return Effective(this, &TextDrawable::mText, std::string()); }
    // The same text where it is stored (an empty text when none is).
    const std::string& GetTextRef() const
    {
        static const std::string none;
        const std::string* text = Lookup(this, &TextDrawable::mText);
        return text != nullptr ? *text : none;
    }
    void SetOwnText(const std::string& text) { SetOwn(mText, text); }
    const std::string& GetSourceText() const { return mSourceText; }
    std::string GetDisplayText() const;
    static std::string ApplyCase(std::string text, int textCase);

    juce::Font GetFont() const;
    juce::Font GetBaseFont() const { return Effective(this, &TextDrawable::mFont, juce::Font(14.0f)); }
    void SetFont(const juce::Font& f) { SetOwn(mFont, f); }
    juce::Rectangle<float> MeasureText(const std::string& text, bool ellipsisAllowed) const;
    void LayoutText(juce::GlyphArrangement& glyphs, const std::string& text, bool ellipsisAllowed) const;
    bool IsInvisible() const;
    // Fill `look` / `layout` with the values Draw paints with and LayoutText
    // places the shown text with (reusing their storage).
    void ReadLook(TextLook& look) const;
    void ReadLayout(TextPlacement& layout) const;

    static int GetJustificationFromAttribute(std::string_view text, std::string_view drawableName);

    // ---- typed accessors; sizes in screen units ----
    float GetScaledFontSize() const { return Effective(this, &TextDrawable::mFontSize, 14.0f) * GetScale(); }
    // Whether a font size is set here or inherited (else the size is the
    // default one).
    bool HasFontSize() const { return Lookup(this, &TextDrawable::mFontSize) != nullptr; }
    bool SetScaledFontSize(float screen) { return SetOwnSize(mFontSize, screen); }
    juce::Colour GetTextColour() const { return Effective(this, &TextDrawable::mColour, juce::Colour()); }
    bool SetTextColour(juce::Colour c) { return SetOwn(mColour, c); }
    int GetJustification() const { return Effective(this, &TextDrawable::mJustification, 36); }
    void SetJustification(int j) { SetOwn(mJustification, j); }
    bool GetEllipsize() const { return Effective(this, &TextDrawable::mEllipsize, false); }
    void SetEllipsize(bool v) { SetOwn(mEllipsize, v); }
    const std::optional<bool>& GetOwnEllipsize() const { return mEllipsize; }
    bool GetUnderline() const { return Effective(this, &TextDrawable::mUnderline, false); }
    void SetUnderline(bool v) { SetOwn(mUnderline, v); }
    bool GetFlipHorizontally() const { return Effective(this, &TextDrawable::mFlip, false); }
    void SetFlipHorizontally(bool v) { SetOwn(mFlip, v); }
    float GetCharSpacing() const { return Effective(this, &TextDrawable::mCharSpacing, 0.0f); }
    void SetCharSpacing(float v) { SetOwn(mCharSpacing, v); }
    bool GetGlow() const { return Effective(this, &TextDrawable::mGlow, false); }
    void SetGlow(bool v) { SetOwn(mGlow, v); }
    GradientInfo GetGradient() const { return Effective(this, &TextDrawable::mGradient, GradientInfo()); }
    GradientInfo& OwnGradient();
    bool GetGradientOn() const { return Effective(this, &TextDrawable::mGradientOn, false); }
    void SetGradientOn(bool v) { SetOwn(mGradientOn, v); }
    int GetCase() const { return Effective(this, &TextDrawable::mCase, 0); }
    void SetCase(int v) { SetOwn(mCase, v); }
    float GetRotation() const { return Effective(this, &TextDrawable::mRotation, 0.0f); }
    void SetRotation(float radians) { SetOwn(mRotation, radians); }
    int GetRotationPivot() const { return Effective(this, &TextDrawable::mPivot, 0); }
    void SetRotationPivot(int v) { SetOwn(mPivot, v); }
    int GetLayoutMode() const { return Effective(this, &TextDrawable::mLayout, 0); }
    void SetLayoutMode(int v) { SetOwn(mLayout, v); }
    int GetFittedMaxLines() const { return Effective(this, &TextDrawable::mFittedMaxLines, 1000); }
    void SetFittedMaxLines(int v) { SetOwn(mFittedMaxLines, v); }
    float GetFittedMinScale() const { return Effective(this, &TextDrawable::mFittedMinScale, 0.0f); }
    void SetFittedMinScale(float v) { SetOwn(mFittedMinScale, v); }
    bool GetAutoReduce() const { return Effective(this, &TextDrawable::mAutoReduce, false); }
    void SetAutoReduce(bool v) { SetOwn(mAutoReduce, v); }

private:
    // The glyphs of the shown text, laid out again only when its layout changes;
    // a copied drawable starts without.
    struct Glyphs
    {
        Glyphs() = default;
        Glyphs(const Glyphs&) {}
        Glyphs& operator=(const Glyphs&) = delete;
        bool laidOut = false;
        TextPlacement layout, current;
        juce::GlyphArrangement glyphs;
    };
    const juce::GlyphArrangement& ShownGlyphs();
    void LayoutMultiline(juce::GlyphArrangement& glyphs, const juce::String& text, const juce::Font& font,
                         juce::Rectangle<float> r, int justification, bool ellipsis) const;

    std::optional<std::string> mText;
    std::string mSourceText;
    std::optional<bool> mEllipsize;
    std::optional<juce::Font> mFont;
    std::optional<float> mFontSize;
    std::optional<bool> mUnderline;
    std::optional<bool> mFlip;
    std::optional<float> mCharSpacing;
    std::optional<juce::Colour> mColour;
    std::optional<bool> mGlow;
    std::optional<GradientInfo> mGradient;
    std::optional<bool> mGradientOn;
    std::optional<int> mJustification;
    std::optional<int> mCase;
    std::optional<float> mRotation;
    std::optional<int> mPivot;
    std::optional<int> mLayout;
    std::optional<int> mFittedMaxLines;
    std::optional<float> mFittedMinScale;
    std::optional<bool> mAutoReduce;
    Glyphs mGlyphs;
};

}  // namespace Korvane::JuceKorvaneLib
