// The components section, component files included into it, the
// "sharedcomponents" section and the services the builder offers after a
// build.
#include <algorithm>
#include <chrono>
#include <climits>
#include <set>

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/BuilderNames.h"
#include "jucekorvanelib/DeclarativeUI/TooltipManager.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/DeclarativeUI/DebugWindowFactory.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/Timing.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

namespace {

// Element names that are read by their parent widget, never built here.
const std::set<std::string>& SkippedNames()
{
    static const std::set<std::string> names = {"graphics", "multiple_params", "input-submenu",
                                                "output-submenu", "submenu",     "signals",
                                                "point",    "content",         "lookandfeel",
                                                "project-save-popup"};
    return names;
}

// Publishes the parent's size and the bounds of its last child as numeric constants, so that the
// position expressions of the next sibling can be written relative to them.
void SetPositionConstantsFromLastChild(SShared& shared, SmartComponent* parent)
{
    auto& n = shared.mNumericConstants;
    n[PositionVariables::kParentWidth] = parent->getWidth();
    n[PositionVariables::kParentHeight] = parent->getHeight();
    SmartComponent* last = parent->GetChild(parent->GetLastChildName(), false);
    // Without a last child the parent's size has still been refreshed, while the kPrevious
    // constants keep whatever values they had.
    if (last == nullptr)
        return;
    const juce::Rectangle<int> b = last->getBounds();
    n[PositionVariables::kPreviousLeft] = b.getX();
    n[PositionVariables::kPreviousRight] = b.getRight();
    n[PositionVariables::kPreviousTop] = b.getY();
    n[PositionVariables::kPreviousBottom] = b.getBottom();
    // The halving is done on integers: a child at x 10 with width 25 has its centre published as
    // 12 + 10 = 22.
    n[PositionVariables::kPreviousCentreX] = b.getWidth() / 2 + b.getX();
    n[PositionVariables::kPreviousCentreY] = b.getHeight() / 2 + b.getY();
}

// Sets the constants listed in kReset back to zero. AttachComponent does this just before it reads
// the attributes of a new component.
void ResetPositionConstants(SShared& shared)
{
    for (const char* name : PositionVariables::kReset)
        shared.mNumericConstants[name] = 0.0;
}

// The factory is created at the first call, so it can be installed from static initialisers
// without depending on their order. The reference lets SetDebugWindowFactory assign the same
// object that OpenDebugToolWindow reads; it stays empty until then.
DebugWindowFactory& InstalledDebugWindowFactory()
{
    static DebugWindowFactory factory;
    return factory;
}

// The colour selector window of the "sharedcomponents" section.
class ColorSelectorWindow : public juce::DocumentWindow, public juce::ChangeListener
{
public:
    ColorSelectorWindow()
        : juce::DocumentWindow("Color Selector", juce::Colour(0xFFFFFFFFu), juce::DocumentWindow::allButtons, true),
          mSelector(new juce::ColourSelector(juce::ColourSelector::showAlphaChannel |
                                             juce::ColourSelector::showColourAtTop |
                                             juce::ColourSelector::showSliders))
    {
        // The window listens to its own selector, which is why the destructor has to take the
        // listener off again.
        mSelector->addChangeListener(this);
        // The window takes ownership of the selector and will delete it. The false keeps the
        // window from resizing itself to fit its content.
        setContentOwned(mSelector, false);
        setResizable(true, true);
        setSize(400, 200);
        // Must follow setSize, because it reads the window's size and because a window resize lays
        // the content out again. With a window height of 200 the selector is made 400 high.
        mSelector->setSize(getWidth(), getHeight() * 2);
        setVisible(true);
        // The one swatch, applied.
        setName("Color Selector : MyColor");
        const juce::Colour swatch(0xFFFF0000u);
        // The colour is opaque red in ARGB order. It is set just when it differs, so a selector
        // that already shows it is left alone.
        if (mSelector->getCurrentColour() != swatch)
            mSelector->setCurrentColour(swatch);
    }
    // The selector still exists here: the window base class deletes its content after this body
    // has run.
    ~ColorSelectorWindow() override { mSelector->removeChangeListener(this); }
    // ChangeListener requires this method; colour changes have no effect beyond the selector
    // itself.
    void changeListenerCallback(juce::ChangeBroadcaster*) override {}
    // Closing hides the window and does not destroy it. The object stays with its owner,
    // mColourSelector, until that is reset or replaced.
    void closeButtonPressed() override { setVisible(false); }

private:
    // Not owned through this pointer: setContentOwned gave the selector to the window, so it must
    // not be deleted here.
    juce::ColourSelector* mSelector;
};

}  // namespace

