/*
 * Renders one voice in blocks of 32 samples. Slot 1 processes the input, its output feeds slot 2,
 * and the mixer gains both before they are added; one of the two oscillators also supplies the
 * filter modulation block. ApplyParams turns changed parameters into module bindings, flags and
 * ramp targets, which RenderBlock then reads. SkipBlock moves the slots, ramps and mixer gains on
 * without making audio, and TickModulation advances the envelopes and LFOs separately from both.
 */
#include "voiceengine/Voice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "voiceengine/EngineOscModes.h"
#include "voiceengine/VoiceTableLayout.h"
#include "voicesupport/BlockOps.h"

namespace Korvane::quirvel_main {

namespace {

constexpr std::uint32_t kBlockBytes = 32 * sizeof(float);

// Hands the shared sample / wavetable record to a slot's current module:
// the data and its size while the record is valid, null and 0 otherwise (a
// stale size without data would let a mode read through a null pointer).
void HandData(QuirvOscSlot<32, 96000>& slot) noexcept
{
    const SampleMemory* r = slot.resources;
    const bool valid = r != nullptr && r->valid != 0 && r->read != nullptr;
    slot.bound->SetResources(valid ? r->read : nullptr, valid ? static_cast<std::uint32_t>(r->length) : 0u);
}

void Multiply(float* x, const float* g) noexcept
{
    blockops::Multiply(x, x, g, 32);
}

}  // namespace

// Nothing here frees the block, so its memory stays with the allocator. A failed allocation
// throws, which abandons the voice's construction.
float* EngineVoice::TakeBlock(IAllocator& work)
{
    void* p = work.Allocate(kBlockBytes);
    if (p == nullptr)
        throw std::bad_alloc();
    float* f = static_cast<float*>(p);
    std::fill(f, f + 32, 0.0f);
    return f;
}

// With a null table the LFOs and envelopes fall back to their own default descriptors. With a
// table, both instances of a kind read the same rows, so the layers share one set of ranges.
EngineVoice::Voice(IAllocator& work, IAllocator& slot1, IAllocator& slot2, const SampleMemory* resources,
                   const fw_dsp::MappedParam* table, fw_dsp::StepShaper* shapers,
                   const fw_dsp::MappedParam* oscTable)
    : BaseModule(VoiceTableLayout::Run(table, VoiceTableLayout::kVoice)),
      slot1_(slot1, resources, VoiceTableLayout::Run(table, VoiceTableLayout::kOscSlot)),
      slot2_(slot2, resources, VoiceTableLayout::Run(table, VoiceTableLayout::kOscSlot)),
      mixer_(work, VoiceTableLayout::Run(table, VoiceTableLayout::kMixer)),
      lfo_{{Lfo(table != nullptr ? table + VoiceTableLayout::kLfo : QuirvLFOParams::DefaultDescriptors()),
            Lfo(table != nullptr ? table + VoiceTableLayout::kLfo : QuirvLFOParams::DefaultDescriptors())},
           {Lfo(table != nullptr ? table + VoiceTableLayout::kLfo : QuirvLFOParams::DefaultDescriptors()),
            Lfo(table != nullptr ? table + VoiceTableLayout::kLfo : QuirvLFOParams::DefaultDescriptors())}},
      adsr_{Adsr(table != nullptr ? table + VoiceTableLayout::kAdsr : fw_dsp::ADSREnvelopeParams::DefaultDescriptors()),
            Adsr(table != nullptr ? table + VoiceTableLayout::kAdsr : fw_dsp::ADSREnvelopeParams::DefaultDescriptors())},
      cyc_{CycEnvelope(table != nullptr ? table + VoiceTableLayout::kCycEnv : QuirvCycEnvParams::DefaultDescriptors()),
           CycEnvelope(table != nullptr ? table + VoiceTableLayout::kCycEnv : QuirvCycEnvParams::DefaultDescriptors())},
      ahr_(table != nullptr ? table + VoiceTableLayout::kAhr : QuirvAHREnvParams::DefaultDescriptors()),
      types_(EngineOscModes(), oscTable)
{
    osc1_ = TakeBlock(work);
    osc2_ = TakeBlock(work);
    osc2In_ = TakeBlock(work);
    levelBuf_ = TakeBlock(work);
    fmBuf_ = TakeBlock(work);
    levelRamp_.ResetTo(levelTarget_);
    fmRamp_.ResetTo(0.0f);
    // Each LFO gets its own seed, in the order LFO 1 layer 0, LFO 1 layer 1,
    // LFO 2 layer 0, LFO 2 layer 1.
    for (int n = 0; n < 2; ++n) {
        for (int layer = 0; layer < 2; ++layer) {
            lfo_[n][layer].SetRandomSeed(static_cast<std::uint32_t>(std::rand()));
            // Both layers of LFO n share shaper n, so a non-null pointer must lead to at least two
            // shapers.
            lfo_[n][layer].SetShaper(shapers != nullptr ? shapers + n : nullptr);
        }
    }
}

// Covers the submodules only; the voice's own parameters are left as they are.
void EngineVoice::InitParams() noexcept
{
    auto init = [](auto& module) {
        module.SetAllParamsChanged();
        module.LoadDefaultParams();
        module.InitParams();
    };
    init(slot1_);
    init(slot2_);
    init(mixer_);
    for (int layer = 0; layer < 2; ++layer) {
        init(adsr_[layer]);
        init(cyc_[layer]);
        init(lfo_[0][layer]);
        lfo_[0][layer].InitParams();
        init(lfo_[1][layer]);
        lfo_[1][layer].InitParams();
    }
    init(ahr_);
}

void EngineVoice::Clear() noexcept
{
    // The modes that are not current restart too, before the slots reset
    // their current ones and clear their work buffers: a mode's reset may
    // rebuild tables in the buffer it was last given (the chord mode does),
    // and the slot's buffer belongs to its current mode.
    for (int t = 0; t < TypeModuleSet::kSlot1Types; ++t)
        if (types_.Get(0, t) != slot1_.Bound())
            types_.Get(0, t)->Prepare();
    for (int t = 0; t < TypeModuleSet::kSlot2Types; ++t)
        if (types_.Get(1, t) != slot2_.Bound())
            types_.Get(1, t)->Prepare();
    slot1_.Clear();
    slot2_.Clear();
    mixer_.Clear();
    for (int layer = 0; layer < 2; ++layer) {
        adsr_[layer].Clear();
        cyc_[layer].Clear();
        lfo_[0][layer].Clear();
        lfo_[1][layer].Clear();
    }
    ahr_.Clear();
    // levelBuf_ and fmBuf_ are not cleared, because RenderBlock fills them from the ramps before
    // it reads them.
    std::fill(osc1_, osc1_ + 32, 0.0f);
    std::fill(osc2_, osc2_ + 32, 0.0f);
    std::fill(osc2In_, osc2In_ + 32, 0.0f);
}

// Reads the change flags without clearing them. The paraphonic switch has to come first, since it
// raises flags that the blocks below act on in the same call.
void EngineVoice::ApplyParams() noexcept
{
    const bool paraChanged = IsParamChanged(kParaphonic);
    if (paraChanged) {
        // The switch turns at half of the 65532 full scale: 32765 is off, 32766 is on.
        paraphonic_ = GetParam(kParaphonic) >= 32766;
        const std::uint16_t level = paraphonic_ ? 0 : 65532;
        mixer_.SetParam(OscMixerParams::kLevel1, level);
        mixer_.SetParam(OscMixerParams::kLevel2, level);
        mixer_.SetParamChanged(OscMixerParams::kShare, true);
        SetParamChanged(kOsc1Type, true);
        // Whether slot 2 may take types 21 to 29 depends on paraphonic_, so its type has to be
        // looked at again even when the type parameter itself did not move.
        SetParamChanged(kOsc2Type, true);
        for (int i = 0; i < 3; ++i)
            slot2_.SetParamChanged(i, true);
        slot2_.pitch.SetParamChanged(PitchComputerParams::kPitchOffset, true);
    }

    if (paraChanged || IsParamChanged(kOsc1Type)) {
        const int index = Osc1TypeIndex(GetParam(kOsc1Type));
        // A parameter that moves within one type gives the same index, so the module is not bound
        // again.
        if (index != slot1Type_) {
            slot1Type_ = static_cast<std::uint16_t>(index);
            BindModule(1, index);
            // Has to follow BindModule, because the record goes to whichever module the slot holds
            // at that moment.
            HandData(slot1_);
        }
    }

    if (IsParamChanged(kOsc2Type)) {
        const int index = Osc2TypeIndex(GetParam(kOsc2Type));
        const bool secondInstance = index >= 21 && index <= 29;
        // Types 21 to 29 are accepted in slot 2 only while paraphonic; otherwise the slot keeps
        // its present type and module.
        if (index != slot2Type_ && !(secondInstance && !paraphonic_)) {
            slot2Type_ = static_cast<std::uint16_t>(index);
            BindModule(2, index);
            // Index 18 sets the flag, being above 15 and outside 21 to 29; index 25 does not.
            feedsOsc2_ = index > 15 && !secondInstance;
            mixer_.SetParam(OscMixerParams::kMode, feedsOsc2_ ? 65532 : 0);
            // Type 15 alone receives oscillator 1 at full level; RenderBlock then applies the
            // level after slot 2 has run.
            scaleBefore_ = index != 15;
            HandData(slot2_);
        }
    }

    if (IsParamChanged(kOsc1Level)) {
        levelTarget_ = MappedParamValue(kOsc1Level);
        levelRamp_.SetTarget(levelTarget_);
    }

    if (IsParamChanged(kFilterModAmount)) {
        fmAmount_ = MappedParamValue(kFilterModAmount);
        // The ramp runs to the negated magnitude, so amounts of 0.5 and -0.5 both head for -0.5.
        // The sign is not lost: outside paraphonic mode RenderBlock uses it to choose the source
        // oscillator.
        fmRamp_.SetTarget(-std::fabs(fmAmount_));
    }
}

// Slots count from 1 here but from 0 in types_. A missing module, or one already in use, leaves
// the slot's binding unchanged.
void EngineVoice::BindModule(int slot, int type) noexcept
{
    Slot& s = slot == 1 ? slot1_ : slot2_;
    IQuirvModule* candidate = types_.Get(slot == 1 ? 0 : 1, type);
    if (candidate == nullptr || candidate->IsInUse())
        return;
    s.BindModule(candidate);
}

bool EngineVoice::CycEnvCycleEnded(int layer) const noexcept
{
    const CycEnvelope& c = cyc_[layer];
    return c.EnvelopeMode() ? c.Adsr().GateEdge() : c.Cycle().CycleEnded();
}

// Unlike Clear, this leaves the layer's ADSR and the shared AHR envelope running.
void EngineVoice::ClearLayerSources(int layer) noexcept
{
    cyc_[layer].Clear();
    lfo_[0][layer].Clear();
    lfo_[1][layer].Clear();
}

void EngineVoice::LimitFilterModulation(float* fm, float cutoff, float amount) noexcept
{
    // Only matters once the upper limit is negative, at cutoffs above 0.95. At cutoff 1 the limit
    // is -0.0221; an amount of 0.05 halves it to -0.0111, and an amount of 0 brings it to 0, so
    // silent modulation gains no offset.
    const float a = std::min(10.0f * amount, 1.0f);
    float upper = (0.95f - cutoff) * 0.44247788f;
    if (upper < 0.0f)
        upper = upper * a;
    // The room depends on the cutoff: at 0.5 the block is held between about -0.196 and 0.199, and
    // at cutoff 0 nothing below 0 passes.
    const float lower = cutoff * -0.39215687f;
    blockops::Clamp(fm, lower, upper, 32);
}

void EngineVoice::RenderBlock(const float* in, float* out, float* fm) noexcept
{
    slot1_.bound->Process(in, osc1_, nullptr);

    Mixer::RampBlock(levelRamp_, levelBuf_);
    Mixer::RampBlock(fmRamp_, fmBuf_);

    const float cutoff = static_cast<float>(GetParam(kCutoff)) * (1.0f / 65532.0f);
    // In paraphonic mode the last layer picks the source: layer 0 takes oscillator 1, any other
    // layer oscillator 2.
    const bool osc1Source = paraphonic_ ? lastLayer_ == 0 : fmAmount_ < 0.0f;
    if (osc1Source) {
        // Taken before the level ramp touches osc1_, so turning oscillator 1 down does not weaken
        // the modulation.
        blockops::Multiply(fm, fmBuf_, osc1_, 32);
        LimitFilterModulation(fm, cutoff, fmAmount_);
    }

    if (scaleBefore_)
        Multiply(osc1_, levelBuf_);
    std::copy(osc1_, osc1_ + 32, osc2In_);
    slot2_.bound->Process(osc2In_, osc2_, nullptr);
    if (!scaleBefore_)
        Multiply(osc1_, levelBuf_);

    if (!osc1Source) {
        // Oscillator 2 can serve as the source only once slot 2 has rendered, and is read before
        // the mixer gains scale it.
        blockops::Multiply(fm, fmBuf_, osc2_, 32);
        LimitFilterModulation(fm, cutoff, fmAmount_);
    }

    // The gain rows must be filled before the two multiplications read them.
    mixer_.FillGains();
    Multiply(osc1_, mixer_.GainRow(0));
    Multiply(osc2_, mixer_.GainRow(1));
    blockops::Add(out, osc1_, osc2_, 32);
}

void EngineVoice::SkipBlock() noexcept
{
    // The ramps move on as in RenderBlock; their blocks are not read (the
    // next RenderBlock writes them again before use).
    slot1_.bound->Skip();
    Mixer::SkipRamp(levelRamp_);
    Mixer::SkipRamp(fmRamp_);
    slot2_.bound->Skip();
    mixer_.SkipGains();
}

// Everything ticks whatever the mode, so a layer that is not sounding keeps its modulation moving.
void EngineVoice::TickModulation() noexcept
{
    for (int layer = 0; layer < 2; ++layer) {
        adsr_[layer].Tick();
        cyc_[layer].Tick();
        lfo_[0][layer].Tick();
        lfo_[1][layer].Tick();
    }
    ahr_.Tick();
}

}  // namespace Korvane::quirvel_main
