// Stereo phaser: 2 to 12 first-order all-pass stages per channel with
// feedback, swept by the effect LFO between 30 Hz and 15 kHz.
//
// Parameters (raw 16-bit):
//   0 LFO rate (free) or division (synced)   6 sweep width
//   1 feedback                               7 stages (2, 4, ... 12)
//   2 mix                                    8 right-channel LFO phase offset
//   3 sync on                                9 tempo (copied to the LFO)
//   4 sweep centre (normalized position)     10 type (six presets)
//   5 LFO waveform (six choices)
#pragma once

#include <cmath>
#include <cstdint>

#include "fx/common/EffectLfo.h"
#include "fx/common/FXArenas.h"
#include "fx/common/FXSmoothers.h"
#include "fx/common/IQuirvFXModule.h"
#include "fx/common/MacroModule.h"
#include "fx_types1/Types1Common.h"

namespace Korvane::fw_dsp {

// ProcessParams turns changed raw values into ramp targets and LFO settings, and Process renders
// one block from them. The sweep coefficients move once per block, while feedback and mix follow
// per-sample buffers.
template <int Block, int Rate, int N>
class Phaser : public FXModule<Block, Rate, N> {
public:
    using Base = FXModule<Block, Rate, N>;
    using Lfo = quirvel_fx::EffectLfo;

    enum Param : int {
        kRate = 0,
        kFeedback = 1,
        kMix = 2,
        kSync = 3,
        kCentre = 4,
        kWaveform = 5,
        kWidth = 6,
        kStages = 7,
        kRightOffset = 8,
        kTempo = 9,
        kType = 10,
    };
    static constexpr int kMaxStages = 12;
    // LFO waveform value for each waveform choice: sine, triangle, falling
    // ramp, square, sample and hold, rising ramp.
    static constexpr std::uint16_t kLfoWaveforms[6] = {0, 8192, 16384, 32768, 57343, 24576};

    Phaser(const MappedParam* parameterRows, const MappedParam* lfoRows, quirvel_main::IAllocator& arena)
        : Base(parameterRows), lfo(lfoRows)
    {
        feedbackBuffer = quirvel_fx::ArenaArray<float>(arena, Block);
        mixBuffer = quirvel_fx::ArenaArray<float>(arena, Block);
        compensation = quirvel_fx::ArenaArray<float>(arena, Block);
    }

    // LFO defaults, then the phaser's fixed settings: right channel 30
    // degrees ahead, 6 stages, resynchronise at cycle boundaries.
    void Init() override
    {
        lfo.LoadDefaultsAllChanged();
        lfo.Init();
        Set(kRightOffset, 5461);
        // 26214 is two fifths of 65535, so it selects choice 2 and gives 2 * 2 + 2 = 6 stages, the
        // count the field starts with.
        Set(kStages, 26214);
        lfo.values[Lfo::kFreeRun] = 0xFFFF;
        lfo.changed[Lfo::kFreeRun] = 1;
    }

    void ProcessParams() override
    {
        const auto& val = this->values;
        if (this->Changed(kSync)) {
            synced = val[kSync] > kFxSwitchThreshold;
            SetLfo(Lfo::kSyncOn, val[kSync]);
            // The raw rate goes to a different LFO slot once sync switches, so it is marked
            // changed and sent again. This test must stay ahead of the kRate test for that to
            // happen in the same pass.
            this->changed[kRate] = 1;
        }
        if (this->Changed(kTempo))
            SetLfo(Lfo::kTempo, val[kTempo]);
        if (this->Changed(kRate))
            SetLfo(synced ? Lfo::kSyncDivision : Lfo::kFreeRate, val[kRate]);
        if (this->Changed(kFeedback))
            feedbackRamp.SetTarget(this->Mapped(kFeedback));
        if (this->Changed(kMix))
            mixRamp.SetTarget(this->Normalized(kMix));
        if (this->Changed(kCentre))
            centre = this->Normalized(kCentre);
        if (this->Changed(kWaveform)) {
            int w = this->Choice(kWaveform, 6, 2);
            if (w > 5)
                w = 5;
            SetLfo(Lfo::kWave, kLfoWaveforms[w]);
        }
        // A mapped width of 0.282 becomes 0.141, the factor on the LFO value that Process adds to
        // the centre, in normalized units rather than Hz.
        if (this->Changed(kWidth))
            width = this->Mapped(kWidth) * 0.5f;
        if (this->Changed(kStages)) {
            int s = this->Choice(kStages, 6, 2);
            if (s > 5)
                s = 5;
            // Choices 0 to 5 give 2, 4, 6, 8, 10 and 12 stages, so the largest just fills the
            // kMaxStages history.
            const int count = s * 2 + 2;
            if (count != stages) {
                stages = count;
                // The feedback tap is the last active stage, so a new count moves it. Clearing
                // keeps stale outputs of stages that were idle out of the loop.
                ClearStages();
            }
        }
        if (this->Changed(kRightOffset))
            SetLfo(Lfo::kRightOffset, val[kRightOffset]);
        // Runs last so that the LFO sees the values forwarded above in this same pass.
        lfo.ProcessParams();
    }