// ------------------------------------------------------------------ components

void UIBuilder::ResolveGenericComponentTag(const XmlNode* node, std::string& elementName) const
{
    // Concrete element names pass through untouched; just the generic name is replaced, in place,
    // by the type it stands for.
    if (elementName != "component")
        return;
    // The lookup also gets the node's style, so a predefined style can supply the type. When no
    // attribute is found, the element becomes a plain "smartcomponent".
    const XmlAttribute* a = FindAttribute("component", node, mShared.GetStyle(node));
    if (a == nullptr) {
        elementName = "smartcomponent";
        return;
    }
    // String constants are resolved first, so a constant can choose the type. A text that resolves
    // to nothing is an error, unlike a missing attribute.
    elementName = mShared.ResolveText(AttributeText(a), mShared.mStringConstants);
    if (elementName.empty())
        throw CException("Use of generic component tag <component/> but \" component\" attribute is left empty.",
                         kUIBuilderSource, __LINE__);
}

// Builds the children of node into parent. It recurses through BuildComponentNode, which calls
// back here with the new component as parent and a depth one higher. Errors leave as exceptions,
// so the result is true whenever it returns.
bool UIBuilder::BuildComponentsNode(const XmlNode* node, SmartComponent* parent, int depth)
{
    // The size has to be published before the first child is built, because that child's
    // expressions may use it and no earlier sibling has set it.
    mShared.mNumericConstants[PositionVariables::kParentWidth] = parent->getWidth();
    mShared.mNumericConstants[PositionVariables::kParentHeight] = parent->getHeight();
    ForEachMacroItem(
        node, mShared,
        [&](const XmlNode* child) {
            const std::string name = NodeNameOf(child);
            // A nested "components" element is mere grouping: its children go to the same parent
            // at the same depth. A "params" element is passed over.
            if (name == "components")
                BuildComponentsNode(child, parent, depth);
            else if (name != "params")
                BuildComponentNode(child, parent, depth);
            // Needed after each child, not just for the previous-sibling values: building a
            // child's own children has left the parent constants describing that child, so they
            // must be put back to this parent for the next sibling.
            SetPositionConstantsFromLastChild(mShared, parent);
        },
        kMacroNumericValues | kMacroTimingLogs);
    return true;
}

