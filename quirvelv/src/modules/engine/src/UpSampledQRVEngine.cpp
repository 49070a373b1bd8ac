#include "engine/UpSampledQRVEngine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "models/ModelConversions.h"
#include "voiceengine/EngineOscModes.h"
#include "voicesupport/BlockOps.h"

namespace Korvane::Processor {

using dsp::ModuleParam;
namespace conv = staff::app::model;

namespace {

using quirvel_main::ModulationMatrix;
using VoiceIds::SynthId;
using VoiceIds::SynthIndex;

using quirvel_main::blockops::CopyWords;

// The editor's matrix columns 1..kFeedbackColumns are the matrix
// destinations: the synth ones first, then those of the effects.
constexpr std::uint32_t kSynthColumns = [] {
    std::uint32_t n = 0;
    while (n < Matrix::kDestinationCount && Matrix::kDestinations[n].table == Matrix::DestinationTable::Synth)
        ++n;
    return n;
}();
// Synth indexes of the editor columns 1..kSynthColumns, in column order.
constexpr std::array<std::uint16_t, kSynthColumns> kColumnSynthIndex = [] {
    std::array<std::uint16_t, kSynthColumns> t{};
    for (std::size_t k = 0; k < t.size(); ++k)
        t[k] = Matrix::kDestinations[k].position;
    return t;
}();
// Device codes of the remaining columns: effect destinations.
constexpr std::uint32_t kEffectColumns = Matrix::kDestinationCount - kSynthColumns;
constexpr std::array<std::uint16_t, kEffectColumns> kSpecialCodes = [] {
    std::array<std::uint16_t, kEffectColumns> t{};
    for (std::size_t k = 0; k < t.size(); ++k) {
        const Matrix::Destination& d = Matrix::kDestinations[kSynthColumns + k];
        t[k] = static_cast<std::uint16_t>(ModulationMatrix::kGlobalDest + d.position);
    }
    return t;
}();
static_assert([] {
    for (std::uint32_t k = kSynthColumns; k < Matrix::kDestinationCount; ++k)
        if (Matrix::kDestinations[k].table != Matrix::DestinationTable::Effect)
            return false;
    return true;
}(), "the synth destinations come first, the effect ones after them");
static_assert(kEffectColumns == static_cast<std::uint32_t>(quirvel_main::VoiceEngineOutput::kSpecialValues),
              "a special value a column past the synth ones");
constexpr std::uint32_t kNoSynthIndex = UpSampledQRVEngine::kSynthCount;

constexpr bool InRun(std::uint32_t w, eSynthParams first, eSynthParams last)
{
    return w >= SynthIndex(first) && w <= SynthIndex(last);
}

constexpr bool IsBipolarWord(std::uint32_t w)
{
    using P = eSynthParams;
    return w == SynthIndex(P::Osc1_CoarseTune) || w == SynthIndex(P::Osc1_FineTune) ||
           w == SynthIndex(P::Osc2_CoarseTune) || w == SynthIndex(P::Osc2_FineTune) ||
           w == SynthIndex(P::Vcf_EnvAmount) || InRun(w, P::Macro1_Amount_0, P::Macro2_Amount_Last) ||
           InRun(w, P::Mx_Dot_0, P::Mx_AssignDot_Last) || w == SynthIndex(P::Pitch1_Mod_On) ||
           w == SynthIndex(P::Pitch2_Mod_On) || w == SynthIndex(P::Vcf_FmAmount) || w == SynthIndex(P::Voice_Pan) ||
           InRun(w, P::MxCtrl_Amount_0, P::MxCtrl_Amount_Last);
}

// Whether the word shown in each editor column is bipolar.
constexpr std::array<bool, kSynthColumns> kColumnIsBipolar = [] {
    std::array<bool, kSynthColumns> t{};
    for (std::size_t k = 0; k < t.size(); ++k)
        t[k] = IsBipolarWord(kColumnSynthIndex[k]);
    return t;
}();

// Shaper rows in the order of the voice engine's shaper block from its first
// parameter on: the rows of each shaper, then the two rates. The step
// amplitudes and curves are bipolar.
constexpr bool IsBipolarShaperRow(std::uint32_t s)
{
    namespace dist = quirvel_main::dist;
    if (s >= 2 * static_cast<std::uint32_t>(dist::kShpStride))
        return false;
    const std::uint32_t r = s % static_cast<std::uint32_t>(dist::kShpStride);
    return r >= static_cast<std::uint32_t>(dist::kShpAmp) && r < static_cast<std::uint32_t>(dist::kShpLength);
}
static_assert(quirvel_main::dist::kShpLength - quirvel_main::dist::kShpCurve ==
                      quirvel_main::dist::kShpCurve - quirvel_main::dist::kShpAmp &&
                  quirvel_main::dist::kShp2Rate - quirvel_main::dist::kShaperFirstParam + 1 ==
                      static_cast<int>(UpSampledQRVEngine::kShaperCount),
              "two shapers of amplitudes and curves, then the rates");

// Device form of a macro destination or a matrix column selector: the editor
// parameter that mirrors it.
constexpr std::uint32_t kMacroDestFirstId = SynthId(eSynthParams::Macro1_Dest_0);
constexpr std::uint32_t kMacroDestLastId = SynthId(eSynthParams::Macro2_Dest_Last);
constexpr std::uint32_t kColIdFirstId = SynthId(eSynthParams::Mx_ColId_0);
constexpr std::uint32_t kColIdLastId = SynthId(eSynthParams::Mx_ColId_Last);
// Destinations a macro has.
constexpr std::uint32_t kMacroSlots =
    VoiceIds::RunLength(eSynthParams::Macro1_Dest_0, eSynthParams::Macro1_Dest_Last);
// Steps of an editor column parameter: no column, then every column.
constexpr std::uint32_t kColumnSteps = static_cast<std::uint32_t>(UpSampledQRVEngine::kFeedbackColumns) + 1;

template <class T>
T Clamp(T v, T lo, T hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

float Clamp01(float v)
{
    if (!(v >= 0.0f))
        return 0.0f;  // also NaN
    return v > 1.0f ? 1.0f : v;
}

}  // namespace

// ---------------------------------------------------------------------------
// Column tables

std::uint16_t UpSampledQRVEngine::ColumnCode(std::uint32_t column) noexcept
{
    if (column == 0 || column > kFeedbackColumns)
        return 0;
    if (column <= kSynthColumns)
        return static_cast<std::uint16_t>(ModulationMatrix::kSynthDest + kColumnSynthIndex[column - 1]);
    return kSpecialCodes[column - kSynthColumns - 1];
}

std::uint32_t UpSampledQRVEngine::ColumnOfCode(std::uint16_t code) noexcept
{
    for (std::uint32_t c = 1; c <= kFeedbackColumns; ++c)
        if (ColumnCode(c) == code)
            return c;
    return 0;
}

std::uint32_t UpSampledQRVEngine::FeedbackColumn(std::uint32_t k) noexcept
{
    return k < kSynthColumns ? kColumnSynthIndex[k] : kNoSynthIndex;
}

bool UpSampledQRVEngine::SynthIsBipolar(std::uint32_t w) noexcept
{
    return IsBipolarWord(w);
}

std::uint32_t UpSampledQRVEngine::ShaperIndexOf(std::uint32_t id) noexcept
{
    return (id >= kShaperFirst && id < kShaperFirst + kShaperCount) ? id - kShaperFirst : kShaperCount;
}

// ---------------------------------------------------------------------------
// Construction

UpSampledQRVEngine::UpSampledQRVEngine()
    : Container({}, 2, 9),
      objectAllocator_(arenas_.objects),
      bufferAllocatorA_(arenas_.buffersA),
      bufferAllocatorB_(arenas_.buffersB),
      sampleAllocator_(arenas_.samples),
      sampleMemory{0, nullptr, 0,
                   static_cast<std::uint8_t*>(sampleAllocator_.AllocateOrThrow(quirvel_main::SampleMemory::kCapacity))},
      voiceParams_([] {
          VoiceParamTable t;
          InitVoiceParamTable(t);
          return t;
      }()),
      oscDescriptors_([] {
          std::array<Korvane::fw_dsp::MappedParam, quirvel_main::kOscDescriptorRows> t;
          quirvel_main::BuildOscDescriptorTable(quirvel_main::EngineOscModes(), t.data());
          return t;
      }()),
      voiceEngine_(objectAllocator_, bufferAllocatorA_, bufferAllocatorB_, sampleMemory, voiceParams_.data(), voiceSlots,
                   voiceOutput, oscDescriptors_.data())
{
    for (auto& s : gainSmoothers_) {
        s = dsp::SmootherInterpLPF(0.003, 1);
        s.snapThreshold = 1e-12;
    }

    std::vector<ModuleParam> own;
    own.reserve(kNumParams - kSynthFirst);
    for (const ModuleParam& row : SynthParams_dsp_module<kSynthFirst>::Table())
        own.push_back(row);
    for (const ModuleParam& row : ShaperParams_dsp_module<kShaperFirst>::Table())
        own.push_back(row);
    for (std::uint32_t c = 0; c < kGuiMxColIdCount; ++c)
        own.emplace_back("GUI_Mx_ColId_" + std::to_string(c), kColumnSteps, 0.0f, 1.0f);
    for (std::uint32_t n = 0; n < kGuiMacroDestCount; ++n)
        own.emplace_back("GUI_Macro" + std::to_string(1 + n / kMacroSlots) + "_Dest_" + std::to_string(n % kMacroSlots),
                         kColumnSteps, 0.0f, 1.0f);
    own.emplace_back("MasterTune");
    own.emplace_back("Env1_ADSR_CurPhase", 5, 0.0f, 1.0f);
    own.emplace_back("Env1_ADSR_CurValue");
    own.emplace_back("Env2_Cyc_CurPhase", 5, 0.0f, 1.0f);
    own.emplace_back("Env2_Cyc_CurPos");
    own.emplace_back("Env2_ADSR_CurPhase", 5, 0.0f, 1.0f);
    own.emplace_back("Env2_ADSR_CurValue");
    own.emplace_back("LFO1Phase");
    own.emplace_back("LFO1Value", 1, -1.0f, 1.0f, 1.0f);
    own.emplace_back("LFO2Phase");
    own.emplace_back("LFO2Value", 1, -1.0f, 1.0f, 1.0f);
    for (int v = 1; v <= kSlots; ++v)
        own.emplace_back("Voice" + std::to_string(v) + "_Used", 2, 0.0f, 1.0f);
    own.emplace_back("FeedbackData");
    for (std::uint32_t v = 1; v <= kPanningFirst - kEnvelopeFirst; ++v)
        own.emplace_back("Envelope" + std::to_string(v));
    for (std::uint32_t v = 1; v <= kNumParams - kPanningFirst; ++v)
        own.emplace_back("Panning" + std::to_string(v));
    AddParameters(std::move(own));
    if (additionalParams.size() != kNumParams - kSynthFirst)
        throw std::length_error("UpSampledQRVEngine: parameter tables have the wrong length");
    CountWordWrites();
}

UpSampledQRVEngine::~UpSampledQRVEngine() = default;

void UpSampledQRVEngine::SetSharedModels(std::int16_t* globalModel, std::int16_t* globalModelPrevious,
                                         Quirvel::QRV_NotePath* notePath, Quirvel::TypeParamMemory* typeMemory) noexcept
{
    globalModel_ = globalModel;
    globalModelPrevious_ = globalModelPrevious;
    notePath_ = notePath;
    typeMemory_ = typeMemory;
}

// ---------------------------------------------------------------------------
// Lifecycle

void UpSampledQRVEngine::Prepare(float sampleRate, std::uint32_t blockSize)
{
    const std::uint32_t stride = dsp::RoundUpToMultipleOf4(std::max<std::uint32_t>(blockSize, 4));
    // Buffers are made once; a later, larger block (another up-sampling
    // factor) grows them so that no block can run past their end. The
    // container sizes them for its largest factor first, so a rebuild on a
    // worker thread never grows them (nor re-initialises the voices).
    if (prepared == 0 || stride > scratchStride_) {
        voiceEngine_.Prepare();
        scratch_.assign(static_cast<std::size_t>(quirvel_main::QuirvelAudioEngine::kScratchBuffers) * stride, 0.0f);
        scratchStride_ = stride;
        voiceEngine_.DistributeBuffers(scratch_.data(), stride);
    }

    // The gain smoothers follow every rate and block, also one that keeps the
    // buffers.
    for (auto& s : gainSmoothers_) {
        s.sampleRate = sampleRate;
        s.ticksPerUpdate = 1;
        s.UpdateCoefficients();
        s.SetRampSteps(static_cast<std::int32_t>(std::max<std::uint32_t>(blockSize, 1)));
    }

    if (prepared == 0) {
        // Every word differs from its previous copy, so the voices take every
        // value on the first block.
        voiceModel.fill(static_cast<std::int16_t>(-1));
        voiceModelPrevious.fill(0);
        if (globalModel_ != nullptr && globalModelPrevious_ != nullptr) {
            std::fill(globalModel_, globalModel_ + kGlobalWords, static_cast<std::int16_t>(-1));
            std::fill(globalModelPrevious_, globalModelPrevious_ + kGlobalWords, static_cast<std::int16_t>(0));
        }
        voiceEngine_.SetModelBlocks(voiceModel.data(), voiceModelPrevious.data(), globalModel_, globalModelPrevious_);
        voiceEngine_.ApplyModel();
    }
    prepared = 1;
}

void UpSampledQRVEngine::DoReset(bool)
{
    for (auto& s : gainSmoothers_)
        s.ResetTo(0.0f);
    // The voices start again from nothing (a preset load, a panic): the
    // first note after it sounds at its own pitch instead of gliding from
    // the last note of the sound before.
    voiceEngine_.Pitch().Clear();
    if (notePath_ == nullptr)
        return;
    // Every layer is released (reported, so the voices and the host note
    // stream see it), then the note path's all-notes-off resets the rest.
    for (int slot = 0; slot < Quirvel::QRV_NotePath::kSlots; ++slot)
        notePath_->ReleaseSlot(slot);
    const std::uint32_t resetRecord[1] = {0x10000};
    notePath_->Reset(resetRecord);
}

void UpSampledQRVEngine::OnShutdown()
{
    wavetables.resources.Stop();
    samples.resources.Stop();
}

// ---------------------------------------------------------------------------
// Synth model

short UpSampledQRVEngine::ConvertSynthWord(std::uint32_t id, bool halved)
{
    ModuleParam& p = additionalParams[id - kSynthFirst];
    std::int16_t word;
    if (p.IsStepped())
        word = conv::SSigned(p.GetPlainValue(), p.low, p.high);
    else if (SynthIsBipolar(id - kSynthFirst))
        word = conv::BSet(p.GetNormalizedValue());
    else
        word = conv::UNearest(p.GetNormalizedValue());
    return halved ? conv::Half(word) : word;
}

std::int16_t UpSampledQRVEngine::ConvertShaperWord(std::uint32_t i)
{
    ModuleParam& p = additionalParams[i - kSynthFirst];
    if (p.IsStepped())
        return conv::SSigned(p.GetPlainValue(), p.low, p.high);
    if (IsBipolarShaperRow(i - kShaperFirst))
        return conv::BSet(p.GetNormalizedValue());
    return conv::UNearest(p.GetNormalizedValue());
}

template <class Convert>
std::int16_t UpSampledQRVEngine::CachedWord(std::uint32_t id, Convert convert)
{
    // The word is a function of the parameter's two stored forms and its
    // state alone (the mapping and range never change): the same three
    // give the same word.
    ModuleParam& p = additionalParams[id - kSynthFirst];
    WordCacheEntry& e = wordCache_[id - kSynthFirst];
    if (p.state == e.state && std::bit_cast<std::uint32_t>(p.normalizedValue) == e.normalizedBits &&
        std::bit_cast<std::uint32_t>(p.plainValue) == e.plainBits)
        return e.word;
    e.word = convert(id);
    // Read after the conversion, which may bring a cached form up to date.
    e.state = p.state;
    e.normalizedBits = std::bit_cast<std::uint32_t>(p.normalizedValue);
    e.plainBits = std::bit_cast<std::uint32_t>(p.plainValue);
    return e.word;
}

short UpSampledQRVEngine::Get(eSynthParams index)
{
    const std::uint32_t w = static_cast<std::uint32_t>(index);
    if (w >= kSynthCount)
        return 0;
    ModuleParam& p = additionalParams[w];
    if (SynthIsBipolar(w)) {
        const double v = std::trunc(static_cast<double>(p.GetNormalizedValue()) * 65535.0 - 32768.0);
        return static_cast<short>(std::isnan(v) ? 0.0 : Clamp(v, -32768.0, 32767.0));
    }
    if (p.IsStepped())
        return conv::SSigned(p.GetPlainValue(), p.low, p.high);
    return conv::UTrunc(p.GetNormalizedValue());
}

void UpSampledQRVEngine::Set(eSynthParams index, short value)
{
    const std::uint32_t w = static_cast<std::uint32_t>(index);
    const std::uint32_t mxFirst = SynthIndex(eSynthParams::Mx_ColId_0);
    if (w >= mxFirst && w < mxFirst + kGuiMxColIdCount) {
        const std::uint32_t id = kGuiMxColIdFirst + (w - mxFirst);
        SetParameterValue(id, static_cast<float>(ColumnOfCode(static_cast<std::uint16_t>(value))));
        feedbackBits.Set(id);
        return;
    }
    const std::uint32_t id = w + kSynthFirst;
    if (id >= kNumParams)
        throw std::out_of_range("invalid bitset position");
    // A type change recalls the new type's values, except those the host set
    // in the same block (a host that sets a type and its values together,
    // or restores a whole set of values): the value the host gave stands, is
    // played and is remembered under the new type.
    if (typeMemory_ != nullptr && typeMemory_->reporting && additionalChangedFlags[w] != 0)
        return;
    float normalized;
    if (w < kSynthCount && SynthIsBipolar(w))
        normalized = value < 0 ? (value + 32768.0f) / 65536.0f : value / 65534.0f + 0.5f;
    else
        normalized = value / 32767.0f;
    SetParameterNormalized(id, normalized);
    feedbackBits.Set(id);
}

bool UpSampledQRVEngine::AnyWordFlagged() const noexcept
{
    if (!additionalChanged)
        return false;  // no flag is up at all
    // Flags of the synth and shaper parameters: additional indexes 0..355.
    constexpr std::size_t kWords = kSynthCount + kShaperCount;
    const std::uint8_t* flags = additionalChangedFlags.data();
    std::size_t k = 0;
    for (; k + 8 <= kWords; k += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, flags + k, sizeof eight);
        if (eight != 0)
            return true;
    }
    for (; k < kWords; ++k)
        if (flags[k] != 0)
            return true;
    return false;
}

void UpSampledQRVEngine::CountWordWrites() noexcept
{
    for (std::uint32_t k = 0; k < kSynthCount + kShaperCount; ++k)
        additionalParams[k].CountWritesIn(&wordWrites_);
}

bool UpSampledQRVEngine::AnyWordWritten() noexcept
{
    // A rebuilt table holds records made by copying or moving, which count
    // nowhere until they are given the counter again.
    if (additionalParams.front().WriteCounter() != &wordWrites_ ||
        additionalParams[kSynthCount + kShaperCount - 1].WriteCounter() != &wordWrites_) {
        CountWordWrites();
        return true;
    }
    return wordWrites_ != wordWritesTaken_;
}

bool UpSampledQRVEngine::FilterHolds(QuirvelDualVCF& filter, std::uint32_t own, std::uint32_t variant,
                                     float value) noexcept
{
    // A normalized store of the same bits into a record whose normalized
    // form is the newer one leaves the record and its changed flag as they
    // are. The filter's own record forwards to the same parameter of both
    // variants; the upsampled variant's record is only written while its
    // upsampler is enabled (otherwise the value waits in its list).
    auto holds = [value](const dsp::ModuleParam& p) {
        return p.state == dsp::ModuleParam::kNormalizedNewer &&
               std::bit_cast<std::uint32_t>(p.normalizedValue) == std::bit_cast<std::uint32_t>(value);
    };
    return filter.GetUpsampler().IsEnabled() && holds(filter.additionalParams[own - QuirvelDualVCF::kNumChildParams]) &&
           holds(filter.GetFilter37().params[variant]) && holds(filter.GetFilter49().params[variant]);
}

bool UpSampledQRVEngine::FilterModeHolds(QuirvelDualVCF& filter, float mode) noexcept
{
    // A plain store of the same bits into the own record, whose normalized
    // form is the one worked out from that plain value and which counts its
    // writes nowhere, leaves the record as it is (the conversion the store
    // makes gives the same bits again) and leaves its flag as it is when the
    // flag is down or the filter already knows a flag is up. It forwards the
    // same normalized value to both variants, which the variants' records
    // hold as their newer form under the same conditions. The upsampled
    // variant's record is only written while its upsampler is enabled.
    auto same = [](float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); };
    const std::uint32_t k = QuirvelDualVCF::kFilterMode - QuirvelDualVCF::kNumChildParams;
    const ModuleParam& own = filter.additionalParams[k];
    if (!filter.GetUpsampler().IsEnabled() || own.state != ModuleParam::kBothValid || !same(own.plainValue, mode) ||
        !same(own.normalizedValue, own.ValueToNormalized(mode)) || own.WriteCounter() != nullptr ||
        (filter.additionalChangedFlags[k] != 0 && !filter.additionalChanged))
        return false;
    const float normalized = own.normalizedValue;
    auto holds = [&](QuirvelVCF& variant) {
        const ModuleParam& p = variant.params[QuirvelVCF::kFilterMode];
        return p.state == ModuleParam::kNormalizedNewer && same(p.normalizedValue, normalized) &&
               p.WriteCounter() == nullptr &&
               (variant.paramChanged[QuirvelVCF::kFilterMode] == 0 || variant.anyParamChanged);
    };
    return holds(filter.GetFilter37()) && holds(filter.GetFilter49());
}

