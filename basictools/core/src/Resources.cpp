#include "basictools/Resources.h"

#include <algorithm>
#include <stdexcept>

#include "basictools/Log.h"
#include "basictools/StringTools.h"
#include "basictools/SystemTools.h"
#include "platform/PathConversion.h"
#include "platform/SharedLibraryLoader.h"

namespace Korvane {

namespace {
const char* const kCategory = "description";

void StripTrailingSeparators(std::string& s)
{
    while (!s.empty() && (s.back() == '/' || s.back() == '\\'))
        s.pop_back();
}

bool IsAbsoluteName(const std::string& name)
{
    return !name.empty() && (name[0] == '\\' || (name.size() > 1 && name[1] == ':'));
}

// True when the relative name, appended to a folder, stays inside that folder
// (its ".." components never climb above the folder itself).
bool StaysInsideFolder(const std::string& name)
{
    int depth = 0;
    size_t i = 0;
    while (i <= name.size())
    {
        size_t end = name.find_first_of("/\\", i);
        if (end == std::string::npos)
            end = name.size();
        std::string_view part(name.data() + i, end - i);
        if (part == "..")
        {
            if (--depth < 0)
                return false;
        }
        else if (!part.empty() && part != ".")
        {
            ++depth;
        }
        i = end + 1;
    }
    return true;
}

// File name of a run-time library inside the bundled "x64" folders.
std::string LibraryTail(const std::string& name)
{
    return "x64/" + Platform::LibraryFileName(name);
}
} // namespace

BASICTOOLS_COPY_BEGIN

Resources::Resources()
{
    std::string pd;
    bool havePd = GetKnownFolderPath(KnownFolderId::ProgramData, pd);
    LogInfo(kCategory, "[CONF] ProgramData Path : " + pd);
    if (!havePd)
    {
        LogError(kCategory, "[CONF] ProgramData not found - Path : " + pd);
        pd.clear();
    }
    StripTrailingSeparators(pd);
    mProgramDataPath = pd;

    mModulePath = GetDyLibFullPath();
    LogNotice(kCategory, "[CONF] GetDyLibFullPath filename:" + mModulePath);
    if (!mModulePath.empty())
    {
        std::string text = mModulePath;
        for (char& c : text)
            if (c == '/')
                c = '\\';
        mProductName = RemoveExtension(GetFileName(text));
        if (mProductName == "Vintrix 3")
            mProductName = "Vintrix 4";
        LogNotice(kCategory, "[CONF] productname:" + mProductName);
    }
    else
    {
        LogNotice(kCategory, "[CONF] DyLibFullPath not found - Path : ");
    }
}

std::string Resources::GetModuleFolder() const
{
    return GetDirectory(mModulePath);
}

std::string Resources::GetModuleParentFolder() const
{
    return GetDirectory(GetModuleFolder());
}

std::string Resources::GetModuleGrandParentFolder() const
{
    return GetDirectory(GetModuleParentFolder());
}

void Resources::EnsureInitialized()
{
    if (mInitialized.load())
        return;
    std::lock_guard<std::mutex> lock(mLock);
    if (mInitialized.load())
        return;
    Init();
    mInitialized.store(true, std::memory_order_seq_cst);
}

bool Resources::Init()
{
    const std::string m = GetModuleFolder();
    const std::string p = GetModuleParentFolder();
    const std::string g = GetModuleGrandParentFolder();
    const std::string& pd = mProgramDataPath;

    std::string first = m + "\\";
    LogNotice(kCategory, "[CONF] Get Current Binary Folder absolute path:" + first);
    mSearchList.push_back(first);
    mSearchList.push_back(m + "\\resources\\");
    mSearchList.push_back(p + "\\resources\\");
    // A VST3 bundle keeps its resources in "Contents/Resources", beside the
    // module's own folder.
    mSearchList.push_back(p + "\\Resources\\");
    mSearchList.push_back(p + "\\");
    // The process's working folder is deliberately not part of the list: a
    // file planted where the host happens to run must never be picked up.
    std::string working = g + "\\data\\resources\\";
    LogNotice(kCategory, "[CONF] Get Working copy resources folder:" + working);
    mSearchList.push_back(working);
    std::string product = pd + "\\Korvane\\" + mProductName + "\\";
    LogNotice(kCategory, "[CONF] Get Program Data Product Absolute path:" + product);
    mSearchList.push_back(product);
    mSearchList.push_back(product + "resources\\");
    return true;
}

bool Resources::FindFile(const std::string& name, std::string& outFolder, bool warn, const std::string& firstFolder,
                         const std::vector<std::string>& folders)
{
    const int32_t missLevel = warn ? kLogWarning : kLogInfo;
    if (IsAbsoluteName(name))
    {
        outFolder.clear();
        if (Platform::PathExists(name))
            return true;
        CLog::Log(kCategory, missLevel, "[CONF] File not found: " + name);
        return false;
    }
    const bool inside = StaysInsideFolder(name);
    // An empty folder would mean the working folder: never searched.
    if (inside && !firstFolder.empty())
    {
        std::string candidate = firstFolder + name;
        if (Platform::PathExists(candidate))
        {
            outFolder = firstFolder;
            LogInfo(kCategory, "[CONF] File found on " + candidate);
            return true;
        }
    }
    std::string report;
    for (const std::string& folder : folders)
    {
        std::string candidate = folder + name;
        if (inside && !folder.empty() && Platform::PathExists(candidate))
        {
            outFolder = folder;
            LogInfo(kCategory, "[CONF] File found on " + candidate);
            return true;
        }
        report += candidate;
        report += "\n";
    }
    CLog::Log(kCategory, missLevel, "[CONF] File not found on " + report);
    return false;
}

bool Resources::FindFile(const std::string& name, std::string& outFolder, bool warn)
{
    EnsureInitialized();
    std::string first;
    std::vector<std::string> list;
    {
        std::lock_guard<std::mutex> lock(mLock);
        first = mResourcesFolder;
        list = mSearchList;
    }
    return FindFile(name, outFolder, warn, first, list);
}

void Resources::AddNewResourcesPath(const std::string& folder)
{
    LogInfo(kCategory, "AddNewResourcesPath : " + folder);
    EnsureInitialized();
    if (folder.empty())
        return;
    std::string entry = folder;
    if (entry.back() != '\\')
        entry += '\\';
    std::lock_guard<std::mutex> lock(mLock);
    auto it = std::find(mSearchList.begin(), mSearchList.end(), entry);
    if (it != mSearchList.end())
        mSearchList.erase(it);
    mSearchList.insert(mSearchList.begin(), entry);
    mResourcesFolder = entry;
}

void Resources::SetResourcesFolder(const std::string& folder)
{
    std::string entry = folder;
    if (!entry.empty() && entry.back() != '\\')
        entry += '\\';
    std::lock_guard<std::mutex> lock(mLock);
    mResourcesFolder = entry;
}

std::string Resources::GetResourcesFolder()
{
    std::string r;
    {
        std::lock_guard<std::mutex> lock(mLock);
        r = mResourcesFolder;
    }
    if (r.empty())
        LogError(kCategory, "Resources Folder not yet defined");
    return r;
}

std::vector<std::string> Resources::GetSearchList()
{
    EnsureInitialized();
    std::lock_guard<std::mutex> lock(mLock);
    return mSearchList;
}

std::string Resources::GetSharedFolder()
{
    std::string a = GetModuleGrandParentFolder() + "\\data\\Shared\\";
    if (Platform::PathExists(a))
        return a;
    std::string b = mProgramDataPath + "\\Korvane\\Shared\\";
    if (!mProgramDataPath.empty() && Platform::PathExists(b))
        return b;
    throw std::runtime_error("ERROR : unable to find Shared folder");
}

std::vector<std::string> Resources::LibraryFileCandidates(const std::string& name, const std::string& grandParent,
                                                          const std::string& resources,
                                                          const std::string& resourcesAgain,
                                                          const std::string& programData)
{
    // The install folders only, in this order: beside the resources folder
    // (else the data folder under the folder two levels above the module),
    // that folder's own shared folder, the shared folder two levels above it,
    // the shared folder two levels above the resources folder, and the
    // program-data shared folder. A relative place (the working folder, or
    // the resources' one while no resources folder is set) is never tried: a
    // library planted there would be loaded into the host.
    const std::string tail = LibraryTail(name);
    std::vector<std::string> candidates;
    if (!resources.empty())
        candidates.push_back(resources + "../Shared/" + tail);
    else if (!grandParent.empty())
        candidates.push_back(grandParent + "/data/Shared/" + tail);
    if (!grandParent.empty())
    {
        candidates.push_back(grandParent + "/Shared/" + tail);
        candidates.push_back(grandParent + "/../../Shared/" + tail);
    }
    if (!resourcesAgain.empty())
        candidates.push_back(resourcesAgain + "../../Shared/" + tail);
    if (!programData.empty())
        candidates.push_back(programData + "/Korvane/Shared/" + tail);
    return candidates;
}

std::string Resources::FindLibraryFolder(const std::string& name)
{
    // The resources folder is read once for the candidate beside it and once
    // more for the one two levels above it (each read of an unset folder
    // logs that it is not yet defined).
    const std::string resources = GetResourcesFolder();
    const std::string resourcesAgain = GetResourcesFolder();
    for (const std::string& c :
         LibraryFileCandidates(name, GetModuleGrandParentFolder(), resources, resourcesAgain, mProgramDataPath))
        if (Platform::PathExists(c))
            return GetDirectory(c);
    throw std::runtime_error("ERROR : unable to find " + name + " folder");
}

std::string Resources::FindLibraryPath(const std::string& name)
{
    return FindLibraryFolder(name) + "/" + Platform::LibraryFileName(name);
}

std::optional<std::string> Resources::FindSamplesFolder(const std::string& name)
{
    // An install with a "sample" folder beside its resources keeps its
    // samples there: it comes before the program-data folder, even where an
    // earlier install left samples in the latter.
    for (const std::string& root :
         {GetDevelopmentSamplesFolder(), GetSampleFolderBesideResources(), GetProgramDataSamplesFolder()})
        if (!root.empty() && Platform::PathExists(root + "/" + name))
            return Platform::ToNativePath(root + "/" + name);
    return std::nullopt;
}

std::string Resources::GetDevelopmentSamplesFolder() const
{
    const std::string grandParent = GetModuleGrandParentFolder();
    return grandParent.empty() ? std::string() : Platform::ToNativePath(grandParent + "/data/sample");
}

std::string Resources::GetProgramDataSamplesFolder() const
{
    return mProgramDataPath.empty() ? std::string() : Platform::ToNativePath(mProgramDataPath + "/Korvane/Samples");
}

std::string Resources::GetSampleFolderBesideResources()
{
    std::string resources;
    {
        std::lock_guard<std::mutex> lock(mLock);
        resources = mResourcesFolder;
    }
    StripTrailingSeparators(resources);
    if (resources.empty())
        return {};
    resources = Platform::ToNativePath(resources);
    const std::size_t last = resources.find_last_of('/');
    if (last == std::string::npos || last == 0)
        return {};
    return resources.substr(0, last) + "/sample";
}

std::string Resources::GetPacksImagesFolder()
{
    return GetSharedFolder() + "/images/hx8_images/packs";
}

BASICTOOLS_COPY_END

bool GetParentOfDataFolder(const std::string& path, std::string& out)
{
    std::string f = GetDirectory(path);
    std::string last = f;
    StripTrailingSeparators(last);
    if (GetFileName(last) == "data")
    {
        out = GetDirectory(f);
        return true;
    }
    out = f;
    return false;
}

} // namespace Korvane
