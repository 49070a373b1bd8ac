/*
 * Ties the preset logic inherited from IPresetManager to one plug-in controller and carries a
 * preset load through two steps. LoadPreset runs step 1 on the calling thread under mLoadMutex,
 * then passes a record to RunLoadStep2, which belongs on the message thread and commits the
 * values, feeds the engine and announces the preset. mStep2Pending and mStep2Running tell other
 * callers how far a load has got, and mAbortLoads ends their waiting. The remaining methods pass
 * questions and edits on to the controller, usage statistics gather in mUsage, and preferences go
 * through the main slot of set 0.
 */
#include "wrapperlib/VST3/PresetManager.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetFileChecks.h"
#include "jucekorvanelib/Preset/PresetFolders.h"
#include "jucekorvanelib/Preset/PresetIssueList.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/Preset/SlotParamNames.h"
#include "wrapperlib/Midi/OutputHWManager.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/actions/SampleExportHelper.h"
#include "wrapperlib/actions/SamplesManager.h"
#include "wrapperlib/VST3/AsyncPresetLoader.h"
#include "wrapperlib/VST3/BaseController.h"
#include "wrapperlib/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/VST3/PresetParamWrapper.h"
#include "wrapperlib/VST3/VuvivGuiBase.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "basictools/Timing.h"
#include "jucekorvanelib/debug/ScopedTimer.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"

