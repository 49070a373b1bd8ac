#pragma once
// The AAX module's resources object: a search list of folders built from the
// module's own path, and a file lookup over it. The list, for a module M with
// folder B (every entry ends with '/'):
//   B, B "resources/", parent(B) "/resources/", parent(B) "/",
//   parent(parent(parent(M))) "/data/resources/" (a working copy),
//   P = ProgramData "/Korvane/" product "/", P "resources/".
// The process's working folder is never searched.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "Log.h"

namespace Korvane {

class Resources : public CSingleton<Resources>
{
public:
    void EnsureInitialized();
    // Looks `name` up: an absolute name is only tested; otherwise the first
    // folder, then the list; `outFolder` is the folder it was found in.
    bool FindFile(const std::string& name, std::string& outFolder, const std::string& firstFolder,
                  const std::vector<std::string>& folders) const;
    // The same over this object's own folders.
    bool FindFile(const std::string& name, std::string& outFolder) const
    {
        return FindFile(name, outFolder, resourcesFolder, searchFolders);
    }

    // Builds the list for a module path (what the constructor and Init do
    // with the module's own path).
    static std::vector<std::string> SearchFoldersFor(const std::string& modulePath, const std::string& programData,
                                                     const std::string& productName);
    // The product a module path names: its file name without the extension;
    // a module still called "Vintrix 3" serves "Vintrix 4".
    static std::string ProductNameFor(const std::string& modulePath);

    std::string programDataFolder;
    std::string productName;
    std::vector<std::string> searchFolders;
    std::string resourcesFolder;

private:
    friend class CSingleton<Resources>;
    Resources();
    void Init();

    std::string mModulePath;
    std::mutex mMutex;
    std::atomic<bool> initialized{false};
};

} // namespace Korvane
