// The AAX module's own logger, resource search and path tools, in temporary
// folders.
#include <atomic>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>
#include <spdlog/async.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>

#include "AAXBridge_Parameters.h"
#include "Log.h"
#include "LogFormatters.h"
#include "LoggerRegistry.h"
#include "PathTools.h"
#include "Resources.h"
#include "platform/Console.h"
#include "testsupport/TempFolder.h"

namespace {

std::string TempFolder()
{
    return Korvane::TestSupport::MakeTempFolder("aaxbridge_log");
}

// The stream is a temporary, so the file is flushed and closed at the end of that statement,
// before the path is returned. Callers can therefore pass Write(...) straight to something that
// reads the file. Binary mode keeps "\n" as one byte, and a file that already exists is replaced.
std::string Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// A file that cannot be opened reads as an empty string, not as an error. A check that some text
// is absent would then pass by itself, so the tests pair such checks with one for text that must
// be there.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A fresh logger configured from `text`.
void Configure(const std::string& text, const std::string& overrideOutput = "")
{
    // The old instance goes first so that no category, level or sink of an earlier configuration
    // carries over. Calling InitLog on a living instance is a second reading, a case of its own
    // that some tests want; those call InitLog directly.
    CSingleton<CLog>::DestroyInstance();
    CLog::InitLog(Write(TempFolder() + "/log.conf", text), overrideOutput);
}

TEST(BridgePathTools, FoldersNamesAndExtensions)
{
    struct Case
    {
        std::string path, directory, fileName, withoutExtension;
    };
    // Text paths as the base tools read them: '/' counts only for the folder,
    // which turns it into '\\'.
    for (const Case& c : {Case{"C:/A/B/", "C:\\A", "C:/A/B/", "C:/A/B/"}, Case{"file.txt", "", "file.txt", "file"},
                          Case{"C:\\A.B\\file", "C:\\A.B", "file", "C:\\A.B\\file"},
                          Case{"C:\\A\\B\\", "C:\\A", "", "C:\\A\\B\\"},
                          Case{"/A/B/", "\\A", "/A/B/", "/A/B/"},
                          Case{"\\x\\file.tar.gz", "\\x", "file.tar.gz", "\\x\\file.tar"}})
    {
        // A trailing separator belongs to the last folder: "C:\A\B\" gives the directory "C:\A"
        // and an empty file name. With '/' the file name is the whole text, as no '\' is found to
        // cut at. RemoveExtension drops one extension, "file.tar.gz" to "file.tar", and leaves
        // "C:\A.B\file" alone because that dot is in a folder name.
        EXPECT_EQ(Korvane::GetDirectory(c.path), c.directory) << c.path;
        EXPECT_EQ(Korvane::GetFileName(c.path), c.fileName) << c.path;
        EXPECT_EQ(Korvane::RemoveExtension(c.path), c.withoutExtension) << c.path;
    }
}

// Known folders come through the module's own look-up: the platform's
// answer when it fits a path buffer of 260 bytes; a longer one is refused,
// with the reason on the standard output, and leaves the out path alone.
TEST(BridgePathTools, KnownFolderPathsFitThePathBuffer)
{
    const char* saved = std::getenv("KORVANE_PROGRAMDATA");
    // setenv may invalidate the pointer getenv returned, so the text is copied before the variable
    // changes. Afterwards `saved` serves just to tell a variable that was unset from one that was
    // set, perhaps to an empty text.
    const std::string keep = saved != nullptr ? saved : "";
    const std::string folder = TempFolder();
    ::setenv("KORVANE_PROGRAMDATA", folder.c_str(), 1);
    std::string out = "unchanged";
    EXPECT_TRUE(Korvane::GetKnownFolderPath(Korvane::Platform::KnownFolder::ProgramData, out));
    EXPECT_EQ(out, folder);
    // The slash and 259 letters make 260 characters, which with the terminating zero is one byte
    // more than the buffer holds: the shortest path that must be refused.
    const std::string longer = "/" + std::string(259, 'a');
    ::setenv("KORVANE_PROGRAMDATA", longer.c_str(), 1);
    // The marker text is put back, since the successful call above overwrote it; otherwise an
    // untouched out path could not be told from one filled again.
    out = "unchanged";
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Korvane::GetKnownFolderPath(Korvane::Platform::KnownFolder::ProgramData, out));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "unchanged");
    // rfind with position 0 matches at the very start or not at all, so this is a prefix test. The
    // error number that follows is left open.
    EXPECT_EQ(printed.rfind("GetLastError after WideCharToMultiByte returned ", 0), 0u) << printed;
    // The environment belongs to the whole process, so later tests would see the changed folder.
    // The checks above are EXPECTs, which do not leave the test early, so this step is reached
    // even when one of them fails.
    if (saved != nullptr)
        ::setenv("KORVANE_PROGRAMDATA", keep.c_str(), 1);
    else
        ::unsetenv("KORVANE_PROGRAMDATA");
}

TEST(BridgeResources, SearchListOfAModulePath)
{
    // The order is the priority, since FindFile takes the first folder that holds the file. For
    // "/A/B/C/m.so" it runs from the module's folder through its resources, the parent's resources
    // and the parent to the grandparent's data, then to the product's folders under "/PD". Each
    // entry ends in '/', so a file name can be appended directly.
    EXPECT_EQ(Korvane::Resources::SearchFoldersFor("/A/B/C/m.so", "/PD", "m"),
              (std::vector<std::string>{"/A/B/C/", "/A/B/C/resources/", "/A/B/resources/", "/A/B/", "/A/data/resources/",
                                        "/PD/Korvane/m/", "/PD/Korvane/m/resources/"}));
}