namespace Korvane::WrapperLib {

using JuceKorvaneLib::PresetData;
using JuceKorvaneLib::PresetLoadRequest;

namespace {

// ReportClosingData subtracts the constructor's reading from a new one and divides by 10000000 to
// get whole seconds.
int64_t WallClockTicks()
{
    // 100 ns ticks since 1970-01-01 UTC.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
               .count() /
           100;
}

// A monotonic clock, so the time a preset was in use cannot turn negative when the system time is
// set back.
int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Clears a flag on every way out of a scope.
struct ClearOnExit
{
    // Held by reference, so the flag must outlive the guard. RunLoadStep2 passes members of the
    // manager, which do.
    std::atomic<bool>& flag;
    ~ClearOnExit() { flag.exchange(false); }
};

} // namespace

// The controller is kept as a plain pointer and is not deleted by this class. It may be null,
// which is why methods test it before they use it.
PresetManager::PresetManager(BaseController* controller)
    : IPresetManager(nullptr), mController(controller)
{
    mLoader = std::make_unique<AsyncPresetLoader>(this, controller);
    SetPresetParamWrapper(std::make_unique<PresetParamWrapper>(this, controller, 4, 0));
    mModeFlags = JuceKorvaneLib::ReadPresetModeFiles();
    mCurrentPreset.mId.mInstrumentId = static_cast<int32_t>(JuceKorvaneLib::kOwnProductId);
    mStartTime = WallClockTicks();
}

nlohmann::json PresetManager::GetProductInformation(int32_t productId) const
{
    return mController != nullptr ? mController->GetProductInformation(productId) : nlohmann::json();
}

PresetManager::~PresetManager()
{
    // Must be set before the worker is stopped. LoadPreset polls this flag while it waits for a
    // pending step 2, and a worker inside that loop would otherwise go on waiting for a step that
    // may not run any more.
    mAbortLoads.exchange(true);
    if (mLoader)
        mLoader->StopWorker();
}

AsyncPresetLoader* PresetManager::GetAsyncLoader() const
{
    // The cast is valid because the constructor fills mLoader with an AsyncPresetLoader.
    return static_cast<AsyncPresetLoader*>(mLoader.get());
}

void* PresetManager::GetControllerContext()
{
    return mController != nullptr ? mController->GetContextObject() : nullptr;
}

JuceKorvaneLib::DeclarativeUI::UIBuilder* PresetManager::GetEditorUIBuilder()
{
    return mController != nullptr ? mController->GetUIBuilder() : nullptr;
}

std::unique_ptr<JuceKorvaneLib::DeclarativeUI::UIBuilder>
PresetManager::CreateControllerComponent(JuceKorvaneLib::DeclarativeUI::SmartComponent* view)
{
    // The builder's slot is slot 0 of the calling thread's set (the set
    // being loaded on the loader's worker); this controller has that slot only.
    if (mController == nullptr || mController->GetSlotHandle(0).mSlot == nullptr)
        return nullptr;
    return mController->CreateEditorServicesUIBuilder(view);
}

bool PresetManager::CanLoadPresets(int32_t, int32_t, int32_t)
{
    // A missing browser controller does not block loading: the answer is then true.
    auto* browser = FindPresetBrowserController();
    return browser == nullptr || browser->CanLoadPresets();
}

void PresetManager::UpdatePurchasablePacks()
{
    if (mController != nullptr)
        mController->UpdatePurchasablePacks(true, false);
}

void PresetManager::StopAudioDemo()
{
    if (mController != nullptr)
        mController->StopStorePreview();
}

void PresetManager::NotifyDatabaseUpdated()
{
    // The browser is fetched before the packs are updated, so when that call throws, the packs
    // have not been touched yet.
    if (mController == nullptr)
        return;
    // Throws when the browser controller does not exist yet.
    JuceKorvaneLib::PresetBrowserController& browser = GetPresetBrowserController();
    // The store's packs follow the database (installed packs, their presets).
    mController->UpdatePurchasablePacks(true, false);
    // While the browser is filling its list this notice is dropped, and nothing here repeats it
    // later.
    if (!browser.IsPopulating())
        browser.OnPresetListChanged();
}

bool PresetManager::RequestPackContent(int32_t productId, const std::string& targetFolder, const std::string& kind)
{
    return mController != nullptr && mController->RequestPackContent(productId, targetFolder, kind);
}

void PresetManager::MergeUsageData(const nlohmann::json& value)
{
    // A merge patch joins objects key by key, removes a key whose new value is null and replaces
    // lists whole. A value with an "Events" list of its own would therefore replace the collected
    // events rather than add to them.
    mUsage.merge_patch(value);
}

void PresetManager::AddUsageEvent(const std::string& category, const std::string& event, int32_t value)
{
    // The number travels as the event's "rev". The content is null, so the stored event gets no
    // "content" key.
    AddUsageEvent(category, event, nlohmann::json(), value);
}

void PresetManager::AddUsageEvent(const std::string& category, const std::string& event, const nlohmann::json& content,
                                  int32_t revision)
{
    // An event that cannot be added is dropped and logged; the list collected so far stays as it
    // was.
    try
    {
        // Object content becomes the event itself and its keys stand beside the four set below,
        // which overwrite keys of the same name. Other content is wrapped: the number 5 becomes
        // {"content": 5} before the time, revision and names are added.
        nlohmann::json e = content.is_object() ? content : nlohmann::json::object();
        if (!content.is_null() && !content.is_object())
            e["content"] = content;
        e["ts"] = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                      .count();
        e["rev"] = revision;
        e["Event"] = event;
        e["Category"] = category;
        // An empty document becomes an object, an absent list a list; a
        // document or list of another kind refuses the event and stays as
        // it is.
        if (!mUsage.is_null() && !mUsage.is_object())
            throw std::invalid_argument("the statistics document is not an object");
        // Indexing turns a null document into an object and creates a missing entry as null;
        // push_back then turns that null into a list. The test in between therefore lets null
        // pass.
        nlohmann::json& events = mUsage["Events"];
        if (!events.is_null() && !events.is_array())
            throw std::invalid_argument("the statistics events are not a list");
        events.push_back(std::move(e));
    }
    catch (const std::exception& ex)
    {
        CLog::Log("stats", kLogError, "Error while adding stats ", content.dump(), " : ", ex.what());
    }
}

void PresetManager::SetSoundDesignMode(int32_t mode)
{
    // Changes the mode in memory first, so CanSaveCurrentPreset follows it even when the file
    // cannot be written.
    mModeFlags.soundDesignMode = mode != 0;
    const std::string& programData = Resources::GetInstance().GetProgramDataPath();
    if (programData.empty())
        return;
    // Opening for writing creates the file but not its folder. When "Korvane" does not exist the
    // stream stays closed and the mode holds in memory without a message.
    std::ofstream os(std::filesystem::path(programData) / "Korvane" / "sounddesignmode.txt",
                     std::ios::binary | std::ios::trunc);
    if (os.is_open())
        os << (mode != 0 ? 1 : 0);
}

void PresetManager::RefreshSoundStore(int32_t, int32_t, int32_t)
{
    // With a sound store the pack update replaces the refresh of the preset list, and the browser
    // controller is not needed. Without one the list itself is refreshed.
    if (mController != nullptr && mController->HasSoundStore())
    {
        mController->UpdatePurchasablePacks(true, true);
        return;
    }
    // Throws when the browser controller does not exist yet.
    GetPresetBrowserController().UpdatePresetList(true, true);
}

namespace {

// The products whose presets use samples of their own.
bool UsesSamples(int32_t id)
{
    // Must stay in ascending order, because the lookup is a binary search. When an id is added the
    // array size has to follow: a size too large would append zeros at the end and break the
    // order.
    static constexpr std::array<int32_t, 26> kIds{15, 22, 26, 34, 35, 52, 53, 60, 66, 67, 69, 71, 75,
                                                  77, 78, 82, 84, 86, 87, 89, 96, 101, 102, 104, 106, 110};
    return std::binary_search(kIds.begin(), kIds.end(), id);
}

std::string ProductTableName(int32_t id)
{
    return id >= 0 && static_cast<uint32_t>(id) < JuceKorvaneLib::kProductCount
               ? JuceKorvaneLib::GetProductTableName(static_cast<uint32_t>(id))
               : std::string();
}

} // namespace

// Finds the product's sample description, reading it on first use, then hands the file behind each
// sample parameter the preset carries to CheckSampleFile, which receives the issue list.
void PresetManager::CheckPresetSamples(JuceKorvaneLib::PresetIssueList& issues, const PresetData& preset)
{
    const int32_t id = preset.mId.mInstrumentId;
    if (!UsesSamples(id))
        return;
    // The cache is sorted by product id, so the position found is also the place where a new entry
    // must go in.
    auto it = std::lower_bound(mSampleExporters.begin(), mSampleExporters.end(), id,
                               [](const auto& entry, int32_t key) { return entry.first < key; });
    if (it == mSampleExporters.end() || it->first != id)
    {
        // A failed read is not remembered: the next preset of the same product tries again and
        // logs again.
        std::optional<SampleExportInfo> info = SampleExportHelper::ReadSampleExportInfo(id);
        if (!info)
        {
            CLog::Log("preset", kLogError, "Could not create SampleExportHelper for ", ProductTableName(id));
            return;
        }
        // Inserting can invalidate the old iterator, so the one returned is used from here on.
        it = mSampleExporters.insert(it, {id, std::make_shared<const SampleExportInfo>(std::move(*info))});
    }
    const SampleExportInfo& info = *it->second;
    const std::filesystem::path folder = std::filesystem::u8path(info.mSamplesFolder);
    // The image manager's case checker, when it exists and is switched on.
    JuceKorvaneLib::SamplePathCaseCheck caseCheck;
    if (auto* images = JuceKorvaneLib::KorvaneImageManager::GetExisting(); images != nullptr && images->IsEnabled())
        caseCheck = [images](const std::string& path) { images->CheckPathCase(path); };
    for (const std::string& name : info.mSampleParamNames)
    {
        // A preset need not carry all the sample parameters of its product, and a missing one is
        // not reported as an issue.
        const auto found = preset.mDataParameters.find(name);
        if (found == preset.mDataParameters.end())
            continue;
        const JuceKorvaneLib::ISamplesManager::AudioSample sample =
            JuceKorvaneLib::ISamplesManager::DeserializeAudioSample(found->second);
        // Joining keeps an absolute sample path as it is; a relative one is looked up below the
        // product's samples folder.
        const std::filesystem::path path = folder / std::filesystem::u8path(sample.GetPath());
        const std::string sampleName = path.stem().string();
        // A parameter without a sample gives a path that ends in the folder separator, and its
        // stem is empty. Without this test the folder would be checked as if it were a sample.
        if (!sampleName.empty())
            JuceKorvaneLib::CheckSampleFile(issues, preset, path, sampleName, caseCheck);
    }
}

bool PresetManager::AreSlotsLoadingSamples()
{
    return mController != nullptr && mController->AreSlotEnginesLoading();
}

bool PresetManager::IsControllerFlagA()
{
    // Flag A: the controller applies a host state; loads then take the
    // parameters kept in the state, with the host-state source.
    return mController != nullptr && mController->IsApplyingPresetData();
}

// Calls come in pairs: true opens an undo transaction, false closes it and tells the listeners.
// RunLoadStep2 makes sure the closing call also comes when a load throws.
void PresetManager::SetPresetLoading(bool loading, int32_t slot)
{
    if (mController == nullptr)
        return;
    mPresetLoading.exchange(loading);
    // Loads of the parts leave the parameter alone, and so does a load that happens while the
    // controller applies a host state. mPresetLoading is set in both cases.
    if (slot == 0 && !IsControllerFlagA())
    {
        if (const auto id = mController->GetReservedSlotParamId(4, 0)) // "PresetLoading"
        {
            CLog::Log("audio_engine", kLogNotice, "[Controller] set param PresetLoading to ", loading ? 1 : 0);
            ParamValue value(loading ? 1.0f : 0.0f);
            mController->SetParamValue(2, *id, value);
        }
    }
    if (loading)
    {
        BeginUndoTransaction(0);
        return;
    }
    EndUndoTransaction();
    // The loop walks a copy, so a listener that adds or removes entries during its call does not
    // invalidate the iteration.
    const std::vector<IListener*> listeners(mListeners.begin(), mListeners.end());
    for (IListener* listener : listeners)
        listener->OnPresetLoadingEnded();
}

// Reports the preset that is about to be replaced, so SetCurrentPreset has to call it while
// mCurrentPreset still holds the old one.
void PresetManager::ReportPresetUsage()
{
    if (mController == nullptr || !mController->mActive)
        return;
    const int64_t now = SteadyNanoseconds();
    // The first call has no start time yet, so it starts the clock and reports nothing. A preset
    // with product id 0 is not reported either, but the clock restarts.
    if (mHasPresetTime && mCurrentPreset.mId.mInstrumentId != 0)
    {
        // Integer division drops the fraction: 12.9 seconds become 12 and are written as
        // "12.000000".
        const int64_t seconds = (now - mLastPresetTime) / 1000000000;
        char used[64];
        std::snprintf(used, sizeof(used), "%f", static_cast<double>(seconds));
        const auto id = static_cast<uint32_t>(mCurrentPreset.mId.mInstrumentId);
        nlohmann::json content = {{"instrument_name", id < JuceKorvaneLib::kProductCount
                                                          ? JuceKorvaneLib::GetProductTableName(id)
                                                          : std::string()},
                                  {"preset_name", mCurrentPreset.mId.mName},
                                  {"type_name", mCurrentPreset.mId.mType},
                                  {"time_used_s", used}};
        AddUsageEvent("Preset", "Loaded", content, 2);
    }
    mLastPresetTime = now;
    mHasPresetTime = true;
}

namespace {

std::string OperatingSystemName()
{
    // A system without a case here, macOS and Linux among them, is reported as "Unknown OS".
    switch (juce::SystemStats::getOperatingSystemType())
    {
    case juce::SystemStats::Win2000:
        return "Windows 2000";
    case juce::SystemStats::WinXP:
        return "Windows XP";
    case juce::SystemStats::WinVista:
        return "Windows Vista";
    case juce::SystemStats::Windows7:
        return "Windows 7";
    case juce::SystemStats::Windows8_0:
        return "Windows 8.0";
    case juce::SystemStats::Windows8_1:
        return "Windows 8.1";
    case juce::SystemStats::Windows10:
        return "Windows 10";
    default:
        return "Unknown OS";
    }
}

// The local date and time as ctime writes it, without its line end.
std::string LocalDateText()
{
    // ctime pads the day of the month with a blank ("Jan  3"); the
    // reentrant form writes the same text.
    const std::time_t now = std::time(nullptr);
    // ctime_r needs room for at least 26 characters, counting the line end and the terminating
    // zero.
    char text[64] = {};
    if (ctime_r(&now, text) == nullptr)
        return {};
    std::string date(text);
    std::erase(date, '\n');
    return date;
}

} // namespace

void PresetManager::ReportClosingData()
{
    // Ten million ticks of 100 ns make a second, so 36000000000 ticks give 3600.
    const int64_t seconds = (WallClockTicks() - mStartTime) / 10000000;
    nlohmann::json session = {
        {"Date", LocalDateText()},
        {"duration_s", static_cast<int32_t>(static_cast<uint32_t>(seconds & 0xffffffff))},
        {"rev", 2},
        {"os", OperatingSystemName()},
        {"is_64", true},
        {"cpu_name", juce::SystemStats::getCpuVendor().toStdString()},
        {"cpu_speed_mhz", juce::SystemStats::getCpuSpeedInMegahertz()},
        {"cpu_logical_nb", juce::SystemStats::getNumCpus()},
        {"cpu_physical_nb", juce::SystemStats::getNumPhysicalCpus()},
        {"ram_mb", juce::SystemStats::getMemorySizeInMegabytes() + 1},
    };
    nlohmann::json record = nlohmann::json::object();
    record["session_data"] = std::move(session);
    // The patch carries the key "session_data" alone, so the events collected before stay beside
    // it. Calling this again renews the session values instead of adding a second set.
    MergeUsageData(record);
    // The statistics of the instance go to the log; nothing leaves the machine.
    CLog::Log("stats", kLogNotice, "Session usage ", mUsage.dump());
}

void PresetManager::UpdatePresetModeParam(int32_t slot)
{
    if (mController == nullptr || slot < 0)
        return;
    // Slot n belongs to mChildren[n - 1]: with two children, slot 2 reads mChildren[1]. Slot 0,
    // and a slot beyond the children such as 3, use the mode of the preset itself.
    int32_t mode = mCurrentPreset.mId.mMode;
    if (slot > 0 && static_cast<size_t>(slot) <= mCurrentPreset.mChildren.size())
        mode = mCurrentPreset.mChildren[static_cast<size_t>(slot - 1)].mMode;
    if (const auto id = mController->GetReservedSlotParamId(5, static_cast<uint32_t>(slot))) // "PresetMode"
    {
        // Mode 1 sets the parameter to 1; other modes set it to 0.
        ParamValue value(mode == 1 ? 1.0f : 0.0f);
        mController->SetParamValue(2, *id, value);
    }
}

void PresetManager::SetCurrentPreset(const PresetData& preset, const std::wstring& path, int32_t slot)
{
    // Comes before the base class call, which replaces the preset whose time of use is reported
    // here.
    ReportPresetUsage();
    IPresetManager::SetCurrentPreset(preset, path, slot);
    // A single preset of a host product on the main slot shows its first part's mode.
    const bool hostSingle = slot == 0 && JuceKorvaneLib::IsHostProduct(mCurrentPreset.mId.mInstrumentId) &&
                            mCurrentPreset.mId.mMode == 0;
    // Passing 1 makes UpdatePresetModeParam read the first child and also write the parameter of
    // slot 1; in this case the parameter of slot 0 is not written here. If the preset has no
    // children, its own mode is used.
    UpdatePresetModeParam(hostSingle ? 1 : slot);
    // A host state applied to the instrument starts a new undo history.
    if (mController != nullptr && mController->IsApplyingPresetData())
        mController->EndPresetChange();
}

bool PresetManager::IsApplyingState()
{
    // Gives the same answer as IsControllerFlagA, which SetPresetLoading uses.
    return mController != nullptr && mController->IsApplyingPresetData();
}

void PresetManager::CancelUndoTransaction(int32_t, int32_t, int32_t)
{
    if (mController != nullptr)
        mController->CancelPresetChange();
}

JuceKorvaneLib::IUndoSystem* PresetManager::GetUndoSystem()
{
    return mController != nullptr ? &mController->GetUndoSystem() : nullptr;
}

void* PresetManager::GetUndoSystemGetter()
{
    // The cast to the interface must come before the conversion to void*. The receiver can turn
    // the pointer back only into the type it had at that moment, and the interface may lie at
    // another address than the controller object.
    return mController != nullptr ? static_cast<JuceKorvaneLib::IUndoSystemGetter*>(mController) : nullptr;
}

void PresetManager::BeginUndoTransaction(int32_t part)
{
    if (mController != nullptr)
        mController->BeginPresetChange(part);
}

void PresetManager::EndUndoTransaction()
{
    if (mController != nullptr)
        mController->EndPresetChange();
}

bool PresetManager::NotifyBrowserEvent()
{
    return mController != nullptr && mController->OnBrowserEvent();
}

bool PresetManager::SkipInfoCharacteristicSets()
{
    return mController != nullptr && mController->SkipInfoCharacteristicSets();
}

void PresetManager::NotifyBrowserKey()
{
    if (mController != nullptr)
        mController->OnBrowserKey();
}

void PresetManager::SelectMidiController(const std::string& name)
{
    if (mController != nullptr)
        mController->SelectMidiControllerByName(name);
}

bool PresetManager::CanSaveCurrentPreset()
{
    // A factory preset can be saved in sound design mode; presets that are not factory ones can be
    // saved in either mode.
    return !GetCurrentPreset().mId.mIsFactory || IsSoundDesignMode();
}

bool PresetManager::SavePreset(const PresetData& preset, int32_t slot, bool makeCurrent)
{
    // The product ids and the extra stored text are removed from a copy, for the preset and its
    // children, so they are not passed on for saving while the caller's preset keeps them.
    PresetData copy = preset;
    copy.mId.mProductIds.clear();
    copy.mId.mExtraStoredText.clear();
    for (auto& child : copy.mChildren)
    {
        child.mProductIds.clear();
        child.mExtraStoredText.clear();
    }
    return IPresetManager::SavePreset(copy, slot, makeCurrent);
}

void PresetManager::SetReservedParam11(float value)
{
    if (mController == nullptr)
        return;
    if (const auto id = mController->GetReservedInternalParamId(11, 0))
    {
        ParamValue v(value);
        mController->SetParamValue(2, *id, v);
    }
}

namespace {

// Sets a reserved parameter of the main slot, when the instrument declares it.
void SetReserved(BaseController* controller, std::optional<uint32_t> id, float value)
{
    if (controller == nullptr || !id)
        return;
    ParamValue v(value);
    controller->SetParamValue(2, *id, v);
}

} // namespace

// Turns an item index into the parameter's range from 0 to 1. With 5 items, index 2.7 is cut to 2
// and gives 2 / 4 = 0.5. The index is not limited here, so it must lie within the list: 5 would
// already give 1.25.
void PresetManager::SetReservedParam12FromIndex(float index)
{
    if (mController == nullptr)
        return;
    const auto id = mController->GetReservedInternalParamId(12, 0);
    if (!id)
        return;
    const std::size_t count = mController->GetParamDescriptor(*id).GetItemList().mNames.size();
    const auto item = static_cast<int64_t>(index);
    // A list with one item or none gives 0, which also avoids a division by zero.
    const float value = count > 1 ? static_cast<float>(item) / static_cast<float>(count - 1) : 0.0f;
    SetReserved(mController, id, value);
}

void PresetManager::SetReservedParam12(float value)
{
    // Writes the value as it comes, while SetReservedParam12FromIndex scales an index first. The
    // two also get the parameter id from different lookups, so they need not reach the same
    // parameter.
    if (mController != nullptr)
        SetReserved(mController, mController->GetReservedSlotParamId(12, 0), value);
}

float PresetManager::GetReservedParam12Value()
{
    if (mController == nullptr)
        return 0.0f;
    const auto id = mController->GetReservedSlotParamId(12, 0);
    // 0 stands for a missing parameter as well as for a real value of 0; the caller cannot tell
    // them apart.
    return id ? mController->GetFloatParamValue(*id) : 0.0f;
}

void PresetManager::ResetReservedParam55()
{
    if (mController != nullptr)
        SetReserved(mController, mController->GetReservedSlotParamId(55, 0), 0.0f);
}

void PresetManager::SendToOutputHWManager(const std::string& message)
{
    // A missing controller and a missing hardware manager are treated alike: the text is dropped.
    if (OutputHWManager* keyboard = mController != nullptr ? mController->GetOutputHWManager() : nullptr)
        keyboard->DisplayText(message, true);
}

void PresetManager::OnPlaylistClicked()
{
    if (OutputHWManager* keyboard = mController != nullptr ? mController->GetOutputHWManager() : nullptr)
        keyboard->OnPlaylistClicked();
}

JuceKorvaneLib::IOutputHWManager* PresetManager::GetOutputHWManager()
{
    return mController != nullptr ? mController->GetOutputHWManager() : nullptr;
}

bool PresetManager::CheckParamFile(int32_t productId)
{
    if (productId <= 0)
        return false;
    const std::string name = JuceKorvaneLib::GetProductDisplayName(static_cast<uint32_t>(productId), true);
    std::string folder;
    // Looks for a resource named after the product's display name, for instance "Name.xml". The
    // folder where it was found is not used, just the fact that it exists.
    return !name.empty() && Resources::GetInstance().FindFile(name + ".xml", folder);
}

void PresetManager::SelectPresetOfSlot(int32_t paramId, int32_t slot, int32_t part)
{
    // The base class goes first, so the tests below see the current preset as that call left it.
    IPresetManager::SelectPresetOfSlot(paramId, slot, part);
    // An edit of the main part of a single host preset makes it a multi when
    // the parameter belongs to the parts only.
    const JuceKorvaneLib::PresetDataId& id = mCurrentPreset.mId;
    // Clears the top bit before the range test, so 0x80000005 is compared as 5. The descriptor
    // lookup below still gets the full id.
    const auto local = static_cast<uint32_t>(paramId) & 0x7fffffffu;
    if (id.mInstrumentId != 60 || id.mMode != 0 || local >= 1000000u)
        return;
    // Without descriptors for this product the flag cannot be read, and the preset stays single.
    if (!InstrumentParamDescArray::Get().HasInstrumentParamDesc(60))
        return;
    const ParamDescriptor& d = InstrumentParamDescProxy().GetDescriptorFromParamId(static_cast<uint32_t>(paramId), 60);
    // A clear lowest flag bit marks a parameter of the parts. ConvertToMulti may still refuse
    // while a load request is stored; its answer is ignored here.
    if ((d.mFlags & 0x1u) == 0)
        ConvertToMulti();
}

void PresetManager::SetEditedSlot(int32_t slot)
{
    IPresetManager::SetEditedSlot(slot);
    if (mController == nullptr)
        return;
    // Slot 0 is the main slot and has no part view to load. The mapping manager is told about the
    // slot in both cases, after the view was requested.
    if (slot > 0)
        mController->LoadPartGUI(slot);
    mController->GetParamMappingMgr().SetPresetManagerMode(slot);
}

void PresetManager::ConvertCurrentEditedPresetFromSingleToMulti(bool copyParameters)
{
    IPresetManager::ConvertCurrentEditedPresetFromSingleToMulti(copyParameters);
    // Must follow the conversion, because the mode is read from the current preset.
    UpdatePresetModeParam(mEditedSlot);
}

std::string PresetManager::GetParamNameFromDisplayName(const std::string& displayName)
{
    if (mController == nullptr)
        return {};
    const int32_t instrument = mController->GetSlotInstrumentId(0);
    const InstrumentParamDesc* set = InstrumentParamDescArray::Get().FindInstrumentParamDesc(instrument);
    if (set == nullptr)
        return {};
    // Looks through the instrument of slot 0. When several parameters share a display name, the
    // first in descriptor order wins; no match gives an empty text.
    for (const ParamDescriptor& d : set->GetVstDescriptors())
        if (d.mDisplayName == displayName)
            return d.mName;
    return {};
}

namespace {

// The descriptor of a named parameter of a product, when the product has
// descriptors and the parameter exists.
const ParamDescriptor* FindNamedDescriptor(int32_t productId, const std::string& name)
{
    // The pointer returned leads into the product's descriptor set, so the caller must not delete
    // it.
    const InstrumentParamDesc* set = InstrumentParamDescArray::Get().FindInstrumentParamDesc(productId);
    if (set == nullptr)
        return nullptr;
    const std::optional<uint32_t> local = set->GetParamIdFromName(name);
    return local ? &set->GetDescriptor(*local) : nullptr;
}

} // namespace

// Returns the display name and the value as text: a parameter without an item list shows its
// mapped plain value, one with a list shows an item name. Without a controller or a descriptor the
// base class answers.
std::pair<std::string, std::string> PresetManager::FormatParamValue(int32_t productId, const std::string& name,
                                                                    float value,
                                                                    const std::tuple<int32_t, int32_t, int32_t>& version)
{
    const ParamDescriptor* d = mController != nullptr ? FindNamedDescriptor(productId, name) : nullptr;
    if (d == nullptr)
        return IPresetManager::FormatParamValue(productId, name, value, version);
    if (d->mItemList == nullptr)
    {
        std::ostringstream os;
        os << d->mMapping.ToPlain(value);
        return {d->mDisplayName, os.str()};
    }
    // A preset of an older version shows the items of its version; one newer
    // than every versioned list shows the present items.
    const ItemList* list = d->mItemList;
    const VersionNumber saved{std::get<0>(version), std::get<1>(version), std::get<2>(version)};
    // Ends up at the last entry that has an item list. This and the choice below rely on
    // mVersionedInfos running from the oldest version to the newest.
    const VersionedValueInfo* newest = nullptr;
    for (const VersionedValueInfo& e : d->mVersionedInfos)
        if (e.mItemList != nullptr)
            newest = &e;
    // With lists for 1.0.0 and 2.0.0, a preset of 1.5.0 takes the 1.0.0 list, the last one not
    // newer than itself. One of 2.1.0 skips the loop and keeps the present items, and so does one
    // of 0.9.0, for which no entry is old enough.
    if (newest != nullptr && !(newest->mVersion < saved))
        for (const VersionedValueInfo& e : d->mVersionedInfos)
            if (e.mItemList != nullptr && !(saved < e.mVersion))
                list = e.mItemList;
    const std::vector<std::string>& items = list->mNames;
    if (items.empty())
        return {d->mDisplayName, std::string()};
    const auto count = static_cast<int64_t>(items.size());
    // With 4 items, 0.5 gives index 2, and 1.0 gives 4, which the clamp brings back to 3. A value
    // made from an index as in SetReservedParam12FromIndex leads back to it: item 2 of 5 is 0.5,
    // and 5 * 0.5 cut down is 2.
    const int64_t index = std::clamp<int64_t>(static_cast<int64_t>(static_cast<float>(count) * value), 0, count - 1);
    return {d->mDisplayName, items[static_cast<std::size_t>(index)]};
}

std::string PresetManager::GetParamDisplayNameForSlot(int32_t productId, const std::string& name)
{
    const ParamDescriptor* d = FindNamedDescriptor(productId, name);
    // An unknown product or parameter shows its internal name. No controller is needed, since the
    // descriptors do not come from it.
    return d != nullptr ? d->mDisplayName : name;
}

bool PresetManager::PrepareProductDescription(int32_t productId)
{
    if (productId == 0 || mController == nullptr)
        return false;
    return mController->LoadInstrumentDescription(productId).first;
}

void PresetManager::PlayPreviewAudio(const std::wstring& url)
{
    if (mController == nullptr || mController->GetUrlAudioStreamer() == nullptr)
        return;
    // juce::String converts the wide text to UTF-8, which the controller's call receives.
    mController->PlayStorePreview(juce::String(url.c_str()).toStdString());
}

namespace {

// An item's name as a preset name: no character that a file name cannot
// hold, no surrounding white space.
std::string SysexPresetName(const std::wstring& itemName, const std::string& sourcePath)
{
    std::wstring name;
    for (wchar_t c : itemName)
        if (std::wstring_view(L"\\/:*?\"<>|").find(c) == std::wstring_view::npos)
            name.push_back(c);
    // Trimming has to follow the removal of characters, which can leave a blank at an end: "* Pad"
    // first becomes " Pad" and then "Pad". If nothing remains, the name of the source file without
    // its extension is used.
    const std::string text = juce::String(name.c_str()).trim().toStdString();
    return text.empty() ? std::filesystem::path(sourcePath).stem().string() : text;
}

} // namespace

void PresetManager::ImportSysexBank(const std::string& sourcePath, std::vector<PresetData>& presets,
                                    const std::string& bankName)
{
    if (mController == nullptr)
        return;
    // A null source means the controller has no reader for this file; the import then ends without
    // a message and without a change to the database here.
    std::unique_ptr<ISysexBankSource> source = mController->GetSysexBankSource(sourcePath, presets, bankName);
    if (!source)
        return;
    const std::size_t count = source->Load(sourcePath);
    for (std::size_t i = 0; i < count; ++i)
    {
        std::string prefix;
        // Items of a bank are numbered from 1 with at least two digits, "01 " to "09 ", then "10
        // ", so their names differ and sort in bank order up to 99. A single item gets no number.
        if (count != 1)
            prefix = (i < 9 ? "0" : "") + std::to_string(i + 1) + " ";
        PresetData preset;
        preset.mId = JuceKorvaneLib::PresetDataId(bankName + "_Sysex", prefix + SysexPresetName(source->GetItemName(i), sourcePath),
                                                  "Keys", "SysEx");
        preset.mId.mInstrumentId = static_cast<int32_t>(JuceKorvaneLib::kOwnProductId);
        // When a source lists the same parameter twice, the later value replaces the earlier one.
        for (const auto& [name, value] : source->GetItemFloatParams(i))
            preset.mParameters[name] = value;
        for (const auto& [name, value] : source->GetItemTextParams(i))
            preset.mDataParameters[name] = value;
        presets.push_back(std::move(preset));
    }
    // Hands over the caller's whole list, so presets that were in it before the import go to the
    // database call as well.
    AddPresetsToDataBase(presets, false);
}

bool PresetManager::CanImportSysexBank(const std::string& sourcePath, std::vector<PresetData>& presets,
                                       const std::string& bankName)
{
    // Creates a source to see whether there is one and discards it at once; no item is loaded.
    return mController != nullptr && mController->GetSysexBankSource(sourcePath, presets, bankName) != nullptr;
}

bool PresetManager::IsControllerFlagC()
{
    return mController != nullptr && mController->IsControllerFlagC();
}

bool PresetManager::IsControllerFlagD(int32_t, int32_t, int32_t)
{
    return mController != nullptr && mController->GetMidiAssignmentFlag();
}

bool PresetManager::ControllerQueryE(int32_t a, int32_t b, int32_t c)
{
    return mController != nullptr && mController->ControllerQueryE(a, b, c);
}

bool PresetManager::ControllerQueryF(int32_t a, int32_t b, int32_t c)
{
    return mController != nullptr && mController->ControllerQueryF(a, b, c);
}

bool PresetManager::ControllerQueryG(int32_t a, int32_t b, int32_t c)
{
    return mController != nullptr && mController->ControllerQueryG(a, b, c);
}

void PresetManager::ControllerExport(int32_t, int32_t, int32_t)
{
    if (mController != nullptr)
        (void)mController->DumpNKSNavigation();
}

void PresetManager::UpdateControllerText(const std::string& text)
{
    if (mController != nullptr)
        mController->UpdateControllerText(text);
}

void PresetManager::RemoveSlot(int32_t slot)
{
    // Needs a current preset with both a name and a pack; otherwise, or with a negative slot,
    // nothing is removed.
    if (slot < 0 || mCurrentPreset.mId.mName.empty() || mCurrentPreset.mId.mPack.empty())
        return;
    mCurrentPreset.RemoveSlot(static_cast<unsigned>(slot));
}

bool PresetManager::HasPlaylistDisplay()
{
    const OutputHWManager* keyboard = mController != nullptr ? mController->GetOutputHWManager() : nullptr;
    return keyboard != nullptr && keyboard->HasPlaylistDisplay();
}

void PresetManager::ShowPlaylistInfo(const std::string& item, const std::string& song)
{
    if (OutputHWManager* keyboard = mController != nullptr ? mController->GetOutputHWManager() : nullptr)
        keyboard->ShowPlaylistInfo(item, song);
}

std::string PresetManager::GetSlotProductDisplayName(int32_t slot)
{
    const int32_t id = mController != nullptr ? mController->GetSlotInstrumentId(static_cast<uint32_t>(slot))
                                              : static_cast<int32_t>(JuceKorvaneLib::kOwnProductId);
    // A negative id is raised to 0 before the cast, which would turn -1 into 4294967295.
    return JuceKorvaneLib::GetProductDisplayName(static_cast<uint32_t>(std::max(id, 0)), true);
}

bool PresetManager::ConvertToMulti()
{
    // A stored request means a load is under way that would replace the preset being converted, so
    // the conversion is refused and the caller gets false.
    if (mLoader && mLoader->IsRequestStored())
    {
        CLog::Log("preset", kLogWarning, "Cannot convert to multi during a preset load");
        return false;
    }
    IPresetManager::ConvertToMulti();
    // Clears a request mark that may have appeared during the conversion; left in place it would
    // make the next conversion refuse.
    if (mLoader)
        mLoader->SetRequestStored(false);
    return true;
}

bool PresetManager::ConvertToSingle(int32_t slot)
{
    // The same guard as in ConvertToMulti, for the way back to a single preset.
    if (mLoader && mLoader->IsRequestStored())
    {
        CLog::Log("preset", kLogWarning, "Cannot come back to single during a preset load");
        return false;
    }
    IPresetManager::ConvertToSingle(slot);
    if (mLoader)
        mLoader->SetRequestStored(false);
    return true;
}

bool PresetManager::GenerateMacro(int32_t slot, std::optional<int32_t> macroIndex)
{
    if (mController == nullptr)
        return false;
    // Stays empty when the caller names no macro, and the mapping manager gets it that way. A
    // negative index is refused first, because the cast would make a huge number of it.
    std::optional<std::size_t> index;
    if (macroIndex)
    {
        if (*macroIndex < 0)
            return false;
        index = static_cast<std::size_t>(*macroIndex);
    }
    return mController->GetParamMappingMgr().GenerateMacros(slot, index);
}

bool PresetManager::UpdateMacroMappings()
{
    if (mController == nullptr)
        return false;
    // A preset of the multi product keeps parts in slots 1 and 2 also when
    // it is a single one.
    const JuceKorvaneLib::PresetDataId& id = GetCurrentPreset().mId;
    return mController->GetParamMappingMgr().FixMacroRangesOfPreset(id.mMode == 1 || id.mInstrumentId == 60);
}

bool PresetManager::LoadMacroMapping(int32_t slot, std::optional<int32_t> macroIndex)
{
    if (mController == nullptr || slot < 0 || (macroIndex && *macroIndex < 0))
        return false;
    std::optional<uint32_t> family;
    if (macroIndex)
        family = static_cast<uint32_t>(*macroIndex);
    mController->GetParamMappingMgr().LoadCurrentSlot(2, false, false, false, static_cast<uint32_t>(slot), family);
    // Tells that the request was passed on, not whether the slot had a mapping to load.
    return true;
}

bool PresetManager::ApplyPresetToController(const PresetData& preset, int32_t, int32_t)
{
    if (mController == nullptr)
        return false;
    // The controller works on a copy, so the caller's preset stays unchanged.
    PresetData copy = preset;
    const bool applied = mController->setStateFromPresetData(copy, true);
    // Undo and redo of a load change every value on the plug-in's side, as
    // the load did: the host reads them again (the restore itself keeps quiet,
    // as it does for a state the host hands in).
    if (applied)
        mController->NotifyHostParamValuesChanged();
    return applied;
}

std::optional<std::string> PresetManager::ApplyPresetData(const PresetData& preset, const std::string& selectionKey)
{
    if (!ApplyPresetToController(preset, 0, 0))
        return std::nullopt;
    // Success hands the caller's own key back; an empty result means that the preset was not
    // applied.
    return selectionKey;
}

PresetData PresetManager::GetCurrentPresetData()
{
    return mController != nullptr ? mController->GetCurrentPresetData() : PresetData();
}

bool PresetManager::QuerySlotHandleA(const std::string& key, std::string& out, int32_t slot)
{
    // The negative test comes first, since the cast of a negative slot would give a large number.
    // A false answer can mean a slot out of range, an empty slot or a key without a value.
    if (mController == nullptr || slot < 0 || static_cast<uint32_t>(slot) >= mController->GetSlotCount())
        return false;
    ISlot* target = mController->GetSlotHandle(static_cast<uint32_t>(slot)).mSlot;
    return target != nullptr && target->GetStringValue(key, out);
}

bool PresetManager::QuerySlotHandleB(const std::string& key, float& out, int32_t slot)
{
    if (mController == nullptr || slot < 0 || static_cast<uint32_t>(slot) >= mController->GetSlotCount())
        return false;
    ISlot* target = mController->GetSlotHandle(static_cast<uint32_t>(slot)).mSlot;
    return target != nullptr && target->GetFloatValue(key, out);
}

// Shared by the two setters below. The set is chosen by the calling thread, so a write made during
// a load reaches the set being loaded and not the one that is playing.
template <class Write>
void PresetManager::WriteSlotOfCurrentSet(int32_t slot, bool send, Write&& write)
{
    // The set the loader reports for the calling thread (0 outside a load).
    if (mController == nullptr || slot < 0 || static_cast<uint32_t>(slot) >= mController->GetSlotCount())
        return;
    const auto index = static_cast<uint32_t>(slot);
    ISlot* target = mController->GetSlotHandleForSet(index, static_cast<uint32_t>(mController->GetCurrentSetIndex())).mSlot;
    if (target == nullptr)
        return;
    write(*target);
    // Sending follows the write, so the processor gets the new value. With send off the value
    // stays in the slot for now, which lets a caller write several values and send once.
    if (send)
        mController->SendParamsToSlotProcessor(index, std::nullopt);
}

void PresetManager::SetSlotHandleValueA(const std::string& key, const std::string& value, bool send, int32_t slot)
{
    WriteSlotOfCurrentSet(slot, send, [&](ISlot& target) { target.SetStringValue(key, value); });
}

void PresetManager::SetSlotHandleValueB(const std::string& key, float value, bool send, int32_t slot)
{
    WriteSlotOfCurrentSet(slot, send, [&](ISlot& target) { target.SetFloatValue(key, value); });
}

void PresetManager::SetSlotValueDirect(int32_t paramId, float value, bool send, int32_t slot)
{
    if (mController == nullptr)
        return;
    // Here the parameter id alone says where the value goes. The slot is used just for sending and
    // is not checked, so it must be a valid slot when send is set.
    mController->StoreSlotValue(static_cast<uint32_t>(paramId), value);
    if (send)
        mController->SendParamsToSlotProcessor(static_cast<uint32_t>(slot), std::nullopt);
}

void PresetManager::CollectPresetFilesForExport(PresetData& preset, std::vector<JuceKorvaneLib::FileToExport>& files,
                                                bool inApp)
{
    if (mController != nullptr)
        mController->PrepareSampleExport(preset, files, inApp);
}

void PresetManager::InstallPresetFilesFromImport(PresetData& preset, std::vector<JuceKorvaneLib::FileToImport>& files,
                                                 bool /*flag*/)
{
    if (mController != nullptr)
        mController->ImportPresetSamples(preset, files);
}

void PresetManager::ClearLoadState()
{
    // Clearing the pending flag also releases a LoadPreset on another thread that waits in its
    // loop for step 2.
    mStep2Running.exchange(false);
    mStep2Pending.exchange(false);
    if (mLoader)
    {
        mLoader->SetRequestStored(false);
        mLoader->ResetCurrentRequest();
    }
}

// False means that the load failed, was aborted or is not supported. True can also mean that there
// was nothing to do, that the call was dropped on the message thread, or that step 2 has been
// posted and is still to run.
bool PresetManager::LoadPreset(PresetData& preset, const PresetLoadRequest& request, int32_t)
{
    // Without a message manager the caller is treated as the message thread, and both steps run in
    // place.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    const bool onMessageThread = mm == nullptr || mm->isThisTheMessageThread();
    // The message thread must not wait here: the pending step runs on this very thread and could
    // not start. The new load is dropped instead.
    if (onMessageThread && (mStep2Pending.load() || mStep2Running.load()))
        return true;
    const int32_t setIndex = request.setIndex;
    // Other threads wait before they take the mutex. RunLoadStep2 needs that mutex to clear the
    // flag, so waiting with it locked would block both sides.
    while (mStep2Pending.load())
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (mAbortLoads.load())
            return false;
    }
    // Also waits out a step 2 that is still committing: it clears the pending flag early but keeps
    // the mutex until it ends.
    std::unique_lock<std::mutex> lock(mLoadMutex);
    // On the swap road the previous load is put behind before this one's
    // values go in: standby engines left over are released, a transition
    // still playing the previous sound fades that sound out (the slot's
    // engine plays on), and the engine it replaced is retired. This may be
    // the loader's thread: the controller keeps the engine entries from the
    // message thread, and the audio thread fades at a block boundary.
    if (IsSwapRoad())
    {
        const auto slot = static_cast<uint32_t>(std::max(request.slot, 0));
        for (uint32_t i = 0; i < mController->GetEngineSlotCount(); ++i)
            mController->ReleaseSlotEngine(i);
        if (mController->HasEngineCache())
        {
            mController->FadeOutSlot(slot);
            mController->EndSlotFade(slot);
        }
        mController->FinishEngineSwaps();
    }
    // Flag B is on for the length of step 1. The catch below turns it off before passing the
    // exception on, so a failed load does not leave it set.
    SetControllerFlagB(1);
    int32_t step1 = 2;
    try
    {
        CheckPresetParamWrapper();
        step1 = mLoader->RunLoadStep1(preset, request, mPresetParamWrapper.get());
    }
    catch (...)
    {
        SetControllerFlagB(0);
        throw;
    }
    SetControllerFlagB(0);
    // Result 1 ends the load as failed, and 2 ends it as successful without a step 2. Other
    // results go on to the version check.
    if (step1 == 1)
        return false;
    if (step1 == 2)
        return true;
    // Checked before the pending flag is set, so a refused preset does not leave other loads
    // waiting for a step that will not come.
    if (!IsPresetVersionSupported(preset, static_cast<int32_t>(JuceKorvaneLib::kOwnProductId)))
        return false;
    // From here, loads on the message thread return at once and others wait, until RunLoadStep2
    // clears the flag.
    mStep2Pending.exchange(true);
    // Has to be released before step 2: RunLoadStep2 locks the same mutex, which is not recursive,
    // and the direct call at the end would block itself.
    lock.unlock();
    PresetLoadStep2 record{preset, request, setIndex};
    if (mm != nullptr && !mm->isThisTheMessageThread())
    {
        // The posted function must be copyable, so the record sits in a shared pointer. That also
        // keeps the preset alive after this call returns, without copying it again.
        auto task = std::make_shared<PresetLoadStep2>(std::move(record));
        juce::MessageManager::callAsync([this, task, live = mPostedStepsLive] {
            // Tested before the manager is touched. The task holds the flag itself, so it can read
            // it and leave even when the manager no longer exists.
            if (!live->load())
                return;
            // A posted step has no caller to catch its exception, so it is logged here. On the
            // direct road below, the exception reaches the caller of LoadPreset.
            try
            {
                RunLoadStep2(*task);
            }
            catch (const std::exception& e)
            {
                CLog::Log("preset", kLogError, "preset load failed: ", e.what());
            }
        });
        return true;
    }
    return RunLoadStep2(record);
}

