// The effect section's four fixed memory arenas. Every effect buffer is
// carved from one of them when the effect is built (before audio runs);
// nothing is ever freed. A request that does not fit throws std::bad_alloc:
// that is a construction error, never an audio-time event.
//
// Which arena an effect uses:
//   engine  : small block buffers of the master, bus and slots; chorus,
//             phaser, distortion, multiband compressor, super unison and
//             vocoder buffers
//   reverb  : the reverb's delay lines
//   single  : the delay's lines
//   triple  : the three flangers and the three super unisons
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "voicesupport/ModuleAllocator.h"

namespace Korvane::quirvel_fx {

using quirvel_main::IAllocator;

inline constexpr std::uint32_t kEngineArenaBytes = 58896;
inline constexpr std::uint32_t kReverbArenaBytes = 266752;
inline constexpr std::uint32_t kSingleArenaBytes = 422464;
inline constexpr std::uint32_t kTripleArenaBytes = 39744;

// The arenas' allocators are ModuleAllocator<16, T>, typed by their owners
// (fx/section/FXPool.h).

// The allocators an effect constructor receives.
struct FXArenas {
    IAllocator& engine;
    IAllocator& reverb;
    IAllocator& single;
    IAllocator& triple;
};

// `count` zeroed objects of T from an arena (arenas are zero-filled at
// construction); throws std::bad_alloc when the arena is full.
template <class T>
T* ArenaArray(IAllocator& arena, std::size_t count)
{
    static_assert(alignof(T) <= 16, "arena alignment is 16 bytes");
    void* p = arena.Allocate(sizeof(T) * count);
    if (p == nullptr)
        throw std::bad_alloc();
    return static_cast<T*>(p);
}

}  // namespace Korvane::quirvel_fx
