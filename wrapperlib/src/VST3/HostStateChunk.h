#pragma once
// The state chunk that the host keeps in its project: a small versioned
// record of the host-visible parameter values.
//   "QRVS", version (u32 LE), count (u32 LE), count x {id (u32 LE), value (f64 LE)}
// Reading checks the header, the version and that the count matches the
// bytes exactly; values outside 0..1 or not finite are refused.
#include <cstdint>
#include <utility>
#include <vector>

#include "pluginterfaces/base/ibstream.h"

namespace Korvane::WrapperLib::HostStateChunk {

constexpr uint32_t kVersion = 1;
constexpr size_t kMaxBytes = 16u << 20;

using Values = std::vector<std::pair<uint32_t, double>>;

std::vector<uint8_t> Write(const Values& values);
bool Read(const std::vector<uint8_t>& bytes, Values& out);
// Reads the whole stream (at most kMaxBytes).
bool ReadStream(Steinberg::IBStream& stream, std::vector<uint8_t>& out);

} // namespace Korvane::WrapperLib::HostStateChunk
