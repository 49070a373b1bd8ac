#include "jucekorvanelib/widgets/points/RandomnessMarker.h"

namespace Korvane::JuceKorvaneLib {

RandomnessMarker::RandomnessMarker(const std::string& name, int pointIndex, juce::Point<int> centre)
    : SmartComponent(name), mPointIndex(pointIndex)
{
    setTopLeftPosition(centre.x - getWidth() / 2, centre.y - getHeight() / 2);
    setInterceptsMouseClicks(false, false);
}

void RandomnessMarker::PaintContent(juce::Graphics& g)
{
    if (mAmountX == 0.0f && mAmountY == 0.0f)
        return;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float s = static_cast<float>(mPointSize);
    const juce::Point<float> c(w / 2.0f, h / 2.0f);
    const juce::Colour inner = mColour.withAlpha(mHighlighted ? 0.5f : 0.3f);
    const juce::Colour outer = mColour.withAlpha(0.0f);

    // A wedge from its apex along the quarter arc of the point's circle
    // between the two angles (clockwise from straight up), closed.
    auto wedge = [&](juce::Point<float> apex, float from, float to) {
        juce::Path p;
        p.startNewSubPath(apex);
        p.addCentredArc(c.x, c.y, s / 2.0f, s / 2.0f, 0.0f, from, to, false);
        p.closeSubPath();
        return p;
    };
    auto fill = [&](const juce::Path& p, juce::Point<float> apex) {
        g.setGradientFill(juce::ColourGradient(inner, c, outer, apex, true));
        g.fillPath(p);
    };
    const float pi = juce::MathConstants<float>::pi;

    const float ey = h * mAmountY;
    if (s < ey) {
        const juce::Point<float> apex(w / 2.0f, (h - ey) / 2.0f);
        const juce::Path upper = wedge(apex, -pi / 4.0f, pi / 4.0f);
        fill(upper, apex);
        const auto mirror = juce::AffineTransform::verticalFlip(h);
        juce::Path lower(upper);
        lower.applyTransform(mirror);
        fill(lower, apex.transformedBy(mirror));
    }
    const float ex = w * mAmountX;
    if (s < ex) {
        const juce::Point<float> apex((w - ex) / 2.0f, h / 2.0f);
        const juce::Path left = wedge(apex, -3.0f * pi / 4.0f, -pi / 4.0f);
        fill(left, apex);
        const auto turn = juce::AffineTransform::rotation(pi, c.x, c.y);
        juce::Path right(left);
        right.applyTransform(turn);
        fill(right, apex.transformedBy(turn));
    }
}

}  // namespace Korvane::JuceKorvaneLib
