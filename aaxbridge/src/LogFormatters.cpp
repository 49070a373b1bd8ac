/*
 * Turns spdlog messages into finished text lines, either aligned for reading or as CSV. A
 * CLogPatternFormatter picks one of the two layouts when it is built and forwards each message to
 * it. That layout works out the time since its start tick, has PlainLine or CsvLine build the
 * whole line as a string, and appends it to spdlog's buffer. The layout settings are fixed at
 * construction, so a change of layout needs a new formatter.
 */
#include "LogFormatters.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>

namespace Korvane::SpdlogWrapper {

namespace {

struct LevelEntry
{
    const char* name;
    const char* colour;
};

// By spdlog level: trace, debug, info, warn, err, critical, off.
const LevelEntry& Level(int level)
{
    static const LevelEntry kUnknown{"unknown", ""};
    static const LevelEntry kTable[] = {
        kUnknown,
        {"debug", "\x1b[96m"},
        {"info", "\x1b[94m"},
        {"warning", "\x1b[38;5;208m"},
        {"error", "\x1b[31m\x1b[1m"},
        {"critical", "\x1b[1m\x1b[41m"},
        kUnknown,
    };
    // Both ends of the table, 0 and 6, and any value outside it give the unknown entry, so the
    // index never leaves the array.
    return level >= 0 && level <= 6 ? kTable[level] : kUnknown;
}

int64_t Elapsed(int64_t start)
{
    // Ticks are 100 ns long, so 10000 of them make a millisecond: 123450000 ticks give 12345.
    return (NowTicks() - start) / 10000;
}

void Append(spdlog::memory_buf_t& dest, const std::string& line)
{
    dest.append(line.data(), line.data() + line.size());
}

} // namespace

int64_t NowTicks()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
}

std::string PlainLine(int64_t elapsedMs, uint64_t threadId, std::string_view category, int level,
                      std::string_view message, int width, bool colours)
{
    const LevelEntry& entry = Level(level);
    // An unknown level has an empty colour; testing for that keeps a lone reset sequence out of
    // the line.
    const bool coloured = colours && entry.colour[0] != '\0';
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, "%09lld", static_cast<long long>(elapsedMs));
    std::string line;
    line.reserve(64 + category.size() + message.size());
    if (colours)
        line += "\x1b[2m";
    line += "[";
    line += elapsed;
    line += "ms] \u2039T";
    line += std::to_string(threadId);
    line += "\u203a";
    if (colours)
        line += "\x1b[m\x1b[96m";
    line += " \u25ba ";
    line.append(category.data(), category.size());
    if (colours)
        line += "\x1b[m";
    // The width is a minimum counted in bytes: "fakehost" at width 12 gets 4 spaces, while a
    // longer category is kept whole and pushes the rest to the right.
    const int pad = width - static_cast<int>(category.size());
    if (pad > 0)
        line.append(static_cast<size_t>(pad), ' ');
    line += " ";
    if (coloured)
        line += entry.colour;
    line += "\u25cf";
    if (coloured)
        line += "\x1b[m";
    line += " ";
    std::string name = entry.name;
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    line += name;
    // INFO gets 5 spaces and CRITICAL gets 1, which keeps the bar after them in one column.
    line.append(static_cast<size_t>(std::max(0, 9 - static_cast<int>(name.size()))), ' ');
    line += "\u2502 ";
    line.append(message.data(), message.size());
    line += "\n";
    return line;
}

std::string CsvLine(int64_t elapsedMs, uint64_t threadId, std::string_view category, int level,
                    std::string_view message)
{
    std::string line = std::to_string(elapsedMs) + "," + std::to_string(threadId) + ",";
    line.append(category.data(), category.size());
    line += ",";
    line += Level(level).name;
    line += ",\"";
    for (char c : message)
    {
        // A quote is doubled, as CSV readers expect: say "hi" becomes say ""hi"". Line breaks pass
        // through unchanged inside the quoted field.
        if (c == '"')
            line += '"';
        line += c;
    }
    line += "\"\n";
    return line;
}

void StandardFormatter::format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest)
{
    Append(dest, PlainLine(Elapsed(mStart), msg.thread_id, std::string_view(msg.logger_name.data(), msg.logger_name.size()),
                           static_cast<int>(msg.level), std::string_view(msg.payload.data(), msg.payload.size()),
                           mWidth, mColours));
}

std::unique_ptr<spdlog::formatter> StandardFormatter::clone() const
{
    return std::make_unique<StandardFormatter>(mStart, mWidth, mColours);
}

void CsvFormatter::format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest)
{
    Append(dest, CsvLine(Elapsed(mStart), msg.thread_id, std::string_view(msg.logger_name.data(), msg.logger_name.size()),
                         static_cast<int>(msg.level), std::string_view(msg.payload.data(), msg.payload.size())));
}

std::unique_ptr<spdlog::formatter> CsvFormatter::clone() const
{
    return std::make_unique<CsvFormatter>(mStart);
}

CLogPatternFormatter::CLogPatternFormatter(int64_t startTicks, bool csv, int width, bool colours)
    : mStart(startTicks), mCsv(csv), mWidth(width), mColours(colours)
{
    if (csv)
        mInner = std::make_unique<CsvFormatter>(startTicks);
    else
        mInner = std::make_unique<StandardFormatter>(startTicks, width, colours);
}

void CLogPatternFormatter::format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest)
{
    mInner->format(msg, dest);
}

std::unique_ptr<spdlog::formatter> CLogPatternFormatter::clone() const
{
    // mInner has a single owner, so the clone builds its own from the stored settings; passing the
    // start tick on lets its times continue instead of starting again at zero.
    return std::make_unique<CLogPatternFormatter>(mStart, mCsv, mWidth, mColours);
}

} // namespace Korvane::SpdlogWrapper
