// Stereo echo with free or tempo-synced time, feedback through a high-pass
// and a low-pass, a right-channel time spread, a ping-pong mode with stereo
// width and a dry/wet crossfade. QuirvDelay adds twelve delay types, the time
// macro and the zero time offset.
#pragma once

#include <cstdint>

#include "fx/common/BaseModule.h"
#include "fx/common/FXArenas.h"
#include "fx/common/FXSmoothers.h"
#include "fx/common/IQuirvFXModule.h"
#include "fx/common/MacroModule.h"
#include "fx_types2/FXBiquad.h"
#include "fx_types2/FXDelayLine.h"

namespace Korvane::fw_dsp {

struct DelayParams {
    enum : int {
        kFreeTime = 0,
        kSync = 1,
        kTempo = 2,
        kDivision = 3,
        kFeedback = 4,
        kDryWet = 5,
        kLowCut = 6,
        kHighCut = 7,
        kPingPong = 8,
        kSpread = 9,
        kWidth = 10,
        kTimeOffset = 11,
        kTimeMacro = 12,
        kType = 13,
    };
};

template <int Block, int Rate, int N, int MaxMs>
class Delay;

template <>
class Delay<16, 48000, 14, 1000> : public FXModule<16, 48000, 14>, public DelayParams {
public:
    static constexpr std::uint32_t kLeftCapacity = 48005;
    static constexpr std::uint32_t kRightCapacity = 57605;
    static constexpr float kMinSamples = 4.8f;
    static constexpr float kMaxSamples = 48000.5f;
    // Fractions of a whole note of the sixteen synced divisions.
    static const float kDivisionFractions[16];

    // Carves both lines (left first) from `lineArena`; throws when they do not fit.
    Delay(const MappedParam* parameterRows, quirvel_fx::IAllocator& lineArena);

    void Init() override {}
    void Reset() override;
    void Process(float* const* inputs, float* const* outputs) override;
    void ProcessParams() override;

    // Synced time in ms for a tempo and division index, halved until it is
    // at most 1000.01044 ms.
    static float SyncedTimeMs(float tempoBpm, int division) noexcept;
    // Delay time in samples: ms x 48 plus the offset, clamped to 4.8..48000.5.
    static float ClampedSamples(float ms, float offsetSamples) noexcept;

    float CurrentTargetSamples() const noexcept { return ClampedSamples(sync ? syncedMs : freeMs, timeOffset); }

    // Silent lines: every cell and filter state is zero, so a block of
    // silent input (+0 samples) gives the output of the full loop without
    // running it (only the write positions and smoothers move). Cleared for
    // tests that compare against the full loop.
    bool skipSilence = true;
    // Samples since which only zeros have been stored in the lines; the
    // longer line's capacity of them proves both silent.
    std::uint32_t silentRun = kRightCapacity;

    // --- state ---
    FXDelayLine left;
    FXDelayLine right;
    quirvel_fx::SmootherLPF<float, 48000, 1> timeSmoother{0.2f, 0.0f};
    quirvel_fx::SmootherLPF<float, 48000, 1> feedbackSmoother{0.01f, 0.0f};
    quirvel_fx::SmootherLPF<float, 48000, 1> mixSmoother{0.01f, 0.0f};
    StereoBiquad highPass;
    StereoBiquad lowPass;

    bool sync = false;
    float freeMs = 0.0f;
    float tempo = 120.0f;
    int division = 0;
    float syncedMs = 0.0f;
    float feedback = 0.0f;
    float mix = 0.0f;  // 0..2: 1 = full dry and full wet
    bool pingPong = false;
    float spread = 0.0f;
    float width = 0.0f;
    float timeOffset = 0.0f;
};

}  // namespace Korvane::fw_dsp

namespace Korvane::quirvel_fx {

template <int Block, int Rate>
class QuirvDelay;

template <>
class QuirvDelay<16, 48000> : public QuirvFX<fw_dsp::Delay<16, 48000, 14, 1000>> {
public:
    struct TypeRow {
        bool sync, pingPong;
        float spread, width, lowCut, highCut;
    };
    static const TypeRow kTypes[12];

    explicit QuirvDelay(IAllocator& lineArena);
    QuirvDelay(const fw_dsp::MappedParam* parameterRows, IAllocator& lineArena);

    // Defaults, all flags, then the zero time offset.
    void Init() override;
    void ProcessParams() override;

    bool syncMarker = false;

protected:
    void ApplyFixedSettings() override;
};

using DelayFX =
    MacroQuirvFXModule<16, QuirvDelay<16, 48000>, fw_dsp::MacroParam<0, 12>, fw_dsp::MacroParam<1, 4>,
                       fw_dsp::MacroParam<2, 5>, fw_dsp::MacroParam<3, 13>, fw_dsp::MacroParam<4, 2>>;

}  // namespace Korvane::quirvel_fx
