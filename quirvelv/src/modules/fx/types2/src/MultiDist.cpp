/*
 * Drives blocks of 16 stereo frames into one of six shaping curves, with gain compensation, tone
 * filters before or after the shaper, an optional low-pass and a dry/wet mix. ProcessParams turns
 * flagged raw values into gains and filter settings, and Process applies them. The two share gate:
 * Process measures it and the next ProcessParams scales the drive by it, so ProcessParams must run
 * between blocks or a gate change is missed. QuirvMultiDist unpacks its preset into other
 * parameters first, then runs the shared ProcessParams and clears the flags.
 */
#include "fx_types2/MultiDist.h"

#include "fx_types2/FlushDenormals.h"

#include <bit>
#include <cmath>

#include "mapping/FastExp.h"
#include "fx_types2/Types2Rows.h"

namespace Korvane::fw_dsp {

// Converts a gain to decibels from the float's bits: the exponent gives whole octaves e, a cubic
// in the mantissa m approximates log2(m), and 6.0206 dB per octave scales the sum. The cubic is 0
// at m = 1 and 1 at m = 2, so octaves join without a jump; x = 4 gives e = 2, m = 1 and 12.04 dB.
float FastDb(float x) noexcept
{
    if (!(x >= 1.17549435e-38f))
        x = 1.17549435e-38f;
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
    const float e = static_cast<float>(static_cast<std::int32_t>((bits >> 23) & 0xFFu) - 127);
    const float m = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F800000u);
    return 6.0206003f * (e + ((0.16404256f * m - 1.0988653f) * m + 3.148298f) * m - 2.2134752f);
}

using MD = MultiDist<16, 48000, 9, 1>;

namespace {
constexpr float kB0 = 0.10819419f, kB1 = 0.21638837f, kB2 = 0.10819419f;
constexpr float kA1 = -1.0448154f, kA2 = 0.47759223f;

// Compensation shared by every unit, added to the unit's own.
inline float CommonCompensation(float d) noexcept
{
    return (10.874188f - 0.4090537f * d) / ((0.0025512313f * d - 0.02429509f) * d + 1.0f);
}

// Casting a float outside the integer's range is undefined, so limit it first; NaN fails the
// comparison and becomes 0.
inline std::uint16_t ClampRaw(float raw) noexcept
{
    if (!(raw > 0.0f))
        return 0;
    if (raw >= 65535.0f)
        return 65535;
    return static_cast<std::uint16_t>(raw);
}
}  // namespace

MD::MultiDist(const MappedParam* parameterRows, quirvel_fx::IAllocator& engineArena, const MappedParam* lowPassRows,
              const MappedParam* highPassRows)
    : FXModule(parameterRows),
      filterA(lowPassRows != nullptr ? lowPassRows : quirvel_fx::rows::kToneLowPass),
      filterB(highPassRows != nullptr ? highPassRows : quirvel_fx::rows::kToneHighPass)
{
    driveGains = quirvel_fx::ArenaArray<float>(engineArena, 16);
    compGains = quirvel_fx::ArenaArray<float>(engineArena, 16);
}

const multi_dist_utils::IDisto& MD::UnitAt(int i) const noexcept
{
    switch (i) {
    case 0: return waveShaper;
    case 1: return softClip;
    case 2: return germanium;
    case 3: return dualFold;
    case 4: return climb;
    default: return tape;
    }
}

void MD::Init()
{
    // Start with both filters wide open: A a low-pass at the top of its range, B a high-pass at
    // the bottom. The flags stay raised until ProcessParams applies these values.
    filterA.LoadRowDefaults();
    filterA.SetAllChanged(true);
    filterB.LoadRowDefaults();
    filterB.SetAllChanged(true);
    filterA.values[Filter::kMode] = 0;
    filterA.values[Filter::kCutoff] = 65532;
    filterA.values[Filter::kStages] = 0;
    filterB.values[Filter::kMode] = 65535;
    filterB.values[Filter::kCutoff] = 0;
    filterB.values[Filter::kStages] = 0;
}

void MD::Reset()
{
    driveCurrent = driveTarget;
    driveRamping = false;
    env = 0.0f;
    gate = 0.0f;
    gatePrevious = 0.0f;
    mixSmoother.Reset(mixSmoother.target);
    filterA.Filter::Reset();
    filterB.Filter::Reset();
    for (auto& ch : lpState)
        ch[0] = ch[1] = 0.0f;
}

