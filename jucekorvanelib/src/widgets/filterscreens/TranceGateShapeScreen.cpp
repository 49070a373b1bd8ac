/*
 * Supplies the curve heights, vertical placement and gradient primitive that set this screen apart
 * from its EnvelopeShapeScreen base. Create reads the parameters and shape order from the node,
 * then passes both through the constructor to the base. The curve maths sits in the static Shape,
 * which uses no widget state; ShapeValue only forwards to it.
 */
#include "jucekorvanelib/widgets/filterscreens/TranceGateShapeScreen.h"

#include <cmath>

#include <juce_opengl/juce_opengl.h>

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"

namespace Korvane::JuceKorvaneLib {

TranceGateShapeScreen* TranceGateShapeScreen::Create(const XmlNode* node, const std::string& title,
                                                     DeclarativeUI::SShared& shared)
{
    DeclarativeUI::ParamList list(DeclarativeUI::GetParametersAttributes(node, title, shared, "param"));
    const std::vector<int> order = ReadShapeOrder(
        node, shared, kShapeCount,
        "[TranceGateShapeScreen] TranceGateShapeScreen should declare at most 5 shape indexes separated by ',' in "
        "the shape-order attribute",
        "Korvane::JuceKorvaneLib::TranceGateShapeScreen::Create", 233);
    return new TranceGateShapeScreen(title, shared.mControllerGenerator, list, order);
}

TranceGateShapeScreen::TranceGateShapeScreen(const std::string& title,
                                             DeclarativeUI::IParameterControllerGenerator* generator,
                                             const DeclarativeUI::ParamList& params, const std::vector<int>& order)
    : EnvelopeShapeScreen(title, generator, params, {0, 1, 2, 3, 4}, order)
{
}

float TranceGateShapeScreen::Shape(int shape, float a, float t, float x, float w)
{
    const float u = 1.0f - t;
    // For a in 0..1, c stays within 0.001..0.991, so neither triangle division below meets a zero
    // divisor.
    const float c = 0.99f * a + 0.001f;
    // The bend runs from about 7 at a = 0 to about -6.9 at a = 1. At c = 0.5 it is 0, where the
    // exponential quotient would be 0/0, hence the straight-line cases.
    const float L = 7.0f - 14.0f * c;
    switch (shape) {
    case 0:
        return t < c ? t / c : (t - 1.0f) / (c - 1.0f);
    case 1:
        return L == 0.0f ? u : (std::exp(L * u) - 1.0f) / (std::exp(L) - 1.0f);
    case 2:
        return L == 0.0f ? t : (std::exp(L * t) - 1.0f) / (std::exp(L) - 1.0f);
    case 3: {
        // The ramps shrink from 0.5 (a plain triangle) at a = 0 to 0.1 at a = 1.
        const float r = 0.4f * (1.0f - a) + 0.1f;
        if (t < r)
            return t / r;
        if (u < r)
            return u / r;
        return 1.0f;
    }
    case 4:
        // The edge depends on x, not t: a = 0.5 and w = 400 keep columns below 190 high.
        return x < (0.75f * a + 0.1f) * w ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

float TranceGateShapeScreen::ShapeValue(int shape, float amount, float t, float x, float w) const
{
    return Shape(shape, amount, t, x, w);
}

void TranceGateShapeScreen::Layout(float height, int, float& yOffset, float& yScale) const
{
    // Equal margins at both ends: a height of 200 gives offset 20 and scale 160, whatever the
    // shape.
    yOffset = kVerticalMarginRatio * height;
    yScale = height - 2.0f * yOffset;
}

// The gradient is a strip of two triangles.
unsigned int TranceGateShapeScreen::GradientMode() const
{
    return juce::gl::GL_TRIANGLE_STRIP;
}

}  // namespace Korvane::JuceKorvaneLib
