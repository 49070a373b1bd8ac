/*
 * Keeps the preset being edited and carries it between the parameter wrapper, the preset files,
 * the browser and the listeners. A load applies the values through the wrapper, then makes the
 * preset current, and that change goes to the listeners as a message delivered on the message
 * thread. A save goes the other way: the live values are read from the wrapper, joined with the
 * caller's identity, written to a file and then entered in the browser's index. The edited slot
 * decides whether the part methods work on the whole preset or on one of its children. The wrapper
 * has to be set before values are read or applied, while many paths also run without a browser
 * controller. A large share of the remaining methods are neutral answers for a manager that has no
 * plug-in controller behind it.
 */
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetValidator.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <nlohmann/json.hpp>

#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/Preset/IPresetParamWrapper.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetExchange.h"
#include "jucekorvanelib/Preset/PresetFolders.h"
#include "jucekorvanelib/Preset/PresetLoader.h"
#include "jucekorvanelib/Preset/PresetNameValidity.h"
#include "jucekorvanelib/Preset/PresetPopupMenu.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/Preset/SlotParamNames.h"
#include "jucekorvanelib/Utils/IUndoSystem.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "basictools/SystemTools.h"

namespace fs = std::filesystem;

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kIPresetManagerChannel = "preset";
constexpr const char* kNoBrowserController = "The preset Browser Controller hasn't been created yet";

// A trailing "_<digits>" is a number suffix; a trailing "_" alone is not.
std::string WithoutNumberSuffix(const std::string& name)
{
    const size_t underscore = name.find_last_of('_');
    if (underscore == std::string::npos || underscore + 1 == name.size())
        return name;
    for (size_t i = underscore + 1; i < name.size(); ++i)
        if (std::isdigit(static_cast<unsigned char>(name[i])) == 0)
            return name;
    // One suffix is cut per call: "Pad_12" becomes "Pad", "Pad_1_2" becomes "Pad_1", and "_7"
    // becomes an empty string.
    return name.substr(0, underscore);
}

