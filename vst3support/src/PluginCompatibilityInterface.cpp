/*
 * Defines the interface identifier of IPluginCompatibility for the linker.
 */
#include "vst3support/PluginCompatibilityInterface.h"

namespace Steinberg {
DEF_CLASS_IID(IPluginCompatibility)
} // namespace Steinberg
