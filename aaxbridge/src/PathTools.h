#pragma once
// Path and module tools of the AAX module, on Linux paths ('/' separators).
#include <string>

#include "platform/KnownFolders.h"

namespace Korvane {

// The folder of a path: trailing '/' cut, then the text before the last '/'
// (empty when there is none); a folder ending with '/' gives its parent.
std::string GetDirectory(const std::string& path);
// The text after the last '/', or the whole text.
std::string GetFileName(const std::string& path);
// The text before the last '.', unless there is none or a '/' follows it.
std::string RemoveExtension(const std::string& name);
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
