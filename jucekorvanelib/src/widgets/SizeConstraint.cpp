/*
 * Limits both sides on their own first, then lets one side follow the other to restore the aspect
 * ratio.
 */
#include "jucekorvanelib/widgets/SizeConstraint.h"

#include <algorithm>
#include <cmath>

namespace Korvane::JuceKorvaneLib {

namespace {

// The upper limit first, then the lower one.
int32_t Limit(int32_t v, int32_t lo, int32_t hi)
{
    // The lower limit wins if the two contradict each other: Limit(5, 10, 3) gives 10.
    return std::max(std::min(v, hi), lo);
}

}  // namespace

void SizeConstraint::Constrain(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous) const
{
    int32_t w = Limit(bounds.getWidth(), mMinWidth, mMaxWidth);
    int32_t h = Limit(bounds.getHeight(), mMinHeight, mMaxHeight);
    if (w >= 1 && h >= 1 && mAspectRatio > 0.0) {
        const double oldRatio = previous.getHeight() < 1
                                    ? 0.0
                                    : std::abs(static_cast<double>(previous.getWidth()) / previous.getHeight());
        const double newRatio = std::abs(static_cast<double>(w) / h);
        // With a ratio of 2 and previous bounds of 200 x 100, a proposed 200 x 150 is relatively
        // taller, so the width follows: 300 x 150. A proposed 300 x 100 makes the height follow
        // instead, as does a previous height below 1.
        if (oldRatio > newRatio) {
            w = static_cast<int32_t>(h * mAspectRatio);
            if (w > mMaxWidth || w < mMinWidth) {
                w = Limit(w, mMinWidth, mMaxWidth);
                h = static_cast<int32_t>(w / mAspectRatio + 0.5);
            }
        } else {
            h = static_cast<int32_t>(w / mAspectRatio);
            if (h > mMaxHeight || h < mMinHeight) {
                h = Limit(h, mMinHeight, mMaxHeight);
                w = static_cast<int32_t>(h * mAspectRatio + 0.5);
            }
        }
    }
    bounds.setSize(w, h);
}

}  // namespace Korvane::JuceKorvaneLib
