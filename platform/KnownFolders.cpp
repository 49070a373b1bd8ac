#include "KnownFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace Korvane::Platform {

namespace {

std::atomic<const SimulatedKnownFolders*> gSimulatedKnownFolders{nullptr};

bool GetEnv(const char* name, std::string& out)
{
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0')
        return false;
    out = v;
    return true;
}

bool GetProfile(std::string& out)
{
    if (GetEnv("HOME", out))
        return true;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd pw{};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr && *result->pw_dir != '\0')
    {
        out = result->pw_dir;
        return true;
    }
    return false;
}

std::string StripTrailing(std::string s)
{
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

bool UnderProfile(const char* xdgVar, const char* fallback, std::string& out)
{
    std::string v;
    if (GetEnv(xdgVar, v) && v[0] == '/')
    {
        out = StripTrailing(v);
        return true;
    }
    std::string home;
    if (!GetProfile(home))
        return false;
    out = StripTrailing(home) + "/" + fallback;
    return true;
}

} // namespace

void SetSimulatedKnownFolders(const SimulatedKnownFolders* table) { gSimulatedKnownFolders.store(table); }

bool GetKnownFolder(KnownFolder id, std::string& out)
{
    if (const SimulatedKnownFolders* table = gSimulatedKnownFolders.load())
    {
        if (const auto it = table->paths.find(id); it != table->paths.end())
        {
            out = it->second;
            return true;
        }
    }
    switch (id)
    {
    case KnownFolder::Profile:
    {
        std::string home;
        if (!GetProfile(home))
            return false;
        out = StripTrailing(home);
        return true;
    }
    case KnownFolder::Desktop:
        return UnderProfile("XDG_DESKTOP_DIR", "Desktop", out);
    case KnownFolder::Downloads:
        return UnderProfile("XDG_DOWNLOAD_DIR", "Downloads", out);
    case KnownFolder::ProgramData:
    {
        std::string v;
        if (GetEnv("KORVANE_PROGRAMDATA", v))
        {
            out = StripTrailing(v);
            return true;
        }
        return UnderProfile("XDG_DATA_HOME", ".local/share", out);
    }
    case KnownFolder::ProgramFilesX86:
    case KnownFolder::ProgramFilesX64:
        return false;
    }
    return false;
}

bool GetKnownFolderNarrow(KnownFolder id, std::string& out)
{
    std::string folder;
    if (!GetKnownFolder(id, folder))
        return false;
    if (folder.size() >= kNarrowPathBytes)
    {
        std::printf("GetLastError after WideCharToMultiByte returned %lu\n", static_cast<unsigned long>(ENAMETOOLONG));
        std::fflush(stdout);
        return false;
    }
    out = folder;
    return true;
}

} // namespace Korvane::Platform
