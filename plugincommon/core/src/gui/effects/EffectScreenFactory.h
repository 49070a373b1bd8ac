#pragma once
// The creator of the effect screens by element name, for the product
// builder's component hook: null for a name it does not know, so that the
// caller can try other creators.
#include <string>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {
class SShared;
}

namespace Korvane::PluginCommon {

// Throws CException for a description the screen refuses.
JuceKorvaneLib::DeclarativeUI::SmartComponent* CreateEffectScreen(const std::string& elementName,
                                                                  const JuceKorvaneLib::XmlNode* node,
                                                                  const std::string& name,
                                                                  JuceKorvaneLib::DeclarativeUI::SShared& shared);

}  // namespace Korvane::PluginCommon
