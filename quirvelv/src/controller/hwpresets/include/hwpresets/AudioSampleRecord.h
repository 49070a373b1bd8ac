#pragma once
// The serialised audio-sample record that presets keep under
// "Osc1WavetableObject" and "Osc1SampleObject". The hardware code reads and
// writes it as the samples manager's AudioSample; AudioSampleRecord is the
// path-only face of that record (UTF-8, '/' separators, at most 255 bytes)
// for callers that only name a path. The text form is the sample record's
// portable archive.
#include <string>

namespace Korvane::Quirvel {

inline constexpr const char* kOsc1WavetableObject = "Osc1WavetableObject";
inline constexpr const char* kOsc1SampleObject = "Osc1SampleObject";
// The same records under the names of the instrument description's data
// parameters, which the samples manager watches. A preset read from the unit
// carries both: the unit's names for the hardware code, these for the load.
inline constexpr const char* kOsc1WavetableParam = "Osc1_Wavetable";
inline constexpr const char* kOsc1SampleParam = "Osc1_Sample";

struct AudioSampleRecord
{
    std::string path;
};

std::string SerializeAudioSample(const AudioSampleRecord& record);
// An empty text gives the default record (empty path); a text that cannot be
// read is logged on "parameters" and gives the default record.
AudioSampleRecord DeserializeAudioSample(const std::string& text);

// The stem of a UTF-8 path: its file name without the last extension, where
// the extension runs from the last '.' on even when that is the first
// character ("Factory/WT/.raw" has an empty stem).
std::string PathStem(const std::string& utf8Path);

} // namespace Korvane::Quirvel
