/*
 * Expands component templates: a definition keeps the template's XML node with its declared
 * attributes and defaults, and an instance supplies values for them. InstantiateTemplate gathers
 * those values, writes them as constants into the tables of the SShared object, parses the body
 * against them, then erases them and puts back the constants they had hidden. The tables are
 * shared with the surrounding build, so the order apply, parse, erase, restore matters. A chain of
 * ids per thread stops a template from expanding itself.
 */
#include "jucekorvanelib/DeclarativeUI/ComponentTemplate.h"

#include <cmath>
#include <map>
#include <optional>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/graphics/AColour.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

namespace {

constexpr const char* kComponentTemplateSource = "jucekorvanelib/src/DeclarativeUI/ComponentTemplate";

// The ids of the templates being expanded on this thread, outermost first.
std::vector<std::string>& ExpansionChain()
{
    // One chain per thread, so builds running on different threads do not take each other's ids
    // for recursion.
    thread_local std::vector<std::string> chain;
    return chain;
}

// Keeps an id on the chain for the length of a scope. The destructor also runs when an exception
// leaves the expansion; a leftover id would make the next use of that template look recursive.
// Copying is disabled because a copy would pop a second time.
class ChainEntry
{
public:
    explicit ChainEntry(const std::string& id) { ExpansionChain().push_back(id); }
    ~ChainEntry() { ExpansionChain().pop_back(); }
    ChainEntry(const ChainEntry&) = delete;
    ChainEntry& operator=(const ChainEntry&) = delete;
};

std::string RawValue(const XmlAttribute* a)
{
    // Uses the stored length, so the text does not have to end in a zero byte.
    return std::string(a->value(), a->value_size());
}

// Throws only when the attribute is missing; one that is present but empty passes.
std::string RequiredResolved(const XmlNode* node, const char* name, SShared& shared)
{
    const XmlAttribute* a = node->first_attribute(name);
    if (a == nullptr)
        throw CException(std::string("Attribute (") + name + ") required not defined", kComponentTemplateSource, __LINE__);
    return shared.ResolveText(RawValue(a), shared.mStringConstants);
}

// The key of a string constant: "size" is stored as "size" with constant references on and as
// "${size}" otherwise. Setting and removing both go through here, so the option must not change
// while an instance is being expanded.
std::string StringKey(const SShared& shared, const std::string& name)
{
    return shared.mUseConstantReferences ? name : "${" + name + "}";
}

const XmlNode* StyleOf(const XmlNode* node, const SShared& shared)
{
    return shared.GetStyle(node);
}

// Outside a template body an existing constant is an error; inside one the
// nested instance shadows it.
void CheckShadowAllowed(const SShared& shared, const std::string& key)
{
    // mInTemplate is raised only around the parsing of a body, after the instance's own constants
    // are set. An outermost instance therefore fails on a name clash, and a nested one may shadow.
    if (!shared.mInTemplate)
        throw CException("template:: attribute " + key +
                             " is already defined in the map, probably declared twice in the definition node",
                         kComponentTemplateSource, __LINE__);
}

// Has to mirror ApplyTemplateAttributes: each type is erased from the tables it was written to,
// and Index lives in two. A new type needs a case in both functions.
void RemoveTemplateAttributes(SShared& shared, const std::vector<TemplateAttribute>& declared)
{
    for (const TemplateAttribute& d : declared) {
        switch (d.type) {
        case TemplateAttributeType::Double: shared.mNumericConstants.erase(d.name); break;
        case TemplateAttributeType::String: RemoveTemplateStringConstant(shared, d.name); break;
        case TemplateAttributeType::Colour: shared.mColourConstants.erase(d.name); break;
        case TemplateAttributeType::Index:
            shared.mNumericConstants.erase(d.name);
            RemoveTemplateStringConstant(shared, d.name);
            break;
        }
    }
}

}  // namespace

void SetTemplateNumericConstant(TemplateInstance& instance, const std::string& name, double value)
{
    auto& table = instance.shared.mNumericConstants;
    if (auto it = table.find(name); it != table.end()) {
        CheckShadowAllowed(instance.shared, name);
        // Saves the old value before the assignment below overwrites it. The record fills only the
        // field of its kind and leaves the others neutral.
        instance.shadows.push_back({name, ShadowedConstant::Kind::Numeric, it->second, {}, 0});
    }
    table[name] = value;
}

void SetTemplateStringConstant(TemplateInstance& instance, const std::string& name, const std::string& value)
{
    const std::string key = StringKey(instance.shared, name);
    auto& table = instance.shared.mStringConstants;
    if (auto it = table.find(key); it != table.end()) {
        CheckShadowAllowed(instance.shared, key);
        // Records the full key, not the bare name, so RestoreShadowedConstant can write it back
        // without StringKey.
        instance.shadows.push_back({key, ShadowedConstant::Kind::String, 0.0, it->second, 0});
    }
    table[key] = value;
}

