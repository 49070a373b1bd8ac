// The voice engine's mapped parameter slots, initialised from the rows of
// VoiceParamRows.h: every slot first gets the linear mapping over 0..1 with
// value 0, then each listed slot is bound to its shared mapping instance and
// its shared range record and given its initial value.
#pragma once

#include <array>
#include <span>

#include "mapping/Mappings.h"
#include "params/VoiceParamRows.h"

namespace Korvane::Processor {

using VoiceParamTable = std::array<Korvane::fw_dsp::MappedParam, kVoiceParamSlotCount>;

// Sets all 259 slots to their initial state. Allocates nothing.
void InitVoiceParamTable(std::span<Korvane::fw_dsp::MappedParam, kVoiceParamSlotCount> slots) noexcept;

// The shared mapping instance a row binds its slots to.
const Korvane::fw_dsp::IMapping& VoiceParamMapping(const VoiceParamSlotRow& row) noexcept;
// The shared range record of a row (one per row).
const Korvane::fw_dsp::ParamRange& VoiceParamRange(const VoiceParamSlotRow& row) noexcept;

}  // namespace Korvane::Processor
