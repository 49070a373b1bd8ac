#include "basictools/SystemTools.h"

#include <cstdio>
#include <stdexcept>

#include "basictools/StringTools.h"
#include "platform/FileVersion.h"
#include "platform/ModulePath.h"
#include "platform/SharedLibraryLoader.h"
#include "platform/ThreadNames.h"

namespace Korvane {

namespace {
void AnchorInThisModule() {}

// Stem of the module file: name after the last separator, before its last dot.
std::string ModuleStem()
{
    std::string path = GetDyLibFullPath();
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return RemoveExtension(GetFileName(path));
}
} // namespace

std::string GetDyLibFullPath()
{
    std::string path;
    int error = 0;
    if (!Platform::GetModulePathFromAddress(reinterpret_cast<const void*>(&AnchorInThisModule), path, &error))
    {
        std::fprintf(stderr, "GetModuleHandle returned %d\n", error);
        if (!Platform::GetExecutablePath(path, &error))
        {
            std::fprintf(stderr, "GetModuleFileNameA returned %d\n", error);
            path.clear();
        }
    }
    UpperCaseDriveLetter(path);
    return path;
}

std::string GetHostFullPath()
{
    std::string path;
    if (!Platform::GetExecutablePath(path))
    {
        std::fprintf(stderr, "GetHostFullPath failed\n");
        return {};
    }
    return path;
}

std::string ProductNameFromModulePath(std::string_view modulePath)
{
    std::string_view name = modulePath;
    const size_t separator = name.find_last_of("/\\");
    if (separator != std::string_view::npos)
        name.remove_prefix(separator + 1);
    if (name.rfind("lib", 0) == 0)
        name.remove_prefix(3);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string_view::npos)
        name = name.substr(0, dot);
    return std::string(name);
}

bool IsRunningInJuceKorvaneLibTests()
{
    std::string stem = ModuleStem();
    return stem == "jucekorvanelibtests" || stem == "libjucekorvanelibtests";
}

bool IsRunningInWrapperLibTests()
{
    std::string stem = ModuleStem();
    return stem == "wrapperlibtests" || stem == "libwrapperlibtests";
}

bool GetFileVersion(const std::string& path, std::string& out)
{
    uint32_t ms = 0, ls = 0;
    if (!Platform::ReadFileVersionWords(path, ms, ls))
        return false;
    out = Platform::FormatFileVersion(ms, ls);
    return true;
}

SharedLibrary::~SharedLibrary()
{
    FreeLib();
}

bool SharedLibrary::LoadLib(const std::string& path)
{
    FreeLib();
    std::string error;
    mHandle = Platform::OpenLibrary(path, error);
    mLastError = mHandle ? std::string() : error;
    return mHandle != nullptr;
}

void SharedLibrary::FreeLib()
{
    if (mHandle != nullptr)
        Platform::CloseLibrary(mHandle);
    mHandle = nullptr;
}

void* SharedLibrary::GetSymbol(const char* name) const
{
    return Platform::FindSymbol(mHandle, name);
}

void SetCurrentThreadName(std::string_view name)
{
    if (!Platform::SetCurrentThreadName(name))
    {
        // an unusable name is the caller's error, as a failed UTF-8 conversion
        std::string check(name);
        bool valid = true;
        for (size_t i = 0; i < check.size();)
        {
            unsigned char c = static_cast<unsigned char>(check[i]);
            size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
            if (len == 0 || i + len > check.size())
            {
                valid = false;
                break;
            }
            for (size_t k = 1; k < len; ++k)
                if ((static_cast<unsigned char>(check[i + k]) & 0xC0) != 0x80)
                    valid = false;
            if (!valid)
                break;
            i += len;
        }
        if (!valid)
            throw std::range_error("wstring_convert: invalid UTF-8 thread name");
    }
}

} // namespace Korvane
