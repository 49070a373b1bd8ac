#pragma once
// A component that reads more of its entry in the accessibility description
// than the texts every component takes (the navigation of a list, the end
// of its items' titles). The accessibility layers hand the entry over once
// the component's texts are set.
#include "basictools/XmlTools.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

class SShared;

class IAccessibilityEntry
{
public:
    virtual ~IAccessibilityEntry() = default;
    virtual void ReadAccessibilityEntry(const XmlNode* entry, SShared& shared) = 0;
};

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