// Takes one element through a fixed order: create, attach to the parent, build the children, then
// UpdateAfterChildrenLoading. A failure at any step throws and ends the build of this element.
void UIBuilder::BuildComponentNode(const XmlNode* node, SmartComponent* parent, int depth)
{
    std::string name = NodeNameOf(node);
    ResolveGenericComponentTag(node, name);
    // The name is recorded after the generic tag is resolved and before the skip test, so the set
    // holds concrete types and also the names of skipped elements.
    if (mShared.mRecordUsedComponents)
        mShared.mUsedComponents.insert(name);
    if (SkippedNames().count(name) != 0)
        return;
    // Handled ahead of the title check below, because the included-file element reads its own
    // title and accepts one from a style, whereas the check below looks at the element alone.
    if (name == "xmlfile_component") {
        BuildXMLFileComponentNode(parent, depth, node);
        return;
    }
    const XmlAttribute* titleA = node->first_attribute("title");
    if (titleA == nullptr)
        throw CException(name + ": Attribute (title) required not defined. Parent: " + parent->GetName(), kUIBuilderSource,
                         __LINE__);
    const std::string title = mShared.ResolveText(AttributeText(titleA), mShared.mStringConstants);
    // The style an element names must exist, whether or not an attribute is
    // read from it.
    if (const XmlAttribute* style = node->first_attribute("predefined-style"))
        GetStyleNode(style, mShared.mStyles);

    // The load time is gathered in two spans, creating and attaching here and the final update
    // below. The time spent on children is left out and counted under their own names. Several
    // elements of one type add up in a single entry.
    int64_t start = MonotonicMicros();
    bool buildChildren = true;
    // buildChildren starts as true and goes into CreateComponent; its value afterwards decides
    // whether the nested elements are built as components.
    SmartComponent* component = CreateComponent(node, name, title, buildChildren);
    // Null means that nothing could make a component of this name. The message is indented by four
    // spaces a level, so at depth 2 it has eight spaces before "(2)".
    if (component == nullptr)
        throw CException("[XML] " + std::string(static_cast<std::size_t>(depth) * 4, ' ') + "(" +
                             std::to_string(depth) +
                             ") Failed to create component using an unknown xml node named '" + name +
                             "' with title = '" + title + "'",
                         kUIBuilderSource, __LINE__);
    // From here on the parent owns the component, which is why the later throws in this method do
    // not delete it.
    AttachComponent(parent, component, node);
    mComponentLoadTimes[name] += static_cast<int32_t>(MonotonicMicros() - start);

    if (buildChildren && !BuildComponentsNode(node, component, depth + 1))
        throw CException("[XML] Error to build children of node " + name + " title = " + title, kUIBuilderSource, __LINE__);

    start = MonotonicMicros();
    // Called even when buildChildren is false, so a component can rely on this call whether or not
    // its children were built here.
    component->UpdateAfterChildrenLoading();
    mComponentLoadTimes[name] += static_cast<int32_t>(MonotonicMicros() - start);
}

// Makes component a child of parent, reads its attributes from node and enters it in mComponents.
// The caller hands over a raw pointer and must not free it, even when this throws.
void UIBuilder::AttachComponent(SmartComponent* parent, SmartComponent* component, const XmlNode* node)
{
    // The parent owns the component only from AddSmartChild on: anything that
    // fails before takes it back out and frees it.
    try {
        parent->addAndMakeVisible(component);
        // Comes after addAndMakeVisible, since the component has no parent to attach to before
        // that.
        component->AttachToParentRenderContext();
        ResetPositionConstants(mShared);
        SmartComponent::GetSmartComponentAttribute(node, component, mShared);
        // The tooltip text is tested after the attributes have been read, so that a text given in
        // the XML is seen. Without a tooltip manager at this moment nothing is registered, so the
        // shared components have to be built first.
        if (mTextTooltipManager && !component->GetTooltipText().empty())
            mTextTooltipManager->Register(component, component);
    } catch (...) {
        parent->removeChildComponent(component);
        delete component;
        throw;
    }
    parent->AddSmartChild(component);
    // The component is looked up again by name in the parent, and what the parent returns is what
    // gets registered. The component itself is the fallback when the lookup finds nothing.
    SmartComponent* registered = parent->GetChild(component->GetName(), false);
    const std::string name = registered != nullptr ? registered->GetName() : component->GetName();
    // Names have to be unique across the whole builder, not just within one parent, because
    // mComponents is a single map. On a duplicate the first entry stays, and the new component is
    // not deleted here because the parent already owns it.
    if (!mShared.mComponents.emplace(name, registered != nullptr ? registered : component).second)
        throw CException("Component " + name + " already found.", kUIBuilderSource, __LINE__);
}

