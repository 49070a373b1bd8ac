// The controller's editor: createView around the persistent view component,
// the host's editor notifications, the GUI-visible state, building the GUI,
// the unsupported-sample-rate warning and the deferred editor actions.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <utility>

#include "wrapperlib/VST3/BaseController.h"
#include "wrapperlib/VST3/ControllerFrameTexts.h"
#include "wrapperlib/VST3/EditorThreads.h"
#include "wrapperlib/KorvaneProcessor/ProcessorsManager.h"
#include "wrapperlib/Midi/OutputMidiManager.h"
#include "wrapperlib/VST3/HostWindowX11.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "wrapperlib/VST3/VuvivBaseView.h"
#include "wrapperlib/VST3/VuvivUIBuilder.h"
#include "wrapperlib/VST3/VuvivViewComp.h"
#include "wrapperlib/actions/SamplesManager.h"
#include "jucekorvanelib/DeclarativeUI/TooltipManager.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/dialogs/SampleMissingPopup.h"
#include "jucekorvanelib/graphics/AFont.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/Performance/BuilderStageTimes.h"
#include "jucekorvanelib/Performance/PerformanceManagerImpl.h"
#include "jucekorvanelib/debug/ScopedTimer.h"
#include "wrapperlib/Params/ReservedParamNames.h"
#include "basictools/Log.h"
#include "basictools/Timing.h"
#include "platform/KnownFolders.h"
#include "platform/ThemeMetrics.h"

