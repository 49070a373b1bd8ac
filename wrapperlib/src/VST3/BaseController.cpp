#include "wrapperlib/VST3/BaseController.h"
#include "wrapperlib/VST3/HostValuesAnnouncer.h"
#include "wrapperlib/KorvaneProcessor/UrlAudioStreamer.h"

#include <algorithm>
#include <set>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <functional>
#include <thread>

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "wrapperlib/KorvaneProcessor/AudioThreadReport.h"
#include "wrapperlib/KorvaneProcessor/Description/ContentLoader.h"
#include "wrapperlib/KorvaneProcessor/ProcessDataManager.h"
#include "wrapperlib/KorvaneProcessor/ProcessorsManager.h"
#include "wrapperlib/KorvaneProcessor/ProcessorsMixer.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/Params/BaseParameter.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/Params/VstParam.h"
#include "jucekorvanelib/Performance/PerformanceManagerImpl.h"
#include "jucekorvanelib/graphics/ALookAndFeel.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetFolders.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/UserPresets/BrowserPlaylists.h"
#include "jucekorvanelib/SoundStore/SoundStoreController.h"
#include "wrapperlib/VST3/EditorThreads.h"
#include "wrapperlib/VST3/HostIdentification.h"
#include "wrapperlib/VST3/MessageThread.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "wrapperlib/VST3/VuvivBaseView.h"
#include "wrapperlib/VST3/VuvivGuiBase.h"
#include "wrapperlib/VST3/PluginCompatibility.h"
#include "wrapperlib/VST3/OutputLimiter.h"
#include "wrapperlib/actions/SampleExportHelper.h"
#include "wrapperlib/actions/SamplesManager.h"
#include "basictools/CException.h"
#include "basictools/Features.h"
#include "basictools/FeaturesReader.h"
#include "basictools/Log.h"
#include "basictools/XmlTools.h"
#include "basictools/LogInit.h"
#include "basictools/MultiThreadLoader.h"
#include "basictools/Resources.h"
#include "basictools/SystemTools.h"
#include "basictools/Timing.h"
#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "platform/PathConversion.h"
#include "vst3support/ProcessDataHelpers.h"

namespace Korvane::WrapperLib {

using namespace Steinberg;

namespace {

int32_t gControllerCount = 0;
std::vector<const void*> gGuiInstances;
// The instrument's look-and-feel is asked for (an instance is registered)
// and was made the toolkit's default; process-wide, like the registrations,
// which the message thread also reads.
std::atomic<bool> gLookAndFeelWanted{false};
std::atomic<bool> gLookAndFeelInForce{false};
std::atomic<size_t> gRegisteredGuiInstances{0};

// The toolkit's own default look-and-feel again (message thread).
void TakeLookAndFeelOutOfForce()
{
    if (gLookAndFeelInForce.exchange(false))
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

// See MessageThread::RunAwayFromCallbacks.
template <typename Work>
bool RunAwayFromMessageThread(Work&& work)
{
    return MessageThread::RunAwayFromCallbacks(std::function<void()>(std::forward<Work>(work)));
}

// Deletes an object that the message thread may be using. When the message
// manager's lock cannot be had in time the object is left alive rather than
// pulled from under the message thread.
template <typename T>
void DeleteAwayFromMessageThread(std::unique_ptr<T>& object)
{
    if (!object)
        return;
    if (RunAwayFromMessageThread([&object] { object.reset(); }))
        return;
    CLog::Log("internal", kLogError, "message thread busy: an object is left alive at terminate");
    (void)object.release();
}

// The product's feature switches: "features.xml" in the "Shared" folder
// beside the resources folder, or, in a working copy (resources inside a
// "data" folder), beside that "data" folder. A missing or unreadable file
// leaves every feature off.
void LoadProductFeatures(const std::string& productName)
{
    const std::string resourcesFolder = Resources::GetInstance().GetResourcesFolder();
    if (resourcesFolder.empty())
        return;
    std::string folder;
    if (!GetParentOfDataFolder(resourcesFolder, folder))
        folder += "\\Shared";
    const std::filesystem::path file(Platform::ToNativePath(folder + "\\features.xml"));
    SetEnabledFeatures(ReadFeatures(file.wstring(), productName));
}

} // namespace

// --- BaseControllerInitFirst ---

BaseControllerInitFirst::BaseControllerInitFirst()
{
    if (gControllerCount++ == 0)
        juce::MessageManager::getInstance();
}

BaseControllerInitFirst::~BaseControllerInitFirst()
{
    if (--gControllerCount == 0)
    {
        // The toolkit's desktop goes, with the default it had.
        gLookAndFeelInForce = false;
        if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
            mm->setCurrentThreadAsMessageThread();
        juce::DeletedAtShutdown::deleteAll();
        juce::MessageManager::deleteInstance();
    }
}

int32_t BaseControllerInitFirst::GetCount()
{
    return gControllerCount;
}

// --- BaseController ---

std::string BaseController::ProductNameFromModulePath(const std::string& modulePath)
{
    return Korvane::ProductNameFromModulePath(modulePath);
}

BaseController::BaseController()
    : mMainSlot0(this, &mNotifier, &parameters, false),
      mMainSlot1(this, &mNotifier, &mParametersSet1, true)
{
    for (uint32_t set = 0; set < mMainSlotHandles.size(); ++set)
        mMainSlotHandles[set] = MakeSlotHandle(*this, &mNotifier, 0, set);
    if (!InstrumentParamDescArray::Get().HasInstrumentParamDesc(kProductInstrumentId))
        InstrumentParamDescArray::Get().AddInstrumentParamDesc(kProductInstrumentId);
    mProductName = ProductNameFromModulePath(GetDyLibFullPath());
    mPerformance = std::make_shared<JuceKorvaneLib::Performance::PerformanceManagerImpl>(PluginIdentity::kDisplayName);
    const bool firstLogStart = InitLogOnce();
    mLogStarted = true;
    if (firstLogStart)
    {
        // The first controller of the process measures how long the module
        // took to reach its first message-thread task.
        std::weak_ptr<JuceKorvaneLib::Performance::IPerformanceManager> recorder = mPerformance;
        juce::MessageManager::callAsync([recorder] {
            if (auto performance = recorder.lock())
                performance->SetNamedValue("Boot first message", "s",
                                           static_cast<float>(JuceKorvaneLib::Performance::SecondsSinceModuleLoad()));
        });
    }
    CLog::Log("init", kLogDebug, "BaseController::BaseController");
    AddPresetListener(this);
    FindDescriptionFiles(mProductName);
    // The first instance of the process reads the feature switches that the
    // description files' expressions test; later ones keep that set.
    if (firstLogStart)
        LoadProductFeatures(mProductName);
    Resources& resources = Resources::GetInstance();
    // The maker's folder under the program-data folder (a path of this
    // system's separators).
    mAccessibilityStateFilePath =
        (std::filesystem::path(resources.GetProgramDataPath()) / "Korvane" / "AccessibilityState.txt").string();
}

BaseController::~BaseController()
{
    CLog::Log("exit", kLogDebug, "BaseController::~BaseController FirstCtorLastDtor::Id ", GetLogStartCount());
    // The controller hears its reserved parameters until here: its members
    // go away before its listener base does.
    StopListening();
    // The host lets go of the editor before it terminates the instance; a
    // view still known here is reported and left alone.
    if (GetPlugView() != nullptr)
        CLog::Log("internal", kLogError, "Condition failed  => mPlugView == 0\nin file : ",
                  CLog::ShortName(__FILE__, "/\\"), ":", __LINE__, "\nPlugView should have been reset in terminate");
    ReleaseRemoteController();
    ReleaseEngineSide();
    DeleteAwayFromMessageThread(mMessageListener);
    if (mMessageThreadAcquired)
    {
        MessageThread::Release();
        mMessageThreadAcquired = false;
    }
    // The editor's widgets leave the undo system's listeners when they are
    // destroyed: the editor goes before the members, which the undo system
    // is one of.
    mNksColourTimer.reset();
    mEditor.reset();
    mPerformance.reset();
    if (mLogStarted)
        ReleaseLog();
}

void BaseController::FindDescriptionFiles(const std::string& productName)
{
    std::string base = productName;
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos)
        base.resize(dot);
    Resources& resources = Resources::GetInstance();
    resources.EnsureInitialized();
    std::string folder;
    const std::string description = base + ".xml";
    // The instrument description is required: a miss is logged as a warning.
    if (resources.FindFile(description, folder, true))
        mDescriptionFilePath = Platform::ToNativePath(folder + description);
    else
        CLog::Log("description", kLogError, "[XML] Parameter XML file not found : ", description);
    const std::string actions = base + "_actions.xml";
    if (resources.FindFile(actions, folder))
        mActionsFilePath = Platform::ToNativePath(folder + actions);
    else
        CLog::Log("description", kLogNotice, "There's no parameter actions XML.");
    for (MainSlot* slot : {&mMainSlot0, &mMainSlot1})
        slot->SetActionsFilePath(mActionsFilePath);
    const std::string gui = base + "_gui.xml";
    if (resources.FindFile(gui, folder))
    {
        mGuiFilePath = Platform::ToNativePath(folder + gui);
        mMainSlot0.SetGuiFilePath(mGuiFilePath);
        mMainSlot1.SetGuiFilePath(mGuiFilePath);
    }
    else
        CLog::Log("description", kLogError, "[XML] GUI XML file not found: ", gui);

