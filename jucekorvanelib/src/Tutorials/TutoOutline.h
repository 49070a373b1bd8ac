#pragma once
// The outline of the focus overlay's holes: one closed sub-path per cluster
// of touching rectangles, traced along the cluster's outer edges.
#include <vector>

#include <juce_graphics/juce_graphics.h>

namespace Korvane::JuceKorvaneLib::TutoOutline {

// Clusters in list order: a rectangle joins the first cluster holding a
// rectangle that, grown by one pixel on every side, meets it.
std::vector<std::vector<juce::Rectangle<int>>> Clusters(const std::vector<juce::Rectangle<int>>& rectangles);

// The most trace steps one cluster of n rectangles may take before its
// tracing is given up.
std::size_t MaxTraceSteps(std::size_t n);

// One closed sub-path per cluster. A cluster whose tracing does not come
// back to its start within MaxTraceSteps gets the outlines of its own
// rectangles instead; `fallbacks`, when given, counts those clusters.
juce::Path OutlineOfRectangles(const std::vector<juce::Rectangle<int>>& rectangles, int* fallbacks = nullptr);

}  // namespace Korvane::JuceKorvaneLib::TutoOutline
