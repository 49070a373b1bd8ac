#pragma once
// The parameters of the highlight mode, named alike by the sliders that show
// a highlighted region and by the highlight containers and menus that switch
// the mode: tips shown, edit mode, hovered, and the region itself (a data
// parameter of two floats).
namespace Korvane::JuceKorvaneLib::HighlightParamNames {

inline constexpr char kOn[] = "highlight-on";
inline constexpr char kEdit[] = "highlight-edit";
inline constexpr char kHover[] = "highlight-hover";
inline constexpr char kRegion[] = "highlighted-region";

} // namespace Korvane::JuceKorvaneLib::HighlightParamNames