TEST(BridgeResources, ProductNameOfAModulePath)
{
    struct Case {
        const char* path;
        const char* product;
    };
    // "Vintrix 3" maps to "Vintrix 4" with or without an extension, but "Vintrix 35" stays as it
    // is, so the whole name must match and not just its beginning. Just the last extension is
    // removed: "m.x.so" becomes "m.x".
    for (const Case& c : {Case{"/A/B/Vintrix 3.aaxplugin", "Vintrix 4"}, Case{"/A/B/Vintrix 3", "Vintrix 4"},
                          Case{"/A/B/Vintrix 35.so", "Vintrix 35"}, Case{"/A/B/Quirvel V.so", "Quirvel V"},
                          Case{"/A/B/m.x.so", "m.x"}})
        EXPECT_EQ(Korvane::Resources::ProductNameFor(c.path), c.product) << c.path;
}

TEST(BridgeResources, FindsInListOrderAndNeverInTheWorkingFolder)
{
    const std::string root = TempFolder();
    const std::string first = root + "/first/", second = root + "/second/", work = root + "/work/";
    // Everything below depends on these folders, hence ASSERT. The single quotes keep a path with
    // blanks as one argument for the shell.
    ASSERT_EQ(std::system(("mkdir -p '" + first + "' '" + second + "' '" + work + "'").c_str()), 0);
    // `first` stays empty for now, so the first search has to pass it by and reach `second`. The
    // copy in `work` is the bait: a search of the working folder would find it before either of
    // them.
    Write(second + "log.conf", "x");
    Write(work + "log.conf", "x");
    Write(work + "only-here.conf", "x");
    // chdir does not update the PWD variable, so after the change this still names the folder to
    // go back to at the end.
    const char* previous = std::getenv("PWD");
    ASSERT_EQ(::chdir(work.c_str()), 0);
    const Korvane::Resources& resources = Korvane::Resources::GetInstance();
    std::string folder;
    // An empty folder in the list would turn the name into a relative one, resolved against the
    // working folder. A hit there would come back as "" instead of `second`, so the folder check
    // below exposes it.
    EXPECT_TRUE(resources.FindFile("log.conf", folder, "", {"", first, second}));
    EXPECT_EQ(folder, second);
    // With the file now in both folders, the earlier entry has to win.
    Write(first + "log.conf", "x");
    EXPECT_TRUE(resources.FindFile("log.conf", folder, "", {"", first, second}));
    EXPECT_EQ(folder, first);
    // This file exists in `work` alone, so a true result could come from nowhere else. "./" spells
    // out the same working folder that "" implies.
    EXPECT_FALSE(resources.FindFile("only-here.conf", folder, "", {"", "./", first, second}))
        << "the working folder was searched";
    // An absolute name is only tested.
    EXPECT_TRUE(resources.FindFile(second + "log.conf", folder, first, {first}));
    // The folder comes back empty for an absolute name, so that folder plus name is still the
    // right path. `first` holds a log.conf too by now and must not be reported in its place.
    EXPECT_EQ(folder, "");
    EXPECT_FALSE(resources.FindFile(root + "/none.conf", folder, first, {first}));
    if (previous != nullptr)
    {
        ASSERT_EQ(::chdir(previous), 0);
    }
}

TEST(BridgeLog, NothingIsEnabledWithoutAConfiguration)
{
    // With no instance at all, even the highest level has to answer false rather than reach for a
    // logger.
    CSingleton<CLog>::DestroyInstance();
    for (ELogLevel level : {kLogDebug, kLogWarning, kLogError, kLogAssert})
        EXPECT_FALSE(CLog::IsEnabled("gui", level)) << level;
    // A regular file used as a folder makes the open fail for every user. Taking away write
    // permission would not stop a test run as root.
    const std::string blocker = Write(TempFolder() + "/a-file", "x");
    Configure("OutputFile " + blocker + "/sub/x.log\n");
    EXPECT_FALSE(CLog::IsEnabled("gui", kLogAssert)) << "an output file that cannot open turned logging on";
    EXPECT_FALSE(CLog::AssertFailed("gui", "condition"));
}

TEST(BridgeLog, CategoryThresholds)
{
    // The lines cover one rule each: the first "gui" line wins over the second, "DebugAllFlag 0"
    // leaves "midi info" as written, "PERF_x 1" creates no category, and a line of three tokens is
    // ignored.
    Configure("# comment\n// comment too\nLogInRelease 1\ngui error\ngui debug\nDebugAllFlag 0\nmidi info\n"
              "PERF_x 1\nthree tokens here\n");
    struct Case
    {
        const char* category;
        ELogLevel level;
        bool enabled;
    };
    // "other" is listed nowhere and shows the default threshold: a warning passes, a notice does
    // not. "PERF_x" behaves the same, which shows that its line set no level; read as a category
    // it could have let the notice through.
    for (const Case& c : {Case{"gui", kLogInfo, false}, Case{"gui", kLogError, true}, Case{"midi", kLogInfo, true},
                          Case{"midi", kLogDebug, false}, Case{"other", kLogWarning, true},
                          Case{"other", kLogNotice, false}, Case{"PERF_x", kLogNotice, false}})
        EXPECT_EQ(CLog::IsEnabled(c.category, c.level), c.enabled) << c.category << " " << c.level;
    // The flag also reaches categories the file does not list, and it beats the explicit "late
    // error" that follows it.
    Configure("LogInRelease 1\nDebugAllFlag 1\nlate error\n");
    EXPECT_TRUE(CLog::IsEnabled("unlisted", kLogDebug));
    EXPECT_TRUE(CLog::IsEnabled("late", kLogDebug)) << "categories after DebugAllFlag 1 are at debug";
    CSingleton<CLog>::DestroyInstance();
}

