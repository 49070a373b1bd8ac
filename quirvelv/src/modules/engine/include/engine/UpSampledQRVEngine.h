// The voice engine container: runs at twice the internal rate (96 kHz, 32
// samples per block) inside its up-sampling wrapper. It turns the synth and
// shaper parameters into the 16-bit model words the voices read, translates
// the modulation-matrix columns between their device and editor forms,
// hands loaded wavetable or sample data to the voices, renders the six
// voices, filters only the voices that sound, applies their gains and
// publishes the feedback the editor shows.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "adapter/ProcessContext.h"
#include "filter/QuirvelDualVCF.h"
#include "filter/VCFBatch.h"
#include "framework/ModuleCloner.h"
#include "framework/ModuleContainer.h"
#include "framework/Smoothers.h"
#include "mapping/Mappings.h"
#include "models/IModel.h"
#include "notepath/QRV_NotePathFrame.h"
#include "osccommon/OscModeTable.h"
#include "oscslot/TypeParamMemory.h"
#include "params/MatrixLayout.h"
#include "params/ParamEnums.h"
#include "params/ParamIds.h"
#include "params/ParameterTables.h"
#include "params/VoiceParamTable.h"
#include "QV_SampleManager/QV_SampleManager.h"
#include "QV_SampleManager/QV_WavetableManager.h"
#include "voiceengine/AudioEngine.h"
#include "voicesupport/ChangedBitSet.h"
#include "voicesupport/ModuleAllocator.h"
#include "voicesupport/SampleMemory.h"
#include "voicesupport/VoiceNoteRecord.h"

