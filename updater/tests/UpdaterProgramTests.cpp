// The updater program itself, started as a child process against the
// loopback update service, with its home, Downloads and program-data folders
// in a temporary folder and a recorder standing for the product it restarts.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "UpdateTestSupport.h"
#include "testsupport/HttpsTestServer.h"

extern char** environ;

using namespace Korvane::UpdateManager::Testing;
using Korvane::TestSupport::HttpsReply;
using Korvane::TestSupport::HttpsRequestRecord;
using Korvane::TestSupport::HttpsTestServer;
namespace sfs = std::filesystem;

namespace {

struct Outcome
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A TCP socket on a free loopback port; listening, it accepts connections
// (the kernel completes them) and never answers; closed, its port refuses.
class LoopbackPort
{
public:
    explicit LoopbackPort(bool listening)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0 || ::listen(fd, 8) != 0)
            return;
        port = ntohs(address.sin_port);
        if (!listening)
        {
            ::close(fd);
            fd = -1;
        }
    }
    ~LoopbackPort()
    {
        if (fd >= 0)
            ::close(fd);
    }
    std::string Url() const { return "https://127.0.0.1:" + std::to_string(port); }

    int fd = -1;
    uint16_t port = 0;
};

class UpdaterProgram : public ::testing::Test
{
public:
    // Publishes the release "files/<name>" with the given bytes and checksum.
    void Publish(const std::string& name, const std::string& bytes, const std::string& checksum)
    {
        server.Set("/files/" + name, HttpsReply::File(bytes));
        Announce(name, bytes, checksum);
    }
    // Only the service's reply: the file is served by the test's fallback.
    void Announce(const std::string& name, const std::string& bytes, const std::string& checksum)
    {
        server.Set("/api/resources/soft/QV/linux/latest",
                   HttpsReply::File(R"({"resources":[{"product_sku":"QV","name":"Quirvel V","permalink":")" +
                                    server.BaseUrl() + "/files/" + name +
                                    R"(","version":"2.0.0","resources_site_link":"s","checksum":")" + checksum +
                                    R"(","size":)" + std::to_string(bytes.size()) + "}]}"));
    }
    std::string InstallerScript() const
    {
        return "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + dir / "installer-args" +
               "'; done\nmkdir -p '" + dir / "installed/Quirvel V" + "'\necho 2.0.0 > '" +
               dir / "installed/Quirvel V/version" + "'\n";
    }
    Outcome Run(const std::vector<std::string>& args)
    {
        std::vector<std::string> env{"HOME=" + dir / "home", "XDG_DOWNLOAD_DIR=" + dir / "Downloads",
                                     "KORVANE_PROGRAMDATA=" + dir / "data",
                                     "KORVANE_UPDATE_CA_FILE=" +
                                         Korvane::TestSupport::TestCertificates().caCert,
                                     "QV_RELAUNCH_RECORD=" + dir / "relaunch"};
        for (const char* keep : {"DISPLAY", "PATH", "XAUTHORITY"})
            if (const char* v = std::getenv(keep); v != nullptr && (keep != std::string("DISPLAY") || keepDisplay))
                env.push_back(std::string(keep) + "=" + v);
        if (!keepDisplay && !display.empty())
            env.push_back("DISPLAY=" + display.substr(1));
        std::vector<std::string> argv{QV_UPDATER_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> a, e;
        for (auto& s : argv)
            a.push_back(s.data());
        a.push_back(nullptr);
        for (auto& s : env)
            e.push_back(s.data());
        e.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string outPath = dir / "stdout";
        const std::string errPath = dir / "stderr";
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        Outcome o;
        if (::posix_spawn(&pid, a[0], &actions, nullptr, a.data(), e.data()) != 0)
            return o;
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        // A program that never ends is ended after a long while.
        for (int i = 0; i < 24000; ++i)
        {
            if (::waitpid(pid, &status, WNOHANG) == pid)
            {
                o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                o.out = ReadBytes(outPath);
                o.err = ReadBytes(errPath);
                return o;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        o.out = ReadBytes(outPath);
        o.err = ReadBytes(errPath);
        return o;
    }
    std::vector<std::string> Lines(const std::string& path) const
    {
        std::vector<std::string> lines;
        std::istringstream in(ReadBytes(path));
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }
    std::vector<std::string> Updating() const
    {
        return {"--product-sku", "QV", "--server", server.BaseUrl(), "--", QV_RELAUNCH_RECORDER, "my arg", "-x"};
    }

    TempDir dir;
    HttpsTestServer server;
    // The child's DISPLAY: the test's own; or, with keepDisplay false, none
    // when `display` is empty, else its text after the first character.
    bool keepDisplay = true;
    std::string display;
};

const char* const kUsage =
    "Usage: updater --product-sku SKU [--server URL] [--affinity AFFINITY] [-- RELAUNCH_ARG [RELAUNCH_ARG ...]]\n"
    "Example: updater --product-sku myproduct --affinity staging -- \"/Application/Korvane/My Product.app\" myarg1 "
    "myarg2\n";

TEST_F(UpdaterProgram, UsageErrorsExitWithCodeOne)
{
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"--server", "x"}, {"--product-sku"},
                                                                   {"--product-sku", ""}, {"--help"},
                                                                   {"--timeout", "2", "--product-sku"}})
    {
        const Outcome o = Run(args);
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_EQ(o.out, kUsage);
    }
    EXPECT_TRUE(server.Requests().empty());
}

