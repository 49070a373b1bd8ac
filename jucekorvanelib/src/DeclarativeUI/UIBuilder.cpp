/*
 * Builds a live editor from an XML description: it reads constants, skins, styles, templates,
 * components and actions, and records the results in mShared, where later sections look up names.
 * BuildUI prepares the resource folders and BuildUIFromXML runs the sections in a fixed order,
 * because each may use what the earlier ones entered. Included files pass through the same section
 * builders, while mFileChain catches cycles and mCurrentFile names the file for messages. Problems
 * travel as exceptions or as a false section result, and both end as text in mLastError and a
 * false return. Once everything exists, components, listeners and keyboard layers get their final
 * initialisation.
 */
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <set>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/BasicMidiAssignmentManager.h"
#include "jucekorvanelib/DeclarativeUI/BuilderNames.h"
#include "jucekorvanelib/DeclarativeUI/TooltipManager.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "basictools/Timing.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/BuilderMacroNames.h"
#include "jucekorvanelib/graphics/ALookAndFeel.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"
#include "localization/RuntimeTextTranslation.h"
#include "platform/KnownFolders.h"
#include "platform/PathConversion.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

namespace fs = std::filesystem;

namespace {

// A scoped stage timer on "timing" that also reports to the performance
// manager.
class StageTimer : public CTiming
{
public:
    StageTimer(const std::string& name, int32_t level, IPerformanceManager* manager)
        : CTiming(name, level, "timing"), mManager(manager)
    {
    }
    // Runs before the CTiming destructor, so name and elapsed time can still be read. The manager
    // is not owned and may be null.
    ~StageTimer() override
    {
        if (mManager != nullptr)
            mManager->Report(GetName(), "ms", static_cast<double>(GetElapsed()));
    }

private:
    IPerformanceManager* mManager;
};

// Gives one spelling per file, so that "gui/../gui/a.xml" and "gui/a.xml" compare equal in
// EnterFile. The file need not exist; if the file system reports an error, the path is normalised
// as text instead.
std::string Canonical(const std::string& path)
{
    std::error_code ec;
    const fs::path native(Platform::ToNativePath(path));
    fs::path p = fs::weakly_canonical(native, ec);
    return ec ? native.lexically_normal().generic_string() : p.generic_string();
}

// The parameter controller of the first parameter that the element's
// parameter attributes name ("NO_PARAM" names none); none without a "param"
// attribute.
std::unique_ptr<IParameterController> ControllerOfParamAttribute(const XmlNode* node, SShared& shared,
                                                                 const std::string& context, int32_t* idOut)
{
    // This is the one case that returns null: a missing generator or a failed creation throws
    // below.
    if (OwnAttribute(node, "param") == nullptr)
        return nullptr;
    const ParametersAttributes attributes = GetParametersAttributes(node, context, shared);
    const std::vector<int32_t> ids = attributes.List();
    // An empty list gives -1, and the generator is still asked with that id.
    const int32_t id = ids.empty() ? -1 : ids.front();
    const std::string& name = attributes.mainName;
    if (idOut != nullptr)
        *idOut = id;
    if (shared.mControllerGenerator == nullptr)
        throw CException("No parameter controller for parameter " + name, kUIBuilderSource, __LINE__);
    // The unique_ptr takes over the raw pointer, so the caller owns the controller.
    std::unique_ptr<IParameterController> controller(
        shared.mControllerGenerator->CreateParameterController(id, nullptr, nullptr));
    if (!controller)
        throw CException("No parameter controller for parameter " + name, kUIBuilderSource, __LINE__);
    return controller;
}

// Maps the normalised value to an index by rounding: with 5 values, 0.5 gives 2 and 0.74 gives
// 2.96, so 3. One value or none gives 0.
int DiscreteIndex(const IParameterController& c)
{
    const int n = c.GetNbValues();
    if (n <= 1)
        return 0;
    return static_cast<int>(std::lround(c.GetValue() * static_cast<float>(n - 1)));
}

// The parser's own message inside the XML reader's parse error ("Failed to
// parse file: <file>\nwith message: \"<message>\"\n..."); any other
// exception's text as it stands.
std::string ParserMessage(const std::string& text)
{
    // The text between the two markers is cut out; if the prefix or either marker is missing, the
    // input comes back whole. BuildUIFromXML compares the result with a known parser message.
    static const std::string kPrefix = "Failed to parse file: ";
    static const std::string kMessage = "\nwith message: \"";
    if (text.rfind(kPrefix, 0) != 0)
        return text;
    const std::size_t start = text.find(kMessage, kPrefix.size());
    if (start == std::string::npos)
        return text;
    const std::size_t from = start + kMessage.size();
    const std::size_t end = text.find("\"\nat location: ", from);
    return end == std::string::npos ? text : text.substr(from, end - from);
}

}  // namespace

// ------------------------------------------------------------------ lifecycle

UIBuilder::UIBuilder()
{
    ListenForLayersManager();
}

UIBuilder::UIBuilder(IGuiMacroStore* presetManager, SmartComponent* rootComponent, uint32_t slotIndex,
                     IMidiAssignmentManager* midiAssignmentManager)
    : mRootComponent(rootComponent), mPresetManager(presetManager), mMidiAssignmentManager(midiAssignmentManager)
{
    ListenForLayersManager();
    mShared.mSlotIndex = slotIndex;
    mShared.mRootComponent = rootComponent;
    mShared.mResourcesFolder = Resources::GetInstance().GetResourcesFolder();
    // Image names may point into the folder of images the products share.
    KorvaneImageManager::GetInstance().InitSharedFolder();
    // The builder itself makes the parameter controllers. The base version returns null, so
    // descriptions that bind constants to parameters need a derived builder that makes real ones.
    mShared.mControllerGenerator = this;
    // The lambda holds this builder's address, so mShared's resolver must not be called once the
    // builder is gone.
    mShared.mParamIdResolver = [this](const std::string& name) { return FindParamId(name); };
    mShared.mStandalone = juce::JUCEApplicationBase::isStandaloneApp();
    // Gives the position variables a value from the start; EnterBuiltinConstants sets them to 0
    // again for a build.
    for (const char* name : PositionVariables::kReset)
        mShared.mNumericConstants[name] = 0.0;
    // The MIDI tables of the plug-in and of the editor must agree.
    if (mMidiAssignmentManager != nullptr && !mMidiAssignmentManager->CheckConfiguration(16, 130))
        throw CException("MidiAssignmentConfig NbChannels/kNbControllersPerChannel not linked to values on VST3 side",
                         kUIBuilderSource, __LINE__);
    mShared.mComponents.clear();
    // Has to follow the clear above, which would otherwise remove the root's entry again.
    RegisterRootComponent(rootComponent);
    KorvaneImageManager::GetInstance().InitSharedFolder();
}

