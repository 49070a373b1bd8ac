#pragma once
// The value-shaping, interaction and display features.
#include "jucekorvanelib/widgets/sliders/features/WithCustomResetValue.h"
#include "jucekorvanelib/widgets/sliders/features/WithDiscretization.h"
#include "jucekorvanelib/widgets/sliders/features/WithHideOnDefaultValue.h"
#include "jucekorvanelib/widgets/sliders/features/WithHighlightedRegion.h"
#include "jucekorvanelib/widgets/sliders/features/WithMappedSensitivity.h"
#include "jucekorvanelib/widgets/sliders/features/WithMouseDownParam.h"
#include "jucekorvanelib/widgets/sliders/features/WithNotifyOnMouseUp.h"
#include "jucekorvanelib/widgets/sliders/features/WithParamConstrainer.h"
#include "jucekorvanelib/widgets/sliders/features/WithParamSum.h"
#include "jucekorvanelib/widgets/sliders/features/WithSwitch.h"
#include "jucekorvanelib/widgets/sliders/features/WithVaryingColor.h"
#include "jucekorvanelib/widgets/sliders/features/WithFaderRandomAndTooltip.h"