    if (mDescriptionFilePath.empty())
        return;
    const std::filesystem::path resourcesFolder = std::filesystem::path(mDescriptionFilePath).parent_path();
    std::error_code ec;
    const auto midi = resourcesFolder / "controllers" / "controllers.prefmidi.xml";
    const auto midiCommon = resourcesFolder / "controllers" / "controllers-common.prefmidi.xml";
    if (std::filesystem::exists(midi, ec))
        mMidiControllersFilePath = midi.string();
    else if (std::filesystem::exists(midiCommon, ec))
        mMidiControllersFilePath = midiCommon.string();
    else
        mMidiControllersFilePath.clear();
    CLog::Log("description", kLogNotice, "Set Resources Folder to : ", resourcesFolder.string());
    resources.SetResourcesFolder(resourcesFolder.string() + "/");
    // The preferences live in the product's own folder under the
    // program-data folder, beside its other per-user files: the installed
    // bundle is only read.
    const std::string userFolder = JuceKorvaneLib::GetUserProductFolder();
    for (MainSlot* slot : {&mMainSlot0, &mMainSlot1})
    {
        slot->GetPreferences().SetFilePath((resourcesFolder / "").string());
        slot->GetPreferences().SetUserFolder(userFolder);
    }
}

tresult BaseController::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, Vst::IMidiMapping::iid))
    {
        addRef();
        *obj = static_cast<Vst::IMidiMapping*>(this);
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, nks::INKS1Plugin::iid))
    {
        addRef();
        *obj = static_cast<nks::INKS1Plugin*>(this);
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, nks::INKSMetadataPlugin::iid))
    {
        addRef();
        *obj = static_cast<nks::INKSMetadataPlugin*>(this);
        return kResultOk;
    }
    return SingleComponentEffect::queryInterface(iid, obj);
}

void BaseController::RegisterGuiInstance(const void* key)
{
    if (gGuiInstances.empty())
    {
        CLog::Log("gui", kLogNotice, "JUCE INITIALIZE GUI");
        // The instrument's look-and-feel becomes the toolkit's default when
        // an editor opens the display (PutLookAndFeelInForce): a host that
        // never opens an editor never connects to the display.
        gLookAndFeelWanted = true;
    }
    else
        CLog::Log("gui", kLogError, "JUCE already initialized, ", gGuiInstances.size(), " running.");
    gGuiInstances.push_back(key);
    gRegisteredGuiInstances = gGuiInstances.size();
}

void BaseController::PutLookAndFeelInForce()
{
    // Asked at each opening: the toolkit's desktop, and its default with it,
    // is made again after the last controller of a burst goes.
    if (!gLookAndFeelWanted)
        return;
    auto& lookAndFeel = JuceKorvaneLib::ALookAndFeel::GetInstance();
    if (&juce::LookAndFeel::getDefaultLookAndFeel() != &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
    gLookAndFeelInForce = true;
}

void BaseController::OnLastGuiBuilderGone()
{
    // A registered instance keeps the look-and-feel for its next editor: it
    // goes at the last unregistration.
    if (gRegisteredGuiInstances > 0)
        return;
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->isThisTheMessageThread())
        TakeLookAndFeelOutOfForce();
    JuceKorvaneLib::ALookAndFeel::Destroy();
}

void BaseController::UnregisterGuiInstance(const void* key)
{
    auto it = std::find(gGuiInstances.begin(), gGuiInstances.end(), key);
    if (it != gGuiInstances.end())
        gGuiInstances.erase(it);
    if (gGuiInstances.capacity() > 2 * gGuiInstances.size())
        gGuiInstances.shrink_to_fit();
    gRegisteredGuiInstances = gGuiInstances.size();
    if (!gGuiInstances.empty())
        CLog::Log("gui", kLogError, "JUCE shutdowned asked, still ", gGuiInstances.size(), " running.");
    else
    {
        CLog::Log("gui", kLogNotice, "JUCE SHUTDOWN GUI ", 0, " instance");
        gLookAndFeelWanted = false;
        // Where the toolkit's components live, so that none draws meanwhile.
        // An editor kept beyond its instance (its builder lives) keeps them
        // until its builder goes.
        RunOnGuiThread([] {
            if (gRegisteredGuiInstances > 0 || GuiBuilder::GetLiveCount() > 0)
                return;
            TakeLookAndFeelOutOfForce();
            JuceKorvaneLib::ALookAndFeel::Destroy();
            JuceKorvaneLib::KorvaneImageManager::Destroy();
        });
    }
}

tresult BaseController::initialize(FUnknown* context)
{
    if (mInitialised && IsNativeVst3Host())
        return kResultOk;
    CLog::Log("init", kLogDebug, "BaseController::initialize");
    CLog::Log("description", kLogNotice, "VST3 64 bits");
    try
    {
        RegisterGuiInstance(this);
        if (!mMessageThreadAcquired)
        {
            MessageThread::Acquire(context);
            mMessageThreadAcquired = true;
        }
        DeleteAwayFromMessageThread(mMessageListener);
        mMessageListener = std::make_unique<BaseControllerMessageListener>(this);
        // Made anew: a terminate closed the one of an earlier initialize.
        mHostValuesAnnouncer =
            std::make_unique<HostValuesAnnouncer>([this] { RestartHostComponent(Vst::kParamValuesChanged); });
        mMessageListener->postMessage(new juce::Message());
        mNotifiers->GetFlags()[1] = 0;
        // The output MIDI manager, which reads its controllers once the
        // instrument's parameters exist. An instance that holds a host
        // context already is refused just below: it keeps the manager it
        // runs with.
        if (hostContext == nullptr)
            CreateOutputMidiManager();
        mProductInstrumentId = kProductInstrumentId;
        if (hostContext != nullptr)
            return kResultFalse;
        if (SingleComponentEffect::initialize(context) != kResultOk)
            return kResultFalse;
        if (IsNativeVst3Host())
            SetNKSHost(context);

        // The preferences are the user's; only without a program-data folder
        // does the "tmp" folder of the resources folder hold them.
        std::error_code ec;
        const std::string resources = Platform::ToNativePath(Resources::GetInstance().GetResourcesFolder());
        if (!resources.empty() && !mMainSlot0.GetPreferences().UsesUserFile())
        {
            const auto tmp = std::filesystem::path(resources) / "tmp";
            if (!std::filesystem::create_directory(tmp, ec) && !std::filesystem::is_directory(tmp))
                throw std::filesystem::filesystem_error("boost::filesystem::create_directory", tmp, ec);
        }
        if (mMainSlot0.GetPreferences().UsesUserFile())
            CLog::Log("init", kLogNotice, "Preferences are kept in ", mMainSlot0.GetPreferences().GetUserFilePath());

        // The preset manager over the presets root, and its browser.
        CreatePresetManager();
        // The controller keyboard's manager, whose screens read that browser.
        SetUpOutputHWManager();

        mHostName.clear();
        Vst::IHostApplication* app = nullptr;
        if (context != nullptr &&
            context->queryInterface(Vst::IHostApplication::iid, reinterpret_cast<void**>(&app)) == kResultOk &&
            app != nullptr)
        {
            Vst::String128 name{};
            if (app->getName(name) == kResultOk)
            {
                name[127] = 0;
                mHostName = juce::String(juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(name))).toStdString();
            }
            app->release();
        }

        // Read the instrument description (once per process). Its
        // non-automatable parameters are flagged as Studio One needs them.
        ContentLoader::SetHostIsStudioOne(GetHostType() == kStudioOneHostCode);
        // The controllers the user can choose, each once: the items of "MIDI
        // Controller" and the controllers a mapping description's layouts
        // may name.
        std::vector<std::string> controllerNames;
        for (std::string& name : ReadSelectableControllerNames(FindControllerFiles()))
            if (std::find(controllerNames.begin(), controllerNames.end(), name) == controllerNames.end())
                controllerNames.push_back(std::move(name));
        {
            const std::string fileName = std::filesystem::path(mDescriptionFilePath).filename().string();
            CTiming timing("Read Parameter XML " + fileName, kLogNotice, "timing");
            mContentLoader = CreateContentLoader(mProductInstrumentId, 1, controllerNames);
            const int32_t status = MultiThreadLoader::Load(*mContentLoader, mDescriptionFilePath);
            if (InstrumentParamDescArray::Get().HasInstrumentParamDesc(mProductInstrumentId))
                mResourcesVersion =
                    InstrumentParamDescArray::Get().GetInstrumentParamDesc(mProductInstrumentId).GetInstrumentVersion();
            if (status == MultiThreadLoader::kFailed || mDescriptionFilePath.empty())
            {
                CLog::Log("init", kLogError, "The instrument description could not be read: ", mDescriptionFilePath);
                return kResultFalse;
            }
        }
        IParametersModifier& modifier = *this;
        const bool defaultPresetFound = modifier.InitDefaultPreset("");

        // The main slot: its parameter objects, reserved ids and preferences.
        if (mSlotInfo[0].mInstrumentId == 0)
            mSlotInfo[0].mInstrumentId = mProductInstrumentId;
        mSlotInfo[1].mInstrumentId = mSlotInfo[0].mInstrumentId;
        if (mMainSlot0.LoadInstrument(static_cast<uint32_t>(mSlotInfo[0].mInstrumentId)))
        {
            FillReservedIds(static_cast<uint32_t>(mSlotInfo[0].mInstrumentId), mReservedIds[0], 0);
            mMainSlot1.LoadInstrument(static_cast<uint32_t>(mSlotInfo[1].mInstrumentId));
            FillReservedIds(static_cast<uint32_t>(mSlotInfo[1].mInstrumentId), mReservedIds[1], 0);
            RegisterReservedParamReactions();
        }
        LoadMainSlotPreferences();
        // Before any host call can automate a parameter.
        mCoalescedChanges.Reserve(static_cast<uint32_t>(mMainSlot0.GetVstParamCount()));

        // The mappings of macros and controls; the layouts of the mapping
        // description are checked against the known controllers.
        {
            std::lock_guard<std::recursive_mutex> lock(mHostCallMutex);
            mParamMappingMgr.mMidiControllerNames = std::move(controllerNames);
            // A mapping description that cannot be read leaves the
            // instrument without its macros: the instance does not start.
            if (!mParamMappingMgr.Initialize(mPresetManager.get(), mSlotInfo[0].mInstrumentId))
            {
                CLog::Log("init", kLogError, "The mapping description could not be read");
                return kResultFalse;
            }
            mParamMappingMgr.InitializeSlot(0, mSlotInfo[0].mInstrumentId);
            mParamMappingMgr.SwapSlotMappings(0);
            // Until the start-up selection has run, in message order after
            // the selections that initialize's own changes bring about.
            mParamMappingMgr.mKeepMacroPositions = true;
        }

        CreateUnitsAndProgramLists();
        if (!InitProcessing())
            return kResultFalse;
        const auto setUpSlotEngine = [this] {
            // While the slot's engine is set up, a GUI counts as being built
            // and the host is not told of title changes.
            mSlotSetUpInProgress = true;
            struct ClearSetUp
            {
                bool& flag;
                ~ClearSetUp() { flag = false; }
            } clearSetUp{mSlotSetUpInProgress};
            if (!UpdateSlotInstruments())
                CLog::Log("init", kLogError, "The engine parameters could not all be bound");
        };
        // A default preset sets the engine up as it is applied; without one
        // the engine is set up here.
        if (!defaultPresetFound)
            setUpSlotEngine();
        // The default preset plays from the start (from the product's first
        // channel variation); the preferences apply over it.
        mCurrentVariation = JuceKorvaneLib::InitialProductVariation(mProductInstrumentId);
        if (defaultPresetFound)
        {
            // The mappings select their slot once the default preset is in
            // (the start-up selection below), not while it is applied.
            mPresetManager->GetCurrentPreset().mId = mDefaultPreset.mId;
            mParamMappingMgr.mSlotSelectionLocked = true;
            try
            {
                mDefaultPresetApplied = setStateFromPresetData(mDefaultPreset, true);
            }
            catch (...)
            {
                mParamMappingMgr.mSlotSelectionLocked = false;
                throw;
            }
            mParamMappingMgr.mSlotSelectionLocked = false;
            // A default preset that does not apply still leaves an engine
            // that plays.
            if (!mDefaultPresetApplied)
                setUpSlotEngine();
        }
        LockSlotProcessing(true, 0);
        try
        {
            mMainSlot0.ApplyPreferences();
        }
        catch (...)
        {
            LockSlotProcessing(false, 0);
            throw;
        }
        LockSlotProcessing(false, 0);
        mHostCode = GetHostType();
        mHostKind = HostKindFromCode(mHostCode);
        if (mProcessDataManager)
            ApplyHostEngineSettings(*mProcessDataManager, mHostCode, IsNativeVst3Host());

        if (auto id = InstrumentParamDescArray::Get().GetParamIdFromName(mProductInstrumentId, "Panic"))
            mPanicParamId = static_cast<int32_t>(*id);
        LoadMidiConfigurations();
        // A keyboard on the controllers' port hears that the instrument is there.
        if (mOutputHW)
            mOutputHW->SendSoftConnect(true);
        // The keyboard's filter display starts on its first page.
        mPresetManager->SetReservedParam12FromIndex(0.0f);
        StartupHook();
        mInitialised = true;
        mActive = true;
        mParamMappingMgr.mReady = true;
        mTerminating.exchange(false);
        mPresetManager->RefreshPresetPopupMenus();
        // The macros and controls take their default destinations, on the
        // message thread where the mapping manager works, after the default
        // preset's values. Hosts read values right after initialize: wait
        // (bounded) until the load is done.
        const uint32_t selections = mParamMappingMgr.mSlotSelections.load();
        PostListenerMessage(BaseControllerMessageListener::kSelectMappingSlot, 0, kStartupSelection, 0.0f);
        for (int waited = 0; waited < 2000 && mParamMappingMgr.mSlotSelections.load() == selections; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ActivatePartSlots();
        // The browser's MIDI focus button starts released (the browser
        // controller is there by now: without it initialize fails).
        if (mPresetManager)
            mPresetManager->GetPresetBrowserController().SetMidiFocusState(0);
        RestoreAccessibilityState();
        HandHostInformationToPresetManager();
        CLog::Log("init", kLogDebug, "BaseController::initialize done");
        return kResultOk;
    }
    catch (const std::exception& e)
    {
        CLog::Log("internal", kLogError, "assert fail  => false\nat file : ", CLog::ShortName(__FILE__, "/\\"), ":",
                  __LINE__, "\n", e.what());
        return kResultFalse;
    }
    catch (...)
    {
        CLog::Log("internal", kLogError, "assert fail  => false\nat file : ", CLog::ShortName(__FILE__, "/\\"), ":",
                  __LINE__, "\nfalse");
        return kResultFalse;
    }
}

