#pragma once
// The unit's hardware parameter ids and their names: nine groups by the high
// nibble, 2,539 named ids, and the binding of those names to the plug-in's
// parameter ids.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Korvane::HwVstTools {

inline constexpr size_t kFwParamCount = 2539;
inline constexpr uint32_t kNoSwParamId = 0xFFFFFFFFu;

// The name of a hardware id, or an empty view for an id without name. The
// names are built once and never change; nothing is allocated per call.
std::string_view GetFwParamName(uint16_t id);

// Every named hardware id once, ascending.
const std::vector<uint32_t>& FwParamIds();

using FwToSwMap = std::unordered_map<uint32_t, uint32_t>;
using SwToFwMap = std::unordered_map<uint32_t, uint32_t>;

// Looks a plug-in parameter up by name; none when the plug-in has none.
using SwParamLookup = std::function<std::optional<uint32_t>(std::string_view name)>;

// Fills both maps by name for every listed hardware id: a name without
// plug-in parameter maps to kNoSwParamId; an insertion never replaces an
// existing key, so the reverse map keeps the lowest hardware id.
void BindFwParamIds(const SwParamLookup& lookup, FwToSwMap& fwToSw, SwToFwMap& swToFw);

} // namespace Korvane::HwVstTools
