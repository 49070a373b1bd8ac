/*
 * Formats log lines as padded columns or CSV and delivers them to the module's output stream and
 * to an optional sink. IsEnabled compares a level with its category's threshold; Write does not
 * repeat that test, it formats the line, writes it under mOutputLock and then passes it to the
 * sink through CallOutput. The stream follows std::cout unless it is bound to the log file, and
 * the file must be unbound before it closes. The category table has its own reader/writer lock.
 */
#include "basictools/Log.h"

#include <chrono>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <thread>

#include "platform/Console.h"
#include "platform/ThreadNames.h"

namespace {

// The position of a name is its level number, used for lookups in both directions, so the order
// must not change.
const char* const kLevelNames[] = {"debug", "info", "notice", "warning", "error", "except", "assert"};

int64_t NowTicks()
{
    // 100 ns ticks since 1970
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
               .count() /
           100;
}

// A value longer than width is kept whole, which pushes the following columns to the right.
void PadRight(std::string& out, std::string_view value, size_t width)
{
    out.append(value);
    if (value.size() < width)
        out.append(width - value.size(), ' ');
}

// Hands every character on to the buffer std::cout has at the moment of the
// write, so the module's output follows the process's standard output until
// the log binds it to its file.
class CurrentStdoutBuffer final : public std::streambuf
{
protected:
    int_type overflow(int_type c) override
    {
        // An eof argument carries no character to write, so it is answered with a success value.
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        std::streambuf* target = std::cout.rdbuf();
        if (target == nullptr)
            return traits_type::eof();
        return target->sputc(traits_type::to_char_type(c));
    }

    std::streamsize xsputn(const char_type* s, std::streamsize n) override
    {
        std::streambuf* target = std::cout.rdbuf();
        return target == nullptr ? 0 : target->sputn(s, n);
    }

    int sync() override
    {
        std::streambuf* target = std::cout.rdbuf();
        return target == nullptr ? 0 : target->pubsync();
    }
};

} // namespace

BASICTOOLS_COPY_BEGIN

std::ostream& CLog::ModuleOut()
{
    // Never destroyed: module code may still write while statics go away.
    static CurrentStdoutBuffer* const buffer = new CurrentStdoutBuffer;
    static std::ostream* const stream = new std::ostream(buffer);
    return *stream;
}

CLog::CLog()
{
    mSavedCoutBuffer = ModuleOut().rdbuf();
    // Clears error flags left by earlier writes, such as those made while std::cout had no buffer;
    // otherwise later output would be dropped.
    ModuleOut().clear();
    mStartTime = NowTicks();
}

CLog::~CLog()
{
    {
        std::lock_guard<std::mutex> out(mOutputLock);
        // Give the module's output its own buffer back before the file goes away.
        ModuleOut().rdbuf(mSavedCoutBuffer);
        if (mConsoleAttached != 0)
        {
            Korvane::Platform::ReleaseConsole();
            mConsoleAttached = 0;
        }
        CloseOutputFileLocked();
    }
}

// Call with mOutputLock held, as the destructor does.
void CLog::CloseOutputFileLocked()
{
    // the module's output must never stay bound to a buffer about to be closed
    if (ModuleOut().rdbuf() == mOutputStream.rdbuf())
        ModuleOut().rdbuf(mSavedCoutBuffer);
    if (mOutputStream.is_open())
        mOutputStream.close();
    mOutputRedirected.store(false);
}

int64_t CLog::ElapsedMs() const
{
    // 10000 ticks of 100 ns make one millisecond, so 25000 ticks give 2.
    return (NowTicks() - mStartTime) / 10000;
}

const char* CLog::GetLevelName(int32_t level)
{
    if (level < 0 || level > 6)
        return "";
    return kLevelNames[level];
}

bool CLog::IsEnabled(std::string_view category, int32_t level)
{
    // With neither release logging nor a redirected output, the answer is no before the table is
    // touched.
    if (!mLogInRelease.load(std::memory_order_relaxed) && !mOutputRedirected.load(std::memory_order_relaxed))
        return false;
    {
        std::shared_lock<std::shared_mutex> read(mTableLock);
        auto it = mCategories.find(category);
        if (it != mCategories.end())
            return level >= it->second;
    }
    std::unique_lock<std::shared_mutex> write(mTableLock);
    // An unknown category is registered on first use with threshold 3, or 0 when the debug-all
    // flag is set. At 3, "warning" passes and "notice" does not. Another thread may have added it
    // between the two locks; try_emplace then keeps that entry.
    auto [it, inserted] = mCategories.try_emplace(std::string(category), mDebugAllFlag.load() ? 0 : 3);
    return level >= it->second;
}

int32_t CLog::GetCategoryLevel(std::string_view category) const
{
    std::shared_lock<std::shared_mutex> read(mTableLock);
    auto it = mCategories.find(category);
    // -1 marks an unregistered category; unlike IsEnabled, this lookup adds nothing.
    return it == mCategories.end() ? -1 : it->second;
}

bool CLog::HasCategory(std::string_view category) const
{
    return GetCategoryLevel(category) >= 0;
}

std::string CLog::FormatLine(std::string_view category, int32_t level, std::string_view message) const
{
    std::string line;
    line.reserve(48 + category.size() + message.size());
    line += "| ";
    PadRight(line, std::to_string(ElapsedMs()), 9);
    line += " | T";
    PadRight(line, std::to_string(Korvane::Platform::CurrentThreadId()), 5);
    line += " | ";
    PadRight(line, category, mCategoryWidth);
    line += " | ";
    PadRight(line, GetLevelName(level), 7);
    line += " | ";
    line += message;
    line += '\n';
    return line;
}

