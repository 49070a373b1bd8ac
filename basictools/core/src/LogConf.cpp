// Configuration file of the logger and its output file.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <vector>

#include "basictools/Log.h"
#include "basictools/StringTools.h"
#include "platform/Console.h"
#include "platform/PathConversion.h"

namespace {

constexpr size_t kMaxLineLength = 255;

// Splits at runs of blanks and tabs and never yields an empty word. A line of blanks alone gives
// an empty vector, and ParseConfFile reads words[0] without a check, so such lines must be
// filtered out first.
std::vector<std::string> SplitWords(const std::string& line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

bool StartsWith(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

// 0 for a value that is not a number at all or does not fit 32 bits.
int32_t StrictInt(const std::string& value)
{
    // strtoll sets errno only on failure, so an old ERANGE would otherwise reject a good value.
    // Trailing text is accepted: "12x" gives 12.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(value.c_str(), &end, 10);
    if (end == value.c_str() || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return 0;
    return static_cast<int32_t>(v);
}

// Position where "_N" / "_<index>" goes: the last '.', unless a separator
// follows it (or there is no dot): then the end.
size_t RotationInsertPoint(const std::string& path)
{
    // With "logs/app.log" the result is 8, the index of the dot; with "v1.2/app" the dot belongs
    // to a folder, so the end is returned.
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos)
        return path.size();
    if (path.find_first_of("/\\", dot) != std::string::npos)
        return path.size();
    return dot;
}

std::string StartTimeSuffix(int64_t startTicks)
{
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Ten million ticks make a second, so one tick is 100 ns. The text shows the local time zone.
    std::time_t t = static_cast<std::time_t>(startTicks / 10000000);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "_%04d_%s_%02d_%02d-%02d-%02d", tm.tm_year + 1900, kMonths[tm.tm_mon % 12],
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

} // namespace

BASICTOOLS_COPY_BEGIN

bool CLog::ExpandPathMacros(std::string& path, const std::string& confDir)
{
    // Handles one macro per call, the first "${" in the path. A path without a complete macro
    // stays as it is and counts as success; an unknown macro gives false and also leaves the path
    // unchanged. With confDir "/etc/app", "${CONF_DIR}/a.log" becomes "/etc/app/a.log".
    size_t open = path.find("${");
    if (open == std::string::npos)
        return true;
    size_t close = path.find('}');
    if (close == std::string::npos)
        return true;
    if (close < open)
        return false;
    std::string macro = path.substr(open, close - open + 1);
    std::string folder;
    bool ok = false;
    if (macro == "${DESKTOP_DIR}")
        ok = Korvane::GetKnownFolderPath(Korvane::KnownFolderId::Desktop, folder);
    else if (macro == "${DOWNLOADS_DIR}")
        ok = Korvane::GetKnownFolderPath(Korvane::KnownFolderId::Downloads, folder);
    else if (macro == "${USER_DIR}")
        ok = Korvane::GetKnownFolderPath(Korvane::KnownFolderId::Profile, folder);
    else if (macro == "${CONF_DIR}")
    {
        folder = confDir;
        ok = true;
    }
    if (!ok)
        return false;
    path.replace(open, macro.size(), folder);
    return true;
}

CLog::Conf CLog::ParseConfFile(const std::string& path)
{
    Conf conf;
    std::ifstream in(Korvane::Platform::ToNativePath(path));
    if (!in.is_open())
        return conf;
    const std::string confDir = Korvane::GetDirectory(path);
    // Once a DebugAllFlag line has switched it on, every later category line
    // gets debug, even when a further DebugAllFlag line switches it off again.
    bool debugAllLineSeen = false;
    std::string raw;
    while (std::getline(in, raw))
    {
        std::string line;
        line.reserve(raw.size());
        for (char c : raw)
            if (c != '\r' && c != '\n')
                line += c;
        // Lines hold at most 255 characters; the rest of a longer line is dropped.
        if (line.size() > kMaxLineLength)
            line.resize(kMaxLineLength);

        // Uses the same separators as SplitWords, so after this test words has at least one entry.
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        if (StartsWith(line, "//") || line[0] == '#')
            continue;

        std::vector<std::string> words = SplitWords(line);
        // A line needs exactly two words: an OutputFile path with a blank in it makes three and is
        // dropped with a warning. PERF_ lines are skipped without one, as PerfLogger reads those
        // itself.
        if (words.size() != 2)
        {
            if (!StartsWith(words[0], "PERF_"))
                ModuleOut() << "## WARNING : this line is ignored as not well-formed " << line << "\n";
            continue;
        }
        const std::string& key = words[0];
        const std::string& value = words[1];
        if (StartsWith(key, "PERF_"))
            continue;
        if (key == "OutputFile")
        {
            ModuleOut() << "## OutputFile : " << value << "\n";
            conf.outputFile = value;
            ExpandPathMacros(conf.outputFile, confDir);
            // With no separator left after macro expansion, a bare name such as "app.log" is
            // placed in the desktop folder; if that folder is not found, the name stays relative
            // to the working directory.
            if (conf.outputFile.find_first_of("/\\") == std::string::npos)
            {
                std::string desktop;
                if (Korvane::GetKnownFolderPath(Korvane::KnownFolderId::Desktop, desktop))
                    conf.outputFile = desktop + "/" + conf.outputFile;
            }
        }
        else if (key == "ExtendedFilename")
        {
            ModuleOut() << "## ExtendedFilename : " << value << "\n";
            // Rotation wins over the extended name whichever line comes first: this test covers a
            // LogRotate line seen earlier, and a positive LogRotate line clears a flag set before
            // it.
            if (conf.logRotate == 0)
                conf.extendedFilename = std::atoi(value.c_str()) > 0;
        }
        else if (key == "LogRotate")
        {
            ModuleOut() << "## LogRotate : " << value << "\n";
            conf.logRotate = std::atoi(value.c_str());
            if (conf.logRotate > 0)
                conf.extendedFilename = false;
        }
        else if (key == "LogInRelease")
        {
            ModuleOut() << "## LogInRelease : " << value << "\n";
            conf.logInRelease = std::atoi(value.c_str()) > 0;
        }
        else if (key == "LogOutputColors")
        {
            ModuleOut() << "## LogOutputColors : " << value << "\n";
            conf.logOutputColors = std::atoi(value.c_str()) > 0;
        }
        else if (key == "DebugAllFlag")
        {
            ModuleOut() << "## DebugAllFlag : " << value << "\n";
            conf.debugAllFlag = StrictInt(value) > 0;
            debugAllLineSeen = debugAllLineSeen || conf.debugAllFlag;
        }
        else if (key == "CsvFormat")
        {
            ModuleOut() << "## CsvFormat : " << value << "\n";
            conf.csvFormat = std::atoi(value.c_str()) > 0;
        }
        else
        {
            int32_t level = debugAllLineSeen ? kLogDebug : GetLevelFromName(value);
            // try_emplace keeps the level already stored, so the first line of a repeated category
            // counts, whereas a repeated OutputFile takes its last line.
            conf.categories.try_emplace(key, level);
        }
    }
    return conf;
}

// Settings change only when the conf file opens; otherwise the earlier ones stay. The output file
// is opened again in either case, so an override works without a conf file.
void CLog::LoadConf(const std::string& path, const std::string& outputOverride, bool reportMissing)
{
    ModuleOut().setf(std::ios::left, std::ios::adjustfield);
    bool applied = false;
    if (path.empty())
    {
        ModuleOut() << "#### Log conf file empty." << "\n";
    }
    else
    {
        std::ifstream probe(Korvane::Platform::ToNativePath(path));
        if (!probe.is_open())
        {
            if (reportMissing)
                ModuleOut() << "Conf file " << path << " not found." << "\n";
        }
        else
        {
            probe.close();
            Conf conf = ParseConfFile(path);
            {
                std::unique_lock<std::shared_mutex> write(mTableLock);
                mCategories = std::move(conf.categories);
            }
            {
                // This block must end before OpenOutputFile, which takes mOutputLock itself; one
                // thread must not lock a std::mutex twice.
                std::lock_guard<std::mutex> out(mOutputLock);
                CloseOutputFileLocked();
            }
            mOutputFileName = conf.outputFile;
            mLogRotate = conf.logRotate;
            mExtendedFilename = conf.extendedFilename;
            mLogOutputColors.store(conf.logOutputColors);
            mCsvFormat.store(conf.csvFormat);
            mDebugAllFlag.store(conf.debugAllFlag);
            mLogInRelease.store(conf.logInRelease);
            applied = true;
        }
    }
    if (applied && mLogInRelease.load() && mConsoleAttached == 0)
    {
        Korvane::Platform::DebugOutput("InitLog");
        mConsoleAttached = Korvane::Platform::AttachConsole() ? 1 : 0;
    }
    if (!outputOverride.empty())
        mOutputFileName = outputOverride;
    // OpenOutputFile alters the string it gets. Passing a copy keeps mOutputFileName free of the
    // index or time suffix, which would otherwise pile up when the log is opened again.
    std::string name = mOutputFileName;
    OpenOutputFile(name, mExtendedFilename, mLogRotate);
}

void CLog::OpenOutputFile(std::string& path, bool extended, int32_t rotate)
{
    if (!path.empty())
    {
        // Each open moves on to the next of "rotate" files. For "app.log" with rotate 3 the
        // counter lives in "app_N.log": a stored 1 selects "app_2.log", a stored 2 wraps to
        // "app_0.log", and a missing, unreadable or negative counter starts at 0.
        if (rotate > 0)
        {
            size_t at = RotationInsertPoint(path);
            std::string counterPath = path;
            counterPath.insert(at, "_N");
            int64_t index = 0;
            {
                std::ifstream counter(Korvane::Platform::ToNativePath(counterPath));
                long long previous = 0;
                // previous % rotate first: a counter of the largest value
                // must not overflow into a negative file number.
                if (counter >> previous && previous >= 0)
                    index = (previous % rotate + 1) % rotate;
            }
            {
                std::ofstream counter(Korvane::Platform::ToNativePath(counterPath), std::ios::trunc);
                counter << index;
            }
            path.insert(at, "_" + std::to_string(index));
        }
        else if (extended)
        {
            path += StartTimeSuffix(mStartTime);
        }
    }
    std::lock_guard<std::mutex> out(mOutputLock);
    CloseOutputFileLocked();
    if (path.empty())
        return;
    mOutputStream.open(Korvane::Platform::ToNativePath(path), std::ios::out | std::ios::trunc);
    if (!mOutputStream.is_open())
    {
        // Drops the fail bit of the failed open. ModuleOut keeps the buffer it has, so logging
        // goes on without the file.
        mOutputStream.clear();
        return;
    }
    mOutputRedirected.store(true);
    // Written and flushed while the old buffer is still in place, so the old target tells where
    // the output went; the next message is the first one in the new file.
    ModuleOut() << "#### Redirect stdout to file " << path << "\n";
    ModuleOut().flush();
    // ModuleOut only borrows this buffer: mOutputStream must stay alive and open for as long as
    // the redirection lasts.
    ModuleOut().rdbuf(mOutputStream.rdbuf());
    ModuleOut() << "#### Stdout redirected to file " << path << "\n";
    ModuleOut().flush();
}

BASICTOOLS_COPY_END
