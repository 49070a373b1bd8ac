#pragma once
// Path and module tools of the AAX module. The three text tools work as the
// plug-in module's base tools of the same names: on text paths with '\'
// separators (GetDirectory turns every '/' into one). Callers that touch the
// file system pass their results through Platform::ToNativePath.
#include <string>

#include "platform/KnownFolders.h"

namespace Korvane {

// The folder of a path: trailing '/' and '\' cut, every '/' made '\', then
// the text before the last '\' (empty when there is none); a folder ending
// with a separator gives its parent.
std::string GetDirectory(const std::string& path);
// The text after the last '\' (only '\' counts), or the whole text.
std::string GetFileName(const std::string& path);
// The text before the last '.', unless there is none or a '\' follows it.
std::string RemoveExtension(const std::string& name);
// A native path in the text form the three tools above read ('/' made '\').
std::string ToTextPath(const std::string& path);
// The absolute path of the AAX module (the file that holds this code); empty,
// with the reason on the standard error, when the system cannot tell.
std::string GetDyLibFullPath();
// A known folder of the user or of the machine, at most 259 bytes; false when
// the system has none or it is longer (then the reason is on the standard
// output). The out path is changed only on success.
bool GetKnownFolderPath(Platform::KnownFolder id, std::string& out);

// A library loaded by the fake hosts.
struct SharedLibrary
{
    void* handle = nullptr;
    bool tried = false;
    std::string error;

    static bool LoadLib(SharedLibrary& record, const std::string& path);
    // Frees the library and deletes the record.
    static void FreeLib(SharedLibrary* record);
};

} // namespace Korvane
