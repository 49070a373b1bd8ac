#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <regex>

#include "TestHelpers.h"
#include "basictools/Log.h"
#include "basictools/LogInit.h"
#include "basictools/Resources.h"
#include "basictools/StringTools.h"
#include "platform/Console.h"

using bt_test::CoutCapture;
using bt_test::ReadFile;
using bt_test::ScopedEnv;
using bt_test::SinkCollector;

namespace {
// A simulated console installed for one test.
struct LogConfSimConsole
{
    Korvane::Platform::SimulatedConsole console;
    LogConfSimConsole() { Korvane::Platform::SetSimulatedConsole(&console); }
    ~LogConfSimConsole() { Korvane::Platform::SetSimulatedConsole(nullptr); }
};
} // namespace

class LogConfTest : public ::testing::Test
{
protected:
    void SetUp() override { CLog::Destroy(); }
    void TearDown() override
    {
        CLog::GetInstance().SetOutput(nullptr);
        CLog::Destroy();
    }
    bt_test::TempDir dir;
    ScopedEnv desktop{"XDG_DESKTOP_DIR", nullptr};
    ScopedEnv home{"HOME", dir.str().c_str()};
};

TEST_F(LogConfTest, ParseKeysCategoriesAndMessages)
{
    std::string conf = dir.Write("log.conf",
                                 "# comment\r\n"
                                 "// another\n"
                                 "   \t \n"
                                 "LogInRelease 1\n"
                                 "LogOutputColors 0\n"
                                 "CsvFormat 1\n"
                                 "controller warning\n"
                                 "controller debug\n"
                                 "  # note\n"
                                 "PERF_HISTO_MIN 10 %\n"
                                 "PERF_LOGGER 1\n"
                                 "OutputFile C:/My Logs/x.txt\n"
                                 "DebugAllFlag 1\n"
                                 "midi error\n");
    CoutCapture cap;
    CLog::Conf c = CLog::ParseConfFile(conf);
    EXPECT_TRUE(c.logInRelease);
    EXPECT_FALSE(c.logOutputColors);
    EXPECT_TRUE(c.csvFormat);
    EXPECT_TRUE(c.debugAllFlag);
    EXPECT_TRUE(c.outputFile.empty());
    EXPECT_EQ(c.categories.at("controller"), kLogWarning); // first line wins
    EXPECT_EQ(c.categories.at("#"), kLogError);
    EXPECT_EQ(c.categories.at("midi"), kLogDebug);
    EXPECT_EQ(c.categories.count("PERF_LOGGER"), 0u);
    EXPECT_EQ(cap.str(), "## LogInRelease : 1\n"
                         "## LogOutputColors : 0\n"
                         "## CsvFormat : 1\n"
                         "Log level note not existing.\n"
                         "## WARNING : this line is ignored as not well-formed OutputFile C:/My Logs/x.txt\n"
                         "## DebugAllFlag : 1\n");
}

TEST_F(LogConfTest, RotateAndExtendedInteraction)
{
    struct Case { std::string text; bool extended; int rotate; };
    const Case cases[] = {
        {"LogRotate 2\nExtendedFilename 1\n", false, 2},
        {"ExtendedFilename 0\nLogRotate 0\n", false, 0},
        {"ExtendedFilename 1\n", true, 0},
        {"DebugAllFlag abc\nLogRotate x\n", true, 0},
    };
    for (const auto& c : cases)
    {
        CoutCapture cap;
        CLog::Conf conf = CLog::ParseConfFile(dir.Write("r.conf", c.text));
        EXPECT_EQ(conf.extendedFilename, c.extended) << c.text;
        EXPECT_EQ(conf.logRotate, c.rotate) << c.text;
        EXPECT_FALSE(conf.debugAllFlag);
    }
}

TEST_F(LogConfTest, DebugAllLineMakesEveryLaterCategoryDebug)
{
    struct Case { std::string text; int32_t midi; bool debugAll; };
    const Case cases[] = {
        {"DebugAllFlag 1\nmidi error\n", kLogDebug, true},
        {"midi error\nDebugAllFlag 1\n", kLogError, true},
        {"DebugAllFlag 1\nDebugAllFlag 0\nmidi error\n", kLogDebug, false},
        {"DebugAllFlag 0\nmidi error\n", kLogError, false},
        {"DebugAllFlag abc\nmidi info\n", kLogInfo, false},
    };
    for (const auto& c : cases)
    {
        CoutCapture cap;
        CLog::Conf conf = CLog::ParseConfFile(dir.Write("d.conf", c.text));
        EXPECT_EQ(conf.categories.at("midi"), c.midi) << c.text;
        EXPECT_EQ(conf.debugAllFlag, c.debugAll) << c.text;
    }
}

