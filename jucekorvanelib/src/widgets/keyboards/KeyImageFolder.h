#pragma once
// Finding and listing the folders of key images of the image keyboards: the
// folder is looked up through the resources search list with the image
// manager's current size in place of "__SIZE__", and its case is checked
// against the names on disk.
#include <optional>
#include <string>
#include <vector>

namespace Korvane::JuceKorvaneLib {

struct KeyImageFolder
{
    std::string root;    // the search root where the folder was found (empty for an absolute path)
    std::string folder;  // root + the sized path; empty when not found
};

// `path` may hold "__SIZE__". With `marker` the folder is the one holding
// that file (path + "/" + marker).
KeyImageFolder FindKeyImageFolder(const std::string& path, const std::string& marker);
// The names of the plain files, or of the sub-folders, of a folder, sorted.
std::vector<std::string> ListKeyImageFiles(const std::string& folder);
std::vector<std::string> ListKeyImageFolders(const std::string& folder);
std::string JoinKeyImagePath(const std::string& folder, const std::string& name);
// A whole decimal integer (an optional sign and digits only).
std::optional<int> ParseKeyImageInt(const std::string& text);

}  // namespace Korvane::JuceKorvaneLib
