/*
 * Builds the effect module that matches the requested type and hands it the memory arena it works
 * from, where it takes one.
 */
#include "fx_types2/FxTypes2.h"

namespace Korvane::quirvel_fx {

FXBuildResult BuildFxTypes2(const FXBuildRequest& request)
{
    FXBuildResult result;
    switch (request.type) {
    case kFxReverb: result.module = std::make_unique<ReverbFX>(request.arenas.reverb); break;
    case kFxDelay: result.module = std::make_unique<DelayFX>(request.arenas.single); break;
    case kFxDistortion: result.module = std::make_unique<MultiDistFX>(request.arenas.engine); break;
    case kFx3BandEQ: result.module = std::make_unique<Bus3BandEQFX>(); break;
    case kFxPeakEQ: result.module = std::make_unique<DravelEQFX>(); break;
    case kFxMultibandComp: result.module = std::make_unique<MultiBandCompFX>(request.arenas.engine); break;
    // An unlisted type assigns no module, so result.module keeps the value FXBuildResult gave it.
    default: break;
    }
    return result;
}

}  // namespace Korvane::quirvel_fx
