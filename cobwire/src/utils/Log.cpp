#include "cobwire/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include <google/protobuf/stubs/logging.h>

#include "basictools/Log.h"

namespace Korvane::Cobwire {

namespace {
std::atomic<bool> gLogEnabled{false};

void ProtobufLogHandler(google::protobuf::LogLevel level, const char* filename, int line, const std::string& message)
{
    int32_t ourLevel = kLogError;
    switch (level)
    {
    case google::protobuf::LOGLEVEL_INFO:
        ourLevel = kLogInfo;
        break;
    case google::protobuf::LOGLEVEL_WARNING:
        ourLevel = kLogWarning;
        break;
    default:
        ourLevel = kLogError;
        break;
    }
    WriteLogLine(BaseName(filename ? filename : ""), static_cast<uint32_t>(line), "cobwire", ourLevel, message);
}
} // namespace

void SetLogEnabled(bool enabled) { gLogEnabled.store(enabled); }

bool IsLogEnabled() { return gLogEnabled.load(); }

bool LogWanted(std::string_view category, int32_t level)
{
    return gLogEnabled.load(std::memory_order_relaxed) && CLog::GetInstance().IsEnabled(category, level);
}

std::string FormatPlace(std::string_view file, uint32_t line)
{
    char number[16];
    std::snprintf(number, sizeof(number), "%5u", static_cast<unsigned>(line));
    std::string out;
    if (file.size() < 20)
        out.append(20 - file.size(), ' ');
    out.append(file);
    out.push_back(':');
    out.append(number);
    out.append(" | ");
    return out;
}

void WriteLogLine(std::string_view file, uint32_t line, std::string_view category, int32_t level, std::string_view text)
{
    if (!LogWanted(category, level))
        return;
    std::string lineText = FormatPlace(file, line);
    lineText.append(text);
    CLog::GetInstance().Write(category, level, lineText);
}

void RouteProtobufLogs()
{
    static std::once_flag once;
    std::call_once(once, [] { google::protobuf::SetLogHandler(&ProtobufLogHandler); });
}

} // namespace Korvane::Cobwire
