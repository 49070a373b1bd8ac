#pragma once
// Parameter access that several actions share: the text form of a data
// parameter.
#include <cstdint>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib::Actions {

// The bytes of a data parameter as a text, up to the first zero byte.
std::string DataTextOf(const DeclarativeUI::IParameterController& controller);

}  // namespace Korvane::JuceKorvaneLib::Actions