// A configuration that logs in release takes a console once, with UTF-8
// output; the logger's end gives back a console it took, with the standard
// output stream's buffer as it found it, and leaves the streams alone when
// it took none.
TEST(BridgeLog, LoggingInReleaseTakesAConsoleThatTheLoggersEndGivesBack)
{
    struct Case
    {
        // With a failing attach the logger owns no console, so its end must release nothing.
        bool attachSucceeds;
        int releases;
    };
    for (const Case& c : {Case{true, 1}, Case{false, 0}})
    {
        SCOPED_TRACE(c.attachSucceeds);
        Korvane::Platform::SimulatedConsole console;
        console.attachSucceeds = c.attachSucceeds;
        // The simulated console is a local of this loop pass. It has to be unregistered before the
        // pass ends, and after the logger that may still release it has gone.
        Korvane::Platform::SetSimulatedConsole(&console);
        std::streambuf* const before = std::cout.rdbuf();
        Configure("LogInRelease 0\n");
        // Nothing may be attached while release logging is off, which gives the counts below a
        // known start of zero.
        EXPECT_EQ(console.attaches, 0);
        Configure("LogInRelease 1\n");
        // This is a second reading on the living logger, not a new one. A console already held is
        // not taken again, so the count stays 1; after a failed attach the second reading tries
        // once more, which makes 2.
        CLog::InitLog(Write(TempFolder() + "/again.conf", "LogInRelease 1\n"), "");
        EXPECT_EQ(console.attaches, c.attachSucceeds ? 1 : 2) << "a console taken is kept";
        EXPECT_EQ(console.debugTexts.front(), "InitLog");
        EXPECT_GE(console.utf8Switches, 1);
        std::ostringstream elsewhere;
        // Another buffer is put into std::cout just before the logger ends, to tell the two cases
        // apart. A logger that took a console puts `before` back over it, while one that took none
        // must leave `elsewhere` in place.
        std::cout.rdbuf(elsewhere.rdbuf());
        CSingleton<CLog>::DestroyInstance();
        EXPECT_EQ(console.releases, c.releases);
        EXPECT_EQ(std::cout.rdbuf(), c.attachSucceeds ? before : elsewhere.rdbuf());
        // `elsewhere` dies at the end of this pass, so std::cout must stop using its buffer here,
        // whichever case ran.
        std::cout.rdbuf(before);
        Korvane::Platform::SetSimulatedConsole(nullptr);
    }
}

TEST(BridgeLog, OutputFileTakesTheLinesAndAnOverridePathWins)
{
    const std::string folder = TempFolder();
    // "ExtendedFilename 0" keeps the start time out of the file's name, so the test can open it by
    // the name it chose. The configured path is replaced altogether: the last check shows that no
    // file is even created there.
    Configure("ExtendedFilename 0\nOutputFile " + folder + "/configured.log\nfakehost info\n", folder + "/override.log");
    CLog::Log("fakehost", kLogInfo, "Loaded ", 3, " modules");
    CLog::Log("fakehost", kLogDebug, "not written");
    // The log is read after the logger has ended, so the checks do not depend on when a line is
    // flushed. The other file tests here keep the same order.
    CSingleton<CLog>::DestroyInstance();
    const std::string text = Read(folder + "/override.log");
    EXPECT_NE(text.find("fakehost"), std::string::npos) << text;
    EXPECT_NE(text.find("Loaded 3 modules"), std::string::npos) << text;
    EXPECT_EQ(text.find("not written"), std::string::npos) << text;
    EXPECT_FALSE(std::ifstream(folder + "/configured.log").good());
}

// A file-only configuration announces its file on the standard output before
// opening it: also when the folder cannot be written, and for a daily file
// with its rotation time.
TEST(BridgeLog, TheOutputFileIsAnnouncedEvenWhenItCannotBeOpened)
{
    const std::string folder = TempFolder();
    struct Case
    {
        std::string conf, printed;
        bool opened;
    };
    // The parent "folder" of the first case is a regular file, so the open must fail while the
    // announcement still appears. In the second case hour 3 and minute 5 print as "3:05": the
    // minute is padded to two digits, the hour is not.
    const std::string blocked = folder + "/blocked";
    Write(blocked, "a file, not a folder");
    for (const Case& c :
         {Case{"ExtendedFilename 0\nOutputFile " + blocked + "/x.log\n", "#### Logging to file " + blocked + "/x.log\n",
               false},
          Case{"ExtendedFilename 0\nDailyFileSink 1\nDailyRotationHour 3\nDailyRotationMinute 5\nOutputFile " + folder +
                   "/day.log\n",
               "#### Logging to daily rotating file " + folder + "/day.log (rotates at 3:05)\n", true}})
    {
        // The announcement is printed inside InitLog, so the capture has to start before
        // Configure.
        testing::internal::CaptureStdout();
        Configure(c.conf);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.printed), std::string::npos) << out;
        // "x" is not listed, and an error passes the default threshold. The answer therefore
        // depends on whether a file was opened, which makes it a probe for that.
        EXPECT_EQ(CLog::IsEnabled("x", kLogError), c.opened) << c.conf;
    }
    CSingleton<CLog>::DestroyInstance();
}

