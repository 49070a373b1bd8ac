#pragma once
// The widget classes that the actions talk to: the declarative `Button` and
// its parameter-bound `ButtonControlled` (from the button library), the
// `Combobox` (from the combobox library), and the legacy `Slider` of the knob
// library ("knob", "fader"), whose selector-facing part (its style's axis,
// the value it displays, the driven-by-selector and thumb-press flags) the
// click-and-drag selector drives.
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/buttons/ButtonControlled.h"
#include "jucekorvanelib/widgets/combobox/Combobox.h"
#include "jucekorvanelib/widgets/knobs/Slider.h"
