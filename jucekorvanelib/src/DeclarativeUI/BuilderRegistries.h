#pragma once
// The builder's registries: the creators of element names and of action tags
// that the libraries above the builder give it. Each widget library, the
// action library and the product fill them through one registration function
// of their own, called where a builder is set up; the builder keeps only its
// own classes and the table of the names it knows. An element name nobody
// registered gets a plain component that stands in for its widget; an action
// tag nobody registered goes to the derived builder's hook.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "basictools/XmlTools.h"

namespace juce {
class Component;
class DocumentWindow;
}

namespace Korvane::JuceKorvaneLib {
class MultiSampleMemory;
}

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

class IAccessibilityLayers;
class ISmartComponentListener;
class SmartComponent;
class UIBuilder;

// What an element creator is given: the builder (its shared context, slot
// and MIDI assignment manager), the element, its name and the component's
// title, and the build-children flag, which the creator clears for a widget
// that reads or makes its own children.
struct ElementRequest
{
    UIBuilder& builder;
    const XmlNode* node;
    const std::string& elementName;
    const std::string& title;
    bool& buildChildren;
};

// A new component owned by the caller; a CException fails the build.
using ElementCreator = std::function<SmartComponent*(const ElementRequest&)>;

// What an action creator is given: the builder, the element, its tag and the
// action's title.
struct ActionRequest
{
    UIBuilder& builder;
    const XmlNode* node;
    const std::string& tag;
    const std::string& title;
};

// A new action owned by the caller; a CException fails the build.
using ActionCreator = std::function<ISmartComponentListener*(const ActionRequest&)>;

// Names and their creators. Names are compared by their 64-bit key
// (ElementNameKey), as the builder's own tables compare them.
template <class Creator>
class NameRegistry
{
public:
    // Registers the creator of a name; registering a name again replaces its
    // creator.
    void Register(const std::string& name, Creator creator);
    // The creator of the name; null when nobody registered it.
    const Creator* Find(std::string_view name) const;
    bool Contains(std::string_view name) const { return Find(name) != nullptr; }
    // The registered names, in byte order.
    std::vector<std::string> Names() const;

private:
    struct Entry
    {
        std::string name;
        Creator creator;
    };
    std::unordered_map<uint64_t, Entry> mEntries;
};

extern template class NameRegistry<ElementCreator>;
extern template class NameRegistry<ActionCreator>;

class ElementRegistry : public NameRegistry<ElementCreator>
{
public:
    // Enters a library's built-in constants at the start of every build,
    // after the builder's own (the preset library's instrument counts). Like
    // the builder's, they leave a value entered beforehand as it is.
    using ConstantsEntry = std::function<void(UIBuilder&)>;
    void AddBuiltinConstants(ConstantsEntry entry) { mConstants.push_back(std::move(entry)); }
    const std::vector<ConstantsEntry>& GetBuiltinConstants() const { return mConstants; }

    // The displays of the "sharedcomponents" section: the message manager of
    // "messagemanager" (given the builder and the element) and the tooltip
    // bubble of "text_tooltip". Without them plain components stand in.
    using MessageManagerFactory = std::function<SmartComponent*(UIBuilder&, const XmlNode*)>;
    using TooltipBubbleFactory = std::function<std::unique_ptr<juce::Component>()>;
    void SetMessageManagerFactory(MessageManagerFactory factory) { mMessageManager = std::move(factory); }
    void SetTooltipBubbleFactory(TooltipBubbleFactory factory) { mTooltipBubble = std::move(factory); }
    const MessageManagerFactory& GetMessageManagerFactory() const { return mMessageManager; }
    const TooltipBubbleFactory& GetTooltipBubbleFactory() const { return mTooltipBubble; }
    // The developer colour window of "color_selector"; without it the
    // builder shows a plain colour selector.
    using ColorSelectorFactory = std::function<std::unique_ptr<juce::DocumentWindow>(UIBuilder&)>;
    void SetColorSelectorFactory(ColorSelectorFactory factory) { mColorSelector = std::move(factory); }
    const ColorSelectorFactory& GetColorSelectorFactory() const { return mColorSelector; }
    // Whether a component is the about panel's class; without it no component
    // opens as the about box.
    using AboutPanelTest = std::function<bool(const SmartComponent&)>;
    void SetAboutPanelTest(AboutPanelTest test) { mAboutPanelTest = std::move(test); }
    const AboutPanelTest& GetAboutPanelTest() const { return mAboutPanelTest; }

    // The sample memories of "multi_sample_memory" and "swappable_sample_memory"
    // (given the builder, the element and its name); the builder keeps each
    // for the life of the editor. Without a factory their attributes are
    // checked and no memory is made.
    using SampleMemoryFactory =
        std::function<std::shared_ptr<MultiSampleMemory>(UIBuilder&, const XmlNode*, const std::string&)>;
    void SetSampleMemoryFactory(SampleMemoryFactory factory) { mSampleMemory = std::move(factory); }
    const SampleMemoryFactory& GetSampleMemoryFactory() const { return mSampleMemory; }

private:
    std::vector<ConstantsEntry> mConstants;
    MessageManagerFactory mMessageManager;
    TooltipBubbleFactory mTooltipBubble;
    ColorSelectorFactory mColorSelector;
    AboutPanelTest mAboutPanelTest;
    SampleMemoryFactory mSampleMemory;
};

class ActionRegistry : public NameRegistry<ActionCreator>
{
public:
    // The keyboard navigation that collects the "accessibilitylayer"
    // declarations of the actions sections and builds its layers once the
    // whole GUI exists; one per builder, which the builder makes as soon as
    // it is registered.
    using AccessibilityLayersFactory = std::function<std::unique_ptr<IAccessibilityLayers>()>;
    void SetAccessibilityLayers(AccessibilityLayersFactory factory);
    // Null when nobody registered a keyboard navigation.
    std::unique_ptr<IAccessibilityLayers> MakeAccessibilityLayers() const;
    // Called after each SetAccessibilityLayers (the registry's builder).
    void SetAccessibilityLayersListener(std::function<void()> listener) { mLayersListener = std::move(listener); }

private:
    AccessibilityLayersFactory mAccessibilityLayers;
    std::function<void()> mLayersListener;
};

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
