#include "fx/section/QuirvelFX.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "models/ModelConversions.h"

namespace Korvane::Processor {

using dsp::ModuleParam;
using quirvel_fx::FXBus;
using quirvel_fx::FXSlot;
using quirvel_fx::Master;
namespace conv = staff::app::model;

namespace {

constexpr int kSlotFirst[3] = {0, 9, 18};  // Enable of slots 1..3; Type follows, then Param1..3, Opt1
constexpr std::uint32_t kDelayRouting = 8;
constexpr std::uint32_t kReverbRouting = 17;
constexpr std::uint32_t kPresetVolume = 27;
constexpr std::uint32_t kVoiceSpread = 29;
constexpr std::uint32_t kStereoDistrib = 30;

std::uint16_t ModuleValue(std::int16_t word) noexcept
{
    const int m = std::clamp(static_cast<int>(word), 0, 16383);
    return static_cast<std::uint16_t>(m * 4);
}

// The tempo macro's owners, in tempo-unit order.
constexpr int kTempoUnitType[QuirvelFX::kTempoUnits] = {
    quirvel_fx::kFxPhaser,  quirvel_fx::kFxPhaser,  quirvel_fx::kFxPhaser, quirvel_fx::kFxFlanger,
    quirvel_fx::kFxFlanger, quirvel_fx::kFxFlanger, quirvel_fx::kFxDelay};
constexpr int kTempoUnitColumn[QuirvelFX::kTempoUnits] = {0, 1, 2, 0, 1, 2, 0};

}  // namespace

QuirvelFX::QuirvelFX(std::string_view moduleName) : QuirvelFX(moduleName, &quirvel_fx::BuildLinkedFxType)
{
}

QuirvelFX::QuirvelFX(std::string_view moduleName, quirvel_fx::FXBuilder builder)
    : dsp::UnitModule(moduleName, {}, 8, 2), pool_(std::make_unique<quirvel_fx::FXPool<16, 48000>>(builder))
{
    BuildParameters();
}

QuirvelFX::~QuirvelFX() = default;

void QuirvelFX::BuildParameters()
{
    params.reserve(kNumParams);
    paramChanged.reserve(kNumParams);
    for (const ModuleParam& row : FXParams_dsp_module<0>::Table())
        AppendParameter(row);
    for (int n = 1; n <= 7; ++n)
        AppendParameter(ModuleParam("FX_Envelope_" + std::to_string(n)));
    for (int n = 1; n <= 7; ++n)
        AppendParameter(ModuleParam("FX_Panning_" + std::to_string(n)));
    anyParamChanged = true;
}

void QuirvelFX::Prepare(float, std::uint32_t)
{
    if (prepared_)
        return;
    pool_->InitAll();
    Master<16, 48000>& master = pool_->master;
    master.values[Master<16, 48000>::kFade] = 0xFFFF;
    master.changed[Master<16, 48000>::kFade] = 1;
    prepared_ = true;
}

void QuirvelFX::DoReset(bool)
{
    pool_->Reset();
    Master<16, 48000>& master = pool_->master;
    master.values[Master<16, 48000>::kFade] = 0xFFFF;
    master.changed[Master<16, 48000>::kFade] = 1;
}

void QuirvelFX::Set(eFXParams index, short value)
{
    const auto i = static_cast<std::uint32_t>(index);
    if (i >= kNumParams)
        throw std::out_of_range("invalid bitset position");
    // A type change recalls the new type's values, except those the host set
    // in the same block: the value the host gave stands.
    if (typeMemory_ != nullptr && typeMemory_->reporting && i < paramChanged.size() && paramChanged[i] != 0)
        return;
    SetParameterNormalized(i, static_cast<float>(value) / 32767.0f);
    modelChanged.Set(i);
    // A value the engine wrote itself (a recall on a type change) is
    // reported to the host with the block's feedback.
    selfChanged.Set(i);
}

bool QuirvelFX::AnyRowWritten() noexcept
{
    // A rebuilt table holds records made by copying or moving, which count
    // nowhere until they are given the counter again.
    bool recounted = false;
    for (std::uint32_t i = 0; i < kTableRows; ++i) {
        if (params[i].WriteCounter() != &rowWrites_) {
            params[i].CountWritesIn(&rowWrites_);
            recounted = true;
        }
    }
    return recounted || rowWrites_ != rowWritesTaken_;
}

void QuirvelFX::ConvertParameters() noexcept
{
    // While no row record was written (every store into a record counts),
    // each model value is the one of the last pass; the global words are
    // written again all the same, as the voice engine adds its modulation
    // into them every block.
    const bool valuesKept = rowsKept_ && !AnyRowWritten();
    rowsKept_ = true;
    rowWritesTaken_ = rowWrites_;
    // While a preset loads, the type memory has been set back to its start
    // values and takes the slots' types and values from this pass: it is
    // handed every row, also those the preset left as they were, so that it
    // remembers the values the slots really have. Otherwise the next recall
    // of the current type (a panic, or the hard reset of a set-up, reports
    // every row as changed) would put start values in place of the preset's.
    const bool everyRow = changeReceiver_ != nullptr && typeMemory_ != nullptr && typeMemory_->suspended;
    // With the values kept and no row flagged, the pass below would only
    // copy the kept values: nothing reaches the change receiver, so nothing
    // it could write back either.
    if (valuesKept && !everyRow && (changeReceiver_ == nullptr || !AnyRowFlagged())) {
        if (globalModel_ != nullptr)
            std::copy(modelValues_, modelValues_ + kTableRows, globalModel_);
    } else {
        ConvertRows(valuesKept, everyRow);
    }

    FXBus<16, 48000>& bus = pool_->bus;
    bus.ProcessParams();
    bus.ClearChanged();
    Master<16, 48000>& master = pool_->master;
    master.ProcessParams();
    master.ClearChanged();
}

bool QuirvelFX::AnyRowFlagged() const noexcept
{
    if (wasHardReset)
        return true;
    const std::uint8_t* flags = paramChanged.data();
    std::uint8_t any = 0;
    for (std::uint32_t i = 0; i < kTableRows; ++i)
        any |= flags[i];
    return any != 0;
}

void QuirvelFX::ConvertRows(bool valuesKept, bool everyRow) noexcept
{
    for (std::uint32_t i = 0; i < kTableRows; ++i) {
        ModuleParam& p = params[i];
        if (!valuesKept) {
            std::int16_t word;
            if (p.IsStepped())
                word = conv::SSigned(p.GetPlainValue(), p.low, p.high);
            else
                word = conv::UNearest(p.GetNormalizedValue());
            modelValues_[i] = conv::Half(word);
        }
        if (globalModel_ != nullptr)
            globalModel_[i] = modelValues_[i];
        if (changeReceiver_ != nullptr && (everyRow || IsParamChanged(i)))
            changeReceiver_(changeContext_, static_cast<std::uint16_t>(i), conv::UNearest(p.GetNormalizedValue()));
    }
}

void QuirvelFX::ApplyVoiceModulation(const quirvel_main::VoiceEngineOutput& record) noexcept
{
    voiceState = record;
    ApplyModel(record.effectWords);
}

void QuirvelFX::ApplyModel(const std::int16_t* words) noexcept
{
    FXBus<16, 48000>& bus = pool_->bus;
    Master<16, 48000>& master = pool_->master;
    const bool all = wasHardReset;
    auto changedOf = [&](std::uint32_t i) -> std::uint8_t { return (all || paramChanged[i] != 0) ? 1 : 0; };

    for (int s = 0; s < kSlots; ++s) {
        FXSlot<16, 48000>& slot = bus.slots[s];
        const std::uint32_t first = static_cast<std::uint32_t>(kSlotFirst[s]);
        // Enable
        slot.values[FXSlot<16, 48000>::kEnable] = ModuleValue(words[first]);
        slot.changed[FXSlot<16, 48000>::kEnable] = changedOf(first);
        // Type
        bus.values[s] = ModuleValue(words[first + 1]);
        bus.changed[s] = changedOf(first + 1);
        // Param1..Param3: always passed on.
        for (int m = 0; m < 3; ++m) {
            slot.values[m] = ModuleValue(words[first + 2 + m]);
            slot.changed[m] = 1;
        }
        // Opt1
        slot.values[FXSlot<16, 48000>::kMacro3] = ModuleValue(words[first + 5]);
        slot.changed[FXSlot<16, 48000>::kMacro3] = changedOf(first + 5);
    }
    bus.values[FXBus<16, 48000>::kReverbRouting] = ModuleValue(words[kReverbRouting]);
    bus.changed[FXBus<16, 48000>::kReverbRouting] = changedOf(kReverbRouting);
    bus.values[FXBus<16, 48000>::kDelayRouting] = ModuleValue(words[kDelayRouting]);
    bus.changed[FXBus<16, 48000>::kDelayRouting] = changedOf(kDelayRouting);
    master.values[Master<16, 48000>::kLevel] = ModuleValue(words[kPresetVolume]);
    master.changed[Master<16, 48000>::kLevel] = changedOf(kPresetVolume);

    if (changedOf(kVoiceSpread) != 0) {
        const float n = params[kVoiceSpread].GetNormalizedValue();
        const auto r = static_cast<std::uint32_t>(static_cast<std::int64_t>(std::lround(n * 65535.0f)) & 0xFFFF);
        pool_->spread = static_cast<float>(r) * 1.525972e-5f;
    }
    if (changedOf(kStereoDistrib) != 0)
        pool_->spreadPattern = static_cast<int>(params[kStereoDistrib].GetPlainValue());

    // The product engine's mono switch drives the master's mono sum.
    if (monoFlag != appliedMono_) {
        appliedMono_ = monoFlag;
        master.values[Master<16, 48000>::kMono] = monoFlag != 0 ? 0xFFFF : 0;
        master.changed[Master<16, 48000>::kMono] = 1;
    }

    ForwardTempoUnits();
}

void QuirvelFX::ForwardTempoUnits() noexcept
{
    for (int u = 0; u < kTempoUnits; ++u) {
        TempoUnit& unit = tempoUnits[u];
        if (unit.changed == 0)
            continue;
        unit.changed = 0;
        quirvel_fx::IQuirvFXModule* module = pool_->Instance(kTempoUnitType[u], kTempoUnitColumn[u]);
        if (module == &pool_->columnPlaceholders[kTempoUnitColumn[u]])
            continue;
        module->SetParam(quirvel_fx::kTempoMacro, unit.param4);
        module->SetParamChanged(quirvel_fx::kTempoMacro, true);
    }
}

void QuirvelFX::OnTransportPosition(std::int32_t songPosition24) noexcept
{
    const float beats = static_cast<float>(songPosition24) / 24.0f;
    for (int type : {quirvel_fx::kFxPhaser, quirvel_fx::kFxFlanger})
        for (int k = 0; k < kSlots; ++k)
            if (quirvel_fx::EffectLfo* lfo = pool_->LfoOf(type, k))
                lfo->OnTransport(beats);
}

bool QuirvelFX::Process(dsp::ProcessContext& context)
{
    static const float kSilence[quirvel_fx::kFxBlock] = {};
    auto input = [&](std::uint32_t i) -> const float* {
        if (context.inputs == nullptr || i >= context.numInputs || context.inputs[i] == nullptr)
            return kSilence;
        return context.inputs[i];
    };
    float* outL = context.outputs != nullptr && context.numOutputs > 0 ? context.outputs[0] : nullptr;
    float* outR = context.outputs != nullptr && context.numOutputs > 1 ? context.outputs[1] : nullptr;

    float levels[quirvel_fx::kFxSources];
    float pans[quirvel_fx::kFxSources];
    for (int i = 0; i < quirvel_fx::kFxSources; ++i) {
        levels[i] = params[kEnvelopeFirst + i].GetNormalizedValue();
        pans[i] = 2.0f * params[kPanningFirst + i].GetNormalizedValue() - 1.0f;
    }

    // The engine runs this module in 16-sample blocks; a longer context is
    // taken block by block and a partial tail is left silent.
    const std::uint32_t frames = context.numFrames;
    std::uint32_t done = 0;
    for (; done + quirvel_fx::kFxBlock <= frames; done += quirvel_fx::kFxBlock) {
        const float* sources[quirvel_fx::kFxSources];
        for (int i = 0; i < quirvel_fx::kFxSources; ++i) {
            const float* src = input(static_cast<std::uint32_t>(i));
            sources[i] = src == kSilence ? kSilence : src + done;
        }
        const float* aux = input(7);
        if (aux != kSilence)
            aux += done;
        float* const out[2] = {outL != nullptr ? outL + done : nullptr, outR != nullptr ? outR + done : nullptr};
        pool_->Process(nullptr, aux, out, sources, levels, pans);
    }
    for (; done < frames; ++done) {
        if (outL != nullptr)
            outL[done] = 0.0f;
        if (outR != nullptr)
            outR[done] = 0.0f;
    }
    return true;
}

}  // namespace Korvane::Processor
