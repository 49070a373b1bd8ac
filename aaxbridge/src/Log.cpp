/*
 * Reads the logging configuration, builds the sinks from it and decides which messages pass. Init
 * reads the main file, merges a user file lying beside it, publishes the settings, sets up the
 * sinks and publishes the category filter last. Settings and filters are immutable once published
 * and are kept in lists, so logging threads read them through atomic pointers without taking the
 * init lock. Two readers, one for TOML and one for a line format, produce the same Settings type.
 * The rest builds file names and the texts for traces and assertions.
 */
#include "Log.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <algorithm>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include <toml++/toml.h>

#include <spdlog/async.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/ansicolor_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/daily_file_sink.h>

#include "LogFormatters.h"
#include "platform/Console.h"
#include "LoggerRegistry.h"
#include "PathTools.h"
#include "platform/PathConversion.h"
#include "platform/KnownFolders.h"

namespace Korvane::CLogConfig {

namespace {

// Bytes go through unsigned char because tolower is undefined for negative values. Used for
// comparing level names and file extensions without regard to case.
std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Like the standard string-to-int conversion: a leading number, else the
// fallback.
int32_t Number(const std::string& text, int32_t fallback, bool* ok = nullptr)
{
    // strtol sets errno on overflow but never clears it, so an old error would make a good number
    // look bad.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // "12abc" gives 12, "abc" gives the fallback. The range test is needed because long can be
    // wider than 32 bits, where 3000000000 converts without an error and only this test turns it
    // down.
    const bool good = end != text.c_str() && errno == 0 && v >= INT32_MIN && v <= INT32_MAX;
    if (ok != nullptr)
        *ok = good;
    return good ? static_cast<int32_t>(v) : fallback;
}

// Expands a folder macro, then puts a bare file name on the desktop: "bridge.log" becomes the
// desktop folder plus "/bridge.log". The separator test comes after the expansion, so a path that
// got its folder from a macro stays where it is. A macro that can't be expanded leaves the text as
// it was.
void ResolveOutput(std::string& path, const std::string& configPath)
{
    ExpandPathMacros(path, Korvane::Platform::ToNativePath(Korvane::GetDirectory(configPath)));
    if (path.find('/') == std::string::npos && path.find('\\') == std::string::npos)
    {
        std::string desktop;
        Korvane::GetKnownFolderPath(Korvane::Platform::KnownFolder::Desktop, desktop);
        path = desktop + "/" + path;
    }
}

// The verbose echo of one value a reader took from a file.
void Echo(bool verbose, const char* key, const std::string& value)
{
    if (verbose)
        std::cout << "## " << key << " : " << value << std::endl;
}

void EchoCategory(bool verbose, const std::string& name, const std::string& level, size_t width)
{
    if (!verbose)
        return;
    // Pads short names so that the levels line up in a column; names of the full width or longer
    // are printed uncut.
    std::string padded = name;
    if (padded.size() < width)
        padded.append(width - padded.size(), ' ');
    std::cout << "## Category : " << padded << " level : " << level << std::endl;
}

// Reads one key and one value per line. A known key sets a field, and a repeated one overwrites
// it; another word counts as a category with its level. A file that can't be opened gives the
// default settings.
Settings ReadLineFormat(const std::string& path, bool verbose)
{
    Settings settings;
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        if (verbose)
            std::cout << "## ERROR: Failed to open file: " << path << std::endl;
        return settings;
    }
    // Lives beside the settings because it acts while reading: only categories after the
    // DebugAllFlag line are forced to debug. "process error" above "DebugAllFlag 1" keeps error;
    // below it, it is stored as debug.
    int32_t allDebug = 0;
    std::string line;
    while (std::getline(in, line))
    {
        std::string clean;
        // getline removes the line feed only, so a file with Windows line ends would leave a
        // carriage return at the end of the value.
        for (char c : line)
            if (c != '\r' && c != '\n')
                clean.push_back(c);
        if (clean.size() > 255)
            clean.resize(255);
        // A comment mark counts only at the very start of the line, before blanks are taken out.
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
        // The last word has no blank after it, so it is still waiting here when the loop ends.
        if (!token.empty())
            tokens.push_back(std::move(token));
        // Blank lines and keys starting with "PERF_" are passed over without the warning given
        // below.
        if (tokens.empty() || tokens[0].rfind("PERF_", 0) == 0)
            continue;
        // Blanks separate words and there is no quoting, so an output path with a blank in it
        // makes three words and its line is ignored.
        if (tokens.size() != 2)
        {
            if (verbose)
                std::cout << "## WARNING : this line is ignored as not well-formed " << clean << std::endl;
            continue;
        }
        const std::string& key = tokens[0];
        const std::string& value = tokens[1];
        static constexpr const char* kKeys[] = {"OutputFile",    "ExtendedFilename", "LogRotate",
                                                "LogInRelease",  "LogOutputColors",  "CsvFormat",
                                                "DebugAllFlag",  "AsyncLogging",     "DailyFileSink",
                                                "DailyRotationHour", "DailyRotationMinute"};
        // The table only decides whether the value is echoed here; other words are echoed as
        // categories further down. A new setting needs an entry here as well as its own branch.
        if (std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys))
            Echo(verbose, key.c_str(), value);
        if (key == "OutputFile")
        {
            settings.outputFile = value;
            ResolveOutput(settings.outputFile, path);
        }
        else if (key == "ExtendedFilename")
        {
            // Rotation wins over the extended name in either order: a rotation read earlier blocks
            // this key, and one read later switches the extended name off.
            if (settings.logRotate == 0)
                settings.extendedFilename = Number(value, 0) > 0;
        }
        else if (key == "LogRotate")
        {
            settings.logRotate = Number(value, 0);
            if (settings.logRotate > 0)
                settings.extendedFilename = false;
        }
        else if (key == "LogInRelease")
            settings.logInRelease = Number(value, 0) > 0;
        else if (key == "LogOutputColors")
        {
            bool ok = false;
            const int32_t n = Number(value, 1, &ok);
            // Stored as 1 for on and 2 for off, because the merge takes 0 to mean that the user
            // file gave nothing. Text that isn't a number counts as on.
            settings.logOutputColors = !ok || n >= 1 ? 1 : 2;
        }
        else if (key == "DebugAllFlag")
        {
            allDebug = Number(value, 0);
            settings.debugAllFlag = allDebug > 0;
        }
        else if (key == "CsvFormat")
            settings.csvFormat = Number(value, 0) > 0;
        else if (key == "AsyncLogging")
            settings.asyncLogging = Number(value, 0) > 0;
        else if (key == "DailyFileSink")
            settings.dailyFileSink = Number(value, 0) > 0;
        else if (key == "DailyRotationHour")
        {
            const int32_t n = Number(value, 0);
            // An hour outside 0 to 23 falls back to midnight, so 24 is stored as 0.
            settings.dailyRotationHour = n >= 0 && n <= 23 ? n : 0;
        }
        else if (key == "DailyRotationMinute")
        {
            const int32_t n = Number(value, 0);
            settings.dailyRotationMinute = n >= 0 && n <= 59 ? n : 0;
        }
        else
        {
            EchoCategory(verbose, key, value, 12);
            // The first line for a category wins, unlike the settings above, where the last one
            // does.
            if (settings.categories.find(key) == settings.categories.end())
                settings.categories.emplace(key, allDebug >= 1 ? kLogDebug : GetLevelFromName(value));
        }
    }
    return settings;
}

