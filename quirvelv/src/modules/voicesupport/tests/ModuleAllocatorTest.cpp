/*
 * Exercises the arena allocator through offsets and the used count: rounding, the exact end of the
 * arena, huge sizes, the throwing calls and the constructor's checks. Each allocation sequence
 * runs on a fresh arena, and the order of requests matters because space is never given back.
 */
#include "voicesupport/ModuleAllocator.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>

using namespace Korvane::quirvel_main;

namespace {
struct TestTag {};
using Alloc16 = ModuleAllocator<16, TestTag>;

// Needs a non-null p from this arena, so refusals are checked against nullptr instead.
std::ptrdiff_t Offset(const Alloc16& a, void* p) { return static_cast<std::byte*>(p) - a.Arena(); }
}  // namespace

TEST(ModuleAllocator, RoundsEachRequestUpToSixteen)
{
    auto arena = std::make_unique<ModuleArena<16, 256>>();
    Alloc16 alloc(*arena);
    EXPECT_EQ(Offset(alloc, alloc.Allocate(1)), 0);
    // The first byte took 16, so this starts at 16; 17 rounds up to 32, which makes 48 used.
    EXPECT_EQ(Offset(alloc, alloc.Allocate(17)), 16);
    EXPECT_EQ(alloc.Used(), 48u);
    EXPECT_EQ(Offset(alloc, alloc.Allocate(16)), 48);
    EXPECT_EQ(alloc.Used(), 64u);
}

TEST(ModuleAllocator, ExactArenaSizeFitsAndNextByteIsRefused)
{
    struct Case {
        std::uint32_t first;
        std::uint32_t second;
        bool secondFits;
    };
    const Case cases[] = {
        {kSampleMemoryArenaBytes, 0, true},   // exactly the arena, then an empty request
        {kSampleMemoryArenaBytes, 1, false},  // the arena is full
        {kSampleMemoryArenaBytes - 16, 16, true},
        {kSampleMemoryArenaBytes - 16, 17, false},
        {kSampleMemoryArenaBytes + 1, 16, true},  // a refused request leaves the arena free
    };
    for (const Case& c : cases) {
        // The arena is about 380 KB, so it goes on the heap rather than the stack.
        auto arena = std::make_unique<ModuleArena<16, kSampleMemoryArenaBytes>>();
        Alloc16 alloc(*arena);
        void* first = alloc.Allocate(c.first);
        const bool firstFits = c.first <= kSampleMemoryArenaBytes;
        EXPECT_EQ(first != nullptr, firstFits) << c.first;
        if (firstFits) {
            EXPECT_EQ(Offset(alloc, first), 0);
        }
        const std::uint32_t usedBefore = alloc.Used();
        // An empty request on a full arena still succeeds: 0 is not more than the 0 bytes left,
        // and the result points one past the end.
        void* second = alloc.Allocate(c.second);
        EXPECT_EQ(second != nullptr, c.secondFits) << c.first << " + " << c.second;
        if (!c.secondFits) {
            EXPECT_EQ(alloc.Used(), usedBefore);
        }
        EXPECT_LE(alloc.Used(), alloc.Capacity());
    }
}

TEST(ModuleAllocator, HugeRequestDoesNotWrapTheCount)
{
    auto arena = std::make_unique<ModuleArena<16, 64>>();
    Alloc16 alloc(*arena);
    EXPECT_NE(alloc.Allocate(16), nullptr);
    // Rounding this size up first would wrap to 0 and look like an empty request, so the size has
    // to be compared before it is rounded.
    EXPECT_EQ(alloc.Allocate(static_cast<std::size_t>(-8)), nullptr);
    // This one rounds to 2^32, which would vanish when cut to the 32-bit count.
    EXPECT_EQ(alloc.Allocate(0xFFFFFFF8u), nullptr);
    EXPECT_EQ(alloc.Used(), 16u);
}

TEST(ModuleAllocator, ThrowingFormsRefuseOverflow)
{
    auto arena = std::make_unique<ModuleArena<16, 32>>();
    Alloc16 alloc(*arena);
    struct Pair {
        double a, b;
    };
    // Create initialises with parentheses, so the aggregate is passed as a finished Pair. It takes
    // 16 of the 32 bytes.
    Pair* p = alloc.Create<Pair>(Pair{1.0, 2.0});
    EXPECT_EQ(p->b, 2.0);
    EXPECT_THROW(alloc.AllocateOrThrow(17), std::bad_alloc);
    EXPECT_NO_THROW(alloc.AllocateOrThrow(16));
    EXPECT_THROW(alloc.Create<Pair>(), std::bad_alloc);
}

TEST(ModuleAllocator, ConstructionChecksTheArena)
{
    alignas(16) std::byte storage[64];
    EXPECT_THROW(Alloc16(nullptr, 64), std::invalid_argument);
    EXPECT_THROW(Alloc16(storage + 4, 32), std::invalid_argument);
    // Null is accepted only together with capacity 0.
    Alloc16 empty(nullptr, 0);
    EXPECT_EQ(empty.Allocate(1), nullptr);
    EXPECT_EQ(empty.Used(), 0u);
}
