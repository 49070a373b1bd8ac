// The six-voice engine: six voices of two layers at 96 kHz in 32-sample
// blocks, with everything advanced once per block (envelopes, LFOs, glide,
// vibrato, the modulation matrix) running at 3,000 Hz.
//
// Per block the engine frame calls, in this order: UpdateControls (trigger
// matrix, modulation matrix and parameter distribution, step shapers, pan),
// TickModulation (changed inputs applied, modulation sources advanced,
// feedback records written) and RenderBlock of voices 0 to 5. The frame's
// own names for these calls (Prepare, DistributeBuffers, SetModelBlocks,
// ApplyModel, RenderVoice) are offered as well.
#pragma once

#include <cstdint>

#include "mapping/Mappings.h"
#include "models/ShaperModel.h"
#include "modsources/StepShaper.h"
#include "enginerecords/VoiceEngineOutput.h"
#include "voicematrix/ModulationMatrix.h"
#include "voicematrix/PitchEngine.h"
#include "voicematrix/TriggerMatrix.h"
#include "voicematrix/VibratoGenerator.h"
#include "voiceengine/AudioIn.h"
#include "voiceengine/ParamDistribution.h"
#include "voiceengine/Voice.h"
#include "voiceengine/VoiceTableLayout.h"
#include "voicesupport/ModuleAllocator.h"
#include "voicesupport/SampleMemory.h"
#include "voicesupport/VoiceNoteRecord.h"

namespace Korvane::quirvel_main {

// One voice's feedback record, rewritten every block.
struct VoiceFeedbackRecord {
    float lfo1[2] = {};        // LFO 1 output of layer 0, 1
    float lfo2[2] = {};        // LFO 2 output of layer 0, 1
    float envelope[2] = {};    // ADSR output / 32767
    float cycEnvelope[2] = {}; // inner ADSR / 32768 in envelope mode, else the cycle output
    float cutoff = 0.0f;       // voice input 5 / 65532
    float resonance = 0.0f;    // voice input 6 / 65532
    float resonanceCompensation = 0.0f;  // 0.61886376 - 0.27087665 x resonance
    float amplifierLevel = 0.0f;         // voice input 8 / 65532; 0 silences the voice
    std::int16_t pan = 0;
};

// A tempo-synced modulator of a voice as the frame's clock handling sees it:
// LFO 1 layer 0, LFO 1 layer 1, LFO 2 layer 0, LFO 2 layer 1, cycling
// envelope layer 0, layer 1. A set dirty flag makes the engine start the
// modulator at beat position rateScale on its next block.
struct TempoSyncedModulator {
    float rateScale = 0.0f;
    float factor0 = 1.0f;
    float factor1 = 1.0f;
    float increment = 0.0f;
    std::uint8_t dirty = 0;
};

// What the frame's displays read of one voice.
template <int Layers>
struct VoiceDisplay {
    std::int16_t envStage = 0;   // ADSR stage of the voice's last layer
    std::int16_t envLevel = 0;   // its output (Q15)
    std::uint8_t cycMode = 0;    // 1 while the cycling envelope cycles
    std::int16_t cycStage = 0;   // envelope mode: its ADSR stage; cycling: rise 0, hold 1, fall 2
    std::int16_t cycLevel = 0;   // envelope mode: its ADSR output
    float cycPosition = 0.0f;    // cycling: the cycle phase
    float lfoPhase[Layers][2] = {};
    float lfoValue[Layers][2] = {};
    const float* scopeSignal[2] = {nullptr, nullptr};
    float scopeFrequency[2] = {0.0f, 0.0f};
    TempoSyncedModulator modulators[6];
};

template <int Voices, int Block, int Rate, int Oscs>
class AudioEngine;

template <>
class AudioEngine<6, 32, 96000, 2> {
public:
    static constexpr int kVoices = 6;
    static constexpr int kBlock = 32;
    static constexpr int kLayers = 2;
    static constexpr int kModelWords = 224;
    static constexpr int kVoiceWords = 448;
    static constexpr int kShaperWords = 178;
    static constexpr int kScratchBuffers = 21;
    using Engine = PitchEngine<6, 32, 96000, 2>;
    using Triggers = TriggerMatrix<6, 32, 96000, 2>;
    using Display = VoiceDisplay<2>;

    // Scratch buffers handed out by AssignBuffers.
    struct Buffers {
        float* audioInput = nullptr;
        float* single[2] = {nullptr, nullptr};
        float* signal[6] = {};
        float* gain[6] = {};
        float* aux[6] = {};
    };

