#pragma once
// The primitive drawables that paint areas and lines: FilledDrawable fills a
// shape with a colour or a gradient, StrokeDrawable strokes an outline with a
// thickness and an optional dash, DrawableLine strokes one straight line given
// as fractions of its area.
#include <array>
#include <cstdio>
#include <optional>

#include "jucekorvanelib/graphics/Gradient.h"
#include "jucekorvanelib/graphics/IDrawable.h"

namespace Korvane::JuceKorvaneLib {

struct ShapeDescription
{
    enum Kind : int { Rectangle = 0, Ellipse = 1, PathShape = 2 };
    int kind = Rectangle;
    juce::Path path;
    juce::Rectangle<float> rect;

    juce::Path ToPath() const;
    bool IsDefault() const { return kind == Rectangle && path.isEmpty() && rect == juce::Rectangle<float>(); }
    bool operator==(const ShapeDescription& o) const { return kind == o.kind && rect == o.rect && path == o.path; }
};

// The five attribute entries of a class that holds an inherited gradient
// (C provides GetGradient() and OwnGradient()).
template <class C>
void AddGradientEntries(AttributeDescriptionMap& table)
{
    GradientInfo::DescribeAttributes(
        table, "", [](const AttributesHolder& h) { return static_cast<const C&>(h).GetGradient(); },
        [](AttributesHolder& h) -> GradientInfo& { return static_cast<C&>(h).OwnGradient(); });
}

// The effective values with which a fill or a stroke paints: two equal
// looks paint the same pixels over the same shape.
struct PaintLook
{
    bool gradientOn = false;
    GradientInfo gradient;
    juce::Colour colour;
    float thickness = 0.0f;
    float dashLength = 0.0f;

    bool operator==(const PaintLook&) const = default;
};

class FilledDrawable : public IDrawable
{
public:
    using IDrawable::IDrawable;
    FilledDrawable(const FilledDrawable&) = default;

    const AttributeDescriptionMap& GetAttributeDescriptions() const override;
    void Draw(juce::Graphics& g) override;
    void InitFromXML(const XmlNode* node, const XmlNode* style, BasicShared& shared, const std::string& prefix,
                     bool readBounds) override;
    void FillShape(juce::Graphics& g, const ShapeDescription& s) const;

    juce::Colour GetColour() const { return Effective(this, &FilledDrawable::mColour, juce::Colour()); }
    void SetColour(juce::Colour c) { SetOwn(mColour, c); }
    // The colour set on this drawable itself (none: it inherits its parent's).
    const std::optional<juce::Colour>& GetOwnColour() const { return mColour; }
    // Forgets the own colour, so the parent's shows again.
    void ClearColour()
    {
        if (mColour) {
            mColour.reset();
            RequestRepaint();
        }
    }
    GradientInfo GetGradient() const { return Effective(this, &FilledDrawable::mGradient, GradientInfo()); }
    void SetGradient(const GradientInfo& g) { SetOwn(mGradient, g); }
    const std::optional<GradientInfo>& GetOwnGradient() const { return mGradient; }
    // The own gradient, made from the effective one when there is none yet.
    GradientInfo& OwnGradient();
    bool GetGradientOn() const { return Effective(this, &FilledDrawable::mGradientOn, false); }
    void SetGradientOn(bool on) { SetOwn(mGradientOn, on); }
    ShapeDescription GetShape() const { return Effective(this, &FilledDrawable::mShape, ShapeDescription()); }
    void SetShape(const ShapeDescription& s) { SetOwn(mShape, s); }
    // Fills `look` with the values FillShape paints with (reusing its storage).
    void ReadLook(PaintLook& look) const;

private:
    std::optional<juce::Colour> mColour;
    std::optional<GradientInfo> mGradient;
    std::optional<bool> mGradientOn;
    std::optional<ShapeDescription> mShape;
};

class StrokeDrawable : public IDrawable
{
public:
    using IDrawable::IDrawable;
    StrokeDrawable(const StrokeDrawable&) = default;

    const AttributeDescriptionMap& GetAttributeDescriptions() const override;
    void Draw(juce::Graphics& g) override;
    void InitFromXML(const XmlNode* node, const XmlNode* style, BasicShared& shared, const std::string& prefix,
                     bool readBounds) override;
    void StrokeShape(juce::Graphics& g, const ShapeDescription& s) const;

    // Thickness and dash length in screen units (design units times the scale).
    float GetScaledThickness() const { return Effective(this, &StrokeDrawable::mThickness, 0.0f) * GetScale(); }
    bool SetScaledThickness(float screen) { return SetOwnSize(mThickness, screen); }
    float GetDashLength() const { return Effective(this, &StrokeDrawable::mDashLength, 0.0f) * GetScale(); }
    bool SetDashLength(float screen) { return SetOwnSize(mDashLength, screen); }
    juce::Colour GetColour() const { return Effective(this, &StrokeDrawable::mColour, juce::Colour()); }
    void SetColour(juce::Colour c) { SetOwn(mColour, c); }
    GradientInfo GetGradient() const { return Effective(this, &StrokeDrawable::mGradient, GradientInfo()); }
    void SetGradient(const GradientInfo& g) { SetOwn(mGradient, g); }
    GradientInfo& OwnGradient();
    bool GetGradientOn() const { return Effective(this, &StrokeDrawable::mGradientOn, false); }
    void SetGradientOn(bool on) { SetOwn(mGradientOn, on); }
    ShapeDescription GetShape() const { return Effective(this, &StrokeDrawable::mShape, ShapeDescription()); }
    void SetShape(const ShapeDescription& s) { SetOwn(mShape, s); }
    // Fills `look` with the values StrokeShape paints with (reusing its storage).
    void ReadLook(PaintLook& look) const;

private:
    std::optional<float> mThickness;
    std::optional<juce::Colour> mColour;
    std::optional<GradientInfo> mGradient;
    std::optional<bool> mGradientOn;
    std::optional<float> mDashLength;
    std::optional<ShapeDescription> mShape;
};

class DrawableLine : public StrokeDrawable
{
public:
    using StrokeDrawable::StrokeDrawable;
    DrawableLine(const DrawableLine&) = default;

    void Draw(juce::Graphics& g) override;
    // Reads the stroke with the prefix "line-" and the end points "x1", "y1", "x2", "y2".
    void InitFromXML(const XmlNode* node, const XmlNode* style, BasicShared& shared, const std::string& prefix,
                     bool readBounds) override;
    // End points in pixels, stored as fractions of the area (zero without an area).
    void SetLine(float x1, float y1, float x2, float y2);
    std::array<float, 4> GetLine() const
    {
        return Effective(this, &DrawableLine::mLine, std::array<float, 4>{0, 0, 0, 0});
    }
    float GetStartX() const { return GetLine()[0] * GetArea().getWidth(); }

private:
    std::optional<std::array<float, 4>> mLine;
};

}  // namespace Korvane::JuceKorvaneLib