void BaseController::ReleaseEngineSide()
{
    // The data manager's timer runs its callback on the message thread
    // outside the timer list's lock: a host thread that tears the engine
    // side down must not pull the manager from under that callback.
    DeleteAwayFromMessageThread(mProcessDataManager);
    mProcessorsMixer.reset();
    mProcessorsManager.reset();
}

void BaseController::StopMessageThreadWork()
{
    mTerminating.exchange(true);
    if (mMessageThreadWorkStopped.exchange(true))
        return;
    // When the module runs its own message thread, the host's thread tears
    // the controller down while that thread may still carry changes posted
    // to it (by initialize, the hardware link, the host). The changes posted
    // so far are let through first; from then on nothing of this controller
    // runs on the message thread beside the teardown.
    WaitForPostedHostCalls();
    // A preset's second load step posted to the message thread would notify
    // listeners and reload samples that the teardown takes apart: none runs
    // from here on (switched off where no message is being handled).
    if (mPresetManager && !RunAwayFromMessageThread([this] { mPresetManager->StopPostedSteps(); }))
    {
        mPresetManager->StopPostedSteps();
        CLog::Log("internal", kLogError, "message thread busy: a preset load step may still run at terminate");
    }
}

tresult BaseController::terminate()
{
    CLog::Log("exit", kLogDebug, "BaseController::terminate");
    StopMessageThreadWork();
    if (mMessageListener != nullptr)
        mMessageListener->Close();
    // The data manager's timer delivers the engine's values on the message
    // thread into the parameters, their notifier and the mappings' listeners:
    // it is stopped where no tick can be under way, before any of them is
    // taken apart, and outside the host-call lock, which the message thread
    // may be waiting for.
    if (mProcessDataManager)
        mProcessDataManager->SetParamMappingMgr(nullptr);
    if (mProcessDataManager &&
        !RunAwayFromMessageThread([this] { mProcessDataManager->StopDeliveries(); }))
        CLog::Log("internal", kLogError, "message thread busy: engine values may still arrive at terminate");
    try
    {
        SendClosingTextToKeyboard();
    }
    catch (const std::exception& e)
    {
        CLog::Log("exit", kLogError, "The closing text could not reach the keyboard: ", e.what());
    }
    try
    {
        if (mOutputMidi)
            mOutputMidi->RunAllOnCloseActions();
    }
    catch (const std::exception& e)
    {
        CLog::Log("exit", kLogError, "The controllers' closing actions failed: ", e.what());
    }
    ReleaseOutputMidiManager();
    ReleaseRemoteController();
    tresult result = kResultFalse;
    try
    {
        // The editor's widgets follow the parameters, the browsers and the
        // mappings taken down below: the part slots' GUIs, the main slot's
        // builder and the view component go first.
        ReleasePartGUIs();
        DestroyEditor();
        {
            std::lock_guard<std::recursive_mutex> lock(mHostCallMutex);
            mParamMappingMgr.Terminate();
        }
        ReleaseFeedbackStreams();
        ReleasePresetManager();
        ReleaseEngineSide();
        mContentLoader.reset();
        // Nothing follows this instance's parameters any more.
        mNotifier.Close();
        // Every slot's preference parameters are kept as they stand (a
        // host state sets them without storing them); an instance that never
        // finished its start keeps the file as it was read.
        if (mInitialised)
        {
            for (uint32_t slot = 0; slot < GetSlotCount(); ++slot)
                SendParamsToSlotProcessor(slot, std::nullopt);
        }
        else if (mSlotInfo[0].mInstrumentId != 0)
        {
            mMainSlot0.SavePreferences();
        }
        for (int set = 0; set < 2; ++set)
        {
            GetSlot(0, static_cast<uint32_t>(set)).first->Clear();
            mSlotInfo[set].mInstrumentId = 0;
            mSlotInfo[set].mInstrumentUI.clear();
        }
        for (Vst::ProgramList* list : programLists)
            if (list != nullptr)
                list->removeDependent(this);
        CLog::Log("exit", kLogDebug, "BaseController::terminate done");
        // The host's keys are no longer ours to light.
        mNksColourTimer.reset();
        SetNKSHost(nullptr);
        result = SingleComponentEffect::terminate();
        mDefaultPreset = JuceKorvaneLib::PresetData();
        mInitialised = false;
        mActive = false;
    }
    catch (const std::exception& e)
    {
        CLog::Log("internal", kLogError, "could not terminate with exception : ", e.what());
    }
    catch (...)
    {
        CLog::Log("internal", kLogError, "could not terminate");
    }
    if (result == kResultFalse)
    {
        try
        {
            SingleComponentEffect::terminate();
        }
        catch (...)
        {
        }
    }
    // Whatever still follows a parameter forgets this instance's notifier
    // (also when the steps above were cut short): a listener that goes away
    // later has nothing left to leave.
    mNotifier.Close();
    // As the SDK's terminate: the host's handler is let go, after the last
    // restart request.
    if (mHostValuesAnnouncer)
        mHostValuesAnnouncer->Close();
    mHostHandler.Reset();
    UnregisterGuiInstance(this);
    return result;
}

// --- the host's component handler ---

