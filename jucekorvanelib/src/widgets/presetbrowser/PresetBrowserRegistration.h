#pragma once
#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"

namespace Korvane::JuceKorvaneLib {

// The preset browser's widgets: "editablebutton".
void RegisterPresetBrowserElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
