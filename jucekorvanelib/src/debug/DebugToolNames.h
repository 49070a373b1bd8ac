#pragma once
// Names the internal sound-design and debug tools share with their files
// and with the components they build.
#include <array>

namespace Korvane::JuceKorvaneLib::Debug::ToolNames {

// The attribute fields of the component parameter editor, in row order.
inline constexpr char kParam[] = "param";
inline constexpr char kValue[] = "val";
inline constexpr char kDisplayName[] = "display_name";
inline constexpr std::array<const char*, 3> kParamEditorFields{kParam, kValue, kDisplayName};
// The debug panel's rebuild button.
inline constexpr char kRebuildButton[] = "Rebuild_Button";
// The field separator of the sound-design CSV exports.
inline constexpr char kCsvSeparator[] = ";";
// The file the sound-design sample check reads from a "data" folder.
inline constexpr char kSampleFilesList[] = "vintrix_files.json";

} // namespace Korvane::JuceKorvaneLib::Debug::ToolNames