bool PresetManager::IsSwapRoad() const
{
    return mController != nullptr && mController->HasEngineCache() && mController->IsEngineSwapEnabled();
}

bool PresetManager::ReapplySlotActions(uint32_t slot)
{
    // The loaded slot's objects (the main slot stands for every slot) in the
    // set this thread works on. The main slot's actions are those of set 0
    // (the other set's main slot reads none); they write through the
    // controller, into the set of this thread.
    const auto set = static_cast<uint32_t>(mController->GetCurrentSetIndex());
    const uint32_t count = mController->GetSlotCount();
    const uint32_t first = slot == 0 ? 0 : slot;
    // Limits the range to existing slots. With 3 slots, slot 0 covers 0 to 2, slot 2 covers just
    // itself, and slot 5 gives an empty range.
    const uint32_t end = std::min(slot == 0 ? count : slot + 1, count);
    auto actionsOf = [this, set](uint32_t i) { return mController->GetSlot(i, i == 0 ? 0 : set).first; };
    bool changed = false;
    // The call stands left of the || on purpose: the other way round, it would be skipped for the
    // remaining slots once one had reported a change.
    for (uint32_t i = first; i < end; ++i)
        if (ISlot* object = actionsOf(i))
            changed = object->ReapplyPresetParameterLocks() || changed;
    // A second pass, so that the locks of the whole range have put their values back before linked
    // parameters and samples are refreshed from them.
    for (uint32_t i = first; i < end; ++i)
        if (ISlot* object = actionsOf(i))
        {
            object->RefreshLinkedParams();
            if (SamplesManager* samples = object->GetSamplesManager())
                samples->ReloadSamples();
        }
    return changed;
}

