#pragma once
// The UI builder: turns a GUI description file (and the files it includes)
// into a tree of SmartComponent widgets under a root component. It owns the
// shared build context, reads the sections in their fixed order (syntax
// version, skins, constants, look-and-feel, resolutions, predefined styles,
// shared components, templates, components, actions), creates each widget
// through its component factory and tells every component when the whole
// editor exists.
//
// The widgets and actions of the libraries above it reach it through its two
// registries (element names and action tags), which those libraries fill by
// their registration functions where the builder is set up; the builder
// itself makes only its own component classes, and a plain component stands
// in for an element name it knows that nobody registered.
//
// The root view uses only a small part of it (error text, resolution scale,
// base view, resources link, modes); a builder made with the default
// constructor serves that use alone.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/ComponentTemplate.h"
#include "jucekorvanelib/DeclarativeUI/FeedbackStreams.h"
#include "jucekorvanelib/DeclarativeUI/IAccessibilityLayers.h"
#include "jucekorvanelib/DeclarativeUI/IGuiMacroStore.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "basictools/XmlTools.h"
#include "jucekorvanelib/Midi/MidiAssignmentManagerFwd.h"

namespace juce {
class DocumentWindow;
}

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

class BaseView;
class ISmartComponentListener;

// Receives the resolution changes (window-resizer buttons).
class IWindowResizer
{
public:
    virtual ~IWindowResizer() = default;
    virtual void OnResolutionChanged() = 0;
};

// Receives the stage times of a build.
class IPerformanceManager
{
public:
    virtual ~IPerformanceManager() = default;
    virtual void Report(const std::string& name, const std::string& unit, double value) = 0;
};

class UIBuilder : public IParameterControllerGenerator
{
public:
    // Bits of the build options word.
    static constexpr uint32_t kStrictParamIds = 1u << 1;
    static constexpr uint32_t kRecordUsedComponents = 1u << 2;

    // A builder that only serves the root view (no root, no build).
    UIBuilder();
    // The preset manager of the instance (not owned; null for a builder
    // without one) keeps the GUI macros. A MIDI assignment manager, when
    // given, must confirm 16 channels of 130 controllers; otherwise the
    // construction throws.
    UIBuilder(IGuiMacroStore* presetManager, SmartComponent* rootComponent, uint32_t slotIndex,
              IMidiAssignmentManager* midiAssignmentManager = nullptr);
    ~UIBuilder() override;
    UIBuilder(const UIBuilder&) = delete;
    UIBuilder& operator=(const UIBuilder&) = delete;

    // ---- what the root view uses ----
    // Empty after a successful build.
    virtual const std::string& GetErrorText() const { return mLastError; }
    void SetErrorText(const std::string& text) { mLastError = text; }
    // Applies the current resolution's scale to the root component again.
    virtual void ApplyResolutionScale() { UpdateRootCompSize(); }
    virtual void SetBaseView(BaseView* view) { mBaseView = view; }
    BaseView* GetBaseView() const { return mBaseView; }
    // The preset manager of the instance (null when the editor has none).
    virtual IPresetManager* GetPresetManager() const { return mShared.mPresetManager; }
    // The link stored under "ResourcesUrl" by the preset manager, when any.
    virtual std::optional<std::string> GetResourcesUrl() const { return std::nullopt; }
    // True when the mode file "<program data>/Korvane/<mode>mode.txt" opens
    // for reading.
    virtual bool IsModeEnabled(const std::string& mode) const;

    // ---- parameter controllers: the base builder binds no parameter ----
    IParameterController* CreateParameterController(int paramId, SmartComponent* component,
                                                    IViewControlled* view) override;
    void RebindParameterController(IParameterController* controller, int newParamId) override;
    virtual void DumpParameters(bool withMidiCcParams) { (void)withMidiCcParams; }

    // ---- building ----
    virtual bool BuildUI(const std::string& guiFile, const std::string& instrumentName,
                         const std::string& overrideFile, bool registerFolders, const XmlNode* componentsNode);
    virtual bool BuildUIFromXML(const std::string& file, const XmlNode* componentsNode);
    virtual void BeforeBuild() {}
    // After a build: keeps the preset browser's parts that the GUI holds
    // (the libraries of those widgets know their classes).
    virtual void FindBrowserComponents() {}
    virtual std::string GetProductName();
    virtual std::string GetSkinsFolder() const { return "gui_xml/skins/"; }
    virtual bool BuildCustomSharedComponent(const XmlNode* node, const std::string& elementName);
    virtual SmartComponent* CreateCustomComponent(const XmlNode* node, const std::string& elementName,
                                                  const std::string& title);
    virtual ISmartComponentListener* CreateCustomAction(const XmlNode* node, const std::string& title);
    // Leading decimal digits of the name; none throws std::invalid_argument.
    virtual std::pair<int32_t, bool> FindParamId(const std::string& name);
    virtual bool CreateSlider(SmartComponent*& result, const XmlNode* node, const std::string& elementName,
                              const std::string& title);
    virtual bool BuildComponentsNode(const XmlNode* node, SmartComponent* parent, int depth);
    virtual void BuildComponentNode(const XmlNode* node, SmartComponent* parent, int depth);
    virtual void BuildXMLFileComponentNode(SmartComponent* parent, int depth, const XmlNode* node);