void UpSampledQRVEngine::StoreShown(std::uint32_t id, float value)
{
    // The same bits stored again into a record whose normalized form is the
    // newer one, with no target to forward to and no counter to count into,
    // would leave the record and its changed flag as they are.
    const std::uint32_t k = id - kNumChildParams;
    const ModuleParam& p = additionalParams[k];
    if (p.state == ModuleParam::kNormalizedNewer &&
        std::bit_cast<std::uint32_t>(p.normalizedValue) == std::bit_cast<std::uint32_t>(value) && targets[k].empty() &&
        p.WriteCounter() == nullptr)
        return;
    SetParameterNormalized(id, value);
}

// ---------------------------------------------------------------------------
// Parameter pass

bool UpSampledQRVEngine::ProcessParams(dsp::ProcessContext&)
{
    // Only this pass writes the previous block (and Prepare, which then runs
    // the matrix): left as it is, it still holds what the latest matrix call
    // was given as its previous block.
    const bool previousKept =
        quirvel_main::blockops::CopyWordsUnlessSame(voiceModelPrevious.data(), voiceModel.data(), voiceModel.size());

    const std::uint32_t pitch1Mod = SynthId(eSynthParams::Pitch1_Mod_On);
    const std::uint32_t pitch2Mod = SynthId(eSynthParams::Pitch2_Mod_On);

    // Every voice and layer gets the same words: they are gathered in one
    // row and copied into the twelve places in runs. A run is copied before
    // the reactions of a changed word, so whatever those reach sees the
    // model as if each word had been copied the moment it was converted.
    static_assert(kSynthCount == static_cast<std::uint32_t>(kLayerWords), "one word a synth parameter");
    std::int16_t* const row = synthWords_.data();
    std::uint32_t copied = 0;  // words [0, copied) are in every voice and layer
    auto copyRow = [&](std::uint32_t end) {
        if (end <= copied)
            return;
        const std::size_t words = end - copied;
        for (int v = 0; v < kVoices; ++v) {
            std::int16_t* voice = voiceModel.data() + v * kVoiceWords + copied;
            CopyWords(voice, row + copied, words);
            CopyWords(voice + kLayerWords, row + copied, words);
        }
        copied = end;
    };
    // Without a changed flag no reaction runs, and while no synth or shaper
    // record has been written (by any way: every store into a record counts),
    // every word is the one of the last pass: the words are taken as they
    // are. Stores made by this pass's own reactions count for the next one.
    // While a preset loads, the type memory has been set back to its start
    // values: it is handed every word, also those the preset left as they
    // were, so that it remembers the oscillators' real values under their
    // types. Otherwise the next recall of the current type (a panic, or the
    // hard reset of a set-up, reports every word as changed) would put start
    // values in place of the preset's.
    const bool memoryTakesAll = typeMemory_ != nullptr && typeMemory_->suspended;
    const bool wordsValid = wordsKept_ && !wasHardReset && !memoryTakesAll && !AnyWordFlagged() && !AnyWordWritten();
    wordsKept_ = true;
    wordWritesTaken_ = wordWrites_;
    auto wordOf = [this](std::uint32_t w) {
        ModuleParam& p = additionalParams[w];
        return SynthIsBipolar(w) ? conv::BSet(p.GetNormalizedValue()) : conv::UNearest(p.GetNormalizedValue());
    };
    for (std::uint32_t i = kSynthFirst; !wordsValid && i < kSynthFirst + kSynthCount; ++i) {
        const std::uint32_t w = i - kSynthFirst;
        const std::uint32_t k = i - kSynthFirst;  // additional index
        row[w] = CachedWord(i, [this](std::uint32_t id) { return ConvertSynthWord(id, true); });
        const bool changed = IsAdditionalChanged(k);
        if ((i == pitch1Mod || i == pitch2Mod) && changed && additionalParams[k].GetNormalizedValue() != 0.5f)
            additionalParams[k].SetNormalizedValue(0.5f);
        if (!changed) {
            if (memoryTakesAll)
                typeMemory_->SynthInput(static_cast<std::uint16_t>(w), wordOf(w));
            continue;
        }
        copyRow(w + 1);

        if (i == SynthId(eSynthParams::Gen_NoteMode))
            feedbackBits.Set(i);

        ModuleParam& p = additionalParams[k];
        const std::int16_t value = wordOf(w);
        if (typeMemory_ != nullptr)
            typeMemory_->SynthInput(static_cast<std::uint16_t>(w), value);

        if (i == SynthId(eSynthParams::Osc1_Type)) {
            const float type = p.GetPlainValue();
            if (type == 15.0f)
                LoadWavetableData(wavetables.slots[0].get());
            else if (type >= 16.0f && type <= 23.0f)
                LoadSampleData(samples.slots[0].get());
        } else if (i == SynthId(eSynthParams::Gen_NoteMode) || i == SynthId(eSynthParams::Gen_PolyAlloc) ||
                   i == SynthId(eSynthParams::Gen_UnisonMode)) {
            if (notePath_ != nullptr)
                notePath_->Reconfigure();
        } else if (i == SynthId(eSynthParams::Gen_LegatoMode)) {
            if (notePath_ != nullptr)
                notePath_->SetLegatoMode(value);
        } else if (i == SynthId(eSynthParams::Gen_UnisonCount)) {
            if (notePath_ != nullptr)
                notePath_->SetUnisonCount(value);
        } else if (i == SynthId(eSynthParams::Gen_PolySteal)) {
            if (notePath_ != nullptr)
                notePath_->SetStealPolicy(Get(eSynthParams::Gen_PolySteal));
        } else if ((i >= kMacroDestFirstId && i <= kMacroDestLastId) ||
                   (i >= kColIdFirstId && i <= kColIdLastId)) {
            // Device form of the macro destinations and matrix columns: mirror
            // into the editor's column parameters.
            const double code = std::round(static_cast<double>(p.GetNormalizedValue()) * 65535.0 - 32768.0);
            const std::uint16_t c = static_cast<std::uint16_t>(static_cast<std::int32_t>(Clamp(code, -32768.0, 65535.0)));
            const std::uint32_t target = i <= kMacroDestLastId ? kGuiMacroDestFirst + (i - kMacroDestFirstId)
                                                               : kGuiMxColIdFirst + (i - kColIdFirstId);
            SetParameterValue(target, static_cast<float>(ColumnOfCode(c)));
            feedbackBits.Set(target);
        }
    }

    // The words of the last pass, which the latest Process gave its matrix
    // call; that call repeated a result equal to the previous block it was
    // given, and no matrix call came since. This pass found the model block
    // equal to the previous block, which is still the one that call was
    // given: the model block holds that call's result, and the matrix puts
    // back the words it changed.
    {
        ModulationMatrix& matrix = voiceEngine_.Matrix();
        const bool putBack = wordsValid && copied == 0 && previousKept && !modelUntaken_ && latestCallOnModel_ &&
                             matrixCallsKnown_ && matrix.Calls() == matrixCallsLeft_ &&
                             matrix.LatestRepeatedItsPrevious();
        if (putBack) {
            matrix.PutBackLatestInput(voiceModel.data());
            copied = kSynthCount;
        }
    }
    copyRow(kSynthCount);

    if (!wordsValid) {
        for (std::uint32_t i = kShaperFirst; i < kShaperFirst + kShaperCount; ++i)
            shaperWords_[i - kShaperFirst] =
                conv::Half(CachedWord(i, [this](std::uint32_t id) { return ConvertShaperWord(id); }));
    }
    if (globalModel_ != nullptr)
        std::copy(shaperWords_.begin(), shaperWords_.end(), globalModel_ + quirvel_main::dist::kShaperFirstParam);
    if (globalModel_ != nullptr)
        globalModel_[quirvel_main::dist::kShaperMasterTune] = 0;

    // The selectors' codes are worked out again only after a store into one
    // of their records (every store counts; a record that counts nowhere is
    // given the counter and counts as written): without one, each record
    // holds the plain value the last pass read, in the form that read left.
    bool codesKept = columnCodesKept_;
    auto countWrites = [&](std::uint32_t j) {
        ModuleParam& p = additionalParams[j - kSynthFirst];
        if (p.WriteCounter() != &columnWrites_) {
            p.CountWritesIn(&columnWrites_);
            codesKept = false;
        }
    };
    for (std::uint32_t n = 0; n < kGuiMxColIdCount; ++n)
        countWrites(kGuiMxColIdFirst + n);
    for (std::uint32_t n = 0; n < kGuiMacroDestCount; ++n)
        countWrites(kGuiMacroDestFirst + n);
    codesKept = codesKept && columnWrites_ == columnWritesTaken_;
    const std::uint32_t writesBefore = columnWrites_;
    auto codeOf = [&](std::uint32_t slot, std::uint32_t j) {
        if (!codesKept || columnWrites_ != writesBefore) {
            const float plain = additionalParams[j - kSynthFirst].GetPlainValue();
            columnCodes_[slot] = ColumnCode(plain >= 0.0f ? static_cast<std::uint32_t>(plain) : 0u);
        }
        return columnCodes_[slot];
    };

    // Editor form of the matrix columns: to the device codes.
    for (std::uint32_t n = 0; n < kGuiMxColIdCount; ++n) {
        const std::uint32_t j = kGuiMxColIdFirst + n;
        const std::uint32_t device = kColIdFirstId + n;
        const std::uint16_t code = codeOf(n, j);
        if (IsAdditionalChanged(j - kSynthFirst) && engineMode == 0) {
            SetParameterNormalized(device, (code + 32768.0f) * (1.0f / 65535.0f));
            feedbackBits.Set(device);
        }
        for (int v = 0; v < kVoices; ++v)
            voiceModel[v * kVoiceWords + (device - kSynthFirst)] = static_cast<std::int16_t>(code);
    }
    for (std::uint32_t n = 0; n < kGuiMacroDestCount; ++n) {
        const std::uint32_t j = kGuiMacroDestFirst + n;
        const std::uint32_t device = kMacroDestFirstId + n;
        const std::uint16_t code = codeOf(kGuiMxColIdCount + n, j);
        if (IsAdditionalChanged(j - kSynthFirst)) {
            SetParameterNormalized(device, (code + 32768.0f) * (1.0f / 65535.0f));
            feedbackBits.Set(device);
        }
        for (int v = 0; v < kVoices; ++v)
            voiceModel[v * kVoiceWords + (device - kSynthFirst)] = static_cast<std::int16_t>(code);
    }
    // A store into a selector during the two runs leaves no code kept.
    columnCodesKept_ = columnWrites_ == writesBefore;
    columnWritesTaken_ = columnWrites_;

    // Every word of the model block is written above, from the words and the
    // codes: with both the last pass's, the block is the last pass's. A block
    // no Process took is compared through: the same as the one before it,
    // which was the same as the one taken last.
    // The same holds for a previous block left as it was by every pass since
    // the latest Process.
    const bool sameModel = wordsValid && codesKept && columnCodesKept_;
    modelSameAsTaken_ = sameModel && (modelUntaken_ ? modelSameAsTaken_ : true);
    previousKept_ = previousKept && (modelUntaken_ ? previousKept_ : true);
    modelUntaken_ = true;

    if (typeMemory_ != nullptr)
        typeMemory_->suspended = false;
    return true;
}

