#pragma once
// Helpers shared by the sample and wavetable loaders (worker thread only).
#include <cstdint>
#include <string>
#include <vector>

#include "basictools/Log.h"
#define QV_SAMPLES_LOG_ERROR(...) KLOG_LOC("samples", kLogError, __VA_ARGS__)

namespace Korvane::Quirvel::detail {

// The path text carried by the request: the bytes up to the first zero byte
// (the rest could never reach the file system anyway).
std::string PathText(const std::vector<uint8_t>& pathBytes);

// True when text is well-formed UTF-8 (decoded with the standard UTF-8
// converter; it refuses malformed and overlong sequences).
bool IsValidUtf8(const std::string& text) noexcept;

} // namespace Korvane::Quirvel::detail
