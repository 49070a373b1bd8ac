#pragma once
// Two small display widgets. ParamLabel shows one parameter as a whole
// number within a range the GUI description gives, followed by a blank and a
// unit ("50 %"), in its own text drawable. Spinner is a busy indicator that
// turns its text drawable (an icon glyph) about its centre, one turn per
// period, while it spins and is showing.
#include <string>

#include <juce_events/juce_events.h>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"

namespace Korvane::JuceKorvaneLib {

class ParamLabel : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    struct Attributes
    {
        std::string unit;
        int minValue = 0;  // shown at the normalized value 0
        int maxValue = 0;  // shown at the normalized value 1
    };

    ParamLabel(const std::string& name, const Attributes& attributes,
               DeclarativeUI::IParameterControllerGenerator* generator, int paramId);

    // "param-label": "param", "unit", "min-val" and "max-val" (both
    // required); registered with the parameter tooltips.
    static ParamLabel* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    void UpdateViewFromModel(int paramId) override;

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

private:
    void ShowValue();

    int mParamId = 0;
    std::string mUnit;
    int mMinValue = 0;
    int mMaxValue = 0;
};

class Spinner : public DeclarativeUI::SmartComponent, private juce::Timer
{
public:
    static constexpr int kTickMs = 20;

    Spinner(const std::string& name, double periodSeconds);
    ~Spinner() override;

    // "spinner": "spinning" (default on) and the required "period" in
    // seconds.
    static Spinner* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    // Off stops the turn and puts the drawable upright; on starts it when
    // the spinner is visible.
    void SetSpinning(bool on);
    bool IsSpinning() const { return mSpinning; }
    bool IsTurning() const { return isTimerRunning(); }
    float GetAngleStep() const { return mAngleStep; }
    // One whole turn, in seconds.
    double GetPeriodSeconds() const { return mPeriodSeconds; }
    // One tick of the turn (the timer's call).
    void Tick() { timerCallback(); }

    void visibilityChanged() override;

private:
    void timerCallback() override;

    bool mSpinning = true;
    float mAngleStep = 0.0f;
    double mPeriodSeconds = 0.0;
};

}  // namespace Korvane::JuceKorvaneLib
