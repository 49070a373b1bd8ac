#include "jucekorvanelib/actions/BlurableComponent.h"

namespace Korvane::JuceKorvaneLib {

void BlurableComponent::SetMotionBlur(float amount, BlurMode mode)
{
    if (!mBlurring) {
        getInterceptsMouseClicks(mSavedInterceptsClicks, mSavedChildrenClicks);
        setInterceptsMouseClicks(false, false);
        mBlurring = true;
        mCapturePending = true;
        mRedrawNeeded = true;
    }
    if (amount != mBlurSize || mode != mBlurMode) {
        mBlurSize = amount;
        mBlurMode = mode;
        mRedrawNeeded = true;
        repaint();
    }
}

void BlurableComponent::ClearMotionBlur()
{
    if (mBlurring) {
        setInterceptsMouseClicks(mSavedInterceptsClicks, mSavedChildrenClicks);
        mBlurring = false;
        mCapturePending = false;
    }
    if (mBlurMode != kBlurOff) {
        mRedrawNeeded = true;
        repaint();
    }
    mBlurMode = kBlurOff;
    mBlurSize = 0.0f;
}

}  // namespace Korvane::JuceKorvaneLib
