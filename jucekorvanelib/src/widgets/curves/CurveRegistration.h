#pragma once
// The curve widgets' element names: the curve view and editor, the
// harmonic histogram, the organ-waveform drawer, the point, velocity and
// note curve editors, the velocity curves' browser and the mini file browser.
#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"

namespace Korvane::JuceKorvaneLib {

// With `legacyVelocityEditor` (the setting of the older products),
// "velocitycurveeditor" builds the older velocity editor that the browsable
// velocity editor holds when the builder's product name is the legacy one
// (DeclarativeUI::kLegacyProductName); otherwise, and for every other
// product, the point velocity editor.
void RegisterCurveElements(DeclarativeUI::ElementRegistry& registry, bool legacyVelocityEditor = false);

}  // namespace Korvane::JuceKorvaneLib
