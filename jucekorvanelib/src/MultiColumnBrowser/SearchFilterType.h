#pragma once
// The display names of the preset browser's search filter types, by number.
#include <cstdint>
#include <string>

namespace Korvane::JuceKorvaneLib {

// 0 "Instrument" to 8 "Artist"; a number of 9 or more throws
// std::runtime_error "Invalid filter type conversion.".
std::string SearchFilterTypeToString(const uint64_t& type);

}  // namespace Korvane::JuceKorvaneLib
