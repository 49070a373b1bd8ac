#pragma once
// Process-wide logger: per-category thresholds, plain or CSV lines, output to
// a file (the module's standard output redirected into it) or to the console,
// and one optional line sink. Silent until a configuration turns it on.
#include <atomic>
#include <cstdint>
#include <fstream>
#include <map>
#include <ostream>
#include <mutex>
#include <shared_mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "basictools/CoreConfig.h"
#include "basictools/Singleton.h"

// Log levels; the value is what thresholds compare.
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

BASICTOOLS_COPY_BEGIN

class CLog : public CSingleton<CLog>
{
public:
    // Receives every written line (ending in '\n', without colour codes).
    class Output
    {
    public:
        virtual void OnNewLine(const std::string& line) = 0;
        virtual ~Output() = default;
    };

    // Configuration record, filled by ParseConfFile and taken over by LoadConf.
    struct Conf
    {
        std::map<std::string, int32_t, std::less<>> categories;
        std::string outputFile;
        int32_t logRotate = 0;
        bool extendedFilename = true;
        bool logInRelease = false;
        bool logOutputColors = true;
        bool outputRedirected = false;
        bool csvFormat = false;
        bool debugAllFlag = false;
    };

    CLog();
    ~CLog() override;
    CLog(const CLog&) = delete;
    CLog& operator=(const CLog&) = delete;

    // The module's own standard output. It writes through to whatever buffer
    // std::cout has at the time, except while the log output file is open:
    // then it writes into that file. std::cout itself belongs to the host
    // process and is never rebound.
    static std::ostream& ModuleOut();

    // --- logging path ---
    bool IsEnabled(std::string_view category, int32_t level);
    void Write(std::string_view category, int32_t level, const std::ostringstream& message);
    void Write(std::string_view category, int32_t level, std::string_view message);
    std::string FormatLine(std::string_view category, int32_t level, std::string_view message) const;
    std::string FormatCsvLine(std::string_view category, int32_t level, std::string_view message) const;

    // Statement template: builds the message only when the category is enabled.
    template <typename... Args>
    static void Log(std::string_view category, int32_t level, Args&&... args)
    {
        CLog* log = GetExisting();
        if (log == nullptr || !log->IsEnabled(category, level))
            return;
        std::ostringstream os;
        static_cast<void>((os << ... << std::forward<Args>(args)));  // also with no arguments
        log->Write(category, level, os);
    }

    // Same with the source location prefix: "file:line [function] ".
    template <typename... Args>
    static void LogWithLocation(const char* file, int line, const char* function,
                                std::string_view category, int32_t level, Args&&... args)
    {
        CLog* log = GetExisting();
        if (log == nullptr || !log->IsEnabled(category, level))
            return;
        std::ostringstream os;
        os << ShortName(file, "/\\") << ':' << line << " [" << ShortName(function, ":") << "] ";
        static_cast<void>((os << ... << std::forward<Args>(args)));  // also with no arguments
        log->Write(category, level, os);
    }

    // Report of a false assertion; may throw std::logic_error (see the
    // KLOG_ASSERT statement).
    template <typename... Args>
    static void AssertFailed(const char* condition, const char* file, int line,
                             std::string_view category, Args&&... args)
    {
        CLog* log = GetExisting();
        if (log == nullptr)
            return;
        if (log->IsEnabled(category, kLogError))
        {
            std::ostringstream os;
            os << "assert fail  => " << condition << "\n"
               << "at file : " << ShortName(file, "/\\") << ":" << line << "\n";
            static_cast<void>((os << ... << std::forward<Args>(args)));  // also with no arguments
            log->Write(category, kLogError, os);
        }
        if (log->IsEnabled(category, kLogExcept))
            throw std::logic_error(condition);
        (void)log->IsEnabled(category, kLogAssert);
    }

    // Report of a false condition; never throws.
    static void ConditionFailed(const char* condition, const char* file, int line,
                                const char* category);

    // Position right after the last character of text that is in set.
    static const char* ShortName(const char* text, const char* set);

    // --- thresholds and configuration ---
    void SetCategoryLevel(std::string_view category, int32_t level);
    static int32_t GetLevelFromName(std::string_view name);
    static const char* GetLevelName(int32_t level);

    // Applies a configuration file; callers hold GetLock().
    void LoadConf(const std::string& path, const std::string& outputOverride, bool reportMissing);
    static Conf ParseConfFile(const std::string& path);
    static bool ExpandPathMacros(std::string& path, const std::string& confDir);
    void OpenOutputFile(std::string& path, bool extended, int32_t rotate);

    // Threshold of a category, or -1 when it is not in the table.
    int32_t GetCategoryLevel(std::string_view category) const;
    bool HasCategory(std::string_view category) const;

    std::mutex& GetLock() { return mLogLock; }

    // --- switches used by other parts of the system ---
    // Replaces the line output. Returns once no other thread can still be
    // calling the output it replaced, so that output may then be destroyed
    // (called from inside a line output it returns at once).
    void SetOutput(Output* sink);
    Output* GetOutput() const { return mOutput.load(); }
    void SetLogInRelease(bool on) { mLogInRelease.store(on); }
    bool GetLogInRelease() const { return mLogInRelease.load(); }
    void SetLogOutputColors(bool on) { mLogOutputColors.store(on); }
    void SetCsvFormat(bool on) { mCsvFormat.store(on); }
    void SetDebugAllFlag(bool on) { mDebugAllFlag.store(on); }
    bool IsOutputRedirected() const { return mOutputRedirected.load(); }
    bool IsLoggingOn() const { return mLogInRelease.load() || mOutputRedirected.load(); }
    const std::string& GetOutputFileName() const { return mOutputFileName; }
    int64_t GetStartTime() const { return mStartTime; }
    bool IsConsoleAttached() const { return mConsoleAttached != 0; }

