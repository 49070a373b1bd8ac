/*
 * Reads an XML description and fills one SysexShared context from it in a fixed order: constants,
 * component tree, actions with their connections, then a final InitAfterBuild pass. The entry
 * points share one build, which turns an exception from the steps into a log entry and a false
 * result. Component elements are handled by recursion: a component is created, attached, given its
 * attributes and registered before its own children are read. Components and actions go through
 * the same walker, which expands "if" and "for", so both can be repeated or left out according to
 * the constants.
 */
#include "wrapperlib/Midi/Controllers/SysexUIBuilder.h"

#include <cmath>
#include <exception>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <vector>

#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/XmlTools.h"
#include "jucekorvanelib/DeclarativeUI/Signals.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "wrapperlib/Midi/Controllers/SysexButton.h"
#include "wrapperlib/Midi/Controllers/SysexComponent.h"
#include "wrapperlib/Midi/Controllers/SysexFactory.h"
#include "wrapperlib/Midi/Controllers/SysexShared.h"
#include "wrapperlib/Midi/OutputHWManager.h"

namespace Korvane::WrapperLib {

namespace {

constexpr const char* kSysexUIBuilderChannel = "controllers";
constexpr const char* kSysexUIBuilderSource = "wrapperlib/src/Midi/Controllers/SysexUIBuilder";
using JuceKorvaneLib::DeclarativeUI::SignalConnector;

// The length comes from the parser, so the view does not depend on a terminator. It points into
// the document and must not outlive it.
std::string_view NameOf(const XmlNode* node)
{
    return node->name() ? std::string_view(node->name(), node->name_size()) : std::string_view();
}

// Goes through the shared context, so the attribute text can use constants; RawRequired takes the
// text as written.
std::string ResolvedRequired(SysexShared& shared, std::string_view name, const XmlNode* node)
{
    return shared.GetRequiredAttribute(name, node, nullptr, {});
}

std::string RawRequired(std::string_view name, const XmlNode* node)
{
    return JuceKorvaneLib::GetRequiredStringAttribute(name, node, nullptr, {});
}

const XmlNode* FirstChild(const XmlNode* node, const char* name)
{
    return node->first_node(name);
}

// Tags count as equal when their hashes are equal, so a new tag must not share its hash with one
// that is already compared here.
constexpr uint64_t H(std::string_view s)
{
    return SysexUIBuilder::HashName(s);
}

}  // namespace

// ------------------------------------------------------------------ whole build

bool SysexUIBuilder::BuildSysexBrowserFromFile(SysexShared& shared, const std::string& path)
{
    std::string content;
    try {
        std::ifstream in;
        // Set before open, so that a file that cannot be opened throws and reaches the log instead
        // of giving an empty text.
        in.exceptions(std::ifstream::failbit | std::ifstream::badbit);
        in.open(path, std::ios::binary);
        // Stream buffer iterators read the bytes without formatting and set no fail bit at the end
        // of the file, so a normal end does not trigger the exceptions enabled above.
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception& e) {
        KLOG_LOC(kSysexUIBuilderChannel, kLogError, ": [SYXML] File error: ", e.what());
        return false;
    } catch (...) {
        KLOG_LOC(kSysexUIBuilderChannel, kLogError, ": [SYXML] Unknown error");
        return false;
    }
    return BuildSysexBrowserFromXML(shared, std::move(content), path);
}

// Does the whole build inside one try block, so the steps can simply throw. The order matters:
// attributes need the constants, connections need both of their ends, and InitAfterBuild needs
// everything in place.
bool SysexUIBuilder::BuildSysexBrowserFromXML(SysexShared& shared, std::string text, const std::string& fileName)
{
    // The browser of the description registers with the manager while it is
    // built; a failed build is discarded, so its registration goes with it.
    MidiControllerBrowser* const browserBefore =
        shared.outputManager ? shared.outputManager->GetSysexBrowser() : nullptr;
    // Drops the registration only if it changed during this build, and then leaves the manager
    // with no browser rather than with the earlier one. A browser that was there before and was
    // not replaced stays registered. Nothing else added to the shared context is undone here.
    auto fail = [&] {
        if (shared.outputManager && shared.outputManager->GetSysexBrowser() != browserBefore)
            shared.outputManager->SetSysexBrowser(nullptr);
        return false;
    };
    try {
        if (text.empty())
            throw CException("Failed to parse file: " + fileName + "\nwith message: \"empty document\"", kSysexUIBuilderSource,
                             __LINE__);
        // Owns the text and the nodes. Node pointers and name views are valid only inside this try
        // block, so nothing built from them may keep one.
        XmlDocument document(std::move(text), false, fileName);
        const XmlNode* root = document.document.first_node("rootnode");
        // Leaves without an exception, so fail has to be called here as well.
        if (root == nullptr) {
            KLOG_LOC(kSysexUIBuilderChannel, kLogError, " Error on opening XML document ", fileName);
            return fail();
        }
        // Added ahead of the description's own constants so that they and the conditions can use
        // it. The last argument is the ignore flag, so a value that the context already holds is
        // kept.
        JuceKorvaneLib::DeclarativeUI::AddDoubleConstant(shared, "IS_VINTRIX", 0.0, true);
        // A missing "constants" element gives null here, which the step accepts as nothing to do.
        BuildConstantsNode(shared, FirstChild(root, "constants"));

        const XmlNode* components = FirstChild(root, "syxcomponents");
        if (components == nullptr)
            throw CException("Node (syxcomponents) required not defined ", kSysexUIBuilderSource, __LINE__);
        // The root exists before the build, so it takes its attributes from the "syxcomponents"
        // element itself instead of being created from a tag. With no root, the first component
        // element makes AddComponentToTree throw.
        if (shared.rootComponent != nullptr)
            shared.rootComponent->SetAttributes(components, shared);
        BuildChildComponents(shared, components, shared.rootComponent, 0);

        if (const XmlNode* actions = FirstChild(root, "actions"))
            BuildActionsNode(shared, actions);

        // Runs only once all components, actions and connections exist, so an initialiser may use
        // the others. Components come before actions because an action such as a tab group sets
        // the state of finished components.
        for (const auto& [name, component] : shared.components) {
            (void)name;
            component->InitAfterBuild(shared);
        }
        // Walks the registered names and not ownedActions, so an action whose name was already
        // taken gets no InitAfterBuild call.
        for (const auto& [name, action] : shared.actions) {
            (void)name;
            action->InitAfterBuild(shared);
        }
        return true;
    } catch (const std::exception& e) {
        KLOG_LOC(kSysexUIBuilderChannel, kLogError, ": [SYXML] Error on parse file ", fileName, " : ", e.what());
    } catch (...) {
        KLOG_LOC(kSysexUIBuilderChannel, kLogError, ": [SYXML] Error on parse file ", fileName);
    }
    // Reached only from the catch blocks, when the document is already destroyed.
    return fail();
}

// ------------------------------------------------------------------ constants

void SysexUIBuilder::BuildConstantsNode(SysexShared& shared, const XmlNode* element)
{
    if (element == nullptr)
        return;
    // A plain walk without ForEachChildNode: "if" and "for" are not expanded among the constants.
    for (const XmlNode* child = element->first_node(); child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string_view tag = NameOf(child);
        if (tag == "xmlfile")
            throw CException("[SYXML] No support for xmlfile in constants node.", kSysexUIBuilderSource, __LINE__);
        // Read before the tag is examined, so an element with an unknown tag still needs a name,
        // although it is then skipped without an error.
        const std::string name = RawRequired("name", child);
        const bool ignore = JuceKorvaneLib::GetLiteralBoolAttribute("ignore-if-exists", child, nullptr, false);
        if (tag == "double") {
            // Gets the numeric constants gathered so far. Document order therefore counts: a value
            // can build on constants above it, not on those below.
            const double value = JuceKorvaneLib::GetRequiredDoubleAttribute(
                "value", child, nullptr, shared.mNumericConstants, {}, std::numeric_limits<double>::max());
            JuceKorvaneLib::DeclarativeUI::AddDoubleConstant(shared, name, value, ignore);
        } else if (tag == "color") {
            // The raw text goes to ParseColour together with the shared context, so any lookup is
            // left to the colour parser. The result is stored as a packed ARGB number.
            const std::string raw = RawRequired("value", child);
            JuceKorvaneLib::DeclarativeUI::AddColourConstant(shared, name,
                                              JuceKorvaneLib::AColour::ParseColour(shared, raw).getARGB(), ignore);
        } else if (tag == "string") {
            JuceKorvaneLib::DeclarativeUI::AddStringConstant(shared, name, ResolvedRequired(shared, "value", child), ignore);
        }
    }
}

// ------------------------------------------------------------------ components

void SysexUIBuilder::BuildSysexComponentNode(SysexShared& shared, const XmlNode* element, SysexComponent* parent,
                                             int32_t level)
{
    // The title is resolved for each visit, so an element inside a "for" can use the loop variable
    // to get a different title on each pass.
    const std::string title = ResolvedRequired(shared, "title", element);
    std::unique_ptr<SysexComponent> created = CreateSysexComponent(shared, element, NameOf(element), title);
    SysexComponent* component = AddComponentToTree(shared, parent, std::move(created), element);
    // The cast is unchecked: the factory must make a SysexButton for this tag. The call follows
    // AddComponentToTree, which has already applied the attributes, so the flag set here has the
    // last word.
    if (H(NameOf(element)) == H("ts3_back_button"))
        static_cast<SysexButton*>(component)->SetMonostable(true);
    BuildChildComponents(shared, element, component, level + 1);
    // Called after the recursion returns, so children are marked before their parent.
    component->MarkBuilt();
}

// Calls BuildSysexComponentNode for each child, which calls back here one level deeper. Children
// found inside "if" or "for" keep the parent and level of the enclosing component, because the
// walker expands them in place.
void SysexUIBuilder::BuildChildComponents(SysexShared& shared, const XmlNode* element, SysexComponent* parent,
                                          int32_t level)
{
    ForEachChildNode(element, shared,
                     [&](const XmlNode* child) { BuildSysexComponentNode(shared, child, parent, level); });
}

std::unique_ptr<SysexComponent> SysexUIBuilder::CreateSysexComponent(SysexShared& shared, const XmlNode* element,
                                                                     std::string_view elementName,
                                                                     const std::string& title)
{
    if (H(elementName) == H("syxcomponent"))
        return std::make_unique<SysexComponent>(title);
    // The plain component is handled above; other tags are left to the factory. A null result
    // means that it does not know the tag, and the build stops with an error.
    if (std::unique_ptr<SysexComponent> made = CreateSysexDerivedComponent(shared, element, elementName, title))
        return made;
    throw CException("[SYXML] Cannot create component with tag " + std::string(elementName) +
                         ": tag not recognized",
                     kSysexUIBuilderSource, __LINE__);
}

// Hands the component over to its parent and returns a plain pointer to it. The caller goes on
// with that pointer, as its unique_ptr is empty after the move.
SysexComponent* SysexUIBuilder::AddComponentToTree(SysexShared& shared, SysexComponent* parent,
                                                   std::unique_ptr<SysexComponent> component, const XmlNode* element)
{
    if (parent == nullptr)
        throw CException("[SYXML] No root component", kSysexUIBuilderSource, __LINE__);
    SysexComponent* added = parent->AddChild(std::move(component));
    // The component already has its place under the parent when it reads its attributes.
    added->SetAttributes(element, shared);
    // A duplicate component ends the build, unlike a duplicate action, which is only left
    // unregistered.
    if (!shared.AddComponent(added))
        throw CException("[SYXML] Component " + added->GetName() + " already found.", kSysexUIBuilderSource, __LINE__);
    return added;
}

// ------------------------------------------------------------------ flow

void SysexUIBuilder::ForEachChildNode(const XmlNode* element, SysexShared& shared,
                                      const std::function<void(const XmlNode*)>& callback)
{
    // Flow elements are never passed to the callback themselves. Since the function calls itself
    // for their content, "if" and "for" can be nested to any depth and the caller sees one flat
    // sequence in document order.
    for (const XmlNode* child = element->first_node(); child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const uint64_t h = H(NameOf(child));
        if (h == H("for")) {
            std::vector<JuceKorvaneLib::DeclarativeUI::ForLoopVariable> variables = JuceKorvaneLib::DeclarativeUI::ParseForLoop(child, shared);
            // A loop without variables has nothing to step, so its body is skipped rather than
            // visited once.
            if (variables.empty())
                continue;
            // The same body nodes are visited again for every step, so the callback runs several
            // times for one element and must not assume that a node is new.
            while (JuceKorvaneLib::DeclarativeUI::StepLoop(variables, shared, true))
                ForEachChildNode(child, shared, callback);
        } else if (h == H("if")) {
            const std::string text = ResolvedRequired(shared, "constant", child);
            const double evaluated = ArithmeticExpression::Evaluate(text, shared.mNumericConstants);
            // Drops the fraction towards zero before the test: 1.9 counts as 1, while 0.9 and -0.9
            // count as 0.
            const double value = std::trunc(evaluated);
            const bool positiveOrNegative = JuceKorvaneLib::GetBoolAttribute(
                "positive_or_negative", child, nullptr, false, shared.mNumericConstants);
            // By default only exactly 1 passes: 2 is refused, and so is 0. With
            // positive_or_negative set, anything above 0 passes, so 2 is accepted, while 0 and -1
            // are still refused.
            if ((positiveOrNegative && value > 0) || (!positiveOrNegative && value == 1))
                ForEachChildNode(child, shared, callback);
        } else {
            callback(child);
        }
    }
}

// ------------------------------------------------------------------ actions

void SysexUIBuilder::BuildActionsNode(SysexShared& shared, const XmlNode* element)
{
    // Elements are handled in document order and connections are made at once, so whatever a
    // connection names must already be known when it is reached.
    ForEachChildNode(element, shared, [&](const XmlNode* child) {
        const std::string_view tag = NameOf(child);
        const uint64_t h = H(tag);
        if (h == H("actions")) {
            // A nested group is only a way to arrange the description; its content lands in the
            // same shared context.
            BuildActionsNode(shared, child);
        } else if (h == H("connect")) {
            BuildConnectNode(shared, child);
        } else if (h == H("multi_connect")) {
            BuildMultiConnectNode(shared, child);
        } else if (std::unique_ptr<ISysexAction> action = CreateSysexAction(shared, child, tag)) {
            ISysexAction* raw = action.get();
            // The context takes ownership before the name is registered. Moving the unique_ptr
            // does not move the action, so raw stays valid, and the action lives on even if its
            // name is refused.
            shared.ownedActions.push_back(std::move(action));
            // a taken name is not registered: nothing reaches that action
            shared.AddAction(raw);
        } else {
            // The title is read here only to make the error message useful.
            const std::string title = ResolvedRequired(shared, "title", child);
            throw CException("[SYXML] Unsupported action " + std::string(tag) + " title = " + title, kSysexUIBuilderSource,
                             __LINE__);
        }
    });
}

void SysexUIBuilder::BuildConnectNode(SysexShared& shared, const XmlNode* element)
{
    std::string signal, src, slot, dest;
    JuceKorvaneLib::DeclarativeUI::Signals* signals = shared.ReadSignalAttributes(element, signal, src);
    JuceKorvaneLib::DeclarativeUI::Slots* slots = shared.ReadSlotAttributes(element, dest, slot);
    SignalConnector connector(signals, slots);
    // The null tests come first, so Connect runs only with both ends found. An unknown component,
    // signal or slot ends the build with the same message, which names all four parts.
    if (signals == nullptr || slots == nullptr || !connector.Connect(signal, slot)) {
        throw CException("[SYXML] Cannot connect signal " + signal + " from component  (" + src + ") to slot " +
                             slot + " for component (" + dest + ")",
                         kSysexUIBuilderSource, __LINE__);
    }
}

// Connects every source to every destination with one signal and one slot name. Sources A and B
// with destinations A and C give A to C, B to A and B to C.
void SysexUIBuilder::BuildMultiConnectNode(SysexShared& shared, const XmlNode* element)
{
    const std::string signal = ResolvedRequired(shared, "signal", element);
    const std::string slot = ResolvedRequired(shared, "slot", element);
    std::vector<std::string> sources, destinations;
    // A plain walk: "if" and "for" are not expanded here and are refused as unknown nodes.
    for (const XmlNode* child = element->first_node(); child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string_view tag = NameOf(child);
        const XmlAttribute* name = JuceKorvaneLib::FindAttribute("name", child, nullptr);
        if ((tag != "src" && tag != "dest") || name == nullptr)
            throw CException("[SYXML][multi_connect] Unknown node " + std::string(tag) +
                                 ", or missing name attribute",
                             kSysexUIBuilderSource, __LINE__);
        // Names are resolved against the string constants before they are compared or looked up,
        // so the equality test below sees the final names.
        const std::string resolved =
            shared.ResolveText(std::string_view(name->value(), name->value_size()), shared.mStringConstants);
        (tag == "src" ? sources : destinations).push_back(resolved);
    }
    if (sources.empty() || destinations.empty())
        throw CException("[SYXML][multi_connect] Missing sources or destinations", kSysexUIBuilderSource, __LINE__);
    for (const std::string& source : sources) {
        for (const std::string& destination : destinations) {
            // Lets the same group stand on both sides: A and B in both lists connect to each
            // other, but neither to itself.
            if (source == destination)
                continue;
            SignalConnector connector(shared.GetSignals(source), shared.GetSlots(destination));
            // The first pair that fails ends the whole build; the pairs before it have already
            // been connected.
            if (!connector.Connect(signal, slot)) {
                throw CException("[SYXML][multi_connect] Cannot connect signal " + signal + " from component  (" +
                                     source + ") to slot " + slot + " for component (" + destination + ")",
                                 kSysexUIBuilderSource, __LINE__);
            }
        }
    }
}

} // namespace Korvane::WrapperLib
