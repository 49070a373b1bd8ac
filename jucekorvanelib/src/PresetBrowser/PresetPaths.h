#pragma once
// The one form in which the preset database stores and compares preset file
// paths: absolute, "." and ".." resolved as far as the file system allows,
// forward slashes, and an upper-case drive letter when the text has one.
#include <string>

namespace Korvane::JuceKorvaneLib {

// canonical: the path must exist and links are resolved; otherwise the
// longest existing leading part is resolved and the rest normalised
// lexically. A failing file-system call gives the text back unchanged (drive
// letter rule still applied). Never throws.
std::string GetNormalizedPath(const std::string& path, bool canonical);

}  // namespace Korvane::JuceKorvaneLib