    void Process(float* const* inputs, float* const* outputs) override
    {
        float l[2];
        lfo.Tick(l[0], l[1]);
        for (int c = 0; c < 2; ++c) {
            float s = width * l[c] + centre;
            // Written as a negated comparison so that a NaN position also lands on 0 instead of
            // reaching the filter state.
            if (!(s >= 0.0f))
                s = 0.0f;
            if (s > 1.0f)
                s = 1.0f;
            const float f = this->rows[kCentre].ToPlain(s);
            const float omega = 6.2831853f * f;
            // Bilinear all-pass coefficient, with 96000 as twice the 48 kHz rate. 640 Hz gives
            // about 0.92 and 15 kHz about 0.009, so the pole stays inside the unit circle over the
            // sweep.
            coefficient[c] = (96000.0f - omega) / (96000.0f + omega);
        }

        // Feedback and its level compensation, then the mix, as per-sample
        // buffers; recomputed only while the ramps move.
        const bool feedbackMoving = !feedbackRamp.IsSettled();
        // One extra pass runs after the ramp settles, because the buffer still holds the moving
        // values of the previous block and must be filled with the final one.
        if (feedbackMoving || feedbackWasMoving || forceCompensation) {
            for (int k = 0; k < Block; ++k) {
                float fb = feedbackRamp.Next();
                feedbackBuffer[k] = fb;
                // Fitted curve that lowers the wet level as feedback grows: about 1.067 at 0,
                // 0.966 at 0.5 and 0.276 at 1. The floor on the denominator keeps the division
                // finite for larger feedback.
                float den = (0.012631053f * fb - 0.85717595f) * fb + 1.0f;
                if (!(den > 1e-3f))
                    den = 1e-3f;
                compensation[k] = (1.066956f - 1.024071f * fb) / den;
            }
        }
        const bool mixMoving = !mixRamp.IsSettled();
        if (mixMoving || mixWasMoving || forceCompensation) {
            for (int k = 0; k < Block; ++k)
                mixBuffer[k] = mixRamp.Next();
        }
        feedbackWasMoving = feedbackMoving;
        mixWasMoving = mixMoving;
        forceCompensation = false;

        const int n = stages;
        for (int c = 0; c < 2; ++c) {
            const float a = coefficient[c];
            const float* in = inputs[c];
            float* out = outputs[c];
            float* prevY = previousOutput[c];
            float prevX = previousInput[c];
            for (int k = 0; k < Block; ++k) {
                // prevY[n - 1] still holds the last stage's output from the previous sample, and
                // this one-sample delay is what makes the loop computable.
                const float x = feedbackBuffer[k] * prevY[n - 1] + in[k];
                // Stage 0 stands outside the loop because its previous input is prevX. A later
                // stage finds its previous input in the old output of the stage before it, so one
                // array serves as both histories.
                float y = -a * x + prevX + a * prevY[0];
                float stageIn = y;
                float prevStageIn = prevY[0];
                prevY[0] = y;
                for (int s = 1; s < n; ++s) {
                    y = -a * stageIn + prevStageIn + a * prevY[s];
                    // The old output must be saved before prevY[s] is overwritten, since the next
                    // stage needs it as its previous input.
                    prevStageIn = prevY[s];
                    stageIn = y;
                    prevY[s] = y;
                }
                prevX = x;
                const float m = mixBuffer[k];
                // Mix 0 passes the dry signal and mix 1 gives equal parts dry and compensated wet,
                // (wet + dry) / 2. in[k] is last read here, so a channel may be processed in
                // place.
                out[k] = (m * compensation[k] * y + in[k]) / (m + 1.0f);
            }
            previousInput[c] = prevX;
        }
    }

    // Clears the signal history and ends both ramps at their targets, but keeps the parameter
    // settings.
    void Reset() override
    {
        lfo.Reset();
        ClearStages();
        feedbackRamp.ResetTo(feedbackRamp.target);
        mixRamp.ResetTo(mixRamp.target);
        // Settled ramps would otherwise skip the refill in Process and leave the buffers at their
        // values from before the reset.
        forceCompensation = true;
    }

