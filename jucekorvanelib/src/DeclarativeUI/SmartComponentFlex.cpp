// The flex item attributes of a component inside a flex container.
#include <climits>
#include <string>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "basictools/CException.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

void SmartComponent::ReadFlexItemAttributes(const XmlNode* node, const XmlNode* styleNode, SShared& shared)
{
    // The parent decides whether these attributes count, so the component must already sit in its
    // container when this runs. Under any other parent mFlexItem keeps its value.
    if (dynamic_cast<IFlexContainer*>(getParentComponent()) == nullptr)
        return;
    const auto& numbers = shared.mNumericConstants;
    // Binds the nodes, constants and limit common to the integer attributes, leaving only the name
    // and fallback to vary.
    auto integer = [&](const char* name, int32_t fallback) {
        return GetAttributeValue<int>(name, node, styleNode, fallback, numbers, INT_MAX);
    };
    // Everything is read first and stored together, so an error leaves the
    // item as it was.
    FlexItemProperties item;
    item.order = integer("flex-order", 0);
    item.flex = integer("flex", -1);
    item.minWidth = integer("min-width", 0);
    item.maxWidth = integer("max-width", -1);
    item.minHeight = integer("min-height", 0);
    item.maxHeight = integer("max-height", -1);
    item.marginLeft = integer("flex-margin-left", 0);
    item.marginRight = integer("flex-margin-right", 0);
    item.marginTop = integer("flex-margin-top", 0);
    item.marginBottom = integer("flex-margin-bottom", 0);
    item.forceScaleResize = GetBoolAttribute("force-scale-resize", node, styleNode, true, numbers);
    item.alignSelf = FlexItemProperties::kAutoAlign;
    if (const XmlAttribute* a = FindAttribute("align-self", node, styleNode))
    {
        // The view is built with the explicit size, so the value need not be null-terminated.
        // Constants are resolved before the comparison, so one may supply the alignment name.
        const std::string text = shared.ResolveText(std::string_view(a->value(), a->value_size()),
                                                    shared.mStringConstants);
        // The index found is the value stored, so the order matters: "center" gives 3. The match
        // is exact, and "Center" would throw.
        static const char* const kNames[] = {"auto-align", "flex-start", "flex-end", "center", "stretch"};
        int found = -1;
        for (int i = 0; i < 5; ++i)
            if (text == kNames[i])
                found = i;
        if (found < 0)
            throw CException(text + ": '" + text + "' doesn't exist.", "jucekorvanelib/src/DeclarativeUI/SmartComponent",
                             __LINE__);
        item.alignSelf = found;
    }
    // The whole item is replaced, so a value from an earlier read does not survive when its
    // attribute is gone; the fallback takes its place.
    mFlexItem = item;
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
