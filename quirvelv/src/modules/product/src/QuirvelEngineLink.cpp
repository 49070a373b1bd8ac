// The product engine's links into the engine at the internal rate: the
// controllers it routes there, the preset-loading switch, and what it reads
// back after each block (oscilloscope frequencies, display data, the note
// mode's level, the parameters the engine changed by itself).
#include <cmath>
#include <cstdint>

#include "mapping/Saturate.h"
#include "product/Quirvel.h"

namespace Korvane::Processor::engine_link {

namespace {

namespace qv = ::Korvane::Quirvel;

constexpr std::uint32_t kSequencerFirst = 0;
constexpr std::uint32_t kVoiceEngineFirst = ParamIds::kVoiceEngineBase;
constexpr std::uint32_t kEffectsFirst = ParamIds::kEffectsBase;
constexpr std::uint32_t kOsc2TypeLocal = VoiceIds::SynthId(eSynthParams::Osc2_Type);
constexpr std::uint32_t kNoteModeLocal = VoiceIds::SynthId(eSynthParams::Gen_NoteMode);

// Halved while above 220 Hz, so the scope shows a few periods.
float FoldScopeFrequency(float f) noexcept
{
    if (!std::isfinite(f))
        return 0.0f;
    while (f > 220.0f)
        f *= 0.5f;
    return f;
}

// Reports each marked parameter and clears its bit once the packet was
// queued; a refused packet keeps its bit for a later block.
template <class BitSet, class ValueOf>
void ReportChanged(Quirvel& product, BitSet& bits, std::uint32_t firstId, std::uint32_t count, ValueOf valueOf)
{
    for (std::size_t w = 0; w < BitSet::kWords; ++w) {
        std::uint64_t word = bits.words[w];
        while (word != 0) {
            const auto bit = static_cast<std::uint32_t>(__builtin_ctzll(word));
            word &= word - 1;
            const std::uint32_t j = static_cast<std::uint32_t>(w * 64) + bit;
            if (j >= count)
                break;
            if (product.PushParameterPacket(firstId + j, valueOf(j)))
                bits.Reset(j);
        }
    }
}

}  // namespace

void DeliverAftertouch(QuirvelCore& core, float value)
{
    if (!core.aftertouchCable.HasReceiver())
        return;
    qv::aft_data_t message;
    message.value = fw_dsp::SaturateToInt16(value * 32767.0f);
    message.key = 128;
    message.kind = 3;
    core.aftertouchCable.Send(message);
}

void ApplySustain(QuirvelCore& core, std::int16_t p, bool down)
{
    core.NotePath().SustainPedal(down);
    qv::seq_command_t command;
    command.code = static_cast<std::int16_t>(qv::QRVSequencer::kSustainCommand);
    command.value = p;
    core.Sequencer().CommandInput(command);
}

void SetMidiOutputSelector(QuirvelCore& core, std::uint8_t selector)
{
    core.midiOutputSelector = selector;
}

void SetPresetLoading(QuirvelCore& core, bool loading)
{
    core.Voices().engineMode = loading ? 1 : 0;
    core.Sequencer().SetPresetLoadingState(loading);
    if (loading) {
        core.typeMemory.suspended = true;
        core.typeMemory.Init();
    }
}

void AfterEngineRun(Quirvel& product, QuirvelCore& core, bool offline)
{
    UpSampledQRVEngine& voices = core.Voices();
    QuirvelFX& effects = core.Effects();
    qv::QRVSequencer& sequencer = core.Sequencer();

    const float f1 = FoldScopeFrequency(voices.OscilloscopeFrequency(0));
    product.oscopeFreq1 = f1;
    if (voices.GetParameterValue(kOsc2TypeLocal) >= 15.0f)
        product.oscopeFreq2 = f1;
    else
        product.oscopeFreq2 = FoldScopeFrequency(voices.OscilloscopeFrequency(1));

    // The editor's display data, made faster than the editor could take it
    // while the host renders offline: not made then (as the meters).
    if (voices.FeedbackWritePosition() == 7 && !product.presetLoading && !offline)
        product.packets.PushDataPacket(Quirvel::kFeedbackDataId, Quirvel::kFeedbackDataSize, voices.FeedbackData());

    if (voices.feedbackBits.Test(kNoteModeLocal)) {
        const float plain = voices.GetParameterValue(kNoteModeLocal);
        const long c = std::isfinite(plain) ? static_cast<long>(plain) : 0;
        effects.monoFlag = c == 1 ? 1 : 0;
        effects.levelFactor = (effects.boostFlag != 0 ? 50.0f : 1.0f) * (c == 1 ? 0.708f : 1.0f);
    }

    if (sequencer.selfChanged.Any())
        ReportChanged(product, sequencer.selfChanged, kSequencerFirst, qv::QRVSequencer::kNumParams,
                      [&](std::uint32_t j) { return sequencer.GetParameterNormalized(j); });
    if (voices.feedbackBits.Any())
        ReportChanged(product, voices.feedbackBits, kVoiceEngineFirst, UpSampledQRVEngine::kNumParams,
                      [&](std::uint32_t j) { return voices.GetParameterNormalized(j); });
    if (effects.selfChanged.Any())
        ReportChanged(product, effects.selfChanged, kEffectsFirst, QuirvelFX::kNumParams,
                      [&](std::uint32_t j) { return effects.GetParameterNormalized(j); });
}

ParameterDataView FeedbackData(QuirvelCore& core)
{
    return {Quirvel::kFeedbackDataSize, core.Voices().FeedbackData()};
}

void SetWavetablePath(QuirvelCore& core, const void* data, std::uint32_t size)
{
    std::uint32_t length = size;
    core.Voices().SetWavetablePath(static_cast<const std::uint8_t*>(data), &length);
}

void SetSamplePath(QuirvelCore& core, const void* data, std::uint32_t size)
{
    std::uint32_t length = size;
    core.Voices().SetSamplePath(static_cast<const std::uint8_t*>(data), &length);
}

}  // namespace Korvane::Processor::engine_link