// ---------------------------------------------------------------------------
// Block

bool UpSampledQRVEngine::Process(dsp::ProcessContext& context)
{
    const std::uint32_t frames = std::min(context.numFrames, scratchStride_);
    auto output = [&](std::uint32_t i) -> float* {
        return (context.outputs != nullptr && i < context.numOutputs) ? context.outputs[i] : nullptr;
    };

    // 1. Newly loaded wavetable / sample data.
    const std::uint32_t osc1Type = SynthId(eSynthParams::Osc1_Type);
    wavetables.changedThisBlock.clear();
    wavetables.ProcessMainQueue();
    wavetables.TakeChangedSlots();
    if (wavetables.changedThisBlock.contains(0) && PlainOf(osc1Type) == 15.0f)
        LoadWavetableData(wavetables.slots[0].get());
    wavetables.Update();
    samples.changedThisBlock.clear();
    samples.ProcessMainQueue();
    samples.TakeChangedSlots();
    if (samples.changedThisBlock.contains(0)) {
        const float type = PlainOf(osc1Type);
        if (type >= 16.0f && type <= 23.0f)
            LoadSampleData(samples.slots[0].get());
    }
    samples.Update();

    // 2. Model blocks. When no other matrix call came between, the matrix
    // is told which blocks are those its latest call was given: the model
    // block when this pass's is the one the latest Process took and that
    // Process's call was given it, the previous block when this pass left
    // it as it was.
    {
        ModulationMatrix& matrix = voiceEngine_.Matrix();
        const bool noCallBetween = matrixCallsKnown_ && matrix.Calls() == matrixCallsLeft_;
        matrix.sameAsLatestCall.synth = noCallBetween && modelUntaken_ && modelSameAsTaken_ && latestCallOnModel_;
        matrix.sameAsLatestCall.prevSynth = noCallBetween && previousKept_;
        const std::uint64_t callsBefore = matrix.Calls();
        voiceEngine_.SetModelBlocks(voiceModel.data(), voiceModelPrevious.data(), globalModel_, globalModelPrevious_);
        voiceEngine_.ApplyModel();
        matrix.sameAsLatestCall = {};  // in case no call took it
        latestCallOnModel_ = modelUntaken_ && matrix.Calls() == callsBefore + 1;
        matrixCallsLeft_ = matrix.Calls();
        matrixCallsKnown_ = true;
        modelUntaken_ = false;
        previousKept_ = false;
    }
    if (globalModel_ != nullptr)
        std::copy(globalModel_, globalModel_ + quirvel_main::VoiceEngineOutput::kEffectWords, voiceEngine_.effectWords);

    if (scratchStride_ == 0)
        return true;  // not prepared
    auto& buffers = voiceEngine_.buffers;
    FilterCloner& cloner = Filters();

    // 3. Per-voice filter settings.
    const float filterMode = std::min(PlainOf(SynthId(eSynthParams::Vcf_Type)), 2.0f);
    // A cutoff, resonance or mode already held by the filter and by both of
    // its variants is not sent again: that store would change nothing.
    for (int j = 0; j < kVoices; ++j) {
        QuirvelDualVCF& clone = cloner.GetClone(j);
        const float cutoff = Clamp01(voiceOutput.voices[j].cutoff);
        const float resonance = Clamp01(voiceOutput.voices[j].resonance);
        if (!FilterHolds(clone, QuirvelDualVCF::kCutoff, QuirvelVCF::kCutoff, cutoff))
            clone.SetParameterNormalized(QuirvelDualVCF::kCutoff, cutoff);
        if (!FilterHolds(clone, QuirvelDualVCF::kResonance, QuirvelVCF::kResonance, resonance))
            clone.SetParameterNormalized(QuirvelDualVCF::kResonance, resonance);
        if (!FilterModeHolds(clone, filterMode))
            clone.SetParameterValue(QuirvelDualVCF::kFilterMode, filterMode);
    }

    // 4. Filter channel tables.
    for (int j = 0; j < kVoices; ++j) {
        clonerInputs_[2 * j] = buffers.signal[j];
        clonerInputs_[2 * j + 1] = buffers.aux[j];
        clonerOutputs_[j] = output(static_cast<std::uint32_t>(j));
    }

    // 5. Audio input.
    const float* hostIn = (context.inputs != nullptr && context.numInputs > 0) ? context.inputs[0] : nullptr;
    if (hostIn != nullptr)
        quirvel_main::blockops::Scale(buffers.audioInput, hostIn, voiceEngine_.inputGain, frames);
    else
        quirvel_main::blockops::Fill(buffers.audioInput, 0.0f, frames);

    // 6. Voices, one fixed voice block at a time. A silent voice's block is
    // never heard (step 9 drops it) and, unless its oscillators feed the
    // scope, never read: its oscillators only advance.
    constexpr std::uint32_t kBlock = quirvel_main::QuirvelAudioEngine::kBlock;
    const int shownVoice = static_cast<int>((displayedVoice % kSlots) % kVoices);
    for (int j = 0; j < kVoices; ++j) {
        auto& voice = voiceEngine_.VoiceAt(j);
        if (!(voiceOutput.voices[j].level > 0.0f) && j != shownVoice && voice.CanSkipBlock()) {
            for (std::uint32_t off = 0; off + kBlock <= frames; off += kBlock)
                voice.SkipBlock();
            continue;
        }
        for (std::uint32_t off = 0; off + kBlock <= frames; off += kBlock) {
            std::copy(buffers.audioInput + off, buffers.audioInput + off + kBlock, buffers.single[0]);
            voiceEngine_.RenderVoice(j, buffers.single[0], buffers.signal[j] + off, buffers.aux[j] + off);
        }
    }

    // 7. Oscilloscope sources of the displayed voice.
    {
        const std::uint32_t d = displayedVoice % kSlots;
        auto& voice = voiceEngine_.Voice(static_cast<int>(d % kVoices));
        scopeSignal_[0] = voice.scopeSignal[0];
        scopeSignal_[1] = voice.scopeSignal[1];
        scopeFrequency_[0] = voice.scopeFrequency[0];
        scopeFrequency_[1] = voice.scopeFrequency[1];
        const int first = d < static_cast<std::uint32_t>(kVoices) ? 0 : 1;
        const int sources[2] = {first, 1};
        for (int o = 0; o < 2; ++o) {
            float* out = output(7 + o);
            const int s = sources[o];
            if (out != nullptr && scopeSignal_[s] != nullptr && scopeFrequency_[s] != 0.0f)
                std::copy(scopeSignal_[s], scopeSignal_[s] + frames, out);
        }
    }

    // 8. Fresh marks.
    for (auto& slot : voiceSlots)
        slot.fresh = 0;

    // 9. Gains, voices in use, levels and pannings.
    activeCount_ = 0;
    for (int j = 0; j < kVoices; ++j) {
        const quirvel_main::VoiceStateRecord& state = voiceOutput.voices[j];
        dsp::SmootherInterpLPF& g = gainSmoothers_[j];
        g.SetTarget(state.gainTarget);
        // A settled smoother's block only repeats its value and leaves it as
        // it is; a silent voice's gain block is not read (step 13 takes the
        // sounding voices only, and every block writes it before it does).
        if (frames >= 4 && (state.level > 0.0f || g.current != g.target))
            g.ProcessBlock(buffers.gain[j], frames & ~3u);
        if (state.level > 0.0f) {
            StoreShown(kVoiceUsedFirst + j, 1.0f);
            activeVoices_[activeCount_++] = static_cast<std::uint8_t>(j);
        } else {
            StoreShown(kVoiceUsedFirst + j, 0.0f);
            // The variant that does not run is reset when it is selected.
            cloner.GetClone(j).ResetSelected();
            if (float* out = output(static_cast<std::uint32_t>(j)))
                std::fill(out, out + frames, 0.0f);
        }
        StoreShown(kEnvelopeFirst + j, state.level);
        StoreShown(kPanningFirst + j, (state.panning + 32768.0f) * (1.0f / 65535.0f));
    }

    // 10. Slots 7..12 in the note mode that uses them.
    if (PlainOf(SynthId(eSynthParams::Gen_NoteMode)) == 3.0f) {
        for (int s = 6; s < kSlots; ++s)
            StoreShown(kVoiceUsedFirst + s, voiceSlots[s].gate > 0 ? 1.0f : 0.0f);
    }

    // 11. Pre-filter gain.
    for (std::uint32_t a = 0; a < activeCount_; ++a) {
        float* sig = buffers.signal[activeVoices_[a]];
        quirvel_main::blockops::Scale(sig, sig, kPreFilterGain, frames);
    }

    // 12. Filters of the sounding voices only.
    dsp::ProcessContext filterContext = context;
    filterContext.inputs = clonerInputs_;
    filterContext.numInputs = 12;
    filterContext.outputs = clonerOutputs_;
    filterContext.numOutputs = 6;
    filterContext.numFrames = frames;
    if (cloner.ProcessParams(filterContext) && cloner.maxInputs >= 12 && cloner.maxOutputs >= 6) {
        // The "37" filters of the sounding voices queue their blocks and run
        // side by side once all are queued (the same output as one by one).
        for (std::uint32_t a = 0; a < activeCount_; ++a)
            cloner.GetClone(activeVoices_[a]).GetFilter37().SetBatch(&filterBatch_);
        for (std::uint32_t a = 0; a < activeCount_; ++a)
            cloner.RunClone(activeVoices_[a], filterContext);
        filterBatch_.Run();
        for (std::uint32_t a = 0; a < activeCount_; ++a)
            cloner.GetClone(activeVoices_[a]).GetFilter37().SetBatch(nullptr);
        cloner.wasReset = false;
        cloner.wasHardReset = false;
        cloner.SetParametersChanged(false);
    }

    // 13. Output gain of the sounding voices.
    constexpr float kOutputGain = kOutputHalf * kPostFilterGain;
    for (std::uint32_t a = 0; a < activeCount_; ++a) {
        const int j = activeVoices_[a];
        float* out = output(static_cast<std::uint32_t>(j));
        if (out == nullptr)
            continue;
        quirvel_main::blockops::MultiplyScale(out, buffers.gain[j], out, kOutputGain, frames);
    }

    // 14..17. Editor feedback.
    WriteFeedbackSlot();
    PublishDisplays();
    return true;
}

