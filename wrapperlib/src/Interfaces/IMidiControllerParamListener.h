#pragma once
// The listener base of the controller keyboard's screens and buttons that
// follow instrument parameters. Besides hearing changes, it turns a value
// into what a screen shows: the index of the item a discrete value selects,
// or the value's display text.
#include <cstdint>
#include <string>

#include "wrapperlib/Interfaces/IParamManager.h"
#include "wrapperlib/Params/IParamListener.h"

namespace Korvane::WrapperLib {

class IMidiControllerParamListener : public IParamListener
{
public:
    // `controller` answers the descriptor lookups; it outlives the listener.
    explicit IMidiControllerParamListener(const IParamManager& controller) : mController(controller) {}

    // The item index that `value` selects (the integer part of items x value,
    // within the list); -1 with a warning for a parameter without items.
    int32_t GetDiscreteIndex(uint32_t id, const ParamValue& value) const;
    // The selected item's name, or the plain value in the descriptor's display
    // precision; with `withUnit` the descriptor's unit follows after a space.
    std::string GetValueText(uint32_t id, const ParamValue& value, bool withUnit) const;
    // The value as a keyboard's controller value, 0..127.
    int32_t GetMidiValue(uint32_t id, const ParamValue& value) const;

protected:
    const IParamManager& GetController() const noexcept { return mController; }

private:
    const IParamManager& mController;
};

} // namespace Korvane::WrapperLib
