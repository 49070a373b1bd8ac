// The effect types of this library and the wrappers the effect section
// holds for them:
//   type 0  ChorusFX<16,48000>       (MacroQuirvFXModule over QuirvChorus)
//   type 1  PhaserFX<16,48000>       (MacroQuirvFXModule over QuirvPhaser)
//   type 2  FlangerFX<16,48000>      (MacroQuirvFXModule over QuirvFlanger<16,48000,3,1>)
//   type 6  QuirvBitCrusher<16,48000> (no wrapper)
//   type 10 SuperUnisonFX<16,48000>  (MacroQuirvFXModule over QuirvSuperUnison)
//   types 11, 12 VocoderFX<16,48000> (MacroQuirvFXModule over QuirvVocoder; one instance)
// BuildFxTypes1 (fx/common/FXTypes.h) builds any of them with its arena memory.
#pragma once

#include "fx/common/FXTypes.h"
#include "fx_types1/BitCrusher.h"
#include "fx_types1/Chorus.h"
#include "fx_types1/Phaser.h"
#include "fx_types1/SuperUnison.h"
#include "fx_types1/Vocoder.h"

namespace Korvane::quirvel_fx {

using ChorusEffect = ChorusFX<16, 48000>;
using PhaserEffect = PhaserFX<16, 48000>;
using FlangerEffect = FlangerFX<16, 48000>;
using BitCrusherEffect = QuirvBitCrusher<16, 48000>;
using SuperUnisonEffect = SuperUnisonFX<16, 48000>;
using VocoderEffect = VocoderFX<16, 48000>;

// Arena bytes one instance of each type takes (allocations rounded to 16).
inline constexpr std::uint32_t kChorusEngineBytes = 17440;      // 2 x (3872 + 4832) + 2 x 16
inline constexpr std::uint32_t kFlangerTripleBytes = 1664;      // 2 x 800 + 4 x 16
inline constexpr std::uint32_t kPhaserEngineBytes = 192;        // 3 x 64
inline constexpr std::uint32_t kBitCrusherEngineBytes = 64;
inline constexpr std::uint32_t kSuperUnisonTripleBytes = 11584; // 2 x 5792
inline constexpr std::uint32_t kSuperUnisonEngineBytes = 128;
inline constexpr std::uint32_t kVocoderEngineBytes = 80;

}  // namespace Korvane::quirvel_fx