void UIBuilder::ListenForLayersManager()
{
    // The action library registers its keyboard navigation while the
    // builder is being made (the product builders' constructors): the
    // builder's own exists from then on, before any build.
    mActionRegistry.SetAccessibilityLayersListener([this] {
        // Created once; a later notification keeps the existing layers.
        if (!mLayersManager)
            mLayersManager = mActionRegistry.MakeAccessibilityLayers();
    });
}

UIBuilder::~UIBuilder()
{
    // The keyboard layers leave the listener table first.
    mLayersManager.reset();
    // The components may be gone already: the listeners are not removed
    // from them here.
    mDebugController = nullptr;
    mTutoEditorListener = nullptr;
    mShared.mSampleMemories.clear();
    mSampleMemories.clear();
    mStyleTrees.clear();
    mStyleNodes.clear();
    mTemplateDocuments.clear();
    mIncludedDocuments.clear();
    for (auto& window : mDebugWindows)
        window.reset();
    // Both were released from a unique_ptr in BuildConstantItem, so the builder has to delete them
    // itself; null is fine when no such constant was read.
    delete mLanguageParamController;
    delete mSizeParamController;
    mColourSelector.reset();
    // The tooltip managers hide their text on the display while being destroyed, so they go before
    // the message manager and the display held here.
    mTextTooltipManager.reset();
    mParamTooltipManager.reset();
    mMessageManager.reset();
    mTooltipDisplay.reset();
}

IParameterController* UIBuilder::CreateParameterController(int, SmartComponent*, IViewControlled*)
{
    // ControllerOfParamAttribute turns this null into an exception.
    return nullptr;
}

void UIBuilder::RebindParameterController(IParameterController*, int) {}

void UIBuilder::RegisterRootComponent(SmartComponent* root)
{
    if (root == nullptr)
        return;
    // The fixed name lets builders of slots other than 0 find the view in the component table. A
    // null root leaves no entry.
    mShared.mComponents[kViewComponentName] = root;
}

bool UIBuilder::IsModeEnabled(const std::string& mode) const
{
    std::string base;
    if (!Platform::GetKnownFolder(Platform::KnownFolder::ProgramData, base))
        return false;
    // Only the presence of the file counts, not its content: mode "demo" looks for
    // "Korvane/demomode.txt" under the program data folder.
    std::ifstream file(fs::path(base) / "Korvane" / (mode + "mode.txt"));
    return file.is_open();
}

std::pair<int32_t, bool> UIBuilder::FindParamId(const std::string& name)
{
    // The base builder takes parameter names as decimal ids: "12" gives 12. A name that does not
    // start with a number makes stoi throw, which fails the build.
    return {std::stoi(name), true};
}

std::string UIBuilder::GetProductName()
{
    // A PRODUCT_NAME constant wins over the name held by the resources.
    auto it = mShared.mStringConstants.find("PRODUCT_NAME");
    if (it != mShared.mStringConstants.end())
        return it->second;
    return Resources::GetInstance().GetProductName();
}

bool UIBuilder::BuildCustomSharedComponent(const XmlNode*, const std::string&)
{
    return true;
}

SmartComponent* UIBuilder::CreateCustomComponent(const XmlNode*, const std::string&, const std::string&)
{
    return nullptr;
}

ISmartComponentListener* UIBuilder::CreateCustomAction(const XmlNode*, const std::string&)
{
    return nullptr;
}

// ------------------------------------------------------------------ macros

bool UIBuilder::GetStringMacro(const std::string& name, std::string& out, uint32_t slot)
{
    // Without a store this answers false and leaves out unchanged, just as for a macro that was
    // not found.
    return mPresetManager != nullptr && mPresetManager->GetStringMacro(name, out, slot);
}

bool UIBuilder::GetDoubleMacro(const std::string& name, double& out, uint32_t slot)
{
    return mPresetManager != nullptr && mPresetManager->GetDoubleMacro(name, out, slot);
}

void UIBuilder::SetStringMacro(const std::string& name, const std::string& value, bool store, uint32_t slot)
{
    // Without a store the value is dropped silently.
    if (mPresetManager != nullptr)
        mPresetManager->SetStringMacro(name, value, store, slot);
}

void UIBuilder::SetDoubleMacro(const std::string& name, double value, bool store, uint32_t slot)
{
    if (mPresetManager != nullptr)
        mPresetManager->SetDoubleMacro(name, value, store, slot);
}

// ------------------------------------------------------------------ build

void UIBuilder::ReportTime(const std::string& name, double milliseconds)
{
    if (mPerformanceManager != nullptr)
        mPerformanceManager->Report(name, "ms", milliseconds);
}

