// Registration of the native oscillator types (basic waves, super wave,
// saw-x, bass, harm, wavetable, sample and the seven granular types) in a
// mode registry, with each type's descriptor rows (mapping, range, default).
#pragma once

#include "mapping/Mappings.h"
#include "osccommon/OscModeRegistry.h"

namespace Korvane::quirvel_main {

// Concrete classes at the voice rate (32-sample blocks at 96 kHz; samples at
// 32 kHz) as the mode bank builds them.
template <int B, int R> class QuirvBasicWaves;
template <int B, int R> class QuirvSuperWave;
template <int B, int R> class QuirvSawX;
template <int B, int R> class QuirvBass;
template <int B, int R> class QuirvHarm;
template <int B, int R> class QuirvWavetable;
template <int B, int R, int SR> class QuirvSample;
template <int B, int R, int SR> class QuirvGrainCloud;
template <int B, int R, int SR> class QuirvGrainHit;
template <int B, int R, int SR> class QuirvGrainFrozen;
template <int B, int R, int SR> class QuirvGrainSkan;
template <int B, int R, int SR> class QuirvGrainParticle;
template <int B, int R, int SR> class QuirvGrainLick;
template <int B, int R, int SR> class QuirvGrainRaster;

// The descriptor rows of a native mode (OscModeParamCount(id) rows), null
// for a mode that is not native.
const fw_dsp::MappedParam* NativeOscDescriptors(OscModeId id) noexcept;

// Registers the fourteen native modes.
void RegisterNativeOscModes(OscModeRegistry& registry);

}  // namespace Korvane::quirvel_main
