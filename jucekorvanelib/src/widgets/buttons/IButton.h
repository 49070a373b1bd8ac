#pragma once
// The two-state image button of the declarative GUI: ON or OFF, drawn from
// state-dependent drawables and images, optionally bound to parameters to
// which it writes a configurable value on every change of state and whose
// changes it follows; it announces its state through named signals.
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/widgets/buttons/ButtonBase.h"

namespace Korvane::JuceKorvaneLib {

class IButton : public ButtonBase, public DeclarativeUI::IViewControlled
{
public:
    IButton(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
            const std::vector<int>& paramIds);
    IButton(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int paramId);
    explicit IButton(const std::string& name);
    ~IButton() override;

    // ---- ButtonBase ----
    bool GetToggleState() const override { return mActive; }
    // The single place where the state changes (mouse, slots, parameter).
    void SetToggleState(bool state) override;

    // The normalized value written for a state, and whether a parameter value
    // shows ON (the composed buttons override both).
    virtual float GetValueForState(bool state);
    virtual bool IsActiveForValue(int paramId);

    // ---- parameter binding ----
    void UpdateViewFromModel(int paramId) override;
    bool IsBound() const { return !GetEntries().empty(); }

    // ---- component ----
    void InitAfterAllGUILoaded() override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    bool hitTest(int x, int y) override;
    void PaintContent(juce::Graphics& g) override;
    // Switches the component's effects to the flags of the current state.
    void PaintBeforeContent() override;
    ADrawable& GetCurrentDrawable() override;
    const ADrawable& GetCurrentDrawable() const override;
    std::string GetCurrentImageKey() const override;
    void ReadWidgetAttributes(const XmlNode* node, const XmlNode* styleNode, DeclarativeUI::SShared& shared) override;
    const AttributeDescriptionMap& GetAttributeDescriptions() const override;
    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;

    // Disabled: the button or an ancestor is not enabled.
    bool IsButtonDisabled() const { return !isEnabled(); }
    bool IsMonostable() const { return mMonostable; }
    bool IsTrigOnMouseDown() const { return mTrigOnMouseDown; }
    float GetActiveValue() const { return mActiveValue; }
    float GetInactiveValue() const { return mInactiveValue; }

    bool mMonostable = false;
    bool mActive = false;
    bool mHandledByParam = false;
    float mActiveValue = 1.0f;
    float mInactiveValue = 0.0f;
    bool mInvert = false;
    ADrawable mActiveDrawable;
    ADrawable mHoverActiveDrawable;
    ADrawable mDisableActiveDrawable;
    // The on flag of each of the component's effects while OFF and while ON.
    std::vector<bool> mNormalFxStates;
    std::vector<bool> mActiveFxStates;
    std::unique_ptr<boost::signals2::signal<void()>> mToggledOn;
    std::unique_ptr<boost::signals2::signal<void()>> mToggledOff;
    std::unique_ptr<boost::signals2::signal<void(int)>> mToggleStateChanged;
    bool mUpdatingFromModel = false;

protected:
    bool IgnoresMouse() const { return IsButtonDisabled() && !GetReactToMouseWhenDisabled(); }
    bool mTrigOnMouseDown = false;

private:
    void InitDrawables();
    void EmitState();
};

}  // namespace Korvane::JuceKorvaneLib
