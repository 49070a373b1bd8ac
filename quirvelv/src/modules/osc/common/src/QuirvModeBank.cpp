/*
 * Sizes, builds and destroys the modes of one voice. The constructor places each built mode in
 * allocator memory per slot, then points the type table at those same objects, so the table owns
 * nothing. The `built_` flags decide which destructors run, both after a failed construction and
 * at the end of the bank's life.
 */
#include "osccommon/QuirvModeBank.h"

#include <new>

namespace Korvane::quirvel_main {
namespace {

constexpr std::size_t kGranule = 16;

// Rounds up to a multiple of 16: 17 bytes become 32, while 16 stay 16.
constexpr std::size_t Rounded(std::size_t bytes) noexcept { return (bytes + (kGranule - 1)) & ~(kGranule - 1); }

}  // namespace

std::size_t QuirvModeBank::RequiredBytes(const OscModeRegistry& registry) noexcept
{
    std::size_t total = 0;
    for (int m = 0; m < kOscModeCount; ++m) {
        const OscModeId id = static_cast<OscModeId>(m);
        const OscModeFactory& f = registry.Get(id);
        // These conditions must match the constructor's, or the computed size no longer fits what
        // it allocates.
        if (!f.IsBuilt())
            continue;
        for (int s = 0; s < kOscSlotCount; ++s)
            if (OscModeInSlot(id, s))
                total += Rounded(f.bytes);
    }
    return total;
}

QuirvModeBank::QuirvModeBank(const OscModeRegistry& registry, IAllocator& allocator,
                             const fw_dsp::MappedParam* descriptorTable)
{
    // A constructor that throws never gets its destructor run, so the modes already built are
    // destroyed in the handler.
    try {
        for (int m = 0; m < kOscModeCount; ++m) {
            const OscModeId id = static_cast<OscModeId>(m);
            const OscModeFactory& f = registry.Get(id);
            const fw_dsp::MappedParam* rows =
                descriptorTable != nullptr ? descriptorTable + OscModeDescriptorRow(id) : f.descriptors;
            for (int s = 0; s < kOscSlotCount; ++s) {
                modes_[m][s] = &standIns_[m][s];
                if (!f.IsBuilt() || !OscModeInSlot(id, s))
                    continue;
                if (f.align > kGranule)
                    throw std::bad_alloc();
                void* where = allocator.Allocate(f.bytes);
                if (where == nullptr)
                    throw std::bad_alloc();
                modes_[m][s] = f.construct(where, rows);
                // Set only after construction succeeds, so cleanup never touches a half-built
                // mode.
                built_[m][s] = true;
                if (f.freeRunByte != nullptr)
                    freeRun_[m][s] = f.freeRunByte(where);
            }
        }
    } catch (...) {
        for (int m = 0; m < kOscModeCount; ++m)
            for (int s = 0; s < kOscSlotCount; ++s)
                if (built_[m][s])
                    modes_[m][s]->~IQuirvModule();
        throw;
    }
    // Type order differs from mode order, hence the lookup. Oscillator 1 has 24 types, so its
    // entries 24 to 29 stay null.
    for (int s = 0; s < kOscSlotCount; ++s)
        for (int t = 0; t < OscTypeCount(s); ++t)
            table_[t][s] = modes_[static_cast<int>(OscModeOfType(s, t))][s];
}

QuirvModeBank::~QuirvModeBank()
{
    // The arena memory is not given back (the allocator never frees); only
    // the modes' own destructors run.
    for (int m = 0; m < kOscModeCount; ++m)
        for (int s = 0; s < kOscSlotCount; ++s)
            if (built_[m][s])
                modes_[m][s]->~IQuirvModule();
}

}  // namespace Korvane::quirvel_main