// A line goes to the console as well as to the configured file, whether or
// not the configuration logs in release.
TEST(BridgeLog, ALineReachesTheConsoleBesideTheFile)
{
    const std::string folder = TempFolder();
    // The capture starts before the logger exists, so that a console output set up during
    // Configure already writes into it.
    testing::internal::CaptureStdout();
    Configure("ExtendedFilename 0\nOutputFile " + folder + "/both.log\n");
    CLog::Log("x", kLogError, "written both ways");
    CSingleton<CLog>::DestroyInstance();
    // The C library may still hold text in its stdout buffer; it is pushed out before the capture
    // is read.
    std::fflush(stdout);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("written both ways"), std::string::npos) << printed;
    const std::string text = Read(folder + "/both.log");
    EXPECT_NE(text.find("written both ways"), std::string::npos) << text;
}

// The parameters object's creation is an error-level line: a configuration
// that lists no category still shows it.
TEST(BridgeLog, ParametersCreationShowsAtTheUsualThreshold)
{
    const std::string folder = TempFolder();
    Configure("ExtendedFilename 0\nOutputFile " + folder + "/create.log\n");
    // The new object belongs to the caller and is deleted at once, as the test wants just the line
    // that Create writes.
    delete AAXBridge_Parameters::Create();
    CSingleton<CLog>::DestroyInstance();
    const std::string text = Read(folder + "/create.log");
    EXPECT_NE(text.find("AAXBridge_Parameters::Create"), std::string::npos) << text;
}

TEST(BridgeLog, AssertFailedThrowsOnlyAtExceptThreshold)
{
    // The three configurations give the three outcomes: with the category at debug the call
    // throws, at assert it returns true, and without logging it returns false. A threshold of
    // error throws as well, which the VST2 tests use for a bad parameter index.
    Configure("LogInRelease 1\nDebugAllFlag 1\n");
    EXPECT_THROW(CLog::AssertFailed("fakehost", "inParamIndex == (int)info.id"), std::logic_error);
    Configure("LogInRelease 1\nfakehost assert\n");
    EXPECT_TRUE(CLog::AssertFailed("fakehost", "x"));
    Configure("LogInRelease 0\n");
    EXPECT_FALSE(CLog::AssertFailed("fakehost", "x"));
}

// One instance destroyed while another logs: the logger it replaces, and the
// category filter a new configuration replaces, stay valid for that thread.
TEST(BridgeLog, ReplacedLoggerOutlivesStatementsOfOtherThreads)
{
    const std::string folder = TempFolder();
    Configure("LogInRelease 0\nOutputFile " + folder + "/a.log\nmidi debug\n");
    std::atomic<bool> stop{false};
    std::atomic<long> written{0};
    // The lambda uses the locals by reference, so the thread must be joined before they go. No
    // ASSERT may stand between here and the join: leaving early would destroy a running
    // std::thread, which ends the process.
    std::thread other([&] {
        while (!stop.load())
        {
            CLog::Log("midi", kLogDebug, "CHandleMidi::PushInputMidiEvents kNoteOn - pitch:", 60);
            // This counts calls, not lines. Between DestroyInstance and InitLog there is no
            // logger, and a call made then has nowhere to write but must still return normally.
            ++written;
        }
    });
    // Each round gives the other thread a new chance to be in the middle of a statement while its
    // logger and category filter are replaced. What is tested is that it survives; the log's
    // content is not looked at.
    for (int i = 0; i < 50; ++i)
    {
        CSingleton<CLog>::DestroyInstance();
        CLog::InitLog(Write(folder + "/log.conf", "OutputFile " + folder + "/a.log\nmidi debug\n"), "");
    }
    stop.store(true);
    other.join();
    EXPECT_GT(written.load(), 0);
    CSingleton<CLog>::DestroyInstance();
}

// Every reading of the configuration moves a rotating name on to its next
// index, and the lines that follow go to that file; a plain name stays open.
TEST(BridgeLogConfig, AReadingAgainWritesToTheNextRotatingFile)
{
    const std::string folder = TempFolder();
    // "LogRotate 2" also switches the start time off, so the names are exactly turn_0.log and
    // turn_1.log although "ExtendedFilename 0" is not given.
    const std::string conf = Write(folder + "/log.conf", "LogInRelease 1\nLogRotate 2\nOutputFile " + folder +
                                                             "/turn.log\nx info\n");
    CSingleton<CLog>::DestroyInstance();
    CLog::InitLog(conf, "");
    CLog::Log("x", kLogInfo, "first reading");
    // The instance is not destroyed in between: the living logger itself has to move from
    // turn_0.log to turn_1.log.
    CLog::InitLog(conf, "");
    CLog::Log("x", kLogInfo, "second reading");
    CSingleton<CLog>::DestroyInstance();
    // The counter file keeps the index used last: 0 after the first reading, 1 after the second.
    EXPECT_EQ(Read(folder + "/turn_N.log"), "1");
    EXPECT_NE(Read(folder + "/turn_0.log").find("first reading"), std::string::npos);
    EXPECT_EQ(Read(folder + "/turn_0.log").find("second reading"), std::string::npos);
    EXPECT_NE(Read(folder + "/turn_1.log").find("second reading"), std::string::npos);

    const std::string plain = Write(folder + "/plain.conf", "LogInRelease 1\nExtendedFilename 0\nOutputFile " +
                                                                folder + "/kept.log\nx info\n");
    CLog::InitLog(plain, "");
    CLog::Log("x", kLogInfo, "before");
    // The second reading must not empty a file whose name did not change, or "before" would be
    // lost.
    CLog::InitLog(plain, "");
    CLog::Log("x", kLogInfo, "after");
    CSingleton<CLog>::DestroyInstance();
    const std::string kept = Read(folder + "/kept.log");
    EXPECT_NE(kept.find("before"), std::string::npos) << kept;
    EXPECT_NE(kept.find("after"), std::string::npos) << kept;
}