bool UIBuilder::BuildUI(const std::string& guiFile, const std::string& instrumentName,
                        const std::string& overrideFile, bool registerFolders, const XmlNode* componentsNode)
{
    bool result = false;
    {
        // The inner block ends the timer, and so reports the time, before the function returns.
        StageTimer timer("UIBuilder::BuildUI", kLogNotice, mPerformanceManager);
        mGuiFile = guiFile;
        mInstrumentName = instrumentName;
        // The probe tells a missing file apart from one that fails to parse, and reports it
        // without starting a build.
        std::ifstream probe(Platform::ToNativePath(guiFile), std::ios::binary);
        if (!probe.is_open()) {
            mLastError = "[XML] File not existing " + guiFile;
            CLog::Log("gui", kLogError, mLastError);
        } else {
            probe.close();
            CLog::Log("gui", kLogNotice, "[XML] Parse file ", guiFile);
            if (registerFolders) {
                Resources& resources = Resources::GetInstance();
                if (!instrumentName.empty()) {
                    // Three levels up from the file. For /x/data/synth/gui/main.xml this is
                    // /x/data, so second is /x/data/<instrument>/resources.
                    const fs::path a = fs::path(Platform::ToNativePath(guiFile)).parent_path().parent_path().parent_path();
                    const std::string second = (a / instrumentName / "resources").string();
                    std::string first = second;
                    // In the example above the parent is /x, not "data", so first becomes /x/data.
                    // For /x/data/lib/synth/gui/main.xml the parent is "data" and first stays
                    // equal to second.
                    if (a.parent_path().filename() != "data")
                        first = (fs::path(second).parent_path().parent_path()).string();
                    CLog::Log("init", kLogNotice, "[BuildUI Slot] Vintrix : instrument_resources_path : ", first);
                    resources.AddNewResourcesPath(first);
                    resources.AddNewResourcesPath(second);
                } else {
                    resources.AddNewResourcesPath(fs::path(Platform::ToNativePath(guiFile)).parent_path().string());
                }
                // Read again because the paths just added may have changed the folder.
                mShared.mResourcesFolder = resources.GetResourcesFolder();
            }
            BeforeBuild();
            // An override file replaces the whole description, and the given components node is
            // not used with it. The qualified call runs this class's own version even on a derived
            // builder.
            result = overrideFile.empty() ? BuildUIFromXML(guiFile, componentsNode)
                                          : UIBuilder::BuildUIFromXML(overrideFile, nullptr);
            if (result)
                mLastError.clear();
        }
        RecordUsedComponents();
        // Nodes returned by LoadKeptFile point into these documents, so they are freed only when
        // the build is over, whether it succeeded or not.
        mIncludedDocuments.clear();
        mTemplateDocuments.clear();
        // Also done after a failed build, so the pending mark does not outlive the attempt.
        if (mPresetManager != nullptr)
            mPresetManager->ClearRebuildPending();
    }
    return result;
}