void UpSampledQRVEngine::WriteFeedbackSlot()
{
    feedbackPosition = static_cast<std::uint8_t>((feedbackPosition + 1) & 7);
    const std::uint32_t d = displayedVoice % kSlots;
    const std::uint32_t v = d % kVoices;
    const std::uint32_t layer = d / kVoices;
    const std::int16_t* words = voiceModel.data() + v * kVoiceWords + layer * kLayerWords;

    // A column is a function of the shown layer's words and the special
    // values alone. Once the same inputs have been written into all eight
    // slots of the ring, every slot already holds the column this pass
    // would write: the pass only moves the position on.
    std::int16_t* kept = feedbackInputs_.data();
    const std::int16_t* special = voiceOutput.specialValues;
    constexpr std::size_t kSpecialBytes = sizeof(voiceOutput.specialValues);
    const bool same = std::memcmp(kept, words, kLayerWords * sizeof(std::int16_t)) == 0 &&
                      std::memcmp(kept + kLayerWords, special, kSpecialBytes) == 0;
    if (!same) {
        std::memcpy(kept, words, kLayerWords * sizeof(std::int16_t));
        std::memcpy(kept + kLayerWords, special, kSpecialBytes);
        feedbackRepeats_ = 0;
    }
    if (feedbackRepeats_ >= kFeedbackSlots)
        return;
    ++feedbackRepeats_;

    float* column = feedbackData.data() + feedbackPosition;
    for (std::uint32_t k = 0; k < kSynthColumns; ++k) {
        const float x = words[kColumnSynthIndex[k]];
        const float t = kColumnIsBipolar[k] ? (x + 16383.0f) * (1.0f / 32767.0f) : x * (1.0f / 16383.0f);
        column[k * kFeedbackSlots] = Clamp01(t);
    }
    for (std::uint32_t k = kSynthColumns; k < static_cast<std::uint32_t>(kFeedbackColumns); ++k)
        column[k * kFeedbackSlots] = Clamp01(voiceOutput.specialValues[k - kSynthColumns] * (1.0f / 16383.0f));
}

