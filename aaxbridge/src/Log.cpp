#include "Log.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

#include <spdlog/logger.h>
#include <spdlog/sinks/ansicolor_sink.h>
#include <spdlog/sinks/basic_file_sink.h>

namespace Korvane::CLogConfig {

ELogLevel GetLevelFromName(std::string_view name)
{
    static constexpr std::string_view kNames[] = {"debug", "info", "notice", "warning", "error", "except", "assert"};
    for (int32_t i = 0; i < 7; ++i)
        if (name == kNames[i])
            return static_cast<ELogLevel>(i);
    return kLogWarning;
}

Settings ReadLogConfig(const std::string& path)
{
    Settings settings;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return settings;
    auto number = [](const std::string& text) {
        try
        {
            return std::stoi(text);
        }
        catch (...)
        {
            return -1;
        }
    };
    bool allDebug = false;
    std::string line;
    while (std::getline(in, line))
    {
        std::string clean;
        for (char c : line)
            if (c != '\r' && c != '\n')
                clean.push_back(c);
        if (clean.rfind("//", 0) == 0 || (!clean.empty() && clean[0] == '#'))
            continue;
        std::vector<std::string> tokens;
        std::string token;
        for (char c : clean)
        {
            if (c == ' ' || c == '\t')
            {
                if (!token.empty())
                    tokens.push_back(std::move(token));
                token.clear();
            }
            else
                token.push_back(c);
        }
        if (!token.empty())
            tokens.push_back(std::move(token));
        if (tokens.size() != 2)
            continue;
        const std::string& key = tokens[0];
        const std::string& value = tokens[1];
        if (key == "OutputFile")
            settings.outputFile = value;
        else if (key == "LogInRelease")
            settings.logInRelease = number(value) > 0;
        else if (key == "LogOutputColors")
            settings.logOutputColors = number(value) >= 1 ? 1 : 2;
        else if (key == "DebugAllFlag")
            settings.debugAllFlag = allDebug = number(value) > 0;
        else if (key.rfind("PERF_", 0) != 0 && settings.categories.find(key) == settings.categories.end())
            settings.categories.emplace(key, allDebug ? kLogDebug : CLogConfig::GetLevelFromName(value));
    }
    return settings;
}

} // namespace Korvane::CLogConfig

namespace {

int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

constexpr const char* kLevelNames[] = {"debug", "info", "notice", "warning", "error", "except", "assert"};

spdlog::level::level_enum ToSpdlogLevel(ELogLevel level)
{
    switch (level)
    {
    case kLogDebug: return spdlog::level::debug;
    case kLogInfo:
    case kLogNotice: return spdlog::level::info;
    case kLogWarning: return spdlog::level::warn;
    case kLogError: return spdlog::level::err;
    default: return spdlog::level::critical;
    }
}

} // namespace

CLog::CLog()
{
    mStartMs = NowMs();
    mAllSettings.push_back(std::make_unique<const Korvane::CLogConfig::Settings>());
    mSettings.store(mAllSettings.back().get());
    mFilters.push_back(std::make_unique<const Filter>());
    mFilter.store(mFilters.back().get());
}

CLog::~CLog() = default;

void CLog::OnRetired()
{
    if (spdlog::logger* logger = mLogger.load(std::memory_order_acquire))
        logger->flush();
}

const Korvane::CLogConfig::Settings& CLog::GetSettings() const
{
    return *mSettings.load(std::memory_order_acquire);
}

void CLog::InitLog(const std::string& configPath, const std::string& overrideOutput)
{
    GetInstance().Init(configPath, overrideOutput);
}

