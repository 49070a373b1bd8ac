#pragma once
// Limits a proposed size to minimum and maximum widths and heights and, with
// an aspect ratio, keeps that ratio: the previous bounds decide whether the
// width follows the height or the height follows the width.
#include <cstdint>

#include <juce_graphics/juce_graphics.h>

namespace Korvane::JuceKorvaneLib {

struct SizeConstraint
{
    int32_t mMinWidth = 0;
    int32_t mMaxWidth = 0x3FFFFFFF;
    int32_t mMinHeight = 0;
    int32_t mMaxHeight = 0x3FFFFFFF;
    double mAspectRatio = 0.0;  // width / height; 0 or less: free

    // Changes the width and the height of `bounds` in place; its position
    // never changes.
    void Constrain(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous) const;
};

}  // namespace Korvane::JuceKorvaneLib
