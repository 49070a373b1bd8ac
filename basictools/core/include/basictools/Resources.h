#pragma once
// Finds the files of the plug-in: an ordered list of folders built from the
// module's location and from the program-data folder, the current resources
// folder, and the shared, library, samples and pack-image folders. Logs under
// the category "description".
//
// Search safety: the process's working folder is never searched, a file name
// whose ".." components would climb out of the folder being searched is not
// looked up there, and library folders are only looked for inside the install
// folders (next to the resources, around the folder two levels above the
// module and under <program data>/Korvane/Shared).
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "basictools/CoreConfig.h"
#include "basictools/Singleton.h"

namespace Korvane {
BASICTOOLS_COPY_BEGIN

class Resources : public CSingleton<Resources>
{
public:
    Resources();
    ~Resources() override = default;

    void EnsureInitialized();
    bool Init();

    // Finds the folder holding name: tries firstFolder, then the list. On
    // success the full path is outFolder + name.
    static bool FindFile(const std::string& name, std::string& outFolder, bool warn,
                         const std::string& firstFolder, const std::vector<std::string>& folders);
    // The same over this object's current resources folder and search list.
    bool FindFile(const std::string& name, std::string& outFolder, bool warn = false);

    void AddNewResourcesPath(const std::string& folder);
    void SetResourcesFolder(const std::string& folder);
    std::string GetResourcesFolder();
    std::vector<std::string> GetSearchList();

    std::string GetSharedFolder();
    // The folder holding the run-time library name: the first of the
    // candidates below that exists; throws std::runtime_error when none does.
    std::string FindLibraryFolder(const std::string& name);
    // The library files FindLibraryFolder tries, in order, for a module whose
    // folder's grandparent is grandParent. The resources folder is read twice
    // by FindLibraryFolder: `resources` for the first candidate,
    // `resourcesAgain` for the one two levels above it.
    static std::vector<std::string> LibraryFileCandidates(const std::string& name, const std::string& grandParent,
                                                          const std::string& resources,
                                                          const std::string& resourcesAgain,
                                                          const std::string& programData);
    std::string FindLibraryPath(const std::string& name);
    // The samples folder of a product that exists: under the data folder
    // two levels above the module, in the "sample" folder beside the
    // resources folder, or in the program-data folder, in that order.
    std::optional<std::string> FindSamplesFolder(const std::string& name);
    // The folders that hold the products' samples folders, whether they
    // exist or not: "data/sample" two levels above the module (empty without
    // a module path), the "sample" folder beside the resources folder (empty
    // while the resources folder is not known) and "Korvane/Samples" in the
    // program-data folder (empty without one).
    std::string GetDevelopmentSamplesFolder() const;
    std::string GetSampleFolderBesideResources();
    std::string GetProgramDataSamplesFolder() const;
    std::string GetPacksImagesFolder();

    const std::string& GetProgramDataPath() const { return mProgramDataPath; }
    const std::string& GetProductName() const { return mProductName; }
    const std::string& GetModulePath() const { return mModulePath; }

    // Folder vocabulary: module folder, its parent, its grandparent.
    std::string GetModuleFolder() const;
    std::string GetModuleParentFolder() const;
    std::string GetModuleGrandParentFolder() const;

private:
    std::string mProgramDataPath;
    std::string mProductName;
    std::string mModulePath;
    std::vector<std::string> mSearchList;
    std::string mResourcesFolder;
    std::mutex mLock;
    std::atomic<bool> mInitialized{false};
};

BASICTOOLS_COPY_END

// F = parent folder of path; when F's last component is "data", out = parent
// of F and true; otherwise out = F and false.
bool GetParentOfDataFolder(const std::string& path, std::string& out);

} // namespace Korvane
