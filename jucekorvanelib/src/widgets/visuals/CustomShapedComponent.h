#pragma once
// A widget whose visible form is a free shape listed point by point in the
// GUI description: a closed polygon filled with the background colour,
// bordered inside its outline and optionally covered with the foreground
// colour, or an open polyline stroked with the border colour. The shape is
// kept relative to the widget's size, so it stretches with it; corners are
// rounded by the toolkit or by cubic corners of our own.
#include <array>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class CustomShapedComponent : public DeclarativeUI::SmartComponent
{
public:
    using Point = juce::Point<float>;
    struct CubicCorner
    {
        Point start, end, control1, control2;
    };

    // The factory function of "custom-shaped-component"; throws CException.
    static CustomShapedComponent* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);

    CustomShapedComponent(const std::string& title, std::vector<Point> points, bool closed);
    ~CustomShapedComponent() override = default;

    void ReadShapeAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared);
    // The corner at P between its neighbours A (before) and N (after) with
    // the size r; false when the turn is not between a vertical and a
    // horizontal direction (the vertex stays sharp).
    static bool ComputeCubicCorner(Point P, Point A, Point N, float r, CubicCorner& out);

    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateChildrenBounds() override;
    ShapeDescription GetOutline(std::optional<juce::Rectangle<float>> r = std::nullopt) const override;
    ShapeDescription GetInnerOutline() const override;

    const juce::Path& GetDisplayPath() const { return mDisplayPath; }
    const juce::Path& GetNormalizedPath() const { return mNormalizedPath; }
    bool IsClosed() const { return mClosed; }
    bool HasCubicCorners() const { return mCubicCorners; }
    juce::PathStrokeType::EndCapStyle GetEndCapStyle() const { return mEndCap; }

private:
    void BuildNormalizedPath();
    // The border thickness the stroke uses (0 when the border is off).
    float StrokeThickness() const;

    std::vector<Point> mPoints;
    juce::Path mNormalizedPath;
    juce::Path mDisplayPath;
    bool mClosed = true;
    bool mCubicCorners = false;
    juce::PathStrokeType::EndCapStyle mEndCap = juce::PathStrokeType::butt;
};

}  // namespace Korvane::JuceKorvaneLib