void UpSampledQRVEngine::PublishDisplays()
{
    const std::uint32_t d = displayedVoice % kSlots;
    auto& shown = voiceEngine_.Voice(static_cast<int>(d % kVoices));
    const std::uint32_t layer = d / kVoices;

    SetParameterValue(kEnv1Phase, static_cast<float>(Clamp(shown.envStage - 1, 0, 4)));
    StoreShown(kEnv1Value, Clamp01(shown.envLevel / 32768.0f));

    const bool cycFromVoice0 = PlainOf(SynthId(eSynthParams::CycEnv_Mode)) == 2.0f &&
                               PlainOf(SynthId(eSynthParams::CycEnv_RetrigSrc)) == 1.0f;
    auto& env2 = cycFromVoice0 ? voiceEngine_.Voice(0) : shown;
    if (env2.cycMode == 0) {
        SetParameterValue(kEnv2AdsrPhase, static_cast<float>(Clamp(env2.cycStage - 1, 0, 4)));
        StoreShown(kEnv2AdsrValue, Clamp01(env2.cycLevel / 32768.0f));
    } else {
        const int s = env2.cycStage;
        const float order = PlainOf(SynthId(eSynthParams::CycEnv_StageOrder));
        int phase;
        if (order == 1.0f && s != 0) {
            const int a = 3 - s;
            phase = a < 2 ? a + 1 : a + 2;
        } else if (order == 2.0f) {
            const int a = s < 2 ? 1 - s : s;
            phase = a + 1;
        } else {
            phase = s < 2 ? s + 1 : s + 2;
        }
        SetParameterValue(kEnv2CycPhase, static_cast<float>(phase));
        const float pos = env2.cycPosition;
        float shownPos;
        if (pos >= 2.0f / 3.0f)
            shownPos = 3.0f * (pos - 2.0f / 3.0f);
        else if (pos >= 1.0f / 3.0f)
            shownPos = 3.0f * (pos - 1.0f / 3.0f);
        else
            shownPos = 3.0f * pos;
        StoreShown(kEnv2CycPos, Clamp01(shownPos));
    }

    const std::uint32_t retrig[2] = {SynthId(eSynthParams::LFO1_Retrig), SynthId(eSynthParams::LFO2_Retrig)};
    const std::uint32_t phaseId[2] = {kLfo1Phase, kLfo2Phase};
    const std::uint32_t valueId[2] = {kLfo1Value, kLfo2Value};
    for (int l = 0; l < 2; ++l) {
        const bool fromVoice0 = PlainOf(retrig[l]) == 2.0f;
        auto& src = fromVoice0 ? voiceEngine_.Voice(0) : shown;
        const std::uint32_t srcLayer = fromVoice0 ? 0 : layer;
        float phase = src.lfoPhase[srcLayer][l];
        float value = src.lfoValue[srcLayer][l];
        if (std::isnan(phase))
            phase = 0.0f;
        if (std::isnan(value))
            value = 0.0f;
        SetParameterValue(phaseId[l], Clamp(phase, 0.0f, 1.0f));
        SetParameterValue(valueId[l], Clamp(value, 0.0f, 1.0f));
    }
}

