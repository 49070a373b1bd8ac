/*
 * Opens shared libraries by their Windows names and looks up symbols in them. OpenLibrary
 * normalises the separators, maps the last path component through LibraryFileName and hands the
 * result to dlopen; the handle it returns feeds FindSymbol and finally CloseLibrary.
 */
#include "SharedLibraryLoader.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>

#include "PathConversion.h"

namespace Korvane::Platform {

namespace {
std::string Lower(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}
} // namespace

std::string LibraryFileName(std::string_view windowsName)
{
    std::string name(windowsName);
    std::string lower = Lower(name);
    // The size test keeps a bare ".dll" from becoming an empty name.
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".dll") == 0)
    {
        name.resize(name.size() - 4);
        lower.resize(lower.size() - 4);
    }
    if (lower == "sqlite" || lower == "sqlite3" || lower == "libsqlite3")
        return "libsqlite3.so.0";
    if (lower == "libsndfile-2" || lower == "libsndfile-1" || lower == "libsndfile" || lower == "sndfile")
        return "libsndfile.so.1";
    if (lower == "libusb" || lower == "libusb-1.0" || lower == "usb-1.0")
        return "libusb-1.0.so.0";
    // Tests the prefix on the lower-case copy but keeps the caller's case: "Foo.dll" gives
    // "libFoo.so".
    if (lower.rfind("lib", 0) == 0)
        return name + ".so";
    return "lib" + name + ".so";
}

LibraryHandle OpenLibrary(const std::string& path, std::string& error)
{
    std::string native = ToNativePath(path);
    size_t slash = native.find_last_of('/');
    // Keeps the slash, so folder and file join again unchanged; a bare name stays free of slashes
    // and is searched for by the loader.
    std::string folder = slash == std::string::npos ? std::string() : native.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? native : native.substr(slash + 1);
    std::string lowerFile = Lower(file);
    bool isDll = lowerFile.size() > 4 && lowerFile.compare(lowerFile.size() - 4, 4, ".dll") == 0;
    // Any dot counts as an extension, so "libfoo.so.2" is opened as it stands.
    bool noExtension = !file.empty() && file.find('.') == std::string::npos;
    if (isDll || noExtension)
        file = LibraryFileName(file);
    native = folder + file;

    ::dlerror();
    void* handle = native.empty() ? nullptr : ::dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        // An empty path never reaches dlopen, so there is no loader message to fetch and the fixed
        // text is used.
        const char* msg = native.empty() ? nullptr : ::dlerror();
        error = msg != nullptr ? std::string(msg) : std::string("cannot open an empty library path");
        error += "\n";
    }
    else
    {
        error.clear();
    }
    return handle;
}

void CloseLibrary(LibraryHandle handle)
{
    if (handle != nullptr)
        ::dlclose(handle);
}

void* FindSymbol(LibraryHandle handle, const char* name)
{
    if (handle == nullptr || name == nullptr)
        return nullptr;
    return ::dlsym(handle, name);
}

} // namespace Korvane::Platform
