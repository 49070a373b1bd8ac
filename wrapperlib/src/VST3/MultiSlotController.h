#pragma once
// The controller layer between the base controller and the hardware link.
// The product has one instrument slot, which the base controller serves
// (its slot count stays 1), so this layer keeps no part slots of its own.
#include "wrapperlib/VST3/BaseController.h"

namespace Korvane::WrapperLib {

class MultiSlotController : public BaseController
{
public:
    MultiSlotController() = default;
};

} // namespace Korvane::WrapperLib
