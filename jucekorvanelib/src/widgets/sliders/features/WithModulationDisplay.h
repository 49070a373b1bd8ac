#pragma once
// The modulation display: a feedback feature that is also a destination of
// the modulation manager. In assignment mode it draws the modulation amount
// of the selected source (entry "mod-amount") as a range from the value of
// the slider's first parameter and lets the user drag that amount, with
// sticky dead zones at zero and where the modulated value reaches the ends.
#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/actions/ModulationManagerDest.h"
#include "jucekorvanelib/widgets/sliders/features/WithFeedback.h"

namespace Korvane::JuceKorvaneLib {

class WithModulationDisplay : public WithFeedback, public ModulationManagerDest
{
public:
    // Out of line, so that the composed slider classes do not inline them.
    WithModulationDisplay();
    ~WithModulationDisplay() override;
    static constexpr float kNeutralAmount = 0.5f;

    static void DescribeAttributes(AttributeDescriptionMap& m);
    void SetAttributes(const XmlNode* node, const std::string& name, SShared& shared, const SliderParameters& params);
    void PaintContent(juce::Graphics& g);
    bool HandleMouseEvent(int kind, const juce::MouseEvent& e, int& paramId);
    float GetDragSensitivity(const juce::MouseEvent& e, int paramId);
    SliderNewValue ComputeNewValue(float base, float delta, int paramId);
    void UpdateViewFromModel(int paramId);
    void GetParamDisplayInfos(std::vector<TooltipContent>& list);

    virtual float GetModulationBase();
    virtual float MapModulationDepth(float depth) { return depth; }
    void SetAssignMode(bool on);
    void SetAmountBipolar(bool bipolar);

    // ---- modulation manager destination ----
    int GetModAmountParamIndex() override { return mAmountParamIdx; }
    int GetModActivatedParamIndex() override { return mActivatedParamIdx; }
    int GetDestAssignedParamIndex() override { return mAssignedParamIdx; }
    void SetDestIndex(std::size_t index) override;
    float GetNeutralModAmount() override { return kNeutralAmount; }
    // The source shown now may modulate this destination: assignment mode.
    void SetModulationAvailable(bool available) override { SetAssignMode(available); }

    juce::Colour mModColor{0xffe88723u};
    juce::Colour mModInactiveColor{0xffa0a0a0u};
    juce::Colour mModNoAmountColor{0xffa0a0a0u};
    juce::Colour mModHoverColor{0x00ffffffu};
    int mAmountClickMods = 0;
    int mBaseClickMods = 1;
    bool mModReverse = false;
    bool mShowEmptyAmount = false;
    bool mUseDestIndexAsFeedbackOffset = false;
    float mRangeMultiplier = 1.0f;
    float mDeadZone = 0.075f;
    int mAmountParamIdx = 0;
    int mActivatedParamIdx = 0;
    bool mAssignMode = false;
    bool mAmountBipolar = false;
    bool mAssignAlwaysOn = false;
    boost::signals2::signal<void(int)> mHasModulation;
    float mLastAmount = 0.5f;
    bool mLastActivated = false;
    bool mShowSliderWhenAssigning = false;

private:
    int AmountId();
    int ActivatedId();
    float Amount();
    bool AmountIsNonZero();
};

template <>
inline constexpr bool kFeatureBuilt<WithModulationDisplay> = true;

}  // namespace Korvane::JuceKorvaneLib