    // `objects` gives each voice's block buffers, `slots1` / `slots2` the work
    // buffers of the voices' first / second oscillator slots. `table` is the
    // table of 259 descriptors, `noteSlots` the twelve layer records and
    // `output` the frame's feedback area. `oscTable` is the oscillator modes'
    // descriptor table (kOscDescriptorRows rows) that every voice builds its
    // modes on; it must outlive the engine. Throws std::bad_alloc when an
    // allocator runs out.
    AudioEngine(IAllocator& objects, IAllocator& slots1, IAllocator& slots2, SampleMemory& resources,
                const fw_dsp::MappedParam* table, VoiceNoteRecord* noteSlots, VoiceEngineOutput& output,
                const fw_dsp::MappedParam* oscTable = nullptr);
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // Every module to its defaults, parameters applied, flags clear.
    void Initialize() noexcept;
    // Slices of `stride` floats from `pool`: audio input, single 0, six
    // signal, six gain, single 1, six auxiliary buffers.
    void AssignBuffers(float* pool, std::uint32_t stride) noexcept;
    // Note events and parameters of the block (the synth blocks are 6 x 448
    // values; the current ones receive this block's modulation).
    void UpdateControls(std::int16_t* synth, const std::int16_t* prevSynth, std::int16_t* shaper,
                        const std::int16_t* prevShaper) noexcept;
    void TickModulation() noexcept;
    // Tempo in BPM x 100; an unchanged value is ignored.
    void SetTempo(std::int32_t tempo) noexcept;
    // The sequencer's synth-sync events: 1 transport start, 13 synth event,
    // 3 / 7 / 16 carry a tempo (hundredths of a beat per minute), 3 also a
    // song position in sixteenths at which every LFO and cycling envelope of
    // every voice starts again.
    void HandleSynthSync(int event, std::int32_t tempo, std::int32_t songPosition) noexcept;

    // --- the frame's names ---
    void Prepare() noexcept { Initialize(); }
    void DistributeBuffers(float* pool, std::uint32_t stride) noexcept { AssignBuffers(pool, stride); }
    void SetModelBlocks(std::int16_t* synth, const std::int16_t* prevSynth, std::int16_t* shaper,
                        const std::int16_t* prevShaper) noexcept;
    // Clock flags and modulator starts of the frame, then UpdateControls and
    // TickModulation on the blocks of SetModelBlocks.
    void ApplyModel() noexcept;
    // Both oscillator slots of every voice re-read the sample memory.
    void RefreshSampleMemoryViews() noexcept;
    void RenderVoice(int voice, const float* input, float* signal, float* aux) noexcept
    {
        voices_[voice]->RenderBlock(input, signal, aux);
    }
    std::int32_t Tempo() const noexcept { return tempo_; }
    Display& Voice(int v) noexcept { return display_[v]; }
    VoiceStateRecord& State(int v) noexcept { return output_->voices[v]; }

    // --- modules ---
    EngineVoice& VoiceAt(int v) noexcept { return *voices_[v]; }
    // The gain stage of the external input; inputGain follows its total gain.
    AudioIn<32>& AudioInput() noexcept { return audioIn_; }
    Engine& Pitch() noexcept { return pitch_; }
    Triggers& TriggerMatrixModule() noexcept { return triggers_; }
    VibratoGenerator<3000>& Vibrato() noexcept { return vibrato_; }
    ModulationMatrix& Matrix() noexcept { return matrix_; }
    ParamDistribution& Distribution() noexcept { return distribution_; }
    fw_dsp::StepShaper& Shaper(int i) noexcept { return shapeHolders_[i]; }
    const VoiceFeedbackRecord& Feedback(int v) const noexcept { return feedback_[v]; }
    std::int16_t Pan(int v) const noexcept { return pan_[v]; }
    const MatrixSources& Sources() const noexcept { return sources_; }

    // --- fields the frame reads and writes ---
    Buffers buffers;
    float inputGain = 1.0f;
    std::uint8_t clockFlags[2] = {0, 0};  // transport start, synth event
    std::int16_t effectWords[VoiceEngineOutput::kEffectWords] = {};
    ShaperModel shapers[2];
    std::uint32_t tempoChanges = 0;
    std::uint32_t sampleMemoryRefreshes = 0;

private:
    void GatherSources() noexcept;
    void WriteFeedback() noexcept;
    void StartModulatorsAtBeat(int v, int which, float beats) noexcept;

    // Voices live in their own storage, built in order in the constructor.
    alignas(EngineVoice) unsigned char voiceStorage_[6][sizeof(EngineVoice)];
    EngineVoice* voices_[6] = {};
    int builtVoices_ = 0;

    AudioIn<32> audioIn_;
    Engine pitch_;
    EngineModuleTable modules_;
    Triggers triggers_;
    VibratoGenerator<3000> vibrato_;
    VoiceEngineOutput* output_;
    fw_dsp::StepShaper shapeHolders_[2];
    fw_dsp::SineMemo sineMemos_[2];  // of LFO 1 and LFO 2
    std::int32_t tempo_ = 0;
    SampleMemory* resources_;
    std::int16_t pan_[6] = {};

    const fw_dsp::MappedParam* table_;
    VoiceNoteRecord* noteSlots_;
    ModulationMatrix matrix_;
    MatrixSources sources_;
    ParamDistribution distribution_;
    VoiceFeedbackRecord feedback_[6];
    Display display_[6];

    std::int16_t* synth_ = nullptr;
    const std::int16_t* prevSynth_ = nullptr;
    std::int16_t* shaper_ = nullptr;
    const std::int16_t* prevShaper_ = nullptr;

public:
    ~AudioEngine();
};

using QuirvelAudioEngine = AudioEngine<6, 32, 96000, 2>;

}  // namespace Korvane::quirvel_main
