/*
 * Paints colours that sweep around a centre by drawing flat-coloured sectors side by side.
 * ForEachPiece splits the turn at the stops, asks ColourAt for the colours and hands each sector
 * to a callback; Fill draws them as long wedges clipped to a shape, FillRing as sectors of a ring.
 * Both draw nothing when there are no stops.
 */
#include "plugincommon/synth/controller/gui/AngularGradient.h"

#include <algorithm>
#include <cmath>

namespace Korvane::PluginCommon {

namespace {

constexpr float kTwoPi = juce::MathConstants<float>::twoPi;
// Interpolated spans are cut into wedges of at most this share of a turn.
constexpr float kWedge = 1.0f / 256.0f;

}  // namespace

juce::Colour AngularGradient::ColourAt(float p) const
{
    if (stops.empty())
        return juce::Colours::transparentBlack;
    if (p < stops.front().first)
        return stops.front().second;
    for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
        const auto& [p0, c0] = stops[i];
        const auto& [p1, c1] = stops[i + 1];
        // The half-open test passes over two stops at one proportion, so this division never sees
        // a zero width. With stops at 0, 0.5, 0.5 and 1, p = 0.5 gets the colour of the third.
        if (p >= p0 && p < p1)
            return c0.interpolatedWith(c1, (p - p0) / (p1 - p0));
    }
    return stops.back().second;
}

template <class Piece>
void AngularGradient::ForEachPiece(Piece&& piece) const
{
    // The spans between consecutive boundaries: the turn's ends and the stops.
    std::vector<float> boundaries{0.0f};
    for (const auto& stop : stops)
        if (stop.first > 0.0f && stop.first < 1.0f)
            boundaries.push_back(stop.first);
    boundaries.push_back(1.0f);
    for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
        const float a = boundaries[i];
        const float b = boundaries[i + 1];
        if (!(b > a))
            continue;
        const juce::Colour first = ColourAt(a);
        // Sampled just below b, because ColourAt(b) may already give the colour after a hard edge.
        // Colour runs linearly between neighbouring stops, so equal ends mean a flat span.
        const juce::Colour last = ColourAt(std::nextafter(b, a));
        if (first == last) {
            piece(a, b, first);
            continue;
        }
        // A span of 0.1 gives ceil(25.6) = 26 pieces, each painted in the colour at its middle.
        const int pieces = std::max(1, static_cast<int>(std::ceil((b - a) / kWedge)));
        for (int k = 0; k < pieces; ++k) {
            const float p0 = a + (b - a) * static_cast<float>(k) / static_cast<float>(pieces);
            const float p1 = a + (b - a) * static_cast<float>(k + 1) / static_cast<float>(pieces);
            piece(p0, p1, ColourAt((p0 + p1) / 2.0f));
        }
    }
}

void AngularGradient::Fill(juce::Graphics& g, const juce::Path& shape) const
{
    if (stops.empty() || shape.isEmpty())
        return;
    const juce::Rectangle<float> bounds = shape.getBounds();
    // A radius that reaches past every corner of the shape.
    float reach = 1.0f;
    for (const auto& corner : {bounds.getTopLeft(), bounds.getTopRight(), bounds.getBottomLeft(), bounds.getBottomRight()})
        reach = std::max(reach, corner.getDistanceFrom(centre));
    // The doubling leaves room for the chords between outer points: at an eighth of a turn, a
    // chord's middle lies at only about 0.92 of the radius.
    reach *= 2.0f;

    juce::Graphics::ScopedSaveState save(g);
    g.reduceClipRegion(shape);
    ForEachPiece([&](float a, float b, juce::Colour colour) {
        juce::Path piece;
        piece.startNewSubPath(centre);
        // Each wedge spans at most an eighth of a turn, so its straight
        // edges stay outside the shape.
        const int steps = std::max(1, static_cast<int>(std::ceil((b - a) * 8.0f)));
        for (int i = 0; i <= steps; ++i) {
            const float angle = zeroAngle + kTwoPi * (a + (b - a) * static_cast<float>(i) / static_cast<float>(steps));
            piece.lineTo(centre.x + reach * std::sin(angle), centre.y - reach * std::cos(angle));
        }
        piece.closeSubPath();
        g.setColour(colour);
        g.fillPath(piece);
    });
}

void AngularGradient::FillRing(juce::Graphics& g, float radius, float thickness) const
{
    const float outer = radius + thickness / 2.0f;
    // Radius 50 and thickness 6 give edges at 53 and 47, a proportion of about 0.887. A thickness
    // of twice the radius or more gives a full disc.
    const float inner = std::max(0.0f, radius - thickness / 2.0f);
    if (stops.empty() || !(outer > 0.0f))
        return;
    const float proportion = inner / outer;
    ForEachPiece([&](float a, float b, juce::Colour colour) {
        juce::Path piece;
        piece.addPieSegment(centre.x - outer, centre.y - outer, 2.0f * outer, 2.0f * outer, zeroAngle + kTwoPi * a,
                            zeroAngle + kTwoPi * b, proportion);
        g.setColour(colour);
        g.fillPath(piece);
    });
}

}  // namespace Korvane::PluginCommon
