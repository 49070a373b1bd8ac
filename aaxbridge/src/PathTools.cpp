/*
 * Cuts path texts into folder, file name and stem, finds this module's own path, and loads and
 * frees libraries through small heap records. The text tools work on strings alone and never touch
 * the file system.
 */
#include "PathTools.h"

#include <cstdio>

#include "platform/ModulePath.h"
#include "platform/SharedLibraryLoader.h"

namespace Korvane {

std::string GetDirectory(const std::string& path)
{
    std::string p = path;
    while (!p.empty() && (p.back() == '/' || p.back() == '\\'))
        p.pop_back();
    for (char& c : p)
        if (c == '/')
            c = '\\';
    // "/a/b/" has become "\a\b" here and gives "\a"; "/a" gives an empty text, since nothing
    // stands before its separator.
    const size_t last = p.find_last_of('\\');
    return last == std::string::npos ? std::string() : p.substr(0, last);
}

std::string GetFileName(const std::string& path)
{
    const size_t last = path.find_last_of('\\');
    return last == std::string::npos ? path : path.substr(last + 1);
}

std::string RemoveExtension(const std::string& name)
{
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return name;
    // A dot inside a folder name is no extension: "dir.x\file" stays whole, while "a.b.c" gives
    // "a.b".
    const size_t last = name.find_last_of('\\');
    if (last != std::string::npos && last > dot)
        return name;
    return name.substr(0, dot);
}

std::string ToTextPath(const std::string& path)
{
    std::string text = path;
    for (char& c : text)
        if (c == '/')
            c = '\\';
    return text;
}

std::string GetDyLibFullPath()
{
    std::string path;
    // A static object lies in this module's own image, so its address leads to this module and not
    // to the host program.
    static const int anchor = 0;
    int error = 0;
    if (!Platform::GetModulePathFromAddress(&anchor, path, &error))
    {
        std::fprintf(stderr, "GetModuleHandle returned %d\n", error);
        return {};
    }
    return path;
}

bool GetKnownFolderPath(Platform::KnownFolder id, std::string& out)
{
    // An empty folder is no folder here.
    std::string folder;
    if (!Platform::GetKnownFolderNarrow(id, folder) || folder.empty())
        return false;
    out = folder;
    return true;
}

bool SharedLibrary::LoadLib(SharedLibrary& record, const std::string& path)
{
    // Set before the attempt, so that a failed load can be told from one never made.
    record.tried = true;
    std::string error;
    // A name is loaded as written: the plug-in module's own ".so" name.
    record.handle = path.empty() ? nullptr : Platform::OpenLibrary(path, error);
    if (record.handle == nullptr)
        record.error = path.empty() ? std::string("empty path\n") : error;
    return record.handle != nullptr;
}

void SharedLibrary::FreeLib(SharedLibrary* record)
{
    if (record == nullptr)
        return;
    // The record must come from new, and symbols found through its handle must not be used
    // afterwards.
    if (record->handle != nullptr)
        Platform::CloseLibrary(record->handle);
    delete record;
}

} // namespace Korvane