// A missing node and types other than boolean and integer count as false; any integer but 0 is
// true.
bool TomlBool(const toml::node* node)
{
    if (node == nullptr)
        return false;
    if (const auto* b = node->as_boolean())
        return b->get();
    if (const auto* i = node->as_integer())
        return i->get() != 0;
    return false;
}

// Accepts integers, whole floating-point values and booleans: 3.0 gives 3 and true gives 1. A
// fraction such as 3.5, a value out of range, text or a missing node gives 0.
int32_t TomlInt(const toml::node* node)
{
    if (node == nullptr)
        return 0;
    if (const auto* i = node->as_integer())
        return i->get() >= INT32_MIN && i->get() <= INT32_MAX ? static_cast<int32_t>(i->get()) : 0;
    if (const auto* f = node->as_floating_point())
    {
        const double v = f->get();
        // All the tests come before the cast, since converting a non-finite or out-of-range double
        // to an integer is undefined.
        return std::isfinite(v) && std::floor(v) == v && v >= INT32_MIN && v <= INT32_MAX ? static_cast<int32_t>(v)
                                                                                           : 0;
    }
    if (const auto* b = node->as_boolean())
        return b->get() ? 1 : 0;
    return 0;
}

// Both tables are optional. A file that can't be parsed is reported on the error stream and gives
// the default settings, so the caller sees no difference from an empty file.
Settings ReadToml(const std::string& path, bool verbose)
{
    Settings settings;
    toml::table root;
    try
    {
        root = toml::parse_file(path);
    }
    catch (const toml::parse_error& e)
    {
        std::fprintf(stderr, "Error parsing TOML file '%s': %s\n", path.c_str(), std::string(e.description()).c_str());
        return settings;
    }
    if (const toml::table* logging = root["logging"].as_table())
    {
        const toml::table& t = *logging;
        const auto echoNumber = [verbose](const char* key, int64_t value) { Echo(verbose, key, std::to_string(value)); };
        if (const toml::node* n = t.get("output_file"))
        {
            settings.outputFile = n->is_string() ? n->as_string()->get() : std::string();
            Echo(verbose, "OutputFile", settings.outputFile);
            ResolveOutput(settings.outputFile, path);
        }
        if (const toml::node* n = t.get("log_rotate"))
        {
            // Taken by key, not in file order, so the rotation is known before the extended name
            // is looked at, wherever the two stand in the file.
            settings.logRotate = TomlInt(n);
            echoNumber("LogRotate", settings.logRotate);
            if (settings.logRotate > 0)
                settings.extendedFilename = false;
        }
        if (settings.logRotate == 0)
            if (const toml::node* n = t.get("extended_filename"))
            {
                settings.extendedFilename = TomlBool(n);
                echoNumber("ExtendedFilename", settings.extendedFilename ? 1 : 0);
            }
        if (const toml::node* n = t.get("log_in_release"))
        {
            settings.logInRelease = TomlBool(n);
            echoNumber("LogInRelease", settings.logInRelease ? 1 : 0);
        }
        if (const toml::node* n = t.get("log_output_colors"))
        {
            // The same coding as in the line format: 1 for on, 2 for off. A value that is neither
            // boolean nor integer counts as on.
            settings.logOutputColors = !n->is_boolean() && !n->is_integer() ? 1 : (TomlBool(n) ? 1 : 2);
            echoNumber("LogOutputColors", settings.logOutputColors == 1 ? 1 : 0);
        }
        // A missing key still writes the field, as false; only the echo depends on the key being
        // there.
        const auto flag = [&](const char* tomlKey, const char* key, bool& field) {
            const toml::node* n = t.get(tomlKey);
            field = TomlBool(n);
            if (n != nullptr)
                echoNumber(key, field ? 1 : 0);
        };
        flag("csv_format", "CsvFormat", settings.csvFormat);
        flag("debug_all_flag", "DebugAllFlag", settings.debugAllFlag);
        flag("async_logging", "AsyncLogging", settings.asyncLogging);
        flag("daily_file_sink", "DailyFileSink", settings.dailyFileSink);
        const int32_t hour = TomlInt(t.get("daily_rotation_hour"));
        settings.dailyRotationHour = hour >= 0 && hour <= 23 ? hour : 0;
        // The echo shows the hour as TomlInt read it, while the stored value has been limited: for
        // 30 it prints 30 and keeps 0.
        if (t.get("daily_rotation_hour") != nullptr)
            echoNumber("DailyRotationHour", hour);
        const int32_t minute = TomlInt(t.get("daily_rotation_minute"));
        settings.dailyRotationMinute = minute >= 0 && minute <= 59 ? minute : 0;
        if (t.get("daily_rotation_minute") != nullptr)
            echoNumber("DailyRotationMinute", minute);
    }
    if (const toml::table* categories = root["categories"].as_table())
        for (const auto& [key, value] : *categories)
        {
            const std::string name(key.str());
            const std::string level = value.is_string() ? value.as_string()->get() : std::string();
            EchoCategory(verbose, name, level, 0);
            if (settings.categories.find(name) != settings.categories.end())
                continue;
            // The debug flag has been read by now, so it covers each category here, whatever the
            // order of the tables in the file.
            settings.categories.emplace(name, settings.debugAllFlag ? kLogDebug : GetLevelFromName(level));
        }
    return settings;
}

} // namespace