// Threads that meet a new category at the same time share one logger.
TEST(BridgeLoggerRegistry, ANewCategoryGetsOneLoggerWhateverTheThreads)
{
    Korvane::LoggerRegistry registry;
    // No sinks are needed, as the test compares logger pointers and writes nothing.
    registry.SetSinks({});
    // Each thread writes its own element and the vector is not resized, so no lock is needed. The
    // joins make the values visible to the checks.
    std::vector<spdlog::logger*> seen(8, nullptr);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] {
            ++ready;
            // This is a starting gate. Without it the first thread could create the logger before
            // the others are running, and the race would not take place. `i` is captured by value
            // because the loop goes on changing it.
            while (ready.load() < static_cast<int>(seen.size()))
                std::this_thread::yield();
            seen[i] = registry.GetLogger("midi");
        });
    for (auto& t : threads)
        t.join();
    // The map must hold "midi" before at() is used below, and more than one entry would already be
    // a failure.
    ASSERT_EQ(registry.Current().loggers.size(), 1u);
    for (spdlog::logger* logger : seen)
        EXPECT_EQ(logger, registry.Current().loggers.at("midi").get());
}

// A logger keeps up with the registry: its level, the line layout and the
// sinks set after it was made; and a thread's cache of a registry that went
// is not used by the next one.
TEST(BridgeLoggerRegistry, LoggersFollowLaterSettingsAndNewRegistries)
{
    const std::string folder = TempFolder();
    {
        Korvane::LoggerRegistry registry;
        auto first = std::make_shared<spdlog::sinks::basic_file_sink_mt>(folder + "/first.log", true);
        registry.SetSinks({first});
        // The registry owns the logger; this is a borrowed pointer. It is kept over the next two
        // changes on purpose, since the layout and the level must reach a logger that callers
        // already hold.
        spdlog::logger* logger = registry.GetLogger("gui");
        EXPECT_EQ(logger->level(), spdlog::level::debug) << "a category with no level is at debug";
        logger->info("plain line");
        registry.SetCsvFormat(true);
        logger->info("csv line");
        registry.SetCategoryLevel("gui", kLogError);
        EXPECT_EQ(logger->level(), spdlog::level::err);
        logger->info("below its level");
        auto second = std::make_shared<spdlog::sinks::basic_file_sink_mt>(folder + "/second.log", true);
        registry.SetSinks({second});
        // The logger is asked for again after the sinks change, and the old pointer is not used
        // any more.
        spdlog::logger* now = registry.GetLogger("gui");
        now->error("after the new sinks");
        EXPECT_EQ(now->level(), spdlog::level::err) << "the level survives new sinks";
        // The local shared pointers keep both sinks open, so nothing has closed the files yet;
        // without a flush the reads below could miss lines.
        first->flush();
        second->flush();
        const std::string one = Read(folder + "/first.log");
        EXPECT_NE(one.find("\u2502 plain line\n"), std::string::npos) << one;
        EXPECT_NE(one.find(",gui,info,\"csv line\"\n"), std::string::npos) << one;
        EXPECT_EQ(one.find("after the new sinks"), std::string::npos) << one;
        EXPECT_EQ(one.find("below its level"), std::string::npos) << one;
        EXPECT_NE(Read(folder + "/second.log").find(",gui,error,\"after the new sinks\""), std::string::npos);
    }
    // The new registry uses the same category name on the same thread, so a stale cache entry
    // would hand out the earlier logger. That one was left at error, so the debug level checked
    // below tells the two apart.
    Korvane::LoggerRegistry next;
    next.SetSinks({});
    spdlog::logger* fresh = next.GetLogger("gui");
    EXPECT_EQ(fresh, next.Current().loggers.at("gui").get());
    EXPECT_EQ(fresh->level(), spdlog::level::debug) << "the earlier registry's logger was used";
}

TEST(BridgeLog, AsyncLoggingStartsTheLibrarysWorkerPool)
{
    // The library's worker pool is shared by the whole process. Dropping it first makes sure that
    // a pool seen later was started by this configuration and not by an earlier test.
    spdlog::details::registry::instance().set_tp(nullptr);
    Configure("LogInRelease 0\n");
    EXPECT_EQ(spdlog::thread_pool(), nullptr);
    Configure("LogInRelease 0\nAsyncLogging 1\n");
    EXPECT_NE(spdlog::thread_pool(), nullptr);
    // The logger ends before the pool is dropped, so no logger outlives the pool that would carry
    // its lines. Later tests then start without a pool again.
    CSingleton<CLog>::DestroyInstance();
    spdlog::details::registry::instance().set_tp(nullptr);
}