std::string UIBuilder::RelativeToResources(const std::string& path) const
{
    std::string out = Platform::ToNativePath(path);
    const std::string folder = Platform::ToNativePath(mShared.mResourcesFolder);
    if (!folder.empty()) {
        // With resources in /res, "/res/gui/main.xml" becomes "gui/main.xml". A result that starts
        // with ".." lies outside the folder, and the full path is kept.
        const fs::path rel = fs::path(out).lexically_relative(fs::path(folder).lexically_normal());
        if (!rel.empty() && rel.native().rfind("..", 0) != 0)
            out = rel.string();
    }
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

void UIBuilder::EnterFile(const std::string& path)
{
    // The chain holds the files being read at this moment, so a file may be included again after
    // it was left. If a.xml includes b.xml and b.xml includes a.xml, the message reads "a.xml ->
    // b.xml -> a.xml".
    const std::string canonical = Canonical(path);
    for (std::size_t i = 0; i < mFileChain.size(); ++i) {
        if (mFileChain[i] != canonical)
            continue;
        std::string chain;
        // Starts at the first occurrence, so files that merely lead to the cycle are left out.
        for (std::size_t j = i; j < mFileChain.size(); ++j)
            chain += RelativeToResources(mFileChain[j]) + " -> ";
        chain += RelativeToResources(canonical);
        throw CException("Include cycle: " + chain, kUIBuilderSource, __LINE__);
    }
    mFileChain.push_back(canonical);
}

void UIBuilder::LeaveFile()
{
    // An exception skips the matching call; BuildUIFromXML then empties the whole chain.
    if (!mFileChain.empty())
        mFileChain.pop_back();
}

// With a components node given, that node is built in place of the file's own, and the actions and
// the placing of the message manager are left out.
bool UIBuilder::BuildUIFromXML(const std::string& file, const XmlNode* componentsNode)
{
    mFileChain.clear();
    mLastError.clear(); // the reason of an earlier build is not this one's
    // Declared outside the try block so that the nodes stay valid through the whole build; it is
    // released explicitly at the end.
    std::unique_ptr<XmlDocument> document;
    bool result = false;
    try {
        mCurrentFile = file;
        EnterFile(file);
        const std::string text = ReadFileToString(file);
        // An empty text leaves the document null, which the next check reports like a missing
        // root.
        if (!text.empty())
            document = std::make_unique<XmlDocument>(text, false, file);
        if (!document || document->mRoot == nullptr || document->mRoot->type() != rapidxml::node_element) {
            CLog::LogWithLocation(__FILE__, __LINE__, __func__, "gui", kLogError,
                                  " Error on opening XML document ", mGuiFile);
            throw CException("Node (rootnode) required not defined ", kUIBuilderSource, __LINE__);
        }
        const XmlNode* root = document->mRoot;

        mShared.mSyntaxVersion = GetAttributeValue<int64_t>("syntax_version", root, nullptr, 1, INT32_MAX);
        // Has to be known before constants are read; version 1 runs without references.
        mShared.mUseConstantReferences = mShared.mSyntaxVersion > 1;

        // Comes before the constants because the __SKIN__ constant is checked against this list.
        BuildSkinsList();

        // A section that answers false without throwing still names itself:
        // the first one that failed is the build's error text.
        std::string failedSection;
        // Passes the result through and remembers the name of the first section that failed.
        auto section = [&failedSection](bool ok, const char* name) {
            if (!ok && failedSection.empty())
                failedSection = name;
            return ok;
        };
        result = section(BuildConstantsAndMacrosNode(root->first_node("constants"), true), "constants");
        // The look and feel is one object for the whole process, so slot 0 alone sets it up.
        if (mShared.mSlotIndex == 0)
            result = section(ALookAndFeel::GetInstance().InitFromXML(root->first_node("lookandfeel"), mShared),
                             "lookandfeel") &&
                     result;
        // The call stands left of && so that the section is built even when an earlier one failed;
        // swapping the operands would skip it.
        result = section(BuildResolutionsNode(root->first_node("resolutions")), "resolutions") && result;
        result = section(BuildPredefinedStylesNode(root->first_node("predefined-styles")), "predefined-styles") && result;
        result = section(BuildSharedComponentsNode(root->first_node("sharedcomponents")), "sharedcomponents") && result;

        BuildTemplatesNode(root->first_node("templates"));

        {
            StageTimer timer("BuildComponentsNode", kLogInfo, mPerformanceManager);
            const XmlNode* components = componentsNode != nullptr ? componentsNode : root->first_node("components");
            if (components == nullptr)
                throw CException("Node (components) required not defined ", kUIBuilderSource, __LINE__);
            if (mRootComponent != nullptr) {
                // A root without a parent has no parent size to offer, so its own size stands in
                // for expressions. A zero size is not entered and leaves the earlier value.
                if (mRootComponent->getParentComponent() == nullptr) {
                    if (mRootComponent->getWidth() != 0)
                        mShared.mNumericConstants[PositionVariables::kParentWidth] = mRootComponent->getWidth();
                    if (mRootComponent->getHeight() != 0)
                        mShared.mNumericConstants[PositionVariables::kParentHeight] = mRootComponent->getHeight();
                }
                SmartComponent::GetSmartComponentAttribute(components, mRootComponent, mShared);
                result = section(BuildComponentsNode(components, mRootComponent, 0), "components") && result;

                ViewComp* view = nullptr;
                // In slot 0 the root is expected to be the view; other slots look up the view
                // registered under the fixed name.
                if (mShared.mSlotIndex == 0)
                    view = dynamic_cast<ViewComp*>(mRootComponent);
                else if (auto it = mShared.mComponents.find(kViewComponentName); it != mShared.mComponents.end())
                    view = dynamic_cast<ViewComp*>(it->second);
                const XmlAttribute* bg = FindAttribute("opengl-bg", components, mShared.GetStyle(components));
                if (view != nullptr && bg != nullptr && bg->value_size() > 0) {
                    // The attribute names a child of the root. If it is not an IOpenGLBackground,
                    // the cast passes null to the view.
                    SmartComponent* target = mRootComponent->GetChild(AttributeText(bg), true);
                    view->SetOpenGLBackground(dynamic_cast<IOpenGLBackground*>(target));
                }
            }
        }

        // Actions come after the components, since GetComponentFromAttribute finds only components
        // that are already in the table.
        if (componentsNode == nullptr)
            if (const XmlNode* actions = root->first_node("actions"))
                result = section(BuildActionsNode(actions), "actions") && result;

        mShared.mTemplates.clear();
        mTemplateDefinitions.clear();

        // Added after the other components, so it lies in front of the siblings built before it.
        if (componentsNode == nullptr && mMessageManager != nullptr) {
            SmartComponent* parent = mRootComponent;
            if (!mMessageManagerParent.empty()) {
                // A named parent that does not exist is an error; without a name the root takes
                // the role.
                auto it = mShared.mComponents.find(mMessageManagerParent);
                if (it == mShared.mComponents.end() || it->second == nullptr)
                    throw CException("Couldn't find component " + mMessageManagerParent +
                                         " (parent of messagemanager)",
                                     kUIBuilderSource, __LINE__);
                parent = it->second;
            }
            if (parent != nullptr) {
                // The builder gives up ownership here, so its destructor no longer deletes the
                // message manager, and a later build places one only if it was made anew.
                SmartComponent* manager = mMessageManager.release();
                manager->setVisible(true);
                parent->addAndMakeVisible(manager);
                manager->AttachToParentRenderContext();
                parent->AddSmartChild(manager);
                manager->UpdateAfterChildrenLoading();
            }
        }

        {
            StageTimer timer("InitAfterAllGUILoaded", kLogInfo, mPerformanceManager);
            // The order matters: components first, then the listeners, then the keyboard layers,
            // so that each step finds the earlier ones initialised.
            for (auto& [name, component] : mShared.mComponents)
                if (component != nullptr)
                    component->InitAfterAllGUILoaded();
            for (auto& [name, listener] : mShared.mComponentListeners)
                if (listener != nullptr)
                    listener->onAllGUILoaded();
            if (mLayersManager)
                mLayersManager->Build(mShared);
            FindBrowserComponents();
        }
        {
            StageTimer timer("InitAsynchronouslyAtTheEnd (not asynchronous for now)", kLogInfo, mPerformanceManager);
            // A second pass, so each component can count on the others having been through
            // InitAfterAllGUILoaded.
            for (auto& [name, component] : mShared.mComponents)
                if (component != nullptr)
                    component->InitAsynchronouslyAtTheEnd();
        }

        // The sums are kept in microseconds and divided for the log, where 2500 prints as 2 ms.
        int64_t total = 0;
        for (const auto& [name, us] : mComponentLoadTimes) {
            CLog::Log("timing", kLogDebug, "[", name, "] BuildUI Loading time : ", us / 1000, " ms.");
            total += us;
        }
        for (const auto& [name, us] : mActionLoadTimes) {
            CLog::Log("timing", kLogDebug, "[", name, "] BuildUI Loading time : ", us / 1000, " ms.");
            total += us;
        }
        CLog::Log("timing", kLogInfo, "[CONSTANTS] BuildUI Loading time : ", mConstantsLoadTime / 1000, " ms.");
        CLog::Log("timing", kLogInfo, "[COMPONENTS+ACTIONS] BuildUI Loading time : ", total / 1000, " ms.");
        CLog::Log("timing", kLogInfo, "[IMAGES] BuildUI Loading time : ",
                  KorvaneImageManager::GetInstance().GetLoadTime() / 1000, " ms.");
        if (result)
            CLog::Log("timing", kLogInfo, "[XML] Parse file OK. (", mShared.mComponents.size(), " Components)");
        else if (mLastError.empty()) {
            mLastError = "[XML] Error on parse file " + RelativeToResources(mCurrentFile) + " : the " +
                         (failedSection.empty() ? std::string("GUI") : failedSection) + " section could not be built";
            CLog::LogWithLocation(__FILE__, __LINE__, __func__, "gui", kLogError, mLastError);
        }
    } catch (const std::exception& e) {
        // An include that throws does not restore mCurrentFile, so the message names the file that
        // was being read when the error arose.
        const std::string message = e.what();
        if (ParserMessage(message) == "expected element name")
            CLog::LogWithLocation(__FILE__, __LINE__, __func__, "gui", kLogError,
                                  " Error parsing the XML document, you might have too many closing brackets ",
                                  mGuiFile);
        mLastError = "[XML] Error on parse file " + RelativeToResources(mCurrentFile) + " : " + message;
        CLog::LogWithLocation(__FILE__, __LINE__, __func__, "gui", kLogError, mLastError);
        result = false;
    } catch (...) {
        mLastError = "[XML] Error on parse file " + RelativeToResources(mCurrentFile);
        CLog::LogWithLocation(__FILE__, __LINE__, __func__, "gui", kLogError, mLastError);
        result = false;
    }
    // After an exception the chain still holds the files that were open; left there, it could
    // report a false cycle later.
    mFileChain.clear();
    document.reset();
    mCurrentFile.clear();
    return result;
}

void UIBuilder::RecordUsedComponents()
{
    if (!mShared.mRecordUsedComponents)
        return;
    const fs::path gui(Platform::ToNativePath(mGuiFile));
    // For main.xml this writes usedcomponents_main.csv beside it, replacing an earlier one. Each
    // name is followed by a comma, the last one too.
    const fs::path path = gui.parent_path() / ("usedcomponents_" + gui.stem().string() + ".csv");
    CLog::Log("description", kLogNotice, "Record all used components on file ", path.string());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& name : mShared.mUsedComponents)
        out << name << ",";
}

