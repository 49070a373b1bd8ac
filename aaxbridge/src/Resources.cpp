/*
 * Works out where the module's resource files may lie and finds files there. The constructor
 * settles the machine data folder, the module path and the product name; the folder list is built
 * later, once, by EnsureInitialized. FindFile neither builds the list nor takes the lock, so
 * EnsureInitialized has to run before a search over this object's own folders.
 */
#include "Resources.h"

#include <sys/stat.h>

#include "PathTools.h"
#include "platform/PathConversion.h"
#include "platform/KnownFolders.h"

namespace Korvane {

Resources::Resources()
{
    if (!GetKnownFolderPath(Platform::KnownFolder::ProgramData, programDataFolder))
    {
        CLog::Log("description", kLogInfo, "[CONF] ProgramData Path : ", programDataFolder);
        CLog::Log("description", kLogError, "[CONF] ProgramData not found - Path : ", programDataFolder);
    }
    else
        CLog::Log("description", kLogInfo, "[CONF] ProgramData Path : ", programDataFolder);
    // The search list appends a text that starts with '/', so trailing separators are cut to avoid
    // doubled ones.
    while (!programDataFolder.empty() && (programDataFolder.back() == '/' || programDataFolder.back() == '\\'))
        programDataFolder.pop_back();
    mModulePath = GetDyLibFullPath();
    CLog::Log("description", kLogNotice, "[CONF] GetDyLibFullPath filename:", mModulePath);
    if (!mModulePath.empty())
    {
        productName = ProductNameFor(mModulePath);
        CLog::Log("description", kLogNotice, "[CONF] productname:", productName);
    }
    else
        CLog::Log("description", kLogNotice, "[CONF] DyLibFullPath not found - Path : ");
}

std::string Resources::ProductNameFor(const std::string& modulePath)
{
    // GetFileName cuts only at '\', so the native path is converted first; without that the
    // folders would stay in the name.
    std::string name = RemoveExtension(GetFileName(ToTextPath(modulePath)));
    if (name == "Vintrix 3")
        name = "Vintrix 4";
    return name;
}

std::vector<std::string> Resources::SearchFoldersFor(const std::string& modulePath, const std::string& programData,
                                                     const std::string& productName)
{
    // The text tools give '\\'-separated folders; the search runs on native ones.
    const auto folderOf = [](const std::string& path) { return Platform::ToNativePath(GetDirectory(path)); };
    // For "/a/b/c/M.so" this is "/a/b/c/". Taking the folder of that again cuts the final
    // separator first, so the parent is "/a/b", and the three nested calls below lead to
    // "/a/data/resources/".
    const std::string b = folderOf(modulePath) + "/";
    const std::string parent = folderOf(b);
    const std::string p = programData + "/Korvane/" + productName + "/";
    // The order is the search priority, and Init picks entries 0, 4 and 5 by position for its log
    // lines, so both must change together.
    return {b,
            b + "resources/",
            parent + "/resources/",
            parent + "/",
            Platform::ToNativePath(GetDirectory(GetDirectory(GetDirectory(modulePath)))) + "/data/resources/",
            p,
            p + "resources/"};
}

void Resources::Init()
{
    searchFolders = SearchFoldersFor(mModulePath, programDataFolder, productName);
    CLog::Log("description", kLogNotice, "[CONF] Get Current Binary Folder absolute path:", searchFolders[0]);
    CLog::Log("description", kLogNotice, "[CONF] Get Working copy resources folder:", searchFolders[4]);
    CLog::Log("description", kLogNotice, "[CONF] Get Program Data Product Absolute path:", searchFolders[5]);
}

void Resources::EnsureInitialized()
{
    // The first test spares later callers the lock. The second, under the lock, stops a thread
    // that waited from building the list again. The release store comes after Init, so whoever
    // reads true also sees the finished list.
    if (initialized.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    if (initialized.load(std::memory_order_relaxed))
        return;
    Init();
    initialized.store(true, std::memory_order_release);
}

bool Resources::FindFile(const std::string& name, std::string& outFolder, const std::string& firstFolder,
                         const std::vector<std::string>& folders) const
{
    struct stat st{};
    // Anything stat can reach counts as existing, folders included.
    auto exists = [&st](const std::string& path) { return !path.empty() && ::stat(path.c_str(), &st) == 0; };
    if (!name.empty() && name[0] == '/')
    {
        // An absolute name needs no folder; with the empty one, folder plus name still gives the
        // right path.
        outFolder.clear();
        if (exists(name))
            return true;
        CLog::Log("description", kLogWarning, "[CONF] File not found: ", name);
        return false;
    }
    // An empty first folder would name the file relative to the working
    // folder: it is skipped, as empty entries of the list are.
    if (!firstFolder.empty() && exists(firstFolder + name))
    {
        outFolder = firstFolder;
        CLog::Log("description", kLogInfo, "[CONF] File found on ", firstFolder + name);
        return true;
    }
    std::string tried;
    for (const std::string& folder : folders)
    {
        if (folder.empty() || folder[0] != '/')
            continue;
        // Folder and name are joined as they are, so each folder must end with '/'.
        const std::string candidate = folder + name;
        if (exists(candidate))
        {
            outFolder = folder;
            CLog::Log("description", kLogInfo, "[CONF] File found on ", candidate);
            return true;
        }
        tried += candidate + "\n";
    }
    // When a relative name is not found, outFolder keeps its old value.
    CLog::Log("description", kLogWarning, "[CONF] File not found on ", tried);
    return false;
}

} // namespace Korvane