TEST(BridgeLogConfig, LineFormatRules)
{
    const std::string folder = TempFolder();
    // Several lines are deliberately odd. "LogRotate 3" overrides the later "ExtendedFilename 1",
    // the hour 24 and the minute -1 are out of range and become 0, and "OutputFile with space.log"
    // has three tokens, so the next OutputFile line is the one that counts.
    const auto settings = Korvane::CLogConfig::ReadLogConfig(Write(folder + "/log.conf",
        "gui debug\ngui error\nmidi error\nDebugAllFlag 1\nlate error\n   # not a comment here\n"
        "LogRotate 3\nExtendedFilename 1\nLogOutputColors x\nDailyRotationHour 24\nDailyRotationMinute -1\n"
        "OutputFile with space.log\nOutputFile ${CONF_DIR}/out.log\nwarn WARNING\n"));
    EXPECT_EQ(settings.categories.at("gui"), kLogDebug) << "the first line for a category wins";
    // "DebugAllFlag 1" acts from its own line onwards: "midi error" above it keeps its level,
    // while "late error" and "warn WARNING" below it end up at debug.
    EXPECT_EQ(settings.categories.at("midi"), kLogError);
    EXPECT_EQ(settings.categories.at("late"), kLogDebug);
    EXPECT_EQ(settings.categories.at("warn"), kLogDebug);
    EXPECT_EQ(settings.logRotate, 3);
    EXPECT_FALSE(settings.extendedFilename);
    EXPECT_EQ(settings.logOutputColors, 1);
    EXPECT_EQ(settings.dailyRotationHour, 0);
    EXPECT_EQ(settings.dailyRotationMinute, 0);
    EXPECT_EQ(settings.outputFile, folder + "/out.log");
    EXPECT_EQ(settings.categories.count("#"), 0u);
}

TEST(BridgeLogConfig, LevelNamesAndMacros)
{
    struct Case
    {
        const char* name;
        ELogLevel level;
    };
    // Level names are matched without regard to case, and an unknown name such as "loud" falls
    // back to error.
    for (const Case& c : {Case{"debug", kLogDebug}, Case{"WARNING", kLogWarning}, Case{"Assert", kLogAssert},
                          Case{"loud", kLogError}})
        EXPECT_EQ(Korvane::CLogConfig::GetLevelFromName(c.name), c.level) << c.name;
    std::string path = "${CONF_DIR}/x.log";
    EXPECT_TRUE(Korvane::CLogConfig::ExpandPathMacros(path, "/conf"));
    EXPECT_EQ(path, "/conf/x.log");
    path = "${NOPE}/x.log";
    // An unknown macro is a failure and leaves the path exactly as it was. A path with no macro at
    // all, further down, counts as a success.
    EXPECT_FALSE(Korvane::CLogConfig::ExpandPathMacros(path, "/conf"));
    EXPECT_EQ(path, "${NOPE}/x.log");
    path = "/plain/x.log";
    EXPECT_TRUE(Korvane::CLogConfig::ExpandPathMacros(path, "/conf"));
    EXPECT_EQ(path, "/plain/x.log");
}

TEST(BridgeLogConfig, TomlAndTheUsersOverride)
{
    const std::string folder = TempFolder();
    const std::string main = Write(folder + "/log.conf", "LogInRelease 0\nCsvFormat 1\ngui error\nmidi info\n");
    // With no user file beside the main one the answer is an empty path. This must be asked before
    // the next statement creates that file.
    EXPECT_EQ(Korvane::CLogConfig::FindUserLogConfig(main), "");
    Write(folder + "/loguser.toml",
          "[categories]\ngui = \"debug\"\nfresh = 3\n[logging]\nlog_in_release = true\ncsv_format = false\n"
          "daily_rotation_hour = 5.0\nlog_output_colors = \"yes\"\n");
    ASSERT_EQ(Korvane::CLogConfig::FindUserLogConfig(main), folder + "/loguser.toml");
    // The values also test the conversions: 5.0 is accepted as the whole number 5, and the text
    // "yes" for the colours reads as 1.
    const auto user = Korvane::CLogConfig::ReadLogConfig(folder + "/loguser.toml");
    EXPECT_TRUE(user.logInRelease);
    EXPECT_EQ(user.dailyRotationHour, 5);
    EXPECT_EQ(user.logOutputColors, 1);
    EXPECT_EQ(user.categories.at("fresh"), kLogError) << "a level that is not a string reads as empty";
    // Flags combine as "on in either file", while a category takes the user's level where there is
    // one. So gui goes from error to debug, and midi, which the user file does not name, keeps
    // info.
    const auto merged = Korvane::CLogConfig::MergeLogSettings(Korvane::CLogConfig::ReadLogConfig(main), user);
    EXPECT_TRUE(merged.logInRelease) << "the user file switches a flag on";
    EXPECT_TRUE(merged.csvFormat) << "the user file cannot switch off what the main file switched on";
    EXPECT_EQ(merged.categories.at("gui"), kLogDebug);
    EXPECT_EQ(merged.categories.at("midi"), kLogInfo);
    // InitLog reads both.
    CSingleton<CLog>::DestroyInstance();
    // Just the main path is passed, so InitLog has to find loguser.toml by itself. Debug for gui
    // can come from that file alone.
    CLog::InitLog(main, "");
    EXPECT_TRUE(CLog::IsEnabled("gui", kLogDebug));
    EXPECT_FALSE(CLog::IsEnabled("midi", kLogDebug));
    CSingleton<CLog>::DestroyInstance();
    // A TOML file that does not parse gives the defaults.
    const auto broken = Korvane::CLogConfig::ReadLogConfig(Write(folder + "/bad.toml", "[logging\nx = "));
    EXPECT_FALSE(broken.logInRelease);
    EXPECT_TRUE(broken.categories.empty());
}

// What a reader prints on the standard output while it reads.
std::string Echoed(Korvane::IConfigReader& reader, const std::string& path, bool verbose)
{
    std::ostringstream captured;
    // The text is caught by swapping the buffer of std::cout, so output that goes around that
    // stream is not seen. The old buffer must be back before `captured` is destroyed.
    std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
    reader.Read(path, verbose);
    std::cout.rdbuf(old);
    return captured.str();
}