tresult BaseController::setComponentHandler(Vst::IComponentHandler* handler)
{
    mHostHandler.Set(handler);
    // The instance opened on its init preset, whose values are not the
    // parameters' defaults, before the host could be told: a host that
    // starts from the defaults it lists (and hands them to the processing)
    // reads the values again once it is done setting the instance up.
    if (handler == nullptr || !mInitialised || mMessageListener == nullptr)
        return kResultTrue;
    bool awayFromDefaults = false;
    for (int32 i = 0; i < parameters.getParameterCount() && !awayFromDefaults; ++i)
        if (Vst::Parameter* p = parameters.getParameterByIndex(i))
            awayFromDefaults = p->getNormalized() != p->getInfo().defaultNormalizedValue;
    if (awayFromDefaults)
        mMessageListener->postMessage(new BaseControllerMessageListener::PostMessageToMessageQueue(
            BaseControllerMessageListener::kAnnounceParamValues, 0, 0, ParamValue(0.0f)));
    return kResultTrue;
}

tresult BaseController::beginEdit(Vst::ParamID id)
{
    return mHostHandler.Call([id](const HostComponentHandler::Handlers& h) { return h.handler->beginEdit(id); },
                             kResultFalse);
}

tresult BaseController::performEdit(Vst::ParamID id, Vst::ParamValue valueNormalized)
{
    return mHostHandler.Call(
        [id, valueNormalized](const HostComponentHandler::Handlers& h) {
            return h.handler->performEdit(id, valueNormalized);
        },
        kResultFalse);
}

tresult BaseController::endEdit(Vst::ParamID id)
{
    return mHostHandler.Call([id](const HostComponentHandler::Handlers& h) { return h.handler->endEdit(id); },
                             kResultFalse);
}

tresult BaseController::startGroupEdit()
{
    return mHostHandler.Call(
        [](const HostComponentHandler::Handlers& h) {
            return h.handler2 ? h.handler2->startGroupEdit() : tresult(kNotImplemented);
        },
        kNotImplemented);
}

tresult BaseController::finishGroupEdit()
{
    return mHostHandler.Call(
        [](const HostComponentHandler::Handlers& h) {
            return h.handler2 ? h.handler2->finishGroupEdit() : tresult(kNotImplemented);
        },
        kNotImplemented);
}

tresult BaseController::setDirty(TBool state)
{
    return mHostHandler.Call(
        [state](const HostComponentHandler::Handlers& h) {
            return h.handler2 ? h.handler2->setDirty(state) : tresult(kNotImplemented);
        },
        kNotImplemented);
}

tresult BaseController::requestOpenEditor(FIDString name)
{
    return mHostHandler.Call(
        [name](const HostComponentHandler::Handlers& h) {
            return h.handler2 ? h.handler2->requestOpenEditor(name) : tresult(kNotImplemented);
        },
        kNotImplemented);
}

tresult BaseController::notifyUnitSelection()
{
    return mHostHandler.Call(
        [this](const HostComponentHandler::Handlers& h) {
            FUnknownPtr<Vst::IUnitHandler> units(h.handler);
            return units ? units->notifyUnitSelection(selectedUnit) : tresult(kResultFalse);
        },
        kResultFalse);
}

tresult BaseController::notifyProgramListChange(Vst::ProgramListID listId, int32 programIndex)
{
    return mHostHandler.Call(
        [listId, programIndex](const HostComponentHandler::Handlers& h) {
            FUnknownPtr<Vst::IUnitHandler> units(h.handler);
            return units ? units->notifyProgramListChange(listId, programIndex) : tresult(kResultFalse);
        },
        kResultFalse);
}

void BaseController::update(FUnknown* changedUnknown, int32 /*message*/)
{
    if (auto* list = FCast<Vst::ProgramList>(changedUnknown))
        notifyProgramListChange(list->getID(), Vst::kAllProgramInvalid);
}

tresult BaseController::RestartHostComponent(int32 flags)
{
    return mHostHandler.Call(
        [flags](const HostComponentHandler::Handlers& h) { return h.handler->restartComponent(flags); },
        kResultFalse);
}

int32_t BaseController::HostKindFromCode(int32_t code)
{
    if (code >= 1 && code <= 4)
        return 1;
    switch (code)
    {
    case 7: return 2;
    case 15: return 3;
    case 22: case 23: case 24: case 25: case 26: case 27: return 4;
    case 11: case 12: return 5;
    case 38: return 6;
    case 13: return 7;
    case 21: return 10;
    case 14: return 11;
    default: return 0;
    }
}

void BaseController::FocusEditor()
{
    // The editor's keys (the computer keyboard's notes, the preset steps)
    // reach the view that holds the editor's component: it takes the focus
    // itself, so that no text field inside the editor takes it in its place.
    GuiViewComp* comp = GetViewComponent();
    juce::Component* editor = GetPlugView();
    if (comp == nullptr || editor == nullptr || !editor->isParentOf(comp))
        return;
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != nullptr && (focused == editor || editor->isParentOf(focused)))
    {
        if (mMessageListener != nullptr)
            mMessageListener->stopTimer(BaseControllerMessageListener::kKeyboardFocusTimer);
        return;
    }
    if (editor->isShowing())
        editor->grabKeyboardFocus();
}

void BaseController::StartEditorFocusTimer()
{
    if (mMessageListener != nullptr)
        mMessageListener->startTimer(BaseControllerMessageListener::kKeyboardFocusTimer, 50);
}

void BaseController::ClearUnitsAndProgramLists()
{
    for (Vst::ProgramList* list : programLists)
        if (list != nullptr)
            list->removeDependent(this);
    programLists.clear();
    programIndexMap.clear();
    units.clear();
}

void BaseController::CreateUnitsAndProgramLists()
{
    // A second initialize builds the same units again, not beside the first ones.
    ClearUnitsAndProgramLists();
    addUnit(new Vst::Unit(STR16("Root"), Vst::kRootUnitId, Vst::kNoParentUnitId, Vst::kNoProgramListId));
    if (const auto first = GetReservedVstParamId(3, 0))  // "VST_ProgramChange_0"
        CreateProgramChangeUnits(*first);
    // The parameter groups of the instrument's navigation: a unit per group
    // and, in a group of several sections, one per section below it.
    Vst::UnitID next = 17;
    const auto addNamedUnit = [this](Vst::UnitID id, const std::string& text, Vst::UnitID parent) {
        Vst::String128 name{};
        const juce::String utf8 = juce::String::fromUTF8(text.c_str());
        Steinberg::UString(name, 128).assign(reinterpret_cast<const char16*>(utf8.toUTF16().getAddress()));
        addUnit(new Vst::Unit(name, id, parent, Vst::kNoProgramListId));
    };
    for (const Nks::Group& group : GetNKSGroups())
    {
        const Vst::UnitID groupUnit = next++;
        addNamedUnit(groupUnit, group.name, Vst::kRootUnitId);
        for (const Nks::Section& section : group.sections)
        {
            Vst::UnitID unit = groupUnit;
            if (group.sections.size() >= 2)
            {
                unit = next++;
                addNamedUnit(unit, section.name, groupUnit);
            }
            for (const auto& parameter : section.parameters)
                if (Vst::Parameter* p = parameters.getParameter(parameter.first))
                    p->getInfo().unitId = unit;
        }
    }
}

void BaseController::CreateProgramChangeUnits(uint32_t first)
{
    for (int32 c = 0; c < 16; ++c)
    {
        const std::string unitName = "Program Ch" + std::to_string(c + 1);
        Vst::String128 name{};
        Steinberg::UString(name, 128).fromAscii(unitName.c_str());
        addUnit(new Vst::Unit(name, c + 1, Vst::kRootUnitId, c));
        if (Vst::Parameter* p = parameters.getParameter(first + static_cast<uint32_t>(c)))
            p->getInfo().unitId = c + 1;
        const std::string listName = "ProgramList Ch" + std::to_string(c + 1);
        Steinberg::UString(name, 128).fromAscii(listName.c_str());
        auto* list = new Vst::ProgramList(name, c, c + 1);
        for (int32 k = 1; k <= 128; ++k)
        {
            const std::string program = "ProgramChange " + std::to_string(k);
            Steinberg::UString(name, 128).fromAscii(program.c_str());
            list->addProgram(name);
        }
        list->addDependent(this);
        addProgramList(list);
    }
}

bool BaseController::ReadDatabaseConfig(std::vector<int32_t>& instrumentIds)
{
    return ReadDatabaseConfig(mGuiFilePath, instrumentIds);
}