    // The component factory: a new component for the element, or null when
    // no rule, no registered creator and no fall-back knows the name. May
    // clear buildChildren.
    SmartComponent* CreateComponent(const XmlNode* node, const std::string& elementName, const std::string& title,
                                    bool& buildChildren);
    // A plain component standing in for the widget of an element name that
    // nobody registered; each name is logged once.
    SmartComponent* MakeStandInComponent(const std::string& elementName, const std::string& title);

    // ---- registries ----
    // The creators of element names and of action tags that the widget
    // libraries, the action library and the product register.
    ElementRegistry& GetElementRegistry() { return mElementRegistry; }
    const ElementRegistry& GetElementRegistry() const { return mElementRegistry; }
    ActionRegistry& GetActionRegistry() { return mActionRegistry; }
    const ActionRegistry& GetActionRegistry() const { return mActionRegistry; }
    // The element names the builder knows (its table and the slider names)
    // that nobody registered a creator for: a plain component stands in for
    // them. In byte order.
    std::vector<std::string> StandInElementNames() const;

    // ---- GUI macros ----
    virtual bool GetStringMacro(const std::string& name, std::string& out, uint32_t slot);
    virtual bool GetDoubleMacro(const std::string& name, double& out, uint32_t slot);
    virtual void SetStringMacro(const std::string& name, const std::string& value, bool store, uint32_t slot);
    virtual void SetDoubleMacro(const std::string& name, double value, bool store, uint32_t slot);

    // ---- sections ----
    bool BuildConstantsAndMacrosNode(const XmlNode* node, bool resetBuiltins);
    bool BuildResolutionsNode(const XmlNode* node);
    bool BuildPredefinedStylesNode(const XmlNode* node);
    void BuildPredefinedStyle(const XmlNode* node);
    bool BuildSharedComponentsNode(const XmlNode* node);
    void BuildSharedComponentElement(const XmlNode* node);
    void BuildSkinsList();
    void AttachComponent(SmartComponent* parent, SmartComponent* component, const XmlNode* node);
    void ResolveGenericComponentTag(const XmlNode* node, std::string& elementName) const;

    // ---- templates, actions and connections ----
    // Defines the templates of a "templates" section.
    void BuildTemplatesNode(const XmlNode* node);
    // Builds every element of an "actions" section; false when a "connect"
    // or "multi_connect" reported false.
    bool BuildActionsNode(const XmlNode* node);
    // The action factory: a new action owned by the caller, or null when
    // neither the registered creators, the builder's stand-ins nor
    // CreateCustomAction know the tag.
    ISmartComponentListener* CreateAction(const XmlNode* node, const std::string& tag, const std::string& title);
    bool Connect(const XmlNode* node);
    bool MultiConnect(const XmlNode* node);
    ISmartComponentListener* CreateDiscreteConverter(const XmlNode* node, const std::string& title,
                                                     bool isParamConverter);
    // Reads the "controller" and "default" children of a tabbed-group node.
    void SetupTabbedGroupControllers(ISmartComponentListener* action, const XmlNode* node, const std::string& title);
    // The components that are placeholders or absent in the editors of slots
    // other than 0.
    static bool IsPlaceholderTitle(const std::string& title);
    // The layouts and animated layouts of the last actions section read.
    const std::vector<ISmartComponentListener*>& GetLayoutActions() const { return mActions; }
    ISmartComponentListener* GetTutorialAction() const { return mTutorialAction; }
    const std::map<std::string, int32_t>& GetActionLoadTimes() const { return mActionLoadTimes; }

    // ---- after the build ----
    void RegisterRootComponent(SmartComponent* root);
    SmartComponent* GetComponentFromAttribute(const XmlAttribute* attribute, const std::string& attributeName,
                                              const std::string& nodeName, bool required);
    virtual void UpdateRootCompSize();
    // Not virtual: derived root-view builders keep their own resolution API.
    void SetResolution(const std::string& name);
    virtual float SelectImageResolution();
    bool SelectNextResolution();
    bool SelectPreviousResolution();
    void FitResolutionToArea(int width, int height, float scale);
    void SetSkin(const std::string& name);
    // The editor's look is read again: the view shown rebuilds the GUI, with
    // the constants of the moment, 200 ms from now.
    void ReloadLook();
    void SetLanguage(const std::string& language);
    void RecordUsedComponents();
    void SetBuildOptions(uint32_t options);
    IMidiAssignmentManager* GetMidiAssignmentManager() const { return mMidiAssignmentManager; }
    // The resizer is told of every resolution change while its component
    // lives.
    void AddWindowResizer(IWindowResizer* resizer);
    // The first sample memory of the context whose index is the node's
    // required "memory-index" (node, then its style); null when none.
    MultiSampleMemory* FindMemoryByIndex(const XmlNode* node);
    // A sample memory's index, as the builder sees it; the sample memories
    // register it, as they register their signals with the context.
    static std::function<int32_t(const MultiSampleMemory*)>& SampleMemoryIndex();

