// One voice of the six-voice engine: two oscillator slots playing modules of
// the voice's type-module set, the oscillator mixer and two layers of
// modulation sources (LFO 1, LFO 2, ADSR envelope, cycling envelope each),
// plus the AHR envelope that gives the amplifier level in paraphonic mode.
// The voice renders the oscillator part of the signal path and a filter
// modulation signal; filter, level and pan are applied by the engine frame.
//
// Nine inputs: 0 paraphonic, 1 oscillator-1 type, 2 oscillator-2 type,
// 3 oscillator-1 level, 4 filter-modulation amount, 5 cutoff, 6 resonance,
// 7 unused, 8 amplifier level.
#pragma once

#include <cstdint>

#include "framework/Smoothers.h"
#include "mapping/Mappings.h"
#include "modsources/ADSREnvelope.h"
#include "modsources/CycEnv.h"
#include "modsources/QuirvAHRParaEnv.h"
#include "modsources/QuirvLFO.h"
#include "modsources/StepShaper.h"
#include "oscslot/OscMixer.h"
#include "oscslot/QuirvOscSlot.h"
#include "voicematrix/BaseModule.h"
#include "voicematrix/VoiceLink.h"
#include "voiceengine/TypeModuleSet.h"
#include "voicesupport/ModuleAllocator.h"
#include "voicesupport/SampleMemory.h"

namespace Korvane::quirvel_main {

struct VoiceParams {
    enum : int {
        kParaphonic = 0,
        kOsc1Type = 1,
        kOsc2Type = 2,
        kOsc1Level = 3,
        kFilterModAmount = 4,
        kCutoff = 5,
        kResonance = 6,
        kUnused = 7,
        kAmpLevel = 8,
        kCount = 9,
    };
    // Stored type indices before the first bind (no input value gives them).
    static constexpr std::uint16_t kNoSlot1Type = 24;
    static constexpr std::uint16_t kNoSlot2Type = 30;

    static constexpr int Osc1TypeIndex(std::uint32_t raw) noexcept { return static_cast<int>((raw * 24u + 11u) >> 16); }
    static constexpr int Osc2TypeIndex(std::uint32_t raw) noexcept { return static_cast<int>((raw * 30u + 14u) >> 16); }
};

template <int Block, int Rate, int Oscs>
class Voice;

template <>
class Voice<32, 96000, 2> : public fw_dsp::BaseModule<1, 1, 32, 9, float>, public VoiceParams, public IVoiceLink {
public:
    static constexpr int kBlock = 32;
    using Slot = QuirvOscSlot<32, 96000>;
    using Mixer = OscMixer<32, 96000>;
    using Lfo = QuirvLFO<3000>;
    using Adsr = fw_dsp::ADSREnvelope<3000>;
    using CycEnvelope = QuirvCycEnv<3000>;
    using Ahr = QuirvAHRParaEnv<3000>;
    using Ramp = fw_dsp::SmootherInterp<float, 96000, 32>;

    // `work` gives the voice's block buffers and the mixer's gain buffer,
    // `slot1` and `slot2` the work buffers of the two oscillator slots.
    // `table` is the engine's descriptor table (all 259 slots); `shapers`
    // points at the two step shapers (LFO 1 reads the first, LFO 2 the
    // second). Every oscillator mode of the engine registry is built here for
    // both slots (EngineOscModes), on its rows of `oscTable`, the engine's
    // oscillator descriptor table (null: the rows its library registered).
    // Throws std::bad_alloc when an allocator runs out.
    Voice(IAllocator& work, IAllocator& slot1, IAllocator& slot2, const SampleMemory* resources,
          const fw_dsp::MappedParam* table, fw_dsp::StepShaper* shapers,
          const fw_dsp::MappedParam* oscTable = nullptr);
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;
    ~Voice() override = default;

    // Defaults and InitParams of every child (the voice's own nine inputs are
    // loaded by the owner beforehand).
    void InitParams() noexcept override;
    void Clear() noexcept override;
    void ApplyParams() noexcept override;

    // Makes type `type` the current module of slot `slot` (1 or 2); nothing
    // happens when that module is already in use.
    void BindModule(int slot, int type) noexcept;
    // 32 samples: oscillator mix into `out`, filter modulation into `fm`.
    void RenderBlock(const float* in, float* out, float* fm) noexcept;
    // A block whose output nobody reads (the voice is silent): when both
    // oscillator modes can skip a block, the voice advances every state
    // RenderBlock advances without computing the block; the voice's own
    // buffers then keep the previous block.
    bool CanSkipBlock() const noexcept { return slot1_.bound->CanSkip() && slot2_.bound->CanSkip(); }
    void SkipBlock() noexcept;
    // One 3,000 Hz tick of every modulation source of both layers.
    void TickModulation() noexcept;
    void SetLastLayer(std::uint8_t layer) noexcept { lastLayer_ = layer; }
    void SetFreeRun(bool on) noexcept { types_.SetFreeRun(on); }

