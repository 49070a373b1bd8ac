#pragma once
// Filling a shape with colours that turn around a centre (the toolkit's
// gradients are linear or radial only): the proportion 0 lies in a given
// direction and grows clockwise to 1 after one turn; colours between two
// stops are interpolated, two stops at one proportion make a hard edge.
#include <utility>
#include <vector>

#include <juce_graphics/juce_graphics.h>

namespace Korvane::PluginCommon {

struct AngularGradient
{
    juce::Point<float> centre;
    // Direction of the proportion 0, in radians from twelve o'clock, clockwise.
    float zeroAngle = 0.0f;
    // (proportion, colour) in increasing proportions.
    std::vector<std::pair<float, juce::Colour>> stops;

    // The colour at a proportion in [0, 1]; just after a hard edge for a
    // proportion that lies on one.
    juce::Colour ColourAt(float proportion) const;
    // Fills `shape` (in the graphics' coordinates).
    void Fill(juce::Graphics& g, const juce::Path& shape) const;
    // Fills the ring of that radius and thickness around the centre (no
    // clipping: each piece is a sector of the ring).
    void FillRing(juce::Graphics& g, float radius, float thickness) const;

private:
    // Calls piece(from, to, colour) for the pieces of one turn, in
    // proportions: one per span of a single colour, small ones where the
    // colour changes.
    template <class Piece>
    void ForEachPiece(Piece&& piece) const;
};

}  // namespace Korvane::PluginCommon
