// Stand-in for the polyphonic voice engine (six voices of two layers). It is
// built in the voice engine's fixed arenas like the real one and offers the
// operations and fields the engine frame uses: preparation and the buffer
// distributor, the model blocks, tempo and clock fields, voice rendering and
// the per-voice display values. Its voices never sound: every level stays 0
// and rendering writes silence.
#pragma once

#include <cstdint>

#include "mapping/Mappings.h"
#include "models/ShaperModel.h"
#include "standins/VoiceEngineOutput.h"
#include "voicesupport/ModuleAllocator.h"
#include "voicesupport/SampleMemory.h"
#include "voicesupport/VoiceNoteRecord.h"

namespace Korvane::quirvel_main {

// One tempo-synced modulator of a voice.
struct TempoSyncedModulator {
    float rateScale = 0.0f;
    float factor0 = 1.0f;
    float factor1 = 1.0f;
    float increment = 0.0f;
    std::uint8_t dirty = 0;
};

// What the frame reads of one voice (both layers).
template <int Layers>
struct VoiceDisplay {
    std::int16_t envStage = 0;
    std::int16_t envLevel = 0;
    std::uint8_t cycMode = 0;  // 1 while the cycling envelope cycles
    std::int16_t cycStage = 0;
    std::int16_t cycLevel = 0;
    float cycPosition = 0.0f;
    float lfoPhase[Layers][2] = {};
    float lfoValue[Layers][2] = {};
    const float* scopeSignal[2] = {nullptr, nullptr};  // sources A and B
    float scopeFrequency[2] = {0.0f, 0.0f};
    TempoSyncedModulator modulators[6];
};

template <int Voices, int Block, int Rate, int Layers>
class AudioEngine {
public:
    static constexpr int kVoices = Voices;
    static constexpr int kBlock = Block;
    static constexpr int kLayers = Layers;
    static constexpr int kModelWords = 224;
    static constexpr std::uint32_t kVoiceBufferBytes = 16384;
    static constexpr int kScratchBuffers = 3 + 3 * Voices;

    // Scratch buffers handed out by the distributor.
    struct Buffers {
        float* audioInput = nullptr;
        float* single[2] = {nullptr, nullptr};
        float* signal[Voices] = {};
        float* gain[Voices] = {};
        float* aux[Voices] = {};
    };

    // Builds the voices in the arenas; throws std::bad_alloc when an arena is
    // too small for them.
    AudioEngine(IAllocator& objects, IAllocator& buffersA, IAllocator& buffersB, SampleMemory& sampleMemory,
                fw_dsp::MappedParam* voiceParams, VoiceNoteRecord* noteSlots, VoiceEngineOutput& output)
        : sampleMemory_(&sampleMemory), voiceParams_(voiceParams), noteSlots_(noteSlots), output_(&output)
    {
        for (int v = 0; v < Voices; ++v) {
            voices_[v] = Place<VoiceDisplay<Layers>>(objects);
            voiceBuffers_[v][0] = Reserve(buffersA, kVoiceBufferBytes);
            voiceBuffers_[v][1] = Reserve(buffersB, kVoiceBufferBytes);
        }
    }

    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    void Prepare() noexcept {}

    // Hands out kScratchBuffers consecutive blocks of `stride` floats from `base`.
    void DistributeBuffers(float* base, std::uint32_t stride) noexcept
    {
        float* p = base;
        buffers.audioInput = p;
        p += stride;
        for (float*& b : buffers.single) {
            b = p;
            p += stride;
        }
        for (int v = 0; v < Voices; ++v) {
            buffers.signal[v] = p;
            p += stride;
        }
        for (int v = 0; v < Voices; ++v) {
            buffers.gain[v] = p;
            p += stride;
        }
        for (int v = 0; v < Voices; ++v) {
            buffers.aux[v] = p;
            p += stride;
        }
    }

    void SetModelBlocks(const std::int16_t* voiceModel, const std::int16_t* voiceModelPrevious,
                        const std::int16_t* globalModel, const std::int16_t* globalModelPrevious) noexcept
    {
        voiceModel_ = voiceModel;
        voiceModelPrevious_ = voiceModelPrevious;
        globalModel_ = globalModel;
        globalModelPrevious_ = globalModelPrevious;
    }
    // The voices react to the words that differ from the previous block.
    void ApplyModel() noexcept {}

    // Both oscillator slots of every voice re-read where the sample memory's
    // data lies (after it was invalidated or refilled).
    void RefreshSampleMemoryViews() noexcept { ++sampleMemoryRefreshes; }

    // Tempo in hundredths of a beat per minute; an unchanged value is ignored.
    void SetTempo(std::int32_t tempo) noexcept
    {
        if (tempo == tempo_)
            return;
        tempo_ = tempo;
        ++tempoChanges;
    }
    std::int32_t Tempo() const noexcept { return tempo_; }

    // Renders one voice's block (Block samples) into its two buffers.
    void RenderVoice(int voice, const float* input, float* signal, float* aux) noexcept
    {
        static_cast<void>(voice);
        static_cast<void>(input);
        for (int k = 0; k < Block; ++k) {
            signal[k] = 0.0f;
            aux[k] = 0.0f;
        }
    }

    VoiceDisplay<Layers>& Voice(int v) noexcept { return *voices_[v]; }
    VoiceStateRecord& State(int v) noexcept { return output_->voices[v]; }

    // --- fields the frame reads and writes ---
    Buffers buffers;
    float inputGain = 1.0f;
    std::uint8_t clockFlags[2] = {0, 0};
    std::int32_t clockRatio = 0;
    std::int16_t effectWords[VoiceEngineOutput::kEffectWords] = {};
    ShaperModel shapers[2];
    std::uint32_t tempoChanges = 0;
    std::uint32_t sampleMemoryRefreshes = 0;

private:
    template <class T>
    static T* Place(IAllocator& alloc)
    {
        static_assert(alignof(T) <= 16, "arena alignment");
        void* p = alloc.Allocate(sizeof(T));
        if (p == nullptr)
            throw std::bad_alloc();
        return ::new (p) T();
    }
    static void* Reserve(IAllocator& alloc, std::uint32_t bytes)
    {
        void* p = alloc.Allocate(bytes);
        if (p == nullptr)
            throw std::bad_alloc();
        return p;
    }

    VoiceDisplay<Layers>* voices_[Voices] = {};
    void* voiceBuffers_[Voices][2] = {};
    SampleMemory* sampleMemory_;
    fw_dsp::MappedParam* voiceParams_;
    VoiceNoteRecord* noteSlots_;
    VoiceEngineOutput* output_;
    const std::int16_t* voiceModel_ = nullptr;
    const std::int16_t* voiceModelPrevious_ = nullptr;
    const std::int16_t* globalModel_ = nullptr;
    const std::int16_t* globalModelPrevious_ = nullptr;
    std::int32_t tempo_ = 12000;
};

using QuirvelAudioEngine = AudioEngine<6, 32, 96000, 2>;

}  // namespace Korvane::quirvel_main