bool BaseController::ReadDatabaseConfig(const std::string& guiFile, std::vector<int32_t>& instrumentIds)
{
    instrumentIds.clear();
    mDatabaseInstrumentNames.clear();
    std::unique_ptr<XmlDoc> document;
    std::string text;
    const XmlNode* root = nullptr;
    try
    {
        if (!guiFile.empty())
            root = LoadXmlRootNode(guiFile, document, text);
    }
    catch (const std::exception& e)
    {
        CLog::Log("init", kLogError, "The GUI description could not be read: ", e.what());
    }
    std::string presetsRoot;
    try
    {
        presetsRoot = JuceKorvaneLib::GetPresetsRootFolder();
    }
    catch (const std::exception& e)
    {
        CLog::Log("init", kLogError, "No presets folder for the preset database: ", e.what());
        return false;
    }
    std::string databasePath = (std::filesystem::path(presetsRoot) / "db.db3").string();
    std::replace(databasePath.begin(), databasePath.end(), '\\', '/');
    if (root == nullptr)
    {
        CLog::Log("init", kLogError, "GUI XML file not found for database initialization ", guiFile);
        // The presets stay reachable: the browser still opens the database,
        // for the instrument itself.
        instrumentIds.push_back(kProductInstrumentId);
        CreatePresetBrowserController(databasePath, mDatabaseInstrumentNames, HasSoundStore());
        return false;
    }

    // A product of the maker's table by its name, its short name or its
    // display name; 0 when the table lacks it.
    const auto findProduct = [](const std::string& name) -> uint32_t {
        for (uint32_t id = 1; id < JuceKorvaneLib::kProductCount; ++id)
            if (JuceKorvaneLib::GetProductTableName(id) == name || JuceKorvaneLib::GetProductName(id) == name ||
                JuceKorvaneLib::GetProductDisplayName(id, true) == name)
                return id;
        return 0;
    };
    const XmlNode* database = root->first_node("database");
    const XmlAttribute* instruments = database != nullptr ? FindXmlAttribute(database, "instruments") : nullptr;
    if (instruments != nullptr)
    {
        std::stringstream names{std::string(instruments->value(), instruments->value_size())};
        std::string name;
        while (std::getline(names, name, ','))
        {
            // Blanks around the commas are not part of the names.
            const auto first = name.find_first_not_of(" \t\r\n");
            const auto last = name.find_last_not_of(" \t\r\n");
            name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
            const uint32_t id = findProduct(name);
            if (id == 0)
                throw CException("Error: Unknown instrument name '" + name + "' in gui xml. ", __FILE__, __LINE__);
            instrumentIds.push_back(static_cast<int32_t>(id));
            mDatabaseInstrumentNames.push_back(name);
        }
    }
    else if (database != nullptr)
    {
        const std::string name = JuceKorvaneLib::GetOwnProductDisplayName();
        if (!name.empty())
        {
            const uint32_t id = findProduct(name);
            if (id == 0)
                throw CException("Error: Unknown default instrument name '" + name + "' for browser config. ",
                                 __FILE__, __LINE__);
            mDatabaseInstrumentNames.push_back(name);
            instrumentIds.push_back(static_cast<int32_t>(id));
        }
    }
    else
    {
        const std::string name = JuceKorvaneLib::GetProductName(static_cast<uint32_t>(kProductInstrumentId));
        if (!name.empty())
            mDatabaseInstrumentNames.push_back(name);
        else
            databasePath.clear();
        instrumentIds.push_back(kProductInstrumentId);
    }
    CLog::Log("init", kLogInfo, "Preset database ", databasePath, " for ", mDatabaseInstrumentNames.size(),
              " instrument(s)");
    // Looked at before the browser opens the database, which makes the file
    // when there is none.
    std::error_code missing;
    const bool databaseExisted = !databasePath.empty() && std::filesystem::exists(databasePath, missing);
    CreatePresetBrowserController(databasePath, mDatabaseInstrumentNames, HasSoundStore());
    if (mPresetManager)
        mPresetManager->GetPresetBrowserController().SetDatabaseExisted(databaseExisted);
    return true;
}

std::unique_ptr<ProcessDataManager> BaseController::CreateProcessDataManager()
{
    return std::make_unique<ProcessDataManager>();
}

void BaseController::CreatePresetBrowserController(const std::string& databasePath,
                                                   const std::vector<std::string>& instrumentNames, bool soundStore)
{
    if (!mPresetManager)
        return;
    // The presets come from the database file (without one the browser has
    // no index); the playlists come when the preset manager starts it.
    std::unique_ptr<JuceKorvaneLib::PresetBrowserController> browser;
    if (soundStore)
    {
        auto store = std::make_unique<JuceKorvaneLib::SoundStoreController>(
            databasePath, mPresetManager.get(), instrumentNames, JuceKorvaneLib::BrowserDatabaseMakers());
        ConnectSoundStore(*store);
        browser = std::move(store);
    }
    else
        browser = std::make_unique<JuceKorvaneLib::PresetBrowserController>(
            databasePath, mPresetManager.get(), instrumentNames, JuceKorvaneLib::BrowserDatabaseMakers());
    GiveBrowserAnnouncer(*browser);
    GiveBrowserKeyboard(*browser);
    mPresetManager->SetPresetBrowserController(std::move(browser));
    // The controller chosen at start reaches the browser now.
    ShowChosenMidiController();
}

void BaseController::GiveBrowserAnnouncer(JuceKorvaneLib::PresetBrowserController& browser)
{
    if (JuceKorvaneLib::DatabaseBrowserController* database = browser.GetDatabaseBrowser())
        database->SetAnnouncer([this](const std::string& text) {
            if (IsAccessibilityEnabled())
                Announce(text);
        });
}

bool BaseController::InitProcessing()
{
    addAudioOutput(STR16("Stereo Out"), Vst::SpeakerArr::kStereo, Vst::kMain, Vst::BusInfo::kDefaultActive);
    addEventInput(STR16("Midi In"), 16, Vst::kMain, Vst::BusInfo::kDefaultActive);
    mProcessorsManager = std::make_unique<ProcessorsManager>();
    mProcessDataManager = CreateProcessDataManager();
    mProcessorsMixer = std::make_unique<ProcessorsMixer>(*mProcessorsManager, *mProcessDataManager);
    // The main slot's voice limiter starts on this product, single-slot,
    // before the engine side is brought up.
    SetSlotPolyLimiterInstrument(0, kProductInstrumentId, false);

    bool result = true;
    if (!mProcessorsManager->Init(this, mPerformance.get()))
    {
        result = false;
        CLog::Log("init", kLogError, "mProcessorsManager->Init(this) failed: ", CLog::ShortName(__FILE__, "/\\"), ':',
                  __LINE__, " [ ", __PRETTY_FUNCTION__, " ] ");
    }
    const auto start = std::chrono::steady_clock::now();
    if (!mProcessorsManager->LoadPlugInsFactories())
    {
        result = false;
        CLog::Log("init", kLogError, "mProcessorsManager->LoadPlugInsFactories() failed: ",
                  CLog::ShortName(__FILE__, "/\\"), ':', __LINE__, " [ ", __PRETTY_FUNCTION__, " ] ");
    }
    else
    {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        CLog::Log("timing", kLogNotice, "Audio Engine Creation ", ms, " ms");
        mPerformance->SetNamedValue("Audio Engine Creation", "ms", static_cast<float>(ms));
    }
    mProcessDataManager->SetUp(this, mProcessorsManager.get());
    mProcessDataManager->SetControllerSlotCount(GetSlotCount());
    // The host's MIDI controller messages reach the engine through the
    // assignments that MIDI learn and the configurations make.
    mProcessDataManager->SetMidiAssignments(&GetMidiConfigManager().GetAudioAssignments());
    // A host change of a macro moves its targets in the engine in the same
    // block, from the mappings the manager publishes at each tick.
    mProcessDataManager->SetParamMappingMgr(&mParamMappingMgr);
    // The CPU meter: every instrument declares "CPU" (the description adds
    // it when it is not written); the lookup throws for one without it, and
    // processing is not started.
    GetReservedInternalParam(6, 0);
    mProcessorsMixer->SetLoadParamId(static_cast<int32_t>(*GetReservedInternalParamId(6, 0)));
    mProcessorsMixer->SetStatisticsSink(mPerformance.get());
    // Audio previews of the sound store play through a streamer made here,
    // beside the engine.
    if (HasSoundStore())
        CreateUrlAudioStreamer();

    LockSlotProcessing(true, 0);
    try
    {
        if (ProcessorHandler* handler = mProcessorsManager->GetCurrentHandler(0))
        {
            // A feedback stream for each feedback output of the engine.
            mProcessDataManager->ResizeFeedbackStreams(0, static_cast<uint32_t>(handler->GetFeedbackBuffers().size()),
                                                       mProcessorsManager->GetSampleRate());
            const Processor::InfoData& info = handler->GetInfo();
            if (info.mMinSampleRate > 0.0f && info.mMaxSampleRate >= info.mMinSampleRate)
            {
                mMinSampleRate = info.mMinSampleRate;
                mMaxSampleRate = info.mMaxSampleRate;
            }
            // The stand-alone application offers only the rates the engine
            // runs at (kept for it until it attaches).
            SendSampleRateRange(static_cast<int32_t>(mMinSampleRate), static_cast<int32_t>(mMaxSampleRate));
            if (info.mInputNumber > 0)
                addAudioInput(STR16("Stereo In"), Vst::SpeakerArr::kStereo, Vst::kMain);
            if (info.mAuxInputNumber > 0 && info.mVersion >= 4)
            {
                const bool mainBus = mHostName == "VST2 Wrapper" ||
                                     (mHostName == "Standalone Korvane" && info.mInputNumber == 0);
                addAudioInput(STR16("Sidechain"), IsAaxBridgeHost() ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo,
                              mainBus ? Vst::kMain : Vst::kAux);
            }
            if (info.mMidiOutputBusNumber > 0 && info.mVersion >= 6)
                addEventOutput(STR16("Midi Out"), 0);
        }
        else
        {
            result = false;
        }
    }
    catch (...)
    {
        LockSlotProcessing(false, 0);
        throw;
    }
    LockSlotProcessing(false, 0);
    return result;
}

void BaseController::ForEachSlotStreamParams(
    const std::function<void(uint32_t slot, const InstrumentParamDesc& desc)>& visit)
{
    InstrumentParamDescArray& store = InstrumentParamDescArray::Get();
    for (uint32_t slot = 0; slot < GetSlotCount(); ++slot)
    {
        const int32_t instrument = GetSlot(slot, static_cast<uint32_t>(GetCurrentSetIndex())).second->mInstrumentId;
        if (store.HasInstrumentParamDesc(instrument))
            visit(slot, store.GetInstrumentParamDesc(instrument));
    }
}

void BaseController::ApplyHostEngineSettings(ProcessDataManager& data, int32_t hostCode, bool nativeVst3Host)
{
    // DigitalPerformer (14); the Ableton Live family (1 to 4) as a VST3 host.
    if (hostCode == 14)
        data.SetHostOption(0, false);
    if (hostCode >= 1 && hostCode <= 4 && nativeVst3Host)
        data.SetHostOption(1, true);
}

