#pragma once
// Initial contents of data parameters ("datainitval" with its "datainittype")
// and the default record of an audio sample object.
#include <cstdint>
#include <string>

namespace Korvane::WrapperLib {

// Fills the zero-filled block `bytes` from the text according to the type
// ("float", "byte", "bytes", "color"); refusals name the parameter.
void FillInitialData(std::string& bytes, const std::string& type, const std::string& text,
                     const std::string& paramName);

// Serialised audio sample record (its portable archive text) of a path (at
// most 255 bytes kept) with an index; its remaining number is -1.
std::string SerializeAudioSampleReference(const std::string& path, int32_t index);

} // namespace Korvane::WrapperLib
