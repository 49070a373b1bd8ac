#pragma once
#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"

namespace Korvane::JuceKorvaneLib {

// The playlist views: "playlistsmenu", "newplaylistbutton",
// "playlistcomponent", "liveplaylistpanel" and "liveplaylistcomponent".
void RegisterUserPresetsElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
