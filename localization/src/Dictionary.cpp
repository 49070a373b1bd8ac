#include "localization/RuntimeTextTranslation.h"

#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "basictools/XmlTools.h"
#include "platform/PathConversion.h"

#include <cctype>
#include <exception>
#include <memory>

namespace Korvane {

namespace {

const XmlNode* FirstChild(const XmlNode* parent, std::string_view name)
{
    for (const XmlNode* n = parent->first_node(); n; n = n->next_sibling()) {
        if (n->type() == rapidxml::node_element && std::string_view(n->name(), n->name_size()) == name)
            return n;
    }
    return nullptr;
}

std::string ChildText(const XmlNode* parent, std::string_view name)
{
    const XmlNode* n = FirstChild(parent, name);
    return n ? std::string(n->value(), n->value_size()) : std::string();
}

}  // namespace

std::string Dictionary::GetDictionaryFilePath(const std::string& language) const
{
    if (language.empty() || mFolder.empty())
        return {};
    return mFolder + language + "-generated" + ".xliff";
}

bool Dictionary::SetLanguage(const std::string& language)
{
    const std::string path = GetDictionaryFilePath(language);
    if (path.empty())
        return false;
    mEntries.clear();
    const bool loaded = FillDictionary(path);
    if (loaded)
        mLanguage = language;
    return loaded;
}

void Dictionary::FindDictionaryFolderPath()
{
    try {
        const std::string resources = Resources::GetInstance().GetResourcesFolder();
        // Folder names match without regard to case, as the installed
        // bundle's folder is "Resources" and a working copy's "resources".
        std::string lowered(resources);
        for (char& c : lowered)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::size_t at = lowered.rfind("resources");
        if (at == std::string::npos) {
            KLOG_LOC("internal", kLogError, "Resources path not found.");
            return;
        }
        const std::string folder = resources.substr(0, at + std::string_view("resources").size());
        if (!Platform::PathExists(folder)) {
            KLOG_LOC("internal", kLogError, folder, " not found.");
            return;
        }
        mFolder = folder + "\\localization";
    } catch (const std::exception&) {
        KLOG_LOC("internal", kLogError, "Exception caught.");
    }
}

bool Dictionary::FillDictionary(const std::string& path)
{
    std::unique_ptr<XmlDoc> document = std::make_unique<XmlDoc>();
    std::string text;
    if (!LoadXmlDocument(path, document, text)) {
        KLOG_LOC("internal", kLogError, " Error on opening XML document ", path);
        return false;
    }
    const XmlNode* xliff = FirstChild(document.get(), "xliff");
    if (!xliff) {
        KLOG_LOC("internal", kLogError, " Error on opening XML document ", path);
        return false;
    }
    const XmlNode* file = FirstChild(xliff, "file");
    if (!file) {
        KLOG_LOC("internal", kLogError, "Missing node 'file'");
        return false;
    }
    const XmlNode* body = FirstChild(file, "body");
    if (!body) {
        KLOG_LOC("internal", kLogError, "Missing node 'body'");
        return false;
    }
    if (!FirstChild(body, "trans-unit")) {
        KLOG_LOC("internal", kLogWarning, "No translation key found.");
        return true;
    }
    for (const XmlNode* unit = body->first_node(); unit; unit = unit->next_sibling()) {
        if (unit->type() != rapidxml::node_element || std::string_view(unit->name(), unit->name_size()) != "trans-unit")
            continue;
        const XmlAttribute* id = unit->first_attribute("id");
        if (!id) {
            KLOG_LOC("internal", kLogWarning, "Translation unit without id skipped.");
            continue;
        }
        const std::string key(id->value(), id->value_size());
        std::string translation = ChildText(unit, "target");
        if (translation.empty()) {
            KLOG_LOC("internal", kLogWarning, "Target translation is empty, using source translation instead.");
            translation = ChildText(unit, "source");
            if (translation.empty()) {
                KLOG_LOC("internal", kLogWarning, "Source translation is also empty, using key instead.");
                translation = key;
            }
        }
        if (!mEntries.emplace(key, std::move(translation)).second)
            KLOG_LOC("internal", kLogWarning, "Inserting ", key, " in dictionary failed.");
    }
    return true;
}

}  // namespace Korvane
