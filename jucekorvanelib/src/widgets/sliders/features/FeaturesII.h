#pragma once
// The fader, magnetism, feedback, secondary-parameter and modulation-display
// features.
#include "jucekorvanelib/widgets/sliders/features/WithMagnetism.h"
#include "jucekorvanelib/widgets/sliders/features/WithFader.h"
#include "jucekorvanelib/widgets/sliders/features/WithFeedback.h"
#include "jucekorvanelib/widgets/sliders/features/WithModulationDisplay.h"