    // --- IVoiceLink ---
    bool Paraphonic() const noexcept override { return paraphonic_; }
    void SetOscBaseNote(int osc, float note) noexcept override { SlotOf(osc).SetBaseNote(note); }
    void SetOscStartPhase(int osc, float phase) noexcept override { SlotOf(osc).SetStartPhase(phase); }
    PitchComputer& OscPitchComputer(int osc) noexcept override { return SlotOf(osc).pitch; }
    void OscGate(int osc, bool on) noexcept override { SlotOf(osc).bound->Gate(on); }
    void RetriggerLfo(int layer, int lfo) noexcept override { lfo_[lfo][layer].Retrigger(); }
    bool LfoCycleEnded(int layer, int lfo) const noexcept override { return lfo_[lfo][layer].CycleEnded(); }
    void RetriggerCycEnv(int layer) noexcept override { cyc_[layer].Retrigger(); }
    void CycEnvGateOff(int layer) noexcept override { cyc_[layer].GateOff(); }
    bool CycEnvCycleEnded(int layer) const noexcept override;
    void AdsrGateOn(int layer) noexcept override { adsr_[layer].GateOn(); }
    void AdsrGateOff(int layer) noexcept override { adsr_[layer].GateOff(); }
    void AdsrKill(int layer) noexcept override { adsr_[layer].HardStop(); }
    void ClearLayerSources(int layer) noexcept override;
    void AhrStart() noexcept override { ahr_.NoteStart(); }
    void AhrRelease() noexcept override { ahr_.NoteEnd(); }
    void AhrClear() noexcept override { ahr_.Clear(); }

    // --- children ---
    Slot& SlotOf(int osc) noexcept { return osc == 0 ? slot1_ : slot2_; }
    const Slot& SlotOf(int osc) const noexcept { return osc == 0 ? slot1_ : slot2_; }
    Mixer& OscillatorMixer() noexcept { return mixer_; }
    Lfo& LfoOf(int lfo, int layer) noexcept { return lfo_[lfo][layer]; }
    const Lfo& LfoOf(int lfo, int layer) const noexcept { return lfo_[lfo][layer]; }
    Adsr& AdsrOf(int layer) noexcept { return adsr_[layer]; }
    const Adsr& AdsrOf(int layer) const noexcept { return adsr_[layer]; }
    CycEnvelope& CycEnvOf(int layer) noexcept { return cyc_[layer]; }
    const CycEnvelope& CycEnvOf(int layer) const noexcept { return cyc_[layer]; }
    Ahr& AhrEnvelope() noexcept { return ahr_; }
    TypeModuleSet& Types() noexcept { return types_; }

    // --- state readers ---
    std::uint16_t Slot1Type() const noexcept { return slot1Type_; }
    std::uint16_t Slot2Type() const noexcept { return slot2Type_; }
    bool FeedsOsc2() const noexcept { return feedsOsc2_; }
    bool ScaleBefore() const noexcept { return scaleBefore_; }
    float Osc1LevelTarget() const noexcept { return levelTarget_; }
    float FilterModAmount() const noexcept { return fmAmount_; }
    std::uint8_t LastLayer() const noexcept { return lastLayer_; }
    const float* Osc1Buffer() const noexcept { return osc1_; }
    const float* Osc2Buffer() const noexcept { return osc2_; }

    // Clamps the filter-modulation block to the limits the cutoff allows.
    static void LimitFilterModulation(float* fm, float cutoff, float amount) noexcept;

private:
    static float* TakeBlock(IAllocator& work);

    Slot slot1_;
    Slot slot2_;
    Mixer mixer_;
    Lfo lfo_[2][2];  // [LFO 1, LFO 2][layer]
    Adsr adsr_[2];
    CycEnvelope cyc_[2];
    Ahr ahr_;
    TypeModuleSet types_;

    bool paraphonic_ = false;
    std::uint16_t slot1Type_ = kNoSlot1Type;
    std::uint16_t slot2Type_ = kNoSlot2Type;
    bool feedsOsc2_ = false;
    bool scaleBefore_ = true;
    float levelTarget_ = 1.0f;
    float fmAmount_ = 0.0f;

    float* osc1_ = nullptr;
    float* osc2_ = nullptr;
    float* osc2In_ = nullptr;
    float* levelBuf_ = nullptr;
    float* fmBuf_ = nullptr;
    Ramp levelRamp_;
    Ramp fmRamp_;
    std::uint8_t lastLayer_ = 0;
};

using EngineVoice = Voice<32, 96000, 2>;

}  // namespace Korvane::quirvel_main
