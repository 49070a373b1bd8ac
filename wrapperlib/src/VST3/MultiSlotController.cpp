#include "wrapperlib/VST3/MultiSlotController.h"

#include "wrapperlib/KorvaneProcessor/Description/ProcessorDescriptors.h"
#include "wrapperlib/KorvaneProcessor/ProcessorsManager.h"
#include "wrapperlib/VST3/InstrumentSlot.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "wrapperlib/VST3/VuvivBaseView.h"
#include "wrapperlib/VST3/VuvivGuiBase.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"
#include "jucekorvanelib/debug/ScopedTimer.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "platform/PathConversion.h"

#include <algorithm>
#include <filesystem>

namespace Korvane::WrapperLib {

MultiSlotController::~MultiSlotController()
{
    // Each entry goes with its record first, then its slot.
    mSlotEntries.clear();
    mShadowSlotEntries.clear();
}

// --- slots ---

MultiSlotController::SlotEntry* MultiSlotController::FindEntry(uint32_t slot, uint32_t set)
{
    if (slot == 0 || slot >= mSlotCount)
        return nullptr;
    auto& table = set == 1 ? mShadowSlotEntries : mSlotEntries;
    return slot - 1 < table.size() ? table[slot - 1].get() : nullptr;
}

std::pair<ISlot*, SlotInfo*> MultiSlotController::GetSlot(uint32_t slot, uint32_t set)
{
    if (slot == 0)
        return BaseController::GetSlot(slot, set);
    SlotEntry* entry = FindEntry(slot, set);
    return entry != nullptr ? std::pair<ISlot*, SlotInfo*>{entry->mSlot.get(), &entry->mInfo}
                            : std::pair<ISlot*, SlotInfo*>{nullptr, nullptr};
}

std::pair<const ISlot*, const SlotInfo*> MultiSlotController::GetSlot(uint32_t slot, uint32_t set) const
{
    auto [object, info] = const_cast<MultiSlotController*>(this)->GetSlot(slot, set);
    return {object, info};
}

// --- instruments ---

bool MultiSlotController::SetSlotInstrument(uint32_t slot, int32_t instrumentId)
{
    if (slot >= mSlotCount)
        return false;
    const auto set = static_cast<uint32_t>(GetCurrentSetIndex());
    const bool transition = IsEngineSwapEnabled();
    if (slot == 0)
    {
        const int32_t oldId = mSlotInfo[0].mInstrumentId;
        auto [object, info] = GetSlot(0, set);
        info->mChanged = (transition || oldId != instrumentId) ? 1 : 0;
        // Without a transition mode the engine side follows when the sets
        // are switched after the load.
        return ReloadMainSlotProcessor(0, instrumentId, 0);
    }

    // A further slot (none exists in this controller: the count stays 1).
    const int32_t oldId = GetSlot(slot, 0).second->mInstrumentId;
    const std::string name = JuceKorvaneLib::GetProductDisplayName(static_cast<uint32_t>(instrumentId), true);
    auto [object, info] = GetSlot(slot, set);
    const int32_t oldCurrentId = info->mInstrumentId;
    if (info->mInstrumentId == instrumentId && object != nullptr)
    {
        object->ReloadActions();
    }
    else
    {
        if (set == 0)
        {
            // A part being emptied leaves the main macros driving its
            // targets where they are.
            mParamMappingMgr.ResetSlot(slot, instrumentId == 0);
            ReleaseSlot(slot);
        }
        if (!ReplaceSlot(slot, instrumentId, set))
        {
            ShowInstrumentLoadingError("Could not load parameters for instrument " + name + ".");
            return false;
        }
    }
    info = GetSlot(slot, set).second;
    FillReservedIds(static_cast<uint32_t>(instrumentId), mReservedIds[set], slot);
    info->mChanged = (transition || oldId != instrumentId) ? 1 : 0;
    info->mInstrumentChanged = oldId != instrumentId ? 1 : 0;

    // The engine of the slot: the processor whose module is the
    // instrument's.
    const ProcessorDescriptor* processor = &ProcessorDescriptors::Get().GetDefaultDescriptor();
    if (instrumentId != 0)
    {
        const auto& all = ProcessorDescriptors::Get().GetDescriptors();
        const auto found = std::find_if(all.begin(), all.end(), [&](const ProcessorDescriptor& d) {
            return d.mLibraryPath.find(name) != std::string::npos;
        });
        if (found != all.end())
            processor = &*found;
        else
            CLog::Log("description", kLogError,
                      "The processor fullname has not been found in any libpath xml tags for ", name);
    }
    bool emptied = false;
    if (info->mChanged != 0 && mProcessorsManager && slot < mProcessorsManager->GetSlotCount())
    {
        ProcessorSlot& engine = mProcessorsManager->Current()[slot];
        if (!engine.mHandler || engine.mProcessorId != processor->mIndex)
        {
            // Blocks leave the slot alone while its engine changes.
            mProcessorsManager->LockSlot(true, slot);
            mProcessorsManager->PutProcessorInstanceInSlot(engine, -1, instrumentId);
            mProcessorsManager->LockSlot(false, slot);
            emptied = true;
        }
    }
    // A part's own MIDI preferences supply the controllers its instrument
    // does not name itself.
    if (!name.empty() && (instrumentId != oldCurrentId || set == 1) && (slot == 1 || slot == 2))
        FillPartMidiControllerIds(static_cast<uint32_t>(GetSlot(0, set).second->mInstrumentId),
                                  static_cast<uint32_t>(instrumentId), mReservedIds[set], slot,
                                  JuceKorvaneLib::GetProductDisplayName(static_cast<uint32_t>(instrumentId), false));
    if (oldId != instrumentId)
        mParamMappingMgr.InitializeSlot(slot, instrumentId);
    if (emptied && processor->mIndex >= 0)
    {
        JuceKorvaneLib::Performance::ScopedTimer timer(("Preload engine " + name).c_str(), GetPerformanceManager(),
                                                       kLogInfo);
        ProcessorSlot& engine = mProcessorsManager->Current()[slot];
        mProcessorsManager->LockSlot(true, slot);
        mProcessorsManager->PutProcessorInstanceInSlot(engine, processor->mIndex, instrumentId);
        mProcessorsManager->LockSlot(false, slot);
    }
    return true;
}

void MultiSlotController::ShowInstrumentLoadingError(const std::string& text)
{
    CLog::Log("description", kLogError, "Instrument loading error: ", text);
    auto show = [this, text] {
        GuiBuilder* builder = GetUIBuilder();
        if (builder == nullptr)
            return;
        const auto& components = builder->GetShared().mComponents;
        const auto it = components.find("MessagePopup");
        auto* popup = it != components.end() ? dynamic_cast<JuceKorvaneLib::MessagePopup*>(it->second) : nullptr;
        if (popup == nullptr)
            return;
        popup->Reset(JuceKorvaneLib::IMessagePopup::Error);
        popup->SetTitleText("Instrument loading error");
        popup->SetMessageText(text);
        popup->OpenComponent();
    };
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr)
        return;
    if (manager->isThisTheMessageThread())
    {
        show();
        return;
    }
    // A preset loader's thread waits until the message thread showed it.
    manager->callFunctionOnMessageThread(
        [](void* data) -> void* {
            (*static_cast<decltype(show)*>(data))();
            return nullptr;
        },
        &show);
}

