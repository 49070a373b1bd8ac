#pragma once
// Temporary folders of a test program: made under the system's temporary
// folder with a unique name, and removed with everything in them when the
// program exits (not after a crash).
#include <stdlib.h>

#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace Korvane::TestSupport {

namespace Detail {

struct TempFolders {
    ~TempFolders()
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const std::string& folder : folders) {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        }
    }
    std::mutex mutex;
    std::vector<std::string> folders;
};

inline TempFolders& Folders()
{
    static TempFolders folders;
    return folders;
}

} // namespace Detail

// A new empty folder "<tag>-XXXXXX"; throws when none can be made.
inline std::string MakeTempFolder(const std::string& tag)
{
    Detail::TempFolders& list = Detail::Folders();
    std::string pattern = (std::filesystem::temp_directory_path() / (tag + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder " + pattern);
    std::lock_guard<std::mutex> lock(list.mutex);
    list.folders.push_back(pattern);
    return pattern;
}

} // namespace Korvane::TestSupport