// Second half of a load: prepares or fades the engine, makes the loaded set current under a
// processing hold, then tells browser, keyboard, host and listeners. The order matters, because
// each stage works with the values the one before has settled.
bool PresetManager::RunLoadStep2(const PresetLoadStep2& record)
{
    // Leaves before the pending flag is touched when another step 2 is at work. The exchange
    // further down repeats the test and sets the flag in one operation.
    if (mStep2Running.load())
        return false;
    // If the loader has moved on to a request with another path, this record is out of date. It is
    // dropped and counted as done, and clearing the pending flag lets a waiting load continue.
    if (mController == nullptr ||
        std::filesystem::path(mLoader->GetCurrentRequest().path) != std::filesystem::path(record.request.path))
    {
        mStep2Pending.exchange(false);
        return true;
    }
    if (mStep2Running.exchange(true))
        return false;
    // Created after the exchange succeeded, so a call that was turned away does not clear the flag
    // of the running one. It stands before the lock and is therefore cleared after the mutex is
    // released.
    ClearOnExit running{mStep2Running};
    const std::string timerName = "Load '" + record.preset.mId.mName + "' Step 2";
    JuceKorvaneLib::Performance::ScopedTimer timing(timerName.c_str(), mController->GetPerformanceManager(),
                                                    kLogNotice);
    std::lock_guard<std::mutex> lock(mLoadMutex);
    mStep2Pending.exchange(false);
    const auto slot = static_cast<uint32_t>(std::max(record.request.slot, 0));
    // Values that presets do not carry keep their live values in the loaded set.
    if (record.setIndex == 1)
        mController->KeepUnloadedSlotValues(slot);
    // Swap road: a new engine takes the loaded values beside the running one
    // and replaces it at a block boundary; the slot never waits for silence.
    // Fade road: the slot fades out, takes the values, and plays again.
    std::optional<bool> prepared;
    // An empty result means that no engine was prepared, and the load takes the fade road.
    // Otherwise the engine is swapped in, and the bool inside becomes the result of the whole
    // load.
    if (IsSwapRoad())
    {
        prepared = mController->PrepareSlotEngine(slot, record.setIndex);
        if (prepared)
        {
            if (slot == 0)
            {
                // Order: main slot, part 1, part 2. For a product that is not a host product the
                // two parts stay 0.
                std::array<int32_t, 3> ids{record.preset.mId.mInstrumentId, 0, 0};
                if (JuceKorvaneLib::IsHostProduct(record.preset.mId.mInstrumentId))
                    for (int32_t part = 1; part <= 2; ++part)
                        ids[static_cast<size_t>(part)] = record.preset.GetSlotInstrumentId(static_cast<unsigned>(part));
                mController->SwapAllSlotEngines(ids, record.setIndex);
            }
            else
            {
                mController->SwapSlotEngine(slot, record.preset.mId.mInstrumentId, record.setIndex);
            }
            for (uint32_t i = 0; i < mController->GetEngineSlotCount(); ++i)
                mController->ReleaseSlotEngine(i);
        }
    }
    const bool swapped = prepared.has_value();
    // A load into set 0 does not wait for the fade, nor does one whose engine was swapped.
    if (!swapped && record.setIndex != 0)
        mController->WaitForSlotFadeOut(slot);
    SetPresetLoading(true, record.request.slot);
    // From here to the end of the step the load is in progress, also once
    // the announcement of its values has ended the loading state.
    mCommittingLoad.exchange(true);
    ClearOnExit committing{mCommittingLoad};
    // No block runs the slot (slot 0: every slot) while its sets change
    // roles and its engine takes the loaded values; the audio thread skips
    // a held slot.
    bool held = mController->HasProcessors();
    // held records whether the slot is still locked, so that the normal road and the catch release
    // it once between them.
    if (held)
        mController->LockSlotProcessing(true, slot);
    bool result = false;
    try
    {
        // A load into the loading set makes that set current; a load into
        // the live set only ends the slot's engine change.
        mController->CommitSlotSet(slot, record.setIndex);
        mController->OnPresetSlotLoaded(slot, record.setIndex);
        // The slot's actions follow the loaded values before the engine gets
        // them and before anyone hears of the new preset.
        const bool changed = ReapplySlotActions(slot);
        // The swapped-in engine was given the values when it was prepared;
        // sending them again would hold the playing slot for a block.
        result = swapped ? *prepared : mController->PushPresetToProcessors(slot);
        mController->EndSlotFade(slot);
        SetCurrentPreset(record.preset, record.request.path, record.request.slot);
        // The macros and controls take the loaded preset's mappings (or the
        // default destinations, with the repairs of older versions). While
        // the controller applies its default preset the selection is locked:
        // its own start-up selection follows, and a message posted now would
        // run after the lock is gone.
        if (!mController->GetParamMappingMgr().mSlotSelectionLocked)
            mController->PostListenerMessage(BaseControllerMessageListener::kSelectMappingSlot,
                                               static_cast<int32_t>(slot), 0, 0.0f);
        // The engine's cached mappings of the previous preset are stale.
        mController->GetParamMappingMgr().mMappingsChanged.exchange(true);
        // Processing resumes before browser, keyboard and host are told, so the slot is not held
        // during those calls. Resetting held keeps the catch from unlocking a second time when one
        // of them throws.
        if (held)
            mController->LockSlotProcessing(false, slot);
        held = false;
        if (auto* browser = FindPresetBrowserController())
            browser->OnPresetLoaded(record.preset);
        mController->ShowLoadedPresetOnKeyboard();
        mController->RenotifyParamsAfterLoad(static_cast<int32_t>(slot), 4);
        mController->NotifyHostParamValuesChanged();
        // Set 0 loads skip this part. For set 1 the browser controller must exist, since the
        // getter throws without it, unlike the lookup used above.
        if (record.setIndex == 1)
        {
            // A lock that put a value back leaves the preset as loaded no more.
            if (record.request.markModified || changed)
            {
                mModified = true;
                NotifyListeners();
            }
            GetPresetBrowserController().OnSlotPresetLoaded(slot != 0);
        }
    }
    catch (...)
    {
        // Ends what is still open, in turn the hold, the fade and the loading state with its undo
        // transaction, and then passes the exception on. A set that has already been committed is
        // not switched back.
        if (held)
            mController->LockSlotProcessing(false, slot);
        mController->EndSlotFade(slot);
        if (IsPresetLoading())
            SetPresetLoading(false, record.request.slot);
        throw;
    }
    // The announcement of the values ended the load, unless the
    // controller's announcement left it open.
    if (IsPresetLoading())
        SetPresetLoading(false, record.request.slot);
    return result;
}