void UIBuilder::SetBuildOptions(uint32_t options)
{
    mBuildOptions = options;
    mShared.mStrictParamIds = (options & kStrictParamIds) != 0;
    mShared.mRecordUsedComponents = (options & kRecordUsedComponents) != 0;
    // Components that already exist get the flags at once, without a rebuild.
    if (mRootComponent != nullptr)
        mRootComponent->SetDebugFlags(options);
    for (auto& [name, component] : mShared.mComponents)
        if (component != nullptr)
            component->SetDebugFlags(options);
}

// A missing attribute gives null unless it is required. A name that is present but unknown throws
// in both cases, and an entry holding null counts as unknown.
SmartComponent* UIBuilder::GetComponentFromAttribute(const XmlAttribute* attribute, const std::string& attributeName,
                                                     const std::string& nodeName, bool required)
{
    if (attribute == nullptr) {
        if (required)
            throw CException("Attribute (" + attributeName + ") required not defined", kUIBuilderSource, __LINE__);
        return nullptr;
    }
    const std::string name = mShared.ResolveText(AttributeText(attribute), mShared.mStringConstants);
    auto it = mShared.mComponents.find(name);
    if (it == mShared.mComponents.end() || it->second == nullptr)
        throw CException("Widget (" + name + ") not found on node " + nodeName, kUIBuilderSource, __LINE__);
    return it->second;
}

// ------------------------------------------------------------------ files

UIBuilder::LoadedFile UIBuilder::LoadGuiFile(const std::string& path)
{
    LoadedFile loaded;
    // A name whose case differs from the file on disk would fail on
    // case-sensitive systems: refused while the check is on.
    KorvaneImageManager& images = KorvaneImageManager::GetInstance();
    if (images.IsEnabled())
        images.CheckPathCase(path);
    const std::string text = ReadFileToString(path);
    // An empty file is treated like one that could not be read.
    if (text.empty())
        throw CException("Failed to read file " + path, kUIBuilderSource, __LINE__);
    loaded.document = std::make_unique<XmlDocument>(text, false, path);
    // Points into the document, so both travel together in LoadedFile and the root is valid just
    // as long as the document lives.
    loaded.root = loaded.document->mRoot;
    if (loaded.root == nullptr || loaded.root->type() != rapidxml::node_element)
        throw CException("File " + path + " has no root node.", kUIBuilderSource, __LINE__);
    loaded.version = static_cast<int32_t>(
        GetAttributeValue<int64_t>("syntax_version", loaded.root, nullptr, 1, INT32_MAX));
    return loaded;
}

UIBuilder::LoadedFile UIBuilder::LoadCompatibleFile(const std::string& path)
{
    LoadedFile loaded = LoadGuiFile(path);
    // The versions must be equal; an older include is refused as well as a newer one.
    if (loaded.version != mShared.mSyntaxVersion)
        throw CException("The file has an incompatible syntax version.\n  " + RelativeToResources(mGuiFile) +
                             " uses version " + std::to_string(mShared.mSyntaxVersion) + ".\n  " +
                             RelativeToResources(path) + " uses version " + std::to_string(loaded.version) + ".\n",
                         kUIBuilderSource, __LINE__);
    return loaded;
}

std::string UIBuilder::ResolveIncludedFile(const std::string& name)
{
    std::string folder;
    if (!Resources::GetInstance().FindFile(name, folder, false))
        throw CException("template-xml-file: File " + name + " not found", kUIBuilderSource, __LINE__);
    // FindFile hands back the folder in which the name was found, and the name is appended to it
    // directly.
    return Platform::ToNativePath(folder + name);
}

std::unique_ptr<XmlDocument> UIBuilder::LoadIncludedFile(const std::string& name)
{
    // Does not enter the file chain, so cycles are not noticed here. The caller owns the document,
    // and its nodes die with it.
    return LoadCompatibleFile(ResolveIncludedFile(name)).document;
}

// Lends the root to the callback for the length of the call. The document is freed on return, so
// the callback must not keep nodes; LoadKeptFile is there for that.
void UIBuilder::WithIncludedFile(const std::string& name, const std::function<void(const XmlNode*)>& callback)
{
    const std::string path = ResolveIncludedFile(name);
    const std::string previous = mCurrentFile;
    // Set before EnterFile so that a cycle error names this file.
    mCurrentFile = path;
    EnterFile(path);
    LoadedFile loaded = LoadCompatibleFile(path);
    callback(loaded.root);
    LeaveFile();
    mCurrentFile = previous;
}

void UIBuilder::BuildXmlFileNode(const XmlNode* node)
{
    const std::string name = mShared.GetRequiredAttribute("filename", node, nullptr, "xmlfile");
    WithIncludedFile(name, [this](const XmlNode* root) {
        // Passing false keeps the position variables as they are; a reset in the middle of a
        // constants section would put them back to 0.
        BuildConstantsAndMacrosNode(root->first_node("constants"), false);
        BuildResolutionsNode(root->first_node("resolutions"));
        if (mShared.mSlotIndex == 0)
            ALookAndFeel::GetInstance().InitFromXML(root->first_node("lookandfeel"), mShared);
    });
}