namespace Korvane::WrapperLib {

using namespace Steinberg;

namespace {

constexpr const char* kViewCompName = "VUVIV_VIEW_COMP";
constexpr float kHostCodeScale = 0.021276595f;  // 1/47

std::atomic<bool> gFirstView{true};

} // namespace

struct EditorState
{
    VuvivBaseView* plugView = nullptr;
    // The slot that owns the editor's builder.
    MainSlot* slot = nullptr;
    std::unique_ptr<VuvivViewComp> viewComp;
    std::deque<std::function<void(BaseController&)>> actions;
    // The builders' stage times go to the instance's recorder.
    std::unique_ptr<JuceKorvaneLib::Performance::BuilderStageTimes> stageTimes;
};

void EditorStateDeleter::operator()(EditorState* state) const
{
    if (state == nullptr)
        return;
    // A view that the host still holds forgets the component tree it shows.
    if (state->plugView != nullptr)
    {
        state->plugView->SetViewComp(nullptr);
        state->plugView->SetUIBuilder(nullptr);
    }
    if (state->viewComp != nullptr && state->viewComp->getParentComponent() != nullptr)
        state->viewComp->getParentComponent()->removeChildComponent(state->viewComp.get());
    if (state->slot != nullptr)
        state->slot->ReleaseEditor();
    state->viewComp.reset();
    delete state;
}

void BaseController::DestroyEditor()
{
    // Without an editor no slot's editor shows.
    for (auto& shown : mSlotGuiVisible)
        shown.store(0);
    if (mEditor == nullptr)
        return;
    RunOnGuiThread([this] { RunGuarded("BaseController::DestroyEditor", [this] { mEditor.reset(); }); });
    // Without a message thread to run on (the process's end stopped it), here.
    mEditor.reset();
}

EditorState& BaseController::Editor()
{
    if (mEditor == nullptr)
    {
        mEditor.reset(new EditorState());
        mEditor->slot = &mMainSlot0;
    }
    return *mEditor;
}

GuiBuilder* BaseController::GetUIBuilder() const
{
    // The main slot's builders are made here (CreateSlotUIBuilder).
    return mEditor != nullptr ? static_cast<GuiBuilder*>(mMainSlot0.GetEditorUIBuilder()) : nullptr;
}

GuiViewComp* BaseController::GetViewComponent() const
{
    return mEditor != nullptr ? mEditor->viewComp.get() : nullptr;
}

VuvivBaseView* BaseController::GetPlugView() const
{
    return mEditor != nullptr ? mEditor->plugView : nullptr;
}

void BaseController::ForwardValueChangedFromGui(uint32_t id, SmartComponent* component)
{
    if (VuvivBaseView* view = GetPlugView())
        view->OnValueChangedFromGui(id, component);
}

void BaseController::ForwardGestureBegun(uint32_t id, SmartComponent* component)
{
    if (VuvivBaseView* view = GetPlugView())
        view->OnGestureBegun(id, component);
}

void BaseController::ForwardGestureEnded(uint32_t id, SmartComponent* component)
{
    if (VuvivBaseView* view = GetPlugView())
        view->OnGestureEnded(id, component);
}

void BaseController::QueueEditorAction(std::function<void(BaseController&)> action)
{
    Editor().actions.push_back(std::move(action));
}

std::size_t BaseController::GetQueuedEditorActionCount() const
{
    return mEditor != nullptr ? mEditor->actions.size() : 0;
}

void BaseController::CreateViewComponent()
{
    // The view component is the toolkit's first contact with the display
    // (its first repaint asks the desktop about the mouse), and the toolkit
    // reads the window-manager atoms when it opens the display: they must
    // exist by then.
    HostWindowX11::PrepareWindowManagerAtoms();
    PutLookAndFeelInForce();
    EditorState& editor = Editor();
    auto comp = std::make_unique<VuvivViewComp>(kViewCompName);
    // The editor's frames are timed for the instance's recorder, which
    // outlives the editor.
    comp->SetPerformanceManager(GetPerformanceManager());
    if (editor.plugView != nullptr && editor.plugView->GetViewComp() == editor.viewComp.get())
        editor.plugView->SetViewComp(nullptr);
    editor.viewComp = std::move(comp);
}

std::unique_ptr<GuiBuilder> BaseController::CreateUIBuilder(uint32_t slot,
                                                           JuceKorvaneLib::DeclarativeUI::SmartComponent* root)
{
    return std::make_unique<VuvivUIBuilder>(*this, root, static_cast<int32_t>(slot));
}

std::unique_ptr<GuiBuilder> BaseController::CreateEditorServicesUIBuilder(
    JuceKorvaneLib::DeclarativeUI::SmartComponent* root)
{
    std::unique_ptr<GuiBuilder> builder = CreateUIBuilder(0, root);
    // The widgets that differ by host (the preset toolbar, the size
    // updates of an NKS host's editor) read the host from the build context.
    builder->GetShared().mStandalone = IsStandaloneHost();
    builder->GetShared().mHostKind = mHostKind;
    builder->GetShared().mNksHost = mNksNotifier.IsNKSHost();
    builder->GetShared().mUndoSystem = GetEditorUndo();
    builder->GetShared().mPresetManager = GetPresetManager();
    builder->GetShared().mSamplesManager = GetSlotSamplesManager(0);
    // Mini presets store sample paths relative to the main slot's samples
    // folder and put file names directly after it, so it ends with a
    // separator; the slot's manager is asked at each use (it can be replaced).
    builder->GetShared().mSampleFolderSource = [this]() -> std::string {
        SamplesManager* samples = GetSlotSamplesManager(0);
        std::string folder = samples != nullptr ? samples->GetRootFolder() : std::string();
        if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
            folder += '/';
        return folder;
    };
    return builder;
}

std::unique_ptr<JuceKorvaneLib::DeclarativeUI::UIBuilder> BaseController::CreateSlotUIBuilder(
    uint32_t slot, uint32_t instrumentId, JuceKorvaneLib::DeclarativeUI::SmartComponent* root)
{
    (void)instrumentId;
    if (slot != 0)
        return CreateUIBuilder(slot, root);
    EditorState& editor = Editor();
    // A rebuild keeps the size the editor had.
    GuiBuilder* previous = GetUIBuilder();
    const std::string resolution = previous != nullptr ? previous->GetCurrentResolution() : std::string();
    std::unique_ptr<GuiBuilder> builder = CreateEditorServicesUIBuilder(root);
    // An open editor view goes on with the new builder: the one it had is
    // going, and the new one must know the view that rebuilds it after a
    // skin change.
    if (editor.plugView != nullptr)
        editor.plugView->SetUIBuilder(builder.get());
    if (editor.stageTimes == nullptr)
        editor.stageTimes = std::make_unique<JuceKorvaneLib::Performance::BuilderStageTimes>(GetPerformanceManager());
    builder->SetPerformanceManager(editor.stageTimes.get());
    builder->GetShared().mCurrentResolution = resolution;
    builder->SetBuildOptions(mGuiBuildOptions);
    return builder;
}

bool BaseController::BuildSlotEditorGui(JuceKorvaneLib::DeclarativeUI::UIBuilder& builder, const std::string& guiFile)
{
    auto& editorBuilder = static_cast<GuiBuilder&>(builder);
    editorBuilder.SetGuiFile(guiFile);
    return editorBuilder.BuildUI();
}

void BaseController::SetEditorCaseChecks(bool on)
{
    SwitchEditorCaseChecks(on);
}

bool BaseController::RebuildSlotGui(uint32_t slot, bool caseCheck)
{
    if (slot != 0)
        return false;
    EditorState& editor = Editor();
    if (editor.viewComp == nullptr)
        CreateViewComponent();
    // The widgets of the earlier build go before the builder that made them:
    // they hold its shared components (the sample memories, the tooltips).
    if (GetUIBuilder() != nullptr && editor.viewComp != nullptr)
        editor.viewComp->DeleteAllChildren();
    mMainSlot0.SetGuiFilePath(mGuiFilePath);
    if (!mMainSlot0.BuildEditor(editor.viewComp.get(), false, caseCheck))
        return false;
    // The new GUI learns the state of every sample.
    ConnectSampleMissingPopup(true);
    // The product whose GUI the main slot now shows.
    if (mSlotInfo[0].mInstrumentId > 0)
        mSlotInfo[0].mInstrumentUI =
            JuceKorvaneLib::GetProductDisplayName(static_cast<uint32_t>(mSlotInfo[0].mInstrumentId), true);
    return true;
}

void BaseController::RenotifySlotParamsForGui()
{
    const bool before = std::exchange(mRenotifyingForGui, true);
    try
    {
        RenotifySlotParams(0, kInternal);
    }
    catch (...)
    {
        mRenotifyingForGui = before;
        throw;
    }
    mRenotifyingForGui = before;
}

bool BaseController::BuildGUI(bool caseCheck)
{
    // The GUI starts from the preferences as they stand in their file (a
    // size or skin chosen in another instance).
    LoadMainSlotPreferences();
    CreateViewComponent();
    bool result = RebuildSlotGui(0, caseCheck);
    EditorState& editor = Editor();
    const std::string pluginVersion = kPluginVersionText;
    if (!mResourcesVersion.empty() && mResourcesVersion != pluginVersion)
    {
        std::string text = "The instrument version (" + pluginVersion + ") does not match its resources version (" +
                           mResourcesVersion +
                           ").\n\nTo resolve this issue:\n- Open the Korvane Software Center and go to 'My "
                           "Preferences > 'Folders'\n- Make sure the VST paths matches the plugin folder defined in "
                           "your DAW.\n- Reinstall the instrument from the Korvane Software Center with the "
                           "'Reinstall' button.";
        CLog::Log("init", kLogError, text);
        GetUIBuilder()->mLastError = text;
    }
    // The store's pack list shows the packs of the new GUI's product.
    UpdatePurchasablePacks(false, false);
    if (editor.plugView != nullptr)
    {
        editor.plugView->SetUIBuilder(GetUIBuilder());
        editor.plugView->SetViewComp(editor.viewComp.get());
        editor.viewComp->SetBaseView(editor.plugView);
        // The new widgets show the current values.
        RenotifySlotParamsForGui();
        editor.plugView->setBounds(0, 0, editor.plugView->getWidth(), editor.plugView->getHeight());
    }
    if (editor.viewComp != nullptr)
        editor.viewComp->Emit<void()>("GuiLoaded");
    StartEditorFocusTimer();
    const bool part1 = BuildPartLightGUI(1);
    const bool part2 = BuildPartLightGUI(2);
    result = result && part1 && part2;
    if (result && mPresetManager)
        mPresetManager->SetGuiRebuildPending(false);
    return result;
}

bool BaseController::BuildPartLightGUI(int32_t part)
{
    if (!mPartLightGuiEnabled || !mPresetManager || GetViewComponent() == nullptr || part < 1)
        return true;
    const JuceKorvaneLib::PresetData& preset = mPresetManager->GetCurrentPreset();
    if (static_cast<std::size_t>(part) > preset.mChildren.size())
        return true;
    const int32_t instrument = preset.mChildren[static_cast<std::size_t>(part - 1)].mInstrumentId;
    if (instrument == 0)
        return true;
    const auto slot = static_cast<uint32_t>(part);
    ReleaseSlotGUI(slot, true);
    if (BuildSlotGUI(slot, true, false))
        return true;
    CLog::Log("gui", kLogError, "Building light gui failed for ",
              JuceKorvaneLib::GetProductDisplayName(static_cast<uint32_t>(instrument), true));
    ReleaseSlotGUI(slot, true);
    return false;
}

bool BaseController::RebuildGUI()
{
    VuvivBaseView* view = GetPlugView();
    if (view == nullptr)
        return false;
    SetGuiBuilding(true);
    bool result = false;
    try
    {
        result = view->RebuildGui();
    }
    catch (...)
    {
        if (IsAnySlotFlagged())
            SetGuiBuilding(false);
        throw;
    }
    if (IsAnySlotFlagged())
        SetGuiBuilding(false);
    return result;
}

IPlugView* PLUGIN_API BaseController::createView(FIDString /*name*/)
{
    // The GUI is built on the toolkit's message thread.
    IPlugView* view = nullptr;
    RunOnGuiThread([&] { view = CreateEditorView(); });
    return view;
}

IPlugView* BaseController::CreateEditorView()
{
    JuceKorvaneLib::Performance::ScopedTimer timer("BaseController::createView", GetPerformanceManager(), kLogNotice);
    SetGuiBuilding(true);
    KLOG_ENTRY("init", kLogDebug);
    EditorState& editor = Editor();
    VuvivBaseView* created = nullptr;
    try
    {
        bool built = true;
        if (editor.viewComp == nullptr || GetUIBuilder() == nullptr)
            built = BuildGUI(false);
        // The view starts with the build's result as its loaded state.
        ViewRect size(0, 0, editor.viewComp->getWidth(), editor.viewComp->getHeight());
        const int32_t loaded = built ? 1 : 0;
        if (IsAaxBridgeHost())
            created = new AAXVuvivBaseView(this, &size, GetUIBuilder(), editor.viewComp.get(), loaded);
        else
            created = new VuvivBaseView(this, &size, GetUIBuilder(), editor.viewComp.get(), loaded);
        editor.plugView = created;
        editor.viewComp->SetBaseView(created);

        // First size: the stored size preference, else the largest size
        // that fits the display.
        std::optional<float> stored;
        for (const auto& [name, value] : mMainSlot0.GetFloatPreferences())
        {
            if (name == "GUI Size")
            {
                stored = value;
                break;
            }
        }
        if (stored)
        {
            if (auto kind = ReservedKindOf(kSlotReservedParamNames, "GUI Size"))
                if (auto id = GetReservedSlotParamId(*kind, 0))
                {
                    ParamValue value(*stored);
                    SetParamValue(kInternal, *id, value);
                }
        }
        else if (auto* root = GetUIBuilder()->GetRootComponent())
        {
            const auto& displays = juce::Desktop::getInstance().getDisplays();
            const auto* display = displays.getDisplayForPoint(root->getScreenPosition());
            if (display == nullptr)
                display = displays.getDisplayForRect(root->getScreenBounds());
            if (display != nullptr)
            {
                // The host window's border and caption take their part of the height.
                const auto metrics = Platform::GetThemeMetrics();
                GetUIBuilder()->FitResolution(
                    display->userArea.getWidth(),
                    display->userArea.getHeight() - 2 * metrics.paddedBorder - metrics.captionHeight,
                    static_cast<float>(display->scale));
            }
        }
        // The new widgets show the current values.
        RenotifySlotParamsForGui();
        created->setBounds(0, 0, editor.viewComp->getWidth(), editor.viewComp->getHeight());

        while (!editor.actions.empty())
        {
            auto action = std::move(editor.actions.front());
            editor.actions.pop_front();
            action(*this);
        }
        StartNKSColourTimer();
    }
    catch (const std::exception& e)
    {
        CLog::Log("internal", kLogError, "exception caught when creating view :", e.what());
    }
    catch (...)
    {
        CLog::Log("internal", kLogError, "non std exception caught when creating view");
    }
    if (editor.plugView == nullptr || editor.plugView != created)
    {
        CLog::Log("gui", kLogError, "gui not loaded");
        if (IsAnySlotFlagged())
            SetGuiBuilding(false);
        return nullptr;
    }
    KLOG_EXIT("init", kLogDebug);
    SetGuiBuilding(false);
    try
    {
        if (!mSampleRateSupported)
            ShowUnsupportedSampleRatePopup();
        if (auto kind = ReservedKindOf(kReservedInternalParamNames, "PluginHostType"))
            if (auto id = GetReservedInternalParamId(*kind, 0))
            {
                ParamValue value(static_cast<float>(mHostCode) * kHostCodeScale);
                SetParamValue(kInternal, *id, value);
            }
    }
    catch (const std::exception& e)
    {
        CLog::Log("internal", kLogError, "exception caught when creating view :", e.what());
    }
    if (gFirstView.exchange(false))
    {
        const double seconds = JuceKorvaneLib::Performance::SecondsSinceModuleLoad();
        CLog::Log("timing", kLogNotice, "First CreateView finished : ", seconds, " s");
        if (auto* performance = GetPerformanceManager())
            performance->SetNamedValue("First CreateView finished", "s", static_cast<float>(seconds));
    }
    if (IsAnySlotFlagged())
        SetGuiBuilding(false);
    return editor.plugView;
}

void BaseController::editorAttached(Vst::EditorView* /*view*/)
{
    KLOG_ENTRY("init", kLogDebug);
    SetGuiVisible(0, true);
}

void BaseController::editorRemoved(Vst::EditorView* /*view*/)
{
    KLOG_ENTRY("exit", kLogDebug);
    // The GUI outlives its window, which takes the pointer with it: no
    // parameter stays hovered.
    ClearEditorParameterDisplay();
    SetGuiVisible(0, false);
}

void BaseController::ClearEditorParameterDisplay()
{
    if (GuiBuilder* builder = GetUIBuilder())
        if (JuceKorvaneLib::ParamTooltipManager* tooltips = builder->GetParamTooltipManager())
            if (JuceKorvaneLib::IMessageManagerDisplay* messages = tooltips->GetMessageManager())
                messages->SetHoveredParameter(nullptr);
}

void BaseController::editorDestroyed(Vst::EditorView* inView)
{
    KLOG_ENTRY("exit", kLogDebug);
    if (inView == nullptr)
        CLog::Log("gui", kLogError, "inView is null (", __FILE__, ":", __LINE__, ")");
    EditorState* editor = mEditor.get();
    if (editor == nullptr || editor->plugView == nullptr)
    {
        CLog::Log("gui", kLogError, "mPlugView already destroyed and null");
        return;
    }
    if (inView == nullptr)
        CLog::Log("gui", kLogWarning, "mPlugView != null but inView == null -> we delete mPlugView anyway");
    // A view other than the current one (an older opening) leaves the
    // current one alone.
    if (inView != nullptr && inView != static_cast<Vst::EditorView*>(editor->plugView))
        return;
    VuvivBaseView* view = editor->plugView;
    editor->plugView = nullptr;
    // The view is being destroyed by its owner and has already let go of the
    // view component; only the component's back pointer is left to clear.
    if (editor->viewComp != nullptr && editor->viewComp->GetBaseView() == view)
        editor->viewComp->SetBaseView(nullptr);
    KLOG_EXIT("exit", kLogDebug);
}

void BaseController::SetGuiVisible(uint32_t slot, bool open)
{
    if (slot >= 3)
        return;
    auto flag = [this, open](uint32_t s) { mSlotGuiVisible[s].store(open ? 1 : 0); };
    // The slot's "GUI Visible" follows; a part slot's only when it has it.
    auto mirror = [this, open](uint32_t s) {
        auto kind = ReservedKindOf(kReservedInternalParamNames, "GUI Visible");
        if (!kind)
            return;
        auto id = GetReservedInternalParamId(*kind, s);
        if (!id || (s != 0 && FindParamInterface(*id) == nullptr))
            return;
        ParamValue value(open ? 1.0f : 0.0f);
        SetParamValue(kInternal, *id, value);
    };
    flag(slot);
    if (!mInitialised || mTerminating.load())
        return;
    mirror(slot);
    // The main editor shows the part being edited with it.
    if (slot != 0 || !mPresetManager)
        return;
    const int32_t part = mPresetManager->GetEditedSlot();
    if (part <= 0 || part >= 3 || static_cast<uint32_t>(part) >= GetSlotCount() ||
        !IsSlotUsed(static_cast<uint32_t>(part)))
        return;
    flag(static_cast<uint32_t>(part));
    mirror(static_cast<uint32_t>(part));
}

bool BaseController::IsSlotGuiVisible(uint32_t slot) const
{
    return slot < 3 && mSlotGuiVisible[slot].load() != 0;
}

std::string BaseController::MakeUnsupportedSampleRateText(float lowest, float highest)
{
    return "This sample rate is not supported. Please select a sample rate between " +
           std::to_string(static_cast<int64_t>(lowest)) + " Hz and " + std::to_string(static_cast<int64_t>(highest)) +
           " Hz.";
}

namespace {

JuceKorvaneLib::MessagePopup* EditorMessagePopup(GuiBuilder* builder, const char* name = "MessagePopup")
{
    if (builder == nullptr)
        return nullptr;
    const auto& components = builder->GetShared().mComponents;
    const auto it = components.find(name);
    return it != components.end() ? dynamic_cast<JuceKorvaneLib::MessagePopup*>(it->second) : nullptr;
}

} // namespace

void BaseController::CloseFirstStartPopup()
{
    JuceKorvaneLib::MessagePopup* popup = EditorMessagePopup(GetUIBuilder(), "First Start MessagePopup");
    if (popup != nullptr && popup->isVisible())
        popup->CloseComponent();
}

void BaseController::ShowUnsupportedSampleRatePopup()
{
    if (mSampleRateSupported)
        return;
    GuiBuilder* builder = GetUIBuilder();
    const std::string text = MakeUnsupportedSampleRateText(mMinSampleRate, mMaxSampleRate);
    if (JuceKorvaneLib::MessagePopup* popup = EditorMessagePopup(builder))
    {
        popup->Reset(JuceKorvaneLib::IMessagePopup::Error);
        popup->SetTitleText(kUnsupportedSampleRateTitle);
        popup->SetMessageText(text);
        popup->SetupButton(0, "Ok", [this] {
            // The stand-alone application learns the rates it may choose from
            // and opens its audio settings.
            if (IsStandaloneHost() && GetViewComponent() != nullptr)
            {
                SendSampleRateRange(static_cast<int32_t>(mMinSampleRate),
                                                static_cast<int32_t>(mMaxSampleRate));
                if (auto* notifier = dynamic_cast<JuceKorvaneLib::StandaloneHostNotifier*>(GetViewComponent()->GetBaseView()))
                    notifier->OpenAudioSettings();
            }
            return true;
        }, true);
        popup->OpenComponent();
    }
    else if (builder != nullptr)
    {
        // A GUI without a message popup shows the text in its notification line.
        builder->ShowNotification(std::string(kUnsupportedSampleRateTitle) + "\n" + text, 0);
    }
    RestartHostComponent(Vst::kLatencyChanged);
}

void BaseController::ShowMidiPortRetryPopup(const std::string& name)
{
    // The question is one of the editor's popups: without the GUI's message
    // popup there is none.
    JuceKorvaneLib::MessagePopup* popup = EditorMessagePopup(GetUIBuilder());
    if (popup == nullptr || !mOutputMidi)
        return;
    popup->Reset(JuceKorvaneLib::IMessagePopup::Error);
    popup->SetTitleText("Information");
    std::string port = mOutputMidi->GetPortName(0);
    if (port.empty())
        if (const MidiControllerDefinition* def = mOutputMidi->FindDefinition(name); def != nullptr && !def->ports1.empty())
            port = def->ports1.front();
    if (port.empty())
        port = name;
    popup->SetMessageText(IsStandaloneHost() ? "Couldn't open port " + port + "." : mOutputMidi->DescribePortProblem(port));
    popup->SetupButton(1, "Cancel", [] { return true; }, true);
    std::weak_ptr<int> alive = mLifeToken;
    popup->SetupButton(0, "Retry", [this, alive, name] {
        if (!alive.expired())
            CallAfterDelay(200, [name](BaseController& c) { c.OpenMidiControllerPort(name); });
        return true;
    }, true);
    popup->OpenComponent();
}

void BaseController::DismissUnsupportedSampleRatePopup()
{
    if (!juce::MessageManager::existsAndIsCurrentThread())
        return;
    JuceKorvaneLib::MessagePopup* popup = EditorMessagePopup(GetUIBuilder());
    if (popup != nullptr && popup->GetPopupTitle() == kUnsupportedSampleRateTitle)
        popup->CloseComponent();
}

void BaseController::RegisterSamplesManager(int32_t slotIndex, SamplesManager* manager)
{
    (void)slotIndex;
    // While the store auditions a pack, a new manager lists its samples.
    if (manager != nullptr)
        ApplyPackSamplesFolder(*manager);
    ConnectSampleMissingPopup();
}

SamplesManager* BaseController::GetSlotSamplesManager(uint32_t slot)
{
    return slot < GetSlotCount() ? GetSlot(slot, 0).first->GetSamplesManager() : nullptr;
}

void BaseController::ConnectSampleMissingPopup(bool announceSamples)
{
    GuiBuilder* builder = GetUIBuilder();
    auto* popup = builder != nullptr ? dynamic_cast<JuceKorvaneLib::SampleMissingPopup*>(builder->GetSampleMissingPopup())
                                     : nullptr;
    if (popup == nullptr)
        return;
    for (uint32_t slot = 0; slot < 2; ++slot)
        if (SamplesManager* samples = GetSlotSamplesManager(slot))
        {
            popup->ListenToSamplesManager(samples);
            if (announceSamples)
                samples->AnnounceCurrentSamples();
        }
}

void BaseController::PlayKeyboardNote(int32_t note, bool on, bool force)
{
    // The 128 keyboard-note parameters of the main slot follow its first one;
    // the engine hears a change of one as that note's on or off.
    const std::optional<uint32_t> first = GetReservedSlotParamId(0, 0);
    if (!first || note < 0 || note > 127)
        return;
    const uint32_t id = *first + static_cast<uint32_t>(note);
    if (!on && !force)
    {
        // A key that is not down has nothing to release.
        BaseParameter* p = FindParamInterface(id);
        if (p != nullptr && !p->GetValue().IsData() && p->GetValue().GetFloat() == 0.0f)
            return;
    }
    // Velocity 100 of 127.
    ParamValue value(on ? 0.787401557f : 0.0f);
    BeginEdit(kInternal, id);
    SetParamValue(kInternal, id, value);
    EndEdit(kInternal, id);
}

void BaseController::ActivateSessionLogs(GuiBuilder* builder)
{
    std::string desktop;
    std::string conf;
    if (Platform::GetKnownFolder(Platform::KnownFolder::Desktop, desktop))
    {
        std::error_code ec;
        const std::string candidate = desktop + "/sdk.log.conf";
        if (std::filesystem::exists(candidate, ec))
            conf = candidate;
    }
    // Named after the product's display name with its version, whatever
    // the module file is called.
    const std::string output = JuceKorvaneLib::GetOwnProductDisplayName() + "_Log.txt";
    {
        CLog& log = CLog::GetInstance();
        std::lock_guard<std::mutex> guard(log.GetLock());
        log.LoadConf(conf, output, false);
    }
    CLog::Log("gui", kLogNotice, "Activate Logs for this session");
    if (builder != nullptr)
        builder->ShowNotification("Logs activated on this session.", 2000);
}

} // namespace Korvane::WrapperLib
