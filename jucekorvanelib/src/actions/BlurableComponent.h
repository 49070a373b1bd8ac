#pragma once
// The least form of the component that shows a directional motion blur of
// itself: the state a sliding page's controller drives (blur amount and
// axis, the blocked clicks while blurred, the repaint requests). Drawing the
// blurred snapshot comes with the full widget.
#include <cstdint>
#include <string>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class BlurableComponent : public DeclarativeUI::SmartComponent
{
public:
    enum BlurMode : int32_t
    {
        kBlurOff = 0,
        kBlurHorizontal = 1,
        kBlurVertical = 2,
        kBlurBoth = 3,
    };

    using SmartComponent::SmartComponent;

    // Blurs along the axis by the amount in pixels. The first call of a blur
    // blocks the clicks of the component and its children and asks for a
    // fresh snapshot; a different amount or axis asks for a redraw.
    void SetMotionBlur(float amount, BlurMode mode);
    // Ends the blur: the clicks come back as they were, and a redraw is
    // asked when a blur was shown.
    void ClearMotionBlur();

    float GetBlurSize() const { return mBlurSize; }
    BlurMode GetBlurMode() const { return mBlurMode; }
    bool IsRedrawNeeded() const { return mRedrawNeeded; }
    bool IsCapturePending() const { return mCapturePending; }
    // The drawing pass took the snapshot and drew it.
    void MarkDrawn()
    {
        mCapturePending = false;
        mRedrawNeeded = false;
    }

private:
    bool mRedrawNeeded = false;
    bool mSavedInterceptsClicks = true;
    bool mSavedChildrenClicks = true;
    bool mBlurring = false;
    bool mCapturePending = false;
    float mBlurSize = 0.0f;
    BlurMode mBlurMode = kBlurOff;
};

}  // namespace Korvane::JuceKorvaneLib