const XmlNode* UIBuilder::LoadKeptFile(const XmlNode* node, const char* elementName,
                                       std::vector<std::unique_ptr<XmlDocument>>& kept)
{
    const std::string name = mShared.GetRequiredAttribute("filename", node, nullptr, elementName);
    // The file as named is the current one, also when it is not found.
    mCurrentFile = name;
    const std::string path = ResolveIncludedFile(name);
    EnterFile(path);
    // The vector holds pointers, so when it grows the documents stay where they are and roots
    // returned earlier remain valid. The caller must call LeaveFile and restore mCurrentFile.
    kept.push_back(LoadCompatibleFile(path).document);
    return kept.back()->mRoot;
}

void UIBuilder::BuildPredefXmlFileNode(const XmlNode* node)
{
    // Saved first, because LoadKeptFile overwrites mCurrentFile.
    const std::string previous = mCurrentFile;
    const XmlNode* root = LoadKeptFile(node, "predef-xml-file", mIncludedDocuments);
    BuildConstantsAndMacrosNode(root->first_node("constants"), true);
    BuildPredefinedStylesNode(root->first_node("predefined-styles"));
    LeaveFile();
    mCurrentFile = previous;
}

void UIBuilder::BuildTemplatesXmlFile(const XmlNode* node)
{
    const std::string previous = mCurrentFile;
    const XmlNode* root = LoadKeptFile(node, "template-xml-file", mTemplateDocuments);
    // The constants are optional here, since a null node is accepted, while the templates node
    // below is required.
    BuildConstantsAndMacrosNode(root->first_node("constants"), true);
    const XmlNode* templates = root->first_node("templates");
    if (templates == nullptr)
        throw CException("template-xml-file: No node templates found", kUIBuilderSource, __LINE__);
    BuildTemplatesNode(templates);
    LeaveFile();
    mCurrentFile = previous;
}

// ------------------------------------------------------------------ skins

void UIBuilder::BuildSkinsList()
{
    // A rebuild starts from an empty list. The string constant has to go too, because the emplace
    // at the end would not replace an old value.
    mShared.mCurrentSkin.clear();
    mShared.mSkins.clear();
    mShared.mStringConstants.erase(BuilderMacroNames::kSkin);

    const std::string skinsName = GetSkinsFolder();
    std::string folder;
    // Without a skin folder the list stays empty, and a __SKIN__ constant is then ignored rather
    // than refused.
    if (!Resources::GetInstance().FindFile(skinsName, folder, false)) {
        CLog::LogWithLocation(__FILE__, __LINE__, __func__, "gui", kLogError, "Skin folder not found: ");
        return;
    }
    const std::string skinsPath = Platform::ToNativePath(folder + skinsName);
    CLog::Log("gui", kLogInfo, "Found skin folder: ", skinsPath);

    std::vector<std::string> subskins;
    std::error_code ec;
    // With the error code, a folder that can't be opened gives no entries instead of an exception.
    for (const auto& entry : fs::directory_iterator(skinsPath, ec)) {
        if (!entry.is_regular_file() || entry.path().extension().string() != ".xml")
            continue;
        const std::string relative = skinsName + entry.path().filename().string();
        std::string found;
        // The resource lookup decides which copy is read; the entry found in the folder is the
        // fallback.
        const std::string path = Resources::GetInstance().FindFile(relative, found, false)
                                     ? Platform::ToNativePath(found + relative)
                                     : entry.path().string();
        LoadedFile loaded = LoadGuiFile(path);
        // A skin written for another syntax version is passed over, where an include would fail
        // the build.
        if (loaded.version != mShared.mSyntaxVersion)
            continue;
        SkinRecord record;
        record.name = entry.path().stem().string();
        record.displayName = record.name;
        if (const XmlNode* skin = loaded.root->first_node("skin")) {
            if (const XmlAttribute* display = skin->first_attribute("display-name"))
                record.displayName = AttributeText(display);
            for (const XmlNode* sub : ElementChildren(skin)) {
                if (NodeNameOf(sub) != "subskin")
                    continue;
                const XmlAttribute* f = sub->first_attribute("filename");
                if (f == nullptr)
                    throw CException("Missing attribut filename which is mandatory for subskin", kUIBuilderSource, __LINE__);
                subskins.push_back(AttributeText(f));
                // With several subskins the last file name stays in the record, while the list
                // above collects them all.
                record.file = AttributeText(f);
            }
        }
        mShared.mSkins.push_back(record);
    }
    auto& skins = mShared.mSkins;
    // Has to wait until the folder is read, as a subskin may come before the skin that names it.
    // Names are compared without extension: filename="dark_small" takes dark_small.xml off the
    // list.
    skins.erase(std::remove_if(skins.begin(), skins.end(),
                               [&](const SkinRecord& s) {
                                   return std::find(subskins.begin(), subskins.end(), s.name) != subskins.end();
                               }),
                skins.end());
    // Directory order is unspecified; sorting gives the same list on each system.
    std::sort(skins.begin(), skins.end(), [](const SkinRecord& a, const SkinRecord& b) { return a.name < b.name; });

    std::string stored;
    // Without a stored skin the current one stays empty, and the __SKIN__ constant supplies the
    // default.
    if (!GetStringMacro(BuilderMacroNames::kSkin, stored, 0))
        return;
    // The stored text may be a skin's own name or the subskin file recorded for it; either way the
    // skin's name becomes current.
    auto match = std::find_if(skins.begin(), skins.end(),
                              [&](const SkinRecord& s) { return s.name == stored || s.file == stored; });
    if (match != skins.end()) {
        mShared.mCurrentSkin = match->name;
    } else if (mShared.mSlotIndex == 0) {
        throw CException("[UIBuilder] Default value for __SKIN__ macro is not a valid skin (" + stored + ")", kUIBuilderSource,
                         __LINE__);
    } else {
        // Other slots don't fail on an unknown stored skin: a single available skin is taken,
        // otherwise the name is empty.
        mShared.mCurrentSkin = skins.size() == 1 ? skins.front().name : std::string();
    }
    mShared.mStringConstants.emplace(BuilderMacroNames::kSkin, mShared.mCurrentSkin);
}