void SetTemplateColourConstant(TemplateInstance& instance, const std::string& name, uint32_t value)
{
    auto& table = instance.shared.mColourConstants;
    if (auto it = table.find(name); it != table.end()) {
        CheckShadowAllowed(instance.shared, name);
        instance.shadows.push_back({name, ShadowedConstant::Kind::Colour, 0.0, {}, it->second});
    }
    table[name] = value;
}

void RemoveTemplateStringConstant(SShared& shared, const std::string& name)
{
    shared.mStringConstants.erase(StringKey(shared, name));
}

// Has to run after the instance's own constants are erased, since both use the same key and a
// later erase would drop the restored value.
void RestoreShadowedConstant(SShared& shared, const ShadowedConstant& record)
{
    switch (record.kind) {
    case ShadowedConstant::Kind::Numeric: shared.mNumericConstants[record.key] = record.number; break;
    case ShadowedConstant::Kind::String: shared.mStringConstants[record.key] = record.text; break;
    case ShadowedConstant::Kind::Colour: shared.mColourConstants[record.key] = record.colour; break;
    }
}

void CollectTemplateInstanceAttributes(std::map<std::string, std::string>& values, const XmlNode* node)
{
    for (const XmlAttribute* a = node->first_attribute(); a != nullptr; a = a->next_attribute()) {
        // Tested before the name is looked at, so even an empty id is refused. An empty string can
        // reach an attribute only through its default.
        if (a->value_size() == 0)
            throw CException("template:: attribute has no value", kComponentTemplateSource, __LINE__);
        const std::string name(a->name(), a->name_size());
        if (name == "id" || name == "predefined-style")
            continue;
        // A later call overwrites an earlier one, which lets InstantiateTemplate layer the
        // instance over its style. The text is kept raw and resolved when applied.
        values[name] = RawValue(a);
    }
}

void ApplyTemplateAttributes(TemplateInstance& instance, const std::map<std::string, std::string>& values,
                             SShared& shared, const std::vector<TemplateAttribute>& declared)
{
    // Only declared attributes are applied, so an undeclared one on the instance has no effect.
    // They go in declaration order against the live tables, so an expression can use an attribute
    // declared before it.
    for (const TemplateAttribute& d : declared) {
        std::string text;
        // The instance's value comes first, then the default. With neither, a string becomes empty
        // and the other types throw.
        if (auto it = values.find(d.name); it != values.end())
            text = it->second;
        else if (d.type == TemplateAttributeType::String || !d.defaultValue.empty())
            text = d.defaultValue;
        else
            throw CException("template:: attribute " + d.name + " must be defined or have a default value",
                             kComponentTemplateSource, __LINE__);
        switch (d.type) {
        case TemplateAttributeType::Double:
            // The expression is evaluated before the new value is stored, so it still sees the
            // outer constant. In a nested instance with an outer size of 10, size="size * 2"
            // stores 20 and records 10 for the restore.
            SetTemplateNumericConstant(instance, d.name, ArithmeticExpression::Evaluate(
                                            shared.ResolveText(text, shared.mStringConstants), shared.mNumericConstants));
            break;
        case TemplateAttributeType::String:
            SetTemplateStringConstant(instance, d.name, shared.ResolveText(text, shared.mStringConstants));
            break;
        case TemplateAttributeType::Colour:
            SetTemplateColourConstant(instance, d.name, AColour::ParseColour(shared, text).getARGB());
            break;
        case TemplateAttributeType::Index: {
            // Cuts towards zero: 2.9 gives 2 and -2.9 gives -2.
            const double v = std::trunc(ArithmeticExpression::Evaluate(text, shared.mNumericConstants));
            const auto n = static_cast<int32_t>(v);
            SetTemplateNumericConstant(instance, d.name, n);
            // Made from the integer, so the text reads "3"; std::to_string on the double would
            // give "3.000000".
            SetTemplateStringConstant(instance, d.name, std::to_string(n));
            break;
        }
        }
    }
}


