#pragma once
// The general widgets that the hardware panels use: the status bar that shows
// the progress of an update with its step text, and the top-level panel of
// pop-ups whose close-on-click behaviour an update switches off. Both are
// the panel library's.
#include "jucekorvanelib/widgets/panels/ATopLevelComponent.h"
#include "jucekorvanelib/widgets/panels/StatusBars.h"
