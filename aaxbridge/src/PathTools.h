#pragma once
// Path and module tools of the AAX module, on Linux paths ('/' separators).
#include <string>

namespace Korvane {

// The folder of a path: trailing '/' cut, then the text before the last '/'
// (empty when there is none); a folder ending with '/' gives its parent.
std::string GetDirectory(const std::string& path);
// The text after the last '/', or the whole text.
std::string GetFileName(const std::string& path);
// The text before the last '.', unless there is none or a '/' follows it.
std::string RemoveExtension(const std::string& name);
// The absolute path of the AAX module (the file that holds this code).
std::string GetDyLibFullPath();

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
