// The controller's factories of its companion objects (description readers,
// the controller-keyboard manager) and the reload of the main slot's engine.
#include <mutex>

#include "wrapperlib/KorvaneProcessor/Description/ContentLoader.h"
#include "wrapperlib/KorvaneProcessor/Description/ProcessorDescriptors.h"
#include "wrapperlib/KorvaneProcessor/ProcessorsManager.h"
#include "wrapperlib/VST3/BaseController.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "platform/PathConversion.h"

namespace Korvane::WrapperLib {

bool BaseController::ReloadMainSlotProcessor(uint32_t slot, int32_t instrumentId, int32_t flags)
{
    (void)flags;
    if (!mProcessorsManager || !IsEngineSwapEnabled() || slot != 0)
        return true;
    const auto set = static_cast<uint32_t>(GetCurrentSetIndex());
    auto [object, info] = GetSlot(0, set);
    const auto loaded = static_cast<uint32_t>(info->mInstrumentId);
    if (!object->LoadInstrument(loaded))
        return true;
    FillReservedIds(loaded, mReservedIds[set], 0);
    const ProcessorDescriptor* main = ProcessorDescriptors::Get().FindMainDescriptor();
    if (main == nullptr)
    {
        CLog::Log("description", kLogError, "ProcessorDescriptors: main processor not found.");
        main = &ProcessorDescriptors::Get().GetDefaultDescriptor();
    }
    // A swap still pending owns the incoming entry: it ends first
    // (bounded); the engine is then prepared by the load's own step.
    if (!WaitForIdleEngineSwap() || mProcessorsManager->GetSlotCount() == 0)
        return true;
    // On the loader's thread, beside the message thread's retirement of engines.
    std::lock_guard<std::mutex> entries(mEngineEntriesMutex);
    ProcessorSlot& incoming = mProcessorsManager->Incoming()[0];
    if (mProcessorsManager->PutProcessorInstanceInSlot(incoming, main->mIndex, instrumentId))
        mProcessorsManager->BindSlotParameters(incoming, GetSlotHandleForSet(0, set));
    return true;
}

std::pair<bool, std::string> BaseController::LoadInstrumentDescription(int32_t instrumentId)
{
    const std::string name =
        JuceKorvaneLib::GetProductDisplayName(static_cast<uint32_t>(instrumentId), false) + ".xml";
    std::string folder;
    if (!Resources::GetInstance().FindFile(name, folder))
        return {false, name};
    const std::string path = Platform::ToNativePath(folder + name);
    // Another instrument's parameters are not offered for MIDI assignment.
    return {ReadInstrumentDescriptionFile(instrumentId, path, false), path};
}

bool BaseController::ReadInstrumentDescriptionFile(int32_t instrumentId, const std::string& path,
                                                   bool midiAssignable)
{
    if (MultiThreadLoader::GetStatus(path) == MultiThreadLoader::kLoaded)
        return true;
    const std::unique_ptr<ContentLoader> loader = CreateContentLoader(instrumentId, 0, {});
    loader->GetParsingContext().mAllowMidiAssignable = midiAssignable;
    if (MultiThreadLoader::Load(*loader, path) == MultiThreadLoader::kFailed)
    {
        CLog::Log("param", kLogError, "The parameter file '", path, "' has not been parsed correctly");
        return false;
    }
    return true;
}

std::unique_ptr<ContentLoader> BaseController::CreateContentLoader(int32_t instrumentId, int32_t kind,
                                                                   std::vector<std::string> controllerNames)
{
    return std::make_unique<ContentLoader>(instrumentId, kind != 0, std::move(controllerNames));
}

void BaseController::CreateOutputHWManager()
{
    SetOutputHWManager(std::make_unique<OutputHWManager>(mKeyboardLink.get()));
}

} // namespace Korvane::WrapperLib
