/*
 * Creates the effect for the requested type, passing it arenas from the request, and exposes the
 * LFO of the phaser and flanger. Other types leave the result as constructed.
 */
#include <memory>

#include "fx_types1/FxTypes1.h"

namespace Korvane::quirvel_fx {

FXBuildResult BuildFxTypes1(const FXBuildRequest& request)
{
    FXBuildResult result;
    FXArenas& arenas = request.arenas;
    switch (request.type) {
    case kFxChorus:
        result.module = std::make_unique<ChorusEffect>(arenas.engine);
        break;
    case kFxPhaser: {
        auto m = std::make_unique<PhaserEffect>(arenas.engine);
        // Moving the owning pointer leaves the effect in place, so this address holds for the
        // module's lifetime.
        result.lfo = &m->inner.lfo;
        result.module = std::move(m);
        break;
    }
    case kFxFlanger: {
        auto m = std::make_unique<FlangerEffect>(arenas.triple);
        result.lfo = &m->inner.TransportLfo();
        result.module = std::move(m);
        break;
    }
    case kFxBitCrusher:
        result.module = std::make_unique<BitCrusherEffect>(arenas.engine);
        break;
    case kFxSuperUnison:
        result.module = std::make_unique<SuperUnisonEffect>(arenas.triple, arenas.engine);
        break;
    // Both types share one class; the mode is not set here.
    case kFxVocoderSelf:
    case kFxVocoderExt:
        result.module = std::make_unique<VocoderEffect>(arenas.engine);
        break;
    default:
        break;
    }
    return result;
}

}  // namespace Korvane::quirvel_fx