TEST(BridgeLogConfig, TheReaderFollowsTheExtension)
{
    struct Case
    {
        const char* path;
        const char* reader;
    };
    // Just the last extension of the file name counts, in any case of letters. ".toml" is a name
    // without an extension, "log.conf.bak" ends in something unknown, and the dot in "/x.toml/log"
    // belongs to a folder; all three fall back to the custom reader.
    for (const Case& c : {Case{"/x/log.conf", "Custom"}, Case{"/x/loguser.TOML", "TOML"}, Case{"/x/log.toml", "TOML"},
                          Case{"/x/log", "Custom"}, Case{"/x/.toml", "Custom"}, Case{"/x/log.conf.bak", "Custom"},
                          Case{"/x.toml/log", "Custom"}})
        EXPECT_EQ(Korvane::CLogConfig::CreateConfigReader(c.path)->GetName(), c.reader) << c.path;
    EXPECT_EQ(Korvane::TomlConfigReader().GetExtensions(), (std::vector<std::string>{"toml"}));
    EXPECT_EQ(Korvane::CustomFormatConfigReader().GetExtensions(), (std::vector<std::string>{"conf", "cfg"}));

    // The module's own reading goes through the same reader and never echoes.
    const std::string folder = TempFolder();
    // The mixed-case extension must still select the TOML reader, and the whole number 1 must work
    // as a flag.
    const std::string toml = Write(folder + "/log.Toml", "[logging]\ncsv_format = 1\n[categories]\ngui = \"info\"\n");
    const auto settings = Korvane::CLogConfig::ReadLogConfig(toml);
    EXPECT_TRUE(settings.csvFormat);
    EXPECT_EQ(settings.categories.at("gui"), kLogInfo);
    auto reader = Korvane::CLogConfig::CreateConfigReader(toml);
    EXPECT_EQ(Echoed(*reader, toml, false), "");
}

TEST(BridgeLogConfig, AVerboseReadEchoesEveryValue)
{
    const std::string folder = TempFolder();
    const std::string conf = Write(folder + "/log.conf",
                                   "LogRotate 3\nCsvFormat 1\nPERF_x 1\n# comment\n\ngui debug\nbad line here\n"
                                   "AsyncLogging 0\n");
    Korvane::CustomFormatConfigReader lines;
    // Values are echoed in file order. The "PERF_x" line, the comment and the blank line print
    // nothing, whereas the malformed line is quoted in a warning and reading goes on after it.
    EXPECT_EQ(Echoed(lines, conf, true), "## LogRotate : 3\n"
                                         "## CsvFormat : 1\n"
                                         "## Category : gui          level : debug\n"
                                         "## WARNING : this line is ignored as not well-formed bad line here\n"
                                         "## AsyncLogging : 0\n");
    EXPECT_EQ(Echoed(lines, conf, false), "");
    EXPECT_EQ(Echoed(lines, folder + "/missing.conf", true),
              "## ERROR: Failed to open file: " + folder + "/missing.conf\n");

    const std::string toml = Write(folder + "/log.toml",
                                   "[logging]\nlog_in_release = true\nlog_output_colors = false\n"
                                   "daily_rotation_hour = 5\n[categories]\nmidi = \"error\"\n");
    Korvane::TomlConfigReader tables;
    // The TOML keys are echoed under the names of the line format, log_in_release as LogInRelease,
    // and flags print as 1 or 0.
    EXPECT_EQ(Echoed(tables, toml, true), "## LogInRelease : 1\n"
                                          "## LogOutputColors : 0\n"
                                          "## DailyRotationHour : 5\n"
                                          "## Category : midi level : error\n");
}

TEST(BridgeLogConfig, RotatingAndExtendedFileNames)
{
    const std::string folder = TempFolder();
    // Four runs with a count of 3 give the indices 0, 1, 2 and 0 again. The last index used is
    // kept in bridge_N.log beside the logs, so it holds "0" afterwards.
    for (int run = 0; run < 4; ++run)
        EXPECT_EQ(CLog::MakeRotatingFileName(folder + "/bridge.log", 3),
                  folder + "/bridge_" + std::to_string(run % 3) + ".log");
    EXPECT_EQ(Read(folder + "/bridge_N.log"), "0");
    // A counter file that holds no number must not stop logging: the numbering starts again at 0.
    Write(folder + "/plain_N.log", "not a number");
    EXPECT_EQ(CLog::MakeRotatingFileName(folder + "/plain.log", 4), folder + "/plain_0.log");
    // No extension, a dot in a folder name.
    EXPECT_EQ(CLog::MakeRotatingFileName(folder + "/a.b/log", 2).substr(folder.size()), "/a.b/log_0");
    // 4 March 2024 09:05:07 local time.
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so 124 and 2 mean March 2024.
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 4;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    // A negative value lets mktime work out whether daylight saving time applies, so that the hour
    // stays 9 in the local zone.
    t.tm_isdst = -1;
    // A day of one digit is padded with an underscore, "Mar__4" against "Mar_14" below, so both
    // texts have the same length.
    EXPECT_EQ(CLog::FormatStartTime(static_cast<int64_t>(std::mktime(&t))), "2024_Mar__4_09-05-07");
    t.tm_mday = 14;
    EXPECT_EQ(CLog::FormatStartTime(static_cast<int64_t>(std::mktime(&t))), "2024_Mar_14_09-05-07");

    // With the defaults the start time follows the whole configured name.
    Configure("LogInRelease 0\nOutputFile " + folder + "/ext.log\nx info\n");
    CLog::Log("x", kLogInfo, "line");
    CSingleton<CLog>::DestroyInstance();
    int found = 0;
    const std::string list = folder + "/list.txt";
    // The shell creates list.txt before ls runs, so the list names itself too; that does no harm,
    // as the search is for "ext.log_".
    ASSERT_EQ(std::system(("ls '" + folder + "' > '" + list + "'").c_str()), 0);
    const std::string names = Read(list);
    for (size_t at = names.find("ext.log_"); at != std::string::npos; at = names.find("ext.log_", at + 1))
        ++found;
    EXPECT_EQ(found, 1) << names;
}

