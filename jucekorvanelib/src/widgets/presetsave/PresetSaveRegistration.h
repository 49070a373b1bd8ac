#pragma once
#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"

namespace Korvane::JuceKorvaneLib {

// The preset save widgets: "preset-save-popup".
void RegisterPresetSaveElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
