#pragma once
// Run-time loading of shared libraries.
//
// Linux decisions:
//  - Libraries are opened with dlopen(RTLD_NOW | RTLD_LOCAL); a failure gives
//    dlerror()'s text followed by a line break (like the system message texts
//    of the Windows build), never an empty text.
//  - The callers name libraries by their Windows names. LibraryFileName maps a
//    name (with or without ".dll") to the Debian file name:
//      "sqlite", "sqlite3"           -> "libsqlite3.so.0"
//      "libsndfile-2", "libsndfile-1", "libsndfile" -> "libsndfile.so.1"
//      "libusb", "libusb-1.0"        -> "libusb-1.0.so.0"
//    any other name N -> "libN.so" ("N.so" when N already begins with "lib").
//  - OpenLibrary maps the last component of the path when it ends in ".dll" or
//    has no extension at all. A bare name (no '/') is looked up by the system
//    loader in its own folders (rpath, LD_LIBRARY_PATH, the ld.so cache, /lib,
//    /usr/lib); the working folder is never added to that search.
#include <string>
#include <string_view>

namespace Korvane::Platform {

using LibraryHandle = void*;

std::string LibraryFileName(std::string_view windowsName);

// Opens a library; null and a readable error on failure.
LibraryHandle OpenLibrary(const std::string& path, std::string& error);
void CloseLibrary(LibraryHandle handle);
void* FindSymbol(LibraryHandle handle, const char* name);

} // namespace Korvane::Platform
