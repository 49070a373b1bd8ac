// Registration of the modelled oscillator modes.
#pragma once

#include "osccommon/OscModeRegistry.h"

namespace Korvane::quirvel_main {

// Enters every modelled mode this library builds into `registry`: virtual
// analog, waveshaper, two-operator FM, formants, chords, and (when the
// library holds them) speech, modal, Karplus string, noise and harmo.
void RegisterModelledOscModes(OscModeRegistry& registry);

// Provided by the sources under modes2/ (speech, modal, Karplus string,
// noise, harmo): enters those modes into `registry`. RegisterModelledOscModes
// calls it when a source file under modes2/src defines it.
void RegisterModelledOscModes2(OscModeRegistry& registry);

// The three descriptor rows every modelled mode uses: linear over the unit
// range, default raw value 0.
extern const fw_dsp::MappedParam kModelledDescriptorRows[3];

}  // namespace Korvane::quirvel_main