// Builds the sections of another XML file into parent. Styles, constants and templates are read
// before the components that refer to them, and the actions come after the components.
void UIBuilder::BuildXMLFileComponentNode(SmartComponent* parent, int depth, const XmlNode* node)
{
    const std::string title = mShared.GetRequiredAttribute("title", node, mShared.GetStyle(node), "xmlfile_component");
    // The content comes from the named file, so child elements written inside the including
    // element are refused.
    if (!ElementChildren(node).empty())
        throw CException("XML File component " + title + " Should not have children", kUIBuilderSource, __LINE__);
    CTiming timer("XML File component " + title, kLogInfo, "timing");
    const std::string filename =
        mShared.GetRequiredAttribute("filename", node, mShared.GetStyle(node), "xmlfile_component");
    // In slots other than zero these two files are not read at all. An empty component with the
    // same title takes their place under the parent, but this code does not enter it in
    // mComponents.
    if (mShared.mSlotIndex != 0 && (filename == "gui_xml/gui-tuto-instrument-view-generated.xml" ||
                                    filename == "gui_xml/gui-macro-generated.xml")) {
        auto* empty = new SmartComponent(title);
        parent->addAndMakeVisible(empty);
        parent->AddSmartChild(empty);
        return;
    }
    CLog::Log("gui", kLogInfo, "Read xmlfilecomponent ", filename);
    WithIncludedFile(filename, [&](const XmlNode* root) {
        BuildConstantsAndMacrosNode(root->first_node("constants"), false);
        const XmlNode* styles = root->first_node("predefined-styles");
        BuildPredefinedStylesNode(styles);
        const XmlNode* templates = root->first_node("templates");
        BuildTemplatesNode(templates);
        if (const XmlNode* components = root->first_node("components")) {
            // Attributes on the "components" element turn it into a component of its own, named
            // after the including element, and the file's components go inside it. Without
            // attributes they are added straight to the parent.
            if (components->first_attribute() != nullptr) {
                auto* wrapper = new SmartComponent(title);
                AttachComponent(parent, wrapper, components);
                BuildComponentsNode(components, wrapper, depth);
                // The wrapper does not pass through BuildComponentNode, so the update after its
                // children has to be called here.
                wrapper->UpdateAfterChildrenLoading();
            } else {
                BuildComponentsNode(components, parent, depth);
            }
        }
        // The file's styles are taken out again once its components are built.
        // BuildPredefinedStyle throws on a name that is already present, so leaving them in would
        // stop another file from defining the same title.
        if (styles != nullptr) {
            ForEachMacroItem(
                styles, mShared,
                [&](const XmlNode* child) {
                    const std::string name = NodeNameOf(child);
                    if (name == "predefined-style") {
                        // An inheriting style ("name:base") is kept under its own name.
                        const std::string styleTitle =
                            mShared.GetRequiredAttribute("title", child, nullptr, "predefined-style");
                        // For a title "knob:base" this erases "knob". Without a colon, find
                        // returns npos and substr keeps the whole title.
                        mShared.mStyles.erase(styleTitle.substr(0, styleTitle.find(':')));
                    } else if (name != "predef-xml-file")
                        throw CException("predefined-styles    - Node not existing    " + name, kUIBuilderSource, __LINE__);
                },
                0);
        }
        if (const XmlNode* actions = root->first_node("actions")) {
            // The editors of further slots do not build the actions of the
            // shared browser, toolbar, tutorial and information panels.
            static const std::set<std::string> kSlotZeroOnly = {
                "gui_xml/gui-preset-info-generated.xml",
                "gui_xml/gui-side-panel-generated.xml",
                "gui_xml/gui-about-generated.xml",
                "gui_xml/HX7-tutorial-generated.xml",
                "gui_xml/gui-tuto-generated.xml",
                "gui_xml/gui-preset-browser-generated.xml",
                "gui_xml/gui-preset-browser-common-generated.xml",
                "gui_xml/gui-preset-browser-with-info-generated.xml",
                "gui_xml/gui-toolbar-generated.xml",
                "gui_xml/gui-bottom-toolbar-generated.xml",
                "gui_xml/gui-preset-browser-common-overriden.xml",
                "gui_xml/gui-preset-browser-with-info-overriden.xml",
                "gui_xml/gui-preset-info-overriden.xml"};
            // The file's components have been built by this point; what a further slot leaves out
            // is the actions.
            if (mShared.mSlotIndex != 0 && kSlotZeroOnly.count(filename) != 0) {
                auto* empty = new SmartComponent(title);
                parent->addAndMakeVisible(empty);
                parent->AddSmartChild(empty);
                return;
            }
            BuildActionsNode(actions);
        }
        // Removes the templates that came from this file's own section and keeps those of other
        // sections. The iterator continues from what erase returns, because the erased one is no
        // longer valid.
        if (templates != nullptr)
            for (auto it = mShared.mTemplates.begin(); it != mShared.mTemplates.end();)
                it = (it->second != nullptr && it->second->mSection == templates) ? mShared.mTemplates.erase(it)
                                                                                  : std::next(it);
    });
}

