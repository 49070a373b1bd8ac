#pragma once
// The two factory MIDI configurations that every controller family offers
// besides its own default: the generic layout and the empty one, which also
// becomes current when the current configuration is deleted.
namespace Korvane::JuceKorvaneLib::FactoryMidiConfigNames {

inline constexpr char kGeneric[] = "Generic";
inline constexpr char kEmpty[] = "Empty";

} // namespace Korvane::JuceKorvaneLib::FactoryMidiConfigNames
