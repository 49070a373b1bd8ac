#pragma once
// The keyboard navigation of the editor as the components and the builder
// see it. A component in a navigation layer hands its keys to that layer
// first; the builder hands the "accessibilitylayer" declarations of its
// actions sections to the navigation and has it build the layers once the
// whole GUI exists. The action library implements both (AccessibilityLayer,
// AccessibilityLayersManager) and registers the navigation with the builder.
#include <cstdint>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "basictools/XmlTools.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

class SShared;
class SmartComponent;

class IAccessibilityLayer
{
public:
    virtual ~IAccessibilityLayer() = default;
    // The navigation keys of a member of the layers: Tab and Shift+Tab move
    // the focus, shortcuts give it; true when the key was used.
    virtual bool HandleKey(SmartComponent* component, const juce::KeyPress& key) = 0;
    // The first (or last) component of the layer's focus order; null when
    // the layer holds none.
    virtual SmartComponent* GetFocusOrderEnd(bool first) const
    {
        (void)first;
        return nullptr;
    }
};

class IAccessibilityLayers
{
public:
    virtual ~IAccessibilityLayers() = default;
    // Keeps the declaration of a layer (and of the layers nested in it).
    virtual void AddLayerDescription(const XmlNode* node, const std::string& title, SShared& shared,
                                     const std::string& parent, int32_t order) = 0;
    // Builds the declared layers over the components of the shared context.
    virtual void Build(SShared& shared) = 0;
};

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
