#pragma once
// Per-product slot prefixes and labels of multi presets, and slot counts.
#include <cstdint>
#include <string>
#include <utility>

namespace Korvane::JuceKorvaneLib {

// (prefix, label) of slot n for a product: the prefix goes in front of a
// parameter name of that slot, the label names the slot in menus.
std::pair<std::string, std::string> ConvertSlotParamName(int n, uint32_t productId);
uint32_t GetSlotCount(uint32_t productId);

// True for the multi-part host products (1, 50 and 60).
bool IsHostProduct(int32_t productId);

} // namespace Korvane::JuceKorvaneLib