namespace Korvane::Processor {

using FilterCloner = engine::ModuleCloner<QuirvelDualVCF, 6, 0, 0>;

// The voice engine container's local ids: an engine id less the container's
// base (the filter cloner's parameters come first, then the synth table).
namespace VoiceIds {

constexpr std::uint32_t Local(std::uint32_t engineId) noexcept { return engineId - ParamIds::kVoiceEngineBase; }
// The synth-table position of p, and its local id.
constexpr std::uint32_t SynthIndex(eSynthParams p) noexcept { return static_cast<std::uint32_t>(p); }
constexpr std::uint32_t SynthId(eSynthParams p) noexcept { return ParamIds::kSynthFirstLocal + SynthIndex(p); }
// The number of synth rows from first to last.
constexpr std::uint32_t RunLength(eSynthParams first, eSynthParams last) noexcept
{
    return SynthIndex(last) - SynthIndex(first) + 1;
}

static_assert(ParamIds::kSynthFirstLocal == Local(ParamIds::kSynthFirst) &&
                  ParamIds::kShaperFirstLocal == Local(ParamIds::kShaperFirst),
              "first local ids of the synth and shaper tables");

}  // namespace VoiceIds

class UpSampledQRVEngine : public dsp::ModuleContainer<FilterCloner>,
                           public SynthParams_dsp_module<ParamIds::kSynthFirstLocal>,
                           public ShaperParams_dsp_module<ParamIds::kShaperFirstLocal>,
                           public staff::app::model::IModel<eSynthParams, short> {
public:
    using Container = dsp::ModuleContainer<FilterCloner>;

    // Local ids.
    static constexpr std::uint32_t kSynthFirst = ParamIds::kSynthFirstLocal;
    static constexpr std::uint32_t kSynthCount = ParamIds::kSynthCount;
    static constexpr std::uint32_t kShaperFirst = ParamIds::kShaperFirstLocal;
    static constexpr std::uint32_t kShaperCount = ParamIds::kShaperCount;
    static constexpr std::uint32_t kGuiMxColIdFirst = VoiceIds::Local(ParamIds::kGuiMxColIdFirst);
    // The editor's forms of the matrix column selectors and of the macro
    // destinations, one parameter a synth row of the device form.
    static constexpr std::uint32_t kGuiMxColIdCount =
        VoiceIds::RunLength(eSynthParams::Mx_ColId_0, eSynthParams::Mx_ColId_Last);
    static constexpr std::uint32_t kGuiMacroDestFirst = VoiceIds::Local(ParamIds::kGuiMacroDestFirst);
    static constexpr std::uint32_t kGuiMacroDestCount =
        VoiceIds::RunLength(eSynthParams::Macro1_Dest_0, eSynthParams::Macro2_Dest_Last);
    static constexpr std::uint32_t kMasterTune = VoiceIds::Local(ParamIds::kMasterTune);
    static constexpr std::uint32_t kEnv1Phase = VoiceIds::Local(ParamIds::kDisplayFirst);
    static constexpr std::uint32_t kEnv1Value = kEnv1Phase + 1;
    static constexpr std::uint32_t kEnv2CycPhase = kEnv1Phase + 2;
    static constexpr std::uint32_t kEnv2CycPos = kEnv1Phase + 3;
    static constexpr std::uint32_t kEnv2AdsrPhase = kEnv1Phase + 4;
    static constexpr std::uint32_t kEnv2AdsrValue = kEnv1Phase + 5;
    static constexpr std::uint32_t kLfo1Phase = kEnv1Phase + 6;
    static constexpr std::uint32_t kLfo1Value = kEnv1Phase + 7;
    static constexpr std::uint32_t kLfo2Phase = kEnv1Phase + 8;
    static constexpr std::uint32_t kLfo2Value = kEnv1Phase + 9;
    static constexpr std::uint32_t kVoiceUsedFirst = VoiceIds::Local(ParamIds::kVoiceUsedFirst);
    static constexpr std::uint32_t kFeedbackDataId = VoiceIds::Local(ParamIds::kFeedbackData);
    static constexpr std::uint32_t kEnvelopeFirst = VoiceIds::Local(ParamIds::kEnvelopeFirst);
    static constexpr std::uint32_t kPanningFirst = VoiceIds::Local(ParamIds::kPanningFirst);
    static constexpr std::uint32_t kNumParams = ParamIds::kVoiceEngineLocalCount;
    static_assert(Container::kNumChildParams == ParamIds::kFilterCount && kSynthFirst == Container::kNumChildParams,
                  "the filter cloner owns the ids below the synth table");
    static_assert(kShaperFirst == kSynthFirst + kSynthCount && kGuiMxColIdFirst == kShaperFirst + kShaperCount,
                  "the synth and shaper tables, then the own parameters");
    static_assert(kGuiMacroDestFirst == kGuiMxColIdFirst + kGuiMxColIdCount &&
                      kMasterTune == kGuiMacroDestFirst + kGuiMacroDestCount && kEnv1Phase == kMasterTune + 1 &&
                      kVoiceUsedFirst == kLfo2Value + 1 && kNumParams == VoiceIds::Local(ParamIds::kFilterType),
                  "own parameters in registration order");
    static_assert(kGuiMxColIdCount == Matrix::kAssignColumns, "a selector an assignable column");

    // Voice model: per voice two layers of one word a synth parameter.
    static constexpr int kVoices = quirvel_main::QuirvelAudioEngine::kVoices;
    static constexpr int kSlots = Quirvel::QRV_NotePath::kSlots;
    static constexpr int kLayerWords = quirvel_main::QuirvelAudioEngine::kModelWords;
    static constexpr int kVoiceWords = quirvel_main::QuirvelAudioEngine::kVoiceWords;
    static_assert(kLayerWords == static_cast<int>(eSynthParams::Count) && kVoiceWords == 2 * kLayerWords,
                  "one word a synth parameter, two layers a voice");
    static_assert(kSlots == 2 * kVoices, "a slot a layer");
    // The shared global block: the voice engine's shaper block.
    static constexpr int kGlobalWords = quirvel_main::QuirvelAudioEngine::kShaperWords;
    static_assert(kGlobalWords == quirvel_main::dist::kShaperValues, "the global block is the shaper block");
    static constexpr int kFeedbackColumns = static_cast<int>(Matrix::kDestinationCount);
    static_assert(Matrix::kDestinationCount == ParamIds::kFeedbackNameCount, "a feedback column a destination");
    static constexpr int kFeedbackSlots = 8;
    static constexpr std::uint32_t kFeedbackDataBytes = kFeedbackColumns * kFeedbackSlots * sizeof(float);
    static_assert(kFeedbackDataBytes == 4640, "FeedbackData is 4640 bytes");
    static constexpr std::uint32_t kMaxPathBytes = 256;

    static constexpr float kPreFilterGain = 2.5118864f;
    static constexpr float kPostFilterGain = 3.0654907f;
    static constexpr float kOutputHalf = 0.5f;

    UpSampledQRVEngine();
    ~UpSampledQRVEngine() override;

    void Prepare(float sampleRate, std::uint32_t blockSize) override;
    void DoReset(bool hard) override;
    bool ProcessParams(dsp::ProcessContext& context) override;
    bool Process(dsp::ProcessContext& context) override;
    std::uint32_t GetLatency() override { return 0; }
    void OnShutdown() override;

    // Synth model: index w addresses local id kSynthFirst + w (the matrix
    // column selectors Mx_ColId_0..Mx_ColId_Last are set by device code).
    // Set of an index whose id would lie at or beyond kNumParams throws
    // std::out_of_range.
    void Set(eSynthParams index, short value) override;
    short Get(eSynthParams index) override;

    // Handlers of the data parameters "Osc1WavetablePath" and "Osc1SamplePath".
    // A length above 256 is refused: *length becomes 256 and false is returned.
    bool SetWavetablePath(const std::uint8_t* bytes, std::uint32_t* length);
    bool SetSamplePath(const std::uint8_t* bytes, std::uint32_t* length);

    // Copy loaded data into the sample memory (null: only invalidate it).
    void LoadWavetableData(const Quirvel::WavetableData* data) noexcept;
    void LoadSampleData(const Quirvel::SampleData* data) noexcept;

    // Column tables of the modulation matrix.
    static std::uint16_t ColumnCode(std::uint32_t column) noexcept;   // 0 for 0 or > kFeedbackColumns
    static std::uint32_t ColumnOfCode(std::uint16_t code) noexcept;   // 0 when unknown
    static std::uint32_t FeedbackColumn(std::uint32_t k) noexcept;    // synth index, kSynthCount for special columns
    static bool SynthIsBipolar(std::uint32_t w) noexcept;
    // A shaper id to its row (kShaperFirst.. -> 0..kShaperCount - 1), else kShaperCount.
    static std::uint32_t ShaperIndexOf(std::uint32_t id) noexcept;

    // The shared blocks handed over by the engine container after construction.
    void SetSharedModels(std::int16_t* globalModel, std::int16_t* globalModelPrevious, Quirvel::QRV_NotePath* notePath,
                         Quirvel::TypeParamMemory* typeMemory) noexcept;

    FilterCloner& Filters() noexcept { return GetChild<0>(); }
    quirvel_main::QuirvelAudioEngine& Voices() noexcept { return voiceEngine_; }
    // The oscillator modes' descriptor rows (kOscDescriptorRows, in mode order).
    const Korvane::fw_dsp::MappedParam* OscDescriptors() const noexcept { return oscDescriptors_.data(); }
    // The per-voice output gain smoother of voice v (0..5).
    const dsp::SmootherInterpLPF& GainSmoother(int v) const noexcept { return gainSmoothers_[v]; }
    const float* FeedbackData() const noexcept { return feedbackData.data(); }
    std::uint8_t FeedbackWritePosition() const noexcept { return feedbackPosition; }
    // Scope frequencies of the displayed voice's two oscillators.
    float OscilloscopeFrequency(int oscillator) noexcept;
    const quirvel_main::SampleMemory& GetSampleMemory() const noexcept { return sampleMemory; }

    // --- state the product engine and the parent read or write ---
    std::uint8_t prepared = 0;
    std::uint8_t engineMode = 0;  // 1 while a preset loads
    // Both blocks are compared or copied whole, or a layer at a time, every
    // block: on cache-line boundaries (a layer is a whole number of lines)
    // the comparisons and copies run at full width.
    static constexpr std::size_t kModelAlignment = 64;
    static_assert(kLayerWords * sizeof(std::int16_t) % kModelAlignment == 0, "a layer is whole cache lines");
    alignas(kModelAlignment) std::array<std::int16_t, kVoices * kVoiceWords> voiceModel{};
    alignas(kModelAlignment) std::array<std::int16_t, kVoices * kVoiceWords> voiceModelPrevious{};
    Quirvel::WavetableManager wavetables;
    Quirvel::SampleManager samples;
    std::uint8_t feedbackPosition = 0;
    std::array<float, kFeedbackColumns * kFeedbackSlots> feedbackData{};
    quirvel_main::VoiceNoteRecord voiceSlots[kSlots];
    quirvel_main::VoiceEngineOutput voiceOutput;
    std::uint32_t displayedVoice = 0;
    quirvel_main::ChangedBitSet<kNumParams> feedbackBits;

private:
    // The allocators are named after what their arenas hold.
    using ObjectsAllocator = quirvel_main::ModuleAllocator<16, quirvel_main::QuirvelAudioEngine>;
    using BufferAllocator = quirvel_main::ModuleAllocator<16, quirvel_main::QuirvBufferGlobal<6, 16384>>;
    using SampleAllocator = quirvel_main::ModuleAllocator<16, quirvel_main::QuirvBufferGlobal<1, 389120>>;
    struct Arenas {
        quirvel_main::ModuleArena<16, quirvel_main::kVoiceObjectArenaBytes> objects;
        quirvel_main::ModuleArena<16, quirvel_main::kVoiceBufferArenaBytes> buffersA;
        quirvel_main::ModuleArena<16, quirvel_main::kVoiceBufferArenaBytes> buffersB;
        quirvel_main::ModuleArena<16, quirvel_main::kSampleMemoryArenaBytes> samples;
    };
    struct PathMemory {
        std::array<std::uint8_t, kMaxPathBytes> bytes{};
        std::uint32_t length = 0;
        bool Equals(const std::uint8_t* b, std::uint32_t n) const noexcept;
        void Assign(const std::uint8_t* b, std::uint32_t n) noexcept;
    };
    template <class Manager>
    bool SetPath(Manager& manager, const std::uint8_t* bytes, std::uint32_t* length);
    void LoadData(const void* bytes, std::size_t size, std::size_t granule) noexcept;
    short ConvertSynthWord(std::uint32_t id, bool halved);
    std::int16_t ConvertShaperWord(std::uint32_t id);
    // The model word of synth or shaper id, converted again only when the
    // parameter's stored value has changed since the last conversion.
    template <class Convert>
    std::int16_t CachedWord(std::uint32_t id, Convert convert);
    float PlainOf(std::uint32_t id) { return GetParameterValue(id); }
    // Whether the changed flag of any synth or shaper parameter is up.
    bool AnyWordFlagged() const noexcept;
    // Whether any synth or shaper record was written since the last pass
    // took its words: one comparison of the records' shared write counter.
    // Records that no longer count into it (the table was rebuilt) are
    // given it again and count as written.
    bool AnyWordWritten() noexcept;
    // True when storing `value` into the filter's own parameter `own` (and so
    // into parameter `variant` of both its variants) would change nothing.
    static bool FilterHolds(QuirvelDualVCF& filter, std::uint32_t own, std::uint32_t variant, float value) noexcept;
    // True when storing the plain mode `mode` into the filter's own mode
    // parameter (and so its normalized form into both variants) would change
    // nothing.
    static bool FilterModeHolds(QuirvelDualVCF& filter, float mode) noexcept;
    // Stores a normalized value the engine shows (voices in use, levels,
    // pannings, envelope values) unless the record already holds it.
    void StoreShown(std::uint32_t id, float value);
    void CountWordWrites() noexcept;
    void PublishDisplays();
    void WriteFeedbackSlot();

    std::int16_t* globalModel_ = nullptr;
    std::int16_t* globalModelPrevious_ = nullptr;
    Quirvel::QRV_NotePath* notePath_ = nullptr;
    Quirvel::TypeParamMemory* typeMemory_ = nullptr;

    Arenas arenas_;
    ObjectsAllocator objectAllocator_;
    BufferAllocator bufferAllocatorA_;
    BufferAllocator bufferAllocatorB_;
    SampleAllocator sampleAllocator_;
    quirvel_main::SampleMemory sampleMemory;
    VoiceParamTable voiceParams_;
    // The oscillator modes' descriptor rows, in mode order: every mode of
    // every voice reads its mappings, ranges and defaults from its rows here.
    std::array<Korvane::fw_dsp::MappedParam, quirvel_main::kOscDescriptorRows> oscDescriptors_;
    quirvel_main::QuirvelAudioEngine voiceEngine_;

    dsp::AlignedFloatBuffer scratch_;
    std::uint32_t scratchStride_ = 0;
    float* clonerInputs_[12] = {};
    float* clonerOutputs_[6] = {};
    std::array<std::uint8_t, kVoices> activeVoices_{};
    std::uint32_t activeCount_ = 0;
    dsp::SmootherInterpLPF gainSmoothers_[kVoices];
    VCFBatch filterBatch_;

    // Last converted word per synth and shaper parameter, with the stored
    // value it was converted from (both cached forms and which is newer).
    struct WordCacheEntry {
        std::uint32_t normalizedBits = 0;
        std::uint32_t plainBits = 0;
        std::int32_t state = -1;  // no ModuleParam state: nothing cached yet
        std::int16_t word = 0;
    };
    std::array<WordCacheEntry, kSynthCount + kShaperCount> wordCache_{};
    // The synth and shaper words of the last parameter pass (the shaper
    // words halved), once a pass has made them.
    alignas(kModelAlignment) std::array<std::int16_t, kSynthCount> synthWords_{};
    std::array<std::int16_t, kShaperCount> shaperWords_{};
    // Inputs of the last feedback column written (the shown layer's words,
    // then the special values) and how many passes in a row have written
    // them; from kFeedbackSlots on, every slot of the ring holds that column.
    std::array<std::int16_t, kLayerWords + quirvel_main::VoiceEngineOutput::kSpecialValues> feedbackInputs_{};
    std::uint32_t feedbackRepeats_ = 0;
    bool wordsKept_ = false;
    // Stores into the synth and shaper records, and the count the last
    // parameter pass took its words at.
    std::uint32_t wordWrites_ = 0;
    std::uint32_t wordWritesTaken_ = 0;
    // The device codes of the editor's column and macro destination
    // selectors as the last pass worked them out, whether they still hold,
    // and the stores into the selectors' records with the count the last
    // pass took its codes at.
    std::array<std::uint16_t, kGuiMxColIdCount + kGuiMacroDestCount> columnCodes_{};
    bool columnCodesKept_ = false;
    std::uint32_t columnWrites_ = 0;
    std::uint32_t columnWritesTaken_ = 0;

    // What the matrix is told of its blocks (see Process): whether the model
    // block of the latest pass is the one the latest Process took, whether no
    // Process took it yet, whether the latest pass left the previous block
    // as it was, whether the latest Process's matrix call was given a pass's
    // model block, and the matrix's call count after that Process.
    bool modelSameAsTaken_ = false;
    bool modelUntaken_ = false;
    bool previousKept_ = false;
    bool latestCallOnModel_ = false;
    bool matrixCallsKnown_ = false;
    std::uint64_t matrixCallsLeft_ = 0;

    const float* scopeSignal_[2] = {nullptr, nullptr};
    float scopeFrequency_[2] = {0.0f, 0.0f};
    PathMemory lastPath_;
    PathMemory previousPath_;
};

}  // namespace Korvane::Processor