    // ---- services ----
    void OpenAboutBox();
    void OpenDebugToolWindow(bool flag);
    void SetDebugController(ISmartComponentListener* controller);
    void SetTutoEditorListener(ISmartComponentListener* listener);
    juce::DocumentWindow* GetDebugWindow() const { return mDebugWindows[kDebugToolWindow].get(); }
    juce::DocumentWindow* GetColourSelector() const { return mColourSelector.get(); }
    SmartComponent* GetMessageManager() const { return mMessageManager.get(); }
    ParamTooltipManager* GetParamTooltipManager() const { return mParamTooltipManager.get(); }
    TextTooltipManager* GetTextTooltipManager() const { return mTextTooltipManager.get(); }
    const std::string& GetMessageManagerParent() const { return mMessageManagerParent; }
    // The missing-sample popup of the last build, which the controller
    // connects to the samples managers; a later one replaces it.
    void SetSampleMissingPopup(SmartComponent* popup) { mSampleMissingPopup = popup; }
    SmartComponent* GetSampleMissingPopup() const { return mSampleMissingPopup.getComponent(); }
    // The tutorial author's zone layer ("tuto_zones_selection") last created.
    void SetTutoZoneSelection(SmartComponent* zones) { mTutoZoneSelection = zones; }
    SmartComponent* GetTutoZoneSelection() const { return mTutoZoneSelection.getComponent(); }

    // The controller's feedback streams, which stream displays look their
    // parameters' bytes up in; null: no stream is ever bound.
    void SetFeedbackStreamLookup(IFeedbackStreamLookup* lookup) { mFeedbackStreamLookup = lookup; }
    IFeedbackStreamLookup* GetFeedbackStreamLookup() const { return mFeedbackStreamLookup; }

    // The keyboard navigation; null while nobody registered one.
    IAccessibilityLayers* GetLayersManager() const { return mLayersManager.get(); }

    SShared& GetShared() { return mShared; }
    const SShared& GetShared() const { return mShared; }
    const std::string& GetLastError() const { return mLastError; }
    uint32_t GetBuildOptions() const { return mBuildOptions; }
    const std::string& GetCurrentFile() const { return mCurrentFile; }
    const std::map<std::string, int32_t>& GetComponentLoadTimes() const { return mComponentLoadTimes; }
    void SetPerformanceManager(IPerformanceManager* manager) { mPerformanceManager = manager; }
    IPerformanceManager* GetPerformanceManager() const { return mPerformanceManager; }
    // The editor view to ask for a rebuild after a skin change.
    void SetEditorView(BaseView* view) { mEditorView = view; }
    // The instrument named to the last BuildUI (an instrument view in a slot).
    void SetInstrumentName(const std::string& name) { mInstrumentName = name; }
    const std::string& GetInstrumentName() const { return mInstrumentName; }

    // The error text of the last build ("[XML] File not existing ...",
    // "[XML] Error on parse file ...").
    std::string mLastError;
    juce::Component::SafePointer<SmartComponent> mSampleMissingPopup;
    juce::Component::SafePointer<SmartComponent> mTutoZoneSelection;

protected:
    BaseView* mBaseView = nullptr;

    // A GUI file with its document, root and syntax version.
    struct LoadedFile
    {
        std::unique_ptr<XmlDocument> document;
        const XmlNode* root = nullptr;
        int32_t version = 1;
    };
    LoadedFile LoadGuiFile(const std::string& path);
    LoadedFile LoadCompatibleFile(const std::string& path);
    // The resolved path of an included file name.
    std::string ResolveIncludedFile(const std::string& name);
    std::unique_ptr<XmlDocument> LoadIncludedFile(const std::string& name);
    // Loads the file with the builder's current file set to it; a file that
    // is already being read further up the include chain is refused.
    void WithIncludedFile(const std::string& name, const std::function<void(const XmlNode*)>& callback);
    void BuildXmlFileNode(const XmlNode* node);
    void BuildPredefXmlFileNode(const XmlNode* node);
    void BuildTemplatesXmlFile(const XmlNode* node);
    // False for an element that is no constant (logged); throws for a bad name.
    bool BuildConstantItem(const XmlNode* node);
    void EnterBuiltinConstants();
    void BuildPredefinedStylesArray(const XmlNode* node);
    std::string RelativeToResources(const std::string& path) const;
    // Pushes a file on the include chain; a file already on it throws the
    // chain.
    void EnterFile(const std::string& path);
    void LeaveFile();
    // Makes the builder's keyboard navigation when the action library
    // registers one with its action registry.
    void ListenForLayersManager();
    void ReportTime(const std::string& name, double milliseconds);
    // Moves the listener role of every component from current to listener.
    void ReplaceListenerOfAllComponents(ISmartComponentListener*& current, ISmartComponentListener* listener);
    // Loads an included file (resolved, version-checked) that the builder
    // keeps until the end of the build; answers its root.
    const XmlNode* LoadKeptFile(const XmlNode* node, const char* elementName,
                                std::vector<std::unique_ptr<XmlDocument>>& kept);

