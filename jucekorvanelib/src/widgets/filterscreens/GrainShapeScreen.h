#pragma once
// The grain's envelope shape: nine shapes (triangle, trapezoids, Gaussian,
// windowed sinc, exponential rise and fall, attack-decay and its mirror)
// over the width of the widget.
#include "jucekorvanelib/widgets/filterscreens/EnvelopeShapeScreen.h"

namespace Korvane::JuceKorvaneLib {

class GrainShapeScreen : public EnvelopeShapeScreen
{
public:
    static constexpr int kShapeCount = 9;
    static GrainShapeScreen* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);
    GrainShapeScreen(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                     const DeclarativeUI::ParamList& params, const std::vector<int>& order = {});

    // f of `shape` at t with amount a (0 baseline, 1 top line).
    static float Shape(int shape, float a, float t);
    float ShapeValue(int shape, float amount, float t, float x, float w) const override;

protected:
    void Layout(float height, int shape, float& yOffset, float& yScale) const override;
    uint8_t TopAlpha() const override { return 76; }
    unsigned int GradientMode() const override;
};

}  // namespace Korvane::JuceKorvaneLib