namespace {

// The value of a slot's macro, when it was set.
template <class T>
bool FindMacro(const std::map<std::pair<uint32_t, std::string>, T>& macros, const std::string& name, uint32_t slot,
               T& out)
{
    // The key is the slot first, then the name, so the same name can have a value of its own in
    // each slot. If there is none, out is left as it was.
    auto it = macros.find({slot, name});
    if (it == macros.end())
        return false;
    out = it->second;
    return true;
}

} // namespace

bool PresetManager::GetStringMacro(const std::string& name, std::string& out, uint32_t slot)
{
    // One mutex guards both macro maps. The value is copied out while it is held, so a setter on
    // another thread cannot change it halfway.
    std::lock_guard<std::mutex> guard(mMacroMutex);
    return FindMacro(mStringMacros, name, slot, out);
}

bool PresetManager::GetDoubleMacro(const std::string& name, double& out, uint32_t slot)
{
    std::lock_guard<std::mutex> guard(mMacroMutex);
    return FindMacro(mDoubleMacros, name, slot, out);
}

void PresetManager::SetStringMacro(const std::string& name, const std::string& value, bool store, uint32_t slot)
{
    // With store off the call does nothing; a value set earlier stays.
    if (!store)
        return;
    std::lock_guard<std::mutex> guard(mMacroMutex);
    mStringMacros[{slot, name}] = value;
}

