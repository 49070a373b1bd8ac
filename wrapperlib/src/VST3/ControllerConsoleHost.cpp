/*
 * Answers the console's requests by forwarding them to one BaseController and to the managers it
 * hands out. A manager is looked up again on each request and may be null; the request then does
 * nothing or returns an empty, false or default result. Nothing is cached here, so an answer
 * reflects the controller's state at the time of the call. Some methods also translate between the
 * console's own types and those of the libraries behind the controller.
 */
#include "wrapperlib/VST3/ControllerConsoleHost.h"

#include "wrapperlib/KorvaneProcessor/ProcessorsManager.h"
#include "wrapperlib/Params/BaseParameter.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetExchange.h"
#include "wrapperlib/VST3/AsyncPresetLoader.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "wrapperlib/VST3/BaseController.h"
#include "wrapperlib/VST3/VuvivGuiBase.h"

namespace Korvane::WrapperLib {

int32_t ControllerConsoleHost::GetSlotInstrumentId(uint32_t slot) const { return mController.GetSlotInstrumentId(slot); }

IConsolePerformance* ControllerConsoleHost::GetPerformance()
{
    // The adapter is a member and exists throughout; the recorder decides whether it is handed
    // out.
    return mController.GetPerformanceManager() != nullptr ? &mPerformance : nullptr;
}

// The recorder is fetched anew here and in the methods below, since a console may still hold the
// adapter when the controller has no recorder; the call is then a no-op.
void ControllerConsolePerformance::StartRecording(const std::string& name)
{
    if (auto* recorder = mController.GetPerformanceManager())
        recorder->StartRecording(name);
}

void ControllerConsolePerformance::StopRecording()
{
    if (auto* recorder = mController.GetPerformanceManager())
        recorder->StopRecording();
}

void ControllerConsolePerformance::Dump(const std::string& fileName, const PerformanceDumpOptions& options)
{
    auto* recorder = mController.GetPerformanceManager();
    if (recorder == nullptr)
        return;
    // The console's options are copied field by field because two names differ: liveHistory
    // becomes useHistories, and reset becomes clearAfterDump.
    JuceKorvaneLib::Performance::DumpOptions dump;
    dump.audio = options.audio;
    dump.render = options.render;
    dump.named = options.named;
    dump.useHistories = options.liveHistory;
    dump.clearAfterDump = options.reset;
    recorder->DumpStatistics(fileName, dump);
}

void ControllerConsolePerformance::ClearNamedDataPoints()
{
    if (auto* recorder = mController.GetPerformanceManager())
        recorder->ClearNamedValues();
}

// The second string, the entry, is not used: the lookup goes by name alone. Without a recorder the
// result is false and value keeps what the caller put in it.
bool ControllerConsolePerformance::GetNamedDataPointValue(const std::string& name, const std::string&, float& value)
{
    auto* recorder = mController.GetPerformanceManager();
    // The recorder also reports a unit, which the console's interface has no place for, so it is
    // dropped.
    const char* unit = nullptr;
    return recorder != nullptr && recorder->GetNamedValue(name, &unit, &value);
}

float ControllerConsoleHost::GetFloatParamValue(uint32_t id) { return mController.GetFloatParamValue(id); }

void ControllerConsoleHost::SetParamValue(int32_t source, uint32_t id, ParamValue& value)
{
    mController.SetParamValue(source, id, value);
}

ParamValue ControllerConsoleHost::GetParamValue(uint32_t id) { return mController.GetParamInterface(id).GetValue(); }

const ParamDescriptor& ControllerConsoleHost::GetParamDescriptor(uint32_t id) const
{
    return mController.GetParamDescriptor(id);
}

bool ControllerConsoleHost::GetMappedTarget(int32_t source, int32_t& target, std::size_t n)
{
    return mController.GetParamMappingMgr().FindMappingTarget(source, target, n);
}

// Collects the source ids of every slot, macros first and then the families' sources. Negative ids
// are skipped, and an id that occurs twice is listed twice: macros 5, -1, 7 and a family source 7
// give 5, 7, 7.
std::vector<int32_t> ControllerConsoleHost::GetMappingSourceIds()
{
    std::vector<int32_t> ids;
    for (const SlotMappings& slot : mController.GetParamMappingMgr().mSlotMappings) {
        for (const int32_t id : slot.mMacroParamIds)
            if (id >= 0)
                ids.push_back(id);
        for (const auto& [page, family] : slot.mFamilies)
            for (const int32_t id : family.mSourceParamIds)
                if (id >= 0)
                    ids.push_back(id);
    }
    return ids;
}

bool ControllerConsoleHost::HasStandaloneHost() const
{
    return mController.GetStandaloneNotifier().IsAttached();
}

void ControllerConsoleHost::SetHostData(int32_t key, const std::vector<uint8_t>& data, bool keepWithoutHost)
{
    // With no host attached the data is dropped, unless the caller asks for it to be passed to the
    // notifier all the same.
    JuceKorvaneLib::StandaloneHostNotifier& notifier = mController.GetStandaloneNotifier();
    if (!notifier.IsAttached() && !keepWithoutHost)
        return;
    // This key carries a record instead of the bytes themselves. The record borrows the address of
    // the caller's vector, and both it and the record are only good for the duration of this call.
    if (key == kHostDataMidiMessage) {
        // One MIDI message: its byte count and the address of its bytes.
        const MidiMessageRecord record{static_cast<int32_t>(data.size()), data.data()};
        notifier.SetHostData(key, &record, sizeof record);
        return;
    }
    // Empty data is passed as a null pointer with size 0, because data() of an empty vector need
    // not be null.
    notifier.SetHostData(key, data.empty() ? nullptr : data.data(), data.size());
}

bool ControllerConsoleHost::HasPresetManager() const { return mController.GetPresetManager() != nullptr; }

namespace {

// Walks from the manager to its browser, the browser's index and that index's own controller. The
// first three links may each be missing, and a missing one makes the result null.
JuceKorvaneLib::IPresetBrowserController* DatabaseBrowserOf(const BaseController& controller)
{
    PresetManager* manager = controller.GetPresetManager();
    JuceKorvaneLib::PresetBrowserController* browser =
        manager != nullptr ? manager->FindPresetBrowserController() : nullptr;
    JuceKorvaneLib::IPresetIndex* index = browser != nullptr ? browser->GetPresetIndex() : nullptr;
    return index != nullptr ? index->GetBrowserController() : nullptr;
}

} // namespace

JuceKorvaneLib::IPresetBrowserController* ControllerConsoleHost::GetPresetBrowserController()
{
    return DatabaseBrowserOf(mController);
}

// Slot 0 names the preset as a whole, and slot n names its child n - 1. With two children, slot 2
// reads mChildren[1] and slot 3 gives no identity.
std::optional<std::pair<std::string, std::string>> ControllerConsoleHost::GetPresetIdentity(uint32_t slot)
{
    PresetManager* manager = mController.GetPresetManager();
    if (manager == nullptr)
        return std::nullopt;
    const JuceKorvaneLib::PresetData preset = manager->GetCurrentPresetData();
    if (slot == 0)
        return std::make_pair(preset.mId.mName, preset.mId.mPack);
    // Compared with the slot itself, not slot - 1, so the last valid slot equals the number of
    // children.
    if (preset.mChildren.size() < slot)
        return std::nullopt;
    const auto& part = preset.mChildren[slot - 1];
    return std::make_pair(part.mName, part.mPack);
}

// Loading can be under way in three places: the async loader, the manager itself and the slots'
// samples. A missing loader rules out only the first, so the other two are still asked.
bool ControllerConsoleHost::IsLoadingPreset()
{
    PresetManager* manager = mController.GetPresetManager();
    if (manager == nullptr)
        return false;
    const AsyncPresetLoader* loader = manager->GetAsyncLoader();
    return (loader != nullptr && loader->IsLoading()) || manager->IsPresetLoading() ||
           manager->AreSlotsLoadingSamples();
}

// The kind and the wait flag are set together on the engines; without a processors manager both
// are ignored.
void ControllerConsoleHost::SetPresetTransition(uint32_t kind, bool waitForAsyncLoad)
{
    if (ProcessorsManager* engines = mController.GetProcessorsManager())
    {
        engines->SetTransitionKind(kind);
        engines->SetWaitForAsyncLoad(waitForAsyncLoad);
    }
}

std::optional<EngineCacheTransition> ControllerConsoleHost::GetEngineCacheTransition()
{
    EngineCacheTransition transition;
    // The controller fills both fields through references and returns false when it has no
    // transition to report; the fields are then discarded.
    if (!mController.GetEngineCacheTransition(transition.kind, transition.waitForAsyncLoad))
        return std::nullopt;
    return transition;
}

// Without a manager the caller gets a default-constructed preset, which by itself does not tell it
// that there is no manager; HasPresetManager does.
JuceKorvaneLib::PresetData ControllerConsoleHost::GetCurrentPresetData()
{
    PresetManager* manager = mController.GetPresetManager();
    return manager != nullptr ? manager->GetCurrentPresetData() : JuceKorvaneLib::PresetData();
}

bool ControllerConsoleHost::SavePreset(const JuceKorvaneLib::PresetData& preset, int32_t slot, bool reselect)
{
    PresetManager* manager = mController.GetPresetManager();
    return manager != nullptr && manager->SavePreset(preset, slot, reselect);
}

void ControllerConsoleHost::AddUsageEvent(const std::string& category, const std::string& event, int32_t count)
{
    if (PresetManager* manager = mController.GetPresetManager())
        manager->AddUsageEvent(category, event, count);
}

// Imported presets come back through the presets argument, which stays as it was when there is no
// manager.
void ControllerConsoleHost::ImportSysexPresets(const std::filesystem::path& path,
                                               std::vector<JuceKorvaneLib::PresetData>& presets,
                                               const std::string& bank)
{
    if (PresetManager* manager = mController.GetPresetManager())
        manager->ImportSysexBank(path.string(), presets, bank);
}

bool ControllerConsoleHost::ImportPresetArchive(const std::filesystem::path& path)
{
    PresetManager* manager = mController.GetPresetManager();
    if (manager == nullptr)
        return false;
    // The manager's import processing places each preset's files; with no
    // content folder given, the archive reader itself writes none.
    std::vector<JuceKorvaneLib::PresetData> presets;
    std::vector<JuceKorvaneLib::PresetDataId> failed;
    const bool read = JuceKorvaneLib::Import(
        path, presets, failed,
        [manager](JuceKorvaneLib::PresetData& preset, std::vector<JuceKorvaneLib::FileToImport>& files) {
            // Called by the reader with a preset and its files, so that the manager puts them in
            // place before the presets are added to the database below.
            manager->InstallPresetFilesFromImport(preset, files, false);
        },
        JuceKorvaneLib::ContentFolders{});
    // Presets go into the database only after the archive was read. The return value reports that
    // reading, not the outcome of the database step.
    if (read)
        manager->AddPresetsToDataBase(presets, true);
    return read;
}

std::optional<JuceKorvaneLib::PresetData> ControllerConsoleHost::LoadPresetData(const JuceKorvaneLib::PresetDataId& id)
{
    PresetManager* manager = mController.GetPresetManager();
    if (manager == nullptr)
        return std::nullopt;
    auto [preset, read] = manager->ReadPresetFromDatabase(id);
    if (!read)
        return std::nullopt;
    // A name from a structured binding is not moved implicitly on return, so without std::move the
    // whole preset would be copied into the optional.
    return std::move(preset);
}

// Having no manager is reported as a failed outcome with its own message, so the caller can show
// it like any other export error.
PresetExportOutcome ControllerConsoleHost::ExportPresets(const std::filesystem::path& path,
                                                         std::vector<JuceKorvaneLib::PresetData>& presets)
{
    PresetManager* manager = mController.GetPresetManager();
    if (manager == nullptr)
        return {false, "no preset manager"};
    const JuceKorvaneLib::ExportResult result = manager->ExportPresets(path.wstring(), presets);
    return {result.mSuccess, result.mMessage};
}

JuceKorvaneLib::DeclarativeUI::UIBuilder* ControllerConsoleHost::GetUIBuilder() { return mController.GetUIBuilder(); }

JuceKorvaneLib::DeclarativeUI::ViewComp* ControllerConsoleHost::GetRootView() { return mController.GetViewComponent(); }

} // namespace Korvane::WrapperLib