float UpSampledQRVEngine::OscilloscopeFrequency(int oscillator) noexcept
{
    auto& voice = voiceEngine_.Voice(static_cast<int>((displayedVoice % kSlots) % kVoices));
    return voice.scopeFrequency[oscillator == 0 ? 0 : 1];
}

// ---------------------------------------------------------------------------
// Sample memory and paths

void UpSampledQRVEngine::LoadData(const void* bytes, std::size_t size, std::size_t granule) noexcept
{
    sampleMemory.read = nullptr;
    sampleMemory.valid = 0;
    sampleMemory.length = 0;
    voiceEngine_.RefreshSampleMemoryViews();
    if (bytes == nullptr)
        return;
    // Only data smaller than the memory is used; data that fills it or more
    // leaves the memory invalid (the oscillators see no data).
    if (size < quirvel_main::SampleMemory::kCapacity) {
        const std::size_t n = size - size % granule;
        std::memcpy(sampleMemory.buffer, bytes, n);
        sampleMemory.length = n;
        sampleMemory.read = sampleMemory.buffer;
        sampleMemory.valid = 1;
    }
    voiceEngine_.RefreshSampleMemoryViews();
}

void UpSampledQRVEngine::LoadWavetableData(const Quirvel::WavetableData* data) noexcept
{
    if (data == nullptr)
        LoadData(nullptr, 0, 4);
    else
        LoadData(data->samples.data(), data->samples.size() * sizeof(std::int32_t), 4);
}

