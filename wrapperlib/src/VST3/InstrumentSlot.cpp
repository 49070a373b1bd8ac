/*
 * Loads an instrument into a slot from its folder and builds, moves and releases that instrument's
 * editor. LoadInstrument comes first, because the instrument id it stores gives the names of the
 * files that the later steps open. BuildEditor then makes a handler component, lets the virtual
 * BuildSlotGui fill it or create a hosted view, and hands the handler to the container. Builder,
 * handler, view and root point at one another, so the order in which they are released matters
 * throughout.
 */
#include "wrapperlib/VST3/InstrumentSlot.h"

#include <filesystem>
#include <set>

#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/VST3/BaseController.h"
#include "wrapperlib/VST3/SlotViewHandler.h"
#include "wrapperlib/VST3/VuvivBaseView.h"
#include "wrapperlib/VST3/VuvivGuiBase.h"
#include "wrapperlib/VST3/VuvivViewComp.h"
#include "wrapperlib/actions/SamplesManager.h"
#include "jucekorvanelib/Performance/BuilderStageTimes.h"
#include "jucekorvanelib/graphics/AFont.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "platform/PathConversion.h"

namespace Korvane::WrapperLib {

namespace fs = std::filesystem;
using JuceKorvaneLib::DeclarativeUI::SmartComponent;

namespace {

constexpr uint32_t kSlotBuildOptions = JuceKorvaneLib::DeclarativeUI::UIBuilder::kStrictParamIds;
// The instrument whose editor leaves room below its keyboard.
constexpr uint32_t kBottomPaddedInstrument = 18;

} // namespace

InternalInstrumentSlot::InternalInstrumentSlot(BaseController* controller, ParameterNotifier* notifier,
                                               int32_t slotIndex, std::string folder)
    : InternalSlot(controller, notifier, slotIndex), mBase(controller), mFolder(std::move(folder))
{
}

// The hosted view was given a pointer to the builder, so this slot's reference to the view goes
// before the builder does.
InternalInstrumentSlot::~InternalInstrumentSlot()
{
    mHostedView = nullptr;
    mEditorBuilder.reset();
}

// Joins the folder, the instrument's display name and the suffix: for a name "X", "_gui.xml" gives
// "X_gui.xml" in that folder. The result depends on mInstrumentId, which has to be set before the
// call.
std::string InternalInstrumentSlot::FolderFile(const std::string& suffix) const
{
    const std::string name = JuceKorvaneLib::GetProductDisplayName(mInstrumentId, false);
    return (fs::path(Platform::ToNativePath(mFolder)) / (name + suffix)).string();
}

bool InternalInstrumentSlot::LoadParameterDescriptions(const std::string& path)
{
    if (!Platform::PathExists(path) || mBase == nullptr)
        return false;
    // A further instrument's parameters are not offered for MIDI assignment.
    return mBase->ReadInstrumentDescriptionFile(static_cast<int32_t>(mInstrumentId), path, false);
}

bool InternalInstrumentSlot::LoadInstrument(uint32_t instrumentId)
{
    // Compared before the id is overwritten. Loading the same instrument again, with parameters
    // already present, keeps those parameters; another id or an empty list builds them anew.
    const bool keep = instrumentId == mInstrumentId && !mInternalParams.empty();
    mInstrumentId = instrumentId;
    // The new id stays in place when this fails, while parameters, actions and preferences are
    // still those from before the call.
    if (!LoadParameterDescriptions(FolderFile(".xml")))
        return false;
    if (!keep)
        ReloadParams();
    mActionsFilePath = FolderFile("_actions.xml");
    ParseActionsFile();

    // The preferences live in the instrument's folder under the program-data
    // folder when it has one there, else beside the instrument's folder.
    const std::string name = JuceKorvaneLib::GetProductDisplayName(mInstrumentId, false);
    // An empty program-data path must be ruled out separately, since the joined path would then be
    // relative and could match a folder below the working directory.
    const std::string programData = Resources::GetInstance().GetProgramDataPath();
    const fs::path shared = fs::path(Platform::ToNativePath(programData)) / "Korvane" / name;
    std::error_code error;
    if (!programData.empty() && fs::exists(shared, error))
    {
        mPreferences.SetFilePath((shared / "tmp").string());
    }
    else
    {
        const fs::path folder = fs::path(Platform::ToNativePath(mFolder));
        mPreferences.SetFilePath(folder.string());
        // For an instrument folder "/a/X" this creates "/a/tmp". A failure only fills the error
        // code and does not stop the load.
        fs::create_directories(folder.parent_path() / "tmp", error);
    }
    LoadPreferences();
    ApplyPreferences();
    return true;
}

void InternalInstrumentSlot::ClearActions()
{
    mActions.Clear();
}

// The product's own actions come from the controller, which is told the slot and the instrument;
// without a controller there are none.
std::unique_ptr<IParamAction> InternalInstrumentSlot::CreateSpecificAction(const XmlNode* node, SShared& context)
{
    return mController != nullptr
               ? mController->CreateInstrumentSlotProductAction(mSlotIndex, mInstrumentId, node, context)
               : nullptr;
}

// Preferences are applied after the parse, in the same order as in LoadInstrument, but they are
// not read from disk again.
void InternalInstrumentSlot::ReloadActions()
{
    ParseActionsFile();
    ApplyPreferences();
}

// An index past the end gives null, so callers can probe without knowing the count.
const VstParam* InternalInstrumentSlot::GetVstParam(uint32_t index) const
{
    return index < mVstParams.size() ? mVstParams[index].get() : nullptr;
}

VstParam* InternalInstrumentSlot::GetVstParam(uint32_t index)
{
    return index < mVstParams.size() ? mVstParams[index].get() : nullptr;
}

void InternalInstrumentSlot::CreateVstParams()
{
    mVstParams.clear();
    // The id combines the slot with the parameter's index, which keeps equal indices of two slots
    // apart. owned() takes over the reference that the new object was created with, so no extra
    // release is needed.
    MakeVstParams([this](uint32_t index) { return MakeSlotParamId(static_cast<uint32_t>(mSlotIndex), index); },
                  [this](VstParam* param) { mVstParams.push_back(Steinberg::owned(param)); });
}

// --- editor ---

std::unique_ptr<GuiBuilder> InternalInstrumentSlot::MakeSlotBuilder(SmartComponent* root)
{
    // Needs a controller: callers check mBase before they come here. Everything set below is in
    // place before the caller starts BuildUI.
    std::unique_ptr<GuiBuilder> builder = mBase->CreateUIBuilder(static_cast<uint32_t>(mSlotIndex), root);
    // The build's stage times reach the controller's performance manager.
    if (mStageTimes == nullptr)
        mStageTimes = std::make_unique<JuceKorvaneLib::Performance::BuilderStageTimes>(mBase->GetPerformanceManager());
    // The builder gets a plain pointer to an adapter that the slot owns. The adapter is created
    // once and serves later builders too, so it has to outlive whichever builder holds it.
    builder->SetPerformanceManager(mStageTimes.get());
    builder->mSlotBuilder = true;
    builder->GetShared().mStandalone = mBase->IsStandaloneHost();
    builder->GetShared().mNksHost = mBase->GetNKSHostNotifier().IsNKSHost();
    builder->GetShared().mHostKind = mBase->GetHostKind();
    builder->GetShared().mResourcesFolder = mFolder;
    builder->GetShared().mSamplesManager = GetSamplesManager();
    builder->SetBuildOptions(kSlotBuildOptions);
    // The slot's builder reaches the editor's persistent root view under the
    // same name as the main builder (its OpenGL background is the root's);
    // entered after the build options, which are the slot's own.
    if (GuiViewComp* view = mBase->GetViewComponent())
        builder->RegisterRootComponent(view);
    return builder;
}

// Builds straight into the given component. False means a missing controller or component, a side
// panel file that was not found, or a failed build.
bool InternalInstrumentSlot::BuildSlotGui(SmartComponent* component, bool sidePanelOnly, bool caseCheck)
{
    if (mBase == nullptr || component == nullptr)
        return false;
    // The editor is laid out at scale 1; the render context gets its scale
    // back afterwards.
    JuceKorvaneLib::RootRenderContext* context = component->GetRenderContext();
    // With a scale of 1.5, the context is at 1 during the build and at 1.5 again afterwards; a
    // component without a context skips both steps.
    const float scale = context != nullptr ? context->mUIScale : 1.0f;
    if (context != nullptr)
        context->mUIScale = 1.0f;

    const std::string guiFile = FolderFile("_gui.xml");
    const std::string name = JuceKorvaneLib::GetProductDisplayName(mInstrumentId, true);
    // A rebuild ends the earlier editor's ties to the persistent root too.
    ReleaseFromPersistentRoot();
    // The earlier builder is destroyed before the next one is made. A plain assignment would keep
    // both alive while the new one is set up.
    mEditorBuilder.reset();
    mEditorBuilder = MakeSlotBuilder(component);
    auto& numeric = mEditorBuilder->GetShared().mNumericConstants;
    if (mInstrumentId == kBottomPaddedInstrument)
        numeric["VINTRIX_BOTTOM_PADDING"] = 30.0;
    SwitchEditorCaseChecks(caseCheck);
    // Set to 0 as well as 1, so the name is defined in both forms of the editor.
    numeric["__SIDEPANEL_ONLY__"] = sidePanelOnly ? 1.0 : 0.0;

    bool result = false;
    if (sidePanelOnly)
    {
        std::string folder;
        // The file name is appended to the folder without a separator, so FindFile has to deliver
        // the folder with its closing one.
        if (Resources::GetInstance().FindFile("BuildSidePanel_gui.xml", folder, true))
            result = mEditorBuilder->BuildUI(guiFile, name, folder + "BuildSidePanel_gui.xml", true, nullptr);
    }
    else
    {
        result = mEditorBuilder->BuildUI(guiFile, name, std::string(), true, nullptr);
    }

    // The checks cover this one build and are switched off again whether it succeeded or not.
    SwitchEditorCaseChecks(false);
    if (context != nullptr)
    {
        context->mUIScale = scale;
        context->UpdateSnapshot();
    }
    component->repaint();
    component->InitAfterAllGUILoaded();
    return result;
}

bool InternalInstrumentSlot::BuildEditor(SmartComponent* container, bool sidePanelOnly, bool caseCheck)
{
    if (container == nullptr)
        return false;
    // The handler has its size and render context before the build, because BuildSlotGui reads the
    // context from the component it is given.
    auto handler = std::make_unique<SlotViewHandler>(SlotViewHandler::kName);
    handler->setSize(container->getWidth(), container->getHeight());
    handler->SetRenderContext(container->GetRenderContext());
    // This call is virtual: the plain slot fills the handler, while the slot with a hosted view
    // ignores it and leaves its result in mHostedView.
    bool result = BuildSlotGui(handler.get(), sidePanelOnly, caseCheck);
    handler->setVisible(true);
    container->addAndMakeVisible(handler.get());
    if (result)
    {
        // The slot's editor takes the size the main editor shows.
        if (mBase != nullptr)
            if (GuiBuilder* main = mBase->GetUIBuilder())
                SetResolution(main->GetCurrentResolution());
        // A hosted view is put into the handler here, after the resolution was set. Without one,
        // the handler takes the container's size again, which the build may have changed.
        if (mHostedView)
            result = SlotViewHandler::AttachView(*handler, mHostedView.get());
        else
            handler->setSize(container->getWidth(), container->getHeight());
    }
    mViewHandler = handler.get();
    // The handler goes to the container even when the build failed. From here on the slot keeps
    // only a pointer that does not own it.
    container->AddSmartChild(handler.release());
    return result;
}

// Has to run while the builder still exists, because its tables tell which connections belong to
// this editor. Without a builder or a root view there is nothing to undo.
void InternalInstrumentSlot::ReleaseFromPersistentRoot()
{
    GuiViewComp* persistent = mBase != nullptr ? mBase->GetViewComponent() : nullptr;
    if (!mEditorBuilder || persistent == nullptr)
        return;
    JuceKorvaneLib::DeclarativeUI::SShared& shared = mEditorBuilder->GetShared();
    // The editor's drawing resources belong to the persistent root's OpenGL
    // context: they go with that context current.
    SmartComponent* built = mViewHandler.getComponent();
    juce::OpenGLContext* gl = persistent->GetOpenGLContext();
    if (built != nullptr && gl != nullptr && persistent->isShowing() && gl->isAttached())
    {
        // A context that was already current on this thread stays current for the caller; only one
        // made active here is deactivated.
        const bool wasCurrent = juce::OpenGLContext::getCurrentContext() == gl;
        if (wasCurrent || gl->makeActive())
        {
            built->OpenGLContextClosing();
            if (!wasCurrent)
                juce::OpenGLContext::deactivateCurrentContext();
        }
    }
    // The persistent root outlives this editor: its connections with the
    // editor's components and listeners end now, not with a record of a
    // receiver that is gone (the widgets may be deleted already). The root
    // itself is among the builder's components (the slot's editor reaches it
    // by name) and keeps its own.
    std::set<const void*> owned;
    for (const auto& [name, component] : shared.mComponents)
        if (component != nullptr && component != persistent)
        {
            // The two base parts of one component can lie at different addresses, and a connection
            // key holds one pointer of each kind. Both are entered so that the component is found
            // as sender and as receiver.
            owned.insert(static_cast<const JuceKorvaneLib::DeclarativeUI::Signals*>(component));
            owned.insert(static_cast<const JuceKorvaneLib::DeclarativeUI::Slots*>(component));
        }
    // Not every listener has to be a receiver, so the cast may give null and that entry is passed
    // over.
    for (const auto& [name, listener] : shared.mComponentListeners)
        if (const auto* slots = dynamic_cast<const JuceKorvaneLib::DeclarativeUI::Slots*>(listener))
            owned.insert(slots);
    // One matching end is enough: a connection between the root and this editor goes, one between
    // the root and something else stays.
    persistent->RemoveConnectionsIf([&owned](const JuceKorvaneLib::DeclarativeUI::ConnectionKey& key) {
        return owned.count(key.mSignals) != 0 || owned.count(key.mSlots) != 0;
    });
}

void InternalInstrumentSlot::ReleaseEditor()
{
    // Comes before the reset, which would take away the component tables this step reads.
    ReleaseFromPersistentRoot();
    // The handler stays with the container that owns it.
    mViewHandler = nullptr;
    mEditorBuilder.reset();
}

// Moves the editor without building it again and leaves the other slot with none. The handler
// stays in its container; just the pointer to it changes hands. A slot of another kind is refused
// with nothing changed.
bool InternalInstrumentSlot::TakeEditor(ISlot& other)
{
    if (&other == this)
        return true;
    auto* source = dynamic_cast<InternalInstrumentSlot*>(&other);
    if (source == nullptr)
        return false;
    // This slot's old builder is destroyed here, before the adapter it reports to is replaced
    // below.
    mEditorBuilder = std::move(source->mEditorBuilder);
    // The builder reports its stage times through its slot's adapter.
    if (source->mStageTimes != nullptr)
        mStageTimes = std::move(source->mStageTimes);
    mViewHandler = source->mViewHandler;
    source->mViewHandler = nullptr;
    mHostedView = source->mHostedView;
    source->mHostedView = nullptr;
    return true;
}

void InternalInstrumentSlot::SetResolution(const std::string& resolution)
{
    // The editor builder's choice: a name its table lacks changes nothing.
    if (GuiBuilder* builder = GetEditorBuilder())
        builder->SetResolution(resolution);
}

// Either half of the pair can be null by itself, when the editor lacks a component of that name;
// both are null without an editor.
InternalInstrumentSlot::ComponentPair InternalInstrumentSlot::NamedComponents(const char* first,
                                                                              const char* second) const
{
    if (!mEditorBuilder)
        return {nullptr, nullptr};
    const auto& table = mEditorBuilder->GetShared().mComponents;
    auto find = [&](const char* name) -> SmartComponent* {
        auto it = table.find(name);
        return it != table.end() ? it->second : nullptr;
    };
    return {find(first), find(second)};
}

InternalInstrumentSlot::ComponentPair InternalInstrumentSlot::GetToolbarComponents() const
{
    return NamedComponents("toolbarfile", "Toolbar_Specific");
}

InternalInstrumentSlot::ComponentPair InternalInstrumentSlot::GetBottomToolbarComponents() const
{
    return NamedComponents("bottomtoolbarfile", "Toolbar_bottom_Specific");
}

InternalInstrumentSlot::ComponentPair InternalInstrumentSlot::GetSettingsPanelComponents() const
{
    return NamedComponents("settingsPanel", "Settings_Content_Fixed");
}

// --- hosted view ---

InternalInstrumentSlotWithHostedView::InternalInstrumentSlotWithHostedView(BaseController* controller,
                                                                           ParameterNotifier* notifier,
                                                                           int32_t slotIndex, std::string folder)
    : InternalInstrumentSlot(controller, notifier, slotIndex, std::move(folder))
{
}

// The base destructor would run only after mHostedRoot was destroyed, too late to take the view
// away before its root.
InternalInstrumentSlotWithHostedView::~InternalInstrumentSlotWithHostedView()
{
    ReleaseEditor();
}

// The editor is built into a root of its own, not into the given component, and BuildEditor
// attaches the resulting view later. A side panel request succeeds without building anything.
bool InternalInstrumentSlotWithHostedView::BuildSlotGui(SmartComponent* component, bool sidePanelOnly,
                                                        bool caseCheck)
{
    (void)component;
    if (sidePanelOnly)
        return true;
    if (mBase == nullptr)
        return false;
    // The old view and builder go before the next assignment replaces the root they refer to.
    mHostedView = nullptr;
    mEditorBuilder.reset();
    mHostedRoot = std::make_unique<VuvivViewComp>("VUVIV_VIEW_COMP", this);
    mEditorBuilder = MakeSlotBuilder(mHostedRoot.get());
    // The editor is shown inside the main editor ("__HOSTED__" is 1).
    mEditorBuilder->GetShared().mHosted = true;
    SwitchEditorCaseChecks(caseCheck);
    const bool result = mEditorBuilder->BuildUI(FolderFile("_gui.xml"),
                                                JuceKorvaneLib::GetProductDisplayName(mInstrumentId, true),
                                                std::string(), true, nullptr);
    if (result)
    {
        // The view takes the size the root has after the build, so this cannot move up before
        // BuildUI.
        Steinberg::ViewRect size(0, 0, mHostedRoot->getWidth(), mHostedRoot->getHeight());
        auto view = Steinberg::owned(new VuvivBaseView(mBase, &size, GetEditorBuilder(), mHostedRoot.get()));
        // The root gets a plain pointer back to the view, which ReleaseEditor clears before it
        // drops the view.
        mHostedRoot->SetBaseView(view.get());
        mHostedView = view;
    }
    SwitchEditorCaseChecks(false);
    return result;
}

// The order runs from the outside in: the view leaves the handler, the root forgets the view, then
// view, root and builder are dropped. Calling it with no editor does nothing harmful, as each step
// accepts null.
void InternalInstrumentSlotWithHostedView::ReleaseEditor()
{
    DetachHostedView();
    mViewHandler = nullptr;
    if (mHostedRoot)
        mHostedRoot->SetBaseView(nullptr);
    mHostedView = nullptr;
    mHostedRoot.reset();
    mEditorBuilder.reset();
}

bool InternalInstrumentSlotWithHostedView::TakeEditor(ISlot& other)
{
    if (&other == this)
        return true;
    auto* source = dynamic_cast<InternalInstrumentSlotWithHostedView*>(&other);
    if (source == nullptr)
        return false;
    // This slot's own editor goes first, its view before its root.
    ReleaseEditor();
    // The base moves the builder, the handler pointer and the view. The root they refer to has to
    // follow, or it would stay with the other slot.
    InternalInstrumentSlot::TakeEditor(other);
    mHostedRoot = std::move(source->mHostedRoot);
    return true;
}

// The hosted view carries the resolution here, not the builder directly; before a view exists the
// call has no effect.
void InternalInstrumentSlotWithHostedView::SetResolution(const std::string& resolution)
{
    if (mHostedView)
        mHostedView->SetResolution(resolution.c_str());
}

// Puts the existing view back into the handler without a rebuild. Nothing happens unless both are
// present.
void InternalInstrumentSlotWithHostedView::AttachHostedView()
{
    if (mViewHandler != nullptr && mHostedView)
        SlotViewHandler::AttachView(*mViewHandler.getComponent(), mHostedView.get());
}

// The slot keeps its reference to the view, so AttachHostedView can show it again.
void InternalInstrumentSlotWithHostedView::DetachHostedView()
{
    if (mViewHandler != nullptr)
        mViewHandler->DetachView();
}

} // namespace Korvane::WrapperLib
