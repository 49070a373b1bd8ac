/*
 * Picks the preset an instrument starts with and reads it. The lookup goes from the user's default
 * files to the featured list and then to a bank's folder, and stops at the first hit. An empty
 * path means no hit, which the loader logs and refuses. The path can be relative, so the loader
 * needs the same presets root as the lookup.
 */
#include "wrapperlib/VST3/InitPresetLookup.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "jucekorvanelib/Preset/PresetFolders.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "basictools/Log.h"
#include "basictools/XmlTools.h"

namespace Korvane::WrapperLib {

namespace fs = std::filesystem;

namespace {

// Empty parts are kept: "P/Factory/B/x" gives four parts, "/x" gives an empty one and then "x",
// and an empty text gives one empty part.
std::vector<std::string> SplitPath(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return parts;
}

} // namespace

std::string FindInitPresetPath(const std::string& productName, const std::string& presetsRoot,
                               const std::string& featuredFileName, const std::string& bankName)
{
    if (productName.empty())
        return {};
    // symlink_status looks at the link itself, so a link whose target is missing still counts as
    // found.
    std::error_code ec;
    // The opening preset the user chose, then one an earlier version saved in
    // the resources.
    for (const std::string& userDefault :
         {JuceKorvaneLib::GetDefaultPresetPath(bankName), JuceKorvaneLib::GetInstalledDefaultPresetPath(bankName)})
        if (fs::exists(fs::symlink_status(userDefault, ec)))
            return userDefault;

    const fs::path featured = fs::path(presetsRoot) / productName / featuredFileName;
    // Without the featured file the search ends here; the factory folder is tried only after that
    // file loaded and no item matched.
    if (!fs::exists(featured, ec))
        return {};
    std::unique_ptr<XmlDoc> document;
    std::string text;
    bool loaded = false;
    try
    {
        loaded = LoadXmlDocument(featured.string(), document, text);
    }
    catch (const std::exception&)
    {
        loaded = false;
    }
    if (loaded && document)
    {
        const XmlNode* root = document->first_node();
        const std::string hostName = JuceKorvaneLib::GetProductDisplayName(60, true);
        for (const XmlNode* item = root != nullptr ? root->first_node("item") : nullptr; item != nullptr;
             item = item->next_sibling("item"))
        {
            std::string path = GetRequiredXmlAttribute(item, "path");
            std::replace(path.begin(), path.end(), '\\', '/');
            // For this one product name the first item wins, whatever product or bank its path
            // names.
            if (productName == hostName)
                return path;
            const std::vector<std::string> parts = SplitPath(path);
            // With product "P" and bank "B", "P/Factory/B/x" matches because its third part is the
            // bank. Without a bank, "P/x" is enough.
            if (parts.size() >= 2 && parts[0] == productName &&
                (bankName.empty() || (parts.size() >= 3 && parts[2] == bankName)))
                return path;
        }
    }
    else
    {
        return {};
    }

    const std::string bank = bankName.empty() ? std::string("Factory") : bankName;
    const fs::path folder = fs::path(presetsRoot) / productName / "Factory" / bank;
    if (!fs::is_directory(folder, ec))
        return {};
    for (const auto& entry : fs::directory_iterator(folder, ec))
    {
        // The order of a directory is unspecified, so with several files the result can be any one
        // of them. Names with a leading dot are skipped.
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file(ec) && (name.size() < 2 || name.front() != '.'))
            return productName + "/Factory/" + bank + "/" + name;
    }
    return {};
}

bool LoadInitPreset(const std::string& path, const std::string& presetsRoot, JuceKorvaneLib::PresetData& target)
{
    if (path.empty())
    {
        CLog::Log("init", kLogError, "Load default preset failed - init preset path empty");
        return false;
    }
    // A relative path names a file below the presets root, never one of the
    // process's working folder.
    fs::path tried(path);
    if (tried.is_relative() && !presetsRoot.empty())
        tried = fs::path(presetsRoot) / path;
    std::ifstream is(tried, std::ios::binary);
    if (!is.is_open())
    {
        CLog::Log("init", kLogError, "Load preset failed [File not found] \n[LOG] ## initPresetPath = ", path,
                  "\n[LOG] ## path = ", tried.string(), "\n[LOG] ## presetDBFolder = ", presetsRoot);
        return false;
    }
    try
    {
        JuceKorvaneLib::ReadPresetArchive(target, is);
    }
    catch (const std::exception& e)
    {
        CLog::Log("init", kLogError, "Read preset failed : ", e.what(), " \n[LOG] ## initPresetPath = ", path,
                  "\n[LOG] ## path = ", tried.string());
        return false;
    }
    // Runs only after the read succeeded; when the function returns false the target has not been
    // cleaned up.
    target.SanitizeAfterLoad();
    return true;
}

} // namespace Korvane::WrapperLib
