#include "VST3/VuvivUIBuilder.h"

#include "Params/BaseParameter.h"
#include "Params/ParamDescriptor.h"
#include "VST3/BaseController.h"
#include "VST3/EditorValueText.h"
#include "VST3/IParamManager.h"
#include "basictools/Log.h"

namespace Korvane::WrapperLib {

GuiParamController::GuiParamController(IParamManager& manager, uint32_t id, SmartComponent* component)
    : mManager(manager), mParamId(id), mControllerId(0), mComponent(component)
{
    mControllerId = mManager.RegisterController(static_cast<int32_t>(id), this);
}

GuiParamController::~GuiParamController()
{
    mManager.UnregisterController(static_cast<int32_t>(mParamId), this);
}

void GuiParamController::Rebind(uint32_t newId)
{
    if (newId == mParamId)
        return;
    mManager.ChangeRegisteredController(this, static_cast<int32_t>(mParamId), static_cast<int32_t>(newId));
    mParamId = newId;
}

void GuiParamController::ParamChangedNotification(uint32_t id, const ParamValue& value, int32_t source)
{
    // Our own changes are not echoed back; other parameters are not ours.
    if (source == mControllerId || id != mParamId)
        return;
    if (source == kHardwareValue)
        ValueChangedByHardware(value);
    else
        ValueChanged(value);
}

VuvivGuiParamController::VuvivGuiParamController(IParamManager& manager, uint32_t id, SmartComponent* component,
                                                 IViewControlled* view)
    : GuiParamController(manager, id, component), mView(view), mDescriptor(&manager.GetParamDescriptor(id))
{
}

float VuvivGuiParamController::GetValue() const
{
    return mManager.GetParamInterface(mParamId).GetValue().GetFloat();
}

std::string VuvivGuiParamController::GetName() const
{
    return mDescriptor->mName;
}

std::string VuvivGuiParamController::GetUnit() const
{
    return mDescriptor->mUnit;
}

int VuvivGuiParamController::GetItemCount() const
{
    return static_cast<int>(mDescriptor->GetItemList().mNames.size());
}

int VuvivGuiParamController::GetItemIndex() const
{
    return ItemIndexOf(GetItemCount(), GetValue());
}

bool VuvivGuiParamController::IsDiscrete() const
{
    return mDescriptor->mIsDiscrete;
}

std::string VuvivGuiParamController::ItemOrNumberText(double normalized,
                                                      const std::optional<std::string>& number) const
{
    const int count = GetItemCount();
    if (count > 0)
    {
        std::string text = mDescriptor->GetItemList().mNames[static_cast<std::size_t>(ItemIndexOf(count, normalized))];
        if (!mDescriptor->mUnit.empty())
            text += " " + mDescriptor->mUnit;
        return text;
    }
    return number ? FormatValueWithUnit(mDescriptor->mUnit, *number) : std::string();
}

std::string VuvivGuiParamController::GetValueText() const
{
    const double value = GetValue();
    std::optional<std::string> number;
    if (mView != nullptr)
        number = mView->GetOwnValueText(static_cast<int32_t>(mParamId));
    return ItemOrNumberText(value, number);
}

std::string VuvivGuiParamController::GetValueTextOf(double normalized) const
{
    const double plain = IsDiscrete() ? static_cast<double>(ItemIndexOf(GetItemCount(), normalized))
                                      : static_cast<double>(mDescriptor->mMapping.ToPlain(static_cast<float>(normalized)));
    return ItemOrNumberText(normalized, FormatValueText(plain, mDescriptor->mMapping.minDecimals));
}

bool VuvivGuiParamController::BeginEdit()
{
    mManager.BeginEdit(mControllerId, mParamId);
    return true;
}

bool VuvivGuiParamController::EndEdit()
{
    mManager.EndEdit(mControllerId, mParamId);
    return true;
}

bool VuvivGuiParamController::SetValueFromGui(float value, bool notify)
{
    CLog::Log("gui", kLogInfo, "Gui change to ", value, " - update value for parameter ", mDescriptor->mName,
              " id:", mParamId);
    ParamValue v(value);
    mManager.SetParamValue(mControllerId, mParamId, v);
    if (notify && mView != nullptr)
        return mView->UpdateViewFromModel(static_cast<int32_t>(mParamId));
    return true;
}

void VuvivGuiParamController::ValueChanged(const ParamValue& /*value*/)
{
    if (mView != nullptr)
        mView->OnModelUpdate(static_cast<int32_t>(mParamId));
}

void VuvivGuiParamController::ValueChangedByHardware(const ParamValue& value)
{
    if (mView != nullptr && value.IsFloat())
        mView->OnValueNotification(static_cast<int32_t>(mParamId), value.GetFloat());
}

VuvivUIBuilder::VuvivUIBuilder(BaseController& controller, GuiViewComp* root, int32_t slot)
    : GuiBuilder(root, slot), mController(controller)
{
}

std::unique_ptr<VuvivGuiParamController> VuvivUIBuilder::CreateParameterController(uint32_t id,
                                                                                    SmartComponent* component,
                                                                                    IViewControlled* view)
{
    return std::make_unique<VuvivGuiParamController>(mController, id, component, view);
}

void VuvivUIBuilder::RebindParameterController(VuvivGuiParamController* controller, uint32_t newId)
{
    if (controller == nullptr)
        return;
    controller->SetDescriptor(mController.GetParamDescriptor(newId));
    controller->Rebind(newId);
}

} // namespace Korvane::WrapperLib
