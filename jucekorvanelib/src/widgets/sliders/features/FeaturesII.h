#pragma once
// The fader, magnetism, feedback, secondary-parameter and modulation-display
// features.
#include "widgets/sliders/features/WithMagnetism.h"
#include "widgets/sliders/features/WithFader.h"
#include "widgets/sliders/features/WithFeedback.h"
#include "widgets/sliders/features/WithModulationDisplay.h"
