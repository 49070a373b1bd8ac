#pragma once
// A minimal drawn slider that is not bound to a parameter controller: its
// value is read and written through two operations that derived classes
// implement. It shows the value as a filled bar and changes it by vertical
// drags (one pixel up adds 0.01).
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class IUncontrolledSlider : public DeclarativeUI::SmartComponent
{
public:
    explicit IUncontrolledSlider(const std::string& name) : SmartComponent(name) {}

    virtual float GetValue() = 0;
    virtual void SetValue(float value) = 0;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void PaintContent(juce::Graphics& g) override;
    // The filled bar for a value.
    juce::Rectangle<float> GetBarRect(float value) const;

    bool mBipolarRange = false;
    int mBarAlongY = 0;
    juce::Colour mBarColour{0xFF00FFFFu};
    bool mDragging = false;
    float mValue = -1.0f;
    int mAnchorY = 0;
};

}  // namespace Korvane::JuceKorvaneLib
