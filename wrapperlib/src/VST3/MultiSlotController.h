#pragma once
// The controller layer that adds the part slots of a multi to the base
// controller. It holds nothing yet: the product has one instrument slot.
#include "wrapperlib/VST3/BaseController.h"

namespace Korvane::WrapperLib {

class MultiSlotController : public BaseController
{
public:
    MultiSlotController() = default;
};

} // namespace Korvane::WrapperLib