void MD::ProcessParams()
{
    // The gate can move while the knob is still, so either one recomputes the drive. Half drive
    // with the gate fully open gives 24 dB, and a closed gate gives 0 dB.
    if (Changed(kDrive) || gate != gatePrevious) {
        const float db = 48.0f * Normalized(kDrive) * gate;
        const float g = DbToGain(db);
        if (g != driveTarget) {
            driveTarget = g;
            driveStep = (driveTarget - driveCurrent) * (1.0f / 16.0f);
            driveRamping = true;
        }
    }
    // One knob serves two filters: below the middle it lowers A's cutoff, above it raises B's.
    // 0.25 sets A to 32766 of 65532, 0.75 sets B to 32766, and 0.5 leaves both open.
    if (Changed(kTone)) {
        const float n = Normalized(kTone);
        const float p = tonePrevious;
        if (n > 0.5f) {
            filterB.values[Filter::kCutoff] = ClampRaw(std::trunc((2.0f * n - 1.0f) * 65532.0f));
            filterB.changed[Filter::kCutoff] = 1;
            // A jump across the middle, say 0.2 to 0.8, must reopen A, or its old low cutoff would
            // remain.
            if (p < 0.5f) {
                filterA.values[Filter::kCutoff] = 65532;
                filterA.changed[Filter::kCutoff] = 1;
            }
        } else {
            filterA.values[Filter::kCutoff] = ClampRaw(std::trunc(2.0f * n * 65532.0f));
            filterA.changed[Filter::kCutoff] = 1;
            if (p > 0.5f) {
                filterB.values[Filter::kCutoff] = 0;
                filterB.changed[Filter::kCutoff] = 1;
            }
        }
        tonePrevious = n;
    }
    if (Changed(kDryWet))
        mixSmoother.SetTarget(Normalized(kDryWet));
    if (Changed(kUnit)) {
        const int u = Choice(kUnit, 6, 2);
        unit = u > 5 ? 5 : u;
    }
    if (Changed(kOutputGain))
        outputGainLin = DbToGain(Mapped(kOutputGain));
    if (Changed(kResonance)) {
        // Raw values are copied unmapped, so the filters get the same Q only while their rows
        // share this module's resonance mapping.
        filterA.values[Filter::kResonance] = values[kResonance];
        filterB.values[Filter::kResonance] = values[kResonance];
        filterA.changed[Filter::kResonance] = 1;
        filterB.changed[Filter::kResonance] = 1;
    }
    if (Changed(kFilterPosition)) {
        const bool after = SwitchOn(kFilterPosition);
        // The filter states belong to the signal at the old place in the chain, so a real move
        // clears them.
        if (after != filtersAfter) {
            filterA.Filter::Reset();
            filterB.Filter::Reset();
        }
        filtersAfter = after;
    }
    if (Changed(kExtraLowPass)) {
        const bool on = SwitchOn(kExtraLowPass);
        if (on != extraLowPass)
            for (auto& ch : lpState)
                ch[0] = ch[1] = 0.0f;
        extraLowPass = on;
    }
    // Run the filters after all the writes above, so that one pass applies them. This module's own
    // flags are left for the caller to clear.
    filterA.Filter::ProcessParams();
    filterA.ClearChanged();
    filterB.Filter::ProcessParams();
    filterB.ClearChanged();
}