void BaseController::PublishFeedbackStreams(std::optional<uint32_t> onlySlot)
{
    if (!mProcessDataManager)
        return;
    ForEachSlotStreamParams([this, onlySlot](uint32_t slot, const InstrumentParamDesc& desc) {
        if (onlySlot && *onlySlot != slot)
            return;
        std::set<int32_t> seen;
        for (const uint32_t local : desc.GetStreamParams())
        {
            const ParamDescriptor& d = desc.GetDescriptor(local);
            // Two parameters of one stream would both read it: the
            // description is at fault, and the caller hears of it.
            if (d.mStreamId >= 0 && !seen.insert(d.mStreamId).second)
                KORVANE_THROW("Multiple streams define the same id for their \"stream\" attribute.");
            const uint32_t index = local & ~kInternalParamBit;
            const size_t count = IsInternalParamId(local) ? desc.GetInternalParamCount() : desc.GetVstParamCount();
            if (index >= count)
            {
                CLog::Log("parameters", kLogError, "Can't send engine value to controller: param ", local,
                          " doesn't exist in slot ", slot);
                return;
            }
            const FeedbackStream* stream =
                d.mStreamId >= 0 ? mProcessDataManager->GetFeedbackStream(slot, static_cast<uint32_t>(d.mStreamId))
                                 : nullptr;
            const uint64_t address = reinterpret_cast<uintptr_t>(stream);
            ParamValue value;
            value.SetData(&address, sizeof address);
            SetParamValue(kInternalAudioEngine, MakeSlotParamId(slot, local), value);
        }
    });
}

void BaseController::ReleaseFeedbackStreams()
{
    ForEachSlotStreamParams([this](uint32_t slot, const InstrumentParamDesc& desc) {
        for (const uint32_t local : desc.GetStreamParams())
        {
            const uint32_t index = local & ~kInternalParamBit;
            if (index >= desc.GetInternalParamCount())
                continue;
            // The widgets that read a stream let go of it before it goes.
            const uint64_t none = 0;
            ParamValue value;
            value.SetData(&none, sizeof none);
            SetParamValue(kInternalAudioEngine, MakeSlotParamId(slot, index | kInternalParamBit), value);
        }
    });
}

JuceKorvaneLib::DeclarativeUI::IFeedbackStreamReader*
BaseController::FindFeedbackStream(JuceKorvaneLib::DeclarativeUI::DataView bytes)
{
    const uint64_t address = JuceKorvaneLib::DeclarativeUI::StreamAddressOf(bytes);
    return mProcessDataManager ? mProcessDataManager->FindFeedbackStream(address) : nullptr;
}

bool BaseController::IsLiveFeedbackStream(const JuceKorvaneLib::DeclarativeUI::IFeedbackStreamReader* stream) const
{
    return stream != nullptr && mProcessDataManager &&
           mProcessDataManager->FindFeedbackStream(reinterpret_cast<uintptr_t>(stream)) == stream;
}

bool BaseController::SetUpSlotProcessors(const SlotHandle& handle)
{
    return SetUpSlotProcessors(handle, SlotSendNotification{});
}

bool BaseController::SetUpSlotProcessors(const SlotHandle& handle, const SlotSendNotification& done)
{
    if (!mProcessorsManager || mProcessorsManager->GetSlotCount() == 0)
        return false;
    // A host state being applied sends the values it restores (those saved
    // in the state); anything else sends those a preset carries.
    const bool notRestoring = !mApplyingPresetData;
    const uint32_t count = GetSlotCount();
    const bool multi = count > 1 && GetSlotInstrumentId(1) != 0 && GetSlotInstrumentId(2) != 0;
    for (uint32_t slot = 0; slot < count; ++slot)
        SetSlotPolyLimiterInstrument(slot, GetSlotInstrumentId(slot), multi);
    const auto set = static_cast<uint32_t>(std::max(handle.mSetIndex, 0));
    const auto first = static_cast<uint32_t>(std::max(handle.mSlotId, 0));
    const uint32_t last = first == 0 ? count : first + 1;
    // Slot 0's lock holds every slot.
    LockSlotProcessing(true, first);
    bool ok = true;
    try
    {
        for (uint32_t slot = first; slot < last; ++slot)
        {
            int32_t instrument = 0;
            if (slot < count && slot < mProcessorsManager->GetSlotCount() && slot <= 3)
            {
                // A slot without an instrument gets no engine.
                const SlotInfo* info = GetSlot(slot, set).second;
                instrument = info != nullptr ? info->mInstrumentId : 0;
            }
            if (instrument != 0)
                ok = mProcessorsManager->InitSlotProcessor(mProcessorsManager->Current()[slot], notRestoring,
                                                           GetSlotHandleForSet(slot, set), done) &&
                     ok;
            // The audio side's copies of the slot follow its new set-up.
            if (mProcessDataManager)
                mProcessDataManager->RefreshSlotData(slot, [this](uint32_t id) -> std::optional<ParamValue> {
                    const BaseParameter* p = FindParamInterface(id);
                    return p != nullptr ? std::optional<ParamValue>(p->GetValue()) : std::nullopt;
                });
            // The values just sent reset the engine, which acts on a reset in
            // its next block. An engine that already played (a load on the
            // fade road) computes that block now and plays it first, so that
            // its first block again carries its sound instead of the silence
            // of its emptied delay line. One that has not played yet (a state
            // set before processing starts) settles in a silent block before
            // its first one, at the rate the host plays at, so that the notes
            // of its first block sound.
            if (ProcessorHandler* handler = instrument != 0 ? mProcessorsManager->GetCurrentHandler(slot) : nullptr)
            {
                if (mProcessHasRun.load(std::memory_order_acquire))
                    handler->PrimeRebufferizer();
                else
                    handler->SettleBeforeFirstBlock();
            }
            AfterSlotProcessorsSetUp(slot);
        }
    }
    catch (...)
    {
        LockSlotProcessing(false, first);
        throw;
    }
    LockSlotProcessing(false, first);
    return ok;
}

tresult BaseController::setActive(TBool state)
{
    if (mProcessDataManager && state == 0)
        mProcessDataManager->ClearProcessing();
    // Notes kept from before a stop are not played when processing starts again.
    if (state == 0)
        mHeldNotes.Clear();
    if (mProcessorsMixer)
    {
        mProcessorsMixer->SetActive(state != 0);
        if (state == 0)
            DeactivateSlotTransitions();
    }
    // The AAX bridge starts the instrument again without a note-off for what
    // sounded before: a panic pulse silences the voices.
    if (state != 0 && IsAaxBridgeHost() && mPanicParamId >= 0)
    {
        ParamValue on(1.0f);
        SetParamValue(kInternal, static_cast<uint32_t>(mPanicParamId), on);
        ParamValue off(0.0f);
        SetParamValue(kInternal, static_cast<uint32_t>(mPanicParamId), off);
    }
    return kResultOk;
}

tresult BaseController::setBusArrangements(Vst::SpeakerArrangement* inputs, int32 numIns,
                                           Vst::SpeakerArrangement* outputs, int32 numOuts)
{
    auto stereo = [](Vst::SpeakerArrangement* arr, int32 n) {
        return n == 0 || (arr != nullptr && Vst::SpeakerArr::getChannelCount(arr[0]) == 2);
    };
    return stereo(inputs, numIns) && stereo(outputs, numOuts) ? kResultOk : kResultFalse;
}

uint32 BaseController::getLatencySamples()
{
    const uint32 latency = CurrentLatency();
    mHostLatency.store(latency, std::memory_order_relaxed);
    mAnnouncedLatency.store(-1, std::memory_order_relaxed);
    return latency;
}

void BaseController::AnnounceLatency(bool onlyWhenRead)
{
    const int64_t told = mHostLatency.load(std::memory_order_relaxed);
    const auto now = static_cast<int64_t>(CurrentLatency());
    if ((onlyWhenRead && told < 0) || now == told)
        return;
    if (mAnnouncedLatency.exchange(now, std::memory_order_relaxed) == now)
        return;
    RestartHostComponent(Vst::kLatencyChanged);
}

uint32 BaseController::CurrentLatency()
{
    if (!mProcessorsManager)
        return 0;
    ProcessorHandler* handler = mProcessorsManager->GetCurrentHandler(0);
    if (handler == nullptr || !handler->IsInitialised())
        return 0;
    // The engine's own answer; the rebufferizer adds one engine block of delay
    // whenever the host's blocks are not a fixed multiple of it.
    uint32_t latency = handler->GetLatencySamples();
    const Rebufferizer& reb = handler->GetRebufferizer();
    if (handler->GetInfo().mVersion > 1 && !reb.GetFixedHostBlockSize() && latency < reb.GetEngineBlockSize())
        latency += reb.GetEngineBlockSize();
    return latency;
}

