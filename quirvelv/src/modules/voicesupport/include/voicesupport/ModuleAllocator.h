// Fixed-arena bump allocator for the voice engine.
//
// The voice engine places its voices, buffers and sample memory in byte
// arenas that live inside the engine object, so building it makes no heap
// allocation. Every request is rounded up to the arena alignment and carved
// from the front; nothing is ever given back.
//
// Unlike a plain bump pointer, the allocator knows the size of its arena: a
// request that would pass the arena's end is refused with a null result and
// leaves the arena untouched, and `AllocateOrThrow` turns that refusal into
// an exception so a construction that does not fit fails loudly instead of
// writing past the arena.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>

namespace Korvane::quirvel_main {

// Arena sizes of the voice engine, in bytes.
inline constexpr std::uint32_t kVoiceObjectArenaBytes = 7296;      // voice engine object parts
inline constexpr std::uint32_t kVoiceBufferArenaBytes = 98304;     // six voice buffers of 16384 bytes
inline constexpr std::uint32_t kSampleMemoryArenaBytes = 389120;   // wavetable / sample memory

// What a buffer arena of the voice engine holds: `Count` buffers of `Size`
// bytes. It names an allocator instance (see ModuleAllocator).
template <int Count, int Size>
struct QuirvBufferGlobal {
    static constexpr std::uint32_t kBytes = static_cast<std::uint32_t>(Count) * static_cast<std::uint32_t>(Size);
};
static_assert(QuirvBufferGlobal<6, 16384>::kBytes == kVoiceBufferArenaBytes);
static_assert(QuirvBufferGlobal<1, 389120>::kBytes == kSampleMemoryArenaBytes);

class IAllocator {
public:
    virtual ~IAllocator() = default;
    // Returns storage of at least `size` bytes, or nullptr when it does not fit.
    virtual void* Allocate(std::size_t size) = 0;
};

// Storage for one arena: `Bytes` bytes aligned to `Align`, zeroed at construction.
template <std::size_t Align, std::uint32_t Bytes>
struct ModuleArena {
    static constexpr std::uint32_t kSize = Bytes;
    alignas(Align) std::byte bytes[Bytes] = {};
};

// `Tag` names what the arena holds; it only distinguishes the instances.
template <std::size_t Align, class Tag>
class ModuleAllocator final : public IAllocator {
    static_assert(Align != 0 && (Align & (Align - 1)) == 0, "alignment must be a power of two");

public:
    // Binds the allocator to `capacity` bytes at `arena`. The arena must be
    // non-null (unless empty) and aligned to `Align`.
    ModuleAllocator(void* arena, std::uint32_t capacity)
        : arena_(static_cast<std::byte*>(arena)), used_(0), capacity_(capacity)
    {
        if (capacity_ != 0 && arena_ == nullptr)
            throw std::invalid_argument("ModuleAllocator: null arena");
        if (reinterpret_cast<std::uintptr_t>(arena_) % Align != 0)
            throw std::invalid_argument("ModuleAllocator: misaligned arena");
    }

    template <std::uint32_t Bytes>
    explicit ModuleAllocator(ModuleArena<Align, Bytes>& arena) : ModuleAllocator(arena.bytes, Bytes)
    {
    }

    ModuleAllocator(const ModuleAllocator&) = delete;
    ModuleAllocator& operator=(const ModuleAllocator&) = delete;

    // Returns the arena address at the current used count and advances the
    // count by `size` rounded up to the alignment. A request that does not
    // fit in what is left answers nullptr and changes nothing.
    void* Allocate(std::size_t size) override
    {
        const std::size_t remaining = capacity_ - used_;
        if (size > remaining)
            return nullptr;
        const std::size_t rounded = (size + (Align - 1)) & ~(Align - 1);
        void* result = arena_ + used_;
        // The rounding may pass the end only when the arena size is not a
        // multiple of the alignment; the last object then gets the tail.
        used_ = static_cast<std::uint32_t>(rounded > remaining ? capacity_ : used_ + rounded);
        return result;
    }

    // As Allocate, but a request that does not fit throws std::bad_alloc.
    void* AllocateOrThrow(std::size_t size)
    {
        void* p = Allocate(size);
        if (p == nullptr)
            throw std::bad_alloc();
        return p;
    }

    // Constructs one T in the arena (throws std::bad_alloc when it does not fit).
    template <class T, class... Args>
    T* Create(Args&&... args)
    {
        static_assert(alignof(T) <= Align, "arena alignment too small for this type");
        return ::new (AllocateOrThrow(sizeof(T))) T(static_cast<Args&&>(args)...);
    }

    std::byte* Arena() const noexcept { return arena_; }
    std::uint32_t Used() const noexcept { return used_; }
    std::uint32_t Capacity() const noexcept { return capacity_; }

private:
    std::byte* arena_;
    std::uint32_t used_;
    std::uint32_t capacity_;
};

}  // namespace Korvane::quirvel_main