std::string ToLower(std::string text)
{
    // The bytes go to tolower as unsigned char, because a negative char value there is undefined
    // behaviour. The text is handled byte by byte, not by character.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

// Carries preset-manager messages to the message thread. The manager clears
// the back pointer before it goes, so messages still queued are dropped.
class IPresetManagerMessageListener : public juce::MessageListener
{
public:
    class Message : public juce::Message
    {
    public:
        explicit Message(int32_t code) : mCode(code) {}
        int32_t mCode;
    };

    explicit IPresetManagerMessageListener(IPresetManager* manager) : mManager(manager) {}

    void handleMessage(const juce::Message& message) override
    {
        // The cast gives null for a message of another type, which is then ignored.
        const auto* m = dynamic_cast<const Message*>(&message);
        if (m == nullptr || mManager == nullptr)
            return;
        mManager->HandlePresetManagerMessage(m->mCode);
    }

    IPresetManager* mManager;
};

// ------------------------------------------------------------ lifecycle

IPresetManager::IPresetManager(std::unique_ptr<PresetLoader> loader)
    : mMessageListener(std::make_unique<IPresetManagerMessageListener>(this)),
      mSaveRoot("./"),
      mLoader(std::move(loader))
{
    // Part -1 stands for "the preset as a whole", as in SelectPresetOfSlot.
    mNotifiedPart = -1;
    try
    {
        mResourcesFolder = Resources::GetInstance().GetResourcesFolder();
    }
    catch (...)
    {
        // A failed resource lookup leaves the folder empty instead of making the construction
        // fail.
        mResourcesFolder.clear();
    }
}

IPresetManager::~IPresetManager()
{
    // The listeners that outlive the manager forget it before anything goes.
    const std::set<IListener*> listeners = std::move(mListeners);
    // A moved-from set has unspecified contents, so it is emptied explicitly. A listener that
    // calls RemoveListener from its callback then erases from this empty set, while the loop walks
    // the local one.
    mListeners.clear();
    for (IListener* listener : listeners)
        listener->OnPresetManagerDestroyed();
    // The loader may still call into the manager from its worker: stop it first.
    if (mLoader)
        mLoader->StopWorker();
    // The wrapper goes after the worker has stopped, because loads apply their values through it.
    mPresetParamWrapper.reset();
    mLoader.reset();
    mBrowserController.reset();
    if (mMessageListener)
        mMessageListener->mManager = nullptr;
    mMessageListener.reset();
    // Drops listeners that were registered again during the teardown above.
    mListeners.clear();
}

// No macros are kept at this level: both getters answer false and leave the output argument as it
// was, and both setters drop the value.
bool IPresetManager::GetStringMacro(const std::string&, std::string&, uint32_t)
{
    return false;
}

bool IPresetManager::GetDoubleMacro(const std::string&, double&, uint32_t)
{
    return false;
}

void IPresetManager::SetStringMacro(const std::string&, const std::string&, bool, uint32_t) {}

void IPresetManager::SetDoubleMacro(const std::string&, double, bool, uint32_t) {}

void IPresetManager::SetPresetParamWrapper(std::unique_ptr<IPresetParamWrapper> wrapper)
{
    // Takes ownership and destroys the wrapper held before. Passing null is possible; the methods
    // that call CheckPresetParamWrapper then throw.
    mPresetParamWrapper = std::move(wrapper);
}

// ---------------------------------------------------- default services

void* IPresetManager::GetControllerContext() { return nullptr; }
DeclarativeUI::UIBuilder* IPresetManager::GetEditorUIBuilder() { return nullptr; }
std::unique_ptr<DeclarativeUI::UIBuilder> IPresetManager::CreateControllerComponent(DeclarativeUI::SmartComponent*)
{
    return {};
}
// A user preset can be overwritten in either mode, a factory preset just in sound design mode.
bool IPresetManager::CanOverwritePreset(const PresetDataId& id) { return IsSoundDesignMode() || !id.mIsFactory; }
bool IPresetManager::CanLoadPresets(int32_t, int32_t, int32_t) { return true; }
bool IPresetManager::IsInstrumentIdA(int32_t) { return false; }
bool IPresetManager::IsInstrumentIdB(int32_t) { return false; }
bool IPresetManager::IsInstrumentIdC(int32_t) { return false; }
bool IPresetManager::IsInstrumentIdD(int32_t) { return false; }
bool IPresetManager::IsInstrumentIdE(int32_t) { return false; }
void IPresetManager::UpdatePurchasablePacks() {}

void IPresetManager::StopAudioDemo() {}

void IPresetManager::NotifyDatabaseUpdated()
{
    // Throws when no browser controller is set, unlike SelectMidiController, which then does
    // nothing.
    PresetBrowserController& browser = GetPresetBrowserController();
    // During a population the lists are left alone.
    if (!browser.IsPopulating())
        browser.OnPresetListChanged();
}

bool IPresetManager::RequestPackContent(int32_t productId, const std::string& targetFolder, const std::string& kind)
{
    (void)productId;
    (void)targetFolder;
    (void)kind;
    return false;
}
void IPresetManager::MergeUsageData(const nlohmann::json&) {}
nlohmann::json IPresetManager::GetProductInformation(int32_t) const { return nlohmann::json(); }
void IPresetManager::AddUsageEvent(const std::string&, const std::string&, int32_t) {}
void IPresetManager::AddUsageEvent(const std::string&, const std::string&, const nlohmann::json&, int32_t) {}
void IPresetManager::RefreshSoundStore(int32_t, int32_t, int32_t) {}
bool IPresetManager::IsSoundDesignMode() { return false; }

void IPresetManager::SelectMidiController(const std::string& name)
{
    if (PresetBrowserController* browser = FindPresetBrowserController())
        browser->SetMidiControllerName(name);
}
void IPresetManager::SetSoundDesignMode(int32_t) {}
bool IPresetManager::IsSoundDesignModeFilePresent() { return false; }
bool IPresetManager::IsValidatorMode() { return false; }

// The output is written just when the name is found, so a caller can fill it with a fallback value
// first. The integer argument has no effect here.
bool IPresetManager::GetPreference(const std::string& name, float& out, int32_t)
{
    const auto it = mPreferences.find(name);
    if (it == mPreferences.end())
        return false;
    out = it->second;
    return true;
}

void IPresetManager::SetPreference(const std::string& name, float value, int32_t, int32_t)
{
    // Numbers and texts are kept in two separate maps, so one key can hold a value in each. They
    // live in memory as long as the manager does.
    mPreferences[name] = value;
}

bool IPresetManager::GetTextPreference(const std::string& key, std::string& out, int32_t)
{
    const auto it = mTextPreferences.find(key);
    if (it == mTextPreferences.end())
        return false;
    out = it->second;
    return true;
}

void IPresetManager::SetTextPreference(const std::string& key, const std::string& text, int32_t, int32_t)
{
    mTextPreferences[key] = text;
}
void IPresetManager::CheckPresetSamples(PresetIssueList&, const PresetData&) {}
void IPresetManager::SetReservedParam11(float) {}
void IPresetManager::SetReservedParam12FromIndex(float) {}
void IPresetManager::SendToOutputHWManager(const std::string&) {}
void IPresetManager::SetReservedParam12(float) {}
float IPresetManager::GetReservedParam12Value() { return 0.0f; }
bool IPresetManager::IsControllerFlagA() { return false; }
bool IPresetManager::IsControllerFlagB() { return false; }
bool IPresetManager::IsPresetLoading() { return false; }
bool IPresetManager::AreSlotsLoadingSamples() { return false; }
bool IPresetManager::IsPresetLoadingOrFlagA() { return false; }
void IPresetManager::SetControllerFlagB(int32_t) {}
void IPresetManager::SetPresetLoading(bool, int32_t) {}
bool IPresetManager::IsPresetActionPending() { return mPresetActionPending; }
void IPresetManager::SetPresetActionPending(bool pending) { mPresetActionPending = pending; }
void IPresetManager::UpdatePresetModeParam(int32_t) {}
bool IPresetManager::IsControllerFlagC() { return false; }

void IPresetManager::RequestPresetLoad(const PresetLoadRequest& request)
{
    // Without a loader the request is dropped silently.
    if (mLoader)
        mLoader->RequestLoad(request);
}

// Changes the identity in memory; neither the preset file nor the index row is written here.
void IPresetManager::SetCurrentPresetFavourite(bool favourite) { mCurrentPreset.mId.mIsFavorite = favourite; }
void IPresetManager::SetCurrentPresetId(const PresetDataId& id, int32_t instrumentId)
{
    mCurrentPreset.mId = id;
    // Set after the copy, so the given instrument replaces the one carried by the id.
    mCurrentPreset.mId.mInstrumentId = instrumentId;
}
void IPresetManager::ClearCurrentPresetComment() { mCurrentPreset.mId.mComment.clear(); }

std::string IPresetManager::GetSlotProductDisplayName(int32_t)
{
    return GetProductDisplayName(kOwnProductId, true);
}

// In a host product, slot 1 and up select a child of the current preset as the edited one; 0
// selects the whole preset. EditedIdentity and GetEditedPartList apply this rule.
void IPresetManager::SetEditedSlot(int32_t slot) { mEditedSlot = slot; }
// Answers true without doing any work, as do LoadMacroMapping and ApplyPresetToController below.
bool IPresetManager::GenerateMacro(int32_t, std::optional<int32_t>) { return true; }
bool IPresetManager::LoadMacroMapping(int32_t, std::optional<int32_t>) { return true; }
bool IPresetManager::UpdateMacroMappings() { return false; }
bool IPresetManager::ApplyPresetToController(const PresetData&, int32_t, int32_t) { return true; }
// Returns an empty preset, not mCurrentPreset, so AreMacrosUsable judges an empty preset unless
// this method is overridden.
PresetData IPresetManager::GetCurrentPresetData() { return {}; }
bool IPresetManager::AreMacrosUsable() { return AreMacroRangesValid(GetCurrentPresetData()); }
bool IPresetManager::CheckParamFile(int32_t) { return false; }
// Reads slot 0, whatever mEditedSlot says.
PresetData IPresetManager::GetEditedPresetData() { return GetSlotPresetData(0); }

PresetData IPresetManager::GetSlotPresetData(int32_t slot)
{
    CheckPresetParamWrapper();
    // The selection is made directly before the values are read, in the same order as in
    // SavePreset and ExportPresets.
    mPresetParamWrapper->UseCategory2Source4B();
    return mPresetParamWrapper->GetCurrentPresetData(slot);
}

void IPresetManager::ImportSysexBank(const std::string&, std::vector<PresetData>&, const std::string&) {}
bool IPresetManager::CanImportSysexBank(const std::string&, std::vector<PresetData>&, const std::string&)
{
    return false;
}
bool IPresetManager::CanConvertSysex()
{
    return false;
}
bool IPresetManager::QuerySlotHandleA(const std::string&, std::string&, int32_t) { return false; }
bool IPresetManager::QuerySlotHandleB(const std::string&, float&, int32_t) { return false; }
void IPresetManager::SetSlotHandleValueA(const std::string&, const std::string&, bool, int32_t) {}
void IPresetManager::SetSlotValueDirect(int32_t, float, bool, int32_t) {}
void IPresetManager::SetSlotHandleValueB(const std::string&, float, bool, int32_t) {}
bool IPresetManager::IsControllerFlagD(int32_t, int32_t, int32_t) { return false; }
bool IPresetManager::ControllerQueryE(int32_t, int32_t, int32_t) { return false; }
void IPresetManager::ControllerExport(int32_t, int32_t, int32_t) {}
IOutputHWManager* IPresetManager::GetOutputHWManager() { return nullptr; }
void IPresetManager::UpdateControllerText(const std::string&) {}
bool IPresetManager::ControllerQueryF(int32_t, int32_t, int32_t) { return false; }
// Display names and parameter names count as the same here, so the text comes back unchanged.
std::string IPresetManager::GetParamNameFromDisplayName(const std::string& displayName) { return displayName; }
void IPresetManager::CollectPresetFilesForExport(PresetData&, std::vector<FileToExport>&, bool) {}
void IPresetManager::InstallPresetFilesFromImport(PresetData&, std::vector<FileToImport>&, bool) {}

std::string IPresetManager::GetParamDisplayName(int32_t id)
{
    // A missing wrapper gives an empty name here, whereas GetPresetParamIds throws in that case.
    return mPresetParamWrapper ? mPresetParamWrapper->GetParamDisplayName(id) : std::string();
}

std::string IPresetManager::GetParamName(int32_t id)
{
    return mPresetParamWrapper ? mPresetParamWrapper->GetParamName(id) : std::string();
}

std::vector<int32_t> IPresetManager::GetPresetParamIds(int32_t slot)
{
    CheckPresetParamWrapper();
    return mPresetParamWrapper->GetPresetParamIds(slot, 0);
}

std::pair<std::string, std::string> IPresetManager::FormatParamValue(int32_t, const std::string& name, float value,
                                                                     const std::tuple<int32_t, int32_t, int32_t>&)
{
    // Large enough for any finite float: the biggest one prints 39 digits, a point and 6 decimals,
    // 47 characters with a sign. A value of 0.5 gives "0.500000".
    char text[64];
    std::snprintf(text, sizeof(text), "%f", static_cast<double>(value));
    return {name, text};
}

std::string IPresetManager::GetParamDisplayNameForSlot(int32_t, const std::string& name) { return name; }

bool IPresetManager::PrepareProductDescription(int32_t) { return false; }

std::vector<int32_t> IPresetManager::GetFlaggedPresetParamIds(int32_t slot)
{
    CheckPresetParamWrapper();
    // Picks the flagged parameters; apart from this selection the query is the same as in
    // GetPresetParamIds.
    mPresetParamWrapper->UseCategory65536Source2();
    return mPresetParamWrapper->GetPresetParamIds(slot, 0);
}

void IPresetManager::PlayPreviewAudio(const std::wstring&) {}
void IPresetManager::ResetReservedParam55() {}
IUndoSystem* IPresetManager::GetUndoSystem()
{
    // The pointer travels as void*, so the cast below neither checks nor adjusts it. An override
    // of GetUndoSystemGetter must convert its object to IUndoSystemGetter* before returning it, or
    // the call through it goes to a wrong address.
    void* getter = GetUndoSystemGetter();
    return getter != nullptr ? &static_cast<IUndoSystemGetter*>(getter)->GetUndoSystem() : nullptr;
}
// Null means there is no undo: GetUndoSystem then returns null, and the code that groups undo
// steps skips the grouping.
void* IPresetManager::GetUndoSystemGetter() { return nullptr; }
void IPresetManager::BeginUndoTransaction(int32_t) {}
void IPresetManager::EndUndoTransaction() {}
void IPresetManager::CancelUndoTransaction(int32_t, int32_t, int32_t) {}

// ---------------------------------------------------- browser controller

PresetBrowserController& IPresetManager::GetPresetBrowserController()
{
    // Turns a missing controller into an exception, so that a reference can be returned. Code here
    // that can work without a browser tests mBrowserController instead.
    if (!mBrowserController)
        throw std::runtime_error(kNoBrowserController);
    return *mBrowserController;
}

void IPresetManager::SetPresetBrowserController(std::unique_ptr<PresetBrowserController> controller)
{
    if (controller.get() != mBrowserController.get())
        mBrowserController = std::move(controller);
    // Initialize runs after the member is set, so code it calls back into can already reach the
    // controller through GetPresetBrowserController. The argument is false in either kind of test
    // run.
    if (mBrowserController)
        mBrowserController->Initialize(!IsRunningInWrapperLibTests() && !IsRunningInJuceKorvaneLibTests());
}

fs::path IPresetManager::GetPresetFilesRoot() const
{
    // The root is one level above the browser's location: "/a/b/c" gives "/a/b". A trailing
    // separator counts as a level, so "/a/b/" also gives "/a/b". An empty location falls back to
    // the general presets folder.
    if (mBrowserController && !mBrowserController->GetPresetLocation().empty())
        return mBrowserController->GetPresetLocation().parent_path();
    return fs::path(GetPresetsRootFolder());
}

// ---------------------------------------------------- messages, listeners

void IPresetManager::SendPresetManagerMessage(int32_t code)
{
    // Looks the message manager up without creating one, so a tool with no message loop does not
    // get one as a side effect.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    // Without a message loop the caller's thread is the only one there is.
    if (mm == nullptr || mm->isThisTheMessageThread())
    {
        // On this path the listeners have been told by the time the call returns; from another
        // thread it returns before they are told.
        HandlePresetManagerMessage(code);
        return;
    }
    // JUCE takes ownership of the posted message. It carries just the code; the preset, slot and
    // part are read from the notified members when it is handled.
    mMessageListener->postMessage(new IPresetManagerMessageListener::Message(code));
}

void IPresetManager::HandlePresetManagerMessage(int32_t code)
{
    // A listener may remove itself while it is told: iterate over a copy.
    const std::vector<IListener*> listeners(mListeners.begin(), mListeners.end());
    for (IListener* listener : listeners)
    {
        // A listener may also remove another one that is still ahead in the copy. That pointer may
        // no longer be valid, so it is skipped.
        if (mListeners.count(listener) == 0)
            continue;
        switch (code)
        {
        case kMessagePresetSelected: listener->OnPresetSelected(mNotifiedId, mNotifiedSlot, mNotifiedPart); break;
        case kMessageCurrentPresetChanged: listener->OnCurrentPresetChanged(); break;
        case kMessageManagerChanged: listener->OnPresetManagerChanged(); break;
        // An unknown code ends the whole delivery, since it means nothing to the remaining
        // listeners either.
        default: return;
        }
    }
}

void IPresetManager::AddListener(IListener* listener)
{
    // Null is ignored, and as the listeners are a set, adding one twice still gives it one call
    // per notification. They are not owned.
    if (listener != nullptr)
        mListeners.insert(listener);
}

void IPresetManager::RemoveListener(IListener* listener)
{
    // Erasing a listener that was not registered has no effect.
    mListeners.erase(listener);
}

void IPresetManager::NotifyListeners()
{
    // Calls the listeners directly on the caller's thread, without the hop to the message thread
    // that SendPresetManagerMessage makes. NotifyCurrentPresetChanged works the same way.
    const std::vector<IListener*> listeners(mListeners.begin(), mListeners.end());
    for (IListener* listener : listeners)
        if (mListeners.count(listener) != 0)
            listener->OnPresetManagerChanged();
}

void IPresetManager::RefreshPresetPopupMenus()
{
    const std::vector<IListener*> listeners(mListeners.begin(), mListeners.end());
    for (IListener* listener : listeners)
        if (auto* menu = dynamic_cast<PresetPopupMenu*>(listener); menu != nullptr && mListeners.count(listener) != 0)
            menu->OnPresetManagerChanged();
}

void IPresetManager::NotifyCurrentPresetChanged()
{
    const std::vector<IListener*> listeners(mListeners.begin(), mListeners.end());
    for (IListener* listener : listeners)
        if (mListeners.count(listener) != 0)
            listener->OnCurrentPresetChanged();
}

void IPresetManager::SetNotified(const PresetDataId& id, int32_t slot, int32_t part)
{
    // These three members are the arguments of OnPresetSelected, so they have to be set before
    // kMessagePresetSelected is sent.
    mNotifiedId = id;
    mNotifiedSlot = slot;
    mNotifiedPart = part;
}

void IPresetManager::CheckPresetParamWrapper() const
{
    // Call this before the wrapper is dereferenced: a missing wrapper becomes an exception instead
    // of a null access.
    if (!mPresetParamWrapper)
        throw CException("You need to define a mPresetParamWrapper to use this function ",
                         "jucekorvanelib/src/Preset/IPresetManager", 436);
}

void IPresetManager::StampVersionsIfWrapper()
{
    // The lenient counterpart of the check above: without a wrapper the versions stay as they came
    // with the preset.
    if (mPresetParamWrapper)
        mPresetParamWrapper->StampInstrumentVersions(mCurrentPreset);
}

// ---------------------------------------------------- current preset

void IPresetManager::SetCurrentPreset(const PresetData& preset, const std::wstring& path, int32_t slot)
{
    // Slot 0 or a preset of mode 0 replaces the current preset as a whole. Any other combination
    // merges the preset into one slot and leaves the other slots in place.
    mCurrentSlot = slot;
    mCurrentPath = path;
    if (path.empty())
    {
        // A negative instrument id is raised to 0 first, because the product is looked up by an
        // unsigned number and -1 would become 4294967295.
        const fs::path folder =
            GetPresetFilesRoot() / GetProductDisplayName(static_cast<uint32_t>(std::max(preset.mId.mInstrumentId, 0)), true);
        const fs::path built = GetPresetFilePath(preset.mId, folder, preset.mId.mIsFactory);
        mCurrentPath = built.wstring();
        CLog::Log(kIPresetManagerChannel, kLogInfo, "SetCurrentPreset -> Got an empty path, set path to ", built.string());
    }
    if (slot == 0 || preset.mId.mMode == 0)
    {
        mCurrentPreset = preset;
        // Keeps one nested part list for each child, so that the same index works in both lists.
        if (slot == 0)
            mCurrentPreset.mNestedChildren.resize(mCurrentPreset.mChildren.size());
        // Replacing the whole preset gives an unmodified state; merging into a slot leaves the
        // flag as it was.
        mModified = false;
    }
    else
    {
        // Slots count from 1 and the lists from 0, so slot 2 is found at index 1.
        const auto n = static_cast<size_t>(slot);
        // With no children yet, the current preset is first converted to the slot layout. The at()
        // calls below throw if the slot is still out of range.
        if (mCurrentPreset.mChildren.empty())
            mCurrentPreset.ConvertPresetToVintrixSlot(static_cast<unsigned>(slot), preset.mId.mMode);
        // Done after the conversion, which can change the number of children.
        mCurrentPreset.mNestedChildren.resize(mCurrentPreset.mChildren.size());
        // The old content goes first, so nothing of it is left when the new preset brings no child
        // or no nested parts for this slot.
        mCurrentPreset.RemoveSlot(static_cast<unsigned>(slot));
        if (n - 1 < preset.mChildren.size())
            mCurrentPreset.mChildren.at(n - 1) = preset.mChildren[n - 1];
        if (n - 1 < preset.mNestedChildren.size())
            mCurrentPreset.mNestedChildren.at(n - 1) = preset.mNestedChildren[n - 1];
        // The identity repeats the instrument and variation of the first two slots, so both have
        // to follow the children. A missing child gives instrument 0 and variation -1.
        if (n == 1 || n == 2)
        {
            const PresetDataId* child =
                n - 1 < mCurrentPreset.mChildren.size() ? &mCurrentPreset.mChildren[n - 1] : nullptr;
            const int32_t instrument = child != nullptr ? child->mInstrumentId : 0;
            const int32_t variation = child != nullptr ? child->mVariationIndex : -1;
            if (n == 1)
            {
                mCurrentPreset.mId.mInstrumentPart1 = instrument;
                mCurrentPreset.mId.mInstrumentPart1VariationIdx = variation;
            }
            else
            {
                mCurrentPreset.mId.mInstrumentPart2 = instrument;
                mCurrentPreset.mId.mInstrumentPart2VariationIdx = variation;
            }
            if (instrument == 0)
                mCurrentPreset.mId.mMode = 1;
        }
        // Merged by name, with the incoming value winning: if the current preset has a=0.2 and
        // b=0.5 and the new one has a=0.7, the result is a=0.7 and b=0.5.
        for (const auto& [name, value] : preset.mParameters)
            mCurrentPreset.mParameters[name] = value;
        for (const auto& [name, value] : preset.mDataParameters)
            mCurrentPreset.mDataParameters[name] = value;
    }
    // Stamped before the message goes out, so listeners that read the current preset already see
    // the new versions.
    StampVersionsIfWrapper();
    SendPresetManagerMessage(kMessageCurrentPresetChanged);
}

void IPresetManager::SelectPresetOfSlot(int32_t, int32_t slot, int32_t part)
{
    // Set before the early returns, so the preset counts as modified even with no listeners or
    // with a slot that does not exist.
    mModified = true;
    if (mListeners.empty())
        return;
    const auto& children = mCurrentPreset.mChildren;
    if (slot > 0)
    {
        const auto n = static_cast<size_t>(slot);
        if (n > children.size())
            return;
        const PresetDataId& child = children[n - 1];
        // In a child of mode 1 the part is reported itself: slot 2 with part 1 gives
        // mNestedChildren[1][1]. If the part is out of range or the mode differs, the child is
        // reported with part -1.
        if (child.mMode == 1 && n - 1 < mCurrentPreset.mNestedChildren.size() && part >= 0 &&
            static_cast<size_t>(part) < mCurrentPreset.mNestedChildren[n - 1].size())
            SetNotified(mCurrentPreset.mNestedChildren[n - 1][static_cast<size_t>(part)], slot, part);
        else
            SetNotified(child, slot, -1);
    }
    else
    {
        // At slot 0 the parts are the children themselves. A part out of range reports the whole
        // preset with part -1.
        if (mCurrentPreset.mId.mMode == 1 && part >= 0 && static_cast<size_t>(part) < children.size())
            SetNotified(children[static_cast<size_t>(part)], 0, part);
        else
            SetNotified(mCurrentPreset.mId, 0, -1);
    }
    SendPresetManagerMessage(kMessagePresetSelected);
}

void IPresetManager::SetPartPresetName(const std::string& name, int32_t slot, int32_t part)
{
    if (part < 0)
        return;
    const auto p = static_cast<size_t>(part);
    if (slot > 0)
    {
        const auto n = static_cast<size_t>(slot);
        // A part that does not exist changes nothing, not even the modified flag.
        if (n - 1 >= mCurrentPreset.mNestedChildren.size() || p >= mCurrentPreset.mNestedChildren[n - 1].size())
            return;
        mCurrentPreset.mNestedChildren[n - 1][p].mName = name;
        mModified = true;
        if (!mListeners.empty() && n - 1 < mCurrentPreset.mChildren.size())
        {
            // Listeners get the child that holds the part as the identity and the renamed part as
            // an index. At slot 0, below, the identity is the renamed child itself.
            SetNotified(mCurrentPreset.mChildren[n - 1], slot, part);
            SendPresetManagerMessage(kMessagePresetSelected);
        }
        return;
    }
    if (p >= mCurrentPreset.mChildren.size())
        return;
    mCurrentPreset.mChildren[p].mName = name;
    mModified = true;
    if (!mListeners.empty())
    {
        SetNotified(mCurrentPreset.mChildren[p], 0, part);
        SendPresetManagerMessage(kMessagePresetSelected);
    }
}

void IPresetManager::SetCurrentIdentityForHost(const PresetDataId& id, int32_t hostProduct)
{
    // Read again below after mCurrentPreset has changed, so id must not refer to a member of
    // mCurrentPreset. If hostProduct is not a host, this copy is all that happens.
    mCurrentPreset.mId = id;
    if (!IsHostProduct(hostProduct))
        return;
    PresetDataId& current = mCurrentPreset.mId;
    if (!IsHostProduct(current.mInstrumentId))
        current.mMode = 0;
    // The preset's own product and version move to part 1 before the next lines overwrite them. An
    // id of product P placed in host H ends with part 1 at P and the instrument id at H.
    current.mInstrumentPart1 = current.mInstrumentId;
    current.mInstVersionPart1 = current.mInstrumentVersion;
    current.mInstrumentId = hostProduct;
    current.mInstrumentVersion = current.mVintrixVersionLast;
    if (current.mMode == 0)
    {
        // A single preset in a host has exactly two children here; further ones are dropped.
        if (mCurrentPreset.mChildren.size() != 2)
            mCurrentPreset.mChildren.resize(2);
        // The first child gets the identity as it was passed in, with its own product and version,
        // not the host identity made above. The second child is an empty identity.
        mCurrentPreset.mChildren[0] = id;
        mCurrentPreset.mChildren[1] = PresetDataId();
    }
}

std::vector<PresetDataId>& IPresetManager::GetEditedPartList()
{
    // For a child of a host preset the parts are its nested list, otherwise they are the children.
    // The result refers into mCurrentPreset, so resizing the lists can invalidate it. at() throws
    // when the nested lists have not been sized to the children.
    const auto e = mEditedSlot;
    if (IsHostProduct(mCurrentPreset.mId.mInstrumentId) && e >= 1 &&
        static_cast<size_t>(e) <= mCurrentPreset.mChildren.size())
        return mCurrentPreset.mNestedChildren.at(static_cast<size_t>(e - 1));
    return mCurrentPreset.mChildren;
}

namespace {
// The identity that belongs to the list from GetEditedPartList; both use the same condition and
// have to change together. In a host preset with two children, edited slot 2 gives the second
// child, while 0 or 3 gives the preset's own identity.
PresetDataId& EditedIdentity(PresetData& current, int32_t edited)
{
    if (IsHostProduct(current.mId.mInstrumentId) && edited >= 1 &&
        static_cast<size_t>(edited) <= current.mChildren.size())
        return current.mChildren[static_cast<size_t>(edited - 1)];
    return current.mId;
}
} // namespace

bool IPresetManager::ConvertToMulti()
{
    CLog::Log(kIPresetManagerChannel, kLogNotice, "Convert Single On Slot 1 To Multi ", mCurrentPreset.mId.ToString());
    AddUsageEvent("Multi", "Convert To Multi", 1);
    // Just the identity changes here. Children and parameters stay as they are, whereas
    // ConvertCurrentEditedPresetFromSingleToMulti also fills the part list.
    PresetDataId& id = mCurrentPreset.mId;
    id.mMode = 1;
    id.mTransientFlag1 = true;
    if ((id.mInstrumentId == 1 || id.mInstrumentId == 60) && id.mInstrumentPart1 != 0 && id.mInstrumentPart2 != 0 &&
        !id.mTransientFlag2)
        id.mTransientFlag2 = true;
    mModified = true;
    SendPresetManagerMessage(kMessageCurrentPresetChanged);
    return true;
}

bool IPresetManager::ConvertToSingle(int32_t slotRemoved)
{
    CLog::Log(kIPresetManagerChannel, kLogNotice, "Turn Multi to Single By removing slot ", slotRemoved);
    mCurrentPreset.mId.mMode = 0;
    // The preset takes the name of the child that remains: removing slot 2 keeps the first child's
    // name, any other value the second's. Without exactly two children the name stays.
    if (mCurrentPreset.mChildren.size() == 2)
        mCurrentPreset.mId.mName = mCurrentPreset.mChildren[slotRemoved == 2 ? 0 : 1].mName;
    SendPresetManagerMessage(kMessageCurrentPresetChanged);
    return true;
}

void IPresetManager::ConvertCurrentEditedPresetFromSingleToMulti(bool copyParameters)
{
    PresetDataId& q = EditedIdentity(mCurrentPreset, mEditedSlot);
    std::vector<PresetDataId>& list = GetEditedPartList();
    CLog::LogWithLocation("jucekorvanelib/src/Preset/IPresetManager", 564, __func__, kIPresetManagerChannel, kLogError,
                          "Convert Single To Multi ", q.ToString());
    if (q.mMode == 1)
        return;
    // The conversion and the parameters it copies are one undo step.
    IUndoSystem* undo = GetUndoSystem();
    // A step is opened just when there is an undo system and no transaction is running; otherwise
    // the changes join the open one.
    const bool grouped = undo != nullptr && !undo->IsInTransaction();
    if (grouped)
    {
        BeginUndoTransaction(0);
        undo->BeginTransaction("Convert to Multi", true);
    }
    // Copied before the mode is set to 1, so the parts keep the mode of the single preset.
    const PresetDataId copy = q;
    // Every part starts as the same preset; the product decides how many parts there are.
    list.assign(GetSlotCount(static_cast<uint32_t>(std::max(copy.mInstrumentId, 0))), copy);
    // When the list just filled is the children themselves, their number may have changed and the
    // nested lists have to match it again.
    if (mCurrentPreset.mChildren.size() != mCurrentPreset.mNestedChildren.size())
    {
        mCurrentPreset.mNestedChildren.clear();
        mCurrentPreset.mNestedChildren.resize(mCurrentPreset.mChildren.size());
    }
    EditedIdentity(mCurrentPreset, mEditedSlot).mMode = 1;
    if (copyParameters)
    {
        CheckPresetParamWrapper();
        mPresetParamWrapper->UseCategory2Source2();
        const int32_t count = static_cast<int32_t>(GetEditedPartList().size());
        // Part 0 already holds the original sound, so with four parts the copies go to 1, 2 and 3.
        for (int32_t i = 1; i < count; ++i)
            CopyPartParameters(0, i);
    }
    UpdatePresetModeParam(mEditedSlot);
    SendPresetManagerMessage(kMessageCurrentPresetChanged);
    // Closes what was opened above. A transaction that was already running is left to whoever
    // started it.
    if (grouped)
    {
        CancelUndoTransaction();
        undo->EndTransaction(true);
    }
}

void IPresetManager::ConvertCurrentEditedPresetFromMultiToSingle()
{
    PresetDataId& q = EditedIdentity(mCurrentPreset, mEditedSlot);
    CLog::LogWithLocation("jucekorvanelib/src/Preset/IPresetManager", 616, __func__, kIPresetManagerChannel, kLogError,
                          "Convert Multi To Single ", q.ToString());
    // Just the mode changes; the part list and the parameter values are kept.
    q.mMode = 0;
    UpdatePresetModeParam(mEditedSlot);
    SendPresetManagerMessage(kMessageCurrentPresetChanged);
}

namespace {
// Marks the edited slot as loading for the scope's life.
struct LoadingScope
{
    IPresetManager& manager;
    int32_t slot;
    LoadingScope(IPresetManager& m, int32_t s) : manager(m), slot(s) { manager.SetPresetLoading(true, slot); }
    // The destructor also runs on early returns and exceptions, for example when
    // CheckPresetParamWrapper throws, so the slot does not stay marked. Copying is deleted because
    // a copy would clear the mark too early.
    ~LoadingScope() { manager.SetPresetLoading(false, slot); }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;
};
} // namespace

bool IPresetManager::CopyPartParameters(int32_t fromPart, int32_t toPart)
{
    // Both parts count from 0 and lie in the edited slot; the result is the wrapper's answer.
    const int32_t s = mEditedSlot;
    LoadingScope loading(*this, s);
    CheckPresetParamWrapper();
    mPresetParamWrapper->UseCategory2Source2();
    return mPresetParamWrapper->CopyPartParameters(fromPart, toPart, s);
}

namespace {
// An undo step of its own for what the scope changes, unless one is open.
struct UndoGroupScope
{
    IUndoSystem* undo;
    bool open = false;
    UndoGroupScope(IUndoSystem* u, const std::string& name) : undo(u)
    {
        // With no undo system, or inside an open transaction, the scope does nothing, and its
        // destructor then ends nothing.
        if (undo != nullptr && !undo->IsInTransaction())
        {
            undo->BeginTransaction(name, true);
            open = true;
        }
    }
    ~UndoGroupScope()
    {
        if (open)
            undo->EndTransaction(false);
    }
    UndoGroupScope(const UndoGroupScope&) = delete;
    UndoGroupScope& operator=(const UndoGroupScope&) = delete;
};
} // namespace

bool IPresetManager::LoadPresetIntoPart(const PresetDataId& id, int32_t sourcePart, int32_t targetPart)
{
    const int32_t s = mEditedSlot;
    // Parts count from 0 but are shown from 1: loading "Bass" into part 0 is named "Single 1 Load
    // : Bass".
    UndoGroupScope group(GetUndoSystem(), "Single " + std::to_string(targetPart + 1) + " Load : " + id.mName);
    // Declared after the undo group and so destroyed before it: the loading mark is cleared while
    // the undo step is still open.
    LoadingScope loading(*this, s);
    CheckPresetParamWrapper();
    mPresetParamWrapper->UseCategory2Source2();
    auto [preset, read] = ReadPresetFromDatabase(id);
    // Leaves before a parameter or the part list has been touched.
    if (!read)
        return false;
    // A source part of -1 means the first part. The data is moved to the target part and then to
    // the edited slot before it is applied, because the ids below are those of that part in that
    // slot.
    preset.ConvertPresetChildXToChildY(sourcePart == -1 ? 0 : sourcePart, targetPart);
    preset.ConvertPresetToVintrixSlot(static_cast<unsigned>(s), 2);
    const auto ids = mPresetParamWrapper->GetPartParamIds(targetPart, s);
    const bool result = mPresetParamWrapper->ApplyPresetParams(ids, preset, s, 0);
    auto& list = GetEditedPartList();
    // The part takes its new identity just after a successful load, so a failure keeps the old
    // entry.
    if (result && targetPart >= 0 && static_cast<size_t>(targetPart) < list.size())
        list[static_cast<size_t>(targetPart)] = id;
    return result;
}

bool IPresetManager::LoadPreset(PresetData& preset, const PresetLoadRequest& request, int32_t)
{
    CheckPresetParamWrapper();
    const int32_t set = request.setIndex;
    const bool flag = IsControllerFlagA();
    // A failed load leaves the current preset and the browser's state as they were.
    if (!PresetLoader::LoadPreset(preset, request.slot, *mPresetParamWrapper, flag, set))
        return false;
    SetCurrentPreset(preset, request.path, request.slot);
    // Told last, so a browser that asks the manager already finds the new current preset.
    if (mBrowserController)
        mBrowserController->OnPresetLoaded(preset);
    return true;
}

// ---------------------------------------------------- saving

bool IPresetManager::SavePreset(const PresetData& preset, int32_t slot, bool makeCurrent)
{
    CheckPresetParamWrapper();
    mPresetParamWrapper->UseCategory2Source4B();
    // The values saved are the live ones from the wrapper. From the caller's preset come the
    // identity, the children and the nested children.
    PresetData p = mPresetParamWrapper->GetCurrentPresetData(slot);
    p.mId = preset.mId;
    // The identity is saved as the musician gave it: the artist typed in
    // the save popup (or kept from the preset being saved over) goes into
    // the file and the database row in every mode.
    if (mBrowserController)
        mBrowserController->OnBeforeSave(p);
    p.mChildren = preset.mChildren;
    p.mNestedChildren = preset.mNestedChildren;
    const PresetSaveResult r = SavePresetFileAndUpdatePresetList(p, slot, false, makeCurrent ? 1 : 0);
    if (r.ok && makeCurrent)
    {
        const PresetDataId& cur = mCurrentPreset.mId;
        // Worked out before SetCurrentPreset, because cur refers to the identity that call
        // overwrites. Saving over the same preset opens no undo transaction; a new name, pack or
        // product does.
        const bool same = p.mId.mName == cur.mName && p.mId.mPack == cur.mPack && p.mId.mInstrumentId == cur.mInstrumentId;
        if (!same)
            BeginUndoTransaction(0);
        SetCurrentPreset(p, fs::u8path(r.path).wstring(), slot);
        if (!same)
            EndUndoTransaction();
    }
    return r.ok;
}

PresetSaveResult IPresetManager::SavePresetFileAndUpdatePresetList(const PresetData& preset, int32_t slot,
                                                                   bool keepVersions, int32_t refresh)
{
    // Works on a copy: the flags, part info and versions set below do not reach the caller's
    // preset.
    PresetData p = preset;
    // The mode decides this, whatever the preset said: outside sound design mode a factory preset
    // is saved as a user preset.
    p.mId.mIsFactory = IsSoundDesignMode();
    // The conversion comes first, so the variation and part info are worked out for the content
    // that is saved.
    p.ConvertVintrixSlotToPluginSingle(static_cast<unsigned>(std::max(slot, 0)), false);
    p.UpdateVariationIndex();
    p.UpdatePartInfo();
    // With keepVersions the preset keeps the versions it came with, and no wrapper is needed for
    // the save.
    if (!keepVersions)
    {
        CheckPresetParamWrapper();
        mPresetParamWrapper->StampInstrumentVersions(p);
    }
    fs::path path;
    if (p.mId.mPlaylistPreset == 0)
    {
        const fs::path folder =
            mSaveRoot / GetProductDisplayName(static_cast<uint32_t>(std::max(p.mId.mInstrumentId, 0)), true);
        // A failed write returns here, so no row is made for a file that was not written.
        if (!p.SaveToFile(folder.string()))
        {
            CLog::LogWithLocation(__FILE__, 836, __func__, kIPresetManagerChannel, kLogError, "could not save to file ",
                                  p.mId.ToString());
            return {"", false};
        }
        // Built from the same identity and folder that SaveToFile was given.
        path = GetPresetFilePath(p.mId, folder, p.mId.mIsFactory);
    }
    else
    {
        if (mBrowserController && mBrowserController->HasPlaylistController())
            path = mBrowserController->GetPlaylistSelectedEntryPath();
        // A playlist preset is written over the file of the selected entry; with no such entry the
        // save fails.
        if (path.empty() || !p.SaveToFileFromFullPath(path.string()))
        {
            CLog::LogWithLocation(__FILE__, 850, __func__, kIPresetManagerChannel, kLogError, "could not save to file ",
                                  p.mId.ToString());
            return {"", false};
        }
    }
    if (mBrowserController)
    {
        mBrowserController->AddOrUpdatePreset(p.mId, path.string(), 0);
        // Refreshing is skipped for each preset of an import, as AddPresetsToDataBase refreshes
        // the filters once at the end.
        if (!mImporting)
        {
            mBrowserController->RefreshFilters(false);
            mBrowserController->UpdatePresetList(true, refresh != 0);
        }
    }
    mImporting = false;
    return {path.string(), true};
}

void IPresetManager::AddPresetsToDataBase(std::vector<PresetData>& presets, bool keepVersions)
{
    if (presets.empty())
        return;
    // The bank of the first preset is used for the whole group.
    std::string bank = presets.front().mId.mPack;
    if (mBrowserController)
    {
        for (const auto& preset : presets)
        {
            if (mBrowserController->ExistsInDatabase(preset.mId, false))
            {
                // One preset that already exists is enough to rename the bank for all of them,
                // which keeps the imported bank together.
                MakeUniqueBankName(bank);
                break;
            }
        }
    }
    try
    {
        const fs::path images = fs::path(Resources::GetInstance().GetSharedFolder()) / "images/hx8_images/packs";
        const fs::path staged = images / "__Bank_Image";
        // Runs after the bank has its final name, because the image is named after it. If the name
        // cannot serve as a single path component, the image stays staged.
        if (fs::exists(staged) && IsSafePathComponent(bank + ".png"))
            fs::rename(staged, images / (bank + ".png"));
    }
    catch (const std::exception& e)
    {
        // The image is optional: a failed rename is logged and the presets are still imported.
        CLog::LogWithLocation(__FILE__, 912, __func__, kIPresetManagerChannel, kLogError, "could not rename bank png file to ", bank,
                              ".png ", e.what());
    }
    for (auto& preset : presets)
    {
        // The final bank is set before the lookup, so the preset is compared under the identity it
        // will be saved with.
        preset.mId.mPack = bank;
        if (mBrowserController && mBrowserController->ExistsInDatabase(preset.mId, false))
            MakeUniquePresetName(preset.mId);
        preset.mId.mIsFactory = false;
        // Set again for each preset, because a successful save resets it.
        mImporting = true;
        // One failed preset is logged and the others still go on.
        if (!SavePresetFileAndUpdatePresetList(preset, 0, keepVersions, 0).ok)
            CLog::LogWithLocation(__FILE__, 929, __func__, kIPresetManagerChannel, kLogError, "Import : could not save to file ",
                                  preset.mId.ToString());
    }
    mImporting = false;
    if (mBrowserController)
        mBrowserController->RefreshFilters(true);
}

ExportResult IPresetManager::ExportPresets(const std::wstring& destination, std::vector<PresetData>& presets)
{
    // The preset being edited travels with its edited values, not with the
    // values of its file.
    if (mPresetParamWrapper)
    {
        mPresetParamWrapper->UseCategory2Source4B();
        const PresetDataId& current = mCurrentPreset.mId;
        for (PresetData& preset : presets)
        {
            // Pack and name decide the match, and the first one ends the search. The whole entry
            // in the caller's list is replaced, not just its values.
            if (preset.mId.mPack == current.mPack && preset.mId.mName == current.mName)
            {
                preset = mPresetParamWrapper->GetCurrentPresetData(0);
                break;
            }
        }
    }
    return Export(std::filesystem::path(destination), presets,
                  [this](PresetData& preset, std::vector<FileToExport>& files) {
                      // Called while exporting so that a preset can add files of its own; this
                      // class's CollectPresetFilesForExport adds none.
                      CollectPresetFilesForExport(preset, files, false);
                  });
}

void IPresetManager::MakeUniqueBankName(std::string& bank)
{
    const std::string base = WithoutNumberSuffix(bank);
    // A bank name not in use is kept, including a number it already has. Without a browser nothing
    // can be compared and the name also stays.
    for (int k = 1; mBrowserController && mBrowserController->HasPack(bank); ++k)
    {
        const std::string suffix = "_" + std::to_string(k);
        // The result is held to 24 bytes by shortening the base, not the number: a 24-byte base
        // keeps 22 with "_1" and 21 with "_10". The number replaces an old one, so a taken
        // "Bank_3" tries "Bank_1" first.
        const size_t keep = suffix.size() < 24 ? 24 - suffix.size() : 0;
        bank = base.substr(0, std::min(keep, base.size())) + suffix;
    }
}

void IPresetManager::MakeUniquePresetName(PresetDataId& id)
{
    // Works like the bank names but without a length limit: a taken "Lead" becomes "Lead_1", then
    // "Lead_2".
    const std::string base = WithoutNumberSuffix(id.mName);
    for (int k = 1; mBrowserController && mBrowserController->HasPresetName(id.mName); ++k)
        id.mName = base + "_" + std::to_string(k);
}

PresetSaveCheck IPresetManager::CheckPresetBeforeSave(const PresetDataId& id)
{
    // The first failed check decides the title and text returned: missing fields come first, then
    // the reserved bank, then the validity and characters of the bank, and last those of the
    // preset name. Nothing is looked up on disk or in the index.
    if (id.mName.empty())
        return {false, "Missing information", "Preset's name is mandatory"};
    if (id.mSoundDesigner.empty())
        return {false, "Missing information", "Author's name is mandatory"};
    if (id.mPack.empty())
        return {false, "Missing information", "Bank's name is mandatory"};
    if (id.mType.empty())
        return {false, "Missing information", "Type's name is mandatory"};
    // Compared without regard to case, so "FACTORY" is refused as well.
    if (!IsSoundDesignMode() && ToLower(id.mPack) == "factory")
        return {false, "Reserved bank name", id.mPack + " is a reserved bank name"};
    if (const NameValidity v = GetNameValidity(id.mPack); v != NameValidity::Valid)
        return {false, "Action canceled", GetNameValidityMessage(v, "bank")};
    if (const int32_t v = CheckFileNameCharacters(id.mPack); v != kFileNameCharactersValid)
        return {false, "Action canceled", GetFileNameCharactersMessage(v, "bank")};
    if (const NameValidity v = GetNameValidity(id.mName); v != NameValidity::Valid)
        return {false, "Action canceled", GetNameValidityMessage(v, "preset")};
    if (const int32_t v = CheckFileNameCharacters(id.mName); v != kFileNameCharactersValid)
        return {false, "Action canceled", GetFileNameCharactersMessage(v, "preset")};
    return {true, "", ""};
}

// ---------------------------------------------------- temporary files

bool IPresetManager::WriteTempPresetFile(std::string& out, const PresetData& preset,
                                         const std::vector<std::string>& names)
{
    // The names become path components below "tmp": only names that could be
    // saved as presets may, so none leads outside the folder.
    fs::path path = GetPresetFilesRoot() / TmpFolderName;
    // The names nest in the given order: a pack and a preset name give tmp/pack/name, with the
    // last one as the file.
    for (const std::string& name : names)
    {
        if (GetNameValidity(name) != NameValidity::Valid || CheckFileNameCharacters(name) != kFileNameCharactersValid ||
            !IsSafePathComponent(name))
        {
            CLog::Log(kIPresetManagerChannel, kLogError, "could not write temporary preset file: invalid name '", name, "'");
            return false;
        }
        path /= name;
    }
    std::error_code ec;
    // Just the folders are made here. The error code is not examined, because a folder that could
    // not be made shows up as a failed write below.
    fs::create_directories(path.parent_path(), ec);
    // Set before the write, so the path is filled in even when the write fails. An invalid name
    // returns earlier and leaves it unchanged.
    out = path.string();
    return PresetData::WritePresetFile(path, preset);
}

bool IPresetManager::WriteEditedToTempPresetFile(std::string& out)
{
    CheckPresetParamWrapper();
    const PresetData p = mPresetParamWrapper->GetCurrentPresetData(0);
    // Just the name is used, so the file lies directly in the temporary folder;
    // WritePresetToTempPresetFile adds a folder for the pack.
    return WriteTempPresetFile(out, p, {p.mId.mName});
}

bool IPresetManager::WriteSlotToTempPresetFile(std::string& out, int32_t slot)
{
    CheckPresetParamWrapper();
    PresetData p = mPresetParamWrapper->GetCurrentPresetData(slot);
    // Makes the slot's content a preset of its own; without this the file would hold it in the
    // slot layout.
    p.ConvertVintrixSlotToPluginSingle(static_cast<unsigned>(std::max(slot, 0)), false);
    return WriteTempPresetFile(out, p, {p.mId.mName});
}

bool IPresetManager::WritePresetToTempPresetFile(std::string& out, const PresetData& preset)
{
    return WriteTempPresetFile(out, preset, {preset.mId.mPack, preset.mId.mName});
}

bool IPresetManager::WriteFileSlotToTempPresetFile(std::string& out, int32_t slot, const std::string& file, int32_t part)
{
    PresetData p;
    // An unreadable file returns false and leaves out unchanged.
    if (!PresetData::ReadPresetFile(fs::u8path(file), p, kReadCheckFileSystem | kReadNormalize))
        return false;
    p.ConvertVintrixSlotToPluginSingle(static_cast<unsigned>(std::max(slot, 0)), part != 0);
    return WriteTempPresetFile(out, p, {p.mId.mPack, p.mId.mName});
}

// ---------------------------------------------------- queries

bool IPresetManager::PresetFileExists(const PresetDataId& id)
{
    const fs::path folder =
        GetPresetFilesRoot() / GetProductDisplayName(static_cast<uint32_t>(std::max(id.mInstrumentId, 0)), true);
    std::error_code ec;
    // With the error code form, a path that cannot be examined counts as missing instead of
    // throwing.
    return fs::exists(GetPresetFilePath(id, folder, id.mIsFactory), ec);
}

std::pair<PresetData, bool> IPresetManager::ReadPresetFromDatabase(const PresetDataId& id)
{
    // The second member tells whether the first one is usable. No browser, no path in the index
    // and an unreadable file all give false with an empty preset.
    if (!mBrowserController)
        return {PresetData(), false};
    const fs::path path = mBrowserController->GetPresetFilePath(id, true);
    if (path.empty())
        return {PresetData(), false};
    PresetData p;
    if (!PresetData::ReadPresetFile(path, p, kReadCheckFileSystem | kReadNormalize))
        return {PresetData(), false};
    return {p, true};
}

bool IPresetManager::IsPresetVersionSupported(const PresetData& preset, int32_t productId)
{
    if (productId == 0)
        return true;
    CheckPresetParamWrapper();
    if (productId == 60)
    {
        for (const auto& child : preset.mChildren)
        {
            // Instrument 0 marks an empty slot, which has no version to compare.
            if (child.mInstrumentId == 0)
                continue;
            const std::string v = mPresetParamWrapper->GetInstrumentVersion(child.mInstrumentId);
            if (v.empty())
                return true;
            // Equal versions are accepted: with 2.0.0 present, a child saved by 2.0.0 passes and
            // one saved by 2.1.0 makes the whole preset unsupported.
            if (VersionAStrictlyGreaterThanVersionB(child.mInstrumentVersion, v))
                return false;
        }
        return true;
    }
    const std::string v = mPresetParamWrapper->GetInstrumentVersion(preset.mId.mInstrumentId);
    // Without a known version for the instrument nothing can be compared, and the preset is
    // accepted.
    return v.empty() || !VersionAStrictlyGreaterThanVersionB(preset.mId.mInstrumentVersion, v);
}

// ---------------------------------------------------- mode files

PresetModeFlags ReadPresetModeFilesIn(const fs::path& folder)
{
    PresetModeFlags flags;
    std::error_code ec;
    const fs::path soundDesign = folder / "sounddesignmode.txt";
    flags.soundDesignFilePresent = fs::exists(soundDesign, ec);
    if (flags.soundDesignFilePresent)
    {
        std::ifstream is(soundDesign, std::ios::binary);
        const int first = is.get();
        // The first byte decides: "0" or "01" switches the mode off, anything else on. An empty
        // file gives end of file at once and also means on.
        flags.soundDesignMode = first == std::char_traits<char>::eof() || first != '0';
    }
    // The presence of the sound design file rules validator mode out, even when that file starts
    // with "0" and leaves its own mode off.
    flags.validatorMode = !flags.soundDesignFilePresent && fs::exists(folder / "validatormode.txt", ec);
    return flags;
}

PresetModeFlags ReadPresetModeFiles()
{
    const std::string& programData = Resources::GetInstance().GetProgramDataPath();
    // Without a program data folder there is nowhere to look, and the flags keep their initial
    // values.
    if (programData.empty())
        return {};
    return ReadPresetModeFilesIn(fs::path(programData) / "Korvane");
}

bool RemoveTempPresetFolder()
{
    std::error_code ec;
    const auto removed = fs::remove_all(fs::path(GetPresetsRootFolder()) / TmpFolderName, ec);
    // True means that something was deleted. A folder that was not there gives a count of 0 and so
    // false, as an error does; false alone does not tell the two apart.
    return !ec && removed != static_cast<std::uintmax_t>(-1) && removed > 0;
}

} // namespace Korvane::JuceKorvaneLib
