#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include "ModulePath.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace Korvane::Platform {

namespace {
// The kernel's absolute path of the file mapped at address (from /proc/self/maps).
bool MappedFileOf(const void* address, std::string& out)
{
    std::ifstream maps("/proc/self/maps");
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    std::string line;
    while (std::getline(maps, line))
    {
        uintptr_t lo = 0, hi = 0;
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR, &lo, &hi) != 2 || a < lo || a >= hi)
            continue;
        size_t slash = line.find('/');
        if (slash == std::string::npos)
            return false;
        out = line.substr(slash);
        const std::string deleted = " (deleted)";
        if (out.size() > deleted.size() && out.compare(out.size() - deleted.size(), deleted.size(), deleted) == 0)
            out.resize(out.size() - deleted.size());
        return true;
    }
    return false;
}
} // namespace

bool GetModulePathFromAddress(const void* address, std::string& out, int* error)
{
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || info.dli_fname == nullptr || *info.dli_fname == '\0')
    {
        if (error)
            *error = ENOENT;
        return false;
    }
    std::string name = info.dli_fname;
    // The loader reports the name it was given (argv[0] for the executable, the
    // dlopen argument for libraries), which may be relative to a working folder
    // that has changed since; the kernel's mapping table has the real path.
    if (name[0] != '/')
    {
        if (MappedFileOf(address, out))
            return true;
        return GetExecutablePath(out, error);
    }
    char resolved[PATH_MAX];
    if (::realpath(name.c_str(), resolved) != nullptr)
        out = resolved;
    else
        out = name;
    return true;
}

bool GetExecutablePath(std::string& out, int* error)
{
    std::vector<char> buf(PATH_MAX);
    for (;;)
    {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
        {
            if (error)
                *error = errno;
            return false;
        }
        if (static_cast<size_t>(n) < buf.size())
        {
            out.assign(buf.data(), static_cast<size_t>(n));
            return true;
        }
        buf.resize(buf.size() * 2);
    }
}

} // namespace Korvane::Platform
