#pragma once
// Module paths, file versions, shared libraries and thread names.
#include <string>
#include <string_view>

#include "basictools/CoreConfig.h"

namespace Korvane {

std::string GetDyLibFullPath();
std::string GetHostFullPath();
// The product a module is named after: the module file's name, taken after
// the last separator of either kind, without a "lib" prefix and without its
// extension ("/a/libQuirvel V.so" and "C:\\x\\Quirvel V.vst3" give "Quirvel V").
std::string ProductNameFromModulePath(std::string_view modulePath);
bool IsRunningInJuceKorvaneLibTests();
bool IsRunningInWrapperLibTests();
bool GetFileVersion(const std::string& path, std::string& out);

// A library loaded at run time. Callers look symbols up on the handle
// (GetSymbol) after a successful load.
class SharedLibrary
{
public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Loads the library at path (Windows-style library names are mapped to the
    // system's file names). False on failure; GetLastError() then explains.
    bool LoadLib(const std::string& path);
    void FreeLib();
    bool IsLoaded() const { return mHandle != nullptr; }
    void* GetHandle() const { return mHandle; }
    void* GetSymbol(const char* name) const;
    const std::string& GetLastError() const { return mLastError; }

private:
    void* mHandle = nullptr;
    std::string mLastError;
};

// Names the calling thread (UTF-8). Invalid UTF-8 throws std::range_error.
void SetCurrentThreadName(std::string_view name);

} // namespace Korvane