void UIBuilder::SetSkin(const std::string& name)
{
    // Choosing the current skin again, or one that is not in the list, causes no rebuild.
    if (name == mShared.mCurrentSkin)
        return;
    const auto& skins = mShared.mSkins;
    if (std::none_of(skins.begin(), skins.end(), [&](const SkinRecord& s) { return s.name == name; }))
        return;
    // The choice goes to the macro store before the rebuild is requested; mCurrentSkin itself is
    // not changed here.
    SetStringMacro(BuilderMacroNames::kSkin, name, true, mShared.mSlotIndex);
    ReloadLook();
}

void UIBuilder::ReloadLook()
{
    // The editor view shows the root; without one set, the root view that
    // this builder serves.
    if (BaseView* view = mEditorView != nullptr ? mEditorView : mBaseView)
        view->RequestRebuild();
}

// ------------------------------------------------------------------ constants

void UIBuilder::EnterBuiltinConstants()
{
    auto& numeric = mShared.mNumericConstants;
    // Assigned, so the position variables start at 0 each time, while the emplace calls below
    // leave a value that is already there.
    for (const char* name : PositionVariables::kReset)
        numeric[name] = 0.0;
    numeric.emplace("__HOSTED__", mShared.mHosted ? 1.0 : 0.0);
    numeric.emplace("__SIDEPANEL_ONLY__", 0.0);
    // The libraries' own (the preset manager's instrument counts and sound
    // design mode), then what no library gave.
    for (const ElementRegistry::ConstantsEntry& enter : mElementRegistry.GetBuiltinConstants())
        enter(*this);
    // Has to follow the libraries' entries: emplace adds 0 only if none of them entered a value.
    numeric.emplace("SOUND_DESIGN_MODE", 0.0);
    AddStringConstant(mShared, "PRODUCT_NAME", GetProductName(), true);
}

bool UIBuilder::BuildConstantsAndMacrosNode(const XmlNode* node, bool resetBuiltins)
{
    const int64_t start = MonotonicMicros();
    bool result = true;
    if (resetBuiltins)
        EnterBuiltinConstants();
    // A missing constants section is not an error: the built-in ones are entered and the result is
    // true.
    if (node != nullptr) {
        ForEachMacroItem(
            node, mShared,
            [&](const XmlNode* item) {
                if (!BuildConstantItem(item))
                    result = false;
            },
            0);
    }
    mConstantsLoadTime += static_cast<int32_t>(MonotonicMicros() - start);
    return result;
}

