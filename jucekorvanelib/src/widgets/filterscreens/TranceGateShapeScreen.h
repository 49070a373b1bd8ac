#pragma once
// The trance gate's step shape: five shapes (triangle, exponential fall and
// rise, trapezoid, gate) over the width of the widget.
#include "jucekorvanelib/widgets/filterscreens/EnvelopeShapeScreen.h"

namespace Korvane::JuceKorvaneLib {

class TranceGateShapeScreen : public EnvelopeShapeScreen
{
public:
    static constexpr int kShapeCount = 5;
    static constexpr float kVerticalMarginRatio = 0.1f;
    static TranceGateShapeScreen* Create(const XmlNode* node, const std::string& title,
                                         DeclarativeUI::SShared& shared);
    TranceGateShapeScreen(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                          const DeclarativeUI::ParamList& params, const std::vector<int>& order = {});

    // f of `shape` at t with amount a; the gate reads the pixel column x of
    // a curve `w` pixels wide.
    static float Shape(int shape, float a, float t, float x, float w);
    float ShapeValue(int shape, float amount, float t, float x, float w) const override;

protected:
    void Layout(float height, int shape, float& yOffset, float& yScale) const override;
    uint8_t TopAlpha() const override { return 50; }
    unsigned int GradientMode() const override;
};

}  // namespace Korvane::JuceKorvaneLib