// A failed service query ends the program at once with exit code 1: no
// message, no caller started.
TEST_F(UpdaterProgram, AFailedServiceQueryEndsWithCodeOneAtOnce)
{
    struct Case
    {
        const char* what;
        bool listening;
    };
    // A server that accepts and never answers is waited for as long as the
    // HTTP library's time-outs allow (minutes), so it has no case here.
    for (const Case& c : {Case{"refused", false}})
    {
        SCOPED_TRACE(c.what);
        sfs::remove(dir / "relaunch");
        const LoopbackPort port(c.listening);
        ASSERT_NE(port.port, 0);
        const Outcome o = Run({"--product-sku", "QV", "--server", port.Url(), "--",
                               QV_RELAUNCH_RECORDER, "my arg"});
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err.find("Update failed"), std::string::npos) << o.err;
        EXPECT_FALSE(sfs::exists(dir / "relaunch"));
    }
}

// Without a display the program says why it cannot show its window and ends
// with exit code 1 before asking the service, every time.
TEST_F(UpdaterProgram, WithoutADisplayItSaysSoAndExitsWithCodeOne)
{
    struct Case
    {
        const char* what;
        std::string display;
        const char* reason;
    };
    std::vector<Case> cases{{"no server there", "=:4711", "the X display \":4711\" cannot be opened"}};
    // Unset or empty, the toolkit tries display 0: only when no server is there.
    if (!sfs::exists("/tmp/.X11-unix/X0"))
    {
        cases.push_back({"not set", "", "DISPLAY is not set and \":0.0\" cannot be opened"});
        cases.push_back({"empty", "=", "DISPLAY is empty and \":0.0\" cannot be opened"});
    }
    keepDisplay = false;
    Publish("setup.sh", InstallerScript(), Md5Of(InstallerScript()));
    for (const Case& c : cases)
        for (int run = 0; run < 5; ++run)
        {
            SCOPED_TRACE(std::string(c.what) + ", run " + std::to_string(run));
            display = c.display;
            const Outcome o = Run(Updating());
            EXPECT_EQ(o.exitCode, 1) << o.err;
            EXPECT_NE(o.err.find("Update failed: the updater window cannot be shown: "), std::string::npos)
                << o.err;
            EXPECT_NE(o.err.find(c.reason), std::string::npos) << o.err;
            EXPECT_FALSE(sfs::exists(dir / "relaunch"));
            EXPECT_FALSE(sfs::exists(dir / "installer-args"));
        }
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(UpdaterProgram, InstallsTheVerifiedReleaseAndStartsTheCallerAgain)
{
    const std::string script = InstallerScript();
    Publish("setup.sh", script, Md5Of(script));
    std::vector<std::string> args = Updating();
    args.insert(args.begin() + 4, {"--affinity", "beta"});
    const Outcome o = Run(args);
    EXPECT_EQ(o.exitCode, 0) << o.out;
    EXPECT_EQ(Lines(dir / "installer-args"), (std::vector<std::string>{"/VERYSILENT", "/NORESTART"}));
    EXPECT_TRUE(sfs::exists(dir / "installed/Quirvel V/version"));
    EXPECT_EQ(Lines(dir / "relaunch"), (std::vector<std::string>{QV_RELAUNCH_RECORDER, "my arg", "-x"}));
    const auto requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].headers.count("x-korvane-affinity") ? requests[0].headers.at("x-korvane-affinity") : "",
              "beta");
    // The download went into the updater's own folder (removed again after the install).
    EXPECT_TRUE(sfs::is_directory(dir / "Downloads/Korvane Updater"));
    EXPECT_FALSE(sfs::exists(dir / "Downloads/Korvane Updater/setup.sh"));
}