TEST_F(LogConfTest, LongLinesDoNotStopTheReader)
{
    std::string longLine(600, 'x');
    CoutCapture cap;
    CLog::Conf c = CLog::ParseConfFile(dir.Write("l.conf", "a " + longLine + "\nLogInRelease 1\n"));
    EXPECT_TRUE(c.logInRelease);
}

TEST_F(LogConfTest, MacrosAndDesktopFallback)
{
    std::string p = "${CONF_DIR}/out.txt";
    EXPECT_TRUE(CLog::ExpandPathMacros(p, "\\conf\\dir"));
    EXPECT_EQ(p, "\\conf\\dir/out.txt");
    std::string u = "${USER_DIR}/a.log";
    EXPECT_TRUE(CLog::ExpandPathMacros(u, ""));
    EXPECT_EQ(u, dir.str() + "/a.log");
    std::string bad = "${NOPE}/a.log";
    EXPECT_FALSE(CLog::ExpandPathMacros(bad, ""));
    EXPECT_EQ(bad, "${NOPE}/a.log");
    std::string none = "plain";
    EXPECT_TRUE(CLog::ExpandPathMacros(none, ""));
    std::string two = "${CONF_DIR}${CONF_DIR}";
    EXPECT_TRUE(CLog::ExpandPathMacros(two, "X"));
    EXPECT_EQ(two, "X${CONF_DIR}");

    CoutCapture cap;
    CLog::Conf c = CLog::ParseConfFile(dir.Write("d.conf", "OutputFile log.txt\n"));
    EXPECT_EQ(c.outputFile, dir.str() + "/Desktop/log.txt");
    CLog::Conf c2 = CLog::ParseConfFile(dir.Write("sub/e.conf", "OutputFile ${CONF_DIR}/out.txt\n"));
    EXPECT_EQ(c2.outputFile, Korvane::GetDirectory(dir.str() + "/sub/e.conf") + "/out.txt");
}

TEST_F(LogConfTest, RealConfWritesIntoOutputFileOnly)
{
    std::string conf = dir.Write("log.conf", "OutputFile ${CONF_DIR}/out.txt\nExtendedFilename 0\ncontroller info\n");
    SinkCollector sink;
    CLog& log = CLog::GetInstance();
    log.SetOutput(&sink);
    std::string console;
    {
        CoutCapture cap;
        {
            std::lock_guard<std::mutex> lock(log.GetLock());
            log.LoadConf(conf, "", true);
        }
        EXPECT_TRUE(log.IsOutputRedirected());
        Korvane::LogInfo("controller", "to the file");
        Korvane::LogWarning("controller", "warned");
        CLog::Destroy(); // gives stdout its buffer back and closes the file
        console = cap.str();
    }
    std::string file = ReadFile(dir.str() + "/out.txt");
    EXPECT_EQ(file.rfind("#### Stdout redirected to file ", 0), 0u) << file;
    EXPECT_NE(file.find("| controller  | info    | to the file\n"), std::string::npos) << file;
    EXPECT_EQ(file.find('\033'), std::string::npos);
    EXPECT_NE(console.find("#### Redirect stdout to file "), std::string::npos);
    EXPECT_EQ(console.find("to the file"), std::string::npos);
    EXPECT_EQ(sink.lines, 2);
}

// Console logging attaches a console once; the logger releases it when it
// goes away.
TEST_F(LogConfTest, ConsoleLoggingAttachesOneConsole)
{
    LogConfSimConsole sim;
    const std::string conf = dir.Write("log.conf", "LogInRelease 1\n");
    CLog& log = CLog::GetInstance();
    CoutCapture cap;
    for (int run = 0; run < 2; ++run)
    {
        std::lock_guard<std::mutex> lock(log.GetLock());
        log.LoadConf(conf, "", true);
    }
    EXPECT_TRUE(log.IsConsoleAttached());
    EXPECT_EQ(sim.console.attaches, 1);
    EXPECT_EQ(sim.console.debugTexts, std::vector<std::string>{"InitLog"});
    EXPECT_EQ(sim.console.releases, 0);
    CLog::Destroy();
    EXPECT_EQ(sim.console.releases, 1);
}

