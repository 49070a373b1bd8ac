/*
 * Implements slot 0, whose host-visible parameters live in a VST ParameterContainer that it is
 * given. LoadInstrument drives the work: it rebuilds the parameters when needed, then either
 * applies the preferences or reads the actions file. Preference values, product actions and editor
 * builds are passed on to the controller, and without one those steps do nothing or report
 * failure.
 */
#include "wrapperlib/Slots/MainSlot.h"

#include <utility>

#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/Params/VstParam.h"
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

// Without a new builder the earlier editor stays in place. Once there is one, it is kept even when
// the build fails, so GetEditorBuildError can still give its error text.
bool MainSlot::BuildEditor(JuceKorvaneLib::DeclarativeUI::SmartComponent* root, bool sidePanelOnly, bool caseCheck)
{
    if (sidePanelOnly || mController == nullptr)
        return false;
    std::unique_ptr<JuceKorvaneLib::DeclarativeUI::UIBuilder> builder =
        mController->CreateSlotUIBuilder(0, mInstrumentId, root);
    if (!builder)
        return false;
    // The earlier builder goes.
    mEditorBuilder = std::move(builder);
    mEditorBuilder->GetShared().mSamplesManager = GetSamplesManager();
    // Every build checks its parameter names; one with case checks also
    // records the components it used, and the image manager and the font
    // registry check the names of the files it reads, for this build only.
    using JuceKorvaneLib::DeclarativeUI::UIBuilder;
    const uint32_t flags =
        caseCheck ? UIBuilder::kStrictParamIds | UIBuilder::kRecordUsedComponents : UIBuilder::kStrictParamIds;
    // Adds to the options that the controller already set on the builder instead of replacing
    // them.
    mEditorBuilder->SetBuildOptions(mEditorBuilder->GetBuildOptions() | flags);
    mController->SetEditorCaseChecks(caseCheck);
    bool result = false;
    try
    {
        result = mController->BuildSlotEditorGui(*mEditorBuilder, mGuiFilePath);
    }
    catch (...)
    {
        // The checks are shared by other editor builds, so they must be switched off on this path
        // as well before the exception goes on.
        mController->SetEditorCaseChecks(false);
        throw;
    }
    mController->SetEditorCaseChecks(false);
    return result;
}

void MainSlot::SetResolution(const std::string& resolution)
{
    InternalSlot::SetResolution(resolution);
    if (mController != nullptr)
        mController->PropagateResolution(resolution);
}

void MainSlot::ReleaseActions()
{
    // The actions go first because they may still refer to the limiters dropped next.
    InternalSlot::ReleaseActions();
    mPolyLimiters = PolyLimiterTable();
    mEngineCache.reset();
}

// The edited value comes back unchanged when the id's slot has no limiter or its limiter has no
// effective value for this id.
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
    // Loading the same instrument again keeps the objects and their current values. An instrument
    // with no internal parameters fails the second test and is rebuilt each time.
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
    // A null container counts as 0 parameters, so this test also guards the access below. A
    // container entry that is not a VstParam gives null through the cast.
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
    // Index and id are the same number because slot 0 has no offset, so GetVstParam can take a
    // local id as a container position. The container owns the objects added to it.
    MakeVstParams([](uint32_t index) { return index; },
                  [this](VstParam* param) { mParameters->addParameter(param); });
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

// Only the two parameter stores change places; instrument id, preferences, actions and editor stay
// with their slot. Swapping the vectors leaves the objects at their addresses, so existing
// pointers remain valid but now lead into the other slot's list.
void MainSlot::SwapParamLists(MainSlot& other) noexcept
{
    std::swap(mInternalParams, other.mInternalParams);
    std::swap(mParameters, other.mParameters);
}

} // namespace Korvane::WrapperLib