// A release whose file does not match its published checksum is never run;
// one published without a checksum is installed on its size.
TEST_F(UpdaterProgram, AReleaseIsRunOnlyWhenItMatchesWhatWasPublished)
{
    const std::string script = InstallerScript();
    struct Case
    {
        const char* what;
        std::string checksum;
        bool installed;
    };
    for (const Case& c : {Case{"another file's checksum", Md5Of("something else"), false},
                          Case{"no checksum published", std::string(), true}})
    {
        SCOPED_TRACE(c.what);
        sfs::remove(dir / "relaunch");
        sfs::remove(dir / "installer-args");
        sfs::remove_all(dir / "installed");
        Publish("setup.sh", script, c.checksum);
        const Outcome o = Run(Updating());
        EXPECT_EQ(o.exitCode, 0) << o.out;
        EXPECT_EQ(sfs::exists(dir / "installer-args"), c.installed);
        EXPECT_EQ(sfs::exists(dir / "installed"), c.installed);
        std::vector<std::string> relaunch{QV_RELAUNCH_RECORDER, "my arg", "-x"};
        if (!c.installed)
            relaunch.emplace_back("--disable-auto-update");
        EXPECT_EQ(Lines(dir / "relaunch"), relaunch);
    }
}

TEST_F(UpdaterProgram, BrokenTransfersAreResumedFiveTimes)
{
    const std::string script = InstallerScript() + "#" + std::string(200000, 'x') + "\n";
    struct Case
    {
        int cuts;
        bool installed;
    };
    for (const Case c : {Case{5, true}, Case{6, false}})
    {
        sfs::remove_all(dir / "Downloads");
        sfs::remove_all(dir / "installed");
        sfs::remove(dir / "installer-args");
        sfs::remove(dir / "relaunch");
        auto served = std::make_shared<std::atomic<int>>(0);
        HttpsReply cut = HttpsReply::File(script);
        cut.cutAfter = 40000;
        // Each of the first transfers breaks off; then the file comes whole.
        server.SetFallback([&, served, cut, c](const HttpsRequestRecord& r) {
            if (r.target != "/files/big.sh")
                return HttpsReply::Status(404);
            return (*served)++ < c.cuts ? cut : HttpsReply::File(script);
        });
        Announce("big.sh", script, Md5Of(script));
        const Outcome o = Run(Updating());
        EXPECT_EQ(o.exitCode, 0) << o.out;
        EXPECT_EQ(sfs::exists(dir / "installed/Quirvel V/version"), c.installed) << c.cuts;
        std::vector<std::string> relaunch{QV_RELAUNCH_RECORDER, "my arg", "-x"};
        if (!c.installed)
            relaunch.emplace_back("--disable-auto-update");
        EXPECT_EQ(Lines(dir / "relaunch"), relaunch) << c.cuts;
    }
}

} // namespace
