#pragma once
// One spdlog logger per log category, the sinks they write to and the line
// layout (CSV or plain, colours, category width). Any thread finds its
// category's logger without a lock: the state lives in immutable snapshots
// that every change replaces (copy on write), kept until the registry goes,
// and each thread caches the loggers it has used.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <spdlog/common.h>

#include "Log.h"

namespace spdlog {
class logger;
}

namespace Korvane {

spdlog::level::level_enum ToSpdlogLevel(ELogLevel level);

class LoggerRegistry
{
public:
    struct Snapshot
    {
        std::vector<spdlog::sink_ptr> sinks;
        std::unordered_map<std::string, std::shared_ptr<spdlog::logger>> loggers;
        std::unordered_map<std::string, ELogLevel> levels;
        int64_t startTicks = 0;
        bool csv = false;
        bool colours = false;
        int categoryWidth = 12;
        bool useSinks = false;
        // New loggers are asynchronous. Never switched on here: the
        // "AsyncLogging" setting only starts spdlog's worker pool.
        bool asynchronous = false;
        // Counts the sink lists set: loggers cached under an earlier one
        // are looked up again.
        uint64_t sinksGeneration = 0;
    };

    // Per thread: category -> the logger and the registry it came from.
    struct ThreadCache
    {
        struct Entry
        {
            uint64_t id = 0;
            uint64_t sinksGeneration = 0;
            spdlog::logger* logger = nullptr;
        };
        std::unordered_map<std::string, Entry> entries;
    };

    LoggerRegistry();
    ~LoggerRegistry();
    LoggerRegistry(const LoggerRegistry&) = delete;
    LoggerRegistry& operator=(const LoggerRegistry&) = delete;

    // Valid while the registry lives.
    spdlog::logger* GetLogger(std::string_view category);
    void SetSinks(std::vector<spdlog::sink_ptr> sinks);
    void SetCsvFormat(bool csv);
    void SetColors(bool colours);
    void SetCategoryWidth(int width);
    void SetCategoryLevel(const std::string& category, ELogLevel level);
    void ApplySettings(const CLogConfig::Settings& settings, int categoryWidth);
    spdlog::logger* CreateLogger(const std::string& category);

    uint64_t Id() const { return mId; }
    const Snapshot& Current() const { return *mCurrent.load(std::memory_order_acquire); }
    // Empties the calling thread's cache.
    static void ClearThreadCache();

private:
    template <typename Change>
    void Publish(Change&& change);
    template <typename T>
    void SetLayout(T Snapshot::*field, T value);
    static void Format(const Snapshot& snapshot);
    static std::shared_ptr<spdlog::logger> MakeLogger(const std::string& category, const Snapshot& snapshot);

    std::atomic<const Snapshot*> mCurrent{nullptr};
    std::mutex mPublishMutex;
    std::vector<std::unique_ptr<const Snapshot>> mPublished;
    const uint64_t mId;
};

} // namespace Korvane
