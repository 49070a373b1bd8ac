// The voice engine's gain stage of the external audio input, AudioIn<32>,
// lives with oscillator 1's audio-input mode; this header gives it under the
// voice engine's include path.
#pragma once

#include "oscprocessing/Destroy.h"
