#include "wrapperlib/Slots/MainSlot.h"

#include <utility>

#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/Params/VstParam.h"
#include "basictools/Timing.h"
#include "public.sdk/source/vst/vstparameters.h"

namespace Korvane::WrapperLib {

MainSlot::MainSlot(ISlotController* controller, ParameterNotifier* notifier,
                   Steinberg::Vst::ParameterContainer* parameters, bool loadsPreferences)
    : InternalSlot(controller, notifier, 0), mParameters(parameters), mLoadsPreferences(loadsPreferences)
{
}

MainSlot::~MainSlot()
{
    // The actions leave the parameters and the preset manager before the
    // limiters go.
    mActions.Clear();
}

void MainSlot::ReleaseActions()
{
    InternalSlot::ReleaseActions();
    mPolyLimiters = PolyLimiterTable();
    mEngineCache.reset();
}

float MainSlot::GetEngineValue(uint32_t id, float edited) const
{
    if (const PolyLimiter* limiter = mPolyLimiters.Get(SlotOfParamId(id)))
        if (const std::optional<float> effective = limiter->GetEffectiveValue(id))
            return *effective;
    return edited;
}

std::unique_ptr<IParamAction> MainSlot::CreateSpecificAction(const XmlNode* node, SShared& context)
{
    return mController != nullptr ? mController->CreateProductAction(node, context) : nullptr;
}

bool MainSlot::LoadInstrument(uint32_t instrumentId)
{
    const bool keep = instrumentId == mInstrumentId && !mInternalParams.empty();
    mInstrumentId = instrumentId;
    if (!keep)
        ReloadParams();
    if (mLoadsPreferences)
    {
        LoadPreferences();
        ApplyPreferences();
    }
    else
    {
        ParseActionsFile();
    }
    return true;
}

uint64_t MainSlot::GetVstParamCount() const
{
    return mParameters != nullptr ? static_cast<uint64_t>(mParameters->getParameterCount()) : 0;
}

const VstParam* MainSlot::GetVstParam(uint32_t index) const
{
    if (index >= GetVstParamCount())
        return nullptr;
    return dynamic_cast<const VstParam*>(mParameters->getParameterByIndex(static_cast<Steinberg::int32>(index)));
}

VstParam* MainSlot::GetVstParam(uint32_t index)
{
    if (index >= GetVstParamCount())
        return nullptr;
    return dynamic_cast<VstParam*>(mParameters->getParameterByIndex(static_cast<Steinberg::int32>(index)));
}

void MainSlot::CreateVstParams()
{
    if (mParameters == nullptr)
        return;
    mParameters->removeAll();
    if (mInstrumentId == 0)
        return;
    const InstrumentParamDesc* set =
        InstrumentParamDescArray::Get().FindInstrumentParamDesc(static_cast<int32_t>(mInstrumentId));
    if (set == nullptr)
        return;
    CTiming timing("Add vst params", kLogInfo, "timing");
    uint32_t index = 0;
    for (const ParamDescriptor& d : set->GetVstDescriptors())
    {
        // A data default reads as 0 (and is logged by the value).
        const float defaultValue = d.mDefaultValue.GetFloat();
        mParameters->addParameter(new VstParam(static_cast<int32_t>(index), d.mIsDiscrete, d.mDisplayName, d.mUnit,
                                               defaultValue, d.mVstFlags, &d.GetItemList().mNames,
                                               Steinberg::Vst::kRootUnitId, d.mMapping, mNotifier));
        ++index;
    }
}

void MainSlot::OnFloatPreferenceApplied(uint32_t id, float value, const ParamDescriptor& descriptor)
{
    if (mController != nullptr)
        mController->OnMainSlotPreferenceApplied(id, ParamValue(value), descriptor);
}

void MainSlot::OnDataPreferenceApplied(uint32_t id, const ParamValue& value, const ParamDescriptor& descriptor)
{
    if (mController != nullptr)
        mController->OnMainSlotPreferenceApplied(id, value, descriptor);
}

void MainSlot::SwapParamLists(MainSlot& other) noexcept
{
    std::swap(mInternalParams, other.mInternalParams);
    std::swap(mParameters, other.mParameters);
}

} // namespace Korvane::WrapperLib