// The position in the table is the enum value, so the names have to stay in the order of
// ELogLevel: "Warning" is found at 3. An unknown or empty name is reported on standard output and
// taken as error.
ELogLevel GetLevelFromName(std::string_view name)
{
    static constexpr std::string_view kNames[] = {"debug", "info", "notice", "warning", "error", "except", "assert"};
    const std::string lower = Lower(name);
    for (int32_t i = 0; i < 7; ++i)
        if (lower == kNames[i])
            return static_cast<ELogLevel>(i);
    std::printf("Log level %.*s not existing.\n", static_cast<int>(name.size()), name.data());
    return kLogError;
}

// Chooses by the extension in any letter case: "log.TOML" gets the TOML reader, "log.conf" the
// line reader. A name that starts with a dot, such as ".toml", has no extension in this sense and
// goes to the line reader.
std::shared_ptr<IConfigReader> CreateConfigReader(const std::string& path)
{
    const std::string name = Korvane::GetFileName(Korvane::ToTextPath(path));
    const size_t dot = name.find_last_of('.');
    if (!name.empty() && name[0] != '.' && dot != std::string::npos && Lower(name.substr(dot + 1)) == "toml")
        return std::make_shared<TomlConfigReader>();
    return std::make_shared<CustomFormatConfigReader>();
}

