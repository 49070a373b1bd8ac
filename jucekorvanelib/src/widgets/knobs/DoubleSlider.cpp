/*
 * Runs one slider over two parameters by switching the active one around the base class's mouse
 * handling. A press picks the parameter before Slider::mouseDown sees it, and a release goes
 * through Slider::mouseUp before index 0 is selected again. Switches made here go through
 * SelectParam, which keeps nbValues in step with the active controller.
 */
#include "jucekorvanelib/widgets/knobs/DoubleSlider.h"

#include "basictools/CException.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kDoubleSliderSource = "jucekorvanelib/src/widgets/DoubleSlider";

}  // namespace

Slider* DoubleSlider::Create(const XmlNode* node, const std::string& title,
                             DeclarativeUI::IMidiAssignmentManager* midiManager, DeclarativeUI::SShared& shared)
{
    // The unique_ptr frees the slider if the offset check below throws; the caller owns it only
    // after release().
    std::unique_ptr<Slider> slider(CreateCommon(node, title, midiManager, shared, "double slider", false,
                                                [](const std::string& t, const SSliderAttribute& a,
                                                   DeclarativeUI::IParameterControllerGenerator* g, int id) -> Slider* {
                                                    return new DoubleSlider(t, a, g, id);
                                                }));
    // A press with Shift or the right button selects the second parameter;
    // the offset of the value text is checked for it now rather than then.
    auto* double_ = static_cast<DoubleSlider*>(slider.get());
    for (std::size_t i = 1; i < double_->GetEntries().size(); ++i)
        if (!double_->AcceptsOffsetFor(i))
            throw CException(title + ": The slider attribute discrete-value-offset can be used only for discrete "
                                     "parameters.",
                             kDoubleSliderSource, __LINE__);
    return slider.release();
}

DoubleSlider::DoubleSlider(const std::string& title, const SSliderAttribute& attributes,
                           DeclarativeUI::IParameterControllerGenerator* generator, int paramId)
    : Slider(title, attributes, generator, paramId)
{
}

DoubleSlider::~DoubleSlider() = default;

bool DoubleSlider::AcceptsOffsetFor(std::size_t index) const
{
    // False only for a non-zero offset on a continuous controller; an index past the entries, or
    // an entry without a controller, passes.
    if (discreteValueOffset == 0 || index >= GetEntries().size())
        return true;
    const auto& controller = GetEntries()[index].controller;
    return controller == nullptr || controller->IsDiscrete();
}

void DoubleSlider::SelectParam(int index)
{
    // The switch comes first because nbValues is taken from the controller it makes active: 5 for
    // a discrete parameter with 5 values, -1 for a continuous one or for none.
    SwitchParam(index);
    DeclarativeUI::IParameterController* c = ActiveController();
    // A continuous parameter with an offset cannot be bound (the build
    // refuses it): here it is only shown continuous.
    nbValues = c != nullptr && c->IsDiscrete() ? c->GetNbValues() : -1;
}

// Never selects index 0, so a release after Shift was let go still ends on the parameter the press
// chose.
void DoubleSlider::SelectForEvent(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown()) {
        // The right press is reported to the controller active before the switch, the Shift press
        // below to the one active after it.
        if (DeclarativeUI::IParameterController* c = ActiveController())
            c->NotifyMouseDown(true, false);
        SelectParam(1);
    }
    if (e.mods.isShiftDown()) {
        SelectParam(1);
        if (DeclarativeUI::IParameterController* c = ActiveController())
            c->NotifyMouseDown(e.mods.isRightButtonDown(), false);
    }
}

void DoubleSlider::mouseDown(const juce::MouseEvent& e)
{
    if (IsMouseIgnored())
        return;
    SelectForEvent(e);
    Slider::mouseDown(e);
}

void DoubleSlider::mouseUp(const juce::MouseEvent& e)
{
    SelectForEvent(e);
    Slider::mouseUp(e);
    // Has to follow Slider::mouseUp, so that the base class ends the gesture on the parameter that
    // was dragged.
    SelectParam(0);
    // The automatic reset returns the parameter shown again from its own value.
    if (reset.isTimerRunning())
        reset.Start(QuantizeValue(GetParamValue()));
}

void DoubleSlider::mouseDoubleClick(const juce::MouseEvent&)
{
    ResetParamsToDefault(true);
}

float DoubleSlider::GetDragSensitivity(const juce::MouseEvent& e)
{
    if (!e.mods.isCtrlDown()) {
        fineActive = false;
        return 250.0f;
    }
    return Slider::GetDragSensitivity(e);
}

}  // namespace Korvane::JuceKorvaneLib