// A console that cannot be attached is asked for again by the next
// configuration and is never released; without console logging none is
// asked for.
TEST_F(LogConfTest, ConsoleAttachmentFailsOrIsNotAskedFor)
{
    const struct
    {
        const char* text;
        bool attachSucceeds;
        int attaches;
    } cases[] = {
        {"LogInRelease 1\n", false, 2},
        {"LogInRelease 0\ncontroller info\n", true, 0},
    };
    for (const auto& c : cases)
    {
        LogConfSimConsole sim;
        sim.console.attachSucceeds = c.attachSucceeds;
        const std::string conf = dir.Write("log.conf", c.text);
        CLog& log = CLog::GetInstance();
        {
            CoutCapture cap;
            for (int run = 0; run < 2; ++run)
            {
                std::lock_guard<std::mutex> lock(log.GetLock());
                log.LoadConf(conf, "", true);
            }
        }
        EXPECT_FALSE(log.IsConsoleAttached()) << c.text;
        EXPECT_EQ(sim.console.attaches, c.attaches) << c.text;
        EXPECT_EQ(sim.console.debugTexts.size(), static_cast<size_t>(c.attaches)) << c.text;
        CLog::Destroy();
        EXPECT_EQ(sim.console.releases, 0) << c.text;
    }
}

TEST_F(LogConfTest, MissingAndEmptyConf)
{
    CLog& log = CLog::GetInstance();
    CoutCapture cap;
    log.LoadConf("", "", true);
    log.LoadConf(dir.str() + "/absent.conf", "", true);
    log.LoadConf(dir.str() + "/absent.conf", "", false);
    EXPECT_EQ(cap.str(), "#### Log conf file empty.\nConf file " + dir.str() + "/absent.conf not found.\n");
    EXPECT_FALSE(log.IsLoggingOn());
}

TEST_F(LogConfTest, RotationCyclesThroughFiles)
{
    std::string conf = dir.Write("rot.conf", "LogRotate 3\nOutputFile " + dir.str() + "/a.log\n");
    const char* expected[] = {"0", "1", "2", "0"};
    for (const char* e : expected)
    {
        CLog::Destroy();
        CLog& log = CLog::GetInstance();
        CoutCapture cap;
        log.LoadConf(conf, "", true);
        EXPECT_EQ(ReadFile(dir.str() + "/a_N.log"), e);
        EXPECT_TRUE(std::filesystem::exists(dir.path / (std::string("a_") + e + ".log")));
        CLog::Destroy();
    }
}

// Whatever the counter file holds, the next file number lies in 0..rotate-1.
TEST_F(LogConfTest, RotationCounterFileOfAnyContentGivesAValidNumber)
{
    std::string conf = dir.Write("rot.conf", "LogRotate 3\nOutputFile " + dir.str() + "/a.log\n");
    const struct {
        const char* counter;
        const char* next;
    } cases[] = {
        {"9223372036854775807", "2"},   // the largest value: (2^63 - 1) % 3 = 1
        {"9223372036854775806", "1"},
        {"5", "0"},
        {"-4", "0"},
        {"99999999999999999999", "0"},  // out of range: unreadable
        {"junk", "0"},
    };
    for (const auto& c : cases)
    {
        dir.Write("a_N.log", c.counter);
        CLog::Destroy();
        CLog& log = CLog::GetInstance();
        CoutCapture cap;
        log.LoadConf(conf, "", true);
        EXPECT_EQ(ReadFile(dir.str() + "/a_N.log"), c.next) << c.counter;
        EXPECT_TRUE(std::filesystem::exists(dir.path / (std::string("a_") + c.next + ".log"))) << c.counter;
        CLog::Destroy();
    }
}