// Answers false for an unknown element alone; missing attributes and invalid values throw. Items
// take effect in document order, so a constant can use just those defined before it.
bool UIBuilder::BuildConstantItem(const XmlNode* node)
{
    const std::string element = NodeNameOf(node);
    if (element == "xmlfile") {
        BuildXmlFileNode(node);
        return true;
    }
    const XmlAttribute* nameA = node->first_attribute("name");
    if (nameA == nullptr)
        throw CException("Attribute (name) required not defined", kUIBuilderSource, __LINE__);
    const std::string name = AttributeText(nameA);
    // A leading digit or minus sign would make the name look like a number in an expression.
    if (name.empty() || name[0] == '-' || (name[0] >= '0' && name[0] <= '9'))
        throw CException("Constants can't begin with a '-' or a number: " + name, kUIBuilderSource, __LINE__);
    // __SKIN__ behaves as if ignore-if-exists were set, whatever the node says.
    const bool ignoreIfExists =
        AttributeText(node->first_attribute("ignore-if-exists")) == "1" || name == BuilderMacroNames::kSkin;
    if (element != "double" && element != "color" && element != "string") {
        CLog::LogWithLocation(__FILE__, __LINE__, __func__, "gui", kLogError, "[XML] Constants Node not existing ",
                              element, " title = ", name);
        return false;
    }

    // The value of a parameter-bound constant: the "val" of the child at the
    // parameter's current discrete index.
    auto paramValue = [&]() {
        std::unique_ptr<IParameterController> controller =
            ControllerOfParamAttribute(node, mShared, "constant " + name, nullptr);
        const std::vector<const XmlNode*> children = ElementChildren(node);
        const int n = controller->GetNbValues();
        const int index = DiscreteIndex(*controller);
        std::string value;
        // Goes on after the match so that a missing "val" is reported whichever value the
        // parameter has. With 3 children and the parameter at 1.0, the index is 2 and the third
        // child's text is taken.
        for (std::size_t i = 0; i < children.size(); ++i) {
            const XmlAttribute* val = children[i]->first_attribute("val");
            if (val == nullptr)
                throw CException("Attribute (val) required not defined", kUIBuilderSource, __LINE__);
            if (static_cast<int>(i) == index)
                value = AttributeText(val);
        }
        // There must be exactly one child per discrete value, or a later parameter change could
        // select nothing.
        if (static_cast<int>(children.size()) != n)
            throw CException("Number of values node of constant " + name +
                                 " doesn't match with nb of discrete values of param " + controller->GetName() +
                                 " : " + std::to_string(children.size()) + " vs " + std::to_string(n) + " ",
                             kUIBuilderSource, __LINE__);
        return value;
    };

    if (element == "double") {
        double value = 0;
        if (node->first_attribute("param") != nullptr) {
            // The chosen "val" may itself be an expression over numeric constants entered so far.
            value = ArithmeticExpression::Evaluate(paramValue(), mShared.mNumericConstants);
        } else {
            const XmlAttribute* v = node->first_attribute("value");
            if (v == nullptr)
                throw CException("Attribute (value) required not defined", kUIBuilderSource, __LINE__);
            value = ArithmeticExpression::Evaluate(AttributeText(v), mShared.mNumericConstants);
        }
        AddDoubleConstant(mShared, name, value, ignoreIfExists);
        return true;
    }
    if (element == "color") {
        // Colours take a "value" alone; the "param" form is not read for them.
        const XmlAttribute* v = node->first_attribute("value");
        if (v == nullptr)
            throw CException("Attribute (value) required not defined", kUIBuilderSource, __LINE__);
        AddColourConstant(mShared, name, AColour::ParseColour(mShared, AttributeText(v)).getARGB(), ignoreIfExists);
        return true;
    }

    // "string"
    if (mShared.mSyntaxVersion == 1) {
        // In version 1 both directions clash: "MY_BLOCK_IDX" contains the reserved name and "IDX"
        // is contained in it. From version 2 on, just the exact name is refused.
        if (name.find("BLOCK_IDX") != std::string::npos || std::string("BLOCK_IDX").find(name) != std::string::npos)
            throw CException("Constant " + name + " conflicts with macro BLOCK_IDX reserved by ParamBlockSelector.",
                             kUIBuilderSource, __LINE__);
    } else if (name == "BLOCK_IDX") {
        throw CException("Constant " + name + " is reserved by ParamBlockSelector.", kUIBuilderSource, __LINE__);
    }
    if (name == BuilderMacroNames::kSkin) {
        if (mShared.mSkins.empty()) {
            CLog::Log("gui", kLogNotice,
                      "[UIBuilder] Found __SKIN__ macro definition but no skins are available. Let's ignore it.");
            return true;
        }
        // BuildSkinsList already took the skin from the store, so the default in the description
        // is not used.
        if (!mShared.mCurrentSkin.empty())
            return true;
        const XmlAttribute* v = node->first_attribute("value");
        if (v == nullptr)
            throw CException("Attribute (value) required not defined", kUIBuilderSource, __LINE__);
        mShared.mCurrentSkin = mShared.ResolveText(AttributeText(v), mShared.mStringConstants);
        AddStringConstant(mShared, BuilderMacroNames::kSkin, mShared.mCurrentSkin, true);
        const auto& skins = mShared.mSkins;
        // The default must be one of the listed skins; anything else ends the build.
        if (std::none_of(skins.begin(), skins.end(),
                         [&](const SkinRecord& s) { return s.name == mShared.mCurrentSkin; }))
            throw CException("[UIBuilder] Default value for __SKIN__ macro is not a valid skin (" + AttributeText(v) + ")",
                             kUIBuilderSource, __LINE__);
        std::string stored;
        // Slot 0 saves the default when nothing is stored yet, so the next build finds it in the
        // store.
        if (mShared.mSlotIndex == 0 && !GetStringMacro(BuilderMacroNames::kSkin, stored, 0))
            SetStringMacro(BuilderMacroNames::kSkin, mShared.mCurrentSkin, true, 0);
        return true;
    }
    if (name == BuilderMacroNames::kLanguage) {
        if (node->first_attribute("param") != nullptr) {
            // Made once and kept for later builds; the builder owns it from here on.
            if (mLanguageParamController == nullptr)
                mLanguageParamController = ControllerOfParamAttribute(node, mShared, name, nullptr).release();
            std::string stored;
            const std::vector<std::string>& items = mLanguageParamController->GetItemList();
            // A stored language wins over the parameter's value, and the parameter is then moved
            // to match it.
            if (GetStringMacro(BuilderMacroNames::kLanguage, stored, mShared.mSlotIndex) && !stored.empty()) {
                SetLanguage(stored);
                auto it = std::find(items.begin(), items.end(), stored);
                if (it != items.end()) {
                    const float position = static_cast<float>(it - items.begin());
                    // Turns the list index into a normalised value: the third of 4 languages gives
                    // 2/3. A single entry gives 0, which avoids dividing by zero.
                    mLanguageParamController->SetValueFromGui(
                        items.size() > 1 ? position / static_cast<float>(items.size() - 1) : 0.0f, true);
                }
            } else {
                SetLanguage(mLanguageParamController->GetValueText());
            }
        }
        // Takes the language in force rather than the requested one, since SetLanguage may have
        // ignored the request.
        AddStringConstant(mShared, BuilderMacroNames::kLanguage,
                          RuntimeTextTranslation::GetInstance().GetDictionary().mLanguage,
                          ignoreIfExists);
        return true;
    }
    if (name == BuilderMacroNames::kSize) {
        // The size is read once per builder; later builds keep the first value.
        if (!mShared.mSizeValue.empty())
            return true;
        int32_t id = -1;
        std::unique_ptr<IParameterController> controller = ControllerOfParamAttribute(node, mShared, name, &id);
        if (!controller)
            throw CException("Attribute (param) required not defined", kUIBuilderSource, __LINE__);
        mShared.mSizeParamId = id;
        mShared.mSizeValue = controller->GetValueText();
        // The first controller is kept and owned by the builder; if one exists already, the new
        // one is destroyed at the end of this block.
        if (mSizeParamController == nullptr)
            mSizeParamController = controller.release();
        return true;
    }
    if (node->first_attribute("param") != nullptr) {
        AddStringConstant(mShared, name, mShared.ResolveText(paramValue(), mShared.mStringConstants), ignoreIfExists);
        return true;
    }
    const XmlAttribute* delimiterA = node->first_attribute("delimiter");
    const std::string delimiter =
        delimiterA ? mShared.ResolveText(AttributeText(delimiterA), mShared.mStringConstants) : std::string(",");
    // The "value" comes first, then each "append" in order: value "a" with appends "b" and "c"
    // gives "a,b,c" with the default delimiter.
    std::vector<std::string> items;
    if (const XmlAttribute* v = node->first_attribute("value"))
        items.push_back(AttributeText(v));
    ParseMacroNode(
        node, mShared, "append",
        [&](const XmlNode* append) {
            items.push_back(mShared.GetRequiredAttribute("value", append, nullptr, "append"));
        },
        kMacroNoReplacement);
    // A "value" attribute may be missing as long as there is at least one "append".
    if (items.empty())
        throw CException("Constant " + name + ": Attribute value required not defined", kUIBuilderSource, __LINE__);
    // Expansion runs on the joined text, delimiters included.
    AddStringConstant(mShared, name, mShared.ExpandText(stlutils::join(delimiter, items.begin(), items.end())),
                      ignoreIfExists);
    return true;
}

void UIBuilder::SetLanguage(const std::string& language)
{
    // Three requests are ignored without an error: one made before a language parameter exists,
    // one for the current language and one for a language that is not in the parameter's list.
    if (mLanguageParamController == nullptr)
        return;
    RuntimeTextTranslation& translation = RuntimeTextTranslation::GetInstance();
    if (language == translation.GetDictionary().mLanguage)
        return;
    const std::vector<std::string>& items = mLanguageParamController->GetItemList();
    if (std::find(items.begin(), items.end(), language) == items.end())
        return;
    translation.GetDictionary().SetLanguage(language);
    // Stored only after a real change, so an ignored request leaves the saved language as it was.
    SetStringMacro(BuilderMacroNames::kLanguage, language, true, mShared.mSlotIndex);
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