tresult BaseController::setupProcessing(Vst::ProcessSetup& setup)
{
    try
    {
        CLog::LogWithLocation(__FILE__, __LINE__, "setupProcessing", "init", kLogNotice, "");
        tresult result = kResultOk;
        if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
        {
            CLog::Log("init", kLogError, CLog::ShortName(__FILE__, "/\\"), ":", __LINE__,
                      " [setupProcessing] AudioEffect::setupProcessing failed ");
            result = kResultFalse;
        }
        else
        {
            processSetup = setup;
        }
        float rate = static_cast<float>(setup.sampleRate);
        if (!std::isfinite(rate))
            rate = mMinSampleRate;
        if (rate >= mMinSampleRate && rate <= mMaxSampleRate)
        {
            mSampleRateSupported = true;
            DismissUnsupportedSampleRatePopup();
        }
        else if (mSampleRateSupported)
        {
            mSampleRateSupported = false;
            PostControllerMessage(BaseControllerMessageListener::kUnsupportedSampleRate, 3, 0.0f);
        }
        rate = std::clamp(rate, mMinSampleRate, mMaxSampleRate);
        if (mProcessorsMixer)
        {
            std::optional<uint32_t> block;
            if (mHostName == "Standalone Korvane" && setup.maxSamplesPerBlock >= 1 && setup.maxSamplesPerBlock <= 4095)
                block = static_cast<uint32_t>(setup.maxSamplesPerBlock);
            {
                // Every engine entry is set up, the standby ones too, which a
                // preset load on the loader's thread may be releasing.
                std::lock_guard<std::mutex> entries(mEngineEntriesMutex);
                LockSlotProcessing(true, 0);
                mProcessorsMixer->SetUpProcessing(rate, block);
                LockSlotProcessing(false, 0);
            }
            PublishFeedbackStreams();
        }
        else
        {
            CLog::Log("init", kLogError, CLog::ShortName(__FILE__, "/\\"), ":", __LINE__,
                      " [setupProcessing] No plugin mixer at this stage ");
        }
        const size_t maxBlock = static_cast<size_t>(std::clamp<int32>(setup.maxSamplesPerBlock, 0, 1 << 20));
        // The preview player follows the host's block size (processing is
        // stopped while the set-up changes).
        mPreviewBlockSize = static_cast<int32_t>(maxBlock);
        mPreviewSampleRate = rate;
        if (mUrlAudioStreamer && mPreviewBlockSize > 0)
        {
            mUrlAudioStreamer->Prepare(mPreviewBlockSize, mPreviewSampleRate);
            mPreviewForAudio.store(mUrlAudioStreamer.get());
        }
        mInPlaceScratch[0].assign(maxBlock, 0.0f);
        mInPlaceScratch[1].assign(maxBlock, 0.0f);
        mSlotTransitionState.mFastFadeStep = 200.0f / rate;
        mSlotTransitionState.mSlowFadeStep = 0.5f / rate;
        // The engine's delay follows the sample rate.
        CheckLatencyLater();
        return result;
    }
    catch (const std::exception& e)
    {
        CLog::Log("internal", kLogError, "setupProcessing failed: ", e.what());
        return kResultFalse;
    }
    catch (...)
    {
        CLog::Log("internal", kLogError, "setupProcessing failed");
        return kResultFalse;
    }
}

void BaseController::LimitOutputs(Vst::ProcessData& data)
{
    vst3support::ForEachOutputChannel(data, [](float* channel, int32 frames) { LimitOutputChannel(channel, frames); });
}

void BaseController::FlushParameterChanges(Vst::ProcessData& data)
{
    // A call without audio still delivers the block's parameter changes.
    if (mProcessorsManager && mProcessorsMixer)
        mProcessorsMixer->FlushParameterChanges(data.inputParameterChanges);
}

void BaseController::ProcessCore(Vst::ProcessData& data)
{
    bool produced = false;
    // A block that does not run the engines keeps its notes.
    const bool applying = mApplyingPresetData.load(std::memory_order_acquire);
    if (mProcessorsMixer && mProcessorsManager)
    {
        mInCore = true;
        if (applying)
        {
            // The notes played while a preset's data goes in are kept, and
            // open the first block that runs the engines again.
            if (const int32 lost = mHeldNotes.Keep(data.inputEvents); lost > 0)
                AudioThreadReport::Instance().Count(AudioThreadReport::kMidiInputOverflow,
                                                    static_cast<uint64_t>(lost));
        }
        else
        {
            // The host's list is the block's again on every way out.
            struct HostEvents
            {
                Vst::ProcessData& data;
                Vst::IEventList* events;
                vst3support::HeldNoteEvents& held;
                ~HostEvents()
                {
                    data.inputEvents = events;
                    held.Clear();
                }
            } hostEvents{data, data.inputEvents, mHeldNotes};
            data.inputEvents = mHeldNotes.PlayWith(hostEvents.events);
            mSlotTransitionState.mHostKind = mHostKind;
            mSlotTransitionState.mMultiCore = mMultiCore.load(std::memory_order_relaxed);
            mSlotTransitionState.mWaitForAsyncLoad = mProcessorsManager->GetWaitForAsyncLoad();
            AdvanceSlotTransitions(true, 0);
            produced = mProcessorsMixer->Process(data, mSlotTransitionState);
            const auto& loading = mSlotTransitionState.mLoading;
            mEnginesLoadingInBackground.store(std::find(loading.begin(), loading.end(), true) != loading.end(),
                                              std::memory_order_relaxed);
            AdvanceSlotTransitions(false, data.numSamples);
            // The store's preview is added to the instrument's output; a
            // block silenced below silences the preview too.
            mPreviewInUse.store(true);
            if (UrlAudioStreamer* preview = mPreviewForAudio.load();
                preview != nullptr && data.outputs != nullptr && data.outputs[0].channelBuffers32 != nullptr)
                preview->Process(data.outputs[0].channelBuffers32, data.outputs[0].numChannels, data.numSamples);
            mPreviewInUse.store(false);
        }
    }
    // A block that cannot be trusted is silence, never what the buffers held.
    if (!produced || applying || mApplyingPresetData.load(std::memory_order_acquire) || !mInitialised ||
        !mSampleRateSupported)
        vst3support::ClearOutputs(data);
    mInCore = false;
}

tresult BaseController::process(Vst::ProcessData& data)
{
    mProcessHasRun.store(true, std::memory_order_release);
    Vst::AudioBusBuffers* inBus = nullptr;
    float** hostInputs = nullptr;
    if (data.numInputs > 0 && data.inputs != nullptr && data.inputs[0].numChannels <= 2 && data.numOutputs > 0 &&
        data.outputs != nullptr && data.inputs[0].channelBuffers32 != nullptr &&
        data.outputs[0].channelBuffers32 != nullptr && data.numSamples > 0)
    {
        inBus = &data.inputs[0];
        const int32 n = std::min(inBus->numChannels, data.outputs[0].numChannels);
        bool inPlace = false;
        for (int32 c = 0; c < n; ++c)
        {
            float* in = inBus->channelBuffers32[c];
            if (in != nullptr && in == data.outputs[0].channelBuffers32[c] &&
                mInPlaceScratch[c].size() >= static_cast<size_t>(data.numSamples))
            {
                std::memcpy(mInPlaceScratch[c].data(), in, sizeof(float) * static_cast<size_t>(data.numSamples));
                mSubstitutedInputs[c] = mInPlaceScratch[c].data();
                inPlace = true;
            }
            else
            {
                mSubstitutedInputs[c] = in;
            }
        }
        if (inPlace)
        {
            hostInputs = inBus->channelBuffers32;
            inBus->channelBuffers32 = mSubstitutedInputs;
        }
    }
    auto restore = [&]() {
        if (hostInputs != nullptr)
            inBus->channelBuffers32 = hostInputs;
        mSubstitutedInputs[0] = mSubstitutedInputs[1] = nullptr;
    };

    SetOnAudioThread(true);
    struct AudioThreadMark
    {
        ~AudioThreadMark() { SetOnAudioThread(false); }
    } mark;
    try
    {
        if (data.numSamples >= 1 && data.numOutputs >= 1)
        {
            ProcessCore(data);
        }
        else if (data.inputParameterChanges != nullptr && mProcessorsMixer)
            FlushParameterChanges(data);
        // The first note of the block pulses "MidiEvent"; every key played
        // goes to the message thread, where a held part button hears of it.
        if (data.inputEvents != nullptr)
        {
            const int32 n = data.inputEvents->getEventCount();
            bool pulsed = false;
            for (int32 i = 0; i < n; ++i)
            {
                Vst::Event e{};
                if (data.inputEvents->getEvent(i, e) != kResultOk)
                    continue;
                if (e.type != Vst::Event::kNoteOnEvent && e.type != Vst::Event::kNoteOffEvent)
                    continue;
                if (e.type == Vst::Event::kNoteOnEvent && e.noteOn.velocity > 0.0f)
                    (void)mPlayedKeys.Push(e.noteOn.pitch);
                if (pulsed)
                    continue;
                pulsed = true;
                if (auto id = GetReservedSlotParamId(67, 0))
                {
                    ParamValue pulse(1.0f);
                    SetParamValue(kMidiCC, *id, pulse);
                }
            }
        }
    }
    catch (...)
    {
        AudioThreadReport::Instance().Count(AudioThreadReport::kEngineException);
        mInCore = false;
        mPreviewInUse.store(false);
        restore();
        vst3support::ClearOutputs(data);
        LimitOutputs(data);
        return kResultFalse;
    }
    restore();
    LimitOutputs(data);
    return kResultOk;
}

// getState, setState and the host state: BaseControllerPresets.cpp.

void BaseController::PostControllerMessage(int32_t kind, int32_t argument, float value)
{
    PostListenerMessage(kind, argument, -1, value);
}

void BaseController::PostListenerMessage(int32_t kind, int32_t arg1, int32_t arg2, float value)
{
    if (kind == BaseControllerMessageListener::kRenotifyParams)
    {
        RenotifyAllSlots(arg1);
        return;
    }
    // Without a message loop nothing would ever carry the message out: it
    // runs at once, on the calling thread.
    if (mMessageListener == nullptr || MessageThread::GetMode() == MessageThread::Mode::kNone ||
        MessageThread::IsMessageThread())
    {
        HandleControllerMessage(kind, arg1, arg2, value);
        return;
    }
    mMessageListener->postMessage(
        new BaseControllerMessageListener::PostMessageToMessageQueue(kind, arg1, arg2, ParamValue(value)));
}

void BaseController::RenotifyAllSlots(int32_t source)
{
    for (uint32_t i = 0; i < GetSlotCount(); ++i)
        GetSlot(i, 0).second->mRenotifyPending = 1;
    // Every slot's listeners hear of every value again, on the message thread
    // (at once without a message loop).
    if (mMessageListener == nullptr || MessageThread::GetMode() == MessageThread::Mode::kNone ||
        MessageThread::IsMessageThread())
    {
        HandleControllerMessage(BaseControllerMessageListener::kRenotifyParams, source, 0, 0.0f);
        return;
    }
    mMessageListener->postMessage(new BaseControllerMessageListener::PostMessageToMessageQueue(
        BaseControllerMessageListener::kRenotifyParams, source, 0, ParamValue(0.0f)));
}