std::unique_ptr<ISlot> MultiSlotController::CreateInstrumentSlot(uint32_t slot, int32_t instrumentId)
{
    // The instrument's files are in its own folder beside the resources.
    const std::string folder =
        (std::filesystem::path(Platform::ToNativePath(Resources::GetInstance().GetResourcesFolder())) /
         JuceKorvaneLib::GetProductDisplayName(static_cast<uint32_t>(instrumentId), false) / "resources")
            .lexically_normal()
            .string();
    if (mHostedViewSlots)
        return std::make_unique<InternalInstrumentSlotWithHostedView>(this, &mNotifier, static_cast<int32_t>(slot),
                                                                       folder);
    return std::make_unique<InternalInstrumentSlot>(this, &mNotifier, static_cast<int32_t>(slot), folder);
}

bool MultiSlotController::ReplaceSlot(uint32_t slot, int32_t instrumentId, uint32_t set)
{
    SlotEntry* entry = FindEntry(slot, set);
    if (entry == nullptr)
        return false;
    std::unique_ptr<ISlot> created = CreateInstrumentSlot(slot, instrumentId);
    if (entry->mSlot)
        entry->mSlot->Clear();
    entry->mSlot = std::move(created);
    entry->mInfo.mInstrumentId = instrumentId;
    if (instrumentId == 0)
        return entry->mSlot != nullptr;
    if (entry->mSlot && entry->mSlot->LoadInstrument(static_cast<uint32_t>(instrumentId)))
        return true;
    if (entry->mSlot)
        entry->mSlot->Clear();
    ReplaceSlot(slot, 0, set);
    entry->mInfo.mInstrumentId = 0;
    return false;
}

