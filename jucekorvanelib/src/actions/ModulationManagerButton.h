#pragma once
// What the modulation manager needs of a source title or a destination
// select button besides its parameter binding (an IViewControlled whose
// entry 0 is the current-source or current-destination selector): the value
// its on state gives that selector, and its inactive background colour (what
// its slot "SetBackgroundColorInactive" sets). The parameter-bound button
// widget implements it.
#include <cstdint>

namespace Korvane::JuceKorvaneLib {

class ModulationManagerButton
{
public:
    virtual ~ModulationManagerButton() = default;
    // The normalized value the button gives its parameter when switched on.
    virtual void SetStateOnValue(float value) = 0;
    // Stores the colour (32-bit ARGB) as the inactive background colour,
    // applies it when the button is not on, and repaints.
    virtual void SetBackgroundColorInactive(uint32_t colour) = 0;
};

}  // namespace Korvane::JuceKorvaneLib
