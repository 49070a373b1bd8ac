/*
 * Declares three screens that keep their inputs in atomics and their geometry in plain vectors.
 * UpdateViewFromModel writes the atomics and BuildGeometry reads them to refill the vectors, which
 * have no lock of their own; the getters return references into them, so their contents change
 * with the next rebuild. The picture follows the View parameters, while the drag indices name the
 * parameters a mouse drag edits.
 */
#pragma once
// The spatial effects' screens: the reverb's decay as a falling curve over a
// shaded area ("reverbscreen"), the stereo width as an arc over a shaded
// sector ("stereopanscreen"), and the unison voices as a row of bars spread
// by the detune ("unison-screen").
#include <atomic>
#include <utility>
#include <vector>

#include "plugincommon/core/gui/effects/IFXScreen.h"

namespace Korvane::PluginCommon {

class ReverbScreen : public IFXScreen
{
public:
    // The values are positions in the parameter list, so they must keep the order of
    // ExpectedNames.
    enum Param : std::size_t
    {
        kSize,
        kDecayView,
        kDecayControl,
        kDamping,
    };
    static const std::vector<std::string>& ExpectedNames();

    ReverbScreen(const std::string& name, IParameterControllerGenerator* generator, const ParamList& params);

    void UpdateViewFromModel(int paramId) override;
    void ComputePadding(float width, float height) override;
    void BuildGeometry() override;
    void DrawMaskedContent() override;
    // Size has no separate view parameter, so the drag edits the same one the curve reads.
    int GetHorizontalDragIndex() const override { return kSize; }
    int GetVerticalDragIndex() const override { return kDecayControl; }
    const std::vector<juce::Point<float>>& GetCurve() const { return mCurve; }

private:
    std::atomic<float> mSize{0}, mDecay{0}, mDamping{0};
    std::vector<juce::Point<float>> mCurve;
};

class StereoPanScreen : public IFXScreen
{
public:
    enum Param : std::size_t
    {
        kView,
        kControl,
    };
    static const std::vector<std::string>& ExpectedNames();

    StereoPanScreen(const std::string& name, IParameterControllerGenerator* generator, const ParamList& params);

    void UpdateViewFromModel(int paramId) override;
    void ComputePadding(float width, float height) override;
    void BuildGeometry() override;
    void DrawMaskedContent() override;
    void DrawBackground() override;
    int GetVerticalDragIndex() const override { return kControl; }
    float GetHalfAngle() const { return mHalfAngle.load(); }
    const std::vector<juce::Point<float>>& GetArc() const { return mArc; }

private:
    // The starting angle is the one for value 0. The two must agree, because a first update with 0
    // counts as unchanged and returns early.
    std::atomic<float> mValue{0}, mHalfAngle{0.015707964f};
    std::vector<juce::Point<float>> mArc;
};

class UnisonScreen : public IFXScreen
{
public:
    enum Param : std::size_t
    {
        kVoicesView,
        kVoicesControl,
        kDetuneView,
        kDetuneControl,
        kBlendView,
    };
    using Bar = std::pair<float, float>;  // x, top
    static const std::vector<std::string>& ExpectedNames();

    UnisonScreen(const std::string& name, IParameterControllerGenerator* generator, const ParamList& params);

    void UpdateViewFromModel(int paramId) override;
    void ComputePadding(float width, float height) override;
    void BuildGeometry() override;
    // Empty because the bars are drawn in DrawForeground and BuildGeometry fills no mask.
    void DrawMaskedContent() override {}
    void DrawForeground() override;
    int GetHorizontalDragIndex() const override { return kVoicesControl; }
    int GetVerticalDragIndex() const override { return kDetuneControl; }
    const std::vector<Bar>& GetBars() const { return mBars; }
    float GetBarWidth() const { return mBarWidth; }

private:
    // mVoices holds the voice count, not the normalised value; 0 means none has been read yet and
    // gives no bars.
    std::atomic<float> mVoices{0}, mDetune{0}, mBlend{0};
    // Replaced by 3 times the root scale at each BuildGeometry.
    float mBarWidth = 2.0f;
    std::vector<Bar> mBars;
};

}  // namespace Korvane::PluginCommon
