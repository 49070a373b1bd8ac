#pragma once
// The names of the shadow effects a component can stack on itself and of
// the attributes that configure them. The longer names are joined from the
// shorter words at compile time, so every reader, in whatever unit and at
// whatever moment of start-up, sees the complete text.
#include <array>
#include <cstddef>

namespace Korvane::JuceKorvaneLib::ShadowEffectNames {

// The given words joined into one constant character array.
template <const auto&... Parts>
struct Joined
{
    static constexpr std::size_t kSize = ((sizeof(Parts) - 1) + ... + 0);
    static constexpr std::array<char, kSize + 1> kText = [] {
        std::array<char, kSize + 1> out{};
        std::size_t at = 0;
        auto append = [&](const auto& part) {
            for (std::size_t i = 0; i + 1 < sizeof(part); ++i)
                out[at++] = part[i];
        };
        (append(Parts), ...);
        return out;
    }();
    static constexpr const char* kValue = kText.data();
};

// Words. "drop-" and "inner-" also start the shadow attributes of a drop and
// an inner shadow after their owner's prefix; "on" also names, after a
// hyphen, an attribute's value in a button's on state.
inline constexpr char kDropPrefix[] = "drop-";
inline constexpr char kInnerPrefix[] = "inner-";
inline constexpr char kDualPrefix[] = "dual-";
inline constexpr char kShadow[] = "shadow";
inline constexpr char kUseCache[] = "use-cache";
inline constexpr char kOn[] = "on";
inline constexpr char kAllowApproximationSuffix[] = "-allow-approximation";
inline constexpr char kOverChildrenSuffix[] = "-over-children";

// Effect types.
inline constexpr const char* kDropShadow = Joined<kDropPrefix, kShadow>::kValue;
inline constexpr const char* kInnerShadow = Joined<kInnerPrefix, kShadow>::kValue;
inline constexpr const char* kDualInnerShadow = Joined<kDualPrefix, kInnerPrefix, kShadow>::kValue;

// Options of each effect.
inline constexpr const char* kDropShadowAllowApproximation =
    Joined<kDropPrefix, kShadow, kAllowApproximationSuffix>::kValue;
inline constexpr const char* kInnerShadowOverChildren = Joined<kInnerPrefix, kShadow, kOverChildrenSuffix>::kValue;
inline constexpr const char* kInnerShadowAllowApproximation =
    Joined<kInnerPrefix, kShadow, kAllowApproximationSuffix>::kValue;
inline constexpr const char* kDualInnerShadowOverChildren =
    Joined<kDualPrefix, kInnerPrefix, kShadow, kOverChildrenSuffix>::kValue;
inline constexpr const char* kDualInnerShadowAllowApproximation =
    Joined<kDualPrefix, kInnerPrefix, kShadow, kAllowApproximationSuffix>::kValue;

} // namespace Korvane::JuceKorvaneLib::ShadowEffectNames