void BaseController::CheckLatencyLater()
{
    if (mMessageListener != nullptr)
        mMessageListener->postMessage(new BaseControllerMessageListener::PostMessageToMessageQueue(
            BaseControllerMessageListener::kCheckLatency, 0, 0, ParamValue(0.0f)));
}

void BaseController::HandleControllerMessage(int32_t kind, int32_t arg1, int32_t arg2, float)
{
    switch (kind)
    {
    case BaseControllerMessageListener::kSelectMappingSlot:
    {
        // Host calls that rebuild or tear down the mappings wait for the load.
        std::lock_guard<std::recursive_mutex> lock(mHostCallMutex);
        if (arg2 == kStartupSelection)
        {
            // The start's selection sets the mappings' defaults: the edits
            // it makes are no user's.
            mMappingInitialisation = true;
            struct ClearMappingInitialisation
            {
                bool& flag;
                ~ClearMappingInitialisation() { flag = false; }
            } clear{mMappingInitialisation};
            // The macros take the default preset's mappings, or the default
            // destinations, and keep their positions; later selections place
            // them where their targets keep their values.
            struct ClearKeepMacroPositions
            {
                bool& flag;
                ~ClearKeepMacroPositions() { flag = false; }
            } keep{mParamMappingMgr.mKeepMacroPositions};
            mParamMappingMgr.SelectSlot(static_cast<uint32_t>(arg1), {});
        }
        else
        {
            mParamMappingMgr.SelectSlot(static_cast<uint32_t>(arg1), {});
        }
        break;
    }
    case BaseControllerMessageListener::kUnsupportedSampleRate:
        CLog::Log("init", kLogError, "Unsupported Sample Rate: the engine runs between ", mMinSampleRate, " and ",
                  mMaxSampleRate, " Hz");
        // An open editor says so at once; one opened later says so when it
        // is made.
        ShowUnsupportedSampleRatePopup();
        break;
    case BaseControllerMessageListener::kApplyHostState:
        ApplyHostState();
        break;
    case BaseControllerMessageListener::kCheckLatency:
        AnnounceLatency(true);
        break;
    case BaseControllerMessageListener::kAnnounceParamValues:
        mEngineValuesToAnnounce.store(false);
        AnnounceHostParamValues();
        break;
    case BaseControllerMessageListener::kMidiBrowserSelection:
        SelectFromMidi(arg1, arg2);
        break;
    case BaseControllerMessageListener::kHostCallBarrier:
    {
        // What the changes ahead of the barrier posted in their turn (an
        // editor's conversion run once a drain is over) is through too
        // once the barrier has gone round the queue a second time.
        if (arg2 == 0 && mMessageListener != nullptr)
        {
            mMessageListener->postMessage(new BaseControllerMessageListener::PostMessageToMessageQueue(
                BaseControllerMessageListener::kHostCallBarrier, arg1, 1, ParamValue(0.0f)));
            break;
        }
        std::lock_guard<std::mutex> pending(mHostStateLock);
        mBarriersPassed = std::max(mBarriersPassed, static_cast<uint32_t>(arg1));
        mHostStateApplied.notify_all();
        break;
    }
    case BaseControllerMessageListener::kRenotifyParams:
        RenotifyParams(arg2, arg1);
        break;
    default:
        break;
    }
}

void BaseController::HandleTimer(int timerId)
{
    // Called from the toolkit's timer dispatch: nothing may escape into it.
    try
    {
        if (timerId == BaseControllerMessageListener::kEngineSwapTimer)
            FinishEngineSwapsOnTick();
        if (timerId == BaseControllerMessageListener::kBrowsedPresetTimer)
            ApplyBrowsedPreset(true);
        if (timerId == BaseControllerMessageListener::kKeyboardFocusTimer)
            FocusEditor();
        // The map button held for a second: its release is a long press.
        if (timerId == BaseControllerMessageListener::kMapButtonLongPressTimer && !mKeyboardStartupDone)
        {
            mKeyboardStartupDone = true;
            if (mOutputMidi && mOutputMidi->GetCurrentControllerName() == "Tastrel Essential mk3" &&
                IsCurrentPresetMulti())
            {
                if (mOutputHW)
                    mOutputHW->ShowSplitPointSetting("Split point setting",
                                                    "Press a key to set split\nOr release button to edit");
            }
            else
            {
                NextMappingPage();
            }
        }
    }
    catch (const std::exception& e)
    {
        CLog::Log("internal", kLogError, "exception caught in controller timer ", timerId, " : ", e.what());
    }
    catch (...)
    {
        CLog::Log("internal", kLogError, "non std exception caught in controller timer ", timerId);
    }
}

void BaseController::ApplyPendingDataParams()
{
    DrainAudioThreadChanges();
    // Each start of playback begins with no control hooked, for the controls
    // that reach the parameters here as for those of the audio thread.
    if (mProcessDataManager && mProcessDataManager->TakePlaybackStart())
        GetMidiConfigManager().ResetTakeoverTables();
    // The mappings the audio thread computes macro targets from.
    mParamMappingMgr.PublishEngineMappings();
    DispatchEngineFeedback();
}

void BaseController::DispatchEngineFeedback()
{
    // While a preset loads the values wait for the next tick after the load.
    if (!mProcessorsManager || (mPresetManager && mPresetManager->IsPresetLoading()))
        return;
    EngineListenerLists& lists = mProcessorsManager->GetEngineListeners();
    if (!lists.Exchange())
        return;
    for (uint32_t slot = 0; slot < GetSlotCount(); ++slot)
    {
        if (GetSlot(slot, 0).second->mInstrumentId == 0)
            continue;
        // The values only an editor shows are left while it is hidden.
        lists.ForEachPublished(slot, IsSlotGuiVisible(slot), [this, slot](const EngineListenerEntry& e) {
            ParamValue value(e.value);
            if (!e.isFloat)
                value.SetData(e.bytes.data(), e.size);
            ApplyEngineFeedbackValue(slot, LocalIndexOfParamId(e.id), value, e.engineIndex);
        });
    }
}

void BaseController::ApplyEngineFeedbackValue(uint32_t slot, uint32_t localId, ParamValue& value, uint32_t engineIndex)
{
    const uint32_t id = MakeSlotParamId(slot, localId);
    if (value.IsData())
    {
        SetParamValue(kInternalAudioEngine, id, value);
        return;
    }
    // The engine reports a discrete value on its own scale (its value count,
    // the items' engine values): it comes back as the item's normalized value.
    const ParamDescriptor& d = GetParamDescriptor(id, 0);
    if (d.mIsDiscrete && d.mItemList != nullptr)
    {
        int32_t count = 0;
        if (mProcessorsManager)
            mProcessorsManager->GetEngineListeners().ForEachPublished(slot, true, [&](const EngineListenerEntry& e) {
                if (e.engineIndex == engineIndex)
                    count = e.valueCount;
            });
        value = ParamValue(ProcessorHandler::ScaleIProcessorValueToParam(d, value.GetFloat(), count));
    }
    SetParamValueIfChanged(kInternalAudioEngine, id, value);
}

// ------------------------------------------------------------ sample export and import

std::optional<SampleExportInfo> BaseController::FindSampleExportInfo(int32_t instrumentId)
{
    // The product's own presets carry the samples of the main slot, whatever
    // instrument that slot holds at the moment.
    if (instrumentId == static_cast<int32_t>(JuceKorvaneLib::kOwnProductId))
    {
        if (SamplesManager* samples = GetSlotSamplesManager(0))
            return samples->GetSampleExportInfo();
        return std::nullopt;
    }
    for (uint32_t slot = 0; slot < GetSlotCount(); ++slot)
    {
        if (GetSlotInstrumentId(slot) != instrumentId)
            continue;
        // The slot that holds the instrument answers; without a samples
        // manager there is nothing to carry.
        if (SamplesManager* samples = GetSlotSamplesManager(slot))
            return samples->GetSampleExportInfo();
        return std::nullopt;
    }
    return SampleExportHelper::ReadSampleExportInfo(instrumentId);
}

void BaseController::PrepareSampleExport(JuceKorvaneLib::PresetData& preset,
                                         std::vector<JuceKorvaneLib::FileToExport>& files, bool inApp)
{
    if (const std::optional<SampleExportInfo> info = FindSampleExportInfo(preset.mId.mInstrumentId))
        SampleExportHelper::PrepareSampleExport(preset, files, *info, std::string(), inApp);
}

void BaseController::ImportPresetSamples(JuceKorvaneLib::PresetData& preset,
                                         std::vector<JuceKorvaneLib::FileToImport>& files)
{
    if (const std::optional<SampleExportInfo> info = FindSampleExportInfo(preset.mId.mInstrumentId))
    {
        SampleExportHelper::ImportPresetSamples(preset, files, *info, std::string());
        SampleExportHelper::WriteImportedSamples(files, *info);
    }
}

// The process-data manager's set-up by its controller: the manager's library
// lies below the controller's, so the binding of the controller is made here.
void ProcessDataManager::SetUp(BaseController* controller, ProcessorsManager* processorsManager)
{
    if (controller == nullptr)
        return;
    if (IsSetUp())
    {
        CLog::Log("internal", kLogError, "second call to this function processDataManager::SetUp should not happen");
        return;
    }
    mController = controller;
    Bind(
        processorsManager, [controller] { controller->ApplyPendingDataParams(); },
        [controller](uint32_t id, float value) {
            // Values the engine changes itself (displays, meters).
            ParamValue v(value);
            controller->SetParamValue(kInternalAudioEngine, id, v);
        },
        [controller](uint32_t id, const void* data, uint32_t size) {
            ParamValue v;
            v.SetData(data, size);
            controller->SetParamValue(kInternalAudioEngine, id, v);
        });
    // The controller hands its MIDI output over.
    controller->PublishMidiOutput();
}

} // namespace Korvane::WrapperLib