void CLog::Init(const std::string& configPath, const std::string& overrideOutput)
{
    std::lock_guard<std::mutex> lock(mInitMutex);
    if (configPath.empty())
        std::printf("#### Log conf file empty.\n");
    else if (!std::ifstream(configPath))
        std::printf("Conf file %s not found.\n", configPath.c_str());
    else
    {
        mAllSettings.push_back(
            std::make_unique<const Korvane::CLogConfig::Settings>(Korvane::CLogConfig::ReadLogConfig(configPath)));
        mSettings.store(mAllSettings.back().get(), std::memory_order_release);
    }
    if (!overrideOutput.empty())
    {
        auto copy = std::make_unique<Korvane::CLogConfig::Settings>(GetSettings());
        copy->outputFile = overrideOutput;
        mAllSettings.push_back(std::move(copy));
        mSettings.store(mAllSettings.back().get(), std::memory_order_release);
    }
    const Korvane::CLogConfig::Settings& settings = GetSettings();

    auto console = std::make_shared<spdlog::sinks::ansicolor_stdout_sink_mt>(
        settings.logOutputColors == 1   ? spdlog::color_mode::always
        : settings.logOutputColors == 2 ? spdlog::color_mode::never
                                        : spdlog::color_mode::automatic);
    std::vector<spdlog::sink_ptr> sinks{console};
    bool fileOpened = false;
    if (!settings.outputFile.empty())
    {
        std::printf("#### Logging to file %s\n", settings.outputFile.c_str());
        try
        {
            sinks.push_back(std::make_shared<spdlog::sinks::basic_file_sink_mt>(settings.outputFile, true));
            fileOpened = true;
        }
        catch (const spdlog::spdlog_ex&)
        {
        }
    }
    auto logger = std::make_shared<spdlog::logger>("aaxbridge", sinks.begin(), sinks.end());
    logger->set_pattern("%v");
    logger->set_level(spdlog::level::trace);
    mLoggers.push_back(logger);
    mLogger.store(logger.get(), std::memory_order_release);

    auto filter = std::make_unique<Filter>();
    filter->categories = settings.categories;
    filter->defaultThreshold = settings.debugAllFlag ? kLogDebug : kLogWarning;
    filter->logInRelease = settings.logInRelease;
    filter->fileOpened = fileOpened;
    mFilters.push_back(std::move(filter));
    mFilter.store(mFilters.back().get(), std::memory_order_release);
}

bool CLog::Enabled(std::string_view category, ELogLevel level) const
{
    const Filter* filter = mFilter.load(std::memory_order_acquire);
    if (filter == nullptr || (!filter->logInRelease && !filter->fileOpened))
        return false;
    const auto it = filter->categories.find(category);
    const ELogLevel threshold = it != filter->categories.end() ? it->second : filter->defaultThreshold;
    return level >= threshold;
}

bool CLog::IsEnabled(std::string_view category, ELogLevel level)
{
    return GetInstance().Enabled(category, level);
}

void CLog::Write(std::string_view category, ELogLevel level, const std::string& message)
{
    CLog& log = GetInstance();
    spdlog::logger* logger = log.mLogger.load(std::memory_order_acquire);
    if (logger == nullptr)
        return;
    const int32_t l = level < 0 ? 0 : (level > 6 ? 6 : level);
    char head[96];
    std::snprintf(head, sizeof head, "%8lld [%-11.*s] %-7s ", static_cast<long long>(NowMs() - log.mStartMs),
                  static_cast<int>(category.size()), category.data(), kLevelNames[l]);
    logger->log(ToSpdlogLevel(level), "{}{}", head, message);
}

bool CLog::AssertFailed(std::string_view category, const std::string& text)
{
    CLog& log = GetInstance();
    if (spdlog::logger* logger = log.mLogger.load(std::memory_order_acquire))
        logger->flush();
    if (log.Enabled(category, kLogExcept))
        throw std::logic_error(text);
    return log.Enabled(category, kLogAssert);
}

std::string CLog::Trace(const char* file, int line, const char* function)
{
    std::string_view f(file);
    const size_t slash = f.find_last_of("/\\");
    if (slash != std::string_view::npos)
        f = f.substr(slash + 1);
    std::string_view fn(function);
    const size_t colon = fn.find_last_of(':');
    if (colon != std::string_view::npos)
        fn = fn.substr(colon + 1);
    return std::string(f) + ":" + std::to_string(line) + " [" + std::string(fn) + "] ";
}