TEST_F(LogConfTest, ExtendedNameCarriesStartTime)
{
    std::string conf = dir.Write("x.conf", "OutputFile " + dir.str() + "/app.log\n");
    CoutCapture cap;
    CLog& log = CLog::GetInstance();
    log.LoadConf(conf, "", true);
    bool found = false;
    for (auto& e : std::filesystem::directory_iterator(dir.path))
        if (std::regex_match(e.path().filename().string(),
                             std::regex(R"(app\.log_\d{4}_[A-Z][a-z]{2}_\d{2}_\d{2}-\d{2}-\d{2})")))
            found = true;
    EXPECT_TRUE(found);
    CLog::Destroy();
}

// Reconfiguring to a file that cannot be created, or releasing the logger,
// must leave the module's output on a live buffer; std::cout is never rebound.
TEST_F(LogConfTest, ReconfigureNeverLeavesStdoutOnClosedFile)
{
    std::string good = dir.Write("g.conf", "ExtendedFilename 0\nOutputFile " + dir.str() + "/first.txt\n");
    std::string bad = dir.Write("b.conf", "LogInRelease 1\nOutputFile " + dir.str() + "/no/such/dir/x.txt\n");
    CoutCapture cap;
    std::streambuf* hostBefore = std::cout.rdbuf();
    std::streambuf* before = CLog::ModuleOut().rdbuf();
    CLog& log = CLog::GetInstance();
    log.LoadConf(good, "", true);
    EXPECT_NE(CLog::ModuleOut().rdbuf(), before);
    EXPECT_EQ(std::cout.rdbuf(), hostBefore);
    log.LoadConf(bad, "", true);
    EXPECT_EQ(CLog::ModuleOut().rdbuf(), before);
    CLog::ModuleOut() << "still alive\n";
    EXPECT_TRUE(CLog::ModuleOut().good());
    EXPECT_FALSE(log.IsOutputRedirected());
    log.LoadConf(good, "", true);
    CLog::Destroy();
    EXPECT_EQ(CLog::ModuleOut().rdbuf(), before);
    EXPECT_EQ(std::cout.rdbuf(), hostBefore);
    CLog::ModuleOut() << "after release\n";
    std::cout << "host after release\n";
    EXPECT_TRUE(CLog::ModuleOut().good());
    EXPECT_TRUE(std::cout.good());
    EXPECT_NE(cap.str().find("still alive"), std::string::npos);
    EXPECT_NE(cap.str().find("after release"), std::string::npos);
    EXPECT_NE(cap.str().find("host after release"), std::string::npos);
}

// Standard output file descriptor 1 bound to a pipe while alive.
struct StdoutPipe
{
    int fds[2] = {-1, -1};
    int saved = -1;
    StdoutPipe()
    {
        std::cout.flush();
        std::fflush(stdout);
        if (::pipe(fds) != 0)
            return;
        saved = ::dup(1);
        ::dup2(fds[1], 1);
    }
    // Puts fd 1 back and answers everything written to it meanwhile.
    std::string Take()
    {
        std::cout.flush();
        std::fflush(stdout);
        ::dup2(saved, 1);
        ::close(saved);
        ::close(fds[1]);
        std::string text;
        char buf[4096];
        ssize_t n = 0;
        while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
            text.append(buf, static_cast<size_t>(n));
        ::close(fds[0]);
        return text;
    }
};

// With the output file on, the host's own std::cout still reaches the
// process's standard output while the module's lines go into the file.
TEST_F(LogConfTest, HostStdoutStaysOnTheProcessStandardOutput)
{
    std::string conf = dir.Write("log.conf", "OutputFile ${CONF_DIR}/out.txt\nExtendedFilename 0\ncontroller info\n");
    StdoutPipe pipe;
    ASSERT_GE(pipe.saved, 0);
    CLog& log = CLog::GetInstance();
    {
        std::lock_guard<std::mutex> lock(log.GetLock());
        log.LoadConf(conf, "", true);
    }
    ASSERT_TRUE(log.IsOutputRedirected());
    std::cout << "host line after the log set-up\n";
    Korvane::LogInfo("controller", "module line");
    CLog::ModuleOut() << "module output line\n";
    CLog::Destroy();
    std::string stdoutText = pipe.Take();
    std::string file = ReadFile(dir.str() + "/out.txt");
    EXPECT_NE(stdoutText.find("host line after the log set-up\n"), std::string::npos) << stdoutText;
    EXPECT_EQ(stdoutText.find("module line"), std::string::npos) << stdoutText;
    EXPECT_EQ(stdoutText.find("module output line"), std::string::npos) << stdoutText;
    EXPECT_NE(stdoutText.find("#### Redirect stdout to file "), std::string::npos) << stdoutText;
    EXPECT_EQ(file.find("host line"), std::string::npos) << file;
    EXPECT_NE(file.find("| controller  | info    | module line\n"), std::string::npos) << file;
    EXPECT_NE(file.find("module output line\n"), std::string::npos) << file;
}

