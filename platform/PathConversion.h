#pragma once
// Path conversion between the base tools' text paths and native Linux paths.
//
// Decision: the base tools build and compare paths as text with backslash
// separators (their text rules and tests stay as they are); every call that
// touches the file system passes its path through ToNativePath first, and only
// there. ToNativePath turns every '\' into '/'. A path that then begins with
// '/' is absolute; anything else is relative to the working folder. Nothing
// else is rewritten (no drive-letter mapping: "C:\x" becomes the relative name
// "C:/x", which simply does not exist).
#include <string>
#include <string_view>

namespace Korvane::Platform {

std::string ToNativePath(std::string_view path);

// True when the file-status query answers for the (converted) path, file or folder.
bool PathExists(std::string_view path);

} // namespace Korvane::Platform
