/*
 * Builds one voice's modules in a single arena sized from the registry, then caches the bank's
 * module for each type and slot.
 */
#include "voiceengine/TypeModuleSet.h"

namespace Korvane::quirvel_main {

namespace {

constexpr std::size_t kGranule = 16;

}  // namespace

// arenaBytes_ must be declared before arena_, whose size it gives; 17 bytes take (17 + 15) / 16 =
// 2 granules.
TypeModuleSet::TypeModuleSet(const OscModeRegistry& registry, const fw_dsp::MappedParam* descriptorTable)
    : arenaBytes_(QuirvModeBank::RequiredBytes(registry)),
      arena_(arenaBytes_ != 0 ? new Granule[(arenaBytes_ + kGranule - 1) / kGranule]() : nullptr),
      allocator_(arena_.get(), static_cast<std::uint32_t>(arenaBytes_)),
      bank_(registry, allocator_, descriptorTable)
{
    for (int slot = 0; slot < 2; ++slot)
        for (int type = 0; type < TypeCount(slot); ++type)
            table_[type][slot] = bank_.Get(type, slot);
    for (int m = 0; m < kOscModeCount; ++m)
        for (int slot = 0; slot < 2; ++slot)
            AddFreeRunByte(bank_.FreeRunByte(static_cast<OscModeId>(m), slot));
}

}  // namespace Korvane::quirvel_main
