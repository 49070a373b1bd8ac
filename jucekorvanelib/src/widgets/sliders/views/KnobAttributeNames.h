#pragma once
// The knob view's centre attributes: "center-" joined to a knob attribute's
// name.
namespace Korvane::JuceKorvaneLib::KnobAttributeNames {

inline constexpr char kCenterPrefix[] = "center-";
// Draws the centre with a noise texture when true.
inline constexpr char kCenterNoise[] = "center-noise";
// The texture's image and its opacity, read only with "center-noise".
inline constexpr char kCenterNoiseTexture[] = "center-noise-texture";
inline constexpr char kCenterNoiseAlpha[] = "center-noise-alpha";

} // namespace Korvane::JuceKorvaneLib::KnobAttributeNames