Settings ReadLogConfig(const std::string& path)
{
    return CreateConfigReader(path)->Read(path, false);
}

} // namespace Korvane::CLogConfig

namespace Korvane {

CLogConfig::Settings TomlConfigReader::Read(const std::string& path, bool verbose)
{
    return CLogConfig::ReadToml(path, verbose);
}

CLogConfig::Settings CustomFormatConfigReader::Read(const std::string& path, bool verbose)
{
    return CLogConfig::ReadLineFormat(path, verbose);
}

} // namespace Korvane

namespace Korvane::CLogConfig {

// Looks in the main file's own folder and returns the first name that exists, trying the main
// file's extension first. For "log.toml" that is "loguser.toml", then "loguser.conf". An empty
// result means there is no user file.
std::string FindUserLogConfig(const std::string& mainPath)
{
    if (mainPath.empty())
        return {};
    const std::string folder = Korvane::Platform::ToNativePath(Korvane::GetDirectory(mainPath));
    const std::string name = Korvane::GetFileName(Korvane::ToTextPath(mainPath));
    const size_t dot = name.find_last_of('.');
    // The dot is part of the extension here, so it can be appended to "loguser" directly.
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    std::vector<std::string> candidates;
    if (!extension.empty())
        candidates.push_back(folder + "/loguser" + extension);
    candidates.push_back(folder + "/loguser.conf");
    candidates.push_back(folder + "/loguser.toml");
    struct stat st{};
    for (const std::string& c : candidates)
        if (::stat(c.c_str(), &st) == 0)
            return c;
    return {};
}

// Lays the user's settings over the base. Numbers and the output file use zero or empty for "not
// given", so a 0 in the user file keeps the base's value: a base hour of 5 isn't reset to midnight
// that way. Categories are replaced one by one, and those the user file doesn't name stay.
Settings MergeLogSettings(const Settings& base, const Settings& user)
{
    Settings out = base;
    for (const auto& [name, level] : user.categories)
        out.categories[name] = level;
    if (!user.outputFile.empty())
        out.outputFile = user.outputFile;
    if (user.logRotate != 0)
        out.logRotate = user.logRotate;
    if (user.logOutputColors != 0)
        out.logOutputColors = user.logOutputColors;
    if (user.dailyRotationHour != 0)
        out.dailyRotationHour = user.dailyRotationHour;
    if (user.dailyRotationMinute != 0)
        out.dailyRotationMinute = user.dailyRotationMinute;
    // This one works the other way round from the flags below: the user file can switch the
    // extended name off but not on.
    if (!user.extendedFilename)
        out.extendedFilename = false;
    // Combined by or, so a user file can switch these on but can't switch off what the base has
    // on.
    out.logInRelease = out.logInRelease || user.logInRelease;
    out.csvFormat = out.csvFormat || user.csvFormat;
    out.debugAllFlag = out.debugAllFlag || user.debugAllFlag;
    out.asyncLogging = out.asyncLogging || user.asyncLogging;
    out.dailyFileSink = out.dailyFileSink || user.dailyFileSink;
    return out;
}

// Replaces the first macro only; a second one stays in the text. Text without a complete "${...}"
// is left alone and counts as success. False means an unknown macro or a folder that couldn't be
// found, and the path is then unchanged.
bool ExpandPathMacros(std::string& path, const std::string& configFolder)
{
    const size_t open = path.find("${");
    if (open == std::string::npos)
        return true;
    const size_t close = path.find('}', open);
    if (close == std::string::npos)
        return true;
    // The token includes both braces, so replacing it by its length removes the whole macro:
    // "${CONF_DIR}/a.log" with "/opt/conf" becomes "/opt/conf/a.log".
    const std::string token = path.substr(open, close - open + 1);
    std::string folder;
    bool found = true;
    if (token == "${DESKTOP_DIR}")
        found = Korvane::GetKnownFolderPath(Korvane::Platform::KnownFolder::Desktop, folder);
    else if (token == "${DOWNLOADS_DIR}")
        found = Korvane::GetKnownFolderPath(Korvane::Platform::KnownFolder::Downloads, folder);
    else if (token == "${USER_DIR}")
        found = Korvane::GetKnownFolderPath(Korvane::Platform::KnownFolder::Profile, folder);
    else if (token == "${CONF_DIR}")
        folder = configFolder;
    else
        return false;
    if (!found)
        return false;
    path.replace(open, token.size(), folder);
    return true;
}

} // namespace Korvane::CLogConfig