TEST(BridgeLogLines, PlainAndCsvLayouts)
{
    using Korvane::SpdlogWrapper::CsvLine;
    using Korvane::SpdlogWrapper::PlainLine;
    // The time is padded with zeros to nine digits, and the category with blanks to the width
    // passed as 11: "fakehost" gets three, and one more separates it from the bullet. Level 2
    // prints as INFO.
    EXPECT_EQ(PlainLine(12345, 4242, "fakehost", 2, "Loaded.", 11, false),
              "[000012345ms] \u2039T4242\u203a \u25ba fakehost    \u25cf INFO     \u2502 Loaded.\n");
    struct Case
    {
        int64_t ms;
        const char* category;
        int level;
        const char* expectedStart;
        const char* expectedMiddle;
    };
    // Padding is a minimum and cuts nothing: a time of ten digits and a category longer than 11
    // appear in full. The levels 0 and 6 lie outside the named ones and print as UNKNOWN.
    for (const Case& c : {Case{0, "gui", 3, "[000000000ms]", " \u25ba gui         \u25cf WARNING  \u2502 "},
                          Case{1234567890, "description-long", 0, "[1234567890ms]",
                               " \u25ba description-long \u25cf UNKNOWN  \u2502 "},
                          Case{5, "midi", 6, "[000000005ms]", " \u25ba midi        \u25cf UNKNOWN  \u2502 "}})
    {
        const std::string line = PlainLine(c.ms, 1, c.category, c.level, "m", 11, false);
        EXPECT_EQ(line.rfind(c.expectedStart, 0), 0u) << line;
        EXPECT_NE(line.find(c.expectedMiddle), std::string::npos) << line;
    }
    // Colours: dim time, the category's colour, the level's colour only for
    // levels that have one.
    const std::string coloured = PlainLine(1, 1, "gui", 4, "x", 11, true);
    EXPECT_EQ(coloured.rfind("\x1b[2m[", 0), 0u);
    EXPECT_NE(coloured.find("\x1b[31m\x1b[1m\u25cf\x1b[m"), std::string::npos) << coloured;
    // Level 0 has no colour, so the bullet follows a plain blank, with no escape sequence directly
    // before it.
    EXPECT_EQ(PlainLine(1, 1, "gui", 0, "x", 11, true).find("\x1b[m\u25cf"), std::string::npos);
    EXPECT_NE(PlainLine(1, 1, "gui", 0, "x", 11, true).find(" \u25cf UNKNOWN"), std::string::npos);

    // Quotes inside the message are doubled, as CSV requires, and the message alone is quoted. A
    // line break stays as it is within the quotes, so one record may span two lines of the file.
    EXPECT_EQ(CsvLine(12345, 4242, "bundle", 4, "Load \"Quirvel V.so\""),
              "12345,4242,bundle,error,\"Load \"\"Quirvel V.so\"\"\"\n");
    EXPECT_EQ(CsvLine(0, 7, "gui", 1, "two\nlines"), "0,7,gui,debug,\"two\nlines\"\n");
}

TEST(BridgeLogLines, FilesTakeThePlainOrTheCsvLine)
{
    const std::string folder = TempFolder();
    for (const bool csv : {false, true})
    {
        const std::string file = folder + (csv ? "/csv.log" : "/plain.log");
        Configure(std::string("ExtendedFilename 0\nLogOutputColors 0\nCsvFormat ") + (csv ? "1" : "0") +
                  "\nOutputFile " + file + "\nfakehost info\n");
        // The logger's output has no notice level: the line passes the "info" threshold and is
        // written as "info" or INFO in both layouts.
        CLog::Log("fakehost", kLogNotice, "Loaded.");
        CSingleton<CLog>::DestroyInstance();
        const std::string text = Read(file);
        if (csv)
            EXPECT_NE(text.find(",fakehost,info,\"Loaded.\"\n"), std::string::npos) << text;
        else
            EXPECT_NE(text.find(" \u25ba fakehost    \u25cf INFO     \u2502 Loaded.\n"), std::string::npos) << text;
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << "colours in a file";
    }
}

// "LogOutputColors 1" colours every sink's lines, the log file's too.
TEST(BridgeLogLines, ColoursOnReachTheFile)
{
    const std::string file = TempFolder() + "/coloured.log";
    Configure("ExtendedFilename 0\nLogOutputColors 1\nOutputFile " + file + "\nfakehost info\n");
    CLog::Log("fakehost", kLogNotice, "Loaded.");
    CSingleton<CLog>::DestroyInstance();
    const std::string text = Read(file);
    // The dim sequence has to be the file's very first bytes, before the bracket of the time.
    EXPECT_EQ(text.rfind("\x1b[2m[", 0), 0u) << text;
    EXPECT_NE(text.find("Loaded.\n"), std::string::npos) << text;
}

} // namespace