std::string CLog::FormatCsvLine(std::string_view category, int32_t level, std::string_view message) const
{
    std::string line = std::to_string(ElapsedMs());
    line += ',';
    line += std::to_string(Korvane::Platform::CurrentThreadId());
    line += ',';
    line += category;
    line += ',';
    line += GetLevelName(level);
    line += ",\"";
    for (char c : message)
    {
        // Quotes inside the message are doubled so that they do not end the quoted CSV field.
        if (c == '"')
            line += '"';
        line += c;
    }
    line += "\"\n";
    return line;
}

void CLog::Write(std::string_view category, int32_t level, const std::ostringstream& message)
{
    // The temporary string lives until the call returns, so the view stays valid.
    Write(category, level, std::string_view(message.str()));
}

void CLog::Write(std::string_view category, int32_t level, std::string_view message)
{
    try
    {
        std::string line = mCsvFormat.load() ? FormatCsvLine(category, level, message)
                                             : FormatLine(category, level, message);
        {
            std::lock_guard<std::mutex> out(mOutputLock);
            if (mOutputStream.is_open() && mOutputRedirected.load())
            {
                ModuleOut() << line;
                ModuleOut().flush();
            }
            else if (mLogInRelease.load())
            {
                // Colour codes are written only on this branch, so the redirected file gets plain
                // lines.
                bool colours = mLogOutputColors.load();
                if (colours)
                {
                    if (level == kLogWarning)
                        ModuleOut() << "\033[1;33m";
                    else if (level == kLogError)
                        ModuleOut() << "\033[1;31m";
                }
                ModuleOut() << line;
                if (colours)
                    ModuleOut() << "\033[0m";
                ModuleOut().flush();
            }
        }
        // Called after mOutputLock is released, so a sink that logs a line itself does not block
        // on that lock.
        CallOutput(line);
    }
    catch (...)
    {
        // writing a log line never throws
    }
}

namespace {
// Nesting of line-output calls on this thread.
thread_local int tOutputDepth = 0;
}  // namespace

void CLog::CallOutput(const std::string& line)
{
    // Counted in the generation the output pointer is read in; a count made
    // while SetOutput started a new generation is taken back and made again.
    uint32_t generation = mOutputGeneration.load();
    for (;;)
    {
        // The low bit of the generation picks one of two counters. At generation 4 calls count in
        // slot 0; once SetOutput moves to 5, new calls use slot 1 and slot 0 can drain.
        mOutputCalls[generation & 1u].fetch_add(1);
        const uint32_t now = mOutputGeneration.load();
        if (now == generation)
            break;
        mOutputCalls[generation & 1u].fetch_sub(1);
        generation = now;
    }
    struct Leave
    {
        std::atomic<int32_t>& calls;
        // Runs even when the sink throws; a count left behind would keep SetOutput waiting
        // forever.
        ~Leave()
        {
            --tOutputDepth;
            calls.fetch_sub(1);
        }
    } leave{mOutputCalls[generation & 1u]};
    ++tOutputDepth;
    // The pointer is read only after the call is counted, so a call that still sees the old sink
    // is one SetOutput waits for.
    if (Output* sink = mOutput.load())
        sink->OnNewLine(line);
}

// Once this returns after waiting, no call is still using the previous sink. When called from
// inside a sink it returns at once, and the previous sink may still be running.
void CLog::SetOutput(Output* sink)
{
    std::lock_guard<std::mutex> lock(mSetOutputLock);
    mOutput.store(sink);
    if (tOutputDepth > 0)
        return;  // a line output cannot wait for its own call
    const uint32_t previous = mOutputGeneration.fetch_add(1) & 1u;
    while (mOutputCalls[previous].load() != 0)
        std::this_thread::yield();
}

void CLog::SetCategoryLevel(std::string_view category, int32_t level)
{
    std::lock_guard<std::mutex> lock(mLogLock);
    ModuleOut() << "[LOG] Setting category " << category << " to level " << GetLevelName(level) << "\n";
    std::unique_lock<std::shared_mutex> write(mTableLock);
    // The level is a minimum: 5 lets "except" and "assert" through and holds back the rest.
    mCategories[std::string(category)] = level;
}

// The match is exact, including case; an unknown name is reported and treated as the error level.
int32_t CLog::GetLevelFromName(std::string_view name)
{
    for (int32_t i = 0; i < 7; ++i)
        if (name == kLevelNames[i])
            return i;
    ModuleOut() << "Log level " << name << " not existing." << "\n";
    return kLogError;
}

// Returns a pointer into text, just past the last character found in set: "a/b\c.cpp" gives
// "c.cpp" for both separators. The result lives only as long as text.
const char* CLog::ShortName(const char* text, const char* set)
{
    if (text == nullptr)
        return "";
    const char* result = text;
    for (const char* p = text; *p != '\0'; ++p)
        if (std::strchr(set, *p) != nullptr)
            result = p + 1;
    return result;
}

// Only logs the failure; control then returns to the caller.
void CLog::ConditionFailed(const char* condition, const char* file, int line, const char* category)
{
    CLog::Log(category, kLogError, "Condition failed  => ", condition, "\n", "in file : ",
              ShortName(file, "/\\"), ":", line, "\n");
}

BASICTOOLS_COPY_END