// ------------------------------------------------------------------ shared components

bool UIBuilder::BuildSharedComponentsNode(const XmlNode* node)
{
    CTiming timer("UIBuilder::BuildSharedComponentsNode", kLogInfo, "timing");
    // The tooltip managers hold bare pointers to the display or the message manager, so they are
    // destroyed before the objects they point to.
    mParamTooltipManager.reset();
    mTextTooltipManager.reset();
    mTooltipDisplay.reset();
    mMessageManager.reset();
    // These pointers in the shared state are borrowed from the owners just reset and must be
    // cleared along with them.
    mShared.mParamTooltipManager = nullptr;
    mShared.mTextTooltipManager = nullptr;
    mShared.mMessageManager = nullptr;
    mMessageManagerParent.clear();
    mColourSelector.reset();
    // A new build makes its own memories; the views of the last one are told
    // that theirs are gone.
    mShared.mSampleMemories.clear();
    // The shared list holds bare pointers to these memories, so it is emptied before the owning
    // references are dropped.
    mSampleMemories.clear();
    // A missing section is accepted: the shared objects of the previous build are gone and none
    // replace them.
    if (node != nullptr)
        ForEachMacroItem(
            node, mShared, [this](const XmlNode* child) { BuildSharedComponentElement(child); }, 0);
    return true;
}

