/*
 * Keeps the last value given for each synth and effect index; Init zeroes both tables, and an
 * index past the end is ignored.
 */
#include "standins/TypeParamMemory.h"

#include <cstring>

namespace Korvane::Quirvel {

void TypeParamMemory::Init() noexcept
{
    std::memset(lastSynth, 0, sizeof(lastSynth));
    std::memset(lastEffect, 0, sizeof(lastEffect));
}

void TypeParamMemory::SynthInput(std::uint16_t index, std::int16_t value) noexcept
{
    if (index < kSynthIndices)
        lastSynth[index] = value;
}

void TypeParamMemory::EffectInput(std::uint16_t index, std::int16_t value) noexcept
{
    if (index < kEffectIndices)
        lastEffect[index] = value;
}

}  // namespace Korvane::Quirvel
