#pragma once
// The value-shaping, interaction and display features.
#include "widgets/sliders/features/WithCustomResetValue.h"
#include "widgets/sliders/features/WithDiscretization.h"
#include "widgets/sliders/features/WithHideOnDefaultValue.h"
#include "widgets/sliders/features/WithHighlightedRegion.h"
#include "widgets/sliders/features/WithMappedSensitivity.h"
#include "widgets/sliders/features/WithMouseDownParam.h"
#include "widgets/sliders/features/WithNotifyOnMouseUp.h"
#include "widgets/sliders/features/WithParamConstrainer.h"
#include "widgets/sliders/features/WithParamSum.h"
#include "widgets/sliders/features/WithSwitch.h"
#include "widgets/sliders/features/WithVaryingColor.h"
#include "widgets/sliders/features/WithFaderRandomAndTooltip.h"
