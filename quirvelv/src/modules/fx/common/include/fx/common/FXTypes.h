// The thirteen effect types of a slot, and how effect libraries hand their
// types to the effect section.
//
// An effect library defines one registration function (declared below) that
// the section calls once per instance it builds; the function builds the
// instance of the requested type (a MacroQuirvFXModule, or the bit crusher
// itself) with its arena memory and returns it, or returns nullptr for a type
// it does not provide. The section keeps its placeholder where no library
// builds a type.
#pragma once

#include <cstdint>
#include <memory>

#include "fx/common/FXArenas.h"
#include "fx/common/IQuirvFXModule.h"

namespace Korvane::fw_dsp {
template <int Rate, int N, int Variant>
class Lfo;
}  // namespace Korvane::fw_dsp

namespace Korvane::quirvel_fx {

using EffectLfo = fw_dsp::Lfo<3000, 10, 1>;

enum FXType : int {
    kFxChorus = 0,
    kFxPhaser = 1,
    kFxFlanger = 2,
    kFxReverb = 3,         // one instance, shared
    kFxDelay = 4,          // one instance, shared
    kFxDistortion = 5,
    kFxBitCrusher = 6,
    kFx3BandEQ = 7,
    kFxPeakEQ = 8,
    kFxMultibandComp = 9,  // one instance, shared
    kFxSuperUnison = 10,
    kFxVocoderSelf = 11,   // one vocoder instance serves 11 and 12
    kFxVocoderExt = 12,
    kFxTypeCount = 13,
};

// True for the types of which the section builds one instance shared by the
// three slots.
constexpr bool IsSharedType(int type) noexcept
{
    return type == kFxReverb || type == kFxDelay || type == kFxMultibandComp || type == kFxVocoderSelf ||
           type == kFxVocoderExt;
}

// What the section asks a library for.
struct FXBuildRequest {
    int type;       // FXType; the vocoder is requested once, as kFxVocoderSelf
    int column;     // slot column 0..2 (0 for the shared types)
    FXArenas& arenas;
};

// What a library hands back.
struct FXBuildResult {
    std::unique_ptr<IQuirvFXModule> module;
    // The effect's LFO for the engine's transport updates (phaser and
    // flanger); nullptr otherwise.
    EffectLfo* lfo = nullptr;
};

// Defined by the effect libraries (chorus, flanger, phaser, super unison,
// bit crusher, vocoder in one; reverb, delay, distortion, multiband
// compressor, equalisers in the other). The section calls them only when the
// library is linked (it is told so by the build).
FXBuildResult BuildFxTypes1(const FXBuildRequest& request);
FXBuildResult BuildFxTypes2(const FXBuildRequest& request);

}  // namespace Korvane::quirvel_fx
