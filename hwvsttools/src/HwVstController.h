#pragma once
// The hardware-link layer of the controller: between the multi-slot
// controller and the product controller. It adds nothing until the link to
// the hardware unit exists.
#include "VST3/MultiSlotController.h"

namespace Korvane::HwVstTools {

class HwVstController : public WrapperLib::MultiSlotController
{
public:
    HwVstController() = default;
};

} // namespace Korvane::HwVstTools
