#pragma once
// Pitch of every oscillator of the six voices, once per voice block: twelve
// pitch channels (channel c = 6 x oscillator + voice), each with a target
// note and a glided note; bend, master tune and the oscillators' coarse and
// fine tune added on top; the result becomes the base note of the oscillator
// slot. Also hands out the unison start phases and per-voice detune.
//
// Per block: the owner writes inputs with their flags, calls ApplyParams,
// clears the flags, then calls GlideStep.

#include <cstdint>

#include "mapping/Mappings.h"
#include "voicematrix/BaseModule.h"
#include "voicematrix/VoiceLink.h"

namespace Korvane::quirvel_main {

struct PitchEngineParams
{
    enum : int {
        kParaphonic = 0,
        kMono = 1,
        kTargetNote0 = 2,    // 2..13, channel 0..11
        kMasterTune = 14,
        kCoarse0 = 15,       // 15, 16: oscillator 1, 2
        kFine0 = 17,         // 17, 18
        kBendAmount = 19,
        kBendRange = 20,
        kGlideTime0 = 21,    // 21..32
        kGlideDivision0 = 33,// 33..44
        kGlideMode = 45,
        kUnisonPhaseSet = 46,
        kUnison = 47,
        kTempo = 48,
        kCount = 49,
    };
    static constexpr int kNoGlideDivision = 27;

    // Descriptors with the ranges of the inputs (tempo 30..240 BPM, default
    // 28085; glide time x^3 x 10 s; all others linear 0..1).
    static const fw_dsp::MappedParam* Descriptors() noexcept;

    // Raw note input written by the trigger matrix: (note x 65535 + 64) / 128.
    static constexpr std::uint16_t NoteRaw(int note) noexcept
    {
        return static_cast<std::uint16_t>((note * 65535 + 64) / 128);
    }
    // Raw tempo input of a tempo in BPM x 100 (linear 30..240), truncated.
    static std::uint16_t TempoRaw(std::int32_t bpmX100) noexcept;

    // Cycle lengths in bars, 27 divisions then 0 (no glide).
    static const float kDivisions[28];
    static const float kUnisonPhases[8];
    static const std::uint8_t kUnisonPhaseOrder[5][8];
    static const float kUnisonDetune[6];
};

template <int Voices, int Block, int Rate, int Oscs>
class PitchEngine;

template <>
class PitchEngine<6, 32, 96000, 2> : public fw_dsp::BaseModule<0, 0, 0, 49, float>, public PitchEngineParams
{
public:
    static constexpr int kVoices = 6;
    static constexpr int kChannels = 12;

    PitchEngine() noexcept;
    explicit PitchEngine(const fw_dsp::MappedParam* descriptors) noexcept;

    void SetVoices(IVoiceLink* const voices[6]) noexcept;
    void SetVoice(int v, IVoiceLink* voice) noexcept { voices_[v] = voice; }

    // Makes the next note change of any channel jump without glide.
    void Clear() noexcept override { jumpNext_ = true; }
    void InitParams() noexcept override {}
    void ApplyParams() noexcept override;
    // Advances every running glide by one block and writes the base notes of
    // the oscillators whose channel changed.
    void GlideStep() noexcept;

    // Held state of a channel's note and the no-other-note flag, both kept by
    // the trigger matrix.
    void SetChannelHeld(int c, bool held) noexcept { held_[c] = held; }
    void SetNoOtherNote(bool v) noexcept { noOtherNote_ = v; }
    bool NoOtherNote() const noexcept { return noOtherNote_; }

    // --- state readers ---
    float TargetNote(int c) const noexcept { return target_[c]; }
    double GlidedNote(int c) const noexcept { return glided_[c]; }
    double GlideStepSize(int c) const noexcept { return step_[c]; }
    bool GlideDone(int c) const noexcept { return done_[c]; }
    bool GlideOn(int c) const noexcept { return glideOn_[c]; }
    float GlideTime(int c) const noexcept { return glideTime_[c]; }
    float SyncedGlideTime(int c) const noexcept { return syncedTime_[c]; }
    int LastChannel() const noexcept { return lastChannel_; }
    float Bend() const noexcept { return bend_; }
    float MasterTune() const noexcept { return masterTune_; }
    int Coarse(int o) const noexcept { return coarse_[o]; }
    float Fine(int o) const noexcept { return fine_[o]; }
    float Tempo() const noexcept { return tempo_; }
    int GlideMode() const noexcept { return glideMode_; }
    bool Paraphonic() const noexcept { return paraphonic_; }
    bool Mono() const noexcept { return mono_; }
    bool Unison() const noexcept { return unison_; }
    bool JumpNext() const noexcept { return jumpNext_; }

private:
    void RaiseGlideFlags() noexcept;
    void StartGlide(int c, bool newNote) noexcept;
    void StepChannel(int c) noexcept;

    IVoiceLink* voices_[6] = {};

    float target_[12] = {};
    double glided_[12] = {};
    double step_[12] = {};
    bool glideOn_[12] = {};
    bool done_[12] = {};
    bool dirty_[12] = {};
    bool held_[12] = {};
    float glideTime_[12] = {};
    float syncedTime_[12] = {};
    int division_[12] = {};
    int lastChannel_ = 0;

    float masterTune_ = 0.0f;
    int coarse_[2] = {};
    float fine_[2] = {};
    float bendAmount_ = 0.0f;
    float bendRange_ = 1.0f;
    float bend_ = 0.0f;
    float tempo_ = 120.0f;
    float invTempo_ = 0.008333334f;

    int glideMode_ = 0;
    int unisonPhaseSet_ = 0;
    bool paraphonic_ = false;
    bool mono_ = false;
    bool unison_ = false;
    bool constantTime_ = true;
    bool legatoOnly_ = false;
    bool synced_ = false;
    bool jumpNext_ = false;
    bool noOtherNote_ = true;
};

} // namespace Korvane::quirvel_main