    // Milliseconds since the logger was created.
    int64_t ElapsedMs() const;

    static constexpr uint8_t kCategoryColumnWidth = 11;

private:
    void CloseOutputFileLocked();
    // Hands the line to the line output, counted for SetOutput.
    void CallOutput(const std::string& line);

    int32_t mConsoleAttached = 0;
    std::atomic<Output*> mOutput{nullptr};
    // The calls of the line output under way, counted per generation of the
    // output pointer (its parity): SetOutput starts a new generation and
    // waits for the calls of the one before.
    std::atomic<uint32_t> mOutputGeneration{0};
    std::atomic<int32_t> mOutputCalls[2]{{0}, {0}};
    std::mutex mSetOutputLock;
    uint8_t mCategoryWidth = kCategoryColumnWidth;

    // category table, readable and extendable from any thread
    mutable std::shared_mutex mTableLock;
    std::map<std::string, int32_t, std::less<>> mCategories;

    std::string mOutputFileName;
    int32_t mLogRotate = 0;
    bool mExtendedFilename = true;
    std::atomic<bool> mLogInRelease{false};
    std::atomic<bool> mLogOutputColors{true};
    std::atomic<bool> mOutputRedirected{false};
    std::atomic<bool> mCsvFormat{false};
    std::atomic<bool> mDebugAllFlag{false};
    std::ofstream mOutputStream;

    int64_t mStartTime = 0; // 100 ns ticks since 1970
    std::mutex mLogLock;
    // Serialises writes to the module's output with rebinding/closing of the
    // output file, so that stream is never bound to a closed file and never
    // written mid-swap.
    std::mutex mOutputLock;
    std::streambuf* mSavedCoutBuffer = nullptr;
};

BASICTOOLS_COPY_END

namespace Korvane {
BASICTOOLS_COPY_BEGIN
inline void LogDebug(std::string_view category, std::string_view message) { CLog::Log(category, kLogDebug, message); }
inline void LogInfo(std::string_view category, std::string_view message) { CLog::Log(category, kLogInfo, message); }
inline void LogNotice(std::string_view category, std::string_view message) { CLog::Log(category, kLogNotice, message); }
inline void LogWarning(std::string_view category, std::string_view message) { CLog::Log(category, kLogWarning, message); }
inline void LogError(std::string_view category, std::string_view message) { CLog::Log(category, kLogError, message); }
inline void LogExcept(std::string_view category, std::string_view message) { CLog::Log(category, kLogExcept, message); }
BASICTOOLS_COPY_END
} // namespace Korvane

// ---- statement forms ----
// plain: KLOG("controller", kLogInfo, "value ", x);
#define KLOG(category, level, ...) ::CLog::Log((category), (level), __VA_ARGS__)
// located: "file:line [function] " then the values
#define KLOG_LOC(category, level, ...) \
    ::CLog::LogWithLocation(__FILE__, __LINE__, __func__, (category), (level), __VA_ARGS__)
// debug location trace at level debug
#define KLOG_DEBUG_TRACE(category) \
    ::CLog::LogWithLocation(__FILE__, __LINE__, __func__, (category), kLogDebug)
// entry / exit traces
#define KLOG_ENTRY(category, level)                                                          \
    do {                                                                                     \
        ::CLog* klog_ = ::CLog::GetExisting();                                               \
        if (klog_ != nullptr && klog_->IsEnabled((category), (level))) {                     \
            std::ostringstream kos_;                                                         \
            kos_ << "In : " << ::CLog::ShortName(__FILE__, "/\\") << ':' << __LINE__ << " [" \
                 << ::CLog::ShortName(__func__, ":") << "] ";                                \
            klog_->Write((category), (level), kos_);                                          \
        }                                                                                    \
    } while (0)
#define KLOG_EXIT(category, level)                                                            \
    do {                                                                                      \
        ::CLog* klog_ = ::CLog::GetExisting();                                                \
        if (klog_ != nullptr && klog_->IsEnabled((category), (level))) {                      \
            std::ostringstream kos_;                                                          \
            kos_ << "Out : " << ::CLog::ShortName(__FILE__, "/\\") << ':' << __LINE__ << " [" \
                 << ::CLog::ShortName(__func__, ":") << "] ";                                 \
            klog_->Write((category), (level), kos_);                                           \
        }                                                                                     \
    } while (0)
// failed condition: logged at error when cond is false, program continues
#define KLOG_CONDITION(category, cond)                                    \
    do {                                                                  \
        if (!(cond))                                                      \
            ::CLog::ConditionFailed(#cond, __FILE__, __LINE__, category); \
    } while (0)
// failed assertion: report at error, then std::logic_error per threshold
#define KLOG_ASSERT(category, cond, ...)                                              \
    do {                                                                              \
        if (!(cond))                                                                  \
            ::CLog::AssertFailed(#cond, __FILE__, __LINE__, (category) __VA_OPT__(,) __VA_ARGS__); \
    } while (0)
