#pragma once
// The product's controller: one per plug-in instance.
#include "HwVstController.h"

namespace Korvane::Quirvel {

class QuirvelController : public HwVstTools::HwVstController
{
public:
    QuirvelController() = default;
};

} // namespace Korvane::Quirvel