void UIBuilder::BuildSharedComponentElement(const XmlNode* node)
{
    std::string name = NodeNameOf(node);
    ResolveGenericComponentTag(node, name);
    if (mShared.mRecordUsedComponents)
        mShared.mUsedComponents.insert(name);

    if (name == "text_tooltip") {
        // The old manager points at the old display, so it has to go before mTooltipDisplay is
        // replaced below.
        mTextTooltipManager.reset();
        if (const auto& bubble = mElementRegistry.GetTooltipBubbleFactory())
            mTooltipDisplay = bubble();
        else
            mTooltipDisplay = std::make_unique<SmartComponent>("Tooltip");
        mTextTooltipManager = std::make_unique<TextTooltipManager>(mTooltipDisplay.get());
        mShared.mTextTooltipManager = mTextTooltipManager.get();
    } else if (name == "messagemanager") {
        // Both elements install mTextTooltipManager, and that is what is tested, so a
        // "text_tooltip" read earlier makes this element fail.
        if (mTextTooltipManager)
            throw CException("Can't have both \"text_tooltip\" and \"messagemanager\".", kUIBuilderSource, __LINE__);
        mParamTooltipManager.reset();
        mTextTooltipManager.reset();
        if (const auto& factory = mElementRegistry.GetMessageManagerFactory()) {
            mMessageManager.reset(factory(*this, node));
        } else {
            CLog::Log("gui", kLogNotice,
                      "[UIBuilder] 'messagemanager' is not available yet: a plain component stands in");
            mMessageManager = std::make_unique<SmartComponent>("Message Manager");
        }
        mShared.mMessageManager = mMessageManager.get();
        // Assigned by index, so an entry left under this name is overwritten; the emplace in
        // AttachComponent would refuse it. The key is fixed, whatever name the factory gives its
        // component.
        mShared.mComponents["Message Manager"] = mMessageManager.get();
        // Just the name is stored here, as written in the XML and without resolving constants.
        if (const XmlAttribute* parent = node->first_attribute("parent"))
            mMessageManagerParent = AttributeText(parent);
        // Both managers show their texts through the one message manager, so it must outlive them.
        mParamTooltipManager = std::make_unique<ParamTooltipManager>(mMessageManager.get());
        mTextTooltipManager = std::make_unique<TextTooltipManager>(mMessageManager.get());
        mShared.mParamTooltipManager = mParamTooltipManager.get();
        mShared.mTextTooltipManager = mTextTooltipManager.get();
    } else if (name == "color_selector") {
        // The one made earlier goes first.
        mColourSelector.reset();
        if (const auto& factory = mElementRegistry.GetColorSelectorFactory())
            mColourSelector = factory(*this);
        else
            mColourSelector = std::make_unique<ColorSelectorWindow>();
    } else if (name == "predef-xml-file") {
        BuildPredefXmlFileNode(node);
    } else if (name == "predefined-style") {
        BuildPredefinedStyle(node);
    } else if (name == "template-xml-file") {
        BuildTemplatesXmlFile(node);
    } else if (name == "dialog_midi_assign") {
        // accepted, nothing to build
    } else if (name == "multi_sample_memory" || name == "swappable_sample_memory") {
        if (const auto& factory = mElementRegistry.GetSampleMemoryFactory()) {
            std::shared_ptr<MultiSampleMemory> memory = factory(*this, node, name);
            if (memory) {
                // The bare pointer is taken before the move, because memory is empty afterwards. A
                // factory that returns null adds to neither list.
                mShared.mSampleMemories.push_back(memory.get());
                mSampleMemories.push_back(std::move(memory));
            }
        } else {
            // Without the sample library their attributes are checked and
            // nothing is created.
            mShared.GetRequiredAttribute("title", node, nullptr, name);
            GetRequiredAttributeValue<int32_t>("memory-index", node, nullptr, mShared.mNumericConstants, name,
                                               INT32_MAX);
            GetAttributeValue<uint64_t>("max-duration", node, nullptr, 60000, mShared.mNumericConstants, UINT64_MAX);
            CLog::Log("gui", kLogNotice, "[UIBuilder] '", name, "' is not available: no sample memory is made");
        }
    } else if (!BuildCustomSharedComponent(node, name)) {
        throw CException("sharedcomponent - Node not existing " + name, kUIBuilderSource, __LINE__);
    }
}

// ------------------------------------------------------------------ sample memories

std::function<int32_t(const MultiSampleMemory*)>& UIBuilder::SampleMemoryIndex()
{
    // Returned by reference so that a caller can install the function that tells a memory's index.
    // It is shared by the whole process and empty until it has been set.
    static std::function<int32_t(const MultiSampleMemory*)> hook;
    return hook;
}

// Finds the memory whose index equals the element's "memory-index". The result is null when no
// index function is installed or no memory matches, so callers have to check it.
MultiSampleMemory* UIBuilder::FindMemoryByIndex(const XmlNode* node)
{
    // Read before the index function is tested, so the attribute is still evaluated when no index
    // function is installed.
    const int32_t index = GetRequiredAttributeValue<int32_t>("memory-index", node, mShared.GetStyle(node),
                                                             mShared.mNumericConstants, NodeNameOf(node), INT32_MAX);
    const auto& indexOf = SampleMemoryIndex();
    if (!indexOf)
        return nullptr;
    // The list is searched in the order the memories were made, and the first match wins if two
    // share an index.
    for (MultiSampleMemory* memory : mShared.mSampleMemories)
        if (memory != nullptr && indexOf(memory) == index)
            return memory;
    return nullptr;
}

