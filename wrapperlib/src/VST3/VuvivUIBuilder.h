#pragma once
// The plug-in's GUI builder and the parameter controllers it gives the
// widgets: each controller binds one widget to one parameter of the
// controller, carries GUI edits to the parameter and parameter changes back
// to the widget, and formats the value texts.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Params/IParamListener.h"
#include "VST3/VuvivGuiBase.h"

namespace Korvane::WrapperLib {

class BaseController;
class IParamManager;
struct ParamDescriptor;

class GuiParamController : public IParamListener
{
public:
    GuiParamController(IParamManager& manager, uint32_t id, SmartComponent* component);
    ~GuiParamController() override;

    void ParamChangedNotification(uint32_t id, const ParamValue& value, int32_t source) override;
    virtual void ValueChanged(const ParamValue& value) = 0;
    virtual void ValueChangedByHardware(const ParamValue& /*value*/) {}

    uint32_t GetParamId() const { return mParamId; }
    int32_t GetControllerId() const { return mControllerId; }
    void Rebind(uint32_t newId);

protected:
    IParamManager& mManager;
    uint32_t mParamId;
    int32_t mControllerId;
    SmartComponent* mComponent;
};

class VuvivGuiParamController : public GuiParamController
{
public:
    VuvivGuiParamController(IParamManager& manager, uint32_t id, SmartComponent* component, IViewControlled* view);

    float GetValue() const;
    std::string GetName() const;
    std::string GetUnit() const;
    int GetItemCount() const;
    int GetItemIndex() const;
    bool IsDiscrete() const;
    // Text of the current value, and of a given normalized value.
    std::string GetValueText() const;
    std::string GetValueTextOf(double normalized) const;

    bool BeginEdit();
    bool EndEdit();
    // A GUI edit: the parameter takes the value; with notify, the widget
    // redraws from the model. Answers the widget's redraw result (true
    // without notify).
    bool SetValueFromGui(float value, bool notify);

    void ValueChanged(const ParamValue& value) override;
    void ValueChangedByHardware(const ParamValue& value) override;
    const ParamDescriptor& GetDescriptor() const { return *mDescriptor; }
    void SetDescriptor(const ParamDescriptor& descriptor) { mDescriptor = &descriptor; }

private:
    std::string ItemOrNumberText(double normalized, const std::optional<std::string>& number) const;

    IViewControlled* mView;
    const ParamDescriptor* mDescriptor;
};

class VuvivUIBuilder : public GuiBuilder
{
public:
    VuvivUIBuilder(BaseController& controller, GuiViewComp* root, int32_t slot);

    std::unique_ptr<VuvivGuiParamController> CreateParameterController(uint32_t id, SmartComponent* component,
                                                                       IViewControlled* view);
    void RebindParameterController(VuvivGuiParamController* controller, uint32_t newId);
    BaseController& GetController() const { return mController; }

private:
    BaseController& mController;
};

} // namespace Korvane::WrapperLib
