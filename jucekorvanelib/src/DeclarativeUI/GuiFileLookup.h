#pragma once
// Finding one element of a GUI description file by its title: a component
// in "components", a style in "predefined-styles", also in the files that
// "xmlfile_component" elements include.
#include <map>
#include <memory>
#include <string>

#include "basictools/XmlTools.h"

namespace Korvane::JuceKorvaneLib {
class BasicShared;
}

namespace Korvane::JuceKorvaneLib::XMLUtils {

struct FoundGuiNode
{
    // Valid while the document it was read into lives.
    const XmlNode* node = nullptr;
    // The file that holds it, as named to the lookup.
    std::string file;
    std::map<std::string, std::string> loopVariables;
};

// Loads `folder` + `file` into `document` and looks, in its "rootnode"'s
// child `section` (the root itself when there is none), for the element
// whose title (resolved with `shared` when given, and cut at the first ":")
// equals `title`. With `followIncludes`, a title not found there is looked
// for in each file that an "xmlfile_component" element of "components"
// names ("filename"), relative to `folder`.
FoundGuiNode FindNodeInGuiFile(const std::string& folder, const std::string& file, const std::string& title,
                               const std::string& section, std::unique_ptr<XmlDocument>& document, BasicShared* shared,
                               int mode, bool followIncludes);

} // namespace Korvane::JuceKorvaneLib::XMLUtils
