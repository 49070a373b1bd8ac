#pragma once
// The widget classes that the actions talk to: the declarative `Button` and
// its parameter-bound `ButtonControlled` (from the button library), the
// `Combobox` (from the combobox library), and the least form of the `Slider`
// of the third widget set, whose full widget (images, drawing, its own
// description attributes) comes with the widget sets. The least form holds
// exactly the state and operations the actions use, so the full widget can
// take its place without changing the actions.
#include <cstdint>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/buttons/ButtonControlled.h"
#include "jucekorvanelib/widgets/combobox/Combobox.h"

namespace Korvane::JuceKorvaneLib {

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

}  // namespace Korvane::JuceKorvaneLib
