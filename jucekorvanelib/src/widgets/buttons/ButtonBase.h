#pragma once
// The base of every declarative button: a component with a toggle state that
// other widgets read and set only through these two operations. The stored
// state is the behaviour of a plain button; the image button overrides both.
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class ButtonBase : public DeclarativeUI::SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    virtual bool GetToggleState() const { return mToggleState; }
    virtual void SetToggleState(bool on) { mToggleState = on; }

private:
    bool mToggleState = false;
};

}  // namespace Korvane::JuceKorvaneLib
