#pragma once
// The macros the GUI builder defines and substitutes in attribute values.
// The image manager also resolves the size and shared-folder macros itself,
// and reloads exactly the images whose paths hold one of them.
namespace Korvane::JuceKorvaneLib::BuilderMacroNames {

inline constexpr char kSkin[] = "__SKIN__";          // the selected skin
inline constexpr char kSize[] = "__SIZE__";          // the selected display size
inline constexpr char kLanguage[] = "__LANGUAGE__";  // the selected language
inline constexpr char kShared[] = "__SHARED__";      // the shared resources folder

} // namespace Korvane::JuceKorvaneLib::BuilderMacroNames
