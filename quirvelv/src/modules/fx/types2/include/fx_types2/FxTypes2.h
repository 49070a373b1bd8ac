// The effect types of this library and how the effect section builds them:
//   type 3  reverb               ReverbFX        (reverb arena)
//   type 4  delay                DelayFX         (single-instance arena)
//   type 5  multi-distortion     MultiDistFX     (engine arena)
//   type 7  three-band equaliser Bus3BandEQFX    (no arena memory)
//   type 8  peak equaliser       DravelEQFX      (no arena memory)
//   type 9  multiband compressor MultiBandCompFX (engine arena)
// BuildFxTypes2 (fx/common/FXTypes.h) returns one instance of the requested
// type, or nothing for a type this library does not provide.
#pragma once

#include "fx/common/FXTypes.h"
#include "fx_types2/Dattorro.h"
#include "fx_types2/Delay.h"
#include "fx_types2/GantrelEQ.h"
#include "fx_types2/MultiBandComp.h"
#include "fx_types2/MultiDist.h"
#include "fx_types2/Types2Rows.h"
