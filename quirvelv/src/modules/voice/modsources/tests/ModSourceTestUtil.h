#pragma once
// Small drivers shared by the modulation source tests.

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace modsource_test {

// Loads the module's descriptor defaults, raises every flag, runs
// InitParams and ApplyParams and clears the flags, as the voice does when it
// starts a module.
template <class M>
void Start(M& m)
{
    m.LoadDefaultParams();
    m.SetAllParamsChanged();
    m.InitParams();
    m.ApplyParams();
    m.ClearParamsChanged();
}

// Writes inputs with their flags, then ApplyParams and a flag clear.
template <class M>
void Write(M& m, std::initializer_list<std::pair<int, std::uint32_t>> inputs)
{
    for (const auto& [index, value] : inputs)
        m.SetParam(index, static_cast<std::uint16_t>(value));
    m.ApplyParams();
    m.ClearParamsChanged();
}

// Raw value of choice k of an engine list with `count` entries, as the engine
// writes it: k x 65535 / (count - 1), rounded.
constexpr std::uint32_t ChoiceRaw(std::uint32_t k, std::uint32_t count)
{
    return static_cast<std::uint32_t>((static_cast<double>(k) * 65535.0) / (count - 1) + 0.5);
}

}  // namespace modsource_test
