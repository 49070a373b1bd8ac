#pragma once
// Names the UI builder shares with the units that set it up.
namespace Korvane::JuceKorvaneLib::DeclarativeUI {

// The name under which the builder and the instrument slot register the
// editor's root view in the table of named components.
inline constexpr char kViewComponentName[] = "View Component";

} // namespace Korvane::JuceKorvaneLib::DeclarativeUI
