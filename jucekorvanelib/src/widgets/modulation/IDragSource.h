#pragma once
// How a dragged component is known as a modulation source.
#include <cstdint>

namespace juce {
class Component;
}

namespace Korvane::JuceKorvaneLib {

class IDragSource
{
public:
    virtual void EndDrag() = 0;
    virtual uint8_t GetSourceIndex() = 0;
    // During a drag: the last drag position lies inside the component.
    virtual bool IsMouseOver(juce::Component* component) = 0;
    virtual bool IsSubsystem() = 0;
    virtual ~IDragSource() = default;
};

}  // namespace Korvane::JuceKorvaneLib
