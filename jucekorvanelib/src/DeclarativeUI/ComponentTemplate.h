#pragma once
// Component templates: reusable pieces of GUI description with declared,
// typed parameters. A "template" element of a "templates" section defines
// one (optionally inheriting the body of another with other defaults); an
// element "template:<id>" wherever children are walked instantiates it: its
// attributes become constants while the body is expanded in its place.
#include <cstdint>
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

// Expands the instance element "template:<id>": publishes its parameters as
// constants, walks the template body like any children, then removes them
// and restores the constants that a nested instance shadowed. A template
// that instantiates itself, directly or through others, fails with the chain.
void InstantiateTemplate(const XmlNode* instance, const std::string& id, SShared& shared, const std::string& filter,
                         const NodeCallback& callback, int flags);

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