// ------------------------------------------------------------------ services

void UIBuilder::OpenAboutBox()
{
    auto it = mShared.mComponents.find("AboutPanel");
    const auto& isAboutPanel = mElementRegistry.GetAboutPanelTest();
    // The name alone is not enough: the registered test must exist and confirm that the component
    // really is an about panel. Otherwise the request ends in a log entry, not an exception.
    if (it != mShared.mComponents.end() && it->second != nullptr && isAboutPanel && isAboutPanel(*it->second)) {
        it->second->Show();
        // False brings the panel to the front without giving it the keyboard focus.
        it->second->toFront(false);
        return;
    }
    CLog::LogWithLocation(__FILE__, __LINE__, __func__, "gui", kLogError, "No component called AboutPanel");
}

// Replaces the factory for the whole process. Installing an empty one makes OpenDebugToolWindow
// log an error and open nothing; windows that are already open are not touched.
void SetDebugWindowFactory(DebugWindowFactory factory)
{
    InstalledDebugWindowFactory() = std::move(factory);
}

void UIBuilder::OpenDebugToolWindow(bool flag)
{
    // One tool window at a time: while it is open a further call does nothing, whatever flag says.
    if (mDebugWindows[kDebugToolWindow] != nullptr)
        return;
    const DebugWindowFactory& factory = InstalledDebugWindowFactory();
    if (!factory)
    {
        CLog::Log("gui", kLogError, "No debug window in this editor");
        return;
    }
    // The callback is for closing the window. It takes the controller off the components first and
    // then destroys the window, so no component still lists the controller when the window goes.
    // It captures this, so it must not be called after the builder is gone.
    DebugWindowParts parts = factory(*this, flag, [this] {
        SetDebugController(nullptr);
        mDebugWindows[kDebugToolWindow].reset();
    });
    // Without a window the controller is not installed either, and a later call can try again.
    if (parts.window == nullptr)
        return;
    mDebugWindows[kDebugToolWindow] = std::move(parts.window);
    SetDebugController(parts.controller);
}

// Swaps one listener on the registered components. current is a reference to the member that holds
// it, mDebugController or mTutoEditorListener, and is updated here; a null listener simply
// detaches the old one.
void UIBuilder::ReplaceListenerOfAllComponents(ISmartComponentListener*& current, ISmartComponentListener* listener)
{
    if (current != nullptr)
        for (auto& [name, component] : mShared.mComponents)
            if (component != nullptr)
                component->RemoveListener(current);
    // Must be stored before the edit mode is worked out below, which reads both members.
    current = listener;
    if (listener != nullptr)
        for (auto& [name, component] : mShared.mComponents)
            if (component != nullptr)
                component->AddListener(listener);
    // Either listener keeps the components in edit mode. Clearing the debug controller while a
    // tutorial editor listener is set leaves editing true; clearing the last of the two makes it
    // false.
    const bool editing = mDebugController != nullptr || mTutoEditorListener != nullptr;
    for (auto& [name, component] : mShared.mComponents)
        if (component != nullptr)
            component->SetBuilderEditMode(editing);
}

void UIBuilder::SetDebugController(ISmartComponentListener* controller)
{
    // Setting the same controller again is ignored, which spares the components a needless removal
    // and re-adding.
    if (controller != mDebugController)
        ReplaceListenerOfAllComponents(mDebugController, controller);
}

void UIBuilder::SetTutoEditorListener(ISmartComponentListener* listener)
{
    if (listener == mTutoEditorListener)
        return;
    ReplaceListenerOfAllComponents(mTutoEditorListener, listener);
    // A listener that is itself a SmartComponent is initialised after it has been attached to the
    // components. For a null listener the cast gives null, so clearing skips this.
    if (auto* component = dynamic_cast<SmartComponent*>(listener))
        component->InitAfterAllGUILoaded();
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
