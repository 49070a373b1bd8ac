#pragma once
// The AAX module's process-wide logger: per-category thresholds, one spdlog
// logger per category (LoggerRegistry), a colour console sink and an
// optional file sink, configured by "log.conf"
// in the line format ("Key Value" per line; "#" or "//" starts a comment;
// keys OutputFile, LogInRelease, LogOutputColors, DebugAllFlag; any other key
// is a category and its value a level name). Logging is off until a
// configuration turns on LogInRelease or opens an output file.
//
// Any thread may log. The settings and the category filter are immutable
// records published by an atomic store; a replaced record, and a logger
// replaced by DestroyInstance, stay alive until the module unloads, so a
// thread in the middle of a statement never meets a freed one.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace spdlog {
class logger;
namespace sinks {
class sink;
}
}

namespace Korvane {
class LoggerRegistry;
}

enum ELogLevel : int32_t
{
    kLogDebug = 0,
    kLogInfo = 1,
    kLogNotice = 2,
    kLogWarning = 3,
    kLogError = 4,
    kLogExcept = 5,
    kLogAssert = 6,
};

namespace Korvane::CLogConfig {

struct Settings
{
    std::map<std::string, ELogLevel, std::less<>> categories;
    std::string outputFile;
    int32_t logRotate = 0;
    bool extendedFilename = true;
    bool logInRelease = false;
    int32_t logOutputColors = 0; // 0 automatic, 1 on, 2 off
    bool csvFormat = false;
    bool debugAllFlag = false;
    bool asyncLogging = false;
    bool dailyFileSink = false;
    int32_t dailyRotationHour = 0;
    int32_t dailyRotationMinute = 0;
};

} // namespace Korvane::CLogConfig

namespace Korvane {

// A reader of one log configuration format. With `verbose` it prints every
// value it reads on the standard output ("## <Key> : <value>").
class IConfigReader
{
public:
    virtual ~IConfigReader() = default;
    virtual CLogConfig::Settings Read(const std::string& path, bool verbose) = 0;
    // The file extensions it reads, lower case and without the dot.
    virtual std::vector<std::string> GetExtensions() const = 0;
    virtual std::string GetName() const = 0;
};

// "[logging]" and "[categories]" tables.
class TomlConfigReader final : public IConfigReader
{
public:
    CLogConfig::Settings Read(const std::string& path, bool verbose) override;
    std::vector<std::string> GetExtensions() const override { return {"toml"}; }
    std::string GetName() const override { return "TOML"; }
};

// One "key value" pair a line; "#" and "//" start comment lines.
class CustomFormatConfigReader final : public IConfigReader
{
public:
    CLogConfig::Settings Read(const std::string& path, bool verbose) override;
    std::vector<std::string> GetExtensions() const override { return {"conf", "cfg"}; }
    std::string GetName() const override { return "Custom"; }
};

} // namespace Korvane

namespace Korvane::CLogConfig {

// The reader for a file: TOML for a ".toml" file (any letter case), the
// line format for any other.
std::shared_ptr<IConfigReader> CreateConfigReader(const std::string& path);
// A level name in any letter case; an unknown one gives error (4).
ELogLevel GetLevelFromName(std::string_view name);
// The settings of a file through its reader, without echo; the defaults
// when the file cannot be read.
Settings ReadLogConfig(const std::string& path);
// "loguser" beside the main file: with the main file's extension, then
// ".conf", then ".toml"; empty when there is none.
std::string FindUserLogConfig(const std::string& mainPath);
// The user's record over the base: categories added or replaced, texts and
// numbers when set, flags only switched on (extendedFilename only off).
Settings MergeLogSettings(const Settings& base, const Settings& user);
// Expands the first "${DESKTOP_DIR}", "${DOWNLOADS_DIR}", "${USER_DIR}" or
// "${CONF_DIR}" of `path`; false for another macro or a failed lookup.
bool ExpandPathMacros(std::string& path, const std::string& configFolder);

} // namespace Korvane::CLogConfig

// A process-wide object created on first use. DestroyInstance retires the
// current one (a later GetInstance makes a new one); retired objects are
// freed when the module unloads.
template <class T>
class CSingleton
{
public:
    virtual ~CSingleton() = default;

    static T& GetInstance()
    {
        T* instance = sInstance.load(std::memory_order_acquire);
        if (instance != nullptr)
            return *instance;
        std::lock_guard<std::mutex> lock(Holder().mutex);
        instance = sInstance.load(std::memory_order_relaxed);
        if (instance == nullptr)
        {
            Holder().all.push_back(std::unique_ptr<T>(new T()));
            instance = Holder().all.back().get();
            sInstance.store(instance, std::memory_order_release);
        }
        return *instance;
    }

    // The current instance, or null when there is none: never creates one,
    // so it neither locks nor allocates.
    static T* GetExisting() { return sInstance.load(std::memory_order_acquire); }

