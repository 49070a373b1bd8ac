#pragma once
// Work that runs when the library holding this code is unloaded, or at the
// process's end when the library stays loaded. The registration names the
// library (its DSO handle), as the C++ runtime does for static objects, so
// that tools which intercept a plain atexit (the thread sanitizer among them)
// still run the work at the unload, before the library's code goes away.
// The runtime's own declaration of __cxa_atexit (<cxxabi.h>) is the one used:
// a second one of ours would differ from it in its exception specification.

#include <cxxabi.h>

namespace Korvane::ModuleExit {

// The handle of this library, defined once per library and executable by the
// C runtime's start files (the compiler declares the name itself).
extern char gThisModule __asm__("__dso_handle") __attribute__((__visibility__("hidden")));

template <void (*Work)()>
inline void Register()
{
    abi::__cxa_atexit([](void*) { Work(); }, nullptr, &gThisModule);
}

}  // namespace Korvane::ModuleExit
