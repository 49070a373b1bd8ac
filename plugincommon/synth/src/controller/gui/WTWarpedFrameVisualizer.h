#pragma once
// The wavetable frame as the oscillator bends it: frequency modulation,
// phase offset and modulation, phase distortion (a symmetric squeeze or one
// of six tables) and wave folding, driven by a modulating oscillator whose
// shape and tuning follow their own parameters. Everything is computed here
// from the parameter values and the frames; the engine sends nothing else.
//
// Threads: as the frame view. The notifications store the values in atomics
// and set the marks; the OpenGL pass regenerates the modulator, the sampling
// positions and the curve only when marked.
#include <array>
#include <atomic>
#include <optional>
#include <vector>

#include "basictools/math/mapping/MappingTools.h"
#include "plugincommon/synth/controller/gui/WTFrameVisualizer.h"

namespace Korvane::PluginCommon {

class WTWarpedFrameVisualizer : public WTFrameVisualizer
{
public:
    enum WarpParam : std::size_t {
        kShape = 3, kTuning, kModCoarse, kModFreq, kModRatio, kModFine, kCoarse, kFine, kFreqMod, kFmType,
        kPhase, kPhaseMod, kPhaseDist, kPhaseDistMod, kPhaseDistTarget, kFold, kFoldMod, kFoldShape, kModulatorType,
        kWarpParamCount
    };
    static constexpr std::size_t kTableSize = 2048;
    static constexpr std::size_t kPhaseTables = 6;

    static const std::vector<std::string>& WarpNames();

    WTWarpedFrameVisualizer(const std::string& name,
                            JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                            const JuceKorvaneLib::DeclarativeUI::ParamList& params,
                            JuceKorvaneLib::MultiSampleMemory* memory, uint64_t listenSlot);
    ~WTWarpedFrameVisualizer() override;

    void UpdateChildrenBounds() override;
    void UpdateViewFromModel(int paramId) override;
    void ComputeXPositions(std::vector<float>& xs) override;
    juce::Rectangle<float> GetCurveBounds() const override;
    void ComputeCurvePoints(std::vector<juce::Point<float>>& points) override;

    // The constant tables: phase distortion table t (0..5) and fold table s
    // (0..2), entry i at i / 2048.
    static float PhaseTable(std::size_t t, std::size_t i);
    static float FoldTable(std::size_t s, std::size_t i);
    // Row t of the unwrapped phase distortion tables (2049 entries).
    const std::vector<float>& UnwrappedRow(std::size_t t) const { return mPhaseRows[t]; }

    float GetModulatorRatio() const { return mModRatio.load(); }
    float GetCarrierRatio() const { return mCarrierRatio.load(); }
    int GetTuningMode() const { return mTuning.load(); }
    const std::vector<float>& GetRatioList() const { return mRatios; }
    const std::vector<float>& GetModulator() const { return mModulator; }
    float GetFreqMod() const { return mFreqMod.load(); }
    float GetPhaseMod() const { return mPhaseMod.load(); }
    float GetPhaseDistMod() const { return mPhaseDistMod.load(); }
    float GetFoldMod() const { return mFoldMod.load(); }
    std::optional<std::size_t> GetPhaseDistTarget() const;

private:
    float Normalized(std::size_t position);
    int Step(std::size_t position);
    float Plain(std::size_t position);
    void RegenerateModulator();
    float Fold(float y, float m) const;

    std::atomic<bool> mModulatorDirty{true};
    std::atomic<int> mShape{0};
    std::atomic<int> mTuning{1};
    std::atomic<float> mModRatio{1.0f};
    std::atomic<float> mTuningRatio{1.0f};
    std::vector<float> mRatios;
    std::vector<float> mModulator;
    float mSmoothing = 1.0f;
    std::atomic<float> mCarrierRatio{1.0f};
    MappingTools::MappingHolder mHarmonic{0.0f, 1.0f, 12, 64.0f};
    std::atomic<float> mFreqMod{0.0f};
    std::atomic<int> mFmType{0};
    std::atomic<int> mModulatorType{0};
    std::atomic<float> mPhase{0.0f};
    std::atomic<float> mPhaseMod{0.0f};
    std::atomic<float> mPhaseDist{0.0f};
    std::atomic<float> mPhaseDistMod{0.0f};
    // -1: no table (the symmetric squeeze).
    std::atomic<int> mPhaseDistTarget{0};
    std::array<std::vector<float>, kPhaseTables> mPhaseRows;
    std::atomic<float> mFold{0.0f};
    std::atomic<float> mFoldMod{0.0f};
    std::atomic<int> mFoldShape{0};
    // The fold parameter's mapping (copied at construction, linear 0..1 without one).
    MappingTools::MappingHolder mFoldMapping{0.0f, 1.0f, 0, 1.0f};
};

}  // namespace Korvane::PluginCommon
