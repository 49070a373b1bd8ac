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
#include "oscslot/TypeParamMemory.h"
#include "params/ParamEnums.h"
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

class UpSampledQRVEngine : public dsp::ModuleContainer<FilterCloner>,
                           public SynthParams_dsp_module<17>,
                           public ShaperParams_dsp_module<241>,
                           public staff::app::model::IModel<eSynthParams, short> {
public:
    using Container = dsp::ModuleContainer<FilterCloner>;

    // Local ids.
    static constexpr std::uint32_t kSynthFirst = 17;
    static constexpr std::uint32_t kSynthCount = 224;
    static constexpr std::uint32_t kShaperFirst = 241;
    static constexpr std::uint32_t kShaperCount = 132;
    static constexpr std::uint32_t kGuiMxColIdFirst = 373;
    static constexpr std::uint32_t kGuiMacroDestFirst = 382;
    static constexpr std::uint32_t kMasterTune = 390;
    static constexpr std::uint32_t kEnv1Phase = 391;
    static constexpr std::uint32_t kEnv1Value = 392;
    static constexpr std::uint32_t kEnv2CycPhase = 393;
    static constexpr std::uint32_t kEnv2CycPos = 394;
    static constexpr std::uint32_t kEnv2AdsrPhase = 395;
    static constexpr std::uint32_t kEnv2AdsrValue = 396;
    static constexpr std::uint32_t kLfo1Phase = 397;
    static constexpr std::uint32_t kLfo1Value = 398;
    static constexpr std::uint32_t kLfo2Phase = 399;
    static constexpr std::uint32_t kLfo2Value = 400;
    static constexpr std::uint32_t kVoiceUsedFirst = 401;
    static constexpr std::uint32_t kFeedbackDataId = 413;
    static constexpr std::uint32_t kEnvelopeFirst = 414;
    static constexpr std::uint32_t kPanningFirst = 421;
    static constexpr std::uint32_t kNumParams = 428;
    static_assert(Container::kNumChildParams == 17, "the filter cloner owns ids 0..16");

    static constexpr int kVoices = 6;
    static constexpr int kSlots = 12;
    static constexpr int kLayerWords = 224;
    static constexpr int kVoiceWords = 2 * kLayerWords;
    static constexpr int kGlobalWords = 178;
    static constexpr int kFeedbackColumns = 145;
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

    // Synth model: index w addresses local id 17 + w (87..95: the matrix
    // column selectors, set by device code). Set of an index whose id would
    // lie at or beyond 428 throws std::out_of_range.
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
    static std::uint16_t ColumnCode(std::uint32_t column) noexcept;   // 0 for 0 or > 145
    static std::uint32_t ColumnOfCode(std::uint16_t code) noexcept;   // 0 when unknown
    static std::uint32_t FeedbackColumn(std::uint32_t k) noexcept;    // synth index, 224 for special columns
    static bool SynthIsBipolar(std::uint32_t w) noexcept;
    static std::uint32_t ShaperIndexOf(std::uint32_t id) noexcept;    // 241..372 -> 0..131, else 132

    // The shared blocks handed over by the engine container after construction.
    void SetSharedModels(std::int16_t* globalModel, std::int16_t* globalModelPrevious, Quirvel::QRV_NotePath* notePath,
                         Quirvel::TypeParamMemory* typeMemory) noexcept;

    FilterCloner& Filters() noexcept { return GetChild<0>(); }
    quirvel_main::QuirvelAudioEngine& Voices() noexcept { return voiceEngine_; }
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
    std::array<std::int16_t, kVoices * kVoiceWords> voiceModel{};
    std::array<std::int16_t, kVoices * kVoiceWords> voiceModelPrevious{};
    Quirvel::WavetableManager wavetables;
    Quirvel::SampleManager samples;
    std::uint8_t feedbackPosition = 0;
    std::array<float, kFeedbackColumns * kFeedbackSlots> feedbackData{};
    quirvel_main::VoiceNoteRecord voiceSlots[kSlots];
    quirvel_main::VoiceEngineOutput voiceOutput;
    std::uint32_t displayedVoice = 0;
    quirvel_main::ChangedBitSet<kNumParams> feedbackBits;

private:
    struct ObjectsTag {};
    struct BufferTag {};
    struct SampleTag {};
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
    // Whether every synth and shaper parameter holds the value its cached
    // word was converted from.
    bool AllWordsCached() const noexcept;
    void PublishDisplays();
    void WriteFeedbackSlot();

    std::int16_t* globalModel_ = nullptr;
    std::int16_t* globalModelPrevious_ = nullptr;
    Quirvel::QRV_NotePath* notePath_ = nullptr;
    Quirvel::TypeParamMemory* typeMemory_ = nullptr;

    Arenas arenas_;
    quirvel_main::ModuleAllocator<16, ObjectsTag> objectAllocator_;
    quirvel_main::ModuleAllocator<16, BufferTag> bufferAllocatorA_;
    quirvel_main::ModuleAllocator<16, BufferTag> bufferAllocatorB_;
    quirvel_main::ModuleAllocator<16, SampleTag> sampleAllocator_;
    quirvel_main::SampleMemory sampleMemory;
    VoiceParamTable voiceParams_;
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
    std::array<std::int16_t, kSynthCount> synthWords_{};
    std::array<std::int16_t, kShaperCount> shaperWords_{};
    // Inputs of the last feedback column written (the shown layer's words,
    // then the special values) and how many passes in a row have written
    // them; from kFeedbackSlots on, every slot of the ring holds that column.
    std::array<std::int16_t, kLayerWords + quirvel_main::VoiceEngineOutput::kSpecialValues> feedbackInputs_{};
    std::uint32_t feedbackRepeats_ = 0;
    bool wordsKept_ = false;

    const float* scopeSignal_[2] = {nullptr, nullptr};
    float scopeFrequency_[2] = {0.0f, 0.0f};
    PathMemory lastPath_;
    PathMemory previousPath_;
};

}  // namespace Korvane::Processor
