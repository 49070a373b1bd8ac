#pragma once
// Component templates: reusable pieces of GUI description with declared,
// typed parameters. A "template" element of a "templates" section defines
// one (optionally inheriting the body of another with other defaults); an
// element "template:<id>" wherever children are walked instantiates it: its
// attributes become constants while the body is expanded in its place.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "basictools/XmlTools.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

class SShared;

enum class TemplateAttributeType : int32_t
{
    Double = 0,
    String = 1,
    Colour = 2,
    Index = 3,
};

struct TemplateAttribute
{
    std::string name;
    std::string defaultValue;
    TemplateAttributeType type = TemplateAttributeType::Double;
};

struct ComponentTemplateDefinition
{
    // A template from its own element.
    ComponentTemplateDefinition(const XmlNode* element, SShared& shared, const XmlNode* section);
    // A template that inherits the body and parameters of base.
    ComponentTemplateDefinition(const ComponentTemplateDefinition& base, const XmlNode* element, SShared& shared,
                                const XmlNode* section);

    const XmlNode* mNode = nullptr;
    std::vector<TemplateAttribute> mAttributes;
    const XmlNode* mSection = nullptr;
};

// The attributes of node (but "id", "predefined-style" and "title") become
// the defaults of the declared parameters of the same names; an unknown
// name is logged and ignored.
void ApplyInheritedTemplateDefaults(ComponentTemplateDefinition& definition, const XmlNode* node);

// A constant that a nested instance overwrote, with the value it had.
struct ShadowedConstant
{
    enum class Kind
    {
        Numeric,
        String,
        Colour,
    };

    std::string key;
    Kind kind = Kind::Numeric;
    double number = 0.0;
    std::string text;
    uint32_t colour = 0;
};

// One expansion of a template: the build context whose constant tables it
// fills and the constants it shadowed, in the order it shadowed them.
struct TemplateInstance
{
    explicit TemplateInstance(SShared& s) : shared(s) {}

    SShared& shared;
    std::vector<ShadowedConstant> shadows;
};

// The parameter values of an instance by name: the attributes of node but
// "id" and "predefined-style"; an attribute with an empty value is an error.
void CollectTemplateInstanceAttributes(std::map<std::string, std::string>& values, const XmlNode* node);

// Publishes each declared parameter as constants of its type, from values
// or from its default.
void ApplyTemplateAttributes(TemplateInstance& instance, const std::map<std::string, std::string>& values,
                             SShared& shared, const std::vector<TemplateAttribute>& declared);

// The setters store a parameter under its constant key. An existing key is
// an error outside a template body; inside one it is shadowed: its value is
// kept in the instance and put back by RestoreShadowedConstant.
void SetTemplateNumericConstant(TemplateInstance& instance, const std::string& name, double value);
void SetTemplateStringConstant(TemplateInstance& instance, const std::string& name, const std::string& value);
void SetTemplateColourConstant(TemplateInstance& instance, const std::string& name, uint32_t value);

// Removes the string constant of a parameter (its key depends on whether
// constants are written as references).
void RemoveTemplateStringConstant(SShared& shared, const std::string& name);

// Puts a shadowed value back under its key in its table.
void RestoreShadowedConstant(SShared& shared, const ShadowedConstant& record);

// Expands the instance element "template:<id>": publishes its parameters as
// constants, walks the template body like any children, then removes them
// and restores the constants that a nested instance shadowed. A template
// that instantiates itself, directly or through others, fails with the chain.
void InstantiateTemplate(const XmlNode* instance, const std::string& id, SShared& shared, const std::string& filter,
                         const NodeCallback& callback, int flags);

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
