#pragma once
// The interface of a widget that shows and edits the modulation of one
// destination of the modulation matrix (a slider's modulation display, a
// modulable button). The modulation manager finds its destination widgets
// through it.
#include <cstddef>

namespace Korvane::JuceKorvaneLib {

class ModulationManagerDest
{
public:
    virtual ~ModulationManagerDest() = default;
    // Index, in the widget's own parameter list, of the entry that shows the
    // modulation amount.
    virtual int GetModAmountParamIndex() = 0;
    // Index of the entry bound to the cell's activated parameter; -1: none.
    virtual int GetModActivatedParamIndex() = 0;
    // Index of the entry bound to the destination's assigned parameter; -1: none.
    virtual int GetDestAssignedParamIndex() = 0;
    // Called once when the widget is registered, with its destination index.
    virtual void SetDestIndex(std::size_t index) = 0;
    // The amount value that means no modulation.
    virtual float GetNeutralModAmount() = 0;
    // Whether the source shown now may modulate this destination.
    virtual void SetModulationAvailable(bool available) = 0;
};

}  // namespace Korvane::JuceKorvaneLib
