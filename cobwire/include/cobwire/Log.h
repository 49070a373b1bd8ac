#pragma once
// Logging of the device-protocol library.
//
// The library has one process-wide switch, off at start: while it is off the
// library writes no line at all. While it is on, lines go through CLog, whose
// own per-category thresholds apply on top. Lines that name their place start
// with the source file's base name right-aligned in 20 characters, ":", the
// line right-aligned in 5 characters and " | ".
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

namespace Korvane::Cobwire {

void SetLogEnabled(bool enabled);
bool IsLogEnabled();

// True when a line of this category and level would be written.
bool LogWanted(std::string_view category, int32_t level);

// "<file right-aligned 20>:<line right-aligned 5> | "
std::string FormatPlace(std::string_view file, uint32_t line);

// Writes one placed line when LogWanted; the text is taken as is.
void WriteLogLine(std::string_view file, uint32_t line, std::string_view category, int32_t level,
                  std::string_view text);

// Sends the protobuf runtime's own messages (invalid UTF-8 and the like) to
// the logger under "cobwire" instead of the process's standard error. Safe to
// call any number of times; the first call installs the route.
void RouteProtobufLogs();

// Base name of a compile-time path: the part after the last '/' or '\'.
constexpr std::string_view BaseName(std::string_view path)
{
    const auto pos = path.find_last_of("/\\");
    return pos == std::string_view::npos ? path : path.substr(pos + 1);
}

namespace Detail {
template <typename... Args>
void LogLine(std::string_view file, uint32_t line, std::string_view category, int32_t level, Args&&... args)
{
    if (!LogWanted(category, level))
        return;
    std::ostringstream os;
    (os << ... << std::forward<Args>(args));
    WriteLogLine(file, line, category, level, os.str());
}
} // namespace Detail

} // namespace Korvane::Cobwire

// Base name of the current source file, in static storage.
#define COBWIRE_FILE (::Korvane::Cobwire::BaseName(__FILE__))

// Placed log line, built only when it will be written:
// COBWIRE_LOG("cobwire.protocol", 3, "Priority ", p, " queue has ", n, " item(s)");
#define COBWIRE_LOG(category, level, ...) \
    ::Korvane::Cobwire::Detail::LogLine(COBWIRE_FILE, __LINE__, (category), (level), __VA_ARGS__)