namespace {

// The console sink on the process's standard output; the formatter writes
// the colour escapes itself.
spdlog::sink_ptr MakeConsoleSink()
{
    return std::make_shared<spdlog::sinks::ansicolor_stdout_sink_mt>(spdlog::color_mode::never);
}

} // namespace

// Remembers the stream buffer before a console can be attached, so that Restore has the host's own
// one to put back.
CLog::ConsoleGuard::ConsoleGuard() : savedOutputBuffer(std::cout.rdbuf()) {}

void CLog::ConsoleGuard::Restore()
{
    if (restored)
        return;
    // Set before the console test, so a later call does nothing in either case.
    restored = true;
    // Only a console this logger took changed the standard streams; without
    // one they stay as the host left them. Code pages are a Windows
    // console's; this build saves none.
    if (!consoleAttached)
        return;
    std::cout.rdbuf(savedOutputBuffer);
    Korvane::Platform::ReleaseConsole();
}

// Publishes default settings and a default filter at once, so the atomic pointers lead to valid
// objects even before Init has run.
CLog::CLog()
{
    mStartSeconds = static_cast<int64_t>(std::time(nullptr));
    mStartTicks = Korvane::SpdlogWrapper::NowTicks();
    mAllSettings.push_back(std::make_unique<const Korvane::CLogConfig::Settings>());
    mSettings.store(mAllSettings.back().get());
    mFilters.push_back(std::make_unique<const CategoryFilter>());
    mFilter.store(mFilters.back().get());
    mRegistry = std::make_unique<Korvane::LoggerRegistry>();
    // The console sink from the start; nothing reaches it while logging is off.
    mRegistry->SetSinks({MakeConsoleSink()});
    Korvane::LoggerRegistry::ClearThreadCache();
}

CLog::~CLog() = default;

// Flushes the loggers before the console is given back, while their output still has somewhere to
// go.
void CLog::OnRetired()
{
    for (const auto& [name, logger] : mRegistry->Current().loggers)
        logger->flush();
    mConsoleGuard.Restore();
}

const Korvane::CLogConfig::Settings& CLog::GetSettings() const
{
    // The acquire load pairs with the release store in PublishSettings. The reference stays valid
    // after newer settings are published, because the older objects are kept.
    return *mSettings.load(std::memory_order_acquire);
}

void CLog::InitLog(const std::string& configPath, const std::string& overrideOutput)
{
    GetInstance().Init(configPath, overrideOutput);
}

