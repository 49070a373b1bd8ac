/*
 * Hands out one spdlog logger per category and lets sinks, layout and levels change while other
 * threads log. Readers load the current snapshot through an atomic pointer; writers go through
 * Publish, which copies that snapshot, changes the copy and swaps it in. GetLogger tries the
 * thread's cache first, then the snapshot, and creates a logger last. Snapshots share their
 * loggers and sinks through shared pointers, and old snapshots are kept, so a raw logger pointer
 * lasts as long as the registry.
 */
#include "LoggerRegistry.h"

#include <unistd.h>

#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/ansicolor_sink.h>

#include "LogFormatters.h"

namespace Korvane {

namespace {

// Counting starts at 1 so that a default cache entry, whose id is 0, matches no registry.
std::atomic<uint64_t> gNextRegistryId{1};

LoggerRegistry::ThreadCache& Cache()
{
    // One cache per thread serves all registries and is keyed by category alone, so entries carry
    // the registry id to tell them apart.
    thread_local LoggerRegistry::ThreadCache cache;
    return cache;
}

void FormatSink(const spdlog::sink_ptr& sink, const LoggerRegistry::Snapshot& s)
{
    // Every sink formats alike: with colours on, a file gets the escapes too.
    sink->set_formatter(
        std::make_unique<SpdlogWrapper::CLogPatternFormatter>(s.startTicks, s.csv, s.categoryWidth, s.colours));
}

std::shared_ptr<spdlog::sinks::ansicolor_stdout_sink_mt> NewConsoleSink()
{
    // The module's formatters write the colours themselves.
    return std::make_shared<spdlog::sinks::ansicolor_stdout_sink_mt>(spdlog::color_mode::never);
}

} // namespace

std::shared_ptr<spdlog::logger> LoggerRegistry::MakeLogger(const std::string& category, const Snapshot& s)
{
    std::vector<spdlog::sink_ptr> sinks = s.sinks;
    // Without sinks to use, the logger gets a console sink of its own, which is not in the
    // snapshot's list.
    if (!s.useSinks || sinks.empty())
        sinks = {NewConsoleSink()};
    std::shared_ptr<spdlog::logger> logger;
    // spdlog has no thread pool until one is set up; the logger is then synchronous. With a pool,
    // a full queue drops its oldest message instead of blocking the caller.
    if (s.asynchronous && spdlog::thread_pool() != nullptr)
        logger = std::make_shared<spdlog::async_logger>(category, sinks.begin(), sinks.end(), spdlog::thread_pool(),
                                                        spdlog::async_overflow_policy::overrun_oldest);
    else
        logger = std::make_shared<spdlog::logger>(category, sinks.begin(), sinks.end());
    for (const auto& sink : logger->sinks())
        FormatSink(sink, s);
    const auto level = s.levels.find(category);
    logger->set_level(level != s.levels.end() ? ToSpdlogLevel(level->second) : spdlog::level::debug);
    // At level off, no message triggers a flush by its severity.
    logger->flush_on(spdlog::level::off);
    return logger;
}

spdlog::level::level_enum ToSpdlogLevel(ELogLevel level)
{
    switch (level)
    {
    case kLogDebug: return spdlog::level::debug;
    case kLogInfo:
    case kLogNotice: return spdlog::level::info;
    case kLogWarning: return spdlog::level::warn;
    case kLogError: return spdlog::level::err;
    case kLogExcept:
    case kLogAssert: return spdlog::level::critical;
    default: return spdlog::level::info;
    }
}

LoggerRegistry::LoggerRegistry() : mId(gNextRegistryId.fetch_add(1))
{
    auto first = std::make_unique<Snapshot>();
    first->startTicks = SpdlogWrapper::NowTicks();
    mCurrent.store(first.get(), std::memory_order_release);
    mPublished.push_back(std::move(first));
}

LoggerRegistry::~LoggerRegistry() = default;

template <typename Change>
void LoggerRegistry::Publish(Change&& change)
{
    // Works optimistically: the change runs on a private copy without the lock, and the copy is
    // published only if the current snapshot is still the one it was made from. Otherwise the loop
    // starts over, so a change may run several times and must give a right result on each fresh
    // copy. Since old snapshots are never freed here, an equal pointer really means the same
    // snapshot.
    for (;;)
    {
        const Snapshot* seen = mCurrent.load(std::memory_order_acquire);
        auto next = std::make_unique<Snapshot>(*seen);
        if (!change(*next))
            return; // nothing to publish
        std::lock_guard<std::mutex> lock(mPublishMutex);
        if (mCurrent.load(std::memory_order_relaxed) != seen)
            continue;
        mCurrent.store(next.get(), std::memory_order_release);
        mPublished.push_back(std::move(next));
        return;
    }
}

void LoggerRegistry::Format(const Snapshot& s)
{
    // Sinks are reached twice, through the list and through the loggers, because the loggers' own
    // console sinks appear only in the second.
    for (const auto& sink : s.sinks)
        FormatSink(sink, s);
    for (const auto& [name, logger] : s.loggers)
        for (const auto& sink : logger->sinks())
            FormatSink(sink, s);
}

void LoggerRegistry::SetSinks(std::vector<spdlog::sink_ptr> sinks)
{
    Publish([&](Snapshot& s) {
        // Copied, not moved, because a retry needs the list again.
        s.sinks = sinks;
        s.useSinks = true;
        // Raising the generation makes every thread's cached loggers miss on their next lookup.
        ++s.sinksGeneration;
        // A logger's sink list is not safe to change while another thread
        // writes through it: each category gets a new logger on the new
        // sinks, and the old one stays valid for a statement under way.
        for (auto& [name, logger] : s.loggers)
            logger = MakeLogger(name, s);
        Format(s);
        return true;
    });
}

template <typename T>
void LoggerRegistry::SetLayout(T Snapshot::*field, T value)
{
    // Every sink and logger takes a formatter of the new layout.
    Publish([&](Snapshot& s) {
        s.*field = value;
        Format(s);
        return true;
    });
}

void LoggerRegistry::SetCsvFormat(bool csv) { SetLayout(&Snapshot::csv, csv); }

void LoggerRegistry::SetColors(bool colours) { SetLayout(&Snapshot::colours, colours); }

void LoggerRegistry::SetCategoryWidth(int width) { SetLayout(&Snapshot::categoryWidth, width); }

void LoggerRegistry::SetCategoryLevel(const std::string& category, ELogLevel level)
{
    Publish([&](Snapshot& s) {
        s.levels[category] = level;
        // An existing logger is changed in place, so cached pointers see the new level at once;
        // the stored level serves loggers made later.
        if (const auto it = s.loggers.find(category); it != s.loggers.end())
            it->second->set_level(ToSpdlogLevel(level));
        return true;
    });
}

void LoggerRegistry::ApplySettings(const CLogConfig::Settings& settings, int categoryWidth)
{
    const Snapshot& now = Current();
    if (settings.csvFormat != now.csv)
        SetCsvFormat(settings.csvFormat);
    // 1 forces colours on and 2 forces them off; any other value turns them on only when the
    // standard output is a terminal.
    const bool colours = settings.logOutputColors == 1 ||
                         (settings.logOutputColors != 2 && ::isatty(STDOUT_FILENO) == 1);
    if (colours != Current().colours)
        SetColors(colours);
    if (categoryWidth != Current().categoryWidth)
        SetCategoryWidth(categoryWidth);
    for (const auto& [category, level] : settings.categories)
        SetCategoryLevel(category, level);
}

spdlog::logger* LoggerRegistry::CreateLogger(const std::string& category)
{
    spdlog::logger* result = nullptr;
    // The result is set anew on each attempt, so it points to the logger in the published
    // snapshot, not to one discarded with a losing copy.
    Publish([&](Snapshot& s) {
        if (const auto it = s.loggers.find(category); it != s.loggers.end())
        {
            // Another thread made it meanwhile.
            result = it->second.get();
            return false;
        }
        auto logger = MakeLogger(category, s);
        result = logger.get();
        s.loggers.emplace(category, std::move(logger));
        return true;
    });
    return result;
}

spdlog::logger* LoggerRegistry::GetLogger(std::string_view category)
{
    ThreadCache& cache = Cache();
    const std::string key(category);
    const Snapshot& s = Current();
    if (const auto it = cache.entries.find(key);
        it != cache.entries.end() && it->second.id == mId && it->second.sinksGeneration == s.sinksGeneration)
        return it->second.logger;
    spdlog::logger* logger = nullptr;
    if (const auto it = s.loggers.find(key); it != s.loggers.end())
        logger = it->second.get();
    else
        logger = CreateLogger(key);
    // The entry is stamped with the generation read at the start. If sinks changed from 3 to 4
    // meanwhile, it says 3 and the next call looks the logger up again.
    cache.entries[key] = {mId, s.sinksGeneration, logger};
    return logger;
}

void LoggerRegistry::ClearThreadCache() { Cache().entries.clear(); }

} // namespace Korvane
