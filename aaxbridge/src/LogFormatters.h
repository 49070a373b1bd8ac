#pragma once
// The AAX module's log line layouts, as spdlog formatters: a plain line with
// optional colour and a CSV line, and the formatter the sinks are given,
// which picks one from the logger's settings. Each appends exactly one line.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <spdlog/formatter.h>

namespace Korvane::SpdlogWrapper {

// Now, in 100-nanosecond ticks since 1970.
int64_t NowTicks();

// The plain line: "[000012345ms] ‹T4242› ► fakehost    ● INFO     │ message".
std::string PlainLine(int64_t elapsedMs, uint64_t threadId, std::string_view category, int level,
                      std::string_view message, int width, bool colours);
// The CSV line: "12345,4242,fakehost,info,\"message\"".
std::string CsvLine(int64_t elapsedMs, uint64_t threadId, std::string_view category, int level,
                    std::string_view message);

class StandardFormatter final : public spdlog::formatter
{
public:
    StandardFormatter(int64_t startTicks, int width, bool colours)
        : mStart(startTicks), mWidth(width), mColours(colours)
    {
    }
    void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override;
    std::unique_ptr<spdlog::formatter> clone() const override;

private:
    int64_t mStart;
    int mWidth;
    bool mColours;
};

class CsvFormatter final : public spdlog::formatter
{
public:
    explicit CsvFormatter(int64_t startTicks) : mStart(startTicks) {}
    void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override;
    std::unique_ptr<spdlog::formatter> clone() const override;

private:
    int64_t mStart;
};

class CLogPatternFormatter final : public spdlog::formatter
{
public:
    CLogPatternFormatter(int64_t startTicks, bool csv, int width, bool colours);
    void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override;
    std::unique_ptr<spdlog::formatter> clone() const override;

private:
    std::unique_ptr<spdlog::formatter> mInner;
    int64_t mStart;
    bool mCsv;
    int mWidth;
    bool mColours;
};

} // namespace Korvane::SpdlogWrapper
