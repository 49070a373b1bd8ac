#pragma once
// A slider drawn as one frame of a film strip ("image", frame 1 for the
// lowest values), with an optional hover strip, a value-marker strip, a value
// mapping table, colour tints and a hit test on the frame's alpha.
#include <memory>
#include <optional>
#include <string>

#include "jucekorvanelib/widgets/sliders/ISlider.h"

namespace Korvane::JuceKorvaneLib {

class ImageSlider : public ISlider
{
public:
    static constexpr std::string_view kViewName = "imageslider";

    ImageSlider(const std::string& name, const ISliderAttribute& attributes, IParameterControllerGenerator* generator,
                const std::vector<int>& paramIds);
    ~ImageSlider() override;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    bool hitTest(int x, int y) override;
    void PaintContent(juce::Graphics& g) override;
    // A strip of frames sizes the slider to one frame of "image".
    void FitSizeToImage(const std::string& key) override;
    void SetParamIdxToPaint(int index) override;
    void PaintValueMarker(juce::Graphics& g, float value, juce::Colour colour, juce::Colour overlay,
                          int paramId) override;
    void RepaintValueChange(float oldValue, float newValue) override;
    void SetViewAttributes(const XmlNode* node, SShared& shared) override;
    std::string_view GetViewName() const override { return kViewName; }
    const AttributeDescriptionMap& GetAttributeDescriptions() const override;
    void UpdateViewFromModel(int paramId) override;

    // The frame (from 1) of the painted parameter's value.
    int ComputeFrame();
    void DrawStripFrame(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> r, juce::Colour overlay);
    int GetCurrentFrame() const { return mCurrentFrame; }

    int mFrameCount = 1;
    int mCurrentFrame = 0;
    bool mHasHoverStrip = false;
    bool mHovered = false;
    int mMarkerFrameCount = 0;
    int mMarkerX = 0;
    int mMarkerY = 0;
    int mMarkerWidth = 0;
    int mMarkerHeight = 0;
    std::optional<MappingTools::TablePotardMapping> mMappingTable;

private:
    juce::Rectangle<int> MarkerRect() const;
};

}  // namespace Korvane::JuceKorvaneLib