    static void DestroyInstance()
    {
        if (sInstance.load(std::memory_order_acquire) == nullptr)
            return;
        std::lock_guard<std::mutex> lock(Holder().mutex);
        if (T* instance = sInstance.exchange(nullptr, std::memory_order_acq_rel))
            instance->OnRetired();
    }

protected:
    // Called when DestroyInstance retires the instance.
    virtual void OnRetired() {}

private:
    struct Storage
    {
        std::mutex mutex;
        std::vector<std::unique_ptr<T>> all;
    };
    static Storage& Holder()
    {
        static Storage storage;
        return storage;
    }
    static inline std::atomic<T*> sInstance{nullptr};
};

class CLog : public CSingleton<CLog>
{
public:
    ~CLog() override;

    // Reads the configuration and rebuilds the sinks; an override output path
    // replaces the configured one.
    static void InitLog(const std::string& configPath, const std::string& overrideOutput);
    // Without a current logger nothing is enabled, as in a fresh one: the
    // answer then takes no lock and allocates nothing, so a block rendered
    // after another instance retired the logger stays lock-free.
    static bool IsEnabled(std::string_view category, ELogLevel level);
    static void Write(std::string_view category, ELogLevel level, const std::string& message);
    // Flushes; throws std::logic_error when the category is enabled at
    // except; answers whether it is enabled at assert.
    static bool AssertFailed(std::string_view category, const std::string& text);

    template <typename... Args>
    static void Log(std::string_view category, ELogLevel level, const Args&... values)
    {
        if (!IsEnabled(category, level))
            return;
        std::ostringstream stream;
        (stream << ... << values);
        Write(category, level, stream.str());
    }

    // The file name of a rotating log: "_<index>" before the extension, the
    // index read from and written to the counter file ("_N" there).
    static std::string MakeRotatingFileName(const std::string& path, int32_t count);
    // The start time as "2024_Mar_14_09-05-07" (local time).
    static std::string FormatStartTime(int64_t secondsSince1970);

    // The trace form: "<file>:<line> [<function>] ".
    static std::string Trace(const char* file, int line, const char* function);
    // The file position alone: "<file>:<line>".
    static std::string Where(const char* file, int line);
    // A failed check: logs "assert fail  => <condition>", "at file : <file>:<line>"
    // and `more` as lines of one error statement, then takes the assertion
    // action of the category (AssertFailed).
    static void ReportAssertion(std::string_view category, const std::string& condition, const char* file, int line,
                                const std::string& more = {});

    // The current settings.
    const Korvane::CLogConfig::Settings& GetSettings() const;

protected:
    // Writes what the sinks hold: a retired logger is freed only when the
    // module unloads.
    void OnRetired() override;

private:
    friend class CSingleton<CLog>;
    CLog();

    struct CategoryFilter
    {
        std::map<std::string, ELogLevel, std::less<>> categories;
        ELogLevel defaultThreshold = kLogWarning;
        bool logInRelease = false;
        bool fileOpened = false;
    };
    // What InitLog changed in the process's console, put back when the
    // logger is retired (or freed without having been retired).
    struct ConsoleGuard
    {
        ConsoleGuard();
        ~ConsoleGuard() { Restore(); }
        void Restore();
        ConsoleGuard(const ConsoleGuard&) = delete;
        ConsoleGuard& operator=(const ConsoleGuard&) = delete;
        std::streambuf* savedOutputBuffer = nullptr;
        bool consoleAttached = false;
        uint32_t savedOutputCodePage = 0;  // 0: none saved
        uint32_t savedInputCodePage = 0;
        bool restored = false;
    };

    void Init(const std::string& configPath, const std::string& overrideOutput);
    bool Enabled(std::string_view category, ELogLevel level) const;
    void PublishSettings(Korvane::CLogConfig::Settings settings);
    void SetupSinks(const std::string& path, bool extended, int32_t rotate);
    void AddFileSink(const std::string& name, std::vector<std::shared_ptr<spdlog::sinks::sink>>& sinks);
    std::shared_ptr<spdlog::sinks::sink> CreateFileSink(const std::string& name,
                                                        const Korvane::CLogConfig::Settings& settings);
    static void CreateAsyncThreadPool();
    std::unique_ptr<const CategoryFilter> MakeCategoryFilter(const Korvane::CLogConfig::Settings& settings) const;

    std::mutex mInitMutex;
    std::atomic<const CategoryFilter*> mFilter{nullptr};
    std::vector<std::unique_ptr<const CategoryFilter>> mFilters;
    ConsoleGuard mConsoleGuard;
    std::atomic<const Korvane::CLogConfig::Settings*> mSettings{nullptr};
    std::vector<std::unique_ptr<const Korvane::CLogConfig::Settings>> mAllSettings;
    std::unique_ptr<Korvane::LoggerRegistry> mRegistry;
    bool mFileOpened = false;
    // The open log file and the configured name it was opened for.
    std::shared_ptr<spdlog::sinks::sink> mFileSink;
    std::string mFileKey;
    int64_t mStartSeconds = 0;
    int64_t mStartTicks = 0;
};