void UpSampledQRVEngine::LoadSampleData(const Quirvel::SampleData* data) noexcept
{
    if (data == nullptr)
        LoadData(nullptr, 0, 2);
    else
        LoadData(data->samples.data(), data->samples.size() * sizeof(std::int16_t), 2);
}

bool UpSampledQRVEngine::PathMemory::Equals(const std::uint8_t* b, std::uint32_t n) const noexcept
{
    return n == length && (n == 0 || std::memcmp(bytes.data(), b, n) == 0);
}

void UpSampledQRVEngine::PathMemory::Assign(const std::uint8_t* b, std::uint32_t n) noexcept
{
    length = n;
    if (n != 0)
        std::memcpy(bytes.data(), b, n);
}

template <class Manager>
bool UpSampledQRVEngine::SetPath(Manager& manager, const std::uint8_t* bytes, std::uint32_t* length)
{
    if (length == nullptr)
        return false;
    if (*length > kMaxPathBytes) {
        *length = kMaxPathBytes;
        return false;
    }
    const std::uint32_t n = *length;
    if (n != 0 && bytes == nullptr)
        return false;
    previousPath_ = lastPath_;
    lastPath_.Assign(bytes, n);
    const auto& pending = manager.pending[0];
    const bool samePending = pending.size() == n && (n == 0 || std::memcmp(pending.data(), bytes, n) == 0);
    if (previousPath_.Equals(bytes, n) && samePending)
        return true;
    manager.RequestLoad(0, bytes, n);
    return true;
}

bool UpSampledQRVEngine::SetWavetablePath(const std::uint8_t* bytes, std::uint32_t* length)
{
    return SetPath(wavetables, bytes, length);
}

bool UpSampledQRVEngine::SetSamplePath(const std::uint8_t* bytes, std::uint32_t* length)
{
    return SetPath(samples, bytes, length);
}

}  // namespace Korvane::Processor