    uint32_t mBuildOptions = 0;
    std::string mGuiFile;
    std::string mInstrumentName;
    std::string mCurrentFile;
    SmartComponent* mRootComponent = nullptr;
    SShared mShared;
    // Each resizer with its component, so that one deleted before the builder
    // is no longer told.
    std::vector<std::pair<IWindowResizer*, juce::Component::SafePointer<juce::Component>>> mWindowResizers;
    std::map<std::string, int32_t> mComponentLoadTimes;
    std::map<std::string, int32_t> mActionLoadTimes;
    int32_t mConstantsLoadTime = 0;
    std::unique_ptr<SmartComponent> mMessageManager;
    std::string mMessageManagerParent;
    // The sample memories of the shared components (the context lists them).
    std::vector<std::shared_ptr<MultiSampleMemory>> mSampleMemories;
    std::unique_ptr<ParamTooltipManager> mParamTooltipManager;
    std::unique_ptr<TextTooltipManager> mTextTooltipManager;
    std::unique_ptr<juce::Component> mTooltipDisplay;
    std::unique_ptr<juce::DocumentWindow> mColourSelector;
    IParameterController* mSizeParamController = nullptr;
    IParameterController* mLanguageParamController = nullptr;
    BaseView* mEditorView = nullptr;
    ISmartComponentListener* mTutoEditorListener = nullptr;
    IPerformanceManager* mPerformanceManager = nullptr;
    // The windows of the debug tools, opened on request; the debug tool
    // window is the first.
    static constexpr size_t kDebugToolWindow = 0;
    std::array<std::unique_ptr<juce::DocumentWindow>, 2> mDebugWindows;
    ISmartComponentListener* mDebugController = nullptr;
    // The copies that "for" and "array" make of parts of a styles section
    // (the styles defined inside them point into them).
    std::vector<std::unique_ptr<XmlDoc>> mStyleTrees;
    std::vector<std::unique_ptr<XmlDocument>> mIncludedDocuments;
    // The merged copies of the styles that inherit from another style.
    std::vector<std::unique_ptr<XmlDoc>> mStyleNodes;
    std::vector<std::unique_ptr<XmlDocument>> mTemplateDocuments;
    bool mSettingResolution = false;
    // The preset manager of the instance, as the store of the GUI macros and
    // of the rebuild flag; not owned.
    IGuiMacroStore* mPresetManager = nullptr;
    // Not owned; handed to the MIDI-learnable widgets.
    IMidiAssignmentManager* mMidiAssignmentManager = nullptr;
    bool mSelectImagesForDisplay = true;
    // The image folder of each resolution, in table order.
    std::vector<std::string> mResolutionPaths;
    // The files being read, outermost first (main file, then includes).
    std::vector<std::string> mFileChain;

    // An action of a tag whose class is not available yet: it carries the
    // title only; each tag is logged once per builder.
    ISmartComponentListener* MakeStandInAction(const std::string& tag, const std::string& title);
    std::vector<ISmartComponentListener*> mActions;
    ISmartComponentListener* mTutorialAction = nullptr;
    std::set<std::string> mStandInTagsLogged;
    std::vector<std::unique_ptr<ComponentTemplateDefinition>> mTemplateDefinitions;
    // The owners of the actions of the listener table (destroyed before the
    // shared context that names them).
    std::map<std::string, std::unique_ptr<ISmartComponentListener>> mOwnedActions;
    ElementRegistry mElementRegistry;
    IFeedbackStreamLookup* mFeedbackStreamLookup = nullptr;
    ActionRegistry mActionRegistry;
    // The keyboard navigation of the editor (the action library's layers
    // manager, with its main layer "Main Layer"): made as soon as the action
    // library registers it, during the builder's construction; it collects
    // the "accessibilitylayer" declarations and builds its layers after
    // every action's onAllGUILoaded. Destroyed first.
    std::unique_ptr<IAccessibilityLayers> mLayersManager;
};

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