// Reads only the "attribute" children; the node itself is kept by pointer for later parsing, so
// the XML document has to outlive the definition.
ComponentTemplateDefinition::ComponentTemplateDefinition(const XmlNode* element, SShared& shared,
                                                         const XmlNode* section)
    : mNode(element), mSection(section)
{
    for (const XmlNode* child : ElementChildren(element)) {
        if (NodeNameOf(child) != "attribute")
            continue;
        const std::string type = RequiredResolved(child, "type", shared);
        TemplateAttribute attribute;
        if (type == "double")
            attribute.type = TemplateAttributeType::Double;
        else if (type == "string")
            attribute.type = TemplateAttributeType::String;
        else if (type == "color")
            attribute.type = TemplateAttributeType::Colour;
        else if (type == "index")
            attribute.type = TemplateAttributeType::Index;
        else
            throw CException("<attribute>: type " + type +
                                 " is not supported. Supported types: 'double', 'string', 'color'",
                             kComponentTemplateSource, __LINE__);
        attribute.name = RequiredResolved(child, "name", shared);
        // The name is reserved: CollectTemplateInstanceAttributes skips it, so a value for it
        // could never arrive.
        if (attribute.name == "predefined-style")
            throw CException("Template: attribute name '" + attribute.name + "' is not allowed.", kComponentTemplateSource, __LINE__);
        // Resolved now, with the string constants known at definition time. A missing default
        // stays empty and counts as none.
        if (const XmlAttribute* d = child->first_attribute("default"))
            attribute.defaultValue = shared.ResolveText(RawValue(d), shared.mStringConstants);
        mAttributes.push_back(std::move(attribute));
    }
}

// Copies the base's attributes, so changed defaults do not reach the base, and shares its body
// node, which is why the element may have no children.
ComponentTemplateDefinition::ComponentTemplateDefinition(const ComponentTemplateDefinition& base,
                                                         const XmlNode* element, SShared& shared,
                                                         const XmlNode* section)
    : mNode(base.mNode), mAttributes(base.mAttributes), mSection(section)
{
    // The style goes first so that the element's own attributes overwrite its defaults.
    if (element->first_attribute("predefined-style") != nullptr)
        ApplyInheritedTemplateDefaults(*this, StyleOf(element, shared));
    ApplyInheritedTemplateDefaults(*this, element);
    if (!ElementChildren(element).empty())
        throw CException("Template: defining extra XML nodes is not supported when inheriting from a base template.",
                         kComponentTemplateSource, __LINE__);
}

// Replaces defaults only; names and types stay those of the base, and an unknown name is logged
// and ignored. The text is stored raw and resolved at instantiation. A null node, as from a style
// that was not found, changes nothing.
void ApplyInheritedTemplateDefaults(ComponentTemplateDefinition& definition, const XmlNode* node)
{
    if (node == nullptr)
        return;
    for (const XmlAttribute* a = node->first_attribute(); a != nullptr; a = a->next_attribute()) {
        const std::string name(a->name(), a->name_size());
        if (name == "id" || name == "predefined-style" || name == "title")
            continue;
        bool found = false;
        for (TemplateAttribute& declared : definition.mAttributes) {
            if (declared.name == name) {
                declared.defaultValue = RawValue(a);
                found = true;
                break;
            }
        }
        if (!found)
            CLog::LogWithLocation(__FILE__, __LINE__, __func__, "gui", kLogWarning,
                                  "Inherited template defines an attribute \"", name,
                                  "\" but this attribute is not defined in the base template.");
    }
}

void InstantiateTemplate(const XmlNode* instance, const std::string& id, SShared& shared, const std::string& filter,
                         const NodeCallback& callback, int flags)
{
    const auto it = shared.mTemplates.find(id);
    if (it == shared.mTemplates.end() || it->second == nullptr)
        throw CException("template: invalid id: '" + id + "' not found in the component template map", kComponentTemplateSource,
                         __LINE__);
    const ComponentTemplateDefinition& definition = *it->second;

    std::vector<std::string>& chain = ExpansionChain();
    // Looks for the id among the expansions still open. With the chain x, a, b and a new request
    // for a, the loop stops at a and the message reads "a -> b -> a", leaving out x.
    for (std::size_t i = 0; i < chain.size(); ++i) {
        if (chain[i] != id)
            continue;
        std::string text;
        for (std::size_t j = i; j < chain.size(); ++j)
            text += chain[j] + " -> ";
        throw CException("template: '" + id + "' instantiates itself: " + text + id, kComponentTemplateSource, __LINE__);
    }
    // Pushed after the search, which would otherwise find the id itself.
    ChainEntry entry(id);

    std::map<std::string, std::string> values;
    if (instance->first_attribute("predefined-style") != nullptr)
        if (const XmlNode* style = StyleOf(instance, shared))
            CollectTemplateInstanceAttributes(values, style);
    CollectTemplateInstanceAttributes(values, instance);

    TemplateInstance constants(shared);
    // Runs before mInTemplate is raised, so the flag seen by the shadow check is that of the
    // surrounding context.
    ApplyTemplateAttributes(constants, values, shared, definition.mAttributes);

    // Saved rather than reset to false, because a nested instance has to return to a body that is
    // still being parsed.
    const bool saved = shared.mInTemplate;
    shared.mInTemplate = true;
    ParseMacroNode(definition.mNode, shared, filter, callback, flags);
    shared.mInTemplate = saved;

    RemoveTemplateAttributes(shared, definition.mAttributes);
    for (const ShadowedConstant& record : constants.shadows)
        RestoreShadowedConstant(shared, record);
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