    // --- state ---
    Lfo lfo;
    float centre = 0.0f;
    float width = 0.282f;
    int stages = 6;
    bool synced = false;
    float coefficient[2] = {0.0f, 0.0f};
    float previousInput[2] = {0.0f, 0.0f};
    // Last output per stage and channel; only the first `stages` entries take part in processing.
    float previousOutput[2][kMaxStages] = {};
    quirvel_fx::InterpSmoother16 feedbackRamp;
    quirvel_fx::InterpSmoother16 mixRamp;
    // The three buffers hold Block floats from the arena and must keep their contents between
    // blocks, because Process does not refill them while the ramps rest.
    float* feedbackBuffer = nullptr;
    float* mixBuffer = nullptr;
    float* compensation = nullptr;
    bool forceCompensation = true;
    bool feedbackWasMoving = false;
    bool mixWasMoving = false;

protected:
    void Set(int index, std::uint16_t value) noexcept
    {
        this->values[index] = value;
        this->changed[index] = 1;
    }
    // The value takes effect at the next lfo.ProcessParams call, not at once.
    void SetLfo(int index, std::uint16_t value) noexcept
    {
        lfo.values[index] = value;
        lfo.changed[index] = 1;
    }
    void ClearStages() noexcept
    {
        for (int c = 0; c < 2; ++c) {
            previousInput[c] = 0.0f;
            for (float& y : previousOutput[c])
                y = 0.0f;
        }
    }
};

}  // namespace Korvane::fw_dsp

namespace Korvane::quirvel_fx {

// Phaser presets: sweep centre (Hz), width (mapped), waveform choice, raw sync.
struct PhaserPreset {
    float centreHz;
    float width;
    int waveform;  // 1 triangle, 4 sample and hold
    std::uint16_t sync;
};
// Presets come in pairs that differ only in sync: even indices run free, odd ones are synced.
inline constexpr PhaserPreset kPhaserPresets[6] = {
    {640.0f, 0.282f, 1, 0},  {640.0f, 0.282f, 1, 0xFFFF}, {2900.0f, 0.535f, 1, 0},
    {2900.0f, 0.535f, 1, 0xFFFF}, {640.0f, 0.282f, 4, 0}, {640.0f, 0.282f, 4, 0xFFFF},
};

template <int Block, int Rate>
class QuirvPhaser : public QuirvFX<fw_dsp::Phaser<Block, Rate, 11>> {
public:
    using Core = fw_dsp::Phaser<Block, Rate, 11>;
    using Fx = QuirvFX<Core>;

    explicit QuirvPhaser(IAllocator& engineArena) : Fx(PhaserRows(), PhaserLfoRows(), engineArena) {}

    // A new type is first expanded into ordinary parameter writes, so the core handles them in the
    // same pass. Rate, feedback, mix and stage count are not part of a preset and stay as set.
    void ProcessParams() override
    {
        const bool typeChanged = this->Changed(Core::kType);
        if (typeChanged) {
            int index = this->Choice(Core::kType, 6, 2);
            if (index > 5)
                index = 5;
            const PhaserPreset& p = kPhaserPresets[index];
            this->Set(Core::kCentre, PlainToRaw(this->rows[Core::kCentre], p.centreHz));
            this->Set(Core::kWidth, PlainToRaw(this->rows[Core::kWidth], p.width));
            // Rounded inverse of the six-way choice: waveform 1 becomes 13107 and waveform 4
            // becomes 52428.
            this->Set(Core::kWaveform, static_cast<std::uint16_t>((p.waveform * 65535 + 2) / 5));
            this->Set(Core::kSync, p.sync);
        }
        Core::ProcessParams();
        // The reset follows the core pass so that the ramps jump to the targets just set. The
        // flags are cleared last, after both steps have used them.
        if (typeChanged)
            Core::Reset();
        this->ClearChanged();
    }
};

// Each pair is macro number, then parameter index: macro 3 selects the type and macro 4 carries
// the tempo.
template <int Block, int Rate>
using PhaserFX = MacroQuirvFXModule<Block, QuirvPhaser<Block, Rate>, fw_dsp::MacroParam<0, 0>, fw_dsp::MacroParam<1, 1>,
                                    fw_dsp::MacroParam<2, 2>, fw_dsp::MacroParam<3, 10>, fw_dsp::MacroParam<4, 9>>;

}  // namespace Korvane::quirvel_fx
