// The module file that hosts load ("Quirvel V.so"). It holds no plug-in code:
// it opens the plug-in proper, the file QV_PLUGIN_PROPER_FILE beside its own
// real path (links followed, so the VST2 link finds the bundle it points
// into), and hands every entry call to it.
//
// The plug-in proper needs the protobuf runtime that the bundle carries beside
// it by that file's path, so each copy of the bundle loads its own runtime.
// Opened from here privately (RTLD_LOCAL), whatever flags the host gave this
// file, the proper and its runtime stay out of the process's global scope:
// each copy of the bundle in a process runs its own plug-in code with its own
// runtime (its own registry of message descriptions), toolkit and
// singletons, and no copy's names bind to another's.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "pluginterfaces/base/ipluginbase.h"
#include "vst3support/Vst2Abi.h"

#ifndef QV_PLUGIN_PROPER_FILE
#error "QV_PLUGIN_PROPER_FILE: the file name of the plug-in proper"
#endif

namespace {

namespace vst2 = Korvane::vst3support::vst2;

using GetFactoryFunction = Steinberg::IPluginFactory* (*)();
using EntryFunction = bool (*)(void*);
using ExitFunction = bool (*)();
using Vst2MainFunction = vst2::AEffect* (*)(vst2::HostCallback);

// A function every protobuf runtime defines: google::protobuf::internal::
// VerifyVersion(int, int, const char*), which generated code calls.
constexpr const char* kProtobufRuntimeSymbol = "_ZN6google8protobuf8internal13VerifyVersionEiiPKc";

void AnchorInThisFile() {}

// The kernel's absolute name of the file mapped at `address`
// (/proc/self/maps), for a loader name that is relative to a working folder.
bool MappedFileOf(const void* address, char (&out)[PATH_MAX])
{
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (maps == nullptr)
        return false;
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    bool found = false;
    char line[PATH_MAX + 128];
    while (!found && std::fgets(line, sizeof line, maps) != nullptr) {
        uintptr_t lo = 0, hi = 0;
        if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR, &lo, &hi) != 2 || a < lo || a >= hi)
            continue;
        const char* slash = std::strchr(line, '/');
        if (slash == nullptr)
            break;
        std::snprintf(out, sizeof out, "%s", slash);
        out[std::strcspn(out, "\n")] = '\0';
        found = true;
    }
    std::fclose(maps);
    return found;
}

// The real path of this file.
bool OwnPath(char (&out)[PATH_MAX])
{
    const void* anchor = reinterpret_cast<const void*>(&AnchorInThisFile);
    Dl_info info{};
    if (::dladdr(anchor, &info) != 0 && info.dli_fname != nullptr && info.dli_fname[0] == '/' &&
        ::realpath(info.dli_fname, out) != nullptr)
        return true;
    char mapped[PATH_MAX];
    return MappedFileOf(anchor, mapped) && ::realpath(mapped, out) != nullptr;
}

// The plug-in proper's entry points, opened on first use and kept for the
// life of the process (both files stay mapped once loaded).
struct PluginProper {
    PluginProper()
    {
        char own[PATH_MAX];
        if (!OwnPath(own)) {
            std::fprintf(stderr, "Quirvel V: cannot find the module's own file\n");
            return;
        }
        char* slash = std::strrchr(own, '/');
        *(slash != nullptr ? slash + 1 : own) = '\0';
        char path[PATH_MAX];
        if (std::snprintf(path, sizeof path, "%s%s", own, QV_PLUGIN_PROPER_FILE) >= static_cast<int>(sizeof path))
            return;
        // The proper's undefined names are looked up in the process's
        // global scope first: in a host that holds a protobuf runtime there
        // (linked into the program, or in a library it loaded globally), the
        // proper would take that one, shared by every copy and perhaps of
        // another version. There the proper looks in its own libraries
        // first (RTLD_DEEPBIND). Only there: a proper bound that way also
        // takes the C library's allocator where a host replaces it.
        int flags = RTLD_NOW | RTLD_LOCAL;
        if (::dlsym(RTLD_DEFAULT, kProtobufRuntimeSymbol) != nullptr)
            flags |= RTLD_DEEPBIND;
        handle = ::dlopen(path, flags);
        if (handle == nullptr) {
            const char* why = ::dlerror();
            std::fprintf(stderr, "Quirvel V: cannot load %s: %s\n", path, why != nullptr ? why : "unknown error");
            return;
        }
        getFactory = reinterpret_cast<GetFactoryFunction>(::dlsym(handle, "GetPluginFactory"));
        entry = reinterpret_cast<EntryFunction>(::dlsym(handle, "ModuleEntry"));
        exit = reinterpret_cast<ExitFunction>(::dlsym(handle, "ModuleExit"));
        vst2Main = reinterpret_cast<Vst2MainFunction>(::dlsym(handle, "VSTPluginMain"));
    }

    void* handle = nullptr;
    GetFactoryFunction getFactory = nullptr;
    EntryFunction entry = nullptr;
    ExitFunction exit = nullptr;
    Vst2MainFunction vst2Main = nullptr;
};

const PluginProper& Proper()
{
    static const PluginProper proper;
    return proper;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    const PluginProper& p = Proper();
    return p.getFactory != nullptr ? p.getFactory() : nullptr;
}

__attribute__((visibility("default"))) vst2::AEffect* VSTPluginMain(vst2::HostCallback host)
{
    const PluginProper& p = Proper();
    return p.vst2Main != nullptr ? p.vst2Main(host) : nullptr;
}

// The older name of the VST2 entry (see PluginEntry.cpp).
__attribute__((visibility("default"))) vst2::AEffect* VstLegacyMain(vst2::HostCallback host) __asm__("main");
vst2::AEffect* VstLegacyMain(vst2::HostCallback host)
{
    return VSTPluginMain(host);
}

__attribute__((visibility("default"))) bool ModuleEntry(void* sharedLibraryHandle)
{
    const PluginProper& p = Proper();
    return p.entry != nullptr && p.entry(sharedLibraryHandle);
}

__attribute__((visibility("default"))) bool ModuleExit()
{
    const PluginProper& p = Proper();
    return p.exit != nullptr && p.exit();
}

} // extern "C"
