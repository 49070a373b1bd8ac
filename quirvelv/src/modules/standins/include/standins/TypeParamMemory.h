// The per-type parameter memory lives with the oscillator slot; this header
// only keeps the old include path working for modules that still use it.
#pragma once

#include "../../../oscslot/include/oscslot/TypeParamMemory.h"
