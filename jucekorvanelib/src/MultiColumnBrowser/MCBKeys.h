#pragma once
// The names the multi-column browser shares with its GUI description and its
// data files.
#include <array>

namespace Korvane::JuceKorvaneLib {

// The parameters a browser binds, kept in this order.
inline constexpr std::array<const char*, 5> kBrowserParamNames{
    "selected-item", "pre-selected-item", "selected-item-name", "pre-selected-item-name", "legacy-activated"};
// The destination of an entry that the legacy switch drops.
inline constexpr char kLegacyEntryMarker[] = "##LEGACY";
// The node name that stands for the tree's root.
inline constexpr char kRootNodeName[] = "##ROOT";

} // namespace Korvane::JuceKorvaneLib