void MD::Process(float* const* inputs, float* const* outputs)
{
    const ScopedFlushDenormals flushDenormals;
    const float* inL = inputs[0];
    const float* inR = inputs[1];
    float* outL = outputs[0];
    float* outR = outputs[1];

    // Keep the dry block: the outputs may be the inputs.
    float dry[2][16];
    for (int n = 0; n < 16; ++n) {
        dry[0][n] = inL[n];
        dry[1][n] = inR[n];
    }

    // 1. level gate
    gatePrevious = gate;
    for (int n = 0; n < 16; ++n) {
        // Mean level of both sides, scaled and then capped at 1: 0.001 on each with sensitivity
        // 3160.7 gives 3.16, which counts as 1. NaN also becomes 1, keeping env finite.
        float level = (std::fabs(dry[0][n]) + std::fabs(dry[1][n])) * 0.5f * gateSensitivity;
        if (!(level < 1.0f))
            level = 1.0f;
        env += (level < env ? gateRelease : gateAttack) * (level - env);
        // End the decay at a true zero, so the gate stops moving and the drive is no longer
        // recomputed for each block.
        if (env < 1e-6f)
            env = 0.0f;
    }
    float e = env * gateScale;
    gate = e < 0.0f ? 0.0f : (e > 1.0f ? 1.0f : e);

    // 2..3. copy, tone filters before the shaper
    for (int n = 0; n < 16; ++n) {
        outL[n] = dry[0][n];
        outR[n] = dry[1][n];
    }
    float* const io[2] = {outL, outR};
    if (!filtersAfter) {
        filterA.Filter::Process(io, io);
        filterB.Filter::Process(io, io);
    }

    // 4. drive gains
    if (driveRamping) {
        // Counting from j + 1 makes the last frame land on the target, where the next block
        // carries on.
        for (int j = 0; j < 16; ++j)
            driveGains[j] = driveCurrent + driveStep * static_cast<float>(j + 1);
        driveRamping = false;
    } else {
        for (int j = 0; j < 16; ++j)
            driveGains[j] = driveTarget;
    }
    driveCurrent = driveGains[15];

    // 5. compensation gains
    const multi_dist_utils::IDisto& u = UnitAt(unit);
    // Worked out per frame so that the compensation follows the drive ramp.
    for (int j = 0; j < 16; ++j) {
        const float d = FastDb(driveGains[j] + 1e-10f);
        compGains[j] = DbToGain(u.compensation(d) + CommonCompensation(d));
    }

    // 6. shaper
    for (int c = 0; c < 2; ++c) {
        float* ch = io[c];
        for (int j = 0; j < 16; ++j)
            ch[j] = u.shape(ch[j] * driveGains[j]) * compGains[j] * outputGainLin;
    }

    // 7. tone filters after the shaper
    if (filtersAfter) {
        filterA.Filter::Process(io, io);
        filterB.Filter::Process(io, io);
    }

    // 8. fixed low-pass
    if (extraLowPass) {
        for (int c = 0; c < 2; ++c) {
            float* ch = io[c];
            float s1 = lpState[c][0];
            float s2 = lpState[c][1];
            for (int j = 0; j < 16; ++j) {
                const float x = ch[j];
                // Transposed direct form II with unity gain at DC: the b terms sum to 0.43278, and
                // so does 1 + kA1 + kA2.
                const float y = kB0 * x + s1;
                s1 = kB1 * x - kA1 * y + s2;
                s2 = kB2 * x - kA2 * y;
                ch[j] = y;
            }
            lpState[c][0] = s1;
            lpState[c][1] = s2;
        }
    }

    // 9. dry/wet
    for (int j = 0; j < 16; ++j) {
        const float mix = mixSmoother.Next();
        outL[j] = (1.0f - mix) * dry[0][j] + mix * outL[j];
        outR[j] = (1.0f - mix) * dry[1][j] + mix * outR[j];
    }
}

}  // namespace Korvane::fw_dsp

namespace Korvane::quirvel_fx {

using QM = QuirvMultiDist<16, 48000>;

const QM::PresetRow QM::kPresets[6] = {
    {0, 0.707f, 0}, {1, 1.8f, 0}, {2, 1.2f, 0}, {3, 0.707f, 65535}, {4, 1.3f, 0}, {5, 1.2f, 0},
};

QM::QuirvMultiDist(IAllocator& engineArena) : QuirvFX(rows::kMultiDist, engineArena) {}

void QM::ApplyFixedSettings()
{
    values[kOutputGain] = rows::RawFromPlain(this->rows[kOutputGain], -10.5f);
    values[kExtraLowPass] = 0;
    changed[kOutputGain] = 1;
    changed[kExtraLowPass] = 1;
    gateSensitivity = 3160.7129f;
    // The exponents set the gate's time constants at 48 kHz: 1 / 0.1041667 is 9.6 samples or 0.2
    // ms to open, 1 / 1.0416667e-5 is 96000 samples or 2 s to close.
    gateAttack = 1.0f - fw_dsp::FastExp(-0.1041667f);
    gateRelease = 1.0f - fw_dsp::FastExp(-1.0416667e-5f);
    gateScale = 1.0f;
}

void QM::Init()
{
    QuirvFX::Init();
    ApplyFixedSettings();
}

void QM::ProcessParams()
{
    // Unpack the preset before the shared ProcessParams, so that its unit, Q and filter position
    // apply in the same pass.
    if (Changed(kPreset)) {
        int index = Choice(kPreset, 6, 2);
        if (index > 5)
            index = 5;
        const PresetRow& row = kPresets[index];
        // Spreads 0 to 5 over the raw range with rounding: unit 3 gives 196607 / 5 = 39321, unit 5
        // gives 65535.
        values[kUnit] = static_cast<std::uint16_t>((row.unit * 65535 + 2) / 5);
        values[kResonance] = rows::RawFromPlain(this->rows[kResonance], row.q);
        values[kFilterPosition] = row.position;
        changed[kUnit] = changed[kResonance] = changed[kFilterPosition] = 1;
    }
    fw_dsp::MultiDist<16, 48000, 9, 1>::ProcessParams();
    ClearChanged();
}

}  // namespace Korvane::quirvel_fx
