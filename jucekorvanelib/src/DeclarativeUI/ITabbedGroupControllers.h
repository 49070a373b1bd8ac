#pragma once
// A group of pages chosen by controllers: the builder hands it the
// "controller" and "default" children of its element once the group is made
// (UIBuilder::SetupTabbedGroupControllers). The action library's tabbed
// groups implement it.
#include <string>

#include "basictools/XmlTools.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

class UIBuilder;

class ITabbedGroupControllers
{
public:
    virtual ~ITabbedGroupControllers() = default;
    // Reads the controllers and the default page of the group's element; the
    // builder resolves the components they name.
    virtual void SetupControllers(UIBuilder& builder, const XmlNode* node, const std::string& title) = 0;
};

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
