#pragma once
// The least forms of four widget classes that the actions talk to and whose
// full widgets (images, drawing, their own description attributes) come with
// the widget sets: the two-state `Button` and its parameter-bound
// `ButtonControlled`, the `Slider` of the third widget set and the
// `Combobox`. Each holds exactly the state and operations the actions use,
// so the full widgets can take their place without changing the actions.
#include <cstdint>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/widgets/buttons/ButtonBase.h"

namespace Korvane::JuceKorvaneLib {

// A two-state button that tells its listeners each state it takes.
class Button : public ButtonBase
{
public:
    using ButtonBase::ButtonBase;
    // Sets the state, then tells every listener (onToggleStateChanged).
    void SetToggleState(bool on) override;
    // "istrigonmousedown": the click is sent when the button goes down.
    void SetTrigOnMouseDown(bool on);
    bool IsTrigOnMouseDown() const { return mTrigOnMouseDown; }
    // Stores the colour (32-bit ARGB) as the background of the off state,
    // shows it at once when the button is off, and repaints.
    void SetBackgroundColorInactive(uint32_t colour);
    bool HasBackgroundColorInactive() const { return mHasInactiveColour; }
    uint32_t GetBackgroundColorInactive() const { return mInactiveColour; }

private:
    bool mTrigOnMouseDown = false;
    bool mHasInactiveColour = false;
    uint32_t mInactiveColour = 0;
};

// A button bound to a parameter. Each state has its parameter value (on:
// 1.0, off: 0.0 unless set); every state the button takes is written to the
// parameter, and a change of the parameter sets the state: on for any value
// above 0, or, for a discrete parameter, when the value's index is the index
// of the on value.
class ButtonControlled : public Button, public DeclarativeUI::IViewControlled
{
public:
    ButtonControlled(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator, int paramId);
    void SetToggleState(bool on) override;
    // Writes the current state's value to the parameter, with notify.
    virtual void UpdateParameter();
    void UpdateViewFromModel(int paramId) override;
    // The normalized value the on state gives the parameter.
    void SetStateOnValue(float value) { mStateOnValue = value; }
    float GetStateOnValue() const { return mStateOnValue; }
    float GetStateOffValue() const { return mStateOffValue; }

private:
    bool mUpdating = false;
    float mStateOnValue = 1.0f;
    float mStateOffValue = 0.0f;
};

// The slider of the third widget set, as the selector drives it.
class Slider : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    Slider(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
           const std::vector<int>& paramIds, int32_t style);

    // Styles 1, 2, 3 and 8 are vertical; 4, 5 and 6 horizontal.
    int32_t GetStyle() const { return mStyle; }
    bool IsVertical() const;
    bool IsHorizontal() const;
    bool IsReversed() const { return mReversed; }
    void SetReversed(bool on) { mReversed = on; }
    // The value the slider displays: snapped to its steps when the
    // parameter is discrete, mirrored when the slider is reversed.
    virtual float QuantizeValue(float value);
    // The value of the first bound parameter; 0 when none.
    float GetParamValue();
    void SetTrigOnMouseDown(bool on);
    bool IsTrigOnMouseDown() const { return mTrigOnMouseDown; }
    void UpdateViewFromModel(int) override {}

    // While set the slider skips its own drag handling (a selector drives it).
    bool mDrivenBySelector = false;
    // A press on the thumb keeps the value instead of jumping to the pointer.
    bool mThumbPressKeepsValue = false;
    // A press hides the pointer and drags without bounds.
    bool mUnboundedDrag = false;

private:
    int32_t mStyle = 0;
    bool mReversed = false;
    bool mTrigOnMouseDown = true;
};

// The combobox of a discrete parameter, as the actions read and set it.
class Combobox : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    Combobox(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
             const std::vector<int>& paramIds);
    // The index of the parameter value the combobox shows; 0 when unbound.
    virtual int32_t GetParamIdxDisplayed();
    // Sets the parameter to index / (number of values - 1) (0 with one
    // value) with notify, and emits the value signal.
    virtual void SelectParamIdx(int32_t index);
    void UpdateViewFromModel(int) override {}
};

}  // namespace Korvane::JuceKorvaneLib
