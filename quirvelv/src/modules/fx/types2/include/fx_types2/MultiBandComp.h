// Three-band upward/downward compressor: Linkwitz-Riley crossovers split
// the signal, each band passes a CompressorUpDown whose gate also watches
// the full-band signal, and the bands are summed with an output gain. A
// global amount scales every band's gains and blends its ratios toward 1:1;
// an optional level follower makes the amount follow the input level.
// QuirvMultiBandComp adds five presets, a tilt and a time macro.
#pragma once

#include <cstdint>

#include "fx/common/BaseModule.h"
#include "fx/common/FXArenas.h"
#include "fx/common/FXSmoothers.h"
#include "fx/common/IQuirvFXModule.h"
#include "fx/common/MacroModule.h"
#include "fx_types2/FXBiquad.h"

namespace Korvane::fw_dsp {

struct CompressorUpDownParams {
    enum : int {
        kDetectorGain = 0,
        kBandGain = 1,
        kOutputGain = 2,
        kTimeScale = 3,
        kDetectorAttack = 4,
        kDetectorRelease = 5,
        kAttackFactor = 6,
        kReleaseFactor = 7,
        kLowerThreshold = 8,
        kUpperThreshold = 9,
        kLowerRatio = 10,
        kUpperRatio = 11,
        kKnee = 12,
        kAmount = 13,
        kUpwardEnable = 14,
    };
};

template <int Block, int Rate, int N>
class CompressorUpDown;

template <>
class CompressorUpDown<16, 48000, 15> : public FxBaseModule<4, 2, 16, 15, float>, public CompressorUpDownParams {
public:
    explicit CompressorUpDown(const MappedParam* parameterRows = nullptr) noexcept : FxBaseModule(parameterRows) {}

    void Init() override {}
    void Reset() override;
    // inputs: band left, band right, sidechain left, sidechain right;
    // outputs: band left, band right (may be the band inputs).
    void Process(float* const* inputs, float* const* outputs) override;
    void ProcessParams() override;

    // Per-sample coefficient of a time (clamped to 0.1..5000).
    static float TimeCoefficient(float t) noexcept;

    const float* amountBuffer = nullptr;  // 16 per-sample amounts
    float c0 = -25.2f, c1 = -29.1f, c2 = -76.2f;

    float p0 = 0.0f, p1 = 0.0f, p2 = 0.0f;
    float timeScale = 1.0f;
    float detAttackTime = 0.0f, detReleaseTime = 0.0f;
    float attackFactor = 1.0f, releaseFactor = 1.0f;
    float detAttack = 0.0f, detRelease = 0.0f, gainAttack = 0.0f, gainRelease = 0.0f;
    float lowerThreshold = 0.0f, upperThreshold = 0.0f;
    float lowerRatio = 1.0f, upperRatio = 1.0f;
    float invLowerRatio = 1.0f, invUpperRatio = 1.0f;
    float knee = 0.0f;
    float amount = 1.0f;
    bool upward = true;

    quirvel_fx::SmootherLPF<float, 48000, 1> inGainSmoother{0.001f, 1.0f};
    quirvel_fx::SmootherLPF<float, 48000, 1> outGainSmoother{0.001f, 1.0f};

    // per channel: detector power, sidechain power, gate, smoothed gain (dB)
    float power[2] = {};
    float sidePower[2] = {};
    float gateValue[2] = {};
    float gainDb[2] = {};
};

struct MultiBandCompParams {
    enum : int {
        kLowSplit = 0,
        kHighSplit = 1,
        kLowCrossover = 2,
        kHighCrossover = 3,
        kOutputLevel = 4,
        kTimeScale = 5,
        kKnee = 6,
        kUpwardEnable = 7,
        kAmount = 8,
        kFollowMode = 9,
        kFollowerAttack = 10,
        kFollowerRelease = 11,
        kFollowerSensitivity = 12,
        kTimeMacro = 13,
        kTiltMacro = 14,
        kPreset = 15,
    };
};

template <int Block, int Rate, int N>
class MultiBandComp;

template <>
class MultiBandComp<16, 48000, 16> : public FXModule<16, 48000, 16>, public MultiBandCompParams {
public:
    using Compressor = CompressorUpDown<16, 48000, 15>;
    enum Band : int { kLow = 0, kMid = 1, kHigh = 2 };

    // Band buffers and the shared amount buffer come from `engineArena`.
    MultiBandComp(const MappedParam* parameterRows, quirvel_fx::IAllocator& engineArena,
                  const MappedParam* compressorRows = nullptr);

    void Init() override;
    void Reset() override;
    void Process(float* const* inputs, float* const* outputs) override;
    void ProcessParams() override;

    // --- state ---
    Compressor comp[3];
    float* band[3][2] = {};     // 3 bands x 2 channels x 16
    float* amountBuf = nullptr;  // 16

    // crossover: per crossover two identical low-pass and two high-pass sections
    bool xoverLowOn = true;
    bool xoverHighOn = true;
    StereoBiquad lowLP[2], lowHP[2], highLP[2], highHP[2];

    bool lowSplit = false;
    bool highSplit = false;
    float outputLevelDb = 0.0f;
    float amountValue = 0.0f;
    bool follow = false;
    float followAttack = 0.0f, followRelease = 0.0f, followSensitivity = 1.0f;
    float followEnv = 0.0f, followE = 0.0f, followEPrevious = 0.0f, followScale = 1.0f;
    float effectiveAmount = 0.0f;  // A
    float rampCurrent = 0.0f, rampTarget = 0.0f, rampStep = 0.0f;
    bool rampRunning = false;
    quirvel_fx::SmootherLPF<float, 48000, 1> outSmoother{0.001f, 1.0f};
};

}  // namespace Korvane::fw_dsp

namespace Korvane::quirvel_fx {

template <int Block, int Rate>
class QuirvMultiBandComp;

template <>
class QuirvMultiBandComp<16, 48000> : public QuirvFX<fw_dsp::MultiBandComp<16, 48000, 16>> {
public:
    struct BandRow {
        float lowerThreshold, upperThreshold, lowerRatio, upperRatio, detectorGain, outputGain;
    };
    struct PresetRow {
        bool follow, lowSplit, highSplit;
        float lowCrossover, highCrossover;
        std::uint16_t knee;
        float sensitivity, outputLevel;
        float highAttackFactor, highReleaseFactor;
        BandRow bands[3];
    };
    static const PresetRow kPresets[5];

    explicit QuirvMultiBandComp(IAllocator& engineArena);

    void Init() override;
    void ProcessParams() override;

protected:
    void ApplyFixedSettings() override;
};

using MultiBandCompFX =
    MacroQuirvFXModule<16, QuirvMultiBandComp<16, 48000>, fw_dsp::MacroParam<0, 13>, fw_dsp::MacroParam<1, 14>,
                       fw_dsp::MacroParam<2, 8>, fw_dsp::MacroParam<3, 15>>;

}  // namespace Korvane::quirvel_fx
