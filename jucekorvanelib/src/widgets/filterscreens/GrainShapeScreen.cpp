/*
 * Computes a grain's envelope from nine formulas, each giving a height for a position t from 0 to
 * 1. Create reads the parameters and the shape order and passes them on to EnvelopeShapeScreen;
 * ShapeValue forwards to the static Shape, and Layout sets the room around the curve. The shape
 * numbers tie these parts together: the constructor's list, the cases in Shape and the test for
 * shape 4 in Layout have to stay in step.
 */
#include "jucekorvanelib/widgets/filterscreens/GrainShapeScreen.h"

#include <cmath>

#include <juce_opengl/juce_opengl.h>

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"

namespace Korvane::JuceKorvaneLib {

GrainShapeScreen* GrainShapeScreen::Create(const XmlNode* node, const std::string& title,
                                           DeclarativeUI::SShared& shared)
{
    DeclarativeUI::ParamList list(DeclarativeUI::GetParametersAttributes(node, title, shared, "param"));
    const std::vector<int> order = ReadShapeOrder(
        node, shared, kShapeCount,
        "[GrainShapeScreen] grainshapescreen should declare at most 9 shape indexes separated by ',' in the "
        "shape-order attribute",
        "Korvane::JuceKorvaneLib::GrainShapeScreen::Create", 284);
    return new GrainShapeScreen(title, shared.mControllerGenerator, list, order);
}

GrainShapeScreen::GrainShapeScreen(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                                   const DeclarativeUI::ParamList& params, const std::vector<int>& order)
    : EnvelopeShapeScreen(title, generator, params, {0, 1, 2, 3, 4, 5, 6, 7, 8}, order)
{
}

float GrainShapeScreen::Shape(int shape, float a, float t)
{
    const float u = 1.0f - t;
    // For a from 0 to 1, k runs from about 0.01 to 10 and so avoids 0, where riseOf would divide 0
    // by 0. At a = 0 the rise is almost straight; at a = 1 riseOf(0.5) is only about 0.0067.
    const float k = 9.99f * a + 0.010000001f;
    auto riseOf = [k](float x) { return (std::exp(k * x) - 1.0f) / (std::exp(k) - 1.0f); };
    // Gives 0 at x = 0, 0.5 at a / 4 and 1 at a / 2. With a = 0 it would divide by zero, but h is
    // then 0 too and no t within 0 to 1 gets here.
    auto raisedCosine = [a](float x) { return (std::sin((2.0f * x / a - 1.0f) * 3.1415927f + 7.853982f) + 1.0f) * 0.5f; };
    auto attackDecay = [&](float x) {
        if (x < 0.25f)
            return 4.0f * x;
        if (x >= 1.0f)
            return 0.0f;
        return riseOf(1.0f - (x - 0.25f) * 1.3333334f);
    };
    switch (shape) {
    case 0: {
        // The peak position stays within 0.001 to 0.999, so neither slope divides by zero.
        const float p = 0.998f * a + 0.001f;
        return t > p ? (t - 1.0f) / (p - 1.0f) : t / p;
    }
    case 1: {
        const float h = 0.5f * a;
        if (t < h)
            return t / h;
        if (u < h)
            return u / h;
        return 1.0f;
    }
    case 2: {
        const float h = 0.5f * a;
        if (t < h)
            return raisedCosine(t);
        if (u < h)
            return raisedCosine(u);
        return 1.0f;
    }
    case 3: {
        const float s = 0.24975f * a + 0.00025f, l = t - 0.5f;
        return std::exp((l / (s * s)) * (-0.5f * l));
    }
    case 4: {
        const float l = t - 0.5f;
        // The limit of sin(g) / g at the centre, where the division below would be 0 / 0.
        if (l == 0.0f)
            return 1.0f;
        const float g = (28.274334f * a + 3.1415927f) * l;
        float v = 1.0f;
        if (t < 0.1f)
            v = (std::sin(31.415928f * t + 4.712389f) + 1.0f) * 0.5f;
        else if (u < 0.1f)
            v = (std::sin(31.415928f * u + 4.712389f) + 1.0f) * 0.5f;
        return std::sin(g + 31.415928f) * v / g;
    }
    case 5:
        return riseOf(t);
    case 6:
        return riseOf(u);
    case 7:
        return attackDecay(t);
    case 8:
        return attackDecay(u);
    default:
        return 0.0f;
    }
}

float GrainShapeScreen::ShapeValue(int shape, float amount, float t, float, float) const
{
    return Shape(shape, amount, t);
}

void GrainShapeScreen::Layout(float height, int shape, float& yOffset, float& yScale) const
{
    // The sinc keeps room below for its negative lobes.
    yOffset = (shape == 4 ? 0.2f : 0.1f) * height;
    // Offset and scale add up to 0.9 of the height for both layouts, so the peaks line up.
    yScale = (shape == 4 ? 0.7f : 0.8f) * height;
}

// The gradient is one quad of a quad strip.
unsigned int GrainShapeScreen::GradientMode() const
{
    return juce::gl::GL_QUAD_STRIP;
}

}  // namespace Korvane::JuceKorvaneLib
