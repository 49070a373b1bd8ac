// The oscillator modes the voice engine builds: one registry holding the
// native oscillators, the modelled oscillators and oscillator 2's processing
// modes (with oscillator 1's audio input). It is filled once, the first time
// it is asked for (thread-safe), always outside the audio thread: voices ask
// for it while they are constructed.
#pragma once

#include "osccommon/OscModeRegistry.h"

namespace Korvane::quirvel_main {

const OscModeRegistry& EngineOscModes();

}  // namespace Korvane::quirvel_main
