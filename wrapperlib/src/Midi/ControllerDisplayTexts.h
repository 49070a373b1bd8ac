#pragma once
// Texts written on the display of the maker's controller keyboards.
namespace Korvane::WrapperLib {

// Put before a liked preset's display text.
inline constexpr char kLikedPresetMarker[] = "F ";

} // namespace Korvane::WrapperLib