bool MultiSlotController::ReleaseSlot(uint32_t slot)
{
    auto [object, info] = GetSlot(slot, 0);
    if (object == nullptr || info == nullptr)
        return false;
    if (info->mInstrumentId != 0)
        object->SavePreferences();
    info->mInstrumentUI.clear();
    if (GetViewComponent() == nullptr)
        return false;
    ReleaseSlotEditor(slot, *object, *info);
    const bool wasShown = IsSlotGuiVisible(slot);
    if (slot < 3)
        mSlotGuiVisible[slot].store(0);
    return wasShown;
}

void MultiSlotController::ReleaseSlotEditor(uint32_t slot, ISlot& object, SlotInfo& info)
{
    (void)info;
    OnInstrumentViewReleased(slot, &object);
    // The widgets of the slot's editor go before the builder that made them:
    // they hold its shared components.
    PrepareInstrumentViewContainer(slot);
    object.ReleaseEditor();
    // The images only that editor showed are not kept (with the toolkit's
    // cache entries nothing else holds).
    JuceKorvaneLib::KorvaneImageManager::GetInstance().ClearImageCaches();
}

void MultiSlotController::PrepareInstrumentViewContainer(uint32_t slot)
{
    if (auto* container =
            dynamic_cast<JuceKorvaneLib::DeclarativeUI::SmartComponent*>(GetInstrumentViewContainer(slot)))
        container->DeleteAllChildren();
}

void MultiSlotController::SwapMainSlotParamLists(uint32_t slot)
{
    if (slot == 0)
    {
        BaseController::SwapMainSlotParamLists(slot);
        return;
    }
    SlotEntry* a = FindEntry(slot, 0);
    SlotEntry* b = FindEntry(slot, 1);
    if (a == nullptr || b == nullptr)
        return;
    if (a->mSlot && b->mSlot && a->mInfo.mInstrumentId == b->mInfo.mInstrumentId && !b->mSlot->TakeEditor(*a->mSlot))
        ReleaseSlot(slot);
    std::swap(a->mSlot, b->mSlot);
    if (b->mSlot)
        b->mSlot->ClearActions();
}

void MultiSlotController::KeepUnloadedSlotValues(uint32_t slot)
{
    BaseController::KeepUnloadedSlotValues(slot);
    if (slot == 0)
        for (uint32_t i = 1; i < mSlotCount; ++i)
            BaseController::KeepUnloadedSlotValues(i);
}

// --- editors ---

bool MultiSlotController::IsSlotHostedView(const Steinberg::Vst::EditorView* view) const
{
    const auto* editorView = dynamic_cast<const VuvivBaseView*>(view);
    return editorView != nullptr && editorView->GetViewComp() != GetViewComponent();
}