void CLog::PublishSettings(Korvane::CLogConfig::Settings settings)
{
    // Stored in the list first, then made visible. Growing the list moves the owning pointers, not
    // the settings they own, so references handed out earlier still hold.
    mAllSettings.push_back(std::make_unique<const Korvane::CLogConfig::Settings>(std::move(settings)));
    mSettings.store(mAllSettings.back().get(), std::memory_order_release);
}

// Gathers what Enabled needs into one object, so that a reader never mixes old and new values. It
// copies mFileOpened and so has to be called after SetupSinks.
std::unique_ptr<const CLog::CategoryFilter> CLog::MakeCategoryFilter(const Korvane::CLogConfig::Settings& settings) const
{
    auto filter = std::make_unique<CategoryFilter>();
    filter->categories = settings.categories;
    // Applies to categories the configuration doesn't name: they log from warning upwards, or from
    // debug with the debug flag set.
    filter->defaultThreshold = settings.debugAllFlag ? kLogDebug : kLogWarning;
    filter->logInRelease = settings.logInRelease;
    filter->fileOpened = mFileOpened;
    return filter;
}

// May run many times, once per instance, and the lock keeps the runs apart. With an empty path or
// a missing file the settings published before stay in force, and the sinks and the filter are
// still rebuilt from them.
void CLog::Init(const std::string& configPath, const std::string& overrideOutput)
{
    std::lock_guard<std::mutex> lock(mInitMutex);
    if (configPath.empty())
        std::printf("#### Log conf file empty.\n");
    else if (!std::ifstream(configPath))
        std::printf("Conf file %s not found.\n", configPath.c_str());
    else
    {
        Korvane::CLogConfig::Settings read = Korvane::CLogConfig::ReadLogConfig(configPath);
        const std::string user = Korvane::CLogConfig::FindUserLogConfig(configPath);
        if (!user.empty())
            read = Korvane::CLogConfig::MergeLogSettings(read, Korvane::CLogConfig::ReadLogConfig(user));
        PublishSettings(std::move(read));
        // A release build that logs wants a console to show the lines in.
        if (GetSettings().logInRelease && !mConsoleGuard.consoleAttached)
        {
            Korvane::Platform::DebugOutput("InitLog");
            mConsoleGuard.consoleAttached = Korvane::Platform::AttachConsole();
            Korvane::Platform::SetUtf8Output();
        }
    }
    if (!overrideOutput.empty())
    {
        // Published settings are constant, so the override goes into a copy that is published as a
        // newer version.
        Korvane::CLogConfig::Settings copy = GetSettings();
        copy.outputFile = overrideOutput;
        PublishSettings(std::move(copy));
    }
    // Fetched only now so that it includes the override; a reference taken earlier would still
    // show the older settings.
    const Korvane::CLogConfig::Settings& settings = GetSettings();
    SetupSinks(settings.outputFile, settings.extendedFilename, settings.logRotate);
    // Comes last: it carries the outcome of opening the file, and messages are judged by the new
    // rules only once the sinks are in place.
    mFilters.push_back(MakeCategoryFilter(settings));
    mFilter.store(mFilters.back().get(), std::memory_order_release);
}

void CLog::CreateAsyncThreadPool()
{
    // A queue of 8192 messages and one worker thread. With a single worker the messages are
    // written in the order they were queued. The two empty functions are the thread start and stop
    // callbacks.
    spdlog::init_thread_pool(8192, 1, [] {}, [] {});
}

// Builds a new sink list, with the console first and the file after it if there is a path. The
// sinks are replaced before the thread cache is cleared and the settings are applied.
void CLog::SetupSinks(const std::string& path, bool extended, int32_t rotate)
{
    const Korvane::CLogConfig::Settings& settings = GetSettings();
    if (settings.asyncLogging)
        CreateAsyncThreadPool();
    std::vector<spdlog::sink_ptr> sinks{MakeConsoleSink()};
    mFileOpened = false;
    if (!path.empty())
    {
        // Rotation takes precedence over the extended name. The extended form adds the start time
        // after the whole path, extension included, and that time is fixed per logger, so a second
        // Init arrives at the same name.
        std::string name = path;
        if (rotate > 0)
            name = MakeRotatingFileName(path, rotate);
        else if (extended)
            name = path + "_" + FormatStartTime(mStartSeconds);
        AddFileSink(name, sinks);
    }
    mRegistry->SetSinks(std::move(sinks));
    Korvane::LoggerRegistry::ClearThreadCache();
    mRegistry->ApplySettings(settings, 11);
}

