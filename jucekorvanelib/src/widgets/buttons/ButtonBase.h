#pragma once
// The base of every declarative button: a component with a toggle state that
// other widgets read and set only through these two operations, which every
// kind of button keeps in its own way.
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class ButtonBase : public DeclarativeUI::SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    virtual bool GetToggleState() const = 0;
    virtual void SetToggleState(bool on) = 0;
};

}  // namespace Korvane::JuceKorvaneLib
