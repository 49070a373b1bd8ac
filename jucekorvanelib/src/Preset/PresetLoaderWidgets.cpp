#include "jucekorvanelib/Preset/PresetLoaderWidgets.h"
