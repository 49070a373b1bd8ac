// Oscillator 2's processing modes (FM/ring modulation, multimode, surgeon,
// comb and phaser filters, destroy) and oscillator 1's audio input, as slot
// modes, and the function that registers them with a mode registry.
#pragma once

#include "osccommon/OscModeRegistry.h"
#include "oscprocessing/CombFilter.h"
#include "oscprocessing/Destroy.h"
#include "oscprocessing/FMRM.h"
#include "oscprocessing/MultiModeFilter.h"
#include "oscprocessing/PhaserFilter.h"
#include "oscprocessing/SurgeonFilter.h"

namespace Korvane::quirvel_main {

template <int B, int R>
class QuirvFMRM : public QuirvMode<fw_dsp::FMRM<B, R>> {
public:
    using QuirvMode<fw_dsp::FMRM<B, R>>::QuirvMode;
};

template <int B, int R>
class QuirvMultiModeFilter : public QuirvMode<fw_dsp::MultiModeFilter<B, R>> {
public:
    using QuirvMode<fw_dsp::MultiModeFilter<B, R>>::QuirvMode;
};

template <int B, int R>
class QuirvSurgeonFilter : public QuirvMode<fw_dsp::SurgeonFilter<B, R>> {
public:
    using QuirvMode<fw_dsp::SurgeonFilter<B, R>>::QuirvMode;
};

template <int B, int R>
class QuirvCombFilter : public QuirvMode<fw_dsp::CombFilter<B, R>> {
public:
    using QuirvMode<fw_dsp::CombFilter<B, R>>::QuirvMode;
};

template <int B, int R>
class QuirvPhaserFilter : public QuirvMode<fw_dsp::PhaserFilter<B, R>> {
public:
    using QuirvMode<fw_dsp::PhaserFilter<B, R>>::QuirvMode;
};

template <int B, int R>
class QuirvDestroy : public QuirvMode<fw_dsp::Destroy<B, R>> {
public:
    using QuirvMode<fw_dsp::Destroy<B, R>>::QuirvMode;
};

template <int B, int R>
class QuirvAudioIn : public QuirvMode<fw_dsp::DestroyAudioIn<B, R>> {
public:
    using QuirvMode<fw_dsp::DestroyAudioIn<B, R>>::QuirvMode;
};

// The descriptor rows (mapping, range, default raw value) of a processing
// mode, OscModeParamCount(id) of them; null for modes of other families.
const fw_dsp::MappedParam* ProcessingModeDescriptors(OscModeId id) noexcept;

// The two descriptor rows of the engine's audio-input gain stage AudioIn<32>:
// gain (linear, -12..+12 dB) and boost switch (linear unit row).
const fw_dsp::MappedParam* AudioInGainDescriptors() noexcept;

// Registers the seven processing modes (FMRM, Destroy, SurgeonFilter,
// MultiModeFilter, CombFilter, PhaserFilter, AudioIn) at 32 samples / 96 kHz.
void RegisterProcessingOscModes(OscModeRegistry& registry);

}  // namespace Korvane::quirvel_main
