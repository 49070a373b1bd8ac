#pragma once
// The properties with which a component takes part in the flex layout of its
// parent: read from XML when the parent is a flex container, and turned into
// a toolkit flex item by that container.
#include <cstdint>

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

struct FlexItemProperties
{
    // "align-self", in the order of the toolkit's flex item alignment.
    enum AlignSelf : int32_t { kAutoAlign = 0, kFlexStart = 1, kFlexEnd = 2, kCenter = 3, kStretch = 4 };

    int32_t order = 0;      // "flex-order"
    int32_t flex = -1;      // "flex": the grow factor; negative keeps both sizes fixed
    int32_t minWidth = 0;   // "min-width"
    int32_t maxWidth = -1;  // "max-width", -1 unset
    int32_t minHeight = 0;  // "min-height"
    int32_t maxHeight = -1; // "max-height", -1 unset
    int32_t marginLeft = 0;
    int32_t marginRight = 0;
    int32_t marginTop = 0;
    int32_t marginBottom = 0;
    int32_t alignSelf = kAutoAlign;
    bool forceScaleResize = true;  // "force-scale-resize"

    bool operator==(const FlexItemProperties&) const = default;
};

// A container that lays its children out as flex items; only children of
// such a container read the flex item attributes.
class IFlexContainer
{
public:
    virtual ~IFlexContainer() = default;
};

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
