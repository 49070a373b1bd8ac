// The native oscillator types of the slots and their registration.
#pragma once

#include "oscnative/BasicWaves.h"
#include "oscnative/GrainModes.h"
#include "oscnative/HarmBass.h"
#include "oscnative/RegisterNativeOscModes.h"
#include "oscnative/SamplePlayer.h"
#include "oscnative/SuperWave.h"
#include "oscnative/Wavetable.h"