void CLog::AddFileSink(const std::string& name, std::vector<spdlog::sink_ptr>& sinks)
{
    // Each instance reads the configuration again: the file it names is
    // kept open, and not truncated, while the name it resolves to stays the
    // same. A rotating name has moved on to its next index: that file is
    // opened, so the lines go where the counter says.
    const Korvane::CLogConfig::Settings& settings = GetSettings();
    // The suffix makes a daily file and a plain file of the same name count as different, so
    // switching between the two opens a new sink.
    const std::string key = name + (settings.dailyFileSink ? "|daily" : "");
    if (mFileSink != nullptr && key == mFileKey)
    {
        sinks.push_back(mFileSink);
        mFileOpened = true;
        return;
    }
    // Lines already given to the file left behind reach it now: its sink is
    // freed only when the module goes.
    if (mFileSink != nullptr)
        mFileSink->flush();
    try
    {
        // The members change only after the sink exists. If opening throws, the earlier sink and
        // its key remain for a later Init, though that sink isn't in the new list.
        spdlog::sink_ptr file = CreateFileSink(name, settings);
        sinks.push_back(file);
        mFileSink = file;
        mFileKey = key;
        mFileOpened = true;
    }
    catch (const spdlog::spdlog_ex&)
    {
        // Opening a file may fail without stopping the program: the console sink stays in the
        // list, and Enabled then lets messages through only if logInRelease is set.
        mFileOpened = false;
    }
}

spdlog::sink_ptr CLog::CreateFileSink(const std::string& name, const Korvane::CLogConfig::Settings& settings)
{
    // The name is printed before the file is opened, so it shows also when
    // opening fails.
    if (settings.dailyFileSink)
    {
        std::printf("#### Logging to daily rotating file %s (rotates at %d:%02d)\n", name.c_str(),
                    settings.dailyRotationHour, settings.dailyRotationMinute);
        std::fflush(stdout);
        // The last two arguments mean that an existing file is continued, not emptied, and that
        // old daily files aren't limited in number.
        return std::make_shared<spdlog::sinks::daily_file_sink_mt>(name, settings.dailyRotationHour,
                                                                   settings.dailyRotationMinute, false, 0);
    }
    std::printf("#### Logging to file %s\n", name.c_str());
    std::fflush(stdout);
    // True empties an existing file on opening, which is why AddFileSink reuses the sink while the
    // name stays the same.
    return std::make_shared<spdlog::sinks::basic_file_sink_mt>(name, true);
}

// Needs either logInRelease or an opened file; otherwise nothing is enabled at any level. After
// that the category's own threshold decides, or the default one. With the default of warning, info
// is refused and error passes.
bool CLog::Enabled(std::string_view category, ELogLevel level) const
{
    const CategoryFilter* filter = mFilter.load(std::memory_order_acquire);
    if (filter == nullptr || (!filter->logInRelease && !filter->fileOpened))
        return false;
    const auto it = filter->categories.find(category);
    const ELogLevel threshold = it != filter->categories.end() ? it->second : filter->defaultThreshold;
    return level >= threshold;
}

bool CLog::IsEnabled(std::string_view category, ELogLevel level)
{
    // Asks only for a logger that already exists, so the question itself doesn't create one;
    // without a logger the answer is false.
    const CLog* log = GetExisting();
    return log != nullptr && log->Enabled(category, level);
}

// Tests no threshold itself, so filtering has to happen before the call. Unlike IsEnabled, it
// creates the logger if there is none.
void CLog::Write(std::string_view category, ELogLevel level, const std::string& message)
{
    CLog& log = GetInstance();
    spdlog::logger* logger = log.mRegistry->GetLogger(category);
    // The text is passed as a view with its length and not as a format string, so braces in a
    // message are written as they are.
    logger->log(Korvane::ToSpdlogLevel(level), spdlog::string_view_t(message.data(), message.size()));
}

