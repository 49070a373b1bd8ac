#pragma once
// One period of a test signal after an effect: a sine clipped by the drive
// ("drivescreen"), folded through a table ("wavefolderscreen"), sampled,
// held and quantised ("bitcrusherscreen"), and the magnitude response of a
// resonant band-pass ("corroderscreen").
#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "basictools/math/mapping/MappingTools.h"
#include "plugincommon/core/gui/effects/IFXScreen.h"

namespace Korvane::PluginCommon {

// What the drive, wave-folder and bit-crusher screens share: the centre
// line, the shade between the curve and it, the fill alpha.
class CentredCurveScreen : public IFXScreen
{
public:
    CentredCurveScreen(const std::string& name, IParameterControllerGenerator* generator, const ParamList& params,
                       const std::vector<std::string>& expectedNames);

    void InitFromXML(const XmlNode* node, SShared& shared) override;
    void DrawBackground() override;
    void DrawMaskedContent() override;
    const std::vector<juce::Point<float>>& GetCurve() const { return mCurve; }
    float GetFillAlpha() const { return mFillAlpha; }

protected:
    // The curve's strip and its mask down to the centre line, closed from
    // x = maskRight back to x = maskLeft.
    void FinishCurve(float thickness, float maskRight, float maskLeft = 0.0f);

    std::vector<juce::Point<float>> mCurve;
    float mFillAlpha = 0.3f;
    float mLineThickness = 3.0f;
    bool mReadsLineThickness = false;
};

class DriveScreen : public CentredCurveScreen
{
public:
    enum Param : std::size_t
    {
        kView,
        kControl,
    };
    static const std::vector<std::string>& ExpectedNames();

    DriveScreen(const std::string& name, IParameterControllerGenerator* generator, const ParamList& params);
    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int paramId) override;
    void BuildGeometry() override;
    int GetVerticalDragIndex() const override { return kControl; }

private:
    std::atomic<float> mDrive{0};
};

class WaveFolderScreen : public CentredCurveScreen
{
public:
    enum Param : std::size_t
    {
        kFoldView,
        kFoldControl,
        kFoldType,
    };
    static constexpr int kTableSize = 2048;
    static const std::vector<std::string>& ExpectedNames();
    // The folding table of a shape (0 sine, 1 triangle, 2 the third folded shape).
    static const std::array<float, kTableSize>& Table(int shape);
    // The table read at u with wrap-around and linear interpolation.
    static float Lookup(const std::array<float, kTableSize>& table, float u);

    WaveFolderScreen(const std::string& name, IParameterControllerGenerator* generator, const ParamList& params);
    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int paramId) override;
    bool RegisterSlotImpl(const std::string& name) override;
    void BuildGeometry() override;
    int GetVerticalDragIndex() const override { return kFoldControl; }

    void SetMode(const std::string& name);
    int GetShape() const { return mShape.load(); }
    float GetFold() const { return mFold.load(); }

private:
    MappingTools::MappingHolder mFoldMapping{0.0f, 6.0f, 1, 0.0f};
    std::atomic<float> mFold{0};
    std::atomic<int> mShape{0};
};

class BitCrusherScreen : public CentredCurveScreen
{
public:
    enum Param : std::size_t
    {
        kBitDepthView,
        kBitDepthControl,
        kDownSampleView,
        kDownSampleControl,
    };
    static const std::vector<std::string>& ExpectedNames();

    BitCrusherScreen(const std::string& name, IParameterControllerGenerator* generator, const ParamList& params);
    void InitFromXML(const XmlNode* node, SShared& shared) override;
    void UpdateViewFromModel(int paramId) override;
    void BuildGeometry() override;
    int GetHorizontalDragIndex() const override { return kDownSampleControl; }
    int GetVerticalDragIndex() const override { return kBitDepthControl; }
    float GetBitDepth() const { return mBitDepth.load(); }
    float GetDownSampling() const { return mDownSampling.load(); }

private:
    std::atomic<float> mBitDepth{10}, mDownSampling{1};
    std::unique_ptr<MappingTools::MappingHolder> mBitDepthMapping, mDownSampleMapping;
};

class CorroderScreen : public IFXScreen
{
public:
    enum Param : std::size_t
    {
        kFrequencyView,
        kFrequencyControl,
        kBandWidthView,
        kBandWidthControl,
    };
    static const std::vector<std::string>& ExpectedNames();
    // The band-pass magnitude at f as a fraction of the height: its log10
    // over three decades, 0.5 at a magnitude of 1.
    static float Response(float f, float frequency, float bandwidth);

    CorroderScreen(const std::string& name, IParameterControllerGenerator* generator, const ParamList& params);
    void InitFromXML(const XmlNode* node, SShared& shared) override;
    void UpdateViewFromModel(int paramId) override;
    void BuildGeometry() override;
    void DrawMaskedContent() override;
    int GetHorizontalDragIndex() const override { return kFrequencyControl; }
    int GetVerticalDragIndex() const override { return kBandWidthControl; }
    const std::vector<juce::Point<float>>& GetCurve() const { return mCurve; }
    float GetFrequency() const { return mFrequency.load(); }
    float GetBandwidth() const { return mBandwidth.load(); }

private:
    float PlainValueAt(std::size_t index);

    std::atomic<float> mFrequency{0}, mBandwidth{1};
    float mFillAlpha = 0.3f;
    float mLineThickness = 2.0f;
    bool mUseParamMapping = false;
    std::vector<juce::Point<float>> mCurve;
};

}  // namespace Korvane::PluginCommon