void MultiSlotController::editorAttached(Steinberg::Vst::EditorView* view)
{
    // Answering a slot view's own attach would mark the main editor shown
    // and attach that view again from inside its attach, without end.
    if (IsSlotHostedView(view))
        return;
    BaseController::editorAttached(view);
    const auto set = static_cast<uint32_t>(GetCurrentSetIndex());
    for (uint32_t i = 0; i < mSlotCount; ++i)
        if (ISlot* object = GetSlot(i, set).first)
            object->AttachHostedView();
}

void MultiSlotController::editorRemoved(Steinberg::Vst::EditorView* view)
{
    // Closing a slot's editor leaves the main editor shown.
    if (IsSlotHostedView(view))
        return;
    BaseController::editorRemoved(view);
    const auto set = static_cast<uint32_t>(GetCurrentSetIndex());
    for (uint32_t i = 0; i < mSlotCount; ++i)
        if (ISlot* object = GetSlot(i, set).first)
            object->DetachHostedView();
}

void MultiSlotController::PropagateResolution(const std::string& resolution)
{
    const auto set = static_cast<uint32_t>(GetCurrentSetIndex());
    for (uint32_t i = 1; i < mSlotCount; ++i)
    {
        auto [object, info] = GetSlot(i, set);
        if (object != nullptr && !info->mInstrumentUI.empty())
            object->SetResolution(resolution);
    }
}

bool MultiSlotController::CloseInstrumentView(uint32_t slot, bool notify)
{
    auto [object, info] = GetSlot(slot, static_cast<uint32_t>(GetCurrentSetIndex()));
    if (object == nullptr)
        return false;
    info->mInstrumentUI.clear();
    const bool wasShown = IsSlotGuiVisible(slot);
    if (GetViewComponent() == nullptr)
        return wasShown;
    ReleaseSlotEditor(slot, *object, *info);
    if (notify)
        SetGuiVisible(slot, false);
    return wasShown;
}

bool MultiSlotController::OpenInstrumentView(uint32_t slot, bool sidePanelOnly, bool caseCheck)
{
    auto [object, info] = GetSlot(slot, static_cast<uint32_t>(GetCurrentSetIndex()));
    // The side panel alone of a product of the start-up table of superseded
    // products (the keys of the successor map) is not built: the call
    // succeeds at once.
    if (sidePanelOnly && info != nullptr && info->mInstrumentId > 0 &&
        JuceKorvaneLib::ProductSuccessorMap().count(static_cast<uint32_t>(info->mInstrumentId)) != 0)
        return true;
    if (info != nullptr)
        info->mLoading = 1;
    auto done = [&](bool result) {
        if (info != nullptr)
            info->mLoading = 0;
        return result;
    };
    GuiViewComp* root = GetViewComponent();
    if (root == nullptr)
        return done(false);
    const std::string savedFolder = Resources::GetInstance().GetResourcesFolder();
    bool result = false;
    juce::Component* container = GetInstrumentViewContainer(slot);
    if (container == nullptr)
    {
        CLog::Log("gui", kLogError, "The GUI file does not contain any instrument View");
    }
    else if (object != nullptr)
    {
        if (!sidePanelOnly && mPresetManager)
            mPresetManager->AddUsageEvent(
                "GUI", "Open Instrument",
                nlohmann::json(JuceKorvaneLib::GetProductDisplayName(static_cast<uint32_t>(info->mInstrumentId), true)),
                1);
        // An editor shown before goes before the new one is built.
        PrepareInstrumentViewContainer(slot);
        auto* smart = dynamic_cast<JuceKorvaneLib::DeclarativeUI::SmartComponent*>(container);
        const bool built = smart != nullptr && object->BuildEditor(smart, sidePanelOnly, caseCheck);
        result = built && OnInstrumentViewBuilt(slot, object, sidePanelOnly);
        // The new widgets show the slot's current values.
        if (built)
            RenotifySlotParams(slot, kInternal);
    }
    Resources::GetInstance().SetResourcesFolder(savedFolder);
    done(result);
    if (result && !sidePanelOnly)
        SetGuiVisible(slot, true);
    return result;
}

} // namespace Korvane::WrapperLib
