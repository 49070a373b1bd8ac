#pragma once
// A path of five points in the unit square, drawn turned by 45 degrees as a
// diamond. Dragging a point writes its X and Y parameters and, when asked,
// the point's four bilinear corner weights; named slots highlight one of
// the four segments.
#include <array>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"

namespace Korvane::JuceKorvaneLib {

struct EnvelopeMixerAttributes
{
    std::vector<std::string> images;  // "img-path" + "0Off.png", "0On.png", ... "4On.png"
    int mousePrecision = -1;          // "mouse-precision"
    int mousePrecisionFine = -5;      // "mouse-precision-finetune"
    bool computeCoefficients = false; // "compute-coeff": positions 10 to 13 get the corner weights
    uint32_t lineColour = 0;          // "line-color"
    uint32_t highlightColour = 0;     // "hl-line-color"
};

class EnvelopeMixer : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static constexpr std::size_t kPointParamCount = 10;
    static constexpr std::size_t kWeightParamCount = 4;
    static constexpr double kViewMin = -0.08, kViewRange = 1.16;
    static constexpr double kAngle = -0.785379;  // not exactly -pi/4
    static constexpr double kSelectRadius2 = 0.013;

    static void GetEnvelopeMixerAttributes(EnvelopeMixerAttributes& attributes, const XmlNode* node,
                                           DeclarativeUI::SShared& shared);
    // "envelopemixer": fewer than ten parameters (fourteen with
    // "compute-coeff") are refused.
    static EnvelopeMixer* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);

    EnvelopeMixer(const std::string& name, const EnvelopeMixerAttributes& attributes,
                  DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int>& ids);

    // Model (unit square) to pixels and back.
    juce::Point<int> ModelToPixel(double a, double b) const;
    std::pair<double, double> PixelToModel(double x, double y) const;

    const std::array<std::pair<double, double>, 5>& GetPoints() const { return mPoints; }
    int GetSelectedPoint() const { return mSelected; }
    // The segment (1 to 4) drawn highlighted; 0 when none.
    int GetHighlightedSegment() const;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateViewFromModel(int paramId) override;

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

private:
    void ReadPoints();
    void Gesture(bool begin);
    bool IgnoresMouse() const;

    EnvelopeMixerAttributes mAttributes;
    std::vector<int> mIds;
    std::array<std::pair<double, double>, 5> mPoints{};
    int mSelected = -1;
    std::pair<double, double> mPressPoint{};
    std::pair<double, double> mPressMouse{};
    bool mPressed = false;
    int mDivisor = -1;
    std::array<bool, 4> mHighlights{};
    float mImageWidth = 0.0f, mImageHeight = 0.0f;
};

}  // namespace Korvane::JuceKorvaneLib
