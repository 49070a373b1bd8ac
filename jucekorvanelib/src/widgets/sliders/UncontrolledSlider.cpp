/*
 * Draws a bar for the value that derived classes supply and changes it by vertical drags. A press
 * stores the value and the pointer height, each move applies the step since the previous event,
 * and the release reads the value back.
 */
#include "jucekorvanelib/widgets/sliders/UncontrolledSlider.h"

#include <cmath>

namespace Korvane::JuceKorvaneLib {

void IUncontrolledSlider::mouseDown(const juce::MouseEvent& e)
{
    mDragging = true;
    mValue = GetValue();
    mAnchorY = e.getScreenY();
}

void IUncontrolledSlider::mouseDrag(const juce::MouseEvent& e)
{
    if (!mDragging)
        return;
    const int y = e.getScreenY();
    const int dy = y - mAnchorY;
    mAnchorY = y;
    const float lower = mBipolarRange ? -1.0f : 0.0f;
    // Screen y grows downwards, hence the minus: 10 pixels up give dy = -10 and add 0.1. The sum
    // builds on mValue, not on GetValue(), so a SetValue that rounds cannot swallow small steps.
    float v = mValue - static_cast<float>(dy) * 0.01f;
    if (v > 1.0f)
        v = 1.0f;
    else if (v < lower)
        v = lower;
    SetValue(v);
    mValue = v;
    repaint();
}

void IUncontrolledSlider::mouseUp(const juce::MouseEvent&)
{
    mDragging = false;
    mValue = GetValue();
}

juce::Rectangle<float> IUncontrolledSlider::GetBarRect(float v) const
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float a = std::fabs(v);
    if (mBarAlongY == 0) {
        if (!mBipolarRange)
            return {0.0f, 0.0f, a * w, h};
        // Bipolar bars start at the centre: v = -0.5 at width 200 gives len = 50, filling x from
        // 50 to 100.
        const float len = a * 0.5f * w;
        return v > 0.0f ? juce::Rectangle<float>(w / 2.0f, 0.0f, len, h) : juce::Rectangle<float>(w / 2.0f - len, 0.0f, len, h);
    }
    if (!mBipolarRange)
        return {0.0f, h - a * h, w, a * h};
    const float len = a * 0.5f * h;
    return v > 0.0f ? juce::Rectangle<float>(0.0f, h / 2.0f - len, w, len) : juce::Rectangle<float>(0.0f, h / 2.0f, w, len);
}

void IUncontrolledSlider::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    g.setColour(mBarColour);
    g.fillRect(GetBarRect(GetValue()));
    DrawBorder(g);
    DrawText(g);
}

}  // namespace Korvane::JuceKorvaneLib
