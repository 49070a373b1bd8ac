#include "jucekorvanelib/DeclarativeUI/GuiFileLookup.h"

#include <vector>

#include "jucekorvanelib/Utils/BasicShared.h"
#include "platform/PathConversion.h"

namespace Korvane::JuceKorvaneLib::XMLUtils {

namespace {

std::string ResolvedTitle(const XmlNode* node, BasicShared* shared)
{
    const XmlAttribute* attribute = node->first_attribute("title");
    if (attribute == nullptr)
        return {};
    std::string title(attribute->value(), attribute->value_size());
    if (shared != nullptr)
        title = shared->ExpandText(title);
    if (const auto colon = title.find(':'); colon != std::string::npos)
        title.resize(colon);
    return title;
}

const XmlNode* FindByTitle(const XmlNode* parent, const std::string& title, BasicShared* shared)
{
    for (const XmlNode* child = parent->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        if (ResolvedTitle(child, shared) == title)
            return child;
        if (const XmlNode* nested = FindByTitle(child, title, shared))
            return nested;
    }
    return nullptr;
}

} // namespace

FoundGuiNode FindNodeInGuiFile(const std::string& folder, const std::string& file, const std::string& title,
                               const std::string& section, std::unique_ptr<XmlDocument>& document, BasicShared* shared,
                               int mode, bool followIncludes)
{
    FoundGuiNode found;
    if (mode != 0)
        return found;
    const std::string path = Platform::ToNativePath(folder + file);
    std::string text = ReadFileToString(path);
    if (text.empty())
        return found;
    document = std::make_unique<XmlDocument>(std::move(text), false, path);
    const XmlNode* root = document->mRoot;
    if (root == nullptr || std::string(root->name(), root->name_size()) != "rootnode")
        return found;
    const XmlNode* scope = root->first_node(section.c_str());
    if (scope == nullptr)
        scope = root;
    if (const XmlNode* node = FindByTitle(scope, title, shared)) {
        found.node = node;
        found.file = file;
        return found;
    }
    if (!followIncludes)
        return found;
    const XmlNode* components = root->first_node("components");
    if (components == nullptr)
        return found;
    std::vector<std::string> includes;
    for (const XmlNode* n = components->first_node("xmlfile_component"); n != nullptr;
         n = n->next_sibling("xmlfile_component"))
        if (const XmlAttribute* name = n->first_attribute("filename"))
            includes.emplace_back(name->value(), name->value_size());
    for (const std::string& include : includes) {
        std::unique_ptr<XmlDocument> includedDocument;
        FoundGuiNode inner =
            FindNodeInGuiFile(folder, include, title, section, includedDocument, shared, mode, followIncludes);
        if (inner.node != nullptr) {
            document = std::move(includedDocument);
            return inner;
        }
    }
    return found;
}

} // namespace Korvane::JuceKorvaneLib::XMLUtils
