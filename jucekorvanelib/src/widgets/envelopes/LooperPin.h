#pragma once
// The loop pins of an envelope: a start and an end pin on the top edge of
// the editor, reporting their gestures to the editor, and the loop style
// (pin size, colours, whether a loop may be empty or end on the last point)
// with the painting of the band between them.
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class SShared;
}

class LooperPin : public DeclarativeUI::SmartComponent
{
public:
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void PinPressed(int pinIndex) = 0;
        virtual void PinReleased(int pinIndex) = 0;
        virtual void PinDragged(int pinIndex, juce::Point<int> position) = 0;
    };

    LooperPin(const std::string& name, int pinIndex, Owner* owner);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    int mPinIndex{};  // 0 start, 1 end
    Owner* mOwner{};
    juce::Point<int> mDragStart;
};

class LooperPinAttributes
{
public:
    // Reads the loop style from the node, then its predefined style; an
    // absent attribute keeps the current value.
    void InitFromXML(const XmlNode* node, DeclarativeUI::SShared& shared);
    // The band between the pins, the two loop lines and the pin markers.
    void PaintLoop(const LooperPin& start, const LooperPin& end, juce::Graphics& g, float height, float offset) const;

    float mPinSize = 0.07f;  // side of a pin as a fraction of the editor height
    juce::Colour mPinColour{0xFFFFFFFFu};
    juce::Colour mLoopColour{0xFFFF0000u};
    bool mSupportEmptyLoop = false;
    bool mLoopOnLastPoint = false;
    float mPinLineSize = 1.77f;
};

}  // namespace Korvane::JuceKorvaneLib
