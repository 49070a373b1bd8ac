#pragma once
// The transfer-curve screens: the multi-mode distortion's output over an
// input sweep scaled by the drive, with seventeen curve types
// ("multidistscreen"), and the compressor's static curve with its knee at
// the threshold and an optional make-up lift ("compressorscreen").
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "plugincommon/core/gui/effects/IFXScreen.h"
#include "plugincommon/core/gui/effects/SignalScreens.h"

namespace Korvane::MappingTools {
class MappingHolder;
}

namespace Korvane::PluginCommon {

class MultiDistScreen : public CentredCurveScreen
{
public:
    enum Param : std::size_t
    {
        kView,
        kControl,
        kDistoType,
    };
    static const std::vector<std::string>& ExpectedNames();
    // The seventeen curve names and their type indexes.
    static const std::map<std::string, int64_t>& TypeNames();
    // The output of the type for the input x; any other type clips to -1 .. 1.
    static float ApplyCurve(int64_t type, float x);

    MultiDistScreen(const std::string& name, IParameterControllerGenerator* generator, const ParamList& params);

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int paramId) override;
    bool RegisterSlotImpl(const std::string& name) override;
    void BuildGeometry() override;
    int GetVerticalDragIndex() const override { return kControl; }

    void SetMode(const std::string& name);
    int64_t GetType() const { return mType.load(); }
    float GetGain() const { return mGain.load(); }

private:
    // The drive shown and its input gain.
    void SetDrive(float v);
    std::atomic<int64_t> mType{1};
    std::atomic<float> mDrive{0}, mGain{1};
};

class CompressorScreen : public IFXScreen
{
public:
    enum Param : std::size_t
    {
        kThresholdView,
        kThresholdControl,
        kRatioView,
        kRatioControl,
        kMakeUp,
    };
    static const std::vector<std::string>& ExpectedNames();

    CompressorScreen(const std::string& name, IParameterControllerGenerator* generator, const ParamList& params);

    void InitFromXML(const XmlNode* node, SShared& shared) override;
    void UpdateViewFromModel(int paramId) override;
    void BuildGeometry() override;
    void DrawMaskedContent() override;
    int GetHorizontalDragIndex() const override { return kThresholdControl; }
    int GetVerticalDragIndex() const override { return kRatioControl; }
    float GetRatio() const { return mRatio.load(); }
    bool IsMakeUpOn() const { return mMakeUp.load(); }
    const std::vector<juce::Point<float>>& GetCurve() const { return mCurve; }
    // The output level of the input level s, and the make-up lift.
    static float Level(float s, float threshold, float ratio);
    static float MakeUpOffset(float threshold, float ratio);
    // The ratio of a normalised value in the range of the control's mapping.
    static float RatioOf(float v, const MappingTools::MappingHolder& mapping);

private:
    std::atomic<float> mThreshold{0}, mRatio{1};
    std::atomic<bool> mMakeUp{false};
    float mFillAlpha = 0.3f;
    std::vector<juce::Point<float>> mCurve;
};

}  // namespace Korvane::PluginCommon