void PresetManager::SetDoubleMacro(const std::string& name, double value, bool store, uint32_t slot)
{
    if (!store)
        return;
    std::lock_guard<std::mutex> guard(mMacroMutex);
    mDoubleMacros[{slot, name}] = value;
}

namespace {
// The main slot of the first set, whose preference file keeps the values.
ISlot* PreferenceSlot(BaseController* controller)
{
    // Asks for set 0 by number instead of the calling thread's set, so a preference read or
    // written during a load does not end up in the set being loaded.
    return controller != nullptr ? controller->GetSlotHandleForSet(0, 0).mSlot : nullptr;
}

void SavePreferenceFile(ISlot& slot)
{
    // A failed save is logged and not passed on: the new value is already in the slot and stays in
    // use there.
    try
    {
        if (!slot.SavePreferences())
            CLog::Log("internal", kLogWarning, "the preferences could not be saved");
    }
    catch (const std::exception& e)
    {
        CLog::Log("internal", kLogError, "the preferences could not be saved: ", e.what());
    }
}
} // namespace

bool PresetManager::GetPreference(const std::string& name, float& out, int32_t flag)
{
    ISlot* slot = PreferenceSlot(mController);
    // Without a controller or a main slot the base class handles the preference; the other three
    // preference methods do the same.
    if (slot == nullptr)
        return IPresetManager::GetPreference(name, out, flag);
    return slot->GetFloatValue(name, out);
}

void PresetManager::SetPreference(const std::string& name, float value, int32_t flag, int32_t extra)
{
    ISlot* slot = PreferenceSlot(mController);
    if (slot == nullptr)
        return IPresetManager::SetPreference(name, value, flag, extra);
    slot->SetFloatValue(name, value);
    // The file is written on every change, so several settings in a row mean several writes.
    SavePreferenceFile(*slot);
}

bool PresetManager::GetTextPreference(const std::string& key, std::string& out, int32_t flag)
{
    ISlot* slot = PreferenceSlot(mController);
    if (slot == nullptr)
        return IPresetManager::GetTextPreference(key, out, flag);
    return slot->GetStringValue(key, out);
}

void PresetManager::SetTextPreference(const std::string& key, const std::string& text, int32_t flag, int32_t extra)
{
    ISlot* slot = PreferenceSlot(mController);
    if (slot == nullptr)
        return IPresetManager::SetTextPreference(key, text, flag, extra);
    // Text goes through the controller and not straight into the slot as numbers do. The pointer
    // needs no test here, because a slot was found through it.
    mController->SetSlotTextPreference(key, text, 0);
    SavePreferenceFile(*slot);
}

} // namespace Korvane::WrapperLib
