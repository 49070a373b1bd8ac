#pragma once
// A slider that shows its value as a row of digit glyphs from a glyph strip
// (frames 1..10 the digits, 11 minus, 12 blank, 13 decimal point).
#include <cstdint>
#include <string>
#include <vector>

#include "jucekorvanelib/widgets/sliders/views/ImageSlider.h"

namespace Korvane::JuceKorvaneLib {

class ImageTextSlider : public ImageSlider
{
public:
    static constexpr std::string_view kViewName = "imagetextslider";

    ImageTextSlider(const std::string& name, const ISliderAttribute& attributes,
                    IParameterControllerGenerator* generator, const std::vector<int>& paramIds);
    ~ImageTextSlider() override;

    void enablementChanged() override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void SetViewAttributes(const XmlNode* node, SShared& shared) override;
    void UpdateViewFromModel(int paramId) override;
    std::string_view GetViewName() const override { return kViewName; }

    // The glyph frames of the painted value, one per place, and the place of
    // the decimal point (-1: none).
    struct Glyphs
    {
        std::vector<uint64_t> frames;
        int pointPlace = -1;
    };
    Glyphs ComputeGlyphs();

    float mGlyphHeightRatio = 1.0f;
    float mHorizontalSpacing = 0.85f;
    bool mSignedDigits = true;
    bool mZeroAsMinus = true;
    int mFloatPrecision = 0;
    uint64_t mDigitCount = 3;
    const uint64_t mMinusFrame = 11;
    const uint64_t mBlankFrame = 12;
    const uint64_t mPointFrame = 13;

private:
    void UpdateCursor();
};

}  // namespace Korvane::JuceKorvaneLib