TEST_F(LogConfTest, OverrideReplacesOutputName)
{
    std::string conf = dir.Write("o.conf", "LogInRelease 1\nExtendedFilename 0\n");
    CoutCapture cap;
    CLog& log = CLog::GetInstance();
    log.LoadConf(conf, dir.str() + "/override.txt", true);
    EXPECT_TRUE(log.IsOutputRedirected());
    Korvane::LogWarning("user", "hello");
    CLog::Destroy();
    EXPECT_NE(ReadFile(dir.str() + "/override.txt").find("| user        | warning | hello"), std::string::npos);
}

class LogInitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLog::Destroy();
        Korvane::Resources::Destroy();
    }
    void TearDown() override
    {
        CLog::Destroy();
        Korvane::Resources::Destroy();
    }
    bt_test::TempDir dir;
    ScopedEnv pd{"KORVANE_PROGRAMDATA", (dir.str() + "/pd").c_str()};
};

TEST_F(LogInitTest, FirstInstanceAppliesConfAndLastReleases)
{
    dir.Write("res/log.conf", "LogInRelease 1\nOutputFile " + dir.str() + "/run.txt\nExtendedFilename 0\n");
    Korvane::Resources::GetInstance().AddNewResourcesPath(dir.str() + "/res");
    CoutCapture cap;
    EXPECT_TRUE(Korvane::InitLogOnce());
    EXPECT_TRUE(CLog::GetInstance().IsOutputRedirected());
    EXPECT_FALSE(Korvane::InitLogOnce());
    EXPECT_EQ(Korvane::GetLogStartCount(), 2);
    Korvane::ReleaseLog();
    EXPECT_TRUE(CLog::Exists());
    EXPECT_EQ(Korvane::GetLogStartCount(), 1);
    Korvane::ReleaseLog();
    EXPECT_FALSE(CLog::Exists());
    EXPECT_EQ(Korvane::GetLogStartCount(), 0);
    std::filesystem::remove(dir.path / "run.txt");
    EXPECT_TRUE(Korvane::InitLogOnce());
    EXPECT_TRUE(std::filesystem::exists(dir.path / "run.txt"));
    Korvane::ReleaseLog();
}

// The console that the first instance's configuration attached goes with
// the last instance; with no "log.conf" in the search list none is attached
// and no output file is made.
TEST_F(LogInitTest, ConsoleLivesFromFirstToLastInstance)
{
    LogConfSimConsole sim;
    CoutCapture cap;
    EXPECT_TRUE(Korvane::InitLogOnce());
    EXPECT_FALSE(CLog::GetInstance().IsLoggingOn());
    EXPECT_EQ(sim.console.attaches, 0);
    Korvane::ReleaseLog();
    Korvane::Resources::Destroy();

    dir.Write("res/log.conf", "LogInRelease 1\n");
    Korvane::Resources::GetInstance().AddNewResourcesPath(dir.str() + "/res");
    EXPECT_TRUE(Korvane::InitLogOnce());
    EXPECT_FALSE(Korvane::InitLogOnce());
    EXPECT_EQ(sim.console.attaches, 1);
    Korvane::ReleaseLog();
    EXPECT_EQ(sim.console.releases, 0);
    Korvane::ReleaseLog();
    EXPECT_EQ(sim.console.releases, 1);
}

TEST_F(LogInitTest, ConfInWorkingFolderIsNotLoaded)
{
    dir.Write("cwd/log.conf", "LogInRelease 1\nOutputFile planted.txt\nExtendedFilename 0\n");
    bt_test::ScopedCwd cwd(dir.path / "cwd");
    CoutCapture cap;
    EXPECT_TRUE(Korvane::InitLogOnce());
    EXPECT_FALSE(CLog::GetInstance().IsLoggingOn());
    Korvane::ReleaseLog();
    EXPECT_FALSE(std::filesystem::exists(dir.path / "cwd" / "planted.txt"));
}
