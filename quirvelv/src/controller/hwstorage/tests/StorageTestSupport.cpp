/*
 * Gives the storage tests a samples folder of their own below a temporary data root. During static
 * initialisation the environment variable is set and the folder created, and a static object
 * removes the whole tree at exit.
 */
#include "StorageTestSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace Korvane::Quirvel::Hardware::Testing {

namespace {

std::filesystem::path DataRoot()
{
    static const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                              ("qv-hwstorage-" + std::to_string(::getpid()));
    return root;
}

// The data root is set before the first test asks the resources object for
// anything, so its samples folder is the tests' own.
[[maybe_unused]] const bool kDataRootSet = [] {
    ::setenv("KORVANE_PROGRAMDATA", DataRoot().c_str(), 1);
    std::filesystem::create_directories(DataRoot() / "Korvane" / "Samples" / "Quirvel V");
    return true;
}();

struct RemoveDataRoot
{
    // The path inside DataRoot was built earlier, by the initialiser of kDataRootSet, so it still
    // exists when this runs. The error_code overload keeps a failed removal from throwing out of a
    // destructor.
    ~RemoveDataRoot()
    {
        std::error_code ec;
        std::filesystem::remove_all(DataRoot(), ec);
    }
} kRemoveDataRoot;

} // namespace

std::filesystem::path SamplesFolder() { return DataRoot() / "Korvane" / "Samples" / "Quirvel V"; }

void ClearSamplesFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(SamplesFolder(), ec);
    std::filesystem::create_directories(SamplesFolder());
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace Korvane::Quirvel::Hardware::Testing