// Flushes first, so that the lines leading up to the failure are on their way before an exception
// leaves. It throws when the category's threshold is except or lower, which includes the default
// warning. True is returned only at the threshold assert, where except is refused and assert
// passes; with logging off it returns false.
bool CLog::AssertFailed(std::string_view category, const std::string& text)
{
    CLog& log = GetInstance();
    for (const auto& [name, logger] : log.mRegistry->Current().loggers)
        logger->flush();
    if (log.Enabled(category, kLogExcept))
        throw std::logic_error(text);
    return log.Enabled(category, kLogAssert);
}

// Keeps the last index used in a counter file beside the log. With "/tmp/a.log" and a count of 3
// the counter is "/tmp/a_N.log"; if it holds 2, the next index is (2 + 1) % 3 = 0 and the result
// is "/tmp/a_0.log". The count has to be above zero because of the division, and SetupSinks sees
// to that.
std::string CLog::MakeRotatingFileName(const std::string& path, int32_t count)
{
    size_t position = path.find_last_of('.');
    // A dot followed later by a separator belongs to a folder, as in "/my.dir/log". The index then
    // goes at the end of the path.
    if (position == std::string::npos || path.find_first_of("/\\", position) != std::string::npos)
        position = path.size();
    const std::string counterFile = path.substr(0, position) + "_N" + path.substr(position);
    int32_t index = 0;
    {
        // The inner block closes the reader before the same file is opened again for writing. A
        // counter file that is missing or unreadable leaves the index at 0.
        std::ifstream in(counterFile);
        long previous = 0;
        if (in && (in >> previous))
            index = static_cast<int32_t>((previous + 1) % count);
    }
    // Stores the index used this time, not the next one, so each call moves on by one, even if the
    // log file itself is never opened.
    std::ofstream(counterFile, std::ios::trunc) << index;
    return path.substr(0, position) + "_" + std::to_string(index) + path.substr(position);
}

// Turns local time into text for a file name, with the year first and the weekday dropped. "Tue
// Mar  5 14:07:09 YYYY" becomes "YYYY_Mar__5_14-07-09"; the double underscore comes from the blank
// that pads a one-digit day.
std::string CLog::FormatStartTime(int64_t secondsSince1970)
{
    const std::time_t t = static_cast<std::time_t>(secondsSince1970);
    std::tm local{};
    // The variant with a caller's buffer, since localtime shares one static result between
    // threads.
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local);
    std::string s = text;
    // Colons can't be used in Windows file names, and blanks would split the name where words are
    // separated by them.
    for (char& c : s)
        c = c == ' ' ? '_' : (c == ':' ? '-' : c);
    const size_t last = s.find_last_of('_');
    const std::string year = s.substr(last + 1);
    // The year has been saved, so it is cut off at the end here; the next step cuts the weekday
    // off at the front.
    s = s.substr(0, last);
    s = s.substr(s.find('_') + 1);
    return year + "_" + s;
}

// Keeps only the file's base name, whichever separator the path uses: "/src/a.cpp" and 12 give
// "a.cpp:12".
std::string CLog::Where(const char* file, int line)
{
    std::string_view f(file);
    const size_t slash = f.find_last_of("/\\");
    if (slash != std::string_view::npos)
        f = f.substr(slash + 1);
    return std::string(f) + ":" + std::to_string(line);
}

std::string CLog::Trace(const char* file, int line, const char* function)
{
    std::string_view fn(function);
    // Everything up to the last colon goes, so "AAXBridge_Parameters::Create" is shown as
    // "[Create]". A name without a colon is kept whole.
    const size_t colon = fn.find_last_of(':');
    if (colon != std::string_view::npos)
        fn = fn.substr(colon + 1);
    return Where(file, line) + " [" + std::string(fn) + "] ";
}

void CLog::ReportAssertion(std::string_view category, const std::string& condition, const char* file, int line,
                           const std::string& more)
{
    const std::string text =
        "assert fail  => " + condition + "\nat file : " + file + ":" + std::to_string(line) + "\n" + more;
    // Logged before AssertFailed is called, since that call may throw; the flush in it then covers
    // this message too.
    Log(category, kLogError, text);
    AssertFailed(category, text);
}
