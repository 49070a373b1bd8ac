// The product controller's part of the parameter actions: it owns the
// controller that the main slot's actions keep (the slot reads the
// instrument's actions file and owns the actions), makes the product's own
// actions of the file, lets the poly limiter follow the slot's instrument,
// hands its effective values to the engine and copies the engine-cache
// settings into the engine hosting.
#include "wrapperlib/KorvaneProcessor/Description/ProcessorDescriptors.h"
#include "wrapperlib/KorvaneProcessor/ProcessorsManager.h"
#include "QuirvelController.h"
#include "wrapperlib/actions/ControllerActionHost.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "TempoNotifier.h"
#include "hwpresets/QuirvelWheels.h"
#include "ui/QuirvelUIBuilder.h"

namespace Korvane::Quirvel {

namespace {

// Keeps a product listener of the actions file that is no action of its own
// (it registers with its parameters itself) among the slot's actions, so
// that it lives as long as they do.
class OwnedListenerAction : public WrapperLib::IParamAction
{
public:
    OwnedListenerAction(WrapperLib::IActionController* controller, std::unique_ptr<WrapperLib::IParamListener> listener)
        : IParamAction(controller), mListener(std::move(listener))
    {
    }

protected:
    void OnParamChanged(uint32_t, const WrapperLib::ParamValue&, int32_t) override {}

private:
    std::unique_ptr<WrapperLib::IParamListener> mListener;
};

} // namespace

void QuirvelController::ActionHostDeleter::operator()(WrapperLib::ControllerActionHost* host) const
{
    delete host;
}

WrapperLib::ControllerActionHost& QuirvelController::GetActionHost()
{
    if (!mActionHost)
        mActionHost.reset(new WrapperLib::ControllerActionHost(*this));
    return *mActionHost;
}

WrapperLib::IActionController* QuirvelController::GetActionController()
{
    return &GetActionHost();
}

std::unique_ptr<JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator>
QuirvelController::CreateActionsControllerGenerator()
{
    return GetActionHost().CreateControllerGenerator();
}

std::unique_ptr<WrapperLib::IParamAction> QuirvelController::CreateProductAction(
    const JuceKorvaneLib::XmlNode* node, JuceKorvaneLib::DeclarativeUI::SShared& context)
{
    // The product's own elements of the actions file, kept among the slot's
    // actions.
    auto listener = CreateParamListener(node, context);
    if (!listener)
        return nullptr;
    if (auto* action = dynamic_cast<WrapperLib::IParamAction*>(listener.get()))
    {
        (void)listener.release();
        return std::unique_ptr<WrapperLib::IParamAction>(action);
    }
    return std::make_unique<OwnedListenerAction>(&GetActionHost(), std::move(listener));
}

std::unique_ptr<WrapperLib::IParamListener> QuirvelController::CreateParamListener(
    const Korvane::XmlNode* node, JuceKorvaneLib::DeclarativeUI::SShared& shared)
{
    if (node == nullptr)
        return nullptr;
    const uint64_t hash = Djb2Hash(std::string_view(node->name(), node->name_size()));
    if (hash == Djb2Hash("quirvel_wheels"))
        return QuirvelWheels::Create(&GetActionHost(), this, *node, shared,
                                     [this] { return GetActionHost().IsLoadingPreset(); });
    if (hash == Djb2Hash("tempo_notifier"))
    {
        const std::string name = shared.GetRequiredAttribute("tempo_param", node, nullptr, "tempo_notifier");
        const int32_t id = shared.GetParamIdFromName(name, "tempo_notifier");
        return std::make_unique<TempoNotifier>(&GetActionHost(), static_cast<uint32_t>(id), [this](float tempo) {
            GetStandaloneNotifier().SetHostData(TempoNotifier::kTempoMessage, &tempo, sizeof tempo);
        });
    }
    return nullptr;
}

bool QuirvelController::GetEngineCacheTransition(uint32_t& kind, bool& waitForAsyncLoad) const
{
    const WrapperLib::EngineCache* cache = GetMainSlot().GetEngineCache();
    if (cache == nullptr)
        return false;
    kind = static_cast<uint32_t>(cache->GetTransitionKind());
    waitForAsyncLoad = cache->GetWaitForAsyncLoad();
    return true;
}

bool QuirvelController::InitProcessing()
{
    const bool result = HwVstTools::HwVstController::InitProcessing();
    WrapperLib::MainSlot& slot = GetMainSlot();
    if (const WrapperLib::EngineCache* cache = slot.GetEngineCache())
    {
        // Every engine processor the file names keeps its own limits; the
        // main one, when the file does not name it, the default limits.
        std::unordered_map<int32_t, std::pair<uint32_t, uint32_t>> limits;
        for (const auto& [id, limit] : cache->GetInstrumentLimits())
            limits[id] = {limit.minCount, limit.maxCount};
        if (const WrapperLib::ProcessorDescriptor* main = WrapperLib::ProcessorDescriptors::Get().FindMainDescriptor())
            if (limits.count(main->mIndex) == 0)
            {
                const WrapperLib::EngineCache::Limits defaults;
                limits[main->mIndex] = {defaults.minCount, defaults.maxCount};
            }
        ConfigureEngineCache(std::move(limits), cache->GetMaxCount());
        if (WrapperLib::ProcessorsManager* manager = GetProcessorsManager())
        {
            manager->SetTransitionKind(static_cast<uint32_t>(cache->GetTransitionKind()));
            manager->SetWaitForAsyncLoad(cache->GetWaitForAsyncLoad());
        }
    }
    return result;
}

void QuirvelController::SetSlotPolyLimiterInstrument(uint32_t slot, int32_t instrument, bool multi)
{
    if (WrapperLib::PolyLimiter* limiter = GetSlotPolyLimiter(slot))
        limiter->SetInstrument(static_cast<uint32_t>(instrument), multi);
}

WrapperLib::PolyLimiter* QuirvelController::GetSlotPolyLimiter(uint32_t slot) const
{
    return GetMainSlot().GetPolyLimiter(slot);
}

float QuirvelController::GetEngineParamValue(uint32_t id, float edited)
{
    return GetMainSlot().GetEngineValue(id, edited);
}

Steinberg::tresult PLUGIN_API QuirvelController::terminate()
{
    // A load step still posted to the message thread reloads the samples
    // of the actions cleared below.
    StopMessageThreadWork();
    // The editor's widgets are kept after the view closes, with their timers
    // running on the message thread; they act on the browsers, the link and
    // the unit's storage, which the controller bases take down below.
    DestroyEditor();
    // The limiters and the actions let go of their parameters before the
    // slots release them.
    for (uint32_t slot = 0; slot < GetSlotCount(); ++slot)
        if (WrapperLib::PolyLimiter* limiter = GetSlotPolyLimiter(slot))
            limiter->SetInstrument(0, false);
    GetMainSlot().ReleaseActions();
    return HwVstTools::HwVstController::terminate();
}

} // namespace Korvane::Quirvel
